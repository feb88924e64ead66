// The editing view: a page of ours in the web engine, driven from the program's own script world.
#include "EditViewFixture.h"
#include "common/TestSupport.h"
#include "core/db/PvQjDataClasses.h"
#include "core/dmResourceManager.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>
#include <thread>

namespace {

using htmltest::As;
using htmltest::Export;
using htmltest::Shown;

// An entry made of pieces that an editor could easily lose: a class, an embed, the read-more
// marker, a table and a picture whose tag carries id 7. Tests that use it look for these pieces
// again after editing, so changing an attribute here means changing the expectations too.
const QString kEntry = QStringLiteral(
    "<p class=\"lead\">Intro words</p><iframe src=\"https://v.example/embed/1\" allowfullscreen></iframe>"
    "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
    "<table class=\"grid\"><tbody><tr><td><img src=\"/p/a.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"></td></tr></tbody></table>"
    "<p>Rest</p>");

} // namespace

// The edit goes in through the editor's interface and is checked in the stored markup, so both the
// way into the page and the way back are covered. The stored text must show the new formatting and
// the untouched parts side by side.
TEST(HTMLEditView, EditsInThePageReachTheSavedEntry)
{
    // Warming the engine up is asked for from any thread and happens on the main one.
    std::thread([] { As<IPvQjEditor>(Export("GetHTMLEditor"))->ReservedSetupOp(); }).join();
    // The same request again, now from the main thread and on another editor object: asking twice
    // must do no harm.
    As<IPvQjEditor>(Export("GetHTMLEditor"))->ReservedSetupOp();
    // Lets the event loop run once, so that work queued for the main thread by the calls above can
    // start before the view is made.
    QTest::qWait(0);
    Shown s(kEntry);
    // View number 1 is the visual one, the same number SetViewMode takes; 4 is the source. The
    // test stops here without a page, since the steps below need one.
    ASSERT_TRUE(s.ed->IsViewCreated(1));
    ASSERT_NE(s.ed->GetHandle(), nullptr);
    s.ed->SelectAll();
    s.ed->SetBold(true);
    const QString stored = s.stored();
    // The opening tags of the embed and the attributes are matched in part, so further attributes
    // may follow, but these pieces must survive the bold command exactly as spelled.
    for (const char* part : {"<b>", "class=\"lead\"", "<iframe src=\"https://v.example/embed/1\"", "data-pvreadmore=\"1\"",
                             "<table class=\"grid\">", "data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\""})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(part))) << part << "\n" << stored.toStdString();
    EXPECT_TRUE(s.ed->IsModified());
    // IsModified answers at once, while the page's own report travels through the event loop, so
    // the counter has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.modified > 0; }, 60000)) << "the page reports its edits";

    TPvQjSearchOptionsRec options;
    // The start value -1 is neither of the two results, so a search that never reports fails the
    // check instead of passing by chance.
    int result = -1;
    s.ed->SetOnSearchResult([&](std::int32_t r) { result = r; });
    s.ed->FindText(QStringLiteral("Intro"), options);
    // Read without waiting: FindText must have delivered its result, and made the selection, by
    // the time it returns.
    EXPECT_EQ(result, 1);
    QString selected;
    s.ed->GetSelectedText(selected);
    EXPECT_EQ(selected, QStringLiteral("Intro"));
    // A miss is reported as 0. The callback still runs, otherwise the 1 from the search before
    // would remain.
    s.ed->FindText(QStringLiteral("absent words"), options);
    EXPECT_EQ(result, 0);
}

// Insertions follow the caret, so the test first places it by script and then checks the order of
// the resulting lines. The marker must stay single however often it is inserted.
TEST(HTMLEditView, TextAndTheMarkerGoToTheCaret)
{
    Shown s(QStringLiteral("<p>one</p>"));
    // The range covers the body's contents and is collapsed to its end, which puts the caret after
    // "one". The closing 'x' gives the script a plain string as its value.
    s.read(QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.body); r.collapse(false);"
                          "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'"));
    // With true the text becomes a paragraph of its own. With false, as for "three" below, it goes
    // in at the caret, and it still lands on a separate line because the marker stands between it
    // and "two".
    s.ed->InsertText(QStringLiteral("two"), true);
    s.ed->InsertReadMoreTag();
    // A second insertion while a marker exists must not add another; the count of elements below
    // has to stay 1.
    s.ed->InsertReadMoreTag();
    s.ed->InsertText(QStringLiteral("three"), false);
    QString text;
    s.ed->GetPlainText(text);
    // The marker adds no line to the plain text, and each paragraph ends in CR LF, the last one
    // included.
    EXPECT_EQ(text, QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    EXPECT_TRUE(s.ed->ReadMoreTagExists());
    EXPECT_EQ(s.read(QStringLiteral("String(document.querySelectorAll('[data-pvreadmore]').length)")), QStringLiteral("1"));
    // Returns true because there was a marker to remove; the query after it looks into the live
    // page rather than trusting that answer.
    EXPECT_TRUE(s.ed->RemoveReadMoreTag());
    EXPECT_EQ(s.read(QStringLiteral("String(document.querySelectorAll('[data-pvreadmore]').length)")), QStringLiteral("0"));
}

// One entry holds both sides of the rule: a picture from a local file has to load, while script
// inside the entry must stay inert.
TEST(HTMLEditView, PicturesShowFromLocalFilesAndTheMarkupRunsNoScript)
{
    pvtest::TempFolder dir;
    const QString file = dir.file(QStringLiteral("pic.png"));
    // The width of 30 is what the page must report later. A picture that failed to load would give
    // a natural width of 0.
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(file));
    // Two ways for markup to run script: an error handler on a picture that cannot load, and a
    // script element. Either would set the title to "ran".
    Shown s(QStringLiteral("<p>t</p><img id=\"pic\" src=\"%1\"><img src=\"missing.png\" onerror=\"document.title='ran'\">"
                           "<script>document.title='ran'</script>")
                .arg(file));
    // Pictures load after the markup is in place, so the width is asked for repeatedly. This also
    // shows that scripts sent by the program do run, so the next check is about the entry's own
    // script.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.read(QStringLiteral("String(document.getElementById('pic').naturalWidth)")) == QStringLiteral("30"); },
                                60000));
    EXPECT_NE(s.read(QStringLiteral("document.title")), QStringLiteral("ran"));
}

// Text is changed first in the source and then in the page, and each change must show up in the
// other view. Checking both directions catches a view that keeps showing an old copy.
TEST(HTMLEditView, SourceAndVisualViewsCarryTheTextBothWays)
{
    Shown s(kEntry);
    QWidget sourceHost;
    QWidget* handle = nullptr;
    std::int32_t w = 0, h = 0;
    // The handle and the size are filled in by the call. The cast below lets the test edit the
    // widget directly, as a user typing would.
    s.ed->CreateSourceView(&sourceHost, handle, w, h);
    auto* source = qobject_cast<QPlainTextEdit*>(handle);
    ASSERT_NE(source, nullptr);
    // Entering mode 4 has to fill the source with the page's present markup.
    s.ed->SetViewMode(4);
    EXPECT_TRUE(source->toPlainText().contains(QStringLiteral("<iframe")));
    // The cursor comes back with the match selected, so the insertText below replaces "Rest"
    // instead of adding to it.
    QTextCursor c = source->document()->find(QStringLiteral("Rest"));
    ASSERT_FALSE(c.isNull());
    c.insertText(QStringLiteral("Edited in source"));
    // Going back to mode 1 must carry the typed source into the page. The checks read the page's
    // body, not the stored entry, to prove that the page itself was updated.
    s.ed->SetViewMode(1);
    EXPECT_TRUE(s.read(QStringLiteral("document.body.innerHTML")).contains(QStringLiteral("Edited in source")));
    EXPECT_TRUE(s.read(QStringLiteral("document.body.innerHTML")).contains(QStringLiteral("data-pvreadmore")));

    // Now the other direction, on a source view that was already filled once: italics set in the
    // page must appear when mode 4 is entered again.
    s.ed->SelectAll();
    s.ed->SetItalic(true);
    s.ed->SetViewMode(4);
    EXPECT_TRUE(source->toPlainText().contains(QStringLiteral("<i>"))) << source->toPlainText().toStdString();
}

// A link is kept twice in the markup: as ordinary anchor attributes and as a tag listing its kind
// and properties. The test writes one, compares both forms, reads it back and removes it.
TEST(HTMLEditView, LinksCarryTheirTags)
{
    Shown s(QStringLiteral("<p>one two</p>"));
    TPvQjSearchOptionsRec options;
    s.ed->FindText(QStringLiteral("two"), options);
    TPvQjHyperlinkInfoRec none;
    // False means that the selection is no link, yet the selected text is still filled in, so a
    // caller can offer it as the text of a new link.
    EXPECT_FALSE(s.ed->GetHyperlinkInfo(none));
    EXPECT_EQ(none.Text, QStringLiteral("two"));

    TPvQjHyperlinkInfoRec link;
    link.LinkKind = 0;
    link.Target = QStringLiteral("https://example.org/x?a=1&b=2");
    // The target appears both in its own field and as the href property; the stored tag is
    // expected to list the properties in this order.
    link.Properties = {{QStringLiteral("href"), link.Target}, {QStringLiteral("target"), QStringLiteral("_blank")}};
    s.ed->SetHyperlink(link);
    const QString stored = s.stored();
    // The plain ampersand in the target must be escaped inside an attribute: "a=1&b=2" is stored
    // as "a=1&amp;b=2", here and in the tag checked below. Reading the link back gives the plain
    // form again.
    EXPECT_TRUE(stored.contains(QStringLiteral("<a href=\"https://example.org/x?a=1&amp;b=2\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("target=\"_blank\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("data-pvlink=\"pvttype=linkURL|href=https://example.org/x?a=1&amp;b=2|target=_blank\"")))
        << stored.toStdString();

    // Finds the word once more, so that the selection is known to lie in the new link before it is
    // read.
    s.ed->FindText(QStringLiteral("two"), options);
    TPvQjHyperlinkInfoRec read;
    ASSERT_TRUE(s.ed->GetHyperlinkInfo(read));
    EXPECT_EQ(read.Linked, 1);
    EXPECT_EQ(read.LinkKind, 0);
    EXPECT_EQ(read.Target, link.Target);
    // Two properties went in, href and target, and two come back: the link's kind is not counted
    // among them.
    EXPECT_EQ(read.Properties.size(), 2);

    // Removal works on the selection, here the whole entry. The space in "<a " keeps other tags
    // that begin with the same letter from matching.
    s.ed->SelectAll();
    s.ed->RemoveHyperlink();
    EXPECT_FALSE(s.stored().contains(QStringLiteral("<a "))) << s.stored().toStdString();
}

// A single replacement and a replacement of all matches behave differently: the first moves on to
// the next match, the second reports a count. Both run on one entry, so the later expectations
// build on the earlier result.
TEST(HTMLEditView, ReplacingOnceAndAllInOnePass)
{
    Shown s(QStringLiteral("<p>cat dog cat</p><p>Cat and dog</p>"));
    TPvQjSearchOptionsRec options;
    int done = -1;
    s.ed->SetOnReplaceAllDone([&](std::int32_t count) { done = count; });

    // Once: the found text is replaced and the next match becomes the selection.
    s.ed->FindText(QStringLiteral("dog"), options);
    // The search text is already selected, so this call replaces it and moves on to the "dog" of
    // the second paragraph.
    s.ed->ReplaceText(QStringLiteral("dog"), QStringLiteral("fox"), options);
    QString selected;
    s.ed->GetSelectedText(selected);
    EXPECT_EQ(selected, QStringLiteral("dog"));
    EXPECT_TRUE(s.stored().contains(QStringLiteral("cat fox cat"))) << s.stored().toStdString();
    // Still the start value: a single replacement must not send the report meant for replacing
    // all.
    EXPECT_EQ(done, -1);

    // All, from the edge: a replacement holding the search text is not searched again.
    options.ReplaceAll = true;
    options.Continued = false;
    // Clears the selection left by the single replacement, so the pass does not begin in the
    // middle of the entry.
    s.read(QStringLiteral("getSelection().removeAllRanges(); 'x'"));
    s.ed->ReplaceText(QStringLiteral("cat"), QStringLiteral("cat cat"), options);
    // Two matches in "cat fox cat" and one in "Cat and dog" make 3, because case is ignored by
    // default. Searching the inserted "cat cat" again would raise the count or never end.
    EXPECT_EQ(done, 3);
    const QString stored = s.stored();
    EXPECT_TRUE(stored.contains(QStringLiteral("cat cat fox cat cat"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("cat cat and dog"))) << stored.toStdString();

    // The entry still holds "dog", which would match "DOG" if case were ignored. The report must
    // arrive with 0, replacing the 3 from before.
    options.MatchCase = true;
    s.ed->ReplaceText(QStringLiteral("DOG"), QStringLiteral("x"), options);
    EXPECT_EQ(done, 0);
}

// These features share one entry and run in sequence, so each block starts by placing the caret or
// selection it needs. Later expectations depend on the changes made above them, such as picture 7
// having become picture 9.
TEST(HTMLEditView, ReadMoreSelectionBookmarksPicturesEmoticonsAndVideos)
{
    pvtest::TempFolder dir;
    Shown s(kEntry);
    // The argument is a script literal handed to collapse: "true" puts the caret at the start of
    // the body, "false" at its end.
    const auto caretAt = [&](const char* where) {
        s.read(QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.body); r.collapse(%1);"
                              "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'")
                   .arg(QString::fromLatin1(where)));
    };

    // The selection has to reach the words in front of the marker and stop before "Rest", which
    // follows it.
    s.ed->SelectTextBeforeReadMore();
    QString selected;
    s.ed->GetSelectedText(selected);
    EXPECT_TRUE(selected.contains(QStringLiteral("Intro words"))) << selected.toStdString();
    EXPECT_FALSE(selected.contains(QStringLiteral("Rest")));

    // Bookmarks: named anchors at the caret, listed in document order.
    caretAt("true");
    s.ed->InsertBookmark(QStringLiteral("top"));
    caretAt("false");
    // The quotes in the name test escaping: unescaped they would end the attribute early, and the
    // list below would not return the name intact.
    s.ed->InsertBookmark(QStringLiteral("end \"quoted\""));
    QStringList names;
    s.ed->GetBookmarks(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("top"), QStringLiteral("end \"quoted\"")}));
    // Moving to a bookmark must leave the caret where GetCurrentBookmark finds that same bookmark.
    s.ed->GoToBookmark(QStringLiteral("top"));
    QString current;
    ASSERT_TRUE(s.ed->GetCurrentBookmark(current));
    EXPECT_EQ(current, QStringLiteral("top"));
    s.ed->RenameBookmark(QStringLiteral("top"), QStringLiteral("first"));
    s.ed->DeleteBookmark(QStringLiteral("end \"quoted\""));
    s.ed->GetBookmarks(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("first")});
    EXPECT_TRUE(s.stored().contains(QStringLiteral("<a name=\"first\"></a>"))) << s.stored().toStdString();

    // The selected picture and its replacement.
    TPvQjArticlePictureRec picture;
    caretAt("false");
    // A bare caret selects no picture, so the call has to answer false.
    EXPECT_FALSE(s.ed->GetSelectedPicture(picture));
    // Selects the picture element as a whole, which is how the page represents a chosen picture.
    s.read(QStringLiteral("var r = document.createRange(); r.selectNode(document.querySelector('img'));"
                          "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'"));
    ASSERT_TRUE(s.ed->GetSelectedPicture(picture));
    // Both values come from the picture's tag: pvtpid=7 gives the id and imgLocalLink gives kind
    // 4.
    EXPECT_EQ(picture.Id, 7);
    EXPECT_EQ(picture.Info.Kind, 4);
    TPvQjArticlePictureRec other;
    other.Id = 9;
    other.Info.Kind = 4;
    other.Info.LocalFile = QStringLiteral("/p/c.jpg");
    s.ed->ReplacePicture(other);
    QString stored = s.stored();
    EXPECT_TRUE(stored.contains(QStringLiteral("pvtpid=9"))) << stored.toStdString();
    // The old id must be gone, not merely joined by the new one, and the table around the picture
    // has to stay.
    EXPECT_FALSE(stored.contains(QStringLiteral("pvtpid=7"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("<table class=\"grid\">")));

    // Emoticons are pictures of the emoticon kind; videos take the owner's embed markup.
    auto emo = pv::makeIntf<TPvQjEmoticonInfo>();
    emo->SetId(3);
    emo->SetNames({QStringLiteral("smile")});
    emo->SetShortcut(QStringLiteral(":)"));
    emo->SetLocalFile(dir.file(QStringLiteral("smile.png")));
    caretAt("false");
    s.ed->InsertEmoticon(emo.get());
    TPvJInsertVideoRec video;
    video.MovieURL = QStringLiteral("https://video.example/v1");
    video.Height = 90;
    video.Width = 160;
    // No callback has been set yet, so this first insertion falls back to a link to the movie.
    s.ed->InsertVideo(video);
    // The callback receives the height before the width. The unequal values 90 and 160 would
    // expose a mix-up in the markup checked below.
    s.ed->SetOnGetVideoHTML([](const QString& url, std::int32_t height, QString& markup, std::int32_t width) {
        markup = QStringLiteral("<iframe src=\"%1/embed\" width=\"%2\" height=\"%3\"></iframe>").arg(url).arg(width).arg(height);
    });
    s.ed->InsertVideo(video);
    stored = s.stored();
    EXPECT_TRUE(stored.contains(QStringLiteral("data-pvtag=\"pvttype=emoEmbed"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("<a href=\"https://video.example/v1\"")))
        << "without embed markup the video is a link\n" << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("<iframe src=\"https://video.example/v1/embed\" width=\"160\" height=\"90\"")))
        << stored.toStdString();
    // An emoticon is no article picture.
    EXPECT_TRUE(s.ed->HasPictures());
    TPvQjContentSaveInfoRec info;
    s.ed->SaveContent(info);
    // The entry now holds two picture elements, the replaced one and the emoticon, but only the
    // first belongs in the list of article pictures.
    EXPECT_EQ(info.Pictures.size(), 1);
}

// The editor reports the caret's surroundings through separate callbacks. The test moves the
// selection by script and waits for the reports to match the place it went to.
TEST(HTMLEditView, TheCaretReportsItsPlaceFontAndItem)
{
    Shown s(QStringLiteral("<p>first</p><p style=\"text-align:center\"><b id=\"b\">bold words</b></p>"
                           "<ul><li>one</li><li id=\"two\">two</li></ul><table><tr><td id=\"cell\">c</td></tr></table>"
                           "<p><img id=\"pic\" src=\"/p/a.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"></p>"));
    // Optional values tell "not reported yet" apart from a report that holds default values; the
    // two numbers use -1 for the same purpose.
    std::optional<TPvQjCaretStateRec> caret;
    std::optional<TPvQjFontInfoRec> font;
    std::optional<std::pair<bool, TPvQjFontInfoRec>> style;
    int align = -1, item = -1;
    s.ed->SetOnCaretPositionChange([&](const TPvQjCaretStateRec& c) { caret = c; });
    s.ed->SetOnCurrentFontChange([&](const TPvQjFontInfoRec& f) { font = f; });
    s.ed->SetOnTextStyleChange([&](bool selection, const TPvQjFontInfoRec& f) { style = std::make_pair(selection, f); });
    s.ed->SetOnParaAlignmentChange([&](std::uint8_t a) { align = a; });
    s.ed->SetOnCaretItemChange([&](std::uint8_t k) { item = k; });
    // For text the offsets count characters in the element's first text node. A picture has no
    // text, so its parent is used and the offsets count child nodes: 0 to 1 encloses it. Old
    // reports are cleared first, so the wait cannot be satisfied by the previous selection.
    const auto select = [&](const char* id, int start, int end) {
        caret.reset();
        style.reset();
        item = -1;
        s.read(QStringLiteral("var n = document.getElementById('%1'); n = n.nodeName == 'IMG' ? n.parentNode : n.firstChild;"
                              "var r = document.createRange(); r.setStart(n, %2); r.setEnd(n, %3);"
                              "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'")
                   .arg(QString::fromLatin1(id))
                   .arg(start)
                   .arg(end));
        return QTest::qWaitFor([&] { return caret.has_value() && style.has_value() && item >= 0; }, 60000);
    };

    s.ed->RefreshTextStyleState(); // waits for the page
    select("b", 3, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return caret && caret->Line == 2 && caret->Column == 4; }, 60000));
    EXPECT_EQ(caret->ListKind, 0);
    EXPECT_EQ(align, 1);
    ASSERT_TRUE(font.has_value());
    // Bold is the lowest bit of Style, so the other bits are masked out.
    EXPECT_EQ(font->Style & 1, 1) << "bold at the caret";
    // The markup names no font or size here, so these values come from the editor's defaults.
    EXPECT_EQ(font->FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font->Size, 11);
    EXPECT_FALSE(style->first);
    EXPECT_EQ(item, 0);

    select("b", 0, 4);
    // The same words now count as a selection: the flag turns true and the item changes from 0 to
    // 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return style && style->first && item == 2; }, 60000)) << "a selection reports its style";
    EXPECT_EQ(style->second.Style & 1, 1);

    // Reports arrive after the page's own events: each check waits for the report of its selection.
    select("two", 1, 1);
    // The list item is left-aligned, so besides the list kind the alignment must return from 1 to
    // 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return caret && caret->ListKind == 1 && align == 0; }, 60000));
    select("cell", 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item == 6; }, 60000));
    select("pic", 0, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item == 4; }, 60000));

    // Asked again, the alignment is reported even when it did not change.
    align = -1;
    s.ed->RefreshParaStyleState();
    EXPECT_TRUE(QTest::qWaitFor([&] { return align == 0; }, 60000));
}

// A large entry must arrive whole, and it must also be saved whole. Counting the paragraphs and
// looking at the last one reveals a cut at either stage.
TEST(HTMLEditView, AnEntryOfSeveralMegabytesShowsWhole)
{
    // Past the two megabytes a page's own markup may hold.
    QString html;
    const QString words = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ");
    // Six repeats of the 80-character sentence make 480 characters, about 490 with number and
    // tags. Times 7000 that is roughly 3.4 million bytes, above the 3,145,728 asserted below.
    for (int i = 0; i < 7000; ++i)
        html += QStringLiteral("<p>%1 %2</p>").arg(i).arg(words.repeated(6));
    ASSERT_GT(html.toUtf8().size(), 3 * 1024 * 1024);
    Shown s(html + QStringLiteral("<p id=\"last\">the end</p>"));
    // The 7000 generated paragraphs and the closing one.
    EXPECT_EQ(s.read(QStringLiteral("String(document.querySelectorAll('p').length)")), QStringLiteral("7001"));
    EXPECT_EQ(s.read(QStringLiteral("document.getElementById('last').textContent")), QStringLiteral("the end"));
    // The page is the entry while it shows: what is saved is all of it.
    EXPECT_TRUE(s.stored().endsWith(QStringLiteral("<p id=\"last\">the end</p>")));
}

TEST(HTMLEditView, AnEntryFilledBeforeItsViewHasASizeKeepsItsLinesWhole)
{
    // The page loaded ahead has no size of its own; until its view is shown the entry must not be laid
    // out a character a line (for a long entry that takes the renderer half a minute).
    As<IPvQjEditor>(Export("GetHTMLEditor"))->ReservedSetupOp();
    QTest::qWait(0);
    // The false asks for an editor whose host is not shown, which is the state this test is about.
    Shown s(QStringLiteral("<p id=\"line\">a few words</p>"), false);
    s.ed->SetHostWindow(s.host.get()); // the host stays hidden: the page gets no size
    // A range gives one rectangle for each line its text occupies. Eleven characters laid out in a
    // page without width would yield several; 1 means that the text stayed on one line.
    EXPECT_EQ(s.read(QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.getElementById('line'));"
                                    "String(r.getClientRects().length)")),
              QStringLiteral("1"));
}
