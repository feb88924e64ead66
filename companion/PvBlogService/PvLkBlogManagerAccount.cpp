// The blog manager's account sign-in: the web sign-in of hosts that authorise in the browser
// (OAuth 1.0a with the system browser and a one-shot loopback listener).
#include "companion/PvBlogService/PvLkBlogManagerJob.h"

#include "companion/PvBlogService/PvLkBlogHosts.h"
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "core/binder/PvJBinders.h"
#include "foundation/PvLinkOpener.h"
#include "foundation/PvOAuthRequest.h"
#include "web_service_base/PvLoopbackListener.h"

#include <QBuffer>
#include <QUrlQuery>
#include <condition_variable>
#include <map>

using namespace pvblog_detail;

namespace {

// The two sign-in codes tell the caller whether a fresh try makes sense: 107 when no usable answer
// or access token came, 108 when the sign-in was refused or could not even be started.
constexpr std::uint8_t kAuthenticationFailed = 107; // expired or never answered
constexpr std::uint8_t kAuthorizationFailed = 108;  // refused in the browser or by the host
// 300000 ms, five minutes; used whenever the configured timeout is zero or negative.
constexpr std::int32_t kDefaultWebLoginTimeoutMs = 5 * 60 * 1000;

} // namespace

// The web sign-ins waiting for the browser: by request token, what the loopback address caught.
struct TPvLkBlogManager::WebLogin {
    // An entry begins as Waiting and leaves that state once, when the job that owns the listener
    // settles it. Expired also stands for a cancelled wait and for a page that could not be
    // opened.
    enum class State { Waiting, Answered, Denied, Expired };
    struct Pending {
        State Answer = State::Waiting;
        QString Verifier;
    };
    // Guards ByToken and each entry in it. The object is shared by the preparing job and the login
    // job, so neither may touch the map without this lock.
    std::mutex Lock;
    std::condition_variable Changed;
    std::map<QString, Pending> ByToken;

    // Creates the entry if the token is new and overwrites it otherwise, so the same call both
    // registers a sign-in and ends it.
    void settle(const QString& token, State state, const QString& verifier)
    {
        {
            std::lock_guard<std::mutex> g(Lock);
            Pending& p = ByToken[token];
            p.Answer = state;
            p.Verifier = verifier;
        }
        // Waiters for different tokens share one condition, so all are woken and each rechecks its
        // own entry. Signalling after the lock is released lets them take it at once.
        Changed.notify_all();
    }
};

namespace {

// One signed form POST of the web sign-in; the reply's form fields.
QUrlQuery signedPost(std::atomic<bool>& cancelled, pv::IntfPtr<IPvHTTPCaller>& slot, std::mutex& slotLock, const TPvLkBlogHostRule& host,
                     const QString& url, const QString& token, const QString& tokenSecret, const QList<QPair<QString, QString>>& extra,
                     const QString& caFile, std::int32_t connectMs, std::int32_t readMs)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty()
        || (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && (address.host() == QLatin1String("127.0.0.1")
                                                                                         || address.host() == QLatin1String("localhost")))))
        throw EPvBlogCallError(kAuthorizationFailed, QStringLiteral("The host's sign-in address must be an https address."));
    TPvOAuthRequest signer;
    signer.SetURL(url);
    signer.SetHTTPMethod(0);
    signer.SetSignatureMethod(1);
    signer.SetConsumerKey(host.ConsumerKey);
    signer.SetConsumerSecret(host.ConsumerSecret);
    // Both are empty when a request token is asked for; for the access token they are the request
    // token and its secret, which the signature then depends on.
    signer.SetToken(token);
    signer.SetTokenSecret(tokenSecret);
    // OAuth signs the extra parameters too, so they must be added before the signed body is built.
    for (const auto& [name, value] : extra)
        signer.AddParameter(name, value);
    const QByteArray body = signer.GetSignedParams(false).toUtf8();

    pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    if (!http)
        throw EPvBlogCallError(130, QStringLiteral("The internet service cannot be loaded."));
    http->ResetRequest();
    http->SetCAFile(caFile);
    // With one value set, the other falls back to 30 or 60 seconds: connectMs 5000 and readMs 0
    // give 5000 and 60000. With neither set, the caller's own timeouts stay.
    if (connectMs > 0 || readMs > 0)
        http->SetTimeouts(connectMs > 0 ? connectMs : 30000, readMs > 0 ? readMs : 60000);
    http->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    {
        // From here until the slot is reset, a thread that holds the same lock can reach the
        // request while Post blocks.
        std::lock_guard<std::mutex> g(slotLock);
        slot = http;
    }
    QBuffer in;
    in.setData(body);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The flag is read after the slot is filled, so a cancellation that came too early to find the
    // request in the slot still keeps it from being sent.
    const bool ok = !cancelled && http->Post(url, &in, &out);
    {
        std::lock_guard<std::mutex> g(slotLock);
        slot = nullptr;
    }
    // Tested before the result, because a Post broken off by a cancellation also fails and would
    // otherwise be reported as a network error.
    if (cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    if (!ok) {
        const int code = http->GetResponseCode();
        if (code == 401 || code == 403)
            throw EPvBlogCallError(kAuthorizationFailed, QStringLiteral("The host refused the sign-in."));
        // Failures other than 401 and 403 keep the caller's own code and message; a code of 0
        // becomes Unreachable so that a failure never looks like success.
        TPvLkExecutionStatusRec status;
        http->GetErrorStatus(status);
        throw EPvBlogCallError(status.ErrorCode ? status.ErrorCode : PvBlogError::Unreachable, status.ErrorMessage);
    }
    // Without the trim, a line break at the end of the reply would become part of the last field,
    // for example of the token secret, and spoil later signatures.
    return QUrlQuery(QString::fromUtf8(out.data()).trimmed());
}

} // namespace

void TPvLkBlogManager::SetOnWebAuthComplete(const TPvLkWebAuthCompleteEvent& handler)
{
    setHandler(m_onWebAuth, handler);
}

void TPvLkBlogManager::SetOnGetTokenComplete(const TPvLkGetTokenCompleteEvent& handler)
{
    setHandler(m_onGetToken, handler);
}

void TPvLkBlogManager::SetSettingsFile(const QString& fileName)
{
    // The file is read before the lock is taken, so other threads do not wait for the disk; name
    // and CA file then change together.
    const QString caFile = TPvLkBlogHostTable::Load(fileName).CAFile();
    std::lock_guard<std::mutex> g(m_lock);
    m_settingsFile = fileName;
    m_settingsCAFile = caFile;
}

void TPvLkBlogManager::SetWebLoginTimeout(std::int32_t ms)
{
    // Read when a sign-in job starts, so a wait already under way keeps its old limit.
    std::lock_guard<std::mutex> g(m_lock);
    m_webLoginTimeoutMs = ms;
}

void TPvLkBlogManager::SetLinkOpener(const std::function<bool(const QString& address)>& opener)
{
    pv::setLinkOpener(opener);
}

std::int32_t TPvLkBlogManager::PrepareLogin(const TPvJBMPrepareLoginRec& request)
{
    {
        // The shared map is made before the job starts, so both sign-in jobs find the same one.
        // The request is captured by value because the job may outlive the caller's copy.
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_webLogins)
            m_webLogins = std::make_shared<WebLogin>();
    }
    return start([this, request](Job& job) { runPrepareLogin(job, request); }, {}, {});
}

std::int32_t TPvLkBlogManager::Login(const TPvJBMLoginRec& request)
{
    {
        // Also needed when no sign-in was prepared: runLogin then finds an empty map and reports
        // 107 instead of using a null pointer.
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_webLogins)
            m_webLogins = std::make_shared<WebLogin>();
    }
    return start([this, request](Job& job) { runLogin(job, request); }, {}, {});
}

TPvLkBlogManager::SignInSettings TPvLkBlogManager::signInSettings()
{
    // Takes all settings under one lock, so a job works with a consistent set even if a setter
    // runs meanwhile. transportCAFile is called with m_lock held and must not lock it again.
    std::lock_guard<std::mutex> g(m_lock);
    return {m_settingsFile, transportCAFile(), m_connectTimeoutMs, m_readTimeoutMs,
            m_webLoginTimeoutMs > 0 ? m_webLoginTimeoutMs : kDefaultWebLoginTimeoutMs, m_webLogins};
}

void TPvLkBlogManager::runPrepareLogin(Job& job, const TPvJBMPrepareLoginRec& request)
{
    TPvLkWebAuthCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    const SignInSettings set = signInSettings();
    const QString& caFile = set.CAFile;
    const std::int32_t connectMs = set.ConnectMs, readMs = set.ReadMs;
    const std::shared_ptr<WebLogin>& logins = set.Logins;
    const TPvLkBlogHostTable table = TPvLkBlogHostTable::Load(set.SettingsFile);
    const std::int32_t timeoutMs = set.TimeoutMs;
    // Null for an unknown host id. The test is left to the try block so that this, too, reaches
    // the handler as a failed result.
    const TPvLkBlogHostRule* host = table.Find(request.HostId);
    // Declared outside the try block because it must keep listening after the handler has been
    // told, until the browser answers.
    TPvLoopbackListener listener;
    QString token;
    try {
        if (!host || !host->WebLogin)
            throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog host does not sign in through the browser."));
        // Must come first: the callback address sent with the token request is that of the open
        // listener.
        if (!listener.Listen())
            throw EPvBlogCallError(kAuthorizationFailed, QStringLiteral("No local address could take the sign-in answer."));
        const QUrlQuery reply = signedPost(job.Cancelled, job.Http, job.Lock, *host, host->OAuthRequest, QString(), QString(),
                                           {{QStringLiteral("oauth_callback"), listener.CallbackURL()}}, caFile, connectMs, readMs);
        token = reply.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
        done.TokenSecret = reply.queryItemValue(QStringLiteral("oauth_token_secret"), QUrl::FullyDecoded);
        // a host that did not take the callback would send the verifier somewhere else
        if (token.isEmpty() || reply.queryItemValue(QStringLiteral("oauth_callback_confirmed")) != QLatin1String("true"))
            throw EPvBlogCallError(kAuthorizationFailed, QStringLiteral("The host gave no request token for this sign-in."));
        // Set before the browser opens, since the answer can arrive at any moment after that.
        listener.SetExpectedToken(token);
        QUrl authorize(host->OAuthAuthorize);
        // Starts from the query already in the configured address, so its parameters are kept.
        QUrlQuery query(authorize);
        // The token was fully decoded above and must be encoded again: a token "a+b" goes out as
        // "a%2Bb", while a bare plus could be read as a space.
        query.addQueryItem(QStringLiteral("oauth_token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
        authorize.setQuery(query);
        // Registered before the page opens and before the handler gets the token, so a Login made
        // at once finds the entry and waits.
        logins->settle(token, WebLogin::State::Waiting, QString());
        if (!pv::openOutsideLink(authorize.toString(QUrl::FullyEncoded)))
            throw EPvBlogCallError(kAuthorizationFailed, QStringLiteral("The sign-in page could not be opened in the browser."));
        done.Token = token;
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
        done.TokenSecret.clear();
        // Ends the wait of a login that might know this token. The test keeps an entry from being
        // made under an empty key when no token was received.
        if (!token.isEmpty())
            logins->settle(token, WebLogin::State::Expired, QString());
        deliver(m_onWebAuth, done);
        return;
    }
    // the wizard shows its page for the browser and asks for the token when the user goes on
    deliver(m_onWebAuth, done);
    // The job stays busy here until an answer, a refusal, the timeout or a cancellation; the last
    // two both give an empty verifier without a denial and end as Expired.
    const QString verifier = listener.WaitForVerifier(timeoutMs, [&job] { return job.Cancelled.load(); });
    logins->settle(token, !verifier.isEmpty() ? WebLogin::State::Answered
                                              : (listener.WasDenied() ? WebLogin::State::Denied : WebLogin::State::Expired),
                   verifier);
}

void TPvLkBlogManager::runLogin(Job& job, const TPvJBMLoginRec& request)
{
    TPvLkGetTokenCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    const SignInSettings set = signInSettings();
    const QString& caFile = set.CAFile;
    const std::int32_t connectMs = set.ConnectMs, readMs = set.ReadMs;
    const std::shared_ptr<WebLogin>& logins = set.Logins;
    const TPvLkBlogHostTable table = TPvLkBlogHostTable::Load(set.SettingsFile);
    const TPvLkBlogHostRule* host = table.Find(request.HostId);
    try {
        if (!host || !host->WebLogin)
            throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This blog host does not sign in through the browser."));
        // A verifier supplied by the caller skips the browser wait and the map altogether.
        QString verifier = request.Verifier.trimmed();
        if (verifier.isEmpty()) {
            std::unique_lock<std::mutex> g(logins->Lock);
            const auto known = logins->ByToken.find(request.Token);
            if (known == logins->ByToken.end())
                throw EPvBlogCallError(kAuthenticationFailed, QStringLiteral("No sign-in in the browser is waiting for this account."));
            // The wait is cut into 100 ms steps so that a cancellation is noticed even if nobody
            // signals Changed. The map iterator stays valid while other tokens are inserted.
            while (known->second.Answer == WebLogin::State::Waiting && !job.Cancelled)
                logins->Changed.wait_for(g, std::chrono::milliseconds(100));
            // Copied first, because erasing the entry would leave a reference dangling.
            const WebLogin::Pending answer = known->second;
            logins->ByToken.erase(known); // one answer, used once
            // Comes before the state tests: a cancelled wait may still be Waiting and would
            // otherwise be reported as a timeout.
            if (job.Cancelled)
                throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
            if (answer.Answer == WebLogin::State::Denied)
                throw EPvBlogCallError(kAuthorizationFailed, QStringLiteral("The sign-in was refused in the browser."));
            if (answer.Answer != WebLogin::State::Answered)
                throw EPvBlogCallError(kAuthenticationFailed, QStringLiteral("The sign-in was not completed in the browser in time."));
            verifier = answer.Verifier;
        }
        const QUrlQuery reply = signedPost(job.Cancelled, job.Http, job.Lock, *host, host->OAuthAccess, request.Token, request.TokenSecret,
                                           {{QStringLiteral("oauth_verifier"), verifier}}, caFile, connectMs, readMs);
        done.Token = reply.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
        done.TokenSecret = reply.queryItemValue(QStringLiteral("oauth_token_secret"), QUrl::FullyDecoded);
        done.UserName = reply.queryItemValue(QStringLiteral("screen_name"), QUrl::FullyDecoded);
        // Some replies name the user in the second field. A missing name is no error, unlike a
        // missing token or secret.
        if (done.UserName.isEmpty())
            done.UserName = reply.queryItemValue(QStringLiteral("user_name"), QUrl::FullyDecoded);
        if (done.Token.isEmpty() || done.TokenSecret.isEmpty())
            throw EPvBlogCallError(kAuthenticationFailed, QStringLiteral("The host gave no access token."));
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
        // A reply may have held a token but no secret; clearing all three keeps half a result from
        // reaching the handler.
        done.Token.clear();
        done.TokenSecret.clear();
        done.UserName.clear();
    }
    deliver(m_onGetToken, done);
}
