#include "photo_editor/PvLkGifEncoder.h"

#include <QImage>
#include <QList>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;

// Codes packed least significant bit first into data sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : m_out(out) {}
    void put(int code, int bits)
    {
        m_acc |= std::uint32_t(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            byte(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    void finish()
    {
        if (m_count > 0)
            byte(char(m_acc & 0xFF));
        flushBlock();
        m_out.append('\0');
    }

private:
    void byte(char b)
    {
        m_block.append(b);
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    QByteArray& m_out;
    QByteArray m_block;
    std::uint32_t m_acc = 0;
    int m_count = 0;
};

void lzwEncode(const std::vector<std::uint8_t>& pixels, int minCodeSize, QByteArray& out)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    CodeWriter writer(out);
    std::unordered_map<std::uint32_t, int> table;
    table.reserve(kMaxCodes);
    int codeSize = minCodeSize + 1;
    int next = clearCode + 2;
    writer.put(clearCode, codeSize);
    int prefix = pixels.front();
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const std::uint8_t k = pixels[i];
        const std::uint32_t key = (std::uint32_t(prefix) << 8) | k;
        if (const auto hit = table.find(key); hit != table.end()) {
            prefix = hit->second;
            continue;
        }
        writer.put(prefix, codeSize);
        if (next < kMaxCodes) {
            // A reader widens its codes once it has made the entry that needs the extra bit.
            if (next == (1 << codeSize) && codeSize < kMaxCodeBits)
                ++codeSize;
            table.emplace(key, next++);
        } else {
            writer.put(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            next = clearCode + 2;
        }
        prefix = k;
    }
    writer.put(prefix, codeSize);
    writer.put(endCode, codeSize);
    writer.finish();
}

void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// 6 x 7 x 6 levels: 252 colours, leaving room for the transparent one.
QList<QRgb> colourCube()
{
    QList<QRgb> cube;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                cube.append(qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5));
    return cube;
}

} // namespace

QByteArray pv::encodeGif(const QImage& image)
{
    if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();

    // The colours of the opaque pixels; transparent ones borrow an opaque colour so they add none.
    QImage opaque(w, h, QImage::Format_RGB32);
    bool transparent = false;
    QRgb filler = qRgb(0, 0, 0);
    bool haveFiller = false;
    for (int y = 0; y < h && !haveFiller; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(src[x]) >= 128) {
                filler = src[x];
                haveFiller = true;
                break;
            }
    }
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const bool clear = qAlpha(src[x]) < 128;
            transparent |= clear;
            dst[x] = 0xFF000000u | (clear ? filler : src[x]);
        }
    }
    QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::ColorOnly);
    if (transparent && indexed.colorCount() > 255)
        indexed = opaque.convertToFormat(QImage::Format_Indexed8, colourCube(), Qt::DiffuseDither | Qt::ColorOnly);
    QList<QRgb> palette = indexed.colorTable();
    if (palette.isEmpty())
        palette.append(filler);
    const int transparentIndex = transparent ? int(palette.size()) : -1;
    if (transparent)
        palette.append(qRgb(0, 0, 0));

    int bits = 1;
    while ((1 << bits) < palette.size())
        ++bits;
    const int minCodeSize = bits < 2 ? 2 : bits;

    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h));
    std::size_t i = 0;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        const uchar* idx = indexed.constScanLine(y);
        for (int x = 0; x < w; ++x)
            pixels[i++] = qAlpha(src[x]) < 128 ? std::uint8_t(transparentIndex) : idx[x];
    }

    QByteArray out("GIF89a");
    putWord(out, w);
    putWord(out, h);
    out.append(char(0x80 | ((bits - 1) << 4) | (bits - 1))); // global colour table of 2^bits entries
    out.append('\0');                                        // background colour index
    out.append('\0');                                        // no aspect ratio
    for (int c = 0; c < (1 << bits); ++c) {
        const QRgb rgb = c < palette.size() ? palette[c] : 0;
        out.append(char(qRed(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qBlue(rgb)));
    }
    if (transparent) {
        out.append("\x21\xF9\x04\x01", 4); // graphic control: transparent colour set
        putWord(out, 0);                     // no delay
        out.append(char(transparentIndex));
        out.append('\0');
    }
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, w);
    putWord(out, h);
    out.append('\0'); // no local colour table, not interlaced
    out.append(char(minCodeSize));
    lzwEncode(pixels, minCodeSize, out);
    out.append(';');
    return out;
}
