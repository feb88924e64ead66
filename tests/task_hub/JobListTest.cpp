// The job list over a real job store: loading rules, adding and refreshing jobs, status moves, removals,
// ping sub-jobs, the errors for jobs not found, counts and announcements.
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "platform/Exception.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataTable.h"

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace pvtest;

namespace {

// Two fixed instants in whole minutes. They differ so that a test storing both can tell which one
// a loaded job starts at: JobLoadRules writes kMorning as the job's own start time and kLater as
// its schedule entry.
const pv::TDateTime kMorning = pv::EncodeDate(2026, 3, 4) + pv::EncodeTime(9, 15, 0, 0);
const pv::TDateTime kLater = pv::EncodeDate(2026, 7, 8) + pv::EncodeTime(18, 45, 0, 0);

// A flat copy of what the observer was told, so tests can compare events after the record itself
// has gone. Removal reports just a job id, so type, status and parentId are 0 in an 'R' event.
struct Event {
    char kind; // 'A' added, 'C' changed, 'R' removed
    std::int32_t jobId;
    std::uint16_t type;
    std::uint8_t status;
    std::int32_t parentId;
};

// Each test gets its own fixture object and so its own temporary database. A test may seed that
// database through store_() before open(), act on the list, and then compare three views of the
// result: the list's getters, the recorded events and counts, and the rows read straight from the
// file. Lists are locals of the tests, so they end before the fixture fields that their callbacks
// write to.
class JobList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // with a store that was not signed in to.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->DBInfo();
    }

    // A list loaded from the database, with its observer and counts recorded.
    std::unique_ptr<TdmQeTaskTaskMaintenance> open()
    {
        // The account look-up, the ping services and the counts handler are in place before
        // LoadTasks. The observer is created after it, so events holds nothing about the jobs that
        // were loaded, just what happens to the list afterwards.
        auto list = std::make_unique<TdmQeTaskTaskMaintenance>();
        // Account ids are ten times the target id, which keeps the two apart in assertions: target
        // 7 of a blog job is account 70, "Account 7", and target 3 of a type 300 job is account
        // 30, "Micro 3". A target of 0 or less has no account.
        list->SetAccountLookup([](std::uint16_t type, std::int32_t target, std::int32_t& id, QString& name) {
            if (target <= 0)
                return false;
            id = target * 10;
            name = type >= 300 ? QStringLiteral("Micro %1").arg(target) : QStringLiteral("Account %1").arg(target);
            return true;
        });
        // The fixture's array is read anew at each call and handed over as a copy, so a test
        // decides the ping services by filling pingServices before it adds a job.
        list->SetPingServiceList([this] { return pingServices; });
        list->OnTaskCountsChanged = [this](const TPvJQeTaskCountsRec& c) { counts.push_back(c); };
        list->LoadTasks(task);
        TPvJQeTaskStatusUpdateObserver* observer = list->CreateStatusObserver();
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) { events.push_back({'A', r.JobId, r.TaskType, r.Status, r.ParentId}); };
        observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& r) {
            events.push_back({'C', r.JobId, r.TaskType, r.Status, r.ParentId});
            // The message is copied out while the callback runs, because Event does not carry the
            // data object. Type 200 is the type under which ping sub-jobs are announced.
            if (r.TaskType == 200 && r.SpecializeData)
                pingErrors << r.SpecializeData->BriefMessage;
        };
        observer->OnTaskRemoved = [this](std::int32_t id) { events.push_back({'R', id, 0, 0, 0}); };
        return list;
    }

    // Builds a record that follows fixed formulas, which the expected texts rely on: job(100, 1,
    // 77) has description "Job 1", source 501 and target 7. Two jobs share a source just when a
    // test sets SourceId itself. The default status 4 is the pending one.
    TPvJQeTaskTaskInfoRec job(std::uint16_t type, std::int32_t reference, std::int32_t taskId, std::uint8_t status = 4)
    {
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        r.ReferenceId = reference;
        r.TaskId = taskId;
        r.Description = QStringLiteral("Job %1").arg(reference);
        r.SourceId = 500 + reference;
        r.TargetId = 7;
        r.TargetName = QStringLiteral("Blog");
        r.Status = status;
        return r;
    }

    // Writes a job straight to the store, past the list, as an earlier session would have left it.
    // The data text is empty. EXPECT is used since GoogleTest's ASSERT macros cannot return from a
    // function that yields a value.
    std::int32_t store_(const TPvJQeTaskTaskInfoRec& r, pv::TDateTime schedule = pv::kDateTimeNotSet)
    {
        TPvQjExecResultRec result;
        const std::int32_t id = store->AddJob(r, {}, result);
        EXPECT_GT(id, 0) << result.Message.toStdString();
        // The schedule entry refers to the job by its id, so it can be written just after AddJob
        // has returned one. Its second column is 0, which is why schedules() shows "id|0".
        if (pv::isDateTimeSet(schedule))
            store->AddScheduledTask({0, id, 0, schedule}, result);
        return id;
    }

    // Rows read as "type|reference|status", for example "106|4|2". They come from the database
    // file and not from the list, so a change that stayed in memory does not show. The ordering
    // makes results independent of the order in which jobs were added.
    QStringList storedJobs()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB "
                                                           "order by PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID"));
    }
    // Rows read as "job id|type", ordered by job id. An empty list means that no job is scheduled
    // in the store.
    QStringList schedules()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJST_TASK_ID, PQZJST_TASK_TYPE from PV_QZJ_SCHEDULED_TASK order by 1"));
    }

    // Declared first so that it is destroyed last: the task and the store below are released
    // before the temporary database goes.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskDBInfo> store;
    TPvJPingProviderInfoArray pingServices;
    std::vector<Event> events;
    std::vector<TPvJQeTaskCountsRec> counts;
    QStringList pingErrors;
};

// Turns an expected exception into a text that can be compared. When nothing is thrown the marker
// text comes back, so a comparison with an error message fails visibly. Exceptions of other kinds
// pass through and fail the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const pv::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// ---- every job type's data object through the stored text

struct DataCase {
    // The name becomes part of the test's name, so within one suite it must be unique and made of
    // letters, digits and underscores.
    const char* name;
    std::uint16_t type;
    // Called inside the test, once per run, and returns a new object that the caller must hand to
    // a list row. The matching check merely looks at an object that a row owns.
    std::function<TPvJQeTaskSpecializeDataInfo*()> make;
    std::function<void(TPvJQeTaskSpecializeDataInfo*)> check;
};

// GoogleTest finds this by argument-dependent look-up and prints the case's name in failures in
// place of a dump of its bytes.
void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << c.name;
}

// The texts hold '=', '&', '?' and a line break. Job data is stored as text in the form
// Name=value, so these characters would cut or shift a value if they were not carried through it
// properly.
TPvJQeTaskSpecializeDataInfo* publishData()
{
    auto* d = new TPvJQeTaskPublishBlogPostDataInfo;
    d->ErrorType = 3;
    d->BriefMessage = QStringLiteral("Brief = with\nbreak");
    d->BlogSignature.Size = 2;
    d->BlogSignature.Id = 44;
    d->DefaultPingbackBlogList = 9;
    d->Publish = true;
    d->UseForPing = true;
    d->Permalink = QStringLiteral("https://blog.test/?p=1&x=2");
    return d;
}

void checkPublish(TPvJQeTaskSpecializeDataInfo* data)
{
    // The cast tests two things at once: it gives null both when no object was made and when one
    // of another class was made. The ASSERT leaves just this helper, which is enough because the
    // check is the last step of the test.
    auto* d = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(data);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ErrorType, 3);
    EXPECT_EQ(d->BriefMessage, QStringLiteral("Brief = with\nbreak"));
    EXPECT_EQ(d->BlogSignature.Size, 2);
    EXPECT_EQ(d->BlogSignature.Id, 44);
    EXPECT_EQ(d->DefaultPingbackBlogList, 9);
    EXPECT_TRUE(d->Publish);
    EXPECT_TRUE(d->UseForPing);
    EXPECT_EQ(d->Permalink, QStringLiteral("https://blog.test/?p=1&x=2"));
}

// Sets fields of the comment class and DetailedMessage. ErrorType and BriefMessage are left alone
// here; the publish and base cases cover those.
TPvJQeTaskSpecializeDataInfo* commentData()
{
    auto* d = new TPvJQeTaskBlogPostCommentDataInfo;
    d->ServerCommentId = QStringLiteral("c-17");
    d->DBBlogListId = 12;
    d->DetailedMessage = QStringLiteral("why");
    return d;
}

void checkComment(TPvJQeTaskSpecializeDataInfo* data)
{
    auto* d = dynamic_cast<TPvJQeTaskBlogPostCommentDataInfo*>(data);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ServerCommentId, QStringLiteral("c-17"));
    EXPECT_EQ(d->DBBlogListId, 12);
    EXPECT_EQ(d->DetailedMessage, QStringLiteral("why"));
}

// Fills the two fields that checkBase reads and returns the same pointer, so a case can create and
// fill its object in one expression. Ownership stays with whoever receives the result.
TPvJQeTaskSpecializeDataInfo* baseData(TPvJQeTaskSpecializeDataInfo* d)
{
    d->ErrorType = 5;
    d->BriefMessage = QStringLiteral("kept");
    return d;
}

// For classes checked just for their type and the common fields. The ASSERT must come first,
// because the lines after it dereference data. The cast would accept a subclass too; where the
// exact class matters, the OtherType case compares typeid.
template <class T>
void checkBase(TPvJQeTaskSpecializeDataInfo* data)
{
    ASSERT_NE(dynamic_cast<T*>(data), nullptr);
    EXPECT_EQ(data->ErrorType, 5);
    EXPECT_EQ(data->BriefMessage, QStringLiteral("kept"));
}

class JobDataRoundTrip : public JobList, public ::testing::WithParamInterface<DataCase> {};

// Runs two lists over one database, one after the other: the first stores the job with its data
// object, the second builds a new object from the stored text. A field lost in writing or in
// reading fails the type's check.
TEST_P(JobDataRoundTrip, DataObjectComesBackFromTheStoredText)
{
    const DataCase c = GetParam();
    {
        // This list ends with the block, and its row's data object with it, so whatever the second
        // list returns can have come from the database alone.
        auto list = open();
        TPvJQeTaskTaskInfoRec r = job(c.type, 1, 101);
        r.SpecializeData = c.make(); // the list's row owns it from here
        if (c.type == 300) { // only scheduled microblog jobs are kept
            // Time and status match what the load rules ask of a type 300 job. Without a schedule
            // entry the second list would drop it and the look-up below would fail.
            r.StartTime = kLater;
            r.Status = 5;
        }
        list->AddTask(r);
        // AddTask takes the record by reference and writes the new job id into it. A positive id
        // shows that the store accepted the job.
        ASSERT_GT(r.JobId, 0);
    }
    auto list = open();
    TPvJQeTaskTaskInfoRec loaded;
    // The record of the first list is out of scope, so the job is looked up by its type and
    // reference, which do survive in the store.
    ASSERT_TRUE(list->GetTaskByReference(c.type, 1, loaded));
    EXPECT_EQ(loaded.TaskType, c.type);
    EXPECT_NE(loaded.TaskId, 0); // service ids do not outlive the session: the job gets a new one
    c.check(loaded.SpecializeData);
}

// Types sharing a data class share a make and check pair: 100, 101, 103 and 104 carry publish
// data, 102 and 105 deletion data, 106 to 110 comment data. A new job type with data of its own
// needs a case here, as the class chosen at load depends on the type.
INSTANTIATE_TEST_SUITE_P(
    Types, JobDataRoundTrip,
    ::testing::Values(
        DataCase{"PublishPost", 100, publishData, checkPublish}, DataCase{"UpdatePost", 101, publishData, checkPublish},
        DataCase{"PublishPage", 103, publishData, checkPublish}, DataCase{"UpdatePage", 104, publishData, checkPublish},
        DataCase{"DeletePost", 102, [] { return baseData(new TPvJQeTaskDeleteBlogPostDataInfo); },
                 checkBase<TPvJQeTaskDeleteBlogPostDataInfo>},
        DataCase{"DeletePage", 105, [] { return baseData(new TPvJQeTaskDeleteBlogPostDataInfo); },
                 checkBase<TPvJQeTaskDeleteBlogPostDataInfo>},
        DataCase{"ApproveComment", 106, commentData, checkComment}, DataCase{"CommentKind2", 107, commentData, checkComment},
        DataCase{"SpamComment", 108, commentData, checkComment}, DataCase{"CommentKind4", 109, commentData, checkComment},
        DataCase{"DeleteComment", 110, commentData, checkComment},
        DataCase{"MicroblogStatus", 300, [] { return baseData(new TPvJQeTaskPublishMicrologPostDataInfo); },
                 checkBase<TPvJQeTaskPublishMicrologPostDataInfo>},
        // A type without data of its own gets a bare object (its text is not read back).
        DataCase{"OtherType", 250, [] { return baseData(new TPvJQeTaskSpecializeDataInfo); },
                 [](TPvJQeTaskSpecializeDataInfo* d) {
                     ASSERT_NE(d, nullptr);
                     // The exact class is compared, since a cast would also accept any of the
                     // derived data classes. baseData wrote ErrorType 5, so the 0 below shows a
                     // fresh object and not one filled from the text.
                     EXPECT_EQ(typeid(*d), typeid(TPvJQeTaskSpecializeDataInfo));
                     EXPECT_EQ(d->ErrorType, 0);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- load rules

struct LoadCase {
    const char* name;
    std::uint16_t type;
    // The status written to the store before the list is opened; the status field below is what
    // the list then reports.
    std::uint8_t storedStatus;
    // Adds a schedule entry at kLater, apart from the job's own start time of kMorning.
    bool scheduled;
    // When false, the job must be gone from the store as well as from the list, and the two fields
    // that follow are not looked at.
    bool listed;
    std::uint8_t status;      // as listed
    bool startsAtSchedule;    // the start time is the schedule's
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobLoadRules : public JobList, public ::testing::WithParamInterface<LoadCase> {};

// Seeds one job under test and one neighbour, opens the list, and compares list, store and counts.
// The neighbour shows that dropping a job takes just that job's row and does not stop the load.
TEST_P(JobLoadRules, StoredJobsComeBackOrLeaveTheStore)
{
    const LoadCase c = GetParam();
    TPvJQeTaskTaskInfoRec r = job(c.type, 3, 0, c.storedStatus);
    r.StartTime = kMorning;
    const std::int32_t id = store_(r, c.scheduled ? kLater : pv::kDateTimeNotSet);
    store_(job(106, 4, 0, 2)); // a neighbour that always stays

    auto list = open();
    TPvJQeTaskTaskInfoRec loaded;
    // With true as the last argument an absent job gives false; without it the same look-up
    // throws.
    EXPECT_EQ(list->GetTaskByJobId(id, loaded, true), c.listed);
    if (c.listed) {
        EXPECT_EQ(loaded.Status, c.status);
        EXPECT_DOUBLE_EQ(loaded.StartTime, c.startsAtSchedule ? kLater : kMorning);
        EXPECT_EQ(storedJobs().size(), 2);
    } else {
        // An exact row and not just a size: the neighbour must be the one left, with its status
        // unchanged.
        EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("106|4|2")});
    }
    TPvJQeTaskCountsRec n;
    list->GetTaskCounts(n);
    EXPECT_EQ(n.All, c.listed ? 2 : 1);
}

// A schedule entry turns stored status 4 into 5 and supplies the start time, but a job stored as
// running (1) comes back as 4 with its own start time even when it has an entry. Status 5 without
// an entry falls back to 4 for type 104, while type 300 is dropped. Type 301 is dropped even with
// an entry, and 7 and 8 are dropped for the types tried here.
INSTANTIATE_TEST_SUITE_P(Rules, JobLoadRules,
                         ::testing::Values(LoadCase{"RunningComesBackPending", 100, 1, false, true, 4, false},
                                           LoadCase{"RunningWithScheduleStaysPending", 100, 1, true, true, 4, false},
                                           LoadCase{"ScheduleMakesScheduled", 101, 4, true, true, 5, true},
                                           LoadCase{"FailedStays", 103, 2, false, true, 2, false},
                                           LoadCase{"CommentKeepsItsStatus", 107, 10, false, true, 10, false},
                                           LoadCase{"PingingIsDropped", 100, 8, false, false, 0, false},
                                           LoadCase{"ScheduledMicroblogStays", 300, 5, true, true, 5, true},
                                           LoadCase{"UnscheduledMicroblogIsDropped", 300, 4, false, false, 0, false},
                                           LoadCase{"MicroblogDeletionIsDropped", 301, 5, true, false, 0, false},
                                           // handed to its service when the program ended: offered again
                                           LoadCase{"ScheduledWithoutEntryComesBackPending", 104, 5, false, true, 4, false},
                                           LoadCase{"ScheduledStatusWithoutEntryIsDropped", 300, 5, false, false, 0, false},
                                           // cancelled while running, not answered before the end
                                           LoadCase{"AbortingIsRemoved", 100, 7, false, false, 0, false},
                                           LoadCase{"AbortingCommentIsRemoved", 110, 7, false, false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A job cancelled while it ran leaves with its schedule; nothing asks about it at the next start.
TEST_F(JobList, AJobCancelledWhileRunningLeavesAtLoadWithItsSchedule)
{
    TPvJQeTaskTaskInfoRec cancelled = job(101, 1, 0, 7);
    const std::int32_t id = store_(cancelled, kLater);
    store_(job(100, 2, 0, 4)); // a pending neighbour
    // Establishes that the entry exists before the load; otherwise the empty schedule list at the
    // end would prove nothing.
    ASSERT_EQ(schedules(), QStringList{QStringLiteral("%1|0").arg(id)});
    auto list = open();
    TPvJQeTaskTaskInfoRec loaded;
    EXPECT_FALSE(list->GetTaskByJobId(id, loaded, true));
    // The one waiting job is the pending neighbour, so the cancelled job is not offered to the
    // user as unfinished work.
    EXPECT_EQ(list->GetWaitingTaskCount(), 1);
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|2|4")});
    EXPECT_TRUE(schedules().isEmpty());
}

// The store keeps no service task id: each loaded job gets its own, and a look-up by (task id, type)
// finds that job and no other.
TEST_F(JobList, StoredJobsLoadWithServiceTaskIdsOfTheirOwn)
{
    // Two of the four jobs have type 300, so a look-up by task id and type would find the wrong
    // one of them if both had been given the same id.
    std::vector<std::int32_t> ids;
    for (int reference = 1; reference <= 2; ++reference)
        ids.push_back(store_(job(300, reference, 0, 5), kLater));
    ids.push_back(store_(job(100, 3, 0, 4)));
    ids.push_back(store_(job(106, 4, 0, 2)));
    auto list = open();
    std::set<std::int32_t> taskIds;
    for (const std::int32_t id : ids) {
        TPvJQeTaskTaskInfoRec loaded;
        ASSERT_TRUE(list->GetTaskByJobId(id, loaded, true));
        EXPECT_NE(loaded.TaskId, 0);
        taskIds.insert(loaded.TaskId);
        TPvJQeTaskTaskInfoRec found;
        ASSERT_TRUE(list->GetTaskByTaskIdAndType(loaded.TaskId, loaded.TaskType, found));
        EXPECT_EQ(found.JobId, id);
        EXPECT_EQ(found.ReferenceId, loaded.ReferenceId);
    }
    // A set drops duplicates, so equal sizes mean that the four ids all differ, across types as
    // well as within one.
    EXPECT_EQ(taskIds.size(), ids.size());
    // A new job of the service keeps its own id beside them.
    TPvJQeTaskTaskInfoRec fresh = job(300, 9, 77, 1);
    fresh.NoSchedule = 1;
    list->AddTask(fresh);
    TPvJQeTaskTaskInfoRec found;
    ASSERT_TRUE(list->GetTaskByTaskIdAndType(77, 300, found));
    EXPECT_EQ(found.JobId, fresh.JobId);
}

// ---- status moves

struct MoveCase {
    const char* name;
    std::uint16_t type;
    // The status the job is moved to. It starts at 4, the default of job().
    std::uint8_t status;
    // Configures one ping service before the job is added, so that the job has a ping outstanding
    // when its status moves.
    bool withPings;
    // Expected for list and store alike: a job that leaves the one leaves the other.
    bool listed;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class JobStatusMoves : public JobList, public ::testing::WithParamInterface<MoveCase> {};

// Adds one pending job, moves it once, and compares what was announced with what is left in the
// list and the store.
TEST_P(JobStatusMoves, StatusDecidesWhetherTheJobStays)
{
    const MoveCase c = GetParam();
    if (c.withPings)
        pingServices = {{31, QStringLiteral("Pinger"), QStringLiteral("http://ping.test/"), {}}};
    auto list = open();
    TPvJQeTaskTaskInfoRec r = job(c.type, 5, 205);
    if (c.type == 300)
        r.NoSchedule = 1;
    list->AddTask(r);
    // Adding the job was announced too. Clearing both records leaves just what the move itself
    // causes.
    events.clear();
    counts.clear();

    TPvJQeTaskTaskInfoRec moved = r;
    moved.Status = c.status;
    EXPECT_TRUE(list->UpdateTaskStatus(moved));

    TPvJQeTaskTaskInfoRec now;
    EXPECT_EQ(list->GetTaskByJobId(r.JobId, now, true), c.listed);
    // The change is announced first, with the new status, even for a job that then leaves, so a
    // view still learns how it ended. Later events are left open, since a leaving job is followed
    // by more of them.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, 'C');
    EXPECT_EQ(events[0].status, c.status);
    // One move gives one announcement of counts, already without the job if it left; there is no
    // step in between where a finished job is still counted.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].All, c.listed ? 1 : 0);
    if (c.listed) {
        EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("%1|5|%2").arg(c.type).arg(c.status)});
        EXPECT_EQ(now.Status, c.status);
    } else {
        EXPECT_TRUE(storedJobs().isEmpty());
    }
}

// Success (3) removes a job with no pings outstanding and keeps one that has some; that job then
// leaves at 9. Failure (2) keeps blog and comment jobs, but a type 300 job leaves. Compare
// "SuccessLeaves" and "SuccessWithPingsLeftStays", which differ in their pings.
INSTANTIATE_TEST_SUITE_P(Moves, JobStatusMoves,
                         ::testing::Values(MoveCase{"Running", 100, 1, false, true}, MoveCase{"PingingStays", 100, 8, true, true},
                                           MoveCase{"SuccessLeaves", 100, 3, false, false},
                                           MoveCase{"SuccessWithPingsLeftStays", 101, 3, true, true},
                                           MoveCase{"PingsCompletedLeave", 100, 9, true, false}, MoveCase{"AbortedLeaves", 106, 6, false, false},
                                           MoveCase{"FailedBlogJobStays", 103, 2, false, true},
                                           MoveCase{"FailedMicroblogJobLeaves", 300, 2, false, false},
                                           MoveCase{"FailedCommentStays", 110, 2, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- adding

TEST_F(JobList, ASecondLoadListsNothingTwice)
{
    // Two different statuses, so the comparison of all counters would notice a job counted twice
    // in either group.
    store_(job(100, 1, 0, 4));
    store_(job(101, 2, 0, 2));
    auto list = open();
    TPvJQeTaskCountsRec before;
    list->GetTaskCounts(before);
    list->LoadTasks(task);
    TPvJQeTaskCountsRec after;
    list->GetTaskCounts(after);
    EXPECT_EQ(before.All, 2);
    EXPECT_EQ(after, before);
}

// A row whose data text holds a malformed number is listed with its data's defaults, and the jobs
// stored after it are listed too.
TEST_F(JobList, AnUnreadableDataTextHidesNoJob)
{
    TPvQjExecResultRec result;
    // The malformed text goes in through the store, because a list writes its text from a data
    // object and could not be made to produce it.
    ASSERT_GT(store->AddJob(job(100, 1, 0, 2), QStringLiteral("BlogSignatureText=not-a-number"), result), 0)
        << result.Message.toStdString();
    // Stored after the damaged row, so it is listed just when the load carries on past that row.
    store_(job(101, 2, 0, 2));
    auto list = open();
    // This local hides the fixture's counts, which records announcements; here the current numbers
    // are asked for directly.
    TPvJQeTaskCountsRec counts;
    list->GetTaskCounts(counts);
    EXPECT_EQ(counts.All, 2);
    TPvJQeTaskTaskInfoRec damaged;
    ASSERT_TRUE(list->GetTaskByReference(100, 1, damaged));
    ASSERT_NE(damaged.SpecializeData, nullptr);
    // Type 100 is given publish data at load, which the round-trip cases establish, so the static
    // cast holds. The Id is 0 because the text gave no usable number.
    EXPECT_EQ(static_cast<TPvJQeTaskPublishBlogPostDataInfo*>(damaged.SpecializeData)->BlogSignature.Id, 0);
}

// A job's key is its type and reference, here 106 and 8. Adding the key a second time updates the
// listed row and announces 'C' in place of 'A'; the caller gets back the existing job id and
// service id.
TEST_F(JobList, AddingAListedKeyRefreshesTheListedJobOnly)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec first = job(106, 8, 301);
    list->AddTask(first);
    ASSERT_GT(first.JobId, 0);
    EXPECT_EQ(first.ParentId, 0);

    TPvJQeTaskTaskInfoRec again = job(106, 8, 0, 2);
    again.Description = QStringLiteral("Again");
    again.JobId = 0;
    again.TaskId = 0;
    // This value is the one passed in. It comes back as 301, so a caller must read TaskId from the
    // record after AddTask and not rely on the number it sent.
    again.TaskId = 999;
    TPvJQeTaskTaskInfoRec refreshed = again;
    list->AddTask(refreshed);
    EXPECT_EQ(refreshed.JobId, first.JobId);
    EXPECT_EQ(refreshed.TaskId, 301); // the listed service id stays
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 'A');
    EXPECT_EQ(events[1].kind, 'C');

    // List and store now differ: the list says "Again" with status 2, the store still says "Job 8"
    // with status 4. A list loaded afresh from this store would start from the older values.
    TPvJQeTaskTaskInfoRec listed;
    list->GetTaskByJobId(first.JobId, listed);
    EXPECT_EQ(listed.Description, QStringLiteral("Again"));
    EXPECT_EQ(listed.Status, 2);
    // The stored job is not rewritten by a refresh.
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("106|8|4")});
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_DESCRIPTION from PV_QZJ_QETASK_JOB")),
              QStringList{QStringLiteral("Job 8")});
}

// Unlike a refresh, both attempts use a new key, reference 2, with a service id that is already
// listed. The clash is refused even when the type differs, as with 300 against 100.
TEST_F(JobList, ARepeatedServiceTaskIdIsRefusedAndChangesNothing)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec first = job(100, 1, 77);
    list->AddTask(first);
    struct Case {
        std::uint16_t type;
        // The longer text describes the job already listed, not the refused one: source 501
        // belongs to reference 1, whereas the new job with reference 2 has source 502.
        QString message;
    } cases[] = {{100, QStringLiteral("Task Id should not be repeated. Repeated Id: 77; Task Type: 100; TargetId: 7; SourceId: 501")},
                 {300, QStringLiteral("Task Id should not be repeated. Repeated Id: 77")}};
    for (const Case& c : cases) {
        TPvJQeTaskTaskInfoRec other = job(c.type, 2, 77);
        EXPECT_EQ(errorOf([&] { list->AddTask(other); }), c.message);
    }
    TPvJQeTaskCountsRec n;
    list->GetTaskCounts(n);
    EXPECT_EQ(n.All, 1);
    // The refused jobs left no row behind, so the store does not offer them at the next load.
    EXPECT_EQ(storedJobs().size(), 1);
}

TEST_F(JobList, AJobWithoutTimeStartsAtTheMinuteAndATimeSchedulesIt)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec now = job(100, 1, 11);
    list->AddTask(now);
    TPvJQeTaskTaskInfoRec listed;
    list->GetTaskByJobId(now.JobId, listed);
    // The start time is taken from the clock, so hour and minute cannot be predicted. Zero seconds
    // and milliseconds are what shows the cut to the minute.
    int h, m, s, ms;
    pv::DecodeTime(listed.StartTime, h, m, s, ms);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(listed.Status, 4);
    EXPECT_TRUE(schedules().isEmpty());

    TPvJQeTaskTaskInfoRec later = job(300, 2, 12, 5);
    later.StartTime = kLater;
    list->AddTask(later);
    list->GetTaskByJobId(later.JobId, listed);
    EXPECT_EQ(listed.Status, 5);
    EXPECT_EQ(schedules(), QStringList{QStringLiteral("%1|0").arg(later.JobId)});
    // Just the untimed post counts as waiting; the scheduled job will start by itself at its time.
    EXPECT_EQ(list->GetWaitingTaskCount(), 1);

    // Refreshing with a time turns the job scheduled; without one the schedule goes, unless the
    // builder said to leave it.
    TPvJQeTaskTaskInfoRec timed = job(100, 1, 0, 1);
    // Same key as the first job, so this is a refresh, and TaskId 0 is accepted. The record asks
    // for status 1, but the start time overrides that: the row becomes 5 and gains a schedule
    // entry.
    timed.StartTime = kMorning;
    list->AddTask(timed);
    list->GetTaskByJobId(now.JobId, listed);
    EXPECT_EQ(listed.Status, 5);
    EXPECT_EQ(schedules().size(), 2);
    TPvJQeTaskTaskInfoRec kept = job(300, 2, 0, 4);
    // The record has no time, which would normally remove the schedule. NoSchedule 1 suppresses
    // that, so both entries remain.
    kept.NoSchedule = 1;
    list->AddTask(kept);
    EXPECT_EQ(schedules().size(), 2);
    TPvJQeTaskTaskInfoRec untimed = job(300, 2, 0, 4);
    list->AddTask(untimed);
    // The type 300 job lost its entry through the untimed refresh. The one left belongs to the
    // first job, which shows that a refresh touches no schedule but its own.
    EXPECT_EQ(schedules(), QStringList{QStringLiteral("%1|0").arg(now.JobId)});
}

TEST_F(JobList, RefusedJobsAreNeitherListedNorStored)
{
    auto list = open();
    // A key the store holds already (written by another instance after the load).
    store_(job(102, 9, 0));
    struct Case {
        // Names the failing row in the assertion output, as both cases run in one test.
        const char* name;
        TPvJQeTaskTaskInfoRec rec;
        QString message;
    } cases[] = {{"NoServiceTaskId", job(100, 1, 0), QStringLiteral("AddTaskData: Task Id cannot be 0.")},
                 {"StoreRefuses", job(102, 9, 5), QStringLiteral("AddTaskData: Job Id cannot be empty.")}};
    // A service id of 0 is refused here because the key is not listed; for a listed key it is a
    // valid request. In the second case the store holds the key already and returns no job id, so
    // the list has nothing to enter.
    for (Case& c : cases)
        EXPECT_EQ(errorOf([&] { list->AddTask(c.rec); }), c.message) << c.name;
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("102|9|4")});
    TPvJQeTaskCountsRec n;
    list->GetTaskCounts(n);
    // The row written behind the list's back is in the store but not in the list, as the list
    // reads the store just when it loads.
    EXPECT_EQ(n.All, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(JobList, RecordsHandedOutStayReadableWhileTheirHandlerRuns)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec post = job(100, 1, 71);
    // Ownership passes to the list's row with AddTask. The raw pointer is kept to compare
    // identities and must not be deleted here.
    auto* data = new TPvJQeTaskPublishBlogPostDataInfo;
    data->Permalink = QStringLiteral("https://blog.test/p/1");
    post.SpecializeData = data;
    list->AddTask(post);
    // Adding again with the row's own object keeps the one object.
    TPvJQeTaskTaskInfoRec again;
    list->GetTaskByTaskIdAndType(71, 100, again);
    EXPECT_EQ(again.SpecializeData, data);
    again.TaskId = 0; // a request again: it takes the listed service id
    // The incoming object and the row's object are the same one. If the row released its old
    // object before taking the new one, the pointer compared below would be left dangling.
    list->AddTask(again);
    EXPECT_EQ(again.TaskId, 71);
    TPvJQeTaskTaskInfoRec done;
    list->GetTaskByTaskIdAndType(71, 100, done);
    EXPECT_EQ(done.SpecializeData, data);
    done.Status = 3;
    list->UpdateTaskStatus(done); // the job leaves the list
    EXPECT_FALSE(list->GetTaskByJobId(post.JobId, again, true));
    // The job has left the list, yet the record still points at its data, as a handler up the call
    // stack may do. The object is read before events are processed; the test promises nothing
    // about it after that point.
    EXPECT_EQ(dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(done.SpecializeData)->Permalink, QStringLiteral("https://blog.test/p/1"));
    QCoreApplication::processEvents();
}

// ---- removal and errors

TEST_F(JobList, DeleteByTaskIdAnswersTheReferenceAndLogsTheRemoval)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec comment = job(108, 42, 900);
    list->AddTask(comment);
    TPvJQeTaskTaskInfoRec other = job(100, 43, 901);
    list->AddTask(other);
    events.clear();

    std::int32_t reference = 0;
    // The reference is an out parameter, so the caller learns which entry the job belonged to even
    // though the job is gone on return.
    EXPECT_TRUE(list->DeleteTaskByTaskId(900, 108, true, reference));
    EXPECT_EQ(reference, 42);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 'R');
    EXPECT_EQ(events[0].jobId, comment.JobId);
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|43|4")});
    // The log line ends in the time of removal, which is why just its start is compared.
    const QString log = list->GetDeletedTasksText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("[Deleted Tasks]:JobId: %1 TaskId: 900 TaskType: 108 CallerId: 1 DateTime: ").arg(comment.JobId)))
        << log.toStdString();

    // A second removal of the same job is a job not found, with the list and the log in the text.
    const QString again = errorOf([&] { list->DeleteTaskByTaskId(900, 108, true, reference); });
    // The text has three parts: what was asked for, one line for each job still listed, and the
    // removal log. The log tells someone reading the error that the job existed and was removed
    // earlier.
    EXPECT_EQ(again, QStringLiteral("The specified task not found! Task Id: 900; Task Type: 108\r\nTaskId: 901; TaskType: 100; TargetId: 7; TaskStatus: 4")
                         + log);
}

TEST_F(JobList, UnknownJobsGiveTheirErrorsAndChangeNothing)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec listed = job(100, 1, 61);
    list->AddTask(listed);
    events.clear();
    counts.clear();
    // The part of the messages that describes the one listed job. No removal log follows it, since
    // nothing has been deleted.
    const QString dump = QStringLiteral("\r\nTaskId: 61; TaskType: 100; TargetId: 7; TaskStatus: 4");
    TPvJQeTaskTaskInfoRec out;
    std::int32_t reference = 0;
    // Neither its job id, its service id nor its reference is listed, so no way of locating the
    // job can succeed by chance.
    TPvJQeTaskTaskInfoRec missing = job(100, 9, 62, 3);
    missing.JobId = 999;
    // Several calls ask for a pair of which one half is listed: service id 61 with type 101,
    // reference 1 with type 101, reference 2 with type 100. Both halves have to match.
    // UpdateTaskStatus uses a message of its own, without the job listing.
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"ByJobId", [&] { list->GetTaskByJobId(999, out); }, QStringLiteral("The specified task not found! JobId: 999") + dump},
        {"BySubsystemId", [&] { list->GetTaskByTaskId(62, out); }, QStringLiteral("The specified task not found! Subsystem TaskId: 62") + dump},
        {"ByTaskAndType", [&] { list->GetTaskByTaskIdAndType(61, 101, out); },
         QStringLiteral("The specified task not found! Task Id: 61; Task Type: 101") + dump},
        {"ByReference", [&] { list->GetTaskByReference(100, 2, out); },
         QStringLiteral("The specified task not found! Ref Id: 2; Task Type: 100") + dump},
        {"Delete", [&] { list->DeleteTask(999, true); }, QStringLiteral("The specified task not found! JobId: 999") + dump},
        {"DeleteByTaskId", [&] { list->DeleteTaskByTaskId(62, 100, true, reference); },
         QStringLiteral("The specified task not found! Task Id: 62; Task Type: 100") + dump},
        {"DeleteByReference", [&] { list->DeleteTaskByReference(101, 1, true); },
         QStringLiteral("The specified task not found! Ref Id: 1; Task Type: 101") + dump},
        {"UpdateStatus", [&] { list->UpdateTaskStatus(missing); },
         QStringLiteral("UpdateTaskStatus cannot locate specified task: TaskId(62); TaskType(100); Status(3)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.call), c.message) << c.name;
    // Two calls report an unknown job by returning false: the look-up with its last argument true,
    // and setting a status by service task id.
    EXPECT_FALSE(list->GetTaskByJobId(999, out, true));
    EXPECT_FALSE(list->SetTaskStatusByTaskId(62, 100, QString(), reference, 2));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|1|4")});
    EXPECT_TRUE(list->GetDeletedTasksText().isEmpty());
    TPvJQeTaskCountsRec n;
    list->GetTaskCounts(n);
    // In order the counters are all, pending, failed, running and scheduled: one job, pending.
    EXPECT_EQ(n, (TPvJQeTaskCountsRec{1, 1, 0, 0, 0}));
}

TEST_F(JobList, StatusByServiceTaskIdIsStoredWithItsReason)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec comment = job(106, 12, 700);
    list->AddTask(comment);
    events.clear();
    std::int32_t reference = 0;
    EXPECT_TRUE(list->SetTaskStatusByTaskId(700, 106, QStringLiteral("Refused"), reference, 2));
    // The reference comes back through the out parameter, as with the deletion by task id.
    EXPECT_EQ(reference, 12);
    EXPECT_TRUE(events.empty()); // not announced
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_STATUS, PQZJNJ_FAILED_REASON from PV_QZJ_QETASK_JOB")),
              QStringList{QStringLiteral("2|Refused")});
    ASSERT_FALSE(counts.empty());
    // The job moved from pending to failed in the counts although no change event was sent. A
    // caller of this method that wants views to show the new status has to see to that itself.
    EXPECT_EQ(counts.back(), (TPvJQeTaskCountsRec{1, 0, 1, 0, 0}));
}

TEST_F(JobList, SourceAndTargetRemovalsTakeTheirJobs)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec post = job(100, 1, 81);
    TPvJQeTaskTaskInfoRec page = job(103, 2, 82);
    // job() would give the page source 502 and the comment source 503. Setting both to 501 puts
    // three jobs on one source, while "elsewhere" keeps another source and gets another target.
    page.SourceId = post.SourceId;
    TPvJQeTaskTaskInfoRec comment = job(106, 3, 83);
    comment.SourceId = post.SourceId;
    TPvJQeTaskTaskInfoRec elsewhere = job(101, 4, 84);
    elsewhere.TargetId = 8;
    for (TPvJQeTaskTaskInfoRec* r : {&post, &page, &comment, &elsewhere})
        list->AddTask(*r);
    // A pending job does not count as in progress; the same question is asked again once the post
    // has moved to status 1.
    EXPECT_TRUE(list->HasBlogTaskInProgress(post.SourceId) == false);
    TPvJQeTaskTaskInfoRec running = post;
    running.Status = 1;
    list->UpdateTaskStatus(running);
    EXPECT_TRUE(list->HasBlogTaskInProgress(post.SourceId));

    // Takes types 100 and 103, the running post included. The comment job shares source 501 and
    // stays.
    list->DeleteTasksOfSource(post.SourceId); // posts and pages only
    EXPECT_EQ(storedJobs(), (QStringList{QStringLiteral("101|4|4"), QStringLiteral("106|3|4")}));
    // Of the jobs that are left just the comment has target 7; the remaining one was given target
    // 8.
    list->DeleteTasksOfTarget(7);
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("101|4|4")});
    // Each way of removing jobs logs its own CallerId, so the log tells which one took a job.
    // Deletion by task id writes 1.
    EXPECT_TRUE(list->GetDeletedTasksText().contains(QStringLiteral("CallerId: 3")));
    EXPECT_TRUE(list->GetDeletedTasksText().contains(QStringLiteral("CallerId: 6")));
}

// Sets up a scheduled job and a running one and cancels each. A job that has not started can be
// dropped at once; a running one needs its service to stop it, so it stays listed as aborting.
TEST_F(JobList, CancelStopsARunningJobAndDropsAWaitingOne)
{
    auto list = open();
    std::vector<std::int32_t> asked;
    list->OnCancelTask = [&](const TPvJQeTaskTaskInfoRec& r) { asked.push_back(r.TaskId); };
    TPvJQeTaskTaskInfoRec waiting = job(101, 1, 91, 5);
    waiting.StartTime = kLater;
    list->AddTask(waiting);
    TPvJQeTaskTaskInfoRec running = job(100, 2, 92);
    list->AddTask(running);
    running.Status = 1;
    list->UpdateTaskStatus(running);
    ASSERT_EQ(schedules().size(), 1);
    events.clear();

    list->CancelTaskById(waiting.JobId);
    // Status 10 is announced before the removal. Both events are needed: the first says why, the
    // second makes views drop the row.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 'C');
    EXPECT_EQ(events[0].status, 10);
    EXPECT_EQ(events[1].kind, 'R'); // views and counts let it go
    EXPECT_EQ(events[1].jobId, waiting.JobId);
    TPvJQeTaskTaskInfoRec left;
    EXPECT_FALSE(list->GetTaskByJobId(waiting.JobId, left, true));
    EXPECT_TRUE(schedules().isEmpty());
    // The service was not asked, as it had not been given this job to run.
    EXPECT_TRUE(asked.empty());

    // Through a status observer's request, as the views ask.
    TPvJQeTaskStatusUpdateObserver* view = list->CreateStatusObserver();
    view->OnCancelRequest(running.JobId);
    // The service is asked by its own task id, 92, and not by the list's job id that the view
    // passed in.
    EXPECT_EQ(asked, std::vector<std::int32_t>{92});
    // Still listed with status 7 in list and store. Should the program end before the service
    // answers, the load rule for status 7 removes the job at the next start.
    ASSERT_TRUE(list->GetTaskByJobId(running.JobId, left, true));
    EXPECT_EQ(left.Status, 7);
    EXPECT_EQ(left.SpecializeData->BriefMessage, QStringLiteral("Canceling task..."));
    EXPECT_EQ(left.SpecializeData->ErrorType, 4);
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|2|7")});

    // An unknown job throws here too. The text is the usual one, with listing and removal log,
    // plus a fixed ending that just this call adds; the listing shows the running job already at
    // status 7.
    EXPECT_EQ(errorOf([&] { list->CancelTaskById(4242); }),
              QStringLiteral("The specified task not found! JobId: 4242\r\nTaskId: 92; TaskType: 100; TargetId: 7; TaskStatus: 7")
                  + list->GetDeletedTasksText() + QStringLiteral("---I got you!!"));
}

// ---- ping sub-jobs

TEST_F(JobList, PingSubJobsAreListedAnnouncedAndFinished)
{
    pingServices = {{31, QStringLiteral("One"), QStringLiteral("http://one.test/"), {}},
                    {32, QStringLiteral("Two"), QStringLiteral("http://two.test/"), {}}};
    auto list = open();
    TPvJQeTaskTaskInfoRec post = job(100, 6, 401);
    // The job brings empty publish data and AddTask fills in its ping services. The object stays
    // reachable through post, as the record and the row share it.
    post.SpecializeData = new TPvJQeTaskPublishBlogPostDataInfo;
    list->AddTask(post);
    auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(post.SpecializeData);
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(publish->PingProviders.size(), 2);

    TPvJPingProviderInfoArray pings;
    // Lists the services still to be pinged for the job with this type and reference. An unknown
    // reference leaves the array empty and does not throw.
    list->GetPingSubTasksByReference(100, 6, pings);
    ASSERT_EQ(pings.size(), 2);
    EXPECT_EQ(pings[0].Id, 31);
    EXPECT_EQ(pings[1].Name, QStringLiteral("Two"));
    TPvJPingProviderInfoArray none;
    list->GetPingSubTasksByReference(100, 7, none);
    EXPECT_TRUE(none.isEmpty());
    // The job's publish data carries the ping list when read by service task id.
    publish->PingProviders.clear();
    TPvJQeTaskTaskInfoRec byTask;
    list->GetTaskByTaskId(401, byTask);
    EXPECT_EQ(byTask.SpecializeData, post.SpecializeData);
    // The getter refilled the cleared array in the shared object, so code that reads a job by
    // service id receives the services still open.
    EXPECT_EQ(publish->PingProviders.size(), 2);

    // Status 8 keeps the job listed while its pings run; the sub-jobs need their parent in the
    // list.
    TPvJQeTaskTaskInfoRec pinging = post;
    pinging.Status = 8;
    list->UpdateTaskStatus(pinging);
    events.clear();

    // A ping result names no job: the parent is found by source and target, and the sub-job by
    // service id 31. Here the result carries status 2 and an error text.
    EXPECT_TRUE(list->PingSubTaskDone(post.SourceId, post.TargetId, {1, QStringLiteral("Refused"), QStringLiteral("More")}, 2, 31));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 'C');
    EXPECT_EQ(events[0].type, 200);
    EXPECT_EQ(events[0].status, 2);
    EXPECT_EQ(events[0].parentId, post.JobId);
    // Sub-jobs are not stored, so they get temporary negative ids that cannot collide with the
    // positive ids of the store.
    EXPECT_LT(events[0].jobId, 0);
    EXPECT_EQ(pingErrors, QStringList{QStringLiteral("Refused")});
    pings.clear();
    list->GetPingSubTasksByReference(100, 6, pings);
    // Service 31 failed, yet it is off the list: a ping is finished whatever its outcome and is
    // not tried again.
    ASSERT_EQ(pings.size(), 1);
    EXPECT_EQ(pings[0].Id, 32);

    // Target 99 matches no job, so the call returns false and service 32 stays open for the next
    // line.
    EXPECT_FALSE(list->PingSubTaskDone(post.SourceId, 99, {}, 3, 32)); // no such job
    EXPECT_TRUE(list->PingSubTaskDone(post.SourceId, post.TargetId, {}, 3, 32));
    // The parent leaves when it is moved to 9, and no row of it or its sub-jobs remains in the
    // store.
    pinging.Status = 9;
    list->UpdateTaskStatus(pinging);
    TPvJQeTaskTaskInfoRec gone;
    EXPECT_FALSE(list->GetTaskByJobId(post.JobId, gone, true));
    EXPECT_TRUE(storedJobs().isEmpty());
}

TEST_F(JobList, TemporaryIdsCountDownAndStoredIdsArePositive)
{
    pingServices = {{31, QStringLiteral("One"), {}, {}}, {32, QStringLiteral("Two"), {}, {}}};
    auto list = open();
    TPvJQeTaskTaskInfoRec post = job(104, 6, 402);
    list->AddTask(post);
    EXPECT_GT(post.JobId, 0);
    std::vector<std::int32_t> ids;
    for (std::int32_t service : {31, 32}) {
        // Cleared in each round so that events[0] is the announcement of this service's sub-job
        // and not of an earlier one.
        events.clear();
        list->PingSubTaskDone(post.SourceId, post.TargetId, {}, 3, service);
        ASSERT_EQ(events.size(), 1u);
        ids.push_back(events[0].jobId);
    }
    EXPECT_LT(ids[0], 0);
    // Ids go down by one in the order of the services: if the first sub-job had -5, the second
    // would have -6.
    EXPECT_EQ(ids[1], ids[0] - 1);
}

// ---- counts, observers and the waiting count

TEST_F(JobList, CountsFollowEveryChangeAndTheWaitingCountSkipsWhatDoesNotWait)
{
    store_(job(100, 1, 0, 4));                    // pending
    store_(job(101, 2, 0, 4), kLater);            // scheduled
    store_(job(106, 3, 0, 2));                    // failed
    store_(job(300, 4, 0, 5), kLater);            // scheduled microblog
    store_(job(104, 5, 0, 3));                    // succeeded
    auto list = open();
    // Scheduled jobs start by themselves and a succeeded one is done, so neither waits.
    EXPECT_EQ(list->GetWaitingTaskCount(), 2); // the pending post and the failed comment
    TPvJQeTaskCountsRec n;
    list->GetTaskCounts(n);
    // All is 5 while the other counters add up to 4, because the succeeded job is counted in All
    // alone.
    EXPECT_EQ(n, (TPvJQeTaskCountsRec{5, 1, 1, 0, 2}));

    TPvJQeTaskTaskInfoRec r;
    list->GetTaskByReference(100, 1, r);
    // The service has taken the job up under a new task id, 55, in place of the one assigned at
    // load. The update still finds the row.
    r.TaskId = 55;
    r.Status = 1;
    list->UpdateTaskStatus(r);
    ASSERT_FALSE(counts.empty());
    // The post moves from pending to running: the second number drops from 1 to 0 and the fourth
    // rises from 0 to 1.
    EXPECT_EQ(counts.back(), (TPvJQeTaskCountsRec{5, 0, 1, 1, 2}));
    // A running job still counts as waiting, so the number is the same as before the move.
    EXPECT_EQ(list->GetWaitingTaskCount(), 2);
    list->DeleteTask(r.JobId, true);
    EXPECT_EQ(counts.back(), (TPvJQeTaskCountsRec{4, 0, 1, 0, 2}));
    EXPECT_EQ(events.back().kind, 'R');
    EXPECT_EQ(events.back().jobId, r.JobId);
}

TEST_F(JobList, ObserverCountsItsViewsAndAFreedObserverHearsNothing)
{
    auto list = open();
    // open() has already created the first observer, so this list has two, and each change must
    // reach both.
    TPvJQeTaskStatusUpdateObserver* second = list->CreateStatusObserver();
    std::vector<TPvJQeTaskCountsRec> seen;
    int added = 0;
    second->OnCountsChanged = [&](const TPvJQeTaskCountsRec& c) { seen.push_back(c); };
    second->OnTaskAdded = [&](const TPvJQeTaskTaskInfoRec&) { ++added; };
    TPvJQeTaskTaskInfoRec a = job(100, 1, 1);
    list->AddTask(a);
    TPvJQeTaskTaskInfoRec b = job(107, 2, 2);
    list->AddTask(b);
    b.Status = 1;
    list->UpdateTaskStatus(b);
    // Two additions and one status change, each with one announcement of counts.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), (TPvJQeTaskCountsRec{2, 1, 0, 1, 0}));
    // The pointer must not be used after this call. The third job, added next, must not reach the
    // handlers, which write to locals of this test.
    list->FreeStatusObserver(second);
    TPvJQeTaskTaskInfoRec c = job(108, 3, 3);
    list->AddTask(c);
    EXPECT_EQ(added, 2);
    // Two additions, one change and the third addition, as recorded by the fixture's observer.
    EXPECT_EQ(events.size(), 4u); // the first observer still hears
}

// Every observer's counts follow a job that leaves: the main window's (all jobs) and a view filtered to
// one entry, whether the job was cancelled while it waited or deleted.
TEST_F(JobList, CountsOfEveryObserverFollowAJobThatLeaves)
{
    auto list = open();
    TPvJQeTaskStatusUpdateObserver* main = list->CreateStatusObserver();
    TPvJQeTaskStatusUpdateObserver* entry = list->CreateStatusObserver();
    std::vector<TPvJQeTaskCountsRec> mainCounts, entryCounts;
    main->OnCountsChanged = [&](const TPvJQeTaskCountsRec& c) { mainCounts.push_back(c); };
    entry->OnCountsChanged = [&](const TPvJQeTaskCountsRec& c) { entryCounts.push_back(c); };
    // Set before any job is added, so each set of counts this observer receives is limited to
    // source 501. The other observer has no filter and counts all jobs.
    entry->SetSourceFilter(501, 1);
    TPvJQeTaskTaskInfoRec waiting = job(100, 1, 11, 4); // source 501
    list->AddTask(waiting);
    TPvJQeTaskTaskInfoRec other = job(101, 2, 12, 4); // source 502
    list->AddTask(other);
    // The back() calls below need at least one element.
    ASSERT_FALSE(mainCounts.empty());
    ASSERT_FALSE(entryCounts.empty());
    EXPECT_EQ(mainCounts.back().All, 2);
    EXPECT_EQ(entryCounts.back(), (TPvJQeTaskCountsRec{1, 1, 0, 0, 0}));

    events.clear();
    list->CancelTaskById(waiting.JobId);
    EXPECT_EQ(mainCounts.back(), (TPvJQeTaskCountsRec{1, 1, 0, 0, 0}));
    // The filtered view must be told of zeros. If it were skipped because no matching job is left,
    // it would go on showing the cancelled one.
    EXPECT_EQ(entryCounts.back(), (TPvJQeTaskCountsRec{}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, 'R');
    EXPECT_EQ(events[1].jobId, waiting.JobId);

    TPvJQeTaskTaskInfoRec again = job(100, 3, 13, 4);
    // Reference 3 would give source 503, outside the filter.
    again.SourceId = 501;
    list->AddTask(again);
    EXPECT_EQ(entryCounts.back().All, 1);
    list->DeleteTask(again.JobId, true);
    EXPECT_EQ(mainCounts.back().All, 1);
    EXPECT_EQ(entryCounts.back(), (TPvJQeTaskCountsRec{}));
    // Both observers are freed while the vectors their handlers write to still exist; those
    // vectors are destroyed before the list.
    list->FreeStatusObserver(entry);
    list->FreeStatusObserver(main);
}

TEST_F(JobList, AccountNamesFollowTheTargetAndItsRenaming)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec blog = job(100, 1, 1);
    TPvJQeTaskTaskInfoRec micro = job(300, 2, 2);
    // Target 3 belongs to account 30 and the blog job's target 7 to account 70, so the renaming
    // below concerns just one of the two rows.
    micro.TargetId = 3;
    list->AddTask(blog);
    list->AddTask(micro);
    // Takes an account id and not a target id. The rename has to reach a row that is already
    // listed, without a reload.
    list->AccountRenamed(70, QStringLiteral("Renamed"));
    const auto& table = list->TaskList();
    QStringList shown;
    for (pv::RowId id : table->rowIds())
        shown << table->record(id).asString(QStringLiteral("DisplayTargetName"));
    // The shown name joins the job's TargetName, "Blog" for both, with the account's name. "Micro
    // 3" shows that the other account kept its name.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Blog :: Renamed"), QStringLiteral("Blog :: Micro 3")}));
}

// A worker hands a status change to the main thread through the list's window.
TEST_F(JobList, WorkerStatusChangeRunsOnTheMainThread)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec r = job(100, 1, 1);
    list->AddTask(r);
    std::thread::id changedOn;
    // The handler notes the thread it runs on, which is compared with the test's own thread at the
    // end.
    list->CreateStatusObserver()->OnTaskChanged = [&](const TPvJQeTaskTaskInfoRec&) { changedOn = std::this_thread::get_id(); };
    std::atomic<bool> done = false;
    pv::SendResult result;
    TPvJQeTaskTaskInfoRec moved = r;
    moved.Status = 1;
    // Taken on the main thread before the worker starts, so the worker needs just this value and
    // does not touch the list.
    const pv::MessageTarget target = list->Window().target();
    // The result is written before done is set, and the main thread reads it after join(), so the
    // two threads do not use it at the same time.
    std::thread worker([&] {
        result = target.send(TdmQeTaskTaskMaintenance::kMsgUpdateTaskStatus, 0, 0, moved);
        done = true;
    });
    // The change is carried out by this thread's event handling while the worker waits for its
    // answer. Joining without processing events would leave each thread waiting for the other.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    worker.join();
    EXPECT_TRUE(result.handled());
    // The answer that UpdateTaskStatus gave on the main thread, true, reaches the worker as 1.
    EXPECT_EQ(result.value, 1);
    EXPECT_EQ(changedOn, std::this_thread::get_id());
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|1|1")});
}

// ---- what the getters fill

TEST_F(JobList, GettersFillTheListedJobAndLeaveTheCallersOwnFields)
{
    auto list = open();
    TPvJQeTaskTaskInfoRec post = job(101, 9, 901, 5);
    post.StartTime = kLater;
    list->AddTask(post);
    ASSERT_GT(post.JobId, 0);
    // Four ways to name the same job. They run through one set of checks, so a getter that fills a
    // field the others do not, or the reverse, fails here.
    const std::function<void(TPvJQeTaskTaskInfoRec&)> getters[] = {
        [&](TPvJQeTaskTaskInfoRec& r) { list->GetTaskByJobId(post.JobId, r); },
        [&](TPvJQeTaskTaskInfoRec& r) { list->GetTaskByTaskId(901, r); },
        [&](TPvJQeTaskTaskInfoRec& r) { list->GetTaskByTaskIdAndType(901, 101, r); },
        [&](TPvJQeTaskTaskInfoRec& r) { list->GetTaskByReference(101, 9, r); },
    };
    for (const auto& get : getters) {
        // A fresh record for each getter, so values left by an earlier one cannot hide a field
        // that a later one does not fill.
        TPvJQeTaskTaskInfoRec r;
        // These three fields belong to the caller and are not kept in what the getters return.
        // They are set to values that must still be there afterwards; a getter that replaced the
        // whole record would lose them.
        r.ParentId = 77;
        r.Critical = 1;
        r.NoSchedule = 1;
        get(r);
        EXPECT_EQ(r.JobId, post.JobId);
        EXPECT_EQ(r.TaskId, 901);
        EXPECT_EQ(r.TaskType, 101);
        EXPECT_EQ(r.ReferenceId, 9);
        EXPECT_EQ(r.Description, QStringLiteral("Job 9"));
        EXPECT_EQ(r.SourceId, 509);
        EXPECT_EQ(r.TargetId, 7);
        EXPECT_EQ(r.TargetName, QStringLiteral("Blog"));
        EXPECT_EQ(r.Status, 5);
        EXPECT_DOUBLE_EQ(r.StartTime, kLater);
        EXPECT_NE(r.SpecializeData, nullptr);
        EXPECT_EQ(r.SpecializeData, post.SpecializeData); // the row's object, not a copy
        EXPECT_EQ(r.ParentId, 77);
        EXPECT_EQ(r.Critical, 1);
        EXPECT_EQ(r.NoSchedule, 1);
    }
}

} // namespace
