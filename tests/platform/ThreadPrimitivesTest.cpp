/*
 * Exercises events, semaphores, critical sections and thread names, with real threads where a
 * second one matters. Results travel from a worker to the test in plain captured variables, so
 * each is read only after join, which orders the accesses.
 */
#include "platform/ThreadPrimitives.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using pv::WaitResult;

TEST(ThreadPrimitives, AutoResetEventWakesOneWaitAndResets)
{
    pv::Event e(false, true);
    EXPECT_EQ(e.waitFor(0), WaitResult::Signaled);
    EXPECT_FALSE(e.isSet());
    EXPECT_EQ(e.waitFor(0), WaitResult::Timeout);

    WaitResult got = WaitResult::Timeout;
    std::thread waiter([&] { got = e.waitFor(pv::kInfinite); });
    // It makes no difference whether this runs before or after the waiter starts waiting: the
    // event stays set until a wait consumes it.
    e.set();
    waiter.join();
    EXPECT_EQ(got, WaitResult::Signaled);
    EXPECT_FALSE(e.isSet()) << "the wait it woke reset it";
}

TEST(ThreadPrimitives, ManualResetEventStaysSetUntilReset)
{
    pv::Event e(true, false);
    EXPECT_EQ(e.waitFor(0), WaitResult::Timeout);
    e.set();
    WaitResult a = WaitResult::Timeout, b = WaitResult::Timeout;
    std::thread t1([&] { a = e.waitFor(pv::kInfinite); });
    std::thread t2([&] { b = e.waitFor(pv::kInfinite); });
    // Both waits return from one set, because a manual-reset event is not cleared by the wait it
    // releases.
    t1.join();
    t2.join();
    EXPECT_EQ(a, WaitResult::Signaled);
    EXPECT_EQ(b, WaitResult::Signaled);
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_EQ(e.waitFor(0), WaitResult::Timeout);
}

TEST(ThreadPrimitives, SemaphoreKeepsItsLimits)
{
    pv::Semaphore s(0, 2);
    EXPECT_FALSE(s.acquire(0));
    EXPECT_TRUE(s.release());
    // One unit is free, so two more would make three against a maximum of two. The call is refused
    // whole and adds nothing.
    EXPECT_FALSE(s.release(2)) << "would pass the maximum";
    EXPECT_EQ(s.available(), 1);
    EXPECT_TRUE(s.release());
    EXPECT_FALSE(s.release());
    EXPECT_FALSE(s.release(0));
    EXPECT_TRUE(s.acquire(0));
    EXPECT_TRUE(s.acquire(0));
    EXPECT_FALSE(s.acquire(0));

    bool got = false;
    std::thread taker([&] { got = s.acquire(pv::kInfinite); });
    s.release();
    taker.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(s.available(), 0);
}

TEST(ThreadPrimitives, ReentrantCriticalSection)
{
    pv::CriticalSection cs;
    cs.enter();
    EXPECT_TRUE(cs.tryEnter()) << "the owner may enter again";
    bool other = true;
    std::thread t([&] { other = cs.tryEnter(); });
    t.join();
    EXPECT_FALSE(other);
    // Entering twice takes two leaves before another thread could get in.
    cs.leave();
    cs.leave();
}

TEST(ThreadPrimitives, ThreadNamesAreCutToFifteenBytes)
{
    QString plain, utf8;
    std::uint32_t workerId = 0;
    std::thread t([&] {
        pv::setThreadName("SchedulerThreadExtra");
        plain = pv::currentThreadName();
        // Eight two-byte letters make 16 bytes. A cut at 15 would split the last letter, so seven
        // letters, 14 bytes, remain.
        pv::setThreadName(QString::fromUtf8("\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"));
        utf8 = pv::currentThreadName();
        workerId = pv::currentThreadId();
    });
    t.join();
    EXPECT_EQ(plain, "SchedulerThread");
    EXPECT_EQ(utf8, QString::fromUtf8("\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"))
        << "cut at a character boundary";
    EXPECT_NE(workerId, pv::currentThreadId());
}

} // namespace
