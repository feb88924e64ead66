#include "system_service/PvSystemUtil.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class SystemUtil : public ::testing::Test {
protected:
    pv::IntfPtr<TPvSystemUtil> util = pv::makeIntf<TPvSystemUtil>();
    pvtest::TempFolder temp;
};

TEST_F(SystemUtil, FileSizeTexts)
{
    const struct {
        std::int64_t size;
        const char* shortText;
        const char* exact;
    } cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1024, "1,024 bytes", "1,024 bytes"},
        {1025, "1 KB", "1,025 bytes"},
        {1536, "1.5 KB", "1,536 bytes"},
        {1048576, "1024 KB", "1,048,576 bytes"},
        {1048577 + 1048576 / 4, "1.25 MB", "1,310,721 bytes"},
        {5368709120LL, "5 GB", "5,368,709,120 bytes"},
    };
    for (const auto& c : cases) {
        QString s, e;
        TPvSystemUtil::fileSizeTexts(c.size, s, e);
        EXPECT_EQ(s, QString::fromLatin1(c.shortText)) << c.size;
        EXPECT_EQ(e, QString::fromLatin1(c.exact)) << c.size;
    }
    ASSERT_TRUE(pvtest::writeFile(temp.file("k"), QByteArray(1025, 'x')));
    QString s = "stale", e = "stale";
    util->GetFileSizeText(temp.file("k"), s, e);
    EXPECT_EQ(s, "1 KB");
    util->GetFileSizeText(temp.file("missing"), s, e);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(e.isEmpty());
}

TEST_F(SystemUtil, TimeZoneTables)
{
    QList<TPvTimeZoneRec> english, chinese, other;
    EXPECT_TRUE(util->GetTimeZoneTable(0, english));
    EXPECT_TRUE(util->GetTimeZoneTable(2, chinese));
    ASSERT_EQ(english.size(), 85);
    ASSERT_EQ(chinese.size(), 85);
    EXPECT_EQ(english.first().Bias, -720);
    EXPECT_EQ(english.first().DisplayName, "(GMT-12:00) International Date Line West");
    EXPECT_EQ(english.last().DisplayName, "(GMT+13:00) Nuku'alofa");
    EXPECT_EQ(chinese.last().DisplayName, QString::fromUtf8("(GMT+13:00) 努库阿洛法"));
    for (int i = 0; i < 85; ++i)
        EXPECT_EQ(english[i].Bias, chinese[i].Bias);
    QList<TPvTimeZoneRec> three;
    EXPECT_TRUE(util->GetTimeZoneTable(3, three));
    EXPECT_EQ(three.first().DisplayName, english.first().DisplayName);
    EXPECT_FALSE(util->GetTimeZoneTable(4, other));
    EXPECT_TRUE(other.isEmpty());

    TPvTimeZoneRec zone;
    EXPECT_TRUE(util->GetTimeZoneInfo(zone));
    EXPECT_GE(zone.Bias, -720);
    EXPECT_LE(zone.Bias, 840);
}

TEST_F(SystemUtil, GuidTextsAndHostNames)
{
    QString bare, dashed;
    util->CreateGUIDString(true, bare);
    util->CreateGUIDString(false, dashed);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(bare).hasMatch()) << bare.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(dashed)
                    .hasMatch());

    QString address;
    util->ResolveHostIP("localhost", address);
    EXPECT_EQ(address, "127.0.0.1");
    util->ResolveHostIP("no-such-host.invalid", address);
    EXPECT_TRUE(address.isEmpty());
}

TEST_F(SystemUtil, ListFolderFilesKeepsTheCurrentFolder)
{
    ASSERT_TRUE(pvtest::writeFile(temp.file("a.txt"), "12345"));
    ASSERT_TRUE(pvtest::writeFile(temp.file("noext"), ""));
    ASSERT_TRUE(QDir().mkpath(temp.file("folder")));
    const QString cwd = QDir::currentPath();
    TPvLkFileArray files;
    files.append(TPvLkFileRec{"kept", "", "", 0, 0, 0});
    util->ListFolderFiles(temp.path() + "/", files);
    EXPECT_EQ(QDir::currentPath(), cwd);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].FileName, "kept");
    EXPECT_EQ(files[1].FileName, "a.txt");
    EXPECT_EQ(files[1].FileExt, ".txt");
    EXPECT_EQ(files[1].Size, 5);
    EXPECT_EQ(files[1].FullPath, temp.path() + "/a.txt");
    EXPECT_GT(files[1].LastWriteTime, 40000.0);
    EXPECT_EQ(files[2].FileExt, "");
}

TEST_F(SystemUtil, FileTimesOfMissingFileLeaveValues)
{
    pv::TDateTime c = 1, a = 2, w = 3;
    util->GetFileTimes(temp.file("missing"), c, a, w);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(w, 3);
    ASSERT_TRUE(pvtest::writeFile(temp.file("f"), "x"));
    util->GetFileTimes(temp.file("f"), c, a, w);
    EXPECT_NEAR(w, pv::Now(), 1.0);
}

} // namespace
