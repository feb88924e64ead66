// "Time To Publish" offscreen: texts by kind, the enabled controls by option, the interval field's
// digits and limits, the start time, past times refused with the program's box, and the apply modes.
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include "core/ui/PvJLibDlg.h"
#include "task_hub/PvJScheduler.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The 42 seconds matter: a chosen time of 10:15 is earlier than this value to the second, yet it
// has to count as the current minute.
const pv::TDateTime kDialogNow = pv::EncodeDate(2026, 5, 6) + pv::EncodeTime(10, 15, 42, 0);

// The fixture replaces two process-wide hooks, the scheduler's clock and the message service, so
// each test runs at a fixed time and without a modal box. The dialog member is built before SetUp
// runs, so the fixed time can reach its fields only through a later call such as Prepare or
// Execute.
class ScheduleTimeDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPvJScheduler::SetClock([] { return kDialogNow; });
        // Each message is recorded and answered with No at once; the returned service is kept so
        // that TearDown can put it back.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            boxes << r.Text;
            return kMrNo;
        });
    }
    void TearDown() override
    {
        // The installed lambda holds this fixture's address, so it has to be replaced before the
        // fixture is destroyed.
        pv::setMessageService(previous);
        TPvJScheduler::SetClock({});
    }

    pv::MessageService previous;
    QStringList boxes;
    TfrmPvJDlgSetScheduleTime dlg;
};

TEST_F(ScheduleTimeDialog, TextsByKindAndStartState)
{
    const struct {
        std::uint8_t kind;
        const char *current, *skip, *interval;
    } cases[] = {
        {0, "Apply to current blog only", "Don't apply to blogs already scheduled", "Add interval to subsequent blogs"},
        {1, "Apply to current microblog only", "Don't apply to microblogs already scheduled", "Add interval to subsequent microblogs"},
    };
    // Both rounds use the same dialog, so the second also shows that Prepare replaces the texts
    // left by the first kind.
    for (const auto& c : cases) {
        dlg.Prepare(c.kind, pv::kDateTimeNotSet);
        EXPECT_EQ(dlg.windowTitle(), "Time To Publish");
        EXPECT_EQ(dlg.rbCurrentOnly->text(), c.current);
        EXPECT_EQ(dlg.rbApplyAll->text(), "Apply to all");
        EXPECT_EQ(dlg.cbSkipScheduled->text(), c.skip);
        EXPECT_EQ(dlg.cbAddInterval->text(), c.interval);
        EXPECT_TRUE(dlg.rbCurrentOnly->isChecked());
        EXPECT_FALSE(dlg.cbSkipScheduled->isEnabled());
        EXPECT_FALSE(dlg.cbAddInterval->isEnabled());
        // The skip option starts ticked although it is disabled, so choosing "Apply to all" later
        // offers it already on.
        EXPECT_TRUE(dlg.cbSkipScheduled->isChecked());
        EXPECT_FALSE(dlg.edInterval->isEnabled());
        EXPECT_FALSE(dlg.lblInterval->isEnabled());
        EXPECT_FALSE(dlg.lblMinutes->isEnabled());
        EXPECT_EQ(dlg.edInterval->text(), "2");
    }
    EXPECT_EQ(dlg.lblDate->text(), "Date:");
    EXPECT_EQ(dlg.lblTime->text(), "Time:");
    EXPECT_EQ(dlg.lblInterval->text(), "Interval:");
    EXPECT_EQ(dlg.lblMinutes->text(), "minutes");
    EXPECT_EQ(dlg.btnOk->text(), "&OK");
    EXPECT_EQ(dlg.btnCancel->text(), "&Cancel");
}

TEST_F(ScheduleTimeDialog, OptionsEnableTheirControls)
{
    dlg.Prepare(0, pv::kDateTimeNotSet);
    dlg.rbApplyAll->setChecked(true);
    EXPECT_TRUE(dlg.cbSkipScheduled->isEnabled());
    EXPECT_TRUE(dlg.cbAddInterval->isEnabled());
    EXPECT_FALSE(dlg.edInterval->isEnabled()) << "the interval follows its check box";
    dlg.cbAddInterval->setChecked(true);
    EXPECT_TRUE(dlg.edInterval->isEnabled());
    EXPECT_TRUE(dlg.lblInterval->isEnabled());
    EXPECT_TRUE(dlg.lblMinutes->isEnabled());
    // The interval check box was ticked above and the test does not untick it, so the field has to
    // follow the radio button as well.
    dlg.rbCurrentOnly->setChecked(true);
    EXPECT_FALSE(dlg.cbSkipScheduled->isEnabled());
    EXPECT_FALSE(dlg.cbAddInterval->isEnabled());
    EXPECT_FALSE(dlg.edInterval->isEnabled());
}

TEST_F(ScheduleTimeDialog, IntervalTakesDigitsWithinTheLimits)
{
    dlg.Prepare(0, pv::kDateTimeNotSet);
    dlg.rbApplyAll->setChecked(true);
    dlg.cbAddInterval->setChecked(true);
    // The accepted range is 2 to 144000, both included. Letters drop out, so "1a5b" becomes 15,
    // and "abc" leaves no digits and falls back to the minimum of 2.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1", "2"}, {"200000", "144000"}, {"1a5b", "15"}, {"abc", "2"}, {"0", "2"}, {"144000", "144000"}, {"90", "90"}};
    for (const auto& c : cases) {
        // Without the clear, the keys would be typed into the text left by the previous case.
        dlg.edInterval->clear();
        QTest::keyClicks(dlg.edInterval, QString::fromLatin1(c.typed));
        dlg.FixInterval();
        EXPECT_EQ(dlg.edInterval->text(), c.shown) << c.typed;
    }
}

TEST_F(ScheduleTimeDialog, StartsAtTheGivenTimeOrNow)
{
    dlg.Prepare(0, pv::kDateTimeNotSet);
    EXPECT_EQ(dlg.deDate->date(), QDate(2026, 5, 6));
    EXPECT_EQ(dlg.teTime->time().hour(), 10);
    EXPECT_EQ(dlg.teTime->time().minute(), 15);
    // A second Prepare must overwrite the fields the first one filled from the clock.
    dlg.Prepare(0, pv::EncodeDate(2027, 1, 2) + pv::EncodeTime(8, 9, 0, 0));
    EXPECT_EQ(dlg.deDate->date(), QDate(2027, 1, 2));
    EXPECT_EQ(dlg.teTime->time(), QTime(8, 9));
}

TEST_F(ScheduleTimeDialog, PastTimesAreRefusedAndTheFieldsReset)
{
    // The comparison goes by minute. With the clock at 10:15:42, 10:14 is refused, while 10:15
    // passes although its seconds already lie in the past.
    const struct {
        QDate date;
        QTime time;
        bool accepted;
    } cases[] = {
        {QDate(2026, 5, 5), QTime(23, 59), false}, // yesterday
        {QDate(2026, 5, 6), QTime(10, 14), false}, // earlier today
        {QDate(2026, 5, 6), QTime(10, 15), true},  // this minute
        {QDate(2026, 5, 6), QTime(10, 16), true},
        {QDate(2026, 5, 7), QTime(0, 0), true},
    };
    for (const auto& c : cases) {
        boxes.clear();
        dlg.Prepare(0, pv::kDateTimeNotSet);
        // An accepted case leaves Accepted in the dialog's result; without this reset the next
        // case could pass on the old value.
        dlg.setResult(0);
        // The dialog has to be visible first, so that the refused cases can show that OK left it
        // open.
        dlg.show();
        dlg.deDate->setDate(c.date);
        dlg.teTime->setTime(c.time);
        dlg.btnOk->click();
        const QString what = c.date.toString(Qt::ISODate) + " " + c.time.toString();
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty()) << what.toStdString();
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << what.toStdString();
        } else {
            EXPECT_EQ(boxes, QStringList{"You cannot set the time to publish earlier than current time."}) << what.toStdString();
            EXPECT_TRUE(dlg.isVisible()) << what.toStdString();
            // A refusal puts the clock's date and time back; in the first case 5 May 23:59 gives
            // way to 6 May 10:15.
            EXPECT_EQ(dlg.deDate->date(), QDate(2026, 5, 6));
            EXPECT_EQ(dlg.teTime->time().minute(), 15);
        }
        dlg.hide();
    }
}

TEST_F(ScheduleTimeDialog, ExecuteGivesTimeIntervalAndApplyMode)
{
    // Mode 0 is the current entry only, 1 is all but those already scheduled, and 2 is all. In the
    // first row the skip tick has no effect because "all" is off. The interval is 0 unless its box
    // is ticked, and 200000 comes back as 144000 without the test calling FixInterval.
    const struct {
        bool all, skip, addInterval;
        const char* interval;
        std::int32_t expectedInterval;
        std::uint8_t expectedMode;
    } cases[] = {
        {false, true, false, "2", 0, 0},
        {true, true, false, "30", 0, 1},
        {true, false, false, "30", 0, 2},
        {true, false, true, "30", 30, 2},
        {true, true, true, "200000", 144000, 1},
    };
    for (const auto& c : cases) {
        pv::TDateTime when = pv::EncodeDate(2026, 5, 6) + pv::EncodeTime(12, 30, 45, 500);
        // No case expects -1 or 9, so an output that Execute failed to write would show up.
        std::int32_t interval = -1;
        std::uint8_t mode = 9;
        // Execute blocks until the dialog closes, so the input is queued beforehand and runs once
        // the dialog's event loop turns.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.rbApplyAll->setChecked(c.all);
            dlg.rbCurrentOnly->setChecked(!c.all);
            dlg.cbSkipScheduled->setChecked(c.skip);
            dlg.cbAddInterval->setChecked(c.addInterval);
            dlg.edInterval->setText(QString::fromLatin1(c.interval));
            dlg.btnOk->click();
        });
        ASSERT_TRUE(dlg.Execute(1, when, interval, mode));
        EXPECT_DOUBLE_EQ(when, pv::EncodeDate(2026, 5, 6) + pv::EncodeTime(12, 30, 0, 0)) << "truncated to the minute";
        EXPECT_EQ(interval, c.expectedInterval);
        EXPECT_EQ(mode, c.expectedMode);
    }
    pv::TDateTime when = pv::kDateTimeNotSet;
    std::int32_t interval = 5;
    std::uint8_t mode = 9;
    QTimer::singleShot(0, &dlg, [&] { dlg.btnCancel->click(); });
    EXPECT_FALSE(dlg.Execute(0, when, interval, mode));
    // After Cancel the caller's time is still "not set", even though the dialog itself starts at
    // the current time in that case.
    EXPECT_EQ(when, pv::kDateTimeNotSet);
    EXPECT_EQ(mode, 9);
}

} // namespace
