// The import-files wizard on real files and a real database: each file its own tagged entry, bad
// files failed with their reason while the next goes on, abort after the first of three, a failure
// before the first file reaching the summary, and the file list's checks.
#include "article_library/EntryTaskFixture.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "main_window/frmPvJMain.h"
#include "main_window/frmPvJWizardImportFile.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

using namespace pvtest;

namespace {

class ImportWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override
    {
        TfrmPvJWizardImportFile::SetFileChooser({});
        pv::setMessageService(previous);
    }

    QString Write(const QString& name, const QByteArray& data)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(writeFile(path, data));
        return path;
    }

    std::unique_ptr<TfrmPvJWizardImportFile> NewWizard(bool withTask = true)
    {
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        if (withTask)
            task = pv::IntfPtr<IPvQjArticleTaskUI>(db.NewTask().get());
        auto w = std::make_unique<TfrmPvJWizardImportFile>(nullptr, task);
        w->PrepareImportFiles(false);
        w->show();
        return w;
    }

    // File list -> tags -> import, and the run to its summary.
    static void Run(TfrmPvJWizardImportFile& w)
    {
        w.acNext->trigger();
        ASSERT_TRUE(w.IsActivePage(TfrmPvJWizardImportFile::PageTags));
        w.acNext->trigger();
        ASSERT_TRUE(WaitFor([&] { return !w.Importing(); }));
        ASSERT_TRUE(w.IsActivePage(TfrmPvJWizardImportFile::PageSummary));
    }

    EntryTaskFixture db;
    TempFolder dir;
    QStringList messages;
    pv::MessageService previous;
};

TEST_F(ImportWizard, ImportsEachFileAsItsOwnTaggedEntryAndFailsBadOnesWithTheirReason)
{
    const QString txt = Write(QStringLiteral("Harbour day.txt"), "Boats in the harbour.\n");
    const QString caps = Write(QStringLiteral("SHOUT.TXT"), "\xEF\xBB\xBFLoud words \xE2\x80\x94 with a dash.");
    const QString html = Write(QStringLiteral("page.html"), "<html><body><p>No title here, <b>bold</b> text.</p></body></html>");
    const QString rtf = Write(QStringLiteral("letter.rtf"), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Dear friend,\\par See you soon.\\par}");
    const QString badRtf = Write(QStringLiteral("broken.rtf"), "this is not rich text at all");
    const QString badDoc = Write(QStringLiteral("other.pvdoc"), "PK\x03\x04 some other format");
    const QString gone = Write(QStringLiteral("gone.txt"), "soon removed");
    {
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2019, 5, 17), QTime(8, 30)), QFileDevice::FileModificationTime));
    }

    auto w = NewWizard();
    w->SetImportTags({{QStringLiteral("imported"), 15}});
    for (const QString& f : {txt, caps, html, rtf, badRtf, badDoc, gone})
        w->AddPath(f);
    ASSERT_EQ(w->FileCount(), 7);
    QFile::remove(gone);
    Run(*w);

    const struct {
        int status;
        const char* text;
    } expected[] = {{kImportSuccessful, "Successful"}, {kImportSuccessful, "Successful"}, {kImportSuccessful, "Successful"},
                    {kImportSuccessful, "Successful"}, {kImportFailed, nullptr},          {kImportFailed, nullptr},
                    {kImportFailed, "Failed: The file cannot be read."}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(w->FileStatus(i), expected[i].status) << i;
        if (expected[i].text)
            EXPECT_EQ(w->FileStatusText(i), QString::fromLatin1(expected[i].text)) << i;
        else
            EXPECT_TRUE(w->FileStatusText(i).startsWith(QStringLiteral("Failed: "))) << i;
    }
    EXPECT_EQ(w->Counts().Successful, 4);
    EXPECT_EQ(w->Counts().Failed, 3);
    EXPECT_EQ(w->Counts().Aborted, 0);

    // Four entries of their own, titled after their files (the HTML one has no title of its own).
    const QStringList titles = db.Rows(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE order by PQZJAR_ID"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Harbour day"), QStringLiteral("SHOUT"), QStringLiteral("page"), QStringLiteral("letter")}));
    EXPECT_EQ(db.Rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TAG where PQZJAT_TAG_NAME = 'imported'")), QStringList{QStringLiteral("4")});
    // The entry's date is the file's last write; it was never shared.
    EXPECT_EQ(db.Rows(QStringLiteral("select PQZJAR_ARTICLE_DATE, PQZJAR_LAST_PUB_DATETIME from PV_QZJ_ARTICLE where PQZJAR_ARTICLE_TITLE = 'Harbour day'")),
              QStringList{QStringLiteral("2019-05-17|")});
    const QStringList texts = db.Rows(QStringLiteral("select PQZJAR_ARTICLE_TEXT from PV_QZJ_ARTICLE order by PQZJAR_ID"));
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Boats in the harbour.")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Loud words \u2014 with a dash.")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("bold"))) << texts[2].toStdString();
    EXPECT_FALSE(texts[2].contains(QStringLiteral("Boats"))); // not the article of the file before
    EXPECT_TRUE(texts[3].contains(QStringLiteral("See you soon.")));

    // Closing the summary closes the wizard with Cancel.
    w->acCancel->trigger();
    EXPECT_EQ(w->result(), 2);
}

TEST_F(ImportWizard, AbortAfterTheFirstOfThreeGivesOneZeroTwo)
{
    auto w = NewWizard();
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        w->AddPath(Write(QString::fromLatin1(name), "text"));
    w->OnFileImported = [&](const TPvQjImportFileCompleteRec&) {
        EXPECT_TRUE(w->Importing());
        w->acCancel->trigger(); // during the import Cancel only asks to abort
    };
    Run(*w);
    EXPECT_EQ(w->Counts().Successful, 1);
    EXPECT_EQ(w->Counts().Failed, 0);
    EXPECT_EQ(w->Counts().Aborted, 2);
    EXPECT_EQ(w->FileStatusText(2), QStringLiteral("Aborted"));
    EXPECT_EQ(db.Rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE")), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ImportWizard, AFailureBeforeTheFirstFileReachesTheSummary)
{
    auto w = NewWizard(false);
    w->AddPath(Write(QStringLiteral("a.txt"), "a"));
    w->AddPath(Write(QStringLiteral("b.txt"), "b"));
    Run(*w);
    EXPECT_EQ(messages, QStringList{QStringLiteral("No article task to import into.")});
    EXPECT_EQ(w->Counts().Failed, 2);
    EXPECT_EQ(w->FileStatusText(0), QStringLiteral("Failed: No article task to import into."));
    EXPECT_FALSE(w->Importing());
    w->acCancel->trigger();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ImportWizard, FileListChecksPathsTypesAndDuplicates)
{
    auto w = NewWizard();
    const QString txt = Write(QStringLiteral("notes.TXT"), "x");
    const QString doc = Write(QStringLiteral("letter.doc"), "x");
    const struct {
        QString path;
        const char* message;
        int rows;
    } cases[] = {{dir.file(QStringLiteral("missing.txt")), "The file path is invalid.", 0},
                 {doc, "This is file type is not supported.", 0},
                 {txt, nullptr, 1},
                 {txt, nullptr, 1}}; // the same path again adds nothing
    for (const auto& c : cases) {
        messages.clear();
        w->AddPath(c.path);
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList()) << c.path.toStdString();
        EXPECT_EQ(w->FileCount(), c.rows) << c.path.toStdString();
    }
    EXPECT_TRUE(w->edFilePath->text().isEmpty());

    // Next on an empty list says so and offers the file dialog; unsupported picks are skipped.
    w->RemoveFile(0);
    TfrmPvJWizardImportFile::SetFileChooser([&](QWidget*, const QString&) { return QStringList{doc, txt, txt}; });
    messages.clear();
    w->acNext->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("No file is selected yet.")});
    EXPECT_TRUE(w->IsActivePage(TfrmPvJWizardImportFile::PageFileList));
    EXPECT_EQ(w->FileCount(), 1);
}

// The main window's "Import" runs the wizard, modal, on a new import task of the article utilities.
TEST_F(ImportWizard, MainWindowImportRunsTheWizardOnANewImportTask)
{
    // The article manager's resources, as the program loads them.
    for (const char* lib : {"PvLkImageRes", "PvInetService", "PvLkSystemRes"})
        LoadServiceLibrary(QString::fromLatin1(lib));
    TdmArticleManagerUtils utils;
    utils.SetAuthenticateToken(db.token);
    dmArticleManagerUtils = &utils;
    int modes = 0;
    QString shownClass;
    TdmArticleManagerUtils::SetImportWizardShower([&](const pv::IntfPtr<IPvQjArticleTaskUI>& task, int mode) {
        modes += mode + 1;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* wizard = qobject_cast<TfrmPvJWizardImportFile*>(modal)) {
                shownClass = QString::fromLatin1(wizard->metaObject()->className());
                wizard->acCancel->trigger();
            } else if (modal) {
                modal->close();
            }
        });
        TfrmPvJWizardImportFile::ShowImportWizard(task, mode != 0);
    });
    {
        TfrmPvJMain w;
        ASSERT_TRUE(w.acImportFiles->isEnabled());
        w.acImportFiles->trigger();
    }
    TdmArticleManagerUtils::SetImportWizardShower({});
    dmArticleManagerUtils = nullptr;
    EXPECT_EQ(modes, 1) << "once, with mode 0";
    EXPECT_EQ(shownClass, QStringLiteral("TfrmPvJWizardImportFile"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace
