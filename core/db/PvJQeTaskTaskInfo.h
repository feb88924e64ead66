#pragma once
// One job of the job list, as a record and as an object for lists of objects.
#include "platform/DateTime.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class TPvJQeTaskSpecializeDataInfo;

// The plain fields of one job, shared by the record and the object.
struct TPvJQeTaskTaskFields {
    std::int32_t JobId = 0;    // positive when stored, negative while only in memory, 0 not yet given
    std::int32_t ParentId = 0; // the parent job of a sub-job; 0 for a top-level job
    std::int32_t TaskId = 0;   // the request's id in its service library; 0 none
    std::uint16_t TaskType = 0;
    std::uint8_t Critical = 0; // 1 for ping sub-jobs
    std::int32_t ReferenceId = 0;
    QString Description;
    std::int32_t SourceId = 0;
    std::int32_t TargetId = 0;
    QString TargetName;
    pv::TDateTime StartTime = pv::kDateTimeNotSet;
    std::uint8_t Status = 0;
    std::uint8_t NoSchedule = 0; // non-zero: refreshing the job leaves its schedule alone
};

struct TPvJQeTaskTaskInfoRec : TPvJQeTaskTaskFields {
    // Not owned by the record: the job list's row (or the builder) owns it.
    TPvJQeTaskSpecializeDataInfo* SpecializeData = nullptr;
};
using TPvJQeTaskTaskInfoArray = QList<TPvJQeTaskTaskInfoRec>;

class TPvJQeTaskTaskInfo : public TPvJQeTaskTaskFields {
public:
    explicit TPvJQeTaskTaskInfo(const TPvJQeTaskTaskInfoRec& rec);
    ~TPvJQeTaskTaskInfo();
    TPvJQeTaskTaskInfo(const TPvJQeTaskTaskInfo&) = delete;
    TPvJQeTaskTaskInfo& operator=(const TPvJQeTaskTaskInfo&) = delete;

    // Copies every field and a copy of the record's data object (publish or delete blog post data
    // only; any other class raises "Invalid DataInfo type." and leaves this object unchanged).
    void Assign(const TPvJQeTaskTaskInfoRec& rec);

    // Owned; null when the job has no type-specific data.
    TPvJQeTaskSpecializeDataInfo* SpecializeData() const { return m_specializeData.get(); }

private:
    std::unique_ptr<TPvJQeTaskSpecializeDataInfo> m_specializeData;
};

// The data object a job of this type carries, read from its Name=Value text: publish data for posts
// and pages (100, 101, 103, 104), delete data (102, 105), comment data (106 to 110), microblog status
// data (300); null for any other type. A malformed number in the text raises the conversion error.
std::unique_ptr<TPvJQeTaskSpecializeDataInfo> NewSpecializeDataInfo(std::uint16_t taskType, const QString& text);
