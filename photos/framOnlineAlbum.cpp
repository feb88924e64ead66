#include "photos/framOnlineAlbum.h"

#include "photos/dmOnlineAlbum.h"

#include <QTreeView>
#include <QVBoxLayout>

TframOnlineAlbum::TframOnlineAlbum(QWidget* owner, int mode) : pv::Frame(owner), m_mode(mode)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    layout->addWidget(m_tree);
    m_data = std::make_unique<TdmOnlineAlbum>();
}

TframOnlineAlbum::~TframOnlineAlbum() = default;

// --- filled by the upload-target work
void TframOnlineAlbum::SetFilterKind(int kind, const TPvLkSelectedAlbumArray&) { m_filterKind = kind; }
void TframOnlineAlbum::SetIncludeTaskList(bool) {}
void TframOnlineAlbum::SetOpenFirstChild(bool) {}
void TframOnlineAlbum::SelectDefaultAccount() {}
void TframOnlineAlbum::SelectAllIfTwoRows() {}
void TframOnlineAlbum::PreselectSingleTarget() {}
void TframOnlineAlbum::SetShowBorder(bool) {}
void TframOnlineAlbum::SetShowHeaders(bool) {}
void TframOnlineAlbum::SetShowWebAlbumMark(bool) {}
void TframOnlineAlbum::SetShowSelection(bool) {}
void TframOnlineAlbum::SetClickToggles(bool) {}
void TframOnlineAlbum::SetEnabledLook(bool) {}
bool TframOnlineAlbum::HasSelection() const { return false; }
bool TframOnlineAlbum::HasPhotoServiceAlbum() const { return false; }
void TframOnlineAlbum::GetSelectedAlbums(TPvLkSelectedAlbumArray&) const {}
void TframOnlineAlbum::GetFocusedAlbum(TPvLkSelectedAlbumRec& album) const { album = {}; }
int TframOnlineAlbum::GetFocusedAlbumType() const { return 0; }
void TframOnlineAlbum::SelectAll() {}
void TframOnlineAlbum::UnselectAll() {}
void TframOnlineAlbum::ExpandAll() {}
void TframOnlineAlbum::SaveWebAlbumMarks() {}
void TframOnlineAlbum::RestoreWebAlbumMarks() {}
void TframOnlineAlbum::RememberWebAlbumMarks() {}
void TframOnlineAlbum::LocateAlbum(const TPvLkSelectedAlbumRec&) {}
bool TframOnlineAlbum::Locate(int) { return false; }
void TframOnlineAlbum::MakeFocusedNodeVisible() {}
bool TframOnlineAlbum::IsCovered() const { return true; }
