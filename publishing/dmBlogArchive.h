#pragma once
// The post archive of one entry as a flat tree in memory: account nodes above blog-list nodes, and
// under each blog list at most one post or page node and one ping entry. Lookups and edits go through
// a clone cursor so the view's current row stays where the user put it. Main thread only.
#include "core/db/PvQjDataClasses.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractItemModel;
namespace pv {
class DataTable;
class DataCursor;
class DataTreeModel;
} // namespace pv

// Node kinds (TaskType).
namespace PvArchiveNode {
inline constexpr int Account = 0;
inline constexpr int BlogList = 1;
inline constexpr int Post = 2;
inline constexpr int Page = 3;
inline constexpr int Ping = 4;
inline constexpr int PingServer = 5;
} // namespace PvArchiveNode

inline constexpr double kArchiveNoScheduleTime = -70000.0;

// One node of the archive.
struct TPvLkBlogArchiveRec {
    std::int32_t Id = 0;  // accounts and blog lists their own ids; posts, pages and pings negative
    std::int32_t Pid = 0; // 0 for accounts
    std::int32_t BlogListId = 0;
    std::uint8_t TaskType = 0;
    QString ValueName;
    std::uint8_t State = 0;
    double ScheduleTime = kArchiveNoScheduleTime;
    bool IsDraft = false;
    QString ValueLink;
    TPvJErrorInfoRec ErrorInfo;
    std::int32_t Tag = 0;
    std::int32_t AccountImageIndex = -1;
};
using TPvLkBlogArchiveArray = QList<TPvLkBlogArchiveRec>;

class TdmBlogArchive {
public:
    static inline const QString kDraftHint = QStringLiteral("[Double click to publish this draft]");
    static inline const QString kPublishFailed = QStringLiteral("Unable to publish post");
    static inline const QString kPingService = QStringLiteral("Ping Service");

    TdmBlogArchive();
    ~TdmBlogArchive();
    TdmBlogArchive(const TdmBlogArchive&) = delete;
    TdmBlogArchive& operator=(const TdmBlogArchive&) = delete;

    // The display text of a row's values (the "NodeTitle" column).
    static QString NodeTitleOf(std::int32_t id, int state, bool draft, const QString& valueName, const QString& valueLink,
                               const QString& briefError, double scheduleTime);
    // The state icon of post, page and ping nodes; -1 for the tree's default.
    static int StateImageIndex(int state, bool draft);
    // The popup kind of a state (0 normal, 1 busy, 2 new post failed, 3 update or delete failed); -1 none.
    static int StateMenuKind(int state);
    static bool IsBusyState(int state);
    // The archive state a stored post-status code loads as; -1 when the post is not shown.
    static int LoadedStateOf(std::int16_t postStatus, bool taskRunning);
    // Whether the code is one a loaded post is looked up for a running job.
    static bool LoadNeedsRunningTask(std::int16_t postStatus);

    void SetArticleId(std::int32_t articleId) { m_articleId = articleId; }
    std::int32_t ArticleId() const { return m_articleId; }
    std::int32_t NextTemporaryId() { return --m_tempId; }

    // Tree building. AddEntry stores nothing when the blog list's account cannot be read.
    bool AddEntry(const TPvLkBlogArchiveRec& entry);
    void AddEntries(const TPvLkBlogArchiveArray& entries);
    void Clear();
    int RowCount() const;
    int BlogListCount() const;
    // The blog lists whose post or page is on the blog: published, or changed, deleted or failed
    // after it was; a post still being published, waiting, scheduled, failed or cancelled is not.
    int PublishedBlogListCount() const;
    static bool IsOnBlogState(int state);

    // Lookups by id (0 / false when absent).
    bool Exists(std::int32_t id) const;
    bool GetEntry(std::int32_t id, TPvLkBlogArchiveRec& entry) const;
    // The id of the child of pid with that kind; 0 when none.
    std::int32_t FindChild(std::int32_t pid, int taskType) const;
    void SetState(std::int32_t id, int state);
    void SetChildrenState(std::int32_t pid, int state);
    // Removes the node with every node below it.
    void RemoveNode(std::int32_t id);
    // Removes the blog-list node with its subtree and, when its account has no blog list left, the account.
    void RemoveBlogList(std::int32_t blogListId);

    // Applies a post-status code to the blog's post node; false when the code changes nothing.
    bool ApplyPostStatus(std::int32_t blogListId, const QString& permalink, double scheduleTime, const TPvJErrorInfoRec& error,
                         bool draft, std::int16_t code);
    // Ping entry: removed with its rows; rebuilt (removed, then added in state 19 when pinging is asked).
    void RemovePingEntry(std::int32_t blogListId);
    void RebuildPingEntry(std::int32_t blogListId, bool hasPingServers);
    void SetPingState(std::int32_t blogListId, int state);

    // The view's current row; false when there is none.
    bool GetCurrentEntry(TPvLkBlogArchiveRec& entry) const;
    // The row's link, else its parent's.
    QString LinkOf(const TPvLkBlogArchiveRec& entry) const;
    // Which blog list a row acts on (its own id for a blog list, its parent for a post or page); 0 none.
    static std::int32_t BlogListOfRow(const TPvLkBlogArchiveRec& entry);
    // Delete is possible on a blog-list, post or page row that is not busy.
    bool CanDelete(const TPvLkBlogArchiveRec& entry) const;

    QAbstractItemModel* GetDataSource() const;
    pv::DataCursor& Cursor() const { return *cdsBlogArchive; }

    // Set by the frame.
    std::function<void(std::int32_t blogListId)> OnPublishRequest;
    std::function<QString()> OnGetArticleTitle;
    std::function<void(int count)> OnRowCountChanged;

    std::shared_ptr<pv::DataTable> cdsBlogArchiveTable;
    std::unique_ptr<pv::DataCursor> cdsBlogArchive;
    std::unique_ptr<pv::DataCursor> cdsBlogArchiveClone;

private:
    bool EnsureBlogListNode(std::int32_t blogListId);
    bool Locate(std::int32_t id) const;
    void ReadRow(const pv::DataCursor& c, TPvLkBlogArchiveRec& entry) const;
    void ReportCount();

    std::int32_t m_articleId = 0;
    std::int32_t m_tempId = 0;
    std::unique_ptr<pv::DataTreeModel> dsBlogArchive;
};
