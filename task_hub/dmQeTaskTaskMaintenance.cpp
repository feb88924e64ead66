#include "task_hub/dmQeTaskTaskMaintenance.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataCursor.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <QtDebug>
#include <cmath>

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

constexpr std::uint8_t kStatusInProgress = 1;
constexpr std::uint8_t kStatusFail = 2;
constexpr std::uint8_t kStatusSuccess = 3;
constexpr std::uint8_t kStatusPending = 4;
constexpr std::uint8_t kStatusScheduled = 5;
constexpr std::uint8_t kStatusAborted = 6;
constexpr std::uint8_t kStatusAborting = 7;
constexpr std::uint8_t kStatusPingInProgress = 8;
constexpr std::uint8_t kStatusPingCompleted = 9;
constexpr std::uint8_t kStatusCanceled = 10;
constexpr std::uint16_t kTypePing = 200;
constexpr std::uint16_t kTypeMicroblogStatus = 300;
constexpr std::uint16_t kTypeMicroblogDelete = 301;

const QString kTaskIdRepeated = QStringLiteral("Task Id should not be repeated.");
const QString kJobIdEmpty = QStringLiteral("Job Id cannot be empty.");
const QString kTaskIdZero = QStringLiteral("Task Id cannot be 0.");
const QString kDeletedTasks = QStringLiteral("[Deleted Tasks]:");
const QString kCancelingTask = QStringLiteral("Canceling task...");
const QString kTaskAborted = QStringLiteral("Task aborted.");
const QString kNotFoundJobId = QStringLiteral("The specified task not found! JobId: %d");
const QString kNotFoundSubsystem = QStringLiteral("The specified task not found! Subsystem TaskId: %d");
const QString kNotFoundTaskAndType = QStringLiteral("The specified task not found! Task Id: %d; Task Type: %d");
const QString kNotFoundReference = QStringLiteral("The specified task not found! Ref Id: %d; Task Type: %d");

// The program-wide counter of ids for jobs that live only in memory: -1, -2, ...
std::int32_t g_temporaryId = 0;

bool isSchedulable(std::uint16_t type)
{
    switch (type) {
    case 100:
    case 101:
    case 103:
    case 104:
    case 300:
        return true;
    default:
        return false;
    }
}

bool isPingingType(std::uint16_t type)
{
    return type == 100 || type == 101 || type == 103 || type == 104;
}

pv::TDateTime truncateToMinute(pv::TDateTime value)
{
    // Whole minutes of the day, rounded against the double's noise.
    const double day = std::floor(value);
    const double minutes = std::floor((value - day) * 24.0 * 60.0 + 1e-7);
    return day + minutes / (24.0 * 60.0);
}

std::vector<DataField> taskListFields()
{
    std::vector<DataField> f{
        DataField(QStringLiteral("PQZJNJ_ID"), FieldType::LargeInt, 0, true),
        DataField(QStringLiteral("PQZJNJ_PID"), FieldType::LargeInt, 0, true),
        DataField(QStringLiteral("PQZJNJ_TYPE"), FieldType::Integer, 0, true),
        DataField(QStringLiteral("PQZJNJ_CRITICAL"), FieldType::Integer),
        DataField(QStringLiteral("PQZJNJ_REFERENCE_ID"), FieldType::LargeInt, 0, true),
        DataField(QStringLiteral("PQZJNJ_DESCRIPTION"), FieldType::WideMemo),
        DataField(QStringLiteral("PQZJNJ_SOURCE_ID"), FieldType::LargeInt, 0, true),
        DataField(QStringLiteral("PQZJNJ_TARGET_ID"), FieldType::LargeInt, 0, true),
        DataField(QStringLiteral("PQZJNJ_TARGET_NAME"), FieldType::WideString, 100),
        DataField(QStringLiteral("PQZJNJ_START_TIME"), FieldType::DateTime, 0, true),
        DataField(QStringLiteral("PQZJNJ_STATUS"), FieldType::Integer),
        DataField(QStringLiteral("PQZJNJ_ADDTIONAL_INFO"), FieldType::WideMemo),
        DataField(QStringLiteral("PQZJST_DATETIME"), FieldType::DateTime),
        DataField(QStringLiteral("SubSystemTaskId"), FieldType::Integer),
        DataField(QStringLiteral("SpecializeData"), FieldType::Object),
        DataField(QStringLiteral("AccountId"), FieldType::Integer),
        DataField(QStringLiteral("AccountName"), FieldType::WideString, 100),
    };
    DataField display = DataField::calculated(QStringLiteral("DisplayTargetName"), FieldType::WideString, [](const pv::DataRecord& r) {
        return DataValue(pv::Format(QStringLiteral("%s :: %s"), r.asString(QStringLiteral("PQZJNJ_TARGET_NAME")),
                                    r.asString(QStringLiteral("AccountName"))));
    });
    display.size = 200;
    f.push_back(display);
    f.push_back(DataField::nested(QStringLiteral("SubTaskList"),
                                  {DataField(QStringLiteral("SubTaskId"), FieldType::Integer),
                                   DataField(QStringLiteral("TaskDescription"), FieldType::WideMemo),
                                   DataField(QStringLiteral("Status"), FieldType::Integer),
                                   DataField(QStringLiteral("TaskType"), FieldType::Integer),
                                   DataField(QStringLiteral("TargetId"), FieldType::Integer),
                                   DataField(QStringLiteral("TargetName"), FieldType::WideString, 100)}));
    return f;
}

std::unique_ptr<pv::DataCursor> clone(const pv::DataCursor& source, const QString& filter)
{
    auto c = std::make_unique<pv::DataCursor>(source, true, false);
    c->setFilter(filter);
    c->setFiltered(true);
    return c;
}

// Every row of a view, while its listeners wait (one repaint at the end).
class QuietView {
public:
    explicit QuietView(pv::DataCursor& c) : m_c(c) { m_c.disableControls(); }
    ~QuietView() { m_c.enableControls(); }
    QuietView(const QuietView&) = delete;
    QuietView& operator=(const QuietView&) = delete;

private:
    pv::DataCursor& m_c;
};

} // namespace

TdmQeTaskTaskMaintenance::TdmQeTaskTaskMaintenance()
    : m_table(pv::DataTable::create(taskListFields())), m_cds(std::make_unique<pv::DataCursor>(m_table)),
      m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("TaskMaintenance")))
{
    m_table->setLogChanges(false);
    m_display = clone(*m_cds, pv::Format(QStringLiteral("(PQZJNJ_STATUS <> %d) and (PQZJNJ_PID = 0) and (PQZJNJ_TYPE < %d)"), 3, 300));
    m_inProgress = clone(*m_cds, pv::Format(QStringLiteral("PQZJNJ_STATUS in (%d)"), 1));
    m_fail = clone(*m_cds, pv::Format(QStringLiteral("PQZJNJ_STATUS = %d"), 2));
    m_scheduled = clone(*m_cds, pv::Format(QStringLiteral("(PQZJNJ_STATUS = %d) and (PQZJNJ_PID = 0)"), 5));
    m_unScheduled = clone(*m_cds, pv::Format(QStringLiteral("((PQZJNJ_STATUS <> %d) and (PQZJNJ_STATUS <> %d)) and (PQZJNJ_PID = 0)"), 5, 3));
    m_pending = clone(*m_cds, pv::Format(QStringLiteral("PQZJNJ_STATUS = %d"), 4));

    m_window->setHandler(kMsgUpdateTaskStatus, [this](const pv::Message& m) -> qintptr {
        if (const auto* rec = m.payloadAs<TPvJQeTaskTaskInfoRec>())
            return UpdateTaskStatus(*rec) ? 1 : 0;
        return 0;
    });
    m_window->setHandler(kMsgRaise, [](const pv::Message& m) -> qintptr {
        const auto* text = m.payloadAs<QString>();
        throw pv::Exception(text ? *text : QString());
    });
    m_window->setHandler(kMsgStartTask, [this](const pv::Message& m) -> qintptr {
        if (const auto* start = m.payloadAs<TPvJStartJob>()) {
            TPvJStartJob copy = *start;
            StartJob(copy);
        }
        return 0;
    });
    m_window->setHandler(kMsgResumeScheduled, [this](const pv::Message&) -> qintptr {
        ResumeScheduledTasks();
        return 0;
    });
    m_scheduler.OnDueTasks = [this](const TPvJScheduleTaskInfoArray& tasks) { ScheduledTasksDue(tasks); };
}

TdmQeTaskTaskMaintenance::~TdmQeTaskTaskMaintenance()
{
    m_window->close();
    for (auto& observer : m_observers)
        m_subject.Detach(observer.get());
}

std::int32_t TdmQeTaskTaskMaintenance::NextTemporaryId()
{
    std::lock_guard lock(PvJTaskListLock());
    return --g_temporaryId;
}

// ---- load

void TdmQeTaskTaskMaintenance::LoadTasks(const pv::IntfPtr<IPvQjDBTask>& dbTask)
{
    if (!dbTask)
        throw pv::Exception(QStringLiteral("The database task is not bound."));
    // Loaded once: a second load would list every stored job twice.
    if (m_store)
        return;
    m_store = dbTask->DBInfo();
    m_scheduler.BindStore(m_store);
    TPvQjExecResultRec result;
    const TPvQjDBStoredJobArray stored = m_store->LoadJobs(result);
    if (result.Failed)
        throw pv::Exception(result.Message);

    // One batch straight into the table: the rows' data objects are made when a job is first read
    // (FillRecord), and each target's account is looked up once.
    const auto field = [this](const char* name) { return m_table->fieldIndexOrThrow(QLatin1String(name)); };
    const int fId = field("PQZJNJ_ID"), fPid = field("PQZJNJ_PID"), fType = field("PQZJNJ_TYPE"), fCritical = field("PQZJNJ_CRITICAL"),
              fRef = field("PQZJNJ_REFERENCE_ID"), fDescription = field("PQZJNJ_DESCRIPTION"), fSource = field("PQZJNJ_SOURCE_ID"),
              fTarget = field("PQZJNJ_TARGET_ID"), fTargetName = field("PQZJNJ_TARGET_NAME"), fStart = field("PQZJNJ_START_TIME"),
              fStatus = field("PQZJNJ_STATUS"), fInfo = field("PQZJNJ_ADDTIONAL_INFO"), fSchedule = field("PQZJST_DATETIME"),
              fTaskId = field("SubSystemTaskId"), fAccountId = field("AccountId"), fAccountName = field("AccountName");
    QHash<quint64, std::pair<std::int32_t, QString>> accounts;
    QList<const TPvQjDBStoredJobRec*> droppedStatuses;
    std::optional<QuietView> quiet(std::in_place, *m_cds);
    m_table->beginUpdate();
    try {
        m_table->reserve(m_table->rowCount() + int(stored.size()));
        for (const TPvQjDBStoredJobRec& row : stored) {
            const TPvJQeTaskTaskInfoRec& job = row.Job;
            std::uint8_t stored = job.Status;
            // A due job loses its entry only after it was stored as running: Scheduled without one
            // means the hand-over to its service was under way.
            if (stored == kStatusScheduled && !pv::isDateTimeSet(row.ScheduleTime))
                stored = kStatusInProgress;
            // Cancelled while it ran, and the end came before the service answered: the user asked
            // for it to stop (a status job keeps the report of a status under way).
            const bool cancelled = stored == kStatusAborting && job.TaskType != kTypeMicroblogStatus;
            const bool droppedStatus = job.TaskType == kTypeMicroblogStatus && stored != kStatusScheduled;
            const bool dropped = stored == kStatusPingInProgress || job.TaskType == kTypeMicroblogDelete || droppedStatus || cancelled;
            if (dropped) {
                m_store->DeleteJob(job.ReferenceId, job.TaskType, result);
                StoreFailed(result, "DeleteJob");
                if (cancelled && pv::isDateTimeSet(row.ScheduleTime)) {
                    try {
                        m_scheduler.DeleteTask(job.JobId, 0);
                    } catch (const pv::Exception& e) {
                        qWarning("Job %d: its schedule entry stays: %s", job.JobId, qUtf8Printable(e.message()));
                    }
                }
                // a status whose end was stored has been reported already
                if (droppedStatus && stored != kStatusFail && stored != kStatusSuccess)
                    droppedStatuses.append(&row);
                continue;
            }
            std::uint8_t status = stored;
            pv::TDateTime startTime = job.StartTime;
            if (stored == kStatusInProgress) {
                status = kStatusPending;
            } else if (pv::isDateTimeSet(row.ScheduleTime)) {
                status = kStatusScheduled;
                startTime = row.ScheduleTime;
            }
            const bool accountKind = (job.TaskType >= 100 && job.TaskType <= 110) || job.TaskType == 300 || job.TaskType == 301;
            std::pair<std::int32_t, QString> account{0, QString()};
            if (accountKind && m_accountLookup) {
                // blog jobs share the blog list's account, microblog jobs name the account itself
                const quint64 key = (quint64(job.TaskType >= 300 ? 1 : 0) << 32) | quint32(job.TargetId);
                auto it = accounts.find(key);
                if (it == accounts.end()) {
                    std::pair<std::int32_t, QString> found{0, QString()};
                    if (!m_accountLookup(job.TaskType, job.TargetId, found.first, found.second))
                        found = {0, QString()};
                    it = accounts.insert(key, found);
                }
                account = *it;
            }
            std::vector<DataValue> values(size_t(m_table->fieldCount()));
            values[size_t(fId)] = DataValue(job.JobId);
            values[size_t(fPid)] = DataValue(job.ParentId);
            values[size_t(fType)] = DataValue(int(job.TaskType));
            values[size_t(fCritical)] = DataValue(int(job.Critical));
            values[size_t(fRef)] = DataValue(job.ReferenceId);
            values[size_t(fDescription)] = DataValue(job.Description);
            values[size_t(fSource)] = DataValue(job.SourceId);
            values[size_t(fTarget)] = DataValue(job.TargetId);
            values[size_t(fTargetName)] = DataValue(job.TargetName);
            values[size_t(fStart)] = DataValue(startTime);
            values[size_t(fStatus)] = DataValue(int(status));
            values[size_t(fInfo)] = DataValue(row.AdditionalInfo);
            if (status == kStatusScheduled)
                values[size_t(fSchedule)] = DataValue(startTime);
            // The store keeps no service task id: each job gets one of its own, so that a start and
            // its completion find this job and no other (ids below 0 never meet a service's).
            values[size_t(fTaskId)] = DataValue(NextTemporaryId());
            values[size_t(fAccountId)] = DataValue(account.first);
            values[size_t(fAccountName)] = DataValue(account.second);
            m_table->appendRow(std::move(values));
        }
    } catch (...) {
        m_table->endUpdate();
        throw;
    }
    m_table->endUpdate();
    quiet.reset();
    // The note would otherwise wait for a status nobody reports: each dropped status gets the failure
    // of a failed status, once the list is whole and its views are live again.
    for (const TPvQjDBStoredJobRec* row : droppedStatuses) {
        if (!OnDroppedStatusJob)
            break;
        TPvJQeTaskTaskInfoRec rec = row->Job;
        std::unique_ptr<TPvJQeTaskSpecializeDataInfo> data;
        try {
            data = NewSpecializeDataInfo(rec.TaskType, row->AdditionalInfo);
        } catch (const std::exception&) {
            data = NewSpecializeDataInfo(rec.TaskType, QString());
        }
        rec.SpecializeData = data.get();
        try {
            OnDroppedStatusJob(rec);
        } catch (const pv::Exception& e) {
            // one note's report must not keep the others from theirs
            qWarning("Job %d: %s", rec.JobId, qPrintable(e.message()));
        }
    }
}

// ---- rows

bool TdmQeTaskTaskMaintenance::Locate(const QString& fields, const std::vector<std::int64_t>& values)
{
    std::vector<DataValue> keys;
    for (std::int64_t v : values)
        keys.emplace_back(static_cast<long long>(v));
    const std::optional<pv::RowId> row = m_table->findRow(fields, keys);
    return row && m_cds->gotoRow(*row);
}

std::shared_ptr<TPvJQeTaskSpecializeDataInfo> TdmQeTaskTaskMaintenance::RowObject() const
{
    return m_cds->value(QStringLiteral("SpecializeData")).object<TPvJQeTaskSpecializeDataInfo>();
}

void TdmQeTaskTaskMaintenance::Retire(std::shared_ptr<TPvJQeTaskSpecializeDataInfo> data)
{
    // A handler may still read the record it was given after the job left: the object goes when the
    // event loop next turns.
    if (!data)
        return;
    const bool first = m_retired->empty();
    m_retired->push_back(std::move(data));
    if (first) {
        std::weak_ptr<RetiredList> retired = m_retired;
        QMetaObject::invokeMethod(
            m_window->object(),
            [retired] {
                if (auto list = retired.lock())
                    list->clear();
            },
            Qt::QueuedConnection);
    }
}

void TdmQeTaskTaskMaintenance::WriteAccount(std::uint16_t taskType, std::int32_t targetId)
{
    std::int32_t accountId = 0;
    QString accountName;
    const bool accountKind = (taskType >= 100 && taskType <= 110) || taskType == 300 || taskType == 301;
    if (!accountKind || !m_accountLookup || !m_accountLookup(taskType, targetId, accountId, accountName)) {
        accountId = 0;
        accountName.clear();
    }
    m_cds->setValue(QStringLiteral("AccountId"), DataValue(accountId));
    m_cds->setValue(QStringLiteral("AccountName"), DataValue(accountName));
}

void TdmQeTaskTaskMaintenance::AppendTaskRow(TPvJQeTaskTaskInfoRec& rec, bool loading)
{
    // The row owns the data object from here on; records point to it.
    std::shared_ptr<TPvJQeTaskSpecializeDataInfo> data(rec.SpecializeData);
    if (!data)
        data = std::make_shared<TPvJQeTaskSpecializeDataInfo>();
    const QString text = rec.SpecializeData ? data->SaveToText() : QString();
    rec.SpecializeData = data.get();

    m_cds->append();
    m_cds->setValue(QStringLiteral("PQZJNJ_ID"), DataValue(rec.JobId));
    m_cds->setValue(QStringLiteral("PQZJNJ_PID"), DataValue(rec.ParentId));
    m_cds->setValue(QStringLiteral("PQZJNJ_TYPE"), DataValue(int(rec.TaskType)));
    m_cds->setValue(QStringLiteral("PQZJNJ_CRITICAL"), DataValue(int(rec.Critical)));
    m_cds->setValue(QStringLiteral("PQZJNJ_REFERENCE_ID"), DataValue(rec.ReferenceId));
    m_cds->setValue(QStringLiteral("PQZJNJ_DESCRIPTION"), DataValue(rec.Description));
    m_cds->setValue(QStringLiteral("PQZJNJ_SOURCE_ID"), DataValue(rec.SourceId));
    m_cds->setValue(QStringLiteral("PQZJNJ_TARGET_ID"), DataValue(rec.TargetId));
    m_cds->setValue(QStringLiteral("PQZJNJ_TARGET_NAME"), DataValue(rec.TargetName));
    m_cds->setValue(QStringLiteral("PQZJNJ_START_TIME"), DataValue(rec.StartTime));
    m_cds->setValue(QStringLiteral("PQZJNJ_STATUS"), DataValue(int(rec.Status)));
    m_cds->setValue(QStringLiteral("PQZJNJ_ADDTIONAL_INFO"), DataValue(text));
    m_cds->setValue(QStringLiteral("PQZJST_DATETIME"), rec.Status == kStatusScheduled ? DataValue(rec.StartTime) : DataValue());
    m_cds->setValue(QStringLiteral("SubSystemTaskId"), DataValue(rec.TaskId));
    m_cds->setValue(QStringLiteral("SpecializeData"), DataValue::fromObject(data));
    WriteAccount(rec.TaskType, rec.TargetId);
    m_cds->post();
    if (!loading && rec.Status == kStatusScheduled && isSchedulable(rec.TaskType))
        m_scheduler.SetSchedule(rec.JobId, 0, true, rec.StartTime);
}

void TdmQeTaskTaskMaintenance::AddTaskData(TPvJQeTaskTaskInfoRec& rec, bool topLevel, bool persistent)
{
    if (!topLevel) {
        rec.JobId = NextTemporaryId();
        const std::shared_ptr<pv::DataTable> subs = m_cds->nestedTable(QStringLiteral("SubTaskList"));
        pv::DataCursor sub(subs);
        sub.append();
        sub.setValue(QStringLiteral("SubTaskId"), DataValue(rec.JobId));
        sub.setValue(QStringLiteral("TaskDescription"), DataValue(rec.Description));
        sub.setValue(QStringLiteral("Status"), DataValue(int(rec.Status)));
        sub.setValue(QStringLiteral("TaskType"), DataValue(int(rec.TaskType)));
        sub.setValue(QStringLiteral("TargetId"), DataValue(rec.TargetId));
        sub.setValue(QStringLiteral("TargetName"), DataValue(rec.TargetName));
        sub.post();
        return;
    }
    if (!pv::isDateTimeSet(rec.StartTime))
        rec.StartTime = truncateToMinute(pv::Now());
    // Checked before the store is asked: a refused job must not stay stored, to come back unlisted.
    if (rec.TaskId == 0)
        throw pv::Exception(QStringLiteral("AddTaskData: ") + kTaskIdZero);
    if (persistent) {
        TPvQjExecResultRec result;
        const QString text = rec.SpecializeData ? rec.SpecializeData->SaveToText() : QString();
        rec.JobId = m_store ? m_store->AddJob(rec, text, result) : 0;
        if (result.Failed)
            qWarning("Job list: the job store did not keep a job: %s", qUtf8Printable(result.Message));
    } else {
        rec.JobId = NextTemporaryId();
    }
    if (rec.JobId == 0)
        throw pv::Exception(QStringLiteral("AddTaskData: ") + kJobIdEmpty);
    AppendTaskRow(rec, false);
}

void TdmQeTaskTaskMaintenance::AddTask(TPvJQeTaskTaskInfoRec& rec)
{
    std::lock_guard lock(PvJTaskListLock());
    // The data object is the list's from here on: a refused job takes it along.
    std::unique_ptr<TPvJQeTaskSpecializeDataInfo> refused(rec.SpecializeData);
    struct Refusal {
        std::unique_ptr<TPvJQeTaskSpecializeDataInfo>& data;
        TPvJQeTaskTaskInfoRec& rec;
        ~Refusal()
        {
            if (data)
                rec.SpecializeData = nullptr;
        }
    } refusal{refused, rec};
    if (rec.TaskId > 0) {
        const std::optional<pv::RowId> used = m_table->findRow(QStringLiteral("SubSystemTaskId"), {DataValue(rec.TaskId)});
        if (used) {
            const pv::DataRecord r = m_table->record(*used);
            if (r.value(QStringLiteral("SpecializeData")).object<TPvJQeTaskSpecializeDataInfo>().get() == rec.SpecializeData)
                (void)refused.release(); // the listed job's own record: its object stays the row's
            const bool sameType = r.asInteger(QStringLiteral("PQZJNJ_TYPE")) == rec.TaskType;
            throw pv::Exception(kTaskIdRepeated
                                + (sameType ? pv::Format(QStringLiteral(" Repeated Id: %d; Task Type: %d; TargetId: %d; SourceId: %d"),
                                                         rec.TaskId, int(r.asInteger(QStringLiteral("PQZJNJ_TYPE"))),
                                                         int(r.asInteger(QStringLiteral("PQZJNJ_TARGET_ID"))),
                                                         int(r.asInteger(QStringLiteral("PQZJNJ_SOURCE_ID"))))
                                            : pv::Format(QStringLiteral(" Repeated Id: %d"), rec.TaskId)));
        }
    }
    if (Locate(QStringLiteral("PQZJNJ_REFERENCE_ID;PQZJNJ_TYPE"), {rec.ReferenceId, rec.TaskType})) {
        (void)refused.release();
        rec.JobId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_ID")));
        const std::int32_t listedTaskId = int(m_cds->asInteger(QStringLiteral("SubSystemTaskId")));
        if (listedTaskId > 0)
            rec.TaskId = listedTaskId;
        // The request's data object replaces the row's, which stays valid until the loop turns.
        if (rec.SpecializeData && rec.SpecializeData != RowObject().get()) {
            std::shared_ptr<TPvJQeTaskSpecializeDataInfo> data(rec.SpecializeData);
            Retire(RowObject());
            m_cds->edit();
            m_cds->setValue(QStringLiteral("SpecializeData"), DataValue::fromObject(data));
            m_cds->setValue(QStringLiteral("PQZJNJ_ADDTIONAL_INFO"), DataValue(data->SaveToText()));
            m_cds->post();
        } else {
            rec.SpecializeData = RowObject().get();
        }
        UpdateTaskData(rec);
        m_subject.NotifyChanged(rec);
        TakeBackRetriedTask(rec);
        return;
    }
    rec.ParentId = 0;
    rec.Critical = 0;
    AddTaskData(rec, true, true);
    (void)refused.release(); // the row owns it
    AddPingSubTasks(rec);
    m_subject.NotifyAdded(rec);
    TakeBackRetriedTask(rec);
}

void TdmQeTaskTaskMaintenance::DeleteChildTasks(std::int32_t jobId)
{
    // Rows whose parent is the job, and theirs (the store keeps none of them).
    std::vector<std::int32_t> parents{jobId};
    while (!parents.empty()) {
        const std::int32_t parent = parents.back();
        parents.pop_back();
        while (const std::optional<pv::RowId> row = m_table->findRow(QStringLiteral("PQZJNJ_PID"), {DataValue(parent)})) {
            parents.push_back(int(m_table->record(*row).asInteger(QStringLiteral("PQZJNJ_ID"))));
            Retire(m_table->record(*row).value(QStringLiteral("SpecializeData")).object<TPvJQeTaskSpecializeDataInfo>());
            m_table->deleteRow(*row);
        }
    }
}

void TdmQeTaskTaskMaintenance::AddPingSubTasks(TPvJQeTaskTaskInfoRec& rec)
{
    std::lock_guard lock(PvJTaskListLock());
    DeleteChildTasks(rec.JobId);
    if (!isPingingType(rec.TaskType) || !m_pingServices)
        return;
    const TPvJPingProviderInfoArray services = m_pingServices();
    if (services.isEmpty())
        return;
    if (auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(rec.SpecializeData))
        publish->PingProviders = services;
    if (!Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId}))
        return;
    for (const TPvJPingProviderInfoRec& service : services) {
        TPvJQeTaskTaskInfoRec sub;
        sub.ParentId = rec.JobId;
        sub.TaskId = rec.TaskId;
        sub.TaskType = kTypePing;
        sub.Critical = 1;
        sub.ReferenceId = service.Id;
        sub.TargetId = service.Id;
        sub.Description = QStringLiteral("Ping ") + service.Name;
        sub.SourceId = rec.SourceId;
        sub.TargetName = service.Name;
        sub.StartTime = pv::Now();
        sub.Status = kStatusInProgress;
        AddTaskData(sub, false, false);
    }
}

void TdmQeTaskTaskMaintenance::UpdateTaskData(TPvJQeTaskTaskInfoRec& rec)
{
    if (rec.JobId == 0)
        throw pv::Exception(QStringLiteral("UpdateTaskData: ") + kJobIdEmpty);
    if (rec.TaskId == 0)
        throw pv::Exception(QStringLiteral("UpdateTaskData: ") + kTaskIdZero);
    if (!Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId}))
        throw pv::Exception(pv::Format(QStringLiteral("UpdateTaskData(Locate failed): JobId(%d)"), rec.JobId) + QStringLiteral("\r\n")
                            + DumpForMessage() + GetDeletedTasksText());
    m_cds->edit();
    m_cds->setValue(QStringLiteral("PQZJNJ_DESCRIPTION"), DataValue(rec.Description));
    if (pv::isDateTimeSet(rec.StartTime)) {
        m_cds->setValue(QStringLiteral("PQZJNJ_START_TIME"), DataValue(rec.StartTime));
        m_cds->setValue(QStringLiteral("PQZJST_DATETIME"), DataValue(rec.StartTime));
        m_cds->setValue(QStringLiteral("PQZJNJ_STATUS"), DataValue(int(kStatusScheduled)));
    } else {
        m_cds->setValue(QStringLiteral("PQZJNJ_START_TIME"), DataValue(truncateToMinute(pv::Now())));
        m_cds->setValue(QStringLiteral("PQZJST_DATETIME"), DataValue());
        m_cds->setValue(QStringLiteral("PQZJNJ_STATUS"), DataValue(int(rec.Status)));
    }
    m_cds->setValue(QStringLiteral("SubSystemTaskId"), DataValue(rec.TaskId));
    WriteAccount(rec.TaskType, rec.TargetId);
    m_cds->post();
    if (isSchedulable(rec.TaskType) && rec.NoSchedule == 0)
        m_scheduler.SetSchedule(rec.JobId, 0, true, rec.StartTime);
}

// ---- status

QString TdmQeTaskTaskMaintenance::DataText(const TPvJQeTaskTaskInfoRec& rec)
{
    if (rec.SpecializeData)
        return rec.SpecializeData->SaveToText();
    return m_cds->asString(QStringLiteral("PQZJNJ_ADDTIONAL_INFO"));
}

bool TdmQeTaskTaskMaintenance::UpdateTaskStatus(const TPvJQeTaskTaskInfoRec& rec)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        if (!Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId}))
            throw pv::Exception(pv::Format(QStringLiteral("UpdateTaskStatus cannot locate specified task: TaskId(%d); TaskType(%d); Status(%d)"),
                                           rec.TaskId, int(rec.TaskType), int(rec.Status)));
        if (m_store) {
            TPvQjExecResultRec result;
            m_store->UpdateJob(rec, DataText(rec), result);
            StoreFailed(result, "UpdateJob");
        }
        m_cds->edit();
        m_cds->setValue(QStringLiteral("PQZJNJ_STATUS"), DataValue(int(rec.Status)));
        m_cds->post();
        m_subject.NotifyChanged(rec);
        // The announcement may have moved the cursor.
        if (Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId})) {
            switch (rec.Status) {
            case kStatusFail:
                if (rec.TaskType == kTypeMicroblogStatus || rec.TaskType == kTypeMicroblogDelete)
                    DeleteCurrentTask(false);
                break;
            case kStatusSuccess:
                if (!m_cds->nestedTable(QStringLiteral("SubTaskList"))->isEmpty()) {
                    // Rewritten without a time: with one the row would turn Scheduled at its past start
                    // and the scheduler would publish it again. The finished job's schedule goes.
                    TPvJQeTaskTaskInfoRec copy = rec;
                    copy.StartTime = pv::kDateTimeNotSet;
                    UpdateTaskData(copy);
                } else {
                    DeleteCurrentTask(false);
                }
                break;
            case kStatusPingCompleted:
            case kStatusAborted:
                DeleteCurrentTask(false);
                break;
            default:
                break;
            }
        }
    }
    NotifyCountsChanged();
    return true;
}

bool TdmQeTaskTaskMaintenance::SetTaskStatusByTaskId(std::int32_t taskId, std::uint16_t taskType, const QString& reason,
                                                     std::int32_t& referenceId, std::uint8_t status)
{
    bool found = false;
    {
        std::lock_guard lock(PvJTaskListLock());
        found = Locate(QStringLiteral("SubSystemTaskId;PQZJNJ_TYPE"), {taskId, taskType});
        if (found) {
            referenceId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_REFERENCE_ID")));
            if (m_store) {
                TPvQjExecResultRec result;
                m_store->UpdateJobStatus(referenceId, taskType, reason, status, result);
                StoreFailed(result, "UpdateJobStatus");
            }
            m_cds->edit();
            m_cds->setValue(QStringLiteral("PQZJNJ_STATUS"), DataValue(int(status)));
            m_cds->post();
        }
    }
    NotifyCountsChanged();
    return found;
}

// ---- cancelling

void TdmQeTaskTaskMaintenance::CancelTask(TPvJQeTaskTaskInfoRec& rec)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        const auto setError = [&rec](const QString& text) {
            if (!rec.SpecializeData)
                return;
            rec.SpecializeData->ErrorType = 4;
            rec.SpecializeData->BriefMessage = text;
            rec.SpecializeData->DetailedMessage = text;
        };
        if (rec.Status == kStatusInProgress) {
            // Listed until the service reports the abort.
            rec.Status = kStatusAborting;
            setError(kCancelingTask);
            UpdateTaskStatus(rec);
            if (OnCancelTask)
                OnCancelTask(rec);
        } else {
            rec.Status = kStatusCanceled;
            setError(kTaskAborted);
            m_subject.NotifyChanged(rec);
            if (Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId}))
                DeleteCurrentTask(true);
        }
    }
    NotifyCountsChanged();
}

void TdmQeTaskTaskMaintenance::CancelTaskById(std::int32_t jobId)
{
    try {
        TPvJQeTaskTaskInfoRec rec;
        GetTaskByJobId(jobId, rec);
        CancelTask(rec);
    } catch (pv::Exception& e) {
        e.setMessage(e.message() + QStringLiteral("---I got you!!"));
        throw;
    }
}

void TdmQeTaskTaskMaintenance::CancelTaskByReference(std::uint16_t taskType, std::int32_t referenceId)
{
    TPvJQeTaskTaskInfoRec rec;
    GetTaskByReference(taskType, referenceId, rec);
    CancelTask(rec);
}

// ---- removal

void TdmQeTaskTaskMaintenance::LogRemoval(std::int32_t jobId, std::int32_t taskId, std::int32_t taskType, CallerId caller)
{
    const QString entry = pv::Format(QStringLiteral("JobId: %d TaskId: %d TaskType: %d CallerId: %d DateTime: %s"), jobId, taskId, taskType,
                                     int(caller), pv::DateTimeToStr(pv::Now()));
    m_deletedTasks = m_deletedTasks.isEmpty() ? entry : m_deletedTasks + QStringLiteral("; ") + entry;
    // Only the recent removals: the log goes into every not-found message of a long session.
    constexpr int kKeptRemovals = 50;
    if (m_deletedTasks.count(QStringLiteral("; ")) >= kKeptRemovals) {
        const QStringList entries = m_deletedTasks.split(QStringLiteral("; "));
        m_deletedTasks = entries.mid(entries.size() - kKeptRemovals).join(QStringLiteral("; "));
    }
}

QString TdmQeTaskTaskMaintenance::GetDeletedTasksText() const
{
    return m_deletedTasks.isEmpty() ? QString() : kDeletedTasks + m_deletedTasks;
}

QString TdmQeTaskTaskMaintenance::TaskDump(int limit) const
{
    QStringList lines;
    for (pv::RowId id : m_table->rowIds()) {
        if (limit >= 0 && lines.size() >= limit)
            break;
        const pv::DataRecord r = m_table->record(id);
        lines << pv::Format(QStringLiteral("TaskId: %d; TaskType: %d; TargetId: %d; TaskStatus: %d"),
                            int(r.asInteger(QStringLiteral("SubSystemTaskId"))), int(r.asInteger(QStringLiteral("PQZJNJ_TYPE"))),
                            int(r.asInteger(QStringLiteral("PQZJNJ_TARGET_ID"))), int(r.asInteger(QStringLiteral("PQZJNJ_STATUS"))));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString TdmQeTaskTaskMaintenance::DumpForMessage() const
{
    // A message shows the first jobs and the count; the whole dump goes to the log.
    const int total = int(m_table->rowIds().size());
    if (total <= kDumpLimit)
        return TaskDump();
    qWarning("Job list: all %d listed jobs:\n%s", total, qUtf8Printable(TaskDump()));
    return TaskDump(kDumpLimit) + QStringLiteral("\r\n")
         + pv::Format(QStringLiteral("(%d of %d jobs shown; the whole list is in the log)"), kDumpLimit, total);
}

void TdmQeTaskTaskMaintenance::RaiseNotFound(const QString& text) const
{
    throw pv::Exception(text + QStringLiteral("\r\n") + DumpForMessage() + GetDeletedTasksText());
}

void TdmQeTaskTaskMaintenance::StoreFailed(const TPvQjExecResultRec& result, const char* operation) const
{
    // The list goes on; the store's copy catches up with the next write or load.
    if (result.Failed)
        qWarning("Job list: the job store's %s failed: %s", operation, qUtf8Printable(result.Message));
}

void TdmQeTaskTaskMaintenance::DeleteStoredJob(std::int32_t referenceId, std::uint16_t taskType)
{
    if (!m_store)
        return;
    TPvQjExecResultRec result;
    m_store->DeleteJob(referenceId, taskType, result);
    StoreFailed(result, "DeleteJob");
}

void TdmQeTaskTaskMaintenance::DeleteCurrentTask(bool removeSchedule)
{
    const std::int32_t jobId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_ID")));
    const std::int32_t taskId = int(m_cds->asInteger(QStringLiteral("SubSystemTaskId")));
    const std::uint16_t type = static_cast<std::uint16_t>(m_cds->asInteger(QStringLiteral("PQZJNJ_TYPE")));
    const std::int32_t referenceId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_REFERENCE_ID")));
    if (removeSchedule)
        m_scheduler.DeleteTask(jobId, 0);
    Retire(RowObject());
    DeleteStoredJob(referenceId, type);
    LogRemoval(jobId, taskId, type, Current);
    const std::vector<TPvJQeTaskStatusUpdateObserver*> watchers = FilteredWatchers(jobId);
    // The nested sub-jobs go with the row.
    m_cds->deleteRecord();
    AnnounceRemoval(jobId, watchers);
}

std::vector<TPvJQeTaskStatusUpdateObserver*> TdmQeTaskTaskMaintenance::FilteredWatchers(std::int32_t jobId) const
{
    std::vector<TPvJQeTaskStatusUpdateObserver*> watchers;
    for (const auto& observer : m_observers)
        if (observer->Filtered && observer->IsWatched(jobId))
            watchers.push_back(observer.get());
    return watchers;
}

void TdmQeTaskTaskMaintenance::AnnounceRemoval(std::int32_t jobId, const std::vector<TPvJQeTaskStatusUpdateObserver*>& watchers)
{
    m_subject.NotifyRemoved(jobId);
    // A filtered observer no longer finds the job it watched, so it does not recount by itself.
    for (TPvJQeTaskStatusUpdateObserver* watcher : watchers)
        if (std::any_of(m_observers.begin(), m_observers.end(), [watcher](const auto& held) { return held.get() == watcher; }))
            watcher->NotifyCounts();
}

void TdmQeTaskTaskMaintenance::RemoveLocated(CallerId caller, bool removeSchedule, std::int32_t* referenceId)
{
    const std::int32_t jobId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_ID")));
    const std::int32_t taskId = int(m_cds->asInteger(QStringLiteral("SubSystemTaskId")));
    const std::uint16_t type = static_cast<std::uint16_t>(m_cds->asInteger(QStringLiteral("PQZJNJ_TYPE")));
    const std::int32_t reference = int(m_cds->asInteger(QStringLiteral("PQZJNJ_REFERENCE_ID")));
    if (referenceId)
        *referenceId = reference;
    if (removeSchedule)
        m_scheduler.DeleteTask(jobId, 0);
    LogRemoval(jobId, taskId, type, caller);
    if (caller == ByJobId) {
        DeleteCurrentTask(false);
    } else {
        Retire(RowObject());
        DeleteStoredJob(reference, type);
        const std::vector<TPvJQeTaskStatusUpdateObserver*> watchers = FilteredWatchers(jobId);
        m_cds->deleteRecord();
        AnnounceRemoval(jobId, watchers);
    }
}

bool TdmQeTaskTaskMaintenance::DeleteTask(std::int32_t jobId, bool removeSchedule)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        if (!Locate(QStringLiteral("PQZJNJ_ID"), {jobId}))
            RaiseNotFound(pv::Format(kNotFoundJobId, jobId));
        RemoveLocated(ByJobId, removeSchedule, nullptr);
    }
    NotifyCountsChanged();
    return true;
}

bool TdmQeTaskTaskMaintenance::DeleteTaskByTaskId(std::int32_t taskId, std::uint16_t taskType, bool removeSchedule, std::int32_t& referenceId)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        if (!Locate(QStringLiteral("SubSystemTaskId;PQZJNJ_TYPE"), {taskId, taskType}))
            RaiseNotFound(pv::Format(kNotFoundTaskAndType, taskId, int(taskType)));
        RemoveLocated(ByTaskId, removeSchedule, &referenceId);
    }
    NotifyCountsChanged();
    return true;
}

bool TdmQeTaskTaskMaintenance::DeleteTaskByReference(std::uint16_t taskType, std::int32_t referenceId, bool removeSchedule)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        if (!Locate(QStringLiteral("PQZJNJ_TYPE;PQZJNJ_REFERENCE_ID"), {taskType, referenceId}))
            RaiseNotFound(pv::Format(kNotFoundReference, referenceId, int(taskType)));
        RemoveLocated(ByReference, removeSchedule, nullptr);
    }
    NotifyCountsChanged();
    return true;
}

void TdmQeTaskTaskMaintenance::RemoveRows(const std::function<bool(const pv::DataRecord&)>& match, CallerId caller)
{
    std::vector<pv::RowId> rows = m_table->rowIds();
    std::vector<std::pair<std::int32_t, std::vector<TPvJQeTaskStatusUpdateObserver*>>> removed;
    {
        QuietView quiet(*m_cds);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const pv::DataRecord r = m_table->record(*it);
            if (r.isEmpty() || !match(r))
                continue;
            const std::uint16_t type = static_cast<std::uint16_t>(r.asInteger(QStringLiteral("PQZJNJ_TYPE")));
            const std::int32_t reference = int(r.asInteger(QStringLiteral("PQZJNJ_REFERENCE_ID")));
            const std::int32_t jobId = int(r.asInteger(QStringLiteral("PQZJNJ_ID")));
            // a removed job must not come due later
            m_scheduler.DeleteTask(jobId, 0);
            Retire(r.value(QStringLiteral("SpecializeData")).object<TPvJQeTaskSpecializeDataInfo>());
            LogRemoval(jobId, int(r.asInteger(QStringLiteral("SubSystemTaskId"))), type, caller);
            DeleteStoredJob(reference, type);
            removed.emplace_back(jobId, FilteredWatchers(jobId));
            m_table->deleteRow(*it);
        }
    }
    // Each removal is announced, so that observers' counts and views follow.
    for (const auto& [jobId, watchers] : removed)
        AnnounceRemoval(jobId, watchers);
}

void TdmQeTaskTaskMaintenance::DeleteTasksOfSource(std::int32_t sourceId)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        RemoveRows(
            [sourceId](const pv::DataRecord& r) {
                const qint64 type = r.asInteger(QStringLiteral("PQZJNJ_TYPE"));
                return r.asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")) == sourceId && type >= 100 && type <= 105;
            },
            OfSource);
    }
    NotifyCountsChanged();
}

void TdmQeTaskTaskMaintenance::DeleteTasksOfTarget(std::int32_t targetId)
{
    {
        std::lock_guard lock(PvJTaskListLock());
        RemoveRows([targetId](const pv::DataRecord& r) { return r.asInteger(QStringLiteral("PQZJNJ_TARGET_ID")) == targetId; }, OfTarget);
    }
    NotifyCountsChanged();
}

// ---- pings

bool TdmQeTaskTaskMaintenance::PingSubTaskDone(std::int32_t sourceId, std::int32_t blogListId, const TPvJErrorInfoRec& error,
                                               std::uint8_t status, std::int32_t pingServiceId)
{
    bool found = false;
    {
        std::lock_guard lock(PvJTaskListLock());
        found = LocatePingingTask(sourceId, blogListId, pingServiceId);
        if (found) {
            pv::DataCursor subs(m_cds->nestedTable(QStringLiteral("SubTaskList")));
            if (subs.locate(QStringLiteral("TargetId"), DataValue(pingServiceId))) {
                TPvJQeTaskTaskInfoRec sub;
                sub.JobId = int(subs.asInteger(QStringLiteral("SubTaskId")));
                sub.ParentId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_ID")));
                sub.TaskId = int(m_cds->asInteger(QStringLiteral("SubSystemTaskId")));
                sub.TaskType = kTypePing;
                sub.Critical = 1;
                sub.ReferenceId = blogListId;
                sub.Description = subs.asString(QStringLiteral("TaskDescription"));
                sub.SourceId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")));
                sub.TargetId = pingServiceId;
                sub.TargetName = subs.asString(QStringLiteral("TargetName"));
                sub.Status = status;
                if (status == kStatusFail) {
                    auto data = std::make_unique<TPvJQeTaskSpecializeDataInfo>();
                    data->ErrorType = error.ErrorType;
                    data->BriefMessage = error.BriefMessage;
                    data->DetailedMessage = error.DetailedMessage;
                    sub.SpecializeData = data.get();
                    m_pingErrors.push_back(std::move(data));
                }
                m_subject.NotifyChanged(sub);
                subs.deleteRecord();
            }
        }
    }
    NotifyCountsChanged();
    return found;
}

void TdmQeTaskTaskMaintenance::GetPingSubTasksByReference(std::uint16_t taskType, std::int32_t referenceId, TPvJPingProviderInfoArray& list)
{
    std::lock_guard lock(PvJTaskListLock());
    if (!Locate(QStringLiteral("PQZJNJ_TYPE;PQZJNJ_REFERENCE_ID"), {taskType, referenceId}))
        return;
    AppendPingList(list);
}

void TdmQeTaskTaskMaintenance::AppendPingList(TPvJPingProviderInfoArray& list)
{
    pv::DataCursor subs(m_cds->nestedTable(QStringLiteral("SubTaskList")));
    for (subs.first(); !subs.eof(); subs.next()) {
        if (subs.asInteger(QStringLiteral("TaskType")) != kTypePing)
            continue;
        TPvJPingProviderInfoRec service;
        service.Id = int(subs.asInteger(QStringLiteral("TargetId")));
        service.Name = subs.asString(QStringLiteral("TargetName"));
        list.append(service);
    }
}

// ---- getters

void TdmQeTaskTaskMaintenance::FillRecord(TPvJQeTaskTaskInfoRec& rec)
{
    rec.JobId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_ID")));
    rec.TaskType = static_cast<std::uint16_t>(m_cds->asInteger(QStringLiteral("PQZJNJ_TYPE")));
    rec.ReferenceId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_REFERENCE_ID")));
    rec.Description = m_cds->asString(QStringLiteral("PQZJNJ_DESCRIPTION"));
    rec.SourceId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")));
    rec.TargetId = int(m_cds->asInteger(QStringLiteral("PQZJNJ_TARGET_ID")));
    rec.TargetName = m_cds->asString(QStringLiteral("PQZJNJ_TARGET_NAME"));
    rec.StartTime = m_cds->asDateTime(QStringLiteral("PQZJNJ_START_TIME"));
    rec.Status = static_cast<std::uint8_t>(m_cds->asInteger(QStringLiteral("PQZJNJ_STATUS")));
    rec.TaskId = int(m_cds->asInteger(QStringLiteral("SubSystemTaskId")));
    std::shared_ptr<TPvJQeTaskSpecializeDataInfo> data = RowObject();
    if (!data) {
        // A job whose stored data cannot be read keeps its place with the data's defaults: one damaged
        // row must not hide the job.
        try {
            data = std::shared_ptr<TPvJQeTaskSpecializeDataInfo>(
                NewSpecializeDataInfo(rec.TaskType, m_cds->asString(QStringLiteral("PQZJNJ_ADDTIONAL_INFO"))).release());
        } catch (const std::exception& e) {
            qWarning("Job %d: its stored data is unreadable (%s); read with defaults.", rec.JobId, e.what());
            data = std::shared_ptr<TPvJQeTaskSpecializeDataInfo>(NewSpecializeDataInfo(rec.TaskType, QString()).release());
        }
        if (!data)
            data = std::make_shared<TPvJQeTaskSpecializeDataInfo>();
        m_cds->edit();
        m_cds->setValue(QStringLiteral("SpecializeData"), DataValue::fromObject(data));
        m_cds->post();
    }
    rec.SpecializeData = data.get();
}

bool TdmQeTaskTaskMaintenance::GetLocated(const QString& fields, const std::vector<std::int64_t>& values, const QString& notFound,
                                          TPvJQeTaskTaskInfoRec& rec, bool noRaise)
{
    if (!Locate(fields, values)) {
        if (noRaise)
            return false;
        RaiseNotFound(notFound);
    }
    FillRecord(rec);
    return true;
}

bool TdmQeTaskTaskMaintenance::GetTaskByJobId(std::int32_t jobId, TPvJQeTaskTaskInfoRec& rec, bool noRaise)
{
    std::lock_guard lock(PvJTaskListLock());
    return GetLocated(QStringLiteral("PQZJNJ_ID"), {jobId}, pv::Format(kNotFoundJobId, jobId), rec, noRaise);
}

bool TdmQeTaskTaskMaintenance::GetTaskByTaskId(std::int32_t taskId, TPvJQeTaskTaskInfoRec& rec)
{
    std::lock_guard lock(PvJTaskListLock());
    GetLocated(QStringLiteral("SubSystemTaskId"), {taskId}, pv::Format(kNotFoundSubsystem, taskId), rec, false);
    if (auto* publish = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(rec.SpecializeData)) {
        publish->PingProviders.clear();
        AppendPingList(publish->PingProviders);
    }
    return true;
}

bool TdmQeTaskTaskMaintenance::GetTaskByTaskIdAndType(std::int32_t taskId, std::uint16_t taskType, TPvJQeTaskTaskInfoRec& rec)
{
    std::lock_guard lock(PvJTaskListLock());
    return GetLocated(QStringLiteral("SubSystemTaskId;PQZJNJ_TYPE"), {taskId, taskType}, pv::Format(kNotFoundTaskAndType, taskId, int(taskType)),
                      rec, false);
}

bool TdmQeTaskTaskMaintenance::GetTaskByReference(std::uint16_t taskType, std::int32_t referenceId, TPvJQeTaskTaskInfoRec& rec)
{
    std::lock_guard lock(PvJTaskListLock());
    return GetLocated(QStringLiteral("PQZJNJ_TYPE;PQZJNJ_REFERENCE_ID"), {taskType, referenceId},
                      pv::Format(kNotFoundReference, referenceId, int(taskType)), rec, false);
}

// ---- counts

void TdmQeTaskTaskMaintenance::GetTaskCounts(TPvJQeTaskCountsRec& counts)
{
    std::lock_guard lock(PvJTaskListLock());
    counts = {m_cds->recordCount(), m_pending->recordCount(), m_fail->recordCount(), m_inProgress->recordCount(), m_scheduled->recordCount()};
}

void TdmQeTaskTaskMaintenance::NotifyCountsChanged()
{
    if (!OnTaskCountsChanged)
        return;
    TPvJQeTaskCountsRec counts;
    GetTaskCounts(counts);
    OnTaskCountsChanged(counts);
}

int TdmQeTaskTaskMaintenance::GetWaitingTaskCount()
{
    std::lock_guard lock(PvJTaskListLock());
    int count = 0;
    const int status = m_table->fieldIndexOrThrow(QStringLiteral("PQZJNJ_STATUS"));
    for (pv::RowId id : m_display->viewRows())
        if (m_table->value(id, status).toInt() != kStatusScheduled)
            ++count;
    return count;
}

bool TdmQeTaskTaskMaintenance::HasBlogTaskInProgress(std::int32_t sourceId)
{
    std::lock_guard lock(PvJTaskListLock());
    for (pv::RowId id : m_inProgress->viewRows()) {
        const pv::DataRecord r = m_table->record(id);
        const qint64 type = r.asInteger(QStringLiteral("PQZJNJ_TYPE"));
        if (r.asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")) == sourceId && type >= 100 && type <= 105)
            return true;
    }
    return false;
}

int TdmQeTaskTaskMaintenance::GetTaskCategory(std::uint16_t taskType)
{
    if (taskType >= 100 && taskType <= 105)
        return 1;
    if (taskType >= 106 && taskType <= 110)
        return 2;
    if (taskType == 300 || taskType == 301)
        return 3;
    return 0;
}

void TdmQeTaskTaskMaintenance::AccountRenamed(std::int32_t accountId, const QString& name)
{
    std::lock_guard lock(PvJTaskListLock());
    QuietView quiet(*m_cds);
    const int account = m_table->fieldIndexOrThrow(QStringLiteral("AccountId"));
    for (pv::RowId id : m_table->rowIds()) {
        if (m_table->value(id, account).toInt() != accountId)
            continue;
        m_cds->gotoRow(id);
        m_cds->edit();
        m_cds->setValue(QStringLiteral("AccountName"), DataValue(name));
        m_cds->post();
    }
}

// ---- observers

TPvJQeTaskStatusUpdateObserver* TdmQeTaskTaskMaintenance::CreateStatusObserver()
{
    std::lock_guard lock(PvJTaskListLock());
    m_observers.push_back(std::make_unique<TPvJQeTaskStatusUpdateObserver>(m_table));
    TPvJQeTaskStatusUpdateObserver* observer = m_observers.back().get();
    observer->OnCancelRequest = [this](std::int32_t jobId) { CancelTaskById(jobId); };
    observer->OnRetryRequest = [this](std::int32_t jobId) { ResumeTask(jobId); };
    m_subject.Attach(observer);
    return observer;
}

void TdmQeTaskTaskMaintenance::FreeStatusObserver(TPvJQeTaskStatusUpdateObserver* observer)
{
    std::lock_guard lock(PvJTaskListLock());
    if (observer)
        observer->OnRetryRequest = nullptr;
    m_subject.Detach(observer);
    std::erase_if(m_observers, [observer](const auto& held) { return held.get() == observer; });
}

// ---- publish jobs: pings, running jobs, retries and ends

bool TdmQeTaskTaskMaintenance::LocatePingingTask(std::int32_t sourceId, std::int32_t blogListId, std::int32_t pingServiceId)
{
    // Other jobs of the entry and blog list (comments) have no pings: the publish job waiting for
    // this service's ping is the one, else the first publish job.
    std::optional<pv::RowId> publishJob;
    for (pv::RowId id : m_table->rowIds()) {
        const pv::DataRecord r = m_table->record(id);
        if (r.isEmpty() || r.asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")) != sourceId || r.asInteger(QStringLiteral("PQZJNJ_TARGET_ID")) != blogListId
            || !isPingingType(static_cast<std::uint16_t>(r.asInteger(QStringLiteral("PQZJNJ_TYPE")))))
            continue;
        if (!m_cds->gotoRow(id))
            continue;
        pv::DataCursor subs(m_cds->nestedTable(QStringLiteral("SubTaskList")));
        if (subs.locate(QStringLiteral("TargetId"), DataValue(pingServiceId)))
            return true;
        if (!publishJob)
            publishJob = id;
    }
    return publishJob && m_cds->gotoRow(*publishJob);
}

bool TdmQeTaskTaskMaintenance::HasBlogTaskInProgress(std::int32_t sourceId, std::int32_t targetId)
{
    std::lock_guard lock(PvJTaskListLock());
    const int status = m_table->fieldIndexOrThrow(QStringLiteral("PQZJNJ_STATUS"));
    for (pv::RowId id : m_table->rowIds()) {
        const pv::DataRecord r = m_table->record(id);
        const qint64 type = r.asInteger(QStringLiteral("PQZJNJ_TYPE"));
        const int state = m_table->value(id, status).toInt();
        // the job being started (a due or resumed job is stored running first) is no second attempt
        if (m_retriedJobId != 0 && r.asInteger(QStringLiteral("PQZJNJ_ID")) == m_retriedJobId)
            continue;
        if (r.asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")) == sourceId && r.asInteger(QStringLiteral("PQZJNJ_TARGET_ID")) == targetId
            && type >= 100 && type <= 105 && (state == kStatusInProgress || state == kStatusAborting))
            return true;
    }
    return false;
}

void TdmQeTaskTaskMaintenance::TakeBackRetriedTask(const TPvJQeTaskTaskInfoRec& rec)
{
    const std::int32_t retried = std::exchange(m_retriedJobId, 0);
    if (retried == 0 || !isPingingType(rec.TaskType) || !Locate(QStringLiteral("PQZJNJ_ID"), {retried}))
        return;
    const auto type = static_cast<std::uint16_t>(m_cds->asInteger(QStringLiteral("PQZJNJ_TYPE")));
    if (retried == rec.JobId || !isPingingType(type) || m_cds->asInteger(QStringLiteral("PQZJNJ_SOURCE_ID")) != rec.SourceId
        || m_cds->asInteger(QStringLiteral("PQZJNJ_TARGET_ID")) != rec.TargetId)
        return;
    // The retried job turned into another (a new post the blog already has is now an edit): the
    // request's job, listed now, stands in its place, or the retried one would wait for a completion
    // for ever.
    RemoveLocated(ByJobId, true, nullptr);
}

bool TdmQeTaskTaskMaintenance::EndTask(const TPvJQeTaskTaskInfoRec& rec)
{
    // One step in the store: written as ended and deleted after, the job would stay stored for ever
    // when the program ends in between.
    {
        std::lock_guard lock(PvJTaskListLock());
        if (Locate(QStringLiteral("PQZJNJ_ID"), {rec.JobId}))
            DeleteStoredJob(int(m_cds->asInteger(QStringLiteral("PQZJNJ_REFERENCE_ID"))),
                            static_cast<std::uint16_t>(m_cds->asInteger(QStringLiteral("PQZJNJ_TYPE"))));
    }
    return UpdateTaskStatus(rec);
}
