/*
 * Reads and writes what publishing needs to know: where a blog list publishes to, the state of
 * each post there, its uploads, comments and categories. The post row id that savePostState
 * settles is the key under which categories and comments are attached. Server post ids are
 * searched by their SHA-1 digest and then compared in full, while comment ids and upload file
 * names are matched by the digest alone. Writers that take inBatch wrap their statements in a
 * Transaction and commit as the last step.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogService.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogPostList.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QCryptographicHash>
#include <QSet>
#include <QUuid>

namespace pv::dbtask::blogservice {

namespace {

QVariant textOrNull(const QString& value)
{
    // A typed null is bound in place of empty text, so the column holds null and tests such as "is
    // not null" in getPublishedPosts can tell a missing id.
    return value.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
}

QString sha1(const QString& text)
{
    // The digest covers the UTF-8 bytes and is written as 40 lower-case hex digits. Stored digests
    // are compared with new ones, so changing the encoding or the letter case would make existing
    // rows impossible to find.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// stateOf reads these columns by position: a column added or moved here must be added or moved
// there as well.
const QString kStateColumns = QStringLiteral("PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_PERMALINK, "
                                             "PQZJPP_POST_STATUS, PQZJPP_TYPE, PQZJPP_POST_DATE, PQZJPP_POST_TIME");

TPvLkBlogPostStateRec stateOf(const QSqlQuery& q)
{
    TPvLkBlogPostStateRec p;
    p.Id = q.value(0).toLongLong();
    p.ArticleId = q.value(1).toLongLong();
    p.BlogListId = q.value(2).toLongLong();
    p.ServerPostId = columnText(q.value(3));
    p.Permalink = columnText(q.value(4));
    // A null status becomes -1, which keeps "no status stored" apart from a stored 0.
    p.PostStatus = q.value(5).isNull() ? -1 : q.value(5).toInt();
    p.PostType = static_cast<std::uint8_t>(q.value(6).toInt());
    // Without a date the record keeps its default value, even if a time is stored. A date without
    // a time counts as the start of that day.
    if (!q.value(7).isNull())
        p.PostDateTime = pv::fromQDate(q.value(7).toDate()) + (q.value(8).isNull() ? 0.0 : pv::fromQTime(q.value(8).toTime()));
    return p;
}


} // namespace

bool getPublishTarget(QSqlDatabase& db, std::int32_t blogListId, const QString& passkey, TPvLkBlogPublishTargetRec& target)
{
    // Cleared first, so the caller does not keep an earlier target when the blog list is not
    // found.
    target = {};
    // The host is joined with a left join, so an account without a host row still yields a target,
    // with ApiKind 0. HostId is taken from the account's own column and therefore survives a
    // missing host row.
    QSqlQuery q = runBound(db, QStringLiteral("select l.PQZJBL_ID, a.PQZJBA_ID, h.PQZJBH_PQZJBE_ID, l.PQZJBL_LIST_ID, l.PQZJBL_NAME, "
                                              "l.PQZJBL_URL, l.PQZJBL_API_LINK, h.PQZJBH_HOST_NAME, h.PQZJBH_HOST_PORT, h.PQZJBH_END_POINT, "
                                              "a.PQZJBA_USER_NAME, a.PQZJBA_PASSWORD, a.PQZJBA_PQZJBH_ID from PV_QZJ_BLOG_LIST l "
                                              "join PV_QZJ_BLOG_ACCOUNT a on a.PQZJBA_ID = l.PQZJBL_PQZJBA_ID "
                                              "left join PV_QZJ_BLOG_HOST h on h.PQZJBH_ID = a.PQZJBA_PQZJBH_ID where l.PQZJBL_ID = ?"),
                           {blogListId});
    if (!q.next())
        return false;
    target.BlogListId = q.value(0).toInt();
    target.AccountId = q.value(1).toInt();
    target.ApiKind = q.value(2).toInt();
    target.ServerBlogId = columnText(q.value(3));
    target.Name = columnText(q.value(4));
    target.BlogUrl = columnText(q.value(5));
    target.ApiUrl = columnText(q.value(6));
    // The blog list's own API link has priority. Only when it is empty is the address built from
    // the host's name, port and end point.
    if (target.ApiUrl.isEmpty())
        target.ApiUrl = hostApiUrl(columnText(q.value(7)), q.value(8).toInt(), columnText(q.value(9)));
    target.UserName = openedSecret(columnText(q.value(10)), passkey);
    target.Password = openedSecret(columnText(q.value(11)), passkey);
    target.HostId = q.value(12).toInt();
    return true;
}

bool getPostState(QSqlDatabase& db, std::int64_t articleId, std::int64_t blogListId, TPvLkBlogPostStateRec& post)
{
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?")
                                   .arg(kStateColumns),
                           {big(articleId), big(blogListId)});
    if (!q.next())
        return false;
    // post is written only once a row is found; savePostState relies on the false result to decide
    // on an insert. Only this read adds the page state: the searches further down return the row
    // just as stateOf builds it.
    post = stateOf(q);
    postlist::fillPageState(db, post);
    return true;
}

void savePostState(QSqlDatabase& db, bool inBatch, TPvLkBlogPostStateRec& p)
{
    // the post-id triggers read at most 100 characters of it
    if (p.ServerPostId.size() > 100)
        throw pv::Exception(QStringLiteral("The post id \"%1\" is too long.").arg(p.ServerPostId.left(100)));
    Transaction t(db, inBatch);
    // An Id of 0 means that the caller does not know the row. The article and blog list are looked
    // up first, so a post already stored for that pair is updated and gets no second row.
    if (p.Id == 0) {
        TPvLkBlogPostStateRec stored;
        if (getPostState(db, p.ArticleId, p.BlogListId, stored)) {
            p.Id = stored.Id;
        } else {
            // An id of 0 from the procedure is refused because 0 stands for a post that has no row
            // yet.
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJPP_ID from PV_GET_PQZJPP_ID"));
            if (!q.next() || (p.Id = q.value(0).toLongLong()) == 0)
                throw pv::Exception(QStringLiteral("No blog post id."));
            // Only the keys, the publish mark and a new GUID of 32 upper-case hex digits are
            // inserted. The update below fills in the rest, so new and existing rows share one
            // path.
            runBound(db, QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_WANT_PUBLISH, "
                                        "PQZJPP_GUID) values (?, ?, ?, 'Y', ?)"),
                     {big(p.Id), big(p.ArticleId), big(p.BlogListId), QUuid::createUuid().toString(QUuid::Id128).toUpper()});
        }
    }
    // The digest is cleared along with the id, so a post that lost its server id is no longer
    // found by the old one.
    const QString hash = p.ServerPostId.isEmpty() ? QString() : sha1(p.ServerPostId);
    const bool dated = p.PostDateTime > 0;
    // All seven columns are overwritten, and empty text or a date of 0 clears the stored value. A
    // caller who wants to change one field must load the state first and pass the others back.
    QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_ID = ?, PQZJPP_POST_ID_HASH = ?, PQZJPP_PERMALINK = ?, "
                                              "PQZJPP_POST_STATUS = ?, PQZJPP_TYPE = ?, PQZJPP_POST_DATE = ?, PQZJPP_POST_TIME = ? "
                                              "where PQZJPP_ID = ?"),
                           {textOrNull(p.ServerPostId), textOrNull(hash), textOrNull(p.Permalink), p.PostStatus, int(p.PostType),
                            dated ? QVariant(pv::toQDate(p.PostDateTime)) : QVariant(QMetaType(QMetaType::QDate)),
                            dated ? QVariant(pv::toQTime(p.PostDateTime)) : QVariant(QMetaType(QMetaType::QTime)), big(p.Id)});
    // Reached when the caller passes a non-zero Id whose row is gone. The exception comes before
    // the commit.
    if (q.numRowsAffected() == 0)
        throw pv::Exception(QStringLiteral("No blog post has the id %1.").arg(p.Id));
    t.commit();
}

QList<TPvLkBlogPostStateRec> getPublishedPosts(QSqlDatabase& db, const QList<std::int64_t>& articleIds)
{
    QList<TPvLkBlogPostStateRec> result;
    // One query per article keeps the result in the order of articleIds, and by row id within an
    // article. An article listed twice brings its posts twice.
    for (const std::int64_t articleId : articleIds) {
        QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? "
                                                  "and PQZJPP_POST_ID is not null order by PQZJPP_ID")
                                       .arg(kStateColumns),
                               {big(articleId)});
        while (q.next()) {
            TPvLkBlogPostStateRec p = stateOf(q);
            // The SQL condition still lets an empty string through, which does not count as
            // published either.
            if (!p.ServerPostId.isEmpty())
                result.append(p);
        }
    }
    return result;
}

bool findPostByServerId(QSqlDatabase& db, std::int64_t blogListId, const QString& serverPostId, TPvLkBlogPostStateRec& post)
{
    // Posts without a server id must not match one another, so an empty id finds nothing and no
    // query is run.
    if (serverPostId.isEmpty())
        return false;
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJBL_ID = ? and PQZJPP_POST_ID_HASH = ?")
                                   .arg(kStateColumns),
                           {big(blogListId), sha1(serverPostId)});
    // post is assigned only when the full id agrees, so a false result leaves the caller's record
    // untouched.
    while (q.next()) {
        TPvLkBlogPostStateRec p = stateOf(q);
        if (p.ServerPostId == serverPostId) {
            post = p;
            return true;
        }
    }
    return false;
}

QList<TPvLkBlogPostStateRec> getPostsByServerId(QSqlDatabase& db, const QString& serverPostId)
{
    QList<TPvLkBlogPostStateRec> rows;
    if (serverPostId.isEmpty())
        return rows;
    // The search has no blog list condition: two blogs may both number a post "15", and both rows
    // are returned.
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_POST_ID_HASH = ? order by PQZJPP_ID")
                                   .arg(kStateColumns),
                           {sha1(serverPostId)});
    while (q.next()) {
        TPvLkBlogPostStateRec p = stateOf(q);
        if (p.ServerPostId == serverPostId)
            rows.append(p);
    }
    return rows;
}

QString getPostUpload(QSqlDatabase& db, std::int64_t articleId, std::int64_t blogListId, const QString& fileName, const QString& contentHash)
{
    // The content digest is part of the condition, so a file that changed since its upload is not
    // found under its old address. An empty result thus covers both an unknown and a changed file.
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJPU_URL from PV_QZJ_POST_UPLOAD where PQZJPU_PQZJAR_ID = ? and PQZJPU_PQZJBL_ID = ? "
                                              "and PQZJPU_FILE_HASH = ? and PQZJPU_CONTENT_HASH = ?"),
                           {big(articleId), big(blogListId), sha1(fileName), contentHash});
    return q.next() ? columnText(q.value(0)) : QString();
}

void savePostUpload(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId, const QString& fileName,
                    const QString& contentHash, const QString& url)
{
    Transaction t(db, inBatch);
    // The matching clause leaves out the content digest, so there is one row per article, blog
    // list and file name. After saving digest A and then digest B, a lookup with A finds nothing.
    runBound(db, QStringLiteral("update or insert into PV_QZJ_POST_UPLOAD (PQZJPU_PQZJAR_ID, PQZJPU_PQZJBL_ID, PQZJPU_FILE_HASH, "
                                "PQZJPU_CONTENT_HASH, PQZJPU_URL) values (?, ?, ?, ?, ?) matching (PQZJPU_PQZJAR_ID, PQZJPU_PQZJBL_ID, PQZJPU_FILE_HASH)"),
             {big(articleId), big(blogListId), sha1(fileName), contentHash, url});
    t.commit();
}

void clearPostUploads(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId)
{
    Transaction t(db, inBatch);
    runBound(db, QStringLiteral("delete from PV_QZJ_POST_UPLOAD where PQZJPU_PQZJAR_ID = ? and PQZJPU_PQZJBL_ID = ?"),
             {big(articleId), big(blogListId)});
    t.commit();
}

bool addComment(QSqlDatabase& db, bool inBatch, std::int64_t blogListId, std::int64_t postRowId, const TPvLkStoredCommentRec& c)
{
    // All comments without an id would share one digest, and every one after the first would pass
    // for a duplicate.
    if (c.CommentId.isEmpty())
        throw pv::Exception(QStringLiteral("A comment without an id cannot be stored."));
    Transaction t(db, inBatch);
    {
        // The inner block ends the query before the insert runs. A comment already stored is left
        // as it is and reported with false; nothing has been written by then.
        QSqlQuery q = runBound(db, QStringLiteral("select 1 from PV_QZJ_POST_COMMENT where PQZJPCM_PQZJBL_ID = ? and PQZJPCM_COMMENT_ID_HASH = ?"),
                               {big(blogListId), sha1(c.CommentId)});
        if (q.next())
            return false;
    }
    const bool dated = c.Created > 0;
    // A parent id of "0" marks a top-level comment and is stored as no parent at all, the same as
    // an empty one.
    const QString parent = c.ParentId == QLatin1String("0") ? QString() : c.ParentId;
    // The link, the author's name, address and mail are cut to fixed lengths, so an overlong value
    // does not stop the comment from being stored. A postRowId of 0 or less stores a null
    // reference; the comment then keeps only the server's post id.
    runBound(db, QStringLiteral("insert into PV_QZJ_POST_COMMENT (PQZJPCM_COMMENT_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID, "
                                "PQZJPCM_COMMENT_PID_HASH, PQZJPCM_CONTENT, PQZJPCM_PERMALINK, PQZJPCM_STATUS, PQZJPCM_PUBLISH_DATE, "
                                "PQZJPCM_PQZJPP_ID, PQZJPCM_SERVER_POST_ID, PQZJPCM_PQZJBL_ID, PQZJPCM_AUTHOR_NAME, PQZJPCM_AUTHOR_URL, "
                                "PQZJPCM_AUTHOR_EMAIL, PQZJPCM_TASK_STATUS) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
             {c.CommentId, sha1(c.CommentId), textOrNull(parent), parent.isEmpty() ? QString() : sha1(parent), c.Content,
              textOrNull(c.Permalink.left(1000)), int(c.Status),
              dated ? QVariant(pv::toQDateTime(c.Created)) : QVariant(QMetaType(QMetaType::QDateTime)),
              postRowId > 0 ? big(postRowId) : QVariant(QMetaType(QMetaType::LongLong)), textOrNull(c.ServerPostId), big(blogListId),
              c.Author.left(255), textOrNull(c.AuthorUrl.left(1000)), c.AuthorEmail.left(200)});
    t.commit();
    return true;
}

QList<std::int32_t> getAccountBlogLists(QSqlDatabase& db, std::int64_t accountId)
{
    QList<std::int32_t> ids;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBL_ID from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ? order by PQZJBL_ID"), {big(accountId)});
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

QString getCommentSync(QSqlDatabase& db, std::int64_t blogListId)
{
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBL_COMMENT_SYNC from PV_QZJ_BLOG_LIST where PQZJBL_ID = ?"), {big(blogListId)});
    // An unknown blog list and an empty column both give an empty string.
    return q.next() ? columnText(q.value(0)) : QString();
}

void setCommentSync(QSqlDatabase& db, std::int64_t blogListId, const QString& value)
{
    // An empty value resets the column to null. The affected rows are not counted, so an unknown
    // blog list passes without an error.
    runBound(db, QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_COMMENT_SYNC = ? where PQZJBL_ID = ?"), {textOrNull(value), big(blogListId)});
}

void setPostCategories(QSqlDatabase& db, bool inBatch, std::int64_t postRowId, std::int64_t blogListId,
                       const QList<TPvLkBlogCategoryRec>& categories)
{
    // the columns' widths: an id or name past them is cut, never refused
    constexpr int kIdWidth = 100;
    constexpr int kNameWidth = 254;
    Transaction tx(db, inBatch);
    // The post's links are rebuilt from the list given, so an empty list leaves the post without
    // categories. The categories themselves stay with the blog list.
    runBound(db, QStringLiteral("delete from PV_QZJ_BLOG_POST_CATEGORY where PQZJBPC_PQZJPP_ID = ?"), {big(postRowId)});
    // Holds the ids as finally resolved, so that two entries meaning the same category give one
    // link.
    QSet<QString> done;
    for (const TPvLkBlogCategoryRec& c : categories) {
        const QString name = c.Name.trimmed();
        // An entry without an id is known by its name, cut to the same 100 characters so that both
        // can be compared.
        QString id = (c.CategoryId.trimmed().isEmpty() ? name : c.CategoryId.trimmed()).left(kIdWidth);
        // a category added here is known by its name until the blog gives it an id: its row takes
        // that id, so the blog list keeps one row for it
        const QString local = name.left(kIdWidth);
        // For an entry with only the name "News", id is "News". If the blog list has no row with
        // that id but has one named "News" with the id "17", the entry is linked as "17" and no
        // second row appears.
        if (!local.isEmpty() && id == local) {
            // still named so by an entry, though a publish or a refresh has given its row the blog's id
            QSqlQuery byName = runBound(db, QStringLiteral("select first 1 PQZJBC_CATEGORY_ID from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = ? "
                                                           "and PQZJBC_CATEGORY_NAME = ? and not exists (select 1 from PV_QZJ_BLOG_CATEGORY o "
                                                           "where o.PQZJBC_PQZJBL_ID = ? and o.PQZJBC_CATEGORY_ID = ?) order by PQZJBC_ID"),
                                        {big(blogListId), name.left(kNameWidth), big(blogListId), id});
            if (byName.next())
                id = columnText(byName.value(0));
        }
        // Tested after the lookup above: an entry "News" resolved to "17" and another entry with
        // the id "17" count once. Entries with neither id nor name are dropped.
        if (id.isEmpty() || done.contains(id))
            continue;
        done.insert(id);
        // The opposite case: the entry now brings id "17" for the name "News", and the row still
        // has "News" as its id. Changing the id in place keeps the row and the links of other
        // posts to it. The "not exists" condition prevents two rows with id "17" in one blog list.
        if (!local.isEmpty() && local != id)
            runBound(db, QStringLiteral("update PV_QZJ_BLOG_CATEGORY set PQZJBC_CATEGORY_ID = ? where PQZJBC_PQZJBL_ID = ? and PQZJBC_CATEGORY_ID = ? "
                                        "and not exists (select 1 from PV_QZJ_BLOG_CATEGORY o where o.PQZJBC_PQZJBL_ID = ? and o.PQZJBC_CATEGORY_ID = ?)"),
                     {id, big(blogListId), local, big(blogListId), id});
        // A category without a name is shown under its id in the long name column.
        runBound(db, QStringLiteral("update or insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, "
                                    "PQZJBC_CATEGORY_NAME) values (?, ?, ?, ?) matching (PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID)"),
                 {big(blogListId), id, name.left(kIdWidth), (name.isEmpty() ? id : name).left(kNameWidth)});
        // The select supplies the category's row id, which is not known here. It depends on the
        // statement before it having stored the row.
        runBound(db, QStringLiteral("insert into PV_QZJ_BLOG_POST_CATEGORY (PQZJBPC_PQZJBC_ID, PQZJBPC_PQZJPP_ID) "
                                    "select PQZJBC_ID, ? from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = ? and PQZJBC_CATEGORY_ID = ?"),
                 {big(postRowId), big(blogListId), id});
    }
    tx.commit();
}

QList<TPvLkBlogCategoryRec> getPostCategories(QSqlDatabase& db, std::int64_t postRowId)
{
    QList<TPvLkBlogCategoryRec> out;
    // The names and ids come from the category table as it stands now, so a category saved by its
    // name may return with the id the blog gave it since.
    QSqlQuery q = runBound(db, QStringLiteral("select c.PQZJBC_CATEGORY_ID, c.PQZJBC_CATEGORY_NAME from PV_QZJ_BLOG_POST_CATEGORY pc "
                                              "join PV_QZJ_BLOG_CATEGORY c on c.PQZJBC_ID = pc.PQZJBPC_PQZJBC_ID "
                                              "where pc.PQZJBPC_PQZJPP_ID = ? order by pc.PQZJBPC_ID"),
                           {big(postRowId)});
    while (q.next())
        out.append({columnText(q.value(0)), columnText(q.value(1))});
    return out;
}

QList<TPvLkEntryPingRec> getEntryPings(QSqlDatabase& db, std::int64_t articleId)
{
    QList<TPvLkEntryPingRec> out;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJATP_TYPE, PQZJATP_URL, PQZJATP_TARGET_LINK from PV_QZJ_ARTICLE_TBACK_PBACK "
                                              "where PQZJATP_PQZJAR_ID = ? order by PQZJATP_ID"),
                           {big(articleId)});
    // Both addresses are trimmed, so stray blanks in the stored text do not reach the caller.
    while (q.next())
        out.append({static_cast<std::uint8_t>(q.value(0).toInt()), columnText(q.value(1)).trimmed(), columnText(q.value(2)).trimmed()});
    return out;
}

} // namespace pv::dbtask::blogservice
