// The microblog account wizard after a new account was stored: the backup chain of friends,
// followers and messages, following the program's own account, and the share status on Finish.
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"

void TfrmPvJWizardMicroBlogAccount::buildBackupPages()
{
    cxtsAccountSummary = new QWidget;
    AddPage(cxtsAccountSummary);
    cxtsDownloadFriendsSkipOrNext = new QWidget;
    AddPage(cxtsDownloadFriendsSkipOrNext);
    cxtsFollowUs = new QWidget;
    AddPage(cxtsFollowUs);
}
