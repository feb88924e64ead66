/*
 * Sends JSON requests to a configured web service and fetches pictures, blocking until each
 * transfer ends. A request checks the base address, sets up an HTTP caller with proxy and
 * timeouts, registers that caller where a cancel can reach it, transfers, unregisters it and reads
 * the answer. The registration slot, its lock and the cancel flag belong to whoever made the
 * client. Post reports trouble by raising EPvBlogCallError or by a reply whose Ok is false, while
 * Picture turns its failures into an empty result.
 */
#include "companion/PvBlogService/PvLkCommunityClient.h"

#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogProtocol.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QUrl>

namespace community_client {

constexpr std::uint8_t kInsufficientInfo = 130;
// In bytes and inclusive: 1048576 bytes still pass in Picture, 1048577 give an empty result.
constexpr qsizetype kCommunityPictureCap = 1024 * 1024;

const QString kNotConfigured = QStringLiteral("The Velmoor account service is not configured.");
const QString kUnreadable = QStringLiteral("The Velmoor account service sent a reply that could not be read.");
const QString kInsecure = QStringLiteral("The Velmoor account service address must start with https://.");
const QString kBadAddress = QStringLiteral("The Velmoor account service address is not valid.");

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// The base without trailing slashes; raises when it is missing, not http(s), carries user info, or
// is plain http to a host that is not this machine.
QString checkedBase(const QString& address)
{
    QString base = address.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        throw EPvBlogCallError(kInsufficientInfo, kNotConfigured);
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EPvBlogCallError(kInsufficientInfo, kBadAddress);
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host().toLower()))
        throw EPvBlogCallError(kInsufficientInfo, kInsecure);
    return base;
}

// Picks the stored proxy by the scheme of the address to be fetched. Without a stored proxy in
// use, the record goes back with its defaults.
TPvProxyRec proxyFor(const QString& url)
{
    TPvProxyRec p;
    TPvJProxyRec stored;
    if (!PvLkStoredProxy(stored) || !stored.UseProxy)
        return p;
    const TPvLkProxyRec& use = url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? stored.HTTPSProxy : stored.HTTPProxy;
    p.Host = use.Host.trimmed();
    p.Port = use.Port;
    if (use.NeedAuthentication) {
        p.UserName = use.Authentication.UserName;
        p.Password = use.Authentication.Password;
    }
    // Kinds 0 to 3 pass through; a stored 4 becomes 0.
    p.ProxyType = stored.ProxyKind <= 3 ? stored.ProxyKind : 0;
    return p;
}

// The failure of a transfer without a JSON answer, in the service's words.
EPvBlogCallError transportError(const TPvLkExecutionStatusRec& st, int status)
{
    // These codes decide before the HTTP status does, so a read timeout is reported as one
    // whatever status came with it.
    switch (st.ErrorCode) {
    case PvErrorCode::Aborted:
        return {PvBlogError::Aborted, QStringLiteral("Task aborted.")};
    case PvErrorCode::ReadTimeout:
        return {PvBlogError::ReadTimeout, QStringLiteral("The Velmoor account service did not answer in time.")};
    case PvErrorCode::EmptyResponse:
        return {PvErrorCode::EmptyResponse, QStringLiteral("The Velmoor account service closed the connection without an answer.")};
    case PvInetErrorCode::NotVerified:
        return {PvBlogError::CertificateNotVerified,
                QStringLiteral("The secure connection to the Velmoor account service could not be verified.")};
    default:
        break;
    }
    // A status here means the service did answer: 503 becomes a server fault, while 0 falls
    // through to unreachable.
    if (status >= 300)
        return {PvBlogError::ServerFault, QStringLiteral("The Velmoor account service answered with an error (%1).").arg(st.ErrorMessage)};
    return {PvBlogError::Unreachable, QStringLiteral("The Velmoor account service could not be reached: %1").arg(st.ErrorMessage)};
}

} // namespace community_client

using namespace community_client;

// The settings are copied, but the flag, the lock and the slot are held by reference and must
// outlive this client. The base is not checked here, so a bad one shows up at the first Post.
TPvLkCommunityClient::TPvLkCommunityClient(const Settings& settings, const std::atomic<bool>& cancelled, std::mutex& runningLock,
                                           pv::IntfPtr<IPvHTTPCaller>& running)
    : m_settings(settings), m_cancelled(cancelled), m_runningLock(runningLock), m_running(running)
{
}

pv::IntfPtr<IPvHTTPCaller> TPvLkCommunityClient::caller(const QString& url)
{
    pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    if (!http)
        throw EPvBlogCallError(kInsufficientInfo, QStringLiteral("The internet service cannot be loaded."));
    http->ResetRequest();
    http->SetUserAgent(QStringLiteral("PvJotara"));
    http->SetCAFile(m_settings.CAFile);
    // With both values 0 the transport keeps its own timeouts. If only one is set, the other needs
    // a number too: ConnectMs 5000 with ReadMs 0 gives 5000 and 60000.
    if (m_settings.ConnectMs > 0 || m_settings.ReadMs > 0)
        http->SetTimeouts(m_settings.ConnectMs > 0 ? m_settings.ConnectMs : 30000, m_settings.ReadMs > 0 ? m_settings.ReadMs : 60000);
    http->SetProxyInfo(proxyFor(url));
    return http;
}

// Testing the flag and filling the slot happen under one lock. A cancel that sets the flag first
// is seen here, and one that comes later finds the caller in the slot to disconnect.
bool TPvLkCommunityClient::attach(const pv::IntfPtr<IPvHTTPCaller>& http)
{
    std::lock_guard<std::mutex> g(m_runningLock);
    if (m_cancelled)
        return false;
    m_running = http;
    return true;
}

void TPvLkCommunityClient::detach()
{
    std::lock_guard<std::mutex> g(m_runningLock);
    m_running = nullptr;
}

TPvLkCommunityReplyRec TPvLkCommunityClient::Post(const QString& name, const QJsonObject& body)
{
    // Checked once and kept. When the check raises, m_base stays empty and the next call checks
    // again.
    if (m_base.isEmpty())
        m_base = checkedBase(m_settings.Base);
    const QString url = m_base + QLatin1Char('/') + name;
    pv::IntfPtr<IPvHTTPCaller> http = caller(url);
    http->SetContentType(QStringLiteral("application/json; charset=utf-8"));
    http->SetAccept(QStringLiteral("application/json"));
    QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The buffer reads payload in place without a copy, so payload must stay alive and unchanged
    // until the transfer is over.
    QBuffer in(&payload);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    if (!attach(http))
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    const bool sent = http->Post(url, &in, &out);
    detach();
    in.close();
    payload.fill('\0'); // the password does not linger in this buffer
    // A cancel during the transfer wins over its outcome, even when a complete answer arrived.
    if (m_cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));

    TPvLkCommunityReplyRec reply;
    reply.Status = http->GetResponseCode();
    QJsonParseError parseError;
    // Parsed before looking at sent, because a refusal with an error status can still carry a JSON
    // object. An empty body or a JSON array leaves HasJson false.
    const QJsonDocument doc = QJsonDocument::fromJson(out.data(), &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        reply.Json = doc.object();
        reply.HasJson = true;
    }
    if (!sent) {
        TPvLkExecutionStatusRec st;
        http->GetErrorStatus(st);
        if (!reply.HasJson)
            throw transportError(st, reply.Status);
        return reply; // the caller reads the service's own answer
    }
    if (!reply.HasJson)
        throw EPvBlogCallError(PvBlogError::InvalidReply, kUnreadable);
    // Reached only when the transfer succeeded and the body was a JSON object; a refusal returned
    // above keeps Ok false.
    reply.Ok = true;
    return reply;
}

QString TPvLkCommunityClient::ErrorOf(const TPvLkCommunityReplyRec& reply)
{
    // A missing or non-text "error" reads as empty. So a blank one with status 500 gives the HTTP
    // 500 text, and with a successful reply the unreadable text.
    const QString text = reply.Json.value(QStringLiteral("error")).toString().trimmed();
    if (!text.isEmpty())
        return text;
    if (!reply.Ok && reply.Status >= 300)
        return QStringLiteral("The Velmoor account service answered with an error (HTTP %1).").arg(reply.Status);
    return kUnreadable;
}

QByteArray TPvLkCommunityClient::Picture(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    try {
        pv::IntfPtr<IPvHTTPCaller> http = caller(url.toString());
        const std::atomic<bool>& cancelled = m_cancelled;
        // a picture past the cap is not read on
        http->SetProgressHandler([&cancelled](int& position) { return !cancelled.load() && position <= kCommunityPictureCap; });
        if (!attach(http))
            return {};
        QByteArray bytes;
        const bool ok = http->Get(url.toString(), bytes);
        detach();
        // The size is tested again on what arrived, so the cap holds whatever the progress handler
        // was told.
        if (!ok || bytes.size() > kCommunityPictureCap)
            return {};
        return bytes;
    } catch (const std::exception&) {
        // The exception may come before or after attach; emptying the slot works for both.
        detach();
        return {};
    }
}
