#pragma once
// Series rules of the organizer: RFC 5545 RRULE text, read and expanded with libical. A series keeps
// its local wall time across daylight-saving changes.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace PvJRecurrence {

// The parts of a rule the event dialogs edit. Frequency: "DAILY", "WEEKLY", "MONTHLY", "YEARLY".
struct Rule {
    QString Frequency = QStringLiteral("WEEKLY");
    int Interval = 1;
    // Weekdays 1 (Monday) to 7 (Sunday), for weekly rules.
    QList<int> Weekdays;
    // Day of the month (monthly and yearly rules; 0: the start's day).
    int MonthDay = 0;
    // Month (yearly rules; 0: the start's month).
    int Month = 0;
    // End: a count of occurrences (0: none) or a last day (invalid: none); neither: no end.
    int Count = 0;
    QDate Until;
};

// False (and out untouched) when the text is not a rule libical reads, or repeats more often than
// daily (such a rule is kept as stored and shows its first occurrence alone).
bool Parse(const QByteArray& text, Rule& out);
QByteArray Format(const Rule& rule);
// "Weekly on Monday, 10 times" and the like; empty for an unreadable rule.
QString Describe(const QByteArray& text);

struct Occurrence {
    // Days from the series' first day to this occurrence's (0 for the first): a rule repeats by
    // whole days or longer, so the day names the occurrence even when the rule changes its count.
    int Index = 0;
    QDateTime Start;
    QDateTime Finish;
};

// The occurrences of the series (first start seriesStart, each lasting durationMs) that overlap
// [from, to), in order. Only that range is walked; at most maxCount are returned. An unreadable rule
// gives the first occurrence alone when it overlaps.
QList<Occurrence> Expand(const QByteArray& rule, const QDateTime& seriesStart, qint64 durationMs, const QDateTime& from,
                         const QDateTime& to, int maxCount = 100000);
// The same as clock readings without a zone (Qt::UTC spec): the views and the navigator take their
// days and times from these without a local time conversion per occurrence.
QList<Occurrence> ExpandWall(const QByteArray& rule, const QDateTime& seriesStart, qint64 durationMs, const QDateTime& from,
                             const QDateTime& to, int maxCount = 100000);
// The start of the occurrence with that index (invalid when the series has no such occurrence).
QDateTime OccurrenceStart(const QByteArray& rule, const QDateTime& seriesStart, int index);
// The first occurrence that starts after the instant (invalid when none).
Occurrence NextAfter(const QByteArray& rule, const QDateTime& seriesStart, qint64 durationMs, const QDateTime& after);

} // namespace PvJRecurrence
