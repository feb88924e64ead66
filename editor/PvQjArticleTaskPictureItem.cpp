/*
 * Keeps the record of one picture and works out the sizes it can be shown in. Limits come from the
 * options, FitSize scales the original into them, and both the preset list and SetSize use that
 * same calculation, which is how GetSizeKind can recognise a size that was set from a preset.
 * SetSize stores its result twice, in the record and in the height and width attributes.
 * SetSizeKind and SetAlignment report the change to the listener, while SetSize and
 * ApplyDefaultSize leave that to their caller.
 */
#include "editor/PvQjArticleTaskPictureItem.h"

#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "editor/PvQjHTMLProperties.h"

#include <algorithm>
#include <cmath>

int PvRoundHalfEven(double value)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

TPvQjArticleTaskPictureItem::TPvQjArticleTaskPictureItem(const TPvQjArticlePictureRec& picture, IPvQjDBTask* dbTask)
    : FPicture(picture)
{
    if (dbTask)
        FOptions = dbTask->Options();
}

TPvQjArticleTaskPictureItem::~TPvQjArticleTaskPictureItem() = default;

int TPvQjArticleTaskPictureItem::Option(const QString& code, int defaultValue)
{
    if (!FOptions)
        return defaultValue;
    TPvQjExecResultRec r;
    const int v = FOptions->GetInteger(code, defaultValue, r);
    return r.Failed ? defaultValue : v;
}

void TPvQjArticleTaskPictureItem::KindLimits(std::uint8_t kind, int& height, int& width)
{
    // Both limits are set before the range test, so a kind above 2 returns 0 by 0 and never
    // indexes past the three-entry table.
    height = width = 0;
    if (kind > 2)
        return;
    const TPvQjPresetSizeOption& o = PvQjPresetSizeOptions[kind];
    height = Option(QString::fromLatin1(o.HeightCode), o.HeightDefault);
    width = Option(QString::fromLatin1(o.WidthCode), o.WidthDefault);
}

TPvQjPictureSizeRec TPvQjArticleTaskPictureItem::FitSize(int heightLimit, int widthLimit, int originalWidth,
                                                         int originalHeight)
{
    TPvQjPictureSizeRec r;
    // Without a known original there is nothing to scale: the limits themselves become the size,
    // the percentages stay 0, and the divisions below never see a zero.
    if (originalHeight <= 0 || originalWidth <= 0) {
        r.Height = heightLimit;
        r.Width = widthLimit;
        return r;
    }
    // The tighter side decides. An original 1000 wide and 500 high within 640 by 480 gives 0.96 by
    // height and 0.64 by width, so the result is 64 percent, 640 by 320. A square original is
    // measured by height alone. The ratio may exceed 1, so a 100 by 100 picture grows to 240 by
    // 240 under the small defaults.
    const double byHeight = double(heightLimit) / originalHeight;
    const double ratio =
        originalHeight == originalWidth ? byHeight : std::min(byHeight, double(widthLimit) / originalWidth);
    r.HeightPercent = PvRoundHalfEven(ratio * 100);
    r.WidthPercent = r.HeightPercent;
    r.Height = PvRoundHalfEven(ratio * originalHeight);
    r.Width = PvRoundHalfEven(ratio * originalWidth);
    return r;
}

void TPvQjArticleTaskPictureItem::BuildPresetSizes()
{
    // Rebuilt on each call, so changed options or a changed picture show up at once; without an
    // original size the list stays empty.
    FPresetSizes.clear();
    const auto& info = FPicture.Info;
    if (info.OriginalHeight < 1 || info.OriginalWidth < 1)
        return;
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        int h = 0, w = 0;
        KindLimits(kind, h, w);
        FPresetSizes.append(TPvQjPresetSizeInfoRec{kind, FitSize(h, w, info.OriginalWidth, info.OriginalHeight)});
    }
    // The initialiser follows the field order height, height percent, width, width percent.
    FPresetSizes.append(TPvQjPresetSizeInfoRec{3, {info.OriginalHeight, 100, info.OriginalWidth, 100}});
}

void TPvQjArticleTaskPictureItem::GetPresetSizes(TPvQjPresetSizeInfoArray& sizes)
{
    BuildPresetSizes();
    sizes = FPresetSizes;
}

std::uint8_t TPvQjArticleTaskPictureItem::GetSizeKind()
{
    BuildPresetSizes();
    // The first match wins, so with the default limits a 240 by 240 original shown at full size
    // reports kind 0, not 3.
    for (const auto& p : FPresetSizes)
        if (p.Size.Height == FPicture.Info.Height && p.Size.Width == FPicture.Info.Width)
            return p.Kind;
    return 255;
}

void TPvQjArticleTaskPictureItem::SetSize(std::uint8_t kind, int height, int width)
{
    auto& info = FPicture.Info;
    if (kind == 255) {
        info.Height = height;
        info.Width = width;
    } else if (kind == 3) {
        info.Height = info.OriginalHeight;
        info.Width = info.OriginalWidth;
    } else {
        int h = 0, w = 0;
        KindLimits(kind, h, w);
        const TPvQjPictureSizeRec fit = FitSize(h, w, info.OriginalWidth, info.OriginalHeight);
        info.Height = fit.Height;
        info.Width = fit.Width;
    }
    // The existing attributes are loaded first so that only height and width change and the others
    // survive.
    TPvQjHTMLProperties attributes;
    attributes.Properties = info.Properties;
    attributes.SetIntValue(QStringLiteral("height"), info.Height);
    attributes.SetIntValue(QStringLiteral("width"), info.Width);
    info.Properties = attributes.Properties;
}

void TPvQjArticleTaskPictureItem::SetSizeKind(std::uint8_t kind)
{
    SetSize(kind, 0, 0);
    NotifyChanged();
}

void TPvQjArticleTaskPictureItem::ApplyDefaultSize()
{
    const auto& info = FPicture.Info;
    if (info.OriginalHeight <= 0 || info.OriginalWidth <= 0)
        return;
    std::uint8_t kind = std::uint8_t(std::clamp(Option(QStringLiteral("DefInsertPicSize"), 0), 0, 3));
    // When the condition option is on, a picture whose longer side is below the limit for that
    // side keeps its original size instead of being enlarged: 300 by 200 with the medium limit of
    // 640 wide becomes kind 3.
    if (kind != 3 && Option(QStringLiteral("DefInsertCondition"), 1) != 0) {
        int h = 0, w = 0;
        KindLimits(kind, h, w);
        const bool smaller = info.OriginalWidth < info.OriginalHeight ? info.OriginalHeight < h : info.OriginalWidth < w;
        if (smaller)
            kind = 3;
    }
    SetSize(kind, 0, 0);
}

void TPvQjArticleTaskPictureItem::SetAlignment(std::uint8_t alignment)
{
    auto& props = FPicture.Info.Properties;
    if (alignment == 1) {
        for (auto& p : props)
            if (p.Name == QLatin1String("align"))
                p.Value.clear();
    } else {
        const QString value = alignment == 2 ? QStringLiteral("left") : alignment == 3 ? QStringLiteral("right") : QString();
        TPvQjHTMLProperties attributes;
        attributes.Properties = props;
        attributes.SetValue(QStringLiteral("align"), value);
        props = attributes.Properties;
    }
    NotifyChanged();
}

// The first align attribute decides; later ones of the same name are not looked at.
std::uint8_t TPvQjArticleTaskPictureItem::GetAlignment()
{
    for (const auto& p : FPicture.Info.Properties) {
        if (p.Name != QLatin1String("align"))
            continue;
        if (p.Value == QLatin1String("bottom"))
            return 1;
        if (p.Value == QLatin1String("left"))
            return 2;
        if (p.Value == QLatin1String("right"))
            return 3;
        return 0;
    }
    return 1;
}

TPvQjHTMLPropertiesArray PvQjCleanPictureAttributes(const TPvQjHTMLPropertiesArray& before,
                                                    const TPvQjHTMLPropertiesArray& after)
{
    TPvQjHTMLPropertiesArray kept;
    for (const auto& a : after) {
        const bool empty = a.Value.isEmpty() || a.Value == QLatin1String("0");
        // Names are compared exactly, including their case.
        const bool known = std::any_of(before.begin(), before.end(), [&](const auto& b) { return b.Name == a.Name; });
        if (!empty || known)
            kept.append(a);
    }
    return kept;
}
