#pragma once
// Visitor comments of a blog list as the comment cards list them. Values are bound as parameters;
// failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::postcomments {

TPvQjPostCommentArray loadComments(QSqlDatabase& db, std::int64_t blogListId, std::uint8_t status, int period);
std::int32_t countComments(QSqlDatabase& db, std::int64_t blogListId, std::uint8_t status);
// The text of a comment's markup: tags dropped, line and paragraph breaks kept, entities decoded.
QString commentPlainText(const QString& html);

} // namespace pv::dbtask::postcomments
