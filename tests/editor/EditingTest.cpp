/*
 * Drives the editor through its public commands and through simulated key presses, then checks the
 * resulting Qt document, the caret and the callbacks. Each test builds its own Engine, so no
 * document state passes from one test to the next, but steps inside a test build on each other and
 * their order matters. The usual path is to insert text, place the selection with
 * setCursor(position, anchor), call a command on ed, and read the result back through doc(),
 * cursor() or an out parameter. Where undo is checked, the expected state shows how much one step
 * covers. The last test calls the editor from a second thread while the main thread processes
 * events.
 */
#include "EditorTestSupport.h"

#include "core/db/PvQjDataClasses.h"
#include "editor/PvQjEditorContent.h"

#include <QDesktopServices>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>
#include <thread>

using namespace edtest;

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The name must match the "open" string passed to setUrlHandler.
    void open(const QUrl& u) { urls << u; }
};

namespace {

// Returns the format of the character at pos. QTextCursor::charFormat describes the character
// before the cursor position, so the position goes to pos + 1 with the anchor at pos. The document
// must therefore hold a character at pos.
QTextCharFormat FormatAt(Engine& e, int pos)
{
    QTextCursor c(e.doc());
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

TEST(Editing, CharacterConversionsReuseFormatsAndUndoAsOneStep)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("plain bold"), false);
    // Selects "bold", characters 6 to 9, with the anchor at 6 and the caret at 10.
    e.setCursor(10, 6);
    e.ed->SetBold(true);
    // Baseline with one word bold. Making the whole text bold may add at most one format, because
    // "bold" already has the right one.
    const int formats = e.doc()->allFormats().size();
    e.setCursor(10, 0);
    e.ed->SetBold(true);
    EXPECT_EQ(FormatAt(e, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(e, 8).fontWeight(), QFont::Bold);
    EXPECT_LE(e.doc()->allFormats().size(), formats + 1);
    // One undo takes back only the second SetBold: "plain" loses its weight and "bold" keeps it.
    e.ed->Undo();
    EXPECT_NE(FormatAt(e, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(e, 8).fontWeight(), QFont::Bold);

    struct Case {
        int start;
        bool grow;
        int times;
        int expected;
    };
    // Starting at 100, three steps up must end at 101, and starting at 2, three steps down must
    // end at 1, so both ends of the range hold. The last case takes a single step up from the
    // default size, 10 to 11.
    const Case sizes[] = {{100, true, 3, 101}, {2, false, 3, 1}, {10, true, 1, 11}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(c.start);
        e.setCursor(10, 0);
        e.ed->SetFontSize(c.start);
        for (int i = 0; i < c.times; ++i)
            c.grow ? e.ed->IncreaseFontSize() : e.ed->DecreaseFontSize();
        // The document font's size is stored as "default" and shown in the display size.
        const QTextCharFormat f = FormatAt(e, 3);
        // A missing size property counts as 10. No case expects 10, so a command that left the
        // text at the default size would fail here.
        EXPECT_EQ(f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : 10, c.expected);
    }

    // Both callbacks write to the same record, so the checks see the latest report whichever event
    // delivered it.
    TPvQjFontInfoRec reported;
    e.ed->SetOnCurrentFontChange([&](const TPvQjFontInfoRec& r) { reported = r; });
    e.ed->SetOnTextStyleChange([&](bool, const TPvQjFontInfoRec& r) { reported = r; });
    e.setCursor(10, 0);
    e.ed->SetFontName(QStringLiteral("Georgia"));
    e.setCursor(10, 6);
    EXPECT_EQ(reported.FontName, QStringLiteral("Georgia"));
    // A blank name clears the explicit font, and the report falls back to Tahoma.
    e.ed->SetFontName(QStringLiteral("  "));
    EXPECT_EQ(reported.FontName, QStringLiteral("Tahoma")); // stored values, not the display font
    // The selected word is still bold from the first SetBold, and the report must show that in bit
    // 0 of Style.
    EXPECT_EQ(reported.Style & 1, 1);
}

TEST(Editing, ParagraphCommandsIndentListsAndQuotes)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("para"), false);
    // One step is 24, as the later drop from 240 to 216 shows. Eleven steps would give 264, so 240
    // proves that the indent stops growing after ten.
    for (int i = 0; i < 11; ++i)
        e.ed->IncreaseIndent();
    EXPECT_EQ(e.cursor().blockFormat().leftMargin(), 240);
    e.ed->DecreaseIndent();
    EXPECT_EQ(e.cursor().blockFormat().leftMargin(), 216);
    // Backspace at the start of an indented paragraph takes the indent back first.
    e.setCursor(0);
    QTest::keyClick(e.edit(), Qt::Key_Backspace);
    EXPECT_EQ(e.cursor().blockFormat().leftMargin(), 192);
    e.ed->Undo();
    EXPECT_EQ(e.cursor().blockFormat().leftMargin(), 216);

    Engine l;
    l.ed->InsertText(QStringLiteral("one"), false);
    l.ed->ToggleNumbering();
    // Passing true starts a new paragraph before the text, and that paragraph inherits the list of
    // the one above.
    l.ed->InsertText(QStringLiteral("two"), true);
    // Kept to compare list identity later: continuing a list must give back this same object, not
    // a lookalike with the same style.
    QTextList* first = l.cursor().currentList();
    ASSERT_NE(first, nullptr);
    l.edit()->moveCursor(QTextCursor::End);
    l.ed->InsertText(QStringLiteral("three"), true);
    l.ed->ToggleNumbering(); // already numbered: removes
    EXPECT_EQ(l.cursor().currentList(), nullptr);
    l.ed->ToggleNumbering(); // right after a numbered paragraph: continues it
    EXPECT_EQ(l.cursor().currentList(), first);
    // Item numbers count from zero: "one" is 0, "two" is 1 and "three" is 2.
    EXPECT_EQ(first->itemNumber(l.cursor().block()), 2);
    // "plain" begins inside the list and is then taken out of it. It separates "four" from the
    // first list, so numbering "four" has to start a new list at item 0.
    l.ed->InsertText(QStringLiteral("plain"), true);
    l.ed->ToggleNumbering();
    l.ed->InsertText(QStringLiteral("four"), true);
    l.ed->ToggleNumbering();
    EXPECT_NE(l.cursor().currentList(), first);
    EXPECT_EQ(l.cursor().currentList()->itemNumber(l.cursor().block()), 0);
    l.ed->ToggleBullets(); // numbered becomes bullets
    EXPECT_EQ(l.cursor().currentList()->format().style(), QTextListFormat::ListDisc);
    l.ed->ToggleBullets(); // bullets are removed
    EXPECT_EQ(l.cursor().currentList(), nullptr);

    Engine q;
    q.ed->InsertText(QStringLiteral("before quoted after"), false);
    // Selects exactly "quoted", characters 7 to 12. Quoting part of a paragraph splits it into
    // three, with the quote in the middle.
    q.setCursor(13, 7);
    q.ed->ApplyQuote();
    EXPECT_EQ(q.doc()->blockCount(), 3);
    EXPECT_EQ(q.doc()->findBlockByNumber(1).text(), QStringLiteral("quoted"));
    // Quoting a quote must change nothing: the saved bytes stay the same and the margin stays at
    // 20 instead of growing to 40.
    const QByteArray once = q.save();
    q.ed->ApplyQuote();
    EXPECT_EQ(q.save(), once);
    EXPECT_EQ(q.doc()->findBlockByNumber(1).blockFormat().leftMargin(), 20);
    q.ed->Undo();
    q.ed->Undo();
    EXPECT_EQ(q.doc()->blockCount(), 1);
}

TEST(Editing, TableCommands)
{
    Engine e;
    // Rows come first, then columns. The caret ends up inside the new table, which the following
    // commands rely on.
    e.ed->InsertTable(2, 3);
    QTextTable* t = e.cursor().currentTable();
    ASSERT_NE(t, nullptr);
    std::uint8_t kind = 0, align = 0;
    e.ed->GetTableState(kind, align);
    EXPECT_EQ(kind, 15);
    e.ed->InsertColumnRight();
    e.ed->InsertRowBelow();
    EXPECT_EQ(t->columns(), 4);
    EXPECT_EQ(t->rows(), 3);
    e.ed->SetTableProperty(0x0201);
    e.ed->GetTableState(kind, align);
    EXPECT_EQ(align, 2);
    // A selection that reaches from one cell into another covers both cells whole, so anchoring in
    // (0,0) and ending in (0,1) is enough to merge them.
    QTextCursor sel = t->cellAt(0, 0).firstCursorPosition();
    sel.setPosition(t->cellAt(0, 1).firstPosition(), QTextCursor::KeepAnchor);
    e.edit()->setTextCursor(sel);
    e.ed->MergeCells();
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    // Puts a plain caret back into the merged cell, so that the split and then the column deletion
    // act on that cell and not on the old selection.
    e.edit()->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    e.ed->SplitCells();
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 1);
    e.ed->DeleteColumns();
    EXPECT_EQ(t->columns(), 3);
    // Every row selected: the whole table goes.
    sel = t->cellAt(0, 0).firstCursorPosition();
    // The table has three rows by now, two from the start and one inserted, so row 2 is the last.
    sel.setPosition(t->cellAt(2, 0).firstPosition(), QTextCursor::KeepAnchor);
    e.edit()->setTextCursor(sel);
    e.ed->DeleteRows();
    EXPECT_EQ(e.cursor().currentTable(), nullptr);
    // The caret being outside a table does not prove that the table is gone, so every block is
    // checked.
    for (QTextBlock b = e.doc()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(QTextCursor(b).currentTable(), nullptr);
    e.ed->Undo();
    // The table is looked up again through the document instead of through t, which was obtained
    // before the deletion. Block 0 is the paragraph in front of the table.
    EXPECT_NE(QTextCursor(e.doc()->findBlockByNumber(1)).currentTable(), nullptr);
}

TEST(Editing, LinksReadSetLeaveAndOpenSafely)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("go "), false);
    TPvQjHyperlinkInfoRec link;
    link.LinkKind = 0;
    link.Text = QStringLiteral("home");
    link.Properties = {{QStringLiteral("href"), QStringLiteral("https://example.org/")},
                       {QStringLiteral("title"), QStringLiteral("Home page")}};
    // "home" takes positions 3 to 6, so " now" is typed at position 7. Position 4 must carry the
    // link property and position 8 must not.
    e.ed->SetHyperlink(link);
    // Typing right after the link continues in the text before it.
    QTest::keyClicks(e.edit(), QStringLiteral(" now"));
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("go home now"));
    EXPECT_FALSE(FormatAt(e, 8).boolProperty(PvPropIsLink));
    EXPECT_TRUE(FormatAt(e, 4).boolProperty(PvPropIsLink));

    e.setCursor(7); // right after the link
    TPvQjHyperlinkInfoRec read;
    ASSERT_TRUE(e.ed->GetHyperlinkInfo(read));
    EXPECT_EQ(read.Text, QStringLiteral("home"));
    // Nothing is selected here, yet the whole link text is returned, because the caret touches the
    // end of the link.
    EXPECT_EQ(read.SelectionKind, 2);
    EXPECT_EQ(read.Target, QStringLiteral("https://example.org/"));
    EXPECT_EQ(read.LinkKind, 0);
    EXPECT_EQ(read.Properties.size(), 2);
    // Also works from the bare caret at 7 and clears the link while the text stays.
    e.ed->RemoveHyperlink();
    EXPECT_FALSE(FormatAt(e, 4).boolProperty(PvPropIsLink));
    e.setCursor(1);
    EXPECT_FALSE(e.ed->GetHyperlinkInfo(read));

    // Opening: web and mail through the shell, bookmarks in place, only plain files.
    UrlCatcher opened;
    // Schemes that must be refused are caught as well, so a wrongly opened link shows up as an
    // extra entry in urls instead of starting a program.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    pvtest::TempFolder dir;
    const QString doc = dir.file(QStringLiteral("notes.txt"));
    const QString script = dir.file(QStringLiteral("run.sh"));
    const QString entry = dir.file(QStringLiteral("app.desktop"));
    for (const QString& f : {doc, script, entry})
        pvtest::writeFile(f, "x");
    // Only run.sh is explicitly given the execute bit here; app.desktop has to be refused without
    // this call.
    QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    e.edit()->moveCursor(QTextCursor::End);
    e.ed->InsertBookmark(QStringLiteral("end"));
    struct Case {
        QString tag;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("pvttype=linkURL|href=https://example.org/"), true},
        {QStringLiteral("pvttype=linkEmail|href=mailto:a@example.org"), true},
        {QStringLiteral("pvttype=linkURL|href=javascript:alert(1)"), false},
        {QStringLiteral("pvttype=linkURL|href=ftp://example.org/"), false},
        {QStringLiteral("pvttype=linkFile|href=") + doc, true},
        {QStringLiteral("pvttype=linkFile|href=file://") + doc, true},
        {QStringLiteral("pvttype=linkFile|href=") + script, false},
        {QStringLiteral("pvttype=linkFile|href=") + entry, false},
        {QStringLiteral("pvttype=linkFile|href=") + dir.path(), false},
        {QStringLiteral("pvttype=linkFile|href=") + dir.file(QStringLiteral("none.txt")), false},
        {QStringLiteral("pvttype=linkBookmark|href=#end"), true},
        {QStringLiteral("pvttype=linkBookmark|href=#nowhere"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        // urls keeps growing over the cases, so each one is measured against the count just before
        // it.
        const qsizetype before = opened.urls.size();
        e.setCursor(0);
        EXPECT_EQ(e.ed->OpenLink(c.tag), c.opens);
        // A bookmark link only moves the caret, so the count must stay the same even when OpenLink
        // returns true.
        if (c.tag.contains(QLatin1String("linkBookmark")))
            EXPECT_EQ(opened.urls.size(), before);
        else
            EXPECT_EQ(opened.urls.size(), before + (c.opens ? 1 : 0));
    }
    e.setCursor(0);
    e.ed->OpenLink(QStringLiteral("pvttype=linkBookmark|href=#end"));
    // characterCount includes the final paragraph separator, so the last caret position would be
    // characterCount - 1. The jump must stop one position before that.
    EXPECT_EQ(e.cursor().position(), e.doc()->characterCount() - 2);
    // URL handlers apply to the whole application, so the schemes are released before the test
    // ends.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(Editing, EmoticonShortcutTypedAndBackspacedBack)
{
    pvtest::TempFolder dir;
    Engine e;
    auto emo = pv::makeIntf<TPvQjEmoticonInfo>();
    emo->SetId(4);
    emo->SetNames({QStringLiteral("smile")});
    emo->SetShortcut(QStringLiteral(":)"));
    emo->SetLocalFile(MakePicture(dir, QStringLiteral("smile.png"), 16, 16, "PNG"));
    QString inserted;
    e.ed->SetEmoticonAutoChange(true);
    // The shortcut lookup is wanted only after ")", the last character of ":)".
    e.ed->SetOnCheckEmoticonTrigger([](const QString& ch, bool& yes) { yes = ch == QLatin1String(")"); });
    e.ed->SetOnReplaceEmoticonShortcuts([&](const QString& text, bool& found, IPvQjEmoticonInfo*& out) {
        found = text.endsWith(QLatin1String(":)"));
        if (found) {
            out = emo.get();
            // The receiver gets a reference of its own, while emo keeps the one it holds.
            out->addRef();
        }
    });
    e.ed->SetOnEmoticonInserted([&](const QString& text, bool) { inserted = text; });
    QTest::keyClicks(e.edit(), QStringLiteral("hi :)"));
    // The callback reports all the text that was matched against, "hi :)", and not just the
    // shortcut.
    EXPECT_EQ(inserted, QStringLiteral("hi :)"));
    // The two characters of the shortcut become a single object character at position 3.
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("hi ") + QChar(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(FormatAt(e, 3).intProperty(PvPropItemKind), int(ikEmoticon));
    // Backspace right after the replacement brings the typed shortcut back instead of deleting the
    // picture.
    QTest::keyClick(e.edit(), Qt::Key_Backspace);
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("hi :)"));
    // The callbacks stay installed, so the switch alone must keep the second shortcut as text.
    e.ed->SetEmoticonAutoChange(false);
    QTest::keyClicks(e.edit(), QStringLiteral(" :)"));
    EXPECT_EQ(e.doc()->toPlainText(), QStringLiteral("hi :) :)"));
}

TEST(Editing, BookmarksReadMoreAndInsertions)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("intro"), false);
    e.ed->InsertReadMoreTag();
    e.ed->InsertText(QStringLiteral("rest"), false);
    // Inserting the tag again moves it rather than adding another. Had the first one stayed in
    // place, the selection below would be "intro" instead of "introrest".
    e.ed->InsertReadMoreTag();
    int markers = 0;
    for (QChar ch : e.doc()->toPlainText())
        markers += ch == QChar::ObjectReplacementCharacter;
    EXPECT_EQ(markers, 1);
    EXPECT_TRUE(e.ed->ReadMoreTagExists());
    e.ed->SelectTextBeforeReadMore();
    QString selected;
    e.ed->GetSelectedText(selected);
    EXPECT_EQ(selected, QStringLiteral("introrest"));
    EXPECT_FALSE(e.ed->ToggleReadMoreMarker()); // shown: now hidden
    EXPECT_TRUE(e.ed->ToggleReadMoreMarker());
    EXPECT_TRUE(e.ed->RemoveReadMoreTag());
    EXPECT_FALSE(e.ed->ReadMoreTagExists());
    EXPECT_FALSE(e.ed->RemoveReadMoreTag());

    // "b" is inserted first but further into the text, so the expected list "a", "b" does not
    // follow the order of insertion.
    e.setCursor(2);
    e.ed->InsertBookmark(QStringLiteral("b"));
    e.setCursor(0);
    e.ed->InsertBookmark(QStringLiteral("a"));
    QStringList names;
    e.ed->GetBookmarks(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    e.ed->RenameBookmark(QStringLiteral("b"), QStringLiteral("c"));
    e.ed->GoToBookmark(QStringLiteral("c"));
    QString current;
    ASSERT_TRUE(e.ed->GetCurrentBookmark(current));
    EXPECT_EQ(current, QStringLiteral("c"));
    e.ed->DeleteBookmark(QStringLiteral("a"));
    e.ed->GetBookmarks(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("c")});
    // Undoes only the deletion of "a", which leaves "a" and the renamed "c".
    e.ed->Undo();
    e.ed->GetBookmarks(names);
    EXPECT_EQ(names.size(), 2);

    Engine i;
    i.ed->InsertText(QStringLiteral("teh"), false);
    i.ed->AutoCorrectWord(QStringLiteral("the"), false);
    EXPECT_EQ(i.doc()->toPlainText(), QStringLiteral("the"));
    i.ed->InsertPageBreak();
    EXPECT_EQ(i.cursor().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    {
        // Paragraphs after the break, typed or inserted, start no new page of their own.
        Engine p;
        p.ed->InsertText(QStringLiteral("one"), false);
        p.ed->InsertPageBreak();
        QTest::keyClicks(p.edit(), QStringLiteral("two"));
        QTest::keyClick(p.edit(), Qt::Key_Return);
        QTest::keyClicks(p.edit(), QStringLiteral("three"));
        p.ed->InsertText(QStringLiteral("four"), true);
        p.ed->InsertLineBreak();
        // Fatal on failure, because the loop looks up blocks 0 to 4 by number. The fifth is the
        // empty paragraph made by InsertLineBreak, which also accounts for the trailing newline in
        // the plain text.
        ASSERT_EQ(p.doc()->blockCount(), 5);
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(p.doc()->findBlockByNumber(b).blockFormat().pageBreakPolicy(),
                      b == 1 ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto)
                << "paragraph " << b;
        EXPECT_EQ(p.doc()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour\n"));
    }
    i.ed->InsertHorizontalLine();
    // Block 0 holds "the", block 1 is the paragraph that starts the new page, and block 2 carries
    // the line.
    EXPECT_TRUE(i.doc()->findBlockByNumber(2).blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    i.ed->InsertDate();
    // The text depends on the day, so only its presence is checked.
    EXPECT_FALSE(i.cursor().block().text().isEmpty());
    const int blocks = i.doc()->blockCount();
    i.ed->InsertLineBreak();
    EXPECT_EQ(i.doc()->blockCount(), blocks + 1);
}

TEST(Editing, CaretEventsReportItemKindsAndLists)
{
    pvtest::TempFolder dir;
    Engine e;
    QList<int> kinds;
    TPvQjCaretStateRec caret;
    e.ed->SetOnCaretItemChange([&](std::uint8_t k) { kinds << k; });
    e.ed->SetOnCaretPositionChange([&](const TPvQjCaretStateRec& s) { caret = s; });
    e.ed->InsertText(QStringLiteral("word "), false);
    e.ed->InsertPicture(LocalPicture(MakePicture(dir, QStringLiteral("k.png"), 4, 4, "PNG")), false);
    struct Case {
        int anchor, pos, kind;
    };
    // The picture is the single character at position 5, after "word ". The cases select text
    // only, the picture only, and both together; the last places a bare caret.
    const Case cases[] = {{1, 3, 2}, {5, 6, 4}, {0, 6, 1}, {2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        e.setCursor(c.pos, c.anchor == c.pos ? -1 : c.anchor);
        // Stops the test before last() is called on an empty list.
        ASSERT_FALSE(kinds.isEmpty());
        EXPECT_EQ(kinds.last(), c.kind);
    }
    // Line and column count from one: the last case left the caret at position 2, reported as
    // column 3.
    EXPECT_EQ(caret.Line, 1);
    EXPECT_EQ(caret.Column, 3);
    EXPECT_EQ(caret.ListKind, 0);
    e.ed->ToggleNumbering();
    // Moves the caret off position 2 so that the position callback reports again, now from inside
    // a numbered paragraph.
    e.setCursor(1);
    EXPECT_EQ(caret.ListKind, 2);
    e.edit()->moveCursor(QTextCursor::End);
    e.ed->InsertTable(1, 1);
    EXPECT_EQ(kinds.last(), 6);
}

TEST(Editing, EngineCallsFromWorkersRunOnTheMainThread)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("from a worker"), false);
    QString text;
    std::thread worker([&] { e.ed->GetText(text); });
    // The main thread has to keep processing events until the worker's call has been served;
    // joining first would block the thread that runs it. The loop ends when text is filled, so the
    // document must not be empty.
    while (text.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // GetText ends the paragraph with a carriage return.
    EXPECT_EQ(text, QStringLiteral("from a worker\r"));
}

} // namespace

#include "EditingTest.moc"
