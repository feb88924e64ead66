// The hub's message window and its guarded events, with real worker threads: a worker's send waits for
// the main thread and reads what the handler filled in; dropped, closed and unhandled sends answer false
// and run nothing; a failing handler is reported, never thrown at the sender; clearing an event waits
// for a call running on another thread.
#include "task_hub/PvJQeTaskHubEvent.h"
#include "task_hub/PvJQeTaskHubWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <future>
#include "common/TestSupport.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace hub_window_test {

constexpr int kQuery = 3441;
constexpr int kOther = 3365;

// Turns the main thread's event loop until done() or a generous deadline.
struct Query {
    int asked = 0;
    QString answer;
    Qt::HANDLE answeredOn = nullptr;
};

QtMessageHandler g_previous = nullptr;
QStringList* g_warnings = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && g_warnings)
        g_warnings->append(text);
    else if (g_previous)
        g_previous(type, context, text);
}

// Collects qWarning texts while it lives.
struct WarningLog {
    WarningLog()
    {
        g_warnings = &texts;
        g_previous = qInstallMessageHandler(recordWarning);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(g_previous);
        g_warnings = nullptr;
    }
    QStringList texts;
};

TEST(HubWindow, WorkersSendsRunOnTheMainThreadAndReadWhatTheHandlerFilledIn)
{
    TPvJQeTaskHubWindow window;
    window.AddHandler(kQuery, [](qintptr wParam, qintptr lParam) {
        auto* q = reinterpret_cast<Query*>(lParam);
        q->answer = QStringLiteral("account %1 of %2").arg(wParam).arg(q->asked);
        q->answeredOn = QThread::currentThreadId();
    });

    // five workers at once, each with its record on its own stack
    std::vector<std::future<std::pair<bool, Query>>> sent;
    for (int i = 1; i <= 5; ++i)
        sent.push_back(std::async(std::launch::async, [&window, i] {
            Query q;
            q.asked = i * 10;
            const bool ran = window.Send(kQuery, i, reinterpret_cast<qintptr>(&q));
            return std::make_pair(ran, q);
        }));
    ASSERT_TRUE(pvtest::pumpUntil([&] {
        for (auto& f : sent)
            if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
        return true;
    }));
    for (int i = 1; i <= 5; ++i) {
        const auto [ran, q] = sent[i - 1].get();
        EXPECT_TRUE(ran);
        EXPECT_EQ(q.answer, QStringLiteral("account %1 of %2").arg(i).arg(i * 10));
        EXPECT_EQ(q.answeredOn, QThread::currentThreadId());
    }

    // from the main thread the handler runs at once
    Query q;
    EXPECT_TRUE(window.Send(kQuery, 9, reinterpret_cast<qintptr>(&q)));
    EXPECT_EQ(q.answer, QStringLiteral("account 9 of 0"));
}

struct NotDeliveredCase {
    const char* name;
    bool shuttingDown;
    bool closed;
    int msg;
};

class NotDelivered : public ::testing::TestWithParam<NotDeliveredCase> {};

TEST_P(NotDelivered, AnswersFalseFromAnyThreadAndRunsNothing)
{
    const NotDeliveredCase c = GetParam();
    TPvJQeTaskHubWindow window;
    std::atomic<int> ran{0};
    window.AddHandler(kQuery, [&ran](qintptr, qintptr) { ++ran; });
    std::atomic<bool> shuttingDown{c.shuttingDown};
    window.SetDropRule([&shuttingDown] { return shuttingDown.load(); });
    if (c.closed)
        window.Close();

    EXPECT_FALSE(window.Send(c.msg, 1, 2));
    auto worker = std::async(std::launch::async, [&window, &c] { return window.Send(c.msg, 1, 2); });
    ASSERT_TRUE(pvtest::pumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(worker.get());
    // a second message is dropped the same way
    EXPECT_FALSE(window.Send(c.msg, 3, 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(window.IsClosed(), c.closed);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotDelivered,
                         ::testing::Values(NotDeliveredCase{"ShuttingDown", true, false, kQuery},
                                           NotDeliveredCase{"Closed", false, true, kQuery},
                                           NotDeliveredCase{"NoHandler", false, false, kOther}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HubWindow, CloseWakesAWaitingSenderAndItsMessageNeverRuns)
{
    TPvJQeTaskHubWindow window;
    std::atomic<int> ran{0};
    window.AddHandler(kQuery, [&ran](qintptr, qintptr) { ++ran; });
    std::atomic<bool> sending{false};
    auto worker = std::async(std::launch::async, [&] {
        sending = true;
        return window.Send(kQuery, 1, 0);
    });
    // the main thread turns no events: the sender stays blocked until the window closes
    while (!sending)
        std::this_thread::yield();
    EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    window.Close();
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(worker.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_FALSE(window.HasHandler(kQuery));
}

TEST(HubWindow, AFailingHandlerIsReportedAndNeverReachesTheSender)
{
    TPvJQeTaskHubWindow window;
    window.AddHandler(kQuery, [](qintptr wParam, qintptr) {
        if (wParam == 1)
            throw std::runtime_error("the blog list is gone");
        throw 42;
    });
    WarningLog log;
    bool fromMain = false;
    EXPECT_NO_THROW(fromMain = window.Send(kQuery, 1, 0));
    EXPECT_TRUE(fromMain);
    auto worker = std::async(std::launch::async, [&window] { return window.Send(kQuery, 2, 0); });
    ASSERT_TRUE(pvtest::pumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    bool fromWorker = false;
    EXPECT_NO_THROW(fromWorker = worker.get());
    EXPECT_TRUE(fromWorker);
    ASSERT_EQ(log.texts.size(), 2);
    EXPECT_TRUE(log.texts[0].contains(QStringLiteral("3441"))) << log.texts[0].toStdString();
    EXPECT_TRUE(log.texts[0].contains(QStringLiteral("the blog list is gone"))) << log.texts[0].toStdString();
    EXPECT_TRUE(log.texts[1].contains(QStringLiteral("unknown failure"))) << log.texts[1].toStdString();
    // the window still works
    window.AddHandler(kOther, [](qintptr, qintptr) {});
    EXPECT_TRUE(window.Send(kOther));
}

// ---- guarded events

TEST(HubEvent, ClearingWaitsForACallRunningOnAnotherThread)
{
    TPvJHubEvent<int> event;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<int> seen{0};
    // the form's state that the handler holds: gone once clearing has returned
    auto form = std::make_shared<int>(0);
    const std::weak_ptr<int> formState = form;
    event = [&, form](int value) {
        inside = true;
        while (!release)
            std::this_thread::yield();
        *form = value;
        seen = value;
    };
    form.reset();

    auto worker = std::async(std::launch::async, [&] { return event(7); });
    while (!inside)
        std::this_thread::yield();
    std::atomic<bool> cleared{false};
    auto clearer = std::async(std::launch::async, [&] {
        event = nullptr;
        cleared = true;
    });
    // the clearer waits while the call runs
    EXPECT_EQ(clearer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(cleared.load());
    release = true;
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(worker.get());
    ASSERT_EQ(clearer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(seen.load(), 7);
    EXPECT_TRUE(formState.expired());
    // after clearing, a raise calls nothing
    EXPECT_FALSE(bool(event));
    EXPECT_FALSE(event(8));
    EXPECT_EQ(seen.load(), 7);
}

TEST(HubEvent, AHandlerMayClearOrReplaceItself)
{
    TPvJHubEvent<const QString&> event;
    QStringList calls;
    event = [&](const QString& text) {
        calls << QStringLiteral("first ") + text;
        event = [&](const QString& later) { calls << QStringLiteral("second ") + later; };
    };
    EXPECT_TRUE(event(QStringLiteral("a")));
    EXPECT_TRUE(event(QStringLiteral("b")));
    event = [&](const QString& text) {
        calls << QStringLiteral("last ") + text;
        event = nullptr;
    };
    EXPECT_TRUE(event(QStringLiteral("c")));
    EXPECT_FALSE(event(QStringLiteral("d")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first a"), QStringLiteral("second b"), QStringLiteral("last c")}));

    // a failing handler leaves the event clearable
    event = [](const QString&) { throw std::runtime_error("form failed"); };
    EXPECT_THROW(event(QStringLiteral("e")), std::runtime_error);
    auto clearer = std::async(std::launch::async, [&] { event = nullptr; });
    ASSERT_EQ(clearer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(bool(event));
}

// Two wizards in a row: the older one's end must not take the newer one's handler away.
TEST(HubEvent, AFormClearsOnlyTheHandlerStillItsOwn)
{
    TPvJHubEvent<int> event;
    int first = 0, second = 0;
    const int formA = 0, formB = 0;
    event.Set([&](int v) { first += v; }, &formA);
    event.Set([&](int v) { second += v; }, &formB);
    EXPECT_EQ(event.Owner(), &formB);
    event.ClearIfOwner(&formA); // A ends after B took over
    EXPECT_TRUE(event(2));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    event.ClearIfOwner(&formB);
    EXPECT_FALSE(event(3));
    EXPECT_EQ(event.Owner(), nullptr);
    // a plain assignment names no owner: no form clears it
    event = [&](int v) { first += v; };
    event.ClearIfOwner(&formA);
    EXPECT_TRUE(event(1));
    EXPECT_EQ(first, 1);
}

} // namespace hub_window_test
