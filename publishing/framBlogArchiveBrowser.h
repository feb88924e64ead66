#pragma once
// The link library's archive browser: a blog picker (a drop-down target-blog tree) above the posts
// published on the chosen blog, newest first. Double-clicking a post chooses it; a right click offers
// its page and its address. Without a community account the picker is off and a set-up panel shows.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPvcxPopupEdit;
class TframSelectBlogListTree;

class TframBlogArchiveBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TframBlogArchiveBrowser(QWidget* parent = nullptr);
    ~TframBlogArchiveBrowser() override;

    void SelectDefaultBlog();
    void RefreshPosts();
    // The current row's address and title; empty when the grid is empty.
    QString GetPermalink() const;
    QString GetTitle() const;
    void SetMargins(int top, int bottom, int right, int left);
    void SetSkinName(const QString& name);
    void SetPanelBorderColor(const QColor& color);
    // The loaded rows, newest first (title descending, letter case aside, among equal times).
    const TPvLkArchivePostArray& Posts() const { return m_posts; }
    // Opens the row's popup at a point of the grid's viewport; false when no post row is there.
    bool PopupAt(const QPoint& viewportPos, bool exec = true);

    std::function<void(const QString& permalink)> OnPostChosen;

    QLabel* lblBlog = nullptr;
    TPvcxPopupEdit* pePicker = nullptr;
    TframSelectBlogListTree* tvPicker = nullptr;
    QTreeWidget* cxgdbbtblArticleBlogPost = nullptr;
    QWidget* pnlNoAccount = nullptr;
    QLabel* lblNoAccount = nullptr;
    QPushButton* btnSetup = nullptr;
    QMenu* pmPost = nullptr;
    QAction* acViewPostPage = nullptr;
    QAction* acCopyURL = nullptr;

private:
    void loadFocusedPosts();
    void nodeChosen();
    void setupClicked();
    void fillGrid();
    const TPvLkArchivePostRec* currentPost() const;

    TPvLkArchivePostArray m_posts;
};
