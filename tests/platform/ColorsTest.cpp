/*
 * Checks the colour number in three steps: how its channels are packed, how it is read from and
 * written as text, and how it maps to and from Qt colours. Ordinary colours are plain numbers,
 * while system colours are resolved through a palette and two special values stand for no colour
 * and the default.
 */
#include "platform/ColorsGui.h"

#include <gtest/gtest.h>

namespace {

TEST(Colors, ChannelsAreStoredBlueGreenRed)
{
    // Red sits in the lowest byte, so 0x12, 0x34, 0x56 reads backwards as 0x563412.
    EXPECT_EQ(pv::RGBColor(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(pv::GetRValue(0x563412), 0x12);
    EXPECT_EQ(pv::GetBValue(0x563412), 0x56);
    // A theme default: RGB(255, 234, 169) is stored as 11135743.
    EXPECT_EQ(pv::RGBColor(255, 234, 169), 11135743);
    // The web order has red on top: 255, 234, 169 gives 0xFFEAA9.
    EXPECT_EQ(pv::colorToRgb(11135743), 0xFFEAA9u);
    EXPECT_EQ(pv::rgbToColor(0xFFEAA9), 11135743);
    EXPECT_EQ(pv::colorToHtml(11135743), "#ffeaa9");
    EXPECT_EQ(pv::clRed, 0x0000FF);
    EXPECT_EQ(pv::clNavy, 0x800000);
    EXPECT_TRUE(pv::isSystemColor(pv::clBtnFace));
    EXPECT_FALSE(pv::isSystemColor(pv::clNone));
    EXPECT_FALSE(pv::isSystemColor(pv::clDefault));
}

TEST(Colors, TextsInAndOut)
{
    struct Case {
        const char* text;
        bool ok;
        pv::TColor value;
    };
    // "#" takes red first while "$" takes the stored number, so "#123456" and "$00563412" are the
    // same colour. Decimal text may be negative, and names ignore case.
    const Case cases[] = {
        {"#123456", true, 0x563412}, {"$00563412", true, 0x563412}, {"0x0000FF", true, pv::clRed},
        {"16711680", true, pv::clBlue}, {"clRed", true, pv::clRed}, {"CLBTNFACE", true, pv::clBtnFace},
        {"clNone", true, pv::clNone}, {"-16777201", true, pv::clBtnFace}, {"#12345", false, 0},
        {"#12345G", false, 0}, {"bogus", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused text must leave the 77 in place.
        pv::TColor v = 77;
        EXPECT_EQ(pv::tryTextToColor(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 77);
    }
    EXPECT_EQ(pv::ColorToString(pv::clRed), "clRed");
    EXPECT_EQ(pv::ColorToString(pv::clBtnFace), "clBtnFace");
    EXPECT_EQ(pv::ColorToString(0x563412), "$00563412");
    EXPECT_EQ(pv::textToColor(pv::ColorToString(0x563412), 0), 0x563412);
}

TEST(Colors, QtEdge)
{
    QPalette pal;
    // Each role gets its own colour, so a wrong mapping shows up.
    pal.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
    pal.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(7, 8, 9));
    EXPECT_EQ(pv::toQColor(0x563412), QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(pv::toQColor(pv::clNone).isValid());
    EXPECT_EQ(pv::toQColor(pv::clDefault, pal, Qt::red), QColor(Qt::red));
    EXPECT_EQ(pv::toQColor(pv::clBtnFace, pal), QColor(1, 2, 3));
    // Both forms carry the same index, 0x0F, in the low byte.
    EXPECT_EQ(pv::toQColor(pv::TColor(0x8000000Fu), pal), QColor(1, 2, 3)) << "the older system colour form";
    EXPECT_EQ(pv::toQColor(pv::clHighlight, pal), QColor(4, 5, 6));
    EXPECT_EQ(pv::toQColor(pv::clInfoBk, pal), QColor(7, 8, 9));
    // The alpha of 10 is dropped, as the number has no place for it here.
    EXPECT_EQ(pv::fromQColor(QColor(0x12, 0x34, 0x56, 10)), 0x563412);
    EXPECT_EQ(pv::fromQColor(QColor()), pv::clNone);
    EXPECT_EQ(pv::colorToHtml(pv::clHighlight, pal), "#040506");
}

} // namespace
