#pragma once
// Blog hosts and blog lists in memory, the post-property lookups and direct updates the hub, the
// archive and My Articles need, and the subject through which views learn that an account's blog
// data changed. Created by the start-up sequence without owner, loaded after sign-in; main thread.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TdmQessikDB;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Told the id of the blog account whose blog data changed.
class TPvLkBlogObserver {
public:
    std::function<void(int accountId)> OnUpdate;
    void Update(int accountId)
    {
        if (OnUpdate)
            OnUpdate(accountId);
    }
};

class TPvLkBlogSubject {
public:
    void Attach(TPvLkBlogObserver* observer);  // once only
    void Detach(TPvLkBlogObserver* observer);  // absent ones are ignored
    void Notify(int accountId);                // in attach order
    int Count() const { return int(m_observers.size()); }

private:
    std::vector<TPvLkBlogObserver*> m_observers; // not owned
};

struct TPvLkBlogListIdUpdateRec {
    std::int32_t BlogListId = 0;
    QString ListId;
};
using TPvLkBlogListIdUpdateArray = std::vector<TPvLkBlogListIdUpdateRec>;

// What the blog data reloads above itself after an account was removed (the program fills them).
struct TPvLkBloggingDBHooks {
    std::function<void()> LoadBlogListCategories;          // the blog-list category tree
    std::function<void(int accountId)> RemoveBlogTemplates; // the account's rows of the template tree
    std::function<void()> LoadUploadTargets;               // the upload-target tree
    std::function<void(int blogListId)> RefreshCommentStatistic;
    std::function<QString(int blogListId)> GetBlogListPermalink; // My Articles' permalink of a blog list
    // Main-window message 2275 (refresh My Articles): sent (true) or posted (false).
    std::function<void(bool send)> RefreshMyArticles;
};

class TdmBloggingDB {
public:
    TdmBloggingDB();
    ~TdmBloggingDB();
    TdmBloggingDB(const TdmBloggingDB&) = delete;
    TdmBloggingDB& operator=(const TdmBloggingDB&) = delete;

    // Data-load step: the hosts, then the blog lists.
    void LoadData();
    void LoadBlogHosts();
    void LoadBlogLists();
    // Writes the cursor's row (PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) to the stored
    // blog list of that id and commits; a failure rolls back and raises.
    void SaveBlogList(const pv::DataCursor& row, int blogListId);
    void ReloadAfterAccountRemoval(int accountId);
    void AddBlogObserver(TPvLkBlogObserver* observer) { m_subject.Attach(observer); }
    void RemoveBlogObserver(TPvLkBlogObserver* observer) { m_subject.Detach(observer); }
    TPvLkBlogSubject& Subject() { return m_subject; }

    // Post properties (PV_QZJ_POST_PROPERTY rows) by their id.
    void ResetPostProperty(int postPropertyId);
    void SetPostStatus(int postPropertyId, std::int16_t status);
    void DeletePostProperty(int articleId, int blogListId);
    void NotifyPostPropertiesChanged();
    QString GetPostPermalink(int postPropertyId);
    void GetPostPropertyInfo(int postPropertyId, int& blogListId, int& articleId, std::uint8_t& postType, QString& title,
                             QString& serverPostId);
    int GetPostArticleId(int postPropertyId); // raises "Error gettting post id and blog id"
    int GetPostBlogListId(int postPropertyId);
    void GetPostArticleAndBlogList(int postPropertyId, int& articleId, int& blogListId);
    void GetPostArticleTitle(int postPropertyId, QString& title);
    int GetArticleBlogListNode(int articleId);
    void RemoveOutboxClonePost(int postPropertyId);
    void SetBlogListPing(int articleId, int blogListId, bool useForPing);
    void SaveBlogListPings(int articleId, const std::vector<std::pair<int, bool>>& pings, bool flag);

    // Schema version steps, on the session transaction of db.
    static void AssignPostGuids(TdmQessikDB& db);       // 15: a new GUID for every blog post
    static void ConvertBloggerListIds(TdmQessikDB& db); // 18: the outside host's lists get their post-feed address
    static void RegisterVersionSteps();
    static QString BlogFeedAddress(const QString& listId);
    static constexpr int kFeedBlogHostId = 1;
    static inline const QString kFeedHostName = QStringLiteral("www.blogger.com");

    static TPvLkBloggingDBHooks& Hooks();

    // The in-memory data sets. The engines behind BlogEngineName are not loaded here.
    std::shared_ptr<pv::DataTable> cdsBlogEngine;
    std::shared_ptr<pv::DataTable> cdsBlogHost;
    std::unique_ptr<pv::DataCursor> cdsBlogHostCursor, cdsBlogHostClone, cdsBlogHostShow, cdsBlogHostFiltered;
    std::shared_ptr<pv::DataTable> cdsBlogList;
    std::unique_ptr<pv::DataCursor> cdsBlogListCursor;
    std::shared_ptr<pv::DataTable> cdsOutboxPostClone; // filled by others; keyed by PQZJPP_ID

    int LoadCount = 0; // how often the data was loaded

private:
    TPvLkBlogSubject m_subject;
};

// Set while the object exists.
extern TdmBloggingDB* dmBloggingDB;
