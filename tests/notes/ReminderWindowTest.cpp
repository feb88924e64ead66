// The reminder window over the real engine and store, on a test clock: the 09:00 event with a
// 15-minute reminder comes up at 08:45, Snooze brings it back, Dismiss ends it, and Open Item hands
// the event over.
#include "OrganizerFixture.h"

#include "notes/PvJReminderEngine.h"
#include "notes/frmPvJReminders.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

using organizertest::Organizer;

namespace {

// Puts the reminder engine and its window on top of the organizer fixture's store, with the time
// taken from a field instead of the system clock. A test sets that field and then calls Start or
// CheckDue itself, so each step happens at an exact minute.
class ReminderWindow : public Organizer {
protected:
    void SetUp() override
    {
        Organizer::SetUp();
        engine = std::make_unique<TPvJReminderEngine>();
        engine->Store = store;
        engine->Clock = [this] { return now; };
        window = new TfrmPvJReminders();
        window->Attach(engine.get());
    }
    void TearDown() override
    {
        // The window goes before the engine it is attached to, and both go before the base tears
        // down. If the window is already gone the QPointer is null, and deleting null does
        // nothing.
        delete window.data();
        engine.reset();
        Organizer::TearDown();
    }
    // Stores a 30-minute event in the Personal calendar and returns its id. The reminder time has
    // to be worked out here and saved with the event: a 09:00 start with 15 minutes gives 08:45.
    // The id is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::int32_t addReminded(const QString& caption, const QDateTime& start, int minutes)
    {
        TPvJSchedulerEventInfoRec e;
        e.Caption = caption;
        e.Start = pv::fromQDateTime(start);
        e.Finish = pv::fromQDateTime(start.addSecs(1800));
        e.ResourceID = QString::number(calendarId(QStringLiteral("Personal")));
        e.ReminderMinutes = minutes;
        e.ReminderDate = TPvJReminderEngine::ReminderDateFor(e.Start, minutes);
        TPvQjExecResultRec r;
        const std::int32_t id = real->AddEvent(e, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }

    // The engine's clock reads this field through the captured fixture, so a new value counts from
    // the next read. Set it before Start, since a default QDateTime is invalid.
    QDateTime now;
    std::unique_ptr<TPvJReminderEngine> engine;
    QPointer<TfrmPvJReminders> window;
};

const QDate kReminderDay(2031, 3, 12);

} // namespace

TEST_F(ReminderWindow, TheReminderComesUpSnoozesAndIsDismissed)
{
    const std::int32_t id = addReminded(QStringLiteral("Dentist"), QDateTime(kReminderDay, QTime(9, 0)), 15);
    now = QDateTime(kReminderDay, QTime(8, 0));
    engine->Start();
    EXPECT_FALSE(window->isVisible());
    now = QDateTime(kReminderDay, QTime(8, 45));
    engine->CheckDue();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->ListedIds(), QList<std::int32_t>{id});
    EXPECT_EQ(window->lvReminders->topLevelItem(0)->text(0), QStringLiteral("Dentist"));

    // Snooze 5 minutes: gone now, back at 08:50.
    window->cxcbSnooze->setCurrentIndex(TfrmPvJReminders::SnoozeChoices().indexOf(5));
    window->btnSnooze->click();
    EXPECT_TRUE(window->ListedIds().isEmpty());
    EXPECT_FALSE(window->isVisible());
    now = QDateTime(kReminderDay, QTime(8, 50));
    engine->CheckDue();
    EXPECT_EQ(window->ListedIds(), QList<std::int32_t>{id});

    // Open Item hands the event over; Dismiss clears the stored reminder.
    std::int32_t opened = 0;
    window->OnOpenItem = [&](std::int32_t eventId) { opened = eventId; };
    window->btnOpenItem->click();
    EXPECT_EQ(opened, id);
    window->btnDismiss->click();
    EXPECT_TRUE(window->ListedIds().isEmpty());
    // The event is read back from the store, not from the window, so the test proves that Dismiss
    // was saved. The check at 09:30 then shows that even a started event does not bring it back.
    TPvJSchedulerEventInfoRec stored;
    TPvQjExecResultRec r;
    ASSERT_TRUE(real->GetEvent(id, stored, r));
    EXPECT_FALSE(pv::isDateTimeSet(stored.ReminderDate));
    now = QDateTime(kReminderDay, QTime(9, 30));
    engine->CheckDue();
    EXPECT_TRUE(window->ListedIds().isEmpty());
}

TEST_F(ReminderWindow, OverdueRemindersShowOnceAtStartAndDismissAllEndsThem)
{
    // At noon both reminders are long due, at 06:50 and 07:55, and the earlier one is expected in
    // the first row.
    addReminded(QStringLiteral("Call back"), QDateTime(kReminderDay, QTime(7, 0)), 10);
    addReminded(QStringLiteral("Standup"), QDateTime(kReminderDay, QTime(8, 0)), 5);
    now = QDateTime(kReminderDay, QTime(12, 0));
    engine->Start();
    ASSERT_EQ(window->ListedIds().size(), 2);
    EXPECT_EQ(window->lvReminders->topLevelItem(0)->text(0), QStringLiteral("Call back"));
    window->btnDismissAll->click();
    EXPECT_FALSE(window->isVisible());
    // A restart after Dismiss All finds nothing due.
    engine->Stop();
    // A new engine carries over nothing the first one held in memory, so the empty list has to
    // come from the stored events.
    engine = std::make_unique<TPvJReminderEngine>();
    engine->Store = store;
    engine->Clock = [this] { return now; };
    window->Attach(engine.get());
    engine->Start();
    EXPECT_TRUE(window->ListedIds().isEmpty());
}
