/*
 * Exercises the INI file class against real files in a temporary folder, comparing both the values
 * it reads and the exact bytes it leaves behind. In the default mode each write goes to disk at
 * once and takes in what others have written; in memory mode changes wait for UpdateFile. Section
 * and key names match without regard to case or to blanks around them. Lines that can't be
 * understood are kept, and a file that can't be read is never replaced. Several tests spell out
 * whole files, so a change in layout shows up here even when the values still read correctly.
 */
#include "common/TestSupport.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using pv::IniFile;

// Googletest builds a new fixture for each test, so no settings file carries over from one to the
// next.
class IniFileTest : public ::testing::Test {
protected:
    // Must stay above path, whose initializer calls tmp.file(); members are initialized in the
    // order they are declared.
    pvtest::TempFolder tmp;
    QString path = tmp.file("settings.ini");
    // A failed ASSERT here only leaves write itself, and the test body goes on.
    void write(const QByteArray& text) { ASSERT_TRUE(pvtest::writeFile(path, text)); }
    QByteArray content() const { return pvtest::readFile(path); }
};

// Starts with a UTF-8 byte order mark and mixes valid keys with lines that belong to no section,
// have no equals sign or have no key name. The last header, with blanks and in lower case, names
// the General section a second time.
const QByteArray kMessy = "\xEF\xBB\xBF"
                          "; top comment\n"
                          "garbage before any section\n"
                          "[General]\n"
                          "StartupMode = 2\n"
                          "  ShowContextLabel=0\n"
                          "junk line without equals\n"
                          "=novalue\n"
                          "\n"
                          "[Most Recent: List]\n"
                          "2=/b.PVQJ\n"
                          "1=/a.PVQJ\n"
                          "[ general ]\n"
                          "Extra=yes\n";

TEST_F(IniFileTest, MessyFileReadsEverythingAndSurvivesARoundTrip)
{
    write(kMessy);
    IniFile ini(path, IniFile::Mode::Memory);
    EXPECT_EQ(ini.errorString(), "");
    EXPECT_EQ(ini.ReadInteger("GENERAL", "startupmode", 0), 2);
    EXPECT_FALSE(ini.ReadBool("General", "ShowContextLabel", true));
    EXPECT_EQ(ini.ReadSection("Most Recent: List"), (QStringList{"2", "1"})) << "file order";
    // The second [ general ] adds no entry of its own: its keys are read as part of the first,
    // after those found there.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"General", "Most Recent: List"}));
    EXPECT_EQ(ini.ReadString("General", "Extra", ""), "yes") << "a repeated section is still read";
    EXPECT_EQ(ini.ReadSectionValues("general"),
              (QStringList{"StartupMode=2", "ShowContextLabel=0", "Extra=yes"}));

    // The new key goes behind the last key of the first matching section, ahead of the junk lines
    // there and not into the repeated section at the end.
    ASSERT_TRUE(ini.WriteString("general", "New", "x"));
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(content(), kMessy) << "memory mode saves only on UpdateFile";
    ASSERT_TRUE(ini.UpdateFile());
    // Saving tidies only headers and key lines: blanks around names and the equals sign go, so
    // "StartupMode = 2" becomes "StartupMode=2" and "[ general ]" becomes "[general]". The byte
    // order mark, comments, junk and empty lines come back as they were.
    EXPECT_EQ(content(), QByteArray("\xEF\xBB\xBF"
                                    "; top comment\n"
                                    "garbage before any section\n"
                                    "[General]\n"
                                    "StartupMode=2\n"
                                    "ShowContextLabel=0\n"
                                    "New=x\n"
                                    "junk line without equals\n"
                                    "=novalue\n"
                                    "\n"
                                    "[Most Recent: List]\n"
                                    "2=/b.PVQJ\n"
                                    "1=/a.PVQJ\n"
                                    "[general]\n"
                                    "Extra=yes\n"));
}

TEST_F(IniFileTest, TypedReads)
{
    write("[S]\nhex1=$1F\nhex2=0x1F\nbad=abc\nempty=\none=1\nzero=0\nminus=-1\nword=true\n"
          "f=1.5\nfc=1,5\ndt=2009-03-07T14:05:09\nq=\"  spaced  \"\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "hex1", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "hex2", 0), 31);
    // Text that is no number, an empty value and an absent key all end in the caller's default.
    EXPECT_EQ(ini.ReadInteger("S", "bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "absent", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "one", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "minus", false));
    // Asked with both defaults, because a single call couldn't tell a parsed "true" from the
    // default coming back.
    EXPECT_FALSE(ini.ReadBool("S", "word", false)) << "only integers are booleans";
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 1.5);
    // A decimal comma makes the whole value invalid, so the default 9 comes back and not 1 or 1.5.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "fc", 9), 9);
    EXPECT_EQ(pv::toQDateTime(ini.ReadDateTime("S", "dt", 0)), QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
    EXPECT_EQ(ini.ReadString("S", "q", ""), "  spaced  ") << "auto-save mode drops the quotes";
    IniFile mem(path, IniFile::Mode::Memory);
    EXPECT_EQ(mem.ReadString("S", "q", ""), "\"  spaced  \"") << "memory mode keeps them";
}

TEST_F(IniFileTest, WritesRoundTripAndNewSectionsGoToTheEnd)
{
    {
        // Neither folder exists yet; the first write has to create them.
        IniFile ini(tmp.file("new/folder/app.ini"));
        EXPECT_TRUE(ini.WriteInteger("General", "StartupMode", 1));
        EXPECT_TRUE(ini.WriteBool("General", "ShowContextLabel", true));
        EXPECT_TRUE(ini.WriteFloat("Article", "Ratio", 0.25));
        // 36526 + 0.5 is noon on 2000-01-01 and is stored as ISO text, not as the number.
        EXPECT_TRUE(ini.WriteDateTime("Article", "When", pv::EncodeDate(2000, 1, 1) + 0.5));
        EXPECT_TRUE(ini.WriteString("Backup Restore: ", "RestoreTo", "/x"));
        // A value must fit on one line, so each line break becomes one blank, with \r\n counting
        // as a single break.
        EXPECT_TRUE(ini.WriteString("Article", "Multi", "line1\r\nline2\nline3"));
        // Names that couldn't be found again are refused: "a=b" with value v would be read back as
        // key a with value "b=v". The refused writes leave no trace in the file checked below.
        EXPECT_FALSE(ini.WriteString("Article", "a=b", "v"));
        EXPECT_FALSE(ini.WriteString("Article", " ", "v"));
        EXPECT_FALSE(ini.WriteString("", "k", "v"));
        EXPECT_FALSE(ini.errorString().isEmpty());
    }
    EXPECT_EQ(pvtest::readFile(tmp.file("new/folder/app.ini")),
              "[General]\nStartupMode=1\nShowContextLabel=1\n\n"
              "[Article]\nRatio=0.25\nWhen=2000-01-01T12:00:00\nMulti=line1 line2 line3\n\n"
              "[Backup Restore:]\nRestoreTo=/x\n");
    IniFile again(tmp.file("new/folder/app.ini"));
    EXPECT_EQ(again.ReadString("Backup Restore: ", "RestoreTo", ""), "/x") << "blanks around names never matter";
    EXPECT_EQ(again.ReadDateTime("Article", "When", 0), 36526.5);
    EXPECT_DOUBLE_EQ(again.ReadFloat("Article", "Ratio", 0), 0.25);

    // The section name itself contains brackets, so the header has to be read up to its last ],
    // not the first. The semicolon and equals sign in the value must not cut it short either.
    ASSERT_TRUE(again.WriteString("Remember Password: /p/[old]/db.PVQJ", "Password", "a;b=c"));
    IniFile third(tmp.file("new/folder/app.ini"));
    EXPECT_EQ(third.ReadString("remember password: /p/[old]/db.pvqj", "password", ""), "a;b=c");
}

TEST_F(IniFileTest, EraseDeleteClearAndExistence)
{
    // k and K are the same key, so section A holds it twice: reading takes the first line,
    // deleting removes both.
    write("[A]\nk=1\nK=2\nother=3\n[B]\nx=1\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.SectionExists("a"));
    EXPECT_TRUE(ini.ValueExists("A", "OTHER"));
    EXPECT_FALSE(ini.ValueExists("A", "none"));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1") << "the first of repeated keys";
    EXPECT_TRUE(ini.DeleteKey("A", "k"));
    EXPECT_FALSE(ini.ValueExists("A", "k")) << "every line of the key goes";
    EXPECT_TRUE(ini.EraseSection("b"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(content(), "[A]\nother=3\n");
    EXPECT_TRUE(ini.Clear());
    EXPECT_EQ(content(), "");

    // Rename without reload moves the content to the new file.
    IniFile mem(path, IniFile::Mode::Memory);
    // Nothing reaches the disk until UpdateFile, and by then Rename has changed the target. The
    // file at path is still the empty one left by Clear, which is why reloading from it makes
    // section S disappear.
    mem.WriteString("S", "k", "v");
    mem.Rename(tmp.file("renamed.ini"), false);
    EXPECT_TRUE(mem.UpdateFile());
    EXPECT_EQ(pvtest::readFile(tmp.file("renamed.ini")), "[S]\nk=v\n");
    mem.Rename(path, true);
    EXPECT_FALSE(mem.SectionExists("S"));
}

TEST_F(IniFileTest, AutoSaveSeesChangesOfOtherWriters)
{
    // Both objects open the file before it exists. If b saved just what it knew at that moment,
    // its write would drop the key a had stored, so each write has to start from the file's
    // current content.
    IniFile a(path);
    IniFile b(path);
    ASSERT_TRUE(a.WriteString("Most Recent: List", "1", "/a"));
    ASSERT_TRUE(b.WriteString("Most Recent: List", "2", "/b")) ;
    EXPECT_EQ(a.ReadString("Most Recent: List", "2", ""), "/b");
    ASSERT_TRUE(a.WriteString("Most Recent: Option", "Max", "5"));
    EXPECT_EQ(content(), "[Most Recent: List]\n1=/a\n2=/b\n\n[Most Recent: Option]\nMax=5\n")
        << "no writer loses the other's keys";
}

TEST_F(IniFileTest, CrLfFilesKeepTheirLineEndings)
{
    write("[S]\r\na=1\r\n");
    IniFile ini(path);
    // The added line takes the \r\n of the existing ones; a bare \n would leave the file with
    // mixed endings.
    ASSERT_TRUE(ini.WriteString("S", "b", "2"));
    EXPECT_EQ(content(), "[S]\r\na=1\r\nb=2\r\n");
}

TEST_F(IniFileTest, FailedSaveIsReported)
{
    // A folder that cannot be made: its parent is a file.
    write("x");
    // settings.ini is an ordinary file here, so no folder can be created beneath it.
    IniFile ini(tmp.file("settings.ini/sub/app.ini"));
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v") << "the value is kept for a later save";
    // Trying again fails too, as the obstacle is still there; the value stays in memory only.
    EXPECT_FALSE(ini.UpdateFile());
}

TEST_F(IniFileTest, ReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const QString dir = tmp.file("ro");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + "/app.ini";
    ASSERT_TRUE(pvtest::writeFile(file, "[S]\nk=old\n"));
    // Only the folder loses its write permission, the file keeps its own. Writing into the file in
    // place would still succeed, so the expected failure means that saving needs to create a file
    // in the folder.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    IniFile ini(file);
    const bool ok = ini.WriteString("S", "k", "new");
    // Restored before the checks, so the folder is writable again however they turn out.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(pvtest::readFile(file), "[S]\nk=old\n");
}

TEST_F(IniFileTest, UnreadableFileReadsEmptyAndIsNeverOverwritten)
{
    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(path));
    // Opening doesn't throw: the error is kept in errorString, the object reads as empty, and
    // writes are refused.
    IniFile ini(path);
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(ini.ReadSections(), QStringList());
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(IniFileTest, UnreadablePermissionsNeverOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    write("[S]\nkeep=1\n");
    // Write permission alone would let a save go through. It must be refused because the read
    // failed: the object doesn't know about keep=1 and would replace the file with its own single
    // key.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    IniFile ini(path);
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    // Reading is allowed again so that content() can look at the file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(content(), "[S]\nkeep=1\n");
}

TEST_F(IniFileTest, NonUtf8FileStaysReadable)
{
    // A lone E9 byte is not valid UTF-8 but is an accented e in Latin-1, and the value has to come
    // back as that letter, not as a replacement character.
    write("[S]\nname=caf\xE9\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "name", ""), QString::fromUtf8("caf\xC3\xA9"));
}

} // namespace
