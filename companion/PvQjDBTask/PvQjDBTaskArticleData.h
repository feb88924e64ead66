#pragma once
// Article-store operations of the library views, on the store's connection. Values are always
// bound as parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::articledata {

// inBatch: the store's batch transaction is open (statements join it instead of their own).
TPvLkTagInfoArray getTags(QSqlDatabase& db);
void deleteTag(QSqlDatabase& db, bool inBatch, const QString& name);
void assignTag(QSqlDatabase& db, bool inBatch, std::int64_t articleId, const QString& tagName, TPvQjDBArticleRowRec& info);
void deleteArticle(QSqlDatabase& db, std::int64_t articleId);
void setPublishStatus(QSqlDatabase& db, std::int64_t articleId, std::uint8_t status);
// sinceDay: only entries modified on or after that day are read first (see the interface).
TPvQjRecentArticleArray loadRecentArticles(QSqlDatabase& db, int count, double sinceDay = -70000.0);
TPvJArticleYearlyCountArray getMonthCounts(QSqlDatabase& db, int year);

} // namespace pv::dbtask::articledata
