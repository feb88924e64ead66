/*
 * Checks the pages the editor writes, from the small escaping functions up to whole exports with
 * pictures, lists and tables. Most tests fill an Engine, save through one of its export calls,
 * read the file back, pass it to ExpectCleanPage and then look for exact markup. Others use
 * TPvJRichViewEdit directly on stored content, with its handlers assigned by the test. Files go
 * into temporary folders, whose contents are compared as well, so that stray or overwritten files
 * are noticed.
 */
#include "EditorTestSupport.h"
#include "SystemServiceFixture.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjDataClasses.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvJRichViewEdit.h"
#include "editor/PvQjHTMLWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextTable>
#include <gtest/gtest.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>
#include "common/ProgramPath.h"

using namespace edtest;

namespace {

QString ReadText(const QString& file)
{
    return QString::fromUtf8(pvtest::readFile(file));
}

// xmllint's verdict on a page, or on content alone inside one element.
QString XmlProblems(const QString& file, bool contentOnly = false)
{
    // An empty answer means the file is well-formed, so callers compare with an empty string and
    // get the tool's message when it fails.
    QString path = file;
    pvtest::TempFolder wrap;
    if (contentOnly) {
        path = wrap.file(QStringLiteral("wrapped.xml"));
        // XML allows one root element, so a run of paragraphs without a page around it needs a
        // wrapper before it can be parsed.
        pvtest::writeFile(path, "<div>" + pvtest::readFile(file) + "</div>");
    }
    QProcess p;
    // The first switch stops the parsed document from being printed, and the second keeps the tool
    // from fetching anything over the network.
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    // -1 waits without a time limit, so a slow machine does not cut the check short.
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// libtidy's errors (warnings aside).
QString TidyErrors(const QString& file)
{
    const QByteArray bytes = pvtest::readFile(file) + '\0';
    TidyDoc doc = tidyCreate();
    TidyBuffer errors;
    tidyBufInit(&errors);
    // The buffer has to be attached before parsing, as messages are written while the text is
    // read.
    tidySetErrorBuffer(doc, &errors);
    tidySetCharEncoding(doc, "utf8");
    tidyParseString(doc, bytes.constData());
    const uint count = tidyErrorCount(doc);
    // Copied into a QString here because the buffer is freed just below.
    const QString text = count && errors.bp ? QString::fromUtf8(reinterpret_cast<const char*>(errors.bp)) : QString();
    tidyBufFree(&errors);
    tidyRelease(doc);
    return count ? text : QString();
}

// The two tools complement each other: xmllint demands well-formed XML, libtidy knows which
// elements may stand where. contentOnly matters to the first alone; libtidy reads the file as it
// is. A failure prints the whole page.
void ExpectCleanPage(const QString& file, bool contentOnly = false)
{
    EXPECT_EQ(XmlProblems(file, contentOnly), QString()) << ReadText(file).toStdString();
    EXPECT_EQ(TidyErrors(file), QString()) << ReadText(file).toStdString();
}

// A paragraph of plain text at the end, with nothing of the one before it.
void NewParagraph(Engine& e, const QString& text, qreal leftMargin = 0)
{
    // Works on a cursor of its own and hands it to the widget at the end, so that the editor
    // commands that follow act on the new paragraph.
    QTextCursor c(e.doc());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat bf;
    bf.setLeftMargin(leftMargin);
    // An empty QTextDocument already counts one character, its closing paragraph mark. Then the
    // existing block is reused, as a new one would leave a blank paragraph at the top.
    if (e.doc()->characterCount() > 1)
        c.insertBlock(bf, QTextCharFormat());
    else
        c.setBlockFormat(bf);
    c.insertText(text, QTextCharFormat());
    e.edit()->setTextCursor(c);
}

// The caret goes to the end first, since the link is placed there and a leftover selection must
// not take part.
void AddLink(Engine& e, const QString& text, const TPvQjHTMLPropertiesArray& properties)
{
    e.edit()->moveCursor(QTextCursor::End);
    TPvQjHyperlinkInfoRec link;
    link.LinkKind = 0;
    link.Text = text;
    link.Properties = properties;
    e.ed->SetHyperlink(link);
}

// An article with the items the export treats in its own way.
void BuildArticle(Engine& e, const pvtest::TempFolder& dir)
{
    // One level is 24 units, so 48 gives two levels and 12 gives half of one, which the export
    // leaves out.
    NewParagraph(e, QStringLiteral("Indented two levels"), 48);
    NewParagraph(e, QStringLiteral("Half a level"), 12);
    NewParagraph(e, QStringLiteral("Centred and indented"), 48);
    e.ed->AlignCenter();
    NewParagraph(e, QStringLiteral("Links: "));
    // A link with awkward properties: the address and rel contain characters that need escaping,
    // OpenNew has to become a target attribute, and the last two names are no valid attribute
    // names and must vanish together with their values.
    AddLink(e, QStringLiteral("new window"),
            {{QStringLiteral("href"), QStringLiteral("https://a.example/?x=1&y=<2>\"")},
             {QStringLiteral("OpenNew"), QStringLiteral("True")},
             {QStringLiteral("rel"), QStringLiteral("nofollow \"me\"")},
             {QStringLiteral("bad name"), QStringLiteral("x")},
             {QStringLiteral("onclick\"=alert(1)"), QStringLiteral("y")}});
    e.ed->InsertText(QStringLiteral(" and "), false);
    AddLink(e, QStringLiteral("same window"), {{QStringLiteral("href"), QStringLiteral("https://b.example/")}});
    NewParagraph(e, QStringLiteral("Marked text \u20AC <b>&amp;"));
    // The block's start is needed because positions count from the start of the document. Six
    // characters from there cover "Marked".
    const int start = e.cursor().block().position();
    e.setCursor(start + 6, start);
    // The low byte is red: 0x00FFFF has red and green set and appears in the page as #FFFF00.
    e.ed->SetTextBackColor(0x00FFFF);
    NewParagraph(e, QStringLiteral("Pictures "));
    // Inserted twice below, so the tests can tell the number of references (two) from the number
    // of pictures collected or written (one).
    TPvQjArticlePictureRec pic = LocalPicture(MakePicture(dir, QStringLiteral("p.png"), 20, 10, "PNG"));
    pic.Id = 7;
    pic.Info.Properties.append({QStringLiteral("name"), QStringLiteral("A \"quoted\" <pic> & more")});
    e.ed->InsertPicture(pic, false);
    e.ed->InsertPicture(pic, false);
    // LocalPicture puts the address into src and also into LocalFile. The lines below replace
    // LocalFile with a real file, so the picture can be shown while src keeps its web address.
    TPvQjArticlePictureRec web = LocalPicture(QStringLiteral("https://pics.example/a.png?x=1&y=2"));
    web.Id = 8;
    web.Info.Kind = 2;
    web.Info.LocalFile = MakePicture(dir, QStringLiteral("web.png"), 6, 6, "PNG");
    e.ed->InsertPicture(web, false);
    e.ed->InsertBookmark(QStringLiteral("mark one"));
    TPvJInsertVideoRec video;
    video.MovieURL = QStringLiteral("https://video.example/v?a=1&b=2");
    video.Height = 90;
    video.Width = 160;
    e.ed->InsertVideo(video);
    // Id 3 is what the link handler later receives, as the text "3".
    auto emo = pv::makeIntf<TPvQjEmoticonInfo>();
    emo->SetId(3);
    emo->SetNames({QStringLiteral("smile")});
    emo->SetShortcut(QStringLiteral(":)"));
    emo->SetLocalFile(MakePicture(dir, QStringLiteral("smile.png"), 16, 16, "PNG", Qt::yellow));
    e.ed->InsertEmoticon(emo.get());
}

const QColor kBlue(0, 0, 255);

// The text must occur in the document. The first place where it occurs is the one looked at.
QTextCharFormat FormatOf(Engine& e, const QString& text)
{
    const int at = int(e.doc()->toPlainText().indexOf(text));
    QTextCursor c(e.doc());
    // charFormat() describes the character before the cursor, so one step past the start gives the
    // format of the first letter.
    c.setPosition(at + 1);
    return c.charFormat();
}

} // namespace

TEST(HTMLWriter, EscapesValuesDropsBadNamesAndEncodesAddresses)
{
    // Besides the markup characters, control characters and half of a surrogate pair are dropped,
    // because XML does not allow them. A complete pair, such as the emoji, has to survive.
    const QList<QPair<QString, QString>> escapes{
        {QStringLiteral("a&b"), QStringLiteral("a&amp;b")},
        {QStringLiteral("<x y=\"1\">"), QStringLiteral("&lt;x y=&quot;1&quot;&gt;")},
        {QStringLiteral("bell\x07 nul") + QChar(0) + QStringLiteral("!"), QStringLiteral("bell nul!")},
        {QString(QChar(0xD800)) + QStringLiteral("lone"), QStringLiteral("lone")},
        {QStringLiteral("\U0001F600 kept"), QStringLiteral("\U0001F600 kept")},
    };
    for (const auto& [in, out] : escapes)
        EXPECT_EQ(TPvQjHTMLWriter::Escape(in), out) << in.toStdString();

    // A name starts with an ASCII letter or underscore, and may go on with digits, dots, hyphens
    // and colons. Anything else is refused and not escaped, since a name has no way to be escaped.
    const QList<QPair<QString, bool>> names{
        {QStringLiteral("rel"), true},        {QStringLiteral("data-x.y"), true}, {QStringLiteral("_a:b"), true},
        {QStringLiteral("1a"), false},        {QStringLiteral("a b"), false},     {QStringLiteral("on\"x"), false},
        {QString(), false},                   {QStringLiteral("\u00E9t\u00E9"), false}, {QStringLiteral("-x"), false},
    };
    for (const auto& [name, ok] : names)
        EXPECT_EQ(TPvQjHTMLWriter::IsAttributeName(name), ok) << name.toStdString();

    // Slashes stay as separators and a backslash becomes one. A bare # or ? would start a fragment
    // or a query and cut the file name short, so they turn into %23 and %3F.
    EXPECT_EQ(TPvQjHTMLWriter::RelativeAddress(QStringLiteral("my page_files/a b.png")),
              QStringLiteral("my%20page_files/a%20b.png"));
    EXPECT_EQ(TPvQjHTMLWriter::RelativeAddress(QStringLiteral("d\\x#1?.png")), QStringLiteral("d/x%231%3F.png"));

    // Each level of 24 becomes 36pt, and a half goes to the even level: 12 is 0.5 and gives none,
    // 36 is 1.5 and gives two levels, thus 72pt, the same as 48.
    const QList<QPair<qreal, QString>> indents{{0, QString()}, {12, QString()}, {36, QStringLiteral("margin-left:72.0pt")},
                                               {48, QStringLiteral("margin-left:72.0pt")},
                                               {24, QStringLiteral("margin-left:36.0pt")}};
    for (const auto& [margin, style] : indents)
        EXPECT_EQ(TPvQjHTMLWriter::IndentStyle(margin), style) << margin;
}

// Saves the full article in simplified form, with handlers for videos and emoticons, and compares
// the markup of each item. The order of the handler calls is not checked, just their number and
// arguments.
TEST(HTMLExport, SimplifiedPageKeepsIndentLinksHighlightAndPlaceholders)
{
    pvtest::TempFolder dir;
    Engine e;
    BuildArticle(e, dir);
    QStringList videoCalls, emoticonCalls;
    // Note the order of the parameters: height comes before the markup and width after it. The
    // size 160 by 90 would expose a mix-up.
    e.ed->SetOnGetVideoHTML([&](const QString& url, std::int32_t height, QString& markup, std::int32_t width) {
        videoCalls << QStringLiteral("%1 %2x%3").arg(url).arg(width).arg(height);
        // What the handler returns goes into the page as it stands, so the address has to be
        // escaped here. Its & would otherwise break the XML check.
        markup = QStringLiteral("<object data=\"%1\" width=\"%2\" height=\"%3\"></object>")
                     .arg(TPvQjHTMLWriter::Escape(url)).arg(width).arg(height);
    });
    e.ed->SetOnGetEmoticonLink([&](const QString& id, QString& address) {
        emoticonCalls << id;
        address = QStringLiteral("https://emo.example/%1.png").arg(id);
    });
    const QString file = dir.file(QStringLiteral("page.htm"));
    // The page has to replace a file that is already there. The check that the result starts with
    // the XML declaration would fail if old text were left in front.
    pvtest::writeFile(file, "an older page");
    const TPvQjArticlePictureArray pictures = e.ed->SaveHTML(file, true);
    const QString html = ReadText(file);
    ExpectCleanPage(file);

    EXPECT_TRUE(html.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<p style=\"margin-left:72.0pt\">Indented two levels</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p>Half a level</p>")));
    // The indentation joins the element's own style: one element, one style attribute.
    EXPECT_TRUE(html.contains(QStringLiteral("<p style=\"text-align: center; margin-left:72.0pt\">Centred and indented</p>")));
    // This marker text must not be left in the finished page, whichever case its letters are in.
    EXPECT_FALSE(html.contains(QStringLiteral("PV_INDENT_REPLACE_TAG"), Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<a href=\"https://a.example/?x=1&amp;y=&lt;2&gt;&quot;\" target=\"_blank\" rel=\"nofollow &quot;me&quot;\">"
        "new window</a>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://b.example/\">same window</a>")));
    // The refused properties must be gone with name and value, not merely be escaped.
    EXPECT_FALSE(html.contains(QStringLiteral("bad")));
    EXPECT_FALSE(html.contains(QStringLiteral("alert")));
    // The article holds the five characters "&amp;" as plain text, so the & is escaped once more
    // and the page shows them unchanged.
    EXPECT_TRUE(html.contains(QStringLiteral("<font style=\"background-color: #FFFF00\">Marked</font> text \u20AC "
                                             "&lt;b&gt;&amp;amp;")))
        << html.toStdString();
    // The simplified page does not name a file: the picture's Id stands in the address as a
    // placeholder, and the returned list tells the caller which picture it is.
    EXPECT_EQ(html.count(QStringLiteral("src=\"pvhttp://P:7\"")), 2);
    EXPECT_TRUE(html.contains(QStringLiteral("alt=\"A &quot;quoted&quot; &lt;pic&gt; &amp; more\"")));
    // The record carries no width or height, so these come from the picture itself.
    EXPECT_TRUE(html.contains(QStringLiteral("width=\"20\" height=\"10\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"https://pics.example/a.png?x=1&amp;y=2\"")))
        << "a web picture keeps its address";
    EXPECT_TRUE(html.contains(QStringLiteral("<a id=\"mark one\"></a>")));

    EXPECT_EQ(videoCalls, QStringList{QStringLiteral("https://video.example/v?a=1&b=2 160x90")});
    EXPECT_TRUE(html.contains(QStringLiteral("<object data=\"https://video.example/v?a=1&amp;b=2\" width=\"160\"")));
    EXPECT_EQ(emoticonCalls, QStringList{QStringLiteral("3")});
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"https://emo.example/3.png\"")));
    // The web picture with Id 8 is not in the list either, as its address can be used directly.
    ASSERT_EQ(pictures.size(), 1) << "the same picture is collected once; emoticons are not collected";
    EXPECT_EQ(pictures[0].Id, 7);

    // Links leave the export blue and underlined as they were.
    const QTextCharFormat link = FormatOf(e, QStringLiteral("same window"));
    // The simplified page writes links without a colour, and that must not be done by changing the
    // document the user is editing.
    EXPECT_EQ(link.foreground().color(), kBlue);
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_TRUE(html.contains(QStringLiteral("same window")));
    EXPECT_FALSE(html.contains(QStringLiteral("color: #0000FF"))) << "simplified links take the text colour";
}

// Saves with a style sheet and without a title or pictures. The rules must travel inside the page,
// because writing them to style.css in the same folder would overwrite a file of the user.
TEST(HTMLExport, StyleSheetPageCarriesItsCssAndLeavesTheUsersFilesAlone)
{
    pvtest::TempFolder dir;
    Engine e;
    e.ed->InsertText(QStringLiteral("Bold words"), false);
    // Selects the first four characters, "Bold", so that just one part of the paragraph gets a
    // character style.
    e.setCursor(4, 0);
    e.ed->SetBold(true);
    NewParagraph(e, QStringLiteral("Indented"), 48);
    NewParagraph(e, QStringLiteral("Linked: "));
    AddLink(e, QStringLiteral("site"), {{QStringLiteral("href"), QStringLiteral("https://c.example/")}});
    const QString userCss = dir.file(QStringLiteral("style.css"));
    pvtest::writeFile(userCss, "/* the user's own */");
    QList<std::int32_t> kinds;
    // The handler gets the page by reference. The comment it adds has to appear in the file, which
    // shows that the page is written after the handler has run.
    e.ed->SetOnTidyHTML([&](std::int32_t kind, QString& html, std::int32_t) {
        kinds << kind;
        html.replace(QStringLiteral("</body>"), QStringLiteral("<!-- tidied --></body>"));
    });
    const QString file = dir.file(QStringLiteral("styled.htm"));
    e.ed->SaveHTML(file, false);
    const QString html = ReadText(file);
    ExpectCleanPage(file);

    // One entry means the handler was called once for the page.
    EXPECT_EQ(kinds, QList<std::int32_t>{1});
    EXPECT_TRUE(html.contains(QStringLiteral("<!-- tidied -->")));
    EXPECT_EQ(pvtest::readFile(userCss), QByteArray("/* the user's own */"));
    EXPECT_FALSE(html.contains(QStringLiteral("<link"))) << "no link to a sheet that is not there";
    // The style element is expected as the first thing inside the body.
    const int body = int(html.indexOf(QStringLiteral("<body>\n<style type=\"text/css\">")));
    ASSERT_GE(body, 0) << html.toStdString();
    // The class number is not fixed, so it is captured here and used to look up the matching rule
    // below.
    const QRegularExpression boldClass(QStringLiteral("<span class=\"(ts\\d+)\">Bold</span>"));
    const auto m = boldClass.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(".%1 { font-weight: bold }").arg(m.captured(1))));
    EXPECT_TRUE(html.contains(QStringLiteral("<p style=\"margin-left:72.0pt\">Indented</p>")));
    // Either order of the two declarations is accepted, as it makes no difference to the look.
    EXPECT_TRUE(html.contains(QStringLiteral("color: #0000FF; text-decoration") ) ||
                html.contains(QStringLiteral("text-decoration: underline; color: #0000FF")))
        << "links keep their look with a style sheet";
}

// Publishes the article next to a foreign picture, then saves a full page from the same engine to
// show that the publishing settings do not stick.
TEST(HTMLExport, PublishingWritesPicturesOnceAndOnlyTheMiddleWithFlag8)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkHTMLTask"));
    pvtest::TempFolder dir;
    Engine e;
    BuildArticle(e, dir);
    const QString out = dir.file(QStringLiteral("preview"));
    QDir().mkpath(out);
    // Takes the first name in the series. The export has to step over it, so its own pictures
    // start at img2.png.
    pvtest::writeFile(out + QStringLiteral("/img1.png"), "someone else's");
    const QString file = out + QStringLiteral("/preview.htm");

    // Makes paragraphs come out as div elements instead of p. It stays in force until it is set
    // back.
    e.ed->SetHTMLParagraphTags(false);
    // 12 contains flag 8 (8 + 4), which asks for the content without the page around it.
    const bool ok = e.ed->SaveHTMLForPublish(file, 12);
    // Set back before the result is asserted, as the full save further down expects p elements
    // again.
    e.ed->SetHTMLParagraphTags(true);
    ASSERT_TRUE(ok);
    const QString middle = ReadText(file);
    // There is no root element in this file, so it has to be wrapped for the XML check.
    ExpectCleanPage(file, true);
    for (const char* element : {"<html", "<head", "<body", "<?xml"})
        EXPECT_FALSE(middle.contains(QLatin1String(element))) << element;
    EXPECT_TRUE(middle.contains(QStringLiteral("<div style=\"margin-left:72.0pt\">Indented two levels</div>")));
    EXPECT_TRUE(middle.contains(QStringLiteral("<div style=\"text-align: center; margin-left:72.0pt\">")));
    // Both uses of p.png share one file.
    EXPECT_EQ(middle.count(QStringLiteral("src=\"img2.png\"")), 2) << middle.toStdString();
    EXPECT_EQ(pvtest::readFile(out + QStringLiteral("/img1.png")), QByteArray("someone else's"));
    QStringList written = QDir(out).entryList({QStringLiteral("img*")}, QDir::Files);
    // The web picture is written beside the page too.
    EXPECT_EQ(written, (QStringList{QStringLiteral("img1.png"), QStringLiteral("img2.png"), QStringLiteral("img3.png")}));
    EXPECT_EQ(middle.count(QStringLiteral("src=\"img3.png\"")), 1);
    EXPECT_FALSE(QImage(out + QStringLiteral("/img2.png")).isNull());

    const QString full = dir.file(QStringLiteral("full.htm"));
    // Saved without flags, the page has its html and body elements back.
    e.ed->SaveHTML(full, true);
    const QString page = ReadText(full);
    EXPECT_TRUE(page.contains(QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("<body>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p style=\"margin-left:72.0pt\">")));
}

// Splits at the read-more marker for an article without one, with one at the top and with one in
// the middle. Either both files are written or neither is.
TEST(HTMLExport, SplitAtReadMoreWritesEachHalfOrNothing)
{
    struct Case {
        const char* name;
        QStringList before, after; // paragraphs on each side of the marker; no marker when after is null
        // This field alone decides whether the tag is inserted. The lists just supply the text
        // around it.
        bool marker;
    };
    const QList<Case> cases{
        {"no marker", {QStringLiteral("Only text")}, {}, false},
        {"marker first", {}, {QStringLiteral("All after")}, true},
        {"marker inside", {QStringLiteral("Intro part")}, {QStringLiteral("Rest part")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvtest::TempFolder dir;
        Engine e;
        for (const QString& p : c.before)
            NewParagraph(e, p);
        if (c.marker) {
            // The tag goes in at the caret, so the caret has to follow the last paragraph written
            // before it.
            e.edit()->moveCursor(QTextCursor::End);
            e.ed->InsertReadMoreTag();
        }
        for (const QString& p : c.after)
            NewParagraph(e, p);
        // Taken after the article is complete. The comparison after the split catches a half that
        // was cut out of the live document and not put back.
        const QString whole = e.doc()->toPlainText();
        const QString first = dir.file(QStringLiteral("intro.htm")), second = dir.file(QStringLiteral("more.htm"));
        const bool split = e.ed->SaveHTMLSplitAtReadMore(first, second, false);
        EXPECT_EQ(split, c.marker);
        EXPECT_EQ(e.doc()->toPlainText(), whole) << "the article stays whole";
        if (!c.marker) {
            // Not even an empty file may be left when there is nothing to split.
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
            continue;
        }
        const QString a = ReadText(first), b = ReadText(second);
        ExpectCleanPage(first);
        ExpectCleanPage(second);
        // Each paragraph has to be in its own half and absent from the other, which catches text
        // that is lost as well as text that is doubled.
        for (const QString& p : c.before) {
            EXPECT_TRUE(a.contains(p));
            EXPECT_FALSE(b.contains(p));
        }
        for (const QString& p : c.after) {
            EXPECT_TRUE(b.contains(p));
            EXPECT_FALSE(a.contains(p));
        }
        EXPECT_TRUE(a.contains(QStringLiteral("<body>")));
        // With the marker first there is nothing before it. The page then holds one paragraph with
        // a non-breaking space, so its body is not empty.
        if (c.before.isEmpty())
            EXPECT_TRUE(a.contains(QStringLiteral("<p>&#160;</p>\n</body>"))) << a.toStdString();
    }
}

// Exports as kinds 5 and 6, which differ in the style sheet file. Picture names come from the
// sources, so they must neither lead out of the page's folder nor overwrite each other.
TEST(HTMLExport, ExportKindsWritePicturesIntoTheFilesFolderUnderSafeNames)
{
    pvtest::TempFolder dir;
    Engine e;
    NewParagraph(e, QStringLiteral("Exported "), 48);
    // Sources that load no picture: their placeholders are written.
    TPvQjArticlePictureRec a = LocalPicture(QString());
    a.Id = 1;
    // Properties[0] is src here, because LocalPicture was given no size. Folders and the question
    // mark are dropped and the space becomes an underscore, which leaves evil_name.
    a.Info.Properties[0].Value = QStringLiteral("../../etc/evil name?.png");
    TPvQjArticlePictureRec b = LocalPicture(QString());
    b.Id = 2;
    // After cleaning, this source has the same base name as the first one, so its file gets the
    // suffix: evil_name-2.png. The ending follows the picture that is written, not the source's
    // jpg.
    b.Info.Properties[0].Value = QStringLiteral("C:\\pics\\evil name.jpg");
    e.ed->InsertPicture(a, false);
    e.ed->InsertPicture(b, false);
    // The first picture again: it must refer to the file already written, not make a third one.
    e.ed->InsertPicture(a, false);
    const QString title = QStringLiteral("A & B <\"C\">");

    struct Case {
        std::uint8_t kind;
        bool sheet;
    };
    for (const Case c : {Case{5, false}, Case{6, true}}) {
        SCOPED_TRACE(int(c.kind));
        // A new folder for each kind, so files from the first export cannot hide a missing one in
        // the second.
        pvtest::TempFolder out;
        const QString file = out.file(QStringLiteral("my page.htm"));
        pvtest::writeFile(file, "old");
        ASSERT_TRUE(e.ed->ExportToFile(file, c.kind, false, title));
        const QString html = ReadText(file);
        SCOPED_TRACE(html.toStdString());
        ExpectCleanPage(file);
        EXPECT_TRUE(html.contains(QStringLiteral("<title>A &amp; B &lt;&quot;C&quot;&gt;</title>"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<p style=\"margin-left:72.0pt\">Exported")));
        EXPECT_EQ(html.count(QStringLiteral("src=\"my%20page_files/evil_name.png\"")), 2) << html.toStdString();
        EXPECT_EQ(html.count(QStringLiteral("src=\"my%20page_files/evil_name-2.png\"")), 1);
        QStringList expected{QStringLiteral("my page.htm"), QStringLiteral("my page_files"),
                             QStringLiteral("my page_files/evil_name-2.png"), QStringLiteral("my page_files/evil_name.png")};
        if (c.sheet) {
            expected << QStringLiteral("my page_files/style.css");
            EXPECT_TRUE(html.contains(QStringLiteral("href=\"my%20page_files/style.css\"")));
        } else {
            EXPECT_FALSE(html.contains(QStringLiteral("<link")));
        }
        // Both lists are sorted, as the comparison is about which files exist and not about their
        // order.
        expected.sort();
        QStringList found = pvtest::folderContents(out.path()).keys();
        found.sort();
        EXPECT_EQ(found, expected) << "no temporary file, no picture outside the page's folder";
        // The placeholder has to be a picture that loads, not just a file with the right name.
        EXPECT_FALSE(QImage(out.file(QStringLiteral("my page_files/evil_name.png"))).isNull());
    }
}

// Uses the conversion helper without an editor, first with its handlers missing and then with them
// set one at a time.
TEST(HTMLExport, ConversionHelperEdges)
{
    TPvJRichViewEdit helper;
    // Missing events are named when a picture has to be written.
    QByteArray png("\x89PNG");
    QBuffer stream(&png);
    stream.open(QIODevice::ReadOnly);
    // Returns the text of the exception, or an empty string if none was thrown. A call that
    // wrongly succeeds therefore fails the comparison.
    const auto message = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const EPvJRichViewEditError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { helper.GetImageExtension(&stream, true); }),
              QStringLiteral("Unable to identify image extension due to event not connected!"));
    EXPECT_EQ(message([&] { helper.GetNewGUID(); }), QStringLiteral("Unable to generate new GUID due to event not connected!"));
    // A handler that is connected but answers nothing is a different error from a missing one, and
    // has its own message.
    helper.OnIdentifyImageExtension = [](QIODevice*, QString& ext) { ext.clear(); };
    EXPECT_EQ(message([&] { helper.GetImageExtension(&stream, true); }), QStringLiteral("Image extension cannot be empty!"));
    helper.OnIdentifyImageExtension = [](QIODevice*, QString& ext) { ext = QStringLiteral(".png"); };
    // The second argument decides about the dot: from the same ".png", false gives "png" and true
    // gives ".png".
    EXPECT_EQ(helper.GetImageExtension(&stream, false), QStringLiteral("png"));
    EXPECT_EQ(helper.GetImageExtension(&stream, true), QStringLiteral(".png"));

    // Folders in either style, the query, the ending and leading dots are cut off, and a space
    // becomes an underscore. A source of ".." leaves nothing, so callers must be ready for an
    // empty name.
    const QList<QPair<QString, QString>> names{
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("C:\\a\\b c.jpg"), QStringLiteral("b_c")},
        {QStringLiteral("https://x.example/p/q.png?size=2#f"), QStringLiteral("q")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("..hidden.png"), QStringLiteral("hidden")},
    };
    for (const auto& [source, base] : names)
        EXPECT_EQ(TPvJRichViewEdit::SafeBaseName(source), base) << source.toStdString();

    // A stream that is not stored content writes nothing.
    pvtest::TempFolder dir;
    QByteArray junk("not a document");
    QBuffer bad(&junk);
    bad.open(QIODevice::ReadOnly);
    // Both writers have to refuse the stream before they create their output, since the folder is
    // expected to be empty afterwards.
    EXPECT_FALSE(helper.SaveHTML(&bad, dir.file(QStringLiteral("x.htm")), 1, QString()));
    EXPECT_FALSE(helper.SaveRTF(&bad, dir.file(QStringLiteral("x.rtf"))));
    EXPECT_TRUE(pvtest::folderContents(dir.path()).isEmpty());

    // A link's title is escaped for RTF, other pairs are HTML only.
    QString target, rtf;
    TPvQjHTMLAttributeList extras;
    // The tag is built by the same class the editor uses, so the test does not depend on how a tag
    // is stored.
    const QString tag = pv::makeIntf<TPvQjEditorTagUtilsClass>()->BuildHyperlinkTag(
        {0, 0, 0, {}, {}, {{QStringLiteral("href"), QStringLiteral("https://d.example/")},
                           {QStringLiteral("title"), QStringLiteral("a \"b\" {c}\\")},
                           {QStringLiteral("rel"), QStringLiteral("nofollow")}}});
    // With false the title goes into rtf and extras stays empty. With true it is the other way
    // round. In both cases href is not an extra, as it goes into target.
    helper.WriteHyperlink(tag, false, target, extras, rtf);
    EXPECT_EQ(target, QStringLiteral("https://d.example/"));
    EXPECT_EQ(rtf, QStringLiteral(" \\o \"a \\\"b\\\" \\{c\\}\\\\\""));
    EXPECT_TRUE(extras.isEmpty());
    helper.WriteHyperlink(tag, true, target, extras, rtf);
    // These are title and rel.
    EXPECT_EQ(extras.size(), 2);
    EXPECT_TRUE(rtf.isEmpty());
}

// Builds two lists, a rule and a table with another one in it, then saves both kinds of page. The
// structure has to be the same in each, and lists and tables must be closed in the right order to
// pass the page check.
TEST(HTMLExport, ListsTablesAndRulesNestProperly)
{
    pvtest::TempFolder dir;
    Engine e;
    NewParagraph(e, QStringLiteral("first bullet"));
    e.ed->ToggleBullets();
    // With true the text starts a paragraph of its own, which takes over the list of the one
    // before.
    e.ed->InsertText(QStringLiteral("deeper bullet"), true);
    e.ed->IncreaseIndent();
    e.ed->InsertText(QStringLiteral("back out"), true);
    e.ed->DecreaseIndent();
    // The fresh block format does not belong to a list, so the numbering below starts a new list
    // and does not go on from the bullets.
    NewParagraph(e, QStringLiteral("one"));
    e.ed->ToggleNumbering();
    e.ed->InsertText(QStringLiteral("two"), true);
    NewParagraph(e, QStringLiteral("before rule"));
    e.ed->InsertHorizontalLine();
    e.ed->InsertText(QStringLiteral("table follows"), false);
    e.ed->InsertTable(2, 3);
    QTextTable* table = e.cursor().currentTable();
    ASSERT_NE(table, nullptr);
    QTextTableFormat tf = table->format();
    tf.setBorder(1);
    table->setFormat(tf);
    // Joins the first two cells of row 0, which is the colspan of 2 expected in the page.
    table->mergeCells(0, 0, 1, 2);
    // Text goes in at the caret, so the caret has to be moved into the cell first.
    e.edit()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    e.ed->InsertText(QStringLiteral("merged"), false);
    // The last cell of the 2 by 3 table. The one inserted here makes the second table counted
    // below.
    e.edit()->setTextCursor(table->cellAt(1, 2).firstCursorPosition());
    e.ed->InsertTable(1, 1);
    e.ed->InsertText(QStringLiteral("nested <cell>"), false);

    for (const bool simplified : {true, false}) {
        SCOPED_TRACE(simplified);
        const QString file = dir.file(simplified ? QStringLiteral("simple.htm") : QStringLiteral("sheet.htm"));
        e.ed->SaveHTML(file, simplified);
        const QString html = ReadText(file);
        SCOPED_TRACE(html.toStdString());
        ExpectCleanPage(file);
        // The deeper item's list opens inside the open item; its indent joins the item's style.
        EXPECT_TRUE(html.contains(QStringLiteral(
            "<ul>\n<li>first bullet<ul>\n<li style=\"margin-left:36.0pt\">deeper bullet</li></ul>\n</li></ul>")));
        // After the deeper list is closed, this item has to be back in the outer list, not in one
        // of its own.
        EXPECT_TRUE(html.contains(QStringLiteral("<li>back out</li></ul>")));
        EXPECT_TRUE(html.contains(QStringLiteral("<ol>\n<li>one</li>\n<li>two</li></ol>")));
        EXPECT_TRUE(html.contains(QStringLiteral("<hr />")));
        EXPECT_EQ(html.count(QStringLiteral("<table")), 2);
        EXPECT_TRUE(html.contains(QStringLiteral("<td colspan=\"2\"><p>merged</p>\n</td>")));
        EXPECT_TRUE(html.contains(QStringLiteral("nested &lt;cell&gt;")));
    }
}

// A picture without a tag in an exported page goes to the system service's pictures cache and is
// registered by that file; a registered one is written beside the page under the page's address for it,
// one that no one takes gets none and leaves nothing in the cache.
TEST(HTMLExport, UntaggedPicturesRegisterThroughThePicturesCache)
{
    // Has to live through the whole test, as the export reaches the pictures cache through it.
    OwnSystemService services;
    const QString cache = services.cache();
    // With an empty path, QDir would fall back to the current folder and the comparison below
    // would mean nothing.
    ASSERT_FALSE(cache.isEmpty());
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        pvtest::TempFolder dir;
        Engine e;
        NewParagraph(e, QStringLiteral("Pasted "));
        // The size of 5 by 4 is unusual enough to recognise this picture in the file written
        // later.
        InsertBarePicture(e.cursor(), QStringLiteral("pvimg:901"), QSize(5, 4));
        QStringList registered;
        // found and rec are the handler's answers. The name it receives is the path of a file in
        // the cache.
        e.ed->SetOnRegisterPicture([&](const QString& name, bool& found, std::int32_t, TPvQjArticlePictureRec& rec) {
            registered << name;
            rec = LocalPicture(name);
            rec.Info.Source = name;
            // Accepted only if the file exists at this moment, so the export must write the
            // picture before it asks for it to be registered.
            found = accepted && QFileInfo(name).isFile();
        });
        const QString page = dir.file(QStringLiteral("post.htm"));
        ASSERT_TRUE(e.ed->ExportToFile(page, 5, false, QStringLiteral("t")));
        const QString html = ReadText(page);
        SCOPED_TRACE(html.toStdString());
        // Asserted, because the first entry is used below. It also shows that the picture is
        // offered just once.
        ASSERT_EQ(registered.size(), 1);
        EXPECT_EQ(QFileInfo(registered[0]).absolutePath(), QDir(cache).absolutePath());
        // The capture may be empty on purpose, since a refused picture keeps its img element with
        // an empty src.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<img [^>]*src=\"([^\"]*)\"")).match(html);
        ASSERT_TRUE(m.hasMatch());
        if (accepted) {
            EXPECT_TRUE(m.captured(1).startsWith(QStringLiteral("post_files/")));
            // The address is relative to the page, so it is looked up from the page's folder. The
            // size proves that it is the pasted picture.
            EXPECT_EQ(QImage(dir.file(m.captured(1))).size(), QSize(5, 4));
            EXPECT_TRUE(QFileInfo::exists(registered[0]));
        } else {
            EXPECT_TRUE(m.captured(1).isEmpty());
            // A file nobody took over would stay in the cache for good, so the export has to
            // remove it again.
            EXPECT_FALSE(QFileInfo::exists(registered[0]));
        }
    }
}

// Takes an article with one tagged picture used twice and one without a tag, writes it as a page,
// and then lets the helper give the untagged one a record.
TEST(HTMLExport, ConversionHelperPicturesWithoutTagsAndOnce)
{
    pvtest::TempFolder dir;
    Engine e;
    NewParagraph(e, QStringLiteral("Pictures "));
    TPvQjArticlePictureRec pic = LocalPicture(MakePicture(dir, QStringLiteral("p.png"), 12, 8, "PNG"));
    pic.Id = 3;
    e.ed->InsertPicture(pic, false);
    e.ed->InsertPicture(pic, false);
    // A picture the editor knows nothing about: no tag.
    InsertBarePicture(e.cursor(), QStringLiteral("pvimg:900"), QSize(5, 4));
    // The helper works on stored content instead of the live document, so the pictures have to
    // travel inside it.
    QByteArray content = ContentWithBodies(e.doc());
    // One stream serves two reads, by SaveHTML and later by LoadDocument, with no seek between
    // them here.
    QBuffer in(&content);
    in.open(QIODevice::ReadOnly);

    TPvJRichViewEdit helper;
    // The helper is not set up by an editor here, so it needs the default fonts that Engine passes
    // to Initialize.
    helper.DefaultFont = Fonts();
    const QString page = dir.file(QStringLiteral("helper.htm"));
    ASSERT_TRUE(helper.SaveHTML(&in, page, 0, QStringLiteral("t")));
    const QString html = ReadText(page);
    ExpectCleanPage(page);
    EXPECT_EQ(html.count(QStringLiteral("src=\"pvhttp://P:3\"")), 2) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("src=\"\"")), 1) << "no tag and no handler: no location";
    // Two references to picture 3 make one record, and the untagged picture makes none.
    ASSERT_EQ(helper.Pictures.size(), 1);
    EXPECT_EQ(helper.Pictures[0].Id, 3);

    // Tagging: the handler is required, then fills each untagged picture's record.
    ASSERT_TRUE(helper.LoadDocument(&in));
    try {
        // Has to throw. If it returns, the next line reports the failure.
        helper.TagUnknownPictures();
        ADD_FAILURE() << "no handler, no tagging";
    } catch (const EPvJRichViewEditError& err) {
        EXPECT_EQ(err.message(), QStringLiteral("OnVerifyUnknownLinkPicture event handler not assigned!"));
    }
    pvtest::TempFolder images;
    // Tagging writes the picture to a file, so it needs this folder, a unique name and an ending.
    // The handlers below supply the last two.
    helper.ImagesFolder = images.path();
    helper.OnGetNewGUID = [](bool noHyphens, QString& text) { text = NewGUIDText(noHyphens); };
    helper.OnIdentifyImageExtension = [](QIODevice*, QString& ext) { ext = QStringLiteral("png"); };
    QList<std::uint8_t> reasons;
    helper.OnVerifyUnknownLinkPicture = [&](const QString& tag, bool& handled, std::uint8_t reason,
                                            TPvQjArticlePictureRec& rec) {
        // The picture has no tag yet, so the handler can tell it by the reason and the record
        // alone.
        EXPECT_TRUE(tag.isEmpty());
        reasons << reason;
        rec.Id = 11;
        rec.Info.Kind = 4;
        // Tells the helper that the record is filled in and can be stored with the picture.
        handled = true;
    };
    helper.TagUnknownPictures();
    // A single call: the two tagged pictures are left alone.
    EXPECT_EQ(reasons, QList<std::uint8_t>{2});
    const QStringList written = QDir(images.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QImage(images.file(written[0])).size(), QSize(5, 4));
    // Counts the pictures whose stored tag now has Id 11. This shows that the handler's record
    // went back into the document and not just into a list.
    int tagged = 0;
    auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    // A picture is a fragment with an image format, and its tag is a property of that format. So
    // the walk goes through the blocks and then through the fragments of each.
    for (QTextBlock b = helper.GetEditor()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() &&
                tags->LoadPictureTag(it.fragment().charFormat().stringProperty(PvPropItemName)) &&
                tags->GetPictureId() == 11)
                ++tagged;
    EXPECT_EQ(tagged, 1);
}

// Stored content without picture bodies: every picture has its image before the document can be laid
// out, so the layout never takes a file of the current folder that is named like a picture.
TEST(HTMLExport, ConversionHelperPicturesHaveImagesBeforeLayout)
{
    pvtest::TempFolder dir;
    Engine e;
    // The original is blue, and the other images below are red and green, so a pixel tells which
    // of them the document ended up with.
    e.ed->InsertPicture(LocalPicture(MakePicture(dir, QStringLiteral("sea.png"), 12, 8, "PNG", Qt::blue)), false);
    const QByteArray content = e.save();
    // The editor chooses the name the picture has in the document, so it is looked up in the
    // formats and not assumed.
    QString name;
    for (const QTextFormat& f : e.doc()->allFormats())
        if (f.isImageFormat())
            name = f.toImageFormat().name();
    ASSERT_FALSE(name.isEmpty());
    // A picture of another colour and size under the picture's name in the current folder.
    QImage red(50, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The bait: a file that would be picked up if the picture's name were taken for a path in the
    // current folder.
    ASSERT_TRUE(red.save(dir.file(name), "PNG"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The current folder belongs to the whole process, so it must be restored even if an assertion
    // leaves the test early. As back is declared after dir, it is destroyed first, and the
    // temporary folder is no longer the current one when its turn comes.
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{before};

    struct Case {
        const char* name;
        bool resolver;
        QSize size;
        QRgb colour;
    };
    // Neither expected result matches the bait, which is 50 by 50 and red.
    const Case cases[] = {
        {"the pictures resolved by the editor", true, QSize(12, 8), qRgb(0, 255, 0)},
        {"no one to resolve them: a placeholder", false, QSize(32, 32), qRgb(224, 224, 224)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvJRichViewEdit helper;
        if (c.resolver)
            helper.OnResolvePictures = [](QTextDocument* doc) {
                // Adds an image under each picture's name, as the editor would. Green instead of
                // the original blue shows that the handler's image is the one in use.
                for (const QTextFormat& f : doc->allFormats())
                    if (f.isImageFormat()) {
                        QImage green(12, 8, QImage::Format_RGB32);
                        green.fill(Qt::green);
                        doc->addResource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()), green);
                    }
            };
        QByteArray copy = content;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(helper.LoadDocument(&in));
        QTextDocument* doc = helper.GetEditor();
        // Asking for the size forces the layout to run, and that is when a missing image would be
        // looked for.
        doc->documentLayout()->documentSize();
        const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        EXPECT_EQ(image.size(), c.size);
        ASSERT_FALSE(image.isNull());
        // A pixel in the second row, halfway across: (6, 1) for the resolved picture and (16, 1)
        // for the placeholder, where its plain grey is expected.
        EXPECT_EQ(image.pixel(image.width() / 2, 1), c.colour) << std::hex << image.pixel(image.width() / 2, 1);
    }
}
