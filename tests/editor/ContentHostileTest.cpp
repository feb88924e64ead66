// Stored content made by hand, as a hostile file or clipboard would hold it: refused with a clear
// error, never half-imported, and never loading a file it names.
#include "EditorTestSupport.h"

#include "common/InputLimitsScope.h"
#include "foundation/PvInputLimits.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QMimeData>
#include <QTextBlock>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace edtest;

namespace {

// A stream in the stored form: the formats, then the walk written by the test.
struct Stream {
    enum : int { Root = 0, Block = 1, Char = 2, Table = 3 };
    QList<QTextFormat> formats{QTextFrameFormat(), QTextBlockFormat(), QTextCharFormat(), QTextTableFormat()};
    QByteArray rawFormat; // appended as the last format, as it stands
    QByteArray walk;
    QDataStream w{&walk, QIODevice::WriteOnly};
    QList<QPair<QString, QByteArray>> bodies;

    Stream() { w.setVersion(QDataStream::Qt_6_4); }
    int add(const QTextFormat& f)
    {
        formats.append(f);
        return int(formats.size() - 1);
    }
    int rawIndex() const { return int(formats.size()); }
    void block(int charFormat = Char, const QString& text = QStringLiteral("x"), int runFormat = Char)
    {
        w << quint8(1) << qint32(Block) << qint32(charFormat) << qint32(-1) << qint32(-1) << quint32(1)
          << qint32(runFormat) << text;
    }
    void frame(int format = Root) { w << quint8(3) << qint32(format); }
    void end() { w << quint8(0); }
    // A table whose every cell holds one block.
    void table(int rows, int cols, int format = Table, int firstBlockFormat = Char)
    {
        w << quint8(2) << qint32(format) << qint32(rows) << qint32(cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                w << qint32(r) << qint32(c) << qint32(1) << qint32(1) << qint32(Char);
                block(r == 0 && c == 0 ? firstBlockFormat : int(Char));
                end();
            }
        w << qint32(-1);
    }
    QByteArray bytes() const
    {
        QByteArray out("PVQJDOC\n");
        QDataStream s(&out, QIODevice::WriteOnly | QIODevice::Append);
        s.setVersion(QDataStream::Qt_6_4);
        s << quint32(1) << quint32(bodies.isEmpty() ? 0 : 1) << quint32(formats.size() + (rawFormat.isEmpty() ? 0 : 1));
        for (const QTextFormat& f : formats)
            s << f;
        s.writeRawData(rawFormat.constData(), int(rawFormat.size()));
        s << qint32(Root);
        s.writeRawData(walk.constData(), int(walk.size()));
        s << quint8(0);
        if (!bodies.isEmpty()) {
            s << quint32(bodies.size());
            for (const auto& [name, png] : bodies)
                s << name << png;
        }
        return out;
    }
};

// Reads into a document aside, with no layout; the error's message, empty when read.
QString ReadError(const QByteArray& bytes, QTextDocument* into = nullptr)
{
    QTextDocument doc;
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    try {
        TPvQjEditorContent::Read(&in, into ? into : &doc, {Fonts().Font2.Name, Fonts().Font2.Size, false});
        return QString();
    } catch (const EPvQjContentError& e) {
        return e.message();
    }
}

QByteArray Png(int w, int h)
{
    return PngBytes(w, h);
}

using LimitsScope = pvtest::InputLimitsScope;

void Paste(Engine& e, const QByteArray& content)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-pvjotara-content"), content);
    QApplication::clipboard()->setMimeData(data);
    e.ed->Paste();
}

// The image the editor shows for its first picture.
QImage FirstPicture(QTextDocument* doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return doc->resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                    .value<QImage>();
    return QImage();
}

} // namespace

// Formats and records no editor writes: each is refused as damage before the layout or a save sees it.
TEST(ContentHostile, FormatsAndRecordsNoEditorWritesAreRefused)
{
    struct Case {
        const char* name;
        Stream s;
    };
    std::vector<Case> cases(6);
    cases[0].name = "table record with a frame format";
    cases[0].s.table(2, 2, Stream::Root);
    cases[1].name = "frame record with a table format";
    cases[1].s.frame(Stream::Table);
    cases[1].s.block();
    cases[1].s.end();
    {
        cases[2].name = "cell spacing of -1e300";
        QTextTableFormat tf;
        tf.setCellSpacing(-1e300);
        cases[2].s.table(1, 1, cases[2].s.add(tf));
    }
    {
        cases[3].name = "font with an empty family list";
        QTextCharFormat cf;
        cf.setProperty(QTextFormat::FontFamilies, QStringList());
        const int f = cases[3].s.add(cf);
        cases[3].s.block(Stream::Char, QStringLiteral("x"), f);
    }
    {
        cases[4].name = "list of lengths claiming 2^28 elements";
        Stream& s = cases[4].s;
        QDataStream raw(&s.rawFormat, QIODevice::WriteOnly);
        raw.setVersion(QDataStream::Qt_6_4);
        raw << qint32(QTextFormat::FrameFormat) << quint32(1) << qint32(QTextFormat::TableColumnWidthConstraints)
            << quint32(QMetaType::User) << QByteArray("QList<QTextLength>\0", 19) << qint8(0) << quint32(1u << 28);
        s.table(1, 1, s.rawIndex());
    }
    {
        cases[5].name = "margin that is not a number";
        QTextBlockFormat bf;
        bf.setTopMargin(std::numeric_limits<double>::quiet_NaN());
        const int f = cases[5].s.add(bf);
        cases[5].s.w << quint8(1) << qint32(f) << qint32(Stream::Char) << qint32(-1) << qint32(-1) << quint32(0);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const QString error = ReadError(c.s.bytes(), &doc);
        if (error.isEmpty()) {
            // Read: then the save must live through it (an empty family list crashed here).
            ADD_FAILURE() << "read";
            ContentWithBodies(&doc);
            continue;
        }
        EXPECT_TRUE(error.contains(QLatin1String("damaged (")) && error.contains(QLatin1String("format")))
            << error.toStdString();
    }
}

// A cell's spans are the table's: a span in the format of a cell's first block is not taken.
TEST(ContentHostile, CellSpansComeFromTheTableOnly)
{
    for (const int span : {int(QTextFormat::TableCellColumnSpan), int(QTextFormat::TableCellRowSpan)}) {
        Stream s;
        QTextCharFormat spanning;
        spanning.setProperty(span, 5);
        s.table(2, 2, Stream::Table, s.add(spanning));
        QTextDocument doc;
        ASSERT_EQ(ReadError(s.bytes(), &doc).toStdString(), "");
        QTextTable* table = QTextCursor(doc.begin()).currentTable();
        if (!table)
            table = QTextCursor(doc.begin().next()).currentTable();
        ASSERT_NE(table, nullptr);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(table->cellAt(r, c).rowSpan(), 1);
                EXPECT_EQ(table->cellAt(r, c).columnSpan(), 1);
            }
        doc.setTextWidth(300);
        EXPECT_GT(doc.size().height(), 0);
    }
}

// Nesting, table cells and picture sizes just under each limit read; just over, the limit is named.
// Cells count as the layout repeats them: a cell spanning rows once per row for each paragraph.
TEST(ContentHostile, LimitsJustUnderReadJustOverAreNamed)
{
    pv::TPvInputLimits limits;
    limits.DocumentDepth = 6;
    limits.TableCells = 12;
    limits.PictureArea = 100;
    limits.TableDepth = 3;
    const LimitsScope scope(limits);

    const auto nested = [](int frames) {
        Stream s;
        for (int i = 0; i < frames; ++i)
            s.frame();
        s.block();
        for (int i = 0; i < frames; ++i)
            s.end();
        return s.bytes();
    };
    const auto tables = [](int extraCells) {
        Stream s;
        s.table(3, 4);
        if (extraCells > 0)
            s.table(1, extraCells);
        return s.bytes();
    };
    const auto nestedTables = [](int levels) {
        Stream s;
        for (int i = 0; i < levels; ++i)
            s.w << quint8(2) << qint32(Stream::Table) << qint32(1) << qint32(1) << qint32(0) << qint32(0) << qint32(1)
                << qint32(1) << qint32(Stream::Char);
        s.block();
        for (int i = 0; i < levels; ++i) {
            s.end();
            s.w << qint32(-1);
        }
        return s.bytes();
    };
    // 4 rows by 2, the first cell spanning all rows with n paragraphs: 8 cells + 3 more rows times n.
    const auto rowSpan = [](int paragraphs) {
        Stream s;
        s.w << quint8(2) << qint32(Stream::Table) << qint32(4) << qint32(2);
        s.w << qint32(0) << qint32(0) << qint32(4) << qint32(1) << qint32(Stream::Char);
        for (int i = 0; i < paragraphs; ++i)
            s.block();
        s.end();
        for (int r = 0; r < 4; ++r) {
            s.w << qint32(r) << qint32(1) << qint32(1) << qint32(1) << qint32(Stream::Char);
            s.block();
            s.end();
        }
        s.w << qint32(-1);
        return s.bytes();
    };
    const auto bodyPicture = [](int w, int h) {
        Stream s;
        QTextImageFormat img;
        img.setName(QStringLiteral("pvimg:1"));
        s.block(Stream::Char, QString(QChar::ObjectReplacementCharacter), s.add(img));
        s.bodies.append({QStringLiteral("pvimg:1"), Png(w, h)});
        return s.bytes();
    };
    const auto statedPicture = [](int w, int h) {
        Stream s;
        QTextImageFormat img;
        img.setName(QStringLiteral("pvimg:1"));
        img.setWidth(w);
        img.setHeight(h);
        s.block(Stream::Char, QString(QChar::ObjectReplacementCharacter), s.add(img));
        return s.bytes();
    };
    struct Case {
        const char* name;
        QByteArray under, over;
        const char* limit;
    };
    const Case cases[] = {
        {"nested frames", nested(5), nested(6), "\"Document Depth\" of 6"},
        {"cells of all tables", tables(0), tables(1), "\"Table Cells\" of 12"},
        {"tables in cells", nestedTables(3), nestedTables(4), "\"Table Depth\" of 3"},
        {"a row span's paragraphs, once per row", rowSpan(1), rowSpan(2), "\"Table Cells\" of 12"},
        {"picture body", bodyPicture(10, 10), bodyPicture(11, 10), "\"Picture Area\" of 100"},
        {"picture's stated size", statedPicture(20, 5), statedPicture(20, 6), "\"Picture Area\" of 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadError(c.under).toStdString(), "");
        EXPECT_TRUE(ReadError(c.over).contains(QLatin1String(c.limit))) << ReadError(c.over).toStdString();
    }
}

// One 13-byte table record asking for a million cells is refused at the default limits.
TEST(ContentHostile, AMillionCellsAreRefusedAtTheDefaults)
{
    Stream s;
    s.w << quint8(2) << qint32(Stream::Table) << qint32(1000) << qint32(1000);
    EXPECT_TRUE(ReadError(s.bytes()).contains(QLatin1String("\"Table Cells\" of 100000")));
}

// A refused import or paste changes nothing: the entry, its only undo step and the clipboard's reader.
TEST(ContentHostile, RefusedImportAndPasteLeaveTheEntryAndItsUndo)
{
    pv::TPvInputLimits limits;
    limits.TableCells = 4;
    const LimitsScope scope(limits);
    Stream s;
    s.block();
    s.table(2, 3);
    pvtest::TempFolder dir;
    const QString file = dir.file(QStringLiteral("cells.pvdoc"));
    pvtest::writeFile(file, s.bytes());

    Engine e;
    e.ed->InsertText(QStringLiteral("Keep me"), false);
    const QByteArray before = e.save();
    EXPECT_FALSE(e.ed->ImportFile(file, 1, false));
    EXPECT_FALSE(e.ed->ImportFile(file, 1, true));
    Paste(e, s.bytes());
    EXPECT_EQ(e.save(), before);
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("Keep me"));
    e.ed->Undo();
    EXPECT_TRUE(e.doc()->isEmpty()); // the only undo step is the typing
    EXPECT_THROW(e.load(s.bytes()), EPvQjContentError);
}

// A picture without a body never comes from a file the stream names, by its name or by its tag.
TEST(ContentHostile, PicturesComeOnlyFromTheStream)
{
    pvtest::TempFolder dir;
    const QString secret = MakePicture(dir, QStringLiteral("secret.png"), 7, 5, "PNG");

    Stream byName;
    QTextImageFormat img;
    img.setName(secret);
    img.setProperty(PvPropItemKind, int(ikPicture));
    byName.block(Stream::Char, QString(QChar::ObjectReplacementCharacter), byName.add(img));
    Engine tagged; // the tag names the file; the stream carries no body
    tagged.ed->InsertPicture(LocalPicture(secret), false);
    const QByteArray byTag = tagged.save();

    const QString file = dir.file(QStringLiteral("import.pvdoc"));
    for (const auto& [how, bytes] : {std::pair{"by name", byName.bytes()}, std::pair{"by tag", byTag}}) {
        SCOPED_TRACE(how);
        pvtest::writeFile(file, bytes);
        Engine pasted, imported;
        Paste(pasted, bytes);
        ASSERT_TRUE(imported.ed->ImportFile(file, 1, false));
        for (Engine* e : {&pasted, &imported}) {
            const QImage shown = FirstPicture(e->doc());
            EXPECT_NE(shown.size(), QSize(7, 5));
        }
    }
    // Carried in the stream, a picture shows.
    Stream carried;
    QTextImageFormat body;
    body.setName(QStringLiteral("pvimg:1"));
    carried.block(Stream::Char, QString(QChar::ObjectReplacementCharacter), carried.add(body));
    carried.bodies.append({QStringLiteral("pvimg:1"), Png(6, 4)});
    Engine e;
    Paste(e, carried.bytes());
    EXPECT_EQ(FirstPicture(e.doc()).size(), QSize(6, 4));
}
