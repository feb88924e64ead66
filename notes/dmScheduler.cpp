/*
 * Keeps the events of a loaded range in an in-memory table and works out from them what happens on
 * which day. Loading, saving and deleting call the calendar store first and throw when it reports
 * a failure, so the table changes only after the store has agreed. walkOccurrences merges stored
 * events, expanded series and their exceptions for both Occurrences and EventDays, which read the
 * table alone and find nothing until LoadEvents or SaveEvent has put rows there. Changing or
 * deleting one occurrence means saving an exception event under its series through SaveEvent.
 */
#include "notes/dmScheduler.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "notes/PvJEventRecurrence.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;
namespace EventType = PvJSchedulerEventType;

// Field positions of the event rows.
enum Field {
    // The order must match the columns in eventFields and the values in rowOf, because rows are
    // filled and read by position. A new field goes in at the same place in all three.
    fId, fParentId, fEventType, fStart, fFinish, fOptions, fCaption, fRecurrenceIndex, fRecurrenceInfo, fResourceId,
    fReminderDate, fReminderMinutes, fState, fLabelColor, fActualStart, fActualFinish, fEventMessage, fLocation
};

std::vector<DataField> eventFields()
{
    return {DataField(QStringLiteral("ID"), FieldType::Integer),
            DataField(QStringLiteral("ParentID"), FieldType::Integer),
            DataField(QStringLiteral("EventType"), FieldType::Integer),
            DataField(QStringLiteral("StartDate"), FieldType::DateTime),
            DataField(QStringLiteral("FinishDate"), FieldType::DateTime),
            DataField(QStringLiteral("Options"), FieldType::Integer),
            DataField(QStringLiteral("Caption"), FieldType::WideString, 255),
            DataField(QStringLiteral("RecurrenceIndex"), FieldType::Integer),
            DataField(QStringLiteral("RecurrenceInfo"), FieldType::Blob),
            DataField(QStringLiteral("ResourceID"), FieldType::WideMemo),
            DataField(QStringLiteral("ReminderDate"), FieldType::DateTime),
            DataField(QStringLiteral("ReminderMinutes"), FieldType::Integer),
            DataField(QStringLiteral("State"), FieldType::Integer),
            DataField(QStringLiteral("LabelColor"), FieldType::Integer),
            DataField(QStringLiteral("ActualStart"), FieldType::DateTime),
            DataField(QStringLiteral("ActualFinish"), FieldType::DateTime),
            DataField(QStringLiteral("EventMessage"), FieldType::WideMemo),
            DataField(QStringLiteral("Location"), FieldType::WideMemo)};
}

// An unset date is stored as null, not as its marker number; dateOf turns the null back into the
// marker.
DataValue dateValue(double v)
{
    return pv::isDateTimeSet(v) ? DataValue(v) : DataValue();
}

std::vector<DataValue> rowOf(const TPvJSchedulerEventInfoRec& e)
{
    // Bit 0 of Options carries AllDay, and the flag wins over the bit: Options 6 with AllDay set
    // is stored as 7, Options 7 without it as 6. infoOf recovers AllDay from this bit.
    return {DataValue(e.Id), DataValue(e.ParentId), DataValue(e.EventType), dateValue(e.Start), dateValue(e.Finish),
            DataValue(e.AllDay ? (e.Options | 1) : (e.Options & ~1)), DataValue(e.Caption), DataValue(e.RecurrenceIndex),
            DataValue(e.RecurrenceInfo), DataValue(e.ResourceID), dateValue(e.ReminderDate), DataValue(e.ReminderMinutes),
            DataValue(e.State), DataValue(e.LabelColor), dateValue(e.ActualStart), dateValue(e.ActualFinish),
            DataValue(e.EventMessage), DataValue(e.Location)};
}

double dateOf(const DataValue& v)
{
    return v.isNull() ? pv::kDateTimeNotSet : v.toFloat();
}

TPvJSchedulerEventInfoRec infoOf(const pv::DataRecord& r)
{
    TPvJSchedulerEventInfoRec e;
    e.Id = int(r.value(fId).toInt());
    e.ParentId = int(r.value(fParentId).toInt());
    e.EventType = int(r.value(fEventType).toInt());
    e.Start = dateOf(r.value(fStart));
    e.Finish = dateOf(r.value(fFinish));
    e.Options = int(r.value(fOptions).toInt());
    e.AllDay = (e.Options & 1) != 0;
    e.Caption = r.value(fCaption).toString();
    // A null index must not turn into 0, which is a valid index: the first day of a series.
    e.RecurrenceIndex = r.value(fRecurrenceIndex).isNull() ? -1 : int(r.value(fRecurrenceIndex).toInt());
    e.RecurrenceInfo = r.value(fRecurrenceInfo).toBytes();
    e.ResourceID = r.value(fResourceId).toString();
    e.ReminderDate = dateOf(r.value(fReminderDate));
    e.ReminderMinutes = int(r.value(fReminderMinutes).toInt());
    e.State = int(r.value(fState).toInt());
    e.LabelColor = int(r.value(fLabelColor).toInt());
    e.ActualStart = dateOf(r.value(fActualStart));
    e.ActualFinish = dateOf(r.value(fActualFinish));
    e.EventMessage = r.value(fEventMessage).toString();
    e.Location = r.value(fLocation).toString();
    return e;
}

void raiseIfFailed(const TPvQjExecResultRec& r)
{
    if (r.Failed)
        throw pv::fb::EDatabaseError(r.Message, r.Code);
}

// Packs both numbers into one set key, the series in the high 32 bits: series 5, index 3 gives 5 *
// 4294967296 + 3 = 21474836483. The quint32 cast keeps a negative index from spreading its sign
// into the series half.
qint64 key(std::int32_t seriesId, std::int32_t index)
{
    return (qint64(seriesId) << 32) | quint32(index);
}

double wallValue(const QDateTime& wall)
{
    return pv::ComposeDateTime(pv::fromQDate(wall.date()), pv::fromQTime(wall.time()));
}

bool overlaps(double start, double finish, double from, double to)
{
    // An event without a positive length counts as a point at its start. The general test below
    // would drop one that lies exactly on from.
    if (finish <= start)
        return start >= from && start < to;
    return start < to && finish > from;
}

// Calls visit(row, shownType, start, finish, recurrenceIndex) for each occurrence of the rows that
// overlaps [first, last] (whole days): single events and changed occurrences as stored, series
// expanded in that range only, deleted occurrences and those replaced by a changed one left out.
template <class Visit>
void walkOccurrences(const DataTable& rows, const QDate& first, const QDate& last, Visit&& visit)
{
    const double from = pv::fromQDate(first);
    const double to = pv::fromQDate(last.addDays(1));
    // Series wait for a second pass, because the row that changes or deletes an occurrence may
    // come after its series in the table.
    QSet<qint64> exceptions;
    std::vector<pv::RowId> series;
    for (pv::RowId row : rows.rowIds()) {
        const pv::DataRecord rec = rows.record(row);
        const int type = int(rec.value(fEventType).toInt());
        if (type == EventType::Series) {
            series.push_back(row);
            continue;
        }
        // The key is recorded before the range test: a changed occurrence moved out of the range
        // must still suppress the one its series would put inside it.
        if (type == EventType::ChangedOccurrence || type == EventType::DeletedOccurrence)
            exceptions.insert(key(int(rec.value(fParentId).toInt()), int(rec.value(fRecurrenceIndex).toInt())));
        if (type == EventType::DeletedOccurrence)
            continue;
        const double start = dateOf(rec.value(fStart)), finish = dateOf(rec.value(fFinish));
        if (overlaps(start, finish, from, to))
            visit(row, type == EventType::ChangedOccurrence ? EventType::ChangedOccurrence : EventType::Single, start, finish, -1);
    }
    const QDateTime fromTime = first.startOfDay();
    const QDateTime toTime = last.addDays(1).startOfDay();
    for (pv::RowId row : series) {
        const pv::DataRecord rec = rows.record(row);
        const int id = int(rec.value(fId).toInt());
        const QDateTime seriesStart = pv::toQDateTime(dateOf(rec.value(fStart)));
        const qint64 length = seriesStart.msecsTo(pv::toQDateTime(dateOf(rec.value(fFinish))));
        for (const PvJRecurrence::Occurrence& occ : PvJRecurrence::ExpandWall(rec.value(fRecurrenceInfo).toBytes(), seriesStart, length, fromTime, toTime))
            if (!exceptions.contains(key(id, occ.Index)))
                visit(row, EventType::Occurrence, wallValue(occ.Start), wallValue(occ.Finish), occ.Index);
    }
}

} // namespace

TdmScheduler::TdmScheduler()
{
    cdsSchedulerTable = DataTable::create(eventFields());
    cdsScheduler = std::make_unique<DataCursor>(cdsSchedulerTable);
    cdsSchedulerDisplay = std::make_unique<DataCursor>(*cdsScheduler, true);
}

TdmScheduler::~TdmScheduler() = default;

IPvQjDBTaskScheduler& TdmScheduler::store()
{
    // A Store that is already set is used as it is. Otherwise it is fetched on first use and kept,
    // so the object can be created before a database is open.
    if (!Store && dmQessikDB && dmQessikDB->DBTask())
        Store = dmQessikDB->DBTask()->Scheduler();
    if (!Store)
        throw pv::fb::EDatabaseError(QStringLiteral("No database is open."));
    return *Store;
}

void TdmScheduler::LoadEvents(double start, double finish)
{
    // A finish without a time of day takes that whole day.
    if (pv::isDateTimeSet(finish) && pv::TimeOf(finish) == 0.0)
        finish = pv::IncMilliSecond(pv::IncDay(finish), -1);
    // The store is asked before the table is touched, so a throw from raiseIfFailed leaves the old
    // rows in place. With finish 45000.0 the range asked for ends one millisecond before 45001.0.
    TPvQjExecResultRec r;
    const TPvJSchedulerEventInfoArray events = store().LoadEvents(start, finish, r);
    raiseIfFailed(r);
    cdsScheduler->disableControls();
    cdsSchedulerTable->beginUpdate();
    cdsSchedulerTable->emptyTable();
    cdsSchedulerTable->reserve(int(events.size()));
    for (const TPvJSchedulerEventInfoRec& e : events)
        cdsSchedulerTable->appendRow(rowOf(e));
    cdsSchedulerTable->endUpdate();
    cdsScheduler->enableControls();
    cdsScheduler->first();
    cdsSchedulerDisplay->disableControls();
    cdsSchedulerDisplay->cloneCursor(*cdsScheduler, true);
    cdsSchedulerDisplay->enableControls();
}

std::int32_t TdmScheduler::SaveEvent(const TPvJSchedulerEventInfoRec& info, bool storageOwnsRow)
{
    TPvJSchedulerEventInfoRec stored = info;
    TPvQjExecResultRec r;
    const std::int32_t id = store().AddEvent(stored, r);
    // An id of 0 is a refusal even when Failed is not set. The store's reason goes on a second
    // line, which is left out when the reason is blank.
    if (id == 0 || r.Failed) {
        const QString reason = r.Message.trimmed();
        throw pv::fb::EDatabaseError(QStringLiteral("Scheduler event is not saved!") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason),
                                     r.Code);
    }
    if (storageOwnsRow)
        return id;
    // A new event came in with Id 0, so the stored id must be set before the row is built, or
    // later look-ups by id would miss it.
    stored.Id = id;
    const auto row = cdsSchedulerTable->findRow(std::vector<int>{fId}, {DataValue(id)});
    if (row)
        cdsSchedulerTable->updateRow(*row, rowOf(stored));
    else
        cdsSchedulerTable->appendRow(rowOf(stored));
    // A series that became a single event lost its exceptions in the store.
    if (stored.EventType != EventType::Series)
        removeExceptionRows(id);
    return id;
}

void TdmScheduler::DeleteEvent(std::int32_t id, bool storageOwnsRow)
{
    TPvQjExecResultRec r;
    store().DeleteEvent(id, r);
    raiseIfFailed(r);
    if (storageOwnsRow)
        return;
    // Exceptions refer to the series by ParentId. Left behind, a changed one would still be shown
    // by walkOccurrences after its series is gone.
    removeExceptionRows(id);
    if (const auto row = cdsSchedulerTable->findRow(std::vector<int>{fId}, {DataValue(id)}))
        cdsSchedulerTable->deleteRow(*row);
}

void TdmScheduler::removeExceptionRows(std::int32_t seriesId)
{
    for (pv::RowId row : cdsSchedulerTable->rowIds()) {
        const pv::DataRecord rec = cdsSchedulerTable->record(row);
        const int type = int(rec.value(fEventType).toInt());
        if (rec.value(fParentId).toInt() == seriesId && (type == EventType::ChangedOccurrence || type == EventType::DeletedOccurrence))
            cdsSchedulerTable->deleteRow(row);
    }
}

bool TdmScheduler::GetEvent(std::int32_t id, TPvJSchedulerEventInfoRec& info)
{
    if (const auto row = cdsSchedulerTable->findRow(std::vector<int>{fId}, {DataValue(id)})) {
        info = infoOf(cdsSchedulerTable->record(*row));
        return true;
    }
    TPvQjExecResultRec r;
    const bool found = store().GetEvent(id, info, r);
    raiseIfFailed(r);
    return found;
}

// Finds the stored exception for one index of a series. The result 0 means none, and used as an Id
// it makes SaveEvent store a new event.
std::int32_t TdmScheduler::exceptionId(std::int32_t seriesId, std::int32_t recurrenceIndex) const
{
    for (pv::RowId row : cdsSchedulerTable->rowIds()) {
        const pv::DataRecord rec = cdsSchedulerTable->record(row);
        const int type = int(rec.value(fEventType).toInt());
        if ((type == EventType::ChangedOccurrence || type == EventType::DeletedOccurrence) && rec.value(fParentId).toInt() == seriesId
            && rec.value(fRecurrenceIndex).toInt() == recurrenceIndex)
            return int(rec.value(fId).toInt());
    }
    return 0;
}

std::int32_t TdmScheduler::SaveOccurrence(std::int32_t seriesId, std::int32_t recurrenceIndex, const TPvJSchedulerEventInfoRec& changed)
{
    TPvJSchedulerEventInfoRec e = changed;
    // Changing the same occurrence twice keeps one exception: the first save for series 5, index 3
    // passes Id 0 and gets, say, 12; the next finds 12 and updates it.
    e.Id = exceptionId(seriesId, recurrenceIndex);
    e.EventType = EventType::ChangedOccurrence;
    e.ParentId = seriesId;
    e.RecurrenceIndex = recurrenceIndex;
    e.RecurrenceInfo.clear();
    // An exception without a ResourceID takes that of its series. If the series cannot be found,
    // it stays empty.
    if (e.ResourceID.isEmpty()) {
        TPvJSchedulerEventInfoRec series;
        if (GetEvent(seriesId, series))
            e.ResourceID = series.ResourceID;
    }
    return SaveEvent(e, false);
}

std::int32_t TdmScheduler::DeleteOccurrence(std::int32_t seriesId, std::int32_t recurrenceIndex)
{
    TPvJSchedulerEventInfoRec series;
    // GetEvent can fetch the series from the store, so it need not be among the loaded rows. An id
    // that belongs to an event of another type is refused too.
    if (!GetEvent(seriesId, series) || series.EventType != EventType::Series)
        throw pv::fb::EDatabaseError(QStringLiteral("The series of the occurrence does not exist any more."));
    TPvJSchedulerEventInfoRec e = series;
    // The copy of the series is moved to the occurrence it removes and keeps its length: a series
    // from 45000.25 to 45000.5 with this occurrence starting at 45003.25 gives a finish of
    // 45003.5. Without a valid start the series' own dates stay, and the occurrence is still
    // hidden, since walkOccurrences matches exceptions by index and not by date.
    const QDateTime start = PvJRecurrence::OccurrenceStart(series.RecurrenceInfo, pv::toQDateTime(series.Start), recurrenceIndex);
    if (start.isValid()) {
        e.Start = pv::fromQDateTime(start);
        e.Finish = e.Start + (series.Finish - series.Start);
    }
    // If this occurrence was changed before, that exception's id is reused, so its row turns from
    // changed into deleted.
    e.Id = exceptionId(seriesId, recurrenceIndex);
    e.EventType = EventType::DeletedOccurrence;
    e.ParentId = seriesId;
    e.RecurrenceIndex = recurrenceIndex;
    e.RecurrenceInfo.clear();
    e.ReminderDate = pv::kDateTimeNotSet;
    return SaveEvent(e, false);
}

TPvJSchedulerOccurrenceArray TdmScheduler::Occurrences(const QDate& first, const QDate& last) const
{
    TPvJSchedulerOccurrenceArray out;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    // A series' row is read once for all its occurrences.
    std::optional<pv::RowId> infoRow;
    TPvJSchedulerEventInfoRec info;
    walkOccurrences(*cdsSchedulerTable, first, last, [&](pv::RowId row, int shownType, double start, double finish, int index) {
        // infoRow starts empty and so differs from the first row. Remembering one row is enough,
        // because walkOccurrences visits the occurrences of a series one after another.
        if (row != infoRow) {
            info = infoOf(cdsSchedulerTable->record(row));
            infoRow = row;
        }
        TPvJSchedulerOccurrenceRec o;
        o.Event = info;
        o.Start = start;
        o.Finish = finish;
        o.ShownType = shownType;
        // A changed occurrence names its series in ParentId and has a stored index. A plain one is
        // visited with the series' own row, so the series is that row's Id and the index comes
        // from the walk. A single event keeps the defaults 0 and -1.
        if (shownType == EventType::ChangedOccurrence) {
            o.SeriesId = info.ParentId;
            o.RecurrenceIndex = info.RecurrenceIndex;
        } else if (shownType == EventType::Occurrence) {
            o.SeriesId = info.Id;
            o.RecurrenceIndex = index;
        }
        out.append(o);
    });
    // The walk delivers series after the stored events, so the result needs sorting. Equal starts
    // are ordered by event id.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Event.Id < b.Event.Id;
    });
    return out;
}

QSet<QDate> TdmScheduler::EventDays(const QDate& first, const QDate& last) const
{
    // The navigator asks for months at a time: days are marked straight from the rows, without
    // building the occurrences the views need.
    QSet<QDate> days;
    if (!first.isValid() || !last.isValid() || last < first)
        return days;
    walkOccurrences(*cdsSchedulerTable, first, last, [&](pv::RowId, int, double start, double finish, int) {
        // With a range from 1 May, an event from 30 April 22:00 to 3 May 00:00 starts at 1 May
        // here, its finish less 1 ms falls on 2 May, and 1 and 2 May are marked. An event of no
        // length uses its start as the end, so one at midnight keeps its own day.
        QDate day = std::max(pv::toQDate(start), first);
        // An event ending at midnight does not reach into that day.
        const QDate end = std::min(pv::toQDate(finish > start ? pv::IncMilliSecond(finish, -1) : start), last);
        for (; day <= end; day = day.addDays(1))
            days.insert(day);
    });
    return days;
}
