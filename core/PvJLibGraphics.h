#pragma once
// The picture kind that reads a file of a given extension.
#include <QByteArray>
#include <QString>

class QImage;

enum class TPvJGraphicClass { None, AnimatedGif, Jpeg, Png, Bitmap, Icon, Metafile };

class TPvJLibGraphics {
public:
    // Case-insensitive, one leading "." ignored; None for an unknown extension.
    static TPvJGraphicClass GraphicClassByExt(const QString& ext);
    // The image as PNG bytes (empty for a null image).
    static QByteArray PngBytes(const QImage& image);
};
