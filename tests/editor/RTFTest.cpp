/*
 * Exercises the editor's RTF reader and writer in both directions, mostly by inspecting the
 * QTextDocument that results. One builder fills a document with text, link, bookmark, picture,
 * list and table features, and it feeds both the round trip through our own reader and a run of
 * the external unrtf program. Other tests pass literal RTF to PvQjReadRTF or PvQjInsertRTF and
 * compare runs, blocks, tables and image resources through the small lookup helpers at the top.
 * The later tests lower the input limits and check that oversized or odd input is refused with the
 * target untouched, or gives a well-formed document. Input limits and the metafile drawer are set
 * by free functions rather than on a document, so the tests that change them also put them back.
 */
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTagUtils.h"
#include "editor/PvQjRTF.h"
#include "editor/PvQjRVEditor.h"
#include "foundation/PvInputLimits.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"

#include "common/MetafileFixtures.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"
#include "EditorTestSupport.h"

#include <functional>

namespace {

// Red with a single blue pixel in the top left corner, so a picture that comes back flipped,
// shifted or decoded to a blank fails the pixel check and not just the size check.
QImage Sample(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    return image;
}

// RTF carries picture data as hex text, so the encoded file is returned as hex, ready to be pasted
// into a \pict group. The buffer has to be open for writing before save() can fill the byte array
// behind it.
QByteArray SampleHex(const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    Sample(4, 3).save(&buf, format);
    return bytes.toHex();
}

// One run of text sharing a single character format. A change of format starts a new run, which is
// why "H2O" with a subscript digit is seen as separate items and cannot be found as one.
struct Item {
    QString text;
    QTextCharFormat format;
};

// Characters with their formats in document order, table cells included.
QList<Item> Items(const QTextDocument& doc)
{
    QList<Item> items;
    // Cells need no special handling because their paragraphs are ordinary blocks in the
    // document's block chain. Empty blocks have no fragments and so add no item.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            items << Item{it.fragment().text(), it.fragment().charFormat()};
    return items;
}

// Matches the whole text of a run, not a part of it, and returns the first match or null. The
// pointer leads into the list passed in.
const Item* Find(const QList<Item>& items, const QString& text)
{
    for (const Item& i : items)
        if (i.text == text)
            return &i;
    return nullptr;
}

// Picks out runs whose format is an image format. A bookmark also sits on an object replacement
// character, but it has its own object type and is not counted here.
QList<QTextImageFormat> Images(const QTextDocument& doc)
{
    QList<QTextImageFormat> out;
    for (const Item& i : Items(doc))
        if (i.format.isImageFormat())
            out << i.format.toImageFormat();
    return out;
}

// A cursor set on a block reports the table around it, so the first block inside a cell is enough
// to find the table. Null means that no block of the document lies in one.
QTextTable* FirstTable(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        if (QTextTable* t = c.currentTable())
            return t;
    }
    return nullptr;
}

// Compares the complete block text, across all its runs. A missing paragraph gives an invalid
// block, so callers test isValid() before trusting its format.
QTextBlock BlockWith(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return {};
}

// Quotes delimit field arguments, while braces and backslashes are RTF syntax. Each of them has to
// be escaped on writing and restored on reading, or the text is cut short or the group structure
// breaks.
const QString kTooltip = QStringLiteral("Say \"hi\" {now} \\ there");
const QString kHref = QStringLiteral("https://example.org/a?b=\"c\"&d={e}");

// A document with every feature the RTF form carries.
void BuildEveryFeature(QTextDocument& doc)
{
    // The default font differs from the title's Georgia 14, so the title's font must travel as
    // explicit character formatting to pass the round trip.
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontItalic(true);
    bold.setFontFamilies({QStringLiteral("Georgia")});
    bold.setFontPointSize(14);
    bold.setForeground(QColor(0xFF, 0, 0));
    bold.setBackground(QColor(0xFF, 0xFF, 0));
    c.insertText(QStringLiteral("Title line"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(48);
    // The empty character format stops the title's bold, colours and font from running on into
    // this paragraph.
    c.insertBlock(centred, QTextCharFormat());
    c.insertText(QStringLiteral("H"));
    QTextCharFormat sub;
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    c.insertText(QStringLiteral("2"), sub);
    // Passing a plain format ends the subscript. Together with the next run the block reads "H2O
    // Привет" and an emoji, stored as four runs: "H", "2", "O " and the underlined text.
    c.insertText(QStringLiteral("O "), QTextCharFormat());
    QTextCharFormat under;
    under.setFontUnderline(true);
    under.setFontStrikeOut(true);
    // Cyrillic needs escapes in 7-bit output, and the emoji lies above U+FFFF, so it takes a
    // surrogate pair and tests that both halves are written and joined again.
    c.insertText(QStringLiteral("Привет \U0001F600"), under);

    // A default block format drops the centring and the 48 pixel margin, which insertBlock()
    // without arguments would copy to the new paragraph.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("Go "));
    auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    TPvQjHyperlinkInfoRec rec;
    rec.LinkKind = 0;
    // The tooltip is put into the link's tag alone; PvPropHint is left unset here. The round trip
    // test later expects the hint on the link it read, so the reader has to fill it in.
    rec.Properties = {{QStringLiteral("href"), kHref}, {QStringLiteral("title"), kTooltip}};
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(kHref);
    link.setProperty(PvPropLinkTag, tags->BuildHyperlinkTag(rec));
    link.setProperty(PvPropIsLink, true);
    c.insertText(QStringLiteral("there"), link);
    QTextCharFormat mark;
    mark.setObjectType(PvObjBookmark);
    mark.setProperty(PvPropItemName, QStringLiteral("part_{2}"));
    mark.setProperty(PvPropItemKind, int(ikBookmark));
    // A bookmark is one object replacement character whose format holds the object type, name and
    // kind. The braces in its name test escaping in a second place besides the link.
    c.insertText(QString(QChar::ObjectReplacementCharacter), mark);
    // The resource must be registered under the same name the image format uses. Its 8 by 6 pixels
    // differ from the 16 by 12 display size, so a mix-up of the two sizes shows.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pvimg:1")), Sample(8, 6));
    QTextImageFormat pic;
    pic.setName(QStringLiteral("pvimg:1"));
    pic.setWidth(16);
    pic.setHeight(12);
    pic.setProperty(PvPropItemName, QStringLiteral("pvttype=imgLocalAlbum|pvtpid=7"));
    pic.setProperty(PvPropItemKind, int(ikPicture));
    c.insertImage(pic);

    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("First bullet"));
    c.createList(bullets);
    // Without a format argument the new block inherits the current one, list membership included,
    // so the second bullet joins the same list.
    c.insertBlock();
    c.insertText(QStringLiteral("Second bullet"));
    // List membership is part of the block format. Inserting a block with this default format
    // therefore leaves the list, both after the bullets and after the number.
    QTextBlockFormat plain;
    c.insertBlock(plain);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    c.insertText(QStringLiteral("Numbered"));
    c.createList(numbers);
    c.insertBlock(plain);
    c.insertText(QStringLiteral("Before table"));
    QTextTable* table = c.insertTable(2, 2);
    const char* cells[] = {"A1", "B1", "A2", "B2"};
    // Fills row by row: i = 2 gives row 1, column 0, which receives "A2".
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString::fromLatin1(cells[i]));
    // The last position in the table is inside cell B2. Moving one block on leaves the table and
    // lands in the paragraph behind it, so "After table" is not added to the cell.
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
    c.insertText(QStringLiteral("After table"));
}

// Checks the features one by one after a single write and read, then checks that a second round
// trip produces identical bytes.
TEST(RTF, EveryFeatureRoundTrips)
{
    QTextDocument source;
    BuildEveryFeature(source);
    const QByteArray rtf = PvQjWriteRTF(source);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    // The cast matters because char may be signed; a byte such as 0xCF would then be negative and
    // pass the comparison.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "RTF output is 7-bit";

    QTextDocument back;
    QString error;
    ASSERT_TRUE(PvQjReadRTF(rtf, back, error)) << error.toStdString();
    const QList<Item> items = Items(back);

    const Item* title = Find(items, QStringLiteral("Title line"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(title->format.fontItalic());
    // value(0) yields an empty string when no family is stored, so a lost font fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(title->format.fontFamilies().toStringList().value(0), QStringLiteral("Georgia"));
    EXPECT_EQ(title->format.fontPointSize(), 14);
    EXPECT_EQ(title->format.foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(title->format.background().color(), QColor(0xFF, 0xFF, 0));
    const Item* sub = Find(items, QStringLiteral("2"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->format.verticalAlignment(), QTextCharFormat::AlignSubScript);
    const Item* unicode = Find(items, QStringLiteral("Привет \U0001F600"));
    ASSERT_TRUE(unicode);
    EXPECT_TRUE(unicode->format.fontUnderline());
    EXPECT_TRUE(unicode->format.fontStrikeOut());
    // Finding the block by its full text also proves that the runs were put back in order and in
    // one paragraph.
    const QTextBlock centred = BlockWith(back, QStringLiteral("H2O Привет \U0001F600"));
    ASSERT_TRUE(centred.isValid());
    // The mask removes vertical alignment flags, so the comparison depends on the horizontal part
    // alone.
    EXPECT_EQ(centred.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(centred.blockFormat().leftMargin(), 48);

    // The link keeps its target, and the tooltip with quotes, braces and backslash survives.
    const Item* link = Find(items, QStringLiteral("there"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->format.anchorHref(), kHref);
    EXPECT_TRUE(link->format.boolProperty(PvPropIsLink));
    EXPECT_EQ(link->format.stringProperty(PvPropHint), kTooltip);
    auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    // The tag is parsed afresh from the property on the run that was read, so this tests the tag
    // string itself and not just the anchor beside it.
    tags->LoadHyperlinkTag(link->format.stringProperty(PvPropLinkTag));
    EXPECT_EQ(tags->GetString(QStringLiteral("href")), kHref);
    EXPECT_EQ(tags->GetTagType(), ttLinkURL);

    bool bookmark = false;
    for (const Item& i : items)
        if (i.format.objectType() == PvObjBookmark) {
            bookmark = true;
            EXPECT_EQ(i.format.stringProperty(PvPropItemName), QStringLiteral("part_{2}"));
        }
    // The loop passes silently when there is no bookmark at all; this flag turns that case into a
    // failure.
    EXPECT_TRUE(bookmark);

    const QList<QTextImageFormat> images = Images(back);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].width(), 16);
    EXPECT_EQ(images[0].height(), 12);
    EXPECT_EQ(images[0].stringProperty(PvPropItemName), QStringLiteral("pvttype=imgLocalAlbum|pvtpid=7"));
    // The picture gets its own name on reading, so the resource is looked up by the name in the
    // image format and not by the one used in the source.
    const QImage body = back.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_EQ(body.size(), QSize(8, 6));
    EXPECT_EQ(body.pixel(0, 0), qRgb(0, 0, 255));

    const QTextBlock first = BlockWith(back, QStringLiteral("First bullet"));
    const QTextBlock second = BlockWith(back, QStringLiteral("Second bullet"));
    const QTextBlock numbered = BlockWith(back, QStringLiteral("Numbered"));
    ASSERT_TRUE(first.textList() && numbered.textList());
    // Pointer equality: both paragraphs must belong to one list object, not to two lists that
    // merely look alike.
    EXPECT_EQ(first.textList(), second.textList());
    EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(numbered.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_FALSE(BlockWith(back, QStringLiteral("Before table")).textList());

    QTextTable* table = FirstTable(back);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(QTextCursor(table->cellAt(1, 1).firstCursorPosition()).block().text(), QStringLiteral("B2"));
    EXPECT_TRUE(BlockWith(back, QStringLiteral("After table")).isValid());
    // The text must also be the last block, which rules out an extra empty paragraph added at the
    // end by the reader.
    EXPECT_EQ(back.lastBlock().text(), QStringLiteral("After table"));

    // Once read, the document is stable: writing and reading again changes nothing.
    const QByteArray rewritten = PvQjWriteRTF(back);
    QTextDocument again;
    ASSERT_TRUE(PvQjReadRTF(rewritten, again, error)) << error.toStdString();
    EXPECT_EQ(PvQjWriteRTF(again), rewritten);
}

// A mistake made alike in our writer and our reader cancels out in a round trip. Feeding the
// output to a separate program shows whether others can read it too. unrtf has to be installed and
// on the search path, since waitForFinished() fails for a program that could not start.
TEST(RTF, IndependentReaderReadsOurOutput)
{
    QTextDocument source;
    BuildEveryFeature(source);
    pvtest::TempFolder dir;
    const QString file = dir.path() + QStringLiteral("/every.rtf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PvQjWriteRTF(source));
    // Closing flushes the buffered bytes, so the other process sees the complete file.
    f.close();
    QProcess unrtf;
    unrtf.setWorkingDirectory(dir.path()); // it writes the pictures it meets beside itself
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
    ASSERT_TRUE(unrtf.waitForFinished(30000));
    const QString out = QString::fromUtf8(unrtf.readAllStandardOutput());
    const QString err = QString::fromUtf8(unrtf.readAllStandardError());
    EXPECT_EQ(unrtf.exitCode(), 0) << err.toStdString();
    // Leaving out the first letter catches both "Error" and "error".
    EXPECT_FALSE(err.contains(QLatin1String("rror"))) << err.toStdString();
    for (const char* text : {"Title line", "H2O", "there", "First bullet", "Numbered", "A1", "B2", "After table"})
        EXPECT_TRUE(out.contains(QLatin1String(text))) << text << "\n" << out.toStdString();
}

// One import case with its expected outcome. pictureSize is the display size in pixels and is
// compared only if the document has a picture; tables is used just as zero or more than zero; an
// empty href skips the link check.
struct Fixture {
    const char* name;
    QByteArray rtf;
    QString text;    // the document's plain text
    int pictures;    // picture items
    QSize pictureSize;
    int tables;
    int listBlocks;
    QString href;
};

// Picture and bookmark characters are dropped so that expected texts can be written plainly. The
// spaces around a picture stay, which is why "Pic ", a picture and " end" gives two spaces in a
// row.
QString PlainText(const QTextDocument& doc)
{
    QString text = doc.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// Imports RTF in the shapes word processors write, with alternative forms of the same content, of
// which exactly one must reach the document.
TEST(RTF, WordProcessorFixturesImport)
{
    const QByteArray png = SampleHex("PNG");
    const QByteArray jpeg = SampleHex("JPEG");
    const QByteArray wmf = "0100090000036e00000000004500000000000400000003010800050000000b0200000000";
    // Opens the root group without closing it, so every case appends its body and the final brace.
    // The font, colour, style, generator and info groups must leave no text behind: "Doc" and
    // "Someone" appear in no expected result.
    const QByteArray header =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2"
        "{\\*\\panose 02020603050405020304}Times New Roman{\\*\\falt Times};}{\\f1\\fswiss\\fcharset0 Arial;}}"
        "{\\colortbl;\\red0\\green0\\blue255;}{\\stylesheet{\\ql \\fs24 Normal;}}"
        "{\\*\\generator Writer 1.0;}{\\info{\\title Doc}{\\author Someone}}\n";
    const Fixture fixtures[] = {
        {"code page 1251 bytes", header + "\\pard\\plain\\f0\\fs24 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'ec\\'e8\\'f0\\par}",
         QStringLiteral("Привет мир"), 0, {}, 0, 0, {}},
        {"unicode with two fallback bytes",
         header + "\\pard\\uc2 A\\u1046\\'c6\\'c6 B\\uc1\\u8364\\'88 C\\par}",
         QStringLiteral("AЖ B€ C"), 0, {}, 0, 0, {}},
        {"shppict preferred over nonshppict",
         header + "\\pard Pic {\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}"
                  "\\picscalex50\\picscaley50\\picw106\\pich79\\picwgoal600\\pichgoal450\\pngblip\n" +
             png + "}}{\\nonshppict{\\pict\\picscalex50\\picscaley50\\picw106\\pich79\\picwgoal600\\pichgoal450"
                   "\\wmetafile8\\bliptag1\n" + wmf + "}} end\\par}",
         QStringLiteral("Pic  end"), 1, QSize(20, 15), 0, 0, {}},
        {"floating shape picture over its fallback",
         header + "\\pard A{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv "
                  "{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\n" + png +
             "}}}}{\\shprslt {\\*\\do\\dobxcolumn}{\\pict\\wmetafile8\\picwgoal600\\pichgoal450\n" + wmf + "}}}B\\par}",
         QStringLiteral("AB"), 1, QSize(40, 30), 0, 0, {}},
        {"jpeg picture", header + "\\pard {\\pict\\jpegblip\\picw4\\pich3\n" + jpeg + "}\\par}",
         QString(), 1, QSize(4, 3), 0, 0, {}},
        {"WMF-only picture becomes a placeholder",
         header + "\\pard {\\pict\\wmetafile8\\picw2000\\pich1000\\picwgoal1500\\pichgoal750\n" + wmf + "}\\par}",
         QString(), 1, QSize(100, 50), 0, 0, {}},
        {"EMF-only picture becomes a placeholder",
         header + "\\pard {\\*\\shppict{\\pict\\emfblip\\picwgoal3000\\pichgoal1500\n0100000000}}\\par}",
         QString(), 1, QSize(200, 100), 0, 0, {}},
        {"list table bullets",
         header.chopped(1) +
             "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}"
             "{\\levelnumbers;}\\f3\\fi-360\\li720}\\listid77}}{\\*\\listoverridetable{\\listoverride\\listid77"
             "\\listoverridecount0\\ls1}}\n"
             "\\pard\\fi-360\\li720\\ls1 {\\listtext\\f3 \\'b7\\tab}One\\par {\\listtext\\f3 \\'b7\\tab}Two\\par"
             "\\pard Plain\\par}",
         QStringLiteral("One\nTwo\nPlain"), 0, {}, 0, 2, {}},
        {"table rows",
         header + "\\pard Top\\par\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl A1\\cell B1\\cell\\row"
                  "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl A2\\cell {B2}\\cell\\row\\pard Bottom\\par}",
         QStringLiteral("Top\nA1\nB1\nA2\nB2\nBottom"), 0, {}, 1, 0, {}},
        {"hyperlink field with bookmark switch",
         header + "\\pard {\\field{\\*\\fldinst {HYPERLINK \"http://a.example/\" \\\\l \"sec\" }}"
                  "{\\fldrslt {\\ul\\cf1 Link}}} tail\\par}",
         QStringLiteral("Link tail"), 0, {}, 0, 0, QStringLiteral("http://a.example/#sec")},
        {"includepicture gives its result only",
         header + "\\pard {\\field{\\*\\fldinst INCLUDEPICTURE \"/etc/passwd\" \\\\* MERGEFORMAT}"
                  "{\\fldrslt Shown}}\\par}",
         QStringLiteral("Shown"), 0, {}, 0, 0, {}},
        {"binary data in a skipped group", header + "\\pard A{\\*\\objdata\\bin3 }x{}B\\par}",
         QStringLiteral("AB"), 0, {}, 0, 0, {}},
        {"other fields give their result", header + "\\pard {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}\\par}",
         QStringLiteral("3"), 0, {}, 0, 0, {}},
    };
    for (const Fixture& fx : fixtures) {
        SCOPED_TRACE(fx.name);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF(fx.rtf, doc, error)) << error.toStdString();
        EXPECT_EQ(PlainText(doc), fx.text);
        const QList<QTextImageFormat> images = Images(doc);
        EXPECT_EQ(images.size(), fx.pictures);
        if (!images.isEmpty()) {
            EXPECT_EQ(QSize(int(images[0].width()), int(images[0].height())), fx.pictureSize);
            // Placeholders need a real image resource too; a format that names a missing picture
            // would pass the size check alone.
            EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().isNull());
        }
        // Tests only whether there is a table, so a case expecting one table would also accept
        // several.
        EXPECT_EQ(FirstTable(doc) != nullptr, fx.tables > 0);
        int listBlocks = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            listBlocks += b.textList() ? 1 : 0;
        EXPECT_EQ(listBlocks, fx.listBlocks);
        if (!fx.href.isEmpty()) {
            const Item* link = Find(Items(doc), QStringLiteral("Link"));
            ASSERT_TRUE(link);
            EXPECT_EQ(link->format.anchorHref(), fx.href);
        }
    }
}

// Each malformed input must be refused by both entry points, with an error text, and must not
// leave half of its content behind.
TEST(RTF, BadInputFailsAndLeavesDocumentUnchanged)
{
    // Braces are balanced here, so the depth of 5000 inner groups is the sole reason to refuse it,
    // under the default limits.
    const QByteArray deep = "{\\rtf1 " + QByteArray(5000, '{') + "x" + QByteArray(5000, '}') + "}";
    // The explicit length keeps the nul bytes at the end; built from the bare literal, the array
    // would stop at the first of them. The "nul inside" case below counts its 11 bytes for the
    // same reason.
    QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0", 11);
    // In "truncated" the one closing brace ends the bold group and leaves the root open, while
    // "unmatched brace" has one too many. "binary run past the end" announces 99999 bytes when
    // only a few follow, so the count has to be checked against what remains.
    const struct {
        const char* name;
        QByteArray rtf;
    } cases[] = {
        {"empty", QByteArray()},
        {"not RTF", "Hello world"},
        {"binary", binary},
        {"truncated", "{\\rtf1\\ansi {\\b Bold} and more"},
        {"truncated escape", "{\\rtf1 abc\\'4"},
        {"deep nesting", deep},
        {"binary run past the end", "{\\rtf1 {\\pict\\pngblip\\bin99999 abc}}"},
        {"unmatched brace", "{\\rtf1 a}}"},
        {"overlong control word", "{\\rtf1 \\" + QByteArray(100, 'a') + " x}"},
        {"nul inside", QByteArray("{\\rtf1 a\0b}", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QTextCursor(&doc).insertText(QStringLiteral("Keep me"));
        QString error;
        EXPECT_FALSE(PvQjReadRTF(c.rtf, doc, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("Keep me"));
        // The same document serves both calls, so the insertion also shows that the failed read
        // left it usable.
        QTextCursor at(&doc);
        at.movePosition(QTextCursor::End);
        EXPECT_FALSE(PvQjInsertRTF(c.rtf, at, error));
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("Keep me"));
    }
}

// Inserting into existing text must join the first imported paragraph to the current one, bring
// the picture's data along and count as one step for undo.
TEST(RTF, InsertAtCursorIsOneUndoStepWithPictures)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Start "));
    // Clears the step made by inserting "Start ", so the single undo below can take back nothing
    // but the import.
    doc.clearUndoRedoStacks();
    QTextCursor at(&doc);
    at.movePosition(QTextCursor::End);
    QString error;
    const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold}\\par Next {\\pict\\pngblip\\picw4\\pich3 " + SampleHex("PNG") + "}}";
    ASSERT_TRUE(PvQjInsertRTF(rtf, at, error)) << error.toStdString();
    EXPECT_EQ(PlainText(doc), QStringLiteral("Start Bold\nNext "));
    const QList<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 1);
    // Inserting the format is not enough; the image data must be registered with the target
    // document as well.
    EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().isNull());
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Start "));
}

// With the photo editor library's graphics object registered as the drawer, as the application does,
// WMF-only pictures are drawn at their display size; EMF and damaged ones stay placeholders.
TEST(RTF, MetafileOnlyPicturesAreDrawnWhenADrawerIsRegistered)
{
    // The folder has to be set before the library is loaded from it, and the task bound before it
    // can create the graphics object.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkPhotoEditorTask"));
    pv::IntfPtr<IPvLkPhotoEditorTask> task;
    BindPhotoEditorTask(task);
    ASSERT_TRUE(task);
    pv::IntfPtr<IPvLkGraphics> graphics;
    task->CreateGraphics(graphics);
    ASSERT_TRUE(graphics);
    // The lambda captures the smart pointer by value, so the registered drawer holds its own
    // reference to the graphics object.
    PvQjSetMetafileDrawer([graphics](const QByteArray& bytes, int width, int height) {
        return DrawMetafileWith(*graphics, bytes, width, height);
    });
    // Runs on every way out of the test, including an ASSERT that returns early, so later tests do
    // not find this drawer still registered. Declared after task and graphics, it is destroyed
    // first and removes the drawer while both still exist.
    struct Unregister {
        ~Unregister() { PvQjSetMetafileDrawer(nullptr); }
    } unregister;

    const QByteArray wmf = pvtest::shapesMetafile(false).toHex();
    // Cut after the metafile is built and before the hex conversion, so the text is still valid
    // hex and the loss of 8 bytes is found only on drawing.
    const QByteArray damaged = pvtest::shapesMetafile(false).chopped(8).toHex();
    const QRgb placeholder = qRgb(0xF0, 0xF0, 0xF0);
    // A goal of 3000 by 1500 twips is 200 by 100 pixels. Without goals, \wmetafile8 gives
    // hundredths of a millimetre: 5292 is 52.92 mm, or 200 pixels at 96 per inch, and 2646 is 100.
    // Scaled by 50 and 200 percent this becomes 100 by 200. With \wmetafile1 the 120 by 60 are
    // already pixels.
    const struct {
        const char* name;
        QByteArray pict;
        QSize size;
        QRgb left, right; // at the middle of each half
    } cases[] = {
        {"goal size", "\\wmetafile8\\picw5292\\pich2646\\picwgoal3000\\pichgoal1500 " + wmf, {200, 100},
         pvtest::kWmfRectangleColour, pvtest::kWmfEllipseColour},
        {"own size in hundredths of a millimetre, scaled", "\\wmetafile8\\picw5292\\pich2646\\picscalex50\\picscaley200 " + wmf,
         {100, 200}, pvtest::kWmfRectangleColour, pvtest::kWmfEllipseColour},
        {"own size in pixels", "\\wmetafile1\\picw120\\pich60 " + wmf, {120, 60}, pvtest::kWmfRectangleColour,
         pvtest::kWmfEllipseColour},
        {"damaged", "\\wmetafile8\\picwgoal3000\\pichgoal1500 " + damaged, {200, 100}, placeholder, placeholder},
        {"enhanced", "\\emfblip\\picwgoal3000\\pichgoal1500 0100000000", {200, 100}, placeholder, placeholder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF("{\\rtf1\\ansi A{\\pict" + c.pict + "}B\\par}", doc, error)) << error.toStdString();
        EXPECT_EQ(PlainText(doc), QStringLiteral("AB"));
        const QList<QTextImageFormat> images = Images(doc);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(QSize(int(images[0].width()), int(images[0].height())), c.size);
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
        ASSERT_EQ(image.size(), c.size);
        // For a 200 by 100 image the samples are at (50, 62) and (150, 62). The diagonals cross
        // those columns at heights 25 and 75, so a placeholder shows its plain fill there.
        const int w = image.width(), h = image.height();
        // Beside the placeholder's diagonals, inside the shapes.
        const QRgb left = image.pixel(w / 4, h / 2 + h / 8), right = image.pixel(3 * w / 4, h / 2 + h / 8);
        EXPECT_EQ(left, c.left) << std::hex << left;
        EXPECT_EQ(right, c.right) << std::hex << right;
    }
}

// A page break breaks before the paragraph after it alone; a paragraph's own break-before lasts
// until the paragraph properties are reset.
TEST(RTF, PageBreakMarksOnlyTheParagraphAfterIt)
{
    struct Case {
        const char* body;
        QStringList breaking;
    };
    // In the fourth case the break is set inside a group and must outlive its closing brace. In
    // the last, "b" follows \page and its \pard then clears \pagebb; it still breaks because of
    // \page, while "c" does not.
    const Case cases[] = {
        {"a\\page b\\par c\\par d", {QStringLiteral("b")}},
        {"a\\par\\page b\\par c", {QStringLiteral("b")}},
        {"a\\page b\\page c\\par d", {QStringLiteral("b"), QStringLiteral("c")}},
        {"{a\\page}b\\par c", {QStringLiteral("b")}},
        {"\\pagebb a\\par b\\par\\pard c\\par d", {QStringLiteral("a"), QStringLiteral("b")}},
        {"\\pagebb a\\page b\\pard\\par c", {QStringLiteral("a"), QStringLiteral("b")}},
    };
    // The policy is a set of flags, so the bit is tested and not the whole value. Joining the
    // texts gives a readable failure message, and a wrongly marked empty paragraph would still
    // show as an extra separator.
    const auto breaking = [](const QTextDocument& doc) {
        QStringList texts;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                texts << b.text();
        return texts.join(u'|').toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF("{\\rtf1\\ansi " + QByteArray(c.body) + "}", doc, error)) << error.toStdString();
        EXPECT_EQ(breaking(doc), c.breaking.join(u'|').toStdString());
        // Written and read again, the breaks stay where they were.
        QTextDocument again;
        ASSERT_TRUE(PvQjReadRTF(PvQjWriteRTF(doc), again, error)) << error.toStdString();
        EXPECT_EQ(breaking(again), c.breaking.join(u'|').toStdString());
    }
}

// The value of each control word of the name in RTF text.
QList<qint64> Values(const QByteArray& rtf, const QByteArray& word)
{
    QList<qint64> values;
    // The digits must follow the word directly, so asking for "li" finds \li720 but not \listid77.
    const QRegularExpression re(QStringLiteral("\\\\%1(-?\\d+)").arg(QString::fromLatin1(word)));
    for (auto it = re.globalMatch(QString::fromLatin1(rtf)); it.hasNext();)
        values << it.next().captured(1).toLongLong();
    return values;
}

// Indents past any page are held to 22 inches when read; sizes past what RTF numbers hold are written
// as the largest, never wrapped.
TEST(RTF, HugeIndentsAndSizesStaySane)
{
    // 22 inches at 1440 twips each.
    constexpr qint64 kIndentTwips = 31680;
    QTextDocument doc;
    QString error;
    ASSERT_TRUE(PvQjReadRTF("{\\rtf1\\ansi \\li2147483647\\ri2147483647\\fi-2147483647 a\\par"
                            "\\pard\\li-2147483647\\fi2147483647 b\\par}",
                            doc, error))
        << error.toStdString();
    const QByteArray rtf = PvQjWriteRTF(doc);
    // One value per paragraph, in order. \pard resets the right indent, so the second paragraph
    // writes no \ri and that list has one entry.
    EXPECT_EQ(Values(rtf, "li"), (QList<qint64>{kIndentTwips, -kIndentTwips}));
    EXPECT_EQ(Values(rtf, "ri"), (QList<qint64>{kIndentTwips}));
    EXPECT_EQ(Values(rtf, "fi"), (QList<qint64>{-kIndentTwips, kIndentTwips}));

    // A document made in the editor with sizes no RTF number can hold: written as the largest, and
    // read back held to the page again.
    QTextDocument big;
    QTextCursor c(&big);
    QTextBlockFormat bf;
    // The three sizes overflow at different stages: 3e9 already exceeds a 32-bit integer as
    // pixels, 1e12 pixels is far past it, and -1e300 does not fit in 64 bits either, so the bound
    // has to be applied while the value is still a double.
    bf.setLeftMargin(1e12);
    bf.setRightMargin(3e9);
    bf.setTextIndent(-1e300);
    c.setBlockFormat(bf);
    c.insertText(QStringLiteral("wide"));
    // The lower bound is the negative of this, -2147483647, which is one above the smallest 32-bit
    // integer.
    const qint64 most = 2147483647;
    const QByteArray indents = PvQjWriteRTF(big);
    EXPECT_EQ(Values(indents, "li"), (QList<qint64>{most}));
    EXPECT_EQ(Values(indents, "ri"), (QList<qint64>{most}));
    EXPECT_EQ(Values(indents, "fi"), (QList<qint64>{-most}));
    QTextDocument back;
    ASSERT_TRUE(PvQjReadRTF(indents, back, error)) << error.toStdString();
    const QTextBlockFormat read = back.begin().blockFormat();
    // The writer's maximum is not what comes back: the reader applies its own 22 inch bound, which
    // is 2112 pixels at 15 twips each.
    EXPECT_DOUBLE_EQ(read.leftMargin(), kIndentTwips / kPvQjTwipsPerPixel);
    EXPECT_DOUBLE_EQ(read.rightMargin(), kIndentTwips / kPvQjTwipsPerPixel);
    EXPECT_DOUBLE_EQ(read.textIndent(), -kIndentTwips / kPvQjTwipsPerPixel);

    big.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pvimg:1")), Sample(4, 3));
    QTextImageFormat pic;
    pic.setName(QStringLiteral("pvimg:1"));
    pic.setWidth(1e12);
    pic.setHeight(2e9);
    c.insertImage(pic);
    QTextTableFormat tf;
    // \cellx gives the right edge of a cell, counted from the row's start, so widths add up. The
    // first column already exceeds the range, and adding the second must stay at the maximum too.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 2e9), QTextLength(QTextLength::FixedLength, 2e9)});
    c.insertTable(1, 2, tf);
    const QByteArray written = PvQjWriteRTF(big);
    for (const char* word : {"picwgoal", "pichgoal", "cellx"}) {
        SCOPED_TRACE(word);
        const QList<qint64> values = Values(written, word);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(values.isEmpty());
        for (const qint64 v : values)
            EXPECT_EQ(v, most);
    }
}

// ---- RTF made to hurt the reader: each is refused by the limit it passes, with the document, the
// entry and its undo history as they were, or read into a sound document.

class RTFHostile : public ::testing::Test {
protected:
    // Limits outlive a test unless reset, and the fixture does it even when an assertion ends the
    // test early.
    void TearDown() override { pv::ResetInputLimits(); }

    static void SetLimits(const std::function<void(pv::TPvInputLimits&)>& change)
    {
        // Starts from default values each time, so a case changes just the limit it names and does
        // not inherit those of the case before.
        pv::TPvInputLimits limits;
        change(limits);
        pv::SetInputLimits(limits);
    }
};

QByteArray PngHex(int width, int height)
{
    return edtest::PngBytes(width, height).toHex();
}

QByteArray Rtf(const QByteArray& body)
{
    // The space ends the \ansi control word and is consumed with it, so the first character of the
    // body is kept as given.
    return "{\\rtf1\\ansi " + body + "}";
}

// A metafile without a body at a goal size in pixels: drawn as a placeholder of that size.
QByteArray Metafile(int width, int height)
{
    // Fifteen twips make a pixel: a width of 200 is written as 3000. The lone data byte keeps the
    // picture from being empty.
    return "{\\pict\\wmetafile8\\picwgoal" + QByteArray::number(width * 15) + "\\pichgoal" +
           QByteArray::number(height * 15) + " 01}";
}

// Rows of cells, each row of the given count.
QByteArray Rows(int rows, int cells)
{
    QByteArray rtf;
    for (int r = 0; r < rows; ++r) {
        // No \cellx is declared, so the number of columns comes from the \cell marks alone.
        rtf += "\\trowd\\pard\\intbl ";
        for (int c = 0; c < cells; ++c)
            rtf += "x\\cell ";
        rtf += "\\row ";
    }
    return rtf;
}

// A table and the paragraph after it.
QByteArray Table(int rows, int cells)
{
    // \pard ends the table. Two of these in a row make two tables, whereas Rows() followed by more
    // rows continues the same one.
    return Rows(rows, cells) + "\\pard\\par ";
}

QList<QTextTable*> Tables(const QTextDocument& doc)
{
    QList<QTextTable*> tables;
    // Looks at direct children of the root frame, so a table nested in a cell would not be listed.
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables << table;
    return tables;
}

// Just under and just over each limit: the first is read, the second refused by name, whether read
// into a document or inserted at a cursor, and neither document nor undo history changes.
TEST_F(RTFHostile, EachLimitReadsJustUnderAndRefusesJustOver)
{
    // The root counts as a group: nested(10) is the root plus nine inner groups.
    const auto nested = [](int groups) {
        return "{\\rtf1" + QByteArray(groups - 1, '{') + "x" + QByteArray(groups - 1, '}') + "}";
    };
    // Filler that makes the file larger without adding pictures. The forty pictures ask for
    // 1,600,000 pixels in total; their RTF is 1893 bytes and is refused, but with the filler it is
    // 8093 bytes and is read.
    const QByteArray pad(6200, 'p');
    // A value equal to the limit is allowed: 3 by 4 cells meet a limit of 12, and 200 by 200
    // pixels meet 40000, while 201 by 200 is 40200. Cells are counted over all tables, so 6 and 7
    // are too many together. Declared columns count even when a row fills one cell. A 4 by 3
    // bitmap is refused for its display size: 101 percent of 200 is 202 pixels wide.
    const struct {
        const char* name;
        std::function<void(pv::TPvInputLimits&)> limits;
        QByteArray under, over;
        const char* limitName;
    } cases[] = {
        {"group nesting", [](auto& l) { l.DocumentDepth = 10; }, nested(10), nested(11), "Document Depth"},
        {"cells of one row", [](auto& l) { l.TableCells = 12; }, Rtf(Table(1, 12)), Rtf(Table(1, 13)), "Table Cells"},
        {"rows of a table", [](auto& l) { l.TableCells = 12; }, Rtf(Table(3, 4)), Rtf(Rows(3, 4) + Table(1, 1)),
         "Table Cells"},
        {"cells of all tables", [](auto& l) { l.TableCells = 12; }, Rtf(Table(2, 3) + Table(3, 2)),
         Rtf(Table(2, 3) + Table(1, 7)), "Table Cells"},
        {"declared columns", [](auto& l) { l.TableCells = 12; },
         Rtf("\\trowd" + QByteArray("\\cellx1000").repeated(12) + "\\pard\\intbl x\\cell\\row\\pard\\par"),
         Rtf("\\trowd" + QByteArray("\\cellx1000").repeated(13) + "\\pard\\intbl x\\cell\\row\\pard\\par"),
         "Table Cells"},
        {"a table of 1000 x 1000 cells", [](auto& l) { l.TableCells = 12; }, Rtf(Table(1, 1)),
         Rtf("\\trowd" + QByteArray("\\cellx1").repeated(1000) + "\\pard\\intbl " +
             QByteArray("x\\cell\\row ").repeated(1000)), "Table Cells"},
        {"metafile placeholder", [](auto& l) { l.PictureArea = 40000; }, Rtf(Metafile(200, 200)),
         Rtf(Metafile(201, 200)), "Picture Area"},
        {"stated size of a bitmap", [](auto& l) { l.PictureArea = 40000; },
         Rtf("{\\pict\\pngblip " + PngHex(200, 200) + "}"), Rtf("{\\pict\\pngblip " + PngHex(200, 201) + "}"),
         "Picture Area"},
        {"display size of a bitmap", [](auto& l) { l.PictureArea = 40000; },
         Rtf("{\\pict\\pngblip\\picwgoal3000\\pichgoal3000 " + PngHex(4, 3) + "}"),
         Rtf("{\\pict\\pngblip\\picwgoal3000\\pichgoal3000\\picscalex101 " + PngHex(4, 3) + "}"), "Picture Area"},
        // Forty pictures each within the area: a small file may not ask their pixels, a larger one may.
        {"pictures of a small file", [](auto& l) { l.PictureArea = 40000; },
         Rtf(Metafile(200, 200).repeated(40) + pad), Rtf(Metafile(200, 200).repeated(40)), "Picture Area"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLimits(c.limits);
        QTextDocument doc;
        QString error;
        EXPECT_TRUE(PvQjReadRTF(c.under, doc, error)) << error.toStdString();

        QTextDocument kept;
        QTextCursor(&kept).insertText(QStringLiteral("Keep me"));
        kept.clearUndoRedoStacks();
        const QString before = kept.toHtml();
        error.clear();
        EXPECT_FALSE(PvQjReadRTF(c.over, kept, error));
        // Requires the name of the limit in the message, so a refusal for some other reason does
        // not pass.
        EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.limitName)))) << error.toStdString();
        QTextCursor at(&kept);
        at.movePosition(QTextCursor::End);
        // Selects the whole line. An insertion that removed the selection before checking its
        // input would lose "Keep me" here.
        at.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        error.clear();
        EXPECT_FALSE(PvQjInsertRTF(c.over, at, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(kept.toHtml() == before);
        // The history was emptied before the calls, so even an edit that was made and then
        // reverted by a new step would show.
        EXPECT_EQ(kept.availableUndoSteps(), 0);
        pv::ResetInputLimits();
    }
}

// The editor's import: a refused file leaves the entry's text, selection and undo history alone,
// also when it was to replace the whole text; a good one is one undo step.
TEST_F(RTFHostile, RefusedImportKeepsTheEntryAndItsUndoHistory)
{
    SetLimits([](auto& l) { l.TableCells = 12; });
    pvtest::TempFolder dir;
    // The file is closed by the destructor of f when the lambda returns, so its content is on disk
    // before the import opens it.
    const auto write = [&dir](const QString& name, const QByteArray& rtf) {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(rtf);
        return path;
    };
    // Text stands before the oversized table, so an import that wrote as it read would already
    // have added "Lost " when it met the limit.
    const QString hostile = write(QStringLiteral("hostile.rtf"), Rtf("Lost " + Table(1, 13)));
    const QString good = write(QStringLiteral("good.rtf"), Rtf("Added " + Table(1, 12)));

    edtest::Engine e;
    e.ed->InsertText(QStringLiteral("First line"), true);
    e.ed->InsertText(QStringLiteral("Second line"), true);
    const QString html = e.doc()->toHtml();
    const int undoSteps = e.doc()->availableUndoSteps();
    // There must be history to lose, or the comparison in the loop would prove nothing.
    ASSERT_GT(undoSteps, 0);
    // Position 3 with anchor 8 is a selection made backwards, so restoring it with the ends
    // swapped is noticed.
    e.setCursor(3, 8);
    for (const bool clearFirst : {false, true}) {
        SCOPED_TRACE(clearFirst);
        EXPECT_FALSE(e.ed->ImportFile(hostile, 3, clearFirst));
        EXPECT_TRUE(e.doc()->toHtml() == html);
        EXPECT_EQ(e.doc()->availableUndoSteps(), undoSteps);
        EXPECT_EQ(e.cursor().position(), 3);
        EXPECT_EQ(e.cursor().anchor(), 8);
    }
    ASSERT_TRUE(e.ed->ImportFile(good, 3, false));
    EXPECT_TRUE(e.doc()->toPlainText().contains(QStringLiteral("Added")));
    // One undo must bring back the complete HTML, which holds only if text and table were inserted
    // as a single step.
    e.doc()->undo();
    EXPECT_TRUE(e.doc()->toHtml() == html);
}

// Qt deletes a list when its last block leaves it; a later paragraph of the same list gets a new one.
TEST_F(RTFHostile, ListsOutliveTheirEmptying)
{
    // The first case joins, leaves and rejoins a list within one paragraph, which empties the list
    // in between. What holds when the paragraph ends decides: "abc" ends under \ls1 and is listed,
    // whereas "ab" in the third case ends under \ls0 and is plain.
    const struct {
        const char* rtf;
        QStringList listed; // the blocks in a list
        QStringList plain;
    } cases[] = {
        {"{\\rtf1\\ls1 a\\pard b\\ls1 c}", {QStringLiteral("abc")}, {}},
        {"{\\rtf1\\ls1 a\\par\\pard b\\ls1 c\\par\\pard d}", {QStringLiteral("a"), QStringLiteral("bc")},
         {QStringLiteral("d")}},
        {"{\\rtf1\\ls2\\ilvl1 a\\pard\\ls0 b\\par\\ls2\\ilvl1 c\\pard d\\ls2\\ilvl1 e}", {QStringLiteral("cde")},
         {QStringLiteral("ab")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF(c.rtf, doc, error)) << error.toStdString();
        QStringList listed, plain;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            (b.textList() ? listed : plain) << b.text();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(plain, c.plain);
    }
}

// A row end with no cell of its own adds no row, and the cells after it land in the table.
TEST_F(RTFHostile, RowEndsWithoutCells)
{
    // The second case starts with row ends before any cell, and they leave no row. Its last row
    // has one cell in a table two columns wide, so the missing one is read as an empty string. In
    // the third, "b" has no \cell after it and still gets a row of its own.
    const struct {
        QByteArray rtf;
        int rows;
        QStringList cells;
    } cases[] = {
        {Rtf("\\intbl a\\cell\\row\\row\\row b\\cell\\row\\pard after\\par"), 2, {"a", "b"}},
        {Rtf("\\row\\intbl\\row a\\cell b\\cell\\row\\row\\intbl c\\cell\\row\\pard after\\par"), 2, {"a", "b", "c", ""}},
        {Rtf("\\intbl a\\cell\\row\\row\\intbl\\row\\pard\\intbl b"), 2, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf.toStdString());
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF(c.rtf, doc, error)) << error.toStdString();
        const QList<QTextTable*> tables = Tables(doc);
        // Surplus row ends must not split the rows into separate tables either.
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(tables[0]->rows(), c.rows);
        QStringList cells;
        for (int r = 0; r < tables[0]->rows(); ++r)
            for (int col = 0; col < tables[0]->columns(); ++col)
                cells << QTextCursor(tables[0]->cellAt(r, col).firstCursorPosition()).block().text();
        EXPECT_EQ(cells, c.cells);
    }
}

// Spacing above and below a paragraph stays within a page, so that a paged layout ends.
TEST_F(RTFHostile, ParagraphSpacingStaysWithinAPage)
{
    // Covers both signs and the exact bound: 5760 twips is 384 pixels, the largest spacing
    // accepted below, and a negative spacing must come out as zero or more.
    for (const char* body : {"a\\sb2147483647\\page b\\par c", "a\\sa2147483647\\page b\\par c",
                             "\\sb-2147483647\\sa-99999 a\\page b", "\\sb5760\\sa5760 a\\par\\page b\\par c"}) {
        SCOPED_TRACE(body);
        QTextDocument doc;
        QString error;
        ASSERT_TRUE(PvQjReadRTF(Rtf(body), doc, error)) << error.toStdString();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            EXPECT_GE(b.blockFormat().topMargin(), 0);
            EXPECT_LE(b.blockFormat().topMargin(), 384);
            EXPECT_GE(b.blockFormat().bottomMargin(), 0);
            EXPECT_LE(b.blockFormat().bottomMargin(), 384);
        }
        // A page size switches the document to paged layout, and pageCount() then forces the
        // layout to run. Spacing far larger than a page would show up here as a flood of pages or
        // a layout that does not finish.
        doc.setPageSize(QSizeF(600, 800));
        EXPECT_LE(doc.pageCount(), 4);
    }
}

// A goal size times a scale is computed past an int, and refused only past the area.
TEST_F(RTFHostile, PictureGoalTimesScaleDoesNotWrap)
{
    const QByteArray png = PngHex(4, 3);
    QTextDocument doc;
    QString error;
    // 3000000 times 1000 is 3e9, already past a 32-bit integer. Computed wide enough, 3000000
    // twips are 200000 pixels and 1000 percent makes 2000000; the height is 45 / 15 = 3. The area
    // of 6 million pixels is within the default limit, so the size is kept.
    ASSERT_TRUE(PvQjReadRTF(Rtf("{\\pict\\pngblip\\picwgoal3000000\\picscalex1000\\pichgoal45 " + png + "}"), doc, error))
        << error.toStdString();
    const QList<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].width(), 2000000);
    EXPECT_EQ(images[0].height(), 3);

    error.clear();
    EXPECT_FALSE(PvQjReadRTF(Rtf("{\\pict\\pngblip\\picwgoal2000000000\\picscalex200 " + png + "}"), doc, error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"Picture Area\""))) << error.toStdString();
    error.clear();
    // At this scale the width alone is about 2.9e15 pixels, and multiplied by the height of about
    // 1.3e8 it passes 64 bits as well. The area check has to hold up against that and not wrap to
    // a small number.
    EXPECT_FALSE(PvQjReadRTF(Rtf("{\\pict\\emfblip\\picwgoal2000000000\\pichgoal2000000000\\picscalex2147483647 01}"),
                             doc, error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"Picture Area\""))) << error.toStdString();
}


} // namespace
