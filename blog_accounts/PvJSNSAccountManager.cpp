#include "blog_accounts/PvJSNSAccountManager.h"

#include "blog_accounts/PvQjBlogAccountStore.h"
#include "core/db/dmQessikDB.h"
#include "task_hub/dmQeTaskManager.h"

bool TPvJSNSAccountManager::LoadAccount(bool version4300)
{
    (void)version4300; // both stored layouts are read the same way here
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return false;
    TPvQjBlogAccountInfoRec account;
    QString error;
    if (!TPvQjBlogAccountStore(*dmQessikDB).GetAccount(TPvQjBlogAccountStore::kCommunityAccountId, account, error))
        return false;
    account.HostCapabilities = dmQeTaskManager ? dmQeTaskManager->GetHostCapabilities(account.HostId) : 0;
    m_account = account;
    return true;
}

bool TPvJSNSAccountManager::SaveCommunityAccount(const TPvQjBlogAccountInfoRec& account,
                                                 const std::vector<TPvLkCommunityBlogRec>& blogs, bool isNew,
                                                 QString& error)
{
    if (!dmQessikDB) {
        error = QStringLiteral("No database is open.");
        return false;
    }
    if (!TPvQjBlogAccountStore(*dmQessikDB).SaveCommunityAccount(account, blogs, isNew, error))
        return false;
    TPvQjBlogAccountInfoRec held = account;
    held.Present = true;
    held.Id = TPvQjBlogAccountStore::kCommunityAccountId;
    held.HostId = kCommunityHostId;
    held.Enabled = 1;
    m_account = held;
    return true;
}
