// The blog requests that add jobs, the blog manager's other requests, and re-running a listed job.
#include "task_hub/dmQeTaskManager.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJQeTaskStatusUpdate.h"

namespace {

constexpr std::uint16_t kReqMicroBlogJob = 300;

QString reqCutDescription(const QString& text)
{
    return text.size() > 100 ? text.left(100) + QStringLiteral("...") : text;
}

pv::IntfPtr<IPvLkBlogManager> reqRequireManager(TdmQeTaskManager& hub, const char* context)
{
    pv::IntfPtr<IPvLkBlogManager> manager = hub.BlogService().Manager();
    if (!manager)
        throw pv::Exception(QString::fromLatin1(context) + QStringLiteral(": the blog service is not available"));
    return manager;
}

std::int32_t reqAmount(std::uint8_t choice, std::int32_t number)
{
    return choice == 0 ? -1 : choice == 1 ? 0 : number;
}

} // namespace

void TdmQeTaskManager::DeletePost(std::int32_t articleId, std::int32_t blogListId)
{
    const pv::IntfPtr<IPvQjDBTask> db = ThreadDBTask();
    if (!db)
        throw pv::Exception(QStringLiteral("DeletePost: the database is not open"));
    TPvQjExecResultRec result;
    TPvLkPostTaskInfoRec post;
    const bool found = db->BlogPost()->GetPostTaskInfo(articleId, blogListId, result, post) && !result.Failed;
    // Without the post's row there is nothing the blog service could delete: a delete with task id 0
    // would be answered to no job.
    if (!found)
        throw pv::Exception(pv::Format(QStringLiteral("DeletePost failed: ArticleId(%d), DBBlogListId(%d) - %s"), articleId,
                                       blogListId, result.Failed ? result.Message : QStringLiteral("no post on the blog list")));
    TPvQjDBEntryRec entry;
    db->Article()->LoadEntry(articleId, entry, result);
    const std::uint8_t isPage = post.IsPage || entry.ArticleType == 1 ? 1 : 0;

    TPvJQeTaskTaskInfoRec job;
    job.TaskId = SystemService() ? SystemService()->CreateUniqueID() : 0;
    job.TaskType = isPage ? PvBlogJob::DeletePage : PvBlogJob::DeletePost;
    job.ReferenceId = std::int32_t(post.PostRowId);
    job.Description = entry.Title;
    job.SourceId = articleId;
    job.TargetId = blogListId;
    job.TargetName = GetBlogListName(blogListId);
    job.Status = PvBlogJob::InProgress;
    job.SpecializeData = new TPvJQeTaskDeleteBlogPostDataInfo;
    try {
        TaskMaintenance().AddTask(job);
    } catch (const pv::Exception& e) {
        throw pv::Exception(pv::Format(QStringLiteral("Called from: %s\r\nError Details: %s"), QStringLiteral("DeletePost"), e.message()));
    }
    TPvLkDeletePostRec request;
    request.Posts.append({articleId, blogListId, std::int32_t(post.PostRowId), isPage, job.TaskId, std::int16_t(job.TaskType)});
    reqRequireManager(*this, "DeletePost")->DeletePost(request);
}

void TdmQeTaskManager::DeleteArticlePosts(const TPvJArticleTitleInfoArray& articles)
{
    TPvLkIntegerArray ids;
    for (const TPvJArticleTitleInfoRec& a : articles) {
        BlogHost().CloseArticleEditor(a.ArticleId);
        ids.append(a.ArticleId);
    }
    const TPvLkDeletePostTaskArray tasks = reqRequireManager(*this, "DeleteArticlePosts")->GetArticlesDeleteTasks(ids);
    for (const TPvLkDeletePostTaskRec& task : tasks) {
        TPvJQeTaskTaskInfoRec job;
        job.TaskId = task.TaskId;
        job.TaskType = task.IsPage ? PvBlogJob::DeletePage : PvBlogJob::DeletePost;
        job.ReferenceId = task.PostRowId;
        for (const TPvJArticleTitleInfoRec& a : articles)
            if (a.ArticleId == task.ArticleId)
                job.Description = a.Title;
        job.SourceId = task.ArticleId;
        job.TargetId = task.BlogListId;
        job.TargetName = GetBlogListName(task.BlogListId);
        job.Status = PvBlogJob::InProgress;
        job.SpecializeData = new TPvJQeTaskDeleteBlogPostDataInfo;
        TaskMaintenance().AddTask(job);
    }
}

namespace {

TPvJQeTaskTaskInfoRec reqCommentJob(TdmQeTaskManager& hub, std::uint16_t type, std::int32_t commentId, std::int32_t postId,
                                 std::int32_t blogListId, const QString& text, const QString& serverCommentId)
{
    TPvJQeTaskTaskInfoRec job;
    job.TaskType = type;
    job.ReferenceId = commentId;
    job.Description = reqCutDescription(text);
    if (const pv::IntfPtr<IPvQjDBTask> db = hub.ThreadDBTask()) {
        TPvQjDBBlogPostRec post;
        TPvQjExecResultRec result;
        if (db->BlogPost()->LoadPost(postId, post, result))
            job.SourceId = std::int32_t(post.ArticleId);
    }
    job.TargetId = blogListId;
    job.TargetName = hub.GetBlogListName(blogListId);
    job.StartTime = pv::Now();
    job.Status = PvBlogJob::InProgress;
    auto* data = new TPvJQeTaskBlogPostCommentDataInfo;
    data->ServerCommentId = serverCommentId;
    data->DBBlogListId = blogListId;
    job.SpecializeData = data;
    return job;
}

} // namespace

std::int32_t TdmQeTaskManager::DeleteComment(std::int32_t commentId, std::int32_t postId, std::int32_t blogListId,
                                             const QString& commentText, const QString& serverCommentId)
{
    const pv::IntfPtr<IPvLkBlogManager> manager = reqRequireManager(*this, "DeleteComment");
    TPvJQeTaskTaskInfoRec job = reqCommentJob(*this, PvBlogJob::DeleteComment, commentId, postId, blogListId, commentText, serverCommentId);
    BlogHost().NotifyCommentTaskStatus(commentId, 92);
    TPvJDeleteCommentInfoRec request;
    request.CommentId = commentId;
    request.BlogListId = blogListId;
    request.CommentText = commentText;
    request.ServerCommentId = serverCommentId;
    job.TaskId = manager->DeleteComment(request);
    TaskMaintenance().AddTask(job);
    return job.TaskId;
}

std::int32_t TdmQeTaskManager::EditCommentStatus(std::int32_t commentId, std::int32_t postId, std::uint8_t kind,
                                                 std::int32_t blogListId, const QString& commentText, const QString& serverCommentId)
{
    const pv::IntfPtr<IPvLkBlogManager> manager = reqRequireManager(*this, "EditCommentStatus");
    std::uint16_t type = 0;
    std::uint8_t state = 0;
    switch (kind) {
    case 1: type = PvBlogJob::ApproveComment; state = 62; break;
    case 2: type = PvBlogJob::UnapproveComment; state = 72; break;
    case 3: type = PvBlogJob::SpamComment; state = 52; break;
    default: break;
    }
    TPvJQeTaskTaskInfoRec job = reqCommentJob(*this, type, commentId, postId, blogListId, commentText, serverCommentId);
    BlogHost().NotifyCommentTaskStatus(commentId, state);
    TPvJEditCommentInfoRec request;
    request.Kind = kind;
    request.Flag = 1;
    request.CommentId = commentId;
    request.BlogListId = blogListId;
    request.CommentText = commentText;
    request.ServerCommentId = serverCommentId;
    job.TaskId = manager->EditComment(request);
    TaskMaintenance().AddTask(job);
    return job.TaskId;
}

std::int32_t TdmQeTaskManager::GetBlogLists(const TPvLkGetBlogListsRec& request)
{
    return reqRequireManager(*this, "GetBlogLists")->GetBlogLists(request);
}

std::int32_t TdmQeTaskManager::GetBlogTemplate(std::int32_t blogListId, const QString& folder)
{
    TPvLkGetTemplateRec request;
    request.BlogListId = blogListId;
    request.Folder = folder;
    return reqRequireManager(*this, "GetBlogTemplate")->GetTemplate(request);
}

std::int32_t TdmQeTaskManager::PrepareLogin(std::int32_t hostId)
{
    TPvJBMPrepareLoginRec request;
    request.HostId = hostId;
    return reqRequireManager(*this, "PrepareLogin")->PrepareLogin(request);
}

std::int32_t TdmQeTaskManager::Login(std::int32_t hostId, const QString& token, const QString& tokenSecret, const QString& verifier)
{
    TPvJBMLoginRec request;
    request.HostId = hostId;
    request.Token = token;
    request.TokenSecret = tokenSecret;
    request.Verifier = verifier;
    return reqRequireManager(*this, "Login")->Login(request);
}

std::int32_t TdmQeTaskManager::GetPingAutoDiscovery(const QString& url)
{
    TPvCLkGetPingAutoDiscoveryRec request;
    request.URL = url;
    return reqRequireManager(*this, "GetPingAutoDiscovery")->GetPingAutoDiscovery(request);
}

std::int32_t TdmQeTaskManager::ImportPosts(const TPvLkNMImportBlogInputRec& input)
{
    m_importRequest = input;
    TPvLkImportPostRec request;
    request.BlogLists = input.BlogLists;
    request.CollectionId = input.CollectionId;
    for (int i = 0; i < 5; ++i)
        request.Options[i] = input.Options[i];
    request.PostCount = reqAmount(input.PostChoice, input.PostNumber);
    request.CommentCount = reqAmount(input.CommentChoice, input.CommentNumber);
    request.PageCount = reqAmount(input.PageChoice, input.PageNumber);
    request.Flag = input.SixthOption == 1 ? 1 : 0;
    return reqRequireManager(*this, "ImportPosts")->ImportPost(request);
}

void TdmQeTaskManager::FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info)
{
    if (const pv::IntfPtr<IPvLkBlogManager> manager = BlogService().Manager())
        manager->FindRunningPostTask(articleId, blogListId, info);
}

void TdmQeTaskManager::RetryTask(const TPvJQeTaskTaskInfoRec& job)
{
    switch (job.TaskType) {
    case PvBlogJob::NewPost:
    case PvBlogJob::EditPost:
    case PvBlogJob::NewPage:
    case PvBlogJob::EditPage: {
        TPvLkNMPublishBlogToRec request;
        request.Articles.append({job.SourceId, std::uint8_t(job.TaskType == PvBlogJob::NewPage || job.TaskType == PvBlogJob::EditPage),
                                 job.Description});
        TPvJPublishTargetInfoRec target;
        target.TargetId = job.TargetId;
        target.TargetName = job.TargetName;
        request.Targets.append(target);
        TPvJPublishBlogListInfoRec list;
        list.BlogId = job.TargetId;
        list.Name = job.TargetName;
        request.BlogListInfos.append(list);
        if (const auto* data = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(job.SpecializeData)) {
            // a retry goes out as the first attempt was asked to: draft or published
            request.Articles.last().Draft = data->Publish ? 0 : 1;
            request.BrowseAfterPublish = data->BrowseAfterPublish;
            request.Signature = data->BlogSignature;
            request.DefaultPingbackBlogList = data->DefaultPingbackBlogList;
        }
        TPvJQeTaskTaskInfoArray unused;
        // The request's job takes this job's place when it turns into another kind (a new post the
        // blog already has comes back as an edit): its completion then ends the job retried here.
        struct RetriedJob {
            TdmQeTaskTaskMaintenance& jobs;
            ~RetriedJob() { jobs.SetRetriedJob(0); }
        } retried{TaskMaintenance()};
        TaskMaintenance().SetRetriedJob(job.JobId);
        UIPublishPost(request, 1, unused);
        break;
    }
    case PvBlogJob::DeletePost:
    case PvBlogJob::DeletePage:
        DeletePost(job.SourceId, job.TargetId);
        break;
    case PvBlogJob::ApproveComment:
    case PvBlogJob::UnapproveComment:
    case PvBlogJob::SpamComment:
    case PvBlogJob::DeleteComment: {
        TPvJQeTaskBlogPostCommentDataInfo none;
        const auto* data = dynamic_cast<const TPvJQeTaskBlogPostCommentDataInfo*>(job.SpecializeData);
        const QString serverId = data ? data->ServerCommentId : none.ServerCommentId;
        const std::int32_t blogListId = data && data->DBBlogListId ? data->DBBlogListId : job.TargetId;
        // The job is listed by (comment, type): the request refreshes it under the new task id.
        const pv::IntfPtr<IPvLkBlogManager> manager = reqRequireManager(*this, "RetryTask");
        TPvJQeTaskTaskInfoRec again = job;
        again.SpecializeData = nullptr;
        if (job.TaskType == PvBlogJob::DeleteComment) {
            TPvJDeleteCommentInfoRec request;
            request.CommentId = job.ReferenceId;
            request.BlogListId = blogListId;
            request.CommentText = job.Description;
            request.ServerCommentId = serverId;
            BlogHost().NotifyCommentTaskStatus(job.ReferenceId, 92);
            again.TaskId = manager->DeleteComment(request);
        } else {
            const std::uint8_t kind = job.TaskType == PvBlogJob::ApproveComment ? 1 : job.TaskType == PvBlogJob::UnapproveComment ? 2 : 3;
            TPvJEditCommentInfoRec request;
            request.Kind = kind;
            request.CommentId = job.ReferenceId;
            request.BlogListId = blogListId;
            request.CommentText = job.Description;
            request.ServerCommentId = serverId;
            BlogHost().NotifyCommentTaskStatus(job.ReferenceId, kind == 1 ? 62 : kind == 2 ? 72 : 52);
            again.TaskId = manager->EditComment(request);
        }
        again.Status = PvBlogJob::InProgress;
        again.StartTime = pv::kDateTimeNotSet;
        {
            // The listed job takes the new task id, through which the service reports it.
            std::lock_guard lock(PvJTaskListLock());
            TaskMaintenance().UpdateTaskData(again);
        }
        TaskMaintenance().UpdateTaskStatus(again);
        break;
    }
    case kReqMicroBlogJob: {
        TPvLkMicroBlogAccountRec account;
        GetMicroBlogAccount(job.TargetId, account);
        StartMicroBlogPublishJob(job.TaskId, job.SourceId, job.TargetId, account);
        break;
    }
    default:
        break;
    }
}

void TdmQeTaskManager::CancelTask(const TPvJQeTaskTaskInfoRec& job)
{
    if (job.TaskType >= 100 && job.TaskType <= 110 && job.TaskId != 0)
        CancelBlogTask(job.TaskId);
}
