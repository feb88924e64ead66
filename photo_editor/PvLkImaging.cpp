/*
 * Reads, filters, frames, hashes and encodes pictures as free functions over QImage, and reads or
 * writes a few EXIF tags through Exiv2. The picture functions leave the caller's image alone and
 * hand back a new one, with a null image standing for failure, so calls can be chained and checked
 * at the end. resample, the blurs and greyScale split their rows or columns over threads with
 * parallelFor. The border kinds are built from canvasResize, softShadow, crop and flatten, and
 * depend on the exact margins those produce. Exiv2 reports errors by throwing, so each metadata
 * function catches everything and returns an empty result or its input.
 */
#include "photo_editor/PvLkImaging.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace pv::imaging {

namespace {

// Runs body(begin, end) over [0, count) in slices on the machine's cores.
template <class Body>
void parallelFor(int count, Body&& body)
{
    // hardware_concurrency may return 0 when the number is unknown.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // A slice gets about 64 items or more, so small jobs start no threads. With 200 items on 8
    // cores there are 3 slices of step 67: 0 to 67, 67 to 134 and 134 to 200.
    const int slices = std::clamp(count / 64, 1, cores);
    if (slices == 1) {
        body(0, count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(slices - 1));
    const int step = (count + slices - 1) / slices;
    for (int s = 1; s < slices; ++s) {
        const int begin = s * step;
        const int end = std::min(count, begin + step);
        // The step is rounded up, so with many slices the last ones can start past the end.
        if (begin < end)
            threads.emplace_back([&body, begin, end] { body(begin, end); });
    }
    // The calling thread does the first slice itself. The others hold a reference to body, so they
    // must be joined before this returns; body must write only to its own part of the output.
    body(0, std::min(count, step));
    for (std::thread& t : threads)
        t.join();
}

// A smooth falloff from 1 at the centre through 0.5 at x = 0.5 to 0 at x = 1, and never negative.
double hermite(double x)
{
    x = std::abs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

// The Mitchell-Netravali cubic. It is about 0.889 at 0, both pieces meet at about 0.056 at x = 1,
// and it ends at 0 at x = 2. In between it dips below zero, about -0.035 at x = 1.5, so filtered
// sums can leave the range 0 to 255.
double mitchell(double x)
{
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    x = std::abs(x);
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
    return 0.0;
}

// For every output position: the first source index and fixed-point weights (sum 1 << 14).
struct Contributions {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> weights; // count[i] entries per position, packed by maxCount
    int maxCount = 0;
};

Contributions contributions(int sourceSize, int targetSize, Filter filter)
{
    const double support = filter == Filter::Mitchell ? 2.0 : 1.0;
    const double scale = double(sourceSize) / targetSize;
    // When shrinking, the kernel is stretched by the scale so that every source pixel under a
    // target pixel counts. When enlarging it keeps its natural width.
    const double widen = std::max(1.0, scale);
    const double reach = support * widen;
    Contributions c;
    // Rounding both window ends outwards can add up to two positions to the span, so this is
    // enough for the widest window.
    c.maxCount = int(std::ceil(reach * 2)) + 2;
    c.first.resize(size_t(targetSize));
    c.count.resize(size_t(targetSize));
    c.weights.assign(size_t(targetSize) * size_t(c.maxCount), 0);
    std::vector<double> w(size_t(c.maxCount));
    for (int i = 0; i < targetSize; ++i) {
        // Pixel centres lie at half positions; without the 0.5 the result would shift against the
        // source.
        const double centre = (i + 0.5) * scale;
        int lo = int(std::floor(centre - reach));
        int hi = int(std::ceil(centre + reach));
        lo = std::max(lo, 0);
        hi = std::min(hi, sourceSize - 1);
        int n = 0;
        double sum = 0;
        for (int s = lo; s <= hi && n < c.maxCount; ++s, ++n) {
            // Hermite from 4 to 2 pixels: scale 2, and target 0 has its centre at 1. Sources 0 and
            // 1 lie at distance 0.25 and weigh 0.844, source 2 at 0.75 weighs 0.156, source 3 is
            // outside with 0. Divided by their sum this becomes 7498, 7498, 1388 and 0, together
            // 16384.
            const double x = (s + 0.5 - centre) / widen;
            w[size_t(n)] = filter == Filter::Mitchell ? mitchell(x) : hermite(x);
            sum += w[size_t(n)];
        }
        if (sum == 0) { // a tiny target: the nearest source pixel
            lo = std::clamp(int(centre), 0, sourceSize - 1);
            n = 1;
            w[0] = sum = 1;
        }
        c.first[size_t(i)] = lo;
        c.count[size_t(i)] = n;
        int total = 0;
        int* out = &c.weights[size_t(i) * size_t(c.maxCount)];
        for (int k = 0; k < n; ++k) {
            out[k] = int(std::lround(w[size_t(k)] / sum * 16384.0));
            total += out[k];
        }
        out[0] += 16384 - total; // exact unity keeps flat areas flat
    }
    return c;
}

// Takes a sum in 1/16384 steps back to a byte. The added 8192 is one half, so 100.5 becomes 101,
// and the clamp catches overshoot from negative weights.
inline uchar clampByte(int v)
{
    v = (v + 8192) >> 14;
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Pictures we make ourselves stay under the same limit as those we read.
bool tooLarge(qint64 width, qint64 height)
{
    // The operands are 64-bit, so the product does not wrap for sizes that overflow an int. Four
    // bytes per pixel matches the 32-bit formats used here.
    return width * height * 4 > qint64(kAllocationLimitMiB) * 1024 * 1024;
}

} // namespace

void useAllocationLimit()
{
    // The limit is a setting of the whole process, so it is set once, however many threads read
    // pictures.
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMiB); });
}

QImage resample(const QImage& source, int width, int height, Filter filter)
{
    // The second size test is for the buffer between the passes. Taking 100 x 50000 to 20000 x 10
    // has a tiny result but needs 20000 x 50000 pixels on the way, 4 GB.
    if (source.isNull() || width < 1 || height < 1 || tooLarge(width, height) || tooLarge(width, source.height()))
        return {};
    const bool alpha = source.hasAlphaChannel();
    if (width == source.width() && height == source.height())
        return source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32); // nothing to filter
    // Averaging premultiplied colours keeps the hidden colour of transparent pixels from bleeding
    // into the edges.
    const QImage src = source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (src.isNull())
        return {};
    const int sw = src.width(), sh = src.height();
    // Width first, into a buffer as tall as the source.
    QImage mid(width, sh, src.format());
    QImage out(width, height, src.format());
    if (mid.isNull() || out.isNull())
        return {};
    // The weights depend only on x, so one table serves all rows and the threads only read it.
    const Contributions cx = contributions(sw, width, filter);
    parallelFor(sh, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uchar* in = src.constScanLine(y);
            uchar* o = mid.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const int* w = &cx.weights[size_t(x) * size_t(cx.maxCount)];
                const uchar* p = in + 4 * cx.first[size_t(x)];
                int b = 0, g = 0, r = 0, a = 0;
                for (int k = 0, n = cx.count[size_t(x)]; k < n; ++k, p += 4) {
                    b += p[0] * w[k];
                    g += p[1] * w[k];
                    r += p[2] * w[k];
                    a += p[3] * w[k];
                }
                uchar* q = o + 4 * x;
                q[0] = clampByte(b);
                q[1] = clampByte(g);
                q[2] = clampByte(r);
                q[3] = clampByte(a);
                if (alpha) { // premultiplied colours never exceed their alpha
                    q[0] = std::min(q[0], q[3]);
                    q[1] = std::min(q[1], q[3]);
                    q[2] = std::min(q[2], q[3]);
                }
            }
        }
    });
    // The height pass adds up whole source rows into acc, one weight at a time, and so walks
    // memory in order instead of jumping down each column.
    const Contributions cy = contributions(sh, height, filter);
    const qsizetype midStride = mid.bytesPerLine();
    parallelFor(height, [&](int begin, int end) {
        // Each slice has its own sums, four per pixel; sharing them between threads would mix
        // rows.
        std::vector<int> acc(size_t(width) * 4);
        for (int y = begin; y < end; ++y) {
            std::fill(acc.begin(), acc.end(), 0);
            const int* w = &cy.weights[size_t(y) * size_t(cy.maxCount)];
            const uchar* row = mid.constBits() + midStride * cy.first[size_t(y)];
            for (int k = 0, n = cy.count[size_t(y)]; k < n; ++k, row += midStride) {
                const int wk = w[k];
                for (int i = 0; i < width * 4; ++i)
                    acc[size_t(i)] += row[i] * wk;
            }
            uchar* o = out.scanLine(y);
            for (int i = 0; i < width * 4; i += 4) {
                o[i] = clampByte(acc[size_t(i)]);
                o[i + 1] = clampByte(acc[size_t(i) + 1]);
                o[i + 2] = clampByte(acc[size_t(i) + 2]);
                o[i + 3] = clampByte(acc[size_t(i) + 3]);
                if (alpha) {
                    o[i] = std::min(o[i], o[i + 3]);
                    o[i + 1] = std::min(o[i + 1], o[i + 3]);
                    o[i + 2] = std::min(o[i + 2], o[i + 3]);
                } else {
                    // RGB32 expects its fourth byte to be 255, so it is set outright rather than
                    // taken from the filter.
                    o[i + 3] = 255;
                }
            }
        }
    });
    // Callers get straight alpha, the same format that the equal-size path above returns.
    return alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

QImage readPicture(QIODevice* device, QSize fitInto)
{
    useAllocationLimit();
    // The device must be open and seekable; reading starts at its beginning, wherever the caller
    // left it.
    if (!device || !device->isOpen() || !device->seek(0))
        return {};
    QImageReader reader(device);
    // The picture comes out as stored, without applying its orientation tag.
    reader.setAutoTransform(false);
    if (fitInto.isValid() && reader.format() == "jpeg") {
        const QSize full = reader.size();
        // The JPEG decoder can shrink by these factors while decoding, which saves time and
        // memory. The strongest one that leaves at least twice the wanted size on both sides is
        // taken, so a later resample still has detail to work with. For 6000 x 4000 into 800 x
        // 600, 8 and 4 leave less than 1600 x 1200, so 2 is used.
        for (int f : {8, 4, 2}) {
            const QSize scaled((full.width() + f - 1) / f, (full.height() + f - 1) / f);
            if (full.isValid() && scaled.width() >= 2 * fitInto.width() && scaled.height() >= 2 * fitInto.height()) {
                reader.setScaledSize(scaled);
                break;
            }
        }
    }
    QImage image = reader.read();
    // Rewound even after a failed read, so that the caller can read the same bytes again.
    device->seek(0);
    return image;
}

QImage readPicture(const QString& fileName, QSize fitInto)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readPicture(&file, fitInto);
}

QImage canvasResize(const QImage& source, int width, int height, QRgb colour, int alpha)
{
    if (source.isNull() || width < 1 || height < 1 || tooLarge(width, height))
        return {};
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    // The opacity comes from the alpha argument; the alpha byte within colour is ignored.
    out.fill(QColor(qRed(colour), qGreen(colour), qBlue(colour), std::clamp(alpha, 0, 255)));
    QPainter p(&out);
    // Source mode copies the picture's pixels with their alpha. Normal blending would let the
    // canvas colour show through its transparent parts.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // A canvas smaller than the picture gives a negative offset and so trims it on both sides. An
    // odd difference puts the extra pixel right and below: 5 on 8 leaves 1 column left and 2
    // right.
    p.drawImage((width - source.width()) / 2, (height - source.height()) / 2, source);
    return out;
}

QImage flatten(const QImage& source, QRgb background)
{
    if (source.isNull())
        return {};
    if (!source.hasAlphaChannel()) // nothing shows through: no second frame
        return source.convertToFormat(QImage::Format_RGB32);
    QImage out(source.size(), QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    // Normal blending here, so translucent pixels mix with the background.
    p.drawImage(0, 0, source);
    return out;
}

// All four edges are inclusive: 0, 0, width - 1, height - 1 is the whole picture. Edges outside
// are pulled in, and an area with nothing left gives a null image.
QImage crop(const QImage& source, int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, source.width() - 1);
    bottom = std::min(bottom, source.height() - 1);
    if (source.isNull() || right < left || bottom < top)
        return {};
    return source.copy(left, top, right - left + 1, bottom - top + 1);
}

namespace {

// Three box passes over one channel approximate a Gaussian of the radius.
// One running-mean pass over count values spaced stride apart, through a scratch copy of them.
template <class T>
void boxLine(T* data, std::size_t stride, int count, int r, std::vector<float>& scratch)
{
    // The results overwrite data, but the window still has to subtract old values behind it, hence
    // the copy.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = float(data[size_t(i) * stride]);
    float sum = 0;
    // The first window is centred on element 0. Positions beyond either end repeat the edge value,
    // so edges do not darken or fade.
    for (int i = -r; i <= r; ++i)
        sum += scratch[size_t(std::clamp(i, 0, count - 1))];
    for (int i = 0; i < count; ++i) {
        const float mean = sum / float(2 * r + 1);
        // Whole-number planes round to nearest; truncating would lose a little in each of the six
        // passes.
        if constexpr (std::is_integral_v<T>)
            data[size_t(i) * stride] = T(mean + 0.5f);
        else
            data[size_t(i) * stride] = mean;
        // Slides the window one step at a cost that does not depend on r. For 10, 20, 30 and r = 1
        // the sums are 40, then 40 + 30 - 10 = 60, then 60 + 30 - 10 = 80, giving means of 13.3,
        // 20 and 26.7.
        sum += scratch[size_t(std::min(i + r + 1, count - 1))] - scratch[size_t(std::max(i - r, 0))];
    }
}

// Three box passes each way, in place: large pictures get no second plane.
template <class T>
void boxBlur(std::vector<T>& plane, int w, int h, double radius)
{
    // At least 1, so even a radius of 0 blurs slightly.
    const int r = std::max(1, int(std::lround(radius)));
    for (int pass = 0; pass < 3; ++pass) {
        parallelFor(h, [&](int begin, int end) {
            std::vector<float> scratch;
            for (int y = begin; y < end; ++y)
                boxLine(&plane[size_t(y) * size_t(w)], 1, w, r, scratch);
        });
        // Columns can be done in parallel because each touches only its own elements, w apart. The
        // rows must be finished first, which parallelFor ensures by joining.
        parallelFor(w, [&](int begin, int end) {
            std::vector<float> scratch;
            for (int x = begin; x < end; ++x)
                boxLine(&plane[size_t(x)], size_t(w), h, r, scratch);
        });
    }
}

} // namespace

QImage softShadow(QImage source, double radius, int dx, int dy, QRgb colour, int intensity)
{
    if (source.isNull())
        return {};
    // Room for the offset on either side plus the blur. Radius 2 with offsets of 2 gives 2 * 2 +
    // 10 = 14, so the picture starts at 7 and its shadow at 9. The crops in the border kinds rely
    // on these numbers.
    const int grow = std::max(2 * std::max(std::abs(dx), std::abs(dy)) + int(std::trunc(5 * radius)), 1);
    const int w = source.width() + grow, h = source.height() + grow;
    if (tooLarge(w, h))
        return {};
    // The picture sits centred on the grown canvas; the shadow is its alpha moved by (dx, dy), blurred.
    const int left = grow / 2, top = grow / 2;
    // Moving the source in lets Qt reuse its memory where it can, instead of holding a second full
    // picture.
    const QImage argb = std::move(source).convertToFormat(QImage::Format_ARGB32);
    // Alpha in 1/128 steps: half the memory of floats, far finer than the 8 bits it ends in.
    constexpr float kScale = 128.f;
    // The largest value is 255 * 128 = 32640, which fits in 16 bits.
    std::vector<std::uint16_t> plane(size_t(w) * size_t(h), 0);
    for (int y = 0; y < argb.height(); ++y) {
        const int ty = y + top + dy;
        if (ty < 0 || ty >= h)
            continue;
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint16_t* o = &plane[size_t(ty) * size_t(w)];
        for (int x = 0; x < argb.width(); ++x) {
            const int tx = x + left + dx;
            if (tx >= 0 && tx < w)
                o[tx] = std::uint16_t(qAlpha(in[x]) * int(kScale));
        }
    }
    boxBlur(plane, w, h, radius / 1.5);
    // Combines the percentage with undoing the 1/128 steps: at intensity 100, 32640 becomes 255
    // again.
    const float strength = float(std::clamp(intensity, 0, 100)) / 100.f / kScale;
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const std::uint16_t* a = &plane[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x)
            o[x] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), std::clamp(int(std::lround(a[x] * strength)), 0, 255));
    }
    // Frees the plane before painting; clear() would keep the memory.
    std::vector<std::uint16_t>().swap(plane);
    QPainter p(&out);
    // Painted over the shadow with normal blending, so the shadow shows through translucent parts
    // of the picture.
    p.drawImage(left, top, argb);
    return out;
}

QImage roundCorners(const QImage& source, int cornerWidth, int cornerHeight)
{
    if (source.isNull())
        return {};
    QImage mask(source.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The arguments are full corner widths and heights while Qt takes radii, so 11 becomes
        // 5.5.
        path.addRoundedRect(QRectF(0, 0, source.width(), source.height()), cornerWidth / 2.0, cornerHeight / 2.0);
        p.fillPath(path, Qt::black);
    }
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // DestinationIn multiplies the picture by the mask's alpha. The smoothed corner pixels become
    // partly transparent, and transparency already in the picture is kept.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    // The painter has to let go of the image before it is converted.
    p.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

QImage greyScale(QImage source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    QImage out = std::move(source).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    parallelFor(out.height(), [&out](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0, w = out.width(); x < w; ++x) {
                const QRgb p = row[x];
                // The weights add up to 256, so white stays 255 and the shift replaces a division.
                // Pure red gives (255 * 77 + 128) >> 8 = 77.
                const int g = (qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29 + 128) >> 8;
                row[x] = qRgba(g, g, g, qAlpha(p));
            }
        }
    });
    return out;
}

QImage negative(QImage source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    QImage out = std::move(source).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // InvertRgb leaves alpha untouched: a channel of 200 becomes 55, the opacity stays.
    out.invertPixels(QImage::InvertRgb);
    return out;
}

QImage removeRedEyes(const QImage& source, const QRect& area)
{
    if (source.isNull())
        return {};
    QImage out = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Normalizing accepts a rectangle dragged up or to the left. An area outside the picture
    // leaves an empty box, and the loops do nothing.
    const QRect box = area.normalized() & out.rect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // Green and blue stand for the eye without flash. With 200, 60, 80 the mean is 70 and
            // 400 > 210, so red drops to 70; with 200, 150, 150 the test 400 > 450 fails and the
            // pixel stays.
            const int others = (g + b) / 2;
            // Dark or pink pixels stay: only a red at least half again as strong as the rest is a flash.
            if (r >= 60 && 2 * r > 3 * others)
                row[x] = qRgba(others, g, b, qAlpha(row[x]));
        }
    }
    return out;
}

QImage blur(const QImage& source, double radius)
{
    if (source.isNull())
        return {};
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const int w = out.width(), h = out.height();
    // One float plane per channel, 16 bytes per pixel in all, so nothing is rounded until the
    // passes are over.
    std::vector<float> planes[4];
    for (int c = 0; c < 4; ++c)
        planes[c].resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = out.constScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                planes[c][size_t(y) * size_t(w) + size_t(x)] = row[4 * x + c];
    }
    // The floor of 0.5 rounds up to a box radius of 1 in boxBlur.
    for (auto& plane : planes)
        boxBlur(plane, w, h, std::max(radius / 1.5, 0.5));
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                row[4 * x + c] = uchar(std::clamp(int(std::lround(planes[c][size_t(y) * size_t(w) + size_t(x)])), 0, 255));
    }
    return source.hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32);
}

QImage sharpen(const QImage& source, int intensity, double rate)
{
    if (source.isNull())
        return {};
    // An opaque picture comes back from blur as RGB32; both images need the same byte layout for
    // the loop below.
    const QImage soft = blur(source, 1.0).convertToFormat(QImage::Format_ARGB32);
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    // The difference from the blurred copy is added back this many times. Intensity 50 and rate 1
    // give 1.0, so a value of 120 over a blurred 110 becomes 130, while flat areas do not change.
    // Alpha, every fourth byte, is left out.
    const double amount = std::clamp(intensity, 0, 100) / 100.0 * (1.0 + rate);
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        const uchar* s = soft.constScanLine(y);
        for (int i = 0; i < out.width() * 4; ++i)
            if (i % 4 != 3)
                row[i] = uchar(std::clamp(int(std::lround(row[i] + amount * (row[i] - s[i]))), 0, 255));
    }
    return source.hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32);
}

QImage rotateQuarter(const QImage& source, bool clockwise)
{
    // Positive angles turn clockwise because y points down. Width and height change places.
    return source.isNull() ? QImage() : source.transformed(QTransform().rotate(clockwise ? 90 : -90));
}

bool hasTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    // An alpha channel alone proves nothing, as every pixel may be opaque, so the pixels are
    // searched up to the first that is not.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) < 255)
                return true;
    }
    return false;
}

const QImage& photoTexture()
{
    // Built on the first call and shared from then on; C++ makes this initialization happen once
    // even with several threads.
    static const QImage texture = [] {
        QImage t(100, 100, QImage::Format_RGB32);
        // The fixed seed gives the same grain on every run, so the same picture and settings give
        // the same paper.
        quint32 seed = 0x2545F491u;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top byte, since the low bits of such a generator repeat quickly. The
                // result is -6 to 6, the same for all three channels, so the grain changes
                // brightness and hardly the tint.
                const int n = int((seed >> 24) % 13) - 6;
                t.setPixel(x, y, qRgb(240 + n, 236 + n, 226 + n));
            }
        return t;
    }();
    return texture;
}

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kLine = 0xFFCCCCCC;
constexpr QRgb kShadow = 0xFF222222;

// The photo-paper family: an optional white mat, a line, and for a mat a soft shadow trimmed close.
QImage matAndBorder(QImage picture, int border, int mat)
{
    // The size must be read before the picture is moved from.
    const int w = picture.width(), h = picture.height();
    QImage out = std::move(picture);
    if (mat > 0) {
        out = canvasResize(out, w + 2 * mat, h + 2 * mat, kWhite, 255);
        out = canvasResize(out, w + 2 * mat + 2 * border, h + 2 * mat + 2 * border, kLine, 255);
        out = softShadow(std::move(out), 2.0, 2, 2, kShadow, 100);
        // softShadow added 14 pixels with the picture at 7, so this cuts the left and top margins
        // off entirely and keeps 4 pixels of shadow at the right and bottom. With mat 7 and border
        // 1, a width of 100 grows to 114, 116 and 130, and ends as 120.
        return crop(out, 7, 7, out.width() - 4, out.height() - 4);
    }
    // Without a mat there is only a black frame and no shadow.
    return canvasResize(out, w + 2 * border, h + 2 * border, 0xFF000000, 255);
}

QImage instantPhoto(const QImage& picture, int ws, int hs, bool minimumMargins)
{
    // a is the margin at the sides and top, b the deeper one at the bottom. For 200 x 100 they are
    // 14 and 26.
    int a = int(std::trunc(ws * 0.07));
    int b = int(std::trunc(hs * 0.26));
    if (minimumMargins) {
        a = std::max(2, a);
        b = std::max(7, b);
    }
    QImage out = canvasResize(picture, ws + 2, hs + 2, kLine, 255);
    // Transparent margins, so that the paper texture painted underneath shows there. Top and
    // bottom are both b at this point.
    out = canvasResize(out, ws + 2 * a, hs + 2 * b, 0, 0);
    if (out.isNull())
        return {};
    // The surplus at the top, which comes to b - a. For 200 x 100 the canvas is 228 x 152 and c is
    // 12, so cropping leaves a height of 140 with a narrow top and a deep bottom.
    const int c = out.height() - (hs + a + b);
    const int w2 = out.width(), h2 = out.height();
    QImage merged(w2, h2, QImage::Format_ARGB32);
    merged.fill(Qt::transparent);
    {
        QPainter p(&merged);
        // The 100 pixel tile is repeated until it covers the canvas; the painter clips the
        // overhang.
        for (int r = 0; r * 100 < h2; ++r)
            for (int col = 0; col * 100 < w2; ++col)
                p.drawImage(100 * col, 100 * r, photoTexture());
        p.drawImage(0, 0, out);
    }
    out = crop(merged, 0, c, w2 - 1, h2 - 1);
    out = canvasResize(out, w2 + 2, (h2 - c) + 2, kLine, 255);
    out = softShadow(out, 2.0, 2, 2, kShadow, 100);
    return crop(out, 7, 7, out.width() - 4, out.height() - 4);
}

QImage reflection(const QImage& picture, int ws, int hs)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage flipped = argb.mirrored(false, true);
    // The reflection is about a third of the height: 33 rows for a height of 100.
    const int fade = int(std::trunc(1.33 * hs - hs));
    // Under 4 pixels high there are no fade rows; nothing divides by zero.
    for (int i = 0; i < fade && i < flipped.height(); ++i) {
        // Opacity falls from 150 in the first row almost to nothing: with 33 rows the last has 150
        // - 145 = 5.
        const int alpha = 150 - int(std::trunc(double(i) / fade * 150));
        QRgb* row = reinterpret_cast<QRgb*>(flipped.scanLine(i));
        for (int x = 0; x < flipped.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (quint32(alpha) << 24);
    }
    // Sized for the larger of the picture and the given size, plus one empty row between picture
    // and reflection.
    QImage canvas(std::max(argb.width(), ws), std::max(argb.height(), hs + 1 + flipped.height()), QImage::Format_ARGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, argb);
        p.drawImage(0, hs + 1, flipped);
    }
    // Flattening on white makes the fade run out into white. The crop also removes the mirrored
    // rows past the fade, which are still opaque: for a height of 100 the last row kept is 133,
    // which is mirrored row 32.
    return crop(flatten(canvas, kWhite), 0, 0, ws - 1, int(std::trunc(1.33 * hs)));
}

} // namespace

// The source size matters only to kinds 2 and 3, which take their proportions from it. A kind
// without a case returns the picture unchanged.
QImage applyBorderKind(QImage picture, int kind, int sourceWidth, int sourceHeight, bool minimumMargins)
{
    if (picture.isNull())
        return {};
    switch (kind) {
    case 1:
        return matAndBorder(std::move(picture), 1, 7);
    case 6:
        return matAndBorder(std::move(picture), 1, 0);
    case 7:
        return matAndBorder(std::move(picture), 3, 0);
    case 2:
        return instantPhoto(picture, sourceWidth, sourceHeight, minimumMargins);
    case 3:
        return reflection(picture, sourceWidth, sourceHeight);
    case 4: {
        const QImage shadow = softShadow(std::move(picture), 2.0, 2, 2, 0xFF000000, 100);
        // Unlike the mat, this keeps the whole margin at the right and bottom: a width of 100
        // becomes 114 and is cut to 107.
        return crop(shadow, 7, 7, shadow.width() - 1, shadow.height() - 1);
    }
    case 5:
        return roundCorners(picture, 11, 11);
    default:
        return picture;
    }
}

QString pixelHash(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are hashed as 16. The
    // padding stays zero, as the loop writes only the pixel bytes.
    const int stride = (w * 3 + 3) & ~3;
    QByteArray row(stride, '\0');
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Bottom row first and blue, green, red within a pixel, as in a 24-bit Windows bitmap. The
    // order is part of the hash: changing it gives another value for the same picture. Alpha does
    // not count.
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        char* o = row.data();
        for (int x = 0; x < w; ++x) {
            o[3 * x] = char(qBlue(in[x]));
            o[3 * x + 1] = char(qGreen(in[x]));
            o[3 * x + 2] = char(qRed(in[x]));
        }
        md5.addData(row);
    }
    return QString::fromLatin1(md5.result().toHex());
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // JPEG has no alpha, so transparent parts are laid on white first.
    QImage plain = image.hasAlphaChannel() ? flatten(image, 0xFFFFFFFF) : image;
    if (!plain.textKeys().isEmpty())
        plain.setText(QString(), QString()); // no comment markers; a copy only for pictures that carry texts
    // An empty array tells the caller that encoding failed; partly written bytes are dropped.
    return writer.write(plain) ? bytes : QByteArray();
}

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG stores alpha, so the picture is written without flattening.
    return QImageWriter(&buffer, "png").write(image) ? bytes : QByteArray();
}

namespace {

// The picture of an image opened from memory with its EXIF data replaced; fallback when it cannot
// be written back.
QByteArray withExif(Exiv2::Image& image, const Exiv2::ExifData& exif, const QByteArray& fallback)
{
    // An Exiv2 error from here on is thrown to the caller, whose catch returns the picture it was
    // given.
    image.setExifData(exif);
    image.writeMetadata();
    Exiv2::BasicIo& io = image.io();
    io.open();
    // The size is taken after writing, since the new metadata changes the length.
    QByteArray out(int(io.size()), '\0');
    io.seek(0, Exiv2::BasicIo::beg);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    // A short read would be a damaged picture, so the fallback is returned instead.
    return read == long(out.size()) ? out : fallback;
}

} // namespace

QString readUserComment(const QString& fileName)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(fileName).toStdString());
        if (!image.get())
            return {};
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
        if (it == exif.end())
            return {};
        // A comment value starts with a character set marker; comment() strips it and converts the
        // text to UTF-8. Other value types are taken as plain text.
        if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&it->value()))
            return QString::fromStdString(const_cast<Exiv2::CommentValue*>(comment)->comment("UTF-8"));
        return QString::fromStdString(it->toString());
    } catch (...) {
        return {};
    }
}

QByteArray withUserComment(const QByteArray& jpeg, const QString& comment)
{
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
        if (!image.get())
            return jpeg;
        image->readMetadata();
        // Starts empty instead of from the picture's own data, so the comment is the only EXIF
        // entry in the result.
        Exiv2::ExifData exif;
        // One character from 0x80 up switches the whole comment to Unicode. The prefix tells Exiv2
        // how to store the text that follows.
        bool ascii = true;
        for (QChar ch : comment)
            ascii = ascii && ch.unicode() < 0x80;
        exif["Exif.Photo.UserComment"] =
            (ascii ? std::string("charset=Ascii ") : std::string("charset=Unicode ")) + comment.toStdString();
        return withExif(*image, exif, jpeg);
    } catch (...) {
        return jpeg;
    }
}

bool hasExif(const QString& fileName)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(fileName).toStdString());
        if (!image.get())
            return false;
        image->readMetadata();
        // Any single EXIF entry is enough; a file that cannot be read counts as having none.
        return !image->exifData().empty();
    } catch (...) {
        return false;
    }
}

QDateTime readDateTaken(const QByteArray& picture)
{
    if (picture.isEmpty())
        return {};
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(picture.constData()), long(picture.size()));
        if (!image.get())
            return {};
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (it == exif.end())
            return {};
        // "YYYY:MM:DD HH:MM:SS"; cameras without a clock write blanks or zeros
        const QString text = QString::fromStdString(it->toString()).trimmed();
        // Only the first 19 characters are parsed, so anything after the seconds is ignored.
        QDateTime taken = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        // With an unusable time the day alone is kept, at midnight. Zeros fail here too, as there
        // is no month 0, and the result is then an invalid QDateTime.
        if (!taken.isValid())
            taken = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy:MM:dd")), QTime(0, 0));
        return taken.isValid() ? taken : QDateTime();
    } catch (...) {
        return {};
    }
}

QByteArray withDateTaken(const QByteArray& jpeg, const QDateTime& taken)
{
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
        if (!image.get())
            return jpeg;
        image->readMetadata();
        // Works on a copy of the existing entries, so the other tags survive; the date is
        // replaced, or added if it was not there.
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Photo.DateTimeOriginal"] = taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        return withExif(*image, exif, jpeg);
    } catch (...) {
        return jpeg;
    }
}

} // namespace pv::imaging
