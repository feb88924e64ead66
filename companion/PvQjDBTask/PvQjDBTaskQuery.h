#pragma once
// Small query helpers shared by the store's sources.
#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace pv::dbtask {

// Prepares, binds by position and runs one statement; driver errors are raised.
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

// A text column: null as empty, blobs as UTF-8, padding trimmed.
inline QString columnText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString().trimmed();
}

} // namespace pv::dbtask
