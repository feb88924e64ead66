#include "system_service/PvSMVersionProcess.h"

#include "common/TestSupport.h"
#include "platform/Exception.h"
#include "platform/ThreadPrimitives.h"

#include <gtest/gtest.h>

#include <mutex>
#include "common/ProgramPath.h"

namespace {

const QByteArray kVersionText = "# lines before the first key are ignored\n"
                                "\xEF\xBB\xBFversion:\n"
                                "  2.4  \n"
                                "2.5\n"
                                "version_no:\n"
                                "2.5.1 build 77\n"
                                "url:\n"
                                "https://download.example.org/jotara-2.5.exe\n"
                                "new_msg:\n"
                                "Faster saving.\n"
                                "\n"
                                "Fewer crashes.\r\n"
                                "old_msg:\n"
                                "You are up to date.\n"
                                "dialog_msg:\n"
                                "Download now?\n"
                                "dialog_action_yes:\n"
                                "open\n"
                                "dialog_action_no:\n"
                                "\n"
                                "later\n";

TEST(VersionText, ParsesEveryKey)
{
    TPvQjVersioinUpdateInfoRec info;
    info.Version = 1.0;
    TPvSMVersionProcess::parseVersionText(kVersionText, 1.0, info);
    EXPECT_DOUBLE_EQ(info.Version, 2.5);
    EXPECT_TRUE(info.HasNewVersion);
    EXPECT_EQ(info.VersionNo, "2.5.1 build 77");
    EXPECT_EQ(info.URL, "https://download.example.org/jotara-2.5.exe");
    EXPECT_EQ(info.NewMessage, "Faster saving.\r\n\r\nFewer crashes.\r\n");
    EXPECT_EQ(info.OldMessage, "You are up to date.\r\n");
    EXPECT_EQ(info.DialogMessage, "Download now?\r\n");
    EXPECT_EQ(info.DialogActionYes, "open");
    EXPECT_EQ(info.DialogActionNo, "later");
}

TEST(VersionText, KeysWithoutValuesKeepTheCurrentVersion)
{
    TPvQjVersioinUpdateInfoRec info;
    info.Version = 3.0;
    TPvSMVersionProcess::parseVersionText("version:\nversion_no:\nurl:\n", 3.0, info);
    EXPECT_DOUBLE_EQ(info.Version, 3.0);
    EXPECT_FALSE(info.HasNewVersion);
    EXPECT_TRUE(info.URL.isEmpty());
}

TEST(VersionText, NonNumericVersionRaises)
{
    TPvQjVersioinUpdateInfoRec info;
    EXPECT_THROW(TPvSMVersionProcess::parseVersionText("version:\nlatest\n", 1.0, info), pv::EConvertError);
}

TEST(VersionText, TimerIntervals)
{
    EXPECT_EQ(TPvSMVersionProcess::intervalMs(48), 7200000);
    EXPECT_EQ(TPvSMVersionProcess::intervalMs(24), 3600000);
    EXPECT_EQ(TPvSMVersionProcess::intervalMs(1), 3600000);
    EXPECT_EQ(TPvSMVersionProcess::intervalMs(600), 90000000); // past the 32-bit product
}

struct Checks {
    std::mutex lock;
    QList<TPvQjVersioinUpdateInfoRec> infos;
    pv::Semaphore arrived{0};
    TPvVersionCheckedEvent handler()
    {
        return [this](const TPvQjVersioinUpdateInfoRec& info) {
            {
                std::lock_guard lk(lock);
                infos << info;
            }
            arrived.release();
        };
    }
};

class VersionCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        pvtest::writeFile(temp.file("version.txt"), kVersionText);
        pvtest::writeFile(temp.file("bad.txt"), "version:\nsoon\n");
        server = std::make_unique<pvtest::PythonPeer>(pvtest::programPath(PV_TEST_SOURCE_DIR "/version_server.py"),
                                                      QStringList{temp.path()});
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        process->SetOnVersionChecked(checks.handler());
    }
    QString url(const char* file) const { return server->baseUrl() + "/" + file; }

    pvtest::TempFolder temp;
    std::unique_ptr<pvtest::PythonPeer> server;
    pv::IntfPtr<TPvSMVersionProcess> process = pv::makeIntf<TPvSMVersionProcess>();
    Checks checks;
};

TEST_F(VersionCheck, OnDemandCheckReportsTheFile)
{
    process->CheckNow(url("version.txt"), 1.0);
    ASSERT_TRUE(checks.arrived.acquire(60000));
    const auto& info = checks.infos.first();
    EXPECT_TRUE(info.DownloadStatus.Success);
    EXPECT_FALSE(info.AutoCheck);
    EXPECT_TRUE(info.HasNewVersion);
    EXPECT_DOUBLE_EQ(info.Version, 2.5);
    EXPECT_EQ(info.VersionNo, "2.5.1 build 77");
    EXPECT_TRUE(process->autoMode());
}

TEST_F(VersionCheck, FailedDownloadReportsOnceAndReturnsToAutomatic)
{
    process->CheckNow(url("missing.txt"), 4.0);
    ASSERT_TRUE(checks.arrived.acquire(60000));
    const auto& info = checks.infos.first();
    EXPECT_FALSE(info.DownloadStatus.Success);
    EXPECT_FALSE(info.HasNewVersion);
    EXPECT_DOUBLE_EQ(info.Version, 4.0);
    EXPECT_TRUE(process->autoMode());
    EXPECT_FALSE(checks.arrived.acquire(300));
}

TEST_F(VersionCheck, UnreadableVersionIsReportedAsAnError)
{
    process->CheckNow(url("bad.txt"), 1.0);
    ASSERT_TRUE(checks.arrived.acquire(60000));
    const auto& info = checks.infos.first();
    EXPECT_FALSE(info.DownloadStatus.Success);
    EXPECT_EQ(info.DownloadStatus.ErrorClass, "EConvertError");
    EXPECT_TRUE(info.DownloadStatus.ErrorMessage.contains("soon"));
    EXPECT_FALSE(info.HasNewVersion);
}

TEST_F(VersionCheck, AutomaticCheckStartsTheTimer)
{
    process->StartAutoCheck(url("version.txt"), 48, 2.5, 7);
    EXPECT_TRUE(process->timerActive());
    EXPECT_EQ(process->timerInterval(), 7200000);
    ASSERT_TRUE(checks.arrived.acquire(60000));
    const auto& info = checks.infos.first();
    EXPECT_TRUE(info.AutoCheck);
    EXPECT_TRUE(info.DownloadStatus.Success);
    EXPECT_FALSE(info.HasNewVersion); // 2.5 is not newer than 2.5
}

TEST(Download, OnlyWebAddresses)
{
    TPvLkExecutionStatusRec status;
    pv::downloadSmallFile("file:///etc/passwd", status, nullptr);
    EXPECT_FALSE(status.Success);
    pv::downloadSmallFile("http://127.0.0.1:1/none", status, nullptr);
    EXPECT_FALSE(status.Success);
}

} // namespace
