// The context message list: the reading rules of the cached file, its download into the user's cache
// folder (stored only when whole, the older file kept on failure), the proxy it goes through, the
// cooperative stop, and the list handed on when a download was stored.
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "task_hub/PvLkContextTask.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pvtest;

namespace context_task_test {

// Both peer scripts are started from this folder. The path is joined by literal concatenation, so
// PV_TEST_SOURCE_DIR must expand to a string literal.
const QString kScripts = programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService");

// The settings of one protocol, as the proxy wizard stored them.
class MemoryProxyStore : public pv::InterfacedObject<IPvJProxySettingsStore> {
public:
    // Answers from the public fields a test filled in and logs the kind in asked, so the test can
    // check both which protocol was looked up and how often.
    void GetSettings(std::uint8_t kind, std::uint8_t& mode, TPvLkProxyInfoRec& info, TPvJProxyStoreResultRec& result) override
    {
        asked << kind;
        mode = Mode;
        info = Info;
        result.Failed = Failed;
    }
    // A write is dropped, so the values a test put into the fields stay as they are.
    void SetSettings(std::uint8_t, std::uint8_t, const TPvLkProxyInfoRec&, TPvJProxyStoreResultRec&) override {}
    std::uint8_t Mode = 0;
    TPvLkProxyInfoRec Info;
    bool Failed = false;
    QList<std::uint8_t> asked;
};

// The two Python peers are started once for the suite, as none of the tests changes them. The
// cache folder, task, window and results are made anew for each test, so no stored file or posted
// result carries over.
class ContextTask : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadServiceLibraries({"PvInetService"});
        server = new PythonPeer(kScripts + QStringLiteral("/http_test_server.py"));
        // The two arguments are the user name and password the proxy accepts; the proxy test below
        // has to send the same pair.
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
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        // The cache variable must point into the temporary folder before a test reads or stores
        // anything, or the file functions would work on the real user's cache.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        GetContextTask(task);
        // This has to be the address defaultText() uses, since the built-in list ends with a line
        // made from it and the two texts are compared whole.
        task->SetLinkAddress(QStringLiteral("https://home.example/context"));
        window.setHandler(kMsgContextDownloaded, [this](const pv::Message& m) -> qintptr {
            results << int(m.wParam);
            return 0;
        });
    }
    void TearDown() override
    {
        // The download is stopped before the variable goes back and before the window and the
        // temporary folder are destroyed, so no download thread outlives what it works with.
        task->StopDownload();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }
    // The wanted reply travels as hex inside the address, so line breaks and other special bytes
    // survive. For example "Hi\n" becomes /raw?hex=48690a.
    static QString rawUrl(const QByteArray& bytes)
    {
        return server->baseUrl() + QStringLiteral("/raw?hex=") + QString::fromLatin1(bytes.toHex());
    }
    QString text()
    {
        QString t;
        task->GetContextText(t);
        return t;
    }
    QString defaultText() const { return PvLkDefaultContextText(QStringLiteral("https://home.example/context")); }
    // Downloads and waits for the posted result.
    int download(const QString& address, const TPvLkUseProxyRec& through = {})
    {
        // The wait is for one result more than there was before the start, so a second download in
        // the same test can't pick up the result of the first. If pumpUntil gives up, 0 is
        // returned instead of a posted result.
        const int before = int(results.size());
        task->SetAddress(address);
        task->StartDownload(through, window.target());
        if (!pumpUntil([&] { return results.size() > before; }))
            return 0;
        return results.last();
    }

    static PythonPeer* server;
    static PythonPeer* proxy;
    // Members are destroyed in reverse order, so the folder, declared first, is removed only after
    // the task and the window are gone.
    TempFolder cache;
    QByteArray m_oldCache;
    pv::IntfPtr<IPvLkContextTask> task;
    pv::MessageWindow window;
    QList<int> results;
};
PythonPeer* ContextTask::server = nullptr;
PythonPeer* ContextTask::proxy = nullptr;

TEST_F(ContextTask, TheFileLivesInTheUsersCacheFolder)
{
    EXPECT_EQ(PvLkContextFileName(), cache.path() + QStringLiteral("/Parvane Jotara Context/PvLkContext.dat"));
}

TEST_F(ContextTask, TheBuiltInListHasTwoSloganGroupsAndTheLinkBase)
{
    // The built-in list is separated by CR, whereas text read from a cached file comes back with
    // LF, as the next test shows. Splitting at LF here would give one single line.
    const QStringList lines = defaultText().split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"-1", "30000"}));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("PvJotara:")));
    // Index 3 is the "-1" that follows the first slogan; indexes 4 and 5 repeat the pair "-1",
    // "30000" that also stands before it at 0 and 1.
    EXPECT_EQ(lines.mid(3, 3), (QStringList{"-1", "-1", "30000"}));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("PvJotara:")));
    EXPECT_NE(lines[2], lines[6]);
    EXPECT_EQ(lines[7], QStringLiteral("-2"));
    EXPECT_EQ(lines[8], QStringLiteral("https://home.example/context?URLID="));
}

TEST_F(ContextTask, TheCachedFileIsReadOnlyWhenItIsAList)
{
    struct Case {
        const char* name;
        // An absent file and an empty one are separate cases, which a plain QByteArray compared by
        // content could not tell apart.
        std::optional<QByteArray> file; // none: no file
        QString expected;               // empty: the built-in list
    };
    // A file counts as a list when its first line holds the maker's name and all of it is valid
    // UTF-8; the byte FF cannot occur there, so one bad line rejects the whole file. The first
    // line is dropped from the text, and CR LF becomes LF: "Parvane\r\n-1\r\n100" is read as
    // "-1\n100".
    const Case cases[] = {
        {"no file", std::nullopt, {}},
        {"empty file", QByteArray(), {}},
        {"first line without the maker", QByteArray("Other\n-1\n100\nHi\n1\nhttps://x/"), {}},
        {"the maker's name later only", QByteArray("<html>\nParvane\n"), {}},
        {"not UTF-8", QByteArray("Parvane\n-1\n100\n\xff\xfe bad\n1\nhttps://x/"), {}},
        {"a list", QByteArray("Parvane Jotara list\n-1\n100\nHi\n1\nhttps://x/"), QStringLiteral("-1\n100\nHi\n1\nhttps://x/")},
        {"a list with CR LF", QByteArray("Parvane\r\n-1\r\n100\r\nH\xc3\xa9\r\n1\r\nhttps://x/"),
         QString::fromUtf8("-1\n100\nH\xc3\xa9\n1\nhttps://x/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, whatever its place in the table. The one task serves
        // all cases, so it has to look at the file again on each call and not keep an earlier
        // text.
        QFile::remove(PvLkContextFileName());
        if (c.file) {
            QDir().mkpath(PvLkContextFolder());
            ASSERT_TRUE(writeFile(PvLkContextFileName(), *c.file));
        }
        EXPECT_EQ(text(), c.expected.isEmpty() ? defaultText() : c.expected);
    }
}

TEST_F(ContextTask, ADownloadIsStoredWholeAndReadBack)
{
    // The folder does not exist yet, so the download itself has to create it.
    EXPECT_FALSE(QFileInfo::exists(PvLkContextFolder()));
    const QByteArray list("Parvane\n-1\n5000\nNew message\n7\nhttps://home.example/c");
    EXPECT_EQ(download(rawUrl(list)), kContextDownloadStored);
    // The file keeps the bytes as sent, with the "Parvane" line; that line is left out only when
    // the text is read, as the next check shows.
    EXPECT_EQ(readFile(PvLkContextFileName()), list);
    EXPECT_EQ(text(), QStringLiteral("-1\n5000\nNew message\n7\nhttps://home.example/c"));
    // Exactly one file may be in the folder, so a partial or temporary file left beside it would
    // fail here.
    EXPECT_EQ(QDir(PvLkContextFolder()).entryList(QDir::Files), QStringList{QStringLiteral("PvLkContext.dat")});
}

TEST_F(ContextTask, AFailedDownloadKeepsTheEarlierFile)
{
    QDir().mkpath(PvLkContextFolder());
    const QByteArray kept("Parvane\n-1\n100\nKept\n1\nhttps://x/");
    ASSERT_TRUE(writeFile(PvLkContextFileName(), kept));
    // These cover HTTP errors, a broken transfer, a scheme other than HTTP and an empty address.
    // The empty one must also post a failure, or download() would wait in vain. All run on one
    // task, so a failure must leave it ready for the next start.
    const QString cases[] = {
        server->baseUrl() + QStringLiteral("/status/404"),
        server->baseUrl() + QStringLiteral("/nothing"),
        server->baseUrl() + QStringLiteral("/truncated"),
        QStringLiteral("file:///etc/hostname"),
        QString(), // no address configured
    };
    for (const QString& address : cases) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(download(address), kContextDownloadFailed);
        EXPECT_EQ(readFile(PvLkContextFileName()), kept);
    }
}

TEST_F(ContextTask, TheDownloadGoesThroughTheGivenProxy)
{
    TPvLkUseProxyRec through;
    through.UseProxy = true;
    through.Proxy.Host = QStringLiteral("127.0.0.1");
    through.Proxy.Port = proxy->port();
    through.Proxy.NeedAuthentication = true;
    through.Proxy.Authentication.UserName = QStringLiteral("ctx");
    through.Proxy.Authentication.Password = QStringLiteral("pw");
    // The echo address sends back the headers it received. The x-forwarded-by entry in the stored
    // file therefore proves that the request passed through the proxy, which a successful download
    // alone would not.
    EXPECT_EQ(download(server->baseUrl() + QStringLiteral("/echo"), through), kContextDownloadStored);
    EXPECT_TRUE(readFile(PvLkContextFileName()).contains("\"x-forwarded-by\": \"testproxy\""));

    // the proxy refuses wrong credentials: the download fails
    through.Proxy.Authentication.Password = QStringLiteral("wrong");
    EXPECT_EQ(download(server->baseUrl() + QStringLiteral("/echo"), through), kContextDownloadFailed);
}

TEST_F(ContextTask, StopEndsARunningDownloadAndKeepsTheFile)
{
    QDir().mkpath(PvLkContextFolder());
    ASSERT_TRUE(writeFile(PvLkContextFileName(), "Parvane\nold"));
    // The reply is held back, so the download is still unfinished when the stop comes right after
    // the start.
    task->SetAddress(server->baseUrl() + QStringLiteral("/stall?delay=60"));
    task->StartDownload({}, window.target());
    task->StopDownload(); // returns once the thread has ended
    // The thread has ended by now, but its result is a posted message and reaches the handler only
    // when messages are pumped.
    ASSERT_TRUE(pumpUntil([&] { return !results.isEmpty(); }));
    // A stop has no result of its own: it arrives as one ordinary failure.
    EXPECT_EQ(results, QList<int>{kContextDownloadFailed});
    EXPECT_EQ(readFile(PvLkContextFileName()), QByteArray("Parvane\nold"));
    // a stop without a download does nothing
    task->StopDownload();
}

TEST_F(ContextTask, AStoredDownloadHandsTheNewListOn)
{
    // The callback writes into this list, so it is declared before the connection and outlives it.
    QStringList handed;
    TPvLkContextDownload connection([&](const QString& t) { handed << t; });
    // The connection has its own task, not the fixture's, so the link address has to be set here
    // again for Text() to equal defaultText().
    connection.Task().SetLinkAddress(QStringLiteral("https://home.example/context"));
    EXPECT_EQ(connection.Text(), defaultText());
    connection.Start(server->baseUrl() + QStringLiteral("/status/500"), {});
    // A failed download hands nothing on, so there is no event to wait for. The cache folder
    // appearing is taken as the sign that the first download got under way before the second is
    // started.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(PvLkContextFolder()); }));
    connection.Start(rawUrl("Parvane\n-1\n100\nFresh\n1\nhttps://x/"), {});
    ASSERT_TRUE(pumpUntil([&] { return !handed.isEmpty(); }));
    // the failed download before it handed nothing
    EXPECT_EQ(handed, QStringList{QStringLiteral("-1\n100\nFresh\n1\nhttps://x/")});
}

TEST(ContextProxyChoice, FollowsTheStoredSettingsOfTheAddressesProtocol)
{
    struct Case {
        const char* name;
        std::uint8_t mode;
        bool failed;
        QString url;
        bool useProxy;
        std::uint8_t askedKind;
    };
    const Case cases[] = {
        {"no proxy", 0, false, QStringLiteral("http://a/"), false, kProxyHTTP},
        {"custom for http", 2, false, QStringLiteral("http://a/"), true, kProxyHTTP},
        {"custom for https", 2, false, QStringLiteral("HTTPS://a/"), true, kProxyHTTPS},
        {"unreadable settings", 2, true, QStringLiteral("http://a/"), false, kProxyHTTP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = pv::makeIntf<MemoryProxyStore>();
        store->Mode = c.mode;
        store->Failed = c.failed;
        // The blanks around the host are deliberate: the result must be the trimmed "proxy.local".
        store->Info.Host = QStringLiteral(" proxy.local ");
        store->Info.Port = 3128;
        store->Info.NeedAuthentication = 1;
        store->Info.UserName = QStringLiteral("u");
        store->Info.Password = QStringLiteral("p");
        const TPvLkUseProxyRec use = PvJStoredProxyFor(store, c.url);
        // The list must hold exactly one entry, so the store is asked once and for one protocol
        // only, even when no proxy results.
        EXPECT_EQ(store->asked, QList<std::uint8_t>{c.askedKind});
        EXPECT_EQ(use.UseProxy, c.useProxy);
        if (c.useProxy) {
            EXPECT_EQ(use.Proxy.Host, QStringLiteral("proxy.local"));
            EXPECT_EQ(use.Proxy.Port, 3128);
            EXPECT_TRUE(use.Proxy.NeedAuthentication);
            EXPECT_EQ(use.Proxy.Authentication.UserName, QStringLiteral("u"));
            EXPECT_EQ(use.Proxy.Authentication.Password, QStringLiteral("p"));
        }
    }
    // Without a store the answer is a direct connection, not a crash.
    EXPECT_FALSE(PvJStoredProxyFor({}, QStringLiteral("http://a/")).UseProxy);
}

} // namespace context_task_test
