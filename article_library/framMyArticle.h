#pragma once
// The one data area of the My Articles page: whatever node the active view focuses, ShowNode picks
// the page, the list, its data and the actions, and loads the data. The entry actions live here too.
#include "core/ui/PvWidgets.h"
#include "core/ui/PvJArticleTitleInfo.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJPublishRequest.h"
#include "article_library/PvJBlogPostListIntf.h"
#include "article_library/PvJPostCommentListIntf.h"

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class TPvJBlogListActions;
class TframTaskManager;
class TPvQjThemeClient;
class QStackedWidget;
class QTreeView;
class TframDataFilterPanel;
class TPvLkTagDataController;
class TPvJArticleMonthViewDataController;
class TPvLkBlogListDataController;
class TPvJMyArticleGridModel;
namespace pv {
class DataCursor;
}

// What the data area shows (ShowNode sets it).
namespace PvMyArticleData {
inline constexpr int Day = 0;
inline constexpr int Month = 1;
inline constexpr int Category = 2;
inline constexpr int CategoryBranch = 3;
inline constexpr int Status = 4;
inline constexpr int StatusRoot = 5;
inline constexpr int Tag = 6;
inline constexpr int TagRoot = 7;
inline constexpr int Unsaved = 8;
inline constexpr int BlogSummary = 9;
inline constexpr int Jobs = 10;
inline constexpr int Posts = 11;
inline constexpr int Pages = 12;
inline constexpr int Outbox = 13;
inline constexpr int Comments = 14;
inline constexpr int Months = 15;
inline constexpr int Account = 16;
} // namespace PvMyArticleData

// What Share and Delete hand to publishing, which lies above this library; the program fills them.
// Unset: Share waits with its reason and entries with shared posts are not deleted.
struct TPvJMyArticleShareServices {
    // Whether the user has a blog account or the community account; unset: not asked.
    std::function<bool()> CommunityAccountExists;
    std::function<void(QWidget* Owner)> AskSetUpCommunityAccount;
    // "Aritcles Locked" over the records: 1 OK (they are unlocked), any other result stops.
    std::function<int(QWidget* Owner, TPvLkArticleToPostArray& Articles)> ConfirmLockedArticles;
    // The "Publish Post" wizard for the records; draft mode 0 drafts, 1 not, 2 mixed. True when sent.
    std::function<bool(QWidget* Owner, const TPvLkArticleToPostArray& Articles, std::uint8_t DraftMode,
                       const QList<std::int32_t>& Targets)>
        PublishArticles;
    // Removes the entries' posts from their blogs, then the entries.
    std::function<void(const TPvJArticleTitleInfoArray& Articles)> DeleteArticlePosts;
    // The publish controller's task list: its count for the "Task List" node, and the task of a post
    // row that was deleted here (only the archive: the post stays on its blog).
    std::function<int()> TaskListCount;
    std::function<void(std::int32_t PostPropertyId)> RemoveTaskOfPost;
};

class TframMyArticle : public pv::Frame {
    Q_OBJECT
public:
    explicit TframMyArticle(QWidget* Owner = nullptr);
    ~TframMyArticle() override;

    // The lists page 0 shows, one at a time.
    enum GridView { gvNone, gvDayList, gvEntryList, gvSummary, gvStatusRoot, gvCategoryRoot, gvTagRoot, gvMonthRoot, gvPostList, gvPageList };

    void ShowNode(bool ShowUnsaved, int NodeKind, int Id, int SubKind, double Date, const QString& Name);
    int GetRecordCount() const;
    int GetSelectedCount() const;
    std::int64_t GetSelectedId(int Index) const;
    // The entry id of a selected row; 0 outside the entry lists.
    std::int64_t GetSelectedArticleId(int Index) const;
    void GetSelectedTitleInfo(TPvJArticleTitleInfoArray& Titles) const;
    void GetAllTitleInfo(TPvJArticleTitleInfoArray& Titles) const;
    bool HasSelectedArticles() const;
    bool UpdateArticle(const TPvQjDBArticleRowRec& Info);
    bool RemoveArticle(std::int64_t ArticleId);
    int SelectEntriesOnDate(double Date);
    void SetProfileBlogLists(const QList<int>& Ids) { ProfileBlogLists = Ids; }
    void SetTotalHint(int Kind, int Total, double Date);
    void UpdateNodeTotal();
    GridView ShownView() const { return m_view; }
    // Whether DataKind lists entries (the entry actions act on its rows).
    static bool IsEntryList(int DataKind);

    // Entry actions.
    void EditArticles();
    void BrowseArticles(int Mode);
    void DeleteArticles();
    void ChangeCollection();
    // Share of the selected entries; false when nothing was sent.
    bool PublishArticles();
    static TPvJMyArticleShareServices& ShareServices();
    // The post and page lists of a blog (the program fills the factory; unset: the lists stay empty).
    static TPvJBlogPostListFactory& PostListFactory();
    IPvJBlogPostList* PostList() const { return m_posts.get(); }
    // Delete Jotara Post: the selected posts on their blogs (to the blog's trash), or only the local archive.
    void DeletePosts();
    // The blog list whose posts or pages are listed.
    int PostListBlogId() const;
    void NewArticle();
    void PrintArticles(bool All);
    void NavigateRecord(int Direction); // 0 first, 1 previous, 2 next, 3 last
    void UpdateActions();
    // Shows or hides the start of each entry's text under its title, as "Show Preview" is checked.
    void ApplyPreview();

    int NodeKind = -1;
    int NodeId = 0;
    int SubKind = 0;
    double NodeDate = -70000.0;
    QString NodeName;
    int DataKind = -1;
    double HintDate = -70000.0;
    QList<int> ProfileBlogLists;
    TPvJArticleTitleInfoArray DeletedArticles;

    std::function<void(int Count)> OnRecordCountChanged;
    std::function<void(int Month)> OnMonthOpen;
    std::function<void(int NodeId)> OnBlogSummaryOpen;
    // Double-clicks on a category or tag row (the main window focuses it in its view).
    std::function<void(std::int64_t Id)> OnOpenCategory;
    std::function<void(std::int64_t Id)> OnOpenTag;
    // After the actions' states were updated (the selection or the node changed).
    std::function<void()> OnActionsUpdated;
    // After every deletion, also a failed one (the main window recounts).
    std::function<void()> OnArticlesDeleted;

    TframDataFilterPanel* FilterPanel = nullptr;
    QStackedWidget* cxpcArticles = nullptr;
    QTreeView* cxgArticleList = nullptr;
    QLabel* lblPageMessage = nullptr;
    TPvLkTagDataController* TagController() const { return m_tags; }
    TPvJArticleMonthViewDataController* MonthController() const { return m_months; }

    QAction* acBrowseArticle = nullptr;
    QAction* acOpenArticles = nullptr;
    QAction* acDeleteArticle = nullptr;
    QAction* acPublishBlog = nullptr;
    QAction* acNewArticle = nullptr;
    QAction* acNewArticleOnMenu = nullptr;
    QAction* acNewArticleRVEditor = nullptr;
    QAction* acNewArticleHTMLEditor = nullptr;
    QAction* acNewWithTemplate = nullptr;
    QAction* acLockArticle = nullptr;
    QAction* acUnlockArticle = nullptr;
    QAction* acToggleLockArticle = nullptr;
    QAction* acDraftArticle = nullptr;
    QAction* acUnDraftArticle = nullptr;
    QAction* acToggleDraftArticle = nullptr;
    QAction* acChangeArticleCollection = nullptr;
    QAction* acPrintAll = nullptr;
    QAction* acPrintSelected = nullptr;
    QAction* acPrintDefault = nullptr;
    QAction* acDateViewShowPreview = nullptr;
    QAction* acDateViewArticleClearSort = nullptr;
    QAction* acCollectionViewClearSort = nullptr;
    QAction* acDateViewColumnCollection = nullptr;
    QAction* acDateViewColumnDateModified = nullptr;
    QAction* acDateViewColumnTimeModified = nullptr;
    QAction* acCollectionViewColumnArticleDate = nullptr;
    QAction* acCollectionViewColumnDateModified = nullptr;
    QAction* acCollectionViewColumnTimeModified = nullptr;
    QAction* acFirstArticleRecord = nullptr;
    QAction* acPreviousArticleRecord = nullptr;
    QAction* acNextArticleRecord = nullptr;
    QAction* acLastArticleRecord = nullptr;
    QAction* acShowHideBlogCalendar = nullptr;
    // Category commands: categories come with sharing, so they show disabled with the reason.
    QAction* acRemoveArticleCategory = nullptr;
    QAction* acOpenCategory = nullptr;
    // The commands of the post, page and job lists (owned by the frame).
    TPvJBlogListActions* BlogListActions = nullptr;
    QList<QAction*> Actions() const;

    // The job queue: the task hub's task-manager view in place of the list (made when first shown,
    // while the task hub exists), its menu and the command that removes selected jobs.
    TframTaskManager* TaskManager = nullptr;
    QMenu* pmenuTaskList = nullptr;
    QAction* acDeleteTask = nullptr;
    QAction* acResumeAllTask = nullptr;

    // --- Visitor comments of a blog (page 2): the list comes from publishing through the factory
    // the program fills (unset: the node says the comments come with sharing).
    static TPvJPostCommentListFactory& PostCommentListFactory();
    IPvJPostCommentList* CommentList() const { return m_comments; }
    QWidget* CommentPage() const { return m_commentPage; }
    // Reloads the comments of the shown blog in a state (1 approved, 2 pending, 3 spam).
    void FilterComments(int Status);
    // Comments of that blog came in: the page reloads its state when it shows them.
    void RefreshComments(int BlogListId);
    void ApproveComments();
    void DeleteComments();
    void MarkCommentsAsSpam();
    void OpenCommentPosterSites();
    void OpenCommentLinks();
    void SelectAllComments();
    void ResetCommentStatusDropDown();
    // The filter row asks for its status menu: the point and the allowed states (bit n, state n).
    std::function<void(QPoint ScreenPoint, int Flags)> OnCommentStatusMenu;
    // A card's menu: the shown state, the items to offer (2 "Mark as Approved", 8 "Mark as Spam",
    // 512 "Browse Author Website") and whether the author item is enabled.
    std::function<void(int Status, int Flags, bool Enabled)> OnCommentTask;

    // The right-click menu of the list shown (entries or posts); none for the other lists.
    QMenu* GridMenu() const;
    QMenu* pmenuArticleRecord = nullptr;
    QMenu* pmenuBlogPostGrid = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void createActions();
    void bindView(GridView View);
    void detachViews();
    void selectFirstRow();
    void setFilterRow(bool On, const QString& OptionName, const QString& Label);
    void showMessagePage(const QString& Text);
    void loadEntries(const std::function<void()>& Load);
    void filterChanged(int Index);
    void hintClicked(bool& Handled);
    void doubleClicked(const QPoint& Point);
    void lockFamily(QAction* Action);
    bool keyPressed(int Key, Qt::KeyboardModifiers Modifiers);
    void startDrag();
    void applyColumnVisibility();
    void createMenus();
    void showJobs();
    void createTaskCommands();
    void updateTaskActions();
    void runTaskCommand(const std::function<void()>& Command);
    void showGridMenu(const QPoint& Point);
    QList<int> selectedRows() const;
    pv::DataCursor* shownCursor() const;
    TPvJArticleTitleInfoRec titleInfoAt(int Row) const;
    std::int64_t GetSelectedIdOfRow(int Row) const;

    GridView m_view = gvNone;
    TPvJMyArticleGridModel* m_model = nullptr;
    TPvLkTagDataController* m_tags = nullptr;
    TPvJArticleMonthViewDataController* m_months = nullptr;
    TPvLkBlogListDataController* m_blogLists = nullptr;
    QWidget* m_gridPage = nullptr;
    QWidget* m_messagePage = nullptr;
    QPoint m_pressPoint;
    bool m_dragArmed = false;
    bool m_filterRowOn = false;
    std::unique_ptr<TPvQjThemeClient> m_theme;
    std::unique_ptr<IPvJBlogPostList> m_posts;
    void showPostList(int Kind);
    void showComments(int Sub);
    bool ensureCommentList();
    IPvJPostCommentList* m_comments = nullptr;
    QWidget* m_commentPage = nullptr;
    void wirePostCommands();
    QList<std::int64_t> selectedPostIds() const;
    TPvJArticleTitleInfoRec postTitleInfoAt(int Row) const;
};
