// Incoming comments, import and post-property reports on the main thread.
#include "task_hub/dmQeTaskManagerBlog.h"

#include "task_hub/PvQjAlertInfo.h"
#include "task_hub/dmQeTaskManager.h"

namespace blogresults {

constexpr std::uint8_t kAlertCommentGroup = 18;
constexpr std::uint8_t kAlertComment = 19;
// Longest comment text an alert carries before it is cut. A text of 250 characters becomes its
// first 200 plus three dots, 203 in all, while one of exactly 200 passes unchanged.
constexpr int kCommentTextLength = 200;

QString shortened(const QString& text)
{
    return text.size() > kCommentTextLength ? text.left(kCommentTextLength) + QStringLiteral("...") : text;
}

} // namespace blogresults

// The alert mode decides just how the comments are announced. Approved and pending comments get
// single alerts or one summary for each list, spam and trash get a summary, and the host is told
// of the new comments whatever the mode.
void TdmQeTaskManagerBlogPart::DoCommentsReceived(const TPvJPostCommentGroupRec& comments)
{
    IPvJQeTaskHubHost& options = hub().Host();
    // Mode 0 shows no alerts, mode 1 forces a summary for approved and pending comments, and other
    // values, such as the default 2, choose by the size of the list.
    const int mode = options.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogCommentAlert"), 2);
    const int maximum = options.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogMaxComment"), 3);
    if (mode != 0) {
        TPvJQeTaskBlogListQueryRec blogList;
        GetBlogListInfo(comments.BlogListId, blogList);
        const std::int32_t accountId = blogList.AccountId;
        const QString blogName = GetBlogListName(comments.BlogListId);
        TPvJQeTaskBlogAccountQueryRec account;
        // Without an account id the record stays as constructed, and the alerts go out with its
        // default name.
        if (accountId != 0)
            GetBlogAccountInfo(accountId, account);
        const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask();

        // Announces a whole list as one alert that carries the number of comments and their state,
        // but no author or text.
        const auto summary = [&](const QList<TPvLkBlogCommentRec>& list, std::uint8_t state) {
            TPvQjAlertInfoRec alert;
            alert.Kind = blogresults::kAlertCommentGroup;
            alert.Status.Succeeded = true;
            alert.CommentGroupInfo.AccountId = accountId;
            alert.CommentGroupInfo.AccountName = account.Name;
            alert.CommentGroupInfo.BlogListId = comments.BlogListId;
            alert.CommentGroupInfo.BlogName = blogName;
            alert.CommentGroupInfo.Count = std::int32_t(list.size());
            alert.CommentGroupInfo.CommentState = state;
            showAlert(alert);
        };
        // Announces one comment. The post title comes from the local database, so this lambda also
        // finds out whether the post can be opened here.
        const auto each = [&](const TPvLkBlogCommentRec& c) {
            TPvQjAlertInfoRec alert;
            alert.Kind = blogresults::kAlertComment;
            alert.Status.Succeeded = true;
            TPvQjAlertBlogCommentSyncIndividualInfoRec& info = alert.CommentInfo;
            info.AccountId = accountId;
            info.AccountName = account.Name;
            info.BlogListId = comments.BlogListId;
            info.BlogName = blogName;
            info.CommentAuthor = c.Author;
            info.CommentText = blogresults::shortened(c.Content);
            info.Text2 = c.AuthorUrl;
            info.Link = c.Link;
            info.CommentState = c.Status;
            QString title;
            bool stored = false;
            // Without a database task the lookup is skipped and the comment is treated like one
            // whose post is not stored.
            if (db) {
                TPvQjExecResultRec r;
                stored = db->BlogPost()->GetPostTitle(comments.BlogListId, c.PostId, title, r) && !r.Failed;
            }
            // The alert offers to open the post just when the title lookup succeeded. A stored
            // post with an empty title can still be opened and is shown as "(Untitled)".
            info.OpenInProgram = stored;
            if (!stored)
                info.Title = QStringLiteral("Post for comment does not exist in database");
            else
                info.Title = title.isEmpty() ? QStringLiteral("(Untitled)") : title;
            showAlert(alert);
        };
        // The pairs hold pointers, so the lists are not copied. Approved comments (state 1) are
        // announced before pending ones (state 2).
        const std::pair<const QList<TPvLkBlogCommentRec>*, std::uint8_t> open[] = {{&comments.Approved, 1}, {&comments.Pending, 2}};
        for (const auto& [list, state] : open) {
            if (list->isEmpty())
                continue;
            // The limit applies to each list by itself and is inclusive. With the default of 3,
            // three approved comments give three alerts, while four give one summary with a count
            // of 4.
            if (mode == 1 || list->size() > maximum)
                summary(*list, state);
            else
                for (const TPvLkBlogCommentRec& c : *list)
                    each(c);
        }
        // Spam and trash are summarised even when they hold a single comment, so their texts do
        // not appear in an alert.
        if (!comments.Spam.isEmpty())
            summary(comments.Spam, 3);
        if (!comments.Trash.isEmpty())
            summary(comments.Trash, 4);
    }
    // This stands outside the mode check: with alerts switched off, the counts and the comment
    // view must still follow the new comments.
    BlogHost().NotifyCommentCountsAdded(comments);
    BlogHost().RefreshCommentView(comments.BlogListId);
}

void TdmQeTaskManagerBlogPart::DoImportComplete(const TPvLkImportPostCompleteRec& done)
{
    OnImportComplete(done);
    IPvJQeTaskBlogHost& host = BlogHost();
    host.LoadArticleTags();
    host.LoadBlogCategories();
    host.LoadArticleCategories();
    // Results of other kinds leave the comment statistics alone. The refresh runs once per
    // matching result, so a blog list that appears twice is refreshed twice.
    for (const TPvLkBlogImportPostCompleteRec& result : done.Results)
        if (result.Kind == 2)
            host.RefreshCommentStatistic(result.BlogListId);
}

// Counts as one finished import item on each call, even when the kind is not 0 or no post came
// with it. The host hears of the change just for kind 0 with a post.
void TdmQeTaskManagerBlogPart::DoPostPropertyChanged(std::uint8_t kind, const TPvQjDBBlogPostRec* post)
{
    OnImportItemDone();
    if (kind == 0 && post)
        BlogHost().NotifyPostPropertyChanged(*post);
}
