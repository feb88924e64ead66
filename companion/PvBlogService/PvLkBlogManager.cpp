// The blog manager: every request runs on a thread of its own and ends with exactly one completion
// per post (or per request), whether it succeeded, failed or was cancelled.
#include "companion/PvBlogService/PvLkBlogManagerJob.h"

#include "companion/PvBlogService/PvLkBlogAtom.h"
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "companion/PvBlogService/PvLkNetworkCheck.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJBinders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace pvblog_detail;

// Turns an exception into the failure status of a completion and raises the side notices that go
// with it. A cancel wins over the error itself: cutting a transfer can surface as some network
// error, and the user should read "Task aborted." instead. For the same reason an aborted task
// raises neither the sign-in nor the offline notice.
void TPvLkBlogManager::failed(Job& job, TPvLkExecutionStatusRec& status, const EPvBlogCallError& e, bool postCancelled)
{
    const bool aborted = postCancelled || job.Cancelled || e.code() == PvBlogError::Aborted;
    setFailure(status, aborted ? PvBlogError::Aborted : e.code(), aborted ? QStringLiteral("Task aborted.") : e.message());
    if (!aborted && e.code() == PvBlogError::LoginRefused)
        notify(m_onUserInfoRejected);
    // The exchange stands last, so the flag is set by an offline failure and by nothing else. A
    // job with five posts and no network thus gives five failed completions but one offline
    // notice.
    if (!aborted && PvLkNetwork::IsOffline(e.message()) && !job.OfflineReported.exchange(true)) {
        if (TPvLkBlogTaskValueEvent handler = handlerOf(m_onNoInternet)) {
            try {
                handler(job.Id, e.code());
            } catch (const std::exception& x) {
                reportError(QString::fromUtf8(x.what()));
            }
        }
    }
}

TPvLkBlogManager::TPvLkBlogManager() = default;

TPvLkBlogManager::~TPvLkBlogManager()
{
    // No time is spent waiting here, as the joins below wait without a limit. What matters is that
    // the jobs are told to cancel and that start() refuses new ones from now on.
    stopAll(std::chrono::milliseconds(0));
    if (m_planner.joinable())
        m_planner.join();
    std::list<std::unique_ptr<Job>> jobs;
    {
        // The jobs are moved out under the lock but joined without it: a worker takes m_lock to
        // mark itself finished, so joining with the lock held would deadlock.
        std::lock_guard<std::mutex> g(m_lock);
        jobs.swap(m_jobs);
    }
    for (auto& job : jobs)
        if (job->Thread.joinable())
            job->Thread.join();
}

// Handlers are set on the caller's thread and used on worker threads. The places below that call
// one fetch it with handlerOf into a local first and run that copy, so a handler replaced in the
// meantime may still be called once more.
void TPvLkBlogManager::SetOnErrorMessage(const TPvLkBlogErrorEvent& h) { setHandler(m_onError, h); }
void TPvLkBlogManager::SetOnPublishPostStart(const TPvLkPublishStartEvent& h) { setHandler(m_onPublishStart, h); }
void TPvLkBlogManager::SetOnPublishPostComplete(const TPvLkPublishCompleteEvent& h) { setHandler(m_onPublishComplete, h); }
void TPvLkBlogManager::SetOnDeletePostComplete(const TPvLkDeletePostCompleteEvent& h) { setHandler(m_onDeleteComplete, h); }
void TPvLkBlogManager::SetOnGetBlogListsComplete(const TPvLkGetBlogListsCompleteEvent& h) { setHandler(m_onBlogLists, h); }
void TPvLkBlogManager::SetOnCommentsReceived(const TPvLkCommentsReceivedEvent& h) { setHandler(m_onComments, h); }
void TPvLkBlogManager::SetOnCommentSyncComplete(const TPvLkCommentSyncCompleteEvent& h) { setHandler(m_onCommentSync, h); }
void TPvLkBlogManager::SetOnUserInfoRejected(const TPvLkBlogNotifyEvent& h) { setHandler(m_onUserInfoRejected, h); }
void TPvLkBlogManager::SetOnTaskProgress(const TPvLkBlogProgressEvent& h) { setHandler(m_onProgress, h); }
void TPvLkBlogManager::SetOnWeblogPingComplete(const TPvLkWeblogPingCompleteEvent& h) { setHandler(m_onWeblogPing, h); }
void TPvLkBlogManager::SetOnPingServerComplete(const TPvLkPingServerCompleteEvent& h) { setHandler(m_onPingServer, h); }
void TPvLkBlogManager::SetOnGetPingAutoDiscoveryComplete(const TPvLkPingAutoDiscoveryEvent& h) { setHandler(m_onPingDiscovery, h); }
void TPvLkBlogManager::SetOnEditCommentComplete(const TPvLkCommentTaskCompleteEvent& h) { setHandler(m_onEditComment, h); }
void TPvLkBlogManager::SetOnDeleteCommentComplete(const TPvLkCommentTaskCompleteEvent& h) { setHandler(m_onDeleteComment, h); }
void TPvLkBlogManager::SetOnGetTemplateComplete(const TPvLkGetTemplateCompleteEvent& h) { setHandler(m_onTemplate, h); }
void TPvLkBlogManager::SetOnImportStart(const TPvLkBlogNotifyEvent& h) { setHandler(m_onImportStart, h); }
void TPvLkBlogManager::SetOnImportProgress(const TPvLkImportCountEvent& h) { setHandler(m_onImportProgress, h); }
void TPvLkBlogManager::SetOnImportBlogBegin(const TPvLkImportCountEvent& h) { setHandler(m_onImportBlogBegin, h); }
void TPvLkBlogManager::SetOnImportSectionBegin(const TPvLkImportSectionEvent& h) { setHandler(m_onImportSection, h); }
void TPvLkBlogManager::SetOnPostPropertyChanged(const TPvLkPostPropertyChangedEvent& h) { setHandler(m_onPostPropertyChanged, h); }
void TPvLkBlogManager::SetOnImportComplete(const TPvLkImportCompleteEvent& h) { setHandler(m_onImportComplete, h); }

void TPvLkBlogManager::SetOnBlogListBackupComplete(const TPvLkBlogListBackupCompleteEvent& h) { setHandler(m_onBackupComplete, h); }
// Nothing requests a republish of imported posts yet: these two are kept for when something does.
void TPvLkBlogManager::SetOnRepublishStart(const TPvLkImportCountEvent& h) { setHandler(m_onRepublishStart, h); }
void TPvLkBlogManager::SetOnRepublishItemDone(const TPvLkBlogTaskValueEvent& h) { setHandler(m_onRepublishItemDone, h); }
void TPvLkBlogManager::SetOnArticleChanged(const TPvLkArticleChangedEvent& h) { setHandler(m_onArticleChanged, h); }
void TPvLkBlogManager::SetOnGetPublishPostPingList(const TPvLkPublishPostPingListEvent& h) { setHandler(m_onPingList, h); }
void TPvLkBlogManager::SetOnInternetUnavailable(const TPvLkBlogTaskValueEvent& h) { setHandler(m_onNoInternet, h); }
// The probe is not kept in the manager but handed to PvLkNetwork, the same place failed() asks
// whether an error means being offline.
void TPvLkBlogManager::SetNetworkProbe(const std::function<bool()>& probe) { PvLkNetwork::SetProbe(probe); }

void TPvLkBlogManager::SetUseTimeZone(bool value)
{
    std::lock_guard<std::mutex> g(m_lock);
    // publishOne reads this for each post and passes it on inverted, as ZoneLessDates, so a change
    // takes effect from the next post of a running job.
    m_useTimeZone = value;
}

void TPvLkBlogManager::SetDatabaseToken(const TPvQjDBAuthenticateToken& token, const QString& passkey)
{
    // The token and the passkey belong together: both change under one lock, and openStore copies
    // both under one lock, so a job cannot get the old one with the new other.
    std::lock_guard<std::mutex> g(m_lock);
    m_token = token;
    m_passkey = passkey;
}

void TPvLkBlogManager::SetArticleManagerValue(const pv::IntfPtr<IPvLkBlogArticleSource>& source)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_articles = source;
}

void TPvLkBlogManager::SetOptions(std::uint8_t options)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_options = options;
    // Wakes what waits on m_planChanged, so new options are noticed at once and not when a wait
    // runs out.
    m_planChanged.notify_all();
}

void TPvLkBlogManager::SetCAFile(const QString& fileName)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_caFile = fileName;
}

void TPvLkBlogManager::SetTimeouts(std::int32_t connectMs, std::int32_t readMs)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_connectTimeoutMs = connectMs;
    m_readTimeoutMs = readMs;
}

void TPvLkBlogManager::SetGoogleLoginURL(const QString& url)
{
    // The address is static in TPvLkBlogAtom, so setting it here changes it for the whole process,
    // other managers included.
    TPvLkBlogAtom::SetGoogleLoginURL(url);
}

void TPvLkBlogManager::BeforeDestroy()
{
    // the hub may be waiting for the main thread in a send of a worker: do not wait for long
    stopAll(std::chrono::milliseconds(1500));
}

// Stops for good: m_stopping is not cleared again here, and start() then returns 0. It may run
// twice, from BeforeDestroy and again from the destructor. Jobs still running after the wait are
// left to end by themselves; the destructor is what joins them.
void TPvLkBlogManager::stopAll(std::chrono::milliseconds wait)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stopping = true;
        m_planning = false;
        m_planChanged.notify_all();
        for (auto& job : m_jobs)
            cancelJob(*job);
    }
    std::unique_lock<std::mutex> g(m_lock);
    // Waiting releases m_lock, which the workers need to set Finished. The condition looks at all
    // jobs, since each ending job signals m_idle, not just the last one.
    m_idle.wait_for(g, wait, [this] {
        for (auto& job : m_jobs)
            if (!job->Finished)
                return false;
        return true;
    });
    // Set after the wait and not before it, with m_lock held again.
    m_dropReports = true;
}

// Called with m_lock held; job.Lock is taken inside it. That order, m_lock first, is the one
// FindRunningPostTask and CancelTask use too, and code that holds job.Lock must not ask for
// m_lock.
void TPvLkBlogManager::cancelJob(Job& job)
{
    // The flag is raised before the connection is cut, so a worker whose call fails through the
    // cut already finds Cancelled true and failed() reports an abort.
    job.Cancelled = true;
    std::lock_guard<std::mutex> g(job.Lock);
    job.VerifyReady.notify_all(); // a code waited for is not answered now
    if (job.Caller)
        job.Caller->Cancel();
    if (job.Http)
        job.Http->Disconnect();
}

// Runs the work on a new thread and returns the job's id, or 0 once the manager is stopping.
// Pending and pendingArticles are parallel lists, the same index meaning the same post; they are
// what FindRunningPostTask and CancelTask search. Requests other than publishing pass them empty.
std::int32_t TPvLkBlogManager::start(std::function<void(Job&)> work, const TPvJPostBlogListInfoArray& pending,
                                     const QList<std::int32_t>& pendingArticles)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_stopping)
        return 0;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        // Ended jobs are cleared away when the next one starts. Joining with m_lock held is
        // harmless here: Finished is set under that lock, and after releasing it the thread has
        // nothing left but a notify.
        if ((*it)->Finished) {
            (*it)->Thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
    auto job = std::make_unique<Job>();
    job->Id = ++m_lastTaskId;
    job->Pending = pending;
    job->PendingArticles = pendingArticles;
    Job* raw = job.get();
    m_jobs.push_back(std::move(job));
    // The thread may run before its handle is stored in raw->Thread. As m_lock is held until this
    // method returns and the worker needs it to set Finished, nobody can see a finished job whose
    // handle is not there yet.
    raw->Thread = std::thread([this, raw, work = std::move(work)] {
        try {
            // An exception that left a thread's function would end the whole program, so what the
            // work did not catch itself becomes an error message here.
            work(*raw);
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        } catch (...) {
            reportError(QStringLiteral("An unknown error ended a blog task."));
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            raw->Finished = true;
        }
        m_idle.notify_all();
    });
    return raw->Id;
}

void TPvLkBlogManager::reportError(const QString& text)
{
    TPvLkBlogErrorEvent handler = handlerOf(m_onError);
    if (!handler)
        return;
    // The last resort for errors, called from other catch blocks and at the end of worker threads.
    // An exception from the handler itself is swallowed, as there is nowhere left to report it.
    try {
        handler(text);
    } catch (...) {
    }
}

// Each call binds and authenticates a new database task, so a job works on one of its own. The
// passkey comes back through the parameter, taken together with the token. Failure raises 130,
// which callers turn into a failed completion or an error message.
pv::IntfPtr<IPvQjDBTask> TPvLkBlogManager::openStore(QString& passkey)
{
    TPvQjDBAuthenticateToken token;
    {
        std::lock_guard<std::mutex> g(m_lock);
        token = m_token;
        passkey = m_passkey;
    }
    pv::IntfPtr<IPvQjDBTask> task;
    BindDBTask(task);
    if (!task || !task->Authenticate(token))
        throw EPvBlogCallError(130, QStringLiteral("The blog service cannot open the database."));
    return task;
}

// Reads where and as whom to publish for a stored blog list. A failed query and a list that is not
// there both raise 130, with different texts. The name is optional: just publishing needs it, for
// the pings.
TPvLkBlogEndpointRec TPvLkBlogManager::endpointOf(IPvQjDBTask& db, const QString& passkey, std::int32_t blogListId, QString* name)
{
    TPvLkBlogPublishTargetRec target;
    TPvQjExecResultRec r;
    const bool found = db.BlogService()->GetPublishTarget(blogListId, passkey, target, r);
    if (r.Failed)
        throw EPvBlogCallError(130, r.Message);
    if (!found)
        throw EPvBlogCallError(130, QStringLiteral("The blog list %1 is not stored.").arg(blogListId));
    if (name)
        *name = target.Name;
    return {PvBlogApi::OfHost(target.HostId, target.ApiKind), target.ApiUrl, target.ServerBlogId, target.UserName,
            target.Password};
}

// ---------------------------------------------------------------- publishing

std::int32_t TPvLkBlogManager::PublishPost(const TPvLkPublishPostRec& request)
{
    TPvJPostBlogListInfoArray pending;
    QList<std::int32_t> articles;
    for (const TPvLkPublishPostTaskRec& task : request.Tasks)
        for (const TPvJPostBlogListInfoRec& target : task.Targets) {
            // The two lists grow in step. An entry 7 going to two blogs and an entry 9 going to
            // one give three pending targets with the articles 7, 7, 9.
            pending.append(target);
            articles.append(task.ArticleId);
        }
    if (pending.isEmpty())
        return 0;
    return start([this, request](Job& job) { runPublish(job, request); }, pending, articles);
}

// Works through the posts one after another on one caller and one database connection. A failure
// is caught inside the loop, so it ends its own post and the next still gets its turn. The order
// for a post is: start notice, publishing, removal from the pending list, completion, and the
// pings last.
void TPvLkBlogManager::runPublish(Job& job, const TPvLkPublishPostRec& request)
{
    std::unique_ptr<TPvRpcCaller> caller = std::make_unique<TPvRpcCaller>();
    const BoundCaller bound(*this, job, *caller);
    pv::IntfPtr<IPvQjDBTask> db;
    QString passkey;
    for (const TPvLkPublishPostTaskRec& task : request.Tasks) {
        for (const TPvJPostBlogListInfoRec& target : task.Targets) {
            TPvLkPublishPostCompleteRec done;
            done.TaskAction = request.TaskAction;
            done.TaskAction.TaskID = target.TaskId;
            done.TaskAction.Reserved = target.TaskType;
            // The action is copied from the request, so the status is reset; this post's result
            // must not start from another's.
            done.TaskAction.ExecutionStatus = TPvLkExecutionStatusRec{};
            done.ArticleId = task.ArticleId;
            done.BlogListId = target.BlogListId;
            std::atomic<bool> postCancelled{false};
            TPvLkBlogPostContentRec pingContent;
            QString blogName;
            {
                std::lock_guard<std::mutex> g(job.Lock);
                job.PostTaskId = target.TaskId;
                // A cancel aimed at the previous post must not hit this one, so the caller is
                // cleared. Doing it under job.Lock before looking at the flags closes the gap:
                // cancelJob raises Cancelled before it takes this lock, so a cancel that came
                // earlier is seen in the flag and a later one reaches the cleared caller.
                caller->ClearCancel();
                if (job.Cancelled || job.CancelledPosts.contains(target.TaskId))
                    postCancelled = true;
            }
            // the ping services of this post: all of the request's when the target is used for pings,
            // unless the start handler names others
            TPvLkIntegerArray pings;
            if (target.UseForPing)
                for (const TPvLkPingServerRec& server : request.PingServers)
                    pings.append(server.Id);
            try {
                // Cancelling a job does not break off the loop. The posts that remain pass through
                // here and fail as aborted, so each still gets its completion.
                if (postCancelled || job.Cancelled)
                    throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
                if (TPvLkPublishStartEvent start = handlerOf(m_onPublishStart)) {
                    try {
                        // An exception from the handler is reported and the post goes on; a notice
                        // that fails is no reason not to publish.
                        start(target.TaskId, pings);
                    } catch (const std::exception& e) {
                        reportError(QString::fromUtf8(e.what()));
                    }
                }
                // Opened with the first post that needs it and kept for the rest. Opening inside
                // the try means a failure completes this post as failed, and since db is still
                // null the next post tries again.
                if (!db)
                    db = openStore(passkey);
                if (TPvLkPublishPostPingListEvent ask = handlerOf(m_onPingList)) {
                    // a post is new while the blog has not given it an id
                    TPvLkBlogPostStateRec state;
                    TPvQjExecResultRec r;
                    const bool stored = db->BlogService()->GetPostState(task.ArticleId, target.BlogListId, state, r);
                    try {
                        ask(!stored || state.ServerPostId.isEmpty(), task.ArticleId, pings, task.IsPage);
                    } catch (const std::exception& e) {
                        reportError(QString::fromUtf8(e.what()));
                    }
                }
                publishOne(job, *caller, *db, passkey, task, target, done, pingContent, blogName);
                // Ping services are told about a post that readers can see: not about a draft
                // (Flag 1) nor about one scheduled for later. publishOne may already have set
                // PingPending for trackbacks or pingbacks; this adds the services as a second
                // reason.
                if (!pings.isEmpty() && done.Flag == 0 && done.Value2 != kStatusScheduled)
                    done.PingPending = true;
            } catch (const EPvBlogCallError& e) {
                // The list of cancelled posts is asked anew here, because the cancel may have come
                // after the check at the top of the loop.
                failed(job, done.TaskAction.ExecutionStatus, e, isPostCancelled(job, target.TaskId));
            } catch (const std::exception& e) {
                setFailure(done.TaskAction.ExecutionStatus, 2, QString::fromUtf8(e.what()));
            }
            {
                // Taken off before the completion goes out, so a handler that calls
                // FindRunningPostTask does not find the post it is being told about. Both lists
                // lose the same index, which keeps them parallel.
                std::lock_guard<std::mutex> g(job.Lock);
                for (qsizetype i = 0; i < job.Pending.size(); ++i)
                    if (job.Pending[i].TaskId == target.TaskId && job.PendingArticles[i] == task.ArticleId) {
                        job.Pending.removeAt(i);
                        job.PendingArticles.removeAt(i);
                        break;
                    }
            }
            // Delivered before any ping goes out: a slow or failing ping server can neither delay
            // nor change the result of the publishing.
            deliver(m_onPublishComplete, done);
            if (done.PingPending && !pings.isEmpty()) {
                TPvLkPingServerArray servers;
                for (const std::int32_t id : pings) {
                    const auto it = std::find_if(request.PingServers.cbegin(), request.PingServers.cend(),
                                                 [id](const TPvLkPingServerRec& s) { return s.Id == id; });
                    // The start or ping-list handler may name a service that the request does not
                    // carry. It is passed on with its id and empty texts.
                    servers.append(it != request.PingServers.cend() ? *it : TPvLkPingServerRec{id, QString(), QString()});
                }
                TPvLkBlogPublishTargetRec blog;
                TPvQjExecResultRec r;
                // PingPending is set only once publishOne has reached its end, so db is open at
                // this point.
                db->BlogService()->GetPublishTarget(target.BlogListId, passkey, blog, r);
                pingServers(job, *caller, servers, {done.TaskAction, task.ArticleId, target.BlogListId, 0}, blogName, blog.BlogUrl,
                            done.Permalink);
            }
            if (done.PingPending) {
                TPvLkPingBlogCompleteRec pinged;
                pinged.TaskAction = done.TaskAction;
                pinged.ArticleId = task.ArticleId;
                pinged.Value = done.Value;
                pinged.NewPost = done.NewPost;
                pinged.IsPage = task.IsPage != 0;
                // With ping services as the only reason, pingContent is still empty here, as
                // publishOne fills it just for trackbacks and pingbacks. The completion is
                // delivered in both cases.
                sendPings(job, *caller, pingContent, done.Permalink, blogName, pinged);
                deliver(m_onWeblogPing, pinged);
            }
        }
    }
}

bool TPvLkBlogManager::isPostCancelled(Job& job, std::int32_t taskId)
{
    std::lock_guard<std::mutex> g(job.Lock);
    return job.CancelledPosts.contains(taskId);
}

namespace {

// A post's own date and the blog's date of it differ by less than the blog's date resolution.
constexpr qint64 kSameInstantMs = 2000;
// The Date of a blog's answer and the date it gives a post made after it, both by the blog's clock,
// agree to within this (a front server's clock may differ a little from the blog's).
constexpr qint64 kClockSlackMs = 30000;
// How many of the newest posts the look-up reads.
constexpr int kRecentCount = 20;

// Signed: positive when the second time is the later one. From 12:00:00 to 11:59:40 gives -20000.
qint64 msecsFrom(pv::TDateTime from, pv::TDateTime to)
{
    return pv::toQDateTime(from).msecsTo(pv::toQDateTime(to));
}

bool sameBlog(const TPvLkBlogEndpointRec& a, const TPvLkBlogEndpointRec& b)
{
    // Blanks, a slash at the end and "." or ".." segments do not make two addresses different. The
    // user name is left out on purpose of the comparison: two accounts that write to one blog
    // still write to the same blog.
    const auto address = [](const QString& url) { return QUrl(url.trimmed()).adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments); };
    return address(a.ApiUrl) == address(b.ApiUrl) && a.BlogId.trimmed() == b.BlogId.trimmed();
}

// The SHA-1 of a file's bytes; empty when it cannot be read.
QString fileContentHash(const QString& fileName)
{
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The file is read through the hash in pieces and not loaded whole, which matters for large
    // pictures. An empty result makes publishOne upload the file without looking up or keeping the
    // upload.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString postMadeNotStored(const QString& postId, const QString& reason)
{
    return QStringLiteral("The post was made on the blog (id %1), but its id could not be stored: %2").arg(postId, reason);
}

} // namespace

// Looks for a post that an interrupted attempt left on the blog, so that a retry does not publish
// it twice. A candidate needs the same title, dates that fit the attempt, and no other row
// standing for it. Returns its id, which publishOne then edits, or an empty string, which makes
// publishOne create a new post.
QString TPvLkBlogManager::earlierAttempt(IPvQjDBTask& db, const QString& passkey, TPvLkBlogProtocol& api, const TPvLkBlogEndpointRec& endpoint,
                                         const TPvLkBlogPostStateRec& state, const TPvLkBlogOutgoingPostRec& post)
{
    // While a row is marked as publishing, its PostDateTime holds the time of the attempt, as
    // publishOne wrote it before NewPost, and not the date of a post.
    const pv::TDateTime attemptAt = state.PostDateTime;
    const bool ownDate = pv::isDateTimeSet(post.PostDate);
    QList<TPvLkBlogChangedPostRec> listed;
    try {
        // a post dated by its entry sits at that date in a listing by date, however far back
        listed = api.GetLatestChanged(post.IsPage, ownDate && !api.ListsByChange() ? 0 : kRecentCount);
    } catch (const EPvBlogCallError& e) {
        if (e.code() != PvBlogError::NotSupported)
            throw;
        return {}; // the interface lists nothing to know the post by
    }
    pv::IntfPtr<IPvQjDBTaskBlogService> store = db.BlogService();
    for (const TPvLkBlogChangedPostRec& p : listed) {
        if (p.ServerPostId.isEmpty() || p.Title != post.Title)
            continue;
        // the blog dates the post with the entry's date where it has one, else with its own clock
        if (ownDate && pv::isDateTimeSet(p.Created) && std::abs(msecsFrom(post.PostDate, p.Created)) > kSameInstantMs)
            continue;
        // A post created clearly before the attempt cannot come from it. With the attempt at
        // 12:00:00, one of 11:59:40 (-20000 ms) is still within the slack and one of 11:59:20
        // (-40000 ms) is not. There is no limit the other way.
        if (!ownDate && pv::isDateTimeSet(p.Created) && msecsFrom(attemptAt, p.Created) < -kClockSlackMs)
            continue;
        // This holds for entries with their own date as well: their creation date may lie years
        // back, but the last change cannot be older than the attempt that made the post.
        if (pv::isDateTimeSet(p.Modified) && msecsFrom(attemptAt, p.Modified) < -kClockSlackMs)
            continue;
        // a post another row stands for is that row's: of another entry, or of this one on another
        // blog list of the same blog
        TPvQjExecResultRec r;
        // Server ids are unique within one blog at best, so the rows found may belong to other
        // blogs. That is why a row on another blog list counts only after its endpoint was
        // compared.
        const QList<TPvLkBlogPostStateRec> rows = store->GetPostsByServerId(p.ServerPostId, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        bool taken = false;
        for (const TPvLkBlogPostStateRec& row : rows) {
            // The row being published is no rival to itself.
            if (row.ArticleId == state.ArticleId && row.BlogListId == state.BlogListId)
                continue;
            if (row.BlogListId == state.BlogListId) {
                taken = true;
                break;
            }
            try {
                if (sameBlog(endpointOf(db, passkey, static_cast<std::int32_t>(row.BlogListId)), endpoint)) {
                    taken = true;
                    break;
                }
            } catch (const EPvBlogCallError&) {
                // a blog list no longer stored holds no post
            }
        }
        if (!taken)
            return p.ServerPostId;
    }
    return {};
}

// Brings one entry to one blog and records the result, raising EPvBlogCallError on failure. The
// order protects against double posts: pictures and categories first, then the row marked as
// publishing, then the post, then its id stored at once. Until the post is sent, trouble with the
// store raises 130; afterwards it raises 2 with a text saying that the blog was already changed.
void TPvLkBlogManager::publishOne(Job& job, TPvRpcCaller& caller, IPvQjDBTask& db, const QString& passkey,
                                  const TPvLkPublishPostTaskRec& task, const TPvJPostBlogListInfoRec& target,
                                  TPvLkPublishPostCompleteRec& done, TPvLkBlogPostContentRec& pingContent, QString& blogName)
{
    // a request's posts to one blog list read its target once
    auto known = job.Endpoints.constFind(target.BlogListId);
    if (known == job.Endpoints.cend()) {
        QString name;
        TPvLkBlogEndpointRec read = endpointOf(db, passkey, target.BlogListId, &name);
        known = job.Endpoints.insert(target.BlogListId, {read, name});
    }
    // A copy, so the date setting added below belongs to this post and the endpoint kept in the
    // job stays as it was read.
    TPvLkBlogEndpointRec endpoint = known->first;
    blogName = known->second;
    {
        std::lock_guard<std::mutex> g(m_lock);
        endpoint.ZoneLessDates = !m_useTimeZone;
    }
    pv::IntfPtr<IPvLkBlogArticleSource> articles;
    {
        std::lock_guard<std::mutex> g(m_lock);
        articles = m_articles;
    }
    if (!articles)
        throw EPvBlogCallError(130, QStringLiteral("The blog service has no access to the entries."));
    TPvLkBlogPostContentRec content;
    QString reason;
    if (!articles->GetPostContent(task.ArticleId, target.BlogListId, content, reason))
        throw EPvBlogCallError(125, reason.isEmpty() ? QStringLiteral("The entry %1 cannot be read.").arg(task.ArticleId) : reason);

    std::atomic<bool>& cancelled = job.Cancelled;
    // Held in a named local so that it covers every call to the blog until this method leaves, by
    // return or by exception.
    const VerifyScope verify(*this, job, done.TaskAction, target.BlogListId, PvBlogVerifyKind::Publish);
    const auto api = PvLkNewBlogProtocol(endpoint, caller, cancelled);
    pv::IntfPtr<IPvQjDBTaskBlogService> store = db.BlogService();
    TPvQjExecResultRec r;
    TPvLkBlogPostStateRec state;
    const bool stored = store->GetPostState(task.ArticleId, target.BlogListId, state, r);
    if (r.Failed)
        throw EPvBlogCallError(130, r.Message);
    // A first publishing has no row yet. The record starts from its defaults and gets the two ids
    // that tie it to the entry and the blog list.
    if (!stored) {
        state = {};
        state.ArticleId = task.ArticleId;
        state.BlogListId = target.BlogListId;
    }
    // the entry goes as a page where its job there is a page's (its post on that blog is a page)
    const bool isPage = task.IsPage != 0 || target.TaskType == kJobNewPage || target.TaskType == kJobEditPage;
    state.PostType = isPage ? 1 : 0;

    TPvLkBlogOutgoingPostRec post;
    post.Title = content.Title;
    post.IntroHTML = content.IntroHTML;
    post.MoreHTML = content.MoreHTML;
    post.Keywords = content.Keywords;
    post.Excerpt = content.Excerpt;
    post.Slug = content.Slug;
    post.PostDate = content.PostDate;
    post.Publish = !content.Draft;
    post.IsPage = isPage;
    post.AllowComments = content.AllowComments;
    post.AllowPings = content.AllowPings;
    if (post.IsPage) {
        // Parent, order and template come from the stored row and not from the entry's content, so
        // an edit sends back what is recorded for the page.
        post.PageParentId = state.PageParentServerId;
        post.PageOrder = state.PageOrder;
        post.PageTemplate = state.PageTemplate;
    }
    // The signature belongs at the very end: behind the second part when there is one, otherwise
    // behind the introduction.
    if (target.SignatureUsed && !target.Signature.Text.isEmpty())
        (post.MoreHTML.isEmpty() ? post.IntroHTML : post.MoreHTML) += target.Signature.Text;

    // each picture file goes up once, whatever the number of places that show it; what an attempt that
    // did not finish uploaded is kept, and used again while the file holds the same picture
    QHash<QString, QString> uploaded;
    int index = 0;
    for (const TPvLkBlogPictureRec& picture : content.Pictures) {
        QString url = uploaded.value(picture.FileName);
        if (url.isEmpty()) {
            const QString contentHash = fileContentHash(picture.FileName);
            TPvQjExecResultRec kept;
            if (!contentHash.isEmpty())
                url = store->GetPostUpload(task.ArticleId, target.BlogListId, picture.FileName, contentHash, kept);
            // Trouble with the record of uploads is reported and not raised: without it the
            // picture is simply sent again.
            if (kept.Failed)
                reportError(kept.Message);
            if (url.isEmpty()) {
                url = api->UploadFile(picture.FileName, picture.MimeType.isEmpty() ? TPvLkBlogXmlRpc::MimeTypeOf(picture.FileName) : picture.MimeType);
                if (!contentHash.isEmpty()) {
                    // Stored directly after its upload and not after the loop. If the third
                    // picture fails, the first two are known to the next attempt.
                    store->SavePostUpload(task.ArticleId, target.BlogListId, picture.FileName, contentHash, url, kept);
                    if (kept.Failed)
                        reportError(kept.Message);
                }
            }
            uploaded.insert(picture.FileName, url);
        }
        // The same file may stand behind several placeholders, so the replacing is done for each
        // picture of the list, even when the address came from the map.
        if (!picture.Placeholder.isEmpty()) {
            post.IntroHTML.replace(picture.Placeholder, url);
            post.MoreHTML.replace(picture.Placeholder, url);
        }
        // The pictures make up the first half of the progress. Multiplying before dividing keeps
        // the integer steps: three pictures give 16, 33 and 50, and the last one reaches 50
        // exactly.
        progress(target.TaskId, ++index * 50 / int(content.Pictures.size()));
    }
    if (!post.IsPage)
        post.Categories = api->EnsureCategories(content.Categories);

    QString postId = state.ServerPostId;
    // Decided before the search for an earlier attempt. A post found by it goes through EditPost
    // below, yet counts as new for the completion, since the user has not been told of it before.
    done.NewPost = postId.isEmpty();
    // An id that is missing while the row says "publishing" means an attempt broke off between the
    // two saves below, and the post may or may not exist. A row without a usable attempt time is
    // not searched for, as the dates could not be compared.
    if (postId.isEmpty() && state.PostStatus == kStatusPublishing && pv::isDateTimeSet(state.PostDateTime) && state.PostDateTime > 0)
        postId = earlierAttempt(db, passkey, *api, endpoint, state, post);
    if (postId.isEmpty()) {
        // the attempt is dated by the blog's clock: its posts are dated by it too
        const QDateTime serverNow = api->ServerTime();
        state.PostStatus = kStatusPublishing;
        state.PostDateTime = serverNow.isValid() ? pv::fromQDateTime(serverNow.toLocalTime()) : pv::Now();
        // This mark has to be in the store before NewPost is called. If the program ends or the
        // answer is lost during the call, it is the one trace that makes the next attempt look on
        // the blog first; hence a save that fails stops the publishing.
        store->SavePostState(state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        postId = api->NewPost(post);
        // kept at once: a failure after this point must not make the post again
        state.ServerPostId = postId;
        store->SavePostState(state, r);
        if (r.Failed)
            throw EPvBlogCallError(2, postMadeNotStored(postId, r.Message));
    } else {
        api->EditPost(postId, post);
    }
    progress(target.TaskId, 90);

    TPvLkBlogServerPostRec server;
    server.ServerPostId = postId;
    // With the Blogger API nothing is read back, so the permalink stays empty and the date falls
    // back to the entry's own.
    if (endpoint.ApiKind != PvBlogApi::Blogger)
        server = api->GetPost(postId, post.IsPage);
    // servers report a post dated ahead as published: the date tells, by the server's clock where its
    // reply names it (the local clock may be off)
    const QDateTime serverNow = caller.LastServerDate().isValid() ? caller.LastServerDate() : QDateTime::currentDateTimeUtc();
    // A draft is not scheduled, whatever its date. The margin keeps a post dated barely ahead of
    // the server's clock from being taken as scheduled.
    const bool scheduled = post.Publish && pv::isDateTimeSet(post.PostDate)
                           && pv::toQDateTime(post.PostDate) > serverNow.addSecs(kScheduleMarginSeconds);
    state.ServerPostId = postId;
    state.Permalink = server.Permalink;
    // Scheduled goes before new or updated, so editing a post that still waits for its date leaves
    // it scheduled. In each case the publishing mark is gone, which ends the search for earlier
    // attempts.
    state.PostStatus = scheduled ? kStatusScheduled : done.NewPost ? kStatusPublished : kStatusUpdated;
    // From here on the field holds the post's date: the blog's if it gave one, then the entry's,
    // else 0.
    state.PostDateTime = pv::isDateTimeSet(server.Created) ? server.Created : (pv::isDateTimeSet(post.PostDate) ? post.PostDate : 0.0);
    store->SavePostState(state, r);
    if (r.Failed)
        throw EPvBlogCallError(2, done.NewPost ? postMadeNotStored(postId, r.Message)
                                               : QStringLiteral("The post was updated on the blog, but its state could not be stored: %1")
                                                     .arg(r.Message));
    if (!content.Pictures.isEmpty()) {
        // the post is done: its pictures go up again only when it is sent again
        TPvQjExecResultRec cleared;
        store->ClearPostUploads(task.ArticleId, target.BlogListId, cleared);
        if (cleared.Failed)
            reportError(cleared.Message);
    }
    if (!post.IsPage) {
        // the post is on the blog: a category row that cannot be written is reported, not a failed post
        store->SetPostCategories(state.Id, target.BlogListId, api->CategoriesOf(post.Categories), r);
        if (r.Failed)
            reportError(r.Message);
    }
    done.Value = static_cast<std::int32_t>(state.Id);
    done.Flag = post.Publish ? 0 : 1;
    done.Permalink = server.Permalink;
    done.Categories = post.Categories;
    done.Text = postId;
    done.Value2 = state.PostStatus;
    // A draft or a scheduled post sends no trackbacks or pingbacks, because the linked sites would
    // be pointed to a page that cannot be read yet. The content is copied out just when the pings
    // will need it.
    done.PingPending = post.Publish && !scheduled && (!content.TrackbackUrls.isEmpty() || !content.PingbackLinks.isEmpty());
    if (done.PingPending)
        pingContent = content;
    progress(target.TaskId, 100);
}

// ---------------------------------------------------------------- deleting

std::int32_t TPvLkBlogManager::DeletePost(const TPvLkDeletePostRec& request)
{
    if (request.Posts.isEmpty())
        return 0;
    // The empty lists keep deletions out of FindRunningPostTask; the id returned here stands for
    // the whole request.
    return start([this, request](Job& job) { runDelete(job, request); }, {}, {});
}

// Deletes the posts in turn and gives each its own completion, also after a cancel or a failure.
// The database is opened with the first post and kept, as in runPublish.
void TPvLkBlogManager::runDelete(Job& job, const TPvLkDeletePostRec& request)
{
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    pv::IntfPtr<IPvQjDBTask> db;
    QString passkey;
    for (const TPvJDBPostInfoRec& post : request.Posts) {
        TPvLkDeletePostCompleteRec done;
        done.TaskAction = request.TaskAction;
        done.TaskAction.TaskID = post.TaskId;
        done.TaskAction.Reserved = post.TaskType;
        done.TaskAction.ExecutionStatus = TPvLkExecutionStatusRec{};
        done.ArticleId = post.ArticleId;
        done.BlogListId = post.BlogListId;
        done.PostRowId = post.PostRowId;
        done.PostKind = post.IsPage;
        try {
            if (job.Cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            if (!db)
                db = openStore(passkey);
            TPvQjExecResultRec r;
            TPvLkBlogPostStateRec state;
            const bool stored = db->BlogService()->GetPostState(post.ArticleId, post.BlogListId, state, r);
            if (r.Failed)
                throw EPvBlogCallError(130, r.Message);
            // Without an id from the blog there is nothing to ask it to delete: the entry has no
            // row there, or its row got no id. This ends as error 101 before any request goes out.
            if (!stored || state.ServerPostId.isEmpty())
                throw EPvBlogCallError(101, QStringLiteral("The entry has no post on this blog."));
            const VerifyScope verify(*this, job, done.TaskAction, post.BlogListId, PvBlogVerifyKind::Delete);
            const auto api = PvLkNewBlogProtocol(endpointOf(*db, passkey, post.BlogListId), caller, job.Cancelled);
            api->DeletePost(state.ServerPostId, post.IsPage != 0);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        } catch (const std::exception& e) {
            setFailure(done.TaskAction.ExecutionStatus, 2, QString::fromUtf8(e.what()));
        }
        deliver(m_onDeleteComplete, done);
        // Comes after the completion, so the program hears of the last deleted post before it
        // hears that the entry itself may go.
        deletionEnded(done);
    }
}

// Counts down the deletions GetArticlesDeleteTasks registered for an entry and reports once none
// is left. With tasks 41 and 42, the end of 41 just removes it; if 42 then fails, the report
// carries 0, since AllGone does not recover from a failure. A deletion asked for directly through
// DeletePost is not registered and returns early.
void TPvLkBlogManager::deletionEnded(const TPvLkDeletePostCompleteRec& done)
{
    TPvLkArticleChangedRec changed;
    {
        std::lock_guard<std::mutex> g(m_lock);
        const auto it = m_removals.find(done.ArticleId);
        if (it == m_removals.end() || !it->Tasks.remove(done.TaskAction.TaskID))
            return;
        it->AllGone = it->AllGone && done.TaskAction.ExecutionStatus.Success;
        if (!it->Tasks.isEmpty())
            return;
        changed = {static_cast<std::uint8_t>(it->AllGone ? 1 : 0), done.ArticleId};
        m_removals.erase(it);
    }
    // Outside the lock, as the handler may call back into the manager, whose methods take m_lock,
    // and that mutex cannot be taken twice by one thread.
    deliver(m_onArticleChanged, changed);
}

// The deletions start at once; when an entry's last post is gone, OnArticleChanged lets the program
// remove the entry.
TPvLkDeletePostTaskArray TPvLkBlogManager::GetArticlesDeleteTasks(const TPvLkIntegerArray& articleIds)
{
    TPvLkDeletePostTaskArray tasks;
    try {
        QString passkey;
        pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
        QList<std::int64_t> ids;
        for (const std::int32_t id : articleIds)
            ids.append(id);
        TPvQjExecResultRec r;
        const QList<TPvLkBlogPostStateRec> posts = db->BlogService()->GetPublishedPosts(ids, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        TPvLkDeletePostRec request;
        {
            // The tasks are registered before DeletePost starts its thread: a quick deletion would
            // otherwise end before deletionEnded could find its entry. The block closes before
            // that call, because start() takes the same lock.
            std::lock_guard<std::mutex> g(m_lock);
            if (m_stopping)
                return tasks;
            for (const TPvLkBlogPostStateRec& p : posts) {
                // Task ids come from the counter that also numbers the jobs, so an id given out
                // here is not also a job's.
                const TPvLkDeletePostTaskRec task{++m_lastTaskId, static_cast<std::int32_t>(p.ArticleId),
                                                  static_cast<std::int32_t>(p.BlogListId), static_cast<std::int32_t>(p.Id), p.PostType};
                tasks.append(task);
                m_removals[task.ArticleId].Tasks.insert(task.TaskId);
                request.Posts.append({task.ArticleId, task.BlogListId, task.PostRowId, task.IsPage, task.TaskId,
                                      static_cast<std::int16_t>(task.IsPage ? 105 : 102)});
            }
        }
        // The manager may have begun to stop since the check above. No completion would then come,
        // so the registrations are taken back and no task is announced.
        if (!request.Posts.isEmpty() && DeletePost(request) == 0) {
            std::lock_guard<std::mutex> g(m_lock);
            for (const TPvLkDeletePostTaskRec& task : tasks)
                m_removals.remove(task.ArticleId);
            tasks.clear();
        }
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
    return tasks;
}

// ---------------------------------------------------------------- comments and blog lists

std::int32_t TPvLkBlogManager::GetComments(const TPvLkGetCommentRec& request)
{
    return start([this, request](Job& job) { runComments(job, request); }, {}, {});
}

// Asks each blog that holds the entry for its comments, stores the new ones and delivers them blog
// by blog, with one closing completion for the request. If the second blog fails, the comments of
// the first are already stored and delivered, and the closing completion carries their count along
// with the failure.
void TPvLkBlogManager::runComments(Job& job, const TPvLkGetCommentRec& request)
{
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    TPvLkCommentSyncCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    done.ArticleId = request.ArticleId;
    try {
        QString passkey;
        pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
        TPvQjExecResultRec r;
        const QList<TPvLkBlogPostStateRec> posts = db->BlogService()->GetPublishedPosts({request.ArticleId}, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        for (const TPvLkBlogPostStateRec& post : posts) {
            const auto api = PvLkNewBlogProtocol(endpointOf(*db, passkey, static_cast<std::int32_t>(post.BlogListId)), caller, job.Cancelled);
            TPvLkCommentsReceivedRec received;
            received.TaskAction = done.TaskAction;
            received.TaskAction.ActionCode = kActionComments;
            received.ArticleId = request.ArticleId;
            received.BlogListId = static_cast<std::int32_t>(post.BlogListId);
            // only the comments not stored yet are news
            for (const TPvLkBlogCommentRec& comment : api->GetComments(post.ServerPostId))
                if (storeComment(*db, received.BlogListId, post.Id, comment))
                    received.Comments.append(comment);
            done.NewComments += static_cast<std::int32_t>(received.Comments.size());
            if (!received.Comments.isEmpty())
                deliver(m_onComments, received);
        }
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    deliver(m_onCommentSync, done);
}

std::int32_t TPvLkBlogManager::GetBlogLists(const TPvLkGetBlogListsRec& request)
{
    return start([this, request](Job& job) { runBlogLists(job, request); }, {}, {});
}

// Asks an account which blogs it has. The blog id is left empty, as it is what the answer brings.
// On failure the completion still goes out, with the status set.
void TPvLkBlogManager::runBlogLists(Job& job, const TPvLkGetBlogListsRec& request)
{
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    TPvLkTaskGetBlogListCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    done.AccountId = request.AccountId;
    try {
        if (request.HostId == PvBlogHost::Community) {
            runCommunityBlogLists(job, request, done);
        } else {
            // an account not stored yet is the account wizard's: its captcha is answered in place
            const VerifyScope verify(*this, job, done.TaskAction, 0, PvBlogVerifyKind::SignIn, request.AccountId == 0);
            const auto api =
                PvLkNewBlogProtocol({request.HostId, request.ApiUrl, QString(), request.UserName, request.Password}, caller, job.Cancelled);
            done.Blogs = api->GetUsersBlogs();
        }
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    deliver(m_onBlogLists, done);
}

// ---------------------------------------------------------------- cancelling and finding tasks

void TPvLkBlogManager::FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info)
{
    // Reset first, so Found is false when nothing matches. A hit includes the post being published
    // at the moment, since runPublish takes it off the list only when it has ended.
    info = {};
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& job : m_jobs) {
        if (job->Finished)
            continue;
        std::lock_guard<std::mutex> jg(job->Lock);
        for (qsizetype i = 0; i < job->Pending.size(); ++i)
            if (job->PendingArticles[i] == articleId && job->Pending[i].BlogListId == blogListId) {
                info = {true, job->Pending[i].TaskId, job->Pending[i].TaskType};
                return;
            }
    }
}

// The id may name a whole job or one post within a publishing job. Given a job with the posts 11,
// 12 and 13 that is working on 11, cancelling 12 notes the id and nothing else; runPublish then
// ends 12 as aborted when it gets there, and 13 still goes out. An unknown id does nothing.
void TPvLkBlogManager::CancelTask(std::int32_t taskId, std::int32_t flags)
{
    (void)flags;
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& job : m_jobs) {
        if (job->Finished)
            continue;
        if (job->Id == taskId) {
            cancelJob(*job);
            continue;
        }
        std::lock_guard<std::mutex> jg(job->Lock);
        for (const TPvJPostBlogListInfoRec& target : job->Pending)
            if (target.TaskId == taskId) {
                job->CancelledPosts.insert(taskId);
                // The connection is cut only if this very post is using it; otherwise the cancel
                // would hit another post of the same job.
                if (job->PostTaskId == taskId && job->Caller)
                    job->Caller->Cancel();
            }
    }
}

void TPvLkBlogManager::CancelPostTask(std::int32_t articleId, std::int32_t blogListId)
{
    TPvLkRunningPostTaskRec info;
    // The locks are released between finding and cancelling. A post that ends in that moment is
    // off the pending list, and CancelTask then finds nothing to cancel.
    FindRunningPostTask(articleId, blogListId, info);
    if (info.Found)
        CancelTask(info.TaskId, 0);
}

// Called on the worker's thread in the middle of a publishing. An exception from the handler
// becomes an error message, as it must not make the post fail.
void TPvLkBlogManager::progress(std::int32_t taskId, std::int32_t position)
{
    if (TPvLkBlogProgressEvent handler = handlerOf(m_onProgress)) {
        try {
            handler(taskId, position);
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        }
    }
}

// For handlers without arguments. The slot comes by reference, so handlerOf reads what is set at
// the time of the call.
void TPvLkBlogManager::notify(TPvLkBlogNotifyEvent& slot)
{
    if (TPvLkBlogNotifyEvent handler = handlerOf(slot)) {
        try {
            handler();
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        }
    }
}
