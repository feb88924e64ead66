/*
 * Looks up the stored links of one entry's posts and changes the stored status of its post on one
 * blog list, matching rows by entry and blog list.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogArchive.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

namespace pv::dbtask::blogarchive {

QHash<std::int64_t, QString> getPostPermalinks(QSqlDatabase& db, std::int64_t articleId)
{
    QHash<std::int64_t, QString> links;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJPP_PQZJBL_ID, PQZJPP_PERMALINK from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ?"),
                           {big(articleId)});
    while (q.next()) {
        const QString link = columnText(q.value(1));
        // Rows with no link are left out, so a missing key can mean either no post there or a post
        // without a link.
        if (!link.isEmpty())
            links.insert(q.value(0).toLongLong(), link);
    }
    return links;
}

bool setBlogListPostStatus(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId, std::int32_t status)
{
    Transaction t(db, inBatch);
    QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_STATUS = ? where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                           {status, big(articleId), big(blogListId)});
    // False means the entry has no post row for that blog list; the transaction is committed
    // either way.
    const bool found = q.numRowsAffected() > 0;
    t.commit();
    return found;
}

} // namespace pv::dbtask::blogarchive
