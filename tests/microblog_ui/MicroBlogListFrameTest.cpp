// The list frame and the focused-friend list, offscreen: the set-up notice against the tree, the
// Delete key, clicks and the remove button.
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/framMicroBlogList.h"
#include "microblog_ui/framMicroblogFriendList.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace mblistframe {

// The display name differs from the account name on purpose: "Ann" gives "Ann Shown", so a node
// labelled with the wrong field can be told apart. Fields not set here keep the record's defaults.
TPvLkMicroBlogAccountRec frameAccount(std::int32_t id, const QString& name)
{
    TPvLkMicroBlogAccountRec a;
    a.AccountId = id;
    a.AccountName = name;
    a.DisplayName = name + QStringLiteral(" Shown");
    a.HostId = 3;
    return a;
}

// Each test drives a real frame against its own list module. The frames take no module as an
// argument, so the fixture publishes one through the global dmMicroBlogList before the test body
// builds a frame. Frames are locals of the test body, so they are gone before TearDown clears the
// pointer and before the member list is destroyed.
class MicroBlogListFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        dmMicroBlogList = &list;
        // No store is assigned to the module here, so loading brings in no accounts; the tests add
        // theirs by hand.
        list.LoadLists();
    }
    // The module dies with the fixture, and the next test gets a new one, so the global must not
    // keep the old address.
    void TearDown() override { dmMicroBlogList = nullptr; }

    // The visual centre of the node of that id in a column.
    static QPoint centreOf(QTreeView* tree, const QModelIndex& index)
    {
        // visualRect works in viewport coordinates, which is why the clicks below go to viewport()
        // and not to the tree itself. A node under a collapsed parent has no valid rectangle and
        // cannot be clicked this way.
        return tree->visualRect(index).center();
    }

    TdmMicroBlogList list;
};


TEST_F(MicroBlogListFrames, NoticeWhileNoAccountThenTheExpandedTree)
{
    TframMicroBlogList frame(nullptr, true);
    frame.resize(300, 400);
    // isVisible() is false for any child whose window is not shown, so without this call the
    // visibility checks would say nothing about the choice between notice and tree.
    frame.show();
    int setups = 0;
    frame.OnSetupClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &frame);
        ++setups;
    };
    EXPECT_TRUE(frame.Notice()->isVisible());
    EXPECT_FALSE(frame.Tree()->isVisible());
    // text() returns the ampersand that marks the shortcut letter as well.
    EXPECT_EQ(frame.SetupButton()->text(), QStringLiteral("&Setup"));
    EXPECT_EQ(frame.Notice()->findChild<QLabel*>()->text(), QStringLiteral("Set up Microblog."));
    QTest::mouseClick(frame.SetupButton(), Qt::LeftButton);
    EXPECT_EQ(setups, 1);
    // the notice sits in the middle of the frame
    const QPoint noticeCentre = frame.SetupButton()->parentWidget()->geometry().center();
    // geometry() is relative to the parent widget, so the centre is mapped from the notice to the
    // frame. With a width of 300 the expected x is 150, and the 2 pixels of tolerance absorb
    // integer rounding.
    EXPECT_NEAR(frame.Notice()->mapTo(&frame, noticeCentre).x(), frame.width() / 2, 2);

    // The account arrives after the frame was built and shown, so the frame has to follow changes
    // in the module by itself.
    list.AddAccountListNodes(frameAccount(7, QStringLiteral("Ann")));
    EXPECT_FALSE(frame.Notice()->isVisible());
    EXPECT_TRUE(frame.Tree()->isVisible());
    EXPECT_TRUE(frame.Tree()->rootIsDecorated());
    auto* model = static_cast<TPvJMicroBlogTreeModel*>(frame.Tree()->model());
    // isExpanded() is false for an invalid index, so these two checks also prove that the nodes -1
    // and 7 exist.
    EXPECT_TRUE(frame.Tree()->isExpanded(model->indexOfId(-1)));
    EXPECT_TRUE(frame.Tree()->isExpanded(model->indexOfId(7)));
    EXPECT_TRUE(frame.Tree()->visualRect(model->indexOfId(1000001)).isValid()) << "Latest shows";

    // the unread count makes the Latest node bold with its counts
    frame.UpdateNewMessageCounts(7, 2);
    const QModelIndex latest = model->indexOfId(1000001);
    EXPECT_EQ(latest.data().toString(), QStringLiteral("Latest (2/2)"));
    EXPECT_TRUE(latest.data(Qt::FontRole).value<QFont>().bold());
    // Account 7 has other list nodes too; the count must leave this one in its normal font.
    EXPECT_FALSE(model->indexOfId(1000002).data(Qt::FontRole).value<QFont>().bold());

    frame.SetShowBorder(true);
    EXPECT_EQ(frame.Tree()->frameShape(), QFrame::StyledPanel);
    // The notice is hidden at this point, yet its border must already follow the setting, so that
    // it is right when the notice comes back.
    EXPECT_TRUE(frame.SetupButton()->parentWidget()->styleSheet().contains(QStringLiteral("border: 1px")));
    frame.SetShowBorder(false);
    EXPECT_EQ(frame.Tree()->frameShape(), QFrame::NoFrame);

    // Account 7 was the only one, so removing it must bring the notice back.
    list.RemoveAccountNodes(7);
    EXPECT_TRUE(frame.Notice()->isVisible());
    EXPECT_FALSE(frame.Tree()->isVisible());
}

TEST_F(MicroBlogListFrames, DeleteKeyOnlyWithoutShiftOrCtrlAndClicksReportTheNode)
{
    // Here the account exists before the frame does, so the frame must pick up nodes that are
    // already loaded.
    list.AddAccountListNodes(frameAccount(7, QStringLiteral("Ann")));
    TframMicroBlogList frame(nullptr, true);
    frame.resize(300, 400);
    frame.show();
    QList<std::int32_t> deleted, selected;
    QList<int> menus;
    frame.OnDeleteKey = [&](const TPvLkNoteMicroBlogListInfoRec& info) { deleted << info.Id; };
    frame.OnListSelected = [&](const TPvLkNoteMicroBlogListInfoRec& info) { selected << info.Id; };
    frame.OnContextMenu = [&](int type, int, int) { menus << type; };
    auto* model = static_cast<TPvJMicroBlogTreeModel*>(frame.Tree()->model());

    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, centreOf(frame.Tree(), model->indexOfId(1000002)));
    // Comparing the whole list also checks that one click reports exactly once.
    EXPECT_EQ(selected, QList<std::int32_t>{1000002});
    EXPECT_EQ(frame.GetSelectedListType(), 5);
    // The focused node is 1000002, a list below the account, and the account id is still found
    // from it.
    EXPECT_EQ(frame.GetFocusedAccountId(), 7);

    frame.Tree()->setFocus();
    // The modified keys come first, while the list of deletions is still empty; a wrong report
    // from either one would show in the next check.
    QTest::keyClick(frame.Tree(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(frame.Tree(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(deleted.isEmpty());
    QTest::keyClick(frame.Tree(), Qt::Key_Delete);
    // The key acts on the node left current by the click above.
    EXPECT_EQ(deleted, QList<std::int32_t>{1000002});

    // the right button focuses the node first, then asks for the menu with its kind
    QTest::mouseClick(frame.Tree()->viewport(), Qt::RightButton, {}, centreOf(frame.Tree(), model->indexOfId(1000003)));
    EXPECT_EQ(menus, QList<int>{15});
    // The current node was 1000002 before the right click. If the focus did not move, a menu
    // handler asking the frame for its node would get the wrong one.
    EXPECT_EQ(frame.GetFocusedId(), 1000003);

    // LocateAccountList takes an account and a list type, so 7 and 4 lead to node 1000001, while
    // SelectList takes a node id directly and returns false for one that is not in the tree.
    EXPECT_TRUE(frame.LocateAccountList(7, 4));
    EXPECT_EQ(frame.Tree()->currentIndex(), model->indexOfId(1000001));
    EXPECT_TRUE(frame.SelectList(7));
    EXPECT_EQ(frame.Tree()->currentIndex(), model->indexOfId(7));
    EXPECT_FALSE(frame.SelectList(12345));
}

TEST_F(MicroBlogListFrames, FriendListRemoveButtonSelectionAndClicks)
{
    // Two accounts with one friend each give ShowAccount(7) something to leave out.
    list.UpdateAccountNodes(frameAccount(7, QStringLiteral("Ann")), false);
    list.UpdateAccountNodes(frameAccount(8, QStringLiteral("Bob")), false);
    TPvLkMicroBlogFocusFriendInfoRec carl;
    carl.Id = 101;
    carl.UserId = QStringLiteral("u-carl");
    carl.AccountId = 7;
    carl.FriendName = QStringLiteral("Carl");
    // Copied from carl, so the UserId stays the same; the two records differ in Id, AccountId and
    // name.
    TPvLkMicroBlogFocusFriendInfoRec dora = carl;
    dora.Id = 102;
    dora.AccountId = 8;
    dora.FriendName = QStringLiteral("Dora");
    list.LoadFocusedFriends({carl, dora}, false);

    TframMicroblogFriendList frame(nullptr);
    frame.resize(300, 400);
    frame.show();
    frame.ShowAccount(7);
    QList<TPvLkMicroBlogFocusFriendFilterInfoRec> reported;
    frame.OnFriendSelected = [&](const TPvLkMicroBlogFocusFriendFilterInfoRec& f) { reported << f; };

    EXPECT_TRUE(frame.HasRemoveButton(101));
    EXPECT_FALSE(frame.HasRemoveButton(7)) << "account node";
    EXPECT_FALSE(frame.HasRemoveButton(-1)) << "root";
    EXPECT_FALSE(frame.HasRemoveButton(102)) << "another account's user is not shown";

    TPvLkMicroBlogFocusFriendFilterInfoRec filter;
    // A miss still fills the filter: the id becomes -1 and the account is the one shown, so the
    // caller can go on filtering by account 7 alone.
    EXPECT_FALSE(frame.SelectFriendFilter(555, filter));
    EXPECT_EQ(filter.Id, -1);
    EXPECT_EQ(filter.AccountId, 7);
    EXPECT_TRUE(frame.SelectFriend(101));

    auto* model = static_cast<TPvJMicroBlogTreeModel*>(frame.Tree()->model());
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, centreOf(frame.Tree(), model->indexOfId(101)));
    // The callback was in place before SelectFriend(101), so a single entry means that selecting
    // by code and then clicking the same friend report once in total. The assert also guards the
    // reads of reported[0] below.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].Id, 101);
    EXPECT_EQ(reported[0].FriendName, QStringLiteral("Carl"));
    EXPECT_EQ(reported[0].FriendType, 2);
    EXPECT_EQ(reported[0].AccountId, 7);

    // the remove column of an account node is a label: nothing goes, nothing is reported
    const QModelIndex own = model->indexOfId(7).siblingAtColumn(TframMicroblogFriendList::RemoveColumn);
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, centreOf(frame.Tree(), own));
    // The single entry is still the one from the click on Carl.
    EXPECT_EQ(reported.size(), 1);
    EXPECT_TRUE(model->indexOfId(7).isValid());

    const QModelIndex remove = model->indexOfId(101).siblingAtColumn(TframMicroblogFriendList::RemoveColumn);
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, centreOf(frame.Tree(), remove));
    // The node is looked up again by id because the index taken before the click belongs to a row
    // that has been removed.
    EXPECT_FALSE(model->indexOfId(101).isValid());
    EXPECT_EQ(reported.size(), 1);
    // The removal must reach the module's shared table and not only this frame's view. The row is
    // searched by id and account together.
    EXPECT_FALSE(list.cdsFocusedFriendTable->findRow(QStringLiteral("Id;AccountId"), {pv::DataValue(101), pv::DataValue(7)}).has_value());
}

} // namespace mblistframe
