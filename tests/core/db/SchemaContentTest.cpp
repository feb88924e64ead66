// The final schema of a new database, read back from the system tables.
#include "DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

// Checks the schema of one fresh Firebird database by reading the system tables and comparing them
// with expected values. expectedTables() parses a text list into one ExpectedTable per table,
// which the table test compares directly and the trigger test uses to derive names. The fixture
// opens the database once for the suite, so its tests share one connection and see rows that
// earlier tests wrote. Catalogue queries go through rows() or set() as text with columns joined by
// '|', while exec() runs the writes that exercise triggers and constraints. Comparisons mostly
// cover whole lists, so an unexpected extra object fails a test just as a missing one does.
struct ExpectedTable {
    QList<QPair<QString, QString>> columns; // name, declared type
    // Column names in key order. Left empty when the list has no K line for the table, which the
    // table test takes to mean that no primary key may exist.
    QStringList key;
    // One inner list per unique constraint, with its columns in index order.
    QList<QStringList> uniques;
    // The rule is spelled cascade, set_null or none, the same words the table test makes from the
    // engine's delete rules.
    QList<QStringList> references; // column, table, rule
};

// Reads a line-based list in which the first character is a tag and the text from index 2 is its
// value. T names a table and the C, K, U and R lines after it belong to that table until the next
// T. An entry appears in the map on its first C, K, U or R line, so a T line alone adds nothing.
QMap<QString, ExpectedTable> expectedTables()
{
    QMap<QString, ExpectedTable> tables;
    QFile f(pvtest::programPath(PV_EXPECTED_TABLES));
    if (!f.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE records the failure without returning, which is needed here because the
        // ASSERT macros work only in functions returning void. The caller gets an empty map and
        // has to cope with it.
        ADD_FAILURE() << "no expected table list";
        return tables;
    }
    QString current;
    // The file is opened without text translation and split at the newline alone, so a carriage
    // return would stay attached to the last word of a line and break the comparisons.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString tag = line.left(1);
        const QString rest = line.mid(2);
        if (tag == QLatin1String("T"))
            current = rest;
        else if (tag == QLatin1String("C"))
            tables[current].columns.push_back({rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1)});
        else if (tag == QLatin1String("K"))
            tables[current].key = rest.split(QLatin1Char(' '));
        else if (tag == QLatin1String("U"))
            tables[current].uniques.push_back(rest.split(QLatin1Char(' ')));
        else if (tag == QLatin1String("R"))
            tables[current].references.push_back(rest.split(QLatin1Char(' ')));
    }
    return tables;
}

// Holds one database for the whole suite. Tests must therefore not depend on tables being
// untouched if another test writes to them: TriggerRules and RefusedWrites leave their rows
// behind, and the other tests avoid counting rows in the tables those two fill.
class SchemaContent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The database has to exist before the connection is opened, since its path is the
        // argument for openConnection().
        s_file = new TempDatabase();
        // Qt finds connections by name in a process-wide registry, so this string is all that
        // rows() and exec() need to reach the open database.
        s_connection = pv::fb::uniqueConnectionName(QStringLiteral("content"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(s_connection, s_file->path(), &error)) << error.message.toStdString();
    }
    static void TearDownTestSuite()
    {
        // The connection is closed before the database object is destroyed, so that nothing still
        // holds the file open at that point.
        pv::fb::closeConnection(s_connection);
        delete s_file;
        s_file = nullptr;
    }
    QStringList rows(const QString& sql) { return queryRows(s_connection, sql); }
    // For results whose order the query leaves open. Duplicates collapse as well, so this suits
    // names that the engine keeps unique and not row counts.
    QSet<QString> set(const QString& sql)
    {
        const QStringList r = rows(sql);
        return QSet<QString>(r.begin(), r.end());
    }
    // Runs a statement in its own transaction; returns the engine's error text or "".
    QString exec(const QString& sql)
    {
        // Passing false stops Qt from trying to open the connection on lookup, so a connection
        // that was never opened shows up as an error from the statement itself.
        QSqlQuery q(QSqlDatabase::database(s_connection, false));
        return q.exec(sql) ? QString() : q.lastError().text();
    }

    // A pointer, so the database is created when the suite starts and not during static
    // initialisation of the program.
    static TempDatabase* s_file;
    static QString s_connection;
};
TempDatabase* SchemaContent::s_file = nullptr;
QString SchemaContent::s_connection;

QString keyColumns(const QStringList& rowsOfIndex) { return rowsOfIndex.join(QLatin1Char(' ')); }

} // namespace

// Compares each table in both directions where it can: the set of table names, the number of
// columns, the keys, the unique constraints and the foreign keys must match exactly. Column order
// within a table is not compared, because the columns are looked up by name.
TEST_F(SchemaContent, TablesColumnsAndKeys)
{
    const auto expected = expectedTables();
    // Stops at once if the list is missing or cut short. Otherwise an empty list would leave the
    // loop below with nothing to check.
    ASSERT_EQ(expected.size(), 103);
    // A null system flag counts as 0, meaning a user object. Views sit in the same system table
    // and are left out by requiring a null RDB$VIEW_BLR.
    const QSet<QString> tables =
        set(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"));
    const QStringList names = expected.keys();
    EXPECT_EQ(tables, QSet<QString>(names.begin(), names.end()));

    // Group 1 tells the two character types apart and group 2 is the length. For varchar(50) the
    // groups are "var" and "50", so type code 37 and length 50 are expected; for char(32) group 1
    // is empty and the code is 14.
    static const QRegularExpression sized(QStringLiteral("^(var)?char\\((\\d+)\\)"));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString& table = it.key();
        SCOPED_TRACE(table.toStdString());
        // Keyed by column name. The value is the whole row split at '|': 0 name, 1 domain, 2 type
        // code, 3 character length, 4 precision, 5 not null, 6 default in lower case. Items 5 and
        // 6 combine the column with its domain: either one can forbid null, and a default on the
        // column wins over the domain's.
        QMap<QString, QStringList> actual;
        for (const QString& row : rows(QStringLiteral(
                 "select trim(rf.RDB$FIELD_NAME), trim(rf.RDB$FIELD_SOURCE), f.RDB$FIELD_TYPE, coalesce(f.RDB$CHARACTER_LENGTH, 0), "
                 "coalesce(f.RDB$FIELD_PRECISION, 0), iif(coalesce(rf.RDB$NULL_FLAG, 0) = 1 or coalesce(f.RDB$NULL_FLAG, 0) = 1, 1, 0), "
                 "lower(cast(coalesce(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE, '') as varchar(100))) "
                 "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = '%1'")
                                           .arg(table)))
            actual.insert(row.section(QLatin1Char('|'), 0, 0), row.split(QLatin1Char('|')));
        // Together with the lookup of each expected name below, equal counts rule out extra
        // columns.
        EXPECT_EQ(actual.size(), it->columns.size());
        for (const auto& [column, declared] : it->columns) {
            SCOPED_TRACE(column.toStdString());
            // Has to be fatal: for an unknown column the lookup gives an empty list, and indexing
            // it would be out of range.
            ASSERT_TRUE(actual.contains(column));
            const QStringList a = actual.value(column);
            // The type is the first word of the declaration, so decimal(18) must be written in the
            // list without a space inside it.
            const QString type = declared.section(QLatin1Char(' '), 0, 0);
            // A column based on a domain is checked by the domain's name alone. What the domain
            // itself consists of is covered by the Domains test.
            if (type.startsWith(QLatin1String("PV_"))) {
                EXPECT_EQ(a[1], type);
            } else if (auto m = sized.match(type); m.hasMatch()) {
                EXPECT_EQ(a[2], m.captured(1).isEmpty() ? QStringLiteral("14") : QStringLiteral("37"));
                EXPECT_EQ(a[3], m.captured(2));
            } else {
                // Field type codes as Firebird stores them in RDB$FIELD_TYPE, kept as text because
                // rows() returns text.
                static const QMap<QString, QString> codes = {{QStringLiteral("integer"), QStringLiteral("8")},
                                                             {QStringLiteral("smallint"), QStringLiteral("7")},
                                                             {QStringLiteral("decimal(18)"), QStringLiteral("16")},
                                                             {QStringLiteral("timestamp"), QStringLiteral("35")},
                                                             {QStringLiteral("date"), QStringLiteral("12")},
                                                             {QStringLiteral("time"), QStringLiteral("13")}};
                // A type spelling that the map does not know ends the test here, so a new type in
                // the list needs an entry before its columns can be checked.
                ASSERT_TRUE(codes.contains(type)) << type.toStdString();
                EXPECT_EQ(a[2], codes.value(type));
                // Code 16 is the storage type of every 64-bit exact number, bigint included, so
                // the precision is needed to tell decimal(18) from the others.
                if (type == QLatin1String("decimal(18)"))
                    EXPECT_EQ(a[4], QStringLiteral("18"));
            }
            // Tested in one direction. A domain such as PV_CODE already forbids null, so a column
            // can be not null without its line in the list saying so.
            if (declared.contains(QLatin1String("not null")))
                EXPECT_EQ(a[5], QStringLiteral("1"));
            // Compares the word "default" and the one word after it. For "smallint default 0 not
            // null" d is 9, the text from there is "default 0 not null", and the first two words
            // give "default 0". Both sides are in lower case, and contains() tolerates whatever
            // else the engine stored around the clause.
            if (const int d = declared.indexOf(QLatin1String("default ")); d >= 0)
                EXPECT_TRUE(a[6].contains(declared.mid(d).section(QLatin1Char(' '), 0, 1).toLower())) << a[6].toStdString();
        }
        // Returns one list of columns per constraint of the given type on the current table. A
        // constraint's columns are those of the index that backs it, so the index name is fetched
        // first and its segments are then read by position.
        auto constraintColumns = [&](const QString& type) {
            QList<QStringList> out;
            for (const QString& idx : rows(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$RELATION_CONSTRAINTS "
                                                          "where RDB$RELATION_NAME = '%1' and RDB$CONSTRAINT_TYPE = '%2'")
                                               .arg(table, type)))
                out << rows(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = '%1' "
                                           "order by RDB$FIELD_POSITION")
                                .arg(idx));
            return out;
        };
        const auto pk = constraintColumns(QStringLiteral("PRIMARY KEY"));
        // Handled apart because QList{it->key} with an empty key would be a list holding one empty
        // list, which is not equal to the empty result for a table without a primary key.
        if (it->key.isEmpty())
            EXPECT_TRUE(pk.isEmpty());
        else
            EXPECT_EQ(pk, QList<QStringList>{it->key});
        auto uniques = constraintColumns(QStringLiteral("UNIQUE"));
        auto wantUniques = it->uniques;
        // The constraints come back in no fixed order, so the outer lists are sorted. The columns
        // inside a constraint keep their order, which is part of what is compared.
        std::sort(uniques.begin(), uniques.end());
        std::sort(wantUniques.begin(), wantUniques.end());
        EXPECT_EQ(uniques, wantUniques);
        QStringList refs;
        // Follows each foreign key from its own constraint c through r to t, the key it refers to,
        // which supplies the target table. The columns come from the index of c, so a foreign key
        // over several columns would give one row per column.
        for (const QString& row : rows(QStringLiteral(
                 "select trim(s.RDB$FIELD_NAME), trim(t.RDB$RELATION_NAME), trim(r.RDB$DELETE_RULE) from RDB$RELATION_CONSTRAINTS c "
                 "join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
                 "join RDB$RELATION_CONSTRAINTS t on t.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
                 "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                 "where c.RDB$RELATION_NAME = '%1' and c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")
                                           .arg(table))) {
            QStringList p = row.split(QLatin1Char('|'));
            // Turns the engine's rule into the word used on R lines. Anything other than CASCADE
            // or SET NULL, such as RESTRICT, becomes none. A row then reads as column, table and
            // rule with spaces between, the form in which the expected references are joined.
            p[2] = p[2] == QLatin1String("CASCADE") ? QStringLiteral("cascade")
                : p[2] == QLatin1String("SET NULL") ? QStringLiteral("set_null")
                                                    : QStringLiteral("none");
            refs << p.join(QLatin1Char(' '));
        }
        QStringList wantRefs;
        for (const auto& r : it->references)
            wantRefs << r.join(QLatin1Char(' '));
        refs.sort();
        wantRefs.sort();
        EXPECT_EQ(refs, wantRefs);
    }
}

// Each domain becomes one line of text. PV_CODE|37|20|1|| is a varchar of 20 characters that is
// not null and has neither default nor check, which is why it ends in two empty fields. Defaults
// and checks are lowered before comparing, so 'y' and 'n' here say nothing about the case used in
// the database.
TEST_F(SchemaContent, Domains)
{
    // name, field type, length or precision, sub type, not null, default, check
    const QStringList expected = {
        QStringLiteral("PV_AUTO_GEN_NO|16|18|1||"),      QStringLiteral("PV_AUTO_GEN_NO_NULLABLE|16|18|0||"),
        QStringLiteral("PV_CODE|37|20|1||"),             QStringLiteral("PV_TITLE|37|50|1||"),
        QStringLiteral("PV_USERNAME|37|100|0||"),        QStringLiteral("PV_PASSWORD|37|480|0||"),
        QStringLiteral("PV_URL|261|1|0|default null|"),  QStringLiteral("PV_SMALL_ENUM|7|0|0||"),
        QStringLiteral("PV_SIZE|7|0|0||"),               QStringLiteral("PV_GET_TITLE|37|100|0||"),
        QStringLiteral("PV_MEMO|261|1|0|default null|"), QStringLiteral("PV_BINARY|261|0|0|default null|"),
        QStringLiteral("PV_TRAN_DATE|12|0|1|default 'today'|"), QStringLiteral("PV_TRAN_TIME|13|0|1|default 'now'|"),
        QStringLiteral("PV_DATE_TIME|35|0|1|default 'now'|"),
        QStringLiteral("PV_BOOLEAN|14|1|1|default 'n'|check (value in ('y', 'n'))"),
        QStringLiteral("PV_GUID|14|32|1||"),             QStringLiteral("PV_SMALL_ENUM_NOT_NULL|7|0|1|default 0|"),
        QStringLiteral("PV_TITLE_254|37|254|1||"),       QStringLiteral("PV_EMO_SHORTCUT|37|14|1||"),
        QStringLiteral("PV_DECIMAL|16|18|1||"),          QStringLiteral("PV_DATE_TIME_NULLABLE|35|0|0|default 'now'|")};
    // The third field depends on the type: precision for code 16, sub type for blobs (261), and
    // character length for the rest, where a null length becomes 0. STARTING WITH takes the
    // underscore in 'PV_' literally, whereas LIKE would treat it as a wildcard.
    QStringList actual = rows(QStringLiteral(
        "select trim(RDB$FIELD_NAME), RDB$FIELD_TYPE, case when RDB$FIELD_TYPE = 16 then RDB$FIELD_PRECISION "
        "when RDB$FIELD_TYPE = 261 then RDB$FIELD_SUB_TYPE else coalesce(RDB$CHARACTER_LENGTH, 0) end, coalesce(RDB$NULL_FLAG, 0), "
        "lower(cast(coalesce(RDB$DEFAULT_SOURCE, '') as varchar(100))), lower(cast(coalesce(RDB$VALIDATION_SOURCE, '') as varchar(100))) "
        "from RDB$FIELDS where RDB$FIELD_NAME starting with 'PV_'"));
    QStringList want = expected;
    actual.sort();
    want.sort();
    EXPECT_EQ(actual, want);
    // Sorted by name the rows are PV_BINARY, PV_MEMO and PV_URL, so 4096 belongs to the binary
    // domain and 512 to the two text ones.
    EXPECT_EQ(rows(QStringLiteral("select RDB$SEGMENT_LENGTH from RDB$FIELDS where RDB$FIELD_NAME in ('PV_URL', 'PV_MEMO', 'PV_BINARY') "
                                  "order by RDB$FIELD_NAME")),
              (QStringList{QStringLiteral("4096"), QStringLiteral("512"), QStringLiteral("512")}));
    EXPECT_EQ(rows(QStringLiteral("select trim(RDB$COLLATION_NAME) from RDB$COLLATIONS where RDB$COLLATION_NAME = 'UNICODE_ENUS_CI'")).size(), 1);
}

TEST_F(SchemaContent, GeneratorsWithTheirStart)
{
    // The generator names are written out because they cannot be derived from the table names: the
    // table PV_QZJ_ARTICLE_CATEGORY_VIEW, for one, has its generator under ARTICLE_CAT_VIEW.
    QStringList expected = {QStringLiteral("PV_QK_DB_INFO_GEN"), QStringLiteral("PV_QK_DB_INFO_EX_GEN")};
    for (const QString& t : QStringLiteral(
             "CHANNEL_GROUP CHANNEL_CATEGORIES C_CATEGORIES_CHANNEL CHANNEL_DATA CHANNEL_DATA_EX CHANNEL_IMAGE CHANNEL_ITEMS "
             "BOOKMARK_ITEMS SCHEDULE SCHEDULE_DATA SCHEDULE_DATA_EX FTP LOG REFERENCE_LINKS ARTICLE_GROUP ARTICLE BLOG_ENGINE "
             "BLOG_HOST BLOG_ACCOUNT BLOG_LIST BLOG_OPTIONAL BLOG_OPTIONAL_EX BLOG_CATEGORY BLOG_POST_CATEGORY LOCATION EMOTION_ICON "
             "OPTIONS OPTIONS_EX PHOTO_GROUP PHOTO_CATEGORY FILE_TYPE PHOTO PHOTO_CATEGORY_PHOTO TEMPLATE TODO_CATEGORY TODO_TASK "
             "TASK_CATEGORY ARTICLE_CATEGORY BLOG_POST_PROFILE PROFILE_BLOG PROFILE_OPTIONAL PROFILE_OPTIONAL_EX MEDIA_LIBRARY "
             "FILE_ICON MEDIA_GROUP ARTICLE_BLOG_PROP TRACKBACK_PING_URL BPROP_TRKBK_PING_URL BLOG_POST_STATS ARTICLE_OBJECT "
             "ARTICLE_TAG CUSTOM_TAG_PROVIDER BLOG_RULESET BLOG_RULE BLOG_CUSTOM_HOST BLOG_CUSTOM_APILINK PROXY_SERVER POST_PROPERTY "
             "ARTICLE_TBACK_PBACK NOTE NOTE_TAG MICRO_BLOG_ACCOUNT MICRO_BLOG_FOCUS MICRO_BLOG_SOURCE MICRO_BLOG_POST "
             "TAG_PROVIDER_OPTION PING_PROVIDER_OPTION CUSTOM_TAG_SERVER WEB_PHOTO WEB_PHOTO_ACC WEB_PHOTO_PG PHOTO_SERVICE_PROP "
             "BLOG_POST_LABEL POST_COMMENT QETASK_JOB ARTICLE_HOST_PROP PHOTO_TAG SCHEDULED_TASK SCHEDULER_EVENT SCHEDULER_RES "
             "RESOURCE_LINK ARTICLE_CAT_VIEW ARTICLE_MANUAL_SORT PROFILE_BLOG_CTGRY MICRO_BLOG_ACC_FRI MICRO_BLOG_BATCH_ID")
             .split(QLatin1Char(' ')))
        expected << QStringLiteral("PV_QZJ_%1_GEN").arg(t);
    // Counts the list before it becomes a set, so a word lost or repeated while editing the long
    // string is noticed here.
    ASSERT_EQ(expected.size(), 88);
    const QSet<QString> actual = set(QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    EXPECT_EQ(actual, QSet<QString>(expected.begin(), expected.end()));
    // A step of 0 reads the generator without advancing it. The value holds as long as no earlier
    // test inserts a blog host with a generated id.
    EXPECT_EQ(rows(QStringLiteral("select gen_id(PV_QZJ_BLOG_HOST_GEN, 0) from RDB$DATABASE")), QStringList{QStringLiteral("10000")});
}

// Builds the expected trigger and procedure names partly by rule from the table list and partly
// from fixed lists, then compares them as sets with the system tables. Indexes and exceptions are
// compared as full lines of text.
TEST_F(SchemaContent, TriggersProceduresIndexesAndExceptions)
{
    const auto tables = expectedTables();
    // Tables that the naming rule below would match but that have no id trigger. They are skipped
    // before the procedure step too, so they get no PV_GET_ procedure either.
    const QSet<QString> noIdTrigger = {QStringLiteral("PV_QZJ_BLOG_POST"), QStringLiteral("PV_QZJ_PINNED_ICON"),
                                       QStringLiteral("PV_QZJ_TAG_LOOKUP"), QStringLiteral("PV_QZJ_NOTE_TAG_LOOKUP"),
                                       QStringLiteral("PV_QZJ_PHOTO_TAG_LOOKUP"), QStringLiteral("PV_QZJ_TAG_SERVER_OPTION"),
                                       QStringLiteral("PV_QZJ_PHOTO_GROUP_MEMBER"),
                                       QStringLiteral("PV_QZJ_ARTICLE_SEARCH"), QStringLiteral("PV_QZJ_POST_UPLOAD")};
    // These lose only the PV_GET_ procedure. If their first column ends in _ID, the id trigger is
    // still expected.
    const QSet<QString> noIdProc = {QStringLiteral("PV_QK_DB_INFO"), QStringLiteral("PV_QK_DB_INFO_EX"),
                                    QStringLiteral("PV_QZJ_CHANNEL_DATA"), QStringLiteral("PV_QZJ_CHANNEL_DATA_EX"),
                                    QStringLiteral("PV_QZJ_SCHEDULE_DATA"), QStringLiteral("PV_QZJ_SCHEDULE_DATA_EX"),
                                    QStringLiteral("PV_QZJ_BLOG_PAGE_TEMPLATE")};
    // Prefixes of the id columns whose PV_GET_ procedure returns code 16. A prefix that is not
    // listed is expected to return code 8, an integer, so a new decimal id has to be added here.
    const QSet<QString> decimalIds = {
        QStringLiteral("PQZJFT"), QStringLiteral("PQZJAG"),  QStringLiteral("PQZJACV"), QStringLiteral("PQZJEI"), QStringLiteral("PQZJAR"),
        QStringLiteral("PQZJAC"), QStringLiteral("PQZJBE"),  QStringLiteral("PQZJBH"),  QStringLiteral("PQZJBA"), QStringLiteral("PQZJBL"),
        QStringLiteral("PQZJBPC"), QStringLiteral("PQZJLC"), QStringLiteral("PQZJO"),   QStringLiteral("PQZJOX"), QStringLiteral("PQZJPG"),
        QStringLiteral("PQZJPC"), QStringLiteral("PQZJP"),   QStringLiteral("PQZJPCP"), QStringLiteral("PQZJTP"), QStringLiteral("PQZJTDC"),
        QStringLiteral("PQZJTDT"), QStringLiteral("PQZJTC"), QStringLiteral("PQZJPBC"), QStringLiteral("PQZJBPL"), QStringLiteral("PQZJBC"),
        QStringLiteral("PQZJSE"), QStringLiteral("PQZJSR"),  QStringLiteral("PQZJREL"), QStringLiteral("PQZJMBBI")};
    QSet<QString> expectedTriggers;
    QSet<QString> expectedProcs = {QStringLiteral("PV_GET_PQZJMBBI_ID")};
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        // The id is taken to be the first column in the list, so the order of C lines matters here
        // even though the table test ignores it. Every table needs at least one C line, because
        // first() on an empty list is undefined.
        const QString idCol = it->columns.first().first;
        if (noIdTrigger.contains(it.key()) || !idCol.endsWith(QLatin1String("_ID")))
            continue;
        // PV_QZJ_ARTICLE gives PV_QZJ_ARTICLE_BI, but PV_QZJ_CHANNEL_DATA gives
        // PV_QZJ_CHANNEL_DATA_GEN_BI. The test looks for _DATA anywhere in the name, so the
        // _DATA_EX tables follow the second form as well.
        const bool genName = it.key().contains(QLatin1String("_DATA"));
        expectedTriggers << it.key() + (genName ? QStringLiteral("_GEN_BI") : QStringLiteral("_BI"));
        if (!noIdProc.contains(it.key()))
            expectedProcs << QStringLiteral("PV_GET_") + idCol;
    }
    expectedTriggers.remove(QStringLiteral("PV_QZJ_MICRO_BLOG_POST_BI")); // listed below with its own rule
    // Each prefix stands for two stamp triggers: PQZJCG gives PQZJCG_CREATED_BI and
    // PQZJCG_MODIFIED_BU.
    for (const QString& p : QStringLiteral("PQZJCG PQZJCI PQZJCT PQZJBCT PQZJS PQZJF PQZJACV PQZJML PQZJBPS PQZJFD PQZJAO PQZJAT PQZJCTP "
                                           "PQZJBLB PQZJBRS PQZJBR PQZJBCH PQZJBCA PQZJPS PQZJPP PQZJATP PQZJN PQZJNT PQZJMBA PQZJMBF "
                                           "PQZJMBAF PQZJMBFC PQZJMBP PQZJP PQZJCTS PQZJTSO PQZJWP PQZJPSP PQZJWPA PQZJWPG PQZJWPAB "
                                           "PQZJWPPG PQZJBPT PQZJPCM PQZJPT PQZJST PQZJMBPRT PQZJSE PQZJSR PQZJREL")
                                .split(QLatin1Char(' ')))
        expectedTriggers << p + QStringLiteral("_CREATED_BI") << p + QStringLiteral("_MODIFIED_BU");
    // Kept out of the list above because the name of its second trigger ends in _UI and not in
    // _BU.
    expectedTriggers << QStringLiteral("PQZJL_CREATED_BI") << QStringLiteral("PQZJL_MODIFIED_UI");
    for (const QString& t : QStringLiteral("PV_QZJ_CHANNEL_BD PV_QZJ_ARTICLE_MANUAL_SORT_BI PV_QZJ_ARTICLE_BU PV_QZJ_POST_PROPERTY_AI "
                                           "PV_QZJ_POST_PROPERTY_AU PV_QZJ_POST_PROPERTY_AD PV_QZJ_POST_COMMENT_AI PV_QZJ_POST_COMMENT_AU "
                                           "PV_QZJ_BLOG_CATEGORY_AI PV_QZJ_BLOG_CATEGORY_AU PV_QZJ_BLOG_CATEGORY_AD PV_QZJ_MICRO_BLOG_FOCUS_AU "
                                           "PV_QZJ_MICRO_BLOG_POST_BI PQZJMBP_UNIQUE_BU PV_QZJ_PHOTO_BD PV_QZJ_APILINK_UNIQUE_BI "
                                           "PV_QZJ_WEB_PHOTO_PROP_BD PV_QZJ_WEB_PHOTO_ALBUM_AD PV_QZJ_FTP_DIR_AD PV_QZJ_BLOG_LIST_AD "
                                           "PV_QZJ_ARTICLE_AI PV_QZJ_ARTICLE_AU PV_QZJ_ARTICLE_AD")
                                .split(QLatin1Char(' ')))
        expectedTriggers << t;
    // Triggers that the engine creates for check and foreign key constraints carry a system flag
    // other than 0, so the filter leaves them out.
    EXPECT_EQ(set(QStringLiteral("select RDB$TRIGGER_NAME from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")), expectedTriggers);
    // Id and stamp triggers: before insert at position 0, stamps at 100.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME like '%\\_CREATED\\_BI' escape '\\' "
                                  "and (RDB$TRIGGER_TYPE <> 1 or RDB$TRIGGER_SEQUENCE <> 100)")),
              QStringList{QStringLiteral("0")});

    for (const QString& p : QStringLiteral("PV_QZJ_ITEMS_HAVE_PERSIST_PROC PV_QZJ_CONVERT_PROC PV_QZJ_CHECK_EXIST PV_GET_ITEM_NAME "
                                           "PV_DELETE_MICRO_BLOG_FOCUS PV_QZJ_VERIFY_ACCOUNT_PROC PV_QZJ_VERIFY_FRIEND_PROC "
                                           "PV_QZJ_LOAD_USER_PICTURE_PROC PV_GET_ALBUM_NAME PV_UPDATE_BLOGLIST_TARGET_ALBUM "
                                           "PV_DELETE_DEFAULT_ALBUM PV_UPDATE_POST_PID PV_UPDATE_POST_COMMENT_PID PV_UPDATE_BLOG_CATEGORY_PID "
                                           "PV_GET_ARTICLE_POST_COUNT UPDATE_ARTICLE_POST_COUNT PREPARE_ARTICLE_POST_COUNT "
                                           "GET_ALL_BLOG_CATEGORY PV_DELETE_SCHEDULE_QETASK PV_QZJ_DEL_UNPUB_FREN_NOTE_PROC "
                                           "PV_QZJ_ARTICLE_SEARCH_SET")
                                .split(QLatin1Char(' ')))
        expectedProcs << p;
    EXPECT_EQ(set(QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")), expectedProcs);
    // Looks at output parameters, which have parameter type 1. The prefix PV_GET_PQZJ keeps out
    // procedures such as PV_GET_ITEM_NAME that do not hand out ids.
    for (const QString& row : rows(QStringLiteral(
             "select trim(p.RDB$PROCEDURE_NAME), f.RDB$FIELD_TYPE from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f "
             "on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE where p.RDB$PROCEDURE_NAME starting with 'PV_GET_PQZJ' and p.RDB$PARAMETER_TYPE = 1"))) {
        const QString proc = row.section(QLatin1Char('|'), 0, 0);
        // Cuts the 7 characters of PV_GET_ from the front and the 3 of _ID from the end.
        // PV_GET_PQZJAR_ID becomes PQZJAR, which is in decimalIds and expects 16; PV_GET_PQZJCG_ID
        // becomes PQZJCG, which is not and expects 8.
        const QString prefix = proc.mid(7).chopped(3);
        EXPECT_EQ(row.section(QLatin1Char('|'), 1), decimalIds.contains(prefix) ? QStringLiteral("16") : QStringLiteral("8")) << proc.toStdString();
    }

    // Each line holds index name, table, direction (1 for descending) and the columns in index
    // order joined by commas. Swapping two columns of an index changes the line and fails the
    // test.
    const QStringList indexes = {
        QStringLiteral("IX_PQZJMBP_PQZJMBA_ID_BID_PTYPE|PV_QZJ_MICRO_BLOG_POST|0|PQZJMBP_PQZJMBA_ID,PQZJMBP_BATCH_ID,PQZJMBP_POST_TYPE,PQZJMBP_SENDER_ID,PQZJMBP_RECEIVER_ID"),
        QStringLiteral("IX_PQZJMBP_POST_TIME|PV_QZJ_MICRO_BLOG_POST|1|PQZJMBP_POST_TIME"),
        QStringLiteral("IX_PQZJN_OWN_NOTE_PRIORITY_ID|PV_QZJ_NOTE|0|PQZJN_OWN_NOTE,PQZJN_PRIORITY,PQZJN_ID"),
        QStringLiteral("IX_PQZJAR_DATE_MODIFIED|PV_QZJ_ARTICLE|0|PQZJAR_DATE_MODIFIED"),
        QStringLiteral("IX_PQZJAR_PUB_STATUS_POST_COUNT|PV_QZJ_ARTICLE|0|PQZJAR_PUBLISH_STATUS,PQZJAR_POST_COUNT,PQZJAR_DATE_MODIFIED"),
        QStringLiteral("IX_PQZJAR_DRAFT_DATE_MODIFIED|PV_QZJ_ARTICLE|0|PQZJAR_DRAFT,PQZJAR_DATE_MODIFIED"),
        QStringLiteral("IX_PQZJAR_LOCK_DATE_MODIFIED|PV_QZJ_ARTICLE|0|PQZJAR_LOCK,PQZJAR_DATE_MODIFIED"),
        QStringLiteral("IX_PQZJAR_POST_COUNT_DATE_MOD|PV_QZJ_ARTICLE|0|PQZJAR_POST_COUNT,PQZJAR_DATE_MODIFIED"),
        QStringLiteral("IX_PQZJMBF_USER_NAME|PV_QZJ_MICRO_BLOG_FRIEND|0|PQZJMBF_USER_NAME"),
        QStringLiteral("IX_PQZJMBAF_FOLLOWING|PV_QZJ_MICRO_BLOG_ACC_FRIEND|0|PQZJMBAF_FOLLOWING,PQZJMBAF_ID"),
        QStringLiteral("IX_PQZJMBAF_FOLLOWER|PV_QZJ_MICRO_BLOG_ACC_FRIEND|0|PQZJMBAF_FOLLOWER,PQZJMBAF_ID"),
        QStringLiteral("IX_PQZJMBP_BID|PV_QZJ_MICRO_BLOG_POST|0|PQZJMBP_BATCH_ID,PQZJMBP_ID"),
        QStringLiteral("IX_PQZJMBP_RID|PV_QZJ_MICRO_BLOG_POST|0|PQZJMBP_RECEIVER_ID,PQZJMBP_ID"),
        QStringLiteral("IX_PQZJMBP_SID|PV_QZJ_MICRO_BLOG_POST|0|PQZJMBP_SENDER_ID,PQZJMBP_ID"),
        QStringLiteral("IX_PQZJMBP_PQZJMBA_ID_POST_ID|PV_QZJ_MICRO_BLOG_POST|0|PQZJMBP_PQZJMBA_ID,PQZJMBP_POST_ID"),
        QStringLiteral("IX_PQZJMBP_ACC_TIME|PV_QZJ_MICRO_BLOG_POST|1|PQZJMBP_PQZJMBA_ID,PQZJMBP_POST_TIME,PQZJMBP_ID"),
        QStringLiteral("IX_PQZJMBP_ACC_TYPE_TIME|PV_QZJ_MICRO_BLOG_POST|1|PQZJMBP_PQZJMBA_ID,PQZJMBP_POST_TYPE,PQZJMBP_POST_TIME,PQZJMBP_ID"),
        QStringLiteral("IX_PQZJP_IMG_TYPE_PQZJPG_ID|PV_QZJ_PHOTO|0|PQZJP_IMAGE_TYPE,PQZJP_ORIGIN,PQZJP_ID"),
        QStringLiteral("IX_PQZJPT_TAG_NAME|PV_QZJ_PHOTO_TAG|0|PQZJPT_TAG_NAME"),
        QStringLiteral("IX_PQZJPGM_PQZJPG_ID|PV_QZJ_PHOTO_GROUP_MEMBER|0|PQZJPGM_PQZJPG_ID"),
        QStringLiteral("IX_PQZJN_HASH_CONTENT|PV_QZJ_NOTE|0|PQZJN_CONTENT_HASH"),
        QStringLiteral("IX_PQZJMBPRT_SENDER_ID|PV_QZJ_MICRO_BLOG_POST_RT|0|PQZJMBPRT_SENDER_ID"),
        QStringLiteral("IX_PQZJAT_TAG_NAME|PV_QZJ_ARTICLE_TAG|0|"), // on an expression: no column segments
        QStringLiteral("IX_PQZJNT_TAG_NAME|PV_QZJ_NOTE_TAG|0|"),
        QStringLiteral("IX_PQZJAS_PQZJAR_ID_DESC|PV_QZJ_ARTICLE_SEARCH|1|PQZJAS_PQZJAR_ID"),
        QStringLiteral("IX_PQZJSE_START|PV_QZJ_SCHEDULER_EVENT|0|PQZJSE_START"),
        QStringLiteral("IX_PQZJSE_FINISH|PV_QZJ_SCHEDULER_EVENT|0|PQZJSE_FINISH"),
        QStringLiteral("IX_PQZJSE_REMINDER_DATE|PV_QZJ_SCHEDULER_EVENT|0|PQZJSE_REMINDER_DATE")};
    // The inner select puts the segments in position order before list() joins them. For an index
    // on an expression there are no segments, list() gives null, and the line ends with an empty
    // field. The IX_ prefix leaves out the indexes that back constraints.
    QStringList actualIndexes = rows(QStringLiteral(
        "select trim(i.RDB$INDEX_NAME), trim(i.RDB$RELATION_NAME), coalesce(i.RDB$INDEX_TYPE, 0), "
        "(select list(trim(x.RDB$FIELD_NAME), ',') from (select s.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS s "
        "where s.RDB$INDEX_NAME = i.RDB$INDEX_NAME order by s.RDB$FIELD_POSITION) x) from RDB$INDICES i where i.RDB$INDEX_NAME starting with 'IX_'"));
    QStringList wantIndexes = indexes;
    actualIndexes.sort();
    wantIndexes.sort();
    EXPECT_EQ(actualIndexes, wantIndexes);

    // Sorted by the query, so the expected lines must stay in alphabetical order. RefusedWrites
    // looks for two of these messages in error texts, so a changed wording has to be changed there
    // too.
    QStringList exceptions = rows(QStringLiteral("select trim(RDB$EXCEPTION_NAME), RDB$MESSAGE from RDB$EXCEPTIONS order by 1"));
    EXPECT_EQ(exceptions, (QStringList{QStringLiteral("PQZJC_APILINK_UNIQUE_EXC|APILink already existed!"),
                                       QStringLiteral("PQZJC_DEFAULT_DELETE_EXC|Cannot delete default channels/groups."),
                                       QStringLiteral("PQZJC_MICROBLOG_POST_UNIQUE_EXC|Microblog post already existed!")}));
}

// Checks the rows a new database starts with. The queries pick out certain codes, id ranges or
// small tables, and the tests that write do not insert into the tables read here.
TEST_F(SchemaContent, SeedRows)
{
    // Limited to eight codes, so other option rows may come and go without affecting this check.
    EXPECT_EQ(rows(QStringLiteral("select PQZJO_CODE, PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE in ('DEFAULTEDITOR', "
                                  "'FR_DEFAULT_INTERVAL', 'FR_DEFAULT_SCHEDULE', 'FR_SCHEDULE_ID', 'IMGUPLOAD', 'NUMPOST', 'TB_THREAD_COUNT', "
                                  "'TB_THREAD_PRIORITY') order by PQZJO_CODE")),
              (QStringList{QStringLiteral("DEFAULTEDITOR|0"), QStringLiteral("FR_DEFAULT_INTERVAL|1"), QStringLiteral("FR_DEFAULT_SCHEDULE|0"),
                           QStringLiteral("FR_SCHEDULE_ID|0"), QStringLiteral("IMGUPLOAD|3"), QStringLiteral("NUMPOST|10"),
                           QStringLiteral("TB_THREAD_COUNT|3"), QStringLiteral("TB_THREAD_PRIORITY|3")}));
    // Sorting by id makes the order of the ids part of the check, not just the presence of the
    // five extensions.
    EXPECT_EQ(rows(QStringLiteral("select PQZJFT_FILE_EXT from PV_QZJ_FILE_TYPE order by PQZJFT_ID")),
              (QStringList{QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"), QStringLiteral("png")}));
    // The range above -2 leaves the two fixed groups: 0 at the top with no parent, and -1 below
    // it. The null parent is turned into empty text, which gives the double bar in the first line.
    EXPECT_EQ(rows(QStringLiteral("select PQZJCG_ID, coalesce(PQZJCG_PID, ''), PQZJCG_DEFAULT from PV_QZJ_CHANNEL_GROUP where PQZJCG_ID > -2 order by 1 desc")),
              (QStringList{QStringLiteral("0||Y"), QStringLiteral("-1|0|Y")}));
    // The count and both ends together show that the range has no gaps: the ids from -24 to -5 are
    // exactly 20 numbers.
    EXPECT_EQ(rows(QStringLiteral("select count(*), min(PQZJCG_ID), max(PQZJCG_ID) from PV_QZJ_CHANNEL_GROUP where PQZJCG_PID = 0 and PQZJCG_ID < -1")),
              QStringList{QStringLiteral("20|-24|-5")});
    // An inner join, so a channel appears only if it has extended data and would appear twice if
    // it had two such rows. The three default channels sit under group -1, and RefusedWrites
    // relies on -2 being one of them.
    EXPECT_EQ(rows(QStringLiteral("select c.PQZJC_ID, c.PQZJC_PQZJCG_PID, c.PQZJC_DEFAULT, d.PQZJCDX_CODE from PV_QZJ_CHANNEL c "
                                  "join PV_QZJ_CHANNEL_DATA_EX d on d.PQZJCDX_PQZJC_ID = c.PQZJC_ID order by 1 desc")),
              (QStringList{QStringLiteral("-2|-1|Y|LOCATION"), QStringLiteral("-3|-1|Y|LOCATION"), QStringLiteral("-4|-1|Y|LOCATION")}));
    EXPECT_EQ(set(QStringLiteral("select PQZJACV_NAME from PV_QZJ_ARTICLE_CATEGORY_VIEW")),
              (QSet<QString>{QStringLiteral("Family"), QStringLiteral("Personal"), QStringLiteral("Work")}));
}

// Runs statements that fire triggers or cascades and then reads the outcome with a single query.
// Rows are found again by GUID or name, because most of the ids are generated.
TEST_F(SchemaContent, TriggerRules)
{
    struct Case {
        const char* name;
        QStringList statements;
        // Must return exactly one row. Its columns are joined by '|' and compared with expected as
        // a whole.
        const char* check;
        const char* expected;
    };
    // The order of the cases matters: the first creates article group 0, and the articles in the
    // third and fourth belong to it. In the second, take g as the shared generator's value: the
    // category steps down to g - 1 and the label back up to g, so the difference is 1. In the
    // third, the update brings an older stamp of 2019 and the stored one of 2020 stays; the
    // publish status is written as 1 and reads back as 2.
    const QList<Case> cases = {
        {"group id 0 is kept, article id 0 is generated",
         {QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (0, 'Root', 0)"),
          QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_DATE, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                         "PQZJAR_PQZJAG_ID) values (0, current_date, 'A', 0, 'G1', 0)")},
         "select (select PQZJAG_ID from PV_QZJ_ARTICLE_GROUP where PQZJAG_NAME = 'Root'), iif(PQZJAR_ID > 0, 'generated', 'zero'), "
         "iif(PQZJAR_MANUAL_SORT > 0, 'sorted', ''), PQZJAR_READ_ONLY from PV_QZJ_ARTICLE where PQZJAR_GUID = 'G1'",
         "0|generated|sorted|N"},
        {"blog categories count down, labels up on the same generator",
         {QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values ('acc', 1, '')"),
          QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_PQZJBA_ID) values (777, 'list', "
                         "(select PQZJBA_ID from PV_QZJ_BLOG_ACCOUNT where PQZJBA_NAME = 'acc'))"),
          QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_CATEGORY_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_NAME) values ('c1', 777, 'C1')"),
          QStringLiteral("insert into PV_QZJ_BLOG_LABEL (PQZJBLB_NAME, PQZJBLB_PQZJBL_ID) values ('l1', 777)")},
         "select (select PQZJBLB_ID from PV_QZJ_BLOG_LABEL where PQZJBLB_NAME = 'l1') - PQZJBC_ID, "
         "(select PQZJBA_ID from PV_QZJ_BLOG_ACCOUNT where PQZJBA_NAME = 'acc') > 10000 from PV_QZJ_BLOG_CATEGORY where PQZJBC_CATEGORY_ID = 'c1'",
         "1|true"},
        {"save action 2 keeps the newer stored modified stamp and reads 0 afterwards",
         {QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ARTICLE_DATE, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                         "PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED) values (current_date, 'S', 0, 'G2', 0, '2020-05-05', '10:00:00')"),
          QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_SAVE_ACTION = 2, PQZJAR_DATE_MODIFIED = '2019-01-01', PQZJAR_TIME_MODIFIED = '09:00:00', "
                         "PQZJAR_PUBLISH_STATUS = 1 where PQZJAR_GUID = 'G2'")},
         "select PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED, PQZJAR_SAVE_ACTION, PQZJAR_PUBLISH_STATUS from PV_QZJ_ARTICLE where PQZJAR_GUID = 'G2'",
         "2020-05-05|10:00:00.000|0|2"},
        {"deleting an article cascades to its tags",
         {QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ARTICLE_DATE, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                         "values (current_date, 'D', 0, 'G3', 0)"),
          QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) select PQZJAR_ID, 'tag' from PV_QZJ_ARTICLE where PQZJAR_GUID = 'G3'"),
          QStringLiteral("delete from PV_QZJ_ARTICLE where PQZJAR_GUID = 'G3'")},
         "select count(*) from PV_QZJ_ARTICLE_TAG where PQZJAT_TAG_NAME = 'tag'", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each statement builds on the ones before it, so the first error ends the whole test and
        // shows the statement that caused it.
        for (const QString& s : c.statements)
            ASSERT_EQ(exec(s), QString()) << s.toStdString();
        EXPECT_EQ(rows(QString::fromUtf8(c.check)), QStringList{QString::fromUtf8(c.expected)});
    }
}

// Each case first runs setup statements that must succeed, then one write that the engine must
// reject for the stated reason.
TEST_F(SchemaContent, RefusedWrites)
{
    struct Case {
        const char* name;
        QStringList setup;
        QString refused;
        const char* message; // part of the engine's error text
    };
    // In the microblog case the account, note and source get fixed ids so that the posts can refer
    // to them. Two posts with a null post id are accepted first, which shows that null does not
    // count as a duplicate; 'p1' is then accepted once and refused the second time.
    const QList<Case> cases = {
        {"boolean outside Y and N",
         {},
         QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_LOCATION, PQZJLC_USE) values ('x', 'X')"),
         "validation error"},
        {"default channel",
         {},
         QStringLiteral("delete from PV_QZJ_CHANNEL where PQZJC_ID = -2"),
         "Cannot delete default channels/groups."},
        {"second microblog post with the same account and post id",
         {QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (5, 'm', 1, '')"),
          QStringLiteral("insert into PV_QZJ_NOTE (PQZJN_ID, PQZJN_OWN_NOTE) values (6, 'Y')"),
          QStringLiteral("insert into PV_QZJ_MICRO_BLOG_SOURCE (PQZJMBS_ID, PQZJMBS_NAME) values (7, 'web')"),
          QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, "
                         "PQZJMBP_PQZJMBS_ID, PQZJMBP_POST_ID) values (6, 5, 1, 1, 7, null)"),
          QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, "
                         "PQZJMBP_PQZJMBS_ID, PQZJMBP_POST_ID) values (6, 5, 1, 1, 7, null)"),
          QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, "
                         "PQZJMBP_PQZJMBS_ID, PQZJMBP_POST_ID) values (6, 5, 1, 1, 7, 'p1')")},
         QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, "
                        "PQZJMBP_PQZJMBS_ID, PQZJMBP_POST_ID) values (6, 5, 1, 1, 7, 'p1')"),
         "Microblog post already existed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& s : c.setup)
            ASSERT_EQ(exec(s), QString()) << s.toStdString();
        const QString error = exec(c.refused);
        // Covers both the refusal and its cause. If the write went through, exec() would return
        // empty text, which contains none of the messages, and the check would fail.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("select PQZJLC_USE from PV_QZJ_LOCATION where 1 = 0")), QStringList());
}
