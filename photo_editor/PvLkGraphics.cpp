/*
 * Recognises pictures by their content, decodes them, and fits, resizes, frames or combines them
 * before encoding them again. The usual path runs from a whole stream or file in memory through
 * detect() and load() to a QImage, then through encode() to bytes that replace the stream's
 * content or go into a new file. A PictureFormat travels along that path and decides which decoder
 * and encoder are used. Windows metafiles take a side path: their records are checked first, then
 * drawn by libwmf onto a bitmap. The text cards, picture stacks and border effects at the end
 * share the same loading and writing helpers. Streams must be seekable, because each step starts
 * reading from position 0.
 */
#include "photo_editor/PvLkGraphics.h"

#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkGifEncoder.h"
#include "photo_editor/PvLkImaging.h"
#include "photo_editor/PvLkJpeg2000.h"
#include "photo_editor/PvLkPcx.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <fontconfig/fontconfig.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Fitting and resizing run one at a time across the process.
std::recursive_mutex g_libraryLock;

// The tag separates what Qt's reader name cannot: Ico and Cur both read as "ico", and Pxm covers
// "pbm", "pgm" and "ppm". Callers get the numbers from describe(), not from the position in this
// list.
enum class Format { None, Tiff, Gif, Jpeg, Pcx, Bmp, Ico, Cur, Png, Wmf, Emf, Tga, Pxm, Jp2, J2k };

// A default-constructed value means the content was not recognised. An empty reader means Qt is
// not asked to decode the format: load() then uses its own decoder, or gives a null picture when
// there is none, as for metafiles.
struct PictureFormat {
    Format format = Format::None;
    QByteArray reader; // Qt's name of the format
    QString ext;       // its first extension, upper case
};

// These two serve both as entries of detect()'s table and as the forced outputs of
// ResizeImageStream, so their reader names must be valid for reading and for writing.
const PictureFormat kBmp{Format::Bmp, "bmp", QStringLiteral("BMP")};
const PictureFormat kPng{Format::Png, "png", QStringLiteral("PNG")};

// Little-endian 16-bit value. The caller must have checked that at + 1 lies inside the bytes. The
// uchar casts matter where char is signed: the bytes 00 80 must give 0x8000, not a sign-extended
// negative number.
quint16 word(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// Two little-endian words, the low one first: the bytes D7 CD C6 9A give 0x9AC6CDD7. Four bytes
// from the offset on must exist, which the callers check.
quint32 dword(const QByteArray& b, int at)
{
    return quint32(word(b, at)) | (quint32(word(b, at + 2)) << 16);
}

bool isWmf(const QByteArray& head)
{
    if (head.size() >= 4 && dword(head, 0) == 0x9AC6CDD7u) // placeable header
        return true;
    // Without the placeable header the start is weak evidence, so three words must agree: the
    // type, a header length of 9 words and one of two version numbers. The size test comes first
    // because word() does no checking of its own.
    return head.size() >= 6 && (word(head, 0) == 1 || word(head, 0) == 2) && word(head, 2) == 9 &&
           (word(head, 4) == 0x0100 || word(head, 4) == 0x0300);
}

bool isEmf(const QByteArray& head)
{
    // The signature occupies bytes 40 to 43, hence the minimum of 44 bytes. It includes a leading
    // space, and the first record's type must be 1 as well.
    return head.size() >= 44 && dword(head, 0) == 1 && head.mid(40, 4) == " EMF";
}

// The format found in the content of an open device, read from its start; the device is left at its start.
PictureFormat detect(QIODevice* device)
{
    // A sequential device such as a socket fails seek(0) and so counts as unrecognised, like a
    // null or closed one.
    if (!device || !device->isOpen() || !device->isReadable() || !device->seek(0))
        return {};
    const QByteArray head = device->peek(128);
    // The formats that Qt is not used for are tested before Qt is asked, so an installed Qt plugin
    // that also claims one of them cannot change the result. A stream shorter than 128 bytes just
    // gives a shorter head.
    if (isWmf(head))
        return {Format::Wmf, {}, QStringLiteral("WMF")};
    if (isEmf(head))
        return {Format::Emf, {}, QStringLiteral("EMF")};
    if (pv::isJp2(head))
        return {Format::Jp2, {}, QStringLiteral("JP2")};
    if (pv::isJ2k(head))
        return {Format::J2k, {}, QStringLiteral("J2K")};
    if (pv::isPcx(head))
        return {Format::Pcx, {}, QStringLiteral("PCX")};
    QByteArray name = QImageReader::imageFormat(device);
    device->seek(0);
    // Both formats can start alike. A TGA beginning 00 00 02 00 00 00 reads as an icon directory
    // with reserved word 0, type 2 and 0 entries. When the TGA reader refuses it too, the name
    // becomes empty and the content ends as unrecognised.
    if (name == "ico" && head.size() >= 6 && word(head, 4) == 0) {
        // An icon directory without entries is the start of an uncompressed TGA picture.
        name = QImageReader(device, "tga").canRead() ? QByteArray("tga") : QByteArray();
        device->seek(0);
    }
    // The reader name is the key searched for here and later the plugin name given to QImageReader
    // and QImageWriter. The three Pxm rows share a tag but keep their own extension, so a grey map
    // is reported as PGM.
    static const PictureFormat known[] = {
        {Format::Tiff, "tiff", QStringLiteral("TIF")}, {Format::Gif, "gif", QStringLiteral("GIF")},
        {Format::Jpeg, "jpeg", QStringLiteral("JPG")}, kBmp, kPng,
        {Format::Tga, "tga", QStringLiteral("TGA")},   {Format::Pxm, "pbm", QStringLiteral("PBM")},
        {Format::Pxm, "pgm", QStringLiteral("PGM")},   {Format::Pxm, "ppm", QStringLiteral("PPM")},
    };
    if (name == "ico") {
        // One reader serves both; the resource type tells a cursor from an icon.
        if (head.size() >= 4 && word(head, 2) == 2)
            return {Format::Cur, "ico", QStringLiteral("CUR")};
        return {Format::Ico, "ico", QStringLiteral("ICO")};
    }
    for (const PictureFormat& f : known)
        if (f.reader == name)
            return f;
    // Qt may know further formats, for example xpm, but a name missing from the table counts as
    // unrecognised, and none of the methods that rely on this function will load it.
    return {};
}

// The format's code and description as callers show them.
std::pair<int, QString> describe(Format format)
{
    // The codes are written out one by one, so reordering the enum does not change what callers
    // receive. An unrecognised picture gives 0 and a null text, and formatName() turns that into
    // an empty name.
    switch (format) {
    case Format::Tiff: return {1, QStringLiteral("TIFF Bitmap")};
    case Format::Gif: return {2, QStringLiteral("CompuServe Bitmap")};
    case Format::Jpeg: return {3, QStringLiteral("JPEG Bitmap")};
    case Format::Pcx: return {4, QStringLiteral("PCX Bitmap")};
    case Format::Bmp: return {5, QStringLiteral("Windows Bitmap")};
    case Format::Ico: return {6, QStringLiteral("Windows Icon")};
    case Format::Cur: return {7, QStringLiteral("Windows Cursor")};
    case Format::Png: return {8, QStringLiteral("Portable Network Graphics")};
    case Format::Wmf: return {9, QStringLiteral("Windows Metafile")};
    case Format::Emf: return {10, QStringLiteral("Enhanced Windows Metafile")};
    case Format::Tga: return {11, QStringLiteral("Targa Bitmap")};
    case Format::Pxm: return {12, QStringLiteral("Portable Pixmap, GrayMap, BitMap")};
    case Format::Jp2: return {13, QStringLiteral("JPEG2000")};
    case Format::J2k: return {14, QStringLiteral("JPEG2000 Code Stream")};
    case Format::None: break;
    }
    return {0, QString()};
}

QString formatName(const PictureFormat& format)
{
    // Gives for example "JPEG Bitmap (JPG)". ChangePhoto looks for "GIF" in this text, and for a
    // GIF that word comes from the extension in brackets, as the description says "CompuServe
    // Bitmap".
    const QString description = describe(format.format).second;
    return description.isEmpty() ? QString() : description + QStringLiteral(" (") + format.ext + QLatin1Char(')');
}

PictureFormat detect(QByteArray& bytes)
{
    // The parameter is a non-const reference because QBuffer works on the caller's array through a
    // pointer. Opened read-only, the buffer leaves the bytes as they are.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return detect(&buffer);
}

QByteArray readWhole(QIODevice* stream)
{
    // A stream that cannot be read gives the same empty result as a stream without content.
    // Callers need not tell them apart: detect() finds no format in empty bytes, and load() then
    // returns a null picture.
    if (!stream || !stream->isOpen() || !stream->isReadable() || !stream->seek(0))
        return {};
    QByteArray bytes = stream->readAll();
    stream->seek(0);
    return bytes;
}

QImage load(QByteArray& bytes, const PictureFormat& format)
{
    // The format must come from detect() on these same bytes. Passing its reader name to
    // QImageReader keeps Qt from guessing again, which matters for the TGA pictures that look like
    // empty icon directories. A decoding failure shows as a null picture.
    if (format.format == Format::Jp2 || format.format == Format::J2k)
        return pv::decodeJpeg2000(bytes);
    if (format.format == Format::Pcx)
        return pv::decodePcx(bytes);
    if (format.reader.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format.reader);
    return reader.read();
}

// Uncompressed TGA, rows from the top (24-bit, 32-bit with alpha): Qt reads TGA but does not write it.
QByteArray encodeTga(const QImage& image)
{
    // The header stores width and height in 16 bits each, so 65535 is the largest side that can be
    // described.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return {};
    // Asked before the conversion, because an ARGB32 picture reports an alpha channel whatever the
    // source had, and every picture would then be written with 32 bits.
    const bool alpha = image.hasAlphaChannel();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The zeros that stay mean no identification text, no colour map and an origin of 0, 0. Sizes
    // go low byte first: a width of 300 is 0x012C and is stored as 2C 01.
    QByteArray bytes(18, '\0');
    bytes[2] = 2; // true colour
    bytes[12] = char(argb.width() & 0xFF);
    bytes[13] = char(argb.width() >> 8);
    bytes[14] = char(argb.height() & 0xFF);
    bytes[15] = char(argb.height() >> 8);
    bytes[16] = char(alpha ? 32 : 24);
    bytes[17] = char(alpha ? 0x28 : 0x20); // top-left origin, alpha bits
    // The size is computed in qsizetype, since width times height times 4 can pass the range of
    // int. The last 26 bytes are the footer: 8 zeros, 17 characters of signature and a closing
    // zero. For 24-bit output the reserve is larger than needed, which costs only memory.
    bytes.reserve(18 + qsizetype(argb.width()) * argb.height() * 4 + 26);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Bytes go out as blue, green, red, alpha. Taking them with qBlue() and its
            // companions, not by copying the row's memory, gives this order on any byte order of
            // the machine. For 24-bit output the fourth byte is left off.
            const char px[4] = {char(qBlue(row[x])), char(qGreen(row[x])), char(qRed(row[x])), char(qAlpha(row[x]))};
            bytes.append(px, alpha ? 4 : 3);
        }
    }
    // The version 2 footer, which readers use to tell TGA from other data.
    bytes.append(QByteArray(8, '\0'));
    bytes.append("TRUEVISION-XFILE.");
    bytes.append('\0');
    return bytes;
}

// The picture in the given format; empty when it cannot be written in it.
QByteArray encode(const QImage& image, const PictureFormat& format)
{
    // Formats with an encoder of their own are handled in the switch and may come with an empty
    // reader name, as writePictureAs() passes them. Those that reach the default branch go to
    // QImageWriter and need the name filled in.
    switch (format.format) {
    case Format::None:
    case Format::Wmf:
    case Format::Emf:
        return {};
    case Format::Tga:
        return encodeTga(image);
    case Format::Pcx:
        return pv::encodePcx(image);
    case Format::Jp2:
    case Format::J2k:
        return pv::encodeJpeg2000(image, format.format == Format::J2k);
    case Format::Gif:
        return pv::encodeGif(image);
    default:
        break;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.reader);
    if (!writer.write(image))
        return {};
    // Icon and cursor files share a layout: 6 bytes of header, then 16 bytes per image. Bytes 4 to
    // 7 of an entry hold planes and bit depth in an icon but the hot spot in a cursor, so an entry
    // with 1 plane and 32 bits would otherwise read as a hot spot at 1, 32. The loop also stops
    // where an entry would pass the end of the bytes.
    if (format.format == Format::Cur && bytes.size() >= 6) {
        // The icon writer's output as a cursor: resource type 2, hot spots at the top left.
        bytes[2] = 2;
        for (int i = 0, n = word(bytes, 4); i < n && 6 + 16 * i + 8 <= bytes.size(); ++i)
            bytes.replace(6 + 16 * i + 4, 4, QByteArray(4, '\0'));
    }
    return bytes;
}

// Only memory buffers and file devices can be cut to nothing here; another kind of device, or a
// null one, ends in the exception. On return the position is 0, so the next write begins the new
// content.
void emptyStream(QIODevice* stream)
{
    if (auto* buffer = qobject_cast<QBuffer*>(stream)) {
        buffer->seek(0);
        buffer->buffer().clear();
        buffer->seek(0);
        return;
    }
    if (auto* file = qobject_cast<QFileDevice*>(stream); file && file->resize(0) && file->seek(0))
        return;
    throw pv::Exception(QStringLiteral("The picture stream cannot be emptied."));
}

// The old content is gone before the first new byte is written. Callers therefore finish reading
// and encoding beforehand and pass complete bytes, so that a failure in those steps leaves the
// stream as it was. A short write counts as a failure, and the position ends at 0 for the next
// reader.
void replaceContent(QIODevice* stream, const QByteArray& bytes)
{
    if (!stream || !stream->isWritable())
        throw pv::Exception(QStringLiteral("The picture stream cannot be written."));
    emptyStream(stream);
    if (stream->write(bytes) != bytes.size())
        throw pv::Exception(QStringLiteral("The picture stream cannot be written."));
    stream->seek(0);
}

// Metafiles are drawn at most this many pixels: the size comes from callers and files, the memory from us.
constexpr qint64 kMaxMetafilePixels = 4096LL * 4096;

// What the walk over a metafile's records found. The records must lie inside the bytes and end with the
// end record before the drawing library sees them.
struct WmfLayout {
    // Set only when the walk reaches the end record with every record before it inside the bytes.
    // drawWmf() refuses the file otherwise, before the drawing library has been started.
    bool whole = false;
    int headerAt = 0;        // the standard header, after the placeable one
    // Whole records copied in file order. probeBox() replays them, so that its test rectangle
    // passes through the same coordinate mapping as the file's own drawing.
    QByteArray mapping;      // the mapping records before the first drawing record
    bool framed = false;     // the placeable bounds or the window, in logical units
    int left = 0, top = 0, right = 0, bottom = 0;
    // Byte offsets into the walked bytes, not the values themselves. They stay valid for a copy of
    // those bytes as long as nothing is inserted or removed, which is why limitPensAndFonts()
    // overwrites in place.
    std::vector<int> penWidths, fontHeights; // where these words are in the bytes
};

// Marks the point where walkWmf() stops collecting mapping records. A mapping record after the
// first drawing record belongs to a later part of the picture and must not affect the frame.
bool isDrawingRecord(quint16 function)
{
    static const quint16 drawing[] = {0x0213, 0x0324, 0x0325, 0x0538, 0x041B, 0x061C, 0x0418, 0x0817, 0x081A,
                                      0x0830, 0x0521, 0x0A32, 0x0922, 0x0940, 0x0B23, 0x0B41, 0x0F43, 0x041F,
                                      0x061D, 0x0228, 0x012B, 0x0429, 0x012A, 0x0419, 0x0548, 0x0D33};
    return std::find(std::begin(drawing), std::end(drawing), function) != std::end(drawing);
}

WmfLayout walkWmf(const QByteArray& bytes)
{
    WmfLayout layout;
    int at = 0;
    if (bytes.size() >= 22 && dword(bytes, 0) == 0x9AC6CDD7u) {
        // The bounds are signed, so each word passes through qint16: FFFF means -1, not 65535.
        layout.left = qint16(word(bytes, 6));
        layout.top = qint16(word(bytes, 8));
        layout.right = qint16(word(bytes, 10));
        layout.bottom = qint16(word(bytes, 12));
        // A frame without width or height, or a zero word at offset 14, gives no usable scale.
        // Returning here leaves whole unset, and the file is reported as damaged.
        if (layout.right == layout.left || layout.bottom == layout.top || word(bytes, 14) == 0)
            return layout;
        layout.framed = true;
        at = 22;
    }
    layout.headerAt = at;
    if (bytes.size() < at + 18 || word(bytes, at + 2) != 9)
        return layout;
    at += 18;
    const bool placeable = layout.framed;
    bool drawing = false;
    int orgX = 0, orgY = 0;
    // Each record begins with a 32-bit length and a 16-bit function number, 6 bytes in all, so
    // fewer remaining bytes cannot hold another record.
    while (bytes.size() - at >= 6) {
        const quint32 words = dword(bytes, at);
        // The length counts 16-bit words including the record's own first three. A smaller value
        // would let the walk stand still or read a record within another. The upper limit halves
        // the remaining bytes instead of doubling the length, because a length of 0x80000000
        // doubled in 32 bits is 0 and would pass. After this test, words * 2 fits an int.
        if (words < 3 || words > quint32(bytes.size() - at) / 2)
            return layout;
        const quint16 function = word(bytes, at + 4);
        if (function == 0) {
            layout.whole = true;
            return layout;
        }
        drawing = drawing || isDrawingRecord(function);
        // The length tests make sure the noted word lies inside the record: a pen's width ends at
        // byte 10, which takes 5 words, and a font's height at byte 8, which takes 4.
        if (function == 0x02FA && words >= 5)
            layout.penWidths.push_back(at + 8);
        else if (function == 0x02FB && words >= 4)
            layout.fontHeights.push_back(at + 6);
        static const quint16 mapping[] = {0x0103, 0x020B, 0x020C, 0x020D, 0x020E, 0x020F, 0x0211, 0x0410, 0x0412};
        if (!drawing && std::find(std::begin(mapping), std::end(mapping), function) != std::end(mapping)) {
            layout.mapping.append(bytes.mid(at, int(words * 2)));
            if (!placeable && words >= 5 && (function == 0x020B || function == 0x020C)) {
                // Parameters of these records are stored last one first, so y comes before x. Both
                // are signed.
                const int y = qint16(word(bytes, at + 6)), x = qint16(word(bytes, at + 8));
                if (function == 0x020B) {
                    orgX = x;
                    orgY = y;
                } else {
                    layout.framed = x != 0 && y != 0;
                    layout.right = x;
                    layout.bottom = y;
                }
                layout.left = orgX;
                layout.top = orgY;
            }
        }
        at += int(words * 2);
    }
    if (!placeable && layout.framed) {
        layout.right += layout.left; // the window's extent to its far corner
        layout.bottom += layout.top;
    }
    return layout;
}

// Asks fontconfig for the closest installed font, so a pattern such as "serif:bold:italic" can
// give a file even when no exact match is installed. Both substitution calls have to come before
// FcFontMatch, which expects a completed pattern. An empty result means that no file was found.
QByteArray fontFile(const char* pattern)
{
    QByteArray file;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!wanted)
        return file;
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, wanted, &result)) {
        FcChar8* path = nullptr;
        // The path belongs to the match pattern and becomes invalid when that is destroyed, so it
        // is copied into the byte array first.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(wanted);
    return file;
}

// The drawing library knows the standard PostScript faces by name; each is mapped to the installed font
// that fontconfig offers for it.
struct WmfFonts {
    std::deque<QByteArray> strings; // owners of the texts the lists point at; they never move
    std::vector<wmfMapping> faces;   // ends with an empty entry
    std::vector<char*> folders;      // ends with nullptr

    // For each standard face the constructor stores name, file and folder texts in strings and
    // hands out raw pointers to them. The lists are closed with empty entries because they are
    // passed to the library without a length.
    WmfFonts()
    {
        static const char* const standard[][2] = {
            {"Times-Roman", "serif"},          {"Times-Italic", "serif:italic"},
            {"Times-Bold", "serif:bold"},      {"Times-BoldItalic", "serif:bold:italic"},
            {"Helvetica", "sans-serif"},       {"Helvetica-Oblique", "sans-serif:italic"},
            {"Helvetica-Bold", "sans-serif:bold"}, {"Helvetica-BoldOblique", "sans-serif:bold:italic"},
            {"Courier", "monospace"},          {"Courier-Oblique", "monospace:italic"},
            {"Courier-Bold", "monospace:bold"}, {"Courier-BoldOblique", "monospace:bold:italic"},
            {"Symbol", "symbol"},
        };
        std::vector<std::pair<char*, char*>> found;
        for (const auto& face : standard) {
            const QByteArray file = fontFile(face[1]);
            // A face without a font is left out, not mapped to nothing. With no font at all, faces
            // holds its closing entry alone, and drawWmf() tests for that with size() < 2.
            if (file.isEmpty())
                continue;
            strings.push_back(face[0]);
            // The pointer is taken from the stored element, after the push. data() on a QByteArray
            // whose content is shared makes a private copy, so a pointer taken from the local
            // variable could refer to other memory that is freed earlier.
            char* name = strings.back().data();
            strings.push_back(file);
            found.emplace_back(name, strings.back().data());
            const QByteArray folder = QFileInfo(QString::fromLocal8Bit(file)).absolutePath().toLocal8Bit();
            // Several faces usually come from one folder, so a folder already listed is not added
            // a second time.
            bool known = false;
            for (char* f : folders)
                known = known || folder == f;
            if (!known) {
                strings.push_back(folder);
                folders.push_back(strings.back().data());
            }
        }
        for (const auto& [name, file] : found)
            faces.push_back({name, file, FT_ENCODING_NONE});
        faces.push_back({nullptr, nullptr, FT_ENCODING_NONE});
        folders.push_back(nullptr);
    }
};

const WmfFonts& wmfFonts()
{
    // Built on first use and kept until the process ends, so the pointers given to each WmfSession
    // stay valid. The font lookup is done once, which means that fonts installed later are seen
    // after a restart. C++ makes this first initialisation safe between threads.
    static const WmfFonts fonts;
    return fonts;
}

// The raster device fills ellipses not at all and chords on the wrong side of their chord line; these
// three shapes are drawn as polygons through its polygon filling, which is sound.
void fillArcShape(wmfAPI* api, const wmfDrawArc_t* arc, int kind)
{
    // A polygon of 256 sides strays from a circle of radius r by at most r * (1 - cos(pi / 256)).
    // For a radius of 2048 pixels that is about 0.15 pixel.
    constexpr int kSteps = 256; // points on a whole ellipse: below a pixel off at 4096 pixels
    const double cx = (arc->TL.x + arc->BR.x) / 2.0, cy = (arc->TL.y + arc->BR.y) / 2.0;
    const double rx = (arc->BR.x - arc->TL.x) / 2.0, ry = (arc->BR.y - arc->TL.y) / 2.0;
    double from = 0, sweep = 2 * M_PI;
    // Kind 0 is a whole ellipse, 1 a chord and 2 a pie. The ellipse keeps the full sweep from
    // angle 0 and ignores the start and end points.
    if (kind != 0) {
        // Start and end are relative to the centre; the device turns from start to end by rising angle.
        from = std::atan2(arc->start.y, arc->start.x);
        const double to = std::atan2(arc->end.y, arc->end.x);
        sweep = to - from;
        // atan2 gives angles between -pi and pi, so the difference can be negative although the
        // arc runs forward. From 2.0 to -2.0 the difference is -4.0, and one added turn makes it
        // about 2.28. The small tolerance lets rounding noise around 0 count as equal ends.
        while (sweep <= 1e-9)
            sweep += 2 * M_PI; // equal ends make a whole turn
    }
    std::vector<wmfD_Coord> points;
    // The number of steps follows the sweep: a whole turn takes 256 and a quarter turn 64. The
    // minimum of 2 keeps a very short arc from shrinking to a single line. The loop includes both
    // ends, so there is one point more than there are steps.
    const int steps = std::max(2, int(std::ceil(kSteps * sweep / (2 * M_PI))));
    for (int i = 0; i <= steps; ++i) {
        const double a = from + sweep * i / steps;
        points.push_back({float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))});
    }
    if (kind == 2)
        points.push_back({float(cx), float(cy)}); // a pie's point
    // The polygon only points at the vector's data, so the vector must live until the call
    // returns. With at most 258 points the count fits U16. The straight side of a chord needs no
    // extra point, because a polygon is closed from its last point to its first.
    wmfPolyLine_t polygon{arc->dc, points.data(), static_cast<U16>(points.size())};
    static_cast<wmfFunctionReference*>(api->function_reference)->draw_polygon(api, &polygon);
}

// The library's function table has one entry per shape and passes no shape number, so each of
// these supplies its own.
void drawEllipse(wmfAPI* api, wmfDrawArc_t* arc) { fillArcShape(api, arc, 0); }
void drawChord(wmfAPI* api, wmfDrawArc_t* arc) { fillArcShape(api, arc, 1); }
void drawPie(wmfAPI* api, wmfDrawArc_t* arc) { fillArcShape(api, arc, 2); }

// Pens and fonts no larger than the picture needs: the raster device stamps a pen's square at every
// pixel of a line and renders glyphs whole, so a huge pen or font in a file would take without end.
QByteArray limitPensAndFonts(QByteArray bytes, const WmfLayout& layout, double pixelsPerUnit, int width, int height)
{
    constexpr double kMaxPenPixels = 32;
    const auto put = [&bytes](int at, int value) {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char((value >> 8) & 0xFF);
    };
    // Limits in pixels are turned into the file's logical units. At 0.1 pixel per unit the widest
    // pen is 32 / 0.1 = 320 units, and for a picture 1000 pixels wide and no higher the tallest
    // font is 2 * 1000 / 0.1 = 20000. The clamp keeps both at 1 or more and within a signed word,
    // as they are written back into one.
    const int maxPen = int(std::clamp(kMaxPenPixels / pixelsPerUnit, 1.0, 32767.0));
    const int maxFont = int(std::clamp(2.0 * std::max(width, height) / pixelsPerUnit, 1.0, 32767.0));
    for (int at : layout.penWidths)
        if (word(bytes, at) > maxPen)
            put(at, maxPen);
    // The sign of a font height carries meaning of its own in the file, so only the magnitude is
    // limited: with a limit of 500, -9000 becomes -500.
    for (int at : layout.fontHeights)
        if (const int h = qint16(word(bytes, at)); std::abs(h) > maxFont)
            put(at, h < 0 ? -maxFont : maxFont);
    return bytes;
}

// One use of the drawing library with its raster device.
class WmfSession {
public:
    // The steps depend on their order: create the library object, replace its shape functions,
    // direct its output into m_png, then open the input. Any failure leaves the session in a state
    // that started() or scan() reports, so the constructor does not throw on it.
    WmfSession(const QByteArray& bytes, const WmfFonts& fonts) : m_input(bytes)
    {
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        // The casts are there because the options take non-const pointers. The lists are not
        // copied here, so fonts must outlive the session; the object from wmfFonts() lives until
        // the process ends.
        options.font.ps = const_cast<wmfMapping*>(fonts.faces.data());
        options.fontdirs = const_cast<char**>(fonts.folders.data());
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_FONTMAP | WMF_OPT_FONTDIRS |
                                    WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        // A failed creation can still leave an object behind. It is released here and the pointer
        // cleared, so that started() says no and the destructor does not release it a second time.
        if (wmf_api_create(&m_api, flags, &options) != wmf_E_None) {
            if (m_api)
                wmf_api_destroy(m_api);
            m_api = nullptr;
            return;
        }
        auto* functions = static_cast<wmfFunctionReference*>(m_api->function_reference);
        functions->draw_ellipse = drawEllipse;
        functions->draw_chord = drawChord;
        functions->draw_pie = drawPie;
        // As PNG into a sink of ours: the raster it would hand out directly is never freed.
        wmf_gd_t* device = WMF_GD_GetData(m_api);
        device->type = wmf_gd_png;
        device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
        // The library keeps the address of m_png, and below that of m_input's data. A copied
        // session would hold pointers into the original, which is why copying is deleted.
        device->sink.context = &m_png;
        // A lambda without captures converts to the plain function pointer the sink needs, so the
        // byte array has to arrive through context. Returning length reports that every byte was
        // taken.
        device->sink.function = [](void* context, char* buffer, int length) {
            static_cast<QByteArray*>(context)->append(buffer, length);
            return length;
        };
        // data() gives the session a buffer of its own, so the caller's bytes are not changed even
        // if the library writes into it. The destructor's body runs before the members are
        // destroyed, so the buffer is still there when the library object is released.
        m_open = wmf_mem_open(m_api, reinterpret_cast<unsigned char*>(m_input.data()), long(m_input.size())) ==
                 wmf_E_None;
    }
    ~WmfSession()
    {
        if (m_api)
            wmf_api_destroy(m_api);
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    bool started() const { return m_api != nullptr; }
    // The box of everything drawn, in the library's device units; false when the records cannot be read.
    bool scan(wmfD_Rect& box) { return m_open && wmf_scan(m_api, 0, &box) == wmf_E_None; }
    // Draws into the picture, box stretched to its size; false when the records cannot be drawn.
    bool play(wmfD_Rect box, QImage& picture)
    {
        // The box is the part of device space that is to fill the picture, so a box with other
        // proportions is drawn stretched. drawWmf() scans a session before it plays it.
        wmf_gd_t* device = WMF_GD_GetData(m_api);
        device->bbox = box;
        device->width = unsigned(picture.width());
        device->height = unsigned(picture.height());
        m_png.clear();
        if (wmf_play(m_api, 0, &box) != wmf_E_None)
            return false;
        const QImage drawn = QImage::fromData(m_png, "PNG");
        // A missing or undecodable PNG gives a null image, whose size differs from the picture's,
        // so this one test covers that case as well. The caller's picture is replaced only after
        // it.
        if (drawn.size() != picture.size())
            return false;
        picture = drawn.convertToFormat(QImage::Format_RGB32);
        return true;
    }

private:
    QByteArray m_input; // the library reads from a writable buffer
    QByteArray m_png;
    wmfAPI* m_api = nullptr;
    bool m_open = false;
};

// The scanned box of a rectangle drawn under the file's mapping alone.
bool probeBox(const WmfLayout& layout, const QByteArray& bytes, const WmfFonts& fonts, int left, int top, int right,
              int bottom, wmfD_Rect& box)
{
    // Builds a small metafile from the file's own headers, including a placeable one, its mapping
    // records, one rectangle and an end record. Scanning it tells where the library places those
    // logical coordinates.
    QByteArray probe = bytes.left(layout.headerAt + 18) + layout.mapping;
    const auto put = [&probe](quint32 v) {
        probe.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF)).append(char(v >> 24));
    };
    const auto putWord = [&probe](int v) { probe.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    // Seven words: two for the length, one for the function and four parameters. The parameters go
    // last one first, hence bottom, right, top, left.
    put(7); // the rectangle, then the end record
    putWord(0x041B);
    for (int v : {bottom, right, top, left})
        putWord(v);
    put(3);
    putWord(0);
    // The header's file size and largest record (mapping records are shorter than the rectangle).
    const quint32 words = quint32((probe.size() - layout.headerAt) / 2);
    for (int i = 0; i < 4; ++i) {
        probe[layout.headerAt + 6 + i] = char((words >> (8 * i)) & 0xFF);
        probe[layout.headerAt + 12 + i] = char(i == 0 ? 7 : 0);
    }
    WmfSession session(probe, fonts);
    return session.started() && session.scan(box);
}

// The metafile's frame in device units: its placeable bounds or window under its mapping. The library's
// scan widens a box by the pen; two rectangles of different sizes tell that margin apart.
bool frameBox(const WmfLayout& layout, const QByteArray& bytes, const WmfFonts& fonts, wmfD_Rect& frame)
{
    const auto inRange = [](int v) { return v >= -32768 && v <= 32767; };
    // The corners are written as signed words, so larger values cannot be probed. A side under 2
    // units is refused because its integer half would be 0 and the second rectangle would have no
    // extent. Negative extents are allowed, hence the absolute values.
    if (!layout.framed || !inRange(layout.right) || !inRange(layout.bottom) || std::abs(layout.right - layout.left) < 2 ||
        std::abs(layout.bottom - layout.top) < 2)
        return false;
    const int halfRight = layout.left + (layout.right - layout.left) / 2;
    const int halfBottom = layout.top + (layout.bottom - layout.top) / 2;
    wmfD_Rect whole{}, half{};
    if (!probeBox(layout, bytes, fonts, layout.left, layout.top, layout.right, layout.bottom, whole) ||
        !probeBox(layout, bytes, fonts, layout.left, layout.top, halfRight, halfBottom, half))
        return false;
    // The true fraction is used, not 0.5, because the halving is done in integers: 101 units halve
    // to 50, a fraction of about 0.495.
    const double fx = double(halfRight - layout.left) / (layout.right - layout.left);
    const double fy = double(halfBottom - layout.top) / (layout.bottom - layout.top);
    const double wholeW = whole.BR.x - whole.TL.x, halfW = half.BR.x - half.TL.x;
    const double wholeH = whole.BR.y - whole.TL.y, halfH = half.BR.y - half.TL.y;
    // The pen margin is the same in both scans, so it cancels in their difference. Suppose the
    // whole box is 102 wide and the half box 52: the difference of 50 is half of the real width,
    // 50 / (1 - 0.5) = 100, and the margin is (102 - 100) / 2 = 1 on each side.
    const double marginX = (wholeW - (wholeW - halfW) / (1 - fx)) / 2;
    const double marginY = (wholeH - (wholeH - halfH) / (1 - fy)) / 2;
    frame.TL = {float(whole.TL.x + marginX), float(whole.TL.y + marginY)};
    frame.BR = {float(whole.BR.x - marginX), float(whole.BR.y - marginY)};
    return frame.BR.x > frame.TL.x && frame.BR.y > frame.TL.y;
}

// A Windows metafile drawn stretched onto a white width x height picture through the drawing library's
// raster device (exact colours; its SVG writer rounds colours to named ones). The picture's frame is the
// file's own (placeable bounds or window); without one, the box of what it draws.
QImage drawWmf(const QByteArray& bytes, int width, int height)
{
    // Tested before anything is allocated. The product is taken in 64 bits, since 65536 x 65536
    // would wrap around in 32. Exactly 4096 x 4096 pixels is still allowed.
    if (qint64(width) * height > kMaxMetafilePixels)
        throw pv::Exception(QStringLiteral("A metafile cannot be drawn at %1 x %2 pixels; the most is %3 pixels.")
                                .arg(width)
                                .arg(height)
                                .arg(kMaxMetafilePixels));
    const QString damaged = QStringLiteral("The WMF picture is damaged and cannot be drawn.");
    const WmfLayout layout = walkWmf(bytes);
    // The walk must accept the file before the first WmfSession is made, as the library is to see
    // only records that lie inside the bytes.
    if (!layout.whole)
        throw pv::Exception(damaged);
    const WmfFonts& fonts = wmfFonts();
    if (fonts.faces.size() < 2)
        throw pv::Exception(QStringLiteral("WMF pictures cannot be drawn: no fonts were found."));
    wmfD_Rect box{};
    {
        WmfSession measure(bytes, fonts);
        if (!measure.started())
            throw pv::Exception(QStringLiteral("WMF pictures cannot be drawn: the drawing library did not start."));
        if (!measure.scan(box))
            throw pv::Exception(damaged);
    }
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw pv::Exception(QStringLiteral("There is not enough memory to draw the metafile."));
    picture.fill(Qt::white);
    // A file whose records draw nothing gives a plain white picture, not an error. Written as a
    // negation, the test also catches coordinates that are not numbers, for which each comparison
    // is false.
    if (!(box.BR.x > box.TL.x && box.BR.y > box.TL.y))
        return picture; // nothing drawn
    const bool framed = frameBox(layout, bytes, fonts, box);
    // Without a frame the units are taken as device units, which holds for the usual pixel mapping.
    const double unitsWide = framed ? std::abs(layout.right - layout.left) : box.BR.x - box.TL.x;
    const double unitsHigh = framed ? std::abs(layout.bottom - layout.top) : box.BR.y - box.TL.y;
    // The two axes may be stretched differently, and the larger scale decides the limits. For 1000
    // x 500 units on 800 x 600 pixels the scales are 0.8 and 1.2; with 1.2, no pen passes the
    // limit in either direction.
    WmfSession session(limitPensAndFonts(bytes, layout, std::max(width / unitsWide, height / unitsHigh), width, height),
                       fonts);
    // Limiting pens and fonts can change the extent of what is drawn, so the changed bytes are
    // scanned again. Without a frame this new box is the one that fills the picture.
    wmfD_Rect drawn{};
    if (!session.started() || !session.scan(drawn))
        throw pv::Exception(damaged);
    if (!session.play(framed ? box : drawn, picture))
        throw pv::Exception(damaged);
    return picture;
}

// Delphi's Round: to the nearest integer, halves to even (the default rounding mode).
int roundHalfEven(double value)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A value of 0.5 gives 0, so
    // callers that need at least one pixel have to guard against it.
    return int(std::nearbyint(value));
}

bool isInside(const QString& canonicalFile, const QString& folder)
{
    // A folder that does not exist has an empty canonical path and contains nothing. The slash
    // added before comparing keeps /data/app2/x from counting as inside /data/app. The file's path
    // must already be canonical, or a link could make it look as if it lay elsewhere.
    const QString canonicalFolder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Writes into folder as base + suffix, or base + n + suffix when that is taken; never over a file.
// write(target) must fail when target exists. Empty when nothing could be written.
QString writeToFreeName(const QString& folder, const QString& base, const QString& suffix,
                        const std::function<bool(const QString&)>& write)
{
    const QDir dir(folder);
    // For base "photo" and suffix ".jpg" the names tried are photo.jpg, photo1.jpg, photo2.jpg and
    // so on up to photo9999.jpg.
    for (int n = 0; n < 10000; ++n) {
        const QString target = dir.filePath(n == 0 ? base + suffix : base + QString::number(n) + suffix);
        // exists() follows links and says no for a link whose target is missing, so links are
        // asked for separately to count such a name as taken.
        const auto taken = [&target] {
            const QFileInfo info(target);
            return info.exists() || info.isSymLink();
        };
        if (taken())
            continue;
        if (write(target))
            return target;
        // A failed write has two possible causes. If the name is taken now, someone else created
        // it since the first look and the next number is tried. If it is still free, the folder
        // itself cannot be written, and further names would fail in the same way.
        if (!taken())
            return {};
    }
    return {};
}

bool writeNewFile(const QString& target, const QByteArray& bytes)
{
    QFile file(target);
    // NewOnly makes the creation itself fail when the name exists, so two writers cannot both get
    // it. This is the behaviour writeToFreeName() asks of its callback.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // flush() pushes buffered bytes to the system, so that a full disk shows up here and not
    // unnoticed at closing. The removal below is reached only after this call created the file, so
    // it cannot delete somebody else's.
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    file.close();
    file.remove();
    return false;
}

// Where a copy of a user's file goes: beside it inside the program's own folders, the pictures cache
// otherwise. Empty when the system service gives no folder.
QString folderForCopyOf(const QString& canonical)
{
    pv::IntfPtr<IPvSystemService> service;
    BindSystemService(service);
    if (!service)
        return {};
    QString appData;
    QString appTemp;
    service->GetAppDataFolder(appData);
    service->GetAppTempDir(appTemp);
    QString folder;
    // The path is compared in canonical form, so a link inside the program's folders that leads to
    // a user's file elsewhere is treated by where the file really lies, and its copy goes to the
    // cache.
    if (isInside(canonical, appData) || isInside(canonical, appTemp))
        folder = QFileInfo(canonical).absolutePath();
    else
        service->GetCachePicturesDir(folder);
    return folder;
}

// The size a W x H picture is fitted to: the side that overshoots more in pixels binds; where that
// leaves the other side over its maximum the smaller ratio decides, clamped into the box.
QSize fittedSize(int w, int h, int maxWidth, int maxHeight)
{
    int newWidth, newHeight;
    // For 4000 x 3000 in 800 x 600 the width overshoots by 3200 and the height by 2400, so the
    // width binds: the height is 3000 * 800 / 4000 = 600 and the width 4000 * 600 / 3000 = 800.
    // The second side is computed from the rounded first one, not from the exact ratio.
    if (w - maxWidth > h - maxHeight) {
        newHeight = roundHalfEven(double(h) * maxWidth / w);
        newWidth = roundHalfEven(double(w) * newHeight / h);
    } else {
        newWidth = roundHalfEven(double(w) * maxHeight / h);
        newHeight = roundHalfEven(double(h) * newWidth / w);
    }
    if (newWidth <= maxWidth && newHeight <= maxHeight && newWidth > 0 && newHeight > 0)
        return {newWidth, newHeight};
    // Needed when the side that overshoots less has the tighter ratio. 2000 x 300 in 1000 x 50
    // first gives 1000 x 150, which is too high; the ratio 50 / 300 then gives 333 x 50. It also
    // catches a side rounded to 0: 5000 x 1 in 100 x 100 ends as 100 x 1.
    const double ratio = std::min(double(maxWidth) / w, double(maxHeight) / h);
    return {std::clamp(roundHalfEven(w * ratio), 1, maxWidth), std::clamp(roundHalfEven(h * ratio), 1, maxHeight)};
}

// The fitting of the stream's picture: false when nothing is to be written; out is null for a GIF kept
// as it is (the bytes stay where they are).
bool fitted(int maxWidth, int maxHeight, QIODevice* source, QString& name, bool keepGif, QByteArray& out)
{
    if (maxWidth < 1 || maxHeight < 1)
        return false;
    QByteArray bytes = readWhole(source);
    const PictureFormat format = detect(bytes);
    // True together with a null array means that the original bytes are to be used. The callers
    // test isNull() for this; on the other path out is never empty when the result is true.
    if (keepGif && format.format == Format::Gif) {
        out = QByteArray();
        return true;
    }
    if (format.format == Format::None || format.format == Format::Wmf || format.format == Format::Emf)
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The size is asked from the header alone where Qt can tell it, so a picture that already fits
    // is not decoded at all. Otherwise the picture is decoded once here and kept for the steps
    // below.
    QSize full = format.reader.isEmpty() ? QSize() : QImageReader(&buffer, format.reader).size();
    QImage picture;
    if (!full.isValid()) {
        picture = load(bytes, format);
        full = picture.size();
    }
    if (full.isEmpty())
        return false;
    name = formatName(format);
    const int w = full.width(), h = full.height();
    if (w <= maxWidth && h <= maxHeight) {
        // Only a GIF is written again when it fits.
        if (format.format != Format::Gif)
            return false;
        if (picture.isNull())
            picture = load(bytes, format);
        picture = pv::imaging::resample(picture, w, h, pv::imaging::Filter::Mitchell);
    } else {
        const QSize size = fittedSize(w, h, maxWidth, maxHeight);
        if (picture.isNull()) {
            // The reader that was asked for the size has moved the buffer, so the buffer goes back
            // to the start for a new reader.
            buffer.seek(0);
            QImageReader reader(&buffer, format.reader);
            if (format.format == Format::Jpeg) {
                // A photo may be decoded at 1/2 to 1/8 scale while that stays twice the result.
                for (int f : {8, 4, 2}) {
                    // The largest reduction is tried first. For 4000 x 3000 fitted to 800 x 600 at
                    // least 1600 x 1200 is needed: 1/8 gives 500 x 375 and 1/4 gives 1000 x 750,
                    // both too small, so 1/2 with 2000 x 1500 is taken. The division rounds up, so
                    // 4001 halves to 2001.
                    const QSize scaled((w + f - 1) / f, (h + f - 1) / f);
                    if (scaled.width() >= 2 * size.width() && scaled.height() >= 2 * size.height()) {
                        reader.setScaledSize(scaled);
                        break;
                    }
                }
            }
            picture = reader.read();
        }
        picture = pv::imaging::resample(picture, size.width(), size.height(), pv::imaging::Filter::Mitchell);
    }
    if (picture.isNull())
        return false;
    // The result keeps the format of the source. When that format cannot be written, the bytes are
    // empty and the caller hears that there is nothing to write.
    out = encode(picture, format);
    return !out.isEmpty();
}

} // namespace

void TPvLkGraphics::GetFileFormatExt(const QString& fileName, QString& ext)
{
    // Goes by the content and not by the name. The extension stays empty for a folder, a missing
    // or unreadable file and an unrecognised format; FixFileExtension takes empty as a reason to
    // stop.
    ext.clear();
    if (!QFileInfo(fileName).isFile())
        return;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        ext = detect(&file).ext;
}

void TPvLkGraphics::GetStreamFormatExt(QIODevice* stream, QString& ext)
{
    ext = detect(stream).ext;
}

void TPvLkGraphics::GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width)
{
    // For a path that is not a file the caller's values stay as they were. After this test they
    // start at 0, and 0 x 0 is what an unreadable, unrecognised or metafile picture reports. Note
    // that height comes before width in the parameters.
    if (!QFileInfo(fileName).isFile())
        return;
    height = 0;
    width = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const PictureFormat format = detect(&file);
    if (format.format == Format::Jp2 || format.format == Format::J2k) {
        // These pictures are decoded in full to learn their size. detect() has left the file at
        // its start, so readAll() gives the complete data.
        QByteArray bytes = file.readAll();
        const QImage picture = load(bytes, format);
        height = picture.height();
        width = picture.width();
        return;
    }
    if (format.format == Format::Pcx) {
        const QSize size = pv::pcxSize(file.peek(128));
        height = size.height();
        width = size.width();
        return;
    }
    if (format.reader.isEmpty())
        return;
    QImageReader reader(&file, format.reader);
    QSize size = reader.size();
    if (!size.isValid()) // a reader that cannot tell the size from the header alone
        size = reader.read().size();
    if (size.isValid()) {
        height = size.height();
        width = size.width();
    }
}

bool TPvLkGraphics::FitImageStreamEx(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source,
                                     QString& formatName, QIODevice* dest, bool keepGif)
{
    std::lock_guard lock(g_libraryLock);
    formatName.clear();
    // No exception leaves this method: a stream that cannot be emptied or written gives false,
    // just like a picture with nothing to do. When fitted() says no, dest has not been touched.
    try {
        QByteArray out;
        if (!fitted(maxWidth, maxHeight, source, formatName, keepGif, out))
            return false;
        if (out.isNull())
            out = readWhole(source); // a GIF copied as it is
        // The output is complete in memory before dest is emptied, so source and dest may be the
        // same stream.
        replaceContent(dest, out);
        if (source)
            source->seek(0);
        return true;
    } catch (...) {
        return false;
    }
}

void TPvLkGraphics::FitImageStreamInPlaceEx(std::int32_t maxWidth, std::int32_t maxHeight, QString& formatName,
                                            QIODevice* stream, bool keepGif)
{
    std::lock_guard lock(g_libraryLock);
    formatName.clear();
    QByteArray out;
    // A picture that already fits, or a GIF to be kept, leaves the stream's content as it is.
    // Unlike FitImageStreamEx this method lets exceptions through, so a failed write reaches the
    // caller.
    if (fitted(maxWidth, maxHeight, stream, formatName, keepGif, out) && !out.isNull())
        replaceContent(stream, out);
}

bool TPvLkGraphics::FitImageStream(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source,
                                   QIODevice* dest, bool keepGif)
{
    QString name;
    return FitImageStreamEx(maxWidth, maxHeight, source, name, dest, keepGif);
}

void TPvLkGraphics::FitImageStreamInPlace(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* stream,
                                          bool keepGif)
{
    QString name;
    FitImageStreamInPlaceEx(maxWidth, maxHeight, name, stream, keepGif);
}

void TPvLkGraphics::ResizeImageStream(std::int32_t newWidth, std::int32_t newHeight, QIODevice* stream,
                                      std::uint8_t outputKind, bool keepGif)
{
    std::lock_guard lock(g_libraryLock);
    if (!stream)
        throw pv::Exception(QStringLiteral("No picture stream was given."));
    // Kind 0 keeps the picture's own format, 1 asks for BMP and 2 for PNG. All arguments are
    // checked before the stream is read, so a wrong call changes nothing.
    if (outputKind > 2)
        throw pv::Exception(QStringLiteral("Unknown picture output kind %1.").arg(outputKind));
    if (newWidth < 1 || newHeight < 1)
        throw pv::Exception(QStringLiteral("Invalid picture size %1 x %2.").arg(newWidth).arg(newHeight));
    QByteArray bytes = readWhole(stream);
    PictureFormat format = detect(bytes);
    if (keepGif && format.format == Format::Gif)
        return;
    if (format.format == Format::Emf)
        throw pv::Exception(QStringLiteral("EMF pictures cannot be drawn: there is no EMF renderer on this system."));
    QImage picture;
    if (format.format == Format::Wmf) {
        // Drawn onto a bitmap first, which is then the input format.
        picture = drawWmf(bytes, newWidth, newHeight);
        // encode() has no writer for metafiles, so with kind 0 a drawn WMF goes out as BMP. It was
        // drawn at the requested size already, and the scaling below leaves that size unchanged.
        format = kBmp;
    } else {
        picture = load(bytes, format);
    }
    // Content that cannot be decoded is not reported by an exception: the stream comes back empty.
    // Callers recognise the case by that.
    if (picture.isNull()) {
        emptyStream(stream);
        return;
    }
    const PictureFormat& output = outputKind == 1 ? kBmp : outputKind == 2 ? kPng : format;
    // The proportions are not kept; the picture is stretched to exactly the requested size.
    // Encoding is finished before the stream is touched, so a format that cannot be written leaves
    // the old content in place.
    const QByteArray out =
        encode(picture.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), output);
    if (out.isEmpty())
        throw pv::Exception(QStringLiteral("%1 pictures cannot be written.").arg(output.ext));
    replaceContent(stream, out);
}

// False means that the path is not a file or its content is not recognised. True does not promise
// a new name: fileName changes only when a copy was made, and stays the same when the extension
// was right or no copy could be written.
bool TPvLkGraphics::FixFileExtension(QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return false;
    QString ext;
    GetFileFormatExt(fileName, ext);
    if (ext.isEmpty())
        return false;
    const QString wanted = ext.toLower();
    // Compared with the one extension detect() gives, so JPEG content named photo.jpeg does not
    // match "jpg" and gets a copy named photo.jpg.
    if (info.suffix().toLower() == wanted)
        return true;
    // Only the last extension is replaced: a.b.png holding a JPEG becomes a.b.jpg. A name ending
    // in a dot has an empty suffix, so "photo." is taken whole and loses the dot before the new
    // extension is added.
    QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);

    // The user's file stays as it is: a copy goes beside it only inside the program's own folders.
    const QString canonical = info.canonicalFilePath();
    const QString folder = folderForCopyOf(canonical);
    if (folder.isEmpty())
        return true;
    // QFile::copy refuses to overwrite an existing target, which is what writeToFreeName()
    // requires of its callback.
    const QString copy = writeToFreeName(folder, base, QLatin1Char('.') + wanted,
                                         [&canonical](const QString& target) { return QFile::copy(canonical, target); });
    if (!copy.isEmpty())
        fileName = copy;
    return true;
}

namespace {

// A picture file loaded for an effect (format by content), transparent parts laid on white.
QImage loadForEffect(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage picture = pv::readPictureOf(&file);
    // The effects end in formats or on canvases without transparency, so it is resolved here. A
    // null picture has no alpha channel and is passed on as null for the caller to test.
    return picture.hasAlphaChannel() ? pv::imaging::flatten(picture, 0xFFFFFFFF) : picture;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('/');
}

// The picture as JPEG named by the SHA-1 of its bytes in the folder; the digest.
QString hashedSave(const QImage& picture, const QString& folder)
{
    // The digest is taken from the encoded bytes, not from the pixels. Saving the same bytes again
    // therefore leads to the same file name and replaces the file with identical content instead
    // of adding another.
    QByteArray jpeg = pv::imaging::encodeJpeg(pv::imaging::flatten(picture, 0xFFFFFFFF));
    if (jpeg.isEmpty())
        throw pv::Exception(QStringLiteral("The picture cannot be written as JPEG."));
    pv::IntfPtr<IPvSystemService> service;
    BindSystemService(service);
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    QString digest;
    service->HashStream(&buffer, 2, digest);
    // Written under a temporary name and renamed, so a reader never sees half a picture.
    QSaveFile file(withSlash(folder) + digest + QStringLiteral(".jpg"));
    // The conditions run from left to right: without a digest nothing is opened, and commit() is
    // reached only after a complete write. If it is not reached, QSaveFile drops its temporary
    // file and an older file of that name stays.
    if (digest.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        throw pv::Exception(QStringLiteral("The picture cannot be saved in %1.").arg(folder));
    return digest;
}

int intValue(const pv::TStringList& list, const QString& name)
{
    bool ok = false;
    // A missing name and text that is not a whole number, such as "12px", both give 0. Callers
    // treat 0 as not given: no border, no resizing, or an invalid picture count.
    const int value = list.Values(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

QImage readStream(QIODevice* stream)
{
    return stream ? pv::readPictureOf(stream) : QImage();
}

void writeOut(QIODevice* stream, const QByteArray& bytes)
{
    // Checked before replaceContent() empties the stream, so a picture that could not be encoded
    // leaves the old content there.
    if (bytes.isEmpty())
        throw pv::Exception(QStringLiteral("The picture cannot be written."));
    replaceContent(stream, bytes);
}

// Word-wrapped text from x left to right, starting at y top.
QRect wrappedRect(const QFont& font, const QString& text, int left, int top, int right)
{
    // A painter needs a device to measure text, and a tiny image has the same kind of metrics as
    // the image drawn on later. The wrapping flags and the width must match those of the later
    // drawText() calls, or the lines would break differently and the reserved height would be
    // wrong.
    QImage probe(1, 1, QImage::Format_ARGB32);
    QPainter p(&probe);
    p.setFont(font);
    return p.boundingRect(QRect(left, top, right - left, 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

QColor fromBgr(std::uint32_t bgr)
{
    // Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. The top byte is
    // ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Top picture, the text, the main picture and the bottom picture one below the other on white; PNG,
// or JPEG (jpeg set) when the PNG would pass 2 MiB.
QByteArray composeTextPicture(const QString& text, const QString& fontName, std::int32_t fontSize, const QImage& main,
                              const QImage& top, const QImage& bottom, bool& jpeg)
{
    jpeg = false;
    QFont font(fontName);
    font.setPointSize(std::clamp(fontSize, 1, 500));
    font.setBold(true);
    const QRect textRect = wrappedRect(font, text, 10, 10, 430);
    // Ten pixels above and ten below the text. With a top picture 100 high, text 60 high, a main
    // picture of 300 and a bottom one of 50, the main picture starts at 100 + 80 = 180, the bottom
    // one at 480, and the whole is 530 high. Null pictures have size 0 and simply take no room.
    const int textHeight = textRect.height() + 20;
    // 440 is the text's 420 pixels plus 10 on each side, so the canvas is never narrower than the
    // text block.
    const int textWidth = std::max(top.width(), 440);
    const int width = std::max({main.width(), top.width(), bottom.width(), textWidth});
    const int height = top.height() + textHeight + main.height() + bottom.height();
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        throw pv::Exception(QStringLiteral("There is not enough memory for the picture."));
    out.fill(Qt::white);
    {
        QPainter p(&out);
        p.drawImage(0, 0, top);
        p.setFont(font);
        p.setPen(QColor(0x66, 0x66, 0x66));
        p.drawText(QRect(10, top.height() + 10, 420, textRect.height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   text);
        p.drawImage(0, top.height() + textHeight, main);
        p.drawImage(0, top.height() + textHeight + main.height(), bottom);
    }
    QByteArray bytes = pv::imaging::encodePng(out);
    if (bytes.size() > 0x200000) {
        // Large cards go out as JPEG, lowering the quality while above 5,000,000 bytes.
        jpeg = true;
        int quality = 90;
        bytes = pv::imaging::encodeJpeg(out, quality);
        // Starts at quality 90 and goes down by 10. The loop ends at 50 whatever the size, so the
        // limit is a goal and not a guarantee.
        while (bytes.size() >= 5000001 && quality > 50) {
            quality -= 10;
            bytes = pv::imaging::encodeJpeg(out, quality);
        }
    }
    return bytes;
}

} // namespace

namespace pv {

PictureFormatInfo pictureFormatOf(QIODevice* device)
{
    // An unrecognised or unreadable device gives code 0 with empty texts. The device is left at
    // its start, so it can be read right afterwards.
    const PictureFormat format = detect(device);
    return {describe(format.format).first, formatName(format), format.ext};
}

QImage readPictureOf(QIODevice* device, PictureFormatInfo* info)
{
    imaging::useAllocationLimit();
    QByteArray bytes = readWhole(device);
    const PictureFormat format = detect(bytes);
    // Filled in before decoding and whether or not that succeeds. A caller can thus name a picture
    // that was recognised but gave no image, such as a metafile.
    if (info)
        *info = {describe(format.format).first, formatName(format), format.ext};
    return load(bytes, format);
}

bool writePictureAs(const QImage& image, const QString& fileName)
{
    // Here the name decides the format, the reverse of detect(). An extension not listed below
    // returns false before a file is opened.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    PictureFormat format;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        format = {Format::Jpeg, "jpeg", QStringLiteral("JPG")};
    else if (ext == QLatin1String("gif"))
        format = {Format::Gif, "gif", QStringLiteral("GIF")};
    else if (ext == QLatin1String("bmp"))
        format = kBmp;
    else if (ext == QLatin1String("png"))
        format = kPng;
    else if (ext == QLatin1String("ico"))
        format = {Format::Ico, "ico", QStringLiteral("ICO")};
    else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        format = {Format::Tiff, "tiff", QStringLiteral("TIF")};
    else if (ext == QLatin1String("tga"))
        format = {Format::Tga, {}, QStringLiteral("TGA")};
    else if (ext == QLatin1String("pcx"))
        format = {Format::Pcx, {}, QStringLiteral("PCX")};
    else if (ext == QLatin1String("jp2"))
        format = {Format::Jp2, {}, QStringLiteral("JP2")};
    else if (ext == QLatin1String("j2k"))
        format = {Format::J2k, {}, QStringLiteral("J2K")};
    else
        return false;
    // JPEG goes through the imaging encoder, while encode() would hand it to Qt's writer. The
    // formats listed above with an empty reader name are those that encode() writes with its own
    // encoders.
    const QByteArray bytes =
        format.format == Format::Jpeg ? imaging::encodeJpeg(image) : encode(image, format);
    if (bytes.isEmpty())
        return false;
    // QSaveFile leaves an existing file in place until commit(), so a failed write does not
    // destroy the earlier picture.
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace pv

void TPvLkGraphics::GetBorderStyleList(QStringList& list)
{
    static const char* const names[] = {"None", "Photo Paper", "Instant Photo", "Reflection", "Drop Shadow",
                                        "Rounded Corners", "Solid, 1 pixel", "Solid, 3 pixels"};
    // Gives entries such as "Photo Paper=1", where the number is what ApplyBorderEffect expects as
    // "border". The list, this loop's 8 and the limit of 7 over there must change together.
    // Entries are appended, so what the caller's list already holds stays.
    for (int i = 0; i < 8; ++i)
        list.append(QStringLiteral("%1=%2").arg(QLatin1String(names[i])).arg(i));
}

void TPvLkGraphics::ApplyBorderEffect(QStringList& params, QString& resultFileName)
{
    // The parameters are name=value lines, read and answered in a working list. params is assigned
    // as the last step, so an exception leaves the caller without half of the results.
    pv::TStringList list(params);
    const int kind = intValue(list, QStringLiteral("border"));
    // Missing and non-numeric values arrive as 0 and so end here too. The size reported is the one
    // kept from the last border drawn by this object, as no picture is loaded on this path.
    if (kind <= 0 || kind > 7) {
        // Nothing is drawn: the picture held now is reported and the original stays the result.
        list.SetValue(QStringLiteral("result_width"), QString::number(m_workSize.width()));
        list.SetValue(QStringLiteral("result_height"), QString::number(m_workSize.height()));
        list.SetValue(QStringLiteral("hash"), QString());
        resultFileName = list.Values(QStringLiteral("original_image"));
        params = list.ToStringList();
        return;
    }
    const QString original = list.Values(QStringLiteral("original_image"));
    QImage picture = loadForEffect(original);
    if (picture.isNull())
        throw pv::Exception(QStringLiteral("The picture %1 cannot be read.").arg(original));
    m_loadedWidth = picture.width();
    m_loadedHeight = picture.height();
    const int width = intValue(list, QStringLiteral("width"));
    const int height = intValue(list, QStringLiteral("height"));
    // Resizing needs both sides: a width without a height is ignored, and so is a size the picture
    // already has.
    if (width > 0 && height > 0 && (width != picture.width() || height != picture.height()))
        picture = pv::imaging::resample(picture, width, height, pv::imaging::Filter::Hermite);
    const QSize measured = picture.size(); // read before the picture is handed over
    picture = pv::imaging::applyBorderKind(std::move(picture), kind, measured.width(), measured.height(), false);
    if (picture.isNull())
        throw pv::Exception(QStringLiteral("The border effect cannot be drawn."));
    m_workSize = picture.size();
    list.SetValue(QStringLiteral("result_width"), QString::number(picture.width()));
    list.SetValue(QStringLiteral("result_height"), QString::number(picture.height()));
    const QString folder = list.Values(QStringLiteral("output_folder"));
    const QString digest = hashedSave(picture, folder);
    list.SetValue(QStringLiteral("hash"), digest);
    // Must build the same path as hashedSave(), which returns only the digest.
    resultFileName = withSlash(folder) + digest + QStringLiteral(".jpg");
    params = list.ToStringList();
}

void TPvLkGraphics::StackImageFiles(const QStringList& files, QIODevice* stream, bool limitWidth)
{
    std::lock_guard lock(g_libraryLock);
    std::vector<QImage> layers;
    int width = 0, height = 0;
    for (const QString& name : files) {
        QImage layer = loadForEffect(name);
        if (layer.isNull())
            continue;
        // A layer of 880 x 600 becomes 440 x 300. The fraction is cut off, and the minimum of 1
        // saves very flat pictures: 5000 x 5 would otherwise come out 0 high.
        if (limitWidth && layer.width() > 440)
            layer = pv::imaging::resample(layer, 440, std::max(1, int(std::trunc(440.0 / layer.width() * layer.height()))),
                                          pv::imaging::Filter::Hermite);
        // The first pass finds the canvas, as wide as the widest layer and as high as all of them
        // together; the second draws them from the top down along the left edge. Files that cannot
        // be read are left out, and only when none is left does it fail.
        width = std::max(width, layer.width());
        height += layer.height();
        layers.push_back(layer);
    }
    if (layers.empty())
        throw pv::Exception(QStringLiteral("None of the pictures can be read."));
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        throw pv::Exception(QStringLiteral("There is not enough memory for the pictures."));
    out.fill(Qt::white);
    {
        QPainter p(&out);
        int y = 0;
        for (const QImage& layer : layers) {
            p.drawImage(0, y, layer);
            y += layer.height();
        }
    }
    writeOut(stream, pv::imaging::encodePng(out));
}

void TPvLkGraphics::RenderTextCard(const QString& text, QIODevice* stream, const QString& fontName,
                                   std::int32_t fontSize, std::uint32_t fontColour, const QString& secondText,
                                   QIODevice* secondPicture)
{
    std::lock_guard lock(g_libraryLock);
    QFont font(fontName);
    font.setPointSize(std::clamp(fontSize, 1, 500));
    const QRect first = wrappedRect(font, text, 10, 10, 430);
    int height = first.height() + 20;
    QFont small(fontName);
    small.setPointSize(10);
    QRect second;
    QImage picture;
    int y0 = 0;
    if (!secondText.trimmed().isEmpty()) {
        second = wrappedRect(small, secondText, 45, 0, 430);
        // With a first text 40 high the height is 60 and y0 is 70. A second text 30 high makes the
        // whole 30 + 60 + 20 = 110, with the dividing line at y 60. y0 stays 0 without a second
        // text, and the drawing below uses that as its sign to skip the block, second picture
        // included.
        y0 = height + 10;
        height = second.height() + height + 20;
        picture = readStream(secondPicture);
    }
    QImage out(440, height, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        p.setFont(font);
        p.setPen(fromBgr(fontColour));
        p.drawText(QRect(10, 10, 420, first.height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        if (y0 > 0) {
            p.setPen(QColor(0xE7, 0xE7, 0xE7));
            p.drawLine(10, y0 - 10, 430, y0 - 10);
            p.setFont(small);
            p.setPen(QColor(0x5D, 0x5D, 0x5D));
            p.drawText(QRect(45, y0, 385, height - y0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, secondText);
            if (!picture.isNull())
                p.drawImage(10, y0, picture);
        }
    }
    writeOut(stream, pv::imaging::encodePng(out));
}

void TPvLkGraphics::ComposeTextPicture(const QString& text, const QString& fontName, std::int32_t fontSize,
                                       QIODevice* mainPicture, QIODevice* bottomPicture, QIODevice* topPicture,
                                       QIODevice* output, bool& jpeg)
{
    std::lock_guard lock(g_libraryLock);
    jpeg = false;
    // The helper takes the pictures as main, top, bottom, while this method receives main, bottom,
    // top. All inputs are decoded before the output is emptied, so the output may be one of the
    // input streams.
    const QByteArray bytes =
        composeTextPicture(text, fontName, fontSize, readStream(mainPicture), readStream(topPicture), readStream(bottomPicture), jpeg);
    writeOut(output, bytes);
}

void TPvLkGraphics::AddTextWatermark(const QString& text, const QString& fontName, std::uint8_t& kind, QIODevice* output,
                                     QIODevice* framePicture0, QIODevice* framePicture1, QIODevice* renderedPicture,
                                     std::int32_t textSize)
{
    std::lock_guard lock(g_libraryLock);
    kind = 0;
    const QImage rendered = readStream(renderedPicture);
    // without the entry there is nothing to frame: a card of frames alone would go out as the entry
    if (rendered.isNull())
        throw pv::Exception(QStringLiteral("The rendered picture cannot be read."));
    bool jpeg = false;
    // The first frame picture goes above the text and the second below the rendered one. kind
    // becomes 1 for JPEG only after the bytes were written, so it is still 0 when an exception is
    // thrown.
    const QByteArray bytes =
        composeTextPicture(text, fontName, textSize, rendered, readStream(framePicture0), readStream(framePicture1), jpeg);
    writeOut(output, bytes);
    kind = jpeg ? 1 : 0;
}

void TPvLkGraphics::ResaveWithMatchingExtension(const QString& fileName, QString& newFileName)
{
    std::lock_guard lock(g_libraryLock);
    QFile file(fileName);
    PictureFormat format;
    if (file.open(QIODevice::ReadOnly))
        format = detect(&file);
    // The extensions accepted for each format, each closed by a semicolon. The first one of a row
    // is also the extension given to the copy, so it has to be the preferred one.
    static const std::pair<Format, const char*> kinds[] = {{Format::Gif, "gif;"},
                                                           {Format::Jpeg, "jpg;jpeg;jpe;jif;"},
                                                           {Format::Bmp, "bmp;dib;rle;"},
                                                           {Format::Ico, "ico;"},
                                                           {Format::Png, "png;"}};
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&format](const auto& k) { return k.first == format.format; });
    // Recognised formats outside the table, such as TIFF, fail here as well. So does a file that
    // could not be opened, because its format is then still None.
    if (kind == std::end(kinds))
        throw pv::Exception(QStringLiteral("Unsupported graphic format."));
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (!ext.isEmpty() && QString::fromLatin1(kind->second).contains(ext + QLatin1Char(';'))) {
        newFileName = fileName;
        return;
    }
    // Resaved as a copy under a free name; the user's file is never overwritten or removed.
    QByteArray bytes = file.readAll();
    const QImage picture = load(bytes, format);
    const QString suffix = QLatin1Char('.') + QString::fromLatin1(kind->second).section(QLatin1Char(';'), 0, 0);
    const QByteArray out = format.format == Format::Jpeg ? pv::imaging::encodeJpeg(picture) : encode(picture, format);
    if (picture.isNull() || out.isEmpty())
        throw pv::Exception(QStringLiteral("The picture %1 cannot be read.").arg(fileName));
    // The copy is named pvimg with a number added when the name is taken, not after the original
    // file. newFileName is set only once the copy is completely written.
    const QString folder = folderForCopyOf(QFileInfo(fileName).canonicalFilePath());
    const QString copy = folder.isEmpty() ? QString()
                                          : writeToFreeName(folder, QStringLiteral("pvimg"), suffix,
                                                            [&out](const QString& target) { return writeNewFile(target, out); });
    if (copy.isEmpty())
        throw pv::Exception(QStringLiteral("No copy of %1 can be written.").arg(fileName));
    newFileName = copy;
}

void TPvLkGraphics::CombineImages(QStringList& params)
{
    pv::TStringList list(params);
    const int count = intValue(list, QStringLiteral("image_count"));
    const int height = intValue(list, QStringLiteral("height"));
    if (count < 1 || height < 1)
        throw pv::Exception(QStringLiteral("Invalid picture count %1 or height %2.").arg(count).arg(height));
    // How far each picture slides under the one before. For a height of 400 the sine of 5 degrees
    // gives 34.86, cut to 34, and four times that is 136. Pictures 300 wide then start at 0, 164
    // and 328.
    const int overlap = 4 * int(std::trunc(std::sin(5.0 * M_PI / 180.0) * height));
    struct Layer {
        QImage image;
        int x;
    };
    std::vector<Layer> layers; // bottom first
    int x = 0, direction = 1, tallest = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = list.Values(QStringLiteral("original_image") + QString::number(i + 1));
        QImage picture = loadForEffect(name);
        if (picture.isNull())
            throw pv::Exception(QStringLiteral("The picture %1 cannot be read.").arg(name));
        const int loadedWidth = picture.width();
        picture = pv::imaging::applyBorderKind(picture, 1, picture.width(), picture.height(), false);
        // The tilt alternates between 5 and -5 degrees. Rotation enlarges the picture to hold its
        // corners, so the tallest height is taken afterwards, while the step to the next picture
        // uses the width before border and rotation.
        picture = picture.transformed(QTransform().rotate(direction * 5.0), Qt::SmoothTransformation);
        direction = -direction;
        tallest = std::max(tallest, picture.height());
        layers.insert(layers.begin(), {picture, x}); // earlier pictures lie on top
        x += loadedWidth - overlap;
    }
    int left = 0, right = 0;
    for (const Layer& l : layers) {
        // x can go below 0 when a picture is narrower than the overlap: at 100 wide with an
        // overlap of 136 the next one starts at -36. Subtracting the smallest x while drawing
        // moves everything back onto the canvas.
        left = std::min(left, l.x);
        right = std::max(right, l.x + l.image.width());
    }
    QImage merged(right - left, tallest, QImage::Format_ARGB32);
    if (merged.isNull())
        throw pv::Exception(QStringLiteral("There is not enough memory for the pictures."));
    merged.fill(Qt::transparent);
    {
        QPainter p(&merged);
        for (const Layer& l : layers)
            p.drawImage(l.x - left, (tallest - l.image.height()) / 2, l.image);
    }
    // Scaled to the requested height with the proportions kept: 900 x 450 at height 400 becomes
    // 800 x 400. The canvas stays transparent up to here, and hashedSave() lays it on white.
    const int width = std::max(1, int(std::lround(double(merged.width()) * height / merged.height())));
    const QImage result = pv::imaging::resample(merged, width, height, pv::imaging::Filter::Hermite);
    list.SetValue(QStringLiteral("width"), QString::number(result.width()));
    list.SetValue(QStringLiteral("height"), QString::number(result.height()));
    list.SetValue(QStringLiteral("hash"), hashedSave(result, list.Values(QStringLiteral("output_folder"))));
    params = list.ToStringList();
}

void TPvLkGraphics::MakeIcon16(QIODevice* stream)
{
    QByteArray bytes = readWhole(stream);
    const PictureFormat format = detect(bytes);
    // Anything but an icon is stretched to 16 x 16 and written as PNG. Cursors go this way too,
    // since detect() gives them their own tag.
    if (format.format != Format::Ico) {
        ResizeImageStream(16, 16, stream, 2, false);
        return;
    }
    // The icon's directory: width, height (0 means 256) and colour depth of each image.
    const int count = bytes.size() >= 6 ? word(bytes, 4) : 0;
    int best = -1, bestSide = 0, bestDepth = -1;
    // Sizes are tried in order of preference, and the first one present wins whatever depth the
    // others have. Among images of that size the deepest is taken, the earlier one on a tie: of 16
    // x 16 at 8 bits, 16 x 16 at 32 and 32 x 32 at 32, the second is chosen.
    for (const int side : {16, 32, 24}) {
        for (int i = 0; i < count && 6 + 16 * i + 16 <= bytes.size(); ++i) {
            const int at = 6 + 16 * i;
            const int w = uchar(bytes[at]) ? uchar(bytes[at]) : 256;
            const int h = uchar(bytes[at + 1]) ? uchar(bytes[at + 1]) : 256;
            int depth = word(bytes, at + 6);
            // Some entries leave the depth at 0 and give only the number of colours; 16 colours
            // then count as 4 bits.
            if (depth == 0 && uchar(bytes[at + 2]))
                depth = int(std::log2(uchar(bytes[at + 2])));
            if (w == side && h == side && depth > bestDepth) {
                best = i;
                bestDepth = depth;
                bestSide = side;
            }
        }
        if (best >= 0)
            break;
    }
    QImage picture;
    if (best >= 0) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        if (reader.jumpToImage(best))
            picture = reader.read();
    }
    // Emptied before the test below, so an icon without a usable image of 16, 32 or 24 pixels
    // leaves an empty stream, as ResizeImageStream does for undecodable content.
    emptyStream(stream);
    if (picture.isNull())
        return;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (bestSide != 16)
        picture = pv::imaging::resample(picture, 16, 16, pv::imaging::Filter::Hermite);
    writeOut(stream, pv::imaging::encodePng(picture));
}

void TPvLkGraphics::ChangePhoto(QIODevice* stream, QString& formatName)
{
    QByteArray bytes = readWhole(stream);
    const PictureFormat format = detect(bytes);
    formatName.clear();
    const QImage picture = load(bytes, format);
    // Undecodable content leaves the stream as it was and the name empty, which is how the caller
    // can tell.
    if (picture.isNull())
        return;
    // The parameter hides the helper function of the same name, so the call needs the leading
    // colons. The name describes the picture that came in, even when it is written back in another
    // format.
    formatName = ::formatName(format);
    const bool gif = formatName.contains(QLatin1String("GIF"));
    // A GIF stays a GIF, though re-encoded; every other format that can be decoded becomes BMP.
    writeOut(stream, encode(picture, gif ? PictureFormat{Format::Gif, "gif", QStringLiteral("GIF")} : kBmp));
}
