#pragma once
// Post rows as publish jobs prepare them: read the row of an entry on a blog list, add it, mark what
// the job will do, and the ping-back mark; whether entries hold pictures. Values are always bound as parameters; failures raise.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::postaction {

bool getPostTaskInfo(QSqlDatabase& db, std::int64_t articleId, std::int64_t blogListId, TPvLkPostTaskInfoRec& info);
std::int64_t addPost(QSqlDatabase& db, bool inBatch, int mode, const TPvQjDBNewPostRec& post);
void setPostAction(QSqlDatabase& db, bool inBatch, std::int64_t postRowId, std::int32_t action, bool publish, std::int32_t signatureId,
                   std::int32_t signatureSize);
void setPingbackBlogList(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId);
std::int64_t getPingbackBlogList(QSqlDatabase& db, std::int64_t articleId);
std::int32_t getBlogListNode(QSqlDatabase& db, std::int64_t articleId);
bool articlesContainMedia(QSqlDatabase& db, const QList<std::int64_t>& articleIds);

} // namespace pv::dbtask::postaction
