// The emoticon sets on the real image-resource library: pictures written into the folder, the
// searches, the shortcut end characters and web addresses; and on a small library of uneven names.
#include "common/TestSupport.h"
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "editor/PvEmoticonUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

// The library is loaded once for the suite, while each test gets a fixture object of its own and
// with it an empty folder to write pictures into.
class Emoticons : public ::testing::Test {
protected:
    // GoogleTest runs this once before the suite's first test. The folder has to be set first,
    // because the library is then loaded by its bare name.
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    }
    // The folder is passed with a trailing slash on purpose: the first test checks that
    // EmoticonFolder() comes back without one. A null task means there are no database options to
    // take base addresses from.
    pv::IntfPtr<TPvEmoticonUtils> make(IPvQjDBTask* task = nullptr)
    {
        return pv::makeIntf<TPvEmoticonUtils>(task, folder.file("Emoticons/"));
    }
    TempFolder folder;
};

// Icons with the names given; everything else fixed.
class TestIcon : public pv::InterfacedObject<IPvLkIconInfo> {
public:
    TestIcon(int id, QStringList names) : m_id(id), m_names(std::move(names)) {}
    // write returns the number of bytes taken, so this reports success only when all three went
    // through.
    bool GetPictureData(QIODevice* s) override { return s->write("pic") == 3; }
    bool GetImageData(QIODevice* s) override { return s->write("img") == 3; }
    std::int32_t GetId() override { return m_id; }
    QString GetLabel() override { return QString(); }
    QStringList GetNames() override { return m_names; }
    // The file name follows from the id: icon 3 is e3.png, which the web address check of the name
    // search relies on.
    QString GetFileName() override { return QStringLiteral("e%1.png").arg(m_id); }
    QString GetShortcut() override { return QString(); }
    QString GetRemark() override { return QString(); }
    void ReservedSlot9() override {}
    std::int32_t GetNumber1() override { return 0; }
    std::int32_t GetNumber2() override { return 0; }

private:
    int m_id;
    QStringList m_names;
};

// An image library whose two emoticon groups are whatever the test assigns to first and second.
// The other calls answer false or 0, so nothing but the groups can supply an emoticon.
class TestImageRes : public pv::InterfacedObject<IPvLkImageResIntf> {
public:
    TPvLkIconGroup first, second;
    // The comma operator copies the group into g and then returns true.
    bool GetSecondEmoticonGroup(const QString&, TPvLkIconGroup& g) override { return g = second, true; }
    bool GetSecondEmoticonIcon(const QString&, const QString&, pv::IntfPtr<IPvLkIconInfo>&) override { return false; }
    bool GetFirstEmoticonGroup(const QString&, TPvLkIconGroup& g) override { return g = first, true; }
    bool GetFirstEmoticonIcon(const QString&, const QString&, pv::IntfPtr<IPvLkIconInfo>&) override { return false; }
    std::int32_t GetImageCount() override { return 0; }
    bool GetImageInfo(std::int32_t, TPvLkGetImageInfoRec&) override { return false; }
    bool GetSplashImage(QIODevice*) override { return false; }
    void ReservedSlot7() override {}
    bool GetBrandBitmap(QIODevice*) override { return false; }
    bool GetAboutImageLeft(QIODevice*) override { return false; }
    bool GetAboutImageRight(QIODevice*) override { return false; }
    bool GetBrandImage(QIODevice*) override { return false; }
    void ReservedSlot12() override {}
    bool CopyImage(std::int32_t, QIODevice*) override { return false; }
    bool GetBrandImagePair(std::int32_t, QIODevice*) override { return false; }
    std::int32_t GetListImageCount(const QString&) override { return 0; }
    bool GetListImage(const QString&, std::int32_t, QIODevice*) override { return false; }
};

} // namespace

TEST_F(Emoticons, BothSetsAreWrittenAsRealPictures)
{
    auto emo = make();
    // A minimum size stops the loop below from passing on an empty set.
    ASSERT_GE(emo->FirstSet().size(), 30);
    ASSERT_GE(emo->SecondSet().size(), 30);
    // Shared by both sets, so an id that occurs once in each of them fails too.
    QSet<int> ids;
    for (const auto* set : {&emo->FirstSet(), &emo->SecondSet()})
        for (const auto& e : *set) {
            EXPECT_FALSE(ids.contains(e->GetId())) << e->GetId();
            ids.insert(e->GetId());
            EXPECT_EQ(e->GetNames().size(), 2);
            EXPECT_EQ(e->GetPictureFile(), emo->EmoticonFolder() + "/" + e->GetFileName());
            EXPECT_EQ(e->GetLocalFile(), e->GetPictureFile());
            // The picture comes in two sizes: the file on disk is 24 by 24, while the image held
            // in memory is 64 by 64.
            const QImage written(e->GetPictureFile());
            EXPECT_EQ(written.size(), QSize(24, 24)) << e->GetFileName().toStdString();
            ASSERT_NE(e->GetImage(), nullptr);
            // The static_cast has no run-time check, so this line depends on GetImage handing out
            // a QBuffer.
            EXPECT_EQ(QImage::fromData(static_cast<QBuffer*>(e->GetImage())->data()).size(), QSize(64, 64));
            EXPECT_TRUE(e->GetWebLink().isEmpty());
            EXPECT_EQ(e->GetFlags(), 0);
        }
    EXPECT_FALSE(emo->EmoticonFolder().endsWith('/'));
}

// Runs four kinds of search from one table. Names and file names match in any case, as WINKING and
// SMILE.PNG show, but only as a whole: the shortcut ":" finds nothing although other shortcuts may
// contain it, and a file name with a folder part is refused.
TEST_F(Emoticons, Searches)
{
    auto emo = make();
    struct Case {
        const char* how;
        QString key;
        int id; // 0: not found
    } cases[] = {
        {"id", "1003", 1003},          {"id", "2032", 2032},        {"id", "99", 0},
        {"name", "wink", 1003},        {"name", "WINKING", 1003},   {"name", "love", 2008},
        {"name", "no such", 0},        {"shortcut", ";)", 1003},    {"shortcut", "(Y)", 2001},
        {"shortcut", ":", 0},          {"file", "smile.png", 1001}, {"file", "SMILE.PNG", 1001},
        {"file", "", 0},               {"file", "../smile.png", 0},
    };
    for (const auto& c : cases) {
        // Starts null for each case, so a miss that still assigned something would show up below.
        pv::IntfPtr<IPvQjEmoticonInfo> found;
        const QString how = QString::fromLatin1(c.how);
        bool ok = false;
        if (how == "id")
            ok = emo->FindById(c.key.toInt(), found);
        else if (how == "name")
            ok = emo->FindByName(c.key, found);
        else if (how == "shortcut")
            ok = emo->FindByShortcut(c.key, found);
        else
            ok = emo->FindByFileName(c.key, found);
        EXPECT_EQ(ok, c.id != 0) << c.how << " " << c.key.toStdString();
        if (c.id) {
            // A null result is printed as -1 instead of being dereferenced.
            EXPECT_EQ(found ? found->GetId() : -1, c.id) << c.how << " " << c.key.toStdString();
        } else {
            EXPECT_FALSE(found) << "the caller's emoticon stays as it was";
        }
    }

    pv::IntfPtr<IPvQjEmoticonInfo> found;
    EXPECT_TRUE(emo->FindByLocalFile(emo->EmoticonFolder() + "/wink.png", found));
    EXPECT_EQ(found->GetId(), 1003);
    // Cleared after the hit, so the last check of found covers both misses that follow.
    found = nullptr;
    TempFolder other;
    // The copy has the same name and contents, which leaves the folder as the sole reason for the
    // miss.
    QFile::copy(emo->EmoticonFolder() + "/wink.png", other.file("wink.png"));
    EXPECT_FALSE(emo->FindByLocalFile(other.file("wink.png"), found)) << "another folder";
    // Unlike file names, the folder part is compared with regard to case.
    EXPECT_FALSE(emo->FindByLocalFile(emo->EmoticonFolder().toUpper() + "/wink.png", found));
    EXPECT_FALSE(found);

    EXPECT_TRUE(emo->IsShortcutEndChar(")"));
    // The last character of a shortcut counts even when it is a digit.
    EXPECT_TRUE(emo->IsShortcutEndChar("3")) << "<3";
    EXPECT_FALSE(emo->IsShortcutEndChar("q"));
    EXPECT_FALSE(emo->IsShortcutEndChar(""));
}

// Both searches have to put a missing picture back before they hand out the emoticon, so that a
// caller can use its file at once.
TEST_F(Emoticons, ADeletedPictureIsWrittenAgain)
{
    auto emo = make();
    const QString file = emo->EmoticonFolder() + "/wink.png";
    // Asserted, since a file that was never removed would make the later checks pass without
    // proving anything.
    ASSERT_TRUE(QFile::remove(file));
    pv::IntfPtr<IPvQjEmoticonInfo> found;
    ASSERT_TRUE(emo->FindByName("winking", found));
    EXPECT_EQ(found->GetId(), 1003);
    EXPECT_EQ(QImage(file).size(), QSize(24, 24));

    ASSERT_TRUE(QFile::remove(file));
    found = nullptr;
    ASSERT_TRUE(emo->FindByShortcut(";)", found));
    EXPECT_TRUE(QFileInfo::exists(file));

    // A reload rewrites every picture.
    QFile::remove(file);
    emo->ReloadEmoticons();
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Addresses are built from base address plus file name, and read back by removing the base.
// Without a base, a bare file name such as smile.png must not match either.
TEST_F(Emoticons, WebAddressesNeedTheBaseAddressSettings)
{
    auto emo = make();
    pv::IntfPtr<IPvQjEmoticonInfo> found;
    // Empty by default: nothing matches, no address is made.
    EXPECT_TRUE(emo->GetWebURLById(1001).isEmpty());
    EXPECT_TRUE(emo->GetWebURLByName("smile").isEmpty());
    EXPECT_FALSE(emo->FindByWebURL("smile.png", found));
    EXPECT_FALSE(emo->FindByWebURL("http://x/smile.png", found));

    // The first base is used to make addresses, and both are accepted when searching: heart.png is
    // found under the second one, yet GetWebURLById(2008) answers with the first.
    emo->SetWebBaseURLs("https://emo.example/set/", "http://old.example/e/");
    struct Case {
        QString url;
        int id;
    } cases[] = {
        {"https://emo.example/set/smile.png", 1001}, {"http://old.example/e/heart.png", 2008},
        {"HTTPS://EMO.EXAMPLE/set/wink.png", 1003},  {"https://emo.example/set/none.png", 0},
        {"http://x/?u=https://emo.example/set/smile.png", 0}, {"", 0},
    };
    // The upper-case address shows that the scheme and host match in any case. The one with the
    // base inside its query shows that the base must stand at the very start.
    for (const auto& c : cases) {
        found = nullptr;
        EXPECT_EQ(emo->FindByWebURL(c.url, found), c.id != 0) << c.url.toStdString();
        if (c.id) {
            EXPECT_EQ(found->GetId(), c.id);
        }
    }
    EXPECT_EQ(emo->GetWebURLById(1001), "https://emo.example/set/smile.png");
    EXPECT_EQ(emo->GetWebURLById(2008), "https://emo.example/set/heart.png");
    EXPECT_EQ(emo->GetWebURLById(5), "");
    EXPECT_EQ(emo->GetWebURLByName("tears"), "https://emo.example/set/cry.png") << "a second name";
    EXPECT_EQ(emo->GetWebURLByName("nobody"), "");
}

TEST_F(Emoticons, BaseAddressesComeFromTheDatabaseOptions)
{
    TempDatabase file;
    auto task = newDBTask();
    TPvQjDBAuthenticateToken token;
    // The options belong to the opened database, so the sign-in has to succeed before one can be
    // stored.
    ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    TPvQjExecResultRec r;
    // Stored before make(), so the object finds the value however early it reads it.
    task->Options()->SetText(TPvEmoticonUtils::BaseURLOption, "https://emo.example/", r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    auto emo = make(task.get());
    // The name leads to the emoticon and the address is made from its file name, hence
    // sunglasses.png for "cool".
    EXPECT_EQ(emo->GetWebURLByName("cool"), "https://emo.example/sunglasses.png");
    pv::IntfPtr<IPvQjEmoticonInfo> found;
    EXPECT_FALSE(emo->FindByWebURL("http://old.example/e/heart.png", found)) << "no older address set";
}

// The icons have three, one, three and one names. Finding "g", the third name of icon 3, means
// going past icon 2, which has no third name, without stopping or reading beyond its list.
TEST_F(Emoticons, NameSearchSkipsEmoticonsWithFewerNames)
{
    auto res = pv::makeIntf<TestImageRes>();
    // Each makeIntf temporary ends with this statement, so the pointer built from get() must hold
    // a reference of its own.
    res->first = {pv::IntfPtr<IPvLkIconInfo>(pv::makeIntf<TestIcon>(1, QStringList{"a", "b", "c"}).get()),
                  pv::IntfPtr<IPvLkIconInfo>(pv::makeIntf<TestIcon>(2, QStringList{"d"}).get()),
                  pv::IntfPtr<IPvLkIconInfo>(pv::makeIntf<TestIcon>(3, QStringList{"e", "f", "g"}).get())};
    res->second = {pv::IntfPtr<IPvLkIconInfo>(pv::makeIntf<TestIcon>(4, QStringList{"h"}).get())};
    // Passing a library as third argument replaces the loaded one with the small one made here.
    auto emo = pv::makeIntf<TPvEmoticonUtils>(nullptr, folder.file("E"), pv::IntfPtr<IPvLkImageResIntf>(res.get()));
    emo->SetWebBaseURLs("http://e/", "");
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"c", 1}, {"g", 3}, {"d", 2}, {"h", 4}, {"x", 0}};
    // One case for a third name in each position, one for a lone name in each group, and "x" for a
    // miss.
    for (const auto& c : cases) {
        pv::IntfPtr<IPvQjEmoticonInfo> found;
        EXPECT_EQ(emo->FindByName(c.name, found), c.id != 0) << c.name;
        if (c.id) {
            EXPECT_EQ(found->GetId(), c.id) << c.name;
        }
    }
    EXPECT_EQ(emo->GetWebURLByName("g"), "http://e/e3.png");
    EXPECT_EQ(emo->GetWebURLByName("x"), "");
}

// A null library is a valid state: the sets stay empty, searches miss and no character ends a
// shortcut, all without a failure.
TEST_F(Emoticons, NoLibraryGivesEmptySets)
{
    auto emo = pv::makeIntf<TPvEmoticonUtils>(nullptr, folder.file("E"), pv::IntfPtr<IPvLkImageResIntf>());
    EXPECT_TRUE(emo->FirstSet().isEmpty());
    EXPECT_TRUE(emo->SecondSet().isEmpty());
    pv::IntfPtr<IPvQjEmoticonInfo> found;
    EXPECT_FALSE(emo->FindByName("smile", found));
    EXPECT_FALSE(emo->IsShortcutEndChar(")"));
}
