#pragma once
// Events, re-entrant locks, counting semaphores and thread naming.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pv {

enum class WaitResult { Signaled, Timeout };
inline constexpr int kInfinite = -1;

// A manual-reset or auto-reset event.
class Event {
public:
    explicit Event(bool manualReset = true, bool initialState = false)
        : m_manual(manualReset), m_set(initialState)
    {
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Waits up to timeoutMs (kInfinite: no limit). An auto-reset event is reset by the wait it wakes.
    WaitResult waitFor(int timeoutMs = kInfinite);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    const bool m_manual;
    bool m_set;
};

// A re-entrant critical section.
class CriticalSection {
public:
    void enter() { m_mutex.lock(); }
    void leave() { m_mutex.unlock(); }
    bool tryEnter() { return m_mutex.try_lock(); }
    // Lockable, for std::lock_guard and std::unique_lock.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

using Locker = std::lock_guard<CriticalSection>;

// A counting semaphore with a count that can be read (for queues that report their free slots).
class Semaphore {
public:
    explicit Semaphore(int initial, int maximum = 0x7fffffff) : m_count(initial), m_max(maximum) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes one unit; false when none came within timeoutMs.
    bool acquire(int timeoutMs = kInfinite);
    // Returns n units; false (and nothing changed) when that would pass the maximum.
    bool release(int n = 1);
    int available() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count;
    const int m_max;
};

// Names the calling thread (as a debugger and `ps -L` see it; at most 15 bytes are kept).
void setThreadName(const QString& name);
QString currentThreadName();
// The kernel id of the calling thread.
std::uint32_t currentThreadId();

} // namespace pv
