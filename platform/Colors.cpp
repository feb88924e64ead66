/*
 * Converts colour integers to and from text, with one table of names serving both directions.
 * Reading tries "#RRGGBB" first, then the names, then TryStrToInt; writing looks up the name and
 * falls back to a "$" hexadecimal text that TryStrToInt reads back to the same integer. HTML text
 * goes through the red/blue swap of rgbToColor and colorToRgb, while "$" text holds the integer as
 * it is.
 */
#include "platform/Colors.h"

#include "platform/Convert.h"

namespace pv {
namespace {

struct Named {
    TColor value;
    const char* name;
};

// Order matters where two names share a value: the first one wins in ColorToString. 0xC0C0C0 is
// written as clSilver, never clLtGray, though both names can be read.
const Named kNamed[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

} // namespace

bool tryTextToColor(const QString& text, TColor& value)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) {
        // The '#' form needs exactly six digits. A text that starts with '#' fails here instead of
        // falling through to the names or numbers.
        if (t.size() != 7)
            return false;
        bool ok = false;
        const uint rgb = t.mid(1).toUInt(&ok, 16);
        if (!ok)
            return false;
        // "#FF8000" is parsed as 0xFF8000 and stored as 0x0080FF, with red in the low byte.
        value = rgbToColor(rgb);
        return true;
    }
    for (const Named& n : kNamed) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            value = n.value;
            return true;
        }
    }
    // Numbers are taken without a colour range check: "255" is clRed, and "$FF000005" wraps to the
    // negative value of clWindow.
    int v;
    if (!TryStrToInt(t, v))
        return false;
    value = v;
    return true;
}

TColor textToColor(const QString& text, TColor defaultValue)
{
    TColor v;
    return tryTextToColor(text, v) ? v : defaultValue;
}

QString ColorToString(TColor c)
{
    for (const Named& n : kNamed)
        if (n.value == c)
            return QLatin1String(n.name);
    // The unsigned cast and the padding give eight digits for negative values too: the unnamed
    // system index 25 becomes "$FF000019".
    return QLatin1Char('$') + QString::number(quint32(c), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString colorToHtml(TColor c)
{
    // Padding keeps the leading zeros: clBlue swaps to 0x0000FF, which prints as "ff" and becomes
    // "#0000ff".
    return QLatin1Char('#') + QString::number(colorToRgb(c), 16).rightJustified(6, QLatin1Char('0'));
}

} // namespace pv
