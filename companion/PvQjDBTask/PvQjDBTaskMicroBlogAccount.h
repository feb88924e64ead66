#pragma once
// The microblog-account store over the library's session.
#include "companion/PvQjDBTask/IPvQjDBTaskNote.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include <QSqlDatabase>
#include <cstdint>

namespace pv::dbtask {

// The account table's work of the schema versions.
void microBlogAccountWork(Session& s, int version);

// The stored source of a post (the application it was sent with), stored when new; posts need one.
std::int32_t microBlogSourceId(QSqlDatabase& db, const TPvLkMicroBlogSourceRec& source, std::int32_t hostId);

} // namespace pv::dbtask
