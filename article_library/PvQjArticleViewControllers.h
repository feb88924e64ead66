#pragma once
// The views of My Articles: each owns the navigation frame of its view and, while active, tells the
// shared data area which node to show. They remember their focus in "MyArticlesViews.ini".
#include "core/ui/PvQjViewController.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QDate;
class QMenu;
class QPoint;
class QTreeView;
class QWidget;
class TframArticleStatus;
class TframArticleTagView;
class TframCalendar;
class TframMyArticle;
class TPvLkBlogListDataController;
namespace pv {
class DataTreeModel;
}

// Runs the blog account wizard (mode, account id, text) for the commands of the views and windows:
// answers its modal result and tells whether it saved an account. The program fills it; while it is
// empty the wizard's commands stay off.
using TPvJBlogAccountWizardRunner =
    std::function<int(QWidget* owner, int mode, int accountId, const QString& text, bool& accountSaved)>;
TPvJBlogAccountWizardRunner& PvJBlogAccountWizardRunner();

// The node of a blog-list tree as the views hand it on.
struct TPvLkBlogListViewItemInfoRec {
    int Id = 0;
    int Pid = 0;
    QString Name;
    QString Text;
    std::uint8_t BlogListType = 0;
    int Extra = 0;
};

class TPvQjCustomArticleViewController : public TPvQjCustomViewController {
public:
    explicit TPvQjCustomArticleViewController(std::uint8_t ViewType);
    ~TPvQjCustomArticleViewController() override;

    std::uint8_t ViewType = 0;
    // Set once the remembered focus was restored; only then is it written back.
    bool Loaded = false;
    // The file the focus is kept in (the settings tree's "MyArticlesViews.ini" unless set).
    static QString ViewsFile();

    // The shared data area the main window handed over (none before that).
    TframMyArticle* Frame() const;
    int GetSelectedValue() override;
    // Whether the saved entry belongs to the focused node: the row is updated or removed.
    virtual bool ArticleChanged(const TPvQjDBArticleRowRec& Info);
    void RemoveArticle(std::int64_t ArticleId);
    // The actions of the view (QAction::data holds the role number).
    QList<QAction*> ViewActions;

protected:
    bool baseArticleChanged(const TPvQjDBArticleRowRec& Info);
    void showNode(int NodeKind, int Id, int SubKind, double Date, const QString& Name);
    QAction* addAction(int Tag, const char* Name, const QString& Caption);
};

class TPvQjArticleStatusViewController : public TPvQjCustomArticleViewController {
public:
    TPvQjArticleStatusViewController();
    ~TPvQjArticleStatusViewController() override;
    TframArticleStatus* StatusFrame = nullptr;

    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;
    bool ArticleChanged(const TPvQjDBArticleRowRec& Info) override;
};

class TPvQjArticleTagViewController : public TPvQjCustomArticleViewController {
public:
    TPvQjArticleTagViewController();
    ~TPvQjArticleTagViewController() override;
    TframArticleTagView* TagFrame = nullptr;
    QAction* acNewTag = nullptr;
    QAction* acDeleteTag = nullptr;
    // The tag tree's right-click menu: its two commands.
    QMenu* pmenuTag = nullptr;
    // The entry's tags (the store's unless set).
    std::function<QStringList(std::int64_t ArticleId)> TagsOfArticle;

    void FocusItem(int Id);
    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;
    bool ArticleChanged(const TPvQjDBArticleRowRec& Info) override;
    void ArticlesDropped(std::int64_t ArticleId, const QString& TagName, std::uint8_t DropFlag);

private:
    void focusedTagChanged(const QString& Name, int TagType);
    void updateActions();
};

class TPvQjArticleDateViewController : public TPvQjCustomArticleViewController {
public:
    TPvQjArticleDateViewController();
    ~TPvQjArticleDateViewController() override;
    TframCalendar* CalendarFrame = nullptr;

    void SetCalendarMode(int Mode);
    int GetCalendarMode() const;
    void SetMonthViewDate(double Value);
    void RefreshNavigator();
    void SetBoldDays(bool Value);
    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    bool ArticleChanged(const TPvQjDBArticleRowRec& Info) override;

private:
    void daySelected(const QDate& Date);
    void monthSelected(int Month, int Year);
};

// A blog-list pane the program may give the blog-list view in place of its plain tree: its widget
// (owned by the view), its tree, focus and refresh, and the events the view maps onto its work.
class IPvQjBlogListViewPane {
public:
    virtual ~IPvQjBlogListViewPane() = default;
    virtual QWidget* PaneWidget() = 0;
    virtual QTreeView* PaneTree() const = 0;
    // The pane's own blog-list data controller (the pane keeps it).
    virtual TPvLkBlogListDataController* PaneController() const = 0;
    // Connects the pane to the blog groups and refreshes it.
    virtual void Activate() = 0;
    virtual void RefreshTree() = 0;
    virtual void ResetProfile() = 0;
    virtual void FullExpand() = 0;
    virtual void FullCollapse() = 0;
    virtual bool LocateBlogList(int Id) = 0;
    virtual void GetFocusedItem(TPvLkBlogListViewItemInfoRec& Item) const = 0;

    std::function<void(const TPvLkBlogListViewItemInfoRec& Item)> OnFocusedChanged;
    std::function<void(int NodeType, int X, int Y)> OnContextMenu;
    std::function<void(const TPvLkBlogListViewItemInfoRec& Item)> OnNodeDblClick;
    std::function<void(const TPvLkBlogListViewItemInfoRec& Item)> OnDeleteKey;
    std::function<void(const QList<int>& Ids)> OnVisibilityLoaded;
};
// Makes the pane of each new blog-list view; empty: the view keeps its plain tree.
using TPvJBlogListViewPaneFactory = std::function<IPvQjBlogListViewPane*()>;
TPvJBlogListViewPaneFactory& PvJBlogListViewPaneFactory();

// The blog-list tree of the view: the accounts with their blogs and the built-in nodes.
class TPvQjBlogListViewController : public TPvQjCustomArticleViewController {
public:
    TPvQjBlogListViewController();
    ~TPvQjBlogListViewController() override;
    QTreeView* BlogListTree = nullptr;

    void SelectBlogList(int Id);
    void SelectTaskList() { SelectBlogList(-2); }
    void SelectRoot() { SelectBlogList(-1); }
    void GetFocusedItem(TPvLkBlogListViewItemInfoRec& Item) const;
    void ResetProfile();
    // The pane from the program's factory; none while the plain tree is used.
    IPvQjBlogListViewPane* Pane() const { return m_pane; }
    // Right-click in the tree (node type of the clicked node, position in the tree); without a
    // handler the view's own menu for that node type pops up.
    std::function<void(int NodeType, int X, int Y)> OnContextMenu;
    // The menu of a node type: accounts, blogs or the job queue; none for other nodes.
    QMenu* ContextMenuFor(int NodeType);
    void Refresh() override;
    void InitView() override;
    void ReloadData() override;
    void ExpandAll() override;
    void CollapseAll() override;
    bool ArticleChanged(const TPvQjDBArticleRowRec& Info) override;

private:
    void nodeSelected(const TPvLkBlogListViewItemInfoRec& Item);
    void runAction(int Tag);
    // The account commands (tags 0 to 3): the wizard's modes 0, 2 and 3, and removal.
    void runAccountAction(int Tag, const TPvLkBlogListViewItemInfoRec& Item);
    void updateAccountActions(int NodeType);
    void contextMenuRequested(const QPoint& Point);
    void contextMenuAt(int NodeType, const QPoint& Point);

    QMenu* m_menu = nullptr;
    TPvLkBlogListDataController* m_controller = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    bool m_focusHandlerOn = true;
    IPvQjBlogListViewPane* m_pane = nullptr;
};
