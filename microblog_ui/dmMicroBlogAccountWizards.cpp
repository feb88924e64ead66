// The account module's openers of the follow and back-up wizards.
#include "microblog_ui/dmMicroBlogAccount.h"

#include "microblog_ui/frmPvJWizardAddFriend.h"
#include "microblog_ui/frmPvJWizardBackupMicroBlog.h"
#include "task_hub/dmQeTaskManager.h"

#include <QPointer>

namespace {

// The main window's messages: a user was unfollowed (wParam the account), a user was followed.
constexpr int kMsgUserUnfollowed = 3388;
constexpr int kMsgUserFollowed = 3389;

} // namespace

bool TdmMicroBlogAccount::ShowFollowWizard(bool Follow, const TPvLkMicroBlogFriendRec& Friend)
{
    TPvLkFollowFriendInfoRec info;
    GetAccount(Friend.AccountId, false, info.Account);
    info.Friend.UserId = Friend.ServerUserId;
    info.Friend.UserName = Friend.Username;
    info.Friend.NickName = Friend.DisplayName;

    QPointer<TfrmPvJWizardAddFriend> wizard = new TfrmPvJWizardAddFriend();
    const TPvQjFormGuard<TfrmPvJWizardAddFriend> free{wizard};
    if (!wizard->Run(info, Follow))
        return false;
    // The main window refreshes its microblog views for either message. The hub's post carries
    // numbers only, so the unfollowed user's name does not travel with 3388.
    if (dmQeTaskManager) {
        if (Follow)
            dmQeTaskManager->Host().PostMainWindowMessage(kMsgUserFollowed, 0, 0);
        else
            dmQeTaskManager->Host().PostMainWindowMessage(kMsgUserUnfollowed, Friend.AccountId, 0);
    }
    return true;
}

bool TdmMicroBlogAccount::ShowFollowWizardForAccount(std::int32_t AccountId, bool Follow)
{
    TPvLkMicroBlogFriendRec f;
    f.AccountId = AccountId;
    return ShowFollowWizard(Follow, f);
}

bool TdmMicroBlogAccount::ShowBackupWizard(std::int32_t AccountId, bool Following)
{
    QPointer<TfrmPvJWizardBackupMicroBlog> wizard = new TfrmPvJWizardBackupMicroBlog();
    const TPvQjFormGuard<TfrmPvJWizardBackupMicroBlog> free{wizard};
    wizard->RunFromAccount = true;
    return wizard->Run(AccountId, Following ? TfrmPvJWizardBackupMicroBlog::kModeFollowing : TfrmPvJWizardBackupMicroBlog::kModeFollowers);
}
