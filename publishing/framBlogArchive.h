#pragma once
// The entry's post archive: every blog the entry is published or being published to, under its
// account, with the state of the latest work on it. Follows the entry's blog jobs through a status
// observer of the job list; its reports may come from any thread and are handled on the main thread.
#include "core/db/PvQjDataClasses.h"
#include "platform/Interfaces.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTreeView;
class QIdentityProxyModel;
class TdmBlogArchive;
struct TPvLkBlogArchiveRec;
class TPvJQeTaskStatusUpdateObserver;
class TPvJQeTaskTaskInfo;
struct IPvQjArticleTaskUI;
struct IPvQjArticleTaskProperties;
struct TPvJQeTaskTaskInfoRec;

class TframBlogArchive : public QWidget {
public:
    explicit TframBlogArchive(QWidget* parent = nullptr);
    ~TframBlogArchive() override;

    // Binds the window's entry: loads the tree and starts following the entry's blog jobs.
    void SetArticleTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task);
    // The same with the entry's properties alone (what the archive reads of the task).
    void SetArticleProperties(const pv::IntfPtr<IPvQjArticleTaskProperties>& properties);
    // Empties and loads the tree again from the entry's posts.
    void Reload();
    void Refresh() { Reload(); }
    // The number of blog lists in the tree.
    int GetPublishedBlogCount() const;
    // The blogs the entry's post is on (what "published to" counts).
    int GetPublishedCount() const;

    // One post-status code of the entry's post on a blog list: shown in the tree, then kept in the
    // entry's post (once the event loop turns).
    void UpdatePostStatus(std::int32_t blogListId, const QString& permalink, double scheduleTime, const TPvJErrorInfoRec& error,
                          bool draft, std::int16_t code);
    void SetPostStatus(std::int32_t blogListId, const QString& permalink, bool draft, std::int16_t code);
    void SetPingInProgress(std::int32_t blogListId);

    // The post-status code a job report gives, -1 for none; pingAction: 0 none, 1 rebuild, 2 remove,
    // 3 state 21, 4 state 20.
    static std::int16_t PostStatusOfJob(std::uint16_t taskType, std::uint8_t status, int* pingAction = nullptr);
    // The copy of a job the feed hands over (with the job's ping services).
    static std::shared_ptr<TPvJQeTaskTaskInfo> CopyJob(const TPvJQeTaskTaskInfoRec& rec);
    // A job report as the job feed hands it over on the main thread.
    void JobReported(const TPvJQeTaskTaskInfo& job);

    // Kind 0: the empty archive's "Share" (blog list 0); kind 1: publish the entry to that blog list again.
    std::function<void(int kind, std::int32_t blogListId)> OnPublishRequest;
    // Right click on a row: 0 normal, 1 job in progress, 2 new post failed, 3 update or delete failed.
    std::function<void(int kind)> OnArchivePopup;
    // The entry's jobs in progress, pinging or being cancelled.
    std::function<void(int count)> OnRunningTaskCountChanged;

    // Whether a job of the entry on the blog list runs (default: the publish controller asks the hub).
    std::function<bool(std::int32_t articleId, std::int32_t blogListId)> FindRunningPostTask;

    TdmBlogArchive& Data() const { return *m_data; }
    TPvJQeTaskStatusUpdateObserver* Observer() const { return m_observer; }
    // Focuses the row of that id; false when absent.
    bool FocusRow(std::int32_t id);
    // The actions as the popup menu of a row kind offers them.
    QList<QAction*> ActionsOfMenu(int kind) const;

    QTreeView* tvArchive = nullptr;
    QWidget* lmdpnfNoBlogPost = nullptr;
    QLabel* lblNoBlogPost = nullptr;
    QPushButton* btnPublish = nullptr;
    QAction* acBrowseArchiveLink = nullptr;
    QAction* acCopyArhieveLink = nullptr;
    QAction* acDeleteBlog = nullptr;
    QAction* acCancelTask = nullptr;
    QAction* acRetryFailedTask = nullptr;

private:
    void BrowseCurrent();
    void OpenLink(const QString& link);
    void ShowError(const TPvLkBlogArchiveRec& entry);
    void DeleteCurrent();
    void CancelCurrent();
    void RetryCurrent();
    void StorePostStatus(std::int32_t blogListId, std::int16_t code);
    void StoreInStore(std::int32_t blogListId, std::int32_t status);
    void ShowEmptyPanel(int rowCount);
    void SyncCursor();
    void UpdateActions();
    void ScheduleRefresh();
    void FreeObserver();
    std::int32_t ArticleId() const;
    QString ArticleTitle() const;
    void PostJob(const TPvJQeTaskTaskInfoRec& rec);

    std::unique_ptr<TdmBlogArchive> m_data;
    QIdentityProxyModel* m_look = nullptr;
    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
    pv::IntfPtr<IPvQjArticleTaskProperties> m_props;
    TPvJQeTaskStatusUpdateObserver* m_observer = nullptr;
    bool m_refreshPending = false;
};
