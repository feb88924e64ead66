#pragma once
// JPEG 2000 pictures (JP2 files and bare J2K code streams) through OpenJPEG.
#include <QByteArray>
#include <QImage>

namespace pv {

bool isJp2(const QByteArray& head);
bool isJ2k(const QByteArray& head);
// The picture; null for damaged data, subsampled components or a size above the reader limit.
QImage decodeJpeg2000(const QByteArray& bytes);
// Lossless, 8 bits per component (alpha kept); codeStream writes a bare J2K stream instead of JP2.
QByteArray encodeJpeg2000(const QImage& image, bool codeStream);

} // namespace pv
