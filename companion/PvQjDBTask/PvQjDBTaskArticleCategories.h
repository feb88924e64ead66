#pragma once
// The user's own article categories, on the store's connection. Values are always bound as
// parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::articlecategories {

TPvLkArticleViewCategoryArray getCategories(QSqlDatabase& db);
// inBatch: the store's batch transaction is open (statements join it instead of their own).
std::int32_t addCategory(QSqlDatabase& db, bool inBatch, const QString& name);
void deleteCategory(QSqlDatabase& db, bool inBatch, std::int32_t id);

} // namespace pv::dbtask::articlecategories
