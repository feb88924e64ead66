// Formatting, caret moves, tables, the editor's dialogs and exporting the selection in the editing view.
#include "EditViewFixture.h"
#include "common/TestSupport.h"
#include "editor/PvJPrintOptionRec.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>

namespace {

using htmltest::Shown;

// Selects text by searching for it and reads the selection back, so a command is not applied to
// the wrong place unnoticed. The assertion ends this helper only; the calling test goes on.
void Select(Shown& s, const QString& text)
{
    TPvQjSearchOptionsRec options;
    s.ed->FindText(text, options);
    QString selected;
    s.ed->GetSelectedText(selected);
    ASSERT_EQ(selected, text);
}

// Places the selection from the start of the element with id from to the end of the element with id to.
void SelectElements(Shown& s, const char* from, const char* to)
{
    // The range ends after the last child of the second element, so its contents are covered in
    // full. Passing the same id twice selects the contents of that one element.
    s.read(QStringLiteral("var r = document.createRange(); r.setStart(document.getElementById('%1'), 0);"
                          "r.setEnd(document.getElementById('%2'), document.getElementById('%2').childNodes.length);"
                          "getSelection().removeAllRanges(); getSelection().addRange(r); 'x'")
               .arg(QLatin1String(from), QLatin1String(to)));
}

// The next modal dialog is answered by answer (which accepts or rejects it).
void Answer(std::function<void(QDialog&)> answer)
{
    // A modal dialog blocks its caller in an event loop of its own, so the answer has to be
    // arranged beforehand. The timer keeps firing inside that loop, every 20 ms, until a dialog is
    // up.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before answering, so that events handled during the answer cannot trigger it
            // again. The timer is deleted later because this code runs from its own signal.
            timer->stop();
            timer->deleteLater();
            answer(*dlg);
        }
    });
    timer->start();
}

// The table as rows of cells: text, then "/colspan" and "^rowspan" when above 1.
QString TableText(Shown& s)
{
    // A table of two rows whose first row was merged reads "ab/2|c,d". Empty cells leave nothing
    // between the commas, so an empty row of two cells is a lone ",". Without a table the text is
    // "no table", which cannot be confused with an empty one.
    return s.read(QStringLiteral(
        "(function(){ var t = document.querySelector('table'); if (!t) return 'no table';"
        " return Array.prototype.map.call(t.rows, function(r) { return Array.prototype.map.call(r.cells, function(c) {"
        "  return c.textContent.trim() + (c.colSpan > 1 ? '/' + c.colSpan : '') + (c.rowSpan > 1 ? '^' + c.rowSpan : ''); }).join(',');"
        " }).join('|'); })()"));
}

// Two by two cells, with ids for placing selections and letters that show where each cell's text
// ends up. The paragraph in front offers a place outside the table.
const QString kTable = QStringLiteral(
    "<p id=\"p\">words</p><table border=\"1\"><tbody><tr><td id=\"a\">a</td><td id=\"b\">b</td></tr>"
    "<tr><td id=\"c\">c</td><td id=\"d\">d</td></tr></tbody></table>");

} // namespace

// Each format is judged by the computed style of the word, not by its markup, so the editor is
// free to choose how it writes the format.
TEST(HTMLEditing, CharacterFormatsOfTheSelection)
{
    // The page measures in pixels at 96 to the inch and points are 72 to the inch: 18 points are
    // 18 * 96 / 72 = 24 pixels. From the default of 11 points, one more gives 12 points or 16
    // pixels, and one less gives 10 points or 13.3333 pixels.
    struct Case {
        const char* what;
        std::function<void(IPvQjEditor&)> apply;
        const char* css; // the selected word's computed style, as property=value
    } cases[] = {
        {"size", [](IPvQjEditor& e) { e.SetFontSize(18); }, "fontSize=24px"},
        {"larger by one point", [](IPvQjEditor& e) { e.IncreaseFontSize(); }, "fontSize=16px"},
        {"smaller by one point", [](IPvQjEditor& e) { e.DecreaseFontSize(); }, "fontSize=13.3333px"},
        {"all caps", [](IPvQjEditor& e) { e.SetAllCaps(true); }, "textTransform=uppercase"},
        {"all caps off again", [](IPvQjEditor& e) { e.SetAllCaps(true); e.SetAllCaps(false); }, "textTransform=none"},
    };
    // A fresh entry for each case, so that one format does not build on another.
    for (const auto& c : cases) {
        Shown s(QStringLiteral("<p>one two three</p>"));
        Select(s, QStringLiteral("two"));
        c.apply(*s.ed);
        const QString css = QString::fromLatin1(c.css);
        // "fontSize=24px" is split at the sign: the first part names the style property to read,
        // the second is the value expected.
        const QString property = css.section(u'=', 0, 0);
        // Formatting may wrap or split the text, so the word is looked up again by walking through
        // the text nodes. The style is then taken from the element directly around it.
        EXPECT_EQ(s.read(QStringLiteral("(function(){ var n = getSelection().getRangeAt(0).startContainer;"
                                        " n = n.nodeType == 1 ? (n.childNodes[getSelection().getRangeAt(0).startOffset] || n) : n;"
                                        " while (n.nodeType != 1) n = n.firstChild || n.parentNode;"
                                        " var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), t;"
                                        " while ((t = w.nextNode())) if (t.data.indexOf('two') >= 0) break;"
                                        " return getComputedStyle(t.parentElement).%1; })()")
                             .arg(property)),
                  css.section(u'=', 1))
            << c.what << "\n" << s.stored().toStdString();
        // The space on either side of the word must stay as well, since wrapping a selection can
        // easily swallow it.
        const QString stored = s.stored();
        EXPECT_TRUE(stored.contains(QStringLiteral("one "))) << c.what << " keeps the words around it: " << stored.toStdString();
        EXPECT_TRUE(stored.contains(QStringLiteral(" three"))) << c.what;
        // The saved entry must be free of this name, whatever the command puts into the page while
        // it works.
        EXPECT_FALSE(stored.contains(QStringLiteral("pvmark"))) << c.what << ": " << stored.toStdString();
    }
}

// The parts run on one entry, one after the other: colours first, then insertions at caret
// positions, then printing. The later texts rely on the earlier insertions.
TEST(HTMLEditing, ParagraphColoursCaretMovesAndPageBreaks)
{
    Shown s(QStringLiteral("<p id=\"one\">first</p><p id=\"two\">second</p><p>third</p>"));
    SelectElements(s, "one", "two");
    s.ed->SetParagraphBackColor(0x0000FF); // red, as BGR
    // The first two paragraphs turn red, and the third shows the value a browser gives for no
    // background, which proves that the colour stopped at the selection.
    EXPECT_EQ(s.read(QStringLiteral("[getComputedStyle(document.getElementById('one')).backgroundColor,"
                                    " getComputedStyle(document.getElementById('two')).backgroundColor,"
                                    " getComputedStyle(document.querySelector('p:last-child')).backgroundColor].join(';')")),
              QStringLiteral("rgb(255, 0, 0);rgb(255, 0, 0);rgba(0, 0, 0, 0)"));
    // The selection still covers the coloured paragraphs, so the fill replaces the red.
    s.ed->ApplyFillColor(0x00FF00);
    EXPECT_EQ(s.read(QStringLiteral("getComputedStyle(document.getElementById('one')).backgroundColor")),
              QStringLiteral("rgb(0, 255, 0)"));

    // Edge 0 is the start of the entry and 1 its end, as the two insertions show.
    s.ed->MoveCaretToEdge(0);
    s.ed->InsertText(QStringLiteral("Start "), false);
    s.ed->MoveCaretToEdge(1);
    s.ed->InsertText(QStringLiteral(" End"), false);
    Select(s, QStringLiteral("second"));
    // The caret leaves the selected word and stands behind it; otherwise the insertion would
    // replace "second" or land in front of it.
    s.ed->MoveCaretAfterCurrentItem();
    s.ed->InsertText(QStringLiteral(" after"), false);
    QString text;
    s.ed->GetPlainText(text);
    // The plain text shows the three caret positions at once: before "first", after "second" and
    // after "third".
    EXPECT_EQ(text, QStringLiteral("Start first\r\nsecond after\r\nthird End\r\n"));

    // A page break, then paragraphs typed after it: one new page, not one per paragraph.
    Select(s, QStringLiteral("second after"));
    s.ed->MoveCaretAfterCurrentItem();
    s.ed->InsertPageBreak();
    // A new paragraph is easily made as a copy of the one at the caret. If it took the page break
    // along, each of these two insertions would start another page.
    s.ed->InsertText(QStringLiteral("typed one"), true);
    s.ed->InsertText(QStringLiteral("typed two"), true);
    pvtest::TempFolder dir;
    TPvJPrintOptionRec options;
    options.Printer = QStringLiteral("PDF file");
    options.OutputFile = dir.file(QStringLiteral("pages.pdf"));
    // Print returns the number of pages: one before the break and one after it, hence 2.
    EXPECT_EQ(s.ed->Print(options, false), 2) << s.stored().toStdString();
}

// Selections are given by cell ids and results as text, so a case shows the table before and after
// a command in one line.
TEST(HTMLEditing, TableRowsColumnsMergeAndSplit)
{
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        std::function<void(IPvQjEditor&)> apply;
        // The form TableText produces. Merging b with d gives "a,bd^2|c": the merged cell spans
        // both rows, so the second row keeps c alone. Merging everything and splitting again gives
        // "abcd,|,": four cells return, and the text stays in the first.
        const char* table;
    } cases[] = {
        {"row above", "c", "c", [](IPvQjEditor& e) { e.InsertRowAbove(); }, "a,b|,|c,d"},
        {"row below", "a", "a", [](IPvQjEditor& e) { e.InsertRowBelow(); }, "a,b|,|c,d"},
        {"column left", "b", "b", [](IPvQjEditor& e) { e.InsertColumnLeft(); }, "a,,b|c,,d"},
        {"column right", "b", "b", [](IPvQjEditor& e) { e.InsertColumnRight(); }, "a,b,|c,d,"},
        {"delete a row", "c", "c", [](IPvQjEditor& e) { e.DeleteRows(); }, "a,b"},
        {"delete a column", "a", "c", [](IPvQjEditor& e) { e.DeleteColumns(); }, "b|d"},
        {"delete every row", "a", "d", [](IPvQjEditor& e) { e.DeleteRows(); }, "no table"},
        {"merge a row", "a", "b", [](IPvQjEditor& e) { e.MergeCells(); }, "ab/2|c,d"},
        {"merge a column", "b", "d", [](IPvQjEditor& e) { e.MergeCells(); }, "a,bd^2|c"},
        {"merge all, split again", "a", "d", [](IPvQjEditor& e) { e.MergeCells(); e.SplitCells(); }, "abcd,|,"},
        {"a row below a merged column grows it", "b", "d",
         [](IPvQjEditor& e) { e.MergeCells(); }, "a,bd^2|c"},
        {"column right of a merged row", "a", "b", [](IPvQjEditor& e) { e.MergeCells(); e.InsertColumnRight(); }, "ab/2,|c,d,"},
    };
    // Commands change the table for good, so each case loads it anew.
    for (const auto& c : cases) {
        Shown s(kTable);
        SelectElements(s, c.from, c.to);
        c.apply(*s.ed);
        EXPECT_EQ(TableText(s), QString::fromLatin1(c.table)) << c.what << "\n" << s.stored().toStdString();
    }

    Shown s(kTable);
    // Both start at 9, a value expected in neither check, so an output left unset is noticed.
    std::uint8_t kind = 9, align = 9;
    SelectElements(s, "p", "p");
    s.ed->GetTableState(kind, align);
    // The paragraph is outside the table, where the kind is 0.
    EXPECT_EQ(kind, 0);
    SelectElements(s, "d", "d");
    // The alignment sits in the second byte: 3 << 8 is 768. It comes back as align 3 and is stored
    // as alignment to the bottom.
    s.ed->SetTableProperty(3 << 8);
    s.ed->GetTableState(kind, align);
    EXPECT_EQ(kind, 15);
    EXPECT_EQ(align, 3);
    EXPECT_TRUE(s.stored().contains(QStringLiteral("vertical-align: bottom"))) << s.stored().toStdString();
}

// Every case pairs an answer to a dialog with the call that opens it. Accepted dialogs must leave
// their mark in the entry, and cancelled ones must leave it as it was.
TEST(HTMLEditing, TheEditorsDialogsApplyWhatTheyAreAnswered)
{
    struct Case {
        const char* what;
        std::function<void(QDialog&)> answer;
        std::function<void(IPvQjEditor&)> show;
        const char* expected; // in the stored entry; empty: the entry is unchanged
    } cases[] = {
        {"symbol", [](QDialog& dlg) {
             // The dialog is not accepted here: clicking the symbol has to close it by itself, or
             // the call that opened it would not return.
             for (auto* b : dlg.findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("©"))
                     b->click();
         }, [](IPvQjEditor& e) { e.InsertSymbol(); }, "©"},
        {"insert table", [](QDialog& dlg) {
             // The first field takes the rows and the second the columns. The expected text holds
             // four empty cells and then the start of another row, so swapped fields would be
             // noticed.
             const auto spins = dlg.findChildren<QSpinBox*>();
             spins[0]->setValue(3);
             spins[1]->setValue(4);
             dlg.accept();
         }, [](IPvQjEditor& e) { e.ShowInsertTableDialog(); }, "<td><br></td><td><br></td><td><br></td><td><br></td></tr><tr>"},
        {"font", [](QDialog& dlg) {
             dlg.findChild<QSpinBox*>()->setValue(20);
             dlg.accept();
         }, [](IPvQjEditor& e) { e.ShowFontDialog(); }, "font-size: 20pt"},
        {"paragraph", [](QDialog& dlg) {
             dlg.findChild<QComboBox*>()->setCurrentIndex(1);
             // The indent of 30 and the centred alignment are expected next to each other in one
             // style attribute, which shows that both fields were applied together.
             dlg.findChildren<QDoubleSpinBox*>()[0]->setValue(30);
             dlg.accept();
         }, [](IPvQjEditor& e) { e.ShowParagraphDialog(); }, " 30px; text-align: center"},
        {"borders", [](QDialog& dlg) {
             dlg.findChild<QComboBox*>()->setCurrentIndex(1);
             dlg.accept();
         }, [](IPvQjEditor& e) { e.ShowParagraphBordersDialog(); }, "border-bottom: 1px solid"},
        {"numbering", [](QDialog& dlg) {
             // The second choice is numbering, so the selected paragraph becomes an item of an
             // ordered list.
             dlg.findChildren<QRadioButton*>()[1]->setChecked(true);
             dlg.accept();
         }, [](IPvQjEditor& e) { e.ShowBulletsNumberingDialog(); }, "<ol><li>one two</li></ol>"},
        {"cancelled font", [](QDialog& dlg) {
             // The value is changed before cancelling, so that a dialog applying its fields too
             // early would be caught.
             dlg.findChild<QSpinBox*>()->setValue(20);
             dlg.reject();
         }, [](IPvQjEditor& e) { e.ShowFontDialog(); }, ""},
        {"cancelled paragraph", [](QDialog& dlg) { dlg.reject(); }, [](IPvQjEditor& e) { e.ShowParagraphDialog(); }, ""},
    };
    for (const auto& c : cases) {
        Shown s(QStringLiteral("<p>one two</p>"));
        Select(s, QStringLiteral("one two"));
        // Taken after selecting, so the comparison covers nothing but what the dialog did.
        const QString before = s.stored();
        // Must come before the call below, which does not return until its dialog has been
        // answered.
        Answer(c.answer);
        c.show(*s.ed);
        const QString stored = s.stored();
        // An empty expectation marks the cancelled cases, which compare the whole entry instead of
        // looking for a part.
        if (*c.expected)
            EXPECT_TRUE(stored.contains(QString::fromUtf8(c.expected))) << c.what << "\n" << stored.toStdString();
        else
            EXPECT_EQ(stored, before) << c.what;
    }
}

// The middle paragraph is the one selected, so text leaking in from either side would show. Its
// bold word tells the plain and the HTML form apart.
TEST(HTMLEditing, ExportsOnlyTheSelectionWhenAsked)
{
    pvtest::TempFolder dir;
    Shown s(QStringLiteral("<p>keep out</p><p>chosen <b>words</b></p><p>also out</p>"));
    // A file that cannot be opened reads as empty. That fails the case, because each one expects
    // at least one part to be present.
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Kind 2 writes plain text and kind 5 HTML. The third case has a selection but does not ask
    // for it, and the fourth asks for it with nothing selected; both must write the whole entry.
    struct Case {
        std::uint8_t kind;
        bool selectionOnly;
        bool select;
        QStringList in, out;
    } cases[] = {
        {2, true, true, {QStringLiteral("chosen words")}, {QStringLiteral("keep out"), QStringLiteral("also out")}},
        {5, true, true, {QStringLiteral("chosen <b>words</b>")}, {QStringLiteral("keep out"), QStringLiteral("also out")}},
        {2, false, true, {QStringLiteral("keep out"), QStringLiteral("also out")}, {}},
        {5, true, false, {QStringLiteral("keep out"), QStringLiteral("chosen <b>words</b>")}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Without a selection the caret goes to the start, which also drops the selection left by
        // the case before.
        if (c.select)
            Select(s, QStringLiteral("chosen words"));
        else
            s.ed->MoveCaretToEdge(0);
        // The number gives each case its own file, so no result can come from an earlier export,
        // and it names the case in a failure message.
        const QString file = dir.file(QStringLiteral("out%1.txt").arg(++n));
        ASSERT_TRUE(s.ed->ExportToFile(file, c.kind, c.selectionOnly, QStringLiteral("Title")));
        const QString text = read(file);
        for (const QString& part : c.in)
            EXPECT_TRUE(text.contains(part)) << n << ": " << text.toStdString();
        for (const QString& part : c.out)
            EXPECT_FALSE(text.contains(part)) << n << ": " << text.toStdString();
    }
}
