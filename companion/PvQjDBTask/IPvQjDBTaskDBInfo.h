#pragma once
// The job store: the network jobs kept between sessions (one per job type and reference id) and the
// schedule times of the scheduled ones. Included by IPvQjDBTask.h, whose result record it uses.
#include "core/db/PvJQeTaskTaskInfo.h"

// One stored job as loaded. Job.TaskId is 0 and Job.SpecializeData null: the data object is made by
// the job list from AdditionalInfo.
struct TPvQjDBStoredJobRec {
    TPvJQeTaskTaskInfoRec Job;
    QString AdditionalInfo;                           // the data object's Name=Value text
    pv::TDateTime ScheduleTime = pv::kDateTimeNotSet; // the job's schedule entry (category 0); not set when none
};
using TPvQjDBStoredJobArray = QList<TPvQjDBStoredJobRec>;

// One entry of the scheduled-task table. TaskType 0 is a job of the job list (TaskId its JobId).
struct TPvQjDBScheduledTaskRec {
    std::int32_t Id = 0;
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
    pv::TDateTime DateTime = pv::kDateTimeNotSet;
};
using TPvQjDBScheduledTaskArray = QList<TPvQjDBScheduledTaskRec>;

struct IPvQjDBTaskDBInfo : IInterface {
    PV_INTERFACE(IPvQjDBTaskDBInfo, IInterface, "{6D2E9B41-7C3A-4F15-A8E2-1B9C4D7E0F63}")
    // Stores a new job with every column of the record and its data text; returns its new positive id
    // (0 when nothing was stored, with the reason in result: a job of that type and reference id is
    // stored already, or the write failed).
    virtual std::int32_t AddJob(const TPvJQeTaskTaskInfoRec& job, const QString& additionalInfo, TPvQjExecResultRec& result) = 0;
    // Writes the status and the failure reason of the job stored under (type, reference id).
    virtual void UpdateJobStatus(std::int32_t referenceId, std::uint16_t taskType, const QString& reason, std::uint8_t status,
                                 TPvQjExecResultRec& result) = 0;
    // Rewrites every stored column of the job stored under the record's (type, reference id).
    virtual void UpdateJob(const TPvJQeTaskTaskInfoRec& job, const QString& additionalInfo, TPvQjExecResultRec& result) = 0;
    // Removes the job stored under (type, reference id); nothing when none is stored. Its schedule entry
    // is the scheduler's to remove.
    virtual void DeleteJob(std::int32_t referenceId, std::uint16_t taskType, TPvQjExecResultRec& result) = 0;
    // Every stored job by id, with the time of its schedule entry.
    virtual TPvQjDBStoredJobArray LoadJobs(TPvQjExecResultRec& result) = 0;

    // The scheduled-task table.
    virtual std::int32_t AddScheduledTask(const TPvQjDBScheduledTaskRec& task, TPvQjExecResultRec& result) = 0;
    virtual void UpdateScheduledTask(const TPvQjDBScheduledTaskRec& task, TPvQjExecResultRec& result) = 0;
    virtual void DeleteScheduledTask(std::int32_t taskId, std::int16_t taskType, TPvQjExecResultRec& result) = 0;
    // Every entry in time order.
    virtual TPvQjDBScheduledTaskArray LoadScheduledTasks(TPvQjExecResultRec& result) = 0;
};
