#pragma once
// Blog-list profiles ("blog groups") and their blog lists, on the store's session. Ids are bound
// as parameters; failures raise StoreError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

namespace pv::dbtask {
struct Session;
}

namespace pv::dbtask::blogprofiles {

void saveProfile(Session& s, TPvJBlogListProfileRec& profile);
QList<std::int64_t> getProfileBlogLists(Session& s, std::int64_t profileId);
TPvJBlogListProfileArray getProfiles(Session& s);
void deleteProfile(Session& s, std::int64_t profileId);

} // namespace pv::dbtask::blogprofiles
