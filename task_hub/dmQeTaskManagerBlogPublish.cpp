// The blog job completions on the main thread: publish start and end, pings, post deletion and the
// comment jobs. Each moves its job in the job list, then tells the entries, the alerts and the forms.
#include "task_hub/PvJQeTaskHubReport.h"
#include "task_hub/dmQeTaskManagerBlog.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvQjAlertInfo.h"
#include "task_hub/dmQeTaskManager.h"

#include <exception>

namespace blogjobs {

constexpr std::uint8_t kAborted = 4;
constexpr std::uint8_t kAlertPublish = 0;
constexpr std::uint8_t kAlertUpdate = 1;
constexpr std::uint8_t kAlertDelete = 2;


// Runs a job-list step; its failure is raised again with the handler's context.
template <class F>
void inContext(const QString& context, F&& step, const QString& suffix = QString())
{
    try {
        step();
    } catch (const pv::Exception& e) {
        throw pv::Exception(PvJCalledFrom(context, e.message()) + suffix);
    } catch (const std::exception& e) {
        throw pv::Exception(PvJCalledFrom(context, QString::fromUtf8(e.what())) + suffix);
    }
}

void findJob(TdmQeTaskTaskMaintenance& jobs, std::int32_t taskId, std::uint16_t taskType, TPvJQeTaskTaskInfoRec& job)
{
    if (!jobs.GetTaskByTaskIdAndType(taskId, taskType, job))
        throw pv::Exception(pv::Format(QStringLiteral("Task not found: TaskId(%d); TaskType(%d)"), taskId, int(taskType)));
}

} // namespace blogjobs

void TdmQeTaskManagerBlogPart::DoPublishPostStart(std::int32_t taskId, TPvLkIntegerArray& pingIds)
{
    if (taskId == 0)
        throw pv::Exception(QStringLiteral("DoPublishPostStart TaskId cannot be 0. "));
    TdmQeTaskTaskMaintenance& jobs = hub().TaskMaintenance();
    TPvJQeTaskTaskInfoRec job;
    blogjobs::inContext(QStringLiteral("DoPublishPostStart"), [&] {
        if (!jobs.GetTaskByTaskId(taskId, job))
            throw pv::Exception(pv::Format(QStringLiteral("Task not found: TaskId(%d)"), taskId));
        job.Status = PvBlogJob::InProgress;
        jobs.UpdateTaskStatus(job);
    });
    const auto* publish = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(job.SpecializeData);
    if (!publish || publish->PingProviders.isEmpty())
        return;
    pingIds.clear();
    for (const TPvJPingProviderInfoRec& service : publish->PingProviders)
        pingIds.append(service.Id);
}

void TdmQeTaskManagerBlogPart::getPingList(std::uint16_t jobType, std::int32_t articleId, TPvLkIntegerArray& pingIds)
{
    TPvJPingProviderInfoArray services;
    hub().TaskMaintenance().GetPingSubTasksByReference(jobType, articleId, services);
    if (services.isEmpty())
        return;
    pingIds.clear();
    for (const TPvJPingProviderInfoRec& service : services)
        pingIds.append(service.Id);
}

void TdmQeTaskManagerBlogPart::DoPublishPostComplete(const TPvLkPublishPostCompleteRec& done)
{
    const std::int32_t taskId = done.TaskAction.TaskID;
    const auto taskType = static_cast<std::uint16_t>(done.TaskAction.Reserved);
    const TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;
    const std::uint8_t alertKind = (taskType == PvBlogJob::NewPost || taskType == PvBlogJob::NewPage) ? blogjobs::kAlertPublish : blogjobs::kAlertUpdate;
    TdmQeTaskTaskMaintenance& jobs = hub().TaskMaintenance();
    IPvJQeTaskBlogHost& host = BlogHost();

    TPvJQeTaskTaskInfoRec job;
    blogjobs::inContext(QStringLiteral("DoPublishPostComplete"), [&] { blogjobs::findJob(jobs, taskId, taskType, job); },
              QStringLiteral("\r\n\r\n")
                  + (status.Success ? pv::Format(QStringLiteral("Publish Status: Success\r\nPermalink: %s"), done.Permalink)
                                    : pv::Format(QStringLiteral("Publish Status: Fail\r\nReason: %s"), status.ErrorMessage)));
    auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(job.SpecializeData);

    TPvLkPublishBlogCompleteRec result;
    std::uint8_t browse = 2;
    pv::IntfPtr<IPvJQeTaskError> error;
    if (status.Success) {
        result.Status.Kind = 0;
        result.ResultCode = done.NewPost ? 10 : 11;
        if (publish) {
            browse = publish->BrowseAfterPublish;
            publish->Permalink = done.Permalink;
        }
        if (done.PingPending) {
            job.Status = PvBlogJob::PingInProgress;
            host.SetArticlePublishStatus(done.ArticleId, 2);
        } else {
            job.Status = PvBlogJob::Succeeded;
        }
        blogjobs::inContext(QStringLiteral("DoPublishPostComplete(1.UpdateTaskStatus)"),
                            [&] { job.Status == PvBlogJob::Succeeded ? jobs.EndTask(job) : jobs.UpdateTaskStatus(job); });
    } else {
        result.ResultCode = done.NewPost ? 160 : 161;
        error = TdmQeTaskManager::MakeTaskErrorFromStatus(status);
        result.Status.Error = error;
        if (job.SpecializeData) {
            const TPvJErrorInfoRec info = error->GetErrorInfo();
            job.SpecializeData->ErrorType = info.ErrorType;
            job.SpecializeData->BriefMessage = info.BriefMessage;
            job.SpecializeData->DetailedMessage = info.DetailedMessage;
        }
        if (status.ErrorCode == blogjobs::kAborted) {
            result.Status.Kind = 2;
            job.Status = PvBlogJob::Aborted;
            blogjobs::inContext(QStringLiteral("DoPublishPostComplete(2.UpdateTaskStatus)"), [&] { jobs.EndTask(job); });
            host.SetArticlePublishStatus(done.ArticleId, done.NewPost ? 0 : 4);
        } else {
            result.Status.Kind = 1;
            job.Status = PvBlogJob::Failed;
            blogjobs::inContext(QStringLiteral("DoPublishPostComplete(3.UpdateTaskStatus)"), [&] { jobs.UpdateTaskStatus(job); });
            host.SetArticlePublishStatus(done.ArticleId, 3);
        }
        browse = 2;
    }

    result.ArticleId = done.ArticleId;
    result.BlogListId = done.BlogListId;
    result.Value = done.Value;
    result.Flag = done.Flag ? 0 : 1;
    result.Permalink = done.Permalink;
    result.PingPending = done.PingPending;
    result.Text = done.Text;
    result.Value2 = done.Value2;
    result.Value3 = done.Value3;
    for (const QString& name : done.Categories)
        result.Categories.append({QString(), name});
    // The editor takes the slug, the post date and the categories of this record: they come from the
    // stored entry and post, so that a failed publish clears none of them.
    if (const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask()) {
        TPvQjExecResultRec r;
        TPvQjDBEntryRec entry;
        if (db->Article()->LoadEntry(done.ArticleId, entry, r) && !r.Failed) {
            result.Slug = entry.Slug;
            result.PublicationTime = entry.PublicationDateTime;
        }
        TPvLkBlogPostStateRec post;
        r = TPvQjExecResultRec{};
        if (db->BlogService()->GetPostState(done.ArticleId, done.BlogListId, post, r) && !r.Failed) {
            if (post.PostDateTime > 0)
                result.PublicationTime = post.PostDateTime;
            r = TPvQjExecResultRec{};
            const QList<TPvLkBlogCategoryRec> stored = db->BlogService()->GetPostCategories(post.Id, r);
            if (!r.Failed && !stored.isEmpty()) {
                result.Categories.clear();
                for (const TPvLkBlogCategoryRec& c : stored)
                    result.Categories.append({c.CategoryId, c.Name});
            }
        }
    }

    TPvQjAlertInfoRec alert;
    alert.Kind = alertKind;
    alert.Status.Succeeded = status.Success;
    if (error)
        alert.Status.ErrorInfo = error->GetErrorInfo();
    alert.BlogInfo.ArticleId = done.ArticleId;
    alert.BlogInfo.EntryTitle = job.Description;
    alert.BlogInfo.BlogListId = done.BlogListId;
    alert.BlogInfo.BlogName = GetBlogListName(done.BlogListId);
    alert.BlogInfo.Link = done.Permalink;
    showAlert(alert);

    host.LoadBlogCategories();
    broadcast(MSG_BROADCAST_PUBLISH_COMPLETE, reinterpret_cast<qintptr>(&result), done.ArticleId);
    hub().Host().PostMainWindowMessage(MAIN_BLOG_POSTS_CHANGED, 0, 0);

    if (done.Permalink.isEmpty())
        return;
    if (browse == 0 || (browse == 2 && hub().Host().IntOption(QStringLiteral("Blog"), QStringLiteral("BrowseAfterPublish"), 1) != 0))
        hub().Host().OpenURL(done.Permalink); // http and https only
}

void TdmQeTaskManagerBlogPart::DoWeblogPingComplete(const TPvLkPingBlogCompleteRec& done)
{
    std::uint16_t type = 0;
    if (done.NewPost)
        type = done.IsPage ? PvBlogJob::NewPage : PvBlogJob::NewPost;
    else
        type = done.IsPage ? PvBlogJob::EditPage : PvBlogJob::EditPost;
    TdmQeTaskTaskMaintenance& jobs = hub().TaskMaintenance();
    TPvJQeTaskTaskInfoRec job;
    blogjobs::inContext(QStringLiteral("DoWeblogPingComplete"), [&] { blogjobs::findJob(jobs, done.TaskAction.TaskID, type, job); });
    job.Status = PvBlogJob::PingCompleted;
    blogjobs::inContext(QStringLiteral("DoWeblogPingComplete(UpdateTaskStatus)"), [&] { jobs.EndTask(job); });
    BlogHost().SetArticlePublishStatus(done.ArticleId, 2);
}

void TdmQeTaskManagerBlogPart::DoPingServerComplete(const TPvLkPingServerCompleteRec& done)
{
    const TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;
    TPvJErrorInfoRec info;
    std::uint8_t jobStatus = PvBlogJob::Succeeded;
    if (!status.Success) {
        info = TdmQeTaskManager::MakeTaskErrorFromStatus(status)->GetErrorInfo();
        jobStatus = status.ErrorCode == blogjobs::kAborted ? PvBlogJob::Aborted : PvBlogJob::Failed;
    }
    hub().TaskMaintenance().PingSubTaskDone(done.ArticleId, done.BlogListId, info, jobStatus, done.PingServiceId);
}

void TdmQeTaskManagerBlogPart::DoDeletePostComplete(const TPvLkDeletePostCompleteRec& done)
{
    std::uint16_t type = 0;
    blogjobs::inContext(QStringLiteral("DoDeletePostComplete"), [&] {
        if (done.PostKind == 0)
            type = PvBlogJob::DeletePost;
        else if (done.PostKind == 1)
            type = PvBlogJob::DeletePage;
        else
            throw pv::Exception(pv::Format(QStringLiteral("Unknown Post Type found: %d"), int(done.PostKind)));
    });
    TdmQeTaskTaskMaintenance& jobs = hub().TaskMaintenance();
    TPvJQeTaskTaskInfoRec job;
    blogjobs::inContext(QStringLiteral("DoDeletePostComplete"), [&] { blogjobs::findJob(jobs, done.TaskAction.TaskID, type, job); });
    const TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;

    TPvQjAlertInfoRec alert;
    alert.Kind = blogjobs::kAlertDelete;
    alert.Status.Succeeded = status.Success;
    alert.BlogInfo.ArticleId = done.ArticleId;
    alert.BlogInfo.EntryTitle = job.Description;
    alert.BlogInfo.BlogListId = done.BlogListId;
    alert.BlogInfo.BlogName = GetBlogListName(done.BlogListId);
    if (status.Success) {
        job.Status = PvBlogJob::Succeeded;
        // the post is no longer on its blog
        if (const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask()) {
            std::int64_t blogListId = 0;
            TPvQjExecResultRec r;
            db->BlogPost()->ResetPostProperty(done.PostRowId, blogListId, r);
            if (r.Failed)
                throw pv::Exception(PvJCalledFrom(QStringLiteral("DoDeletePostComplete"), r.Message));
            hub().Host().PostMainWindowMessage(MAIN_BLOG_POSTS_CHANGED, 0, 0);
            if (blogListId != 0)
                BlogHost().RefreshCommentStatistic(std::int32_t(blogListId));
        }
        blogjobs::inContext(QStringLiteral("DoDeletePostComplete(1.UpdateTaskStatus)"), [&] { jobs.EndTask(job); });
    } else {
        const pv::IntfPtr<IPvJQeTaskError> error = TdmQeTaskManager::MakeTaskErrorFromStatus(status);
        const TPvJErrorInfoRec info = error->GetErrorInfo();
        if (job.SpecializeData) {
            job.SpecializeData->ErrorType = info.ErrorType;
            job.SpecializeData->BriefMessage = info.BriefMessage;
            job.SpecializeData->DetailedMessage = info.DetailedMessage;
        }
        if (status.ErrorCode == blogjobs::kAborted) {
            job.Status = PvBlogJob::Aborted;
            blogjobs::inContext(QStringLiteral("DoDeletePostComplete(2.UpdateTaskStatus)"), [&] { jobs.EndTask(job); });
        } else {
            job.Status = PvBlogJob::Failed;
            blogjobs::inContext(QStringLiteral("DoDeletePostComplete(3.UpdateTaskStatus)"), [&] { jobs.UpdateTaskStatus(job); });
        }
        alert.Status.ErrorInfo = info;
    }
    showAlert(alert);
}

void TdmQeTaskManagerBlogPart::DoEditCommentStatusComplete(const TPvLkCommentTaskCompleteRec& done)
{
    switch (done.ChangeKind) {
    case 1:
        commentJobComplete(done, PvBlogJob::ApproveComment, 60, 61, "DoEditCommentStatusComplete");
        break;
    case 2:
        commentJobComplete(done, PvBlogJob::UnapproveComment, 70, 71, "DoEditCommentStatusComplete");
        break;
    case 3:
        commentJobComplete(done, PvBlogJob::SpamComment, 50, 51, "DoEditCommentStatusComplete");
        break;
    default:
        throw pv::Exception(PvJCalledFrom(QStringLiteral("DoEditCommentStatusComplete"),
                                       pv::Format(QStringLiteral("Unknown comment change kind: %d"), int(done.ChangeKind))));
    }
}

void TdmQeTaskManagerBlogPart::DoDeleteCommentComplete(const TPvLkCommentTaskCompleteRec& done)
{
    commentJobComplete(done, PvBlogJob::DeleteComment, 90, 91, "DoDeleteCommentComplete");
}

void TdmQeTaskManagerBlogPart::commentJobComplete(const TPvLkCommentTaskCompleteRec& done, std::uint16_t jobType, std::uint8_t doneState,
                                                  std::uint8_t failedState, const char* context)
{
    TdmQeTaskTaskMaintenance& jobs = hub().TaskMaintenance();
    IPvJQeTaskBlogHost& host = BlogHost();
    const TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;
    const std::int32_t taskId = done.TaskAction.TaskID;
    if (status.Success) {
        TPvJQeTaskTaskInfoRec job;
        blogjobs::inContext(QString::fromLatin1(context), [&] { blogjobs::findJob(jobs, taskId, jobType, job); });
        const std::int32_t commentId = job.ReferenceId;
        std::int32_t blogListId = 0;
        if (const auto* comment = dynamic_cast<const TPvJQeTaskBlogPostCommentDataInfo*>(job.SpecializeData))
            blogListId = comment->DBBlogListId;
        if (!jobs.DeleteTask(job.JobId, false))
            throw pv::Exception(QStringLiteral("Unable to delete task from outbox!"));
        if (jobType == PvBlogJob::DeleteComment)
            host.CommentDeleted(commentId);
        else
            host.SetCommentStatus(commentId, done.ChangeKind);
        host.NotifyCommentTaskStatus(commentId, doneState);
        host.RefreshCommentStatistic(blogListId);
        return;
    }
    std::int32_t commentId = 0;
    if (status.ErrorCode == blogjobs::kAborted) {
        if (jobs.DeleteTaskByTaskId(taskId, jobType, false, commentId))
            host.NotifyCommentTaskStatus(commentId, 0);
        return;
    }
    const QString reason = TdmQeTaskManager::MakeTaskErrorFromStatus(status)->GetMessageText();
    if (jobs.SetTaskStatusByTaskId(taskId, jobType, reason, commentId, PvBlogJob::Failed))
        host.NotifyCommentTaskStatus(commentId, failedState);
}
