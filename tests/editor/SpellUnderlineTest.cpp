// Misspelt words underlined over the shown text with the real en-US dictionary: the document, its
// layout, undo stack and saved bytes never see the underline.
#include "EditorTestSupport.h"
#include "SpellUnderlineSupport.h"

#include "editor/PvQjSpelling.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace edtest;

namespace {

using Ranges = QList<std::pair<int, int>>;

// Gives a test its own process-wide speller, and helpers to load paragraphs, reach the marks of a
// document and fetch a paragraph by number. Tests compare the marks with the pixels painted for
// them.
class SpellUnderline : public ::testing::Test {
protected:
    void SetUp() override
    {
        // googletest builds a new fixture for each test, so the user dictionary sits in a fresh
        // folder and a word added by one test is unknown to the next.
        TPvQjSpeller::SetInstance(std::make_unique<TPvQjSpeller>(TPvQjSpeller::DefaultDictionaryBase(), QString(),
                                                                 words.file("UserDictionary.dic")));
        // A fatal failure in SetUp keeps the test body from running, so a missing dictionary is
        // reported here and not as a row of wrong marks.
        ASSERT_TRUE(TPvQjSpeller::Instance().IsAvailable()) << "hunspell-en-us is installed by scripts/setup";
    }
    // TearDown runs before the fixture's members are destroyed, so the speller is replaced while
    // the folder with its user words still exists.
    void TearDown() override { TPvQjSpeller::SetInstance(nullptr); }

    // The engine with paragraphs loaded as stored content, as an entry is opened.
    void Load(Engine& e, const QStringList& paragraphs)
    {
        QTextDocument aside;
        // setPlainText starts a block at each newline, so the index of a string in paragraphs is
        // also the number to pass to Block.
        aside.setPlainText(paragraphs.join(QLatin1Char('\n')));
        e.load(ContentWithBodies(&aside));
    }
    TPvQjSpellMarks& Marks(Engine& e)
    {
        // Call this only for a document loaded for editing: after a read-only load Of gives null,
        // as the last test expects.
        TPvQjSpellMarks* marks = TPvQjSpellMarks::Of(e.doc());
        EXPECT_NE(marks, nullptr);
        return *marks;
    }
    QTextBlock Block(Engine& e, int number) { return e.doc()->findBlockByNumber(number); }

    pvtest::TempFolder words;
};

// Red pixels of the viewport in the band under the word at position..position+length.
int RedUnder(QTextEdit* view, int position, int length)
{
    // A separate cursor on the same document measures the word without moving the caret or
    // selection of the view. The word must stand on one line: if it wrapped, its end would lie
    // left of its start and no pixel would be counted.
    QTextCursor c(view->document());
    c.setPosition(position);
    const QRect start = view->cursorRect(c);
    c.setPosition(position + length);
    return RedPixelsUnder(view->viewport(), start, view->cursorRect(c));
}

TEST_F(SpellUnderline, CheckingLeavesTheDocumentItsLayoutUndoAndSavedBytesAlone)
{
    Engine e;
    Load(e, {"Teh boat met Zorblat", "a calm sea", "Quxxle again"});
    int modifiedEvents = 0;
    e.ed->SetOnModified([&](QObject*, int) { ++modifiedEvents; });
    // The saved bytes and undo steps are taken after loading and before checking, so a later
    // difference can only come from the checking and painting in between.
    const QByteArray before = e.save();
    const int undoSteps = e.doc()->availableUndoSteps();
    QSignalSpy changes(e.doc(), &QTextDocument::contentsChange);

    Marks(e).FinishChecking();
    e.edit()->viewport()->repaint();
    QApplication::processEvents();

    // Ranges are start and length within the paragraph: Teh is 0 and 3, and Zorblat follows "Teh
    // boat met ", 13 characters, so it is 13 and 7.
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 0)), (Ranges{{0, 3}, {13, 7}}));
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 1)), Ranges{});
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 2)), (Ranges{{0, 6}}));
    EXPECT_EQ(changes.count(), 0) << "marking a word changes nothing Qt has to lay out again";
    // Formats laid over a block would show up in its layout, so empty lists prove that the marks
    // are kept elsewhere.
    for (QTextBlock b = e.doc()->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty()) << "paragraph " << b.blockNumber();
    EXPECT_EQ(e.doc()->availableUndoSteps(), undoSteps);
    EXPECT_FALSE(e.doc()->isModified());
    EXPECT_FALSE(e.ed->IsModified());
    EXPECT_EQ(modifiedEvents, 0);
    EXPECT_EQ(e.save(), before);
}

TEST_F(SpellUnderline, UnderlineIsPaintedUnderTheMisspeltWordWhereverItIsShown)
{
    struct Case {
        const char* where;
        bool scrolls;
        std::function<int(Engine&)> place; // puts "Zorblat boat" somewhere, returns its position
    } cases[] = {
        {"first paragraph", false, [](Engine& e) {
             QTextCursor c(e.doc());
             c.insertText("Zorblat boat");
             return 0;
         }},
        {"table cell", false, [](Engine& e) {
             QTextCursor c(e.doc());
             c.insertText("The table:");
             QTextTable* t = c.insertTable(2, 2);
             QTextCursor cell = t->cellAt(1, 1).firstCursorPosition();
             // The position is taken before the insert, because insertText moves the cursor behind
             // the text and would leave it 12 characters too far.
             const int at = cell.position();
             cell.insertText("Zorblat boat");
             return at;
         }},
        {"scrolled far down", true, [](Engine& e) {
             QTextCursor c(e.doc());
             for (int i = 0; i < 120; ++i)
                 c.insertText("The boat sailed on.\n");
             const int at = c.position();
             c.insertText("Zorblat boat");
             // The word has to be scrolled into view: RedPixelsUnder skips points outside the
             // grabbed picture, so a word off screen would count 0.
             e.edit()->setTextCursor(c);
             e.edit()->ensureCursorVisible();
             return at;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.where);
        Engine e;
        const int at = test.place(e);
        // Makes sure the case is what it claims: the 120 lines really scroll the view, and the two
        // short texts don't.
        EXPECT_EQ(e.edit()->verticalScrollBar()->value() > 0, test.scrolls);
        EXPECT_GT(RedUnder(e.edit(), at, 7), 3) << "under Zorblat";
        // Zorblat takes 7 characters and the space one, so boat starts at 8. Its count of 0 shows
        // that the line ends with the misspelt word.
        EXPECT_EQ(RedUnder(e.edit(), at + 8, 4), 0) << "under boat";
    }
}

TEST_F(SpellUnderline, EditsMoveTheMarksAndUndoAndIgnoreAllCheckAgain)
{
    Engine e;
    Load(e, {"Zorblat boat"});
    Marks(e).FinishChecking();
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 0)), (Ranges{{0, 7}}));

    // Typing before the word moves its mark; a new paragraph above keeps it with its paragraph.
    e.setCursor(0);
    e.edit()->setFocus();
    QTest::keyClicks(e.edit(), "big ");
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 0)), (Ranges{{4, 7}}));
    EXPECT_GT(RedUnder(e.edit(), 4, 7), 3);
    EXPECT_EQ(RedUnder(e.edit(), 0, 3), 0) << "nothing left where the word was";
    e.setCursor(0);
    QTest::keyClicks(e.edit(), "Quxxle");
    QTest::keyClick(e.edit(), Qt::Key_Return);
    // Return splits "Quxxlebig Zorblat boat" after 6 characters. The second paragraph is "big
    // Zorblat boat" again, and its mark stays 4 and 7 because ranges count from the start of the
    // paragraph.
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 0)), (Ranges{{0, 6}}));
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 1)), (Ranges{{4, 7}}));

    // Corrected, then undone: the paragraph is checked again and shows the underline.
    const int word = Block(e, 1).position() + 4;
    // Selecting the word makes the insert a replacement that one Undo takes back. The number in
    // word stays valid throughout, since nothing before it changes.
    e.setCursor(word + 7, word);
    e.edit()->textCursor().insertText("brown");
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 1)), Ranges{});
    EXPECT_EQ(RedUnder(e.edit(), word, 5), 0);
    e.ed->Undo();
    EXPECT_EQ(Block(e, 1).text(), "big Zorblat boat");
    // The pixels are read before Misspelt is asked again, so the underline has to come back
    // without that call.
    EXPECT_GT(RedUnder(e.edit(), word, 7), 3);

    // Ignore All takes the underline away without an edit.
    e.ed->IgnoreAllMisspelled("Zorblat");
    EXPECT_EQ(RedUnder(e.edit(), word, 7), 0);
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 1)), Ranges{});
    EXPECT_GT(RedUnder(e.edit(), Block(e, 0).position(), 6), 3) << "Quxxle stays underlined";
}

TEST_F(SpellUnderline, AnswersRememberedForSpeedFollowTheWordsAdded)
{
    TPvQjSpeller& speller = TPvQjSpeller::Instance();
    // Both questions are put before the word is added, so that an outdated remembered answer would
    // show up in the same questions afterwards.
    EXPECT_FALSE(speller.IsCorrect("Zorblat"));
    EXPECT_FALSE(speller.Suggestions("Zorblatt").contains("Zorblat"));
    ASSERT_TRUE(speller.AddToDictionary("Zorblat"));
    EXPECT_TRUE(speller.IsCorrect("Zorblat"));
    EXPECT_TRUE(speller.Suggestions("Zorblatt").contains("Zorblat")) << speller.Suggestions("Zorblatt").join(',').toStdString();
}

TEST_F(SpellUnderline, ReadOnlyEntriesAndAMissingDictionaryShowNoUnderline)
{
    Engine e;
    Load(e, {"Zorblat boat"});
    // Shows first that an underline is found at this place, so that the 0 after the read-only load
    // means something.
    EXPECT_GT(RedUnder(e.edit(), 0, 7), 3);

    QTextDocument aside;
    aside.setPlainText("Zorblat boat");
    e.load(ContentWithBodies(&aside), false);
    EXPECT_EQ(TPvQjSpellMarks::Of(e.doc()), nullptr);
    EXPECT_EQ(RedUnder(e.edit(), 0, 7), 0);

    // No dictionary exists under this name. The editable document still has its marks object, but
    // it holds no ranges and has no check under way.
    TPvQjSpeller::SetInstance(std::make_unique<TPvQjSpeller>(words.file("none"), QString(), QString()));
    Load(e, {"Zorblat boat"});
    EXPECT_EQ(Marks(e).Misspelt(Block(e, 0)), Ranges{});
    EXPECT_FALSE(Marks(e).IsChecking());
}

} // namespace
