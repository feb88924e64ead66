// 1,000 microblog publish completions reach the hub from five library threads at once, as the bound
// microblog manager raises them; the hub finds each job, stores the published post, moves the job and
// tells the alerts and forms.
// Figures:
// - round_trip_ms: one completion as a library thread sees it, from its call into the hub until the
//   main thread has handled it (it waits behind the other four threads' completions);
// - main_ms: the main thread's time per completion (all 1,000 over the wall time they took);
// - store_writes_ms: the two store writes of a completion timed alone on the same database in the
//   same run (the post row and the job row);
// - job_removal_ms: the finished job's removal from the store, timed alone likewise;
// - hub_own_ms: main_ms less the median of store_writes_ms. The goal: under 1 ms.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCompletions = 1000;
constexpr int kThreads = 5;
constexpr std::int32_t kAccount = 41;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class Host : public IPvJQeTaskMicroBlogHost {
public:
    pv::IntfPtr<IPvQjDBTask> db;
    bool HasNotesModule() override { return true; }
    bool HasAccountData() override { return true; }
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        TPvQjExecResultRec r;
        return db->MicroBlogAccount()->GetAccount(id, QString(), a, r);
    }
};

struct Job {
    std::int32_t noteId = 0;
    std::int32_t rowId = 0;
    TPvJQeTaskTaskInfoRec rec;
};

Job makeJob(const pv::IntfPtr<IPvQjDBTask>& db, int i)
{
    Job j;
    TPvQjNoteInfoRec note;
    note.Content = QStringLiteral("status %1").arg(i);
    TPvQjExecResultRec r;
    j.noteId = db->Note()->AddNote(note, r);
    TPvLkMicroBlogPostRec row;
    row.NoteId = j.noteId;
    row.AccountId = kAccount;
    row.PostType = 2;
    row.PostStatus = 2;
    j.rowId = db->MicroBlogAccount()->SavePost(row, 0, r);
    if (r.Failed)
        qFatal("post row: %s", qPrintable(r.Message));
    j.rec.TaskType = 300;
    j.rec.TaskId = 100000 + i;
    j.rec.ReferenceId = j.rowId;
    j.rec.SourceId = j.noteId;
    j.rec.TargetId = kAccount;
    j.rec.TargetName = QStringLiteral("Mine");
    j.rec.Description = note.Content;
    j.rec.Status = 1;
    return j;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv); // the hub's alerts are widgets
    pvtest::loadTaskHubLibraries();
    pvtest::TempDatabase file;
    const pv::IntfPtr<IPvQjDBTask> db = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    if (db->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0)
        qFatal("sign-in failed");
    pvtest::execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) "
                                  "values (?, 'u1', 'Mine', 'me', 'Me', 'pw', 2, 'x')"),
                   {kAccount});
    Host host;
    host.db = db;
    TdmQeTaskManager hub;
    // alerts are counted, not drawn: a popup per completion is the alert module's cost, not the hub's
    int alerts = 0;
    hub.DesktopAlert().SetPresenter([&alerts](const TPvQjAlertInfoRec&) { ++alerts; });
    hub.SetMicroBlogHost(&host);
    hub.SetDatabaseToken(token, QString());
    hub.LoadJobs(db);

    // The two store writes alone, on jobs of their own.
    std::vector<double> writes;
    std::vector<double> removals;
    for (int i = 0; i < kCompletions; ++i) {
        Job j = makeJob(db, kCompletions + i);
        TPvQjExecResultRec r;
        const std::int32_t jobId = db->DBInfo()->AddJob(j.rec, QString(), r);
        j.rec.JobId = jobId;
        TPvLkMicroBlogPostRec post;
        post.PostId = j.rowId;
        post.ServerPostId = QStringLiteral("w%1").arg(i);
        post.NoteId = j.noteId;
        post.AccountId = kAccount;
        post.PostType = 2;
        post.PostStatus = -1;
        post.PostHTMLContent = QStringLiteral("status");
        const auto start = Clock::now();
        db->MicroBlogAccount()->SavePost(post, 0, r);
        j.rec.Status = 3;
        db->DBInfo()->UpdateJob(j.rec, QString(), r);
        writes.push_back(ms(Clock::now() - start));
        // the job list removes a finished job from the store as well
        const auto removeStart = Clock::now();
        db->DBInfo()->DeleteJob(j.rec.ReferenceId, j.rec.TaskType, r);
        removals.push_back(ms(Clock::now() - removeStart));
    }

    std::vector<Job> jobs;
    for (int i = 0; i < kCompletions; ++i) {
        jobs.push_back(makeJob(db, i));
        jobs.back().rec.SpecializeData = new TPvJQeTaskPublishMicrologPostDataInfo;
        hub.TaskMaintenance().AddTask(jobs.back().rec);
    }
    const TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec> raise = hub.MicroBlogManager()->GetOnPublishStatusComplete();
    std::vector<double> roundTrips(kCompletions);
    std::atomic<int> done{0};
    const auto wallStart = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < kCompletions; i += kThreads) {
                TPvLkMicroBlogPublishStatusCompleteRec rec;
                rec.TaskAction.TaskID = jobs[size_t(i)].rec.TaskId;
                rec.AccountID = kAccount;
                rec.Mode = 1;
                rec.Status.Id = QStringLiteral("p%1").arg(i);
                rec.Status.Text = QStringLiteral("status %1").arg(i);
                const auto start = Clock::now();
                raise(rec);
                roundTrips[size_t(i)] = ms(Clock::now() - start);
                ++done;
            }
        });
    while (done.load() < kCompletions)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double wall = ms(Clock::now() - wallStart);
    for (auto& t : threads)
        t.join();
    TPvJQeTaskCountsRec counts;
    hub.TaskMaintenance().GetTaskCounts(counts);
    const double mainMs = wall / kCompletions;
    std::printf("completions: %d from %d threads; jobs left listed: %d; alerts: %d\n", kCompletions, kThreads, int(counts.All), alerts);
    std::printf("round_trip_ms median: %.3f\n", median(roundTrips));
    std::printf("main_ms per completion: %.3f\n", mainMs);
    std::printf("store_writes_ms median: %.3f\n", median(writes));
    std::printf("job_removal_ms median: %.3f\n", median(removals));
    std::printf("hub_own_ms: %.3f (goal under 1 ms)\n", mainMs - median(writes));
    std::printf("hub_own_ms less the job's removal: %.3f\n", mainMs - median(writes) - median(removals));
    return 0;
}
