// The connections view offscreen: "Following" and "Follower" panels with their friend cards, the
// footers' counts, the follower hint, the following card without "Direct Message", the active
// panel moving with clicks, events carrying their list type, and the half-width layout.
#include "article_library/framCardPanel.h"
#include "article_library/framSpecialHint.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/frmMicroblogConnections.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace connections {

// Row i gets Id i + 1 and a name ending in i, so the card row a test clicks can be read straight
// from the user name: prefix "followed" with count 3 gives followed0 to followed2 with Ids 1 to 3.
// Ids repeat across the two lists, so only the prefix tells their users apart.
void fill(TdmMicroBlogFriends& friends, const QString& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        TPvLkMicroBlogFriendRec u;
        u.Id = i + 1;
        u.ServerUserId = prefix + QString::number(i);
        u.Username = prefix + QString::number(i);
        u.DisplayName = prefix.toUpper() + QString::number(i);
        u.AccountId = 41;
        u.HostId = 2;
        friends.AddOrUpdateFriendRow(u);
    }
    // Adding rows moves through the data set, so the cursor is put back on the first row before
    // the form is bound to it.
    friends.cdsFriends->first();
}

class Connections : public ::testing::Test {
protected:
    // The lists are filled before they are bound, and the form is shown before any test runs,
    // because isVisible() is false for children of a hidden window and the click positions come
    // from laid-out cards.
    void SetUp() override
    {
        fill(following, QStringLiteral("followed"), 3);
        fill(followers, QStringLiteral("follower"), 4);
        form.SetDataSource(PvFriendCardListType::Following, following.dsFriends());
        form.SetFriendsDataSource(PvFriendCardListType::Follower, followers.dsFriends());
        form.resize(900, 1200);
        form.show();
        QApplication::processEvents();
    }

    QWidget* viewport(int type) const { return form.Card(type)->Grid()->viewport(); }
    // The rectangle comes from the grid and the click goes to that grid's viewport, so both must
    // use the same coordinates. A failed ASSERT here leaves only this helper; the calling test
    // carries on.
    void clickCard(int type, int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QRect r = form.Card(type)->Grid()->lineRect(row, 2);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(viewport(type), Qt::LeftButton, modifiers, r.center());
    }

    // Both data modules are declared before the form, so the form is destroyed first, while the
    // data sources it is bound to still exist.
    TdmMicroBlogFriends following;
    TdmMicroBlogFriends followers;
    TfrmMicroblogConnections form;
};

TEST_F(Connections, PanelsFootersAndTheFollowerHint)
{
    EXPECT_EQ(form.pnlFollowing->lblHeader->text(), QStringLiteral("Following"));
    EXPECT_EQ(form.pnlFollower->lblHeader->text(), QStringLiteral("Follower"));
    EXPECT_EQ(form.framFollowing->ListType(), PvFriendCardListType::Following);
    EXPECT_EQ(form.framFollower->ListType(), PvFriendCardListType::Follower);
    EXPECT_EQ(form.pnlFollowing->width(), 450);
    form.resize(640, 1200);
    QApplication::processEvents();
    // Each panel takes half of the form: 900 gives 450 above, and 640 gives 320 here.
    EXPECT_EQ(form.pnlFollowing->width(), 320);

    // One row per footer case: more users exist than are shown, all are shown, and none exist,
    // which leaves the footer empty.
    const struct {
        int type;
        int shown, total;
        const char* footer;
    } footers[] = {{1, 20, 45, "20 (45) Show More"}, {2, 4, 4, "4 (4)"}, {2, 0, 0, ""}};
    for (const auto& f : footers) {
        form.SetFooterCounts(f.type, f.shown, f.total);
        EXPECT_EQ(form.Panel(f.type)->lblFooter->text(), QString::fromLatin1(f.footer));
    }

    int hintClicks = 0;
    form.OnFollowerHintClick = [&] { ++hintClicks; };
    form.SetFollowerCountHint(5);
    TframSpecialHint* hint = form.pnlFollower->SpecialHint;
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->GetHintText(), QStringLiteral("You have 5 followers now, click to refresh."));
    EXPECT_FALSE(form.pnlFollowing->SpecialHint->isVisible());
    QTest::mouseClick(hint->lblHint, Qt::LeftButton, {}, hint->lblHint->rect().center());
    EXPECT_EQ(hintClicks, 1);
    EXPECT_FALSE(hint->isVisible());
    // The click above hid the hint, so a positive count has to bring it back; zero then hides it
    // without a click.
    form.SetFollowerHint(3);
    EXPECT_TRUE(hint->isVisible());
    form.SetFollowerHint(0);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(Connections, TheActivePanelMovesWithClicksAndEventsCarryTheirListType)
{
    EXPECT_EQ(form.ActivePanel(), 1);
    EXPECT_TRUE(form.pnlFollowing->Selected());
    EXPECT_FALSE(form.pnlFollower->Selected());

    // Selects a card in the panel that is already active, so there is a selection to lose when the
    // other panel is clicked.
    clickCard(1, 1);
    EXPECT_TRUE(form.framFollowing->HasSelection());
    clickCard(2, 2);
    EXPECT_EQ(form.ActivePanel(), 2);
    EXPECT_FALSE(form.framFollowing->HasSelection()); // the old panel's selection goes
    EXPECT_TRUE(form.framFollower->HasSelection());
    EXPECT_FALSE(form.pnlFollowing->Selected());
    EXPECT_TRUE(form.pnlFollower->Selected());

    // the footer's "Show More" makes its panel active and asks for more
    QList<int> more;
    form.OnShowMore = [&](int type) { more << type; };
    // With 3 of 10 shown, the footer offers more. The follower panel is active at this point, so
    // the click must also move the active panel back.
    form.SetFooterCounts(1, 3, 10);
    QTest::mouseClick(form.pnlFollowing->lblFooter, Qt::LeftButton, {}, form.pnlFollowing->lblFooter->rect().center());
    EXPECT_EQ(more, (QList<int>{1}));
    EXPECT_EQ(form.ActivePanel(), 1);
    EXPECT_FALSE(form.framFollower->HasSelection());

    // a click on the panel's header too
    QTest::mouseClick(form.pnlFollower->lblHeader, Qt::LeftButton, {}, form.pnlFollower->lblHeader->rect().center());
    EXPECT_EQ(form.ActivePanel(), 2);

    QStringList events;
    const auto record = [&events](const char* name) {
        // The returned handler outlives the call to record, so name is captured by value, while
        // events is a local of the test and is captured by reference.
        return [&events, name](int type, const TPvLkMicroBlogFriendRec& user) { events << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(type).arg(user.Username); };
    };
    form.OnReply = record("reply");
    form.OnDirectMessage = record("dm");
    form.OnFocus = record("focus");
    form.OnFollow = record("follow");
    form.OnRemoveFriend = record("remove");
    // An empty rectangle means the card has no such button, so it is checked before clicking its
    // centre.
    const auto press = [&](int type, int row, int button) {
        const QRect r = form.Card(type)->Grid()->buttonRect(row, button);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(viewport(type), Qt::LeftButton, {}, r.center());
    };
    press(1, 0, PvFriendCardButton::Reply);
    press(1, 2, PvFriendCardButton::RemoveFriend);
    press(2, 1, PvFriendCardButton::Follow);
    press(2, 3, PvFriendCardButton::DirectMessage);
    press(2, 0, PvFriendCardButton::Focus);
    // Entries follow the order of the presses, and each joins handler, list type and user: row 2
    // of list 1 gives "remove 1 followed2".
    EXPECT_EQ(events, (QStringList{"reply 1 followed0", "remove 1 followed2", "follow 2 follower1", "dm 2 follower3", "focus 2 follower0"}));

    // the following card can hide "Direct Message"; the follower card keeps it
    form.HideFollowingDirectMessage(true);
    EXPECT_TRUE(form.framFollowing->Grid()->buttonRect(0, PvFriendCardButton::DirectMessage).isEmpty());
    EXPECT_FALSE(form.framFollower->Grid()->buttonRect(0, PvFriendCardButton::DirectMessage).isEmpty());
    form.HideFollowingDirectMessage(false);
    EXPECT_FALSE(form.framFollowing->Grid()->buttonRect(0, PvFriendCardButton::DirectMessage).isEmpty());

    // the context menu reports the list type and whether cards are selected
    QList<QPair<int, bool>> menus;
    form.OnContextMenu = [&](int type, bool selection) { menus.append({type, selection}); };
    form.framFollowing->ClearSelection();
    const QRect r = form.framFollowing->Grid()->lineRect(1, 2);
    QTest::mouseClick(viewport(1), Qt::RightButton, {}, r.center());
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.last().first, 1);

    // Refresh selects the active panel's first card
    form.SetActivePanel(2);
    // Earlier clicks may have left a selection here; clearing it means the one card found below
    // was selected by Refresh.
    form.framFollower->ClearSelection();
    form.Refresh();
    TPvLkMicroBlogFriendArray selected;
    form.framFollower->GetSelectedFriends(selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].Username, QStringLiteral("follower0"));
}

} // namespace connections
