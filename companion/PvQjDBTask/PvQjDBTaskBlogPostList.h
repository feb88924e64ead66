#pragma once
// Posts and pages of a blog list: counts, the page fields of post rows and a blog list's page
// templates. Values are always bound as parameters; failures raise.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleStore.h"

class QSqlDatabase;

namespace pv::dbtask::postlist {

std::int32_t countAccountPosts(QSqlDatabase& db, std::int64_t accountId);
std::int32_t countBlogListPosts(QSqlDatabase& db, std::int64_t blogListId);
TPvQjDBPageTemplateArray getPageTemplates(QSqlDatabase& db, std::int64_t blogListId);

// The page settings a publish job sends with a page (parent's server id, order, template).
void fillPageState(QSqlDatabase& db, TPvLkBlogPostStateRec& post);

// Reads the page fields of loaded post rows (by their Id).
void fillPageFields(const SqlRun& run, TPvQjDBBlogPostRec& post);
// Writes the page fields of a saved post row; a post (not a page) keeps none.
void savePageFields(const SqlRun& run, const TPvQjDBBlogPostRec& post);

} // namespace pv::dbtask::postlist
