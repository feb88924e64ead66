#include "photos/dmImageUploadMethod.h"

#include "platform/data/DataCursor.h"

TdmImageUploadMethod* dmImageUploadMethod = nullptr;

namespace {

using pv::DataField;
using pv::FieldType;

std::vector<DataField> completeTreeFields()
{
    return {DataField(QStringLiteral("Id"), FieldType::Integer),
            DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("Name"), FieldType::WideString, 254),
            DataField(QStringLiteral("Permalink"), FieldType::WideMemo),
            DataField(QStringLiteral("AlbumType"), FieldType::Integer),
            DataField(QStringLiteral("ConfigAsWebAlbum"), FieldType::Boolean),
            DataField(QStringLiteral("Selection"), FieldType::Boolean),
            DataField(QStringLiteral("ServerAlbumId"), FieldType::WideString, 254),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("HostId"), FieldType::Integer)};
}

std::vector<DataField> webAlbumTreeFields()
{
    return {DataField(QStringLiteral("ID"), FieldType::Integer),
            DataField(QStringLiteral("PID"), FieldType::Integer),
            DataField(QStringLiteral("ServerId"), FieldType::WideString, 254),
            DataField(QStringLiteral("MethodType"), FieldType::Integer),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("Name"), FieldType::WideString, 254),
            DataField(QStringLiteral("Permalink"), FieldType::WideMemo),
            DataField(QStringLiteral("NodeVisible"), FieldType::WideString, 1),
            DataField(QStringLiteral("Selected"), FieldType::WideString, 1)};
}

} // namespace

TPvLkOnlineAlbumDataController::TPvLkOnlineAlbumDataController(const std::shared_ptr<pv::DataTable>& tree)
    : m_rows(std::make_unique<pv::DataCursor>(tree)), m_accounts(std::make_unique<pv::DataCursor>(tree))
{
}

TPvLkOnlineAlbumDataController::~TPvLkOnlineAlbumDataController() = default;

// --- filled by the upload-target work
bool TPvLkOnlineAlbumDataController::Locate(int) { return false; }
void TPvLkOnlineAlbumDataController::SelectRoot() {}
int TPvLkOnlineAlbumDataController::SelectFirstAccount() { return 0; }
int TPvLkOnlineAlbumDataController::AccountCount() const { return 0; }
void TPvLkOnlineAlbumDataController::SaveWebAlbumChoice() {}
void TPvLkOnlineAlbumDataController::RestoreWebAlbumChoice() {}

TdmImageUploadMethod::TdmImageUploadMethod()
{
    OnlineAlbumCompleteTreeTable = pv::DataTable::create(completeTreeFields());
    cdsOnlineAlbumCompleteTree = std::make_unique<pv::DataCursor>(OnlineAlbumCompleteTreeTable);
    cdsOnlineAlbumUpdate = std::make_unique<pv::DataCursor>(OnlineAlbumCompleteTreeTable);
    cdsConfiguredTargets = std::make_unique<pv::DataCursor>(OnlineAlbumCompleteTreeTable);
    WebAlbumTreeTable = pv::DataTable::create(webAlbumTreeFields());
    cdsWebAlbumTree = std::make_unique<pv::DataCursor>(WebAlbumTreeTable);
    cdsWebAlbumTreeClone = std::make_unique<pv::DataCursor>(WebAlbumTreeTable);
    UploadMethodTable = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::Integer),
                                               DataField(QStringLiteral("MethodType"), FieldType::Integer),
                                               DataField(QStringLiteral("Name"), FieldType::WideString, 254)});
    cdsUploadMethod = std::make_unique<pv::DataCursor>(UploadMethodTable);
    cdsUIUploadMethod = std::make_unique<pv::DataCursor>(UploadMethodTable);
    NewMediaSupportTable = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::Integer),
                                                  DataField(QStringLiteral("PID"), FieldType::Integer),
                                                  DataField(QStringLiteral("Name"), FieldType::WideString, 254),
                                                  DataField(QStringLiteral("NodeType"), FieldType::Integer),
                                                  DataField(QStringLiteral("ShowIt"), FieldType::WideString, 1)});
    cdsNewMediaSupport = std::make_unique<pv::DataCursor>(NewMediaSupportTable);
}

TdmImageUploadMethod::~TdmImageUploadMethod() = default;

void TdmImageUploadMethod::Refresh() { ++LoadCount; }
void TdmImageUploadMethod::RefreshTrees() {}
void TdmImageUploadMethod::LoadOnlineAlbumTree() {}
void TdmImageUploadMethod::BuildWebAlbumTree() {}
void TdmImageUploadMethod::LoadUploadMethods() {}
void TdmImageUploadMethod::LoadBlogMediaSupport() {}
void TdmImageUploadMethod::SaveBlogMediaSupport() {}
void TdmImageUploadMethod::GetUploadMethodName(int, int, QString& name) { name.clear(); }
int TdmImageUploadMethod::GetServiceImageIndex(int) { return -1; }
bool TdmImageUploadMethod::HasConfiguredTargets() const { return false; }
bool TdmImageUploadMethod::HasPhotoServiceAccount() const { return false; }
bool TdmImageUploadMethod::FindPhotoAccountNode(const QString&, int& id)
{
    id = 0;
    return false;
}
bool TdmImageUploadMethod::RemoveTarget(int, const QString&, int) { return false; }

TPvLkOnlineAlbumDataController* TdmImageUploadMethod::NewController()
{
    m_controllers.push_back(std::make_unique<TPvLkOnlineAlbumDataController>(OnlineAlbumCompleteTreeTable));
    return m_controllers.back().get();
}

void TdmImageUploadMethod::RemoveController(TPvLkOnlineAlbumDataController* controller)
{
    std::erase_if(m_controllers, [&](const auto& c) { return c.get() == controller; });
}
