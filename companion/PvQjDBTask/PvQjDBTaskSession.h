#pragma once
// The store's signed-in session (one connection per instance, opened on the using thread) and the
// helpers every store uses to run a call and report its failure.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include "core/db/FirebirdEmbedded.h"
#include "platform/Exception.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace pv::dbtask {

class StoreError : public pv::Exception {
public:
    StoreError(const QString& m, std::int64_t code = 0) : pv::Exception(m), m_code(code) {}
    std::int64_t code() const { return m_code; }

private:
    std::int64_t m_code;
};


[[noreturn]] inline void raise(const QSqlError& e)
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

} // namespace pv::dbtask
