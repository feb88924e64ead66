/*
 * Drives the colour picker's controller without opening its menu or a real dialog: palette items
 * are clicked, the default and more-colours buttons are triggered, and colours are set directly.
 * Each test builds one Picker, which ties a controller to its own menu and target action and
 * records the colours reported through OnColorChanged. Results are read from the current colour,
 * the button states and the pixels of the target's picture. The dialog callback belongs to the
 * controller class, so two Pickers alive at once would overwrite each other's.
 */
#include "editor_window/PvdxColorPicker.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A picker as the editor makes it, with two pictures told apart by their top-left pixel.
struct Picker {
    // The controller is handed pointers to menu and target, so both are declared before it and
    // destroyed after it.
    QMenu menu;
    QAction target{QStringLiteral("Fill")};
    QList<std::uint32_t> changes;
    std::unique_ptr<TColorPickerController> c;
    std::uint32_t dialogColor = 0x123456;
    bool dialogAccepts = true;

    static QPixmap Picture(Qt::GlobalColor marker)
    {
        QPixmap p(16, 16);
        p.fill(marker);
        return p;
    }
    explicit Picker(bool noColorDefault, std::uint32_t defaultColor = 0)
    {
        // The callback captures this, so the destructor has to clear it. It writes dialogColor
        // even when it goes on to return false for a cancelled dialog.
        TColorPickerController::SetColorDialog([this](std::uint32_t& color, QWidget*) {
            color = dialogColor;
            return dialogAccepts;
        });
        c = std::make_unique<TColorPickerController>(
            TColorPickerController::Captions{QStringLiteral("Fill Colors"), QStringLiteral("Recently Used Colors"),
                                             QStringLiteral("&More Colors..."),
                                             noColorDefault ? QStringLiteral("&No Color") : QStringLiteral("&Default Color")},
            defaultColor, noColorDefault, &menu, QPixmap(), Picture(Qt::black), Picture(Qt::white), &target);
        // Attached after construction, so changes holds nothing the constructor may have set.
        c->OnColorChanged = [this](TColorPickerController* p) { changes.append(p->CurrentColor()); };
        c->PrepareOnFirstPopup();
    }
    ~Picker() { TColorPickerController::SetColorDialog({}); }
    QColor Pixel(int x, int y) const { return c->TargetPicture().toImage().pixelColor(x, y); }
};

TEST(ColorPicker, PaletteAndBar)
{
    Picker p(true);
    ASSERT_EQ(p.c->PaletteItems().size(), 40);
    EXPECT_EQ(p.menu.actions().value(0), p.c->DefaultButton());
    EXPECT_EQ(p.menu.actions().value(1), p.c->MoreColorsButton());
    EXPECT_EQ(p.c->PaletteItems()[9]->text(), QStringLiteral("$0068FF"));
    EXPECT_TRUE(p.c->RecentHeader()->isHidden());

    struct Case {
        int item;
        // Blue sits in the high byte and red in the low one, so 0xFF0000 is drawn as QColor(0, 0,
        // 255).
        std::uint32_t color;
        // bar is read at (5, 13), inside the colour bar; picture is read at (0, 0), where the
        // marker tells which of the two pictures was used.
        QColor bar, picture;
    };
    // Windows values: 0x0000FF is red; fuchsia takes the other picture so the bar stays visible.
    const Case cases[] = {{16, 0x0000FF, QColor(255, 0, 0), Qt::black},
                          {24, 0xFF00FF, QColor(255, 0, 255), Qt::white},
                          {13, 0xFF0000, QColor(0, 0, 255), Qt::black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        p.c->PaletteItems()[c.item]->click();
        EXPECT_EQ(p.c->CurrentColor(), c.color);
        EXPECT_EQ(p.changes.last(), c.color);
        EXPECT_EQ(p.Pixel(5, 13), c.bar);
        EXPECT_EQ(p.Pixel(0, 0), c.picture);
        EXPECT_EQ(p.c->SelectedItem(), p.c->PaletteItems()[c.item]);
        EXPECT_FALSE(p.c->DefaultButton()->isChecked());
    }
    // "No Color": an empty bar outlined in grey, no item selected.
    p.c->DefaultButton()->trigger();
    EXPECT_EQ(p.c->CurrentColor(), TColorPickerController::kNoColor);
    EXPECT_EQ(p.Pixel(1, 12), QColor(128, 128, 128));
    EXPECT_EQ(p.Pixel(5, 13).alpha(), 0);
    EXPECT_EQ(p.c->SelectedItem(), nullptr);
    EXPECT_TRUE(p.c->DefaultButton()->isChecked());
    // The picker already holds kNoColor, so the second trigger must leave this count as it is.
    const int changes = int(p.changes.size());
    p.c->DefaultButton()->trigger();
    EXPECT_EQ(p.changes.size(), changes) << "the same colour fires nothing";
}

TEST(ColorPicker, MoreColorsKeepsOneRecentItemPerColour)
{
    Picker p(false, 0x00FF00);
    p.c->MoreColorsButton()->trigger();
    // The dialog gives the same 0x123456 again, so one recent item is expected, not two.
    p.c->MoreColorsButton()->trigger();
    EXPECT_EQ(p.c->CurrentColor(), 0x123456u);
    ASSERT_EQ(p.c->RecentItems().size(), 1);
    EXPECT_FALSE(p.c->RecentHeader()->isHidden());
    EXPECT_EQ(p.c->SelectedItem(), p.c->RecentItems()[0]);
    EXPECT_TRUE(p.c->MoreColorsButton()->isChecked());
    // Cancelled with an item selected: the button is released and nothing changes.
    p.dialogAccepts = false;
    p.c->MoreColorsButton()->trigger();
    EXPECT_FALSE(p.c->MoreColorsButton()->isChecked());
    EXPECT_EQ(p.c->CurrentColor(), 0x123456u);
}

TEST(ColorPicker, SelectColorFollowsTheCaret)
{
    Picker p(false, 0x00FF00);
    struct Case {
        std::uint32_t color;
        const char* where; // "default", "palette", "recent"
        int recentCount;
    };
    // All rows run on one picker, so recentCount builds up: 0xABCDEF adds the first recent item,
    // its repeat finds that item again, and 0x0000FF from the palette leaves it there.
    const Case cases[] = {{0x00FF00, "default", 0}, {0x808080, "palette", 0}, {0xABCDEF, "recent", 1},
                          {0xABCDEF, "recent", 1},  {0x0000FF, "palette", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        p.c->SelectColor(c.color);
        EXPECT_EQ(p.c->CurrentColor(), c.color);
        EXPECT_EQ(p.c->RecentItems().size(), c.recentCount);
        const QString where = QLatin1String(c.where);
        EXPECT_EQ(p.c->DefaultButton()->isChecked(), where == QLatin1String("default"));
        QToolButton* selected = p.c->SelectedItem();
        if (where == QLatin1String("palette"))
            EXPECT_TRUE(p.c->PaletteItems().contains(selected));
        else if (where == QLatin1String("recent"))
            EXPECT_TRUE(p.c->RecentItems().contains(selected));
        else
            EXPECT_EQ(selected, nullptr);
    }
}

} // namespace
