#include "blog_accounts/PvJSNSAccountManager.h"

#include "blog_accounts/PvQjBlogAccountStore.h"
#include "core/db/dmQessikDB.h"
#include "task_hub/dmQeTaskManager.h"

#include <QUrl>

bool TPvJSNSAccountManager::LoadAccount(bool version4300)
{
    (void)version4300; // both stored layouts are read the same way here
    TPvQjBlogAccountInfoRec account;
    QString error;
    if (!dmQessikDB || !dmQessikDB->isConnected()
        || !TPvQjBlogAccountStore(*dmQessikDB).GetAccount(TPvQjBlogAccountStore::kCommunityAccountId, account, error)) {
        AddAnonymousPlanningTask();
        return false;
    }
    account.HostCapabilities = dmQeTaskManager ? dmQeTaskManager->GetHostCapabilities(account.HostId) : 0;
    m_account = account;
    if (dmQeTaskManager) {
        dmQeTaskManager->RemovePlanningTask(-1);
        dmQeTaskManager->AddCommunityPlanningTask(account.Id, account.HostId, account.UserName, account.Password);
    }
    return true;
}

void TPvJSNSAccountManager::AddAnonymousPlanningTask()
{
    if (!dmQeTaskManager)
        return;
    const QString domain = QUrl(dmQeTaskManager->CommunityServiceAddress()).host();
    dmQeTaskManager->AddCommunityPlanningTask(-1, kCommunityHostId, domain, domain);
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
    // the saved account's notices replace everybody's
    if (dmQeTaskManager) {
        dmQeTaskManager->RemovePlanningTask(-1);
        dmQeTaskManager->AddCommunityPlanningTask(held.Id, held.HostId, held.UserName, held.Password);
    }
    return true;
}
