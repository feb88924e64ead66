#include "blog_accounts/PvJSNSAccountManager.h"

#include "blog_accounts/PvQjBlogAccountStore.h"
#include "core/db/dmQessikDB.h"
#include "task_hub/dmQeTaskManager.h"

#include <QUrl>

// Least bodies until the manager is completed.
TPvJSNSAccountManager::TPvJSNSAccountManager() = default;
TPvJSNSAccountManager::~TPvJSNSAccountManager() = default;
std::uint8_t TPvJSNSAccountManager::LoadEnabledOption(bool) { ApplyEnabled(1); return 1; }
void TPvJSNSAccountManager::ApplyEnabled(std::uint8_t value) { OptionApplied = true; m_subject.Apply(value); }
void TPvJSNSAccountManager::GetInviteURL(QString& url) const { url.clear(); }
bool TPvJSNSAccountManager::RunAccountSetup(TPvLkBlogAccountCompleteInfoRec& info)
{
    return AccountSetupRunner() && AccountSetupRunner()(info);
}
std::function<bool(TPvLkBlogAccountCompleteInfoRec&)>& TPvJSNSAccountManager::AccountSetupRunner()
{
    static std::function<bool(TPvLkBlogAccountCompleteInfoRec&)> runner;
    return runner;
}
TPvJSNSAccountUpdateObserver* TPvJSNSAccountManager::CreateObserver()
{
    auto* o = new TPvJSNSAccountUpdateObserver;
    m_subject.Attach(o);
    return o;
}
void TPvJSNSAccountManager::FreeObserver(TPvJSNSAccountUpdateObserver* observer)
{
    m_subject.Detach(observer);
    delete observer;
}
void TPvJSNSAccountUpdateSubject::Apply(std::uint8_t value)
{
    m_value = value;
    Notify();
}
void TPvJSNSAccountUpdateSubject::UpdateObserver(TPvJObserver* observer)
{
    static_cast<TPvJSNSAccountUpdateObserver*>(observer)->Update(m_value);
}

bool TPvJSNSAccountManager::LoadAccount(bool withResult)
{
    (void)withResult; // both stored layouts are read the same way here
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
