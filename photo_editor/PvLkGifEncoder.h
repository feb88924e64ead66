#pragma once
// GIF output, which Qt's image writers lack: one frame, GIF89a, written by giflib.
#include <QByteArray>

class QImage;

namespace pv {

// The picture as a single-frame GIF of at most 256 colours (exact when it has that few, a dithered colour
// cube otherwise); pixels less than half opaque become the one transparent colour. Empty for a null
// picture or one wider or taller than a GIF can describe.
QByteArray encodeGif(const QImage& image);

} // namespace pv
