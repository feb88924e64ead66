/*
 * Creates and frees the controllers that display the job list. The list owns each one and hands
 * out a bare pointer, and the controller's cancel and resume requests come back to the list
 * through callbacks.
 */
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "task_hub/PvJTaskManagerDisplayDataController.h"

TPvJTaskManagerDisplayDataController* TdmQeTaskTaskMaintenance::CreateDisplayController()
{
    std::lock_guard lock(PvJTaskListLock());
    m_displayControllers.push_back(std::make_unique<TPvJTaskManagerDisplayDataController>(m_table));
    TPvJTaskManagerDisplayDataController* controller = m_displayControllers.back().get();
    controller->OnCancelRequest = [this](std::int32_t jobId) { CancelTaskById(jobId); };
    controller->OnResumeRequest = [this](const QList<std::int32_t>& jobIds) { ResumeTasks(jobIds); };
    return controller;
}

void TdmQeTaskTaskMaintenance::FreeDisplayController(TPvJTaskManagerDisplayDataController* controller)
{
    std::lock_guard lock(PvJTaskListLock());
    // A pointer not held here matches nothing.
    std::erase_if(m_displayControllers, [controller](const auto& held) { return held.get() == controller; });
}
