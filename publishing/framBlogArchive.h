#pragma once
// The entry's post archive: one node per blog list the entry is published or being published to, with
// the state of its post or page below it. Browse and Copy work on the row's address; deleting a post,
// retrying and cancelling a blog job need the blog job service and stay disabled until it exists.
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One of the entry's posts as the archive lists it.
struct TPvJBlogArchivePostRec {
    std::int32_t BlogListId = 0;
    std::int16_t PostStatus = -1; // the stored post-status code
    bool IsPage = false;
    bool Published = true;        // false: saved on the blog as a draft
    QString BlogListName;         // filled from the blog-list store when empty
    QString BlogListLink;         // same
    QString Link;                 // the post's own address, when known
};

class TframBlogArchive : public QWidget {
public:
    explicit TframBlogArchive(QWidget* parent = nullptr);

    // The archive state a stored post-status code shows (no blog job service yet, so no job is
    // running); -1 when the post is not listed.
    static int ArchiveStateOf(std::int16_t postStatus);
    // The number of blog lists the posts give the archive.
    static int PublishedCountOf(const QList<TPvJBlogArchivePostRec>& posts);

    // Where Refresh reads the entry's posts from (the window's bound entry).
    std::function<QList<TPvJBlogArchivePostRec>()> PostSource;
    // Shows these posts.
    void SetPosts(const QList<TPvJBlogArchivePostRec>& posts);
    // Reads the posts again from the source, when one is set.
    void Refresh();
    int GetPublishedCount() const;

    // Kind 0: the empty archive's "Share" (blog list 0); kind 1: publish a draft to that blog list again.
    std::function<void(int kind, std::int32_t blogListId)> OnPublishRequest;

    QTreeWidget* tvArchive = nullptr;
    QWidget* lmdpnfNoBlogPost = nullptr;
    QPushButton* btnPublish = nullptr;
    QAction* acBrowseArchiveLink = nullptr;
    QAction* acCopyArhieveLink = nullptr;
    QAction* acDeleteBlog = nullptr;
    QAction* acCancelTask = nullptr;
    QAction* acRetryFailedTask = nullptr;

private:
    // The row's address, else its blog list's.
    QString LinkOf(const QTreeWidgetItem* item) const;
    void BrowseItem(QTreeWidgetItem* item);
    void UpdateActions();

    QList<TPvJBlogArchivePostRec> m_posts;
};
