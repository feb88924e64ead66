#pragma once
// The microblog-account store over the library's session.
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask {

// The account table's work of the schema versions.
void microBlogAccountWork(Session& s, int version);

} // namespace pv::dbtask
