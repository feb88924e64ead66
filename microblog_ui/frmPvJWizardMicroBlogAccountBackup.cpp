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

// Placeholders until the backup, follow and share half is written: a stored account rests on the
// backup page and the other steps close the wizard.
void TfrmPvJWizardMicroBlogAccount::enterBackupOptions()
{
    stopAnimation();
    enterPage(kPageBackup);
}
void TfrmPvJWizardMicroBlogAccount::nextOnBackupPage(int) {}
void TfrmPvJWizardMicroBlogAccount::cancelChain() {}
void TfrmPvJWizardMicroBlogAccount::skipBackup()
{
    CloseWithCancel();
}
void TfrmPvJWizardMicroBlogAccount::finishStep()
{
    CloseWithOk();
}
void TfrmPvJWizardMicroBlogAccount::finish()
{
    Finished = true;
    CloseWithOk();
}
void TfrmPvJWizardMicroBlogAccount::runRefreshBoth() {}
void TfrmPvJWizardMicroBlogAccount::onFriendListComplete(const TPvLkMicroBlogRetriveFriendListCompleteRec&) {}
void TfrmPvJWizardMicroBlogAccount::onUserPictureDownloaded(std::int32_t) {}
void TfrmPvJWizardMicroBlogAccount::onFriendListProgress(std::int32_t) {}
void TfrmPvJWizardMicroBlogAccount::onBackupProgress(std::int32_t) {}
void TfrmPvJWizardMicroBlogAccount::onMessageBackupComplete(const TPvLkMicroBlogBackupMessageResultRec&) {}
void TfrmPvJWizardMicroBlogAccount::onFollowComplete(const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec&) {}
