// The calendar frame over a real calendar store: events in the five views, the loaded range, a
// failed load retried, new and changed events through the event dialog (a refused save keeps the
// dialog open), occurrence against series for editing and deleting, Go To Date and printing.
#include "OrganizerFixture.h"

#include "notes/frmPvJDlgSchedulerEvent.h"
#include "notes/frmPvJDlgSelectDate.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeEdit>

using organizertest::Organizer;

namespace {

// A Wednesday well clear of daylight-saving changes.
const QDate kViewDay(2031, 3, 12);

} // namespace

TEST_F(Organizer, EventsShowInEveryViewAndSeriesMembersCarryTheirIndex)
{
    addEvent(QStringLiteral("Dentist"), QDateTime(kViewDay, QTime(10, 0)), 60);
    // The series begins on 26 February 2031, also a Wednesday, so with BYDAY=WE it falls on 26
    // February, 5 March, 12 March and so on without an end.
    const std::int32_t series = addEvent(QStringLiteral("Standup"), QDateTime(kViewDay.addDays(-14), QTime(9, 0)), 15,
                                         "FREQ=WEEKLY;BYDAY=WE");
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    struct Case {
        int tag;
        pv::CalendarViewKind kind;
    };
    // The tags have gaps, so they are paired with the view kinds by hand instead of being counted
    // up.
    for (const Case& c : {Case{0, pv::CalendarViewKind::Day}, Case{3, pv::CalendarViewKind::Week}, Case{5, pv::CalendarViewKind::Month},
                          Case{6, pv::CalendarViewKind::Timeline}, Case{7, pv::CalendarViewKind::Year}}) {
        SCOPED_TRACE(c.tag);
        f.ShowView(c.tag);
        EXPECT_EQ(f.cxScheduler->ViewKind(), c.kind);
        EXPECT_EQ(f.ViewTag(), c.tag);
        EXPECT_TRUE(captionsOn(kViewDay).contains(QStringLiteral("Dentist")));
        EXPECT_TRUE(captionsOn(kViewDay).contains(QStringLiteral("Standup")));
    }
    // The loop ends on tag 7, so this item and the lookups below come from the year view.
    const pv::CalendarItem* member = itemOn(QStringLiteral("Standup"), kViewDay);
    ASSERT_TRUE(member);
    // An occurrence carries the id of its stored series as Key; Index is what tells the
    // occurrences apart.
    EXPECT_EQ(member->Key, series);
    // Occurrences are numbered by their day's distance from the series' first.
    EXPECT_EQ(member->Index, 14);
    EXPECT_TRUE(member->Recurring);
    EXPECT_EQ(member->Start.time(), QTime(9, 0));
    // The year view holds the whole year's weekly occurrences, the series' first included.
    EXPECT_TRUE(itemOn(QStringLiteral("Standup"), kViewDay.addDays(-14)));
    // 140 days after 12 March is 30 July, far outside a month's view but still in the same year.
    EXPECT_TRUE(itemOn(QStringLiteral("Standup"), kViewDay.addDays(7 * 20)));
}

TEST_F(Organizer, AnUnchangedRangeLoadsOnceAndAFailedLoadIsRetried)
{
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    // Taken after the first navigation, so only loads caused by the two calls below would show up
    // as a difference.
    const int loads = flaky->Loads;
    f.LoadRange(false, kViewDay, kViewDay);
    f.RefreshEvents();
    EXPECT_EQ(flaky->Loads, loads) << "the same union loads nothing";

    // A failed load shows its reason and does not count as loaded.
    addEvent(QStringLiteral("Later"), QDateTime(kViewDay.addMonths(2), QTime(11, 0)), 30);
    // The event above went straight into the real store. It lies on 12 May, outside what has been
    // loaded so far, so going there has to ask the store and meets the refusal.
    flaky->FailLoads = true;
    f.GoToDate(kViewDay.addMonths(2));
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("connection lost"))) << messages.join('\n').toStdString();
    // Kept so that the successful retry can be seen to move LastStart; after a refused load it
    // must not already hold the new range's start.
    const double failedStart = f.LastStart;
    flaky->FailLoads = false;
    const int before = flaky->Loads;
    f.RefreshEvents();
    // RefreshEvents loaded nothing earlier, when its range was already in. One extra load without
    // any navigation shows that the refused range was not remembered as done.
    EXPECT_EQ(flaky->Loads, before + 1) << "the same range is tried again";
    EXPECT_NE(f.LastStart, failedStart);
    EXPECT_TRUE(captionsOn(kViewDay.addMonths(2)).contains(QStringLiteral("Later")));
}

TEST_F(Organizer, ANewEventIsStoredThenChangedInPlace)
{
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    // The handler never touches the times, so the 14:00 start checked below can only come from
    // this selection.
    f.cxScheduler->SelectTime(QDateTime(kViewDay, QTime(14, 0)), QDateTime(kViewDay, QTime(15, 0)));
    // The handler has to be registered before NewEvent, because that call runs the dialog and
    // comes back only once it has closed.
    uitest::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgSchedulerEvent*>(w);
        ASSERT_TRUE(d);
        d->cxteCaption->setText(QStringLiteral("Review"));
        d->cxteLocation->setText(QStringLiteral("Room 4"));
        d->acOk->trigger();
    });
    f.NewEvent(0);
    TPvJSchedulerEventInfoArray stored = storedEvents();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].Caption, QStringLiteral("Review"));
    EXPECT_EQ(stored[0].Location, QStringLiteral("Room 4"));
    EXPECT_EQ(pv::toQDateTime(stored[0].Start), QDateTime(kViewDay, QTime(14, 0)));
    // No calendar is picked in the dialog, so this checks the default one.
    EXPECT_EQ(stored[0].ResourceID, QString::number(calendarId(QStringLiteral("Personal"))));
    // Nothing refreshes the frame explicitly here: saving has to bring the new item into the view
    // by itself.
    const pv::CalendarItem* item = itemOn(QStringLiteral("Review"), kViewDay);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Key, stored[0].Id);

    // Editing updates the same stored event.
    f.cxScheduler->SelectItem(item->Key, item->Index);
    uitest::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgSchedulerEvent*>(w);
        ASSERT_TRUE(d);
        d->cxteCaption->setText(QStringLiteral("Review II"));
        d->acOk->trigger();
    });
    f.EditSelectedEvent();
    stored = storedEvents();
    // Still one event, so the edit replaced the stored one and did not add a second.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].Caption, QStringLiteral("Review II"));
    EXPECT_TRUE(itemOn(QStringLiteral("Review II"), kViewDay));
}

TEST_F(Organizer, ARefusedSaveShowsTheReasonAndKeepsTheDialogOpenWithTheEdits)
{
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    flaky->FailSaves = true;
    QString keptCaption;
    bool stillOpen = false;
    // The handler runs inside NewEvent, while the locals it captures by reference are alive. The
    // visibility and caption must be read between the two OK triggers, since the second one saves
    // and closes the dialog.
    uitest::whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgSchedulerEvent*>(w);
        ASSERT_TRUE(d);
        d->cxteCaption->setText(QStringLiteral("Budget"));
        d->acOk->trigger();
        stillOpen = d->isVisible();
        keptCaption = d->cxteCaption->text();
        // With the store working again, the second OK saves the caption typed before the refusal;
        // nothing is entered anew.
        flaky->FailSaves = false;
        d->acOk->trigger();
    });
    f.NewEvent(0);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(keptCaption, QStringLiteral("Budget"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("disk full"))) << messages.last().toStdString();
    const TPvJSchedulerEventInfoArray stored = storedEvents();
    // One event, not two: the refused attempt left nothing behind.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].Caption, QStringLiteral("Budget"));
}

TEST_F(Organizer, DeletingAsksAndNoKeepsTheEvent)
{
    const std::int32_t id = addEvent(QStringLiteral("Dentist"), QDateTime(kViewDay, QTime(10, 0)), 60);
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    // A plain event is selected with index -1; members of a series use their day distance, such as
    // 14.
    f.cxScheduler->SelectItem(id, -1);
    // Answers are queued before the call because the question is asked, and answered, inside it.
    answers << kMrNo;
    f.DeleteSelectedEvents();
    EXPECT_EQ(messages.last(), TframScheduler::DeleteQuestion());
    // Storage and view are checked separately, as one could change without the other.
    EXPECT_EQ(storedEvents().size(), 1);
    EXPECT_TRUE(itemOn(QStringLiteral("Dentist"), kViewDay));
    // Selected again so that the second attempt does not depend on what the declined one did to
    // the selection.
    f.cxScheduler->SelectItem(id, -1);
    answers << kMrYes;
    f.DeleteSelectedEvents();
    EXPECT_TRUE(storedEvents().isEmpty());
    EXPECT_FALSE(itemOn(QStringLiteral("Dentist"), kViewDay));
}

TEST_F(Organizer, DeletingASeriesMemberAsksOccurrenceOrSeries)
{
    const std::int32_t series = addEvent(QStringLiteral("Standup"), QDateTime(kViewDay.addDays(-14), QTime(9, 0)), 15,
                                         "FREQ=WEEKLY;BYDAY=WE");
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    // The month view covers both 12 March (index 14) and 19 March (index 21), the two occurrences
    // used below.
    f.ShowView(5);
    // Cancel: nothing goes.
    f.cxScheduler->SelectItem(series, 14);
    answers << kMrCancel;
    f.DeleteSelectedEvents();
    EXPECT_EQ(messages.last(), TframScheduler::DeleteOccurrenceQuestion(QStringLiteral("Standup")));
    EXPECT_TRUE(itemOn(QStringLiteral("Standup"), kViewDay));
    // Yes: this occurrence only, stored as a deleted exception.
    f.cxScheduler->SelectItem(series, 14);
    answers << kMrYes;
    f.DeleteSelectedEvents();
    EXPECT_FALSE(itemOn(QStringLiteral("Standup"), kViewDay));
    EXPECT_TRUE(itemOn(QStringLiteral("Standup"), kViewDay.addDays(7)));
    // The series itself is left as it was. The removal is a record of its own that names the
    // series in ParentId and the day in RecurrenceIndex, and storedEvents returns such records
    // too.
    bool deletedException = false;
    for (const TPvJSchedulerEventInfoRec& e : storedEvents())
        deletedException |= e.EventType == PvJSchedulerEventType::DeletedOccurrence && e.ParentId == series && e.RecurrenceIndex == 14;
    EXPECT_TRUE(deletedException);
    // No: the whole series.
    f.cxScheduler->SelectItem(series, 21);
    // No is a choice here, not a refusal: it deletes the whole series, whereas for a plain event
    // the same answer keeps it.
    answers << kMrNo;
    f.DeleteSelectedEvents();
    // Empty also means that the exception stored by the previous step went together with its
    // series.
    EXPECT_TRUE(storedEvents().isEmpty());
    EXPECT_FALSE(itemOn(QStringLiteral("Standup"), kViewDay.addDays(7)));
}

TEST_F(Organizer, EditingASeriesMemberChangesTheOccurrenceOrTheSeries)
{
    const std::int32_t series = addEvent(QStringLiteral("Standup"), QDateTime(kViewDay.addDays(-14), QTime(9, 0)), 15,
                                         "FREQ=WEEKLY;BYDAY=WE");
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    f.ShowView(5);
    // Registers the dialog handler and returns at once. The inner lambda copies the caption and
    // the flag because it runs later, when these parameters are gone.
    const auto editTo = [](const QString& caption, bool seriesShown) {
        uitest::whenModal([caption, seriesShown](QWidget* w) {
            auto* d = qobject_cast<TfrmPvJDlgSchedulerEvent*>(w);
            ASSERT_TRUE(d);
            // The recurrence box is expected only when the whole series is edited, which confirms
            // that the answer opened the right kind of dialog.
            EXPECT_EQ(d->gbRecurrence->isVisibleTo(d), seriesShown);
            d->cxteCaption->setText(caption);
            d->acOk->trigger();
        });
    };
    // This occurrence: a changed exception, the others stay.
    f.cxScheduler->SelectItem(series, 14);
    // Editing a member first asks which one is meant and then opens the dialog, so both the answer
    // and the handler must be ready before EditSelectedEvent.
    answers << kMrYes;
    editTo(QStringLiteral("Standup (moved)"), false);
    f.EditSelectedEvent();
    // The question being the last message also shows that no error box followed the save.
    EXPECT_EQ(messages.last(), TframScheduler::OpenOccurrenceQuestion(QStringLiteral("Standup")));
    EXPECT_TRUE(itemOn(QStringLiteral("Standup (moved)"), kViewDay));
    EXPECT_TRUE(itemOn(QStringLiteral("Standup"), kViewDay.addDays(7)));
    // The series: every other occurrence takes the new caption, the changed one keeps its own.
    f.cxScheduler->SelectItem(series, 21);
    answers << kMrNo;
    editTo(QStringLiteral("Daily sync"), true);
    f.EditSelectedEvent();
    EXPECT_TRUE(itemOn(QStringLiteral("Daily sync"), kViewDay.addDays(7)));
    // 5 March lies before the selected 19 March, so the change reaches earlier occurrences and not
    // just later ones.
    EXPECT_TRUE(itemOn(QStringLiteral("Daily sync"), kViewDay.addDays(-7)));
    TPvJSchedulerEventInfoRec stored;
    TPvQjExecResultRec r;
    // Read by the original id: the series was changed in place and is still a series.
    ASSERT_TRUE(real->GetEvent(series, stored, r));
    EXPECT_EQ(stored.Caption, QStringLiteral("Daily sync"));
    EXPECT_EQ(stored.EventType, PvJSchedulerEventType::Series);
}

TEST_F(Organizer, GoToDateCancelKeepsTheViewAndA1969DateBecomesToday)
{
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    uitest::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgSelectDate*>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select Date"));
        d->acCancel->trigger();
    });
    // Without a date GoToDate asks for one in the dialog, and its result tells whether the user
    // confirmed. After a cancel the earlier day must still be selected.
    EXPECT_FALSE(f.GoToDate(pv::kDateTimeNotSet));
    EXPECT_EQ(f.SelectedDate(), kViewDay);

    uitest::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgSelectDate*>(w);
        ASSERT_TRUE(d);
        d->cxdeDate->setDate(QDate(1969, 7, 20));
        d->acOk->trigger();
    });
    // The old date is replaced, not refused, so the call still reports success.
    EXPECT_TRUE(f.GoToDate(pv::kDateTimeNotSet));
    EXPECT_EQ(f.SelectedDate(), QDate::currentDate());

    // An ordinary date is taken as entered, which ties the jump to today above to the 1969 value
    // and not to the dialog ignoring its input.
    uitest::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgSelectDate*>(w);
        ASSERT_TRUE(d);
        d->cxdeDate->setDate(QDate(2030, 2, 1));
        d->acOk->trigger();
    });
    EXPECT_TRUE(f.GoToDate(pv::kDateTimeNotSet));
    EXPECT_EQ(f.SelectedDate(), QDate(2030, 2, 1));
}

TEST_F(Organizer, PrintingWritesTheEventsIntoAPdf)
{
    addEvent(QStringLiteral("Quarterly review"), QDateTime(kViewDay, QTime(10, 0)), 90);
    TframScheduler& f = scheduler();
    f.GoToDate(kViewDay);
    // The day view on the event's own day puts the event within what is printed.
    f.ShowView(0);
    pvtest::TempFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    // The test sets just the output format and file name; the paper and margins checked below are
    // left to PrintTo.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(QStringLiteral("calendar.pdf")));
    f.PrintTo(printer);
    // Letter paper with half-inch margins.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_DOUBLE_EQ(printer.pageLayout().margins(QPageLayout::Inch).left(), 0.5);
    ASSERT_TRUE(QFile::exists(folder.file(QStringLiteral("calendar.pdf"))));
    QProcess text;
    // The dash makes pdftotext write to standard output. The tool must be installed:
    // waitForFinished fails if it cannot start or needs more than 60 seconds.
    text.start(QStringLiteral("pdftotext"), {folder.file(QStringLiteral("calendar.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    // Finding the caption by text extraction shows that it was written as text, not merely painted
    // as a picture.
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Quarterly review")));
}
