#include "companion/PvQjDBTask/PvQjDBTask.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "foundation/PvCipher.h"

#include <QCryptographicHash>
#include <QDate>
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
    }

    QSqlDatabase db()
    {
        if (path.isEmpty())
            throw StoreError(QStringLiteral("The database task is not signed in."));
        if (!connection.isEmpty() && thread != QThread::currentThread())
            close();
        if (connection.isEmpty()) {
            const QString name = pv::fb::uniqueConnectionName(QStringLiteral("PvQjDBTask"));
            pv::fb::Error error;
            if (!pv::fb::openConnection(name, path, &error))
                throw StoreError(error.message, error.code);
            connection = name;
            thread = QThread::currentThread();
        }
        return QSqlDatabase::database(connection, false);
    }

    // The query stays active until the caller's Rows object goes: its reads see committed data
    // of that moment, and the cursor (and its read transaction) closes with it.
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

class TPvQjDBTaskArticle final : public pv::InterfacedObject<IPvQjDBTaskArticle> {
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
            if (m_s->batch)
                return;
            if (!db.transaction())
                raise(db.lastError());
            m_s->batch = true;
        });
    }
    void CommitBatch(TPvQjExecResultRec& r) override
    {
        guarded(r, [&] {
            if (!m_s->batch)
                return;
            m_s->batch = false;
            m_s->prepared.clear();
            QSqlDatabase db = m_s->db();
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
            if (m_s->batch) {
                m_s->batch = false;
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

private:
    std::int64_t reserve()
    {
        Session::Rows q(m_s->exec(QStringLiteral("select PQZJAR_ID from PV_GET_PQZJAR_ID")));
        if (!q.next())
            throw StoreError(QStringLiteral("No article id."));
        return q.value(0).toLongLong();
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

// Stores not built yet: every call reports that (filled in by the store work).
namespace {
template <class I>
class TPvQjDBTaskPending final : public pv::InterfacedObject<I> {
public:
    explicit TPvQjDBTaskPending(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    void Upgrade(int, TPvQjExecResultRec& r) { pending(r); }
    QList<std::int64_t> GetBlogListIds(int, TPvQjExecResultRec& r) { pending(r); return {}; }
    void SaveProfile(std::int64_t, const QString&, int, const QList<std::int64_t>&, TPvQjExecResultRec& r) { pending(r); }
    QList<std::int64_t> GetProfileBlogLists(std::int64_t, TPvQjExecResultRec& r) { pending(r); return {}; }
    void FinishListIdUpgrade(TPvQjExecResultRec& r) { pending(r); }
    std::int64_t AddCalendar(TPvJSchedulerResourceInfoRec&, TPvQjExecResultRec& r) { pending(r); return 0; }
    TPvJSchedulerResourceInfoArray GetCalendars(TPvQjExecResultRec& r) { pending(r); return {}; }

private:
    static void pending(TPvQjExecResultRec& r)
    {
        r = {};
        r.Failed = true;
        r.Message = QStringLiteral("Not available.");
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
        if (!pv::fb::openConnection(name, path, &error))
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
    return pv::IntfPtr<IPvQjDBTaskBlogAccount>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskBlogAccount>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogPost> TPvQjDBTask::BlogPost()
{
    return pv::IntfPtr<IPvQjDBTaskBlogPost>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskBlogPost>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogList> TPvQjDBTask::BlogList()
{
    return pv::IntfPtr<IPvQjDBTaskBlogList>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskBlogList>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TPvQjDBTask::MicroBlogAccount()
{
    return pv::IntfPtr<IPvQjDBTaskMicroBlogAccount>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskMicroBlogAccount>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskPhoto> TPvQjDBTask::Photo()
{
    return pv::IntfPtr<IPvQjDBTaskPhoto>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskPhoto>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskNote> TPvQjDBTask::Note()
{
    return pv::IntfPtr<IPvQjDBTaskNote>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskNote>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskPhotoManager> TPvQjDBTask::PhotoManager()
{
    return pv::IntfPtr<IPvQjDBTaskPhotoManager>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskPhotoManager>>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskScheduler> TPvQjDBTask::Scheduler()
{
    return pv::IntfPtr<IPvQjDBTaskScheduler>(pv::makeIntf<TPvQjDBTaskPending<IPvQjDBTaskScheduler>>(m_session).get());
}
