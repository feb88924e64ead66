/*
 * Runs photo requests on two queues, each served by its own thread in loop(). A public call wraps
 * its request in an entry, and post() gives it ids and puts it on m_manage, where runManaged()
 * picks the runner by the entry's kind; uploads go through m_upload in the same way. SideWorker
 * threads read ahead and finish uploads beside the upload thread. Running tasks, mapper jobs and
 * the current upload are listed under m_tasksLock, so that a cancel can reach them, while entries
 * still queued end through abortReport(). The destructor depends on a strict order: cancel, end
 * the manager loop, purge, then end the upload loop.
 */
#include "photo_service/manager/PvLkPhotoManager.h"
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager {

// Gives the title when it is wanted and plain, else the hash. The hash form carries no size mark,
// so with the same hash a thumbnail and an original get the same name.
QString BuildPhotoFileName(const QString& name, const QString& hash, bool useTitle, bool originalSize, const QString& extension)
{
    // One refused character anywhere drops the whole title; nothing is replaced. Letters outside
    // ASCII are refused too, so "Zoë" falls back to the hash.
    bool use = useTitle && !name.isEmpty();
    // only plain titles become file names: no folders, and nothing that a server command, a header
    // or a multipart part name would refuse
    for (const QChar c : name)
        if (c.unicode() >= 127 || c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"'))
            use = false;
    if (!use)
        return hash + QLatin1Char('.') + extension;
    // Only the title form marks a smaller size: "cat.jpg" becomes "thumb_cat.jpg" unless
    // originalSize is set.
    const QString title = originalSize ? name : QStringLiteral("thumb_") + name;
    // The extension is compared without case and added when it differs: with "jpg", "cat.JPG"
    // stays as it is, "cat" becomes "cat.jpg" and "cat.png" becomes "cat.png.jpg".
    if (!title.contains(QLatin1Char('.')) || !title.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return title + QLatin1Char('.') + extension;
    return title;
}

// Copies the albums in their order, but leaves in a default album only the photos that no other
// album lists, so that a photo is not packed there a second time.
TPvLkPackPhotoDownloadRec BuildDownloadPack(const QList<TPvLkPhotoListRec>& albums, std::uint8_t option1, std::uint8_t option2)
{
    TPvLkPackPhotoDownloadRec pack;
    pack.Option1 = option1;
    pack.Option2 = option2;
    // Filled in a pass of its own, since a default album may come before the albums that share its
    // photos. If it lists A and B and another album lists B, only A stays in it.
    QSet<QString> elsewhere; // keys listed by albums other than a default one
    for (const TPvLkPhotoListRec& album : albums)
        if (album.WebAlbumId != QLatin1String("PV_LK_DEFAULT_ALBUM"))
            for (const TPvLkPhotoDownloadInfoRec& photo : album.Photos)
                elsewhere.insert(photo.Key);
    for (const TPvLkPhotoListRec& album : albums) {
        // A copy keeps the album's other fields when its photo list is rebuilt.
        TPvLkPhotoListRec entry = album;
        if (album.WebAlbumId == QLatin1String("PV_LK_DEFAULT_ALBUM")) {
            entry.Photos.clear();
            for (const TPvLkPhotoDownloadInfoRec& photo : album.Photos)
                if (!elsewhere.contains(photo.Key))
                    entry.Photos.append(photo);
        }
        // An album is added even when its photo list ended up empty.
        pack.Albums.append(entry);
    }
    return pack;
}

namespace Internal {

void fillFailure(TPvLkTaskActionRec& action, std::uint8_t code, const QString& errorClass, const QString& message)
{
    action.ExecutionStatus.Success = false;
    action.ExecutionStatus.ErrorCode = code;
    action.ExecutionStatus.ErrorClass = errorClass;
    action.ExecutionStatus.ErrorMessage = message;
}

// Task ids and sub-task ids come from this one rising counter, so they never equal each other
// before it overflows. CancelTask relies on the rising order to tell earlier requests from later
// ones.
std::int32_t newId()
{
    static std::atomic<std::int32_t> next{1000};
    return next.fetch_add(1);
}

// Never returns null: a library that does not bind and an editor that yields no graphics end in
// the same exception, so callers need no check of their own.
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

QList<TPvLkPMServerInfoRec> servedServices()
{
    // The braces fill the record by position, so these rows must follow the order in which its
    // fields are declared.
    return {{1, QStringLiteral("Flickr"), {}, {}, 1, 1},
            {2, QStringLiteral("Yupoo"), {}, {}, 2, 1},
            {3, QStringLiteral("Picasa Web Albums"), {}, {}, 3, 2},
            {4, QStringLiteral("Bababian"), {}, {}, 4, 3},
            {5, QStringLiteral("Photobucket"), {}, {}, 5, 3}};
}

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

// The bits do not follow the order of the flags: flag 3 gives 1, flag 0 gives 2, flag 2 gives 4
// and flag 1 gives 8. With flags 0 and 2 set the result is 2 + 4 = 6.
std::int32_t storedPermissions(const std::uint8_t (&flags)[4])
{
    return (flags[3] ? 1 : 0) | (flags[0] ? 2 : 0) | (flags[2] ? 4 : 0) | (flags[1] ? 8 : 0);
}

// Gives 40 upper-case hex digits; a comparison with lower-case text must fold the case first.
QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

QString addressHash(const QString& address)
{
    return sha1Hex(address.toUtf8());
}

// The thread starts inside the initializer list, so every member that run() uses must be declared
// ahead of m_thread. onExit runs on the worker's own thread after its last job, which suits things
// that must be released where they were used.
SideWorker::SideWorker(const QString& name, std::function<void()> onExit, int capacity)
    : m_capacity(capacity),
      m_thread([this, name, onExit = std::move(onExit)] {
          pv::setThreadName(name);
          run();
          if (onExit)
              onExit();
      })
{
}

// Jobs already posted still run before the join returns; a waiting idle job is dropped.
SideWorker::~SideWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Returns the job's number, counted from 1, for use with WaitFor. It blocks while too much work is
// outstanding, so a job must not post to its own worker: it could wait for itself.
std::uint64_t SideWorker::Post(std::function<void()> job)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The bound allows one job at work and m_capacity more behind it. With a capacity of 1, two
    // posted and none done, the next Post waits until the first is done.
    m_changed.wait(lock, [this] { return m_posted - m_done <= static_cast<std::uint64_t>(m_capacity); });
    m_idleJob = nullptr; // work came: the thread is not idle
    m_jobs.push_back(std::move(job));
    m_changed.notify_all();
    return ++m_posted;
}

// Must not be called from a job of this worker, since m_done counts a job only after it has
// returned.
void SideWorker::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_done == m_posted; });
}

void SideWorker::WaitFor(std::uint64_t job)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Jobs run in the order they were posted, so m_done reaching a number means that this job and
    // all before it have ended. Number 0 returns at once.
    m_changed.wait(lock, [this, job] { return m_done >= job; });
}

// Holds one job only: a newer one replaces it and the next Post drops it. It is not counted in
// m_posted, so Wait and Pending take no notice of it.
void SideWorker::PostWhenIdle(std::function<void()> job, std::chrono::milliseconds after)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_idleJob = std::move(job);
        m_idleAt = std::chrono::steady_clock::now() + after;
    }
    m_changed.notify_all();
}

std::uint64_t SideWorker::Done()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_done;
}

int SideWorker::Pending()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Includes the job now running, because m_done rises only when that one ends.
    return static_cast<int>(m_posted - m_done);
}

void SideWorker::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // an idle job waits for its time unless work or the end comes first
        const auto idleDue = [this] { return m_idleJob && std::chrono::steady_clock::now() >= m_idleAt; };
        // The time is copied because wait_until gives up the lock, and PostWhenIdle may change
        // m_idleAt meanwhile. If a later time was set, the wait ends at the old one and the next
        // round waits again.
        if (const auto at = m_idleAt; m_idleJob)
            m_changed.wait_until(lock, at, [&] { return m_quit || !m_jobs.empty() || !m_idleJob || idleDue(); });
        else
            m_changed.wait(lock, [this] { return m_quit || !m_jobs.empty() || m_idleJob; });
        // Quitting is looked at only when no job is left, which is what lets the destructor finish
        // the queued work.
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
        // Counted after runUnlocked has destroyed the job, so whoever wakes from WaitFor knows
        // that its captured objects were let go too.
        ++m_done;
        m_changed.notify_all();
    }
}

// Runs the job without the lock, so that other threads can post or ask for counts meanwhile. The
// caller must hold the lock and holds it again on return.
void SideWorker::runUnlocked(std::function<void()> job, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    try {
        job();
    } catch (...) {
        // a job reports its own failures; nothing may end this thread early
    }
    // Destroys what the job captured while the lock is still free, since those destructors may
    // take time or call back into this worker.
    job = nullptr;
    lock.lock();
}
template <class Match>
void TPvLkPhotoManager::cancelMapperJobs(Match&& match)
{
    // References are collected under the lock and cancelled after it, so that Cancel never runs
    // with m_tasksLock held and a mapper stays alive even if its job leaves the list.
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

// Cancels the running service upload and blog hand-over when they match (task id, sub-task id).
template <class Match>
void TPvLkPhotoManager::cancelUploadsRunning(Match&& match)
{
    // Both are copied out first: the blog run has a lock of its own, which is taken only after
    // m_tasksLock has been given up.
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
            // Set under the lock the waiting side uses, so that a cancel cannot fall between its
            // check and its wait.
            blog->Cancel = true;
            blog->Changed.notify_all();
        }
    }
}

// Removes matching entries (last to first); each still ends with its abort completion.
template <class Match>
void TPvLkPhotoManager::purge(TPvLkMutiInQueue& queue, Match&& match)
{
    // The reports are kept back until the queue is unlocked, because they call event handlers, and
    // a handler may make a new request or cancel another.
    QList<std::function<void()>> reports;
    queue.Lock();
    // Going downwards keeps the remaining indexes valid after a deletion. In m_manage the oldest
    // request is at the end, so the reports also come in the order of the requests.
    for (int i = queue.Count() - 1; i >= 0; --i) {
        auto* entry = static_cast<Entry*>(queue.GetItem(i));
        if (!match(*entry))
            continue;
        // The report must be built before Delete, as it copies what it needs out of the entry.
        reports.append(abortReport(*entry));
        queue.Delete(i);
    }
    queue.Unlock();
    for (const auto& report : reports)
        report();
}

// The abort completion of each photo of a request (one without a photo when it names none).
template <class Rec, class Event>
std::function<void()> TPvLkPhotoManager::abortEach(const TPvLkTaskActionRec& action, QList<std::int32_t> ids, const Event& slot)
{
    if (ids.isEmpty())
        ids << 0;
    // The record and ids are captured by value, since the entry will be gone. The event slot is
    // captured by reference, so it must be a member of the manager and not a temporary.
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
std::function<void()> TPvLkPhotoManager::abortEvent(const TPvLkTaskActionRec& action, const Event& slot)
{
    Rec c;
    c.TaskAction = action;
    FillAbortStatus(c.TaskAction);
    return [this, c, &slot]() mutable {
        // The handler is looked up when the report runs, not when it is built; without one the
        // abort passes silently.
        if (auto h = eventOf(slot))
            h(c);
    };
}

TPvLkPhotoManager::TPvLkPhotoManager()
    : m_manage(QUuid::createUuid().toString(), m_manageLock, 5, QUuid::createUuid().toString()),
      m_upload(QUuid::createUuid().toString(), m_uploadLock, 1, QUuid::createUuid().toString())
{
    // Both signals are cleared before the threads start, because loop() waits on them first. The
    // threads start in the constructor's body, when all members exist.
    m_manage.ResetNotEmpty();
    m_upload.ResetNotEmpty();
    m_manageThread = std::thread([this] { loop(m_manage, QStringLiteral("TPvLkPhotoManager"), true); });
    m_uploadThread = std::thread([this] { loop(m_upload, QStringLiteral("PhotoManager Upload Photo"), false); });
}

// Blocks until both loops, the mapper jobs and the running tasks have ended, so it must not run on
// one of their threads.
TPvLkPhotoManager::~TPvLkPhotoManager()
{
    // Set before the list is read: startTask checks it under the same lock, so a task is either in
    // the copy taken here or refused.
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
        // A loop may be waiting for an entry or for a free slot. Signalling the queue ends the
        // first wait and releasing every slot the second; the loop then sees m_stop.
        q.SetNotEmpty();
        for (int i = 0; i < q.MaxRunning(); ++i)
            q.ReleaseSlot({});
    };
    wake(m_manage);
    m_manageThread.join();
    std::list<std::unique_ptr<MapperJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_tasksLock);
        // Moved out under the lock and joined after it, so that a job that still needs m_tasksLock
        // can end.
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

// The token and passkey are kept even when the sign-in fails. The store opened here is dropped at
// once: it only tests the token, and the working threads sign in themselves through storeIn.
void TPvLkPhotoManager::ConnectDB(const TPvQjDBAuthenticateToken& token, const QString& passkey)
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

void TPvLkPhotoManager::SetFTPCAFile(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_caFile = fileName;
}

void TPvLkPhotoManager::SetServiceSettings(const QString& fileName)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        m_serviceSettingsFile = fileName;
    }
    const pv::IniFile settings(fileName, pv::IniFile::Mode::Memory);
    TPvPhotoServiceTable::SetCurrent(TPvPhotoServiceTable::FromSettings(settings));
    // An absent or empty entry leaves the address set before in use.
    const QString google = settings.ReadString(QStringLiteral("PhotoServices"), QStringLiteral("GoogleLoginURL"), QString());
    if (!google.isEmpty())
        m_google->SetLoginURL(google);
}

std::int32_t TPvLkPhotoManager::VerifyPicasaAccountInfo(std::int32_t callerTag, const QString& userName, const QString& password)
{
    auto entry = std::make_unique<VerifyGoogleAccountEntry>();
    entry->Request.CallerTag = callerTag;
    entry->Request.Authenticate = {2, QString(), userName, password};
    // This reference stays valid after the move below, because only the pointer changes hands and
    // the entry stays where it is on the heap.
    TPvLkTaskActionRec& action = entry->Request.TaskAction;
    return post(std::move(entry), kKindVerifyGoogleAccount, action, kActionVerifyGoogleAccount);
}

std::int32_t TPvLkPhotoManager::BlogUploadPhoto(const TPvLkPMBlogUploadPhotoRec& request)
{
    auto entry = std::make_unique<BlogUploadEntry>();
    entry->Request = request;
    TPvLkTaskActionRec& action = entry->Request.TaskAction;
    return post(std::move(entry), kKindBlogUpload, action, kActionBlogUpload, 1);
}

// Recast as a blog upload with a single target, so that both kinds share one entry type and one
// runner. Value1 serves both as the request's value and as the target's.
std::int32_t TPvLkPhotoManager::BlogPostUploadPhoto(const TPvLkPMBlogPostUploadPhotoRec& request)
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

std::int32_t TPvLkPhotoManager::BlogDownload(const TPvLkPMBlogDownloadRec& request)
{
    auto entry = std::make_unique<BlogDownloadEntry>();
    entry->Request = request;
    TPvLkTaskActionRec& action = entry->Request.TaskAction;
    return post(std::move(entry), kKindBlogDownload, action, kActionBlogDownload, 4);
}

// The filter is a bit mask over Kind, and 0 lets everything through. A filter of 6 (bits 1 and 2)
// gives the services of kinds 1 and 2; kinds from 8 up have no bit in it.
QList<TPvLkPMServerInfoRec> TPvLkPhotoManager::GetServerInfoList(std::uint8_t filter)
{
    QList<TPvLkPMServerInfoRec> out;
    for (const TPvLkPMServerInfoRec& s : servedServices())
        if (filter == 0 || (s.Kind < 8 && (filter & (1u << s.Kind))))
            out << s;
    return out;
}

std::int32_t TPvLkPhotoManager::BackupPhoto(const TPvLkPMBackupPhotoRec& request)
{
    auto run = std::make_shared<BackupRun>();
    run->Request = request;
    TPvLkTaskActionRec& action = run->Request.TaskAction;
    // The caller's action record is always replaced here, unlike in post(), where it may be kept.
    action = TPvLkTaskActionRec{};
    action.TaskID = newId();
    action.ActionCode = kActionBackup;
    nextBackupAccount(run);
    // The action lies inside the run, which the local shared pointer keeps alive even if the run
    // has already ended by now.
    return action.TaskID;
}

bool TPvLkPhotoManager::ReturnVerifyCode(const TPvJVerifyCodeReturnInfoRec& answer)
{
    return answer.VerifyCodeInfo.TaskAction.ActionCode == kActionVerifyCode && m_google->ReturnVerifyCode(answer);
}

// Works on a single upload by its sub-task id, first among the queued entries and then among what
// is running. The result is true even when nothing matched.
bool TPvLkPhotoManager::CancelUploadPhoto(std::int32_t subTaskId)
{
    purge(m_upload, [&](const Entry& e) { return e.SubTaskId == subTaskId; });
    for (const Running& r : runningTasks())
        if (r.SubTaskId == subTaskId)
            r.Thread->Cancel();
    cancelUploadsRunning([&](std::int32_t, std::int32_t sub) { return sub == subTaskId; });
    return true;
}

bool TPvLkPhotoManager::CancelTask(std::int32_t taskId, bool all)
{
    {
        // The cancel is recorded before anything is purged, so that work already taken from a
        // queue can find it through isCancelled(). The lock ends before the purge, whose reports
        // call handlers.
        std::lock_guard<std::mutex> lock(m_cancelLock);
        if (all) {
            // If the last id was 1041, the limit becomes 1042 and the next request gets 1043. Ids
            // that callers brought themselves do not follow this count, so they are moved to
            // m_cancelled by name.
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

void TPvLkPhotoManager::ReleaseBlogMedia()
{
    // Declared outside the locked block, so that the swapped-out reference is released only after
    // m_blogLock is free.
    pv::IntfPtr<IPvLkBlogMedia> held;
    {
        std::lock_guard<std::mutex> lock(m_blogLock);
        held.swap(m_blogMedia);
    }
    // a running hand-over keeps its own reference until its photos are done
}

void TPvLkPhotoManager::raiseError(const QString& errorClass, const QString& message)
{
    if (auto h = eventOf(m_onError))
        h(errorClass, message);
}

// A caller whose action code is keepCode (when set) keeps its action record and task id.
std::int32_t TPvLkPhotoManager::post(std::unique_ptr<Entry> entry, int kind, TPvLkTaskActionRec& action, std::uint8_t actionCode,
                                     std::uint8_t keepCode)
{
    // With keepCode 1, a request with action code 1 and task id 57 keeps 57; with another code or
    // a task id of 0 it gets a fresh record and id. A keepCode of 0 always renews it.
    if (keepCode == 0 || action.ActionCode != keepCode || action.TaskID == 0) {
        action = TPvLkTaskActionRec{};
        action.TaskID = newId();
    } else {
        // the caller's own id names a new request: no earlier cancel reaches it
        std::lock_guard<std::mutex> lock(m_cancelLock);
        m_cancelled.remove(action.TaskID);
        m_keptSinceCancel.insert(action.TaskID);
    }
    // A set TaskIntf means the end of a task to taskStatus(), so none may come in with the
    // request.
    action.TaskIntf = nullptr;
    action.ActionCode = actionCode;
    entry->Kind = kind;
    entry->TaskId = action.TaskID;
    entry->SubTaskId = newId();
    // Read before the entry is queued: from then on the manager thread may run and destroy it, and
    // the action with it.
    const std::int32_t id = action.TaskID;
    m_manage.AddFirst(std::move(entry)); // taken from the end: requests run in the order they came
    return id;
}

bool TPvLkPhotoManager::isCancelled(std::int32_t taskId)
{
    std::lock_guard<std::mutex> lock(m_cancelLock);
    // A kept id such as 57 lies below the limit without being older than the cancel, so
    // m_keptSinceCancel exempts it. An id in m_cancelled counts as cancelled in any case.
    return (taskId < m_cancelBelow && !m_keptSinceCancel.contains(taskId)) || m_cancelled.contains(taskId);
}

// The caller's own database-task instance, signed in with the kept token.
pv::IntfPtr<IPvQjDBTask> TPvLkPhotoManager::openStore()
{
    // The token is copied so that the sign-in, which may take long, does not hold m_settingsLock.
    // The function never returns null: a failure throws StoreError.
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

QString TPvLkPhotoManager::setting(const QString& which)
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    // Any name other than "passkey" gives the CA file.
    return which == QLatin1String("passkey") ? m_passkey : m_caFile;
}

void TPvLkPhotoManager::loop(TPvLkMutiInQueue& queue, const QString& name, bool manage)
{
    pv::setThreadName(name);
    if (!manage) {
        // The exit function runs on the reading thread itself, so that its store and buffers are
        // let go there and not on the upload thread.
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
        // The signal may be stale, for instance when a purge removed the entry after the wait had
        // ended.
        if (queue.CheckEmpty())
            continue;
        std::unique_ptr<TPvQueueItem> item = queue.Take();
        // Take can also return because the destructor released the slots. An entry taken at that
        // moment is out of the purge's reach, so it is reported as aborted here, after the uploads
        // that came before it.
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
            // The item owns the entry until the end of this round. A runner gets only a reference
            // and must copy what it needs for longer; when it succeeds, giving back the slot is
            // its own task.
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
        // Ending the worker runs its queued reads and joins it, so m_aheadFor is cleared when no
        // read can still be using it.
        m_ahead.reset();
        m_aheadFor.clear();
        m_finisher.reset(); // after what it still has to store and report
        m_ftpShelf->Clear();
        m_uploadStore = {}; // its connection belongs to this thread
    }
}

// The casts trust Kind alone, so it must match the entry's real type. A new kind needs a branch
// here and one in abortReport().
void TPvLkPhotoManager::runManaged(Entry& entry)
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

// A thread's own database-task instance, signed in again when the token changed.
pv::IntfPtr<IPvQjDBTask> TPvLkPhotoManager::storeIn(StoreSlot& slot)
{
    TPvQjDBAuthenticateToken token;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        token = m_token;
    }
    // A failed sign-in throws before the slot's token is updated, so the next call tries again. If
    // the token changes between the copy above and openStore(), the slot records the older one and
    // the next call just signs in once more.
    if (!slot.Db || token.Value1 != slot.Token.Value1 || token.Value2 != slot.Token.Value2) {
        slot.Db = openStore();
        slot.Token = token;
    }
    return slot.Db;
}

pv::IntfPtr<IPvQjDBTask> TPvLkPhotoManager::uploadStore()
{
    return storeIn(m_uploadStore);
}

pv::IntfPtr<IPvTaskThread> TPvLkPhotoManager::startTask(int kind, const void* request, const TPvLkPMFTPTaskEventRec& events, std::int32_t taskId,
                                                        std::int32_t subTaskId, const std::shared_ptr<PvFTPTask::ConnectionShelf>& shelf,
                                                        const QList<std::shared_ptr<PvFTPTask::Turn>>& waitFor)
{
    // Must come before the lock, which reapFinished() takes itself and which cannot be taken twice
    // by one thread.
    reapFinished();
    std::lock_guard<std::mutex> lock(m_tasksLock);
    if (m_stop.load())
        throw pv::Exception(QStringLiteral("The photo manager is shutting down."));
    // The lock is held from the start until the task is listed. A task that ends at once must then
    // wait in taskStatus() and finds its entry there.
    pv::IntfPtr<IPvLkPMFTPTask> task = PvFTPTask::Start(kind, request, events, shelf, waitFor);
    auto thread = pv::queryInterface<IPvTaskThread>(pv::IntfPtr<IInterface>(static_cast<IInterface*>(task.get())));
    m_running.append({thread, taskId, subTaskId});
    return thread;
}

// A task's status; at its end (its reference set) OnTaskEnd, and the task leaves the list.
void TPvLkPhotoManager::taskStatus(TPvLkTaskActionRec& action)
{
    // A status without the reference is only progress and leaves the list alone.
    if (!action.TaskIntf)
        return;
    pv::IntfPtr<IInterface> done = action.TaskIntf;
    action.TaskIntf = nullptr;
    // The handler runs without the lock and gets a copy, so its changes do not reach the caller's
    // record. The task is still in m_running at this point.
    if (auto h = eventOf(m_onTaskEnd)) {
        TPvLkTaskActionRec copy = action;
        h(copy);
    }
    auto thread = pv::queryInterface<IPvTaskThread>(done);
    std::lock_guard<std::mutex> lock(m_tasksLock);
    for (int i = 0; i < m_running.size(); ++i)
        if (m_running[i].Thread.get() == thread.get()) {
            // The thread is only moved to m_finished: this may be running on that very thread,
            // which cannot join itself.
            m_finished.append(m_running.takeAt(i).Thread);
            break;
        }
}

// Finished tasks are joined and let go here, never on their own threads.
void TPvLkPhotoManager::reapFinished()
{
    QList<pv::IntfPtr<IPvTaskThread>> finished;
    {
        std::lock_guard<std::mutex> lock(m_tasksLock);
        finished.swap(m_finished);
    }
    // Waiting happens outside the lock, because a task that is still ending may need m_tasksLock.
    for (const auto& t : finished)
        t->WaitForFinish();
}

QList<TPvLkPhotoManager::Running> TPvLkPhotoManager::runningTasks()
{
    std::lock_guard<std::mutex> lock(m_tasksLock);
    // A copy, so that callers can cancel the tasks without holding the lock; the references keep
    // them alive.
    return m_running;
}

// Builds the closing report of an entry that will not run. All data is copied into the returned
// function, since the entry may be deleted before it is called, and no event is raised until then.
std::function<void()> TPvLkPhotoManager::abortReport(const Entry& entry)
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
            // One completion for each pair of target and photo: 2 targets and 3 photos give 6. A
            // target without its own value falls back to the request's Value1, or to 0 for the
            // second value.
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
        // Album scans and album imports share one entry type; only the action code tells which
        // event the caller is waiting for.
        if (action.ActionCode == kActionImportAlbum)
            return abortEvent<TPvLkPMImportAlbumPhotoCompleteRec>(action, m_onImportAlbums);
        return abortEvent<TPvLkPMGetAlbumPhotoInfoCompleteRec>(action, m_onAlbumScan);
    }
    if (entry.Kind == kKindImportPhoto) {
        const auto& e = static_cast<const ImportPhotoEntry&>(entry);
        // The run is captured too, so that the aborted photo is still settled with the import it
        // belongs to.
        return [this, r = e.Request, run = e.Run] {
            TPvLkPMImportPhotoCompleteRec c = importReport(r);
            FillAbortStatus(c.TaskAction);
            finishImportPhoto(c, r, run);
        };
    }
    if (entry.Kind == kKindBackupAccount) {
        const auto& e = static_cast<const BackupAccountEntry&>(entry);
        // Other accounts may belong to the same run, so the abort ends this account by its index
        // and not the run directly.
        return [this, run = e.Run, index = e.Index] { endBackupAccount(run, index, true); };
    }
    if (entry.Kind == kKindBlogDownload) {
        const auto& r = static_cast<const BlogDownloadEntry&>(entry).Request;
        return [this, r] {
            // A request without pictures still gets one report, with index 0, so the caller is
            // never left without an end.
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
        // Both slots must have the same type: only then does the choice yield the member itself.
        // Otherwise it would make a temporary, and the report would keep a reference to it.
        return abortEach<TPvLkPMPhotoCopyCompleteRec>(r.TaskAction, r.PhotoIds, entry.Kind == kKindAddToAlbum ? m_onAddToAlbum : m_onRemoveFromAlbum);
    }
    if (entry.Kind == kKindAddAlbum)
        return abortEvent<TPvLkPMAddAlbumCompleteRec>(static_cast<const AddAlbumEntry&>(entry).Request.TaskAction, m_onAddAlbum);
    if (entry.Kind == kKindDeleteAlbum)
        return abortEvent<TPvLkPMDeleteAlbumCompleteRec>(static_cast<const DeleteAlbumEntry&>(entry).Request.TaskAction, m_onDeleteAlbum);
    if (entry.Kind == kKindVerifyGoogleAccount)
        return [this] {
            // This event carries no action record, so an abort looks the same to the handler as an
            // account that was not verified.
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
    // Whatever matched no branch above is taken for an FTP directory request, so a kind left out
    // would be cast to the wrong type here.
    return abortEvent<TPvLkPMGetFTPDirectoriesCompleteRec>(static_cast<const FTPDirectoriesEntry&>(entry).Request.TaskAction,
                                                          m_onFTPDirectories);
}

} // namespace Internal

// The constructor has already started both queue threads, so the manager accepts requests as soon
// as it is returned.
pv::IntfPtr<IPvLkPhotoManagerIntf> Create()
{
    return pv::IntfPtr<IPvLkPhotoManagerIntf>(new Internal::TPvLkPhotoManager);
}

} // namespace PvPhotoManager
