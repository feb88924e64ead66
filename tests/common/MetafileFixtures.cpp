/*
 * Builds metafile bytes in memory from a list of records. Everything goes through two
 * little-endian writers; windowsMetafile puts an optional placeable header first, then the
 * standard header, then the records. The header holds sizes, so the records are walked once to
 * measure them and once to write them. shapesMetafile feeds a fixed drawing through the same path.
 */
#include "common/MetafileFixtures.h"

namespace pvtest {

// Only the low 16 bits are kept, low byte first: 0x0102 becomes 02 01, and -1 becomes FF FF.
void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void putDword(QByteArray& out, quint32 value)
{
    putWord(out, int(value & 0xFFFF));
    putWord(out, int(value >> 16));
}

namespace {

// A colour reference: red in the low byte.
QList<int> colourRef(QRgb c)
{
    // Two words, low one first: (200, 30, 40) gives 0x1EC8 and 0x0028, in the file C8 1E 28 00.
    return {qRed(c) | (qGreen(c) << 8), qBlue(c)};
}

} // namespace

QByteArray windowsMetafile(const QList<WmfRecord>& records, int objects, bool placeable, const QRect& bounds)
{
    QByteArray out;
    if (placeable) {
        putDword(out, 0x9AC6CDD7u);
        putWord(out, 0);
        putWord(out, bounds.left());
        putWord(out, bounds.top());
        // Left plus width, not QRect::right(), which is one less: a width of 200 from 0 must give
        // 200.
        putWord(out, bounds.left() + bounds.width());
        putWord(out, bounds.top() + bounds.height());
        putWord(out, 96);
        putDword(out, 0);
        // The checksum is the XOR of the ten words written so far, so out may hold nothing else
        // yet. The uchar casts keep bytes from 0x80 up from being sign-extended.
        quint16 sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(uchar(out[2 * i]) | (uchar(out[2 * i + 1]) << 8));
        putWord(out, sum);
    }
    QList<WmfRecord> all = records;
    all.append(WmfRecord{0x0000, {}}); // end of file
    // Counted in 16-bit words: 9 for the header, and for each record 3 plus its parameters, the
    // end record included. The shapes drawing gives 9 + 62 + 3 = 74, with 8 as the largest. The
    // placeable header is not counted.
    quint32 total = 9;
    quint32 largest = 3;
    for (const WmfRecord& r : all) {
        total += 3 + quint32(r.params.size());
        largest = qMax(largest, 3 + quint32(r.params.size()));
    }
    putWord(out, 1);      // on disk
    putWord(out, 9);      // header words
    putWord(out, 0x0300); // version
    putDword(out, total);
    putWord(out, objects);
    putDword(out, largest);
    putWord(out, 0);
    for (const WmfRecord& r : all) {
        putDword(out, 3 + quint32(r.params.size()));
        putWord(out, r.function);
        for (int p : r.params)
            putWord(out, p);
    }
    return out;
}

QByteArray shapesMetafile(bool placeable)
{
    // Objects are numbered in the order they are created, and the select records use those
    // numbers; another create record in between would shift them and change the count of 3 below.
    const QList<WmfRecord> records = {
        {0x0103, {8}},                                       // anisotropic mapping
        {0x020B, {0, 0}},                                    // window origin y, x
        {0x020C, {100, 200}},                                // window extent height, width
        {0x02FA, {5, 0, 0, 0, 0}},                           // pen 0: none
        {0x012D, {0}},                                       // select it
        {0x02FC, QList<int>{0} + colourRef(kWmfRectangleColour) + QList<int>{0}}, // brush 1
        {0x012D, {1}},
        {0x041B, {100, 100, 0, 0}},                          // rectangle bottom, right, top, left
        {0x02FC, QList<int>{0} + colourRef(kWmfEllipseColour) + QList<int>{0}}, // brush 2
        {0x012D, {2}},
        {0x0418, {100, 200, 0, 100}},                        // ellipse bottom, right, top, left
    };
    return windowsMetafile(records, 3, placeable, QRect(0, 0, 200, 100));
}

} // namespace pvtest
