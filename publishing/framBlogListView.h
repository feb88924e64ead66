#pragma once
// The blog-list pane of My Articles: a target-blog tree in browsing mode (names with counts, no
// check boxes) showing the blog lists of the visibility profile, refreshed whenever a blog group
// or that profile changes. Its profile selector and "Group" button sit on a panel kept hidden.
#include "article_library/PvQjArticleViewControllers.h"
#include "publishing/framSelectBlogListTree.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QFrame;
class QMenu;
class QToolButton;
class TPvJBlogListProfileDataController;

class TframBlogListView : public QWidget, public IPvQjBlogListViewPane {
public:
    explicit TframBlogListView(QWidget* parent = nullptr);
    ~TframBlogListView() override;

    // The view's root node.
    static int BlogListViewRootNodeId() { return -5; }
    // Where the tree's layout is kept (settings file entry 31 unless set).
    static QString& StatePath();

    // IPvQjBlogListViewPane
    QWidget* PaneWidget() override { return this; }
    QTreeView* PaneTree() const override;
    TPvLkBlogListDataController* PaneController() const override;
    void Activate() override;
    void RefreshTree() override;
    void ResetProfile() override;
    void FullExpand() override;
    void FullCollapse() override;
    bool LocateBlogList(int Id) override;
    void GetFocusedItem(TPvLkBlogListViewItemInfoRec& Item) const override;

    // Applies the visible blog lists, tells OnVisibilityLoaded and, with Focus, the focused node.
    void Refresh(bool Focus);
    void BeginUpdate();
    void EndUpdate();
    bool LocateExtraNode(int Extra, int Kind);
    int GetNextNodeId() const;
    int GetPriorNodeId() const;
    bool DeleteFocusedAccount();
    // The blog lists the last refresh showed.
    const QList<int>& VisibleIds() const { return m_visibleIds; }
    int RefreshCount() const { return m_refreshCount; }
    bool IsActive() const { return m_active; }

    TframSelectBlogListTree* framTree = nullptr;
    QFrame* pnlProfile = nullptr;
    QComboBox* cbProfile = nullptr;
    QToolButton* btnGroup = nullptr;
    QMenu* pmenuGroup = nullptr;
    QAction* acAddGroup = nullptr;
    QAction* acManageGroups = nullptr;

private:
    void profileChanged(int Kind, std::int64_t ProfileId);
    void focusedChanged(const TPvLkFocusedBlogList& Focused);
    static void toItem(const TPvLkFocusedBlogList& Focused, TPvLkBlogListViewItemInfoRec& Item);
    void readState();
    void writeState();

    TPvJBlogListProfileDataController* m_profiles = nullptr;
    TPvLkFocusedBlogList m_lastFocused;
    QList<int> m_visibleIds;
    int m_refreshCount = 0;
    int m_updates = 0;
    bool m_active = false;
};
