// Enter confirms and Escape cancels in the editor's small dialogs, driven by keys in their boxes.
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/frmPvQjDlgWordCount.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"
#include "editor_window/frmPvJDlgRequestPassword.h"
#include "editor_window/frmPvJDlgResourceEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.DefaultResult ? r.DefaultResult : kMrOk;
        });
    }
    void TearDown() override
    {
        uitest::flushDeletes();
        pv::setMessageService({});
    }
    // Runs the dialog, presses the key in the widget the step gives, and returns the result.
    int press(const std::function<int()>& run, const std::function<QWidget*(QWidget*)>& target, Qt::Key key)
    {
        uitest::whenModal([target, key](QWidget* dialog) {
            QWidget* w = target(dialog);
            ASSERT_NE(w, nullptr);
            w->setFocus();
            QTest::keyClick(w, key);
            if (dialog->isVisible())
                dialog->close(); // the key did nothing: end the run so the check fails, not hangs
        });
        return run();
    }
    QStringList messages;
};

} // namespace

TEST_F(DialogKeys, EnterConfirmsAndEscapeCancels)
{
    struct Case {
        const char* name;
        Qt::Key key;
        int expected;
    };
    // The bookmark dialogs live on their callers' stacks: a run leaves them for the caller to read.
    for (const Case& c : {Case{"edit bookmark", Qt::Key_Return, mrOk}, Case{"edit bookmark", Qt::Key_Escape, mrCancel}}) {
        TfrmPvJDlgEditBookmark d;
        d.BookmarkName = QStringLiteral("intro");
        EXPECT_EQ(press([&d] { return d.exec(); }, [&d](QWidget*) { return d.edTagName; }, c.key), c.expected)
            << c.name << " " << c.key;
        EXPECT_EQ(d.BookmarkName, "intro");
    }
    for (const Case& c : {Case{"bookmark list", Qt::Key_Return, mrOk}, Case{"bookmark list", Qt::Key_Escape, mrCancel}}) {
        TfrmPvJDlgListBookmark d;
        const int result = press([&d] { return d.Execute({QStringLiteral("first"), QStringLiteral("second")}); },
                                 [&d](QWidget*) { return d.lbBookmarks; }, c.key);
        EXPECT_EQ(result, c.expected) << c.name << " " << c.key;
        EXPECT_EQ(d.ChosenName, c.expected == mrOk ? "first" : "");
    }
    // The calendar dialog.
    for (const Case& c : {Case{"calendar", Qt::Key_Return, mrOk}, Case{"calendar", Qt::Key_Escape, mrCancel}}) {
        auto* d = new TfrmPvJDlgResourceEditor();
        QString name = QStringLiteral("Home");
        std::int32_t color = 0xFF;
        bool confirmed = false;
        const int result = press(
            [&] {
                confirmed = d->EditCalendar(name, color);
                return confirmed ? mrOk : mrCancel;
            },
            [d](QWidget*) { return d->cxteName; }, c.key);
        EXPECT_EQ(result, c.expected) << c.name << " " << c.key;
    }
    // The password dialog: Enter runs the checks (a blank password is refused), Escape cancels.
    {
        auto* d = new TfrmPvJDlgRequestPassword();
        uitest::whenModal([d](QWidget*) {
            QTest::keyClick(d->cxteNewPassword, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible()) << "a blank password keeps it open";
            QTest::keyClicks(d->cxteNewPassword, "s3cret");
            QTest::keyClicks(d->cxteConfirmPassword, "s3cret");
            QTest::keyClick(d->cxteConfirmPassword, Qt::Key_Return);
        });
        EXPECT_EQ(d->ShowPasswordRequest(true, QString()), mrOk);
        EXPECT_EQ(messages, QStringList{"Please enter a password."});
        auto* e = new TfrmPvJDlgRequestPassword();
        EXPECT_EQ(press([e] { return e->ShowPasswordRequest(true, QString()); }, [e](QWidget*) { return e->cxteNewPassword; },
                        Qt::Key_Escape),
                  mrCancel);
    }
    // The word count: Enter presses "&Close", which ends it with 1.
    {
        TfrmPvQjDlgWordCount count;
        uitest::whenModal([&count](QWidget*) { QTest::keyClick(&count, Qt::Key_Return); });
        count.ShowCounts();
        EXPECT_EQ(count.result(), 1);
    }
}
