// The find and replace window: new or continued searches, Enter in either box finds, the find-only
// form, and nothing happens without an owner's callback.
#include "editor_window/PvJEditorWindowRules.h"
#include "editor_window/frmPvJDlgFindReplace.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"
#include "core/ui/PvJLibDlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One callback as the dialog made it, so a whole run can be compared as a list. `with` stays empty
// for a find, because OnFind hands over no replacement. `fresh` is the dialog's word on whether
// the owner should begin a new search or continue the last one.
struct Call {
    QString kind, text, with;
    bool fresh;
};

TEST(FindReplaceDialog, NewSearchOnlyForANewText)
{
    TfrmPvJDlgFindReplace dialog(nullptr, false);
    QList<Call> calls;
    // All three callbacks append to one list, which lets the test check the order across the
    // buttons as well as the arguments. Nothing here touches the options, so each find must report
    // the starting values.
    dialog.OnFind = [&](const QString& t, const TPvJFindReplaceOptionsRec& o, bool fresh) {
        calls.append({"find", t, {}, fresh});
        EXPECT_EQ(o.Direction, 1);
        EXPECT_EQ(o.Start, 0);
    };
    dialog.OnReplace = [&](const QString& t, const QString& w, bool fresh, const TPvJFindReplaceOptionsRec&) {
        calls.append({"replace", t, w, fresh});
    };
    dialog.OnReplaceAll = [&](const QString& t, const QString& w, bool fresh, const TPvJFindReplaceOptionsRec&) {
        calls.append({"all", t, w, fresh});
    };
    dialog.ShowReplace();
    dialog.SetFindText("rain");
    dialog.SetReplaceText("snow");
    QTest::mouseClick(dialog.btnFindNext, Qt::LeftButton);
    QTest::mouseClick(dialog.btnFindNext, Qt::LeftButton);
    // One changed letter is enough: "rain" was searched twice, so "rair" must arrive as fresh.
    dialog.SetFindText("rair");
    QTest::keyClick(dialog.edReplaceText, Qt::Key_Return); // Enter in the replace box is Find Next
    // The text just searched for counts for this button too. "rair" was found a moment ago, so
    // replace all gets fresh as false.
    QTest::mouseClick(dialog.btnReplaceAll, Qt::LeftButton);
    dialog.ShowFind(); // reopening starts anew
    QTest::keyClick(dialog.edFindText, Qt::Key_Return);

    const QList<Call> expected = {{"find", "rain", {}, true}, {"find", "rain", {}, false}, {"find", "rair", {}, true},
                                  {"all", "rair", "snow", false}, {"find", "rair", {}, true}};
    // The loop below indexes both lists by the number of calls, so a different length has to stop
    // the test here.
    ASSERT_EQ(calls.size(), expected.size());
    for (int i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(calls[i].text, expected[i].text) << i;
        EXPECT_EQ(calls[i].with, expected[i].with) << i;
        EXPECT_EQ(calls[i].fresh, expected[i].fresh) << i;
    }
    // The title follows the form chosen in the constructor, not the page: ShowFind came last and
    // the title still names both.
    EXPECT_EQ(dialog.windowTitle(), "Find And Replace");
}

TEST(FindReplaceDialog, FindOnlyFormAndNoCallback)
{
    // The second constructor argument picks the find-only form. There ShowReplace must stay on
    // page 0, and the replace tab is disabled.
    TfrmPvJDlgFindReplace dialog(nullptr, true);
    EXPECT_EQ(dialog.windowTitle(), "Find");
    dialog.ShowReplace();
    EXPECT_EQ(dialog.cxpcFindReplace->currentIndex(), 0);
    EXPECT_FALSE(dialog.cxpcFindReplace->isTabEnabled(1));
    // No owner callback: nothing happens, and the first search with one is new.
    dialog.SetFindText("x");
    // This click must not record "x" as searched. If it did, the next click would count as
    // continuing and pass false.
    QTest::mouseClick(dialog.btnFindNext, Qt::LeftButton);
    // Starts as false, so the check below also fails when the callback doesn't run at all.
    bool fresh = false;
    dialog.OnFind = [&](const QString&, const TPvJFindReplaceOptionsRec&, bool f) { fresh = f; };
    QTest::mouseClick(dialog.btnFindNext, Qt::LeftButton);
    EXPECT_TRUE(fresh);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FindReplaceDialog, OptionsButtonShowsAndHidesTheOptionsAndEscapeHides)
{
    TfrmPvJDlgFindReplace dialog(nullptr, false);
    dialog.ShowFind();
    // A child reports itself visible only while its window is shown, so the checks on the options
    // box depend on this.
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.gbOptions->isVisible());
    // The button toggles: the first click hides the box, the second brings it back.
    QTest::mouseClick(dialog.btnOptions, Qt::LeftButton);
    EXPECT_FALSE(dialog.gbOptions->isVisible());
    QTest::mouseClick(dialog.btnOptions, Qt::LeftButton);
    EXPECT_TRUE(dialog.gbOptions->isVisible());
    EXPECT_EQ(dialog.btnOptions->text(), "Options >>");
    // Escape hides the window; the owner keeps it for the next Find.
    QTest::keyClick(dialog.edFindText, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.ShowFind();
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
}

TEST(BookmarkDialogs, TypedNamesAndTheEditAndListDialogs)
{
    // A blank becomes an underscore, while ASCII letters, digits and the four signs in the second
    // case stay. The rest is dropped: "ünï/cøde" loses ü, ï, the slash and ø, which leaves "ncde".
    struct Case {
        QString typed, name;
    } cases[] = {{"my bookmark!", "my_bookmark"}, {"a-b.c:d_e9", "a-b.c:d_e9"}, {"ünï/cøde", "ncde"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(pvew::BookmarkNameOf(c.typed), c.name) << c.typed.toStdString();

    QStringList messages;
    // The handler holds a reference to the local list, so it must not stay installed after this
    // test.
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });
    TfrmPvJDlgEditBookmark edit;
    edit.BookmarkName = "old";
    edit.show();
    EXPECT_EQ(edit.edTagName->text(), "old");
    // Blanks alone count as no name. The action is disabled, and a direct call to Accept is
    // refused with a message.
    edit.edTagName->setText("  ");
    EXPECT_FALSE(edit.acOk->isEnabled());
    EXPECT_FALSE(edit.Accept());
    // Blanks are ignored only for the check; the name comes back exactly as typed, with a blank on
    // both sides.
    edit.edTagName->setText(" new ");
    EXPECT_TRUE(edit.acOk->isEnabled());
    EXPECT_TRUE(edit.Accept());
    EXPECT_EQ(edit.BookmarkName, " new ");

    TfrmPvJDlgListBookmark list;
    list.Prepare({});
    EXPECT_FALSE(list.Accept());
    list.Prepare({"Alpha", "beta"});
    EXPECT_EQ(list.edBookmark->text(), "Alpha");
    list.edBookmark->clear();
    // Typing selects by the beginning of a name without regard to case, and the result has the
    // list's spelling: "BE" gives "beta".
    QTest::keyClicks(list.edBookmark, "BE");
    ASSERT_TRUE(list.Accept());
    EXPECT_EQ(list.ChosenName, "beta");
    // One message for each refused Accept, in order; the accepted ones added nothing.
    EXPECT_EQ(messages, QStringList({"Please enter a name for this bookmark.", "There is no bookmark selected."}));
    pv::setMessageService(previous);
}

} // namespace
