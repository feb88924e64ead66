#pragma once
// What the post archive of an entry reads and writes of its stored posts. Values are always bound as
// parameters; failures raise.
#include <QHash>
#include <QString>
#include <cstdint>

class QSqlDatabase;

namespace pv::dbtask::blogarchive {

QHash<std::int64_t, QString> getPostPermalinks(QSqlDatabase& db, std::int64_t articleId);
bool setBlogListPostStatus(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId, std::int32_t status);

} // namespace pv::dbtask::blogarchive
