/*
 * Gives lower modules their way to the blog groups: the wizard command, a factory for the
 * blog-list pane, a community visibility hook and the rename test of kind 7. Apart from the
 * factory, the callbacks check their global module when called; a missing one yields 0, no action
 * or "not a duplicate".
 */
#include "app/PvJAppBlogGroups.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/frmPvJDlgRename.h"
#include "main_window/dmMainFunction.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/dmBlogPostSetup.h"
#include "publishing/framBlogListView.h"

void PvJConnectBlogGroups()
{
    TdmMainFunction::BlogGroupWizardRunner() = [](QWidget* owner) {
        return dmBlogListProfile ? dmBlogListProfile->RunProfileWizard(owner) : 0;
    };
    PvJBlogListViewPaneFactory() = []() -> IPvQjBlogListViewPane* { return new TframBlogListView(); };
    // Only one field of the shared hooks struct is set here, so the disconnect clears that field
    // and leaves the others alone.
    TPvLkBlogListDataController::AccountAddedHooks().SaveCommunityVisibility = [](const QList<std::int64_t>& ids) {
        if (dmBlogListProfile)
            dmBlogListProfile->SaveCommunityVisibility(ids);
    };
    TfrmPvJDlgRename::SetDuplicateTest(7, {[](std::int64_t, const QString& name) { return dmBlogPostSetup && dmBlogPostSetup->NameExists(name); },
                                           QStringLiteral("Blog group name existed. Please try another name.")});
}

void PvJDisconnectBlogGroups()
{
    TdmMainFunction::BlogGroupWizardRunner() = {};
    PvJBlogListViewPaneFactory() = {};
    TPvLkBlogListDataController::AccountAddedHooks().SaveCommunityVisibility = {};
    TfrmPvJDlgRename::SetDuplicateTest(7, {});
}
