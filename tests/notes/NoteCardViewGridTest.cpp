// The message card view's painted grid, offscreen: links by their painted lines, pictures decoded
// once per sender, cards of one height per style, and moving through a long list by keys.
#include "foundation/PvLinkOpener.h"
#include "notes/card_view/framNoteCardView.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// Lines of the painted card, as the view sets them up.
constexpr int kSenderLine = 1;
// Index 4 is the fifth line. Style 0 has it, while style 1 stops at four rows, so there pointOf
// returns a null point for it.
constexpr int kViaLine = 4;

// Makes a 50 by 50 one-colour picture and encodes it as PNG in memory, so that red and blue give a
// test two different byte values without files on disk.
QByteArray png(QColor color)
{
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes through a pointer to bytes, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each test gets a fresh table, a cursor on it and an opener that records addresses in place of
// opening them. A view takes the cursor as its source; since the views are locals of the tests,
// they are gone before the cursor is destroyed.
class NoteCardViewGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows are filled by position: a column added or moved here needs the same change in add()
        // and in the row that CardsShareOneHeightPerStyle appends itself.
        table = pv::DataTable::create({DataField(QStringLiteral("PQZJMBP_ID"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJMBP_PQZJN_ID"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJMBP_POST_TYPE"), FieldType::Integer),
                                       DataField(QStringLiteral("PQZJN_OWN_NOTE"), FieldType::Boolean),
                                       DataField(QStringLiteral("PQZJMBP_SENDER_ID"), FieldType::Integer),
                                       DataField(QStringLiteral("SenderUserPicture"), FieldType::Blob),
                                       DataField(QStringLiteral("SenderDisplay"), FieldType::WideString, 100),
                                       DataField(QStringLiteral("DisplayMessageContent"), FieldType::WideMemo),
                                       DataField(QStringLiteral("PQZJMBP_POST_TIME"), FieldType::DateTime),
                                       DataField(QStringLiteral("PQZJMBS_NAME"), FieldType::WideString, 250),
                                       DataField(QStringLiteral("SenderURL"), FieldType::WideString, 255),
                                       DataField(QStringLiteral("SourceURLString"), FieldType::WideString, 255)});
        cursor = std::make_unique<pv::DataCursor>(table);
        // The recording lambda captures this fixture, so the opener it replaces is kept and put
        // back in TearDown; otherwise a later link would call into a destroyed object.
        previousOpener = pv::setLinkOpener([this](const QString& a) {
            opened << a;
            return true;
        });
    }
    void TearDown() override { pv::setLinkOpener(previousOpener); }

    // The note id and the time follow from the post id: id 3 gives note 30 and time 46003.5. The
    // own-note column is false for every row added here.
    void add(int id, int postType, int sender, const QByteArray& picture, const QString& name, const QString& senderUrl, const QString& via,
             const QString& viaUrl, const QString& text = QStringLiteral("a message"))
    {
        table->appendRow({DataValue(id), DataValue(id * 10), DataValue(postType), DataValue(false), DataValue(sender), DataValue(picture),
                          DataValue(name), DataValue(text), DataValue(46000.5 + id), DataValue(via), DataValue(senderUrl), DataValue(viaUrl)});
    }

    static void show(TframNoteCardView& view)
    {
        // A fixed size keeps the number of cards on a page within bounds, which the Page Up check
        // relies on. The second round of events handles work queued during the first.
        view.resize(420, 600);
        view.show();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // A viewport point on the given painted line of a card (null when the line has no text there).
    static QPoint pointOf(TframNoteCardView& view, int row, int line)
    {
        const QRect card = view.Grid()->cardRect(row);
        // Scans the card from top left in steps of 2 pixels down and 3 across, and returns the
        // first hit. It asks the grid itself where a line is, so the tests hold no pixel positions
        // of their own.
        for (int y = card.top(); y <= card.bottom(); y += 2)
            for (int x = card.left(); x <= card.right(); x += 3) {
                int at = -1;
                // lineAt fills in the card index before the right side of && reads it; the index
                // must match too, so that a point of a neighbouring card is not taken.
                if (view.Grid()->lineAt(QPoint(x, y), &at) == line && at == row)
                    return {x, y};
            }
        return {};
    }

    std::shared_ptr<pv::DataTable> table;
    std::unique_ptr<pv::DataCursor> cursor;
    pv::LinkOpener previousOpener;
    QStringList opened;
};

TEST_F(NoteCardViewGrid, PaintedLinksOpenWebAddressesAndShowTheHandOnlyWhereActive)
{
    add(1, 6, 1, {}, QStringLiteral("bob"), QStringLiteral("https://example.org/bob"), QStringLiteral("web"), QStringLiteral("http://example.org/app"));
    // Both addresses have text to click on, but neither the javascript nor the file scheme may
    // reach the opener.
    add(2, 6, 2, {}, QStringLiteral("eve"), QStringLiteral("javascript:alert(1)"), QStringLiteral("evil"), QStringLiteral("file:///etc/passwd"));
    add(3, 6, 3, {}, QStringLiteral("carol"), QString(), QStringLiteral("desk"), QString());
    cursor->first();
    TframNoteCardView view;
    view.SetDataSource(cursor.get());
    show(view);
    QWidget* vp = view.Grid()->viewport();
    // Six clicks, sender then via on each of three cards; just the two of the first card may
    // arrive at the opener, in that order.
    for (int row = 0; row < 3; ++row)
        for (int line : {kSenderLine, kViaLine}) {
            const QPoint p = pointOf(view, row, line);
            // Stops here when the line was not found, as the click would otherwise go to (0, 0)
            // and test something else.
            ASSERT_FALSE(p.isNull()) << row << " line " << line;
            QTest::mouseClick(vp, Qt::LeftButton, {}, p);
        }
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.org/bob"), QStringLiteral("http://example.org/app")}));
    EXPECT_EQ(view.GetFocusedRecordNo(), 3); // a press on a link selects its card too

    // A name without an address shows the hand but opens nothing; the via line without one shows none.
    QTest::mouseMove(vp, pointOf(view, 2, kSenderLine));
    // The lines are painted, not widgets, so one cursor on the viewport serves them all. Going
    // from hand to arrow and back to hand shows that it is both set and cleared.
    EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(vp, pointOf(view, 2, kViaLine));
    EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(vp, pointOf(view, 0, kViaLine));
    EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(NoteCardViewGrid, PicturesDecodeOncePerSender)
{
    const QByteArray red = png(Qt::red);
    const QByteArray blue = png(Qt::blue);
    // Sender ids far from other tests' (the pictures are shared by all views).
    add(1, 6, 9001, red, QStringLiteral("a"), {}, {}, {});
    add(2, 6, 9001, red, QStringLiteral("a"), {}, {}, {});
    add(3, 6, 9002, blue, QStringLiteral("b"), {}, {}, {});
    add(4, 6, 9003, {}, QStringLiteral("c"), {}, {}, {}); // no picture: nothing to decode
    cursor->first();
    // The counter is static and also counts decodes of earlier tests, so the checks compare
    // differences from this value.
    const int before = TframNoteCardView::PictureDecodeCount();
    TframNoteCardView view;
    view.SetDataSource(cursor.get());
    show(view);
    view.Grid()->viewport()->repaint();
    // Four cards, but sender 9001 has the same picture twice and 9003 has none, which leaves one
    // decode for 9001 and one for 9002.
    EXPECT_EQ(TframNoteCardView::PictureDecodeCount() - before, 2);
    view.Grid()->viewport()->repaint();
    // A second view on the same cursor must find the pictures already decoded, so the count stays
    // at 2.
    TframNoteCardView second;
    second.SetDataSource(cursor.get());
    show(second);
    second.Grid()->viewport()->repaint();
    EXPECT_EQ(TframNoteCardView::PictureDecodeCount() - before, 2);

    // A sender's new picture is decoded once; the older one on its other row stays decoded.
    cursor->first();
    cursor->edit();
    // Row 1 now has blue and row 2 still red, both for sender 9001. Blue is already decoded for
    // 9002, yet one more decode is expected, 2 + 1 = 3. If the two pictures pushed each other out,
    // the second repaint would raise the count further.
    cursor->setValue(QStringLiteral("SenderUserPicture"), DataValue(blue));
    cursor->post();
    view.Grid()->viewport()->repaint();
    view.Grid()->viewport()->repaint();
    EXPECT_EQ(TframNoteCardView::PictureDecodeCount() - before, 3);
}

TEST_F(NoteCardViewGrid, CardsShareOneHeightPerStyle)
{
    add(1, 6, 1, {}, QStringLiteral("friend"), {}, QStringLiteral("web"), {}, QStringLiteral("short"));
    // 450 characters and a second paragraph, far more than a card may show, so the height must
    // come from the line limit and not from the text.
    add(2, 5, 2, {}, QStringLiteral("no buttons"), {}, QStringLiteral("web"), {},
        QStringLiteral("a long message ").repeated(30) + QStringLiteral("\nwith a second paragraph"));
    add(3, 2, 3, {}, QStringLiteral("own"), {}, QString(), {});
    // A status without picture, time or source.
    table->appendRow({DataValue(4), DataValue(40), DataValue(6), DataValue(false), DataValue(4), DataValue(), DataValue(QStringLiteral("bare")),
                      DataValue(QStringLiteral("no time")), DataValue(), DataValue(), DataValue(), DataValue()});
    cursor->first();
    TframNoteCardView view;
    view.SetDataSource(cursor.get());
    show(view);
    // grab() renders the whole view, so the painting code also runs over the null values of the
    // last row.
    EXPECT_FALSE(view.grab().isNull());
    EXPECT_TRUE(pointOf(view, 3, 3).isNull()); // no time drawn
    EXPECT_TRUE(pointOf(view, 3, kViaLine).isNull());
    struct Case {
        int style;
        int lines; // content lines
        bool via;
    };
    // Style 0 has one content line and a via line, five rows in all; style 1 has three content
    // lines and no via line, four rows.
    for (const Case& c : {Case{0, 1, true}, Case{1, 3, false}}) {
        view.SetCardStyle(c.style);
        QApplication::processEvents();
        const QList<pv::CardRow>& rows = view.Grid()->rows();
        // An assertion that stops the test, because the next line reads row 2 by index.
        ASSERT_EQ(rows.size(), c.via ? 5 : 4) << c.style;
        EXPECT_EQ(rows.at(2).maxLines, c.lines);
        // Card 0 has the short text. The other three differ in text length, post type and missing
        // values, and must still match its height.
        const int height = view.Grid()->cardRect(0).height();
        for (int row = 1; row < 4; ++row)
            EXPECT_EQ(view.Grid()->cardRect(row).height(), height) << "style " << c.style << " row " << row;
        EXPECT_EQ(pointOf(view, 0, kViaLine).isNull(), !c.via);
    }

    // New card lines give every card the new height at once.
    const int before = view.Grid()->cardRect(2).height();
    // A copy, so the grid sees the two added lines only through setRows. The loop left style 1
    // active, so its four rows become six.
    QList<pv::CardRow> rows = view.Grid()->rows();
    rows << pv::CardRow() << pv::CardRow();
    view.Grid()->setRows(rows);
    QApplication::processEvents();
    EXPECT_GT(view.Grid()->cardRect(2).height(), before);
    EXPECT_EQ(view.Grid()->cardRect(2).height(), view.Grid()->cardRect(0).height());
}

TEST_F(NoteCardViewGrid, KeysMoveThroughALongListAndTheEndAsksForMore)
{
    for (int i = 1; i <= 2000; ++i)
        add(i, 6, i % 40, {}, QStringLiteral("u%1").arg(i), {}, QStringLiteral("web"), {});
    cursor->first();
    TframNoteCardView view;
    view.SetDataSource(cursor.get());
    show(view);
    QList<int> more;
    QList<int> keys;
    view.OnLoadMore = [&](TframNoteCardView*, int postId) { more << postId; };
    view.OnGridKeyDown = [&](TframNoteCardView*, int key, Qt::KeyboardModifiers) { keys << key; };
    QWidget* grid = view.Grid();
    // Keys go to the grid widget itself, whereas the mouse events of the other tests go to its
    // viewport.
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(view.GetFocusedRecordNo(), 2000);
    EXPECT_EQ(more, QList<int>{2000});
    // Focus alone is not enough: the grid must also have scrolled so that the last card, index
    // 1999, is in view.
    EXPECT_TRUE(view.Grid()->viewport()->rect().intersects(view.Grid()->cardRect(1999)));
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(view.GetFocusedRecordNo(), 1999);
    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_LT(view.GetFocusedRecordNo(), 1999);
    // A page has no exact length here: with the check above, the jump from 1999 may be 1 to 18
    // cards, landing on 1981 to 1998.
    EXPECT_GT(view.GetFocusedRecordNo(), 1980);
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(view.GetFocusedRecordNo(), 1);
    EXPECT_TRUE(view.Grid()->viewport()->rect().intersects(view.Grid()->cardRect(0)));
    QTest::keyClick(grid, Qt::Key_Delete); // not the grid's: only reported
    EXPECT_EQ(view.GetFocusedRecordNo(), 1);
    // Keys that the grid acts on are reported as well, once each and in the order pressed.
    EXPECT_EQ(keys, (QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Delete}));
    TPvQjIntArray selected;
    view.GetSelectedPostIds(selected);
    // Moving by keys without modifiers replaces the selection, so no card passed on the way stays
    // selected.
    EXPECT_EQ(selected, TPvQjIntArray{1});
}

} // namespace
