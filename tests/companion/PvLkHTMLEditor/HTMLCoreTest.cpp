// The windowless HTML core: plain text, stored and published forms, pictures and the read-more split.
#include "companion/PvLkHTMLEditor/PvLkHTMLCore.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <atomic>
#include <thread>

using namespace pvhtml;

namespace {

TPvLkHTMLDocument Doc(const QString& html)
{
    TPvLkHTMLDocument d;
    d.Parse(html);
    return d;
}

// Counts levels including the node itself: a node without children gives 1, a root holding one
// leaf gives 2. It recurses once per level, so it relies on the parser having limited the nesting.
int Depth(const THtmlNode& n)
{
    int deepest = 0;
    for (const auto& c : n.children)
        deepest = std::max(deepest, Depth(*c));
    return deepest + 1;
}

const char* kAlbum = "pvttype=imgLocalAlbum|pvtversion=1|pvtpid=1|pvtdbpid=12|pvtpfile=/p/a.jpg|src=/p/a.jpg|width=300";

} // namespace

TEST(HTMLCore, PlainTextAsAReaderSeesIt)
{
    // Each block or br ends a line, and adjoining block ends give a single newline: the nested
    // divs yield outer, inner and tail on three lines. A paragraph holding just a br adds an empty
    // line. Runs of white space shrink to one space except in pre, and pictures, the marker,
    // frames, styles and scripts leave no text.
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>Hello <b>big</b>   \n world</p><p>Second</p>", "Hello big world\nSecond"},
        {"<p>a<br>b</p>", "a\nb"},
        {"<p>one</p><p><br></p><p>two</p>", "one\n\ntwo"},
        {"<table><tr><td>c1</td><td>c2</td></tr><tr><td>c3</td></tr></table>", "c1\nc2\nc3"},
        {"<p>x<img src=\"a.png\" data-pvtag=\"pvttype=imgLocalAlbum|pvtpid=1\">y</p>"
         "<div data-pvreadmore=\"1\"></div><p>z</p>",
         "xy\nz"},
        {"<p>a &amp; b&nbsp;c &lt;d&gt; &eacute;</p>", "a & b c <d> \u00e9"},
        {"<style>p{color:red}</style><p>t</p><script>var a = 1 < 2;</script>", "t"},
        {"<pre>  a\n  b</pre><p>c</p>", "  a\n  b\nc"},
        {"<ul><li>one</li><li>two <i>2</i></li></ul>", "one\ntwo 2"},
        {"<p>a<b>b<i>c</p><p>d", "abc\nd"},
        {"<div>outer<div>inner</div>tail</div>", "outer\ninner\ntail"},
        {"<p>video</p><iframe src=\"https://v.example/embed/1\"></iframe>", "video"},
        {"plain words", "plain words"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Doc(QString::fromUtf8(c.html)).PlainText(), QString::fromUtf8(c.text)) << c.html;
}

TEST(HTMLCore, StoredFormRoundTripsMarkupTagsAndMarker)
{
    const QString html = QStringLiteral(
        "<p class=\"lead intro\" style=\"color: red\">Intro &amp; more</p>"
        "<iframe width=\"560\" height=\"315\" src=\"https://v.example/embed/x?a=1&amp;b=2\" allowfullscreen></iframe>"
        "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
        "<table class=\"grid\"><tbody><tr><td><a href=\"[PvLTO]/p/a.jpg\" data-pvlink=\"pvttype=linkOrigin\">"
        "<img src=\"/p/a.jpg\" data-pvtag=\"%1\" width=\"300\"></a></td></tr></tbody></table>"
        "<p title=\"say &quot;hi&quot;\">x</p><!-- note -->")
                             .arg(QString::fromLatin1(kAlbum));
    // The first save may normalise the input, so the rule is tested on its output: parsing and
    // writing that again must give the same string, or an entry would change a little with every
    // save.
    const QString once = Doc(html).Html(THtmlForm::Content);
    EXPECT_EQ(Doc(once).Html(THtmlForm::Content), once);
    for (const char* part : {"<p class=\"lead intro\" style=\"color: red\">Intro &amp; more</p>",
                             "src=\"https://v.example/embed/x?a=1&amp;b=2\"", "allowfullscreen></iframe>",
                             "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>", "<table class=\"grid\">",
                             "data-pvlink=\"pvttype=linkOrigin\"", "<p title=\"say &quot;hi&quot;\">x</p>",
                             "<!-- note -->"})
        EXPECT_TRUE(once.contains(QString::fromUtf8(part))) << part << "\n" << once.toStdString();
    EXPECT_TRUE(once.contains(QStringLiteral("data-pvtag=\"%1\"").arg(QString::fromLatin1(kAlbum)))) << once.toStdString();
    EXPECT_TRUE(Doc(once).HasReadMore());
}

TEST(HTMLCore, SavingRenumbersArticlePicturesInDocumentOrder)
{
    TPvLkHTMLDocument d = Doc(QStringLiteral(
        "<p><img src=\"/p/a.jpg\" data-pvtag=\"%1\"></p>"
        "<table><tr><td><a href=\"[PvLTO]/p/b.jpg\" data-pvlink=\"pvttype=linkOrigin|href=[PvLTO]/p/b.jpg\">"
        "<img src=\"/p/b.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtversion=1|pvtpid=5|pvtpfile=/p/b.jpg\"></a></td></tr></table>"
        "<p><img src=\"smile.png\" data-pvtag=\"pvttype=emoLink|pvtversion=1|pvtpid=3|name=smile|emolink=http://e/s.png\">"
        "<img src=\"gone.png\" data-pvtag=\"pvttype=imgInvalid|pvtversion=1|pvtpid=9\">"
        "<img src=\"untagged.png\">"
        "<img src=\"http://w.example/c.png\" data-pvtag=\"pvttype=imgWebLink|pvtversion=1|pvtpid=2\"></p>")
                                 .arg(QString::fromLatin1(kAlbum)));
    // Starts above every id in the input (1, 5, 3, 9 and 2), so a picture that kept its old number
    // cannot pass for a renumbered one.
    int next = 10;
    // Three of the six images qualify: the album, local link and web link pictures get 10, 11 and
    // 12. The emoticon, the invalid picture and the untagged one take no number.
    const TPvQjArticlePictureArray pics = d.RenumberPictures([&] { return next++; });
    ASSERT_EQ(pics.size(), 3);
    EXPECT_EQ(pics[0].Id, 10);
    EXPECT_EQ(pics[0].Info.Kind, 0);
    EXPECT_EQ(pics[0].Info.PhotoId, 12);
    EXPECT_EQ(pics[0].Info.LocalFile, QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(pics[1].Id, 11);
    EXPECT_EQ(pics[1].Info.Kind, 4);
    // The link around this picture pointed at its original file. After renumbering it refers to
    // the picture by its new id, so the target must carry the same 11 as pics[1].Id.
    EXPECT_EQ(pics[1].Info.Link.LinkKind, 4);
    EXPECT_EQ(pics[1].Info.Link.Target, QStringLiteral("pvhttp://P:11"));
    EXPECT_EQ(pics[2].Id, 12);
    EXPECT_EQ(pics[2].Info.Kind, 2);

    const QString stored = d.Html(THtmlForm::Content);
    EXPECT_TRUE(stored.contains(QStringLiteral(
        "pvttype=imgLocalAlbum|pvtversion=1|pvtpid=10|pvtdbpid=12|pvtpfile=/p/a.jpg|src=/p/a.jpg|width=300")))
        << stored.toStdString();
    // The target is stored twice, in href and inside data-pvlink, and both copies have to move to
    // the new id together.
    EXPECT_TRUE(stored.contains(QStringLiteral("<a href=\"pvhttp://P:11\" data-pvlink=\"pvttype=linkOrigin|href=pvhttp://P:11\">")))
        << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("pvtpid=3|name=smile"))) << "emoticons keep their id";
    EXPECT_TRUE(stored.contains(QStringLiteral("pvttype=imgInvalid|pvtversion=1|pvtpid=9"))) << "missing pictures keep theirs";
    // The stored form reads back to the same pictures.
    const TPvQjArticlePictureArray again = Doc(stored).Pictures();
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[0].Id, 10);
    EXPECT_EQ(again[1].Id, 11);
    EXPECT_EQ(again[2].Id, 12);

    int calls = 0;
    Doc(stored).RenumberPictures(nullptr);
    EXPECT_EQ(Doc(stored).RenumberPictures([&] { return ++calls; }).size(), 3);
    EXPECT_EQ(calls, 3);
}

TEST(HTMLCore, PublishedFormCarriesNoMarkupOfOurs)
{
    const TPvLkHTMLDocument d = Doc(QStringLiteral(
        "<p data-pvx=\"1\">A<img src=\"/p/a.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=4|pvtpfile=/p/a.jpg\" width=\"20\"></p>"
        "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
        "<p><a href=\"[PvLTO]/p/a.jpg\" data-pvlink=\"pvttype=linkOrigin\"><img src=\"/p/a.jpg\" "
        "data-pvtag=\"pvttype=imgLocalLink|pvtpid=4\"></a><img src=\"http://w.example/c.png\" "
        "data-pvtag=\"pvttype=imgWebLink|pvtpid=2\"><!-- private --></p>"));
    TPvQjArticlePictureArray collected;
    const QString out = d.Html(THtmlForm::Publish, &collected);
    EXPECT_EQ(out, QStringLiteral("<p>A<img src=\"pvhttp://P:4\" width=\"20\"></p>"
                                  "<p><a href=\"/p/a.jpg\"><img src=\"pvhttp://P:4\"></a>"
                                  "<img src=\"http://w.example/c.png\"></p>"));
    // Three img elements give one entry: the two with id 4 count once, and the web picture is not
    // collected.
    ASSERT_EQ(collected.size(), 1) << "one picture shown twice is collected once";
    EXPECT_EQ(collected[0].Id, 4);
    const QString page = d.Page(THtmlForm::Publish);
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_FALSE(page.contains(QStringLiteral("data-pv")));
}

TEST(HTMLCore, SplitsAtTheReadMoreMarker)
{
    // A marker inside a container cuts through it: the div is closed in the first half and opened
    // again, with its class, in the second. The marker itself is in neither half. Without a marker
    // both halves stay empty, so the return value is what tells that case from an entry that
    // really has an empty side.
    struct Case {
        const char* html;
        bool found;
        const char* before;
        const char* after;
    } cases[] = {
        {"<p>a</p><div data-pvreadmore=\"1\"></div><p>b</p>", true, "<p>a</p>", "<p>b</p>"},
        {"<div class=\"c\"><p>a</p><div data-pvreadmore=\"1\"></div><p>b</p></div><p>z</p>", true,
         "<div class=\"c\"><p>a</p></div>", "<div class=\"c\"><p>b</p></div><p>z</p>"},
        {"<div data-pvreadmore=\"1\"></div><p>all</p>", true, "", "<p>all</p>"},
        {"<p>all</p><div data-pvreadmore=\"1\"></div>", true, "<p>all</p>", ""},
        {"<p>none</p>", false, "", ""},
    };
    for (const auto& c : cases) {
        QString before, after;
        EXPECT_EQ(Doc(QString::fromUtf8(c.html)).Split(THtmlForm::Content, before, after), c.found) << c.html;
        EXPECT_EQ(before, QString::fromUtf8(c.before)) << c.html;
        EXPECT_EQ(after, QString::fromUtf8(c.after)) << c.html;
    }
}

TEST(HTMLCore, MarkerAndPictureFilesChangeInPlace)
{
    TPvLkHTMLDocument d = Doc(QStringLiteral("<p>a<img src=\"/old.png\" data-pvtag=\"pvttype=imgLocalLink|src=/old.png\"></p>"));
    EXPECT_FALSE(d.HasReadMore());
    d.AppendReadMore();
    // The second call must change nothing. With a single marker at the end the part after it is
    // empty; a second one would show up there.
    d.AppendReadMore();
    QString before, after;
    ASSERT_TRUE(d.Split(THtmlForm::Content, before, after));
    EXPECT_EQ(after, QString()) << "one marker at most";
    EXPECT_TRUE(d.RemoveReadMore());
    EXPECT_FALSE(d.RemoveReadMore());
    // Counts pictures, not places: the path changes in src and inside data-pvtag, yet the result
    // is 1.
    EXPECT_EQ(d.ReplacePictureFile(QStringLiteral("/old.png"), QStringLiteral("/new.png")), 1);
    EXPECT_EQ(d.Html(THtmlForm::Content),
              QStringLiteral("<p>a<img src=\"/new.png\" data-pvtag=\"pvttype=imgLocalLink|src=/new.png\"></p>"));
}

TEST(HTMLCore, BadInputGivesClearResults)
{
    // Deep nesting is flattened, its text kept.
    QString deep;
    for (int i = 0; i < 20000; ++i)
        deep += QStringLiteral("<div>");
    deep += QStringLiteral("deep");
    const TPvLkHTMLDocument nested = Doc(deep);
    // Depth counts the root and the innermost leaf too, hence the two levels allowed beyond
    // MaxDepth.
    EXPECT_LE(Depth(nested.Root()), MaxDepth + 2);
    EXPECT_EQ(nested.PlainText(), QStringLiteral("deep"));

    // Binary data and NUL bytes.
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(char(QRandomGenerator(7 + i).bounded(256)));
    // The length is given because the data begins with a NUL: 1 + 3 + 9 + 4 = 17 bytes. Taken as a
    // C string it would be empty.
    junk.append(QByteArray("\0<p>after nul</p>", 17));
    TPvLkHTMLDocument bin;
    bin.ParseUtf8(junk);
    EXPECT_TRUE(bin.PlainText().contains(QStringLiteral("after nul")));

    // 10 MB of markup.
    QString huge;
    const QString para = QStringLiteral("<p>Lorem <b>ipsum</b> dolor sit amet, consectetur adipiscing elit.</p>");
    while (huge.size() < 10 * 1024 * 1024)
        huge += para;
    const TPvLkHTMLDocument big = Doc(huge);
    // Each paragraph becomes one child of the root. A paragraph has 70 characters, so the loop
    // stops at 149797 of them, the first count that reaches 10485760.
    EXPECT_EQ(big.Root().children.size(), size_t(huge.size() / para.size()));

    EXPECT_TRUE(Doc(QStringLiteral("   ")).IsEmpty());
    EXPECT_TRUE(Doc(QStringLiteral("<html><head><title>t</title></head><body></body></html>")).IsEmpty());
}

TEST(HTMLCore, WorkersUseSeparateDocumentsAtOnce)
{
    QString html;
    // arg fills all three %1 at once, so paragraph 7 has text, file and id 7.
    for (int i = 0; i < 40; ++i)
        html += QStringLiteral("<p>Paragraph %1 &amp; text<img src=\"/p/%1.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=%1\"></p>")
                    .arg(i);
    // The expected values are made before the threads start. Afterwards html, text and stored are
    // only read, so the threads share nothing writable but the atomic counter.
    TPvLkHTMLDocument reference = Doc(html);
    const QString text = reference.PlainText();
    int n = 0;
    reference.RenumberPictures([&] { return ++n; });
    const QString stored = reference.Html(THtmlForm::Content);

    std::atomic<int> mismatches{0};
    auto work = [&] {
        for (int round = 0; round < 30; ++round) {
            TPvLkHTMLDocument d = Doc(html);
            int id = 0;
            // The order matters: RenumberPictures has to run before Html, because stored holds ids
            // 1 to 40 and html has 0 to 39. A failed part skips the rest, so a round adds at most
            // one mismatch.
            if (d.PlainText() != text || d.RenumberPictures([&] { return ++id; }).size() != 40
                || d.Html(THtmlForm::Content) != stored)
                ++mismatches;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}
