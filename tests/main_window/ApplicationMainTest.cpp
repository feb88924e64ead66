// The application module's services: what may be opened, the embedded-window list and the helpers.
#include "common/TestSupport.h"
#include "core/frmLoadDatabase.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJWizardVersionCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Catches what the desktop would be asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt keeps one table of URL handlers for the whole process. After this,
    // QDesktopServices::openUrl calls the slot named "open" here instead of starting a browser or
    // a file manager.
    UrlCatcher()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Takes the handlers out again, because the registrations are global and not tied to this
    // fixture member.
    ~UrlCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // The addresses in order of arrival, in the spelling of QUrl::toString, so expected values
    // have to be brought to the same form.
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }

private:
    // Includes schemes the module must refuse. Were one of them let through, it would be recorded
    // and fail the comparison instead of reaching the real desktop.
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "ftp", "javascript", "smb"};
};

class ApplicationMain : public ::testing::Test {
protected:
    // The allowed paths belong to the class and not to the module object, so they would carry over
    // into the next test unless they are forgotten here.
    void TearDown() override { TdmApplicationMain::ForgetLocalPaths(); }
    TdmApplicationMain module;
    UrlCatcher catcher;
    pvtest::TempFolder folder;
};

// Each row checks two things: the returned answer, and what reached the desktop. A refused text
// must return false and also leave the catcher empty.
TEST_F(ApplicationMain, OpensOnlyWebAndMailAddressesAndThePathsTheProgramWrote)
{
    const QString written = folder.file(QStringLiteral("export/entry.html"));
    QDir().mkpath(folder.file(QStringLiteral("export")));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(written).open(QIODevice::WriteOnly);
    const QString other = folder.file(QStringLiteral("other.sh"));
    // This file exists too, so its refusal can only come from its place outside the allowed folder
    // and not from a missing file.
    QFile(other).open(QIODevice::WriteOnly);
    // Only the folder is allowed, and entry.html is accepted because it lies inside. The path
    // "export/../other.sh" starts with the same folder text but leads to other.sh beside it, so
    // comparing plain prefixes would wrongly accept it.
    TdmApplicationMain::AllowLocalPath(folder.file(QStringLiteral("export")));
    struct Case {
        QString text;
        bool opened;
        QString url;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.org/a?b=1"), true, QStringLiteral("https://example.org/a?b=1")},
        {QStringLiteral("  http://example.org/  "), true, QStringLiteral("http://example.org/")},
        {QStringLiteral("mailto:someone@example.org?subject=Hi%20there"), true,
         QStringLiteral("mailto:someone@example.org?subject=Hi%20there")},
        {written, true, QUrl::fromLocalFile(written).toString()},
        {QUrl::fromLocalFile(written).toString(), true, QUrl::fromLocalFile(written).toString()},
        {other, false, {}},
        {folder.file(QStringLiteral("export/../other.sh")), false, {}},
        {QStringLiteral("/etc/passwd"), false, {}},
        {QStringLiteral("ftp://example.org/x"), false, {}},
        {QStringLiteral("javascript:alert(1)"), false, {}},
        {QStringLiteral("smb://host/share"), false, {}},
        {QStringLiteral("rm -rf ~"), false, {}},
        {QString(), false, {}},
    };
    for (const Case& c : cases) {
        // One catcher serves all rows, so the address of the row before has to go first.
        catcher.opened.clear();
        EXPECT_EQ(module.OpenURL(c.text), c.opened) << c.text.toStdString();
        // The expected text passes through QUrl::toString as the caught one did. That call may
        // turn "%20" into a blank, so the raw table text could differ from an address that was
        // opened correctly.
        EXPECT_EQ(catcher.opened, c.opened ? QStringList{QUrl(c.url).toString()} : QStringList{}) << c.text.toStdString();
    }
}

TEST_F(ApplicationMain, DelayedOpeningWaitsForTheEventLoop)
{
    // With the second argument true, the call reports success before anything has been opened.
    EXPECT_TRUE(module.OpenURL(QStringLiteral("https://example.org/post"), true));
    // Has to be checked before the event loop runs again; the next line runs it.
    EXPECT_TRUE(catcher.opened.isEmpty());
    // Runs the event loop until the address arrives, for ten seconds at most, so the test depends
    // on no fixed delay.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.opened.size(), 1, 10000);
    EXPECT_EQ(catcher.opened.first(), QStringLiteral("https://example.org/post"));
}

TEST_F(ApplicationMain, ExplorerSelectOpensTheHoldingFolderOfAnAllowedPath)
{
    QDir().mkpath(folder.file(QStringLiteral("backup")));
    const QString file = folder.file(QStringLiteral("backup/db.pvbackup"));
    QFile(file).open(QIODevice::WriteOnly);
    // The file already exists, so the only thing that changes between this refusal and the later
    // success is the call to AllowLocalPath.
    EXPECT_FALSE(module.OpenExplorerSelect(file));
    TdmApplicationMain::AllowLocalPath(file);
    EXPECT_TRUE(module.OpenExplorerSelect(file));
    // The folder is opened although only the file in it was allowed. The single entry also shows
    // that the refused call opened nothing.
    EXPECT_EQ(catcher.opened, QStringList{QUrl::fromLocalFile(folder.file(QStringLiteral("backup"))).toString()});
}

TEST_F(ApplicationMain, DialogWindowsAreRemovedFromTheEnd)
{
    QWidget a, b;
    module.AddDialogWindow({0, &a});
    module.AddDialogWindow({1, &b});
    module.AddDialogWindow({2, &a});
    // The window decides the match and the mode does not. From (0, a), (1, b), (2, a) this takes
    // the last entry of a, which has mode 2, and modes 0 and 1 remain in their order.
    module.RemoveDialogWindow({0, &a});
    ASSERT_EQ(module.DialogWindows().size(), 2);
    EXPECT_EQ(module.DialogWindows().at(0).Mode, 0);
    EXPECT_EQ(module.DialogWindows().at(1).Mode, 1);
    module.RemoveDialogWindow({0, &a});
    module.RemoveDialogWindow({0, &a}); // none left: nothing happens
    ASSERT_EQ(module.DialogWindows().size(), 1);
    EXPECT_EQ(module.DialogWindows().at(0).Handle, &b);
}

// Answers each backup dialog in turn (an empty answer cancels) and notes where it started.
struct BackupDialogScript {
    QStringList answers;
    // Noted before the answer is entered, one entry for each dialog answered, so its length also
    // tells how many dialogs were shown.
    QStringList startFolders;
    // The name filters and the window title of each dialog, joined by a bar.
    QStringList filters;
    QTimer timer;
    // A chooser holds up its caller while it is open, so the answers have to come from a timer
    // that fires in the meantime. The script must therefore exist before the call that opens the
    // dialog.
    BackupDialogScript()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Other modal windows are left alone. Once the answers run out a further backup dialog
            // stays open, so a test needs one answer for each dialog it expects, the refused ones
            // included.
            if (!dialog || dialog->objectName() != QLatin1String("savedlgBackup") || answers.isEmpty())
                return;
            startFolders << dialog->directory().absolutePath();
            filters << dialog->nameFilters().join(QLatin1Char(';')) + QLatin1Char('|') + dialog->windowTitle();
            // Removed before the dialog closes, so that the next tick works with the next answer.
            const QString answer = answers.takeFirst();
            if (answer.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the name box, as a user would (a selection in the list may come later).
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(answer);
            else
                dialog->selectFile(answer);
            // QFileDialog declares accept as protected, but QDialog has it public. The call
            // through the base class is virtual and still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the name first
        });
        timer.start();
    }
};

// A database folder, a backup folder holding one backup, and the messages shown.
class BackupNames : public ApplicationMain {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder.file(QStringLiteral("db")));
        QDir().mkpath(folder.file(QStringLiteral("backups")));
        QFile(database).open(QIODevice::WriteOnly);
        QFile(taken).open(QIODevice::WriteOnly);
        // Records each message and answers 1 at once, so no message box waits for a user.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return 1;
        });
    }
    void TearDown() override
    {
        // The service captures this fixture, so the earlier one has to be back before the fixture
        // is destroyed.
        pv::setMessageService(previous);
        ApplicationMain::TearDown();
    }
    // Built from the base class's folder, which is constructed before the members of this class.
    const QString database = folder.file(QStringLiteral("db/Travel.pvqj"));
    const QString taken = folder.file(QStringLiteral("backups/old.pvbackup"));
    QStringList messages;
    pv::MessageService previous;
};

TEST_F(BackupNames, BackupFileNameRefusesExistingFilesUntilANewOneOrCancel)
{
    const QString refusal = QStringLiteral("There is another jotara backup with the same filename, please enter a new filename.");
    {
        // Two existing picks are refused, then a new name is taken with its extension.
        BackupDialogScript script;
        // Three answers for three dialogs: the existing backup is refused twice, giving two
        // messages, then "new" becomes "new.pvbackup".
        script.answers = {taken, taken, folder.file(QStringLiteral("backups/new"))};
        QString name;
        EXPECT_TRUE(module.SelectBackupFileName(database, name));
        EXPECT_EQ(name, folder.file(QStringLiteral("backups/new.pvbackup")));
        EXPECT_EQ(messages, (QStringList{refusal, refusal}));
        ASSERT_FALSE(script.startFolders.isEmpty());
        // With an empty name to start from, the dialog opens in the folder of the database.
        EXPECT_EQ(script.startFolders.first(), QFileInfo(folder.file(QStringLiteral("db"))).absoluteFilePath());
        EXPECT_EQ(script.filters.first(), QStringLiteral("Database Backup (*.pvbackup)|Jotara Backup File"));
    }
    messages.clear();
    {
        // A cancel after a refusal leaves the name as it was; the dialog starts at that name's folder.
        BackupDialogScript script;
        script.answers = {taken, QString()};
        QString name = folder.file(QStringLiteral("backups/kept.pvbackup"));
        EXPECT_FALSE(module.SelectBackupFileName(database, name));
        EXPECT_EQ(name, folder.file(QStringLiteral("backups/kept.pvbackup")));
        EXPECT_EQ(messages, QStringList{refusal});
        // The folder appears twice because two dialogs ran, the refused one and the cancelled one,
        // and both started there.
        EXPECT_EQ(script.startFolders, (QStringList(2, QFileInfo(folder.file(QStringLiteral("backups"))).absoluteFilePath())));
    }
}

// The sign-in's backup page picks its file through the attached module's chooser (the start-up attaches
// it): an existing file is refused with its message, a new name is taken; a cancel keeps the name.
TEST_F(BackupNames, SignInBackupChangeUsesTheModulesChooserOnceAttached)
{
    // The chooser is a static hook, so this also requires that no earlier test left one behind.
    ASSERT_FALSE(TfrmLoadDatabase::SelectBackupFileName);
    {
        // Lives in an inner scope so that its destruction, and what that does to the hook, can be
        // checked at the end.
        TdmApplicationMain attached;
        attached.AttachApplication();
        ASSERT_TRUE(TfrmLoadDatabase::SelectBackupFileName);
        TfrmLoadDatabase form;
        form.ShowBackupPage(database);
        QPushButton* change = nullptr;
        // The button is found by its caption within the backup page's own container.
        for (QPushButton* button : form.findChild<QWidget*>(QStringLiteral("cxtsBackupDatabase"))->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Change..."))
                change = button;
        ASSERT_TRUE(change);
        const QString proposed = form.BackupFile();
        {
            BackupDialogScript script;
            // One refusal, then a cancel: the proposed name has to survive both.
            script.answers = {taken, QString()};
            change->click();
            EXPECT_EQ(form.BackupFile(), proposed);
        }
        {
            BackupDialogScript script;
            script.answers = {folder.file(QStringLiteral("backups/fresh"))};
            change->click();
            EXPECT_EQ(form.BackupFile(), folder.file(QStringLiteral("backups/fresh.pvbackup")));
            ASSERT_FALSE(script.filters.isEmpty());
            EXPECT_EQ(script.filters.first(), QStringLiteral("Database Backup (*.pvbackup)|Jotara Backup File"));
        }
        // One message for both rounds together, so the new name was taken without any.
        EXPECT_EQ(messages, QStringList{QStringLiteral("There is another jotara backup with the same filename, please enter a new filename.")});
    }
    EXPECT_FALSE(TfrmLoadDatabase::SelectBackupFileName); // gone with its module
}

// Lower folders report their embedded windows through the handlers the attached module installs.
TEST(ApplicationMainAttached, KeepsWhatLowerFoldersReportUntilDestroyed)
{
    QWidget view;
    {
        TdmApplicationMain attached;
        attached.AttachApplication();
        // Gives 0 for the first window while a module is attached, and -1 when there is none to
        // take the report.
        EXPECT_EQ(PvJAddDialogWindow({4, &view}), 0);
        ASSERT_EQ(attached.DialogWindows().size(), 1);
        EXPECT_EQ(attached.DialogWindows().at(0).Mode, 4);
        PvJRemoveDialogWindow({4, &view});
        EXPECT_TRUE(attached.DialogWindows().isEmpty());
    }
    EXPECT_EQ(PvJAddDialogWindow({4, &view}), -1); // gone with its module
}

// Hints that keep "|" as "{PVPIPE}" show with the bar once the module is attached; others as set.
TEST(ApplicationMainAttached, HintsShowTheirBars)
{
    TdmApplicationMain attached;
    attached.AttachApplication();
    QWidget widget;
    widget.resize(100, 40);
    widget.show();
    const struct {
        QString tip;
        QString shown;
    } cases[] = {
        {QStringLiteral("Cell 0 a{PVPIPE}b"), QStringLiteral("Cell 0 a|b")},
        {QStringLiteral("{PVPIPE}"), QStringLiteral("|")},
        {QStringLiteral("plain hint"), QStringLiteral("plain hint")},
    };
    for (const auto& c : cases) {
        QToolTip::hideText();
        widget.setToolTip(c.tip);
        // Sent by hand in place of a resting mouse, so the test need not wait for the hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&widget, &help);
        EXPECT_EQ(QToolTip::text(), c.shown) << c.tip.toStdString();
    }
    QToolTip::hideText();
}

TEST(ApplicationMainHelpers, TextAndDates)
{
    EXPECT_EQ(TdmApplicationMain::HintText(QStringLiteral("a{PVPIPE}b{PVPIPE}")), QStringLiteral("a|b|"));
    EXPECT_TRUE(TdmApplicationMain::HintText(QString()).isEmpty());
    // Every ampersand is doubled, and pairs are not taken as already escaped: three in the text
    // become six.
    EXPECT_EQ(TdmApplicationMain::EscapeAmpersands(QStringLiteral("Tom & Jerry && co")), QStringLiteral("Tom && Jerry &&&& co"));
    const QDateTime t(QDate(2024, 2, 29), QTime(12, 34, 56, 789));
    // Seconds and milliseconds are cut off and not rounded, so 12:34:56.789 gives 12:34 and not
    // 12:35.
    EXPECT_EQ(TdmApplicationMain::TruncateToMinute(t), QDateTime(QDate(2024, 2, 29), QTime(12, 34)));
    TdmApplicationMain::CopyTextToClipboard(QStringLiteral("copied text"));
    EXPECT_EQ(TdmApplicationMain::GetClipboardText(), QStringLiteral("copied text"));
}

// Secondary forms close; each editor is asked its own question (the answer decides), and a refusal
// stops the walk with the rest left open. Without asking, every editor closes.
TEST_F(ApplicationMain, CloseAllEditorsAsksEachEditorAndStopsAtTheFirstRefusal)
{
    // Refusing at the first editor leaves both open after one question, as the refusing editor
    // stays too. In the last row the answer would be a cancel, but with no question asked it has
    // no effect.
    const struct {
        const char* what;
        bool askSave;
        int answer;
        bool result;
        int questions;
        int editorsLeft;
    } cases[] = {
        {"don't save", true, kMrNo, true, 2, 0},
        {"cancel at the first", true, kMrCancel, false, 1, 2},
        {"without asking", false, kMrCancel, true, 0, 0},
    };
    for (const auto& c : cases) {
        int questions = 0;
        auto previous = pv::setMessageService([&](TPvJMessageRequest&) {
            ++questions;
            return c.answer;
        });
        // A guarded pointer, because closing may delete the form; it then reads as null.
        QPointer<TfrmPvJDlgAbout> about = new TfrmPvJDlgAbout;
        about->show();
        QList<QPointer<TfrmPvJRichTextEditor>> editors;
        for (int i = 0; i < 2; ++i) {
            auto* editor = new TfrmPvJRichTextEditor;
            editor->show();
            // Gives each editor unsaved changes to ask about.
            editor->SetModified(true);
            editors << editor;
        }
        EXPECT_EQ(module.CloseAllEditors(c.askSave), c.result) << c.what;
        // Carries out the pending deleteLater calls, so the guarded pointers are up to date before
        // anything is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Holds in the cancelled row as well: a refusal by an editor does not keep the secondary
        // form open.
        EXPECT_TRUE(about.isNull() || !about->isVisible()) << c.what;
        EXPECT_EQ(questions, c.questions) << c.what;
        int left = 0;
        for (const auto& e : editors)
            left += e && e->isVisible() ? 1 : 0;
        EXPECT_EQ(left, c.editorsLeft) << c.what;
        // Closes what a refusal left open, so the next row starts with just its own two editors.
        for (const auto& e : editors)
            if (e) {
                e->CloseFromApplication();
            }
        pv::setMessageService(previous);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nothing open: true at once.
    EXPECT_TRUE(module.CloseAllEditors(true));
}

} // namespace

#include "ApplicationMainTest.moc"
