// The blog manager: every request runs on a thread of its own and ends with exactly one completion
// per post (or per request), whether it succeeded, failed or was cancelled.
#include "companion/PvBlogService/PvLkBlogManager.h"

#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJBinders.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QHash>
#include <algorithm>
#include <chrono>

namespace {

constexpr std::uint8_t kActionComments = 72;
constexpr std::int32_t kStatusPublishing = 110;
constexpr std::int32_t kStatusPublished = 10;
constexpr std::int32_t kStatusUpdated = 11;
constexpr std::int32_t kStatusScheduled = 211;
// A server takes a post dated this far ahead as scheduled.
constexpr qint64 kScheduleMarginSeconds = 60;

void setFailure(TPvLkExecutionStatusRec& status, std::uint8_t code, const QString& message)
{
    status.Success = false;
    status.ErrorCode = code;
    status.ErrorClass = code == PvBlogError::Aborted ? QStringLiteral("EPvAbort") : QStringLiteral("EPvBlogCallError");
    status.ErrorMessage = message;
}

// The requested action as this job's report carries it: the job's id, a clean status.
TPvLkTaskActionRec jobAction(const TPvLkTaskActionRec& requested, std::int32_t jobId)
{
    TPvLkTaskActionRec action = requested;
    action.TaskID = jobId;
    action.ExecutionStatus = TPvLkExecutionStatusRec{};
    return action;
}

} // namespace

// One request's running state: its cancel flag and the caller a cancel disconnects.
struct TPvLkBlogManager::Job {
    std::int32_t Id = 0;
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Finished{false};
    std::mutex Lock; // guards the fields below
    TPvRpcCaller* Caller = nullptr;
    pv::IntfPtr<IPvHTTPCaller> Http; // a page fetch or trackback running
    std::int32_t PostTaskId = 0; // the post being worked on
    QList<TPvJPostBlogListInfoRec> Pending; // (article, blog list) of every post not finished yet
    QList<std::int32_t> PendingArticles;
    QSet<std::int32_t> CancelledPosts;
    std::thread Thread;
};

// The caller a cancel of the job disconnects, for as long as it is in use.
// It takes the manager's transport settings.
struct TPvLkBlogManager::BoundCaller {
    Job& job;
    BoundCaller(TPvLkBlogManager& manager, Job& j, TPvRpcCaller& caller) : job(j)
    {
        {
            std::lock_guard<std::mutex> g(manager.m_lock);
            caller.CAFile = manager.m_caFile;
            caller.ConnectTimeoutMs = manager.m_connectTimeoutMs;
            caller.ReadTimeoutMs = manager.m_readTimeoutMs;
        }
        std::lock_guard<std::mutex> g(job.Lock);
        job.Caller = &caller;
    }
    ~BoundCaller()
    {
        std::lock_guard<std::mutex> g(job.Lock);
        job.Caller = nullptr;
    }
};

void TPvLkBlogManager::failed(Job& job, TPvLkExecutionStatusRec& status, const EPvBlogCallError& e, bool postCancelled)
{
    const bool aborted = postCancelled || job.Cancelled || e.code() == PvBlogError::Aborted;
    setFailure(status, aborted ? PvBlogError::Aborted : e.code(), aborted ? QStringLiteral("Task aborted.") : e.message());
    if (!aborted && e.code() == PvBlogError::LoginRefused)
        notify(m_onUserInfoRejected);
}

TPvLkBlogManager::TPvLkBlogManager() = default;

TPvLkBlogManager::~TPvLkBlogManager()
{
    stopAll(std::chrono::milliseconds(0));
    if (m_planner.joinable())
        m_planner.join();
    std::list<std::unique_ptr<Job>> jobs;
    {
        std::lock_guard<std::mutex> g(m_lock);
        jobs.swap(m_jobs);
    }
    for (auto& job : jobs)
        if (job->Thread.joinable())
            job->Thread.join();
}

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

void TPvLkBlogManager::SetUseTimeZone(bool value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_useTimeZone = value;
}

void TPvLkBlogManager::SetDatabaseToken(const TPvQjDBAuthenticateToken& token, const QString& passkey)
{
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

void TPvLkBlogManager::BeforeDestroy()
{
    // the hub may be waiting for the main thread in a send of a worker: do not wait for long
    stopAll(std::chrono::milliseconds(1500));
}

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
    m_idle.wait_for(g, wait, [this] {
        for (auto& job : m_jobs)
            if (!job->Finished)
                return false;
        return true;
    });
    m_dropReports = true;
}

void TPvLkBlogManager::cancelJob(Job& job)
{
    job.Cancelled = true;
    std::lock_guard<std::mutex> g(job.Lock);
    if (job.Caller)
        job.Caller->Cancel();
    if (job.Http)
        job.Http->Disconnect();
}

std::int32_t TPvLkBlogManager::start(std::function<void(Job&)> work, const TPvJPostBlogListInfoArray& pending,
                                     const QList<std::int32_t>& pendingArticles)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_stopping)
        return 0;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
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
    raw->Thread = std::thread([this, raw, work = std::move(work)] {
        try {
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
    try {
        handler(text);
    } catch (...) {
    }
}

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
    return {target.ApiKind, target.ApiUrl, target.ServerBlogId, target.UserName, target.Password};
}

// ---------------------------------------------------------------- publishing

std::int32_t TPvLkBlogManager::PublishPost(const TPvLkPublishPostRec& request)
{
    TPvJPostBlogListInfoArray pending;
    QList<std::int32_t> articles;
    for (const TPvLkPublishPostTaskRec& task : request.Tasks)
        for (const TPvJPostBlogListInfoRec& target : task.Targets) {
            pending.append(target);
            articles.append(task.ArticleId);
        }
    if (pending.isEmpty())
        return 0;
    return start([this, request](Job& job) { runPublish(job, request); }, pending, articles);
}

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
            done.TaskAction.ExecutionStatus = TPvLkExecutionStatusRec{};
            done.ArticleId = task.ArticleId;
            done.BlogListId = target.BlogListId;
            std::atomic<bool> postCancelled{false};
            TPvLkBlogPostContentRec pingContent;
            QString blogName;
            {
                std::lock_guard<std::mutex> g(job.Lock);
                job.PostTaskId = target.TaskId;
                caller->ClearCancel();
                if (job.Cancelled || job.CancelledPosts.contains(target.TaskId))
                    postCancelled = true;
            }
            try {
                if (postCancelled || job.Cancelled)
                    throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
                TPvLkIntegerArray pings;
                if (TPvLkPublishStartEvent start = handlerOf(m_onPublishStart)) {
                    try {
                        start(target.TaskId, pings);
                    } catch (const std::exception& e) {
                        reportError(QString::fromUtf8(e.what()));
                    }
                }
                if (!db)
                    db = openStore(passkey);
                publishOne(job, *caller, *db, passkey, task, target, done, pingContent, blogName);
            } catch (const EPvBlogCallError& e) {
                failed(job, done.TaskAction.ExecutionStatus, e, isPostCancelled(job, target.TaskId));
            } catch (const std::exception& e) {
                setFailure(done.TaskAction.ExecutionStatus, 2, QString::fromUtf8(e.what()));
            }
            {
                std::lock_guard<std::mutex> g(job.Lock);
                for (qsizetype i = 0; i < job.Pending.size(); ++i)
                    if (job.Pending[i].TaskId == target.TaskId && job.PendingArticles[i] == task.ArticleId) {
                        job.Pending.removeAt(i);
                        job.PendingArticles.removeAt(i);
                        break;
                    }
            }
            deliver(m_onPublishComplete, done);
            if (done.PingPending) {
                TPvLkPingBlogCompleteRec pinged;
                pinged.TaskAction = done.TaskAction;
                pinged.ArticleId = task.ArticleId;
                pinged.Value = done.Value;
                pinged.NewPost = done.NewPost;
                pinged.IsPage = task.IsPage != 0;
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

void TPvLkBlogManager::publishOne(Job& job, TPvRpcCaller& caller, IPvQjDBTask& db, const QString& passkey,
                                  const TPvLkPublishPostTaskRec& task, const TPvJPostBlogListInfoRec& target,
                                  TPvLkPublishPostCompleteRec& done, TPvLkBlogPostContentRec& pingContent, QString& blogName)
{
    const TPvLkBlogEndpointRec endpoint = endpointOf(db, passkey, target.BlogListId, &blogName);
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
    TPvLkBlogXmlRpc api(endpoint, caller, cancelled);
    pv::IntfPtr<IPvQjDBTaskBlogService> store = db.BlogService();
    TPvQjExecResultRec r;
    TPvLkBlogPostStateRec state;
    const bool stored = store->GetPostState(task.ArticleId, target.BlogListId, state, r);
    if (r.Failed)
        throw EPvBlogCallError(130, r.Message);
    if (!stored) {
        state = {};
        state.ArticleId = task.ArticleId;
        state.BlogListId = target.BlogListId;
    }
    state.PostType = task.IsPage;

    TPvLkBlogOutgoingPostRec post;
    post.Title = content.Title;
    post.IntroHTML = content.IntroHTML;
    post.MoreHTML = content.MoreHTML;
    post.Keywords = content.Keywords;
    post.Excerpt = content.Excerpt;
    post.Slug = content.Slug;
    post.PostDate = content.PostDate;
    post.Publish = !content.Draft;
    post.IsPage = task.IsPage != 0;
    post.AllowComments = content.AllowComments;
    post.AllowPings = content.AllowPings;
    if (target.SignatureUsed && !target.Signature.Text.isEmpty())
        (post.MoreHTML.isEmpty() ? post.IntroHTML : post.MoreHTML) += target.Signature.Text;

    // each picture file goes up once, whatever the number of places that show it
    QHash<QString, QString> uploaded;
    int index = 0;
    for (const TPvLkBlogPictureRec& picture : content.Pictures) {
        QString url = uploaded.value(picture.FileName);
        if (url.isEmpty()) {
            url = api.UploadFile(picture.FileName, picture.MimeType.isEmpty() ? TPvLkBlogXmlRpc::MimeTypeOf(picture.FileName) : picture.MimeType);
            uploaded.insert(picture.FileName, url);
        }
        if (!picture.Placeholder.isEmpty()) {
            post.IntroHTML.replace(picture.Placeholder, url);
            post.MoreHTML.replace(picture.Placeholder, url);
        }
        progress(target.TaskId, ++index * 50 / int(content.Pictures.size()));
    }
    if (!post.IsPage)
        post.Categories = api.EnsureCategories(content.Categories);

    const pv::TDateTime attempt = pv::Now();
    QString postId = state.ServerPostId;
    done.NewPost = postId.isEmpty();
    if (postId.isEmpty() && state.PostStatus == kStatusPublishing && pv::isDateTimeSet(state.PostDateTime) && state.PostDateTime > 0
        && !post.IsPage && endpoint.ApiKind != PvBlogApi::Blogger) {
        // an earlier attempt may have made the post while its answer was lost: look for it first
        for (const TPvLkBlogServerPostRec& recent : api.GetRecentPosts(20))
            if (recent.Title == post.Title && (!pv::isDateTimeSet(recent.Created) || recent.Created >= state.PostDateTime - 1.0 / 1440)) {
                postId = recent.ServerPostId;
                break;
            }
    }
    if (postId.isEmpty()) {
        state.PostStatus = kStatusPublishing;
        state.PostDateTime = attempt;
        store->SavePostState(state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        postId = api.NewPost(post);
        // kept at once: a failure after this point must not make the post again
        state.ServerPostId = postId;
        store->SavePostState(state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
    } else {
        api.EditPost(postId, post);
    }
    progress(target.TaskId, 90);

    TPvLkBlogServerPostRec server;
    server.ServerPostId = postId;
    if (endpoint.ApiKind != PvBlogApi::Blogger)
        server = api.GetPost(postId, post.IsPage);
    // servers report a post dated ahead as published: the date tells
    const bool scheduled = post.Publish && pv::isDateTimeSet(post.PostDate)
                           && pv::toQDateTime(post.PostDate) > QDateTime::currentDateTime().addSecs(kScheduleMarginSeconds);
    state.ServerPostId = postId;
    state.Permalink = server.Permalink;
    state.PostStatus = scheduled ? kStatusScheduled : done.NewPost ? kStatusPublished : kStatusUpdated;
    state.PostDateTime = pv::isDateTimeSet(server.Created) ? server.Created : (pv::isDateTimeSet(post.PostDate) ? post.PostDate : 0.0);
    store->SavePostState(state, r);
    if (r.Failed)
        throw EPvBlogCallError(130, r.Message);
    done.Value = static_cast<std::int32_t>(state.Id);
    done.Flag = post.Publish ? 0 : 1;
    done.Permalink = server.Permalink;
    done.Categories = post.Categories;
    done.Text = postId;
    done.Value2 = state.PostStatus;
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
    return start([this, request](Job& job) { runDelete(job, request); }, {}, {});
}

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
            if (!stored || state.ServerPostId.isEmpty())
                throw EPvBlogCallError(101, QStringLiteral("The entry has no post on this blog."));
            TPvLkBlogXmlRpc api(endpointOf(*db, passkey, post.BlogListId), caller, job.Cancelled);
            api.DeletePost(state.ServerPostId, post.IsPage != 0);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        } catch (const std::exception& e) {
            setFailure(done.TaskAction.ExecutionStatus, 2, QString::fromUtf8(e.what()));
        }
        deliver(m_onDeleteComplete, done);
    }
}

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
        std::lock_guard<std::mutex> g(m_lock);
        for (const TPvLkBlogPostStateRec& p : posts)
            tasks.append({++m_lastTaskId, static_cast<std::int32_t>(p.ArticleId), static_cast<std::int32_t>(p.BlogListId),
                          static_cast<std::int32_t>(p.Id), p.PostType});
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
            TPvLkBlogXmlRpc api(endpointOf(*db, passkey, static_cast<std::int32_t>(post.BlogListId)), caller, job.Cancelled);
            TPvLkCommentsReceivedRec received;
            received.TaskAction = done.TaskAction;
            received.TaskAction.ActionCode = kActionComments;
            received.ArticleId = request.ArticleId;
            received.BlogListId = static_cast<std::int32_t>(post.BlogListId);
            // only the comments not stored yet are news
            for (const TPvLkBlogCommentRec& comment : api.GetComments(post.ServerPostId))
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

void TPvLkBlogManager::runBlogLists(Job& job, const TPvLkGetBlogListsRec& request)
{
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    TPvLkTaskGetBlogListCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    done.AccountId = request.AccountId;
    try {
        TPvLkBlogXmlRpc api({request.HostId, request.ApiUrl, QString(), request.UserName, request.Password}, caller, job.Cancelled);
        done.Blogs = api.GetUsersBlogs();
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    deliver(m_onBlogLists, done);
}

// ---------------------------------------------------------------- cancelling and finding tasks

void TPvLkBlogManager::FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info)
{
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
                if (job->PostTaskId == taskId && job->Caller)
                    job->Caller->Cancel();
            }
    }
}

void TPvLkBlogManager::CancelPostTask(std::int32_t articleId, std::int32_t blogListId)
{
    TPvLkRunningPostTaskRec info;
    FindRunningPostTask(articleId, blogListId, info);
    if (info.Found)
        CancelTask(info.TaskId, 0);
}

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

// ---------------------------------------------------------------- import

bool TPvLkBlogManager::storeComment(IPvQjDBTask& db, std::int32_t blogListId, std::int64_t postRowId, const TPvLkBlogCommentRec& c)
{
    TPvLkStoredCommentRec stored;
    stored.CommentId = c.CommentId;
    stored.ParentId = c.ParentId;
    stored.ServerPostId = c.PostId;
    stored.Author = c.Author;
    stored.AuthorUrl = c.AuthorUrl;
    stored.AuthorEmail = c.AuthorEmail;
    stored.Content = c.Content;
    stored.Permalink = c.Link;
    stored.Created = pv::isDateTimeSet(c.Created) ? c.Created : 0.0;
    stored.Status = c.Status;
    TPvQjExecResultRec r;
    const bool added = db.BlogService()->AddComment(blogListId, postRowId, stored, r);
    if (r.Failed)
        throw EPvBlogCallError(130, r.Message);
    return added;
}

std::int32_t TPvLkBlogManager::ImportPost(const TPvLkImportPostRec& request)
{
    if (request.BlogLists.isEmpty())
        return 0;
    return start([this, request](Job& job) { runImport(job, request); }, {}, {});
}

void TPvLkBlogManager::runImport(Job& job, const TPvLkImportPostRec& request)
{
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    TPvLkImportPostCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    notify(m_onImportStart);
    try {
        QString passkey;
        pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
        for (const auto& [blogListId, target] : request.BlogLists) {
            (void)target;
            for (const std::uint8_t kind : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(2)}) {
                const std::int32_t count = kind == 0 ? request.PostCount : kind == 1 ? request.PageCount : request.CommentCount;
                if (count < 0)
                    continue;
                TPvLkBlogImportPostCompleteRec result;
                result.BlogListId = blogListId;
                result.Kind = kind;
                result.TaskAction = done.TaskAction;
                TPvLkImportSectionRec section{blogListId, kind};
                deliver(m_onImportSection, section);
                try {
                    importSection(job, caller, *db, passkey, request, blogListId, kind, result);
                } catch (const EPvBlogCallError& e) {
                    if (job.Cancelled || e.code() == PvBlogError::Aborted)
                        throw;
                    // one blog's failure does not stop the others
                    failed(job, result.TaskAction.ExecutionStatus, e, false);
                }
                done.Results.append(result);
            }
        }
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    deliver(m_onImportComplete, done);
}

void TPvLkBlogManager::importSection(Job& job, TPvRpcCaller& caller, IPvQjDBTask& db, const QString& passkey,
                                     const TPvLkImportPostRec& request, std::int32_t blogListId, std::uint8_t kind,
                                     TPvLkBlogImportPostCompleteRec& result)
{
    TPvLkBlogXmlRpc api(endpointOf(db, passkey, blogListId), caller, job.Cancelled);
    pv::IntfPtr<IPvQjDBTaskBlogService> store = db.BlogService();
    pv::IntfPtr<IPvLkBlogArticleSource> articles;
    {
        std::lock_guard<std::mutex> g(m_lock);
        articles = m_articles;
    }
    const std::int32_t count = kind == 0 ? request.PostCount : kind == 1 ? request.PageCount : request.CommentCount;
    auto step = [&](int done, int total) { raise(m_onImportProgress, total > 0 ? done * 100 / total : 100); };
    if (kind == 2) {
        const QList<TPvLkBlogCommentRec> comments = api.GetComments(QString(), count);
        result.Total = static_cast<std::int32_t>(comments.size());
        raise(m_onImportBlogBegin, result.Total);
        int at = 0;
        for (const TPvLkBlogCommentRec& c : comments) {
            if (job.Cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            TPvQjExecResultRec r;
            TPvLkBlogPostStateRec post;
            const bool hasPost = store->FindPostByServerId(blogListId, c.PostId, post, r);
            if (!hasPost) {
                ++result.Skipped;
                result.FailedItems.append({c.CommentId, c.Author, c.Created, 8, QString()});
            } else if (!storeComment(db, blogListId, post.Id, c)) {
                ++result.Skipped;
                result.FailedItems.append({c.CommentId, c.Author, c.Created, 9, QString()});
            } else {
                ++result.Saved;
            }
            step(++at, result.Total);
        }
        return;
    }
    if (!articles)
        throw EPvBlogCallError(130, QStringLiteral("The blog service has no access to the entries."));
    const QList<TPvLkBlogServerPostRec> posts = kind == 0 ? api.GetRecentPosts(count) : api.GetPages(count);
    result.Total = static_cast<std::int32_t>(posts.size());
    raise(m_onImportBlogBegin, result.Total);
    const bool overwrite = request.Options[3] != 0;
    int at = 0;
    for (const TPvLkBlogServerPostRec& p : posts) {
        if (job.Cancelled)
            throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
        TPvQjExecResultRec r;
        TPvLkBlogPostStateRec state;
        const bool stored = store->FindPostByServerId(blogListId, p.ServerPostId, state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        if (stored && !overwrite) {
            ++result.Skipped;
            result.FailedItems.append({p.ServerPostId, p.Title, p.Created, 7, QString()});
            step(++at, result.Total);
            continue;
        }
        TPvLkImportedPostRec item = p;
        item.BlogListId = blogListId;
        item.Kind = kind;
        item.CollectionId = request.CollectionId;
        std::int32_t articleId = stored ? static_cast<std::int32_t>(state.ArticleId) : 0;
        QString reason;
        bool saved = false;
        try {
            saved = articles->SaveImportedPost(item, articleId, reason);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
        if (!saved || articleId == 0) {
            ++result.Failed;
            result.FailedItems.append({p.ServerPostId, p.Title, p.Created, 0, reason.isEmpty() ? QStringLiteral("The entry was not saved.") : reason});
            step(++at, result.Total);
            continue;
        }
        if (!stored) {
            state = {};
            state.ArticleId = articleId;
            state.BlogListId = blogListId;
        }
        state.ServerPostId = p.ServerPostId;
        state.Permalink = p.Permalink;
        state.PostType = kind;
        state.PostStatus = p.Status == QLatin1String("future") ? kStatusScheduled : kStatusPublished;
        state.PostDateTime = pv::isDateTimeSet(p.Created) ? p.Created : 0.0;
        store->SavePostState(state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        ++result.Saved;
        TPvLkPostPropertyChangedRec changed{0, blogListId, static_cast<std::int32_t>(state.Id), articleId};
        deliver(m_onPostPropertyChanged, changed);
        step(++at, result.Total);
    }
}

// ---------------------------------------------------------------- pings

namespace {
// Pages read for their ping addresses: enough for any head, far below the reply cap.
constexpr qint64 kPageCap = 4 * 1024 * 1024;

QString absoluteHttp(const QString& base, const QString& link)
{
    if (link.trimmed().isEmpty())
        return {};
    const QUrl url = QUrl(base).resolved(QUrl(TPvLkBlogXmlRpc::Unescape(link.trimmed())));
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
                   && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
               ? url.toString(QUrl::FullyEncoded)
               : QString();
}
} // namespace

QByteArray TPvLkBlogManager::fetchPage(Job& job, const QString& url, QString* pingbackHeader)
{
    if (absoluteHttp(url, url).isEmpty())
        throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("%1 is not an http or https address.").arg(url));
    pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    if (!http)
        throw EPvBlogCallError(130, QStringLiteral("The internet service cannot be loaded."));
    http->ResetRequest();
    {
        std::lock_guard<std::mutex> g(m_lock);
        http->SetCAFile(m_caFile);
        if (m_connectTimeoutMs > 0 || m_readTimeoutMs > 0)
            http->SetTimeouts(m_connectTimeoutMs > 0 ? m_connectTimeoutMs : 30000, m_readTimeoutMs > 0 ? m_readTimeoutMs : 60000);
    }
    http->SetProgressHandler([&job](int&) { return !job.Cancelled.load(); });
    {
        std::lock_guard<std::mutex> g(job.Lock);
        job.Http = http;
    }
    QByteArray body;
    const bool ok = http->Get(url, body);
    {
        std::lock_guard<std::mutex> g(job.Lock);
        job.Http = nullptr;
    }
    if (job.Cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    if (!ok) {
        TPvLkExecutionStatusRec status;
        http->GetErrorStatus(status);
        throw EPvBlogCallError(status.ErrorCode ? status.ErrorCode : PvBlogError::Unreachable, status.ErrorMessage);
    }
    if (body.size() > kPageCap)
        body.truncate(kPageCap);
    if (pingbackHeader)
        *pingbackHeader = http->GetResponseHeader(QStringLiteral("X-Pingback"));
    return body;
}

void TPvLkBlogManager::discoverPings(Job& job, const QString& url, QString& pingUrl, QString& trackbackUrl)
{
    QString header;
    const QString page = QString::fromUtf8(fetchPage(job, url, &header));
    // the header first, then the page's link
    pingUrl = absoluteHttp(url, header);
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rel(QStringLiteral("\\brel\\s*=\\s*[\"']?pingback[\"'\\s>]"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trackback(QStringLiteral("trackback:ping\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = linkTag.globalMatch(page); it.hasNext() && pingUrl.isEmpty();) {
        const QString tag = it.next().captured();
        if (rel.match(tag).hasMatch())
            pingUrl = absoluteHttp(url, href.match(tag).captured(1));
    }
    trackbackUrl = absoluteHttp(url, trackback.match(page).captured(1));
}

void TPvLkBlogManager::sendPings(Job& job, TPvRpcCaller& caller, const TPvLkBlogPostContentRec& content, const QString& permalink,
                                 const QString& blogName, TPvLkPingBlogCompleteRec& done)
{
    for (const QString& url : content.TrackbackUrls) {
        TPvLkPingResultRec result{url, 0, {}};
        try {
            if (job.Cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            if (absoluteHttp(url, url).isEmpty())
                throw EPvBlogCallError(PvBlogError::Unreachable, QStringLiteral("%1 is not an http or https address.").arg(url));
            QByteArray form;
            const auto add = [&form](const char* key, const QString& value) {
                form += (form.isEmpty() ? "" : "&") + QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
            };
            add("title", content.Title);
            add("url", permalink);
            add("excerpt", content.Excerpt.isEmpty() ? QString(content.IntroHTML).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).left(250)
                                                     : content.Excerpt);
            add("blog_name", blogName);
            QBuffer body;
            body.setData(form);
            body.open(QIODevice::ReadOnly);
            QBuffer reply;
            reply.open(QIODevice::WriteOnly);
            pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
            http->ResetRequest();
            http->SetCAFile(caller.CAFile);
            http->SetContentType(QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
            http->SetContentLength(body.size());
            {
                std::lock_guard<std::mutex> g(job.Lock);
                job.Http = http;
            }
            const bool ok = http->Post(url, &body, &reply);
            {
                std::lock_guard<std::mutex> g(job.Lock);
                job.Http = nullptr;
            }
            if (!ok) {
                http->GetErrorStatus(result.Status);
                if (job.Cancelled)
                    SetAbortedStatus(result.Status);
            } else {
                // <response><error>0</error></response>, or 1 with a message
                static const QRegularExpression error(QStringLiteral("<error>\\s*(\\d+)\\s*</error>"));
                static const QRegularExpression message(QStringLiteral("<message>(.*?)</message>"),
                                                        QRegularExpression::DotMatchesEverythingOption);
                const QString text = QString::fromUtf8(reply.data());
                const auto m = error.match(text);
                if (!m.hasMatch())
                    setFailure(result.Status, PvBlogError::InvalidReply, QStringLiteral("The trackback address gave no trackback reply."));
                else if (m.captured(1) != QLatin1String("0"))
                    setFailure(result.Status, PvBlogError::ServerFault, TPvLkBlogXmlRpc::Unescape(message.match(text).captured(1)).trimmed());
            }
        } catch (const EPvBlogCallError& e) {
            failed(job, result.Status, e, false);
        }
        done.Pings.append(result);
    }
    for (const QString& link : content.PingbackLinks) {
        TPvLkPingResultRec result{link, 1, {}};
        try {
            QString pingUrl;
            QString trackbackUrl;
            discoverPings(job, link, pingUrl, trackbackUrl);
            if (!pingUrl.isEmpty()) {
                TPvLkBlogXmlRpc api({PvBlogApi::WordPress, pingUrl, QString(), QString(), QString()}, caller, job.Cancelled);
                api.Pingback(permalink, link);
            } else {
                setFailure(result.Status, PvBlogError::NotSupported, QStringLiteral("%1 takes no pingbacks.").arg(link));
            }
        } catch (const EPvBlogCallError& e) {
            failed(job, result.Status, e, false);
        }
        done.Pings.append(result);
    }
}

std::int32_t TPvLkBlogManager::GetPingAutoDiscovery(const TPvCLkGetPingAutoDiscoveryRec& request)
{
    return start([this, request](Job& job) {
        TPvLkPingAutoDiscoveryCompleteRec done;
        done.TaskAction = jobAction(request.TaskAction, job.Id);
        done.URL = request.URL;
        try {
            discoverPings(job, request.URL, done.PingUrl, done.TrackbackUrl);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        deliver(m_onPingDiscovery, done);
    }, {}, {});
}

// ---------------------------------------------------------------- planning

void TPvLkBlogManager::SetPlanningActive(bool active, std::int32_t seconds)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_stopping)
        return;
    m_planSeconds = std::max<std::int32_t>(1, seconds);
    m_planning = active;
    m_planChanged.notify_all();
    if (active && !m_planner.joinable())
        m_planner = std::thread([this] { plan(); });
}

void TPvLkBlogManager::AddPlanningTask(const TPvLkPlanningTaskInfoRec& tasks)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (const TPvLkPlanningTaskRec& task : tasks.Tasks) {
        if (task.Kind != 0)
            continue; // community notices are not served here
        auto it = std::find_if(m_planned.begin(), m_planned.end(), [&](const Planned& p) { return p.Task.AccountId == task.AccountId; });
        if (it == m_planned.end())
            it = m_planned.insert(m_planned.end(), Planned{});
        it->Task = task;
        it->Paused = false;
        it->Due = std::chrono::steady_clock::now();
    }
    m_planChanged.notify_all();
}

void TPvLkBlogManager::RemovePlanningTask(std::int32_t accountId)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_planned.removeIf([&](const Planned& p) { return accountId == -1 || p.Task.AccountId == accountId; });
}

void TPvLkBlogManager::plan()
{
    std::unique_lock<std::mutex> g(m_lock);
    while (!m_stopping) {
        if (!m_planning) {
            m_planChanged.wait(g);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        QList<std::int32_t> due;
        if (m_options & PvBlogOption::AutoSyncComments)
            for (Planned& p : m_planned)
                if (!p.Running && !p.Paused && p.Due <= now) {
                    p.Running = true;
                    p.Due = now + std::chrono::minutes(std::max<std::int32_t>(0, p.Task.Interval));
                    due.append(p.Task.AccountId);
                }
        g.unlock();
        for (const std::int32_t account : due)
            if (start([this, account](Job& job) { runPlannedSync(job, account); }, {}, {}) == 0)
                break;
        g.lock();
        m_planChanged.wait_for(g, std::chrono::seconds(m_planSeconds));
    }
}

void TPvLkBlogManager::runPlannedSync(Job& job, std::int32_t accountId)
{
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    TPvLkCommentSyncCompleteRec done;
    done.TaskAction.TaskID = job.Id;
    done.TaskAction.ActionCode = kActionComments;
    bool refused = false;
    try {
        QString passkey;
        pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
        pv::IntfPtr<IPvQjDBTaskBlogService> store = db->BlogService();
        TPvQjExecResultRec r;
        const QList<std::int32_t> blogLists = store->GetAccountBlogLists(accountId, r);
        for (const std::int32_t blogList : blogLists) {
            TPvLkBlogXmlRpc api(endpointOf(*db, passkey, blogList), caller, job.Cancelled);
            // the sync point: the newest comment seen, as a UTC instant; the first run only sets it
            const QString syncText = store->GetCommentSync(blogList, r);
            const QDateTime syncPoint = QDateTime::fromString(syncText, Qt::ISODate);
            QDateTime newest = syncPoint;
            TPvLkCommentsReceivedRec received;
            received.TaskAction = done.TaskAction;
            received.BlogListId = blogList;
            for (const TPvLkBlogCommentRec& c : api.GetComments(QString(), 100)) {
                TPvLkBlogPostStateRec post;
                store->FindPostByServerId(blogList, c.PostId, post, r);
                const bool added = storeComment(*db, blogList, post.Id, c);
                const QDateTime created = pv::isDateTimeSet(c.Created) ? pv::toQDateTime(c.Created).toUTC() : QDateTime();
                if (created.isValid() && (!newest.isValid() || created > newest))
                    newest = created;
                if (added && syncPoint.isValid() && created.isValid() && created > syncPoint)
                    received.Comments.append(c);
            }
            if (newest.isValid() && newest != syncPoint)
                store->SetCommentSync(blogList, newest.toUTC().toString(Qt::ISODate), r);
            done.NewComments += static_cast<std::int32_t>(received.Comments.size());
            if (!received.Comments.isEmpty())
                deliver(m_onComments, received);
        }
    } catch (const EPvBlogCallError& e) {
        refused = e.code() == PvBlogError::LoginRefused && !job.Cancelled;
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (Planned& p : m_planned)
            if (p.Task.AccountId == accountId) {
                p.Running = false;
                // refused credentials are not tried again until the account is registered again
                p.Paused = p.Paused || refused;
            }
    }
    deliver(m_onCommentSync, done);
}

// ---------------------------------------------------------------- templates

namespace {
constexpr int kTemplateFiles = 40; // style sheets and pictures kept at most

QString resourceExtension(const QUrl& url)
{
    static const QStringList safe = {QStringLiteral("css"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("gif"), QStringLiteral("webp")};
    const QString ext = url.path().section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1).toLower();
    return safe.contains(ext) ? ext : QStringLiteral("bin");
}
} // namespace

std::int32_t TPvLkBlogManager::GetTemplate(const TPvLkGetTemplateRec& request)
{
    return start([this, request](Job& job) {
        TPvLkGetTemplateCompleteRec done;
        done.TaskAction = jobAction(request.TaskAction, job.Id);
        done.BlogListId = request.BlogListId;
        try {
            runTemplate(job, request, done);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        deliver(m_onTemplate, done);
    }, {}, {});
}

void TPvLkBlogManager::runTemplate(Job& job, const TPvLkGetTemplateRec& request, TPvLkGetTemplateCompleteRec& done)
{
    const QDir folder(request.Folder);
    if (request.Folder.isEmpty() || !QDir().mkpath(folder.absolutePath()))
        throw EPvBlogCallError(130, QStringLiteral("The template folder \"%1\" cannot be made.").arg(request.Folder));
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    QString passkey;
    pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
    TPvLkBlogXmlRpc api(endpointOf(*db, passkey, request.BlogListId), caller, job.Cancelled);

    // a test post whose title and text are found again in its page
    const QString stamp = QString::number(QRandomGenerator::global()->generate64(), 36).toUpper();
    const QString titleMark = QStringLiteral("PVTITLE") + stamp;
    const QString contentMark = QStringLiteral("PVCONTENT") + stamp;
    TPvLkBlogOutgoingPostRec post;
    post.Title = titleMark;
    post.IntroHTML = QStringLiteral("<p>%1</p>").arg(contentMark);
    const QString postId = api.NewPost(post);
    QString page;
    QString permalink;
    try {
        permalink = api.GetPost(postId, false).Permalink;
        page = QString::fromUtf8(fetchPage(job, permalink));
    } catch (const EPvBlogCallError&) {
        try {
            api.DeletePost(postId, false);
            api.DeletePost(postId, false); // the first only moves it to the trash on some blogs
        } catch (const EPvBlogCallError&) {
        }
        throw;
    }
    try {
        api.DeletePost(postId, false);
        try {
            api.DeletePost(postId, false);
        } catch (const EPvBlogCallError& e) {
            if (e.code() != PvBlogError::ServerFault) // gone for good already
                throw;
        }
    } catch (const EPvBlogCallError& e) {
        done.Flag = 1;
        done.Notice = QStringLiteral("The test post \"%1\" could not be deleted from the blog: %2").arg(titleMark, e.message());
    }

    // the page without its scripts, the marks as the program's place holders
    static const QRegularExpression script(QStringLiteral("<script\\b.*?</script\\s*>|<script\\b[^>]*/>"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression handler(QStringLiteral("\\s+on[a-z]+\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    page.remove(script);
    page.remove(handler);
    static const QRegularExpression contentParagraph(QStringLiteral("<p>\\s*PVCONTENT[0-9A-Z]+\\s*</p>"));
    page.replace(contentParagraph, QStringLiteral("{[pv_content]}"));
    page.replace(contentMark, QStringLiteral("{[pv_content]}"));
    page.replace(titleMark, QStringLiteral("{[pv_title]}"));

    // style sheets and pictures: fetched over http or https, kept under names of our own
    static const QRegularExpression reference(
        QStringLiteral("<(?:link\\b[^>]*\\brel\\s*=\\s*[\"']?stylesheet[^>]*|img\\b[^>]*)\\b(?:href|src)\\s*=\\s*[\"']([^\"']+)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> local;
    int count = 0;
    for (auto it = reference.globalMatch(page); it.hasNext() && count < kTemplateFiles;) {
        const QString link = it.next().captured(1);
        if (local.contains(link))
            continue;
        const QString url = absoluteHttp(permalink, link);
        if (url.isEmpty())
            continue;
        QByteArray bytes;
        try {
            bytes = fetchPage(job, url);
        } catch (const EPvBlogCallError& e) {
            if (e.code() == PvBlogError::Aborted)
                throw;
            continue; // a missing picture leaves its address as it was
        }
        const QString name = QStringLiteral("res%1.%2").arg(++count, 3, 10, QLatin1Char('0')).arg(resourceExtension(QUrl(url)));
        QFile out(folder.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw EPvBlogCallError(130, QStringLiteral("\"%1\" cannot be written.").arg(out.fileName()));
        local.insert(link, name);
    }
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        page.replace(QLatin1Char('"') + it.key() + QLatin1Char('"'), QLatin1Char('"') + it.value() + QLatin1Char('"'))
            .replace(QLatin1Char('\'') + it.key() + QLatin1Char('\''), QLatin1Char('\'') + it.value() + QLatin1Char('\''));
    QFile index(folder.filePath(QStringLiteral("index.htm")));
    if (!index.open(QIODevice::WriteOnly) || index.write(page.toUtf8()) < 0)
        throw EPvBlogCallError(130, QStringLiteral("\"%1\" cannot be written.").arg(index.fileName()));
    done.TemplateFile = index.fileName();
}

// ---------------------------------------------------------------- comment moderation

std::int32_t TPvLkBlogManager::EditComment(const TPvJEditCommentInfoRec& request)
{
    return moderate(request.TaskAction, request.Kind, request.CommentId, request.BlogListId, request.ServerCommentId, m_onEditComment);
}

std::int32_t TPvLkBlogManager::DeleteComment(const TPvJDeleteCommentInfoRec& request)
{
    return moderate(request.TaskAction, 0, request.CommentId, request.BlogListId, request.ServerCommentId, m_onDeleteComment);
}

std::int32_t TPvLkBlogManager::moderate(const TPvLkTaskActionRec& action, std::uint8_t kind, std::int32_t commentId, std::int32_t blogListId,
                                        const QString& serverCommentId, TPvLkCommentTaskCompleteEvent& slot)
{
    return start([=, this, &slot](Job& job) {
        TPvLkCommentTaskCompleteRec done;
        done.TaskAction = jobAction(action, job.Id);
        done.ChangeKind = kind;
        done.CommentId = commentId;
        done.BlogListId = blogListId;
        try {
            static const QStringList statuses = {QString(), QStringLiteral("approve"), QStringLiteral("hold"), QStringLiteral("spam")};
            if (kind >= statuses.size())
                throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This change of a comment is not supported."));
            TPvRpcCaller caller;
            const BoundCaller bound(*this, job, caller);
            QString passkey;
            pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
            TPvLkBlogXmlRpc api(endpointOf(*db, passkey, blogListId), caller, job.Cancelled);
            api.ModerateComment(serverCommentId, statuses[kind]);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        deliver(slot, done);
    }, {}, {});
}
