#pragma once
// One job of the job list, as a record and as an object for lists of objects.
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <memory>

class TPvJQeTaskSpecializeDataInfo;

// The plain fields of one job, shared by the record and the object.
struct TPvJQeTaskTaskFields {
    std::int32_t Id = 0; // positive when stored, negative while only in memory
    std::int32_t ParentId = 0;
    std::int32_t ServiceTaskId = 0;
    std::uint16_t TaskType = 0;
    bool Critical = false;
    std::int32_t ReferenceId = 0;
    QString Description;
    std::int32_t SourceId = 0;
    std::int32_t TargetId = 0;
    QString TargetName;
    pv::TDateTime StartTime = pv::kDateTimeNotSet;
    std::int32_t Status = 0;
    std::uint8_t Flags = 0;
};

struct TPvJQeTaskTaskInfoRec : TPvJQeTaskTaskFields {
    // Not owned by the record.
    TPvJQeTaskSpecializeDataInfo* DataInfo = nullptr;
};

class TPvJQeTaskTaskInfo : public TPvJQeTaskTaskFields {
public:
    explicit TPvJQeTaskTaskInfo(const TPvJQeTaskTaskInfoRec& rec);
    ~TPvJQeTaskTaskInfo();
    TPvJQeTaskTaskInfo(const TPvJQeTaskTaskInfo&) = delete;
    TPvJQeTaskTaskInfo& operator=(const TPvJQeTaskTaskInfo&) = delete;

    // Copies every field and a copy of the record's data info (publish or delete blog post data
    // only; any other class raises "Invalid DataInfo type." and leaves this object unchanged).
    void Assign(const TPvJQeTaskTaskInfoRec& rec);

    // Owned; null when the job has no type-specific data.
    TPvJQeTaskSpecializeDataInfo* DataInfo() const { return m_dataInfo.get(); }

private:
    std::unique_ptr<TPvJQeTaskSpecializeDataInfo> m_dataInfo;
};
