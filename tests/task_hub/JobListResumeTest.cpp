// Starting listed jobs again over a real job store: which jobs a resume starts, the confirmation, the
// start information, the scheduler's due jobs through the list's window, and the removals and error
// texts views rely on.
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "platform/Exception.h"
#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

namespace jobresumetest {

// One fixed start time for scheduled jobs. The tests hand due entries to OnDueTasks themselves, so
// the clock need not reach it; what counts is that it is set, unlike kDateTimeNotSet.
const pv::TDateTime kLater = pv::EncodeDate(2026, 7, 8) + pv::EncodeTime(18, 45, 0, 0);

// What a start looked like at the moment OnStartTask ran. The publish data is copied by value,
// because the row's data object can be replaced or freed before the test looks at it.
struct Started {
    std::int32_t jobId;
    std::uint16_t type;
    std::thread::id thread;
    TPvJPublishBlogListInfoRec blogListInfo;
    TPvLkSelectedAlbumRec album;
};

class JobResume : public ::testing::Test {
protected:
    // The order matters: the sign-in opens the store before LoadTasks reads it, and the lookup,
    // start handler and report callback are in place before the list has jobs. A failed sign-in
    // returns with list still null, which TearDown allows for.
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        list = std::make_unique<TdmQeTaskTaskMaintenance>();
        // Stands in for the target lookup. The id in failingBlogList throws; an id that is in
        // neither place leaves info as it came, so a test that does not care about targets need
        // not fill blogLists.
        list->SetPublishBlogListInfoLookup([this](std::int32_t id, TPvJPublishBlogListInfoRec& info) {
            if (id == failingBlogList)
                throw pv::Exception(QStringLiteral("blog list %1 unreadable").arg(id));
            if (const auto it = blogLists.find(id); it != blogLists.end())
                info = it->second;
        });
        list->OnStartTask = [this](const TPvJQeTaskTaskInfoRec& r) {
            Started s{r.JobId, r.TaskType, std::this_thread::get_id(), {}, {}};
            // The cast gives null when the job has no data object or one of another class, as a
            // deletion or microblog job may; such a start is recorded with empty publish data.
            if (auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(r.SpecializeData)) {
                s.blogListInfo = publish->PublishBlogListInfo;
                s.album = publish->SelectedAlbum;
            }
            started.push_back(s);
        };
        // Collects the errors the list's window would report, so that a test can check that none
        // was raised.
        list->Window().setReportCallback([this](const QString&, const QString& message, int) { reported << message; });
        list->LoadTasks(task);
        observer = list->CreateStatusObserver();
        observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& r) { changed.push_back({r.JobId, r.Status}); };
        observer->OnTaskRemoved = [this](std::int32_t id) { removed.push_back(id); };
        observer->OnCountsChanged = [this](const TPvJQeTaskCountsRec& c) { lastCounts = c; };
    }
    // The observer goes back to the list that made it, so it is freed before the list. The check
    // also covers a test that has ended its session early and set observer to null.
    void TearDown() override
    {
        if (list && observer)
            list->FreeStatusObserver(observer);
        list.reset();
    }

    // A listed job: without a time it keeps the status, with one it is scheduled.
    std::int32_t add(std::uint16_t type, std::int32_t reference, std::uint8_t status, pv::TDateTime time = pv::kDateTimeNotSet,
                     std::int32_t target = 7)
    {
        // Ids are derived from the reference so that expected values can be read off: reference 2
        // gives TaskId 1002 and SourceId 502. Tests that check article ids or delete by source
        // rely on these offsets.
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        r.ReferenceId = reference;
        r.TaskId = 1000 + reference;
        r.Description = QStringLiteral("Job %1").arg(reference);
        r.SourceId = 500 + reference;
        r.TargetId = target;
        r.TargetName = QStringLiteral("Target");
        r.Status = status;
        r.StartTime = time;
        // As the request builders do: posts and pages carry their publish data (the row takes it).
        if (type >= 100 && type <= 104 && type != 102)
            r.SpecializeData = new TPvJQeTaskPublishBlogPostDataInfo;
        // AddTask writes the new job's id into the record, which is why it can be returned
        // afterwards.
        list->AddTask(r);
        return r.JobId;
    }

    // Ids in the order of their starts, repeats included, so one comparison checks both the order
    // and that no job started twice.
    std::vector<std::int32_t> startedIds() const
    {
        std::vector<std::int32_t> ids;
        for (const Started& s : started)
            ids.push_back(s.jobId);
        return ids;
    }

    // Reads the database file and not the list, so it shows what a later session would find. The
    // column holds the job id, as text.
    QStringList schedules()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJST_TASK_ID from PV_QZJ_SCHEDULED_TASK order by 1"));
    }

    // Main-thread deliveries up to a deadline; the check is on what arrived, never on the time.
    void waitFor(const std::function<bool()>& done)
    {
        // An upper bound of ten seconds. Running into it raises no failure here: the function just
        // returns, and the caller's next check fails on what did not arrive.
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // Declared before the store and the list, and therefore destroyed after them.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TdmQeTaskTaskMaintenance> list;
    TPvJQeTaskStatusUpdateObserver* observer = nullptr;
    std::map<std::int32_t, TPvJPublishBlogListInfoRec> blogLists;
    // No test uses a target of -1, so by default no lookup throws.
    std::int32_t failingBlogList = -1;
    std::vector<Started> started;
    std::vector<std::pair<std::int32_t, int>> changed;
    std::vector<std::int32_t> removed;
    TPvJQeTaskCountsRec lastCounts{};
    QStringList reported;
};

// Returns the message of a pv::Exception, or a marker text that no expected message matches when
// nothing was thrown. Other exception types pass through and fail the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const pv::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// ---- which listed jobs a resume starts

struct ResumeCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits only.
    const char* name;
    std::uint8_t status;
    // Gives the job a start time. Only the Scheduled case sets it, because add makes a job
    // scheduled through its time.
    bool scheduled;
    bool starts;
};

class ResumeByStatus : public JobResume, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeByStatus, OnlyJobsTheServiceDoesNotHoldStartAgain)
{
    const ResumeCase c = GetParam();
    const std::int32_t id = add(100, 1, c.status, c.scheduled ? kLater : pv::kDateTimeNotSet);
    // Drops whatever adding the job announced, so that the size check below counts only what the
    // resume itself tells.
    changed.clear();
    list->ResumeTask(id);
    if (!c.starts) {
        EXPECT_TRUE(started.empty());
        EXPECT_TRUE(changed.empty());
        return;
    }
    ASSERT_EQ(startedIds(), std::vector<std::int32_t>{id});
    // A resume by hand starts the job inside the call, on the caller's thread; no event loop has
    // to run first, unlike the due jobs further down.
    EXPECT_EQ(started[0].thread, std::this_thread::get_id());
    // Observers hear of the start at once; the row waits for the hub's report.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(id, 1));
    TPvJQeTaskTaskInfoRec listed;
    list->GetTaskByJobId(id, listed);
    EXPECT_EQ(listed.Status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ResumeByStatus,
                         ::testing::Values(ResumeCase{"None", 0, false, true}, ResumeCase{"Failed", 2, false, true},
                                           ResumeCase{"Pending", 4, false, true}, ResumeCase{"Aborted", 6, false, true},
                                           ResumeCase{"Canceled", 10, false, true}, ResumeCase{"Running", 1, false, false},
                                           ResumeCase{"Scheduled", 5, true, false}, ResumeCase{"Aborting", 7, false, false},
                                           ResumeCase{"Pinging", 8, false, false}, ResumeCase{"PublishedPinging", 3, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobResume, TheConfirmationSeesTheJobsAndADeclineStartsNothing)
{
    // The stored schedule time is set on purpose: the targets shown for confirmation must come
    // without it, which an unset time here could not prove.
    blogLists[7] = {7, QStringLiteral("Seven"), 0, kLater, {3, QStringLiteral("Album"), 7}};
    const std::int32_t a = add(100, 1, 4);
    const std::int32_t b = add(101, 2, 2);
    const std::int32_t running = add(100, 3, 1);
    // The decline comes first, so the second round also proves that a declined job can still be
    // resumed. The accepted round finds the same two jobs, as the first one changed nothing in
    // their rows.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        started.clear();
        TPvJPublishTargetInfoArray seenTargets;
        QList<std::int32_t> seenArticles;
        int asked = 0;
        list->SetConfirmRepublish([&](TPvJPublishTargetInfoArray& targets, TPvJPublishBlogListInfoArray& infos, const QList<std::int32_t>& articles) {
            ++asked;
            seenTargets = targets;
            seenArticles = articles;
            EXPECT_TRUE(infos.isEmpty());
            return answer;
        });
        list->ResumeTasks({a, running, b});
        EXPECT_EQ(asked, 1);
        // The running job with reference 3 would be article 503; it is filtered out before the
        // question, not after it. The other two keep the order of the call.
        EXPECT_EQ(seenArticles, (QList<std::int32_t>{501, 502}));
        // One target for each job to start, even though both jobs go to blog 7.
        ASSERT_EQ(seenTargets.size(), 2);
        for (const TPvJPublishTargetInfoRec& t : seenTargets) {
            EXPECT_EQ(t.TargetId, 7);
            EXPECT_EQ(t.TargetName, QStringLiteral("Seven"));
            EXPECT_EQ(t.IsMicroBlog, 0);
            EXPECT_FALSE(pv::isDateTimeSet(t.ScheduleTime)); // a resume publishes now
            EXPECT_EQ(t.SelectedAlbum.Id, 3);
        }
        EXPECT_EQ(startedIds(), answer ? (std::vector<std::int32_t>{a, b}) : std::vector<std::int32_t>{});
    }
    // Only running jobs: no question at all.
    int asked = 0;
    // Would accept if asked, and counts the call, so a question raised for an empty selection
    // shows up as a count above zero.
    list->SetConfirmRepublish([&](auto&, auto&, const auto&) { return ++asked > 0; });
    list->ResumeTasks({running});
    EXPECT_EQ(asked, 0);
}

TEST_F(JobResume, AStorageOnAnotherBlogListStartsWithThatBlogListsInfo)
{
    // An album of type 11 points to another blog list by its Id, here 21, so a second lookup
    // follows. An album of type 7, as blog 8 has, belongs to the target itself and needs none.
    blogLists[7] = {7, QStringLiteral("Seven"), 0, pv::kDateTimeNotSet, {21, QStringLiteral("Media blog"), 11}};
    // This list has an album of its own, Id 4. It must not replace the selected one: the job
    // starts with album 21 and only takes this list's blog-list info.
    blogLists[21] = {21, QStringLiteral("Media blog"), 0, pv::kDateTimeNotSet, {4, QStringLiteral("Photos"), 7}};
    blogLists[8] = {8, QStringLiteral("Eight"), 0, pv::kDateTimeNotSet, {5, QStringLiteral("Own album"), 7}};
    const std::int32_t onOther = add(100, 1, 4, pv::kDateTimeNotSet, 7);
    const std::int32_t own = add(103, 2, 2, pv::kDateTimeNotSet, 8);
    list->ResumeTasks({onOther, own});
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].album.Id, 21);
    EXPECT_EQ(started[0].album.Type, 11);
    EXPECT_EQ(started[0].blogListInfo.BlogId, 21);
    EXPECT_EQ(started[0].blogListInfo.Name, QStringLiteral("Media blog"));
    EXPECT_EQ(started[1].album.Id, 5);
    EXPECT_EQ(started[1].blogListInfo.BlogId, 0); // no storage elsewhere: no blog-list info
    // The row's own data object took them: the hub's re-run reads it.
    TPvJQeTaskTaskInfoRec listed;
    list->GetTaskByJobId(onOther, listed);
    // The start handler saw a record; this checks the object kept in the row. Had the lookup
    // filled only a copy, the start would look right and a later run would lack the storage.
    auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(listed.SpecializeData);
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(publish->PublishBlogListInfo.BlogId, 21);
    EXPECT_EQ(publish->SelectedAlbum.Id, 21);
}

struct ResumeErrorCase {
    const char* name;
    bool missingJob;
    const char* expected;
};

class ResumeErrors : public JobResume, public ::testing::WithParamInterface<ResumeErrorCase> {};

TEST_P(ResumeErrors, AFailureNamesItsStageAndStartsNothing)
{
    const ResumeErrorCase c = GetParam();
    blogLists[7] = {7, QStringLiteral("Seven"), 0, pv::kDateTimeNotSet, {21, QStringLiteral("Media"), 11}};
    const std::int32_t a = add(100, 1, 4);
    // Blog 7 itself stays readable and only the storage behind it, list 21, fails, so the error
    // comes from the second lookup.
    if (!c.missingJob)
        failingBlogList = 21;
    // The bad id stands second, after a job that could start. That job must not have started
    // either, so all ids are looked up before the first start. The counters follow from this:
    // JobCounter 1 of TotalJob 2 for the missing job, JobCounter 0 for the storage of the first
    // one.
    const QString error = errorOf([&] { list->ResumeTasks({a, c.missingJob ? 9999 : a}); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Called from: ResumeTasks\r\nError Details: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
    if (c.missingJob)
        EXPECT_TRUE(started.empty());
}

// Each failure runs twice, once for the detail text and once for the stage and counters, so a
// failing case tells which part of the message changed.
INSTANTIATE_TEST_SUITE_P(
    Stages, ResumeErrors,
    ::testing::Values(ResumeErrorCase{"MissingJob", true, "The specified task not found! JobId: 9999\r\n"},
                      ResumeErrorCase{"MissingJobStage", true, "(Callstack Id: 2; JobCounter: 1; TotalJob: 2)"},
                      ResumeErrorCase{"StorageLookup", false, "blog list 21 unreadable(GetBlogListInfo Error At: 4; ListCounter: 0)"},
                      ResumeErrorCase{"StorageLookupStage", false, "(Callstack Id: 9; JobCounter: 0; TotalJob: 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobResume, ThePendingJobsQuestionResumesBlogAndCommentJobsNeverMicroblog)
{
    const std::int32_t post = add(100, 1, 4);
    const std::int32_t comment = add(106, 2, 2);
    const std::int32_t deletion = add(102, 3, 4);
    add(300, 4, 4, pv::kDateTimeNotSet, 40);
    add(301, 5, 2, pv::kDateTimeNotSet, 40);
    const std::int32_t other = add(0, 6, 4);
    // Leaving out category 3 drops types 300 and 301. The job of type 0 belongs to none of the
    // categories named in this test, so it starts here and in the call below as well.
    list->ResumeTasksExceptCategories({3});
    EXPECT_EQ(startedIds(), (std::vector<std::int32_t>{post, comment, deletion, other}));
    started.clear();
    // The same jobs can start a second time because a start leaves the row's status alone until
    // the hub reports.
    list->ResumeTasksExceptCategories({1, 2});
    std::vector<std::uint16_t> types;
    for (const Started& s : started)
        types.push_back(s.type);
    EXPECT_EQ(types, (std::vector<std::uint16_t>{300, 301, 0}));
}

TEST_F(JobResume, WithoutAStartHandlerNothingIsAnnounced)
{
    list->OnStartTask = nullptr;
    const std::int32_t a = add(100, 1, 4);
    changed.clear();
    list->ResumeTask(a);
    EXPECT_TRUE(changed.empty());
}

// ---- the scheduler's due jobs

TEST_F(JobResume, DueJobsCrossToTheMainThreadAndStartOnce)
{
    blogLists[7] = {7, QStringLiteral("Seven"), 0, kLater, {21, QStringLiteral("Media"), 11}};
    blogLists[21] = {21, QStringLiteral("Media"), 0, pv::kDateTimeNotSet, {}};
    const std::int32_t post = add(100, 1, 5, kLater);
    const std::int32_t page = add(103, 2, 5, kLater);
    const std::int32_t status = add(300, 3, 5, kLater, 40);
    const std::int32_t running = add(101, 4, 5, kLater);
    // Added as scheduled first and set to running afterwards, so the job has a schedule entry
    // although it runs; adding it as running would leave no entry to check at the end.
    TPvJQeTaskTaskInfoRec r;
    list->GetTaskByJobId(running, r);
    r.Status = 1;
    list->UpdateTaskStatus(r);
    // An entry whose job is gone.
    TPvQjExecResultRec result;
    task->DBInfo()->AddScheduledTask({0, 9999, 0, kLater}, result);
    // Four jobs and the entry without a job.
    ASSERT_EQ(schedules().size(), 5);

    // The main thread only joins and handles no events meanwhile, so both due runs are waiting
    // before either is looked at. That makes the repeated entry a real duplicate and not a late
    // one.
    std::thread scheduler([&] {
        list->SchedulerClient().OnDueTasks({{0, post, 0, kLater}, {0, 9999, 0, kLater}, {0, running, 0, kLater}, {0, status, 0, kLater}, {0, page, 0, kLater}});
        // The same entries again before the main thread got to them: still one start each.
        list->SchedulerClient().OnDueTasks({{0, post, 0, kLater}});
    });
    scheduler.join();
    EXPECT_TRUE(started.empty()); // nothing starts on the scheduler thread
    waitFor([&] { return started.size() >= 3; });
    // One more round after the third start, so that a wrong fourth start would still be recorded
    // before the comparison.
    QCoreApplication::processEvents();
    // The order is that of the due entries, not of the job ids: the page was added before the
    // status but is due after it.
    EXPECT_EQ(startedIds(), (std::vector<std::int32_t>{post, status, page}));
    for (const Started& s : started)
        EXPECT_EQ(s.thread, std::this_thread::get_id());
    EXPECT_EQ(started[0].blogListInfo.BlogId, 21);
    EXPECT_EQ(started[0].album.Id, 21);
    // Started and missing jobs lose their entries; the running one keeps its own.
    EXPECT_EQ(schedules(), QStringList{QString::number(running)});
}

TEST_F(JobResume, AJobWhoseTargetCannotBeReadWhenDueFailsAndTheOtherDueJobsStart)
{
    blogLists[8] = {8, QStringLiteral("Eight"), 0, kLater, {}};
    failingBlogList = 7;
    const std::int32_t failing = add(100, 1, 5, kLater, 7);
    const std::int32_t fine = add(100, 2, 5, kLater, 8);
    QStringList failedStarts;
    // The reason is the bare message of the exception, without the stage text that ResumeTasks
    // puts around its errors.
    list->OnStartFailed = [&](const TPvJQeTaskTaskInfoRec& job, const QString& reason) {
        failedStarts << QStringLiteral("%1 %2").arg(job.JobId).arg(reason);
    };
    std::thread scheduler([&] { list->SchedulerClient().OnDueTasks({{0, failing, 0, kLater}, {0, fine, 0, kLater}}); });
    scheduler.join();
    // Waiting for the good job is enough, since the failing one stands before it in the due run.
    waitFor([&] { return !startedIds().empty(); });
    // the job that cannot start fails as a failed start does, with no box; the other one starts
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(failedStarts, QStringList{QStringLiteral("%1 blog list 7 unreadable").arg(failing)});
    EXPECT_EQ(startedIds(), std::vector<std::int32_t>{fine});
    TPvJQeTaskTaskInfoRec rec;
    ASSERT_TRUE(list->GetTaskByJobId(failing, rec, true));
    EXPECT_EQ(rec.Status, 2);
    // The failed job loses its entry too; otherwise the next minute would find it due again.
    EXPECT_TRUE(schedules().isEmpty()) << schedules().join(QLatin1Char(' ')).toStdString();
    // The handler refers to a local list that ends with this body, while the job list lives on
    // until TearDown.
    list->OnStartFailed = nullptr;
}

// ---- due starts that end or fail, and due runs inside a start

QString storedStatus(const QString& path, std::int32_t jobId)
{
    // Reads the stored status from the file, past the list in memory. A missing row gets its own
    // text, so it cannot be taken for a status.
    const QStringList rows = queryRowsOfFile(path, QStringLiteral("select PQZJNJ_STATUS from PV_QZJ_QETASK_JOB where PQZJNJ_ID = %1").arg(jobId));
    return rows.isEmpty() ? QStringLiteral("<gone>") : rows.first();
}

struct DueEndCase {
    const char* name;
    bool startFails;
    int listedAfterRestart; // the status the next session lists
};

// Found by the test framework through the parameter's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const DueEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class DueStartEnds : public JobResume, public ::testing::WithParamInterface<DueEndCase> {};

// Whatever happens once a due job is handed over, the next session finds it again: never Scheduled
// without a schedule entry, which nothing would ever start.
TEST_P(DueStartEnds, TheJobIsStoredRunningBeforeItsEntryGoesAndComesBackResumable)
{
    const DueEndCase c = GetParam();
    const std::int32_t id = add(100, 1, 5, kLater);
    ASSERT_EQ(schedules(), QStringList{QString::number(id)});
    QString storedAtStart;
    // Replaces the fixture's handler, so it has to record the start itself. The stored status is
    // read here, inside the start, because a later read could not tell whether it was written
    // before or after the hand-over.
    list->OnStartTask = [&](const TPvJQeTaskTaskInfoRec& r) {
        storedAtStart = storedStatus(file.path(), r.JobId);
        started.push_back({r.JobId, r.TaskType, std::this_thread::get_id(), {}, {}});
        if (c.startFails)
            throw pv::Exception(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(501) - no such entry"));
    };
    list->SchedulerClient().OnDueTasks({{0, id, 0, kLater}});
    waitFor([&] { return !started.empty(); });
    ASSERT_EQ(startedIds(), std::vector<std::int32_t>{id});
    EXPECT_EQ(storedAtStart, QStringLiteral("1"));
    EXPECT_TRUE(schedules().isEmpty());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();

    // The program ends here, before the service reported anything.
    list->FreeStatusObserver(observer);
    observer = nullptr;
    // The list is gone before the next one loads, so the new session can learn of the job only
    // from the store.
    list.reset();
    TdmQeTaskTaskMaintenance next;
    next.LoadTasks(task);
    TPvJQeTaskTaskInfoRec again;
    ASSERT_TRUE(next.GetTaskByJobId(id, again, true));
    // A job stored as running (1) has no service working on it after a restart and is listed as
    // pending (4); a failed one stays failed (2). Both count as waiting, and both are statuses
    // that a resume accepts.
    EXPECT_EQ(again.Status, c.listedAfterRestart);
    EXPECT_EQ(next.GetWaitingTaskCount(), 1);
    if (c.startFails) {
        ASSERT_NE(again.SpecializeData, nullptr);
        EXPECT_EQ(again.SpecializeData->BriefMessage, QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(501) - no such entry"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, DueStartEnds,
                         ::testing::Values(DueEndCase{"EndBeforeTheServiceReports", false, 4}, DueEndCase{"StartFails", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The minute's due run can come while an earlier due start turns the event loop: no job starts twice,
// and the failed one is a Failed job, not an error raised into the loop.
TEST_F(JobResume, ADueRunInsideAFailingStartStartsNoJobTwice)
{
    const std::int32_t first = add(100, 1, 5, kLater);
    const std::int32_t second = add(101, 2, 5, kLater);
    bool nested = false;
    list->OnStartTask = [&](const TPvJQeTaskTaskInfoRec& r) {
        started.push_back({r.JobId, r.TaskType, std::this_thread::get_id(), {}, {}});
        if (r.JobId != first)
            return;
        // Set before the inner run, so a wrong second start of the first job would not open
        // another run inside it and recurse.
        if (!nested) {
            nested = true;
            // The next minute: both entries are due again, the second one still stored.
            list->SchedulerClient().OnDueTasks({{0, first, 0, kLater}, {0, second, 0, kLater}});
            // Turns the event loop while the first start is still on the stack, until the inner
            // run has started the second job. Only then does the first one fail, and the outer run
            // goes on with an entry that is already served.
            waitFor([&] { return startedIds().size() >= 2; });
        }
        throw pv::Exception(QStringLiteral("the first job cannot start"));
    };
    list->SchedulerClient().OnDueTasks({{0, first, 0, kLater}, {0, second, 0, kLater}});
    waitFor([&] { return nested && startedIds().size() >= 2; });
    // Gives the rest of the outer run the chance to start the second job again, which the
    // comparison below would show.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(startedIds(), (std::vector<std::int32_t>{first, second}));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
    TPvJQeTaskTaskInfoRec failed;
    ASSERT_TRUE(list->GetTaskByJobId(first, failed, true));
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(failed.SpecializeData->BriefMessage, QStringLiteral("the first job cannot start"));
    EXPECT_EQ(storedStatus(file.path(), first), QStringLiteral("2"));
    EXPECT_TRUE(schedules().isEmpty());
}

// A start may replace the row's data object (a refresh) and turn the event loop before it fails; the
// announcement that follows carries the row's current object and says Failed, never In Progress.
TEST_F(JobResume, AFailedStartIsAnnouncedFailedWithTheRowsCurrentData)
{
    const std::int32_t id = add(100, 1, 4);
    // The pointer is kept for comparison only and never followed, as the object behind it may be
    // gone by then.
    std::vector<std::pair<int, const TPvJQeTaskSpecializeDataInfo*>> heard;
    // A second observer, because the fixture's own keeps only the id and status and not the data
    // object.
    TPvJQeTaskStatusUpdateObserver* view = list->CreateStatusObserver();
    view->OnTaskChanged = [&](const TPvJQeTaskTaskInfoRec& r) {
        if (r.JobId == id)
            heard.push_back({r.Status, r.SpecializeData});
    };
    list->OnStartTask = [&](const TPvJQeTaskTaskInfoRec& r) {
        // As a retry's request does: the listed key refreshed with a new data object.
        TPvJQeTaskTaskInfoRec again = r;
        again.TaskId = 0;
        again.Status = 4;
        again.StartTime = pv::kDateTimeNotSet;
        again.SpecializeData = new TPvJQeTaskPublishBlogPostDataInfo;
        list->AddTask(again);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        throw pv::Exception(QStringLiteral("the blog service is not available"));
    };
    // Forgets what adding the job announced, so the last entry is sure to come from the resume.
    heard.clear();
    list->ResumeTask(id);
    TPvJQeTaskTaskInfoRec listed;
    ASSERT_TRUE(list->GetTaskByJobId(id, listed, true));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, 2);
    // The refresh gave the row a new object, so an announcement built from the record taken before
    // the start would carry another pointer than the row does.
    EXPECT_EQ(heard.back().second, listed.SpecializeData);
    for (const auto& h : heard)
        EXPECT_NE(h.first, 1) << "a start that failed was announced In Progress";
    EXPECT_EQ(listed.Status, 2);
    list->FreeStatusObserver(view);
}

// ---- removals and error texts

TEST_F(JobResume, RemovalsBySourceAndTargetAnnounceEachJob)
{
    const std::int32_t a = add(100, 1, 4, pv::kDateTimeNotSet, 7);
    const std::int32_t b = add(101, 2, 2, pv::kDateTimeNotSet, 9);
    const std::int32_t c = add(106, 3, 4, pv::kDateTimeNotSet, 9);
    const std::int32_t d = add(300, 4, 4, pv::kDateTimeNotSet, 9);
    TPvJQeTaskTaskInfoRec r;
    list->GetTaskByJobId(b, r);
    list->DeleteTasksOfSource(501); // a only: b has another source
    EXPECT_EQ(removed, std::vector<std::int32_t>{a});
    EXPECT_EQ(lastCounts.All, 3);
    removed.clear();
    list->DeleteTasksOfTarget(9);
    // The test makes no demand on the order of the announcements, only that each job is told once.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::int32_t>{b, c, d}));
    EXPECT_EQ(lastCounts.All, 0);
    EXPECT_TRUE(list->GetDeletedTasksText().contains(QStringLiteral("CallerId: 6")));
}

TEST_F(JobResume, AMissingJobsMessageListsFiftyJobsAndTheCount)
{
    for (int i = 1; i <= 60; ++i)
        add(100, i, 4);
    TPvJQeTaskTaskInfoRec r;
    // Without the third argument a missing job throws; the calls that pass true get false back
    // instead.
    const QString error = errorOf([&] { list->GetTaskByJobId(9999, r); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("The specified task not found! JobId: 9999\r\n")));
    EXPECT_EQ(error.count(QStringLiteral("; TaskStatus: ")), 50);
    // TaskId is 1000 plus the reference, so the fiftieth job added is 1050 and the first one left
    // out is 1051: the message lists the jobs from the start of the list.
    EXPECT_TRUE(error.contains(QStringLiteral("TaskId: 1050; TaskType: 100")));
    EXPECT_FALSE(error.contains(QStringLiteral("TaskId: 1051;")));
    EXPECT_TRUE(error.contains(QStringLiteral("(50 of 60 jobs shown; the whole list is in the log)")));
    // Fifty or fewer: every job, no count line.
    list->DeleteTasksOfTarget(7);
    // Exactly fifty jobs, the largest number still shown in full. The references start at 101,
    // apart from those of the jobs just removed.
    for (int i = 1; i <= 50; ++i)
        add(100, 100 + i, 4);
    const QString small = errorOf([&] { list->GetTaskByJobId(9999, r); });
    EXPECT_EQ(small.count(QStringLiteral("; TaskStatus: ")), 50);
    EXPECT_FALSE(small.contains(QStringLiteral("jobs shown")));
}

} // namespace jobresumetest
