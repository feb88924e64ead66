#pragma once
// The events of one calendar view: the stored events of the loaded range (series included) and
// their occurrences as the views show them. Every change goes to the calendar store first.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// One event as a view shows it: a single event, or one occurrence of a series (a changed one
// carries its own stored row). Start and Finish are local wall times.
struct TPvJSchedulerOccurrenceRec {
    TPvJSchedulerEventInfoRec Event; // the stored row (for a plain occurrence: the series' row)
    std::int32_t SeriesId = 0;       // 0 for a single event
    std::int32_t RecurrenceIndex = -1;
    double Start = -70000.0;
    double Finish = -70000.0;
    // EventType as shown: 0 single, 2 occurrence, 3 changed occurrence.
    std::int32_t ShownType = 0;
};
using TPvJSchedulerOccurrenceArray = QList<TPvJSchedulerOccurrenceRec>;

class TdmScheduler {
public:
    TdmScheduler();
    ~TdmScheduler();
    TdmScheduler(const TdmScheduler&) = delete;
    TdmScheduler& operator=(const TdmScheduler&) = delete;

    // The event rows (fields ID, ParentID, EventType, StartDate, FinishDate, Options, Caption,
    // RecurrenceIndex, RecurrenceInfo, ResourceID, ReminderDate, ReminderMinutes, State, LabelColor,
    // ActualStart, ActualFinish, EventMessage, Location).
    pv::DataCursor& GetDataSource() const { return *cdsScheduler; }
    // Replaces the rows with the stored events overlapping [start, finish] (series included); a
    // finish without a time of day takes that whole day. A store failure raises with its reason and
    // keeps the rows held.
    void LoadEvents(double start, double finish);
    // Stores the event (Id 0: new) and returns its id; a refusal raises "Scheduler event is not saved!"
    // with the store's reason after it. Unless storageOwnsRow, the row is written too.
    std::int32_t SaveEvent(const TPvJSchedulerEventInfoRec& info, bool storageOwnsRow);
    // A series goes with its exceptions.
    void DeleteEvent(std::int32_t id, bool storageOwnsRow);
    // The row of a loaded event, else the store's; false when neither has it.
    bool GetEvent(std::int32_t id, TPvJSchedulerEventInfoRec& info);

    // One occurrence of a series changed (stored as EventType 3 under the series) or deleted
    // (EventType 4). Returns the exception's id. RecurrenceIndex counts days from the series' first
    // day (see PvJRecurrence::Occurrence).
    std::int32_t SaveOccurrence(std::int32_t seriesId, std::int32_t recurrenceIndex, const TPvJSchedulerEventInfoRec& changed);
    std::int32_t DeleteOccurrence(std::int32_t seriesId, std::int32_t recurrenceIndex);

    // What the views show of the loaded rows within [first, last] (whole days): series expanded in
    // that range only, changed occurrences in place of theirs, deleted ones left out; by start.
    // A series whose rule cannot be read shows its first occurrence alone.
    TPvJSchedulerOccurrenceArray Occurrences(const QDate& first, const QDate& last) const;
    // The days within [first, last] that hold at least one occurrence.
    QSet<QDate> EventDays(const QDate& first, const QDate& last) const;

    std::shared_ptr<pv::DataTable> cdsSchedulerTable;
    std::unique_ptr<pv::DataCursor> cdsScheduler;
    // A clone refreshed after every load.
    std::unique_ptr<pv::DataCursor> cdsSchedulerDisplay;
    // The store the events come from (the session's calendar store when unset).
    pv::IntfPtr<IPvQjDBTaskScheduler> Store;

private:
    IPvQjDBTaskScheduler& store();
    void removeExceptionRows(std::int32_t seriesId);
    std::int32_t exceptionId(std::int32_t seriesId, std::int32_t recurrenceIndex) const;
};
