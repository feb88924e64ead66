// The six kinds of message and the task dialog, answered by the test and by clicks on the real box.
#include "UiTestSupport.h"
#include "core/ui/PvJLibDlg.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The message functions are checked in two ways. The Messages fixture installs a message service
// that records the request and returns a prepared result, so no window opens. The MessageDialog
// tests remove the service, which brings up the real box, and answer it with keys and clicks. Seen
// keeps a copy of the last request, because the service gets it by reference and the checks run
// after the call has returned.
struct Seen {
    TPvJMessageRequest request;
    int calls = 0;
};

// Set answer and checkAnswer before a call to decide what the pretend user chooses; afterwards
// read seen for what would have been shown.
class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvane Jotara"));
        pv::setMessageService([this](TPvJMessageRequest& r) {
            seen.request = r;
            ++seen.calls;
            // Checked is written only when the request has a check box text, as there is otherwise
            // no box to tick.
            if (!r.CheckText.isEmpty())
                r.Checked = checkAnswer;
            return answer;
        });
    }
    // The service refers to this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { pv::setMessageService({}); }

    // Result codes in the order of the buttons: 6 is Yes, 7 is No and 2 is Cancel, matching the
    // captions "&Yes", "&No" and "Cancel".
    QList<int> results() const
    {
        QList<int> list;
        for (const auto& b : seen.request.Buttons)
            list << b.Result;
        return list;
    }
    QStringList captions() const
    {
        QStringList list;
        for (const auto& b : seen.request.Buttons)
            list << b.Caption;
        return list;
    }

    Seen seen;
    int answer = 1;
    bool checkAnswer = false;
};

TEST_F(Messages, BoxesCarryTheApplicationTitleIconAndButtons)
{
    const struct {
        // ShowErrorMessage and ShowInfoMessage give no result, so their lambdas return 1
        // themselves to fit the same table.
        std::function<int()> call;
        TPvJMessageIcon icon;
        QList<int> buttons;
        // For AskYesNoCancel the second argument is a position counted from 1: 1 makes Yes (6) the
        // default, 2 No (7) and 3 Cancel (2).
        int defaultResult;
        int answer;
    } cases[] = {
        {[] { ShowErrorMessage("e"); return 1; }, TPvJMessageIcon::Error, {1}, 1, 1},
        {[] { ShowInfoMessage("e"); return 1; }, TPvJMessageIcon::Information, {1}, 1, 1},
        {[] { return AskYesNo("e"); }, TPvJMessageIcon::Question, {6, 7}, 6, 7},
        {[] { return ShowWarningMessage("e"); }, TPvJMessageIcon::Warning, {1}, 1, 1},
        {[] { return AskYesNoCancel("e", 1); }, TPvJMessageIcon::Warning, {6, 7, 2}, 6, 2},
        {[] { return AskYesNoCancel("e", 2); }, TPvJMessageIcon::Warning, {6, 7, 2}, 7, 7},
        {[] { return AskYesNoCancel("e", 3); }, TPvJMessageIcon::Warning, {6, 7, 2}, 2, 6},
    };
    for (const auto& c : cases) {
        answer = c.answer;
        // AskYesNo defaults to 6 but is answered with 7, so getting 7 back shows that the user's
        // choice is returned and not the default.
        EXPECT_EQ(c.call(), c.answer);
        EXPECT_EQ(seen.request.Title, QStringLiteral("Parvane Jotara"));
        EXPECT_EQ(seen.request.Text, QStringLiteral("e"));
        EXPECT_EQ(seen.request.Icon, c.icon);
        EXPECT_EQ(results(), c.buttons);
        EXPECT_EQ(seen.request.DefaultResult, c.defaultResult);
        EXPECT_FALSE(seen.request.TaskDialog);
    }
    // seen still holds the last row of the table, an AskYesNoCancel, so three captions are
    // expected.
    EXPECT_EQ(captions(), (QStringList{"&Yes", "&No", "Cancel"}));

    // A default button out of range shows nothing.
    const int before = seen.calls;
    // The positions run from 1 to 3, so 4 and 0 both fall outside. The result 0 stands for no
    // button, and the unchanged call count proves that the service was never asked.
    EXPECT_EQ(AskYesNoCancel("e", 4), 0);
    EXPECT_EQ(AskYesNoCancel("e", 0), 0);
    EXPECT_EQ(seen.calls, before);
}

TEST_F(Messages, OwnerIsTheGivenOrTheActiveWindow)
{
    QWidget owner;
    ShowInfoMessage("x", &owner);
    EXPECT_EQ(seen.request.Owner, &owner);
    ShowInfoMessage("x");
    // activeWindow() may be null when no window is active; the request must then carry the same
    // null.
    EXPECT_EQ(seen.request.Owner, QApplication::activeWindow());
}

TEST_F(Messages, TaskDialogKindsAndDefaults)
{
    const struct {
        // Kept as int and narrowed only for the call, because a std::uint8_t streamed into a
        // failure message would print as a character.
        int kind;
        int defaultButton;
        TPvJMessageIcon icon;
        QList<int> buttons;
        // The default button is again a position. Kinds with a single button ignore it, so kind 0
        // with position 2 still gives 1; kind 3 has only Yes and No, so position 3 finds nothing
        // and gives 0.
        int defaultResult;
    } cases[] = {
        {0, 2, TPvJMessageIcon::Information, {1}, 1},
        {1, 3, TPvJMessageIcon::Error, {1}, 1},
        {2, 0, TPvJMessageIcon::Warning, {1}, 1},
        {3, 1, TPvJMessageIcon::Question, {6, 7}, 6},
        {3, 3, TPvJMessageIcon::Question, {6, 7}, 0}, // no Cancel: no default
        {4, 3, TPvJMessageIcon::Question, {6, 7, 2}, 2},
        {5, 2, TPvJMessageIcon::Warning, {6, 7}, 7},
        {6, 1, TPvJMessageIcon::None, {}, 0},
    };
    TPvJLibDlg dialog;
    dialog.Title = QStringLiteral("Title");
    for (const auto& c : cases) {
        bool checked = false;
        dialog.ShowTaskDialog(nullptr, std::uint8_t(c.kind), "t", checked, std::uint8_t(c.defaultButton), QString());
        EXPECT_TRUE(seen.request.TaskDialog);
        EXPECT_EQ(seen.request.Title, QStringLiteral("Title"));
        EXPECT_EQ(seen.request.Icon, c.icon) << c.kind;
        EXPECT_EQ(results(), c.buttons) << c.kind;
        EXPECT_EQ(seen.request.DefaultResult, c.defaultResult) << c.kind << "/" << c.defaultButton;
        EXPECT_TRUE(seen.request.CheckText.isEmpty());
    }
}

TEST_F(Messages, CheckBoxStateGoesInAndComesBack)
{
    // Starts as the opposite of checkAnswer, so reading false afterwards proves that the service's
    // value was copied back to the caller.
    bool checked = true;
    answer = 7;
    checkAnswer = false;
    EXPECT_EQ(AskYesNoWithCheckBox("Save?", "&Don't ask me again", checked, nullptr, false), 7);
    EXPECT_TRUE(seen.request.TaskDialog);
    EXPECT_EQ(seen.request.Title, QStringLiteral("Parvane Jotara"));
    EXPECT_EQ(seen.request.CheckText, QStringLiteral("&Don't ask me again"));
    // The last argument, false, makes No (7) the default. In the second call the true before
    // checked makes Yes (6) the default.
    EXPECT_EQ(seen.request.DefaultResult, 7);
    EXPECT_FALSE(checked);

    checkAnswer = true;
    answer = 6;
    EXPECT_EQ(ShowTaskMessageDialog("Print", "Go?", "Always save before printing", nullptr, true, checked), 6);
    // This function takes its own title as the first argument; AskYesNoWithCheckBox above used the
    // application's name.
    EXPECT_EQ(seen.request.Title, QStringLiteral("Print"));
    EXPECT_EQ(seen.request.DefaultResult, 6);
    EXPECT_TRUE(checked);
}

// The real dialog, as a person answers it.
TEST(MessageDialog, PersonUnticksTheBoxAndPressesNo)
{
    // With no service installed, the call opens the real dialog.
    pv::setMessageService({});
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvane Jotara"));
    QString title;
    bool wasTicked = false;
    bool noWasDefault = false;
    uitest::whenModal([&](QWidget* w) {
        ASSERT_TRUE(w);
        title = w->windowTitle();
        auto* box = w->findChild<QCheckBox*>("chkVerification");
        // Buttons are named after their result code, so btnResult7 is No.
        auto* no = w->findChild<QPushButton*>("btnResult7");
        ASSERT_TRUE(box && no);
        // Read before the clicks, because they change the box and close the dialog.
        wasTicked = box->isChecked();
        noWasDefault = no->isDefault();
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(no, Qt::LeftButton);
    });
    bool checked = true;
    EXPECT_EQ(AskYesNoWithCheckBox("Exit now?", "&Don't ask me again", checked, nullptr, false), 7);
    EXPECT_EQ(title, QStringLiteral("Parvane Jotara"));
    EXPECT_TRUE(wasTicked);
    EXPECT_TRUE(noWasDefault);
    // The box started ticked and was clicked once, so the caller's variable must come back false.
    EXPECT_FALSE(checked);
}

TEST(MessageDialog, EscapeGivesCancelOrTheOnlyButton)
{
    pv::setMessageService({});
    const struct {
        std::function<int()> call;
        int expected;
    } cases[] = {
        {[] { return AskYesNoCancel("?", 1); }, 2},
        {[] { return ShowWarningMessage("!"); }, 1},
    };
    for (const auto& c : cases) {
        uitest::whenModal([](QWidget* w) {
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->findChild<QLabel*>("lblText"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(c.call(), c.expected);
    }
}

} // namespace

namespace {

// What the box's label shows: the text of the document a selectable label lays out.
QString shownText(TPvJMessageRequest request)
{
    QString shown = QStringLiteral("(no dialog)");
    uitest::whenModal([&](QWidget* w) {
        ASSERT_TRUE(w);
        auto* label = w->findChild<QLabel*>("lblText");
        ASSERT_TRUE(label);
        auto* document = label->findChild<QTextDocument*>();
        ASSERT_TRUE(document);
        // The plain text is taken after the label has interpreted its content: "<b>x</b>" comes
        // out unchanged if shown literally, but as "x" if it was rendered.
        shown = document->toPlainText();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    pv::execMessageDialog(request);
    return shown;
}

} // namespace

// Texts carry what servers answered and what files are named: they show as written, and only markup a
// caller built itself renders.
TEST(MessageDialog, TextShowsAsWrittenUnlessTheCallerBuiltMarkup)
{
    pv::setMessageService({});
    const struct {
        QString text;
        // Decides how the text is read. With false, "a < b & c" comes out character for character;
        // with true, "<b>x</b> &amp; y" loses its tags, its entity is decoded, and "x & y" is
        // left.
        bool markup;
        QString shown;
    } cases[] = {
        {QStringLiteral("<b>x</b>"), false, QStringLiteral("<b>x</b>")},
        {QStringLiteral("a < b & c"), false, QStringLiteral("a < b & c")},
        {QStringLiteral("<img src=x>"), false, QStringLiteral("<img src=x>")},
        {QStringLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>"), false,
         QStringLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>")},
        {QStringLiteral("Cannot open <a href=\"file:///etc\">report.txt</a>"), false,
         QStringLiteral("Cannot open <a href=\"file:///etc\">report.txt</a>")},
        {QStringLiteral("<b>x</b> &amp; y"), true, QStringLiteral("x & y")},
    };
    for (const auto& c : cases) {
        TPvJMessageRequest r;
        r.Icon = TPvJMessageIcon::Error;
        r.Text = c.text;
        r.Markup = c.markup;
        // One button is enough for shownText to close the box with Escape.
        r.Buttons = {{QStringLiteral("OK"), kMrOk}};
        r.DefaultResult = kMrOk;
        EXPECT_EQ(shownText(r), c.shown) << c.text.toStdString();
    }
}
