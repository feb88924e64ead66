// The work area's microblog commands: message and friend commands relayed to the owner, forwarding
// notes to accounts, the scheduled-status cancels, status links, and the rows of the message lists.
#include "notes/framNoteList.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_ui/PvJSelectedRecipientInfo.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "microblog_ui/frmPvJWizardSelectRecipient.h"
#include "notes/card_view/framNoteCardView.h"
#include "notes/dmNotes.h"
#include "platform/DateTime.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/framTaskManager.h"

#include <memory>

// ---------------------------------------------------------------------------------------------
// Message commands of a status panel

namespace {

// The focused card's status of the panel's active list (post id 0 when none).
TPvJSelectedStatusInfoRec focusedStatus(const TfrmMicroblogStatusPanel* panel)
{
    TPvJSelectedStatusInfoRec status;
    status.ListKind = static_cast<std::uint8_t>(panel->GetActiveListKind());
    if (const TframNoteCardView* view = panel->CardView(status.ListKind))
        status.PostId = view->GetFocusedPostId();
    return status;
}

} // namespace

// Page 0 answers true without asking a panel. On pages 1 and 2 the panel's active list decides:
// kind 4, the account's own messages, is own for any row, kinds 2, 3 and 5 ask the panel about the
// focused row, and kind 1 answers false. Other pages answer false too.
bool TframNoteList::IsFocusedMessageOwn() const
{
    switch (CurrentPage()) {
    case 0:
        return true;
    case 1:
    case 2: {
        const TfrmMicroblogStatusPanel* panel = panelOf(CurrentPage() == 2);
        switch (panel->GetActiveListKind()) {
        case 4:
            return true;
        case 2:
        case 3:
        case 5:
            return panel->IsFocusedOwnMessage();
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

void TframNoteList::RetweetMessage()
{
    const int page = CurrentPage();
    if ((page != 1 && page != 2) || !OnRetweet)
        return;
    const TPvJSelectedStatusInfoRec status = focusedStatus(panelOf(page == 2));
    // The handler is called even when no card has the focus: post id 0 then goes to noteOfMessage,
    // which starts from a note with Id 0. ReplyMessage, DirectMessage and FocusMessage work the
    // same way.
    OnRetweet(noteOfMessage(page == 2, status.ListKind, status.PostId));
}

void TframNoteList::ReplyMessage()
{
    const int page = CurrentPage();
    if ((page != 1 && page != 2) || !OnReply)
        return;
    const TPvJSelectedStatusInfoRec status = focusedStatus(panelOf(page == 2));
    OnReply(noteOfMessage(page == 2, status.ListKind, status.PostId));
}

void TframNoteList::DirectMessage()
{
    const int page = CurrentPage();
    if ((page != 1 && page != 2) || !OnDirectMessage)
        return;
    const TPvJSelectedStatusInfoRec status = focusedStatus(panelOf(page == 2));
    OnDirectMessage(noteOfMessage(page == 2, status.ListKind, status.PostId));
}

void TframNoteList::FocusMessage()
{
    const int page = CurrentPage();
    if ((page != 1 && page != 2) || !OnFocusSender)
        return;
    const TPvJSelectedStatusInfoRec status = focusedStatus(panelOf(page == 2));
    // The event takes these two as extra arguments; this command reads neither of them after the
    // call.
    std::uint8_t answer = 0;
    TPvLkMicroBlogFocusFriendInfoRec focus;
    OnFocusSender(noteOfMessage(page == 2, status.ListKind, status.PostId), answer, focus);
}

// ---------------------------------------------------------------------------------------------
// Posts and their links

TPvLkMicroBlogPostArray TframNoteList::GetSelectedPosts()
{
    TPvLkMicroBlogPostArray posts;
    const int page = CurrentPage();
    if (page != 1 && page != 2)
        return posts;
    TPvJSelectedStatusInfoArray statuses;
    panelOf(page == 2)->GetSelectedStatuses(statuses);
    for (const TPvJSelectedStatusInfoRec& status : statuses) {
        // Declared inside the loop, so that a lookup that finds nothing can't leave the previous
        // status's post in it.
        TPvLkMicroBlogPostRec post;
        dmNotes->GetPost(status.PostId, post);
        // A post still at id 0 was not found and is left out, so the result can be shorter than
        // the selection.
        if (post.PostId != 0)
            posts.append(post);
    }
    return posts;
}

QStringList TframNoteList::GetSelectedStatusLinks()
{
    QStringList links;
    for (const TPvLkMicroBlogPostRec& post : GetSelectedPosts()) {
        QString url;
        // A reply is reached through the status it answers.
        if (!post.ReplyTo.PostId.trimmed().isEmpty())
            dmNotes->GetStatusPermalink(post.AccountId, post.ReplyTo.UserId, post.ReplyTo.PostId, post.ReplyTo.DisplayName,
                                        post.ReplyTo.Username, url);
        else
            dmNotes->GetStatusPermalink(post.AccountId, post.Sender.UserId, post.ServerPostId, post.Sender.DisplayName, post.Sender.Username,
                                        url);
        // A post without a permalink is passed over, so links and selected posts don't pair up by
        // index.
        if (!url.isEmpty())
            links << url;
    }
    return links;
}

void TframNoteList::OpenSelectedStatusLinks()
{
    pv::HourglassCursor hourglass;
    // Addresses from services open only as http, https or mailto.
    for (const QString& link : GetSelectedStatusLinks())
        pv::openOutsideLink(link);
}

// ---------------------------------------------------------------------------------------------
// Forwarding notes to microblog accounts

void TframNoteList::ForwardToMicroblog()
{
    // Without an account the command ends here whatever the answer: a finished setup doesn't
    // resume it, and the user has to forward again.
    if (!dmMicroBlogAccount || !dmMicroBlogAccount->HasAccounts()) {
        if (AskYesNo(tr("You have not yet set up your microblog account. Do you want to set up now?"), this) == kMrYes
            && OnMicroBlogAccountSetup)
            OnMicroBlogAccountSetup();
        return;
    }
    TPvJSelectedRecipientInfo recipients;
    std::int32_t interval = 0;
    bool chosen = false;
    {
        // The inner block destroys the wizard before publishing starts. The recipients and the
        // interval are declared outside it because they are needed afterwards.
        const std::unique_ptr<TfrmPvJWizardSelectRecipient> wizard = std::make_unique<TfrmPvJWizardSelectRecipient>(this);
        chosen = wizard->SelectAccounts(false, recipients, true, interval);
    }
    if (!chosen || recipients.IsEmpty())
        return;
    pv::HourglassCursor hourglass;
    TPvLkQeTaskPublisMicroBlogStatusArray targets;
    int nowCount = 0;
    bool asImage = false;
    // Turns the chosen recipients into status templates that have no note yet, and settles whether
    // the text goes out as an image. A false result ends the command with nothing published.
    if (!BuildPublishTargets(recipients, PvHubStatusKind::New, targets, nowCount, asImage))
        return;
    // Notes times accounts, note by note.
    TPvLkQeTaskPublisMicroBlogStatusArray statuses;
    for (const TPvQjNoteInfoRec& note : GetSelectedNotes(true))
        for (const TPvLkQeTaskPublisMicroBlogStatusRec& target : targets) {
            // Each pair gets its own copy of the template: 3 notes and 2 targets give 6 statuses,
            // note 1 for both targets, then note 2, then note 3.
            TPvLkQeTaskPublisMicroBlogStatusRec status = target;
            status.Note = note;
            statuses.append(status);
        }
    if (statuses.isEmpty())
        return;
    // Checked only once there is something to publish, so an empty selection ends quietly even
    // without the hub. The exception leaves this method, and the caller has to handle it.
    if (!dmQeTaskManager)
        throw pv::Exception(tr("The messages cannot be published: the task hub is not running."));
    dmQeTaskManager->PublishMicroBlogStatuses(statuses, interval, 0, asImage ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Friend commands

bool TframNoteList::currentFriend(int listKind, TPvLkMicroBlogFriendRec& friendRec) const
{
    // On false friendRec is left untouched: the kind is neither 1 nor 2, its list has not been
    // created yet, or the list is empty. Callers must test the result before using the record.
    const TdmMicroBlogFriends* data = FriendsData(listKind);
    if (!data || data->IsEmpty())
        return false;
    data->GetCurrentFriend(friendRec);
    return true;
}

namespace {

// A new message to a friend: no text yet, one post addressed to the friend.
TPvQjNoteInfoRec noteForFriend(const TPvLkMicroBlogFriendRec& friendRec)
{
    TPvQjNoteInfoRec note;
    note.Id = 0;
    note.DateTimeModified = pv::Now();
    TPvLkMicroBlogPostRec post;
    post.AccountId = friendRec.AccountId;
    post.PostType = 3;
    // The friend is entered both as the one replied to and as the receiver, since ReplyToFriend
    // and DirectMessageFriend build their note here alike. The receiver also gets the friend's own
    // Id.
    post.ReplyTo.UserId = friendRec.ServerUserId;
    post.ReplyTo.Username = friendRec.Username;
    post.ReplyTo.DisplayName = friendRec.DisplayName;
    post.Receiver.Id = friendRec.Id;
    post.Receiver.UserId = friendRec.ServerUserId;
    post.Receiver.Username = friendRec.Username;
    post.Receiver.DisplayName = friendRec.DisplayName;
    note.Posts.append(post);
    return note;
}

} // namespace

void TframNoteList::ReplyToFriend(int listKind)
{
    TPvLkMicroBlogFriendRec friendRec;
    if (OnReply && currentFriend(listKind, friendRec))
        OnReply(noteForFriend(friendRec));
}

void TframNoteList::DirectMessageFriend(int listKind)
{
    TPvLkMicroBlogFriendRec friendRec;
    if (OnDirectMessage && currentFriend(listKind, friendRec))
        OnDirectMessage(noteForFriend(friendRec));
}

void TframNoteList::FocusFriend(int listKind)
{
    TPvLkMicroBlogFriendRec friendRec;
    if (OnFocusFriend && currentFriend(listKind, friendRec))
        OnFocusFriend(friendRec, listKind);
}

void TframNoteList::FollowFriend()
{
    TPvLkMicroBlogFriendRec friendRec;
    // Takes no list kind: following starts from list 2, the followers, while UnfollowFriend starts
    // from list 1, the people already followed.
    if (OnFollowFriend && currentFriend(2, friendRec))
        OnFollowFriend(friendRec);
}

void TframNoteList::UnfollowFriend()
{
    TPvLkMicroBlogFriendRec friendRec;
    if (OnUnfollowFriend && currentFriend(1, friendRec))
        OnUnfollowFriend(friendRec);
}

void TframNoteList::OpenFriendHomepage(int listKind)
{
    TPvLkMicroBlogFriendRec friendRec;
    // The hub is needed as well as a friend, because it supplies the homepage address.
    if (!currentFriend(listKind, friendRec) || !dmQeTaskManager)
        return;
    // The account's host wins; the HostId in the friend's record is used only when the account
    // module does not exist.
    const std::int32_t hostId = dmMicroBlogAccount ? dmMicroBlogAccount->GetAccountHostId(friendRec.AccountId) : friendRec.HostId;
    TPvJMicroblogUserNameInfoRec user;
    user.UserId = friendRec.ServerUserId;
    user.UserName = friendRec.Username;
    user.NickName = friendRec.DisplayName;
    const QString url = dmQeTaskManager->GetMicroBlogUserHomepage(hostId, user);
    if (!url.isEmpty())
        pv::openOutsideLink(url);
}

void TframNoteList::RemoveFriend(std::int32_t accountId, const QString& userName)
{
    // Only the following list loses the row; the same person can stay among the followers.
    if (m_following)
        m_following->RemoveFriend(accountId, userName);
}

// ---------------------------------------------------------------------------------------------
// Scheduled statuses

void TframNoteList::CancelAllScheduledStatuses()
{
    // The task manager is created in buildMicroblogPages only if the hub exists at that moment;
    // otherwise both cancel commands do nothing.
    if (m_taskManager)
        m_taskManager->CancelScheduledTasks();
}

void TframNoteList::CancelSelectedScheduledStatuses()
{
    if (m_taskManager)
        m_taskManager->CancelSelectedTasks();
}

// ---------------------------------------------------------------------------------------------
// Rows of the message lists

void TframNoteList::UpdateMessageRow(const TPvQjNoteInfoRec& note)
{
    dmNotes->SaveMessageRow(note);
}

void TframNoteList::DeleteStatusRow(std::int32_t accountId, const QString& serverPostId)
{
    const int page = CurrentPage();
    // Deletes on any page: page 2 means the archive, any other page the latest messages. The panel
    // moves afterwards, over the rows that are left, and only pages 1 and 2 have a panel to move.
    dmNotes->DeleteMessageRow(page == 2, serverPostId, accountId);
    if (page == 1 || page == 2)
        panelOf(page == 2)->GoToMessage(4);
}

void TframNoteList::DeleteStatusRowById(std::int32_t postId)
{
    // The page in front picks the archive or the latest messages here too, but the panel is not
    // moved.
    dmNotes->DeleteMessageRowById(postId, CurrentPage() == 2);
}
