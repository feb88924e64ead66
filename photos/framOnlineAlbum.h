#pragma once
// The tree of upload targets over a TdmOnlineAlbum of its own: My Album's web album tree and the
// target pickers of the wizards. Without any node it shows a set-up panel instead.
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvWidgets.h"

#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;
class TdmOnlineAlbum;
class TPvQjThemeClient;
namespace pv {
class DataTreeModel;
}
namespace framOnlineAlbumLocal {
class TreeModel;
}

class TframOnlineAlbum : public pv::Frame {
    Q_OBJECT
public:
    // Model columns of the tree.
    enum Column { colName, colPid, colId, colAlbumType, colWebAlbumMark, colSelection, colCount };

    // mode 0 or 1: "Set up Web Album."; 2: "Set up Online Storage.". Needs dmImageUploadMethod.
    TframOnlineAlbum(QWidget* owner, int mode);
    ~TframOnlineAlbum() override;

    // 0 none, 1 configured targets with their roots, 2 configured targets, 3 real nodes, 4 real
    // nodes without the first level, 6 photo-service nodes, 7 FTP and blog nodes; albums further
    // hidden when given.
    void SetFilterKind(int kind, const TPvLkSelectedAlbumArray& albums = {});
    int FilterKind() const { return m_filterKind; }
    void SetIncludeTaskList(bool value);
    void SetOpenFirstChild(bool value);
    void SelectDefaultAccount();
    void SelectAllIfTwoRows();
    void PreselectSingleTarget();
    void SetShowBorder(bool value);
    void SetShowHeaders(bool value);
    void SetShowWebAlbumMark(bool value);
    void SetShowSelection(bool value);
    void SetClickToggles(bool value);
    void SetEnabledLook(bool value);
    // The tree takes input or not; the focused node stays as it was.
    void SetTreeEnabled(bool value);
    bool IsTreeEnabled() const;
    bool HasSelection() const;
    bool HasPhotoServiceAlbum() const;
    void GetSelectedAlbums(TPvLkSelectedAlbumArray& albums) const;
    void GetFocusedAlbum(TPvLkSelectedAlbumRec& album) const;
    int GetFocusedAlbumType() const;
    void SelectAll();
    void UnselectAll();
    void ExpandAll();
    void SaveWebAlbumMarks();
    void RestoreWebAlbumMarks();
    void RememberWebAlbumMarks();
    void LocateAlbum(const TPvLkSelectedAlbumRec& album);
    bool Locate(int id);
    // Expands the focused node's ancestors and scrolls it into view.
    void MakeFocusedNodeVisible();
    // Whether the set-up panel shows instead of the tree.
    bool IsCovered() const;

    QTreeView* Tree() const { return m_tree; }
    // The set-up panel's caption and button.
    QLabel* CoverLabel() const { return m_coverLabel; }
    QPushButton* SetupButton() const { return m_setup; }
    QFrame* CoverPanel() const { return m_cover; }
    // The view index of a node's cell (invalid when the node is not shown).
    QModelIndex IndexOf(int id, int column = colName) const;
    TdmOnlineAlbum& Data() const { return *m_data; }

    std::function<void(const TPvLkSelectedAlbumRec&)> OnAlbumDblClick;
    std::function<void(const TPvLkSelectedAlbumRec&)> OnAlbumClick;
    std::function<void(const TPvLkSelectedAlbumRec&)> OnNodeClick;
    std::function<void(int albumId, int albumType)> OnFocusedAlbumChanged;
    std::function<void(const TPvLkSelectedAlbumRec&)> OnDeleteKey;
    std::function<void(int albumType, int x, int y)> OnContextMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class framOnlineAlbumLocal::TreeModel;

    void dataChanged();
    void updateCover();
    void showCursorRow();
    bool focusIndex(const QModelIndex& index);
    void nodeClicked(const QModelIndex& index);
    void afterClick();
    void setupClicked();

    int m_mode = 0;
    bool m_openFirstChild = false;
    bool m_clickToggles = false;
    bool m_showMark = false;
    bool m_showSelection = false;
    bool m_syncing = false;
    std::unique_ptr<TPvQjThemeClient> m_theme;
    QFrame* m_cover = nullptr;
    QLabel* m_coverLabel = nullptr;
    QPushButton* m_setup = nullptr;
    framOnlineAlbumLocal::TreeModel* m_view = nullptr;
    int m_filterKind = 0;
    std::unique_ptr<TdmOnlineAlbum> m_data;
    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
};
