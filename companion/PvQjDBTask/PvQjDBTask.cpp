/*
 * Turns a password check into a token for one database file and hands out stores that work on that
 * file. SignIn checks the password, gives the caller a random secret and keeps its digest in a map
 * shared by the whole process; Authenticate compares a presented token with that map and points
 * the session at the token's file; SignOut removes the entry. The Note, BlogRules and DBInfo
 * stores receive callbacks into the same shared Session, so they work on the file it has at the
 * time of each call. IsPasswordProtected stands apart and uses a connection of its own.
 */
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogRules.h"
#include "companion/PvQjDBTask/PvQjDBTaskDBInfo.h"
#include "companion/PvQjDBTask/PvQjDBTaskNote.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "foundation/PvCipher.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace pv::dbtask {

namespace {

// Sessions signed in within this process: file → digest of the session secret.
QMutex g_sessionsLock;
// Built on first use. The map has no lock of its own, so callers hold g_sessionsLock around each
// access.
QHash<QString, QByteArray>& sessions()
{
    static QHash<QString, QByteArray> map;
    return map;
}

// Gives one spelling per file, so that SignIn and SignOut meet on the same map key. Qt returns an
// empty canonical path for a file that doesn't exist; the absolute path stands in then.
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
        // A uniquely named connection keeps the probe away from m_session, so a file can be probed
        // while another is signed in.
        const QString name = pv::fb::uniqueConnectionName(QStringLiteral("PvQjDBTaskProbe"));
        pv::fb::Error error;
        if (!pv::fb::openConnection(name, path, &error, pv::fb::TransactionMode::ReadCommittedNoWait))
            throw StoreError(error.message, error.code);
        bool isProtected = false;
        QString failure;
        {
            // The inner block ends the query before the connection is closed, as Qt expects no
            // live query on a connection being removed. No PROTECTED row, or a value other than 1,
            // counts as not protected.
            QSqlQuery q(QSqlDatabase::database(name, false));
            if (!q.exec(QStringLiteral("select PQI_VALUE from PV_QK_DB_INFO where PQI_CODE = 'PROTECTED'")))
                failure = q.lastError().text();
            else
                isProtected = q.next() && q.value(0).toInt() == 1;
        }
        // The failure text is thrown only after this close, so the error path doesn't leave the
        // connection open.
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
        // Closed while the session still has its old path; only then does the path change, so no
        // connection to the previous file remains under the new one.
        m_session->close();
        m_session->path = key;
        // The note store gets this value by reference, so one left from the previous file must not
        // carry over.
        m_session->noteBatch = 0;
        const int outcome = checkPassword(*m_session, password);
        // Any outcome but 0, including 2 for no stored check, leaves the session without a file
        // and the token untouched.
        if (outcome != 0) {
            m_session->close();
            m_session->path.clear();
            return outcome;
        }
        const QByteArray secret = pv::cipher::randomBytes(32);
        token.Value1 = key;
        // 32 random bytes become 64 hex characters. The caller gets this text; the map keeps only
        // its digest.
        token.Value2 = QString::fromLatin1(secret.toHex());
        {
            QMutexLocker lock(&g_sessionsLock);
            // Insert replaces an existing entry, so a new sign-in to the same file ends the token
            // issued before.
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
            // An unknown path yields an empty array here, while the digest of the given secret has
            // 32 bytes.
            expected = sessions().value(token.Value1);
        }
        const QByteArray given = digest(token.Value2);
        if (!pv::cipher::sameBytes(expected, given)) {
            m_session->close();
            m_session->path.clear();
            return false;
        }
        // With the path unchanged, the connection and any open batch stay as they are; only a
        // change of file closes the session.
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
        // A session that has moved to another file is left alone.
        if (m_session->path == key) {
            m_session->close();
            m_session->path.clear();
        }
    } catch (...) {
    }
}

pv::IntfPtr<IPvQjDBTaskNote> TPvQjDBTask::Note()
{
    const std::shared_ptr<pv::dbtask::Session> s = m_session;
    // The lambdas capture the shared pointer by value, so the store can outlive this object. They
    // read the connection and batch state at each call, not once at creation.
    return pv::dbtask::makeNoteStore({[s] { return s->db(); }, [s] { return s->batch; },
                                      [s]() -> std::int64_t& { return s->noteBatch; },
                                      [s](TPvQjExecResultRec& r, const std::function<void()>& f) { pv::dbtask::released(s, r, f); }});
}

pv::IntfPtr<IPvQjDBTaskBlogRules> TPvQjDBTask::BlogRules()
{
    const std::shared_ptr<pv::dbtask::Session> s = m_session;
    return pv::dbtask::makeBlogRulesStore({[s] { return s->db(); }, [s] { return s->batch; },
                                           [s](TPvQjExecResultRec& r, const std::function<void()>& f) { pv::dbtask::released(s, r, f); }});
}

pv::IntfPtr<IPvQjDBTaskDBInfo> TPvQjDBTask::DBInfo()
{
    const std::shared_ptr<pv::dbtask::Session> s = m_session;
    return pv::dbtask::makeDBInfoStore({[s] { return s->db(); }, [s] { return s->batch; },
                                        [s](TPvQjExecResultRec& r, const std::function<void()>& f) { pv::dbtask::released(s, r, f); }});
}
