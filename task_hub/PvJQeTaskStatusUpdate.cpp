#include "task_hub/PvJQeTaskStatusUpdate.h"

#include "platform/data/DataCursor.h"

std::recursive_mutex& PvJTaskListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

std::unique_ptr<pv::DataCursor> view(const std::shared_ptr<pv::DataTable>& table, const QString& filter)
{
    auto cursor = std::make_unique<pv::DataCursor>(table);
    if (!filter.isEmpty()) {
        cursor->setFilter(filter);
        cursor->setFiltered(true);
    }
    return cursor;
}

} // namespace

TPvJQeTaskStatusUpdateObserver::TPvJQeTaskStatusUpdateObserver(const std::shared_ptr<pv::DataTable>& taskList)
    : m_all(view(taskList, {})),
      m_pending(view(taskList, QStringLiteral("PQZJNJ_STATUS = 4"))),
      m_failed(view(taskList, QStringLiteral("PQZJNJ_STATUS = 2"))),
      m_inProgress(view(taskList, QStringLiteral("PQZJNJ_STATUS in (1, 8, 7)"))),
      m_scheduled(view(taskList, QStringLiteral("PQZJNJ_STATUS = 5")))
{
}

TPvJQeTaskStatusUpdateObserver::~TPvJQeTaskStatusUpdateObserver() = default;

void TPvJQeTaskStatusUpdateObserver::TaskAdded(const TPvJQeTaskTaskInfoRec& rec)
{
    if (OnTaskAdded)
        OnTaskAdded(rec);
    NotifyCounts();
}

void TPvJQeTaskStatusUpdateObserver::TaskChanged(const TPvJQeTaskTaskInfoRec& rec)
{
    if (OnTaskChanged)
        OnTaskChanged(rec);
    NotifyCounts();
}

void TPvJQeTaskStatusUpdateObserver::TaskRemoved(std::int32_t jobId)
{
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
    m_rec = savedRec;
    m_kind = savedKind;
}

void TPvJQeTaskStatusUpdateSubject::UpdateObserver(TPvJObserver* observer)
{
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
