// The microblog part's main-thread handlers: published and deleted statuses, backups, post counts,
// friend groups and user details reach the job list, the stores, the notes and the alerts.
#include "task_hub/PvJQeTaskHubReport.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvQjAlertInfo.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDateTime>

namespace {

// A job is looked up by the library's task id together with this type.
constexpr std::uint16_t kMicroBlogJob = 300;
constexpr std::uint8_t kJobFailed = 2;
constexpr std::uint8_t kJobSucceeded = 3;


// The post kind of a published status: 2 plain; with another user 3 a reply, 4 a direct message, 9 a
// retweet.
std::uint8_t postKindOf(bool otherUser, bool retweet, std::uint8_t statusKind)
{
    // The order of the tests matters: status kind 3 wins over the retweet mark. No other user and
    // no retweet gives 2, a retweet without another user gives 9, and another user gives 4 for
    // status kind 3, otherwise 9 or 3.
    if (!otherUser && !retweet)
        return 2;
    if (statusKind == 3)
        return 4;
    return retweet ? 9 : 3;
}

} // namespace

// Shows the alert by a direct call, for handlers that already run on the main thread.
void TdmQeTaskManagerMicroBlogPart::showAlertNow(const TPvQjAlertInfoRec& alert)
{
    hub().DesktopAlert().ShowAlert(alert);
}

// Ends a publish job: builds the link, finds the job, stores the post, reports to the views and
// the user, and updates the job last. The post is stored before anything is reported, so a success
// is announced only once its row is written.
void TdmQeTaskManagerMicroBlogPart::DoMicroBlogPublishStatusComplete(TPvLkMicroBlogPublishStatusCompleteRec& rec)
{
    IPvJQeTaskMicroBlogHost& host = MicroBlogHost();
    // Without the notes module the status and its post row are stored all the same; only the views
    // are not told.
    const bool notes = host.HasNotesModule();
    const TPvLkExecutionStatusRec& status = rec.TaskAction.ExecutionStatus;
    const bool success = status.Success;
    TPvLkMicroBlogAccountRec account;
    GetMicroBlogAccount(rec.AccountID, account);
    const bool retweet = rec.Mode == 4; // the library's retweet mode
    QString permalink;
    if (success) {
        TPvLkMicroBlogGetStatusPermalinkRec link;
        link.StatusId = rec.Status.Id;
        link.User = {account.AccountUserId, account.Username, account.DisplayName};
        // For a retweet the two sides change places: the link leads to the original status and its
        // author, while the new status and the account go into the Retweeted fields.
        if (retweet) {
            const TPvLkMicroBlogUserRec& u = rec.Status.RetweetedStatus.User;
            link.StatusId = rec.Status.RetweetedStatus.Id;
            link.User = {u.UserId, u.UserName, u.NickName};
            link.RetweetedStatusId = rec.Status.Id;
            link.RetweetedUser = {account.AccountUserId, account.Username, account.DisplayName};
        }
        permalink = GetMicroBlogStatusPermalink(account.HostId, link);
    }
    // Adds the publish outcome to an error text. When the job cannot be found, the message still
    // says whether the status is online and under which link.
    const auto wrapped = [&](const QString& details) {
        return PvJCalledFrom("DoMicroBlogPublishStatusComplete", details) + QStringLiteral("\r\n\r\n")
               + (success ? QStringLiteral("Publish Status: Success\r\nPermalink: %1").arg(permalink)
                          : QStringLiteral("Publish Status: Fail\r\nReason: %1").arg(status.ErrorMessage));
    };
    TdmQeTaskTaskMaintenance& jobs = hub().TaskMaintenance();
    TPvJQeTaskTaskInfoRec job;
    try {
        jobs.GetTaskByTaskIdAndType(rec.TaskAction.TaskID, kMicroBlogJob, job);
    } catch (const pv::Exception& e) {
        throw pv::Exception(wrapped(e.message()));
    }
    // The cast gives null when the job carries no data or data of another type. Each later use
    // allows for that, and such a job counts as not silent.
    auto* data = dynamic_cast<TPvJQeTaskPublishMicrologPostDataInfo*>(job.SpecializeData);
    const bool silent = data && data->Silent;
    const std::int32_t noteId = job.SourceId;
    TPvJErrorInfoRec error;
    if (success) {
        // A silent job that succeeds stores no post and counts nothing; its status and the note's
        // view are still updated.
        if (!silent)
            storePublishedPost(rec, data, noteId, job.ReferenceId, account, permalink, notes);
        job.Status = kJobSucceeded;
    } else {
        error = TdmQeTaskManager::MakeTaskErrorFromStatus(status)->GetErrorInfo();
        // data points at the job's own object, so these texts are part of the job that
        // UpdateTaskStatus gets below.
        if (data) {
            data->ErrorType = error.ErrorType;
            data->BriefMessage = error.BriefMessage;
            data->DetailedMessage = error.DetailedMessage;
        }
        job.Status = kJobFailed;
    }
    reportStatusEnd(noteId, rec.AccountID, account, success, error, permalink, silent);
    try {
        jobs.UpdateTaskStatus(job);
    } catch (const pv::Exception& e) {
        throw pv::Exception(PvJCalledFrom("DoMicroBlogPublishStatusComplete", e.message()));
    }
}

// The common end of a publish job, used for a finished one and for one that was dropped while
// running. The note's view is refreshed in both cases, silent or not; the alert and the message to
// the forms are left out for a silent job.
void TdmQeTaskManagerMicroBlogPart::reportStatusEnd(std::int32_t noteId, std::int32_t accountId, const TPvLkMicroBlogAccountRec& account,
                                                    bool success, const TPvJErrorInfoRec& error, const QString& permalink, bool silent)
{
    IPvJQeTaskMicroBlogHost& host = MicroBlogHost();
    if (host.HasNotesModule())
        host.RefreshNotePost(noteId, accountId, !success);
    if (silent)
        return;
    TPvQjAlertInfoRec alert;
    alert.Kind = 6;
    alert.Status.Succeeded = success;
    alert.Status.ErrorInfo = error;
    alert.MicroBlogInfo.AccountId = accountId;
    // The display name is preferred; an account without one is shown by its account name.
    alert.MicroBlogInfo.AccountName = account.DisplayName.isEmpty() ? account.AccountName : account.DisplayName;
    alert.MicroBlogInfo.Link = permalink;
    alert.MicroBlogInfo.PreferredLink = account.Homepage;
    alert.MicroBlogInfo.NoteId = noteId;
    showAlertNow(alert);
    // The forms learn the outcome from the message itself and the note and account from its two
    // numbers, so no pointer has to outlive the call.
    hub().Host().BroadcastFormMessage(success ? FORMS_MB_PUBLISHED : FORMS_MB_PUBLISH_FAILED, noteId, accountId);
}

// Reports a job whose end was not seen as a failure, through the same path as a real one. Only the
// views and the user are told: the job's own status is not changed here.
void TdmQeTaskManagerMicroBlogPart::DoDroppedStatusJob(const TPvJQeTaskTaskInfoRec& job, const QString& reason)
{
    // Whether the service got the status is unknown: the user is told it may be online already.
    const QString brief = reason.isEmpty() ? QStringLiteral("The program ended while this job was running; it may already be done.") : reason;
    // The same text serves as brief and detailed message, as nothing more is known about the end
    // of the job.
    const TPvJErrorInfoRec error = TdmQeTaskManager::MakeTaskError(brief, brief)->GetErrorInfo();
    TPvLkMicroBlogAccountRec account;
    // For a publish job TargetId is the account and SourceId the note; reportStatusEnd takes them
    // in the opposite order.
    GetMicroBlogAccount(job.TargetId, account);
    const auto* data = dynamic_cast<const TPvJQeTaskPublishMicrologPostDataInfo*>(job.SpecializeData);
    reportStatusEnd(job.SourceId, job.TargetId, account, false, error, QString(), data && data->Silent);
}

// Writes the published status as a post of the note and, when countIt is set, adds it to the
// counters shown. The post is put together from the service's answer, the account and the job's
// data; data may be null.
void TdmQeTaskManagerMicroBlogPart::storePublishedPost(const TPvLkMicroBlogPublishStatusCompleteRec& rec,
                                                       const TPvJQeTaskPublishMicrologPostDataInfo* data, std::int32_t noteId,
                                                       std::int32_t referenceId, const TPvLkMicroBlogAccountRec& account,
                                                       const QString& permalink, bool countIt)
{
    Q_UNUSED(permalink)
    const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask();
    if (!db)
        throw pv::Exception(PvJCalledFrom("DoMicroBlogPublishStatusComplete", QStringLiteral("The database is not open.")));
    // Without job data the status is treated as a plain one: no reply target, no receiver.
    const std::uint8_t statusKind = data ? data->StatusKind : 1;
    // Either sign is enough, the library's mode or the job's own status kind.
    const bool retweet = rec.Mode == 4 || statusKind == 2;
    TPvLkMicroBlogPostRec post;
    post.ServerPostId = rec.Status.Id;
    post.NoteId = noteId;
    post.AccountId = rec.AccountID;
    post.HostId = account.HostId;
    // The plain text stands in when the service returned no HTML.
    post.PostHTMLContent = rec.Status.HtmlText.isEmpty() ? rec.Status.Text : rec.Status.HtmlText;
    post.Sender.UserId = account.AccountUserId;
    post.Sender.Username = account.Username;
    post.Sender.DisplayName = account.DisplayName;
    post.Sender.AccountId = rec.AccountID;
    post.Sender.HostId = account.HostId;
    // A status kind that involves another user is not enough: the user's id must be there too. A
    // reply with a blank id is therefore stored as kind 2, like a plain status.
    const bool otherUser = data &&
                           (statusKind == PvHubStatusKind::Retweet || statusKind == PvHubStatusKind::DirectMessage ||
                            statusKind == PvHubStatusKind::Reply) &&
                           !data->Text1.trimmed().isEmpty();
    if (otherUser) {
        post.ReplyTo.UserId = data->Text1;
        post.ReplyTo.Username = data->Text2;
        post.ReplyTo.DisplayName = data->Text3;
        post.ReplyTo.PostId = rec.Status.InReplyToStatusId;
        // Only a direct message has a receiver; for replies and retweets the other user is kept in
        // ReplyTo alone.
        if (statusKind == 3) {
            post.Receiver.UserId = data->Text1;
            post.Receiver.Username = data->Text2;
            post.Receiver.DisplayName = data->Text3;
        }
    }
    if (!rec.Status.RetweetedStatus.Id.isEmpty()) {
        const TPvLkMicroBlogRetweetStatusRec& rt = rec.Status.RetweetedStatus;
        post.Retweet.PostId = rt.Id;
        post.Retweet.Content = rt.Text;
        post.Retweet.HTMLContent = rt.HtmlText;
        post.Retweet.Sender.UserId = rt.User.UserId;
        post.Retweet.Sender.Username = rt.User.UserName;
        post.Retweet.Sender.DisplayName = rt.User.NickName;
        post.Retweet.DateTime = rt.CreatedAt;
    }
    // A retweet needs the retweeted status in the answer. In retweet mode but without its id, the
    // post becomes kind 2, or kind 3 when another user is set.
    post.PostType = postKindOf(otherUser, retweet && !rec.Status.RetweetedStatus.Id.isEmpty(), statusKind);
    // An unset or zero date gives way to the current time, as for downloaded statuses.
    post.PostDateTime = pv::isDateTimeSet(rec.Status.CreatedAt) && rec.Status.CreatedAt != 0 ? rec.Status.CreatedAt
                                                                                               : pv::fromQDateTime(QDateTime::currentDateTime());
    post.Source.Name = rec.Status.SourceName;
    post.Source.URL = rec.Status.SourceUrl;
    post.PostStatus = -1; // online, as downloaded messages are
    // The row made with the job becomes the published post (the store checks it is this note's).
    post.PostId = referenceId > 0 ? referenceId : 0;
    TPvQjExecResultRec result;
    const std::int32_t stored = db->MicroBlogAccount()->SavePost(post, 0, result);
    if (result.Failed)
        throw pv::Exception(PvJCalledFrom("DoMicroBlogPublishStatusComplete", result.Message));
    // The row is already written at this point; without the notes module, or without a row id,
    // only the counters are skipped.
    if (stored <= 0 || !countIt)
        return;
    // Holds the increase for this one post and not a total; side 0 is the account's own counter,
    // as in the backup.
    TPvJMicroblogAccountPostStatisticRec counts;
    counts.Id = rec.AccountID;
    counts.CounterKind = 0;
    // The kinds are grouped as in the backup's countPost, so that a published post and a
    // downloaded one raise the same counter. The two switches have to be changed together.
    switch (post.PostType) {
    case 2: counts.MyMessages = 1; break;
    case 3:
    case 9: counts.Replies = 1; break;
    case 4: counts.DirectMessages = 1; break;
    case 6:
    case 7:
    case 8:
    case 10: counts.AllFriends = 1; break;
    default: throw pv::Exception(QStringLiteral("Unhandled post type(%1)").arg(int(post.PostType)));
    }
    // Every kind accepted above also counts in the total, so this must stay at 1 next to the
    // single counter.
    counts.Timeline = 1;
    MicroBlogHost().AddPostCounts(counts);
}

// Brings the notes in line with a status deletion, then shows the outcome if asked to. Without the
// notes module only the alert is left.
void TdmQeTaskManagerMicroBlogPart::DoMicroBlogDeleteStatusComplete(const TPvLkMicroBlogDeleteStatusCompleteRec& rec, bool alert)
{
    IPvJQeTaskMicroBlogHost& host = MicroBlogHost();
    const TPvLkExecutionStatusRec& status = rec.TaskAction.ExecutionStatus;
    // Both are needed: the request must have succeeded and the service must report the status as
    // deleted.
    const bool deleted = status.Success && rec.Deleted;
    TPvJErrorInfoRec error;
    if (host.HasNotesModule()) {
        if (deleted) {
            // The service knows only its own status id, so the note is looked up by it; 0 means
            // that no note belongs to the post.
            const std::int32_t noteId = host.FindNoteOfPost(rec.AccountID, rec.Status.Id);
            // With the flag the post is taken out of its note as well; without it the note stays
            // as it is and only its view is refreshed.
            if (rec.Flag) {
                TPvLkMicroBlogPostRec post;
                post.ServerPostId = rec.Status.Id;
                post.NoteId = noteId;
                post.AccountId = rec.AccountID;
                host.RemoveMicroBlogPost(noteId, post, !alert);
            } else if (noteId != 0) {
                host.RefreshNote(noteId);
            }
        } else if (!status.Success) {
            error = TdmQeTaskManager::MakeTaskErrorFromStatus(status)->GetErrorInfo();
        }
    }
    if (!alert)
        return;
    TPvLkMicroBlogAccountRec account;
    GetMicroBlogAccount(rec.AccountID, account);
    TPvQjAlertInfoRec a;
    a.Kind = 7;
    a.Status.Succeeded = deleted;
    a.Status.ErrorInfo = error;
    a.MicroBlogInfo.AccountId = rec.AccountID;
    a.MicroBlogInfo.AccountName = account.DisplayName.isEmpty() ? account.AccountName : account.DisplayName;
    a.MicroBlogInfo.PreferredLink = account.Homepage;
    // The alert record is local, which is allowed because the send returns only after it has been
    // handled.
    hub().Window().Send(HUB_SHOW_ALERT, reinterpret_cast<qintptr>(&a), 0);
}

// Takes the result of a backup in one of three ways: an automatic one that succeeded shows alerts,
// an automatic one that failed shows nothing, and one started otherwise goes to
// OnMicroBlogBackupComplete, failed or not. The tags and the main window are served after that in
// each case.
void TdmQeTaskManagerMicroBlogPart::DoMicroBlogBackupComplete(const TPvLkMicroBlogBackupMessageResultRec& rec, bool refreshTags)
{
    IPvJQeTaskMicroBlogHost& host = MicroBlogHost();
    if (rec.AutoUpdate && rec.Status.Kind == 0) {
        // Mode 0 shows no alerts and mode 1 a summary for each group. With other values, such as
        // the default 2, the size of the group decides.
        const int mode = hub().Host().IntOption(QStringLiteral("MicroBlog"), QStringLiteral("IncomingMicroblogMessageAlert"), 2);
        const int maximum = hub().Host().IntOption(QStringLiteral("MicroBlog"), QStringLiteral("IncomingMicroblogMaxMessage"), 3);
        for (const TPvLkMicroBlogBackupMessageGroupRec& group : rec.Groups) {
            if (mode == 0)
                break;
            if (group.Messages.isEmpty())
                continue;
            // The limit holds for each group separately and includes the account's own messages.
            // With a maximum of 3, a group of 3 is shown message by message, one of 4 as a single
            // summary with Total 4.
            if (mode != 1 && group.Messages.size() <= maximum) {
                // oldest first, so that the newest comes last
                for (qsizetype i = group.Messages.size() - 1; i >= 0; --i) {
                    const TPvLkMicroBlogBackupMessageRec& m = group.Messages[i];
                    if (m.Own)
                        continue;
                    // Asked again before each alert; the break leaves this group only, and the
                    // next one asks for itself.
                    if (!host.HasAccountData())
                        break;
                    TPvQjAlertInfoRec alert;
                    alert.Kind = 10;
                    TPvQjAlertMicorBlogSyncIndividualInfoRec& info = alert.MicroBlogMessageInfo;
                    info.AccountId = rec.AccountId;
                    // Despite the field's name this is the result group from groupKindOf, not the
                    // list the status was downloaded from.
                    info.ListKind = group.GroupKind;
                    info.NoteId = m.NoteId;
                    info.NoteRef = m.PostId;
                    info.Text1 = m.SenderUserId;
                    info.Message = m.Text;
                    info.FallbackHeader = m.SenderName;
                    info.Header = m.SenderDisplayName;
                    info.Picture = host.LoadUserPicture(rec.AccountId, m.SenderUserId);
                    showAlertNow(alert);
                }
            } else if (group.GroupKind != 4) {
                TPvQjAlertInfoRec alert;
                alert.Kind = 9;
                alert.MicroBlogGroupInfo.AccountId = rec.AccountId;
                alert.MicroBlogGroupInfo.AccountName = rec.AccountName;
                alert.MicroBlogGroupInfo.Total = std::int32_t(group.Messages.size());
                alert.MicroBlogGroupInfo.ListKind = group.GroupKind;
                showAlertNow(alert);
            }
        }
    } else if (!rec.AutoUpdate) {
        OnMicroBlogBackupComplete(rec);
    }
    if (refreshTags)
        host.RefreshTags();
    // Depends on the stored statuses alone, so it follows automatic and other backups alike. Only
    // the account id is handed over, as a number, so nothing depends on rec afterwards.
    if (rec.NewCount > 0)
        hub().Host().PostMainWindowMessage(MAIN_MB_NEW_MESSAGES, rec.AccountId, 0);
}

void TdmQeTaskManagerMicroBlogPart::DoMicroBlogPostCounts(const TPvJMicroblogAccountPostStatisticArray& counts)
{
    // Each entry is an increase gathered during one backup, for an account or for a user, so
    // handing over the same array twice would count it twice.
    for (const TPvJMicroblogAccountPostStatisticRec& c : counts)
        MicroBlogHost().AddPostCounts(c);
}

void TdmQeTaskManagerMicroBlogPart::DoMicroBlogFriendGroupChanged(const TPvJMicroBlogFriendGroupChangeRec& rec)
{
    // The new count is set before the alert is considered, so the view is right even when no alert
    // is wanted or the count is 0.
    MicroBlogHost().SetFollowerCount(rec.AccountId, rec.Count);
    if (!rec.Alert || rec.Count <= 0)
        return;
    TPvQjAlertInfoRec alert;
    alert.Kind = 11;
    alert.FriendGroupInfo.AccountId = rec.AccountId;
    alert.FriendGroupInfo.AccountName = rec.AccountName;
    // Value and Total carry the same number here, as the record brings only one count.
    alert.FriendGroupInfo.Value = rec.Count;
    alert.FriendGroupInfo.Total = rec.Count;
    alert.FriendGroupInfo.FriendType = rec.GroupKind;
    showAlertNow(alert);
}

// Ends one request for user details. The bookkeeping is cleared after a failure too; otherwise the
// user would stay marked as being fetched.
void TdmQeTaskManagerMicroBlogPart::DoMicroBlogUserDetailComplete(bool success, const TPvLkMicroBlogFriendRec& user)
{
    if (success)
        MicroBlogHost().SaveUserDetail(user, user.AccountId);
    m_userDetailTasks.RemoveUser(user.AccountId, user.ServerUserId);
    // Remembers whether the user was on the waiting list, so that the notice below can be given
    // outside the lock.
    bool listed = false;
    {
        // The lock covers only the search and the removal. OnMicroBlogUserDetailReady is called
        // after its release, because a std::mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> g(m_userDetailListLock);
        // A user is recognised by id and account together, since the same user may be awaited for
        // two accounts. The loop ends at the first match, as the indexes behind it have moved.
        for (qsizetype i = 0; i < m_userDetails.size(); ++i)
            if (m_userDetails[i].UserId == user.ServerUserId && m_userDetails[i].AccountId == user.AccountId) {
                m_userDetails.removeAt(i);
                listed = true;
                break;
            }
    }
    if (listed)
        OnMicroBlogUserDetailReady(user.AccountId);
}
