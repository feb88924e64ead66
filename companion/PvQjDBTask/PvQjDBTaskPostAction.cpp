#include "companion/PvQjDBTask/PvQjDBTaskPostAction.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include <QUuid>

namespace pv::dbtask::postaction {

namespace {
QString yn(bool v)
{
    return v ? QStringLiteral("Y") : QStringLiteral("N");
}
} // namespace

bool getPostTaskInfo(QSqlDatabase& db, std::int64_t articleId, std::int64_t blogListId, TPvLkPostTaskInfoRec& info)
{
    info = {};
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJPP_ID, PQZJPP_POST_ID, PQZJPP_TYPE, PQZJPP_POST_STATUS from PV_QZJ_POST_PROPERTY "
                                              "where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                           {big(articleId), big(blogListId)});
    if (!q.next())
        return false;
    info.PostRowId = q.value(0).toLongLong();
    info.ServerPostId = columnText(q.value(1));
    info.IsPage = !q.value(2).isNull() && q.value(2).toInt() == 1;
    info.PostStatus = q.value(3).isNull() ? -1 : q.value(3).toInt();
    return true;
}

std::int64_t addPost(QSqlDatabase& db, bool inBatch, int mode, const TPvQjDBNewPostRec& post)
{
    // Only the publish request's form of a new row is known here.
    if (mode != 2)
        throw pv::fb::EDatabaseError(QStringLiteral("Unknown post add mode %1.").arg(mode));
    Transaction t(db, inBatch);
    const std::int64_t id = nextKey(db, QStringLiteral("PQZJPP_ID"));
    if (id == 0)
        throw pv::fb::EDatabaseError(QStringLiteral("No blog post id."));
    // A zero post time: the blog service stamps its first attempt, so a fresh row is never taken
    // for one whose answer was lost. The creation stamps come from the table's trigger.
    runBound(db, QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_WANT_PUBLISH, "
                                "PQZJPP_USE_FOR_PING, PQZJPP_POST_STATUS, PQZJPP_TYPE, PQZJPP_SIGNATURE_ID, PQZJPP_SIGNATURE_SIZE, PQZJPP_GUID, "
                                "PQZJPP_POST_DATE, PQZJPP_POST_TIME) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {big(id), big(post.ArticleId), big(post.BlogListId), yn(post.Publish), yn(post.UseForPing), post.Action,
              post.IsPage ? 1 : 0, post.SignatureId, post.SignatureSize, QUuid::createUuid().toString(QUuid::Id128).toUpper(),
              pv::toQDate(0.0), pv::toQTime(0.0)});
    t.commit();
    return id;
}

void setPostAction(QSqlDatabase& db, bool inBatch, std::int64_t postRowId, std::int32_t action, bool publish, std::int32_t signatureId,
                   std::int32_t signatureSize)
{
    Transaction t(db, inBatch);
    // The post time stays: a retry must still find a post whose answer was lost.
    QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_STATUS = ?, PQZJPP_WANT_PUBLISH = ?, "
                                              "PQZJPP_SIGNATURE_ID = ?, PQZJPP_SIGNATURE_SIZE = ? where PQZJPP_ID = ?"),
                           {action, yn(publish), signatureId, signatureSize, big(postRowId)});
    if (q.numRowsAffected() < 1)
        throw pv::fb::EDatabaseError(QStringLiteral("The blog post %1 does not exist.").arg(postRowId));
    t.commit();
}

void setPingbackBlogList(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId)
{
    Transaction t(db, inBatch);
    QSqlQuery q = runBound(db, QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                           {big(articleId), big(blogListId)});
    // An entry without a post on that list keeps its marks; its new row is marked when it is added.
    if (!q.next() || q.value(0).toInt() == 0)
        return;
    runBound(db, QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_USE_FOR_PING = iif(PQZJPP_PQZJBL_ID = ?, 'Y', 'N') "
                                "where PQZJPP_PQZJAR_ID = ?"),
             {big(blogListId), big(articleId)});
    t.commit();
}

std::int64_t getPingbackBlogList(QSqlDatabase& db, std::int64_t articleId)
{
    // One post carries the mark; should an older file hold more, the first row wins.
    QSqlQuery q = runBound(db, QStringLiteral("select first 1 PQZJPP_PQZJBL_ID from PV_QZJ_POST_PROPERTY "
                                              "where PQZJPP_PQZJAR_ID = ? and PQZJPP_USE_FOR_PING = 'Y' order by PQZJPP_ID"),
                           {big(articleId)});
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::int32_t getBlogListNode(QSqlDatabase& db, std::int64_t articleId)
{
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJAR_PING_BLOG_LIST from PV_QZJ_ARTICLE where PQZJAR_ID = ?"), {big(articleId)});
    return q.next() ? q.value(0).toInt() : 0;
}

bool articlesContainMedia(QSqlDatabase& db, const QList<std::int64_t>& articleIds)
{
    // One short probe per entry: the list may be longer than a statement takes parameters.
    for (const std::int64_t id : articleIds) {
        QSqlQuery q = runBound(db, QStringLiteral("select first 1 1 from PV_QZJ_ARTICLE_OBJECT where PQZJAO_PQZJAR_ID = ?"), {big(id)});
        if (q.next())
            return true;
    }
    return false;
}

} // namespace pv::dbtask::postaction
