/*
 * Stores a QTextDocument as a binary stream and rebuilds it from one. The stream holds a magic, a
 * version and flags, a table of distinct formats, the root frame's format, the tree of blocks,
 * tables and frames, and on request the pictures as PNG. Writer walks the document and refers to
 * formats by their place in that table. Reader takes the parts in the same order: FormatScan
 * checks the bytes of a format before Qt parses them, then a cursor rebuilds the tree. Both sides
 * must change together, since the tree's records carry no lengths of their own.
 */
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjTableLimits.h"

#include "foundation/PvInputLimits.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QHash>
#include <QSet>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>
#include <cmath>

namespace {

const QByteArray kMagic = QByteArrayLiteral("PVQJDOC\n");
// Fixes the byte layout Qt uses for formats and strings. Write and ReadChecked must set the same
// value, and the sizes FormatScan skips belong to this layout.
constexpr int kStreamVersion = QDataStream::Qt_6_4;
constexpr quint32 kFlagBodies = 1;
// Tags that open a record in a list of children. recEnd closes that list; a table closes its cells
// with row -1 instead.
enum : quint8 { recEnd = 0, recBlock = 1, recTable = 2, recFrame = 3 };
// Lengths and sizes past this many points are no document's: the layout would run without end on them.
constexpr double kMaxMeasure = 1e6;
constexpr int kMaxNumber = 1000000;

// Prefers the first entry of the family list and falls back to the single family property; the
// result is empty when neither is set.
QString FamilyOf(const QTextFormat& f)
{
    const QVariant fams = f.property(QTextFormat::FontFamilies);
    if (fams.isValid()) {
        const QStringList list = fams.toStringList();
        if (!list.isEmpty())
            return list.first();
    }
    return f.stringProperty(QTextFormat::FontFamily);
}

// Collects formats, lists and picture names while it walks, so m_formats and m_images are complete
// only after WriteChildren has returned for the root frame.
class Writer {
public:
    Writer(QTextDocument* doc, const TPvQjContentWriteOptions& o) : m_doc(doc), m_options(o), m_all(doc->allFormats()) {}

    // Translates a format index of the document into one of the stream's table. The map keeps the
    // answer, so Add normalizes and searches only once for an index.
    int Index(int docIndex)
    {
        auto it = m_map.constFind(docIndex);
        if (it != m_map.constEnd())
            return *it;
        QTextFormat f = docIndex >= 0 && docIndex < m_all.size() ? m_all[docIndex] : QTextFormat();
        const int mine = Add(f);
        m_map.insert(docIndex, mine);
        return mine;
    }

    // Takes a copy, normalizes it and returns the place of an equal format already in the table,
    // or appends it. Two formats that differ only in their object index therefore share one entry.
    int Add(QTextFormat f)
    {
        f.clearProperty(QTextFormat::ObjectIndex);
        if (f.isCharFormat()) {
            // Text in the display font is stored in the document font.
            QString family = FamilyOf(f);
            f.clearProperty(QTextFormat::FontFamilies);
            // Only the first family of a list survives. A format without a family gets the
            // document font, which ReadFormats takes out again when its options name the same
            // font.
            f.setProperty(QTextFormat::FontFamily, family.isEmpty() ? m_options.DocumentFontName : family);
            if (!f.hasProperty(QTextFormat::FontPointSize) && m_options.DocumentFontSize > 0)
                f.setProperty(QTextFormat::FontPointSize, qreal(m_options.DocumentFontSize));
            if (f.isImageFormat())
                m_images.insert(f.toImageFormat().name());
        }
        for (int i = 0; i < m_formats.size(); ++i)
            if (m_formats[i] == f)
                return i;
        m_formats.append(f);
        return int(m_formats.size() - 1);
    }

    // Depth first: a frame's record is followed at once by its children, and the recEnd written
    // below closes them. Callers write no end mark themselves.
    void WriteChildren(QDataStream& s, QTextFrame::iterator it, QTextFrame::iterator end)
    {
        for (; it != end; ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    WriteTable(s, table);
                else {
                    s << quint8(recFrame) << qint32(Add(child->frameFormat()));
                    WriteChildren(s, child->begin(), child->end());
                }
            } else {
                WriteBlock(s, it.currentBlock(), -1, -1);
            }
        }
        s << quint8(recEnd);
    }

    void WriteBlock(QDataStream& s, const QTextBlock& block, int from, int to)
    {
        s << quint8(recBlock) << qint32(Index(block.blockFormatIndex())) << qint32(Index(block.charFormatIndex()));
        if (QTextList* list = block.textList()) {
            // Blocks of one list share a number given at first sight: the first list met is 0, the
            // next 1. The reader joins blocks by it.
            int id = m_lists.value(list, -1);
            if (id < 0) {
                id = int(m_lists.size());
                m_lists.insert(list, id);
            }
            s << qint32(Add(list->format())) << qint32(id);
        } else {
            s << qint32(-1) << qint32(-1);
        }
        QList<QPair<int, QString>> runs;
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment frag = f.fragment();
            int a = frag.position(), b = frag.position() + frag.length();
            if (from >= 0) {
                a = qMax(a, from);
                b = qMin(b, to);
                if (a >= b)
                    continue;
            }
            runs.append({Index(frag.charFormatIndex()), frag.text().mid(a - frag.position(), b - a)});
        }
        s << quint32(runs.size());
        for (const auto& r : runs)
            s << qint32(r.first) << r.second;
    }

    void WriteTable(QDataStream& s, QTextTable* table)
    {
        s << quint8(recTable) << qint32(Add(table->format())) << qint32(table->rows()) << qint32(table->columns());
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt returns a merged cell for each grid position it covers, so only its top
                // left corner is written. For a cell at 0,0 over two columns, position 0,1 gives
                // column 0, not 1, and is skipped.
                if (cell.row() != r || cell.column() != c)
                    continue;
                s << qint32(r) << qint32(c) << qint32(cell.rowSpan()) << qint32(cell.columnSpan())
                  << qint32(Add(cell.format()));
                WriteChildren(s, cell.begin(), cell.end());
            }
        s << qint32(-1);
    }

    QTextDocument* m_doc;
    TPvQjContentWriteOptions m_options;
    // Copy of the document's formats taken at construction; the indexes passed to Index refer to
    // it, so the document must not change during the walk.
    QList<QTextFormat> m_all;
    QHash<int, int> m_map;
    QList<QTextFormat> m_formats;
    QHash<QTextList*, int> m_lists;
    QSet<QString> m_images;
};

// Walks one stored format without building it, so that Qt's reader, which sizes its lists by the
// counts it reads, only ever sees the value types formats use and counts the bytes can hold.
class FormatScan {
public:
    explicit FormatScan(QDataStream& s) : m_s(s) {}

    // Moves the stream past one format and returns false at the first part that does not fit.
    // ReadFormats seeks back afterwards to let Qt read the same bytes.
    bool Format()
    {
        qint32 type = 0;
        quint32 count = 0;
        m_s >> type >> count;
        // A property needs at least 9 bytes: key 4, type 4, null flag 1. With 100 bytes left, a
        // count above 11 is refused before the loop.
        if (!Ok() || count > Left() / 9)
            return false;
        for (quint32 i = 0; i < count; ++i) {
            qint32 key = 0;
            m_s >> key;
            if (!Ok() || !Value())
                return false;
        }
        return Ok();
    }

private:
    qint64 Left() const { return m_s.device()->bytesAvailable(); }
    bool Ok() const { return m_s.status() == QDataStream::Ok; }
    bool Skip(qint64 n) { return n >= 0 && n <= Left() && m_s.skipRawData(int(n)) == n; }
    // Reads a count and accepts it only if that many items of the given minimum size can still
    // follow. Dividing the bytes left avoids a product that could overflow.
    bool Count(qint64 each, quint32& n)
    {
        m_s >> n;
        return Ok() && n <= Left() / each;
    }
    bool String()
    {
        quint32 bytes = 0;
        m_s >> bytes;
        // 0xffffffff marks a null string with nothing after it; otherwise the length is in bytes
        // of UTF-16 and has to be even.
        return Ok() && (bytes == 0xffffffffu || (bytes % 2 == 0 && Skip(bytes)));
    }
    // Stored sizes: nine doubles for a brush's transform; a 4-byte kind and an 8-byte value for a
    // QTextLength.
    static constexpr qint64 kTransform = 72, kLength = 12;
    // A colour of a known model, then its alpha, components and padding.
    bool Color()
    {
        qint8 spec = 0;
        m_s >> spec;
        return Ok() && spec >= QColor::Invalid && spec <= QColor::ExtendedRgb && Skip(10);
    }
    // Solid and pattern brushes only: gradients and textures are no text's.
    bool Brush()
    {
        quint8 style = 0;
        m_s >> style;
        return Ok() && style <= Qt::DiagCrossPattern && Color() && Skip(kTransform);
    }
    // Checks one stored variant. inList is set for the elements of a list, which may not be lists
    // again, so the recursion goes one level deep at most.
    bool Value(bool inList = false)
    {
        quint32 type = 0;
        m_s >> type;
        if (!Ok())
            return false;
        if (type == QMetaType::User) {
            quint32 size = 0;
            m_s >> size;
            if (!Ok() || size > 64 || qint64(size) > Left())
                return false;
            QByteArray name(qsizetype(size), Qt::Uninitialized);
            if (m_s.readRawData(name.data(), int(size)) != int(size) || name != QByteArrayLiteral("QList<QTextLength>\0"))
                return false;
        }
        if (!Skip(1)) // null flag
            return false;
        quint32 n = 0;
        switch (type) {
        case QMetaType::Bool:
            return Skip(1);
        case QMetaType::Int:
            return Skip(4);
        case QMetaType::Double:
            return Skip(8);
        case QMetaType::QString:
            return String();
        case QMetaType::QStringList:
            if (!Count(4, n))
                return false;
            for (quint32 i = 0; i < n; ++i)
                if (!String())
                    return false;
            return true;
        case QMetaType::QColor:
            return Color();
        case QMetaType::QBrush:
            return Brush();
        case QMetaType::QPen:
            // Style, cosmetic flag, width, brush, miter limit, dash pattern, dash offset, default width.
            return Skip(2 + 1 + 8) && Brush() && Skip(8) && Count(8, n) && Skip(qint64(n) * 8) && Skip(8 + 1);
        case QMetaType::QTextLength:
            return Skip(kLength);
        case QMetaType::QVariantList:
            if (inList || !Count(5, n))
                return false;
            for (quint32 i = 0; i < n; ++i)
                if (!Value(true))
                    return false;
            return true;
        case QMetaType::User:
            return Count(kLength, n) && Skip(qint64(n) * kLength);
        // A type not listed refuses the whole format, so Qt's reader does not get to build it.
        default:
            return false;
        }
    }

    QDataStream& m_s;
};

bool SaneMeasure(double v)
{
    return std::isfinite(v) && std::abs(v) <= kMaxMeasure;
}

bool SaneLength(const QTextLength& l)
{
    return SaneMeasure(l.rawValue());
}

// Rebuilds the document from the stream. ReadFormats must run first, as blocks, tables and frames
// name their formats by index. Errors leave by exception, so a failed walk can end with the
// document partly filled.
class Reader {
public:
    Reader(QDataStream& s, QTextDocument* doc, const TPvQjContentWriteOptions& o) : m_s(s), m_doc(doc), m_options(o) {}

    [[noreturn]] static void Fail(const QString& what)
    {
        throw EPvQjContentError(QStringLiteral("The document content is damaged (%1).").arg(what));
    }
    // QDataStream reports a short read only through its status and goes on, so this has to follow
    // the reads before their values are used.
    void Check()
    {
        if (m_s.status() != QDataStream::Ok)
            throw EPvQjContentError(QStringLiteral("The document content is damaged or incomplete."));
    }

    // Checks the index and, unless kind is negative, the type. Tables and frames share the type
    // FrameFormat, so callers that need one of the two test isTableFormat as well.
    QTextFormat Format(qint32 i, int kind)
    {
        if (i < 0 || i >= m_formats.size())
            Fail(QStringLiteral("format %1").arg(i));
        const QTextFormat& f = m_formats[i];
        if (kind >= 0 && f.type() != kind)
            Fail(QStringLiteral("format %1 of the wrong kind").arg(i));
        return f;
    }

    void ReadFormats()
    {
        quint32 count = 0;
        m_s >> count;
        Check();
        // A format takes more than one byte, so a larger count cannot be true; it is tested before
        // reserve would allocate for it.
        if (count > quint32(m_s.device()->bytesAvailable()))
            Fail(QStringLiteral("format count"));
        m_formats.reserve(int(count));
        for (quint32 i = 0; i < count; ++i) {
            QIODevice* dev = m_s.device();
            const qint64 start = dev->pos();
            if (!FormatScan(m_s).Format())
                Fail(QStringLiteral("format %1").arg(i));
            const qint64 end = dev->pos();
            // The scan has used up the bytes. Qt's reader starts again at the same place and has
            // to stop at the same end, or the two disagree about the layout.
            dev->seek(start);
            QTextFormat f;
            m_s >> f;
            Check();
            if (dev->pos() != end)
                Fail(QStringLiteral("format %1").arg(i));
            Sanitize(f, i);
            // Undoes what Writer::Add put in: a family or size equal to the document's is removed,
            // so the text follows the document's default. With a document size of 10, a format
            // stored with 10 comes back with none.
            if (f.isCharFormat()) {
                if (f.stringProperty(QTextFormat::FontFamily) == m_options.DocumentFontName)
                    f.clearProperty(QTextFormat::FontFamily);
                if (m_options.DocumentFontSize > 0 && f.hasProperty(QTextFormat::FontPointSize) &&
                    qFuzzyCompare(f.doubleProperty(QTextFormat::FontPointSize), qreal(m_options.DocumentFontSize)))
                    f.clearProperty(QTextFormat::FontPointSize);
            }
            m_formats.append(f);
        }
    }

    // What only the document itself may set goes; what no editor makes is refused.
    void Sanitize(QTextFormat& f, quint32 i)
    {
        const auto bad = [&] { Fail(QStringLiteral("format %1").arg(i)); };
        // Objects (frames, lists, cells) belong to the walk, not to a format.
        f.clearProperty(QTextFormat::ObjectIndex);
        const auto props = f.properties();
        for (auto it = props.cbegin(); it != props.cend(); ++it) {
            const QVariant& v = it.value();
            switch (v.userType()) {
            case QMetaType::Double:
                if (!SaneMeasure(v.toDouble()))
                    bad();
                break;
            case QMetaType::Int:
                // Widened first, because the absolute value of the smallest int does not fit an
                // int.
                if (std::abs(qint64(v.toInt())) > kMaxNumber)
                    bad();
                break;
            case QMetaType::QPen:
                if (!SaneMeasure(v.value<QPen>().widthF()))
                    bad();
                break;
            case QMetaType::QTextLength:
                if (!SaneLength(v.value<QTextLength>()))
                    bad();
                break;
            default:
                if (v.metaType() == QMetaType::fromType<QList<QTextLength>>())
                    for (const QTextLength& l : v.value<QList<QTextLength>>())
                        if (!SaneLength(l))
                            bad();
                break;
            }
        }
        if (f.hasProperty(QTextFormat::FontFamilies)) {
            const QVariant fams = f.property(QTextFormat::FontFamilies);
            if ((fams.userType() != QMetaType::QStringList && fams.userType() != QMetaType::QString) ||
                fams.toStringList().isEmpty())
                bad();
        }
        if (f.isImageFormat()) {
            const QTextImageFormat img = f.toImageFormat();
            if (img.width() * img.height() > double(m_limits.PictureArea))
                pv::RefuseInput(QStringLiteral("The size of a picture"), QStringLiteral("Picture Area"),
                                m_limits.PictureArea);
        }
    }

    // The cursor stands in a fresh, empty block: the first of its frame or the one after a child frame.
    void ReadChildren(QTextCursor& cur)
    {
        // Frames and cells both come back here, so one counter covers their mixed nesting.
        const pv::TPvDepthGuard guard(m_depth, m_limits.DocumentDepth, QStringLiteral("Document Depth"));
        // Qt gives a new frame or cell an empty block and keeps one after a child frame. The next
        // block record fills it; inserting another would leave an empty paragraph.
        bool fresh = true;
        while (true) {
            quint8 rec = 0;
            m_s >> rec;
            // A read past the end yields 0, which is recEnd; unchecked, a cut stream would look
            // complete.
            Check();
            switch (rec) {
            case recEnd:
                return;
            case recBlock:
                ReadBlock(cur, fresh);
                fresh = false;
                break;
            case recTable:
                ReadTable(cur);
                fresh = true;
                break;
            case recFrame: {
                qint32 fi = 0;
                m_s >> fi;
                Check();
                const QTextFormat ff = Format(fi, QTextFormat::FrameFormat);
                // A table's format passes as a frame format, but a table has to come through
                // ReadTable, which checks its size.
                if (ff.isTableFormat())
                    Fail(QStringLiteral("frame format %1").arg(fi));
                QTextFrame* frame = cur.insertFrame(ff.toFrameFormat());
                ReadChildren(cur);
                cur = frame->lastCursorPosition();
                cur.movePosition(QTextCursor::NextBlock);
                fresh = true;
                break;
            }
            default:
                Fail(QStringLiteral("record %1").arg(rec));
            }
        }
    }

    void ReadBlock(QTextCursor& cur, bool fresh)
    {
        qint32 bf = 0, cf = 0, lf = 0, lid = 0;
        quint32 runs = 0;
        m_s >> bf >> cf >> lf >> lid;
        Check();
        const QTextBlockFormat blockFormat = Format(bf, QTextFormat::BlockFormat).toBlockFormat();
        const QTextCharFormat charFormat = Format(cf, QTextFormat::CharFormat).toCharFormat();
        if (fresh) {
            cur.setBlockFormat(blockFormat);
            // The first block of a cell holds the cell's format: its spans are the table's, never the stream's.
            QTextCharFormat cf = charFormat;
            KeepSpans(cf, cur.blockCharFormat());
            cur.setBlockCharFormat(cf);
        } else {
            cur.insertBlock(blockFormat, charFormat);
        }
        if (lf >= 0) {
            const QTextListFormat listFormat = Format(lf, QTextFormat::ListFormat).toListFormat();
            if (lid < 0 || lid > 1000000)
                Fail(QStringLiteral("list"));
            // The first block with a number creates the list, the later ones join it. Their list
            // format is still checked but not applied.
            if (QTextList* list = m_lists.value(lid))
                list->add(cur.block());
            else
                m_lists.insert(lid, cur.createList(listFormat));
        }
        m_s >> runs;
        Check();
        if (runs > quint32(m_s.device()->bytesAvailable()))
            Fail(QStringLiteral("run count"));
        for (quint32 i = 0; i < runs; ++i) {
            qint32 fi = 0;
            QString text;
            m_s >> fi >> text;
            Check();
            // Image formats are char formats, so a picture is an ordinary run whose text is the
            // object replacement character.
            const QTextFormat f = Format(fi, QTextFormat::CharFormat);
            // Paragraph and frame breaks belong to the walk, never to a run.
            for (const QChar ch : text)
                if (ch == QChar::ParagraphSeparator || ch.unicode() == 0xfdd0 || ch.unicode() == 0xfdd1 ||
                    ch == QLatin1Char('\n'))
                    Fail(QStringLiteral("text"));
            cur.insertText(text, f.toCharFormat());
        }
    }

    // Gives f the spans of from, or none where from has none. An empty from therefore strips both.
    static void KeepSpans(QTextCharFormat& f, const QTextCharFormat& from)
    {
        for (const int span : {int(QTextFormat::TableCellRowSpan), int(QTextFormat::TableCellColumnSpan)})
            if (from.hasProperty(span))
                f.setProperty(span, from.property(span));
            else
                f.clearProperty(span);
    }

    void ReadTable(QTextCursor& cur)
    {
        qint32 tf = 0, rows = 0, cols = 0;
        m_s >> tf >> rows >> cols;
        Check();
        // Each side may pass and the product still fail: 10000 by 1000 is 10 million cells. The
        // product is taken in 64 bits.
        if (rows < 1 || cols < 1 || rows > 10000 || cols > 1000 || qint64(rows) * cols > 1000000)
            Fail(QStringLiteral("table size"));
        const QTextFormat format = Format(tf, QTextFormat::FrameFormat);
        if (!format.isTableFormat())
            Fail(QStringLiteral("table format %1").arg(tf));
        const pv::TPvDepthGuard tableGuard(m_tableDepth, m_limits.TableDepth, QStringLiteral("Table Depth"));
        // Summed over the tables of the document, nested ones included, and checked before
        // insertTable builds the cells.
        m_cells += qint64(rows) * cols;
        if (m_cells > m_limits.TableCells)
            pv::RefuseInput(QStringLiteral("The number of table cells"), QStringLiteral("Table Cells"),
                            m_limits.TableCells);
        // A frame always follows the block before it; inserting at its end keeps the walk's blocks.
        // The new cells take the caret's format: one span of the stream there would break the table.
        QTextCharFormat caret = cur.charFormat();
        KeepSpans(caret, QTextCharFormat());
        cur.setCharFormat(caret);
        QTextTable* table = cur.insertTable(rows, cols, format.toTableFormat());
        while (true) {
            qint32 r = 0;
            m_s >> r;
            Check();
            if (r == -1)
                break;
            qint32 c = 0, rs = 0, cs = 0, cf = 0;
            m_s >> c >> rs >> cs >> cf;
            Check();
            if (r < 0 || r >= rows || c < 0 || c >= cols || rs < 1 || cs < 1 || r + rs > rows || c + cs > cols)
                Fail(QStringLiteral("table cell"));
            // Merged before the cell is fetched and filled, so that its format and first position
            // are those of the merged cell.
            if (rs > 1 || cs > 1)
                table->mergeCells(r, c, rs, cs);
            QTextTableCell cell = table->cellAt(r, c);
            QTextCharFormat cellFormat = Format(cf, QTextFormat::CharFormat).toCharFormat();
            KeepSpans(cellFormat, cell.format());
            cell.setFormat(cellFormat);
            QTextCursor inCell = cell.firstCursorPosition();
            ReadChildren(inCell);
        }
        // The cells were filled through cursors of their own; cur now leaves the table for the
        // block after it, which the next block record fills.
        cur = table->lastCursorPosition();
        cur.movePosition(QTextCursor::NextBlock);
    }

    QDataStream& m_s;
    QTextDocument* m_doc;
    TPvQjContentWriteOptions m_options;
    QList<QTextFormat> m_formats;
    QHash<qint32, QTextList*> m_lists;
    const pv::TPvInputLimits m_limits = pv::InputLimits();
    std::int32_t m_depth = 0;
    std::int32_t m_tableDepth = 0;
    qint64 m_cells = 0;
};

} // namespace

void TPvQjEditorContent::Write(QTextDocument* doc, QIODevice* out, const TPvQjContentWriteOptions& options,
                               const QTextCursor* range)
{
    // Has to live until the end of the function, because doc points to it once a range is written.
    QTextDocument partial;
    if (range && range->hasSelection()) {
        // A range is written as its own small document, cut at the selection's edges.
        QTextCursor(&partial).insertFragment(range->selection());
        for (const QTextFormat& f : doc->allFormats())
            if (f.isImageFormat()) {
                // The picture step below looks images up in the copy. Pictures outside the range
                // get a resource here too but are not written, as the walk does not meet them.
                const QString name = f.toImageFormat().name();
                partial.addResource(QTextDocument::ImageResource, QUrl(name),
                                    doc->resource(QTextDocument::ImageResource, QUrl(name)));
            }
        doc = &partial;
    }
    Writer w(doc, options);
    // The walk fills the format table, yet the table comes first in the stream, so the tree waits
    // in memory.
    QByteArray walk;
    {
        QDataStream s(&walk, QIODevice::WriteOnly);
        s.setVersion(kStreamVersion);
        s << qint32(w.Add(doc->rootFrame()->frameFormat()));
        w.WriteChildren(s, doc->rootFrame()->begin(), doc->rootFrame()->end());
    }
    out->write(kMagic);
    QDataStream s(out);
    s.setVersion(kStreamVersion);
    s << Version << quint32(options.PictureBodies ? kFlagBodies : 0);
    s << quint32(w.m_formats.size());
    for (const QTextFormat& f : w.m_formats)
        s << f;
    s.writeRawData(walk.constData(), int(walk.size()));
    if (options.PictureBodies) {
        QStringList names(w.m_images.begin(), w.m_images.end());
        // The order of a set can differ between runs; sorted names give the same order for the
        // same pictures.
        names.sort();
        s << quint32(names.size());
        for (const QString& name : names) {
            QByteArray png;
            const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            // A picture without an image is still listed, with an empty body.
            if (!image.isNull()) {
                QBuffer b(&png);
                b.open(QIODevice::WriteOnly);
                image.save(&b, "PNG");
            }
            s << name << png;
        }
    }
}

// Turns a crossed limit into EPvQjContentError, so callers handle one type for damaged and for
// oversized content.
void TPvQjEditorContent::Read(QIODevice* in, QTextDocument* doc, const TPvQjContentWriteOptions& options)
{
    try {
        ReadChecked(in, doc, options);
    } catch (const pv::EInputLimit& e) {
        throw EPvQjContentError(e.message());
    }
}

void TPvQjEditorContent::ReadChecked(QIODevice* in, QTextDocument* doc, const TPvQjContentWriteOptions& options)
{
    const QByteArray magic = in->read(kMagic.size());
    if (magic != kMagic)
        throw EPvQjContentError(QStringLiteral("The stream does not hold a document of this program."));
    // All of it at hand: the format check reads each format twice.
    QByteArray bytes = in->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream s(&buffer);
    s.setVersion(kStreamVersion);
    quint32 version = 0, flags = 0;
    s >> version >> flags;
    if (s.status() != QDataStream::Ok)
        throw EPvQjContentError(QStringLiteral("The document content is damaged or incomplete."));
    if (version > Version)
        throw EPvQjContentError(
            QStringLiteral("The document was written by a newer version of the program (format %1).").arg(version));
    if (version == 0)
        throw EPvQjContentError(QStringLiteral("The document content is damaged (version)."));
    Reader r(s, doc, options);
    r.ReadFormats();
    qint32 rootFormat = 0;
    s >> rootFormat;
    r.Check();
    const QTextFormat root = r.Format(rootFormat, QTextFormat::FrameFormat);
    if (root.isTableFormat())
        Reader::Fail(QStringLiteral("frame format %1").arg(rootFormat));
    // Header, formats and root format have passed by now. An error up to here leaves the document
    // as it was; a later one does not.
    doc->clear();
    // A picture without a body in the stream is none until the caller resolves it: a document loads
    // the file a picture's name gives, unless the name has a resource.
    for (const QTextFormat& f : r.m_formats)
        if (f.isImageFormat())
            doc->addResource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()), QImage());
    // One edit block and no undo records: the layout runs once, at the end.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->rootFrame()->setFrameFormat(root.toFrameFormat());
    QTextCursor cur(doc);
    // The walk reassigns cur to other positions, so the edit block is opened and closed through a
    // cursor of its own.
    QTextCursor block(doc);
    block.beginEditBlock();
    try {
        r.ReadChildren(cur);
    } catch (...) {
        // An open edit block would hold back the layout and undo would stay off, so both are put
        // right before the error goes on.
        block.endEditBlock();
        doc->setUndoRedoEnabled(undo);
        throw;
    }
    block.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    // Before anything lays it out: spans and nesting can multiply what the cells counted above cost.
    PvQjCheckTables(*doc, pv::InputLimits());
    if (flags & kFlagBodies) {
        const qint64 area = pv::InputLimits().PictureArea;
        quint32 count = 0;
        s >> count;
        r.Check();
        for (quint32 i = 0; i < count; ++i) {
            QString name;
            QByteArray png;
            s >> name >> png;
            r.Check();
            QBuffer body(&png);
            body.open(QIODevice::ReadOnly);
            QImageReader reader(&body, "PNG");
            // The size comes from the PNG header, so an oversized picture is refused before its
            // pixels are decoded.
            const QSize size = reader.size();
            if (qint64(size.width()) * size.height() > area)
                pv::RefuseInput(QStringLiteral("The size of a picture"), QStringLiteral("Picture Area"), area);
            const QImage image = reader.read();
            // An empty body has the invalid size -1 by -1, whose product is only 1, and then reads
            // as a null image; the null image set above stays in place.
            if (!image.isNull())
                doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        }
    }
}
