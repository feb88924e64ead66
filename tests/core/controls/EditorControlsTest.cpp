// The button edit, popup edit, progress bar and colour button as real widgets.
#include "core/controls/PvJvOfficeColorButton.h"
#include "core/controls/PvcxButtonEdit.h"
#include "core/controls/PvcxPopupEdit.h"
#include "core/controls/PvcxProgressBar.h"

#include <QApplication>
#include <QColorDialog>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(ButtonEdit, OwnReadOnlyKeepsTheButtonsWorking)
{
    TPvcxButtonEditProperties properties;
    properties.AddButton({"", QIcon(), "Delete", true, true});
    properties.SetOwnReadOnly(true);
    EXPECT_TRUE(properties.OwnReadOnly());
    EXPECT_TRUE(properties.ReadOnly());

    // Two in-place editors share the properties.
    TPvcxButtonEdit first(nullptr, &properties);
    // Never shown, yet it has to follow the read-only state too: the setting reaches an editor
    // through the shared properties, not through its window.
    TPvcxButtonEdit second(nullptr, &properties);
    first.resize(200, 24);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    EXPECT_TRUE(first.isReadOnly());
    EXPECT_TRUE(second.isReadOnly());
    QTest::keyClicks(&first, "abc");
    EXPECT_EQ(first.text(), QString());

    // The signal comes from the shared properties, not from an editor. Its first argument
    // therefore has to say which editor was clicked, and the second gives the button's index, 0
    // for the only one.
    QSignalSpy clicks(&properties, &TPvcxButtonEditProperties::ButtonClick);
    ASSERT_EQ(first.ButtonWidgets().size(), 1);
    QToolButton* button = first.ButtonWidgets().first();
    EXPECT_EQ(button->height(), first.contentsRect().height());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<QWidget*>(), &first);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 0);

    // Changing the properties must reach editors that already exist. The same keystrokes that were
    // swallowed above now arrive.
    properties.SetOwnReadOnly(false);
    EXPECT_FALSE(first.isReadOnly());
    QTest::keyClicks(&first, "abc");
    EXPECT_EQ(first.text(), "abc");
}

// The popup's list belongs to a separate widget, holder, so a test can follow it into the popup
// and back. Members are destroyed in reverse order, so the edit goes before holder, the owner of
// the list.
class PopupEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.resize(200, 24);
        list = new QTreeWidget(&holder);
        edit.Properties()->SetPopupControl(list);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    // Also runs after a test that has closed the popup itself or never opened it, so CloseUp must
    // accept a popup that is already closed.
    void TearDown() override { edit.CloseUp(); }
    // Near the left end of an edit 200 pixels wide, so that the click lands in the text and not on
    // the drop-down button.
    QPoint textPoint() const { return QPoint(10, edit.height() / 2); }

    QWidget holder;
    QTreeWidget* list = nullptr;
    TPvcxPopupEdit edit;
};

TEST_F(PopupEditTest, ClickIntoTheTextOpensOnlyInHideCursorStyle)
{
    QSignalSpy opened(&edit, &TPvcxPopupEdit::Popup);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, textPoint());
    EXPECT_FALSE(edit.DroppedDown());
    EXPECT_FALSE(edit.isReadOnly());

    // In this style the text can't be typed into, and a click on it opens the popup as the button
    // would.
    edit.Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
    EXPECT_TRUE(edit.isReadOnly());
    QTest::mouseClick(&edit, Qt::LeftButton, {}, textPoint());
    EXPECT_TRUE(edit.DroppedDown());
    // The spy has been listening since before the first click, so a count of one also shows that
    // the click in the default style emitted nothing.
    EXPECT_EQ(opened.count(), 1);
    // While the popup is open, the list shares the window of the edit's frame, which means it has
    // left holder.
    EXPECT_EQ(list->window(), edit.findChild<QFrame*>()->window());
}

TEST_F(PopupEditTest, ClosingHandsTheControlBack)
{
    QSignalSpy closed(&edit, &TPvcxPopupEdit::PopupClosed);
    QTest::mouseClick(edit.DropDownButton(), Qt::LeftButton);
    ASSERT_TRUE(edit.DroppedDown());
    edit.CloseUp();
    EXPECT_FALSE(edit.DroppedDown());
    EXPECT_EQ(closed.count(), 1);
    // Closing must restore the parent the list had before it was opened. Otherwise holder would no
    // longer own it, and its lifetime would hang on the popup.
    EXPECT_EQ(list->parentWidget(), &holder);
}

TEST(ProgressBar, IgnoresTheFormsStyleSheet)
{
    QWidget form;
    form.setStyleSheet("QWidget { background: #ff00ff; color: #00ff00; }");
    auto* ours = new TPvcxProgressBar(&form);
    auto* plain = new QProgressBar(&form);
    // Both bars get the same settings, so a difference in the sampled pixel can come only from how
    // each class treats the style sheet.
    for (QProgressBar* bar : {static_cast<QProgressBar*>(ours), plain}) {
        bar->setRange(0, 100);
        bar->setValue(50);
        bar->setTextVisible(false);
        bar->resize(120, 20);
    }
    ASSERT_NE(ours->NativeStyle(), nullptr);
    // The groove (right half, middle row) shows the sheet's colour on a plain bar only.
    auto groove = [](QProgressBar* bar) {
        // With a value of 50 in 0 to 100 the left half is filled. At 120 by 20 the sample is x =
        // 90, y = 10, inside the empty half. Working from the image's own size keeps the spot
        // right when the grab is scaled for a high-density screen.
        const QImage image = bar->grab().toImage();
        return QColor(image.pixel(image.width() * 3 / 4, image.height() / 2));
    };
    const QColor magenta(0xff, 0x00, 0xff);
    // The control case: unless the sheet really colours a plain bar, the inequality after it would
    // prove nothing.
    EXPECT_EQ(groove(plain), magenta);
    EXPECT_NE(groove(ours), magenta);
}

class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default differs from the selected colour, so picking the default later is a real
        // change that must be signalled.
        button.SetDefaultColor(pv::clWindowText);
        button.SetSelectedColor(pv::clRed);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }
    void TearDown() override { button.CloseDropDown(); }
    // Opens with a real click and asks for the window only afterwards. Tests call it anew for each
    // pick, since a pick from the grid closes the drop-down.
    QFrame* open()
    {
        QTest::mouseClick(&button, Qt::LeftButton);
        return button.DropDownWindow();
    }
    TPvJvOfficeColorButton button;
};

TEST_F(ColorButtonTest, CaptionsAndSettings)
{
    EXPECT_EQ(button.DefaultColorCaption(), "&Default Color");
    EXPECT_EQ(button.DefaultColorHint(), "Default Color");
    EXPECT_EQ(button.CustomColorCaption(), "&More Colors...");
    EXPECT_EQ(button.CustomColorHint(), "More Colors...");
    EXPECT_FALSE(button.ShowColorsHint());
    EXPECT_FALSE(button.ShowAddInHint());
    EXPECT_FALSE(button.ShowDragBar());
    EXPECT_FALSE(button.autoRaise());
    EXPECT_EQ(TPvJvOfficeColorButton::StandardColors().size(), 40);

    QFrame* dropDown = open();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_TRUE(button.DroppedDown());
    auto* def = dropDown->findChild<QPushButton*>("DefaultColorButton");
    auto* more = dropDown->findChild<QPushButton*>("CustomColorButton");
    // Both buttons are found by object name, so those names are part of what the control must
    // keep.
    ASSERT_TRUE(def && more);
    EXPECT_EQ(def->text(), "&Default Color");
    EXPECT_EQ(more->text(), "&More Colors...");
    EXPECT_EQ(def->toolTip(), QString()); // add-in hints off
    // The drop-down takes the application's Base colour for its background, not the usual Window
    // colour.
    EXPECT_EQ(dropDown->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Base));
}

TEST_F(ColorButtonTest, PickingFromTheGridAndTheDefault)
{
    QSignalSpy changes(&button, &TPvJvOfficeColorButton::ColorChange);
    QTest::mouseClick(open()->findChild<QToolButton*>("ColorCell13"), Qt::LeftButton);
    EXPECT_FALSE(button.DroppedDown());
    EXPECT_EQ(button.SelectedColor(), pv::rgbToColor(0x0000FF));

    QTest::mouseClick(open()->findChild<QPushButton*>("DefaultColorButton"), Qt::LeftButton);
    EXPECT_EQ(button.SelectedColor(), pv::clWindowText);
    // One signal for the grid cell and one for the default button. The second carries clWindowText
    // itself, so the system colour must not be replaced by a concrete one on the way.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<pv::TColor>(), pv::clWindowText);
}

TEST_F(ColorButtonTest, MoreColorsUsesTheColourDialog)
{
    QSignalSpy changes(&button, &TPvJvOfficeColorButton::ColorChange);
    // Rejecting comes first because both rounds expect the dialog to open with the red from SetUp;
    // once a colour has been accepted, that would no longer hold.
    for (bool accept : {false, true}) {
        // The click below doesn't return while the modal dialog is open, so its handling is queued
        // beforehand and runs from an event loop. The timer may fire before the dialog is up,
        // hence the wait for it to become the active modal widget.
        QTimer::singleShot(0, [accept] {
            (void)QTest::qWaitFor([] { return qobject_cast<QColorDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            // A failure here leaves only the lambda, not the test, but it keeps the null pointer
            // from being used.
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0));
            // The colour is changed in the rejected round as well, so that round shows that a
            // colour chosen and then cancelled is dropped.
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            accept ? dialog->accept() : dialog->reject();
        });
        QTest::mouseClick(open()->findChild<QPushButton*>("CustomColorButton"), Qt::LeftButton);
    }
    // Two rounds, one signal: the rejected dialog must not report a change.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(button.SelectedColor(), pv::RGBColor(0x12, 0x34, 0x56));
}

} // namespace
