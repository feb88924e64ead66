#include "companion/PvQjDBTask/PvQjDBTaskCommentBrowser.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include "platform/DateTime.h"

namespace pv::dbtask::commentbrowser {

namespace {

// The scope's condition on a post row p joined to its blog list l; fixed texts only.
QString scopeCondition(int scope)
{
    return scope == 0 ? QStringLiteral("l.PQZJBL_PQZJBA_ID = ?") : QStringLiteral("p.PQZJPP_PQZJBL_ID = ?");
}

// "Last Updated": the day of the scope's latest comment change (stored or changed); null when the
// scope has no comment.
QVariant lastUpdateDay(QSqlDatabase& db, int scope, std::int64_t id)
{
    QSqlQuery q = runBound(db,
                           QStringLiteral("select max(coalesce(c.PQZJPCM_DATETIME_MODIFIED, c.PQZJPCM_DATETIME_CREATED)) "
                                          "from PV_QZJ_POST_COMMENT c join PV_QZJ_POST_PROPERTY p on p.PQZJPP_ID = c.PQZJPCM_PQZJPP_ID "
                                          "join PV_QZJ_BLOG_LIST l on l.PQZJBL_ID = p.PQZJPP_PQZJBL_ID where ")
                               + scopeCondition(scope),
                           {big(id)});
    if (!q.next() || q.value(0).isNull())
        return {};
    return q.value(0).toDateTime().date();
}

// The condition a post's comments meet for the filter (the day bound as the next parameter).
QString commentFilter(int filter)
{
    return filter == 1 ? QStringLiteral(" and cast(coalesce(c.PQZJPCM_DATETIME_MODIFIED, c.PQZJPCM_DATETIME_CREATED) as date) = ?")
                       : QString();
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
    QVariantList params{big(id)};
    if (filter == 1) {
        const QVariant day = lastUpdateDay(db, scope, id);
        if (day.isNull())
            return out;
        params.append(day);
    }
    const QString sql =
        QStringLiteral("select p.PQZJPP_ID, p.PQZJPP_POST_ID, p.PQZJPP_PQZJBL_ID, p.PQZJPP_POST_DATE, p.PQZJPP_POST_TIME, "
                       "a.PQZJAR_ARTICLE_TITLE, (select count(*) from PV_QZJ_POST_COMMENT n where n.PQZJPCM_PQZJPP_ID = p.PQZJPP_ID) "
                       "from PV_QZJ_POST_PROPERTY p join PV_QZJ_BLOG_LIST l on l.PQZJBL_ID = p.PQZJPP_PQZJBL_ID "
                       "join PV_QZJ_ARTICLE a on a.PQZJAR_ID = p.PQZJPP_PQZJAR_ID where ")
        + scopeCondition(scope)
        + QStringLiteral(" and exists(select 1 from PV_QZJ_POST_COMMENT c where c.PQZJPCM_PQZJPP_ID = p.PQZJPP_ID")
        + commentFilter(filter)
        + QStringLiteral(") order by p.PQZJPP_POST_DATE desc, p.PQZJPP_POST_TIME desc, p.PQZJPP_ID desc");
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
    QVariantList params{big(blogListId)};
    if (filter == 1) {
        const QVariant day = lastUpdateDay(db, 1, blogListId);
        if (day.isNull())
            return 0;
        params.append(day);
    }
    QSqlQuery q = runBound(db,
                           QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY p where p.PQZJPP_PQZJBL_ID = ? and exists(select 1 "
                                          "from PV_QZJ_POST_COMMENT c where c.PQZJPCM_PQZJPP_ID = p.PQZJPP_ID")
                               + commentFilter(filter) + QStringLiteral(")"),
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
        + scopeCondition(byAccount ? 0 : 1)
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
