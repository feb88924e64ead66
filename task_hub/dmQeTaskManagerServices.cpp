// Start and stop of the services, the delayed hand-over of planning tasks, small helpers.
#include "task_hub/dmQeTaskManager.h"

#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"
#include "task_hub/PvJBlogServiceLink.h"

namespace {
constexpr int kSvcPlanningSeconds = 60;
constexpr int kSvcNextDelayMs = 5000;
} // namespace

QString TdmQeTaskManager::DefaultApplicationKey()
{
    return QStringLiteral("a07c2e95d1b8f364e0c9a72b5d18e6f3");
}

void TdmQeTaskManager::StartServices()
{
    if (ServicesStarted)
        return;
    ServicesStarted = true;
    m_sessionStarted = true;
    m_skipCaptcha = Host().IntOption(QStringLiteral("Blog"), QStringLiteral("POST_COM_SKIPCAPTCHA"), 1) != 0;
    const bool autoSync = Host().IntOption(QStringLiteral("Blog"), QStringLiteral("POST_COM_AUTOSYNC"), 1) != 0;
    m_blogOptions = autoSync ? PvBlogOption::AutoSyncComments : 0;
    if (const pv::IntfPtr<IPvLkBlogManager> manager = BlogService().Manager()) {
        manager->SetOptions(m_blogOptions);
        manager->SetPlanningActive(true, kSvcPlanningSeconds);
    }
    timDelayStartupTask.start();
}

void TdmQeTaskManager::StopServices()
{
    ServicesStarted = false;
    if (const pv::IntfPtr<IPvLkBlogManager> manager = BlogService().Manager())
        manager->SetPlanningActive(false, kSvcPlanningSeconds);
    SetMicroBlogSchedule(false);
}

void TdmQeTaskManager::DelayStartupTick()
{
    if (m_planningQueue.Tasks.isEmpty()) {
        timDelayStartupTask.stop();
        return;
    }
    if (!m_delayTimerTicked) {
        m_delayTimerTicked = true;
        timDelayStartupTask.setInterval(kSvcNextDelayMs);
    }
    if (m_planningHandedOver < m_planningQueue.Tasks.size()) {
        TPvLkPlanningTaskInfoRec one;
        one.Tasks.append(m_planningQueue.Tasks[m_planningHandedOver]);
        ++m_planningHandedOver;
        m_planning.append(one.Tasks.first());
        if (const pv::IntfPtr<IPvLkBlogManager> manager = BlogService().Manager())
            manager->AddPlanningTask(one);
    }
    if (m_planningHandedOver >= m_planningQueue.Tasks.size()) {
        timDelayStartupTask.stop();
        m_planningQueue.Tasks.clear();
        m_planningHandedOver = 0;
    }
}

void TdmQeTaskManager::AddBlogPlanningTask(std::int32_t accountId, std::int32_t id2, std::int32_t id3, const QString& text1,
                                           const QString& text2)
{
    TPvLkPlanningTaskRec task;
    task.Kind = 0;
    task.Interval = 30;
    task.AccountId = accountId;
    task.Value2 = id2;
    task.Value3 = id3;
    task.Text1 = text1;
    task.Text2 = text2;
    if (!m_sessionStarted) {
        m_planningQueue.Tasks.append(task);
        return;
    }
    m_planning.append(task);
    TPvLkPlanningTaskInfoRec tasks;
    tasks.Tasks.append(task);
    if (const pv::IntfPtr<IPvLkBlogManager> manager = BlogService().Manager())
        manager->AddPlanningTask(tasks);
}

bool TdmQeTaskManager::IsValidShortText(const QString& text)
{
    return !text.trimmed().isEmpty() && text.size() < 151;
}

void TdmQeTaskManager::IncBusy()
{
    std::lock_guard<std::mutex> g(m_busyLock);
    ++m_busy;
}

void TdmQeTaskManager::DecBusy()
{
    std::lock_guard<std::mutex> g(m_busyLock);
    --m_busy;
}

std::int32_t TdmQeTaskManager::Busy() const
{
    std::lock_guard<std::mutex> g(m_busyLock);
    return m_busy;
}

