/*
 * Reads the community account and the community option from the open database and passes both on:
 * the account to the task manager as a planning task, the option to the observers attached to the
 * subject. When no account can be read, a task under account -1 is planned instead, and a later
 * successful load removes it. The account kept in m_account also feeds the invitation address and
 * the record given to the set-up runner.
 */
#include "blog_accounts/PvJSNSAccountManager.h"

#include "core/db/dmQessikDB.h"
#include "task_hub/dmQeTaskManager.h"

#include <QUrl>

namespace {

constexpr int kCommunityAccount = 1;
const QString kEnabledOption = QStringLiteral("ENABLE_WEB_JOTARA");

IPvQjDBTask* communityStore()
{
    // A closed database gives null just as a missing one does, so callers need a single test.
    return dmQessikDB && dmQessikDB->isConnected() ? dmQessikDB->DBTask() : nullptr;
}

// The configured community service address; empty while the service is not configured.
QUrl communityAddress()
{
    return dmQeTaskManager ? QUrl(dmQeTaskManager->CommunityServiceAddress()) : QUrl();
}

} // namespace

TPvJSNSAccountManager::TPvJSNSAccountManager() = default;
TPvJSNSAccountManager::~TPvJSNSAccountManager() = default;

std::uint8_t TPvJSNSAccountManager::LoadEnabledOption(bool skipRead)
{
    std::uint8_t value = 1;
    if (!skipRead) {
        if (IPvQjDBTask* task = communityStore()) {
            TPvQjExecResultRec r;
            task->Options()->GetByteOption(kEnabledOption, value, 1, r);
            // A failed read counts as on, whatever the call left in value.
            if (r.Failed)
                value = 1;
        }
    }
    // Observers are told even when nothing was read; they then get the default 1.
    ApplyEnabled(value);
    return value;
}

void TPvJSNSAccountManager::ApplyEnabled(std::uint8_t value)
{
    OptionApplied = true;
    m_subject.Apply(value);
}

bool TPvJSNSAccountManager::LoadAccount(bool withResult)
{
    TPvQjBlogAccountInfoRec account;
    bool loaded = false;
    if (IPvQjDBTask* task = communityStore()) {
        if (withResult) {
            TPvQjExecResultRec r;
            // an account that is not stored is no success either: the notices stay everybody's
            loaded = task->BlogAccount()->GetAccount(kCommunityAccount, dmQessikDB->Passkey, account, r) && !r.Failed;
        } else {
            loaded = task->BlogAccount()->FindAccount(kCommunityAccount, account);
        }
    }
    if (!loaded) {
        AddAnonymousPlanningTask();
        return false;
    }
    account.HostCapabilities = dmQeTaskManager ? dmQeTaskManager->GetHostCapabilities(account.HostId) : account.HostCapabilities;
    m_account = account;
    if (dmQeTaskManager) {
        // The task for everybody goes first, or it would stay planned beside the account's own.
        dmQeTaskManager->RemovePlanningTask(-1);
        dmQeTaskManager->AddCommunityPlanningTask(account.Id, account.HostId, account.UserName, account.Password);
    }
    return true;
}

void TPvJSNSAccountManager::AddAnonymousPlanningTask()
{
    if (!dmQeTaskManager)
        return;
    const QString domain = communityAddress().host();
    dmQeTaskManager->AddCommunityPlanningTask(-1, kCommunityHostId, domain, domain);
}

void TPvJSNSAccountManager::GetInviteURL(QString& url) const
{
    url.clear();
    const QUrl service = communityAddress();
    if (service.host().isEmpty())
        return;
    QUrl invite;
    // Only http is kept as it is; a different or missing scheme becomes https.
    invite.setScheme(service.scheme() == QLatin1String("http") ? QStringLiteral("http") : QStringLiteral("https"));
    invite.setHost(service.host());
    invite.setPort(service.port());
    invite.setPath(QStringLiteral("/pv_invite.php"));
    // the key is the user's own text: every character outside the unreserved set is encoded
    invite.setQuery(QStringLiteral("u=") + QString::fromLatin1(QUrl::toPercentEncoding(m_account.UserKey)), QUrl::StrictMode);
    // FullyEncoded keeps the escapes made above: a key "a&b" stays "a%26b" and cannot start a
    // second parameter.
    url = invite.toString(QUrl::FullyEncoded);
}

bool TPvJSNSAccountManager::RunAccountSetup(TPvLkBlogAccountCompleteInfoRec& info)
{
    // Without a held account only the id is reset; the caller's other account fields reach the
    // runner unchanged.
    info.Account.Id = 0;
    if (HasAccount())
        info.Account = m_account;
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
    // Detached before it is deleted, so that the subject is not left with a dangling pointer.
    m_subject.Detach(observer);
    delete observer;
}

void TPvJSNSAccountUpdateSubject::Apply(std::uint8_t value)
{
    // Stored before Notify, because UpdateObserver reads the value from m_value.
    m_value = value;
    Notify();
}

void TPvJSNSAccountUpdateSubject::UpdateObserver(TPvJObserver* observer)
{
    // The cast is unchecked, so only TPvJSNSAccountUpdateObserver objects may be attached to this
    // subject.
    static_cast<TPvJSNSAccountUpdateObserver*>(observer)->Update(m_value);
}
