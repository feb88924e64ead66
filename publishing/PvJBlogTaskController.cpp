/*
 * Carries a publish request from an article through the wizard to the network task hub, then keeps
 * the task list and the article's publish status in step with what the hub reports. The hub
 * reports in two ways: a status query calls the controller directly because it needs an answer,
 * while a finished notice travels as a message through the controller's window. Initialize
 * connects both and the destructor disconnects them. The database task is bound at its first use.
 */
#include "publishing/PvJBlogTaskController.h"

#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJBinders.h"
#include "platform/Exception.h"
#include "platform/MessageWindow.h"
#include "publishing/frmPvJWizardUploadBlog.h"
#include "task_hub/dmQeTaskManager.h"

#include <QPointer>

TPvJBlogTaskController* PvJBlogTaskController = nullptr;

namespace {

// Raises the end event whatever happened in between.
struct CtlEndUpdate {
    // A reference, so the event is looked up when the guard ends. The function object has to
    // outlive the guard.
    const std::function<void()>& event;
    ~CtlEndUpdate()
    {
        if (event)
            event();
    }
};

// One sign is enough: a post id that is not blank, a status from 60 to 164 with both ends
// included, or the wish to publish. Status 59 without the other two does not count.
bool ctlCountsAsTarget(const TPvQjDBBlogPostRec& post)
{
    return !post.PostId.trimmed().isEmpty() || (post.PostStatus >= 60 && post.PostStatus <= 164) || post.WantPublish;
}

} // namespace

struct TPvJBlogTaskController::Impl {
    std::unique_ptr<pv::MessageWindow> window;
    pv::IntfPtr<TPvLkTaskList> list;
    pv::IntfPtr<IPvQjDBTask> db;

    // Binds on first use and keeps the instance for later calls. The reference stays valid while
    // db holds it, so callers should not keep it beyond the controller.
    IPvQjDBTask& dbTask()
    {
        if (!db)
            BindDBTask(db);
        if (!db)
            throw pv::Exception(QStringLiteral("The database task library gives no instance."));
        return *db;
    }
};

TPvJBlogTaskController::TPvJBlogTaskController() : d(std::make_unique<Impl>())
{
    d->window = std::make_unique<pv::MessageWindow>(QStringLiteral("TPvJBlogTaskController"));
    d->window->setHandler(kMsgBlogTaskFinished, [this](const pv::Message& m) -> qintptr {
        // A message whose payload is not a task key is ignored. The flag travels in wParam.
        if (const auto* key = m.payloadAs<TPvLkTaskKeyRec>())
            HandleTaskFinishedNotice(*key, std::uint8_t(m.wParam));
        return 0;
    });
    d->list = pv::makeIntf<TPvLkTaskList>();
    d->list->SetOnChange([this](const TPvLkTaskListCountRec& counts) {
        if (OnTaskListChanged)
            OnTaskListChanged(counts);
    });
}

TPvJBlogTaskController::~TPvJBlogTaskController()
{
    // The hub may outlive the controller: its hooks must not reach a controller that is gone.
    if (dmQeTaskManager) {
        dmQeTaskManager->TaskStatusQuery = nullptr;
        dmQeTaskManager->TaskFinishedNotice = nullptr;
    }
    d->window.reset();
    // The callback captures this, so it is cleared before the reference is dropped, in case the
    // list is still held elsewhere.
    d->list->SetOnChange(nullptr);
    d->list = nullptr;
    d->db = nullptr;
}

// The hub must exist by now, otherwise its hooks are not set by this call. Authentication runs in
// either case and throws when no database task can be bound.
void TPvJBlogTaskController::Initialize(const TPvQjDBAuthenticateToken& token)
{
    if (dmQeTaskManager) {
        dmQeTaskManager->TaskStatusQuery = [this](const TPvLkTaskKeyRec& key, std::int32_t flag, std::uint8_t& result) {
            HandleTaskStatusQuery(key, flag, result);
        };
        const pv::MessageTarget window = d->window->target();
        // Captures the window's target by value and not the controller, so the notice reaches it
        // only by way of the message handler.
        dmQeTaskManager->TaskFinishedNotice = [window](const TPvLkTaskKeyRec& key, std::uint8_t flag) {
            window.send(kMsgBlogTaskFinished, flag, 0, key);
        };
    }
    d->dbTask().Authenticate(token);
}

bool TPvJBlogTaskController::PublishArticle(QWidget* owner, std::int32_t articleId, const QString& title, std::uint8_t articleType,
                                            std::uint8_t draftMode, TPvJPublishTargetInfoArray& targets,
                                            TPvJPublishBlogListInfoArray& blogListInfos, std::uint8_t extraFlag)
{
    IPvQjDBTask& db = d->dbTask();
    TPvLkArticleToPostRec article;
    article.ArticleId = articleId;
    article.IsPage = articleType;
    article.Title = title;
    // The two values run opposite ways: draft mode 0 sets Draft to 1, and other modes set it to 0.
    article.Draft = draftMode == 0 ? 1 : 0;

    // Targets passed by the caller are taken as they are. Only an empty array is filled from the
    // article's posts, and since it is the caller's own array, it stays filled even when the
    // wizard is cancelled.
    if (targets.isEmpty()) {
        // A failed read is not inspected: the list is taken as it came back.
        TPvQjExecResultRec result;
        for (const TPvQjDBBlogPostRec& post : db.BlogPost()->LoadPosts(articleId, result)) {
            if (!ctlCountsAsTarget(post))
                continue;
            TPvJPublishTargetInfoRec target;
            target.TargetId = std::int32_t(post.BlogListId);
            if (dmMyArticle)
                target.TargetName = dmMyArticle->GetBlogListName(target.TargetId);
            targets.append(target);
        }
    }
    // Starts at 0, which remains the default list if the read does not set it.
    std::int64_t pingback = 0;
    TPvQjExecResultRec result;
    db.Article()->GetPingbackBlogList(articleId, pingback, result);
    article.DefaultPingbackBlogList = std::int32_t(pingback);

    // A local record: the wizard's choice of primary blog reaches the request but not the caller
    // of this method.
    TPvJPrimaryBlogRec primary{article.DefaultPingbackBlogList, 0};
    return ShowPublishWizard(owner, {article}, draftMode, primary, targets, blogListInfos, extraFlag);
}

// Takes the articles by value, because the draft flags are changed before sending. The three
// reference arguments are written back only after the user confirms, so cancelling leaves them as
// they were.
bool TPvJBlogTaskController::ShowPublishWizard(QWidget* owner, TPvLkArticleToPostArray articles, std::uint8_t draftMode,
                                               TPvJPrimaryBlogRec& pingbackList, TPvJPublishTargetInfoArray& targets,
                                               TPvJPublishBlogListInfoArray& blogListInfos, std::uint8_t)
{
    bool browseOption = true;
    // The callback comes first, then the options file; with neither, browsing is on.
    if (BrowseAfterPublishOption)
        browseOption = BrowseAfterPublishOption();
    else if (PvQjFileStorage)
        browseOption = TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).GetBrowseAfterPublish() != 0;

    TPvJPublishWizardArgs args;
    args.MediaFlag = ArticlesContainMedia(articles) ? 1 : 0;
    args.Count = std::int32_t(articles.size());
    args.Targets = targets;
    args.BlogListInfos = blogListInfos;
    args.DraftMode = draftMode;
    args.PrimaryBlog = pingbackList;
    args.BrowseFlag = browseOption ? 1 : 0;
    args.IntervalMinutes = 0;

    bool confirmed = false;
    // A callback, when set, takes the place of the dialog.
    if (RunWizard) {
        confirmed = RunWizard(owner, args);
    } else {
        // The owner may destroy the dialog while it runs. The QPointer then turns null and the
        // guard below skips it. Otherwise the guard schedules deletion on every way out,
        // exceptions included.
        QPointer<TfrmPvJWizardUploadBlog> wizard = new TfrmPvJWizardUploadBlog(owner);
        struct Free {
            QPointer<TfrmPvJWizardUploadBlog>& w;
            ~Free()
            {
                if (w)
                    w->deleteLater();
            }
        } free{wizard};
        confirmed = wizard->Execute(args);
    }
    if (!confirmed)
        return false;

    targets = args.Targets;
    blogListInfos = args.BlogListInfos;
    pingbackList = args.PrimaryBlog;
    // The draft box decides for every entry; grayed (mixed entries) leaves each entry its own flag.
    if (args.DraftMode == 0 || args.DraftMode == 1)
        for (TPvLkArticleToPostRec& article : articles)
            article.Draft = args.DraftMode == 0 ? 1 : 0;

    TPvLkNMPublishBlogToRec request;
    request.Articles = articles;
    request.Targets = args.Targets;
    request.DefaultPingbackBlogList = args.PrimaryBlog.BlogListId;
    request.Value2 = args.PrimaryBlog.Index;
    request.BlogListInfos = args.BlogListInfos;
    request.Signature = args.Signature;
    request.Flag = args.DraftMode;
    request.BrowseAfterPublish = browseOption && args.BrowseFlag == 0 ? 1 : 2;
    request.Interval = args.IntervalMinutes;

    // A callback, when set, receives the request instead of the hub, so no hub is needed then.
    if (SendPublishRequest) {
        SendPublishRequest(request);
    } else {
        if (!dmQeTaskManager)
            throw pv::Exception(QStringLiteral("The network task hub is not available."));
        TPvJQeTaskTaskInfoArray none;
        dmQeTaskManager->UIPublishPost(request, 0, none);
    }
    return true;
}

void TPvJBlogTaskController::DeleteArticlePosts(const TPvJArticleTitleInfoArray& articles)
{
    if (dmQeTaskManager)
        dmQeTaskManager->DeleteArticlePosts(articles);
}

void TPvJBlogTaskController::DeletePost(std::int32_t articleId, std::int32_t blogListId)
{
    if (dmQeTaskManager)
        dmQeTaskManager->DeletePost(articleId, blogListId);
}

bool TPvJBlogTaskController::FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info)
{
    // Reset first, so that without a hub the caller does not get the result of an earlier search.
    info = {};
    if (dmQeTaskManager)
        dmQeTaskManager->FindRunningPostTask(articleId, blogListId, info);
    return info.Found;
}

bool TPvJBlogTaskController::ConfirmRepublish(TPvJPublishTargetInfoArray&, TPvJPublishBlogListInfoArray&, const TPvLkArticleToPostArray&)
{
    return true;
}

bool TPvJBlogTaskController::ArticlesContainMedia(const TPvLkArticleToPostArray& articles)
{
    QList<std::int64_t> ids;
    ids.reserve(articles.size());
    for (const TPvLkArticleToPostRec& a : articles)
        ids.append(a.ArticleId);
    // One query covers all the ids. The answer stays false if the query does not set it.
    bool contains = false;
    TPvQjExecResultRec result;
    d->dbTask().Article()->ArticlesContainMedia(ids, contains, result);
    return contains;
}

void TPvJBlogTaskController::Synchronize(std::int32_t)
{
    // Taken and released at once: the call returns only after another thread holding the list lock
    // has let go. The mutex is recursive, so a caller already holding it does not block itself.
    std::lock_guard<std::recursive_mutex> g(PvLkTaskListLock());
}

IPvLkTaskList* TPvJBlogTaskController::GetTaskList() const
{
    // The controller keeps its own reference; the caller gets a plain pointer that adds none.
    return d->list.get();
}

namespace {

void ctlSetPublishStatus(IPvQjDBTask& db, std::int32_t articleId, std::uint8_t status)
{
    // Goes through the article module when it exists and writes to the database directly
    // otherwise.
    if (dmArticle) {
        dmArticle->SetPublishStatus(articleId, status);
        return;
    }
    TPvQjExecResultRec result;
    db.Article()->SetPublishStatus(articleId, status, result);
}

} // namespace

// Answers the hub through result, which stays 2 unless a listed item supplies its own byte. A
// nonzero flag takes the item off the list and sets the article's status to 2; if the key is not
// listed, both list and status stay unchanged. Flag 0 updates the item and sets status 3.
void TPvJBlogTaskController::HandleTaskStatusQuery(const TPvLkTaskKeyRec& key, std::int32_t flag, std::uint8_t& result)
{
    result = 2;
    if (OnBeginTaskUpdate)
        OnBeginTaskUpdate();
    // Created after the begin event, so each end event follows a begin that has returned.
    CtlEndUpdate end{OnEndTaskUpdate};
    if (flag != 0) {
        pv::IntfPtr<IPvLkTaskItem> item;
        d->list->FindItemByKey(key, item);
        if (item) {
            TPvLkTaskInfoBlogPostRec info;
            // The info must be read before the item is removed from the list, since the answer
            // comes from it.
            item->GetTaskInfo(info);
            result = info.ResultByte;
            d->list->RemoveItemByKey(key);
            ctlSetPublishStatus(d->dbTask(), key.ArticleId, 2);
        }
    } else {
        d->list->UpdateItem(key);
        ctlSetPublishStatus(d->dbTask(), key.ArticleId, 3);
    }
}

void TPvJBlogTaskController::HandleTaskFinishedNotice(const TPvLkTaskKeyRec& key, std::uint8_t flag)
{
    // Held to the end of the method. Locals are destroyed in reverse order, so the end event is
    // raised while the lock is still held.
    std::lock_guard<std::recursive_mutex> g(PvLkTaskListLock());
    if (OnBeginTaskUpdate)
        OnBeginTaskUpdate();
    CtlEndUpdate end{OnEndTaskUpdate};
    std::uint8_t status = 3;
    if (flag != 0) {
        d->list->RemoveItemByKey(key);
        TPvQjExecResultRec result;
        // The posts are counted afresh after the removal: two or more give status 2, one or none
        // gives 0. With flag 0 the status keeps its starting value of 3.
        status = d->dbTask().BlogPost()->LoadPosts(key.ArticleId, result).size() > 1 ? 2 : 0;
    } else {
        d->list->UpdateItem(key);
    }
    ctlSetPublishStatus(d->dbTask(), key.ArticleId, status);
}
