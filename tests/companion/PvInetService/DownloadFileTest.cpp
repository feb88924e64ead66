// The single-file download reports how each download ended to its completion handler, on the
// downloading thread, once per call, whatever the outcome; the handler's own failure stays outside.
#include "InetServiceFixture.h"
#include "common/ProgramPath.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

class DownloadFileEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR) + QStringLiteral("/http_test_server.py"));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        download = pvtest::bindInetExport<IPvDownloadFile>("GetDownloadFile");
        ASSERT_TRUE(download);
        download->SetOnComplete([this](const TPvHTTPProgressRec& end) {
            ends.push_back(end);
            threads.push_back(std::this_thread::get_id());
        });
    }
    static QString url(const char* path) { return server->baseUrl() + QString::fromLatin1(path); }

    static inline pvtest::PythonPeer* server = nullptr;
    pvtest::TempFolder tmp;
    pv::IntfPtr<IPvDownloadFile> download;
    std::vector<TPvHTTPProgressRec> ends;
    std::vector<std::thread::id> threads;
};

TEST_F(DownloadFileEnd, EveryDownloadEndsWithOneReportOfItsStatusAndHowFarItCame)
{
    struct Case {
        const char* what;
        const char* path;
        const char* file; // under the temp folder
        bool ok;
        int percent; // -1: any below 100
        std::uint8_t code;
        qint64 size; // of the file afterwards, -1: no file
    };
    const Case cases[] = {
        {"a whole body", "/bytes?n=300000", "whole.bin", true, 100, 0, 300000},
        {"an empty body is whole too", "/bytes?n=0", "empty.bin", true, 100, 0, 0},
        {"refused by the server", "/status/404", "missing.bin", false, -1, 0, -1},
        {"a file that cannot be written", "/bytes?n=10", "no/such/folder/x.bin", false, 0, 98, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ends.clear();
        threads.clear();
        const QString file = tmp.file(QString::fromLatin1(c.file));
        TPvLkExecutionStatusRec status;
        std::thread worker([&] { download->DownloadFile(url(c.path), file, status); });
        const std::thread::id workerId = worker.get_id();
        worker.join();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(threads[0], workerId) << "reported on the downloading thread";
        const TPvHTTPProgressRec& end = ends[0];
        EXPECT_EQ(end.Action.ExecutionStatus.Success, c.ok);
        EXPECT_EQ(end.Action.ExecutionStatus.ErrorMessage, status.ErrorMessage);
        EXPECT_EQ(status.Success, c.ok);
        if (c.code)
            EXPECT_EQ(end.Action.ExecutionStatus.ErrorCode, c.code);
        if (c.percent >= 0)
            EXPECT_EQ(end.Percent, c.percent);
        else
            EXPECT_LT(end.Percent, 100);
        EXPECT_EQ(end.Action.Description, url(c.path));
        EXPECT_EQ(end.Action.ExtraText, file);
        EXPECT_EQ(QFileInfo(file).exists() ? QFileInfo(file).size() : -1, c.size);
    }

    // A stopped download object still says that its call ended, as aborted.
    ends.clear();
    download->StopDownload();
    TPvLkExecutionStatusRec status;
    EXPECT_FALSE(download->DownloadFile(url("/bytes?n=10"), tmp.file(QStringLiteral("late.bin")), status));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Action.ExecutionStatus.ErrorCode, 4);
    EXPECT_EQ(ends[0].Percent, 0);
}

TEST_F(DownloadFileEnd, AHandlerThatThrowsOrReplacesItselfLeavesTheDownloadItsResult)
{
    const QString file = tmp.file(QStringLiteral("a.bin"));
    TPvLkExecutionStatusRec status;
    download->SetOnComplete([](const TPvHTTPProgressRec&) { throw std::runtime_error("the caller's fault"); });
    EXPECT_TRUE(download->DownloadFile(url("/bytes?n=100"), file, status));
    EXPECT_TRUE(status.Success);
    EXPECT_EQ(QFileInfo(file).size(), 100);

    // A handler may put its successor in place from inside the call: the next end reaches that one.
    int first = 0, second = 0;
    download->SetOnComplete([&](const TPvHTTPProgressRec&) {
        ++first;
        download->SetOnComplete([&](const TPvHTTPProgressRec&) { ++second; });
    });
    EXPECT_TRUE(download->DownloadFile(url("/bytes?n=5"), file, status));
    EXPECT_TRUE(download->DownloadFile(url("/bytes?n=5"), file, status));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Cleared: nobody is told.
    download->SetOnComplete({});
    EXPECT_TRUE(download->DownloadFile(url("/bytes?n=5"), file, status));
    EXPECT_EQ(second, 1);
}

} // namespace
