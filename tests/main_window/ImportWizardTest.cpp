// The import-files wizard on real files and a real database: each file its own tagged entry, bad
// files failed with their reason while the next goes on, abort after the first of three, a failure
// before the first file reaching the summary, and the file list's checks.
#include "article_library/EntryTaskFixture.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjRTF.h"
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
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include "common/ProgramPath.h"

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

// Documents a word processor wrote as RTF (fixtures/rtf, each made once from the HTML file beside it
// with "libreoffice --headless --convert-to rtf"): the reader takes their text, lists, tables and
// pictures, and the wizard imports each as an entry with that text.
TEST_F(ImportWizard, WordProcessorRtfFilesReadAndImport)
{
    const struct {
        const char* file;
        QStringList text;
        int pictures;
        bool table;
        int listBlocks;
    } cases[] = {
        {"letter.rtf",
         {QStringLiteral("Dear friend,"), QStringLiteral("The harbour was quiet today; the boats came in early."),
          QStringLiteral("Grüße aus Zürich \u2013 Привет из Москвы \u2013 5 € for coffee."), QStringLiteral("See you soon.")},
         0, false, 0},
        {"lists.rtf",
         {QStringLiteral("Market list"), QStringLiteral("Fish"), QStringLiteral("Bread"), QStringLiteral("Monday"),
          QStringLiteral("Sun"), QStringLiteral("End of notes")},
         0, true, 2},
        {"picture.rtf", {QStringLiteral("Red square"), QStringLiteral("after it")}, 1, false, 0},
    };
    auto w = NewWizard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = pvtest::programPath(PV_TEST_SOURCE_DIR "/fixtures/rtf/") + QString::fromLatin1(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF(f.readAll(), doc, error)) << error.toStdString();
        const QString text = doc.toPlainText();
        for (const QString& part : c.text)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
        int pictures = 0;
        int listBlocks = 0;
        bool table = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            listBlocks += b.textList() ? 1 : 0;
            table = table || QTextCursor(b).currentTable();
            for (auto it = b.begin(); !it.atEnd(); ++it)
                pictures += it.fragment().charFormat().isImageFormat() ? 1 : 0;
        }
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(listBlocks, c.listBlocks);
        w->AddPath(path);
    }
    Run(*w);
    EXPECT_EQ(w->Counts().Successful, 3);
    const QStringList titles = db.Rows(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE order by PQZJAR_ID"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("letter"), QStringLiteral("lists"), QStringLiteral("picture")}));
    const QStringList texts = db.Rows(QStringLiteral("select PQZJAR_ARTICLE_TEXT from PV_QZJ_ARTICLE order by PQZJAR_ID"));
    ASSERT_EQ(texts.size(), 3);
    for (int i = 0; i < 3; ++i)
        for (const QString& part : cases[i].text)
            EXPECT_TRUE(texts[i].contains(part)) << cases[i].file << ": " << part.toStdString();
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

// The engine refuses the tag row of every entry titled "refused": its save fails part-way.
void refuseEntriesTitledRefused(const QString& path)
{
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("trigger"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::openConnection(c, path, &error));
    QSqlQuery q(QSqlDatabase::database(c, false));
    ASSERT_TRUE(q.exec(QStringLiteral(
        "create trigger TEST_REFUSE_TAG for PV_QZJ_ARTICLE_TAG active before insert position 0 as\n"
        "begin\n"
        "  if (exists(select 1 from PV_QZJ_ARTICLE where PQZJAR_ID = new.PQZJAT_PQZJAR_ID and PQZJAR_ARTICLE_TITLE = 'refused')) then\n"
        "    new.PQZJAT_ID = 1 / 0;\n"
        "end")))
        << q.lastError().text().toStdString();
    q = QSqlQuery();
    pv::fb::closeConnection(c);
}

// Each file is one transaction: New's reads and the save commit together, and a save that fails
// part-way (here the engine refuses the tag row of one entry) leaves nothing of that entry behind.
TEST_F(ImportWizard, EachFileIsOneTransactionAndAFailedSaveLeavesNoHalfEntry)
{
    refuseEntriesTitledRefused(db.file.path());
    const auto nextTransaction = [&] {
        return db.Rows(QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE")).value(0).toLongLong();
    };
    // Sound files: one transaction each, where New, its reads and the save took three before. The
    // engine's own work and the looks at the counter add a few, so the bound sits between the two.
    auto w = NewWizard();
    w->SetImportTags({{QStringLiteral("imported"), 15}});
    const QStringList sound = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                               QStringLiteral("fourth"), QStringLiteral("fifth"), QStringLiteral("sixth")};
    for (const QString& name : sound)
        w->AddPath(Write(name + QStringLiteral(".txt"), "Some words of the day."));
    // What one look at the counter costs itself, to leave it out.
    const qint64 first = nextTransaction();
    const qint64 before = nextTransaction();
    const qint64 look = before - first;
    Run(*w);
    EXPECT_EQ(w->Counts().Successful, sound.size());
    const qint64 used = nextTransaction() - before - look;
    EXPECT_LT(used, 2 * sound.size()) << used;

    // A refused save before a sound file: that entry is gone whole, the next one is stored.
    w = NewWizard();
    w->SetImportTags({{QStringLiteral("imported"), 15}});
    for (const char* name : {"refused.txt", "seventh.txt"})
        w->AddPath(Write(QString::fromLatin1(name), "Some words of the day."));
    Run(*w);
    EXPECT_EQ(w->FileStatus(0), kImportFailed);
    EXPECT_EQ(w->FileStatus(1), kImportSuccessful);
    EXPECT_EQ(db.Rows(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE order by PQZJAR_ID")),
              sound + QStringList{QStringLiteral("seventh")});
    EXPECT_EQ(db.Rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TAG")), QStringList{QStringLiteral("7")});
}

// Files commit in groups, each file under a savepoint of its own: a file refused in the middle of a
// group leaves nothing of itself and keeps the others; at any time at most one group (25 files)
// waits for its commit, and the run ends with everything committed.
TEST_F(ImportWizard, GroupsCommitTogetherAndARefusedFileLeavesTheOthers)
{
    refuseEntriesTitledRefused(db.file.path());
    auto w = NewWizard();
    w->SetImportTags({{QStringLiteral("imported"), 15}});
    QStringList stored;
    for (int i = 1; i <= 30; ++i) {
        const QString name = i == 3 ? QStringLiteral("refused") : QStringLiteral("file%1").arg(i, 2, 10, QLatin1Char('0'));
        w->AddPath(Write(name + QStringLiteral(".txt"), "Words of the day."));
        if (i != 3)
            stored << name;
    }
    int completed = 0;
    int storedBefore = 0; // stored files completed before this one
    w->OnFileImported = [&](const TPvQjImportFileCompleteRec& r) {
        ++completed;
        EXPECT_EQ(r.Success, completed != 3) << completed;
        // Committed so far: everything but the open group, which holds this file.
        const int committed = db.Rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE")).value(0).toInt();
        EXPECT_LE(committed, storedBefore) << completed;
        EXPECT_GE(committed, storedBefore + (r.Success ? 1 : 0) - kImportGroupFiles) << completed;
        storedBefore += r.Success ? 1 : 0;
    };
    Run(*w);
    EXPECT_EQ(w->Counts().Successful, 29);
    EXPECT_EQ(w->Counts().Failed, 1);
    EXPECT_EQ(w->FileStatus(2), kImportFailed);
    EXPECT_EQ(w->FileStatus(3), kImportSuccessful);
    EXPECT_EQ(db.Rows(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE order by PQZJAR_ID")), stored);
    EXPECT_EQ(db.Rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TAG")), QStringList{QStringLiteral("29")});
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

// Double clicks: on the path box it opens the file dialog; on an editor choice it takes the choice and
// goes on to the file list, which the editor page empties. Each row's status shows its picture.
TEST_F(ImportWizard, DoubleClicksOpenTheDialogAndTakeTheEditorChoice)
{
    auto w = NewWizard();
    const QString txt = Write(QStringLiteral("a.txt"), "x");
    int chooserCalls = 0;
    TfrmPvJWizardImportFile::SetFileChooser([&](QWidget*, const QString& filter) {
        ++chooserCalls;
        EXPECT_TRUE(filter.startsWith(QStringLiteral("Supported File Formats (*.pvdoc")));
        return QStringList{txt};
    });
    QTest::mouseDClick(w->edFilePath, Qt::LeftButton);
    EXPECT_EQ(chooserCalls, 1);
    ASSERT_EQ(w->FileCount(), 1);
    EXPECT_EQ(w->FileStatusText(0), QStringLiteral("Waiting..."));
    EXPECT_FALSE(w->grdFiles->topLevelItem(0)->icon(0).isNull()) << "the status column shows a picture";

    w->GoBack();
    ASSERT_TRUE(w->IsActivePage(TfrmPvJWizardImportFile::PageEditorChoice));
    EXPECT_EQ(w->FileCount(), 0);
    EXPECT_FALSE(w->acBack->isEnabled());
    QTest::mouseDClick(w->rbHTMLEditor, Qt::LeftButton);
    EXPECT_TRUE(w->rbHTMLEditor->isChecked());
    EXPECT_TRUE(w->IsActivePage(TfrmPvJWizardImportFile::PageFileList));
    // The HTML editor's dialog offers only what it edits.
    TfrmPvJWizardImportFile::SetFileChooser([&](QWidget*, const QString& filter) {
        EXPECT_TRUE(filter.startsWith(QStringLiteral("Supported File Formats (*.txt *.htm *.html)"))) << filter.toStdString();
        return QStringList();
    });
    QTest::mouseDClick(w->edFilePath, Qt::LeftButton);
    EXPECT_EQ(w->FileCount(), 0);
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
