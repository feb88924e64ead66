#pragma once
// The tag tree of the notes: the notes module's tag view (shared rows, root shown) and the note
// editor's tag picker (own rows with check marks and a delete button per tag).
#include "core/ui/PvWidgets.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <cstdint>
#include <functional>

class QModelIndex;
class QTreeView;
class TPvLkNoteTagDataController;
class TPvQjNoteTagDragRecordControlObject;
namespace pv {
class DataTreeModel;
}

class TframNoteTag : public pv::Frame {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, CheckColumn = 1, DeleteColumn = 2, TypeColumn = 3 };

    // Needs the tag module (dmNoteTag).
    TframNoteTag(QWidget* owner, bool sharedRows);
    ~TframNoteTag() override;

    void SetShowRoot(bool showRoot);
    void SetHeadersVisible(bool visible);
    void SetDeleteColumnVisible(bool visible);
    void SetCheckMode(bool checkMode);

    // The tag's id (an existing one of that name, letter case aside); 0 or less when refused.
    int AddTag(const QString& name);
    bool LocateTag(int tagType, const QString& name);
    void GetTagName(QString& name) const;
    int GetTagType() const;
    bool IsNotUserTag() const;
    bool LocateFirstUserTag();
    void GetSelectedTags(TPvLkTagInfoArray& tags);
    void SetSelectedTags(const TPvLkTagInfoArray& tags);
    void SetHiddenTagTypes(std::uint16_t mask);
    void ShowUserTagsOnly();
    void SetNameFilter(const QString& text);
    // Asks, then deletes the focused user tag on Yes.
    void ConfirmDeleteTag();
    void ExpandAll();
    void CollapseAll();
    void BeginUpdate();
    void EndUpdate();

    // Drops of notes dragged from a grid: only on a user tag other than the one they came from.
    bool CanDropAt(const TPvQjNoteTagDragRecordControlObject* drag, const QPoint& point);
    bool DropAt(const TPvQjNoteTagDragRecordControlObject* drag, const QPoint& point);

    QTreeView* Tree() const { return m_tree; }
    TPvLkNoteTagDataController* Controller() const { return m_controller; }
    // The image index of a tag type in the shared 16x16 list; -1 none.
    static int ImageIndexOf(int tagType);

    std::function<void()> OnClick;
    std::function<void(bool checked)> OnCheckChanged;
    std::function<void(const QString& tagName, int tagType)> OnTagFocused;
    std::function<void(std::int64_t noteId, const QString& tagName, bool dropFlag)> OnNoteDropped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clicked(const QModelIndex& index);
    bool focusNodeAt(const QPoint& point);

    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    TPvLkNoteTagDataController* m_controller = nullptr;
    bool m_checkMode = false;
    bool m_toggling = false; // a row click toggles: reported once, by the click
};
