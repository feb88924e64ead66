/*
 * Joins the blog, microblog, photo and system service libraries to the program: the constructor
 * binds them and registers message handlers, and the destructor undoes this in a fixed order.
 * Reports and alerts reach the main thread as messages to a hidden hub window, often as the
 * address of a record. A database token arrives later through SetDatabaseToken, which rebinds the
 * blog manager and lets worker threads open their own database task. The rule manager is bound on
 * first use, and failed binds after construction leave a feature empty instead of raising.
 * ApplyProxySettings turns the stored proxy settings into one rule for the blog service.
 */
#include "task_hub/dmQeTaskManager.h"

#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJBinders.h"
#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJQeTaskHubMessages.h"

#include <QThread>

TdmQeTaskManager* dmQeTaskManager = nullptr;

namespace {

// Converts stored settings to the transfer form. A host of blanks only becomes empty, which the
// caller treats as no proxy, and credentials are dropped unless authentication is asked for.
TPvProxyRec toProxy(const TPvLkProxyInfoRec& info)
{
    TPvProxyRec p;
    p.Host = info.Host.trimmed();
    p.Port = info.Port;
    if (info.NeedAuthentication) {
        p.UserName = info.UserName;
        p.Password = info.Password;
    }
    // Only types 0 to 3 pass; a stored 5, for example, becomes 0.
    p.ProxyType = info.ProxyType <= 3 ? info.ProxyType : 0;
    return p;
}

} // namespace

TdmQeTaskManager::TdmQeTaskManager()
    : m_self(std::make_shared<TdmQeTaskManager*>(this)),
      m_blog(std::make_shared<TPvJBlogServiceLink>([this](int msg, qintptr wParam, qintptr lParam) {
          // Tested at each report because the program fills this callback after the hub is built.
          if (BroadcastFormMessage)
              BroadcastFormMessage(msg, wParam, lParam);
      }))
{
    m_window = std::make_unique<TPvJQeTaskHubWindow>();
    // Both rules ask Host() at each call, since SetHost runs only after construction; a host
    // captured here would be the default one for good.
    m_window->SetDropRule([this] { return Host().IsShuttingDown(); });
    m_desktopAlert.SetShuttingDownRule([this] { return Host().IsShuttingDown(); });
    m_window->AddHandler(HUB_SHOW_ALERT, [this](qintptr wParam, qintptr) {
        if (wParam)
            m_desktopAlert.ShowAlert(*reinterpret_cast<const TPvQjAlertInfoRec*>(wParam));
    });
    // In the order of creation; a binder's exception leaves what was bound to the destructors.
    try {
        bindSystemServices();
        BindBlogServices();
        BindMicroBlogServices();
        BindPhotoServices();
        m_downloadManager = pv::makeIntf<TPvJQeTaskDownloadManager>();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the releases are done
        // here, in the reverse order of binding, before the exception goes on to the caller.
        m_window->Close();
        ReleasePhotoServices();
        ReleaseMicroBlogServices();
        ReleaseBlogServices();
        releaseSystemServices();
        throw;
    }
    // Repeats every 20 seconds once running, but is only configured here. The timer is a member,
    // so its connection ends together with the hub that the lambda captures.
    timDelayStartupTask.setSingleShot(false);
    timDelayStartupTask.setInterval(20000);
    QObject::connect(&timDelayStartupTask, &QTimer::timeout, [this] { DelayStartupTick(); });
    // A start that raises is the job list's to record: the job turns Failed and an alert tells of
    // it. No box: a modal loop inside a due start would let the next minute's due run start jobs
    // the running one is about to start.
    m_taskMaintenance.OnStartTask = [this](const TPvJQeTaskTaskInfoRec& job) { RetryTask(job); };
    m_taskMaintenance.OnStartFailed = [this](const TPvJQeTaskTaskInfoRec& job, const QString& reason) { DoFailedStart(job, reason); };
    m_taskMaintenance.OnCancelTask = [this](const TPvJQeTaskTaskInfoRec& job) { CancelTask(job); };
    m_taskMaintenance.OnDroppedStatusJob = [this](const TPvJQeTaskTaskInfoRec& job) { DoDroppedStatusJob(job); };
    m_window->AddHandler(HUB_RETRY_TASK, [this](qintptr wParam, qintptr) {
        if (!wParam)
            return;
        // Works on a copy, so the sender's record stays unchanged whatever the start does to the
        // job.
        TPvJQeTaskTaskInfoRec job = *reinterpret_cast<const TPvJQeTaskTaskInfoRec*>(wParam);
        m_taskMaintenance.StartTask(job);
    });
    AddBlogMessages(*m_window);
    AddMicroBlogMessages(*m_window);
    AddPhotoMessages(*m_window);
    m_window->AddHandler(MAIN_SHOW_VERIFICATION_CODE, [this](qintptr, qintptr) { ShowVerificationCodeDialog(); });
    connectCommunity();
}

// The shared cell behind m_self is cleared first, so a queued call that holds it finds null
// instead of a hub that is half gone. The window closes before the services are released, so that
// no worker stays blocked in a send while they stop.
TdmQeTaskManager::~TdmQeTaskManager()
{
    *m_self = nullptr;
    m_window->Close();
    m_desktopAlert.CloseAllAlerts();
    if (m_downloadManager)
        m_downloadManager->Stop();
    ReleaseBlogServices();
    if (m_ruleManager)
        m_ruleManager->BeforeDestroy();
    // The support info was obtained from the rule manager, so it is let go before the manager
    // itself.
    m_blogSupport = nullptr;
    m_ruleManager = nullptr;
    m_blog.reset(); // stops the blog manager: no report reaches the hub after this
    ReleaseMicroBlogServices();
    ReleasePhotoServices();
    releaseSystemServices();
}

IPvJQeTaskHubHost& TdmQeTaskManager::Host()
{
    // A shared default host stands in until SetHost is called, so callers can use the reference
    // without a null test.
    static IPvJQeTaskHubHost none;
    return m_host ? *m_host : none;
}

void TdmQeTaskManager::bindSystemServices()
{
    pv::IntfPtr<IPvLkPhotoEditorTask> editor =
        pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTask"));
    // The editor interface is needed only to create the graphics utility and is released when this
    // method returns.
    if (editor)
        editor->CreateGraphics(m_graphics);
    BindSystemManager(m_systemManager);
    BindSystemService(m_systemService);
    if (m_systemService)
        m_systemService->SetHostKind(1);
}

void TdmQeTaskManager::releaseSystemServices()
{
    m_systemManager = nullptr;
    m_systemService = nullptr;
    m_graphics = nullptr;
}

pv::IntfPtr<IPvQjDBTask> TdmQeTaskManager::ThreadDBTask()
{
    // On the main thread this is the instance given to LoadJobs, empty until then; no token is
    // looked at.
    if (QThread::currentThread() == m_window->thread())
        return m_dbTask;
    TPvQjDBAuthenticateToken token;
    {
        // The token is copied under the lock so that the slower binding and sign-in below run
        // without holding it.
        std::lock_guard<std::mutex> g(m_tokenLock);
        if (!m_hasToken)
            return {};
        token = m_token;
    }
    // One instance per worker thread and token; it goes with the thread.
    struct Cached {
        const TdmQeTaskManager* hub = nullptr;
        // The hub's counter starts at 0 and goes up with each token, so -1 marks an entry that was
        // never filled.
        int generation = -1;
        pv::IntfPtr<IPvQjDBTask> task;
    };
    thread_local Cached cached;
    const int generation = m_tokenGeneration.load();
    // All three must match. After a second SetDatabaseToken the counter goes from 1 to 2, so an
    // instance cached under 1 is replaced at the thread's next call.
    if (cached.hub == this && cached.generation == generation && cached.task)
        return cached.task;
    // The old instance is dropped before the new one is bound. The cache is filled again only
    // after a successful sign-in, so a failure is not remembered and the next call tries again.
    cached = Cached{};
    pv::IntfPtr<IPvQjDBTask> task;
    try {
        BindDBTask(task);
    } catch (...) {
        return {};
    }
    if (!task || !task->Authenticate(token))
        return {};
    cached.hub = this;
    cached.generation = generation;
    cached.task = task;
    return task;
}

void TdmQeTaskManager::ShowScheduledAlert(std::uint8_t category, std::int32_t count)
{
    TPvQjAlertInfoRec alert;
    alert.Kind = 25;
    alert.Status.Succeeded = true; // scheduling is the job's success so far
    alert.Placement = 0;
    alert.ScheduleKind = category;
    alert.ScheduleCount = count;
    // The handler receives the address of this local record, so this must be a send that waits; a
    // posted message would read it after the method has returned.
    m_window->Send(HUB_SHOW_ALERT, reinterpret_cast<qintptr>(&alert), 0);
}

void TdmQeTaskManager::DoFailedStart(const TPvJQeTaskTaskInfoRec& job, const QString& reason)
{
    // Status jobs have their own reporting path and must be taken out before the range test below,
    // which is meant for blog jobs.
    if (job.TaskType == 300) {
        DoDroppedStatusJob(job, reason);
        return;
    }
    // The range test relies on the blog job constants lying between NewPost and DeletePage without
    // foreign types among them.
    if (job.TaskType < PvBlogJob::NewPost || job.TaskType > PvBlogJob::DeletePage)
        return; // the task list shows the failed job
    const bool publishing = job.TaskType != PvBlogJob::DeletePost && job.TaskType != PvBlogJob::DeletePage;
    if (publishing)
        BlogHost().SetArticlePublishStatus(job.SourceId, 3);
    TPvQjAlertInfoRec alert;
    // Kind 0 is a new post or page, 1 any other publishing job, 2 a deletion. A failed DeletePage
    // thus gives 2 and, not being publishing, leaves the article's status alone.
    alert.Kind = (job.TaskType == PvBlogJob::NewPost || job.TaskType == PvBlogJob::NewPage) ? 0 : publishing ? 1 : 2;
    alert.Status.Succeeded = false;
    alert.Status.ErrorInfo = MakeTaskError(reason, reason)->GetErrorInfo();
    alert.BlogInfo.ArticleId = job.SourceId;
    alert.BlogInfo.EntryTitle = job.Description;
    alert.BlogInfo.BlogListId = job.TargetId;
    alert.BlogInfo.BlogName = GetBlogListName(job.TargetId);
    m_desktopAlert.ShowAlert(alert);
}

void TdmQeTaskManager::VerifyEndPoint(const QString& url, std::int32_t value, TPvLkRMURLInfoRec& info)
{
    if (const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager())
        rules->VerifyEndPoint(url, value, info);
}

void TdmQeTaskManager::SetDatabaseToken(const TPvQjDBAuthenticateToken& token, const QString& passkey)
{
    pv::IntfPtr<IPvLkBlogManager> manager;
    try {
        manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    } catch (...) {
        manager = nullptr; // without the blog service nothing is published
    }
    if (manager) {
        // The time zone option and the community address are set before Bind, so the manager has
        // them when it receives the token. An option never set is not passed on, which keeps the
        // manager's own default.
        if (m_useTimeZone)
            manager->SetUseTimeZone(*m_useTimeZone);
        manager->SetCommunityAddress(m_communityAddress);
        // stops the database-less manager the community requests may have used
        m_blog->Bind(manager, token, passkey);
        // the notices planned at sign-in went to that manager
        if (!m_planning.isEmpty()) {
            TPvLkPlanningTaskInfoRec tasks;
            tasks.Tasks = m_planning;
            manager->AddPlanningTask(tasks);
        }
    }
    if (const pv::IntfPtr<IPvLkRuleManager> rules = RuleManager())
        rules->SetDatabaseToken(token);
    {
        std::lock_guard<std::mutex> g(m_tokenLock);
        m_token = token;
        // Raised under the same lock as the token; this is what makes workers discard instances
        // signed in with the earlier one.
        ++m_tokenGeneration;
        m_hasToken = true;
    }
    ConnectPhotoDB(token, passkey);
}

void TdmQeTaskManager::SetUseTimeZone(bool value)
{
    // Kept even when no manager is bound, because SetDatabaseToken hands it to the next one.
    m_useTimeZone = value;
    if (const pv::IntfPtr<IPvLkBlogManager> manager = m_blog->Manager())
        manager->SetUseTimeZone(value);
}

void TdmQeTaskManager::LoadJobs(const pv::IntfPtr<IPvQjDBTask>& dbTask)
{
    ++LoadCount;
    m_dbTask = dbTask;
    m_taskMaintenance.LoadTasks(dbTask);
}

bool TdmQeTaskManager::SyncComments(std::int32_t articleId, QString& reason)
{
    return m_blog->SyncComments(articleId, reason);
}

void TdmQeTaskManager::DoPublishPostComplete(const TPvLkPublishBlogCompleteRec& result, std::int32_t articleId)
{
    // The forms get the address of the caller's record, so a form that needs it after the
    // broadcast must copy it.
    if (BroadcastFormMessage)
        BroadcastFormMessage(MSG_BROADCAST_PUBLISH_COMPLETE, reinterpret_cast<qintptr>(&result), articleId);
}

pv::IntfPtr<IPvLkRuleManager> TdmQeTaskManager::RuleManager()
{
    if (!m_ruleManager) {
        try {
            m_ruleManager = pv::bindExport<IPvLkRuleManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetRuleManager"));
        } catch (...) {
            // A failed bind leaves the member empty, so the next call tries again and callers must
            // test the result.
            m_ruleManager = nullptr;
        }
        if (m_ruleManager)
            m_blogSupport = m_ruleManager->GetBlogSupportInfo();
    }
    return m_ruleManager;
}

std::uint8_t TdmQeTaskManager::GetHostCapabilities(int hostId)
{
    // The call to RuleManager() also fills m_blogSupport, so it has to come first.
    if (!RuleManager() || !m_blogSupport)
        return 0;
    const std::uint8_t flags = m_blogSupport->GetHostFlags(hostId);
    // Moves host flag bits 1, 3, 2 and 6 to result bits 0, 1, 2 and 3. Flags 0x4A (bits 1, 3 and
    // 6) give 1 + 2 + 8 = 11.
    return std::uint8_t(((flags >> 1) & 1) | (((flags >> 3) & 1) << 1) | (((flags >> 2) & 1) << 2) | (((flags >> 6) & 1) << 3));
}

void TdmQeTaskManager::SetProxySettingsStore(const pv::IntfPtr<IPvJProxySettingsStore>& store)
{
    m_proxyStore = store;
    KeepProxyStore(store);
}

void TdmQeTaskManager::ApplyProxySettings()
{
    const pv::IntfPtr<IPvJProxySettingsStore> store = m_proxyStore;
    if (!store)
        return;
    // Index 0 is HTTP and 1 is HTTPS. Both start with an empty host, meaning direct, and stay so
    // unless mode 2 supplies stored values or mode 1 the system's.
    TPvProxyRec proxies[2];
    const std::uint8_t kinds[2] = {kProxyHTTP, kProxyHTTPS};
    for (int i = 0; i < 2; ++i) {
        std::uint8_t mode = 0;
        TPvLkProxyInfoRec info;
        TPvJProxyStoreResultRec result;
        try {
            store->GetSettings(kinds[i], mode, info, result);
            if (result.Failed)
                continue; // unreadable settings: direct
            if (mode == 2) {
                proxies[i] = toProxy(info);
            } else if (mode == 1) {
                pv::IntfPtr<IPvLkHTTPProxy> system =
                    pv::bindExport<IPvLkHTTPProxy>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPProxy"));
                if (system) {
                    TPvLkUseProxyRec use;
                    if (i == 0)
                        system->GetSystemHTTPProxy(use);
                    else
                        system->GetSystemHTTPSProxy(use);
                    proxies[i] = PvProxyOfUse(use);
                }
            }
        } catch (...) {
            // Resets only this entry, so a failure for one protocol does not cost the other its
            // proxy.
            proxies[i] = TPvProxyRec{};
        }
    }
    // the blog service's transfers (the community host's too) and the microblog jobs take it
    // through the blog rules
    TPvJProxyRec rule;
    const auto ruleProxy = [](const TPvProxyRec& p) {
        TPvLkProxyRec r;
        r.Host = p.Host;
        r.Port = p.Port;
        // Derived from the user name, which toProxy leaves empty when the stored settings need no
        // authentication.
        r.NeedAuthentication = !p.UserName.isEmpty();
        r.Authentication.UserName = p.UserName;
        r.Authentication.Password = p.Password;
        return r;
    };
    rule.UseProxy = !proxies[0].Host.isEmpty() || !proxies[1].Host.isEmpty();
    // The rule has one kind for both protocols: the HTTPS proxy's when it has a host, otherwise
    // the HTTP one's.
    rule.ProxyKind = proxies[proxies[1].Host.isEmpty() ? 0 : 1].ProxyType;
    rule.HTTPProxy = ruleProxy(proxies[0]);
    rule.HTTPSProxy = ruleProxy(proxies[1]);
    try {
        const auto rules = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
        if (rules)
            rules->SetProxySource([rule](TPvJProxyRec& proxy) {
                // The rule was captured by copy, so it outlives this method; later changes to the
                // stored settings need another ApplyProxySettings call.
                proxy = rule;
                return true;
            });
    } catch (...) {
        // without the blog service there are no microblog jobs to set up
    }
}
