// The program gives the storage wizards and the assign dialog to the parts below that open them:
// the online storage runners and the photo views' hooks are filled when the subsystems connect and
// emptied when they disconnect; the global actions come on; each runner and hook opens its real
// window.
#include "common/TestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "app/PvJAppConnect.h"
#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"
#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"
#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"
#include "core/PvQjFileStorage.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/dmMainFunction.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/framOnlineAlbum.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Connects the program's subsystems without a database and checks the function slots that lower
// parts use to open the storage windows. The fixture first provides what the windows read: a
// settings store, an upload module fed from memory and a recording message service, all reached
// through globals or services. Connecting comes last in the set-up and disconnecting precedes the
// removal of those objects. Because the windows are modal, the tests arrange for a timer or
// callback to handle the window before they make the call that opens it.
constexpr int kOsFtp = 20100;
constexpr int kOsFolder = 20102;

// An FTP account with one folder, answered from memory (the hooks run without a database here).
class ListedTargets final : public pv::InterfacedObject<IPvQjDBTaskOnlineAlbums> {
public:
    // Answers with a small tree in a flat list: the account 20100 has parent -1 and is the root,
    // and the folder 20102 names 20100 as its parent. The types 7 and 9 tell the account from the
    // folder in the assign test.
    TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec&) override
    {
        TPvLkOnlineAlbumDataRec account;
        account.Id = kOsFtp;
        account.Pid = -1;
        account.AlbumType = 7;
        account.Name = QStringLiteral("Home FTP");
        TPvLkOnlineAlbumDataRec folder;
        folder.Id = kOsFolder;
        folder.Pid = kOsFtp;
        folder.AlbumType = 9;
        folder.Name = QStringLiteral("pics");
        return {account, folder};
    }
    void SetUseAsWebAlbum(std::int32_t, std::uint8_t, TPvQjExecResultRec&, bool) override {}
};

class OnlineStorageHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HOME has an empty folder name and gets the temporary folder itself; the two XDG
        // variables get subfolders of it. The old values are kept for the tear-down.
        for (const auto& [var, folder] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"}}) {
            m_saved.append({var, qgetenv(var)});
            qputenv(var, (*folder ? m_home.file(QString::fromLatin1(folder)) : m_home.path()).toUtf8());
        }
        m_storage = std::make_unique<TPvQjFileStorage>(m_home.file(QStringLiteral("settings")));
        PvQjFileStorage = m_storage.get();
        // The store has to be set before Refresh, which reads the albums through it.
        m_uploads.Store = pv::makeIntf<ListedTargets>();
        dmImageUploadMethod = &m_uploads;
        m_uploads.Refresh();
        m_previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            m_messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        PvJConnectSubsystems();
    }
    void TearDown() override
    {
        // Windows waiting for deletion are destroyed while the hooks, the settings store and the
        // upload module are still there.
        uitest::flushDeletes();
        PvJDisconnectSubsystems();
        pv::setMessageService(m_previousMessages);
        dmImageUploadMethod = nullptr;
        // The global is cleared before the object behind it is freed, so it does not point to a
        // deleted store.
        PvQjFileStorage = nullptr;
        m_storage.reset();
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }

    // Runs call; the modal window it opens is recorded by class and closed with Cancel. The watch
    // ends with the call, so a call that opens nothing leaves no watcher behind for later tests.
    static QString opens(const std::function<void()>& call)
    {
        // Stays "nothing" when the call returns without a modal window, which lets a test expect
        // exactly that.
        QString seen = QStringLiteral("nothing");
        // The timer keeps ticking inside the event loop of the modal window, which is how the
        // window is reached while call() is blocked.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before the window is closed, so a later tick cannot replace the recorded
            // class name with that of another window.
            watch.stop();
            seen = QString::fromLatin1(modal->metaObject()->className());
            if (auto* wizard = qobject_cast<TfrmPvQjWizard*>(modal))
                wizard->CloseWithCancel();
            else
                modal->close();
        });
        watch.start();
        call();
        watch.stop();
        uitest::flushDeletes();
        return seen;
    }

    pvtest::TempFolder m_home;
    QList<std::pair<const char*, QByteArray>> m_saved;
    std::unique_ptr<TPvQjFileStorage> m_storage;
    TdmImageUploadMethod m_uploads;
    pv::MessageService m_previousMessages;
    QStringList m_messages;
};

TEST_F(OnlineStorageHooks, AreFilledWhenTheProgramConnectsAndEmptiedWhenItDisconnects)
{
    const TPvJOnlineStorageRunners& r = OnlineStorageRunners();
    const TPvJPhotoHooks& hooks = PhotoHooks();
    // Evaluates the slots anew at each call: r and hooks are references to the shared tables, so
    // the same lambda sees them filled, then emptied. The list has seven runners and three hooks,
    // ten in all, matching the lists it is compared with.
    const auto filled = [&] {
        return QList<bool>{bool(r.RunOnlineStorageSetup), bool(r.RunFTPAccountSetup), bool(r.EditFTPAccount), bool(r.RunAccountWizard),
                           bool(r.RunImageUploadMethodSetup), bool(r.RunPhotoSharingSetup), bool(r.AssignOnlineStorage),
                           bool(hooks.RunSetup), bool(hooks.RunAccountWizard), bool(hooks.EditFTPAccount)};
    };
    EXPECT_EQ(filled(), QList<bool>(10, true));
    {
        // A separate instance is built while the subsystems are connected, and the block ends its
        // life before the disconnect below.
        TdmMainFunction functions;
        EXPECT_TRUE(functions.acOnlineStorageSetup->isEnabled());
        EXPECT_TRUE(functions.acImageUploadMethod->isEnabled());
    }
    // The web album tree's set-up panel has its button.
    {
        TframOnlineAlbum frame(nullptr, 2);
        EXPECT_TRUE(frame.SetupButton()->isEnabled());
        EXPECT_TRUE(frame.SetupButton()->toolTip().isEmpty());
    }
    PvJDisconnectSubsystems();
    EXPECT_EQ(filled(), QList<bool>(10, false));
    // Connected again so that the tear-down, which disconnects, finds the same state as after the
    // other tests.
    PvJConnectSubsystems();
}

TEST_F(OnlineStorageHooks, TheAssignRunnerShowsTheDialogAndHandsBackItsChoice)
{
    TPvLkSelectedAlbumRec target;
    // The target starts as the account, 20100 of type 7, and must come back as the folder, 20102
    // of type 9, so an untouched record cannot pass.
    target.Id = kOsFtp;
    target.Type = 7;
    QString blogName;
    // QPointer becomes null when the dialog is deleted, which is how the last check can tell
    // without touching a freed window.
    QPointer<TfrmPvJWizardAssignOnlineStorage> shown;
    // Registered before the runner is called, because the runner does not return until the dialog
    // has ended.
    uitest::whenModal([&](QWidget* modal) {
        shown = qobject_cast<TfrmPvJWizardAssignOnlineStorage*>(modal);
        if (!shown)
            return;
        blogName = shown->edBlogListName->text();
        ASSERT_TRUE(shown->framOnlineAlbum->Locate(kOsFolder));
        shown->UpdateNext();
        shown->acNext->trigger();
    });
    // The name "Roads" given here is the one the dialog must show in its blog list field.
    const int result = OnlineStorageRunners().AssignOnlineStorage(nullptr, {601, 701, QStringLiteral("Roads"), 0}, 3, target);
    // Carries out a deferred deletion of the dialog, so that the check for a null pointer below is
    // meaningful.
    uitest::flushDeletes();
    EXPECT_EQ(blogName, QStringLiteral("Roads"));
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(target.Id, kOsFolder);
    EXPECT_EQ(target.Type, 9);
    EXPECT_EQ(target.Name, QStringLiteral("pics"));
    // Freed after its run.
    EXPECT_TRUE(shown.isNull());
}

TEST_F(OnlineStorageHooks, EachHookAndRunnerOpensItsWizard)
{
    const TPvJOnlineStorageRunners& r = OnlineStorageRunners();
    const TPvJPhotoHooks& hooks = PhotoHooks();
    const QString storage = QStringLiteral("TfrmPvJWizardOnlineStorage");
    const QString albums = QStringLiteral("TfrmPvJWizardFTPAccountSetup");
    struct Case {
        const char* name;
        std::function<void()> call;
        QString window;
    };
    // The window classes do not follow the names of the slots: RunFTPAccountSetup leads to
    // TfrmPvJWizardOnlineStorage, while the photo-sharing and web album entries lead to
    // TfrmPvJWizardFTPAccountSetup. The runners are expected to return false because opens()
    // cancels the window.
    const Case cases[] = {
        {"set-up of the upload method", [&] { hooks.RunSetup(0); }, albums},
        {"set-up of photo sharing", [&] { hooks.RunSetup(1); }, albums},
        {"set-up of online storage", [&] { hooks.RunSetup(2); }, storage},
        {"account wizard: new photo-sharing account", [&] { hooks.RunAccountWizard(1, 0, 0); }, albums},
        {"new FTP account", [&] { EXPECT_FALSE(r.RunFTPAccountSetup(nullptr)); }, storage},
        {"online storage", [&] { EXPECT_FALSE(r.RunOnlineStorageSetup(nullptr)); }, storage},
        {"web album set-up", [&] { EXPECT_FALSE(r.RunImageUploadMethodSetup(nullptr)); }, albums},
        {"new photo-sharing account", [&] { EXPECT_FALSE(r.RunPhotoSharingSetup(nullptr)); }, albums},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(opens(c.call), c.window);
    }
    // The FTP account's edit reaches the online storage wizard's EditAccount, which looks the
    // account up first (none is stored here).
    m_messages.clear();
    // No window is left to record here, since the message goes to the recording service and not to
    // a box on the screen.
    EXPECT_EQ(opens([&] { hooks.EditFTPAccount(kOsFtp); }), QStringLiteral("nothing"));
    EXPECT_EQ(m_messages, QStringList{"The FTP account could not be found."});
}

} // namespace
