// The table and tree models follow their cursor row by row; checked by Qt's model tester
// and against a model built afresh after every step.
#include "DataFixtures.h"

#include "platform/data/DataTableModel.h"
#include "platform/data/DataTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

using namespace pv;

namespace {

// Collects the model tester's complaints instead of printing them.
class TesterLog {
public:
    // A Qt message handler is a plain function pointer without an object, so the previous handler
    // and the collected texts are static. Only one TesterLog may live at a time: a second would
    // store this handler as the previous one and clear the list.
    TesterLog() { s_previous = qInstallMessageHandler(&TesterLog::handler); s_failures.clear(); }
    ~TesterLog() { qInstallMessageHandler(s_previous); }
    static const QStringList& failures() { return s_failures; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Debug messages are dropped, and so are warnings that match neither test; nothing is
        // passed on to the previous handler. A message context may carry a null category, which is
        // read as an empty one.
        if (type != QtDebugMsg && (QByteArray(context.category ? context.category : "") == "qt.modeltest" || message.contains(QLatin1String("FAIL"))))
            s_failures << message;
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_failures;
};

// Walks the tree depth first through column 0 and puts the children of a row in brackets after it.
// A root 10 with children 12 and 11, where 11 holds 13, gives "10(12 11(13))". A model without
// rows gives an empty text.
QString dumpTreeText(const QAbstractItemModel& m, const QModelIndex& parent = QModelIndex())
{
    QStringList parts;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        QString s = i.data(Qt::DisplayRole).toString();
        if (m.rowCount(i) > 0)
            s += QLatin1Char('(') + dumpTreeText(m, i) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

std::string dumpTree(const QAbstractItemModel& m)
{
    return dumpTreeText(m).toStdString();
}

// Joins columns 0 and 1 of the top level rows, such as "3/Carol 5/O'Brien", so both a wrong order
// and a stale value change the text.
std::string dumpRows(const QAbstractItemModel& m)
{
    QStringList parts;
    for (int r = 0; r < m.rowCount(); ++r)
        parts << m.index(r, 0).data().toString() + QLatin1Char('/') + m.index(r, 1).data().toString();
    return parts.join(QLatin1Char(' ')).toStdString();
}

// The rows appended to this table give three values and leave Selection out. It belongs to neither
// the tree nor the sort order, so an edit of it is a pure value change.
std::shared_ptr<DataTable> makeTreeTable()
{
    return DataTable::create({DataField("Id", FieldType::Integer), DataField("Pid", FieldType::Integer),
                              DataField("Name", FieldType::WideString, 20), DataField("Selection", FieldType::Boolean)});
}

// One cursor feeds the model while a second cursor on the same table makes the edits, so what the
// model learns has to come through the table. The log is declared first and therefore destroyed
// last, after the model and its tester.
TEST(TableModel, FollowsRowChangesWithoutReset)
{
    TesterLog log;
    auto table = pvtest::makePeopleTable();
    pvtest::fillPeople(*table);
    DataCursor c(table);
    c.setIndexFieldNames(QStringLiteral("Name"));
    // This lets every row through until an edit sets an Id to 99, which turns a plain edit into a
    // row leaving the view.
    c.setFilter(QStringLiteral("Id <> 99"));
    c.setFiltered(true);
    DataTableModel model(c, {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Flag")});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The fresh model reads the same cursor, with the same order and filter, so any difference
    // comes from the steps the long-lived model applied itself.
    auto check = [&](const char* step) {
        DataTableModel fresh(c, {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Flag")});
        EXPECT_EQ(dumpRows(model), dumpRows(fresh)) << step;
    };
    check("start");
    DataCursor other(table);
    other.appendRecord({7, 0, "Bea"});
    check("append");
    ASSERT_TRUE(other.locate(QStringLiteral("Id"), 1));
    other.edit();
    other.setValue(QStringLiteral("Name"), "Zed");
    other.post();
    check("move");
    // Amount is neither a column of the model nor part of the sort order, so the text has to stay
    // as it was.
    other.edit();
    other.setValue(QStringLiteral("Amount"), 1.5);
    other.post();
    check("value");
    other.edit();
    other.setValue(QStringLiteral("Id"), 99);
    other.post();
    check("leaves the filter");
    // The editing cursor has no filter, so it still stands on the row that left the other view and
    // can give it back its old Id.
    other.edit();
    other.setValue(QStringLiteral("Id"), 1);
    other.post();
    check("comes back");
    other.deleteRecord();
    check("delete");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);

    // check boxes post at once through the cursor
    model.setEditable(true);
    const QModelIndex flag = model.index(0, 2);
    EXPECT_TRUE(model.flags(flag) & Qt::ItemIsUserCheckable);
    const bool was = model.data(flag, Qt::CheckStateRole).toInt() == Qt::Checked;
    EXPECT_TRUE(model.setData(flag, was ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    // The value is read at the cursor's current record, so the cursor has to stand on the row that
    // was just checked.
    EXPECT_EQ(c.asBoolean(QStringLiteral("Flag")), !was);
    // A text that does not convert is refused, and the cursor must not be left in an open edit by
    // the attempt.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("not a number")));
    EXPECT_EQ(c.state(), DataCursor::State::Browse);

    // a batch of value changes is one dataChanged, a new filter one reset
    changes.clear();
    // Flag is not part of the sort order, so posting leaves the rows in place and next() reaches
    // each of them once.
    c.disableControls();
    for (c.first(); !c.eof(); c.next()) {
        c.edit();
        c.setValue(QStringLiteral("Flag"), true);
        c.post();
    }
    c.enableControls();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    // Row 1 is deleted and the batch set Flag everywhere, so rows 2 and 3 are the ones that pass.
    c.setFilter(QStringLiteral("Flag = True and Id < 4"));
    EXPECT_EQ(resets.count(), 1);
    check("filter");
    table->emptyTable();
    check("empty");
    EXPECT_EQ(model.rowCount(), 0);
    // The captions do not depend on rows and have to outlast the emptied table.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_TRUE(TesterLog::failures().isEmpty()) << TesterLog::failures().join(QLatin1Char('\n')).toStdString();
}

// Holds a small tree, sorted by Name, with its model and tester ready. Tests change rows through a
// cursor of their own or the fixture's, then compare the kept model with a fixed text or with
// fresh().
class TreeModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = makeTreeTable();
        // 10 Root, 11 and 12 under it, 13 under 11, 20 a second root.
        table->appendRow({10, 0, "Root"});
        // The names run against the ids, so 12 "A child" comes before 11 "B child" and the
        // expected texts tell Name order from Id order.
        table->appendRow({11, 10, "B child"});
        table->appendRow({12, 10, "A child"});
        table->appendRow({13, 11, "Grandchild"});
        table->appendRow({20, 0, "Other"});
        cursor = std::make_unique<DataCursor>(table);
        cursor->setIndexFieldNames(QStringLiteral("Name"));
        model = std::make_unique<DataTreeModel>(*cursor, QStringList{QStringLiteral("Id"), QStringLiteral("Name")});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        EXPECT_TRUE(TesterLog::failures().isEmpty()) << TesterLog::failures().join(QLatin1Char('\n')).toStdString();
    }
    // Builds a second model on the fixture's cursor, so it shares the current filter and order,
    // and drops it again once it is written out.
    std::string fresh() const
    {
        DataTreeModel m(*cursor, {QStringLiteral("Id"), QStringLiteral("Name")});
        return dumpTree(m);
    }
    // Works through its own cursor and leaves the position of the fixture's cursor out of it. A
    // failed ASSERT returns from this helper only; the calling test goes on.
    void edit(qint64 id, const char* field, const DataValue& v)
    {
        DataCursor c(table);
        ASSERT_TRUE(c.locate(QStringLiteral("Id"), id));
        c.edit();
        c.setValue(QString::fromLatin1(field), v);
        c.post();
    }

    // Members are destroyed in reverse order: the tester before its model, the model before its
    // cursor, and the log last. Moving one of them breaks that chain.
    TesterLog log;
    std::shared_ptr<DataTable> table;
    std::unique_ptr<DataCursor> cursor;
    std::unique_ptr<DataTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TreeModel, BuildsTheIdPidTreeInCursorOrder)
{
    EXPECT_EQ(dumpTree(*model), "20 10(12 11(13))");
    const QModelIndex grandchild = model->indexOf(table->findRow(QStringLiteral("Id"), {13}).value());
    ASSERT_TRUE(grandchild.isValid());
    EXPECT_EQ(grandchild.parent().data().toString(), QStringLiteral("11"));
    EXPECT_EQ(grandchild.parent().parent().data().toString(), QStringLiteral("10"));
}

TEST_F(TreeModel, FollowsSingleRowChangesWithoutReset)
{
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* expected;
    };
    // The steps build on each other, so a new one changes all expected texts after it. In "id
    // change" row 30 becomes 40: 31 still has Pid 30 and loses its parent, while 40 itself has Pid
    // 20, which was deleted before. Both stand at the top, sorted by Name as "New parent" and
    // "Waiting".
    const std::vector<Step> steps = {
        {"append a child", [&] { DataCursor(table).appendRecord({14, 10, "C child"}); }, "20 10(12 11(13) 14)"},
        {"orphans wait at the top", [&] { DataCursor(table).appendRecord({31, 30, "Waiting"}); }, "20 10(12 11(13) 14) 31"},
        {"a parent adopts its orphans", [&] { DataCursor(table).appendRecord({30, 20, "New parent"}); }, "20(30(31)) 10(12 11(13) 14)"},
        {"reparent", [&] { edit(11, "Pid", 20); }, "20(11(13) 30(31)) 10(12 14)"},
        {"reorder siblings", [&] { edit(12, "Name", "Z child"); }, "20(11(13) 30(31)) 10(14 12)"},
        {"value only", [&] { edit(12, "Selection", true); }, "20(11(13) 30(31)) 10(14 12)"},
        {"root moves among roots", [&] { edit(20, "Name", "Zulu"); }, "10(14 12) 20(11(13) 30(31))"},
        {"delete a parent: children go to the top", [&] {
             DataCursor c(table);
             ASSERT_TRUE(c.locate(QStringLiteral("Id"), 20));
             c.deleteRecord();
         }, "11(13) 30(31) 10(14 12)"},
        {"id change", [&] { edit(30, "Id", 40); }, "11(13) 40 10(14 12) 31"},
        {"pid to null", [&] { edit(13, "Pid", DataValue()); }, "11 13 40 10(14 12) 31"},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(dumpTree(*model), std::string(s.expected)) << s.what;
        // The fixed text would catch a mistake that the stepwise and the full build have in
        // common; the fresh model shows whether the two agree.
        EXPECT_EQ(dumpTree(*model), fresh()) << s.what;
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(TreeModel, ALoopOfParentsKeepsEveryRowVisible)
{
    // Now 10 points to 13, 13 to 11 and 11 to 10. None of them is a root, so a walk down from the
    // roots alone would lose all three and 12 with them.
    edit(10, "Pid", 13); // 13 is a grandchild of 10
    const std::string looped = dumpTree(*model);
    for (const char* id : {"10", "11", "12", "13", "20"})
        EXPECT_NE(looped.find(id), std::string::npos) << looped;
    // Where the loop is cut is left open: both builds must show every row, but they are not
    // compared with each other.
    const std::string rebuilt = fresh();
    for (const char* id : {"10", "11", "12", "13", "20"})
        EXPECT_NE(rebuilt.find(id), std::string::npos) << rebuilt;
    edit(10, "Pid", 0);
    EXPECT_EQ(dumpTree(*model), "20 10(12 11(13))");
}

TEST_F(TreeModel, FiltersBatchesAndRevertsRebuildConsistently)
{
    const int point = cursor->savePoint();
    // Without 11 in the view, 13 has no visible parent and goes to the top, where "Grandchild"
    // sorts before "Other" and "Root".
    cursor->setFilter(QStringLiteral("Id <> 11"));
    cursor->setFiltered(true);
    EXPECT_EQ(dumpTree(*model), "13 20 10(12)");
    edit(13, "Pid", 10); // the row moves under a visible parent
    EXPECT_EQ(dumpTree(*model), "20 10(12 13)");
    cursor->setFiltered(false);
    EXPECT_EQ(dumpTree(*model), fresh());

    cursor->disableControls();
    for (int i = 0; i < 5; ++i)
        cursor->appendRecord({100 + i, 12, QStringLiteral("n%1").arg(i)});
    cursor->enableControls();
    EXPECT_EQ(dumpTree(*model), fresh());
    EXPECT_EQ(model->rowCount(model->indexOf(table->findRow(QStringLiteral("Id"), {12}).value())), 5);

    // This takes back the five appended rows and the new Pid of 13. The filter is already off, so
    // the starting tree is expected.
    cursor->revertToSavePoint(point);
    EXPECT_EQ(dumpTree(*model), "20 10(12 11(13))");
}

TEST_F(TreeModel, RandomEditsMatchAFreshBuild)
{
    // The seed is fixed and the standard defines the sequence of this generator, so a failing step
    // number can be reached again.
    std::mt19937 rng(20240601u);
    // Gives 0 to n - 1. n must be above zero, which is why an empty view is sent to the append
    // branch below.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    DataCursor c(table);
    c.setIndexFieldNames(QStringLiteral("Pid;Id"));
    DataTableModel flat(c, {QStringLiteral("Id"), QStringLiteral("Name")});
    QAbstractItemModelTester flatTester(&flat, QAbstractItemModelTester::FailureReportingMode::Warning);
    auto change = [&]() {
        const int op = pick(10);
        if (op < 3 || c.isEmpty()) {
            // Ids run from 11 to 50 and may repeat. The parent is drawn from 10 to id - 1: for id
            // 11 that leaves 10, for id 15 it is 10 to 14.
            const int id = 11 + pick(40);
            c.appendRecord({id, 10 + pick(id - 10), QStringLiteral("r%1").arg(pick(100))});
        } else if (op < 4) {
            c.setPosition(pick(c.recordCount()));
            c.deleteRecord();
        } else {
            // parents always have smaller ids, so no loop forms and one tree shape is right
            c.setPosition(pick(c.recordCount()));
            const int id = static_cast<int>(c.asInteger(QStringLiteral("Id")));
            const int pid = static_cast<int>(c.asInteger(QStringLiteral("Pid")));
            c.edit();
            // Each choice keeps Pid below Id within the row. A new Id starts above both the old
            // Pid and 10, so a row with Pid 15 gets an Id from 16 to 65.
            const int which = pick(3);
            if (which == 0)
                c.setValue(QStringLiteral("Pid"), id > 10 ? 10 + pick(id - 10) : 0);
            else if (which == 1)
                c.setValue(QStringLiteral("Name"), QStringLiteral("r%1").arg(pick(100)));
            else
                c.setValue(QStringLiteral("Id"), std::max(pid, 10) + 1 + pick(50));
            c.post();
        }
    };
    for (int step = 0; step < 400; ++step) {
        const int kind = pick(20);
        if (kind == 0) {
            cursor->setFilter(QStringLiteral("Id > %1").arg(10 + pick(10)));
            cursor->setFiltered(pick(2) == 0);
        } else if (kind == 1) {
            // Each cursor is held back separately. The edits go through one of them, but both
            // views hear about them, and both models have to catch up from a batch of one to four
            // changes.
            cursor->disableControls();
            c.disableControls();
            for (int i = pick(4); i >= 0; --i)
                change();
            c.enableControls();
            cursor->enableControls();
        } else {
            change();
        }
        // ASSERT stops at the first difference, since each later step would start from a model
        // that is already wrong.
        ASSERT_EQ(dumpTree(*model), fresh()) << "step " << step;
        DataTableModel freshFlat(c, {QStringLiteral("Id"), QStringLiteral("Name")});
        ASSERT_EQ(dumpRows(flat), dumpRows(freshFlat)) << "step " << step;
    }
}

} // namespace
