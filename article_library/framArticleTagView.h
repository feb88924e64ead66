#pragma once
// The tag tree of every tag picker: one controller of the tag module shown in a tree with an
// optional selection column, a delete-button column and a "No tag yet." panel.
#include "core/ui/PvWidgets.h"

#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTreeView;
class TPvLkTagDataController;
class TPvQjArticleTagDragRecordControlObject;
namespace pv {
class DataTreeModel;
}

class TframArticleTagView : public pv::Frame {
    Q_OBJECT
public:
    TframArticleTagView(QWidget* Owner, bool Shared);
    ~TframArticleTagView() override;

    // Columns of the tree.
    enum Column { NameColumn = 0, SelectionColumn = 1, TypeColumn = 2, DeleteColumn = 3 };

    void SetShowRoot(bool Value);
    void SetShowHeaders(bool Value);
    void SetShowBorder(bool Value);
    void SetShowDeleteColumn(bool Value);
    void SetShowSelectionColumn(bool Value);
    bool ShowSelectionColumn() const { return m_showSelection; }
    void SetShowNoTagPanel(bool Value);

    void BindTagTree();
    void ShowTagsOnly();
    void ShowFixedNodesOnly();
    int AddTag(const QString& Name);
    // Asks for a tag name in the rename dialog; the new tag's id, 0 when none was added.
    int PromptAddTag();
    void GetSelectedTags(TPvLkTagInfoArray& Tags);
    void SetSelectedTags(const TPvLkTagInfoArray& Tags);
    QString GetFocusedName() const;
    int GetFocusedType() const;
    bool FocusedIsNotTag() const;
    void FocusTag(int TagType, const QString& Name);
    void FocusTagId(int Id);
    void SetNameFilter(const QString& Text);
    void ExpandTree();
    void CollapseTree();
    void BeginTreeUpdate();
    void EndTreeUpdate();
    // The delete prompt for the focused tag (the row's button and the Delete key).
    void DeleteFocusedTagAsked();
    // The drop rules of a drag of entries onto the node at a point of the tree's viewport.
    bool CanDropAt(const TPvQjArticleTagDragRecordControlObject* drag, const QPoint& point);
    bool DropAt(const TPvQjArticleTagDragRecordControlObject* drag, const QPoint& point);

    TPvLkTagDataController* Controller() const { return m_controller; }
    QTreeView* Tree() const { return m_tree; }
    QWidget* NoTagPanel() const { return m_noTagPanel; }

    std::function<void(bool Selected)> OnSelectionChanged;
    std::function<void(const QString& Name, int TagType)> OnFocusedTagChanged;
    std::function<void(std::int64_t ArticleId, const QString& TagName, std::uint8_t DropFlag)> OnArticlesDropped;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateNoTagPanel();
    void syncFocus();
    bool focusNodeAt(const QPoint& point);

    TPvLkTagDataController* m_controller = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QWidget* m_noTagPanel = nullptr;
    bool m_showSelection = false;
    bool m_showNoTagPanel = false;
};
