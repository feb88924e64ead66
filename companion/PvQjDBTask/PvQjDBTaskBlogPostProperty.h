#pragma once
// Post-property store operations the network task hub calls when blog jobs end. Values are always
// bound as parameters; failures raise.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::postproperty {

bool resetPostProperty(QSqlDatabase& db, bool inBatch, std::int64_t postRowId, std::int64_t& blogListId);
bool getPostTitle(QSqlDatabase& db, std::int64_t blogListId, const QString& serverPostId, QString& title);

} // namespace pv::dbtask::postproperty
