#pragma once
// Windows metafiles written record by record, independently of any reader.
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>

namespace pvtest {

// Little-endian words and double words, as picture files hold them.
void putWord(QByteArray& out, int value);
void putDword(QByteArray& out, quint32 value);

struct WmfRecord {
    quint16 function;
    QList<int> params; // 16-bit words in file order
};

// The records behind a standard header, followed by the end record; the object count is given. With
// placeable set, the Aldus header with bounds (96 units an inch) comes first.
QByteArray windowsMetafile(const QList<WmfRecord>& records, int objects = 0, bool placeable = false,
                           const QRect& bounds = {});

// A 200 x 100 drawing: a rectangle over the left half and an ellipse filling the right half, solid
// fills and no outlines, in the colours below.
QByteArray shapesMetafile(bool placeable);
inline constexpr QRgb kWmfRectangleColour = 0xFFC81E28; // (200, 30, 40)
inline constexpr QRgb kWmfEllipseColour = 0xFF143CDC;   // (20, 60, 220)

} // namespace pvtest
