#pragma once
// The drawing edge of Colors.h: Windows colour integers to and from QColor, system colours through the
// palette. Header-only so that pvplatform itself needs Qt Core alone; includers link Qt6::Gui.
#include "platform/Colors.h"

#include <QColor>
#include <QPalette>

namespace pv {

// The palette colour that stands for a Windows system colour index.
inline QColor systemColor(int index, const QPalette& pal)
{
    using R = QPalette::ColorRole;
    switch (index) {
    case 5: return pal.color(QPalette::Active, R::Base);                 // window background
    case 8: return pal.color(QPalette::Active, R::Text);                 // window text
    case 13: case 29: return pal.color(QPalette::Active, R::Highlight);  // highlight, menu highlight
    case 14: return pal.color(QPalette::Active, R::HighlightedText);
    case 15: case 4: case 30: case 1: case 12:                           // button face, menu, menu bar, desktop, work space
        return pal.color(QPalette::Active, R::Button);
    case 7: case 18: return pal.color(QPalette::Active, R::ButtonText);  // menu text, button text
    case 16: return pal.color(QPalette::Active, R::Dark);                // button shadow
    case 17: return pal.color(QPalette::Disabled, R::Text);              // grey text
    case 20: return pal.color(QPalette::Active, R::Light);               // button highlight
    case 21: case 6: return pal.color(QPalette::Active, R::Shadow);      // dark shadow, window frame
    case 22: return pal.color(QPalette::Active, R::Midlight);
    case 23: return pal.color(QPalette::Active, R::ToolTipText);
    case 24: return pal.color(QPalette::Active, R::ToolTipBase);
    case 26: return pal.color(QPalette::Active, R::Link);
    case 2: case 27: return pal.color(QPalette::Active, R::Highlight);   // active caption
    case 9: return pal.color(QPalette::Active, R::HighlightedText);      // caption text
    case 3: case 28: case 10: case 11: case 0:                            // inactive caption, borders, scroll bar
        return pal.color(QPalette::Active, R::Mid);
    case 19: return pal.color(QPalette::Disabled, R::WindowText);        // inactive caption text
    default: return pal.color(QPalette::Active, R::Window);
    }
}

// clNone gives an invalid QColor; clDefault gives defaultColor (invalid unless given).
inline QColor toQColor(TColor c, const QPalette& pal = QPalette(), const QColor& defaultColor = QColor())
{
    if (c == clNone)
        return QColor();
    if (c == clDefault)
        return defaultColor;
    if (isSystemColor(c))
        return systemColor(systemColorIndex(c), pal);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// An invalid QColor gives clNone; alpha is dropped.
inline TColor fromQColor(const QColor& c)
{
    if (!c.isValid())
        return clNone;
    const QColor rgb = c.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}

// "#rrggbb" of any colour, system colours resolved through the palette.
inline QString colorToHtml(TColor c, const QPalette& pal)
{
    return isSystemColor(c) ? colorToHtml(fromQColor(toQColor(c, pal))) : colorToHtml(c);
}

} // namespace pv
