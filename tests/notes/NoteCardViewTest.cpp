// The message card view, offscreen: buttons by post type, moving and loading more, selection
// reports, links through a test opener, plain texts.
#include "foundation/PvLinkOpener.h"
#include "notes/card_view/framNoteCardView.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// One row of the table, written by position in the tests; an empty pair of braces stands for an
// empty string.
struct Message {
    int postId;
    int noteId;
    int postType;
    bool own;
    QString sender;
    QString content;
    QString senderUrl;
    QString via;
    QString viaUrl;
};

// Here each card is a widget reached through Card(i), with buttons and named labels as its
// children, so the tests click and inspect those directly and need no search for painted lines.
class NoteCardView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order must match the values in fill(), which are given by position.
        table = pv::DataTable::create({DataField(QStringLiteral("PQZJMBP_ID"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJMBP_PQZJN_ID"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJMBP_POST_TYPE"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJN_OWN_NOTE"), FieldType::Boolean),
                                       DataField(QStringLiteral("SenderUserPicture"), FieldType::Blob),
                                       DataField(QStringLiteral("SenderDisplay"), FieldType::WideString, 100),
                                       DataField(QStringLiteral("ReceiverDisplay"), FieldType::WideString, 100),
                                       DataField(QStringLiteral("DisplayMessageContent"), FieldType::WideMemo),
                                       DataField(QStringLiteral("PQZJMBP_POST_TIME"), FieldType::DateTime),
                                       DataField(QStringLiteral("PQZJMBS_NAME"), FieldType::WideString, 250),
                                       DataField(QStringLiteral("SenderURL"), FieldType::WideString, 255),
                                       DataField(QStringLiteral("ReceiverURL"), FieldType::WideString, 255),
                                       DataField(QStringLiteral("SourceURLString"), FieldType::WideString, 255)});
        cursor = std::make_unique<pv::DataCursor>(table);
        // Addresses are recorded, not opened. The lambda holds this fixture, so TearDown has to
        // restore the previous opener before the fixture goes away.
        previousOpener = pv::setLinkOpener([this](const QString& a) {
            opened << a;
            return true;
        });
    }
    void TearDown() override { pv::setLinkOpener(previousOpener); }

    // Adds to what the table already holds, so a test that reuses the table empties it first.
    // Picture, receiver name and receiver address stay empty, and every row has the same time.
    void fill(const QList<Message>& messages)
    {
        for (const Message& m : messages)
            table->appendRow({DataValue(m.postId), DataValue(m.noteId), DataValue(m.postType), DataValue(m.own), DataValue(),
                              DataValue(m.sender), DataValue(QString()), DataValue(m.content), DataValue(46000.5), DataValue(m.via),
                              DataValue(m.senderUrl), DataValue(QString()), DataValue(m.viaUrl)});
        // Leaves the cursor on the first record, which is where the moves in the tests start from.
        cursor->first();
    }

    // Names the buttons by their tooltips, in child order. isVisibleTo(card) tells whether a
    // button would show if the card did, so this also works for a view that was never shown, where
    // isVisible() would be false.
    static QStringList visibleButtons(QWidget* card)
    {
        QStringList out;
        for (QToolButton* b : card->findChildren<QToolButton*>())
            if (b->isVisibleTo(card))
                out << b->toolTip();
        return out;
    }

    std::shared_ptr<pv::DataTable> table;
    std::unique_ptr<pv::DataCursor> cursor;
    pv::LinkOpener previousOpener;
    QStringList opened;
};

TEST_F(NoteCardView, ButtonsFollowThePostTypeAndRaiseTheirEvents)
{
    struct Case {
        int postType;
        bool own;
        std::uint8_t retweetFlags;
        QStringList visible;
    };
    const QStringList friendSet{QStringLiteral("Retweet"), QStringLiteral("Reply"), QStringLiteral("Direct Message"), QStringLiteral("Focus")};
    // Type 3 depends on the own flag: with flags 64 another's message has the four friend buttons,
    // an own one just Retweet, and with flags 0 an own one has none. Type 5 shows no button even
    // with 64.
    const Case cases[] = {
        {6, false, 0, friendSet},
        {7, true, 64, friendSet},
        {3, false, 64, friendSet},
        {3, true, 64, {QStringLiteral("Retweet")}},
        {3, true, 0, {}},
        {2, true, 64, {QStringLiteral("Retweet")}},
        {2, true, 0, {}},
        {8, false, 0, {QStringLiteral("Refresh My Follower List")}},
        {5, false, 64, {}},
    };
    for (const Case& c : cases) {
        // fill() appends, so without this the second case would have two cards and fail the count
        // below.
        table->emptyTable();
        fill({{1, 11, c.postType, c.own, QStringLiteral("bob"), QStringLiteral("hi"), {}, {}, {}}});
        TframNoteCardView view;
        TPvJActiveAccountInfoRec account;
        account.RetweetFlags = c.retweetFlags;
        // The account is given before the data, so its flags are already known when the first card
        // appears.
        view.SetActiveAccount(account);
        view.SetDataSource(cursor.get());
        // Card(0) is used next, so the test must not go on without a card.
        ASSERT_EQ(view.CardCount(), 1);
        EXPECT_EQ(visibleButtons(view.Card(0)), c.visible) << c.postType << " own " << c.own << " flags " << int(c.retweetFlags);
    }

    // Clicks carry the post id; the own set without retweet raises nothing for its first button.
    table->emptyTable();
    // Post and note ids differ, 5 and 55, 6 and 66, so an event that passed the note id would be
    // noticed.
    fill({{5, 55, 6, false, QStringLiteral("bob"), QStringLiteral("a"), {}, {}, {}},
          {6, 66, 2, true, QStringLiteral("me"), QStringLiteral("b"), {}, {}, {}}});
    TframNoteCardView view;
    view.SetDataSource(cursor.get());
    QStringList events;
    // Builds a handler for one event. The list is captured by reference so that all four handlers
    // write to it in order; the name is copied, since the parameter is gone by the time a button
    // is clicked.
    const auto record = [&events](const char* name) {
        return [&events, name](TframNoteCardView*, int postId) { events << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(postId); };
    };
    view.OnRetweet = record("retweet");
    view.OnReply = record("reply");
    view.OnDirectMessage = record("direct");
    view.OnFocus = record("focus");
    const QList<QToolButton*> friendButtons = view.Card(0)->findChildren<QToolButton*>();
    for (QToolButton* b : friendButtons)
        b->click();
    // click() also works on a hidden button, so this reaches buttons that visibleButtons would
    // leave out.
    for (QToolButton* b : view.Card(1)->findChildren<QToolButton*>())
        b->click(); // Reply (0) and Focus (1) of the own set without retweet
    EXPECT_EQ(events, (QStringList{QStringLiteral("retweet 5"), QStringLiteral("reply 5"), QStringLiteral("direct 5"), QStringLiteral("focus 5"),
                                   QStringLiteral("focus 6")}));
}

TEST_F(NoteCardView, MovingLoadsMoreAtTheEndAndSelectionIsReported)
{
    QList<Message> messages;
    // Post ids 1 to 4 go with note ids 101 to 104, which keeps the two kinds apart in the checks
    // below.
    for (int i = 1; i <= 4; ++i)
        messages << Message{i, 100 + i, 6, false, QStringLiteral("u%1").arg(i), QStringLiteral("m%1").arg(i), {}, {}, {}};
    fill(messages);
    TframNoteCardView view;
    view.resize(400, 600);
    view.show();
    view.SetDataSource(cursor.get());
    QList<int> loadMore;
    QStringList selections;
    view.OnLoadMore = [&](TframNoteCardView*, int postId) { loadMore << postId; };
    view.OnSelectionChanged = [&](TframNoteCardView*, int postId, int position) { selections << QStringLiteral("%1@%2").arg(postId).arg(position); };

    // The value 2 steps to the next card: these two calls go from card 1 to 2 and then 3, neither
    // of them the last, so nothing is asked for yet.
    view.GoToRecord(2);
    view.GoToRecord(2);
    EXPECT_TRUE(loadMore.isEmpty());
    view.GoToRecord(2); // arrives at the last card
    view.GoToRecord(2); // pressed on it
    view.GoToRecord(3);
    // One request for each of the three calls above, all with the last post id, 4: on arriving
    // there, on trying to go past it, and on the call with 3.
    EXPECT_EQ(loadMore, (QList<int>{4, 4, 4}));
    EXPECT_EQ(view.GetFocusedRecordNo(), 4);
    EXPECT_EQ(view.GetFocusedNoteId(), 104);
    view.GoToRecord(0);
    EXPECT_EQ(view.GetFocusedRecordNo(), 1);

    // Three cards selected: no report for the second and third; none selected: (0, 0).
    selections.clear();
    QTest::mouseClick(view.Card(0), Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseClick(view.Card(1), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 5));
    QTest::mouseClick(view.Card(2), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 5));
    EXPECT_EQ(selections, QStringList{QStringLiteral("1@1")});
    // The 99 put in beforehand must survive: the ids are appended and the caller's array is not
    // cleared.
    TPvQjIntArray ids{99};
    view.GetSelectedPostIds(ids);
    EXPECT_EQ(ids, (TPvQjIntArray{99, 1, 2, 3}));
    TPvQjIntArray notes;
    view.GetSelectedNoteIds(notes);
    EXPECT_EQ(notes, (TPvQjIntArray{101, 102, 103}));
    // A Ctrl click on a selected card deselects it. With cards 0 and 1 gone from the selection,
    // one is left, and it is reported as post 3 at position 3.
    for (int i : {0, 1})
        QTest::mouseClick(view.Card(i), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 5));
    EXPECT_EQ(selections.last(), QStringLiteral("3@3"));
    QTest::mouseClick(view.Card(2), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 5));
    EXPECT_EQ(selections.last(), QStringLiteral("0@0"));
    EXPECT_FALSE(view.HasSelection());

    int openedNote = 0;
    view.OnOpenMessage = [&](TframNoteCardView*, int noteId) { openedNote = noteId; };
    // Opening passes the note id, 102, and not the post id, 2.
    QTest::mouseDClick(view.Card(1), Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(openedNote, 102);

    // More messages exist while the first count is above the second: 10 against 4 gives true, 4
    // against 4 false.
    view.SetCounts(10, 4);
    EXPECT_TRUE(view.HasMoreMessages());
    view.SetCounts(4, 4);
    EXPECT_FALSE(view.HasMoreMessages());
}

TEST_F(NoteCardView, LinksOpenOnlyWebAndMailAddressesAndTextsStayPlain)
{
    fill({{1, 11, 6, false, QStringLiteral("bob"), QStringLiteral("<b>not bold</b> & more"), QStringLiteral("https://example.org/bob"),
           QStringLiteral("web"), QStringLiteral("http://example.org/app")},
          {2, 12, 6, false, QStringLiteral("eve"), QStringLiteral("x"), QStringLiteral("javascript:alert(1)"), QStringLiteral("evil"),
           QStringLiteral("file:///etc/passwd")},
          {3, 13, 6, false, QStringLiteral("carol"), QStringLiteral("y"), QString(), QString(), QString()}});
    TframNoteCardView view;
    view.resize(400, 600);
    view.show();
    view.SetDataSource(cursor.get());
    view.SetEmptyText(QStringLiteral("No message"));
    // The labels are found by object name, and each card must have both, even the third, whose via
    // text is empty. Of the six clicks, the two on the first card may reach the opener.
    for (int i = 0; i < 3; ++i)
        for (const char* row : {"Sender", "Via"})
            QTest::mouseClick(view.Card(i)->findChild<QLabel*>(QString::fromLatin1(row)), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.org/bob"), QStringLiteral("http://example.org/app")}));

    // A name without an address shows the hand but opens nothing; the via row without one shows none.
    auto* carol = view.Card(2)->findChild<QLabel*>(QStringLiteral("Sender"));
    EXPECT_EQ(carol->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(view.Card(2)->findChild<QLabel*>(QStringLiteral("Via"))->cursor().shape(), Qt::PointingHandCursor);

    auto* content = view.Card(0)->findChild<QLabel*>(QStringLiteral("Content"));
    // With automatic detection Qt would take the tags for rich text and show bold; as plain text a
    // message appears just as it was written.
    EXPECT_EQ(content->textFormat(), Qt::PlainText);
    EXPECT_TRUE(content->text().startsWith(QStringLiteral("<b>not bold</b>")));

    // The table is emptied directly, without a call to the view, which must drop its cards by
    // itself and keep the text set for an empty list.
    table->emptyTable();
    EXPECT_EQ(view.CardCount(), 0);
    EXPECT_EQ(view.EmptyText(), QStringLiteral("No message"));
}

} // namespace
