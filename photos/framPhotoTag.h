#pragma once
// The tree of photo tags over a tag data controller of dmPhotoTag: My Album's tag view (shared rows)
// and the tag pickers (own rows with ticks). Drops of photos dragged from a grid tag them.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvWidgets.h"

#include <QString>
#include <cstdint>
#include <functional>

class QModelIndex;
class QTreeView;
class TPvLkPhotoTagDataController;
class TPvQjPhotoTagDragRecordControlObject;
namespace pv {
class DataTreeModel;
}

class TframPhotoTag : public pv::Frame {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SelectionColumn = 1, DeleteColumn = 2, TypeColumn = 3 };

    // kind 0: the module's rows (shared); 1: an own copy.
    TframPhotoTag(QWidget* owner, int kind);
    ~TframPhotoTag() override;

    void SetShowRoot(bool value);
    void SetShowHeaders(bool value);
    void SetShowBorder(bool value);
    void SetShowDeleteColumn(bool value);
    // Shows the tick column; a click ticks the focused tag and an added tag is ticked.
    void SetSelectionMode(bool value);
    // The "No tag yet." panel while the controller holds no tag.
    void SetShowEmptyHint(bool value);
    void BindData();

    // The tag's id (an existing one of that name, letter case aside); 0 when refused.
    int AddTag(const QString& name);
    // Asks for the name ("Photo Tag Name"), then AddTag.
    void AddTagWithDialog();
    // Asks, then deletes the focused user tag on Yes.
    void DeleteFocusedTag();
    void GetSelectedTags(TPvLkTagInfoArray& tags);
    void SetSelectedTags(const TPvLkTagInfoArray& tags);
    void FilterByText(const QString& text);
    QString GetFocusedTagName() const;
    int GetFocusedTagType() const;
    void SelectTag(int tagType, const QString& name);
    void SetTypeFilter(std::uint16_t mask);
    void ExpandAll();

    // Photos dragged from a grid: only on a user tag other than the one they are shown under.
    bool CanDropAt(const TPvQjPhotoTagDragRecordControlObject* drag, const QPoint& point);
    bool DropAt(const TPvQjPhotoTagDragRecordControlObject* drag, const QPoint& point);

    QTreeView* Tree() const { return m_tree; }
    QWidget* EmptyHint() const { return m_emptyHint; }
    TPvLkPhotoTagDataController* Controller() const { return m_controller; }
    bool SelectionMode() const { return m_selectionMode; }
    // The image index of a tag type in the shared 16x16 list; -1 keeps the tree's default.
    static int ImageIndexOf(int tagType);

    std::function<void(int selectedCount)> OnSelectionChanged;
    std::function<void()> OnTagClick;
    std::function<void(const QString& tagName, int tagType)> OnTagFocused;
    std::function<void(std::int64_t photoId, const QString& tagName, bool dropFlag)> OnPhotosDropped;
    // Right button released over a tag (focused first): its type and the screen position. Unset:
    // the right button does nothing.
    std::function<void(int tagType, int x, int y)> OnContextMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clicked(const QModelIndex& index);
    bool focusNodeAt(const QPoint& point);
    void syncFocus();
    void updateEmptyHint();
    int selectedCount();

    QTreeView* m_tree = nullptr;
    QWidget* m_emptyHint = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    TPvLkPhotoTagDataController* m_controller = nullptr;
    bool m_selectionMode = false;
    bool m_showEmptyHint = false;
    bool m_toggling = false; // a row click toggles: reported once, by the click
};
