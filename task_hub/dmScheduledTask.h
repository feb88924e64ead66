#pragma once
// The scheduled tasks in time order. The scheduler thread only reads the table (GetDueTasks); every
// store write happens on the caller's thread (the main thread, with its own database connection), so
// the thread never touches a database.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "platform/DateTime.h"

#include <QList>

#include <cstdint>
#include <mutex>
#include <vector>

// One due task handed to the clients (type 0: a job of the job list, TaskId its JobId).
struct TPvJScheduleTaskInfoRec {
    std::int32_t Reserved = 0;
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
    double DateTime = 0;
};
using TPvJScheduleTaskInfoArray = QList<TPvJScheduleTaskInfoRec>;

// A task a client sets: DateTime kDateTimeNotSet removes it; Store keeps it in the database.
struct TPvJScheduledTaskRec {
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
    bool Store = true;
    pv::TDateTime DateTime = pv::kDateTimeNotSet;
};

class TdmScheduledTask {
public:
    struct Row {
        std::int32_t Id = 0; // negative: a task kept in memory only
        std::int32_t TaskId = 0;
        std::int16_t TaskType = 0;
        pv::TDateTime DateTime = 0;
    };

    // Replaces the table with the stored tasks and keeps the store for the writes that follow.
    // A store failure raises and leaves the table as it was.
    void LoadTasks(pv::IntfPtr<IPvQjDBTaskDBInfo> store);
    bool HasStore() const;
    // Fills list with the due tasks of type 0 (the rows stay); true when any row of any type is due.
    bool GetDueTasks(pv::TDateTime now, TPvJScheduleTaskInfoArray& list) const;
    void SetTask(const TPvJScheduledTaskRec& task);
    void DeleteTask(std::int32_t taskId, std::int16_t taskType);
    std::vector<Row> Rows() const;

    // The next id of a task not kept in the database: -1, -2, ... for the whole process.
    static std::int32_t NextLocalId();

private:
    std::vector<Row>::iterator Find(std::int32_t taskId, std::int16_t taskType);
    void DeleteLocked(std::vector<Row>::iterator row);
    void Sort();

    mutable std::mutex m_lock;
    std::vector<Row> m_rows; // by DateTime, then Id
    pv::IntfPtr<IPvQjDBTaskDBInfo> m_store;
};
