#pragma once
// PCX pictures, which Qt neither reads nor writes: 8 bits per plane, run-length encoded.
#include <QByteArray>
#include <QSize>

class QImage;

namespace pv {

// Whether the bytes start with a PCX header this codec reads (8 bits per pixel in 1, 3 or 4 planes).
bool isPcx(const QByteArray& head);
// The picture's size from its header alone; invalid when the header is not one isPcx accepts.
QSize pcxSize(const QByteArray& head);
// The picture; null for data that is cut, damaged or of a kind not read here.
QImage decodePcx(const QByteArray& bytes);
// Version 5, three planes of 8 bits (24-bit colour; alpha is flattened onto white); empty for a null
// picture or one larger than the header can describe.
QByteArray encodePcx(const QImage& image);

} // namespace pv
