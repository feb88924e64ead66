// Calendars, events, series, reminders and to-dos on a real database.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/PvJEventRecurrence.h"
#include "notes/PvJReminderEngine.h"
#include "notes/dmScheduler.h"
#include "notes/dmSchedulerResource.h"
#include "notes/dmToDoTask.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <ctime>

namespace {

using namespace PvJSchedulerEventType;

// The default calendars and to-do categories come from the modules' data steps.
struct RegisterSteps {
    // Static construction registers the steps before a test signs in. The fixture below depends on
    // it: it expects two calendars in a new database.
    RegisterSteps()
    {
        TdmSchedulerResource::RegisterVersionSteps();
        TdmToDoTask::RegisterVersionSteps();
    }
} const registerSteps;

// The date as the number that the store and its records use; local() below gives the same wall
// time as a QDateTime for the engine and the recurrence functions.
double at(int y, int m, int d, int h = 0, int n = 0)
{
    return pv::ComposeDateTime(pv::EncodeDate(y, m, d), pv::EncodeTime(h, n, 0, 0));
}
// Read in the zone in force, so the result depends on BerlinTime being active.
QDateTime local(int y, int m, int d, int h = 0, int n = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n), Qt::LocalTime);
}

// A zone with a daylight-saving change (last Sunday of March), for the whole test.
class BerlinTime {
public:
    // Both the value and whether it was set are kept, since an unset TZ and an empty one are
    // different states and qgetenv returns empty for both.
    BerlinTime() : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; changing the variable alone may leave the former zone
        // in use.
        tzset();
    }
    ~BerlinTime()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Signs in to a fresh database for each test and holds its store. Records are made with event(),
// stored with add() and turned into text lists by captions() and shown(), so that a mismatch is
// readable.
class CalendarData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Zero means success. A failed ASSERT in SetUp keeps the test body from running, so the
        // tests may rely on store and calendars.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Scheduler();
        TPvQjExecResultRec r;
        calendars = store->GetCalendars(r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        ASSERT_EQ(calendars.size(), 2);
        // Events refer to their calendar by its id as text, hence the conversion.
        personal = QString::number(calendars[0].Id);
    }

    // A rule makes the event a series; without one the record keeps its default event type. The
    // event is put on the first calendar and is not stored yet.
    TPvJSchedulerEventInfoRec event(const QString& caption, double start, double finish, const QByteArray& rule = {})
    {
        TPvJSchedulerEventInfoRec e;
        e.Caption = caption;
        e.Start = start;
        e.Finish = finish;
        e.ResourceID = personal;
        if (!rule.isEmpty()) {
            e.EventType = Series;
            e.RecurrenceInfo = rule;
        }
        return e;
    }
    // Takes the record by value, because AddEvent works on a modifiable record and the caller's
    // should stay as it was. A refused event gives 0, which is reported without ending the test.
    std::int32_t add(TPvJSchedulerEventInfoRec e)
    {
        TPvQjExecResultRec r;
        const std::int32_t id = store->AddEvent(e, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }
    QStringList captions(const TPvJSchedulerEventInfoArray& events)
    {
        QStringList out;
        for (const auto& e : events)
            out << e.Caption;
        // Sorted, so the tests do not depend on the order in which the store returns its rows.
        out.sort();
        return out;
    }
    // Gives lines such as "weekly 05-20 09:00". They are left in the order Occurrences returns
    // them, so the comparisons check that order as well. The year is omitted.
    QStringList shown(const TdmScheduler& data, const QDate& first, const QDate& last)
    {
        QStringList out;
        for (const auto& o : data.Occurrences(first, last))
            out << QStringLiteral("%1 %2").arg(o.Event.Caption, pv::toQDateTime(o.Start).toString(QStringLiteral("MM-dd HH:mm")));
        return out;
    }

    // The order of declaration matters, since members are destroyed in reverse: the store goes
    // before the task, the task before the database file, and the time zone is restored last.
    BerlinTime zone;
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskScheduler> store;
    TPvJSchedulerResourceInfoArray calendars;
    QString personal;
};

TEST_F(CalendarData, CalendarNamesAreCheckedAndDefaultsStay)
{
    struct Case {
        QString name;
        const char* reason;
    };
    // The three refusals are a name of blanks, a name already taken and a length of 255, one above
    // the limit. The message quotes the name as it was typed.
    const QList<Case> refused{{QStringLiteral("   "), "A calendar needs a name."},
                              {QStringLiteral("work"), "A calendar named \"work\" exists already."},
                              {QString(255, QLatin1Char('x')), "A calendar name can have at most 254 characters."}};
    for (const Case& c : refused) {
        TPvJSchedulerResourceInfoRec cal;
        cal.Name = c.name;
        TPvQjExecResultRec r;
        EXPECT_EQ(store->AddCalendar(cal, r), 0);
        EXPECT_EQ(r.Message, QString::fromUtf8(c.reason));
    }
    TPvJSchedulerResourceInfoRec longest;
    // Exactly 254 characters is the longest name accepted.
    longest.Name = QString(254, QLatin1Char('y'));
    TPvQjExecResultRec r;
    const std::int64_t id = store->AddCalendar(longest, r);
    ASSERT_GT(id, 0) << r.Message.toStdString();

    // A default calendar cannot go; a user calendar goes with its events.
    EXPECT_FALSE(store->DeleteCalendar(calendars[1].Id, r));
    EXPECT_EQ(r.Message, QStringLiteral("Default calendars cannot be deleted."));
    // The event is placed on the new calendar instead of the default one, so its disappearance
    // below can only come from the calendar's deletion.
    TPvJSchedulerEventInfoRec e = event(QStringLiteral("On mine"), at(2024, 5, 1, 9), at(2024, 5, 1, 10));
    e.ResourceID = QString::number(id);
    add(e);
    EXPECT_TRUE(store->DeleteCalendar(id, r)) << r.Message.toStdString();
    EXPECT_TRUE(store->LoadEvents(at(2024, 5, 1), at(2024, 5, 2), r).isEmpty());
    // Back to the two defaults, which also shows that the refused names left no rows behind.
    EXPECT_EQ(store->GetCalendars(r).size(), 2);
}

TEST_F(CalendarData, ResourceModuleKeepsRowsAndControllersInStep)
{
    TdmSchedulerResource module;
    module.Store = store;
    // Created before the calendars are loaded, so the later count shows that loading reaches a
    // controller that already exists.
    TPvJSchedulerResourceDataController* list = module.CreateDataController();
    QList<std::int64_t> shownIds;
    // Collects the ids announced as visible; the last check of the test looks for the new calendar
    // among them.
    list->OnVisibilityChanged = [&](std::int64_t id, bool visible) {
        if (visible)
            shownIds << id;
    };
    module.LoadCalendars();
    EXPECT_EQ(list->DataSource().recordCount(), 2);
    EXPECT_TRUE(list->NameExists(QStringLiteral("work")));

    TPvJSchedulerResourceInfoRec cal;
    cal.Name = QStringLiteral("Trips");
    cal.Color = 255;
    // The record is changed by the call: it receives the id given by the database, which the next
    // check and the end of the test use.
    list->SaveCalendar(cal);
    EXPECT_GT(cal.Id, 0);
    EXPECT_EQ(list->DataSource().recordCount(), 3);
    // Defaults first, then by name.
    list->DataSource().last();
    EXPECT_EQ(list->DataSource().asString(QStringLiteral("ResourceName")), QStringLiteral("Trips"));

    // A refused name raises with the store's reason and adds no row.
    TPvJSchedulerResourceInfoRec twin;
    // Differs from "Trips" in case alone, so the comparison of names ignores case.
    twin.Name = QStringLiteral("TRIPS");
    EXPECT_THROW(list->SaveCalendar(twin), pv::Exception);
    EXPECT_EQ(list->DataSource().recordCount(), 3);

    // Editing a default keeps its row a default one.
    TPvJSchedulerResourceInfoRec personalCal = calendars[0];
    // The copy carries the id of an existing calendar, which makes saving an update rather than an
    // insert.
    personalCal.Name = QStringLiteral("Home");
    list->SaveCalendar(personalCal);
    // The renamed calendar is still the first row, because defaults are sorted ahead of the
    // others.
    list->DataSource().first();
    TPvJSchedulerResourceInfoRec focused;
    list->GetFocusedInfo(focused);
    EXPECT_EQ(focused.Name, QStringLiteral("Home"));
    EXPECT_EQ(focused.ResourceType, 0);

    // Being no default, "Trips" is the last row; moving there makes it the focused one that
    // DeleteFocused removes.
    list->DataSource().last();
    list->DeleteFocused();
    EXPECT_EQ(list->DataSource().recordCount(), 2);
    EXPECT_TRUE(shownIds.contains(cal.Id));
}

TEST_F(CalendarData, EventsAreCheckedBeforeTheyAreStored)
{
    struct Case {
        TPvJSchedulerEventInfoRec e;
        const char* reason;
    };
    // Each of the four records breaks one rule and is otherwise acceptable, so the reason returned
    // can be matched to it.
    TPvJSchedulerEventInfoRec backwards = event(QStringLiteral("x"), at(2024, 5, 1, 10), at(2024, 5, 1, 9));
    TPvJSchedulerEventInfoRec longReminder = event(QStringLiteral("x"), at(2024, 5, 1, 9), at(2024, 5, 1, 10));
    // Above 32767, the largest signed 16-bit number.
    longReminder.ReminderMinutes = 40000;
    TPvJSchedulerEventInfoRec noCalendar = event(QStringLiteral("x"), at(2024, 5, 1, 9), at(2024, 5, 1, 10));
    noCalendar.ResourceID = QStringLiteral("9999");
    TPvJSchedulerEventInfoRec orphan = event(QStringLiteral("x"), at(2024, 5, 1, 9), at(2024, 5, 1, 10));
    // A changed occurrence refers to its series by ParentId; here no series has that id.
    orphan.EventType = ChangedOccurrence;
    orphan.ParentId = 9999;
    orphan.RecurrenceIndex = 0;
    const QList<Case> cases{{backwards, "The event cannot end before it starts."},
                            {longReminder, "A reminder can be at most 32767 minutes before the start."},
                            {noCalendar, "The calendar of the event does not exist any more."},
                            {orphan, "The series of the occurrence does not exist any more."}};
    for (const Case& c : cases) {
        // AddEvent needs a modifiable record while the table is constant, hence the copy.
        TPvJSchedulerEventInfoRec e = c.e;
        TPvQjExecResultRec r;
        EXPECT_EQ(store->AddEvent(e, r), 0);
        EXPECT_EQ(r.Message, QString::fromUtf8(c.reason));
    }

    // The view's data module raises the refusal with its reason and keeps its rows.
    TdmScheduler data;
    data.Store = store;
    try {
        data.SaveEvent(backwards, false);
        // Reached only if no exception was raised; FAIL then ends the test at once.
        FAIL() << "saved";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Scheduler event is not saved!\nThe event cannot end before it starts."));
    }
    EXPECT_EQ(data.GetDataSource().recordCount(), 0);
}

TEST_F(CalendarData, LoadEventsReturnsWhatOverlapsWithSeriesAndTheirExceptions)
{
    add(event(QStringLiteral("inside"), at(2024, 5, 10, 9), at(2024, 5, 10, 10)));
    add(event(QStringLiteral("spanning"), at(2024, 4, 20, 9), at(2024, 6, 2, 10)));
    add(event(QStringLiteral("before"), at(2024, 4, 1, 9), at(2024, 4, 1, 10)));
    add(event(QStringLiteral("after"), at(2024, 7, 1, 9), at(2024, 7, 1, 10)));
    // The series starts and ends its first hour in January, far outside May. It has to be found
    // through its rule, which has no end, and not through its own times.
    const std::int32_t weekly = add(event(QStringLiteral("weekly"), at(2024, 1, 1, 9), at(2024, 1, 1, 10), "FREQ=WEEKLY"));
    // This series stops on 1 March and the next begins in August, so neither reaches the range
    // although both have a rule.
    add(event(QStringLiteral("ended"), at(2024, 1, 1, 9), at(2024, 1, 1, 10), "FREQ=DAILY;UNTIL=20240301T235959"));
    add(event(QStringLiteral("later series"), at(2024, 8, 1, 9), at(2024, 8, 1, 10), "FREQ=DAILY"));
    TPvJSchedulerEventInfoRec moved = event(QStringLiteral("moved"), at(2024, 5, 14, 11), at(2024, 5, 14, 12));
    moved.EventType = ChangedOccurrence;
    moved.ParentId = weekly;
    // The index counts days from the start of the series, not occurrences: January to April 2024
    // have 31 + 29 + 31 + 30 = 121 days, and 12 more lead to 13 May, 133 in all.
    moved.RecurrenceIndex = 133; // 2024-05-13
    add(moved);

    TPvQjExecResultRec r;
    const TPvJSchedulerEventInfoArray events = store->LoadEvents(at(2024, 5, 1), at(2024, 5, 31, 23, 59), r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(captions(events), (QStringList{"inside", "moved", "spanning", "weekly"}));

    // The view shows the series' occurrences in range, the changed one in place of its own.
    TdmScheduler data;
    data.Store = store;
    data.LoadEvents(at(2024, 5, 13), at(2024, 5, 19));
    // The Monday occurrence of 13 May at 09:00 is missing: its exception, moved to Tuesday at
    // 11:00, stands in for it.
    EXPECT_EQ(shown(data, QDate(2024, 5, 13), QDate(2024, 5, 19)), (QStringList{"spanning 04-20 09:00", "moved 05-14 11:00"}));
    // The 20th lies after the loaded range, yet the series shows there, because occurrences are
    // worked out from the loaded rule when they are asked for.
    EXPECT_EQ(shown(data, QDate(2024, 5, 20), QDate(2024, 5, 20)), (QStringList{"spanning 04-20 09:00", "weekly 05-20 09:00"}));

    // One occurrence deleted, then the whole series: its exceptions go with it.
    data.LoadEvents(at(2024, 5, 1), at(2024, 5, 31));
    // Index 140 is 20 May, a week after 133.
    data.DeleteOccurrence(weekly, 140);
    EXPECT_EQ(shown(data, QDate(2024, 5, 20), QDate(2024, 5, 20)), QStringList{"spanning 04-20 09:00"});
    data.DeleteEvent(weekly, false);
    // Rows whose parent is the series would be the moved occurrence and any record of the deleted
    // one; none may remain.
    EXPECT_EQ(pvtest::queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_SCHEDULER_EVENT where PQZJSE_PID = %1").arg(weekly)),
              QStringList{"0"});
    EXPECT_EQ(shown(data, QDate(2024, 5, 13), QDate(2024, 5, 14)), QStringList{"spanning 04-20 09:00"});
}

TEST_F(CalendarData, SeriesAreExpandedOnlyInRangeAndKeepTheirWallTime)
{
    // Ten years of days: a late range is reached without walking from the start.
    const QByteArray daily = "FREQ=DAILY;UNTIL=20331231T235959";
    // The duration is one hour in milliseconds. The range ends on 3 June at 00:00, so the
    // occurrences of 1 and 2 June at 09:00 are inside and that of the 3rd is not.
    const auto late = PvJRecurrence::Expand(daily, local(2024, 1, 1, 9), 3600000, local(2033, 6, 1), local(2033, 6, 3));
    ASSERT_EQ(late.size(), 2);
    EXPECT_EQ(late[0].Start, local(2033, 6, 1, 9));
    EXPECT_EQ(late[0].Index, QDate(2024, 1, 1).daysTo(QDate(2033, 6, 1)));
    // The reverse of Expand: index 3439 belongs to 1 June 2033, and the next one, 3440, leads back
    // to 2 June at 09:00.
    EXPECT_EQ(PvJRecurrence::OccurrenceStart(daily, local(2024, 1, 1, 9), late[1].Index), local(2033, 6, 2, 9));

    // Weekly across the change to summer time: 09:00 stays 09:00, one hour earlier in UTC.
    const auto weeks = PvJRecurrence::Expand("FREQ=WEEKLY;BYDAY=MO", local(2024, 3, 18, 9), 3600000, local(2024, 3, 20), local(2024, 4, 6));
    // The occurrences are 25 March and 1 April, on either side of the change on 31 March 2024.
    // Berlin is one hour ahead of UTC before it and two after, so 09:00 is first 08:00 and then
    // 07:00 UTC.
    ASSERT_EQ(weeks.size(), 2);
    EXPECT_EQ(weeks[0].Start.time(), QTime(9, 0));
    EXPECT_EQ(weeks[1].Start.time(), QTime(9, 0));
    EXPECT_EQ(weeks[0].Start.toUTC().time(), QTime(8, 0));
    EXPECT_EQ(weeks[1].Start.toUTC().time(), QTime(7, 0));

    // An unreadable rule is kept as stored and shows its first occurrence alone.
    const QByteArray junk = "FREQ=SOMETIMES;;BYDAY=XX";
    PvJRecurrence::Rule rule;
    EXPECT_FALSE(PvJRecurrence::Parse(junk, rule));
    // The store accepts the event even though its rule cannot be parsed; the refusals seen earlier
    // do not extend to the rule's text.
    const std::int32_t id = add(event(QStringLiteral("odd"), at(2024, 5, 6, 9), at(2024, 5, 6, 10), junk));
    TPvJSchedulerEventInfoRec stored;
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->GetEvent(id, stored, r));
    EXPECT_EQ(stored.RecurrenceInfo, junk);
    TdmScheduler data;
    data.Store = store;
    data.LoadEvents(at(2024, 5, 1), at(2024, 5, 31));
    EXPECT_EQ(shown(data, QDate(2024, 5, 1), QDate(2024, 5, 31)), QStringList{"odd 05-06 09:00"});

    // Rules round-trip through the dialog's parts.
    PvJRecurrence::Rule weekly;
    weekly.Frequency = QStringLiteral("WEEKLY");
    weekly.Interval = 2;
    // Days count from Monday as 1, so 1 and 3 come back as Monday and Wednesday in the description
    // below.
    weekly.Weekdays = {1, 3};
    weekly.Count = 10;
    PvJRecurrence::Rule back;
    ASSERT_TRUE(PvJRecurrence::Parse(PvJRecurrence::Format(weekly), back));
    EXPECT_EQ(back.Weekdays, (QList<int>{1, 3}));
    EXPECT_EQ(back.Interval, 2);
    EXPECT_EQ(back.Count, 10);
    EXPECT_EQ(PvJRecurrence::Describe(PvJRecurrence::Format(weekly)), QStringLiteral("Every 2 weeks on Monday, Wednesday, 10 times"));
}

TEST_F(CalendarData, EventDaysMarkEveryDayAnEventTouches)
{
    add(event(QStringLiteral("two days"), at(2024, 5, 6, 20), at(2024, 5, 7, 8)));
    add(event(QStringLiteral("to midnight"), at(2024, 5, 9, 20), at(2024, 5, 10)));
    // 3 May 2024 is a Friday and COUNT=2 allows two occurrences, the 3rd and the 10th, so 17 May
    // must not be marked.
    add(event(QStringLiteral("fridays"), at(2024, 5, 3, 9), at(2024, 5, 3, 10), "FREQ=WEEKLY;COUNT=2"));
    TdmScheduler data;
    data.Store = store;
    data.LoadEvents(at(2024, 5, 1), at(2024, 5, 31));
    const QSet<QDate> days = data.EventDays(QDate(2024, 5, 1), QDate(2024, 5, 31));
    // The event from the 6th at 20:00 to the 7th at 08:00 marks both days. The 10th is the second
    // Friday, and as this is a set it appears once, whatever the event ending at midnight
    // contributes.
    EXPECT_EQ(days, (QSet<QDate>{QDate(2024, 5, 3), QDate(2024, 5, 6), QDate(2024, 5, 7), QDate(2024, 5, 9), QDate(2024, 5, 10)}));
}

// Adds reminder engines that run on a clock the test sets by hand. A test moves clock and then
// calls CheckDue itself, so no real time has to pass.
class Reminders : public CalendarData {
protected:
    std::unique_ptr<TPvJReminderEngine> engine()
    {
        auto e = std::make_unique<TPvJReminderEngine>();
        e->Store = store;
        // The function reads the fixture's clock at each call, so a later assignment to it takes
        // effect in an engine already running.
        e->Clock = [this] { return clock; };
        return e;
    }
    // A one-hour meeting on Monday, 25 March 2024, with a reminder 15 minutes ahead, thus at
    // 08:45. The reminder date is computed here and stored with the event, because the engine
    // works from the stored one.
    std::int32_t nineOClock(const QByteArray& rule = {})
    {
        TPvJSchedulerEventInfoRec e = event(QStringLiteral("meeting"), at(2024, 3, 25, 9), at(2024, 3, 25, 10), rule);
        e.ReminderMinutes = 15;
        e.ReminderDate = TPvJReminderEngine::FirstReminderDate(e, clock);
        return add(e);
    }
    // Starts 45 minutes before the reminder, so nothing is due until a test moves it.
    QDateTime clock = local(2024, 3, 25, 8);
};

TEST_F(Reminders, FireAtTheirTimeAndAgainAfterSnooze)
{
    const std::int32_t id = nineOClock();
    auto reminders = engine();
    // The spy is attached before Start, which can itself report reminders that are already
    // overdue.
    QSignalSpy fired(reminders.get(), &TPvJReminderEngine::RemindersDue);
    reminders->Start();
    EXPECT_EQ(fired.count(), 0);
    EXPECT_EQ(reminders->ArmedFor(), local(2024, 3, 25, 8, 45));

    clock = local(2024, 3, 25, 8, 45);
    reminders->CheckDue();
    ASSERT_EQ(fired.count(), 1);
    EXPECT_EQ(reminders->Due().size(), 1);
    // The reminder is still in the due list, but a second check at the same time does not report
    // it again.
    reminders->CheckDue();
    EXPECT_EQ(fired.count(), 1) << "a reminder fires once";

    reminders->Snooze(id, 5);
    EXPECT_TRUE(reminders->Due().isEmpty());
    // Snoozing counts from the current time, 08:45 plus 5 minutes, and not back from the start of
    // the meeting, which would give 08:55.
    EXPECT_EQ(reminders->ArmedFor(), local(2024, 3, 25, 8, 50));
    clock = local(2024, 3, 25, 8, 50);
    reminders->CheckDue();
    EXPECT_EQ(fired.count(), 2);

    reminders->Dismiss(id);
    TPvJSchedulerEventInfoRec stored;
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->GetEvent(id, stored, r));
    // Dismissing a single event clears its stored reminder date, and with nothing left to wait for
    // the armed time becomes invalid.
    EXPECT_FALSE(pv::isDateTimeSet(stored.ReminderDate));
    EXPECT_FALSE(reminders->ArmedFor().isValid());
}

TEST_F(Reminders, OverdueFiresOnceAfterARestartAndNeverAfterDismiss)
{
    const std::int32_t id = nineOClock();
    // Noon is past both the reminder and the end of the meeting; it is reported all the same.
    clock = local(2024, 3, 25, 12);
    {
        auto first = engine();
        QSignalSpy fired(first.get(), &TPvJReminderEngine::RemindersDue);
        first->Start();
        EXPECT_EQ(fired.count(), 1);
        first->CheckDue();
        EXPECT_EQ(fired.count(), 1);
    }
    {
        auto restarted = engine();
        QSignalSpy fired(restarted.get(), &TPvJReminderEngine::RemindersDue);
        // Reporting left the stored reminder as it was, so a new engine on the same store finds it
        // again. Only Dismiss changes the store, as the third engine shows.
        restarted->Start();
        ASSERT_EQ(fired.count(), 1);
        restarted->Dismiss(id);
    }
    auto again = engine();
    QSignalSpy fired(again.get(), &TPvJReminderEngine::RemindersDue);
    again->Start();
    EXPECT_EQ(fired.count(), 0);
}

TEST_F(Reminders, SeriesMovesOnAcrossTheDaylightSavingChange)
{
    const std::int32_t id = nineOClock("FREQ=WEEKLY;BYDAY=MO");
    auto reminders = engine();
    QSignalSpy fired(reminders.get(), &TPvJReminderEngine::RemindersDue);
    reminders->Start();
    clock = local(2024, 3, 25, 8, 45);
    reminders->CheckDue();
    ASSERT_EQ(fired.count(), 1);
    // For a series, dismissing moves the reminder on to the next occurrence instead of clearing
    // it.
    reminders->Dismiss(id);
    // The next Monday is in summer time: still 08:45 on the clock.
    EXPECT_EQ(reminders->ArmedFor(), local(2024, 4, 1, 8, 45));
    // 08:45 in summer time is 06:45 UTC, whereas the reminder a week before was at 07:45 UTC.
    // Adding seven times 24 hours would have given 09:45 on the clock.
    EXPECT_EQ(reminders->ArmedFor().toUTC().time(), QTime(6, 45));
    clock = local(2024, 4, 1, 8, 45);
    reminders->CheckDue();
    EXPECT_EQ(fired.count(), 2);
}

// A deleted occurrence of a series is skipped: by a dismiss that moves the series on, and when it
// was deleted after the series' reminder already pointed at it.
TEST_F(Reminders, DeletedOccurrencesOfASeriesAreNeverReminded)
{
    const std::int32_t id = nineOClock("FREQ=WEEKLY;BYDAY=MO");
    TdmScheduler data;
    data.Store = store;
    // Index 7 is seven days after the start of the series on 25 March.
    data.DeleteOccurrence(id, 7); // 2024-04-01
    auto reminders = engine();
    QSignalSpy fired(reminders.get(), &TPvJReminderEngine::RemindersDue);
    reminders->Start();
    clock = local(2024, 3, 25, 8, 45);
    reminders->CheckDue();
    ASSERT_EQ(fired.count(), 1);
    reminders->Dismiss(id);
    // The next Monday, 1 April, is deleted, so the reminder goes straight to the 8th.
    EXPECT_EQ(reminders->ArmedFor(), local(2024, 4, 8, 8, 45));

    // The deletion goes through the data module, so the engine stays armed for 8 April. It has to
    // notice the missing occurrence when that time comes.
    data.DeleteOccurrence(id, 14); // 2024-04-08, its reminder already set
    clock = local(2024, 4, 8, 8, 45);
    reminders->CheckDue();
    EXPECT_EQ(fired.count(), 1);
    EXPECT_TRUE(reminders->Due().isEmpty());
    TPvJSchedulerEventInfoRec stored;
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->GetEvent(id, stored, r));
    // The new date is written to the store as well and not just kept in the engine, so it would
    // outlast a restart.
    EXPECT_EQ(pv::toQDateTime(stored.ReminderDate), local(2024, 4, 15, 8, 45));
    EXPECT_EQ(reminders->ArmedFor(), local(2024, 4, 15, 8, 45));
    clock = local(2024, 4, 15, 8, 45);
    reminders->CheckDue();
    EXPECT_EQ(fired.count(), 2);
}

// Runs the to-do module on a real database and records the messages it would show. Both the
// database and the message service are reached through globals, which SetUp sets and TearDown puts
// back.
class ToDo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // Has to be set before Open, which is where the module begins to read through the global.
        dmQessikDB = db.get();
        // Replaces the message box, which would wait for a user: the text is noted and OK is
        // answered at once. The former service is kept for TearDown.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        todo.Open();
    }
    void TearDown() override
    {
        // The replacement refers to this fixture, so it must be gone before the fixture is.
        pv::setMessageService(previous);
        dmQessikDB = nullptr;
    }
    // Reads with a query of its own rather than through the module's cursors, so it shows what was
    // really saved. The columns are joined by "|", and a missing row gives an empty string.
    QString stored(std::int32_t id, const QString& columns)
    {
        const QStringList rows = pvtest::queryRows(db->connectionName(), QStringLiteral("select %1 from PV_QZJ_TODO_TASK where PQZJTDT_ID = %2").arg(columns).arg(id));
        return rows.value(0);
    }
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    TdmToDoTask todo;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(ToDo, NewTaskGetsItsDefaultsAndCompletionFollowsStatus)
{
    pv::DataCursor& tasks = *todo.cdsToDoClone;
    tasks.append();
    // An empty subject is replaced by "New Task" when the task is posted.
    tasks.setValue(QStringLiteral("PQZJTDT_SUBJECT"), pv::DataValue(QString()));
    todo.PostTask(tasks);
    // The id is assigned while posting and can be read from the same cursor afterwards.
    const std::int32_t id = std::int32_t(tasks.asInteger(QStringLiteral("PQZJTDT_ID")));
    ASSERT_GT(id, 0);
    EXPECT_EQ(stored(id, QStringLiteral("PQZJTDT_SUBJECT, PQZJTDT_PRIVATE, PQZJTDT_PRIORITY, PQZJTDT_STATUS, PQZJTDT_COMPLETE")),
              QStringLiteral("New Task|N|0|0|0"));
    // The new task must also be found in the full list, although it was entered through the clone.
    EXPECT_GE(todo.cdsAllTask->find(QStringLiteral("PQZJTDT_ID"), {pv::DataValue(id)}), 0);

    struct Step {
        int status;
        int complete;
        const char* stored;
    };
    // Completed keeps the former percentage aside and gives it back; not started forgets it.
    const Step steps[] = {{1, 40, "1|40"}, {2, 40, "2|100"}, {1, 100, "1|40"}, {0, 40, "0|0"}, {1, 0, "1|0"}};
    for (const Step& s : steps) {
        tasks.edit();
        tasks.setValue(QStringLiteral("PQZJTDT_STATUS"), pv::DataValue(s.status));
        tasks.setValue(QStringLiteral("PQZJTDT_COMPLETE"), pv::DataValue(s.complete));
        todo.PostTask(tasks);
        EXPECT_EQ(stored(id, QStringLiteral("PQZJTDT_STATUS, PQZJTDT_COMPLETE")), QString::fromLatin1(s.stored)) << s.status;
    }
}

TEST_F(ToDo, TakenIdIsShownAndCategoriesAreNotDoubled)
{
    pv::DataCursor& tasks = *todo.cdsToDoClone;
    tasks.append();
    tasks.setValue(QStringLiteral("PQZJTDT_SUBJECT"), pv::DataValue(QStringLiteral("first")));
    todo.PostTask(tasks);
    const qint64 id = tasks.asInteger(QStringLiteral("PQZJTDT_ID"));
    tasks.append();
    // The id is set by hand to that of the first task, which makes the insert collide with an
    // existing row.
    tasks.setValue(QStringLiteral("PQZJTDT_ID"), pv::DataValue(id));
    EXPECT_THROW(todo.PostTask(tasks), pv::Exception);
    EXPECT_EQ(messages, QStringList{TdmToDoTask::kSameIdMessage});
    // The refused row stays in insert state, so the entry is not lost; the test has to cancel it
    // to leave that state.
    EXPECT_EQ(tasks.state(), pv::DataCursor::State::Insert);
    tasks.cancel();

    // The defaults exist already: creating them again changes nothing; the clone hides "Uncategorized".
    const int before = todo.cdsToDoCategory->recordCount();
    // Seven counts "Uncategorized", so the clone shows six.
    EXPECT_EQ(before, 7);
    todo.CreateDefaultCategories();
    todo.LoadCategories();
    EXPECT_EQ(todo.cdsToDoCategory->recordCount(), before);
    EXPECT_EQ(todo.cdsToDoCategoryClone->recordCount(), before - 1);
}

TEST_F(ToDo, LockedRowIsShown)
{
    pv::DataCursor& tasks = *todo.cdsToDoClone;
    tasks.append();
    tasks.setValue(QStringLiteral("PQZJTDT_SUBJECT"), pv::DataValue(QStringLiteral("shared")));
    todo.PostTask(tasks);
    const qint64 id = tasks.asInteger(QStringLiteral("PQZJTDT_ID"));
    // Another connection holds the row in an open transaction.
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("Holder"));
    // The second connection is independent of the module's own, so its uncommitted change locks
    // the row against the task posted below.
    ASSERT_TRUE(pv::fb::openConnection(name, file.path(), nullptr, pv::fb::TransactionMode::ReadCommittedNoWait));
    {
        // The inner scope drops the database and query handles before the connection is closed at
        // the end; Qt warns about a connection removed while in use. The transaction itself stays
        // open, since it belongs to the connection and not to the handle.
        QSqlDatabase holder = QSqlDatabase::database(name, false);
        ASSERT_TRUE(holder.transaction());
        QSqlQuery q(holder);
        ASSERT_TRUE(q.prepare(QStringLiteral("update PV_QZJ_TODO_TASK set PQZJTDT_SUBJECT = 'held' where PQZJTDT_ID = ?")));
        q.bindValue(0, id);
        // The update is not committed, and that is what keeps the row locked.
        ASSERT_TRUE(q.exec());
    }
    tasks.edit();
    tasks.setValue(QStringLiteral("PQZJTDT_SUBJECT"), pv::DataValue(QStringLiteral("mine")));
    try {
        todo.PostTask(tasks);
        // Unlike FAIL, this does not leave the test, so the rollback and the closing below still
        // happen.
        ADD_FAILURE() << "stored: " << stored(std::int32_t(id), QStringLiteral("PQZJTDT_SUBJECT")).toStdString();
    } catch (const pv::Exception& e) {
        EXPECT_EQ(messages, QStringList{TdmToDoTask::kLockedMessage}) << e.message().toStdString();
    }
    // Ends the open transaction first, releasing the row, and then closes the connection before
    // the fixture gives up the database file.
    QSqlDatabase::database(name, false).rollback();
    pv::fb::closeConnection(name);
}

} // namespace
