#pragma once
// The tree of local albums over dmPhotoAlbum's album rows: rename in place, album and photo drops.
#include "core/ui/PvWidgets.h"

#include <QString>
#include <cstdint>
#include <functional>

class QModelIndex;
class QTreeView;
class TPvQjDragRecordControlObject;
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
    bool Renaming() const { return m_renaming; }
    // The end of the name editor: checks the name and saves it, or keeps the old one with the
    // reason. Also what the editor calls when the user confirms.
    void FinishRename(const QString& name);
    void CancelRename();

    // Album drags inside the tree: BeginAlbumDrag remembers the album (false: it does not move).
    bool BeginAlbumDrag(int albumId);
    bool CanDropAlbumAt(const QPoint& point) const;
    bool DropAlbumAt(const QPoint& point);
    void EndAlbumDrag();
    // Photos dragged from a photo grid move to the album under the point.
    bool CanDropPhotosAt(const TPvQjDragRecordControlObject* drag, const QPoint& point) const;
    bool DropPhotosAt(const TPvQjDragRecordControlObject* drag, const QPoint& point);
    // The shared 16x16 image of an album type; -1 keeps the tree's default.
    static int ImageIndexOf(int albumType);

    int FocusedAlbumId() const { return m_focusedId; }
    QString FocusedAlbumName() const { return m_focusedName; }
    int FocusedAlbumType() const { return m_focusedType; }
    QTreeView* Tree() const { return m_tree; }

    std::function<void(int albumId)> OnAlbumChanged;
    std::function<void(int albumType, int x, int y)> OnAlbumContextMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Node {
        int id = 0;
        int parentId = 0;
        int type = -1;
        QString name;
    };
    bool nodeAt(const QPoint& point, Node& node) const;
    bool readNode(const QModelIndex& index, Node& node) const;
    bool isDescendant(int albumId, int ancestorId) const;
    void focusedChanged(const QModelIndex& index);
    void syncFocus();

    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    int m_focusedId = 0;
    QString m_focusedName;
    int m_focusedType = -1;
    int m_updating = 0;
    bool m_renaming = false;
    int m_renameId = 0;
    QString m_renameOld;
    bool m_dragging = false;
    Node m_drag;
};
