// The blog and rule managers' callbacks. They run on the libraries' workers: reports go to the main
// thread as messages to the hub window (the sender waits), direct events are raised here, and nothing
// thrown here ever reaches the library.
#include "task_hub/PvJQeTaskHubReport.h"
#include "task_hub/dmQeTaskManagerBlog.h"

#include "platform/Format.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDebug>
#include <exception>

namespace blogcallbacks {

// onCommentsReceived drops a report whose action code differs from this one.
constexpr std::uint8_t kActionCommentsReceived = 72;

// The counterpart of blogpart::rec. It takes an lvalue, so a temporary cannot be passed by
// mistake. The address may only go into a call that waits, because most of the records sent are
// locals or belong to the library's callback.
template <class R>
qintptr ptr(R& r)
{
    return reinterpret_cast<qintptr>(&r);
}

} // namespace blogcallbacks

// Callbacks come in two styles. Those that capture only the window send a message, and their work
// is done on the main thread. Those that capture this raise an event on the worker or call a
// member that prepares the data first. Both hold raw pointers, so a setter added here needs its
// counterpart in unsubscribeBlogManager, or the library could call into a hub that is gone.
void TdmQeTaskManagerBlogPart::subscribeBlogManager(IPvLkBlogManager& m)
{
    // The window's address is taken once, while subscribing, and copied into the lambdas. The
    // window must therefore outlive the subscription.
    TPvJQeTaskHubWindow* window = &hub().Window();
    m.SetOnErrorMessage([this](const QString& text) {
        PvJReported("OnErrorMessage", [&] { OnBlogManagerError(TdmQeTaskManager::MakeTaskErrorFromText(text)); });
    });
    m.SetOnGetPingAutoDiscoveryComplete([this](TPvLkPingAutoDiscoveryCompleteRec& done) {
        PvJReported("OnGetPingAutoDiscoveryComplete", [&] {
            // Without a subscriber the result is not built at all.
            if (!OnPingAutoDiscoveryComplete)
                return;
            TPvLkAutoDiscoverPingURLCompleteRec r;
            // Set before the outcome is looked at, so a failed or empty result can also be matched
            // to its request.
            r.TaskId = done.TaskAction.TaskID;
            // Failure is tested first, so addresses in a failed report are ignored. After a
            // success one address is enough: an empty PingUrl with a filled TrackbackUrl gives
            // kind 0, and only two empty ones give kind 2.
            if (!done.TaskAction.ExecutionStatus.Success) {
                r.Kind = 1;
            } else if (!done.PingUrl.isEmpty() || !done.TrackbackUrl.isEmpty()) {
                r.Kind = 0;
                r.PingUrl = done.PingUrl;
                r.TrackbackUrl = done.TrackbackUrl;
            } else {
                r.Kind = 2;
            }
            OnPingAutoDiscoveryComplete(r);
        });
    });
    // The library's own array goes along by address, and the callback returns after the main
    // thread has handled it, so changes made there are in place for the library.
    m.SetOnPublishPostStart([window](std::int32_t taskId, TPvLkIntegerArray& pingIds) {
        window->Send(HUB_PUBLISH_START, taskId, blogcallbacks::ptr(pingIds));
    });
    m.SetOnPublishPostComplete([this](TPvLkPublishPostCompleteRec& done) { onPublishPostComplete(done); });
    m.SetOnGetPublishPostPingList([this](bool newPost, std::int32_t articleId, TPvLkIntegerArray& pingIds, std::uint8_t kind) {
        onGetPublishPostPingList(newPost, articleId, pingIds, kind);
    });
    m.SetOnDeletePostComplete([window](TPvLkDeletePostCompleteRec& done) { window->Send(HUB_ARTICLE_DELETE, 1, blogcallbacks::ptr(done)); });
    // Shares its message with the delete completion above; wParam 0 marks lParam as a plain entry
    // id. A change without the flag sends nothing.
    m.SetOnArticleChanged([window](TPvLkArticleChangedRec& changed) {
        if (changed.Flag)
            window->Send(HUB_ARTICLE_DELETE, 0, changed.ArticleId);
    });
    m.SetOnImportStart([window] { window->Send(HUB_IMPORT_START); });
    m.SetOnImportProgress([window](std::int32_t position) { window->Send(HUB_IMPORT_PROGRESS, position); });
    m.SetOnImportComplete([window](TPvLkImportPostCompleteRec& done) { window->Send(HUB_IMPORT_COMPLETE, blogcallbacks::ptr(done)); });
    m.SetOnImportBlogBegin([window](std::int32_t count) { window->Send(HUB_IMPORT_BLOG_BEGIN, count); });
    m.SetOnPostPropertyChanged([this](TPvLkPostPropertyChangedRec& changed) { onPostPropertyChanged(changed); });
    m.SetOnImportSectionBegin([window](TPvLkImportSectionRec& section) { window->Send(HUB_IMPORT_SECTION_BEGIN, blogcallbacks::ptr(section)); });
    m.SetOnBlogListBackupComplete([window](TPvLkBlogListBackupCompleteRec& done) {
        const TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;
        // The outcome is written back into the library's record in both cases. Only a failure goes
        // on to the main thread, as a smaller record with the error already built.
        done.Handled = status.Success;
        if (status.Success)
            return;
        TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec r;
        r.Status.Kind = 1;
        r.Status.Error = TdmQeTaskManager::MakeTaskErrorFromStatus(status);
        r.BlogListId = done.BlogListId;
        window->Send(HUB_BLOG_LIST_BACKUP_FAILED, blogcallbacks::ptr(r));
    });
    m.SetOnRepublishStart([this](std::int32_t total) { PvJReported("OnRepublishStart", [&] { OnRepublishStart(total); }); });
    m.SetOnRepublishItemDone([this](std::int32_t a, std::int32_t b) { PvJReported("OnRepublishItemDone", [&] { OnRepublishItemDone(a, b); }); });
    m.SetOnCaptchaRequired([this](TPvLkCaptchaRequireRec& request) { onCaptchaRequired(request); });
    // This callback brings no task id or code, so the event's two values are filled with 0.
    m.SetOnUserInfoRejected([this] { PvJReported("OnUserInfoRejected", [&] { OnBlogUserInfoRejected(0, 0); }); });
    m.SetOnInternetUnavailable([this](std::int32_t taskId, std::int32_t code) {
        PvJReported("OnInternetUnavailable", [&] { OnBlogInternetUnavailable(taskId, code); });
    });
    m.SetOnCommentSyncComplete([window](TPvLkCommentSyncCompleteRec& done) { window->Send(HUB_COMMENT_SYNC_COMPLETE, blogcallbacks::ptr(done)); });
    m.SetOnWeblogPingComplete([window](TPvLkPingBlogCompleteRec& done) { window->Send(HUB_WEBLOG_PING_COMPLETE, blogcallbacks::ptr(done)); });
    m.SetOnPingServerComplete([window](TPvLkPingServerCompleteRec& done) { window->Send(HUB_PING_SERVER_COMPLETE, blogcallbacks::ptr(done)); });
    // Both values travel as plain numbers, so nothing has to stay alive for this message.
    m.SetOnTaskProgress([window](std::int32_t taskId, std::int32_t position) { window->Send(HUB_BLOG_TASK_PROGRESS, taskId, position); });
    m.SetOnGetTemplateComplete([window](TPvLkGetTemplateCompleteRec& done) { window->Send(HUB_GET_TEMPLATE_COMPLETE, blogcallbacks::ptr(done)); });
    m.SetOnVerificationCodeRequired([this](TPvLkBlogVerifyCodeRec& request, std::uint8_t& result) { onVerificationCodeRequired(request, result); });
    m.SetOnWebAuthComplete([window](TPvLkWebAuthCompleteRec& done) {
        TPvJQeTaskBlogAccountWebAuthCompleteInfoRec r;
        r.Status = MakeTaskStatusInfo(done.TaskAction.ExecutionStatus);
        // Tokens and the address are copied only for status kind 0. A failed sign-in thus reaches
        // the subscriber with empty texts and the error in Status. The record is a local, which is
        // enough because Send returns after it was handled.
        if (r.Status.Kind == 0) {
            r.Token = done.Token;
            r.TokenSecret = done.TokenSecret;
            r.AuthorizeUrl = done.AuthorizeUrl;
        }
        window->Send(HUB_WEB_AUTH_COMPLETE, blogcallbacks::ptr(r));
    });
    m.SetOnGetTokenComplete([window](TPvLkGetTokenCompleteRec& done) {
        TPvJQeTaskBlogAccountGetTokenCompleteInfoRec r;
        r.Status = MakeTaskStatusInfo(done.TaskAction.ExecutionStatus);
        // The same rule as for the web sign-in above, with the user name in place of the address
        // to open.
        if (r.Status.Kind == 0) {
            r.Token = done.Token;
            r.TokenSecret = done.TokenSecret;
            r.UserName = done.UserName;
        }
        window->Send(HUB_GET_TOKEN_COMPLETE, blogcallbacks::ptr(r));
    });
    m.SetOnEditCommentComplete([window](TPvLkCommentTaskCompleteRec& done) { window->Send(HUB_EDIT_COMMENT_COMPLETE, blogcallbacks::ptr(done)); });
    m.SetOnDeleteCommentComplete([window](TPvLkCommentTaskCompleteRec& done) { window->Send(HUB_DELETE_COMMENT_COMPLETE, blogcallbacks::ptr(done)); });
    m.SetOnCommentsReceived([this](TPvLkCommentsReceivedRec& received) { onCommentsReceived(received); });
}

// Clears one by one what subscribeBlogManager sets, so the two lists must stay the same. It is
// static because it needs nothing of the part, which lets the link's hook call it without
// capturing the hub.
void TdmQeTaskManagerBlogPart::unsubscribeBlogManager(IPvLkBlogManager& m)
{
    m.SetOnErrorMessage({});
    m.SetOnGetPingAutoDiscoveryComplete({});
    m.SetOnPublishPostStart({});
    m.SetOnPublishPostComplete({});
    m.SetOnGetPublishPostPingList({});
    m.SetOnDeletePostComplete({});
    m.SetOnArticleChanged({});
    m.SetOnImportStart({});
    m.SetOnImportProgress({});
    m.SetOnImportComplete({});
    m.SetOnImportBlogBegin({});
    m.SetOnPostPropertyChanged({});
    m.SetOnImportSectionBegin({});
    m.SetOnBlogListBackupComplete({});
    m.SetOnRepublishStart({});
    m.SetOnRepublishItemDone({});
    m.SetOnCaptchaRequired({});
    m.SetOnUserInfoRejected({});
    m.SetOnInternetUnavailable({});
    m.SetOnCommentSyncComplete({});
    m.SetOnWeblogPingComplete({});
    m.SetOnPingServerComplete({});
    m.SetOnTaskProgress({});
    m.SetOnGetTemplateComplete({});
    m.SetOnVerificationCodeRequired({});
    m.SetOnWebAuthComplete({});
    m.SetOnGetTokenComplete({});
    m.SetOnEditCommentComplete({});
    m.SetOnDeleteCommentComplete({});
    m.SetOnCommentsReceived({});
}

// reportBlogError runs subscribers' code, which may throw. On a worker it therefore runs inside
// PvJReported, so that the exception does not travel into the library.
void TdmQeTaskManagerBlogPart::reportBlogErrorOnWorker(const QString& text)
{
    PvJReported("reportBlogError", [&] { reportBlogError(text); });
}

void TdmQeTaskManagerBlogPart::onPublishPostComplete(TPvLkPublishPostCompleteRec& done)
{
    const std::int32_t taskId = done.TaskAction.TaskID;
    // The job type arrives in the field named Reserved.
    const std::int32_t taskType = done.TaskAction.Reserved;
    // Both numbers are needed to find the job. A report with task 0 and type 100 is logged as
    // "TaskID: 0; TaskType: 100", and no completion message is sent.
    if (taskId == 0 || taskType == 0) {
        // the job stays as it is; the library is not told
        reportBlogErrorOnWorker(PvJCalledFrom(QStringLiteral("OnPublishPostComplete"),
                                           pv::Format(QStringLiteral("TaskID: %d; TaskType: %d"), taskId, taskType)));
        return;
    }
    hub().Window().Send(HUB_PUBLISH_COMPLETE, blogcallbacks::ptr(done));
}

// Turns the library's flag and post kind into a job type, then has the main thread fill pingIds.
// The call returns with the list ready.
void TdmQeTaskManagerBlogPart::onGetPublishPostPingList(bool newPost, std::int32_t articleId, TPvLkIntegerArray& pingIds,
                                                        std::uint8_t postKind)
{
    // Job type 0 stands for "not recognised" until one of the branches sets it. Kind 0 with
    // newPost false gives 101, and kind 1 with newPost true gives 103.
    std::pair<std::uint16_t, std::int32_t> query{0, articleId};
    if (postKind == 0)
        query.first = newPost ? PvBlogJob::NewPost : PvBlogJob::EditPost;
    else if (postKind == 1)
        query.first = newPost ? PvBlogJob::NewPage : PvBlogJob::EditPage;
    // A post kind of 2 or more ends here: the error names the kind, and pingIds stays as the
    // library passed it.
    if (query.first == 0) {
        reportBlogErrorOnWorker(pv::Format(newPost ? QStringLiteral("OnGetPublishPostPingList: Unknown New Post Type found %d")
                                                   : QStringLiteral("OnGetPublishPostPingList: Unknown Edit Post Type found %d"),
                                           int(postKind)));
        return;
    }
    // the job list is the main thread's
    hub().Window().Send(HUB_PING_LIST_QUERY, blogcallbacks::ptr(query), blogcallbacks::ptr(pingIds));
}

void TdmQeTaskManagerBlogPart::onPostPropertyChanged(TPvLkPostPropertyChangedRec& changed)
{
    PvJReported("OnPostPropertyChanged", [&] {
        // For the other kinds just the kind is forwarded, with a null record, and the database is
        // not read.
        if (changed.Kind != 0) {
            hub().Window().Send(HUB_POST_PROPERTY_CHANGED, changed.Kind, 0);
            return;
        }
        // Starts with the three ids the library reported. They are what the main thread gets when
        // the stored row cannot be used.
        TPvQjDBBlogPostRec post;
        post.Id = changed.PostRowId;
        post.ArticleId = changed.ArticleId;
        post.BlogListId = changed.BlogListId;
        // The row is read on this worker through the database task of the calling thread, so the
        // main thread receives it ready loaded.
        if (const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask()) {
            TPvQjExecResultRec r;
            TPvQjDBBlogPostRec stored;
            // The stored row replaces the ids only if the load returned true, the result is not
            // marked failed and the row belongs to the reported blog list. If row 5 is reported
            // for list 2 but is stored under list 3, the reported ids are sent.
            if (db->BlogPost()->LoadPost(changed.PostRowId, stored, r) && !r.Failed && stored.BlogListId == changed.BlogListId)
                post = stored;
        }
        hub().Window().Send(HUB_POST_PROPERTY_CHANGED, 0, blogcallbacks::ptr(post));
    });
}

void TdmQeTaskManagerBlogPart::onCommentsReceived(TPvLkCommentsReceivedRec& received)
{
    const TPvLkTaskActionRec& action = received.TaskAction;
    // Another action, a failed task or an empty list ends here without a message, so the main
    // thread is not woken for nothing.
    if (action.ActionCode != blogcallbacks::kActionCommentsReceived || !action.ExecutionStatus.Success || received.Comments.isEmpty())
        return;
    TPvJPostCommentGroupRec group;
    group.BlogListId = received.BlogListId;
    group.ArticleId = received.ArticleId;
    // Sorts copies of the comments by status and keeps their order within each list. Statuses 1,
    // 3, 1 and 7 give two approved and one spam comment, and the last is left out. The group is
    // sent even if every comment was left out, so its lists may all be empty.
    for (const TPvLkBlogCommentRec& c : received.Comments) {
        switch (c.Status) {
        case 1:
            group.Approved.append(c);
            break;
        case 2:
            group.Pending.append(c);
            break;
        case 3:
            group.Spam.append(c);
            break;
        case 4:
            group.Trash.append(c);
            break;
        default:
            break;
        }
    }
    // alerts and the views are the main thread's: one send carries the whole frame
    hub().Window().Send(HUB_COMMENTS_RECEIVED, blogcallbacks::ptr(group));
}

// Asks the user for a code on behalf of the library. The worker stays in this call until
// hub().VerificationCodeRequired returns, and the answer goes back through request.Answer and
// result.
void TdmQeTaskManagerBlogPart::onVerificationCodeRequired(TPvLkBlogVerifyCodeRec& request, std::uint8_t& result)
{
    // whatever fails here answers the library "cancelled"
    result = PvBlogVerifyAnswer::Cancel;
    request.Answer.clear();
    PvJReported("OnVerificationCodeRequired", [&] {
        TPvJQeTaskVerifyCodeAsk ask;
        ask.TaskAction = request.TaskAction;
        ask.AccountId = request.BlogListId;
        ask.CodeKind = request.CodeKind;
        ask.Picture = request.Picture;
        if (request.BlogListId != 0) {
            // the dialog names the blog the code is for
            TPvJQeTaskBlogListQueryRec blogList;
            // The name is only an extra. If the message was not delivered or the list was not
            // found, both texts stay empty and the question is still asked. The query goes through
            // the window because the host is called on the main thread.
            if (hub().Window().Send(HUB_BLOG_LIST_QUERY, request.BlogListId, blogcallbacks::ptr(blogList)) && blogList.Found) {
                ask.TargetName = blogList.Name;
                ask.TargetAddress = blogList.Address;
            }
        }
        const std::uint8_t answer = hub().VerificationCodeRequired(ask);
        // With Later, text already typed is dropped, so the library gets an empty answer. With the
        // other answers the text is passed on as it stands.
        request.Answer = answer == PvBlogVerifyAnswer::Later ? QString() : ask.Answer;
        // Written last, so an exception anywhere above leaves the preset Cancel in force.
        result = answer;
    });
}

// Unlike the verification code, there is no record in between: the hub works on the library's
// request itself, so it has to clear Cancelled for an answer to count.
void TdmQeTaskManagerBlogPart::onCaptchaRequired(TPvLkCaptchaRequireRec& request)
{
    // whatever fails here answers the library "cancelled"
    request.Cancelled = true;
    request.CaptchaAnswer.clear();
    PvJReported("OnCaptchaRequired", [&] { hub().CaptchaRequired(request); });
}

// Nothing here goes through the hub window: each callback raises its event directly on the rule
// manager's worker, so a subscriber that touches forms must post to itself. Each lambda captures
// this, which is why ReleaseBlogServices has to clear them before the part goes away.
void TdmQeTaskManagerBlogPart::subscribeRuleManager(IPvLkRuleManager& m)
{
    m.SetOnAutoDiscoveryStart([this](TPvLkRuleTaskValueRec& r) {
        PvJReported("OnAutoDiscoveryStart", [&] { OnAutoDiscoveryStart(r.TaskId, r.Value); });
    });
    m.SetOnRSDComplete([this](TPvLkRSDCompleteRec& done) {
        PvJReported("OnRSDComplete", [&] {
            if (!OnRSDComplete)
                return;
            TPvLkQeTaskRSDCompleteRec r;
            r.Status = MakeTaskStatusInfo(done.Status, false);
            // The discovery's findings are copied only for status kind 0. Otherwise the subscriber
            // gets the defaults, with DiscoveryKind 2, host 0 and an empty list of interfaces, and
            // has to look at Status first.
            if (r.Status.Kind == 0) {
                r.DiscoveryKind = done.Kind;
                r.HostId = done.HostId;
                r.ApiType = done.ApiType;
                r.HomeUrl = done.HomeUrl;
                r.EngineName = done.EngineName;
                r.ApiUrl = done.ApiUrl;
                r.Apis = done.Apis;
            }
            OnRSDComplete(r);
        });
    });
    m.SetOnAutomatedTestStart([this](TPvLkRuleTaskValueRec& r) { PvJReported("OnAutomatedTestStart", [&] { OnAutomatedTestStart(r); }); });
    // Only the value is passed on; the task id is dropped because the event has a single
    // parameter.
    m.SetOnAutomatedTestProgress([this](TPvLkRuleTaskValueRec& r) {
        PvJReported("OnAutomatedTestProgress", [&] { OnAutomatedTestProgress(r.Value); });
    });
    m.SetOnAutomatedTestResult([this](TPvLkRuleTaskValueRec& r) { PvJReported("OnAutomatedTestResult", [&] { OnAutomatedTestResult(r); }); });
    m.SetOnApiTestStart([this](TPvLkRuleTaskValueRec& r) { PvJReported("OnApiTestStart", [&] { OnApiTestStart(r.TaskId, r.Value); }); });
    m.SetOnApiLinkValidated([this](TPvLkAPILinkValidationRec& r) { PvJReported("OnApiLinkValidated", [&] { OnApiLinkValidated(r); }); });
    m.SetOnAutomatedTestComplete([this](TPvLkAutomatedTestCompleteRec& r) {
        PvJReported("OnAutomatedTestComplete", [&] { OnAutomatedTestComplete(r); });
    });
    m.SetOnCustomHostSaved([this](TPvLkCustomHostSavedRec& done) {
        PvJReported("OnCustomHostSaved", [&] {
            if (!OnCustomHostSaved)
                return;
            TPvLkQeTaskCustomHostSaveResultRec r;
            // The host id is copied whatever the outcome, so a subscriber must check Status before
            // it relies on the id.
            r.HostId = done.HostId;
            r.Status = MakeTaskStatusInfo(done.Status, false);
            OnCustomHostSaved(r);
        });
    });
    m.SetOnTaskError([this](TPvLkTaskErrorRec& r) {
        PvJReported("OnTaskError", [&] {
            // Only these three kinds are raised as errors. A report of another kind, such as 5, is
            // dropped here without an event or a log line.
            if (r.Kind == 1 || r.Kind == 11 || r.Kind == 13)
                OnRuleTaskError(TdmQeTaskManager::MakeTaskErrorFromStatus(r.Status));
        });
    });
    m.SetOnHomepageUnreachable([this](TPvLkRuleTaskValueRec& r) {
        PvJReported("OnHomepageUnreachable", [&] { OnBlogHomepageUnreachable(r.TaskId, r.Value); });
    });
    // This and the next callback have events of their own, apart from the blog manager's events of
    // the same meaning, so a form can tell which service reported. Here the task id and value are
    // real, not zeros.
    m.SetOnUserInfoRejected([this](TPvLkRuleTaskValueRec& r) { PvJReported("OnUserInfoRejected", [&] { OnRuleUserInfoRejected(r.TaskId, r.Value); }); });
    m.SetOnInternetUnavailable([this](TPvLkRuleTaskValueRec& r) {
        PvJReported("OnInternetUnavailable", [&] { OnRuleInternetUnavailable(r.TaskId, r.Value); });
    });
    m.SetOnApiLinkInvalid([this](TPvLkRuleTaskValueRec& r) { PvJReported("OnApiLinkInvalid", [&] { OnApiLinkInvalid(r.TaskId, r.Value); }); });
}

// Must clear exactly what subscribeRuleManager sets. ReleaseBlogServices calls it after
// BeforeDestroy and before it drops the reference, while the manager is still there to take the
// calls.
void TdmQeTaskManagerBlogPart::unsubscribeRuleManager(IPvLkRuleManager& m)
{
    m.SetOnAutoDiscoveryStart({});
    m.SetOnRSDComplete({});
    m.SetOnAutomatedTestStart({});
    m.SetOnAutomatedTestProgress({});
    m.SetOnAutomatedTestResult({});
    m.SetOnApiTestStart({});
    m.SetOnApiLinkValidated({});
    m.SetOnAutomatedTestComplete({});
    m.SetOnCustomHostSaved({});
    m.SetOnTaskError({});
    m.SetOnHomepageUnreachable({});
    m.SetOnUserInfoRejected({});
    m.SetOnInternetUnavailable({});
    m.SetOnApiLinkInvalid({});
}
