/*
 * Detaches a stored post from its blog and finds a post's title by its server id. The reset blanks
 * the id and its digest together, because the title search selects by digest and then compares the
 * id.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogPostProperty.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include <QCryptographicHash>

namespace pv::dbtask::postproperty {

bool resetPostProperty(QSqlDatabase& db, bool inBatch, std::int64_t postRowId, std::int64_t& blogListId)
{
    blogListId = 0;
    Transaction t(db, inBatch);
    {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJPP_PQZJBL_ID from PV_QZJ_POST_PROPERTY where PQZJPP_ID = ?"),
                               {QVariant::fromValue<qlonglong>(postRowId)});
        // An unknown row leaves without a commit, with blogListId still 0.
        if (!q.next())
            return false;
        // Handed back so the caller knows which blog list the post belonged to.
        blogListId = q.value(0).toLongLong();
    }
    // the post is no longer on its blog: no server id (nor its digest), status -1
    runBound(db, QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_ID = ?, PQZJPP_POST_ID_HASH = ?, PQZJPP_POST_STATUS = ? "
                                "where PQZJPP_ID = ?"),
             {QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString)), -1,
              QVariant::fromValue<qlonglong>(postRowId)});
    t.commit();
    return true;
}

bool getPostTitle(QSqlDatabase& db, std::int64_t blogListId, const QString& serverPostId, QString& title)
{
    title.clear();
    if (serverPostId.isEmpty())
        return false;
    // the digest column is indexed; the id itself decides
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(serverPostId.toUtf8(), QCryptographicHash::Sha1).toHex());
    // The digest is bound as lower-case hex of the SHA-1 over the UTF-8 id, so stored digests must
    // have the same form to be found.
    QSqlQuery q = runBound(db, QStringLiteral("select a.PQZJAR_ARTICLE_TITLE, p.PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY p "
                                              "join PV_QZJ_ARTICLE a on a.PQZJAR_ID = p.PQZJPP_PQZJAR_ID "
                                              "where p.PQZJPP_PQZJBL_ID = ? and p.PQZJPP_POST_ID_HASH = ?"),
                           {QVariant::fromValue<qlonglong>(blogListId), hash});
    while (q.next()) {
        // Several rows may share a digest; those with another id are passed over.
        if (columnText(q.value(1)) != serverPostId)
            continue;
        title = columnText(q.value(0));
        return true;
    }
    return false;
}

} // namespace pv::dbtask::postproperty
