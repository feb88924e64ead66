/*
 * Binds the photo, FTP, proxy and download services for the task hub and turns their callbacks
 * into events for subscribers. Each library callback takes the shared lock of a common Life record
 * and does its work only while the hub is alive; ReleasePhotoServices ends that state before it
 * unhooks anything. Some results go straight to a subscriber on the calling thread, others pass
 * through the hub's window as the address of a record. Backups need extra bookkeeping, because a
 * backup can end before the call that queued it has returned its task id.
 */
#include "task_hub/dmQeTaskManagerPhoto.h"

#include "companion/PvInetService/PvFTPWorkIntf.h"
#include "core/binder/PvJBinders.h"
#include "core/binder/PvJDLLBinder.h"
#include "task_hub/PvJProxySettingsStore.h"
#include "photo_service/manager/PvPhotoServiceIntf.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDebug>

#include <shared_mutex>

namespace {

// A cancelled sign-in (141) ends an album list as aborted, as a cancel does.
TPvJTaskStatusInfoRec albumStatusOf(const TPvLkExecutionStatusRec& status)
{
    // Kind 2 goes out without an error attached. Success is checked first, so the code counts only
    // for a status that failed.
    if (!status.Success && status.ErrorCode == 141)
        return {2, {}};
    return MakeTaskStatusInfo(status);
}

// Set while this thread queues a backup: an end raised from inside that call (a backup without
// accounts, or one the manager ends at once while it shuts down) waits for the task id.
thread_local bool t_queueingBackup = false;
// Set by backupEnded and read by startBackup on the same thread, so it needs no lock.
thread_local bool t_backupEndedInCall = false;
// The backup whose account ended last on this thread.
thread_local std::int32_t t_lastBackupTask = 0;

} // namespace

// Life is shared and not a plain member because the library callbacks hold it too: its lock and
// flag must still exist when a callback arrives after this object has gone.
TdmQeTaskManagerPhotoPart::TdmQeTaskManagerPhotoPart() : m_life(std::make_shared<Life>()) {}

TdmQeTaskManagerPhotoPart::~TdmQeTaskManagerPhotoPart() = default;

// The cast holds only while this part is the base of a living TdmQeTaskManager, so it must not be
// used from this class's own constructor or destructor.
TdmQeTaskManager& TdmQeTaskManagerPhotoPart::hub()
{
    return static_cast<TdmQeTaskManager&>(*this);
}

// With no host set, callers get a shared default host, so they can call it without a null check,
// as the release does for the verification dialog.
IPvJQeTaskPhotoHost& TdmQeTaskManagerPhotoPart::PhotoHost()
{
    static IPvJQeTaskPhotoHost none;
    return m_photoHost ? *m_photoHost : none;
}

pv::IntfPtr<IPvLkPhotoManagerIntf> TdmQeTaskManagerPhotoPart::PhotoManager() const
{
    return m_photoManager;
}

// Replaces the store under the lock that answerProxyRequest takes to copy it. A request already
// running finishes with the store it copied, and a null store leaves later requests unanswered.
void TdmQeTaskManagerPhotoPart::KeepProxyStore(const pv::IntfPtr<IPvJProxySettingsStore>& store)
{
    std::lock_guard<std::mutex> g(m_proxyLock);
    m_proxyStore = store;
}

// Each service is hooked only if its library delivered it. A missing one leaves a null member,
// which the forwarding methods below test before use.
void TdmQeTaskManagerPhotoPart::BindPhotoServices()
{
    // The proxy setup asks the program for its settings; the setup object itself is not kept.
    pv::IntfPtr<IPvSystemManager> system;
    BindSystemManager(system);
    if (system) {
        pv::IntfPtr<IPvSetupProxy> setup;
        system->GetSetupProxy(setup);
        if (setup) {
            const std::shared_ptr<Life> life = m_life;
            setup->SetOnProxyInfoRequest([this, life](std::uint8_t kind, std::uint8_t& choice, TPvLkProxyInfoRec& info) {
                std::shared_lock<std::shared_mutex> g(life->lock);
                if (life->alive)
                    answerProxyRequest(kind, choice, info);
            });
            // Remembers that a request handler is installed. The setup object is not kept, so the
            // release has to bind it again to take the handler back, and does so only when this is
            // set.
            m_proxyRequestSet = true;
        }
    }
    m_ftpWork = pv::bindExport<IPvFTPWork>(QStringLiteral("PvInetService"), QStringLiteral("GetFTPWork"));
    if (m_ftpWork) {
        const std::shared_ptr<Life> life = m_life;
        // The address of the library's record travels through the window, so it is valid only if
        // Send returns after the handler has run. A posted message would leave the handler with a
        // dangling pointer.
        m_ftpWork->SetOnTestComplete([this, life](TPvFTPTestReturnRec& result) {
            std::shared_lock<std::shared_mutex> g(life->lock);
            if (life->alive)
                hub().Window().Send(HUB_FTP_TEST_COMPLETE, reinterpret_cast<qintptr>(&result), 0);
        });
    }
    m_photoManager = pv::bindExport<IPvLkPhotoManagerIntf>(QStringLiteral("PvPhotoService"), QStringLiteral("GetPhotoManager"));
    if (m_photoManager)
        registerPhotoCallbacks();
    m_downloadFile = pv::bindExport<IPvDownloadFile>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadFile"));
    if (m_downloadFile)
        hookDownloadFile(*m_downloadFile);
}

void TdmQeTaskManagerPhotoPart::hookDownloadFile(IPvDownloadFile& download)
{
    // The lambda keeps its own reference to Life, since the download object may call after the hub
    // is gone; `this` is touched only once the alive flag has been seen under the lock.
    const std::shared_ptr<Life> life = m_life;
    download.SetOnComplete([this, life](const TPvHTTPProgressRec& progress) {
        std::shared_lock<std::shared_mutex> g(life->lock);
        if (!life->alive)
            return;
        // the subscriber gets its own copy: the library's record ends with the call
        const TPvHTTPProgressRec copy = progress;
        OnHTTPProgress(copy);
    });
}

// The order matters: end the Life state, then clear the callbacks, then drop the services. It must
// not be called from inside a guarded library callback, because that thread would already hold the
// shared lock that the exclusive one here waits for.
void TdmQeTaskManagerPhotoPart::ReleasePhotoServices()
{
    // Done while callbacks are still answered, as the alive flag falls only in the next step.
    if (m_photoManager)
        m_photoManager->ReleaseBlogMedia();
    {
        // waits for callbacks that are running; later ones find the hub gone
        const std::shared_ptr<Life> life = m_life;
        std::unique_lock<std::shared_mutex> g(life->lock);
        life->alive = false;
    }
    if (m_photoManager) {
        clearPhotoCallbacks();
        m_photoManager = nullptr;
    }
    // The member is emptied under the lock, so DownloadFile gives null from then on. The object is
    // stopped outside the lock, which keeps that call from holding up a thread that asks for it.
    pv::IntfPtr<IPvDownloadFile> download;
    {
        std::lock_guard<std::mutex> g(m_downloadLock);
        download = std::move(m_downloadFile);
        m_downloadFile = nullptr;
    }
    if (download) {
        download->SetOnComplete({});
        download->StopDownload();
    }
    // Can be cleared without a lock of its own: the download callback reads it only under the Life
    // lock with the alive flag set, and that flag is already down.
    OnHTTPProgress = nullptr;
    if (m_ftpWork) {
        m_ftpWork->SetOnTestComplete({});
        m_ftpWork->Abort();
        m_ftpWork = nullptr;
    }
    if (m_proxyRequestSet) {
        // Reset before the attempt, so a second release does not bind the system library again.
        m_proxyRequestSet = false;
        try {
            pv::IntfPtr<IPvSystemManager> system;
            BindSystemManager(system);
            pv::IntfPtr<IPvSetupProxy> setup;
            if (system)
                system->GetSetupProxy(setup);
            if (setup)
                setup->SetOnProxyInfoRequest({});
        } catch (...) {
            // the library went first: it asks nobody any more
        }
    }
    PhotoHost().ReleaseVerificationDialog();
    std::lock_guard<std::mutex> g(m_pictureLock);
    // The files named in the list go with the services; the list is cleared whether or not a file
    // could be removed.
    for (const QString& file : std::as_const(m_pictures))
        QFile::remove(file);
    m_pictures.clear();
}

void TdmQeTaskManagerPhotoPart::ConnectPhotoDB(const TPvQjDBAuthenticateToken& token, const QString& passkey)
{
    if (m_photoManager)
        m_photoManager->ConnectDB(token, passkey);
}

// The outcome does not come back from here but through HUB_FTP_TEST_COMPLETE. Without the FTP
// service nothing is tested and no event follows.
void TdmQeTaskManagerPhotoPart::TestFTPConnection(const TPvFTPHostInfoRec& host)
{
    if (m_ftpWork)
        m_ftpWork->TestConnection(host);
}

// Reads the member under the lock that the release uses to empty it. The result may be null,
// before binding as well as after the release.
pv::IntfPtr<IPvDownloadFile> TdmQeTaskManagerPhotoPart::DownloadFile() const
{
    std::lock_guard<std::mutex> g(m_downloadLock);
    return m_downloadFile;
}

// The photo manager and the FTP service take the file separately, so both are told. The call has
// an effect only after binding, because the name is not remembered for a service bound later.
void TdmQeTaskManagerPhotoPart::SetFTPCAFile(const QString& fileName)
{
    if (m_photoManager)
        m_photoManager->SetFTPCAFile(fileName);
    if (m_ftpWork)
        m_ftpWork->SetCAFile(fileName);
}

void TdmQeTaskManagerPhotoPart::AbortFTPWork()
{
    if (m_ftpWork)
        m_ftpWork->Abort();
}

// Every early return leaves choice and info as the setup passed them in, so an unanswered request
// keeps the setup's own defaults.
void TdmQeTaskManagerPhotoPart::answerProxyRequest(std::uint8_t kind, std::uint8_t& choice, TPvLkProxyInfoRec& info)
{
    // The setup asks for HTTP (1), HTTPS (2) and FTP (3); other kinds are not answered.
    if (kind < 1 || kind > 3)
        return;
    // Copied under the lock and used outside it, so a slow read of the settings does not block
    // KeepProxyStore.
    pv::IntfPtr<IPvJProxySettingsStore> store;
    {
        std::lock_guard<std::mutex> g(m_proxyLock);
        store = m_proxyStore;
    }
    if (!store)
        return;
    std::uint8_t mode = 0;
    TPvLkProxyInfoRec stored;
    TPvJProxyStoreResultRec result;
    try {
        // The store counts from 0 and the setup from 1: a request for HTTPS comes as kind 2 and
        // reads entry 1. The check above keeps the subtraction from wrapping round at kind 0.
        store->GetSettings(std::uint8_t(kind - 1), mode, stored, result);
    } catch (...) {
        return;
    }
    if (result.Failed || mode > 2)
        return; // unreadable settings: no proxy
    choice = mode;
    // Only mode 2 carries proxy details; for modes 0 and 1 the choice alone is the answer and info
    // stays as it was.
    if (mode == 2)
        info = stored;
}

// The handlers get the address of a record in wParam. It belongs to the sender and often lives on
// its stack, so a handler must finish with it or copy what it needs before returning. A null
// address is ignored.
void TdmQeTaskManagerPhotoPart::AddPhotoMessages(TPvJQeTaskHubWindow& window)
{
    window.AddHandler(HUB_UPLOAD_PHOTO_COMPLETE, [this](qintptr wParam, qintptr) {
        if (!wParam)
            return;
        const auto& info = *reinterpret_cast<const TPvJQeTaskUploadPhotoCompleteInfoRec*>(wParam);
        // Subscribers hear of the upload before the main window's refresh is queued.
        OnUploadPhotoComplete(info);
        hub().Host().PostMainWindowMessage(MAIN_PHOTOS_CHANGED, 0, 0);
    });
    window.AddHandler(HUB_GET_ALBUMS_COMPLETE, [this](qintptr wParam, qintptr) {
        if (wParam)
            OnGetAlbumsComplete(*reinterpret_cast<const TPvLkQeTaskGetAlbumCompleteRec*>(wParam));
    });
    window.AddHandler(HUB_ADD_WEB_ALBUM_COMPLETE, [this](qintptr wParam, qintptr) {
        if (wParam)
            OnAddWebAlbumComplete(*reinterpret_cast<const TPvJQeTaskAddWebAlbumCompleteInfoRec*>(wParam));
    });
    window.AddHandler(HUB_FTP_TEST_COMPLETE, [this](qintptr wParam, qintptr) {
        if (!wParam)
            return;
        const auto& r = *reinterpret_cast<const TPvFTPTestReturnRec*>(wParam);
        if (r.ResultCode == 0) {
            OnFTPTestSucceeded();
            return;
        }
        std::uint8_t kind = 0;
        // Folds the library's result codes into the kinds the subscriber knows: 4 and 5 both give
        // 2, 6 and 7 both give 3. A code without a case, such as 8, falls to kind 0, and the text
        // still goes along.
        switch (r.ResultCode) {
        case 2: kind = 1; break;
        case 3: kind = 4; break;
        case 4:
        case 5: kind = 2; break;
        case 6:
        case 7: kind = 3; break;
        case 9: kind = 8; break;
        default: kind = 0; break;
        }
        OnFTPTestFailed(kind, r.Text);
    });
    window.AddHandler(HUB_VERIFICATION_CODE_REQUIRED, [this](qintptr wParam, qintptr) {
        if (wParam)
            doVerificationCodeRequired(*reinterpret_cast<TPvJQeTaskVerificationCodeInfoRec*>(wParam));
    });
    window.AddHandler(HUB_LOCAL_PHOTO_DELETED, [this](qintptr wParam, qintptr) {
        if (!wParam)
            return;
        const auto& r = *reinterpret_cast<const TPvLkPMDeleteLocalPhotoCompleteRec*>(wParam);
        // Both flags are needed: a task that succeeded without deleting the photo is reported as
        // an error too.
        if (r.TaskAction.ExecutionStatus.Success && r.Deleted)
            hub().Host().PostMainWindowMessage(MAIN_LOCAL_PHOTO_DELETED, r.PhotoId, 0);
        else
            hub().Host().ShowErrorMessage(QStringLiteral("An error has been occured when deleting photo from server."));
    });
    window.AddHandler(HUB_ONLINE_PHOTO_DELETED, [this](qintptr wParam, qintptr) {
        if (!wParam)
            return;
        const auto& r = *reinterpret_cast<const TPvLkPMDeleteOnlinePhotoCompleteRec*>(wParam);
        // A task can succeed while the service keeps the photo, so success alone is not enough;
        // the result has to be 1 as well.
        const bool deleted = r.TaskAction.ExecutionStatus.Success && r.Result == 1;
        TPvQjAlertInfoRec alert;
        alert.Kind = 5;
        alert.Status.Succeeded = deleted;
        if (!deleted) {
            // A copy, because the status may be turned into a failure below and the library's
            // record is const here.
            TPvLkExecutionStatusRec status = r.TaskAction.ExecutionStatus;
            if (status.Success) { // the service kept the copy without saying why
                status.Success = false;
                status.ErrorMessage = QStringLiteral("The photo was not deleted from the server.");
            }
            alert.Status.ErrorInfo = TdmQeTaskManager::MakeTaskErrorFromStatus(status)->GetErrorInfo();
        }
        alert.PhotoInfo.PhotoId = r.PhotoId;
        alert.PhotoInfo.PhotoName = PhotoHost().GetPhotoTitle(r.PhotoId);
        alert.PhotoInfo.AlbumId = r.WebAlbum;
        alert.PhotoInfo.AlbumName = PhotoHost().GetWebAlbumName(r.WebAlbum, 5);
        alert.PhotoInfo.Code = std::uint8_t(r.ServiceId);
        hub().DesktopAlert().ShowAlert(alert);
        // The alert is shown in either case, but the main window hears only of a real deletion.
        if (deleted) {
            // the record lives on the library's stack: the main window gets its values
            hub().Host().PostMainWindowMessage(MAIN_ONLINE_PHOTO_DELETED, r.PhotoId, r.WebAlbum);
            hub().Host().PostMainWindowMessage(MAIN_PHOTOS_CHANGED, 0, 0);
        }
    });
}

// Needs a bound photo manager. Each callback set here has its counterpart in clearPhotoCallbacks;
// a new one has to be added in both places.
void TdmQeTaskManagerPhotoPart::registerPhotoCallbacks()
{
    IPvLkPhotoManagerIntf& m = *m_photoManager;
    const std::shared_ptr<Life> life = m_life;
    // Runs `f` while the hub keeps its services.
    const auto guarded = [life](auto&& f) {
        // A shared lock lets callbacks on several threads run side by side. It is held until f
        // returns, so the release cannot pass while one is still using the hub.
        std::shared_lock<std::shared_mutex> g(life->lock);
        if (life->alive)
            f();
    };

    m.SetOnPrepareLoginComplete([this, guarded](TPvLkPMPrepareLoginCompleteRec& c) {
        guarded([&] {
            // There are three outcomes: a failed task carries its own status, a task that
            // succeeded without opening the login page is turned into an error here, and otherwise
            // the status keeps its default.
            TPvJQeTaskStartAuthorizeResultRec r;
            r.TaskId = c.TaskAction.TaskID;
            if (!c.TaskAction.ExecutionStatus.Success) {
                r.Status = MakeTaskStatusInfo(c.TaskAction.ExecutionStatus, false);
            } else if (!c.LoginPageOpened) {
                const QString text = QStringLiteral("Unable to start authorization. Please try again later.");
                r.Status.Kind = 1;
                r.Status.Error = TdmQeTaskManager::MakeTaskError(text, text);
            }
            OnStartAuthorizeResult(r);
        });
    });
    m.SetOnLoginComplete([this, guarded](TPvLkPMLoginCompleteRec& c) {
        guarded([&] {
            if (!OnAccountAuthorized)
                return;
            TPvLkQeTaskAccountAuthorizeCompleteRec r;
            r.TaskId = c.TaskAction.TaskID;
            const TPvLkExecutionStatusRec& s = c.TaskAction.ExecutionStatus;
            if (s.Success) {
                r.UserId = c.UserId;
                r.Token = c.Token;
                r.UserName = c.UserName;
                r.UploadLimit = c.UploadLimit;
                r.UploadUsed = c.UploadUsed;
            } else if (s.ErrorCode == 4) {
                r.Kind = 2;
            } else {
                r.Kind = 1;
                // The service's message is used unless it is empty or the code is 110: a failure
                // with code 7 and a text shows that text, while code 110 shows the general one
                // even if it came with its own.
                r.Message = s.ErrorCode != 110 && !s.ErrorMessage.isEmpty()
                                ? s.ErrorMessage
                                : QStringLiteral("Due to authorization failure, Jotarais not able to retrieve your account information. "
                                                 "Please make sure that you sign in your account (via a web browser launched automatically) "
                                                 "and authorize Jotara to manage your account.");
            }
            OnAccountAuthorized(r);
        });
    });
    m.SetOnVerifyPicasaAccountInfoComplete([this, guarded](bool& verified) {
        guarded([&] { OnPicasaAccountVerified(std::uint8_t(verified ? 1 : 0), 0); });
    });
    m.SetOnGetAlbumAndGroupListComplete([this, guarded](TPvLkPMGetAlbumAndGroupListCompleteRec& c) {
        guarded([&] {
            TPvLkQeTaskGetAlbumCompleteRec r;
            r.TaskId = c.TaskAction.TaskID;
            r.Status = albumStatusOf(c.TaskAction.ExecutionStatus);
            // On failure the record carries only the task id and the status; the lists stay empty.
            if (c.TaskAction.ExecutionStatus.Success) {
                r.ServiceIconFile = c.ServiceIconFile;
                for (const TPvLkPMAlbumInfoRec& a : std::as_const(c.Albums)) {
                    TPvLkPhotoServiceAlbumRec album;
                    album.AlbumId = a.AlbumId;
                    album.Name = a.Title;
                    album.Description = a.Description;
                    album.Permalink = a.URL;
                    album.AlbumType = a.Flag == 1 ? 1 : 0;
                    // The title is compared exactly, case included, so an album named in lower
                    // case does not count.
                    if (a.Title == QLatin1String("Jotara"))
                        r.HasProductAlbum = true;
                    r.Albums.append(album);
                }
                for (const TPvLkPMGroupInfoRec& g : std::as_const(c.Groups)) {
                    TPvLkPhotoServiceAlbumRec group;
                    group.AlbumId = g.GroupId;
                    group.Name = g.Name;
                    group.Description = g.Description;
                    r.Groups.append(group);
                }
            }
            hub().Window().Send(HUB_GET_ALBUMS_COMPLETE, reinterpret_cast<qintptr>(&r), 0);
        });
    });
    m.SetOnUploadPhotoComplete([this, guarded](TPvLkPMUploadPhotoCompleteRec& c) {
        guarded([&] {
            TPvJQeTaskUploadPhotoCompleteInfoRec r;
            r.TaskId = c.TaskAction.TaskID;
            r.PhotoId = c.PhotoId;
            r.TargetId = c.TargetId;
            r.Uploaded = c.TaskAction.ExecutionStatus.Success;
            // An aborted upload is also one that did not upload, so Aborted can be true only when
            // Uploaded is false.
            r.Aborted = !r.Uploaded && c.TaskAction.ExecutionStatus.ErrorCode == 4;
            hub().Window().Send(HUB_UPLOAD_PHOTO_COMPLETE, reinterpret_cast<qintptr>(&r), 0);
        });
    });
    m.SetOnVerifyCodeRequest([this, life](TPvLkVerifyCodeInfoRec& info, std::uint8_t& code) {
        // Set before the alive check, so the library reads a defined code even when the hub is
        // gone and nobody answers.
        code = 0;
        std::shared_lock<std::shared_mutex> g(life->lock);
        if (life->alive)
            photoVerifyCode(info, code);
    });
    // This and the other backup progress events below go straight to the subscriber on the thread
    // the manager calls from, not through the window, so a subscriber that touches the interface
    // has to change threads itself.
    m.SetOnBackupPhotoAccountBegin([this, guarded](TPvLkPMBackupPhotoAccountBeginRec& c) {
        guarded([&] { OnBackupAccountBegin(c.AccountId, 0); });
    });
    m.SetOnDownloadPhotoListProgress([this, guarded](TPvLkPMDownloadPhotoListProgressRec& c) {
        guarded([&] { OnPhotoListProgress(c.Value, c.Percent); });
    });
    m.SetOnPreparePhotoToDownload([this, guarded](TPvLkPMPreparePhotoToDownloadRec& c) {
        guarded([&] { OnPreparePhotoDownload(c.Listed, 0); });
    });
    m.SetOnBackupSingleAlbumPhotoBegin([this, guarded](TPvLkPMSingleImportAlbumPhotoBeginRec& c) {
        guarded([&] { OnAlbumPhotoCount(TPvLkQeTaskTotalPhotoInAlbumRec{c.Listed, c.Queued, c.LocalAlbumId, c.AlbumFlag}); });
    });
    m.SetOnBackupSinglePhotoComplete([this, guarded](TPvLkPMImportPhotoCompleteRec& c) {
        guarded([&] {
            // Checked first, so the picture record is not filled when nobody takes it.
            if (!OnBackupPhotoComplete)
                return;
            TPvLkImportedPhotoInfoRec p;
            p.ThumbnailOnly = c.ThumbnailOnly;
            p.Title = c.Title;
            p.Description = c.Description;
            p.Format = c.Format;
            p.PhotoURL = c.PhotoURL;
            p.PhotoURLHash = c.PhotoURLHash;
            for (const QString& tag : std::as_const(c.Tags))
                p.Tags.append(TPvLkTagInfoRec{tag});
            p.ThumbnailExt = c.ThumbnailExt;
            p.OriginalExt = c.OriginalExt;
            p.AlbumId = c.Album.Id;
            p.AlbumFlag = c.Album.Type;
            p.ServiceId = c.ServiceId;
            p.Thumbnail = c.Thumbnail;
            p.Original = c.Original;
            p.OriginalHash = c.OriginalHash;
            OnBackupPhotoComplete(c.NewId, p);
        });
    });
    m.SetOnBackupSingleAlbumPhotoEnd([this, guarded](TPvLkPMSingleImportAlbumPhotoEndRec& c) {
        guarded([&] { OnBackupAlbumEnd(TPvLkQeTaskSelectedAlbumRec{c.LocalAlbumId, c.AlbumFlag}); });
    });
    m.SetOnBackupPhotoAccountEnd([this, guarded](TPvLkPMBackupPhotoAccountEndRec& c) {
        guarded([&] {
            // The bookkeeping comes before the event, so the failure and the task id are on record
            // whatever the subscriber does.
            backupAccountEnded(c.TaskAction.TaskID, c.TaskAction.ExecutionStatus);
            OnBackupAccountEnd(c.TaskAction.TaskID, c.Queued);
        });
    });
    m.SetOnBackupPhotoEnd([this, guarded] {
        guarded([&] {
            OnBackupPhotosEnd(0, 0);
            // Comes after the general end event, so a thumbnails-only backup raises its own
            // completion last. It finds the task through a thread-local value, which requires the
            // manager to report the account's end and the backup's end on the same thread.
            backupEnded();
        });
    });
    m.SetOnDeleteLocalPhotoComplete([this, guarded](TPvLkPMDeleteLocalPhotoCompleteRec& c) {
        // the error box, like the main window's refresh, belongs to the main thread
        guarded([&] { hub().Window().Send(HUB_LOCAL_PHOTO_DELETED, reinterpret_cast<qintptr>(&c), 0); });
    });
    m.SetOnDeleteOnlinePhotoComplete([this, guarded](TPvLkPMDeleteOnlinePhotoCompleteRec& c) {
        guarded([&] { hub().Window().Send(HUB_ONLINE_PHOTO_DELETED, reinterpret_cast<qintptr>(&c), 0); });
    });
    m.SetOnAddAlbumComplete([this, guarded](TPvLkPMAddAlbumCompleteRec& c) {
        guarded([&] {
            TPvJQeTaskAddWebAlbumCompleteInfoRec r;
            r.TaskId = c.TaskAction.TaskID;
            r.Status = MakeTaskStatusInfo(c.TaskAction.ExecutionStatus);
            r.Album.AccountId = c.Account;
            r.Album.AlbumId = c.AlbumId;
            r.Album.Name = c.Title;
            r.Album.Description = c.Description;
            r.Album.Permalink = c.URL;
            if (c.TaskAction.ExecutionStatus.Success) {
                // Holds the reason for the case that no store can be had; it is replaced once the
                // store has been asked.
                QString why = QStringLiteral("The database is not open.");
                if (const pv::IntfPtr<IPvQjDBTaskOnlineStorage> store = PvQjOnlineStorageOf(hub().ThreadDBTask())) {
                    TPvQjExecResultRec result;
                    r.Album.Id = store->AddWebAlbum(c.Account, c.AlbumId, c.Title, c.Description, c.URL, result);
                    // Covers a store that reports no failure and yet gives no valid id.
                    why = result.Failed ? result.Message : QStringLiteral("The account of the album is not stored.");
                }
                // The album exists at the service by now, but without a positive local id the task
                // is reported as failed. Its online data stays in the record beside the error.
                if (r.Album.Id <= 0) {
                    r.Status.Kind = 1;
                    r.Status.Error = TdmQeTaskManager::MakeTaskError(QStringLiteral("The new web album could not be stored."), why);
                }
            }
            hub().Window().Send(HUB_ADD_WEB_ALBUM_COMPLETE, reinterpret_cast<qintptr>(&r), 0);
        });
    });
    m.SetOnGetFTPDirectoriesComplete([this, guarded](TPvLkPMGetFTPDirectoriesCompleteRec& c) {
        guarded([&] {
            if (!OnGetFTPDirectoriesComplete)
                return;
            TPvLkQeTaskGetFTPDirCompeleteRec r;
            r.TaskId = c.TaskAction.TaskID;
            r.Status = MakeTaskStatusInfo(c.TaskAction.ExecutionStatus);
            if (c.TaskAction.ExecutionStatus.Success) {
                r.Folder = c.CurrentFolder;
                for (const TPvLkPMFTPDirectoryInfoRec& d : std::as_const(c.Folders))
                    r.Folders.append(d.Name);
            }
            OnGetFTPDirectoriesComplete(r);
        });
    });
    // Only the position is passed on; the upload's record is not used.
    m.SetOnFTPUploadPhotoProgress([this, guarded](TPvLkPMFTPUploadPhotoRec&, std::int32_t position) {
        guarded([&] { OnFTPUploadProgress(0, position); });
    });
}

// Queues a backup and settles who reports its end. The end can come inside the call on this
// thread, on another thread before the id is returned, or later; in the first two cases it is
// raised here, in the last by backupEnded. The photo manager has to be bound.
std::int32_t TdmQeTaskManagerPhotoPart::startBackup(const TPvLkPMBackupPhotoRec& request)
{
    t_queueingBackup = true;
    t_backupEndedInCall = false;
    const std::int32_t id = m_photoManager->BackupPhoto(request);
    t_queueingBackup = false;
    const bool thumbnailsOnly = request.Option1 == 1;
    // Copied and reset at once, so the flag cannot be taken for the end of the next backup queued
    // on this thread.
    bool ended = t_backupEndedInCall;
    t_backupEndedInCall = false;
    {
        std::lock_guard<std::mutex> g(m_backupLock);
        // If a worker ends backup 7 before BackupPhoto returns, backupEnded has put 7 into the
        // set, and removing it here gives true. The removal stands first in the condition, so it
        // also happens when the flag is already set and no old id stays behind. Otherwise the id
        // is entered under the same lock, for backupEnded to find.
        ended = m_backupsEnded.remove(id) || ended;
        if (!ended)
            m_backupThumbnailsOnly.insert(id, thumbnailsOnly);
    }
    if (ended) {
        // Runs outside the lock above, since raiseThumbnailsDone takes the same non-recursive
        // mutex. A full backup has no such event, so only its recorded failure is dropped.
        if (thumbnailsOnly)
            raiseThumbnailsDone(id);
        else {
            std::lock_guard<std::mutex> g(m_backupLock);
            m_backupFailures.remove(id);
        }
    }
    return id;
}

// Leaves the task id for the backupEnded that follows on this thread, and keeps the first failure
// of a backup: if two accounts fail, the later status is ignored.
void TdmQeTaskManagerPhotoPart::backupAccountEnded(std::int32_t taskId, const TPvLkExecutionStatusRec& status)
{
    t_lastBackupTask = taskId;
    if (status.Success)
        return;
    std::lock_guard<std::mutex> g(m_backupLock);
    if (!m_backupFailures.contains(taskId))
        m_backupFailures.insert(taskId, status);
}

void TdmQeTaskManagerPhotoPart::backupEnded()
{
    const std::int32_t id = t_lastBackupTask;
    // Reset at once, so a later end without any account does not pick up an old id.
    t_lastBackupTask = 0;
    // Stands before the check for id 0, because a backup without accounts ends inside the call
    // with no id set and must still be noticed.
    if (t_queueingBackup) {
        t_backupEndedInCall = true;
        return;
    }
    if (id == 0)
        return;
    bool thumbnailsOnly = false;
    {
        std::lock_guard<std::mutex> g(m_backupLock);
        const auto it = m_backupThumbnailsOnly.find(id);
        if (it == m_backupThumbnailsOnly.end()) {
            // the request has not returned yet: it raises the end itself
            m_backupsEnded.insert(id);
            return;
        }
        // Read before the erase, which invalidates the iterator. Erasing also makes sure that the
        // end is raised only once.
        thumbnailsOnly = it.value();
        m_backupThumbnailsOnly.erase(it);
        if (!thumbnailsOnly)
            m_backupFailures.remove(id);
    }
    // Raised with the lock released, as the function below locks it again and then calls the
    // subscriber.
    if (thumbnailsOnly)
        raiseThumbnailsDone(id);
}

void TdmQeTaskManagerPhotoPart::raiseThumbnailsDone(std::int32_t taskId)
{
    TPvLkExecutionStatusRec status;
    {
        std::lock_guard<std::mutex> g(m_backupLock);
        // Takes the recorded failure out of the map, so it is reported once. When no account
        // failed, a default-made status comes back and is passed on.
        status = m_backupFailures.take(taskId);
    }
    OnBackupThumbnailsDone(taskId, MakeTaskStatusInfo(status));
}

// Needs a bound photo manager, which the release checks. It runs after the alive flag has fallen,
// so a callback that slips in before its slot is emptied does nothing.
void TdmQeTaskManagerPhotoPart::clearPhotoCallbacks()
{
    IPvLkPhotoManagerIntf& m = *m_photoManager;
    m.SetOnPrepareLoginComplete({});
    m.SetOnLoginComplete({});
    m.SetOnVerifyPicasaAccountInfoComplete({});
    m.SetOnGetAlbumAndGroupListComplete({});
    m.SetOnUploadPhotoComplete({});
    m.SetOnVerifyCodeRequest({});
    m.SetOnBackupPhotoAccountBegin({});
    m.SetOnDownloadPhotoListProgress({});
    m.SetOnPreparePhotoToDownload({});
    m.SetOnBackupSingleAlbumPhotoBegin({});
    m.SetOnBackupSinglePhotoComplete({});
    m.SetOnBackupSingleAlbumPhotoEnd({});
    m.SetOnBackupPhotoAccountEnd({});
    m.SetOnBackupPhotoEnd({});
    m.SetOnDeleteLocalPhotoComplete({});
    m.SetOnDeleteOnlinePhotoComplete({});
    m.SetOnAddAlbumComplete({});
    m.SetOnGetFTPDirectoriesComplete({});
    m.SetOnFTPUploadPhotoProgress({});
}
