// Save points, nested tables, owned objects, calculated and lookup fields, batched notification.
#include "DataFixtures.h"

#include <gtest/gtest.h>

using namespace pv;
using pvtest::ids;
using V = std::vector<qint64>;

namespace {

// Two nested save points are undone from the inside out. The edits are made through another cursor
// than the one that sets the points, so a point covers the whole table and not just one cursor's
// work.
TEST(SavePoints, RevertUndoesAppendsEditsAndDeletesSinceThePoint)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor view(table);
    view.setIndexFieldNames(QStringLiteral("Name"));
    DataCursor other(table);
    const V before = ids(view);

    ASSERT_TRUE(view.locate(QStringLiteral("Id"), 4));
    // Taken while row 4 exists; the row is then deleted and restored, and the bookmark has to
    // survive both.
    const RowId mark = view.bookmark();
    const int point = view.savePoint();
    other.appendRecord({7, 0, "Zara"});
    ASSERT_TRUE(other.locate(QStringLiteral("Id"), 2));
    other.edit();
    other.setValue(QStringLiteral("Name"), "Aaron");
    other.post();
    ASSERT_TRUE(other.locate(QStringLiteral("Id"), 4));
    other.deleteRecord();
    const int inner = view.savePoint();
    ASSERT_TRUE(other.locate(QStringLiteral("Id"), 1));
    other.edit();
    other.setValue(QStringLiteral("Amount"), 1.0);
    other.post();

    // Only the Amount edit lies after the inner point. The append and the delete before it stay,
    // which leaves 6 + 1 - 1 = 6 rows.
    view.revertToSavePoint(inner);
    EXPECT_DOUBLE_EQ(view.lookup(QStringLiteral("Id"), {1}, QStringLiteral("Amount")).toFloat(), 10.5);
    EXPECT_EQ(table->rowCount(), 6);

    view.revertToSavePoint(point);
    EXPECT_EQ(ids(view), before);
    EXPECT_EQ(view.lookup(QStringLiteral("Id"), {2}, QStringLiteral("Name")).toString(), QStringLiteral("bob"));
    // a deleted row comes back as itself: old bookmarks find it again
    EXPECT_TRUE(view.gotoBookmark(mark));
    EXPECT_EQ(view.asString(QStringLiteral("Name")), QStringLiteral("dave"));
    // Going back to a point gives up what came after it, so a higher number is refused with an
    // exception.
    EXPECT_THROW(view.revertToSavePoint(point + 1), EDatabaseError);
}

// The edit is still open and was not posted, so there is no stored change to undo; the revert has
// to close the edit itself and show the stored value again.
TEST(SavePoints, RevertDropsAPendingEdit)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    const int point = c.savePoint();
    c.edit();
    c.setValue(QStringLiteral("Name"), "pending");
    c.revertToSavePoint(point);
    EXPECT_EQ(c.state(), DataCursor::State::Browse);
    EXPECT_EQ(c.asString(QStringLiteral("Name")), QStringLiteral("Alice"));
}

// The rows appended below give values for the leading fields only. Data can hold an object, and
// SubTaskList gives each row a table of its own with the three listed fields.
std::shared_ptr<DataTable> makeJobTable()
{
    return DataTable::create({
        DataField("JobId", FieldType::LargeInt, 0, true),
        DataField("Description", FieldType::WideMemo),
        DataField("Data", FieldType::Object),
        DataField::nested(QStringLiteral("SubTaskList"),
                          {DataField("SubTaskId", FieldType::Integer), DataField("TargetId", FieldType::Integer),
                           DataField("TargetName", FieldType::WideString, 100)}),
    });
}

// nestedTable() answers for the cursor's current record, so each call here depends on where the
// parent cursor stands at that moment.
TEST(NestedTables, EachRowHoldsItsOwnChildTable)
{
    auto jobs = makeJobTable();
    DataCursor c(jobs);
    c.appendRecord({1, "publish"});
    {
        DataCursor sub(c.nestedTable(QStringLiteral("SubTaskList")));
        sub.appendRecord({-1, 10, "ping one"});
        sub.appendRecord({-2, 11, "ping two"});
    }
    c.appendRecord({2, "other"});
    // The second job starts without children, so the two rows of the first are not shared through
    // the field definition.
    EXPECT_TRUE(c.nestedTable(QStringLiteral("SubTaskList"))->isEmpty());

    ASSERT_TRUE(c.locate(QStringLiteral("JobId"), 1));
    DataCursor sub(c.nestedTable(QStringLiteral("SubTaskList")));
    EXPECT_EQ(sub.recordCount(), 2);
    ASSERT_TRUE(sub.locate(QStringLiteral("TargetId"), 11));
    EXPECT_EQ(sub.asString(QStringLiteral("TargetName")), QStringLiteral("ping two"));
    sub.deleteRecord();
    // Asking again gives the table the child cursor worked on: the delete made there shows up
    // here.
    EXPECT_EQ(c.nestedTable(QStringLiteral("SubTaskList"))->rowCount(), 1);

    // a child table set up while appending goes in with the row
    c.append();
    c.setValue(QStringLiteral("JobId"), 3);
    // The parent row is not posted yet. Its child table can already be filled, and the post must
    // keep what was put in.
    DataCursor(c.nestedTable(QStringLiteral("SubTaskList"))).appendRecord({-3, 12, "third"});
    c.post();
    EXPECT_EQ(c.nestedTable(QStringLiteral("SubTaskList"))->rowCount(), 1);

    // deleting the parent and reverting brings the children back
    const int point = c.savePoint();
    ASSERT_TRUE(c.locate(QStringLiteral("JobId"), 1));
    c.deleteRecord();
    c.revertToSavePoint(point);
    ASSERT_TRUE(c.locate(QStringLiteral("JobId"), 1));
    // Job 1 had two children and one was deleted before the save point, so one is expected and not
    // two.
    EXPECT_EQ(c.nestedTable(QStringLiteral("SubTaskList"))->rowCount(), 1);
    EXPECT_THROW(c.nestedTable(QStringLiteral("Description")), EDatabaseError);
}

// It shares no base class with the data kit, so the object field has to carry a plain type. Tests
// hold weak pointers to it to see when the last owner lets go.
struct Tracked {
    explicit Tracked(QString t) : text(std::move(t)) {}
    QString text;
};

TEST(OwnedObjects, LiveAsLongAsTheRowHoldsThem)
{
    auto jobs = makeJobTable();
    DataCursor c(jobs);
    jobs->setLogChanges(false); // no snapshots keep old values alive
    auto data = std::make_shared<Tracked>(QStringLiteral("payload"));
    std::weak_ptr<Tracked> watch = data;
    // The move hands over the only strong pointer, which makes the row the sole owner. A copy left
    // in the test would keep the object alive and the expiry checks below would fail.
    c.appendRecord({1, "job", DataValue::fromObject(std::move(data))});
    EXPECT_EQ(c.value(QStringLiteral("Data")).object<Tracked>()->text, QStringLiteral("payload"));
    EXPECT_EQ(c.value(QStringLiteral("Data")).object<QString>(), nullptr); // another type reads as none
    EXPECT_FALSE(watch.expired());

    // replacing the value frees the old object
    c.edit();
    c.setValue(QStringLiteral("Data"), DataValue::fromObject(std::make_shared<Tracked>(QStringLiteral("second"))));
    c.post();
    EXPECT_TRUE(watch.expired());
    // The strong pointer is a temporary that ends with this statement, so just the row keeps the
    // second object alive until the delete.
    std::weak_ptr<Tracked> second = c.value(QStringLiteral("Data")).object<Tracked>();
    c.deleteRecord();
    EXPECT_TRUE(second.expired());
    c.append();
    EXPECT_THROW(c.setValue(QStringLiteral("Data"), "text"), EConvertError);
}

// Computed fields feed each other here: the account name comes from another table, the display
// name is built from it, and filter and sort order then use the results.
TEST(ComputedFields, CalculatedInternalAndLookupFields)
{
    auto accounts = DataTable::create({DataField("AccountId", FieldType::Integer), DataField("AccountName", FieldType::WideString, 100)});
    accounts->appendRow({1, "Home"});
    accounts->appendRow({2, "Work"});

    // DisplayTargetName reads AccountName, itself a lookup, so it depends on a second table as
    // well as on its own row. Even passes a final true, which makes it the stored kind.
    auto tasks = DataTable::create({
        DataField("Id", FieldType::Integer),
        DataField("TargetName", FieldType::WideString, 100),
        DataField("AccountId", FieldType::Integer),
        DataField::lookup(QStringLiteral("AccountName"), FieldType::WideString, accounts, QStringLiteral("AccountId"),
                          QStringLiteral("AccountId"), QStringLiteral("AccountName")),
        DataField::calculated(QStringLiteral("DisplayTargetName"), FieldType::WideString,
                              [](const DataRecord& r) {
                                  return DataValue(QStringLiteral("%1 :: %2").arg(r.asString(QStringLiteral("TargetName")),
                                                                                  r.asString(QStringLiteral("AccountName"))));
                              }),
        DataField::calculated(QStringLiteral("Even"), FieldType::Boolean,
                              [](const DataRecord& r) { return DataValue(r.asInteger(QStringLiteral("Id")) % 2 == 0); },
                              true),
    });
    DataCursor c(tasks);
    c.appendRecord({1, "Blog", 1});
    c.appendRecord({2, "Diary", 2});
    // No account has the id 9. The lookup then reads as an empty text and does not fail.
    c.appendRecord({3, "Orphan", 9});
    EXPECT_EQ(c.asString(QStringLiteral("AccountName")), QString());
    c.first();
    EXPECT_EQ(c.asString(QStringLiteral("DisplayTargetName")), QStringLiteral("Blog :: Home"));

    // a stored calculation is filterable and follows edits
    c.setFilter(QStringLiteral("Even = True and AccountName = 'Work'"));
    c.setFiltered(true);
    // Row 2 is even and belongs to Work; row 1 fails both conditions and row 3 is odd with no
    // account.
    EXPECT_EQ(ids(c), (V{2}));
    c.setFiltered(false);
    ASSERT_TRUE(c.locate(QStringLiteral("Id"), 3));
    c.edit();
    c.setValue(QStringLiteral("Id"), 4);
    c.setValue(QStringLiteral("AccountId"), 2);
    // The refused write leaves the edit open, and the post below still stores the new Id and
    // AccountId. Row 3 becomes row 4 with account Work and so passes the filter.
    EXPECT_THROW(c.setValue(QStringLiteral("DisplayTargetName"), "x"), EDatabaseError);
    c.post();
    c.setFiltered(true);
    EXPECT_EQ(ids(c), (V{2, 4}));

    // the lookup follows changes of the other table
    DataCursor acc(accounts);
    ASSERT_TRUE(acc.locate(QStringLiteral("AccountId"), 2));
    acc.edit();
    acc.setValue(QStringLiteral("AccountName"), "Office");
    acc.post();
    // The filter still asks for 'Work', a name that no account has any more, so it has to go
    // before row 2 can be located.
    c.setFiltered(false);
    ASSERT_TRUE(c.locate(QStringLiteral("Id"), 2));
    EXPECT_EQ(c.asString(QStringLiteral("DisplayTargetName")), QStringLiteral("Diary :: Office"));
    c.setIndexFieldNames(QStringLiteral("DisplayTargetName"));
    // The sort runs over the computed texts "Blog :: Home", "Diary :: Office" and "Orphan ::
    // Office".
    EXPECT_EQ(ids(c), (V{1, 2, 4}));
}

// Counts single row notices apart from batch notices, and keeps the arguments of the last batch,
// so a test can tell which way a change was reported.
class CountingListener : public DataCursorListener {
public:
    void rowInserted(int, RowId) override { ++inserted; }
    void rowRemoved(int, RowId) override { ++removed; }
    void rowMoved(int, int, RowId) override { ++moved; }
    void rowChanged(int, RowId) override { ++changed; }
    void viewChanged(bool structural, const std::vector<RowId>& rows) override
    {
        ++batches;
        lastStructural = structural;
        lastRows = rows;
    }
    int inserted = 0, removed = 0, moved = 0, changed = 0, batches = 0;
    bool lastStructural = false;
    std::vector<RowId> lastRows;
};

TEST(BatchedNotification, DisabledControlsGiveOneNoticeAtTheEnd)
{
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    CountingListener l;
    c.addListener(&l);

    c.disableControls();
    // The calls nest: two disables need two enables, and the first enable must stay silent.
    c.disableControls();
    for (c.first(); !c.eof(); c.next()) {
        c.edit();
        c.setValue(QStringLiteral("Flag"), true);
        c.post();
    }
    c.enableControls();
    EXPECT_EQ(l.batches, 0);
    c.enableControls();
    EXPECT_EQ(l.changed, 0);
    ASSERT_EQ(l.batches, 1);
    EXPECT_FALSE(l.lastStructural); // values only: the views keep their rows
    // Rows 1, 3 and 5 had Flag set already and are listed all the same; a posted row counts even
    // when its value stays equal.
    EXPECT_EQ(l.lastRows.size(), 6u);

    c.disableControls();
    c.appendRecord({7, 0, "new"});
    c.enableControls();
    EXPECT_EQ(l.batches, 2);
    EXPECT_TRUE(l.lastStructural);
    // The new row is reported through the structural batch and not a second time as an insert.
    EXPECT_EQ(l.inserted, 0);

    // with controls on, single rows are told one by one
    c.setIndexFieldNames(QStringLiteral("Name"));
    // Read after the new sort order is set, because that may send a batch notice of its own.
    const int batches = l.batches;
    ASSERT_TRUE(c.locate(QStringLiteral("Id"), 7));
    c.edit();
    c.setValue(QStringLiteral("Name"), "Aaa");
    c.post();
    // "Aaa" takes the row to the front. One post gives both a move and a change, since the
    // position and the value differ.
    EXPECT_EQ(l.moved, 1);
    EXPECT_EQ(l.changed, 1);
    c.deleteRecord();
    EXPECT_EQ(l.removed, 1);
    EXPECT_EQ(l.batches, batches);
    // The listener is declared after the cursor and destroyed before it, so it has to be taken off
    // while both exist.
    c.removeListener(&l);
}

} // namespace
