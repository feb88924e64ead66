#pragma once
// A locked job queue: jobs are taken from the end of the list, each taker then holds one of a
// limited number of running slots until it gives it back. Plus a small event wrapper.
#include "platform/ThreadPrimitives.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

// Base of the queued job objects: the queue owns what it holds.
class TPvQueueItem {
public:
    virtual ~TPvQueueItem() = default;
};

class TPvLkMutiInQueue {
public:
    // The lock is the creator's and may be shared by several queues. The names only label the
    // event and the semaphore (no named system objects here).
    TPvLkMutiInQueue(const QString& eventName, pv::CriticalSection& lock, int maxRunning, const QString& semaphoreName);
    virtual ~TPvLkMutiInQueue();
    TPvLkMutiInQueue(const TPvLkMutiInQueue&) = delete;
    TPvLkMutiInQueue& operator=(const TPvLkMutiInQueue&) = delete;

    void Delete(int index);
    int Count();
    bool IsEmpty();
    TPvQueueItem* GetItem(int index);
    void Add(std::unique_ptr<TPvQueueItem> item);      // taken next
    void AddFirst(std::unique_ptr<TPvQueueItem> item); // taken after everything queued
    // The last item (or none), after waiting for a free running slot; the caller owns it.
    std::unique_ptr<TPvQueueItem> Take();
    // Gives back the slot of one Take; raises pv::Exception with the trace on an internal failure.
    void ReleaseSlot(const QString& threadName);
    bool WaitNotEmpty();
    bool CheckEmpty();
    void SetNotEmpty() { m_notEmpty.set(); }
    void ResetNotEmpty() { m_notEmpty.reset(); }
    void Lock() { m_lock.enter(); }
    void Unlock() { m_lock.leave(); }
    int GetFreeCount();
    int MaxRunning() const { return m_maxRunning; }
    QStringList TraceLines();

private:
    static constexpr int kMaxTraceLines = 1000;

    QStringList m_trace;
    std::vector<std::unique_ptr<TPvQueueItem>> m_items;
    pv::Semaphore m_slots;
    pv::Event m_notEmpty;
    const int m_maxRunning;
    std::atomic<int> m_freeCount;
    std::atomic<bool> m_closing{false};
    pv::CriticalSection& m_lock;
    QString m_eventName, m_semaphoreName;
};

// A waitable object.
class TPvSync {
public:
    virtual ~TPvSync() = default;
    virtual bool WaitFor(int timeoutMs) = 0;
};

// An event, signalled at creation; manual or automatic reset.
class TPvEvent : public TPvSync {
public:
    TPvEvent(const QString& name, bool manualReset) : m_name(name), m_event(manualReset, true) {}
    bool WaitFor(int timeoutMs) override { return m_event.waitFor(timeoutMs) == pv::WaitResult::Signaled; }
    void SetEvent() { m_event.set(); }
    void ResetEvent() { m_event.reset(); }
    const QString& Name() const { return m_name; }

private:
    QString m_name;
    pv::Event m_event;
};
