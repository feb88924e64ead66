/*
 * Exercises reference-counted lists and threads: an interface list whose emptied slots are reused,
 * threads that can be waited for, stopped or abandoned, and a singleton thread. Test items and
 * tasks count their live objects in global counters, from which the tests read lifetimes. Tasks
 * are steered through events and atomic flags: a task waits for its stop signal, may remove itself
 * from a list and may then wait at a gate before it returns. Whatever a running task points to,
 * such as a flag, gate or list, has to outlive its use there.
 */
#include "foundation/PvLibInterfacedClasses.h"

#include "common/TestSupport.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Polls a condition for up to a minute: waits for an outcome without asserting on its timing.
bool eventually(const std::function<bool()>& done)
{
    // 6000 rounds of 10 ms make the minute; the call after the loop catches an outcome that came
    // during the last sleep.
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

struct IPvTestItem : IInterface {
    PV_INTERFACE(IPvTestItem, IInterface, "{6C1E2A4B-7D3F-4E8A-9B10-2C3D4E5F6A70}")
    virtual int tag() = 0;
};

// Number of live items, so a reference left behind shows as a count that is too high.
std::atomic<int> g_items{0};

class TTestItem final : public pv::InterfacedObject<IPvTestItem> {
public:
    explicit TTestItem(int tag) : m_tag(tag) { ++g_items; }
    ~TTestItem() override { --g_items; }
    int tag() override { return m_tag; }

private:
    int m_tag;
};

// Atomic because a task may be destroyed on a different thread from the one that reads the count.
std::atomic<int> g_tasks{0};

// A task thread that works until it is cancelled or finished, or ignores every stop request when
// stubborn (then only `letGo` ends it). With a list it removes itself from it as its work ends
// and then waits for `exitGate` before it returns.
class TTestTask final : public TPvTaskThread {
public:
    explicit TTestTask(bool stubborn = false, std::atomic<bool>* letGo = nullptr,
                       IPvInterfaceList* list = nullptr, pv::Event* exitGate = nullptr)
        : m_stubborn(stubborn), m_letGo(letGo), m_list(list), m_exitGate(exitGate)
    {
        ++g_tasks;
    }
    ~TTestTask() override { --g_tasks; }

    // Stop requests are counted even when a stubborn task ignores them, so a test can tell how
    // often the stop procedures asked.
    bool Cancel() override
    {
        ++cancels;
        if (!m_stubborn)
            m_stop.set();
        return true;
    }
    // Ends on its own once released.
    void finish() { m_stop.set(); }

    std::atomic<int> cancels{0};

protected:
    void Execute() override
    {
        SetThreadName(QStringLiteral("TestTask"));
        // Without letGo this loop has no end, so a stubborn task needs the flag if it is to be
        // freed.
        if (m_stubborn) {
            while (!(m_letGo && m_letGo->load()))
                std::this_thread::sleep_for(5ms);
        } else {
            m_stop.waitFor();
        }
        // Removal happens while the thread is still running, so a release thread that takes over
        // the reference has to wait for it to finish. The cast gives the same interface pointer
        // that the tests pass to Add().
        if (m_list)
            m_list->Remove(static_cast<IPvTaskThread*>(this));
        if (m_exitGate)
            m_exitGate->waitFor();
        // Set as the last step and handed back by WaitForFinish(), so 7 means the run came to its
        // regular end.
        ReturnValue = 7;
    }

private:
    const bool m_stubborn;
    std::atomic<bool>* m_letGo;
    IPvInterfaceList* m_list;
    pv::Event* m_exitGate;
    pv::Event m_stop;
};

pv::IntfPtr<IPvTestItem> item(int tag)
{
    return pv::IntfPtr<IPvTestItem>(new TTestItem(tag));
}

// Turns the list into numbers by index: an emptied slot shows as -1, while a slot that is gone
// shortens the result.
std::vector<int> tags(IPvInterfaceList* list)
{
    std::vector<int> out;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto it = pv::queryInterface<IPvTestItem>(list->Get(i));
        out.push_back(it ? it->tag() : -1);
    }
    return out;
}

// ---------------------------------------------------------------- interface list

class AutoListTest : public ::testing::Test {
public:
    void SetUp() override { list = TPvInterfaceAutoList::Create(QStringLiteral("TestList"), false); }
    pv::IntfPtr<IPvInterfaceList> list;
    // Three items live for the whole test, which is where the base count of 3 in the lifetime
    // checks comes from.
    pv::IntfPtr<IPvTestItem> a = item(1), b = item(2), c = item(3);
};

TEST_F(AutoListTest, EditsFollowTheSlotRules)
{
    struct Case {
        const char* name;
        std::function<int(IPvInterfaceList*, AutoListTest*)> run; // returns the operation's result
        int result;
        std::vector<int> after; // tags by index; -1 for an empty entry
    };
    // Remove and Delete empty a slot without moving later entries: taking the first of two leaves
    // {-1, 2}. Insert shifts entries up when its slot is in use and simply fills it when it was
    // released. Negative indexes do nothing.
    const std::vector<Case> cases = {
        {"Add appends", [](auto* l, auto* t) { l->Add(t->a.get()); return l->Add(t->b.get()); }, 1, {1, 2}},
        {"Remove of an absent item changes nothing",
         [](auto* l, auto* t) { l->Add(t->a.get()); return l->Remove(t->b.get()); }, -1, {1}},
        {"Remove(nil) without release thread", [](auto* l, auto* t) { l->Add(t->a.get()); return l->Remove(nullptr); },
         -1, {1}},
        {"Remove drops the reference and keeps the slot",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Add(t->b.get()); return l->Remove(t->a.get()); }, 0, {-1, 2}},
        {"Add after Delete(0) reuses index 0",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Delete(0); return l->Add(t->b.get()); }, 0, {2}},
        {"Add reuses the highest released slot",
         [](auto* l, auto* t) {
             // Three entries, then slots 0 and 1 emptied: {-1, -1, 3}. Add takes slot 1, the
             // higher of the two, and returns 1.
             l->Add(t->a.get()); l->Add(t->b.get()); l->Add(t->c.get());
             l->Delete(0); l->Delete(1);
             return l->Add(t->c.get());
         },
         1, {-1, 3, 3}},
        {"Insert(0) on two used entries shifts them up",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Add(t->b.get()); l->Insert(0, t->c.get()); return 0; }, 0,
         {3, 1, 2}},
        {"Insert on a released slot reuses it",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Add(t->b.get()); l->Delete(1); l->Insert(1, t->c.get()); return 0; },
         0, {1, 3}},
        {"Insert beyond the end appends",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Insert(9, t->b.get()); return 0; }, 0, {1, 2}},
        {"Put beyond the end appends, inside replaces",
         [](auto* l, auto* t) { l->Put(5, t->a.get()); l->Put(0, t->b.get()); l->Put(1, t->c.get()); return 0; }, 0,
         {2, 3}},
        {"IndexOf gives the highest index",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Add(t->b.get()); l->Add(t->a.get()); return l->IndexOf(t->a.get()); },
         2, {1, 2, 1}},
        {"IndexOf(nil) finds nothing, not even an emptied slot",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Delete(0); return l->IndexOf(nullptr); }, -1, {-1}},
        {"Exchange swaps inside, ignores outside",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Add(t->b.get()); l->Exchange(0, 1); l->Exchange(0, 5); return 0; },
         0, {2, 1}},
        {"Negative indexes are ignored",
         [](auto* l, auto* t) { l->Add(t->a.get()); l->Put(-1, t->b.get()); l->Insert(-1, t->b.get()); l->Delete(-1); return l->Get(-1) ? 1 : 0; },
         0, {1}},
        {"Clear empties", [](auto* l, auto* t) { l->Add(t->a.get()); l->Add(t->b.get()); l->Clear(); return l->GetCapacity(); },
         0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = TPvInterfaceAutoList::Create(QStringLiteral("TestList"), false);
        EXPECT_EQ(c.run(fresh.get(), this), c.result);
        EXPECT_EQ(tags(fresh.get()), c.after);
        EXPECT_EQ(fresh->GetCapacity(), fresh->GetCount());
    }
}

TEST_F(AutoListTest, EndsAndIdentityAreByObject)
{
    EXPECT_FALSE(list->First());
    EXPECT_FALSE(list->Last());
    EXPECT_FALSE(list->Get(0));
    list->Add(a.get());
    list->Add(b.get());
    EXPECT_TRUE(pv::sameObject(list->First().get(), a.get()));
    EXPECT_TRUE(pv::sameObject(list->Last().get(), b.get()));
    // The same object reached through another interface is found.
    auto basic = pv::queryInterface<IInterface>(b);
    EXPECT_EQ(list->IndexOf(basic.get()), 1);
}

TEST_F(AutoListTest, ReferencesAreHeldAndDropped)
{
    {
        auto x = item(9);
        list->Add(x.get());
    }
    // The fixture's three plus the one whose own pointer is already gone.
    EXPECT_EQ(g_items.load(), 4) << "the list keeps the item alive";
    list->Delete(0);
    EXPECT_EQ(g_items.load(), 3);
    {
        auto y = item(8);
        list->Add(y.get());
    }
    // Clear() drops the slots along with the references, unlike Delete(), which leaves an empty
    // slot behind.
    list->Clear();
    EXPECT_EQ(g_items.load(), 3);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST(AutoListRelease, ReleaseThreadWaitsForFinishedTaskThenDropsIt)
{
    // true asks for a release thread: a removed task is handed to it instead of being dropped in
    // the caller, which here is the task's own thread.
    auto list = TPvInterfaceAutoList::Create(QStringLiteral("ReleaseList"), true);
    const int before = g_tasks.load();
    pv::Event exitGate;
    {
        auto task = pv::makeThread<TTestTask>(false, nullptr, list.get(), &exitGate);
        task->SetTaskID(42);
        task->Start();
        EXPECT_NE(task->GetThreadID(), 0u);
        // Add() has to come before finish(), or the task could look for itself in the list before
        // it is there.
        EXPECT_EQ(list->Add(static_cast<IPvTaskThread*>(task.get())), 0);
        task->finish(); // its work ends: it removes itself from the list
    }
    // The gate makes this certain: the task cannot return before exitGate is set, so the count
    // cannot have dropped yet.
    EXPECT_EQ(g_tasks.load(), before + 1) << "still running: the list side keeps it";
    exitGate.set();
    EXPECT_TRUE(eventually([&] { return g_tasks.load() == before; })) << "task thread destroyed after release";
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_FALSE(list->Get(0));
    // A released slot is reused.
    auto x = item(5);
    EXPECT_EQ(list->Add(x.get()), 0);
}

TEST(AutoListRelease, RemoveNilStopsTheReleaseThread)
{
    auto list = TPvInterfaceAutoList::Create(QStringLiteral("StopList"), true);
    auto obj = pv::queryInterface<IInterface>(list);
    // The list object is itself the release thread, so the cast from its basic interface reaches
    // the thread's state.
    auto* thread = dynamic_cast<TPvInterfacedThread*>(obj.get());
    ASSERT_NE(thread, nullptr);
    // The release thread runs under the list's name.
    const QString comm = QStringLiteral("/proc/self/task/%1/comm").arg(thread->ThreadID());
    EXPECT_TRUE(eventually([&] { return pvtest::readFile(comm).trimmed() == "StopList"; }));
    // The result is the same -1 as for an absent item; the effect is the stop request checked
    // next.
    EXPECT_EQ(list->Remove(nullptr), -1);
    EXPECT_TRUE(thread->Terminated());
    thread->WaitFor(); // returns: the release thread has ended
    EXPECT_TRUE(thread->Finished());
}

TEST(AutoListRelease, ListWithoutReleaseThreadNeverStartsOne)
{
    auto list = TPvInterfaceAutoList::Create(QStringLiteral("Plain"), false);
    auto obj = pv::queryInterface<IInterface>(list);
    auto* thread = dynamic_cast<TPvInterfacedThread*>(obj.get());
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->Started());
    EXPECT_TRUE(pv::queryInterface<IInterfaceList>(list));
}

// ---------------------------------------------------------------- threads

TEST(InterfacedThread, TaskThreadAnswersItsInterfaceAndCountsReferences)
{
    const int before = g_tasks.load();
    {
        auto task = pv::makeThread<TTestTask>();
        auto intf = pv::queryInterface<IPvTaskThread>(static_cast<IInterface*>(static_cast<IPvTaskThread*>(task.get())));
        ASSERT_TRUE(intf);
        // One reference is held by task, the other by intf.
        EXPECT_EQ(task->refCount(), 2);
        EXPECT_TRUE(intf->CancelByTaskID(1, false));
        intf->SetTaskID(3);
        EXPECT_EQ(intf->GetTaskID(), 3);
        EXPECT_EQ(intf->GetThreadID(), 0u) << "not started";
        EXPECT_EQ(intf->WaitForFinish(), 0u) << "never started: returns at once";
        intf->Start();
        task->finish();
        EXPECT_EQ(intf->WaitForFinish(), 7u);
    }
    EXPECT_EQ(g_tasks.load(), before);
}

TEST(InterfacedThread, FreeRefusesWhileReferenced)
{
    // The smart pointer holds a reference, and that is what makes Free() raise.
    auto task = pv::makeThread<TTestTask>();
    try {
        task->Free();
        FAIL() << "no exception";
    } catch (const pv::EInvalidPointer& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invaild Pointer!"));
    }
    // Taken while task is alive, so the count includes it and only bare comes and goes.
    const int before = g_tasks.load();
    TTestTask* bare = new TTestTask();
    bare->Free(); // unreferenced: goes
    EXPECT_EQ(g_tasks.load(), before);
}

TEST(InterfacedThread, LastReleaseOfARunningThreadStopsItFirst)
{
    const int before = g_tasks.load();
    {
        // finish() is not called, so only the stop sent on destruction can end the task's wait;
        // without it this block would hang.
        auto task = pv::makeThread<TTestTask>();
        task->Start();
    } // destruction signals and waits
    EXPECT_EQ(g_tasks.load(), before);
}

TEST(InterfacedThread, StopProceduresOnANeverStartedThread)
{
    for (bool kill : {true, false}) {
        auto task = pv::makeThread<TTestTask>();
        if (kill)
            task->TerminateAndKill();
        else
            task->TerminateAndWait();
        EXPECT_TRUE(task->Terminated());
        EXPECT_EQ(task->cancels.load(), 1) << "Cancel stands in for SignalTerminate";
        EXPECT_FALSE(task->Started());
    }
}

TEST(InterfacedThread, StopProceduresOnACooperativeThread)
{
    for (bool kill : {true, false}) {
        auto task = pv::makeThread<TTestTask>();
        task->Start();
        if (kill)
            task->TerminateAndKill();
        else
            task->TerminateAndWait();
        EXPECT_TRUE(task->Finished());
        // The task ended by itself after Cancel(), so the value is the regular 7 even after
        // TerminateAndKill().
        EXPECT_EQ(task->WaitForFinish(), 7u);
    }
}

TEST(InterfacedThread, KillAbandonsAThreadThatIgnoresItsStopRequest)
{
    // The thread reads this flag through a pointer until it ends, so the test must not return
    // before the wait at the end succeeds.
    std::atomic<bool> letGo{false};
    const int before = g_tasks.load();
    {
        auto task = pv::makeThread<TTestTask>(true, &letGo);
        task->Start();
        task->TerminateAndKill(); // returns after its four steps
        EXPECT_FALSE(task->Finished());
        EXPECT_EQ(task->cancels.load(), 5) << "once up front and after each of the four time-outs";
        EXPECT_EQ(task->WaitForFinish(), 0u) << "an abandoned thread counts as ended";
    }
    EXPECT_EQ(g_tasks.load(), before + 1) << "the running thread keeps its object";
    letGo = true;
    EXPECT_TRUE(eventually([&] { return g_tasks.load() == before; })) << "freed when its run ends";
}

// A thread that never stops: the test process must still end normally after the kill.
TEST(InterfacedThread, AbandonedThreadDoesNotHoldUpProcessExit)
{
    // Static, because the thread goes on reading it after the test has returned.
    static std::atomic<bool> never{false};
    auto task = pv::makeThread<TTestTask>(true, &never);
    task->Start();
    task->TerminateAndKill();
    auto list = TPvInterfaceAutoList::Create(QStringLiteral("ExitList"), true);
    list->Add(static_cast<IPvTaskThread*>(task.get()));
    list->Remove(static_cast<IPvTaskThread*>(task.get()));
    task = nullptr;
    list = nullptr; // the release thread does not wait for the abandoned thread
    // There is nothing to compare here; the outcome is that the test program still ends.
    SUCCEED();
}

// ---------------------------------------------------------------- singleton thread

std::atomic<int> g_singletons{0};

// The base class creates the instance through the protected constructor, which is why it is a
// friend.
class TTestSingletonThread final : public pv::Singleton<TTestSingletonThread, TPvSingletonInterfacedThread> {
    friend class pv::Singleton<TTestSingletonThread, TPvSingletonInterfacedThread>;

public:
    ~TTestSingletonThread() override { --g_singletons; }

protected:
    TTestSingletonThread() { ++g_singletons; }
    void Execute() override {}
};

class SingletonThreadTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // ReleaseInstance() raises while references are held, so it is called only at a count of
        // zero. Mode 2 then forgets whatever is left, so the next test starts with no instance.
        if (auto* held = TTestSingletonThread::GetInstance(0); held && held->refCount() == 0)
            TTestSingletonThread::ReleaseInstance();
        TTestSingletonThread::GetInstance(2);
    }
};

// Mode 0 only looks, 1 creates the instance and 2 forgets it without destroying it.
TEST_F(SingletonThreadTest, GetInstanceModes)
{
    EXPECT_EQ(TTestSingletonThread::GetInstance(0), nullptr);
    auto* one = TTestSingletonThread::GetInstance(1);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->Started()) << "created suspended";
    EXPECT_EQ(TTestSingletonThread::SingletonInstance(), one);
    EXPECT_EQ(TTestSingletonThread::GetInstance(0), one);
    EXPECT_EQ(g_singletons.load(), 1);
    EXPECT_EQ(TTestSingletonThread::GetInstance(2), nullptr);
    EXPECT_EQ(TTestSingletonThread::GetInstance(0), nullptr) << "forgotten";
    // A forgotten instance is no longer held by the class, so the test has to free it.
    one->Free();
    EXPECT_EQ(g_singletons.load(), 0);
}

TEST_F(SingletonThreadTest, BadModesAndDirectCreationRaise)
{
    struct Case {
        std::function<void()> run;
        QString message;
    };
    // The messages are compared whole, so their spelling must stay as it is.
    const std::vector<Case> cases = {
        {[] { TTestSingletonThread::GetInstance(3); }, QStringLiteral("3 is invaild param in GetInstance()")},
        {[] { TTestSingletonThread::GetInstance(-1); }, QStringLiteral("-1 is invaild param in GetInstance()")},
        {[] { TTestSingletonThread::Create(); }, QStringLiteral("Create TTestSingletonThread only from SingletonInstance")},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << "no exception for " << c.message.toStdString();
        } catch (const pv::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_EQ(TTestSingletonThread::GetInstance(0), nullptr) << "a bad mode changes nothing";
}

TEST_F(SingletonThreadTest, DestroyingTheHeldInstanceForgetsIt)
{
    {
        // ref holds the only reference. ReleaseInstance() must refuse while it exists, and leaving
        // the block destroys the thread, which also has to clear the held instance so that no
        // stale pointer is handed out.
        pv::IntfPtr<TPvSingletonInterfacedThread> ref(TTestSingletonThread::SingletonInstance());
        try {
            TTestSingletonThread::ReleaseInstance();
            ADD_FAILURE() << "released while referenced";
        } catch (const pv::EInvalidPointer&) {
        }
        EXPECT_EQ(g_singletons.load(), 1);
    } // the last reference destroys it
    EXPECT_EQ(g_singletons.load(), 0);
    EXPECT_EQ(TTestSingletonThread::GetInstance(0), nullptr);
    // A new instance can be made after that. It has no references, so ReleaseInstance() may
    // destroy it.
    auto* fresh = TTestSingletonThread::SingletonInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(g_singletons.load(), 1);
    TTestSingletonThread::ReleaseInstance();
    EXPECT_EQ(g_singletons.load(), 0);
    EXPECT_EQ(TTestSingletonThread::GetInstance(0), nullptr);
}

} // namespace
