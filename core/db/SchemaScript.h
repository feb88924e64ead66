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
inline constexpr int kDatabaseVersion = 9114;

// Widths of the columns that hold secrets sealed with the database passkey (DBCrypto::encrypt):
// passwords, token secrets and the tokens of the photo and microblog services are up to 100
// characters, blog access tokens up to 200, in any characters.
inline constexpr int kLongestSecret = 100;
inline constexpr int kLongestAccessToken = 200;
inline constexpr int kSealedSecretWidth = 480;
inline constexpr int kSealedAccessTokenWidth = 880;
// The microblog account's password, token and token secret (step 9110).
inline constexpr int kSealedMicroBlogSecretWidth = 1024;

// Every row, in SQLLine order; Version never decreases along it.
const QList<TPvQjSchemaRow>& schemaScript();

// The distinct versions of the script, in order.
QList<int> schemaVersions();

// True for the row that ends a transaction.
bool isCommitRow(const QString& sql);

} // namespace pv
