// Account secrets are stored sealed with the database passkey: the longest value each service issues,
// in characters of three UTF-8 bytes, fits its column sealed and opens again, on a new file and on a
// file upgraded with its accounts in it. New FTP accounts use passive mode.
#include "DbTestSupport.h"

#include "core/db/DBCrypto.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// One account row per table, with id 1.
const char* const kAccountRows[] = {
    "insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET) "
    "values (1, 'Blog', 1, '', 'old token', 'old secret')",
    "insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_TOKEN) "
    "values (1, 'Microblog', 1, '', 'old token')",
    "insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_HOST_ID, PQZJWPA_PASSWORD) values (1, 'Photos', 1, 'old password')",
    "insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_PASSWORD, PQZJF_USE_PASSIVE) values (1, 'Files', 21, 'old password', 'N')",
};

struct SecretColumn {
    const char* table;
    const char* column;
    const char* key;
    int longest;
};

const SecretColumn kSecretColumns[] = {
    {"PV_QZJ_BLOG_ACCOUNT", "PQZJBA_PASSWORD", "PQZJBA_ID", pv::kLongestSecret},
    {"PV_QZJ_BLOG_ACCOUNT", "PQZJBA_TOKEN", "PQZJBA_ID", pv::kLongestAccessToken},
    {"PV_QZJ_BLOG_ACCOUNT", "PQZJBA_TOKEN_SECRET", "PQZJBA_ID", pv::kLongestSecret},
    {"PV_QZJ_MICRO_BLOG_ACCOUNT", "PQZJMBA_PASSWORD", "PQZJMBA_ID", pv::kLongestSecret},
    {"PV_QZJ_MICRO_BLOG_ACCOUNT", "PQZJMBA_TOKEN", "PQZJMBA_ID", pv::kLongestSecret},
    {"PV_QZJ_MICRO_BLOG_ACCOUNT", "PQZJMBA_TOKEN_SECRET", "PQZJMBA_ID", pv::kLongestSecret},
    {"PV_QZJ_WEB_PHOTO_ACC", "PQZJWPA_PASSWORD", "PQZJWPA_ID", pv::kLongestSecret},
    {"PV_QZJ_WEB_PHOTO_ACC", "PQZJWPA_TOKEN", "PQZJWPA_ID", pv::kLongestSecret},
    {"PV_QZJ_WEB_PHOTO_ACC", "PQZJWPA_TOKEN_SECRET", "PQZJWPA_ID", pv::kLongestSecret},
    {"PV_QZJ_FTP", "PQZJF_PASSWORD", "PQZJF_ID", pv::kLongestSecret},
};

// Runs a statement in its own transaction; the engine's error text or "".
QString exec(const QString& connection, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!q.prepare(sql))
        return q.lastError().text();
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    return q.exec() ? QString() : q.lastError().text();
}

QStringList accountRows(const QString& connection)
{
    QStringList out;
    for (const char* table : {"PV_QZJ_BLOG_ACCOUNT", "PV_QZJ_MICRO_BLOG_ACCOUNT", "PV_QZJ_WEB_PHOTO_ACC", "PV_QZJ_FTP"})
        out << queryRows(connection, QStringLiteral("select * from %1").arg(QLatin1String(table)));
    return out;
}

// An FTP account stored without a choice of mode (a new one) uses passive mode.
void expectNewFtpAccountPassive(const QString& connection)
{
    ASSERT_EQ(exec(connection, QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT) values (3, 'New', 21)")), QString());
    EXPECT_EQ(queryRows(connection, QStringLiteral("select PQZJF_USE_PASSIVE from PV_QZJ_FTP where PQZJF_ID = 3")),
              QStringList{QStringLiteral("Y")});
}

// Each column takes the longest value sealed, and gives back what was sealed.
void expectLongestValuesFit(TdmQessikDB& db)
{
    const QString c = db.connectionName();
    for (const SecretColumn& col : kSecretColumns) {
        SCOPED_TRACE(col.column);
        const QString plain(col.longest, QChar(0x20AC)); // three bytes in UTF-8
        const QString sealed = pv::DBCrypto::encrypt(plain, db.Passkey, pv::DBCrypto::kRandomKeyIterations);
        ASSERT_FALSE(sealed.isEmpty());
        EXPECT_EQ(exec(c, QStringLiteral("update %1 set %2 = ? where %3 = 1").arg(QLatin1String(col.table), QLatin1String(col.column),
                                                                                   QLatin1String(col.key)),
                       {sealed}),
                  QString());
        const QStringList stored = queryRows(c, QStringLiteral("select %2 from %1 where %3 = 1")
                                                    .arg(QLatin1String(col.table), QLatin1String(col.column), QLatin1String(col.key)));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(pv::DBCrypto::decrypt(stored.first(), db.Passkey), plain);
    }
}

} // namespace

TEST(SealedSecretColumns, NewDatabaseHoldsTheLongestSealedValues)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    for (const char* row : kAccountRows)
        ASSERT_EQ(exec(db->connectionName(), QString::fromLatin1(row)), QString()) << row;
    expectLongestValuesFit(*db);
    expectNewFtpAccountPassive(db->connectionName());
}

TEST(SealedSecretColumns, UpgradeKeepsTheAccountsAndWidensTheirColumns)
{
    TempDatabase old(9107);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    const QString c = db->connectionName();
    for (const char* row : kAccountRows)
        ASSERT_EQ(exec(c, QString::fromLatin1(row)), QString()) << row;
    // A second FTP account that chose passive mode.
    ASSERT_EQ(exec(c, QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_USE_PASSIVE) values (2, 'Passive', 'Y')")), QString());
    const QStringList before = accountRows(c);

    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 9107);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    EXPECT_EQ(accountRows(c), before);
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJF_USE_PASSIVE from PV_QZJ_FTP order by PQZJF_ID")),
              (QStringList{QStringLiteral("N"), QStringLiteral("Y")}));
    expectLongestValuesFit(*db);
    expectNewFtpAccountPassive(c);
}
