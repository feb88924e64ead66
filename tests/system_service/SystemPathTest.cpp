#include "system_service/PvSystemPath.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// HOME, the XDG folders and the temporary folder point into a fresh folder for each test.
class SystemPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = {{"HOME", qgetenv("HOME")}, {"XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME")},
                 {"XDG_DATA_HOME", qgetenv("XDG_DATA_HOME")}, {"TMPDIR", qgetenv("TMPDIR")}};
        qputenv("HOME", temp.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", temp.file("config").toUtf8());
        qputenv("XDG_DATA_HOME", temp.file("data").toUtf8());
        QDir().mkpath(temp.file("tmp"));
        qputenv("TMPDIR", temp.file("tmp").toUtf8());
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
    }
    QString get(void (TPvSystemPath::*getter)(QString&))
    {
        QString out;
        (path.get()->*getter)(out);
        return out;
    }

    pvtest::TempFolder temp;
    pv::IntfPtr<TPvSystemPath> path = pv::makeIntf<TPvSystemPath>();
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(SystemPath, ApplicationFoldersAreNamedAndMade)
{
    const QString appTemp = get(&TPvSystemPath::GetAppTempDir);
    EXPECT_TRUE(appTemp.startsWith(temp.file("tmp/"))) << appTemp.toStdString();
    EXPECT_TRUE(appTemp.endsWith("/Larkspan"));
    EXPECT_TRUE(QFileInfo(appTemp).isDir());
    // The per-user temporary folder is private.
    const QString userTemp = get(&TPvSystemPath::GetTempDir);
    EXPECT_EQ(QFileInfo(userTemp).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther), 0);

    path->SetApplicationName("Jotara");
    EXPECT_EQ(get(&TPvSystemPath::GetAppDataFolder), temp.file("data/Parvane/Qessik/Jotara"));
    EXPECT_TRUE(QFileInfo(temp.file("data/Parvane/Qessik/Jotara")).isDir());
    EXPECT_EQ(get(&TPvSystemPath::GetCachePicturesDir), get(&TPvSystemPath::GetAppTempDir) + "/Cache/Pictures");
    EXPECT_TRUE(QFileInfo(get(&TPvSystemPath::GetCacheDir)).isDir());
    EXPECT_EQ(get(&TPvSystemPath::GetDatabaseDir), temp.file("Documents/My Parvane/Database"));
    EXPECT_EQ(get(&TPvSystemPath::GetStartupDir), temp.file("config/autostart"));

    path->SetApplicationName("");
    EXPECT_TRUE(get(&TPvSystemPath::GetAppTempDir).endsWith("/Larkspan"));
}

TEST_F(SystemPath, AppTempDirHasNoDoubledSeparator)
{
    qputenv("TMPDIR", (temp.file("tmp") + "//").toUtf8());
    const QString appTemp = get(&TPvSystemPath::GetAppTempDir);
    EXPECT_FALSE(appTemp.contains("//")) << appTemp.toStdString();
}

TEST_F(SystemPath, ModuleDirEndsWithSeparator)
{
    const QString dir = get(&TPvSystemPath::GetModuleDir);
    EXPECT_TRUE(dir.endsWith('/'));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(SystemPath, UniqueTempFoldersAndDeletion)
{
    const QString parent = temp.file("parent/sub");
    QString a, b;
    path->CreateUniqueTempFolder(parent, a);
    path->CreateUniqueTempFolder(parent, b);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("Pv"));
    EXPECT_TRUE(QDir(a).isEmpty());
    EXPECT_FALSE(a.endsWith('/'));

    ASSERT_TRUE(pvtest::writeFile(a + "/f.txt", "x"));
    ASSERT_TRUE(QDir().mkpath(b + "/deep/er"));
    EXPECT_TRUE(path->DeleteFolder(a + "/"));
    EXPECT_TRUE(path->DeleteFolder(b));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_FALSE(path->DeleteFolder(b));
    EXPECT_FALSE(path->DeleteFolder("/"));
    EXPECT_FALSE(path->DeleteFolder(""));
}

TEST_F(SystemPath, ForceFolderMakesEveryLevel)
{
    EXPECT_TRUE(path->ForceFolder(temp.file("a/b/c")));
    EXPECT_TRUE(QFileInfo(temp.file("a/b/c")).isDir());
    ASSERT_TRUE(pvtest::writeFile(temp.file("file"), "x"));
    EXPECT_FALSE(path->ForceFolder(temp.file("file/sub")));
}

} // namespace
