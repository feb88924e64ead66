/*
 * Tells job-list views which jobs were added, changed or removed, and how many jobs stand in which
 * state. The subject parks an announcement's record and kind in members, from which UpdateObserver
 * passes them to a status observer; the observer drops jobs outside its source filter, raises its
 * event, then sends fresh counts. The counts come from cursors over one job table, whose filters
 * derive from m_watched.
 */
#include "task_hub/PvJQeTaskStatusUpdate.h"

#include "platform/Format.h"
#include "platform/data/DataCursor.h"

// Re-entrant because Send holds it while observers call IsWatched and Counts, which take it again
// on the same thread; a plain mutex would deadlock there.
std::recursive_mutex& PvJTaskListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

constexpr std::uint16_t kTypePing = 200;

std::unique_ptr<pv::DataCursor> view(const std::shared_ptr<pv::DataTable>& table)
{
    return std::make_unique<pv::DataCursor>(table);
}

// An empty text also switches filtering off, so the cursor shows the whole table.
void setViewFilter(pv::DataCursor& cursor, const QString& filter)
{
    cursor.setFilter(filter);
    cursor.setFiltered(!filter.isEmpty());
}

} // namespace

TPvJQeTaskStatusUpdateObserver::TPvJQeTaskStatusUpdateObserver(const std::shared_ptr<pv::DataTable>& taskList)
    : m_watched(view(taskList)), m_all(view(taskList)), m_pending(view(taskList)), m_failed(view(taskList)),
      m_inProgress(view(taskList)), m_scheduled(view(taskList))
{
    BuildStatusViews();
}

TPvJQeTaskStatusUpdateObserver::~TPvJQeTaskStatusUpdateObserver() = default;

// Must run after a change of the m_watched filter, or the counts would describe the old selection.
// The status test is appended without brackets around the first part: for source 7 and kind 3 the
// failed view reads "(PQZJNJ_SOURCE_ID = 7) and ((PQZJNJ_TYPE >= 300) and (PQZJNJ_TYPE <= 301))
// and PQZJNJ_STATUS = 2". A filter with a top-level "or" would need brackets of its own.
void TPvJQeTaskStatusUpdateObserver::BuildStatusViews()
{
    const QString watched = m_watched->filter();
    const QString prefix = watched.isEmpty() ? QString() : watched + QStringLiteral(" and ");
    setViewFilter(*m_all, watched);
    // A job in a state that none of these filters names counts only in m_all, so the parts need
    // not add up to it.
    setViewFilter(*m_inProgress, prefix + pv::Format(QStringLiteral("PQZJNJ_STATUS in (%d, %d, %d)"), 1, 8, 7));
    setViewFilter(*m_failed, prefix + pv::Format(QStringLiteral("PQZJNJ_STATUS = %d"), 2));
    setViewFilter(*m_scheduled, prefix + pv::Format(QStringLiteral("PQZJNJ_STATUS = %d"), 5));
    setViewFilter(*m_pending, prefix + pv::Format(QStringLiteral("PQZJNJ_STATUS = %d"), 4));
}

void TPvJQeTaskStatusUpdateObserver::SetSourceFilter(std::int32_t sourceId, int kind)
{
    std::lock_guard lock(PvJTaskListLock());
    switch (kind) {
    case 0:
        setViewFilter(*m_watched, QString());
        Filtered = false;
        break;
    case 1:
        setViewFilter(*m_watched, pv::Format(QStringLiteral("(PQZJNJ_SOURCE_ID = %d) and (((PQZJNJ_TYPE >= %d) and (PQZJNJ_TYPE <= %d)) "
                                                            "or (PQZJNJ_TYPE = %d))"),
                                             sourceId, 100, 105, 200));
        Filtered = true;
        break;
    case 3:
        setViewFilter(*m_watched, pv::Format(QStringLiteral("(PQZJNJ_SOURCE_ID = %d) and ((PQZJNJ_TYPE >= %d) and (PQZJNJ_TYPE <= %d))"),
                                             sourceId, 300, 301));
        Filtered = true;
        break;
    default:
        break;
    }
    BuildStatusViews();
}

bool TPvJQeTaskStatusUpdateObserver::IsWatched(std::int32_t jobId) const
{
    std::lock_guard lock(PvJTaskListLock());
    if (!Filtered)
        return true;
    // The result is a position in the filtered view, negative when the job is not in it, so an
    // added job must be in the table before it is announced.
    return m_watched->find(QStringLiteral("PQZJNJ_ID"), {pv::DataValue(static_cast<long long>(jobId))}) >= 0;
}

void TPvJQeTaskStatusUpdateObserver::TaskAdded(const TPvJQeTaskTaskInfoRec& rec)
{
    if (!IsWatched(rec.JobId))
        return;
    if (OnTaskAdded)
        OnTaskAdded(rec);
    NotifyCounts();
}

void TPvJQeTaskStatusUpdateObserver::TaskChanged(const TPvJQeTaskTaskInfoRec& rec)
{
    // Ping sub-jobs live nested in their job's row: the parent decides.
    const bool watched = IsWatched(rec.JobId) || (rec.TaskType == kTypePing && IsWatched(rec.ParentId));
    if (!watched)
        return;
    if (OnTaskChanged)
        OnTaskChanged(rec);
    NotifyCounts();
}

void TPvJQeTaskStatusUpdateObserver::TaskRemoved(std::int32_t jobId)
{
    if (!IsWatched(jobId))
        return;
    if (OnTaskRemoved)
        OnTaskRemoved(jobId);
    NotifyCounts();
}

TPvJQeTaskCountsRec TPvJQeTaskStatusUpdateObserver::Counts() const
{
    std::lock_guard lock(PvJTaskListLock());
    return {m_all->recordCount(), m_pending->recordCount(), m_failed->recordCount(), m_inProgress->recordCount(),
            m_scheduled->recordCount()};
}

void TPvJQeTaskStatusUpdateObserver::NotifyCounts()
{
    if (OnCountsChanged)
        OnCountsChanged(Counts());
}

std::int32_t TPvJQeTaskStatusUpdateObserver::FindJob(std::int32_t sourceId, std::int32_t targetId) const
{
    std::lock_guard lock(PvJTaskListLock());
    const int position = m_watched->find(QStringLiteral("PQZJNJ_SOURCE_ID;PQZJNJ_TARGET_ID"),
                                         {pv::DataValue(static_cast<long long>(sourceId)), pv::DataValue(static_cast<long long>(targetId))});
    if (position < 0)
        return 0;
    // The position belongs to the view as it stands now, so the id is read under the same lock as
    // the search.
    return std::int32_t(m_watched->valueAt(position, m_watched->fieldIndex(QStringLiteral("PQZJNJ_ID"))).toInt());
}

bool TPvJQeTaskStatusUpdateObserver::CancelTask(std::int32_t sourceId, std::int32_t targetId)
{
    if (!OnCancelRequest)
        return false;
    const std::int32_t jobId = FindJob(sourceId, targetId);
    if (jobId == 0)
        return false;
    // The true that follows means the request was handed on, not that the job has stopped.
    OnCancelRequest(jobId);
    return true;
}

void TPvJQeTaskStatusUpdateObserver::RetryTask(std::int32_t sourceId, std::int32_t targetId)
{
    if (!OnRetryRequest)
        return;
    if (const std::int32_t jobId = FindJob(sourceId, targetId))
        OnRetryRequest(jobId);
}

void TPvJQeTaskStatusUpdateSubject::NotifyAdded(const TPvJQeTaskTaskInfoRec& rec)
{
    Send(rec, Added);
}

void TPvJQeTaskStatusUpdateSubject::NotifyChanged(const TPvJQeTaskTaskInfoRec& rec)
{
    Send(rec, Changed);
}

void TPvJQeTaskStatusUpdateSubject::NotifyRemoved(std::int32_t jobId)
{
    // Only the id is filled in, because the removal path reads nothing else.
    TPvJQeTaskTaskInfoRec rec;
    rec.JobId = jobId;
    Send(rec, Removed);
}

void TPvJQeTaskStatusUpdateSubject::Send(const TPvJQeTaskTaskInfoRec& rec, Kind kind)
{
    std::lock_guard lock(PvJTaskListLock());
    // An observer's event may announce again (a nested change): each round keeps its own record.
    const TPvJQeTaskTaskInfoRec savedRec = m_rec;
    const Kind savedKind = m_kind;
    m_rec = rec;
    m_kind = kind;
    Notify();
    // If the event for job 5 announces job 9, the inner round puts job 5 back here, so observers
    // still to be told in the outer round get job 5 and not job 9.
    m_rec = savedRec;
    m_kind = savedKind;
}

void TPvJQeTaskStatusUpdateSubject::UpdateObserver(TPvJObserver* observer)
{
    // Observers of another type are passed over.
    auto* status = dynamic_cast<TPvJQeTaskStatusUpdateObserver*>(observer);
    if (!status)
        return;
    // Copies: the observer's event may start another announcement.
    const TPvJQeTaskTaskInfoRec rec = m_rec;
    switch (m_kind) {
    case Added:
        status->TaskAdded(rec);
        break;
    case Changed:
        status->TaskChanged(rec);
        break;
    case Removed:
        status->TaskRemoved(rec.JobId);
        break;
    }
}
