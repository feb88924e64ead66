/*
 * Fills callback slots of lower modules with lambdas that run the blog account wizard or pass news
 * on to the lists of blog data. The wizard slots share one helper, which builds the wizard, runs
 * it modally and reports whether an account was saved; they differ in the mode number they pass.
 * Hooks that need a global data module test its pointer when they are called, so connecting may
 * come before those objects exist. Disconnecting empties the same slots.
 */
#include "app/PvJAppBlogAccounts.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "core/PvAmbrel.h"
#include "core/frmLoadDatabase.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/frmPvJMain.h"
#include "platform/MessageWindow.h"
#include "photos/dmImageUploadMethod.h"
#include "publishing/PvJBlogTemplateDownload.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/dmBlogPostMaintenance.h"
#include "publishing/dmBlogTemplate.h"
#include "publishing/framSelectBlogListTree.h"
#include "task_hub/dmQeTaskManager.h"

#include <QPointer>

namespace {

// One wizard run: created, run modally and freed on every path (an exception passes on after).
int runWizard(QWidget* owner, int mode, int accountId, const QString& text, bool& accountSaved)
{
    // Reset before anything can throw, so the caller never reads a stale true.
    accountSaved = false;
    // The QPointer turns null if the wizard is destroyed during its modal run, for example
    // together with its owner. That is why it is tested again before AccountSaved is read.
    QPointer<TfrmPvJWizardBlogAccount> wizard = new TfrmPvJWizardBlogAccount(owner);
    const TPvQjFormGuard<TfrmPvJWizardBlogAccount> free{wizard};
    const int result = wizard->Execute(mode, accountId, text);
    accountSaved = wizard && wizard->AccountSaved;
    return result;
}

TPvJSNSAccountManager* communityAccounts()
{
    return PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
}

bool communityServiceConfigured()
{
    return dmQeTaskManager && !dmQeTaskManager->CommunityServiceAddress().isEmpty();
}

void connectRunners()
{
    PvJBlogAccountWizardRunner() = runWizard;
    // Without the community service nobody can have an account there: say so instead of a wizard
    // that would fail at its first step.
    CommunityAccountSetupRunner() = [](QWidget* owner) {
        if (!communityServiceConfigured()) {
            ShowInfoMessage(QStringLiteral("The Velmoor account service is not configured."), owner);
            return 0;
        }
        // The caller gets just the wizard's result here, so the saved flag is dropped.
        bool saved = false;
        return runWizard(owner, 6, 0, QString(), saved);
    };
    // The sign-in window's community pages, for callers that hold the account record.
    TPvJSNSAccountManager::AccountSetupRunner() = [](TPvLkBlogAccountCompleteInfoRec& info) {
        return ShowCommunityAccountForm(info.Account) == kMrOk;
    };
    // The set-up panel of the blog-list trees: the personal web jotara once the community account
    // exists, else the community account first. A tree that saw an account saved shows it.
    TframSelectBlogListTree::SetupAccountRunner() = [](QWidget* owner, int) {
        // With an account the mode is 7 and the service address is not looked at. Without one the
        // mode is 6, which ends at the message while no address is set.
        const TPvJSNSAccountManager* accounts = communityAccounts();
        const int mode = accounts && accounts->HasAccount() ? 7 : 6;
        if (mode == 6 && !communityServiceConfigured()) {
            ShowInfoMessage(QStringLiteral("The Velmoor account service is not configured."), owner);
            return;
        }
        bool saved = false;
        // The wizard belongs to the tree's top-level window instead of the panel. The original
        // owner is still needed below, where the cast finds out whether it is a tree to refresh.
        runWizard(owner ? owner->window() : nullptr, mode, 0, QString(), saved);
        if (saved)
            if (auto* tree = dynamic_cast<TframSelectBlogListTree*>(owner))
                tree->RefreshData();
    };
    PvJSetBlogTemplateDownloader([](QWidget* owner, int accountId, int blogListId) {
        bool saved = false;
        // Any result other than kMrOk is reported as a cancel. The blog list id travels as text,
        // so id 42 reaches the wizard as "42".
        return runWizard(owner, 5, accountId, QString::number(blogListId), saved) == kMrOk ? kMrOk : kMrCancel;
    });
}

void disconnectRunners()
{
    PvJBlogAccountWizardRunner() = {};
    CommunityAccountSetupRunner() = {};
    TPvJSNSAccountManager::AccountSetupRunner() = {};
    TframSelectBlogListTree::SetupAccountRunner() = {};
    PvJSetBlogTemplateDownloader({});
}

// What the blog data and the account writer reach above themselves.
void connectHooks()
{
    // This is a reference to the shared hooks, so what is set here stays in force until the
    // disconnect assigns an empty struct.
    TPvLkBloggingDBHooks& hooks = TdmBloggingDB::Hooks();
    hooks.LoadBlogListCategories = [] {
        if (dmBlogListCategory)
            dmBlogListCategory->LoadCategories();
    };
    hooks.RemoveBlogTemplates = [](int accountId) {
        if (dmBlogTemplate)
            dmBlogTemplate->RemoveBlog(accountId);
    };
    hooks.LoadUploadTargets = [] {
        if (dmImageUploadMethod)
            dmImageUploadMethod->Refresh();
    };
    hooks.RefreshCommentStatistic = [](int blogListId) {
        if (dmBlogPostMaintenance)
            dmBlogPostMaintenance->RefreshCommentStatistic(blogListId);
    };
    hooks.GetBlogListPermalink = [](int blogListId) { return dmMyArticle ? dmMyArticle->GetPermalink(blogListId) : QString(); };
    hooks.RefreshMyArticles = [](bool send) {
        if (send)
            TfrmPvJMain::HiddenWindow().send(kMsgPublishCompleted, 0, 0);
        else
            TfrmPvJMain::HiddenWindow().post(kMsgPublishCompleted, 0, 0);
    };
    // The new template is flagged in both lists independently, so one missing module does not keep
    // the other from being updated.
    TdmCreateBlogAccount::TemplateSavedHook() = [](int blogListId) {
        if (dmBlogTemplate)
            dmBlogTemplate->SetTemplateExists(blogListId, true);
        if (dmMyArticle)
            dmMyArticle->SetTemplateExist(blogListId, true);
    };
}

} // namespace

void PvJConnectBlogAccounts()
{
    connectRunners();
    connectHooks();
}

void PvJDisconnectBlogAccounts()
{
    disconnectRunners();
    // The struct is emptied as a whole, so a hook added to connectHooks later is cleared without a
    // change here.
    TdmBloggingDB::Hooks() = {};
    TdmCreateBlogAccount::TemplateSavedHook() = {};
}
