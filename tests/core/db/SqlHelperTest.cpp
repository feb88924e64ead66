/*
 * Runs OpenSQLQuery against a temporary database file and checks what reaches the caller: column
 * types and values, bound parameters, result codes, transaction visibility and loading into a
 * supplied table. Each test builds its own QueryFixture, so no rows carry over between tests. Rows
 * go in through the data module's Execute; the query finds the same database by connection name
 * and exposes the loaded table through its cursor. A result of 1 means the statement ran, even
 * with no rows; the failing statements here give 2 or 0 and leave the query closed.
 */
#include "DbTestSupport.h"

#include "core/db/PvSQLHelper.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// A signed-in database with one table holding every column kind the data modules read.
struct QueryFixture {
    // Members are destroyed in reverse order: the query first, then the data module, and the
    // temporary file last. Keep this order, so that the file outlives what uses it.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    pv::SqlQuery query;

    QueryFixture()
    {
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // sign-in is only recorded here and the constructor goes on.
        EXPECT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // The name is the only link between the query and the data module.
        query.setConnectionName(db->connectionName());
        db->Execute(QStringLiteral(
            "create table T_KINDS (K_INT integer, K_SMALL smallint, K_BIG bigint, K_ID PV_AUTO_GEN_NO_NULLABLE, "
            "K_NUM numeric(9,2), K_DBL double precision, K_VAR varchar(40), K_CHAR char(5), K_MEMO PV_MEMO, "
            "K_BIN PV_BINARY, K_FLAG PV_BOOLEAN, K_TS timestamp, K_DATE date, K_TIME time, K_BOOL boolean)"));
        // The engine lets other statements use a new table only after the transaction that created
        // it commits. The commit also keeps the table when a test rolls back later.
        db->Commit();
    }
    void insert(const QVariantList& values)
    {
        // The statement names no columns, so the list must hold fifteen values in the order of the
        // create table statement.
        db->Execute(QStringLiteral("insert into T_KINDS values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
        // Ends the session transaction, so a query opened after insert() runs without one. Tests
        // that need uncommitted rows call Execute themselves.
        db->Commit();
    }
};

} // namespace

TEST(SqlHelper, EveryColumnKindLandsInTheTable)
{
    QueryFixture f;
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty. Four raw bytes and the seven of " binary" make 11.
    const QByteArray bytes("\x00\x01\xfe\xff binary", 11);
    const QString utf8Text = QStringLiteral("Grüße, 日本語 ✓");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through floating point
    // would give ...992 and fail the comparison below. The date 1899-12-30 is day zero of the
    // date-time double, and 06:00 is a quarter of a day.
    f.insert({7, 3, Q_INT64_C(9007199254740993), Q_INT64_C(123456789012345678), 12.5, 0.25, utf8Text,
              QStringLiteral("ab"), utf8Text + QStringLiteral("\nsecond line"), bytes, QStringLiteral("Y"),
              QDateTime(QDate(2024, 2, 29), QTime(18, 0)), QDate(1899, 12, 30), QTime(6, 0), true});
    // The null row: only K_FLAG gets a value.
    f.insert({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QStringLiteral("N"), QVariant(), QVariant(), QVariant(), QVariant()});

    // "nulls last" fixes the row order: the checks below expect the filled row first and the null
    // row second.
    ASSERT_EQ(OpenSQLQuery(f.query, QStringLiteral("select * from T_KINDS order by K_INT nulls last")), 1);
    ASSERT_TRUE(f.query.active());
    pv::DataCursor& c = f.query.cursor();
    EXPECT_EQ(c.recordCount(), 2);
    EXPECT_EQ(c.position(), 0); // on the first row

    struct Case {
        const char* column;
        pv::FieldType type;
        pv::DataValue value;
    };
    // 2024-02-29 is day 45351 of the date-time double; 18:00 is 0.75 of a day.
    const Case cases[] = {
        {"K_INT", pv::FieldType::Integer, pv::DataValue(7)},
        {"K_SMALL", pv::FieldType::Integer, pv::DataValue(3)},
        {"K_BIG", pv::FieldType::LargeInt, pv::DataValue(Q_INT64_C(9007199254740993))},
        {"K_ID", pv::FieldType::LargeInt, pv::DataValue(Q_INT64_C(123456789012345678))},
        {"K_NUM", pv::FieldType::Float, pv::DataValue(12.5)},
        {"K_DBL", pv::FieldType::Float, pv::DataValue(0.25)},
        {"K_VAR", pv::FieldType::WideString, pv::DataValue(utf8Text)},
        {"K_CHAR", pv::FieldType::WideString, pv::DataValue(QStringLiteral("ab"))},
        {"K_MEMO", pv::FieldType::WideMemo, pv::DataValue(utf8Text + QStringLiteral("\nsecond line"))},
        {"K_BIN", pv::FieldType::Blob, pv::DataValue(bytes)},
        {"K_FLAG", pv::FieldType::WideString, pv::DataValue(QStringLiteral("Y"))},
        {"K_TS", pv::FieldType::DateTime, pv::DataValue(45351.75)},
        {"K_DATE", pv::FieldType::DateTime, pv::DataValue(0.0)},
        {"K_TIME", pv::FieldType::DateTime, pv::DataValue(0.25)},
        {"K_BOOL", pv::FieldType::Boolean, pv::DataValue(true)},
    };
    const pv::DataTable& t = *f.query.table();
    // Stops on a different column count, so a field that is not in the list of cases cannot go
    // unnoticed.
    ASSERT_EQ(t.fieldCount(), int(std::size(cases)));
    for (const Case& k : cases) {
        const QString name = QString::fromLatin1(k.column);
        SCOPED_TRACE(k.column);
        const int index = t.fieldIndex(name);
        ASSERT_GE(index, 0);
        // Compared as int so that a mismatch prints readable numbers.
        EXPECT_EQ(int(t.field(index).type), int(k.type));
        // A compare result of 0 means equal. For K_CHAR this also shows that "ab", stored in a
        // char(5), comes back without its three padding spaces.
        EXPECT_EQ(pv::DataValue::compare(c.value(name), k.value), 0) << c.value(name).toString().toStdString();
    }
    // On to the null row; the column list is reused with its expected values ignored.
    c.next();
    for (const Case& k : cases) {
        // Wrapped in a QByteArray to compare the characters; two plain char pointers would compare
        // addresses.
        if (QByteArray(k.column) != "K_FLAG")
            EXPECT_TRUE(c.isNull(QString::fromLatin1(k.column))) << k.column;
    }
    EXPECT_EQ(c.asString(QStringLiteral("K_FLAG")), QStringLiteral("N"));
}

TEST(SqlHelper, ParametersAreBoundNeverPasted)
{
    QueryFixture f;
    // Pasted between quotes, this text would turn the condition into K_VAR = 'x' or '1'='1', which
    // is true for both rows. Bound as a value, it equals only the text in row 1.
    const QString hostile = QStringLiteral("x' or '1'='1");
    f.insert({1, 0, 0, 0, 0, 0, hostile, QVariant(), QVariant(), QVariant(), QStringLiteral("N"), QVariant(), QVariant(), QVariant(), QVariant()});
    f.insert({2, 0, 0, 0, 0, 0, QStringLiteral("plain"), QVariant(), QVariant(), QVariant(), QStringLiteral("N"), QVariant(), QVariant(),
              QVariant(), QVariant()});

    struct Case {
        const char* sql;
        QVariantMap params;
        QStringList rows; // K_INT of each row
    };
    const Case cases[] = {
        // A hostile value matches only itself.
        {"select K_INT from T_KINDS where K_VAR = :V", {{QStringLiteral("V"), hostile}}, {QStringLiteral("1")}},
        {"select K_INT from T_KINDS where K_VAR = :V", {{QStringLiteral("V"), QStringLiteral("' or 1=1 --")}}, {}},
        // Names ignore case; one name used twice; colons inside literals and comments are text.
        {"select K_INT from T_KINDS where K_INT = :id or K_INT = :ID + 1 /* :NOT_A_PARAM */ and K_VAR <> ':skip'",
         {{QStringLiteral("Id"), 1}}, {QStringLiteral("1"), QStringLiteral("2")}},
        // A parameter without a value is null.
        {"select K_INT from T_KINDS where K_INT = :MISSING", {}, {}},
    };
    // In the case with Id = 1, both spellings take the value 1, so the condition asks for K_INT 1
    // or 1 + 1 and finds both rows. In the last case K_INT is compared with null, which is never
    // true in SQL, so no row matches, although row values exist.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        // A new query for each case, because a query keeps its parameter values: a reused one
        // could bring values from an earlier case.
        pv::SqlQuery q(f.db->connectionName());
        // A statement that finds nothing still gives 1; the empty result shows only in the cursor,
        // which is at its end at once.
        ASSERT_EQ(OpenSQLQuery(q, QString::fromUtf8(k.sql), k.params), 1);
        QStringList rows;
        for (pv::DataCursor& c = q.cursor(); !c.eof(); c.next())
            rows << c.asString(QStringLiteral("K_INT"));
        EXPECT_EQ(rows, k.rows);
    }
    // Values stay with the query when its text changes.
    f.query.setParam(QStringLiteral("V"), QStringLiteral("plain"));
    // No parameters are passed here, so :v takes the value set above under the name V and finds
    // the "plain" row, whose K_INT is 2.
    ASSERT_EQ(OpenSQLQuery(f.query, QStringLiteral("select K_INT from T_KINDS where K_VAR = :v")), 1);
    EXPECT_EQ(f.query.cursor().asInteger(QStringLiteral("K_INT")), 2);
}

TEST(SqlHelper, DatabaseErrorsGiveTheirResultAndLeaveTheQueryClosed)
{
    QueryFixture f;
    struct Case {
        const char* sql;
        int result;
    };
    // A missing table or procedure gives 2, and the other errors give 0, whether they arise while
    // the statement is prepared or while it runs.
    const Case cases[] = {
        {"select * from NO_SUCH_TABLE", 2},
        {"select * from NO_SUCH_PROCEDURE", 2},
        {"select NO_SUCH_COLUMN from T_KINDS", 0},          // the engine's code is -206, not -204
        {"select * from T_KINDS where K_INT = NO_SUCH_FUNC(1)", 0}, // -804
        {"select * form T_KINDS", 0},                       // syntax
        {"select cast('abc' as integer) from RDB$DATABASE", 0}, // conversion at run time
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        // Opens a good statement first, so that the query is active and has a table. Only then do
        // the checks below show that the failure closed it, and not that it was never open.
        ASSERT_EQ(OpenSQLQuery(f.query, QStringLiteral("select 1 as ONE from RDB$DATABASE")), 1);
        EXPECT_EQ(OpenSQLQuery(f.query, QString::fromUtf8(k.sql)), k.result);
        EXPECT_FALSE(f.query.active());
        EXPECT_EQ(f.query.table(), nullptr);
        // A closed query has no cursor to hand out: asking for one throws and does not give an
        // empty one.
        EXPECT_THROW(f.query.cursor(), pv::Exception);
    }
    // The connection stays usable after the failures.
    EXPECT_EQ(OpenSQLQuery(f.query, QStringLiteral("select count(*) as N from T_KINDS")), 1);
    // The fixture inserts no rows by itself, so the count is 0, held in one row.
    EXPECT_EQ(f.query.cursor().asInteger(QStringLiteral("N")), 0);
    // A query on a connection that does not exist fails like a database error.
    pv::SqlQuery nowhere(QStringLiteral("no-such-connection"));
    EXPECT_EQ(OpenSQLQuery(nowhere, QStringLiteral("select 1 from RDB$DATABASE")), 0);
}

TEST(SqlHelper, ReadsTheSessionTransaction)
{
    // Data modules query on the session transaction: rows written and not yet committed show.
    QueryFixture f;
    // Uses Execute directly and not insert(), which would commit.
    f.db->Execute(QStringLiteral("insert into T_KINDS (K_INT, K_FLAG) values (?, ?)"), {42, QStringLiteral("Y")});
    ASSERT_TRUE(f.db->InTransaction());
    ASSERT_EQ(OpenSQLQuery(f.query, QStringLiteral("select K_INT from T_KINDS")), 1);
    EXPECT_EQ(f.query.cursor().asInteger(QStringLiteral("K_INT")), 42);
    // Takes back the row but not the table, which the fixture committed.
    f.db->Rollback();
    // The statement has to be opened again to see the rollback; the rows come from a new read.
    ASSERT_EQ(OpenSQLQuery(f.query, QStringLiteral("select K_INT from T_KINDS")), 1);
    EXPECT_TRUE(f.query.cursor().isEmpty());
}

TEST(SqlHelper, ValuesReadTheSameWithAndWithoutTheSessionTransaction)
{
    // Rows are read from the engine's buffers; blobs need the statement's transaction, which is
    // the session's own while it is open. Both ways must give the same values.
    QueryFixture f;
    QString longMemo;
    // Each round adds four characters, five bytes in UTF-8 since "ü" takes two, so the memo has
    // 36000 characters in 45000 bytes. The two-byte characters also show a text that was cut or
    // joined in the wrong place.
    for (int i = 0; i < 9000; ++i) // several blob segments
        longMemo += QStringLiteral("%1 ü;").arg(i % 10);
    // More than the 65535 bytes one blob segment can hold, so at least two segments must be
    // joined.
    const QByteArray longBytes(70000, '\xab');
    struct Case {
        QVariantList row;        // K_INT, K_NUM, K_MEMO, K_BIN, K_TS, K_DATE, K_TIME, K_CHAR
        // What the columns of row must read as in days since 1899-12-30. The time 12:00:00.123 is
        // half a day plus 123 of its 86400000 milliseconds, and 23:59:59.999 is 86399999 of them,
        // so a lost millisecond fails the test.
        double num, ts, date, time;
    };
    // Before 1899-12-30 the time of day counts away from zero (-1.75 is 1899-12-29 18:00).
    const Case cases[] = {
        {{1, -12.25, longMemo, longBytes, QDateTime(QDate(1899, 12, 29), QTime(18, 0)), QDate(1800, 1, 1), QTime(12, 0, 0, 123), QStringLiteral("é ")},
         -12.25, -1.75, -36522.0, 0.5 + 123 / 86400000.0},
        {{2, 0.01, QString(), QByteArray(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)), QDate(9999, 12, 31), QTime(0, 0), QStringLiteral("x")},
         0.01, 45351 + 86399999 / 86400000.0, 2958465.0, 0.0},
    };
    // Leaves the transaction open; the caller decides whether to commit or roll back.
    const auto insertCase = [&](const Case& k) {
        f.db->Execute(QStringLiteral("insert into T_KINDS (K_INT, K_NUM, K_MEMO, K_BIN, K_TS, K_DATE, K_TIME, K_CHAR, K_FLAG) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                      k.row);
    };
    // Expects the first rows entries of cases, in order. This works because K_INT rises with the
    // index and the select sorts by it. A failed ASSERT in here leaves only the lambda, not the
    // test.
    const auto check = [&](int rows) {
        pv::SqlQuery q(f.db->connectionName());
        ASSERT_EQ(OpenSQLQuery(q, QStringLiteral("select K_INT, K_NUM, K_MEMO, K_BIN, K_TS, K_DATE, K_TIME, K_CHAR from T_KINDS order by K_INT")), 1);
        pv::DataCursor& c = q.cursor();
        ASSERT_EQ(c.recordCount(), rows);
        for (int i = 0; i < rows; ++i, c.next()) {
            const Case& k = cases[i];
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(c.asFloat(QStringLiteral("K_NUM")), k.num);
            // Qt treats a null and an empty string as equal, so the text comparison below cannot
            // tell them apart; whether the memo is null is checked here.
            EXPECT_EQ(c.value(QStringLiteral("K_MEMO")).isNull(), k.row[2].toString().isNull());
            EXPECT_EQ(c.asString(QStringLiteral("K_MEMO")), k.row[2].toString());
            // An empty and a null byte array are equal too, so the second case passes with either.
            EXPECT_EQ(c.asBytes(QStringLiteral("K_BIN")), k.row[3].toByteArray());
            EXPECT_DOUBLE_EQ(c.asFloat(QStringLiteral("K_TS")), k.ts);
            EXPECT_DOUBLE_EQ(c.asFloat(QStringLiteral("K_DATE")), k.date);
            EXPECT_DOUBLE_EQ(c.asFloat(QStringLiteral("K_TIME")), k.time);
            // The stored "é " comes back as "é": its own trailing space cannot be told from the
            // padding of char(5).
            EXPECT_EQ(c.asString(QStringLiteral("K_CHAR")), k.row[7].toString().trimmed());
        }
    };
    insertCase(cases[0]);
    f.db->Commit();
    ASSERT_FALSE(f.db->InTransaction());
    // Reads the long blobs with no session transaction open; the next check reads the same row
    // inside one.
    check(1);
    // The second row is not committed: only the session's transaction sees it, blobs included.
    insertCase(cases[1]);
    ASSERT_TRUE(f.db->InTransaction());
    check(2);
    f.db->Rollback();
    // Back outside a transaction, with only the committed row left.
    check(1);
}

TEST(SqlHelper, TargetTableIsFilledInPlaceKeepingItsCursorsAndFields)
{
    QueryFixture f;
    for (int i = 1; i <= 4; ++i)
        f.insert({i, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("row %1").arg(i), QVariant(), QVariant(),
                  QVariant(), QStringLiteral("N"), QVariant(), QVariant(), QVariant(), QVariant()});
    auto target = pv::DataTable::create();
    // Fields the target has besides the result's columns. No statement here fills Note, so it
    // reads as null, while Twice is worked out from K_INT of the same record.
    const std::vector<pv::DataField> extra = {
        pv::DataField(QStringLiteral("Note"), pv::FieldType::WideString, 20),
        pv::DataField::calculated(QStringLiteral("Twice"), pv::FieldType::Integer,
                                  [](const pv::DataRecord& r) { return pv::DataValue(2 * r.asInteger(QStringLiteral("K_INT"))); })};
    // Made before the first load and used after every one, so it has to survive each refill and
    // change of layout.
    pv::DataCursor view(target);
    const auto rowsOf = [&](const char* sql, int expected) {
        // Names the target again before each statement, with the extra fields and the expected row
        // count, which is only a hint.
        f.query.setTarget(target, extra, expected);
        EXPECT_EQ(OpenSQLQuery(f.query, QString::fromLatin1(sql)), 1);
        QStringList out;
        // Starts from first(), since the view may stand anywhere after a refill. A row with K_INT
        // 3 is written as "3:row 3:-:6", where "-" is the null Note and 6 is Twice.
        for (view.first(); !view.eof(); view.next())
            out << QStringLiteral("%1:%2:%3:%4").arg(view.asInteger(QStringLiteral("K_INT"))).arg(view.asString(QStringLiteral("K_VAR")))
                       .arg(view.isNull(QStringLiteral("Note")) ? QStringLiteral("-") : view.asString(QStringLiteral("Note")))
                       .arg(view.asInteger(QStringLiteral("Twice")));
        return out;
    };
    // A hint below, at or above the real count gives the same rows.
    const struct {
        const char* sql;
        // Too low with 0 for four rows, too high with 100 for two, and exact with 1 for one.
        int hint;
        QStringList rows;
    } cases[] = {
        {"select K_INT, K_VAR from T_KINDS order by K_INT", 0, {"1:row 1:-:2", "2:row 2:-:4", "3:row 3:-:6", "4:row 4:-:8"}},
        {"select K_INT, K_VAR from T_KINDS where K_INT > 2 order by K_INT", 100, {"3:row 3:-:6", "4:row 4:-:8"}},
        {"select K_INT, K_VAR from T_KINDS where K_INT = 1", 1, {"1:row 1:-:2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rowsOf(c.sql, c.hint), c.rows);
        EXPECT_EQ(f.query.table(), target); // the query reads the target itself
        // Two result columns and two extra fields; repeated loads must not add the extras again.
        EXPECT_EQ(target->fieldCount(), 4);
        EXPECT_EQ(target->changeCount(), 0); // loaded rows are no changes
    }
    // Other columns lay the table out again; a failed statement leaves it empty, cursor and all.
    EXPECT_EQ(rowsOf("select K_INT, cast('x' as varchar(5)) as K_VAR, cast('n' as varchar(20)) as K_NOTE from T_KINDS where K_INT = 4", 0).size(), 1);
    // Three result columns and two extras. K_NOTE and Note are different names, so both stay.
    EXPECT_EQ(target->fieldCount(), 5);
    f.query.setTarget(target, extra);
    // The statement is well formed but fails on the data: "row 1" is no integer. The row loaded
    // before must be gone as well.
    EXPECT_EQ(OpenSQLQuery(f.query, QStringLiteral("select K_INT, cast(K_VAR as integer) as K_VAR from T_KINDS order by K_INT")), 0);
    EXPECT_TRUE(target->isEmpty());
    view.first();
    EXPECT_TRUE(view.eof());
}

// One-character texts come from shared strings: every length and kind still reads as stored.
TEST(SqlHelper, ShortTextsReadAsStored)
{
    QueryFixture f;
    // The position in this list becomes K_INT, so sorting by it returns the rows in list order.
    // The first entry is null and the second is empty, which must stay different.
    const QStringList texts = {QString(), QStringLiteral(""), QStringLiteral("Y"), QStringLiteral("n"), QStringLiteral(" "),
                               QStringLiteral("é"), QStringLiteral("日"), QStringLiteral("ab"), QStringLiteral(" y")};
    // A null text is passed as an empty QVariant, so that the column is stored as null.
    for (int i = 0; i < texts.size(); ++i)
        f.insert({i, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), texts[i].isNull() ? QVariant() : QVariant(texts[i]),
                  texts[i].isNull() ? QVariant() : QVariant(texts[i]), QVariant(), QVariant(), QStringLiteral("N"), QVariant(), QVariant(),
                  QVariant(), QVariant()});
    ASSERT_EQ(OpenSQLQuery(f.query, QStringLiteral("select K_INT, K_VAR, K_CHAR from T_KINDS order by K_INT")), 1);
    pv::DataCursor& c = f.query.cursor();
    ASSERT_EQ(c.recordCount(), int(texts.size()));
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Needed beside the next comparison, in which a null and an empty text count as equal.
        EXPECT_EQ(c.isNull(QStringLiteral("K_VAR")), text.isNull());
        EXPECT_EQ(c.asString(QStringLiteral("K_VAR")), text);
        // CHAR pads; the padding is cut.
        QString trimmed = text;
        // Cuts spaces at the end only: " " becomes empty, while " y" keeps its leading space.
        // QString::trimmed() would cut both ends.
        while (trimmed.endsWith(QLatin1Char(' ')))
            trimmed.chop(1);
        EXPECT_EQ(c.asString(QStringLiteral("K_CHAR")), trimmed);
        c.next();
    }
    // Changing one row's shared text leaves the others as they were.
    c.first();
    // Row 2 holds "Y" and row 3 holds "n". After row 2 is changed to "N", row 3 must still read
    // "n".
    c.locate(QStringLiteral("K_INT"), pv::DataValue(2));
    c.edit();
    c.setValue(QStringLiteral("K_VAR"), QStringLiteral("N"));
    c.post();
    c.locate(QStringLiteral("K_INT"), pv::DataValue(3));
    EXPECT_EQ(c.asString(QStringLiteral("K_VAR")), QStringLiteral("n"));
    c.locate(QStringLiteral("K_INT"), pv::DataValue(2));
    EXPECT_EQ(c.asString(QStringLiteral("K_VAR")), QStringLiteral("N"));
}
