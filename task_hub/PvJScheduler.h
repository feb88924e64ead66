#pragma once
// The scheduled-publishing thread "SchedulerThread". A timer on the main thread wakes it at each whole
// minute once the application controller has set Active; it then hands the due tasks to its clients.
// Created before the database is open; LoadTasks after sign-in.
#include "task_hub/dmScheduledTask.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTimer;
class TPvJSchedulerClient;

class TPvJScheduler {
public:
    TPvJScheduler();
    ~TPvJScheduler();
    TPvJScheduler(const TPvJScheduler&) = delete;
    TPvJScheduler& operator=(const TPvJScheduler&) = delete;

    // After sign-in: the stored tasks, through the main thread's job store (kept for later writes).
    void LoadTasks(IPvQjDBTask* dbTask);
    void LoadTasks(pv::IntfPtr<IPvQjDBTaskDBInfo> store);
    bool TasksLoaded() const { return m_data.HasStore(); }

    void AddClient(TPvJSchedulerClient* client);
    void RemoveClient(TPvJSchedulerClient* client);
    void SetTask(const TPvJScheduledTaskRec& task);
    void DeleteTask(std::int32_t taskId, std::int16_t taskType);
    // Signals the thread unless it is handling a wake-up already (the next minute retries).
    void Wake();

    // The minute timer's tick (main thread): later ticks a minute apart; wakes only while Active.
    void Tick();
    int TimerInterval() const;
    // Milliseconds to the next whole minute, counting whole seconds; 60000 on the minute.
    static int FirstInterval(pv::TDateTime now);

    // "Now" for the timer and the due tasks; an empty function returns to the clock.
    static void SetClock(std::function<pv::TDateTime()> clock);
    static pv::TDateTime Now();
    // Where a failure of the due-task hand-over is shown, on the main thread (queued, never waited for).
    static void SetExceptionHandler(std::function<void(const QString&)> handler);

    const TdmScheduledTask& Data() const { return m_data; }
    // Times the thread was signalled, and wake-ups it has handled (the count has no bound).
    std::uint64_t SignalCount() const { return m_signals; }
    std::uint64_t WakeUpCount() const { return m_wakeUps; }

    // Set by the application controller's start timer: enables the ticks.
    std::atomic<bool> Active{false};

private:
    void Run();
    void HandleWakeUp();
    static void ReportException(const QString& className, const QString& message);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_signalled = false; // the auto-reset wake-up event
    bool m_terminated = false;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_signals{0};
    std::atomic<std::uint64_t> m_wakeUps{0};
    std::mutex m_clientLock;
    std::vector<TPvJSchedulerClient*> m_clients; // not owned
    TdmScheduledTask m_data;
    std::unique_ptr<QTimer> m_timer;
    std::thread m_thread;
};

// Set while the object exists.
extern TPvJScheduler* PvJScheduler;

// A client of the scheduled-publishing thread: the job list registers kind 0. Creating one registers it
// with the scheduler, destroying it removes it. Setting a time adds or moves the task's entry; the time
// "not set" removes it. Without a scheduler that has loaded its tasks, the entries are written straight
// to the store bound here (the scheduler reads them when it loads).
class TPvJSchedulerClient {
public:
    explicit TPvJSchedulerClient(std::uint16_t kind);
    ~TPvJSchedulerClient();
    TPvJSchedulerClient(const TPvJSchedulerClient&) = delete;
    TPvJSchedulerClient& operator=(const TPvJSchedulerClient&) = delete;

    void BindStore(pv::IntfPtr<IPvQjDBTaskDBInfo> store) { m_store = std::move(store); }
    // store: keep the entry in the database (entries not stored live only in the thread).
    void SetSchedule(std::int32_t taskId, std::int16_t taskType, bool store, double dateTime);
    void DeleteTask(std::int32_t taskId, std::int16_t taskType);

    const std::uint16_t Kind;
    // The due tasks, called on the scheduler thread.
    std::function<void(const TPvJScheduleTaskInfoArray&)> OnDueTasks;

private:
    friend class TPvJScheduler;
    TPvJScheduler* LoadedScheduler() const;

    pv::IntfPtr<IPvQjDBTaskDBInfo> m_store;
    TPvJScheduler* m_registered = nullptr;
};
