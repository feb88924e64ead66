#pragma once
// The ordered schema script: one row per statement, grouped by schema version.
#include <QList>
#include <QString>

struct TPvQjSchemaRow {
    int Version = 0;
    int SQLLine = 0;
    QString SQL;
};

namespace pv {

// The program's database version; above the script's highest version.
inline constexpr int kDatabaseVersion = 9107;

// Every row, in SQLLine order; Version never decreases along it.
const QList<TPvQjSchemaRow>& schemaScript();

// The distinct versions of the script, in order.
QList<int> schemaVersions();

// True for the row that ends a transaction.
bool isCommitRow(const QString& sql);

} // namespace pv
