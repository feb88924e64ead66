#include "task_hub/PvJScheduler.h"

#include "platform/Exception.h"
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

namespace {

void check(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::Exception(result.Message);
}

} // namespace

void TPvJSchedulerClient::SetSchedule(std::int32_t taskId, std::int16_t taskType, bool store, double dateTime)
{
    if (!m_store || !store)
        return;
    TPvQjExecResultRec result;
    m_store->DeleteScheduledTask(taskId, taskType, result);
    check(result);
    if (!pv::isDateTimeSet(dateTime))
        return;
    m_store->AddScheduledTask({0, taskId, taskType, dateTime}, result);
    check(result);
}

void TPvJSchedulerClient::DeleteTask(std::int32_t taskId, std::int16_t taskType)
{
    if (!m_store)
        return;
    TPvQjExecResultRec result;
    m_store->DeleteScheduledTask(taskId, taskType, result);
    check(result);
}
