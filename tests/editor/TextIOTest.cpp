/*
 * Drives the editor's text import and export through real files in a temporary folder and compares
 * whole texts, bytes or pixels with expected values. A typical test fills an Engine, calls an
 * import, export or snapshot method on its editor, then reads the written file back, often through
 * a second Engine, or undoes the step. The numeric kinds differ by direction: export uses 2 for
 * Unicode text, 3 for ANSI text and 4 for RTF, while import uses 2 for text and 3 for RTF; 1 is
 * the native format both ways. Failing calls must leave no new file and no changed document.
 */
#include "EditorTestSupport.h"

#include "editor/PvQjEditorTextIO.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace edtest;

namespace {

// The byte order comes from the encoding argument, so without the BOM flag the result is the bare
// code units and a reader has to work out the order from the content.
QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// Hidden files are listed too, so a temporary file left under a dot name would show up. Sorting by
// name lets callers compare with a fixed list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Walks the fragments in document order and counts only image fragments, because seen++ is reached
// only after the format test succeeds. The name of the image format is the key under which the
// document holds the pixels. With fewer pictures than index + 1 the result is a null image.
QImage PictureOf(Engine& e, int index = 0)
{
    int seen = 0;
    for (QTextBlock b = e.doc()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() && seen++ == index)
                return e.doc()
                    ->resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                    .value<QImage>();
    return {};
}

// The bounding box of the red pixels of an image.
QRect RedArea(const QImage& image)
{
    // Uniting a null rectangle with a pixel gives just that pixel, so the first hit starts the
    // box. Without any red pixel the area stays empty.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave out blended edge pixels: half red over white is about (255, 128,
            // 128) and does not count, so the box measures only solid red.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// 19 characters, chosen to separate the encodings: the umlaut, sharp s and euro sign exist in
// Windows-1252, the six Cyrillic letters do not and turn into six question marks in an ANSI
// export.
const QString kMixed = QStringLiteral("Grüße, € und Привет");

} // namespace

TEST(TextIO, ImportKnowsEveryEncodingAndIsOneUndoStep)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const QString twoLines = kMixed + QStringLiteral("\nsecond line");
    // All cases are imported with the same kind, so the encoding must be found from the bytes. A
    // lone 0xFC is not valid UTF-8, which is what sends that case to Windows-1252. CR LF and a
    // single CR both arrive as one line end. The literal is split after \xDF because the following
    // e would otherwise be read as another hex digit.
    const Case cases[] = {
        {"utf8 bom", QByteArray("\xEF\xBB\xBF") + twoLines.toUtf8(), twoLines},
        {"utf8 without bom", twoLines.toUtf8(), twoLines},
        {"utf16le bom", Utf16(twoLines, QStringConverter::Utf16LE, true), twoLines},
        {"utf16be bom", Utf16(twoLines, QStringConverter::Utf16BE, true), twoLines},
        {"utf16le without bom", Utf16(twoLines, QStringConverter::Utf16LE, false), twoLines},
        {"utf16be without bom", Utf16(twoLines, QStringConverter::Utf16BE, false), twoLines},
        {"windows-1252", QByteArray("Gr\xFC\xDF" "e \x80 \x93q\x94\r\nzwei"), QStringLiteral("Grüße € “q”\nzwei")},
        {"old mac line ends", QByteArray("a\rb\r"), QStringLiteral("a\nb\n")},
    };
    pvtest::TempFolder dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case reads a file of the same name.
        ASSERT_TRUE(pvtest::writeFile(dir.file(QStringLiteral("Note.txt")), k.bytes));
        Engine e;
        e.ed->InsertText(QStringLiteral("Before "), false);
        // The last argument chooses between inserting at the caret (false) and replacing the whole
        // document (true). Here the typed text must stay in front of the imported text.
        ASSERT_TRUE(e.ed->ImportFile(dir.file(QStringLiteral("Note.txt")), 2, false));
        EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("Before ") + k.expected);
        e.ed->Undo();
        EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("Before "));

        // Replacing removes the old text and inserts the new one, yet a single Undo must bring
        // "Before " back. If the two were separate steps, the document would be empty after it.
        ASSERT_TRUE(e.ed->ImportFile(dir.file(QStringLiteral("Note.txt")), 2, true));
        EXPECT_EQ(e.doc()->toPlainText(), k.expected);
        e.ed->Undo();
        EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("Before "));
    }
}

TEST(TextIO, BadInputLeavesTheDocumentUnchanged)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        QByteArray bytes; // null: no file
    };
    // A real PNG under a text file's name; its header holds zero bytes, which text in an 8-bit
    // encoding does not have.
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&b, "PNG");
    }
    // Lengths are given where the data holds zero bytes, since a plain literal would end at the
    // first one. In the broken UTF-8 case 0xC3 opens a two-byte sequence that 0x28 cannot
    // continue; the BOM has already fixed the encoding, so there is no falling back to
    // Windows-1252. The odd case has 2 BOM bytes and 3 more, which leaves half a code unit. The
    // surrogate case is 0xD800 followed by an ordinary letter.
    const Case cases[] = {
        {"binary", 2, png},
        {"nul bytes in utf-8", 2, QByteArray("abc\0def", 7)},
        {"broken utf-8 after its bom", 2, QByteArray("\xEF\xBB\xBF" "ok \xC3\x28")},
        {"utf-16 of odd length", 2, QByteArray("\xFF\xFE" "a\0b", 5)},
        {"lone surrogate", 2, QByteArray("\xFF\xFE\x00\xD8" "a\0", 6)},
        {"missing file", 2, QByteArray()},
        {"native kind, text inside", 1, QByteArray("no document at all")},
        {"unknown kind", 9, QByteArray("text")},
    };
    pvtest::TempFolder dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString file = dir.file(QStringLiteral("Bad.txt"));
        // The folder and name are shared by all cases, so the file of the previous case must go
        // first, or the missing-file case would find one.
        QFile::remove(file);
        // Only a default-constructed QByteArray is null; an empty one made from "" is not, and
        // would create an empty file.
        if (!k.bytes.isNull())
            ASSERT_TRUE(pvtest::writeFile(file, k.bytes));
        Engine e;
        e.ed->InsertText(QStringLiteral("Kept"), false);
        const QByteArray before = e.save();
        // Importing with replacement is the harder check: an import that cleared the document
        // before reading the file would lose "Kept".
        EXPECT_FALSE(e.ed->ImportFile(file, k.kind, true));
        EXPECT_EQ(e.save(), before);
        e.ed->Undo();
        EXPECT_TRUE(e.doc()->isEmpty()); // the only undo step is the typing
    }
}

// A file of zero bytes is valid text, so the import reports success although nothing changes,
// unlike the unreadable inputs, which return false.
TEST(TextIO, EmptyTextFileInsertsNothing)
{
    pvtest::TempFolder dir;
    ASSERT_TRUE(pvtest::writeFile(dir.file(QStringLiteral("Empty.txt")), QByteArray("")));
    Engine e;
    e.ed->InsertText(QStringLiteral("Kept"), false);
    EXPECT_TRUE(e.ed->ImportFile(dir.file(QStringLiteral("Empty.txt")), 2, false));
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("Kept"));
}

TEST(TextIO, TextExportsWrapEncodeAndReplaceTheirFileWhole)
{
    // Four copies of kMixed with the spaces between them take 4 * 19 + 3 = 79 characters, and a
    // fifth would bring the line to 99. The export therefore breaks after the fourth copy and
    // leaves the fifth with the rest on the next line.
    const QString longLine =
        QStringLiteral("%1 ").arg(kMixed).repeated(5) + QStringLiteral("漢 end"); // 106 characters
    // Longer than a wrapped line and without a space to break at, so it must come out whole on a
    // line of its own.
    const QString word = QString(90, u'x');
    struct Case {
        const char* name;
        std::uint8_t kind;
        QByteArray expected;
    };
    const QByteArray wrapped = QStringLiteral("%1 %1 %1 %1\r\n%1 漢 end\r\nsecond\r\n%2\r\n").arg(kMixed, word).toUtf8();
    // Both kinds wrap at the same places; only the encoding differs. In the ANSI bytes each
    // character outside Windows-1252 becomes one question mark, so the wrapping is not shifted.
    // chopped(1) drops the space after the fourth copy, because the line break takes its place.
    const Case cases[] = {
        {"unicode", 2, QByteArray("\xEF\xBB\xBF") + wrapped},
        {"ansi", 3,
         QByteArray("Gr\xFC\xDF" "e, \x80 und ?????? ").repeated(4).chopped(1) + "\r\n" +
             QByteArray("Gr\xFC\xDF" "e, \x80 und ?????? ? end\r\nsecond\r\n") + word.toLatin1() + "\r\n"},
    };
    pvtest::TempFolder dir;
    // The old file has 12 * 500 = 6000 bytes, far more than the export, so writing over its start
    // without cutting it would leave a visible tail.
    ASSERT_TRUE(pvtest::writeFile(dir.file(QStringLiteral("Article.txt")), QByteArray("old content ").repeated(500)));
    Engine e;
    e.ed->InsertText(longLine.trimmed(), false);
    e.ed->InsertText(QStringLiteral("second"), true);
    e.ed->InsertText(word, true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(e.ed->ExportToFile(dir.file(QStringLiteral("Article.txt")), k.kind, false, QString()));
        EXPECT_EQ(pvtest::readFile(dir.file(QStringLiteral("Article.txt"))), k.expected);
        EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("Article.txt")}); // no temporary left
    }
    // Failures come from a folder that does not exist or from kinds that are not exports (0 and
    // 7). The listing at the end shows that none of them created a file or a folder's content on
    // the way.
    EXPECT_FALSE(e.ed->ExportToFile(dir.file(QStringLiteral("missing/Article.txt")), 2, false, QString()));
    EXPECT_FALSE(e.ed->ExportToFile(dir.file(QStringLiteral("Article.txt")), 0, false, QString()));
    EXPECT_FALSE(e.ed->ExportToFile(dir.file(QStringLiteral("Article.txt")), 7, false, QString()));
    for (const std::uint8_t html : {5, 6})
        EXPECT_FALSE(e.ed->ExportToFile(dir.file(QStringLiteral("missing/Article.html")), html, false, QString()));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("Article.txt")});
}

TEST(TextIO, NativeExportCarriesPictureBodiesAndHonoursTheSelection)
{
    pvtest::TempFolder dir;
    const QString picture = MakePicture(dir, QStringLiteral("p.png"), 20, 10, "PNG", Qt::blue);
    Engine e;
    e.ed->InsertText(QStringLiteral("With picture "), false);
    e.ed->InsertPicture(LocalPicture(picture), false);
    ASSERT_TRUE(pvtest::writeFile(dir.file(QStringLiteral("Doc.pvdoc")), QByteArray("previous")));
    ASSERT_TRUE(e.ed->ExportToFile(dir.file(QStringLiteral("Doc.pvdoc")), 1, false, QString()));
    // The third argument limits the export to the selection. Nothing is selected here, so the file
    // is still written but holds an empty document, as the import further down confirms.
    ASSERT_TRUE(e.ed->ExportToFile(dir.file(QStringLiteral("Empty.pvdoc")), 1, true, QString()));
    ASSERT_TRUE(QFile::remove(picture)); // the file alone must hold the picture

    Engine back;
    back.ed->InsertText(QStringLiteral("Old"), false);
    ASSERT_TRUE(back.ed->ImportFile(dir.file(QStringLiteral("Doc.pvdoc")), 1, true));
    // A picture takes one character in the plain text, the object replacement character, so this
    // also proves its position after the words.
    EXPECT_EQ(back.doc()->toPlainText(), QStringLiteral("With picture ") + QChar::ObjectReplacementCharacter);
    EXPECT_EQ(PictureOf(back).size(), QSize(20, 10));
    EXPECT_EQ(PictureOf(back).pixelColor(5, 5), QColor(Qt::blue));
    back.ed->Undo();
    EXPECT_EQ(back.doc()->toPlainText(), QStringLiteral("Old"));

    Engine empty;
    ASSERT_TRUE(empty.ed->ImportFile(dir.file(QStringLiteral("Empty.pvdoc")), 1, true));
    EXPECT_TRUE(empty.doc()->isEmpty());
}

TEST(TextIO, PlainTextIsUnwrappedWithCrLfAndWithoutPictures)
{
    pvtest::TempFolder dir;
    Engine e;
    // 30 words of 4 letters with single spaces make 149 characters, well past the wrapping width,
    // so a wrapped result would differ from the line.
    const QString line = QStringLiteral("word ").repeated(30).trimmed();
    e.ed->InsertText(line, false);
    e.ed->InsertPicture(LocalPicture(MakePicture(dir, QStringLiteral("p.png"), 4, 4, "PNG")), false);
    e.ed->InsertText(QStringLiteral("A\u00A0B"), true);
    e.ed->InsertLineBreak();
    e.ed->InsertText(QStringLiteral("C"), false);
    QString text;
    e.ed->GetPlainText(text);
    // The picture leaves no character behind, the no-break space becomes an ordinary one, and the
    // line break inside the paragraph gives CR LF just as a paragraph end does. The last paragraph
    // is ended too.
    EXPECT_EQ(text, line + QStringLiteral("\r\nA B\r\nC\r\n"));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    e.ed->SaveTextToStream(&buffer);
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_LE(lines[0].size(), 80);
    // The stream version does wrap: 16 words fill 79 characters and the other 14 take 69, so two
    // lines joined by the space lost at the break give the 149 characters back.
    EXPECT_EQ(lines.mid(0, 2).join(u' '), line);
    e.ed->SaveTextToStream(nullptr); // nothing to write into
}

TEST(TextIO, SnapshotShrinksWidePicturesToTheWidthInsideTheMargins)
{
    pvtest::TempFolder dir;
    Engine e;
    e.ed->InsertText(QStringLiteral("Above"), false);
    e.ed->InsertPicture(LocalPicture(MakePicture(dir, QStringLiteral("wide.png"), 1200, 600, "PNG")), false);
    const QByteArray article = e.save();

    TPvJSaveContentToImageResultRec result;
    const QString file = dir.file(QStringLiteral("Snap.png"));
    // Of the 500 pixels, 480 remain between the margins. The 1200 by 600 picture is scaled by 480
    // / 1200 = 0.4, which gives the height of 240 checked below.
    e.ed->SaveSnapshot(file, 500, result, 0);
    ASSERT_EQ(result.Code, 0);
    const QImage image(file);
    ASSERT_EQ(image.width(), 500);
    const QRect red = RedArea(image);
    EXPECT_EQ(red.left(), pvtextio::SnapshotMargin);
    EXPECT_EQ(red.width(), 480);
    EXPECT_EQ(red.height(), 240);
    EXPECT_GE(red.top(), pvtextio::SnapshotMargin);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the 20 pixels are
    // added.
    EXPECT_GE(image.height(), red.bottom() + 1 + 20) << "20 pixels below the laid-out text";
    EXPECT_EQ(e.save(), article) << "the article keeps its picture size";

    // Too narrow for the margins, or an output type that does not exist: no file.
    const QString none = dir.file(QStringLiteral("None.png"));
    // The margins alone use up 20 pixels, so no width is left for the text.
    e.ed->SaveSnapshot(none, 20, result, 0);
    EXPECT_EQ(result.Code, 2);
    try {
        e.ed->SaveSnapshot(none, 500, result, 1);
        ADD_FAILURE() << "no failure";
    } catch (const EPvQjEditorError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Output type not supported!"));
    }
    EXPECT_EQ(result.Code, 2);
    EXPECT_FALSE(QFile::exists(none));
}

TEST(TextIO, SideSnapshotNeverReplacesAFile)
{
    pvtest::TempFolder dir;
    Engine e;
    e.ed->InsertText(QStringLiteral("Short"), false);
    const QString side = dir.file(QStringLiteral("TweetImage.png"));
    // Only the folder of the given path matters: Article.rtf does not exist here, and the picture
    // gets its own fixed name next to it.
    ASSERT_TRUE(e.ed->SaveSnapshotBeside(dir.file(QStringLiteral("Article.rtf"))));
    EXPECT_EQ(QImage(side).width(), 440);
    ASSERT_TRUE(pvtest::writeFile(side, QByteArray("the user's own")));
    EXPECT_FALSE(e.ed->SaveSnapshotBeside(dir.file(QStringLiteral("Article.rtf"))));
    EXPECT_EQ(pvtest::readFile(side), QByteArray("the user's own"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("TweetImage.png")});

    // A long article gives its top only, not a picture as tall as the whole text.
    pvtest::TempFolder other;
    e.ed->InsertText(QStringLiteral("line\n").repeated(3000), true);
    ASSERT_TRUE(e.ed->SaveSnapshotBeside(other.file(QStringLiteral("Article.rtf"))));
    EXPECT_EQ(QImage(other.file(QStringLiteral("TweetImage.png"))).size(), QSize(440, 8192));
}

TEST(TextIO, RtfFilesExportWithTheirPictureBesideAndImportAsOneUndoStep)
{
    pvtest::TempFolder dir;
    const QString rtf = dir.file(QStringLiteral("Article.rtf"));
    ASSERT_TRUE(pvtest::writeFile(rtf, QByteArray("old content")));
    Engine e;
    e.ed->InsertText(QStringLiteral("First paragraph"), false);
    e.ed->InsertText(kMixed, true);
    ASSERT_TRUE(e.ed->ExportToFile(rtf, 4, false, QString()));
    const QByteArray written = pvtest::readFile(rtf);
    EXPECT_TRUE(written.startsWith("{\\rtf1"));
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("Article.rtf"), QStringLiteral("TweetImage.png")}));
    // A second export replaces the RTF file but never the picture beside it.
    const QByteArray picture = pvtest::readFile(dir.file(QStringLiteral("TweetImage.png")));
    // The export succeeds although the side picture is already there and is left alone, so an
    // existing picture is no reason for it to fail.
    ASSERT_TRUE(e.ed->ExportToFile(rtf, 4, false, QString()));
    EXPECT_EQ(pvtest::readFile(dir.file(QStringLiteral("TweetImage.png"))), picture);

    Engine back;
    back.ed->InsertText(QStringLiteral("kept"), false);
    ASSERT_TRUE(back.ed->ImportFile(rtf, 3, true));
    EXPECT_TRUE(back.doc()->toPlainText().contains(kMixed));
    EXPECT_FALSE(back.doc()->toPlainText().contains(QStringLiteral("kept")));
    back.ed->Undo();
    EXPECT_EQ(back.doc()->toPlainText(), QStringLiteral("kept"));

    // A file that is not RTF leaves the document as it was.
    ASSERT_TRUE(pvtest::writeFile(dir.file(QStringLiteral("Bad.rtf")), QByteArray("{\\rtf1 cut")));
    // The data starts like RTF but its group is never closed, so looking at the first bytes is not
    // enough to refuse it.
    EXPECT_FALSE(back.ed->ImportFile(dir.file(QStringLiteral("Bad.rtf")), 3, true));
    EXPECT_EQ(back.doc()->toPlainText(), QStringLiteral("kept"));
}

TEST(TextIO, CappedSnapshotOfALongArticleShowsWhatTheWholeArticleShows)
{
    // Each shape is drawn once by the engine (which lays out and copies only the top of a long article)
    // and once whole, cut at the cap; the pictures must be the same pixel for pixel.
    struct Case {
        const char* name;
        int paragraphs;
        int paragraphLength;
        int tableAt; // paragraph before which a table of tableRows rows goes, -1 for none
        int tableRows;
        int expectedHeight; // 0: below the cap
    };
    // The shapes cover different places for the cut: between many blocks, inside a single block
    // taller than the cap, and inside a table. The short article must keep its natural height
    // instead of being filled up to the cap.
    const Case cases[] = {
        {"many paragraphs", 400, 300, 40, 3, pvtextio::SnapshotMaxHeight},
        {"one long paragraph", 1, 100000, -1, 0, pvtextio::SnapshotMaxHeight},
        {"a table across the first copy's end and the cap", 30, 300, 20, 1000, pvtextio::SnapshotMaxHeight},
        {"a short article", 5, 100, 2, 2, 0},
    };
    pvtest::TempFolder dir;
    const QImage wide(1200, 300, QImage::Format_RGB32);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e;
        QTextDocument* doc = e.doc();
        QImage picture = wide;
        picture.fill(Qt::red);
        doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("wide")), picture);
        QTextCursor c(doc);
        c.beginEditBlock();
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setLeftMargin(30);
        c.setBlockFormat(centred);
        c.insertText(QStringLiteral("Centred title"));
        QTextImageFormat image;
        image.setName(QStringLiteral("wide"));
        c.insertImage(image);
        // The phrase has 27 characters. For a length of 300 it is repeated 300 / 27 + 1 = 12
        // times, 324 characters, and then cut to 300; the + 1 makes up for the rounded-down
        // division.
        const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(k.paragraphLength / 27 + 1).left(k.paragraphLength);
        for (int i = 0; i < k.paragraphs; ++i) {
            if (i == k.tableAt) {
                QTextTable* table = c.insertTable(k.tableRows, 2);
                for (int r = 0; r < k.tableRows; ++r) {
                    table->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("cell %1").arg(r));
                    table->cellAt(r, 1).firstCursorPosition().insertText(words.left(40 + r % 50));
                }
                // insertTable() leaves the cursor in the first cell, so without this move the
                // following paragraphs would go into the table.
                c.movePosition(QTextCursor::End);
            }
            // The fresh block format stops the title's centring and left margin from carrying over
            // to the paragraphs.
            c.insertBlock(QTextBlockFormat());
            c.insertText(words);
        }
        c.endEditBlock();

        // The whole article laid out and drawn, then cut at the cap.
        std::unique_ptr<QTextDocument> whole(doc->clone());
        const QImage full = pvtextio::DrawSnapshot(whole.get(), 440);
        // The height is limited first because QImage::copy() pads an area larger than the image,
        // which would make a short article's expected picture too tall.
        const QImage expected = full.copy(0, 0, full.width(), qMin(full.height(), pvtextio::SnapshotMaxHeight));
        TPvJSaveContentToImageResultRec result;
        const QString file = dir.file(QStringLiteral("Snap.png"));
        e.ed->SaveSnapshot(file, 440, result, 0);
        ASSERT_EQ(result.Code, 0);
        // QImage compares unequal when the formats differ, so both pictures are brought to RGB32
        // and only the pixels count.
        const QImage drawn = QImage(file).convertToFormat(QImage::Format_RGB32);
        if (k.expectedHeight)
            EXPECT_EQ(drawn.height(), k.expectedHeight);
        else
            EXPECT_LT(drawn.height(), pvtextio::SnapshotMaxHeight);
        EXPECT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(drawn == expected.convertToFormat(QImage::Format_RGB32)) << "the pictures differ";
        // Two pictures that both lack the image would still be equal, so its presence is checked
        // separately.
        EXPECT_FALSE(RedArea(drawn).isEmpty()) << "the picture is drawn";
    }
}
