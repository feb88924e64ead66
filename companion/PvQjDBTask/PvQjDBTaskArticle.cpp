// The article store (articles, entries, pictures, tags, search) and the media library's links.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleCategories.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleData.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleStore.h"
#include "companion/PvQjDBTask/PvQjDBTaskPostAction.h"
#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"

#include <QDate>
#include <QUuid>

namespace pv::dbtask {

namespace {

// Day 0 is 30 December 1899, and the cast cuts off the time of day: 2.75 becomes 2 days, which is
// 1 January 1900.
QDate dateOf(double dateTime)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(dateTime));
}

// The inverse for whole days: 1 January 1900 gives 2.0. A date saved as 45000.75 therefore loads
// as 45000.0. An invalid date, as from a null column, gives 0.0, because daysTo returns 0 for it.
double dateTimeOf(const QDate& date)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

// Keeps articles, their pictures and tags, and runs the batches. Some methods issue their SQL
// directly through the session; others pass the connection (withDb) or a statement runner (runner)
// to helper functions. The batch state lives in the Session and not here, so a batch begun on one
// store object covers work done through others of the same session.
class TPvQjDBTaskArticle final : public pv::InterfacedObject<IPvQjDBTaskArticle, IPvQjDBTaskArticleSearch> {
public:
    explicit TPvQjDBTaskArticle(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    std::int64_t ReserveId(TPvQjExecResultRec& r) override
    {
        // Only draws the number and writes no article row. A caller can use the id before Save,
        // which keeps any id other than 0.
        return guarded(r, [&] { return reserve(); });
    }
    void Save(TPvQjDBArticleRec& a, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            // Id 0 marks a new article. The drawn id goes back into the caller's record, so saving
            // that record again updates the same row instead of adding a second.
            if (a.Id == 0)
                a.Id = reserve();
            // Id128 gives 32 hex digits without braces or dashes, here in upper case. A GUID
            // already present is kept, and a new one is returned in the record too.
            if (a.Guid.isEmpty())
                a.Guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
            // One statement serves both cases, matched by id alone: an existing row is overwritten
            // in all listed columns, and an id not yet in the table, such as one from ReserveId,
            // is inserted.
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_GUID, PQZJAR_ARTICLE_DATE, PQZJAR_ARTICLE_TITLE, "
                                     "PQZJAR_ARTICLE_TEXT, PQZJAR_ARTICLE_CONTENT, PQZJAR_ARTICLE_TYPE, PQZJAR_PQZJAG_ID) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?) matching (PQZJAR_ID)"),
                      {QVariant::fromValue<qlonglong>(a.Id), a.Guid, dateOf(a.ArticleDate), a.Title, a.Text, a.Content, a.ArticleType,
                       QVariant::fromValue<qlonglong>(a.GroupId)});
        });
    }
    bool Load(std::int64_t id, TPvQjDBArticleRec& a, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJAR_ID, PQZJAR_PQZJAG_ID, PQZJAR_GUID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TEXT, "
                                                   "PQZJAR_ARTICLE_CONTENT, PQZJAR_ARTICLE_TYPE, PQZJAR_ARTICLE_DATE "
                                                   "from PV_QZJ_ARTICLE where PQZJAR_ID = ?"),
                                    {QVariant::fromValue<qlonglong>(id)}));
            // With no such article the result is false and the caller's record stays as it was.
            if (!q.next())
                return false;
            a.Id = q.value(0).toLongLong();
            a.GroupId = q.value(1).toLongLong();
            // Trimming drops blanks that a padded column would add, so the text equals the GUID
            // that Save wrote.
            a.Guid = q.value(2).toString().trimmed();
            a.Title = q.value(3).toString();
            a.Text = q.value(4).toString();
            a.Content = q.value(5).toByteArray();
            a.ArticleType = q.value(6).toInt();
            a.ArticleDate = dateTimeOf(q.value(7).toDate());
            return true;
        });
    }
    // Batches nest by depth: 0 is none, 1 the real transaction, and each higher level a savepoint
    // named after its number. Three calls in a row give the transaction, then savepoints for
    // levels 2 and 3. Each level needs its own CommitBatch or RollbackBatch.
    void BeginBatch(TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            QSqlDatabase db = m_s->db();
            if (m_s->batch) {
                // A batch within a batch: a savepoint, so that its own rollback undoes only its work.
                m_s->control(QStringLiteral("savepoint %1").arg(Session::savepoint(m_s->depth + 1)));
                // Raised only once the savepoint exists, so a failed begin doesn't leave a level
                // that has nothing behind it.
                ++m_s->depth;
                return;
            }
            if (!db.transaction())
                raise(db.lastError());
            // Set only after the transaction has started; a failed start leaves the session
            // outside any batch.
            m_s->batch = true;
            m_s->depth = 1;
        });
    }
    void CommitBatch(TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            // A commit without an open batch does nothing and reports no error.
            if (!m_s->batch)
                return;
            if (m_s->depth > 1) {
                // Its work stays in the enclosing batch, which commits it (a failure leaves the
                // level open for the caller's rollback).
                m_s->control(QStringLiteral("release savepoint %1 only").arg(Session::savepoint(m_s->depth)));
                --m_s->depth;
                return;
            }
            // The flag is copied because the state is reset before the outcome is known. Whether
            // the commit succeeds or fails, the session is out of the batch afterwards, and the
            // next BeginBatch starts a new transaction.
            const bool broken = m_s->broken;
            m_s->batch = false;
            m_s->depth = 0;
            m_s->broken = false;
            // Statements are let go before the transaction ends, since with some databases Qt's
            // commit fails while a select is still active.
            m_s->prepared.clear();
            QSqlDatabase db = m_s->db();
            // An inner rollback failed earlier, so work meant to be undone is still part of the
            // transaction. Committing would store it; the whole batch is given up instead.
            if (broken) {
                db.rollback();
                throw StoreError(QStringLiteral("A failed part of the work could not be undone alone; nothing of it was stored."));
            }
            if (!db.commit()) {
                // The error is taken before the rollback, which could replace it with its own.
                const QSqlError e = db.lastError();
                db.rollback();
                raise(e);
            }
        });
    }
    // Meant for error paths: it throws nothing and reports nothing, and without an open batch it
    // does nothing. At an inner level it undoes that level only, at level 1 the whole transaction.
    void RollbackBatch() override
    {
        try {
            if (m_s->batch && m_s->depth > 1) {
                // The depth drops first while level keeps the old number. The level thus counts as
                // closed even if the statements below fail. At depth 3 this rolls back savepoint 3
                // and leaves depth 2.
                const int level = m_s->depth--;
                try {
                    // Rolling back to a savepoint undoes the work but keeps the savepoint itself,
                    // so the next statement releases it. The same name can then be set again by a
                    // later BeginBatch at this level.
                    m_s->control(QStringLiteral("rollback to savepoint %1").arg(Session::savepoint(level)));
                    m_s->control(QStringLiteral("release savepoint %1 only").arg(Session::savepoint(level)));
                } catch (...) {
                    m_s->broken = true; // the enclosing batch rolls back instead of committing
                }
            } else if (m_s->batch) {
                // The state is reset before the rollback, so even a failure there doesn't leave
                // the session believing a batch is open.
                m_s->batch = false;
                m_s->depth = 0;
                m_s->broken = false;
                m_s->prepared.clear();
                m_s->db().rollback();
            }
        } catch (...) {
        }
    }
    void AddCategories(const QStringList& names, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            for (const QString& name : names) {
                // The lookup's temporary ends with the condition, before the insert runs. As each
                // name is looked up after the previous insert, a name listed twice is added once.
                if (!Session::Rows(m_s->exec(QStringLiteral("select 1 from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME = ?"), {name})).next())
                    m_s->exec(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values (?)"), {name});
            }
        });
    }

    std::int64_t NewPictureId(TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return newPictureId(); });
    }
    void SavePicture(TPvQjDBArticlePictureRec& p, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            // Same rule as for articles: 0 asks for a new id, which is written back so that the
            // caller can refer to the picture.
            if (p.Id == 0)
                p.Id = newPictureId();
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_ARTICLE_OBJECT (PQZJAO_ID, PQZJAO_PQZJAR_ID, PQZJAO_OBJECT_ID, "
                                     "PQZJAO_OBJECT_TYPE, PQZJAO_HEIGHT, PQZJAO_WIDTH) values (?, ?, ?, ?, ?, ?) matching (PQZJAO_ID)"),
                      {QVariant::fromValue<qlonglong>(p.Id), QVariant::fromValue<qlonglong>(p.ArticleId),
                       QVariant::fromValue<qlonglong>(p.PhotoId), int(p.Kind), p.Height, p.Width});
        });
    }
    bool GetPicture(std::int64_t id, std::int64_t& photoId, std::uint8_t& kind, TPvQjExecResultRec& r) override
    {
        // Cleared before the query, so both a missing picture and a failure leave 0 in the outputs
        // and not values from an earlier call.
        photoId = 0;
        kind = 0;
        return guarded(r, [&] {
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJAO_OBJECT_ID, PQZJAO_OBJECT_TYPE from PV_QZJ_ARTICLE_OBJECT where PQZJAO_ID = ?"),
                                    {QVariant::fromValue<qlonglong>(id)}));
            if (!q.next())
                return false;
            photoId = q.value(0).toLongLong();
            kind = static_cast<std::uint8_t>(q.value(1).toInt());
            return true;
        });
    }
    void GetAllTags(QStringList& tags, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            // Names are appended in sorted order; anything already in the caller's list stays in
            // front of them.
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJTL_NAME from PV_QZJ_TAG_LOOKUP order by PQZJTL_NAME")));
            while (q.next())
                tags.append(q.value(0).toString());
        });
    }
    void AddTag(const QString& name, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            // The checks below work on the trimmed name: a tag of blanks is ignored without an
            // error, 200 characters pass and 201 are refused. The error message quotes only the
            // first 40.
            const QString tag = name.trimmed();
            if (tag.isEmpty())
                return;
            if (tag.size() > 200)
                throw StoreError(QStringLiteral("The tag \"%1\" is longer than 200 characters.").arg(tag.left(40)));
            // Matching on the name makes adding an existing tag harmless: its row is rewritten and
            // no duplicate appears.
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values (?) matching (PQZJTL_NAME)"), {tag});
        });
    }

    TPvLkTagInfoArray GetTags(TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return articledata::getTags(db); }); });
    }
    // The user's own article categories.
    void GetCategories(TPvLkArticleViewCategoryArray& categories, TPvQjExecResultRec& r) override
    {
        // The result is appended, so the caller clears its array first if it wants only the stored
        // categories.
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { categories.append(articlecategories::getCategories(db)); }); });
    }
    std::int32_t AddCategory(const TPvLkArticleViewCategoryRec& category, TPvQjExecResultRec& r) override
    {
        // The batch flag tells the helper whether a transaction is already open on this
        // connection.
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return articlecategories::addCategory(db, m_s->batch, category.Name); }); });
    }
    bool DeleteCategory(std::int32_t id, TPvQjExecResultRec& r) override
    {
        // True means that nothing was thrown, not that a category with this id existed.
        return guarded(r, [&] {
            withDb([&](QSqlDatabase& db) { articlecategories::deleteCategory(db, m_s->batch, id); });
            return true;
        });
    }
    void DeleteTag(const QString& name, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { articledata::deleteTag(db, m_s->batch, name); }); });
    }
    void AssignTag(std::int64_t articleId, const QString& tagName, TPvQjDBArticleRowRec& info, std::uint8_t, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { articledata::assignTag(db, m_s->batch, articleId, tagName, info); }); });
    }
    void DeleteArticle(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { articledata::deleteArticle(db, articleId); }); });
    }
    void SetPublishStatus(std::int64_t articleId, std::uint8_t status, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { articledata::setPublishStatus(db, articleId, status); }); });
    }
    TPvQjRecentArticleArray LoadRecentArticles(int count, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return articledata::loadRecentArticles(db, count); }); });
    }
    // Uses the same helper as LoadRecentArticles, with the day as an additional argument.
    TPvQjRecentArticleArray LoadRecentArticlesSince(int count, double sinceDay, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return articledata::loadRecentArticles(db, count, sinceDay); }); });
    }
    TPvJArticleYearlyCountArray GetMonthCounts(int year, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return articledata::getMonthCounts(db, year); }); });
    }
    void SaveEntry(TPvQjDBEntryRec& e, TPvQjExecResultRec& r) override
    {
        // The entry functions take a runner instead of a connection, so their statements go
        // through Session::exec like the direct ones in this class.
        guarded(r, [&] { saveEntry(runner(), e); });
    }
    bool LoadEntry(std::int64_t id, TPvQjDBEntryRec& e, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return loadEntry(runner(), id, e); });
    }
    void ReplacePictures(std::int64_t articleId, const QList<TPvQjDBArticlePictureRec>& p, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] { replacePictures(runner(), articleId, p); });
    }
    QList<TPvQjDBArticlePictureRec> LoadPictures(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return loadPictures(runner(), articleId); });
    }
    bool GetCollection(std::int64_t id, QString& name, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return getCollection(runner(), id, name); });
    }
    void SetPingbackBlogList(std::int64_t articleId, std::int64_t blogListId, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { postaction::setPingbackBlogList(db, m_s->batch, articleId, blogListId); }); });
    }
    void GetPingbackBlogList(std::int64_t articleId, std::int64_t& blogListId, TPvQjExecResultRec& r) override
    {
        // Set before the guarded part, so a failure leaves 0 and not the caller's old value.
        blogListId = 0;
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { blogListId = postaction::getPingbackBlogList(db, articleId); }); });
    }
    std::int32_t GetBlogListNode(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            return withDb([&](QSqlDatabase& db) { return postaction::getBlogListNode(db, articleId); });
        });
    }
    void ArticlesContainMedia(const QList<std::int64_t>& articleIds, bool& contains, TPvQjExecResultRec& r) override
    {
        // A failed check leaves false, so callers look at the result record before relying on it.
        contains = false;
        guarded(r, [&] { withDb([&](QSqlDatabase& db) { contains = postaction::articlesContainMedia(db, articleIds); }); });
    }
    int Search(const TPvJArticleSearchInfoRec& info, TPvJArticleSearchResultArray& rows, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return search::searchArticles(db, info.Keyword, rows); }); });
    }

private:
    // The store's connection for a call; the scratch statement is let go first.
    template <class F>
    auto withDb(F&& f) -> decltype(f(std::declval<QSqlDatabase&>()))
    {
        QSqlDatabase db = m_s->db();
        // Assigning an empty query ends the session's last statement, so its cursor isn't open on
        // the connection while the helper runs its own. Rows read earlier from that statement
        // can't be used after this call.
        m_s->scratch = QSqlQuery();
        return f(db);
    }

    // Unlike newer rows' ids in many tables, the id is fetched by a separate select, before the
    // picture row is written. An empty answer is an error, as going on with 0 would look like a
    // picture not stored yet.
    std::int64_t newPictureId()
    {
        Session::Rows q(m_s->exec(QStringLiteral("select PQZJAO_ID from PV_GET_PQZJAO_ID")));
        if (!q.next())
            throw StoreError(QStringLiteral("No picture id."));
        return q.value(0).toLongLong();
    }

    // The article counterpart of newPictureId. It throws when no row comes back, so Save never
    // writes an article under id 0.
    std::int64_t reserve()
    {
        Session::Rows q(m_s->exec(QStringLiteral("select PQZJAR_ID from PV_GET_PQZJAR_ID")));
        if (!q.next())
            throw StoreError(QStringLiteral("No article id."));
        return q.value(0).toLongLong();
    }

    // Captures a copy of the shared pointer rather than this, so the runner stays valid without
    // the store object. The query reference it returns is passed on from Session::exec.
    SqlRun runner()
    {
        return [s = m_s](const QString& sql, const QVariantList& params) -> QSqlQuery& { return s->exec(sql, params); };
    }

    std::shared_ptr<Session> m_s;
};

// Keeps links from an owner (the referer) to a resource (the referee). Each end is an id together
// with a type, because ids of different types can coincide.
class TPvQjDBTaskMediaLibrary final : public pv::InterfacedObject<IPvQjDBTaskMediaLibrary> {
public:
    explicit TPvQjDBTaskMediaLibrary(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    bool GetLinkedResource(std::int64_t refereeId, QByteArray& thumbnail, QString& extension, QString& title,
                           TPvQjExecResultRec& r) override
    {
        // Cleared first, so a missing photo or a failure doesn't leave data from an earlier call
        // in the outputs.
        thumbnail.clear();
        extension.clear();
        title.clear();
        return guarded(r, [&] {
            // The left join keeps a photo whose thumbnail has no matching file type; it comes back
            // with an empty extension instead of not being found.
            Session::Rows q(m_s->exec(QStringLiteral("select p.PQZJP_THUMBNAIL, ft.PQZJFT_FILE_EXT, p.PQZJP_NAME from PV_QZJ_PHOTO p "
                                                   "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID "
                                                   "where p.PQZJP_ID = ?"),
                                    {big(refereeId)}));
            if (!q.next())
                return false;
            thumbnail = q.value(0).toByteArray();
            extension = q.value(1).toString().trimmed();
            title = q.value(2).toString();
            return true;
        });
    }
    // Finds or creates a link. Owner and referee, each with id and type, identify it: adding the
    // same link twice returns the first id, and the description given the second time is not
    // stored.
    std::int64_t AddLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType, std::int64_t refereeId,
                         const QString& description, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&]() -> std::int64_t {
            {
                // The inner block ends this result before the next statement is run; the id query
                // below is enclosed for the same reason.
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJREL_ID from PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_ID = ? and "
                                                       "PQZJREL_REFERER_TYPE = ? and PQZJREL_REFEREE_TYPE = ? and PQZJREL_REFEREE_ID = ?"),
                                        {big(ownerId), int(ownerType), int(refereeType), big(refereeId)}));
                if (q.next())
                    return q.value(0).toLongLong();
            }
            std::int64_t id = 0;
            {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJREL_ID from PV_GET_PQZJREL_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No resource link id."));
                id = q.value(0).toLongLong();
            }
            // An empty description is stored as null; LoadLinks reads null back as an empty
            // string, so callers see no difference.
            m_s->exec(QStringLiteral("insert into PV_QZJ_RESOURCE_LINK (PQZJREL_ID, PQZJREL_REFERER_TYPE, PQZJREL_REFERER_ID, "
                                     "PQZJREL_REFEREE_TYPE, PQZJREL_REFEREE_ID, PQZJREL_DESCRIPTION) values (?, ?, ?, ?, ?, ?)"),
                      {big(id), int(ownerType), big(ownerId), int(refereeType), big(refereeId),
                       description.isEmpty() ? QVariant() : QVariant(description)});
            return id;
        });
    }
    QList<TPvQjDBResourceLinkRec> LoadLinks(std::int64_t ownerId, std::uint8_t ownerType, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            QList<TPvQjDBResourceLinkRec> links;
            // The type 3 test belongs to the join, not to the where clause. Links of other types
            // still come back, with empty title, thumbnail and extension; without the test a
            // referee 7 of another type would show the name of photo 7. Sorting by link id gives a
            // stable order.
            Session::Rows q(m_s->exec(QStringLiteral("select l.PQZJREL_ID, l.PQZJREL_REFEREE_ID, l.PQZJREL_REFEREE_TYPE, l.PQZJREL_DESCRIPTION, "
                                                   "p.PQZJP_NAME, p.PQZJP_THUMBNAIL, ft.PQZJFT_FILE_EXT from PV_QZJ_RESOURCE_LINK l "
                                                   "left join PV_QZJ_PHOTO p on l.PQZJREL_REFEREE_TYPE = 3 and p.PQZJP_ID = l.PQZJREL_REFEREE_ID "
                                                   "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID "
                                                   "where l.PQZJREL_REFERER_ID = ? and l.PQZJREL_REFERER_TYPE = ? order by l.PQZJREL_ID"),
                                    {big(ownerId), int(ownerType)}));
            while (q.next()) {
                TPvQjDBResourceLinkRec link;
                link.Id = q.value(0).toLongLong();
                link.RefereeId = q.value(1).toLongLong();
                link.RefereeType = static_cast<std::uint8_t>(q.value(2).toInt());
                link.Description = q.value(3).toString();
                link.Title = q.value(4).toString();
                link.Thumbnail = q.value(5).toByteArray();
                link.ThumbnailExt = q.value(6).toString().trimmed();
                links.append(link);
            }
            return links;
        });
    }
    // Names the link by the same four values as AddLink, so no link id is needed. If there is no
    // such link, no row is deleted and that isn't an error.
    void DeleteLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType, std::int64_t refereeId,
                    TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            m_s->exec(QStringLiteral("delete from PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_ID = ? and PQZJREL_REFERER_TYPE = ? and "
                                     "PQZJREL_REFEREE_TYPE = ? and PQZJREL_REFEREE_ID = ?"),
                      {big(ownerId), int(ownerType), int(refereeType), big(refereeId)});
        });
    }
    // Removes the links to one resource from all owners. The type is part of the condition, so a
    // resource of another type with the same id keeps its links.
    void DeleteLinksOfReferee(std::int64_t refereeId, std::uint8_t refereeType, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            m_s->exec(QStringLiteral("delete from PV_QZJ_RESOURCE_LINK where PQZJREL_REFEREE_ID = ? and PQZJREL_REFEREE_TYPE = ?"),
                      {big(refereeId), int(refereeType)});
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

// Each call makes a new store object on the same session, so a batch begun through one of them is
// seen by the next. The temporary from makeIntf lives until the end of the full expression, which
// keeps the object alive while the returned pointer is built from it.
pv::IntfPtr<IPvQjDBTaskArticle> TPvQjDBTask::Article()
{
    return pv::IntfPtr<IPvQjDBTaskArticle>(pv::makeIntf<TPvQjDBTaskArticle>(m_session).get());
}

// Shares the session with the article store, so link changes fall into a batch begun there and are
// undone with it.
pv::IntfPtr<IPvQjDBTaskMediaLibrary> TPvQjDBTask::MediaLibrary()
{
    return pv::IntfPtr<IPvQjDBTaskMediaLibrary>(pv::makeIntf<TPvQjDBTaskMediaLibrary>(m_session).get());
}

