#pragma once
// The network task hub. Created by the start-up sequence without owner, loaded after sign-in.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkRuleManagerIntf.h"
#include "task_hub/PvJProxySettingsStore.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "system_service/PvSystemServiceIntf.h"
#include "task_hub/PvJCommunityRecords.h"
#include "task_hub/PvJQeTaskError.h"
#include "task_hub/PvJQeTaskHubHost.h"
#include "task_hub/PvJQeTaskDownloadManager.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmDesktopAlert.h"
#include "task_hub/dmQeTaskManagerBlog.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"
#include "task_hub/dmQeTaskManagerPhoto.h"
#include "task_hub/PvLkPublishBlogComplete.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"
#include "core/db/PvJPublishRequest.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The outcome of a version check as the update wizard reads it.
struct TPvJVersionInfoQueryMsgRec {
    QString DialogMessage;
    QString ActionYes; // address for Yes
    QString ActionNo;  // address for No
};
struct TPvLkVersionUpdateResultRec {
    std::uint8_t Status = 1; // 0 answer received, 1 failed, 2 aborted
    bool NewVersion = false;
    QString VersionText;
    QString NewVersionMessage;
    QString OldVersionMessage;
    QString DownloadAddress;
    TPvJVersionInfoQueryMsgRec Query;
    QString ErrorMessage;
};

class TPvJBlogServiceLink; // task_hub/PvJBlogServiceLink.h

class TdmQeTaskManager : public TdmQeTaskManagerBlogPart,
                         public TdmQeTaskManagerMicroBlogPart,
                         public TdmQeTaskManagerPhotoPart {
public:
    // Binds every service library the hub works with and registers its callbacks; a library that is
    // not loaded, or lacks its export, raises the binder's message and nothing is left bound.
    TdmQeTaskManager();
    // Closes the window first (a worker waiting in a send goes on, unanswered), tells every service
    // that the hub goes away and releases it: no callback reaches the hub afterwards.
    ~TdmQeTaskManager();

    // What the hub reaches above itself; the program sets it after creation (null: the defaults).
    void SetHost(IPvJQeTaskHubHost* host) { m_host = host; }
    IPvJQeTaskHubHost& Host();
    // The message window: workers send their reports through it to the main thread.
    TPvJQeTaskHubWindow& Window() { return *m_window; }
    TdmDesktopAlert& DesktopAlert() { return m_desktopAlert; }
    // The graphics utility of the photo editor library (main thread: a worker binds its own).
    pv::IntfPtr<IPvLkGraphics> Graphics() const { return m_graphics; }
    pv::IntfPtr<IPvSystemService> SystemService() const { return m_systemService; }
    // The database-task instance of the calling thread: the program's own on the main thread, on a
    // worker one of that thread's signed in with the session's token. Empty before SetDatabaseToken
    // or when the token is refused.
    pv::IntfPtr<IPvQjDBTask> ThreadDBTask();
    // Jobs were scheduled instead of started: alert kind 25 (0 blog jobs, 1 microblog jobs).
    void ShowScheduledAlert(std::uint8_t category, std::int32_t count);
    // A job of the job list that could not start (the list has marked it Failed): the alert of a
    // failed job of its kind, and a failed status's report to its note.
    void DoFailedStart(const TPvJQeTaskTaskInfoRec& job, const QString& reason);
    // Checks a remote publishing address through the rule manager.
    void VerifyEndPoint(const QString& url, std::int32_t value, TPvLkRMURLInfoRec& info);
    TdmQeTaskManager(const TdmQeTaskManager&) = delete;
    TdmQeTaskManager& operator=(const TdmQeTaskManager&) = delete;

    // New job errors: from a library's status, from two texts (code 1), or from a reported text
    // (a failed status with code 0 carrying it).
    static pv::IntfPtr<IPvJQeTaskError> MakeTaskErrorFromStatus(const TPvLkExecutionStatusRec& status);
    static pv::IntfPtr<IPvJQeTaskError> MakeTaskError(const QString& brief, const QString& detail);
    static pv::IntfPtr<IPvJQeTaskError> MakeTaskErrorFromText(const QString& text);

    // After sign-in: the blog service's workers open the database with the token and read stored
    // passwords with the passkey (a blog manager bound with them replaces the one the community
    // requests used before), and the rule manager reads the custom hosts with the token.
    void SetDatabaseToken(const TPvQjDBAuthenticateToken& token, const QString& passkey);
    bool HasDatabaseToken() const { return m_hasToken; }
    // The "USE_TZONE" option: whether post dates go out with the local time zone. The bound blog
    // manager and every later one get it; without a call they keep their own default.
    void SetUseTimeZone(bool value);
    // Once after sign-in: the job list takes the job store of the program's database-task instance
    // and lists the stored jobs.
    void LoadJobs(const pv::IntfPtr<IPvQjDBTask>& dbTask);
    // The regular (false) or forced (true) check for a new program version: reads the version text
    // from VersionCheckAddress through the system service's version process. The forced check reports
    // to OnVersionChecked on the main thread (without an address, a failure); the regular one reports
    // to OnNewVersionFound only when the text names a newer version.
    void CheckForNewVersion(bool forced);
    QString VersionCheckAddress;
    double CurrentVersion = 1.0;
    std::function<void(const TPvLkVersionUpdateResultRec&)> OnVersionChecked;
    std::function<void(const TPvLkVersionUpdateResultRec&)> OnNewVersionFound;

    TdmQeTaskTaskMaintenance& TaskMaintenance() { return m_taskMaintenance; }
    // File downloads (the photo wizards'); stopped when the hub goes.
    pv::IntfPtr<IPvJQeTaskDownloadManager> DownloadManager() const { return m_downloadManager; }

    // The community service ("Velmoor account"): its base address, empty when not configured.
    void SetCommunityServiceAddress(const QString& baseUrl);
    QString CommunityServiceAddress() const;

    // The community account's requests, served by the blog service's community host (89). Each
    // returns the blog manager's task id at once (0 when no blog service takes it; the failure then
    // arrives all the same); its completion arrives on the main thread through the slot of the same
    // kind, when the slot is set at that moment.
    std::int32_t GetUserInfo(const QString& userName, const QString& password);
    std::int32_t SignUpCommunityAccount(const QString& userName, const QString& password, const QString& email,
                                        const QString& actualName);
    std::int32_t GetCommunityBlogLists(const QString& blogAddress, const QString& userName, const QString& password);
    // A new blog of the community account (its credentials from CommunityCredentials), public or not.
    std::int32_t CreateCommunityBlog(const QString& name, const QString& title, bool isPublic);
    // The notices of an account (-1: everybody's, without credentials) every ten minutes while the
    // blog service plans; they come back through OnCommunityAlert and ShowServiceNotice.
    void AddCommunityPlanningTask(std::int32_t accountId, std::int32_t hostId, const QString& text1, const QString& text2);
    void RemovePlanningTask(std::int32_t accountId);
    // The planned tasks as they stand (given again to a manager bound later).
    const QList<TPvLkPlanningTaskRec>& PlanningTasks() const { return m_planning; }
    void CancelBlogTask(std::int32_t taskId);
    // The community account's user name and password (the program fills it); false without one.
    std::function<bool(QString& userName, QString& password)> CommunityCredentials;

    // The capability flags of a blog host, from the blog service's host flags: bit 0 the host keeps
    // media itself, 1 alerts, 2 pages, 3 comments. 0 for an unknown host or without the service.
    std::uint8_t GetHostCapabilities(int hostId);
    // The blog service's rule manager, bound on first use (empty when the library is missing).
    pv::IntfPtr<IPvLkRuleManager> RuleManager();

    // Where the proxy settings live; without a store the transfers go direct.
    void SetProxySettingsStore(const pv::IntfPtr<IPvJProxySettingsStore>& store);
    // Reads the stored proxy settings again for the following transfers (the microblog jobs' too).
    void ApplyProxySettings();

    // Tells every open form (the program fills it with the forms' broadcaster).
    std::function<void(int msg, qintptr wParam, qintptr lParam)> BroadcastFormMessage;
    // The blog service: the program binds its blog manager and fills the entries' view here.
    TPvJBlogServiceLink& BlogService() { return *m_blog; }
    // Asks the blog service to synchronise the comments of the entry's posts; the end comes back to
    // the forms as 2329. False with the reason while no blog service can do it.
    bool SyncComments(std::int32_t articleId, QString& reason);
    // After a publish job completed: tells every form (4541) with the job's record and the entry id.
    void DoPublishPostComplete(const TPvLkPublishBlogCompleteRec& result, std::int32_t articleId);

    std::function<void(const TPvJQeTaskGetUserInfoCompleteRec&)> OnGetUserInfoComplete;
    std::function<void(const TPvJSignupSNSAccountCompleteInfoRec&)> OnSignUpComplete;
    std::function<void(const TPvJCommunityBlogListCompleteRec&)> OnGetBlogListsComplete;
    std::function<void(const TPvJCreateSNSAccountBlogCompleteInfoRec&)> OnCreateBlogComplete;
    // The general notice of the community account, or everybody's.
    std::function<void(const TPvLkSNSAlertInfoRec&)> OnCommunityAlert;
    // Every relayed notice as a desktop alert of kind 14 (general, flag 1), 15 and 16 (the service's
    // two notice kinds) or 17 (one with its own picture), with the notice's shown flag (0 or 1) as the
    // alert's flag. Unset, the hub's desktop alerts show them.
    std::function<void(std::uint8_t alertKind, std::uint8_t shown, const TPvLkSNSAlertInfoRec&)> ShowServiceNotice;

    // --- Rule manager, blog-support, system and verification-code requests (main thread) ---
    // Credentials of the rule manager's following tests (only when the rule manager is there).
    void SetRuleCredentials(const QString& userName, const QString& password);
    // Which publishing interface serves the address, from the host table and the custom hosts:
    // answer kind 0 found (host, API and endpoint of the first API), 1 none or failed, 2 the
    // address is a blog host's own site (status 133), 3 a microblog service (status 134).
    void FindBlogApis(const QString& url, TPvLkFindBlogApisRec& answer);
    // Auto-discovery of a homepage; the automated test of an endpoint (the three values are kept).
    std::int32_t StartUrlCheck(const QString& url);
    std::int32_t StartBlogDiscovery(const QString& url, std::int32_t value1, std::int32_t value2);
    QString DiscoveryUrl;
    std::int32_t DiscoveryValue1 = 0;
    std::int32_t DiscoveryValue2 = 0;
    std::int32_t ValidateApiLink(const TPvLkRMApiLinkInfoRec& link, const TPvLkSupportedBlogEngineRec& engine);
    TPvLkIntegerArray GetMatchingAccountIds(std::int32_t key);
    TPvLkCustomBSPArray GetCustomProviders();
    TPvLkSupportedBlogEngineArray GetSupportedBlogEngines();
    void CancelRuleTask(std::int32_t taskId);
    // Blog-support answers by host id; false for an unknown host or without the blog service.
    bool HostUsesWebLogin(std::int32_t hostId);
    bool HostSupportsPostDeletion(std::int32_t hostId);
    bool HostSupportsCategories(std::int32_t hostId);
    bool GetHostCommentOptions(std::int32_t hostId, std::uint8_t& first, std::uint8_t& second);
    // Whether the comments of the blog list's host can be marked as spam.
    bool CanMarkCommentsAsSpam(std::int32_t blogListId);

    // Chooses the update-info file of the regular check: the "latest" one (VersionCheckAddress,
    // true) or the "version" one (VersionFileAddress); both are [Services] settings.
    void SetVersionInfoUrl(bool latest);
    QString VersionFileAddress;
    // A new GUID text: 32 hexadecimal digits, no braces or dashes.
    QString NewGuidText();
    // The maker's home page ([Services] setting), through the host's one open function.
    void OpenProductWebsite();
    QString ProductWebsiteAddress;
    static constexpr std::int32_t GetProductCode() { return 87; }

    // Verification code of a new account's sign-in: a service's worker asks and waits (2324 to the
    // main thread, answered by ShowVerificationCodeDialog); the record comes back with the answer,
    // a new-picture request or the cancelled flag.
    void CaptchaRequired(TPvLkCaptchaRequireRec& request);
    // Main thread: shows the pending request in the "Verification Code" dialog and keeps the answer
    // (OK) or the cancelled state (anything else).
    void ShowVerificationCodeDialog();
    // --- Publishing, blog requests and the services' start (dmQeTaskManagerPublish.cpp,
    // dmQeTaskManagerBlogRequests.cpp, dmQeTaskManagerServices.cpp) ---
    // One job per entry and target; the blog jobs due now go to the blog service in one request after
    // every job is stored. Raises on failure (jobs stored before it stay listed). publishPostTaskInfos
    // stays empty.
    // The publish controller's hooks: a status query answered synchronously (result byte in and
    // out) and a finished notice. Stored here; nothing in the hub raises them yet.
    std::function<void(const TPvLkTaskKeyRec& key, std::int32_t flag, std::uint8_t& result)> TaskStatusQuery;
    std::function<void(const TPvLkTaskKeyRec& key, std::uint8_t flag)> TaskFinishedNotice;
    void UIPublishPost(const TPvLkNMPublishBlogToRec& request, std::uint8_t noSchedule,
                       TPvJQeTaskTaskInfoArray& publishPostTaskInfos);
    // Fills the job of one entry on one target (blog list or microblog account) of the running request.
    void PrepareBlogTaskInfo(std::int32_t articleId, const TPvJPublishTargetInfoRec& target, const QString& title,
                             TPvJQeTaskTaskInfoRec& job, pv::TDateTime startTime);
    // The job of one microblog status (type 300) with its stored post row.
    void PrepareMicroblogTaskInfo(std::int32_t noteId, std::int32_t accountId, TPvJQeTaskTaskInfoRec& job,
                                  pv::TDateTime startTime, const QString& text1, const QString& text2, const QString& text3,
                                  std::uint8_t flag1, std::uint8_t flag2, std::uint8_t statusByte, std::uint8_t statusKind,
                                  const QString& content, const TPvLkMicroBlogReplyToRec& replyTo = {});
    // One job of type 300 per status; unscheduled ones go to the microblog service at once.
    void PublishMicroBlogStatuses(const TPvLkQeTaskPublisMicroBlogStatusArray& statuses, std::int32_t interval,
                                  std::uint8_t flag1, std::uint8_t flag2);
    // Hands an in-progress status job to the microblog service under the job's task id.
    void StartMicroBlogPublishJob(std::int32_t taskId, std::int32_t noteId, std::int32_t accountId,
                                  const TPvLkMicroBlogAccountRec& account);
    // The status text announcing an entry on a microblog host (see the limits in the source).
    static QString MicroBlogAnnouncementText(const QString& text, bool plainText, std::int32_t hostId, std::int32_t serviceMaxLength);
    // The reference time of a request; the local clock unless a test sets it.
    std::function<pv::TDateTime()> PublishClock;
    // The service's longest status, which the account record does not carry.
    std::int32_t MicroBlogStatusMaxLength = 140;

    // Re-runs a job of the job list by its type (the job list's OnStartTask).
    void RetryTask(const TPvJQeTaskTaskInfoRec& job);
    // Asks the blog service to stop a job of the job list (the job list's OnCancelTask).
    void CancelTask(const TPvJQeTaskTaskInfoRec& job);

    void DeletePost(std::int32_t articleId, std::int32_t blogListId);
    void DeleteArticlePosts(const TPvJArticleTitleInfoArray& articles);
    std::int32_t DeleteComment(std::int32_t commentId, std::int32_t postId, std::int32_t blogListId, const QString& commentText,
                               const QString& serverCommentId);
    std::int32_t EditCommentStatus(std::int32_t commentId, std::int32_t postId, std::uint8_t kind, std::int32_t blogListId,
                                   const QString& commentText, const QString& serverCommentId);
    std::int32_t GetBlogLists(const TPvLkGetBlogListsRec& request);
    std::int32_t GetBlogTemplate(std::int32_t blogListId, const QString& folder);
    std::int32_t PrepareLogin(std::int32_t hostId);
    std::int32_t Login(std::int32_t hostId, const QString& token, const QString& tokenSecret, const QString& verifier);
    std::int32_t GetPingAutoDiscovery(const QString& url);
    std::int32_t ImportPosts(const TPvLkNMImportBlogInputRec& request);
    const TPvLkNMImportBlogInputRec& LastImportRequest() const { return m_importRequest; }
    void FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info);
    // Sent at once after the session started, else queued for the delayed start-up timer.
    void AddBlogPlanningTask(std::int32_t accountId, std::int32_t id2, std::int32_t id3, const QString& text1, const QString& text2);
    qsizetype QueuedPlanningTasks() const { return m_planningQueue.Tasks.size() - m_planningHandedOver; }

    // Once per session: options to the blog service, its planning on, the delayed start-up timer on.
    // A second call does nothing until StopServices.
    void StartServices();
    void StopServices();
    QTimer& DelayStartupTimer() { return timDelayStartupTask; }
    // One tick of the delayed start-up timer: hands the next queued planning task to the blog service.
    void DelayStartupTick();
    bool SkipCaptcha() const { return m_skipCaptcha; }
    std::uint8_t BlogOptions() const { return m_blogOptions; }
    void SetLastAddedBlogAccountId(std::int32_t id) { m_lastAddedBlogAccountId = id; }
    std::int32_t LastAddedBlogAccountId() const { return m_lastAddedBlogAccountId; }
    static bool IsValidShortText(const QString& text);
    void IncBusy();
    void DecBusy();
    std::int32_t Busy() const;
    // The key the community requests name the program by ([Services] "ApplicationKey" when set).
    static QString DefaultApplicationKey();
    QString ApplicationKey = DefaultApplicationKey();

    int LoadCount = 0;
    bool ServicesStarted = false;
    int VersionChecks = 0;

    struct VersionCheck;

    // The error details window for a failed job's alert, modal: 1 when the user asked to retry.
    int ShowTaskErrorDetails(const TPvQjAlertInfoRec& alert);

private:
    void bindSystemServices();
    void releaseSystemServices();
    void connectCommunity();
    // The blog manager for a community request, told the service's address; empty without one.
    pv::IntfPtr<IPvLkBlogManager> communityManager();
    // Runs `call` on the main thread later, unless the hub has gone by then.
    void later(std::function<void(TdmQeTaskManager&)> call);
    // The task id of a community request; without one (no blog service took it) the failure goes to
    // the slot later, as a completion would.
    template <class R>
    std::int32_t sentOrFailed(std::int32_t taskId, std::function<void(const R&)> TdmQeTaskManager::*slot, R failure);
    void doGetBlogListsComplete(const TPvLkTaskGetBlogListCompleteRec& done);
    void doCommunityAlert(const TPvLkAccountAlertRec& alert);
    void showServiceNotice(std::uint8_t kind, std::uint8_t shown, const TPvLkSNSAlertInfoRec& notice);
    QString savePicture(const QByteArray& bytes, const QString& url, const QString& stem);

    TdmQeTaskTaskMaintenance m_taskMaintenance;
    TdmDesktopAlert m_desktopAlert;
    std::unique_ptr<TPvJQeTaskHubWindow> m_window;
    IPvJQeTaskHubHost* m_host = nullptr;
    pv::IntfPtr<IPvLkGraphics> m_graphics;
    pv::IntfPtr<IPvSystemManager> m_systemManager;
    pv::IntfPtr<IPvSystemService> m_systemService;
    mutable std::mutex m_tokenLock; // the token, read by workers
    TPvQjDBAuthenticateToken m_token;
    pv::IntfPtr<IPvQjDBTask> m_dbTask; // the program's own (LoadJobs)
    // changes with every token: a worker's cached instance of an older one is not used
    std::atomic<int> m_tokenGeneration{0};
    // lets work queued for the main thread find out whether the hub still exists
    std::shared_ptr<TdmQeTaskManager*> m_self;
    QString m_communityAddress;
    pv::IntfPtr<IPvJProxySettingsStore> m_proxyStore;
    // picture files of blog-list replies live as long as the hub
    std::unique_ptr<QTemporaryDir> m_pictures;
    int m_pictureCount = 0;
    // The version process lives as long as the hub: a process let go stops its download unheard.
    std::shared_ptr<VersionCheck> m_versionCheck;
    std::shared_ptr<TPvJBlogServiceLink> m_blog;
    pv::IntfPtr<IPvLkRuleManager> m_ruleManager;
    pv::IntfPtr<IPvLkBlogSupportInfo> m_blogSupport;
    bool m_hasToken = false;
    std::optional<bool> m_useTimeZone;
    // Planned tasks given to the blog service, given again to a manager bound later.
    QList<TPvLkPlanningTaskRec> m_planning;
    // the verification code being asked (one at a time) and its answer
    std::mutex m_captchaAsk;
    std::mutex m_captchaLock; // the pending record, written on the main thread, read by the asker
    TPvLkCaptchaRequireRec m_captcha;
    QString m_captchaAnswer;
    bool m_captchaCancelled = false;
    bool m_versionFileLatest = true;
    pv::IntfPtr<IPvJQeTaskDownloadManager> m_downloadManager;
    // Publishing and the services' start.
    struct PublishState;
    void prepareMicroBlogTarget(std::int32_t articleId, const TPvJPublishTargetInfoRec& target, const QString& title,
                                TPvJQeTaskTaskInfoRec& job, pv::TDateTime startTime);
    pv::TDateTime referenceTime();
    PublishState* m_publish = nullptr;
    QTimer timDelayStartupTask;
    bool m_delayTimerTicked = false;
    bool m_sessionStarted = false;
    TPvLkPlanningTaskInfoRec m_planningQueue;
    qsizetype m_planningHandedOver = 0;
    bool m_skipCaptcha = true;
    std::uint8_t m_blogOptions = 0;
    std::int32_t m_lastAddedBlogAccountId = 0;
    mutable std::mutex m_busyLock;
    std::int32_t m_busy = 0;
    TPvLkNMImportBlogInputRec m_importRequest;
};

// Set while the object exists.
extern TdmQeTaskManager* dmQeTaskManager;
