// The rule manager's tasks: auto-discovery of a homepage (EditURI, then RSD), the automated test of an
// endpoint API by API, and the validation of a blog server's endpoint; each keeps a custom host for
// what it found to work.
#include "companion/PvBlogService/PvLkNetworkCheck.h"
#include "companion/PvBlogService/PvLkRuleManager.h"

#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "companion/PvBlogService/PvLkBlogPageFetch.h"
#include "core/binder/PvJBinders.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Each task error carries one of these codes: runUrlCheck uses kErrorDiscovery, runAutomatedTest
// uses kErrorValidation when started by ValidateApiLink and kErrorAutomatedTest when started by
// StartDiscovery. The detailed cause is in the status beside it.
constexpr std::uint8_t kErrorDiscovery = 1;
constexpr std::uint8_t kErrorAutomatedTest = 11;
constexpr std::uint8_t kErrorValidation = 13;

// APIs in the order they are preferred and tested.
const QList<std::int32_t> kTestedApis = {PvBlogApi::WordPress, PvBlogApi::MovableType, PvBlogApi::MetaWeblog, PvBlogApi::Blogger};

// Only the Aborted code gets the class EPvAbort; other codes get EPvRuleError, so a receiver can
// tell a cancelled task from a failed one by class as well as by code.
TPvLkExecutionStatusRec failure(std::uint8_t code, const QString& message)
{
    TPvLkExecutionStatusRec s;
    s.Success = false;
    s.ErrorCode = code;
    s.ErrorClass = code == PvBlogError::Aborted ? QStringLiteral("EPvAbort") : QStringLiteral("EPvRuleError");
    s.ErrorMessage = message;
    return s;
}

// The API an RSD entry names; 0 for one the library does not speak.
std::int32_t apiOfName(const QString& name)
{
    // Inner spaces are dropped too, so "Movable Type" and "MovableType" both become "movabletype"
    // and match below.
    const QString n = name.trimmed().toLower().remove(QLatin1Char(' '));
    if (n == QLatin1String("wordpress"))
        return PvBlogApi::WordPress;
    if (n == QLatin1String("movabletype"))
        return PvBlogApi::MovableType;
    if (n == QLatin1String("metaweblog"))
        return PvBlogApi::MetaWeblog;
    if (n == QLatin1String("blogger"))
        return PvBlogApi::Blogger;
    return 0;
}

// The EditURI link of a page's head: any attribute order, any quotes, any case; empty when none.
QString editUri(const QString& page)
{
    static const QRegularExpression linkTag(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // The \1 asks for the same quote that opened the value, or for nothing when there was none, so
    // rel="EditURI", rel='edituri' and rel=EditURI are all found.
    static const QRegularExpression rel(QStringLiteral("\\brel\\s*=\\s*([\"']?)\\s*edituri\\s*\\1"), QRegularExpression::CaseInsensitiveOption);
    // One alternative each for a double-quoted, a single-quoted and an unquoted value; only the
    // one that matched captures text, which is why the loop below looks at all three groups.
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A matching link tag without a usable href does not end the search; the next link tag is
    // tried.
    for (auto it = linkTag.globalMatch(page); it.hasNext();) {
        const QString tag = it.next().captured();
        if (!rel.match(tag).hasMatch())
            continue;
        const QRegularExpressionMatch m = href.match(tag);
        for (int i = 1; i <= 3; ++i)
            if (!m.captured(i).trimmed().isEmpty())
                return TPvLkBlogXmlRpc::Unescape(m.captured(i).trimmed());
    }
    return {};
}

// What readRsd keeps of a document. Ok starts false, so an early return of {} reads as failure. A
// document can be Ok and still have no Apis, which runUrlCheck treats like a broken one. Links
// stay as written, perhaps relative, until runUrlCheck resolves them.
struct RsdDocument {
    bool Ok = false;
    QString EngineName;
    QString HomePage;
    struct Api {
        QString Name;
        QString Link;
        bool Preferred = false;
    };
    QList<Api> Apis;
};

// An RSD document; not Ok when it is no well-formed RSD or declares a DOCTYPE (no entities are read).
RsdDocument readRsd(const QByteArray& bytes)
{
    RsdDocument doc;
    QXmlStreamReader xml(bytes);
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::DTD)
            return {};
        if (t != QXmlStreamReader::StartElement)
            continue;
        // The local name is compared in lower case and without its namespace. Depth is not checked
        // either: an api element counts wherever it stands below the root.
        const QString name = xml.name().toString().toLower();
        if (!sawRoot) {
            if (name != QLatin1String("rsd"))
                return {};
            sawRoot = true;
        } else if (name == QLatin1String("enginename")) {
            // readElementText moves the reader to the end tag. A child element in there raises a
            // reader error, which makes the whole document not Ok at the end.
            doc.EngineName = xml.readElementText().trimmed();
        } else if (name == QLatin1String("homepagelink")) {
            doc.HomePage = xml.readElementText().trimmed();
        } else if (name == QLatin1String("api")) {
            // Attribute names are matched exactly, unlike element names, so apiLink must be
            // written just like this. A missing attribute gives an empty string.
            const QXmlStreamAttributes a = xml.attributes();
            doc.Apis.append({a.value(QStringLiteral("name")).toString(), a.value(QStringLiteral("apiLink")).toString().trimmed(),
                             a.value(QStringLiteral("preferred")).toString().trimmed().toLower() == QLatin1String("true")});
        }
    }
    // Malformed or truncated XML ends the loop with an error; entries gathered up to that point
    // are thrown away, not half used.
    if (xml.hasError() || !sawRoot)
        return {};
    doc.Ok = true;
    return doc;
}

} // namespace

// Reads a page with the manager's transport settings. They are copied under m_lock and the lock is
// released before the transfer, so a slow server does not hold up the manager's other calls. The
// task's flag, lock and Http go along so that Task::cancel can reach the transfer while it runs.
QByteArray TPvLkRuleManager::fetch(Task& task, const QString& url, QString* finalUrl)
{
    TPvLkPageFetchRec settings;
    {
        std::lock_guard<std::mutex> g(m_lock);
        settings.CAFile = transportCAFile();
        settings.ConnectTimeoutMs = m_connectMs;
        settings.ReadTimeoutMs = m_readMs;
    }
    // what is past the cap is dropped; a page that never ends is stopped well after it
    settings.Cap = kPageCap;
    // With kPageCap at 2 MiB, up to 2 MiB are kept and the transfer is stopped after 16 MiB.
    settings.StopAfter = 8 * kPageCap;
    QByteArray body = PvLkFetchPage(url, settings, task.Cancelled, task.Lock, task.Http);
    if (finalUrl)
        *finalUrl = url;
    return body;
}

// Stores a working endpoint and then mirrors it in the cached custom hosts, so that FindBlogApis
// knows it without another read. It runs on a task's thread and therefore opens a store of its own
// instead of using m_mainStore. On failure hostId stays 0 and status says why; on success status
// is left untouched.
bool TPvLkRuleManager::saveCustomHost(const TPvLkRMURLInfoRec& endpoint, std::int32_t engineId, const QList<std::int32_t>& apis,
                                      std::int32_t& hostId, TPvLkExecutionStatusRec& status)
{
    hostId = 0;
    pv::IntfPtr<IPvQjDBTask> store = openStore();
    if (!store) {
        status = failure(130, QStringLiteral("The blog service cannot open the database."));
        return false;
    }
    TPvQjCustomHostRec host;
    host.EngineId = engineId;
    host.HostName = endpoint.Domain;
    host.Port = endpoint.Port;
    host.EndPoint = endpoint.Path;
    host.Https = endpoint.Https;
    // The first API is marked as the preferred one, so the caller must pass the list in order of
    // preference: {MovableType, Blogger} is stored with MovableType preferred.
    for (qsizetype i = 0; i < apis.size(); ++i)
        host.Apis.append({std::int16_t(apis[i]), i == 0});
    TPvQjExecResultRec r;
    store->BlogRules()->SaveCustomHost(host, r);
    if (r.Failed) {
        status = failure(130, r.Message);
        return false;
    }
    // Reached only after a successful save, so the cache does not hold a host that the database
    // refused.
    keepCustomHost(host);
    hostId = host.Id;
    return true;
}

// Outcome 0 needs a GetUsersBlogs call that succeeds with the given credentials. A failure comes
// back as outcome 1 or 2 with status filled in; on 0 status is not touched.
int TPvLkRuleManager::testApi(Task& task, const QString& url, std::int32_t apiType, const Credentials& who, TPvLkExecutionStatusRec& status)
{
    // This object lives in the stack frame while task.Caller lends it to other threads, so the
    // pointer must be cleared before the frame ends.
    TPvRpcCaller caller;
    transport(caller);
    {
        std::lock_guard<std::mutex> g(task.Lock);
        task.Caller = &caller;
    }
    // Declared after caller and so destroyed before it, on a normal return and on an exception
    // alike. Taking the lock makes a running cancel() finish with the pointer first; a later one
    // finds null.
    const struct Unbind {
        Task& t;
        ~Unbind()
        {
            std::lock_guard<std::mutex> g(t.Lock);
            t.Caller = nullptr;
        }
    } unbind{task};
    // A cancel that came before the caller was registered found nothing to stop, so it is passed
    // on here.
    if (task.Cancelled)
        caller.Cancel();
    std::atomic<bool> cancelled{false};
    TPvLkBlogEndpointRec endpoint;
    endpoint.ApiKind = apiType;
    endpoint.ApiUrl = url;
    endpoint.UserName = who.UserName;
    endpoint.Password = who.Password;
    try {
        TPvLkBlogXmlRpc rpc(endpoint, caller, task.Cancelled);
        const QList<TPvLkServerBlogRec> blogs = rpc.GetUsersBlogs();
        // For these two APIs the login alone does not pass the test: reading one recent post of
        // the first blog must work too. An account without blogs has nothing to read and passes on
        // the login.
        if ((apiType == PvBlogApi::MetaWeblog || apiType == PvBlogApi::MovableType) && !blogs.isEmpty()) {
            endpoint.BlogId = blogs.first().BlogId;
            TPvLkBlogXmlRpc(endpoint, caller, task.Cancelled).GetRecentPosts(1);
        }
        return 0;
    } catch (const EPvBlogCallError& e) {
        // A cancelled transfer may surface as an ordinary network error, so the flag decides
        // whether the status says Aborted. The refused login is judged by the original code, which
        // is why runAutomatedTest looks for an abort before it looks at outcome 2.
        status = failure(task.Cancelled ? PvBlogError::Aborted : e.code(), e.message());
        if (e.code() == PvBlogError::LoginRefused)
            return 2;
        return 1;
    }
}

// ---------------------------------------------------------------- requests

std::int32_t TPvLkRuleManager::StartUrlCheck(const QString& homepage)
{
    // The homepage is captured by value because the task runs on after this call has returned.
    return start([this, homepage](Task& task) { runUrlCheck(task, homepage); });
}

// Tests all of kTestedApis at a typed endpoint and saves what works, with no engine chosen. The
// https argument counts only when the text names no scheme. An invalid address still starts a
// task, so the caller learns of it through the same events as of other failures.
std::int32_t TPvLkRuleManager::StartDiscovery(const QString& endpoint, std::int32_t port, std::int32_t https)
{
    QString text = endpoint.trimmed();
    if (!text.isEmpty() && !text.contains(QLatin1String("://")))
        text = (https ? QStringLiteral("https://") : QStringLiteral("http://")) + text;
    TPvLkRMURLInfoRec info;
    VerifyEndPoint(text, port, info);
    return start([this, info](Task& task) { runAutomatedTest(task, info, 0, 0, false); });
}

// Tests just the API of the chosen engine. An ApiType of 0 would make runAutomatedTest go through
// all of kTestedApis instead.
std::int32_t TPvLkRuleManager::ValidateApiLink(const TPvLkRMApiLinkInfoRec& link, const TPvLkSupportedBlogEngineRec& engine)
{
    QUrl url;
    url.setScheme(link.Https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(link.Domain.trimmed());
    // A port that is the scheme's default is left out: 443 with https adds nothing, 8080 is
    // written into the address.
    if (link.Port > 0 && link.Port != (link.Https ? 443 : 80))
        url.setPort(link.Port);
    const QString path = link.Path.trimmed();
    // The path is joined as text, not through setPath, because setPath would encode a question
    // mark and turn a query typed with the path into part of the path.
    const QString full = url.toString(QUrl::FullyEncoded) + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    TPvLkRMURLInfoRec info;
    // the typed host and path must make a plain address by themselves
    if (!link.Domain.contains(QLatin1Char('@')) && !link.Domain.contains(QLatin1Char('/')))
        VerifyEndPoint(full, link.Https ? 443 : link.Port, info);
    const std::int32_t engineId = engine.Id;
    const std::int32_t api = engine.ApiType;
    return start([this, info, engineId, api](Task& task) { runAutomatedTest(task, info, engineId, api, true); });
}

// Fetches the homepage, follows its EditURI link to the RSD document and picks the best endpoint
// there. In m_onRsd, Kind 0 means an endpoint on the homepage's own host, 1 an endpoint that is
// only reported, 2 no usable discovery. A homepage that cannot be fetched is reported by
// m_onNoInternet or m_onUnreachable instead.
void TPvLkRuleManager::runUrlCheck(Task& task, const QString& homepage)
{
    raiseValue(m_onDiscoveryStart, task.Id, 0);
    TPvLkRSDCompleteRec done;
    done.TaskAction.TaskID = task.Id;
    done.HomeUrl = homepage.trimmed();
    const auto finish = [&] { raise(m_onRsd, done); };
    // An abort is not raised as a task error but still gets the closing m_onRsd. Kind is not set
    // here, so a receiver has to look at Status first.
    const auto fail = [&](const TPvLkExecutionStatusRec& status) {
        done.Status = status;
        if (status.ErrorCode != PvBlogError::Aborted) {
            TPvLkTaskErrorRec error{done.TaskAction, kErrorDiscovery, status};
            raise(m_onTaskError, error);
        }
        finish();
    };

    TPvLkRMURLInfoRec home;
    VerifyEndPoint(homepage, 0, home);
    if (!home.Valid) {
        fail(failure(PvBlogError::Unreachable, QStringLiteral("The blog homepage address is not valid.")));
        return;
    }
    done.HomeUrl = home.Url;
    QString page;
    try {
        page = QString::fromUtf8(fetch(task, home.Url));
    } catch (const EPvBlogCallError& e) {
        if (e.code() == PvBlogError::Aborted) {
            fail(failure(PvBlogError::Aborted, QStringLiteral("Task aborted.")));
            return;
        }
        // no network at all is told apart from a homepage that does not answer
        raiseValue(PvLkNetwork::IsOffline(e.message()) ? m_onNoInternet : m_onUnreachable, task.Id, 0);
        return;
    }

    const QUrl homeUrl(home.Url);
    // The link may be relative to the homepage. An empty link would resolve to the homepage
    // itself, so the next line tests the link as well as the result.
    const QUrl rsdUrl = PlainWebAddress(homeUrl.resolved(QUrl(editUri(page))));
    if (editUri(page).isEmpty() || rsdUrl.isEmpty()) {
        done.Kind = 2; // no discovery
        finish();
        return;
    }
    RsdDocument rsd;
    try {
        rsd = readRsd(fetch(task, rsdUrl.toString(QUrl::FullyEncoded)));
    } catch (const EPvBlogCallError& e) {
        // Only an abort ends the task here. Other fetch failures leave rsd not Ok and come out as
        // Kind 2 below.
        if (e.code() == PvBlogError::Aborted) {
            fail(failure(PvBlogError::Aborted, QStringLiteral("Task aborted.")));
            return;
        }
    }
    if (!rsd.Ok || rsd.Apis.isEmpty()) {
        done.Kind = 2; // broken, empty or unreadable
        finish();
        return;
    }
    done.EngineName = rsd.EngineName;

    // every endpoint named, the one the library prefers first
    TPvLkBlogApiArray known;
    for (const RsdDocument::Api& a : rsd.Apis) {
        const QUrl link = PlainWebAddress(rsdUrl.resolved(QUrl(a.Link)));
        if (link.isEmpty())
            continue;
        TPvLkBlogApiRec api{0, apiOfName(a.Name), a.Name.trimmed(), link.toString(QUrl::FullyEncoded), a.Preferred};
        // The first usable link is kept even when its API is unknown, so a Kind 1 report can still
        // name an address.
        if (done.ApiUrl.isEmpty())
            done.ApiUrl = api.ApiUrl;
        if (api.ApiType != 0)
            known.append(api);
    }
    // The order comes from kTestedApis, not from the document's preferred flag: Blogger,
    // MetaWeblog, WordPress becomes WordPress, MetaWeblog, Blogger. The stable sort keeps the
    // document's order among entries of the same API.
    std::stable_sort(known.begin(), known.end(), [](const TPvLkBlogApiRec& a, const TPvLkBlogApiRec& b) {
        return kTestedApis.indexOf(a.ApiType) < kTestedApis.indexOf(b.ApiType);
    });
    if (known.isEmpty()) {
        done.Kind = 1; // only interfaces the library does not speak
        finish();
        return;
    }
    const TPvLkBlogApiRec& first = known.first();
    done.ApiType = first.ApiType;
    done.ApiUrl = first.ApiUrl;
    done.Apis = known;
    // credentials go only to the homepage's own host, and never from https down to http
    const QUrl endpoint(first.ApiUrl);
    // The whole host name must match apart from case, so an endpoint on a subdomain counts as
    // another host and is reported as Kind 1 without being saved.
    const bool sameHost = endpoint.host().compare(homeUrl.host(), Qt::CaseInsensitive) == 0;
    const bool downgrade = home.Https && endpoint.scheme().toLower() == QLatin1String("http");
    if (!sameHost || downgrade) {
        done.Kind = 1;
        finish();
        return;
    }
    TPvLkRMURLInfoRec at;
    VerifyEndPoint(first.ApiUrl, 0, at);
    QList<std::int32_t> apis;
    // A custom host has one address, so only APIs at the chosen endpoint are gathered. With
    // WordPress and MetaWeblog there and Blogger elsewhere, the first two are saved and WordPress
    // is preferred.
    for (const TPvLkBlogApiRec& a : known)
        if (!apis.contains(a.ApiType) && QUrl(a.ApiUrl) == endpoint)
            apis.append(a.ApiType);
    TPvLkExecutionStatusRec status;
    std::int32_t hostId = 0;
    // A failed save does not undo the discovery: Kind is still 0 and HostId keeps its initial
    // value.
    if (at.Valid && saveCustomHost(at, 0, apis, hostId, status)) {
        done.HostId = hostId;
        for (TPvLkBlogApiRec& a : done.Apis)
            if (QUrl(a.ApiUrl) == endpoint)
                a.HostId = hostId;
    }
    done.Kind = 0;
    finish();
}

// Tries the APIs one after another at a single address. A server fault moves on to the next API; a
// refused login or another kind of failure ends the test. What worked is saved as one custom host.
// An engineId of 0 means no engine, an onlyApi of 0 means all of kTestedApis.
void TPvLkRuleManager::runAutomatedTest(Task& task, const TPvLkRMURLInfoRec& endpoint, std::int32_t engineId, std::int32_t onlyApi,
                                        bool validation)
{
    TPvLkAutomatedTestCompleteRec done;
    done.TaskId = task.Id;
    TPvLkCustomHostSavedRec saved;
    saved.TaskAction.TaskID = task.Id;
    // Each return below goes through here once, so m_onTestComplete closes failed and aborted runs
    // too. The saved record copies from done, which must therefore be filled before the call. A
    // failed validation also raises m_onHostSaved, with the failure in its Status.
    const auto end = [&](const TPvLkExecutionStatusRec& status) {
        done.Result = status.Success ? 0 : 1;
        if (!status.Success && status.ErrorCode != PvBlogError::Aborted) {
            TPvLkTaskErrorRec error{saved.TaskAction, validation ? kErrorValidation : kErrorAutomatedTest, status};
            raise(m_onTaskError, error);
        }
        raise(m_onTestComplete, done);
        if (validation) {
            saved.Status = status;
            saved.HostId = done.HostId;
            saved.ApiType = done.ApiType;
            saved.ApiUrl = done.ApiUrl;
            raise(m_onHostSaved, saved);
        }
    };
    if (!endpoint.Valid) {
        raiseValue(m_onLinkInvalid, task.Id, 0);
        end(failure(PvBlogError::InvalidReply, QStringLiteral("API link is invalid.")));
        return;
    }
    Credentials who;
    {
        // One copy serves the whole run, so the APIs are all tested with the same credentials even
        // if they are changed meanwhile.
        std::lock_guard<std::mutex> g(m_lock);
        who = m_credentials;
    }
    const QList<std::int32_t> apis = onlyApi ? QList<std::int32_t>{onlyApi} : kTestedApis;
    raiseValue(m_onTestStart, task.Id, std::int32_t(apis.size()));
    QList<std::int32_t> working;
    TPvLkExecutionStatusRec last = failure(PvBlogError::NotSupported, QStringLiteral("No publishing interface answered at this address."));
    for (qsizetype i = 0; i < apis.size(); ++i) {
        if (task.Cancelled) {
            end(failure(PvBlogError::Aborted, QStringLiteral("Task aborted.")));
            return;
        }
        raiseValue(m_onApiTestStart, task.Id, apis[i]);
        TPvLkExecutionStatusRec status;
        const int outcome = testApi(task, endpoint.Url, apis[i], who, status);
        TPvLkAPILinkValidationRec validated{task.Id, apis[i], std::uint8_t(outcome == 0 ? 0 : 1), 0};
        raise(m_onApiValidated, validated);
        // Counted in finished APIs: four give 25, 50, 75 and 100, a single one gives 100 at once.
        raiseValue(m_onTestProgress, task.Id, std::int32_t((i + 1) * 100 / apis.size()));
        // The loop goes on after a success, so that the saved host lists the other working APIs as
        // well.
        if (outcome == 0) {
            working.append(apis[i]);
            continue;
        }
        // Kept for the case that no API works: the fault of the last one tested is then the reason
        // reported.
        last = status;
        if (task.Cancelled || status.ErrorCode == PvBlogError::Aborted) {
            end(failure(PvBlogError::Aborted, QStringLiteral("Task aborted.")));
            return;
        }
        // Stopping here keeps refused credentials from being tried again with the remaining APIs.
        if (outcome == 2) {
            raiseValue(m_onRejected, task.Id, apis[i]);
            raiseValue(m_onTestResult, task.Id, 1);
            end(status);
            return;
        }
        // a fault means this API is not served here; anything else means the address serves none
        if (status.ErrorCode == PvBlogError::ServerFault)
            continue;
        if (PvLkNetwork::IsOffline(status.ErrorMessage))
            raiseValue(m_onNoInternet, task.Id, apis[i]);
        // A timeout, an unreachable server or an unverified certificate does not show that the
        // address is wrong, so those three do not raise the invalid link event.
        if (status.ErrorCode != PvBlogError::Unreachable && status.ErrorCode != PvBlogError::ReadTimeout
            && status.ErrorCode != PvBlogError::CertificateNotVerified)
            raiseValue(m_onLinkInvalid, task.Id, apis[i]);
        raiseValue(m_onTestResult, task.Id, 1);
        end(status);
        return;
    }
    if (working.isEmpty()) {
        raiseValue(m_onTestResult, task.Id, 1);
        end(last);
        return;
    }
    raiseValue(m_onTestResult, task.Id, 0);
    // The list follows the order of testing, so its first entry is the preferred API.
    done.ApiType = working.first();
    done.ApiUrl = endpoint.Url;
    TPvLkExecutionStatusRec status;
    // The test result 0 has already been raised by now; a failed save still turns the Result of
    // the completion record into 1.
    if (!saveCustomHost(endpoint, engineId, working, done.HostId, status)) {
        end(status);
        return;
    }
    end(TPvLkExecutionStatusRec{});
}
