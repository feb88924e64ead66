#pragma once
// The focused users of the microblog accounts and the account list the list tree shows.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QSqlDatabase>
#include <cstdint>

namespace pv::dbtask {

QList<TPvLkMicroBlogAccountRec> microBlogListAccounts(QSqlDatabase& db);
void microBlogFocusFriends(QSqlDatabase& db, TPvLkMicroBlogFocusFriendDataController& controller);
int microBlogSetFocusState(QSqlDatabase& db, bool inBatch, std::int32_t accountId, const QString& serverUserId, bool focused,
                           int listKind);
int microBlogCountUserMessages(QSqlDatabase& db, std::int32_t accountId, const QString& serverUserId, int listKind);
std::int32_t microBlogAddFocusedFriend(QSqlDatabase& db, bool inBatch, TPvLkMicroBlogFriendRec& user, int flag);

} // namespace pv::dbtask
