// The Options dialog with its pages against a real database, settings files of the test's own and
// the real system service; the upgrade tips wizard and the password dialog driven as a person would.
#include "core/db/DbTestSupport.h"
#include "app/PvJAppConnect.h"
#include "core/ui/ServiceSandbox.h"
#include "core/ui/UiTestSupport.h"

#include "article_library/framCalendarSettings.h"
#include "core/PvJOptionPages.h"
#include "core/PvJSystemUtils.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmOptions.h"
#include "core/framDBOption.h"
#include "core/framGeneralOptions.h"
#include "core/frmPvJWizardUpgradeDBTips.h"
#include "core/frmLoadDatabase.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/framArticle.h"
#include "editor_window/framArticleEditorOptions.h"
#include "editor_window/frmPvJDlgRequestPassword.h"
#include "main_window/framPluginOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include "common/ProgramPath.h"
#include "platform/Exception.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// A signed-in database with its options, a settings tree and captured message boxes.
class OptionsFixture : public ::testing::Test {
protected:
    // The steps build on each other: the storage needs the sandbox folder, and the options need a
    // signed-in database. A failed ASSERT here makes the framework skip the test body but still
    // run TearDown, which therefore has to cope with members that were never filled.
    void SetUp() override
    {
        ASSERT_TRUE(services.encryption);
        storage = std::make_unique<TPvQjFileStorage>(services.file(QStringLiteral("settings")));
        // The global is a plain pointer; the fixture keeps ownership and TearDown sets it back to
        // null.
        PvQjFileStorage = storage.get();
        db = newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        // Records the text and answers with the default button, or OK where none is given, so no
        // message box waits for a person.
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.DefaultResult ? r.DefaultResult : kMrOk;
        });
        // An entry left by an earlier run would tick the autorun box and spoil the checks that
        // none exists.
        QFile::remove(TframGeneralOptions::AutorunEntryPath());
        // The pages of the other subsystems, as the program registers them.
        PvJConnectSubsystems();
    }
    // Takes things down in the reverse direction. Pending widget deletions run first, while the
    // subsystems, the options and the database that the widgets may use still exist. The options
    // go before the database they were built on.
    void TearDown() override
    {
        uitest::flushDeletes();
        PvJDisconnectSubsystems();
        pv::setMessageService({});
        options.reset();
        db.reset();
        PvQjFileStorage = nullptr;
    }

    // Reads straight from the table, so a test sees what was stored and not what an object
    // remembers. A code without a row gives an empty string, because value(0) of an empty list is
    // a default QString.
    QString info(const QString& code) const
    {
        const QStringList rows =
            queryRows(db->connectionName(), QStringLiteral("select PQI_VALUE from PV_QK_DB_INFO where PQI_CODE = '%1'").arg(code));
        return rows.value(0);
    }
    // Works like info(), but on the options table; a missing code again reads as an empty string.
    QString option(const QString& code) const
    {
        const QStringList rows = queryRows(
            db->connectionName(), QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = '%1'").arg(code));
        return rows.value(0);
    }
    static TframArticle* article(TfrmPvQjOptions* dlg) { return page<TframArticle>(dlg, 2); }
    static TframArticleEditorOptions* editorPage(TfrmPvQjOptions* dlg) { return page<TframArticleEditorOptions>(dlg, 4); }
    static TframCalendarSettings* calendar(TfrmPvQjOptions* dlg) { return page<TframCalendarSettings>(dlg, 15); }
    // Gives the frame of page id as type T. A missing frame or one of another type records a
    // failure naming the id and returns null. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    template <class T>
    static T* page(TfrmPvQjOptions* dlg, int id)
    {
        auto* frame = qobject_cast<T*>(dlg->PageFrame(id));
        EXPECT_TRUE(frame) << id;
        return frame;
    }
    // Built anew on each call, so no reader object is held across a save made by the dialog.
    // Settings file 1 holds the program options, file 2 the sign-in data.
    TPvQjFileDataUtilsAppOptions appOptions() const { return TPvQjFileDataUtilsAppOptions(storage->FilePath(1)); }
    TPvQjFileDataUtilsLogin login() const { return TPvQjFileDataUtilsLogin(storage->FilePath(2)); }

    // Protects the open database with password, as a previous session would have.
    void protectWith(const QString& password)
    {
        // An ASSERT that fails here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(db->ChangePassword(password));
        // The flag is stored apart from the password itself, so the state of an earlier session
        // needs both steps.
        db->WriteInfoInteger(false, QStringLiteral("PROTECTED"), true, 1);
    }
    // Signs in afresh with password; 0 when it opened.
    int signInAgain(const QString& password)
    {
        // The fixture's own database is closed and not reopened, so checks through info() and
        // option() belong before the first call of this helper. Calling it several times in a row
        // is fine.
        db->CloseDatabase();
        auto fresh = newDataModule();
        const int result = fresh->SignIn(file.path(), password, false);
        fresh->CloseDatabase();
        return result;
    }
    static QString decipher(const QString& cipher)
    {
        QString plain;
        DecipherRememberedPassword(cipher, plain); // as the sign-in form reads it
        return plain;
    }
    static void click(QWidget* w)
    {
        // Radio buttons and check boxes are hit 8 pixels from the left edge at half height, where
        // the indicator is. The centre of a wide box can lie beyond its text and miss. For other
        // widgets the null point makes QTest click the centre.
        const bool boxed = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, boxed ? QPoint(8, w->height() / 2) : QPoint());
    }
    // The request-password dialog, once up, gets these entries and OK.
    static void answerPasswordDialog(const QString& current, const QString& newPassword, const QString& confirmation)
    {
        // The entries are captured by value because the dialog comes up only after this function
        // has returned. It must therefore be called before the step that opens the dialog.
        uitest::whenModal([=](QWidget* w) {
            auto* dlg = qobject_cast<TfrmPvJDlgRequestPassword*>(w);
            ASSERT_TRUE(dlg);
            dlg->cxteCurrentPassword->setText(current);
            dlg->cxteNewPassword->setText(newPassword);
            dlg->cxteConfirmPassword->setText(confirmation);
            dlg->acOk->trigger();
            // If the entries were refused the dialog would still be running modally and the test
            // would never end, so it is closed here and the caller's checks report the failure.
            if (dlg->isVisible())
                dlg->reject();
        });
    }

    // The order of the members counts, since they are destroyed from the bottom up: the temporary
    // database file outlives the module that has it open, and the sandbox outlives the storage
    // placed in it.
    uitest::ThemeSandbox themes;
    uitest::ServiceSandbox services;
    std::unique_ptr<TPvQjFileStorage> storage;
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    std::unique_ptr<TdmOptions> options;
    QStringList messages;
};

using OptionsDialog = OptionsFixture;
using DBOptionPage = OptionsFixture;

TEST_F(OptionsDialog, TreeNodesAndTheFocusedPage)
{
    auto* dlg = new TfrmPvQjOptions();
    QTreeWidget* tree = dlg->cxtlOptions;
    QStringList top;
    // Turns each top node into "id=caption", so that one comparison covers ids, captions and
    // order. Column 0 holds the id and column 1 the caption.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << tree->topLevelItem(i)->text(0) + QLatin1Char('=') + tree->topLevelItem(i)->text(1);
    EXPECT_EQ(top.join(QLatin1Char(',')), QStringLiteral("0=General,1=Jotara,2=My Jotara,15=Calendar,19=Plugin"));
    ASSERT_EQ(tree->topLevelItem(2)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(1), QStringLiteral("Editor"));
    EXPECT_TRUE(tree->topLevelItem(2)->isExpanded());

    // The member focused is the node id expected after the call. It is 0 for pages 8 and 9, which
    // have no node of their own, while PageId still has to report the page that was asked for.
    struct Case {
        int pageId, pageFlag, focused;
        QWidget* page;
        const char* header;
    };
    // If page 8 had no frame, the expected widget would be null and the comparison below would
    // fail, instead of the test crashing on a null pointer.
    const Case cases[] = {
        // the picture upload page has no node: it is shown by its id
        {8, 1, 0, dlg->PageFrame(8) ? dlg->PageFrame(8)->parentWidget() : nullptr, "Picture Upload"},
        {9, 0, 0, dlg->cxtsGeneral, "General"}, // nothing fills the tag page
        {4, 0, 4, dlg->cxtsArticleEditor, "Editor"},
        {1, 0, 1, dlg->cxtsDatabase, "Jotara"},
        {19, 0, 19, dlg->cxtsPlugin, "Plugin"},
        {15, 0, 15, dlg->cxtsCalendar, "Calendar"},
    };
    // All cases run on the same dialog, so each one also checks the change from the page before
    // it, including the step from the pages without a node back to one that has a node.
    for (const Case& c : cases) {
        dlg->PrepareOptionsPage(c.pageId, c.pageFlag);
        EXPECT_EQ(dlg->FocusedNodeId(), c.focused) << c.pageId;
        EXPECT_EQ(dlg->cxpcOptions->currentWidget(), c.page) << c.pageId;
        EXPECT_EQ(dlg->lblOptionMain->text(), QString::fromLatin1(c.header)) << c.pageId;
        EXPECT_EQ(dlg->PageId, c.pageId);
    }
    EXPECT_TRUE(tree->isColumnHidden(0));
    // Clicking a node shows its page.
    tree->setCurrentItem(tree->topLevelItem(2));
    EXPECT_EQ(dlg->cxpcOptions->currentWidget(), dlg->cxtsArticle);
    EXPECT_EQ(dlg->lblOptionMain->text(), QStringLiteral("My Jotara"));
    delete dlg;
}

// Uses three dialogs in turn: one cancelled, one confirmed, and one that loads what the second
// stored. The edits touch all three places where options live: the settings file, the autorun
// entry and the options table.
TEST_F(OptionsDialog, OkSavesEveryPageAndCancelNothing)
{
    // Cancel first: nothing is written, not even the general page.
    auto* dlg = new TfrmPvQjOptions();
    dlg->PrepareOptionsPage(0, 0);
    EXPECT_FALSE(dlg->framGeneralOptions->cxchkAutoRun->isChecked());
    dlg->framGeneralOptions->cxcbStartupMode->setCurrentIndex(2);
    dlg->framGeneralOptions->cxchkAutoRun->setChecked(true);
    article(dlg)->rbNoTitle->setChecked(true);
    dlg->acCancel->trigger();
    EXPECT_EQ(dlg->result(), mrCancel);
    delete dlg;
    // The file must not exist at all, which is stronger than finding an old value in it.
    EXPECT_FALSE(QFile::exists(storage->FilePath(1)));
    EXPECT_FALSE(TframGeneralOptions::AutorunExists());
    EXPECT_EQ(option(QStringLiteral("DEF_ARTICLE_TITLE")), QStringLiteral("1"));

    dlg = new TfrmPvQjOptions();
    dlg->PrepareOptionsPage(0, 0);
    // Chosen by its text here and checked below as the number 2, which ties the caption to the
    // stored index.
    dlg->framGeneralOptions->cxcbStartupMode->setCurrentText(QStringLiteral("Start in Tray"));
    dlg->framGeneralOptions->cxcbCloseAction->setCurrentIndex(1);
    dlg->framGeneralOptions->cxchkAutoRun->setChecked(true);
    article(dlg)->rbNoTitle->setChecked(true);
    editorPage(dlg)->cxchkSingleClickLink->setChecked(true);
    calendar(dlg)->cxchkHideCalImage->setChecked(true);
    calendar(dlg)->cxchkDateItalic->setChecked(false);
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrOk);
    delete dlg;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(appOptions().GetStartupMode(), 2); // the item index
    EXPECT_EQ(appOptions().GetCloseMainFormAction(), 1);
    EXPECT_EQ(option(QStringLiteral("DEF_ARTICLE_TITLE")), QStringLiteral("0"));
    // The stored value is the opposite of the box: ticking the single click link writes 0.
    EXPECT_EQ(option(QStringLiteral("CTRLLINK")), QStringLiteral("0"));
    EXPECT_EQ(option(QStringLiteral("HIDECALIMG")), QStringLiteral("1"));
    EXPECT_EQ(option(QStringLiteral("DATESTYLE")), QStringLiteral("1"));
    // ASSERT, because the entry's text is read next and would say nothing without the file.
    ASSERT_TRUE(TframGeneralOptions::AutorunExists());
    const QString entry = QString::fromUtf8(readFile(TframGeneralOptions::AutorunEntryPath()));
    // The expected text comes from DesktopExecValue as well, so this only shows that the program's
    // own path is written. The quoting rules are checked separately in
    // ExecValueIsQuotedForTheDesktopEntry.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=") +
                               TframGeneralOptions::DesktopExecValue(QCoreApplication::applicationFilePath())))
        << entry.toStdString();

    // The next opening shows what was stored; unticking the autorun removes the entry.
    dlg = new TfrmPvQjOptions();
    dlg->PrepareOptionsPage(0, 0);
    EXPECT_TRUE(dlg->framGeneralOptions->cxchkAutoRun->isChecked());
    EXPECT_EQ(dlg->framGeneralOptions->cxcbStartupMode->currentIndex(), 2);
    EXPECT_TRUE(article(dlg)->rbNoTitle->isChecked());
    // Loading has to apply the dependency between the controls as well as the values: without a
    // title there is nothing to keep in step with the date.
    EXPECT_FALSE(article(dlg)->cxchkSyncTitleWithDate->isEnabled());
    EXPECT_TRUE(editorPage(dlg)->cxchkSingleClickLink->isChecked());
    dlg->framGeneralOptions->cxchkAutoRun->setChecked(false);
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrOk);
    delete dlg;
    EXPECT_FALSE(TframGeneralOptions::AutorunExists());
}

// Pages are saved one after the other, and a refusal stops the run without undoing earlier pages.
// Within the editor page all checks come before the first write, so a bad font size leaves the
// bookmark option untouched too.
TEST_F(OptionsDialog, InvalidEditorFontSizeKeepsTheDialogOpenOnTheEditorPage)
{
    auto* dlg = new TfrmPvQjOptions();
    dlg->PrepareOptionsPage(0, 0);
    dlg->framGeneralOptions->cxcbStartupMode->setCurrentIndex(1);
    editorPage(dlg)->cxchkShowBookmark->setChecked(true);
    // One value below the range, one above it and one that is no number; all three get the same
    // message.
    for (const char* size : {"0", "2000", ""}) {
        // Emptied for each value, so the comparison below proves exactly one message per attempt.
        messages.clear();
        editorPage(dlg)->cxcbArticleEditorFontSize->setEditText(QString::fromLatin1(size));
        dlg->acOk->trigger();
        // mrNone means the dialog was not closed, which is why the same one can be used for the
        // next value.
        EXPECT_EQ(dlg->result(), mrNone) << size;
        EXPECT_EQ(messages, QStringList{QStringLiteral("The number must be between 1 and 1638.")}) << size;
        EXPECT_EQ(dlg->FocusedNodeId(), 4);
        EXPECT_EQ(dlg->cxpcOptions->currentWidget(), dlg->cxtsArticleEditor);
    }
    // The general page was written before the editor page refused; the editor page wrote nothing.
    EXPECT_EQ(appOptions().GetStartupMode(), 1);
    EXPECT_EQ(option(QStringLiteral("SHOWBOOKMARK")), QStringLiteral("0"));
    EXPECT_FALSE(appOptions().SectionExists(QStringLiteral("Article")));

    // The upper limit itself is accepted. The bookmark box ticked before the loop is still ticked,
    // so this attempt finally stores it.
    editorPage(dlg)->cxcbArticleEditorFontSize->setEditText(QStringLiteral("1638"));
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrOk);
    delete dlg;
    EXPECT_EQ(option(QStringLiteral("SHOWBOOKMARK")), QStringLiteral("1"));
    EXPECT_EQ(appOptions().GetArticleEditorFont().Size, 1638);
}

// The fault to avoid: protection chosen on a database without a password, and no new one set, must
// not write "PROTECTED" 1 (nobody could open the file afterwards).
TEST_F(OptionsDialog, ProtectionWithoutAPasswordIsRefused)
{
    auto* dlg = new TfrmPvQjOptions();
    dlg->PrepareOptionsPage(0, 0);
    // A pending change on another page, there to show that it is not written when the password
    // check refuses.
    dlg->framGeneralOptions->cxcbStartupMode->setCurrentIndex(2);
    dlg->framDBOption->rbPasswordProtect->setChecked(true);
    // The check can be asked for without saving anything; OK runs into the same result and turns
    // it into the message below.
    EXPECT_EQ(dlg->framDBOption->ValidatePassword(), kPasswordNewMissing);
    // The password check comes before any page is saved. That differs from a refusal by the editor
    // page, where the general page has already been written.
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrNone);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter a new password.")});
    EXPECT_EQ(dlg->FocusedNodeId(), 1);
    EXPECT_EQ(dlg->cxpcOptions->currentWidget(), dlg->cxtsDatabase);
    delete dlg;
    EXPECT_EQ(info(QStringLiteral("PROTECTED")), QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(storage->FilePath(1))); // nothing else was saved either
    EXPECT_EQ(signInAgain(kNoPasswordMarker), 0);
}

// Follows a new password from the request dialog to the file. The page collects it, OK applies it,
// and afterwards the flag, the open module, the remembered copy and a fresh sign-in must all
// agree. The letter outside ASCII shows that the text survives encryption and storage.
TEST_F(OptionsDialog, NewPasswordThroughChangeButtonProtectsTheDatabase)
{
    auto* dlg = new TfrmPvQjOptions();
    dlg->PrepareOptionsPage(1, 0);
    TframDBOption* page = dlg->framDBOption;
    EXPECT_TRUE(page->rbNoPassword->isChecked());
    EXPECT_FALSE(page->btnChangePassword->isEnabled());
    EXPECT_EQ(page->cxDefaultPath->text(), file.path());
    click(page->rbPasswordProtect);
    EXPECT_TRUE(page->btnChangePassword->isEnabled());
    // Auto sign-in ticks "Remember password".
    page->cxchkAutoSignIn->setChecked(true);
    EXPECT_TRUE(page->cxchkRememberPassword->isChecked());

    answerPasswordDialog(QString(), QStringLiteral("s3cret wörd"), QStringLiteral("s3cret wörd"));
    // This call blocks until the password dialog closes, so the answers had to be arranged on the
    // line above.
    static_cast<QPushButton*>(page->btnChangePassword)->click();
    uitest::flushDeletes();
    EXPECT_TRUE(page->NewPasswordSet());
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrOk);
    delete dlg;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(info(QStringLiteral("PROTECTED")), QStringLiteral("1"));
    EXPECT_EQ(db->Password, QStringLiteral("s3cret wörd"));
    const QString remembered = login().ReadRememberedPassword(file.path());
    // The remembered copy must not show the password in readable form, yet the sign-in form's own
    // routine has to get it back.
    EXPECT_FALSE(remembered.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(decipher(remembered), QStringLiteral("s3cret wörd"));
    EXPECT_EQ(login().GetAutoSignIn(file.path()), 1);
    // Refusing the marker and a wrong password matters as much as accepting the right one: a flag
    // without a changed password would still let these two in.
    EXPECT_NE(signInAgain(kNoPasswordMarker), 0);
    EXPECT_NE(signInAgain(QStringLiteral("wrong")), 0);
    EXPECT_EQ(signInAgain(QStringLiteral("s3cret wörd")), 0);
}

TEST_F(DBOptionPage, SwitchingProtectionOffForgetsThePassword)
{
    protectWith(QStringLiteral("old pass"));
    // Any text will do here, since only the presence of a remembered password decides whether the
    // box is ticked.
    login().WriteRememberedPassword(file.path(), QStringLiteral("anything"));
    login().SetAutoSignIn(file.path(), 1);
    // The page works on its own, without the options dialog around it, so SaveOptions is called
    // directly.
    TframDBOption page;
    page.LoadOptions();
    EXPECT_TRUE(page.rbPasswordProtect->isChecked());
    EXPECT_TRUE(page.cxchkRememberPassword->isChecked());
    EXPECT_TRUE(page.cxchkAutoSignIn->isChecked());
    click(page.rbNoPassword);
    EXPECT_FALSE(page.cxchkRememberPassword->isEnabled());
    page.cxchkAutoSignIn->setChecked(false);
    EXPECT_EQ(page.SaveOptions(), kPasswordAccepted);
    EXPECT_EQ(info(QStringLiteral("PROTECTED")), QStringLiteral("0"));
    EXPECT_TRUE(login().ReadRememberedPassword(file.path()).isEmpty());
    EXPECT_EQ(login().GetAutoSignIn(file.path()), 0);
    // "No password" is represented by the marker and not by an empty string, and the same marker
    // is needed to sign in again.
    EXPECT_EQ(db->Password, kNoPasswordMarker);
    EXPECT_NE(signInAgain(QStringLiteral("old pass")), 0);
    EXPECT_EQ(signInAgain(kNoPasswordMarker), 0);
}

TEST_F(DBOptionPage, SavingWhileProtectedKeepsThePasswordAndRewritesTheRememberedCopy)
{
    protectWith(QStringLiteral("keep me"));
    // Neither the current password nor a ciphertext of it. It makes the box tick on loading, and
    // saving must then replace it with an encrypted copy of the password in use.
    login().WriteRememberedPassword(file.path(), QStringLiteral("stale"));
    TframDBOption page;
    page.LoadOptions();
    // A database that is already protected passes without a new password. The same state on an
    // unprotected one gives kPasswordNewMissing.
    EXPECT_EQ(page.ValidatePassword(), kPasswordAccepted);
    EXPECT_EQ(page.SaveOptions(), kPasswordAccepted);
    EXPECT_EQ(info(QStringLiteral("PROTECTED")), QStringLiteral("1"));
    EXPECT_EQ(decipher(login().ReadRememberedPassword(file.path())), QStringLiteral("keep me"));

    // Unticking "Remember password" deletes the copy and clears automatic sign-in.
    page.cxchkAutoSignIn->setChecked(true);
    // The two boxes are tied in both directions: ticking automatic sign-in ticks the remembered
    // password, and unticking the remembered password unticks automatic sign-in, which could not
    // work without it.
    page.cxchkRememberPassword->setChecked(false);
    EXPECT_FALSE(page.cxchkAutoSignIn->isChecked());
    EXPECT_EQ(page.SaveOptions(), kPasswordAccepted);
    EXPECT_TRUE(login().ReadRememberedPassword(file.path()).isEmpty());
    EXPECT_EQ(signInAgain(QStringLiteral("keep me")), 0);
}

// Makes two attempts on one page. The first is refused and cancelled and must leave no trace, so
// that the second starts from the same state and succeeds.
TEST_F(DBOptionPage, ChangeAskedWithTheCurrentPassword)
{
    protectWith(QStringLiteral("first"));
    TframDBOption page;
    page.LoadOptions();
    // A wrong current password is refused inside the dialog, which then is cancelled.
    uitest::whenModal([this](QWidget* w) {
        auto* dlg = qobject_cast<TfrmPvJDlgRequestPassword*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Change Password"));
        EXPECT_TRUE(dlg->cxteCurrentPassword->isEnabled());
        dlg->cxteCurrentPassword->setText(QStringLiteral("wrong"));
        dlg->cxteNewPassword->setText(QStringLiteral("second"));
        dlg->cxteConfirmPassword->setText(QStringLiteral("second"));
        dlg->acOk->trigger();
        EXPECT_TRUE(dlg->isVisible());
        // The refusal gives one message and leaves the dialog up; without the cancel below,
        // ChangePassword would not return.
        EXPECT_EQ(messages.size(), 1);
        dlg->acCancel->trigger();
    });
    // A cancelled dialog is reported as false, and the page must not keep the entries typed into
    // it.
    EXPECT_FALSE(page.ChangePassword());
    EXPECT_FALSE(page.NewPasswordSet());

    answerPasswordDialog(QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("second"));
    EXPECT_TRUE(page.ChangePassword());
    EXPECT_EQ(page.SaveOptions(), kPasswordAccepted);
    // SignIn answers 3 for the old password here, where other tests only ask for a result other
    // than 0.
    EXPECT_EQ(signInAgain(QStringLiteral("first")), 3);
    EXPECT_EQ(signInAgain(QStringLiteral("second")), 0);
}

// Pages of later subsystems come from the registry: created on their page, loaded, and saved with the
// checked ones first; one refusal keeps the dialog open and saves none of the unchecked pages.
TEST_F(OptionsDialog, RegisteredPagesAreCreatedLoadedAndSavedInOrder)
{
    // Removes the pages that SetUp registered, so only the definitions made below take part.
    PvJClearOptionPages();
    QStringList calls;
    bool refuse = true;
    // Builds a page definition whose callbacks write their steps into calls. The frame's object
    // name carries the page name from Create to Load and Save.
    auto define = [&](int id, bool validates, const char* name) {
        TPvJOptionPageDef def;
        def.PageId = id;
        def.Validates = validates;
        def.Create = [name](TfrmPvQjOptions&, QWidget* page) -> QWidget* {
            auto* frame = new QLabel(QString::fromLatin1(name), page);
            frame->setObjectName(QString::fromLatin1(name));
            return frame;
        };
        def.Load = [&calls](QWidget* frame) { calls << QStringLiteral("load ") + frame->objectName(); };
        def.Save = [&calls, &refuse, validates](QWidget* frame) {
            calls << QStringLiteral("save ") + frame->objectName();
            // Only a page that validates can refuse, and only while refuse is true. Changing that
            // variable later affects pages already registered, because it is captured by
            // reference.
            return !(validates && refuse);
        };
        return def;
    };
    PvJRegisterOptionPage(define(15, false, "stale")); // replaced below, keeps its place
    PvJRegisterOptionPage(define(4, true, "editor"));
    PvJRegisterOptionPage(define(15, false, "calendar"));
    PvJRegisterOptionPage(define(77, false, "nowhere")); // no such page: never created
    auto* dlg = new TfrmPvQjOptions();
    ASSERT_TRUE(dlg->PageFrame(15));
    EXPECT_EQ(dlg->PageFrame(15)->parentWidget(), dlg->cxtsCalendar);
    EXPECT_EQ(dlg->PageFrame(4)->parentWidget(), dlg->cxtsArticleEditor);
    EXPECT_EQ(dlg->PageFrame(77), nullptr);
    EXPECT_EQ(dlg->PageFrame(2), nullptr); // nothing registered for the article page
    dlg->PrepareOptionsPage(0, 0);
    // Loading follows the order of registration. Page 15 was registered first, and replacing its
    // definition kept that place, so calendar comes before editor.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("load calendar"), QStringLiteral("load editor")}));
    calls.clear();
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrNone);
    // The editor page refuses, so the calendar page is not asked to save at all.
    EXPECT_EQ(calls, QStringList{QStringLiteral("save editor")});
    calls.clear();
    refuse = false;
    dlg->acOk->trigger();
    EXPECT_EQ(dlg->result(), mrOk);
    // Saving reverses the two: the validating editor page goes first although it was registered
    // second.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("save editor"), QStringLiteral("save calendar")}));
    delete dlg;
}

// Without the program's password dialog the page says so and changes nothing.
TEST_F(DBOptionPage, ChangeWithoutThePasswordDialogFailsClearly)
{
    // Undoes what SetUp connected. TearDown calls it again, so disconnecting twice has to be
    // allowed.
    PvJDisconnectSubsystems();
    TframDBOption page;
    page.LoadOptions();
    EXPECT_FALSE(page.ChangePassword());
    EXPECT_FALSE(page.NewPasswordSet());
    EXPECT_EQ(messages, QStringList{QStringLiteral("The password cannot be changed here.")});
    // Without the dialog's own texts every refusal gets this general one; with the subsystems
    // connected the same code reads "Please enter a new password." Acceptance has no text in
    // either case.
    EXPECT_EQ(TframDBOption::CheckMessageOf(kPasswordNewMissing), QStringLiteral("The password was not accepted."));
    EXPECT_TRUE(TframDBOption::CheckMessageOf(kPasswordAccepted).isEmpty());
}

// The first rule that fails decides the result: current password, then missing new password, then
// missing confirmation, then mismatch.
TEST(RequestPassword, ChecksInOrder)
{
    struct Case {
        bool checkCurrent;
        const char *current, *entered, *newPassword, *confirmation;
        std::uint8_t result;
    };
    // Most rows break more than one rule or sit on a boundary. In the first, "bad" is reported
    // although the new password is missing too. In the second, an empty new password wins over its
    // mismatch with "x". "new" against "New" shows that case counts, and "ignored" that the
    // entered password is not looked at when checkCurrent is false.
    const Case cases[] = {
        {true, "cur", "bad", "", "", kPasswordOldInvalid},
        {true, "cur", "cur", "", "x", kPasswordNewMissing},
        {false, "", "", "", "", kPasswordNewMissing},
        {false, "", "", "new", "", kPasswordConfirmMissing},
        {false, "", "", "new", "New", kPasswordMismatch},
        {false, "", "ignored", "new", "new", kPasswordAccepted},
        {true, "cur", "cur", "new", "new", kPasswordAccepted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TfrmPvJDlgRequestPassword::CheckPasswords(c.checkCurrent, QString::fromUtf8(c.current),
                                                            QString::fromUtf8(c.entered),
                                                            QString::fromUtf8(c.newPassword),
                                                            QString::fromUtf8(c.confirmation)),
                  c.result)
            << c.entered << "/" << c.newPassword << "/" << c.confirmation;
    }
    EXPECT_EQ(TfrmPvJDlgRequestPassword::CheckMessage(kPasswordConfirmMissing), QStringLiteral("Please enter a confirm password."));
    EXPECT_EQ(TfrmPvJDlgRequestPassword::CheckMessage(kPasswordMismatch), QStringLiteral("Your password does not match."));
    EXPECT_TRUE(TfrmPvJDlgRequestPassword::CheckMessage(kPasswordAccepted).isEmpty());
}

// Types into the real dialog: the first OK meets "abc" against "abd" and is refused, the second
// comes after the correction and closes it. Exactly one message must remain.
TEST(RequestPassword, DialogStaysOpenUntilTheEntriesPass)
{
    uitest::ThemeSandbox themes;
    QStringList messages;
    // The callback refers to a local list, so the service is taken away again before the test
    // ends.
    pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });
    auto* dlg = new TfrmPvJDlgRequestPassword();
    uitest::whenModal([&](QWidget* w) {
        ASSERT_EQ(w, dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Enter Password"));
        // Execute is given an empty current password below, so there is nothing to ask for and the
        // field is disabled together with its label.
        EXPECT_FALSE(dlg->cxteCurrentPassword->isEnabled());
        EXPECT_FALSE(dlg->lblCurrentPassword->isEnabled());
        QTest::keyClicks(dlg->cxteNewPassword, QStringLiteral("abc"));
        QTest::keyClicks(dlg->cxteConfirmPassword, QStringLiteral("abd"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        dlg->cxteConfirmPassword->setText(QStringLiteral("abc"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    // Runs the modal loop, inside which the steps arranged above are carried out; it returns only
    // after the second OK.
    EXPECT_EQ(dlg->Execute(true, QString()), mrOk);
    QString password;
    // Read after the dialog has closed but before flushDeletes, which may destroy it.
    dlg->GetPassword(password);
    EXPECT_EQ(password, QStringLiteral("abc"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Your password does not match.")});
    uitest::flushDeletes();
    pv::setMessageService({});
}

// Runs the wizard once for each answer: 1 for the preselected backup, 2 for upgrading now, and 0
// when it is closed.
TEST(UpgradeTipsWizard, AnswersByChoice)
{
    uitest::ThemeSandbox themes;
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Old Jotara.PVQJ"));
    struct Case {
        bool upgrade;
        bool cancel;
        std::uint8_t answer;
    };
    // The last case chooses the upgrade and then closes the wizard: closing wins over the choice
    // and gives 0.
    for (const Case c : {Case{false, false, 1}, Case{true, false, 2}, Case{true, true, 0}}) {
        auto* wizard = new TfrmPvJWizardUpgradeDBTips();
        uitest::whenModal([&](QWidget* w) {
            ASSERT_EQ(w, wizard);
            EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Upgrade Jotara"));
            EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Upgrading Jotara"));
            EXPECT_EQ(wizard->cxteName->text(), QStringLiteral("Old Jotara.PVQJ"));
            EXPECT_EQ(wizard->cxteLocation->text(), QFileInfo(path).absolutePath());
            EXPECT_FALSE(wizard->acBack->isVisible());
            EXPECT_TRUE(wizard->cxrbBackupNow->isChecked());
            EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Next"));
            if (c.upgrade) {
                // Clicked near the left edge, on the indicator, because the centre of the row may
                // lie outside its text.
                QTest::mouseClick(wizard->cxrbUpgradeNow, Qt::LeftButton, {}, QPoint(8, wizard->cxrbUpgradeNow->height() / 2));
                EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Upgrade"));
            }
            QTest::mouseClick(c.cancel ? wizard->btnClose : wizard->btnNext, Qt::LeftButton);
        });
        // Starts with text in it to show that Execute empties the variable and does not merely
        // leave it alone.
        QString backupFile = QStringLiteral("left over");
        EXPECT_EQ(wizard->Execute(path, backupFile), c.answer);
        EXPECT_TRUE(backupFile.isEmpty());
        uitest::flushDeletes();
    }

    // Callers under test answer without a modal run.
    TfrmPvJWizardUpgradeDBTips::TestAnswer = [](const QString& p) { return p.endsWith(QStringLiteral(".PVQJ")) ? 2 : 0; };
    QString backupFile;
    // With TestAnswer set, Execute returns that function's result for the path. The name ends in
    // ".PVQJ", so this gives 2.
    EXPECT_EQ((new TfrmPvJWizardUpgradeDBTips())->Execute(path, backupFile), 2);
    // The hook is static and would otherwise answer for wizards opened by later tests.
    TfrmPvJWizardUpgradeDBTips::TestAnswer = nullptr;
    uitest::flushDeletes();
}

TEST(GeneralOptions, ExecValueIsQuotedForTheDesktopEntry)
{
    struct Case {
        const char* path;
        const char* value;
    };
    const Case cases[] = {
        {"/usr/bin/PvJotara", R"("/usr/bin/PvJotara")"},
        {"/opt/My Apps/PvJotara", R"("/opt/My Apps/PvJotara")"},
        // '"', '`', '$' and '\' take a backslash inside the quotes; the file doubles every backslash.
        {R"(/a"b`c$d\e/PvJotara)", R"("/a\\"b\\`c\\$d\\\\e/PvJotara")"},
        {"/100%/PvJotara", R"("/100%%/PvJotara")"},
        {"/new\nline", R"("/new\nline")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TframGeneralOptions::DesktopExecValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.value)) << c.path;
}

// Sends the list of enabled plug-ins through save and load using the dialog's own file routines,
// then covers the special cases: no file, an empty list, and a file that cannot be written.
TEST(PluginOptions, EnabledListRoundTripsThroughTheListFile)
{
    uitest::ThemeSandbox themes;
    uitest::ServiceSandbox services;
    TempFolder plugins;
    // Real plug-ins under these names: a file that is none is left out of the list.
    for (const char* name : {"b.pvjp", "a.pvjp", "PvPhotoPlugin.pvjp"})
        ASSERT_TRUE(QFile::copy(pvtest::programPath(PV_TEST_PLUGIN_DIR "/GoodPlugin.pvjp"), plugins.file(QString::fromLatin1(name))));
    // Not a plug-in, so the count of three below also shows that it is passed over.
    writeFile(plugins.file(QStringLiteral("notes.txt")), "x");
    const QString listFile = services.file(QStringLiteral("PluginSettings.dat"));

    TframPluginOptions page;
    page.PluginFolder = plugins.path();
    // The page knows nothing of the file; it reads and writes through these two callbacks, which
    // lets the test exchange the target later.
    page.OnLoadEnabledList = [&](QStringList& list) { TfrmPvQjOptions::ReadPluginEnabledList(listFile, list); };
    page.OnSaveEnabledList = [&](const QStringList& list) { TfrmPvQjOptions::WritePluginEnabledList(listFile, list); };
    // Without the file only the photo plug-in is enabled.
    page.LoadPluginList();
    ASSERT_EQ(page.cxgPluginList->topLevelItemCount(), 3);
    EXPECT_EQ(page.EnabledNames(), QStringList{QStringLiteral("PvPhotoPlugin.pvjp")});

    page.SelectAll(false);
    // The list is sorted by name although b was copied before a, so rows 0 and 1 are a.pvjp and
    // b.pvjp.
    page.cxgPluginList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    page.cxgPluginList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    page.SavePluginList();
    const QByteArray stored = readFile(listFile);
    // The file starts with the three bytes of the UTF-8 byte order mark. They are not part of the
    // ciphertext, so mid(3) cuts them off before decryption.
    EXPECT_TRUE(stored.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(stored.contains("a.pvjp"));
    QString plain;
    TPvJSystemUtils().Decrypt(QString::fromUtf8(stored.mid(3)), TfrmPvQjOptions::PluginListKey(), plain);
    EXPECT_EQ(plain, QStringLiteral("a.pvjp|b.pvjp"));

    // Everything is ticked first, so that loading has to remove ticks as well as set them.
    page.SelectAll(true);
    page.LoadPluginList();
    EXPECT_EQ(page.EnabledNames(), (QStringList{QStringLiteral("a.pvjp"), QStringLiteral("b.pvjp")}));

    // Nothing enabled reads back as nothing, not as the default.
    page.SelectAll(false);
    page.SavePluginList();
    page.LoadPluginList();
    EXPECT_TRUE(page.EnabledNames().isEmpty());

    // A list that cannot be written says so: the options dialog shows the message and stays open.
    const QString unwritable = plugins.file(QStringLiteral("missing/PluginSettings.dat"));
    // The folder "missing" does not exist and is not created by the routine, so the file cannot be
    // opened for writing.
    page.OnSaveEnabledList = [&](const QStringList& list) { TfrmPvQjOptions::WritePluginEnabledList(unwritable, list); };
    try {
        page.SavePluginList();
        // Reached only if saving returned normally, in which case the dialog would close as though
        // the list had been stored.
        ADD_FAILURE() << "an unwritten list passed for saved";
    } catch (const pv::Exception& e) {
        // Only the beginning is compared, so the message may go on with a reason that depends on
        // the system.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The plugin list cannot be saved to \"%1\"").arg(unwritable)))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

} // namespace
