#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleData.h"
#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleStore.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogData.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogRules.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogService.h"
#include "companion/PvQjDBTask/PvQjDBTaskPhotoManager.h"
#include "companion/PvQjDBTask/PvQjDBTaskNote.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "foundation/PvCipher.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>


namespace pv::dbtask {

namespace {

// Sessions signed in within this process: file → digest of the session secret.
QMutex g_sessionsLock;
QHash<QString, QByteArray>& sessions()
{
    static QHash<QString, QByteArray> map;
    return map;
}

QString canonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QByteArray digest(const QString& secret)
{
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

class StoreError : public pv::Exception {
public:
    StoreError(const QString& m, std::int64_t code = 0) : pv::Exception(m), m_code(code) {}
    std::int64_t code() const { return m_code; }

private:
    std::int64_t m_code;
};

[[noreturn]] void raise(const QSqlError& e)
{
    throw StoreError(e.text().trimmed(), e.nativeErrorCode().toLongLong());
}

template <class F>
auto guarded(TPvQjExecResultRec& result, F&& f) -> decltype(f())
{
    result = {};
    try {
        return f();
    } catch (const StoreError& e) {
        result.Failed = true;
        result.Code = e.code();
        result.Message = e.message();
    } catch (const pv::fb::EDatabaseError& e) {
        result.Failed = true;
        result.Code = e.code();
        result.Message = e.message();
    } catch (const std::exception& e) {
        result.Failed = true;
        result.Message = QString::fromUtf8(e.what());
    } catch (...) {
        result.Failed = true;
        result.Message = QStringLiteral("Unknown error.");
    }
    return decltype(f())();
}

} // namespace

// The signed-in database of one instance and its connection (opened on the using thread).
struct Session {
    QString path;
    QString connection;
    QThread* thread = nullptr;
    bool batch = false;
    int depth = 0;       // batches open: the first one is the transaction, each further one a savepoint in it
    bool broken = false; // a savepoint could not be undone: the transaction must not commit
    std::int64_t noteBatch = 0; // marks the messages the note store stored since this sign-in
    QHash<QString, QSqlQuery> prepared;
    QSqlQuery scratch;

    ~Session() { close(); }

    void close()
    {
        prepared.clear();
        scratch = QSqlQuery();
        if (!connection.isEmpty())
            pv::fb::closeConnection(connection);
        connection.clear();
        thread = nullptr;
        batch = false;
        depth = 0;
        broken = false;
    }

    // Runs a statement of the batch's transaction itself (savepoints).
    void control(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            raise(q.lastError());
    }
    static QString savepoint(int level) { return QStringLiteral("PV_BATCH_%1").arg(level); }

    QSqlDatabase db()
    {
        if (path.isEmpty())
            throw StoreError(QStringLiteral("The database task is not signed in."));
        if (!connection.isEmpty() && thread != QThread::currentThread())
            close();
        if (connection.isEmpty()) {
            // Like the program's own connection: other connections' commits are seen, and a row another
            // transaction holds fails at once instead of stalling the caller.
            const QString name = pv::fb::uniqueConnectionName(QStringLiteral("PvQjDBTask"));
            pv::fb::Error error;
            if (!pv::fb::openConnection(name, path, &error, pv::fb::TransactionMode::ReadCommittedNoWait))
                throw StoreError(error.message, error.code);
            connection = name;
            thread = QThread::currentThread();
        }
        return QSqlDatabase::database(connection, false);
    }

    // The query stays active until the caller's Rows object goes: its reads see committed data,
    // and the cursor (and its read transaction) closes with it.
    struct Rows {
        QSqlQuery* q;
        explicit Rows(QSqlQuery& query) : q(&query) {}
        Rows(const Rows&) = delete;
        ~Rows() { q->finish(); }
        bool next() { return q->next(); }
        QVariant value(int i) const { return q->value(i); }
    };

    QSqlQuery& exec(const QString& sql, const QVariantList& params = {})
    {
        QSqlDatabase database = db();
        // Inside a batch (one transaction) statements are prepared once; single calls run in
        // the driver's own short transaction each.
        QSqlQuery* query = nullptr;
        if (batch) {
            auto it = prepared.find(sql);
            if (it == prepared.end()) {
                QSqlQuery made(database);
                made.setForwardOnly(true);
                if (!made.prepare(sql))
                    raise(made.lastError());
                it = prepared.insert(sql, made);
            }
            query = &it.value();
            query->finish();
        } else {
            scratch = QSqlQuery(database);
            scratch.setForwardOnly(true);
            if (!scratch.prepare(sql))
                raise(scratch.lastError());
            query = &scratch;
        }
        QSqlQuery& q = *query;
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            raise(q.lastError());
        return q;
    }
};

namespace {

void checkCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 20)
        throw StoreError(QStringLiteral("Invalid option code \"%1\".").arg(code));
}

QDate dateOf(double dateTime)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(dateTime));
}

double dateTimeOf(const QDate& date)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

class TPvQjDBTaskOptions final : public pv::InterfacedObject<IPvQjDBTaskOptions> {
public:
    explicit TPvQjDBTaskOptions(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    int GetInteger(const QString& code, int def, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = ?"), {code}));
            return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : def;
        });
    }
    QString GetText(const QString& code, const QString& def, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJOX_VALUE from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = ?"), {code}));
            return q.next() && !q.value(0).isNull() ? q.value(0).toString() : def;
        });
    }
    bool GetBoolean(const QString& code, bool def, TPvQjExecResultRec& r) override
    {
        return GetInteger(code, def ? 1 : 0, r) != 0;
    }
    void SetInteger(const QString& code, int value, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            checkCode(code);
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values (?, ?) matching (PQZJO_CODE)"),
                      {code, value});
        });
    }
    void SetText(const QString& code, const QString& value, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            checkCode(code);
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_OPTIONS_EX (PQZJOX_CODE, PQZJOX_VALUE) values (?, ?) matching (PQZJOX_CODE)"),
                      {code, value});
        });
    }
    void SetBoolean(const QString& code, bool value, TPvQjExecResultRec& r) override { SetInteger(code, value ? 1 : 0, r); }
    bool HasIntOption(const QString& code, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            return Session::Rows(m_s->exec(QStringLiteral("select 1 from PV_QZJ_OPTIONS where PQZJO_CODE = ?"), {code})).next();
        });
    }
    bool HasOption(const QString& code, TPvQjExecResultRec& r) override
    {
        const bool found = HasIntOption(code, r);
        if (r.Failed || found)
            return found;
        return HasTextOption(code, r);
    }
    bool HasTextOption(const QString& code, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] {
            checkCode(code);
            return Session::Rows(m_s->exec(QStringLiteral("select 1 from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = ?"), {code})).next();
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

class TPvQjDBTaskArticle final : public pv::InterfacedObject<IPvQjDBTaskArticle, IPvQjDBTaskArticleSearch> {
public:
    explicit TPvQjDBTaskArticle(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    std::int64_t ReserveId(TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return reserve(); });
    }
    void Save(TPvQjDBArticleRec& a, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            if (a.Id == 0)
                a.Id = reserve();
            if (a.Guid.isEmpty())
                a.Guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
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
            if (!q.next())
                return false;
            a.Id = q.value(0).toLongLong();
            a.GroupId = q.value(1).toLongLong();
            a.Guid = q.value(2).toString().trimmed();
            a.Title = q.value(3).toString();
            a.Text = q.value(4).toString();
            a.Content = q.value(5).toByteArray();
            a.ArticleType = q.value(6).toInt();
            a.ArticleDate = dateTimeOf(q.value(7).toDate());
            return true;
        });
    }
    void BeginBatch(TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            QSqlDatabase db = m_s->db();
            if (m_s->batch) {
                // A batch within a batch: a savepoint, so that its own rollback undoes only its work.
                m_s->control(QStringLiteral("savepoint %1").arg(Session::savepoint(m_s->depth + 1)));
                ++m_s->depth;
                return;
            }
            if (!db.transaction())
                raise(db.lastError());
            m_s->batch = true;
            m_s->depth = 1;
        });
    }
    void CommitBatch(TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            if (!m_s->batch)
                return;
            if (m_s->depth > 1) {
                // Its work stays in the enclosing batch, which commits it (a failure leaves the
                // level open for the caller's rollback).
                m_s->control(QStringLiteral("release savepoint %1 only").arg(Session::savepoint(m_s->depth)));
                --m_s->depth;
                return;
            }
            const bool broken = m_s->broken;
            m_s->batch = false;
            m_s->depth = 0;
            m_s->broken = false;
            m_s->prepared.clear();
            QSqlDatabase db = m_s->db();
            if (broken) {
                db.rollback();
                throw StoreError(QStringLiteral("A failed part of the work could not be undone alone; nothing of it was stored."));
            }
            if (!db.commit()) {
                const QSqlError e = db.lastError();
                db.rollback();
                raise(e);
            }
        });
    }
    void RollbackBatch() override
    {
        try {
            if (m_s->batch && m_s->depth > 1) {
                const int level = m_s->depth--;
                try {
                    m_s->control(QStringLiteral("rollback to savepoint %1").arg(Session::savepoint(level)));
                    m_s->control(QStringLiteral("release savepoint %1 only").arg(Session::savepoint(level)));
                } catch (...) {
                    m_s->broken = true; // the enclosing batch rolls back instead of committing
                }
            } else if (m_s->batch) {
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
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJTL_NAME from PV_QZJ_TAG_LOOKUP order by PQZJTL_NAME")));
            while (q.next())
                tags.append(q.value(0).toString());
        });
    }
    void AddTag(const QString& name, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            const QString tag = name.trimmed();
            if (tag.isEmpty())
                return;
            if (tag.size() > 200)
                throw StoreError(QStringLiteral("The tag \"%1\" is longer than 200 characters.").arg(tag.left(40)));
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values (?) matching (PQZJTL_NAME)"), {tag});
        });
    }

    TPvLkTagInfoArray GetTags(TPvQjExecResultRec& r) override
    {
        return guarded(r, [&] { return withDb([&](QSqlDatabase& db) { return articledata::getTags(db); }); });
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
        m_s->scratch = QSqlQuery();
        return f(db);
    }

    std::int64_t newPictureId()
    {
        Session::Rows q(m_s->exec(QStringLiteral("select PQZJAO_ID from PV_GET_PQZJAO_ID")));
        if (!q.next())
            throw StoreError(QStringLiteral("No picture id."));
        return q.value(0).toLongLong();
    }

    std::int64_t reserve()
    {
        Session::Rows q(m_s->exec(QStringLiteral("select PQZJAR_ID from PV_GET_PQZJAR_ID")));
        if (!q.next())
            throw StoreError(QStringLiteral("No article id."));
        return q.value(0).toLongLong();
    }

    SqlRun runner()
    {
        return [s = m_s](const QString& sql, const QVariantList& params) -> QSqlQuery& { return s->exec(sql, params); };
    }

    std::shared_ptr<Session> m_s;
};

class TPvQjDBTaskMediaLibrary final : public pv::InterfacedObject<IPvQjDBTaskMediaLibrary> {
public:
    explicit TPvQjDBTaskMediaLibrary(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    bool GetLinkedResource(std::int64_t refereeId, QByteArray& thumbnail, QString& extension, QString& title,
                           TPvQjExecResultRec& r) override
    {
        thumbnail.clear();
        extension.clear();
        title.clear();
        return guarded(r, [&] {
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
    std::int64_t AddLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType, std::int64_t refereeId,
                         const QString& description, TPvQjExecResultRec& r) override
    {
        return guarded(r, [&]() -> std::int64_t {
            {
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
    void DeleteLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType, std::int64_t refereeId,
                    TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            m_s->exec(QStringLiteral("delete from PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_ID = ? and PQZJREL_REFERER_TYPE = ? and "
                                     "PQZJREL_REFEREE_TYPE = ? and PQZJREL_REFEREE_ID = ?"),
                      {big(ownerId), int(ownerType), int(refereeType), big(refereeId)});
        });
    }
    void DeleteLinksOfReferee(std::int64_t refereeId, std::uint8_t refereeType, TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            m_s->exec(QStringLiteral("delete from PV_QZJ_RESOURCE_LINK where PQZJREL_REFEREE_ID = ? and PQZJREL_REFEREE_TYPE = ?"),
                      {big(refereeId), int(refereeType)});
        });
    }

private:
    static QVariant big(std::int64_t v) { return QVariant::fromValue<qlonglong>(v); }

    std::shared_ptr<Session> m_s;
};

// Reads the stored password check of the session's file: 0 accepted, 1 refused, 2 no check
// stored, 7 no information tables, 8 the file cannot be opened.
int checkPassword(Session& session, const QString& password)
{
    QSqlDatabase db;
    try {
        db = session.db();
    } catch (const StoreError&) {
        return 8;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select PQIX_VALUE from PV_QK_DB_INFO_EX where PQIX_CODE = 'PASSWORD'")))
        return 7; // a file of another technology
    if (!q.next())
        return 2;
    return pv::DBCrypto::verifyPassword(password, q.value(0).toString()) ? 0 : 1;
}

} // namespace

namespace {

// Runs one store call and lets go of its prepared statement afterwards, so that a later schema
// statement never finds the table in use by this connection.
template <class F>
auto released(const std::shared_ptr<Session>& s, TPvQjExecResultRec& r, F&& f) -> decltype(f())
{
    struct Release {
        Session& s;
        ~Release()
        {
            if (!s.batch)
                s.scratch = QSqlQuery();
        }
    } release{*s};
    return guarded(r, std::forward<F>(f));
}

QVariant big(std::int64_t v)
{
    return QVariant::fromValue<qlonglong>(v);
}

// Fills the empty user-name digests of an account table: SHA-1 of the lower-cased user name.
void fillUserHashes(Session& s, const QString& table, const QString& prefix)
{
    QList<QPair<qlonglong, QString>> rows;
    {
        Session::Rows q(s.exec(QStringLiteral("select %1_ID, %1_USER_NAME from %2 where %1_USERHASH = '' or %1_USERHASH is null")
                                   .arg(prefix, table)));
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toString().trimmed()});
    }
    for (const auto& [id, user] : rows) {
        if (user.isEmpty())
            continue;
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(user.toLower().toUtf8(), QCryptographicHash::Sha1).toHex());
        s.exec(QStringLiteral("update %2 set %1_USERHASH = ? where %1_ID = ?").arg(prefix, table), {digest, big(id)});
    }
}

// A store whose only data work is that of the schema versions.
template <class I>
class TPvQjDBTaskUpgradeStore final : public pv::InterfacedObject<I> {
public:
    using Work = void (*)(Session&, int);
    TPvQjDBTaskUpgradeStore(std::shared_ptr<Session> s, Work work) : m_s(std::move(s)), m_work(work) {}
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { m_work(*m_s, version); });
    }

private:
    std::shared_ptr<Session> m_s;
    Work m_work;
};

void blogAccountWork(Session& s, int version)
{
    // 105, 4400: the wider password and the new user id column keep every stored value as it is.
    if (version == 4300)
        fillUserHashes(s, QStringLiteral("PV_QZJ_BLOG_ACCOUNT"), QStringLiteral("PQZJBA"));
}

class TPvQjDBTaskBlogAccount final : public pv::InterfacedObject<IPvQjDBTaskBlogAccount> {
public:
    explicit TPvQjDBTaskBlogAccount(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { blogAccountWork(*m_s, version); });
    }
    bool DeleteAccount(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::deleteAccount(db, m_s->batch, accountId);
        });
    }
    bool GetAccountSecrets(std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets,
                           TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getAccountSecrets(db, accountId, passkey, secrets);
        });
    }
    TPvQjPostCountArray GetAccountPostCounts(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getAccountPostCounts(db);
        });
    }
    TPvQjPostCountArray GetBlogListPostCounts(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getBlogListPostCounts(db, accountId);
        });
    }
    bool UpdateAccountBasicInfo(std::int64_t accountId, const QString& name, const TPvLkBlogAccountSecretsRec& secrets, const QString& passkey,
                                TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::updateAccountBasicInfo(db, m_s->batch, accountId, name, secrets, passkey);
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

void nothingToDo(Session&, int)
{
    // The versions' new columns and tables start empty or with their defaults.
}

void microBlogAccountWork(Session& s, int version)
{
    // 8102: sources keep host 0 (the column's default); 8604 changes photos only.
    if (version == 4302)
        fillUserHashes(s, QStringLiteral("PV_QZJ_MICRO_BLOG_ACCOUNT"), QStringLiteral("PQZJMBA"));
}

// Tag texts split as keywords are: at commas, else at semicolons, else at blanks.
QStringList splitTags(const QString& text)
{
    for (const QString& separator : {QStringLiteral(","), QStringLiteral(";")}) {
        const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
        if (parts.size() > 1)
            return parts;
    }
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void photoWork(Session& s, int version)
{
    if (version != 5004)
        return;
    // The photos' tag texts become rows of the photo tag tables.
    QList<QPair<qlonglong, QString>> photos;
    {
        Session::Rows q(s.exec(QStringLiteral("select PQZJP_ID, PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_TAGS is not null")));
        while (q.next())
            photos.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    for (const auto& [id, text] : photos) {
        for (QString tag : splitTags(text)) {
            tag = tag.trimmed().left(50);
            if (tag.isEmpty())
                continue;
            s.exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_TAG_LOOKUP (PQZJPTL_NAME) values (?) matching (PQZJPTL_NAME)"), {tag});
            s.exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_TAG (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME) values (?, ?) "
                                  "matching (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME)"),
                   {big(id), tag});
        }
    }
}

void photoManagerWork(Session& s, int version)
{
    // Web albums stored before they had a type: the account's default album or an ordinary one.
    if (version == 7002)
        s.exec(QStringLiteral("update PV_QZJ_WEB_PHOTO_ALBUM set PQZJWPAB_TYPE = iif(PQZJWPAB_ALBUM_ID = 'PV_LK_DEFAULT_ALBUM', 4, 5) "
                              "where PQZJWPAB_TYPE is null"));
}

class TPvQjDBTaskBlogList final : public pv::InterfacedObject<IPvQjDBTaskBlogList> {
public:
    explicit TPvQjDBTaskBlogList(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int, TPvQjExecResultRec& r) override
    {
        // 4901: the schema renumbers the categories and fills their parents itself.
        released(m_s, r, [] {});
    }
    QList<std::int64_t> GetBlogListIds(int kind, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            return ids(QStringLiteral("select PQZJBL_ID from PV_QZJ_BLOG_LIST where PQZJBL_TYPE = ? order by PQZJBL_ID"), {kind});
        });
    }
    void SaveProfile(std::int64_t profileId, const QString& name, int, const QList<std::int64_t>& blogListIds,
                     TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            const bool own = !m_s->batch;
            if (own && !db.transaction())
                raise(db.lastError());
            try {
                m_s->exec(QStringLiteral("update or insert into PV_QZJ_BLOG_POST_PROFILE (PQZJBPP_ID, PQZJBPP_NAME) values (?, ?) "
                                         "matching (PQZJBPP_ID)"),
                          {big(profileId), name});
                m_s->exec(QStringLiteral("delete from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = ?"), {big(profileId)});
                for (const std::int64_t id : blogListIds)
                    m_s->exec(QStringLiteral("update or insert into PV_QZJ_PROFILE_BLOG (PQZJPB_PQZJBPP_ID, PQZJPB_PQZJBL_ID) values (?, ?) "
                                             "matching (PQZJPB_PQZJBPP_ID, PQZJPB_PQZJBL_ID)"),
                              {big(profileId), big(id)});
                m_s->scratch = QSqlQuery();
                if (own && !db.commit())
                    raise(db.lastError());
            } catch (...) {
                m_s->scratch = QSqlQuery();
                if (own)
                    db.rollback();
                throw;
            }
        });
    }
    QList<std::int64_t> GetProfileBlogLists(std::int64_t profileId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            return ids(QStringLiteral("select PQZJPB_PQZJBL_ID from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = ? order by PQZJPB_PQZJBL_ID"),
                       {big(profileId)});
        });
    }
    void FinishListIdUpgrade(TPvQjExecResultRec& r) override
    {
        // The lists keep everything else; nothing refers to the old identifiers.
        released(m_s, r, [] {});
    }
    TPvLkAccountBlogListTreeArray LoadAccountBlogListTree(const QString&, int, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::loadAccountBlogListTree(db);
        });
    }
    void SaveStorageTarget(std::int64_t blogListId, int mediaKind, const TPvLkBlogListStorageRec& target, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            blogdata::saveStorageTarget(db, blogListId, mediaKind, target);
        });
    }
    bool GetBlogTemplateFolder(std::int64_t blogListId, const QString& templateRoot, QString& folder, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getBlogTemplateFolder(db, blogListId, templateRoot, folder);
        });
    }

private:
    QList<std::int64_t> ids(const QString& sql, const QVariantList& params)
    {
        QList<std::int64_t> out;
        Session::Rows q(m_s->exec(sql, params));
        while (q.next())
            out.append(q.value(0).toLongLong());
        return out;
    }

    std::shared_ptr<Session> m_s;
};

std::int64_t fileTypeId(Session& s, const QString& ext)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            Session::Rows q(s.exec(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext}));
            if (q.next())
                return q.value(0).toLongLong();
        }
        try {
            s.exec(QStringLiteral("insert into PV_QZJ_FILE_TYPE (PQZJFT_FILE_EXT) values (?)"), {ext});
        } catch (const StoreError&) {
            // another connection added it meanwhile: read it again
        }
    }
    throw StoreError(QStringLiteral("Unknown file type \"%1\".").arg(ext));
}

std::int64_t photoByKey(Session& s, const QString& key)
{
    Session::Rows q(s.exec(QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO where PQZJP_HASH = ?"), {key}));
    return q.next() ? q.value(0).toLongLong() : 0;
}

class TPvQjDBTaskPhoto final : public pv::InterfacedObject<IPvQjDBTaskPhoto> {
public:
    explicit TPvQjDBTaskPhoto(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { photoWork(*m_s, version); });
    }
    bool GetPhoto(std::int64_t id, int mode, TPvQjPhotoInfoRec& photo, TPvQjExecResultRec& r) override
    {
        photo = TPvQjPhotoInfoRec{};
        return released(m_s, r, [&] {
            const bool thumb = mode == PvPhotoReadMode::Everything || mode == PvPhotoReadMode::Thumbnail;
            const bool image = mode == PvPhotoReadMode::Everything || mode == PvPhotoReadMode::Image;
            Session::Rows q(m_s->exec(QStringLiteral("select p.PQZJP_ID, p.PQZJP_IMAGE_TYPE, p.PQZJP_IMAGE_LINK, p.PQZJP_NAME, p.PQZJP_DESCRIPTION, "
                                                   "p.PQZJP_COMMENT, p.PQZJP_GUID, p.PQZJP_HASH, p.PQZJP_PQZJFT_ID, ft.PQZJFT_FILE_EXT, "
                                                   "p.PQZJP_TBNL_PQZJFT_ID, tft.PQZJFT_FILE_EXT, %1, %2 from PV_QZJ_PHOTO p "
                                                   "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID "
                                                   "left join PV_QZJ_FILE_TYPE tft on tft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID "
                                                   "where p.PQZJP_ID = ?")
                                        .arg(thumb ? QStringLiteral("p.PQZJP_THUMBNAIL") : QStringLiteral("null"),
                                             image ? QStringLiteral("p.PQZJP_ORIGINAL") : QStringLiteral("null")),
                                    {big(id)}));
            if (!q.next())
                return false;
            photo.Id = q.value(0).toLongLong();
            photo.ImageType = static_cast<std::uint8_t>(q.value(1).toInt());
            photo.ImageLink = q.value(2).toString();
            photo.Name = q.value(3).toString();
            photo.Description = q.value(4).toString();
            photo.Comment = q.value(5).toString();
            photo.Guid = q.value(6).toString().trimmed();
            photo.Hash = q.value(7).toString().trimmed();
            photo.FileTypeId = q.value(8).toLongLong();
            photo.FileExt = q.value(9).toString().trimmed();
            photo.ThumbnailFileTypeId = q.value(10).toLongLong();
            photo.ThumbnailExt = q.value(11).toString().trimmed();
            photo.Thumbnail = q.value(12).toByteArray();
            photo.Image = q.value(13).toByteArray();
            return true;
        });
    }
    QByteArray GetPhotoImage(std::int64_t id, TPvQjExecResultRec& r) override
    {
        QByteArray bytes;
        ReadPhotoImage(id, bytes, r);
        return bytes;
    }
    bool ReadPhotoImage(std::int64_t id, QByteArray& into, TPvQjExecResultRec& r) override
    {
        const bool read = released(m_s, r, [&] {
            // photos are large: outside a batch they are read straight into one buffer
            if (!m_s->batch) {
                pv::fb::readOneBlob(m_s->db(), "select PQZJP_ORIGINAL from PV_QZJ_PHOTO where PQZJP_ID = ?", id, into);
                return true;
            }
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJP_ORIGINAL from PV_QZJ_PHOTO where PQZJP_ID = ?"), {big(id)}));
            into = q.next() ? q.value(0).toByteArray() : QByteArray();
            return true;
        });
        if (!read)
            into.clear(); // no part of a read that broke off
        return read;
    }
    std::int64_t FindPhotoByKey(const QString& key, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int64_t { return key.isEmpty() ? 0 : photoByKey(*m_s, key); });
    }
    std::int64_t StorePicture(const QString& key, const QString& ext, const QByteArray& thumbnail, const QByteArray& image,
                              TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int64_t {
            if (key.isEmpty() || key.size() > 40)
                throw StoreError(QStringLiteral("Invalid picture key \"%1\".").arg(key.left(40)));
            if (!PvPhotoFileName::IsSafeExtension(ext))
                throw StoreError(QStringLiteral("Invalid file extension \"%1\".").arg(ext.left(10)));
            if (const std::int64_t existing = photoByKey(*m_s, key))
                return existing;
            const std::int64_t type = fileTypeId(*m_s, ext.toLower());
            const std::int64_t thumbType = fileTypeId(*m_s, QStringLiteral("png"));
            std::int64_t id = 0;
            {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJP_ID from PV_GET_PQZJP_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No photo id."));
                id = q.value(0).toLongLong();
            }
            try {
                m_s->exec(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_ORIGINAL, PQZJP_THUMBNAIL, PQZJP_PQZJFT_ID, "
                                         "PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, PQZJP_HASH, PQZJP_IMAGE_TYPE) values (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                          {big(id), key, image, thumbnail, big(type), big(thumbType),
                           QUuid::createUuid().toString(QUuid::Id128).toUpper(), key});
            } catch (const StoreError&) {
                // the same key stored by another connection meanwhile is the same picture
                if (const std::int64_t existing = photoByKey(*m_s, key))
                    return existing;
                throw;
            }
            return id;
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

class TPvQjDBTaskPhotoManager final : public pv::InterfacedObject<IPvQjDBTaskPhotoManager> {
public:
    explicit TPvQjDBTaskPhotoManager(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { photoManagerWork(*m_s, version); });
    }
    bool GetStoredPictureFile(const QString& key, const QString& folder, QString& fileName, TPvQjExecResultRec& r) override
    {
        fileName.clear();
        return released(m_s, r, [&] {
            if (!PvPhotoFileName::IsSafeKey(key) || folder.isEmpty())
                return false;
            QByteArray bytes;
            QString ext;
            {
                Session::Rows q(m_s->exec(QStringLiteral("select p.PQZJP_ORIGINAL, ft.PQZJFT_FILE_EXT from PV_QZJ_PHOTO p "
                                                       "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID where p.PQZJP_HASH = ?"),
                                        {key}));
                if (!q.next())
                    return false;
                bytes = q.value(0).toByteArray();
                ext = q.value(1).toString().trimmed();
            }
            if (bytes.isEmpty() || !PvPhotoFileName::IsSafeExtension(ext))
                return false;
            const QString target = QDir(folder).filePath(key + QLatin1Char('.') + ext);
            if (!QFileInfo::exists(target)) {
                QSaveFile out(target);
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                    throw StoreError(QStringLiteral("Cannot write \"%1\".").arg(target));
            }
            fileName = target;
            return true;
        });
    }
    bool GetServiceAccount(std::int32_t accountId, const QString& passkey, TPvLkPhotoServiceAccountRec& account,
                           TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getServiceAccount(db, accountId, passkey, account);
        });
    }
    bool GetFTPTarget(std::int32_t directoryId, const QString& passkey, TPvLkFTPServiceInfoRec& target, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getFTPTarget(db, directoryId, passkey, target);
        });
    }
    bool FindUploadedCopy(const QString& photoKey, std::int32_t targetId, std::uint8_t uploadMethod, QString& webAddress,
                          TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::findUploadedCopy(db, photoKey, targetId, uploadMethod, webAddress);
        });
    }
    std::int64_t SavePhotoPost(const TPvLkPhotoPostRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::savePhotoPost(db, m_s->batch, post);
        });
    }
    std::int32_t GetServiceAlbumAccount(std::int32_t albumId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getServiceAlbumAccount(db, albumId);
        });
    }
    bool GetBlogMediaTarget(std::int32_t targetId, std::uint8_t targetType, const QString& passkey, TPvLkBlogMediaTargetRec& target,
                            TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getBlogMediaTarget(db, targetId, targetType, passkey, target);
        });
    }
    QList<TPvLkWebPhotoCopyRec> GetWebCopies(const QList<std::int32_t>& photoIds, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getWebCopies(db, photoIds);
        });
    }
    QStringList GetPhotoTags(std::int32_t photoId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getPhotoTags(db, photoId);
        });
    }
    void MarkPhotosToDownload(TPvLkPackPhotoDownloadRec& pack, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photomanager::markPhotosToDownload(db, pack);
        });
    }
    std::int64_t SaveImportedPhoto(const TPvLkImportedPhotoInfoRec& photo, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::saveImportedPhoto(db, m_s->batch, photo);
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

class TPvQjDBTaskScheduler final : public pv::InterfacedObject<IPvQjDBTaskScheduler> {
public:
    explicit TPvQjDBTaskScheduler(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    std::int64_t AddCalendar(TPvJSchedulerResourceInfoRec& c, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int64_t {
            std::int64_t id = c.Id;
            if (id == 0) {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJSR_ID from PV_GET_PQZJSR_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No calendar id."));
                id = q.value(0).toLongLong();
            }
            m_s->exec(QStringLiteral("update or insert into PV_QZJ_SCHEDULER_RES (PQZJSR_ID, PQZJSR_NAME, PQZJSR_COLOR) values (?, ?, ?) "
                                     "matching (PQZJSR_ID)"),
                      {big(id), c.Name, qint64(c.Color)});
            // The show flag (default shown) arrives with a later schema version than the calendars.
            if (hasShowFlag())
                m_s->exec(QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = ? where PQZJSR_ID = ?"),
                          {c.Selected ? QStringLiteral("Y") : QStringLiteral("N"), big(id)});
            c.Id = id;
            return id;
        });
    }
    TPvJSchedulerResourceInfoArray GetCalendars(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            TPvJSchedulerResourceInfoArray out;
            const QString show = hasShowFlag() ? QStringLiteral("PQZJSR_SHOW") : QStringLiteral("'Y'");
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJSR_ID, PQZJSR_NAME, PQZJSR_COLOR, %1 from PV_QZJ_SCHEDULER_RES "
                                                   "order by PQZJSR_ID")
                                          .arg(show)));
            while (q.next()) {
                TPvJSchedulerResourceInfoRec c;
                c.Id = q.value(0).toLongLong();
                c.Name = q.value(1).toString();
                c.Color = static_cast<std::uint32_t>(q.value(2).toLongLong());
                c.Selected = q.value(3).toString().trimmed() != QLatin1String("N");
                // The first two calendars are the default ones the schema adds.
                c.ResourceType = out.size() < 2 ? 0 : 1;
                out.append(c);
            }
            return out;
        });
    }
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            // Calendars stored before the show flag existed are shown.
            if (version == 8401)
                m_s->exec(QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = 'Y' where PQZJSR_SHOW is null"));
        });
    }

private:
    bool hasShowFlag()
    {
        return Session::Rows(m_s->exec(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PV_QZJ_SCHEDULER_RES' "
                                                      "and RDB$FIELD_NAME = 'PQZJSR_SHOW'")))
            .next();
    }

    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

TPvQjDBTask::TPvQjDBTask() : m_session(std::make_shared<Session>())
{
    pv::fb::prepareEnvironment();
}

TPvQjDBTask::~TPvQjDBTask() = default;

void TPvQjDBTask::SetConnectionLogin(const QString& user, const QString& password)
{
    pv::fb::setConnectionLogin({user, password});
}

bool TPvQjDBTask::IsPasswordProtected(const QString& path, TPvQjExecResultRec& result)
{
    return guarded(result, [&] {
        const QString name = pv::fb::uniqueConnectionName(QStringLiteral("PvQjDBTaskProbe"));
        pv::fb::Error error;
        if (!pv::fb::openConnection(name, path, &error, pv::fb::TransactionMode::ReadCommittedNoWait))
            throw StoreError(error.message, error.code);
        bool isProtected = false;
        QString failure;
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            if (!q.exec(QStringLiteral("select PQI_VALUE from PV_QK_DB_INFO where PQI_CODE = 'PROTECTED'")))
                failure = q.lastError().text();
            else
                isProtected = q.next() && q.value(0).toInt() == 1;
        }
        pv::fb::closeConnection(name);
        if (!failure.isEmpty())
            throw StoreError(failure, pv::fb::kNotADatabase);
        return isProtected;
    });
}

int TPvQjDBTask::SignIn(const QString& path, const QString& password, TPvQjDBAuthenticateToken& token, int mode)
{
    try {
        Q_UNUSED(mode);
        const QString key = canonicalPath(path);
        m_session->close();
        m_session->path = key;
        m_session->noteBatch = 0;
        const int outcome = checkPassword(*m_session, password);
        if (outcome != 0) {
            m_session->close();
            m_session->path.clear();
            return outcome;
        }
        const QByteArray secret = pv::cipher::randomBytes(32);
        token.Value1 = key;
        token.Value2 = QString::fromLatin1(secret.toHex());
        {
            QMutexLocker lock(&g_sessionsLock);
            sessions().insert(key, digest(token.Value2));
        }
        return 0;
    } catch (...) {
        return 9;
    }
}

bool TPvQjDBTask::Authenticate(const TPvQjDBAuthenticateToken& token)
{
    try {
        QByteArray expected;
        {
            QMutexLocker lock(&g_sessionsLock);
            expected = sessions().value(token.Value1);
        }
        const QByteArray given = digest(token.Value2);
        if (!pv::cipher::sameBytes(expected, given)) {
            m_session->close();
            m_session->path.clear();
            return false;
        }
        if (m_session->path != token.Value1) {
            m_session->close();
            m_session->path = token.Value1;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TPvQjDBTask::SignOut(const QString& path)
{
    try {
        const QString key = canonicalPath(path);
        {
            QMutexLocker lock(&g_sessionsLock);
            sessions().remove(key);
        }
        if (m_session->path == key) {
            m_session->close();
            m_session->path.clear();
        }
    } catch (...) {
    }
}

pv::IntfPtr<IPvQjDBTaskOptions> TPvQjDBTask::Options()
{
    return pv::IntfPtr<IPvQjDBTaskOptions>(pv::makeIntf<TPvQjDBTaskOptions>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskArticle> TPvQjDBTask::Article()
{
    return pv::IntfPtr<IPvQjDBTaskArticle>(pv::makeIntf<TPvQjDBTaskArticle>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskMediaLibrary> TPvQjDBTask::MediaLibrary()
{
    return pv::IntfPtr<IPvQjDBTaskMediaLibrary>(pv::makeIntf<TPvQjDBTaskMediaLibrary>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogAccount> TPvQjDBTask::BlogAccount()
{
    return pv::IntfPtr<IPvQjDBTaskBlogAccount>(pv::makeIntf<TPvQjDBTaskBlogAccount>(m_session).get());
}

namespace pv::dbtask {
namespace {
class TPvQjDBTaskBlogPost final : public pv::InterfacedObject<IPvQjDBTaskBlogPost> {
public:
    explicit TPvQjDBTaskBlogPost(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { nothingToDo(*m_s, version); });
    }
    QList<TPvQjDBBlogPostRec> LoadPosts(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return loadPosts(runner(), articleId); });
    }
    bool LoadPost(std::int64_t id, TPvQjDBBlogPostRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return loadPost(runner(), id, post); });
    }
    void SavePost(TPvQjDBBlogPostRec& post, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { savePost(runner(), post); });
    }
    TPvQjCommentStatisticArray GetCommentStatistics(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getCommentStatistics(db);
        });
    }

private:
    SqlRun runner()
    {
        return [s = m_s](const QString& sql, const QVariantList& params) -> QSqlQuery& { return s->exec(sql, params); };
    }
    std::shared_ptr<Session> m_s;
};
} // namespace
} // namespace pv::dbtask

namespace pv::dbtask {
namespace {
class TPvQjDBTaskBlogService final : public pv::InterfacedObject<IPvQjDBTaskBlogService> {
public:
    explicit TPvQjDBTaskBlogService(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    bool GetPublishTarget(std::int32_t blogListId, const QString& passkey, TPvLkBlogPublishTargetRec& target, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getPublishTarget(db, blogListId, passkey, target);
        });
    }
    bool GetPostState(std::int64_t articleId, std::int64_t blogListId, TPvLkBlogPostStateRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getPostState(db, articleId, blogListId, post);
        });
    }
    void SavePostState(TPvLkBlogPostStateRec& post, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            blogservice::savePostState(db, m_s->batch, post);
        });
    }
    QList<TPvLkBlogPostStateRec> GetPublishedPosts(const QList<std::int64_t>& articleIds, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getPublishedPosts(db, articleIds);
        });
    }
    bool FindPostByServerId(std::int64_t blogListId, const QString& serverPostId, TPvLkBlogPostStateRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::findPostByServerId(db, blogListId, serverPostId, post);
        });
    }
    bool AddComment(std::int64_t blogListId, std::int64_t postRowId, const TPvLkStoredCommentRec& comment, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::addComment(db, m_s->batch, blogListId, postRowId, comment);
        });
    }
    QList<std::int32_t> GetAccountBlogLists(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getAccountBlogLists(db, accountId);
        });
    }
    QString GetCommentSync(std::int64_t blogListId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getCommentSync(db, blogListId);
        });
    }
    void SetCommentSync(std::int64_t blogListId, const QString& value, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            blogservice::setCommentSync(db, blogListId, value);
        });
    }

private:
    std::shared_ptr<Session> m_s;
};
} // namespace
} // namespace pv::dbtask

pv::IntfPtr<IPvQjDBTaskBlogService> TPvQjDBTask::BlogService()
{
    return pv::IntfPtr<IPvQjDBTaskBlogService>(pv::makeIntf<pv::dbtask::TPvQjDBTaskBlogService>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogPost> TPvQjDBTask::BlogPost()
{
    return pv::IntfPtr<IPvQjDBTaskBlogPost>(pv::makeIntf<pv::dbtask::TPvQjDBTaskBlogPost>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogList> TPvQjDBTask::BlogList()
{
    return pv::IntfPtr<IPvQjDBTaskBlogList>(pv::makeIntf<TPvQjDBTaskBlogList>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TPvQjDBTask::MicroBlogAccount()
{
    return pv::IntfPtr<IPvQjDBTaskMicroBlogAccount>(pv::makeIntf<TPvQjDBTaskUpgradeStore<IPvQjDBTaskMicroBlogAccount>>(m_session, &microBlogAccountWork).get());
}

pv::IntfPtr<IPvQjDBTaskPhoto> TPvQjDBTask::Photo()
{
    return pv::IntfPtr<IPvQjDBTaskPhoto>(pv::makeIntf<TPvQjDBTaskPhoto>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskNote> TPvQjDBTask::Note()
{
    const std::shared_ptr<pv::dbtask::Session> s = m_session;
    return pv::dbtask::makeNoteStore({[s] { return s->db(); }, [s] { return s->batch; },
                                      [s]() -> std::int64_t& { return s->noteBatch; },
                                      [s](TPvQjExecResultRec& r, const std::function<void()>& f) { pv::dbtask::released(s, r, f); }});
}

pv::IntfPtr<IPvQjDBTaskPhotoManager> TPvQjDBTask::PhotoManager()
{
    return pv::IntfPtr<IPvQjDBTaskPhotoManager>(pv::makeIntf<TPvQjDBTaskPhotoManager>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskScheduler> TPvQjDBTask::Scheduler()
{
    return pv::IntfPtr<IPvQjDBTaskScheduler>(pv::makeIntf<TPvQjDBTaskScheduler>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogRules> TPvQjDBTask::BlogRules()
{
    const std::shared_ptr<pv::dbtask::Session> s = m_session;
    return pv::dbtask::makeBlogRulesStore({[s] { return s->db(); }, [s] { return s->batch; },
                                           [s](TPvQjExecResultRec& r, const std::function<void()>& f) { pv::dbtask::released(s, r, f); }});
}
