/*
 * Turns blog requests (publishing, deleting, importing, comments, sign-in) into jobs and reports
 * their outcome through handlers the owner installs. Work goes to start as a function taking a
 * Job, and the private run methods have the shape such a function calls: a Job plus the request
 * record. Results come back through deliver, which copies the handler under m_lock and calls it
 * with the lock released. The same mutex guards the settings, the job list and the planning state.
 * Handlers belong in place before the first request, because a report whose slot is empty is
 * dropped silently.
 */
#pragma once
// The blog manager of PvBlogService over the XML-RPC blog interfaces.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "web_service_base/PvRpcCaller.h"

#include <QHash>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Forward declarations are enough here because these types appear just as references or return
// types of declared functions. A source file that defines or calls those functions needs the full
// definitions.
struct TPvLkBlogEndpointRec;
struct TPvLkBlogOutgoingPostRec;
class TPvLkBlogProtocol;
class EPvBlogCallError;
class TPvLkCommunityClient;

class TPvLkBlogManager final : public pv::InterfacedObject<IPvLkBlogManager> {
public:
    // Constructor and destructor must be defined where Job is complete: both can destroy m_jobs,
    // and unique_ptr cannot delete an incomplete type.
    TPvLkBlogManager();
    // Threads that use this object have to be finished before the destructor body ends. Members
    // die in reverse order of declaration, so the event slots and m_planChanged go before m_jobs
    // and m_planner, and destroying a std::thread that is still joinable terminates the process.
    ~TPvLkBlogManager() override;

    void SetOnErrorMessage(const TPvLkBlogErrorEvent& handler) override;
    void SetOnPublishPostStart(const TPvLkPublishStartEvent& handler) override;
    void SetOnPublishPostComplete(const TPvLkPublishCompleteEvent& handler) override;
    void SetOnDeletePostComplete(const TPvLkDeletePostCompleteEvent& handler) override;
    void SetOnGetBlogListsComplete(const TPvLkGetBlogListsCompleteEvent& handler) override;
    void SetOnCommentsReceived(const TPvLkCommentsReceivedEvent& handler) override;
    void SetOnCommentSyncComplete(const TPvLkCommentSyncCompleteEvent& handler) override;
    void SetOnUserInfoRejected(const TPvLkBlogNotifyEvent& handler) override;
    void SetOnTaskProgress(const TPvLkBlogProgressEvent& handler) override;
    void SetOnWeblogPingComplete(const TPvLkWeblogPingCompleteEvent& handler) override;
    void SetOnPingServerComplete(const TPvLkPingServerCompleteEvent& handler) override;
    void SetOnGetPingAutoDiscoveryComplete(const TPvLkPingAutoDiscoveryEvent& handler) override;
    void SetOnGetTemplateComplete(const TPvLkGetTemplateCompleteEvent& handler) override;
    void SetOnEditCommentComplete(const TPvLkCommentTaskCompleteEvent& handler) override;
    void SetOnDeleteCommentComplete(const TPvLkCommentTaskCompleteEvent& handler) override;
    void SetOnImportStart(const TPvLkBlogNotifyEvent& handler) override;
    void SetOnImportProgress(const TPvLkImportCountEvent& handler) override;
    void SetOnImportBlogBegin(const TPvLkImportCountEvent& handler) override;
    void SetOnImportSectionBegin(const TPvLkImportSectionEvent& handler) override;
    void SetOnPostPropertyChanged(const TPvLkPostPropertyChangedEvent& handler) override;
    void SetOnImportComplete(const TPvLkImportCompleteEvent& handler) override;

    void SetUseTimeZone(bool value) override;
    void SetDatabaseToken(const TPvQjDBAuthenticateToken& token, const QString& passkey) override;
    void SetArticleManagerValue(const pv::IntfPtr<IPvLkBlogArticleSource>& source) override;
    void SetOptions(std::uint8_t options) override;
    void SetPlanningActive(bool active, std::int32_t seconds) override;
    void AddPlanningTask(const TPvLkPlanningTaskInfoRec& tasks) override;
    void RemovePlanningTask(std::int32_t accountId) override;
    void SetCAFile(const QString& fileName) override;
    void SetTimeouts(std::int32_t connectMs, std::int32_t readMs) override;
    void SetGoogleLoginURL(const QString& url) override;
    void BeforeDestroy() override;

    std::int32_t PublishPost(const TPvLkPublishPostRec& request) override;
    std::int32_t DeletePost(const TPvLkDeletePostRec& request) override;
    TPvLkDeletePostTaskArray GetArticlesDeleteTasks(const TPvLkIntegerArray& articleIds) override;
    std::int32_t GetComments(const TPvLkGetCommentRec& request) override;
    std::int32_t GetBlogLists(const TPvLkGetBlogListsRec& request) override;
    std::int32_t ImportPost(const TPvLkImportPostRec& request) override;
    std::int32_t GetPingAutoDiscovery(const TPvCLkGetPingAutoDiscoveryRec& request) override;
    std::int32_t GetTemplate(const TPvLkGetTemplateRec& request) override;
    std::int32_t EditComment(const TPvJEditCommentInfoRec& request) override;
    std::int32_t DeleteComment(const TPvJDeleteCommentInfoRec& request) override;
    void FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info) override;
    void CancelTask(std::int32_t taskId, std::int32_t flags) override;
    void CancelPostTask(std::int32_t articleId, std::int32_t blogListId) override;

    void SetOnGetUserInfoComplete(const TPvLkGetUserInfoCompleteEvent& handler) override;
    void SetOnSignUpComplete(const TPvLkSignUpCompleteEvent& handler) override;
    void SetOnCreateBlogComplete(const TPvLkCreateBlogCompleteEvent& handler) override;
    void SetOnAlert(const TPvLkAlertEvent& handler) override;
    void SetCommunityAddress(const QString& address) override;
    std::int32_t GetUserInfo(const TPvLkGetUserinfoRec& request) override;
    std::int32_t SignUp(const TPvJSignUpRec& request) override;
    std::int32_t CreateBlog(const TPvJCreateBlogRec& request) override;

    void SetOnWebAuthComplete(const TPvLkWebAuthCompleteEvent& handler) override;
    void SetOnGetTokenComplete(const TPvLkGetTokenCompleteEvent& handler) override;
    void SetSettingsFile(const QString& fileName) override;
    void SetWebLoginTimeout(std::int32_t ms) override;
    void SetLinkOpener(const std::function<bool(const QString& address)>& opener) override;
    std::int32_t PrepareLogin(const TPvJBMPrepareLoginRec& request) override;
    std::int32_t Login(const TPvJBMLoginRec& request) override;

    void SetOnVerificationCodeRequired(const TPvLkVerificationCodeRequiredEvent& handler) override;
    void SetOnVerificationCodeChecked(const TPvLkVerificationCheckedEvent& handler) override;
    void SetVerificationTimeout(std::int32_t ms) override;
    bool AnswerVerificationCode(const TPvJVerifyCodeReturnInfoRec& answer) override;

    void SetOnCaptchaRequired(const TPvLkCaptchaRequiredEvent& handler) override;
    void SetOnBlogListBackupComplete(const TPvLkBlogListBackupCompleteEvent& handler) override;
    void SetOnRepublishStart(const TPvLkImportCountEvent& handler) override;
    void SetOnRepublishItemDone(const TPvLkBlogTaskValueEvent& handler) override;
    void SetOnArticleChanged(const TPvLkArticleChangedEvent& handler) override;
    void SetOnGetPublishPostPingList(const TPvLkPublishPostPingListEvent& handler) override;
    void SetOnInternetUnavailable(const TPvLkBlogTaskValueEvent& handler) override;
    void SetNetworkProbe(const std::function<bool()>& probe) override;

private:
    // Defined out of sight of users of this header. m_jobs owns the jobs through unique_ptr, so
    // the Job& passed around stays valid while other jobs are added or removed, until its own
    // entry is erased.
    struct Job;
    struct BoundCaller;
    friend struct BoundCaller;

    // Replaces a handler under the lock that handlerOf reads with, so a thread about to report
    // gets either the old handler or the new one, not a half-assigned mix.
    template <class H>
    void setHandler(H& slot, const H& handler)
    {
        std::lock_guard<std::mutex> g(m_lock);
        slot = handler;
    }
    // Returns a copy, not a reference, because the slot may be replaced as soon as the lock is
    // released. m_lock is not recursive, so the caller must not hold it.
    template <class H>
    H handlerOf(H& slot)
    {
        std::lock_guard<std::mutex> g(m_lock);
        // While reports are dropped an empty handler comes back even if the slot is set, which
        // lets callers treat "silenced" and "not installed" alike.
        return m_dropReports ? H() : slot;
    }
    // A handler that raises is reported through the error event; the request still ends.
    template <class H, class R>
    void deliver(H& slot, R& record)
    {
        // The call below runs on this copy with m_lock free, so a handler may call back into
        // methods that take the lock without deadlocking. The price is that a handler replaced
        // meanwhile can still be called once more after the replacement.
        H handler = handlerOf(slot);
        if (!handler)
            return;
        try {
            // The record is passed as a modifiable object, so a handler type that takes a
            // reference can write an answer into it for the caller to read after deliver returns.
            handler(record);
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        } catch (...) {
            // Catches what does not derive from std::exception. Without it such an object would
            // unwind through the running job, and an exception that leaves a thread's function
            // terminates the process.
            reportError(QStringLiteral("A blog event handler failed."));
        }
    }

    // The run methods take their request by reference, so work that outlives the public call must
    // own a copy of the record, not refer to the caller's. std::function also requires everything
    // captured to be copyable.
    std::int32_t start(std::function<void(Job&)> work, const TPvJPostBlogListInfoArray& pending, const QList<std::int32_t>& pendingArticles);
    void stopAll(std::chrono::milliseconds wait);
    void cancelJob(Job& job);
    // The status a failed call leaves; a cancelled job or post always ends aborted.
    void failed(Job& job, TPvLkExecutionStatusRec& status, const EPvBlogCallError& e, bool postCancelled);
    // Asked per task id, apart from the job's own cancellation, so one post can be given up
    // without ending the others in the same job.
    bool isPostCancelled(Job& job, std::int32_t taskId);
    void reportError(const QString& text);
    void progress(std::int32_t taskId, std::int32_t position);
    void notify(TPvLkBlogNotifyEvent& slot);
    // The passkey comes back through the parameter. Later steps receive the store and this passkey
    // as arguments and so need not read m_token and m_passkey, which another thread may change
    // under m_lock.
    pv::IntfPtr<IPvQjDBTask> openStore(QString& passkey);
    // Static, so it works purely from its arguments and needs no lock of the manager. name is
    // optional and null by default; it must be checked before being written.
    static TPvLkBlogEndpointRec endpointOf(IPvQjDBTask& db, const QString& passkey, std::int32_t blogListId, QString* name = nullptr);

    void runPublish(Job& job, const TPvLkPublishPostRec& request);
    // Besides the completion record it hands back pingContent and blogName, which have the types
    // sendPings and pingServers take as input. The pings therefore depend on a publish having
    // filled them first.
    void publishOne(Job& job, TPvRpcCaller& caller, IPvQjDBTask& db, const QString& passkey, const TPvLkPublishPostTaskRec& task,
                    const TPvJPostBlogListInfoRec& target, TPvLkPublishPostCompleteRec& done, TPvLkBlogPostContentRec& pingContent,
                    QString& blogName);
    // The server id of the post an earlier attempt of this row made while its answer was lost (the
    // attempt's state holds the blog's clock at it); empty when the blog shows none.
    static QString earlierAttempt(IPvQjDBTask& db, const QString& passkey, TPvLkBlogProtocol& api, const TPvLkBlogEndpointRec& endpoint,
                                  const TPvLkBlogPostStateRec& state, const TPvLkBlogOutgoingPostRec& post);
    void runDelete(Job& job, const TPvLkDeletePostRec& request);
    void runComments(Job& job, const TPvLkGetCommentRec& request);
    void runBlogLists(Job& job, const TPvLkGetBlogListsRec& request);
    void runImport(Job& job, const TPvLkImportPostRec& request);
    void plan();
    // One comment moderation call (kind 0 deletes) and its completion.
    std::int32_t moderate(const TPvLkTaskActionRec& action, std::uint8_t kind, std::int32_t commentId, std::int32_t blogListId,
                          const QString& serverCommentId, TPvLkCommentTaskCompleteEvent& slot);
    // The completion record belongs to the caller and is filled in place, so whatever was already
    // written survives if the method leaves by an exception.
    void runTemplate(Job& job, const TPvLkGetTemplateRec& request, TPvLkGetTemplateCompleteRec& done);
    void runPlannedSync(Job& job, std::int32_t accountId);
    // A page of another site (http or https, size-capped); raises EPvBlogCallError.
    QByteArray fetchPage(Job& job, const QString& url, QString* pingbackHeader = nullptr);
    // The pingback and trackback addresses a page names.
    void discoverPings(Job& job, const QString& url, QString& pingUrl, QString& trackbackUrl);
    // content and blogName are read-only here; the outcome goes into done, which the caller owns.
    void sendPings(Job& job, TPvRpcCaller& caller, const TPvLkBlogPostContentRec& content, const QString& permalink,
                   const QString& blogName, TPvLkPingBlogCompleteRec& done);
    // Tells each ping service of the published post; one completion per service.
    void pingServers(Job& job, TPvRpcCaller& caller, const TPvLkPingServerArray& servers, const TPvLkPingServerCompleteRec& post,
                     const QString& blogName, const QString& blogUrl, const QString& permalink);
    // False when the comment is stored already.
    bool storeComment(IPvQjDBTask& db, std::int32_t blogListId, std::int64_t postRowId, const TPvLkBlogCommentRec& comment);
    void importSection(Job& job, TPvRpcCaller& caller, IPvQjDBTask& db, const QString& passkey, const TPvLkImportPostRec& request,
                       std::int32_t blogListId, std::uint8_t kind, TPvLkBlogImportPostCompleteRec& result);
    // Takes the value by copy, which lets callers pass a temporary or a literal where deliver
    // needs a modifiable object. Anything a handler writes into it is lost, so use deliver
    // directly when the answer matters.
    template <class H, class V>
    void raise(H& slot, V value)
    {
        deliver(slot, value);
    }

    // The community host (PvLkBlogManagerCommunity.cpp): a client of the job with the manager's
    // transport settings, and the application key of the settings.
    TPvLkCommunityClient communityClient(Job& job, QString* appKey = nullptr);
    void runUserInfo(Job& job, const TPvLkGetUserinfoRec& request);
    void runSignUp(Job& job, const TPvJSignUpRec& request);
    void runCreateBlog(Job& job, const TPvJCreateBlogRec& request);
    // Fills the same kind of completion record a blog list request reports, so the community host
    // needs no event of its own.
    void runCommunityBlogLists(Job& job, const TPvLkGetBlogListsRec& request, TPvLkTaskGetBlogListCompleteRec& done);
    void runPlannedNotices(Job& job, const TPvLkPlanningTaskRec& task);
    TPvLkGetUserInfoCompleteEvent m_onUserInfo;
    TPvLkSignUpCompleteEvent m_onSignUp;
    TPvLkCreateBlogCompleteEvent m_onCreateBlog;
    TPvLkAlertEvent m_onAlert;
    QString m_communityAddress;

    // Account sign-in (PvLkBlogManagerAccount.cpp).
    struct WebLogin;
    // What a sign-in task copies of the manager's settings when it starts.
    struct SignInSettings {
        // Plain copies: a later change of the manager's settings does not reach a sign-in already
        // holding this struct.
        QString SettingsFile, CAFile;
        std::int32_t ConnectMs = 0, ReadMs = 0, TimeoutMs = 0;
        // Unlike the other fields this is shared, not copied: copies of the struct point to the
        // same WebLogin, which stays alive until the last holder lets go. Changes to it are seen
        // by the other holders.
        std::shared_ptr<WebLogin> Logins;
    };
    SignInSettings signInSettings();
    void runPrepareLogin(Job& job, const TPvJBMPrepareLoginRec& request);
    void runLogin(Job& job, const TPvJBMLoginRec& request);
    std::shared_ptr<WebLogin> m_webLogins;

    // Verification codes (PvLkBlogManagerVerification.cpp): while it lives, the captcha a sign-in of
    // this thread meets is asked of the user for that task.
    class Verifier;
    // A scope asking in place asks OnCaptchaRequired (a new account's sign-in) instead.
    class VerifyScope {
    public:
        // Create it as a named local on the thread that signs in, around the whole sign-in. An
        // unnamed temporary would be destroyed at the end of its statement, before the sign-in
        // begins.
        VerifyScope(TPvLkBlogManager& manager, Job& job, const TPvLkTaskActionRec& action, std::int32_t blogListId, std::uint8_t kind,
                    bool inPlace = false);
        // Defined out of line because Verifier is incomplete here and unique_ptr needs the full
        // type to delete it.
        ~VerifyScope();
        // With copying deleted and no move declared, the scope cannot be handed to another owner,
        // so its lifetime stays that of the block that made it.
        VerifyScope(const VerifyScope&) = delete;
        VerifyScope& operator=(const VerifyScope&) = delete;

    private:
        std::unique_ptr<Verifier> m_verifier;
    };
    // The picture of a code: http or https only, at most 1 MB, its format read from its bytes.
    void fetchVerifyPicture(Job& job, const QString& url, QByteArray& picture, QString& format);
    TPvLkVerificationCodeRequiredEvent m_onVerifyRequired;
    TPvLkVerificationCheckedEvent m_onVerifyChecked;
    TPvLkCaptchaRequiredEvent m_onCaptchaRequired;
    // Declared above m_lock, as are the slots and the community address, so the note at the mutex
    // does not cover it by position.
    std::int32_t m_verifyTimeoutMs = 0;

    // Entries whose posts are deleted for their removal: per article, the delete tasks not ended yet
    // and whether every one ended with its post gone (guarded by m_lock).
    struct ArticleRemoval {
        QSet<std::int32_t> Tasks;
        // Starts true and must not return to true once a deletion fails. With tasks 7 and 8, if 7
        // ends with its post gone, {8} and true remain; if 8 then fails, the set is empty but the
        // flag is false, so the article's posts are not all gone.
        bool AllGone = true;
    };
    QHash<std::int32_t, ArticleRemoval> m_removals;
    void deletionEnded(const TPvLkDeletePostCompleteRec& done);
    // The import's part of one blog list ended with this status.
    void backupEnded(const TPvLkTaskActionRec& action, std::int32_t blogListId, const TPvLkExecutionStatusRec& status);

    // setHandler and handlerOf take it for whichever slot they are given, including slots declared
    // above this line. It is a plain std::mutex: locking it twice on one thread is undefined, so
    // release it before calling deliver, raise or a handler.
    std::mutex m_lock; // guards everything below
    // Waiting on it needs a unique_lock on m_lock, and the wait releases the mutex so that jobs
    // can finish meanwhile. Test the condition in a loop, since wake-ups can be spurious.
    std::condition_variable m_idle;
    std::list<std::unique_ptr<Job>> m_jobs;
    std::int32_t m_lastTaskId = 0;
    bool m_stopping = false;
    // Silences every report made through handlerOf. Setting it does not wait for a thread that
    // copied its handler a moment earlier; that call still happens.
    bool m_dropReports = false;
    bool m_useTimeZone = true;
    std::uint8_t m_options = 0;
    QString m_caFile;
    // the settings file's authority file, used when none was set through SetCAFile
    QString m_settingsCAFile;
    // Does not lock and returns a reference to a member, so call it with m_lock held and copy the
    // result before unlocking. With m_caFile empty and m_settingsCAFile "a.pem" it gives "a.pem";
    // once m_caFile is "b.pem" it gives that. If both are empty the result is empty.
    const QString& transportCAFile() const { return m_caFile.isEmpty() ? m_settingsCAFile : m_caFile; }
    std::int32_t m_connectTimeoutMs = 0;
    std::int32_t m_readTimeoutMs = 0;
    TPvQjDBAuthenticateToken m_token;
    QString m_passkey;
    pv::IntfPtr<IPvLkBlogArticleSource> m_articles;

    // planning: its thread, and per account the task, its next run and whether it runs or is paused
    struct Planned {
        TPvLkPlanningTaskRec Task;
        // steady_clock is monotonic, so changing the system time neither delays a run nor triggers
        // it early. Its values mean nothing after a restart and cannot be stored.
        std::chrono::steady_clock::time_point Due;
        bool Running = false;
        bool Paused = false;
    };
    // Elements can move when the list changes, so do not keep a reference or index to one after
    // releasing m_lock. Find the entry again by its account, which may have been removed by then.
    QList<Planned> m_planned;
    // Join it before assigning a new thread: assigning over a joinable std::thread terminates the
    // process.
    std::thread m_planner;
    bool m_planning = false;
    std::int32_t m_planSeconds = 60;
    // Change the planning fields under m_lock before notifying; otherwise the planner can test its
    // condition, miss the change and sleep through the wake-up. Being separate from m_idle, it
    // does not disturb threads waiting there.
    std::condition_variable m_planChanged;

    TPvLkBlogErrorEvent m_onError;
    TPvLkPublishStartEvent m_onPublishStart;
    TPvLkPublishCompleteEvent m_onPublishComplete;
    TPvLkDeletePostCompleteEvent m_onDeleteComplete;
    TPvLkGetBlogListsCompleteEvent m_onBlogLists;
    TPvLkCommentsReceivedEvent m_onComments;
    TPvLkCommentSyncCompleteEvent m_onCommentSync;
    TPvLkBlogNotifyEvent m_onUserInfoRejected;
    TPvLkBlogProgressEvent m_onProgress;
    TPvLkWeblogPingCompleteEvent m_onWeblogPing;
    TPvLkPingServerCompleteEvent m_onPingServer;
    TPvLkPingAutoDiscoveryEvent m_onPingDiscovery;
    TPvLkGetTemplateCompleteEvent m_onTemplate;
    // Has the same type as the deletion slot below, so passing the wrong one to moderate compiles
    // and reports to the wrong handler.
    TPvLkCommentTaskCompleteEvent m_onEditComment;
    TPvLkCommentTaskCompleteEvent m_onDeleteComment;
    TPvLkBlogNotifyEvent m_onImportStart;
    // Shares its type with m_onImportBlogBegin and m_onRepublishStart; the compiler will not
    // notice if one is used for another.
    TPvLkImportCountEvent m_onImportProgress;
    TPvLkImportCountEvent m_onImportBlogBegin;
    TPvLkImportSectionEvent m_onImportSection;
    TPvLkPostPropertyChangedEvent m_onPostPropertyChanged;
    TPvLkImportCompleteEvent m_onImportComplete;
    TPvLkWebAuthCompleteEvent m_onWebAuth;
    TPvLkGetTokenCompleteEvent m_onGetToken;
    TPvLkBlogListBackupCompleteEvent m_onBackupComplete;
    TPvLkImportCountEvent m_onRepublishStart;
    TPvLkBlogTaskValueEvent m_onRepublishItemDone;
    TPvLkArticleChangedEvent m_onArticleChanged;
    TPvLkPublishPostPingListEvent m_onPingList;
    TPvLkBlogTaskValueEvent m_onNoInternet;
    QString m_settingsFile;
    std::int32_t m_webLoginTimeoutMs = 0;
};
