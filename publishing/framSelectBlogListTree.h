#pragma once
// The blog-list tree of the editor's choosers (categories, templates): one blog-list data controller
// of the My Articles module shown as a tree; a click on a node or Enter chooses it.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QTreeView;
class TPvLkBlogListDataController;
namespace pv {
class DataTreeModel;
}

// A chooser's current node.
struct TPvLkFocusedBlogList {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString Name;
    std::uint8_t ListType = 0;
};

class TframSelectBlogListTree : public QWidget {
public:
    explicit TframSelectBlogListTree(QWidget* parent = nullptr);
    ~TframSelectBlogListTree() override;

    void SetDisplayOptions(int options) { m_displayOptions = options; }
    // 14 the category chooser, 15 the template chooser.
    void SetViewKind(int kind);
    void SetShowSelection(bool show) { m_showSelection = show; }
    void SetVisibleColumns(int mask) { m_visibleColumns = mask; }
    int ViewKind() const { return m_viewKind; }
    int DisplayOptions() const { return m_displayOptions; }
    bool ShowSelection() const { return m_showSelection; }
    int VisibleColumns() const { return m_visibleColumns; }

    // Focuses the node of that id; false when the view does not show it.
    bool LocateBlogList(int id);
    bool GetFocusedBlogList(TPvLkFocusedBlogList& node) const;
    // The focused blog list's template page, or the built-in page (isDefault) for the template
    // node; false when the blog list's template has not been downloaded.
    bool GetFocusedTemplate(QString& location, bool& isDefault);
    int GetFocusedId() const;
    // The account a focused blog list belongs to (its own id for an account node).
    int GetFocusedAccountId() const;
    // The folder the downloaded blog templates are kept in (the program's cache folder by default).
    void SetTemplateFolder(const QString& folder);
    // False while the blog-list data is not loaded (no rows to choose from).
    bool HasData() const;

    std::function<void(const TPvLkFocusedBlogList&)> OnFocusChanged;
    // A node was clicked, or Enter pressed in the tree.
    std::function<void()> OnChoose;

    QTreeView* tvBlogList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursorRow();

    TPvLkBlogListDataController* m_controller = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    int m_viewKind = 0;
    int m_displayOptions = 0;
    bool m_showSelection = false;
    int m_visibleColumns = 0;
};
