#include "companion/PvQjDBTask/PvQjDBTaskCommentBrowser.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include "platform/DateTime.h"

namespace pv::dbtask::commentbrowser {

namespace {

// The scope's condition on a comment c joined to its blog list l; fixed texts only. Driven from the
// comments (keyed by blog list), so a blog with many posts and few comments stays cheap.
QString scopeCondition(int scope)
{
    return scope == 0 ? QStringLiteral("l.PQZJBL_PQZJBA_ID = ?") : QStringLiteral("c.PQZJPCM_PQZJBL_ID = ?");
}

// "Last Updated": the day of the scope's latest comment change (stored or changed); null when the
// scope has no comment.
QVariant lastUpdateDay(QSqlDatabase& db, int scope, std::int64_t id)
{
    QSqlQuery q = runBound(db,
                           QStringLiteral("select max(coalesce(c.PQZJPCM_DATETIME_MODIFIED, c.PQZJPCM_DATETIME_CREATED)) "
                                          "from PV_QZJ_POST_COMMENT c join PV_QZJ_BLOG_LIST l on l.PQZJBL_ID = c.PQZJPCM_PQZJBL_ID "
                                          "where c.PQZJPCM_PQZJPP_ID is not null and ")
                               + scopeCondition(scope),
                           {big(id)});
    if (!q.next() || q.value(0).isNull())
        return {};
    return q.value(0).toDateTime().date();
}

// Per commented post of the scope: its comment count and whether one changed on the day (bound
// first; null for every post).
const QString kCommentedPosts = QStringLiteral(
    "(select c.PQZJPCM_PQZJPP_ID PID, count(*) CNT, "
    "max(iif(cast(? as date) is null or cast(coalesce(c.PQZJPCM_DATETIME_MODIFIED, c.PQZJPCM_DATETIME_CREATED) as date) "
    "= cast(? as date), 1, 0)) HIT "
    "from PV_QZJ_POST_COMMENT c join PV_QZJ_BLOG_LIST l on l.PQZJBL_ID = c.PQZJPCM_PQZJBL_ID "
    "where c.PQZJPCM_PQZJPP_ID is not null and %1 group by c.PQZJPCM_PQZJPP_ID) n");

// The day parameters of kCommentedPosts for the filter; false when "Last Updated" finds no day.
bool dayParams(QSqlDatabase& db, int scope, std::int64_t id, int filter, QVariantList& params)
{
    QVariant day(QMetaType(QMetaType::QDate));
    if (filter == 1) {
        day = lastUpdateDay(db, scope, id);
        if (day.isNull())
            return false;
    }
    params << day << day << big(id);
    return true;
}

double composeDate(const QVariant& date, const QVariant& time)
{
    if (date.isNull())
        return 0.0;
    const double day = pv::fromQDate(date.toDate());
    return time.isNull() ? day : pv::ComposeDateTime(day, pv::fromQTime(time.toTime()));
}

} // namespace

TPvLkSimpleCommentPostListArray loadCommentPosts(QSqlDatabase& db, int scope, std::int64_t id, int filter)
{
    TPvLkSimpleCommentPostListArray out;
    QVariantList params;
    if (!dayParams(db, scope, id, filter, params))
        return out;
    const QString sql =
        QStringLiteral("select p.PQZJPP_ID, p.PQZJPP_POST_ID, p.PQZJPP_PQZJBL_ID, p.PQZJPP_POST_DATE, p.PQZJPP_POST_TIME, "
                       "a.PQZJAR_ARTICLE_TITLE, n.CNT from ")
        + kCommentedPosts.arg(scopeCondition(scope))
        + QStringLiteral(" join PV_QZJ_POST_PROPERTY p on p.PQZJPP_ID = n.PID join PV_QZJ_ARTICLE a on a.PQZJAR_ID = p.PQZJPP_PQZJAR_ID "
                         "where n.HIT = 1 order by p.PQZJPP_POST_DATE desc, p.PQZJPP_POST_TIME desc, p.PQZJPP_ID desc");
    QSqlQuery q = runBound(db, sql, params);
    while (q.next()) {
        TPvLkSimpleCommentPostListRec r;
        r.Id = q.value(0).toLongLong();
        r.ServerPostId = columnText(q.value(1));
        r.BlogListId = q.value(2).toLongLong();
        r.PublishDate = composeDate(q.value(3), q.value(4));
        r.Title = columnText(q.value(5));
        r.CommentCount = q.value(6).toInt();
        out.append(r);
    }
    return out;
}

TPvLkBrowserCommentArray loadPostComments(QSqlDatabase& db, std::int64_t postId)
{
    TPvLkBrowserCommentArray out;
    QSqlQuery q = runBound(db,
                           QStringLiteral("select c.PQZJPCM_ID, c.PQZJPCM_COMMENT_ID, c.PQZJPCM_COMMENT_ID_HASH, a.PQZJAR_ARTICLE_TITLE, "
                                          "c.PQZJPCM_AUTHOR_NAME, c.PQZJPCM_PUBLISH_DATE, c.PQZJPCM_TEXT_CONTENT, c.PQZJPCM_CONTENT, "
                                          "c.PQZJPCM_PERMALINK from PV_QZJ_POST_COMMENT c "
                                          "left join PV_QZJ_POST_PROPERTY p on p.PQZJPP_ID = c.PQZJPCM_PQZJPP_ID "
                                          "left join PV_QZJ_ARTICLE a on a.PQZJAR_ID = p.PQZJPP_PQZJAR_ID "
                                          "where c.PQZJPCM_PQZJPP_ID = ? order by c.PQZJPCM_PUBLISH_DATE, c.PQZJPCM_ID"),
                           {big(postId)});
    while (q.next()) {
        TPvLkBrowserCommentRec r;
        r.Id = q.value(0).toLongLong();
        r.ServerId = columnText(q.value(1));
        r.ServerIdHash = columnText(q.value(2));
        r.Title = columnText(q.value(3));
        r.Author = columnText(q.value(4));
        r.Date = q.value(5).isNull() ? 0.0 : pv::fromQDateTime(q.value(5).toDateTime());
        // The plain text when the blog gave one, else the content as stored.
        r.Content = columnText(q.value(6));
        if (r.Content.isEmpty())
            r.Content = columnText(q.value(7));
        r.Link = columnText(q.value(8));
        r.PostId = postId;
        // Stored comments count as read, as the blog lists' comment statistics count them.
        r.IsRead = true;
        out.append(r);
    }
    return out;
}

std::int32_t countCommentPosts(QSqlDatabase& db, int filter, std::int64_t blogListId)
{
    QVariantList params;
    if (!dayParams(db, 1, blogListId, filter, params))
        return 0;
    QSqlQuery q = runBound(db,
                           QStringLiteral("select count(*) from ") + kCommentedPosts.arg(scopeCondition(1))
                               + QStringLiteral(" join PV_QZJ_POST_PROPERTY p on p.PQZJPP_ID = n.PID where n.HIT = 1"),
                           params);
    return q.next() ? q.value(0).toInt() : 0;
}

TPvLkArchivePostArray loadArchivePosts(QSqlDatabase& db, bool byAccount, std::int64_t id, bool pages)
{
    TPvLkArchivePostArray out;
    const QString sql =
        QStringLiteral("select p.PQZJPP_ID, p.PQZJPP_PQZJAR_ID, a.PQZJAR_ARTICLE_TITLE, p.PQZJPP_POST_DATE, p.PQZJPP_POST_TIME, "
                       "p.PQZJPP_PERMALINK from PV_QZJ_POST_PROPERTY p join PV_QZJ_BLOG_LIST l on l.PQZJBL_ID = p.PQZJPP_PQZJBL_ID "
                       "join PV_QZJ_ARTICLE a on a.PQZJAR_ID = p.PQZJPP_PQZJAR_ID where ")
        + (byAccount ? QStringLiteral("l.PQZJBL_PQZJBA_ID = ?") : QStringLiteral("p.PQZJPP_PQZJBL_ID = ?"))
        + (pages ? QStringLiteral(" and p.PQZJPP_TYPE = 1") : QStringLiteral(" and coalesce(p.PQZJPP_TYPE, 0) <> 1"))
        + QStringLiteral(" and p.PQZJPP_POST_ID <> '' and p.PQZJPP_PERMALINK is not null");
    QSqlQuery q = runBound(db, sql, {big(id)});
    while (q.next()) {
        TPvLkArchivePostRec r;
        r.Permalink = columnText(q.value(5));
        // Only what can be linked to: a post without an address is left out.
        if (r.Permalink.isEmpty())
            continue;
        r.PostId = q.value(0).toLongLong();
        r.ArticleId = q.value(1).toLongLong();
        r.Title = columnText(q.value(2));
        r.PostDate = q.value(3).isNull() ? 0.0 : pv::fromQDate(q.value(3).toDate());
        r.PostTime = q.value(4).isNull() ? 0.0 : pv::fromQTime(q.value(4).toTime());
        out.append(r);
    }
    return out;
}

} // namespace pv::dbtask::commentbrowser
