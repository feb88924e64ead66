#include "photos/framPhotoTag.h"

#include "photos/dmPhotoTag.h"

#include <QTreeView>
#include <QVBoxLayout>

TframPhotoTag::TframPhotoTag(QWidget* owner, int kind) : pv::Frame(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    layout->addWidget(m_tree);
    if (dmPhotoTag)
        m_controller = dmPhotoTag->NewController(kind == 0);
}

TframPhotoTag::~TframPhotoTag()
{
    if (dmPhotoTag && m_controller)
        dmPhotoTag->RemoveController(m_controller);
}

// --- filled by the tag tree work
void TframPhotoTag::SetShowRoot(bool) {}
void TframPhotoTag::SetShowHeaders(bool) {}
void TframPhotoTag::SetShowBorder(bool) {}
void TframPhotoTag::SetShowDeleteColumn(bool) {}
void TframPhotoTag::SetSelectionMode(bool) {}
void TframPhotoTag::SetShowEmptyHint(bool) {}
void TframPhotoTag::BindData() {}
int TframPhotoTag::AddTag(const QString&) { return 0; }
void TframPhotoTag::AddTagWithDialog() {}
void TframPhotoTag::DeleteFocusedTag() {}
void TframPhotoTag::GetSelectedTags(TPvLkTagInfoArray&) {}
void TframPhotoTag::SetSelectedTags(const TPvLkTagInfoArray&) {}
void TframPhotoTag::FilterByText(const QString&) {}
QString TframPhotoTag::GetFocusedTagName() const { return {}; }
int TframPhotoTag::GetFocusedTagType() const { return -1; }
void TframPhotoTag::SelectTag(int, const QString&) {}
void TframPhotoTag::SetTypeFilter(std::uint16_t) {}
void TframPhotoTag::ExpandAll() {}
