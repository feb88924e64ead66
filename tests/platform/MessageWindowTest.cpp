/*
 * Tests a message window that runs handlers on the thread owning it, whichever thread the message
 * comes from. Posts are queued with a copy of their payload and need a running event loop; a send
 * waits for the handler's result, and on the owning thread calls it directly. Other threads use a
 * target, which may outlive the window. Closing drops what is queued and releases waiting senders,
 * so worker threads can be joined without a loop.
 */
#include "platform/Exception.h"
#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using pv::Message;
using pv::MessageWindow;
using pv::SendStatus;

// Runs the main thread's event loop until the condition holds (the limit only stops a broken test).
template <class F>
bool pumpUntil(F condition)
{
    return QTest::qWaitFor(condition, 60000);
}

TEST(MessageWindow, PostsArriveInOrderWithTheirOwnCopies)
{
    MessageWindow w("test");
    QStringList seen;
    w.setHandler(3352, [&](const Message& m) {
        const QString* text = m.payloadAs<QString>();
        seen << QStringLiteral("%1:%2:%3").arg(m.wParam).arg(m.lParam).arg(text ? *text : QStringLiteral("?"));
        return qintptr(0);
    });
    {
        QString payload = "first";
        EXPECT_TRUE(w.post(3352, 1, 10, payload));
        payload = "changed"; // the queued copy is not touched
        EXPECT_TRUE(w.post(3352, 2, 20, QStringLiteral("second")));
    }
    // The worker gets its own copy of the target, not the window. Joining before the loop runs
    // fixes the order: the third post is queued after the two from this thread.
    std::thread worker([t = w.target()] { t.post(3352, 3, 30, QStringLiteral("third")); });
    worker.join();
    EXPECT_TRUE(seen.isEmpty()) << "posts wait for the event loop";
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QStringList{"1:10:first", "2:20:second", "3:30:third"}));
}

TEST(MessageWindow, SendOnTheOwningThreadRunsAtOnce)
{
    MessageWindow w;
    w.setHandler(7, [](const Message& m) { return m.wParam + m.lParam; });
    // No event loop runs here, so the 42 (40 + 2) can only come from a direct call.
    const pv::SendResult r = w.send(7, 40, 2);
    EXPECT_EQ(r.status, SendStatus::Handled);
    EXPECT_EQ(r.value, 42);
    EXPECT_EQ(w.send(8).status, SendStatus::NoHandler);
}

TEST(MessageWindow, SendFromAWorkerRunsOnTheOwningThread)
{
    MessageWindow w;
    QThread* ranOn = nullptr;
    // Writing ranOn needs no lock, since the handler runs on the main thread, which also reads it.
    w.setHandler(3425, [&](const Message& m) {
        ranOn = QThread::currentThread();
        return qintptr(*m.payloadAs<int>() * 2);
    });
    std::atomic<bool> done{false};
    pv::SendResult result;
    std::thread worker([&, t = w.target()] {
        result = t.send(3425, 0, 0, 21);
        done = true;
    });
    // The main thread has to process events while the worker waits in send; joining first would
    // leave each waiting for the other. The plain result is read only after the join.
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result.status, SendStatus::Handled);
    EXPECT_EQ(result.value, 42);
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(MessageWindow, CloseReleasesAWorkerSendingInALoop)
{
    auto w = std::make_unique<MessageWindow>();
    std::atomic<int> handled{0};
    w->setHandler(1, [&](const Message&) { return qintptr(++handled); });
    std::atomic<int> dropped{0};
    std::thread worker([&, t = w->target()] {
        for (;;) {
            const pv::SendResult r = t.send(1);
            if (r.dropped()) {
                ++dropped;
                break;
            }
        }
        // Once closed, every later send is dropped at once.
        if (t.send(1).dropped() && !t.post(1))
            ++dropped;
    });
    // Waiting for 20 handled sends makes sure the worker is in the middle of its loop when close
    // comes.
    ASSERT_TRUE(pumpUntil([&] { return handled.load() >= 20; }));
    w->close();
    worker.join(); // no event loop runs here: only close can release the worker
    // One for the send that ended the loop, one for the later send and post both being refused.
    EXPECT_EQ(dropped.load(), 2);
    w.reset();
}

TEST(MessageWindow, AfterCloseEverythingIsDropped)
{
    MessageWindow w;
    int calls = 0;
    w.setHandler(5, [&](const Message&) { return qintptr(++calls); });
    EXPECT_TRUE(w.post(5));
    EXPECT_TRUE(w.post(5));
    w.close();
    // Gives the two queued posts every chance to run, so calls staying 0 shows that close removed
    // them.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0) << "queued posts are dropped by close";
    EXPECT_FALSE(w.post(5));
    EXPECT_EQ(w.send(5).status, SendStatus::Dropped);
    pv::SendResult fromWorker;
    std::thread worker([&, t = w.target()] { fromWorker = t.send(5); });
    worker.join();
    EXPECT_EQ(fromWorker.status, SendStatus::Dropped);
    EXPECT_TRUE(w.isClosed());

    // A target outlives its window safely.
    pv::MessageTarget target;
    {
        MessageWindow gone;
        target = gone.target();
    }
    EXPECT_TRUE(target.isClosed());
    EXPECT_FALSE(target.post(1));
    EXPECT_TRUE(target.send(1).dropped());
}

TEST(MessageWindow, HandlerExceptionsAreReportedNotThrown)
{
    MessageWindow w;
    QStringList reports;
    w.setReportCallback([&](const QString& cls, const QString& msg, int number) {
        reports << QStringLiteral("%1|%2|%3").arg(cls, msg).arg(number);
    });
    // An exception of the platform reports its own class name, a standard one is reported as
    // "Exception" with its text, and a thrown int has no text to give. The number is the message
    // being handled.
    w.setHandler(3433, [](const Message&) -> qintptr { throw pv::EConvertError("bad value"); });
    w.setHandler(3434, [](const Message&) -> qintptr { throw std::runtime_error("plain"); });
    w.setHandler(3435, [](const Message&) -> qintptr { throw 5; });
    // Runs at once on this thread, so its report comes first, ahead of the two posts that wait for
    // the loop.
    EXPECT_EQ(w.send(3433).status, SendStatus::Failed);
    EXPECT_TRUE(w.post(3434));
    EXPECT_TRUE(w.post(3435));
    ASSERT_TRUE(pumpUntil([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports, (QStringList{"EConvertError|bad value|3433", "Exception|plain|3434",
                                    "Exception|Unknown exception|3435"}));
}

TEST(MessageWindow, DestroyedFromItsOwnHandler)
{
    // A raw pointer, because the handler itself deletes the window. The code that called the
    // handler must not touch the window afterwards.
    auto* w = new MessageWindow;
    bool ran = false;
    w->setHandler(9, [&](const Message&) {
        ran = true;
        delete w;
        return qintptr(0);
    });
    w->post(9);
    ASSERT_TRUE(pumpUntil([&] { return ran; }));
    // Deferred deletes are not handled by a plain pass over posted events, so they are flushed
    // here by name before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
