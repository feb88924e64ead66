// The blog manager's import of posts and their comments from a blog.
#include "companion/PvBlogService/PvLkBlogManagerJob.h"

#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJBinders.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QHash>
#include <algorithm>
#include <chrono>

using namespace pvblog_detail;

// ---------------------------------------------------------------- import

bool TPvLkBlogManager::storeComment(IPvQjDBTask& db, std::int32_t blogListId, std::int64_t postRowId, const TPvLkBlogCommentRec& c)
{
    // Copies the server's comment into the store's form. The return value tells whether the store
    // added it; a false without an error makes importSection count the comment as skipped, while a
    // store error is thrown and ends the section.
    TPvLkStoredCommentRec stored;
    stored.CommentId = c.CommentId;
    stored.ParentId = c.ParentId;
    stored.ServerPostId = c.PostId;
    stored.Author = c.Author;
    stored.AuthorUrl = c.AuthorUrl;
    stored.AuthorEmail = c.AuthorEmail;
    stored.Content = c.Content;
    stored.Permalink = c.Link;
    // A date that is not set is stored as 0.0, the same form importSection uses for the date of a
    // post.
    stored.Created = pv::isDateTimeSet(c.Created) ? c.Created : 0.0;
    stored.Status = c.Status;
    TPvQjExecResultRec r;
    const bool added = db.BlogService()->AddComment(blogListId, postRowId, stored, r);
    if (r.Failed)
        throw EPvBlogCallError(130, r.Message);
    return added;
}

std::int32_t TPvLkBlogManager::ImportPost(const TPvLkImportPostRec& request)
{
    // Without blog lists no job is started: the caller gets 0 and no import event follows.
    if (request.BlogLists.isEmpty())
        return 0;
    return start([this, request](Job& job) { runImport(job, request); }, {}, {});
}

void TPvLkBlogManager::runImport(Job& job, const TPvLkImportPostRec& request)
{
    // The caller is declared before its binding on purpose. Destruction runs in reverse, so
    // job.Caller is cleared before the caller itself goes away and a cancel cannot reach a dead
    // object.
    TPvRpcCaller caller;
    const BoundCaller bound(*this, job, caller);
    TPvLkImportPostCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    notify(m_onImportStart);
    try {
        QString passkey;
        // Opened inside the outer try, so a store that cannot be opened still leads to the
        // completion event, with the error in its status.
        pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
        for (const auto& [blogListId, target] : request.BlogLists) {
            (void)target;
            // this blog list's outcome: its first failure, else success
            TPvLkExecutionStatusRec outcome;
            try {
                // Kind 0 is posts, 1 pages and 2 comments. Comments must come last: each is
                // attached to a post found in the store by its server id, and the posts may have
                // been imported just before.
                for (const std::uint8_t kind : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(2)}) {
                    const std::int32_t count = kind == 0 ? request.PostCount : kind == 1 ? request.PageCount : request.CommentCount;
                    // A negative count leaves the kind out altogether, with no section event and
                    // no result. Zero does not skip it and is passed on to the blog's protocol.
                    if (count < 0)
                        continue;
                    TPvLkBlogImportPostCompleteRec result;
                    result.BlogListId = blogListId;
                    result.Kind = kind;
                    result.TaskAction = done.TaskAction;
                    TPvLkImportSectionRec section{blogListId, kind};
                    deliver(m_onImportSection, section);
                    try {
                        importSection(job, caller, *db, passkey, request, blogListId, kind, result);
                    } catch (const EPvBlogCallError& e) {
                        // A cancel is sorted out first, because it must end the whole import.
                        // Other errors stay with their section, and the loop goes on to the next
                        // kind.
                        if (job.Cancelled || e.code() == PvBlogError::Aborted) {
                            // what the section saved before the cancel is reported with the end
                            done.Results.append(result);
                            throw;
                        }
                        // one blog's failure does not stop the others
                        failed(job, result.TaskAction.ExecutionStatus, e, false);
                        // If the posts and then the comments fail, the blog list is reported with
                        // the posts' error. Both errors are still found in their own section
                        // results.
                        if (outcome.Success)
                            outcome = result.TaskAction.ExecutionStatus;
                    }
                    done.Results.append(result);
                }
            } catch (const EPvBlogCallError& e) {
                // Reached by a cancel. It replaces any earlier outcome of this blog list, the list
                // gets its end event, and the rethrow leaves the lists after it untouched.
                failed(job, outcome, e, false);
                backupEnded(done.TaskAction, blogListId, outcome);
                throw;
            }
            backupEnded(done.TaskAction, blogListId, outcome);
        }
    } catch (const EPvBlogCallError& e) {
        // This status stands for the import as a whole: a cancel or a store that did not open. A
        // section that failed on its own does not show here, only in its entry in Results.
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    deliver(m_onImportComplete, done);
}

void TPvLkBlogManager::backupEnded(const TPvLkTaskActionRec& action, std::int32_t blogListId, const TPvLkExecutionStatusRec& status)
{
    // The end event carries the import's task action, with this one list's outcome in place of the
    // overall status.
    TPvLkBlogListBackupCompleteRec ended;
    ended.TaskAction = action;
    ended.TaskAction.ExecutionStatus = status;
    ended.BlogListId = blogListId;
    // Must come before the test below, which reads Handled from the delivered record. An aborted
    // list is not reported as an error, since the user asked for the stop.
    deliver(m_onBackupComplete, ended);
    // a failure is not lost when nobody showed it
    if (!ended.Handled && !status.Success && status.ErrorCode != PvBlogError::Aborted)
        reportError(QStringLiteral("The back-up of blog list %1 failed: %2").arg(blogListId).arg(status.ErrorMessage));
}

// Fills result as it goes and throws on errors that concern the whole section. As result belongs
// to the caller, its counts outlive the throw. After a normal end, Saved, Skipped and Failed add
// up to Total.
void TPvLkBlogManager::importSection(Job& job, TPvRpcCaller& caller, IPvQjDBTask& db, const QString& passkey,
                                     const TPvLkImportPostRec& request, std::int32_t blogListId, std::uint8_t kind,
                                     TPvLkBlogImportPostCompleteRec& result)
{
    const auto api = PvLkNewBlogProtocol(endpointOf(db, passkey, blogListId), caller, job.Cancelled);
    pv::IntfPtr<IPvQjDBTaskBlogService> store = db.BlogService();
    pv::IntfPtr<IPvLkBlogArticleSource> articles;
    {
        // The pointer is copied under the lock and used without it, so m_lock is not held while
        // entries are saved.
        std::lock_guard<std::mutex> g(m_lock);
        articles = m_articles;
    }
    const std::int32_t count = kind == 0 ? request.PostCount : kind == 1 ? request.PageCount : request.CommentCount;
    // Whole percent, rounded down: 1 of 3 gives 33. A total of 0 gives 100 instead of dividing by
    // zero.
    auto step = [&](int done, int total) { raise(m_onImportProgress, total > 0 ? done * 100 / total : 100); };
    if (kind == 2) {
        const QList<TPvLkBlogCommentRec> comments = api->GetComments(QString(), count);
        result.Total = static_cast<std::int32_t>(comments.size());
        raise(m_onImportBlogBegin, result.Total);
        // The comments are written in groups, one transaction each; what a group wrote before a
        // cancel or a failure is kept, as the counts say.
        constexpr int kGroup = 100;
        pv::IntfPtr<IPvQjDBTaskArticle> group = db.Article();
        // Comments in the open transaction; 0 means that none is open. Both the lazy begin and
        // commitGroup rely on this.
        int inGroup = 0;
        auto commitGroup = [&] {
            if (inGroup == 0)
                return;
            // Reset before the commit, not after. If the commit fails and throws, the catch block
            // below calls commitGroup again, finds 0 and does not try to commit a group that was
            // rolled back.
            inGroup = 0;
            TPvQjExecResultRec r;
            group->CommitBatch(r);
            if (r.Failed) {
                group->RollbackBatch();
                throw EPvBlogCallError(130, r.Message);
            }
        };
        int at = 0;
        try {
            for (const TPvLkBlogCommentRec& c : comments) {
                if (job.Cancelled)
                    throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
                // A transaction is begun when a comment needs it, so none is left open and empty
                // at the end. 250 comments make groups of 100, 100 and 50, the last one committed
                // after the loop.
                if (inGroup == 0) {
                    TPvQjExecResultRec r;
                    group->BeginBatch(r);
                    if (r.Failed)
                        throw EPvBlogCallError(130, r.Message);
                }
                // Counted after the begin has succeeded: a failed begin leaves 0, and the catch
                // block then has nothing to commit.
                ++inGroup;
                TPvQjExecResultRec r;
                TPvLkBlogPostStateRec post;
                const bool hasPost = store->FindPostByServerId(blogListId, c.PostId, post, r);
                if (!hasPost) {
                    ++result.Skipped;
                    // Code 8 marks a comment whose post is not in the store, code 9 below one that
                    // the store did not add. Both count as skipped, not failed.
                    result.FailedItems.append({c.CommentId, c.Author, c.Created, 8, QString()});
                } else if (!storeComment(db, blogListId, post.Id, c)) {
                    ++result.Skipped;
                    result.FailedItems.append({c.CommentId, c.Author, c.Created, 9, QString()});
                } else {
                    ++result.Saved;
                }
                if (inGroup == kGroup)
                    commitGroup();
                step(++at, result.Total);
            }
            commitGroup();
        } catch (...) {
            // With a cancel seen before comment 131, the first 100 are already committed and this
            // call commits the other 30 before the abort goes on to runImport.
            commitGroup();
            throw;
        }
        return;
    }
    // Tested after the comment branch, because comments are written through the store and need no
    // access to the entries.
    if (!articles)
        throw EPvBlogCallError(130, QStringLiteral("The blog service has no access to the entries."));
    const QList<TPvLkBlogServerPostRec> posts = kind == 0 ? api->GetRecentPosts(count) : api->GetPages(count);
    result.Total = static_cast<std::int32_t>(posts.size());
    raise(m_onImportBlogBegin, result.Total);
    // Decides what happens to posts the store already knows: skip them, or save them again into
    // the article they belong to.
    const bool overwrite = request.Options[3] != 0;
    int at = 0;
    for (const TPvLkBlogServerPostRec& p : posts) {
        // Cancel is looked at between posts, not within one, so a saved article also gets its post
        // state before the job stops.
        if (job.Cancelled)
            throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
        TPvQjExecResultRec r;
        TPvLkBlogPostStateRec state;
        const bool stored = store->FindPostByServerId(blogListId, p.ServerPostId, state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        if (stored && !overwrite) {
            ++result.Skipped;
            // Code 7 marks a post that was already stored while overwriting is off.
            result.FailedItems.append({p.ServerPostId, p.Title, p.Created, 7, QString()});
            step(++at, result.Total);
            continue;
        }
        TPvLkImportedPostRec item = p;
        item.BlogListId = blogListId;
        item.Kind = kind;
        item.CollectionId = request.CollectionId;
        // A known post hands over its article's id, a new one 0. An id that is still 0 after the
        // call counts as not saved, whatever the call returned.
        std::int32_t articleId = stored ? static_cast<std::int32_t>(state.ArticleId) : 0;
        QString reason;
        bool saved = false;
        // An exception from the entry side becomes the reason of this one failed item, and the
        // remaining posts are still tried. Store errors, in contrast, are thrown and end the
        // section.
        try {
            saved = articles->SaveImportedPost(item, articleId, reason);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
        if (!saved || articleId == 0) {
            ++result.Failed;
            result.FailedItems.append({p.ServerPostId, p.Title, p.Created, 0, reason.isEmpty() ? QStringLiteral("The entry was not saved.") : reason});
            step(++at, result.Total);
            continue;
        }
        // A new post starts from an empty state, so nothing left by the lookup is stored. A known
        // one keeps its state, with its row id, and just the fields below are renewed.
        if (!stored) {
            state = {};
            state.ArticleId = articleId;
            state.BlogListId = blogListId;
        }
        state.ServerPostId = p.ServerPostId;
        state.Permalink = p.Permalink;
        state.PostType = kind;
        // The server's word "future" gives scheduled; any other status word is stored as
        // published.
        state.PostStatus = p.Status == QLatin1String("future") ? kStatusScheduled : kStatusPublished;
        state.PostDateTime = pv::isDateTimeSet(p.Created) ? p.Created : 0.0;
        // Must run before the categories and the event: both use state.Id, which for a new post
        // was cleared above and gets its value from this call.
        store->SavePostState(state, r);
        if (r.Failed)
            throw EPvBlogCallError(130, r.Message);
        // Categories are stored for posts; pages go without them.
        if (kind == 0) {
            store->SetPostCategories(state.Id, blogListId, api->CategoriesOf(p.Categories), r);
            if (r.Failed)
                throw EPvBlogCallError(130, r.Message);
        }
        // Counted when the article, the state and the categories are all stored, so an error in
        // one of those steps leaves the post out of Saved.
        ++result.Saved;
        TPvLkPostPropertyChangedRec changed{0, blogListId, static_cast<std::int32_t>(state.Id), articleId};
        deliver(m_onPostPropertyChanged, changed);
        step(++at, result.Total);
    }
}
