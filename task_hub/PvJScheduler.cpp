#include "task_hub/PvJScheduler.h"

#include "platform/ThreadPrimitives.h"

TPvJScheduler* PvJScheduler = nullptr;

TPvJScheduler::TPvJScheduler() : m_thread([this] { Run(); }) {}

TPvJScheduler::~TPvJScheduler()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_terminated = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TPvJScheduler::Wake()
{
    if (!Active)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_woken = true;
    }
    m_wake.notify_all();
}

void TPvJScheduler::Run()
{
    pv::setThreadName(QStringLiteral("SchedulerThread"));
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_terminated) {
        m_wake.wait(guard, [this] { return m_woken || m_terminated; });
        m_woken = false;
        // Due jobs go to the registered clients once the hub is complete.
    }
}
