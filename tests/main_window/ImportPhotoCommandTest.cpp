// My Album's "Backup" (Back Up My Web Album Photos): on only while a web album account is stored,
// following the upload targets as they are reloaded; it runs the photo backup wizard, and without
// an account it offers the web album account set-up.
#include "../photos/PhotosFixture.h"
#include "MainWindowSandbox.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJMain.h"
#include "photos/frmPvJWizardImportPhoto.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Adds accounts and upload folders straight to the database. The command notices them only after a
// test has called RefreshTrees.
class ImportPhotoCommand : public photostest::PhotosModule {
protected:
    void TearDown() override
    {
        // The runners are shared by the whole program, and a test's replacement captures its local
        // variables by reference. They must be gone before the next test could call one.
        OnlineStorageRunners() = TPvJOnlineStorageRunners();
        PhotosModule::TearDown();
    }
    // Stores an account with one album. The album takes the next number, so 40200 also uses 40201
    // and a second account must not start there.
    void addAccount(int id)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_USERNAME, PQZJWPA_AUTH_METHOD, "
                                   "PQZJWPA_HOST_ID) values (?, 'Pics', 'me', 1, 1)"),
                    {id});
        db->Execute(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                                   "values (?, '11', 'Trips', ?)"),
                    {id + 1, id});
        db->Commit();
    }
    // The folder is marked as a web album on purpose: it can hold photos, yet it must not switch
    // the command on. Its numbers are fixed, so it can be added once per database.
    void addFTP()
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME, PQZJF_REMOTE_PATH, "
                                   "PQZJF_URL_LINK) values (40100, 'Home FTP', 21, 'user', 'ftp://127.0.0.1', '/', 'http://pics.example/')"));
        db->Execute(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                                   "values (40101, 40100, 'PV_LK_DEFAULT_ALBUM', 'Y', 'Y')"));
        db->Commit();
    }
};

TEST_F(ImportPhotoCommand, IsOnWhileAWebAlbumAccountIsStored)
{
    uploads->Refresh();
    TdmMainFunction functions;
    QAction* backup = functions.acImportPhoto;
    EXPECT_EQ(backup->text(), QStringLiteral("Backup"));
    EXPECT_EQ(backup->toolTip(), QStringLiteral("Back Up My Web Album Photos"));
    struct Step {
        const char* what;
        std::function<void()> change;
        bool on;
    };
    // The steps build on each other. The FTP folder is still stored in the last one, so removing
    // the account alone turns the command off.
    const Step steps[] = {
        {"nothing stored", [] {}, false},
        {"an FTP folder is no web album account", [&] { addFTP(); }, false},
        {"a web album account", [&] { addAccount(40200); }, true},
        {"the account removed", [&] {
             // Albums go before the accounts they refer to.
             db->Execute(QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ALBUM"));
             db->Execute(QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ACC"));
             db->Commit();
         }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        uploads->RefreshTrees();
        EXPECT_EQ(backup->isEnabled(), s.on);
        // The status tip is empty exactly while the command is on; when it is off, the tip gives
        // the reason.
        EXPECT_EQ(backup->statusTip().isEmpty(), s.on) << "off says why";
    }
}

TEST_F(ImportPhotoCommand, RunsTheBackupWizardOrOffersTheAccountSetUp)
{
    QStringList runs;
    OnlineStorageRunners().RunPhotoSharingSetup = [&](QWidget*) {
        runs << QStringLiteral("new photo-sharing account");
        return true;
    };
    uploads->Refresh();
    TdmMainFunction functions;
    // without an account: the question; No does nothing, Yes runs the account wizard (mode 0)
    for (const int reply : {kMrNo, kMrYes}) {
        SCOPED_TRACE(reply);
        // The reply that the message service gives to the question.
        answer = reply;
        runs.clear();
        messages.clear();
        // Called directly, because a disabled action ignores trigger and the command is off
        // without an account.
        functions.RunPhotoBackup();
        EXPECT_EQ(messages, QStringList{QStringLiteral("You have not yet set up your web album account. Do you want to set up now?")});
        EXPECT_EQ(runs.size(), reply == kMrYes ? 1 : 0);
    }
    answer = 0;
    runs.clear();

    addAccount(40300);
    uploads->RefreshTrees();
    ASSERT_TRUE(functions.acImportPhoto->isEnabled());
    QString shown;
    QString title;
    // Has to be set before the trigger, which does not return while the modal wizard is open. Any
    // other modal window is closed too, so that the test cannot hang on it.
    uitest::whenModal([&](QWidget* w) {
        if (auto* wizard = qobject_cast<TfrmPvJWizardImportPhoto*>(w)) {
            shown = wizard->windowTitle();
            title = wizard->lblPageMainTitle->text();
            wizard->acCancel->trigger();
        } else if (w) {
            w->close();
        }
    });
    functions.acImportPhoto->trigger();
    EXPECT_EQ(shown, QStringLiteral("Backup Photo"));
    EXPECT_EQ(title, QStringLiteral("Select Web Album"));
    // With an account stored, the set-up is not offered on the way to the wizard.
    EXPECT_TRUE(runs.isEmpty());
}

class ImportPhotoOnMyAlbum : public ImportPhotoCommand, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        ImportPhotoCommand::SetUp();
        setUpSandbox();
    }
    void TearDown() override
    {
        // The pointer refers to a local object of the test body, which is already gone by now, so
        // it is cleared before the sandbox is taken down.
        dmMainFunction = nullptr;
        tearDownSandbox();
        ImportPhotoCommand::TearDown();
    }
};

TEST_F(ImportPhotoOnMyAlbum, SitsInTheWebAlbumGroupAndFollowsTheAccounts)
{
    uploads->Refresh();
    // Declared before the main window, so it is destroyed after it, and the window's buttons never
    // outlive their actions.
    TdmMainFunction functions;
    dmMainFunction = &functions;
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    QToolButton* button = nullptr;
    // The button is recognised by its action and not by its caption, which other buttons could
    // share.
    for (QToolButton* b : w.dxribMain->findChildren<QToolButton*>())
        if (b->defaultAction() == functions.acImportPhoto)
            button = b;
    ASSERT_TRUE(button) << "My Album's Web Album group shows Backup";
    EXPECT_FALSE(button->isEnabled());
    addAccount(40400);
    // The button that is already on show has to follow the reload; the window is not built again.
    uploads->RefreshTrees();
    EXPECT_TRUE(button->isEnabled());
}

} // namespace
