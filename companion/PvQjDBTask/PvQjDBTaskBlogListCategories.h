#pragma once
// The blog-category tree of the blog-list store and new categories of a blog list.
// Values are always bound as parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::blogcategories {

TPvLkBlogListCategoryTreeListArray getCategoryTree(QSqlDatabase& db);
void saveCategories(QSqlDatabase& db, bool inBatch, TPvLkSaveBlogListCategoryRec& categories);

} // namespace pv::dbtask::blogcategories
