#include "app/PvJTaskHubSession.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "core/binder/PvJBinders.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvJWizardProxySetup.h"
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

void PvJConnectTaskHub(TdmQeTaskManager& hub, const pv::IntfPtr<IPvJProxySettingsStore>& proxies)
{
    TdmQeTaskTaskMaintenance& jobs = hub.TaskMaintenance();
    jobs.SetAccountLookup([](std::uint16_t taskType, std::int32_t targetId, std::int32_t& accountId, QString& accountName) {
        // microblog accounts (300, 301) are not kept yet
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

void PvJStartTaskHubSession(TdmQeTaskManager& hub, const TdmQessikDB& db)
{
    hub.SetDatabaseToken(db.DBAuthenticateToken, db.Passkey);
    hub.LoadJobs(pv::IntfPtr<IPvQjDBTask>(db.DBTask()));
}
