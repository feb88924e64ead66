/*
 * Turns file bytes into text and text into bytes, writes files whole and paints the top of a
 * document as an image. Both decoders end with the same test for control characters and clear the
 * text on failure. The text helpers agree on "\n" between lines: DocumentText makes them, WrapText
 * adds more, and WithCrLf belongs after both, just before EncodeText makes the bytes a writer
 * takes. For pictures, CopyDocumentTop supplies a document that DrawSnapshot may reformat without
 * touching the source. The functions share no state.
 */
#include "editor/PvQjEditorTextIO.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QtMath>

#include <cerrno>
#include <iconv.h>
#include <unistd.h>

namespace pvtextio {

namespace {

// Whole-buffer conversion through iconv; unconvertible characters become "?" when substitute is set,
// else the conversion fails.
bool Iconv(const char* to, const char* from, const QByteArray& in, QByteArray& out, bool substitute)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    out.clear();
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    // Output is collected in pieces: E2BIG only means this buffer is full, and since iconv has
    // already advanced src and srcLeft, the next round goes on from there.
    char buffer[4096];
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, int(dst - buffer));
        if (r != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // Only sound for UTF-8 input, because the lead byte tells how many bytes to skip. The euro
        // sign E2 82 AC has lead E2, so three bytes give a single "?".
        if (errno == EILSEQ && substitute) {
            // Skip one UTF-8 sequence of the input.
            out.append('?');
            int n = 1;
            const auto lead = static_cast<unsigned char>(*src);
            if (lead >= 0xF0)
                n = 4;
            else if (lead >= 0xE0)
                n = 3;
            else if (lead >= 0xC0)
                n = 2;
            // A sequence cut off by the end of the input must not take srcLeft below zero, which
            // would wrap around as size_t.
            n = int(qMin(size_t(n), srcLeft));
            src += n;
            srcLeft -= size_t(n);
            continue;
        }
        // Reached for an invalid character without substitute, and for an incomplete sequence at
        // the end of the input (EINVAL) in either mode.
        ok = false;
        break;
    }
    iconv_close(cd);
    return ok;
}

bool Decode(QStringConverter::Encoding encoding, const QByteArray& bytes, QString& text)
{
    QStringDecoder decoder(encoding);
    text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // Qt's UTF-16 decoder lets lone surrogates through.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high half followed by a low half is one character, so both are stepped over; a half
        // left on its own fails the text.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

// UTF-16 without a byte-order mark: most characters of Western text have a zero high byte, so one
// side of the byte pairs is mostly zero and the other never is.
int GuessUtf16(const QByteArray& bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2)
        return 0;
    // At most the first 250 pairs are sampled; the size test above guarantees at least one.
    const int pairs = int(qMin<qsizetype>(bytes.size(), 500) / 2);
    int zeroEven = 0, zeroOdd = 0;
    for (int i = 0; i < pairs; ++i) {
        zeroEven += bytes[2 * i] == 0;
        zeroOdd += bytes[2 * i + 1] == 0;
    }
    // A quarter of the pairs must have a zero on one side and none on the other. The bytes 48 00
    // 69 00 give 2 pairs, zeroOdd 2 and zeroEven 0, hence 1. Plain ASCII has no zero bytes and
    // gives 0.
    if (zeroOdd * 4 >= pairs && zeroEven == 0)
        return 1; // little-endian
    if (zeroEven * 4 >= pairs && zeroOdd == 0)
        return 2;
    return 0;
}

bool IsText(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            return false;
    }
    return true;
}

} // namespace

bool DecodeText(const QByteArray& bytes, QString& text)
{
    // The order matters: the UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 mark FF
    // FE, so it is tested first. Marks holding zero bytes need an explicit length, or the literal
    // would end at the first zero.
    bool ok = false;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        ok = Decode(QStringConverter::Utf8, bytes.mid(3), text);
    else if (bytes.startsWith(QByteArray("\xFF\xFE\0\0", 4)))
        ok = Decode(QStringConverter::Utf32LE, bytes.mid(4), text);
    else if (bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        ok = Decode(QStringConverter::Utf32BE, bytes.mid(4), text);
    else if (bytes.startsWith("\xFF\xFE"))
        ok = bytes.size() % 2 == 0 && Decode(QStringConverter::Utf16LE, bytes.mid(2), text);
    else if (bytes.startsWith("\xFE\xFF"))
        ok = bytes.size() % 2 == 0 && Decode(QStringConverter::Utf16BE, bytes.mid(2), text);
    else if (const int utf16 = GuessUtf16(bytes))
        ok = Decode(utf16 == 1 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, bytes, text);
    else if (Decode(QStringConverter::Utf8, bytes, text))
        ok = true;
    else {
        // Last resort, since a single-byte set accepts nearly everything and would turn valid
        // UTF-8 into wrong characters if it were tried earlier.
        QByteArray utf8;
        ok = Iconv("UTF-8", "WINDOWS-1252", bytes, utf8, false) && Decode(QStringConverter::Utf8, utf8, text);
    }
    // Half-decoded text never reaches the caller: any failure leaves text empty.
    if (!ok || !IsText(text)) {
        text.clear();
        return false;
    }
    return true;
}

bool DecodeTextAs(const QByteArray& bytes, const QByteArray& charset, QString& text)
{
    QByteArray utf8;
    text.clear();
    if (charset.isEmpty() || !Iconv("UTF-8", charset.constData(), bytes, utf8, false) ||
        !Decode(QStringConverter::Utf8, utf8, text) || !IsText(text)) {
        text.clear();
        return false;
    }
    return true;
}

QString DocumentText(const QTextDocument* doc)
{
    QStringList lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QString line = b.text();
        // Pictures and other inline objects occupy one replacement character each in the block's
        // text.
        line.remove(QChar::ObjectReplacementCharacter);
        line.replace(QChar::Nbsp, u' ');
        // A line break inside a paragraph is stored as U+2028, so one block can yield several
        // lines.
        line.replace(QChar::LineSeparator, u'\n');
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString WrapText(const QString& text, int columns)
{
    QStringList out;
    for (QStringView line : QStringView(text).split(u'\n')) {
        while (line.size() > columns) {
            // A space right at the limit lets the full width be used. With columns 5, "hello big
            // world" is cut at 5, then "big world" at 3, giving "hello", "big" and "world".
            qsizetype at = line.at(columns) == u' ' ? columns : line.left(columns).lastIndexOf(u' ');
            // No usable space within the limit: a space at index 0 would only produce an empty
            // line. The cut moves to the next space beyond the limit, or the rest stays whole.
            if (at <= 0) {
                at = line.indexOf(u' ', columns);
                if (at < 0)
                    break;
            }
            out.append(line.left(at).toString());
            // The space at the cut is dropped, so the line gets shorter on every pass and the loop
            // ends.
            line = line.mid(at + 1);
        }
        out.append(line.toString());
    }
    return out.join(u'\n');
}

QString WithCrLf(const QString& text)
{
    QString out = text;
    // Expects bare "\n" line ends; an existing "\r\n" would become "\r\r\n". "a\nb" becomes
    // "a\r\nb\r\n".
    out.replace(u'\n', QStringLiteral("\r\n"));
    return out + QStringLiteral("\r\n");
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8Bom)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QByteArray out;
    // Goes through UTF-8 because the substitution in Iconv skips by UTF-8 sequence; a character
    // outside the BMP thus becomes one "?", not two.
    Iconv("WINDOWS-1252", "UTF-8", text.toUtf8(), out, true);
    return out;
}

bool WriteFileReplacing(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    // Without this, QSaveFile could write straight into the existing file when no temporary file
    // can be made, and a failed write would then damage it.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool WriteNewFile(const QString& fileName, const QByteArray& bytes)
{
    // Only a quick way out; the link below is what holds when the file appears after this test.
    if (QFileInfo::exists(fileName))
        return false;
    const QFileInfo target(fileName);
    // The temporary file sits in the target's folder because a hard link cannot cross file
    // systems. Its own name is removed on destruction, while the linked name keeps the data.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    // The link is made while the file is still open, so buffered bytes must be flushed first.
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    // A hard link is made only where no file is, so nothing is ever replaced.
    return ::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(fileName).constData()) == 0;
}

namespace {
// Shrinks the pictures of block wider than available to that width, keeping their proportions.
void ShrinkSnapshotPictures(QTextDocument* doc, const QTextBlock& block, int available)
{
    // Positions first: changing a format splits the walked runs.
    QList<int> positions;
    // Neighbouring pictures of equal format form one run, so each character of the run is recorded
    // as a picture of its own.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            for (int i = 0; i < it.fragment().length(); ++i)
                positions.append(it.fragment().position() + i);
    for (const int pos : positions) {
        QTextCursor c(doc);
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        QTextImageFormat f = c.charFormat().toImageFormat();
        const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        const QSize own = resource.typeId() == QMetaType::QPixmap ? resource.value<QPixmap>().size()
                                                                  : resource.value<QImage>().size();
        // Without a loaded image there is no size to scale from, and the division below would be
        // by zero.
        if (own.width() <= 0)
            continue;
        const double shown = f.width() > 0 ? f.width() : own.width();
        if (shown <= available)
            continue;
        f.setWidth(available);
        // The height follows the image's own proportions and replaces any height set in the
        // format: 800 by 600 with 380 available becomes 380 by 285.
        f.setHeight(qRound(double(own.height()) * available / own.width()));
        c.setCharFormat(f);
    }
}
} // namespace

QTextDocument* CopyDocumentTop(const QTextDocument* source, int reach)
{
    // The copy ends with a block of the root frame, so no table is cut.
    const int last = source->characterCount() - 1;
    QTextBlock block = source->findBlock(qBound(0, reach, last));
    // Moves on past blocks inside tables and other frames; if none follows in the root frame, it
    // stops at the last block.
    while (block.isValid() && block.next().isValid() && source->frameAt(block.position()) != source->rootFrame())
        block = block.next();
    // A block's length counts its closing separator, which is left out: position 10 with length 6
    // ends at 15.
    const int end = block.isValid() ? qMin(block.position() + block.length() - 1, last) : last;
    // Has no parent, so the caller owns the copy and must delete it.
    auto* copy = new QTextDocument;
    copy->setDefaultFont(source->defaultFont());
    copy->setDefaultTextOption(source->defaultTextOption());
    copy->setIndentWidth(source->indentWidth());
    copy->setDefaultStyleSheet(source->defaultStyleSheet());
    copy->setResourceProvider(source->resourceProvider());
    // The cursor needs a non-const document but only selects, from the start up to end; source
    // stays unchanged.
    QTextCursor part(const_cast<QTextDocument*>(source));
    part.setPosition(end, QTextCursor::KeepAnchor);
    QTextCursor(copy).insertFragment(part.selection());
    copy->rootFrame()->setFrameFormat(source->rootFrame()->frameFormat());
    // The formats carry only picture names, so the images are registered in the copy under the
    // same names for ShrinkSnapshotPictures and the painting to find.
    for (const QTextFormat& f : copy->allFormats())
        if (f.isImageFormat()) {
            const QUrl name(f.toImageFormat().name());
            copy->addResource(QTextDocument::ImageResource, name, source->resource(QTextDocument::ImageResource, name));
        }
    return copy;
}

QImage DrawSnapshot(QTextDocument* doc, int width, int maxHeight, bool* shownWhole)
{
    const int available = width - 2 * SnapshotMargin;
    if (available <= 0)
        return {};
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setLeftMargin(SnapshotMargin);
    root.setRightMargin(SnapshotMargin);
    root.setTopMargin(SnapshotMargin);
    root.setBottomMargin(0);
    doc->rootFrame()->setFrameFormat(root);
    // Pictures shrink before the layout is asked for anything, so the measured heights already fit
    // the final sizes.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        ShrinkSnapshotPictures(doc, b, available);
    doc->setTextWidth(width);

    // The layout is made lazily: a capped picture lays out only the blocks down to the cap.
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    bool capped = false;
    // Asking for a block's rectangle lays the document out that far. The 20 is the space below the
    // text: with maxHeight 8192, a block ending at 8180 already caps the picture.
    for (QTextBlock b = doc->begin(); maxHeight > 0 && b.isValid() && !capped; b = b.next())
        capped = layout->blockBoundingRect(b).bottom() + 20 > maxHeight;
    if (shownWhole) {
        // Whole when a laid-out block starts below the picture: nothing after it is drawn.
        bool below = false;
        for (QTextBlock b = doc->begin(); capped && b.isValid() && !below; b = b.next())
            below = layout->blockBoundingRect(b).top() >= maxHeight;
        *shownWhole = below;
    }
    // A capped picture must not ask for doc->size(), which would finish the layout of the whole
    // document.
    int height = capped ? maxHeight : qCeil(doc->size().height()) + 20;
    if (maxHeight > 0 && height > maxHeight)
        height = maxHeight;
    QImage image(width, height, QImage::Format_RGB32);
    // Null when the image cannot be allocated.
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    doc->drawContents(&painter, QRectF(0, 0, width, height));
    return image;
}

} // namespace pvtextio
