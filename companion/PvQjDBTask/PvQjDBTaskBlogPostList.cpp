/*
 * Counts the posts of an account or blog list, lists page templates, and reads and writes the page
 * settings kept in post rows. Some functions query the connection directly, while fillPageFields
 * and savePageFields run through a SqlRun supplied by the caller. Reading and saving mirror each
 * other: a null column reads as 0 or empty text, and saving turns a missing parent or an empty
 * template back into null.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogPostList.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include "platform/Exception.h"

namespace pv::dbtask::postlist {

namespace {

// Nulls that carry a type, for binding to text and 64-bit columns.
QVariant nullText() { return QVariant(QMetaType(QMetaType::QString)); }
QVariant nullBig() { return QVariant(QMetaType(QMetaType::LongLong)); }

// The statement must take exactly one id parameter and return the count in its first column.
std::int32_t countOf(QSqlDatabase& db, const QString& sql, std::int64_t id)
{
    QSqlQuery q = runBound(db, sql, {big(id)});
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

// Pages, type 1, are left out, and a null type counts as a post. The comparison with '' drops rows
// whose server id is null as well as empty ones, because null <> '' is not true in SQL.
std::int32_t countAccountPosts(QSqlDatabase& db, std::int64_t accountId)
{
    return countOf(db, QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY p join PV_QZJ_BLOG_LIST l on l.PQZJBL_ID = p.PQZJPP_PQZJBL_ID "
                                      "where l.PQZJBL_PQZJBA_ID = ? and coalesce(p.PQZJPP_TYPE, 0) <> 1 and p.PQZJPP_POST_ID <> ''"),
                   accountId);
}

std::int32_t countBlogListPosts(QSqlDatabase& db, std::int64_t blogListId)
{
    return countOf(db, QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY p where p.PQZJPP_PQZJBL_ID = ? "
                                      "and coalesce(p.PQZJPP_TYPE, 0) <> 1 and p.PQZJPP_POST_ID <> ''"),
                   blogListId);
}

TPvQjDBPageTemplateArray getPageTemplates(QSqlDatabase& db, std::int64_t blogListId)
{
    TPvQjDBPageTemplateArray out;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBPT_ID, PQZJBPT_TEMPLATE_ID, PQZJBPT_DESCRIPTION from PV_QZJ_BLOG_PAGE_TEMPLATE "
                                              "where PQZJBPT_PQZJBL_ID = ? order by PQZJBPT_ID"),
                           {big(blogListId)});
    while (q.next()) {
        TPvQjDBPageTemplateRec t;
        t.Id = q.value(0).toLongLong();
        t.ServerTemplateId = columnText(q.value(1));
        t.Description = columnText(q.value(2));
        // templates saved with the account keep only their id
        if (t.Description.isEmpty())
            t.Description = t.ServerTemplateId;
        out.append(t);
    }
    return out;
}

void fillPageState(QSqlDatabase& db, TPvLkBlogPostStateRec& post)
{
    QSqlQuery q = runBound(db, QStringLiteral("select p.PQZJPP_ORDER, p.PQZJPP_TEMPLATE_ID, p.PQZJPP_PARENT_POST_ID, pp.PQZJPP_POST_ID "
                                              "from PV_QZJ_POST_PROPERTY p left join PV_QZJ_POST_PROPERTY pp on pp.PQZJPP_ID = p.PQZJPP_PID "
                                              "where p.PQZJPP_ID = ?"),
                           {big(post.Id)});
    // Without a row the record keeps the page settings it came with.
    if (!q.next())
        return;
    post.PageOrder = q.value(0).isNull() ? 0 : q.value(0).toInt();
    post.PageTemplate = columnText(q.value(1));
    post.PageParentServerId = columnText(q.value(3));
    // Falls back to the parent id kept with the page when the parent's row is gone or has no
    // server id yet, the same preference as in fillPageFields.
    if (post.PageParentServerId.isEmpty())
        post.PageParentServerId = columnText(q.value(2));
}

void fillPageFields(const SqlRun& run, TPvQjDBBlogPostRec& post)
{
    // Left joins keep the page's row even when it has no parent, article or known template; those
    // columns are then null. The template has to match on both blog list and template id, since
    // the id alone is not tied to one list.
    QSqlQuery& q = run(QStringLiteral("select p.PQZJPP_TYPE, p.PQZJPP_PID, p.PQZJPP_ORDER, p.PQZJPP_TEMPLATE_ID, p.PQZJPP_PARENT_POST_ID, "
                                      "pp.PQZJPP_POST_ID, a.PQZJAR_ARTICLE_TITLE, t.PQZJBPT_ID, t.PQZJBPT_DESCRIPTION "
                                      "from PV_QZJ_POST_PROPERTY p "
                                      "left join PV_QZJ_POST_PROPERTY pp on pp.PQZJPP_ID = p.PQZJPP_PID "
                                      "left join PV_QZJ_ARTICLE a on a.PQZJAR_ID = pp.PQZJPP_PQZJAR_ID "
                                      "left join PV_QZJ_BLOG_PAGE_TEMPLATE t on t.PQZJBPT_PQZJBL_ID = p.PQZJPP_PQZJBL_ID "
                                      "and t.PQZJBPT_TEMPLATE_ID = p.PQZJPP_TEMPLATE_ID where p.PQZJPP_ID = ?"),
                       {big(post.Id)});
    // The query is a reference handed out by the runner, so it is not destroyed at the end of this
    // function. The guard finishes it on each way out, including the early return and an
    // exception.
    struct Finish {
        QSqlQuery& q;
        ~Finish() { q.finish(); }
    } finish{q};
    if (!q.next())
        return;
    post.IsPage = !q.value(0).isNull() && q.value(0).toInt() == 1;
    // 0 stands for no parent, and savePageFields writes it back as null.
    post.ParentRowId = q.value(1).isNull() ? 0 : q.value(1).toLongLong();
    post.PageOrder = q.value(2).isNull() ? 0 : q.value(2).toInt();
    post.TemplateId = columnText(q.value(3));
    // the parent's own row knows its server id best; the copy kept with the page stands in for it
    post.ParentServerId = columnText(q.value(5));
    if (post.ParentServerId.isEmpty())
        post.ParentServerId = columnText(q.value(4));
    post.ParentTitle = columnText(q.value(6));
    post.TemplateRowId = q.value(7).isNull() ? 0 : q.value(7).toLongLong();
    post.TemplateDescription = columnText(q.value(8));
    if (post.TemplateDescription.isEmpty())
        post.TemplateDescription = post.TemplateId;
}

void savePageFields(const SqlRun& run, const TPvQjDBBlogPostRec& p)
{
    // Tested before either update, and for plain posts too, so an overlong template id leaves the
    // row untouched.
    if (p.TemplateId.size() > 100)
        throw pv::Exception(QStringLiteral("The page template \"%1...\" is longer than 100 characters.").arg(p.TemplateId.left(40)));
    // Turning a page into a post clears all its page columns, so no old parent or template comes
    // back if it is made a page again.
    if (!p.IsPage) {
        run(QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_TYPE = 0, PQZJPP_PID = null, PQZJPP_ORDER = null, PQZJPP_TEMPLATE_ID = null, "
                           "PQZJPP_PARENT_POST_ID = null where PQZJPP_ID = ?"),
            {big(p.Id)})
            .finish();
        return;
    }
    // Values follow the order of the placeholders, with the row id last. The order is bound even
    // when it is 0, while the parent title and template description are not written, as
    // fillPageFields takes them from joined tables.
    run(QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_TYPE = 1, PQZJPP_PID = ?, PQZJPP_ORDER = ?, PQZJPP_TEMPLATE_ID = ?, "
                       "PQZJPP_PARENT_POST_ID = ? where PQZJPP_ID = ?"),
        {p.ParentRowId > 0 ? big(p.ParentRowId) : nullBig(), big(p.PageOrder), p.TemplateId.isEmpty() ? nullText() : QVariant(p.TemplateId),
         p.ParentServerId.isEmpty() ? nullText() : QVariant(p.ParentServerId), big(p.Id)})
        .finish();
}

} // namespace pv::dbtask::postlist
