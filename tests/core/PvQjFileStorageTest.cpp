/*
 * Checks how numbered settings files and folders map to paths, and how opening a tree brings it to
 * the current layout version. Constructing TPvQjFileStorage creates the folders, reads the stored
 * version, deletes outdated files and writes the current version. A tree must therefore be seeded
 * completely before the object under test is built. The last test covers the small navigation bar
 * and ribbon records kept in such files.
 */
#include "core/PvQjFileStorage.h"
#include "common/TestSupport.h"
#include "platform/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Makes every settings file of the tree, and the version file with the given version (0: none).
void seedTree(const QString& root, int version)
{
    TPvQjFileStorage probe(root); // creates folders; writes version 142
    // Starts at 1 because number 0 is the version file, which is handled separately below.
    for (int i = 1; i < TPvQjFileStorage::kFileCount; ++i)
        ASSERT_TRUE(pvtest::writeFile(probe.FilePath(i), "[x]\na=1\n"));
    // The probe has just written the current version, so the file has to go for a version of 0 to
    // mean that none is stored.
    QFile::remove(probe.FilePath(0));
    if (version != 0)
        ASSERT_TRUE(pv::IniFile(probe.FilePath(0)).WriteInteger("File Storage Info", "Version No", version));
}

TEST(SettingsTree, FilesAndFoldersByNumber)
{
    pvtest::TempFolder root;
    TPvQjFileStorage fs(root.path());
    QString path;
    ASSERT_TRUE(fs.GetFilePath(2, path));
    EXPECT_EQ(path, root.path() + "/Data/Options/DBLogin.ini");
    EXPECT_FALSE(QFile::exists(path)) << "the file itself is not created";
    EXPECT_TRUE(QFile::exists(root.path() + "/Data/Options"));
    ASSERT_TRUE(fs.GetFilePath(31, path));
    EXPECT_EQ(path, root.path() + "/UI Settings/TreeList/BlogListViewTreeList.ini");
    // A number out of range, too high or negative, gives false and clears the path, so no earlier
    // value is left in it.
    EXPECT_FALSE(fs.GetFilePath(35, path));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(fs.GetFilePath(-1, path));
    ASSERT_TRUE(fs.GetFolder(3, path));
    EXPECT_EQ(path, root.path() + "/UI Settings/Grid/");
    EXPECT_FALSE(fs.GetFolder(8, path));
}

TEST(SettingsTree, MigrationByStoredVersion)
{
    // The deletions add up over the versions: 141 loses only file 14, 135 loses 1, 17 and 14, and
    // 12 loses twenty files including those three. A missing, newer or negative version removes
    // the files of the whole UI tree instead and spares those outside it.
    struct Case {
        int stored;
        std::vector<int> deleted; // files gone after opening
        bool uiTreeGone;
    } cases[] = {
        {142, {}, false},
        {135, {1, 17, 14}, false},
        {141, {14}, false},
        {12, {25, 27, 29, 33, 21, 28, 23, 24, 15, 32, 5, 18, 20, 12, 10, 6, 8, 1, 17, 14}, false},
        {0, {}, true},
        {200, {}, true},
        {-4, {}, true},
    };
    for (const Case& c : cases) {
        pvtest::TempFolder root;
        seedTree(root.path(), c.stored);
        TPvQjFileStorage fs(root.path());
        // Reports the version as it was before opening, although the file already holds 142 by
        // now.
        EXPECT_EQ(fs.FoundLayoutVersion(), c.stored);
        for (int i = 1; i < TPvQjFileStorage::kFileCount; ++i) {
            const QString path = fs.FilePath(i);
            const bool inUiTree = path.contains("/UI Settings/");
            const bool expectGone = std::count(c.deleted.begin(), c.deleted.end(), i) > 0 || (c.uiTreeGone && inUiTree);
            EXPECT_EQ(QFile::exists(path), !expectGone) << "stored " << c.stored << " file " << i;
        }
        EXPECT_EQ(pv::IniFile(fs.FilePath(0)).ReadInteger("File Storage Info", "Version No", 0), 142);
    }
}

TEST(SettingsTree, NavBarAndRibbonExtras)
{
    pvtest::TempFolder root;
    TPvQjFileStorage fs(root.path());
    const QString file = fs.FilePath(7);
    // Starts with values unlike the defaults, so an overwritten field would be noticed.
    TPvQjNavBarExtraRec rec{123, true};
    fs.ReadNavBarExtra(file, rec);
    EXPECT_EQ(rec.NavBarWidth, 123) << "a file without the section leaves the record unchanged";
    EXPECT_TRUE(rec.NavBarCollapsed);
    fs.WriteNavBarExtra(file, {240, false});
    TPvQjNavBarExtraRec back{1, true};
    fs.ReadNavBarExtra(file, back);
    EXPECT_EQ(back.NavBarWidth, 240);
    EXPECT_FALSE(back.NavBarCollapsed);

    // The ribbon reader differs from the one above: with nothing stored it sets the tab to 0 and
    // does not keep the 9.
    int tab = 9;
    fs.ReadRibbonActiveTab(fs.FilePath(15), tab);
    EXPECT_EQ(tab, 0);
    fs.WriteRibbonActiveTab(fs.FilePath(15), 3);
    fs.ReadRibbonActiveTab(fs.FilePath(15), tab);
    EXPECT_EQ(tab, 3);
    fs.ReadRibbonActiveTab(QString(), tab);
    EXPECT_EQ(tab, 3) << "an empty file name does nothing";
}

} // namespace
