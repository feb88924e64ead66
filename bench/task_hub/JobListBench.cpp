// The job list at 10,000 stored jobs (a tenth scheduled), as the program meets it after sign-in.
// Figures (medians):
// - store_read_ms: the job store's read of every job with its schedule time;
// - load_tasks_ms: LoadTasks to live views (the store read, the table fill and the six views);
//   goal under 300 ms; fill_and_views_ms = load_tasks_ms less store_read_ms, goal under 15 ms;
//   views_live_ms is the part of it spent filtering the six views on their first read;
// - frame_first_screen_ms mode 0 / mode 1: the task-manager view made, filtered and painted once;
//   goal under 100 ms;
// - mode_switch_ms: a shown view switched between its two modes; goal under 2 ms;
// - status_change_ms: one job's new status stored, announced to an unfiltered observer and counted;
//   goal under 3 ms; status_store_ms is its store write timed alone.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"
#include "task_hub/framTaskManager.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kJobs = 10000;
constexpr int kRuns = 7;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void fill(const pv::IntfPtr<IPvQjDBTask>& db)
{
    const pv::TDateTime base = pv::EncodeDate(2027, 1, 4);
    for (int i = 0; i < kJobs; ++i) {
        TPvJQeTaskTaskInfoRec job;
        const bool scheduled = i % 10 == 0;
        // microblog jobs are kept only when scheduled
        job.TaskType = scheduled && i % 20 == 0 ? 300 : (i % 3 == 0 ? 101 : 100);
        job.ReferenceId = i + 1;
        job.SourceId = 1 + i % 500;
        job.TargetId = 1 + i % 7;
        job.TargetName = QStringLiteral("Blog %1").arg(job.TargetId);
        job.Description = QStringLiteral("Entry number %1 of the benchmark").arg(i);
        job.StartTime = base + i / 1440.0;
        job.Status = scheduled ? 5 : (i % 4 == 1 ? 2 : 1);
        TPvQjExecResultRec r;
        const std::int32_t id = db->DBInfo()->AddJob(job, QStringLiteral("ErrorType=0\r\n"), r);
        if (id <= 0)
            qFatal("job: %s", qPrintable(r.Message));
        if (scheduled)
            db->DBInfo()->AddScheduledTask({0, id, 0, job.StartTime}, r);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::loadTaskHubLibraries();
    pvtest::TempDatabase file;
    const pv::IntfPtr<IPvQjDBTask> db = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    if (db->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0)
        qFatal("sign-in failed");
    fill(db);

    std::vector<double> storeRead, load, fillViews, viewsLive;
    int listed = 0;
    for (int run = 0; run < kRuns; ++run) {
        TPvQjExecResultRec r;
        auto start = Clock::now();
        const auto stored = db->DBInfo()->LoadJobs(r);
        const double read = ms(Clock::now() - start);
        storeRead.push_back(read);
        TdmQeTaskTaskMaintenance jobs;
        start = Clock::now();
        jobs.LoadTasks(db);
        const auto filled = Clock::now();
        TPvJQeTaskCountsRec counts;
        jobs.GetTaskCounts(counts);
        const double whole = ms(Clock::now() - start);
        viewsLive.push_back(ms(Clock::now() - filled));
        load.push_back(whole);
        fillViews.push_back(whole - read);
        listed = counts.All;
        if (stored.size() < listed)
            qFatal("fewer stored than listed");
    }

    TdmQeTaskTaskMaintenance jobs;
    jobs.LoadTasks(db);
    std::vector<double> first[2];
    for (int run = 0; run < kRuns; ++run)
        for (std::uint8_t mode = 0; mode < 2; ++mode) {
            const auto start = Clock::now();
            auto frame = std::make_unique<TframTaskManager>(nullptr, jobs);
            frame->SetDisplayMode(mode);
            frame->resize(900, 600);
            frame->show();
            frame->repaint();
            first[mode].push_back(ms(Clock::now() - start));
        }

    TframTaskManager frame(nullptr, jobs);
    frame.SetDisplayMode(0);
    frame.resize(900, 600);
    frame.show();
    QApplication::processEvents();
    std::vector<double> switches;
    int rows[2] = {0, 0};
    for (int i = 0; i < 40; ++i) {
        const std::uint8_t mode = std::uint8_t(1 - i % 2);
        const auto start = Clock::now();
        frame.SetDisplayMode(mode);
        switches.push_back(ms(Clock::now() - start));
        rows[mode] = frame.RecordCount();
    }

    TPvJQeTaskStatusUpdateObserver* observer = jobs.CreateStatusObserver();
    int countReports = 0;
    observer->OnCountsChanged = [&countReports](const TPvJQeTaskCountsRec&) { ++countReports; };
    std::vector<double> changes, storeWrites;
    int changed = 0;
    for (std::int32_t jobId = 1; jobId <= kJobs && changed < 300; ++jobId) {
        TPvJQeTaskTaskInfoRec rec;
        if (!jobs.GetTaskByJobId(jobId, rec, true) || rec.Status != 4)
            continue;
        rec.TaskId = 500000 + jobId;
        rec.Status = 2;
        auto start = Clock::now();
        jobs.UpdateTaskStatus(rec);
        changes.push_back(ms(Clock::now() - start));
        TPvQjExecResultRec r;
        start = Clock::now();
        db->DBInfo()->UpdateJob(rec, QStringLiteral("ErrorType=0\r\n"), r);
        storeWrites.push_back(ms(Clock::now() - start));
        ++changed;
    }
    jobs.FreeStatusObserver(observer);

    std::printf("stored jobs: %d; listed: %d; mode 0 rows: %d; mode 1 rows: %d; status changes: %d (%d count reports)\n", kJobs,
                listed, rows[0], rows[1], changed, countReports);
    std::printf("store_read_ms median: %.2f\n", median(storeRead));
    std::printf("load_tasks_ms median: %.2f (goal under 300)\n", median(load));
    std::printf("fill_and_views_ms median: %.2f (goal under 15)\n", median(fillViews));
    std::printf("views_live_ms median: %.2f (the counts' first read of the filtered views)\n", median(viewsLive));
    std::printf("frame_first_screen_ms mode 0: %.2f, mode 1: %.2f (goal under 100)\n", median(first[0]), median(first[1]));
    std::printf("mode_switch_ms median: %.3f (goal under 2)\n", median(switches));
    std::printf("status_change_ms median: %.3f (goal under 3)\n", median(changes));
    std::printf("status_store_ms median: %.3f\n", median(storeWrites));
    return 0;
}
