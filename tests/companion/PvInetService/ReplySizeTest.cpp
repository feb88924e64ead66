// The reply size limit of the transport, read from the registry store as the program reads it: a
// copy of the library is loaded for this suite, so that its limits are read once, under the
// suite's store, whatever other suites of the process did before.
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "foundation/PvInputLimits.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const QString kReplyScripts = pvtest::programPath(PV_TEST_SOURCE_DIR);
// The suite stores this value and then asks for it exactly, for one byte more, and for five times
// as much.
constexpr int kReplyLimit = 10000;

// The folder, the library handle and the server are shared by the whole suite, while each test
// binds its own caller in SetUp. Tests call bind, which looks exports up through s_lib, so they
// reach the copy that read this suite's limit.
class ReplySize : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new pvtest::TempFolder;
        s_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // The order matters from here on: the variable is set before the store's path is asked
        // for, and the limit is written before the library is loaded, since a limit read at an
        // earlier moment would stay in force.
        qputenv("XDG_CONFIG_HOME", s_folder->path().toUtf8());
        pv::IniFile(pv::RegistryStoreFile()).WriteInteger(pv::InputLimitsSection(), QStringLiteral("Reply Size"), kReplyLimit);
        const QString copy = s_folder->file(QStringLiteral("libPvInetServiceReplySize.so"));
        // The loader hands back the already loaded instance when the same file is opened twice. A
        // copy under another name is a separate file, so it gets its own static data and reads the
        // limits anew.
        QFile::copy(pvtest::programPath(PV_BIN_DIR "/libPvInetService.so"), copy);
        s_lib = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        s_server = new pvtest::PythonPeer(kReplyScripts + QStringLiteral("/http_test_server.py"));
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        qputenv("XDG_CONFIG_HOME", s_oldConfig);
        delete s_folder; // the library stays loaded: its file may go
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // the library, the server and the caller without checking them again.
        ASSERT_TRUE(s_lib) << dlerror();
        ASSERT_TRUE(s_server->started()) << s_server->errorText().toStdString();
        caller = bind<IPvHTTPCaller>("GetHTTPCaller");
        ASSERT_TRUE(caller);
        caller->ResetRequest();
    }
    template <class T>
    static pv::IntfPtr<T> bind(const char* name)
    {
        // A missing export gives an empty pointer instead of a call through null, and the
        // ASSERT_TRUE on the result then stops the test.
        auto fn = reinterpret_cast<void (*)(IInterface**)>(dlsym(s_lib, name));
        if (!fn)
            return {};
        IInterface* out = nullptr;
        fn(&out);
        return pv::queryInterface<T>(pv::IntfPtr<IInterface>::adopt(out));
    }
    static QString url(const QString& path) { return s_server->baseUrl() + path; }
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec st;
        caller->GetErrorStatus(st);
        return st;
    }
    // Call this straight after the refused request, because it reads the caller's current status.
    // The path only labels failures.
    void expectRefused(const char* path)
    {
        const TPvLkExecutionStatusRec st = status();
        EXPECT_FALSE(st.Success) << path;
        EXPECT_EQ(st.ErrorCode, 98) << path;
        EXPECT_EQ(st.ErrorClass, QStringLiteral("EInputLimit")) << path;
        EXPECT_TRUE(st.ErrorMessage.contains(QStringLiteral("\"Reply Size\" of %1").arg(kReplyLimit)))
            << path << " " << st.ErrorMessage.toStdString();
        EXPECT_FALSE(caller->IsConnected()) << path;
    }

    static pvtest::TempFolder* s_folder;
    static QByteArray s_oldConfig;
    static void* s_lib;
    static pvtest::PythonPeer* s_server;
    pv::IntfPtr<IPvHTTPCaller> caller;
};

pvtest::TempFolder* ReplySize::s_folder = nullptr;
QByteArray ReplySize::s_oldConfig;
void* ReplySize::s_lib = nullptr;
pvtest::PythonPeer* ReplySize::s_server = nullptr;

// One request and its expected outcome; the size is put into the path and is also the body length
// expected when accepted.
struct SizeCase {
    const char* path; // %1: the size
    int size;
    bool accepted;
};

// With and without a length, and decoded: a small gzip body of many bytes counts as those bytes.
TEST_F(ReplySize, RepliesUpToTheLimitAreReadPastItRefused)
{
    // Each of the three routes is asked for 10000 and for 10001 bytes, which pins the limit as
    // inclusive: the first is read whole, the second refused.
    const SizeCase cases[] = {
        {"/bytes?n=%1", kReplyLimit, true},   {"/bytes?n=%1", kReplyLimit + 1, false},
        {"/stream?n=%1", kReplyLimit, true},  {"/stream?n=%1", kReplyLimit + 1, false},
        {"/zeros?n=%1", kReplyLimit, true},   {"/zeros?n=%1", kReplyLimit + 1, false},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.path).arg(c.size);
        SCOPED_TRACE(path.toStdString());
        // The old content proves that the buffer is replaced: an accepted reply must measure 10000
        // bytes, not 10005, and a refused one must leave nothing, not even this text.
        QByteArray body("stale");
        EXPECT_EQ(caller->Get(url(path), body), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(body.size(), c.size);
        } else {
            expectRefused(c.path);
            EXPECT_TRUE(body.isEmpty()); // no part of the reply is left to be taken for it
        }

        // Post delivers into a device instead of a byte array, so the limit is checked on that way
        // too. The sink must still be empty after a refusal, so no leading part of a too long
        // reply may remain there.
        QByteArray answer;
        QBuffer sink(&answer);
        sink.open(QIODevice::WriteOnly);
        QByteArray sent("x");
        QBuffer request(&sent);
        request.open(QIODevice::ReadOnly);
        EXPECT_EQ(caller->Post(url(path), &request, &sink), c.accepted);
        if (c.accepted)
            EXPECT_EQ(answer.size(), c.size);
        else
            EXPECT_TRUE(answer.isEmpty());
    }
}

TEST_F(ReplySize, AnEndlessReplyIsCutOffAndItsConnectionClosed)
{
    QByteArray body;
    EXPECT_FALSE(caller->Get(url(QStringLiteral("/endless")), body));
    expectRefused("/endless");
    // The server notices the client gone: nothing of the transfer goes on after the refusal.
    QByteArray closed;
    // The server may notice the closed connection a little later, so its counter is polled every
    // 20 ms for about five seconds. Each poll must succeed, which also shows that the same caller
    // still works after a refusal. Running out of time only leaves the loop; the comparison after
    // it reports the last count.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        ASSERT_TRUE(caller->Get(url(QStringLiteral("/count?key=endless-closed")), closed));
        if (closed == "1")
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(closed, QByteArray("1"));
}

TEST_F(ReplySize, DownloadsToAFileAreNoReplies)
{
    auto download = bind<IPvDownloadFile>("GetDownloadFile");
    ASSERT_TRUE(download);
    pvtest::TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("big.bin"));
    TPvLkExecutionStatusRec st;
    // 50000 bytes, five times the limit, must arrive complete in the file.
    ASSERT_TRUE(download->DownloadFile(url(QStringLiteral("/bytes?n=%1").arg(kReplyLimit * 5)), file, st))
        << st.ErrorMessage.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), kReplyLimit * 5);
}

} // namespace
