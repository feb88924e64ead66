/*
 * Keeps jobs and their scheduled tasks in two tables, reaching the database through the callbacks
 * in DBInfoStoreAccess. The writing methods build a value list in placeholder order and hand it to
 * write or insertWithNewId, which execute the statement inside run and a transaction; the two load
 * methods read rows straight into arrays inside run. Failures come back in the caller's
 * TPvQjExecResultRec. A job is changed or deleted by its type and reference id, while its
 * generated id is what links it to a scheduled task.
 */
#include "companion/PvQjDBTask/PvQjDBTaskDBInfo.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "platform/Exception.h"

#include <QSqlQuery>

namespace pv::dbtask {

namespace dbinfo {

// An empty text becomes a typed null, so the column receives SQL NULL instead of an empty string.
QVariant memo(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// Selects from a stored procedure and takes the first column of its first row as the new id. The
// procedure name goes into the SQL text because a placeholder cannot stand for a name, so callers
// must pass fixed names, as AddJob and AddScheduledTask do. A missing row throws, which stops the
// insert that needed the id.
std::int32_t nextId(QSqlDatabase& db, const QString& procedure)
{
    QSqlQuery q = runBound(db, QStringLiteral("select * from %1").arg(procedure));
    if (!q.next())
        throw pv::Exception(QStringLiteral("No id from %1.").arg(procedure));
    return q.value(0).toInt();
}

// The columns every job write sets, in this order.
QVariantList jobColumns(const TPvJQeTaskTaskInfoRec& job, const QString& additionalInfo)
{
    // These nine values match the columns from PQZJNJ_PID to PQZJNJ_ADDTIONAL_INFO in both the
    // insert and the update. Placeholders are filled by position, so a value moved here must be
    // moved in both statements.
    return {big(job.ParentId), int(job.Critical), job.Description.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : job.Description,
            big(job.SourceId), big(job.TargetId), job.TargetName, timestamp(job.StartTime), int(job.Status), memo(additionalInfo)};
}

class TPvQjDBTaskDBInfo final : public pv::InterfacedObject<IPvQjDBTaskDBInfo> {
public:
    explicit TPvQjDBTaskDBInfo(DBInfoStoreAccess access) : m_a(std::move(access)) {}

    std::int32_t AddJob(const TPvJQeTaskTaskInfoRec& job, const QString& additionalInfo, TPvQjExecResultRec& r) override
    {
        // insertWithNewId puts the new id in front, so the 12 placeholders are filled by the id,
        // these 2 values and the 9 of jobColumns.
        QVariantList params{int(job.TaskType), big(job.ReferenceId)};
        params += jobColumns(job, additionalInfo);
        // A stored start time is required: a job without one starts now.
        return insertWithNewId(r, QStringLiteral("PV_GET_PQZJNJ_ID"),
                               QStringLiteral("insert into PV_QZJ_QETASK_JOB (PQZJNJ_ID, PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID, PQZJNJ_PID, "
                                              "PQZJNJ_CRITICAL, PQZJNJ_DESCRIPTION, PQZJNJ_SOURCE_ID, PQZJNJ_TARGET_ID, PQZJNJ_TARGET_NAME, "
                                              "PQZJNJ_START_TIME, PQZJNJ_STATUS, PQZJNJ_ADDTIONAL_INFO) "
                                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, coalesce(?, current_timestamp), ?, ?)"),
                               params);
    }

    // Finds the job by type and reference id, not by its own id. An empty reason writes NULL, so a
    // status change without a reason also clears the one stored earlier.
    void UpdateJobStatus(std::int32_t referenceId, std::uint16_t taskType, const QString& reason, std::uint8_t status,
                         TPvQjExecResultRec& r) override
    {
        write(r, QStringLiteral("update PV_QZJ_QETASK_JOB set PQZJNJ_STATUS = ?, PQZJNJ_FAILED_REASON = ? "
                                "where PQZJNJ_TYPE = ? and PQZJNJ_REFERENCE_ID = ?"),
              {int(status), memo(reason), int(taskType), big(referenceId)});
    }

    void UpdateJob(const TPvJQeTaskTaskInfoRec& job, const QString& additionalInfo, TPvQjExecResultRec& r) override
    {
        QVariantList params = jobColumns(job, additionalInfo);
        // The key values go last because the where clause ends the statement: 9 set values plus
        // these 2 fill the 11 placeholders.
        params << int(job.TaskType) << big(job.ReferenceId);
        // A record without a start time keeps the stored one.
        write(r, QStringLiteral("update PV_QZJ_QETASK_JOB set PQZJNJ_PID = ?, PQZJNJ_CRITICAL = ?, PQZJNJ_DESCRIPTION = ?, "
                                "PQZJNJ_SOURCE_ID = ?, PQZJNJ_TARGET_ID = ?, PQZJNJ_TARGET_NAME = ?, "
                                "PQZJNJ_START_TIME = coalesce(?, PQZJNJ_START_TIME), PQZJNJ_STATUS = ?, "
                                "PQZJNJ_ADDTIONAL_INFO = ? where PQZJNJ_TYPE = ? and PQZJNJ_REFERENCE_ID = ?"),
              params);
    }

    // The statement names just the job table; a scheduled row for the job is deleted through
    // DeleteScheduledTask, which needs the job's id rather than its reference id.
    void DeleteJob(std::int32_t referenceId, std::uint16_t taskType, TPvQjExecResultRec& r) override
    {
        write(r, QStringLiteral("delete from PV_QZJ_QETASK_JOB where PQZJNJ_TYPE = ? and PQZJNJ_REFERENCE_ID = ?"),
              {int(taskType), big(referenceId)});
    }

    TPvQjDBStoredJobArray LoadJobs(TPvQjExecResultRec& r) override
    {
        TPvQjDBStoredJobArray jobs;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            // Short memo texts come inline: reading every row's two blobs one by one costs most of
            // the load; only texts past the inline size are read as blobs.
            QSqlQuery q = runBound(db, QStringLiteral("select j.PQZJNJ_ID, j.PQZJNJ_PID, j.PQZJNJ_TYPE, j.PQZJNJ_CRITICAL, "
                                                      "j.PQZJNJ_REFERENCE_ID, "
                                                      "case when char_length(j.PQZJNJ_DESCRIPTION) <= 1000 "
                                                      "then cast(j.PQZJNJ_DESCRIPTION as varchar(1000)) end, "
                                                      "j.PQZJNJ_SOURCE_ID, j.PQZJNJ_TARGET_ID, "
                                                      "j.PQZJNJ_TARGET_NAME, j.PQZJNJ_START_TIME, j.PQZJNJ_STATUS, "
                                                      "case when char_length(j.PQZJNJ_ADDTIONAL_INFO) <= 1000 "
                                                      "then cast(j.PQZJNJ_ADDTIONAL_INFO as varchar(1000)) end, "
                                                      "s.PQZJST_DATETIME, "
                                                      "case when char_length(j.PQZJNJ_DESCRIPTION) > 1000 then j.PQZJNJ_DESCRIPTION end, "
                                                      "case when char_length(j.PQZJNJ_ADDTIONAL_INFO) > 1000 then j.PQZJNJ_ADDTIONAL_INFO end "
                                                      "from PV_QZJ_QETASK_JOB j left join PV_QZJ_SCHEDULED_TASK s "
                                                      "on s.PQZJST_TASK_ID = j.PQZJNJ_ID and s.PQZJST_TASK_TYPE = 0 order by j.PQZJNJ_ID"));
            // Reads a text from whichever of its two columns holds it. A text of 1000 characters
            // arrives in the inline column, one of 1001 leaves that column null and arrives in the
            // blob column. A stored NULL makes both conditions fail, so both columns are null.
            const auto text = [&q](int inlineColumn, int blobColumn) {
                const QVariant shortText = q.value(inlineColumn);
                return shortText.isNull() ? columnText(q.value(blobColumn)) : shortText.toString();
            };
            while (q.next()) {
                TPvQjDBStoredJobRec row;
                TPvJQeTaskTaskInfoRec& job = row.Job;
                job.JobId = q.value(0).toInt();
                job.ParentId = q.value(1).toInt();
                job.TaskType = static_cast<std::uint16_t>(q.value(2).toInt());
                job.Critical = static_cast<std::uint8_t>(q.value(3).toInt());
                job.ReferenceId = q.value(4).toInt();
                // The blob columns stand at the end of the select, so 13 pairs with inline column
                // 5 and 14 with 11. Inserting a column earlier shifts the indexes used here.
                job.Description = text(5, 13);
                job.SourceId = q.value(6).toInt();
                job.TargetId = q.value(7).toInt();
                job.TargetName = columnText(q.value(8));
                job.StartTime = dateTimeOf(q.value(9));
                job.Status = static_cast<std::uint8_t>(q.value(10).toInt());
                row.AdditionalInfo = text(11, 14);
                // The left join keeps jobs that have no scheduled row of task type 0; for them
                // this column is null.
                row.ScheduleTime = dateTimeOf(q.value(12));
                jobs.append(row);
            }
        });
        return jobs;
    }

    std::int32_t AddScheduledTask(const TPvQjDBScheduledTaskRec& task, TPvQjExecResultRec& r) override
    {
        return insertWithNewId(r, QStringLiteral("PV_GET_PQZJST_ID"),
                               QStringLiteral("insert into PV_QZJ_SCHEDULED_TASK (PQZJST_ID, PQZJST_TASK_ID, PQZJST_TASK_TYPE, "
                                              "PQZJST_DATETIME) values (?, ?, ?, ?)"),
                               {big(task.TaskId), int(task.TaskType), timestamp(task.DateTime)});
    }

    // Moves the date of an existing row found by task id and type; it does not create a row when
    // none matches.
    void UpdateScheduledTask(const TPvQjDBScheduledTaskRec& task, TPvQjExecResultRec& r) override
    {
        write(r, QStringLiteral("update PV_QZJ_SCHEDULED_TASK set PQZJST_DATETIME = ? where PQZJST_TASK_ID = ? and PQZJST_TASK_TYPE = ?"),
              {timestamp(task.DateTime), big(task.TaskId), int(task.TaskType)});
    }

    void DeleteScheduledTask(std::int32_t taskId, std::int16_t taskType, TPvQjExecResultRec& r) override
    {
        write(r, QStringLiteral("delete from PV_QZJ_SCHEDULED_TASK where PQZJST_TASK_ID = ? and PQZJST_TASK_TYPE = ?"),
              {big(taskId), int(taskType)});
    }

    TPvQjDBScheduledTaskArray LoadScheduledTasks(TPvQjExecResultRec& r) override
    {
        TPvQjDBScheduledTaskArray tasks;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJST_ID, PQZJST_TASK_ID, PQZJST_TASK_TYPE, PQZJST_DATETIME "
                                                      "from PV_QZJ_SCHEDULED_TASK order by PQZJST_DATETIME, PQZJST_ID"));
            // The braces fill the record by position, so the select order must follow the order of
            // its fields.
            while (q.next())
                tasks.append({q.value(0).toInt(), q.value(1).toInt(), static_cast<std::int16_t>(q.value(2).toInt()), dateTimeOf(q.value(3))});
        });
        return tasks;
    }

private:
    // One statement in its own transaction (or the caller's batch).
    void write(TPvQjExecResultRec& r, const QString& sql, const QVariantList& values)
    {
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            // inBatch is asked at each write, so one store object serves both inside and outside a
            // batch. The commit comes last, and an exception from the statement skips it.
            Transaction t(db, m_a.inBatch());
            runBound(db, sql, values);
            t.commit();
        });
    }

    // One row under the next id of the table's id procedure (bound first); 0 when it failed.
    std::int32_t insertWithNewId(TPvQjExecResultRec& r, const QString& idProcedure, const QString& sql, const QVariantList& values)
    {
        // The id is kept outside the lambda and set after the commit, so an exception in any
        // earlier step leaves it 0.
        std::int32_t id = 0;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            Transaction t(db, m_a.inBatch());
            // The id is drawn inside the same transaction as the insert and prepended to the
            // caller's values, which is why the id column must be first in the caller's SQL.
            const std::int32_t made = nextId(db, idProcedure);
            runBound(db, sql, QVariantList{big(made)} + values);
            t.commit();
            id = made;
        });
        return r.Failed ? 0 : id;
    }

    // Callbacks of the session. Whatever they refer to must outlive this store, which calls them
    // on each operation.
    DBInfoStoreAccess m_a;
};

} // namespace dbinfo

pv::IntfPtr<IPvQjDBTaskDBInfo> makeDBInfoStore(DBInfoStoreAccess access)
{
    // The temporary from makeIntf lives until the end of the full expression, so the raw pointer
    // is still valid while the returned interface pointer is built from it.
    return pv::IntfPtr<IPvQjDBTaskDBInfo>(pv::makeIntf<dbinfo::TPvQjDBTaskDBInfo>(std::move(access)).get());
}

} // namespace pv::dbtask
