#pragma once
// Runs long maintenance commands on the stored microblog messages of one account away from the
// main thread, one request at a time, on a database-task instance of its own. Its only command in
// use is 1: purge a list kind of the archive. Busy and the callbacks live on the main thread.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

struct TPvJMicroblogStatusRequestRec {
    std::uint16_t Command = 0; // 0 none, 1 purge the archive
    std::int32_t AccountId = 0;
    std::uint8_t Arg1 = 0;
    std::uint8_t Arg2 = 0; // purge: the list kind
};

namespace PvMicroblogStatusCommand {
inline constexpr std::uint16_t PurgeArchive = 1;
}

class TPvJMicroblogStatusManagementThread {
public:
    static constexpr const char* kThreadName = "Microblog Status Management";

    // Binds and signs in a database-task instance of its own with the session's token; starts at once.
    explicit TPvJMicroblogStatusManagementThread(const TPvQjDBAuthenticateToken& token);
    // Works on the given store (one no other thread uses).
    explicit TPvJMicroblogStatusManagementThread(pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store);
    // A running command is waited for; its completion is still reported. A pending one is dropped.
    ~TPvJMicroblogStatusManagementThread();
    TPvJMicroblogStatusManagementThread(const TPvJMicroblogStatusManagementThread&) = delete;
    TPvJMicroblogStatusManagementThread& operator=(const TPvJMicroblogStatusManagementThread&) = delete;

    // Accepted (true) only while no command is pending or running.
    bool Request(std::uint16_t command, std::int32_t accountId, std::uint8_t arg1, std::uint8_t arg2);
    bool Busy() const { return m_busy; }
    bool IsBusyFor(std::int32_t accountId) const;
    // The running (or last) request.
    TPvJMicroblogStatusRequestRec CurrentRequest() const { return m_current; }

    // Main thread.
    std::function<void()> OnStart;
    std::function<void(const TPvJMicroblogStatusRequestRec& request, const TPvQjExecResultRec& result)> OnFinish;
    // Worker thread, just before the store runs a command (diagnostics).
    std::function<void(const TPvJMicroblogStatusRequestRec& request)> OnCommandRunning;

private:
    void start();
    void run();
    // Runs f on the main thread and waits for it.
    void synchronize(std::function<void()> f);
    // Main thread: runs the synchronized call waiting, when there is one.
    void serveSynchronized();

    pv::IntfPtr<IPvQjDBTask> m_db;
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> m_store;
    std::unique_ptr<QObject> m_main; // lives on the main thread: synchronized calls are queued to it

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    TPvJMicroblogStatusRequestRec m_request; // under m_lock
    bool m_signalled = false;                // the auto-reset event
    bool m_terminated = false;
    bool m_workerDone = false;
    std::function<void()> m_sync; // the worker's synchronized call waiting to run
    bool m_syncDone = false;

    bool m_busy = false;                     // main thread only
    TPvJMicroblogStatusRequestRec m_current; // main thread only
    std::thread m_thread;
};
