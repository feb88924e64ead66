#pragma once
// The blog rules store over the library's connection. Values are always bound as parameters.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QSqlDatabase>
#include <functional>

namespace pv::dbtask {

// What the blog rules store needs of the library's session.
struct BlogRulesStoreAccess {
    std::function<QSqlDatabase()> db;
    std::function<bool()> inBatch;
    std::function<void(TPvQjExecResultRec&, const std::function<void()>&)> run;
};

pv::IntfPtr<IPvQjDBTaskBlogRules> makeBlogRulesStore(BlogRulesStoreAccess access);

} // namespace pv::dbtask
