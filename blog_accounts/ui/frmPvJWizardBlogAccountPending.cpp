#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"

// Steps other files of the class fill in; each entry goes when its real body lands.

// frmPvJWizardBlogAccountDiscovery
bool TfrmPvJWizardBlogAccount::CheckBlogHomepage() { return false; }
void TfrmPvJWizardBlogAccount::LookUpBlogHomepage() {}
void TfrmPvJWizardBlogAccount::ShowAccountDetails(bool) {}
bool TfrmPvJWizardBlogAccount::CheckAccountDetails() { return false; }
bool TfrmPvJWizardBlogAccount::IsAccountAlreadySetUp(int, const QString&) { return false; }
void TfrmPvJWizardBlogAccount::SignIn() {}
void TfrmPvJWizardBlogAccount::StartSignIn(std::uint8_t) {}
void TfrmPvJWizardBlogAccount::RequestBlogLists(int, std::uint8_t) {}
bool TfrmPvJWizardBlogAccount::CheckEndPoint() { return false; }
void TfrmPvJWizardBlogAccount::ShowEndPointPage() {}
QString TfrmPvJWizardBlogAccount::GetBlogHostPath(bool) const { return {}; }
void TfrmPvJWizardBlogAccount::FillEndPoint(const QString&, int, const QString&, bool) {}
void TfrmPvJWizardBlogAccount::StartAutomatedTest() {}
void TfrmPvJWizardBlogAccount::ValidateCommonServer() {}
void TfrmPvJWizardBlogAccount::DoAutoDiscoveryStart() {}
void TfrmPvJWizardBlogAccount::DoRSDComplete(const TPvLkQeTaskRSDCompleteRec&) {}
void TfrmPvJWizardBlogAccount::DoBlogHomepageUnreachable() {}
void TfrmPvJWizardBlogAccount::DoAutomatedTestStart(const TPvLkRuleTaskValueRec&) {}
void TfrmPvJWizardBlogAccount::DoApiTestStart() {}
void TfrmPvJWizardBlogAccount::DoAutomatedTestProgress(std::int32_t) {}
void TfrmPvJWizardBlogAccount::DoAutomatedTestComplete(const TPvLkAutomatedTestCompleteRec&) {}
void TfrmPvJWizardBlogAccount::DoAutomatedTestResult(const TPvLkRuleTaskValueRec&) {}
void TfrmPvJWizardBlogAccount::DoApiLinkInvalid() {}
void TfrmPvJWizardBlogAccount::DoCustomHostSaved(const TPvLkQeTaskCustomHostSaveResultRec&) {}

// frmPvJWizardBlogAccountSignIn
void TfrmPvJWizardBlogAccount::PrepareWebLogin() {}
void TfrmPvJWizardBlogAccount::RequestToken() {}
void TfrmPvJWizardBlogAccount::DoWebAuthComplete(const TPvJQeTaskBlogAccountWebAuthCompleteInfoRec&) {}
void TfrmPvJWizardBlogAccount::DoGetTokenComplete(const TPvJQeTaskBlogAccountGetTokenCompleteInfoRec&) {}
void TfrmPvJWizardBlogAccount::DoGetBlogListsComplete(const TPvJCommunityBlogListCompleteRec&) {}
void TfrmPvJWizardBlogAccount::ProcessBlogLists() {}
bool TfrmPvJWizardBlogAccount::SaveAccount(bool) { return false; }
void TfrmPvJWizardBlogAccount::LoadAccountBlogLists() {}
void TfrmPvJWizardBlogAccount::DownloadNextTemplate() {}
void TfrmPvJWizardBlogAccount::TemplatesDone(bool) {}
void TfrmPvJWizardBlogAccount::DoBlogTaskProgress(std::int32_t, std::int32_t) {}
void TfrmPvJWizardBlogAccount::DoGetTemplateComplete(const TPvLkQeTaskGetTemplateResultRec&) {}
void TfrmPvJWizardBlogAccount::StartBackup(const TPvLkSelectedBlogListInfoArray&) {}
void TfrmPvJWizardBlogAccount::DoImportSectionBegin(std::int32_t, std::uint8_t) {}
void TfrmPvJWizardBlogAccount::DoImportBlogBegin(std::int32_t) {}
void TfrmPvJWizardBlogAccount::DoImportItemDone() {}
void TfrmPvJWizardBlogAccount::DoImportProgress(std::int32_t) {}
void TfrmPvJWizardBlogAccount::DoBlogListBackupFailed(const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec&) {}
void TfrmPvJWizardBlogAccount::DoImportComplete(const TPvLkImportPostCompleteRec&) {}
void TfrmPvJWizardBlogAccount::ShowBlogListPage(std::uint8_t) {}
void TfrmPvJWizardBlogAccount::ShowStoragePage(int) {}
void TfrmPvJWizardBlogAccount::ShowStorageIntroPage() {}
void TfrmPvJWizardBlogAccount::ShowPreviewPage() {}
void TfrmPvJWizardBlogAccount::ShowBackupPage() {}
void TfrmPvJWizardBlogAccount::BlogListPageNext() {}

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
