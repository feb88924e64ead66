#include "notes/dmScheduler.h"

#include "platform/data/DataCursor.h"

// Stand-ins until the calendar data lands.
TdmScheduler::TdmScheduler() = default;
TdmScheduler::~TdmScheduler() = default;
void TdmScheduler::LoadEvents(double, double) {}
std::int32_t TdmScheduler::SaveEvent(const TPvJSchedulerEventInfoRec&, bool) { return 0; }
void TdmScheduler::DeleteEvent(std::int32_t, bool) {}
bool TdmScheduler::GetEvent(std::int32_t, TPvJSchedulerEventInfoRec&) { return false; }
std::int32_t TdmScheduler::SaveOccurrence(std::int32_t, std::int32_t, const TPvJSchedulerEventInfoRec&) { return 0; }
std::int32_t TdmScheduler::DeleteOccurrence(std::int32_t, std::int32_t) { return 0; }
TPvJSchedulerOccurrenceArray TdmScheduler::Occurrences(const QDate&, const QDate&) const { return {}; }
QSet<QDate> TdmScheduler::EventDays(const QDate&, const QDate&) const { return {}; }
IPvQjDBTaskScheduler& TdmScheduler::store() { return *Store; }
