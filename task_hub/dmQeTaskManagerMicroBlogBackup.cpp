// Downloaded microblog statuses become notes: the manager's backup-status-group-complete report runs
// here on the library's worker. Each status is stored as a note with its post through this thread's
// note store, classified and counted; views are reached only through synchronous sends to the hub
// window, and the result goes to the main thread last (also when the handling fails, so that a
// form waiting for it ends).
#include "task_hub/PvJQeTaskHubReport.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDateTime>

namespace {

// The status group of the report (1 to 6) as a list kind, which is also the first post kind.
std::uint8_t listKindOf(std::uint8_t groupType)
{
    // Groups 1 and 2 trade numbers, as do 5 and 6, while 3 and 4 keep theirs. backupStatusGroup
    // converts the group before it stores or sends anything, so an unknown group fails with no
    // status handled.
    switch (groupType) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    case 4: return 4;
    case 5: return 6;
    case 6: return 5;
    default: throw pv::Exception(QStringLiteral("Unhandled backup status type."));
    }
}

// The store keeps the newest ids of these lists only.
bool hasLatestIds(std::uint8_t listKind)
{
    // Kinds 5 and 6, which come from groups 6 and 5, are left out: for them storeLatest returns
    // without a write.
    return listKind >= 1 && listKind <= 4;
}

// Longer names do not fit the store's user columns: such a user is stored as unknown.
constexpr int kMaxUserName = 100;
// Both limits are compared with QString::size(), which counts UTF-16 units. A display name of 50
// units still passes, one of 51 does not.
constexpr int kMaxDisplayName = 50;

// Retweet display flags of a service.
constexpr std::uint8_t kSenderInOriginalRetweet = 32;
// Both flags are single bits and are tested independently, so a service may have one, both or
// neither.
constexpr std::uint8_t kCommentOnRetweet = 2;

// Turns a library user into the target form used for sender, receiver and retweet author. The
// target's Id is not set here; addNewMessage later counts a sender or receiver only when its Id is
// not zero.
TPvQjMicroBlogPostTargetRec targetOf(const TPvLkMicroBlogUserRec& user, std::int32_t accountId, std::int32_t hostId)
{
    TPvQjMicroBlogPostTargetRec t;
    t.UserId = user.UserId;
    t.Username = user.UserName;
    t.DisplayName = user.NickName;
    t.Homepage = user.HomeUrl;
    t.Location = user.Location;
    t.AboutMe = user.Description;
    t.Protected = user.Protected != 0;
    t.PictureURL = user.PictureUrl;
    // The picture is optional: without one the target keeps its default, since the pointer may
    // only be followed when it is set.
    if (user.Picture)
        t.Picture = *user.Picture;
    t.AccountId = accountId;
    t.HostId = hostId;
    return t;
}

// Fields of blanks count as empty, so a second user left unfilled means that nobody else takes
// part. The unknown-user placeholders are not blank and do count as someone.
bool hasSomeone(const TPvQjMicroBlogPostTargetRec& t)
{
    return !t.UserId.trimmed().isEmpty() || !t.Username.trimmed().isEmpty() || !t.DisplayName.trimmed().isEmpty();
}

// The account's own user: by id when the target has one, else by name, else by display name.
bool isAccount(const TPvQjMicroBlogPostTargetRec& t, const TPvLkMicroBlogAccountRec& account)
{
    // The first field that is not blank decides alone. A target with id "17" is not the account
    // "18", even when their user names match. Ids must match exactly, names may differ in case.
    if (!t.UserId.trimmed().isEmpty())
        return t.UserId == account.AccountUserId;
    if (!t.Username.trimmed().isEmpty())
        return t.Username.compare(account.Username, Qt::CaseInsensitive) == 0;
    return !t.DisplayName.trimmed().isEmpty() && t.DisplayName.compare(account.DisplayName, Qt::CaseInsensitive) == 0;
}

// Derives the post kind from the list the status came in and from who takes part. The second user
// is the receiver; in lists 1 and 6 it also matters whether that is the account itself.
std::uint8_t postKindOf(std::uint8_t listKind, const TPvQjMicroBlogPostTargetRec& sender, const TPvQjMicroBlogPostTargetRec& second,
                        const TPvLkMicroBlogAccountRec& account)
{
    const bool other = hasSomeone(second);
    switch (listKind) {
    case 2: return other ? 3 : listKind;
    // List 6 by second user: the account itself gives 3, somebody else gives 7, nobody keeps 6.
    case 6:
        if (other)
            return isAccount(second, account) ? 3 : 7;
        return listKind;
    // In list 1 the sender is looked at first. For the account "ann", a status by Ann gives 2, or
    // 3 when it has a second user. A status by Bob gives 3 when the second user is Ann, 7 when it
    // is Cy, and 6 when there is none.
    case 1:
        if (isAccount(sender, account))
            return other ? 3 : 2;
        if (other)
            return isAccount(second, account) ? 3 : 7;
        return 6;
    // The remaining lists, 3, 4 and 5, give their own number as the post kind, whoever takes part.
    default: return listKind;
    }
}

// The noreturn mark lets groupKindOf end in its default case without a return value behind it.
[[noreturn]] void unhandledPostType(int kind)
{
    throw pv::Exception(QStringLiteral("Unhandled post type(%1)").arg(kind));
}

// Counts the post for the key and side; kind 5 (one followed user's statuses) has no counter of its
// own and goes into the total only.
void countPost(TPvJMicroblogAccountPostStatisticArray& stats, std::int32_t key, std::uint8_t side, std::uint8_t kind)
{
    // An entry is found by key and side together. Side 0 holds account ids and side 1 user ids, so
    // account 5 and user 5 keep separate counters.
    TPvJMicroblogAccountPostStatisticRec* entry = nullptr;
    for (TPvJMicroblogAccountPostStatisticRec& s : stats)
        if (s.Id == key && s.CounterKind == side) {
            entry = &s;
            break;
        }
    if (!entry) {
        TPvJMicroblogAccountPostStatisticRec fresh;
        fresh.Id = key;
        fresh.CounterKind = side;
        stats.append(fresh);
        // The pointer is taken after the append, because growing the list may move its elements.
        // For the same reason it must not be kept beyond this call.
        entry = &stats.last();
    }
    switch (kind) {
    case 2: ++entry->MyMessages; break;
    case 3:
    case 9: ++entry->Replies; break;
    case 4: ++entry->DirectMessages; break;
    case 6:
    case 7:
    case 8:
    case 10: ++entry->AllFriends; break;
    case 5: break;
    default: unhandledPostType(kind);
    }
    // The total rises for every accepted kind. Posts of kinds 2, 3 and 5 under one key leave
    // MyMessages 1, Replies 1 and Timeline 3.
    ++entry->Timeline;
}

// The result group of a post kind; 0: the post joins no group (kind 5).
std::uint8_t groupKindOf(std::uint8_t kind)
{
    // postKindOf yields only the kinds 2 to 7, and each of them has a case here. A new kind needs
    // a case both here and in countPost, otherwise storing such a status ends the whole group with
    // an exception.
    switch (kind) {
    case 2: return 4;
    case 3: return 2;
    case 4: return 3;
    case 6:
    case 7:
    case 8: return 1;
    case 5: return 0;
    default: unhandledPostType(kind);
    }
}

QString displayTextOf(const TPvQjNoteInfoRec& note, const TPvLkMicroBlogPostRec& post, std::uint8_t serviceFlags)
{
    // A post without a retweeted id is an ordinary one, and the service's flags do not matter for
    // it.
    if (post.Retweet.PostId.trimmed().isEmpty())
        return note.Content;
    // With the sender flag the note's own text is used as it is. Without it the author is put in
    // front: "hi" by ann becomes "ann:  hi".
    QString text = (serviceFlags & kSenderInOriginalRetweet)
                       ? note.Content
                       : QStringLiteral("%1:  %2").arg(post.Retweet.Sender.Username, post.Retweet.Content);
    // The comment goes above the text built so far. With this flag alone, the comment "nice" on
    // that retweet gives "nice", the separator line, then "ann:  hi".
    if (serviceFlags & kCommentOnRetweet)
        text = QStringLiteral("%1\r\n\r\n# # Retweet Message # #\r\n\r\n%2").arg(note.Content, text);
    return text;
}

// The stored post of a new note: its counters, its place in the result.
void addNewMessage(const TPvQjNoteInfoRec& note, const TPvLkMicroBlogAccountRec& account, std::uint8_t serviceFlags,
                   TPvJMicroblogAccountPostStatisticArray& stats, TPvLkMicroBlogBackupMessageResultRec& result)
{
    // Only the first post is read; backupStatusGroup appends exactly one to each note before it
    // saves it.
    if (note.Posts.isEmpty())
        throw pv::Exception(QStringLiteral("AddNewMessage: No Post is found!"));
    const TPvLkMicroBlogPostRec& post = note.Posts.first();
    // One post can raise three counters: the account's on side 0, and the sender's and receiver's
    // on side 1. A user whose Id is 0 is left out.
    countPost(stats, post.AccountId, 0, post.PostType);
    if (post.Sender.Id != 0)
        countPost(stats, post.Sender.Id, 1, post.PostType);
    if (post.Receiver.Id != 0)
        countPost(stats, post.Receiver.Id, 1, post.PostType);
    const std::uint8_t groupKind = groupKindOf(post.PostType);
    if (groupKind != 0) {
        TPvLkMicroBlogBackupMessageRec message;
        message.NoteId = note.Id;
        message.PostId = post.PostId;
        message.ServerPostId = post.ServerPostId;
        message.Text = displayTextOf(note, post, serviceFlags);
        message.SenderUserId = post.Sender.UserId;
        message.SenderName = post.Sender.Username;
        message.SenderDisplayName = post.Sender.DisplayName;
        // The alerts for single messages skip the account's own posts by this mark.
        message.Own = isAccount(post.Sender, account);
        // Groups are made on first use, so the result lists only groups that have a message, in
        // the order in which they first turned up.
        TPvLkMicroBlogBackupMessageGroupRec* group = nullptr;
        for (TPvLkMicroBlogBackupMessageGroupRec& g : result.Groups)
            if (g.GroupKind == groupKind) {
                group = &g;
                break;
            }
        if (!group) {
            TPvLkMicroBlogBackupMessageGroupRec fresh;
            fresh.GroupKind = groupKind;
            result.Groups.append(fresh);
            group = &result.Groups.last();
        }
        group->Messages.append(message);
    }
    // Kind 5 is counted here too although it joins no group, so NewCount can be higher than the
    // number of messages in the groups.
    ++result.NewCount;
}

} // namespace

void TdmQeTaskManagerMicroBlogPart::OnBackupStatusGroupComplete(TPvLkMicroBlogBackupStatusGroupCompleteRec& rec)
{
    // Held for the whole handling, so that one status group at a time is stored and reported.
    std::lock_guard<std::mutex> g(m_backupLock);
    // Busy while the statuses are stored, also when the handling ends early.
    hub().IncBusy();
    // Declared after the lock guard and therefore destroyed before it: the busy count goes down
    // while the lock is still held, on return and on exception alike.
    struct Busy {
        TdmQeTaskManager& hub;
        ~Busy() { hub.DecBusy(); }
    } busy{hub()};
    try {
        backupStatusGroup(rec);
    } catch (const std::exception& e) {
        // The handling ends, but the result still goes out, failed, so that whoever waits for it ends.
        TPvLkMicroBlogBackupMessageResultRec result;
        // The failed result is built from the report's own fields only, because the one being
        // filled in backupStatusGroup is gone with the exception.
        result.Status.Kind = 1;
        result.TaskId = rec.TaskAction.TaskID;
        // A pv::Exception gives its QString message directly; the text of other exceptions is read
        // as UTF-8.
        const auto* pe = dynamic_cast<const pv::Exception*>(&e);
        result.Status.Error = TdmQeTaskManager::MakeTaskErrorFromText(pe ? pe->message() : QString::fromUtf8(e.what()));
        result.AccountId = rec.AccountID;
        result.AutoUpdate = rec.TaskAction.ActionCode == 39;
        // The window gets the address of a local record. That works only because the send returns
        // after the handler is done; a posted message would arrive with a dead pointer.
        hub().Window().Send(HUB_MB_BACKUP_COMPLETE, reinterpret_cast<qintptr>(&result), 0);
        throw;
    }
}

// Stores a successful report status by status, or turns a failed one into a result status. Leaving
// by return sends no result at all, and an exception leaves the sending to
// OnBackupStatusGroupComplete.
void TdmQeTaskManagerMicroBlogPart::backupStatusGroup(TPvLkMicroBlogBackupStatusGroupCompleteRec& rec)
{
    TdmQeTaskManager& h = hub();
    const std::uint8_t listKind = listKindOf(rec.Group);
    const TPvLkExecutionStatusRec& status = rec.TaskAction.ExecutionStatus;
    TPvLkMicroBlogBackupMessageResultRec result;
    result.TaskId = rec.TaskAction.TaskID;
    result.Status.Kind = status.Success ? 0 : 1;
    result.AccountId = rec.AccountID;
    result.ListKind = listKind;
    result.AutoUpdate = rec.TaskAction.ActionCode == 39;

    if (status.Success) {
        bool accounts = false;
        // The flag is filled on the main thread through a reference to this stack, so the call
        // must have finished before it is read.
        if (!onMain([&] { accounts = MicroBlogHost().HasAccountData(); }) || !accounts)
            return; // the program is going: nothing reaches it
        TPvLkMicroBlogAccountRec account;
        GetMicroBlogAccount(rec.AccountID, account);
        // With an empty account name nothing is stored or counted, but the result still goes out
        // at the end.
        if (!account.AccountName.isEmpty()) {
            result.AccountName = account.AccountName;
            const auto statusCount = std::int32_t(rec.Statuses.size());
            // Announces the number of steps; one HUB_MB_BACKUP_FINISHED follows for each status
            // handled. For 20 statuses that is one message with 20, then up to 20 of the others.
            h.Window().Send(HUB_MB_BACKUP_COUNT, statusCount, 0);
            const pv::IntfPtr<IPvQjDBTask> db = h.ThreadDBTask();
            if (!db)
                throw pv::Exception(QStringLiteral("The database is not open."));
            bool merge = true;
            {
                TPvQjExecResultRec r;
                // An option that cannot be read does not stop the backup: merging is then taken as
                // on, like the default.
                merge = db->Options()->GetBoolean(QStringLiteral("NOTE_MERGE"), true, r);
                if (r.Failed)
                    merge = true;
            }
            const pv::IntfPtr<IPvQjDBTaskNote> notes = db->Note();
            std::uint8_t serviceFlags = 0;
            // The local pointer keeps its own reference to the manager during the call. Without a
            // manager the flags stay 0, and retweets are shown as author and text.
            if (const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager) {
                TPvLkMicroBlogServerAdditionalInfoRec info;
                m->GetServerAdditionalInfo(account.HostId, info);
                serviceFlags = info.RetweetRule.Flags;
            }
            // Shared by the early stop and the normal end. A failed write throws and so turns the
            // whole backup into a failed result.
            const auto storeLatest = [&](const QString& id, double date) {
                if (!hasLatestIds(listKind))
                    return;
                TPvQjExecResultRec r;
                db->MicroBlogAccount()->SetLatestIds(rec.AccountID, listKind, id, date, r);
                if (r.Failed)
                    throw pv::Exception(r.Message);
            };

            TPvJMicroblogAccountPostStatisticArray stats;
            QList<TPvQjMicroBlogPostTargetRec> newUsers;
            qsizetype processed = 0;
            bool stopped = false;
            for (const TPvLkMicroBlogStatusInfoRec& entry : rec.Statuses) {
                // Asked before each status and not within one, so a status that was begun is
                // stored completely.
                if (h.Host().IsShuttingDown()) {
                    stopped = true;
                    break;
                }
                const TPvLkMicroBlogStatusRec& s = entry.Status;
                TPvQjNoteInfoRec note;
                note.Content = s.Text;
                note.Priority = 0;
                note.OwnNote = entry.User.UserName == account.Username;
                TPvLkMicroBlogPostRec post;
                post.ServerPostId = s.Id;
                // A blank id ends the whole group, not just this status; the text with group,
                // count, service and account becomes the error of the failed result.
                if (post.ServerPostId.trimmed().isEmpty())
                    throw pv::Exception(QStringLiteral("Error occured during backup microblog statuses. Status Category: %1  Status Count: %2  "
                                                       "Service Provider: %3  Account: %4")
                                            .arg(rec.Group)
                                            .arg(statusCount)
                                            .arg(account.HostId)
                                            .arg(account.AccountName));
                post.AccountId = rec.AccountID;
                post.HostId = account.HostId;
                post.PostHTMLContent = s.HtmlText;
                // A date that is unset or zero is replaced by the current time.
                post.PostDateTime = pv::isDateTimeSet(s.CreatedAt) && s.CreatedAt != 0 ? s.CreatedAt
                                                                                        : pv::fromQDateTime(QDateTime::currentDateTime());
                post.Favourite = s.Favorited != 0;
                post.Source.Name = s.SourceName;
                post.Source.URL = s.SourceUrl;
                post.PostStatus = -1; // online
                post.Sender = targetOf(entry.User, rec.AccountID, account.HostId);
                post.Receiver = targetOf(entry.SecondUser, rec.AccountID, account.HostId);
                // One name that is too long is enough to replace all three fields, since an id
                // next to a placeholder name would describe half a user.
                if (entry.SecondUser.UserName.size() > kMaxUserName || entry.SecondUser.NickName.size() > kMaxDisplayName) {
                    post.Receiver.UserId = QStringLiteral("{PV_UNKNOWN_UID}");
                    post.Receiver.Username = QStringLiteral("{PV_UNKNOWN_USERNAME}");
                    post.Receiver.DisplayName = QStringLiteral("{PV_UNKNOWN_DISPLAYNAME}");
                }
                // Copied after the length check, so that the reply target carries the same
                // placeholders as the receiver.
                post.ReplyTo.UserId = post.Receiver.UserId;
                post.ReplyTo.Username = post.Receiver.Username;
                post.ReplyTo.DisplayName = post.Receiver.DisplayName;
                post.ReplyTo.PostId = s.InReplyToStatusId;
                if (!s.RetweetedStatus.Id.trimmed().isEmpty()) {
                    const TPvLkMicroBlogRetweetStatusRec& rt = s.RetweetedStatus;
                    post.Retweet.PostId = rt.Id;
                    post.Retweet.Content = rt.Text;
                    post.Retweet.HTMLContent = rt.HtmlText;
                    post.Retweet.Sender = targetOf(rt.User, rec.AccountID, account.HostId);
                    // A missing retweet date becomes this fixed value and not the current time,
                    // unlike the date of the post itself.
                    post.Retweet.DateTime = pv::isDateTimeSet(rt.CreatedAt) && rt.CreatedAt != 0 ? rt.CreatedAt : -70000.0;
                    post.Retweet.Source.Name = rt.SourceName;
                    post.Retweet.Source.URL = rt.SourceUrl;
                }
                // Runs after the placeholders are set, and they count as another user: in list 2,
                // a second user with a name of 101 units makes the post kind 3.
                post.PostType = postKindOf(listKind, post.Sender, post.Receiver, account);
                note.Posts.append(post);

                std::uint8_t outcome = 0;
                bool newUser = false;
                TPvQjExecResultRec r;
                // Two results must be told apart: r.Failed is an error and ends the group, while
                // false without an error only means there is nothing to count for this status.
                const bool stored = notes->SaveMessageAsNote(note, merge, outcome, newUser, r);
                if (r.Failed)
                    throw pv::Exception(r.Message);
                if (stored) {
                    addNewMessage(note, account, serviceFlags, stats, result);
                    if (newUser) {
                        const TPvQjMicroBlogPostTargetRec& sender = note.Posts.first().Sender;
                        // A sender with several new statuses is put on the list once, so that the
                        // details are requested once.
                        const bool known = std::any_of(newUsers.cbegin(), newUsers.cend(),
                                                       [&](const TPvQjMicroBlogPostTargetRec& u) { return u.Username == sender.Username; });
                        if (!known)
                            newUsers.append(sender);
                    }
                }
                // Statuses that were not stored count as well, so processed - 1 is the index of
                // the last one handled. A stop before the fourth status leaves 3, and Statuses[2]
                // is used below.
                ++processed;
                h.Window().Send(HUB_MB_BACKUP_FINISHED, 0, 0);
            }
            if (stopped) {
                // what was stored is not downloaded again next time
                if (processed > 0 && !rec.NewestId.isEmpty()) {
                    const TPvLkMicroBlogStatusRec& last = rec.Statuses[processed - 1].Status;
                    storeLatest(last.Id, last.CreatedAt);
                }
                return;
            }
            // The counters go out once for the whole group, after the last status; again a local
            // object that the synchronous send keeps valid.
            h.Window().Send(HUB_MB_POST_COUNTS, reinterpret_cast<qintptr>(&stats), 0);
            for (const TPvQjMicroBlogPostTargetRec& user : newUsers)
                RequestUserDetailOfTarget(user, nullptr, false);
            // Written only after all statuses went through: an exception in the loop leaves the
            // stored latest id as it was.
            if (!rec.NewestId.isEmpty())
                storeLatest(rec.NewestId, rec.NewestCreatedAt);
        }
    } else if (status.ErrorCode == 128) {
        result.Status.Kind = 0; // nothing new: a success without statuses
    } else {
        // Replaces the whole status, including the Kind set at the top, so the check for 0 must
        // follow: a failure would otherwise be read as a success.
        result.Status = MakeTaskStatusInfo(status);
        if (result.Status.Kind == 0) // a failure without a code of its own
            result.Status.Kind = 1;
    }
    h.Window().Send(HUB_MB_BACKUP_COMPLETE, reinterpret_cast<qintptr>(&result), 0);
}
