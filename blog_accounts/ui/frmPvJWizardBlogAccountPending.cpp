/*
 * Gives part of the wizard class's methods empty bodies, so that the class links and its callers
 * can run. The void steps do nothing and leave pages, fields and task state as they are; the two
 * page handlers return false whatever page number they get. Defining one of these methods a second
 * time breaks the link, so an entry must go in the same change that adds its body.
 */
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"

// Steps other files of the class fill in; each entry goes when its real body lands.

// frmPvJWizardBlogAccountConfigure
void TfrmPvJWizardBlogAccount::ShowMainPage() {}
bool TfrmPvJWizardBlogAccount::NextConfigurePage(int) { return false; }
bool TfrmPvJWizardBlogAccount::BackConfigurePage(int) { return false; }
void TfrmPvJWizardBlogAccount::ShowAccountsPage(bool) {}
void TfrmPvJWizardBlogAccount::LoadAccount() {}
void TfrmPvJWizardBlogAccount::VerifyCredentials() {}
void TfrmPvJWizardBlogAccount::SaveConfiguration() {}
void TfrmPvJWizardBlogAccount::ShowSignIn() {}
void TfrmPvJWizardBlogAccount::ShowChangePassword() {}
void TfrmPvJWizardBlogAccount::VerifyCommunityAccount(bool) {}
void TfrmPvJWizardBlogAccount::DoGetUserInfoComplete(const TPvJQeTaskGetUserInfoCompleteRec&) {}
void TfrmPvJWizardBlogAccount::DoSignUpComplete(const TPvJSignupSNSAccountCompleteInfoRec&) {}
void TfrmPvJWizardBlogAccount::DoCreateBlogComplete(const TPvJCreateSNSAccountBlogCompleteInfoRec&) {}
void TfrmPvJWizardBlogAccount::ShowCommunityBlogs(bool) {}
void TfrmPvJWizardBlogAccount::ShowNewWebJotaraPage() {}
void TfrmPvJWizardBlogAccount::RebuildCommunityAccount() {}
void TfrmPvJWizardBlogAccount::DeleteFocusedAccount() {}
void TfrmPvJWizardBlogAccount::ProcessConfigureBlogLists() {}
