// The event dialog: times checked before anything is stored, the series rule it builds, a rule it
// cannot read kept as stored, all-day days and the reminder choices.
#include "core/ui/UiTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/PvJEventRecurrence.h"
#include "notes/frmPvJDlgSchedulerEvent.h"
#include "platform/DateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Tests the event dialog as a round trip: Prepare loads a record into the widgets, a test changes
// some of them, and ReadEvent or the OK action turns them back into a record or refuses. The
// calendars are set first, so that Prepare can select the one the record names. Message boxes are
// diverted into a list for the length of each test, which lets a refusal be checked without
// blocking.
class EventDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this fixture, so the former service must be put back before the
        // fixture goes away.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        dialog = new TfrmPvJDlgSchedulerEvent();
        dialog->SetCalendars({{1, QStringLiteral("Personal"), Qt::yellow}, {2, QStringLiteral("Work"), Qt::cyan}});
    }
    void TearDown() override
    {
        // The QPointer is null if the dialog has already gone, and deleting null does nothing. The
        // flush at the end clears deletions still queued.
        delete dialog.data();
        pv::setMessageService(previous);
        uitest::flushDeletes();
    }
    static TPvJSchedulerEventInfoRec event(const QDateTime& start, const QDateTime& finish)
    {
        TPvJSchedulerEventInfoRec e;
        e.Caption = QStringLiteral("Dentist");
        e.Start = pv::fromQDateTime(start);
        e.Finish = pv::fromQDateTime(finish);
        // The record holds the calendar's id as text; "2" matches the numeric id 2 given to
        // SetCalendars, which is Work.
        e.ResourceID = QStringLiteral("2");
        return e;
    }

    uitest::ThemeSandbox themes;
    pv::MessageService previous;
    QStringList messages;
    QPointer<TfrmPvJDlgSchedulerEvent> dialog;
};

const QDate kDialogDay(2031, 3, 12);

} // namespace

TEST_F(EventDialog, AnEndBeforeTheStartIsRefusedWithoutStoring)
{
    dialog->Prepare(event(QDateTime(kDialogDay, QTime(10, 0)), QDateTime(kDialogDay, QTime(11, 0))), true);
    EXPECT_EQ(dialog->cxcbCalendar->currentText(), QStringLiteral("Work"));
    int saves = 0;
    // Counts the call and reports success in one expression, so a save that did get through would
    // show in the count.
    dialog->OnSave = [&](TPvJSchedulerEventInfoRec&, QString&) { return ++saves > 0; };
    // The day is unchanged, so the event would run from 10:00 to 9:00.
    dialog->cxteFinishTime->setTime(QTime(9, 0));
    dialog->show();
    dialog->acOk->trigger();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("The end time you entered occurs before the start time."));
    // A series ending before its first day is refused too.
    dialog->cxteFinishTime->setTime(QTime(11, 0));
    dialog->gbRecurrence->setChecked(true);
    dialog->rbEndBy->setChecked(true);
    // The finish time is valid again at 11:00, so only this date, 11 March for a series starting
    // on 12 March, can cause the refusal.
    dialog->cxdeUntil->setDate(kDialogDay.addDays(-1));
    TPvJSchedulerEventInfoRec read;
    QString error;
    // Called directly, ReadEvent hands the reason back in error.
    EXPECT_FALSE(dialog->ReadEvent(read, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(EventDialog, TheSeriesPartBuildsItsRule)
{
    dialog->Prepare(event(QDateTime(kDialogDay, QTime(9, 0)), QDateTime(kDialogDay, QTime(9, 30))), true);
    dialog->gbRecurrence->setChecked(true);
    struct Case {
        int frequency;
        int interval;
        QList<int> days;
        // A count of 0 together with an invalid until date stands for a series without an end, as
        // in the monthly case.
        int count;
        QDate until;
        const char* expectFrequency;
    };
    // The first case reads as every second week on days 1 and 5, stopping after five occurrences.
    const Case cases[] = {
        {1, 2, {1, 5}, 5, {}, "WEEKLY"},
        {0, 3, {}, 0, kDialogDay.addMonths(1), "DAILY"},
        {2, 1, {}, 0, {}, "MONTHLY"},
        {3, 1, {}, 4, {}, "YEARLY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectFrequency);
        dialog->cxcbFrequency->setCurrentIndex(c.frequency);
        dialog->cxseInterval->setValue(c.interval);
        // Days 1 to 7 map to boxes 0 to 6. Each box is set either way because the dialog is
        // reused, and ticks from the weekly case would otherwise carry over.
        for (int day = 1; day <= 7; ++day)
            dialog->cxchkWeekdays[day - 1]->setChecked(c.days.contains(day));
        if (c.count > 0) {
            dialog->rbEndAfter->setChecked(true);
            dialog->cxseCount->setValue(c.count);
        } else if (c.until.isValid()) {
            dialog->rbEndBy->setChecked(true);
            dialog->cxdeUntil->setDate(c.until);
        } else {
            dialog->rbNoEnd->setChecked(true);
        }
        TPvJSchedulerEventInfoRec read;
        QString error;
        ASSERT_TRUE(dialog->ReadEvent(read, error)) << error.toStdString();
        EXPECT_EQ(read.EventType, PvJSchedulerEventType::Series);
        PvJRecurrence::Rule rule;
        // The rule text is parsed back instead of compared, so the test does not depend on the
        // order of its parts.
        ASSERT_TRUE(PvJRecurrence::Parse(read.RecurrenceInfo, rule)) << read.RecurrenceInfo.toStdString();
        EXPECT_EQ(rule.Frequency, QString::fromLatin1(c.expectFrequency));
        EXPECT_EQ(rule.Interval, c.interval);
        // Weekdays are compared for the weekly case only; for the others the test leaves them
        // open.
        if (c.frequency == 1)
            EXPECT_EQ(rule.Weekdays, c.days);
        // Count and end date are checked in every case, so a leftover shows: the weekly case ends
        // after 5, and the daily one after it must give 0 and a date.
        EXPECT_EQ(rule.Count, c.count);
        EXPECT_EQ(rule.Until, c.until);
    }
    // Unticking the series makes a single event again.
    dialog->gbRecurrence->setChecked(false);
    TPvJSchedulerEventInfoRec read;
    QString error;
    ASSERT_TRUE(dialog->ReadEvent(read, error));
    EXPECT_EQ(read.EventType, PvJSchedulerEventType::Single);
}

TEST_F(EventDialog, AnUnreadableRuleIsKeptUnlessTheSeriesIsChanged)
{
    TPvJSchedulerEventInfoRec e = event(QDateTime(kDialogDay, QTime(9, 0)), QDateTime(kDialogDay, QTime(9, 30)));
    e.EventType = PvJSchedulerEventType::Series;
    e.RecurrenceInfo = "FREQ=SOMETIMES;X=?";
    dialog->Prepare(e, true);
    // The caption is not part of the series, so this edit must leave the stored rule text
    // untouched.
    dialog->cxteCaption->setText(QStringLiteral("Renamed"));
    TPvJSchedulerEventInfoRec read;
    QString error;
    ASSERT_TRUE(dialog->ReadEvent(read, error));
    EXPECT_EQ(read.RecurrenceInfo, e.RecurrenceInfo);
    EXPECT_EQ(read.Caption, QStringLiteral("Renamed"));
    // Changing a series control gives up the stored text, and ReadEvent no longer returns it.
    dialog->cxcbFrequency->setCurrentIndex(0);
    ASSERT_TRUE(dialog->ReadEvent(read, error));
    EXPECT_NE(read.RecurrenceInfo, e.RecurrenceInfo);
}

TEST_F(EventDialog, AllDayEventsEndAtTheMidnightAfterTheirLastDayAndRemindersStaySmall)
{
    // The stored finish is exclusive: midnight of 14 March ends an event whose last day is 13
    // March. The dialog shows the 13th, and ReadEvent adds the day again.
    TPvJSchedulerEventInfoRec e = event(QDateTime(kDialogDay, QTime(0, 0)), QDateTime(kDialogDay.addDays(2), QTime(0, 0)));
    e.AllDay = true;
    e.ReminderMinutes = 90;
    // Date-times count in days, so 90 minutes are 90 / 1440 = 0.0625.
    e.ReminderDate = e.Start - 90 / 1440.0;
    dialog->Prepare(e, true);
    EXPECT_EQ(dialog->cxdeFinish->date(), kDialogDay.addDays(1));
    EXPECT_TRUE(dialog->cxchkReminder->isChecked());
    // The minutes sit in the item's data, which keeps the check independent of the displayed
    // wording.
    EXPECT_EQ(dialog->cxcbReminder->currentData().toInt(), 90);
    TPvJSchedulerEventInfoRec read;
    QString error;
    ASSERT_TRUE(dialog->ReadEvent(read, error));
    EXPECT_TRUE(read.AllDay);
    EXPECT_EQ(pv::toQDateTime(read.Finish), QDateTime(kDialogDay.addDays(2), QTime(0, 0)));
    EXPECT_EQ(read.ReminderMinutes, 90);
    dialog->cxchkReminder->setChecked(false);
    ASSERT_TRUE(dialog->ReadEvent(read, error));
    EXPECT_EQ(read.ReminderMinutes, 0);
    // Switching the reminder off has to clear the date as well as the minutes.
    EXPECT_FALSE(pv::isDateTimeSet(read.ReminderDate));
    // The bound is checked over the whole list of choices, not only the 90 minutes used above.
    for (int minutes : TfrmPvJDlgSchedulerEvent::ReminderChoices())
        EXPECT_LE(minutes, 32767);
}
