#include "photos/framLocalAlbum.h"

#include <QTreeView>
#include <QVBoxLayout>

TframLocalAlbum::TframLocalAlbum(QWidget* owner) : pv::Frame(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    layout->addWidget(m_tree);
}

TframLocalAlbum::~TframLocalAlbum() = default;

// --- filled by the album tree work
void TframLocalAlbum::BindData() {}
void TframLocalAlbum::SelectAlbum(int) {}
void TframLocalAlbum::BeginUpdate() {}
void TframLocalAlbum::EndUpdate() {}
void TframLocalAlbum::ExpandAll() {}
void TframLocalAlbum::CollapseAll() {}
void TframLocalAlbum::StartRename() {}
