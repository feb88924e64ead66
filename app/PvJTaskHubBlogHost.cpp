/*
 * Adapter through which the task hub reaches the program's article, blog and comment modules
 * without knowing them. Most calls are passed straight on to one module, while the two info
 * queries copy selected fields into the hub's own records and the comment notice reduces lists to
 * counts. The single host object is owned here and lent to the hub as a raw pointer, so connecting
 * and disconnecting decide how long that pointer is valid.
 */
#include "app/PvJTaskHubBlogHost.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleTag.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framMyArticle.h"
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "main_window/frmPvJMain.h"
#include "publishing/dmArticleCategory.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/dmBlogPostMaintenance.h"
#include "task_hub/dmQeTaskManager.h"

#include <memory>

namespace {

// The data modules exist from start-up to shut-down; each step asks whether its module is there.
class TPvJTaskHubBlogHost final : public IPvJQeTaskBlogHost {
public:
    void SetArticlePublishStatus(std::int32_t articleId, std::uint8_t status) override
    {
        if (dmArticle)
            dmArticle->SetPublishStatus(articleId, status);
    }
    void CloseArticleEditor(std::int32_t articleId) override
    {
        // The callback is tested as well as the module, since it may not be set.
        if (dmArticle && dmArticle->OnCloseArticleTask)
            dmArticle->OnCloseArticleTask(articleId);
    }
    void DeleteArticle(std::int32_t articleId) override
    {
        if (dmArticle)
            dmArticle->DeleteArticle(articleId);
    }
    // Without the module the name is empty.
    QString GetBlogListName(std::int32_t blogListId) override { return dmMyArticle ? dmMyArticle->GetBlogListName(blogListId) : QString(); }
    void GetBlogListInfo(std::int32_t blogListId, TPvJQeTaskBlogListQueryRec& info) override
    {
        if (!dmMyArticle)
            return;
        TPvLkBlogListDataController& lists = dmMyArticle->MasterController();
        TPvLkSelectedBlogListInfoRec selected;
        // The lookup's answer is judged by the id: 0 means no such list, and info is then left
        // exactly as the caller passed it, Found included.
        lists.GetBlogListInfo(blogListId, selected);
        if (selected.Id == 0)
            return;
        info.Found = true;
        info.Id = selected.Id;
        info.Name = selected.Name;
        info.Address = selected.Permalink;
        info.HostId = selected.HostId;
        // The account is a second lookup by list id; the selected record is not its source.
        info.AccountId = lists.GetAccountIdOfBlogList(blogListId);
    }
    void GetBlogAccountInfo(std::int32_t accountKey, TPvJQeTaskBlogAccountQueryRec& info) override
    {
        if (!dmMyArticle)
            return;
        TPvQjBlogAccountInfoRec account;
        // As with the blog list, info is touched only once the account is found, so the caller
        // must pass it in with Found already false.
        if (!dmMyArticle->MasterController().GetAccountInfo(accountKey, account))
            return;
        // the query hands on no secret: only what the alerts show
        info.Found = true;
        info.Id = account.Id;
        info.Name = account.Name;
        info.ImageIndex = account.AlertIconIndex;
    }
    void LoadBlogCategories() override
    {
        if (dmBlogListCategory)
            dmBlogListCategory->LoadCategories();
    }
    void LoadArticleTags() override
    {
        if (dmArticleTag)
            dmArticleTag->LoadTagTree();
    }
    void LoadArticleCategories() override
    {
        if (dmArticleCategory)
            dmArticleCategory->LoadCategories();
    }
    // The post and comment notices go to the views through the post maintenance module.
    void RefreshCommentStatistic(std::int32_t blogListId) override
    {
        if (dmBlogPostMaintenance)
            dmBlogPostMaintenance->RefreshCommentStatistic(blogListId);
    }
    void SetCommentStatus(std::int32_t commentId, std::uint8_t changeKind) override
    {
        if (dmBlogPostMaintenance)
            dmBlogPostMaintenance->SetCommentStatus(commentId, changeKind);
    }
    void CommentDeleted(std::int32_t commentId) override
    {
        if (dmBlogPostMaintenance)
            dmBlogPostMaintenance->CommentDeleted(commentId);
    }
    void NotifyCommentTaskStatus(std::int32_t commentId, std::uint8_t state) override
    {
        if (dmBlogPostMaintenance)
            dmBlogPostMaintenance->NotifyCommentTaskStatus(commentId, state);
    }
    void NotifyCommentCountsAdded(const TPvJPostCommentGroupRec& comments) override
    {
        if (!dmBlogPostMaintenance)
            return;
        // Only the sizes of the three groups are passed on: three approved comments, one pending
        // and no spam give 3, 1 and 0 for that blog list.
        TPvJCommentCountsRec counts;
        counts.BlogListId = comments.BlogListId;
        counts.Approved = std::int32_t(comments.Approved.size());
        counts.Pending = std::int32_t(comments.Pending.size());
        counts.Spam = std::int32_t(comments.Spam.size());
        dmBlogPostMaintenance->NotifyCommentCountsAdded(counts);
    }
    // A comment page on screen shows what a sync brought.
    void RefreshCommentView(std::int32_t blogListId) override
    {
        // This one goes to the main form's frame, not to a data module; both form and frame may be
        // absent.
        if (frmPvJMain && frmPvJMain->framMyArticle)
            frmPvJMain->framMyArticle->RefreshComments(blogListId);
    }
    void NotifyPostPropertyChanged(const TPvQjDBBlogPostRec& post) override
    {
        if (dmBlogPostMaintenance)
            dmBlogPostMaintenance->NotifyPostPropertyChanged(post);
    }
};

// Keeps the host alive between connect and disconnect, because the hub is given only a plain
// pointer.
std::unique_ptr<TPvJTaskHubBlogHost>& connectedHost()
{
    static std::unique_ptr<TPvJTaskHubBlogHost> host;
    return host;
}

} // namespace

void PvJConnectTaskHubBlog(TdmQeTaskManager& hub)
{
    connectedHost() = std::make_unique<TPvJTaskHubBlogHost>();
    hub.SetBlogHost(connectedHost().get());
}

void PvJDisconnectTaskHubBlog(TdmQeTaskManager& hub)
{
    // The hub must drop its pointer before the host is destroyed; in the other order it would
    // briefly hold a dangling one.
    hub.SetBlogHost(nullptr);
    connectedHost().reset();
}
