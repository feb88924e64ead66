#pragma once
// The user's own categories as a tree: check boxes, a delete button on every row and the built-in
// rows above them. Each frame has a controller of the category module of its own; users set the
// options and then call BindDataSource.
#include "core/ui/PvWidgets.h"
#include "editor/PvQjArticleTaskIntf.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QTreeView;
class TPvLkCategoryDataController;
class TPvQjThemeClient;
class TPvLkCategoryTreeDelegate;

class TframArticleCategory : public pv::Frame {
    Q_OBJECT
public:
    // SharedCursor false: the frame's ticks are its own (a private copy of the rows).
    explicit TframArticleCategory(QWidget* Owner = nullptr, bool SharedCursor = false);
    ~TframArticleCategory() override;

    // Columns of the tree.
    enum Column { NameColumn = 0, SelectionColumn, DeleteColumn, DeleteHiddenColumn, TypeColumn, IdColumn, ColumnCount };

    void BindDataSource();
    // The new (or known) category's id, ticked and focused; 0 when none was added.
    int AddCategory(const QString& Name);
    // Asks "Are you sure you want to remove "%s" ?" and deletes the focused category on Yes.
    void DeleteFocusedCategory();
    void BeginUpdate();
    void EndUpdate();
    void FullExpand();
    void FullCollapse();
    void FocusCategory(int Id);
    int GetFocusedCategoryId() const;
    QString GetFocusedCategoryName() const;
    int GetFocusedCategoryType() const;
    // True unless the focused row is a user category.
    bool IsFocusedCategoryReadOnly() const;
    void GetSelectedCategories(TPvQjArticleCategoryInfoArray& Categories);
    void SetSelectedCategories(const TPvQjArticleCategoryInfoArray& Categories);

    void SetShowBuiltInCategories(bool Value);
    // Only while the built-in rows are shown.
    void SetShowTreeLines(bool Value);
    void SetShowSelection(bool Value);
    void SetShowDeleteButtons(bool Value);
    void SetShowHeaders(bool Value);
    bool ShowBuiltInCategories() const { return m_showBuiltInCategories; }
    bool ShowTreeLines() const { return m_showTreeLines; }
    bool ShowSelection() const { return m_showSelection; }
    bool ShowDeleteButtons() const { return m_showDeleteButtons; }
    bool ShowHeaders() const { return m_showHeaders; }

    TPvLkCategoryDataController* Controller() const { return m_controller; }
    QTreeView* cxdbtlCategoryView() const { return m_tree; }

    std::function<void(int Id, const QString& Name, bool Selected)> OnSelectionChanged;
    std::function<void(int Id, const QString& Name)> OnFocusedCategoryChanged;
    std::function<void(int CategoryType, int X, int Y)> OnCategoryRightClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NotifySelectionChanged();
    void syncFocus();
    void applyColumns();

    TPvLkCategoryDataController* m_controller = nullptr;
    QTreeView* m_tree = nullptr;
    TPvLkCategoryTreeDelegate* m_delegate = nullptr;
    std::unique_ptr<TPvQjThemeClient> m_theme;
    bool m_bound = false;
    bool m_showBuiltInCategories = false;
    bool m_showTreeLines = false;
    bool m_showSelection = false;
    bool m_showDeleteButtons = false;
    bool m_showHeaders = false;
};
