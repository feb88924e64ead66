// Filter texts as the data modules write them, valid and invalid.
#include "DataFixtures.h"

#include "platform/data/DataFilter.h"

#include <gtest/gtest.h>

using namespace pv;
using pvtest::ids;

namespace {

struct FilterCase {
    const char* text;
    std::vector<qint64> expected;
};

class FilterGrammar : public ::testing::TestWithParam<FilterCase> {};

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
    c.setFilter(QStringLiteral("   "));
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 6);
}

TEST(FilterGrammarEdge, DateTimeAndNumberTextsCompareWithTheirFields)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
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
    c.setFilterCallback([](const DataRecord& r) { return r.asString(QStringLiteral("Name")).startsWith(QLatin1Char('A')) || r.asInteger(QStringLiteral("Id")) == 5; });
    EXPECT_EQ(c.recordCount(), 6);
    c.setFiltered(true);
    EXPECT_EQ(ids(c), (std::vector<qint64>{1, 5}));
    c.setFilter(QString());
    EXPECT_EQ(ids(c), (std::vector<qint64>{1, 5}));
}

class BadFilter : public ::testing::TestWithParam<const char*> {};

TEST_P(BadFilter, RaisesAnErrorNamingTheText)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    c.setFilter(QStringLiteral("Id = 1"));
    c.setFiltered(true);
    const QString text = QString::fromUtf8(GetParam());
    try {
        c.setFilter(text);
        FAIL() << "accepted: " << GetParam();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1Char('"') + text + QLatin1Char('"'))) << e.what();
    }
    // the previous filter stays in force
    EXPECT_EQ(c.filter(), QStringLiteral("Id = 1"));
    EXPECT_EQ(c.recordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Invalid, BadFilter,
                         ::testing::Values("Id =", "= 3", "Id = 3 and", "(Id = 3", "Id = 3)", "Nope = 1",
                                           "Name = 'open", "Id in ()", "Id in (1, 2", "Id in 1, 2", "Id is 3",
                                           "Id is not", "Id == 3", "Id = 3 Name = 'x'", "Id = %d", "[Name = 'x'",
                                           "Id = 1abc", "Flag = 'maybe'", "Id = 'abc'", "Id ! 3", "and Id = 1"));

} // namespace
