// The image grid driven with the mouse under the offscreen platform: layout, hover, hints, the
// preview panel and clicks.
#include "editor/PvImageGridView.h"

#include <QBuffer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Owned picture streams for SetImages.
struct GridPictures {
    // The views are given raw pointers to these buffers, so a GridPictures must live until
    // SetImages has returned.
    std::vector<std::unique_ptr<QBuffer>> streams;
    TPvIGVImagesArray images;
    explicit GridPictures(int n, QSize size = {40, 40}, const QString& hint = QString())
    {
        for (int i = 0; i < n; ++i) {
            QImage image(size, QImage::Format_ARGB32);
            // Neighbouring cells get different hues, and the modulo keeps the hue within the 0 to
            // 359 that fromHsv accepts: cell 1 has 37, cell 10 has 370 % 360 = 10.
            image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
            auto stream = std::make_unique<QBuffer>();
            stream->open(QIODevice::ReadWrite);
            image.save(stream.get(), "PNG");
            // The raw pointer has to be taken before the move on the next line, which leaves
            // stream null. The buffer itself stays at the same address. Ids start at 100, so an id
            // can't be mistaken for a cell index.
            images.append({{100 + i, QStringLiteral("Cell %1").arg(i), hint}, stream.get()});
            streams.push_back(std::move(stream));
        }
    }
};

// Builds a view that is not shown yet. The pictures are destroyed on return while the view lives
// on, so these tests also rely on SetImages having finished with the streams by then.
std::unique_ptr<TPvImageGridView> grid(int width, int cells, TPvImageGridViewHorzImageType type, int perRow = 0)
{
    auto g = std::make_unique<TPvImageGridView>();
    g->resize(width, 300);
    g->SetAddType(TPvImageGridViewAddType::addStreamArray);
    g->SetHorzImageType(type);
    // Zero leaves the count untouched. Passing it on would store 1 instead, as DefaultsAndLayout
    // shows.
    if (perRow)
        g->SetHorzImageCount(perRow);
    GridPictures p(cells);
    g->SetImages(p.images);
    return g;
}

void hover(QWidget* w, QPoint p)
{
    QTest::mouseMove(w, p);
}

} // namespace

TEST(ImageGrid, DefaultsAndLayout)
{
    TPvImageGridView g;
    EXPECT_EQ(g.CellWidth(), 40);
    EXPECT_EQ(g.CellDistance(), 5);
    EXPECT_EQ(g.HorzImageCount(), 0);
    EXPECT_EQ(g.PreviewDelayInterval(), 1000);
    EXPECT_EQ(g.CellBorderColor(), QColor(0, 0x80, 0));
    EXPECT_EQ(g.SelectedBorderColor(), QColor(0xFF, 0, 0));
    // An untouched view reports 0, but the setter raises zero and negative counts to 1.
    g.SetHorzImageCount(0);
    EXPECT_EQ(g.HorzImageCount(), 1);
    g.SetHorzImageCount(-3);
    EXPECT_EQ(g.HorzImageCount(), 1);

    using T = TPvImageGridViewHorzImageType;
    // Cells are 40 wide with gaps of 5, so they start at 5, 50, 95 and so on in both directions.
    // With five cells in a width of 100, two fit in a row, and the fifth opens the third row at y
    // = 5 + 2 * 45 = 95.
    struct Case {
        int width, cells;
        T type;
        int perRow;
        int horzCount, rows;
        QRect last;
    } cases[] = {
        {100, 5, T::forWidth, 0, 2, 3, {5, 95, 40, 40}},          // the third cell would end at 135
        {1000, 3, T::forWidth, 0, 3, 1, {95, 5, 40, 40}},         // one row: every cell of it
        {30, 2, T::forWidth, 0, 1, 2, {5, 50, 40, 40}},           // narrower than a cell
        {1000, 7, T::forHorzImageCount, 3, 3, 3, {5, 95, 40, 40}},
        {1000, 0, T::forWidth, 0, 1, 0, {}},
    };
    for (const auto& c : cases) {
        auto g2 = grid(c.width, c.cells, c.type, c.perRow);
        EXPECT_EQ(g2->HorzImageCount(), c.horzCount) << c.width << "/" << c.cells;
        EXPECT_EQ(g2->RowCount(), c.rows) << c.width << "/" << c.cells;
        ASSERT_EQ(g2->CellRects().size(), c.cells);
        // An empty grid has no last rectangle, and calling last() on an empty list is not allowed.
        if (c.cells) {
            EXPECT_EQ(g2->CellRects().last(), c.last) << c.width << "/" << c.cells;
        }
    }
}

TEST(ImageGrid, AutoSizeTakesTheCellsSize)
{
    TPvImageGridView g;
    g.SetAutoSize(true);
    g.SetAddType(TPvImageGridViewAddType::addStreamArray);
    g.SetHorzImageType(TPvImageGridViewHorzImageType::forHorzImageCount);
    g.SetHorzImageCount(4);
    GridPictures p(6);
    g.SetImages(p.images);
    // The fourth cell ends at 5 + 3 * 45 + 40 = 180. Another gap of 5 and one extra pixel make
    // 186.
    EXPECT_EQ(g.width(), 5 + (5 + 3 * 45 + 40) + 1);
    // Six cells at four per row need two rows. The second ends at 5 + 45 + 40 = 90, which gives a
    // height of 96.
    EXPECT_EQ(g.height(), 5 + 45 + 40 + 5 + 1);
    GridPictures two(2);
    g.SetImages(two.images);
    EXPECT_EQ(g.width(), 5 + 50 + 40 + 1) << "a single short row still sizes the width";
}

TEST(ImageGrid, HoverHintsClicksAndUnknownIds)
{
    auto g = grid(200, 6, TPvImageGridViewHorzImageType::forWidth);
    // Replaces the six pictures with two whose hints contain a pipe. Cell 0 now covers x and y
    // from 5 to 44, and cell 1 starts at x = 50.
    GridPictures piped(2, {40, 40}, QStringLiteral("a|b"));
    g->SetImages(piped.images);
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));

    hover(g.get(), {10, 10});
    EXPECT_EQ(g->HotIndex(), 0);
    EXPECT_EQ(g->toolTip(), QStringLiteral("Cell 0 a{PVPIPE}b"));
    EXPECT_EQ(g->ImageInfos().at(0).HintText, QStringLiteral("a{PVPIPE}b")) << "the entry keeps it";
    hover(g.get(), {47, 10}); // the gap between the cells
    EXPECT_EQ(g->HotIndex(), -1);
    // Hovering the same cell again shows that the stored hint, already converted, is not converted
    // a second time.
    hover(g.get(), {10, 10});
    EXPECT_EQ(g->toolTip(), QStringLiteral("Cell 0 a{PVPIPE}b")) << "replaced once only";
    hover(g.get(), {45, 45}); // right and bottom edges belong to no cell
    EXPECT_EQ(g->HotIndex(), -1);

    std::vector<int> clicks, doubles;
    g->OnCellClick = [&](int id) { clicks.push_back(id); };
    g->OnCellDblClick = [&](int id) { doubles.push_back(id); };
    hover(g.get(), {60, 20});
    QTest::mouseClick(g.get(), Qt::LeftButton, {}, {60, 20});
    QTest::mouseDClick(g.get(), Qt::LeftButton, {}, {60, 20});
    // A simulated double click sends ordinary presses and releases too, so clicks may hold more
    // than one entry. That is why just the first is compared, while doubles must match exactly.
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.front(), 101);
    EXPECT_EQ(doubles, std::vector<int>{101});
    hover(g.get(), {190, 290});
    clicks.clear();
    QTest::mouseClick(g.get(), Qt::LeftButton, {}, {190, 290});
    EXPECT_TRUE(clicks.empty()) << "outside every cell";

    // The buffer appends to out. An unknown id must leave the four bytes alone, and a known one
    // adds its picture after them, hence the mid(4) below.
    QByteArray out("kept");
    QBuffer stream(&out);
    stream.open(QIODevice::Append);
    g->LoadImageFromID(999, &stream);
    EXPECT_EQ(out, QByteArray("kept"));
    g->LoadImageFromID(100, &stream);
    EXPECT_TRUE(out.size() > 4);
    EXPECT_FALSE(QImage::fromData(out.mid(4)).isNull());
}

TEST(ImageGrid, PreviewPanelStaysOverTheCells)
{
    using T = TPvImageGridViewHorzImageType;
    struct Case {
        int width, cells;
        T type;
        int perRow, hover;
    } cases[] = {
        {400, 16, T::forWidth, 0, 0},         // top-right corner
        {400, 16, T::forWidth, 0, 7},         // top-left corner
        {1000, 1, T::forWidth, 0, 0},         // a single cell
        {1000, 3, T::forHorzImageCount, 8, 2}, // fewer cells than the row holds
        {100, 5, T::forWidth, 0, 4},
        {30, 3, T::forWidth, 0, 2},           // one cell per row
    };
    for (const auto& c : cases) {
        auto g = grid(c.width, c.cells, c.type, c.perRow);
        g->SetShowPreview(true);
        g->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
        const QRect target = g->CellRects().at(c.hover);
        hover(g.get(), target.center());
        ASSERT_EQ(g->HotIndex(), c.hover);
        EXPECT_TRUE(g->PreviewPanel()->isHidden()) << "only after the delay";
        EXPECT_TRUE(g->PreviewTimer()->isActive());
        // Calls the timeout handler directly, so that the test doesn't wait for the preview delay.
        g->PreviewTimerTimer();
        EXPECT_FALSE(g->PreviewPanel()->isHidden());
        // Starts as a null rectangle, which uniting ignores, and grows to the bounding box of the
        // cells. The panel must fit inside that box, widened by one border at the left and top and
        // by two at the right and bottom.
        QRect cells;
        for (const QRect& r : g->CellRects())
            cells |= r;
        const int b = g->CellBorder();
        EXPECT_TRUE(cells.adjusted(-b, -b, 2 * b, 2 * b).contains(g->PreviewPanel()->geometry()))
            << c.width << "/" << c.cells << " hover " << c.hover;
        EXPECT_FALSE(g->PreviewPicture()->pixmap().isNull());
        // The first cell starts at 5, so this point is on the outer margin and leaves the hovered
        // cell.
        hover(g.get(), {2, 2});
        EXPECT_TRUE(g->PreviewPanel()->isHidden());
        EXPECT_EQ(g->HotIndex(), -1);
    }
}

TEST(ImageGrid, PreviewRequestGivesTheShownPicture)
{
    auto g = grid(400, 4, TPvImageGridViewHorzImageType::forWidth);
    g->SetShowPreview(true);
    std::vector<int> asked;
    // The byte array arrives holding the cell's own picture and is overwritten in place, so the
    // reference carries the larger picture back to the view.
    g->OnPreviewImageRequest = [&](int id, QByteArray& picture) {
        asked.push_back(id);
        EXPECT_EQ(QImage::fromData(picture).size(), QSize(40, 40)) << "the cell's picture";
        QImage big(300, 300, QImage::Format_RGB32);
        big.fill(Qt::blue);
        QBuffer out(&picture);
        picture.clear();
        out.open(QIODevice::WriteOnly);
        big.save(&out, "PNG");
    };
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    hover(g.get(), {10, 10});
    hover(g.get(), {12, 12}); // the same cell asks nothing more
    // The request is made on hovering, before the preview timer fires, and moving within the cell
    // doesn't repeat it.
    EXPECT_EQ(asked, std::vector<int>{100});
    g->PreviewTimerTimer();
    // Larger than the panel: stretched to it.
    EXPECT_EQ(g->PreviewPicture()->pixmap().size(), g->PreviewPanel()->size() - QSize(2, 2));
}
