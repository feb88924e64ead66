// The tag-name index and the wider token-secret column: on a new file and on a file upgraded with
// its rows in it.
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
