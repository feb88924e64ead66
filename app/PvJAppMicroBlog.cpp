/*
 * Joins the microblog account data to the notes, the account wizard and the write command. The
 * notes get functions that ask the account data or the task hub for an account's service, a user's
 * homepage and a post's permalink, and their deletion requests are checked here before they go to
 * the account data. Connecting writes most hooks into existing objects, so it must run after those
 * are created: a missing one is skipped. It ends by setting the command's state, which later
 * follows the accounts' change callback.
 */
#include "app/PvJAppMicroBlog.h"

#include "main_window/dmMainFunction.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNotes.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>

namespace {

bool accountService(std::int32_t accountId, TPvJNoteAccountServiceRec& service)
{
    if (!dmMicroBlogAccount)
        return false;
    service.HostId = dmMicroBlogAccount->GetAccountHostId(accountId);
    TPvJMicroblogRetweetSupportRec support;
    dmMicroBlogAccount->GetAccountRetweetSupport(accountId, support);
    service.SenderInOriginalRetweet = support.SenderInOriginalRetweet;
    service.CommentOnRetweet = support.CommentInRetweet;
    // Host id 0 counts as having no service. The record is written even then, so callers must go
    // by the result and not by the fields.
    return service.HostId != 0;
}

QString userHomepage(std::int32_t hostId, const QString& userId, const QString& displayName, const QString& userName)
{
    // The record takes user id, user name and display name, while the parameters bring the display
    // name before the user name. All are strings, so a mix-up would still compile; statusPermalink
    // has the same order to keep.
    return dmQeTaskManager ? dmQeTaskManager->GetMicroBlogUserHomepage(hostId, {userId, userName, displayName}) : QString();
}

QString statusPermalink(std::int32_t hostId, const QString& userId, const QString& postId, const QString& displayName,
                        const QString& userName)
{
    if (!dmQeTaskManager)
        return {};
    TPvLkMicroBlogGetStatusPermalinkRec request;
    request.StatusId = postId;
    request.User = {userId, userName, displayName};
    return dmQeTaskManager->GetMicroBlogStatusPermalink(hostId, request);
}

} // namespace

// A post goes online only when the account wrote it: its sender is the account's own user.
bool PvJRequestDeleteMicroBlogStatus(const TPvLkMicroBlogPostRec& post, bool archiveOnly, bool keepNote, QString& error)
{
    if (!dmMicroBlogAccount || !dmQeTaskManager) {
        error = QStringLiteral("Published messages cannot be deleted: no microblog account can be reached.");
        return false;
    }
    TPvLkMicroBlogAccountRec account;
    dmMicroBlogAccount->GetAccount(post.AccountId, false, account);
    // The lookup's success is judged by the id in the record: if it is not the one asked for, the
    // account is gone. Id 0 is refused separately, because an unfilled record could otherwise
    // match it.
    if (post.AccountId == 0 || account.AccountId != post.AccountId) {
        error = QStringLiteral("The microblog account of this message no longer exists.");
        return false;
    }
    // A post without a sender id counts as the account's own. With account user "7", the senders
    // "" and "7" give true and "9" gives false.
    const bool own = post.Sender.UserId.isEmpty() || post.Sender.UserId == account.AccountUserId;
    dmMicroBlogAccount->RequestDeleteStatus(post.ServerPostId, post.PostType, keepNote, archiveOnly, own, post.AccountId);
    // True means that the request was handed over, not that the post has already been deleted.
    return true;
}

void PvJUpdateWriteMicroBlogCommand()
{
    // Both the module and its action may be missing, so early calls do nothing; connecting calls
    // this again at its end.
    if (!dmMainFunction || !dmMainFunction->acWriteMicroBlog)
        return;
    QAction* action = dmMainFunction->acWriteMicroBlog;
    const bool on = dmMicroBlogAccount && dmMicroBlogAccount->HasAccounts();
    action->setEnabled(on);
    action->setToolTip(action->text());
    // The status tip explains why the command is off and is emptied again once an account exists.
    action->setStatusTip(on ? QString() : QStringLiteral("Set up a microblog account first."));
}

void PvJConnectAppMicroBlog()
{
    if (dmMicroBlogAccount) {
        dmMicroBlogAccount->OnAccountsChanged = [] { PvJUpdateWriteMicroBlogCommand(); };
        // The views showing the account's connections hint the new follower count.
        dmMicroBlogAccount->OnFollowerCountChanged = [](std::int32_t accountId, std::int32_t count) {
            if (PvQjMyNotes)
                PvQjMyNotes->AccountChanged(accountId, count);
        };
    }
    if (dmNotes) {
        dmNotes->MessageServices.AccountService = accountService;
        dmNotes->MessageServices.UserHomepage = userHomepage;
        dmNotes->MessageServices.StatusPermalink = statusPermalink;
    }
    if (PvQjMyNotes)
        PvQjMyNotes->OnRequestDeleteStatus = PvJRequestDeleteMicroBlogStatus;
    // Unlike the hooks above, this one is static and looks up the notes module when a note is
    // saved. It can therefore be set while that module is missing, and a save then returns false
    // with an error text.
    PvJMicroBlogSaveNoteHook() = [](TPvQjNoteInfoRec& note, QString& errorText) {
        if (!PvQjMyNotes) {
            errorText = QStringLiteral("Error saving note.");
            return false;
        }
        return PvQjMyNotes->SaveNote(note, errorText);
    };
    PvJUpdateWriteMicroBlogCommand();
}

void PvJDisconnectAppMicroBlog()
{
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->OnFollowerCountChanged = {};
    PvJMicroBlogSaveNoteHook() = {};
}
