#include "photos/dmPhotoTag.h"

#include "platform/data/DataCursor.h"

TdmPhotoTag* dmPhotoTag = nullptr;

namespace {

std::vector<pv::DataField> tagFields()
{
    using pv::DataField;
    using pv::FieldType;
    return {DataField(QStringLiteral("Id"), FieldType::Integer), DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("TagName"), FieldType::WideString, kPhotoTagNameWidth),
            DataField(QStringLiteral("TagType"), FieldType::Integer), DataField(QStringLiteral("Selection"), FieldType::Boolean)};
}

} // namespace

TPvLkPhotoTagDataController::TPvLkPhotoTagDataController(const std::shared_ptr<pv::DataTable>& tags, bool shared)
    : TPvLkTagDataControllerBase(tags, shared, QStringLiteral("TagType;TagName"))
{
}

// --- filled by the photo tag work
int TPvLkPhotoTagDataController::AddUserTag(const QString&, bool) { return 0; }
bool TPvLkPhotoTagDataController::FocusTagByType(int, const QString&) { return false; }
void TPvLkPhotoTagDataController::GetSelectedTags(TPvLkTagInfoArray&) {}
void TPvLkPhotoTagDataController::SetSelectedTags(const TPvLkTagInfoArray&) {}
void TPvLkPhotoTagDataController::ExcludeTagTypes(std::uint16_t) {}
void TPvLkPhotoTagDataController::NotifyChanged()
{
    if (OnChanged)
        OnChanged();
}

TdmPhotoTag::TdmPhotoTag()
{
    cdsPhotoTagTable = pv::DataTable::create(tagFields());
    cdsPhotoTag = std::make_unique<pv::DataCursor>(cdsPhotoTagTable);
    cdsPhotoTagProcess = std::make_unique<pv::DataCursor>(*cdsPhotoTag, true);
}

TdmPhotoTag::~TdmPhotoTag() = default;

TPvLkPhotoTagDataController* TdmPhotoTag::NewController(bool share)
{
    m_controllers.push_back(std::make_unique<TPvLkPhotoTagDataController>(cdsPhotoTagTable, share));
    return m_controllers.back().get();
}

void TdmPhotoTag::RemoveController(TPvLkPhotoTagDataController* controller)
{
    std::erase_if(m_controllers, [&](const auto& c) { return c.get() == controller; });
}

void TdmPhotoTag::RefreshTags() {}
void TdmPhotoTag::AddTag(const QString&, int, int& id, bool) { id = 0; }
void TdmPhotoTag::DeleteTag(int, const QString&) {}
bool TdmPhotoTag::HasTag(int) const { return false; }
int TdmPhotoTag::FindUserTagId(const QString&) const { return 0; }
