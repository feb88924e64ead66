// The rule manager's answers, settings and task bookkeeping; the tasks themselves are in
// PvLkRuleDiscovery.cpp.
#include "companion/PvBlogService/PvLkNetworkCheck.h"
#include "companion/PvBlogService/PvLkRuleManager.h"

#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJBinders.h"

#include <QUrl>
#include <chrono>

// The host table exists from construction on, so lookups work before SetSettingsFile is called.
TPvLkRuleManager::TPvLkRuleManager() : m_table(TPvLkBlogHostTable::Load(QString())) {}

TPvLkRuleManager::~TPvLkRuleManager()
{
    // Task threads use this object and must be joined before its members go. A second run after an
    // explicit BeforeDestroy finds no tasks and does no harm.
    BeforeDestroy();
}

void TPvLkRuleManager::SetUserName(const QString& value)
{
    // A test that is already running works with its own copy and does not see the new value.
    std::lock_guard<std::mutex> g(m_lock);
    m_credentials.UserName = value;
}

void TPvLkRuleManager::SetPassword(const QString& value)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_credentials.Password = value;
}

// The store opened with the former token is dropped and the custom hosts are marked for reading
// again. The cached list itself stays in use until that read succeeds.
void TPvLkRuleManager::SetDatabaseToken(const TPvQjDBAuthenticateToken& token)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_token = token;
    m_hasToken = true;
    m_customRead = false;
    m_mainStore = nullptr;
}

void TPvLkRuleManager::SetSettingsFile(const QString& fileName)
{
    // Loaded before the lock is taken, so that reading the file does not block the tasks.
    TPvLkBlogHostTable table = TPvLkBlogHostTable::Load(fileName);
    std::lock_guard<std::mutex> g(m_lock);
    // Must be read before the table is moved from in the next line.
    m_settingsCAFile = table.CAFile();
    m_table = std::move(table);
}

void TPvLkRuleManager::SetCAFile(const QString& fileName)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_caFile = fileName;
}

void TPvLkRuleManager::SetTimeouts(std::int32_t connectMs, std::int32_t readMs)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_connectMs = connectMs;
    m_readMs = readMs;
}

void TPvLkRuleManager::transport(TPvRpcCaller& caller) const
{
    std::lock_guard<std::mutex> g(m_lock);
    caller.CAFile = transportCAFile();
    caller.ConnectTimeoutMs = m_connectMs;
    caller.ReadTimeoutMs = m_readMs;
}

// ---------------------------------------------------------------- tasks

std::int32_t TPvLkRuleManager::start(std::function<void(Task&)> work)
{
    // Held until the thread is stored in its task, so CancelTask, stopAll and another start never
    // meet a half-built entry. The new thread waits if it needs m_lock before then.
    std::lock_guard<std::mutex> g(m_lock);
    // No task has the id 0, as ids count from 1; callers can take 0 as not started.
    if (m_stopping)
        return 0;
    // finished tasks are let go here, on the caller's thread
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        // Finished is the last thing a thread sets, after its final use of m_lock. Joining while
        // the lock is held therefore only waits for the thread to wind down and cannot deadlock.
        if ((*it)->Finished) {
            if ((*it)->Thread.joinable())
                (*it)->Thread.join();
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
    auto task = std::make_unique<Task>();
    task->Id = ++m_lastTaskId;
    // The raw pointer stays good for the thread because the list owns the task through a
    // unique_ptr, and a task is destroyed only after its thread was joined.
    Task* t = task.get();
    m_tasks.push_back(std::move(task));
    t->Thread = std::thread([t, work = std::move(work)] {
        // An exception that leaves a thread's function ends the whole process, so nothing may get
        // past this point.
        try {
            work(*t);
        } catch (...) {
            // every task reports its own failures
        }
        t->Finished = true;
    });
    return t->Id;
}

void TPvLkRuleManager::CancelTask(std::int32_t taskId, std::int32_t flags)
{
    (void)flags;
    // An unknown id changes nothing. The task is only asked to stop: it reports the abort itself
    // and is removed by a later start or by stopAll. Task::Lock is taken inside m_lock here, so no
    // code may ask for m_lock while it holds a task's Lock.
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& t : m_tasks) {
        if (t->Id == taskId)
            t->cancel();
    }
}

// Must not be called from an event handler: handlers run on a task's thread, which would then have
// to join itself.
void TPvLkRuleManager::stopAll()
{
    std::list<std::unique_ptr<Task>> tasks;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stopping = true;
        m_dropReports = true;
        // Taken out of the list so the threads can be joined without m_lock. They need that lock
        // to read settings and raise events, and joining while holding it would deadlock.
        tasks.swap(m_tasks);
    }
    // All tasks are cancelled before the first join, so they wind down side by side and not one
    // after another.
    for (auto& t : tasks)
        t->cancel();
    for (auto& t : tasks)
        if (t->Thread.joinable())
            t->Thread.join();
}

// The tasks are stopped first, since they may still be using the credentials. The manager starts
// no tasks afterwards, because m_stopping stays set.
void TPvLkRuleManager::BeforeDestroy()
{
    stopAll();
    std::lock_guard<std::mutex> g(m_lock);
    m_mainStore = nullptr;
    m_credentials = {};
}

// ---------------------------------------------------------------- custom hosts

pv::IntfPtr<IPvQjDBTask> TPvLkRuleManager::openStore()
{
    // Each call makes a new store, which gives a task one of its own. The token is copied so that
    // m_lock is not held while the database authenticates. No token and a refused token both give
    // an empty pointer.
    TPvQjDBAuthenticateToken token;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_hasToken)
            return {};
        token = m_token;
    }
    pv::IntfPtr<IPvQjDBTask> task;
    BindDBTask(task);
    if (!task || !task->Authenticate(token))
        return {};
    return task;
}

namespace {
TPvLkCustomHostRec customOf(const TPvQjCustomHostRec& stored)
{
    TPvLkCustomHostRec h;
    h.HostId = stored.Id;
    h.EngineId = stored.EngineId;
    h.Domain = stored.HostName;
    h.Path = stored.EndPoint;
    h.Port = stored.Port;
    h.Https = stored.Https;
    // Takes the preferred API, or the first one when none is marked. With Blogger followed by a
    // preferred MetaWeblog, ApiType goes from 0 to Blogger and then to MetaWeblog. If several are
    // marked, the last wins.
    for (const TPvQjCustomHostApiRec& api : stored.Apis)
        if (api.Preferred || h.ApiType == 0)
            h.ApiType = api.ApiType;
    return h;
}
} // namespace

void TPvLkRuleManager::keepCustomHost(const TPvQjCustomHostRec& stored)
{
    const TPvLkCustomHostRec h = customOf(stored);
    std::lock_guard<std::mutex> g(m_lock);
    // A host with a known id is replaced where it stands, so the positions held in m_customByName
    // do not shift.
    for (TPvLkCustomHostRec& known : m_custom) {
        if (known.HostId == h.HostId) {
            known = h;
            return;
        }
    }
    // The size before the append is the position the new entry gets, so this line has to come
    // first. A host of the same name is no longer found by name afterwards, as the newer one takes
    // its place in the hash.
    m_customByName.insert(h.Domain.toLower(), m_custom.size());
    m_custom.append(h);
}

void TPvLkRuleManager::ensureCustomHosts()
{
    pv::IntfPtr<IPvQjDBTask> store;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_customRead || !m_hasToken)
            return;
        // The lock is released for the database work that follows and taken again to store the
        // result.
        store = m_mainStore;
    }
    if (!store)
        store = openStore();
    if (!store)
        return;
    TPvQjExecResultRec r;
    const QList<TPvQjCustomHostRec> stored = store->BlogRules()->GetCustomHosts(r);
    std::lock_guard<std::mutex> g(m_lock);
    // Kept even when the read failed, so the next attempt and GetMatchingAccountIds can use it
    // without authenticating again.
    m_mainStore = store;
    if (r.Failed)
        return;
    // Reached only with a good answer: a failed read leaves the former list in place and
    // m_customRead false, so the next call tries again.
    m_custom.clear();
    m_customByName.clear();
    for (const TPvQjCustomHostRec& s : stored) {
        m_customByName.insert(s.HostName.toLower(), m_custom.size());
        m_custom.append(customOf(s));
    }
    m_customRead = true;
}

// The pointer leads into m_custom and is good only while m_lock is held, since an append or a new
// read may move the entries.
const TPvLkCustomHostRec* TPvLkRuleManager::customById(std::int32_t id) const
{
    for (const TPvLkCustomHostRec& h : m_custom)
        if (h.HostId == id)
            return &h;
    return nullptr;
}

bool TPvLkRuleManager::GetCustomHost(std::int32_t hostId, TPvLkCustomHostRec& host)
{
    ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    // Custom hosts have negative ids; others belong to the host table and are turned down without
    // a search. The host argument is left unchanged when the answer is false.
    const TPvLkCustomHostRec* h = hostId < 0 ? customById(hostId) : nullptr;
    if (!h)
        return false;
    host = *h;
    return true;
}

// ---------------------------------------------------------------- answers

QUrl TPvLkRuleManager::PlainWebAddress(const QUrl& url)
{
    // A relative address has no host and comes back empty, so callers resolve it first, as
    // runUrlCheck does.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

namespace {

// An address as typed: http when it names no scheme; empty when it is not a plain web address.
QUrl webAddress(const QString& text)
{
    const QString t = text.trimmed();
    // trimmed() takes white space off the ends only; a line break or another control character
    // inside refuses the whole address.
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    // StrictMode makes QUrl refuse a malformed address, such as one with a space in it, where the
    // default mode would repair it.
    return TPvLkRuleManager::PlainWebAddress(QUrl(t.contains(QLatin1String("://")) ? t : QStringLiteral("http://") + t, QUrl::StrictMode));
}

} // namespace

// Kind says what the host is: 0 known, with its API; 1 unknown, so discovery is needed; 2 a
// service's own site and no blog; 3 a microblog. An invalid address is told by Status alone. The
// table is asked before the custom hosts, so its rule wins when both know the name.
void TPvLkRuleManager::FindBlogApis(const QString& url, TPvLkFindBlogApisRec& answer)
{
    answer = {};
    const QUrl address = webAddress(url);
    if (address.isEmpty()) {
        answer.Status = {false, PvBlogError::InvalidReply, QStringLiteral("EPvRuleError"), QStringLiteral("The address is not valid.")};
        return;
    }
    const QString host = address.host().toLower();
    // Has to come before the lock below, because it takes m_lock itself and the mutex is not
    // recursive.
    ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    if (m_table.IsMicroBlog(host)) {
        answer.Kind = 3;
        answer.Status = {false, PvRuleError::MicroBlogHost, QStringLiteral("EPvRuleError"), QString()};
        return;
    }
    bool ownSite = false;
    if (const TPvLkBlogHostRule* rule = m_table.Match(host, ownSite)) {
        // Community and GData are exempt: for these two a match with ownSite set is still answered
        // as a blog host.
        if (ownSite && rule->Id != PvBlogHost::Community && rule->Id != PvBlogHost::GData) {
            answer.Kind = 2;
            answer.Status = {false, PvRuleError::NotAHomepage, QStringLiteral("EPvRuleError"), QString()};
            return;
        }
        answer.Kind = 0;
        answer.HostId = rule->Id;
        answer.HostName = rule->Name;
        answer.ApiType = rule->ApiType;
        answer.ApiUrl = TPvLkBlogHostTable::EndPointFor(*rule, host);
        answer.Supported = rule->Supported;
        answer.WebLogin = rule->WebLogin;
        answer.Hint = rule->Hint;
        // A rule without an API is still answered as known, with an empty Apis list.
        if (rule->ApiType != 0)
            answer.Apis.append({rule->Id, rule->ApiType, rule->Engine, answer.ApiUrl, true});
        return;
    }
    const auto it = m_customByName.constFind(host);
    if (it != m_customByName.constEnd()) {
        const TPvLkCustomHostRec& c = m_custom[*it];
        answer.Kind = 0;
        answer.HostId = c.HostId;
        answer.HostName = c.Domain;
        answer.ApiType = c.ApiType;
        answer.ApiUrl = c.ApiUrl();
        answer.Supported = true;
        // The stored host has no engine name to show, so the one from the rule of its API is used.
        answer.Apis.append({c.HostId, c.ApiType, TPvLkBlogHostTable::RuleForApi(c.ApiType).Engine, answer.ApiUrl, true});
        return;
    }
    answer.Kind = 1;
}

// The port argument is only a fallback for http. With no port in the text, 8080 gives 8080 for
// http but 443 for https, and 70000 is out of range and gives 80. On an invalid address info is
// left reset, with Valid false.
void TPvLkRuleManager::VerifyEndPoint(const QString& url, std::int32_t port, TPvLkRMURLInfoRec& info)
{
    info = {};
    const QUrl address = webAddress(url);
    if (address.isEmpty())
        return;
    info.Https = address.scheme().toLower() == QLatin1String("https");
    info.Domain = address.host().toLower();
    info.Path = address.path(QUrl::FullyEncoded);
    if (info.Path.isEmpty())
        info.Path = QStringLiteral("/");
    if (address.hasQuery())
        info.Path += QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    // an https endpoint is always called on 443 unless the address names its port
    info.Port = address.port() > 0 ? address.port() : (info.Https ? 443 : (port > 0 && port <= 65535 ? port : 80));
    QUrl call = address;
    call.setFragment(QString());
    // Needed when the port came from the argument: the address itself does not name it, and a call
    // to Url would go to the default port.
    if (info.Port != (info.Https ? 443 : 80))
        call.setPort(info.Port);
    info.Url = call.toString(QUrl::FullyEncoded);
    info.Valid = true;
}

TPvLkCustomBSPArray TPvLkRuleManager::GetCustomProviders(std::int32_t kind)
{
    (void)kind;
    std::lock_guard<std::mutex> g(m_lock);
    return m_table.Providers();
}

TPvLkSupportedBlogEngineArray TPvLkRuleManager::GetSupportedBlogEngines()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_table.Engines();
}

TPvLkIntegerArray TPvLkRuleManager::GetMatchingAccountIds(std::int32_t hostId)
{
    // Called for table hosts as well, because it is what opens m_mainStore.
    ensureCustomHosts();
    pv::IntfPtr<IPvQjDBTask> store;
    {
        std::lock_guard<std::mutex> g(m_lock);
        store = m_mainStore;
    }
    if (!store)
        return {};
    TPvQjExecResultRec r;
    const TPvLkIntegerArray ids = store->BlogRules()->GetAccountIdsOfHost(hostId, r);
    // A failed query looks the same as a host without accounts, and so does a store that cannot be
    // opened.
    return r.Failed ? TPvLkIntegerArray() : ids;
}

pv::IntfPtr<IPvLkBlogSupportInfo> TPvLkRuleManager::GetBlogSupportInfo()
{
    return pv::IntfPtr<IPvLkBlogSupportInfo>(static_cast<IPvLkBlogSupportInfo*>(this));
}

// ---------------------------------------------------------------- support info

namespace {
// Gives f the rule behind a host id. A custom host has no rule of its own and is answered by the
// rule of its API; an unknown id gives none. The caller must hold m_lock while f runs, since both
// the table and the custom host are guarded by it.
template <class F>
auto withRule(const TPvLkBlogHostTable& table, const TPvLkCustomHostRec* custom, std::int32_t hostId, F&& f, decltype(f(TPvLkBlogHostRule())) none)
{
    if (hostId < 0)
        return custom ? f(TPvLkBlogHostTable::RuleForApi(custom->ApiType)) : none;
    const TPvLkBlogHostRule* rule = table.Find(hostId);
    return rule ? f(*rule) : none;
}
} // namespace

bool TPvLkRuleManager::HostUsesWebLogin(std::int32_t hostId)
{
    // Only custom hosts may need the database; a question about a table host is answered without
    // it.
    if (hostId < 0)
        ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    return withRule(m_table, customById(hostId), hostId, [](const TPvLkBlogHostRule& r) { return r.WebLogin; }, false);
}

bool TPvLkRuleManager::HostSupportsPostDeletion(std::int32_t hostId)
{
    if (hostId < 0)
        ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    return withRule(m_table, customById(hostId), hostId, [](const TPvLkBlogHostRule& r) { return r.Deletion; }, false);
}

bool TPvLkRuleManager::HostSupportsCategories(std::int32_t hostId)
{
    if (hostId < 0)
        ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    return withRule(m_table, customById(hostId), hostId, [](const TPvLkBlogHostRule& r) { return r.Categories; }, false);
}

bool TPvLkRuleManager::GetHostCommentOptions(std::int32_t hostId, std::uint8_t& first, std::uint8_t& second)
{
    if (hostId < 0)
        ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    std::uint8_t options[2] = {0, 0};
    const bool known = withRule(m_table, customById(hostId), hostId,
                                [&](const TPvLkBlogHostRule& r) {
                                    options[0] = r.CommentOptions[0];
                                    options[1] = r.CommentOptions[1];
                                    return true;
                                },
                                false);
    // For an unknown host the caller's two values stay as they were.
    if (known) {
        first = options[0];
        second = options[1];
    }
    return known;
}

// Gives 0 for an unknown host as well as for one without flags.
std::uint8_t TPvLkRuleManager::GetHostFlags(std::int32_t hostId)
{
    if (hostId < 0)
        ensureCustomHosts();
    std::lock_guard<std::mutex> g(m_lock);
    return withRule(m_table, customById(hostId), hostId, [](const TPvLkBlogHostRule& r) { return r.Flags; }, std::uint8_t(0));
}

void TPvLkRuleManager::SetNetworkProbe(const std::function<bool()>& probe)
{
    // The probe is held by PvLkNetwork and not by this object, so setting it here affects other
    // managers too.
    PvLkNetwork::SetProbe(probe);
}
