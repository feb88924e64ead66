#pragma once
// The print-queue thread: serves its own queue from creation. Each entry is loaded on this thread
// and printed on the main thread through the message window's send; a failed entry is reported by
// name and the rest of the batch prints; a batch is deleted at its end. Stopping drops the send, so
// the destructor never waits on a worker that waits on the main thread.
#include "editor/PvJPrintOptionRec.h"
#include "editor_window/dmPrintTask.h"
#include "foundation/PvLkTypeSubSystem.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pv {
class Event;
class MessageWindow;
}

// What the print thread needs of the article task.
class IPvJPrintArticleTask {
public:
    virtual ~IPvJPrintArticleTask() = default;
    // On the print thread; throws when the entry cannot be had.
    virtual void Load(std::int32_t articleId) = 0;
    // On the main thread: prints the loaded entry (its own title and date replace the options'),
    // returns the pages printed; throws when printing fails.
    virtual std::int32_t PrintArticle(const TPvJPrintOptionRec& options) = 0;
    // On the print thread as it ends: what belongs to that thread goes now.
    virtual void ThreadEnding() {}
};

struct TPvJPrintFailureRec {
    std::int32_t ArticleId = 0;
    QString Title;
    QString Message;
};

class TPvJThreadPrint {
public:
    // On the main thread, which must run an event loop.
    TPvJThreadPrint();
    ~TPvJThreadPrint();
    TPvJThreadPrint(const TPvJThreadPrint&) = delete;
    TPvJThreadPrint& operator=(const TPvJThreadPrint&) = delete;

    // Kept for the start-up code; the queue is served whether it is set or not.
    std::atomic<bool> Ready{false};

    void SetArticleTask(std::shared_ptr<IPvJPrintArticleTask> task);
    // Main thread: queues one batch and wakes the thread. Without a task handed over, the first
    // batch of a database session opens the task that reads that database.
    void AddBatch(const TPvJArticleTitleInfoArray& titles, const TPvJPrintOptionRec& options);
    void Signal();
    // Called on the main thread for each entry that failed (default: a warning in the log).
    void SetOnPrintFailed(std::function<void(const TPvJPrintFailureRec&)> handler);

    bool IsBusy() const { return m_busy.load(); }
    // True while anything is queued or being printed.
    bool IsWorking();
    int GetQueuedTaskCount() const { return m_queue.GetQueuedTaskCount(); }

private:
    void Execute();
    void DrainQueue();
    // Main thread: prints the active entry; false when it failed (reported).
    bool PrintCurrentArticle();
    void ReportFailure(const TPvJPrintFailureRec& failure);
    // The article task; throws when none is set.
    std::shared_ptr<IPvJPrintArticleTask> CurrentTask();
    void EnsureSessionTask();

    TdmPrintTask m_queue;
    std::unique_ptr<pv::Event> m_wake;
    std::unique_ptr<pv::MessageWindow> m_window;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopping{false};

    std::mutex m_taskLock;
    std::shared_ptr<IPvJPrintArticleTask> m_task;
    std::vector<std::shared_ptr<IPvJPrintArticleTask>> m_retired; // released with the thread, on the main thread
    bool m_sessionTask = false; // m_task was opened here for the session of m_sessionToken
    TPvQjDBAuthenticateToken m_sessionToken;
    std::function<void(const TPvJPrintFailureRec&)> m_onFailed; // main thread only

    // The active entry: written by the worker before the send, read by the main thread inside it.
    std::int32_t m_activeArticleId = 0;
    std::shared_ptr<IPvJPrintArticleTask> m_activeTask;
    QString m_activeTitle;
    TPvJPrintOptionRec m_activeOptions;
    std::int32_t m_activePages = 0;

    std::thread m_thread;
};

// Set while the object exists.
extern TPvJThreadPrint* PvJThreadPrint;
