#pragma once
// The blog-list data of My Articles: one in-memory tree of the built-in branches, the accounts and
// their blogs, read by blog-list data controllers that the module creates and owns.
// Sign-in secrets never enter the tree: controllers fetch them from the store when a caller needs them.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TPvLkBlogListDataController;
class TPvLkMasterBlogListDataController;

using TPvLkBlogListIdArray = std::vector<int>;

class TdmMyArticle {
public:
    TdmMyArticle();
    ~TdmMyArticle();
    TdmMyArticle(const TdmMyArticle&) = delete;
    TdmMyArticle& operator=(const TdmMyArticle&) = delete;

    // The tree from the store; once after sign-in.
    void Load();
    void LoadBlogLists()
    {
        ++LoadCount;
        Load();
    }

    TPvLkBlogListDataController* NewBlogListDataController();
    void FreeBlogListDataController(TPvLkBlogListDataController* controller);
    TPvLkBlogListDataController& MasterController();

    void BeginTreeUpdate();
    void EndTreeUpdate(bool flag = true);
    void NotifyTreeChanged(int accountId);
    void NotifyAccountRenamed(int accountId, const QString& name);

    void GetBlogListIds(TPvLkBlogListIdArray& ids);
    QString GetBlogListName(int id);
    QString GetNodeName(int id) { return GetBlogListName(id); }
    QString GetPermalink(int id);
    int GetBlogListIconIndex(int id);
    int GetAccountHostIdOfBlogList(int id);
    bool FindAccountByName(const QString& name, int& id);
    // True when the tree holds a blog account, else what CommunityAccountKnown answers (false unset).
    bool CommunityAccountExists();
    // Whether the community account is known; the program fills it from the community account manager.
    std::function<bool()> CommunityAccountKnown;
    // Removes the jobs of a blog list whose account was removed (the program fills it from the job list).
    std::function<void(int blogListId)> OnRemoveJobsOfBlogList;
    void SetTemplateExist(int blogId, bool flag);

    const std::shared_ptr<pv::DataTable>& cdsCompleteBlogList() const { return m_tree; }

    // Comment statistic per blog (kinds 1 approved, 2 pending, 3 spam; 0 all). The blog-post
    // notifications give new totals (set) or numbers of new comments (added); unread counts show
    // on the blog's "Comments" nodes.
    void CommentStatisticSet(int blogId, int approved, int pending, int spam);
    void CommentCountsAdded(int blogId, int approved, int pending, int spam);
    int GetCommentCount(int blogId, int kind);
    // Every blog's stored comments as read counts (nothing without a database).
    void LoadCommentStatistics();
    void MarkCommentsRead(int blogId, int kind);
    pv::DataCursor& cdsPostCommentStatistic() { return *m_statistic; }

    // How often the data was loaded.
    int LoadCount = 0;

private:
    bool locateStatistic(int blogId);
    void appendStatistic(int blogId, const int (&unread)[3], const int (&read)[3]);
    // New totals (set) or numbers of new comments per kind (added).
    void changeStatistic(int blogId, const int (&numbers)[3], bool totals);
    int unreadSum() const;
    void updateCommentCount(int blogId, int kind, int count);

    std::shared_ptr<pv::DataTable> m_tree;
    std::unique_ptr<pv::DataCursor> m_statistic;
    std::unique_ptr<pv::DataCursor> m_cursor; // the module's own current row over the tree
    std::unique_ptr<TPvLkMasterBlogListDataController> m_master;
    std::vector<std::unique_ptr<TPvLkBlogListDataController>> m_controllers;
};

// Set while the object exists.
extern TdmMyArticle* dmMyArticle;
