#pragma once
// The job store over the library's connection. Values are always bound as parameters.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QSqlDatabase>
#include <functional>

namespace pv::dbtask {

// What the job store needs of the library's session.
struct DBInfoStoreAccess {
    std::function<QSqlDatabase()> db;
    std::function<bool()> inBatch;
    std::function<void(TPvQjExecResultRec&, const std::function<void()>&)> run;
};

pv::IntfPtr<IPvQjDBTaskDBInfo> makeDBInfoStore(DBInfoStoreAccess access);

} // namespace pv::dbtask
