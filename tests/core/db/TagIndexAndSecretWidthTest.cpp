// The tag-name index and the columns of sealed secrets: on a new file and on a file upgraded with
// its rows in it. Account secrets are stored sealed with the database passkey: the longest value each
// service issues, in characters of three UTF-8 bytes, fits its column sealed and opens again. New FTP
// accounts use passive mode.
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

const QString kTagLookup = QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TAG where PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = ?");

// Every row of the user tables in one text per table, so an upgrade that loses or changes a row shows.
// The file's own information rows (its version) are left out.
QStringList everyRow(const QString& connection)
{
    QStringList out;
    const QStringList tables = queryRows(connection, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                                                    "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                                                                    "and RDB$RELATION_NAME not starting with 'PV_QK_DB_INFO' "
                                                                    // derived rows a later step adds, checked on their own
                                                                    "and RDB$RELATION_NAME <> 'PV_QZJ_ARTICLE_SEARCH' order by 1"));
    for (const QString& table : tables) {
        QStringList rows = queryRows(connection, QStringLiteral("select * from %1").arg(table));
        // a table a later step adds starts empty; one that loses its rows still shows as missing
        if (rows.isEmpty())
            continue;
        rows.sort();
        out << table + QStringLiteral(": ") + rows.join(QLatin1Char(';'));
    }
    return out;
}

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

void expectNewSchema(const QString& connection)
{
    EXPECT_TRUE(queryPlan(connection, kTagLookup).contains(QLatin1String("IX_PQZJAT_TAG_NAME"))) << queryPlan(connection, kTagLookup).toStdString();
    EXPECT_EQ(queryRows(connection, QStringLiteral("select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS rf join RDB$FIELDS f "
                                                   "on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = 'PV_QZJ_BLOG_ACCOUNT' "
                                                   "and rf.RDB$FIELD_NAME = 'PQZJBA_TOKEN_SECRET'")),
              QStringList{QString::number(pv::kSealedSecretWidth)});
}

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

TEST(TagIndexAndSecretWidth, NewDatabaseHasBoth)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    expectNewSchema(db->connectionName());
    // A token secret of 100 characters sealed as the blog accounts seal it fits; a text past the width does not.
    const QString sealed = pv::DBCrypto::encrypt(QString(100, QLatin1Char('s')), db->Passkey, pv::DBCrypto::kRandomKeyIterations);
    ASSERT_LE(sealed.size(), pv::kSealedSecretWidth);
    ASSERT_GT(sealed.size(), 100);
    const QString insert = QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                                          "PQZJBA_TOKEN_SECRET) values (?, ?, 1, '', ?)");
    EXPECT_EQ(exec(db->connectionName(), insert, {801, QStringLiteral("Sealed"), sealed}), QString());
    EXPECT_FALSE(exec(db->connectionName(), insert, {802, QStringLiteral("Too long"), QString(pv::kSealedSecretWidth + 1, QLatin1Char('x'))}).isEmpty());
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select PQZJBA_TOKEN_SECRET from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID >= 801")),
              QStringList{sealed});
}

TEST(TagIndexAndSecretWidth, UpgradeKeepsEveryRow)
{
    TempDatabase old(9105);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    ASSERT_EQ(db->Version, 9105);
    const QString c = db->connectionName();
    EXPECT_FALSE(queryPlan(c, kTagLookup).contains(QLatin1String("IX_PQZJAT_TAG_NAME")));
    // Entries with tags in two letter cases, a blog account whose secret fills the old column.
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Group', 1)"));
    for (int id = 1; id <= 30; ++id) {
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                                   "values (?, ?, 0, ?, -2)"),
                    {id, QStringLiteral("Entry %1").arg(id), QString::number(id).rightJustified(32, QLatin1Char('0'))});
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (?, ?)"),
                    {id, id % 2 ? QStringLiteral("Sea") : QStringLiteral("sea")});
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (?, ?)"),
                    {id, QStringLiteral("tag%1").arg(id % 4)});
    }
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                               "PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET) values (901, 'Old account', 'me', 1, '', 'tok', ?)"),
                {QString(100, QLatin1Char('k'))});
    db->Commit();
    const QStringList before = everyRow(c);

    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 9105);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    EXPECT_EQ(everyRow(c), before);
    expectNewSchema(c);
    EXPECT_EQ(queryRows(c, QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TAG where PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = 'SEA'")),
              QStringList{QStringLiteral("30")});
    db->CloseDatabase();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
    EXPECT_EQ(everyRow(db->connectionName()), before);
}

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
