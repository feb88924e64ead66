/*
 * Draws the small pictures of the formatting actions in code instead of loading image files. A
 * table maps an action's name to a painter function, and most of these use the shared helpers for
 * letters, aligned lines, lists and indents. PvJFormatGlyph looks the name up, runs the painter on
 * a transparent image and returns it as a pixmap. The helpers set the pen they need themselves, so
 * they can be called in any order.
 */
#include "editor_window/PvJFormatGlyphs.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>

namespace {

// Sizes the image and the alignment lines only. The other helpers and the table use literal
// coordinates for a 16-pixel square, so a new size means changing those as well.
constexpr int kGlyphSize = 16;
const QColor kGlyphInk(0x30, 0x30, 0x30);
const QColor kGlyphAccent(0x2b, 0x6c, 0xb0);

// Text centred in the rectangle, in a font of the given pixel size and styles.
void glyphText(QPainter& p, const QRect& r, const QString& text, int pixels, bool bold = false, bool italic = false,
               bool underline = false, bool strike = false, const QColor& ink = kGlyphInk)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels, not points, keeps the letter within its rectangle whatever the screen's
    // resolution. Qt substitutes another font when this one is not installed.
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, text);
}

// Four lines of text as alignment shows them: 0 left, 1 centre, 2 right, 3 justified.
void glyphLines(QPainter& p, int alignment, int left = 1)
{
    // Unequal widths make the ragged edge visible; justified lines ignore them and all get the
    // full width.
    static const int widths[] = {14, 9, 12, 7};
    p.setPen(kGlyphInk);
    for (int i = 0; i < 4; ++i) {
        const int full = kGlyphSize - 1 - left;
        const int w = alignment == 3 ? full : std::min(widths[i], full);
        // With left at 1 the full width is 14. The second line, 9 wide, then starts at column 1
        // when left-aligned, 3 when centred (1 + 5 / 2) and 6 when right-aligned (15 - 9).
        const int x = alignment == 1 ? left + (full - w) / 2 : alignment == 2 ? kGlyphSize - 1 - w : left;
        const int y = 2 + i * 4;
        p.drawLine(x, y, x + w - 1, y);
    }
}

// Lines with a marker before each of three: dots for bullets, numbers for numbering.
void glyphList(QPainter& p, bool numbered)
{
    p.setPen(kGlyphInk);
    for (int i = 0; i < 3; ++i) {
        // Gives rows 3, 8 and 13; the marker is centred on or next to the row of its line.
        const int y = 3 + i * 5;
        if (numbered)
            glyphText(p, QRect(0, y - 3, 5, 7), QString::number(i + 1), 6);
        else
            p.fillRect(QRect(1, y - 1, 2, 2), kGlyphInk);
        p.setPen(kGlyphInk);
        p.drawLine(6, y, 15, y);
    }
}

void glyphIndent(QPainter& p, bool more)
{
    p.setPen(kGlyphInk);
    for (int i = 0; i < 4; ++i) {
        const int y = 2 + i * 4;
        // The two middle lines start at column 7, which leaves the columns before them free for
        // the arrow.
        p.drawLine(i == 0 || i == 3 ? 1 : 7, y, 15, y);
    }
    QPainterPath arrow;
    // The arrow points right, towards the text, for more indent and is mirrored for less.
    if (more) {
        arrow.moveTo(1, 5);
        arrow.lineTo(5, 8);
        arrow.lineTo(1, 11);
    } else {
        arrow.moveTo(5, 5);
        arrow.lineTo(1, 8);
        arrow.lineTo(5, 11);
    }
    arrow.closeSubpath();
    p.fillPath(arrow, kGlyphAccent);
}

using GlyphPainter = std::function<void(QPainter&)>;

const QHash<QString, GlyphPainter>& glyphPainters()
{
    // Built once, at the first lookup. The keys are compared exactly, including case, so a renamed
    // action loses its picture until its key here is renamed too.
    static const QHash<QString, GlyphPainter> painters = {
        {QStringLiteral("acBold"), [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 16), QStringLiteral("B"), 13, true); }},
        {QStringLiteral("acItalic"),
         [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 16), QStringLiteral("I"), 13, true, true); }},
        {QStringLiteral("acUnderline"),
         [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 16), QStringLiteral("U"), 12, true, false, true); }},
        {QStringLiteral("acStrikeOut"),
         [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 16), QStringLiteral("S"), 13, true, false, false, true); }},
        {QStringLiteral("acSuperScript"),
         [](QPainter& p) {
             // The letter starts three rows down to leave the small digit standing above it; the
             // subscript below reverses this, with the letter at the top and the digit from row 8.
             glyphText(p, QRect(0, 3, 10, 13), QStringLiteral("x"), 12);
             glyphText(p, QRect(9, 0, 7, 8), QStringLiteral("2"), 7, false, false, false, false, kGlyphAccent);
         }},
        {QStringLiteral("acSubScript"),
         [](QPainter& p) {
             glyphText(p, QRect(0, 0, 10, 13), QStringLiteral("x"), 12);
             glyphText(p, QRect(9, 8, 7, 8), QStringLiteral("2"), 7, false, false, false, false, kGlyphAccent);
         }},
        {QStringLiteral("acAllCaps"), [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 16), QStringLiteral("AA"), 9, true); }},
        {QStringLiteral("acIncreaseSize"),
         [](QPainter& p) {
             // The letter is 13 pixels here and 10 in the decrease picture, so the two differ by
             // more than their sign.
             glyphText(p, QRect(0, 2, 11, 14), QStringLiteral("A"), 13);
             glyphText(p, QRect(10, 0, 6, 8), QStringLiteral("+"), 9, true, false, false, false, kGlyphAccent);
         }},
        {QStringLiteral("acDecreaseSize"),
         [](QPainter& p) {
             glyphText(p, QRect(0, 4, 11, 12), QStringLiteral("A"), 10);
             glyphText(p, QRect(10, 0, 6, 8), QStringLiteral("-"), 9, true, false, false, false, kGlyphAccent);
         }},
        {QStringLiteral("acClearFormatting"),
         [](QPainter& p) {
             glyphText(p, QRect(0, 0, 12, 14), QStringLiteral("A"), 12);
             // A red cross over the lower right corner, drawn after the letter so that it lies on
             // top.
             p.setPen(QPen(QColor(0xd0, 0x30, 0x30), 2));
             p.drawLine(9, 9, 15, 15);
             p.drawLine(15, 9, 9, 15);
         }},
        {QStringLiteral("acBullet"), [](QPainter& p) { glyphList(p, false); }},
        {QStringLiteral("acNumbering"), [](QPainter& p) { glyphList(p, true); }},
        {QStringLiteral("acIncreaseIndent"), [](QPainter& p) { glyphIndent(p, true); }},
        {QStringLiteral("acDecreaseIndent"), [](QPainter& p) { glyphIndent(p, false); }},
        {QStringLiteral("acAlignLeft"), [](QPainter& p) { glyphLines(p, 0); }},
        {QStringLiteral("acAlignCenter"), [](QPainter& p) { glyphLines(p, 1); }},
        {QStringLiteral("acAlignRight"), [](QPainter& p) { glyphLines(p, 2); }},
        {QStringLiteral("acAlignJustify"), [](QPainter& p) { glyphLines(p, 3); }},
        // The colour buttons: rows 12 to 15 stay free for the colour bar.
        {QStringLiteral("acChangeFontColor"), [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 12), QStringLiteral("A"), 12, true); }},
        {QStringLiteral("acChangeHighlight"), [](QPainter& p) { glyphText(p, QRect(0, 0, 16, 12), QStringLiteral("ab"), 10); }},
        {QStringLiteral("acFillColor"),
         [](QPainter& p) {
             // A tilted square as an outline only, since the painter has no brush set; the small
             // filled bar beside it stands for the paint. Its lowest point is row 11, clear of the
             // colour bar.
             QPainterPath bucket;
             bucket.moveTo(3, 5);
             bucket.lineTo(8, 1);
             bucket.lineTo(13, 6);
             bucket.lineTo(8, 11);
             bucket.closeSubpath();
             p.setPen(kGlyphInk);
             p.drawPath(bucket);
             p.fillRect(QRect(13, 7, 2, 3), kGlyphAccent);
         }},
    };
    return painters;
}

} // namespace

QPixmap PvJFormatGlyph(const QString& actionName)
{
    const auto it = glyphPainters().constFind(actionName);
    // An unknown name gives a null pixmap, which the caller can test with isNull().
    if (it == glyphPainters().constEnd())
        return QPixmap();
    QImage image(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is drawn.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        it.value()(p);
    }
    // QPixmap needs the GUI application object, so this function must not be called before that
    // exists, for example from a static initialiser.
    return QPixmap::fromImage(image);
}
