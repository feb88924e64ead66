// The editor view's right-click popup (table, spelling items), its keys and the spelling underline,
// driven on a real window over a real database.
#include "EditorWindowFixture.h"

#include "editor/PvQjSpelling.h"
#include "editor/frmPvQjDlgSpellCheck.h"
#include "../editor/ArticlePictureFixture.h"

#include <QImageReader>

#include <QTextBlock>
#include <QTextLayout>

namespace {

using edwintest::EditorSpelling;
using edwintest::RichTextEditorWindow;

// Clicks at the caret rectangle of a document position. cursorRect gives viewport coordinates, so
// the events go to the viewport and not to the view itself. Events are processed before returning,
// so that callers can pick up the popup at once through activePopupWidget.
void RightClick(QTextEdit* view, int position)
{
    QTextCursor c(view->document());
    c.setPosition(position);
    const QPoint at = view->cursorRect(c).center() + QPoint(1, 0);
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    QApplication::processEvents();
}

QAction* PopupAction(QMenu* menu, const QString& name)
{
    return menu->findChild<QAction*>(name) ? menu->findChild<QAction*>(name) : nullptr;
}

// Compares the word's own range with the ranges marked in the paragraph: in "Teh boat sailed",
// "boat" is looked for as start 4, length 4. Only the first occurrence is looked up and case
// counts, so a tested word should occur once in its paragraph.
bool Underlined(const QTextBlock& block, const QString& word)
{
    const std::pair<int, int> range{int(block.text().indexOf(word)), int(word.size())};
    return TPvQjSpellMarks::Of(block.document())->Misspelt(block).contains(range);
}

TEST_F(RichTextEditorWindow, TableRowsAndColumnsAreAddedAndDeletedFromThePopup)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    QTest::keyClicks(view, "Before");
    form->Task()->InsertTable(2, 2);
    QTextTable* table = nullptr;
    // The task hands back no table pointer, so the table is found among the child frames of the
    // root frame. The cast gives null for a frame that is not a table, and the loop then goes on.
    for (QTextFrame* f : view->document()->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(f)))
            break;
    ASSERT_NE(table, nullptr);

    // Outside the table its commands are there but disabled.
    RightClick(view, 1);
    QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "a right-click opens the popup";
    EXPECT_FALSE(popup->findChild<QMenu*>("pmTableInsert")->isEnabled());
    popup->close();

    RightClick(view, table->cellAt(0, 0).firstPosition());
    // The earlier popup was closed, so its pointer is replaced before the enabled state is read
    // again.
    popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->findChild<QMenu*>("pmTableInsert")->isEnabled());
    popup->close();
    struct Step {
        const char* action;
        int rows, columns;
    };
    // The steps build on one another and on the 2 by 2 table from above: two new rows give 4 by 2,
    // two new columns 4 by 4, and the two deletions 3 by 3. Moving or dropping a step changes the
    // sizes expected after it.
    for (const Step& step : {Step{"acPopupRowBelow", 3, 2}, Step{"acPopupRowAbove", 4, 2},
                             Step{"acPopupInsertColRight", 4, 3}, Step{"acPopupInsertColLeft", 4, 4},
                             Step{"acPopupDeleteRow", 3, 4}, Step{"acPopupDeleteColumn", 3, 3}}) {
        // The command is triggered through the form while no popup is open, so this checks the
        // action and not the menu's layout.
        form->Action(step.action)->trigger();
        EXPECT_EQ(table->rows(), step.rows) << step.action;
        EXPECT_EQ(table->columns(), step.columns) << step.action;
    }
}

TEST_F(RichTextEditorWindow, KeysFormatAndUndoTheTypedText)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    QTest::keyClicks(view, "strong");
    // Selecting everything first makes each format key below act on the whole typed word.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // A cursor's charFormat describes the character before it, so position 3 in "strong" reads the
    // "r", well inside the formatted text.
    auto formatAt = [view](int position) {
        QTextCursor c(view->document());
        c.setPosition(position);
        return c.charFormat();
    };
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(formatAt(3).fontWeight(), QFont::Bold) << "Ctrl+B";
    QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(formatAt(3).fontItalic()) << "Ctrl+I";
    QTest::keyClick(view, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(formatAt(3).fontUnderline()) << "Ctrl+U";
    // Turning bold off is the last edit before the undo, so Ctrl+Z has to bring bold back and
    // Ctrl+Y has to take it away again.
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_NE(formatAt(3).fontWeight(), QFont::Bold) << "Ctrl+B again";
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(formatAt(3).fontWeight(), QFont::Bold) << "Ctrl+Z";
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NE(formatAt(3).fontWeight(), QFont::Bold) << "Ctrl+Y";
}

// Sends each value through the spin box, a save and the task's properties. A QSpinBox clamps what
// lies outside its range, so the equality also shows that the range reaches from -140 to 1000.
TEST_F(RichTextEditorWindow, TemperatureKeepsEveryStoredValue)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText("Heat");
    auto* box = form->findChild<QSpinBox*>("seTemperature");
    for (int value : {104, -140, 1000}) {
        box->setValue(value);
        ASSERT_TRUE(form->SaveArticle());
        // The properties are fetched afresh after every save, so a value from the round before
        // cannot satisfy the check.
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        EXPECT_EQ(p->GetTemperature(), value);
    }
}

TEST_F(RichTextEditorWindow, PictureToolsResizeAndAlignThePictureAndRefuseOneTooLarge)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    pvtest::TempFolder folder;
    form->InsertPicture(edtest::WritePicture(folder.path() + "/wide.png", 1600, 1200, "PNG"));
    // The caret on the picture: the context tab shows.
    auto hasImage = [view] { return view->toHtml().contains("<img"); };
    // The picture may arrive in the text after InsertPicture has returned, so the test runs events
    // until the HTML holds an image, for ten seconds at most.
    ASSERT_TRUE(edtest::ProcessEventsUntil(hasImage, 10000)) << messages.join("|").toStdString();
    QTextCursor c(view->document());
    // A probe at i + 1 describes character i, because charFormat looks backwards. characterCount
    // includes the final paragraph separator, so the loop bound keeps i + 1 a valid cursor
    // position.
    for (int i = 0; i + 1 < view->document()->characterCount(); ++i) {
        QTextCursor probe(view->document());
        probe.setPosition(i + 1);
        if (probe.charFormat().isImageFormat()) {
            c.setPosition(i);
            // Keeping the anchor at i selects exactly the one character that stands for the
            // picture.
            c.setPosition(i + 1, QTextCursor::KeepAnchor);
            break;
        }
    }
    view->setTextCursor(c);
    QApplication::processEvents();
    ASSERT_TRUE(form->Bar()->isContextVisible("Picture Tools")) << int(form->CommandState().CaretItem());
    // Reads the width from the task's selected picture. With no picture selected it gives -1,
    // which fails the comparisons below instead of passing as a size.
    auto pictureWidth = [form] {
        TPvQjArticlePictureRec p;
        return form->Task()->GetSelectedPicture(p) ? p.Info.Width : -1;
    };
    form->Action("dxblbSmallPicture")->trigger();
    const int small = pictureWidth();
    form->Action("dxblbLargePicture")->trigger();
    const int large = pictureWidth();
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small);
    // The menu is never opened here: emitting aboutToShow stands in for that, and the check mark
    // and the size text are read only afterwards.
    emit form->ResizeMenu()->aboutToShow();
    EXPECT_TRUE(form->Action("dxblbLargePicture")->isChecked());
    EXPECT_EQ(form->ResizeMenu()->actions().value(0)->text(), QString("Dimensions: %1 x %2").arg(large).arg(
        [form] { TPvQjArticlePictureRec p; form->Task()->GetSelectedPicture(p); return p.Info.Height; }()));

    // A picture whose full size would not fit in memory: told, nothing changed.
    const int limit = QImageReader::allocationLimit();
    // The limit counts megabytes. At four bytes a pixel, 1600 by 1200 needs 7,680,000 bytes, far
    // above one megabyte, so loading at full size is refused. The limit holds for the whole
    // process and is put back right after the command, before a check can end the test.
    QImageReader::setAllocationLimit(1);
    form->Action("dxblbOriginalPicture")->trigger();
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(pictureWidth(), large);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("too large")) << messages[0].toStdString();
    // The same command now succeeds, which shows that the limit alone caused the refusal and that
    // the picture's full size was not lost by the earlier resizing.
    form->Action("dxblbOriginalPicture")->trigger();
    EXPECT_EQ(pictureWidth(), 1600);

    form->Action("acPictureAlignRight")->trigger();
    TPvQjArticlePictureRec p;
    ASSERT_TRUE(form->Task()->GetSelectedPicture(p));
    bool right = false;
    // The picture may carry other properties in any order, so one align entry with the value
    // "right" is enough.
    for (const auto& a : p.Info.Properties)
        right = right || (a.Name == "align" && a.Value == "right");
    EXPECT_TRUE(right);
}

TEST_F(EditorSpelling, MisspeltWordIsUnderlinedAndCorrectedFromThePopup)
{
    ASSERT_TRUE(TPvQjSpeller::Instance().IsAvailable()) << "hunspell-en-us is installed by scripts/setup";
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    auto* marks = TPvQjSpellMarks::Of(view->document());
    ASSERT_NE(marks, nullptr);
    // Waits until the check started for the new entry is over, so that the underline tested below
    // comes from the typing.
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return !marks->IsChecking(); }, 10000));
    QTest::keyClicks(view, "Teh boat sailed");
    const QTextBlock block = view->document()->firstBlock();
    EXPECT_TRUE(Underlined(block, "Teh")) << "checked as typed";
    EXPECT_FALSE(Underlined(block, "boat"));

    RightClick(view, 1);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QAction* first = popup->actions().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "dxblbSpellSuggestions");
    // findChild sees only actions owned by the popup. An action owned by the form and merely added
    // to the popup is found through the popup's action list, so either form is accepted.
    EXPECT_TRUE(popup->findChild<QAction*>("dxblbIgnoreAllMissSpelled") ||
                popup->actions().contains(form->findChild<QAction*>("dxblbIgnoreAllMissSpelled")));
    // The expected text is built from the suggestion offered, so the test does not depend on which
    // word the dictionary ranks first. The text is copied before the trigger changes the document.
    const QString suggestion = first->text();
    popup->close();
    // The action is triggered after the popup has closed, so closing must not destroy the popup's
    // actions.
    first->trigger();
    EXPECT_EQ(view->document()->firstBlock().text(), suggestion + " boat sailed");
}

TEST_F(EditorSpelling, IgnoreAllAndAddToDictionaryKeepTheWordAndSayWhenTheListCannotBeWritten)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    QTest::keyClicks(view, "Zorblat and Quxxle");
    auto* marks = TPvQjSpellMarks::Of(view->document());
    ASSERT_NE(marks, nullptr);

    // Builds the popup without a mouse click, for the word at the caret. Typing has left the caret
    // at the end, so the word meant is "Quxxle".
    form->ContextPopup(0); // caret after "Quxxle"
    form->findChild<QAction*>("dxblbIgnoreAllMissSpelled")->trigger();
    // Ignoring a word changes the verdict on text that was already checked, so checking is
    // completed before the marks are read. "Zorblat" must stay marked, since only the one word was
    // ignored.
    marks->FinishChecking();
    EXPECT_FALSE(Underlined(view->document()->firstBlock(), "Quxxle"));
    EXPECT_TRUE(Underlined(view->document()->firstBlock(), "Zorblat"));

    QTextCursor c(view->document());
    // Position 2 lies inside "Zorblat", which makes it the word the next popup works on.
    c.setPosition(2);
    view->setTextCursor(c);
    form->ContextPopup(0);
    form->findChild<QAction*>("dxblbAddTopDict")->trigger();
    QFile list(words.path() + "/UserDictionary.dic");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The exact content shows one word to a line, and also that "Quxxle", which was only ignored,
    // did not reach the file.
    EXPECT_EQ(list.readAll(), "Zorblat\n");
    EXPECT_TRUE(messages.isEmpty());

    // A list in a place that cannot be written: told, and the word stays ignored.
    TPvQjSpeller::SetInstance(std::make_unique<TPvQjSpeller>(TPvQjSpeller::DefaultDictionaryBase(), QString(),
                                                             list.fileName() + "/nested/UserDictionary.dic"));
    // The new speller's path uses the existing UserDictionary.dic file as if it were a folder, so
    // the list cannot be created there, whatever rights the user has.
    QString error;
    EXPECT_FALSE(TPvQjSpeller::Instance().AddToDictionary("Plorp", &error));
    EXPECT_TRUE(error.contains("Plorp")) << error.toStdString();
    EXPECT_TRUE(TPvQjSpeller::Instance().IsCorrect("Plorp"));
}

TEST_F(EditorSpelling, SpellCheckSaysWhenTheDictionaryIsMissingAndTheEditorStaysUsable)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    // The speller is replaced while the window is already open, with a base path that has no
    // dictionary, so the open editor has to cope with the change.
    TPvQjSpeller::SetInstance(std::make_unique<TPvQjSpeller>(words.path() + "/none", QString(), QString()));
    QTest::keyClicks(view, "Teh");
    form->Action("acSpellCheck")->trigger();
    // One message in all: typing the word and running the command must not each bring up their
    // own.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("dictionary is not installed")) << messages[0].toStdString();
    QTest::keyClicks(view, " boat");
    EXPECT_EQ(view->toPlainText(), "Teh boat");
}

TEST_F(EditorSpelling, SpellCheckDialogWalksTheMisspeltWordsFromTheCaretAndWrapsOnce)
{
    QTextDocument doc;
    // The two misspellings start at 0 and 13, and the caret at 10 lies between them, so the walk
    // has to wrap to reach the first.
    doc.setPlainText("Teh boat met teh sea and a whale");
    // From the caret in "met": the first stop is the second "teh", then "Teh" after wrapping.
    TfrmPvQjDlgSpellCheck dialog(nullptr, &doc, 10, {});
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(dialog.CurrentWord(), "teh");
    EXPECT_EQ(dialog.edChangeTo->text(), dialog.lbSuggestions->item(0)->text());
    // Overwrites the suggestion filled in beforehand, so the result does not depend on the
    // dictionary. The button replaces the word and also moves on, which is why FindNext is not
    // called again.
    dialog.edChangeTo->setText("the");
    dialog.btnChange->click();
    EXPECT_EQ(doc.toPlainText(), "Teh boat met the sea and a whale");
    EXPECT_EQ(dialog.CurrentWord(), "Teh") << "wrapped to the top";
    // "Teh" is the last word left, so ignoring it ends the walk with a message instead of starting
    // a second round. The ignored word is then known to the shared speller and not just to the
    // dialog.
    dialog.btnIgnoreAll->click();
    EXPECT_TRUE(TPvQjSpeller::Instance().IsCorrect("Teh"));
    EXPECT_EQ(messages, QStringList{"The spelling check is complete."});

    TfrmPvQjDlgThesaurus lookUp(nullptr, "happy");
    EXPECT_GT(lookUp.lbMeanings->count(), 0);
    EXPECT_GT(lookUp.lbSynonyms->count(), 0);
    // Nothing was clicked, so the dialog has to choose a word by itself when it opens.
    EXPECT_FALSE(lookUp.ChosenWord().isEmpty());
}

TEST(SpellWords, WordsOfAParagraph)
{
    // Each case fixes one rule: an apostrophe stays inside its word, mail and web addresses are
    // left out whole, words containing digits are skipped, and accented letters count as letters.
    struct Case {
        const char* text;
        QStringList words;
    } cases[] = {
        {"Teh boat's sail", {"Teh", "boat's", "sail"}},
        {"mail me at a@b.org or see www.example.com", {"mail", "me", "at", "or", "see"}},
        {"route 66 and r2d2", {"route", "and"}},
        {"naïve café", {"naïve", "café"}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList got;
        // Start and length count QString characters, not UTF-8 bytes: "café" in the last case is
        // start 6, length 4, although it takes five bytes in the source text.
        for (const auto& [start, length] : PvQjSpellWords(text))
            got << text.mid(start, length);
        EXPECT_EQ(got, c.words) << c.text;
    }
}

} // namespace
