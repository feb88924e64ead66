// The microblog list tree and the focused-friend tree: their nodes, filters, targets, counts and
// icons, without a database (the accounts come in as the account module hands them over).
#include "core/dmImages.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace mblistdata {

// Builds an account as the account module would hand it over. The shown name differs from the
// account name on purpose: the list tree uses "Ann" and the focused-friend tree "Ann Shown", so a
// mix-up of the two fields fails a test.
TPvLkMicroBlogAccountRec account(std::int32_t id, const QString& name, std::int32_t hostId = 3)
{
    TPvLkMicroBlogAccountRec a;
    a.AccountId = id;
    a.AccountName = name;
    a.DisplayName = name + QStringLiteral(" Shown");
    a.AccountUserId = QStringLiteral("own-%1").arg(id);
    a.Homepage = QStringLiteral("https://example.test/%1").arg(name);
    a.HostId = hostId;
    return a;
}

TPvLkMicroBlogFocusFriendInfoRec focused(std::int32_t id, const QString& userId, std::int32_t accountId, const QString& name)
{
    TPvLkMicroBlogFocusFriendInfoRec f;
    f.Id = id;
    f.UserId = userId;
    f.AccountId = accountId;
    f.FriendName = name;
    return f;
}

// Encodes a 16x16 picture of one colour, the size of the small icon list. Because the colour is
// uniform, checking a single pixel is enough to tell whose picture an icon is.
QByteArray png(Qt::GlobalColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A column of the cursor's view, in view order.
QStringList column(pv::DataCursor& c, const QString& field)
{
    QStringList out;
    // The field index is looked up once, and the rows are read by number rather than by stepping
    // the cursor.
    const int f = c.fieldIndex(field);
    for (int i = 0; i < c.recordCount(); ++i)
        out << c.valueAt(i, f).toString();
    return out;
}

// One list-tree row by id, read from the module's table.
pv::DataRecord node(TdmMicroBlogList& m, std::int32_t id)
{
    // Reading the table and not a view makes the result independent of the filter a controller has
    // set. An id that is not there is passed on as kNoRow, since dereferencing an empty optional
    // would be undefined.
    const auto row = m.cdsMicroBlogListTable->findRow(QStringLiteral("Id"), {pv::DataValue(id)});
    return m.cdsMicroBlogListTable->record(row.value_or(pv::kNoRow));
}


// A fresh module without a database: LoadLists leaves the root and "Time Machine".
class MicroBlogListData : public ::testing::Test {
protected:
    // The image registry is static and keeps the first image given for an id, so it has to be
    // emptied before LoadLists or entries of an earlier test would win.
    void SetUp() override
    {
        PvJMicroBlogImages::Clear();
        list = std::make_unique<TdmMicroBlogList>();
        list->LoadLists();
    }
    std::unique_ptr<TdmMicroBlogList> list;
};

TEST_F(MicroBlogListData, EdgeCases)
{
    const double t = pv::EncodeDate(2026, 5, 4) + pv::EncodeTime(9, 0, 0, 0);
    // One table row per behaviour: the name goes into the failure message and run gets a newly
    // loaded module.
    struct Case {
        const char* name;
        std::function<void(TdmMicroBlogList&)> run;
    };
    const Case cases[] = {
        {"an empty tree has the root and Time Machine and no account",
         [](TdmMicroBlogList& m) {
             auto* c = m.CreateListController(true);
             EXPECT_EQ(column(c->View(), QStringLiteral("MicroBlogListName")), (QStringList{"Jotara", "Time Machine"}));
             EXPECT_EQ(node(m, -1).asInteger(QStringLiteral("ImageIndex")), 52);
             EXPECT_EQ(node(m, -2).asInteger(QStringLiteral("Pid")), -1);
             EXPECT_FALSE(c->HasAccounts());
             TPvLkNoteMicroBlogListInfoRec info;
             // The id is preset to 5 so that the 0 below proves the call resets the record when no
             // list is selected.
             info.Id = 5;
             c->GetSelectedListInfo(info);
             EXPECT_EQ(info.Id, 0);
         }},
        {"the first list node gets 1000001; the account node its id and the provider's image",
         [](TdmMicroBlogList& m) {
             // The provider's image is registered before the nodes are added, so account 7 on host
             // 3 gets 40. Account 8 on host 99 has no registered provider and falls back to 13.
             PvJMicroBlogImages::AddProviderImage(3, 40);
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             EXPECT_EQ(node(m, 1000001).asString(QStringLiteral("MicroBlogListName")), QStringLiteral("Latest"));
             EXPECT_EQ(node(m, 1000002).asString(QStringLiteral("MicroBlogListName")), QStringLiteral("Archive"));
             EXPECT_EQ(node(m, 1000003).asInteger(QStringLiteral("MicroBlogListType")), 15);
             // An account's node uses the account id as its row id, and its lists hang below it
             // through Pid. The lists get numbers from 1000001 on, so they stay apart from small
             // account ids like these.
             EXPECT_EQ(node(m, 1000001).asInteger(QStringLiteral("Pid")), 7);
             EXPECT_EQ(node(m, 7).asInteger(QStringLiteral("ImageIndex")), 40);
             EXPECT_EQ(node(m, 7).asInteger(QStringLiteral("DBUserId")), 7);
             EXPECT_EQ(node(m, 1000001).asInteger(QStringLiteral("DBUserId")), 0);
             EXPECT_EQ(node(m, 1000003).asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
             EXPECT_EQ(PvJMicroBlogImages::ListImage(1000001), 66);
             EXPECT_EQ(PvJMicroBlogImages::ListImage(1000002), 47);
             EXPECT_EQ(PvJMicroBlogImages::ListImage(-2), 98);
             m.AddAccountListNodes(account(8, QStringLiteral("Bob"), 99));
             EXPECT_EQ(node(m, 8).asInteger(QStringLiteral("ImageIndex")), 13) << "unknown provider";
         }},
        {"a second AddAccountListNodes renames and adds no children",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             m.AddAccountListNodes(account(7, QStringLiteral("Anna")));
             // Six rows are the root, Time Machine, the account and its three lists. Adding the
             // account again leaves the count alone and changes just the name and title.
             EXPECT_EQ(m.cdsMicroBlogListTable->rowCount(), 6);
             EXPECT_EQ(node(m, 7).asString(QStringLiteral("MicroBlogListName")), QStringLiteral("Anna"));
             EXPECT_EQ(node(m, 7).asString(QStringLiteral("DisplayTitle")), QStringLiteral("Anna"));
             m.AddAccountListNodes(account(8, QStringLiteral("Bob")));
             // The repeated call for account 7 used up no numbers, so the lists of the next
             // account go on at 1000004.
             EXPECT_EQ(node(m, 1000004).asInteger(QStringLiteral("Pid")), 8);
         }},
        {"GetMessageFilterId is -1 without nodes and for new nodes; Set keeps it",
         [](TdmMicroBlogList& m) {
             EXPECT_EQ(m.GetMessageFilterId(7), -1);
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             EXPECT_EQ(m.GetMessageFilterId(7), -1);
             m.SetMessageFilterId(7, 512);
             EXPECT_EQ(m.GetMessageFilterId(7), 512);
             m.SetMessageFilterId(9, 3); // no nodes: nothing
             EXPECT_EQ(m.GetMessageFilterId(9), -1);
         }},
        {"ApplySchedule(2, 30, T) gives T, T+30 min, T+60 min; interval 0 gives T to all; mode 1 keeps set times",
         [t](TdmMicroBlogList& m) {
             for (int id : {7, 8, 9})
                 m.AddAccountListNodes(account(id, QStringLiteral("Acc%1").arg(id)));
             auto* c = m.CreateListController(true);
             // The schedule is spread over the rows in view, so the view is narrowed to the three
             // accounts first.
             c->ShowAccountsOnly();
             c->LocateId(8);
             // Mode 2 counts from the first row in view, not from the current one: with 8 current,
             // 7 still gets 9:00, 8 gets 9:30 and 9 gets 10:00.
             c->ApplySchedule(2, 30, t);
             auto timeOf = [&](int id) { return node(m, id).asDateTime(QStringLiteral("ScheduleTime")); };
             EXPECT_DOUBLE_EQ(timeOf(7), t);
             EXPECT_DOUBLE_EQ(timeOf(8), pv::IncMinute(t, 30));
             EXPECT_DOUBLE_EQ(timeOf(9), pv::IncMinute(t, 60));
             EXPECT_EQ(node(m, 9).asString(QStringLiteral("DisplayScheduleInfo")), pv::DateTimeToStr(pv::IncMinute(t, 60)));
             EXPECT_EQ(c->GetFocusedId(), 8) << "the cursor goes back to the current row";
             c->ApplySchedule(2, 0, t);
             for (int id : {7, 8, 9})
                 EXPECT_DOUBLE_EQ(timeOf(id), t);
             // mode 1: rows other than the current one that have a time are left alone
             c->LocateId(9);
             // Rows 9 and 7 lose their time while 8 keeps t, so the mode 1 call below meets a row
             // with a time between two without one.
             c->ClearSchedule();
             c->LocateId(7);
             c->ClearSchedule();
             const double later = pv::IncDay(t, 1);
             // A row that is skipped uses up no interval: 7 gets the new time, 8 keeps its old
             // one, and 9 follows 10 minutes after 7, not 20.
             c->ApplySchedule(1, 10, later);
             EXPECT_DOUBLE_EQ(timeOf(7), later);
             EXPECT_DOUBLE_EQ(timeOf(8), t);
             EXPECT_DOUBLE_EQ(timeOf(9), pv::IncMinute(later, 10));
             c->LocateId(8);
             // Mode 0 with no time set takes the time off the current row, whose text goes back to
             // "Publish Now".
             c->ApplySchedule(0, 10, pv::kDateTimeNotSet);
             EXPECT_FALSE(c->HasSchedule());
             EXPECT_EQ(node(m, 8).asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
         }},
        {"SetTargets ticks only the given accounts; ResetTargets clears every tick and time",
         [t](TdmMicroBlogList& m) {
             for (int id : {7, 8, 9})
                 m.AddAccountListNodes(account(id, QStringLiteral("Acc%1").arg(id)));
             auto* c = m.CreateListController(true);
             c->ShowAccountsOnly();
             // Everything is ticked first, so that SetTargets has to take the tick off account 7
             // and not just add ticks.
             c->SelectAll();
             // The three targets cover an account with a time, one to publish at once, and 42,
             // which has no node and is passed over.
             c->SetTargets({{8, t}, {9, pv::kDateTimeNotSet}, {42, t}});
             c->ShowSelectedAccounts();
             EXPECT_EQ(column(c->View(), QStringLiteral("Id")), (QStringList{"8", "9"}));
             TPvLkNoteMicroBlogListInfoArray infos;
             c->GetSelectedLists(infos);
             // This must be fatal, because the next lines index into the array.
             ASSERT_EQ(infos.size(), 2);
             EXPECT_DOUBLE_EQ(infos[0].ScheduleTime, t);
             EXPECT_DOUBLE_EQ(infos[1].ScheduleTime, pv::kDateTimeNotSet);
             EXPECT_EQ(node(m, 9).asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
             c->ResetTargets();
             // The filter on ticked accounts is still active, so clearing the ticks empties the
             // view.
             EXPECT_EQ(c->View().recordCount(), 0);
             EXPECT_TRUE(node(m, 8).isNull(QStringLiteral("ScheduleTime")));
             EXPECT_EQ(node(m, 8).asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
             // The Latest list carries no schedule text, unlike an account node.
             EXPECT_EQ(node(m, 1000001).asString(QStringLiteral("DisplayScheduleInfo")), QString());
         }},
        {"HideKinds joins one condition per kind and combines with the active filter",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             auto* c = m.CreateListController(true);
             // Bit n of the mask hides kind n, so bits 4 and 15 hide the Latest node and the third
             // list. Of the children of account 7 just Archive, kind 5, is left.
             c->HideKinds((1u << 4) | (1u << 15));
             EXPECT_EQ(c->View().filter(), QStringLiteral("MicroBlogListType <> 4 and MicroBlogListType <> 15"));
             // The hidden kinds outlive a change of filter. Both parts are put in parentheses, so
             // that an "or" inside either of them could not change the meaning of the joined
             // condition.
             c->ShowChildrenOf(7);
             EXPECT_EQ(c->View().filter(), QStringLiteral("(Pid = 7) and (MicroBlogListType <> 4 and MicroBlogListType <> 15)"));
             EXPECT_EQ(column(c->View(), QStringLiteral("MicroBlogListName")), QStringList{"Archive"});
             c->ShowStandard();
             EXPECT_EQ(column(c->View(), QStringLiteral("MicroBlogListName")), (QStringList{"Time Machine", "Ann"}));
             c->ShowNothing();
             EXPECT_EQ(c->View().recordCount(), 0);
             c->ClearFilter();
             // ClearFilter drops the hidden kinds too: all six rows are back, and the ShowAccount
             // filter below no longer has the second part.
             EXPECT_EQ(c->View().recordCount(), 6);
             EXPECT_EQ(c->View().filter(), QString());
             c->ShowAccount(7);
             EXPECT_EQ(c->View().filter(), QStringLiteral("Id = 7 and MicroBlogListType = 3"));
         }},
        {"UpdateNewMessageCounts titles the Latest node \"%s (%d/%d)\" and keeps the read ones",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             auto* c = m.CreateListController(true);
             // The row is fetched again at each use, so every check sees the state after the
             // latest update.
             const auto latest = [&] { return node(m, 1000001); };
             c->UpdateNewMessageCounts(7, 0);
             EXPECT_EQ(latest().asString(QStringLiteral("DisplayTitle")), QStringLiteral("Latest"));
             c->UpdateNewMessageCounts(7, 5);
             EXPECT_EQ(latest().asString(QStringLiteral("DisplayTitle")), QStringLiteral("Latest (5/5)"));
             EXPECT_TRUE(latest().asBoolean(QStringLiteral("WantBold")));
             c->UpdateNewMessageCounts(7, 0);
             EXPECT_EQ(latest().asString(QStringLiteral("DisplayTitle")), QStringLiteral("Latest (0/5)"));
             EXPECT_FALSE(latest().asBoolean(QStringLiteral("WantBold")));
             // The 5 messages counted before are now the read ones, so 3 new ones give 3 of 3 + 5
             // = 8. FinalNewUpdateCount holds the 5.
             c->UpdateNewMessageCounts(7, 3);
             EXPECT_EQ(latest().asString(QStringLiteral("DisplayTitle")), QStringLiteral("Latest (3/8)"));
             EXPECT_EQ(latest().asInteger(QStringLiteral("FinalNewUpdateCount")), 5);
             c->UpdateNewMessageCounts(99, 4); // unknown account: nothing
         }},
        {"deleting a row moves to a sibling of its kind, else to its parent",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             m.AddAccountListNodes(account(8, QStringLiteral("Bob")));
             auto* c = m.CreateListController(true);
             // Kind 5 is the Archive list. An account has one of them here, so deleting it finds
             // no sibling of the same kind below that parent.
             ASSERT_TRUE(c->LocateAccountList(7, 5));
             c->DeleteCurrent();
             EXPECT_EQ(c->GetFocusedId(), 7) << "no other archive of the account: its parent";
             c->DeleteCurrent();
             EXPECT_EQ(c->GetFocusedId(), 8) << "the other account";
             EXPECT_EQ(c->GetFocusedAccountId(), 8);
             // This node belongs to no account, which is reported as -1 and not as 0.
             ASSERT_TRUE(c->LocateAccountList(0, 1));
             EXPECT_EQ(c->GetFocusedAccountId(), -1);
         }},
        {"SetUserAtAccount and the ticks of the current row",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             auto* c = m.CreateListController(true);
             c->LocateId(7);
             // The text is joined from the given user and the account name of the current row, not
             // its shown name.
             c->SetUserAtAccount(QStringLiteral("carl"));
             EXPECT_EQ(node(m, 7).asString(QStringLiteral("UserAtAccount")), QStringLiteral("carl@Ann"));
             EXPECT_FALSE(c->IsSelected());
             c->ToggleSelection();
             EXPECT_TRUE(c->IsSelected());
             TPvLkNoteMicroBlogListInfoRec info;
             c->GetSelectedListInfo(info);
             EXPECT_EQ(info.Id, 7);
             EXPECT_EQ(info.MicroBlogListType, 3);
             // The permalink of an account node is the account's home page.
             EXPECT_EQ(info.Permalink, QStringLiteral("https://example.test/Ann"));
         }},
        {"a controller of its own starts empty and reads nothing of the module",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             auto* c = m.CreateListController(false);
             EXPECT_EQ(c->View().recordCount(), 0);
             EXPECT_FALSE(c->HasAccounts());
             // Selecting and counting on a controller without rows must be harmless, and it must
             // not reach into the module's tree, which does hold account 7.
             c->SelectAll();
             c->UpdateNewMessageCounts(7, 2);
             EXPECT_EQ(c->GetFocusedId(), 0);
             m.ReleaseListController(c);
         }},
        {"UpdateAccountNodes with Relocate moves every list view to the account's node",
         [](TdmMicroBlogList& m) {
             auto* a = m.CreateListController(true);
             auto* b = m.CreateListController(true);
             m.UpdateAccountNodes(account(7, QStringLiteral("Ann")), false);
             // Without Relocate the nodes are added but the cursors of the open views are left
             // where they were.
             EXPECT_NE(a->GetFocusedId(), 7);
             m.UpdateAccountNodes(account(8, QStringLiteral("Bob")), true);
             EXPECT_EQ(a->GetFocusedId(), 8);
             EXPECT_EQ(b->GetFocusedId(), 8);
             // UpdateAccountNodes feeds both trees. In the focused-friend tree the account's own
             // node also has the account id as its Id and is of type 1, titled with the shown
             // name.
             auto* friends = m.CreateFocusedFriendController();
             EXPECT_TRUE(friends->SelectFriend(8));
             EXPECT_EQ(friends->View().asInteger(QStringLiteral("FriendType")), 1);
             EXPECT_EQ(friends->View().asString(QStringLiteral("FriendName")), QStringLiteral("Bob Shown"));
             EXPECT_EQ(friends->View().asInteger(QStringLiteral("ImageIndex")), 76);
             TPvLkMicroBlogAccountRec renamed = account(8, QStringLiteral("Bob"));
             renamed.DisplayName = QStringLiteral("Robert");
             m.UpdateAccountNodes(renamed, false);
             // The three rows are the root and one node each for Ann and Bob.
             EXPECT_EQ(m.cdsFocusedFriendTable->rowCount(), 3) << "the account's node is updated, not doubled";
             EXPECT_EQ(friends->View().asString(QStringLiteral("FriendName")), QStringLiteral("Robert"));
         }},
        {"user-list nodes of kinds 10-12 go, other nodes stay",
         [](TdmMicroBlogList& m) {
             m.AddAccountListNodes(account(7, QStringLiteral("Ann")));
             // The values follow the column order of the table: id, parent, name, title, kind and
             // so on. Kinds 10 and 12 are the two ends of the range to be removed, and a new
             // column would need a value here as well.
             m.cdsMicroBlogListProcess->appendRecord({2000001, 7, "Friends", "Friends", 10, "", 0, 7, 3, 1, 0, 0, 0, 0, false, -1, false, nullptr, "", nullptr});
             m.cdsMicroBlogListProcess->appendRecord({2000002, 7, "Team", "Team", 12, "", 0, 7, 3, 1, 0, 0, 0, 0, false, -1, false, nullptr, "", nullptr});
             m.RemoveUserListNodes(7);
             EXPECT_EQ(m.cdsMicroBlogListTable->rowCount(), 6);
         }},
    };
    // Each case gets its own module and an empty image registry, so list numbers start at 1000001
    // again and the cases do not depend on their order. A fatal check inside run leaves just that
    // lambda, and the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PvJMicroBlogImages::Clear();
        TdmMicroBlogList m;
        m.LoadLists();
        c.run(m);
    }
}

// Removing an account takes its node, its lists and its focused-tree nodes; other accounts stay.
TEST_F(MicroBlogListData, RemoveAccountNodesTakesTheAccountAndItsFocusedNodes)
{
    // Two accounts with one focused user each, so the test shows both what has to go and what has
    // to stay.
    list->UpdateAccountNodes(account(7, QStringLiteral("Ann")), false);
    list->UpdateAccountNodes(account(8, QStringLiteral("Bob")), false);
    list->LoadFocusedFriends({focused(101, QStringLiteral("u1"), 7, QStringLiteral("Carl")), focused(102, QStringLiteral("u2"), 8, QStringLiteral("Dora"))},
                             false);
    auto* friends = list->CreateFocusedFriendController();
    EXPECT_EQ(column(friends->View(), QStringLiteral("FriendName")), (QStringList{"All", "Ann Shown", "Bob Shown", "Carl", "Dora"}));

    list->RemoveAccountNodes(7);

    auto* c = list->CreateListController(true);
    // The lists of account 8 keep their numbers 1000004 to 1000006. The gap left by account 7 is
    // not filled.
    EXPECT_EQ(column(c->View(), QStringLiteral("Id")), (QStringList{"-1", "-2", "8", "1000004", "1000005", "1000006"}));
    EXPECT_EQ(column(friends->View(), QStringLiteral("FriendName")), (QStringList{"All", "Bob Shown", "Dora"}));
    EXPECT_TRUE(c->HasAccounts());
    list->RemoveAccountNodes(8);
    // The root and Time Machine are still there but do not count as accounts.
    EXPECT_FALSE(c->HasAccounts());
    EXPECT_EQ(column(friends->View(), QStringLiteral("FriendName")), QStringList{"All"});
}

// Each SetFriendIconAsync carries its own picture: two calls before the event loop runs give each
// user the picture it was called with.
TEST_F(MicroBlogListData, SetFriendIconAsyncKeepsEachCallsPicture)
{
    TdmImages images{pv::IntfPtr<IPvLkImageResIntf>()};
    // The module adds its icons to the image lists behind this global pointer. It points at a
    // local object, so it is reset at the end of the test.
    dmImages = &images;
    list->UpdateAccountNodes(account(7, QStringLiteral("Ann")), false);
    list->LoadFocusedFriends({focused(101, QStringLiteral("u1"), 7, QStringLiteral("Carl")), focused(102, QStringLiteral("u2"), 7, QStringLiteral("Dora"))},
                             true);
    auto* friends = list->CreateFocusedFriendController();
    // The optional is dereferenced unchecked, so the id must be present in the focused-friend
    // table.
    const auto imageOf = [&](int id) {
        const auto row = list->cdsFocusedFriendTable->findRow(QStringLiteral("Id"), {pv::DataValue(id)});
        return int(list->cdsFocusedFriendTable->record(*row).asInteger(QStringLiteral("ImageIndex")));
    };
    EXPECT_EQ(imageOf(101), 76) << "no picture known yet";

    list->SetFriendIconAsync(QStringLiteral("u1"), 7, png(Qt::red));
    list->SetFriendIconAsync(QStringLiteral("u2"), 7, png(Qt::blue));
    EXPECT_EQ(imageOf(101), 76) << "set only when the message is handled";
    // No event loop runs in a test, so the queued calls are delivered by hand. Until then the
    // nodes keep the plain image 76.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    const int first = imageOf(101), second = imageOf(102);
    // Both indexes are used to read from the image list below, so a negative one has to end the
    // test here.
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(images.cximgl16x16.image(first).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(images.cximgl16x16.image(second).pixelColor(8, 8), QColor(Qt::blue));
    int cached = -1;
    EXPECT_TRUE(list->FindCachedFriendIcon(QStringLiteral("u2"), 7, cached));
    EXPECT_EQ(cached, second);
    // The cache goes by user and account together: u2 is known for account 7 and unknown for
    // account 8.
    EXPECT_FALSE(list->FindCachedFriendIcon(QStringLiteral("u2"), 8, cached));

    // a cached icon is reused; no picture gives 59; bytes that are no picture give the plain image
    EXPECT_EQ(list->RegisterFriendIcon(QStringLiteral("u1"), 7, png(Qt::green)), first);
    EXPECT_EQ(list->RegisterFriendIcon(QStringLiteral("u9"), 7, QByteArray()), 59);
    // The earlier call for u9 without a picture was not cached, otherwise this one would give 59
    // again.
    EXPECT_EQ(list->RegisterFriendIcon(QStringLiteral("u9"), 7, QByteArray("not a picture")), 76);
    // without a picture a cached icon is taken
    list->LoadFocusedFriends({focused(103, QStringLiteral("u2"), 7, QStringLiteral("Dora again"))}, true);
    EXPECT_EQ(imageOf(103), second);
    list->ReleaseFocusedFriendController(friends);
    dmImages = nullptr;
}

// The focused-friend controller: an account's view, selecting and the filter record.
TEST_F(MicroBlogListData, FocusedFriendControllerSelectsAndReportsFilters)
{
    list->UpdateAccountNodes(account(7, QStringLiteral("Ann")), false);
    list->UpdateAccountNodes(account(8, QStringLiteral("Bob")), false);
    list->LoadFocusedFriends({focused(101, QStringLiteral("u1"), 7, QStringLiteral("Carl")), focused(102, QStringLiteral("u2"), 8, QStringLiteral("Dora"))},
                             false);
    auto* c = list->CreateFocusedFriendController();
    c->ShowAccount(7);
    // The root, type 0, is let through for every account, so the tree keeps its top node "All"
    // whatever account is shown.
    EXPECT_EQ(c->View().filter(), QStringLiteral("(FriendType = 0) or (AccountId = 7)"));
    EXPECT_EQ(column(c->View(), QStringLiteral("FriendName")), (QStringList{"All", "Ann Shown", "Carl"}));

    TPvLkMicroBlogFocusFriendFilterInfoRec filter;
    // Selecting moves the cursor to the user and fills the record from that row. Type 2 marks a
    // focused user, as opposed to the root with 0 and an account's own node with 1.
    EXPECT_TRUE(c->SelectFriendFilter(101, filter));
    EXPECT_EQ(filter.Id, 101);
    EXPECT_EQ(filter.FriendType, 2);
    EXPECT_EQ(filter.FriendName, QStringLiteral("Carl"));
    EXPECT_EQ(filter.AccountId, 7);
    EXPECT_EQ(filter.ImageIndex, 76);

    // User 102 belongs to account 8 and is filtered out. The selection falls back to the root, and
    // the record is filled from it instead of keeping Carl's values.
    EXPECT_FALSE(c->SelectFriendFilter(102, filter)) << "another account's user is not shown";
    EXPECT_EQ(filter.Id, -1);
    EXPECT_EQ(filter.FriendName, QStringLiteral("All"));
    EXPECT_EQ(filter.AccountId, 7) << "the root reports the account shown";

    // The failed selection above left the cursor on the root, which is what this call tries to
    // remove.
    EXPECT_FALSE(c->RemoveFocused()) << "the root is no focused user";
    c->SelectFriend(7);
    EXPECT_FALSE(c->RemoveFocused()) << "nor is the account's own node";
    c->SelectFriend(101);
    // Of the three rows in view just the one of type 2 can be removed; the root and the account's
    // node remain.
    EXPECT_TRUE(c->RemoveFocused());
    EXPECT_EQ(column(c->View(), QStringLiteral("FriendName")), (QStringList{"All", "Ann Shown"}));
}

} // namespace mblistdata
