#pragma once
// One page-wise loaded list of microblog users of an account (the people it follows, its
// followers, or a search result) with the account's following and follower totals. Not shared:
// every view that needs its own list makes one. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

namespace PvMicroBlogFriendList {
inline constexpr int Following = 2; // friend type of LoadFriends: the people the account follows
inline constexpr int Followers = 3; // its followers
inline constexpr int DefaultPageSize = 20;
} // namespace PvMicroBlogFriendList

class TdmMicroBlogFriends {
public:
    TdmMicroBlogFriends();
    ~TdmMicroBlogFriends();
    TdmMicroBlogFriends(const TdmMicroBlogFriends&) = delete;
    TdmMicroBlogFriends& operator=(const TdmMicroBlogFriends&) = delete;

    // One more page (from the start with reset); the current row stays where it was (the first row
    // after a reset). total: the account's stored total of that type; loaded: rows now held.
    // A store failure raises its message.
    void LoadFriends(std::int32_t accountId, int friendType, int pageSize, bool reset, int& total, int& loaded,
                     bool refreshTotals = false);
    // Users with a user name and a display name only; true when any is listed.
    bool FindFriends(std::int32_t accountId, const QString& text, bool all);
    // Located by "ServerUserId;HostId": edited, else appended.
    void AddOrUpdateFriendRow(const TPvLkMicroBlogFriendRec& user);
    // Id 0 in the record when absent; pictures are not copied.
    void GetFriendById(std::int32_t id, TPvLkMicroBlogFriendRec& user) const;
    void GetCurrentFriend(TPvLkMicroBlogFriendRec& user) const;
    void RemoveFriendRow(std::int32_t accountId, const QString& username);
    void RemoveFriend(std::int32_t accountId, const QString& username) { RemoveFriendRow(accountId, username); }
    // 1 the following total, 2 the follower total; 0 without a totals row.
    int GetTotal(std::int32_t accountId, int which) const;
    void RefreshTotals(std::int32_t accountId, bool force);
    void ClearFriends();
    bool IsEmpty() const;

    // The rows views bind.
    pv::DataCursor* dsFriends() const { return cdsFriends.get(); }

    int LastFriendType = 0;

    // The store (the session's main database-task instance unless set, as tests do).
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> Store;

    std::shared_ptr<pv::DataTable> cdsFriendsTable;
    std::unique_ptr<pv::DataCursor> cdsFriends;
    std::unique_ptr<pv::DataCursor> cdsFriendsProcess;
    std::shared_ptr<pv::DataTable> cdsAccountFriendStatTable;
    std::unique_ptr<pv::DataCursor> cdsAccountFriendStat;

private:
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store();
    QByteArray defaultPicture();

    QHash<QString, std::uint32_t> m_rowByUser; // "ServerUserId;HostId" -> row
    QByteArray m_defaultPicture;
    bool m_defaultPictureMade = false;
};
