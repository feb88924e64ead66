#pragma once
// The scheduled-publishing thread "SchedulerThread": created running but idle; it works only once the
// application controller has set Active. Stops by flag, wake and join when freed.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QList>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

class TPvJScheduler {
public:
    TPvJScheduler();
    ~TPvJScheduler();
    TPvJScheduler(const TPvJScheduler&) = delete;
    TPvJScheduler& operator=(const TPvJScheduler&) = delete;

    // After sign-in: binds the scheduled-job store.
    void LoadScheduledJobs() { ++LoadCount; }
    // Wakes the thread to look for due jobs (ignored while not Active).
    void Wake();

    std::atomic<bool> Active{false};
    int LoadCount = 0;

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_woken = false;
    bool m_terminated = false;
    std::thread m_thread;
};

// Set while the object exists.
extern TPvJScheduler* PvJScheduler;

// One due task handed to the clients (type 0: a job of the job list, TaskId its JobId).
struct TPvJScheduleTaskInfoRec {
    std::int32_t Reserved = 0;
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
    double DateTime = 0;
};
using TPvJScheduleTaskInfoArray = QList<TPvJScheduleTaskInfoRec>;

// A client of the scheduled-publishing thread: the job list registers kind 0. Setting a time adds or
// moves the task's entry in the scheduled-task table (through the job store bound after sign-in); the
// time "not set" removes it. The due-task hand-over comes with the thread's data module; until then the
// entries are written straight to the store.
class TPvJSchedulerClient {
public:
    explicit TPvJSchedulerClient(std::uint16_t kind) : Kind(kind) {}

    void BindStore(pv::IntfPtr<IPvQjDBTaskDBInfo> store) { m_store = std::move(store); }
    // store: keep the entry in the database (entries not stored live only in the thread).
    void SetSchedule(std::int32_t taskId, std::int16_t taskType, bool store, double dateTime);
    void DeleteTask(std::int32_t taskId, std::int16_t taskType);

    const std::uint16_t Kind;
    // The due tasks, called on the scheduler thread.
    std::function<void(const TPvJScheduleTaskInfoArray&)> OnDueTasks;

private:
    pv::IntfPtr<IPvQjDBTaskDBInfo> m_store;
};
