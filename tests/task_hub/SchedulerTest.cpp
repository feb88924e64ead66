// The scheduled-publishing thread over a real job store: the minute timer from an injected clock, the
// enabled flag, the schedule table's writes and due rows, the hand-over to clients on the thread, and a
// failing hand-over shown on the main thread.
#include "core/db/DbTestSupport.h"
#include "task_hub/PvJScheduler.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

using namespace pvtest;

namespace {

const pv::TDateTime kDay = pv::EncodeDate(2026, 5, 6);

pv::TDateTime at(int hour, int minute, int second = 0)
{
    return kDay + pv::EncodeTime(hour, minute, second, 0);
}

// Turns the main thread's event loop until pred holds; false after a generous deadline.
bool waitFor(const std::function<bool()>& pred)
{
    // The deadline is 20 seconds. The condition is tested before the deadline, so one that already
    // holds returns without turning the loop.
    QDeadlineTimer deadline(20000);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Work queued for the main thread, such as a failure report from the scheduler, runs only
        // while events are processed; sleeping alone would never deliver it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The tests drive the scheduler by hand: Tick stands for the minute timer, and once Active is set
// it signals the thread, which looks for due rows and passes them to the clients. SignalCount and
// WakeUpCount expose both ends of that path. Clients reach the scheduler through the global
// PvJScheduler, and the clock is shared by the whole process.
class Scheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->DBInfo();
        // The clock reads the fixture's atomic value, so a test can move time by assigning to now
        // while the scheduler's thread is running.
        TPvJScheduler::SetClock([this] { return now.load(); });
    }
    void TearDown() override
    {
        // The global is emptied before the destructor runs, so nobody finds a scheduler that is
        // being destroyed. The clock and the handler are cleared only afterwards, because the
        // scheduler may use them until it is gone.
        delete std::exchange(PvJScheduler, nullptr);
        TPvJScheduler::SetClock({});
        TPvJScheduler::SetExceptionHandler({});
    }

    // Call this once per test at most: a second call would overwrite the pointer, and TearDown
    // would delete only the newer scheduler.
    TPvJScheduler& make()
    {
        PvJScheduler = new TPvJScheduler();
        return *PvJScheduler;
    }

    // This reads the database file itself rather than the scheduler's table, so a test can compare
    // the two. Each row comes back as text with its columns parted by a bar, such as
    // 7|0|2026-05-06T08:30 and so on.
    QStringList storedRows() const
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJST_TASK_ID, PQZJST_TASK_TYPE, PQZJST_DATETIME "
                                                           "from PV_QZJ_SCHEDULED_TASK order by PQZJST_TASK_ID, PQZJST_TASK_TYPE"));
    }

    // Rows are written as id/type@time in table order, for example "9/3@09:00 local". A negative
    // row id marks a task that lives in memory only.
    static QString rows(const TdmScheduledTask& data)
    {
        QStringList out;
        for (const TdmScheduledTask::Row& r : data.Rows())
            out << QStringLiteral("%1/%2@%3%4").arg(r.TaskId).arg(r.TaskType).arg(pv::FormatDateTime(QStringLiteral("hh:nn"), r.DateTime),
                                                                              r.Id < 0 ? QStringLiteral(" local") : QString());
        return out.join(QStringLiteral(", "));
    }

    // Members are destroyed in reverse order, so the database file outlives the task and the store
    // opened on it.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskDBInfo> store;
    std::atomic<pv::TDateTime> now{at(10, 15, 42)};
};

TEST(SchedulerTimer, FirstIntervalRunsToTheNextWholeMinute)
{
    // The interval counts whole seconds and ignores milliseconds: at second 42 it is (60 - 42) *
    // 1000 = 18000, with or without the 999 ms. At second 0 it is a full minute, never zero.
    const struct {
        int second, msec, expected;
    } cases[] = {
        {42, 0, 18000}, {42, 999, 18000}, {0, 0, 60000}, {0, 500, 60000}, {1, 0, 59000}, {59, 999, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPvJScheduler::FirstInterval(kDay + pv::EncodeTime(10, 15, c.second, c.msec)), c.expected)
            << c.second << "." << c.msec;
}

TEST_F(Scheduler, TimerStartsAtTheNextMinuteThenEveryMinuteAndWakesOnlyWhenEnabled)
{
    TPvJScheduler& s = make();
    EXPECT_EQ(s.TimerInterval(), 18000);
    // The first tick ends the short run-up to the whole minute, and the interval changes even
    // though the scheduler is not active yet.
    s.Tick();
    EXPECT_EQ(s.TimerInterval(), 60000);
    s.Tick();
    EXPECT_EQ(s.SignalCount(), 0u) << "ticks before the enabled flag must not wake the thread";
    EXPECT_EQ(s.WakeUpCount(), 0u);

    s.Active = true;
    s.Tick();
    EXPECT_EQ(s.TimerInterval(), 60000);
    // The signal is already counted when Tick returns, whereas the wake-up is counted on the
    // thread and has to be waited for.
    EXPECT_EQ(s.SignalCount(), 1u);
    ASSERT_TRUE(waitFor([&] { return s.WakeUpCount() == 1; }));
}

TEST_F(Scheduler, SetTaskWritesTheStoreAndKeepsTimeOrder)
{
    TPvJScheduler& s = make();
    s.LoadTasks(task.get());
    // The fields are task id, type, whether to write it to the store, and time.
    s.SetTask({7, 0, true, at(12, 0)});
    s.SetTask({8, 0, true, at(11, 0)});
    s.SetTask({9, 3, false, at(9, 0)});  // kept in memory only
    EXPECT_EQ(rows(s.Data()), "9/3@09:00 local, 8/0@11:00, 7/0@12:00");
    EXPECT_EQ(storedRows().size(), 2);

    // Known task moved: updated, not added twice.
    s.SetTask({7, 0, true, at(8, 30)});
    EXPECT_EQ(rows(s.Data()), "7/0@08:30, 9/3@09:00 local, 8/0@11:00");
    ASSERT_EQ(storedRows().size(), 2);
    EXPECT_TRUE(storedRows()[0].startsWith("7|0|2026-05-06T08:30")) << storedRows()[0].toStdString();

    // "Not set" for an unknown task changes nothing; for a known one removes it everywhere.
    s.SetTask({99, 0, true, pv::kDateTimeNotSet});
    EXPECT_EQ(rows(s.Data()), "7/0@08:30, 9/3@09:00 local, 8/0@11:00");
    s.SetTask({8, 0, true, pv::kDateTimeNotSet});
    EXPECT_EQ(rows(s.Data()), "7/0@08:30, 9/3@09:00 local");
    EXPECT_EQ(storedRows().size(), 1);
    s.DeleteTask(7, 0);
    s.DeleteTask(7, 0); // already gone: nothing
    EXPECT_EQ(rows(s.Data()), "9/3@09:00 local");
    EXPECT_TRUE(storedRows().isEmpty());

    // A fresh load reads what the store holds (the local task is not there).
    s.SetTask({5, 0, true, at(10, 0)});
    // This second scheduler is not put into the global, so it shares only the stored rows with the
    // first.
    TPvJScheduler other;
    other.LoadTasks(store);
    EXPECT_EQ(rows(other.Data()), "5/0@10:00");
}

TEST_F(Scheduler, LocalIdsCountDownForTheWholeProcess)
{
    // The counter is shared by the process and other tests may already have used it, so only the
    // sign and the step can be checked.
    const std::int32_t first = TdmScheduledTask::NextLocalId();
    EXPECT_LT(first, 0);
    EXPECT_EQ(TdmScheduledTask::NextLocalId(), first - 1);
}

TEST_F(Scheduler, DueRowsUpToNowInTimeOrderOnlyTypeZeroListed)
{
    TdmScheduledTask data;
    data.LoadTasks(store);
    TPvJScheduleTaskInfoArray list{{0, 123, 0, 1.0}}; // emptied first
    EXPECT_FALSE(data.GetDueTasks(at(10, 0), list));
    EXPECT_TRUE(list.isEmpty());

    data.SetTask({1, 0, true, at(10, 0)});
    data.SetTask({2, 1, true, at(9, 0)});
    data.SetTask({3, 0, false, at(10, 1)});
    data.SetTask({4, 0, true, at(11, 0)});
    // The result and the list answer different questions. At 09:00 only row 2 is due, and its type
    // 1 gives true with an empty list. The limit is inclusive, so row 1 is handed over at exactly
    // 10:00, and the memory-only row 3 is listed like a stored one.
    const struct {
        pv::TDateTime now;
        bool due;
        QList<std::int32_t> ids;
    } cases[] = {
        {at(8, 59), false, {}},
        {at(9, 0), true, {}}, // a due row of another type: due, but nothing to hand over
        {at(10, 0), true, {1}},
        {at(10, 30), true, {1, 3}},
        {at(12, 0), true, {1, 3, 4}},
    };
    for (const auto& c : cases) {
        QList<std::int32_t> ids;
        EXPECT_EQ(data.GetDueTasks(c.now, list), c.due) << pv::FormatDateTime(QStringLiteral("hh:nn"), c.now).toStdString();
        for (const TPvJScheduleTaskInfoRec& r : list) {
            ids << r.TaskId;
            EXPECT_EQ(r.TaskType, 0);
            EXPECT_EQ(r.Reserved, 0);
        }
        EXPECT_EQ(ids, c.ids) << pv::FormatDateTime(QStringLiteral("hh:nn"), c.now).toStdString();
    }
    // Rows stay until their client removes them.
    EXPECT_EQ(data.Rows().size(), 4u);
}

TEST_F(Scheduler, StoreFailureReachesTheCallerAndLeavesTheTable)
{
    TdmScheduledTask data;
    data.LoadTasks(store);
    data.SetTask({1, 0, true, at(10, 0)});
    // Signing out makes the store refuse further writes. A change that fails there must throw and
    // leave the table as it was, or memory and store would drift apart.
    task->SignOut(file.path());
    EXPECT_THROW(data.SetTask({2, 0, true, at(11, 0)}), pv::Exception);
    EXPECT_THROW(data.DeleteTask(1, 0), pv::Exception);
    EXPECT_EQ(data.Rows().size(), 1u);
}

TEST_F(Scheduler, ThreadHandsDueJobsToClientsOfKindZeroAndTwo)
{
    TPvJScheduler& s = make();
    s.LoadTasks(task.get());
    struct Seen {
        std::mutex lock;
        QList<std::int32_t> ids;
        std::atomic<int> calls{0};
        Qt::HANDLE thread = nullptr;
    };
    Seen kind0, kind1, kind2;
    // The handler keeps a reference to its Seen, which must therefore outlive the client; the
    // declaration order here ensures that.
    auto client = [](std::uint16_t kind, Seen& seen) {
        auto c = std::make_unique<TPvJSchedulerClient>(kind);
        c->OnDueTasks = [&seen](const TPvJScheduleTaskInfoArray& tasks) {
            std::lock_guard guard(seen.lock);
            for (const TPvJScheduleTaskInfoRec& t : tasks)
                seen.ids << t.TaskId;
            seen.thread = QThread::currentThreadId();
            // The count goes up last, so a main thread that sees it change knows the ids and the
            // thread handle are already written.
            ++seen.calls;
        };
        return c;
    };
    auto c0 = client(0, kind0);
    auto c1 = client(1, kind1);
    auto c2 = client(2, kind2);
    // This client has the right kind but no handler, so the hand-over has to pass over it.
    TPvJSchedulerClient noHandler(0);

    // Only a row of another type is due: the clients hear nothing.
    c0->SetSchedule(50, 4, true, at(10, 0));
    s.Active = true;
    s.Wake();
    ASSERT_TRUE(waitFor([&] { return s.WakeUpCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return s.SignalCount() == 1; }));

    c0->SetSchedule(41, 0, true, at(10, 15));
    c0->SetSchedule(42, 0, true, at(10, 20)); // not yet due
    // The clock still stands at 10:15:42, so job 41 is due and job 42 is not.
    s.Tick();
    ASSERT_TRUE(waitFor([&] { return kind0.calls == 1 && kind2.calls == 1; }));
    {
        std::lock_guard guard(kind0.lock);
        EXPECT_EQ(kind0.ids, QList<std::int32_t>({41}));
        // Handlers run on the scheduler's thread, not on the main thread, so whatever they touch
        // needs its own locking.
        EXPECT_NE(kind0.thread, QThread::currentThreadId());
    }
    EXPECT_EQ(kind1.calls, 0);

    // The client takes its job off the table; the next minute hands the later one.
    c0->DeleteTask(41, 0);
    c2.reset(); // a destroyed client is no longer called
    now = at(10, 21);
    // The earlier round has to be counted before the next tick, so the two rounds stay apart.
    ASSERT_TRUE(waitFor([&] { return s.WakeUpCount() == 2; }));
    s.Tick();
    ASSERT_TRUE(waitFor([&] { return kind0.calls == 2; }));
    std::lock_guard guard(kind0.lock);
    // The ids add up over both calls. Had job 41 not been deleted, it would appear a second time
    // here.
    EXPECT_EQ(kind0.ids, QList<std::int32_t>({41, 42}));
    EXPECT_EQ(kind2.calls, 1);
    EXPECT_EQ(kind1.calls, 0);
    EXPECT_EQ(storedRows().size(), 2) << "rows 42 and type 4 stay stored until taken";
}

TEST_F(Scheduler, FailingHandOverIsShownOnTheMainThreadAndTheThreadGoesOn)
{
    TPvJScheduler& s = make();
    s.LoadTasks(task.get());
    QStringList shown;
    Qt::HANDLE shownOn = nullptr;
    // The handler runs on the main thread inside waitFor, so the list needs no lock.
    TPvJScheduler::SetExceptionHandler([&](const QString& text) {
        shown << text;
        shownOn = QThread::currentThreadId();
    });
    std::atomic<int> calls{0};
    TPvJSchedulerClient client(0);
    // Only the first call throws. The row is never deleted, so the next tick hands it over again
    // and reaches the normal path.
    client.OnDueTasks = [&](const TPvJScheduleTaskInfoArray&) {
        if (++calls == 1)
            throw pv::EConvertError(QStringLiteral("'x' is not a valid integer value"));
    };
    client.SetSchedule(7, 0, true, at(10, 0));
    s.Active = true;
    s.Tick();
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    // The text is the exception's class name, a colon and its message.
    EXPECT_EQ(shown, QStringList{"EConvertError: 'x' is not a valid integer value"});
    EXPECT_EQ(shownOn, QThread::currentThreadId());

    // The round is counted although its hand-over failed, which shows that the thread is still
    // running.
    ASSERT_TRUE(waitFor([&] { return s.WakeUpCount() == 1; }));
    s.Tick();
    ASSERT_TRUE(waitFor([&] { return calls == 2; }));
    // One more turn of the loop lets a wrongly queued second report arrive before the reports are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(Scheduler, ClientWritesThroughTheLoadedSchedulerOrStraightToTheStore)
{
    // No scheduler: the entry goes straight to the store.
    {
        TPvJSchedulerClient direct(0);
        direct.BindStore(store);
        direct.SetSchedule(3, 0, true, at(10, 0));
        EXPECT_EQ(storedRows().size(), 1);
        // Setting the same id and type again replaces the stored entry instead of adding another.
        direct.SetSchedule(3, 0, true, at(11, 0));
        EXPECT_EQ(storedRows().size(), 1);
    }
    // With a scheduler whose tasks are loaded: its table and the store alike.
    TPvJScheduler& s = make();
    TPvJSchedulerClient client(0);
    // The client has both a bound store and a loaded scheduler; the checks below show that its
    // changes then go through the scheduler's table.
    client.BindStore(store);
    s.LoadTasks(task.get());
    EXPECT_EQ(rows(s.Data()), "3/0@11:00");
    client.SetSchedule(4, 0, true, at(9, 0));
    client.SetSchedule(5, 0, false, at(9, 30));
    EXPECT_EQ(rows(s.Data()), "4/0@09:00, 5/0@09:30 local, 3/0@11:00");
    EXPECT_EQ(storedRows().size(), 2);
    // An entry can be removed by deleting it or by setting its time to "not set". Both clear the
    // table and the store, and the memory-only row 5 stays.
    client.DeleteTask(3, 0);
    client.SetSchedule(4, 0, true, pv::kDateTimeNotSet);
    EXPECT_EQ(rows(s.Data()), "5/0@09:30 local");
    EXPECT_TRUE(storedRows().isEmpty());
}

} // namespace
