#pragma once
// The queue of microblog jobs and the thread that drains it, at most a fixed number of jobs
// running at once. A job holds its running slot until it gives it back; the slot can be given back
// only once, whichever end of the job comes first.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPvLkMicroBlogManageQueueState;

// One running slot, taken from the queue by the job that runs in it; made without a queue state it
// stands for a job started outside the bound, and giving it back does nothing.
class TPvLkMicroBlogJobSlot {
public:
    explicit TPvLkMicroBlogJobSlot(std::shared_ptr<TPvLkMicroBlogManageQueueState> state);
    ~TPvLkMicroBlogJobSlot();
    TPvLkMicroBlogJobSlot(const TPvLkMicroBlogJobSlot&) = delete;
    TPvLkMicroBlogJobSlot& operator=(const TPvLkMicroBlogJobSlot&) = delete;
    // Gives the slot back; later calls do nothing.
    void Release();

private:
    std::shared_ptr<TPvLkMicroBlogManageQueueState> m_state;
    std::atomic_flag m_released;
};
using TPvLkMicroBlogJobSlotPtr = std::shared_ptr<TPvLkMicroBlogJobSlot>;

// A queued job: its starter runs with the slot it took, or with no slot when the item was
// removed from the queue (it then completes at once as aborted).
struct TPvLkMicroBlogQueueItem {
    std::int32_t TaskID = 0;
    std::uint8_t ItemType = 0;
    std::function<void(const TPvLkMicroBlogJobSlotPtr& slot)> Start;
};

class TPvLkMicroBlogManageQueue {
public:
    using ErrorHandler = std::function<void(const QString& errorClass, const QString& message)>;
    // Starts the draining thread at once.
    TPvLkMicroBlogManageQueue(int slotCount, const QString& threadName, ErrorHandler onError);
    // Stops the thread; queued items are dropped without running.
    ~TPvLkMicroBlogManageQueue();
    TPvLkMicroBlogManageQueue(const TPvLkMicroBlogManageQueue&) = delete;
    TPvLkMicroBlogManageQueue& operator=(const TPvLkMicroBlogManageQueue&) = delete;

    // Appends the item; false once the queue stops (the item is dropped).
    bool Add(TPvLkMicroBlogQueueItem item);
    // Takes every queued item the predicate accepts out of the queue, in queue order.
    std::vector<TPvLkMicroBlogQueueItem> Remove(const std::function<bool(const TPvLkMicroBlogQueueItem&)>& which);
    // Ends the thread after the starter in progress; later items are dropped.
    void Stop();
    int RunningCount() const;
    int QueuedCount() const;

private:
    std::shared_ptr<TPvLkMicroBlogManageQueueState> m_state;
};

namespace PvMicroBlogManageQueue {
// The class name and message of the exception in flight (call inside a catch block).
void CurrentError(QString& errorClass, QString& message);
} // namespace PvMicroBlogManageQueue
