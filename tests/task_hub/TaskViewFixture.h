/*
 * Gives job list tests a signed-in database, a list loaded from it, and short ways to add jobs and
 * look them up. SetUp signs in, hooks the callbacks and only then loads the jobs. A test steers
 * the list through pingServices and sees its cancel calls in serviceCancels, while add moves a job
 * to its state through the list's own calls and returns the id that statusOf and listed take.
 */
#pragma once
// A job list loaded from a template database copy, with helpers that put jobs into given states.
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace pvtest {

class TaskViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed sign-in ends SetUp here with list still null; GoogleTest then skips the test
        // body.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        list = std::make_unique<TdmQeTaskTaskMaintenance>();
        list->SetPingServiceList([this] { return pingServices; });
        list->OnCancelTask = [this](const TPvJQeTaskTaskInfoRec& r) { serviceCancels.push_back(r.JobId); };
        list->LoadTasks(task);
    }

    // A listed job of a type and source, brought to the status (1 running, 2 failed, 3 succeeded but
    // kept, 4 pending, 5 scheduled).
    std::int32_t add(std::uint16_t type, std::int32_t source, std::uint8_t status, std::int32_t target = 7)
    {
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        // The counter keeps ids distinct within a test: the first job gets reference 1 and task id
        // 1001, the second 2 and 1002.
        r.ReferenceId = ++m_reference;
        r.TaskId = 1000 + m_reference;
        r.Description = QStringLiteral("Job %1").arg(m_reference);
        r.SourceId = source;
        r.TargetId = target;
        r.TargetName = QStringLiteral("Blog %1").arg(target);
        // Jobs enter the list only as 4 or 5; states 1, 2 and 3 are reached by a status change
        // after AddTask.
        r.Status = status == 5 ? 5 : 4;
        if (status == 5)
            r.StartTime = pv::EncodeDate(2030, 5, 6) + pv::EncodeTime(8, 30, 0, 0);
        list->AddTask(r);
        if (status == 1 || status == 2) {
            TPvJQeTaskTaskInfoRec now;
            list->GetTaskByJobId(r.JobId, now);
            now.Status = status;
            list->UpdateTaskStatus(now);
        } else if (status == 3) {
            std::int32_t reference = 0;
            list->SetTaskStatusByTaskId(r.TaskId, type, QString(), reference, 3);
        }
        return r.JobId;
    }

    int statusOf(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec r;
        // -1 stands for a job that is not listed, so it cannot be mistaken for a status from 1 to
        // 5.
        return list->GetTaskByJobId(jobId, r, true) ? r.Status : -1;
    }

    bool listed(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec r;
        return list->GetTaskByJobId(jobId, r, true);
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    TPvJPingProviderInfoArray pingServices;
    std::vector<std::int32_t> serviceCancels;
    // Declared after the members its callbacks use, so it is destroyed before them.
    std::unique_ptr<TdmQeTaskTaskMaintenance> list;

private:
    std::int32_t m_reference = 0;
};

} // namespace pvtest
