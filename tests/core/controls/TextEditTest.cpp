// The hint edit under real focus and key events.
#include "core/controls/PvcxTextEdit.h"
#include "core/ui/PvSkinController.h"
#include "platform/ColorsGui.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The palette is read at each call, so the expected colours follow the application's current
// palette.
QColor grey() { return pv::toQColor(pv::clGrayText, QApplication::palette()); }
QColor windowText() { return pv::toQColor(pv::clWindowText, QApplication::palette()); }

// A window with the hint edit and a second control to move the focus to.
class TextEditTest : public ::testing::Test {
protected:
    // Each test starts with the window active and the focus on the other control, so that
    // focusEdit causes a real focus change.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TPvcxTextEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Activation is asynchronous, and a widget only has the focus in an active window. Without
        // this wait the later focus checks could fail at random.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // Focus moves by a real click and a real Tab key, so the edit gets the same event sequence as
    // from a user.
    void focusEdit() { QTest::mouseClick(edit, Qt::LeftButton); }
    void leaveEdit() { QTest::keyClick(edit, Qt::Key_Tab); }

    // The window owns both edits as child widgets, so the two pointers need no delete.
    QWidget window;
    TPvcxTextEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

// Tag tells the state: -1 while the hint is shown, 0 while the edit is focused and empty, 1 once
// it holds text. The test walks through -1, 0, 1, 0 and back to -1.
TEST_F(TextEditTest, HintLifeCycleFollowsFocusAndTyping)
{
    edit->SetHintText("Search");
    EXPECT_EQ(edit->Tag(), -1);
    EXPECT_EQ(edit->text(), "Search");
    EXPECT_EQ(edit->palette().color(QPalette::Text), grey());
    // The hint sits in the widget's text, so text() returns it. Code that wants the user's input
    // must use EditText(), which is empty here.
    EXPECT_EQ(edit->EditText(), QString());
    EXPECT_EQ(pv::widgetTag(edit), -1);

    focusEdit();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Tag(), 0);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->palette().color(QPalette::Text), grey());
    // The select-all timer runs once and stops itself (nothing to select here).
    EXPECT_TRUE(edit->SelectAllTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->SelectAllTimer()->isActive(); }));
    EXPECT_EQ(edit->selectedText(), QString());

    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->Tag(), 1);
    EXPECT_EQ(edit->text(), "x");
    EXPECT_EQ(edit->EditText(), "x");
    EXPECT_EQ(edit->palette().color(QPalette::Text), windowText());

    QTest::keyClick(edit, Qt::Key_Backspace);
    // Deleting the last character only goes back to state 0. The hint returns when the focus
    // leaves.
    EXPECT_EQ(edit->Tag(), 0);
    EXPECT_EQ(edit->palette().color(QPalette::Text), grey());

    leaveEdit();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->Tag(), -1);
    EXPECT_EQ(edit->text(), "Search");
}

TEST_F(TextEditTest, EnteringSelectsTheWholeTextAfterTheTimer)
{
    edit->SetEditText("hello");
    focusEdit();
    EXPECT_EQ(edit->Tag(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->SelectAllTimer()->isActive(); }));
    EXPECT_EQ(edit->selectedText(), "hello");

    // Leaving with text keeps it; leaving with blanks only shows the hint.
    leaveEdit();
    EXPECT_EQ(edit->Tag(), 1);
    EXPECT_EQ(edit->EditText(), "hello");
    // Three blanks are not an empty string, yet on leaving they count as no input and the state
    // goes to -1.
    edit->SetEditText("   ");
    focusEdit();
    leaveEdit();
    EXPECT_EQ(edit->Tag(), -1);
}

TEST_F(TextEditTest, CtrlASelectsAllAndAKeyOnTheHintClearsIt)
{
    edit->SetHintText("Hint");
    edit->SetEditText("abc def");
    focusEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->SelectAllTimer()->isActive(); }));
    // The timer has already selected everything. Without clearing that, the Ctrl+A check would
    // pass even if the key did nothing.
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), "abc def");
    EXPECT_EQ(edit->text(), "abc def");

    // The hint shown while the edit has the focus: the first key clears it before typing.
    edit->SetDisplayState(255);
    // This guards the next step: if the hint were not in the edit, the typed q could not show that
    // it was cleared. A wrong result would mix the q with the hint text.
    ASSERT_EQ(edit->text(), "Hint");
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_EQ(edit->text(), "q");
    EXPECT_EQ(edit->Tag(), 1);
}

TEST_F(TextEditTest, SetEditTextFiresNoChangeAndKeepsStateOne)
{
    QSignalSpy changes(edit, &TPvcxTextEdit::Change);
    edit->SetEditText("value");
    edit->SetEditText(QString());
    EXPECT_EQ(changes.count(), 0);
    // Setting an empty text in code stays in state 1, unlike deleting it by key, which gives 0.
    // The colour therefore remains the normal one and no hint appears.
    EXPECT_EQ(edit->Tag(), 1);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->palette().color(QPalette::Text), windowText());

    // The change handling is attached again: a typed key is a change.
    focusEdit();
    QTest::keyClick(edit, Qt::Key_Z);
    // Exactly one signal: a second one would mean that the handling had been attached twice.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(edit->Tag(), 1);
}

TEST_F(TextEditTest, HintTextChangesShowOnlyWhileTheHintIsShown)
{
    edit->SetHintText("First");
    edit->SetHintText("Second");
    EXPECT_EQ(edit->text(), "Second");
    edit->SetEditText("typed");
    // While typed text is shown, a new hint is only remembered and the text is left alone.
    edit->SetHintText("Third");
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(edit->HintText(), "Third");

    // Unknown states change nothing.
    edit->SetDisplayState(7);
    EXPECT_EQ(edit->Tag(), 1);
    EXPECT_EQ(edit->text(), "typed");
}

TEST_F(TextEditTest, SwitchingWindowsIsNoExit)
{
    edit->SetHintText("Hint");
    focusEdit();
    ASSERT_EQ(edit->Tag(), 0);
    // The event is sent straight to the edit with the reason Qt uses when another window becomes
    // active. An ordinary exit from the empty edit would give -1; here the state must stay 0.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->Tag(), 0);
}

} // namespace
