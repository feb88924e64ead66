// The task-manager frame offscreen over a real job list: its grid, its modes, and the selected-row
// operations that cancel and delete jobs in the list and the store.
#include "TaskViewFixture.h"

#include "platform/Exception.h"
#include "platform/data/DataTableModel.h"
#include "task_hub/framTaskManager.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTableView>

using namespace pvtest;

namespace {

// Runs the task-manager frame on the fixture's job list and checks what the grid shows and what
// its operations do to the jobs. A test adds jobs, calls SetDisplayMode to choose which of them
// the grid lists, selects rows by job id and calls an operation of the frame. The outcome is then
// read from three sides: the grid's model, the job list, and the database file queried directly.
// The frame refers to the list, so it is built after the base set-up and released in TearDown.
class TaskManagerFrame : public TaskViewFixture {
protected:
    void SetUp() override
    {
        // Has to come first, since the frame below is built on *list.
        TaskViewFixture::SetUp();
        // The frame asks this function for its pictures. It notes each requested index and returns
        // a real pixmap, because the grid test expects a valid decoration.
        frame = std::make_unique<TframTaskManager>(nullptr, *list, [this](int index) {
            images.push_back(index);
            QPixmap picture(16, 16);
            picture.fill(Qt::red);
            return picture;
        });
        frame->resize(600, 300);
    }
    void TearDown() override { frame.reset(); }

    // Finds the grid row that shows a job, or -1 when the current mode does not list it. Grid rows
    // and table rows are numbered separately, so each grid row is first translated with rowId
    // before its job id is read from the table.
    int rowOf(std::int32_t jobId)
    {
        const pv::DataTable& t = frame->cxgdbbtblTaskManager->cursor().table();
        for (int row = 0; row < frame->cxgdbbtblTaskManager->rowCount(); ++row)
            if (t.value(frame->cxgdbbtblTaskManager->rowId(row), t.fieldIndex(QStringLiteral("PQZJNJ_ID"))).toInt() == jobId)
                return row;
        return -1;
    }
    // Replaces the selection with the rows of the given jobs. A job that is not in the grid fails
    // the test, but the assert leaves only this helper and the calling test goes on.
    void select(std::initializer_list<std::int32_t> jobIds)
    {
        QItemSelectionModel* selection = frame->cxgArticleList->selectionModel();
        selection->clearSelection();
        for (std::int32_t id : jobIds) {
            const int row = rowOf(id);
            ASSERT_GE(row, 0) << id;
            // Select adds to what is already selected, so the ids pile up, and Rows widens each
            // one from column 0 to the whole row.
            selection->select(frame->cxgdbbtblTaskManager->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Reads the stored jobs from the file itself, so a change made only in memory does not count.
    // Each row comes as type and reference id, such as "100|1", sorted by reference id.
    QStringList storedJobs()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID from PV_QZJ_QETASK_JOB order by 2"));
    }
    QStringList schedules()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJST_TASK_ID from PV_QZJ_SCHEDULED_TASK order by 1"));
    }

    // The picture indexes asked for so far, in order.
    std::vector<int> images;
    std::unique_ptr<TframTaskManager> frame;
};

TEST_F(TaskManagerFrame, TheGridShowsTheColumnsCaptionsAndStatusPictures)
{
    // The arguments of add are the job type, the reference id and the status: this is a job of
    // type 100 for entry 1 with status 4.
    const std::int32_t pending = add(100, 1, 4);
    const std::int32_t failed = add(101, 2, 2);
    const std::int32_t scheduled = add(103, 3, 5);
    frame->SetDisplayMode(0);
    pv::DataTableModel& model = *frame->cxgdbbtblTaskManager;
    QTableView& grid = *frame->cxgArticleList;

    ASSERT_EQ(model.columnCount(), 6);
    // Covers the four visible columns; the other two of the six are hidden, as checked below.
    const QStringList captions{QString(), QStringLiteral("Task"), QStringLiteral("Target"), QStringLiteral("Start Time")};
    for (int column = 0; column < captions.size(); ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), captions.at(column)) << column;
    EXPECT_TRUE(grid.isColumnHidden(4));
    EXPECT_TRUE(grid.isColumnHidden(5));
    EXPECT_EQ(grid.columnWidth(0), 37);
    EXPECT_FALSE(grid.showGrid());
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);

    // In terms of status: 4 gives picture 88, 2 gives 80 and 5 gives 98.
    const struct {
        std::int32_t job;
        int image;
        const char* text;
    } rows[] = {{pending, 88, "Pending"}, {failed, 80, "Fail"}, {scheduled, 98, "Scheduled"}};
    for (const auto& r : rows) {
        const int row = rowOf(r.job);
        ASSERT_GE(row, 0);
        // Cleared for each row, so that the comparison below proves one request with the right
        // index for this row alone.
        images.clear();
        EXPECT_TRUE(model.data(model.index(row, 0), Qt::DecorationRole).isValid());
        EXPECT_EQ(images, std::vector<int>{r.image}) << r.text;
        // The status column has no text of its own; the word for the status appears only in the
        // tooltip.
        EXPECT_FALSE(model.data(model.index(row, 0), Qt::DisplayRole).isValid());
        EXPECT_EQ(model.data(model.index(row, 0), Qt::ToolTipRole).toString(), QString::fromLatin1(r.text));
        EXPECT_FALSE(model.flags(model.index(row, 1)) & Qt::ItemIsEditable);
    }
    EXPECT_EQ(model.data(model.index(rowOf(pending), 1), Qt::DisplayRole).toString(), QStringLiteral("Job 1"));
    EXPECT_EQ(model.data(model.index(rowOf(pending), 2), Qt::DisplayRole).toString(), QStringLiteral("Blog 7 :: "));
    // Asks the mapping directly for two statuses that no row above has. Status 0 gives -1 in place
    // of an index.
    EXPECT_EQ(TframTaskManager::StatusImageIndex(0), -1);
    EXPECT_EQ(TframTaskManager::StatusImageIndex(7), 145);
}

// Of the five jobs each mode lists one. Mode 1 takes the type 300 job with status 5 and drops the
// two microblog jobs with status 4. Mode 0 takes the type 100 job and drops type 102, whose status
// 3 means succeeded.
TEST_F(TaskManagerFrame, ModeOneListsOnlyScheduledMicroblogJobsAndModeZeroNoMicroblogOrSucceededJob)
{
    const std::int32_t post = add(100, 1, 4);
    add(102, 2, 3);
    const std::int32_t status = add(300, 3, 5);
    add(300, 4, 4);
    add(301, 5, 4);
    std::vector<int> counts;
    // Set before the first mode change, so that its count is caught too.
    frame->OnRecordCountChanged = [&](QObject* sender, int count) {
        EXPECT_EQ(sender, frame.get());
        counts.push_back(count);
    };
    frame->SetDisplayMode(1);
    EXPECT_EQ(frame->cxgdbbtblTaskManager->rowCount(), 1);
    EXPECT_GE(rowOf(status), 0);
    // Guards back(), which needs a non-empty vector. Only the last count is compared, so a mode
    // change may report more than once.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 1);

    frame->SetDisplayMode(0);
    EXPECT_EQ(frame->cxgdbbtblTaskManager->rowCount(), 1);
    EXPECT_GE(rowOf(post), 0);
    EXPECT_TRUE(frame->HasTasks());
    EXPECT_EQ(counts.back(), 1);
}

// Only b has status 5, so there is one schedule row for three jobs. Deleting b and c must leave
// the single stored job "100|1" and no schedule.
TEST_F(TaskManagerFrame, DeleteSelectedTasksRemovesTheSelectedJobsWithTheirSchedules)
{
    const std::int32_t a = add(100, 1, 4);
    const std::int32_t b = add(101, 2, 5);
    const std::int32_t c = add(103, 3, 2);
    frame->SetDisplayMode(0);
    ASSERT_EQ(storedJobs().size(), 3);
    ASSERT_EQ(schedules().size(), 1);

    frame->cxgArticleList->clearSelection();
    frame->DeleteSelectedTasks(); // nothing selected: nothing happens
    EXPECT_EQ(frame->cxgdbbtblTaskManager->rowCount(), 3);
    EXPECT_EQ(storedJobs().size(), 3);

    select({b, c});
    EXPECT_EQ(frame->GetSelectedCount(), 2);
    frame->DeleteSelectedTasks();
    EXPECT_TRUE(listed(a));
    EXPECT_FALSE(listed(b));
    EXPECT_FALSE(listed(c));
    EXPECT_EQ(frame->GetSelectedCount(), 0);
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|1")});
    EXPECT_TRUE(schedules().isEmpty());
}

TEST_F(TaskManagerFrame, CancelSelectedTasksCancelsPendingJobsAndStopsRunningOnes)
{
    const std::int32_t pending = add(100, 1, 4);
    const std::int32_t running = add(101, 2, 1);
    // Left out of the selection, to show that a cancel stays within the selected rows.
    const std::int32_t untouched = add(103, 3, 4);
    frame->SetDisplayMode(0);
    select({pending, running});
    frame->CancelSelectedTasks();
    EXPECT_FALSE(listed(pending));
    // A running job does not vanish like the pending one: its status goes to 7 and the service is
    // asked to stop it.
    EXPECT_EQ(statusOf(running), 7);
    EXPECT_EQ(serviceCancels, std::vector<std::int32_t>{running});
    EXPECT_EQ(statusOf(untouched), 4);

    // Reaches the job already at status 7 as well, so afterwards nothing is listed or stored.
    frame->CancelAllTasks();
    EXPECT_FALSE(frame->HasTasks());
    EXPECT_TRUE(storedJobs().isEmpty());
}

TEST_F(TaskManagerFrame, SelectedRowsAnswerTheirJobs)
{
    const std::int32_t post = add(100, 1, 4);
    const std::int32_t comment = add(108, 2, 2);
    frame->SetDisplayMode(0);

    select({post});
    // The argument is a position within the selection, not a grid row or a job id.
    EXPECT_EQ(frame->GetSelectedReferenceId(0), 1);
    EXPECT_TRUE(frame->SelectionHasNoCommentTasks());
    TPvJQeTaskTaskInfoRec rec;
    frame->GetSelectedTaskInfo(0, rec);
    EXPECT_EQ(rec.JobId, post);
    EXPECT_EQ(rec.TaskType, 100);

    select({post, comment});
    // One comment job, here type 108, is enough to make the answer false, even next to a post.
    EXPECT_FALSE(frame->SelectionHasNoCommentTasks());
    EXPECT_EQ(frame->SelectedJobIds(), (QList<std::int32_t>{post, comment}));
    try {
        frame->GetSelectedTaskInfo(5, rec);
        // Reached only when the call above does not throw, although position 5 lies beyond the two
        // selected rows.
        ADD_FAILURE() << "no error";
    } catch (const pv::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Called from: UpdateTaskStatus\r\nError Details: "))) << e.message().toStdString();
    }
}

// Only the release of the right button may ask for the menu. The point handed over is in viewport
// coordinates, (12, 9) as sent, not the global position.
TEST_F(TaskManagerFrame, ARightButtonReleaseAsksForTheMenuAtThePoint)
{
    add(100, 1, 4);
    frame->SetDisplayMode(0);
    frame->show();
    std::vector<QPoint> popups;
    frame->OnContextPopup = [&](int x, int y) { popups.emplace_back(x, y); };
    QWidget* viewport = frame->cxgArticleList->viewport();
    const struct {
        Qt::MouseButton button;
        QEvent::Type type;
        bool popup;
    } cases[] = {{Qt::LeftButton, QEvent::MouseButtonRelease, false},
                 {Qt::RightButton, QEvent::MouseButtonPress, false},
                 {Qt::RightButton, QEvent::MouseButtonRelease, true}};
    for (const auto& c : cases) {
        popups.clear();
        // The last button argument is the set of buttons still held: on a release the button is
        // already up, so it is empty.
        QMouseEvent event(c.type, QPointF(12, 9), viewport->mapToGlobal(QPointF(12, 9)), c.button,
                          c.type == QEvent::MouseButtonRelease ? Qt::NoButton : c.button, Qt::NoModifier);
        // sendEvent delivers before it returns, so the result can be checked at once without
        // running an event loop.
        QApplication::sendEvent(viewport, &event);
        EXPECT_EQ(popups.size(), c.popup ? 1u : 0u) << int(c.button) << " " << int(c.type);
        if (c.popup && !popups.empty())
            EXPECT_EQ(popups.front(), QPoint(12, 9));
    }
}

} // namespace
