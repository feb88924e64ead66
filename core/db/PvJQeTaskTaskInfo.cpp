/*
 * Gives a job object its own copy of a record's type-specific data and builds such data from a job
 * type and stored text. Both routes pass through the data class's text form: Assign saves the
 * record's data object and loads a new one from that text, so record and object never share a
 * pointer.
 */
#include "core/db/PvJQeTaskTaskInfo.h"

#include "core/db/PvQjDataClasses.h"
#include "platform/Exception.h"

#include <typeinfo>

TPvJQeTaskTaskInfo::TPvJQeTaskTaskInfo(const TPvJQeTaskTaskInfoRec& rec)
{
    Assign(rec);
}

TPvJQeTaskTaskInfo::~TPvJQeTaskTaskInfo() = default;

void TPvJQeTaskTaskInfo::Assign(const TPvJQeTaskTaskInfoRec& rec)
{
    // The copy is made first so that a refused class changes nothing.
    std::unique_ptr<TPvJQeTaskSpecializeDataInfo> copy;
    if (rec.SpecializeData) {
        // Dereferencing yields the object's actual class. The match is exact, so a class derived
        // from either accepted one is refused too.
        const std::type_info& type = typeid(*rec.SpecializeData);
        if (type == typeid(TPvJQeTaskPublishBlogPostDataInfo))
            copy = std::make_unique<TPvJQeTaskPublishBlogPostDataInfo>();
        else if (type == typeid(TPvJQeTaskDeleteBlogPostDataInfo))
            copy = std::make_unique<TPvJQeTaskDeleteBlogPostDataInfo>();
        else
            throw pv::Exception(QStringLiteral("Invalid DataInfo type."));
        // SaveToText first rebuilds the source's Values from its fields, so unsaved field changes
        // are copied as well.
        copy->LoadFromText(rec.SpecializeData->SaveToText());
    }
    static_cast<TPvJQeTaskTaskFields&>(*this) = rec;
    m_specializeData = std::move(copy);
}

std::unique_ptr<TPvJQeTaskSpecializeDataInfo> NewSpecializeDataInfo(std::uint16_t taskType, const QString& text)
{
    std::unique_ptr<TPvJQeTaskSpecializeDataInfo> data;
    switch (taskType) {
    case 100:
    case 101:
    case 103:
    case 104:
        data = std::make_unique<TPvJQeTaskPublishBlogPostDataInfo>();
        break;
    case 102:
    case 105:
        data = std::make_unique<TPvJQeTaskDeleteBlogPostDataInfo>();
        break;
    case 106:
    case 107:
    case 108:
    case 109:
    case 110:
        data = std::make_unique<TPvJQeTaskBlogPostCommentDataInfo>();
        break;
    case 300:
        data = std::make_unique<TPvJQeTaskPublishMicrologPostDataInfo>();
        break;
    default:
        return nullptr;
    }
    // If the text raises an error here, the unique_ptr frees the half-loaded object.
    data->LoadFromText(text);
    return data;
}
