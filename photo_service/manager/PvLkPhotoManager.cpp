#include "photo_service/manager/PvLkPhotoManager.h"

#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "core/binder/PvJBinders.h"
#include "photo_service/clients/PvSMGoogleAuth.h"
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

namespace PvPhotoManager {

QString BuildPhotoFileName(const QString& name, const QString& hash, bool useTitle, bool originalSize, const QString& extension)
{
    bool use = useTitle && !name.isEmpty();
    // only plain titles become file names: no folders, and nothing that a server command, a header
    // or a multipart part name would refuse
    for (const QChar c : name)
        if (c.unicode() >= 127 || c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"'))
            use = false;
    if (!use)
        return hash + QLatin1Char('.') + extension;
    const QString title = originalSize ? name : QStringLiteral("thumb_") + name;
    if (!title.contains(QLatin1Char('.')) || !title.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return title + QLatin1Char('.') + extension;
    return title;
}

TPvLkPackPhotoDownloadRec BuildDownloadPack(const QList<TPvLkPhotoListRec>& albums, std::uint8_t option1, std::uint8_t option2)
{
    TPvLkPackPhotoDownloadRec pack;
    pack.Option1 = option1;
    pack.Option2 = option2;
    QSet<QString> elsewhere; // keys listed by albums other than a default one
    for (const TPvLkPhotoListRec& album : albums)
        if (album.WebAlbumId != QLatin1String("PV_LK_DEFAULT_ALBUM"))
            for (const TPvLkPhotoDownloadInfoRec& photo : album.Photos)
                elsewhere.insert(photo.Key);
    for (const TPvLkPhotoListRec& album : albums) {
        TPvLkPhotoListRec entry = album;
        if (album.WebAlbumId == QLatin1String("PV_LK_DEFAULT_ALBUM")) {
            entry.Photos.clear();
            for (const TPvLkPhotoDownloadInfoRec& photo : album.Photos)
                if (!elsewhere.contains(photo.Key))
                    entry.Photos.append(photo);
        }
        pack.Albums.append(entry);
    }
    return pack;
}

namespace {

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
const QString kDefaultAlbum = QStringLiteral("PV_LK_DEFAULT_ALBUM");

using PvFTPTask::FillAbortStatus;

void fillFailure(TPvLkTaskActionRec& action, std::uint8_t code, const QString& errorClass, const QString& message)
{
    action.ExecutionStatus.Success = false;
    action.ExecutionStatus.ErrorCode = code;
    action.ExecutionStatus.ErrorClass = errorClass;
    action.ExecutionStatus.ErrorMessage = message;
}

std::int32_t newId()
{
    static std::atomic<std::int32_t> next{1000};
    return next.fetch_add(1);
}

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
pv::IntfPtr<IPvLkGraphics> newGraphics()
{
    auto editor = pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTask"));
    pv::IntfPtr<IPvLkGraphics> graphics;
    if (editor)
        editor->CreateGraphics(graphics);
    if (!graphics)
        throw pv::Exception(QStringLiteral("The photo editor library gave no graphics object."));
    return graphics;
}

// The photo services this library serves, each with its kind bit (its id) for the filter.
QList<TPvLkPMServerInfoRec> servedServices()
{
    return {{1, QStringLiteral("Flickr"), {}, {}, 1, 1},
            {2, QStringLiteral("Yupoo"), {}, {}, 2, 1},
            {3, QStringLiteral("Picasa Web Albums"), {}, {}, 3, 2},
            {4, QStringLiteral("Bababian"), {}, {}, 4, 3},
            {5, QStringLiteral("Photobucket"), {}, {}, 5, 3}};
}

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
pv::IntfPtr<IPvLkPhotoMapperIntf> newMapper(std::int32_t serviceId, const QString& user, const QString& password)
{
    pv::IntfPtr<IPvLkPhotoMapperIntf> mapper = PvPhotoMapper::Create();
    TPvLkPhotoHostInfoRec host;
    host.ServiceId = serviceId;
    host.AccountName = user;
    host.AccountPassword = password;
    mapper->SetHostInfo(host);
    mapper->SetHostKind(1);
    return mapper;
}

// A photo service's permission flags (contact, family, friend, public) as the store keeps them.
std::int32_t storedPermissions(const std::uint8_t (&flags)[4])
{
    return (flags[3] ? 1 : 0) | (flags[0] ? 2 : 0) | (flags[2] ? 4 : 0) | (flags[1] ? 8 : 0);
}

// SHA-1 in upper-case hex, as the store keys photos and addresses.
QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

QString addressHash(const QString& address)
{
    return sha1Hex(address.toUtf8());
}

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
    SideWorker(const QString& name, std::function<void()> onExit, int capacity = 0)
        : m_capacity(capacity),
          m_thread([this, name, onExit = std::move(onExit)] {
              pv::setThreadName(name);
              run();
              if (onExit)
                  onExit();
          })
    {
    }
    ~SideWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // The job's number: WaitFor(it) returns once it has run.
    std::uint64_t Post(std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_posted - m_done <= static_cast<std::uint64_t>(m_capacity); });
        m_idleJob = nullptr; // work came: the thread is not idle
        m_jobs.push_back(std::move(job));
        m_changed.notify_all();
        return ++m_posted;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_done == m_posted; });
    }
    void WaitFor(std::uint64_t job)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this, job] { return m_done >= job; });
    }
    // Runs the job on the thread once nothing was posted for that long; a later Post drops it.
    void PostWhenIdle(std::function<void()> job, std::chrono::milliseconds after)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_idleJob = std::move(job);
            m_idleAt = std::chrono::steady_clock::now() + after;
        }
        m_changed.notify_all();
    }
    // The number of the last job run.
    std::uint64_t Done()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_done;
    }
    // Jobs posted and not run yet, the running one included.
    int Pending()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<int>(m_posted - m_done);
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            // an idle job waits for its time unless work or the end comes first
            const auto idleDue = [this] { return m_idleJob && std::chrono::steady_clock::now() >= m_idleAt; };
            if (const auto at = m_idleAt; m_idleJob)
                m_changed.wait_until(lock, at, [&] { return m_quit || !m_jobs.empty() || !m_idleJob || idleDue(); });
            else
                m_changed.wait(lock, [this] { return m_quit || !m_jobs.empty() || m_idleJob; });
            if (m_jobs.empty()) {
                if (m_quit)
                    return;
                if (idleDue())
                    runUnlocked(std::exchange(m_idleJob, nullptr), lock);
                continue;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            runUnlocked(std::move(job), lock);
            ++m_done;
            m_changed.notify_all();
        }
    }

    // The job runs, and what it holds goes, with the lock let go.
    static void runUnlocked(std::function<void()> job, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        try {
            job();
        } catch (...) {
            // a job reports its own failures; nothing may end this thread early
        }
        job = nullptr;
        lock.lock();
    }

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
    TPvLkPhotoManager()
        : m_manage(QUuid::createUuid().toString(), m_manageLock, 5, QUuid::createUuid().toString()),
          m_upload(QUuid::createUuid().toString(), m_uploadLock, 1, QUuid::createUuid().toString())
    {
        m_manage.ResetNotEmpty();
        m_upload.ResetNotEmpty();
        m_manageThread = std::thread([this] { loop(m_manage, QStringLiteral("TPvLkPhotoManager"), true); });
        m_uploadThread = std::thread([this] { loop(m_upload, QStringLiteral("PhotoManager Upload Photo"), false); });
    }

    ~TPvLkPhotoManager() override
    {
        m_stop.store(true);
        QList<Running> running;
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            running = m_running;
        }
        for (const Running& r : running)
            r.Thread->Cancel();
        cancelUploadsRunning([](std::int32_t, std::int32_t) { return true; });
        cancelMapperJobs([](std::int32_t) { return true; });
        m_google->Cancel(); // a sign-in waiting for its verification code
        for (const Running& r : running)
            r.Thread->WaitForFinish();
        // The manager loop ends first, so that no upload is queued behind the purge; what is still
        // queued then ends with its abort completion (and its temporary copy goes).
        const auto wake = [](TPvLkMutiInQueue& q) {
            q.SetNotEmpty();
            for (int i = 0; i < q.MaxRunning(); ++i)
                q.ReleaseSlot({});
        };
        wake(m_manage);
        m_manageThread.join();
        std::list<std::unique_ptr<MapperJob>> jobs;
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            jobs.swap(m_jobs);
        }
        for (auto& job : jobs)
            job->Thread.join();
        const auto everything = [](const Entry&) { return true; };
        purge(m_manage, everything);
        purge(m_upload, everything);
        wake(m_upload);
        m_uploadThread.join();
        reapFinished();
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            m_running.clear();
        }
        ReleaseBlogMedia();
    }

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

    void ConnectDB(const TPvQjDBAuthenticateToken& token, const QString& passkey) override
    {
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            m_token = token;
            m_passkey = passkey;
        }
        try {
            openStore();
        } catch (const pv::Exception& e) {
            raiseError(QStringLiteral("EPvException"), e.message());
        }
    }

    void SetFTPCAFile(const QString& fileName) override
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        m_caFile = fileName;
    }

    void SetServiceSettings(const QString& fileName) override
    {
        const pv::IniFile settings(fileName, pv::IniFile::Mode::Memory);
        TPvPhotoServiceTable::SetCurrent(TPvPhotoServiceTable::FromSettings(settings));
        const QString google = settings.ReadString(QStringLiteral("PhotoServices"), QStringLiteral("GoogleLoginURL"), QString());
        if (!google.isEmpty())
            m_google->SetLoginURL(google);
    }

    std::int32_t UploadPhoto(const TPvLkPMUploadPhotoRec& request) override
    {
        return queueRequest<UploadRequestEntry>(request, kKindUploadRequest, kActionUploadPhoto);
    }

    std::int32_t GetFTPDirectories(const TPvLkPMGetFTPDirectoriesRec& request) override
    {
        return queueRequest<FTPDirectoriesEntry>(request, kKindFTPDirectories, kActionFTPDirectories);
    }

    std::int32_t VerifyPicasaAccountInfo(std::int32_t callerTag, const QString& userName, const QString& password) override
    {
        auto entry = std::make_unique<VerifyGoogleAccountEntry>();
        entry->Request.CallerTag = callerTag;
        entry->Request.Authenticate = {2, QString(), userName, password};
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kKindVerifyGoogleAccount, action, kActionVerifyGoogleAccount);
    }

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

    std::int32_t BlogUploadPhoto(const TPvLkPMBlogUploadPhotoRec& request) override
    {
        auto entry = std::make_unique<BlogUploadEntry>();
        entry->Request = request;
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kKindBlogUpload, action, kActionBlogUpload, 1);
    }

    std::int32_t BlogPostUploadPhoto(const TPvLkPMBlogPostUploadPhotoRec& request) override
    {
        auto entry = std::make_unique<BlogUploadEntry>();
        TPvLkPMBlogUploadPhotoRec& r = entry->Request;
        r.TaskAction = request.TaskAction;
        r.Value1 = request.Value1;
        r.Photos = request.Photos;
        r.Sizes = request.Sizes;
        r.Targets = {request.Target};
        r.TargetValues1 = {request.Value1};
        r.TargetValues2 = {request.Value2};
        TPvLkTaskActionRec& action = r.TaskAction;
        return post(std::move(entry), kKindBlogPostUpload, action, kActionBlogUpload, 2);
    }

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
    std::int32_t BlogDownload(const TPvLkPMBlogDownloadRec& request) override
    {
        auto entry = std::make_unique<BlogDownloadEntry>();
        entry->Request = request;
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kKindBlogDownload, action, kActionBlogDownload, 4);
    }

    QList<TPvLkPMServerInfoRec> GetServerInfoList(std::uint8_t filter) override
    {
        QList<TPvLkPMServerInfoRec> out;
        for (const TPvLkPMServerInfoRec& s : servedServices())
            if (filter == 0 || (s.Kind < 8 && (filter & (1u << s.Kind))))
                out << s;
        return out;
    }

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
    std::int32_t BackupPhoto(const TPvLkPMBackupPhotoRec& request) override
    {
        auto run = std::make_shared<BackupRun>();
        run->Request = request;
        TPvLkTaskActionRec& action = run->Request.TaskAction;
        action = TPvLkTaskActionRec{};
        action.TaskID = newId();
        action.ActionCode = kActionBackup;
        nextBackupAccount(run);
        return action.TaskID;
    }

    bool ReturnVerifyCode(const TPvJVerifyCodeReturnInfoRec& answer) override
    {
        return answer.VerifyCodeInfo.TaskAction.ActionCode == kActionVerifyCode && m_google->ReturnVerifyCode(answer);
    }

    bool CancelUploadPhoto(std::int32_t subTaskId) override
    {
        purge(m_upload, [&](const Entry& e) { return e.SubTaskId == subTaskId; });
        for (const Running& r : runningTasks())
            if (r.SubTaskId == subTaskId)
                r.Thread->Cancel();
        cancelUploadsRunning([&](std::int32_t, std::int32_t sub) { return sub == subTaskId; });
        return true;
    }

    bool CancelTask(std::int32_t taskId, bool all) override
    {
        {
            std::lock_guard<std::mutex> lock(m_cancelLock);
            if (all) {
                m_cancelBelow = newId(); // every request made so far; later ones run as usual
                m_cancelled.unite(m_keptSinceCancel);
                m_keptSinceCancel.clear();
            }
            m_cancelled.insert(taskId);
        }
        const auto matches = [&](const Entry& e) { return all || e.TaskId == taskId; };
        purge(m_manage, matches);
        purge(m_upload, matches);
        for (const Running& r : runningTasks())
            r.Thread->CancelByTaskID(taskId, all);
        cancelUploadsRunning([&](std::int32_t task, std::int32_t) { return all || task == taskId; });
        cancelMapperJobs([&](std::int32_t task) { return all || task == taskId; });
        return true;
    }

    void ReleaseBlogMedia() override
    {
        pv::IntfPtr<IPvLkBlogMedia> held;
        {
            std::lock_guard<std::mutex> lock(m_blogLock);
            held.swap(m_blogMedia);
        }
        // a running hand-over keeps its own reference until its photos are done
    }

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

    void raiseError(const QString& errorClass, const QString& message)
    {
        if (auto h = eventOf(m_onError))
            h(errorClass, message);
    }

    template <class EntryType, class Request>
    std::int32_t queueRequest(const Request& request, int kind, std::uint8_t actionCode)
    {
        auto entry = std::make_unique<EntryType>();
        entry->Request = request;
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kind, action, actionCode);
    }

    // A caller whose action code is keepCode (when set) keeps its action record and task id.
    std::int32_t post(std::unique_ptr<Entry> entry, int kind, TPvLkTaskActionRec& action, std::uint8_t actionCode,
                      std::uint8_t keepCode = 0)
    {
        if (keepCode == 0 || action.ActionCode != keepCode || action.TaskID == 0) {
            action = TPvLkTaskActionRec{};
            action.TaskID = newId();
        } else {
            // the caller's own id names a new request: no earlier cancel reaches it
            std::lock_guard<std::mutex> lock(m_cancelLock);
            m_cancelled.remove(action.TaskID);
            m_keptSinceCancel.insert(action.TaskID);
        }
        action.TaskIntf = nullptr;
        action.ActionCode = actionCode;
        entry->Kind = kind;
        entry->TaskId = action.TaskID;
        entry->SubTaskId = newId();
        const std::int32_t id = action.TaskID;
        m_manage.AddFirst(std::move(entry)); // taken from the end: requests run in the order they came
        return id;
    }

    bool isCancelled(std::int32_t taskId)
    {
        std::lock_guard<std::mutex> lock(m_cancelLock);
        return (taskId < m_cancelBelow && !m_keptSinceCancel.contains(taskId)) || m_cancelled.contains(taskId);
    }

    // The caller's own database-task instance, signed in with the kept token.
    pv::IntfPtr<IPvQjDBTask> openStore()
    {
        TPvQjDBAuthenticateToken token;
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            token = m_token;
        }
        pv::IntfPtr<IPvQjDBTask> task;
        BindDBTask(task);
        if (!task || !task->Authenticate(token))
            throw StoreError(QStringLiteral("Photo Manager can not connect DB!"));
        return task;
    }

    QString setting(const QString& which)
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        return which == QLatin1String("passkey") ? m_passkey : m_caFile;
    }

    void loop(TPvLkMutiInQueue& queue, const QString& name, bool manage)
    {
        pv::setThreadName(name);
        if (!manage) {
            m_ahead = std::make_unique<SideWorker>(QStringLiteral("PhotoManager Read Ahead"), [this] {
                m_aheadStore = {};
                m_aheadBuffers.clear();
            }, kReadAhead);
            m_finisher = std::make_unique<SideWorker>(QStringLiteral("PhotoManager Upload End"), [this] { m_finishStore = {}; });
        }
        while (!m_stop.load()) {
            if (!manage) {
                waitReadOfNext(); // the next entry's bytes are read, or left to its run
                if (queue.IsEmpty()) {
                    m_ftpShelf->Clear(); // no upload follows to use the connection
                    // the buffers stay a while for a batch that follows, so that its reads map no new memory
                    m_ahead->PostWhenIdle([this] { m_aheadBuffers.clear(); }, kSpareBuffersKept);
                }
            }
            queue.WaitNotEmpty();
            if (m_stop.load())
                break;
            if (queue.CheckEmpty())
                continue;
            std::unique_ptr<TPvQueueItem> item = queue.Take();
            if (m_stop.load()) {
                if (!manage)
                    m_finisher->Wait();
                if (item)
                    abortReport(static_cast<Entry&>(*item))();
                break;
            }
            if (!item) {
                queue.ReleaseSlot({});
                continue;
            }
            // A runner's failure is reported and gives its slot back; the loop goes on.
            try {
                auto& entry = static_cast<Entry&>(*item);
                if (!manage && entry.Kind != kKindFTPUpload)
                    m_finisher->Wait(); // completions keep the order of the queue
                if (manage)
                    runManaged(entry);
                else if (entry.Kind == kKindServiceUpload)
                    runServiceUpload(static_cast<ServiceUploadEntry&>(entry));
                else if (entry.Kind == kKindBlogMediaUpload)
                    runBlogMediaUpload(static_cast<BlogMediaEntry&>(entry));
                else
                    runUpload(static_cast<FTPUploadEntry&>(entry));
            } catch (const pv::Exception& e) {
                if (!manage)
                    m_finisher->Wait();
                raiseError(QStringLiteral("EPvException"), e.message());
                queue.ReleaseSlot({});
            } catch (const std::exception& e) {
                if (!manage)
                    m_finisher->Wait();
                raiseError(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
                queue.ReleaseSlot({});
            }
        }
        if (!manage) {
            m_started.reset(); // a task started ahead is cancelled with the running ones
            m_lastEnd.reset();
            m_ahead.reset();
            m_aheadFor.clear();
            m_finisher.reset(); // after what it still has to store and report
            m_ftpShelf->Clear();
            m_uploadStore = {}; // its connection belongs to this thread
        }
    }

    // The end of an FTP upload: its result stored and its completion raised on the upload-end
    // thread, in the order of the uploads, while the next one transfers. Whatever else the upload
    // thread reports waits for these first.
    void finishFTPUploadLater(const UploadOrigin& origin, const TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post,
                              bool store, const QString& publicAddress)
    {
        m_finisher->Post([this, origin, out = out, post, store, publicAddress]() mutable {
            try {
                if (store)
                    storeUpload(m_finishStore, out, post);
                finishUpload(origin, out, publicAddress);
            } catch (const pv::Exception& e) {
                raiseError(QStringLiteral("EPvException"), e.message());
            } catch (const std::exception& e) {
                raiseError(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
            }
        });
    }

    void runManaged(Entry& entry)
    {
        if (entry.Kind == kKindUploadRequest)
            runUploadRequest(static_cast<UploadRequestEntry&>(entry));
        else if (entry.Kind == kKindFTPDirectories)
            runFTPDirectories(static_cast<FTPDirectoriesEntry&>(entry));
        else if (entry.Kind == kKindVerifyGoogleAccount)
            runVerifyGoogleAccount(static_cast<VerifyGoogleAccountEntry&>(entry));
        else if (entry.Kind == kKindPrepareLogin)
            runPrepareLogin(static_cast<PrepareLoginEntry&>(entry).Request);
        else if (entry.Kind == kKindLogin)
            runLogin(static_cast<LoginEntry&>(entry).Request);
        else if (entry.Kind == kKindAlbumList)
            runAlbumList(static_cast<AlbumListEntry&>(entry).Request);
        else if (entry.Kind == kKindBlogUpload || entry.Kind == kKindBlogPostUpload)
            runBlogUpload(static_cast<BlogUploadEntry&>(entry));
        else if (entry.Kind == kKindAlbumScan)
            runAlbumScan(static_cast<AlbumScanEntry&>(entry).Request);
        else if (entry.Kind == kKindImportPhoto)
            runImportPhoto(static_cast<ImportPhotoEntry&>(entry));
        else if (entry.Kind == kKindBackupAccount)
            runBackupAccount(static_cast<BackupAccountEntry&>(entry));
        else if (entry.Kind == kKindBlogDownload)
            runBlogDownload(static_cast<BlogDownloadEntry&>(entry).Request);
        else if (entry.Kind == kKindDeleteLocal)
            runDeleteLocal(static_cast<DeleteLocalEntry&>(entry).Request);
        else if (entry.Kind == kKindDeleteOnline)
            runDeleteOnline(static_cast<DeleteOnlineEntry&>(entry).Request);
        else if (entry.Kind == kKindSetPerms)
            runSetPhotoPerms(static_cast<SetPermsEntry&>(entry).Request);
        else if (entry.Kind == kKindDownload)
            runDownloadPhoto(static_cast<DownloadEntry&>(entry).Request);
        else if (entry.Kind == kKindAddToAlbum || entry.Kind == kKindRemoveFromAlbum)
            runAlbumMembership(static_cast<AlbumMembershipEntry&>(entry).Request, entry.Kind == kKindAddToAlbum);
        else if (entry.Kind == kKindAddAlbum)
            runAddAlbum(static_cast<AddAlbumEntry&>(entry).Request);
        else if (entry.Kind == kKindDeleteAlbum)
            runDeleteAlbum(static_cast<DeleteAlbumEntry&>(entry).Request);
        else
            m_manage.ReleaseSlot({});
    }

    void completeUpload(TPvLkPMUploadPhotoCompleteRec& complete)
    {
        if (auto h = eventOf(m_onUploadComplete))
            h(complete);
    }

    void completeBlogUpload(TPvLkPMBlogUploadPhotoCompleteRec& complete)
    {
        complete.TaskAction.TaskIntf = nullptr;
        if (auto h = eventOf(m_onBlogUploadComplete))
            h(complete);
    }

    // The end of one queued upload, raised as its origin asks.
    void finishUpload(const UploadOrigin& origin, TPvLkPMUploadPhotoCompleteRec& out, const QString& publicUrl)
    {
        if (origin.PhotoUpload)
            return completeUpload(out);
        TPvLkPMBlogUploadPhotoCompleteRec c;
        c.TaskAction = out.TaskAction;
        c.Value1 = origin.Value1;
        c.Value2 = origin.Value2;
        c.PhotoId = out.PhotoId;
        c.PhotoText = origin.PhotoHash;
        c.OriginalSize = origin.OriginalSize;
        if (out.TaskAction.ExecutionStatus.Success) {
            c.Uploaded = 1;
            c.PublicUrl = publicUrl;
        }
        completeBlogUpload(c);
    }

    // A blog upload's picture that an earlier upload put on the target while it waited: reported
    // online (true) instead of being sent again.
    bool finishedMeanwhile(const UploadOrigin& origin, const TPvLkTaskActionRec& action, std::int32_t photoId, std::int32_t targetId,
                           std::uint8_t method)
    {
        if (origin.PhotoUpload)
            return false;
        QString address;
        try {
            TPvQjExecResultRec result;
            if (!uploadStore()->PhotoManager()->FindUploadedCopy(origin.PhotoHash, targetId, method, address, result) || result.Failed)
                return false;
        } catch (const pv::Exception&) {
            return false; // the upload itself reports what the store refuses
        }
        TPvLkPMUploadPhotoCompleteRec out;
        out.TaskAction = action;
        out.PhotoId = photoId;
        out.TargetId = targetId;
        finishUpload(origin, out, address);
        return true;
    }

    static UploadOrigin originOf(const TPvLkPMFTPUploadPhotoRec& r) { return {r.PhotoUpload, r.Value1, r.Value2, r.OriginalSize, r.PhotoHash}; }
    static UploadOrigin originOf(const TPvLkUploadMediaFileRec& r, const TPvLkBlogPhotoRec& photo, std::uint8_t photoUpload)
    {
        return {photoUpload, r.Value1, r.Value2, photo.OriginalSize, photo.PhotoHash};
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

    // Writes a photo's bytes into a fresh private folder; empty (with the reason) on failure.
    static QString writeTempCopy(const TPvQjPhotoInfoRec& photo, const QString& name, QString& error)
    {
        const QString folder = PvPhotoTempCopy::MakeFolder();
        if (folder.isEmpty()) {
            error = QStringLiteral("No private temporary folder could be made.");
            return {};
        }
        const QString file = folder + QLatin1Char('/') + name;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(photo.Image) != photo.Image.size() || !out.flush()) {
            error = out.errorString();
            out.close();
            PvPhotoTempCopy::Remove(file);
            QDir().rmdir(folder);
            return {};
        }
        return file;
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
    // The cached row under the key, else the one read: a row found is kept; none, or a failure, is
    // read again for the next photo. Null when there is none (result tells a failure).
    template <class Rec, class Key, class Read>
    static const Rec* lookedUp(QHash<Key, Rec>& cache, Key key, TPvQjExecResultRec& result, Read&& read)
    {
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return &it.value();
        Rec found;
        if (!read(found) || result.Failed)
            return nullptr;
        return &cache.insert(key, found).value();
    }
    using Refusal = std::function<void(std::uint8_t code, const QString& message)>;
    using Online = std::function<void(const QString& address)>;

    // Queues one photo (its bytes, the copy's hash) to one target. What cannot be queued is refused;
    // a blog upload's picture already uploaded to the target is reported online instead.
    void expandTarget(Expansion& x, const TPvQjPhotoInfoRec& photo, const TPvLkSelectedAlbumRec& target, const UploadOrigin& origin,
                      const Refusal& refuse, const Online& online)
    {
        TPvQjExecResultRec result;
        // true when the target already holds the copy (reported), or when the store refused (refused)
        const auto known = [&](std::int32_t targetId, std::uint8_t method) {
            if (origin.PhotoUpload)
                return false;
            QString address;
            TPvQjExecResultRec found;
            const bool hit = x.Targets.FindUploadedCopy(origin.PhotoHash, targetId, method, address, found);
            if (found.Failed)
                refuse(0, found.Message);
            else if (hit)
                online(address);
            return found.Failed || hit;
        };
        // the photo's own temporary copy for a blog target; empty (reported) on failure
        const auto copied = [&](bool useTitle) -> QString {
            QString why;
            const QString file = writeTempCopy(photo, BuildPhotoFileName(photo.Name, origin.PhotoHash, useTitle, origin.OriginalSize != 0, photo.FileExt), why);
            if (file.isEmpty())
                refuse(20, QStringLiteral("The photo could not be copied for the upload: %1").arg(why));
            return file;
        };
        if (target.Type == 6) {
            refuse(PvPhotoMapper::kUnsupportedCode, QStringLiteral("UnSupport this service")); // groups take no uploads here yet
        } else if (target.Type >= 3 && target.Type <= 5) {
            if (known(target.Id, PvPhotoUploadMethod::Service))
                return;
            QString why;
            if (!queueServiceUpload(x, photo, target, origin, why))
                refuse(origin.PhotoUpload ? 0 : 136, why);
        } else if (target.Type >= 7 && target.Type <= 9) {
            const TPvLkFTPServiceInfoRec* ftp = lookedUp(x.FTPTargets, target.Id, result, [&](TPvLkFTPServiceInfoRec& found) {
                return x.Targets.GetFTPTarget(target.Id, x.Passkey, found, result);
            });
            if (!ftp)
                return refuse(0, result.Failed ? result.Message : QStringLiteral("No FTP folder has the id %1.").arg(target.Id));
            if (known(target.Id, PvPhotoUploadMethod::FTP))
                return;
            queueFTPUpload(x.Action, *ftp, target.Id, photo, origin);
        } else if (target.Type == 10 || target.Type == 11) {
            const std::int64_t key = (std::int64_t(target.Type) << 32) | std::uint32_t(target.Id);
            const TPvLkBlogMediaTargetRec* found = lookedUp(x.BlogTargets, key, result, [&](TPvLkBlogMediaTargetRec& read) {
                return x.Targets.GetBlogMediaTarget(target.Id, target.Type, x.Passkey, read, result);
            });
            if (!found)
                return refuse(0, result.Failed ? result.Message : QStringLiteral("No blog that takes photos has the id %1.").arg(target.Id));
            const TPvLkBlogMediaTargetRec& to = *found;
            if (known(to.BlogListId, PvPhotoUploadMethod::Blog))
                return;
            const QString file = copied(to.UseTitle);
            if (file.isEmpty())
                return;
            TPvLkBlogPhotoRec item;
            item.Blog = {to.AccountId, to.ServerBlogId, to.BlogListId, to.ApiUrl, to.Name, to.BlogUrl, {}};
            item.Blog.Authentication.UserName = to.UserName;
            item.Blog.Authentication.Password = to.Password;
            item.BlogId = target.Id; // as requested; the copy is stored under the blog list (Blog.BlogId)
            item.TempFile = file;
            item.FileExt = photo.FileExt;
            item.PhotoId = static_cast<std::int32_t>(photo.Id);
            item.PhotoHash = origin.PhotoHash;
            item.OriginalSize = origin.OriginalSize;
            x.Blog.Request.Photos.append(item);
        } else {
            refuse(PvPhotoMapper::kUnsupportedCode, QStringLiteral("UnSupport this service"));
        }
    }

    std::unique_ptr<BlogMediaEntry> newBlogMediaEntry(const TPvLkTaskActionRec& action, std::uint8_t photoUpload)
    {
        auto blog = std::make_unique<BlogMediaEntry>();
        blog->Kind = kKindBlogMediaUpload;
        blog->TaskId = action.TaskID;
        blog->SubTaskId = newId();
        blog->Request.TaskAction = action;
        blog->PhotoUpload = photoUpload;
        return blog;
    }

    // Expands photos x targets into upload entries (service and FTP ones per photo and target, the
    // blog photos of the whole request in one entry); every photo and target that cannot be queued
    // ends with its own failed completion.
    void runUploadRequest(UploadRequestEntry& e)
    {
        const ManageSlotRelease release{m_manage};
        const TPvLkPMUploadPhotoRec& r = e.Request;
        if (isCancelled(e.TaskId))
            return completeEach(r, FillAbortStatus);
        pv::IntfPtr<IPvQjDBTask> store;
        try {
            store = openStore();
        } catch (const pv::Exception& ex) {
            return completeEach(r, [&](TPvLkTaskActionRec& a) { fillFailure(a, 0, QStringLiteral("EPvException"), ex.message()); });
        }
        auto photos = store->Photo();
        auto targets = store->PhotoManager();
        std::unique_ptr<BlogMediaEntry> blog = newBlogMediaEntry(r.TaskAction, 1);
        Expansion x{*targets, {}, r.TaskAction, setting(QStringLiteral("passkey")), {}, *blog, {}, {}, {}};
        std::copy(std::begin(r.Permissions), std::end(r.Permissions), x.Permissions);
        // photo services and FTP read the bytes when the upload runs (a service reads a photo kept as
        // a link from there); only blog copies need them here
        bool copies = false;
        for (const TPvLkSelectedAlbumRec& target : r.Targets)
            copies = copies || target.Type == 10 || target.Type == 11;
        // One read transaction for the whole request: its statements are prepared once, not once
        // per photo, and it holds the store less while the first uploads already read from it.
        const ReadBatch batch(*store);
        for (std::int32_t photoId : r.PhotoIds) {
            TPvQjExecResultRec result;
            TPvQjPhotoInfoRec photo;
            const bool found = photos->GetPhoto(photoId, copies ? PvPhotoReadMode::Image : PvPhotoReadMode::InfoOnly, photo, result);
            photo.Id = photoId;
            const QString readFailure = result.Failed ? result.Message : QString();
            const UploadOrigin origin{1, 0, 0, 1, photo.Hash};
            for (const TPvLkSelectedAlbumRec& target : r.Targets) {
                TPvLkPMUploadPhotoCompleteRec fail;
                fail.TaskAction = r.TaskAction;
                fail.PhotoId = photoId;
                fail.TargetId = target.Id;
                const auto refuse = [&](std::uint8_t code, const QString& message) {
                    fillFailure(fail.TaskAction, code, QStringLiteral("EPvException"), message);
                    completeUpload(fail);
                };
                const bool blogTarget = target.Type == 10 || target.Type == 11;
                if (!readFailure.isEmpty() || !found || (blogTarget && photo.Image.isEmpty()) || !PvPhotoFileName::IsSafeExtension(photo.FileExt)) {
                    refuse(0, readFailure.isEmpty() ? QStringLiteral("The photo %1 has no picture to upload.").arg(photoId) : readFailure);
                    continue;
                }
                expandTarget(x, photo, target, origin, refuse, {});
            }
        }
        if (!blog->Request.Photos.isEmpty())
            m_upload.AddFirst(std::move(blog));
    }

    // The photo fitted into the wanted size; false with the reason when it cannot be. A photo that
    // already fits stays as it is (and keeps its original-size flag).
    static bool fitPhoto(TPvQjPhotoInfoRec& photo, const TPvLkPMPhotoVarietyInfoRec& size, bool& resized, QString& why)
    {
        resized = false;
        if (size.MaxWidth <= 0 || size.MaxHeight <= 0) {
            why = QStringLiteral("The wanted size %1 x %2 is not a size.").arg(size.MaxWidth).arg(size.MaxHeight);
            return false;
        }
        try {
            pv::IntfPtr<IPvLkGraphics> graphics = newGraphics();
            QByteArray bytes = photo.Image; // the stored photo is never changed
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadWrite);
            QString format;
            graphics->FitImageStreamInPlaceEx(size.MaxWidth, size.MaxHeight, format, &buffer, true);
            buffer.close();
            if (bytes.isEmpty())
                throw pv::Exception(QStringLiteral("The photo could not be resized."));
            if (bytes != photo.Image) {
                resized = true;
                photo.Image = bytes;
                photo.Hash = sha1Hex(bytes);
            }
            return true;
        } catch (const pv::Exception& e) {
            why = e.message();
            return false;
        }
    }

    // The pictures of a blog post, per target: a target that takes no uploads reports every picture
    // as not uploaded; otherwise each picture (a resized copy where one is wanted) is queued to the
    // target unless the target already holds it.
    void runBlogUpload(BlogUploadEntry& e)
    {
        const ManageSlotRelease release{m_manage};
        const TPvLkPMBlogUploadPhotoRec& r = e.Request;
        const auto sizeOf = [&](int i) { return i < r.Sizes.size() ? r.Sizes[i] : TPvLkPMPhotoVarietyInfoRec{}; };
        const auto report = [&](int target, int photo, const std::function<void(TPvLkPMBlogUploadPhotoCompleteRec&)>& fill) {
            TPvLkPMBlogUploadPhotoCompleteRec c;
            c.TaskAction = r.TaskAction;
            c.Value1 = target < r.TargetValues1.size() ? r.TargetValues1[target] : r.Value1;
            c.Value2 = target < r.TargetValues2.size() ? r.TargetValues2[target] : 0;
            c.PhotoId = r.Photos[photo].PhotoId;
            c.PhotoText = r.Photos[photo].Text;
            c.OriginalSize = sizeOf(photo).Resize == 2 ? 0 : 1;
            fill(c);
            completeBlogUpload(c);
        };
        const auto failEach = [&](const std::function<void(TPvLkTaskActionRec&)>& fill) {
            for (int t = 0; t < r.Targets.size(); ++t)
                for (int p = 0; p < r.Photos.size(); ++p)
                    report(t, p, [&](TPvLkPMBlogUploadPhotoCompleteRec& c) { fill(c.TaskAction); });
        };
        if (isCancelled(e.TaskId))
            return failEach(FillAbortStatus);
        pv::IntfPtr<IPvQjDBTask> store;
        try {
            store = openStore();
        } catch (const pv::Exception& ex) {
            return failEach([&](TPvLkTaskActionRec& a) { fillFailure(a, 0, QStringLiteral("EPvException"), ex.message()); });
        }
        auto photos = store->Photo();
        auto targets = store->PhotoManager();
        const QString passkey = setting(QStringLiteral("passkey"));
        for (int t = 0; t < r.Targets.size(); ++t) {
            const TPvLkSelectedAlbumRec& target = r.Targets[t];
            if (target.Type == 0) {
                for (int p = 0; p < r.Photos.size(); ++p)
                    report(t, p, [](TPvLkPMBlogUploadPhotoCompleteRec&) {});
                continue;
            }
            std::unique_ptr<BlogMediaEntry> blog = newBlogMediaEntry(r.TaskAction, 0);
            blog->Request.Value1 = t < r.TargetValues1.size() ? r.TargetValues1[t] : r.Value1;
            blog->Request.Value2 = t < r.TargetValues2.size() ? r.TargetValues2[t] : 0;
            Expansion x{*targets, {}, r.TaskAction, passkey, {0, 0, 0, 1}, *blog, {}, {}, {}}; // pictures of a post are public
            for (int p = 0; p < r.Photos.size(); ++p) {
                const std::int32_t photoId = r.Photos[p].PhotoId;
                TPvQjExecResultRec result;
                TPvQjPhotoInfoRec photo;
                const bool found = photos->GetPhoto(photoId, PvPhotoReadMode::Image, photo, result);
                photo.Id = photoId;
                UploadOrigin origin{0, blog->Request.Value1, blog->Request.Value2, 1, photo.Hash};
                const auto refuse = [&](std::uint8_t code, const QString& message) {
                    report(t, p, [&](TPvLkPMBlogUploadPhotoCompleteRec& c) {
                        fillFailure(c.TaskAction, code, QStringLiteral("EPvException"), message);
                        c.OriginalSize = origin.OriginalSize;
                    });
                };
                if (result.Failed || !found || photo.Image.isEmpty() || !PvPhotoFileName::IsSafeExtension(photo.FileExt)) {
                    refuse(0, result.Failed ? result.Message : QStringLiteral("The photo %1 has no picture to upload.").arg(photoId));
                    continue;
                }
                if (sizeOf(p).Resize == 2) {
                    bool resized = false;
                    QString why;
                    if (!fitPhoto(photo, sizeOf(p), resized, why)) {
                        refuse(0, why);
                        continue;
                    }
                    origin.OriginalSize = resized ? 0 : 1;
                    origin.PhotoHash = photo.Hash;
                }
                expandTarget(x, photo, target, origin, refuse, [&](const QString& address) {
                    report(t, p, [&](TPvLkPMBlogUploadPhotoCompleteRec& c) {
                        c.Uploaded = 1;
                        c.PhotoText = origin.PhotoHash;
                        c.OriginalSize = origin.OriginalSize;
                        c.PublicUrl = address;
                    });
                });
            }
            if (!blog->Request.Photos.isEmpty())
                m_upload.AddFirst(std::move(blog));
        }
    }

    void queueFTPUpload(const TPvLkTaskActionRec& action, const TPvLkFTPServiceInfoRec& ftp, std::int32_t targetId, const TPvQjPhotoInfoRec& photo,
                        const UploadOrigin& origin)
    {
        auto upload = std::make_unique<FTPUploadEntry>();
        upload->Kind = kKindFTPUpload;
        upload->TaskId = action.TaskID;
        upload->SubTaskId = newId();
        TPvLkPMFTPUploadPhotoRec& u = upload->Request;
        u.TaskAction = action;
        u.Value1 = origin.Value1;
        u.Value2 = origin.Value2;
        u.OriginalSize = origin.OriginalSize;
        u.Host = ftp.Host;
        u.Port = ftp.Port;
        u.UserName = ftp.UserName;
        u.Password = ftp.Password;
        upload->FileName = BuildPhotoFileName(photo.Name, origin.PhotoHash, ftp.UseTitle, origin.OriginalSize != 0, photo.FileExt);
        if (!origin.OriginalSize)
            upload->Data = photo.Image; // only a resized copy is held while it waits
        u.WebAddress = ftp.Folder.isEmpty() ? ftp.WebAddress : ftp.WebAddress + QLatin1Char('/') + ftp.Folder;
        u.RemoteFolder = QDir::cleanPath(QLatin1Char('/') + ftp.RootFolder + QLatin1Char('/') + ftp.Folder);
        u.PhotoUpload = origin.PhotoUpload;
        u.FTPTargetId = targetId;
        u.PhotoId = static_cast<std::int32_t>(photo.Id);
        u.PhotoHash = origin.PhotoHash;
        u.Passive = ftp.Passive ? 1 : 0;
        u.CAFile = setting(QStringLiteral("ca"));
        m_upload.AddFirst(std::move(upload));
    }

    // A photo-service target: its account (read once per request), the album's id at the service
    // and the account's sign-in; false with the reason when the target cannot be used.
    bool queueServiceUpload(Expansion& x, const TPvQjPhotoInfoRec& photo, const TPvLkSelectedAlbumRec& target, const UploadOrigin& origin,
                            QString& why)
    {
        TPvQjExecResultRec result;
        // an account target stands for its default album
        const std::int32_t accountId = target.Type == 3 ? target.Id : x.Targets.GetServiceAlbumAccount(target.Id, result);
        if (result.Failed || accountId <= 0) {
            why = result.Failed ? result.Message : QStringLiteral("No web album has the id %1.").arg(target.Id);
            return false;
        }
        if (!x.Accounts.contains(accountId)) {
            TPvLkPhotoServiceAccountRec account;
            if (!x.Targets.GetServiceAccount(accountId, x.Passkey, account, result) || result.Failed) {
                why = result.Failed ? result.Message : QStringLiteral("No photo-service account has the id %1.").arg(accountId);
                return false;
            }
            x.Accounts.insert(accountId, account);
        }
        const TPvLkPhotoServiceAccountRec& account = x.Accounts[accountId];
        auto upload = std::make_unique<ServiceUploadEntry>();
        upload->Kind = kKindServiceUpload;
        upload->TaskId = x.Action.TaskID;
        upload->SubTaskId = newId();
        upload->Action = x.Action;
        upload->ServiceId = account.ServiceId;
        upload->TargetId = target.Id;
        upload->WebAlbumId = kDefaultAlbum;
        for (const TPvLkPhotoServiceAlbumRec& album : account.Albums)
            if (target.Type != 3 && album.Id == target.Id)
                upload->WebAlbumId = album.AlbumId;
        const TPvLkPhotoServiceAuthenticateRec& auth = account.Authenticate;
        upload->UserName = auth.UserName;
        upload->Password = auth.Password;
        if (auth.AuthKind == 1 || auth.AuthKind == 3)
            upload->Token = auth.Token;
        upload->AccountId = accountId;
        upload->AuthKind = auth.AuthKind;
        upload->PhotoId = static_cast<std::int32_t>(photo.Id);
        upload->FileName = BuildPhotoFileName(photo.Name, origin.PhotoHash, account.UseTitle, origin.OriginalSize != 0, photo.FileExt);
        upload->Description = photo.Description;
        auto tags = x.Tags.find(photo.Id);
        if (tags == x.Tags.end()) {
            const QStringList read = x.Targets.GetPhotoTags(static_cast<std::int32_t>(photo.Id), result);
            if (result.Failed) {
                why = result.Message;
                return false;
            }
            tags = x.Tags.insert(photo.Id, read);
        }
        upload->Tags = *tags;
        upload->ImageType = photo.ImageType;
        upload->ImageLink = photo.ImageLink;
        std::copy(std::begin(x.Permissions), std::end(x.Permissions), upload->Permissions);
        upload->Origin = origin;
        if (!origin.OriginalSize)
            upload->Data = photo.Image; // only a resized copy is held while it waits
        m_upload.AddFirst(std::move(upload));
        return true;
    }

    // Starts a request's mapper calls on a thread of their own; the work ends its request itself.
    void startMapperJob(std::int32_t taskId, std::int32_t serviceId, const QString& user, const QString& password,
                        std::function<void(IPvLkPhotoMapperIntf&)> work)
    {
        reapMapperJobs();
        auto job = std::make_unique<MapperJob>();
        job->Mapper = newMapper(serviceId, user, password);
        job->TaskId = taskId;
        MapperJob* raw = job.get();
        std::lock_guard<std::mutex> lock(m_tasksLock);
        if (m_stop.load())
            throw pv::Exception(QStringLiteral("The photo manager is shutting down."));
        raw->Thread = std::thread([raw, work = std::move(work)] {
            pv::setThreadName(QStringLiteral("PhotoManager Photo Task"));
            work(*raw->Mapper);
            raw->Done.store(true);
        });
        m_jobs.push_back(std::move(job));
    }

    // Finished jobs are joined here, never on their own threads.
    void reapMapperJobs()
    {
        std::list<std::unique_ptr<MapperJob>> finished;
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            for (auto it = m_jobs.begin(); it != m_jobs.end();)
                if ((*it)->Done.load()) {
                    finished.push_back(std::move(*it));
                    it = m_jobs.erase(it);
                } else {
                    ++it;
                }
        }
        for (auto& job : finished)
            job->Thread.join();
    }

    template <class Match>
    void cancelMapperJobs(Match&& match)
    {
        QList<pv::IntfPtr<IPvLkPhotoMapperIntf>> mappers;
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            for (const auto& job : m_jobs)
                if (!job->Done.load() && match(job->TaskId))
                    mappers.append(job->Mapper);
        }
        for (const auto& mapper : mappers)
            mapper->Cancel();
    }

    template <class Rec, class Event>
    void completeRequest(Rec& complete, const Event& slot)
    {
        complete.TaskAction.TaskIntf = nullptr;
        if (auto h = eventOf(slot))
            h(complete);
        m_manage.ReleaseSlot({});
    }

    // The frob, then the service's page where the user grants access, opened in the browser; the
    // frob is kept for the next sign-in.
    void runPrepareLogin(const TPvLkPMPrepareLoginRec& r)
    {
        TPvLkPMPrepareLoginCompleteRec c;
        c.TaskAction = r.TaskAction;
        if (isCancelled(r.TaskAction.TaskID)) {
            FillAbortStatus(c.TaskAction);
            return completeRequest(c, m_onPrepareLogin);
        }
        startMapperJob(r.TaskAction.TaskID, r.ServiceId, QString(), QString(), [this, r](IPvLkPhotoMapperIntf& m) {
            TPvLkPMPrepareLoginCompleteRec done;
            done.TaskAction = r.TaskAction;
            TPvLkPAMGetFrobResultRec frob;
            m.GetFrob(frob);
            QString page;
            if (!m.Failed())
                m.GetLoginURL(2, frob.Frob, page);
            if (m.Failed()) {
                m.GetExecutionStatus(done.TaskAction.ExecutionStatus);
                return completeRequest(done, m_onPrepareLogin);
            }
            const QString scheme = QUrl(page).scheme().toLower();
            const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
            if (!web || !pv::openOutsideLink(page)) {
                fillFailure(done.TaskAction, 0, kEPvServerError, QStringLiteral("The sign-in page of the service could not be opened."));
                return completeRequest(done, m_onPrepareLogin);
            }
            {
                std::lock_guard<std::mutex> lock(m_settingsLock);
                m_prepareLoginToken = frob.Frob;
            }
            done.LoginPageOpened = 1;
            completeRequest(done, m_onPrepareLogin);
        });
    }

    // The token an account signs in with: the stored one, or for a Google account one from the
    // Google sign-in (which may ask the user for a verification code); false with the failure
    // (141 when the user cancelled the code, else the sign-in's own code) in the action record.
    bool checkSignIn(std::int32_t accountId, const TPvLkPhotoServiceAuthenticateRec& auth, TPvLkTaskActionRec& action, QString& token)
    {
        token.clear();
        if (auth.AuthKind == 1 || auth.AuthKind == 3)
            token = auth.Token;
        if (auth.AuthKind != 2)
            return true;
        bool cancelled = false;
        int code = 0;
        {
            // one sign-in at a time: the sign-in object waits for one answer
            std::lock_guard<std::mutex> lock(m_googleLock);
            m_google->SetCallerTag(accountId);
            TPvLkTaskActionRec asking = action;
            asking.ActionCode = kActionVerifyCode;
            code = m_google->Login(1, asking, cancelled, token, auth.Password, auth.UserName);
        }
        if (code == PvGoogleLogin::TokenObtained)
            return true;
        token.clear();
        TPvLkExecutionStatusRec status;
        m_google->GetExecutionStatus(status);
        fillFailure(action, cancelled ? 141 : std::uint8_t(code == PvGoogleLogin::Nothing ? PvGoogleLogin::Failed : code),
                    status.ErrorClass.isEmpty() ? QStringLiteral("EPvException") : status.ErrorClass,
                    status.ErrorMessage.isEmpty() ? QStringLiteral("The Google account could not sign in.") : status.ErrorMessage);
        return false;
    }

    // One web copy a request acts on, with its account, read on the manager thread.
    struct CopyPiece {
        TPvLkWebPhotoCopyRec Copy;
        TPvLkPhotoServiceAccountRec Account;
        QString Failure; // set: the piece ends failed with it, unsent
    };

    static CopyPiece failedPiece(std::int32_t photoId, const QString& why)
    {
        CopyPiece piece;
        piece.Copy.PhotoId = photoId;
        piece.Failure = why;
        return piece;
    }

    // The photos' web copies with their accounts (each read once); false with the store's message.
    bool readCopies(IPvQjDBTaskPhotoManager& store, const QList<std::int32_t>& photoIds, QList<CopyPiece>& pieces, QString& why)
    {
        TPvQjExecResultRec result;
        const QList<TPvLkWebPhotoCopyRec> copies = store.GetWebCopies(photoIds, result);
        if (result.Failed) {
            why = result.Message;
            return false;
        }
        const QString passkey = setting(QStringLiteral("passkey"));
        QHash<std::int32_t, TPvLkPhotoServiceAccountRec> accounts;
        for (const TPvLkWebPhotoCopyRec& copy : copies) {
            if (!accounts.contains(copy.AccountId)) {
                TPvLkPhotoServiceAccountRec account;
                if (!store.GetServiceAccount(copy.AccountId, passkey, account, result))
                    account.AccountId = 0;
                if (result.Failed) {
                    why = result.Message;
                    return false;
                }
                accounts.insert(copy.AccountId, account);
            }
            CopyPiece piece{copy, accounts[copy.AccountId], {}};
            if (piece.Account.AccountId == 0)
                piece.Failure = QStringLiteral("No photo-service account has the id %1.").arg(copy.AccountId);
            pieces.append(piece);
        }
        return true;
    }

    // Signs the piece's account in and points the mapper at its service; false with the failure in
    // the action record.
    bool prepareCopy(IPvLkPhotoMapperIntf& m, const CopyPiece& piece, TPvLkTaskActionRec& action, QString& token)
    {
        if (!piece.Failure.isEmpty()) {
            fillFailure(action, 0, QStringLiteral("EPvException"), piece.Failure);
            return false;
        }
        const TPvLkPhotoServiceAuthenticateRec& auth = piece.Account.Authenticate;
        if (!checkSignIn(piece.Account.AccountId, auth, action, token))
            return false;
        TPvLkPhotoHostInfoRec host;
        host.ServiceId = piece.Account.ServiceId;
        host.AccountName = auth.UserName;
        host.AccountPassword = auth.Password;
        m.SetHostInfo(host);
        return true;
    }

    // The mapper's failure into the action record; true when its last call succeeded.
    static bool mapperSucceeded(IPvLkPhotoMapperIntf& m, TPvLkTaskActionRec& action)
    {
        if (!m.Failed())
            return true;
        m.GetExecutionStatus(action.ExecutionStatus);
        return false;
    }

    // Runs a request's pieces one after the other on a thread of their own; each reports its own end
    // (the abort once the task is cancelled) and the slot goes back after the last. A request with
    // no piece reports its empty completion at once.
    void runPieces(std::int32_t taskId, int count, std::function<void(IPvLkPhotoMapperIntf&, int, bool cancelled)> piece,
                   const std::function<void()>& empty)
    {
        if (count == 0) {
            empty();
            return m_manage.ReleaseSlot({});
        }
        startMapperJob(taskId, 0, QString(), QString(), [this, taskId, count, piece = std::move(piece)](IPvLkPhotoMapperIntf& m) {
            for (int i = 0; i < count; ++i)
                piece(m, i, isCancelled(taskId) || m_stop.load());
            m_manage.ReleaseSlot({});
        });
    }

    template <class Rec, class Event>
    void raise(Rec& complete, const Event& slot)
    {
        complete.TaskAction.TaskIntf = nullptr;
        if (auto h = eventOf(slot))
            h(complete);
    }

    // The store of the manager thread, or the reason it refused.
    pv::IntfPtr<IPvQjDBTask> storeOrWhy(QString& why)
    {
        try {
            return openStore();
        } catch (const pv::Exception& e) {
            why = e.message();
            return nullptr;
        }
    }

    // Deletes one web copy; true when it went.
    bool deleteCopy(IPvLkPhotoMapperIntf& m, const CopyPiece& piece, bool cancelled, TPvLkPMDeleteOnlinePhotoCompleteRec& c)
    {
        c.PhotoId = piece.Copy.PhotoId;
        c.WebAlbum = piece.Copy.TargetId;
        c.ServiceId = piece.Account.ServiceId;
        QString token;
        if (cancelled)
            FillAbortStatus(c.TaskAction);
        else if (prepareCopy(m, piece, c.TaskAction, token)) {
            m.DeletePhoto({piece.Copy.WebPhotoId, piece.Copy.WebAlbumId, token});
            c.Result = mapperSucceeded(m, c.TaskAction) ? 1 : 0;
        }
        raise(c, m_onDeleteOnline);
        return c.Result == 1;
    }

    // Each photo's web copies (of those flagged) are deleted, each reported; then the photo.
    void runDeleteLocal(const TPvLkPMDeleteLocalPhotoRec& r)
    {
        QString why;
        QList<CopyPiece> copies;
        QList<std::int32_t> flagged;
        for (const auto& p : r.Photos)
            if (p.DeleteOnline)
                flagged << p.PhotoId;
        if (!flagged.isEmpty()) {
            auto store = storeOrWhy(why);
            if (store)
                readCopies(*store->PhotoManager(), flagged, copies, why);
        }
        runPieces(r.TaskAction.TaskID, r.Photos.size(), [this, r, copies, why](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
            TPvLkPMDeleteLocalPhotoCompleteRec local;
            local.TaskAction = r.TaskAction;
            local.PhotoId = r.Photos[i].PhotoId;
            local.Deleted = 1;
            if (r.Photos[i].DeleteOnline && !why.isEmpty()) {
                fillFailure(local.TaskAction, 0, QStringLiteral("EPvException"), why);
                local.Deleted = 0;
            }
            for (const CopyPiece& piece : copies) {
                if (!r.Photos[i].DeleteOnline || piece.Copy.PhotoId != local.PhotoId)
                    continue;
                TPvLkPMDeleteOnlinePhotoCompleteRec c;
                c.TaskAction = r.TaskAction;
                if (!deleteCopy(m, piece, cancelled || isCancelled(r.TaskAction.TaskID), c) && local.Deleted) {
                    local.Deleted = 0;
                    local.TaskAction.ExecutionStatus = c.TaskAction.ExecutionStatus;
                }
            }
            if (cancelled && local.Deleted) {
                FillAbortStatus(local.TaskAction);
                local.Deleted = 0;
            }
            raise(local, m_onDeleteLocal);
        }, [this, r] {
            TPvLkPMDeleteLocalPhotoCompleteRec none;
            none.TaskAction = r.TaskAction;
            raise(none, m_onDeleteLocal);
        });
    }

    // Named web copies deleted one by one; each reports its end.
    void runDeleteOnline(const TPvLkPMDeleteOnlinePhotoRec& r)
    {
        QString why;
        QList<CopyPiece> copies;
        QList<std::int32_t> ids;
        for (const auto& p : r.Photos)
            ids << p.PhotoId;
        if (auto store = storeOrWhy(why))
            readCopies(*store->PhotoManager(), ids, copies, why);
        QList<CopyPiece> pieces;
        for (const auto& p : r.Photos) {
            CopyPiece piece{{}, {}, why};
            piece.Copy.PhotoId = p.PhotoId;
            piece.Copy.TargetId = p.WebAlbum;
            piece.Account.ServiceId = p.ServiceId;
            if (why.isEmpty())
                piece.Failure = QStringLiteral("No web copy of the photo %1 is stored for %2.").arg(p.PhotoId).arg(p.WebAlbum);
            for (const CopyPiece& c : copies)
                if (why.isEmpty() && c.Copy.PhotoId == p.PhotoId && c.Copy.TargetId == p.WebAlbum) {
                    piece = c;
                    break;
                }
            pieces << piece;
        }
        runPieces(r.TaskAction.TaskID, pieces.size(), [this, r, pieces](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
            TPvLkPMDeleteOnlinePhotoCompleteRec c;
            c.TaskAction = r.TaskAction;
            deleteCopy(m, pieces[i], cancelled, c);
        }, [this, r] {
            TPvLkPMDeleteOnlinePhotoCompleteRec none;
            none.TaskAction = r.TaskAction;
            raise(none, m_onDeleteOnline);
        });
    }

    // Runs one mapper call per copy and reports each copy's end through the event.
    void runCopies(const TPvLkTaskActionRec& action, const QList<CopyPiece>& pieces, std::int32_t targetOverride,
                   std::function<void(IPvLkPhotoMapperIntf&, const CopyPiece&, const QString& token)> call,
                   const TPvLkPMPhotoCopyCompleteEvent& slot)
    {
        runPieces(action.TaskID, pieces.size(), [this, action, pieces, targetOverride, call = std::move(call), &slot](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
            TPvLkPMPhotoCopyCompleteRec c;
            c.TaskAction = action;
            c.PhotoId = pieces[i].Copy.PhotoId;
            c.TargetId = targetOverride ? targetOverride : pieces[i].Copy.TargetId;
            QString token;
            if (cancelled)
                FillAbortStatus(c.TaskAction);
            else if (prepareCopy(m, pieces[i], c.TaskAction, token)) {
                call(m, pieces[i], token);
                c.Result = mapperSucceeded(m, c.TaskAction) ? 1 : 0;
            }
            raise(c, slot);
        }, [this, action, &slot] {
            TPvLkPMPhotoCopyCompleteRec none;
            none.TaskAction = action;
            raise(none, slot);
        });
    }

    // Every web copy of the photos gets the permissions.
    void runSetPhotoPerms(const TPvLkPMSetPhotoPermsRec& r)
    {
        QString why;
        QList<CopyPiece> pieces;
        if (auto store = storeOrWhy(why))
            readCopies(*store->PhotoManager(), r.PhotoIds, pieces, why);
        if (!why.isEmpty())
            for (const std::int32_t id : r.PhotoIds)
                pieces << failedPiece(id, why);
        const std::int32_t perms = r.Permission;
        runCopies(r.TaskAction, pieces, 0, [perms](IPvLkPhotoMapperIntf& m, const CopyPiece& piece, const QString& token) {
            TPvLkPAMSetPhotoPermsInfoRec info;
            info.PhotoId = piece.Copy.WebPhotoId;
            info.Token = token;
            info.View[0] = (perms & 2) ? 1 : 0;
            info.View[1] = (perms & 8) ? 1 : 0;
            info.View[2] = (perms & 4) ? 1 : 0;
            info.View[3] = (perms & 1) ? 1 : 0;
            info.Comment[3] = 1;
            info.AddMeta[3] = 1;
            m.SetPhotoPerms(info);
        }, m_onSetPerms);
    }

    // The photos' copies on the web album's account, one per photo, put into or taken out of it.
    void runAlbumMembership(const TPvLkPMAddPhotoToAlbumRec& r, bool add)
    {
        QString why;
        QList<CopyPiece> copies;
        QString albumWebId;
        std::int32_t accountId = 0;
        if (auto store = storeOrWhy(why)) {
            auto targets = store->PhotoManager();
            TPvQjExecResultRec result;
            accountId = targets->GetServiceAlbumAccount(r.Album, result);
            if (result.Failed)
                why = result.Message;
            else if (accountId <= 0)
                why = QStringLiteral("No web album has the id %1.").arg(r.Album);
            else if (readCopies(*targets, r.PhotoIds, copies, why))
                for (const CopyPiece& c : copies)
                    for (const TPvLkPhotoServiceAlbumRec& album : c.Account.Albums)
                        if (album.Id == r.Album)
                            albumWebId = album.AlbumId;
        }
        QList<CopyPiece> pieces;
        for (const std::int32_t id : r.PhotoIds) {
            CopyPiece piece = failedPiece(id, why.isEmpty() ? QStringLiteral("The photo %1 has no web copy at that album's service.").arg(id) : why);
            for (const CopyPiece& c : copies)
                if (why.isEmpty() && c.Copy.PhotoId == id && c.Account.AccountId == accountId) {
                    piece = c;
                    break;
                }
            pieces << piece;
        }
        runCopies(r.TaskAction, pieces, r.Album, [add, albumWebId](IPvLkPhotoMapperIntf& m, const CopyPiece& piece, const QString& token) {
            if (add)
                m.AddPhoto({token, piece.Copy.WebPhotoId, albumWebId});
            else
                m.RemovePhoto({piece.Copy.WebPhotoId, albumWebId, token});
        }, add ? m_onAddToAlbum : m_onRemoveFromAlbum);
    }

    // The account of an album request as a piece of its own; its failure when it cannot be read.
    CopyPiece accountPiece(std::int32_t accountId)
    {
        QString why;
        CopyPiece piece;
        if (auto store = storeOrWhy(why)) {
            TPvQjExecResultRec result;
            if (!store->PhotoManager()->GetServiceAccount(accountId, setting(QStringLiteral("passkey")), piece.Account, result))
                why = result.Failed ? result.Message : QStringLiteral("No photo-service account has the id %1.").arg(accountId);
        }
        piece.Failure = why;
        return piece;
    }

    void runAddAlbum(const TPvLkPMAddAlbumRec& r)
    {
        const CopyPiece piece = accountPiece(r.Account);
        runPieces(r.TaskAction.TaskID, 1, [this, r, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
            TPvLkPMAddAlbumCompleteRec c;
            c.TaskAction = r.TaskAction;
            c.Account = r.Account;
            QString token;
            if (cancelled)
                FillAbortStatus(c.TaskAction);
            else if (prepareCopy(m, piece, c.TaskAction, token)) {
                TPvLkPAMAddAlbumInfoRec info;
                info.UserName = piece.Account.Authenticate.UserName;
                info.Token = token;
                info.Title = r.Title;
                info.Description = r.Description;
                info.Location = r.Location;
                info.CommentingEnabled = r.CommentingEnabled != 0;
                info.Timestamp = r.Timestamp;
                info.Keywords = r.Keywords;
                TPvLkPAMAddAlbumResultRec added;
                m.AddAlbum(info, added);
                if (mapperSucceeded(m, c.TaskAction)) {
                    c.AlbumId = added.AlbumId;
                    c.URL = added.URL;
                    c.Title = r.Title;
                    c.Description = r.Description;
                }
            }
            raise(c, m_onAddAlbum);
        }, {});
    }

    void runDeleteAlbum(const TPvLkPMDeleteAlbumRec& r)
    {
        const CopyPiece piece = accountPiece(r.Account);
        runPieces(r.TaskAction.TaskID, 1, [this, r, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
            TPvLkPMDeleteAlbumCompleteRec c;
            c.TaskAction = r.TaskAction;
            c.Account = r.Account;
            QString token;
            if (cancelled)
                FillAbortStatus(c.TaskAction);
            else if (prepareCopy(m, piece, c.TaskAction, token)) {
                m.DeleteAlbum({r.AlbumId, token});
                c.Result = mapperSucceeded(m, c.TaskAction) ? 1 : 0;
            }
            raise(c, m_onDeleteAlbum);
        }, {});
    }

    // Each picture saved under a new name of its own in its folder, with the extension of the format
    // its bytes hold (never a name from the peer).
    void runDownloadPhoto(const TPvLkPMDownloadPhotoRec& r)
    {
        runPieces(r.TaskAction.TaskID, r.Photos.size(), [this, r](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
            const TPvLkPMPhotoInfoRec& photo = r.Photos[i];
            TPvLkPMDownloadPhotoCompleteRec c;
            c.TaskAction = r.TaskAction;
            c.PhotoId = photo.PhotoId;
            const QString scheme = QUrl(photo.URL).scheme().toLower();
            QByteArray data;
            if (cancelled) {
                FillAbortStatus(c.TaskAction);
            } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
                fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("Only http and https pictures are downloaded."));
            } else {
                int reported = -1;
                m.SetOnProgress([&](int& percent) {
                    if (percent <= reported)
                        return;
                    reported = percent;
                    TPvLkPMDownloadPhotoProgressRec p{photo.PhotoId, percent};
                    if (auto h = eventOf(m_onDownloadProgress))
                        h(p);
                });
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                m.DownloadToStream(photo.URL, buffer);
                buffer.close();
                m.SetOnProgress({});
                if (mapperSucceeded(m, c.TaskAction) && data.isEmpty())
                    fillFailure(c.TaskAction, 143, QStringLiteral("EPvException"), QStringLiteral("The downloaded photo is empty."));
            }
            if (c.TaskAction.ExecutionStatus.Success) {
                QString why;
                c.FileName = savePicture(data, photo.Folder, why);
                if (c.FileName.isEmpty())
                    fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), why);
                c.Saved = c.FileName.isEmpty() ? 0 : 1;
            }
            raise(c, m_onDownloadComplete);
        }, [this, r] {
            TPvLkPMDownloadPhotoCompleteRec none;
            none.TaskAction = r.TaskAction;
            raise(none, m_onDownloadComplete);
        });
    }

    // The photos of one web album at its service (the account's own photos for its default album);
    // false with the failure in the action record. Progress is reported only when it grows.
    static bool listAlbumPhotos(IPvLkPhotoMapperIntf& m, const QString& webAlbumId, const QString& token, const QString& userId,
                                const std::function<void(int)>& progress, TPvLkTaskActionRec& action, QList<TPvLkPMPhotoSimpleInfoRec>& out)
    {
        out.clear();
        int reported = -1;
        m.SetOnProgress([&](int& percent) {
            if (percent <= reported)
                return;
            reported = percent;
            if (progress)
                progress(percent);
        });
        if (webAlbumId == kDefaultAlbum) {
            TPvLkPAMSearchPhotoResultArray found;
            m.SearchPhoto({token, userId, QString(), QString()}, found);
            for (const TPvLkPAMSearchPhotoResultRec& p : found)
                out.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL, QString()});
        } else {
            TPvLkPAMGetPhotosResultArray photos;
            m.GetPhotos({webAlbumId, token}, photos);
            for (const TPvLkPAMGetPhotosResultRec& p : photos)
                out.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL, QString()});
        }
        m.SetOnProgress({});
        if (mapperSucceeded(m, action))
            return true;
        out.clear();
        return false;
    }

    static TPvLkPhotoListRec listedAlbum(std::int32_t localId, std::uint8_t flag, const QString& name, const QString& webAlbumId,
                                         const QList<TPvLkPMPhotoSimpleInfoRec>& photos)
    {
        TPvLkPhotoListRec album{localId, flag, name, webAlbumId, {}};
        for (const TPvLkPMPhotoSimpleInfoRec& p : photos)
            album.Photos.append({p.PhotoId, p.PhotoURL, 0});
        return album;
    }

    // Each selected album listed at its service in turn; the scan's one completion holds them all,
    // a failed album with its own failed status and no photos. The scan's state is its own. An
    // import goes on with the new photos of the albums listed.
    void runAlbumScan(const TPvLkPMGetAlbumPhotoInfoRec& r)
    {
        QList<CopyPiece> pieces; // the album's account, and its service id in Copy.WebAlbumId
        for (const TPvLkSelectedAlbumRec& album : r.Albums) {
            QString why;
            std::int32_t accountId = 0;
            if (auto store = storeOrWhy(why)) {
                TPvQjExecResultRec result;
                accountId = album.Type == 3 ? album.Id : store->PhotoManager()->GetServiceAlbumAccount(album.Id, result);
                if (result.Failed)
                    why = result.Message;
                else if (accountId <= 0)
                    why = QStringLiteral("No web album has the id %1.").arg(album.Id);
            }
            CopyPiece piece = why.isEmpty() ? accountPiece(accountId) : failedPiece(0, why);
            piece.Copy.TargetId = album.Id;
            piece.Copy.WebAlbumId = kDefaultAlbum;
            for (const TPvLkPhotoServiceAlbumRec& a : piece.Account.Albums)
                if (album.Type != 3 && a.Id == album.Id)
                    piece.Copy.WebAlbumId = a.AlbumId;
            pieces << piece;
        }
        auto scan = std::make_shared<TPvLkPMGetAlbumPhotoInfoCompleteRec>();
        scan->TaskAction = r.TaskAction;
        scan->Option2 = r.Option2;
        scan->Option1 = r.Option1;
        const bool import = r.TaskAction.ActionCode == kActionImportAlbum;
        runPieces(r.TaskAction.TaskID, pieces.size(), [this, r, pieces, scan, import](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
            const CopyPiece& piece = pieces[i];
            TPvLkPMAlbumPhotoInfoRec album;
            album.TaskAction = r.TaskAction;
            album.ServiceId = piece.Account.ServiceId;
            album.LocalAlbumId = piece.Copy.TargetId;
            album.AlbumFlag = r.Albums[i].Type;
            album.AccountName = piece.Account.Authenticate.UserName;
            album.WebAlbumId = piece.Copy.WebAlbumId;
            QString token;
            if (cancelled) {
                FillAbortStatus(album.TaskAction);
            } else if (prepareCopy(m, piece, album.TaskAction, token)) {
                const auto progress = [&](int percent) {
                    TPvLkPMGetAlbumPhotoInfoProgressRec p{album.ServiceId, album.LocalAlbumId, album.AlbumFlag, percent};
                    if (auto h = eventOf(m_onAlbumScanProgress))
                        h(p);
                };
                listAlbumPhotos(m, album.WebAlbumId, token, piece.Account.UserId, progress, album.TaskAction, album.Photos);
            }
            if (import && !cancelled && !album.TaskAction.ExecutionStatus.Success) {
                // an album that cannot be listed begins and ends at once
                TPvLkPMSingleImportAlbumPhotoBeginRec begin{0, 0, album.LocalAlbumId, std::uint8_t(album.AlbumFlag)};
                raiseRec(begin, m_onImportAlbumBegin);
                TPvLkPMSingleImportAlbumPhotoEndRec end{album.LocalAlbumId, std::uint8_t(album.AlbumFlag)};
                raiseRec(end, m_onImportAlbumEnd);
            }
            album.PhotoCount = album.Photos.size();
            scan->Total += album.PhotoCount;
            scan->Albums.append(album);
            if (i == pieces.size() - 1)
                endScan(r, *scan, pieces);
        }, [this, r, scan, pieces] { endScan(r, *scan, pieces); });
    }

    template <class Rec, class Event>
    void raiseRec(Rec& rec, const Event& slot)
    {
        if (auto h = eventOf(slot))
            h(rec);
    }

    // The scan's end: its completion, or for an import the total and the first album's downloads.
    void endScan(const TPvLkPMGetAlbumPhotoInfoRec& r, TPvLkPMGetAlbumPhotoInfoCompleteRec& scan, const QList<CopyPiece>& pieces)
    {
        if (r.TaskAction.ActionCode != kActionImportAlbum)
            return raise(scan, m_onAlbumScan);
        std::int32_t total = scan.Total;
        raiseRec(total, m_onTotalInAlbums);
        auto run = std::make_shared<DownloadRun>();
        run->Action = r.TaskAction;
        QList<TPvLkPhotoListRec> albums;
        for (int i = 0; i < scan.Albums.size() && i < pieces.size(); ++i) {
            const TPvLkPMAlbumPhotoInfoRec& a = scan.Albums[i];
            if (!a.TaskAction.ExecutionStatus.Success)
                continue;
            albums.append(listedAlbum(a.LocalAlbumId, std::uint8_t(a.AlbumFlag), QString(), a.WebAlbumId, a.Photos));
            run->Accounts.append(pieces[i].Account);
        }
        startDownloads(run, BuildDownloadPack(albums, r.Option1, r.Option2));
    }

    // Marks the pack's new photos (a store that refuses ends the request with its message) and
    // starts the first album.
    void startDownloads(const std::shared_ptr<DownloadRun>& run, TPvLkPackPhotoDownloadRec pack)
    {
        if (!pack.Albums.isEmpty() && !isCancelled(run->Action.TaskID)) {
            QString why;
            TPvQjExecResultRec result;
            if (auto store = storeOrWhy(why))
                store->PhotoManager()->MarkPhotosToDownload(pack, result);
            if (result.Failed)
                why = result.Message;
            if (!why.isEmpty()) {
                fillFailure(run->Action, 0, QStringLiteral("EPvException"), why);
                pack.Albums.clear();
            }
        }
        {
            std::lock_guard<std::mutex> lock(run->Lock);
            run->Pack = pack;
        }
        nextAlbum(run);
    }

    // The next album with photos to fetch: its begin, then one queued download per new photo; an
    // album without any ends at once. After the last album (or once the request is cancelled) the
    // request ends.
    void nextAlbum(const std::shared_ptr<DownloadRun>& run)
    {
        const bool backup = run->Action.ActionCode == kActionBackup;
        for (;;) {
            const bool stopped = isCancelled(run->Action.TaskID) || m_stop.load();
            TPvLkPhotoListRec album;
            TPvLkPhotoServiceAccountRec account;
            bool last = false;
            {
                std::lock_guard<std::mutex> lock(run->Lock);
                if (run->Finished)
                    return;
                last = stopped || run->Next >= run->Pack.Albums.size();
                if (last) {
                    run->Finished = true;
                } else {
                    album = run->Pack.Albums[run->Next];
                    account = run->Accounts.value(run->Next);
                }
            }
            if (last)
                return finishDownloads(run, stopped);
            std::vector<std::unique_ptr<ImportPhotoEntry>> entries;
            auto shared = std::make_shared<TPvLkPhotoServiceAccountRec>(account);
            for (const TPvLkPhotoDownloadInfoRec& photo : album.Photos) {
                if (!photo.Download)
                    continue;
                auto e = std::make_unique<ImportPhotoEntry>();
                e->Kind = kKindImportPhoto;
                e->TaskId = run->Action.TaskID;
                e->SubTaskId = newId();
                TPvLkPMImportPhotoRec& q = e->Request;
                q.TaskAction = run->Action;
                q.ThumbnailOnly = run->Pack.Option1;
                q.LocalAlbumId = album.AlbumId;
                q.AlbumFlag = album.AlbumFlag;
                q.AlbumName = album.AlbumName;
                q.WebAlbumId = album.WebAlbumId;
                q.PhotoId = photo.Key;
                q.PhotoURL = photo.URL;
                q.ServiceId = account.ServiceId;
                q.AccountId = account.AccountId;
                e->Run = run;
                e->Account = shared;
                entries.push_back(std::move(e));
            }
            {
                std::lock_guard<std::mutex> lock(run->Lock);
                run->Queued += entries.size();
                run->Next += 1;
                run->Outstanding = entries.size();
            }
            TPvLkPMSingleImportAlbumPhotoBeginRec begin{std::int32_t(album.Photos.size()), std::int32_t(entries.size()), album.AlbumId,
                                                        album.AlbumFlag};
            raiseRec(begin, backup ? m_onBackupAlbumBegin : m_onImportAlbumBegin);
            if (entries.empty()) {
                TPvLkPMSingleImportAlbumPhotoEndRec end{album.AlbumId, album.AlbumFlag};
                raiseRec(end, backup ? m_onBackupAlbumEnd : m_onImportAlbumEnd);
                continue;
            }
            for (auto& e : entries)
                m_manage.AddFirst(std::move(e)); // taken from the end: the photos run in their order
            return;
        }
    }

    // One photo of an album run is done (stored, failed or aborted): the album ends after its last.
    void albumPhotoDone(const std::shared_ptr<DownloadRun>& run, const TPvLkPMImportPhotoRec& photo)
    {
        {
            std::lock_guard<std::mutex> lock(run->Lock);
            if (--run->Outstanding > 0)
                return;
        }
        TPvLkPMSingleImportAlbumPhotoEndRec end{photo.LocalAlbumId, std::uint8_t(photo.AlbumFlag)};
        raiseRec(end, run->Action.ActionCode == kActionBackup ? m_onBackupAlbumEnd : m_onImportAlbumEnd);
        nextAlbum(run);
    }

    void finishDownloads(const std::shared_ptr<DownloadRun>& run, bool aborted)
    {
        TPvLkTaskActionRec action = run->Action;
        if (aborted)
            FillAbortStatus(action);
        std::int32_t queued = 0;
        {
            std::lock_guard<std::mutex> lock(run->Lock);
            queued = run->Queued;
        }
        if (!run->Backup) {
            TPvLkPMImportAlbumPhotoCompleteRec done{action, queued};
            return raise(done, m_onImportAlbums);
        }
        TPvLkPMBackupPhotoAccountEndRec end{action, queued};
        raise(end, m_onBackupAccountEnd);
        nextBackupAccount(run->Backup);
    }

    static TPvLkPMImportPhotoCompleteRec importReport(const TPvLkPMImportPhotoRec& r)
    {
        TPvLkPMImportPhotoCompleteRec c;
        c.TaskAction = r.TaskAction;
        c.PhotoURL = r.PhotoURL;
        c.Album = {r.LocalAlbumId, r.AlbumName, std::uint8_t(r.AlbumFlag)};
        c.ServiceId = r.ServiceId;
        c.ThumbnailOnly = r.ThumbnailOnly;
        return c;
    }

    // The photo's end: its event, and its count in its album.
    void finishImportPhoto(TPvLkPMImportPhotoCompleteRec& c, const TPvLkPMImportPhotoRec& r, const std::shared_ptr<DownloadRun>& run)
    {
        if (!c.TaskAction.ExecutionStatus.Success)
            c.NewId = -1;
        raise(c, r.TaskAction.ActionCode == kActionBackup ? m_onBackupPhoto : m_onImportPhoto);
        if (run)
            albumPhotoDone(run, r);
    }

    // One photo fetched from its service (its details, then its picture or thumbnail) and stored.
    void runImportPhoto(ImportPhotoEntry& e)
    {
        const TPvLkPMImportPhotoRec r = e.Request;
        const std::shared_ptr<DownloadRun> run = e.Run;
        CopyPiece piece;
        if (e.Account)
            piece.Account = *e.Account;
        else if (!isCancelled(e.TaskId))
            piece = accountPiece(r.AccountId);
        runPieces(e.TaskId, 1, [this, r, run, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
            TPvLkPMImportPhotoCompleteRec c = importReport(r);
            QString token;
            if (cancelled)
                FillAbortStatus(c.TaskAction);
            else if (prepareCopy(m, piece, c.TaskAction, token))
                fetchImportedPhoto(m, r, token, c);
            finishImportPhoto(c, r, run);
        }, {});
    }

    void fetchImportedPhoto(IPvLkPhotoMapperIntf& m, const TPvLkPMImportPhotoRec& r, const QString& token, TPvLkPMImportPhotoCompleteRec& c)
    {
        TPvLkPAMGetPhotoResultRec info;
        m.GetPhoto({r.AlbumName, r.WebAlbumId, r.PhotoId, token}, info);
        QString address = r.PhotoURL;
        // the details only improve the photo: without them its shown address is fetched
        if (!m.Failed()) {
            c.Title = info.Title;
            c.Description = info.Description;
            c.Format = info.Format;
            c.Tags = info.Tags;
            const QString better = r.ThumbnailOnly && !info.URL2.isEmpty() ? info.URL2 : info.PhotoURL;
            if (!better.isEmpty())
                address = better;
        }
        c.PhotoURL = address;
        const QString scheme = QUrl(address).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("Only http and https pictures are downloaded."));
        QByteArray data;
        {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            m.DownloadToStream(address, buffer);
        }
        if (!mapperSucceeded(m, c.TaskAction))
            return;
        if (data.isEmpty())
            return fillFailure(c.TaskAction, 143, QStringLiteral("EPvException"), QStringLiteral("The downloaded photo is empty."));
        try {
            pv::IntfPtr<IPvLkGraphics> graphics = newGraphics();
            const auto extOf = [&](QByteArray bytes) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                QString ext;
                graphics->GetStreamFormatExt(&buffer, ext);
                return ext.toLower();
            };
            const QString ext = extOf(data);
            if (!PvPhotoFileName::IsSafeExtension(ext))
                throw pv::Exception(QStringLiteral("The download is not a picture."));
            QByteArray thumbnail = data;
            {
                QBuffer buffer(&thumbnail);
                buffer.open(QIODevice::ReadWrite);
                QString format;
                graphics->FitImageStreamInPlaceEx(100, 100, format, &buffer, false);
            }
            const QString thumbExt = extOf(thumbnail);
            if (thumbnail.isEmpty() || !PvPhotoFileName::IsSafeExtension(thumbExt))
                throw pv::Exception(QStringLiteral("No thumbnail could be made of the photo."));
            TPvLkImportedPhotoInfoRec photo;
            photo.ThumbnailOnly = r.ThumbnailOnly;
            photo.Title = c.Title;
            photo.Description = c.Description;
            photo.Format = c.Format;
            photo.PhotoURL = address;
            photo.PhotoURLHash = addressHash(address);
            for (const QString& tag : c.Tags)
                photo.Tags.append({tag, 1});
            photo.ThumbnailExt = thumbExt;
            photo.AlbumId = r.LocalAlbumId;
            photo.AlbumFlag = std::uint8_t(r.AlbumFlag);
            photo.ServiceId = r.ServiceId;
            photo.WebPhotoId = r.PhotoId;
            photo.Thumbnail = thumbnail;
            if (!r.ThumbnailOnly) {
                photo.OriginalExt = ext;
                photo.Original = data;
                photo.OriginalHash = sha1Hex(data);
            }
            TPvQjExecResultRec result;
            std::int64_t id = 0;
            {
                // photos of one album arrive together: their tags and shared pictures are written one at a time
                std::lock_guard<std::mutex> lock(m_importLock);
                id = openStore()->PhotoManager()->SaveImportedPhoto(photo, result);
            }
            if (result.Failed || id <= 0)
                throw pv::Exception(result.Failed ? result.Message : QStringLiteral("The photo could not be stored."));
            c.NewId = static_cast<std::int32_t>(id);
            c.PhotoURLHash = photo.PhotoURLHash;
            c.ThumbnailExt = QLatin1Char('.') + thumbExt;
            c.OriginalExt = photo.OriginalExt.isEmpty() ? QString() : QLatin1Char('.') + photo.OriginalExt;
            c.Thumbnail = thumbnail;
            c.Original = photo.Original;
            c.OriginalHash = photo.OriginalHash;
        } catch (const pv::Exception& ex) {
            fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), ex.message());
        }
    }

    // The next account of a backup, or the backup's end after the last. While the manager shuts
    // down the accounts left end at once, each with its abort.
    void nextBackupAccount(const std::shared_ptr<BackupRun>& run)
    {
        for (;;) {
            int i = 0;
            {
                std::lock_guard<std::mutex> lock(run->Lock);
                i = run->Next++;
            }
            if (i >= run->Request.Accounts.size()) {
                if (auto h = eventOf(m_onBackupEnd))
                    h();
                return;
            }
            if (i == 0)
                if (auto h = eventOf(m_onBackupBegin))
                    h();
            if (!m_stop.load()) {
                auto entry = std::make_unique<BackupAccountEntry>();
                entry->Kind = kKindBackupAccount;
                entry->TaskId = run->Request.TaskAction.TaskID;
                entry->SubTaskId = newId();
                entry->Run = run;
                entry->Index = i;
                m_manage.AddFirst(std::move(entry));
                return;
            }
            endBackupAccount(run, i, false);
        }
    }

    // An account that ends before its albums are listed: its begin, no photos, its end (with the
    // abort, or the failure in action); the next account follows when goOn is set.
    void endBackupAccount(const std::shared_ptr<BackupRun>& run, int i, bool goOn, TPvLkTaskActionRec action = {}, bool begun = false)
    {
        if (!begun) {
            TPvLkPMBackupPhotoAccountBeginRec begin{run->Request.Accounts[i].AccountId};
            raiseRec(begin, m_onBackupAccountBegin);
        }
        if (action.TaskID == 0) {
            action = run->Request.TaskAction;
            FillAbortStatus(action);
        }
        TPvLkPMPreparePhotoToDownloadRec none;
        raiseRec(none, m_onPrepareDownload);
        TPvLkPMBackupPhotoAccountEndRec end{action, 0};
        raise(end, m_onBackupAccountEnd);
        if (goOn)
            nextBackupAccount(run);
    }

    // One account of a backup: signed in, its selected albums listed (or taken as the caller knew
    // them), then their new photos album by album.
    void runBackupAccount(BackupAccountEntry& e)
    {
        const std::shared_ptr<BackupRun> backup = e.Run;
        const int index = e.Index;
        const TPvLkPMPhotoAccountInfoRec account = backup->Request.Accounts[index];
        TPvLkPMBackupPhotoAccountBeginRec begin{account.AccountId};
        raiseRec(begin, m_onBackupAccountBegin);
        if (isCancelled(e.TaskId)) {
            endBackupAccount(backup, index, true, {}, true);
            return m_manage.ReleaseSlot({});
        }
        const CopyPiece piece = accountPiece(account.AccountId);
        runPieces(e.TaskId, 1, [this, backup, index, account, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
            TPvLkTaskActionRec action = backup->Request.TaskAction;
            QString token;
            if (cancelled) {
                FillAbortStatus(action);
                return endBackupAccount(backup, index, true, action, true);
            }
            if (!prepareCopy(m, piece, action, token))
                return endBackupAccount(backup, index, true, action, true);
            QList<TPvLkPhotoListRec> albums;
            std::int32_t listed = 0;
            if (!account.Known.isEmpty()) {
                for (int i = 0; i < account.Known.size() && i < account.Albums.size(); ++i) {
                    const TPvLkSelectedAlbumRec& sel = account.Albums[i];
                    albums.append(listedAlbum(sel.Id, sel.Type, sel.Name, account.Known[i].AlbumId, account.Known[i].Photos));
                    listed += account.Known[i].Photos.size();
                }
            } else if (!listBackupAlbums(m, piece.Account, account.Albums, token, action, albums, listed)) {
                return endBackupAccount(backup, index, true, action, true);
            }
            TPvLkPMPreparePhotoToDownloadRec prepare{listed};
            raiseRec(prepare, m_onPrepareDownload);
            auto run = std::make_shared<DownloadRun>();
            run->Action = backup->Request.TaskAction;
            run->Backup = backup;
            for (int i = 0; i < albums.size(); ++i)
                run->Accounts.append(piece.Account);
            startDownloads(run, BuildDownloadPack(albums, backup->Request.Option1, backup->Request.Option2));
        }, {});
    }

    // The account's selected albums listed one by one, with the list's progress over all of them
    // (100 at once when there is none); false with the failure in action.
    bool listBackupAlbums(IPvLkPhotoMapperIntf& m, const TPvLkPhotoServiceAccountRec& account, const QList<TPvLkSelectedAlbumRec>& selected,
                          const QString& token, TPvLkTaskActionRec& action, QList<TPvLkPhotoListRec>& albums, std::int32_t& listed)
    {
        int reported = -1;
        const auto report = [&](int percent) {
            if (percent <= reported)
                return;
            reported = percent;
            TPvLkPMDownloadPhotoListProgressRec p{0, percent};
            raiseRec(p, m_onListProgress);
        };
        const int count = selected.size();
        for (int i = 0; i < count; ++i) {
            const TPvLkSelectedAlbumRec& sel = selected[i];
            QString webAlbumId = sel.Type == 3 || sel.Type == 4 ? kDefaultAlbum : QString();
            for (const TPvLkPhotoServiceAlbumRec& a : account.Albums)
                if (sel.Type != 3 && a.Id == sel.Id)
                    webAlbumId = a.AlbumId;
            if (webAlbumId.isEmpty()) {
                fillFailure(action, 0, QStringLiteral("EPvException"), QStringLiteral("No web album has the id %1.").arg(sel.Id));
                return false;
            }
            QList<TPvLkPMPhotoSimpleInfoRec> photos;
            if (!listAlbumPhotos(m, webAlbumId, token, account.UserId, [&](int p) { report((i * 100 + p) / count); }, action, photos))
                return false;
            report((i + 1) * 100 / count);
            albums.append(listedAlbum(sel.Id, sel.Type, sel.Name, webAlbumId, photos));
            listed += photos.size();
        }
        report(100);
        return true;
    }

    static TPvLkPMBlogDownloadCompleteRec blogDownloadReport(const TPvLkPMBlogDownloadRec& r, int i)
    {
        TPvLkPMBlogDownloadCompleteRec c;
        c.TaskAction = r.TaskAction;
        c.URL = i < r.Pictures.size() ? r.Pictures[i].URL : QString();
        c.Value1 = r.Value1;
        c.Flag1 = r.Flag1;
        c.Flag2 = r.Flag2;
        return c;
    }

    // Each picture of a blog post: its address checked, then the photo stored from it before (when
    // reuse is asked for) or its bytes saved into the picture's file.
    void runBlogDownload(const TPvLkPMBlogDownloadRec& r)
    {
        runPieces(r.TaskAction.TaskID, r.Pictures.size(), [this, r](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
            const TPvLkPMDownloadPhotoInfoRec& picture = r.Pictures[i];
            TPvLkPMBlogDownloadCompleteRec c = blogDownloadReport(r, i);
            const QString scheme = QUrl(picture.URL).scheme().toLower();
            if (cancelled) {
                FillAbortStatus(c.TaskAction);
                return raise(c, m_onBlogDownload);
            }
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
                fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("Only http and https pictures are downloaded."));
                return raise(c, m_onBlogDownload);
            }
            TPvLkPAMURLValidRec check;
            check.URL = picture.URL;
            check.ReturnText = picture.CheckText;
            if (!m.CheckURLValid(check) || !mapperSucceeded(m, c.TaskAction)) {
                if (c.TaskAction.ExecutionStatus.Success)
                    fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("The picture's address cannot be reached."));
                return raise(c, m_onBlogDownload);
            }
            const QString verified = picture.URL;
            try {
                TPvQjExecResultRec result;
                const std::int64_t existing = openStore()->Photo()->FindPhotoByKey(addressHash(verified), result);
                if (result.Failed)
                    throw pv::Exception(result.Message);
                if (existing > 0 && r.Reuse) {
                    c.ExistingId = static_cast<std::int32_t>(existing);
                    c.VerifiedURL = verified;
                    c.Done = 1;
                    return raise(c, m_onBlogDownload);
                }
            } catch (const pv::Exception& e) {
                fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), e.message());
                return raise(c, m_onBlogDownload);
            }
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            m.DownloadToStream(verified, buffer);
            buffer.close();
            if (!mapperSucceeded(m, c.TaskAction))
                return raise(c, m_onBlogDownload);
            if (data.isEmpty()) {
                fillFailure(c.TaskAction, 143, QStringLiteral("EPvException"), QStringLiteral("The downloaded photo is empty."));
                return raise(c, m_onBlogDownload);
            }
            QString why;
            const QFileInfo target(picture.LocalFile);
            c.SavedFile = savePicture(data, target.absolutePath(), why, target.completeBaseName());
            if (c.SavedFile.isEmpty()) {
                fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), why);
                return raise(c, m_onBlogDownload);
            }
            c.VerifiedURL = verified;
            c.Hash = sha1Hex(data);
            c.Done = 1;
            raise(c, m_onBlogDownload);
        }, [this, r] {
            TPvLkPMBlogDownloadCompleteRec none = blogDownloadReport(r, 0);
            raise(none, m_onBlogDownload);
        });
    }

    // Writes a picture as a new file in the folder (made when missing); empty with the reason.
    // With a base name the file is that name (replaced when it exists) with the picture's extension.
    static QString savePicture(const QByteArray& data, const QString& folder, QString& why, const QString& baseName = QString())
    {
        QString ext;
        try {
            QByteArray copy = data;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            newGraphics()->GetStreamFormatExt(&buffer, ext);
        } catch (const pv::Exception& e) {
            why = e.message();
            return {};
        }
        ext = ext.toLower();
        if (!PvPhotoFileName::IsSafeExtension(ext)) {
            why = QStringLiteral("The download is not a picture.");
            return {};
        }
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            why = QStringLiteral("The folder %1 cannot be made.").arg(folder);
            return {};
        }
        const QString name = baseName.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : baseName;
        const QString file = QDir(folder).filePath(name + QLatin1Char('.') + ext);
        QFile out(file);
        if (!out.open(baseName.isEmpty() ? QIODevice::NewOnly : QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size()
            || !out.flush()) {
            why = out.errorString();
            out.close();
            QFile::remove(file);
            return {};
        }
        return file;
    }

    // The sign-in may wait for a verification code, so it runs beside the manager loop.
    void runVerifyGoogleAccount(VerifyGoogleAccountEntry& e)
    {
        const auto r = e.Request;
        const auto finish = [this](bool verified) {
            if (auto h = eventOf(m_onVerifyGoogleAccount))
                h(verified);
            m_manage.ReleaseSlot({});
        };
        if (isCancelled(r.TaskAction.TaskID))
            return finish(false);
        startMapperJob(r.TaskAction.TaskID, 0, QString(), QString(), [this, r, finish](IPvLkPhotoMapperIntf&) {
            TPvLkTaskActionRec action = r.TaskAction;
            QString token;
            finish(checkSignIn(r.CallerTag, r.Authenticate, action, token));
        });
    }

    void runLogin(const TPvLkPMLoginRec& r)
    {
        TPvLkPMLoginCompleteRec c;
        c.TaskAction = r.TaskAction;
        if (isCancelled(r.TaskAction.TaskID)) {
            FillAbortStatus(c.TaskAction);
            return completeRequest(c, m_onLogin);
        }
        QString frob;
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            frob = m_prepareLoginToken;
        }
        startMapperJob(r.TaskAction.TaskID, r.ServiceId, r.UserName, r.Password, [this, r, frob](IPvLkPhotoMapperIntf& m) {
            TPvLkPMLoginCompleteRec done;
            done.TaskAction = r.TaskAction;
            TPvLkPAMGetTokenResultRec token;
            m.GetToken({r.UserName, r.Password, frob}, token);
            if (!m.Failed()) {
                done.Token = token.Token;
                done.UserId = token.UserId;
                done.UserName = r.UserName.isEmpty() ? token.UserName : r.UserName;
                if (done.UserId.isEmpty()) {
                    TPvLkPAMGetUploadStatusResultRec status;
                    m.GetUploadStatus(token.Token, status);
                    done.UserId = status.UserId;
                    done.UserName = status.UserName;
                    done.UploadLimit = status.UploadLimit;
                    done.UploadUsed = status.UploadUsed;
                }
            }
            if (m.Failed()) {
                TPvLkPMLoginCompleteRec failed;
                failed.TaskAction = r.TaskAction;
                m.GetExecutionStatus(failed.TaskAction.ExecutionStatus);
                done = failed;
            }
            completeRequest(done, m_onLogin);
        });
    }

    void runAlbumList(const TPvLkPMGetAlbumAndGroupListRec& r)
    {
        TPvLkPMGetAlbumAndGroupListCompleteRec c;
        c.TaskAction = r.TaskAction;
        if (isCancelled(r.TaskAction.TaskID)) {
            FillAbortStatus(c.TaskAction);
            return completeRequest(c, m_onAlbumList);
        }
        const TPvLkPhotoServiceAuthenticateRec& auth = r.Authenticate;
        startMapperJob(r.TaskAction.TaskID, r.ServiceId, auth.UserName, auth.Password, [this, r](IPvLkPhotoMapperIntf& m) {
            TPvLkPMGetAlbumAndGroupListCompleteRec done;
            done.TaskAction = r.TaskAction;
            QString token;
            if (!checkSignIn(r.AccountId, r.Authenticate, done.TaskAction, token))
                return completeRequest(done, m_onAlbumList);
            TPvLkPAMGetListResultRec list;
            m.GetList({r.UserId, token, r.Authenticate.UserName}, list);
            if (m.Failed()) {
                m.GetExecutionStatus(done.TaskAction.ExecutionStatus);
                return completeRequest(done, m_onAlbumList);
            }
            for (const TPvLkPAMAlbumListItemRec& a : list.Albums) {
                TPvLkPMAlbumInfoRec album{a.Owner, a.AlbumId, a.Title, a.Description, a.PhotoCount, a.URL, a.Flag, {}};
                for (const TPvLkPAMGetPhotosResultRec& p : a.Photos)
                    album.Photos.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL, p.Description});
                done.Albums.append(album);
            }
            done.Tags = list.Tags;
            // groups are a bonus: a service without them, or a failed call, leaves the list empty
            TPvLkPAMGetPublicGroupsResultArray groups;
            m.GetPublicGroups({r.UserId, token}, groups);
            if (!m.Failed())
                for (const TPvLkPAMGetPublicGroupsResultRec& g : groups)
                    done.Groups.append({g.GroupId, g.Name, g.Description});
            completeRequest(done, m_onAlbumList);
        });
    }


    void runFTPDirectories(FTPDirectoriesEntry& e)
    {
        TPvLkFTPGetDirectoriesInfoRec request;
        request.TaskAction = e.Request.TaskAction;
        request.HostInfo = {e.Request.Host, e.Request.Port, e.Request.UserName, e.Request.Password,
                            std::uint8_t(e.Request.Options & 1), setting(QStringLiteral("ca"))};
        request.RemoteFolder = e.Request.StartFolder.isEmpty() ? QStringLiteral("/") : e.Request.StartFolder;
        const auto finish = [this](TPvLkFTPGetDirectoriesCompleteRec& c) {
            TPvLkPMGetFTPDirectoriesCompleteRec out;
            out.TaskAction = c.TaskAction;
            out.TaskAction.TaskIntf = nullptr;
            out.Value = c.Done;
            out.CurrentFolder = c.CurrentFolder;
            for (const TPvDirectoryInfoRec& d : c.Entries)
                out.Folders.append({d.Name, d.Size, std::uint8_t(d.IsDirectory ? 1 : 0)});
            if (auto h = eventOf(m_onFTPDirectories))
                h(out);
            m_manage.ReleaseSlot({});
        };
        if (isCancelled(e.TaskId)) {
            TPvLkFTPGetDirectoriesCompleteRec c;
            c.TaskAction = request.TaskAction;
            FillAbortStatus(c.TaskAction);
            return finish(c);
        }
        TPvLkPMFTPTaskEventRec events;
        events.OnTaskStatus = [this](TPvLkTaskActionRec& a) { taskStatus(a); };
        events.OnGetDirectoriesComplete = finish;
        startTask(2, &request, events, e.TaskId, e.SubTaskId);
    }

    // Runs one FTP upload, or takes over the one whose task was started while the upload before
    // transferred, and waits for its end: the upload queue has one slot. Meanwhile it has the next
    // ones read and the next task started; the result is stored and reported behind, in order.
    void runUpload(FTPUploadEntry& e)
    {
        TPvLkFTPUploadPhotoCompleteRec c;
        const UploadOrigin origin = originOf(e.Request);
        std::future<TPvLkFTPUploadPhotoCompleteRec> result;
        if (m_started && m_started->Entry == &e && m_started->SubTaskId == e.SubTaskId) {
            result = std::move(m_started->Result); // started while the one before transferred
            m_started.reset();
        } else {
            dropStarted();
            if (!origin.PhotoUpload)
                m_finisher->Wait(); // what earlier uploads put on the target is looked up in the store
            if (!isCancelled(e.TaskId) && !m_stop.load()
                && finishedMeanwhile(origin, e.Request.TaskAction, e.Request.PhotoId, e.Request.FTPTargetId, PvPhotoUploadMethod::FTP))
                return m_upload.ReleaseSlot({});
            QString copyFailure;
            if (!isCancelled(e.TaskId) && !m_stop.load() && e.Request.LocalFile.isEmpty())
                e.Request.LocalFile = runningBytes(e, copyFailure);
            if (isCancelled(e.TaskId) || m_stop.load() || !copyFailure.isEmpty()) {
                c.TaskAction = e.Request.TaskAction;
                c.PhotoId = e.Request.PhotoId;
                c.FTPTargetId = e.Request.FTPTargetId;
                if (copyFailure.isEmpty())
                    FillAbortStatus(c.TaskAction);
                else
                    fillFailure(c.TaskAction, 20, QStringLiteral("EPvException"), copyFailure);
            } else {
                result = startUpload(e.Request, e.TaskId, e.SubTaskId, {});
            }
        }
        if (result.valid()) {
            e.Request.Data = QByteArray(); // the task holds the bytes while it sends them
            prepareNextUploads();
            startNextUpload();
            c = result.get(); // every FTP upload task ends with its completion
        }
        TPvLkPMUploadPhotoCompleteRec out;
        out.TaskAction = e.Request.TaskAction; // the request's record (the task writes its own code)
        out.TaskAction.ExecutionStatus = c.TaskAction.ExecutionStatus;
        out.TaskAction.TaskState = c.TaskAction.TaskState;
        out.PhotoId = c.PhotoId;
        out.TargetId = c.FTPTargetId;
        TPvLkPhotoPostRec post;
        const bool uploaded = c.Uploaded && out.TaskAction.ExecutionStatus.Success;
        if (uploaded) {
            post.PhotoId = c.PhotoId;
            post.WebAddress = c.PublicAddress;
            post.WebAddressHash = addressHash(c.PublicAddress);
            post.TargetId = c.FTPTargetId;
            post.UploadMethod = PvPhotoUploadMethod::FTP;
            if (!origin.OriginalSize)
                post.PhotoHash = origin.PhotoHash;
        }
        finishFTPUploadLater(origin, out, post, uploaded, c.PublicAddress);
        m_upload.ReleaseSlot({});
    }

    // Starts an FTP upload task; its completion comes through the future. The task begins once the
    // turns are open. Upload thread only.
    std::future<TPvLkFTPUploadPhotoCompleteRec> startUpload(const TPvLkPMFTPUploadPhotoRec& request, std::int32_t taskId,
                                                            std::int32_t subTaskId, const QList<std::shared_ptr<PvFTPTask::Turn>>& waitFor,
                                                            pv::IntfPtr<IPvTaskThread>* task = nullptr)
    {
        auto ended = std::make_shared<std::promise<TPvLkFTPUploadPhotoCompleteRec>>();
        auto end = std::make_shared<PvFTPTask::Turn>();
        TPvLkPMFTPTaskEventRec events;
        events.OnTaskStatus = [this](TPvLkTaskActionRec& a) { taskStatus(a); };
        // the upload after this one may begin as soon as this one has put its connection back
        events.OnUploadPhotoComplete = [ended, end](TPvLkFTPUploadPhotoCompleteRec& done) {
            ended->set_value(done);
            end->Open();
        };
        TPvLkPMFTPUploadPhotoRec running = request;
        running.Data = QByteArray(); // the task holds the bytes, and only while it sends them
        events.OnUploadPhotoProgress = [this, running](TPvLkFTPUploadPhotoProgressRec& p, std::int32_t percent) {
            TPvLkPMUploadPhotoProgressRec out{p.FileName, p.Value1, percent, p.OriginalSize, p.Value2};
            if (auto h = eventOf(m_onUploadProgress))
                h(out);
            if (auto h = eventOf(m_onFTPProgress)) {
                TPvLkPMFTPUploadPhotoRec entry = running;
                h(entry, percent);
            }
        };
        std::future<TPvLkFTPUploadPhotoCompleteRec> result = ended->get_future();
        pv::IntfPtr<IPvTaskThread> started = startTask(1, &request, events, taskId, subTaskId, m_ftpShelf, waitFor);
        if (task)
            *task = started;
        m_lastEnd = end;
        return result;
    }

    // The FTP upload at that place in the queue (0: taken next), or null. Under m_uploadLock.
    FTPUploadEntry* queuedFTPUpload(int depth)
    {
        const int count = m_upload.Count();
        auto* entry = depth < count ? static_cast<Entry*>(m_upload.GetItem(count - 1 - depth)) : nullptr;
        return entry && entry->Kind == kKindFTPUpload ? static_cast<FTPUploadEntry*>(entry) : nullptr;
    }

    // The queued entry taken next when it is an FTP photo upload. Under m_uploadLock.
    FTPUploadEntry* nextPhotoUpload()
    {
        FTPUploadEntry* upload = queuedFTPUpload(0);
        return upload && upload->Request.PhotoUpload ? upload : nullptr;
    }

    // While an FTP photo upload transfers, the task of the next one is started already: it waits
    // for the running one's end, then takes the connection that one puts back and sends at once,
    // with no thread to start and no hand-over through this thread in between. The entry stays
    // queued until its turn, so a cancel finds it there as before. Upload thread only.
    void startNextUpload()
    {
        if (m_started || !m_lastEnd)
            return;
        FTPUploadEntry* next = nullptr;
        ReadAhead read;
        {
            const std::lock_guard<pv::CriticalSection> lock(m_uploadLock);
            next = nextPhotoUpload();
            if (!next)
                return;
            read = readingOf(next);
        }
        waitReadOf(read);
        TPvLkPMFTPUploadPhotoRec request;
        std::int32_t taskId = 0;
        std::int32_t subTaskId = 0;
        {
            const std::lock_guard<pv::CriticalSection> lock(m_uploadLock);
            // gone meanwhile, or its read failed (its own run tries again and reports)
            if (nextPhotoUpload() != next || next->Request.LocalFile.isEmpty())
                return;
            request = next->Request;
            taskId = next->TaskId;
            subTaskId = next->SubTaskId;
        }
        if (isCancelled(taskId) || m_stop.load())
            return;
        const std::shared_ptr<PvFTPTask::Turn> previous = m_lastEnd;
        auto listed = std::make_shared<PvFTPTask::Turn>();
        pv::IntfPtr<IPvTaskThread> task;
        std::future<TPvLkFTPUploadPhotoCompleteRec> result;
        try {
            result = startUpload(request, taskId, subTaskId, {previous, listed}, &task);
        } catch (const pv::Exception&) {
            return; // shutting down: the entry's own turn reports it; the running upload still ends
        }
        bool queued = false;
        {
            const std::lock_guard<pv::CriticalSection> lock(m_uploadLock);
            queued = nextPhotoUpload() == next && next->SubTaskId == subTaskId;
        }
        // a cancel that came before the task was listed could not reach it
        if (!queued || isCancelled(taskId)) {
            task->Cancel();
            m_lastEnd = previous;
            return;
        }
        listed->Open();
        m_started = StartedUpload{next, subTaskId, task, std::move(result)};
    }

    // A task started ahead for an entry that did not come (cancelled) ends as cancelled.
    void dropStarted()
    {
        if (!m_started)
            return;
        m_started->Task->Cancel();
        m_started.reset();
    }

    // While one FTP upload transfers, the queued ones after it are read from the store, one after
    // the other on the read-ahead thread, so that none of it stands between two transfers and a
    // slow read is made up by the next ones. Only those entries hold their photo's bytes. A
    // failure is left to the entry's own run, which tries again and reports. Upload thread only.
    void prepareNextUploads()
    {
        const std::uint64_t done = m_ahead->Done();
        while (!m_aheadFor.isEmpty() && m_aheadFor.first().Job <= done)
            m_aheadFor.removeFirst();
        for (int depth = 0; depth <= kReadAhead && m_ahead->Pending() < kReadAhead; ++depth) {
            FTPUploadEntry* next = nullptr;
            TPvQjPhotoInfoRec photo;
            QString name;
            std::int32_t taskId = 0;
            std::int32_t subTaskId = 0;
            {
                const std::lock_guard<pv::CriticalSection> lock(m_uploadLock);
                next = queuedFTPUpload(depth);
                if (!next)
                    return;
                if (!next->Request.LocalFile.isEmpty() || next->Preparing)
                    continue;
                next->Preparing = true;
                taskId = next->TaskId;
                subTaskId = next->SubTaskId;
                photo.Id = next->Request.PhotoId;
                photo.Image = next->Data; // a resized copy's bytes (shared, not copied)
                name = next->FileName;
            }
            const std::uint64_t job = m_ahead->Post([this, next, photo, name, taskId, subTaskId]() mutable {
                prepareUpload(m_aheadStore, next, photo, name, taskId, subTaskId);
            });
            m_aheadFor.append({next, taskId, subTaskId, job});
        }
    }

    // The entry's read-ahead while it is reading the entry's bytes, else none. Under m_uploadLock.
    static ReadAhead readingOf(const FTPUploadEntry* entry)
    {
        return entry && entry->Preparing ? ReadAhead{entry, entry->TaskId, entry->SubTaskId} : ReadAhead{};
    }

    // Waits until the entry's read-ahead has handed over its bytes (none: no wait). Upload thread only.
    void waitReadOf(const ReadAhead& read)
    {
        for (int i = 0; i < m_aheadFor.size(); ++i) {
            const ReadAhead& r = m_aheadFor[i];
            if (r.Item == read.Item && r.TaskId == read.TaskId && r.SubTaskId == read.SubTaskId) {
                m_ahead->WaitFor(r.Job);
                m_aheadFor.remove(0, i + 1); // reads run in order: the ones before are done too
                return;
            }
        }
    }

    // The entry taken next is not taken while its bytes are still being read. Upload thread only.
    void waitReadOfNext()
    {
        ReadAhead read;
        {
            const std::lock_guard<pv::CriticalSection> lock(m_uploadLock);
            read = readingOf(queuedFTPUpload(0));
        }
        waitReadOf(read);
    }

    // A buffer of an earlier read that no upload holds any more, or an empty one. Mapping new memory
    // for every photo costs more than reading it. Read-ahead thread only.
    QByteArray spareBuffer()
    {
        for (int i = 0; i < m_aheadBuffers.size(); ++i) {
            if (m_aheadBuffers[i].isDetached()) {
                // held nowhere else: written in place, after the last holder's use of it
                std::atomic_thread_fence(std::memory_order_acquire);
                return m_aheadBuffers.takeAt(i);
            }
        }
        return {};
    }
    void keepBuffer(const QByteArray& bytes)
    {
        if (m_aheadBuffers.size() < kSpareBuffers)
            m_aheadBuffers.append(bytes);
    }

    // On a read-ahead thread: the entry's bytes, handed over while it is still queued.
    void prepareUpload(StoreSlot& store, FTPUploadEntry* entry, TPvQjPhotoInfoRec& photo, const QString& name, std::int32_t taskId,
                       std::int32_t subTaskId)
    {
        if (!isCancelled(taskId) && !m_stop.load() && photo.Image.isEmpty()) {
            try {
                TPvQjExecResultRec result;
                QByteArray bytes = spareBuffer();
                if (storeIn(store)->Photo()->ReadPhotoImage(static_cast<std::int32_t>(photo.Id), bytes, result) && !bytes.isEmpty()) {
                    keepBuffer(bytes);
                    photo.Image = bytes;
                }
            } catch (const pv::Exception&) {
                photo.Image.clear();
            }
        }
        const std::lock_guard<pv::CriticalSection> lock(m_uploadLock);
        for (int i = m_upload.Count() - 1; i >= 0; --i) {
            if (m_upload.GetItem(i) != entry)
                continue;
            if (entry->SubTaskId == subTaskId && entry->Request.PhotoId == photo.Id) {
                entry->Preparing = false;
                if (!photo.Image.isEmpty()) {
                    entry->Request.LocalFile = name;
                    entry->Request.Data = photo.Image;
                    entry->Data.clear();
                }
            }
            return;
        }
    }

    // The FTP upload's bytes, from what it holds or read from the store now; the name they are
    // sent under, or empty with the reason on failure. They are sent from memory: no copy is
    // written to disk.
    QString runningBytes(FTPUploadEntry& e, QString& why)
    {
        QByteArray bytes;
        bytes.swap(e.Data);
        if (bytes.isEmpty()) {
            try {
                TPvQjExecResultRec result;
                bytes = uploadStore()->Photo()->GetPhotoImage(e.Request.PhotoId, result);
                if (result.Failed)
                    why = result.Message;
            } catch (const pv::Exception& ex) {
                why = ex.message();
            }
            if (why.isEmpty() && bytes.isEmpty())
                why = QStringLiteral("The photo %1 has no picture to upload.").arg(e.Request.PhotoId);
            if (!why.isEmpty())
                return {};
        }
        e.Request.Data = bytes;
        return e.FileName;
    }

    // Stores an uploaded copy with the calling thread's connection; a refusal fails the completion.
    void storeUpload(TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post) { storeUpload(m_uploadStore, out, post); }
    void storeUpload(StoreSlot& store, TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post)
    {
        try {
            TPvQjExecResultRec result;
            out.NewId = storeIn(store)->PhotoManager()->SavePhotoPost(post, result);
            if (result.Failed) {
                out.NewId = 0;
                fillFailure(out.TaskAction, 0, QStringLiteral("EPvException"), result.Message);
            }
        } catch (const pv::Exception& ex) {
            fillFailure(out.TaskAction, 0, QStringLiteral("EPvException"), ex.message());
        }
    }

    // Cancels the running service upload and blog hand-over when they match (task id, sub-task id).
    template <class Match>
    void cancelUploadsRunning(Match&& match)
    {
        pv::IntfPtr<IPvLkPhotoMapperIntf> mapper;
        std::shared_ptr<BlogMediaRun> blog;
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            if (m_serviceMapper && match(m_serviceTaskId, m_serviceSubTaskId))
                mapper = m_serviceMapper;
            blog = m_blogRun;
        }
        if (mapper)
            mapper->Cancel();
        if (blog) {
            std::lock_guard<std::mutex> lock(blog->Lock);
            if (match(blog->TaskId, blog->SubTaskId)) {
                blog->Cancel = true;
                blog->Changed.notify_all();
            }
        }
    }

    // The copy an UploadPhoto of the photo already put at the target: it gets the photo's tags
    // instead of a second copy going up. Blog pictures are matched by the bytes sent instead.
    std::optional<TPvLkWebPhotoCopyRec> storedCopy(const ServiceUploadEntry& e, TPvLkTaskActionRec& action)
    {
        if (!e.Origin.PhotoUpload)
            return std::nullopt;
        try {
            TPvQjExecResultRec result;
            const QList<TPvLkWebPhotoCopyRec> copies = uploadStore()->PhotoManager()->GetWebCopies({e.PhotoId}, result);
            if (result.Failed) {
                fillFailure(action, 0, QStringLiteral("EPvException"), result.Message);
                return std::nullopt;
            }
            for (const TPvLkWebPhotoCopyRec& copy : copies)
                if (copy.TargetId == e.TargetId && !copy.WebPhotoId.isEmpty())
                    return copy;
        } catch (const pv::Exception& ex) {
            fillFailure(action, 0, QStringLiteral("EPvException"), ex.message());
        }
        return std::nullopt;
    }

    // The photo's bytes: the stored ones, else those of its linked file. A photo kept as a web
    // address gives that address instead, for the mapper to download. Failures go into action.
    void readUploadBytes(const ServiceUploadEntry& e, QByteArray& bytes, QString& webSource, TPvLkTaskActionRec& action)
    {
        QString why;
        try {
            TPvQjExecResultRec result;
            bytes = uploadStore()->Photo()->GetPhotoImage(e.PhotoId, result);
            if (result.Failed)
                why = result.Message;
        } catch (const pv::Exception& ex) {
            why = ex.message();
        }
        if (why.isEmpty() && bytes.isEmpty()) {
            const PvPhotoUploadSource::Source source = PvPhotoUploadSource::Of(e.ImageType, e.ImageLink);
            if (source.From == PvPhotoUploadSource::Kind::WebAddress)
                webSource = source.Location;
            else if (source.From == PvPhotoUploadSource::Kind::LocalFile)
                PvPhotoUploadSource::ReadLocalFile(source.Location, bytes, why);
            else
                why = QStringLiteral("The photo %1 has no picture to upload.").arg(e.PhotoId);
        }
        if (!why.isEmpty())
            fillFailure(action, 0, QStringLiteral("EPvException"), why);
    }

    // One photo to a photo service through the mapper, on the upload thread: the upload, then the
    // photo's address when the service gave none, then its place in the album. A photo that has a
    // copy there already only has that copy's tags replaced.
    void runServiceUpload(ServiceUploadEntry& e)
    {
        TPvLkPMUploadPhotoCompleteRec out;
        out.TaskAction = e.Action;
        out.PhotoId = e.PhotoId;
        out.TargetId = e.TargetId;
        TPvLkPAMUploadPhotoResultRec uploaded;
        QByteArray bytes;
        QString webSource;
        const auto stopped = [&] { return isCancelled(e.TaskId) || m_stop.load(); };
        if (!stopped() && finishedMeanwhile(e.Origin, e.Action, e.PhotoId, e.TargetId, PvPhotoUploadMethod::Service))
            return m_upload.ReleaseSlot({});
        const std::optional<TPvLkWebPhotoCopyRec> stored = stopped() ? std::nullopt : storedCopy(e, out.TaskAction);
        if (stored || !out.TaskAction.ExecutionStatus.Success)
            e.Data.clear(); // no bytes go up
        else if (!e.Data.isEmpty())
            bytes.swap(e.Data);
        else if (!stopped())
            readUploadBytes(e, bytes, webSource, out.TaskAction);
        // a Google account's token comes from its sign-in, which may ask the user for a code (not
        // for a service this library does not serve: the upload reports that without it)
        bool served = false;
        for (const TPvLkPMServerInfoRec& service : servedServices())
            served = served || service.ServiceId == e.ServiceId;
        if (e.AuthKind == 2 && served && out.TaskAction.ExecutionStatus.Success && !stopped())
            checkSignIn(e.AccountId, {2, QString(), e.UserName, e.Password}, out.TaskAction, e.Token);
        if (stopped()) {
            FillAbortStatus(out.TaskAction);
        } else if (out.TaskAction.ExecutionStatus.Success) {
            pv::IntfPtr<IPvLkPhotoMapperIntf> mapper = newMapper(e.ServiceId, e.UserName, e.Password);
            {
                std::lock_guard<std::mutex> lock(m_tasksLock);
                m_serviceMapper = mapper;
                m_serviceTaskId = e.TaskId;
                m_serviceSubTaskId = e.SubTaskId;
            }
            if (stopped()) // a cancel that came before the mapper was known
                mapper->Cancel();
            int reported = -1;
            mapper->SetOnProgress([&](int& percent) {
                if (percent <= reported)
                    return;
                reported = percent;
                TPvLkPMUploadPhotoProgressRec p{e.FileName, e.Origin.Value1, percent, e.Origin.Value2, 0};
                if (auto h = eventOf(m_onUploadProgress))
                    h(p);
            });
            bool failed = false;
            if (stored) {
                failed = mapper->SetPhotoTags({stored->WebPhotoId, e.Token, e.Tags}) == 0;
                if (failed && !mapper->Failed())
                    fillFailure(out.TaskAction, 0, kEPvServerError, QStringLiteral("The tags of the photo could not be replaced."));
                uploaded.PhotoId = stored->WebPhotoId;
            } else {
                if (!webSource.isEmpty()) {
                    QBuffer downloaded(&bytes);
                    downloaded.open(QIODevice::WriteOnly);
                    mapper->DownloadToStream(webSource, downloaded);
                    failed = mapper->Failed() || bytes.isEmpty();
                    if (failed && !mapper->Failed())
                        fillFailure(out.TaskAction, 0, QStringLiteral("EPvException"),
                                    QStringLiteral("The photo %1 has no picture to upload.").arg(e.PhotoId));
                }
                if (!failed)
                    failed = !uploadThrough(*mapper, e, bytes, uploaded, out.TaskAction);
            }
            mapper->SetOnProgress({});
            if (failed && mapper->Failed())
                mapper->GetExecutionStatus(out.TaskAction.ExecutionStatus);
            {
                std::lock_guard<std::mutex> lock(m_tasksLock);
                m_serviceMapper = nullptr;
            }
        }
        if (out.TaskAction.ExecutionStatus.Success && stored) {
            out.NewId = stored->Id; // the stored copy stays as it was
        } else if (out.TaskAction.ExecutionStatus.Success) {
            TPvLkPhotoPostRec post;
            post.PhotoId = e.PhotoId;
            post.WebPhotoId = uploaded.PhotoId;
            post.WebAddress = uploaded.PhotoURL;
            post.WebAddressHash = addressHash(uploaded.PhotoURL);
            post.TargetId = e.TargetId;
            post.UploadMethod = PvPhotoUploadMethod::Service;
            post.Permissions = storedPermissions(e.Permissions);
            if (!e.Origin.OriginalSize)
                post.PhotoHash = e.Origin.PhotoHash;
            storeUpload(out, post);
        }
        if (auto h = eventOf(m_onTaskEnd)) {
            TPvLkTaskActionRec ended = out.TaskAction;
            h(ended);
        }
        finishUpload(e.Origin, out, uploaded.PhotoURL);
        m_upload.ReleaseSlot({});
    }

    // The upload of the bytes, then the photo's address when the service gave none and its place
    // in the album; false when the mapper or the album refused (the reason in action, or the mapper's).
    bool uploadThrough(IPvLkPhotoMapperIntf& mapper, const ServiceUploadEntry& e, QByteArray& bytes, TPvLkPAMUploadPhotoResultRec& uploaded,
                       TPvLkTaskActionRec& action)
    {
        QBuffer data(&bytes);
        data.open(QIODevice::ReadOnly);
        TPvLkPAMUploadPhotoInfoRec info;
        info.AlbumId = e.WebAlbumId;
        std::copy(std::begin(e.Permissions), std::end(e.Permissions), info.Flags);
        info.Title = e.FileName;
        info.Description = e.Description;
        info.Tags = e.Tags;
        info.Token = e.Token;
        info.Data = &data;
        mapper.UploadPhoto(info, uploaded);
        if (mapper.Failed())
            return false;
        if (!uploaded.PhotoURL.isEmpty())
            return true;
        TPvLkPAMGetPhotoResultRec photo;
        mapper.GetPhoto({QString(), e.WebAlbumId, uploaded.PhotoId, e.Token}, photo);
        uploaded.PhotoURL = photo.PhotoURL;
        // the default album needs no place: a photo whose details fail is still online there
        if (e.WebAlbumId == kDefaultAlbum)
            return true;
        const bool placed = !mapper.Failed() && mapper.AddPhoto({e.Token, uploaded.PhotoId, e.WebAlbumId}) != 0;
        if (!placed && !mapper.Failed())
            fillFailure(action, 0, kEPvServerError, QStringLiteral("The photo could not be put into the album %1.").arg(e.WebAlbumId));
        return placed;
    }

    // The blog photos of one request through the blog service library. Its completions are taken
    // up here, on the upload thread, one per photo; the slot is given back after the last one.
    void finishBlogPhoto(TPvLkUploadMediaFileCompleteRec& done, std::uint8_t photoUpload)
    {
        const UploadOrigin origin{photoUpload, done.Value1, done.Value2, done.Photo.OriginalSize, done.Photo.PhotoHash};
        PvPhotoTempCopy::Remove(done.Photo.TempFile);
        TPvLkPMUploadPhotoCompleteRec out;
        out.TaskAction = done.TaskAction;
        out.TaskAction.TaskIntf = nullptr;
        out.PhotoId = done.Photo.PhotoId;
        out.TargetId = done.Photo.BlogId;
        if (out.TaskAction.ExecutionStatus.Success) {
            TPvLkPhotoPostRec post;
            post.PhotoId = done.Photo.PhotoId;
            post.WebPhotoId = done.WebPhotoId;
            post.WebAddress = done.PublicUrl;
            post.WebAddressHash = addressHash(done.PublicUrl);
            post.TargetId = done.Photo.Blog.BlogId;
            post.UploadMethod = PvPhotoUploadMethod::Blog;
            if (!origin.OriginalSize)
                post.PhotoHash = origin.PhotoHash;
            storeUpload(out, post);
        }
        finishUpload(origin, out, done.PublicUrl);
    }

    // A photo of a hand-over that ends here, before the blog service library has it.
    static TPvLkUploadMediaFileCompleteRec mediaDone(const TPvLkUploadMediaFileRec& request, const TPvLkBlogPhotoRec& photo)
    {
        TPvLkUploadMediaFileCompleteRec done;
        done.TaskAction = request.TaskAction;
        done.Value1 = request.Value1;
        done.Value2 = request.Value2;
        done.Photo = photo;
        return done;
    }

    void abortBlogPhotos(const TPvLkUploadMediaFileRec& request, std::uint8_t photoUpload)
    {
        for (const TPvLkBlogPhotoRec& photo : request.Photos) {
            TPvLkUploadMediaFileCompleteRec done = mediaDone(request, photo);
            FillAbortStatus(done.TaskAction);
            finishBlogPhoto(done, photoUpload);
        }
    }

    void runBlogMediaUpload(BlogMediaEntry& e)
    {
        TPvLkUploadMediaFileRec& request = e.Request;
        const auto finish = [this, photoUpload = e.PhotoUpload](TPvLkUploadMediaFileCompleteRec& done) { finishBlogPhoto(done, photoUpload); };
        if (isCancelled(e.TaskId)) {
            abortBlogPhotos(request, e.PhotoUpload);
            return m_upload.ReleaseSlot({});
        }
        for (int i = request.Photos.size() - 1; i >= 0; --i) {
            const TPvLkBlogPhotoRec& photo = request.Photos[i];
            if (finishedMeanwhile(originOf(request, photo, e.PhotoUpload), request.TaskAction, photo.PhotoId, photo.Blog.BlogId,
                                  PvPhotoUploadMethod::Blog)) {
                PvPhotoTempCopy::Remove(photo.TempFile);
                request.Photos.removeAt(i);
            }
        }
        if (request.Photos.isEmpty())
            return m_upload.ReleaseSlot({});
        auto run = std::make_shared<BlogMediaRun>();
        run->TaskId = e.TaskId;
        run->SubTaskId = e.SubTaskId;
        pv::IntfPtr<IPvLkBlogMedia> media;
        try {
            media = pv::bindExport<IPvLkBlogMedia>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogMedia"));
            if (!media)
                throw pv::Exception(QStringLiteral("The blog service library gave no media uploader."));
        } catch (const pv::Exception& ex) {
            for (const TPvLkBlogPhotoRec& photo : request.Photos) {
                TPvLkUploadMediaFileCompleteRec done = mediaDone(request, photo);
                fillFailure(done.TaskAction, 0, QStringLiteral("EPvException"), ex.message());
                finish(done);
            }
            return m_upload.ReleaseSlot({});
        }
        media->SetOnUploadComplete([run](TPvLkUploadMediaFileCompleteRec& done) {
            std::lock_guard<std::mutex> lock(run->Lock);
            run->Done.push_back(done);
            run->Changed.notify_all();
        });
        media->SetOnUploadProgress([this](TPvLkUploadMediaFileProgressRec& p) {
            TPvLkPMUploadPhotoProgressRec out{p.FileName, p.Value1, p.Percent, p.Value2, 0};
            if (auto h = eventOf(m_onUploadProgress))
                h(out);
        });
        {
            std::lock_guard<std::mutex> lock(m_blogLock);
            m_blogMedia = media; // the latest one is kept until it is released
        }
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            m_blogRun = run;
        }
        if (isCancelled(e.TaskId) || m_stop.load())
            run->Cancel = true;
        media->UploadMediaFiles(request);
        int finished = 0;
        while (finished < request.Photos.size()) {
            std::unique_lock<std::mutex> lock(run->Lock);
            run->Changed.wait(lock, [&] { return !run->Done.empty() || run->Cancel; });
            if (run->Done.empty()) {
                // Letting the uploader go stops it: the photos not yet sent end aborted.
                run->Cancel = false;
                lock.unlock();
                {
                    std::lock_guard<std::mutex> blogLock(m_blogLock);
                    if (m_blogMedia.get() == media.get())
                        m_blogMedia = nullptr;
                }
                media = nullptr;
                continue;
            }
            TPvLkUploadMediaFileCompleteRec done = run->Done.front();
            run->Done.pop_front();
            lock.unlock();
            finish(done);
            ++finished;
        }
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            m_blogRun = nullptr;
        }
        m_upload.ReleaseSlot({});
    }

    // A thread's own database-task instance, signed in again when the token changed.
    pv::IntfPtr<IPvQjDBTask> storeIn(StoreSlot& slot)
    {
        TPvQjDBAuthenticateToken token;
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            token = m_token;
        }
        if (!slot.Db || token.Value1 != slot.Token.Value1 || token.Value2 != slot.Token.Value2) {
            slot.Db = openStore();
            slot.Token = token;
        }
        return slot.Db;
    }
    pv::IntfPtr<IPvQjDBTask> uploadStore() { return storeIn(m_uploadStore); }

    pv::IntfPtr<IPvTaskThread> startTask(int kind, const void* request, const TPvLkPMFTPTaskEventRec& events, std::int32_t taskId,
                                         std::int32_t subTaskId, const std::shared_ptr<PvFTPTask::ConnectionShelf>& shelf = {},
                                         const QList<std::shared_ptr<PvFTPTask::Turn>>& waitFor = {})
    {
        reapFinished();
        std::lock_guard<std::mutex> lock(m_tasksLock);
        if (m_stop.load())
            throw pv::Exception(QStringLiteral("The photo manager is shutting down."));
        pv::IntfPtr<IPvLkPMFTPTask> task = PvFTPTask::Start(kind, request, events, shelf, waitFor);
        auto thread = pv::queryInterface<IPvTaskThread>(pv::IntfPtr<IInterface>(static_cast<IInterface*>(task.get())));
        m_running.append({thread, taskId, subTaskId});
        return thread;
    }

    // A task's status; at its end (its reference set) OnTaskEnd, and the task leaves the list.
    void taskStatus(TPvLkTaskActionRec& action)
    {
        if (!action.TaskIntf)
            return;
        pv::IntfPtr<IInterface> done = action.TaskIntf;
        action.TaskIntf = nullptr;
        if (auto h = eventOf(m_onTaskEnd)) {
            TPvLkTaskActionRec copy = action;
            h(copy);
        }
        auto thread = pv::queryInterface<IPvTaskThread>(done);
        std::lock_guard<std::mutex> lock(m_tasksLock);
        for (int i = 0; i < m_running.size(); ++i)
            if (m_running[i].Thread.get() == thread.get()) {
                m_finished.append(m_running.takeAt(i).Thread);
                break;
            }
    }

    // Finished tasks are joined and let go here, never on their own threads.
    void reapFinished()
    {
        QList<pv::IntfPtr<IPvTaskThread>> finished;
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            finished.swap(m_finished);
        }
        for (const auto& t : finished)
            t->WaitForFinish();
    }

    QList<Running> runningTasks()
    {
        std::lock_guard<std::mutex> lock(m_tasksLock);
        return m_running;
    }

    // Removes matching entries (last to first); each still ends with its abort completion.
    template <class Match>
    void purge(TPvLkMutiInQueue& queue, Match&& match)
    {
        QList<std::function<void()>> reports;
        queue.Lock();
        for (int i = queue.Count() - 1; i >= 0; --i) {
            auto* entry = static_cast<Entry*>(queue.GetItem(i));
            if (!match(*entry))
                continue;
            reports.append(abortReport(*entry));
            queue.Delete(i);
        }
        queue.Unlock();
        for (const auto& report : reports)
            report();
    }

    std::function<void()> abortReport(const Entry& entry)
    {
        if (entry.Kind == kKindServiceUpload) {
            const auto& u = static_cast<const ServiceUploadEntry&>(entry);
            TPvLkPMUploadPhotoCompleteRec c;
            c.TaskAction = u.Action;
            c.PhotoId = u.PhotoId;
            c.TargetId = u.TargetId;
            FillAbortStatus(c.TaskAction);
            return [this, c, origin = u.Origin]() mutable { finishUpload(origin, c, QString()); };
        }
        if (entry.Kind == kKindBlogMediaUpload) {
            const auto& b = static_cast<const BlogMediaEntry&>(entry);
            return [this, r = b.Request, photoUpload = b.PhotoUpload] { abortBlogPhotos(r, photoUpload); };
        }
        if (entry.Kind == kKindBlogUpload || entry.Kind == kKindBlogPostUpload) {
            const TPvLkPMBlogUploadPhotoRec r = static_cast<const BlogUploadEntry&>(entry).Request;
            return [this, r] {
                for (int t = 0; t < r.Targets.size(); ++t)
                    for (const TPvLkSelectedPhotoRec& photo : r.Photos) {
                        TPvLkPMBlogUploadPhotoCompleteRec c;
                        c.TaskAction = r.TaskAction;
                        FillAbortStatus(c.TaskAction);
                        c.Value1 = t < r.TargetValues1.size() ? r.TargetValues1[t] : r.Value1;
                        c.Value2 = t < r.TargetValues2.size() ? r.TargetValues2[t] : 0;
                        c.PhotoId = photo.PhotoId;
                        c.PhotoText = photo.Text;
                        completeBlogUpload(c);
                    }
            };
        }
        if (entry.Kind == kKindFTPUpload) {
            const TPvLkPMFTPUploadPhotoRec r = static_cast<const FTPUploadEntry&>(entry).Request;
            return [this, r] {
                TPvLkPMUploadPhotoCompleteRec c;
                c.TaskAction = r.TaskAction;
                c.PhotoId = r.PhotoId;
                c.TargetId = r.FTPTargetId;
                FillAbortStatus(c.TaskAction);
                finishUpload(originOf(r), c, QString());
            };
        }
        if (entry.Kind == kKindUploadRequest) {
            const TPvLkPMUploadPhotoRec r = static_cast<const UploadRequestEntry&>(entry).Request;
            return [this, r] { completeEach(r, FillAbortStatus); };
        }
        if (entry.Kind == kKindAlbumScan) {
            const TPvLkTaskActionRec& action = static_cast<const AlbumScanEntry&>(entry).Request.TaskAction;
            if (action.ActionCode == kActionImportAlbum)
                return abortEvent<TPvLkPMImportAlbumPhotoCompleteRec>(action, m_onImportAlbums);
            return abortEvent<TPvLkPMGetAlbumPhotoInfoCompleteRec>(action, m_onAlbumScan);
        }
        if (entry.Kind == kKindImportPhoto) {
            const auto& e = static_cast<const ImportPhotoEntry&>(entry);
            return [this, r = e.Request, run = e.Run] {
                TPvLkPMImportPhotoCompleteRec c = importReport(r);
                FillAbortStatus(c.TaskAction);
                finishImportPhoto(c, r, run);
            };
        }
        if (entry.Kind == kKindBackupAccount) {
            const auto& e = static_cast<const BackupAccountEntry&>(entry);
            return [this, run = e.Run, index = e.Index] { endBackupAccount(run, index, true); };
        }
        if (entry.Kind == kKindBlogDownload) {
            const auto& r = static_cast<const BlogDownloadEntry&>(entry).Request;
            return [this, r] {
                for (int i = 0; i < std::max<int>(1, r.Pictures.size()); ++i) {
                    TPvLkPMBlogDownloadCompleteRec c = blogDownloadReport(r, i);
                    FillAbortStatus(c.TaskAction);
                    raise(c, m_onBlogDownload);
                }
            };
        }
        if (entry.Kind == kKindDeleteLocal) {
            const auto& r = static_cast<const DeleteLocalEntry&>(entry).Request;
            QList<std::int32_t> ids;
            for (const auto& p : r.Photos)
                ids << p.PhotoId;
            return abortEach<TPvLkPMDeleteLocalPhotoCompleteRec>(r.TaskAction, ids, m_onDeleteLocal);
        }
        if (entry.Kind == kKindDeleteOnline) {
            const auto& r = static_cast<const DeleteOnlineEntry&>(entry).Request;
            QList<std::int32_t> ids;
            for (const auto& p : r.Photos)
                ids << p.PhotoId;
            return abortEach<TPvLkPMDeleteOnlinePhotoCompleteRec>(r.TaskAction, ids, m_onDeleteOnline);
        }
        if (entry.Kind == kKindSetPerms) {
            const auto& r = static_cast<const SetPermsEntry&>(entry).Request;
            return abortEach<TPvLkPMPhotoCopyCompleteRec>(r.TaskAction, r.PhotoIds, m_onSetPerms);
        }
        if (entry.Kind == kKindDownload) {
            const auto& r = static_cast<const DownloadEntry&>(entry).Request;
            QList<std::int32_t> ids;
            for (const auto& p : r.Photos)
                ids << p.PhotoId;
            return abortEach<TPvLkPMDownloadPhotoCompleteRec>(r.TaskAction, ids, m_onDownloadComplete);
        }
        if (entry.Kind == kKindAddToAlbum || entry.Kind == kKindRemoveFromAlbum) {
            const auto& r = static_cast<const AlbumMembershipEntry&>(entry).Request;
            return abortEach<TPvLkPMPhotoCopyCompleteRec>(r.TaskAction, r.PhotoIds, entry.Kind == kKindAddToAlbum ? m_onAddToAlbum : m_onRemoveFromAlbum);
        }
        if (entry.Kind == kKindAddAlbum)
            return abortEvent<TPvLkPMAddAlbumCompleteRec>(static_cast<const AddAlbumEntry&>(entry).Request.TaskAction, m_onAddAlbum);
        if (entry.Kind == kKindDeleteAlbum)
            return abortEvent<TPvLkPMDeleteAlbumCompleteRec>(static_cast<const DeleteAlbumEntry&>(entry).Request.TaskAction, m_onDeleteAlbum);
        if (entry.Kind == kKindVerifyGoogleAccount)
            return [this] {
                bool verified = false;
                if (auto h = eventOf(m_onVerifyGoogleAccount))
                    h(verified);
            };
        if (entry.Kind == kKindPrepareLogin)
            return abortEvent<TPvLkPMPrepareLoginCompleteRec>(static_cast<const PrepareLoginEntry&>(entry).Request.TaskAction, m_onPrepareLogin);
        if (entry.Kind == kKindLogin)
            return abortEvent<TPvLkPMLoginCompleteRec>(static_cast<const LoginEntry&>(entry).Request.TaskAction, m_onLogin);
        if (entry.Kind == kKindAlbumList)
            return abortEvent<TPvLkPMGetAlbumAndGroupListCompleteRec>(static_cast<const AlbumListEntry&>(entry).Request.TaskAction,
                                                                      m_onAlbumList);
        return abortEvent<TPvLkPMGetFTPDirectoriesCompleteRec>(static_cast<const FTPDirectoriesEntry&>(entry).Request.TaskAction,
                                                              m_onFTPDirectories);
    }

    // The abort completion of each photo of a request (one without a photo when it names none).
    template <class Rec, class Event>
    std::function<void()> abortEach(const TPvLkTaskActionRec& action, QList<std::int32_t> ids, const Event& slot)
    {
        if (ids.isEmpty())
            ids << 0;
        return [this, action, ids, &slot] {
            for (const std::int32_t id : ids) {
                Rec c;
                c.TaskAction = action;
                c.PhotoId = id;
                FillAbortStatus(c.TaskAction);
                raise(c, slot);
            }
        };
    }

    // The abort completion of a request whose only report is its kind's event.
    template <class Rec, class Event>
    std::function<void()> abortEvent(const TPvLkTaskActionRec& action, const Event& slot)
    {
        Rec c;
        c.TaskAction = action;
        FillAbortStatus(c.TaskAction);
        return [this, c, &slot]() mutable {
            if (auto h = eventOf(slot))
                h(c);
        };
    }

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

} // namespace

pv::IntfPtr<IPvLkPhotoManagerIntf> Create()
{
    return pv::IntfPtr<IPvLkPhotoManagerIntf>(new TPvLkPhotoManager);
}

} // namespace PvPhotoManager
