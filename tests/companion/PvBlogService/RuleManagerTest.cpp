// The rule manager as the hub and the account wizard drive it: the host table's answers, custom
// hosts in a real database, auto-discovery on a real blog and on a peer of awkward homepages, the
// automated API test and the endpoint validation; and the blog rules of the microblog jobs.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "companion/PvBlogService/BlogTestSupport.h"
#include "peers/BlogPeer.h"

#include <QUrl>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

// What the wizard would receive.
struct RuleEvents {
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkRSDCompleteRec> rsd;
    QList<TPvLkAutomatedTestCompleteRec> tests;
    QList<TPvLkCustomHostSavedRec> saved;
    QList<TPvLkAPILinkValidationRec> validated;
    QList<TPvLkTaskErrorRec> errors;
    QList<std::int32_t> unreachable, rejected, invalid, started, noInternet;

    void bind(IPvLkRuleManager& m)
    {
        m.SetOnRSDComplete([this](TPvLkRSDCompleteRec& r) { add(rsd, r); });
        m.SetOnAutomatedTestComplete([this](TPvLkAutomatedTestCompleteRec& r) { add(tests, r); });
        m.SetOnCustomHostSaved([this](TPvLkCustomHostSavedRec& r) { add(saved, r); });
        m.SetOnApiLinkValidated([this](TPvLkAPILinkValidationRec& r) { add(validated, r); });
        m.SetOnTaskError([this](TPvLkTaskErrorRec& r) { add(errors, r); });
        m.SetOnHomepageUnreachable([this](TPvLkRuleTaskValueRec& r) { add(unreachable, r.TaskId); });
        m.SetOnUserInfoRejected([this](TPvLkRuleTaskValueRec& r) { add(rejected, r.TaskId); });
        m.SetOnApiLinkInvalid([this](TPvLkRuleTaskValueRec& r) { add(invalid, r.TaskId); });
        m.SetOnAutoDiscoveryStart([this](TPvLkRuleTaskValueRec& r) { add(started, r.TaskId); });
        m.SetOnInternetUnavailable([this](TPvLkRuleTaskValueRec& r) { add(noInternet, r.TaskId); });
    }
    template <class L, class V>
    void add(L& list, const V& value)
    {
        std::lock_guard<std::mutex> g(lock);
        list.append(value);
        changed.notify_all();
    }
    // A guard against a hang, not a measure.
    template <class F>
    bool waitUntil(F done)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(120), done);
    }
};

class RuleManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        blogtest::loadBlogLibraries();
        peer = new BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/blog-peer"));
        if (!peer->start())
            return;
        homepages = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/homepage_peer.py"), {peer->xmlrpc()});
    }
    static void TearDownTestSuite()
    {
        delete homepages;
        homepages = nullptr;
        delete peer;
        peer = nullptr;
    }

    void SetUp() override
    {
        dbTask = newDBTask();
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        rules = pv::bindExport<IPvLkRuleManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetRuleManager"));
        ASSERT_TRUE(rules);
        events.bind(*rules);
        rules->SetDatabaseToken(token);
        support = rules->GetBlogSupportInfo();
        ASSERT_TRUE(support);
    }
    void TearDown() override
    {
        if (rules)
            rules->BeforeDestroy();
        support = nullptr;
        rules = nullptr;
        dbTask = nullptr;
    }
    bool needPeers()
    {
        return peer && !peer->xmlrpc().isEmpty() && homepages && homepages->started();
    }
    QList<TPvQjCustomHostRec> storedHosts()
    {
        TPvQjExecResultRec r;
        const QList<TPvQjCustomHostRec> hosts = dbTask->BlogRules()->GetCustomHosts(r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return hosts;
    }

    static BlogPeer* peer;
    static PythonPeer* homepages;
    TempDatabase file;
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTask> dbTask;
    pv::IntfPtr<IPvLkRuleManager> rules;
    pv::IntfPtr<IPvLkBlogSupportInfo> support;
    RuleEvents events;
};

BlogPeer* RuleManager::peer = nullptr;
PythonPeer* RuleManager::homepages = nullptr;

} // namespace

TEST_F(RuleManager, FindBlogApisAnswersFromTheHostTable)
{
    struct Case {
        const char* url;
        std::uint8_t kind;
        std::int32_t hostId;
        const char* apiUrl;
        bool supported;
        bool hint;
    } cases[] = {
        {"http://someone.wordpress.com/", 0, 2, "https://someone.wordpress.com/xmlrpc.php", true, false},
        {"someone.wordpress.com", 0, 2, "https://someone.wordpress.com/xmlrpc.php", true, false},
        {"https://SOMEONE.blogspot.com/2024/05/", 0, PvBlogHost::GData, "https://www.blogger.com/feeds/default/blogs", true, false},
        {"http://me.typepad.com", 0, 4, "https://www.typepad.com/t/api", true, true},
        {"http://me.tumblr.com/", 0, 5, "", false, true},
        {"http://jo.velmoor.com/", 0, PvBlogHost::Community, "https://jo.velmoor.com/xmlrpc.php", true, false},
        {"http://wordpress.com/", 2, 0, "", false, false},
        {"http://www.typepad.com/", 2, 0, "", false, false},
        {"https://twitter.com/someone", 3, 0, "", false, false},
        {"http://t.weibo.com/someone", 3, 0, "", false, false},
        {"http://blog.example.org/", 1, 0, "", false, false},
        {"ftp://someone.wordpress.com/", 1, 0, "", false, false},
        {"http://user:secret@someone.wordpress.com/", 1, 0, "", false, false},
        {"", 1, 0, "", false, false},
    };
    for (const Case& c : cases) {
        TPvLkFindBlogApisRec answer;
        rules->FindBlogApis(QString::fromLatin1(c.url), answer);
        EXPECT_EQ(answer.Kind, c.kind) << c.url;
        EXPECT_EQ(answer.HostId, c.hostId) << c.url;
        EXPECT_EQ(answer.ApiUrl, QString::fromLatin1(c.apiUrl)) << c.url;
        EXPECT_EQ(answer.Supported, c.supported) << c.url;
        EXPECT_EQ(!answer.Hint.trimmed().isEmpty(), c.hint) << c.url;
        if (c.kind == 2)
            EXPECT_EQ(answer.Status.ErrorCode, PvRuleError::NotAHomepage) << c.url;
        if (c.kind == 3)
            EXPECT_EQ(answer.Status.ErrorCode, PvRuleError::MicroBlogHost) << c.url;
    }
}

TEST_F(RuleManager, SupportInfoOfEachHostAndOfUnknownOnes)
{
    struct Case {
        std::int32_t host;
        bool deletion, categories, comments;
        std::uint8_t flags, firstComment;
    } cases[] = {
        {PvBlogHost::GData, true, true, true, PvHostFlag::Media | PvHostFlag::Comments, 0},
        {2, true, true, true, PvHostFlag::Media | PvHostFlag::Pages | PvHostFlag::Comments, kCommentOptionSpam},
        {3, true, false, true, 0, 0},
        {5, false, false, true, 0, 0},
        {PvBlogHost::Community, true, true, true, PvHostFlag::Media | PvHostFlag::Pages | PvHostFlag::Alerts | PvHostFlag::Comments,
         kCommentOptionSpam},
        {0, false, false, false, 0, 0},
        {77, false, false, false, 0, 0},
        {-5, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(support->HostSupportsPostDeletion(c.host), c.deletion) << c.host;
        EXPECT_EQ(support->HostSupportsCategories(c.host), c.categories) << c.host;
        EXPECT_EQ(support->GetHostFlags(c.host), c.flags) << c.host;
        EXPECT_FALSE(support->HostUsesWebLogin(c.host)) << c.host;
        std::uint8_t first = 99, second = 99;
        EXPECT_EQ(support->GetHostCommentOptions(c.host, first, second), c.comments) << c.host;
        if (c.comments)
            EXPECT_EQ(first, c.firstComment) << c.host;
        else
            EXPECT_EQ(first, 99) << "an unknown host leaves the bytes alone";
    }
    EXPECT_TRUE(support->HostUsesWebLogin(6)) << "the host that authorises in the browser";
    TPvLkFindBlogApisRec web;
    rules->FindBlogApis(QStringLiteral("https://someone.inkwell.blog/"), web);
    EXPECT_EQ(web.HostId, 6);
    EXPECT_TRUE(web.WebLogin);
    EXPECT_FALSE(rules->GetSupportedBlogEngines().isEmpty());
    for (const TPvLkSupportedBlogEngineRec& e : rules->GetSupportedBlogEngines())
        EXPECT_TRUE(e.EndPoint.contains(QLatin1String("..domainpath.."))) << e.ServerName.toStdString();
    for (const TPvLkCustomBSPRec& p : rules->GetCustomProviders(1))
        EXPECT_TRUE(support->HostSupportsPostDeletion(p.HostId)) << p.Name.toStdString();
}

TEST_F(RuleManager, TheSettingsFileMovesHostsAndTheCommunity)
{
    TempFolder folder;
    const QString ini = folder.file(QStringLiteral("blog.ini"));
    ASSERT_TRUE(writeFile(ini, "[BlogHosts]\n2.Domains=blogs.test, press.test\n2.EndPoint=http://..bloghost..:8080/rpc\n"
                               "[Services]\nCommunityAddress=http://127.0.0.1:9/api\n"));
    rules->SetSettingsFile(ini);
    TPvLkFindBlogApisRec answer;
    rules->FindBlogApis(QStringLiteral("http://mine.press.test/"), answer);
    EXPECT_EQ(answer.HostId, 2);
    EXPECT_EQ(answer.ApiUrl, QStringLiteral("http://mine.press.test:8080/rpc"));
    rules->FindBlogApis(QStringLiteral("http://someone.wordpress.com/"), answer);
    EXPECT_EQ(answer.Kind, 1) << "the built-in domain is replaced";
    rules->FindBlogApis(QStringLiteral("http://127.0.0.1:9/"), answer);
    EXPECT_EQ(answer.HostId, PvBlogHost::Community);
}

TEST_F(RuleManager, VerifyEndPointReadsOnlyPlainWebAddresses)
{
    struct Case {
        const char* url;
        std::int32_t port;
        bool valid;
        const char* domain;
        const char* path;
        std::int32_t expectedPort;
        bool https;
    } cases[] = {
        {"http://Blog.Example.org/xmlrpc.php", 80, true, "blog.example.org", "/xmlrpc.php", 80, false},
        {"blog.example.org/rpc", 8080, true, "blog.example.org", "/rpc", 8080, false},
        {"https://blog.example.org/xmlrpc.php", 80, true, "blog.example.org", "/xmlrpc.php", 443, true},
        {"http://blog.example.org:81/x", 80, true, "blog.example.org", "/x", 81, false},
        {"http://user:pw@blog.example.org/xmlrpc.php", 80, false, "", "", 80, false},
        {"ftp://blog.example.org/xmlrpc.php", 80, false, "", "", 80, false},
        {"javascript:alert(1)", 80, false, "", "", 80, false},
        {"http://blog.example.org/a\nb", 80, false, "", "", 80, false},
        {"http://", 80, false, "", "", 80, false},
    };
    for (const Case& c : cases) {
        TPvLkRMURLInfoRec info;
        rules->VerifyEndPoint(QString::fromLatin1(c.url), c.port, info);
        EXPECT_EQ(info.Valid, c.valid) << c.url;
        if (!c.valid)
            continue;
        EXPECT_EQ(info.Domain, QString::fromLatin1(c.domain)) << c.url;
        EXPECT_EQ(info.Path, QString::fromLatin1(c.path)) << c.url;
        EXPECT_EQ(info.Port, c.expectedPort) << c.url;
        EXPECT_EQ(info.Https, c.https) << c.url;
    }
}

TEST_F(RuleManager, ACustomHostIsKeptFoundAgainAndMatchesItsAccounts)
{
    TPvQjCustomHostRec host;
    host.EngineId = 101;
    host.HostName = QStringLiteral("Blog.Example.org");
    host.Port = 8080;
    host.EndPoint = QStringLiteral("/xmlrpc.php");
    host.Apis = {{PvBlogApi::WordPress, true}, {PvBlogApi::MetaWeblog, false}};
    TPvQjExecResultRec r;
    dbTask->BlogRules()->SaveCustomHost(host, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    ASSERT_LT(host.Id, 0);
    // the same endpoint again keeps its id and takes the new APIs
    TPvQjCustomHostRec again = host;
    again.Id = 0;
    again.Apis = {{PvBlogApi::MovableType, true}};
    dbTask->BlogRules()->SaveCustomHost(again, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(again.Id, host.Id);
    ASSERT_EQ(storedHosts().size(), 1);
    EXPECT_EQ(dbTask->BlogRules()->FindApiLinkHost(QStringLiteral("blog.example.org"), QStringLiteral("/xmlrpc.php"), 8080, false, r), host.Id);
    EXPECT_EQ(dbTask->BlogRules()->FindApiLinkHost(QStringLiteral("blog.example.org"), QStringLiteral("/xmlrpc.php"), 8080, true, r), 0);

    execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                       "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (?, 'A', 'u', 'p', ?, '')"),
           {31001, host.Id});

    // a fresh manager finds it from the store
    rules->BeforeDestroy();
    rules = pv::bindExport<IPvLkRuleManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetRuleManager"));
    rules->SetDatabaseToken(token);
    support = rules->GetBlogSupportInfo();
    TPvLkFindBlogApisRec answer;
    rules->FindBlogApis(QStringLiteral("http://blog.example.org/"), answer);
    EXPECT_EQ(answer.Kind, 0);
    EXPECT_EQ(answer.HostId, host.Id);
    EXPECT_EQ(answer.ApiType, PvBlogApi::MovableType);
    EXPECT_EQ(answer.ApiUrl, QStringLiteral("http://blog.example.org:8080/xmlrpc.php"));
    EXPECT_EQ(support->GetHostFlags(host.Id), PvHostFlag::Media);
    EXPECT_TRUE(support->HostSupportsCategories(host.Id));
    EXPECT_EQ(rules->GetMatchingAccountIds(host.Id), TPvLkIntegerArray{31001});
    EXPECT_TRUE(rules->GetMatchingAccountIds(2).isEmpty());
}

TEST_F(RuleManager, DiscoveryFollowsEditUriAndRsdOfEachHomepage)
{
    ASSERT_TRUE(needPeers());
    const QString base = homepages->baseUrl();
    struct Case {
        const char* path;
        std::uint8_t kind;
        bool endpointFilled;
    } cases[] = {
        {"/relative/", 0, true}, {"/single/", 0, true},  {"/otherhost/", 1, true}, {"/unknown/", 1, true},
        {"/broken/", 2, false},  {"/html/", 2, false},   {"/empty/", 2, false},    {"/doctype/", 2, false},
        {"/none/", 2, false},    {"/huge/", 0, true},
    };
    for (const Case& c : cases) {
        const qsizetype before = events.rsd.size();
        const std::int32_t id = rules->StartUrlCheck(base + QString::fromLatin1(c.path));
        ASSERT_GT(id, 0);
        ASSERT_TRUE(events.waitUntil([&] { return events.rsd.size() > before; })) << c.path;
        const TPvLkRSDCompleteRec done = events.rsd.last();
        EXPECT_EQ(done.TaskAction.TaskID, id);
        EXPECT_TRUE(done.Status.Success) << c.path;
        EXPECT_EQ(done.Kind, c.kind) << c.path;
        EXPECT_EQ(!done.ApiUrl.isEmpty(), c.endpointFilled) << c.path;
        if (c.kind == 0) {
            EXPECT_EQ(done.ApiUrl, peer->xmlrpc()) << c.path;
            EXPECT_EQ(done.ApiType, PvBlogApi::WordPress) << c.path;
            EXPECT_EQ(done.EngineName, QStringLiteral("PeerPress"));
            EXPECT_LT(done.HostId, 0) << "the discovered endpoint is kept as a custom host";
        }
    }
    EXPECT_EQ(storedHosts().size(), 1) << "every supported discovery named the same endpoint";

    // a missing homepage
    const std::int32_t missing = rules->StartUrlCheck(base + QStringLiteral("/missing"));
    ASSERT_TRUE(events.waitUntil([&] { return events.unreachable.contains(missing); }));

    // a homepage that never answers ends aborted on cancel
    const qsizetype before = events.rsd.size();
    const std::int32_t stalled = rules->StartUrlCheck(base + QStringLiteral("/stall/"));
    ASSERT_TRUE(events.waitUntil([&] { return events.started.contains(stalled); }));
    rules->CancelTask(stalled, 0);
    ASSERT_TRUE(events.waitUntil([&] { return events.rsd.size() > before; }));
    EXPECT_FALSE(events.rsd.last().Status.Success);
    EXPECT_EQ(events.rsd.last().Status.ErrorCode, PvBlogError::Aborted);
}

TEST_F(RuleManager, DiscoveryOnTheBlogFindsItsInterfaces)
{
    ASSERT_TRUE(needPeers());
    const QUrl api(peer->xmlrpc());
    const QString home = api.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString() + QLatin1Char('/');
    rules->StartUrlCheck(home);
    ASSERT_TRUE(events.waitUntil([&] { return !events.rsd.isEmpty(); }));
    const TPvLkRSDCompleteRec done = events.rsd.first();
    ASSERT_TRUE(done.Status.Success) << done.Status.ErrorMessage.toStdString();
    EXPECT_EQ(done.Kind, 0);
    EXPECT_EQ(done.ApiType, PvBlogApi::WordPress);
    EXPECT_EQ(QUrl(done.ApiUrl).path(), api.path());
    EXPECT_GE(done.Apis.size(), 2);
    EXPECT_LT(done.HostId, 0);
}

TEST_F(RuleManager, TheAutomatedTestKeepsAWorkingEndpointWithWhichTheBlogListsCome)
{
    ASSERT_TRUE(needPeers());
    rules->SetUserName(peer->user());
    rules->SetPassword(peer->password());
    const std::int32_t id = rules->StartDiscovery(peer->xmlrpc(), 0, 0);
    ASSERT_TRUE(events.waitUntil([&] { return !events.tests.isEmpty(); }));
    const TPvLkAutomatedTestCompleteRec done = events.tests.first();
    EXPECT_EQ(done.TaskId, id);
    ASSERT_EQ(done.Result, 0);
    EXPECT_EQ(done.ApiType, PvBlogApi::WordPress);
    EXPECT_EQ(events.validated.size(), 4) << "every interface is tried";
    const QList<TPvQjCustomHostRec> hosts = storedHosts();
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts[0].Id, done.HostId);
    TPvLkCustomHostRec custom;
    ASSERT_TRUE(rules->GetCustomHost(done.HostId, custom));
    EXPECT_EQ(QUrl(custom.ApiUrl()), QUrl(peer->xmlrpc()));

    // the blog manager signs in with what was kept
    const auto manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    ASSERT_TRUE(manager);
    std::mutex lock;
    std::condition_variable cv;
    QList<TPvLkTaskGetBlogListCompleteRec> lists;
    manager->SetOnGetBlogListsComplete([&](TPvLkTaskGetBlogListCompleteRec& r) {
        std::lock_guard<std::mutex> g(lock);
        lists.append(r);
        cv.notify_all();
    });
    TPvLkGetBlogListsRec request;
    request.HostId = custom.ApiType;
    request.ApiUrl = custom.ApiUrl();
    request.UserName = peer->user();
    request.Password = peer->password();
    manager->GetBlogLists(request);
    {
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(120), [&] { return !lists.isEmpty(); }));
    }
    manager->BeforeDestroy();
    ASSERT_TRUE(lists[0].TaskAction.ExecutionStatus.Success) << lists[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(lists[0].Blogs.size(), 1);
}

TEST_F(RuleManager, FailedTestsKeepNoCustomHost)
{
    ASSERT_TRUE(needPeers());
    rules->SetUserName(peer->user());
    rules->SetPassword(QStringLiteral("wrong"));
    const std::int32_t refused = rules->StartDiscovery(peer->xmlrpc(), 0, 0);
    ASSERT_TRUE(events.waitUntil([&] { return events.tests.size() >= 1; }));
    EXPECT_EQ(events.tests[0].Result, 1);
    EXPECT_TRUE(events.rejected.contains(refused));

    rules->SetPassword(peer->password());
    struct Case {
        QString endpoint;
    } endpoints[] = {{homepages->baseUrl() + QStringLiteral("/endpoint/html")}, {homepages->baseUrl() + QStringLiteral("/endpoint/none")}};
    for (const Case& c : endpoints) {
        const qsizetype before = events.tests.size();
        const std::int32_t id = rules->StartDiscovery(c.endpoint, 0, 0);
        ASSERT_TRUE(events.waitUntil([&] { return events.tests.size() > before; }));
        EXPECT_EQ(events.tests.last().Result, 1) << c.endpoint.toStdString();
        EXPECT_TRUE(events.invalid.contains(id)) << c.endpoint.toStdString();
    }
    // refused addresses never reach the network
    const std::int32_t withUser = rules->StartDiscovery(QStringLiteral("http://me:pw@127.0.0.1:9/xmlrpc.php"), 0, 0);
    ASSERT_TRUE(events.waitUntil([&] { return events.invalid.contains(withUser); }));
    EXPECT_TRUE(storedHosts().isEmpty());
}

TEST_F(RuleManager, NoNetworkIsToldApartFromAHostThatDoesNotAnswer)
{
    struct Case {
        const char* name;
        bool interfaceUp;
        bool homepage; // else the automated test of an endpoint
        bool noNetwork;
    } cases[] = {
        {"homepage, no interface", false, true, true},
        {"homepage, an interface up", true, true, false},
        {"endpoint, no interface", false, false, true},
        {"endpoint, an interface up", true, false, false},
    };
    rules->SetUserName(QStringLiteral("someone"));
    rules->SetPassword(QStringLiteral("secret"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules->SetNetworkProbe([up = c.interfaceUp] { return up; });
        const qsizetype testsBefore = events.tests.size();
        const std::int32_t id = c.homepage ? rules->StartUrlCheck(QStringLiteral("http://nosuchhost.invalid/"))
                                           : rules->StartDiscovery(QStringLiteral("http://nosuchhost.invalid/xmlrpc.php"), 0, 0);
        ASSERT_GT(id, 0);
        if (c.homepage)
            ASSERT_TRUE(events.waitUntil([&] { return events.unreachable.contains(id) || events.noInternet.contains(id); }));
        else
            ASSERT_TRUE(events.waitUntil([&] { return events.tests.size() > testsBefore; }));
        std::lock_guard<std::mutex> g(events.lock);
        EXPECT_EQ(events.noInternet.count(id), c.noNetwork ? 1 : 0);
        if (c.homepage)
            EXPECT_EQ(events.unreachable.contains(id), !c.noNetwork);
        else
            EXPECT_EQ(events.tests.last().Result, 1);
    }
    rules->SetNetworkProbe({});
    EXPECT_TRUE(storedHosts().isEmpty());
}

TEST_F(RuleManager, ValidatingAServerEndpointSavesItsHost)
{
    ASSERT_TRUE(needPeers());
    rules->SetUserName(peer->user());
    rules->SetPassword(peer->password());
    const QUrl api(peer->xmlrpc());
    TPvLkRMApiLinkInfoRec link;
    link.Domain = api.host();
    link.Path = api.path();
    link.Port = api.port(80);
    TPvLkSupportedBlogEngineRec engine;
    for (const TPvLkSupportedBlogEngineRec& e : rules->GetSupportedBlogEngines())
        if (e.ApiType == PvBlogApi::MetaWeblog)
            engine = e;
    ASSERT_NE(engine.Id, 0);
    rules->ValidateApiLink(link, engine);
    ASSERT_TRUE(events.waitUntil([&] { return !events.saved.isEmpty(); }));
    const TPvLkCustomHostSavedRec saved = events.saved.first();
    ASSERT_TRUE(saved.Status.Success) << saved.Status.ErrorMessage.toStdString();
    EXPECT_LT(saved.HostId, 0);
    EXPECT_EQ(saved.ApiType, PvBlogApi::MetaWeblog);
    EXPECT_EQ(events.validated.size(), 1) << "only the engine's interface is tested";
    const QList<TPvQjCustomHostRec> hosts = storedHosts();
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts[0].EngineId, engine.Id);

    // a wrong password saves nothing more and says why
    rules->SetPassword(QStringLiteral("wrong"));
    link.Path = api.path() + QStringLiteral("?other");
    rules->ValidateApiLink(link, engine);
    ASSERT_TRUE(events.waitUntil([&] { return events.saved.size() >= 2; }));
    EXPECT_FALSE(events.saved[1].Status.Success);
    EXPECT_EQ(storedHosts().size(), 1);
}

TEST(BlogRule, EachMicroBlogServiceHasItsRecordAndTheStoredProxy)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvBlogService"));
    const auto rule = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
    ASSERT_TRUE(rule);
    struct Case {
        std::int32_t code;
        const char* name;
    } cases[] = {{1, "Twitter"}, {8, "Sina Weibo"}, {13, "Plurk"}, {15, "Renren"}};
    bool useProxy = false;
    rule->SetProxySource([&](TPvJProxyRec& proxy) {
        proxy.UseProxy = useProxy;
        proxy.ProxyKind = 1;
        proxy.HTTPProxy.Host = QStringLiteral("proxy.test");
        proxy.HTTPProxy.Port = 3128;
        return true;
    });
    for (const bool on : {false, true}) {
        useProxy = on;
        for (const Case& c : cases) {
            TPvLkMicroBlogInfoRec info;
            ASSERT_TRUE(rule->GetMicroBlogInfo(c.code, info)) << c.code;
            EXPECT_EQ(info.ServiceCode, c.code);
            EXPECT_EQ(info.AccountText1, QString::fromLatin1(c.name));
            EXPECT_FALSE(info.AccountText2.isEmpty());
            EXPECT_EQ(info.AccountValue, 1);
            EXPECT_EQ(info.AccountFlag, on ? 1 : 0) << c.code;
            EXPECT_EQ(info.Proxy.HTTPProxy.Host, on ? QStringLiteral("proxy.test") : QString()) << c.code;
        }
    }
    // another object of the library sees the same source
    const auto other = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
    TPvLkMicroBlogInfoRec info;
    ASSERT_TRUE(other->GetMicroBlogInfo(1, info));
    EXPECT_EQ(info.AccountFlag, 1);
    rule->SetProxySource({});
    for (std::int32_t unknown : {0, 14, 16, -3, 89})
        EXPECT_FALSE(rule->GetMicroBlogInfo(unknown, info)) << unknown;
}
