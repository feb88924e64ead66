#pragma once
// Inside the account wizard: building its pages and the texts and addresses its pages share.
#include "core/ui/frmPvQjWizard.h"

#include <QString>

class TfrmPvJWizardBlogAccount;

// Builds pages 1 to 31 (page 0 is the wizard's first sheet) with every control of the class.
void PvJBuildBlogAccountPages(TfrmPvJWizardBlogAccount& wizard);

// A page's header texts with the usual buttons: Back enabled, "&Next", "&Cancel", all visible.
TPvQjPageInfoRec PvJBlogAccountPageInfo(int page);

// The supported-services page of the maker's site ([Services] HomePageAddress + "/pv_go.php?t=bsp");
// empty when no home page is configured.
QString PvJSupportedServicesAddress();
// The support mailbox ([Services] SupportMailAddress); empty when not configured.
QString PvJSupportMailAddress();
// The community service's blog domain (the host of its configured address); empty when none.
QString PvJCommunityDomain();
