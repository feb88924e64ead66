/*
 * Encodes a QImage as a single-frame GIF in memory with giflib. The image is first split into
 * opaque colours and a transparency test, then reduced to a palette of at most 256 entries
 * including the transparent one. After that the screen, the optional transparency block and the
 * pixel rows are written in the order the format requires. A failing step gives an empty array.
 */
#include "photo_editor/PvLkGifEncoder.h"

#include <QImage>
#include <QList>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace {

// 6 x 7 x 6 levels: 252 colours, leaving room for the transparent one.
QList<QRgb> colourCube()
{
    // Integer division spreads the levels from 0 to 255: red and blue go 0, 51, 102 and so on,
    // green goes 0, 42, 85 and so on.
    QList<QRgb> cube;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                cube.append(qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5));
    return cube;
}

// giflib's write callback: UserData is the byte array passed to EGifOpen, and returning the full
// length reports success.
int appendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

} // namespace

QByteArray pv::encodeGif(const QImage& image)
{
    // GIF stores width and height in 16 bits, so larger images are refused.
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
            // GIF has no partial transparency: alpha 127 becomes transparent, 128 becomes opaque.
            const bool clear = qAlpha(src[x]) < 128;
            transparent |= clear;
            dst[x] = 0xFF000000u | (clear ? filler : src[x]);
        }
    }
    QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::ColorOnly);
    // A full palette of 256 would push the transparent index to 256, which does not fit in a byte.
    // The cube's 252 colours leave it at 252.
    if (transparent && indexed.colorCount() > 255)
        indexed = opaque.convertToFormat(QImage::Format_Indexed8, colourCube(), Qt::DiffuseDither | Qt::ColorOnly);
    QList<QRgb> palette = indexed.colorTable();
    if (palette.isEmpty())
        palette.append(filler);
    const int transparentIndex = transparent ? int(palette.size()) : -1;
    if (transparent)
        palette.append(qRgb(0, 0, 0));

    int bits = 1;
    // Colour maps need a power of two: 5 entries give 3 bits and a map of 8, the unused ones
    // black.
    while ((1 << bits) < palette.size())
        ++bits;
    std::vector<GifColorType> colours(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (int c = 0; c < palette.size(); ++c)
        colours[std::size_t(c)] = {GifByteType(qRed(palette[c])), GifByteType(qGreen(palette[c])), GifByteType(qBlue(palette[c]))};

    QByteArray out;
    int error = 0;
    // out is declared before gif, so it still exists when an early return closes the encoder and
    // that writes to it.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, appendBytes, &error));
    if (!gif)
        return {};
    EGifSetGifVersion(gif.get(), true);
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    if (!map)
        return {};
    const int screen = EGifPutScreenDesc(gif.get(), w, h, bits, 0, map);
    // giflib has made its own copy of the map by now, so ours is freed whether or not the call
    // succeeded.
    GifFreeMapObject(map);
    if (screen != GIF_OK)
        return {};
    if (transparent) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
            return {};
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) != GIF_OK)
        return {};
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        const uchar* idx = indexed.constScanLine(y);
        for (int x = 0; x < w; ++x)
            line[std::size_t(x)] = qAlpha(src[x]) < 128 ? GifPixelType(transparentIndex) : idx[x];
        if (EGifPutLine(gif.get(), line.data(), w) != GIF_OK)
            return {};
    }
    // Released from the guard so that the result of closing can be checked; closing writes the end
    // of the file, so out is complete only afterwards.
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &error) != GIF_OK)
        return {};
    return out;
}
