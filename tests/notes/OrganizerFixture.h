/*
 * A test reaches one signed-in temporary database by two routes. The calendar module and the frame
 * go through store, which is the FlakyStore wrapper, while the helpers that add and read back
 * events or calendars call real directly. A switched-on failure therefore hits the frame's own
 * loads and saves, and the test can still prepare and inspect data. SetUp puts the wrapper, the
 * message service and the calendar module in place, the first scheduler() call builds the frame,
 * and TearDown removes the frame before what it relies on.
 */
#pragma once
// The organizer on a fresh real database: the calendar module over the database's calendar store,
// the calendar frame over its own events, and message boxes answered from a queue and recorded.
// The store can be made to refuse loads or saves for a while (the real store behind it otherwise).
#include "core/db/DbTestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/dmScheduler.h"
#include "notes/dmSchedulerResource.h"
#include "notes/framScheduler.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CalendarView.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace organizertest {

// The real store, refusing loads or saves while told to.
class FlakyStore final : public pv::InterfacedObject<IPvQjDBTaskScheduler> {
public:
    explicit FlakyStore(pv::IntfPtr<IPvQjDBTaskScheduler> real) : m_real(std::move(real)) {}
    bool FailLoads = false;
    bool FailSaves = false;
    // Counts attempts, refused ones included, because LoadEvents raises it before looking at
    // FailLoads.
    int Loads = 0;

    std::int64_t AddCalendar(TPvJSchedulerResourceInfoRec& c, TPvQjExecResultRec& r) override { return m_real->AddCalendar(c, r); }
    TPvJSchedulerResourceInfoArray GetCalendars(TPvQjExecResultRec& r) override { return m_real->GetCalendars(r); }
    bool DeleteCalendar(std::int64_t id, TPvQjExecResultRec& r) override { return m_real->DeleteCalendar(id, r); }
    bool UpdateCalendar(std::int64_t id, bool show, TPvQjExecResultRec& r) override { return m_real->UpdateCalendar(id, show, r); }
    std::int32_t AddEvent(TPvJSchedulerEventInfoRec& e, TPvQjExecResultRec& r) override
    {
        // The refusal returns before the real store is called, so the database stays unchanged.
        // This is the one write FailSaves blocks: deletes, calendar changes and reminder dates
        // still pass through.
        if (FailSaves) {
            r.Failed = true;
            r.Message = QStringLiteral("disk full");
            return 0;
        }
        return m_real->AddEvent(e, r);
    }
    bool DeleteEvent(std::int32_t id, TPvQjExecResultRec& r) override { return m_real->DeleteEvent(id, r); }
    TPvJSchedulerEventInfoArray LoadEvents(double start, double finish, TPvQjExecResultRec& r) override
    {
        ++Loads;
        if (FailLoads) {
            // A range without events also gives an empty array, so Failed is what tells an error
            // from an empty calendar.
            r.Failed = true;
            r.Message = QStringLiteral("connection lost");
            return {};
        }
        return m_real->LoadEvents(start, finish, r);
    }
    bool GetEvent(std::int32_t id, TPvJSchedulerEventInfoRec& e, TPvQjExecResultRec& r) override { return m_real->GetEvent(id, e, r); }
    TPvJSchedulerEventInfoArray GetDueReminders(double until, TPvQjExecResultRec& r) override { return m_real->GetDueReminders(until, r); }
    double NextReminderDate(TPvQjExecResultRec& r) override { return m_real->NextReminderDate(r); }
    bool SetReminderDate(std::int32_t id, double date, TPvQjExecResultRec& r) override { return m_real->SetReminderDate(id, date, r); }
    void Upgrade(int version, TPvQjExecResultRec& r) override { m_real->Upgrade(version, r); }
    double NextReminderDateAfter(double after, TPvQjExecResultRec& r) override { return m_real->NextReminderDateAfter(after, r); }

private:
    pv::IntfPtr<IPvQjDBTaskScheduler> m_real;
};

class Organizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed sign-in ends SetUp here, and GoogleTest then skips the test body.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        real = task->Scheduler();
        // The plain pointer stays beside store because the flags and the load counter are not part
        // of the interface.
        flaky = new FlakyStore(real);
        store = pv::IntfPtr<IPvQjDBTaskScheduler>(flaky);
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            // Each queued answer serves one message box, in order. With the queue empty the first
            // button is pressed, or OK when the request names no buttons, so an unexpected box
            // cannot block a test.
            if (!answers.isEmpty())
                return answers.takeFirst();
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        calendars = std::make_unique<TdmSchedulerResource>();
        calendars->Store = store;
        dmSchedulerResource = calendars.get();
        calendars->LoadCalendars();
    }
    void TearDown() override
    {
        // The frame goes while the calendar module still exists, and the global is cleared before
        // the module it points to. The message lambda captures this fixture, so the earlier
        // service must be back before the fixture is destroyed.
        frame.reset();
        dmSchedulerResource = nullptr;
        calendars.reset();
        pv::setMessageService(previous);
        uitest::flushDeletes();
    }

    // The calendar frame, shown, with the session's start-up done.
    TframScheduler& scheduler()
    {
        // Built on first use, so events added before the first call are already stored when
        // RefreshEvents runs. The store is set before that, which sends the frame's loading
        // through the wrapper.
        if (!frame) {
            frame = std::make_unique<TframScheduler>();
            frame->Scheduler()->Store = store;
            frame->resize(900, 650);
            frame->show();
            frame->RefreshEvents();
        }
        return *frame;
    }

    std::int64_t calendarId(const QString& name)
    {
        TPvQjExecResultRec r;
        for (const TPvJSchedulerResourceInfoRec& c : real->GetCalendars(r))
            if (c.Name == name)
                return c.Id;
        // No calendar has that exact name; addEvent would then write "0" as its ResourceID.
        return 0;
    }

    std::int32_t addEvent(const QString& caption, const QDateTime& start, int minutes, const QByteArray& rule = {})
    {
        TPvJSchedulerEventInfoRec e;
        e.Caption = caption;
        e.Start = pv::fromQDateTime(start);
        e.Finish = pv::fromQDateTime(start.addSecs(minutes * 60));
        e.ResourceID = QString::number(calendarId(QStringLiteral("Personal")));
        // A rule turns the event into a series; without one EventType keeps its default.
        if (!rule.isEmpty()) {
            e.EventType = PvJSchedulerEventType::Series;
            e.RecurrenceInfo = rule;
        }
        TPvQjExecResultRec r;
        const std::int32_t id = real->AddEvent(e, r);
        // ASSERT macros need a function returning void, so a failed add is reported here and the
        // test carries on with the returned id.
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }

    // Captions of the frame's items on a day, in order.
    QStringList captionsOn(const QDate& day)
    {
        // Both ends count, so an item running over several days is listed on each of them, and one
        // ending exactly at midnight is also listed on the day that begins then.
        QStringList out;
        for (const pv::CalendarItem& item : scheduler().cxScheduler->Items())
            if (item.Start.date() <= day && (item.Finish.date() >= day))
                out << item.Caption;
        return out;
    }

    // Matches the starting day only, unlike captionsOn. The result points at one of the view's
    // items, so read it before an action that may rebuild them.
    const pv::CalendarItem* itemOn(const QString& caption, const QDate& day)
    {
        for (const pv::CalendarItem& item : scheduler().cxScheduler->Items())
            if (item.Caption == caption && item.Start.date() == day)
                return &item;
        return nullptr;
    }

    // The stored events (exceptions included) over a wide range.
    TPvJSchedulerEventInfoArray storedEvents()
    {
        // Reading from real leaves the Loads counter alone and works while FailLoads is set.
        TPvQjExecResultRec r;
        return real->LoadEvents(pv::fromQDate(QDate(1990, 1, 1)), pv::fromQDate(QDate(2100, 1, 1)), r);
    }

    // Members are destroyed from the last to the first, so the store and task handles are released
    // before the database file object goes.
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    pv::IntfPtr<IPvQjDBTaskScheduler> real;
    FlakyStore* flaky = nullptr;
    pv::IntfPtr<IPvQjDBTaskScheduler> store;
    TPvQjDBAuthenticateToken token;
    pv::MessageService previous;
    QStringList messages;
    QList<int> answers;
    uitest::ThemeSandbox themes;
    std::unique_ptr<TdmSchedulerResource> calendars;
    std::unique_ptr<TframScheduler> frame;
};

} // namespace organizertest
