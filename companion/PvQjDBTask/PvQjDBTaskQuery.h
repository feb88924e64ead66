#pragma once
// Small query helpers shared by the store's sources.
#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace pv::dbtask {

// 64-bit keys bind as BIGINT, not as a double.
inline QVariant big(std::int64_t v)
{
    return QVariant::fromValue<qlonglong>(v);
}

// Prepares, binds by position and runs one statement; driver errors are raised.
// Runs f in a transaction of its own, unless the caller's batch already holds one.
template <class F>
void inTransaction(QSqlDatabase& db, bool inBatch, F&& f)
{
    if (inBatch) {
        f();
        return;
    }
    if (!db.transaction())
        pv::fb::throwDriverError(db.lastError());
    try {
        f();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        pv::fb::throwDriverError(e);
    }
}

inline QSqlQuery runBound(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        pv::fb::throwDriverError(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        pv::fb::throwDriverError(q.lastError());
    return q;
}

// A new key from the id procedure of the column ("PV_GET_<column>"); the column names are fixed texts
// of the callers.
inline std::int32_t nextKey(QSqlDatabase& db, const QString& column)
{
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_GET_%1").arg(column));
    return q.next() ? q.value(0).toInt() : 0;
}

// One transaction around a write unless the caller's batch holds one.
class Transaction {
public:
    Transaction(QSqlDatabase& db, bool inBatch) : m_db(db), m_own(!inBatch)
    {
        if (m_own && !m_db.transaction())
            pv::fb::throwDriverError(m_db.lastError());
    }
    ~Transaction()
    {
        if (m_own && !m_done)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        if (m_own && !m_db.commit())
            pv::fb::throwDriverError(m_db.lastError());
        m_done = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_own;
    bool m_done = false;
};

// A date-time parameter: null when not set.
inline QVariant timestamp(double dateTime)
{
    return pv::isDateTimeSet(dateTime) ? QVariant(pv::toQDateTime(dateTime)) : QVariant(QMetaType(QMetaType::QDateTime));
}

// A date-time column: "not set" when null.
inline double dateTimeOf(const QVariant& v)
{
    return v.isNull() ? pv::kDateTimeNotSet : pv::fromQDateTime(v.toDateTime());
}

// A text column: null as empty, blobs as UTF-8, padding trimmed.
inline QString columnText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString().trimmed();
}

// A stored secret opened with the passkey; values written before sealing was used are plain.
inline QString openedSecret(const QString& stored, const QString& passkey)
{
    return stored.startsWith(QLatin1String("PV1$")) ? pv::DBCrypto::decrypt(stored, passkey) : stored;
}

// A secret sealed with the passkey for a column of width characters; empty stays empty. Raises
// (nothing written yet) when it cannot be sealed or the column cannot hold it.
inline QString sealedSecret(const QString& value, const QString& passkey, int width, const char* what)
{
    if (value.isEmpty())
        return {};
    if (passkey.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("No database is open."));
    const QString sealed = pv::DBCrypto::encrypt(value, passkey, pv::DBCrypto::kRandomKeyIterations);
    if (sealed.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("The %1 could not be sealed.").arg(QLatin1String(what)));
    if (sealed.size() > width)
        throw pv::fb::EDatabaseError(QStringLiteral("The %1 is too long to be stored.").arg(QLatin1String(what)));
    return sealed;
}

// The XML-RPC address of a blog host, for blog lists that keep no address of their own.
inline QString hostApiUrl(const QString& hostName, int port, QString endPoint)
{
    if (hostName.isEmpty())
        return {};
    if (!endPoint.startsWith(QLatin1Char('/')))
        endPoint.prepend(QLatin1Char('/'));
    return (port == 443 ? QStringLiteral("https://") : QStringLiteral("http://")) + hostName
           + (port > 0 && port != 80 && port != 443 ? QLatin1Char(':') + QString::number(port) : QString()) + endPoint;
}

} // namespace pv::dbtask
