/*
 * Maps file extensions to graphic kinds and encodes images as PNG in memory.
 */
#include "core/PvJLibGraphics.h"

#include <QBuffer>
#include <QImage>

TPvJGraphicClass TPvJLibGraphics::GraphicClassByExt(const QString& ext)
{
    // Case and one leading dot do not matter: ".JPG" becomes "jpg" and gives Jpeg, while an
    // unlisted "tif" gives None.
    QString e = ext.toLower();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    static const struct {
        const char* ext;
        TPvJGraphicClass kind;
    } table[] = {
        {"gif", TPvJGraphicClass::AnimatedGif}, {"jpe", TPvJGraphicClass::Jpeg},   {"jpeg", TPvJGraphicClass::Jpeg},
        {"jpg", TPvJGraphicClass::Jpeg},        {"png", TPvJGraphicClass::Png},    {"bmp", TPvJGraphicClass::Bitmap},
        {"ico", TPvJGraphicClass::Icon},        {"emf", TPvJGraphicClass::Metafile}, {"wmf", TPvJGraphicClass::Metafile},
    };
    for (const auto& row : table)
        if (e == QLatin1String(row.ext))
            return row.kind;
    return TPvJGraphicClass::None;
}

QByteArray TPvJLibGraphics::PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image cannot be saved, so the result is then an empty array.
    image.save(&buffer, "PNG");
    return bytes;
}
