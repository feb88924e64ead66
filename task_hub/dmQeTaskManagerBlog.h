#pragma once
// The hub's blog part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills).
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkRuleManagerIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/PvQjDataClasses.h"
#include "task_hub/PvJQeTaskError.h"
#include "task_hub/PvJQeTaskHubEvent.h"
#include "task_hub/PvLkPublishBlogComplete.h"

#include <QList>
#include <QString>
#include <cstdint>

class TdmQeTaskManager;
class TPvJQeTaskHubWindow;
struct TPvQjAlertInfoRec;

// Job types and statuses the blog completions move.
namespace PvBlogJob {
inline constexpr std::uint16_t NewPost = 100;
inline constexpr std::uint16_t EditPost = 101;
inline constexpr std::uint16_t DeletePost = 102;
inline constexpr std::uint16_t NewPage = 103;
inline constexpr std::uint16_t EditPage = 104;
inline constexpr std::uint16_t DeletePage = 105;
inline constexpr std::uint16_t ApproveComment = 106;
inline constexpr std::uint16_t UnapproveComment = 107;
inline constexpr std::uint16_t SpamComment = 108;
inline constexpr std::uint16_t DeleteComment = 110;

inline constexpr std::uint8_t InProgress = 1;
inline constexpr std::uint8_t Failed = 2;
inline constexpr std::uint8_t Succeeded = 3;
inline constexpr std::uint8_t Aborted = 6;
inline constexpr std::uint8_t PingInProgress = 8;
inline constexpr std::uint8_t PingCompleted = 9;
} // namespace PvBlogJob

// The blog account of a key (3461): its name and the picture index its alerts show.
struct TPvJQeTaskBlogAccountQueryRec {
    bool Found = false;
    std::int32_t Id = 0;
    QString Name;
    std::int32_t ImageIndex = -1;
};

// A blog list (3462); empty when not found.
struct TPvJQeTaskBlogListQueryRec {
    bool Found = false;
    std::int32_t Id = 0;
    QString Name;
    QString Address; // the blog's own address
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
};

// New comments of one blog list, sorted by their status.
struct TPvJPostCommentGroupRec {
    std::int32_t BlogListId = 0;
    std::int32_t ArticleId = 0;
    QList<TPvLkBlogCommentRec> Approved;
    QList<TPvLkBlogCommentRec> Pending;
    QList<TPvLkBlogCommentRec> Spam;
    QList<TPvLkBlogCommentRec> Trash;
};

struct TPvLkAutoDiscoverPingURLCompleteRec {
    std::uint8_t Kind = 2; // 0 found, 1 failed, 2 nothing found
    QString PingUrl;
    QString TrackbackUrl;
    // The request's id as GetPingAutoDiscovery returned it: a form tells its own result apart.
    std::int32_t TaskId = 0;
};

struct TPvLkQeTaskRSDCompleteRec {
    TPvJTaskStatusInfoRec Status;
    std::uint8_t DiscoveryKind = 2;
    std::int32_t HostId = 0;
    std::int32_t ApiType = 0;
    QString HomeUrl;
    QString EngineName;
    QString ApiUrl;
    TPvLkBlogApiArray Apis;
};

struct TPvLkQeTaskCustomHostSaveResultRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t HostId = 0;
};

struct TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t BlogListId = 0;
};

struct TPvJQeTaskBlogAccountWebAuthCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    QString Token;
    QString TokenSecret;
    QString AuthorizeUrl;
};

struct TPvJQeTaskBlogAccountGetTokenCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    QString Token;
    QString TokenSecret;
    QString UserName;
};

struct TPvLkQeTaskGetTemplateResultRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t BlogListId = 0;
    QString TemplateFile;
    QString Notice;
    bool TestPostDeleted = false; // the library's flag inverted
};

// What the blog completions reach above the hub; defaults do nothing. Called on the main thread.
class IPvJQeTaskBlogHost {
public:
    virtual ~IPvJQeTaskBlogHost() = default;
    // The entry's publish state: 0 not published, 2 published, 3 failed, 4 update aborted.
    virtual void SetArticlePublishStatus(std::int32_t articleId, std::uint8_t status) { Q_UNUSED(articleId) Q_UNUSED(status) }
    // The blog service is done with an entry whose posts were all deleted for its removal.
    virtual void DeleteArticle(std::int32_t articleId) { Q_UNUSED(articleId) }
    virtual QString GetBlogListName(std::int32_t blogListId) { Q_UNUSED(blogListId) return {}; }
    virtual void GetBlogListInfo(std::int32_t blogListId, TPvJQeTaskBlogListQueryRec& info) { Q_UNUSED(blogListId) Q_UNUSED(info) }
    virtual void GetBlogAccountInfo(std::int32_t accountKey, TPvJQeTaskBlogAccountQueryRec& info) { Q_UNUSED(accountKey) Q_UNUSED(info) }
    // Reloads of the library's trees after a publish or an import.
    virtual void LoadBlogCategories() {}
    virtual void LoadArticleTags() {}
    virtual void LoadArticleCategories() {}
    // Comments of the blog-post data.
    virtual void RefreshCommentStatistic(std::int32_t blogListId) { Q_UNUSED(blogListId) }
    virtual void SetCommentStatus(std::int32_t commentId, std::uint8_t changeKind) { Q_UNUSED(commentId) Q_UNUSED(changeKind) }
    virtual void CommentDeleted(std::int32_t commentId) { Q_UNUSED(commentId) }
    // A comment job's state: 60/61 approve done/failed, 70/71, 50/51 spam, 90/91 deletion, 0 none.
    virtual void NotifyCommentTaskStatus(std::int32_t commentId, std::uint8_t state) { Q_UNUSED(commentId) Q_UNUSED(state) }
    // New comments arrived; the comment view of that blog list, when shown, is refreshed.
    virtual void NotifyCommentCountsAdded(const TPvJPostCommentGroupRec& comments) { Q_UNUSED(comments) }
    virtual void RefreshCommentView(std::int32_t blogListId) { Q_UNUSED(blogListId) }
    // A post row the blog service stored (imported or overwritten).
    virtual void NotifyPostPropertyChanged(const TPvQjDBBlogPostRec& post) { Q_UNUSED(post) }
    // Closes the entry's open editor without saving (its posts are about to be deleted).
    virtual void CloseArticleEditor(std::int32_t articleId) { Q_UNUSED(articleId) }
    // The blog service's view of the program's entries (the article interface it reads posts through).
    virtual pv::IntfPtr<IPvLkBlogArticleSource> ArticleSource() { return {}; }
};

class TdmQeTaskManagerBlogPart {
public:
    // The host is set after creation; setting it hands its article source to the blog service.
    void SetBlogHost(IPvJQeTaskBlogHost* host);
    // Hands the host's article interface to the blog manager bound before or after.
    void SetArticleManagerValue();

    // Raised on the service's worker (subscribers post to themselves).
    TPvJHubEvent<const TPvLkAutoDiscoverPingURLCompleteRec&> OnPingAutoDiscoveryComplete;
    TPvJHubEvent<std::int32_t, std::int32_t> OnRuleInternetUnavailable;
    TPvJHubEvent<std::int32_t, std::int32_t> OnRuleUserInfoRejected;
    TPvJHubEvent<std::int32_t, std::int32_t> OnBlogInternetUnavailable;
    TPvJHubEvent<std::int32_t, std::int32_t> OnBlogUserInfoRejected;
    TPvJHubEvent<std::int32_t, std::int32_t> OnApiLinkInvalid;
    TPvJHubEvent<std::int32_t, std::int32_t> OnBlogHomepageUnreachable;
    TPvJHubEvent<const pv::IntfPtr<IPvJQeTaskError>&> OnBlogManagerError;
    TPvJHubEvent<const pv::IntfPtr<IPvJQeTaskError>&> OnRuleTaskError;
    TPvJHubEvent<std::int32_t, std::int32_t> OnAutoDiscoveryStart;
    TPvJHubEvent<const TPvLkQeTaskRSDCompleteRec&> OnRSDComplete;
    TPvJHubEvent<std::int32_t, std::int32_t> OnApiTestStart;
    TPvJHubEvent<const TPvLkAPILinkValidationRec&> OnApiLinkValidated;
    TPvJHubEvent<const TPvLkAutomatedTestCompleteRec&> OnAutomatedTestComplete;
    TPvJHubEvent<const TPvLkRuleTaskValueRec&> OnAutomatedTestStart;
    TPvJHubEvent<std::int32_t> OnAutomatedTestProgress;
    TPvJHubEvent<const TPvLkRuleTaskValueRec&> OnAutomatedTestResult;
    TPvJHubEvent<const TPvLkQeTaskCustomHostSaveResultRec&> OnCustomHostSaved;
    TPvJHubEvent<std::int32_t> OnRepublishStart;
    TPvJHubEvent<std::int32_t, std::int32_t> OnRepublishItemDone;

    // Raised on the main thread by the messages' handlers.
    TPvJHubEvent<> OnImportStart;
    TPvJHubEvent<std::int32_t> OnImportProgress;
    TPvJHubEvent<std::int32_t> OnImportBlogBegin;
    TPvJHubEvent<std::int32_t, std::uint8_t> OnImportSectionBegin; // blog list, kind (0 posts, 1 pages, 2 comments)
    TPvJHubEvent<> OnImportItemDone;
    TPvJHubEvent<const TPvLkImportPostCompleteRec&> OnImportComplete;
    TPvJHubEvent<const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec&> OnBlogListBackupFailed;
    TPvJHubEvent<std::int32_t, std::int32_t> OnCommentSyncComplete; // entry, new comments
    TPvJHubEvent<const TPvJQeTaskBlogAccountWebAuthCompleteInfoRec&> OnWebAuthComplete;
    TPvJHubEvent<const TPvJQeTaskBlogAccountGetTokenCompleteInfoRec&> OnGetTokenComplete;
    TPvJHubEvent<std::int32_t, std::int32_t> OnBlogTaskProgress; // task id, position
    TPvJHubEvent<const TPvLkQeTaskGetTemplateResultRec&> OnGetTemplateComplete;

    // The queries a worker sends (main thread).
    void GetBlogAccountInfo(std::int32_t accountKey, TPvJQeTaskBlogAccountQueryRec& info);
    void GetBlogListInfo(std::int32_t blogListId, TPvJQeTaskBlogListQueryRec& info);
    QString GetBlogListName(std::int32_t blogListId);

protected:
    TdmQeTaskManagerBlogPart() = default;
    ~TdmQeTaskManagerBlogPart() = default;
    // Binds the part's services and registers their callbacks (creation).
    void BindBlogServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleaseBlogServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddBlogMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskBlogHost& BlogHost();

private:
    TdmQeTaskManager& hub();

    // Callbacks (dmQeTaskManagerBlogCallbacks.cpp): registered on every blog manager the hub binds.
    void subscribeBlogManager(IPvLkBlogManager& manager);
    static void unsubscribeBlogManager(IPvLkBlogManager& manager);
    void subscribeRuleManager(IPvLkRuleManager& manager);
    static void unsubscribeRuleManager(IPvLkRuleManager& manager);
    void onPublishPostComplete(TPvLkPublishPostCompleteRec& done);
    void onGetPublishPostPingList(bool newPost, std::int32_t articleId, TPvLkIntegerArray& pingIds, std::uint8_t postKind);
    void onCommentsReceived(TPvLkCommentsReceivedRec& received);
    void onPostPropertyChanged(TPvLkPostPropertyChangedRec& changed);
    void onVerificationCodeRequired(TPvLkBlogVerifyCodeRec& request, std::uint8_t& result);
    void onCaptchaRequired(TPvLkCaptchaRequireRec& request);
    // A failure the library must not see: to OnBlogManagerError and the log.
    void reportBlogError(const QString& text);
    void reportBlogErrorOnWorker(const QString& text);

    // Job completions (dmQeTaskManagerBlogPublish.cpp), main thread.
    void DoPublishPostStart(std::int32_t taskId, TPvLkIntegerArray& pingIds);
    void DoPublishPostComplete(const TPvLkPublishPostCompleteRec& done);
    void DoWeblogPingComplete(const TPvLkPingBlogCompleteRec& done);
    void DoPingServerComplete(const TPvLkPingServerCompleteRec& done);
    void DoDeletePostComplete(const TPvLkDeletePostCompleteRec& done);
    void DoEditCommentStatusComplete(const TPvLkCommentTaskCompleteRec& done);
    void DoDeleteCommentComplete(const TPvLkCommentTaskCompleteRec& done);
    void commentJobComplete(const TPvLkCommentTaskCompleteRec& done, std::uint16_t jobType, std::uint8_t doneState,
                            std::uint8_t failedState, const char* context);
    void getPingList(std::uint16_t jobType, std::int32_t articleId, TPvLkIntegerArray& pingIds);
    void broadcast(int msg, qintptr wParam, qintptr lParam);
    void showAlert(const TPvQjAlertInfoRec& alert);

    // Comments, import and account results (dmQeTaskManagerBlogResults.cpp), main thread.
    void DoCommentsReceived(const TPvJPostCommentGroupRec& comments);
    void DoImportComplete(const TPvLkImportPostCompleteRec& done);
    void DoPostPropertyChanged(std::uint8_t kind, const TPvQjDBBlogPostRec* post);

    IPvJQeTaskBlogHost* m_blogHost = nullptr;
    pv::IntfPtr<IPvLkRuleManager> m_rules; // whose callbacks the part registered
};
