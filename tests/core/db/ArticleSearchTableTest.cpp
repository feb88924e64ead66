// The entry search table: every write of an entry's title or text keeps it in step in the same
// transaction, whatever statement writes, and the upgrade fills it for the entries already stored.
#include "DbTestSupport.h"

#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Entries whose search row is missing or differs from their folded title and text, and search rows
// of no entry; each line names the id.
QStringList outOfStep(const QString& connection)
{
    // An empty result means the table is in step. The comparisons use "is distinct from" because a
    // plain <> with null is never true: a null text must match a null search text, and null
    // against a value must be reported. The folded text may sit in the short or the long column,
    // hence the coalesce, but a row that fills both is reported as well.
    return queryRows(connection,
                     QStringLiteral("select 'entry ' || a.PQZJAR_ID from PV_QZJ_ARTICLE a "
                                    "left join PV_QZJ_ARTICLE_SEARCH s on s.PQZJAS_PQZJAR_ID = a.PQZJAR_ID "
                                    "where s.PQZJAS_PQZJAR_ID is null or s.PQZJAS_TITLE is distinct from upper(a.PQZJAR_ARTICLE_TITLE) "
                                    "or coalesce(s.PQZJAS_TEXT, s.PQZJAS_LONG_TEXT) is distinct from upper(a.PQZJAR_ARTICLE_TEXT) "
                                    "or (s.PQZJAS_TEXT is not null and s.PQZJAS_LONG_TEXT is not null) "
                                    "union all select 'search row ' || s.PQZJAS_PQZJAR_ID from PV_QZJ_ARTICLE_SEARCH s "
                                    "where not exists (select 1 from PV_QZJ_ARTICLE a where a.PQZJAR_ID = s.PQZJAS_PQZJAR_ID)"));
}

// The four parameters are id, title, text and guid. Every entry goes into group -2, so that group
// row has to be inserted first.
const QString kInsert = QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TEXT, PQZJAR_ARTICLE_TYPE, "
                                       "PQZJAR_GUID, PQZJAR_PQZJAG_ID) values (?, ?, ?, 0, ?, -2)");

// Pads the id with zeros to 32 characters, so 7 becomes 31 zeros and a 7. Different ids give
// different values.
QString guid(int id) { return QString::number(id).rightJustified(32, QLatin1Char('0')); }

// Titles and texts that matter to the folding and to the row's width: non-ASCII letters, letters
// whose upper case is longer in UTF-8, empty and missing text, a text just fitting the row and one
// just beyond it.
struct Entry {
    int id;
    QString title;
    // A QVariant can hold null, which keeps the missing text of entry 5 apart from the empty text
    // of entry 4.
    QVariant text;
};
QList<Entry> entries()
{
    // Entries 6 and 7 show that the limit counts characters and not bytes. Entry 6 has 8191
    // characters in 16382 UTF-8 bytes and fits; entry 7 has 8192 characters in only 8193 bytes and
    // goes to the long column.
    return {{1, QStringLiteral("Grüße aus Zürich"), QStringLiteral("Straße, Ärger, ÉTÉ")},
            {2, QStringLiteral("Письмо"), QStringLiteral("Привет из Москвы")},
            {3, QStringLiteral("IPA"), QStringLiteral("The vowel ɑ and the letter ɐ")},
            {4, QStringLiteral("Empty"), QStringLiteral("")},
            {5, QStringLiteral("No text"), QVariant(QMetaType(QMetaType::QString))},
            {6, QStringLiteral("Just fits"), QStringLiteral("ä").repeated(8191)},
            {7, QStringLiteral("Just beyond"), QStringLiteral("b").repeated(8191) + QStringLiteral("ö")},
            {8, QStringLiteral(""), QStringLiteral("Title empty")}};
}

class ArticleSearchTable : public ::testing::Test {
protected:
    // SignIn returns 0 on success. The group is committed here so that the rollbacks in the tests
    // cannot take it away.
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Group', 1)"));
        db->Commit();
    }
    void AddEntries()
    {
        for (const Entry& e : entries())
            db->Execute(kInsert, {e.id, e.title, e.text, guid(e.id)});
        db->Commit();
    }
    QString c() const { return db->connectionName(); }

    // Declared before db, so the data module is destroyed first and the database file is not
    // removed from under it.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
};

// The test runs a chain of statements against the same rows and compares the whole table after
// each one, so a failure names the statement that broke it. No statement touches the search table
// itself.
TEST_F(ArticleSearchTable, EveryWriteKeepsItInStep)
{
    AddEntries();
    EXPECT_EQ(outOfStep(c()), QStringList());
    // Of all the entries only number 7 is too long for the row, so it alone uses the long column.
    EXPECT_EQ(queryRows(c(), QStringLiteral("select PQZJAS_PQZJAR_ID from PV_QZJ_ARTICLE_SEARCH where PQZJAS_LONG_TEXT is not null")),
              QStringList{QStringLiteral("7")});
    // queryRows joins the columns with a bar. The expected values show the folding: ü becomes Ü,
    // while ß stays as it is and does not turn into SS.
    EXPECT_EQ(queryRows(c(), QStringLiteral("select PQZJAS_TITLE, PQZJAS_TEXT from PV_QZJ_ARTICLE_SEARCH where PQZJAS_PQZJAR_ID in (1, 3) "
                                            "order by 1")),
              (QStringList{QStringLiteral("GRÜßE AUS ZÜRICH|STRAßE, ÄRGER, ÉTÉ"), QStringLiteral("IPA|THE VOWEL Ɑ AND THE LETTER Ɐ")}));

    // The order matters, as later writes build on earlier ones: entry 4 gets its text, then
    // becomes 40, then is changed by the bulk update. Entries 6 and 7 cross the width limit in
    // opposite directions, so the text has to move between the two columns.
    const struct {
        const char* what;
        QString sql;
        QVariantList params;
        bool rollback;
    } writes[] = {
        {"title", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TITLE = 'New title' where PQZJAR_ID = 1"), {}, false},
        {"text", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TEXT = 'Neuer Text' where PQZJAR_ID = 2"), {}, false},
        {"text grows beyond the row", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TEXT = ? where PQZJAR_ID = 6"),
         {QStringLiteral("x").repeated(9000)}, false},
        {"text shrinks into the row", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TEXT = 'short' where PQZJAR_ID = 7"), {}, false},
        {"text removed", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TEXT = null where PQZJAR_ID = 3"), {}, false},
        {"other columns", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_DRAFT = 'Y', PQZJAR_PUBLISH_STATUS = 2"), {}, false},
        {"update or insert", QStringLiteral("update or insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TEXT, "
                                            "PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) values (4, 'Filled', 'now with text', 0, ?, -2) "
                                            "matching (PQZJAR_ID)"),
         {guid(4)}, false},
        {"id changed", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ID = 40 where PQZJAR_ID = 4"), {}, false},
        {"bulk update", QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TEXT = PQZJAR_ARTICLE_TEXT || ' (seen)'"), {}, false},
        {"delete", QStringLiteral("delete from PV_QZJ_ARTICLE where PQZJAR_ID = 5"), {}, false},
        {"rolled back insert", kInsert, {50, QStringLiteral("Gone"), QStringLiteral("never kept"), guid(50)}, true},
        {"rolled back delete", QStringLiteral("delete from PV_QZJ_ARTICLE"), {}, true},
    };
    for (const auto& w : writes) {
        // The write is ended by a rollback or a commit before the check, so both outcomes are
        // compared. A search row that survived a rolled back insert would show up as a row of no
        // entry.
        db->Execute(w.sql, w.params);
        if (w.rollback)
            db->Rollback();
        else
            db->Commit();
        EXPECT_EQ(outOfStep(c()), QStringList()) << w.what;
    }
    // Eight entries less the deleted number 5 leave seven. The rolled back insert of 50 and the
    // rolled back delete of all rows must not change that count.
    EXPECT_EQ(queryRows(c(), QStringLiteral("select count(*) from PV_QZJ_ARTICLE_SEARCH")), QStringList{QStringLiteral("7")});
    // Entry 4 received 'now with text', was renumbered to 40 and then had ' (seen)' appended. The
    // search row had to follow all three steps.
    EXPECT_EQ(queryRows(c(), QStringLiteral("select PQZJAS_TEXT from PV_QZJ_ARTICLE_SEARCH where PQZJAS_PQZJAR_ID = 40")),
              QStringList{QStringLiteral("NOW WITH TEXT (SEEN)")});
}

TEST_F(ArticleSearchTable, UpgradeFillsItForStoredEntries)
{
    // The database is built only up to version 9106, so the entries are stored before the upgrade
    // runs.
    TempDatabase old(9106);
    auto odb = newDataModule();
    ASSERT_EQ(odb->SignIn(old.path(), kNoPasswordMarker, false), 0);
    // Signing in must leave the file at 9106. If it upgraded the file by itself, the entries below
    // would be inserted into the new schema and the filling step would go untested.
    ASSERT_EQ(odb->Version, 9106);
    odb->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Group', 1)"));
    for (const Entry& e : entries())
        odb->Execute(kInsert, {e.id, e.title, e.text, guid(e.id)});
    odb->Commit();
    // Runs the remaining steps on the open data module, from 9106 to the current version.
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*odb, old.path(), 9106);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    EXPECT_EQ(odb->Version, pv::kDatabaseVersion);
    const QString oc = odb->connectionName();
    // The count is checked separately so that a result of no differences also rests on the
    // expected eight rows.
    EXPECT_EQ(queryRows(oc, QStringLiteral("select count(*) from PV_QZJ_ARTICLE_SEARCH")),
              QStringList{QString::number(entries().size())});
    EXPECT_EQ(outOfStep(oc), QStringList());
    // The upgraded file keeps it in step from then on.
    odb->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TITLE = 'Changed' where PQZJAR_ID = 2"));
    odb->Commit();
    EXPECT_EQ(outOfStep(oc), QStringList());
}

} // namespace
