// The photo manager: FTP uploads on the upload thread; the task of the next one starts while one
// transfers, and the bytes of the next few are read ahead.
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager::Internal {

// The end of an FTP upload: its result stored and its completion raised on the upload-end
// thread, in the order of the uploads, while the next one transfers. Whatever else the upload
// thread reports waits for these first.
void TPvLkPhotoManager::finishFTPUploadLater(const UploadOrigin& origin, const TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post,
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

// Runs one FTP upload, or takes over the one whose task was started while the upload before
// transferred, and waits for its end: the upload queue has one slot. Meanwhile it has the next
// ones read and the next task started; the result is stored and reported behind, in order.
void TPvLkPhotoManager::runUpload(FTPUploadEntry& e)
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
std::future<TPvLkFTPUploadPhotoCompleteRec> TPvLkPhotoManager::startUpload(const TPvLkPMFTPUploadPhotoRec& request, std::int32_t taskId,
                                                                           std::int32_t subTaskId, const QList<std::shared_ptr<PvFTPTask::Turn>>& waitFor,
                                                                           pv::IntfPtr<IPvTaskThread>* task)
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
FTPUploadEntry* TPvLkPhotoManager::queuedFTPUpload(int depth)
{
    const int count = m_upload.Count();
    auto* entry = depth < count ? static_cast<Entry*>(m_upload.GetItem(count - 1 - depth)) : nullptr;
    return entry && entry->Kind == kKindFTPUpload ? static_cast<FTPUploadEntry*>(entry) : nullptr;
}

// The queued entry taken next when it is an FTP photo upload. Under m_uploadLock.
FTPUploadEntry* TPvLkPhotoManager::nextPhotoUpload()
{
    FTPUploadEntry* upload = queuedFTPUpload(0);
    return upload && upload->Request.PhotoUpload ? upload : nullptr;
}

// While an FTP photo upload transfers, the task of the next one is started already: it waits
// for the running one's end, then takes the connection that one puts back and sends at once,
// with no thread to start and no hand-over through this thread in between. The entry stays
// queued until its turn, so a cancel finds it there as before. Upload thread only.
void TPvLkPhotoManager::startNextUpload()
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
void TPvLkPhotoManager::dropStarted()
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
void TPvLkPhotoManager::prepareNextUploads()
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
ReadAhead TPvLkPhotoManager::readingOf(const FTPUploadEntry* entry)
{
    return entry && entry->Preparing ? ReadAhead{entry, entry->TaskId, entry->SubTaskId} : ReadAhead{};
}

// Waits until the entry's read-ahead has handed over its bytes (none: no wait). Upload thread only.
void TPvLkPhotoManager::waitReadOf(const ReadAhead& read)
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
void TPvLkPhotoManager::waitReadOfNext()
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
QByteArray TPvLkPhotoManager::spareBuffer()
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

void TPvLkPhotoManager::keepBuffer(const QByteArray& bytes)
{
    if (m_aheadBuffers.size() < kSpareBuffers)
        m_aheadBuffers.append(bytes);
}

// On a read-ahead thread: the entry's bytes, handed over while it is still queued.
void TPvLkPhotoManager::prepareUpload(StoreSlot& store, FTPUploadEntry* entry, TPvQjPhotoInfoRec& photo, const QString& name, std::int32_t taskId,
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
QString TPvLkPhotoManager::runningBytes(FTPUploadEntry& e, QString& why)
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
void TPvLkPhotoManager::storeUpload(TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post)
{
    storeUpload(m_uploadStore, out, post);
}

void TPvLkPhotoManager::storeUpload(StoreSlot& store, TPvLkPMUploadPhotoCompleteRec& out, const TPvLkPhotoPostRec& post)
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

} // namespace PvPhotoManager::Internal
