/*
 * Runs std::thread workers whose lifetime follows a reference count, and builds on them the task
 * thread, the singleton thread and the shared interface list. Start launches run, which calls
 * Execute and DoTerminate, records the end and signals m_endedEvent; the waiting and stopping
 * methods depend on that event. The last release goes through stopBeforeDestroy, which ends the
 * thread while the object is still whole, or leaves the deletion to the run if the release happens
 * on that thread. The list keeps its entries under m_lock, and Remove hands them to its release
 * thread when it has one.
 */
#include "foundation/PvLibInterfacedClasses.h"

#include "platform/Exception.h"

#include <chrono>
#include <system_error>

namespace {
// 4 x 100 ms: a thread gets about 400 ms to react before it is abandoned.
constexpr int kKillSteps = 4;
constexpr int kKillStepMs = 100;
// 4 x 500 ms: about 2 s of repeated signals before the wait without limit.
constexpr int kWaitSteps = 4;
constexpr int kWaitStepMs = 500;
} // namespace

// ---------------------------------------------------------------- TPvInterfacedThread

TPvInterfacedThread::TPvInterfacedThread(bool CreateSuspended) : m_createSuspended(CreateSuspended) {}

TPvInterfacedThread::~TPvInterfacedThread()
{
    // Normally the thread was stopped and joined before destruction began; this only keeps a
    // directly deleted object from leaving a joinable std::thread behind.
    std::lock_guard j(m_joinMutex);
    if (m_thread.joinable()) {
        // A thread cannot join itself, and destroying a joinable std::thread ends the program, so
        // on its own thread it is detached.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

// Kept apart from the constructor because Execute is virtual: a thread started there could call it
// before the derived class is built.
void TPvInterfacedThread::AfterConstruction()
{
    if (!m_createSuspended)
        Start();
}

// Holds m_stateMutex while taking m_joinMutex. abandon and stopBeforeDestroy use the same order;
// reversing it in one place could deadlock.
void TPvInterfacedThread::Start()
{
    std::unique_lock lk(m_stateMutex);
    if (m_started.load())
        return;
    m_started.store(true);
    try {
        std::lock_guard j(m_joinMutex);
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        // Taken back so that WaitFor does not wait for a run that never began, and Start can be
        // tried again.
        m_started.store(false);
        throw pv::Exception(QStringLiteral("Thread creation error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // The ids are known once Start returns.
    m_runningCv.wait(lk, [this] { return m_running; });
}

void TPvInterfacedThread::run()
{
    {
        std::lock_guard lk(m_stateMutex);
        m_runThread = std::this_thread::get_id();
        m_threadId.store(pv::currentThreadId());
        m_running = true;
    }
    m_runningCv.notify_all();

    // An exception that left the thread function would end the whole program, so its text is kept
    // for FatalExceptionMessage instead.
    try {
        Execute();
    } catch (const std::exception& e) {
        std::lock_guard lk(m_stateMutex);
        m_fatalMessage = QString::fromUtf8(e.what());
    } catch (...) {
        std::lock_guard lk(m_stateMutex);
        m_fatalMessage = QStringLiteral("Unknown exception");
    }
    try {
        DoTerminate();
    } catch (...) {
    }

    bool abandoned = false;
    bool deleteSelf = false;
    {
        // m_finished is set and the flags are read under one lock. So abandon either sees the end
        // and joins, or sets m_abandoned early enough for this run to release its reference. The
        // flags go into locals because another thread may free the object once the event is set.
        std::lock_guard lk(m_stateMutex);
        m_finished = true;
        abandoned = m_abandoned;
        deleteSelf = m_deleteOnExit;
    }
    m_endedEvent.set();
    // Nothing below may touch the object unless it is ours to free.
    if (deleteSelf)
        delete this;
    else if (abandoned)
        release(); // the reference taken when the thread was abandoned
}

bool TPvInterfacedThread::Finished() const
{
    std::lock_guard lk(m_stateMutex);
    return m_finished;
}

QString TPvInterfacedThread::FatalExceptionMessage() const
{
    std::lock_guard lk(m_stateMutex);
    return m_fatalMessage;
}

// Takes m_stateMutex, which is not recursive, so it must not be called with that mutex held;
// stopBeforeDestroy repeats the test inline for this reason.
bool TPvInterfacedThread::onOwnThread() const
{
    std::lock_guard lk(m_stateMutex);
    return m_running && m_runThread == std::this_thread::get_id();
}

// The mutex lets several waiters come here at once: the first joins, and the others then find the
// thread no longer joinable.
void TPvInterfacedThread::joinThread()
{
    std::lock_guard j(m_joinMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

std::uint32_t TPvInterfacedThread::WaitFor()
{
    // On its own thread the wait could never end, because the event is set only after Execute
    // returns.
    if (!Started() || onOwnThread())
        return ReturnValue.load();
    m_endedEvent.waitFor(pv::kInfinite);
    // The event comes shortly before run returns. Joining makes sure the thread has left the
    // object before the caller may free it. An abandoned thread is detached, so nothing is joined
    // and the run may still be working.
    joinThread();
    return ReturnValue.load();
}

void TPvInterfacedThread::SetThreadName(const QString& Name)
{
    pv::setThreadName(Name);
}

// Drops exceptions from the signal, so a failing SignalTerminate or Cancel does not cut short the
// waits and repeats around it.
void TPvInterfacedThread::signalSafely(const std::function<void()>& signal)
{
    try {
        signal();
    } catch (...) {
    }
}

void TPvInterfacedThread::abandon()
{
    {
        std::lock_guard lk(m_stateMutex);
        // While m_finished is false under this lock, the run has not read its flags yet and will
        // see m_abandoned. The inner test keeps a second call from adding another reference that
        // nobody would release.
        if (!m_finished) {
            if (!m_abandoned) {
                // The run keeps the object alive until it returns, then frees it if it is the last holder.
                m_abandoned = true;
                addRef();
                {
                    std::lock_guard j(m_joinMutex);
                    if (m_thread.joinable())
                        m_thread.detach();
                }
                // Wakes those blocked in WaitFor, which would otherwise wait for a thread that has
                // been given up.
                m_endedEvent.set();
            }
            return;
        }
    }
    WaitFor(); // it ended just in time: collect it
}

void TPvInterfacedThread::terminateAndKillWith(const std::function<void()>& signal)
{
    try {
        // The request is set before the signal: a thread woken first could find Terminated() still
        // false and go back to waiting.
        if (!Terminated())
            TPvInterfacedThread::Terminate();
        signalSafely(signal);
        // Called on the thread itself, this only leaves the request; Execute has to return by
        // itself.
        if (!Started() || onOwnThread())
            return;
        for (int step = 0; step < kKillSteps; ++step) {
            if (m_endedEvent.waitFor(kKillStepMs) == pv::WaitResult::Signaled) {
                WaitFor();
                return;
            }
            signalSafely(signal);
        }
        // Reached after four waits without an end. The signal has then been sent five times: once
        // before the loop and once after each wait.
        abandon();
    } catch (...) {
    }
}

void TPvInterfacedThread::terminateAndWaitWith(const std::function<void()>& signal)
{
    try {
        if (!Terminated())
            TPvInterfacedThread::Terminate();
        signalSafely(signal);
        if (!Started() || onOwnThread())
            return;
        for (int step = 0; step < kWaitSteps; ++step) {
            if (m_endedEvent.waitFor(kWaitStepMs) == pv::WaitResult::Signaled)
                break;
            signalSafely(signal);
        }
        // Joins after an early break, or waits without limit after the fourth miss. A thread that
        // ignores the request therefore blocks the caller here.
        WaitFor();
    } catch (...) {
    }
}

void TPvInterfacedThread::TerminateAndKill()
{
    terminateAndKillWith([this] { SignalTerminate(); });
}

void TPvInterfacedThread::TerminateAndWait()
{
    terminateAndWaitWith([this] { SignalTerminate(); });
}

// Runs before the destructor, while virtual calls such as BeforeDestruction and TerminateAndWait
// still reach the derived class. True tells the caller to delete the object now; false means run
// will do it.
bool TPvInterfacedThread::stopBeforeDestroy()
{
    try {
        BeforeDestruction();
    } catch (...) {
    }
    if (!Started())
        return true;
    {
        std::lock_guard lk(m_stateMutex);
        if (m_running && m_runThread == std::this_thread::get_id()) {
            if (m_finished)
                return true; // the run's own last release, past Execute
            // The last reference went inside Execute: the run frees the object when it returns.
            m_deleteOnExit = true;
            // Asks Execute to end soon, since no holder is left to stop it. The thread is detached
            // because nobody remains to join it.
            m_terminated.store(true);
            std::lock_guard j(m_joinMutex);
            if (m_thread.joinable())
                m_thread.detach();
            return false;
        }
    }
    // A thread still working is stopped with the class's own stop signal (Cancel for a task).
    if (m_endedEvent.isSet())
        WaitFor();
    else
        TerminateAndWait();
    return true;
}

void TPvInterfacedThread::destroyWithLastReference()
{
    if (stopBeforeDestroy())
        delete this;
}

// An abandoned thread that still runs may have a count of 1, the run's own reference, and is left
// for the run to free. In other cases the count must be 0.
void TPvInterfacedThread::Free()
{
    {
        std::lock_guard lk(m_stateMutex);
        if (m_abandoned && !m_finished) {
            // The run holds one reference and frees the object when it ends.
            if (refCount() != 1)
                throw pv::EInvalidPointer(QStringLiteral("Invaild Pointer!"));
            return;
        }
    }
    if (refCount() != 0)
        throw pv::EInvalidPointer(QStringLiteral("Invaild Pointer!"));
    if (stopBeforeDestroy())
        delete this;
}

// ---------------------------------------------------------------- TPvTaskThread

void* TPvTaskThread::queryExtraInterface(const QUuid& id)
{
    // The cast selects the IPvTaskThread part of the object, whose address can differ from this. A
    // bare this returned as void* would be used with the wrong function table.
    if (id == IPvTaskThread::iid())
        return static_cast<IPvTaskThread*>(this);
    return TPvInterfacedThread::queryExtraInterface(id);
}

void TPvTaskThread::TerminateAndWait()
{
    terminateAndWaitWith([this] { Cancel(); });
}

void TPvTaskThread::TerminateAndKill()
{
    terminateAndKillWith([this] { Cancel(); });
}

// Leaves a creation error to show only as Started() being false. AfterConstruction calls the base
// Start, which is not virtual, so there the error does reach the caller.
void TPvTaskThread::Start()
{
    try {
        TPvInterfacedThread::Start();
    } catch (...) {
        // Stays unstarted: WaitForFinish returns at once.
    }
}

std::uint32_t TPvTaskThread::WaitForFinish()
{
    try {
        return WaitFor();
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------- TPvSingletonInterfacedThread

TPvSingletonInterfacedThread::~TPvSingletonInterfacedThread()
{
    // Repeats the call in BeforeDestruction for an object that is deleted directly and never
    // passes through stopBeforeDestroy.
    pv::SingletonHolder<TPvSingletonInterfacedThread>::forget(this);
}

void TPvSingletonInterfacedThread::BeforeDestruction()
{
    // Comes before the thread is stopped, so the holder has dropped the instance before the wait
    // for its end begins.
    pv::SingletonHolder<TPvSingletonInterfacedThread>::forget(this);
    TPvInterfacedThread::BeforeDestruction();
}

// ---------------------------------------------------------------- TPvInterfaceAutoList

pv::IntfPtr<IPvInterfaceList> TPvInterfaceAutoList::Create(const QString& ListName, bool UseEvent)
{
    auto* list = new TPvInterfaceAutoList(ListName, UseEvent);
    // The reference is taken before the thread starts, so a failed start frees the object and
    // references used by the new thread cannot bring the count to zero.
    pv::IntfPtr<IPvInterfaceList> result(list);
    list->AfterConstruction();
    return result;
}

TPvInterfaceAutoList::TPvInterfaceAutoList(const QString& ListName, bool UseEvent)
    : TPvInterfacedThread(!UseEvent), m_listName(ListName), m_useEvent(UseEvent)
{
    // The event must exist before AfterConstruction starts the thread, because Execute waits on
    // it. Without UseEvent the base is created suspended, and Create starts no thread.
    if (m_useEvent)
        m_event = std::make_unique<pv::Event>(true, false);
}

TPvInterfaceAutoList::~TPvInterfaceAutoList()
{
    try {
        TPvInterfacedThread::Terminate();
        if (m_event)
            m_event->set();
        // The base destructor would join only after m_event and m_entries were gone, so the thread
        // has to end here, before the members it uses.
        WaitFor(); // already done unless the object was deleted directly
        m_event.reset();
        pv::Locker lk(m_lock);
        m_entries.clear();
    } catch (...) {
    }
}

void* TPvInterfaceAutoList::queryExtraInterface(const QUuid& id)
{
    if (id == IPvInterfaceList::iid())
        return static_cast<IPvInterfaceList*>(this);
    if (id == IInterfaceList::iid())
        return static_cast<IInterfaceList*>(this);
    return TPvInterfacedThread::queryExtraInterface(id);
}

void TPvInterfaceAutoList::SignalTerminate()
{
    if (m_event)
        m_event->set();
}

// Sleeps until Remove or a stop request sets the event, then walks the entries and drops the
// released ones. The list stays locked while a task is waited for, so a task must not need the
// list after its entry is released.
void TPvInterfaceAutoList::Execute()
{
    SetThreadName(m_listName);
    if (!m_useEvent)
        return;
    while (!Terminated()) {
        if (m_event->waitFor(pv::kInfinite) != pv::WaitResult::Signaled || Terminated())
            continue;
        pv::Locker lk(m_lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!Terminated()) {
            try {
                // Dropping a reference may run code that changes the list: check bounds each time.
                for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
                    if (i >= m_entries.size() || !m_entries[i].Released || !m_entries[i].Intf)
                        continue;
                    // This second reference keeps the task alive for WaitForFinish after the entry
                    // lets go. An item that is not a task is dropped without a wait.
                    pv::IntfPtr<IPvTaskThread> task = pv::queryInterface<IPvTaskThread>(m_entries[i].Intf);
                    m_entries[i].Intf = nullptr;
                    if (task) {
                        task->WaitForFinish();
                        task = nullptr;
                    }
                }
            } catch (...) {
            }
        }
        // Reset under the lock, so a Remove that follows the walk cannot lose its wake-up.
        m_event->reset();
    }
}

// The caller holds m_lock. Objects are compared with sameObject because one object can be reached
// through several IInterface pointers. The search runs from the end, so of duplicates the highest
// index is found.
int TPvInterfaceAutoList::indexOfLocked(IInterface* Item) const
{
    if (!Item)
        return -1;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].Intf && pv::sameObject(m_entries[i].Intf.get(), Item))
            return static_cast<int>(i);
    }
    return -1;
}

pv::IntfPtr<IInterface> TPvInterfaceAutoList::Get(int Index)
{
    pv::Locker lk(m_lock);
    if (Index < 0 || Index >= m_entries.size())
        return {};
    return m_entries[Index].Intf;
}

int TPvInterfaceAutoList::GetCapacity()
{
    return GetCount();
}

// Counts released slots too. After three Adds and Delete(1) the count is still 3, Get(1) is empty
// and the next Add returns 1.
int TPvInterfaceAutoList::GetCount()
{
    pv::Locker lk(m_lock);
    return static_cast<int>(m_entries.size());
}

void TPvInterfaceAutoList::Put(int Index, IInterface* Item)
{
    pv::Locker lk(m_lock);
    if (Index < 0)
        return;
    // An index past the end appends without filling the gap: Put(10, x) on three entries stores x
    // at 3.
    if (Index >= m_entries.size()) {
        m_entries.append({pv::IntfPtr<IInterface>(Item), false});
        return;
    }
    m_entries[Index].Intf = pv::IntfPtr<IInterface>(Item);
    m_entries[Index].Released = false;
}

void TPvInterfaceAutoList::Clear()
{
    pv::Locker lk(m_lock);
    // Drop the references first: code they run may still read the list.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_entries[i].Intf = nullptr;
    m_entries.clear();
}

void TPvInterfaceAutoList::Delete(int Index)
{
    pv::Locker lk(m_lock);
    if (Index < 0 || Index >= m_entries.size())
        return;
    m_entries[Index].Intf = nullptr;
    // Checked again because dropping the reference may run code that shortens the list. The slot
    // stays, marked for reuse, so the other indexes keep their meaning.
    if (Index < m_entries.size())
        m_entries[Index].Released = true;
}

void TPvInterfaceAutoList::Exchange(int Index1, int Index2)
{
    pv::Locker lk(m_lock);
    if (Index1 < 0 || Index2 < 0 || Index1 >= m_entries.size() || Index2 >= m_entries.size())
        return;
    m_entries.swapItemsAt(Index1, Index2);
}

pv::IntfPtr<IInterface> TPvInterfaceAutoList::First()
{
    pv::Locker lk(m_lock);
    return m_entries.isEmpty() ? pv::IntfPtr<IInterface>() : m_entries.first().Intf;
}

pv::IntfPtr<IInterface> TPvInterfaceAutoList::Last()
{
    pv::Locker lk(m_lock);
    return m_entries.isEmpty() ? pv::IntfPtr<IInterface>() : m_entries.last().Intf;
}

int TPvInterfaceAutoList::IndexOf(IInterface* Item)
{
    pv::Locker lk(m_lock);
    return indexOfLocked(Item);
}

int TPvInterfaceAutoList::Add(IInterface* Item)
{
    pv::Locker lk(m_lock);
    // Reuses the released slot with the highest index: with slots 1 and 3 of five released, the
    // item goes to 3. The list grows only when no slot is free.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].Released) {
            m_entries[i].Intf = pv::IntfPtr<IInterface>(Item);
            m_entries[i].Released = false;
            return static_cast<int>(i);
        }
    }
    m_entries.append({pv::IntfPtr<IInterface>(Item), false});
    return static_cast<int>(m_entries.size() - 1);
}

void TPvInterfaceAutoList::Insert(int Index, IInterface* Item)
{
    pv::Locker lk(m_lock);
    if (Index < 0)
        return;
    if (Index >= m_entries.size()) {
        m_entries.append({pv::IntfPtr<IInterface>(Item), false});
    } else if (m_entries[Index].Released) {
        // A released slot is filled in place and nothing moves. Inserting at a live one shifts it
        // and its followers up by one, so indexes handed out earlier change.
        m_entries[Index].Intf = pv::IntfPtr<IInterface>(Item);
        m_entries[Index].Released = false;
    } else {
        m_entries.insert(Index, {pv::IntfPtr<IInterface>(Item), false});
    }
}

int TPvInterfaceAutoList::Remove(IInterface* Item)
{
    pv::Locker lk(m_lock);
    // A null item asks the release thread to stop: the flag first, then the event that wakes it to
    // see the flag.
    if (!Item) {
        if (m_useEvent) {
            TPvInterfacedThread::Terminate();
            m_event->set();
        }
        return -1;
    }
    const int index = indexOfLocked(Item);
    if (index < 0)
        return -1;
    // With an event the reference stays until the release thread drops it, so a task can remove
    // itself without the list's reference going on its own thread. Without one it is dropped at
    // once.
    m_entries[index].Released = true;
    if (m_useEvent)
        m_event->set();
    else
        m_entries[index].Intf = nullptr;
    return index;
}
