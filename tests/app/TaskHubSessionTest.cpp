// The task hub as the program connects it: the proxy settings stored in the registry reach the blog
// service's transfers, and sign-in on a real database gives the hub's libraries the token and lists
// the jobs stored before start.
#include "app/PvJTaskHubSession.h"
#include "common/ServiceLibraries.h"
#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTaskBlogRules.h"
#include "core/binder/PvJBinders.h"
#include "core/db/DbTestSupport.h"
#include "publishing/dmPingProvider.h"
#include "system_service/PvLibRegEdit.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Loads the service libraries once for the whole suite, under home folders of its own. The hub's
// libraries are loaded by each test just before it creates the hub, after its stored data is in
// place.
class TaskHubSession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useOwnHomeFolders();
        loadServiceLibraries({"PvSystemService", "PvInetService", "PvQjDBTask", "PvBlogService"});
    }
};

struct ProxyCase {
    const char* name;
    std::uint8_t mode; // of the HTTPS proxy; HTTP has none
    const char* host;  // what the blog rule hands the transfers
    // Also decides the password expected: with 1 the stored "p" must arrive, with 0 an empty one.
    int accountFlag;
};

class StoredProxy : public TaskHubSession, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(StoredProxy, ReachesTheBlogRuleWhenTheHubIsConnected)
{
    const ProxyCase c = GetParam();
    TempFolder folder;
    pv::IntfPtr<IPvEncryptUtil> encryption;
    BindEncryptUtil(encryption);
    ASSERT_TRUE(encryption);
    // The registry is an ini file in the temporary folder, and the store gets the bound encryption
    // helper along with it.
    const auto store = pv::makeIntf<TPvJRegistryProxyStore>(pv::makeIntf<TPvLibRegEdit>(folder.file(QStringLiteral("registry.ini"))), encryption);
    TPvLkProxyInfoRec info;
    info.Host = QStringLiteral("proxy.test");
    info.Port = 3128;
    info.NeedAuthentication = 1;
    info.UserName = QStringLiteral("u");
    info.Password = QStringLiteral("p");
    TPvJProxyStoreResultRec result;
    // Both cases store the same host and login and differ in the mode alone. Mode 2 must hand out
    // "proxy.test" with its password, mode 0 nothing, although the details are stored.
    store->SetSettings(kProxyHTTPS, c.mode, info, result);
    ASSERT_FALSE(result.Failed) << result.Message.toStdString();

    pvtest::loadTaskHubLibraries();

    TdmQeTaskManager hub;
    PvJConnectTaskHub(hub, store);
    // The rule is bound separately from the hub, so the proxy can reach it just through what
    // connecting set up in the library.
    const auto rule = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
    ASSERT_TRUE(rule);
    TPvLkMicroBlogInfoRec micro;
    ASSERT_TRUE(rule->GetMicroBlogInfo(8, micro));
    EXPECT_EQ(micro.AccountFlag, c.accountFlag);
    EXPECT_EQ(micro.Proxy.HTTPSProxy.Host, QString::fromLatin1(c.host));
    EXPECT_EQ(micro.Proxy.HTTPSProxy.Authentication.Password, c.accountFlag ? QStringLiteral("p") : QString());
    EXPECT_TRUE(micro.Proxy.HTTPProxy.Host.isEmpty());
    PvJDisconnectTaskHub(hub);
    // Clears the proxy source, so the next case does not begin with this store's settings.
    rule->SetProxySource({});
}

INSTANTIATE_TEST_SUITE_P(Modes, StoredProxy,
                         ::testing::Values(ProxyCase{"Custom", 2, "proxy.test", 1}, ProxyCase{"None", 0, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskHubSession, SignInGivesTheHubTheTokenAndListsTheStoredJobs)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    IPvQjDBTask* task = db->DBTask();
    // Written straight to the database before a hub exists, as a job left behind by an earlier
    // run.
    TPvJQeTaskTaskInfoRec job;
    job.TaskType = 100;
    job.ReferenceId = 9;
    job.Description = QStringLiteral("A post");
    job.SourceId = 90;
    job.TargetId = 3;
    job.Status = 1;
    TPvQjExecResultRec r;
    const std::int32_t jobId = task->DBInfo()->AddJob(job, {}, r);
    ASSERT_GT(jobId, 0) << r.Message.toStdString();
    TPvQjCustomHostRec host;
    host.HostName = QStringLiteral("blog.example.org");
    host.EndPoint = QStringLiteral("/xmlrpc.php");
    host.Apis = {{PvBlogApi::WordPress, true}};
    task->BlogRules()->SaveCustomHost(host, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    pvtest::loadTaskHubLibraries();

    TdmQeTaskManager hub;
    PvJConnectTaskHub(hub, {});
    // Before the session starts the hub has no database to look the host up in, so the answer is
    // 0. The same question after the start gives 0x0D from the stored host.
    EXPECT_EQ(hub.GetHostCapabilities(host.Id), 0);
    PvJStartTaskHubSession(hub, *db);
    EXPECT_TRUE(hub.HasDatabaseToken());
    EXPECT_TRUE(hub.BlogService().Manager());
    EXPECT_EQ(hub.GetHostCapabilities(host.Id), 0x0D);
    // the job that ran when the program stopped waits to be resumed
    TPvJQeTaskTaskInfoRec listed;
    ASSERT_TRUE(hub.TaskMaintenance().GetTaskByJobId(jobId, listed, true));
    // Stored with status 1 and listed with 4: starting the session changed the status and kept the
    // description.
    EXPECT_EQ(listed.Status, 4);
    EXPECT_EQ(listed.Description, QStringLiteral("A post"));
    TPvJQeTaskCountsRec counts;
    hub.TaskMaintenance().GetTaskCounts(counts);
    // The job counts once in the total and once as pending, so it was not added a second time.
    EXPECT_EQ(counts.All, 1);
    EXPECT_EQ(counts.Pending, 1);
    PvJDisconnectTaskHub(hub);
}

TEST_F(TaskHubSession, PublishJobsGetPingJobsForTheShownServicesOnlyWhilePingingIsOn)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    // The services are given out of alphabetical order, and "Hidden" differs from the others in
    // its last flag, which is false. The expected lists thus cover both the sorting and the
    // leaving out.
    TdmPingProvider::SetProviderSource([](TPvLkPingServiceProviderArray& out) {
        out = {{11, QStringLiteral("Zeta"), QStringLiteral("http://zeta.test/"), false, true},
               {12, QStringLiteral("Alpha"), QStringLiteral("http://alpha.test/"), false, true},
               {13, QStringLiteral("Hidden"), QStringLiteral("http://hidden.test/"), false, false}};
    });
    dmPingProvider = new TdmPingProvider();
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    PvJConnectTaskHub(hub, {});
    PvJStartTaskHubSession(hub, *db);

    struct Case {
        bool enabled;
        std::int32_t reference;
        // Alpha comes before Zeta, though the source lists Zeta first.
        QStringList pinged; // by name
    } cases[] = {{false, 21, {}}, {true, 22, {QStringLiteral("Alpha"), QStringLiteral("Zeta")}}};
    for (const Case& c : cases) {
        // Changed after the session has started, so the setting has to be read when a job is
        // added.
        dmPingProvider->PingSettings.Enabled = c.enabled;
        TPvJQeTaskTaskInfoRec job;
        job.TaskType = 100;
        job.ReferenceId = c.reference;
        // Gives the jobs separate ids, 721 and 722. With separate references too, the second
        // lookup cannot pick up anything from the first job.
        job.TaskId = 700 + c.reference;
        job.Description = QStringLiteral("Post");
        job.TargetId = 3;
        job.Status = 1;
        hub.TaskMaintenance().AddTask(job);
        TPvJPingProviderInfoArray pings;
        // Asks by the job's type and reference, the same 100 and number that the job was added
        // with.
        hub.TaskMaintenance().GetPingSubTasksByReference(100, c.reference, pings);
        QStringList names;
        for (const TPvJPingProviderInfoRec& p : pings)
            names << p.Name;
        EXPECT_EQ(names, c.pinged) << c.enabled;
    }
    PvJDisconnectTaskHub(hub);
    // The global is nulled before the object is deleted, and after the hub has been disconnected
    // from it.
    delete std::exchange(dmPingProvider, nullptr);
    TdmPingProvider::SetProviderSource({});
}

} // namespace
