// The hub's rule manager, blog-support and system requests, through the real blog service and system
// libraries: lookups from the host table, discovery and the automated test against the blog peer,
// the version files and downloads against a file server on 127.0.0.1.
#include "common/SilentPeer.h"
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "peers/BlogPeer.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace pvtest;

namespace servicerequests {

const QString kHomepageScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/homepage_peer.py");
const QString kFileServerScript = programPath(PV_TEST_SOURCE_DIR "/../system_service/version_server.py");

// What the hub asked of the program.
struct ServiceRecorderHost : IPvJQeTaskHubHost {
    QStringList opened;
    void OpenURL(const QString& url) override { opened << url; }
};

// Blog lists by id, as the blog-list data would answer.
struct BlogListHost : IPvJQeTaskBlogHost {
    QMap<std::int32_t, std::int32_t> hostOfList;
    void GetBlogListInfo(std::int32_t blogListId, TPvJQeTaskBlogListQueryRec& info) override
    {
        // For an unknown list the record is left as the caller passed it, so Found is never set
        // here.
        if (!hostOfList.contains(blogListId))
            return;
        info.Found = true;
        info.Id = blogListId;
        info.HostId = hostOfList.value(blogListId);
    }
};

// Reports that arrive on the libraries' threads.
template <class T>
struct Collected {
    // The lock is reachable from outside because a test may need to search the items, which the
    // methods below do not offer.
    std::mutex lock;
    QList<T> items;
    void add(const T& v)
    {
        std::lock_guard<std::mutex> g(lock);
        items.append(v);
    }
    qsizetype size()
    {
        std::lock_guard<std::mutex> g(lock);
        return items.size();
    }
    // The item is returned as a copy, so nothing refers into the list once the lock is released.
    // An index out of range gives a default-made item instead of failing.
    T at(qsizetype i)
    {
        std::lock_guard<std::mutex> g(lock);
        return items.value(i);
    }
};

// The peers and the file server are started once and shared by all tests here, while each test
// gets its own database, hosts and hub. A typical test sets a handler on the hub, starts a
// request, and turns the event loop until the answer has been collected.
class ServiceRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadTaskHubLibraries();
        peer = new BlogPeer(programPath(PV_TEST_SOURCE_DIR "/../peers/blog-peer"));
        // The homepage peer is given the blog peer's address, so it is started only when that peer
        // runs. Otherwise the pointer stays null and needPeers answers false.
        if (peer->start())
            homepages = new PythonPeer(kHomepageScript, {peer->xmlrpc()});
        files = new TempFolder;
        // The server hands out whatever lies in the folder, so tests publish a file simply by
        // writing it there.
        server = new PythonPeer(kFileServerScript, {files->path()});
    }
    static void TearDownTestSuite()
    {
        // Users go before what they use: the server before its folder, and the homepage peer
        // before the blog peer. The homepage pointer may be null, which delete accepts.
        delete server;
        delete files;
        delete homepages;
        delete peer;
        server = nullptr;
        files = nullptr;
        homepages = nullptr;
        peer = nullptr;
    }

    void SetUp() override
    {
        // Signing in fills the token that the hub receives below, so it comes first. The hosts and
        // the token are set before the jobs are loaded.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        hub.SetHost(&host);
        hub.SetBlogHost(&blogLists);
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
    }
    // A test may point the global at its own hub. That hub dies with the fixture, so the pointer
    // is cleared here even when the test stopped early.
    void TearDown() override { dmQeTaskManager = nullptr; }

    bool needPeers() const { return peer && !peer->xmlrpc().isEmpty() && homepages && homepages->started(); }

    static inline BlogPeer* peer = nullptr;
    static inline PythonPeer* homepages = nullptr;
    static inline TempFolder* files = nullptr;
    static inline PythonPeer* server = nullptr;

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    ServiceRecorderHost host;
    BlogListHost blogLists;
    TaskHubLibraries libs;
    // The hub is declared last and so destroyed first, while the hosts it was given and the
    // libraries are still there.
    TdmQeTaskManager hub;
};

TEST_F(ServiceRequests, FindBlogApisAnswersItsKindFromTheLookupsStatus)
{
    // Kind 0 means an interface was found, 2 a host's own site and 3 a microblog service.
    // Everything else, from an unknown address to an empty one, ends as 1.
    struct Case {
        const char* url;
        std::uint8_t kind;
        std::int32_t hostId;
        const char* apiUrl;
    } cases[] = {
        {"http://someone.wordpress.com/", 0, 2, "https://someone.wordpress.com/xmlrpc.php"},
        {"https://someone.blogspot.com/", 0, PvBlogHost::GData, "https://www.blogger.com/feeds/default/blogs"},
        {"http://wordpress.com/", 2, 0, ""},        // a host's own site (133)
        {"https://twitter.com/someone", 3, 0, ""},  // a microblog service (134)
        {"http://me.tumblr.com/", 1, 0, ""},        // found, but it names no interface
        {"http://blog.example.org/", 1, 0, ""},     // unknown
        {"ftp://someone.wordpress.com/", 1, 0, ""}, // a failure of another kind
        {"", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        TPvLkFindBlogApisRec answer;
        // The record starts with values that no case expects, so an answer left unwritten would be
        // noticed.
        answer.Kind = 9;
        answer.HostId = -7;
        hub.FindBlogApis(QString::fromLatin1(c.url), answer);
        EXPECT_EQ(answer.Kind, c.kind);
        if (c.kind == 0) {
            EXPECT_EQ(answer.HostId, c.hostId);
            EXPECT_EQ(answer.ApiUrl, QString::fromLatin1(c.apiUrl));
            // The list must not be empty before its first entry is read; the record's own type
            // repeats that entry's type.
            ASSERT_FALSE(answer.Apis.isEmpty());
            EXPECT_EQ(answer.ApiType, answer.Apis.first().ApiType);
        }
    }
}

TEST_F(ServiceRequests, BlogSupportQuestionsFollowTheHostAndTheBlogListsHost)
{
    struct Case {
        std::int32_t host;
        bool deletion, categories, commentOptions;
        std::uint8_t firstComment;
    } cases[] = {
        {PvBlogHost::GData, true, true, true, 0},
        {2, true, true, true, kCommentOptionSpam},
        {PvBlogHost::Community, true, true, true, kCommentOptionSpam},
        {77, false, false, false, 0},
        {-5, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(hub.HostSupportsPostDeletion(c.host), c.deletion);
        EXPECT_EQ(hub.HostSupportsCategories(c.host), c.categories);
        // Both start at 99, so a host without comment options passes only if the call really sets
        // them to 0.
        std::uint8_t first = 99, second = 99;
        EXPECT_EQ(hub.GetHostCommentOptions(c.host, first, second), c.commentOptions);
        // Only the spam bit is compared, since the value may carry other options too. GData has
        // comment options but not this one.
        EXPECT_EQ(first & kCommentOptionSpam, c.firstComment);
        if (!c.commentOptions)
            EXPECT_EQ(std::make_pair(first, second), std::make_pair(std::uint8_t(0), std::uint8_t(0)));
    }
    EXPECT_TRUE(hub.HostUsesWebLogin(6));
    EXPECT_FALSE(hub.HostUsesWebLogin(2));

    // spam marking goes by the blog list's host; an unknown blog list cannot
    blogLists.hostOfList = {{501, 2}, {502, PvBlogHost::GData}, {503, 77}};
    // List 501 leads to host 2, which has the spam option. List 502 leads to GData, which lacks
    // it, 503 to a host that is not known, and 504 is missing from the map.
    const std::pair<std::int32_t, bool> lists[] = {{501, true}, {502, false}, {503, false}, {504, false}};
    for (const auto& [list, spam] : lists)
        EXPECT_EQ(hub.CanMarkCommentsAsSpam(list), spam) << list;

    // the pickers' lists are the rule manager's
    const auto rules = hub.RuleManager();
    ASSERT_TRUE(rules);
    EXPECT_FALSE(hub.GetSupportedBlogEngines().isEmpty());
    // The hub should pass on the rule manager's own lists, so the sizes are compared with it
    // rather than with fixed numbers.
    EXPECT_EQ(hub.GetSupportedBlogEngines().size(), rules->GetSupportedBlogEngines().size());
    EXPECT_EQ(hub.GetCustomProviders().size(), rules->GetCustomProviders(1).size());
    EXPECT_TRUE(hub.GetMatchingAccountIds(2).isEmpty()) << "no account is stored";
}

TEST_F(ServiceRequests, DiscoveryAndTheAutomatedTestRunAgainstTheBlogAndACancelledCheckEnds)
{
    ASSERT_TRUE(needPeers());
    // The handlers below refer to these locals, and the hub outlives them, so the handlers are
    // removed at the end of the test.
    Collected<TPvLkQeTaskRSDCompleteRec> rsd;
    Collected<TPvLkAutomatedTestCompleteRec> tests;
    Collected<std::int32_t> started;
    hub.OnRSDComplete = [&](const TPvLkQeTaskRSDCompleteRec& r) { rsd.add(r); };
    hub.OnAutomatedTestComplete = [&](const TPvLkAutomatedTestCompleteRec& r) { tests.add(r); };
    hub.OnAutoDiscoveryStart = [&](std::int32_t taskId, std::int32_t) { started.add(taskId); };

    const QUrl api(peer->xmlrpc());
    // The home page is the interface address without its path and query, ending in a slash.
    const QString home = api.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString() + QLatin1Char('/');
    const std::int32_t check = hub.StartUrlCheck(home);
    ASSERT_GT(check, 0);
    ASSERT_TRUE(pumpUntil([&] { return rsd.size() == 1; }));
    EXPECT_EQ(rsd.at(0).Status.Kind, 0);
    EXPECT_EQ(rsd.at(0).DiscoveryKind, 0);
    // Discovery started from the home page alone, so this path can only have come from what the
    // peer answered.
    EXPECT_EQ(QUrl(rsd.at(0).ApiUrl).path(), api.path());

    // the automated test signs in with the credentials given to the rule manager
    struct Case {
        const char* name;
        QString password;
        std::uint8_t result;
    } cases[] = {{"refused", QStringLiteral("wrong"), 1}, {"works", peer->password(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count before the run is also the index of the report the run will add.
        const qsizetype before = tests.size();
        // The credentials have to be in place before the discovery starts, because its automated
        // test signs in with them.
        hub.SetRuleCredentials(peer->user(), c.password);
        const std::int32_t id = hub.StartBlogDiscovery(peer->xmlrpc(), 7, 8);
        ASSERT_GT(id, 0);
        EXPECT_EQ(hub.DiscoveryUrl, peer->xmlrpc());
        // The two numbers have no effect checked here beyond being kept with the request for later
        // use.
        EXPECT_EQ(std::make_pair(hub.DiscoveryValue1, hub.DiscoveryValue2), std::make_pair(7, 8));
        ASSERT_TRUE(pumpUntil([&] { return tests.size() > before; }));
        EXPECT_EQ(tests.at(before).TaskId, id);
        EXPECT_EQ(tests.at(before).Result, c.result);
    }

    // a homepage that never answers: the cancel ends the check
    const std::int32_t stalled = hub.StartUrlCheck(homepages->baseUrl() + QStringLiteral("/stall/"));
    // The cancel should meet a check that is really running, so the test waits for its start
    // report first. The search needs the collection's own lock.
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard<std::mutex> g(started.lock);
        return started.items.contains(stalled);
    }));
    hub.CancelRuleTask(stalled);
    // This is the second report in all: the first came from the home page check, and the
    // discoveries in between added none.
    ASSERT_TRUE(pumpUntil([&] { return rsd.size() == 2; }));
    // A cancelled check still reports its end, as a failure, so whoever waits for it is not left
    // hanging.
    EXPECT_EQ(rsd.at(1).Status.Kind, 1);
    EXPECT_TRUE(rsd.at(1).Status.Error);
    hub.OnRSDComplete = nullptr;
    hub.OnAutomatedTestComplete = nullptr;
    hub.OnAutoDiscoveryStart = nullptr;
}

TEST_F(ServiceRequests, GuidTextProductCodeAndTheMakersHomePage)
{
    // The text is 32 upper-case hex digits, without braces or hyphens.
    const QRegularExpression hex32(QStringLiteral("^[0-9A-F]{32}$"));
    const QString a = hub.NewGuidText(), b = hub.NewGuidText();
    EXPECT_TRUE(hex32.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(hex32.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(TdmQeTaskManager::GetProductCode(), 87);

    // the address goes to the host's one open function (which opens web pages only); none, nothing
    hub.ProductWebsiteAddress = QStringLiteral(" https://maker.example/ ");
    hub.OpenProductWebsite();
    hub.ProductWebsiteAddress.clear();
    hub.OpenProductWebsite();
    // One entry covers both calls: the first opened the address with its outer spaces removed, and
    // the second, with no address, opened nothing.
    EXPECT_EQ(host.opened, QStringList{QStringLiteral("https://maker.example/")});
}

TEST_F(ServiceRequests, TheRegularCheckReadsTheChosenUpdateFileAndTheForcedOneTheLatest)
{
    ASSERT_TRUE(server->started()) << server->errorText().toStdString();
    // In these files each label stands on its own line above its value. The two carry different
    // versions, both above the current 2.0, so the version in the answer tells which file was
    // read.
    ASSERT_TRUE(writeFile(files->file(QStringLiteral("latestfree.txt")), "version:\n2.5\nversion_no:\n2.5\nurl:\nhttps://example.org/latest\n"));
    ASSERT_TRUE(writeFile(files->file(QStringLiteral("versionfree.txt")), "version:\n3.0\nversion_no:\n3.0\nurl:\nhttps://example.org/version\n"));
    dmQeTaskManager = &hub;
    hub.CurrentVersion = 2.0;
    hub.VersionCheckAddress = server->baseUrl() + QStringLiteral("/latestfree.txt");
    hub.VersionFileAddress = server->baseUrl() + QStringLiteral("/versionfree.txt");
    QList<TPvLkVersionUpdateResultRec> found, checked;
    hub.OnNewVersionFound = [&](const TPvLkVersionUpdateResultRec& r) { found << r; };
    hub.OnVersionChecked = [&](const TPvLkVersionUpdateResultRec& r) { checked << r; };
    // A regular check follows the chosen file: 3.0 from the version file, or 2.5 from the latest
    // one. In the last row the version file is chosen, but the forced check reads the latest file
    // all the same.
    struct Case {
        bool latest;
        bool forced;
        const char* version;
    } cases[] = {{false, false, "3.0"}, {true, false, "2.5"}, {false, true, "2.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Both lists are emptied so that the wait below cannot end on the previous case's answer.
        found.clear();
        checked.clear();
        hub.SetVersionInfoUrl(c.latest);
        hub.CheckForNewVersion(c.forced);
        // A forced check answers through OnVersionChecked, a regular one through
        // OnNewVersionFound.
        QList<TPvLkVersionUpdateResultRec>& got = c.forced ? checked : found;
        ASSERT_TRUE(pumpUntil([&] { return !got.isEmpty(); }));
        EXPECT_EQ(got[0].Status, 0) << got[0].ErrorMessage.toStdString();
        EXPECT_EQ(got[0].VersionText, QString::fromLatin1(c.version));
    }
    hub.OnNewVersionFound = nullptr;
    hub.OnVersionChecked = nullptr;
}

TEST_F(ServiceRequests, ACancelledDownloadEndsAbortedAndTheNextDownloadsStillRun)
{
    ASSERT_TRUE(server->started()) << server->errorText().toStdString();
    ASSERT_TRUE(writeFile(files->file(QStringLiteral("pic.bin")), QByteArray(5000, 'p')));
    // a server that takes the connection and never answers: the download stays running
    pvtest::SilentPeer silent;
    ASSERT_TRUE(silent.listen());
    Collected<TPvHTTPProgressRec> ends;
    hub.OnHTTPProgress = [&](const TPvHTTPProgressRec& p) { ends.add(p); };
    TempFolder into;
    // The call returns only when the download has ended, and its details are left in status. A
    // null interface counts as a failed download.
    const auto download = [&](const QString& url, const QString& name, TPvLkExecutionStatusRec& status) {
        const pv::IntfPtr<IPvDownloadFile> d = hub.DownloadFile();
        return d && d->DownloadFile(url, into.file(name), status);
    };

    // a cancel while nothing runs changes nothing
    hub.CancelFileDownload();
    TPvLkExecutionStatusRec status;
    // The idle cancel just above must not linger and stop this download.
    EXPECT_TRUE(download(server->baseUrl() + QStringLiteral("/pic.bin"), QStringLiteral("first.bin"), status))
        << status.ErrorMessage.toStdString();

    // Starting from true, the flag turns false only if the download itself reports failure.
    bool ok = true;
    TPvLkExecutionStatusRec held;
    // The download blocks its caller, so it runs on a second thread while this one cancels it. The
    // result and the status are read only after the join.
    std::thread worker([&] { ok = download(QStringLiteral("http://127.0.0.1:%1/slow.bin").arg(silent.port), QStringLiteral("slow.bin"), held); });
    // Waiting for the connection makes sure that the cancel meets a running download rather than
    // one about to begin.
    ASSERT_TRUE(silent.accepted()) << "the download reached the server";
    hub.CancelFileDownload();
    // The server never answers, so it is the cancel that lets the worker finish.
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(held.ErrorCode, 4) << held.ErrorMessage.toStdString();
    // A cancelled download must not leave a partial file under the target name.
    EXPECT_FALSE(QFileInfo::exists(into.file(QStringLiteral("slow.bin"))));
    // There is one report for each download so far; the cancel with nothing running added none.
    ASSERT_EQ(ends.size(), 2);
    EXPECT_TRUE(ends.at(0).Action.ExecutionStatus.Success);
    EXPECT_EQ(ends.at(1).Action.ExecutionStatus.ErrorCode, 4) << "the cancelled end is reported";

    // the downloads after the cancel go through and are reported
    EXPECT_TRUE(download(server->baseUrl() + QStringLiteral("/pic.bin"), QStringLiteral("after.bin"), status))
        << status.ErrorMessage.toStdString();
    // The full 5000 bytes arrived, so the earlier cancel did not cut this download short.
    EXPECT_EQ(QFileInfo(into.file(QStringLiteral("after.bin"))).size(), 5000);
    EXPECT_EQ(ends.size(), 3);
    hub.OnHTTPProgress = nullptr;
}

} // namespace servicerequests
