#pragma once
// The theme record handed to every theme client.
#include "platform/Colors.h"

#include <QString>
#include <array>

struct TPvQjThemeInfoRec {
    QString SkinName;  // the built-in skin's name, or "UserSkin" for a theme from a file
    QString ThemeFile; // file name without folder
    pv::TColor ThemeGradientStart = 0;
    pv::TColor ThemeGradientEnd = 0;
    pv::TColor ThemeBorder = 0;
    pv::TColor FontColor = 0;
    pv::TColor SelectionBackground = 0;
    pv::TColor LightBackground = 0;
    pv::TColor CategoryColor = 0;
    pv::TColor GroupPanelGradientStart = 0;
    pv::TColor GroupPanelGradientEnd = 0;
    pv::TColor GroupPanelFontColor = 0;
    pv::TColor GroupPanelBorderColor = 0;
    pv::TColor AlternateRecordColor = 0;
};

namespace pv {

// The twelve colours by position, in record order.
inline constexpr int kThemeColorCount = 12;
using ThemeColors = std::array<TColor, kThemeColorCount>;

// Property names of the colours, in record order.
const std::array<const char*, kThemeColorCount>& themeColorNames();
ThemeColors themeColorsOf(const TPvQjThemeInfoRec& info);
void setThemeColors(TPvQjThemeInfoRec& info, const ThemeColors& colors);

} // namespace pv
