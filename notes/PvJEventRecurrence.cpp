/*
 * Converts recurrence rule text to a Rule and back, describes it in English and works out the
 * dates of a series with libical. Rule text passes through readRule, which sets what counts as a
 * usable rule; the date functions then step through the series with walk and stop it from their
 * callback. Times become zone-free wall readings on the way in and local times on the way out,
 * except that ExpandWall hands out the wall readings. An occurrence is identified by the number of
 * days from the series' first day to its own, not by its position in the series. Where the rule
 * can't be used, the date functions treat the event as happening once, with index 0.
 */
#include "notes/PvJEventRecurrence.h"

#include <QLocale>
#include <QStringList>
#include <libical/ical.h>
#include <algorithm>
#include <functional>

namespace PvJRecurrence {

namespace {

// Wall clock readings are worked on without a zone and become local times only when handed out,
// so a series keeps 09:00 on both sides of a daylight-saving change.
QDateTime wall(const QDateTime& local)
{
    // Copies the clock reading without converting it; UTC is just a label that has no
    // daylight-saving jumps. A value given in another zone keeps its digits too.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime local(const QDateTime& wallTime)
{
    return QDateTime(wallTime.date(), wallTime.time(), Qt::LocalTime);
}

// A null zone makes this a floating time for libical, so the iterator does no zone arithmetic.
// Starting from the null time gives the remaining fields defined values.
icaltimetype floating(const QDateTime& w)
{
    icaltimetype t = icaltime_null_time();
    t.year = w.date().year();
    t.month = w.date().month();
    t.day = w.date().day();
    t.hour = w.time().hour();
    t.minute = w.time().minute();
    t.second = w.time().second();
    t.is_date = 0;
    t.zone = nullptr;
    return t;
}

// A date without a time becomes midnight.
QDateTime fromIcal(const icaltimetype& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second), Qt::UTC);
}

// The rule, when libical reads it and it repeats by whole days or longer (an occurrence is named by
// its day, so at most one falls on a day).
bool readRule(const QByteArray& text, icalrecurrencetype& out)
{
    if (text.trimmed().isEmpty())
        return false;
    // libical can be set to abort the program on an error. With this off, bad rule text shows up
    // as a result that can be tested below.
    icalerror_set_errors_are_fatal(0);
    QByteArray rule = text.trimmed();
    // The prefix is accepted in upper or lower case and cut by its six characters:
    // "RRULE:FREQ=DAILY" becomes "FREQ=DAILY".
    if (rule.toUpper().startsWith("RRULE:"))
        rule = rule.mid(6);
    icalrecurrencetype r = icalrecurrencetype_from_string(rule.constData());
    icalerror_clear_errno();
    // Text that libical can't read ends here as well, since it leaves no frequency set.
    if (r.freq != ICAL_DAILY_RECURRENCE && r.freq != ICAL_WEEKLY_RECURRENCE && r.freq != ICAL_MONTHLY_RECURRENCE
        && r.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    // A rule with BYHOUR=9,17 would put two occurrences on one day, and the day index could not
    // tell them apart. A rule with one of these parts is refused even if it lists a single value.
    if (r.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX || r.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX
        || r.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return false;
    // walk divides by a period built from the interval, so it must not be zero.
    if (r.interval < 1)
        r.interval = 1;
    out = r;
    return true;
}

// libical counts from Sunday = 1 to Saturday = 7, Qt from Monday = 1 to Sunday = 7. Monday goes
// from 2 to 1, and Sunday from 1 to 7.
int qtWeekday(int icalDay)
{
    return icalDay == ICAL_SUNDAY_WEEKDAY ? 7 : icalDay - 1;
}
int icalWeekday(int qtDay)
{
    return qtDay % 7 + 1;
}

// Calls visit with each occurrence start (wall time) from the first one that may overlap
// [from, ...), in order, until it returns false. Daily and weekly rules without a count start near
// `from` instead of at the series' first day: whole periods keep their phase.
void walk(const icalrecurrencetype& rule, const QDateTime& seriesStart, const QDateTime& from, qint64 durationMs,
          const std::function<bool(const QDateTime&)>& visit)
{
    QDateTime first = seriesStart;
    bool shifted = false;
    // A rule with a count has to be followed from its first day, or the occurrences before `from`
    // would not be counted. Months and years have no fixed number of days, so they can't be
    // skipped by division either.
    if (rule.count == 0 && (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE) && from.isValid()) {
        const qint64 period = qint64(rule.interval) * (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
        // The moved first day ends before `from`, so it is never handed out as an occurrence of its own.
        const qint64 spareDays = durationMs / 86400000 + 2;
        const qint64 days = seriesStart.date().daysTo(from.date()) - spareDays;
        // Rounds down to whole periods so the phase is kept. With a rule for every 3 days, a
        // one-hour event and `from` 30 days after the start, spareDays is 2, days is 28 and
        // periods is 9, so the walk begins at day 27, which is still a day of the series.
        const qint64 periods = days > 0 ? days / period : 0;
        if (periods > 0) {
            first = seriesStart.addDays(periods * period);
            shifted = true;
        }
    }
    icalrecur_iterator* it = icalrecur_iterator_new(rule, floating(first));
    if (!it) {
        // Without an iterator the series start is handed out as the single occurrence.
        visit(seriesStart);
        return;
    }
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        const QDateTime start = fromIcal(t);
        // After a shift, `first` lies far enough back to have ended before `from`, so leaving it
        // out loses nothing the callers look for.
        if (shifted && start == first)
            continue;
        // A rule may have neither count nor end, so the visitor has to return false at some point
        // for the loop to finish early.
        if (!visit(start))
            break;
    }
    icalrecur_iterator_free(it);
}

// The window includes `from` and excludes `to`. With `from` at 10:00, an event from 09:00 to 10:00
// is outside, while one without length at 10:00 is inside; the second test alone would lose it.
bool overlaps(const QDateTime& start, const QDateTime& finish, const QDateTime& from, const QDateTime& to)
{
    if (start == finish)
        return start >= from && start < to;
    return start < to && finish > from;
}

// The C locale keeps the names English whatever the user's language.
QString weekdayName(int qtDay)
{
    return QLocale::c().dayName(qtDay, QLocale::LongFormat);
}

} // namespace

bool Parse(const QByteArray& text, Rule& out)
{
    icalrecurrencetype r;
    if (!readRule(text, r))
        return false;
    Rule rule;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: rule.Frequency = QStringLiteral("DAILY"); break;
    case ICAL_WEEKLY_RECURRENCE: rule.Frequency = QStringLiteral("WEEKLY"); break;
    case ICAL_MONTHLY_RECURRENCE: rule.Frequency = QStringLiteral("MONTHLY"); break;
    default: rule.Frequency = QStringLiteral("YEARLY"); break;
    }
    rule.Interval = r.interval;
    // Plain weekdays are collected here. An entry with a position, such as 2MO for the second
    // Monday, is passed over.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(r.by_day[i]) == 0)
            rule.Weekdays << qtWeekday(icalrecurrencetype_day_day_of_week(r.by_day[i]));
    std::sort(rule.Weekdays.begin(), rule.Weekdays.end());
    // Rule holds a single month day, so the first one listed is taken; the month below is handled
    // alike.
    if (r.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX)
        rule.MonthDay = r.by_month_day[0];
    if (r.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX)
        rule.Month = icalrecurrencetype_month_month(r.by_month[0]);
    rule.Count = r.count;
    // Just the date of the end is kept. Format writes it back as the end of that day.
    if (!icaltime_is_null_time(r.until))
        rule.Until = QDate(r.until.year, r.until.month, r.until.day);
    // The caller's rule is written only on success.
    out = rule;
    return true;
}

QByteArray Format(const Rule& rule)
{
    QStringList parts{QStringLiteral("FREQ=") + rule.Frequency.toUpper()};
    // An interval of 1 is the default in rule text and is left out.
    if (rule.Interval > 1)
        parts << QStringLiteral("INTERVAL=%1").arg(rule.Interval);
    if (!rule.Weekdays.isEmpty()) {
        static const char* const codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
        QStringList days;
        // Days run from 1 for Monday to 7 for Sunday, so d - 1 is the place in codes; numbers
        // outside that range are skipped.
        for (int d : rule.Weekdays)
            if (d >= 1 && d <= 7)
                days << QString::fromLatin1(codes[d - 1]);
        parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
    }
    if (rule.Month > 0)
        parts << QStringLiteral("BYMONTH=%1").arg(rule.Month);
    // Tested against 0 rather than for being positive, because negative days count from the end of
    // the month: -1 is the last day.
    if (rule.MonthDay != 0)
        parts << QStringLiteral("BYMONTHDAY=%1").arg(rule.MonthDay);
    // Rule text may not carry both COUNT and UNTIL, so a count takes precedence.
    if (rule.Count > 0)
        parts << QStringLiteral("COUNT=%1").arg(rule.Count);
    else if (rule.Until.isValid())
        // The whole last day counts, in the series' own (floating) time.
        parts << QStringLiteral("UNTIL=") + rule.Until.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
    // A weekly rule with interval 2, weekdays 1 and 3 and count 10 gives
    // FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10.
    return parts.join(QLatin1Char(';')).toLatin1();
}

// Returns an empty string for a rule Parse refuses. FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10
// reads "Every 2 weeks on Monday, Wednesday, 10 times".
QString Describe(const QByteArray& text)
{
    Rule r;
    if (!Parse(text, r))
        return {};
    static const QHash<QString, QPair<QString, QString>> units{{QStringLiteral("DAILY"), {QStringLiteral("Daily"), QStringLiteral("days")}},
                                                              {QStringLiteral("WEEKLY"), {QStringLiteral("Weekly"), QStringLiteral("weeks")}},
                                                              {QStringLiteral("MONTHLY"), {QStringLiteral("Monthly"), QStringLiteral("months")}},
                                                              {QStringLiteral("YEARLY"), {QStringLiteral("Yearly"), QStringLiteral("years")}}};
    const auto unit = units.value(r.Frequency);
    QString out = r.Interval > 1 ? QStringLiteral("Every %1 %2").arg(r.Interval).arg(unit.second) : unit.first;
    if (!r.Weekdays.isEmpty()) {
        QStringList names;
        for (int d : r.Weekdays)
            names << weekdayName(d);
        out += QStringLiteral(" on ") + names.join(QStringLiteral(", "));
    }
    if (r.MonthDay != 0)
        out += QStringLiteral(" on day %1").arg(r.MonthDay);
    if (r.Month > 0)
        out += QStringLiteral(" of ") + QLocale::c().monthName(r.Month, QLocale::LongFormat);
    if (r.Count > 0)
        out += QStringLiteral(", %1 times").arg(r.Count);
    else if (r.Until.isValid())
        out += QStringLiteral(", until ") + r.Until.toString(Qt::ISODate);
    return out;
}

QList<Occurrence> Expand(const QByteArray& ruleText, const QDateTime& seriesStart, qint64 durationMs, const QDateTime& from,
                         const QDateTime& to, int maxCount)
{
    QList<Occurrence> out = ExpandWall(ruleText, seriesStart, durationMs, from, to, maxCount);
    for (Occurrence& o : out) {
        // Start and finish are converted separately, so an event from 22:00 to 06:00 keeps both
        // readings on the night of a clock change, although the time that passes differs.
        o.Start = local(o.Start);
        o.Finish = local(o.Finish);
    }
    return out;
}

QList<Occurrence> ExpandWall(const QByteArray& ruleText, const QDateTime& seriesStart, qint64 durationMs, const QDateTime& from,
                             const QDateTime& to, int maxCount)
{
    QList<Occurrence> out;
    if (!seriesStart.isValid() || !from.isValid() || !to.isValid())
        return out;
    const QDateTime start = wall(seriesStart), wFrom = wall(from), wTo = wall(to);
    // A negative duration counts as an event without length.
    const qint64 length = std::max<qint64>(durationMs, 0);
    icalrecurrencetype rule;
    if (!readRule(ruleText, rule)) {
        const QDateTime finish = start.addMSecs(length);
        if (overlaps(start, finish, wFrom, wTo))
            out.append(Occurrence{0, start, finish});
        return out;
    }
    walk(rule, start, wFrom, length, [&](const QDateTime& s) {
        // Starts arrive in order, so the first one at or after the window's end finishes the
        // search. maxCount limits the occurrences collected, not the ones stepped over before the
        // window.
        if (s >= wTo || out.size() >= maxCount)
            return false;
        const QDateTime finish = s.addMSecs(length);
        if (overlaps(s, finish, wFrom, wTo))
            out.append(Occurrence{int(start.date().daysTo(s.date())), s, finish});
        return true;
    });
    return out;
}

// The reverse of the index given by ExpandWall. In a weekly series on one weekday, index 7 is the
// second occurrence, while index 3 names a day without one and gives an invalid time.
QDateTime OccurrenceStart(const QByteArray& ruleText, const QDateTime& seriesStart, int index)
{
    if (!seriesStart.isValid() || index < 0)
        return {};
    icalrecurrencetype rule;
    if (!readRule(ruleText, rule))
        return index == 0 ? seriesStart : QDateTime();
    const QDateTime start = wall(seriesStart);
    const QDate day = start.date().addDays(index);
    QDateTime found;
    // Begins at midnight of the wanted day with no duration, since only starts are compared. The
    // callback passes over earlier days and stops at the first start on or after the day.
    walk(rule, start, QDateTime(day, QTime(0, 0), Qt::UTC), 0, [&](const QDateTime& s) {
        if (s.date() < day)
            return true;
        if (s.date() == day)
            found = local(s);
        return false;
    });
    return found;
}

// Finds the first occurrence that starts strictly after the given time; one starting at exactly
// that time is passed over. When the series has ended or a date is invalid, a default Occurrence
// comes back.
Occurrence NextAfter(const QByteArray& ruleText, const QDateTime& seriesStart, qint64 durationMs, const QDateTime& after)
{
    if (!seriesStart.isValid() || !after.isValid())
        return {};
    const QDateTime start = wall(seriesStart), wAfter = wall(after);
    const qint64 length = std::max<qint64>(durationMs, 0);
    icalrecurrencetype rule;
    if (!readRule(ruleText, rule))
        return start > wAfter ? Occurrence{0, local(start), local(start.addMSecs(length))} : Occurrence{};
    Occurrence next;
    // The duration passed is 0 because an occurrence already running does not count as next; the
    // real length is used just for the finish time.
    walk(rule, start, wAfter, 0, [&](const QDateTime& s) {
        if (s <= wAfter)
            return true;
        next = Occurrence{int(start.date().daysTo(s.date())), local(s), local(s.addMSecs(length))};
        return false;
    });
    return next;
}

} // namespace PvJRecurrence
