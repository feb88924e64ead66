#pragma once
// The job list of the network task hub: every network job while it waits, runs, fails or is
// scheduled. Jobs live in an in-memory table (one row per top-level job, ping sub-jobs nested in their
// job's row), are kept in the job store between sessions and announced to status observers.
// Operations run on the main thread under the job-list lock; a worker reaches UpdateTaskStatus
// through message 3428 of the list's window.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJPublishRequest.h"
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/PvQjDataClasses.h"
#include "task_hub/PvJQeTaskStatusUpdate.h"
#include "task_hub/PvJTaskManagerDisplayDataController.h"
#include "task_hub/PvJScheduler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace pv {
class DataCursor;
class DataRecord;
class DataTable;
class MessageWindow;
} // namespace pv

// What a job is started with (message 3429): the blog list it goes to with its selected storage, the
// publishing information of the storage's blog list, and the microblog account (TargetId only).
struct TPvJStartTaskInfoRec {
    TPvJPublishTargetInfoRec BlogTarget;
    TPvJPublishBlogListInfoRec BlogListInfo;
    TPvJPublishTargetInfoRec MicroBlogTarget;
};

class TdmQeTaskTaskMaintenance {
public:
    // Message of the list's window: wParam unused, payload the job record; runs UpdateTaskStatus.
    static constexpr int kMsgUpdateTaskStatus = 3428;
    // Payload a TPvJStartJob: the job is started on the main thread.
    static constexpr int kMsgStartTask = 3429;
    // Payload a text: raised on the main thread (reported by the window).
    static constexpr int kMsgRaise = 3432;
    // The scheduler's due jobs wait in the due list: started on the main thread.
    static constexpr int kMsgResumeScheduled = 3450;
    // A message about jobs lists at most this many of them (the whole list goes to the log).
    static constexpr int kDumpLimit = 50;

    struct TPvJStartJob {
        TPvJQeTaskTaskInfoRec Job;
        TPvJStartTaskInfoRec Info;
    };

    // Answers the account of a job's target: blog jobs (100 to 110) the blog list's account, microblog
    // jobs (300, 301) the microblog account. False when none is known.
    using AccountLookup = std::function<bool(std::uint16_t taskType, std::int32_t targetId, std::int32_t& accountId, QString& accountName)>;
    // The shown ping services when pinging after publishing is on; empty when it is off.
    using PingServiceList = std::function<TPvJPingProviderInfoArray()>;
    // The publishing information of a blog list (left as it is when the blog list is unknown).
    using PublishBlogListInfoLookup = std::function<void(std::int32_t blogListId, TPvJPublishBlogListInfoRec& info)>;
    // Asked before listed jobs start again (targets, blog-list infos, the jobs' articles); false starts none.
    using ConfirmRepublishHandler =
        std::function<bool(TPvJPublishTargetInfoArray& targets, TPvJPublishBlogListInfoArray& blogListInfos, const QList<std::int32_t>& articleIds)>;

    TdmQeTaskTaskMaintenance();
    ~TdmQeTaskTaskMaintenance();
    TdmQeTaskTaskMaintenance(const TdmQeTaskTaskMaintenance&) = delete;
    TdmQeTaskTaskMaintenance& operator=(const TdmQeTaskTaskMaintenance&) = delete;

    // Once after sign-in: binds the job store of the program's database-task instance and lists the
    // stored jobs (running ones come back pending, scheduled ones with their schedule time; pinging
    // jobs, unscheduled microblog jobs and microblog deletions are dropped from the store). A job
    // stored Scheduled without its schedule entry was handed over already and counts as running; one
    // stored Aborting was cancelled and leaves with its entry. Each listed job gets a service task id
    // of its own (below 0) until a start gives it the service's.
    void LoadTasks(const pv::IntfPtr<IPvQjDBTask>& dbTask);
    bool Loaded() const { return bool(m_store); }

    // Adds a job (stored, with ping sub-jobs for posts and pages) or, when its (type, reference id) is
    // listed, refreshes that job. The record comes back with its JobId (and the listed TaskId).
    void AddTask(TPvJQeTaskTaskInfoRec& rec);
    // Stores and lists the record's new status; success without sub-jobs, ping completion and abort
    // remove the job, a failed microblog job too.
    bool UpdateTaskStatus(const TPvJQeTaskTaskInfoRec& rec);
    // By service task id and type; false when no such job is listed (no error).
    bool SetTaskStatusByTaskId(std::int32_t taskId, std::uint16_t taskType, const QString& reason, std::int32_t& referenceId,
                               std::uint8_t status);
    // Rewrites the listed job of the record's JobId; runs inside the caller's lock.
    void UpdateTaskData(TPvJQeTaskTaskInfoRec& rec);

    // A running job turns Aborting (stored) and the hub is asked to stop its service task; any other
    // job is announced Canceled and leaves the list with its schedule. rec is the listed job's record.
    void CancelTask(TPvJQeTaskTaskInfoRec& rec);
    void CancelTaskById(std::int32_t jobId);
    void CancelTaskByReference(std::uint16_t taskType, std::int32_t referenceId);

    bool DeleteTask(std::int32_t jobId, bool removeSchedule);
    bool DeleteTaskByTaskId(std::int32_t taskId, std::uint16_t taskType, bool removeSchedule, std::int32_t& referenceId);
    bool DeleteTaskByReference(std::uint16_t taskType, std::int32_t referenceId, bool removeSchedule);
    // Removes the post and page jobs (100 to 105) of an article.
    void DeleteTasksOfSource(std::int32_t sourceId);
    // Removes every job of a target.
    void DeleteTasksOfTarget(std::int32_t targetId);

    // A ping of the job (source, blog list) to one ping service finished: the sub-job is announced with
    // the status and leaves the list. False when no such job is listed.
    bool PingSubTaskDone(std::int32_t sourceId, std::int32_t blogListId, const TPvJErrorInfoRec& error, std::uint8_t status,
                         std::int32_t pingServiceId);

    // Getters: the record of one listed job (its data object stays the row's). A missing job raises,
    // GetTaskByJobId with noRaise answers false instead.
    bool GetTaskByJobId(std::int32_t jobId, TPvJQeTaskTaskInfoRec& rec, bool noRaise = false);
    bool GetTaskByTaskId(std::int32_t taskId, TPvJQeTaskTaskInfoRec& rec);
    bool GetTaskByTaskIdAndType(std::int32_t taskId, std::uint16_t taskType, TPvJQeTaskTaskInfoRec& rec);
    bool GetTaskByReference(std::uint16_t taskType, std::int32_t referenceId, TPvJQeTaskTaskInfoRec& rec);
    // Appends the ping services of the job's ping sub-jobs; nothing when no such job is listed.
    void GetPingSubTasksByReference(std::uint16_t taskType, std::int32_t referenceId, TPvJPingProviderInfoArray& list);

    void GetTaskCounts(TPvJQeTaskCountsRec& counts);
    // The listed top-level blog and comment jobs that wait: neither succeeded nor scheduled.
    int GetWaitingTaskCount();
    bool HasBlogTaskInProgress(std::int32_t sourceId);
    // A post, page or delete job of the entry on the blog list is at the blog service (running or
    // being cancelled).
    bool HasBlogTaskInProgress(std::int32_t sourceId, std::int32_t targetId);
    // 1 posts and pages, 2 comments, 3 microblog, 0 anything else.
    static int GetTaskCategory(std::uint16_t taskType);
    void AccountRenamed(std::int32_t accountId, const QString& name);
    // "[Deleted Tasks]:" and the last 50 removals of this session; empty before the first.
    QString GetDeletedTasksText() const;

    // Starts the listed jobs again (running and scheduled ones are skipped) after the publish controller
    // confirmed; each goes to OnStartTask on the main thread through message 3429.
    void ResumeTasks(const QList<std::int32_t>& jobIds);
    void ResumeTask(std::int32_t jobId);
    // Resumes every listed job whose category (1 posts, 2 comments, 3 microblog) is not in the set.
    void ResumeTasksExceptCategories(const std::set<int>& categories);
    // The scheduler's due jobs (scheduler thread): their ids wait in the due list and message 3450
    // starts them on the main thread (the list's table is main-thread only).
    void ScheduledTasksDue(const TPvJScheduleTaskInfoArray& tasks);
    // Main thread: starts the due jobs of the due list; a job no longer listed loses its schedule.
    void ResumeScheduledTasks();
    // The blog list as a publish target: its name, publishing time and selected storage.
    void GetPublishTarget(std::int32_t blogListId, TPvJPublishTargetInfoRec& target);
    // OnStartTask with the record, then the listed job announced In Progress (the record takes the
    // listed job's fields). A start that raises leaves the job Failed, stored with the reason, and goes
    // to OnStartFailed; nothing is raised to the caller.
    void StartTask(TPvJQeTaskTaskInfoRec& rec);
    // Set while a listed publish job runs again: when the job its request adds is another (a new
    // post that reached the blog comes back as an edit), the retried job leaves in its favour.
    // The next AddTask clears it.
    void SetRetriedJob(std::int32_t jobId) { m_retriedJobId = jobId; }
    // UpdateTaskStatus for a status that ends the job (success, ping completion, abort): the stored
    // job is deleted first, in one step.
    bool EndTask(const TPvJQeTaskTaskInfoRec& rec);

    // Observers get every announcement of the subject; free them before the list.
    TPvJQeTaskStatusUpdateObserver* CreateStatusObserver();
    void FreeStatusObserver(TPvJQeTaskStatusUpdateObserver* observer);

    void SetAccountLookup(AccountLookup lookup) { m_accountLookup = std::move(lookup); }
    void SetPingServiceList(PingServiceList list) { m_pingServices = std::move(list); }
    void SetPublishBlogListInfoLookup(PublishBlogListInfoLookup lookup) { m_blogListInfo = std::move(lookup); }
    // Unset: every confirmation answers yes.
    void SetConfirmRepublish(ConfirmRepublishHandler confirm) { m_confirmRepublish = std::move(confirm); }
    // Where a worker sends message 3428.
    pv::MessageWindow& Window() { return *m_window; }
    // The list's client of the scheduled-publishing thread (due jobs arrive through its OnDueTasks).
    TPvJSchedulerClient& SchedulerClient() { return m_scheduler; }

    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnStartTask;
    // A start that raised: the job as listed after it was marked Failed (or as it was started when it
    // is no longer listed) and the reason. Main thread.
    std::function<void(const TPvJQeTaskTaskInfoRec&, const QString& reason)> OnStartFailed;
    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnCancelTask;
    std::function<void(const TPvJQeTaskCountsRec&)> OnTaskCountsChanged;
    // A status job (300, neither scheduled nor ended) LoadTasks dropped: it was under way when the program ended.
    // Called after the load with the stored job and its data.
    std::function<void(const TPvJQeTaskTaskInfoRec&)> OnDroppedStatusJob;

    // The table behind the list, for views.
    const std::shared_ptr<pv::DataTable>& TaskList() const { return m_table; }

    // Task-manager views: cancel and resume requests come back to this list; free them before it.
    TPvJTaskManagerDisplayDataController* CreateDisplayController();
    void FreeDisplayController(TPvJTaskManagerDisplayDataController* controller);

private:
    enum CallerId { ByTaskId = 1, ByJobId = 2, OfSource = 3, ByReference = 4, OfTarget = 6, Current = 7 };

    void AppendTaskRow(TPvJQeTaskTaskInfoRec& rec, bool loading);
    void AddTaskData(TPvJQeTaskTaskInfoRec& rec, bool topLevel, bool persistent);
    void AddPingSubTasks(TPvJQeTaskTaskInfoRec& rec);
    void DeleteChildTasks(std::int32_t jobId);
    void DeleteCurrentTask(bool removeSchedule);
    void NotifyCountsChanged();
    void FillRecord(TPvJQeTaskTaskInfoRec& rec);
    bool GetLocated(const QString& fields, const std::vector<std::int64_t>& values, const QString& notFound, TPvJQeTaskTaskInfoRec& rec,
                    bool noRaise);
    std::shared_ptr<TPvJQeTaskSpecializeDataInfo> RowObject() const;
    void Retire(std::shared_ptr<TPvJQeTaskSpecializeDataInfo> data);
    void DeleteStoredJob(std::int32_t referenceId, std::uint16_t taskType);
    void RemoveLocated(CallerId caller, bool removeSchedule, std::int32_t* referenceId);
    void RemoveRows(const std::function<bool(const pv::DataRecord&)>& match, CallerId caller);
    void AppendPingList(TPvJPingProviderInfoArray& list);
    void WriteAccount(std::uint16_t taskType, std::int32_t targetId);
    void LogRemoval(std::int32_t jobId, std::int32_t taskId, std::int32_t taskType, CallerId caller);
    [[noreturn]] void RaiseNotFound(const QString& text) const;
    QString TaskDump(int limit = -1) const;
    QString DumpForMessage() const;
    // The blog-list info of a storage kept on another blog list: from the collected ones, else asked
    // of the blog-list lookup (and then collected). stage follows the lookup for error texts.
    TPvJPublishBlogListInfoRec StorageBlogListInfo(std::int32_t blogListId, TPvJPublishBlogListInfoArray& infos, int& stage);
    void SendStart(const TPvJQeTaskTaskInfoRec& rec, const TPvJStartTaskInfoRec& info);
    void StartJob(TPvJStartJob& start);
    void StoreFailed(const TPvQjExecResultRec& result, const char* operation) const;
    void StartFailed(TPvJQeTaskTaskInfoRec& rec, bool listed, const QString& reason);
    // The filtered observers that watch the job: they recount once it has left.
    std::vector<TPvJQeTaskStatusUpdateObserver*> FilteredWatchers(std::int32_t jobId) const;
    void AnnounceRemoval(std::int32_t jobId, const std::vector<TPvJQeTaskStatusUpdateObserver*>& watchers);
    QString DataText(const TPvJQeTaskTaskInfoRec& rec);
    bool Locate(const QString& fields, const std::vector<std::int64_t>& values);
    std::int32_t NextTemporaryId();
    bool LocatePingingTask(std::int32_t sourceId, std::int32_t blogListId, std::int32_t pingServiceId);
    void TakeBackRetriedTask(const TPvJQeTaskTaskInfoRec& rec);

    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_cds;          // cdsTaskList
    std::unique_ptr<pv::DataCursor> m_display;      // cdsTaskListDisplay
    std::unique_ptr<pv::DataCursor> m_inProgress;   // cdsInProgressTask
    std::unique_ptr<pv::DataCursor> m_fail;         // cdsFailTask
    std::unique_ptr<pv::DataCursor> m_scheduled;    // cdsScheduledTask
    std::unique_ptr<pv::DataCursor> m_unScheduled;  // cdsUnScheduledTask
    std::unique_ptr<pv::DataCursor> m_pending;      // cdsPendingTask
    pv::IntfPtr<IPvQjDBTaskDBInfo> m_store;
    std::unique_ptr<pv::MessageWindow> m_window;
    TPvJQeTaskStatusUpdateSubject m_subject;
    std::vector<std::unique_ptr<TPvJQeTaskStatusUpdateObserver>> m_observers;
    // Due job ids handed over by the scheduler thread; the only state it touches (declared before
    // the client, so they outlive its unregistering).
    std::mutex m_dueLock;
    QList<std::int32_t> m_dueIds;
    TPvJSchedulerClient m_scheduler{0};
    AccountLookup m_accountLookup;
    PingServiceList m_pingServices;
    QString m_deletedTasks;
    PublishBlogListInfoLookup m_blogListInfo;
    ConfirmRepublishHandler m_confirmRepublish;
    // Collected while the due jobs start.
    TPvJPublishTargetInfoArray m_blogTargets;
    TPvJPublishBlogListInfoArray m_blogListInfos;
    TPvJPublishTargetInfoArray m_microBlogTargets;
    // Data objects of rows that left the list, freed when the event loop next turns.
    using RetiredList = std::vector<std::shared_ptr<TPvJQeTaskSpecializeDataInfo>>;
    std::shared_ptr<RetiredList> m_retired = std::make_shared<RetiredList>();
    // Data objects made for announcements of failed pings: kept for the list's life.
    std::vector<std::unique_ptr<TPvJQeTaskSpecializeDataInfo>> m_pingErrors;
    std::vector<std::unique_ptr<TPvJTaskManagerDisplayDataController>> m_displayControllers;
    std::int32_t m_retriedJobId = 0;
};
