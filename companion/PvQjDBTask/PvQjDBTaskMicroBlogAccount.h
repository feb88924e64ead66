#pragma once
// The microblog-account store over the library's session.
#include "companion/PvQjDBTask/IPvQjDBTaskNote.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>

namespace pv::dbtask {

// The account table's work of the schema versions.
void microBlogAccountWork(Session& s, int version);

// The stored source of a post (the application it was sent with), stored when new; posts need one.
std::int32_t microBlogSourceId(QSqlDatabase& db, const TPvLkMicroBlogSourceRec& source, std::int32_t hostId);

} // namespace pv::dbtask

namespace pv::dbtask::mbaccount {

// The user columns userOf reads (14 of them, table alias f).
QString userColumns();
TPvLkMicroBlogFriendRec userOf(const QSqlQuery& q, std::int32_t accountId);
// The account's service code; raises for an unknown account.
std::int32_t hostOf(QSqlDatabase& db, std::int32_t accountId);
// The stored user of the host by its service id; 0 when none.
std::int32_t findUser(QSqlDatabase& db, std::int32_t hostId, const QString& serverUserId);
// Inserts or rewrites the user's row (pictures only when given); its key.
std::int32_t storeUser(QSqlDatabase& db, std::int32_t hostId, const TPvLkMicroBlogFriendRec& u, bool* isNew);

} // namespace pv::dbtask::mbaccount
