// Cursors over one table: independence, navigation, editing, locate, order, clones, bookmarks.
#include "DataFixtures.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

using namespace pv;
using pvtest::ids;
using V = std::vector<qint64>;

namespace {

// SetUp runs before each test, so each starts with six fresh rows, Id 1 to 6, and changes do not
// carry over. The cursors a test makes share this one table, which is why a change through one
// shows in the others. Many expectations rest on the fixture's values: Flag is true for rows 1, 3
// and 5, Status is null in row 4 only, and the names mix upper and lower case.
class Cursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = pvtest::makePeopleTable();
        pvtest::fillPeople(*table);
    }
    std::shared_ptr<DataTable> table;
};

TEST_F(Cursors, EachKeepsItsOwnFilterOrderAndPositionAndSeesTheOthersChanges)
{
    DataCursor view(table);
    view.setFilter(QStringLiteral("Flag = True"));
    view.setFiltered(true);
    view.setIndexFieldNames(QStringLiteral("Name"));
    DataCursor lookup(table);
    ASSERT_EQ(ids(view), (V{1, 3, 5}));
    // Placing the view on row 3 lets the later checks tell a cursor that follows its row from one
    // that keeps its index: once "Bea" is inserted, row 3 moves from position 1 to position 2.
    ASSERT_TRUE(view.locate(QStringLiteral("Id"), 3));
    lookup.last();

    // an append through the lookup cursor lands in the view at its sorted place
    lookup.appendRecord({7, 0, "Bea", true});
    EXPECT_EQ(ids(view), (V{1, 7, 3, 5}));
    EXPECT_EQ(view.asInteger(QStringLiteral("Id")), 3); // the view stays on its row
    EXPECT_EQ(lookup.asInteger(QStringLiteral("Id")), 7);
    EXPECT_EQ(lookup.recordCount(), 7);

    // an edit that leaves the filter removes the row from the view only
    ASSERT_TRUE(lookup.locate(QStringLiteral("Id"), 5));
    lookup.edit();
    lookup.setValue(QStringLiteral("Flag"), false);
    lookup.post();
    EXPECT_EQ(ids(view), (V{1, 7, 3}));
    EXPECT_EQ(lookup.recordCount(), 7);

    // an edit that changes the sort key moves the row; the editing cursor follows it
    ASSERT_TRUE(lookup.locate(QStringLiteral("Id"), 1));
    lookup.edit();
    // "Zed" sorts behind the other two names, so row 1 goes from the front of the view to its end,
    // while the view's own current row is untouched.
    lookup.setValue(QStringLiteral("Name"), "Zed");
    lookup.post();
    EXPECT_EQ(ids(view), (V{7, 3, 1}));
    EXPECT_EQ(view.asInteger(QStringLiteral("Id")), 3);

    // deleting the view's current row moves the view to the next one
    ASSERT_TRUE(lookup.locate(QStringLiteral("Id"), 3));
    // Row 3 stands between 7 and 1 in the view, so row 1 takes over as its current row. The lookup
    // cursor had seven rows and keeps six.
    lookup.deleteRecord();
    EXPECT_EQ(ids(view), (V{7, 1}));
    EXPECT_EQ(view.asInteger(QStringLiteral("Id")), 1);
    EXPECT_EQ(lookup.recordCount(), 6);
}

TEST_F(Cursors, NavigationFollowsBofEofRules)
{
    DataCursor c(table);
    std::vector<qint64> seen;
    // a new cursor sits on the first row
    EXPECT_TRUE(c.bof());
    EXPECT_FALSE(c.eof());
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 1);
    // On the last row next() does not move; it only makes eof() true. That ends the loop after row
    // 6 has been visited and leaves the cursor on it. prior() and bof() mirror this at the front.
    for (c.first(); !c.eof(); c.next())
        seen.push_back(c.asInteger(QStringLiteral("Id")));
    EXPECT_EQ(seen, (V{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 6); // Eof stays on the last row
    seen.clear();
    for (c.last(); !c.bof(); c.prior())
        seen.push_back(c.asInteger(QStringLiteral("Id")));
    EXPECT_EQ(seen, (V{6, 5, 4, 3, 2, 1}));

    // deleting while walking: every row visited once
    c.setFilter(QStringLiteral("Flag = False"));
    c.setFiltered(true);
    c.first();
    // There is no next() here because deleting already brings the following row under the cursor;
    // an extra step would skip a row. Deleting the last one has to make eof() true or the loop
    // would not end. Rows 2, 4 and 6 go, which leaves three in the table.
    while (!c.eof())
        c.deleteRecord();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.bof() && c.eof());
    EXPECT_EQ(table->rowCount(), 3);
    // With no current row a read gives null, while editing and deleting raise.
    EXPECT_TRUE(c.value(QStringLiteral("Id")).isNull());
    EXPECT_THROW(c.edit(), EDatabaseError);
    EXPECT_THROW(c.deleteRecord(), EDatabaseError);
}

TEST_F(Cursors, EditingRulesAndFieldChecks)
{
    DataCursor c(table);
    EXPECT_THROW(c.setValue(QStringLiteral("Name"), "x"), EDatabaseError); // browse mode
    c.append();
    c.setValue(QStringLiteral("Name"), "A name much longer than twenty characters");
    // A refused post keeps the cursor in insert state with the values already entered, so the
    // caller can supply what is missing and post again. The second attempt below reads the
    // message, and the later one succeeds once Id is set.
    EXPECT_THROW(c.post(), EDatabaseError); // Id is required
    EXPECT_EQ(c.state(), DataCursor::State::Insert);
    try {
        c.post();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'Id' must have a value"));
    }
    c.setValue(QStringLiteral("Id"), "42"); // texts convert to the field's type
    // A text that cannot be converted raises at the assignment, with a different exception type
    // from the one used for a missing value, and the insert can still be posted afterwards.
    EXPECT_THROW(c.setValue(QStringLiteral("Amount"), "much"), EConvertError);
    c.post();
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 42);
    EXPECT_EQ(c.asString(QStringLiteral("Name")), QStringLiteral("A name much longer t")); // width 20
    EXPECT_EQ(c.asString(QStringLiteral("Name")).size(), 20);

    // The length of 20 after cancel() shows the stored name is back, since "changed" has only
    // seven characters.
    c.edit();
    c.setValue(QStringLiteral("Name"), "changed");
    c.cancel();
    EXPECT_EQ(c.asString(QStringLiteral("Name")).size(), 20);

    // moving while editing posts first
    c.edit();
    c.setValue(QStringLiteral("Name"), "posted");
    // The move stores the pending name before it leaves the row; otherwise the search on the next
    // line would find nothing.
    c.first();
    EXPECT_TRUE(c.locate(QStringLiteral("Name"), "posted"));
    EXPECT_THROW(c.setValue(QStringLiteral("Nope"), 1), EDatabaseError);

    // values read from a query arrive as variants; dates become the date-time double
    c.edit();
    // 15 March 2023 is day 45000 and 18:00 is three quarters of a day, which gives 45000.75. The
    // value for Big, 2 to the power of 40, would not fit in 32 bits, and an invalid variant is
    // stored as null.
    c.setValue(QStringLiteral("When"), DataValue::fromVariant(QDateTime(QDate(2023, 3, 15), QTime(18, 0))));
    c.setValue(QStringLiteral("Big"), DataValue::fromVariant(QVariant(qlonglong(1) << 40)));
    c.setValue(QStringLiteral("Note"), DataValue::fromVariant(QVariant()));
    c.post();
    EXPECT_DOUBLE_EQ(c.asDateTime(QStringLiteral("When")), 45000.75);
    EXPECT_EQ(c.asInteger(QStringLiteral("Big")), qint64(1) << 40);
    EXPECT_TRUE(c.isNull(QStringLiteral("Note")));
}

TEST_F(Cursors, AutoIncGivesTheNextNumber)
{
    // A null in the auto-increment field asks for a number. An explicit value is kept and moves
    // the counter on: after 1 and 10 the next number is 11, not 2.
    auto t = DataTable::create({DataField("Id", FieldType::AutoInc), DataField("Name", FieldType::WideString, 10)});
    DataCursor c(t);
    c.appendRecord({nullptr, "a"});
    c.appendRecord({10, "b"});
    c.appendRecord({nullptr, "c"});
    EXPECT_EQ(ids(c), (V{1, 10, 11}));
}

TEST_F(Cursors, LocateOnOneOrSeveralFieldsWithOptions)
{
    DataCursor c(table);
    struct Case {
        QString fields;
        std::vector<DataValue> values;
        // The first flag ignores letter case and the second accepts a match on the start of the
        // text: "ca" finds row 3 with both set and nothing with the second alone.
        LocateOptions options;
        qint64 expected; // 0: not found
    };
    // Each search that succeeds has the same answer in every order tried below. A null value finds
    // the row whose field is null, and the whole number 3 matches an amount stored as a
    // floating-point number.
    const std::vector<Case> cases = {
        {"Id", {4}, {}, 4},
        {"Id", {99}, {}, 0},
        {"Name", {"BOB"}, {}, 0},
        {"Name", {"BOB"}, {true, false}, 2},
        {"Name", {"ca"}, {true, true}, 3},
        {"Name", {"ca"}, {false, true}, 0},
        {"Pid;Flag", {1, true}, {}, 3},
        {"SortIndex;Name", {3, "eve"}, {true, false}, 6},
        {"Status", {DataValue()}, {}, 4},
        {"Amount", {3}, {}, 2},
    };
    // The same searches run with no order, with the order on one field, and with it on two, so a
    // searched field is sometimes the leading sort field and sometimes not. The result must not
    // depend on that.
    for (const std::string order : {"", "Name", "SortIndex;Name"}) {
        c.setIndexFieldNames(QString::fromStdString(order));
        for (const Case& k : cases) {
            // Going back to the first row gives the failed searches a known position, 0, to be
            // compared with.
            c.first();
            const bool found = c.locate(k.fields, k.values, k.options);
            EXPECT_EQ(found, k.expected != 0) << k.fields.toStdString() << " order " << order;
            if (found)
                EXPECT_EQ(c.asInteger(QStringLiteral("Id")), k.expected) << k.fields.toStdString() << " order " << order;
            else
                EXPECT_EQ(c.position(), 0); // a failed locate leaves the position
        }
    }
    // Two fields with one value is an error, not a search on the first field alone. A lookup that
    // finds no row returns null and does not raise.
    EXPECT_THROW(c.locate(QStringLiteral("Id;Name"), std::vector<DataValue>{1}), EDatabaseError);
    EXPECT_EQ(c.lookup(QStringLiteral("Id"), {5}, QStringLiteral("Name")).toString(), QStringLiteral("O'Brien"));
    EXPECT_TRUE(c.lookup(QStringLiteral("Id"), {50}, QStringLiteral("Name")).isNull());
}

TEST_F(Cursors, LocateFindsTheFirstRowInViewOrder)
{
    DataCursor c(table);
    // The arguments are the index name, its fields, the fields that run descending, the fields
    // that ignore case, and options for the whole index. Here SortIndex rises and, within equal
    // values, the larger Amount comes first.
    c.setIndex(IndexDef{QStringLiteral("ByAmountDesc"), QStringLiteral("SortIndex;Amount"), QStringLiteral("Amount"), {}, 0});
    ASSERT_EQ(ids(c), (V{2, 4, 1, 3, 5, 6}));
    // Rows 5 and 6 both have SortIndex 3. Row 5 has the larger amount, stands first in this order
    // and is therefore the one found.
    ASSERT_TRUE(c.locate(QStringLiteral("SortIndex"), 3));
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 5);
    ASSERT_TRUE(c.locate(QStringLiteral("SortIndex;Amount"), {2, -4.25}));
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 3);
    // within a filtered view only
    c.setFilter(QStringLiteral("Id <> 2"));
    c.setFiltered(true);
    // Row 2 would be the first with SortIndex 1, but the filter hides it, so the search gives row
    // 4.
    ASSERT_TRUE(c.locate(QStringLiteral("SortIndex"), 1));
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 4);
    EXPECT_FALSE(c.locate(QStringLiteral("Id"), 2));
}

TEST_F(Cursors, IndexOrderWithDescendingAndCaseInsensitiveParts)
{
    DataCursor c(table);
    c.setIndexFieldNames(QStringLiteral("SortIndex;Name"));
    EXPECT_EQ(ids(c), (V{2, 4, 1, 3, 6, 5})); // case-sensitive: "Eve" < "O'Brien"
    c.setIndexFieldNames(QStringLiteral("Name"));
    EXPECT_EQ(ids(c), (V{1, 3, 6, 5, 2, 4})); // upper case first

    table->addIndexDef(IndexDef{QStringLiteral("NameCI"), QStringLiteral("Name"), {}, {}, IndexDef::CaseInsensitive});
    table->addIndexDef(IndexDef{QStringLiteral("SortDescNameCI"), QStringLiteral("SortIndex;Name"),
                                QStringLiteral("SortIndex"), QStringLiteral("Name"), 0});
    table->addIndexDef(IndexDef{QStringLiteral("AllDesc"), QStringLiteral("Pid;Id"), {}, {}, IndexDef::Descending});
    c.setIndexName(QStringLiteral("NameCI"));
    EXPECT_EQ(ids(c), (V{1, 2, 3, 4, 6, 5}));
    // SortIndex runs from 3 down to 1, and inside each group the names rise without regard to
    // case: "Eve" before "O'Brien", then rows 1 and 3, then 2 and 4.
    c.setIndexName(QStringLiteral("SortDescNameCI"));
    EXPECT_EQ(ids(c), (V{6, 5, 1, 3, 2, 4}));
    // The option turns every field of the index round, so within Pid 1 row 3 comes before row 2.
    c.setIndexName(QStringLiteral("AllDesc"));
    EXPECT_EQ(ids(c), (V{6, 4, 3, 2, 5, 1}));
    // nulls sort first; equal keys keep the order rows were added
    c.setIndexFieldNames(QStringLiteral("Status"));
    EXPECT_EQ(ids(c), (V{4, 1, 6, 2, 5, 3}));

    // Unknown index and field names are refused when they are set or defined, not at the first
    // read.
    EXPECT_THROW(c.setIndexName(QStringLiteral("Missing")), EDatabaseError);
    EXPECT_THROW(c.setIndexFieldNames(QStringLiteral("Id;Nope")), EDatabaseError);
    EXPECT_THROW(table->addIndexDef(IndexDef{QStringLiteral("Bad"), QStringLiteral("Nope")}), EDatabaseError);

    // changing the order keeps the current row
    c.setIndexFieldNames(QStringLiteral("Name"));
    ASSERT_TRUE(c.locate(QStringLiteral("Id"), 5));
    // Row 5 stood at position 3 by name and has the largest amount, so it is now last, at position
    // 5. The cursor kept the row, not the position.
    c.setIndexFieldNames(QStringLiteral("Amount"));
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 5);
    EXPECT_EQ(c.position(), 5);
}

TEST_F(Cursors, ClonesResetOrCopyTheSettings)
{
    DataCursor source(table);
    source.setFilter(QStringLiteral("Pid = 1"));
    source.setFiltered(true);
    source.setIndexFieldNames(QStringLiteral("Name"));

    // True asks for a plain cursor on the same rows: neither the filter nor the order of the
    // source is taken over.
    DataCursor reset(source, true);
    EXPECT_EQ(reset.recordCount(), 6);
    EXPECT_TRUE(reset.filter().isEmpty());
    EXPECT_EQ(ids(reset), (V{1, 2, 3, 4, 5, 6}));

    // With both flags false the filter and the order are copied: Pid 1 leaves rows 2 and 3, and by
    // name the upper-case one, row 3, comes first.
    DataCursor copied(source, false, false);
    EXPECT_EQ(ids(copied), (V{3, 2}));
    copied.setFiltered(false); // its settings are its own from now on
    EXPECT_EQ(source.recordCount(), 2);

    DataCursor own(table);
    own.setIndexFieldNames(QStringLiteral("Amount"));
    // The last flag keeps the settings this cursor already has. Its order by Amount stays, and the
    // source's filter is not applied, so all six rows show.
    own.cloneCursor(source, false, true);
    EXPECT_EQ(own.indexFieldNames(), QStringLiteral("Amount"));
    EXPECT_EQ(own.recordCount(), 6);
    own.cloneCursor(source, false, false);
    EXPECT_EQ(ids(own), (V{3, 2}));

    // a clone shares the rows
    reset.appendRecord({8, 1, "Ann"});
    // The new row has Pid 1 and so passes the source's filter, and "Ann" sorts ahead of the two
    // rows already there.
    EXPECT_EQ(ids(source), (V{8, 3, 2}));
}

TEST_F(Cursors, BookmarksSurviveOtherChangesAndFailOnGoneRows)
{
    DataCursor c(table);
    DataCursor other(table);
    c.setIndexFieldNames(QStringLiteral("Name"));
    ASSERT_TRUE(c.locate(QStringLiteral("Id"), 3));
    // The bookmark names a row, not a position. "Aaron" is added in front and pushes row 3 one
    // place down, yet the bookmark still leads to it.
    const RowId mark = c.bookmark();
    other.appendRecord({9, 0, "Aaron"});
    c.first();
    ASSERT_TRUE(c.gotoBookmark(mark));
    EXPECT_EQ(c.asInteger(QStringLiteral("Id")), 3);

    c.setFilter(QStringLiteral("Id <> 3"));
    c.setFiltered(true);
    // A bookmark is valid only while its row is in the cursor's view: the filter hides row 3 and
    // makes it invalid, and switching the filter off makes it valid again without a new bookmark.
    EXPECT_FALSE(c.bookmarkValid(mark));
    c.setFiltered(false);
    EXPECT_TRUE(c.bookmarkValid(mark));
    ASSERT_TRUE(other.locate(QStringLiteral("Id"), 3));
    other.deleteRecord();
    EXPECT_FALSE(c.bookmarkValid(mark));
    EXPECT_FALSE(c.gotoBookmark(mark));
    // rows are never given an old id: a stale bookmark stays stale after a reload
    table->emptyTable();
    // The refill brings back a row with Id 3, but the table gives it a new row id, so the old mark
    // does not find it.
    pvtest::fillPeople(*table);
    EXPECT_FALSE(c.gotoBookmark(mark));
}

TEST_F(Cursors, EmptyingTheTableResetsEveryCursor)
{
    // Both cursors are open before the table is emptied, and neither is refreshed by hand. The row
    // added through one has Flag set, passes the other's filter and shows up there.
    DataCursor a(table), b(table);
    b.setFilter(QStringLiteral("Flag"));
    b.setFiltered(true);
    table->emptyTable();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(b.isEmpty());
    a.appendRecord({1, 0, "x", true});
    EXPECT_EQ(b.recordCount(), 1);
    EXPECT_EQ(b.asString(QStringLiteral("Name")), QStringLiteral("x"));
}

TEST_F(Cursors, BulkUpdateRebuildsOnceAndStaysReadable)
{
    DataCursor c(table);
    c.setIndexFieldNames(QStringLiteral("Id"));
    c.setFilter(QStringLiteral("Id > 3"));
    c.setFiltered(true);
    table->beginUpdate();
    // Ids go in from 100 down to 91, against the sort order, so appending alone could not leave
    // them sorted. With rows 4, 5 and 6 the filter lets 13 through, and that count must be right
    // even before endUpdate().
    for (int i = 100; i > 90; --i)
        table->appendRow({i, 0, "bulk"});
    EXPECT_EQ(c.recordCount(), 13); // read during the batch: current
    table->endUpdate();
    EXPECT_EQ(ids(c).front(), 4);
    EXPECT_EQ(ids(c).back(), 100);
}

} // namespace

namespace {

// Index order over texts must agree with the ordinary text comparison, whatever their length.
TEST(IndexTextOrder, AgreesWithTextComparison)
{
    // Several of these texts agree for a dozen characters or more and differ only in the last one,
    // in case or in length, so an order settled on their beginning alone would misplace them.
    // Others cover null beside empty, a NUL character at the end, accented letters and a character
    // made of two UTF-16 units.
    const QStringList texts = {
        QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefghijklm"), QStringLiteral("abcdefghijk"),
        QStringLiteral("ABCDEFGHIJKLM"), QStringLiteral("abcdefghijklmn"), QStringLiteral("abcdefghijklmN"),
        QString(), QStringLiteral(""), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Node 12345"),
        QStringLiteral("Node 12344"), QStringLiteral("Node 123456789012"), QStringLiteral("Node 123456789011"),
        QStringLiteral("\u00e9cole"), QStringLiteral("\u00c9cole"), QStringLiteral("zz"), QStringLiteral("ab\u0000"),
        QStringLiteral("ab"), QString::fromUtf16(u"\U0001F600 smile"), QStringLiteral("Same"), QStringLiteral("same"),
    };
    for (bool ci : {false, true}) {
        auto t = DataTable::create({DataField("Id", FieldType::Integer), DataField("Text", FieldType::WideMemo)});
        for (int i = 0; i < texts.size(); ++i)
            t->appendRow({i, texts[i].isNull() ? DataValue() : DataValue(texts[i])});
        DataCursor c(t);
        c.setIndex(IndexDef{QStringLiteral("T"), QStringLiteral("Text"), {}, {}, ci ? unsigned(IndexDef::CaseInsensitive) : 0u});
        std::vector<int> expected(static_cast<size_t>(texts.size()));
        for (int i = 0; i < texts.size(); ++i)
            expected[static_cast<size_t>(i)] = i;
        // Equal texts, such as "Same" and "same" when case is ignored, must keep the order in
        // which they were added, hence the stable sort. A null comes before any text, the empty
        // one included, and two nulls count as equal, which the sort needs for a consistent
        // comparison.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            if (texts[a].isNull() || texts[b].isNull())
                return texts[a].isNull() && !texts[b].isNull();
            return texts[a].compare(texts[b], ci ? Qt::CaseInsensitive : Qt::CaseSensitive) < 0;
        });
        std::vector<qint64> want(expected.begin(), expected.end());
        EXPECT_EQ(ids(c), want) << (ci ? "case-insensitive" : "case-sensitive");
        // rows added one by one land where a full sort puts them
        DataCursor grown(t);
        grown.setIndex(IndexDef{QStringLiteral("T"), QStringLiteral("Text"), {}, {}, ci ? unsigned(IndexDef::CaseInsensitive) : 0u});
        // The index is already set when the table is emptied, so the rows now enter the order one
        // at a time. The ids start again from 0, which keeps the expected list usable.
        t->emptyTable();
        for (int i = 0; i < texts.size(); ++i)
            grown.appendRecord({i, texts[i].isNull() ? DataValue() : DataValue(texts[i])});
        EXPECT_EQ(ids(grown), want) << (ci ? "case-insensitive, grown" : "case-sensitive, grown");
    }
}

} // namespace
