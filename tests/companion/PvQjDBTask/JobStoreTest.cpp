// The job store: the network jobs kept between sessions and their schedule entries, on a real database.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"

#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

namespace {

// Builds a job whose key is its type and reference together; tests that add several must vary one
// of them. SourceId follows from the reference, so reference 11 gives 81.
TPvJQeTaskTaskInfoRec job(std::uint16_t type, std::int32_t reference, std::uint8_t status = 4)
{
    TPvJQeTaskTaskInfoRec j;
    j.TaskType = type;
    j.ReferenceId = reference;
    // The quotes, the comment mark and the SQL statement are plain data here. They come back
    // unchanged only if the store keeps the text apart from its own statements.
    j.Description = QStringLiteral("Publish \"it's\" -- ; drop table PV_QZJ_QETASK_JOB");
    j.SourceId = 70 + reference;
    j.TargetId = 5;
    j.TargetName = QStringLiteral("Blog 'one'");
    // A date is a count of days and a time a fraction of a day, so adding them gives the moment.
    j.StartTime = pv::EncodeDate(2026, 3, 4) + pv::EncodeTime(10, 20, 0, 0);
    j.Status = status;
    j.TaskId = 999; // a service id is never stored
    return j;
}

// Signs in on a temporary database and keeps the job store of that session. The helpers add() and
// load() fail the test when the result reports an error, so tests that expect a refusal call the
// store directly.
class JobStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->DBInfo();
        ASSERT_TRUE(store);
    }

    // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
    // value. Callers therefore check the returned id themselves.
    std::int32_t add(const TPvJQeTaskTaskInfoRec& j, const QString& text = {})
    {
        TPvQjExecResultRec r;
        const std::int32_t id = store->AddJob(j, text, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }

    TPvQjDBStoredJobArray load()
    {
        TPvQjExecResultRec r;
        TPvQjDBStoredJobArray jobs = store->LoadJobs(r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return jobs;
    }

    // Reads the file past the store, for columns the store does not hand out. Each row comes as
    // one string with its columns separated by bars.
    QStringList rows(const QString& sql) { return queryRowsOfFile(file.path(), sql); }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskDBInfo> store;
};

TEST_F(JobStore, AddedJobsComeBackWithEveryColumnAndTheirScheduleTime)
{
    TPvJQeTaskTaskInfoRec first = job(100, 11, 5);
    first.ParentId = 0;
    const std::int32_t a = add(first, QStringLiteral("ErrorType=0\nPublish=True"));
    TPvJQeTaskTaskInfoRec second = job(300, 12, 1);
    second.Critical = 1;
    // An empty description must come back empty, just like the additional text that is left out in
    // the next call.
    second.Description.clear();
    const std::int32_t b = add(second);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);

    const pv::TDateTime due = pv::EncodeDate(2026, 5, 6) + pv::EncodeTime(7, 30, 0, 0);
    TPvQjExecResultRec r;
    // The record holds its own id, the id of the task, the category and the time. Category 0 with
    // the id of a job is what LoadJobs takes as that job's schedule.
    EXPECT_GT(store->AddScheduledTask({0, a, 0, due}, r), 0) << r.Message.toStdString();
    // An entry of another category for the same id is not the job's schedule.
    EXPECT_GT(store->AddScheduledTask({0, b, 1, due}, r), 0) << r.Message.toStdString();

    const TPvQjDBStoredJobArray jobs = load();
    ASSERT_EQ(jobs.size(), 2);
    const TPvQjDBStoredJobRec& one = jobs[0];
    EXPECT_EQ(one.Job.JobId, a);
    EXPECT_EQ(one.Job.TaskType, 100);
    EXPECT_EQ(one.Job.ReferenceId, 11);
    EXPECT_EQ(one.Job.Description, first.Description);
    EXPECT_EQ(one.Job.SourceId, 81);
    EXPECT_EQ(one.Job.TargetId, 5);
    EXPECT_EQ(one.Job.TargetName, first.TargetName);
    EXPECT_DOUBLE_EQ(one.Job.StartTime, first.StartTime);
    EXPECT_EQ(one.Job.Status, 5);
    EXPECT_EQ(one.Job.TaskId, 0);
    EXPECT_EQ(one.Job.SpecializeData, nullptr);
    EXPECT_EQ(one.AdditionalInfo, QStringLiteral("ErrorType=0\nPublish=True"));
    EXPECT_NEAR(one.ScheduleTime, due, 1e-6);

    const TPvQjDBStoredJobRec& two = jobs[1];
    EXPECT_EQ(two.Job.JobId, b);
    EXPECT_EQ(two.Job.Critical, 1);
    EXPECT_TRUE(two.Job.Description.isEmpty());
    EXPECT_TRUE(two.AdditionalInfo.isEmpty());
    // Job b has only the entry of category 1, so its schedule time stays unset.
    EXPECT_FALSE(pv::isDateTimeSet(two.ScheduleTime));
}

// Texts are read inline up to a size and as blobs past it: both sides of the edge, with non-Latin
// characters and line breaks, come back whole.
TEST_F(JobStore, TextsOfEveryLengthComeBackWhole)
{
    // One unit is 11 UTF-16 characters long, with characters of more than one byte in UTF-8 and a
    // line break.
    const QString unit = QStringLiteral("Grüße, 日本\r\n");
    const int lengths[] = {1, 999, 1000, 1001, 5000};
    QList<std::pair<QString, QString>> stored;
    int ref = 1;
    for (int length : lengths) {
        // Repeats the unit once more than the division gives and cuts the rest. For 1000 that is
        // 1000 / 11 + 1 = 91 units, or 1001 characters, cut to 1000.
        QString description = unit.repeated(length / unit.size() + 1).left(length);
        // The prefix makes this text 13 characters longer than the description, so length 999
        // stores 1012 here.
        QString info = QStringLiteral("BriefMessage=") + QString(length, QLatin1Char('x'));
        // The reference changes with each job because a second job with the same type and
        // reference would be refused.
        TPvJQeTaskTaskInfoRec j = job(100, ref++, 1);
        j.Description = description;
        ASSERT_GT(add(j, info), 0);
        stored.append({description, info});
    }
    const TPvQjDBStoredJobArray jobs = load();
    ASSERT_EQ(jobs.size(), stored.size());
    for (int i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i].Job.Description, stored[i].first) << "length " << lengths[i];
        EXPECT_EQ(jobs[i].AdditionalInfo, stored[i].second) << "length " << lengths[i];
    }
}

TEST_F(JobStore, SecondJobOfTheSameKeyIsRefusedAndChangesNothing)
{
    ASSERT_GT(add(job(106, 3)), 0);
    TPvJQeTaskTaskInfoRec again = job(106, 3, 2);
    again.Description = QStringLiteral("other");
    TPvQjExecResultRec r;
    // The refusal shows twice: the id returned is 0 and the result is marked as failed.
    EXPECT_EQ(store->AddJob(again, {}, r), 0);
    EXPECT_TRUE(r.Failed);
    const TPvQjDBStoredJobArray jobs = load();
    ASSERT_EQ(jobs.size(), 1);
    // The status is still the 4 of the first job, not the 2 of the second, so the stored row was
    // not overwritten.
    EXPECT_EQ(jobs[0].Job.Status, 4);
    EXPECT_NE(jobs[0].Job.Description, QStringLiteral("other"));
    // The same reference under another type is another job.
    EXPECT_GT(add(job(107, 3)), 0);
}

TEST_F(JobStore, StatusUpdateJobRewriteAndDeleteActOnTheirKeyOnly)
{
    // Both jobs have reference 1 and differ only in type. A call that looked at the reference
    // alone would hit both.
    const std::int32_t a = add(job(100, 1));
    const std::int32_t b = add(job(101, 1));
    TPvQjExecResultRec r;
    // The reference comes first and the type second here, the other way round from job().
    store->UpdateJobStatus(1, 100, QStringLiteral("Server said 'no'"), 2, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Only the first job has the new status and reason. The second keeps status 4, and its missing
    // reason reads as nothing after the last bar.
    EXPECT_EQ(rows(QStringLiteral("select PQZJNJ_ID, PQZJNJ_STATUS, PQZJNJ_FAILED_REASON from PV_QZJ_QETASK_JOB order by PQZJNJ_ID")),
              (QStringList{QStringLiteral("%1|2|Server said 'no'").arg(a), QStringLiteral("%1|4|").arg(b)}));

    TPvJQeTaskTaskInfoRec changed = job(101, 1, 3);
    changed.Description = QStringLiteral("changed");
    changed.TargetName = QStringLiteral("Elsewhere");
    changed.StartTime = pv::kDateTimeNotSet; // keeps the stored time
    // The job to rewrite is found by the type and reference in the record, as no job id is set in
    // it.
    store->UpdateJob(changed, QStringLiteral("DBBlogListId=4"), r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBStoredJobArray jobs = load();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[1].Job.Description, QStringLiteral("changed"));
    EXPECT_EQ(jobs[1].Job.TargetName, QStringLiteral("Elsewhere"));
    EXPECT_EQ(jobs[1].Job.Status, 3);
    EXPECT_EQ(jobs[1].AdditionalInfo, QStringLiteral("DBBlogListId=4"));
    EXPECT_DOUBLE_EQ(jobs[1].Job.StartTime, job(101, 1).StartTime);
    EXPECT_EQ(jobs[0].Job.Description, job(100, 1).Description);

    store->DeleteJob(1, 100, r);
    ASSERT_FALSE(r.Failed);
    store->DeleteJob(1, 105, r); // none stored: nothing happens
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    jobs = load();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].Job.JobId, b);
}

TEST_F(JobStore, ScheduledTasksMoveAndGoInTimeOrder)
{
    const pv::TDateTime day = pv::EncodeDate(2026, 8, 1);
    TPvQjExecResultRec r;
    // The later time is added first, so the order by time checked below cannot be mistaken for the
    // order of adding.
    const std::int32_t late = store->AddScheduledTask({0, 41, 0, day + 0.5}, r);
    const std::int32_t early = store->AddScheduledTask({0, 42, 0, day + 0.25}, r);
    ASSERT_GT(late, 0);
    ASSERT_GT(early, 0);
    TPvQjDBScheduledTaskArray tasks = store->LoadScheduledTasks(r);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].TaskId, 42);
    EXPECT_EQ(tasks[0].Id, early);

    // The entry's own id is passed as 0: task 42 and category 0 are enough to find it. Moving it
    // from 0.25 to 0.75 puts it behind task 41 at 0.5.
    store->UpdateScheduledTask({0, 42, 0, day + 0.75}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    tasks = store->LoadScheduledTasks(r);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].TaskId, 41);
    EXPECT_NEAR(tasks[1].DateTime, day + 0.75, 1e-6);

    store->DeleteScheduledTask(41, 1, r); // another category: stays
    store->DeleteScheduledTask(42, 0, r);
    tasks = store->LoadScheduledTasks(r);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].TaskId, 41);
}

// A worker thread uses an instance of its own, signed in with the session's token.
TEST_F(JobStore, WorkerInstanceSignedInWithTheTokenSeesTheJobs)
{
    const std::int32_t id = add(job(300, 9, 5));
    // Stays -1 if the worker cannot sign in and becomes -2 if it finds any number of jobs other
    // than one, so a failure tells which step went wrong.
    int seen = -1;
    bool refused = false;
    std::thread worker([&] {
        // Qt allows a database connection to be used only in the thread that created it. The
        // instance is therefore made, used and released inside the worker.
        pv::IntfPtr<IPvQjDBTask> own = newDBTask();
        // One changed value is enough for the token to be refused. The same instance must then
        // still accept the real token.
        TPvQjDBAuthenticateToken forged = token;
        forged.Value2 = QStringLiteral("00");
        refused = !own->Authenticate(forged);
        if (!own->Authenticate(token))
            return;
        TPvQjExecResultRec r;
        const TPvQjDBStoredJobArray jobs = own->DBInfo()->LoadJobs(r);
        seen = jobs.size() == 1 ? jobs[0].Job.JobId : -2;
    });
    // The variables shared with the worker are plain ones, so they may be read only after the
    // join.
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(seen, id);
}

TEST_F(JobStore, NotSignedInFailsThroughTheResult)
{
    pv::IntfPtr<IPvQjDBTask> other = newDBTask();
    TPvQjExecResultRec r;
    // DBInfo() hands out a store even without a sign-in. The missing session shows in the result
    // of the call, with 0 as the id.
    EXPECT_EQ(other->DBInfo()->AddJob(job(100, 1), {}, r), 0);
    EXPECT_TRUE(r.Failed);
    other->DBInfo()->LoadJobs(r);
    EXPECT_TRUE(r.Failed);
}

} // namespace
