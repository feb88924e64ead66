// The friends data over the real microblog-account store of a template database copy: pages that
// keep the cursor, one row per user, texts and pictures as the cards show them, the user search
// (bound text, "%" and "_" as plain characters, "*" for all, users without names left out) and the
// account's totals.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "core/dmImages.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/Exception.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pvtest;

namespace mbfriends {

// Both accounts are put on the same service, kHost, so a user known to just one of them can still
// be reached by a search that spans the accounts of that service.
constexpr std::int32_t kAccount = 41;
constexpr std::int32_t kOther = 42;
constexpr std::int32_t kHost = 2;

// Fixture for the friends module over a temporary copy of the template database. The tests write
// users through the same store object that the module reads from, so a saved user is visible to
// the next load, search or totals refresh.
class FriendsData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // database that was not signed in to.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        for (std::int32_t id : {kAccount, kOther})
            execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'me', ?, 'me', 'Me', '', ?, 'x')"),
                   {id, QStringLiteral("Account %1").arg(id), kHost});
        // The module gets its store from outside. Until this assignment it has nothing to load
        // from, so it must come before any call on friends.
        store = db->MicroBlogAccount();
        friends.Store = store;
    }

    // Saves one user for the account through the store and returns the key the store gave it. A
    // failed save is reported with EXPECT, so the test goes on and shows what follows from it.
    std::int32_t addUser(std::int32_t account, std::uint8_t kind, const QString& id, const QString& name, const QString& display,
                         const QString& url = {}, const QByteArray& picture = {})
    {
        TPvLkMicroBlogFriendRec u;
        u.ServerUserId = id;
        u.Username = name;
        u.DisplayName = display;
        u.ExtraURL = url;
        u.Picture = picture;
        TPvQjExecResultRec r;
        const std::int32_t key = store->SaveFriend(account, kind, u, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return key;
    }

    // Collects the user names in view order with a separate cursor built from cdsFriends. The
    // tests check the position of cdsFriends after calling this, so it must not walk that cursor
    // itself.
    QStringList names() const
    {
        QStringList out;
        pv::DataCursor c(*friends.cdsFriends, true);
        for (c.first(); !c.eof(); c.next())
            out << c.asString(QStringLiteral("Username"));
        return out;
    }

    // Members are destroyed in reverse order, so the module, the store and the database task go
    // before the temporary file they work on. Keep file first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store;
    TdmMicroBlogFriends friends;
};

TEST_F(FriendsData, LoadingAnotherPageKeepsTheCurrentRowAndAResetGoesBackToTheFirst)
{
    // 45 users make two full pages of 20 and a last one of 5. The number is padded to two digits
    // so that order by name equals order of creation: follower02 comes before follower10, while
    // follower2 would come after it.
    for (int i = 0; i < 45; ++i)
        addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("f%1").arg(i), QStringLiteral("follower%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("F %1").arg(i));
    // These belong to the other list and must not be counted among the 45 followers.
    for (int i = 0; i < 3; ++i)
        addUser(kAccount, PvMicroBlogFriendKind::Following, QStringLiteral("g%1").arg(i), QStringLiteral("followed%1").arg(i), QStringLiteral("G"));

    int total = 0, loaded = 0;
    friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 0, true, total, loaded);
    EXPECT_EQ(total, 45);
    EXPECT_EQ(loaded, 20); // page size 0 means 20
    EXPECT_EQ(friends.LastFriendType, PvMicroBlogFriendList::Followers);
    EXPECT_EQ(friends.cdsFriends->position(), 0);
    // Row 7 is neither the first nor the last row of the page, so a cursor reset by the next load
    // would show up as a different user name.
    ASSERT_TRUE(friends.cdsFriends->setPosition(7));
    const QString current = friends.cdsFriends->asString(QStringLiteral("Username"));

    // Without the reset flag the next page is added to the rows already there, and loaded is the
    // running count, 20 + 20 = 40, not the size of the page.
    friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, false, total, loaded);
    EXPECT_EQ(loaded, 40);
    EXPECT_EQ(friends.cdsFriends->asString(QStringLiteral("Username")), current);
    // The last page brings 5 more rows: 40 + 5 = 45, which equals the total.
    friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, false, total, loaded);
    EXPECT_EQ(loaded, 45);
    EXPECT_EQ(friends.cdsFriends->asString(QStringLiteral("Username")), current);
    // pages come in one stable order, without gaps or repeats
    QStringList expected;
    for (int i = 0; i < 45; ++i)
        expected << QStringLiteral("follower%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(names(), expected);

    // With the reset flag the 45 follower rows are replaced, so 3 rows remain and the cursor
    // starts at the first one.
    friends.LoadFriends(kAccount, PvMicroBlogFriendList::Following, 20, true, total, loaded);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(friends.cdsFriends->position(), 0);
    EXPECT_EQ(names(), (QStringList{"followed0", "followed1", "followed2"}));
}

TEST_F(FriendsData, AUserSeenTwiceIsOneRowWithTheLaterDataAndTextsShowAsTheCardsShowThem)
{
    TdmImages images;
    // The module reaches the images through this global pointer, which here points at a local
    // object. It is set back to null after the calls that may need it.
    dmImages = &images;
    TPvLkMicroBlogFriendRec u;
    u.Id = 7;
    u.ServerUserId = QStringLiteral("u7");
    u.HostId = kHost;
    u.AccountId = kAccount;
    u.Username = QStringLiteral("seven");
    u.DisplayName = QStringLiteral("Seven");
    // Blanks alone count as no text, so this shows as N/A just like the Homepage and AboutMe that
    // are never filled.
    u.ExtraURL = QStringLiteral("   ");
    friends.AddOrUpdateFriendRow(u);
    // Same server user and service with changed data: the call has to overwrite the row, including
    // the Location that was empty the first time.
    u.DisplayName = QStringLiteral("Seven Later");
    u.Location = QStringLiteral("Town");
    u.Picture = QByteArray("not the default");
    friends.AddOrUpdateFriendRow(u);
    // A server user id is unique only within its service. The same u7 under host 3 is therefore
    // another user, and three calls give two rows.
    TPvLkMicroBlogFriendRec sameIdOtherService = u;
    sameIdOtherService.HostId = 3;
    friends.AddOrUpdateFriendRow(sameIdOtherService);
    dmImages = nullptr;

    ASSERT_EQ(friends.cdsFriendsTable->rowCount(), 2);
    // This is a reference to the module's own processing cursor, not a copy, so every locate below
    // moves that cursor.
    pv::DataCursor& c = *friends.cdsFriendsProcess;
    ASSERT_TRUE(c.locate(QStringLiteral("ServerUserId;HostId"), {pv::DataValue(QStringLiteral("u7")), pv::DataValue(kHost)}));
    EXPECT_EQ(c.asString(QStringLiteral("DisplayName")), QStringLiteral("Seven Later"));
    EXPECT_EQ(c.asString(QStringLiteral("DisplayUsername")), QStringLiteral("Seven Later (seven)"));
    EXPECT_EQ(c.asString(QStringLiteral("Location")), QStringLiteral("Town"));
    for (const char* empty : {"ExtraURL", "Homepage", "AboutMe"})
        EXPECT_EQ(c.asString(QString::fromLatin1(empty)), QStringLiteral("N/A")) << empty;
    EXPECT_EQ(c.asBytes(QStringLiteral("Picture")), QByteArray("not the default"));

    // a user without a picture gets the shared 50x50 user picture
    loadServiceLibraries({"PvLkImageRes"});
    // A second image module is built because the first was created before the image resource
    // library was loaded.
    TdmImages images2;
    dmImages = &images2;
    TPvLkMicroBlogFriendRec bare;
    bare.ServerUserId = QStringLiteral("u8");
    bare.HostId = kHost;
    friends.AddOrUpdateFriendRow(bare);
    dmImages = nullptr;
    ASSERT_TRUE(c.locate(QStringLiteral("ServerUserId"), pv::DataValue(QStringLiteral("u8"))));
    const QImage shown = QImage::fromData(c.asBytes(QStringLiteral("Picture")));
    EXPECT_EQ(shown.size(), QSize(50, 50));
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), images2.cximgl50x50.image(0).pixelColor(0, 0).alpha()); // transparency kept

    // a user a page brought, told again, stays one row
    friends.ClearFriends();
    // u7 now comes from the store, so the loaded row carries a database Id, which the lookup by Id
    // further down needs.
    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("u7"), QStringLiteral("seven"), QStringLiteral("Seven Stored"));
    int total = 0, loaded = 0;
    friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, true, total, loaded);
    ASSERT_EQ(loaded, 1);
    TPvLkMicroBlogFriendRec again;
    // Taking the record from the current row keeps its Id, server user id and service. With just
    // the display name changed, the update must find the same row.
    friends.GetCurrentFriend(again);
    EXPECT_EQ(again.DisplayName, QStringLiteral("Seven Stored"));
    again.DisplayName = QStringLiteral("Seven Again");
    friends.AddOrUpdateFriendRow(again);
    EXPECT_EQ(friends.cdsFriendsTable->rowCount(), 1);
    ASSERT_TRUE(c.locate(QStringLiteral("ServerUserId;HostId"), {pv::DataValue(QStringLiteral("u7")), pv::DataValue(kHost)}));
    EXPECT_EQ(c.asString(QStringLiteral("DisplayName")), QStringLiteral("Seven Again"));
    // u matches the stored u7 by server id and service and overwrites that row, while bare adds
    // u8. That makes two rows, so one is left after the removal below.
    friends.AddOrUpdateFriendRow(u);
    friends.AddOrUpdateFriendRow(bare);

    TPvLkMicroBlogFriendRec read;
    // The user was saved without a picture, and an empty picture is what comes back, neither the
    // bytes u carried nor the shared default image.
    friends.GetFriendById(again.Id, read);
    EXPECT_NE(again.Id, 0);
    EXPECT_EQ(read.ServerUserId, QStringLiteral("u7"));
    EXPECT_TRUE(read.Picture.isEmpty());
    // An unknown id clears the record instead of leaving the values of the previous read in it.
    friends.GetFriendById(999, read);
    EXPECT_EQ(read.Id, 0);

    // Removal goes by account and user name, not by server id. The row of u8 has no user name and
    // stays.
    friends.RemoveFriendRow(kAccount, QStringLiteral("seven"));
    EXPECT_FALSE(c.locate(QStringLiteral("ServerUserId;HostId"), {pv::DataValue(QStringLiteral("u7")), pv::DataValue(kHost)}));
    EXPECT_EQ(friends.cdsFriendsTable->rowCount(), 1);
    friends.AddOrUpdateFriendRow(u); // a removed user comes back as a new row
    EXPECT_EQ(friends.cdsFriendsTable->rowCount(), 2);
}

TEST_F(FriendsData, SearchTreatsItsTextAsPlainCharactersAndListsOnlyNamedUsers)
{
    // Users 1 and 2 differ in the character between Alpha and Beta. If "%" worked as a wildcard,
    // "a%b" would find both of them.
    addUser(kAccount, PvMicroBlogFriendKind::Following, QStringLiteral("1"), QStringLiteral("percent"), QStringLiteral("Alpha%Beta"));
    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("2"), QStringLiteral("alphaxbeta"), QStringLiteral("AlphaXBeta"));
    addUser(kAccount, PvMicroBlogFriendKind::Following, QStringLiteral("3"), QStringLiteral("under_score"), QStringLiteral("Under"));
    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("4"), QStringLiteral("obrien"), QStringLiteral("O'Brien"));
    // Without a display name this user must stay out of every result, even for its exact user name
    // and for "*".
    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("5"), QStringLiteral("nodisplay"), QString());
    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("6"), QStringLiteral("back\\slash"), QStringLiteral("Back"));
    // a user of the same service that only the other account knows
    addUser(kOther, PvMicroBlogFriendKind::Follower, QStringLiteral("7"), QStringLiteral("stranger"), QStringLiteral("Alpha Stranger"));

    // The flag widens the search from the users of kAccount to those other accounts of the service
    // know: "alpha" finds two users without it and also stranger with it. Expected names are in
    // user name order, since the lists are compared with their order. Blank text finds nobody,
    // unlike "*".
    const struct {
        const char* text;
        bool all;
        QStringList expected;
    } cases[] = {
        {"%", false, {"percent"}},
        {"a%b", false, {"percent"}},
        {"_", false, {"under_score"}},
        {"ALPHA", false, {"alphaxbeta", "percent"}},
        {"alpha", true, {"alphaxbeta", "percent", "stranger"}},
        {"'", false, {"obrien"}},
        {"o'b", false, {"obrien"}},
        {"\\", false, {"back\\slash"}},
        {"*", false, {"alphaxbeta", "back\\slash", "obrien", "percent", "under_score"}},
        {"nodisplay", false, {}},
        {"x' or '1'='1", false, {}},
        {"   ", false, {}},
    };
    for (const auto& c : cases) {
        const bool found = friends.FindFriends(kAccount, QString::fromUtf8(c.text), c.all);
        EXPECT_EQ(names(), c.expected) << c.text;
        EXPECT_EQ(found, !c.expected.isEmpty()) << c.text;
        // The first row is current after a hit. An empty result has no row to stand on, so the
        // position is not checked then.
        if (found)
            EXPECT_EQ(friends.cdsFriends->position(), 0) << c.text;
    }
}

TEST_F(FriendsData, TotalsComeFromTheStoreOnceUntilForced)
{
    EXPECT_EQ(friends.GetTotal(kAccount, 1), 0); // no totals row yet
    addUser(kAccount, PvMicroBlogFriendKind::Following, QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"));
    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("B"));
    // The kinds are bit flags, and a user with both counts in both totals: users 1 and 3 are
    // followed, users 2 and 3 follow, which gives 2 and 2.
    addUser(kAccount, PvMicroBlogFriendKind::Following | PvMicroBlogFriendKind::Follower, QStringLiteral("3"), QStringLiteral("c"),
            QStringLiteral("C"));
    addUser(kOther, PvMicroBlogFriendKind::Follower, QStringLiteral("4"), QStringLiteral("d"), QStringLiteral("D"));
    friends.RefreshTotals(kAccount, false);
    EXPECT_EQ(friends.GetTotal(kAccount, 1), 2);
    EXPECT_EQ(friends.GetTotal(kAccount, 2), 2);
    // The other account does have a follower, but its totals were never refreshed, so it still
    // reads 0.
    EXPECT_EQ(friends.GetTotal(kOther, 2), 0);

    addUser(kAccount, PvMicroBlogFriendKind::Follower, QStringLiteral("5"), QStringLiteral("e"), QStringLiteral("E"));
    friends.RefreshTotals(kAccount, false);
    EXPECT_EQ(friends.GetTotal(kAccount, 2), 2); // kept
    int total = 0, loaded = 0;
    // The last argument forces the totals to be read again, which brings in user 5: 2, 3 and 5
    // make three followers. The account's totals row is updated, not added a second time.
    friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, true, total, loaded, true);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(friends.cdsAccountFriendStatTable->rowCount(), 1);
}

TEST_F(FriendsData, StoreFailuresAreRaisedNotSwallowed)
{
    TPvLkMicroBlogFriendArray page;
    TPvQjExecResultRec r;
    // The store reports failure in the result record and does not throw, here for a list number it
    // does not accept and below for an account that does not exist.
    store->GetFriends(kAccount, 4, 0, 20, page, r);
    EXPECT_TRUE(r.Failed);
    store->FindFriends(999, QStringLiteral("a"), 3, page, r);
    EXPECT_TRUE(r.Failed);
    int total = 0, loaded = 0;
    // The module turns such a failed result into an exception, so a caller cannot mistake a
    // failure for an empty list. No rows are left behind.
    EXPECT_THROW(friends.LoadFriends(kAccount, 7, 20, true, total, loaded), pv::Exception);
    EXPECT_TRUE(friends.IsEmpty());
}

} // namespace mbfriends
