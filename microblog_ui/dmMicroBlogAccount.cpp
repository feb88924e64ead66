#include "microblog_ui/dmMicroBlogAccount.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

TdmMicroBlogAccount* dmMicroBlogAccount = nullptr;

std::recursive_mutex& PvMicroBlogProvidersLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& PvMicroBlogAccountsLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Skeleton: bodies come with the data module's work.
TdmMicroBlogAccount::TdmMicroBlogAccount() {}
TdmMicroBlogAccount::~TdmMicroBlogAccount() {}
void TdmMicroBlogAccount::LoadData() {}
void TdmMicroBlogAccount::LoadProviders() {}
void TdmMicroBlogAccount::AddProvider(const TPvLkMicroBlogServerInfoRec& serverInfo) {}
void TdmMicroBlogAccount::LoadAccountRows() {}
void TdmMicroBlogAccount::AddOrUpdateAccountRow(const TPvLkMicroBlogAccountRec& account) {}
void TdmMicroBlogAccount::GetAccount(std::int32_t accountId, bool withServerInfo, TPvLkMicroBlogAccountRec& account) {}
bool TdmMicroBlogAccount::GetAccountLogin(std::int32_t accountId, QString& userId, QString& password, QString& displayName, QString& username) { return false; }
QString TdmMicroBlogAccount::GetAccountName(std::int32_t accountId) { return {}; }
std::int32_t TdmMicroBlogAccount::GetAccountHostId(std::int32_t accountId) { return 0; }
void TdmMicroBlogAccount::GetAccountServerInfo(std::int32_t accountId, TPvLkMicroBlogServerInfoRec& serverInfo) {}
std::int32_t TdmMicroBlogAccount::GetAccountFollowerCount(std::int32_t accountId) { return 0; }
bool TdmMicroBlogAccount::FindAccountByUser(const QString& username, std::int32_t hostId) { return false; }
bool TdmMicroBlogAccount::FindAccountByName(const QString& accountName, std::int32_t& accountId) { return false; }
bool TdmMicroBlogAccount::HasAccounts() { return false; }
std::int32_t TdmMicroBlogAccount::GetCurrentAccountId() { return 0; }
QString TdmMicroBlogAccount::GetCurrentAccountName() { return {}; }
bool TdmMicroBlogAccount::UpdateAccount(TPvLkMicroBlogAccountRec& account, QString* errorText) { return false; }
bool TdmMicroBlogAccount::DeleteAccount(std::int32_t accountId, QString* errorText) { return false; }
bool TdmMicroBlogAccount::DeleteCurrentAccount(QString* errorText) { return false; }
bool TdmMicroBlogAccount::UpdateFollowerCount(std::int32_t accountId, std::int32_t count) { return false; }
bool TdmMicroBlogAccount::FollowerCountDiffers(std::int32_t accountId, std::int32_t count) { return false; }
void TdmMicroBlogAccount::GetServerInfo(std::int32_t providerId, TPvLkMicroBlogServerInfoRec& serverInfo) {}
int TdmMicroBlogAccount::GetReplyNameType(std::int32_t providerId) { return 0; }
void TdmMicroBlogAccount::GetRetweetSupport(std::int32_t providerId, TPvJMicroblogRetweetSupportRec& support) {}
int TdmMicroBlogAccount::GetAccountReplyNameType(std::int32_t accountId) { return 0; }
void TdmMicroBlogAccount::GetAccountRetweetSupport(std::int32_t accountId, TPvJMicroblogRetweetSupportRec& support) {}
int TdmMicroBlogAccount::GetProviderIconIndex(std::int32_t providerId) { return 0; }
std::int32_t TdmMicroBlogAccount::GetCurrentProviderId() { return 0; }
QString TdmMicroBlogAccount::GetCurrentProviderName() { return {}; }
void TdmMicroBlogAccount::GetCurrentServerInfo(TPvLkMicroBlogServerInfoRec& serverInfo) {}
void TdmMicroBlogAccount::FirstProvider() {}
bool TdmMicroBlogAccount::LocateProvider(std::int32_t providerId) { return false; }
QString TdmMicroBlogAccount::GetOfficialAccountName(std::int32_t providerId) { return {}; }
bool TdmMicroBlogAccount::DeletePostArchive(std::int32_t accountId, const TPvQjIntArray& posts, int flag) { return false; }
std::int32_t TdmMicroBlogAccount::MarkPostDeletedOnline(std::int32_t accountId, const TPvQjIntArray& posts) { return 0; }
bool TdmMicroBlogAccount::SaveUserPicture(std::int32_t accountId, const QString& serverUserId, const QByteArray& picture) { return false; }
bool TdmMicroBlogAccount::DeleteFriend(std::int32_t accountId, const QString& serverUserId) { return false; }
std::int32_t TdmMicroBlogAccount::AddFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user) { return 0; }
int TdmMicroBlogAccount::SetFocusState(std::int32_t accountId, const QString& serverUserId, bool focused, int listKind) { return 0; }
void TdmMicroBlogAccount::SetListLatestIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate) {}
std::int32_t TdmMicroBlogAccount::AddFocusedFriend(TPvLkMicroBlogFriendRec& user, int flag) { return 0; }
std::int32_t TdmMicroBlogAccount::FindNoteOfPost(std::int32_t accountId, const QString& serverPostId) { return 0; }
QByteArray TdmMicroBlogAccount::LoadUserPicture(std::int32_t accountId, const QString& serverUserId) { return {}; }
bool TdmMicroBlogAccount::SaveUserDetail(std::int32_t accountId, const TPvLkMicroBlogFriendRec& user) { return false; }
void TdmMicroBlogAccount::RefreshFocusFriendCounts(TPvLkMicroBlogFocusFriendDataController& controller, bool byListKind) {}
pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TdmMicroBlogAccount::store(QString* passkey) { return {}; }
