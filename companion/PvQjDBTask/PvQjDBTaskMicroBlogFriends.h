#pragma once
// The account's users page by page, their totals and a search among them; and the maintenance of
// stored messages (purging a list kind). On the store's session; values are always bound.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

namespace pv::dbtask {
struct Session;
}

namespace pv::dbtask::mbfriends {

// Friend types of a page: the people the account follows, its followers.
inline constexpr int kFollowing = 2;
inline constexpr int kFollowers = 3;

void getFriends(Session& s, std::int32_t accountId, int friendType, int offset, int pageSize, TPvLkMicroBlogFriendArray& friends);
void getFriendCounts(Session& s, std::int32_t accountId, std::int32_t& following, std::int32_t& followers);
void findFriends(Session& s, std::int32_t accountId, const QString& text, int mode, TPvLkMicroBlogFriendArray& friends);
void runStatusMaintenance(Session& s, int command, std::int32_t accountId, std::uint8_t arg1, std::uint8_t arg2);

// The text as a "like" pattern that finds it anywhere: "\", "%" and "_" stand for themselves
// (escape character "\").
QString containsPattern(const QString& text);

} // namespace pv::dbtask::mbfriends
