// The job list's bookkeeping over a real job store: which job a finished ping belongs to when the entry
// has other jobs on the blog list, how much of the removal log a message carries, and what becomes of
// the data object of a job the list refuses.
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

class JobListBookkeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        list = std::make_unique<TdmQeTaskTaskMaintenance>();
        list->SetPingServiceList([this] { return pingServices; });
        list->LoadTasks(task);
    }

    TPvJQeTaskTaskInfoRec job(std::uint16_t type, std::int32_t reference, std::int32_t taskId, TPvJQeTaskSpecializeDataInfo* data = nullptr)
    {
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        r.ReferenceId = reference;
        r.TaskId = taskId;
        r.Description = QStringLiteral("Job %1").arg(reference);
        r.SourceId = kEntry;
        r.TargetId = kBlogList;
        r.TargetName = QStringLiteral("Blog");
        r.Status = 1;
        r.SpecializeData = data;
        return r;
    }
    int pingSubJobs(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec listed;
        EXPECT_TRUE(list->GetTaskByJobId(jobId, listed, true));
        TPvJPingProviderInfoArray pings;
        list->GetPingSubTasksByReference(listed.TaskType, listed.ReferenceId, pings);
        return int(pings.size());
    }

    static constexpr std::int32_t kEntry = 501;
    static constexpr std::int32_t kBlogList = 7;
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    TPvJPingProviderInfoArray pingServices;
    std::unique_ptr<TdmQeTaskTaskMaintenance> list;
};

// A comment job of the same entry and blog list, listed before the post's job, has no pings: the ping
// that finished is the post job's.
TEST_F(JobListBookkeeping, AFinishedPingEndsThePublishJobsSubJobNotAnotherJobOfTheEntry)
{
    TPvJQeTaskTaskInfoRec comment = job(106, 41, 1001, new TPvJQeTaskBlogPostCommentDataInfo);
    list->AddTask(comment);
    pingServices = {{3, QStringLiteral("Ping-o-matic"), QStringLiteral("http://ping.example/")},
                    {4, QStringLiteral("Other"), QStringLiteral("http://other.example/")}};
    TPvJQeTaskTaskInfoRec post = job(100, 42, 1002, new TPvJQeTaskPublishBlogPostDataInfo);
    list->AddTask(post);
    ASSERT_EQ(pingSubJobs(post.JobId), 2);

    EXPECT_TRUE(list->PingSubTaskDone(kEntry, kBlogList, {}, 3, 3));
    EXPECT_EQ(pingSubJobs(post.JobId), 1);
    EXPECT_TRUE(list->PingSubTaskDone(kEntry, kBlogList, {}, 3, 4));
    EXPECT_EQ(pingSubJobs(post.JobId), 0);
}

// Not-found messages carry the removal log: a long session keeps only its recent removals.
TEST_F(JobListBookkeeping, TheRemovalLogKeepsTheRecentRemovalsOnly)
{
    std::vector<std::int32_t> jobIds;
    for (int n = 1; n <= 60; ++n) {
        TPvJQeTaskTaskInfoRec r = job(100, n, 2000 + n);
        list->AddTask(r);
        jobIds.push_back(r.JobId);
    }
    for (std::int32_t id : jobIds)
        list->DeleteTask(id, true);
    const QString log = list->GetDeletedTasksText();
    ASSERT_TRUE(log.startsWith(QStringLiteral("[Deleted Tasks]:"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("TaskId: 2001 "))) << "the oldest removals are dropped";
    EXPECT_TRUE(log.contains(QStringLiteral("TaskId: 2060 ")));
    // each removal by job id logs its two steps: the last 50 lines are the last 25 jobs
    EXPECT_EQ(log.count(QStringLiteral("JobId: ")), 50);
    EXPECT_TRUE(log.contains(QStringLiteral("TaskId: 2036 ")));
    EXPECT_FALSE(log.contains(QStringLiteral("TaskId: 2035 ")));
}

// A data object counts its own end.
class CountedData : public TPvJQeTaskPublishBlogPostDataInfo {
public:
    explicit CountedData(int& ended) : m_ended(ended) {}
    ~CountedData() override { ++m_ended; }

private:
    int& m_ended;
};

// A job the list refuses takes its data object along: nothing owns it after the refusal.
TEST_F(JobListBookkeeping, ARefusedJobsDataObjectIsFreed)
{
    TPvJQeTaskTaskInfoRec first = job(100, 1, 77);
    list->AddTask(first);
    const struct {
        const char* name;
        std::int32_t reference;
        std::int32_t taskId;
    } cases[] = {{"repeated task id", 2, 77}, {"task id 0", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ended = 0;
        TPvJQeTaskTaskInfoRec refused = job(100, c.reference, c.taskId, new CountedData(ended));
        EXPECT_THROW(list->AddTask(refused), pv::Exception);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(refused.SpecializeData, nullptr);
    }
    TPvJQeTaskCountsRec counts;
    list->GetTaskCounts(counts);
    EXPECT_EQ(counts.All, 1);
}

} // namespace
