#pragma once
// The blog-category tree in one of five view modes: 0 everything, 1 accounts and blog lists (a click
// on an account reports its first blog list), 2 blog lists and their categories without ticks (an
// empty tree shows the set-up panel), 3 the same with ticks (one entry's choice), 4 the categories of
// one blog list with ticks.
#include "core/ui/PvWidgets.h"
#include "publishing/PvLkBlogListCategoryDataController.h"

#include <functional>

class QLabel;
class QPushButton;
class QTreeView;
class QWidget;
namespace pv {
class DataTreeModel;
}

class TframBlogCategories : public pv::Frame {
    Q_OBJECT
public:
    // Columns of the tree.
    enum Column { colName = 0, colPid, colSelected, colType, colId, colCount };

    explicit TframBlogCategories(QWidget* Owner = nullptr);
    ~TframBlogCategories() override;

    void BindDataSource();
    void SetViewMode(std::uint8_t Mode, std::int32_t BlogListId = 0);
    std::uint8_t ViewMode() const { return m_viewMode; }
    std::int32_t FixedBlogListId() const { return m_fixedBlogListId; }

    // Asks for a name and adds it to the blog list in view (the fixed one, else the focused node's);
    // a blog host without categories is told so instead.
    void AddCategory();
    // The same without the dialog: true when the category was stored (it is ticked).
    bool AddCategoryNamed(const QString& Name);
    bool CanAddCategory(std::int32_t BlogListId);
    std::int32_t GetCurrentBlogListId() const;
    void GetFocusedCategory(TPvLkBlogListCategoryTreeListRec& Rec) const;
    void GetSelectedCategories(std::int32_t BlogListId, TPvQjBlogCategoryArray& Categories) const;
    void SelectCategories(const TPvQjBlogCategoryArray& Categories);
    // Focuses the row of the id; false when the view does not show it.
    bool FocusCategory(std::int32_t Id);

    void SetShowTreeLines(bool V);
    void SetShowSelection(bool V);
    bool ShowSelection() const { return m_showSelection; }
    void ShowNoAccountPanel();
    void HideNoAccountPanel();
    bool IsNoAccountPanelShown() const;
    void BeginUpdate();
    void EndUpdate();
    void FullExpand();

    TPvLkBlogListCategoryDataController* Controller() const { return m_controller; }
    QTreeView* Tree() const { return cxdbtlBlogCategories; }

    // The check of a row changed (by click or check box).
    std::function<void(std::int32_t Id, const QString& Name, bool Selected)> OnSelectionChanged;
    std::function<void(const TPvLkBlogListCategoryTreeListRec&)> OnCategoryClick;

    QTreeView* cxdbtlBlogCategories = nullptr;
    QWidget* lmdpnfNoBlogAccount = nullptr;
    QLabel* lblNoBlogAccounts = nullptr;
    QPushButton* btnSetup = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ControllerChanged(bool IsEmpty);
    void NotifySelectionChanged();
    void TreeClicked(const QModelIndex& index);
    void btnSetupClick();
    std::int32_t FocusedId() const;
    void CenterPanel();

    TPvLkBlogListCategoryDataController* m_controller = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    std::int32_t m_fixedBlogListId = 0;
    bool m_showTreeLines = true;
    bool m_showSelection = true;
    std::uint8_t m_viewMode = 0;
};
