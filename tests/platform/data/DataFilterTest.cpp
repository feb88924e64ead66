// Filter texts as the data modules write them, valid and invalid.
#include "DataFixtures.h"

#include "platform/data/DataFilter.h"

#include <gtest/gtest.h>

#include <random>

using namespace pv;
using pvtest::ids;

namespace {

// A filter text with the ids it must select, listed in the order the rows were added, because the
// test sets no sort order.
struct FilterCase {
    const char* text;
    std::vector<qint64> expected;
};

class FilterGrammar : public ::testing::TestWithParam<FilterCase> {};

// The ids gathered from the cursor and its own record count are checked separately, so a count
// that ignores the filter would be noticed.
TEST_P(FilterGrammar, SelectsTheRowsTheTextNames)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    c.setFilter(QString::fromUtf8(GetParam().text));
    c.setFiltered(true);
    EXPECT_EQ(ids(c), GetParam().expected) << GetParam().text;
    EXPECT_EQ(c.recordCount(), static_cast<int>(GetParam().expected.size()));
}

// Numbers compare by value: in the list (2.0, 3.5) the first matches Id 2, and the second matches
// nothing, as it is neither rounded nor cut. Field names and keywords may be in any case, but
// texts must match exactly, so 'Bob' does not find "bob". A doubled quote inside a text stands for
// one quote. In the long nested case Id > 4 leaves rows 5 and 6, and only row 6 has Status 1.
INSTANTIATE_TEST_SUITE_P(
    Valid, FilterGrammar,
    ::testing::Values(
        FilterCase{"Id = 3", {3}},
        FilterCase{"Id <> 3", {1, 2, 4, 5, 6}},
        FilterCase{"Id < 3", {1, 2}},
        FilterCase{"Id <= 3", {1, 2, 3}},
        FilterCase{"Id > 4", {5, 6}},
        FilterCase{"Id >= 4", {4, 5, 6}},
        FilterCase{"Amount < -4", {3}},
        FilterCase{"Id > 2.5", {3, 4, 5, 6}},
        FilterCase{"Id in (2.0, 3.5)", {2}},
        FilterCase{"Amount > 10.25", {1, 5}},
        FilterCase{"Big > 4000000000", {1}},
        FilterCase{"Id in (1, 3, 5)", {1, 3, 5}},
        FilterCase{"Id in(2,4)", {2, 4}},
        FilterCase{"Id not in (1, 3, 5)", {2, 4, 6}},
        FilterCase{"not (Id in (1, 3, 5))", {2, 4, 6}},
        FilterCase{"Pid = 1 and Flag = True", {3}},
        FilterCase{"Pid = 1 or Pid = 5", {2, 3, 6}},
        // and binds tighter than or
        FilterCase{"Id = 1 or Id = 2 and Flag = True", {1}},
        FilterCase{"(Id = 1 or Id = 2) and Flag = False", {2}},
        FilterCase{"((Id < -10000) or (Id > 4)) and ((Status is Null) or (Status = 1))", {6}},
        FilterCase{"Status is Null", {4}},
        FilterCase{"Status is not Null", {1, 2, 3, 5, 6}},
        FilterCase{"Status = Null", {4}},
        FilterCase{"Note is null", {4}},
        // a null never equals, differs from every value, and is in no list
        FilterCase{"Status <> 1", {2, 3, 4, 5}},
        FilterCase{"Status in (1, 2, 3)", {1, 2, 3, 5, 6}},
        FilterCase{"Status not in (1, 3)", {2, 4, 5}},
        FilterCase{"Flag = True", {1, 3, 5}},
        FilterCase{"Flag = false", {2, 4, 6}},
        FilterCase{"Flag", {1, 3, 5}},
        FilterCase{"not Flag", {2, 4, 6}},
        FilterCase{"Name = 'bob'", {2}},
        FilterCase{"Name = 'Bob'", {}},
        FilterCase{"Name = 'O''Brien'", {5}},
        FilterCase{"Note = 'it''s'", {2}},
        FilterCase{"Name > 'a'", {2, 4}},
        FilterCase{"[Name] = 'Eve'", {6}},
        FilterCase{"[ Name ] = 'Eve'", {6}},
        FilterCase{"PID = 1 AND FLAG = TRUE", {3}}));

TEST(FilterGrammarEdge, EmptyTextKeepsEveryRow)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    // A text of nothing but blanks is accepted as no filter; it is not a syntax error.
    c.setFilter(QStringLiteral("   "));
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 6);
}

TEST(FilterGrammarEdge, DateTimeAndNumberTextsCompareWithTheirFields)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    // Quoted literals are converted to the type of the field they are compared with: the date
    // becomes 45000, which 45002.25 passes, and '4' becomes a number.
    c.setFilter(QStringLiteral("When >= '2023-03-15' and Id = '4'"));
    c.setFiltered(true);
    // 45000 is 2023-03-15; row 4 is 45002.25
    EXPECT_EQ(ids(c), (std::vector<qint64>{4}));
}

TEST(FilterGrammarEdge, CaseInsensitiveOptionAppliesToTexts)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    c.setFilter(QStringLiteral("Name = 'BOB' or Name = 'carol'"));
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 0);
    // The option takes effect on the filter already in force; the text does not have to be set
    // again.
    c.setFilterCaseInsensitive(true);
    EXPECT_EQ(ids(c), (std::vector<qint64>{2, 3}));
}

TEST(FilterGrammarEdge, FilterAppliesOnlyWhileFiltered)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    c.setFilter(QStringLiteral("Id = 1"));
    EXPECT_EQ(c.recordCount(), 6);
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 1);
    c.setFiltered(false);
    EXPECT_EQ(c.recordCount(), 6);
}

TEST(FilterGrammarEdge, RecordCallbackCombinesWithTheText)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    c.setFilter(QStringLiteral("Flag = True"));
    // A row must pass both the text and the callback. The text keeps rows 1, 3 and 5, and the
    // callback drops row 3, whose name does not start with "A". Like the text, the callback has no
    // effect until filtering is switched on.
    c.setFilterCallback([](const DataRecord& r) { return r.asString(QStringLiteral("Name")).startsWith(QLatin1Char('A')) || r.asInteger(QStringLiteral("Id")) == 5; });
    EXPECT_EQ(c.recordCount(), 6);
    c.setFiltered(true);
    EXPECT_EQ(ids(c), (std::vector<qint64>{1, 5}));
    // Clearing the text leaves the callback in force, and by itself it also selects rows 1 and 5.
    c.setFilter(QString());
    EXPECT_EQ(ids(c), (std::vector<qint64>{1, 5}));
}

class BadFilter : public ::testing::TestWithParam<const char*> {};

TEST_P(BadFilter, RaisesAnErrorNamingTheText)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    // A working filter goes in first, so that the test can show a refused text replaces neither
    // the stored text nor the selected rows.
    c.setFilter(QStringLiteral("Id = 1"));
    c.setFiltered(true);
    const QString text = QString::fromUtf8(GetParam());
    try {
        // The text is checked while it is being set, so the error comes here and not when rows are
        // read later.
        c.setFilter(text);
        FAIL() << "accepted: " << GetParam();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1Char('"') + text + QLatin1Char('"'))) << e.what();
    }
    // the previous filter stays in force
    EXPECT_EQ(c.filter(), QStringLiteral("Id = 1"));
    EXPECT_EQ(c.recordCount(), 1);
}

// Not all of these are syntax errors: "Nope = 1" names an unknown field, and 'maybe' and 'abc'
// cannot be converted to the types of Flag and Id.
INSTANTIATE_TEST_SUITE_P(Invalid, BadFilter,
                         ::testing::Values("Id =", "= 3", "Id = 3 and", "(Id = 3", "Id = 3)", "Nope = 1",
                                           "Name = 'open", "Id in ()", "Id in (1, 2", "Id in 1, 2", "Id is 3",
                                           "Id is not", "Id == 3", "Id = 3 Name = 'x'", "Id = %d", "[Name = 'x'",
                                           "Id = 1abc", "Flag = 'maybe'", "Id = 'abc'", "Id ! 3", "and Id = 1"));

// Texts built here: deep nesting, long chains and hostile input must end in a result or an error.
QString repeated(const char* piece, int times)
{
    return QString::fromUtf8(piece).repeated(times);
}

// The rows a text selects, or the error it raises.
struct Outcome {
    // The list stays empty when an error is reported, so callers look at the error first.
    std::vector<qint64> rows;
    QString error;
};

// Each call works on a new table. Setting the text and reading the rows both lie inside the try,
// so a database error from either becomes part of the result; an exception of another type passes
// through and fails the test.
Outcome filterPeople(const QString& text)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    Outcome out;
    try {
        c.setFilter(text);
        c.setFiltered(true);
        out.rows = ids(c);
    } catch (const EDatabaseError& e) {
        out.error = e.message();
    }
    return out;
}

TEST(FilterLimits, NestingUpToTheLimitFiltersAndDeeperIsRefused)
{
    // The limit is taken from the filter class, so the texts below grow or shrink with it.
    const int limit = DataFilter::MaxNesting;
    const QString tooDeep = QStringLiteral(": nested more than %1 levels deep").arg(limit);
    struct Case {
        QString text;
        std::vector<qint64> expected; // empty when refused
        bool refused;
    };
    // A parenthesis and a "not" each use one level, which is why "not (" is repeated only half as
    // often. The expected rows need an even number of negations in both accepted "not" cases, so
    // the limit has to be a multiple of four. The first refused text has one parenthesis and as
    // many negations as the limit, one level too many.
    const Case cases[] = {
        {repeated("(", limit) + "Id = 2" + repeated(")", limit), {2}, false},
        {repeated("not ", limit) + "Flag", {1, 3, 5}, false},
        {repeated("not (", limit / 2) + "Flag" + repeated(")", limit / 2), {1, 3, 5}, false},
        {"(" + repeated("not ", limit - 1) + "not Flag)", {}, true},
        {repeated("(", limit + 1) + "Id = 2" + repeated(")", limit + 1), {}, true},
        {repeated("not ", limit + 1) + "Flag", {}, true},
        {repeated("(", 100000) + "Id = 2" + repeated(")", 100000), {}, true},
        {repeated("not ", 100000) + "Flag", {}, true},
        {repeated("(not ", 50000) + "Flag" + repeated(")", 50000), {}, true},
        {"Id = 1 or " + repeated("(", 100000), {}, true}, // unbalanced as well as deep
        {"Id = " + repeated("(", 100000) + "1", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(60).toStdString());
        const Outcome o = filterPeople(c.text);
        if (c.refused) {
            // The message quotes the complete text however long it is. The text that is both
            // unbalanced and too deep must report the depth.
            EXPECT_EQ(o.error, QStringLiteral("Invalid filter \"%1\"").arg(c.text) + tooDeep);
        } else {
            EXPECT_EQ(o.error, QString());
            EXPECT_EQ(o.rows, c.expected);
        }
    }
}

TEST(FilterLimits, LongAndOrChainsFilterRightWithoutDeepRecursion)
{
    const int terms = 200000;
    // The two comparisons at the end bring the chain to exactly 200000 terms. Handling each term
    // with a nested call could exhaust the stack. The rows come back in table order, 3 before 6,
    // although the text names 6 first.
    const Outcome anyOf = filterPeople(repeated("Id = 0 or ", terms - 2) + "Id = 6 or Id = 3");
    EXPECT_EQ(anyOf.error, QString());
    EXPECT_EQ(anyOf.rows, (std::vector<qint64>{3, 6}));

    // Row 4 fails only at the very last term, so dropping the end of the chain would wrongly let
    // it through.
    const Outcome allOf = filterPeople(repeated("Id > 0 and ", terms - 1) + "Id <> 4");
    EXPECT_EQ(allOf.error, QString());
    EXPECT_EQ(allOf.rows, (std::vector<qint64>{1, 2, 3, 5, 6}));

    // and binds tighter inside a long chain as well
    const Outcome mixed = filterPeople(repeated("Id = 0 and Flag or ", terms / 2) + "Id = 5 and Flag or Id = 2 and Flag");
    EXPECT_EQ(mixed.error, QString());
    EXPECT_EQ(mixed.rows, (std::vector<qint64>{5}));

    // chains inside every level of the deepest nesting
    const int limit = DataFilter::MaxNesting;
    // Every level adds two comparisons that are false for each row and then opens a deeper group.
    // Only the innermost term can select anything, so its result has to travel out through all the
    // levels.
    const Outcome nested = filterPeople(repeated("(Id = 0 or Id = 9 or ", limit) + "Id = 4" + repeated(")", limit));
    EXPECT_EQ(nested.error, QString());
    EXPECT_EQ(nested.rows, (std::vector<qint64>{4}));
}

TEST(FilterLimits, HostileTextsEndInAnErrorOrAResult)
{
    // No particular outcome is fixed for each text. The list mixes unfinished syntax, numbers
    // outside the 64-bit and floating-point ranges, impossible dates, NUL characters and very long
    // repetitions. The string with the accented letter is split in two because the "d" after it
    // would otherwise be read as part of the hex escape.
    const QString texts[] = {
        "(", ")", "()", "((Id = 1)", "(Id = 1))", ")Id = 1(", "Id = ()", "Id = (1", "not", "not not", "and", "or or",
        "Id = 1 or", "Id = 1 and and Id = 2", "or Id = 1", "Id in (", "Id in ()", "Id in (,)", "Id in (1,)",
        "Id in ((1))", "Id not", "Id not in", "Id is", "Id is not null null", "'", "'''", "Name = 'a''", "[", "[]",
        "]", "Id = 99999999999999999999999999", "Amount > 1e400", "Amount > -1e400", "Amount > 1e-400",
        "Big = 9223372036854775808", "Big > -9223372036854775808", "Id = 1e308", "Id = -", "Id = --1", "-", ".5",
        "Id = .", "Id = 1.2.3", "Id = 1e", "Id = 0x10", "Status = Null or Null", "Null", "True",
        "(Id = 1) = (Flag = True)", "Flag = Flag", "Id < Name", "When = '9999-99-99'", "When > 1e300",
        "Id = '99999999999999999999'", "Flag = 1e300", "\t\n ", "Id = 1,", QString::fromUtf8("\xc3\x8f" "d = 1"),
        QStringLiteral("Name = '\u0000'"), QString(QChar(0)), "Id in (" + repeated("1, ", 100000) + "2)",
        repeated("Id ", 100000), repeated("'", 100001), repeated("[", 100000), "Id = " + repeated("-", 100000) + "1",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        const Outcome o = filterPeople(text);
        // An error must start by quoting the text it refers to; without an error there can be at
        // most the six rows of the table. Only the first 200 characters are printed, as some of
        // the texts are huge.
        if (!o.error.isEmpty())
            EXPECT_TRUE(o.error.startsWith(QStringLiteral("Invalid filter \"%1\": ").arg(text))) << o.error.left(200).toStdString();
        else
            EXPECT_LE(o.rows.size(), 6u);
    }
}

TEST(FilterLimits, RandomTextsOfTheGrammarsPiecesEndInAnErrorOrAResult)
{
    const char* pieces[] = {"Id", "Name", "Flag", "Status", "=", "<>", "<", ">=", "(", ")", "not", "and", "or", "in",
                            "is", "Null", "True", "1", "-", "2.5", "'x'", ",", "[Name]", "'", "1e999"};
    // The fixed seed makes the engine produce the same sequence on each run, so a failing text can
    // be reproduced.
    std::mt19937 random(13);
    // Both bounds of the distribution are included, hence the minus one for the last index.
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    int results = 0;
    for (int round = 0; round < 3000; ++round) {
        QStringList words;
        // The length is drawn once, when the loop starts, and gives 1 to 24 pieces.
        for (int k = length(random); k > 0; --k)
            words << QString::fromUtf8(pieces[pick(random)]);
        const QString text = words.join(QLatin1Char(' '));
        const Outcome o = filterPeople(text);
        if (o.error.isEmpty())
            ++results;
        else
            EXPECT_TRUE(o.error.startsWith(QStringLiteral("Invalid filter \"%1\": ").arg(text))) << text.toStdString();
    }
    // Without this check a parser that refused every text would pass the loop above.
    EXPECT_GT(results, 0); // some of the texts make sense
}

} // namespace
