#pragma once
// The comment browser's reads (posts with comments, their comments, counts per blog list) and the
// link library's published posts. Values are always bound as parameters; failures raise.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::commentbrowser {

// scope 0 an account's blog lists, 1 one blog list.
TPvLkSimpleCommentPostListArray loadCommentPosts(QSqlDatabase& db, int scope, std::int64_t id, int filter);
TPvLkBrowserCommentArray loadPostComments(QSqlDatabase& db, std::int64_t postId);
std::int32_t countCommentPosts(QSqlDatabase& db, int filter, std::int64_t blogListId);
TPvLkArchivePostArray loadArchivePosts(QSqlDatabase& db, bool byAccount, std::int64_t id, bool pages);

} // namespace pv::dbtask::commentbrowser
