// Publishing requests into jobs: entries to blog lists and microblog accounts, statuses of notes.
#include "task_hub/dmQeTaskManager.h"

#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"
#include "platform/Exception.h"
#include "foundation/PvLinkOpener.h"
#include "platform/Format.h"
#include "task_hub/PvJBlogServiceLink.h"

#include <QSet>
#include <QUrl>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The type of microblog jobs. StartMicroBlogPublishJob looks its job up by this value, so it must
// match what PrepareMicroblogTaskInfo stored.
constexpr std::uint16_t kPubMicroBlogJob = 300;
// The status of a job that waits for its start time; both publishing loops test for it to decide
// whether to send now.
constexpr std::uint8_t kPubScheduled = 5;
// What a job will do with its post row (the blog service's "publishing" state for a new post).
constexpr std::int32_t kPubActionNew = 110;
constexpr std::int32_t kPubActionEdit = 111;
// Date values count in days, so one minute is 1/1440.
constexpr double kPubMinute = 1.0 / (24.0 * 60.0);
const QString kPubLongTag = QStringLiteral("(@Larkspan: Blog on Twitter)");
const QString kPubShortTag = QStringLiteral("(Blog on Twitter)");

// Splits off the whole days and floors the rest to minutes. The small addend makes up for
// rounding: 10:30 may come out as 629.99999999 minutes, which would otherwise be floored to 629
// and not 630.
pv::TDateTime pubTruncatedToMinute(pv::TDateTime value)
{
    const double day = std::floor(value);
    return day + std::floor((value - day) * 24.0 * 60.0 + 1e-7) * kPubMinute;
}

pv::TDateTime pubPlusMinutes(pv::TDateTime value, std::int64_t minutes)
{
    return value + double(minutes) * kPubMinute;
}

// Trimming matters to prepareMicroBlogTarget: text of nothing but blanks becomes empty there and
// makes it fall back to the next source.
QString pubOneLine(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return out.trimmed();
}

// 100 characters stay as they are; 101 become the first 100 and three dots, 103 in all.
QString pubCutDescription(const QString& text)
{
    return text.size() > 100 ? text.left(100) + QStringLiteral("...") : text;
}

// The line the blog service appends to the post: the caption, linked to the home page when that is a
// web address. A caption in brackets ("[Random]") names a choice, not a text: the address stands for it.
QString pubSignatureHtml(const TPvJBlogSignatureRec& signature)
{
    QString caption = signature.Text1.trimmed();
    if (caption.startsWith(QLatin1Char('[')) && caption.endsWith(QLatin1Char(']')))
        caption.clear();
    // A caption with a usable address becomes a link, a caption without one plain text, and an
    // address without a caption links to itself. With neither, the signature is empty.
    const QString address = signature.Text3.trimmed();
    const bool link = pv::isWebAddress(address);
    if (caption.isEmpty() && !link)
        return QString();
    // The caption is the user's text and the address a setting: neither may add markup to the post.
    const QString shown = (caption.isEmpty() ? address : caption).toHtmlEscaped();
    const QString body = link ? QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromUtf8(QUrl(address, QUrl::StrictMode).toEncoded()).toHtmlEscaped(), shown)
                              : shown;
    return QStringLiteral("<p class=\"pvj-signature\">%1</p>").arg(body);
}

// The rows of one request in one transaction. A failure part way keeps what was stored (the jobs
// stay listed), as row-by-row writing did.
class PublishBatch {
public:
    // When the batch is not wanted or cannot be begun, m_article stays null and both Commit and
    // the destructor do nothing; the rows are then written one at a time. A failed begin is no
    // error for the request.
    PublishBatch(const pv::IntfPtr<IPvQjDBTask>& db, bool on)
    {
        if (!on)
            return;
        TPvQjExecResultRec result;
        db->Article()->BeginBatch(result);
        if (!result.Failed)
            m_article = db->Article();
    }
    // Reached with a batch still open when an exception leaves UIPublishPost before Commit. It
    // commits what was stored, and ignores the result because a destructor must not throw during
    // unwinding.
    ~PublishBatch()
    {
        if (!m_article)
            return;
        TPvQjExecResultRec ignored;
        m_article->CommitBatch(ignored);
    }
    // A copy would commit the same batch a second time.
    PublishBatch(const PublishBatch&) = delete;
    PublishBatch& operator=(const PublishBatch&) = delete;
    void Commit()
    {
        if (!m_article)
            return;
        TPvQjExecResultRec result;
        // The pointer is moved out before the commit, so the destructor finds nothing left to do
        // even when the failure below throws.
        const pv::IntfPtr<IPvQjDBTaskArticle> article = std::move(m_article);
        article->CommitBatch(result);
        if (result.Failed)
            throw pv::Exception(QStringLiteral("UIPublishPost: ") + result.Message);
    }

private:
    pv::IntfPtr<IPvQjDBTaskArticle> m_article;
};

} // namespace

// The state of one running UIPublishPost.
struct TdmQeTaskManager::PublishState {
    // Refers to the copy that UIPublishPost holds on its stack, so the state must not outlive that
    // call.
    const TPvLkNMPublishBlogToRec& request;
    pv::IntfPtr<IPvQjDBTask> db;
    std::uint8_t noSchedule = 0;
    std::uint8_t isPage = 0;
    std::uint8_t draft = 0; // the request's flag of the entry being prepared, not the stored one
    // The entry read last. PrepareBlogTaskInfo reloads it when the id changes, and
    // prepareMicroBlogTarget takes its texts from it.
    TPvQjDBEntryRec article;
};

// The start of the next minute: at 10:15:40 it gives 10:16. PublishClock, when set, replaces the
// system clock.
pv::TDateTime TdmQeTaskManager::referenceTime()
{
    return pubPlusMinutes(pubTruncatedToMinute(PublishClock ? PublishClock() : pv::Now()), 1);
}

QString TdmQeTaskManager::MicroBlogAnnouncementText(const QString& text, bool plainText, std::int32_t hostId,
                                                    std::int32_t serviceMaxLength)
{
    const bool twitter = hostId == 1;
    // Plain text gets 110 characters on host 1 and 140 elsewhere; other text gets the service's
    // own length, less 30 on host 1.
    const std::int32_t limit = plainText ? (twitter ? 110 : 140) : serviceMaxLength - (twitter ? 30 : 0);
    const QString& tag = (hostId == 8 || hostId == 9) ? kPubLongTag : kPubShortTag;
    // The longer tag decides for every host, so a text of exactly the limit is cut as well.
    if (text.size() + 1 + kPubLongTag.size() > limit) {
        const QString suffix = QStringLiteral(" ...") + tag;
        // With the limit 110 and the short tag, the suffix takes 21 characters, so a text of 200
        // is cut to 89 and the result is exactly 110 long. The lower bound of 0 is needed because
        // QString::left returns the whole string for a negative count.
        return text.left(std::max<qsizetype>(0, limit - suffix.size())) + suffix;
    }
    return text + QLatin1Char(' ') + tag;
}

// Makes one job for each pair of entry and target. Microblog jobs start inside the loop; blog jobs
// that are due now are collected in one record and handed over together after the rows are
// committed. On failure the jobs not yet handed over are marked failed, and the exception goes on
// to the caller.
void TdmQeTaskManager::UIPublishPost(const TPvLkNMPublishBlogToRec& requestIn, std::uint8_t noSchedule,
                                     TPvJQeTaskTaskInfoArray& publishPostTaskInfos)
{
    Q_UNUSED(publishPostTaskInfos)
    const TPvLkNMPublishBlogToRec request = requestIn;
    // The state refers to the local copy of the request, so changes to the caller's record during
    // the run do not reach it.
    PublishState state{request, ThreadDBTask(), noSchedule, 0, 0, {}};
    if (!state.db)
        throw pv::Exception(QStringLiteral("UIPublishPost: the database is not open"));
    TPvLkPublishPostRec publish;
    for (const TPvJPublishBlogListInfoRec& info : request.BlogListInfos) {
        TPvJPostBlogListInfoRec list;
        list.BlogListId = info.BlogId;
        publish.BlogLists.append(list);
    }
    // The previous state is kept and put back on every way out, exceptions included. A nested call
    // thus leaves the outer one intact, and outside a run PrepareBlogTaskInfo finds null and
    // refuses.
    PublishState* previous = m_publish;
    m_publish = &state;
    struct Restore {
        PublishState*& slot;
        PublishState* value;
        ~Restore() { slot = value; }
    } restore{m_publish, previous};

    // Built once, as the same signature goes with each blog target. An Id of 0 means the request
    // has none.
    const QString signature = request.Signature.Id != 0 ? pubSignatureHtml(request.Signature) : QString();
    pv::TDateTime reference = referenceTime();
    std::int32_t blogScheduled = 0;
    std::int32_t microBlogScheduled = 0;
    // A microblog status goes to its service inside the loop and must find its row stored: only
    // requests without one write their rows in one transaction.
    const bool microBlog = std::any_of(request.Targets.begin(), request.Targets.end(),
                                       [](const TPvJPublishTargetInfoRec& t) { return t.IsMicroBlog != 0; });
    PublishBatch batch(state.db, !microBlog);
    // Blog jobs listed by this request and not yet handed to the blog service, and the entries it
    // marked: a failure part way fails those jobs (stored, retryable) rather than leaving them
    // In Progress with nothing behind them.
    QList<TPvJQeTaskTaskInfoRec> unsent;
    QList<std::int32_t> marked;
    QSet<std::int32_t> underWay; // entries with a job that went out or waits for its time
    // Entries whose job for a blog list is at the blog service now: not sent a second time.
    QStringList refused;
    // Runs before the exception is passed on. Each job and each entry has its own try block, so
    // one that cannot be updated does not keep the others from being marked.
    const auto failUnsent = [&](const QString& reason) {
        // Nothing of this may hide the failure that brought us here.
        QSet<std::int32_t> failed;
        for (const TPvJQeTaskTaskInfoRec& sent : unsent) {
            failed.insert(sent.SourceId);
            try {
                TPvJQeTaskTaskInfoRec job;
                // The job is read again from the list, because the list took over the data object;
                // a job it no longer holds is skipped.
                if (!TaskMaintenance().GetTaskByTaskIdAndType(sent.TaskId, sent.TaskType, job))
                    continue;
                if (job.SpecializeData) {
                    job.SpecializeData->ErrorType = 1;
                    job.SpecializeData->BriefMessage = reason;
                    job.SpecializeData->DetailedMessage = reason;
                }
                job.Status = PvBlogJob::Failed;
                TaskMaintenance().UpdateTaskStatus(job);
            } catch (const std::exception& e) {
                qWarning("Job %d was not marked failed: %s", sent.JobId, e.what());
            }
        }
        for (std::int32_t articleId : marked) {
            // An entry keeps its publishing mark only if none of its jobs failed here and at least
            // one is out or waiting. An entry for which no job was made yet is in neither set and
            // so loses the mark.
            if (!failed.contains(articleId) && underWay.contains(articleId))
                continue;
            try {
                BlogHost().SetArticlePublishStatus(articleId, 3);
            } catch (const std::exception& e) {
                qWarning("Entry %d keeps its publishing mark: %s", articleId, e.what());
            }
        }
    };
    try {
        for (qsizetype n = 0; n < request.Articles.size(); ++n) {
            const TPvLkArticleToPostRec& article = request.Articles[n];
            state.isPage = article.IsPage;
            state.draft = article.Draft;
            // Noted before the status is set, so that a failure in that very call still has the
            // entry reset.
            marked.append(article.ArticleId);
            BlogHost().SetArticlePublishStatus(article.ArticleId, 1);
            if (request.DefaultPingbackBlogList != 0) {
                TPvQjExecResultRec result;
                state.db->Article()->SetPingbackBlogList(article.ArticleId, request.DefaultPingbackBlogList, result);
                if (result.Failed)
                    throw pv::Exception(pv::Format(QStringLiteral("UIPublishPost: ArticleId(%d), DBBlogListId(%d) - %s"), article.ArticleId,
                                                   request.DefaultPingbackBlogList, result.Message));
            }
            for (const TPvJPublishTargetInfoRec& target : request.Targets) {
                pv::TDateTime start = pv::kDateTimeNotSet;
                // A target's own time is used for the first entry, and later entries follow by the
                // interval in minutes: 10:00 with an interval of 15 gives 10:00, 10:15 and 10:30.
                if (pv::isDateTimeSet(target.ScheduleTime)) {
                    if (n == 0) {
                        start = target.ScheduleTime;
                        reference = target.ScheduleTime;
                    } else {
                        start = pubPlusMinutes(reference, std::int64_t(n) * request.Interval);
                    }
                } else if (n > 0 && request.Interval >= 1) {
                    start = pubPlusMinutes(reference, std::int64_t(n) * request.Interval);
                }
                // Microblog targets are not tested, just blog lists. The entry counts as under way
                // because the earlier job is still running, and the message waits in refused until
                // the remaining work has been done.
                if (!target.IsMicroBlog && TaskMaintenance().HasBlogTaskInProgress(article.ArticleId, target.TargetId)) {
                    underWay.insert(article.ArticleId);
                    refused.append(pv::Format(QStringLiteral("\"%s\" is being published to %s now; it is not sent again."), article.Title,
                                              GetBlogListName(target.TargetId)));
                    continue;
                }
                TPvJQeTaskTaskInfoRec job;
                PrepareBlogTaskInfo(article.ArticleId, target, article.Title, job, start);
                // the job list owns the data object once it took the job
                std::unique_ptr<TPvJQeTaskSpecializeDataInfo> owned(job.SpecializeData);
                // PrepareBlogTaskInfo leaves the id at 0 when there is no system service. Until
                // the release below, owned frees the data object if one of these checks throws.
                if (job.TaskId == 0)
                    throw pv::Exception(QStringLiteral("PrepareBlogTaskInfo failed: TaskId is 0"));
                if (job.TaskType == 0)
                    throw pv::Exception(QStringLiteral("PrepareBlogTaskInfo failed: TaskType is 0"));
                // Read before AddTask, which gets the record itself and may change it.
                const bool scheduled = job.Status == kPubScheduled;
                (void)owned.release();
                // Ownership is given up before the call, as the job list deletes the data from
                // then on. The record may come back with the id of a job that was already listed.
                TaskMaintenance().AddTask(job);
                // Unsent holds the blog jobs that still depend on the PublishPost call; failUnsent
                // fails exactly those.
                if (scheduled || target.IsMicroBlog)
                    underWay.insert(article.ArticleId);
                else
                    unsent.append(job);
                // the blog service pings the services the job list chose for the job at their addresses
                if (const auto* data = dynamic_cast<const TPvJQeTaskPublishBlogPostDataInfo*>(job.SpecializeData))
                    for (const TPvJPingProviderInfoRec& service : data->PingProviders)
                        if (std::none_of(publish.PingServers.cbegin(), publish.PingServers.cend(),
                                         [&](const TPvLkPingServerRec& known) { return known.Id == service.Id; }))
                            publish.PingServers.append({service.Id, service.Name, service.Link});
                // A scheduled job is only counted for the alert; nothing is sent for it in this
                // run.
                if (scheduled) {
                    ++(target.IsMicroBlog ? microBlogScheduled : blogScheduled);
                } else if (!target.IsMicroBlog) {
                    // The targets of an entry come one after another, so comparing with the last
                    // task is enough: one entry for three blog lists gives one task with three
                    // targets.
                    if (publish.Tasks.isEmpty() || publish.Tasks.last().ArticleId != article.ArticleId)
                        publish.Tasks.append({article.ArticleId, article.IsPage, {}});
                    TPvJPostBlogListInfoRec list;
                    list.BlogListId = target.TargetId;
                    list.UseForPing = target.UseForPing;
                    list.SignatureUsed = request.Signature.Id != 0 ? 1 : 0;
                    list.Signature.Id = request.Signature.Id;
                    list.Signature.Size = request.Signature.Size;
                    list.Signature.Text = signature;
                    list.TaskId = job.TaskId; // the listed one when the job was already listed
                    list.TaskType = std::int16_t(job.TaskType);
                    publish.Tasks.last().Targets.append(list);
                } else {
                    TPvLkMicroBlogAccountRec account;
                    GetMicroBlogAccount(target.TargetId, account);
                    // SourceId is the id of the note made for this target, not of the entry;
                    // PrepareMicroblogTaskInfo set it so.
                    StartMicroBlogPublishJob(job.TaskId, job.SourceId, target.TargetId, account);
                }
            }
        }
        batch.Commit(); // the blog service reads the rows on its own connection
        if (!publish.Tasks.isEmpty()) {
            // The ids are checked for the whole request before the call, so one bad target keeps
            // the blog service from getting a part of it.
            for (const TPvLkPublishPostTaskRec& task : publish.Tasks)
                for (const TPvJPostBlogListInfoRec& list : task.Targets) {
                    if (list.TaskId == 0)
                        throw pv::Exception(QStringLiteral("UIPublishPost: TaskId is 0"));
                    if (list.TaskType == 0)
                        throw pv::Exception(QStringLiteral("UIPublishPost: TaskType is 0"));
                }
            const pv::IntfPtr<IPvLkBlogManager> manager = BlogService().Manager();
            if (!manager)
                throw pv::Exception(QStringLiteral("UIPublishPost: the blog service is not available"));
            manager->PublishPost(publish);
        }
        // Cleared only once PublishPost has returned: if that call throws, its jobs still count as
        // unsent and are marked failed.
        unsent.clear();
    } catch (const std::exception& e) {
        // pv::Exception carries its text as a QString, which goes into the jobs as it is; for
        // other exceptions what() is converted from the local encoding.
        const pv::Exception* raised = dynamic_cast<const pv::Exception*>(&e);
        failUnsent(raised ? raised->message() : QString::fromLocal8Bit(e.what()));
        // Rethrows the same object, so the caller still sees the original type.
        throw;
    }
    // The first argument tells the two kinds apart: 0 for blog jobs, 1 for microblog jobs.
    if (blogScheduled > 0)
        ShowScheduledAlert(0, blogScheduled);
    if (microBlogScheduled > 0)
        ShowScheduledAlert(1, microBlogScheduled);
    // Thrown last, when the other jobs have already gone out or been scheduled. A caller must not
    // take this exception to mean that nothing was sent.
    if (!refused.isEmpty())
        throw pv::Exception(refused.join(QStringLiteral("\r\n")));
}

// Fills the job for one target and stores or updates its post row. The caller owns
// job.SpecializeData until it gives the job to the list.
void TdmQeTaskManager::PrepareBlogTaskInfo(std::int32_t articleId, const TPvJPublishTargetInfoRec& target, const QString& title,
                                           TPvJQeTaskTaskInfoRec& job, pv::TDateTime startTime)
{
    if (!m_publish)
        throw pv::Exception(QStringLiteral("PrepareBlogTaskInfo failed: no publish request is running"));
    PublishState& state = *m_publish;
    TPvQjExecResultRec result;
    // one read per entry, not per target
    if (state.article.Id != articleId) {
        // Emptied before the read and again after a failed one, so that a half-read entry is not
        // taken for a loaded one by the next target.
        state.article = {};
        if (!state.db->Article()->LoadEntry(articleId, state.article, result) || result.Failed) {
            state.article = {};
            throw pv::Exception(pv::Format(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(%d) - %s"), articleId,
                                           result.Failed ? result.Message : QStringLiteral("no such entry")));
        }
    }
    // Branches off after the entry is loaded, because the microblog text is made from it.
    if (target.IsMicroBlog) {
        prepareMicroBlogTarget(articleId, target, title, job, startTime);
        return;
    }
    TPvLkPostTaskInfoRec post;
    state.db->BlogPost()->GetPostTaskInfo(articleId, target.TargetId, result, post);
    if (result.Failed)
        throw pv::Exception(pv::Format(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(%d), DBBlogListId(%d) - %s"), articleId,
                                       target.TargetId, result.Message));

    job.JobId = 0;
    job.TaskId = SystemService() ? SystemService()->CreateUniqueID() : 0;
    job.Description = title;
    job.SourceId = articleId;
    job.TargetId = target.TargetId;
    job.TargetName = GetBlogListName(target.TargetId);
    job.StartTime = startTime;
    job.NoSchedule = state.noSchedule;
    // The start time alone decides: set means scheduled, not set means the job counts as running
    // from now on.
    job.Status = pv::isDateTimeSet(startTime) ? kPubScheduled : PvBlogJob::InProgress;

    // The wizard's choice for this entry decides, whatever the entry was saved with.
    const bool publishNow = state.draft == 0;
    const std::int32_t signatureId = state.request.Signature.Id;
    const std::int32_t signatureSize = state.request.Signature.Size;
    // Row id 0 means the entry has no row for this blog list yet: one is added. Otherwise the
    // stored row gets a new action.
    if (post.PostRowId == 0) {
        TPvQjDBNewPostRec row;
        row.ArticleId = articleId;
        row.BlogListId = target.TargetId;
        row.Action = kPubActionNew;
        row.Publish = publishNow;
        row.IsPage = state.isPage != 0;
        // the ping-back mark of a list the entry had no post on yet
        row.UseForPing = state.request.DefaultPingbackBlogList != 0 && state.request.DefaultPingbackBlogList == target.TargetId;
        row.SignatureId = signatureId;
        row.SignatureSize = signatureSize;
        const std::int64_t rowId = state.db->BlogPost()->AddPost(2, row, result);
        if (result.Failed)
            throw pv::Exception(pv::Format(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(%d), DBBlogListId(%d) - %s"),
                                           articleId, target.TargetId, result.Message));
        job.ReferenceId = std::int32_t(rowId);
        job.TaskType = state.isPage ? PvBlogJob::NewPage : PvBlogJob::NewPost;
    } else {
        // A row alone does not prove that the post reached the blog; only a server id does. A row
        // without one is published as new again, one with an id as an edit.
        const bool onBlog = !post.ServerPostId.trimmed().isEmpty();
        // Either the request or the stored row can make it a page, so a post stored as a page
        // stays one.
        const bool isPage = state.isPage || post.IsPage;
        state.db->BlogPost()->SetPostAction(post.PostRowId, onBlog ? kPubActionEdit : kPubActionNew, publishNow, signatureId,
                                            signatureSize, result);
        if (result.Failed)
            throw pv::Exception(pv::Format(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(%d), DBBlogListId(%d) - %s"),
                                           articleId, target.TargetId, result.Message));
        job.ReferenceId = std::int32_t(post.PostRowId);
        if (onBlog)
            job.TaskType = isPage ? PvBlogJob::EditPage : PvBlogJob::EditPost;
        else
            job.TaskType = isPage ? PvBlogJob::NewPage : PvBlogJob::NewPost;
    }
    // Allocated after the last check that throws, so no failure in this method can leak it.
    auto* data = new TPvJQeTaskPublishBlogPostDataInfo;
    data->BrowseAfterPublish = state.request.BrowseAfterPublish;
    data->BlogSignature = state.request.Signature;
    data->DefaultPingbackBlogList = state.request.DefaultPingbackBlogList;
    data->Publish = publishNow;
    job.SpecializeData = data;
}

void TdmQeTaskManager::prepareMicroBlogTarget(std::int32_t articleId, const TPvJPublishTargetInfoRec& target, const QString& title,
                                              TPvJQeTaskTaskInfoRec& job, pv::TDateTime startTime)
{
    // Used without a test, as PrepareBlogTaskInfo has checked the pointer and loaded the entry
    // before calling.
    PublishState& state = *m_publish;
    Q_UNUSED(title)
    TPvLkMicroBlogAccountRec account;
    GetMicroBlogAccount(target.TargetId, account);

    // The text comes from the excerpt, else from the entry's plain text, else from its title.
    QString text = pubOneLine(state.article.Excerpt);
    bool plainText = false;
    if (text.isEmpty()) {
        text = pubOneLine(state.article.PlainText);
        // Set just when the plain text is used. A title leaves it false and so gets the service's
        // length and not the limit of 110 or 140.
        plainText = !text.isEmpty();
    }
    if (text.isEmpty())
        text = state.article.Title;
    const QString status = MicroBlogAnnouncementText(text, plainText, account.HostId, MicroBlogStatusMaxLength);

    // A new note per target: the announcement links the entry.
    TPvQjNoteInfoRec note;
    // The finished text is stored as the note's content, which StartMicroBlogPublishJob later
    // reads back to send.
    note.Content = status;
    TPvQjNoteResourceRec link;
    link.RefereeType = 1;
    link.RefereeId = articleId;
    link.Description = state.article.Title;
    note.Files.append(link);
    TPvQjExecResultRec result;
    const std::int32_t noteId = state.db->Note()->AddNote(note, result);
    if (result.Failed || noteId == 0)
        throw pv::Exception(pv::Format(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(%d), AccountId(%d) - %s"), articleId,
                                       target.TargetId, result.Message));
    // The status goes along as content too, where it serves as the job's description.
    PrepareMicroblogTaskInfo(noteId, target.TargetId, job, startTime, {}, {}, {}, 0, 0, 2, 0, status);
}

// Shared by entries announced on a microblog and by statuses of notes. Stores the post row first
// and then fills the job, whose ReferenceId points to that row; the caller takes over the data
// object.
void TdmQeTaskManager::PrepareMicroblogTaskInfo(std::int32_t noteId, std::int32_t accountId, TPvJQeTaskTaskInfoRec& job,
                                                pv::TDateTime startTime, const QString& text1, const QString& text2,
                                                const QString& text3, std::uint8_t flag1, std::uint8_t flag2,
                                                std::uint8_t statusByte, std::uint8_t statusKind, const QString& content,
                                                const TPvLkMicroBlogReplyToRec& replyTo)
{
    TPvLkMicroBlogAccountRec account;
    GetMicroBlogAccount(accountId, account);
    // Refused before anything is stored, so no row is left for an account without a host.
    if (account.HostId == 0)
        throw pv::Exception(pv::Format(QStringLiteral("PrepareMicroblogTaskInfo HostId is 0. AccountId: %d; AccountName: %s; "
                                                      "Account Homepage: %s; HostName: %s"),
                                       accountId, account.AccountName, account.Homepage, QString()));
    const bool scheduled = pv::isDateTimeSet(startTime);
    job.JobId = 0;
    job.TaskId = SystemService() ? SystemService()->CreateUniqueID() : 0;
    job.TaskType = kPubMicroBlogJob;
    job.Description = pubCutDescription(content);
    job.SourceId = noteId;
    job.TargetId = accountId;
    job.TargetName = account.AccountName;
    job.StartTime = startTime;
    job.NoSchedule = 0;
    job.Status = scheduled ? kPubScheduled : PvBlogJob::InProgress;

    TPvLkMicroBlogPostRec post;
    post.NoteId = noteId;
    post.AccountId = accountId;
    post.HostId = account.HostId;
    post.Receiver.Id = accountId;
    // Retweets and replies share type 3, direct messages have 4, and the rest 2.
    post.PostType = statusKind == PvHubStatusKind::Retweet || statusKind == PvHubStatusKind::Reply ? 3
                    : statusKind == PvHubStatusKind::DirectMessage                                 ? 4
                                                                                                   : 2;
    post.PostDateTime = startTime;
    post.PostStatus = scheduled ? 4 : 2;
    TPvQjExecResultRec result;
    const pv::IntfPtr<IPvQjDBTask> db = ThreadDBTask();
    // Without a database the id stays 0 and result.Failed is not set, so the exception then names
    // the post as not stored.
    const std::int32_t postId = db ? db->MicroBlogAccount()->SavePost(post, 0, result) : 0;
    if (result.Failed || postId == 0)
        throw pv::Exception(pv::Format(QStringLiteral("PrepareMicroblogTaskInfo failed: NoteId(%d), AccountId(%d) - %s"), noteId,
                                       accountId, result.Failed ? result.Message : QStringLiteral("the post was not stored")));
    job.ReferenceId = postId;

    auto* data = new TPvJQeTaskPublishMicrologPostDataInfo;
    data->StatusKind = statusKind;
    data->Text1 = text1;
    data->Text2 = text2;
    data->Text3 = text3;
    data->StatusByte = statusByte;
    data->Option = flag1;
    data->Silent = flag2;
    data->ReplyToPostId = replyTo.PostId;
    // Set after the last throw, so a failed call hands the caller no data object to free.
    job.SpecializeData = data;
}

// Finishes one status before it takes up the next. If one throws, the loop ends there: the earlier
// ones stay listed or sent, and the alert for scheduled ones is not shown.
void TdmQeTaskManager::PublishMicroBlogStatuses(const TPvLkQeTaskPublisMicroBlogStatusArray& statuses, std::int32_t interval,
                                                std::uint8_t flag1, std::uint8_t flag2)
{
    // Statuses without a time of their own go out at once, not staggered by the interval.
    Q_UNUSED(interval)
    std::int32_t scheduled = 0;
    for (const TPvLkQeTaskPublisMicroBlogStatusRec& status : statuses) {
        QString text1, text2, text3;
        std::uint8_t statusByte = 0;
        // For these three kinds the texts name the other user: id, user name, display name.
        // StartMicroBlogPublishJob reads them back in that order for the same kinds; for the rest,
        // text2 holds the status text.
        if (status.StatusKind == PvHubStatusKind::Retweet || status.StatusKind == PvHubStatusKind::DirectMessage ||
            status.StatusKind == PvHubStatusKind::Reply) {
            text1 = status.ReplyTo.UserId;
            text2 = status.ReplyTo.Username;
            text3 = status.ReplyTo.DisplayName;
            statusByte = status.StatusKind;
        } else {
            text2 = status.StatusText;
        }
        TPvJQeTaskTaskInfoRec job;
        PrepareMicroblogTaskInfo(status.Note.Id, status.AccountId, job, status.ScheduleTime, text1, text2, text3, flag1, flag2,
                                 statusByte, status.StatusKind, status.Note.Content, status.ReplyTo);
        // Taken before the list gets the job, since AddTask may alter the record.
        const bool isScheduled = job.Status == kPubScheduled;
        TaskMaintenance().AddTask(job);
        if (isScheduled) {
            ++scheduled;
        } else {
            TPvLkMicroBlogAccountRec account;
            GetMicroBlogAccount(status.AccountId, account);
            StartMicroBlogPublishJob(job.TaskId, status.Note.Id, status.AccountId, account);
        }
    }
    // One alert for the whole call, with the number of scheduled statuses.
    if (scheduled > 0)
        ShowScheduledAlert(1, scheduled);
}

// Sends one listed job to the microblog service. The note and the job must be stored already,
// because the text and the job's data are read back here and not passed in.
void TdmQeTaskManager::StartMicroBlogPublishJob(std::int32_t taskId, std::int32_t noteId, std::int32_t accountId,
                                                const TPvLkMicroBlogAccountRec& account)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> manager = MicroBlogManager();
    if (!manager)
        throw pv::Exception(QStringLiteral("StartMicroBlogPublishJob: the microblog service is not available"));
    TPvJQeTaskTaskInfoRec job;
    // If the job is not listed, data is null and the request goes out as a plain update.
    const bool listed = TaskMaintenance().GetTaskByTaskIdAndType(taskId, kPubMicroBlogJob, job);
    const auto* data = listed ? dynamic_cast<const TPvJQeTaskPublishMicrologPostDataInfo*>(job.SpecializeData) : nullptr;

    // The status text is the note's content.
    QString text;
    // Without a database or the note, the text stays empty and the request is still sent.
    if (const pv::IntfPtr<IPvQjDBTask> db = ThreadDBTask()) {
        TPvLkNoteDataController notes;
        TPvQjExecResultRec result;
        if (db->Note()->GetNote(noteId, notes, result) && !notes.Notes.isEmpty())
            text = notes.Notes.first().Content;
    }
    TPvLkMicroBlogPublishStatusRec request;
    request.TaskAction.TaskID = taskId;
    request.HostID = account.HostId;
    request.Account.AccountID = accountId;
    request.Account.UserNames.UserId = account.AccountUserId;
    request.Account.UserNames.UserName = account.Username;
    request.Account.UserNames.NickName = account.DisplayName;
    request.Account.Password = account.Password;
    request.Account.OAuthToken = account.Token;
    request.Account.OAuthTokenSecret = account.TokenSecret;
    request.Account.CustomConsumerKey = account.AppKey;
    request.Account.CustomConsumerSecret = account.PrivateKey;
    request.Text = text;
    request.Mode = 1;
    // The library's modes: 1 update, 2 reply, 3 direct message, 4 retweet.
    if (data && (data->StatusKind == PvHubStatusKind::Retweet || data->StatusKind == PvHubStatusKind::DirectMessage ||
                 data->StatusKind == PvHubStatusKind::Reply)) {
        // The other user comes from the three texts that PublishMicroBlogStatuses stored in the
        // job.
        request.OtherUser.UserId = data->Text1;
        request.OtherUser.UserName = data->Text2;
        request.OtherUser.NickName = data->Text3;
        request.ReplyToStatusId = data->ReplyToPostId;
        // A retweet needs the id of a status to become mode 4; with an empty id it keeps mode 1.
        if (data->StatusKind == PvHubStatusKind::DirectMessage)
            request.Mode = 3;
        else if (data->StatusKind == PvHubStatusKind::Reply)
            request.Mode = 2;
        else if (!data->ReplyToPostId.isEmpty())
            request.Mode = 4; // kind 2 retweets the status it names rather than replying to it
    }
    manager->PublishStatus(request);
}
