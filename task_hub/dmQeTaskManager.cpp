#include "task_hub/dmQeTaskManager.h"

#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"
#include "platform/ThreadPrimitives.h"
#include "task_hub/PvJBlogServiceLink.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

TdmQeTaskManager* dmQeTaskManager = nullptr;

// The community service protocol (ours; the address is the setting [Services] CommunityAddress).
//
// Every request is "POST <base>/<name>" with a UTF-8 JSON object as body ("Content-Type:
// application/json"). Credentials travel only in the body, never in the address, and are never
// logged. The base must be https; plain http is accepted only for loopback hosts (tests, a local
// relay). Certificates are always verified by the transport.
//
//   POST <base>/userinfo   {"username", "password"}
//     200 {"user_id", "user_key", "name", "homepage", "has_blog": bool, "create_blog_url"}
//         has_blog false: the account has no web journal yet; create_blog_url is where to make one.
//   POST <base>/signup     {"username", "password", "email", "actual_name", "utc_offset_minutes"}
//     {"result": 0}                                   signed up
//     {"result": 1, "username_error", "email_error", "error"}   refused (any status)
//   POST <base>/bloglists  {"username", "password", "homepage"}
//     200 {"avatar_url", "photo_url", "blogs": [{"name", "url", "list_id", "api_link",
//          "photo_upload_url", "kind": int, "categories": [text], "labels": [text], "tags": [text]}]}
//
// A failure is any other status, or a reply without the fields above; when the body is a JSON
// object with "error", that text is shown as it stands.

namespace {

const QString kNotConfigured = QStringLiteral("The Velmoor account service is not configured.");
const QString kNoBlog = QStringLiteral("You must have at least one blog in your account.");
const QString kUnreadable = QStringLiteral("The Velmoor account service sent a reply that could not be read.");
const QString kInsecure = QStringLiteral("The Velmoor account service address must start with https://.");
const QString kBadAddress = QStringLiteral("The Velmoor account service address is not valid.");

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// The base address with its trailing slashes removed, or an error text.
bool checkAddress(const QString& base, QString& error)
{
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        error = kBadAddress;
        return false;
    }
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host().toLower())) {
        error = kInsecure;
        return false;
    }
    return true;
}

TPvProxyRec toProxy(const TPvLkProxyInfoRec& info)
{
    TPvProxyRec p;
    p.Host = info.Host.trimmed();
    p.Port = info.Port;
    if (info.NeedAuthentication) {
        p.UserName = info.UserName;
        p.Password = info.Password;
    }
    p.ProxyType = info.ProxyType <= 3 ? info.ProxyType : 0;
    return p;
}

TPvProxyRec toProxy(const TPvLkUseProxyRec& use)
{
    TPvProxyRec p;
    if (!use.UseProxy)
        return p;
    p.Host = use.Proxy.Host.trimmed();
    p.Port = use.Proxy.Port;
    if (use.Proxy.NeedAuthentication) {
        p.UserName = use.Proxy.Authentication.UserName;
        p.Password = use.Proxy.Authentication.Password;
    }
    p.ProxyType = use.ProxyKind <= 3 ? use.ProxyKind : 0;
    return p;
}

// What one request needs, copied on the main thread when it is made.
struct Settings {
    QString base;
    int connectMs = 30000;
    int readMs = 60000;
    TPvProxyRec httpProxy, httpsProxy;
};

struct Exchange {
    bool ok = false;     // a 2xx reply holding a JSON object
    QJsonObject json;    // the reply's object, also on HTTP errors when it carried one
    bool hasJson = false;
    QString error;       // the failure text when not ok
};

QString transportError(const TPvLkExecutionStatusRec& st, int status)
{
    switch (st.ErrorCode) {
    case PvErrorCode::Aborted:
        return QStringLiteral("The request was cancelled.");
    case PvErrorCode::ReadTimeout:
        return QStringLiteral("The Velmoor account service did not answer in time.");
    case PvErrorCode::EmptyResponse:
        return QStringLiteral("The Velmoor account service closed the connection without an answer.");
    case PvInetErrorCode::NotVerified:
        return QStringLiteral("The secure connection to the Velmoor account service could not be verified.");
    default:
        break;
    }
    if (status >= 300)
        return QStringLiteral("The Velmoor account service answered with an error (%1).").arg(st.ErrorMessage);
    return QStringLiteral("The Velmoor account service could not be reached: %1").arg(st.ErrorMessage);
}

} // namespace

struct TdmQeTaskManager::Community {
    // Lets a queued completion find out on the main thread whether the hub still exists.
    struct Alive {
        TdmQeTaskManager* hub = nullptr;
    };

    explicit Community(TdmQeTaskManager* hub) : alive(std::make_shared<Alive>(Alive{hub}))
    {
        worker = std::thread([this] { run(); });
    }

    ~Community()
    {
        {
            std::lock_guard<std::mutex> guard(queueLock);
            stopping = true;
            jobs.clear();
        }
        wake.notify_all();
        {
            std::lock_guard<std::mutex> guard(callerLock);
            if (current)
                current->Disconnect();
        }
        if (worker.joinable())
            worker.join();
    }

    void run()
    {
        pv::setThreadName(QStringLiteral("CommunityService"));
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> guard(queueLock);
                wake.wait(guard, [this] { return stopping || !jobs.empty(); });
                if (stopping)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                job();
            } catch (...) {
                // each job reports its own failures; nothing may end the thread
            }
        }
    }

    void enqueue(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (stopping)
                return;
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    Settings snapshot() const
    {
        std::lock_guard<std::mutex> guard(settingsLock);
        Settings s;
        s.base = address;
        while (s.base.endsWith(QLatin1Char('/')))
            s.base.chop(1);
        s.connectMs = connectMs;
        s.readMs = readMs;
        s.httpProxy = httpProxy;
        s.httpsProxy = httpsProxy;
        return s;
    }

    // Queues the completion for the main thread; it is dropped when the hub is gone by then or
    // the slot is empty at that moment.
    template <class Rec>
    void deliver(std::function<void(const Rec&)> TdmQeTaskManager::*slot, Rec rec)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        std::weak_ptr<Alive> weak = alive;
        QMetaObject::invokeMethod(
            app,
            [weak, slot, rec = std::move(rec)] {
                const std::shared_ptr<Alive> a = weak.lock();
                if (!a || !a->hub)
                    return;
                // A copy: the handler may clear its own slot.
                const std::function<void(const Rec&)> handler = a->hub->*slot;
                if (!handler)
                    return;
                try {
                    handler(rec);
                } catch (...) {
                    // handlers report their own failures; none may reach the event loop
                }
            },
            Qt::QueuedConnection);
    }

    pv::IntfPtr<IPvHTTPCaller> newCaller(const Settings& s, const QString& url)
    {
        pv::IntfPtr<IPvHTTPCaller> caller =
            pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
        if (!caller)
            throw pv::Exception(QStringLiteral("PvInetService cannot be loaded."));
        caller->ResetRequest();
        caller->SetUserAgent(QStringLiteral("PvJotara"));
        caller->SetTimeouts(s.connectMs, s.readMs);
        caller->SetProxyInfo(url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? s.httpsProxy : s.httpProxy);
        return caller;
    }

    // Makes the caller the one an ending hub aborts; false when the hub is ending already.
    bool attach(const pv::IntfPtr<IPvHTTPCaller>& caller)
    {
        std::lock_guard<std::mutex> guard(callerLock);
        {
            std::lock_guard<std::mutex> q(queueLock);
            if (stopping)
                return false;
        }
        current = caller;
        return true;
    }

    void detach()
    {
        std::lock_guard<std::mutex> guard(callerLock);
        current = nullptr;
    }

    Exchange post(const Settings& s, const QString& name, const QJsonObject& body)
    {
        Exchange ex;
        const QString url = s.base + QLatin1Char('/') + name;
        pv::IntfPtr<IPvHTTPCaller> caller = newCaller(s, url);
        caller->SetContentType(QStringLiteral("application/json; charset=utf-8"));
        caller->SetAccept(QStringLiteral("application/json"));
        QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
        QBuffer in(&payload);
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        if (!attach(caller)) {
            ex.error = QStringLiteral("The request was cancelled.");
            return ex;
        }
        const bool sent = caller->Post(url, &in, &out);
        detach();
        payload.fill('\0'); // the password does not linger in this buffer

        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(out.data(), &parseError);
        if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
            ex.json = doc.object();
            ex.hasJson = true;
        }
        if (!sent) {
            TPvLkExecutionStatusRec st;
            caller->GetErrorStatus(st);
            const QString serverText = ex.hasJson ? ex.json.value(QStringLiteral("error")).toString().trimmed() : QString();
            ex.error = serverText.isEmpty() ? transportError(st, caller->GetResponseCode()) : serverText;
            return ex;
        }
        if (!ex.hasJson) {
            ex.error = kUnreadable;
            return ex;
        }
        ex.ok = true;
        return ex;
    }

    // Fetches a picture into the hub's folder; an empty name when there is none or it fails.
    QString fetchPicture(const Settings& s, const QString& url, const QString& stem)
    {
        if (url.trimmed().isEmpty() || picturesFolder.isEmpty())
            return {};
        try {
            pv::IntfPtr<IPvHTTPCaller> caller = newCaller(s, url);
            QByteArray bytes;
            if (!attach(caller))
                return {};
            const bool ok = caller->Get(url.trimmed(), bytes);
            detach();
            if (!ok || bytes.isEmpty())
                return {};
            QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
            static const QStringList known = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                              QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};
            if (!known.contains(suffix))
                suffix.clear();
            const QString file = QDir(picturesFolder)
                                     .filePath(QStringLiteral("%1-%2%3")
                                                   .arg(stem)
                                                   .arg(++pictureCount)
                                                   .arg(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
                return {};
            return file;
        } catch (...) {
            detach();
            return {};
        }
    }

    std::shared_ptr<Alive> alive;

    mutable std::mutex settingsLock;
    QString address;
    int connectMs = 30000;
    int readMs = 60000;
    TPvProxyRec httpProxy, httpsProxy;
    pv::IntfPtr<IPvJProxySettingsStore> store;

    // Picture files of blog-list replies live as long as the hub.
    std::unique_ptr<QTemporaryDir> pictures;
    QString picturesFolder;
    int pictureCount = 0; // worker thread only

    std::mutex queueLock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;

    std::mutex callerLock;
    pv::IntfPtr<IPvHTTPCaller> current;

    std::thread worker;
};

TdmQeTaskManager::TdmQeTaskManager()
    : m_community(std::make_unique<Community>(this)),
      m_blog(std::make_shared<TPvJBlogServiceLink>([this](int msg, qintptr wParam, qintptr lParam) {
          if (BroadcastFormMessage)
              BroadcastFormMessage(msg, wParam, lParam);
      }))
{
}

TdmQeTaskManager::~TdmQeTaskManager()
{
    if (m_ruleManager)
        m_ruleManager->BeforeDestroy();
    m_blogSupport = nullptr;
    m_ruleManager = nullptr;
    m_community->alive->hub = nullptr;
    m_community.reset();
}

bool TdmQeTaskManager::SyncComments(std::int32_t articleId, QString& reason)
{
    return m_blog->SyncComments(articleId, reason);
}

void TdmQeTaskManager::DoPublishPostComplete(const TPvLkPublishBlogCompleteRec& result, std::int32_t articleId)
{
    if (BroadcastFormMessage)
        BroadcastFormMessage(MSG_BROADCAST_PUBLISH_COMPLETE, reinterpret_cast<qintptr>(&result), articleId);
}

void TdmQeTaskManager::SetCommunityServiceAddress(const QString& baseUrl)
{
    std::lock_guard<std::mutex> guard(m_community->settingsLock);
    m_community->address = baseUrl.trimmed();
}

QString TdmQeTaskManager::CommunityServiceAddress() const
{
    std::lock_guard<std::mutex> guard(m_community->settingsLock);
    return m_community->address;
}

void TdmQeTaskManager::SetCommunityTimeouts(int connectMs, int readMs)
{
    std::lock_guard<std::mutex> guard(m_community->settingsLock);
    m_community->connectMs = connectMs;
    m_community->readMs = readMs;
}

void TdmQeTaskManager::GetUserInfo(const QString& userName, const QString& password)
{
    Community* c = m_community.get();
    const Settings s = c->snapshot();
    TPvJQeTaskGetUserInfoCompleteRec rec;
    if (s.base.isEmpty() || !checkAddress(s.base, rec.ErrorBrief)) {
        if (rec.ErrorBrief.isEmpty())
            rec.ErrorBrief = kNotConfigured;
        c->deliver(&TdmQeTaskManager::OnGetUserInfoComplete, rec);
        return;
    }
    c->enqueue([c, s, userName, password] {
        TPvJQeTaskGetUserInfoCompleteRec r;
        try {
            const Exchange ex = c->post(s, QStringLiteral("userinfo"),
                                        {{QStringLiteral("username"), userName}, {QStringLiteral("password"), password}});
            if (!ex.ok) {
                r.ErrorBrief = ex.error;
            } else {
                const QJsonObject& j = ex.json;
                r.UserId = j.value(QStringLiteral("user_id")).toVariant().toString();
                r.UserKey = j.value(QStringLiteral("user_key")).toString();
                r.Name = j.value(QStringLiteral("name")).toString();
                if (r.UserId.isEmpty()) {
                    r.ErrorBrief = kUnreadable;
                } else if (!j.value(QStringLiteral("has_blog")).toBool()) {
                    r.ErrorBrief = kNoBlog;
                    r.HomePage = j.value(QStringLiteral("create_blog_url")).toString().trimmed();
                } else {
                    r.Kind = 0;
                    r.HomePage = j.value(QStringLiteral("homepage")).toString().trimmed();
                }
            }
        } catch (const pv::Exception& e) {
            r.ErrorBrief = e.message();
        } catch (const std::exception& e) {
            r.ErrorBrief = QString::fromLocal8Bit(e.what());
        }
        c->deliver(&TdmQeTaskManager::OnGetUserInfoComplete, std::move(r));
    });
}

void TdmQeTaskManager::SignUpCommunityAccount(const QString& userName, const QString& password, const QString& email,
                                              const QString& actualName)
{
    Community* c = m_community.get();
    const Settings s = c->snapshot();
    TPvJSignupSNSAccountCompleteInfoRec rec;
    if (s.base.isEmpty() || !checkAddress(s.base, rec.ErrorText)) {
        if (rec.ErrorText.isEmpty())
            rec.ErrorText = kNotConfigured;
        c->deliver(&TdmQeTaskManager::OnSignUpComplete, rec);
        return;
    }
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    c->enqueue([c, s, userName, password, email, actualName, offset] {
        TPvJSignupSNSAccountCompleteInfoRec r;
        try {
            const Exchange ex = c->post(s, QStringLiteral("signup"),
                                        {{QStringLiteral("username"), userName},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("email"), email},
                                         {QStringLiteral("actual_name"), actualName},
                                         {QStringLiteral("utc_offset_minutes"), offset}});
            const QJsonValue result = ex.json.value(QStringLiteral("result"));
            // A refusal may come with any status; its field texts are what the user needs.
            if (ex.hasJson && result.isDouble() && result.toInt() == 1) {
                r.Result = 1;
                r.UserNameError = ex.json.value(QStringLiteral("username_error")).toString().trimmed();
                r.EmailError = ex.json.value(QStringLiteral("email_error")).toString().trimmed();
                r.ErrorText = ex.json.value(QStringLiteral("error")).toString().trimmed();
            } else if (!ex.ok) {
                r.ErrorText = ex.error;
            } else if (result.isDouble() && result.toInt() == 0) {
                r.Result = 0;
            } else {
                r.ErrorText = ex.json.value(QStringLiteral("error")).toString().trimmed();
                if (r.ErrorText.isEmpty())
                    r.ErrorText = kUnreadable;
            }
        } catch (const pv::Exception& e) {
            r.ErrorText = e.message();
        } catch (const std::exception& e) {
            r.ErrorText = QString::fromLocal8Bit(e.what());
        }
        c->deliver(&TdmQeTaskManager::OnSignUpComplete, std::move(r));
    });
}

namespace {

QStringList textList(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        const QString text = item.toString().trimmed();
        if (!text.isEmpty() && !out.contains(text))
            out << text;
    }
    return out;
}

} // namespace

void TdmQeTaskManager::GetCommunityBlogLists(const QString& blogAddress, const QString& userName,
                                             const QString& password)
{
    Community* c = m_community.get();
    const Settings s = c->snapshot();
    TPvJCommunityBlogListCompleteRec rec;
    if (s.base.isEmpty() || !checkAddress(s.base, rec.ErrorText)) {
        if (rec.ErrorText.isEmpty())
            rec.ErrorText = kNotConfigured;
        c->deliver(&TdmQeTaskManager::OnGetBlogListsComplete, std::move(rec));
        return;
    }
    if (!c->pictures) {
        c->pictures = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pvjotara-community-XXXXXX"));
        if (c->pictures->isValid())
            c->picturesFolder = c->pictures->path();
    }
    c->enqueue([c, s, blogAddress, userName, password] {
        TPvJCommunityBlogListCompleteRec r;
        try {
            const Exchange ex = c->post(s, QStringLiteral("bloglists"),
                                        {{QStringLiteral("username"), userName},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("homepage"), blogAddress}});
            const QJsonValue blogs = ex.json.value(QStringLiteral("blogs"));
            if (!ex.ok) {
                r.ErrorText = ex.error;
            } else if (!blogs.isArray()) {
                r.ErrorText = ex.json.value(QStringLiteral("error")).toString().trimmed();
                if (r.ErrorText.isEmpty())
                    r.ErrorText = kUnreadable;
            } else {
                bool readable = true;
                for (const QJsonValue& item : blogs.toArray()) {
                    if (!item.isObject()) {
                        readable = false;
                        break;
                    }
                    const QJsonObject b = item.toObject();
                    TPvLkCommunityBlogRec blog;
                    blog.Name = b.value(QStringLiteral("name")).toString().trimmed();
                    blog.Url = b.value(QStringLiteral("url")).toString().trimmed();
                    blog.ListId = b.value(QStringLiteral("list_id")).toVariant().toString().trimmed();
                    blog.ApiLink = b.value(QStringLiteral("api_link")).toString().trimmed();
                    blog.PhotoUploadUrl = b.value(QStringLiteral("photo_upload_url")).toString().trimmed();
                    blog.Kind = b.value(QStringLiteral("kind")).toInt();
                    blog.Categories = textList(b.value(QStringLiteral("categories")));
                    blog.Labels = textList(b.value(QStringLiteral("labels")));
                    blog.Tags = textList(b.value(QStringLiteral("tags")));
                    if (blog.ListId.isEmpty()) {
                        readable = false;
                        break;
                    }
                    r.Blogs.push_back(std::move(blog));
                }
                if (!readable) {
                    r.Blogs.clear();
                    r.ErrorText = kUnreadable;
                } else {
                    r.Failed = false;
                    r.AvatarFile = c->fetchPicture(s, ex.json.value(QStringLiteral("avatar_url")).toString(), QStringLiteral("avatar"));
                    r.PhotoFile = c->fetchPicture(s, ex.json.value(QStringLiteral("photo_url")).toString(), QStringLiteral("photo"));
                }
            }
        } catch (const pv::Exception& e) {
            r = TPvJCommunityBlogListCompleteRec{};
            r.ErrorText = e.message();
        } catch (const std::exception& e) {
            r = TPvJCommunityBlogListCompleteRec{};
            r.ErrorText = QString::fromLocal8Bit(e.what());
        }
        c->deliver(&TdmQeTaskManager::OnGetBlogListsComplete, std::move(r));
    });
}

pv::IntfPtr<IPvLkRuleManager> TdmQeTaskManager::RuleManager()
{
    if (!m_ruleManager) {
        try {
            m_ruleManager = pv::bindExport<IPvLkRuleManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetRuleManager"));
        } catch (...) {
            m_ruleManager = nullptr;
        }
        if (m_ruleManager)
            m_blogSupport = m_ruleManager->GetBlogSupportInfo();
    }
    return m_ruleManager;
}

std::uint8_t TdmQeTaskManager::GetHostCapabilities(int hostId)
{
    if (!RuleManager() || !m_blogSupport)
        return 0;
    const std::uint8_t flags = m_blogSupport->GetHostFlags(hostId);
    return std::uint8_t(((flags >> 1) & 1) | (((flags >> 3) & 1) << 1) | (((flags >> 2) & 1) << 2) | (((flags >> 6) & 1) << 3));
}

void TdmQeTaskManager::SetProxySettingsStore(const pv::IntfPtr<IPvJProxySettingsStore>& store)
{
    std::lock_guard<std::mutex> guard(m_community->settingsLock);
    m_community->store = store;
}

void TdmQeTaskManager::ApplyProxySettings()
{
    pv::IntfPtr<IPvJProxySettingsStore> store;
    {
        std::lock_guard<std::mutex> guard(m_community->settingsLock);
        store = m_community->store;
    }
    if (!store)
        return;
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
                    proxies[i] = toProxy(use);
                }
            }
        } catch (...) {
            proxies[i] = TPvProxyRec{};
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_community->settingsLock);
        m_community->httpProxy = proxies[0];
        m_community->httpsProxy = proxies[1];
    }
    // the microblog jobs take the same proxy through the blog rules
    TPvJProxyRec rule;
    const auto ruleProxy = [](const TPvProxyRec& p) {
        TPvLkProxyRec r;
        r.Host = p.Host;
        r.Port = p.Port;
        r.NeedAuthentication = !p.UserName.isEmpty();
        r.Authentication.UserName = p.UserName;
        r.Authentication.Password = p.Password;
        return r;
    };
    rule.UseProxy = !proxies[0].Host.isEmpty() || !proxies[1].Host.isEmpty();
    rule.ProxyKind = proxies[proxies[1].Host.isEmpty() ? 0 : 1].ProxyType;
    rule.HTTPProxy = ruleProxy(proxies[0]);
    rule.HTTPSProxy = ruleProxy(proxies[1]);
    try {
        const auto rules = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
        if (rules)
            rules->SetProxySource([rule](TPvJProxyRec& proxy) {
                proxy = rule;
                return true;
            });
    } catch (...) {
        // without the blog service there are no microblog jobs to set up
    }
}
