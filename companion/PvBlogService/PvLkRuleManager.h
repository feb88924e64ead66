/*
 * Finds out which publishing interface a blog address offers: first from a host table and the
 * stored custom hosts, then, for an address neither knows, by background tasks that probe it.
 * Lookups and support queries run on the caller's thread. StartUrlCheck, StartDiscovery and
 * ValidateApiLink return a task id and report through the event handlers on the task's thread.
 * Settings, handlers and hosts are shared between these threads under m_lock. An endpoint that a
 * task saves joins the cached custom hosts, where later lookups find it. Set handlers, credentials
 * and the database token before starting tasks.
 */
#pragma once
// The rule manager of PvBlogService: the host table, custom hosts, discovery and API tests.
#include "companion/PvBlogService/PvLkBlogHosts.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "web_service_base/PvRpcCaller.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Host ids tell their origin: negative ones are custom hosts from the database, the others come
// from the host table. m_lock is not held during transfers, database calls or event handlers; a
// new method must keep to that, as each of these can take long or call back into the manager.
class TPvLkRuleManager final : public pv::InterfacedObject<IPvLkRuleManager, IPvLkBlogSupportInfo> {
public:
    TPvLkRuleManager();
    ~TPvLkRuleManager() override;

    // A handler may be set or replaced while tasks run, since raise() reads the slot under the
    // same lock. It is called on a task's thread, so a handler that touches a user interface has
    // to hand over to the right thread itself.
    void SetOnAutoDiscoveryStart(const TPvLkRuleTaskEvent& h) override { setHandler(m_onDiscoveryStart, h); }
    void SetOnRSDComplete(const TPvLkRSDCompleteEvent& h) override { setHandler(m_onRsd, h); }
    void SetOnAutomatedTestStart(const TPvLkRuleTaskEvent& h) override { setHandler(m_onTestStart, h); }
    void SetOnAutomatedTestProgress(const TPvLkRuleTaskEvent& h) override { setHandler(m_onTestProgress, h); }
    void SetOnAutomatedTestResult(const TPvLkRuleTaskEvent& h) override { setHandler(m_onTestResult, h); }
    void SetOnApiTestStart(const TPvLkRuleTaskEvent& h) override { setHandler(m_onApiTestStart, h); }
    void SetOnApiLinkValidated(const TPvLkAPILinkValidatedEvent& h) override { setHandler(m_onApiValidated, h); }
    void SetOnAutomatedTestComplete(const TPvLkAutomatedTestCompleteEvent& h) override { setHandler(m_onTestComplete, h); }
    void SetOnCustomHostSaved(const TPvLkCustomHostSavedEvent& h) override { setHandler(m_onHostSaved, h); }
    void SetOnTaskError(const TPvLkRuleTaskErrorEvent& h) override { setHandler(m_onTaskError, h); }
    void SetOnHomepageUnreachable(const TPvLkRuleTaskEvent& h) override { setHandler(m_onUnreachable, h); }
    void SetOnUserInfoRejected(const TPvLkRuleTaskEvent& h) override { setHandler(m_onRejected, h); }
    void SetOnInternetUnavailable(const TPvLkRuleTaskEvent& h) override { setHandler(m_onNoInternet, h); }
    void SetOnApiLinkInvalid(const TPvLkRuleTaskEvent& h) override { setHandler(m_onLinkInvalid, h); }
    void SetNetworkProbe(const std::function<bool()>& probe) override;

    void SetUserName(const QString& value) override;
    void SetPassword(const QString& value) override;
    void SetDatabaseToken(const TPvQjDBAuthenticateToken& token) override;
    void SetSettingsFile(const QString& fileName) override;
    void SetCAFile(const QString& fileName) override;
    void SetTimeouts(std::int32_t connectMs, std::int32_t readMs) override;
    void BeforeDestroy() override;

    // The three starters return the new task's id, or 0 once the manager is stopping. The first
    // event can arrive before the caller has stored the id.
    std::int32_t StartUrlCheck(const QString& homepage) override;
    std::int32_t StartDiscovery(const QString& endpoint, std::int32_t port, std::int32_t https) override;
    std::int32_t ValidateApiLink(const TPvLkRMApiLinkInfoRec& link, const TPvLkSupportedBlogEngineRec& engine) override;
    void CancelTask(std::int32_t taskId, std::int32_t flags) override;

    void FindBlogApis(const QString& url, TPvLkFindBlogApisRec& answer) override;
    void VerifyEndPoint(const QString& url, std::int32_t port, TPvLkRMURLInfoRec& info) override;
    TPvLkCustomBSPArray GetCustomProviders(std::int32_t kind) override;
    TPvLkSupportedBlogEngineArray GetSupportedBlogEngines() override;
    TPvLkIntegerArray GetMatchingAccountIds(std::int32_t hostId) override;
    bool GetCustomHost(std::int32_t hostId, TPvLkCustomHostRec& host) override;
    pv::IntfPtr<IPvLkBlogSupportInfo> GetBlogSupportInfo() override;

    bool HostUsesWebLogin(std::int32_t hostId) override;
    bool HostSupportsPostDeletion(std::int32_t hostId) override;
    bool HostSupportsCategories(std::int32_t hostId) override;
    bool GetHostCommentOptions(std::int32_t hostId, std::uint8_t& first, std::uint8_t& second) override;
    std::uint8_t GetHostFlags(std::int32_t hostId) override;

    // A plain http or https address without user info (empty otherwise); resolved against base when relative.
    static QUrl PlainWebAddress(const QUrl& url);

    // Pages and RSD documents are read up to this size.
    static constexpr qint64 kPageCap = 2 * 1024 * 1024;

private:
    // One background job, owned by m_tasks until its thread is joined. Lock guards Http and
    // Caller, the two transfers that another thread may have to break off; the atomics are read
    // without it.
    struct Task {
        std::int32_t Id = 0;
        std::atomic<bool> Cancelled{false};
        std::atomic<bool> Finished{false};
        std::mutex Lock;
        pv::IntfPtr<IPvHTTPCaller> Http;
        // Borrowed: points to the caller on testApi's stack while an API is tested and is null
        // otherwise.
        TPvRpcCaller* Caller = nullptr;
        std::thread Thread;
        // From any thread: the running transfer ends at once, later ones fail.
        void cancel()
        {
            // Must come before the lock. testApi registers its caller under Lock and reads this
            // flag afterwards, so either the caller is found below or testApi sees the flag.
            Cancelled = true;
            std::lock_guard<std::mutex> g(Lock);
            if (Http)
                Http->Disconnect();
            if (Caller)
                Caller->Cancel();
        }
    };
    struct Credentials {
        QString UserName, Password;
    };

    template <class H>
    void setHandler(H& slot, const H& handler)
    {
        std::lock_guard<std::mutex> g(m_lock);
        slot = handler;
    }
    // The handler is copied under m_lock and called without it, so it may call back into the
    // manager without a deadlock. Once stopAll has set m_dropReports, the copy stays empty and the
    // event is dropped.
    template <class H, class R>
    void raise(H& slot, R& record)
    {
        H handler;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_dropReports)
                handler = slot;
        }
        if (!handler)
            return;
        try {
            handler(record);
        } catch (...) {
            // a handler's failure is the handler's own; the task still ends
        }
    }
    // What value means depends on the event: the number of APIs at the start of a test, a
    // percentage for progress, an API type when one API's test starts, and 0 or 1 for the result.
    void raiseValue(TPvLkRuleTaskEvent& slot, std::int32_t taskId, std::int32_t value)
    {
        TPvLkRuleTaskValueRec r{taskId, value};
        raise(slot, r);
    }

    std::int32_t start(std::function<void(Task&)> work);
    void stopAll();
    // The custom hosts as last read or saved; reads them when none were read yet and a token is set.
    void ensureCustomHosts();
    const TPvLkCustomHostRec* customById(std::int32_t id) const; // under m_lock
    pv::IntfPtr<IPvQjDBTask> openStore();
    void keepCustomHost(const TPvQjCustomHostRec& stored);

    // The task bodies (PvLkRuleDiscovery.cpp).
    void runUrlCheck(Task& task, const QString& homepage);
    void runAutomatedTest(Task& task, const TPvLkRMURLInfoRec& endpoint, std::int32_t engineId, std::int32_t onlyApi, bool validation);
    QByteArray fetch(Task& task, const QString& url, QString* finalUrl = nullptr);
    // Tests one API at the endpoint with the credentials: 0 works, 1 does not, 2 credentials refused.
    int testApi(Task& task, const QString& url, std::int32_t apiType, const Credentials& who, TPvLkExecutionStatusRec& status);
    bool saveCustomHost(const TPvLkRMURLInfoRec& endpoint, std::int32_t engineId, const QList<std::int32_t>& apis, std::int32_t& hostId,
                        TPvLkExecutionStatusRec& status);
    void transport(TPvRpcCaller& caller) const;

    mutable std::mutex m_lock; // guards everything below
    std::list<std::unique_ptr<Task>> m_tasks;
    std::int32_t m_lastTaskId = 0;
    // stopAll sets this and m_dropReports, and nothing sets them back, so a stopped manager stays
    // stopped.
    bool m_stopping = false;
    bool m_dropReports = false;
    Credentials m_credentials;
    TPvQjDBAuthenticateToken m_token;
    bool m_hasToken = false;
    QString m_caFile;
    // the settings file's authority file, used when none was set through SetCAFile
    QString m_settingsCAFile;
    // Call it with m_lock held, as fetch and transport do; the reference leads to a guarded
    // member.
    const QString& transportCAFile() const { return m_caFile.isEmpty() ? m_settingsCAFile : m_caFile; }
    std::int32_t m_connectMs = 0, m_readMs = 0;
    TPvLkBlogHostTable m_table;
    // custom hosts by id and by host name (lower case)
    QList<TPvLkCustomHostRec> m_custom;
    // The value is a position in m_custom, not a host id, so the list and this hash must be
    // changed together.
    QHash<QString, qsizetype> m_customByName;
    // False until a read succeeds, and again after SetDatabaseToken; ensureCustomHosts reads only
    // while it is false.
    bool m_customRead = false;
    // Tasks do not use it: saveCustomHost opens a store of its own on the task's thread.
    pv::IntfPtr<IPvQjDBTask> m_mainStore; // the caller's thread's instance

    TPvLkRuleTaskEvent m_onDiscoveryStart, m_onTestStart, m_onTestProgress, m_onTestResult, m_onApiTestStart, m_onUnreachable,
        m_onRejected, m_onNoInternet, m_onLinkInvalid;
    TPvLkRSDCompleteEvent m_onRsd;
    TPvLkAPILinkValidatedEvent m_onApiValidated;
    TPvLkAutomatedTestCompleteEvent m_onTestComplete;
    TPvLkCustomHostSavedEvent m_onHostSaved;
    TPvLkRuleTaskErrorEvent m_onTaskError;
};
