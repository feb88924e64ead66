// Friend cards offscreen: the buttons of following and follower cards by clicks, each reporting
// the clicked card's user; the web address line opens a real address through the one opener and
// leaves "N/A" and other schemes inert; the wheel moves card by card; styles and selections.
#include "foundation/PvLinkOpener.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/framMicroblogFriendCard.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace friendcard {

// Every user that fillFriends makes belongs to this account, and the own-data search at the end
// asks for it too.
constexpr std::int32_t kAccount = 41;

// Three users: a real address, none ("N/A"), and an address of a scheme the opener refuses.
inline void fillFriends(TdmMicroBlogFriends& friends, int count = 3)
{
    // Picked by row modulo three: row 0 gets the web address, row 1 the empty one, row 2 the
    // script address, and a longer list starts over at row 3.
    const char* urls[] = {"https://example.org/ann", "", "javascript:alert(1)"};
    for (int i = 0; i < count; ++i) {
        TPvLkMicroBlogFriendRec u;
        // Ids run from 100 in row order, which the expectations below rely on: the card of row 1
        // reports 101 and the last of twelve cards 111.
        u.Id = 100 + i;
        u.ServerUserId = QStringLiteral("s%1").arg(i);
        u.Username = QStringLiteral("user%1").arg(i);
        u.DisplayName = QStringLiteral("User %1").arg(i);
        u.AccountId = kAccount;
        u.HostId = 2;
        u.AboutMe = QStringLiteral("About user %1").arg(i);
        u.ExtraURL = QString::fromLatin1(urls[i % 3]);
        friends.AddOrUpdateFriendRow(u);
    }
    // Puts the data back on its first row after the adds, so that a card attached to it starts
    // from user 0.
    friends.cdsFriends->first();
}

class FriendCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = pv::setLinkOpener([this](const QString& address) {
            opened << address;
            return true;
        });
        fillFriends(friends);
        card.SetDataSource(friends.dsFriends());
        // The clicks below go to rows 0 to 2 without any scrolling, so the card is made tall
        // enough for three full cards.
        card.resize(420, 900);
        card.show();
        // Lets the events caused by show() run first; the rectangles asked for later belong to the
        // final layout.
        QApplication::processEvents();
    }
    // The recording opener captures the fixture, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { pv::setLinkOpener(previous); }

    QWidget* viewport() const { return card.Grid()->viewport(); }
    void click(const QPoint& point, Qt::KeyboardModifiers modifiers = {}) { QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, point); }
    void clickButton(int row, int button)
    {
        const QRect rect = card.Grid()->buttonRect(row, button);
        // An empty rectangle means the button is not shown. The assertion leaves this helper only;
        // the calling test goes on and fails at its own expectations.
        ASSERT_FALSE(rect.isEmpty()) << "button " << button << " of card " << row;
        click(rect.center());
    }
    // The URL line of a card (the last line of the full style).
    QRect urlRect(int row) const { return card.Grid()->lineRect(row, card.Grid()->rows().size() - 1); }
    void moveTo(const QPoint& point)
    {
        // The move is sent straight to the viewport with no button held. sendEvent returns after
        // the handler has run, so the cursor shape can be read on the next line.
        QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }
    QStringList buttonTexts() const
    {
        QStringList out;
        for (const pv::CardButton& b : card.Buttons())
            out << b.text;
        return out;
    }

    pv::LinkOpener previous;
    QStringList opened;
    // Declared before the card, so it is destroyed after it and the card's data source outlives
    // the card.
    TdmMicroBlogFriends friends;
    TframMicroblogFriendCard card;
};

TEST_F(FriendCard, EachButtonReportsTheUserOfItsCardByListType)
{
    QStringList events;
    // Builds one handler per event. The name is captured by value because the inner handler
    // outlives this call, while the list is shared by reference, so the order of all events shows.
    const auto record = [&events](const char* name) {
        return [&events, name](TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec& user) {
            events << QStringLiteral("%1 %2 %3").arg(QLatin1String(name), user.Username).arg(user.Id);
        };
    };
    card.OnReply = record("reply");
    card.OnDirectMessage = record("dm");
    card.OnFocus = record("focus");
    card.OnRemoveFriend = record("remove");
    card.OnFollow = record("follow");

    const struct {
        int listType;
        QStringList texts;
        int lastButton;
        const char* lastEvent;
    } cases[] = {
        {PvFriendCardListType::Following, {"Reply", "Direct Message", "Focus", "Remove from friend list"}, PvFriendCardButton::RemoveFriend, "remove"},
        {PvFriendCardListType::Follower, {"Reply", "Direct Message", "Focus", "Follow"}, PvFriendCardButton::Follow, "follow"},
    };
    for (const auto& c : cases) {
        card.SetListType(c.listType);
        EXPECT_EQ(buttonTexts(), c.texts);
        events.clear();
        // The clicks go to cards 1, 1, 2 and 0 on purpose: a handler that reported the current or
        // the first card instead of the clicked one would give a wrong name and id.
        clickButton(1, PvFriendCardButton::Reply);
        clickButton(1, PvFriendCardButton::DirectMessage);
        clickButton(2, PvFriendCardButton::Focus);
        clickButton(0, c.lastButton);
        EXPECT_EQ(events, (QStringList{"reply user1 101", "dm user1 101", "focus user2 102", QStringLiteral("%1 user0 100").arg(QLatin1String(c.lastEvent))}))
            << c.listType;
        // the other list type's button is not shown
        const int other = c.lastButton == PvFriendCardButton::Follow ? PvFriendCardButton::RemoveFriend : PvFriendCardButton::Follow;
        EXPECT_TRUE(card.Grid()->buttonRect(0, other).isEmpty());
    }
    // a button makes its card the current one
    TPvLkMicroBlogFriendRec current;
    // The last click of the loop was on card 0, hence user0.
    card.GetCurrentFriend(current);
    EXPECT_EQ(current.Username, QStringLiteral("user0"));

    // The list type is still Follower from the last case, so Follow stays as the last button once
    // the message button is gone.
    card.SetDirectMessageButtonVisible(false);
    EXPECT_EQ(buttonTexts(), (QStringList{"Reply", "Focus", "Follow"}));
    EXPECT_TRUE(card.Grid()->buttonRect(0, PvFriendCardButton::DirectMessage).isEmpty());
}

TEST_F(FriendCard, OnlyARealWebAddressShowsTheHandAndOpensThroughTheOpener)
{
    const struct {
        int row;
        bool link;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        const QRect rect = urlRect(c.row);
        ASSERT_FALSE(rect.isEmpty()) << c.row;
        // Move and click use the same point, so the cursor shape and the opening are judged on the
        // same spot of the line.
        moveTo(rect.topLeft() + QPoint(2, 2));
        EXPECT_EQ(viewport()->cursor().shape() == Qt::PointingHandCursor, c.link) << c.row;
        click(rect.topLeft() + QPoint(2, 2));
    }
    EXPECT_EQ(card.Grid()->lineText(1, card.Grid()->rows().size() - 1), QStringLiteral("N/A"));
    // Three lines were clicked and one address arrived, which also proves that rows 1 and 2 never
    // reached the opener.
    EXPECT_EQ(opened, (QStringList{"https://example.org/ann"}));
    // away from the address the hand goes
    moveTo(card.Grid()->lineRect(0, 2).center());
    EXPECT_NE(viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(FriendCard, TheWheelMovesCardByCardAndIsConsumed)
{
    TdmMicroBlogFriends many;
    fillFriends(many, 12);
    card.SetDataSource(many.dsFriends());
    // Too low for twelve cards, so reaching the last one has to move the scroll bar.
    card.resize(420, 300);
    QApplication::processEvents();
    card.SelectFirstCard();
    // Sends one wheel event with a vertical angle; 120 is one notch, and a negative value turns
    // towards the later cards. Returns whether the event was accepted rather than left for a
    // parent widget.
    const auto wheel = [&](int delta) {
        const QPoint at = viewport()->rect().center();
        QWheelEvent event(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(-120));
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(card.Grid()->currentIndex().row(), 2);
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(card.Grid()->currentIndex().row(), 1);
    // Twenty notches from card 1 would run past the end; the current card has to stop at row 11,
    // the last of twelve.
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    EXPECT_EQ(card.Grid()->currentIndex().row(), 11);
    EXPECT_GT(card.Grid()->verticalScrollBar()->value(), 0); // the current card is scrolled into view
    TPvLkMicroBlogFriendArray selected;
    card.GetSelectedFriends(selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].Id, 111);
    // the data's current row follows the focused card
    EXPECT_EQ(many.cdsFriends->asInteger(QStringLiteral("Id")), 111);

    // Traced from card 11: 0 goes to the first card, 3 to the last, and 1 one card back, from 11
    // to 10.
    card.GoTo(0);
    EXPECT_EQ(card.Grid()->currentIndex().row(), 0);
    card.GoTo(3);
    EXPECT_EQ(card.Grid()->currentIndex().row(), 11);
    card.GoTo(1);
    EXPECT_EQ(card.Grid()->currentIndex().row(), 10);
    // The local data dies at the end of this test while the card lives on in the fixture, so the
    // card is given the fixture's data again.
    card.SetDataSource(friends.dsFriends());
}

TEST_F(FriendCard, TheUsersPictureIsDrawnInItsLine)
{
    // Already the size of the picture line, and PNG keeps colours exactly, so the middle pixel can
    // be compared with pure red.
    QImage red(50, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    TPvLkMicroBlogFriendRec u;
    u.ServerUserId = QStringLiteral("s1");
    u.HostId = 2;
    u.Username = QStringLiteral("user1");
    u.Picture = png;
    // The record has no Id; it carries the server id and host of the second user. The picture
    // appearing on card 1 shows that the existing row was updated.
    friends.AddOrUpdateFriendRow(u);
    QApplication::processEvents();
    const QRect picture = card.Grid()->lineRect(1, 0);
    ASSERT_EQ(picture.size(), QSize(50, 50));
    const QImage shown = viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(picture.center()), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(card.Grid()->lineRect(0, 0).center()), QColor(Qt::red));
}

TEST_F(FriendCard, StylesSelectionAndOwnDataSearch)
{
    // 127 has its seven lowest bits set, matching seven lines; 13 is 8 + 4 + 1, matching the three
    // lines of style 1.
    EXPECT_EQ(card.RowMask(), 127);
    EXPECT_EQ(card.Grid()->rows().size(), 7);
    card.SetCardStyle(1);
    EXPECT_EQ(card.RowMask(), 13);
    EXPECT_EQ(card.Grid()->rows().size(), 3);
    EXPECT_TRUE(card.Grid()->buttonRect(0, PvFriendCardButton::Reply).isEmpty());
    card.SetCardStyle(5);
    EXPECT_EQ(card.Grid()->rows().size(), 0);
    card.SetCardStyle(0);
    QApplication::processEvents();

    // The plain click selects card 0, and the click with Ctrl adds card 2 without taking in card 1
    // between them.
    click(card.Grid()->lineRect(0, 2).center());
    click(card.Grid()->lineRect(2, 2).center(), Qt::ControlModifier);
    TPvLkMicroBlogFriendArray selected;
    card.GetSelectedFriends(selected);
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].Username, QStringLiteral("user0"));
    EXPECT_EQ(selected[1].Username, QStringLiteral("user2"));
    EXPECT_TRUE(card.HasSelection());
    card.ClearSelection();
    EXPECT_FALSE(card.HasSelection());

    // a double-click names the card, its line and the user
    QList<TPvJFriendCardCellInfo> cells;
    card.OnCellDoubleClick = [&](TframMicroblogFriendCard*, const TPvJFriendCardCellInfo& cell) { cells << cell; };
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, card.Grid()->lineRect(1, 3).center());
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0].Row, 1);
    EXPECT_EQ(cells[0].Line, PvFriendCardLine::DisplayName);
    EXPECT_EQ(cells[0].FriendId, 101);

    // the schedule table shows the users' names under "Name"
    card.SetScheduleView(true);
    QTableView* table = card.ScheduleView();
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(card.Grid()->isVisible());
    // Stays -1 until a visible column is found. A second visible column fails inside the loop, and
    // none at all stops at the assertion before -1 is used as a column.
    int shown = -1;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        if (!table->isColumnHidden(c)) {
            EXPECT_EQ(shown, -1);
            shown = c;
        }
    ASSERT_GE(shown, 0);
    EXPECT_EQ(table->model()->headerData(shown, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(table->model()->index(2, shown).data().toString(), QStringLiteral("User 2 (user2)"));
    card.SetScheduleView(false);

    // a card with data of its own
    TframMicroblogFriendCard own(nullptr, true);
    // The second constructor argument gives this card its own friends data; the fixture's card was
    // made without it, so its search below returns false.
    EXPECT_EQ(own.EmptyText(), QStringLiteral(" "));
    EXPECT_TRUE(own.IsEmpty());
    ASSERT_NE(own.Friends(), nullptr);
    fillFriends(*own.Friends(), 2);
    EXPECT_FALSE(own.IsEmpty());
    own.ClearFriends();
    EXPECT_TRUE(own.IsEmpty());
    EXPECT_FALSE(card.FindFriends(kAccount, QStringLiteral("a"), true)); // no data of its own
}

} // namespace friendcard
