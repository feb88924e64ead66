/*
 * Builds small pictures in memory as encoded bytes and reads results back, either through Qt's
 * image readers or through command-line tools run as child processes. Encoding picks a path by
 * format name: GIF, TGA and the metafiles are written byte by byte, while the rest go through Qt's
 * image writer. The tool helpers wait up to two minutes and report failure by their return value,
 * so callers must check for a null, empty or negative result.
 */
#include "photo_editor/PictureFixtures.h"

#include "common/MetafileFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>

#include <cstring>
#include <random>

namespace pvtest {

namespace {

QByteArray targa(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray out(2, '\0');
    out.append(char(2)); // uncompressed true colour
    // These nine zeros cover the colour map fields and the picture's origin, so the size lands at
    // offset 12 and the header comes to 18 bytes.
    out.append(QByteArray(9, '\0'));
    putWord(out, rgb.width());
    putWord(out, rgb.height());
    out.append(char(24));
    out.append(char(0x20)); // rows from the top
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // Targa stores true colour as blue, green, red.
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
        }
    // The version 2 footer, which Qt's reader requires.
    out.append(QByteArray(8, '\0'));
    out.append("TRUEVISION-XFILE.");
    out.append('\0');
    return out;
}

QByteArray enhancedMetafile()
{
    QByteArray out;
    putDword(out, 1);  // header record
    putDword(out, 88); // its size
    for (int i = 0; i < 8; ++i)
        putDword(out, i % 4 < 2 ? 0 : 100); // bounds and frame
    out.append(" EMF");
    putDword(out, 0x10000);
    // The size of the whole file: the 88-byte header plus the 20-byte end record. The next value
    // counts those two records.
    putDword(out, 108);
    putDword(out, 2);
    putWord(out, 1);
    putWord(out, 0);
    while (out.size() < 88)
        out.append('\0');
    putDword(out, 14); // end-of-file record
    putDword(out, 20);
    putDword(out, 0);
    putDword(out, 16);
    putDword(out, 20);
    return out;
}

} // namespace

QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, quadrantColour(x, y, width, height));
    return image;
}

// Halves round down, so with an odd size the middle column or row belongs to the right or bottom:
// at width 5, columns 0 and 1 are left and 2 to 4 are right.
QRgb quadrantColour(int x, int y, int width, int height)
{
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom)
        return right ? qRgb(0, 200, 0) : qRgb(220, 0, 0);
    return right ? qRgb(230, 230, 0) : qRgb(0, 0, 210);
}

// Returns empty bytes when Qt cannot write the format. For "wmf" and "emf" the image plays no part
// in the result.
QByteArray encodePicture(const QImage& image, const char* format)
{
    if (!std::strcmp(format, "gif")) {
        // Threshold dithering takes the nearest colour for each pixel, so flat areas stay flat.
        const QImage indexed = image.format() == QImage::Format_Indexed8
                                   ? image
                                   : image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        return simpleGif(indexed);
    }
    if (!std::strcmp(format, "tga"))
        return targa(image);
    if (!std::strcmp(format, "wmf"))
        return windowsMetafile({}); // an empty drawing
    if (!std::strcmp(format, "emf"))
        return enhancedMetafile();
    const bool cursor = !std::strcmp(format, "cur");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, cursor ? "ico" : format);
    if (!writer.write(image))
        return {};
    // Icon and cursor files share a layout; the type at offset 2 is 1 for an icon and 2 for a
    // cursor.
    if (cursor)
        bytes[2] = 2;
    return bytes;
}

// The image must already be indexed, because its pixel indices are written directly as codes. A
// negative transparentIndex leaves the transparency block out.
QByteArray simpleGif(const QImage& indexed, int transparentIndex)
{
    QByteArray out("GIF89a");
    putWord(out, indexed.width());
    putWord(out, indexed.height());
    out.append(char(0xF7)); // a 256-entry global colour table
    out.append('\0');
    out.append('\0');
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (transparentIndex >= 0) {
        // The explicit length is needed because the literal contains zero bytes.
        out.append("\x21\xF9\x04\x01\x00\x00", 6);
        out.append(char(transparentIndex));
        out.append('\0');
    }
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, indexed.width());
    putWord(out, indexed.height());
    out.append('\0');
    out.append(char(8));

    // Every pixel its own 9-bit code; a clear code before the table would need 10 bits.
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    const auto put = [&](int code) {
        // Codes are packed from the lowest bit up. The opening 256 emits 0x00 and leaves one bit
        // set; a pixel of 5 then makes 1 + (5 << 1) = 11, emitting 0x0B and leaving two bits.
        acc |= quint32(code) << bits;
        bits += 9;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) {
            // After 254 pixels a decoder has added 253 entries, 258 to 510, so codes are still 9
            // bits wide when the clear arrives.
            if (sinceClear == 254) {
                put(256);
                sinceClear = 0;
            }
            put(indexed.pixelIndex(x, y));
            ++sinceClear;
        }
    put(257);
    if (bits > 0)
        data.append(char(acc & 0xFF));
    // A block's length must fit in one byte: 600 bytes become blocks of 255, 255 and 90. The zero
    // after the loop ends the list.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(';');
    return out;
}

// colourCount must be from 1 to 256. The factor 53 is odd, so red alone keeps all the table's
// colours distinct.
QImage noisyIndexed(int width, int height, int colourCount, unsigned seed)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colourCount; ++i)
        table.append(qRgb((i * 53) % 256, (i * 97) % 256, (i * 31 + 7) % 256));
    image.setColorTable(table);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, colourCount - 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            // Runs and repeats as well as noise, so that long codes get made.
            image.setPixel(x, y, (x / 7 + y) % 3 == 0 ? (x + y) % colourCount : pick(random));
    return image;
}

// Gives a null image when the bytes cannot be read as the format.
QImage decode(const QByteArray& bytes, const char* format)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).read();
}

QByteArray formatOf(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

// Null means the tool did not start, timed out, crashed or exited above 1; a successful run
// without output gives an empty but non-null array, so test with isNull.
QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    QByteArray out = process.readAllStandardOutput();
    out.append(process.readAllStandardError());
    return process.exitCode() <= 1 ? (out.isNull() ? QByteArray("") : out) : QByteArray();
}

QString identify(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h\\n"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    // A picture with several frames prints one line per frame; only the first is kept.
    QString seen = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    // Bitmaps are named by their header version ("BMP3"); the kind is what matters here.
    if (seen.startsWith(QLatin1String("BMP")))
        seen = QStringLiteral("BMP") + seen.mid(seen.indexOf(QLatin1Char(' ')));
    return seen;
}

// The tool exits with 1 when the pictures merely differ, so only higher codes are errors. It
// prints the count on standard error, and text that is not a whole number also gives -1.
qint64 differingPixels(const QString& a, const QString& b, int fuzzPercent)
{
    QProcess process;
    process.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                              QString::number(fuzzPercent) + QLatin1Char('%'), a, b,
                                              QStringLiteral("null:")});
    if (!process.waitForFinished(120000) || process.exitCode() > 1)
        return -1;
    bool ok = false;
    const qint64 n = QString::fromUtf8(process.readAllStandardError()).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace pvtest
