#pragma once
// Picture processing shared by the photo editor library and the effects plug-in: resampling, canvas
// work, shadows, border effects, pixel digests and the EXIF note. Pure functions on QImage; the
// heavy loops run on all cores.
#include <QDateTime>
#include <QImage>
#include <QString>

class QIODevice;

namespace pv::imaging {

// Pictures whose decoding would need more than this are refused by every reader of ours.
inline constexpr int kAllocationLimitMiB = 1024;
// Sets the reader limit once per process.
void useAllocationLimit();

enum class Filter { Hermite, Mitchell };

// The picture scaled to exactly width x height; a null picture for a size below 1.
QImage resample(const QImage& source, int width, int height, Filter filter);

// Reads a picture from a device with its format found from the content. When fitInto is valid, a JPEG
// may be decoded at 1/2, 1/4 or 1/8 scale as long as the result stays at least twice that box.
QImage readPicture(QIODevice* device, QSize fitInto = QSize());
QImage readPicture(const QString& fileName, QSize fitInto = QSize());

// Canvas work: the picture centred on a larger (or smaller) canvas; the new area takes colour with
// the given alpha.
QImage canvasResize(const QImage& source, int width, int height, QRgb colour, int alpha);
// Alpha blended onto an opaque colour.
QImage flatten(const QImage& source, QRgb background);
// Inclusive corners, clamped to the picture.
QImage crop(const QImage& source, int left, int top, int right, int bottom);
// The canvas grown by L = max(2 max(|dx|,|dy|) + trunc(5 radius), 1) in each dimension (centred,
// transparent), a blurred copy of the alpha in the colour underneath, offset by (dx, dy).
QImage softShadow(QImage source, double radius, int dx, int dy, QRgb colour, int intensity);
QImage roundCorners(const QImage& source, int cornerWidth, int cornerHeight);
// By value: a picture handed over (moved in) is changed in place, without a second frame.
QImage greyScale(QImage source);
QImage negative(QImage source);
// Pupils turned red by a flash, inside area only: a pixel whose red clearly outweighs green and blue
// takes their mean as its red. Pixels outside the area are untouched.
QImage removeRedEyes(const QImage& source, const QRect& area);
QImage blur(const QImage& source, double radius);
QImage sharpen(const QImage& source, int intensity, double rate);
// Quarter turns; clockwise true turns right.
QImage rotateQuarter(const QImage& source, bool clockwise);
bool hasTransparency(const QImage& image);

// The border effects of the editor and the plug-in. sourceWidth/sourceHeight are the size the effect
// counts from (the picture's own size unless a note says otherwise); minimumMargins keeps the
// instant photo's margins at 2 and 7 pixels.
QImage applyBorderKind(QImage picture, int kind, int sourceWidth, int sourceHeight, bool minimumMargins);
// The paper texture behind instant photos, 100 x 100.
const QImage& photoTexture();

// MD5 of the picture's rows as 24-bit BGR rows padded to 4 bytes, last row first, in lower-case hex.
QString pixelHash(const QImage& image);

// Encodings.
QByteArray encodeJpeg(const QImage& image, int quality = 90);
QByteArray encodePng(const QImage& image);

// EXIF user comment (tag 37510) of a picture file, read without decoding pixels; empty when none.
QString readUserComment(const QString& fileName);
// The JPEG bytes with the comment as their only EXIF data; the input bytes on failure.
QByteArray withUserComment(const QByteArray& jpeg, const QString& comment);
// True when the file carries any EXIF data.
bool hasExif(const QString& fileName);
// When the picture was taken: its EXIF DateTimeOriginal, read without decoding pixels; invalid when
// the bytes carry none or an unreadable one.
QDateTime readDateTaken(const QByteArray& picture);
// The JPEG bytes with the date as their EXIF DateTimeOriginal (other EXIF data kept); the input
// bytes on failure.
QByteArray withDateTaken(const QByteArray& jpeg, const QDateTime& taken);

} // namespace pv::imaging
