/*
 * Passes jobs from producers to worker threads and limits how many run at once. Add and AddFirst
 * store a job and set the m_notEmpty event; a worker waits in WaitNotEmpty, calls Take for a job
 * and a semaphore slot, and calls ReleaseSlot when the job is done. The list and the trace are
 * used under the creator's lock, while the wait for a slot happens outside it.
 */
#include "web_service_base/PvLkMutiInQueue.h"

#include "platform/Exception.h"

TPvLkMutiInQueue::TPvLkMutiInQueue(const QString& eventName, pv::CriticalSection& lock, int maxRunning,
                                   const QString& semaphoreName)
    : m_slots(maxRunning, maxRunning), m_notEmpty(true, true), m_maxRunning(maxRunning), m_freeCount(maxRunning),
      m_lock(lock), m_eventName(eventName), m_semaphoreName(semaphoreName)
{
}

TPvLkMutiInQueue::~TPvLkMutiInQueue()
{
    // Set before the lock is requested, so a Take that tests the flag from now on does not wait
    // for a slot.
    m_closing.store(true);
    pv::Locker lock(m_lock);
    m_items.clear();
}

void TPvLkMutiInQueue::Delete(int index)
{
    pv::Locker lock(m_lock);
    if (m_items.empty()) {
        m_notEmpty.reset();
        return;
    }
    // An index out of range is ignored. Removing the last job leaves the event set; the next Take
    // or CheckEmpty resets it.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    m_items.erase(m_items.begin() + index);
}

int TPvLkMutiInQueue::Count()
{
    pv::Locker lock(m_lock);
    return static_cast<int>(m_items.size());
}

bool TPvLkMutiInQueue::IsEmpty()
{
    pv::Locker lock(m_lock);
    return m_items.empty();
}

TPvQueueItem* TPvLkMutiInQueue::GetItem(int index)
{
    pv::Locker lock(m_lock);
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    // The queue still owns the job. The pointer holds only until the job is taken or deleted, so
    // use it under Lock when other threads are at work.
    return m_items[static_cast<size_t>(index)].get();
}

void TPvLkMutiInQueue::Add(std::unique_ptr<TPvQueueItem> item)
{
    pv::Locker lock(m_lock);
    m_items.push_back(std::move(item));
    m_notEmpty.set();
}

void TPvLkMutiInQueue::AddFirst(std::unique_ptr<TPvQueueItem> item)
{
    pv::Locker lock(m_lock);
    m_items.insert(m_items.begin(), std::move(item));
    m_notEmpty.set();
}

// An empty list still costs a slot and gives null, so each Take needs its ReleaseSlot, even
// without a job. The job leaves the list before the wait, and Count no longer includes it.
std::unique_ptr<TPvQueueItem> TPvLkMutiInQueue::Take()
{
    std::unique_ptr<TPvQueueItem> item;
    {
        pv::Locker lock(m_lock);
        if (!m_items.empty()) {
            item = std::move(m_items.back());
            m_items.pop_back();
        }
    }
    // Outside the lock: producers go on adding while the taker waits for a slot.
    if (!m_closing.load())
        m_slots.acquire();
    pv::Locker lock(m_lock);
    m_freeCount.fetch_sub(1);
    if (m_items.empty())
        m_notEmpty.reset();
    return item;
}

void TPvLkMutiInQueue::ReleaseSlot(const QString& threadName)
{
    // Goes into the exception text to show where it failed: 1 locking, 2 trace, 3 slot, 4 event.
    int step = 1;
    try {
        pv::Locker lock(m_lock);
        step = 2;
        if (!threadName.isEmpty()) {
            if (m_trace.size() >= kMaxTraceLines)
                m_trace.removeFirst();
            m_trace.append(QStringLiteral("SemaphoreCount: %1; ThreadID: %2;  ThreadName: %3")
                               .arg(m_freeCount.load())
                               .arg(pv::currentThreadId())
                               .arg(threadName));
        }
        step = 3;
        // A surplus release is ignored, which keeps the count within m_maxRunning. With 3 slots
        // and 2 held, available() gives 1 and the count becomes 2. While closing, only the count
        // moves, as Take then acquires nothing.
        if (m_freeCount.load() < m_maxRunning) {
            if (!m_closing.load()) {
                const int before = m_slots.available();
                m_slots.release();
                m_freeCount.store(before + 1);
            } else {
                m_freeCount.fetch_add(1);
            }
        }
        step = 4;
        m_notEmpty.set();
    } catch (const std::exception& e) {
        throw pv::Exception(m_trace.join(QStringLiteral("\r\n")) + QStringLiteral(" Error") + QString::number(step)
                            + QStringLiteral(": ") + pv::exceptionClassName(e) + QLatin1Char(' ')
                            + QString::fromUtf8(e.what()));
    }
}

// True does not promise a job: the event starts set, ReleaseSlot sets it even for an empty list,
// and another worker may be faster. Callers must expect null from Take.
bool TPvLkMutiInQueue::WaitNotEmpty()
{
    if (IsEmpty())
        m_notEmpty.waitFor(pv::kInfinite);
    return true;
}

bool TPvLkMutiInQueue::CheckEmpty()
{
    pv::Locker lock(m_lock);
    const bool empty = m_items.empty();
    if (empty)
        m_notEmpty.reset();
    return empty;
}

int TPvLkMutiInQueue::GetFreeCount()
{
    pv::Locker lock(m_lock);
    return m_freeCount.load();
}

QStringList TPvLkMutiInQueue::TraceLines()
{
    pv::Locker lock(m_lock);
    return m_trace;
}
