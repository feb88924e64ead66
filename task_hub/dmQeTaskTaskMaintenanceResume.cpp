// Starting listed jobs again: the user's resume, the pending-jobs question and the scheduler's due jobs.
// Every start ends in message 3429 of the list's window, on the main thread.
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataCursor.h"

#include <QtDebug>

namespace jobresume {

constexpr std::uint8_t kStatusInProgress = 1;
constexpr std::uint8_t kStatusFail = 2;
constexpr std::uint8_t kStatusSuccess = 3;
constexpr std::uint8_t kStatusScheduled = 5;
constexpr std::uint8_t kStatusAborting = 7;
constexpr std::uint8_t kStatusPingInProgress = 8;
// Selected storage kept on another blog list: the start takes that blog list's publishing info.
constexpr std::uint8_t kStorageOnBlogList = 11;

const QString kCalledFrom = QStringLiteral("Called from: %s\r\nError Details: %s");

bool isPublishType(std::uint16_t type)
{
    return type == 100 || type == 101 || type == 103 || type == 104;
}

// The service still holds these jobs (running, being cancelled, pinging after it was published):
// starting one again would send it twice.
bool isRunning(std::uint8_t status)
{
    return status == kStatusInProgress || status == kStatusAborting || status == kStatusPingInProgress || status == kStatusSuccess;
}

QString messageOf(const std::exception& e)
{
    if (const auto* pe = dynamic_cast<const pv::Exception*>(&e))
        return pe->message();
    return QString::fromLocal8Bit(e.what());
}

const TPvJPublishTargetInfoRec* findTarget(const TPvJPublishTargetInfoArray& targets, std::int32_t id)
{
    for (const TPvJPublishTargetInfoRec& t : targets)
        if (t.TargetId == id)
            return &t;
    return nullptr;
}

} // namespace jobresume

void TdmQeTaskTaskMaintenance::GetPublishTarget(std::int32_t blogListId, TPvJPublishTargetInfoRec& target)
{
    std::lock_guard lock(PvJTaskListLock());
    TPvJPublishBlogListInfoRec info;
    if (m_blogListInfo)
        m_blogListInfo(blogListId, info);
    target.TargetId = info.BlogId;
    target.TargetName = info.Name;
    target.IsMicroBlog = 0;
    target.ScheduleTime = info.ScheduleTime;
    target.SelectedAlbum = info.UploadTarget;
}

TPvJPublishBlogListInfoRec TdmQeTaskTaskMaintenance::StorageBlogListInfo(std::int32_t blogListId, TPvJPublishBlogListInfoArray& infos,
                                                                         int& stage)
{
    stage = 3;
    for (const TPvJPublishBlogListInfoRec& info : infos)
        if (info.BlogId == blogListId)
            return info;
    stage = 4;
    TPvJPublishBlogListInfoRec info;
    if (m_blogListInfo) {
        m_blogListInfo(blogListId, info);
        if (info.BlogId != 0)
            infos.append(info);
    }
    stage = 5;
    return info;
}

void TdmQeTaskTaskMaintenance::SendStart(const TPvJQeTaskTaskInfoRec& rec, const TPvJStartTaskInfoRec& info)
{
    m_window->send(kMsgStartTask, 0, 0, TPvJStartJob{rec, info});
}

void TdmQeTaskTaskMaintenance::ResumeTasks(const QList<std::int32_t>& jobIds)
{
    int stage = 1;
    int counter = 0;
    int lookupStage = 0;
    int listCounter = 0;
    try {
        TPvJPublishTargetInfoArray targets;
        TPvJPublishBlogListInfoArray infos;
        QList<std::int32_t> articles;
        QList<TPvJQeTaskTaskInfoRec> kept;
        for (counter = 0; counter < jobIds.size(); ++counter) {
            stage = 2;
            TPvJQeTaskTaskInfoRec rec;
            GetTaskByJobId(jobIds[counter], rec);
            stage = 3;
            if (jobresume::isRunning(rec.Status) || rec.Status == jobresume::kStatusScheduled)
                continue;
            stage = 4;
            TPvJPublishTargetInfoRec target;
            GetPublishTarget(rec.TargetId, target);
            target.ScheduleTime = pv::kDateTimeNotSet;
            targets.append(target);
            stage = 5;
            articles.append(rec.SourceId);
            stage = 6;
            kept.append(rec);
        }
        if (kept.isEmpty())
            return;
        stage = 7;
        if (m_confirmRepublish && !m_confirmRepublish(targets, infos, articles))
            return;
        stage = 8;
        for (counter = 0; counter < kept.size(); ++counter) {
            const TPvJQeTaskTaskInfoRec& rec = kept[counter];
            stage = 9;
            TPvJStartTaskInfoRec info;
            try {
                lookupStage = 1;
                for (listCounter = 0; listCounter < targets.size(); ++listCounter) {
                    lookupStage = 2;
                    if (targets[listCounter].TargetId != rec.TargetId)
                        continue;
                    info.BlogTarget = targets[listCounter];
                    if (info.BlogTarget.SelectedAlbum.Type == jobresume::kStorageOnBlogList)
                        info.BlogListInfo = StorageBlogListInfo(info.BlogTarget.SelectedAlbum.Id, infos, lookupStage);
                    break;
                }
            } catch (pv::Exception& e) {
                e.setMessage(e.message() + pv::Format(QStringLiteral("(GetBlogListInfo Error At: %d; ListCounter: %d)"), lookupStage, listCounter));
                throw;
            } catch (const std::exception& e) {
                throw pv::Exception(jobresume::messageOf(e)
                                    + pv::Format(QStringLiteral("(GetBlogListInfo Error At: %d; ListCounter: %d)"), lookupStage, listCounter));
            }
            stage = 10;
            SendStart(rec, info);
        }
        stage = 11;
    } catch (const std::exception& e) {
        throw pv::Exception(pv::Format(jobresume::kCalledFrom, QStringLiteral("ResumeTasks"), jobresume::messageOf(e))
                            + pv::Format(QStringLiteral("(Callstack Id: %d; JobCounter: %d; TotalJob: %d)"), stage, counter,
                                         int(jobIds.size())));
    }
}

void TdmQeTaskTaskMaintenance::ResumeTask(std::int32_t jobId)
{
    ResumeTasks({jobId});
}

void TdmQeTaskTaskMaintenance::ResumeTasksExceptCategories(const std::set<int>& categories)
{
    QList<std::int32_t> ids;
    {
        std::lock_guard lock(PvJTaskListLock());
        const int idColumn = m_table->fieldIndexOrThrow(QStringLiteral("PQZJNJ_ID"));
        const int typeColumn = m_table->fieldIndexOrThrow(QStringLiteral("PQZJNJ_TYPE"));
        for (pv::RowId row : m_table->rowIds()) {
            const auto type = static_cast<std::uint16_t>(m_table->value(row, typeColumn).toInt());
            if (!categories.contains(GetTaskCategory(type)))
                ids.append(int(m_table->value(row, idColumn).toInt()));
        }
    }
    ResumeTasks(ids);
}

void TdmQeTaskTaskMaintenance::ScheduledTasksDue(const TPvJScheduleTaskInfoArray& tasks)
{
    // Scheduler thread: only the due list and a post; the jobs start on the main thread.
    bool first = false;
    {
        std::lock_guard lock(m_dueLock);
        first = m_dueIds.isEmpty();
        for (const TPvJScheduleTaskInfoRec& task : tasks)
            if (!m_dueIds.contains(task.TaskId))
                m_dueIds.append(task.TaskId);
        if (m_dueIds.isEmpty())
            return;
    }
    // A post, not a send: the scheduler never waits on the main thread, which may be waiting on it.
    if (first)
        m_window->post(kMsgResumeScheduled);
}

void TdmQeTaskTaskMaintenance::ResumeScheduledTasks()
{
    QList<std::int32_t> due;
    {
        std::lock_guard lock(m_dueLock);
        due.swap(m_dueIds);
    }
    m_blogTargets.clear();
    m_blogListInfos.clear();
    m_microBlogTargets.clear();
    QList<TPvJQeTaskTaskInfoRec> taken;
    for (std::int32_t id : due) {
        TPvJQeTaskTaskInfoRec rec;
        try {
            if (!GetTaskByJobId(id, rec, true)) {
                m_scheduler.DeleteTask(id, 0);
                continue;
            }
            if (jobresume::isRunning(rec.Status))
                continue;
            if (rec.TaskType >= 100 && rec.TaskType <= 105) {
                if (!jobresume::findTarget(m_blogTargets, rec.TargetId)) {
                    TPvJPublishTargetInfoRec target;
                    GetPublishTarget(rec.TargetId, target);
                    m_blogTargets.append(target);
                }
            } else if (rec.TaskType == 300) {
                TPvJPublishTargetInfoRec target;
                target.TargetId = rec.TargetId;
                target.IsMicroBlog = 1;
                m_microBlogTargets.append(target);
            }
            taken.append(rec);
        } catch (const std::exception& e) {
            // That job cannot start: it fails as a failed start does (a row state and an alert, no
            // box from the scheduler's tick), and the other due jobs still start.
            m_scheduler.DeleteTask(id, 0);
            if (rec.JobId == id)
                StartFailed(rec, true, jobresume::messageOf(e));
            else
                m_window->post(kMsgRaise, 0, 0,
                               pv::Format(jobresume::kCalledFrom, QStringLiteral("ResumeScheduledTasks"), jobresume::messageOf(e)));
        }
    }
    for (const TPvJQeTaskTaskInfoRec& collected : taken) {
        TPvJQeTaskTaskInfoRec rec;
        {
            std::lock_guard lock(PvJTaskListLock());
            // An earlier start may have turned the event loop, and a due run inside it may have
            // started or ended this job since it was collected.
            if (!GetTaskByJobId(collected.JobId, rec, true)) {
                m_scheduler.DeleteTask(collected.JobId, 0);
                continue;
            }
            if (jobresume::isRunning(rec.Status) || rec.Status != collected.Status)
                continue;
        }
        TPvJStartTaskInfoRec info;
        QString failure;
        try {
            if (jobresume::isPublishType(rec.TaskType)) {
                if (const TPvJPublishTargetInfoRec* target = jobresume::findTarget(m_blogTargets, rec.TargetId)) {
                    info.BlogTarget = *target;
                    if (target->SelectedAlbum.Type == jobresume::kStorageOnBlogList) {
                        int stage = 0;
                        info.BlogListInfo = StorageBlogListInfo(target->SelectedAlbum.Id, m_blogListInfos, stage);
                    }
                }
            } else if (rec.TaskType == 300) {
                if (const TPvJPublishTargetInfoRec* target = jobresume::findTarget(m_microBlogTargets, rec.TargetId))
                    info.MicroBlogTarget = *target;
            }
        } catch (const std::exception& e) {
            failure = jobresume::messageOf(e);
        }
        try {
            std::lock_guard lock(PvJTaskListLock());
            // Stored as running before its entry goes: an end before the service reports leaves a
            // job the next load offers again, never one scheduled without an entry.
            if (m_store) {
                TPvQjExecResultRec result;
                m_store->UpdateJobStatus(rec.ReferenceId, rec.TaskType, QString(), jobresume::kStatusInProgress, result);
                if (result.Failed)
                    throw pv::Exception(result.Message);
            }
            if (!Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId}))
                continue;
            m_cds->edit();
            m_cds->setValue(QStringLiteral("PQZJNJ_STATUS"), pv::DataValue(int(jobresume::kStatusInProgress)));
            m_cds->post();
            rec.Status = jobresume::kStatusInProgress;
            m_scheduler.DeleteTask(rec.JobId, 0);
        } catch (const std::exception& e) {
            // The job keeps its entry and comes due again at the next minute.
            qWarning("Job %d: a due start was put off: %s", rec.JobId, qUtf8Printable(jobresume::messageOf(e)));
            continue;
        }
        NotifyCountsChanged();
        if (!failure.isEmpty()) {
            StartFailed(rec, true, failure);
            continue;
        }
        SendStart(rec, info);
    }
}

void TdmQeTaskTaskMaintenance::StartJob(TPvJStartJob& start)
{
    TPvJQeTaskTaskInfoRec& rec = start.Job;
    if (jobresume::isPublishType(rec.TaskType)) {
        std::lock_guard lock(PvJTaskListLock());
        // The record's data object is the row's: only a job still listed is given it.
        TPvJQeTaskTaskInfoRec listed;
        if (GetTaskByJobId(rec.JobId, listed, true)) {
            rec.SpecializeData = listed.SpecializeData;
            if (auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(rec.SpecializeData)) {
                publish->PublishBlogListInfo = start.Info.BlogListInfo;
                publish->SelectedAlbum = start.Info.BlogTarget.SelectedAlbum;
            }
        }
    }
    StartTask(rec);
}

void TdmQeTaskTaskMaintenance::StartTask(TPvJQeTaskTaskInfoRec& rec)
{
    if (!OnStartTask)
        return;
    QString failure;
    bool failed = false;
    try {
        OnStartTask(rec);
    } catch (const std::exception& e) {
        failed = true;
        failure = jobresume::messageOf(e);
    } catch (...) {
        failed = true;
        failure = QStringLiteral("Unknown exception");
    }
    // The start may have replaced the row's data object or ended the job: what is announced is the
    // listed job as it is now, never the record the start was given.
    TPvJQeTaskTaskInfoRec listed = rec;
    bool found = false;
    {
        std::lock_guard lock(PvJTaskListLock());
        found = GetTaskByJobId(rec.JobId, listed, true);
        if (!found)
            listed.SpecializeData = nullptr;
        if (found && !failed) {
            // The row keeps its status until the hub reports the start; observers learn of it now.
            listed.Status = jobresume::kStatusInProgress;
            rec = listed;
            m_subject.NotifyChanged(listed);
            return;
        }
    }
    rec = listed;
    if (failed)
        StartFailed(rec, found, failure);
}

void TdmQeTaskTaskMaintenance::StartFailed(TPvJQeTaskTaskInfoRec& rec, bool listed, const QString& reason)
{
    qWarning("Job %d could not start: %s", rec.JobId, qUtf8Printable(reason));
    if (listed) {
        // Shown in the task list like any failure, and offered again.
        if (rec.SpecializeData) {
            rec.SpecializeData->ErrorType = 1;
            rec.SpecializeData->BriefMessage = reason;
            rec.SpecializeData->DetailedMessage = reason;
        }
        rec.Status = jobresume::kStatusFail;
        try {
            UpdateTaskStatus(rec);
        } catch (const std::exception& e) {
            qWarning("Job %d: %s", rec.JobId, qUtf8Printable(jobresume::messageOf(e)));
        }
    }
    if (!OnStartFailed)
        return;
    try {
        OnStartFailed(rec, reason);
    } catch (const std::exception& e) {
        qWarning("Job %d: %s", rec.JobId, qUtf8Printable(jobresume::messageOf(e)));
    }
}
