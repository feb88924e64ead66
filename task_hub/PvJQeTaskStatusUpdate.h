#pragma once
// How views learn what happened to jobs: the job list's status subject announces every added, changed
// and removed job to the attached status observers, on the thread that changed the list (the main
// thread), inside the job-list lock.
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/PvJSubject.h"

#include <functional>
#include <memory>
#include <mutex>

namespace pv {
class DataCursor;
class DataTable;
} // namespace pv

// The one process-wide job-list lock (re-entrant for its owner thread).
std::recursive_mutex& PvJTaskListLock();

// Job counts: all jobs, pending, failed, in progress, scheduled.
struct TPvJQeTaskCountsRec {
    std::int32_t All = 0;
    std::int32_t Pending = 0;
    std::int32_t Failed = 0;
    std::int32_t InProgress = 0;
    std::int32_t Scheduled = 0;
    bool operator==(const TPvJQeTaskCountsRec&) const = default;
};

class TPvJQeTaskStatusUpdateObserver : public TPvJObserver {
public:
    // Views over the job list; the observer reports every job (views filtered per holder come later).
    explicit TPvJQeTaskStatusUpdateObserver(const std::shared_ptr<pv::DataTable>& taskList);
    ~TPvJQeTaskStatusUpdateObserver() override;

    void TaskAdded(const TPvJQeTaskTaskInfoRec& rec);
    // A ping sub-job (type 200) is reported as it comes, with its parent in ParentId.
    void TaskChanged(const TPvJQeTaskTaskInfoRec& rec);
    void TaskRemoved(std::int32_t jobId);
    // The counts of the observer's views: all, pending, failed, in progress (running, pinging,
    // being cancelled), scheduled.
    TPvJQeTaskCountsRec Counts() const;
    void NotifyCounts();

    QString ObserverName;
    std::function<void(std::int32_t jobId)> OnTaskRemoved;
    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnTaskAdded;
    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnTaskChanged;
    std::function<void(const TPvJQeTaskCountsRec&)> OnCountsChanged;
    std::function<void(std::int32_t jobId)> OnRetryRequest;
    std::function<void(std::int32_t jobId)> OnCancelRequest;

private:
    std::unique_ptr<pv::DataCursor> m_all;
    std::unique_ptr<pv::DataCursor> m_pending;
    std::unique_ptr<pv::DataCursor> m_failed;
    std::unique_ptr<pv::DataCursor> m_inProgress;
    std::unique_ptr<pv::DataCursor> m_scheduled;
};

class TPvJQeTaskStatusUpdateSubject : public TPvJSubject {
public:
    enum Kind : std::uint8_t { Added = 0, Changed = 1, Removed = 2 };

    void NotifyAdded(const TPvJQeTaskTaskInfoRec& rec);
    void NotifyChanged(const TPvJQeTaskTaskInfoRec& rec);
    void NotifyRemoved(std::int32_t jobId);

protected:
    void UpdateObserver(TPvJObserver* observer) override;

private:
    void Send(const TPvJQeTaskTaskInfoRec& rec, Kind kind);

    TPvJQeTaskTaskInfoRec m_rec;
    Kind m_kind = Added;
};
