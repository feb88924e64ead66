#pragma once
// Worker threads that are also reference-counted interface objects, so a thread can be handed
// across a library border as an interface and dies with its last reference; the interface list
// whose release thread drops finished task threads; the singleton thread of a library.
#include "foundation/PvSingleton.h"
#include "platform/Interfaces.h"
#include "platform/ThreadPrimitives.h"

#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A class that adds interfaces to an interfaced base inherits IInterface once more through each
// of them; these overriders route every copy to the base's single count.
#define PV_FORWARD_IINTERFACE(Base)                                                            \
    HRESULT queryInterface(const QUuid& id, void** obj) override                              \
    {                                                                                          \
        return Base::queryInterface(id, obj);                                                  \
    }                                                                                          \
    int addRef() override { return Base::addRef(); }                                           \
    int release() override { return Base::release(); }

struct IPvTaskThread : IInterface {
    PV_INTERFACE(IPvTaskThread, IInterface, "{260AF3F8-40C1-4B02-8362-49035B24DEC6}")
    // Implementations never let an exception out: callers may sit in another library.
    virtual bool Cancel() = 0;
    virtual bool CancelByTaskID(std::int32_t TaskID, bool All) = 0;
    virtual void TerminateAndWait() = 0;
    virtual void TerminateAndKill() = 0;
    virtual std::int32_t GetTaskID() = 0;
    virtual std::uint32_t GetThreadID() = 0;
    virtual void SetTaskID(std::int32_t TaskID) = 0;
    virtual void ExtraHook() = 0;
    virtual void Start() = 0;
    // The thread's exit value once it has ended; 0 at once when it never started.
    virtual std::uint32_t WaitForFinish() = 0;
};

// A list of interface references that several threads share.
struct IInterfaceList : IInterface {
    PV_INTERFACE(IInterfaceList, IInterface, "{285DEA8A-B865-11D1-AAA7-00C04FB17A72}")
    virtual pv::IntfPtr<IInterface> Get(int Index) = 0;
    virtual int GetCapacity() = 0;
    virtual int GetCount() = 0;
    virtual void Put(int Index, IInterface* Item) = 0;
    virtual void SetCapacity(int NewCapacity) = 0;
    virtual void SetCount(int NewCount) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2) = 0;
    virtual pv::IntfPtr<IInterface> First() = 0;
    virtual int IndexOf(IInterface* Item) = 0;
    virtual int Add(IInterface* Item) = 0;
    virtual void Insert(int Index, IInterface* Item) = 0;
    virtual pv::IntfPtr<IInterface> Last() = 0;
    virtual int Remove(IInterface* Item) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

struct IPvInterfaceList : IInterfaceList {
    PV_INTERFACE(IPvInterfaceList, IInterfaceList, "{ED91663F-D837-4AD1-98B2-DE4DB9A23D09}")
    // Asks the release thread to stop.
    virtual void Terminate() = 0;
};

// A thread with interface reference counting. The thread itself is created suspended; Start (or
// AfterConstruction for a thread not created suspended) runs Execute on a new thread.
// A thread cannot be killed here: a thread that ignores every stop request is abandoned by
// TerminateAndKill; its run then holds a reference of its own, so the object outlives it.
// The last release of a running thread stops it with TerminateAndWait before the object goes.
class TPvInterfacedThread : public pv::InterfacedObject<IInterface> {
public:
    TPvInterfacedThread(const TPvInterfacedThread&) = delete;
    TPvInterfacedThread& operator=(const TPvInterfacedThread&) = delete;

    // Starts a thread that was not created suspended (pv::makeThread calls it).
    void AfterConstruction();
    // Runs Execute on a new thread; does nothing once started.
    void Start();
    // Sets the terminate request that Execute polls.
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }
    bool Started() const { return m_started.load(); }
    // True once Execute and DoTerminate have returned.
    bool Finished() const;
    // The kernel id of the running thread (0 before Start).
    std::uint32_t ThreadID() const { return m_threadId.load(); }
    // Waits for the thread to end (or to be abandoned) and returns its ReturnValue; 0 at once
    // when never started, the current value on the thread itself.
    std::uint32_t WaitFor();
    // The message of an exception that ended Execute, empty when none.
    QString FatalExceptionMessage() const;

    // Wakes a thread that waits on its own events; empty here.
    virtual void SignalTerminate() {}
    // Terminate request and SignalTerminate, then up to four 500 ms waits (signalling again after
    // each), then a wait without limit. Never raises.
    virtual void TerminateAndWait();
    // Terminate request and SignalTerminate, then up to four 100 ms waits (signalling again after
    // each); a thread still running after the fourth is abandoned. Never raises.
    virtual void TerminateAndKill();

    // Names the calling thread.
    static void SetThreadName(const QString& Name);

    // Destroys an object that holds no reference; raises "Invaild Pointer!" (pv::EInvalidPointer)
    // when references exist.
    void Free();

protected:
    explicit TPvInterfacedThread(bool CreateSuspended = true);
    ~TPvInterfacedThread() override;

    virtual void Execute() = 0;
    // Runs on the thread after Execute.
    virtual void DoTerminate() {}
    // Runs once before the object goes, while it is whole.
    virtual void BeforeDestruction() {}

    // Shared by TerminateAndWait/TerminateAndKill and their task-thread forms.
    void terminateAndWaitWith(const std::function<void()>& signal);
    void terminateAndKillWith(const std::function<void()>& signal);

    std::atomic<std::uint32_t> ReturnValue{0};

private:
    void destroyWithLastReference() override;
    // Stops the thread before the object goes; false when the running thread deletes it itself.
    bool stopBeforeDestroy();
    void run();
    bool onOwnThread() const;
    void joinThread();
    void signalSafely(const std::function<void()>& signal);
    void abandon();

    const bool m_createSuspended;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_started{false};
    std::atomic<std::uint32_t> m_threadId{0};
    pv::Event m_endedEvent{true, false}; // set when the run ends or is abandoned

    mutable std::mutex m_stateMutex; // guards the fields below
    std::condition_variable m_runningCv;
    bool m_running = false;          // the run has published its ids
    bool m_finished = false;         // the run is past Execute and DoTerminate
    bool m_abandoned = false;        // the run holds a reference of its own
    bool m_deleteOnExit = false;     // the last reference went on the thread itself
    std::thread::id m_runThread;
    QString m_fatalMessage;

    std::mutex m_joinMutex;
    std::thread m_thread;
};

namespace pv {
// Creates a thread object and starts it unless it was created suspended.
template <class T, class... Args>
IntfPtr<T> makeThread(Args&&... args)
{
    IntfPtr<T> thread(new T(std::forward<Args>(args)...));
    thread->AfterConstruction();
    return thread;
}
} // namespace pv

// A thread that runs one service job and can be cancelled by job id. Created suspended.
class TPvTaskThread : public TPvInterfacedThread, public IPvTaskThread {
public:
    PV_FORWARD_IINTERFACE(TPvInterfacedThread)

    bool Cancel() override = 0;
    // Does nothing here; descendants cancel themselves when TaskID is theirs or All is true.
    bool CancelByTaskID(std::int32_t TaskID, bool All) override { return true; }
    // As the base, calling Cancel wherever the base calls SignalTerminate.
    void TerminateAndWait() override;
    void TerminateAndKill() override;
    std::int32_t GetTaskID() override { return m_taskId.load(); }
    std::uint32_t GetThreadID() override { return ThreadID(); }
    void SetTaskID(std::int32_t TaskID) override { m_taskId.store(TaskID); }
    void ExtraHook() override {}
    void Start() override;
    std::uint32_t WaitForFinish() override;

protected:
    explicit TPvTaskThread(bool CreateSuspended = true) : TPvInterfacedThread(CreateSuspended) {}
    void* queryExtraInterface(const QUuid& id) override;

private:
    std::atomic<std::int32_t> m_taskId{0};
};

// The thread of which a library holds at most one instance. Members of the family derive from
// pv::Singleton<Member, TPvSingletonInterfacedThread> and are reached through GetInstance.
class TPvSingletonInterfacedThread : public TPvInterfacedThread {
public:
    using SingletonFamily = TPvSingletonInterfacedThread;

protected:
    // The constructor GetInstance uses: creates the thread suspended.
    TPvSingletonInterfacedThread() : TPvInterfacedThread(true) {}
    ~TPvSingletonInterfacedThread() override;
    // Destroying the held instance forgets it.
    void BeforeDestruction() override;
};

struct TPvInterfaceInfoRec {
    pv::IntfPtr<IInterface> Intf;
    bool Released = false;
};

// A locked list of interface references. With UseEvent a release thread (named ListName) drops
// released entries: a task thread is waited for before its reference goes.
class TPvInterfaceAutoList : public TPvInterfacedThread, public IPvInterfaceList {
public:
    PV_FORWARD_IINTERFACE(TPvInterfacedThread)

    static pv::IntfPtr<IPvInterfaceList> Create(const QString& ListName, bool UseEvent);

    pv::IntfPtr<IInterface> Get(int Index) override;
    int GetCapacity() override;
    int GetCount() override;
    void Put(int Index, IInterface* Item) override;
    void SetCapacity(int NewCapacity) override {}
    void SetCount(int NewCount) override {}
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    pv::IntfPtr<IInterface> First() override;
    int IndexOf(IInterface* Item) override;
    int Add(IInterface* Item) override;
    void Insert(int Index, IInterface* Item) override;
    pv::IntfPtr<IInterface> Last() override;
    int Remove(IInterface* Item) override;
    void Lock() override { m_lock.enter(); }
    void Unlock() override { m_lock.leave(); }
    void Terminate() override { TPvInterfacedThread::Terminate(); }

    void SignalTerminate() override;
    QString ListName() const { return m_listName; }
    bool UseEvent() const { return m_useEvent; }

protected:
    TPvInterfaceAutoList(const QString& ListName, bool UseEvent);
    ~TPvInterfaceAutoList() override;
    void Execute() override;
    void* queryExtraInterface(const QUuid& id) override;

private:
    int indexOfLocked(IInterface* Item) const;

    const QString m_listName;
    const bool m_useEvent;
    std::unique_ptr<pv::Event> m_event; // manual reset, only with UseEvent
    pv::CriticalSection m_lock;
    QList<TPvInterfaceInfoRec> m_entries;
};
