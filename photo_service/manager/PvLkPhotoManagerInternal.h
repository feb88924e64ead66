#pragma once
// The photo manager's own parts, shared by the files that implement it: the queue entries, the
// helpers they share and the manager class (each PvLkPhotoManager*.cpp holds one area of its members).
#include "photo_service/manager/PvLkPhotoManager.h"

#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "core/binder/PvJBinders.h"
#include "web_service_base/PvSMGoogleAuth.h"
#include "photo_service/manager/PvLkPhotoApiMapper.h"
#include "photo_service/manager/PvPhotoServiceTable.h"
#include "foundation/PvLinkOpener.h"
#include "platform/IniFile.h"
#include "photo_service/manager/PvLkPMFTPTask.h"
#include "photo_service/manager/PvPhotoTempCopy.h"
#include "photo_service/manager/PvPhotoUploadSource.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "platform/ThreadPrimitives.h"
#include "web_service_base/PvLkMutiInQueue.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <optional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace PvPhotoManager::Internal {

constexpr int kKindPrepareLogin = 0;
constexpr int kKindLogin = 1;
constexpr int kKindAlbumList = 2;
constexpr int kKindUploadRequest = 3;
constexpr int kKindVerifyGoogleAccount = 21;
constexpr int kKindServiceUpload = 4;
constexpr int kKindBlogMediaUpload = 5;
constexpr int kKindFTPUpload = 6;
constexpr int kKindFTPDirectories = 13;
constexpr int kKindBlogUpload = 7;
constexpr int kKindAlbumScan = 8;
constexpr std::uint8_t kActionAlbumScan = 13;
constexpr int kKindBlogDownload = 10;
constexpr int kKindImportPhoto = 9;
constexpr int kKindBackupAccount = 20;
constexpr std::uint8_t kActionImportPhoto = 14;
constexpr std::uint8_t kActionImportAlbum = 24;
constexpr std::uint8_t kActionBackup = 25;
constexpr std::uint8_t kActionBlogDownload = 16;
constexpr int kKindDeleteLocal = 11;
constexpr int kKindDeleteOnline = 12;
constexpr int kKindSetPerms = 14;
constexpr int kKindDownload = 15;
constexpr int kKindAddToAlbum = 16;
constexpr int kKindRemoveFromAlbum = 17;
constexpr int kKindAddAlbum = 18;
constexpr int kKindDeleteAlbum = 19;
constexpr std::uint8_t kActionDelete = 17;
constexpr std::uint8_t kActionDeleteOnline = 18;
constexpr std::uint8_t kActionSetPerms = 26;
constexpr std::uint8_t kActionDownload = 27;
constexpr std::uint8_t kActionAddToAlbum = 28;
constexpr std::uint8_t kActionRemoveFromAlbum = 29;
constexpr int kKindBlogPostUpload = 22;
constexpr std::uint8_t kActionBlogUpload = 15;
constexpr std::uint8_t kActionUploadPhoto = 23;
constexpr std::uint8_t kActionPrepareLogin = 22;
constexpr std::uint8_t kActionLogin = 21;
constexpr std::uint8_t kActionAlbumList = 19;
constexpr std::uint8_t kActionVerifyCode = 93;
constexpr std::uint8_t kActionVerifyGoogleAccount = 48;
constexpr std::uint8_t kActionFTPDirectories = 20;
inline const QString kDefaultAlbum = QStringLiteral("PV_LK_DEFAULT_ALBUM");

using PvFTPTask::FillAbortStatus;

void fillFailure(TPvLkTaskActionRec& action, std::uint8_t code, const QString& errorClass, const QString& message);
std::int32_t newId();

struct Entry : TPvQueueItem {
    int Kind = 0;
    std::int32_t TaskId = 0;
    std::int32_t SubTaskId = 0;
};
struct UploadRequestEntry : Entry {
    TPvLkPMUploadPhotoRec Request;
};
// Both kinds of blog upload in one shape (a post's upload has one target and its two values).
struct BlogUploadEntry : Entry {
    TPvLkPMBlogUploadPhotoRec Request;
};
// Whose upload a queued one is: a photo of UploadPhoto (raising OnUploadPhotoComplete), or a
// picture of a blog upload (OnBlogUploadPhotoComplete with the caller values and the copy's hash).
struct UploadOrigin {
    std::uint8_t PhotoUpload = 1;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::uint8_t OriginalSize = 1;
    QString PhotoHash;
};
struct FTPDirectoriesEntry : Entry {
    TPvLkPMGetFTPDirectoriesRec Request;
};
struct PrepareLoginEntry : Entry {
    TPvLkPMPrepareLoginRec Request;
};
template <class Rec>
struct RequestEntry : Entry {
    Rec Request;
};
using BlogDownloadEntry = RequestEntry<TPvLkPMBlogDownloadRec>;
using AlbumScanEntry = RequestEntry<TPvLkPMGetAlbumPhotoInfoRec>;
using DeleteLocalEntry = RequestEntry<TPvLkPMDeleteLocalPhotoRec>;
using DeleteOnlineEntry = RequestEntry<TPvLkPMDeleteOnlinePhotoRec>;
using SetPermsEntry = RequestEntry<TPvLkPMSetPhotoPermsRec>;
using DownloadEntry = RequestEntry<TPvLkPMDownloadPhotoRec>;
using AlbumMembershipEntry = RequestEntry<TPvLkPMAddPhotoToAlbumRec>;
using AddAlbumEntry = RequestEntry<TPvLkPMAddAlbumRec>;
using DeleteAlbumEntry = RequestEntry<TPvLkPMDeleteAlbumRec>;

// One account's album downloads of an import or backup: which album comes next, how many of its
// photos are still out, and how many were queued. Each request has its own, under its own lock.
struct BackupRun;
struct DownloadRun {
    std::mutex Lock;
    TPvLkTaskActionRec Action; // the request's (import 24, backup 25)
    TPvLkPackPhotoDownloadRec Pack;
    QList<TPvLkPhotoServiceAccountRec> Accounts; // the account of each album of the pack
    std::int32_t Queued = 0;
    int Next = 0;
    int Outstanding = 0;
    bool Finished = false;
    std::shared_ptr<BackupRun> Backup; // set for a backup's account
};
// A backup request and the next of its accounts.
struct BackupRun {
    std::mutex Lock;
    TPvLkPMBackupPhotoRec Request;
    int Next = 0;
};
struct ImportPhotoEntry : Entry {
    TPvLkPMImportPhotoRec Request;
    std::shared_ptr<DownloadRun> Run;                    // set for the photos of an import or backup
    std::shared_ptr<TPvLkPhotoServiceAccountRec> Account; // their account, read once for the run
};
struct BackupAccountEntry : Entry {
    std::shared_ptr<BackupRun> Run;
    int Index = 0;
};

// A new graphics object of the photo editor library; raises when the library cannot give one.
pv::IntfPtr<IPvLkGraphics> newGraphics();

// The photo services this library serves, each with its kind bit (its id) for the filter.
QList<TPvLkPMServerInfoRec> servedServices();

struct VerifyGoogleAccountEntry : Entry {
    struct {
        TPvLkTaskActionRec TaskAction;
        std::int32_t CallerTag = 0;
        TPvLkPhotoServiceAuthenticateRec Authenticate;
    } Request;
};
struct LoginEntry : Entry {
    TPvLkPMLoginRec Request;
};
struct AlbumListEntry : Entry {
    TPvLkPMGetAlbumAndGroupListRec Request;
};
// One request's mapper calls on a thread of their own; the mapper is kept for cancelling.
struct MapperJob {
    pv::IntfPtr<IPvLkPhotoMapperIntf> Mapper;
    std::int32_t TaskId = 0;
    std::thread Thread;
    std::atomic<bool> Done{false};
};
// Its photo's bytes are read when it runs, or while the uploads before it transfer, so that queued
// uploads hold no copies of their photos beyond the next few. They are sent from memory.
struct FTPUploadEntry : Entry {
    TPvLkPMFTPUploadPhotoRec Request;
    QString FileName;
    QByteArray Data; // a resized copy's bytes; empty: the stored photo's are read when it runs
    bool Preparing = false; // a read-ahead is reading its bytes (guarded by the upload queue's lock)
};
// The queued entry whose bytes a read-ahead thread reads, or read last.
struct ReadAhead {
    const Entry* Item = nullptr;
    std::int32_t TaskId = 0;
    std::int32_t SubTaskId = 0;
    std::uint64_t Job = 0; // the read-ahead thread's job number
};
// One photo to one album of a photo service; its bytes are read when it runs, so that queued
// uploads hold no copies of their photos.
struct ServiceUploadEntry : Entry {
    TPvLkTaskActionRec Action;
    std::int32_t ServiceId = 0;
    std::int32_t TargetId = 0;
    QString WebAlbumId;
    QString UserName;
    QString Password;
    QString Token;
    std::int32_t AccountId = 0;
    std::uint8_t AuthKind = 0; // 2: a Google account, signed in when the upload runs
    std::int32_t PhotoId = 0;
    QString FileName;
    QString Description;
    QStringList Tags;
    std::uint8_t ImageType = 0; // without stored bytes: 2 the link is a web copy, 4 a local file
    QString ImageLink;
    std::uint8_t Permissions[4] = {0, 0, 0, 1};
    UploadOrigin Origin;
    QByteArray Data; // a resized copy's bytes; empty: the stored photo's are read when it runs
};
// Every blog photo of one request, handed to the blog service library at once.
struct BlogMediaEntry : Entry {
    TPvLkUploadMediaFileRec Request;
    std::uint8_t PhotoUpload = 1;
};

// What the blog service library reports for one running hand-over, taken up by the upload thread.
struct BlogMediaRun {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TPvLkUploadMediaFileCompleteRec> Done;
    bool Cancel = false;
    std::int32_t TaskId = 0;
    std::int32_t SubTaskId = 0;
};

// A mapper for one service and account.
pv::IntfPtr<IPvLkPhotoMapperIntf> newMapper(std::int32_t serviceId, const QString& user, const QString& password);

// A photo service's permission flags (contact, family, friend, public) as the store keeps them.
std::int32_t storedPermissions(const std::uint8_t (&flags)[4]);

// SHA-1 in upper-case hex, as the store keys photos and addresses.
QString sha1Hex(const QByteArray& bytes);
QString addressHash(const QString& address);

// Gives a runner's manage-queue slot back when the runner ends.
struct ManageSlotRelease {
    TPvLkMutiInQueue& Queue;
    ~ManageSlotRelease() { Queue.ReleaseSlot({}); }
};

// Runs one job at a time on a thread of its own; Wait returns once the posted job has ended. The
// exit step runs on that thread as it ends (to let go of what belongs to it).
class SideWorker {
public:
    // capacity: jobs that may wait behind the running one before Post blocks
    SideWorker(const QString& name, std::function<void()> onExit, int capacity = 0);
    ~SideWorker();
    // The job's number: WaitFor(it) returns once it has run.
    std::uint64_t Post(std::function<void()> job);
    void Wait();
    void WaitFor(std::uint64_t job);
    // Runs the job on the thread once nothing was posted for that long; a later Post drops it.
    void PostWhenIdle(std::function<void()> job, std::chrono::milliseconds after);
    // The number of the last job run.
    std::uint64_t Done();
    // Jobs posted and not run yet, the running one included.
    int Pending();

private:
    void run();
    // The job runs, and what it holds goes, with the lock let go.
    static void runUnlocked(std::function<void()> job, std::unique_lock<std::mutex>& lock);

    const int m_capacity;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::function<void()> m_idleJob;
    std::chrono::steady_clock::time_point m_idleAt;
    std::uint64_t m_posted = 0;
    std::uint64_t m_done = 0;
    bool m_quit = false;
    std::thread m_thread;
};

// A thread's own database-task instance and the token it was signed in with.
struct StoreSlot {
    pv::IntfPtr<IPvQjDBTask> Db;
    TPvQjDBAuthenticateToken Token;
};

class StoreError : public pv::Exception {
public:
    using pv::Exception::Exception;
};

class TPvLkPhotoManager final : public pv::InterfacedObject<IPvLkPhotoManagerIntf> {
public:
    TPvLkPhotoManager();
    ~TPvLkPhotoManager() override;

    void SetOnTaskEnd(const TPvLkPMTaskEndEvent& h) override { setEvent(m_onTaskEnd, h); }
    void SetOnError(const TPvLkPMErrorEvent& h) override { setEvent(m_onError, h); }
    void SetOnUploadPhotoProgress(const TPvLkPMUploadPhotoProgressEvent& h) override { setEvent(m_onUploadProgress, h); }
    void SetOnUploadPhotoComplete(const TPvLkPMUploadPhotoCompleteEvent& h) override { setEvent(m_onUploadComplete, h); }
    void SetOnFTPUploadPhotoProgress(const TPvLkPMFTPUploadPhotoProgressEvent& h) override { setEvent(m_onFTPProgress, h); }
    void SetOnGetFTPDirectoriesComplete(const TPvLkPMGetFTPDirectoriesCompleteEvent& h) override { setEvent(m_onFTPDirectories, h); }
    void SetOnVerifyCodeRequest(const TPvLkPMVerifyCodeEvent& h) override { m_google->SetOnVerifyCodeRequest(h); }
    void SetOnVerifyPicasaAccountInfoComplete(const TPvLkPMVerifyPicasaAccountInfoCompleteEvent& h) override
    {
        setEvent(m_onVerifyGoogleAccount, h);
    }
    void SetOnPrepareLoginComplete(const TPvLkPMPrepareLoginCompleteEvent& h) override { setEvent(m_onPrepareLogin, h); }
    void SetOnLoginComplete(const TPvLkPMLoginCompleteEvent& h) override { setEvent(m_onLogin, h); }
    void SetOnGetAlbumAndGroupListComplete(const TPvLkPMGetAlbumAndGroupListCompleteEvent& h) override { setEvent(m_onAlbumList, h); }
    TPvLkPMUploadPhotoCompleteEvent GetOnUploadPhotoComplete() override { return eventOf(m_onUploadComplete); }

    void ConnectDB(const TPvQjDBAuthenticateToken& token, const QString& passkey) override;
    void SetFTPCAFile(const QString& fileName) override;
    void SetServiceSettings(const QString& fileName) override;

    std::int32_t UploadPhoto(const TPvLkPMUploadPhotoRec& request) override
    {
        return queueRequest<UploadRequestEntry>(request, kKindUploadRequest, kActionUploadPhoto);
    }

    std::int32_t GetFTPDirectories(const TPvLkPMGetFTPDirectoriesRec& request) override
    {
        return queueRequest<FTPDirectoriesEntry>(request, kKindFTPDirectories, kActionFTPDirectories);
    }

    std::int32_t VerifyPicasaAccountInfo(std::int32_t callerTag, const QString& userName, const QString& password) override;

    std::int32_t PrepareLogin(const TPvLkPMPrepareLoginRec& request) override
    {
        return queueRequest<PrepareLoginEntry>(request, kKindPrepareLogin, kActionPrepareLogin);
    }

    std::int32_t Login(const TPvLkPMLoginRec& request) override
    {
        return queueRequest<LoginEntry>(request, kKindLogin, kActionLogin);
    }

    std::int32_t GetAlbumAndGroupList(const TPvLkPMGetAlbumAndGroupListRec& request) override
    {
        return queueRequest<AlbumListEntry>(request, kKindAlbumList, kActionAlbumList);
    }

    void SetOnBlogUploadPhotoComplete(const TPvLkPMBlogUploadPhotoCompleteEvent& h) override { setEvent(m_onBlogUploadComplete, h); }

    std::int32_t BlogUploadPhoto(const TPvLkPMBlogUploadPhotoRec& request) override;
    std::int32_t BlogPostUploadPhoto(const TPvLkPMBlogPostUploadPhotoRec& request) override;

    void SetOnDeleteLocalPhotoComplete(const TPvLkPMDeleteLocalPhotoCompleteEvent& h) override { setEvent(m_onDeleteLocal, h); }
    void SetOnDeleteOnlinePhotoComplete(const TPvLkPMDeleteOnlinePhotoCompleteEvent& h) override { setEvent(m_onDeleteOnline, h); }
    void SetOnSetPhotoPermsComplete(const TPvLkPMPhotoCopyCompleteEvent& h) override { setEvent(m_onSetPerms, h); }
    void SetOnDownloadPhotoComplete(const TPvLkPMDownloadPhotoCompleteEvent& h) override { setEvent(m_onDownloadComplete, h); }
    void SetOnDownloadPhotoProgress(const TPvLkPMDownloadPhotoProgressEvent& h) override { setEvent(m_onDownloadProgress, h); }
    void SetOnAddPhotoToAlbumComplete(const TPvLkPMPhotoCopyCompleteEvent& h) override { setEvent(m_onAddToAlbum, h); }
    void SetOnRemovePhotoFromAlbumComplete(const TPvLkPMPhotoCopyCompleteEvent& h) override { setEvent(m_onRemoveFromAlbum, h); }
    void SetOnAddAlbumComplete(const TPvLkPMAddAlbumCompleteEvent& h) override { setEvent(m_onAddAlbum, h); }
    void SetOnDeleteAlbumComplete(const TPvLkPMDeleteAlbumCompleteEvent& h) override { setEvent(m_onDeleteAlbum, h); }

    std::int32_t DeleteLocalPhoto(const TPvLkPMDeleteLocalPhotoRec& r) override { return queueRequest<DeleteLocalEntry>(r, kKindDeleteLocal, kActionDelete); }
    std::int32_t DeleteOnlinePhoto(const TPvLkPMDeleteOnlinePhotoRec& r) override
    {
        return queueRequest<DeleteOnlineEntry>(r, kKindDeleteOnline, kActionDeleteOnline);
    }
    std::int32_t SetPhotoPerms(const TPvLkPMSetPhotoPermsRec& r) override { return queueRequest<SetPermsEntry>(r, kKindSetPerms, kActionSetPerms); }
    std::int32_t DownloadPhoto(const TPvLkPMDownloadPhotoRec& r) override { return queueRequest<DownloadEntry>(r, kKindDownload, kActionDownload); }
    std::int32_t AddPhotoToAlbum(const TPvLkPMAddPhotoToAlbumRec& r) override
    {
        return queueRequest<AlbumMembershipEntry>(r, kKindAddToAlbum, kActionAddToAlbum);
    }
    std::int32_t RemovePhotoFromAlbum(const TPvLkPMRemovePhotoFromAlbumRec& r) override
    {
        return queueRequest<AlbumMembershipEntry>(r, kKindRemoveFromAlbum, kActionRemoveFromAlbum);
    }
    std::int32_t AddAlbum(const TPvLkPMAddAlbumRec& r) override { return queueRequest<AddAlbumEntry>(r, kKindAddAlbum, kActionAddToAlbum); }
    std::int32_t DeleteAlbum(const TPvLkPMDeleteAlbumRec& r) override { return queueRequest<DeleteAlbumEntry>(r, kKindDeleteAlbum, kActionDelete); }

    void SetOnBlogDownloadComplete(const TPvLkPMBlogDownloadCompleteEvent& h) override { setEvent(m_onBlogDownload, h); }
    void SetOnGetAlbumPhotoInfoComplete(const TPvLkPMGetAlbumPhotoInfoCompleteEvent& h) override { setEvent(m_onAlbumScan, h); }
    void SetOnGetAlbumPhotoInfoProgress(const TPvLkPMGetAlbumPhotoInfoProgressEvent& h) override { setEvent(m_onAlbumScanProgress, h); }
    std::int32_t GetAlbumPhotoInfo(const TPvLkPMGetAlbumPhotoInfoRec& request) override
    {
        return queueRequest<AlbumScanEntry>(request, kKindAlbumScan, kActionAlbumScan);
    }
    std::int32_t BlogDownload(const TPvLkPMBlogDownloadRec& request) override;
    QList<TPvLkPMServerInfoRec> GetServerInfoList(std::uint8_t filter) override;

    void SetOnTotalPhotoInAlbum(const TPvLkPMCountEvent& h) override { setEvent(m_onTotalInAlbums, h); }
    void SetOnImportAlbumPhotoComplete(const TPvLkPMImportAlbumPhotoCompleteEvent& h) override { setEvent(m_onImportAlbums, h); }
    void SetOnSingleImportAlbumPhotoBegin(const TPvLkPMAlbumBeginEvent& h) override { setEvent(m_onImportAlbumBegin, h); }
    void SetOnSingleImportAlbumPhotoEnd(const TPvLkPMAlbumEndEvent& h) override { setEvent(m_onImportAlbumEnd, h); }
    void SetOnImportPhotoComplete(const TPvLkPMImportPhotoCompleteEvent& h) override { setEvent(m_onImportPhoto, h); }
    void SetOnBackupPhotoBegin(const TPvLkPMNotifyEvent& h) override { setEvent(m_onBackupBegin, h); }
    void SetOnBackupPhotoAccountBegin(const TPvLkPMBackupAccountBeginEvent& h) override { setEvent(m_onBackupAccountBegin, h); }
    void SetOnBackupPhotoAccountEnd(const TPvLkPMBackupAccountEndEvent& h) override { setEvent(m_onBackupAccountEnd, h); }
    void SetOnPreparePhotoToDownload(const TPvLkPMPreparePhotoToDownloadEvent& h) override { setEvent(m_onPrepareDownload, h); }
    void SetOnBackupSinglePhotoComplete(const TPvLkPMImportPhotoCompleteEvent& h) override { setEvent(m_onBackupPhoto, h); }
    void SetOnBackupSingleAlbumPhotoBegin(const TPvLkPMAlbumBeginEvent& h) override { setEvent(m_onBackupAlbumBegin, h); }
    void SetOnBackupSingleAlbumPhotoEnd(const TPvLkPMAlbumEndEvent& h) override { setEvent(m_onBackupAlbumEnd, h); }
    void SetOnBackupPhotoEnd(const TPvLkPMNotifyEvent& h) override { setEvent(m_onBackupEnd, h); }
    void SetOnDownloadPhotoListProgress(const TPvLkPMDownloadPhotoListProgressEvent& h) override { setEvent(m_onListProgress, h); }

    std::int32_t ImportAlbumPhoto(const TPvLkPMImportAlbumPhotoRec& request) override
    {
        return queueRequest<AlbumScanEntry>(request, kKindAlbumScan, kActionImportAlbum);
    }
    std::int32_t ImportPhoto(const TPvLkPMImportPhotoRec& request) override
    {
        return queueRequest<ImportPhotoEntry>(request, kKindImportPhoto, kActionImportPhoto);
    }
    std::int32_t BackupPhoto(const TPvLkPMBackupPhotoRec& request) override;
    bool ReturnVerifyCode(const TPvJVerifyCodeReturnInfoRec& answer) override;
    bool CancelUploadPhoto(std::int32_t subTaskId) override;
    bool CancelTask(std::int32_t taskId, bool all) override;
    void ReleaseBlogMedia() override;

private:
    struct Running {
        pv::IntfPtr<IPvTaskThread> Thread;
        std::int32_t TaskId = 0;
        std::int32_t SubTaskId = 0;
    };

    template <class F>
    void setEvent(F& slot, const F& handler)
    {
        std::lock_guard<std::mutex> lock(m_eventsLock);
        slot = handler;
    }
    template <class F>
    F eventOf(const F& slot)
    {
        std::lock_guard<std::mutex> lock(m_eventsLock);
        return slot;
    }

    template <class EntryType, class Request>
    std::int32_t queueRequest(const Request& request, int kind, std::uint8_t actionCode)
    {
        auto entry = std::make_unique<EntryType>();
        entry->Request = request;
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kind, action, actionCode);
    }

    // One completion per photo and target of a request that ends before its uploads.
    template <class Fill>
    void completeEach(const TPvLkPMUploadPhotoRec& r, Fill&& fill)
    {
        for (std::int32_t photoId : r.PhotoIds)
            for (const TPvLkSelectedAlbumRec& target : r.Targets) {
                TPvLkPMUploadPhotoCompleteRec c;
                c.TaskAction = r.TaskAction;
                c.PhotoId = photoId;
                c.TargetId = target.Id;
                fill(c.TaskAction);
                completeUpload(c);
            }
    }

    // The store's reads in one transaction while it lives (none when it cannot begin one).
    class ReadBatch {
    public:
        explicit ReadBatch(IPvQjDBTask& store) : m_store(store.Article())
        {
            TPvQjExecResultRec begun;
            m_store->BeginBatch(begun);
            if (begun.Failed)
                m_store = nullptr;
        }
        ~ReadBatch()
        {
            if (m_store)
                m_store->RollbackBatch(); // it only read
        }
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        pv::IntfPtr<IPvQjDBTaskArticle> m_store;
    };

    // What the expansion of one request shares: its store, the accounts and targets read so far and
    // the blog pictures gathered for one hand-over.
    struct Expansion {
        IPvQjDBTaskPhotoManager& Targets;
        QHash<std::int32_t, TPvLkPhotoServiceAccountRec> Accounts;
        TPvLkTaskActionRec Action;
        QString Passkey;
        std::uint8_t Permissions[4] = {0, 0, 0, 1};
        BlogMediaEntry& Blog;
        // Each FTP folder and blog is read once per request, not once per photo: the same row for
        // every photo, and each read costs as much as queueing many uploads.
        QHash<std::int32_t, TPvLkFTPServiceInfoRec> FTPTargets;
        QHash<std::int64_t, TPvLkBlogMediaTargetRec> BlogTargets; // by type and id
        QHash<std::int64_t, QStringList> Tags;                    // by photo
    };
    using Refusal = std::function<void(std::uint8_t code, const QString& message)>;
    using Online = std::function<void(const QString& address)>;

    // One web copy a request acts on, with its account, read on the manager thread.
    struct CopyPiece {
        TPvLkWebPhotoCopyRec Copy;
        TPvLkPhotoServiceAccountRec Account;
        QString Failure; // set: the piece ends failed with it, unsent
    };

    template <class Rec, class Event>
    void raise(Rec& complete, const Event& slot)
    {
        complete.TaskAction.TaskIntf = nullptr;
        if (auto h = eventOf(slot))
            h(complete);
    }

    // PvLkPhotoManager.cpp: the queues and their threads, requests posted and cancelled, task bookkeeping
    void raiseError(const QString& errorClass, const QString& message);
    std::int32_t post(std::unique_ptr<Entry> entry, int kind, TPvLkTaskActionRec& action, std::uint8_t actionCode,
                      std::uint8_t keepCode = 0);
    bool isCancelled(std::int32_t taskId);
    pv::IntfPtr<IPvQjDBTask> openStore();
    QString setting(const QString& which);
    void loop(TPvLkMutiInQueue& queue, const QString& name, bool manage);
    void runManaged(Entry& entry);
    template <class Match>
    void cancelMapperJobs(Match&& match);
    template <class Match>
    void cancelUploadsRunning(Match&& match);
    pv::IntfPtr<IPvQjDBTask> storeIn(StoreSlot& slot);
    pv::IntfPtr<IPvQjDBTask> uploadStore();
    pv::IntfPtr<IPvTaskThread> startTask(int kind, const void* request, const TPvLkPMFTPTaskEventRec& events, std::int32_t taskId,
                                         std::int32_t subTaskId, const std::shared_ptr<PvFTPTask::ConnectionShelf>& shelf = {},
                                         const QList<std::shared_ptr<PvFTPTask::Turn>>& waitFor = {});
    void taskStatus(TPvLkTaskActionRec& action);
    void reapFinished();
    QList<Running> runningTasks();
    template <class Match>
    void purge(TPvLkMutiInQueue& queue, Match&& match);
    std::function<void()> abortReport(const Entry& entry);
    template <class Rec, class Event>
    std::function<void()> abortEach(const TPvLkTaskActionRec& action, QList<std::int32_t> ids, const Event& slot);
    template <class Rec, class Event>
    std::function<void()> abortEvent(const TPvLkTaskActionRec& action, const Event& slot);

    // PvLkPhotoManagerExpansion.cpp: upload and blog-upload requests expanded into queued uploads
    void completeUpload(TPvLkPMUploadPhotoCompleteRec& complete);
    void completeBlogUpload(TPvLkPMBlogUploadPhotoCompleteRec& complete);
    void finishUpload(const UploadOrigin& origin, TPvLkPMUploadPhotoCompleteRec& out, const QString& publicUrl);
    bool finishedMeanwhile(const UploadOrigin& origin, const TPvLkTaskActionRec& action, std::int32_t photoId, std::int32_t targetId,
                           std::uint8_t method);
    static UploadOrigin originOf(const TPvLkPMFTPUploadPhotoRec& r);
    static UploadOrigin originOf(const TPvLkUploadMediaFileRec& r, const TPvLkBlogPhotoRec& photo, std::uint8_t photoUpload);
    static QString writeTempCopy(const TPvQjPhotoInfoRec& photo, const QString& name, QString& error);
    template <class Rec, class Key, class Read>
    static const Rec* lookedUp(QHash<Key, Rec>& cache, Key key, TPvQjExecResultRec& result, Read&& read);
    void expandTarget(Expansion& x, const TPvQjPhotoInfoRec& photo, const TPvLkSelectedAlbumRec& target, const UploadOrigin& origin,
                      const Refusal& refuse, const Online& online);
    std::unique_ptr<BlogMediaEntry> newBlogMediaEntry(const TPvLkTaskActionRec& action, std::uint8_t photoUpload);
    void runUploadRequest(UploadRequestEntry& e);
    static bool fitPhoto(TPvQjPhotoInfoRec& photo, const TPvLkPMPhotoVarietyInfoRec& size, bool& resized, QString& why);
    void runBlogUpload(BlogUploadEntry& e);
    void queueFTPUpload(const TPvLkTaskActionRec& action, const TPvLkFTPServiceInfoRec& ftp, std::int32_t targetId, const TPvQjPhotoInfoRec& photo,
                        const UploadOrigin& origin);
    bool queueServiceUpload(Expansion& x, const TPvQjPhotoInfoRec& photo, const TPvLkSelectedAlbumRec& target, const UploadOrigin& origin,
                            QString& why);

    // PvLkPhotoManagerFTPUpload.cpp: FTP uploads, the next one started early and the reads ahead
    void finishFTPUploadLater(const UploadOrigin& origin, const TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post,
                              bool store, const QString& publicAddress);
    void runUpload(FTPUploadEntry& e);
    std::future<TPvLkFTPUploadPhotoCompleteRec> startUpload(const TPvLkPMFTPUploadPhotoRec& request, std::int32_t taskId,
                                                            std::int32_t subTaskId, const QList<std::shared_ptr<PvFTPTask::Turn>>& waitFor,
                                                            pv::IntfPtr<IPvTaskThread>* task = nullptr);
    FTPUploadEntry* queuedFTPUpload(int depth);
    FTPUploadEntry* nextPhotoUpload();
    void startNextUpload();
    void dropStarted();
    void prepareNextUploads();
    static ReadAhead readingOf(const FTPUploadEntry* entry);
    void waitReadOf(const ReadAhead& read);
    void waitReadOfNext();
    QByteArray spareBuffer();
    void keepBuffer(const QByteArray& bytes);
    void prepareUpload(StoreSlot& store, FTPUploadEntry* entry, TPvQjPhotoInfoRec& photo, const QString& name, std::int32_t taskId,
                       std::int32_t subTaskId);
    QString runningBytes(FTPUploadEntry& e, QString& why);
    void storeUpload(TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post);
    void storeUpload(StoreSlot& store, TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post);

    // PvLkPhotoManagerServiceUpload.cpp: uploads to photo services
    std::optional<TPvLkWebPhotoCopyRec> storedCopy(const ServiceUploadEntry& e, TPvLkTaskActionRec& action);
    void readUploadBytes(const ServiceUploadEntry& e, QByteArray& bytes, QString& webSource, TPvLkTaskActionRec& action);
    void runServiceUpload(ServiceUploadEntry& e);
    bool uploadThrough(IPvLkPhotoMapperIntf& mapper, const ServiceUploadEntry& e, QByteArray& bytes, TPvLkPAMUploadPhotoResultRec& uploaded,
                       TPvLkTaskActionRec& action);

    // PvLkPhotoManagerBlogMedia.cpp: blog photos handed to the blog service library
    void finishBlogPhoto(TPvLkUploadMediaFileCompleteRec& done, std::uint8_t photoUpload);
    static TPvLkUploadMediaFileCompleteRec mediaDone(const TPvLkUploadMediaFileRec& request, const TPvLkBlogPhotoRec& photo);
    void abortBlogPhotos(const TPvLkUploadMediaFileRec& request, std::uint8_t photoUpload);
    void runBlogMediaUpload(BlogMediaEntry& e);

    // PvLkPhotoManagerAccounts.cpp: sign-ins, account checks, album lists and FTP folders
    template <class Rec, class Event>
    void completeRequest(Rec& complete, const Event& slot);
    void runPrepareLogin(const TPvLkPMPrepareLoginRec& r);
    bool checkSignIn(std::int32_t accountId, const TPvLkPhotoServiceAuthenticateRec& auth, TPvLkTaskActionRec& action, QString& token);
    void runVerifyGoogleAccount(VerifyGoogleAccountEntry& e);
    void runLogin(const TPvLkPMLoginRec& r);
    void runAlbumList(const TPvLkPMGetAlbumAndGroupListRec& r);
    void runFTPDirectories(FTPDirectoriesEntry& e);

    // PvLkPhotoManagerCopies.cpp: mapper jobs and requests on web copies (delete, permissions, albums, download)
    void startMapperJob(std::int32_t taskId, std::int32_t serviceId, const QString& user, const QString& password,
                        std::function<void(IPvLkPhotoMapperIntf&)> work);
    void reapMapperJobs();
    static CopyPiece failedPiece(std::int32_t photoId, const QString& why);
    bool readCopies(IPvQjDBTaskPhotoManager& store, const QList<std::int32_t>& photoIds, QList<CopyPiece>& pieces, QString& why);
    bool prepareCopy(IPvLkPhotoMapperIntf& m, const CopyPiece& piece, TPvLkTaskActionRec& action, QString& token);
    static bool mapperSucceeded(IPvLkPhotoMapperIntf& m, TPvLkTaskActionRec& action);
    void runPieces(std::int32_t taskId, int count, std::function<void(IPvLkPhotoMapperIntf&, int, bool cancelled)> piece,
                   const std::function<void()>& empty);
    pv::IntfPtr<IPvQjDBTask> storeOrWhy(QString& why);
    bool deleteCopy(IPvLkPhotoMapperIntf& m, const CopyPiece& piece, bool cancelled, TPvLkPMDeleteOnlinePhotoCompleteRec& c);
    void runDeleteLocal(const TPvLkPMDeleteLocalPhotoRec& r);
    void runDeleteOnline(const TPvLkPMDeleteOnlinePhotoRec& r);
    void runCopies(const TPvLkTaskActionRec& action, const QList<CopyPiece>& pieces, std::int32_t targetOverride,
                   std::function<void(IPvLkPhotoMapperIntf&, const CopyPiece&, const QString& token)> call,
                   const TPvLkPMPhotoCopyCompleteEvent& slot);
    void runSetPhotoPerms(const TPvLkPMSetPhotoPermsRec& r);
    void runAlbumMembership(const TPvLkPMAddPhotoToAlbumRec& r, bool add);
    CopyPiece accountPiece(std::int32_t accountId);
    void runAddAlbum(const TPvLkPMAddAlbumRec& r);
    void runDeleteAlbum(const TPvLkPMDeleteAlbumRec& r);
    void runDownloadPhoto(const TPvLkPMDownloadPhotoRec& r);

    // PvLkPhotoManagerImports.cpp: album scans, imports, backups and blog downloads
    static bool listAlbumPhotos(IPvLkPhotoMapperIntf& m, const QString& webAlbumId, const QString& token, const QString& userId,
                                const std::function<void(int)>& progress, TPvLkTaskActionRec& action, QList<TPvLkPMPhotoSimpleInfoRec>& out);
    static TPvLkPhotoListRec listedAlbum(std::int32_t localId, std::uint8_t flag, const QString& name, const QString& webAlbumId,
                                         const QList<TPvLkPMPhotoSimpleInfoRec>& photos);
    void runAlbumScan(const TPvLkPMGetAlbumPhotoInfoRec& r);
    template <class Rec, class Event>
    void raiseRec(Rec& rec, const Event& slot);
    void endScan(const TPvLkPMGetAlbumPhotoInfoRec& r, TPvLkPMGetAlbumPhotoInfoCompleteRec& scan, const QList<CopyPiece>& pieces);
    void startDownloads(const std::shared_ptr<DownloadRun>& run, TPvLkPackPhotoDownloadRec pack);
    void nextAlbum(const std::shared_ptr<DownloadRun>& run);
    void albumPhotoDone(const std::shared_ptr<DownloadRun>& run, const TPvLkPMImportPhotoRec& photo);
    void finishDownloads(const std::shared_ptr<DownloadRun>& run, bool aborted);
    static TPvLkPMImportPhotoCompleteRec importReport(const TPvLkPMImportPhotoRec& r);
    void finishImportPhoto(TPvLkPMImportPhotoCompleteRec& c, const TPvLkPMImportPhotoRec& r, const std::shared_ptr<DownloadRun>& run);
    void runImportPhoto(ImportPhotoEntry& e);
    void fetchImportedPhoto(IPvLkPhotoMapperIntf& m, const TPvLkPMImportPhotoRec& r, const QString& token, TPvLkPMImportPhotoCompleteRec& c);
    void nextBackupAccount(const std::shared_ptr<BackupRun>& run);
    void endBackupAccount(const std::shared_ptr<BackupRun>& run, int i, bool goOn, TPvLkTaskActionRec action = {}, bool begun = false);
    void runBackupAccount(BackupAccountEntry& e);
    bool listBackupAlbums(IPvLkPhotoMapperIntf& m, const TPvLkPhotoServiceAccountRec& account, const QList<TPvLkSelectedAlbumRec>& selected,
                          const QString& token, TPvLkTaskActionRec& action, QList<TPvLkPhotoListRec>& albums, std::int32_t& listed);
    static TPvLkPMBlogDownloadCompleteRec blogDownloadReport(const TPvLkPMBlogDownloadRec& r, int i);
    void runBlogDownload(const TPvLkPMBlogDownloadRec& r);
    static QString savePicture(const QByteArray& data, const QString& folder, QString& why, const QString& baseName = QString());

    pv::CriticalSection m_manageLock;
    pv::CriticalSection m_uploadLock;
    TPvLkMutiInQueue m_manage;
    TPvLkMutiInQueue m_upload;
    std::atomic<bool> m_stop{false};
    std::thread m_manageThread;
    std::thread m_uploadThread;

    std::mutex m_settingsLock;
    TPvQjDBAuthenticateToken m_token;
    QString m_passkey;
    QString m_caFile;
    QString m_serviceSettingsFile; // the user's options file, for the blogs' media stores
    QString m_prepareLoginToken; // the frob of the last prepared sign-in
    pv::IntfPtr<IPvSMGoogleAuth> m_google = PvGoogleAuth::Create(); // keeps the Google tokens
    std::mutex m_googleLock;

    StoreSlot m_uploadStore; // used on the upload thread only
    static constexpr int kReadAhead = 3;  // reads waiting or running at most
    std::unique_ptr<SideWorker> m_ahead; // the upload thread's read-ahead thread
    StoreSlot m_aheadStore;              // used on the read-ahead thread only
    // what the reads ahead were written to, used again once no upload holds them (read-ahead thread)
    static constexpr int kSpareBuffers = kReadAhead + 4;
    // how long they stay once the uploads ran out: photos are often sent in several batches in a row
    static constexpr std::chrono::seconds kSpareBuffersKept{5};
    QList<QByteArray> m_aheadBuffers;
    QList<ReadAhead> m_aheadFor;         // reads posted and not waited for, in order (upload thread)
    // the FTP connection kept between uploads that follow each other
    std::shared_ptr<PvFTPTask::ConnectionShelf> m_ftpShelf = std::make_shared<PvFTPTask::ConnectionShelf>();
    // an FTP photo upload whose task was started while the one before transferred (upload thread)
    struct StartedUpload {
        FTPUploadEntry* Entry = nullptr;
        std::int32_t SubTaskId = 0;
        pv::IntfPtr<IPvTaskThread> Task;
        std::future<TPvLkFTPUploadPhotoCompleteRec> Result;
    };
    std::optional<StartedUpload> m_started;
    std::shared_ptr<PvFTPTask::Turn> m_lastEnd; // the end of the FTP upload started last (upload thread)
    std::unique_ptr<SideWorker> m_finisher; // stores and reports FTP uploads (upload thread's)
    StoreSlot m_finishStore;                // used on the upload-end thread only

    std::mutex m_cancelLock;
    QSet<std::int32_t> m_cancelled;
    std::int32_t m_cancelBelow = 0;
    QSet<std::int32_t> m_keptSinceCancel; // callers' own task ids posted after the last cancel of everything

    std::mutex m_tasksLock; // also guards the running service upload and blog hand-over
    QList<Running> m_running;
    QList<pv::IntfPtr<IPvTaskThread>> m_finished;
    pv::IntfPtr<IPvLkPhotoMapperIntf> m_serviceMapper;
    std::int32_t m_serviceTaskId = 0;
    std::int32_t m_serviceSubTaskId = 0;
    std::shared_ptr<BlogMediaRun> m_blogRun;
    std::list<std::unique_ptr<MapperJob>> m_jobs;

    std::mutex m_importLock;
    std::mutex m_blogLock;
    pv::IntfPtr<IPvLkBlogMedia> m_blogMedia;

    std::mutex m_eventsLock;
    TPvLkPMTaskEndEvent m_onTaskEnd;
    TPvLkPMErrorEvent m_onError;
    TPvLkPMUploadPhotoProgressEvent m_onUploadProgress;
    TPvLkPMUploadPhotoCompleteEvent m_onUploadComplete;
    TPvLkPMBlogUploadPhotoCompleteEvent m_onBlogUploadComplete;
    TPvLkPMBlogDownloadCompleteEvent m_onBlogDownload;
    TPvLkPMGetAlbumPhotoInfoCompleteEvent m_onAlbumScan;
    TPvLkPMGetAlbumPhotoInfoProgressEvent m_onAlbumScanProgress;
    TPvLkPMDeleteLocalPhotoCompleteEvent m_onDeleteLocal;
    TPvLkPMDeleteOnlinePhotoCompleteEvent m_onDeleteOnline;
    TPvLkPMPhotoCopyCompleteEvent m_onSetPerms;
    TPvLkPMDownloadPhotoCompleteEvent m_onDownloadComplete;
    TPvLkPMDownloadPhotoProgressEvent m_onDownloadProgress;
    TPvLkPMPhotoCopyCompleteEvent m_onAddToAlbum;
    TPvLkPMPhotoCopyCompleteEvent m_onRemoveFromAlbum;
    TPvLkPMAddAlbumCompleteEvent m_onAddAlbum;
    TPvLkPMDeleteAlbumCompleteEvent m_onDeleteAlbum;
    TPvLkPMFTPUploadPhotoProgressEvent m_onFTPProgress;
    TPvLkPMGetFTPDirectoriesCompleteEvent m_onFTPDirectories;
    TPvLkPMPrepareLoginCompleteEvent m_onPrepareLogin;
    TPvLkPMVerifyPicasaAccountInfoCompleteEvent m_onVerifyGoogleAccount;
    TPvLkPMLoginCompleteEvent m_onLogin;
    TPvLkPMGetAlbumAndGroupListCompleteEvent m_onAlbumList;
    TPvLkPMCountEvent m_onTotalInAlbums;
    TPvLkPMImportAlbumPhotoCompleteEvent m_onImportAlbums;
    TPvLkPMAlbumBeginEvent m_onImportAlbumBegin;
    TPvLkPMAlbumEndEvent m_onImportAlbumEnd;
    TPvLkPMImportPhotoCompleteEvent m_onImportPhoto;
    TPvLkPMNotifyEvent m_onBackupBegin;
    TPvLkPMBackupAccountBeginEvent m_onBackupAccountBegin;
    TPvLkPMBackupAccountEndEvent m_onBackupAccountEnd;
    TPvLkPMPreparePhotoToDownloadEvent m_onPrepareDownload;
    TPvLkPMImportPhotoCompleteEvent m_onBackupPhoto;
    TPvLkPMAlbumBeginEvent m_onBackupAlbumBegin;
    TPvLkPMAlbumEndEvent m_onBackupAlbumEnd;
    TPvLkPMNotifyEvent m_onBackupEnd;
    TPvLkPMDownloadPhotoListProgressEvent m_onListProgress;
};

} // namespace PvPhotoManager::Internal
