// The focus store on a real database, and the list trees loaded from it: accounts without their
// secrets, focused users with their list kinds, the message counts per list kind.
#include "common/NoteMessageSupport.h"
#include "core/db/DbTestSupport.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <gtest/gtest.h>

namespace mbliststore {

using namespace pvtest;

// Messages and focused users are stored under kMine; kOther stays without any, so whatever turns
// up there has leaked across accounts.
constexpr std::int32_t kMine = 41;
constexpr std::int32_t kOther = 42;
constexpr std::int32_t kHost = 2;

// Each test works on a fresh temporary database. SetUp signs in, writes two accounts straight into
// the table and then takes the store from the task; the helpers below add messages and read the
// focus rows back through the same task.
class MicroBlogListStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assert that fails in SetUp keeps the test body from running, so no test uses a null
        // store.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // Both rows get a password and a token, which gives the account listing something to leave
        // out.
        for (const auto& [id, name, user] : {std::tuple{kMine, "Mine", "u-me"}, std::tuple{kOther, "Other", "u-other"}})
            ASSERT_EQ(executeOnFile(file.path(),
                                    QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                                   "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_TOKEN, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, "
                                                   "PQZJMBA_HOMEPAGE) values (?, ?, ?, 'me', ?, 'pw', 'tk', ?, '', ?)"),
                                    {id, QString::fromLatin1(user), QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral(" Shown"), kHost,
                                     QStringLiteral("https://example.test/") + QString::fromLatin1(name)}),
                      QString());
        store = task->MicroBlogAccount();
    }

    // Stores a downloaded message of the account from the sender.
    void message(const QString& serverId, std::uint8_t postType, const QString& sender)
    {
        TPvQjNoteInfoRec note = downloadedMessage(kMine, kHost, serverId, QStringLiteral("text ") + serverId, postType, sender, 1);
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        // ASSERT_TRUE needs a function returning void and leaves only this helper, so after a
        // failure the test goes on and its counts fail as well.
        ASSERT_TRUE(task->Note()->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();
    }

    TPvLkMicroBlogFocusFriendInfoArray focusFriends()
    {
        // A new controller for each call starts with no items from an earlier read. The result
        // includes one own node per account, so with the two accounts a size of 2 means that
        // nobody is focused.
        TPvLkMicroBlogFocusFriendDataController c;
        TPvQjExecResultRec r;
        store->GetFocusFriends(c, r);
        // This helper returns a value, so it has to use EXPECT; the ASSERT macros compile only in
        // void functions.
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return c.Items;
    }

    TPvLkMicroBlogFriendRec user(const QString& serverId, const QString& name)
    {
        // Id is left at its default because AddFocusedFriend fills it in. The picture bytes
        // contain the name, so a picture attached to the wrong user would be noticed.
        TPvLkMicroBlogFriendRec u;
        u.ServerUserId = serverId;
        u.Username = name.toLower();
        u.DisplayName = name;
        u.AccountId = kMine;
        u.Homepage = QStringLiteral("https://example.test/") + name;
        u.Picture16 = QByteArray("16x16 picture of ") + name.toUtf8();
        return u;
    }

    // Members are destroyed in reverse order, so the store and the task let go of the database
    // before the temporary file is removed. Keep the file first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store;
};


TEST_F(MicroBlogListStore, ListAccountsCarryNoSecrets)
{
    TPvQjExecResultRec r;
    const QList<TPvLkMicroBlogAccountRec> accounts = store->GetListAccounts(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Asserted, since the lines below index into the list.
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].AccountId, kMine);
    EXPECT_EQ(accounts[0].AccountName, QStringLiteral("Mine"));
    EXPECT_EQ(accounts[0].HostId, kHost);
    EXPECT_EQ(accounts[0].Homepage, QStringLiteral("https://example.test/Mine"));
    EXPECT_EQ(accounts[1].AccountId, kOther);
    for (const TPvLkMicroBlogAccountRec& a : accounts) {
        // For the password and the token SetUp stored real values, so empty fields here show that
        // the listing does not pass them on.
        EXPECT_TRUE(a.Password.isEmpty());
        EXPECT_TRUE(a.Token.isEmpty());
        EXPECT_TRUE(a.TokenSecret.isEmpty());
        EXPECT_TRUE(a.PrivateKey.isEmpty());
    }
}

TEST_F(MicroBlogListStore, AddFocusedFriendStoresTheUserOnceAndListsItAfterTheOwnNodes)
{
    TPvLkMicroBlogFriendRec carl = user(QStringLiteral("u-carl"), QStringLiteral("Carl"));
    TPvQjExecResultRec r;
    const std::int32_t focusId = store->AddFocusedFriend(carl, 0, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_GT(focusId, 0);
    // The record is an in/out argument: the call writes the id of the stored user back into it.
    EXPECT_GT(carl.Id, 0);
    // This record has no Id, so the user can only be matched by account and server user id. The
    // call must return the same focus row and fill in the same user id.
    TPvLkMicroBlogFriendRec again = user(QStringLiteral("u-carl"), QStringLiteral("Carl"));
    EXPECT_EQ(store->AddFocusedFriend(again, 2, r), focusId) << "one focus row per account and user";
    EXPECT_EQ(again.Id, carl.Id);

    const TPvLkMicroBlogFocusFriendInfoArray items = focusFriends();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].OwnNode);
    // An own node stands for the account itself: its Id equals the AccountId, and its name is the
    // account's display name.
    EXPECT_EQ(items[0].Id, kMine);
    EXPECT_EQ(items[0].AccountId, kMine);
    EXPECT_EQ(items[0].FriendName, QStringLiteral("Mine Shown"));
    EXPECT_EQ(items[0].UserId, QStringLiteral("u-me"));
    EXPECT_EQ(items[1].Id, kOther);
    EXPECT_FALSE(items[2].OwnNode);
    EXPECT_EQ(items[2].Id, carl.Id);
    EXPECT_EQ(items[2].UserId, QStringLiteral("u-carl"));
    EXPECT_EQ(items[2].FriendName, QStringLiteral("Carl"));
    EXPECT_EQ(items[2].Permalink, QStringLiteral("https://example.test/Carl"));
    EXPECT_EQ(items[2].Picture, QByteArray("16x16 picture of Carl"));
    // List kind k is kept as the bit 1 << k, so kinds 1, 2 and 3 give 2 + 4 + 8 = 14. Adding with
    // kind 0 sets all three, and the second call with kind 2 changes nothing because bit 4 is
    // already set.
    EXPECT_EQ(items[2].ListKinds, 14);
    EXPECT_EQ(items[2].ImageIndex, -1);

    TPvLkMicroBlogFriendRec nobody;
    nobody.AccountId = kMine;
    EXPECT_EQ(store->AddFocusedFriend(nobody, 0, r), 0);
    EXPECT_TRUE(r.Failed) << "a user needs its id";
    TPvLkMicroBlogFriendRec stranger = user(QStringLiteral("u-x"), QStringLiteral("X"));
    // Only the accounts 41 and 42 exist in this database.
    stranger.AccountId = 999;
    store->AddFocusedFriend(stranger, 0, r);
    EXPECT_TRUE(r.Failed) << "an unknown account";
}

TEST_F(MicroBlogListStore, SetFocusStateCountsTheUsersMessagesPerListKind)
{
    // Saving these messages is also what stores their senders as users; SetFocusState does not
    // focus a user who is not stored. Four messages are from carl, and the ones from dora and me
    // must stay out of his counts.
    message(QStringLiteral("1"), 6, QStringLiteral("carl"));
    message(QStringLiteral("2"), 8, QStringLiteral("carl"));
    message(QStringLiteral("3"), 3, QStringLiteral("carl"));
    message(QStringLiteral("4"), 4, QStringLiteral("carl"));
    message(QStringLiteral("5"), 6, QStringLiteral("dora"));
    message(QStringLiteral("6"), 2, QStringLiteral("me"));

    struct Case {
        bool focused;
        int listKind;
        int count;
        int kindsAfter; // -1: no focus row
    };
    // The cases run in order on the same focus row, so each starts from the mask the one before
    // left. Focusing kinds 1, 2 and 3 builds 2, 6, 14; dropping kind 2 leaves 14 - 4 = 10,
    // dropping kind 1 leaves 8, and dropping kind 3 leaves nothing, so the row goes. Kind 0 then
    // sets or clears all kinds at once and returns a count of 0, while 14 counts all of carl's
    // four messages.
    const Case cases[] = {
        {true, 1, 2, 2}, {true, 2, 1, 6}, {true, 3, 1, 14}, {true, 14, 4, 14}, {false, 2, 1, 10},
        {false, 1, 2, 8}, {false, 3, 1, -1}, {true, 0, 0, 14}, {false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focused " << c.focused << " kind " << c.listKind);
        TPvQjExecResultRec r;
        // The count is returned when a kind is dropped as well as when it is added.
        EXPECT_EQ(store->SetFocusState(kMine, QStringLiteral("u-carl"), c.focused, c.listKind, r), c.count);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        // Stays -1 when the loop finds no row for carl, which matches the value in the table for a
        // removed row.
        int kinds = -1;
        for (const auto& f : focusFriends())
            if (!f.OwnNode && f.UserId == QLatin1String("u-carl"))
                kinds = f.ListKinds;
        EXPECT_EQ(kinds, c.kindsAfter);
    }
    TPvQjExecResultRec r;
    // The last case removed carl's focus row, so counting does not depend on the user being
    // focused.
    EXPECT_EQ(store->CountUserMessages(kMine, QStringLiteral("u-carl"), 14, r), 4);
    EXPECT_EQ(store->CountUserMessages(kMine, QStringLiteral("u-dora"), 1, r), 1);
    EXPECT_EQ(store->CountUserMessages(kOther, QStringLiteral("u-carl"), 14, r), 0) << "another account's messages";
    EXPECT_EQ(store->SetFocusState(kMine, QStringLiteral("u-nobody"), true, 1, r), 0);
    // A user who is not stored is no error here, unlike in AddFocusedFriend, where a record
    // without a user id fails.
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(focusFriends().size(), 2) << "a user not stored is not focused";
    // a user id that looks like SQL is a value like any other
    EXPECT_EQ(store->SetFocusState(kMine, QStringLiteral("x' or '1'='1"), true, 14, r), 0);
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(focusFriends().size(), 2);
}

// The list module loads its trees from the store; removing a focused user through a view's
// controller clears its focus row.
TEST_F(MicroBlogListStore, LoadListsBuildsBothTreesAndRemoveFocusedReachesTheStore)
{
    TPvQjExecResultRec r;
    TPvLkMicroBlogFriendRec carl = user(QStringLiteral("u-carl"), QStringLiteral("Carl"));
    // Without a picture the user must be shown with an image from the list instead, which the
    // ImageIndex check below relies on.
    carl.Picture16.clear();
    store->AddFocusedFriend(carl, 0, r);
    ASSERT_FALSE(r.Failed);

    TdmMicroBlogList list;
    // The store has to be set before LoadLists, which reads the accounts and focused users from
    // it.
    list.Store = store;
    list.LoadLists();
    auto* lists = list.CreateListController(true);
    QStringList names;
    for (int i = 0; i < lists->View().recordCount(); ++i)
        names << lists->View().valueAt(i, lists->View().fieldIndex(QStringLiteral("MicroBlogListName"))).toString();
    // The view runs level by level and not account by account: two top nodes, the two accounts,
    // then each list name once per account, which makes 2 + 2 + 3 * 2 = 10 rows.
    EXPECT_EQ(names, (QStringList{"Jotara", "Time Machine", "Mine", "Other", "Latest", "Latest", "Archive", "Archive", "Connections", "Connections"}));
    EXPECT_TRUE(lists->HasAccounts());

    auto* friends = list.CreateFocusedFriendController();
    friends->ShowAccount(kMine);
    // The three rows are the root, the node of the account Mine and Carl; the account Other is
    // filtered out.
    EXPECT_EQ(friends->View().recordCount(), 3);
    // RemoveFocused acts on the current row, so the selection must have succeeded before it is
    // called.
    ASSERT_TRUE(friends->SelectFriend(carl.Id));
    EXPECT_EQ(friends->View().asInteger(QStringLiteral("ImageIndex")), 76);
    EXPECT_TRUE(friends->RemoveFocused());
    EXPECT_EQ(friends->View().recordCount(), 2);
    EXPECT_EQ(focusFriends().size(), 2) << "the focus row is gone";

    // loading again gives the same tree: ids and nodes are not doubled
    list.LoadLists();
    EXPECT_EQ(list.cdsMicroBlogListTable->rowCount(), 10);
    // The table is not narrowed by ShowAccount, so it holds the root and both accounts. Carl does
    // not return on reloading because his focus row was removed from the database.
    EXPECT_EQ(list.cdsFocusedFriendTable->rowCount(), 3);
}

} // namespace mbliststore
