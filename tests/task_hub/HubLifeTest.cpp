// The hub's life with the real libraries bound: a worker's alert reaches the screen through the hub
// window, every message is dropped once the program shuts down (the sender hears "not delivered"), and
// destroying the hub while a worker waits in a send lets both go on, with nothing delivered afterwards.
#include "common/ServiceLibraries.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

#include <atomic>
#include <future>
#include "common/TestSupport.h"
#include <gtest/gtest.h>
#include <thread>

namespace hub_life_test {

// A message number no part handles; the test's own handler stands for a completion handler.
constexpr int kTestMessage = 3365;

template <class T>
bool ready(std::future<T>& f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

class LifeRecorderHost : public IPvJQeTaskHubHost {
public:
    bool IsShuttingDown() override
    {
        ++asked;
        return shuttingDown;
    }
    std::atomic<bool> shuttingDown{false};
    std::atomic<int> asked{0};
};

class HubLife : public ::testing::Test {
protected:
    HubLife()
    {
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&host);
        hub->Window().AddHandler(kTestMessage, [this](qintptr wParam, qintptr lParam) {
            ++handled;
            *reinterpret_cast<int*>(lParam) = int(wParam) * 2;
        });
    }
    ~HubLife() override
    {
        if (hub)
            hub->DesktopAlert().CloseAllAlerts();
        hub.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A worker's send with its record on the worker's stack: whether it was delivered, and the answer.
    std::future<std::pair<bool, int>> sendFromWorker(int value)
    {
        return std::async(std::launch::async, [this, value] {
            int answer = -1;
            const bool delivered = hub->Window().Send(kTestMessage, value, reinterpret_cast<qintptr>(&answer));
            return std::make_pair(delivered, answer);
        });
    }

    pvtest::TaskHubLibraries libs;
    LifeRecorderHost host;
    std::unique_ptr<TdmQeTaskManager> hub;
    std::atomic<int> handled{0};
};

TEST_F(HubLife, AWorkersAlertShowsOnTheMainThread)
{
    auto worker = std::async(std::launch::async, [this] { hub->ShowScheduledAlert(0, 4); });
    ASSERT_TRUE(pvtest::pumpUntil([&] { return ready(worker); }));
    worker.get();
    const auto open = hub->DesktopAlert().OpenAlerts();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open.front()->isVisible());
    EXPECT_EQ(open.front()->HeaderText(), QStringLiteral("Blog Scheduled Task"));
    EXPECT_EQ(open.front()->MessageText(), QStringLiteral("4 blog publishing scheduled successfully."));
    // a scheduled job has not failed: the success colours, and a click opens the task list
    EXPECT_EQ(open.front()->Look().ColorFrom, QColor(225, 235, 248));
    // the hub takes its open alerts with it
    QPointer<TPvJDesktopAlertWindow> window(open.front());
    hub.reset();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(HubLife, OnceShuttingDownEveryMessageIsDroppedAndItsSenderHearsSo)
{
    auto before = sendFromWorker(21);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return ready(before); }));
    EXPECT_EQ(before.get(), std::make_pair(true, 42));
    EXPECT_EQ(handled.load(), 1);

    host.shuttingDown = true;
    for (int value : {5, 6}) { // a second message is dropped the same way
        auto after = sendFromWorker(value);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return ready(after); }));
        EXPECT_EQ(after.get(), std::make_pair(false, -1));
    }
    int answer = -1;
    EXPECT_FALSE(hub->Window().Send(kTestMessage, 7, reinterpret_cast<qintptr>(&answer)));
    EXPECT_EQ(answer, -1);
    // an alert a worker raises now shows nothing
    auto alert = std::async(std::launch::async, [this] { hub->ShowScheduledAlert(1, 2); });
    ASSERT_TRUE(pvtest::pumpUntil([&] { return ready(alert); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub->DesktopAlert().OpenAlerts().empty());
    EXPECT_EQ(handled.load(), 1);
    EXPECT_GT(host.asked.load(), 0);
}

TEST_F(HubLife, DestroyingTheHubReleasesAWaitingSenderAndDeliversNothingAfterwards)
{
    std::atomic<bool> sending{false};
    auto worker = std::async(std::launch::async, [this, &sending] {
        int answer = -1;
        TdmQeTaskManager* target = hub.get();
        sending = true;
        const bool delivered = target->Window().Send(kTestMessage, 9, reinterpret_cast<qintptr>(&answer));
        return std::make_pair(delivered, answer);
    });
    // the main thread turns no events: the worker stays in its send until the hub goes
    while (!sending)
        std::this_thread::yield();
    EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    hub.reset();
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(worker.get(), std::make_pair(false, -1));
    // the queued delivery went with the window
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(handled.load(), 0);
}

} // namespace hub_life_test
