#include "photo_service/manager/PvLkPhotoManager.h"

#include "core/binder/PvJBinders.h"
#include "photo_service/manager/PvLkPMFTPTask.h"
#include "photo_service/manager/PvPhotoTempCopy.h"
#include "platform/ThreadPrimitives.h"
#include "web_service_base/PvLkMutiInQueue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace PvPhotoManager {

QString BuildPhotoFileName(const QString& name, const QString& hash, bool useTitle, bool originalSize, const QString& extension)
{
    bool use = useTitle && !name.isEmpty();
    for (const QChar c : name)
        if (c.unicode() >= 128 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            use = false; // only plain titles become file names
    if (!use)
        return hash + QLatin1Char('.') + extension;
    const QString title = originalSize ? name : QStringLiteral("thumb_") + name;
    if (!title.contains(QLatin1Char('.')) || !title.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return title + QLatin1Char('.') + extension;
    return title;
}

namespace {

constexpr int kKindUploadRequest = 3;
constexpr int kKindFTPUpload = 6;
constexpr int kKindFTPDirectories = 13;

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
struct FTPDirectoriesEntry : Entry {
    TPvLkPMGetFTPDirectoriesRec Request;
};
struct FTPUploadEntry : Entry {
    TPvLkPMFTPUploadPhotoRec Request;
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
        for (const Running& r : running)
            r.Thread->WaitForFinish();
        // wake both loops, whether they wait for work or for a slot
        for (TPvLkMutiInQueue* q : {&m_manage, &m_upload}) {
            q->SetNotEmpty();
            for (int i = 0; i < q->MaxRunning(); ++i)
                q->ReleaseSlot({});
        }
        m_manageThread.join();
        m_uploadThread.join();
        reapFinished();
        std::lock_guard<std::mutex> lock(m_tasksLock);
        m_running.clear();
    }

    void SetOnTaskEnd(const TPvLkPMTaskEndEvent& h) override { setEvent(m_onTaskEnd, h); }
    void SetOnError(const TPvLkPMErrorEvent& h) override { setEvent(m_onError, h); }
    void SetOnUploadPhotoProgress(const TPvLkPMUploadPhotoProgressEvent& h) override { setEvent(m_onUploadProgress, h); }
    void SetOnUploadPhotoComplete(const TPvLkPMUploadPhotoCompleteEvent& h) override { setEvent(m_onUploadComplete, h); }
    void SetOnFTPUploadPhotoProgress(const TPvLkPMFTPUploadPhotoProgressEvent& h) override { setEvent(m_onFTPProgress, h); }
    void SetOnGetFTPDirectoriesComplete(const TPvLkPMGetFTPDirectoriesCompleteEvent& h) override { setEvent(m_onFTPDirectories, h); }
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

    std::int32_t UploadPhoto(const TPvLkPMUploadPhotoRec& request) override
    {
        auto entry = std::make_unique<UploadRequestEntry>();
        entry->Request = request;
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kKindUploadRequest, action);
    }

    std::int32_t GetFTPDirectories(const TPvLkPMGetFTPDirectoriesRec& request) override
    {
        auto entry = std::make_unique<FTPDirectoriesEntry>();
        entry->Request = request;
        TPvLkTaskActionRec& action = entry->Request.TaskAction;
        return post(std::move(entry), kKindFTPDirectories, action);
    }

    bool CancelUploadPhoto(std::int32_t subTaskId) override
    {
        purge(m_upload, [&](const Entry& e) { return e.SubTaskId == subTaskId; });
        for (const Running& r : runningTasks())
            if (r.SubTaskId == subTaskId)
                r.Thread->Cancel();
        return true;
    }

    bool CancelTask(std::int32_t taskId, bool all) override
    {
        {
            std::lock_guard<std::mutex> lock(m_cancelLock);
            if (all)
                m_cancelBelow = newId(); // every request made so far; later ones run as usual
            m_cancelled.insert(taskId);
        }
        const auto matches = [&](const Entry& e) { return all || e.TaskId == taskId; };
        purge(m_manage, matches);
        purge(m_upload, matches);
        for (const Running& r : runningTasks())
            r.Thread->CancelByTaskID(taskId, all);
        return true;
    }

    void ReleaseBlogMedia() override {}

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

    std::int32_t post(std::unique_ptr<Entry> entry, int kind, TPvLkTaskActionRec& action)
    {
        action = TPvLkTaskActionRec{};
        action.TaskID = newId();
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
        return taskId < m_cancelBelow || m_cancelled.contains(taskId);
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
        while (!m_stop.load()) {
            queue.WaitNotEmpty();
            if (m_stop.load())
                break;
            if (queue.CheckEmpty())
                continue;
            std::unique_ptr<TPvQueueItem> item = queue.Take();
            if (m_stop.load())
                break;
            if (!item) {
                queue.ReleaseSlot({});
                continue;
            }
            // A runner's failure is reported and gives its slot back; the loop goes on.
            try {
                auto& entry = static_cast<Entry&>(*item);
                if (manage)
                    runManaged(entry);
                else
                    runUpload(static_cast<FTPUploadEntry&>(entry));
            } catch (const pv::Exception& e) {
                raiseError(QStringLiteral("EPvException"), e.message());
                queue.ReleaseSlot({});
            } catch (const std::exception& e) {
                raiseError(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
                queue.ReleaseSlot({});
            }
        }
        if (!manage)
            m_uploadDb = nullptr; // its connection belongs to this thread
    }

    void runManaged(Entry& entry)
    {
        if (entry.Kind == kKindUploadRequest)
            runUploadRequest(static_cast<UploadRequestEntry&>(entry));
        else if (entry.Kind == kKindFTPDirectories)
            runFTPDirectories(static_cast<FTPDirectoriesEntry&>(entry));
        else
            m_manage.ReleaseSlot({});
    }

    void completeUpload(TPvLkPMUploadPhotoCompleteRec& complete)
    {
        if (auto h = eventOf(m_onUploadComplete))
            h(complete);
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

    // Expands photos x FTP targets into upload entries, one temporary copy each.
    void runUploadRequest(UploadRequestEntry& e)
    {
        struct SlotRelease {
            TPvLkMutiInQueue& q;
            ~SlotRelease() { q.ReleaseSlot({}); }
        } release{m_manage};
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
        for (std::int32_t photoId : r.PhotoIds) {
            TPvQjExecResultRec result;
            TPvQjPhotoInfoRec photo;
            const bool found = photos->GetPhoto(photoId, PvPhotoReadMode::Image, photo, result);
            for (const TPvLkSelectedAlbumRec& target : r.Targets) {
                TPvLkPMUploadPhotoCompleteRec fail;
                fail.TaskAction = r.TaskAction;
                fail.PhotoId = photoId;
                fail.TargetId = target.Id;
                if (result.Failed || !found || photo.Image.isEmpty() || !PvPhotoFileName::IsSafeExtension(photo.FileExt)) {
                    fillFailure(fail.TaskAction, 0, QStringLiteral("EPvException"),
                                result.Failed ? result.Message : QStringLiteral("The photo %1 has no picture to upload.").arg(photoId));
                    completeUpload(fail);
                    continue;
                }
                if (target.Type < 7 || target.Type > 9) {
                    fillFailure(fail.TaskAction, 128, QStringLiteral("EPvException"), QStringLiteral("UnSupport this service"));
                    completeUpload(fail);
                    continue;
                }
                TPvLkFTPServiceInfoRec ftp;
                if (!targets->GetFTPTarget(target.Id, setting(QStringLiteral("passkey")), ftp, result) || result.Failed) {
                    fillFailure(fail.TaskAction, 0, QStringLiteral("EPvException"),
                                result.Failed ? result.Message : QStringLiteral("No FTP folder has the id %1.").arg(target.Id));
                    completeUpload(fail);
                    continue;
                }
                const QString folder = PvPhotoTempCopy::MakeFolder();
                const QString file = folder + QLatin1Char('/')
                    + BuildPhotoFileName(photo.Name, photo.Hash, false, true, photo.FileExt);
                QFile out(file);
                if (folder.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(photo.Image) != photo.Image.size() || !out.flush()) {
                    out.close();
                    PvPhotoTempCopy::Remove(file);
                    fillFailure(fail.TaskAction, 20, QStringLiteral("EPvException"),
                                QStringLiteral("The photo could not be copied for the upload: %1").arg(out.errorString()));
                    completeUpload(fail);
                    continue;
                }
                out.close();
                auto upload = std::make_unique<FTPUploadEntry>();
                upload->Kind = kKindFTPUpload;
                upload->TaskId = e.TaskId;
                upload->SubTaskId = newId();
                TPvLkPMFTPUploadPhotoRec& u = upload->Request;
                u.TaskAction = r.TaskAction;
                u.OriginalSize = 1;
                u.Host = ftp.Host;
                u.Port = ftp.Port;
                u.UserName = ftp.UserName;
                u.Password = ftp.Password;
                u.LocalFile = file;
                u.WebAddress = ftp.Folder.isEmpty() ? ftp.WebAddress : ftp.WebAddress + QLatin1Char('/') + ftp.Folder;
                u.RemoteFolder = QDir::cleanPath(QLatin1Char('/') + ftp.RootFolder + QLatin1Char('/') + ftp.Folder);
                u.PhotoUpload = 1;
                u.FTPTargetId = target.Id;
                u.PhotoId = photoId;
                u.PhotoHash = photo.Hash;
                u.Passive = ftp.Passive ? 1 : 0;
                u.CAFile = setting(QStringLiteral("ca"));
                m_upload.AddFirst(std::move(upload));
            }
        }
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

    // Runs one FTP upload and waits for its end: the upload queue has one slot, so the upload
    // thread has nothing else to do meanwhile, and it stores the result with its own long-lived
    // database connection.
    void runUpload(FTPUploadEntry& e)
    {
        TPvLkFTPUploadPhotoCompleteRec c;
        if (isCancelled(e.TaskId)) {
            c.TaskAction = e.Request.TaskAction;
            c.PhotoId = e.Request.PhotoId;
            c.FTPTargetId = e.Request.FTPTargetId;
            FillAbortStatus(c.TaskAction);
            PvPhotoTempCopy::Remove(e.Request.LocalFile);
        } else {
            auto ended = std::make_shared<std::promise<TPvLkFTPUploadPhotoCompleteRec>>();
            TPvLkPMFTPTaskEventRec events;
            events.OnTaskStatus = [this](TPvLkTaskActionRec& a) { taskStatus(a); };
            events.OnUploadPhotoComplete = [ended](TPvLkFTPUploadPhotoCompleteRec& done) { ended->set_value(done); };
            const TPvLkPMFTPUploadPhotoRec running = e.Request;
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
            startTask(1, &e.Request, events, e.TaskId, e.SubTaskId);
            c = result.get(); // every FTP upload task ends with its completion
        }
        TPvLkPMUploadPhotoCompleteRec out;
        out.TaskAction = c.TaskAction;
        out.TaskAction.TaskIntf = nullptr;
        out.PhotoId = c.PhotoId;
        out.TargetId = c.FTPTargetId;
        if (c.Uploaded && out.TaskAction.ExecutionStatus.Success) {
            try {
                TPvLkPhotoPostRec post;
                post.PhotoId = c.PhotoId;
                post.WebAddress = c.PublicAddress;
                post.WebAddressHash = QString::fromLatin1(
                    QCryptographicHash::hash(c.PublicAddress.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
                post.TargetId = c.FTPTargetId;
                post.UploadMethod = PvPhotoUploadMethod::FTP;
                TPvQjExecResultRec result;
                out.NewId = uploadStore()->PhotoManager()->SavePhotoPost(post, result);
                if (result.Failed)
                    fillFailure(out.TaskAction, 0, QStringLiteral("EPvException"), result.Message);
            } catch (const pv::Exception& ex) {
                fillFailure(out.TaskAction, 0, QStringLiteral("EPvException"), ex.message());
            }
        }
        completeUpload(out);
        m_upload.ReleaseSlot({});
    }

    // The upload thread's database-task instance, signed in again when the token changed.
    pv::IntfPtr<IPvQjDBTask> uploadStore()
    {
        TPvQjDBAuthenticateToken token;
        {
            std::lock_guard<std::mutex> lock(m_settingsLock);
            token = m_token;
        }
        if (!m_uploadDb || token.Value1 != m_uploadToken.Value1 || token.Value2 != m_uploadToken.Value2) {
            m_uploadDb = openStore();
            m_uploadToken = token;
        }
        return m_uploadDb;
    }

    void startTask(int kind, const void* request, const TPvLkPMFTPTaskEventRec& events, std::int32_t taskId, std::int32_t subTaskId)
    {
        reapFinished();
        std::lock_guard<std::mutex> lock(m_tasksLock);
        if (m_stop.load())
            throw pv::Exception(QStringLiteral("The photo manager is shutting down."));
        pv::IntfPtr<IPvLkPMFTPTask> task = PvFTPTask::Start(kind, request, events);
        m_running.append({pv::queryInterface<IPvTaskThread>(pv::IntfPtr<IInterface>(static_cast<IInterface*>(task.get()))), taskId,
                          subTaskId});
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
        if (entry.Kind == kKindFTPUpload) {
            const TPvLkPMFTPUploadPhotoRec r = static_cast<const FTPUploadEntry&>(entry).Request;
            return [this, r] {
                PvPhotoTempCopy::Remove(r.LocalFile);
                TPvLkPMUploadPhotoCompleteRec c;
                c.TaskAction = r.TaskAction;
                c.PhotoId = r.PhotoId;
                c.TargetId = r.FTPTargetId;
                FillAbortStatus(c.TaskAction);
                completeUpload(c);
            };
        }
        if (entry.Kind == kKindUploadRequest) {
            const TPvLkPMUploadPhotoRec r = static_cast<const UploadRequestEntry&>(entry).Request;
            return [this, r] { completeEach(r, FillAbortStatus); };
        }
        const TPvLkTaskActionRec action = static_cast<const FTPDirectoriesEntry&>(entry).Request.TaskAction;
        return [this, action] {
            TPvLkPMGetFTPDirectoriesCompleteRec c;
            c.TaskAction = action;
            FillAbortStatus(c.TaskAction);
            if (auto h = eventOf(m_onFTPDirectories))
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

    pv::IntfPtr<IPvQjDBTask> m_uploadDb; // used on the upload thread only
    TPvQjDBAuthenticateToken m_uploadToken;

    std::mutex m_cancelLock;
    QSet<std::int32_t> m_cancelled;
    std::int32_t m_cancelBelow = 0;

    std::mutex m_tasksLock;
    QList<Running> m_running;
    QList<pv::IntfPtr<IPvTaskThread>> m_finished;

    std::mutex m_eventsLock;
    TPvLkPMTaskEndEvent m_onTaskEnd;
    TPvLkPMErrorEvent m_onError;
    TPvLkPMUploadPhotoProgressEvent m_onUploadProgress;
    TPvLkPMUploadPhotoCompleteEvent m_onUploadComplete;
    TPvLkPMFTPUploadPhotoProgressEvent m_onFTPProgress;
    TPvLkPMGetFTPDirectoriesCompleteEvent m_onFTPDirectories;
};

} // namespace

pv::IntfPtr<IPvLkPhotoManagerIntf> Create()
{
    return pv::IntfPtr<IPvLkPhotoManagerIntf>(new TPvLkPhotoManager);
}

} // namespace PvPhotoManager
