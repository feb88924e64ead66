// The HTML editing mode through the library's exports: content, pictures, saves and files without a view.
#include "LibraryFixture.h"
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/dmResourceManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <atomic>
#include <thread>
#include "common/ProgramPath.h"

namespace {

using htmltest::As;
using htmltest::Export;

// Makes an editor with fonts but no window. The font record is static because the creation info
// holds a pointer to it, so it has to outlive this function. The result is empty if the export or
// its interface is missing. Worker threads call this too, each for an editor of its own.
pv::IntfPtr<IPvQjEditor> NewEditor()
{
    auto ed = As<IPvQjEditor>(Export("GetHTMLEditor"));
    if (ed) {
        static const TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("Tahoma"), 10, 0}};
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        ed->Initialize(info);
    }
    return ed;
}

// The buffer and its bytes live only as long as this call, so LoadContent has to finish reading
// before it returns.
void Load(IPvQjEditor* ed, const QString& html, bool editable = true)
{
    QByteArray bytes = html.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ed->LoadContent(&buffer, editable);
}

// The entry as the editor would store it, byte for byte. Tests compare two such results, or one
// with an exact text, to show that nothing else changed.
QByteArray Stored(IPvQjEditor* ed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ed->SaveToStream(&buffer);
    return bytes;
}

// Two pictures of different kinds with ids 7 and 8, one in a paragraph before the marker and one
// in a table after it. The order matters: lists of pictures are expected in the order of the
// document.
const QString kEditorEntry = QStringLiteral(
    "<p>Intro <b>bold</b></p>"
    "<p><img src=\"/p/a.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtversion=1|pvtpid=7|pvtpfile=/p/a.jpg\"></p>"
    "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
    "<table><tr><td><img src=\"/p/b.jpg\" data-pvtag=\"pvttype=imgLocalAlbum|pvtversion=1|pvtpid=8|pvtdbpid=3\"></td></tr></table>"
    "<p>Rest</p>");

} // namespace

// A caller may hold several editors or browsers at once, so an export must not hand out a shared
// object.
TEST(HTMLEditorLibrary, EveryExportHandsOutANewObjectOfItsInterface)
{
    struct Case {
        const char* name;
        QUuid iid;
    } cases[] = {
        {"GetHTMLEditor", IPvQjEditor::iid()},
        {"GetHTMLBrowser", IPvLkHTMLBrowser::iid()},
        {"GetWebBrowser", IPvJWebBrowser::iid()},
        {"GetMicroBlogViewer", IPvJMicroBlogViewer::iid()},
    };
    for (const auto& c : cases) {
        // Both are kept alive during the comparison; otherwise the second could be created at the
        // address of the first.
        const auto a = Export(c.name), b = Export(c.name);
        ASSERT_TRUE(a && b) << c.name;
        EXPECT_FALSE(pv::sameObject(a.get(), b.get())) << c.name;
        // The raw call hands out a reference that no smart pointer looks after, so it is released
        // by hand. The pointer stays null if the interface is refused.
        void* out = nullptr;
        EXPECT_EQ(a->queryInterface(c.iid, &out), S_OK) << c.name;
        if (out)
            static_cast<IInterface*>(out)->release();
    }
}

// Saving with a source of ids gives the pictures new numbers, both in the returned list and in the
// written markup. The two must agree, or an entry would point to pictures stored under other ids.
TEST(HTMLEditorLibrary, SavingRenumbersPicturesAndKeepsTheMarkup)
{
    auto ed = NewEditor();
    ASSERT_TRUE(ed);
    Load(ed.get(), kEditorEntry);
    // Loading is no edit.
    EXPECT_FALSE(ed->IsModified());
    EXPECT_TRUE(ed->HasPictures());
    EXPECT_TRUE(ed->ReadMoreTagExists());

    // Counts up from 100, so the first picture of the document must receive 100 and the second
    // 101.
    int next = 100;
    ed->SetOnGetNextPictureId([&] { return next++; });
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TPvQjContentSaveInfoRec info;
    info.Stream = &buffer;
    ed->SaveContent(info);
    ASSERT_EQ(info.Pictures.size(), 2);
    EXPECT_EQ(info.Pictures[0].Id, 100);
    EXPECT_EQ(info.Pictures[1].Id, 101);
    EXPECT_TRUE(bytes.contains("pvtpid=100")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"));

    QString text;
    ed->GetPlainText(text);
    // The picture paragraph, the marker and the table holding nothing but a picture add no lines,
    // so two remain.
    EXPECT_EQ(text, QStringLiteral("Intro bold\r\nRest\r\n"));

    // A second editor reads the stored form back to the same content.
    auto other = NewEditor();
    Load(other.get(), QString::fromUtf8(bytes));
    // This editor has no source of ids, so the numbers stay as read and the two forms can be
    // compared byte for byte.
    EXPECT_EQ(Stored(other.get()), bytes);
}

// Files written for publishing differ from the stored entry: pictures become references by id and
// the editor's own attributes disappear. The test goes through the ways of writing such files and
// the cases in which they must refuse.
TEST(HTMLEditorLibrary, HTMLFilesForPublishingAndTheSplit)
{
    pvtest::TempFolder dir;
    auto ed = NewEditor();
    QString entry = kEditorEntry;
    // Puts a title and an alignment into the first picture's tag. Both are fields of the tag, not
    // attributes of the picture, until publishing turns them into attributes.
    entry.replace(QStringLiteral("pvtpfile=/p/a.jpg"), QStringLiteral("pvtpfile=/p/a.jpg|title=Sun &amp; sea|align=left"));
    Load(ed.get(), entry);
    const TPvQjArticlePictureArray pictures = ed->SaveHTML(dir.file(QStringLiteral("whole.html")), true);
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0].Id, 7);
    const QByteArray whole = pvtest::readFile(dir.file(QStringLiteral("whole.html")));
    EXPECT_TRUE(whole.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(whole.contains("<img src=\"pvhttp://P:7\">"));
    EXPECT_TRUE(whole.contains("<img src=\"pvhttp://P:8\">"));
    // Covers the picture tags and the marker alike, since both use attributes with this prefix.
    EXPECT_FALSE(whole.contains("data-pv"));

    // Publishing needs the library that puts the pictures' tag attributes on their elements.
    EXPECT_FALSE(ed->SaveHTMLForPublish(dir.file(QStringLiteral("middle.html")), 12));
    // The folder has to be set before the library is loaded from it. The call refused just above
    // is then repeated and must succeed.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkHTMLTask"));
    // The flags 12 are 8 + 4, so flag 8 is set and the result has no page around it.
    ASSERT_TRUE(ed->SaveHTMLForPublish(dir.file(QStringLiteral("middle.html")), 12));
    const QByteArray middle = pvtest::readFile(dir.file(QStringLiteral("middle.html")));
    EXPECT_TRUE(middle.startsWith("<p>Intro")) << "flag 8 writes only the middle";
    EXPECT_TRUE(middle.contains("src=\"pvhttp://P:7\"")) << middle.toStdString();
    // The title keeps its escaped ampersand when it moves from the tag into an attribute.
    EXPECT_TRUE(middle.contains("title=\"Sun &amp; sea\"")) << middle.toStdString();
    EXPECT_TRUE(middle.contains("align=\"left\"")) << middle.toStdString();
    EXPECT_FALSE(middle.contains("data-pv"));
    ASSERT_TRUE(ed->SaveHTMLForPublish(dir.file(QStringLiteral("page.html")), 0));
    const QByteArray page = pvtest::readFile(dir.file(QStringLiteral("page.html")));
    EXPECT_TRUE(page.contains("<html")) << "without flag 8 the whole page";
    EXPECT_TRUE(page.contains("title=\"Sun &amp; sea\"")) << page.toStdString();
    EXPECT_FALSE(ed->SaveHTMLForPublish(dir.file(QStringLiteral("no/such/folder/page.html")), 0));

    const QString intro = dir.file(QStringLiteral("intro.html")), more = dir.file(QStringLiteral("more.html"));
    // The marker decides where the entry is cut: what precedes it goes to the first file and what
    // follows to the second.
    ASSERT_TRUE(ed->SaveHTMLSplitAtReadMore(intro, more, true));
    EXPECT_TRUE(pvtest::readFile(intro).contains("Intro"));
    EXPECT_FALSE(pvtest::readFile(intro).contains("Rest"));
    EXPECT_TRUE(pvtest::readFile(more).contains("Rest"));
    // A part that cannot be written is no split: the caller publishes the whole entry.
    EXPECT_FALSE(ed->SaveHTMLSplitAtReadMore(intro, dir.file(QStringLiteral("no/such/folder/more.html")), true));

    // Without a marker nothing is written.
    ASSERT_TRUE(ed->RemoveReadMoreTag());
    // Removing the marker is an edit like any other and marks the entry as changed.
    EXPECT_TRUE(ed->IsModified());
    const QString none = dir.file(QStringLiteral("none.html"));
    EXPECT_FALSE(ed->SaveHTMLSplitAtReadMore(none, none, true));
    EXPECT_FALSE(QFile::exists(none));

    // The tidy hook rewrites the full saves only.
    int calls = 0;
    // The hook receives the markup by reference, and what it leaves there is what the file must
    // contain.
    ed->SetOnTidyHTML([&](std::int32_t kind, QString& html, std::int32_t) {
        ++calls;
        EXPECT_EQ(kind, 1);
        html.replace(QStringLiteral("Intro"), QStringLiteral("Tidied"));
    });
    // The false asks for the full form, the one that passes through the hook, exactly once for a
    // save.
    ed->SaveHTML(dir.file(QStringLiteral("styled.html")), false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(pvtest::readFile(dir.file(QStringLiteral("styled.html"))).contains("Tidied"));
}

// The two files become the parts before and after a new marker. The first is a whole page and the
// second a bare piece of markup, and both have to work.
TEST(HTMLEditorLibrary, FragmentsArriveAroundTheMarkerWithTheirPictures)
{
    pvtest::TempFolder dir;
    const QString before = dir.file(QStringLiteral("b.html")), after = dir.file(QStringLiteral("a.html"));
    // The picture is referred to by id 3 and has no path. The path comes from the record below,
    // matched by that id.
    pvtest::writeFile(before, "<html><body><p>Head</p><p><img src=\"pvhttp://P:3\"></p></body></html>");
    pvtest::writeFile(after, "<p>Tail</p>");
    TPvQjArticlePictureRec pic;
    pic.Id = 3;
    pic.Info.Kind = 4;
    pic.Info.LocalFile = QStringLiteral("/cache/pic3.jpg");
    auto ed = NewEditor();
    // Nothing was loaded before, so the entry consists of these two files and the marker between
    // them.
    ed->InsertHTMLFragments(before, after, {pic});
    EXPECT_TRUE(ed->ReadMoreTagExists());
    const TPvQjArticlePictureArray saved = ed->SaveHTML(dir.file(QStringLiteral("o.html")), true);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].Id, 3);
    EXPECT_EQ(saved[0].Info.LocalFile, QStringLiteral("/cache/pic3.jpg"));
    const QByteArray stored = Stored(ed.get());
    // In the stored entry the reference has been replaced by the local file of picture 3.
    EXPECT_TRUE(stored.contains("src=\"/cache/pic3.jpg\"")) << stored.toStdString();
    QString text;
    ed->GetText(text);
    // GetText ends a paragraph with a single CR, where GetPlainText uses CR LF. The paragraph with
    // the picture adds no line.
    EXPECT_EQ(text, QStringLiteral("Head\rTail\r"));

    // A missing file leaves the document as it was and says so.
    auto empty = NewEditor();
    empty->InsertHTML(dir.file(QStringLiteral("missing.html")), {});
    EXPECT_TRUE(Stored(empty.get()).isEmpty());
    EXPECT_FALSE(empty->IsModified());
}

TEST(HTMLEditorLibrary, ImportAndExportFiles)
{
    pvtest::TempFolder dir;
    // Kind 2 reads plain text and kind 4 HTML; 1 and 3 are refused. In the text case "<two>" must
    // be taken literally, not as a tag, and the blank line has to stay. In the HTML case the
    // page's title "T" is not part of the text.
    struct Case {
        std::uint8_t kind;
        QByteArray file;
        bool ok;
        const char* text;
    } cases[] = {
        {2, "line one\r\n\r\nline <two>", true, "line one\r\n\r\nline <two>\r\n"},
        {4, "<html><head><title>T</title></head><body><h1>Title</h1><p>Body</p></body></html>", true, "Title\r\nBody\r\n"},
        {1, "whatever", false, ""},
        {3, "{\\rtf1 x}", false, ""},
    };
    for (const auto& c : cases) {
        auto ed = NewEditor();
        const QString in = dir.file(QStringLiteral("in%1").arg(c.kind));
        pvtest::writeFile(in, c.file);
        // The kind is printed as an int because a byte would appear as a character.
        EXPECT_EQ(ed->ImportFile(in, c.kind, true), c.ok) << int(c.kind);
        QString text;
        ed->GetPlainText(text);
        // After a refused import the editor is still empty, and an empty entry reads as one line
        // end, so "\r\n" is expected instead of the case's text.
        EXPECT_EQ(text, QString::fromUtf8(c.ok ? c.text : "") + (c.ok ? QString() : QStringLiteral("\r\n"))) << int(c.kind);
    }
    auto ed = NewEditor();
    EXPECT_FALSE(ed->ImportFile(dir.file(QStringLiteral("absent.txt")), 2, true));

    Load(ed.get(), QStringLiteral("<p>Caf\u00e9 &amp; more</p>"));
    const QString txt = dir.file(QStringLiteral("out.txt")), html = dir.file(QStringLiteral("out.html"));
    ASSERT_TRUE(ed->ExportToFile(txt, 2, false, QString()));
    // The text file starts with the UTF-8 byte order mark, and the entity has become a plain
    // ampersand. The literal is split after the mark because "Caf" consists of hex digits, which
    // would otherwise join the escape before it.
    EXPECT_EQ(pvtest::readFile(txt), QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9 & more\r\n"));
    ASSERT_TRUE(ed->ExportToFile(html, 5, false, QStringLiteral("A <title>")));
    // The title comes from the caller as plain text, so its angle brackets must be escaped in the
    // page.
    EXPECT_TRUE(pvtest::readFile(html).contains("<title>A &lt;title&gt;</title>"));
    // Export numbers its kinds differently from import: 4 is refused here, and HTML is 5.
    EXPECT_FALSE(ed->ExportToFile(dir.file(QStringLiteral("x.rtf")), 4, false, QString()));
}

// Three edits make three steps: the text, the marker set and the marker removed. They are undone
// in reverse order, and the exact stored text shows when the start has been reached.
TEST(HTMLEditorLibrary, UndoRedoAndTheReadMoreToggle)
{
    auto ed = NewEditor();
    Load(ed.get(), QStringLiteral("<p>one</p>"));
    // Loading leaves no step to undo, so the user cannot undo back to an empty entry.
    EXPECT_FALSE(ed->CanUndo());
    ed->InsertText(QStringLiteral("two"), true);
    // Returns whether the marker is there afterwards: true when it was set, false when it was
    // taken away.
    EXPECT_TRUE(ed->ToggleReadMoreMarker());
    EXPECT_TRUE(ed->ReadMoreTagExists());
    EXPECT_FALSE(ed->ToggleReadMoreMarker());
    EXPECT_FALSE(ed->ReadMoreTagExists());
    // Takes back the removal, so the marker is there again. The next two calls take back its
    // insertion and the text.
    ed->Undo();
    EXPECT_TRUE(ed->ReadMoreTagExists());
    ed->Undo();
    ed->Undo();
    EXPECT_EQ(Stored(ed.get()), QByteArray("<p>one</p>"));
    EXPECT_FALSE(ed->CanUndo());
    ASSERT_TRUE(ed->CanRedo());
    ed->Redo();
    EXPECT_EQ(Stored(ed.get()), QByteArray("<p>one</p><p>two</p>"));
    // With true the entry stays as it is; with false the call behaves like Undo. Both are tried on
    // the same state.
    ed->ConditionalUndo(true);
    EXPECT_EQ(Stored(ed.get()), QByteArray("<p>one</p><p>two</p>"));
    ed->ConditionalUndo(false);
    EXPECT_EQ(Stored(ed.get()), QByteArray("<p>one</p>"));
}

// Editors without a view may be used away from the main thread as long as each thread has its own.
// Two workers load, read and draw while the main thread edits a third.
TEST(HTMLEditorLibrary, SnapshotAndTextOnWorkerThreadsAtOnce)
{
    pvtest::TempFolder dir;
    // Both workers count here, so it has to be atomic. The result is checked on the main thread
    // after they have ended.
    std::atomic<int> failures{0};
    auto work = [&](int n) {
        auto ed = NewEditor();
        for (int round = 0; round < 10; ++round) {
            Load(ed.get(), kEditorEntry);
            QString text;
            ed->GetPlainText(text);
            TPvQjContentSaveInfoRec info;
            ed->SaveContent(info);
            TPvJSaveContentToImageResultRec result;
            // Worker and round are part of the name, so the threads do not write to the same file.
            const QString png = dir.file(QStringLiteral("snap%1-%2.png").arg(n).arg(round));
            ed->SaveSnapshot(png, 300, result, 0);
            // Code 0 is success, and the picture read back from disk must have the width of 300
            // that was asked for.
            if (text != QStringLiteral("Intro bold\r\nRest\r\n") || info.Pictures.size() != 2 || result.Code != 0
                || QImage(png).width() != 300)
                ++failures;
        }
    };
    std::thread a(work, 1), b(work, 2);
    // The main thread keeps editing its own entry meanwhile.
    auto mine = NewEditor();
    for (int i = 0; i < 50; ++i)
        mine->InsertText(QStringLiteral("line %1").arg(i), true);
    // The workers hold references to the folder and the counter, so both must have ended before
    // either is read or destroyed.
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // The 50 insertions give exactly 50 paragraphs: the empty editor's own first line must not be
    // left over.
    EXPECT_EQ(mine->GetParagraphCount(), 50);

    TPvJSaveContentToImageResultRec result;
    // The last argument chooses the picture format. 0 was used for PNG above, and 1 is answered
    // with code 2.
    mine->SaveSnapshot(dir.file(QStringLiteral("x.jpg")), 300, result, 1);
    EXPECT_EQ(result.Code, 2);
}

TEST(HTMLEditorLibrary, SourceViewCarriesTheTextBothWays)
{
    const QString entry = QStringLiteral(
        "<p class=\"lead\">Intro</p><iframe src=\"https://v.example/embed/1\" allowfullscreen></iframe>"
        "<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
        "<table class=\"grid\"><tbody><tr><td><img src=\"/p/a.jpg\" data-pvtag=\"pvttype=imgLocalLink|pvtpid=7\"></td></tr></tbody></table>"
        "<p>Rest</p>");
    QWidget host;
    host.resize(400, 300);
    auto ed = NewEditor();
    Load(ed.get(), entry);
    // Taken after loading and used as the reference below, so that the comparison is with the
    // editor's own form of the entry and not with the literal.
    const QByteArray stored = Stored(ed.get());
    EXPECT_FALSE(ed->IsViewCreated(4));
    QWidget* handle = nullptr;
    std::int32_t w = 0, h = 0;
    ed->CreateSourceView(&host, handle, w, h);
    auto* source = qobject_cast<QPlainTextEdit*>(handle);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(ed->IsViewCreated(4));
    // The source view reports the width of its host.
    EXPECT_EQ(w, 400);
    // The five are the first paragraph, the embed, the marker, the table and the last paragraph.
    EXPECT_EQ(source->document()->blockCount(), 5) << "one line per top-level element";

    TPvQjEditorOptionsRec options;
    options.SourceEditor.Font.FontName = QStringLiteral("DejaVu Sans Mono");
    options.SourceEditor.Font.Size = 13;
    options.SourceEditor.Gutter.Visible = true;
    options.SourceEditor.WordWrap = 1;
    // The options are set after the view exists, so they must reach a source view that is already
    // open.
    ed->SetEditorOptions(options);
    EXPECT_EQ(source->font().pointSize(), 13);
    EXPECT_EQ(source->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The gutter takes its room at the left, which pushes the text area to the right.
    EXPECT_GT(source->viewport()->geometry().left(), 5) << "the gutter of line numbers";

    // Visual -> source -> visual keeps embeds, classes, tables, the marker and the tags.
    ed->SetViewMode(4);
    ed->SetViewMode(1);
    EXPECT_EQ(Stored(ed.get()), stored);
    // Switching views without typing must not count as a change, or the user would be asked to
    // save an untouched entry.
    EXPECT_FALSE(ed->IsModified());

    ed->SetViewMode(4);
    QTextCursor c = source->document()->find(QStringLiteral("Rest"));
    ASSERT_FALSE(c.isNull());
    // The cursor still holds the match, so "Rest" is replaced. The tags typed here are source text
    // and become real formatting once the view changes back.
    c.insertText(QStringLiteral("Changed <i>here</i>"));
    // Already true while the source is shown, before the text is carried over.
    EXPECT_TRUE(ed->IsModified());
    ed->SetViewMode(1);
    QByteArray expected = stored;
    expected.replace("Rest", "Changed <i>here</i>");
    EXPECT_EQ(Stored(ed.get()), expected);

    // Back in the source view, changes made elsewhere show.
    ed->InsertText(QStringLiteral("added"), true);
    ed->SetViewMode(4);
    EXPECT_TRUE(source->toPlainText().endsWith(QStringLiteral("<p>added</p>")));
    // Undone while the source is shown: the view must follow the entry at once, without another
    // change of mode.
    ed->Undo();
    EXPECT_FALSE(source->toPlainText().contains(QStringLiteral("added")));
    ed.reset();
}

namespace {

// While the source view is shown, the editing commands and the right-click act on its text.
TEST(HTMLEditorLibrary, SourceViewTakesTheEditingCommandsAndLeavesItsMenuToTheProgram)
{
    // The source is a single line here, which keeps positions easy to follow and lets selected
    // text be compared directly; a selection over several lines would use another separator
    // between them.
    QWidget host;
    host.resize(400, 300);
    auto ed = NewEditor();
    ASSERT_TRUE(ed);
    Load(ed.get(), QStringLiteral("<p>Teh boat</p>"));
    QWidget* handle = nullptr;
    std::int32_t w = 0, h = 0;
    ed->CreateSourceView(&host, handle, w, h);
    auto* source = qobject_cast<QPlainTextEdit*>(handle);
    ASSERT_NE(source, nullptr);
    ed->SetViewMode(4);
    // The host has to be visible for the right-click below, which depends on real positions in the
    // text area.
    host.show();
    const QString text = source->toPlainText();
    ASSERT_TRUE(text.contains(QStringLiteral("Teh boat")));

    ed->SelectAll();
    EXPECT_EQ(source->textCursor().selectedText(), text);
    // Emptied first, so the text found after Copy cannot be left over from elsewhere.
    QApplication::clipboard()->clear();
    ed->Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    ed->Cut();
    EXPECT_TRUE(source->toPlainText().isEmpty());
    EXPECT_TRUE(ed->CanUndo());
    // Undo and Redo act on the typing in the source while it is shown. After the Redo the source
    // is empty again, and Paste restores it from what Cut put on the clipboard.
    ed->Undo();
    EXPECT_EQ(source->toPlainText(), text);
    ed->Redo();
    EXPECT_TRUE(source->toPlainText().isEmpty());
    ed->Paste();
    EXPECT_EQ(source->toPlainText(), text);

    // A spelling suggestion replaces the whole word at the caret.
    QTextCursor c(source->document());
    // "Teh" starts at position 3, after the opening tag, so the caret is set to 4, inside the
    // word. Replacing from the caret alone would leave its first letter behind.
    c.setPosition(int(text.indexOf(QStringLiteral("Teh"))) + 1);
    source->setTextCursor(c);
    ed->AutoCorrectWord(QStringLiteral("The"), false);
    // The replacement is made on a copy, because replace changes the string it is called on.
    EXPECT_EQ(source->toPlainText(), QString(text).replace(QStringLiteral("Teh"), QStringLiteral("The")));

    // A right-click moves the caret to the clicked word and asks the program, which shows its menu.
    int asked = 0;
    int caretWhenAsked = -1;
    ed->SetOnGetPopupMenu([&] {
        ++asked;
        caretWhenAsked = source->textCursor().position();
    });
    // A standard menu would hold up the event below until it is closed. The timer closes any popup
    // after 200 ms, so the test cannot hang.
    QTimer::singleShot(200, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTextCursor boat(source->document());
    // In the corrected text "boat" starts at 7, so the position is 9, in the middle of the word
    // and away from where the caret was left.
    boat.setPosition(int(source->toPlainText().indexOf(QStringLiteral("boat"))) + 2);
    const QPoint at = source->cursorRect(boat).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, source->viewport()->mapToGlobal(at));
    // Handled before the call returns, so the counter and the caret position can be read right
    // after it.
    QApplication::sendEvent(source->viewport(), &menu);
    EXPECT_EQ(asked, 1);
    // One position of tolerance, since a point at the edge between two characters may count for
    // either.
    EXPECT_NEAR(caretWhenAsked, boat.position(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no second, standard menu";
    // Releases the editor while the host window still exists.
    ed.reset();
}

} // namespace
