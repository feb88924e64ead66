// The account module's openers of the follow and back-up wizards.
#include "microblog_ui/dmMicroBlogAccount.h"

bool TdmMicroBlogAccount::ShowFollowWizard(bool Follow, const TPvLkMicroBlogFriendRec& Friend)
{
    Q_UNUSED(Follow)
    Q_UNUSED(Friend)
    return false;
}

bool TdmMicroBlogAccount::ShowFollowWizardForAccount(std::int32_t AccountId, bool Follow)
{
    TPvLkMicroBlogFriendRec f;
    f.AccountId = AccountId;
    return ShowFollowWizard(Follow, f);
}

bool TdmMicroBlogAccount::ShowBackupWizard(std::int32_t AccountId, bool Following)
{
    Q_UNUSED(AccountId)
    Q_UNUSED(Following)
    return false;
}
