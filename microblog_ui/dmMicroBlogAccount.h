#pragma once
// The microblog services the program can use (providers) and the user's microblog accounts.
// Created by the start-up sequence without owner, loaded after sign-in. The hub reads accounts from
// the microblog manager's worker threads, so both row sets are guarded by locks (never held
// together). The secrets (password, token, token secret, application secret) never enter the row
// set that views bind: they sit in a per-account map under the accounts lock.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvQjDataClasses.h"
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// What the notes module keeps per shown account.
struct TPvJMicroblogRetweetSupportRec {
    bool SupportRetweetAPI = false;
    bool SupportCommentOnRetweet = false;
    bool CommentInRetweet = false;
    bool SenderInOriginalRetweet = false;
    bool SupportRetweetOwnMessage = false;
};

class TdmMicroBlogAccount {
public:
    TdmMicroBlogAccount();
    ~TdmMicroBlogAccount();
    TdmMicroBlogAccount(const TdmMicroBlogAccount&) = delete;
    TdmMicroBlogAccount& operator=(const TdmMicroBlogAccount&) = delete;

    // ---- loading (main thread, after sign-in)
    void LoadData();
    // The start-up sequence's name for LoadData.
    void LoadAccounts() { LoadData(); }
    void LoadProviders();
    void AddProvider(const TPvLkMicroBlogServerInfoRec& serverInfo);
    void LoadAccountRows();

    // ---- accounts
    void AddOrUpdateAccountRow(const TPvLkMicroBlogAccountRec& account);
    // An unknown id leaves the record unchanged.
    void GetAccount(std::int32_t accountId, bool withServerInfo, TPvLkMicroBlogAccountRec& account);
    bool GetAccountLogin(std::int32_t accountId, QString& userId, QString& password, QString& displayName, QString& username);
    QString GetAccountName(std::int32_t accountId);
    std::int32_t GetAccountHostId(std::int32_t accountId);
    void GetAccountServerInfo(std::int32_t accountId, TPvLkMicroBlogServerInfoRec& serverInfo);
    std::int32_t GetAccountFollowerCount(std::int32_t accountId);
    bool FindAccountByUser(const QString& username, std::int32_t hostId);
    // The same, with the id of the account found (0 when none).
    bool FindAccountByUser(const QString& username, std::int32_t hostId, std::int32_t& accountId);
    bool FindAccountByName(const QString& accountName, std::int32_t& accountId);
    bool HasAccounts();
    std::int32_t GetCurrentAccountId();
    QString GetCurrentAccountName();
    // False with the store's reason in errorText when refused; nothing changes then.
    bool UpdateAccount(TPvLkMicroBlogAccountRec& account, QString* errorText = nullptr);
    bool DeleteAccount(std::int32_t accountId, QString* errorText = nullptr);
    bool DeleteCurrentAccount(QString* errorText = nullptr);
    bool UpdateFollowerCount(std::int32_t accountId, std::int32_t count);
    bool FollowerCountDiffers(std::int32_t accountId, std::int32_t count);

    // ---- providers
    void GetServerInfo(std::int32_t providerId, TPvLkMicroBlogServerInfoRec& serverInfo);
    int GetReplyNameType(std::int32_t providerId);
    void GetRetweetSupport(std::int32_t providerId, TPvJMicroblogRetweetSupportRec& support);
    int GetAccountReplyNameType(std::int32_t accountId);
    void GetAccountRetweetSupport(std::int32_t accountId, TPvJMicroblogRetweetSupportRec& support);
    int GetProviderIconIndex(std::int32_t providerId);
    std::int32_t GetCurrentProviderId();
    QString GetCurrentProviderName();
    void GetCurrentServerInfo(TPvLkMicroBlogServerInfoRec& serverInfo);
    void FirstProvider();
    bool LocateProvider(std::int32_t providerId);
    QString GetOfficialAccountName(std::int32_t providerId);

    // ---- pass-throughs to the microblog-account store
    bool DeletePostArchive(std::int32_t accountId, const TPvQjIntArray& posts, int flag);
    std::int32_t MarkPostDeletedOnline(std::int32_t accountId, const TPvQjIntArray& posts);
    bool SaveUserPicture(std::int32_t accountId, const QString& serverUserId, const QByteArray& picture);
    bool DeleteFriend(std::int32_t accountId, const QString& serverUserId);
    std::int32_t AddFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user);
    void SaveFriends(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& friends,
                     TPvLkMicroBlogFriendArray& newFriends);
    // The count of stored messages of the user (list kind as the store counts it).
    int SetFocusState(std::int32_t accountId, const QString& serverUserId, bool focused, int listKind);
    void SetListLatestIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate);
    // The new focused user's id goes into user.Id; with a positive id and a 16x16 picture the list
    // tree's nodes of that user get it.
    std::int32_t AddFocusedFriend(TPvLkMicroBlogFriendRec& user, int flag);
    std::int32_t FindNoteOfPost(std::int32_t accountId, const QString& serverPostId);
    QByteArray LoadUserPicture(std::int32_t accountId, const QString& serverUserId);
    bool SaveUserDetail(std::int32_t accountId, const TPvLkMicroBlogFriendRec& user);

    // ---- requests
    void RequestDeleteStatus(const QString& serverPostId, std::uint8_t messageType, bool messageOnly, bool archiveOnly, bool ownPost,
                             std::int32_t accountId);
    void RefreshFocusFriendCounts(TPvLkMicroBlogFocusFriendDataController& controller, bool byListKind);

    // ---- wizards (dmMicroBlogAccountWizards.cpp)
    // Follows (Follow true) or stops following the friend of friend.AccountId; without the friend's
    // service user id the wizard asks for the user name. True when the wizard ended with OK.
    bool ShowFollowWizard(bool Follow, const TPvLkMicroBlogFriendRec& Friend);
    bool ShowFollowWizardForAccount(std::int32_t AccountId, bool Follow);
    // Refreshes the following list (Following) or the follower list of the account with pictures;
    // true when it ended with OK.
    bool ShowBackupWizard(std::int32_t AccountId, bool Following);

    // Fired after a follower count was stored.
    std::function<void(std::int32_t accountId, std::int32_t count)> OnFollowerCountChanged;
    // Fired after accounts were loaded, or one was stored or deleted (main thread).
    std::function<void()> OnAccountsChanged;

    // The store (the session's main database-task instance unless set, as tests do) and, with it,
    // the passkey its secrets are sealed with.
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> Store;
    QString StorePasskey;

    std::shared_ptr<pv::DataTable> cdsMicroBlogServiceProviderTable;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogServiceProvider;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogServiceProviderProcess;
    std::shared_ptr<pv::DataTable> cdsMicroBlogAccountTable;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogAccount;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogAccountClone;

private:
    struct Secrets {
        QString Password;
        QString Token;
        QString TokenSecret;
        QString PrivateKey;
    };
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store(QString* passkey = nullptr);

    QHash<std::int32_t, Secrets> m_secrets; // under AccountsLock
};

// Process-wide locks of the two row sets.
std::recursive_mutex& PvMicroBlogProvidersLock();
std::recursive_mutex& PvMicroBlogAccountsLock();

// Set while the object exists.
extern TdmMicroBlogAccount* dmMicroBlogAccount;
