/*
 * Saves and loads whole article entries with their tags, categories and ping servers, and also
 * their pictures and blog posts, through a SqlRun the caller supplies. Saving an entry settles its
 * id and GUID first, then writes the article row, then rebuilds the dependent rows that refer to
 * that id. Pictures are compared with the stored rows instead, and a post is matched by its entry
 * and blog list. No transaction is started here, so whether a failed save of several statements is
 * undone as a whole rests with the caller.
 */
#include "companion/PvQjDBTask/PvQjDBTaskArticleStore.h"

#include "companion/PvQjDBTask/PvQjDBTaskPingAndTemplates.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogPostList.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

namespace pv::dbtask {

namespace {

// The limit is inclusive: with a width of 254, a text of 254 passes and one of 255 throws. The
// message quotes at most the first 40 characters.
void checkWidth(const QString& what, const QString& text, int width)
{
    if (text.size() > width)
        throw pv::Exception(QStringLiteral("The %1 \"%2...\" is longer than %3 characters.").arg(what, text.left(40)).arg(width));
}

// The load functions compare the flag with exactly "Y" after trimming, so any other letter would
// be read back as false.
QVariant yesNo(bool value) { return value ? QStringLiteral("Y") : QStringLiteral("N"); }

// Finds the category by name and creates it if needed. The first pass looks it up and inserts it
// on a miss; the second pass only reads the id of the new row. If that misses too, id is still 0
// and the function throws. No collation is named here, so the column's own one decides which names
// are equal.
std::int64_t categoryId(const SqlRun& run, const QString& name)
{
    std::int64_t id = 0;
    for (int attempt = 0; attempt < 2 && id == 0; ++attempt) {
        eachRow(run, QStringLiteral("select PQZJACV_ID from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME = ?"), {name},
                [&](QSqlQuery& q) { id = q.value(0).toLongLong(); });
        if (id == 0 && attempt == 0)
            run(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values (?)"), {name});
    }
    if (id == 0)
        throw pv::Exception(QStringLiteral("The category \"%1\" cannot be stored.").arg(name.left(40)));
    return id;
}

} // namespace

// Creates the entry when e.Id is 0 and otherwise replaces the stored one. The caller's record is
// changed: a new id and, if it was empty, the GUID are put into e. The widths and the collection
// are checked ahead of the first write, so such an error leaves the stored entry as it was.
void saveEntry(const SqlRun& run, TPvQjDBEntryRec& e)
{
    checkWidth(QStringLiteral("title"), e.Title, 254);
    checkWidth(QStringLiteral("slug"), e.Slug, 200);
    checkWidth(QStringLiteral("post password"), e.PostPassword, 20);
    QStringList tags;
    for (const QString& raw : e.Tags) {
        const QString tag = raw.trimmed();
        checkWidth(QStringLiteral("tag"), tag, 200);
        // Blank tags and exact repeats are dropped after trimming: "Sea", " Sea" and "" give one
        // tag. The comparison is case-sensitive, so "sea" would be kept beside "Sea".
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    for (const QString& c : e.Categories)
        checkWidth(QStringLiteral("category"), c, 254);
    bool collection = false;
    eachRow(run, QStringLiteral("select 1 from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = ?"), {big(e.CollectionId)},
            [&](QSqlQuery&) { collection = true; });
    if (!collection)
        throw pv::Exception(QStringLiteral("The collection %1 of the entry does not exist.").arg(e.CollectionId));

    // The number is drawn before the insert because the tag, category and ping rows need it as
    // well.
    if (e.Id == 0) {
        eachRow(run, QStringLiteral("select PQZJAR_ID from PV_GET_PQZJAR_ID"), {}, [&](QSqlQuery& q) { e.Id = q.value(0).toLongLong(); });
        if (e.Id == 0)
            throw pv::Exception(QStringLiteral("No article id."));
    }
    // The statement below writes the GUID column on updates too. An empty GUID in e is therefore
    // first filled from the stored row, or saving would give a known entry a new identity. Only an
    // entry without a stored GUID gets a fresh one, as 32 upper-case hex digits without braces or
    // hyphens.
    if (e.Guid.isEmpty())
        eachRow(run, QStringLiteral("select PQZJAR_GUID from PV_QZJ_ARTICLE where PQZJAR_ID = ?"), {big(e.Id)},
                [&](QSqlQuery& q) { e.Guid = q.value(0).toString().trimmed(); });
    if (e.Guid.isEmpty())
        e.Guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    // An unset time is bound as a null of type QTime and not as midnight; loadEntry turns the null
    // back into kDateTimeNotSet.
    const QVariant time = pv::isDateTimeSet(e.EntryTime) ? QVariant(pv::toQTime(e.EntryTime)) : QVariant(QMetaType(QMetaType::QTime));
    // One statement serves both new and stored entries, since matching on the id decides between
    // insert and update. The bound values follow the column list by position, so a new column
    // needs its name, its question mark and its value at the same place.
    run(QStringLiteral("update or insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_GUID, PQZJAR_ARTICLE_DATE, PQZJAR_ARTICLE_TIME, "
                       "PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TEXT, PQZJAR_ARTICLE_CONTENT, PQZJAR_ARTICLE_TYPE, PQZJAR_PQZJAG_ID, "
                       "PQZJAR_MOOD, PQZJAR_WHEATHER, PQZJAR_TEMPERATURE, PQZJAR_TEMPERATURE_UNIT, PQZJAR_SLUG, PQZJAR_PASSWORD, "
                       "PQZJAR_PUB_DATETIME, PQZJAR_LAST_PUB_DATETIME, PQZJAR_EXCERPT_TEXT, PQZJAR_DRAFT, PQZJAR_LOCK, "
                       "PQZJAR_ALLOW_COMMENT, PQZJAR_ALLOW_PING) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) matching (PQZJAR_ID)"),
        {big(e.Id), e.Guid, pv::toQDate(e.EntryDate), time, e.Title, e.PlainText, e.Content, e.ArticleType,
         big(e.CollectionId), e.Mood, e.Weather, e.Temperature, e.TemperatureUnit, e.Slug, e.PostPassword,
         timestamp(e.PublicationDateTime), timestamp(e.LastPublishDateTime), e.Excerpt, yesNo(e.Draft), yesNo(e.Locked),
         e.AllowComments, e.AllowPings});

    // Removing all rows first makes the stored set equal to the list: with A and B stored and B
    // and C given, A disappears and B and C are inserted.
    run(QStringLiteral("delete from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = ?"), {big(e.Id)});
    for (const QString& tag : tags) {
        run(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_ID, PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (0, ?, ?)"),
            {big(e.Id), tag});
        // Matching on the name keeps one lookup row per tag. Names are only added here; a tag
        // taken off the entry stays in the lookup.
        run(QStringLiteral("update or insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values (?) matching (PQZJTL_NAME)"), {tag});
    }
    run(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY where PQZJAC_PQZJAR_ID = ?"), {big(e.Id)});
    // Repeats are detected by id and not by name, because two spellings may resolve to the same
    // category. If both give 7, only the first one adds a row.
    QSet<std::int64_t> seen;
    for (const QString& c : e.Categories) {
        const std::int64_t id = categoryId(run, c);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        run(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY (PQZJAC_ID, PQZJAC_PQZJAR_ID, PQZJAC_PQZJACV_ID) values (0, ?, ?)"),
            {big(e.Id), big(id)});
    }
    // Comes last, when e.Id is final and the article row exists.
    saveEntryPings(run, e);
}

// Collects everything in a local record and copies it to e only at the end. When the entry is
// missing or a query throws, e keeps what it held before.
bool loadEntry(const SqlRun& run, std::int64_t id, TPvQjDBEntryRec& e)
{
    bool found = false;
    TPvQjDBEntryRec r;
    eachRow(run,
            QStringLiteral("select PQZJAR_ID, PQZJAR_GUID, PQZJAR_ARTICLE_DATE, PQZJAR_ARTICLE_TIME, PQZJAR_ARTICLE_TITLE, "
                           "PQZJAR_ARTICLE_TEXT, PQZJAR_ARTICLE_CONTENT, PQZJAR_ARTICLE_TYPE, PQZJAR_PQZJAG_ID, PQZJAR_MOOD, "
                           "PQZJAR_WHEATHER, PQZJAR_TEMPERATURE, PQZJAR_TEMPERATURE_UNIT, PQZJAR_SLUG, PQZJAR_PASSWORD, "
                           "PQZJAR_PUB_DATETIME, PQZJAR_LAST_PUB_DATETIME, PQZJAR_EXCERPT_TEXT, PQZJAR_DRAFT, PQZJAR_LOCK, "
                           "PQZJAR_ALLOW_COMMENT, PQZJAR_ALLOW_PING, PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED "
                           "from PV_QZJ_ARTICLE where PQZJAR_ID = ?"),
            {big(id)}, [&](QSqlQuery& q) {
                // The columns are read by position, so this block and the select list above must
                // change together.
                found = true;
                r.Id = q.value(0).toLongLong();
                r.Guid = q.value(1).toString().trimmed();
                r.EntryDate = pv::fromQDate(q.value(2).toDate());
                // Null means that the entry has no time, which must not turn into midnight.
                r.EntryTime = q.value(3).isNull() ? pv::kDateTimeNotSet : pv::fromQTime(q.value(3).toTime());
                r.Title = q.value(4).toString();
                r.PlainText = q.value(5).toString();
                r.Content = q.value(6).toByteArray();
                r.ArticleType = q.value(7).toInt();
                r.CollectionId = q.value(8).toLongLong();
                r.Mood = q.value(9).toInt();
                r.Weather = q.value(10).toInt();
                r.Temperature = q.value(11).toInt();
                r.TemperatureUnit = q.value(12).toInt();
                r.Slug = q.value(13).toString();
                r.PostPassword = q.value(14).toString();
                r.PublicationDateTime = dateTimeOf(q.value(15));
                r.LastPublishDateTime = dateTimeOf(q.value(16));
                r.Excerpt = q.value(17).toString();
                r.Draft = q.value(18).toString().trimmed() == QLatin1String("Y");
                r.Locked = q.value(19).toString().trimmed() == QLatin1String("Y");
                // Null becomes 255 here and in the next line, so a column without a value is not
                // mistaken for a stored 0.
                r.AllowComments = q.value(20).isNull() ? 255 : q.value(20).toInt();
                r.AllowPings = q.value(21).isNull() ? 255 : q.value(21).toInt();
                r.SaveDateTime = pv::fromQDate(q.value(22).toDate()) + pv::fromQTime(q.value(23).toTime());
            });
    if (!found)
        return false;
    eachRow(run, QStringLiteral("select PQZJAT_TAG_NAME from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = ? order by PQZJAT_ID"),
            {big(id)}, [&](QSqlQuery& q) { r.Tags.append(q.value(0).toString()); });
    eachRow(run,
            QStringLiteral("select v.PQZJACV_NAME from PV_QZJ_ARTICLE_CATEGORY c join PV_QZJ_ARTICLE_CATEGORY_VIEW v "
                           "on v.PQZJACV_ID = c.PQZJAC_PQZJACV_ID where c.PQZJAC_PQZJAR_ID = ? order by c.PQZJAC_ID"),
            {big(id)}, [&](QSqlQuery& q) { r.Categories.append(q.value(0).toString()); });
    r.PingServers = loadEntryPings(run, id);
    e = r;
    return true;
}

// Makes the stored pictures equal to the given list while writing only differences. With rows 1, 2
// and 3 stored and 2 (resized), 3 and 4 given, row 1 is deleted, 2 is updated, 3 is not touched
// and 4 is inserted. An empty list deletes all pictures of the entry.
void replacePictures(const SqlRun& run, std::int64_t articleId, const QList<TPvQjDBArticlePictureRec>& pictures)
{
    QSet<std::int64_t> keep;
    for (const auto& p : pictures)
        keep.insert(p.Id);
    // Rows as stored: an unchanged picture's row is left alone.
    QHash<std::int64_t, TPvQjDBArticlePictureRec> stored;
    for (const auto& p : loadPictures(run, articleId))
        stored.insert(p.Id, p);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!keep.contains(it.key()))
            run(QStringLiteral("delete from PV_QZJ_ARTICLE_OBJECT where PQZJAO_ID = ?"), {big(it.key())});
    for (const auto& p : pictures) {
        // Rows are matched by the picture's id, so the caller must have numbered each picture
        // beforehand.
        if (p.Id <= 0)
            throw pv::Exception(QStringLiteral("A picture of the entry has no number."));
        TPvQjDBArticlePictureRec row = p;
        // The parameter decides the owner; an ArticleId set in the passed picture is ignored.
        row.ArticleId = articleId;
        // Sizes are limited before the comparison: a height of 40000 is stored as 32767 and counts
        // as unchanged at the next save, while -5 becomes 0.
        row.Height = std::clamp(p.Height, 0, 32767);
        row.Width = std::clamp(p.Width, 0, 32767);
        // These four fields are all that the statement below writes besides the two ids. A column
        // added there must also be compared here, or a change in it alone would be skipped.
        const auto was = stored.constFind(p.Id);
        if (was != stored.cend() && was->PhotoId == row.PhotoId && was->Kind == row.Kind && was->Height == row.Height &&
            was->Width == row.Width)
            continue;
        run(QStringLiteral("update or insert into PV_QZJ_ARTICLE_OBJECT (PQZJAO_ID, PQZJAO_PQZJAR_ID, PQZJAO_OBJECT_ID, "
                           "PQZJAO_OBJECT_TYPE, PQZJAO_HEIGHT, PQZJAO_WIDTH) values (?, ?, ?, ?, ?, ?) matching (PQZJAO_ID)"),
            {big(row.Id), big(articleId), big(row.PhotoId), int(row.Kind), row.Height, row.Width});
    }
}

// Also gives replacePictures its view of the stored rows, so a field left unfilled here would make
// unchanged pictures look changed.
QList<TPvQjDBArticlePictureRec> loadPictures(const SqlRun& run, std::int64_t articleId)
{
    QList<TPvQjDBArticlePictureRec> result;
    eachRow(run,
            QStringLiteral("select PQZJAO_ID, PQZJAO_OBJECT_ID, PQZJAO_OBJECT_TYPE, PQZJAO_HEIGHT, PQZJAO_WIDTH "
                           "from PV_QZJ_ARTICLE_OBJECT where PQZJAO_PQZJAR_ID = ? order by PQZJAO_ID"),
            {big(articleId)}, [&](QSqlQuery& q) {
                TPvQjDBArticlePictureRec p;
                p.Id = q.value(0).toLongLong();
                p.ArticleId = articleId;
                p.PhotoId = q.value(1).toLongLong();
                p.Kind = static_cast<std::uint8_t>(q.value(2).toInt());
                p.Height = q.value(3).toInt();
                p.Width = q.value(4).toInt();
                result.append(p);
            });
    return result;
}

// The result tells a missing collection from one with an empty name; name is left alone when there
// is no row.
bool getCollection(const SqlRun& run, std::int64_t id, QString& name)
{
    bool found = false;
    eachRow(run, QStringLiteral("select PQZJAG_NAME from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = ?"), {big(id)}, [&](QSqlQuery& q) {
        found = true;
        name = q.value(0).toString();
    });
    return found;
}

namespace {
// An entry's posts live in the post properties, one row per blog list; the older per-post table is
// only read by the upgrade steps.
const QString kPostColumns = QStringLiteral("PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_WANT_PUBLISH, "
                                            "PQZJPP_POST_DATE, PQZJPP_POST_TIME, PQZJPP_POST_STATUS");

// Reads by position in the order of kPostColumns, which both post queries use; the two must be
// changed together.
TPvQjDBBlogPostRec postOf(QSqlQuery& q)
{
    TPvQjDBBlogPostRec p;
    p.Id = q.value(0).toLongLong();
    p.ArticleId = q.value(1).toLongLong();
    p.BlogListId = q.value(2).toLongLong();
    p.PostId = q.value(3).toString();
    p.WantPublish = q.value(4).toString().trimmed() == QLatin1String("Y");
    p.PostDateTime = pv::fromQDate(q.value(5).toDate()) + pv::fromQTime(q.value(6).toTime());
    p.PostStatus = q.value(7).toInt();
    return p;
}
} // namespace

QList<TPvQjDBBlogPostRec> loadPosts(const SqlRun& run, std::int64_t articleId)
{
    QList<TPvQjDBBlogPostRec> result;
    eachRow(run, QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? order by PQZJPP_ID").arg(kPostColumns),
            {big(articleId)}, [&](QSqlQuery& q) { result.append(postOf(q)); });
    // The page fields are filled in a second pass, after eachRow has gone through the whole
    // result.
    for (TPvQjDBBlogPostRec& post : result)
        postlist::fillPageFields(run, post);
    return result;
}

// Returns false and leaves post as it was when the id is unknown; the page fields are filled only
// for a row that was found.
bool loadPost(const SqlRun& run, std::int64_t id, TPvQjDBBlogPostRec& post)
{
    bool found = false;
    eachRow(run, QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_ID = ?").arg(kPostColumns), {big(id)},
            [&](QSqlQuery& q) {
                found = true;
                post = postOf(q);
            });
    if (found)
        postlist::fillPageFields(run, post);
    return found;
}

// Stores the post under the pair of its entry and blog list and puts the id finally used into
// p.Id. If the pair is stored as row 5 and p arrives with id 9, p leaves with id 5.
void savePost(const SqlRun& run, TPvQjDBBlogPostRec& p)
{
    // The post-id trigger reads at most 100 characters of it.
    checkWidth(QStringLiteral("post id"), p.PostId, 100);
    // One row per entry and blog list: a post made again for a stored pair takes over its row.
    std::int64_t storedId = 0;
    QString guid;
    eachRow(run, QStringLiteral("select PQZJPP_ID, PQZJPP_GUID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
            {big(p.ArticleId), big(p.BlogListId)}, [&](QSqlQuery& q) {
                storedId = q.value(0).toLongLong();
                guid = q.value(1).toString().trimmed();
            });
    // The stored id must win over the caller's: the statement below matches on the pair but writes
    // PQZJPP_ID too, so another id would renumber the existing row. A new id is drawn only if
    // neither is there.
    if (storedId != 0) {
        p.Id = storedId;
    } else if (p.Id == 0) {
        eachRow(run, QStringLiteral("select PQZJPP_ID from PV_GET_PQZJPP_ID"), {}, [&](QSqlQuery& q) { p.Id = q.value(0).toLongLong(); });
        if (p.Id == 0)
            throw pv::Exception(QStringLiteral("No blog post id."));
    }
    // A stored post keeps its GUID.
    if (guid.isEmpty())
        guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    // A post date of zero or less is replaced by the current time for the row; p.PostDateTime is
    // not assigned here.
    const double when = p.PostDateTime > 0 ? p.PostDateTime : pv::Now();
    // An empty post id is written as null and not as an empty text, and loadPost reads that null
    // back as an empty string.
    run(QStringLiteral("update or insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, "
                       "PQZJPP_WANT_PUBLISH, PQZJPP_POST_DATE, PQZJPP_POST_TIME, PQZJPP_POST_STATUS, PQZJPP_GUID) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?) matching (PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID)"),
        {big(p.Id), big(p.ArticleId), big(p.BlogListId), p.PostId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(p.PostId),
         yesNo(p.WantPublish), pv::toQDate(when), pv::toQTime(when), p.PostStatus, guid});
    // Follows the row itself, because p.Id is settled only by the steps above.
    postlist::savePageFields(run, p);
}

} // namespace pv::dbtask
