#pragma once
// The My Articles frame's actions for the blog-list lists (posts, pages, comments, the job queue):
// captions, hints, visibility per node, enabled rules, and the post commands that need no
// publishing: open, browse and copy permalinks. Deleting posts, Share on the job queue, Cancel and
// Resume stay disabled, with the reason as status tip, until publishing and the job list can take them.
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>

class QAction;

// Kinds of data the frame shows for blog-list nodes.
inline constexpr int kDataKindJobs = 10;
inline constexpr int kDataKindPosts = 11;
inline constexpr int kDataKindPages = 12;
inline constexpr int kDataKindComments = 14;

// Gives a command that waits for a later part its hint, disables it and says why (status tip, and
// under the hint).
void PvSetWaitingReason(QAction* Action, const QString& Hint, const QString& Reason);

class TPvJBlogListActions : public QObject {
    Q_OBJECT
public:
    // Share: the frame's own "Share" command when given (it reads "Resume All" on the job queue).
    explicit TPvJBlogListActions(QObject* parent = nullptr, QAction* Share = nullptr);

    static const QString kPublishingReason;
    static const QString kJobListReason;

    // The permalinks of the selected posts in selection order (the frame's post list fills them).
    std::function<QStringList()> SelectedPermalinks;
    // The entry ids of the selected posts in selection order.
    std::function<QList<std::int32_t>()> SelectedArticleIds;
    // Opens an entry in its editor window.
    std::function<void(std::int32_t ArticleId)> OpenArticle;
    // Whether publishing takes Share (the frame's share services are filled); unset: it waits.
    std::function<bool()> ShareAvailable;
    // Delete Jotara Post for the selected posts; unset: the command waits for publishing.
    std::function<void()> DeletePosts;

    // Visibility by the node shown: post commands for blog-list nodes other than the job queue, the
    // cancel commands only for the job queue.
    void ShowNode(bool IsBlogListNode, bool IsJobQueue);
    // Enabled states for the data kind shown, whether a row is selected and whether the job list is empty.
    void UpdateState(int DataKind, bool RowSelected, bool JobListEmpty);

    void OpenPosts();
    void BrowsePosts();
    void CopyPermalinks();
    // The clipboard text of CopyPermalinks: one permalink per paragraph, CR LF line breaks.
    static QString JoinPermalinks(const QStringList& Permalinks);

    QAction* acOpenBlog = nullptr;
    QAction* acDeleteBlog = nullptr;
    QAction* acBrowseBlog = nullptr;
    QAction* acCopyPostPermalink = nullptr;
    QAction* acNewBlogPost = nullptr;
    QAction* acEditPageProperties = nullptr;
    QAction* acCancelAllTask = nullptr;
    QAction* acCancelSelectedTask = nullptr;
    QAction* acCancelScheduledTask = nullptr;
    QAction* acCancelRunningTask = nullptr;
    QAction* acCancelTask = nullptr;
    QAction* acResumeSelectedTask = nullptr;
    QAction* acPublishBlog = nullptr; // "Share"; "Resume All" on the job queue
    QAction* acRetryPost = nullptr;
    QAction* acRetryAllPost = nullptr;
    QAction* acUpdateSelectedBlog = nullptr;
};
