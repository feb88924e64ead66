#include "photos/dmOnlineAlbum.h"

#include "photos/dmImageUploadMethod.h"
#include "platform/data/DataCursor.h"

TdmOnlineAlbum::TdmOnlineAlbum()
{
    if (dmImageUploadMethod) {
        m_controller = dmImageUploadMethod->NewController();
        m_controller->OnChanged = [this] {
            if (OnChanged)
                OnChanged();
        };
    }
}

TdmOnlineAlbum::~TdmOnlineAlbum()
{
    if (m_controller && dmImageUploadMethod)
        dmImageUploadMethod->RemoveController(m_controller);
}

pv::DataCursor& TdmOnlineAlbum::GetDataSource() const { return m_controller->Rows(); }

// --- filled by the upload-target work
void TdmOnlineAlbum::GetFocusedAlbum(TPvLkSelectedAlbumRec& album) const { album = {}; }
int TdmOnlineAlbum::GetFocusedId() const { return 0; }
int TdmOnlineAlbum::GetFocusedAlbumType() const { return 0; }
void TdmOnlineAlbum::FocusAlbum(const TPvLkSelectedAlbumRec&) {}
bool TdmOnlineAlbum::Locate(int) { return false; }
void TdmOnlineAlbum::FocusFirstChild() {}
void TdmOnlineAlbum::First() {}
void TdmOnlineAlbum::SelectDefaultAccount() {}
void TdmOnlineAlbum::GetNodeName(int, QString& name) { name.clear(); }
bool TdmOnlineAlbum::HasSelection() const { return false; }
bool TdmOnlineAlbum::HasWebAlbum() const { return false; }
bool TdmOnlineAlbum::HasAccount() const { return false; }
void TdmOnlineAlbum::ToggleSelection() {}
void TdmOnlineAlbum::SetAllSelection(bool) {}
void TdmOnlineAlbum::SelectAllIfTwoRows() {}
void TdmOnlineAlbum::SelectLastIfTwoRows() {}
void TdmOnlineAlbum::GetSelectedAlbums(TPvLkSelectedAlbumArray&) const {}
void TdmOnlineAlbum::GetSelectedAccountAlbums(TPvLkPhotoAccountAlbumArray&) const {}
void TdmOnlineAlbum::ToggleConfigAsWebAlbum() {}
void TdmOnlineAlbum::RememberWebAlbumChoice() {}
void TdmOnlineAlbum::RestoreWebAlbumChoice() {}
void TdmOnlineAlbum::SaveWebAlbumChoice() {}
void TdmOnlineAlbum::ClearFilter() {}
void TdmOnlineAlbum::FilterConfigured() {}
void TdmOnlineAlbum::FilterConfiguredWithRoots() {}
void TdmOnlineAlbum::FilterRealNodes(bool) {}
void TdmOnlineAlbum::FilterPhotoServiceNodes() {}
void TdmOnlineAlbum::FilterNonPhotoServiceNodes() {}
void TdmOnlineAlbum::FilterChildren(int, bool) {}
void TdmOnlineAlbum::ExcludeAlbums(const TPvLkSelectedAlbumArray&) {}
