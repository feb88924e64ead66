#pragma once
// The print-queue thread: created running but idle (waiting on its own event); it prints only once
// Ready is set. Stops by flag, wake and join when freed.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TPvJThreadPrint {
public:
    TPvJThreadPrint();
    ~TPvJThreadPrint();
    TPvJThreadPrint(const TPvJThreadPrint&) = delete;
    TPvJThreadPrint& operator=(const TPvJThreadPrint&) = delete;

    std::atomic<bool> Ready{false};

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_terminated = false;
    std::thread m_thread;
};

// Set while the object exists.
extern TPvJThreadPrint* PvJThreadPrint;
