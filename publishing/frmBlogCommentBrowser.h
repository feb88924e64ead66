#pragma once
// The comment browser: a task window that shows the comments received on published posts. On the left
// the "View:" filter, the accounts and blog lists with their counts of posts with comments, and the
// posts of the chosen node; on the right an optional grid of the chosen post's comments and an HTML
// view that shows them through the comment page template, all at once ("Expanded") or the comment
// chosen in the grid ("List").
#include "core/ui/frmTask.h"
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TdmBlogCommentBrowser;
struct IPvQjDBTask;
namespace pv {
class CommandBar;
}

class TfrmBlogCommentBrowser : public TfrmTask {
    Q_OBJECT
public:
    enum ViewMode { vmExpanded = 0, vmList = 1 };

    // task: the store to read (the open database's when null).
    explicit TfrmBlogCommentBrowser(QWidget* parent = nullptr, IPvQjDBTask* task = nullptr);
    ~TfrmBlogCommentBrowser() override;

    TdmBlogCommentBrowser& Module() const { return *m_module; }
    IPvLkHTMLBrowser* Browser() const { return m_browser.get(); }
    int ViewMode() const { return m_mode; }
    void ApplyViewMode(int mode);
    // The focused tree row's id (0 when none), the focused post's row (-1) and the current comment (-1).
    int FocusedNodeId() const;
    int FocusedPost() const;
    int CurrentComment() const { return m_current; }
    bool FocusNode(int id);
    void FocusPost(int row);
    void SetCurrentComment(int index);
    void SetFilterIndex(int index);
    // Runs a script in the page shown; empty without a view.
    QString RunScript(const QString& script);
    // The page file the view was last sent to.
    QString ShownPage() const { return m_shownPage; }
    // Counts the views' loads (tests wait for the page to show).
    int LoadsFinished() const { return m_loads; }

    QAction* acExpanded = nullptr;
    QAction* acList = nullptr;
    QAction* acPriorPost = nullptr;
    QAction* acNextPost = nullptr;
    QAction* acPriorComment = nullptr;
    QAction* acNextComment = nullptr;
    QComboBox* cbView = nullptr;
    QTreeWidget* tvBlogs = nullptr;
    QListWidget* lvPosts = nullptr;
    QLabel* lblViewer = nullptr;
    QTreeWidget* gridComments = nullptr;
    QSplitter* splComments = nullptr;
    QWidget* pnlBrowser = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* stTotal = nullptr;
    QLabel* stStatus = nullptr;

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("Blog Comment Browser"); }
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

private:
    void fillTree();
    void treeFocusChanged(QTreeWidgetItem* item);
    void loadPostList();
    void postFocusChanged(int row);
    void loadComments();
    void commentFocusChanged();
    void render();
    void focusGridRow();
    void navigatePost(int step);
    void navigateComment(int step);

    std::unique_ptr<TdmBlogCommentBrowser> m_module;
    pv::IntfPtr<IPvLkHTMLBrowser> m_browser;
    pv::CommandBar* m_bar = nullptr;
    QWidget* m_frame = nullptr;
    int m_mode = vmExpanded;
    int m_current = -1;
    int m_loads = 0;
    bool m_quiet = false; // handlers detached while the program moves the focus
    QString m_shownPage;
};
