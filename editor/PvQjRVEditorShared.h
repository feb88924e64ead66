#pragma once
// Small helpers the rich-text engine's sources share: colour conversion, the format of one character,
// item kinds of formats, the missing-picture placeholder and the picture format detector.
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjRVEditor.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace pvrveditor {

inline const QColor kLinkColor(0, 0, 255); // BGR 16711680
// Process-wide, like the switch it stands for: the last engine to set it wins.
inline bool g_ctrlClickLinks = false;

inline TPvQjImageFormatDetector& Detector()
{
    static TPvQjImageFormatDetector detector;
    return detector;
}

inline QColor FromBGR(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline std::uint32_t ToBGR(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

inline QString CharFontFamily(const QTextCharFormat& f)
{
    const QVariant fams = f.property(QTextFormat::FontFamilies);
    if (fams.isValid() && !fams.toStringList().isEmpty())
        return fams.toStringList().first();
    return f.stringProperty(QTextFormat::FontFamily);
}

// The format of the character at pos (a cursor's charFormat looks one character back).
inline QTextCharFormat FormatOfChar(QTextDocument* doc, int pos)
{
    const QTextBlock b = doc->findBlock(pos);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.contains(pos))
            return f.charFormat();
    }
    return QTextCharFormat();
}

inline bool IsLinkFormat(const QTextCharFormat& f)
{
    return f.boolProperty(PvPropIsLink);
}

inline int ItemKind(const QTextCharFormat& f)
{
    return f.intProperty(PvPropItemKind);
}

inline QImage Placeholder(int width, int height)
{
    QImage image(qMax(width, 8), qMax(height, 8), QImage::Format_RGB32);
    image.fill(QColor(224, 224, 224));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, image.height() - 1, image.width() - 1, 0);
    return image;
}

// A new paragraph at c: like the one it splits, but a page break stays before the first part only.
inline void NewParagraph(QTextCursor& c)
{
    QTextBlockFormat f = c.blockFormat();
    f.clearProperty(QTextFormat::PageBreakPolicy);
    c.insertBlock(f);
}

} // namespace pvrveditor
