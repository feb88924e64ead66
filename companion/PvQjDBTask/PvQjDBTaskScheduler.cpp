// The scheduler store: the calendars and their events, series with their exceptions, reminders.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace pv::dbtask {

namespace {

namespace EventType = PvJSchedulerEventType;

// Checked in code after trimming, so a name of 255 characters is refused with a readable message
// before a statement runs.
constexpr int kCalendarNameWidth = 254;
constexpr int kCaptionWidth = 255;
// 32767, the upper bound checkEvent sets for the options, the state and the reminder minutes.
constexpr int kSmallIntMax = std::numeric_limits<std::int16_t>::max();

// Event times are wall times: the column keeps the clock reading as given, so they cross the driver
// without a zone (a local reading inside a daylight-saving gap would not be a valid local time).
QVariant wallTime(double value)
{
    // An unset time becomes a null that still carries the date-time type, so optional columns such
    // as the reminder date can be cleared through the same helper.
    if (!pv::isDateTimeSet(value))
        return QVariant(QMetaType(QMetaType::QDateTime));
    const QDateTime local = pv::toQDateTime(value);
    // Only the date and clock parts are kept and labelled UTC, which has no daylight-saving gaps:
    // 02:30 on the night the clocks go forward stays 02:30.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// The inverse of wallTime: date and clock are taken apart and put together again without a zone
// conversion, so a stored 09:00 reads as 09:00 whatever zone the driver attaches.
double wallTimeOf(const QVariant& v)
{
    if (v.isNull())
        return pv::kDateTimeNotSet;
    const QDateTime dt = v.toDateTime();
    return pv::ComposeDateTime(pv::fromQDate(dt.date()), pv::fromQTime(dt.time()));
}

// eventOf reads these columns by position, from 0 for PQZJSE_ID to 18 for PQZJSE_PQZJSR_ID.
// Inserting or moving a name here shifts the later positions, so both must change together.
const QString kEventColumns = QStringLiteral(
    "PQZJSE_ID, PQZJSE_PID, PQZJSE_TYPE, PQZJSE_START, PQZJSE_FINISH, PQZJSE_OPTIONS, PQZJSE_CAPTION, PQZJSE_RECUR_INDEX, "
    "PQZJSE_RECUR_INFO, PQZJSE_RESOURCE_ID, PQZJSE_REMINDER_DATE, PQZJSE_REMINDER_MIN, PQZJSE_STATE, PQZJSE_LABEL_COLOR, "
    "PQZJSE_ACTUAL_START, PQZJSE_ACTUAL_FINISH, PQZJSE_MESSAGE, PQZJSE_LOCATION, PQZJSE_PQZJSR_ID");

// Expects a query that selected exactly kEventColumns and is positioned on a row. Nulls turn into
// the same "none" values that values() writes back as null, so an event survives a load and a save
// unchanged in those fields.
TPvJSchedulerEventInfoRec eventOf(const QSqlQuery& q)
{
    TPvJSchedulerEventInfoRec e;
    e.Id = q.value(0).toInt();
    e.ParentId = q.value(1).isNull() ? 0 : q.value(1).toInt();
    e.EventType = q.value(2).toInt();
    e.Start = wallTimeOf(q.value(3));
    e.Finish = wallTimeOf(q.value(4));
    e.Options = q.value(5).toInt();
    // Bit 0 of the options is the all-day mark: options 5 give AllDay true, options 4 give false.
    // checkEvent sets the bit from AllDay on the way back.
    e.AllDay = (e.Options & 1) != 0;
    e.Caption = columnText(q.value(6));
    // 0 is a valid occurrence index, so a missing one has to be -1.
    e.RecurrenceIndex = q.value(7).isNull() ? -1 : q.value(7).toInt();
    e.RecurrenceInfo = q.value(8).toByteArray();
    const QString resource = columnText(q.value(9));
    // The text column wins; a row without it falls back to the calendar key in column 18.
    e.ResourceID = resource.isEmpty() ? q.value(18).toString() : resource;
    e.ReminderDate = wallTimeOf(q.value(10));
    e.ReminderMinutes = q.value(11).toInt();
    e.State = q.value(12).toInt();
    e.LabelColor = q.value(13).toInt();
    e.ActualStart = wallTimeOf(q.value(14));
    e.ActualFinish = wallTimeOf(q.value(15));
    e.EventMessage = columnText(q.value(16));
    e.Location = columnText(q.value(17));
    return e;
}

// The last instant a rule's UNTIL allows (invalid when the rule has none or cannot be read).
QDateTime ruleUntil(const QByteArray& rule)
{
    // UNTIL must open the rule or follow a semicolon, so it is not found inside a longer key. The
    // time part is optional: both UNTIL=20240315 and UNTIL=20240315T120000 match.
    static const QRegularExpression until(QStringLiteral("(?:^|;)UNTIL=(\\d{8})(?:T(\\d{6})Z?)?"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = until.match(QString::fromLatin1(rule));
    if (!m.hasMatch())
        return {};
    const QDate d = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
    // A date without a time covers its whole day: UNTIL=20240315 gives 15 March 2024, 23:59:59.
    const QTime t = m.captured(2).isEmpty() ? QTime(23, 59, 59) : QTime::fromString(m.captured(2), QStringLiteral("HHmmss"));
    return d.isValid() && t.isValid() ? QDateTime(d, t, Qt::LocalTime) : QDateTime();
}

// Calendars and events of one session, with each public method running its body through released.
// Writes open a Transaction that steps aside when the session is in a batch, and everything is
// checked before it begins where possible. An event on its way in passes checkEvent, calendarOf
// and values; on its way out it passes kEventColumns and eventOf. Series, changed occurrences and
// deleted occurrences are rows of the same table, tied together by the parent id and the
// occurrence index.
class TPvQjDBTaskScheduler final : public pv::InterfacedObject<IPvQjDBTaskScheduler> {
public:
    explicit TPvQjDBTaskScheduler(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    // Id 0 adds a calendar, any other Id updates that one. The record gets its id and trimmed name
    // only after the commit, so a failure leaves the caller's copy as it was.
    std::int64_t AddCalendar(TPvJSchedulerResourceInfoRec& c, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int64_t {
            // Trimmed first, so that the empty, length and duplicate checks all see the text that
            // will be stored.
            const QString name = c.Name.trimmed();
            if (name.isEmpty())
                throw StoreError(QStringLiteral("A calendar needs a name."));
            if (name.size() > kCalendarNameWidth)
                throw StoreError(QStringLiteral("A calendar name can have at most %1 characters.").arg(kCalendarNameWidth));
            QSqlDatabase db = m_s->db();
            // An update of a missing row would change nothing and raise nothing, so the row is
            // looked up first.
            if (c.Id != 0 && !runBound(db, QStringLiteral("select 1 from PV_QZJ_SCHEDULER_RES where PQZJSR_ID = ?"), {big(c.Id)}).next())
                throw StoreError(QStringLiteral("The calendar does not exist any more."));
            // Names are compared without regard to case: "Work" clashes with "WORK". The
            // calendar's own id is left out, so changing only the case of its name is allowed.
            if (runBound(db, QStringLiteral("select 1 from PV_QZJ_SCHEDULER_RES where upper(PQZJSR_NAME) = upper(?) and PQZJSR_ID <> ?"),
                         {name, big(c.Id)})
                    .next())
                throw StoreError(QStringLiteral("A calendar named \"%1\" exists already.").arg(name));
            std::int64_t id = c.Id;
            // An exception below this point rolls back through the destructor; inside a batch that
            // is left to whoever holds the batch.
            Transaction t(db, m_s->batch);
            if (id == 0) {
                // The id is fetched before the insert because the show flag update and the return
                // value need it too.
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJSR_ID from PV_GET_PQZJSR_ID"));
                if (!q.next())
                    throw StoreError(QStringLiteral("No calendar id."));
                id = q.value(0).toLongLong();
                // The color is an unsigned 32-bit value; binding it as 64 bits keeps one with the
                // top bit set from turning negative.
                runBound(db, QStringLiteral("insert into PV_QZJ_SCHEDULER_RES (PQZJSR_ID, PQZJSR_NAME, PQZJSR_COLOR) values (?, ?, ?)"),
                         {big(id), name, qint64(c.Color)});
            } else {
                runBound(db, QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_NAME = ?, PQZJSR_COLOR = ? where PQZJSR_ID = ?"),
                         {name, qint64(c.Color), big(id)});
            }
            // The show flag (default shown) arrives with a later schema version than the calendars.
            if (hasShowFlag(db))
                runBound(db, QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = ? where PQZJSR_ID = ?"),
                         {c.Selected ? QStringLiteral("Y") : QStringLiteral("N"), big(id)});
            t.commit();
            c.Id = id;
            c.Name = name;
            return id;
        });
    }
    TPvJSchedulerResourceInfoArray GetCalendars(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            TPvJSchedulerResourceInfoArray out;
            QSqlDatabase db = m_s->db();
            // Without the column a constant 'Y' takes its place, so position 3 exists either way
            // and the calendars read as shown.
            const QString show = hasShowFlag(db) ? QStringLiteral("PQZJSR_SHOW") : QStringLiteral("'Y'");
            // The order by id matters: the first two rows are marked as default calendars below,
            // by the same rule defaultCalendars uses to refuse a deletion.
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJSR_ID, PQZJSR_NAME, PQZJSR_COLOR, %1 from PV_QZJ_SCHEDULER_RES "
                                                      "order by PQZJSR_ID")
                                           .arg(show));
            while (q.next()) {
                TPvJSchedulerResourceInfoRec c;
                c.Id = q.value(0).toLongLong();
                c.Name = q.value(1).toString();
                c.Color = static_cast<std::uint32_t>(q.value(2).toLongLong());
                // Only "N" hides a calendar; null counts as shown. The trim removes the padding a
                // fixed-width column may add.
                c.Selected = q.value(3).toString().trimmed() != QLatin1String("N");
                // The first two calendars are the default ones the schema adds.
                c.ResourceType = out.size() < 2 ? 0 : 1;
                out.append(c);
            }
            return out;
        });
    }
    bool DeleteCalendar(std::int64_t id, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Defaults are known only by being the two lowest ids. With ids 1, 2 and 5, deleting 1
            // would make 5 a default, so the refusal also keeps that rule stable.
            if (defaultCalendars(db).contains(id))
                throw StoreError(QStringLiteral("Default calendars cannot be deleted."));
            Transaction t(db, m_s->batch);
            // The events go with their calendar (the key cascades).
            const bool found = runBound(db, QStringLiteral("delete from PV_QZJ_SCHEDULER_RES where PQZJSR_ID = ?"), {big(id)}).numRowsAffected() > 0;
            // The transaction is finished before the missing row is reported, so the exception
            // below has nothing left to roll back.
            t.commit();
            if (!found)
                throw StoreError(QStringLiteral("The calendar does not exist any more."));
            return true;
        });
    }
    // Changes only the show flag. Unlike DeleteCalendar, it answers false for an unknown id
    // instead of raising.
    bool UpdateCalendar(std::int64_t id, bool show, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // With no column to write to, the result tells only whether the calendar exists, and
            // the choice is not stored.
            if (!hasShowFlag(db))
                return runBound(db, QStringLiteral("select 1 from PV_QZJ_SCHEDULER_RES where PQZJSR_ID = ?"), {big(id)}).next();
            Transaction t(db, m_s->batch);
            const bool found = runBound(db, QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = ? where PQZJSR_ID = ?"),
                                        {show ? QStringLiteral("Y") : QStringLiteral("N"), big(id)})
                                   .numRowsAffected()
                > 0;
            t.commit();
            return found;
        });
    }
    // Adds an event when its Id is 0 and otherwise updates the row of that Id, with one exception:
    // a new change of an occurrence that already has an exception row takes over that row. Returns
    // the id of the row written.
    std::int32_t AddEvent(TPvJSchedulerEventInfoRec& e, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int32_t {
            QSqlDatabase db = m_s->db();
            // All work is done on a copy. The caller's record is replaced only after the commit,
            // so a refused event comes back untouched.
            TPvJSchedulerEventInfoRec out = e;
            // Must come first: it also clears fields that do not belong to the event's type, and
            // the steps below rely on that.
            checkEvent(out);
            const std::int64_t calendarId = calendarOf(db, out);
            if (out.EventType == EventType::ChangedOccurrence || out.EventType == EventType::DeletedOccurrence) {
                // The parent must be a series, not merely exist; a parent that has since become a
                // single event is refused as well.
                QSqlQuery parent = runBound(db, QStringLiteral("select PQZJSE_TYPE from PV_QZJ_SCHEDULER_EVENT where PQZJSE_ID = ?"),
                                            {big(out.ParentId)});
                if (!parent.next() || parent.value(0).toInt() != EventType::Series)
                    throw StoreError(QStringLiteral("The series of the occurrence does not exist any more."));
                // One exception per occurrence: a second change replaces the first.
                if (out.Id == 0) {
                    // Types 3 and 4 share one slot per series and index. If index 5 of series 12
                    // was changed and stored as row 40, deleting that occurrence later turns row
                    // 40 into type 4 instead of adding a second row.
                    QSqlQuery known = runBound(db, QStringLiteral("select PQZJSE_ID from PV_QZJ_SCHEDULER_EVENT where PQZJSE_PID = ? "
                                                                  "and PQZJSE_RECUR_INDEX = ? and PQZJSE_TYPE in (3, 4)"),
                                               {big(out.ParentId), out.RecurrenceIndex});
                    if (known.next())
                        out.Id = known.value(0).toInt();
                }
            }
            Transaction t(db, m_s->batch);
            if (out.Id != 0) {
                // The stored type has to be read before the update overwrites it; it alone tells
                // that a series is being turned into something else.
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJSE_TYPE from PV_QZJ_SCHEDULER_EVENT where PQZJSE_ID = ?"), {big(out.Id)});
                if (!q.next())
                    throw StoreError(QStringLiteral("The event does not exist any more."));
                const int was = q.value(0).toInt();
                // A series that becomes a single event leaves no exceptions behind.
                if (was == EventType::Series && out.EventType != EventType::Series)
                    runBound(db, QStringLiteral("delete from PV_QZJ_SCHEDULER_EVENT where PQZJSE_PID = ? and PQZJSE_TYPE in (3, 4)"),
                             {big(out.Id)});
                // values() supplies the 18 settings in column order and the appended id fills the
                // where clause.
                runBound(db,
                         QStringLiteral("update PV_QZJ_SCHEDULER_EVENT set PQZJSE_PID = ?, PQZJSE_TYPE = ?, PQZJSE_START = ?, PQZJSE_FINISH = ?, "
                                        "PQZJSE_OPTIONS = ?, PQZJSE_CAPTION = ?, PQZJSE_RECUR_INDEX = ?, PQZJSE_RECUR_INFO = ?, "
                                        "PQZJSE_RESOURCE_ID = ?, PQZJSE_REMINDER_DATE = ?, PQZJSE_REMINDER_MIN = ?, PQZJSE_STATE = ?, "
                                        "PQZJSE_LABEL_COLOR = ?, PQZJSE_ACTUAL_START = ?, PQZJSE_ACTUAL_FINISH = ?, PQZJSE_MESSAGE = ?, "
                                        "PQZJSE_LOCATION = ?, PQZJSE_PQZJSR_ID = ? where PQZJSE_ID = ?"),
                         values(out, calendarId) << big(out.Id));
            } else {
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJSE_ID from PV_GET_PQZJSE_ID"));
                if (!q.next())
                    throw StoreError(QStringLiteral("No event id."));
                out.Id = q.value(0).toInt();
                // The id stands last in the column list, out of its natural place, so that the
                // same parameter list serves the insert and the update.
                runBound(db,
                         QStringLiteral("insert into PV_QZJ_SCHEDULER_EVENT (PQZJSE_PID, PQZJSE_TYPE, PQZJSE_START, PQZJSE_FINISH, PQZJSE_OPTIONS, "
                                        "PQZJSE_CAPTION, PQZJSE_RECUR_INDEX, PQZJSE_RECUR_INFO, PQZJSE_RESOURCE_ID, PQZJSE_REMINDER_DATE, "
                                        "PQZJSE_REMINDER_MIN, PQZJSE_STATE, PQZJSE_LABEL_COLOR, PQZJSE_ACTUAL_START, PQZJSE_ACTUAL_FINISH, "
                                        "PQZJSE_MESSAGE, PQZJSE_LOCATION, PQZJSE_PQZJSR_ID, PQZJSE_ID) "
                                        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         values(out, calendarId) << big(out.Id));
            }
            t.commit();
            // Hands back the calendar actually used: an event that came without one now names the
            // first calendar.
            out.ResourceID = QString::number(calendarId);
            e = out;
            return out.Id;
        });
    }
    // Exceptions go before their series; for other events the first statement finds nothing. An id
    // that does not exist is no error, and the result is still true.
    bool DeleteEvent(std::int32_t id, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            Transaction t(db, m_s->batch);
            runBound(db, QStringLiteral("delete from PV_QZJ_SCHEDULER_EVENT where PQZJSE_PID = ? and PQZJSE_TYPE in (3, 4)"), {big(id)});
            runBound(db, QStringLiteral("delete from PV_QZJ_SCHEDULER_EVENT where PQZJSE_ID = ?"), {big(id)});
            t.commit();
            return true;
        });
    }
    // Collects in three passes: single events touching the range, series that may still have
    // occurrences in it, then the exceptions of those series. Each group is sorted by start, but
    // the array as a whole is not.
    TPvJSchedulerEventInfoArray LoadEvents(double start, double finish, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            TPvJSchedulerEventInfoArray out;
            QSqlDatabase db = m_s->db();
            const QVariant from = wallTime(start);
            const QVariant to = wallTime(finish);
            {
                // Overlap test with both ends included, hence the parameters in the order range
                // end, range start. For a range from 10 to 17 March, an event from 8 March to 10
                // March 00:00 is still found.
                QSqlQuery q = runBound(db,
                                       QStringLiteral("select %1 from PV_QZJ_SCHEDULER_EVENT where PQZJSE_TYPE = 0 and PQZJSE_START <= ? "
                                                      "and PQZJSE_FINISH >= ? order by PQZJSE_START")
                                           .arg(kEventColumns),
                                       {to, from});
                while (q.next())
                    out.append(eventOf(q));
            }
            // Series that began before the range's end and whose rule does not end before it starts;
            // a rule counted in occurrences or not read here is kept (the views expand it).
            const QDateTime rangeStart = pv::toQDateTime(start);
            // The series that pass the test below; the third pass uses it to choose exceptions.
            QSet<std::int32_t> series;
            {
                // SQL can test only the start of a series, because its end lies inside the stored
                // rule; that part is decided row by row below.
                QSqlQuery q = runBound(
                    db, QStringLiteral("select %1 from PV_QZJ_SCHEDULER_EVENT where PQZJSE_TYPE = 1 and PQZJSE_START <= ? order by PQZJSE_START")
                            .arg(kEventColumns),
                    {to});
                while (q.next()) {
                    TPvJSchedulerEventInfoRec e = eventOf(q);
                    const QDateTime until = ruleUntil(e.RecurrenceInfo);
                    if (until.isValid() && rangeStart.isValid()) {
                        // UNTIL limits when the last occurrence may start, so its length is added.
                        // With UNTIL on 10 March at 22:00 and events of four hours, the last may
                        // run until 02:00: a range starting on 11 March at 00:00 keeps the series,
                        // one starting at 03:00 drops it.
                        const qint64 length = pv::toQDateTime(e.Start).msecsTo(pv::toQDateTime(e.Finish));
                        if (until.addMSecs(std::max<qint64>(length, 0)) < rangeStart)
                            continue;
                    }
                    series.insert(e.Id);
                    out.append(e);
                }
            }
            if (!series.isEmpty()) {
                // Exceptions are not tested against the range themselves. One moved out of it is
                // still returned, since whoever expands the series needs to know which occurrences
                // are replaced or deleted.
                QSqlQuery q = runBound(db,
                                       QStringLiteral("select %1 from PV_QZJ_SCHEDULER_EVENT e where e.PQZJSE_TYPE in (3, 4) and exists("
                                                      "select 1 from PV_QZJ_SCHEDULER_EVENT s where s.PQZJSE_ID = e.PQZJSE_PID and s.PQZJSE_TYPE = 1 "
                                                      "and s.PQZJSE_START <= ?) order by e.PQZJSE_START")
                                           .arg(kEventColumns),
                                       {to});
                while (q.next()) {
                    TPvJSchedulerEventInfoRec e = eventOf(q);
                    // The SQL repeats only the start condition, so exceptions of series dropped
                    // for their UNTIL are filtered out here.
                    if (series.contains(e.ParentId))
                        out.append(e);
                }
            }
            return out;
        });
    }
    // Answers false for an unknown id and leaves the event record untouched.
    bool GetEvent(std::int32_t id, TPvJSchedulerEventInfoRec& event, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_SCHEDULER_EVENT where PQZJSE_ID = ?").arg(kEventColumns), {big(id)});
            if (!q.next())
                return false;
            event = eventOf(q);
            return true;
        });
    }
    // Earliest first, with the id deciding between equal times. Rows without a reminder fail the
    // comparison because null matches nothing, and deleted occurrences (type 4) are left out.
    TPvJSchedulerEventInfoArray GetDueReminders(double until, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            TPvJSchedulerEventInfoArray out;
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db,
                                   QStringLiteral("select %1 from PV_QZJ_SCHEDULER_EVENT where PQZJSE_REMINDER_DATE <= ? "
                                                  "and PQZJSE_TYPE in (0, 1, 3) order by PQZJSE_REMINDER_DATE, PQZJSE_ID")
                                       .arg(kEventColumns),
                                   {wallTime(until)});
            while (q.next())
                out.append(eventOf(q));
            return out;
        });
    }
    // The earliest reminder of all, including one already past; "not set" when there is none.
    double NextReminderDate(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("select first 1 PQZJSE_REMINDER_DATE from PV_QZJ_SCHEDULER_EVENT where PQZJSE_REMINDER_DATE "
                                                      "is not null and PQZJSE_TYPE in (0, 1, 3) order by PQZJSE_REMINDER_DATE"));
            return q.next() ? wallTimeOf(q.value(0)) : pv::kDateTimeNotSet;
        });
    }
    double NextReminderDateAfter(double after, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Strictly later: a reminder at 09:00 is not returned for 09:00, so passing the last
            // result steps to the next distinct time. An unset time binds as null, matches no row
            // and gives "not set".
            QSqlQuery q = runBound(db, QStringLiteral("select first 1 PQZJSE_REMINDER_DATE from PV_QZJ_SCHEDULER_EVENT where PQZJSE_REMINDER_DATE "
                                                      "> ? and PQZJSE_TYPE in (0, 1, 3) order by PQZJSE_REMINDER_DATE"),
                                   {wallTime(after)});
            return q.next() ? wallTimeOf(q.value(0)) : pv::kDateTimeNotSet;
        });
    }
    // Touches only the reminder date. An unset date is written as null, which takes the event out
    // of the three reminder queries above.
    bool SetReminderDate(std::int32_t id, double reminderDate, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            Transaction t(db, m_s->batch);
            const bool found = runBound(db, QStringLiteral("update PV_QZJ_SCHEDULER_EVENT set PQZJSE_REMINDER_DATE = ? where PQZJSE_ID = ?"),
                                        {wallTime(reminderDate), big(id)})
                                   .numRowsAffected()
                > 0;
            t.commit();
            if (!found)
                throw StoreError(QStringLiteral("The event does not exist any more."));
            return true;
        });
    }
    // Acts for version 8401 alone and fills only nulls, so flags already set to Y or N keep their
    // value.
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            // Calendars stored before the show flag existed are shown.
            if (version == 8401)
                m_s->exec(QStringLiteral("update PV_QZJ_SCHEDULER_RES set PQZJSR_SHOW = 'Y' where PQZJSR_SHOW is null"));
        });
    }

private:
    // Looks the column up in Firebird's system table, where unquoted names are stored in upper
    // case. The answer is not cached, so a column added while the store is in use is noticed by
    // the next call.
    static bool hasShowFlag(QSqlDatabase& db)
    {
        return runBound(db, QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PV_QZJ_SCHEDULER_RES' "
                                           "and RDB$FIELD_NAME = 'PQZJSR_SHOW'"))
            .next();
    }
    // The two calendars the schema adds: the first two by id.
    static QSet<std::int64_t> defaultCalendars(QSqlDatabase& db)
    {
        QSet<std::int64_t> ids;
        QSqlQuery q = runBound(db, QStringLiteral("select first 2 PQZJSR_ID from PV_QZJ_SCHEDULER_RES order by PQZJSR_ID"));
        while (q.next())
            ids.insert(q.value(0).toLongLong());
        return ids;
    }

    // Refuses what cannot be stored, then brings the record into its stored form. It changes its
    // argument but touches no database, so AddEvent can run it before anything else.
    static void checkEvent(TPvJSchedulerEventInfoRec& e)
    {
        if (e.EventType == EventType::Occurrence)
            throw StoreError(QStringLiteral("An occurrence is stored as a change of its series."));
        if (e.EventType < EventType::Single || e.EventType > EventType::DeletedOccurrence)
            throw StoreError(QStringLiteral("Unknown event type %1.").arg(e.EventType));
        // Both times must be set before they are compared. Equal times pass, so an event may have
        // no length.
        if (!pv::isDateTimeSet(e.Start) || !pv::isDateTimeSet(e.Finish))
            throw StoreError(QStringLiteral("An event needs a start and a finish."));
        if (e.Finish < e.Start)
            throw StoreError(QStringLiteral("The event cannot end before it starts."));
        if (e.Caption.size() > kCaptionWidth)
            throw StoreError(QStringLiteral("An event caption can have at most %1 characters.").arg(kCaptionWidth));
        // 32767 minutes is a little over 22 days and 18 hours.
        if (e.ReminderMinutes < 0 || e.ReminderMinutes > kSmallIntMax)
            throw StoreError(QStringLiteral("A reminder can be at most %1 minutes before the start.").arg(kSmallIntMax));
        if (e.Options < 0 || e.Options > kSmallIntMax || e.State < 0 || e.State > kSmallIntMax)
            throw StoreError(QStringLiteral("The event's options or state are out of range."));
        // Index 0 is accepted; the parent id and the index together identify the exception row in
        // AddEvent.
        if ((e.EventType == EventType::ChangedOccurrence || e.EventType == EventType::DeletedOccurrence)
            && (e.ParentId <= 0 || e.RecurrenceIndex < 0))
            throw StoreError(QStringLiteral("A changed occurrence needs its series and its index."));
        // AllDay overrules the bit found in the options: 6 with AllDay becomes 7, and 7 without it
        // becomes 6. Setting the bit cannot pass the limit checked above, since 32767 is odd.
        e.Options = e.AllDay ? (e.Options | 1) : (e.Options & ~1);
        // Stand-alone events carry no link to a series; a leftover parent or index from an earlier
        // life as an exception is wiped here and stored as null.
        if (e.EventType == EventType::Single || e.EventType == EventType::Series) {
            e.ParentId = 0;
            e.RecurrenceIndex = -1;
        }
        if (e.EventType != EventType::Series && e.EventType != EventType::ChangedOccurrence)
            e.RecurrenceInfo.clear();
    }

    // The calendar named by ResourceID; the first calendar when none is named.
    static std::int64_t calendarOf(QSqlDatabase& db, const TPvJSchedulerEventInfoRec& e)
    {
        // A blank name means the first calendar by id; text that is not a whole number, such as
        // "12x", is refused just like an id that no longer exists.
        const QString text = e.ResourceID.trimmed();
        if (text.isEmpty()) {
            QSqlQuery q = runBound(db, QStringLiteral("select first 1 PQZJSR_ID from PV_QZJ_SCHEDULER_RES order by PQZJSR_ID"));
            if (!q.next())
                throw StoreError(QStringLiteral("There is no calendar to hold the event."));
            return q.value(0).toLongLong();
        }
        bool ok = false;
        const std::int64_t id = text.toLongLong(&ok);
        if (!ok || !runBound(db, QStringLiteral("select 1 from PV_QZJ_SCHEDULER_RES where PQZJSR_ID = ?"), {big(id)}).next())
            throw StoreError(QStringLiteral("The calendar of the event does not exist any more."));
        return id;
    }

    // The values of every column but the id, in the order of the statements above.
    static QVariantList values(const TPvJSchedulerEventInfoRec& e, std::int64_t calendarId)
    {
        const QVariant nullText(QMetaType(QMetaType::QString));
        // The order must match the column lists of both statements in AddEvent. Absent values go
        // in as typed nulls, yet an index of 0 is stored as 0. The calendar is written twice, as
        // text for PQZJSE_RESOURCE_ID and as the key in the last place, so the two agree after
        // each save.
        return {e.ParentId > 0 ? big(e.ParentId) : QVariant(QMetaType(QMetaType::LongLong)),
                e.EventType,
                wallTime(e.Start),
                wallTime(e.Finish),
                e.Options,
                e.Caption,
                e.RecurrenceIndex >= 0 ? QVariant(e.RecurrenceIndex) : QVariant(QMetaType(QMetaType::Int)),
                e.RecurrenceInfo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.RecurrenceInfo),
                QString::number(calendarId),
                wallTime(e.ReminderDate),
                e.ReminderMinutes,
                e.State,
                e.LabelColor,
                wallTime(e.ActualStart),
                wallTime(e.ActualFinish),
                e.EventMessage.isEmpty() ? nullText : QVariant(e.EventMessage),
                e.Location.isEmpty() ? nullText : QVariant(e.Location),
                big(calendarId)};
    }

    // Shared ownership keeps the session alive for as long as this store is held.
    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

// Each call builds a new store over the same session. The store keeps no other state, so separate
// instances see the same database and the same batch.
pv::IntfPtr<IPvQjDBTaskScheduler> TPvQjDBTask::Scheduler()
{
    return pv::IntfPtr<IPvQjDBTaskScheduler>(pv::makeIntf<TPvQjDBTaskScheduler>(m_session).get());
}
