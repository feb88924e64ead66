#include "notes/PvJEventRecurrence.h"

// Stand-ins until the recurrence lands.
namespace PvJRecurrence {
bool Parse(const QByteArray&, Rule&) { return false; }
QByteArray Format(const Rule&) { return {}; }
QString Describe(const QByteArray&) { return {}; }
QList<Occurrence> Expand(const QByteArray&, const QDateTime&, qint64, const QDateTime&, const QDateTime&, int) { return {}; }
QDateTime OccurrenceStart(const QByteArray&, const QDateTime&, int) { return {}; }
Occurrence NextAfter(const QByteArray&, const QDateTime&, qint64, const QDateTime&) { return {}; }
} // namespace PvJRecurrence
