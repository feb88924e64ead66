// The record drag object under real keyboard state, and the navigation-pane header painter.
#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/controls/PvdxNavBarSkinNavPanePainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Holds or releases Ctrl through the window system, as the keyboard would.
void setCtrl(QWindow* window, bool held)
{
    // The modifier passed is the state after the event: Ctrl is set with the press and cleared
    // with the release.
    if (held)
        QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
    else
        QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
}

TEST(DragRecordControlObject, CursorAndDropFlagFollowCtrl)
{
    QTableView grid;
    grid.show();
    // The key events go to the native window, and windowHandle has one to return only once the
    // grid has been shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QWindow* window = grid.windowHandle();

    struct Case {
        bool ctrl, accepted;
        int cursor;
        bool dropFlag;
    };
    // Ctrl alone decides the drop flag, whereas a refused target gives crNoDrop either way. With
    // Ctrl held over a refusing target, the cursor forbids the drop while the flag is still true.
    const Case cases[] = {
        {true, true, crDragCopy, true},
        {true, false, crNoDrop, true},
        {false, true, crDrag, false},
        {false, false, crNoDrop, false},
    };
    TPvQjArticleTagDragRecordControlObject drag(&grid);
    drag.Keys = {7, 3};
    drag.NodeName = "Travel";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << " accepted " << c.accepted);
        // Has to come before both queries: neither takes Ctrl as an argument, so they depend on
        // the keyboard state at the time of the call.
        setCtrl(window, c.ctrl);
        EXPECT_EQ(drag.GetDragCursor(c.accepted, 10, 10), c.cursor);
        EXPECT_EQ(drag.GetDropFlag(), c.dropFlag);
    }
    // Keeps a held Ctrl from leaking into later tests, even if the table should one day end with a
    // row that holds it.
    setCtrl(window, false);
    EXPECT_EQ(crDragCopy, 2100);
    EXPECT_EQ(PvDragCursorShape(crDragCopy), Qt::DragCopyCursor);
    EXPECT_EQ(drag.Control(), &grid);
}

TEST(NavPanePainter, CaptionLosesItsAcceleratorMarkers)
{
    // A single marker is dropped, a pair becomes one literal ampersand, and a marker with nothing
    // after it becomes an underscore. Read from the left, "A&&&B" gives an ampersand for the first
    // pair, then the third marker is dropped before B, leaving "A&B".
    const std::pair<QString, QString> cases[] = {
        {"&Tags", "Tags"},
        {"Date &View", "Date View"},
        {"Save && Load", "Save & Load"},
        {"Tags&", "Tags_"},
        {"A&&&B", "A&B"},
        {"&&", "&"},
        {"", ""},
        {"&", "_"},
    };
    for (const auto& [caption, expected] : cases)
        EXPECT_EQ(PvRemoveAccelChars(caption), expected) << caption.toStdString();
}

// Builds a header 30 pixels high with fixed margins and image width, so the expected rectangles
// below follow from the width alone.
TPvdxNavPaneHeaderInfo header(const QString& caption, bool active, int width = 300)
{
    TPvdxNavPaneHeaderInfo info;
    info.HeaderRect = QRect(0, 0, width, 30);
    info.HeaderMargins = QMargins(4, 2, 6, 2);
    info.HeaderImageWidth = 20;
    info.Color = Qt::black;
    info.ActiveGroupCaption = caption;
    info.HasActiveGroup = active;
    return info;
}

TEST(NavPanePainter, HeaderTextRectAndElision)
{
    EXPECT_EQ(TPvdxNavBarSkinNavPanePainter::HeaderText(header("&Calendar", true)), "View By: Calendar");
    EXPECT_EQ(TPvdxNavBarSkinNavPanePainter::HeaderText(header("100%&", true)), "View By: 100%_");
    EXPECT_EQ(TPvdxNavBarSkinNavPanePainter::HeaderText(header("&Calendar", false)), QString());
    // The left edge is margin 4 plus image 20, so 24. The width is 300 - 24 - 6 = 270 and the
    // height 30 - 2 - 2 = 26.
    EXPECT_EQ(TPvdxNavBarSkinNavPanePainter::HeaderTextRect(header("x", true)), QRect(24, 2, 270, 26));

    // A width of 90 leaves 90 - 24 - 6 = 60 pixels for the text, too few for this caption, so it
    // must end in an ellipsis and still fit when measured in the same font.
    const TPvdxNavPaneHeaderInfo narrow = header("A rather long group caption", true, 90);
    const QString shown = TPvdxNavBarSkinNavPanePainter::DisplayedText(narrow);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(narrow.Font).horizontalAdvance(shown),
              TPvdxNavBarSkinNavPanePainter::HeaderTextRect(narrow).width());
}

TEST(NavPanePainter, RegisteredAsViewFiftyAndDrawsInsideTheTextRect)
{
    ASSERT_TRUE(PvdxNavBarViews::IsRegistered(50));
    EXPECT_EQ(PvdxNavBarViews::Name(50), "PvdxNavBarSkinNavPaneView");
    std::unique_ptr<TPvdxNavBarPainter> painter = PvdxNavBarViews::CreatePainter(50);
    ASSERT_NE(painter, nullptr);
    // An id without a registered view yields null instead of an exception.
    EXPECT_EQ(PvdxNavBarViews::CreatePainter(49), nullptr);

    QImage image(300, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read, so that drawing on the image is
        // finished.
        QPainter p(&image);
        painter->DrawHeaderText(p, header("&Tags", true));
    }
    const QRect textRect = TPvdxNavBarSkinNavPanePainter::HeaderTextRect(header("&Tags", true));
    // Any pixel that is no longer the white fill counts as drawn, softened glyph edges included.
    // The first flag guards against passing with nothing painted, the second against text spilling
    // over the margins or the image area.
    bool inside = false, outside = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                (textRect.contains(x, y) ? inside : outside) = true;
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);

    PvdxNavBarViews::Unregister(50);
    EXPECT_FALSE(PvdxNavBarViews::IsRegistered(50));
    // The registry outlives this test, so the entry is put back for whatever runs later in the
    // same process.
    PvdxNavBarViews::Register(50, TPvdxNavBarSkinNavPanePainter::ViewName(),
                              [] { return std::make_unique<TPvdxNavBarSkinNavPanePainter>(); });
}

} // namespace
