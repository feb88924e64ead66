// The post and page lists of a blog in My Articles and Delete Jotara Post.
#include "article_library/framMyArticle.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/framDataFilterPanel.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QPointer>

namespace {
constexpr double kNoDate = -70000.0;
}

// Shared by all frames of this class and handed out by reference, so that a caller can assign it.
// It starts empty and tests false until then, which showPostList and wirePostCommands both check
// before using it.
TPvJBlogPostListFactory& TframMyArticle::PostListFactory()
{
    static TPvJBlogPostListFactory factory;
    return factory;
}

int TframMyArticle::PostListBlogId() const
{
    // the view hands a "Pages" node over with its blog's id
    return NodeId;
}

// Kind 0 lists posts and any other value lists pages. The list object is made on the first call
// that finds a factory and is kept in m_posts after that. Without one a message page is shown and
// m_view keeps its old value.
void TframMyArticle::showPostList(int Kind)
{
    const bool posts = Kind == 0;
    setFilterRow(posts, QStringLiteral("MyArticleDataFilter"), QStringLiteral("Last Shared:"));
    if (!m_posts && PostListFactory())
        m_posts = PostListFactory()();
    if (!m_posts) {
        showMessagePage(posts ? QStringLiteral("The posts of this blog are listed once sharing is available.")
                              : QStringLiteral("The pages of this blog are listed once sharing is available."));
        return;
    }
    const int blogId = PostListBlogId();
    // Set before the load so that the catch branch binds the same view as the normal path. A
    // failed load therefore still ends with this view bound, and the exception then goes on to the
    // caller.
    m_view = posts ? gvPostList : gvPageList;
    try {
        // Only posts take the filter's index. Pages get the fixed 7, so a choice left in the panel
        // from a post list has no effect on them.
        m_posts->LoadPosts(blogId, Kind, posts ? FilterPanel->GetFilterIndex() : 7);
    } catch (...) {
        bindView(m_view);
        throw;
    }
    bindView(m_view);
    // The total is counted by blog id alone, so it does not depend on the chosen filter. A failed
    // count is shown as 0.
    if (posts && dmQessikDB && dmQessikDB->DBTask()) {
        TPvQjExecResultRec r;
        const int total = dmQessikDB->DBTask()->BlogPost()->CountBlogListPosts(blogId, r);
        SetTotalHint(5, r.Failed ? 0 : total, kNoDate);
    }
}

// Outside the two post views the result is empty, which keeps ids of other row kinds from being
// taken for post ids. Ids of 0 or below are dropped: a selection of 12, 0 and 15 gives 12 and 15.
QList<std::int64_t> TframMyArticle::selectedPostIds() const
{
    QList<std::int64_t> ids;
    if (m_view != gvPostList && m_view != gvPageList)
        return ids;
    for (int i = 0; i < GetSelectedCount(); ++i)
        if (const std::int64_t id = GetSelectedId(i); id > 0)
            ids << id;
    return ids;
}

// The callbacks read the selection when they are called, not when they are wired. BlogListActions
// has to exist already, and the factory is tested just once here, so it must be installed earlier
// for DeletePosts to be set.
void TframMyArticle::wirePostCommands()
{
    BlogListActions->SelectedArticleIds = [this] {
        QList<std::int32_t> ids;
        for (int i = 0; i < GetSelectedCount(); ++i)
            if (const std::int64_t id = GetSelectedArticleId(i); id > 0)
                ids << std::int32_t(id);
        return ids;
    };
    // the post's own address, else its blog's
    BlogListActions->SelectedPermalinks = [this] {
        QStringList links;
        for (const std::int64_t id : selectedPostIds())
            if (dmBloggingDB)
                links << dmBloggingDB->GetPostPermalink(int(id));
        return links;
    };
    // without publishing's lists there is nothing to delete from: the command waits for it
    if (PostListFactory())
        BlogListActions->DeletePosts = [this] { DeletePosts(); };
}

// Checks the node and the host, asks the user, then either resets the posts locally or hands their
// deletion to the task manager. Nothing is changed before the user says yes.
void TframMyArticle::DeletePosts()
{
    using namespace PvMyArticleData;
    if ((DataKind != Posts && DataKind != Pages) || !m_posts)
        return;
    pv::HourglassCursor hourglass;
    // Filled before the question is built, because the message for a single post takes its title
    // from here.
    GetSelectedTitleInfo(DeletedArticles);
    const QList<std::int64_t> ids = selectedPostIds();
    if (ids.isEmpty())
        return;
    if (!dmQeTaskManager || !dmQeTaskManager->HostSupportsPostDeletion(m_posts->GetHostId())) {
        ShowInfoMessage(QStringLiteral("Delete post is not supported by the server."), this);
        return;
    }
    // one post is named by the title of the row the user chose
    const QString message = ids.size() == 1 ? QStringLiteral("Do you want to delete \"%1\"?").arg(DeletedArticles.value(0).Title)
                                            : QStringLiteral("Are you sure you want to delete these %1 posts?").arg(ids.size());
    // a form frees itself once closed
    QPointer<TfrmPvJDlgDeleteBlogConfirmation> dialog = new TfrmPvJDlgDeleteBlogConfirmation(this);
    // Frees the dialog on each way out, an exception included. It refers to the QPointer itself,
    // so a dialog already destroyed with its parent reads as null and is left alone.
    struct Free {
        QPointer<TfrmPvJDlgDeleteBlogConfirmation>& d;
        ~Free()
        {
            if (d)
                d->deleteLater();
        }
    } free{dialog};
    // The second test covers a dialog destroyed while it was open; IsArchiveOnly below must not be
    // called on it.
    if (dialog->Execute(message) != kMrYes || !dialog)
        return;
    if (dialog->IsArchiveOnly()) {
        // the posts stay on their blogs; here they are no longer published
        for (const std::int64_t id : ids) {
            if (dmBloggingDB)
                dmBloggingDB->ResetPostProperty(int(id));
            if (ShareServices().RemoveTaskOfPost)
                ShareServices().RemoveTaskOfPost(std::int32_t(id));
        }
        // Shows the same node again, so that the list is read anew after the reset.
        ShowNode(false, NodeKind, NodeId, SubKind, NodeDate, NodeName);
        return;
    }
    for (const std::int64_t id : ids) {
        // The task manager wants article and blog list ids, not the post id, so both are looked up
        // per post. They start at 0 inside the loop, so a post whose lookup fills in nothing is
        // skipped instead of reusing the ids of the one before.
        int blogListId = 0;
        int articleId = 0;
        std::uint8_t postType = 0;
        QString title;
        QString serverPostId;
        if (dmBloggingDB)
            dmBloggingDB->GetPostPropertyInfo(int(id), blogListId, articleId, postType, title, serverPostId);
        if (blogListId > 0 && articleId > 0)
            dmQeTaskManager->DeletePost(articleId, blogListId);
    }
}
