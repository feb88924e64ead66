#pragma once
// The tree of local albums over dmPhotoAlbum's album rows: rename in place, album and photo drops.
#include "core/ui/PvWidgets.h"

#include <QString>
#include <cstdint>
#include <functional>

class QTreeView;
namespace pv {
class DataTreeModel;
}

class TframLocalAlbum : public pv::Frame {
    Q_OBJECT
public:
    explicit TframLocalAlbum(QWidget* owner = nullptr);
    ~TframLocalAlbum() override;

    // Binds the tree to dmPhotoAlbum->cdsPhotoGroup (key PQZJPG_ID, parent PQZJPG_PID).
    void BindData();
    void SelectAlbum(int albumId);
    void BeginUpdate();
    void EndUpdate();
    void ExpandAll();
    void CollapseAll();
    // Opens the name editor on the focused album.
    void StartRename();

    int FocusedAlbumId() const { return m_focusedId; }
    QString FocusedAlbumName() const { return m_focusedName; }
    int FocusedAlbumType() const { return m_focusedType; }
    QTreeView* Tree() const { return m_tree; }

    std::function<void(int albumId)> OnAlbumChanged;
    std::function<void(int albumType, int x, int y)> OnAlbumContextMenu;

private:
    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    int m_focusedId = 0;
    QString m_focusedName;
    int m_focusedType = -1;
};
