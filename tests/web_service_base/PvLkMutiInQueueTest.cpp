/*
 * Exercises a job queue that joins a list with five slots and a not-empty event. Take uses up a
 * slot even if it returns no job, and ReleaseSlot gives one back, so a taker blocks once all slots
 * are out. The event starts signalled, is set by Add and is reset when the list is found empty,
 * which lets a worker sleep between jobs. The last test covers the event class by itself.
 */
#include "web_service_base/PvLkMutiInQueue.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

struct Job : TPvQueueItem {
    explicit Job(QString n) : name(std::move(n)) {}
    QString name;
};

// The cast holds because these tests queue nothing but Job items; "nil" stands for an empty
// result.
QString nameOf(const std::unique_ptr<TPvQueueItem>& item)
{
    return item ? static_cast<Job*>(item.get())->name : QStringLiteral("nil");
}

class Queue : public ::testing::Test {
protected:
    // Declared before the queue, since members are built in this order and the queue's constructor
    // is given the lock.
    pv::CriticalSection lock;
    TPvLkMutiInQueue queue{QStringLiteral("ev"), lock, 5, QStringLiteral("sem")};
};

TEST_F(Queue, OrderOfAddAndAddFirst)
{
    // AddFirst puts a job at the front and Add at the back, which gives b, a, c. Take removes from
    // the back, so they come out as c, a, b.
    queue.AddFirst(std::make_unique<Job>(QStringLiteral("a")));
    queue.AddFirst(std::make_unique<Job>(QStringLiteral("b")));
    queue.Add(std::make_unique<Job>(QStringLiteral("c")));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(static_cast<Job*>(queue.GetItem(0))->name, QStringLiteral("b"));
    EXPECT_EQ(queue.GetItem(9), nullptr);
    EXPECT_EQ(nameOf(queue.Take()), QStringLiteral("c"));
    EXPECT_EQ(nameOf(queue.Take()), QStringLiteral("a"));
    EXPECT_EQ(nameOf(queue.Take()), QStringLiteral("b"));
    EXPECT_EQ(queue.GetFreeCount(), 2);
    // An empty queue still hands out a slot.
    EXPECT_EQ(nameOf(queue.Take()), QStringLiteral("nil"));
    EXPECT_EQ(queue.GetFreeCount(), 1);
    for (int i = 0; i < 4; ++i)
        queue.ReleaseSlot(QStringLiteral("worker"));
    EXPECT_EQ(queue.GetFreeCount(), 5);
    // A release beyond the maximum only wakes the worker.
    queue.ResetNotEmpty();
    queue.ReleaseSlot(QString());
    EXPECT_EQ(queue.GetFreeCount(), 5);
    // The four worker releases left one line each; the release beyond the maximum added neither a
    // slot nor a line.
    EXPECT_EQ(queue.TraceLines().size(), 4);
    EXPECT_TRUE(queue.TraceLines().first().contains(QStringLiteral("ThreadName: worker")));
}

TEST_F(Queue, SixthTakeWaitsForARelease)
{
    for (int i = 0; i < 6; ++i)
        queue.Add(std::make_unique<Job>(QString::number(i)));
    // Dropping the returned jobs frees no slot. All five are out, so the next Take blocks although
    // a job is still queued.
    for (int i = 0; i < 5; ++i)
        queue.Take();
    std::atomic<bool> taken{false};
    std::thread taker([&] {
        queue.Take();
        taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(taken.load());
    queue.ReleaseSlot(QString());
    taker.join();
    EXPECT_TRUE(taken.load());
    // The released slot went straight to the waiting Take, so none is free.
    EXPECT_EQ(queue.GetFreeCount(), 0);
}

TEST_F(Queue, NotEmptyEventStartsSignalled)
{
    EXPECT_TRUE(queue.WaitNotEmpty()); // returns at once
    // CheckEmpty also resets the event when the list is empty; otherwise the waiter below would
    // return at once.
    EXPECT_TRUE(queue.CheckEmpty());
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        queue.WaitNotEmpty();
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(woke.load());
    queue.Add(std::make_unique<Job>(QStringLiteral("x")));
    waiter.join();
    EXPECT_FALSE(queue.CheckEmpty());
    queue.Delete(0);
    queue.Delete(0); // on an empty list: resets the event
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(PvEventWrapper, SignalledAtCreation)
{
    TPvEvent ev(QStringLiteral("e"), true);
    EXPECT_TRUE(ev.WaitFor(0));
    ev.ResetEvent();
    EXPECT_FALSE(ev.WaitFor(10));
    ev.SetEvent();
    EXPECT_TRUE(ev.WaitFor(0));
    // With false, a successful wait uses up the signal, so the second wait fails. The first event
    // stayed signalled until ResetEvent.
    TPvEvent autoEv(QStringLiteral("a"), false);
    EXPECT_TRUE(autoEv.WaitFor(0));
    EXPECT_FALSE(autoEv.WaitFor(0));
}

} // namespace
