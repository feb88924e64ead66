#pragma once
// The tree of upload targets over a TdmOnlineAlbum of its own: My Album's web album tree and the
// target pickers of the wizards. Without any node it shows a set-up panel instead.
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvWidgets.h"

#include <cstdint>
#include <functional>
#include <memory>

class QTreeView;
class TdmOnlineAlbum;
namespace pv {
class DataTreeModel;
}

class TframOnlineAlbum : public pv::Frame {
    Q_OBJECT
public:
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
    TdmOnlineAlbum& Data() const { return *m_data; }

    std::function<void(const TPvLkSelectedAlbumRec&)> OnAlbumDblClick;
    std::function<void(const TPvLkSelectedAlbumRec&)> OnAlbumClick;
    std::function<void(const TPvLkSelectedAlbumRec&)> OnNodeClick;
    std::function<void(int albumId, int albumType)> OnFocusedAlbumChanged;
    std::function<void(const TPvLkSelectedAlbumRec&)> OnDeleteKey;
    std::function<void(int albumType, int x, int y)> OnContextMenu;

private:
    int m_mode = 0;
    int m_filterKind = 0;
    std::unique_ptr<TdmOnlineAlbum> m_data;
    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
};
