// The photo views' "Share" through the program: the hook the program fills opens "Share Photo" on
// the photos handed to it (each as a local photo), over the upload targets; emptied on disconnect.
#include "common/TestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "app/PvJAppConnect.h"
#include "core/PvQjFileStorage.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/framOnlineAlbum.h"
#include "photos/frmPvJWizardUploadPhoto.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The folder's Pid is the account's Id, so these two numbers tie the rows of OneFolder into one
// tree. The test later finds its ticked target by kFolder.
constexpr int kFTP = 20100;
constexpr int kFolder = 20102;

// One FTP account with one folder shown as a web album, answered from memory.
class OneFolder final : public pv::InterfacedObject<IPvQjDBTaskOnlineAlbums> {
public:
    // Answers the account and its folder together: Pid -1 marks the account as a root and the
    // folder hangs below it. The result record is left as it came in.
    TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec&) override
    {
        TPvLkOnlineAlbumDataRec account;
        account.Id = kFTP;
        account.Pid = -1;
        account.AlbumType = 7;
        account.Name = QStringLiteral("Home FTP");
        TPvLkOnlineAlbumDataRec folder;
        folder.Id = kFolder;
        folder.Pid = kFTP;
        folder.AlbumType = 9;
        folder.Name = QStringLiteral("pics");
        folder.Configured = 1;
        return {account, folder};
    }
    void SetUseAsWebAlbum(std::int32_t, std::uint8_t, TPvQjExecResultRec&, bool) override {}
};

class SharePhotosHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Old values are kept before they are overwritten, so that TearDown can put them back. An
        // empty folder name stands for the temporary folder itself: HOME becomes its path,
        // XDG_CONFIG_HOME its "config" entry.
        for (const auto& [var, folder] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"}}) {
            m_saved.append({var, qgetenv(var)});
            qputenv(var, (*folder ? m_home.file(QString::fromLatin1(folder)) : m_home.path()).toUtf8());
        }
        m_storage = std::make_unique<TPvQjFileStorage>(m_home.file(QStringLiteral("settings")));
        PvQjFileStorage = m_storage.get();
        m_uploads.Store = pv::makeIntf<OneFolder>();
        // The global points at a member of this fixture, so TearDown has to null it before the
        // fixture is destroyed.
        dmImageUploadMethod = &m_uploads;
        m_uploads.Refresh();
        // Answers a message with the result of its first button, or kMrOk when it lists none, so
        // that no box waits for a user.
        m_previousMessages = pv::setMessageService([](TPvJMessageRequest& r) { return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result; });
        PvJConnectSubsystems();
    }
    void TearDown() override
    {
        uitest::flushDeletes();
        PvJDisconnectSubsystems();
        pv::setMessageService(m_previousMessages);
        dmImageUploadMethod = nullptr;
        // Nulled before the storage is destroyed, so the global does not dangle in between.
        PvQjFileStorage = nullptr;
        m_storage.reset();
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }

    pvtest::TempFolder m_home;
    QList<std::pair<const char*, QByteArray>> m_saved;
    std::unique_ptr<TPvQjFileStorage> m_storage;
    TdmImageUploadMethod m_uploads;
    pv::MessageService m_previousMessages;
};

TEST_F(SharePhotosHook, OpensShareOnThePhotosHandedToIt)
{
    ASSERT_TRUE(PhotoHooks().SharePhotos);
    QList<std::int64_t> ids;
    QList<int> kinds;
    bool folderTicked = false;
    QString title;
    QTimer watch;
    watch.setInterval(5);
    // SharePhotos returns after its wizard has closed, so the checks on the open window must run
    // from a timer inside the wizard's own event loop. A tick that comes before the window is up
    // just waits for the next.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* wizard = qobject_cast<TfrmPvJWizardUploadPhoto*>(QApplication::activeModalWidget());
        if (!wizard)
            return;
        // Stopped before the wizard is cancelled: a second tick would append the same ids and
        // kinds again.
        watch.stop();
        title = wizard->windowTitle();
        for (const TPvLkPhotoToUploadRec& p : wizard->Photos()) {
            ids << p.PhotoId;
            kinds << p.Kind;
        }
        TPvLkSelectedAlbumArray ticked;
        wizard->framOnlineAlbum->GetSelectedAlbums(ticked);
        folderTicked = ticked.size() == 1 && ticked.first().Id == kFolder;
        wizard->acCancel->trigger();
    });
    watch.start();
    PhotoHooks().SharePhotos({7, 3, 12});
    // Needed when no wizard appeared and the timer is still running.
    watch.stop();
    EXPECT_EQ(title, QStringLiteral("Share Photo"));
    EXPECT_EQ(ids, (QList<std::int64_t>{7, 3, 12}));
    EXPECT_EQ(kinds, (QList<int>{0, 0, 0}));
    EXPECT_TRUE(folderTicked) << "the only target starts ticked";

    PvJDisconnectSubsystems();
    EXPECT_FALSE(PhotoHooks().SharePhotos);
    // TearDown disconnects once more, so the subsystems are connected again to keep the calls
    // paired.
    PvJConnectSubsystems();
}

} // namespace
