#pragma once
// The scheduled-publishing thread "SchedulerThread": created running but idle; it works only once the
// application controller has set Active. Stops by flag, wake and join when freed.
#include <atomic>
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
