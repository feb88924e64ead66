#pragma once
// The organizer's reminders. ReminderDate of an event, while set, is the next instant its reminder
// is due; one timer watches the earliest. Overdue reminders are reported once when the engine
// starts. Dismiss clears the date (or moves a series to its next occurrence), Snooze moves it; both
// are stored at once.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>
#include <functional>

class TPvJReminderEngine : public QObject {
    Q_OBJECT
public:
    explicit TPvJReminderEngine(QObject* parent = nullptr);
    ~TPvJReminderEngine() override;

    // The clock (local time; QDateTime::currentDateTime unless set by tests).
    std::function<QDateTime()> Clock;
    // The store (the session's calendar store when unset).
    pv::IntfPtr<IPvQjDBTaskScheduler> Store;

    // After sign-in: reports what is already due, then arms the timer.
    void Start();
    void Stop();
    // After events changed: re-reads the earliest reminder and re-arms.
    void Refresh();
    // Checks now (the timer's handler; tests call it after moving the clock).
    void CheckDue();
    void Dismiss(std::int32_t eventId);
    void Snooze(std::int32_t eventId, int minutes);
    // The reminders reported and neither dismissed nor snoozed, earliest first.
    TPvJSchedulerEventInfoArray Due() const { return m_due; }
    // The instant the timer is armed for (invalid when none).
    QDateTime ArmedFor() const;

    // The date a reminder of minutes before the (occurrence) start falls on.
    static double ReminderDateFor(double start, int minutes);
    // The reminder date an event gets when saved: minutes before its start, or before the first
    // occurrence of a series that starts after now; not set when that start is past.
    static double FirstReminderDate(const TPvJSchedulerEventInfoRec& event, const QDateTime& now);

signals:
    // Raised when reminders fall due (the window shows them).
    void RemindersDue(const TPvJSchedulerEventInfoArray& due);
    // Raised when a store call fails.
    void Failed(const QString& message);

private:
    QDateTime now() const;
    IPvQjDBTaskScheduler& store();
    bool ok(const TPvQjExecResultRec& r);
    void forget(std::int32_t eventId);
    // The recurrence indexes of the series' deleted occurrences.
    QSet<std::int32_t> deletedOccurrences(const TPvJSchedulerEventInfoRec& series, TPvQjExecResultRec& r);
    // The reminder date of the series' first occurrence after the instant that was not deleted.
    static double nextSeriesReminder(const TPvJSchedulerEventInfoRec& series, const QDateTime& after,
                                     const QSet<std::int32_t>& deleted);
    // True when the series' reminder is that of a deleted occurrence.
    static bool remindsOfDeleted(const TPvJSchedulerEventInfoRec& series, const QSet<std::int32_t>& deleted);
    // A due series whose reminded occurrence was deleted moves on to its next one (true) unreported.
    bool skipDeletedOccurrence(const TPvJSchedulerEventInfoRec& series, double at);
    void arm();
    QTimer m_timer;
    TPvJSchedulerEventInfoArray m_due;
    // (event, reminder date) pairs already reported: each fires once.
    QSet<QPair<std::int32_t, double>> m_reported;
    QDateTime m_armedFor;
    bool m_started = false;
};

// Set while the program's engine exists (made by the organizer module).
extern TPvJReminderEngine* PvJReminderEngine;
