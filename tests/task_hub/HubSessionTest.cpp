// The hub at sign-in, over a real database and the real blog service library: the token binds the
// blog manager and lets the rule manager read the custom hosts, and the stored jobs come back in the
// job list.
#include "core/db/DbTestSupport.h"
#include "common/ServiceLibraries.h"
#include "companion/PvQjDBTask/IPvQjDBTaskBlogRules.h"
#include "platform/Exception.h"
#include "platform/data/DataTable.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

class HubSession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadServiceLibraries({"PvInetService", "PvQjDBTask", "PvBlogService"});
    }
    void SetUp() override { ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0); }

    std::int32_t storeJob(std::uint16_t type, std::int32_t reference, std::uint8_t status)
    {
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        r.ReferenceId = reference;
        r.Description = QStringLiteral("Job %1").arg(reference);
        r.SourceId = 500 + reference;
        r.TargetId = 7;
        r.TargetName = QStringLiteral("Blog");
        r.Status = status;
        TPvQjExecResultRec result;
        const std::int32_t id = task->DBInfo()->AddJob(r, {}, result);
        EXPECT_GT(id, 0) << result.Message.toStdString();
        return id;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

TEST_F(HubSession, TheTokenBindsTheBlogManagerAndOpensTheCustomHostsToTheRuleManager)
{
    TPvQjCustomHostRec host;
    host.HostName = QStringLiteral("blog.example.org");
    host.EndPoint = QStringLiteral("/xmlrpc.php");
    host.Apis = {{PvBlogApi::WordPress, true}};
    TPvQjExecResultRec r;
    task->BlogRules()->SaveCustomHost(host, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    ASSERT_LT(host.Id, 0);
    execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                       "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (?, 'A', 'u', 'p', ?, '')"),
           {41001, host.Id});

    pvtest::loadTaskHubLibraries();

    TdmQeTaskManager hub;
    // before sign-in: the custom host is unknown and no blog manager is bound
    EXPECT_FALSE(hub.HasDatabaseToken());
    EXPECT_EQ(hub.GetHostCapabilities(host.Id), 0);
    EXPECT_TRUE(hub.RuleManager()->GetMatchingAccountIds(host.Id).isEmpty());
    EXPECT_FALSE(hub.BlogService().Manager());
    // a community request before sign-in makes do with a manager without a database
    hub.GetUserInfo(QStringLiteral("someone"), QStringLiteral("secret"));
    const pv::IntfPtr<IPvLkBlogManager> early = hub.BlogService().Manager();
    ASSERT_TRUE(early);

    hub.SetDatabaseToken(token, QStringLiteral("{passkey}"));
    EXPECT_TRUE(hub.HasDatabaseToken());
    // the custom host answers through the hub's rule manager with its API's rule: media, pages, comments
    EXPECT_EQ(hub.GetHostCapabilities(host.Id), 0x0D);
    EXPECT_EQ(hub.RuleManager()->GetMatchingAccountIds(host.Id), TPvLkIntegerArray{41001});
    // a manager with the database replaces the early one, which takes no more requests
    const pv::IntfPtr<IPvLkBlogManager> bound = hub.BlogService().Manager();
    ASSERT_TRUE(bound);
    EXPECT_NE(bound.get(), early.get());
    EXPECT_EQ(early->GetComments(TPvLkGetCommentRec{}), 0);
    QString reason;
    EXPECT_TRUE(hub.SyncComments(77, reason)) << reason.toStdString();
    // community requests go to the bound manager from now on
    hub.GetUserInfo(QStringLiteral("someone"), QStringLiteral("secret"));
    EXPECT_EQ(hub.BlogService().Manager().get(), bound.get());
}

TEST_F(HubSession, StoredJobsComeBackInTheJobListWithTheirAccounts)
{
    const std::int32_t running = storeJob(100, 1, 1);
    const std::int32_t failed = storeJob(101, 2, 2);
    storeJob(102, 3, 8); // was pinging: dropped at load
    storeJob(300, 4, 4); // an unscheduled microblog status: dropped at load

    pvtest::loadTaskHubLibraries();

    TdmQeTaskManager hub;
    hub.TaskMaintenance().SetAccountLookup([](std::uint16_t, std::int32_t target, std::int32_t& id, QString& name) {
        id = target * 10;
        name = QStringLiteral("Account %1").arg(target);
        return true;
    });
    std::vector<TPvJQeTaskCountsRec> counts;
    hub.TaskMaintenance().OnTaskCountsChanged = [&](const TPvJQeTaskCountsRec& c) { counts.push_back(c); };
    // without the program's database-task instance nothing is listed
    EXPECT_THROW(hub.LoadJobs({}), pv::Exception);
    EXPECT_EQ(hub.TaskMaintenance().TaskList()->rowCount(), 0);

    hub.LoadJobs(task);
    EXPECT_EQ(hub.LoadCount, 2);
    ASSERT_TRUE(hub.TaskMaintenance().Loaded());
    TPvJQeTaskCountsRec c;
    hub.TaskMaintenance().GetTaskCounts(c);
    EXPECT_EQ(c.All, 2);
    EXPECT_EQ(c.Pending, 1);
    EXPECT_EQ(c.Failed, 1);
    EXPECT_EQ(c.InProgress, 0);

    struct Case {
        std::int32_t jobId;
        std::uint16_t type;
        std::uint8_t status;
    } cases[] = {{running, 100, 4}, {failed, 101, 2}};
    for (const Case& k : cases) {
        TPvJQeTaskTaskInfoRec rec;
        ASSERT_TRUE(hub.TaskMaintenance().GetTaskByJobId(k.jobId, rec, true)) << k.jobId;
        EXPECT_EQ(rec.TaskType, k.type);
        EXPECT_EQ(rec.Status, k.status);
        EXPECT_NE(rec.TaskId, 0); // one of its own, not the earlier session's
    }
    const auto& table = hub.TaskMaintenance().TaskList();
    for (const pv::RowId row : table->rowIds())
        EXPECT_EQ(table->record(row).asString(QStringLiteral("AccountName")), QStringLiteral("Account 7"));
    // the dropped jobs left the store as well
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_TYPE from PV_QZJ_QETASK_JOB order by 1")),
              (QStringList{QStringLiteral("100"), QStringLiteral("101")}));
}

} // namespace
