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
    // Views over the job list; every job is reported until a source filter is set.
    explicit TPvJQeTaskStatusUpdateObserver(const std::shared_ptr<pv::DataTable>& taskList);
    ~TPvJQeTaskStatusUpdateObserver() override;

    // Kind 0: every job; 1: the post and page jobs (100 to 105) and ping jobs of the source; 3: the
    // microblog jobs (300, 301) of the source; any other kind keeps the filter.
    void SetSourceFilter(std::int32_t sourceId, int kind);
    // Whether the job is one this observer reports (always when not filtered).
    bool IsWatched(std::int32_t jobId) const;

    void TaskAdded(const TPvJQeTaskTaskInfoRec& rec);
    // A ping sub-job (type 200) is reported to the watchers of its parent (ParentId).
    void TaskChanged(const TPvJQeTaskTaskInfoRec& rec);
    // A filtered observer no longer finds a removed job: only unfiltered ones report removals.
    void TaskRemoved(std::int32_t jobId);
    // The counts of the observer's views: all, pending, failed, in progress (running, pinging,
    // being cancelled), scheduled.
    TPvJQeTaskCountsRec Counts() const;
    void NotifyCounts();

    // The watched job of a source and target; 0 when none.
    std::int32_t FindJob(std::int32_t sourceId, std::int32_t targetId) const;
    // Asks the job list to cancel the watched job of the source and target; false when there is none.
    bool CancelTask(std::int32_t sourceId, std::int32_t targetId);
    // Asks the job list to resume the watched job of the source and target, when there is one.
    void RetryTask(std::int32_t sourceId, std::int32_t targetId);

    QString ObserverName;
    bool Filtered = false;
    std::function<void(std::int32_t jobId)> OnTaskRemoved;
    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnTaskAdded;
    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnTaskChanged;
    std::function<void(const TPvJQeTaskCountsRec&)> OnCountsChanged;
    std::function<void(std::int32_t jobId)> OnRetryRequest;
    std::function<void(std::int32_t jobId)> OnCancelRequest;

private:
    void BuildStatusViews();

    std::unique_ptr<pv::DataCursor> m_watched;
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
