/*
 * Watches the reminder dates kept in the event store with a single-shot timer and reports events
 * as their dates come due. CheckDue is the centre: it reads the due events, drops those already
 * reported, sends the rest out in one signal and has arm() set the timer for the next stored date,
 * which leads back to CheckDue. Dismiss and Snooze write a new date to the store first, then
 * forget the event and re-arm. Failed store calls reach listeners through Failed.
 */
#include "notes/PvJReminderEngine.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "notes/PvJEventRecurrence.h"
#include "platform/DateTime.h"

#include <algorithm>

TPvJReminderEngine* PvJReminderEngine = nullptr;

namespace {
namespace EventType = PvJSchedulerEventType;
constexpr int kMaxMinutes = 32767;
// The timer is re-armed at least daily, so a far reminder never waits on one long interval.
constexpr qint64 kLongestWaitMs = 86400000;
} // namespace

TPvJReminderEngine::TPvJReminderEngine(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TPvJReminderEngine::CheckDue);
}

TPvJReminderEngine::~TPvJReminderEngine()
{
    // Another engine may have been registered meanwhile; its pointer must survive this one's end.
    if (PvJReminderEngine == this)
        PvJReminderEngine = nullptr;
}

QDateTime TPvJReminderEngine::now() const
{
    return Clock ? Clock() : QDateTime::currentDateTime();
}

IPvQjDBTaskScheduler& TPvJReminderEngine::store()
{
    // Resolved on first use and then kept, so a Store set beforehand wins over the session's.
    if (!Store && dmQessikDB && dmQessikDB->DBTask())
        Store = dmQessikDB->DBTask()->Scheduler();
    if (!Store)
        throw pv::fb::EDatabaseError(QStringLiteral("No database is open."));
    return *Store;
}

bool TPvJReminderEngine::ok(const TPvQjExecResultRec& r)
{
    if (!r.Failed)
        return true;
    emit Failed(r.Message);
    return false;
}

void TPvJReminderEngine::Start()
{
    m_started = true;
    CheckDue();
}

void TPvJReminderEngine::Stop()
{
    m_started = false;
    m_timer.stop();
    m_armedFor = {};
    m_due.clear();
    // With the reported pairs gone, a later Start announces reminders that are still overdue once
    // more.
    m_reported.clear();
}

void TPvJReminderEngine::Refresh()
{
    if (m_started)
        CheckDue();
}

void TPvJReminderEngine::CheckDue()
{
    if (!m_started || (!Store && !(dmQessikDB && dmQessikDB->DBTask())))
        return;
    const double at = pv::fromQDateTime(now());
    TPvQjExecResultRec r;
    const TPvJSchedulerEventInfoArray due = store().GetDueReminders(at, r);
    if (ok(r)) {
        TPvJSchedulerEventInfoArray fresh;
        for (const TPvJSchedulerEventInfoRec& e : due) {
            // The date is part of the key, so an event whose stored date has moved is reported
            // again.
            if (m_reported.contains({e.Id, e.ReminderDate}))
                continue;
            if (e.EventType == EventType::Series && skipDeletedOccurrence(e, at))
                continue;
            m_reported.insert({e.Id, e.ReminderDate});
            m_due.erase(std::remove_if(m_due.begin(), m_due.end(), [&](const auto& d) { return d.Id == e.Id; }), m_due.end());
            m_due.append(e);
            fresh.append(e);
        }
        std::stable_sort(m_due.begin(), m_due.end(), [](const auto& a, const auto& b) { return a.ReminderDate < b.ReminderDate; });
        // The list is complete and sorted before the signal, so a slot that calls Due() sees the
        // new entries.
        if (!fresh.isEmpty())
            emit RemindersDue(fresh);
    }
    arm();
}

bool TPvJReminderEngine::skipDeletedOccurrence(const TPvJSchedulerEventInfoRec& series, double at)
{
    // The occurrence was deleted after its reminder was set: the series moves on without a word.
    TPvQjExecResultRec r;
    const QSet<std::int32_t> deleted = deletedOccurrences(series, r);
    // If the exceptions cannot be read, false lets the reminder be shown rather than lost.
    if (!ok(r) || !remindsOfDeleted(series, deleted))
        return false;
    const QDateTime reminded = pv::toQDateTime(pv::IncMinute(series.ReminderDate, series.ReminderMinutes));
    // Counting from the later of the two instants passes over occurrences that have already
    // started.
    const double next = nextSeriesReminder(series, std::max(reminded, pv::toQDateTime(at)), deleted);
    store().SetReminderDate(series.Id, next, r);
    ok(r);
    return true;
}

void TPvJReminderEngine::arm()
{
    m_timer.stop();
    m_armedFor = {};
    if (!m_started)
        return;
    const QDateTime current = now();
    TPvQjExecResultRec r;
    const double next = store().NextReminderDateAfter(pv::fromQDateTime(current), r);
    if (!ok(r) || !pv::isDateTimeSet(next))
        return;
    m_armedFor = pv::toQDateTime(next);
    // A date three days ahead waits one day: the timer then runs CheckDue, which arms it again.
    // The cap also keeps the value within the int that start() takes.
    const qint64 wait = std::clamp<qint64>(current.msecsTo(m_armedFor), 0, kLongestWaitMs);
    m_timer.start(int(wait));
}

QDateTime TPvJReminderEngine::ArmedFor() const
{
    return m_armedFor;
}

void TPvJReminderEngine::forget(std::int32_t eventId)
{
    m_due.erase(std::remove_if(m_due.begin(), m_due.end(), [&](const auto& d) { return d.Id == eventId; }), m_due.end());
    // Pairs of earlier dates go as well, so a date set again for this event can be reported.
    for (auto it = m_reported.begin(); it != m_reported.end();)
        it = it->first == eventId ? m_reported.erase(it) : std::next(it);
}

// The result counts only if r reports success; both callers check that before using the set.
QSet<std::int32_t> TPvJReminderEngine::deletedOccurrences(const TPvJSchedulerEventInfoRec& series, TPvQjExecResultRec& r)
{
    // A range at the series' first start brings the series with all of its exceptions.
    QSet<std::int32_t> out;
    for (const TPvJSchedulerEventInfoRec& x : store().LoadEvents(series.Start, series.Start, r))
        if (x.EventType == EventType::DeletedOccurrence && x.ParentId == series.Id)
            out.insert(x.RecurrenceIndex);
    return out;
}

double TPvJReminderEngine::nextSeriesReminder(const TPvJSchedulerEventInfoRec& series, const QDateTime& after,
                                              const QSet<std::int32_t>& deleted)
{
    // Occurrences deleted from the series are never reminded of.
    const QDateTime start = pv::toQDateTime(series.Start);
    const qint64 length = start.msecsTo(pv::toQDateTime(series.Finish));
    PvJRecurrence::Occurrence occ = PvJRecurrence::NextAfter(series.RecurrenceInfo, start, length, after);
    // Each pass restarts from the rejected occurrence's own start, so the search moves strictly
    // forward; it ends with an invalid start when the series runs out.
    while (occ.Start.isValid() && deleted.contains(occ.Index))
        occ = PvJRecurrence::NextAfter(series.RecurrenceInfo, start, length, occ.Start);
    return occ.Start.isValid() ? ReminderDateFor(pv::fromQDateTime(occ.Start), series.ReminderMinutes) : pv::kDateTimeNotSet;
}

bool TPvJReminderEngine::remindsOfDeleted(const TPvJSchedulerEventInfoRec& series, const QSet<std::int32_t>& deleted)
{
    if (deleted.isEmpty())
        return false;
    const QDateTime reminded = pv::toQDateTime(pv::IncMinute(series.ReminderDate, series.ReminderMinutes));
    const QDateTime start = pv::toQDateTime(series.Start);
    // With a series from 1 March 09:00 and 15 minutes' notice, a date of 8 March 08:45 gives 09:00
    // and index 7. Snoozed to 08:50 it gives 09:05, which is not that occurrence's start.
    const int index = int(start.date().daysTo(reminded.date()));
    // A snoozed reminder falls between occurrences: only one at an occurrence's start names it.
    return deleted.contains(index) && PvJRecurrence::OccurrenceStart(series.RecurrenceInfo, start, index) == reminded;
}

// A single event, or a series with no occurrence left, ends with its date unset. An event gone
// from the store is simply dropped from the lists. On a store failure the method returns before
// forget(), so the reminder stays open.
void TPvJReminderEngine::Dismiss(std::int32_t eventId)
{
    TPvQjExecResultRec r;
    TPvJSchedulerEventInfoRec e;
    const bool found = store().GetEvent(eventId, e, r);
    if (!ok(r))
        return;
    double next = pv::kDateTimeNotSet;
    if (found && e.EventType == EventType::Series && pv::isDateTimeSet(e.ReminderDate)) {
        const QSet<std::int32_t> deleted = deletedOccurrences(e, r);
        if (!ok(r))
            return;
        // The series moves on to the first occurrence after the one just reminded of (and after now).
        const QDateTime reminded = pv::toQDateTime(pv::IncMinute(e.ReminderDate, e.ReminderMinutes));
        next = nextSeriesReminder(e, std::max(reminded, now()), deleted);
    }
    if (found) {
        store().SetReminderDate(eventId, next, r);
        if (!ok(r))
            return;
    }
    forget(eventId);
    arm();
}

void TPvJReminderEngine::Snooze(std::int32_t eventId, int minutes)
{
    minutes = std::clamp(minutes, 1, kMaxMinutes);
    TPvQjExecResultRec r;
    store().SetReminderDate(eventId, pv::fromQDateTime(now().addSecs(qint64(minutes) * 60)), r);
    if (!ok(r))
        return;
    forget(eventId);
    arm();
}

double TPvJReminderEngine::ReminderDateFor(double start, int minutes)
{
    return pv::IncMinute(start, -std::clamp(minutes, 0, kMaxMinutes));
}

double TPvJReminderEngine::FirstReminderDate(const TPvJSchedulerEventInfoRec& event, const QDateTime& now)
{
    if (!pv::isDateTimeSet(event.Start) || event.EventType == EventType::DeletedOccurrence)
        return pv::kDateTimeNotSet;
    if (event.EventType == EventType::Series) {
        const QDateTime start = pv::toQDateTime(event.Start);
        // NextAfter excludes the instant it is given, so one second is taken off: an occurrence
        // that starts exactly now still counts, as it does for a single event below.
        const PvJRecurrence::Occurrence occ =
            PvJRecurrence::NextAfter(event.RecurrenceInfo, start, start.msecsTo(pv::toQDateTime(event.Finish)), now.addSecs(-1));
        return occ.Start.isValid() ? ReminderDateFor(pv::fromQDateTime(occ.Start), event.ReminderMinutes) : pv::kDateTimeNotSet;
    }
    return pv::toQDateTime(event.Start) >= now ? ReminderDateFor(event.Start, event.ReminderMinutes) : pv::kDateTimeNotSet;
}
