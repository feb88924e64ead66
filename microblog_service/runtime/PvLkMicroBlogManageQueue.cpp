#include "microblog_service/runtime/PvLkMicroBlogManageQueue.h"

#include "platform/Exception.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

class TPvLkMicroBlogManageQueueState {
public:
    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TPvLkMicroBlogQueueItem> Items;
    int Slots = 5;
    int Running = 0;
    bool Stopping = false;
    std::thread Thread;
    QString ThreadName;
    TPvLkMicroBlogManageQueue::ErrorHandler OnError;
};

namespace PvMicroBlogManageQueue {
void RunQueue(const std::shared_ptr<TPvLkMicroBlogManageQueueState>& m_state);
} // namespace PvMicroBlogManageQueue

TPvLkMicroBlogJobSlot::TPvLkMicroBlogJobSlot(std::shared_ptr<TPvLkMicroBlogManageQueueState> state)
    : m_state(std::move(state))
{
}

// A slot nobody gave back (its job was dropped) is given back with it.
TPvLkMicroBlogJobSlot::~TPvLkMicroBlogJobSlot() { Release(); }

void TPvLkMicroBlogJobSlot::Release()
{
    // A slot of no queue belongs to a job started outside the bound.
    if (m_released.test_and_set() || !m_state)
        return;
    {
        std::lock_guard lock(m_state->Lock);
        --m_state->Running;
    }
    m_state->Changed.notify_all();
}

TPvLkMicroBlogManageQueue::TPvLkMicroBlogManageQueue(int slotCount, const QString& threadName, ErrorHandler onError)
    : m_state(std::make_shared<TPvLkMicroBlogManageQueueState>())
{
    m_state->Slots = slotCount;
    m_state->ThreadName = threadName;
    m_state->OnError = std::move(onError);
    m_state->Thread = std::thread([state = m_state] { PvMicroBlogManageQueue::RunQueue(state); });
}

TPvLkMicroBlogManageQueue::~TPvLkMicroBlogManageQueue() { Stop(); }

bool TPvLkMicroBlogManageQueue::Add(TPvLkMicroBlogQueueItem item)
{
    {
        std::lock_guard lock(m_state->Lock);
        if (m_state->Stopping)
            return false;
        m_state->Items.push_back(std::move(item));
    }
    m_state->Changed.notify_all();
    return true;
}

std::vector<TPvLkMicroBlogQueueItem> TPvLkMicroBlogManageQueue::Remove(
    const std::function<bool(const TPvLkMicroBlogQueueItem&)>& which)
{
    std::vector<TPvLkMicroBlogQueueItem> removed;
    std::lock_guard lock(m_state->Lock);
    for (auto it = m_state->Items.begin(); it != m_state->Items.end();) {
        if (which(*it)) {
            removed.push_back(std::move(*it));
            it = m_state->Items.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

void TPvLkMicroBlogManageQueue::Stop()
{
    std::deque<TPvLkMicroBlogQueueItem> dropped;
    {
        std::lock_guard lock(m_state->Lock);
        m_state->Stopping = true;
        dropped.swap(m_state->Items);
    }
    m_state->Changed.notify_all();
    if (m_state->Thread.joinable() && m_state->Thread.get_id() != std::this_thread::get_id())
        m_state->Thread.join();
    else if (m_state->Thread.joinable())
        m_state->Thread.detach();
}

int TPvLkMicroBlogManageQueue::RunningCount() const
{
    std::lock_guard lock(m_state->Lock);
    return m_state->Running;
}

int TPvLkMicroBlogManageQueue::QueuedCount() const
{
    std::lock_guard lock(m_state->Lock);
    return int(m_state->Items.size());
}

namespace PvMicroBlogManageQueue {

void RunQueue(const std::shared_ptr<TPvLkMicroBlogManageQueueState>& m_state)
{
    pthread_setname_np(pthread_self(), m_state->ThreadName.left(15).toUtf8().constData());
    for (;;) {
        TPvLkMicroBlogQueueItem item;
        {
            std::unique_lock lock(m_state->Lock);
            m_state->Changed.wait(lock, [&] {
                return m_state->Stopping || (!m_state->Items.empty() && m_state->Running < m_state->Slots);
            });
            if (m_state->Stopping)
                return;
            item = std::move(m_state->Items.front());
            m_state->Items.pop_front();
            ++m_state->Running;
        }
        auto slot = std::make_shared<TPvLkMicroBlogJobSlot>(m_state);
        try {
            item.Start(slot);
        } catch (...) {
            QString errorClass, message;
            PvMicroBlogManageQueue::CurrentError(errorClass, message);
            slot->Release();
            try {
                if (m_state->OnError)
                    m_state->OnError(errorClass, message);
            } catch (...) {
                // The thread goes on whatever the error handler does.
            }
        }
    }
}

void CurrentError(QString& errorClass, QString& message)
{
    try {
        throw;
    } catch (const pv::Exception& e) {
        errorClass = e.className();
        message = e.message();
    } catch (const std::exception& e) {
        errorClass = QStringLiteral("Exception");
        message = QString::fromUtf8(e.what());
    } catch (...) {
        errorClass = QStringLiteral("Exception");
        message = QStringLiteral("Unknown error");
    }
}

} // namespace PvMicroBlogManageQueue
