/*
 * Keeps timed tasks in memory in time order and mirrors changes to a database store. LoadTasks
 * fills the rows and binds the store; before that, changes stay in memory. The methods that touch
 * the rows take m_lock themselves, while Find, DeleteLocked and Sort expect it held, because the
 * mutex is not recursive.
 */
#include "task_hub/dmScheduledTask.h"

#include "platform/Exception.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<std::int32_t> g_localId{0};

void checkTaskStore(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::Exception(result.Message);
}

bool earlier(const TdmScheduledTask::Row& a, const TdmScheduledTask::Row& b)
{
    // Id breaks ties, so at equal times a local task with id -2 comes before a stored one with id
    // 7.
    return a.DateTime != b.DateTime ? a.DateTime < b.DateTime : a.Id < b.Id;
}

} // namespace

std::int32_t TdmScheduledTask::NextLocalId()
{
    // Atomic because the counter is shared by the whole process, while m_lock guards one instance
    // only.
    return --g_localId;
}

void TdmScheduledTask::LoadTasks(pv::IntfPtr<IPvQjDBTaskDBInfo> store)
{
    if (!store)
        throw pv::Exception(QStringLiteral("The job store is not bound."));
    TPvQjExecResultRec result;
    const TPvQjDBScheduledTaskArray stored = store->LoadScheduledTasks(result);
    checkTaskStore(result);
    // Locked only once the store has answered, so a slow load does not hold up GetDueTasks.
    std::lock_guard guard(m_lock);
    m_rows.clear();
    for (const TPvQjDBScheduledTaskRec& task : stored)
        m_rows.push_back({task.Id, task.TaskId, task.TaskType, task.DateTime});
    Sort();
    m_store = std::move(store);
}

bool TdmScheduledTask::HasStore() const
{
    std::lock_guard guard(m_lock);
    return bool(m_store);
}

bool TdmScheduledTask::GetDueTasks(pv::TDateTime now, TPvJScheduleTaskInfoArray& list) const
{
    std::lock_guard guard(m_lock);
    list.clear();
    bool due = false;
    for (const Row& row : m_rows) {
        // The rows are in time order, so the first later one ends the scan. A row timed exactly at
        // now is due.
        if (row.DateTime > now)
            break;
        // Set before the type check, so the result can be true while list stays empty.
        due = true;
        if (row.TaskType == 0)
            list.append({0, row.TaskId, 0, row.DateTime});
    }
    return due;
}

void TdmScheduledTask::SetTask(const TPvJScheduledTaskRec& task)
{
    std::lock_guard guard(m_lock);
    auto row = Find(task.TaskId, task.TaskType);
    TPvQjExecResultRec result;
    if (row != m_rows.end()) {
        if (!pv::isDateTimeSet(task.DateTime)) {
            DeleteLocked(row);
            return;
        }
        if (task.Store && m_store) {
            m_store->UpdateScheduledTask({row->Id, task.TaskId, task.TaskType, task.DateTime}, result);
            checkTaskStore(result);
        }
        // Reached only if the store accepted the new time; a failure throws above and the row
        // keeps its old one.
        row->DateTime = task.DateTime;
    } else {
        if (!pv::isDateTimeSet(task.DateTime))
            return;
        std::int32_t id = 0;
        if (task.Store && m_store) {
            id = m_store->AddScheduledTask({0, task.TaskId, task.TaskType, task.DateTime}, result);
            checkTaskStore(result);
        } else {
            id = NextLocalId();
        }
        m_rows.push_back({id, task.TaskId, task.TaskType, task.DateTime});
    }
    Sort();
}

void TdmScheduledTask::DeleteTask(std::int32_t taskId, std::int16_t taskType)
{
    std::lock_guard guard(m_lock);
    auto row = Find(taskId, taskType);
    if (row != m_rows.end())
        DeleteLocked(row);
}

std::vector<TdmScheduledTask::Row> TdmScheduledTask::Rows() const
{
    std::lock_guard guard(m_lock);
    return m_rows;
}

std::vector<TdmScheduledTask::Row>::iterator TdmScheduledTask::Find(std::int32_t taskId, std::int16_t taskType)
{
    return std::find_if(m_rows.begin(), m_rows.end(),
                        [&](const Row& r) { return r.TaskId == taskId && r.TaskType == taskType; });
}

void TdmScheduledTask::DeleteLocked(std::vector<Row>::iterator row)
{
    // The store goes first: a failed delete leaves the row, so memory and database still agree.
    if (m_store) {
        TPvQjExecResultRec result;
        m_store->DeleteScheduledTask(row->TaskId, row->TaskType, result);
        checkTaskStore(result);
    }
    m_rows.erase(row);
}

void TdmScheduledTask::Sort()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), earlier);
}
