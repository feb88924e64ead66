#pragma once
// Binder of the photo editor library's task export, for the program and the libraries that use it.
#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include <QBuffer>
#include <QImage>

inline void BindPhotoEditorTask(pv::IntfPtr<IPvLkPhotoEditorTask>& result)
{
    result = pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTask"));
}

// A metafile drawn by the graphics object at width x height, as the editor's metafile drawer wants it;
// raises as ResizeImageStream does.
inline QImage DrawMetafileWith(IPvLkGraphics& graphics, const QByteArray& bytes, int width, int height)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadWrite);
    graphics.ResizeImageStream(width, height, &buffer, 1, false);
    return QImage::fromData(data, "BMP");
}
