/*
 * Feeds HTML pages and native article files to the editor engine through its import entry points
 * and checks the resulting document, the undo history and the picture handling. Each test writes
 * or picks its input, gives it to a fresh engine, then reads the document back through small
 * helpers that flatten it into runs of equally formatted text, pictures and plain words. The
 * picture tests add a page whose image sources lie inside its folder, outside it or on a loopback
 * server, and tell by colour which file was really loaded. Refusals and undo are judged by
 * comparing saved bytes taken before and after.
 */
#include "editor/EditorTestSupport.h"
#include "editor/SystemServiceFixture.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTagUtils.h"
#include "editor/PvQjHTMLConverter.h"

#include "common/TestSupport.h"
#include "core/binder/PvJBinders.h"
#include "core/binder/PvJDLLBinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

using edtest::Engine;

// Callers append paths that begin with a slash, so this value must not end in one.
const QString kFixtures = pvtest::programPath(PV_TEST_SOURCE_DIR "/fixtures/html");

// A stretch of text with a single character format. A word that changes format halfway is split
// over two runs.
struct TextRun {
    QString text;
    QTextCharFormat format;
    int position = 0;
};

// Runs in document order, table cells included.
QList<TextRun> Runs(const QTextDocument* doc)
{
    QList<TextRun> runs;
    // Walking blocks from begin() with next() also passes through the blocks inside tables and
    // other frames, so no frame needs a visit of its own.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            runs << TextRun{it.fragment().text(), it.fragment().charFormat(), it.fragment().position()};
    return runs;
}

// Gives the first run in document order that holds the text. The match is case-sensitive and lies
// within one run, so a probe must not cross a format change. With no match the test is marked
// failed but goes on with a default run, whose format has none of the expected properties.
TextRun RunWith(const QTextDocument* doc, const QString& text)
{
    for (const TextRun& r : Runs(doc))
        if (r.text.contains(text))
            return r;
    ADD_FAILURE() << "no run holds " << text.toStdString();
    return {};
}

// One entry per picture item, in document order.
QList<QTextImageFormat> Pictures(const QTextDocument* doc)
{
    QList<QTextImageFormat> out;
    // Neighbouring pictures of equal format share one fragment, with one object character for
    // each. Counting the characters rather than the fragments keeps two identical pictures side by
    // side as two entries.
    for (const TextRun& r : Runs(doc))
        if (r.format.isImageFormat())
            for (int i = 0; i < r.text.size(); ++i)
                out << r.format.toImageFormat();
    return out;
}

// Samples the centre pixel, (4, 4) for an 8 x 8 picture, which is enough because the test pictures
// are filled with one colour. A picture without image data gives an invalid colour, which equals
// none of the expected ones.
QColor ColourOf(const QTextDocument* doc, const QTextImageFormat& f)
{
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Plain text without the object characters that stand for pictures, so that comparisons see words
// only.
QString Text(const QTextDocument* doc)
{
    QString text = doc->toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// Copies a fixture while replacing its marks with values known only at run time, and returns the
// target path so that the call can stand in an assignment. The marks are replaced one after
// another in key order, so no mark may be part of another: {WEB} does not match inside {WEBCAPS}
// because of its closing brace.
QString Copy(const QString& from, const QString& to, const QMap<QString, QString>& replace = {})
{
    QByteArray bytes = pvtest::readFile(from);
    for (auto it = replace.cbegin(); it != replace.cend(); ++it)
        bytes.replace(it.key().toUtf8(), it.value().toUtf8());
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(pvtest::writeFile(to, bytes));
    return to;
}

// Writes a PNG of one solid colour, creating its folder first. It returns nothing because
// ASSERT_TRUE needs a void function; a failure there leaves this helper only, and the calling test
// runs on.
void Picture(const QString& path, QColor colour, int w = 8, int h = 8)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

} // namespace

// Every page of the folder reads as the text file of the same name says.
TEST(HTMLImport, CharsetsOfTheCaseFolder)
{
    const QDir dir(kFixtures + QStringLiteral("/charsets"));
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    // Without this lower bound a moved or empty folder would pass, since the loop would have
    // nothing to check.
    ASSERT_GE(pages.size(), 10);
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        // The expected text is read as UTF-8 whatever charset the page itself uses. Only the last
        // suffix is dropped, so a page a.b.html is paired with a.b.txt.
        const QString expected =
            QString::fromUtf8(pvtest::readFile(dir.filePath(QFileInfo(page).completeBaseName() + ".txt"))).trimmed();
        // An empty expectation would also match a page that was read as nothing.
        ASSERT_FALSE(expected.isEmpty());
        Engine e;
        ASSERT_TRUE(e.ed->ImportFile(dir.filePath(page), 4, false));
        EXPECT_EQ(Text(e.doc()).trimmed(), expected);
    }
}

// Bad input is refused by every entry, quickly, and the document stays as it was.
TEST(HTMLImport, BadInputLeavesTheDocumentUnchanged)
{
    pvtest::TempFolder temp;
    QStringList files;
    for (const QString& name : QDir(kFixtures + QStringLiteral("/bad")).entryList(QDir::Files, QDir::Name))
        files << kFixtures + QStringLiteral("/bad/") + name;
    // Writes a generated page and queues it behind the fixtures. The files live in the temporary
    // folder, which therefore has to outlast the loop below.
    const auto make = [&](const QString& name, const QByteArray& bytes) {
        pvtest::writeFile(temp.file(name), bytes);
        files << temp.file(name);
    };
    // Every div is closed here, so the depth of 5000 is what sets this page apart from a sound
    // one. The next two pages leave their elements open instead.
    make("deep-divs.html", "<html><body>" + QByteArray("<div>").repeated(5000) + "x" +
                               QByteArray("</div>").repeated(5000) + "</body></html>");
    make("deep-tables.html",
         "<html><body>" + QByteArray("<table><tr><td>").repeated(300) + "x</body></html>");
    // Each repetition opens two elements, so 20,000 of them leave 40,000 open.
    make("deep-unclosed-spans.html", "<p>" + QByteArray("<span><b>").repeated(20000));
    // Flat markup that is bad by size alone: each line has 25 bytes, and 420,000 of them make
    // 10,500,000, a little over 10 MiB (10,485,760).
    make("ten-megabytes.html", "<html><body>" + QByteArray("<p>0123456789 abcdef</p>\n").repeated(420000) +
                                   "</body></html>");
    make("empty.html", QByteArray());
    // Five files are made above, so the folder has to supply at least seven; a missing folder
    // fails here.
    ASSERT_GE(files.size(), 12);

    for (const QString& file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        Engine e;
        // The typed text gives the document something to lose, and makes one undo step that must
        // still be the only one at the end.
        e.ed->InsertText(QStringLiteral("Keep me"), false);
        const QByteArray before = e.save();
        // The entries report refusal differently: ImportFile and LoadHTML return false, while the
        // insert calls throw.
        EXPECT_FALSE(e.ed->ImportFile(file, 4, true));
        EXPECT_THROW(e.ed->InsertHTML(file, {}), pv::Exception);
        // The first part is a sound page and the second the bad one, so a refusal that came after
        // the first part was inserted would show in the saved bytes compared below.
        EXPECT_THROW(e.ed->InsertHTMLFragments(kFixtures + QStringLiteral("/lists.html"), file, {}), pv::Exception);
        // As text, the bytes that only fail to decode are sound.
        if (!file.endsWith(QLatin1String("undecodable.html")))
            EXPECT_FALSE(e.ed->LoadHTML(QString::fromUtf8(pvtest::readFile(file)))) << "as text";
        EXPECT_EQ(e.save(), before);
        e.ed->Undo();
        EXPECT_TRUE(e.doc()->isEmpty()); // the only undo step is the typing
    }
}

// Pages that browsers read without complaint pass the checks, however loosely written.
TEST(HTMLImport, LooseButSoundMarkupIsRead)
{
    struct Case {
        const char* name;
        QByteArray html;
        const char* text; // some of the imported text
    };
    // The text of the less-than case is checked only as far as "a < b". In "c<d" a letter follows
    // the sign, which can open a tag, so what becomes of it is left open.
    const Case cases[] = {
        {"fragment without page", "<p>Just a <b>fragment</b>", "Just a fragment"},
        {"less-than in text", "<p>a < b and c<d</p>", "a < b"},
        {"thousands of unclosed paragraphs", "<html><body>" + QByteArray("<p>para").repeated(3000) + "</body></html>",
         "para"},
        {"unclosed list items and cells",
         "<html><body>" + QByteArray("<ul><li>one<li>two</ul><table><tr><td>a<td>b<tr><td>c<td>d</table>").repeated(500) +
             "</body></html>",
         "two"},
        {"quoted greater-than", "<p title=\"a > b\">quoted</p>", "quoted"},
        {"comment and script", "<html><body><!-- <p>hidden</p> --><script>if (a<b) x();</script><p>shown</p></body></html>",
         "shown"},
        {"no end of html but end of body", "<html><body><p>body ends</p></body>", "body ends"},
    };
    pvtest::TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One file name serves all cases; each turn overwrites the page of the turn before.
        const QString file = temp.file(QStringLiteral("page.html"));
        pvtest::writeFile(file, c.html);
        Engine e;
        ASSERT_TRUE(e.ed->ImportFile(file, 4, false));
        EXPECT_TRUE(Text(e.doc()).contains(QString::fromUtf8(c.text)));
        // Only the comment case contains this word, so for the other pages the check holds
        // trivially.
        EXPECT_FALSE(Text(e.doc()).contains(QStringLiteral("hidden")));
    }
}

// What word processors write: character styles, paragraph alignment, headings; lists; tables.
TEST(HTMLImport, StylesListsAndTables)
{
    Engine e;
    ASSERT_TRUE(e.ed->ImportFile(kFixtures + QStringLiteral("/styles.html"), 4, false));
    const QTextDocument* doc = e.doc();
    EXPECT_EQ(RunWith(doc, "Bold").format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(RunWith(doc, "Italic").format.fontItalic());
    EXPECT_TRUE(RunWith(doc, "Underlined").format.fontUnderline());
    EXPECT_TRUE(RunWith(doc, "Struck").format.fontStrikeOut());
    EXPECT_EQ(RunWith(doc, "Red").format.foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(RunWith(doc, "Courier").format.fontFamilies().toStringList().contains(QStringLiteral("Courier New")));
    EXPECT_EQ(RunWith(doc, "Green note").format.foreground().color(), QColor(0, 128, 0));
    // RunWith takes the first run holding the digit, so the fixture must have no other 2 ahead of
    // the superscript.
    EXPECT_EQ(RunWith(doc, "2").format.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_DOUBLE_EQ(RunWith(doc, "Large").format.fontPointSize(), 18.0);
    EXPECT_EQ(RunWith(doc, "Marked").format.background().color(), QColor(255, 255, 0));
    // The mask drops the vertical flags, which alignment() can carry beside the horizontal ones.
    EXPECT_EQ(doc->find(QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // A heading gets its size from its level, so it is only required to exceed the 18 points
    // checked for "Large" above.
    EXPECT_GT(RunWith(doc, "Heading One").format.fontPointSize(), 18.0);
    // No empty runs, and the page's title is no text of the article.
    for (const TextRun& r : Runs(doc))
        EXPECT_FALSE(r.text.isEmpty());
    EXPECT_FALSE(Text(doc).contains(QStringLiteral("Styles")));

    // Lists and tables each get an engine of their own, so the searches below cannot hit text of
    // an earlier page.
    Engine lists;
    ASSERT_TRUE(lists.ed->ImportFile(kFixtures + QStringLiteral("/lists.html"), 4, false));
    const QTextBlock pears = lists.doc()->find(QStringLiteral("Pears")).block();
    const QTextBlock damson = lists.doc()->find(QStringLiteral("Damson")).block();
    const QTextBlock second = lists.doc()->find(QStringLiteral("Second step")).block();
    // textList() is null for a paragraph outside a list, and the lines below dereference all
    // three.
    ASSERT_TRUE(pears.textList() && damson.textList() && second.textList());
    EXPECT_EQ(pears.textList()->format().style(), QTextListFormat::ListDisc);
    // Damson belongs to a nested list, which shows as a deeper indent than that of the list around
    // it.
    EXPECT_GT(damson.textList()->format().indent(), pears.textList()->format().indent());
    EXPECT_EQ(second.textList()->format().style(), QTextListFormat::ListDecimal);
    // Item numbers count from 0, so 1 is the second item.
    EXPECT_EQ(second.textList()->itemNumber(second), 1);

    Engine tables;
    ASSERT_TRUE(tables.ed->ImportFile(kFixtures + QStringLiteral("/table.html"), 4, false));
    QTextCursor at = tables.doc()->find(QStringLiteral("Alpha"));
    QTextTable* table = at.currentTable();
    // currentTable() is null when the cursor is not in a table, as happens if "Alpha" was imported
    // as loose text.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // Selects from the first to the last position of a cell. selectedText() marks paragraph breaks
    // with U+2029 rather than a newline, so plain comparisons suit cells of one paragraph.
    const auto cellText = [&](int r, int c) {
        QTextCursor a = table->cellAt(r, c).firstCursorPosition();
        a.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return a.selectedText();
    };
    EXPECT_EQ(cellText(2, 1), QStringLiteral("22"));
    EXPECT_EQ(cellText(1, 2), QStringLiteral("yellow cell"));
    EXPECT_EQ(table->cellAt(1, 2).format().background().color(), QColor(255, 204, 0));
    EXPECT_TRUE(Text(tables.doc()).contains(QStringLiteral("After the table")));
}

// Links carry the engine's link tags; named anchors become bookmarks that links can reach.
TEST(HTMLImport, LinksAndBookmarks)
{
    Engine e;
    ASSERT_TRUE(e.ed->ImportFile(kFixtures + QStringLiteral("/links.html"), 4, false));
    // One tag reader is reused for all links; each turn loads the tag of its own run before asking
    // for values.
    auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    struct Case {
        const char* text;
        QString href;
        TPvQjEditorTagType type;
    };
    const Case cases[] = {
        {"the example site", QStringLiteral("https://www.example.org/page?a=1&b=2"), ttLinkURL},
        {"someone", QStringLiteral("mailto:someone@example.org"), ttLinkEmail},
        {"chapter two", QStringLiteral("#chapter2"), ttLinkBookmark},
    };
    // The address is held twice, in the character format and in the engine's tag, and the two must
    // agree. The first case has an ampersand in its query, which must come out as a plain & in
    // both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QTextCharFormat f = RunWith(e.doc(), c.text).format;
        EXPECT_TRUE(f.boolProperty(PvPropIsLink));
        EXPECT_EQ(f.anchorHref(), c.href);
        tags->LoadHyperlinkTag(f.stringProperty(PvPropLinkTag));
        EXPECT_EQ(tags->GetString(QStringLiteral("href")), c.href);
        EXPECT_EQ(tags->GetTagType(), c.type);
    }
    // The link reads back through the engine as the record the tag describes.
    e.setCursor(e.doc()->find(QStringLiteral("example site")).selectionStart() + 1);
    // The caret was put one character past the start of the link text, inside the link and not on
    // its edge, where the format could be that of the text before it.
    TPvQjHyperlinkInfoRec link;
    ASSERT_TRUE(e.ed->GetHyperlinkInfo(link));
    EXPECT_EQ(link.Target, cases[0].href);
    // Text that is no link must not carry the property. "Chapter two" with a capital is a
    // different run from the link "chapter two", which works because the search is case-sensitive.
    EXPECT_FALSE(RunWith(e.doc(), "Start").format.boolProperty(PvPropIsLink));
    EXPECT_FALSE(RunWith(e.doc(), "Chapter two").format.boolProperty(PvPropIsLink));

    QStringList bookmarks;
    e.ed->GetBookmarks(bookmarks);
    // The list is compared with its order: top comes before chapter2.
    EXPECT_EQ(bookmarks, (QStringList{QStringLiteral("top"), QStringLiteral("chapter2")}));
    e.ed->GoToBookmark(QStringLiteral("chapter2"));
    EXPECT_TRUE(e.cursor().block().text().contains(QStringLiteral("Chapter two")));
}

namespace {

// A page with every kind of picture source in a folder of its own, and a loopback server for the web ones.
struct PicturePage {
    // Declared first and so destroyed last: the server, declared later, is gone before the folder
    // it serves is removed.
    pvtest::TempFolder temp;
    QString page, red, blue, placeholder, downloads;
    std::unique_ptr<pvtest::PythonPeer> server;
    QStringList resolved;

    // The order matters: the web picture exists before the server starts, and the page is written
    // last because it needs the server's address. Each colour names an origin: red and blue lie in
    // the page's folder, yellow comes from the web, cyan is the placeholder, and green lies
    // outside and must not show up.
    PicturePage()
    {
        const QString web = temp.file("web");
        Picture(web + "/web.png", Qt::yellow, 12, 6);
        server = std::make_unique<pvtest::PythonPeer>(kFixtures + "/picture_server.py", QStringList{web});
        const QString site = temp.file("site");
        red = site + "/images/red.png";
        blue = site + "/images/my blue.png";
        Picture(red, Qt::red, 20, 10);
        Picture(blue, Qt::blue);
        const QString outside = temp.file("outside.png");
        Picture(outside, Qt::green);
        // The link itself lies in the page's folder but its target does not, so a check of the
        // written path alone would let the green picture through.
        QFile::link(outside, site + "/images/leak.png");
        placeholder = temp.file("cache/Fail{E8AB1ADA8AD045718E6E0B8A2DD636DF}.png");
        Picture(placeholder, Qt::cyan);
        downloads = temp.file("downloads");
        QDir().mkpath(downloads);
        QString caps = server->baseUrl();
        caps.replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));
        // The page is placed beside the images folder, so that its relative sources resolve there
        // and "../outside.png" points to an existing file.
        page = Copy(kFixtures + "/pictures/pictures.html", site + "/pictures.html",
                    {{"{ABS}", outside}, {"{WEB}", server->baseUrl()}, {"{WEBCAPS}", caps}});
    }

    // The download event: a real download from the server, as the article task does it.
    void Wire(Engine& e)
    {
        // Each request is logged before its download starts, and the length of the log names the
        // target: the first goes to 1.png, the second to 2.png. The handlers hold a pointer to
        // this object, so it has to outlive the engine's use of them.
        e.ed->SetOnResolvePicture([this](const QString& url, std::int32_t kind, TPvQjArticlePictureRec& rec) {
            EXPECT_EQ(kind, 1);
            resolved << url;
            const QString target = downloads + QStringLiteral("/%1.png").arg(resolved.size());
            // The address and the target are passed as separate arguments, so neither needs
            // quoting inside the script.
            QProcess get;
            get.start(pvtest::systemPython(),
                      {"-c", "import sys, urllib.request; urllib.request.urlretrieve(sys.argv[1], sys.argv[2])", url,
                       target});
            get.waitForFinished(30000);
            // LocalFile is filled in only when the download succeeded and its file is there. Left
            // alone, it tells the engine that nothing was fetched, as for gone.png.
            if (get.exitCode() == 0 && QFileInfo::exists(target))
                rec.Info.LocalFile = target;
        });
        e.ed->SetOnGetPlaceholderPicture([this](std::int32_t, QString& file) { file = placeholder; });
    }
};

} // namespace

// Relative pictures inside the page's folder load; web pictures come through the download event;
// everything else becomes a placeholder that loads nothing; a failed download keeps its address.
TEST(HTMLImport, PicturesRelativeWebRefusedAndMissing)
{
    // Declared ahead of the engine, so that the engine, whose handlers point into it, is destroyed
    // first.
    PicturePage p;
    ASSERT_TRUE(p.server->started()) << p.server->errorText().toStdString();
    Engine e;
    p.Wire(e);
    ASSERT_TRUE(e.ed->ImportFile(p.page, 4, false));

    // Loaded pictures are expected under their canonical path, so the expectation is resolved the
    // same way; the temporary folder may itself be reached through a link.
    const QString red = QFileInfo(p.red).canonicalFilePath();
    const QString web = p.server->baseUrl() + "/web.png";
    struct Case {
        const char* label;
        TPvQjEditorTagType type;
        QColor colour;
        QString src;
    };
    // In the order of the pictures in the page, since entry i is compared with picture i. Loaded
    // local pictures expect a resolved path, the others the address just as the page writes it.
    // Entries 0, 3 and 13 are also used by number below, so a new case belongs at the end or those
    // numbers must move.
    const Case cases[] = {
        {"relative", ttImgLocalLink, Qt::red, red},
        {"percent-encoded", ttImgLocalLink, Qt::blue, QFileInfo(p.blue).canonicalFilePath()},
        {"backslash", ttImgLocalLink, Qt::red, red},
        {"linked", ttImgLocalLink, Qt::red, red},
        {"missing", ttImgInvalid, Qt::cyan, "images/none.png"},
        {"up and out", ttImgInvalid, Qt::cyan, "../outside.png"},
        {"absolute", ttImgInvalid, Qt::cyan, p.temp.file("outside.png")},
        {"file url", ttImgInvalid, Qt::cyan, "file://" + p.temp.file("outside.png")},
        {"link out of the folder", ttImgInvalid, Qt::cyan, "images/leak.png"},
        {"drive letter", ttImgInvalid, Qt::cyan, "C:\\Pictures\\red.png"},
        {"data", ttImgInvalid, Qt::cyan, "data:image/png;base64,iVBORw0KGgo="},
        {"web", ttImgWebLink, Qt::yellow, web},
        {"web in capitals", ttImgWebLink, Qt::yellow, QString(web).replace("http://", "HTTP://")},
        {"failed download", ttImgWebLink, Qt::cyan, p.server->baseUrl() + "/gone.png"},
    };
    const QList<QTextImageFormat> pictures = Pictures(e.doc());
    // Stops on a mismatch, because the loop and the fixed numbers below index both lists.
    ASSERT_EQ(pictures.size(), int(std::size(cases)));
    auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    for (int i = 0; i < pictures.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        const QTextImageFormat& f = pictures[i];
        ASSERT_TRUE(tags->LoadPictureTag(f.stringProperty(PvPropItemName)));
        EXPECT_EQ(tags->GetTagType(), c.type);
        EXPECT_EQ(tags->GetString("src"), c.src);
        EXPECT_EQ(ColourOf(e.doc(), f), c.colour);
        // The document refers to its pictures by internal names, not by the addresses in the page.
        EXPECT_TRUE(f.name().startsWith(QLatin1String("pvimg:")));
    }
    // These are the pixel sizes of red.png, drawn as 20 x 10.
    EXPECT_EQ(pictures[0].width(), 20);
    EXPECT_EQ(pictures[0].height(), 10);
    EXPECT_TRUE(pictures[3].boolProperty(PvPropIsLink));
    EXPECT_EQ(pictures[3].anchorHref(), QStringLiteral("https://www.example.org/"));
    // Only the web addresses reached the download event, each once.
    EXPECT_EQ(p.resolved, (QStringList{web, QString(web).replace("http://", "HTTP://"), p.server->baseUrl() + "/gone.png"}));
    // The server's own output proves that the failed address was really requested, not dismissed
    // beforehand.
    const QString asked = QString::fromUtf8(p.server->readAllStdout());
    EXPECT_TRUE(asked.contains("/gone.png"));

    // The records the engine reads back: a failed download is marked so and keeps its address.
    TPvQjArticlePictureRec failed;
    // Entry 13 is the failed download. Its record must still hold the web address although the
    // document shows the placeholder.
    ASSERT_TRUE(e.ed->ReadPictureRecord(pictures[13], failed));
    EXPECT_EQ(failed.DownloadState, 2);
    EXPECT_EQ(failed.Info.Kind, 2);
    EXPECT_EQ(failed.Info.Source, p.server->baseUrl() + "/gone.png");
    TPvQjArticlePictureRec local;
    ASSERT_TRUE(e.ed->ReadPictureRecord(pictures[0], local));
    EXPECT_EQ(local.Info.Kind, 4);
    EXPECT_EQ(local.Info.LocalFile, red);

    // No background picture is left for the document to load by name.
    for (const TextRun& r : Runs(e.doc()))
        EXPECT_FALSE(r.format.hasProperty(QTextFormat::BackgroundImageUrl));
    for (QTextBlock b = e.doc()->begin(); b.isValid(); b = b.next())
        EXPECT_FALSE(b.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl));

    // Saved and loaded again, the pictures come back the same way and nothing outside is read.
    const QByteArray saved = e.save();
    // The import was one step.
    e.ed->Undo();
    // The saved bytes were taken before this undo, so they still hold the pictures for the reload.
    EXPECT_TRUE(e.doc()->isEmpty());
    Engine again;
    p.Wire(again);
    again.load(saved);
    const QList<QTextImageFormat> reloaded = Pictures(again.doc());
    ASSERT_EQ(reloaded.size(), pictures.size());
    // Only the absence of green is required here: after a reload no case may show the picture from
    // outside the page's folder.
    for (int i = 0; i < reloaded.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_NE(ColourOf(again.doc(), reloaded[i]), QColor(Qt::green));
    }
}

// InsertHTML inserts at the caret, tags the pictures named in the list and undoes in one step.
TEST(HTMLImport, InsertHTMLAtTheCaretTagsFromTheListAndUndoesOnce)
{
    pvtest::TempFolder temp;
    const QString red = temp.file("images/red.png");
    const QString other = temp.file("images/other.png");
    Picture(red, Qt::red);
    Picture(other, Qt::blue);
    const QString page = temp.file("page.html");
    // Both pictures lie in the page's folder and both load; only red.png has an entry in the list
    // passed later.
    pvtest::writeFile(page, "<html><body><p>Inserted <b>text</b> <img src=\"images/red.png\"> "
                            "<img src=\"images/other.png\"></p><p>Second</p></body></html>");
    Engine e;
    e.ed->InsertText(QStringLiteral("Before After"), false);
    // Position 7 lies after "Before " and in front of "After", so the page has to land between the
    // two words.
    e.setCursor(7);
    const QByteArray before = e.save();

    TPvQjArticlePictureRec entry = edtest::LocalPicture(red);
    entry.Id = 42;
    entry.Info.Source = red;
    entry.Info.Title = QStringLiteral("From the list");
    entry.Info.Properties.append({QStringLiteral("name"), QStringLiteral("From the list")});
    // Put ahead of the matching entry and used by no picture of the page, so that taking the list
    // by position instead of by source would give the wrong tag.
    TPvQjArticlePictureRec unrelated = edtest::LocalPicture(temp.file("elsewhere.png"));
    unrelated.Info.Source = temp.file("elsewhere.png");
    e.ed->InsertHTML(page, {unrelated, entry});

    EXPECT_TRUE(Text(e.doc()).startsWith(QStringLiteral("Before Inserted text")));
    EXPECT_TRUE(Text(e.doc()).contains(QStringLiteral("Second")));
    EXPECT_TRUE(Text(e.doc()).endsWith(QStringLiteral("After")));
    const QList<QTextImageFormat> pictures = Pictures(e.doc());
    ASSERT_EQ(pictures.size(), 2);
    auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    tags->LoadPictureTag(pictures[0].stringProperty(PvPropItemName));
    EXPECT_EQ(tags->GetPictureId(), 42);
    EXPECT_EQ(tags->GetString("name"), QStringLiteral("From the list"));
    tags->LoadPictureTag(pictures[1].stringProperty(PvPropItemName));
    // A picture without an entry in the list gets the id 0 and its own resolved path.
    EXPECT_EQ(tags->GetPictureId(), 0);
    EXPECT_EQ(tags->GetString("src"), QFileInfo(other).canonicalFilePath());

    e.ed->Undo();
    EXPECT_EQ(e.save(), before);
    EXPECT_TRUE(Pictures(e.doc()).isEmpty());
}

// LoadHTML replaces the document; the two-part insertion puts the marker between the parts.
TEST(HTMLImport, LoadHTMLAndFragmentsAroundTheReadMoreMarker)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("Old content"), false);
    EXPECT_TRUE(e.ed->LoadHTML(QStringLiteral("<html><body><p>New <i>content</i></p></body></html>")));
    EXPECT_EQ(Text(e.doc()).trimmed(), QStringLiteral("New content"));
    EXPECT_TRUE(RunWith(e.doc(), "content").format.fontItalic());
    // The text breaks off inside a tag and is refused, so the content of the previous load has to
    // remain.
    EXPECT_FALSE(e.ed->LoadHTML(QStringLiteral("<html><body><p>cut <b")));
    EXPECT_EQ(Text(e.doc()).trimmed(), QStringLiteral("New content"));

    pvtest::TempFolder temp;
    const QString intro = temp.file("intro.html"), more = temp.file("more.html");
    pvtest::writeFile(intro, "<html><body><p>The intro</p></body></html>");
    pvtest::writeFile(more, "<html><body><p>The rest</p><p>and more</p></body></html>");
    struct Case {
        const char* name;
        QString existing; // text before, with a marker after it when not empty
    };
    // With no marker in the editor the insertion has to add one; with one present it must use that
    // one, so both cases end with a single marker.
    const Case cases[] = {{"empty editor", QString()}, {"editor with a marker", QStringLiteral("Earlier")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine f;
        // Leaves the paragraph "Earlier" followed by the marker, with the caret in front of the
        // text. The intro then runs into that paragraph as "The introEarlier", while the rest goes
        // behind the marker.
        if (!c.existing.isEmpty()) {
            f.ed->InsertText(c.existing, false);
            f.ed->InsertReadMoreTag();
            f.setCursor(0);
        }
        const QByteArray before = f.save();
        f.ed->InsertHTMLFragments(intro, more, {});
        // Paragraphs in order: the intro (joined to the paragraph at the caret), the one marker, the rest.
        QStringList blocks;
        // The marker is a single object character in a block of its own; writing it as text lets
        // its place be compared along with the paragraphs.
        for (QTextBlock b = f.doc()->begin(); b.isValid(); b = b.next())
            blocks << b.text().replace(QChar::ObjectReplacementCharacter, QStringLiteral("<marker>"));
        const QStringList expected = c.existing.isEmpty()
                                         ? QStringList{"The intro", "<marker>", "The rest", "and more"}
                                         : QStringList{"The introEarlier", "<marker>", "The rest", "and more"};
        EXPECT_EQ(blocks, expected);
        EXPECT_TRUE(f.ed->ReadMoreTagExists());
        // Both parts, and the marker if it was added, must go in this one undo.
        f.ed->Undo();
        EXPECT_EQ(f.save(), before);
    }
}

// A native file brings its pictures in its bodies: they go to the pictures cache and are registered,
// so the next save keeps them; nothing is read from the paths their tags name.
TEST(HTMLImport, ImportedNativePicturesRegisterFromTheirBodies)
{
    edtest::OwnSystemService services;
    const QString cache = services.cache();
    ASSERT_FALSE(cache.isEmpty());
    pvtest::TempFolder temp;
    const QString original = temp.file("photo.png");
    Picture(original, Qt::red, 16, 12);
    const QString file = temp.file("article.pvdoc");
    {
        Engine source;
        source.ed->InsertPicture(edtest::LocalPicture(original), false);
        ASSERT_TRUE(source.ed->ExportToFile(file, 1, false, QString()));
    }
    // The path in the tag now holds another picture: it must not be read.
    Picture(original, Qt::green, 16, 12);

    struct Case {
        const char* name;
        bool handler;
        bool accepted;
    };
    // There is no accepted case without a handler, because only the handler can report a picture
    // as found.
    for (const Case& c : {Case{"registered", true, true}, Case{"refused by the handler", true, false},
                          Case{"no handler", false, false}}) {
        SCOPED_TRACE(c.name);
        Engine e;
        QStringList registered;
        if (c.handler)
            e.ed->SetOnRegisterPicture([&](const QString& name, bool& found, std::int32_t kind, TPvQjArticlePictureRec& rec) {
                // The record is filled in even when the picture is refused, so the engine has to
                // go by the found flag and not by the record's contents.
                EXPECT_EQ(kind, 2);
                registered << name;
                rec = edtest::LocalPicture(name);
                rec.Info.Source = name;
                found = c.accepted && QFileInfo::exists(name);
            });
        ASSERT_TRUE(e.ed->ImportFile(file, 1, false));
        const QList<QTextImageFormat> pictures = Pictures(e.doc());
        ASSERT_EQ(pictures.size(), 1);
        // Red can only come from the picture stored in the file, since the path in its tag now
        // leads to a green one. This holds for the refused cases too.
        EXPECT_EQ(ColourOf(e.doc(), pictures[0]), QColor(Qt::red));
        auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
        ASSERT_TRUE(tags->LoadPictureTag(pictures[0].stringProperty(PvPropItemName)));
        // A refused picture is offered once as well; it is not tried again.
        EXPECT_EQ(registered.size(), c.handler ? 1 : 0);
        // Only a registered picture's file stays in the cache.
        EXPECT_EQ(QDir(cache).entryList(QDir::Files).size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            ASSERT_EQ(registered.size(), 1);
            // The name offered for registration is the path of the copy in the cache, and the tag
            // must then point there, not to the original photo.
            EXPECT_EQ(QFileInfo(registered[0]).absolutePath(), QDir(cache).absolutePath());
            EXPECT_EQ(tags->GetString("src"), registered[0]);
            EXPECT_EQ(tags->GetTagType(), ttImgLocalLink);
        } else {
            EXPECT_EQ(tags->GetTagType(), ttImgInvalid);
        }
        // The next save and load keep the body's picture when registered, and never read the old path.
        TPvQjContentSaveInfoRec info;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        info.Stream = &buffer;
        e.ed->SaveContent(info);
        // A picture that could not be registered is a missing one, which the list leaves out.
        EXPECT_EQ(info.Pictures.size(), c.accepted ? 1 : 0);
        Engine again;
        again.load(bytes);
        const QList<QTextImageFormat> reloaded = Pictures(again.doc());
        ASSERT_EQ(reloaded.size(), 1);
        const QColor colour = ColourOf(again.doc(), reloaded[0]);
        // Green would mean that the old path was read. A refused picture may come back in any
        // other form, and only a registered one has to be red again.
        EXPECT_NE(colour, QColor(Qt::green));
        if (c.accepted)
            EXPECT_EQ(colour, QColor(Qt::red));
        // Empties the cache, so that the file count of the next case starts from zero.
        for (const QString& name : QDir(cache).entryList(QDir::Files))
            QFile::remove(QDir(cache).filePath(name));
    }
}
