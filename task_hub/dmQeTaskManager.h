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
#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmDesktopAlert.h"
#include "task_hub/dmQeTaskManagerBlog.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"
#include "task_hub/dmQeTaskManagerPhoto.h"
#include "task_hub/PvLkPublishBlogComplete.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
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
    // Once per process: a second call does nothing until StopServices.
    void StartServices() { ServicesStarted = true; }
    void StopServices() { ServicesStarted = false; }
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
};

// Set while the object exists.
extern TdmQeTaskManager* dmQeTaskManager;
