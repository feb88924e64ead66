// The blog manager's web sign-in as the account wizard drives it: an OAuth 1.0a host checked by
// python3-oauthlib, a test "browser" in place of the desktop's that follows the host's redirect to
// the loopback address, and the refusal and the time-out of a sign-in.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

constexpr std::int32_t kWebLoginHost = 6;

class BlogAccount : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        host = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/oauth_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete host;
        host = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(host && host->started()) << (host ? host->errorText().toStdString() : std::string());
        const QString base = host->baseUrl();
        ASSERT_TRUE(writeFile(settings.file(QStringLiteral("blog.ini")),
                              QStringLiteral("[BlogHosts]\n6.OAuthRequest=%1/oauth/request_token\n6.OAuthAuthorize=%1/oauth/authorize\n"
                                             "6.OAuthAccess=%1/oauth/access_token\n6.ConsumerKey=peer-client-key\n"
                                             "6.ConsumerSecret=peer-client-secret\n")
                                  .arg(base)
                                  .toUtf8()));
        manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
        ASSERT_TRUE(manager);
        manager->SetSettingsFile(settings.file(QStringLiteral("blog.ini")));
        manager->SetOnWebAuthComplete([this](TPvLkWebAuthCompleteRec& r) { add(webAuth, r); });
        manager->SetOnGetTokenComplete([this](TPvLkGetTokenCompleteRec& r) { add(tokens, r); });
        // the test "browser": opens the page and follows the host's redirect, as a browser would
        manager->SetLinkOpener([this](const QString& address) {
            {
                std::lock_guard<std::mutex> g(lock);
                opened.append(address);
            }
            if (browse) {
                const QString page = decision.isEmpty() ? address : address + QStringLiteral("&decision=") + decision;
                QProcess::startDetached(systemPython(), {QStringLiteral("-c"),
                                                         QStringLiteral("import sys, urllib.request\n"
                                                                        "try:\n urllib.request.urlopen(sys.argv[1], timeout=30).read()\n"
                                                                        "except Exception:\n pass\n"),
                                                         page});
            }
            return true;
        });
    }
    void TearDown() override
    {
        if (manager) {
            manager->BeforeDestroy();
            manager->SetLinkOpener({});
        }
        manager = nullptr;
    }
    template <class L, class V>
    void add(L& list, const V& value)
    {
        std::lock_guard<std::mutex> g(lock);
        list.append(value);
        changed.notify_all();
    }
    // The opener runs on this thread's event loop; a guard against a hang, not a measure.
    template <class L>
    bool waitFor(L& list, qsizetype count)
    {
        for (int i = 0; i < 1200; ++i) {
            QCoreApplication::processEvents();
            std::unique_lock<std::mutex> g(lock);
            if (changed.wait_for(g, std::chrono::milliseconds(100), [&] { return list.size() >= count; }))
                return true;
        }
        return false;
    }
    TPvLkWebAuthCompleteRec prepare()
    {
        TPvJBMPrepareLoginRec request;
        request.HostId = kWebLoginHost;
        const qsizetype pages = opened.size();
        manager->PrepareLogin(request);
        EXPECT_TRUE(waitFor(webAuth, 1));
        if (!webAuth.isEmpty() && webAuth.first().TaskAction.ExecutionStatus.Success)
            EXPECT_TRUE(waitFor(opened, pages + 1)) << "the page goes to the browser";
        return webAuth.isEmpty() ? TPvLkWebAuthCompleteRec() : webAuth.first();
    }
    TPvLkGetTokenCompleteRec login(const TPvLkWebAuthCompleteRec& started)
    {
        TPvJBMLoginRec request;
        request.HostId = kWebLoginHost;
        request.Token = started.Token;
        request.TokenSecret = started.TokenSecret;
        manager->Login(request);
        EXPECT_TRUE(waitFor(tokens, 1));
        return tokens.isEmpty() ? TPvLkGetTokenCompleteRec() : tokens.first();
    }
    QJsonArray hostLog()
    {
        QProcess p;
        p.start(systemPython(), {QStringLiteral("-c"), QStringLiteral("import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())"),
                                 host->baseUrl() + QStringLiteral("/log")});
        p.waitForFinished(30000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }

    static PythonPeer* host;
    TempFolder settings;
    pv::IntfPtr<IPvLkBlogManager> manager;
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkWebAuthCompleteRec> webAuth;
    QList<TPvLkGetTokenCompleteRec> tokens;
    QStringList opened;
    bool browse = true;
    QString decision;
};

PythonPeer* BlogAccount::host = nullptr;

} // namespace

TEST_F(BlogAccount, AWebSignInGetsTheAccessTokenThroughTheBrowser)
{
    const TPvLkWebAuthCompleteRec started = prepare();
    ASSERT_TRUE(started.TaskAction.ExecutionStatus.Success) << started.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_FALSE(started.Token.isEmpty());
    EXPECT_FALSE(started.TokenSecret.isEmpty());
    EXPECT_TRUE(started.AuthorizeUrl.isEmpty()) << "the wizard takes the path of the outside browser";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(host->baseUrl() + QStringLiteral("/oauth/authorize?oauth_token=")));
    EXPECT_FALSE(opened[0].contains(started.TokenSecret)) << "no secret in an address";

    const TPvLkGetTokenCompleteRec done = login(started);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_FALSE(done.Token.isEmpty());
    EXPECT_NE(done.Token, started.Token);
    EXPECT_FALSE(done.TokenSecret.isEmpty());
    EXPECT_EQ(done.UserName, QStringLiteral("peer-writer"));
    // every request was one oauthlib found valid
    for (const QJsonValue& entry : hostLog())
        EXPECT_TRUE(entry.toObject().value(QStringLiteral("valid")).toBool()) << entry.toObject().value(QStringLiteral("path")).toString().toStdString();

    // the caught answer is used once
    tokens.clear();
    const TPvLkGetTokenCompleteRec again = login(started);
    EXPECT_FALSE(again.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(again.TaskAction.ExecutionStatus.ErrorCode, 107);
}

TEST_F(BlogAccount, ARefusedOrUnansweredSignInFailsWithItsCode)
{
    struct Case {
        const char* name;
        bool browse;
        const char* decision;
        std::uint8_t code;
    } cases[] = {
        {"refused in the browser", true, "deny", 108},
        {"never answered", false, "", 107},
    };
    for (const Case& c : cases) {
        webAuth.clear();
        tokens.clear();
        browse = c.browse;
        decision = QString::fromLatin1(c.decision);
        manager->SetWebLoginTimeout(c.browse ? 0 : 300);
        const TPvLkWebAuthCompleteRec started = prepare();
        ASSERT_TRUE(started.TaskAction.ExecutionStatus.Success) << c.name;
        const TPvLkGetTokenCompleteRec done = login(started);
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success) << c.name;
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, c.code) << c.name;
        EXPECT_TRUE(done.Token.isEmpty()) << c.name;
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.ErrorMessage.contains(started.Token)) << c.name;
    }
}

TEST_F(BlogAccount, HostsWithoutWebSignInAndCancelledSignIns)
{
    TPvJBMPrepareLoginRec request;
    request.HostId = 2;
    manager->PrepareLogin(request);
    ASSERT_TRUE(waitFor(webAuth, 1));
    EXPECT_FALSE(webAuth[0].TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(webAuth[0].TaskAction.ExecutionStatus.ErrorCode, 128);
    EXPECT_TRUE(opened.isEmpty());

    // a sign-in whose browser never answers ends aborted when its Login is cancelled
    webAuth.clear();
    browse = false;
    const TPvLkWebAuthCompleteRec started = prepare();
    ASSERT_TRUE(started.TaskAction.ExecutionStatus.Success);
    TPvJBMLoginRec login;
    login.HostId = kWebLoginHost;
    login.Token = started.Token;
    login.TokenSecret = started.TokenSecret;
    const std::int32_t id = manager->Login(login);
    manager->CancelTask(id, 0);
    ASSERT_TRUE(waitFor(tokens, 1));
    EXPECT_EQ(tokens[0].TaskAction.ExecutionStatus.ErrorCode, 4);
}
