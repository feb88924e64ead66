#include "app/PvJTaskHubSession.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "core/binder/PvJBinders.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvJWizardProxySetup.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "platform/MessageWindow.h"
#include "publishing/PvJBlogTaskController.h"
#include "publishing/dmPingProvider.h"
#include "system_service/PvLibRegEdit.h"
#include "task_hub/dmQeTaskManager.h"

pv::IntfPtr<IPvJProxySettingsStore> PvJNewProxySettingsStore()
{
    pv::IntfPtr<IPvEncryptUtil> encryption;
    try {
        BindEncryptUtil(encryption);
    } catch (...) {
        encryption = nullptr; // the store then answers that it cannot read: transfers go direct
    }
    return pv::makeIntf<TPvJRegistryProxyStore>(pv::makeIntf<TPvLibRegEdit>(), encryption);
}

namespace {

// A microblog job's target is its account. The stored jobs are listed before the accounts are
// loaded, so the account store answers while the loaded accounts do not know the id.
bool MicroBlogAccountOfJob(std::int32_t targetId, std::int32_t& accountId, QString& accountName)
{
    if (targetId <= 0)
        return false;
    QString name = dmMicroBlogAccount ? dmMicroBlogAccount->GetAccountName(targetId) : QString();
    if (name.isEmpty()) {
        IPvQjDBTask* task = dmQessikDB ? dmQessikDB->DBTask() : nullptr;
        if (!task)
            return false;
        TPvQjExecResultRec result;
        const QList<TPvLkMicroBlogAccountRec> accounts = task->MicroBlogAccount()->GetListAccounts(result);
        if (result.Failed)
            return false;
        for (const TPvLkMicroBlogAccountRec& account : accounts)
            if (account.AccountId == targetId)
                name = account.AccountName;
        if (name.isEmpty())
            return false;
    }
    accountId = targetId;
    accountName = name;
    return true;
}

// The controller through which the job list hears of renamed blog accounts.
TPvLkBlogListDataController* g_renameWatch = nullptr;

} // namespace

void PvJConnectTaskHub(TdmQeTaskManager& hub, const pv::IntfPtr<IPvJProxySettingsStore>& proxies)
{
    TdmQeTaskTaskMaintenance& jobs = hub.TaskMaintenance();
    jobs.SetAccountLookup([](std::uint16_t taskType, std::int32_t targetId, std::int32_t& accountId, QString& accountName) {
        if (taskType == 300 || taskType == 301)
            return MicroBlogAccountOfJob(targetId, accountId, accountName);
        if (taskType < 100 || taskType > 110 || !dmMyArticle)
            return false;
        accountId = dmMyArticle->MasterController().GetAccountIdOfBlogList(targetId);
        if (accountId == 0)
            return false;
        accountName = dmMyArticle->GetNodeName(accountId);
        return true;
    });
    jobs.SetPublishBlogListInfoLookup([](std::int32_t blogListId, TPvJPublishBlogListInfoRec& info) {
        if (dmMyArticle)
            dmMyArticle->MasterController().GetPublishBlogListInfo(blogListId, info);
    });
    // What the list raises on the main thread (a due job that could not start) shows as an error.
    jobs.Window().setReportCallback([](const QString&, const QString& message, int) { ShowErrorMessage(message); });
    jobs.SetPingServiceList([] {
        TPvJPingProviderInfoArray services;
        if (dmPingProvider && dmPingProvider->PingSettings.Enabled)
            dmPingProvider->GetShownProviders(services);
        return services;
    });
    // Jobs start again only as the publish controller agrees (it is created after the hub).
    jobs.SetConfirmRepublish([](TPvJPublishTargetInfoArray& targets, TPvJPublishBlogListInfoArray& infos, const QList<std::int32_t>& ids) {
        if (!PvJBlogTaskController)
            return true;
        TPvLkArticleToPostArray articles;
        for (const std::int32_t id : ids) {
            TPvLkArticleToPostRec article;
            article.ArticleId = id;
            articles.append(article);
        }
        return PvJBlogTaskController->ConfirmRepublish(targets, infos, articles);
    });
    if (dmOptions)
        dmOptions->OnUseTimeZone = [&hub](bool value) { hub.SetUseTimeZone(value); };
    hub.SetProxySettingsStore(proxies);
    TfrmPvJWizardProxySetup::SetDefaultStore(proxies);
    TfrmPvJWizardProxySetup::SetApplyProxySettingsHandler([&hub] { hub.ApplyProxySettings(); });
    hub.ApplyProxySettings();
    // The error details window comes later; until then details show as the error box's text.
    TPvJQeTaskError::SetErrorBoxHandler([](const QString& text) { ShowErrorMessage(text); });
}

void PvJDisconnectTaskHub(TdmQeTaskManager& hub)
{
    TPvJQeTaskError::SetErrorBoxHandler({});
    TfrmPvJWizardProxySetup::SetApplyProxySettingsHandler({});
    TfrmPvJWizardProxySetup::SetDefaultStore({});
    if (dmOptions)
        dmOptions->OnUseTimeZone = nullptr;
    hub.SetProxySettingsStore({});
    hub.TaskMaintenance().SetAccountLookup({});
    hub.TaskMaintenance().SetPublishBlogListInfoLookup({});
    hub.TaskMaintenance().Window().setReportCallback({});
    hub.TaskMaintenance().SetPingServiceList({});
    hub.TaskMaintenance().SetConfirmRepublish({});
}

void PvJConnectJobListNeighbours(TdmQeTaskManager& hub)
{
    TdmQeTaskTaskMaintenance& jobs = hub.TaskMaintenance();
    if (dmArticle) {
        // an entry whose post is being sent stays; a deleted entry takes its jobs along
        dmArticle->OnHasRunningPostJob = [&jobs](std::int64_t articleId) { return jobs.HasBlogTaskInProgress(std::int32_t(articleId)); };
        dmArticle->OnRemoveArticleJobs = [&jobs](std::int64_t articleId) { jobs.DeleteTasksOfSource(std::int32_t(articleId)); };
    }
    if (dmMyArticle) {
        dmMyArticle->OnRemoveJobsOfBlogList = [&jobs](int blogListId) { jobs.DeleteTasksOfTarget(blogListId); };
        g_renameWatch = dmMyArticle->NewBlogListDataController();
        g_renameWatch->OnAccountRenamed = [&jobs](int accountId, const QString& name) { jobs.AccountRenamed(accountId, name); };
    }
}

void PvJDisconnectJobListNeighbours()
{
    if (dmArticle) {
        dmArticle->OnHasRunningPostJob = nullptr;
        dmArticle->OnRemoveArticleJobs = nullptr;
    }
    if (dmMyArticle) {
        dmMyArticle->OnRemoveJobsOfBlogList = nullptr;
        if (g_renameWatch)
            dmMyArticle->FreeBlogListDataController(g_renameWatch);
    }
    g_renameWatch = nullptr;
}

void PvJStartTaskHubSession(TdmQeTaskManager& hub, const TdmQessikDB& db)
{
    hub.SetDatabaseToken(db.DBAuthenticateToken, db.Passkey);
    hub.LoadJobs(pv::IntfPtr<IPvQjDBTask>(db.DBTask()));
}
