/*
 * Checks the typed access to two settings files: the sign-in file with its recent lists,
 * remembered passwords and restore folder, and the application options with their defaults. Each
 * test works on a file in its own temporary folder. Some tests write the raw text first and read
 * it through the class; others write through the class and read back with a new object or with the
 * raw section and key. Together they pin both the behaviour and the stored format.
 */
#include "core/PvQjFileDataUtils.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginFile, RecentListsKeepNewestFirstWithoutCaseDuplicates)
{
    pvtest::TempFolder dir;
    TPvQjFileDataUtilsLogin login(dir.file("Data/Options/DBLogin.ini"));
    QStringList list;
    EXPECT_FALSE(login.ReadRecentDatabases(list)) << "a missing section reads as false";

    login.AddRecentDatabase("/home/u/A.pvqj");
    login.AddRecentDatabase("/home/u/B.pvqj");
    // This path differs from the first only in case, so it replaces that entry and moves to the
    // front in its new spelling: A, then B A, then a B.
    login.AddRecentDatabase("/HOME/U/a.PVQJ");
    ASSERT_TRUE(login.ReadRecentDatabases(list));
    EXPECT_EQ(list, (QStringList{"/HOME/U/a.PVQJ", "/home/u/B.pvqj"}));

    // Removal ignores case too, and the result tells whether an entry was found.
    EXPECT_TRUE(login.RemoveRecentDatabase("/home/u/b.pvqj"));
    EXPECT_FALSE(login.RemoveRecentDatabase("/home/u/none.pvqj"));
    ASSERT_TRUE(login.ReadRecentDatabases(list));
    EXPECT_EQ(list, QStringList{"/HOME/U/a.PVQJ"});

    // Backups keep their own list; the stored file reads back the same from a new object.
    login.AddRecentBackup("/b/1.pvbackup");
    // A second object on the same path shows that the lists come from the file and not from the
    // memory of the first.
    TPvQjFileDataUtilsLogin again(dir.file("Data/Options/DBLogin.ini"));
    ASSERT_TRUE(again.ReadRecentBackups(list));
    EXPECT_EQ(list, QStringList{"/b/1.pvbackup"});
    ASSERT_TRUE(again.ReadRecentDatabases(list));
    EXPECT_EQ(list, QStringList{"/HOME/U/a.PVQJ"});
}

TEST(LoginFile, MaxLimitsTheListAndEmptyValuesAreSkipped)
{
    pvtest::TempFolder dir;
    const QString path = dir.file("DBLogin.ini");
    // The limit and the entries sit in separate sections. Entry 1 is empty and must not show up as
    // an item.
    ASSERT_TRUE(pvtest::writeFile(path, "[Most Recent: Option]\nMax=2\n[Most Recent: List]\n1=\n2=/x.pvqj\n"));
    TPvQjFileDataUtilsLogin login(path);
    QStringList list;
    ASSERT_TRUE(login.ReadRecentDatabases(list));
    EXPECT_EQ(list, QStringList{"/x.pvqj"});
    EXPECT_EQ(login.GetMaxRecentDatabases(), 2);
    // The file sets no limit for backups, so this is the default and not the 2 given for
    // databases.
    EXPECT_EQ(login.GetMaxRecentBackups(), 5);
    // With a limit of 2 the list goes from x to y x and then to z y, so the oldest entry falls
    // out.
    login.AddRecentDatabase("/y.pvqj");
    login.AddRecentDatabase("/z.pvqj");
    ASSERT_TRUE(login.ReadRecentDatabases(list));
    EXPECT_EQ(list, (QStringList{"/z.pvqj", "/y.pvqj"}));
}

TEST(LoginFile, PasswordsAutoSignInAndRestoreFolder)
{
    pvtest::TempFolder dir;
    TPvQjFileDataUtilsLogin login(dir.file("DBLogin.ini"));
    EXPECT_EQ(login.GetAutoSignIn("/a.pvqj"), 0);
    login.SetAutoSignIn("/a.pvqj", 1);
    EXPECT_EQ(login.GetAutoSignIn("/a.pvqj"), 1);
    login.WriteRememberedPassword("/a.pvqj", "ciphertext");
    EXPECT_EQ(login.ReadRememberedPassword("/a.pvqj"), "ciphertext");
    // The database path is part of the section name, so each database has a section of its own.
    EXPECT_TRUE(login.SectionExists("Remember Password: /a.pvqj"));
    login.DeleteRememberedPassword("/a.pvqj");
    EXPECT_TRUE(login.ReadRememberedPassword("/a.pvqj").isEmpty());
    EXPECT_TRUE(login.GetRestoreTo().isEmpty());
    login.SetRestoreTo("/restore");
    // Reads the raw key to pin where the value is stored. The section name ends in a colon and a
    // blank, and both belong to it.
    EXPECT_EQ(login.ReadString("Backup Restore: ", "RestoreTo", ""), "/restore");
}

TEST(AppOptionFile, DefaultsOfAnEmptyFile)
{
    pvtest::TempFolder dir;
    TPvQjFileDataUtilsAppOptions o(dir.file("AppOption.ini"));
    // Filled by the alert getters as a second result beside their return value. It starts at 0 so
    // that the 3 below must come from the call.
    int max = 0;
    EXPECT_EQ(o.GetStartupMode(), 0);
    EXPECT_EQ(o.GetBlogSignatureId(), -1);
    EXPECT_TRUE(o.GetShowContextLabel());
    EXPECT_EQ(o.GetMyArticleArticleViewMode(), -1);
    EXPECT_EQ(o.GetMyArticleDataFilter(), 5);
    EXPECT_EQ(o.GetBrowseAfterPublish(), 1);
    EXPECT_EQ(o.GetIncomingCommentAlert(max), 2);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(o.GetIncomingMessageAlert(max), 2);
    EXPECT_EQ(o.GetActionAfterPublish(), TPvQjActionAfterPublish::ClearEditor);
    EXPECT_EQ(o.GetMicroblogTweetBrowserCardPanelWidth(), 280);
    EXPECT_EQ(o.GetMyOrganizerDayViewMinutes(), 30);
    EXPECT_EQ(o.GetSourceEditorFont().Name, "Courier New");
    EXPECT_EQ(o.GetSourceEditorFont().Size, 10);
    // Only checked for being non-empty; the test pins no particular name for this font.
    EXPECT_FALSE(o.GetArticleEditorFont().Name.isEmpty());
    EXPECT_EQ(TPvQjFileDataUtilsAppOptions::GetStartupModes().size(), 3);
    EXPECT_EQ(TPvQjFileDataUtilsAppOptions::GetStartupModes().at(2).Name, "Start in Tray");
}

TEST(AppOptionFile, ActionAfterPublishTexts)
{
    pvtest::TempFolder dir;
    const QString path = dir.file("AppOption.ini");
    struct Case {
        const char* stored;
        TPvQjActionAfterPublish expected;
        const char* display;
    } cases[] = {
        {"None", TPvQjActionAfterPublish::None, "None"},
        {"CloseEditor", TPvQjActionAfterPublish::CloseEditor, "Close Editor"},
        {"ClearEditor", TPvQjActionAfterPublish::ClearEditor, "Clear Editor"},
        {"Explode", TPvQjActionAfterPublish::ClearEditor, "Clear Editor"},
    };
    // The file is rewritten and opened by a new object in each round. The unknown text "Explode"
    // falls back to ClearEditor, and the display text follows the fallback, not the stored word.
    for (const Case& c : cases) {
        ASSERT_TRUE(pvtest::writeFile(path, QByteArray("[MicroBlog]\nActionAfterPublish=") + c.stored + "\n"));
        TPvQjFileDataUtilsAppOptions o(path);
        EXPECT_EQ(o.GetActionAfterPublish(), c.expected) << c.stored;
        EXPECT_EQ(o.GetActionAfterPublishText(), c.display) << c.stored;
    }
}

TEST(AppOptionFile, WritesRoundTripAndBytesAreMasked)
{
    pvtest::TempFolder dir;
    const QString path = dir.file("AppOption.ini");
    {
        // The writer ends with this scope, so the checks below depend on what reached the file.
        TPvQjFileDataUtilsAppOptions o(path);
        o.SetStartupMode(2);
        // The high bit does not survive the round trip: 0x81 goes in and 1 comes back below.
        o.SetBrowseAfterPublish(0x81);
        o.SetActionAfterPublish(TPvQjActionAfterPublish::CloseEditor);
        o.SetArticleEditorFont({"DejaVu Sans", 12, pv::RGBColor(0x12, 0x34, 0x56)});
    }
    TPvQjFileDataUtilsAppOptions o(path);
    EXPECT_EQ(o.GetStartupMode(), 2);
    EXPECT_EQ(o.GetBrowseAfterPublish(), 1);
    EXPECT_EQ(o.GetActionAfterPublish(), TPvQjActionAfterPublish::CloseEditor);
    // The first colour argument, 0x12, lands in the highest of the three bytes and the last, 0x56,
    // in the lowest. Changing the order would alter the meaning of files already stored.
    EXPECT_EQ(o.ReadInteger("Article", "ArticleEditorFontColor", 0), 0x123456) << "colours are stored as RGB";
    const auto font = o.GetArticleEditorFont();
    EXPECT_EQ(font.Name, "DejaVu Sans");
    EXPECT_EQ(font.Size, 12);
    EXPECT_EQ(font.Color, pv::RGBColor(0x12, 0x34, 0x56));
}

TEST(AppOptionFile, FailedWriteIsReportedNotThrown)
{
    pvtest::TempFolder dir;
    ASSERT_TRUE(pvtest::writeFile(dir.file("blocker"), "x"));
    // The file's folder cannot be made: a plain file stands in its way.
    TPvQjFileDataUtilsAppOptions o(dir.file("blocker/AppOption.ini"));
    // The failure arrives as a false result; an exception would end the test as failed.
    EXPECT_FALSE(o.WriteInteger("General", "StartupMode", 1));
}

} // namespace
