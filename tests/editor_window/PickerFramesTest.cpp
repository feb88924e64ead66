// The symbol grid and the symbol and emoticon pickers driven with the mouse offscreen; the emoticon
// pickers filled from the real emoticon sets.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "editor/PvEmoticonUtils.h"
#include "editor_window/PvSymbolGridView.h"
#include "editor_window/framEmoticonGrid.h"
#include "editor_window/framSymbols.h"

#include <QBuffer>
#include <QFrame>
#include <QLabel>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include "common/ProgramPath.h"

namespace {

// The picker images of a set as the article manager utilities make them.
struct PickerImages {
    // Owns the buffers, while images holds plain pointers to them. A PickerImages object must
    // therefore live as long as a picker may read its pictures.
    std::vector<std::unique_ptr<QBuffer>> streams;
    TPvIGVImagesArray images;
    explicit PickerImages(const TPvQjEmoticonInfoArray& set)
    {
        for (const auto& e : set) {
            auto copy = std::make_unique<QBuffer>();
            // Copies the bytes into a buffer with its own read position, leaving the set's stream
            // alone. The cast is unchecked and relies on GetImage handing out a QBuffer.
            copy->setData(static_cast<QBuffer*>(e->GetImage())->data());
            copy->open(QIODevice::ReadOnly);
            images.append({{e->GetId(), e->GetNames().value(0).replace('_', ' '), e->GetShortcut()}, copy.get()});
            // Moving the unique_ptr does not move the buffer, so the pointer just put into images
            // stays valid, also when the vector grows.
            streams.push_back(std::move(copy));
        }
    }
};

} // namespace

TEST(SymbolGrid, TheSymbolsPickerMeasuresFiveRowsOfSix)
{
    TframSymbols frame;
    auto* g = frame.Grid();
    EXPECT_EQ(g->Symbols().size(), 30);
    EXPECT_EQ(g->Symbols().first(), QString(QChar(0x00A5)));
    EXPECT_EQ(g->Symbols().last(), QString(QChar(0x00AB)));
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->HorzSymbolCount, 6);
    // A cell is 20 pixels with an 8 pixel gap, so the step is 28. Six columns give 8 + 168 + 1 =
    // 177 and five rows give 8 + 140 + 1 = 149.
    EXPECT_EQ(g->size(), QSize(8 + 6 * 28 + 1, 8 + 5 * 28 + 1));
    EXPECT_EQ(frame.size(), QSize(177, 149));
    EXPECT_EQ(g->pos(), QPoint(0, 0));
    // With six in a row, index 7 is the second cell of the second row: 8 + 28 = 36 both ways.
    EXPECT_EQ(g->CellRects().at(7), QRect(36, 36, 20, 20));
    EXPECT_EQ(g->CellBorderColor, QColor(0xDE, 0xE7, 0xEF));
    EXPECT_EQ(g->SelectedBorderColor, QColor(0x3E, 0x61, 0xC8));
}

TEST(SymbolGrid, HoverAndClicks)
{
    TframSymbols frame;
    QStringList clicked;
    frame.OnSymbolClick = [&](const QString& s) { clicked << s; };
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* g = frame.Grid();
    // Along each axis the first cell covers 8 to 27 and the second 36 to 55. So 10 lies in the
    // first, 40 in the second and 30 in the gap between them.
    QTest::mouseMove(g, {10, 10});
    EXPECT_EQ(g->HotIndex(), 0);
    QTest::mouseMove(g, {40, 10});
    EXPECT_EQ(g->HotIndex(), 1) << "the next cell takes the highlight";
    QTest::mouseClick(g, Qt::LeftButton, {}, {40, 10});
    EXPECT_EQ(clicked, QStringList{QString(QChar(0x00A3))});
    QTest::mouseMove(g, {30, 30}); // between the cells
    EXPECT_EQ(g->HotIndex(), -1);
    clicked.clear();
    QTest::mouseClick(g, Qt::LeftButton, {}, {30, 30});
    // The last column ends at 167 and the last row at 139, so this point is just past the bottom
    // right cell but still inside the grid.
    QTest::mouseMove(g, {170, 140});
    QTest::mouseClick(g, Qt::LeftButton, {}, {170, 140});
    EXPECT_TRUE(clicked.isEmpty()) << "outside every cell nothing is reported";

    std::vector<QString> doubles;
    g->OnCellDblClick = [&](const QString& s) { doubles.push_back(s); };
    QTest::mouseMove(g, {12, 40});
    // x 12 is in the first column and y 40 in the second row, which makes it the symbol at index
    // 6.
    QTest::mouseDClick(g, Qt::LeftButton, {}, {12, 40});
    EXPECT_EQ(doubles, std::vector<QString>{QString(QChar(0x2122))});
}

TEST(SymbolGrid, LayoutTable)
{
    // Expected row count and last cell for each way of wrapping. Cells here are 40 pixels with a
    // gap of 5, so positions run 5, 50, 95. RowCount counts only full rows: five symbols, two to a
    // row, put the last one in a third line at y 95, yet the count is 2. Six symbols, four to a
    // row, give 1 in the same way.
    struct Case {
        int width;
        TPvSymbolHorzType type;
        int count, symbols;
        int rows;
        QRect last;
    } cases[] = {
        {10, TPvSymbolHorzType::forWidth, 0, 3, 3, {5, 95, 40, 40}}, // narrower than one cell: one per row
        {100, TPvSymbolHorzType::forWidth, 0, 5, 2, {5, 95, 40, 40}}, // rows counted at their ends
        {1000, TPvSymbolHorzType::forHorzImageCount, 4, 6, 1, {50, 50, 40, 40}},
        {1000, TPvSymbolHorzType::forHorzImageCount, 0, 3, 0, {95, 5, 40, 40}}, // never wraps
    };
    for (const auto& c : cases) {
        TPvSymbolGridView g;
        g.resize(c.width, 300);
        // Both layout settings are in place before SetSymbols, and the cells are read right after
        // it without showing the grid.
        g.HorzSymbolType = c.type;
        g.HorzSymbolCount = c.count;
        QStringList symbols;
        for (int i = 0; i < c.symbols; ++i)
            symbols << QString(QChar('a' + i));
        g.SetSymbols(symbols);
        EXPECT_EQ(g.RowCount(), c.rows) << c.width;
        EXPECT_EQ(g.CellRects().last(), c.last) << c.width;
    }
}

class EmoticonPicker : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder has to be set before the library is loaded by
    // name.
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    }
    pvtest::TempFolder folder;
};

TEST_F(EmoticonPicker, ShowsASetAndReportsTheClickedEmoticon)
{
    auto emo = pv::makeIntf<TPvEmoticonUtils>(nullptr, folder.file("Emoticons"));
    PickerImages second(emo->SecondSet());
    TframEmoticonGrid frame;
    frame.SetEmoticons(1, second.images);
    auto* g = frame.Grid();
    const int n = int(second.images.size());
    // Rounds up to whole rows of eight: 16 emoticons give 23 / 8 = 2 rows, 17 give 24 / 8 = 3.
    const int rows = (n + 7) / 8;
    EXPECT_EQ(g->HorzImageCount(), 8);
    EXPECT_EQ(frame.size(), QSize(8 + 8 * 28 + 1, 8 + rows * 28 + 1));
    EXPECT_EQ(frame.size(), g->size());
    EXPECT_EQ(g->PreviewDelayInterval(), 200);

    std::vector<std::pair<int, int>> clicks;
    frame.OnSymbolClick = [&](TframEmoticonGrid* sender, std::uint8_t kind, std::int32_t id) {
        EXPECT_EQ(sender, &frame);
        // Checked inside the handler, because the point is the order: the preview must be gone by
        // the time the click is reported.
        EXPECT_TRUE(sender->Grid()->PreviewPanel()->isHidden()) << "hidden first";
        clicks.emplace_back(kind, id);
    };
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QPoint third = g->CellRects().at(2).center();
    QTest::mouseMove(g, third);
    EXPECT_EQ(g->toolTip(), QStringLiteral("clap (clap)"));
    // Calls the timer's slot directly instead of waiting out the 200 milliseconds.
    g->PreviewTimerTimer();
    EXPECT_FALSE(g->PreviewPanel()->isHidden());
    // The preview shows the emoticon's own picture, larger than its cell.
    EXPECT_GT(g->PreviewPicture()->pixmap().width(), 20);
    QTest::mouseClick(g, Qt::LeftButton, {}, third);
    ASSERT_EQ(clicks.size(), 1u);
    // The 1 is the kind given to SetEmoticons, handed back with the id of the third emoticon.
    EXPECT_EQ(clicks[0], std::make_pair(1, 2003));

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // The picture is asked for by emoticon id, not by its place in the grid.
    frame.LoadEmoticonImage(2003, &out);
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(64, 64));
}

TEST_F(EmoticonPicker, AnEmptySetGivesAnEmptyPicker)
{
    // A null image resource interface is passed in, and the set then comes out empty.
    auto emo = pv::makeIntf<TPvEmoticonUtils>(nullptr, folder.file("E"), pv::IntfPtr<IPvLkImageResIntf>());
    PickerImages none(emo->FirstSet());
    TframEmoticonGrid frame;
    frame.SetEmoticons(0, none.images);
    int clicks = 0;
    frame.OnSymbolClick = [&](TframEmoticonGrid*, std::uint8_t, std::int32_t) { ++clicks; };
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(frame.Grid()->CellRects().isEmpty());
    // This point would be near the first cell of a filled grid. With no cells, neither a highlight
    // nor a click may result.
    QTest::mouseMove(frame.Grid(), {5, 5});
    QTest::mouseClick(frame.Grid(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(frame.Grid()->HotIndex(), -1);
    EXPECT_LE(frame.width(), 17);
}
