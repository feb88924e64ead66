// The context labels' list as the program connects it: the cached (or built-in) list at once, then
// the list of [Services] ContextMessageListAddress downloaded through the HTTP proxy of the user's
// proxy settings; a failed download leaves the list as it was.
#include "app/PvJContextDownload.h"
#include "app/PvJTaskHubSession.h"
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/PvLkContext.h"
#include "core/PvQjFileDataUtils.h"
#include "task_hub/PvLkContextTask.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pvtest;

namespace context_download_test {

const QString kScripts = programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService");
const QString kHome = QStringLiteral("https://home.example/");

class ContextDownloadHookup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useOwnHomeFolders();
        loadServiceLibraries({"PvSystemService", "PvInetService"});
        server = new PythonPeer(kScripts + QStringLiteral("/http_test_server.py"));
        proxy = new PythonPeer(kScripts + QStringLiteral("/http_test_proxy.py"), {QStringLiteral("ctx"), QStringLiteral("pw")});
    }
    static void TearDownTestSuite()
    {
        delete proxy;
        delete server;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        ASSERT_TRUE(proxy->started()) << proxy->errorText().toStdString();
        QFile::remove(PvLkContextFileName());
        options = std::make_unique<TPvQjFileDataUtilsAppOptions>(folder.file(QStringLiteral("AppOption.ini")));
        options->WriteString(QStringLiteral("Services"), QStringLiteral("HomePageAddress"), kHome);
    }
    void TearDown() override { PvJDisconnectContextDownload(context); }

    // The custom HTTP proxy of the user's settings: the test proxy, with this password.
    static void storeProxy(const QString& password)
    {
        TPvLkProxyInfoRec info;
        info.Host = QStringLiteral("127.0.0.1");
        info.Port = proxy->port();
        info.NeedAuthentication = 1;
        info.UserName = QStringLiteral("ctx");
        info.Password = password;
        TPvJProxyStoreResultRec result;
        PvJNewProxySettingsStore()->SetSettings(kProxyHTTP, 2, info, result);
        ASSERT_FALSE(result.Failed) << result.Message.toStdString();
    }
    void connect(const QByteArray& list)
    {
        options->WriteString(QStringLiteral("Services"), QStringLiteral("ContextMessageListAddress"),
                             server->baseUrl() + QStringLiteral("/raw?hex=") + QString::fromLatin1(list.toHex()));
        PvJConnectContextDownload(context, *options);
    }

    static PythonPeer* server;
    static PythonPeer* proxy;
    TempFolder folder;
    std::unique_ptr<TPvQjFileDataUtilsAppOptions> options;
    TPvLkContext context;
};
PythonPeer* ContextDownloadHookup::server = nullptr;
PythonPeer* ContextDownloadHookup::proxy = nullptr;

TEST_F(ContextDownloadHookup, AStoredDownloadThroughTheProxyReplacesTheBuiltInList)
{
    storeProxy(QStringLiteral("pw"));
    connect("Parvane\n-1\n100\nFresh news\nn1\nhttps://news.example/");
    // until the download's message is handled, the labels have the built-in list
    EXPECT_EQ(context.MessageText(), PvLkDefaultContextText(kHome));
    EXPECT_TRUE(context.InitialText().startsWith(QStringLiteral("PvJotara:")));
    EXPECT_EQ(context.BaseAddress(), kHome + QStringLiteral("?URLID="));
    ASSERT_TRUE(pumpUntil([&] { return context.InitialText() == QStringLiteral("Fresh news"); }));
    EXPECT_EQ(context.BaseAddress(), QStringLiteral("https://news.example/"));

    // the next start shows the cached list at once
    PvJDisconnectContextDownload(context);
    TPvLkContext next;
    options->WriteString(QStringLiteral("Services"), QStringLiteral("ContextMessageListAddress"),
                         server->baseUrl() + QStringLiteral("/status/404"));
    PvJConnectContextDownload(next, *options);
    EXPECT_EQ(next.InitialText(), QStringLiteral("Fresh news"));
    PvJDisconnectContextDownload(next);
}

TEST_F(ContextDownloadHookup, TheDownloadGoesThroughTheStoredProxyAndAForeignAnswerIsNotShown)
{
    storeProxy(QStringLiteral("pw"));
    options->WriteString(QStringLiteral("Services"), QStringLiteral("ContextMessageListAddress"),
                         server->baseUrl() + QStringLiteral("/echo"));
    PvJConnectContextDownload(context, *options);
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(PvLkContextFileName()); }));
    EXPECT_TRUE(readFile(PvLkContextFileName()).contains("\"x-forwarded-by\": \"testproxy\""));
    QCoreApplication::processEvents();
    // the stored answer is no list: the labels keep the built-in one
    EXPECT_EQ(context.MessageText(), PvLkDefaultContextText(kHome));
}

} // namespace context_download_test
