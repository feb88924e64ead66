#include "microblog_ui/dmMicroBlogList.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

TdmMicroBlogList* dmMicroBlogList = nullptr;

// Skeleton: bodies come with the data module's work.
TPvLkNoteMicroBlogListDataController::TPvLkNoteMicroBlogListDataController(TdmMicroBlogList& source, bool shared) : m_source(source) {}
TPvLkNoteMicroBlogListDataController::~TPvLkNoteMicroBlogListDataController() {}
void TPvLkNoteMicroBlogListDataController::BeginUpdate() {}
void TPvLkNoteMicroBlogListDataController::EndUpdate() {}
void TPvLkNoteMicroBlogListDataController::GoFirst() {}
bool TPvLkNoteMicroBlogListDataController::LocateId(std::int32_t id) { return false; }
bool TPvLkNoteMicroBlogListDataController::LocateAccountList(std::int32_t accountId, int kind) { return false; }
std::int32_t TPvLkNoteMicroBlogListDataController::GetFocusedId() const { return 0; }
int TPvLkNoteMicroBlogListDataController::GetFocusedType() const { return 0; }
std::int32_t TPvLkNoteMicroBlogListDataController::GetFocusedAccountId() const { return 0; }
void TPvLkNoteMicroBlogListDataController::GetSelectedListInfo(TPvLkNoteMicroBlogListInfoRec& info) const {}
void TPvLkNoteMicroBlogListDataController::GetSelectedLists(TPvLkNoteMicroBlogListInfoArray& infos) {}
bool TPvLkNoteMicroBlogListDataController::HasAccounts() const { return false; }
bool TPvLkNoteMicroBlogListDataController::HasSchedule() const { return false; }
bool TPvLkNoteMicroBlogListDataController::IsSelected() const { return false; }
double TPvLkNoteMicroBlogListDataController::GetScheduleTime() const { return 0; }
void TPvLkNoteMicroBlogListDataController::ClearFilter() {}
void TPvLkNoteMicroBlogListDataController::ShowNothing() {}
void TPvLkNoteMicroBlogListDataController::ShowChildrenOf(std::int32_t pid) {}
void TPvLkNoteMicroBlogListDataController::ShowAccountsOnly() {}
void TPvLkNoteMicroBlogListDataController::ShowSelectedAccounts() {}
void TPvLkNoteMicroBlogListDataController::ShowAccount(std::int32_t id) {}
void TPvLkNoteMicroBlogListDataController::HideKinds(std::uint16_t kinds) {}
void TPvLkNoteMicroBlogListDataController::ShowStandard() {}
void TPvLkNoteMicroBlogListDataController::ToggleSelection() {}
void TPvLkNoteMicroBlogListDataController::SelectAll() {}
void TPvLkNoteMicroBlogListDataController::UnselectAll() {}
void TPvLkNoteMicroBlogListDataController::ClearSchedule() {}
void TPvLkNoteMicroBlogListDataController::SetSchedule(double time) {}
void TPvLkNoteMicroBlogListDataController::ApplySchedule(int mode, int intervalMinutes, double time) {}
void TPvLkNoteMicroBlogListDataController::SetTargets(const TPvJAccountWithScheduleInfoArray& targets) {}
void TPvLkNoteMicroBlogListDataController::ResetTargets() {}
void TPvLkNoteMicroBlogListDataController::UpdateNewMessageCounts(std::int32_t accountId, int unread) {}
void TPvLkNoteMicroBlogListDataController::SetUserAtAccount(const QString& user) {}
void TPvLkNoteMicroBlogListDataController::DeleteCurrent() {}
TPvLkMicroBlogFocusedFriendDataController::TPvLkMicroBlogFocusedFriendDataController(TdmMicroBlogList& source) : m_source(source) {}
TPvLkMicroBlogFocusedFriendDataController::~TPvLkMicroBlogFocusedFriendDataController() {}
void TPvLkMicroBlogFocusedFriendDataController::ShowAccount(std::int32_t accountId) {}
bool TPvLkMicroBlogFocusedFriendDataController::SelectFriend(std::int32_t id) { return false; }
bool TPvLkMicroBlogFocusedFriendDataController::SelectFriendFilter(std::int32_t id, TPvLkMicroBlogFocusFriendFilterInfoRec& filter) { return false; }
void TPvLkMicroBlogFocusedFriendDataController::GetFocusedFilter(TPvLkMicroBlogFocusFriendFilterInfoRec& filter) const {}
void TPvLkMicroBlogFocusedFriendDataController::RemoveFocused() {}
TdmMicroBlogList::TdmMicroBlogList() {}
TdmMicroBlogList::~TdmMicroBlogList() {}
void TdmMicroBlogList::LoadLists() {}
void TdmMicroBlogList::AddAccountListNodes(const TPvLkMicroBlogAccountRec& account) {}
void TdmMicroBlogList::UpdateAccountNodes(const TPvLkMicroBlogAccountRec& account, bool relocate) {}
void TdmMicroBlogList::RemoveAccountNodes(std::int32_t accountId) {}
void TdmMicroBlogList::LoadFocusedFriends(const TPvLkMicroBlogFocusFriendInfoArray& infos, bool withPictures) {}
int TdmMicroBlogList::RegisterFriendIcon(const QString& userId, std::int32_t accountId, const QByteArray& picture) { return 0; }
bool TdmMicroBlogList::FindCachedFriendIcon(const QString& userId, std::int32_t accountId, int& index) const { return false; }
void TdmMicroBlogList::SetFriendIconAsync(const QString& userId, std::int32_t accountId, const QByteArray& picture) {}
std::int32_t TdmMicroBlogList::GetMessageFilterId(std::int32_t accountId) const { return 0; }
void TdmMicroBlogList::SetMessageFilterId(std::int32_t accountId, std::int32_t id) {}
TPvLkNoteMicroBlogListDataController* TdmMicroBlogList::CreateListController(bool shared) { return nullptr; }
void TdmMicroBlogList::ReleaseListController(TPvLkNoteMicroBlogListDataController* controller) {}
TPvLkMicroBlogFocusedFriendDataController* TdmMicroBlogList::CreateFocusedFriendController() { return nullptr; }
void TdmMicroBlogList::ReleaseFocusedFriendController(TPvLkMicroBlogFocusedFriendDataController* controller) {}
void TdmMicroBlogList::BeginUpdateAll() {}
void TdmMicroBlogList::EndUpdateAll() {}
