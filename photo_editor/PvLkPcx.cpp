/*
 * Reads and writes PCX pictures held in memory. The format check, the size query and the decoder
 * share readHeader, so they accept the same headers. Decoding unpacks one scan line of consecutive
 * planes at a time and joins the planes into pixels, or looks the colours up in the palette at the
 * end of the file when there is a single plane. Encoding flattens alpha onto white, fills a
 * 128-byte header and packs each plane of a line by itself. Bad input gives a null picture or
 * empty bytes.
 */
#include "photo_editor/PvLkPcx.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPaletteSize = 769; // marker 12 and 256 RGB entries at the end of the file

// Low byte first: 0x80, 0x02 gives 0x280 = 640. Without the uchar casts a byte above 0x7F could
// turn negative. The caller makes sure that at + 1 lies within the bytes.
int word(const QByteArray& b, int at)
{
    return uchar(b[at]) | (uchar(b[at + 1]) << 8);
}

// Keeps only the low 16 bits, which is why encodePcx refuses sides above 0xFFFF.
void putWord(QByteArray& b, int at, int value)
{
    b[at] = char(value & 0xFF);
    b[at + 1] = char((value >> 8) & 0xFF);
}

// bytesPerLine counts one plane and may exceed the width because of padding.
struct Header {
    int planes = 0;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

// The fields are filled before the last checks, so they count only when the result is true.
bool readHeader(const QByteArray& head, Header& h)
{
    if (head.size() < kHeaderSize || uchar(head[0]) != 0x0A || uchar(head[2]) != 1 || uchar(head[3]) != 8)
        return false;
    const int version = uchar(head[1]);
    if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5)
        return false;
    const int xMin = word(head, 4), yMin = word(head, 6), xMax = word(head, 8), yMax = word(head, 10);
    h.planes = uchar(head[65]);
    h.bytesPerLine = word(head, 66);
    // The corners are inclusive: 0 and 639 make 640. A maximum below the minimum gives 0 or less
    // and is refused.
    h.width = xMax - xMin + 1;
    h.height = yMax - yMin + 1;
    return (h.planes == 1 || h.planes == 3 || h.planes == 4) && h.width > 0 && h.height > 0 &&
           h.bytesPerLine >= h.width;
}

} // namespace

bool pv::isPcx(const QByteArray& head)
{
    Header h;
    return readHeader(head, h);
}

QSize pv::pcxSize(const QByteArray& head)
{
    Header h;
    return readHeader(head, h) ? QSize(h.width, h.height) : QSize();
}

QImage pv::decodePcx(const QByteArray& bytes)
{
    Header h;
    if (!readHeader(bytes, h))
        return {};
    std::size_t end = std::size_t(bytes.size());
    std::vector<QRgb> palette;
    if (h.planes == 1) {
        // Header and palette need 897 bytes together; this also keeps end at or above the header
        // size, so the unsigned subtraction below cannot wrap.
        if (bytes.size() < kHeaderSize + kPaletteSize || uchar(bytes[bytes.size() - kPaletteSize]) != 12)
            return {};
        // Pixel data now stops at the marker, and the palette starts one byte after it.
        end -= kPaletteSize;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + end + 1;
        for (int i = 0; i < 256; ++i)
            palette.push_back(qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    }
    // Each encoded byte makes at most 63 pixels: a file far too short for its size is cut, not worth allocating for.
    const std::uint64_t lineBytes = std::uint64_t(h.bytesPerLine) * std::uint64_t(h.planes);
    // For example, 640 x 480 in three planes unpacks to 921600 bytes, so at least 14629 encoded
    // bytes must be there.
    if (lineBytes * std::uint64_t(h.height) > std::uint64_t(end - kHeaderSize) * 63)
        return {};
    QImage image(h.width, h.height, h.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    std::size_t at = kHeaderSize;
    std::vector<uchar> line(lineBytes);
    for (int y = 0; y < h.height; ++y) {
        // Runs may cross from one plane into the next but not past the scan line.
        std::size_t filled = 0;
        while (filled < line.size()) {
            if (at >= end)
                return {};
            uchar b = data[at++];
            std::size_t count = 1;
            // Two set top bits mark a run: the low six bits are its length and the next byte its
            // value, so 0xC5 0x20 gives five bytes of 0x20. Other bytes stand for themselves. A
            // run of length 0 adds nothing, yet input is used up, so the loop still ends.
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (at >= end)
                    return {};
                b = data[at++];
            }
            // The excess of a run is dropped, which keeps the fill inside the line buffer.
            if (count > line.size() - filled)
                count = line.size() - filled;
            std::fill_n(line.begin() + std::ptrdiff_t(filled), count, b);
            filled += count;
        }
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::size_t stride = std::size_t(h.bytesPerLine);
        // Only width bytes of each plane are used; padding is passed over. A byte index always
        // fits the 256 palette entries.
        for (int x = 0; x < h.width; ++x) {
            if (h.planes == 1)
                row[x] = palette[line[std::size_t(x)]];
            else
                row[x] = qRgba(line[std::size_t(x)], line[stride + std::size_t(x)], line[2 * stride + std::size_t(x)],
                               h.planes == 4 ? line[3 * stride + std::size_t(x)] : 255);
        }
    }
    return image;
}

QByteArray pv::encodePcx(const QImage& image)
{
    if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return {};
    QImage rgb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.hasAlphaChannel()) {
        QImage white(rgb.size(), QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(white.scanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                const int a = qAlpha(src[x]);
                // Colours are already multiplied by alpha, so blending onto white only adds 255 -
                // a: half-transparent red (128, 0, 0, alpha 128) becomes (255, 127, 127).
                dst[x] = qRgb(qRed(src[x]) + 255 - a, qGreen(src[x]) + 255 - a, qBlue(src[x]) + 255 - a);
            }
        }
        rgb = white;
    }
    const int w = rgb.width();
    const int h = rgb.height();
    const int bytesPerLine = w + (w & 1); // even, as the format asks
    QByteArray out(kHeaderSize, '\0');
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The maximum is inclusive, so a width of 5 is stored as 4; the minimum corner stays at the
    // zeros of the fresh header.
    putWord(out, 8, w - 1);
    putWord(out, 10, h - 1);
    putWord(out, 12, 72);
    putWord(out, 14, 72);
    out[65] = 3;
    putWord(out, 66, bytesPerLine);
    putWord(out, 68, 1); // colour
    out.reserve(kHeaderSize + qsizetype(bytesPerLine) * 3 * h);
    // Zeroed once: the loop writes only w bytes per plane, so the padding byte of an odd width
    // stays 0.
    std::vector<uchar> line(std::size_t(bytesPerLine) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            line[std::size_t(x)] = uchar(qRed(row[x]));
            line[std::size_t(bytesPerLine + x)] = uchar(qGreen(row[x]));
            line[std::size_t(2 * bytesPerLine + x)] = uchar(qBlue(row[x]));
        }
        // Runs stay within one plane so that strict readers follow them.
        for (int plane = 0; plane < 3; ++plane) {
            const uchar* p = line.data() + std::size_t(plane) * std::size_t(bytesPerLine);
            // A run holds at most 63 bytes, so 100 equal ones become 63 and 37. A single value
            // with both top bits set needs a count too, or a reader would take it for one: 0xFF is
            // written as 0xC1 0xFF, while a lone 0x20 stays one byte.
            for (int x = 0; x < bytesPerLine;) {
                int run = 1;
                while (x + run < bytesPerLine && run < 63 && p[x + run] == p[x])
                    ++run;
                if (run > 1 || (p[x] & 0xC0) == 0xC0)
                    out.append(char(0xC0 | run));
                out.append(char(p[x]));
                x += run;
            }
        }
    }
    return out;
}
