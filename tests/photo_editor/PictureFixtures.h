#pragma once
// Generated pictures of every format the graphics utility reads, written independently of it.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace pvtest {

// Four solid quadrants: red, green, blue and yellow (top left, top right, bottom left, bottom right).
QImage quadrants(int width, int height);
// The colour the quadrants picture has around (x, y) of a width x height copy.
QRgb quadrantColour(int x, int y, int width, int height);

// "png", "jpeg", "bmp", "ico", "tiff" through Qt's writers; "gif", "cur", "tga", "wmf", "emf" made here.
QByteArray encodePicture(const QImage& image, const char* format);
// A GIF of an indexed picture, its codes kept at 9 bits so that any reader can follow them.
QByteArray simpleGif(const QImage& indexed, int transparentIndex = -1);
// An indexed picture of the given size with colourCount colours in a noisy pattern.
QImage noisyIndexed(int width, int height, int colourCount, unsigned seed);

// format: the reader to use; found from the content when null.
QImage decode(const QByteArray& bytes, const char* format = nullptr);
// Qt's name of the format found in the bytes ("png", "gif", ...); empty when none.
QByteArray formatOf(const QByteArray& bytes);

// ImageMagick's view of a picture file: "<format> <width> <height>", for example "PNG 20 10"; empty
// when it cannot read it.
QString identify(const QString& path);
// The number of pixels that differ by more than fuzzPercent, by ImageMagick's compare; -1 when the
// pictures cannot be compared (other sizes, unreadable).
qint64 differingPixels(const QString& a, const QString& b, int fuzzPercent);
// Runs an ImageMagick or other tool; its standard output, or a null array when it failed.
QByteArray runTool(const QString& program, const QStringList& args);

} // namespace pvtest
