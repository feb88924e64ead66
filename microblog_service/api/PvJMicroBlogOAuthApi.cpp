/*
 * Signs in to the services by OAuth and sends their signed requests, with MicroBlogType choosing
 * hosts, paths and the form of the signature. PrepareLogin fetches a request token and opens the
 * authorize page; Login trades that token and the verifier for an access token; SendSignedRequest
 * signs with m_token. They share one m_http, m_signer and header list, so requests of one object
 * must not overlap. prepareSigner clears the signer and must run before tokens or parameters are
 * set. Exceptions end in runFrame, which passes them to mergeException.
 */
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"

#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLibUtils.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/PvJMicroBlogLoopbackSignIn.h"
#include "platform/Format.h"

#include <QUrl>
#include <chrono>
#include <thread>

namespace {

constexpr std::uint8_t kMethodPost = 0;
constexpr std::uint8_t kMethodGet = 1;
// The error code that both sign-in steps report when the reply holds no token.
constexpr std::uint8_t kNoOAuthToken = 107;

// The setting of the API host kind by service and operation.
QString hostSetting(std::int32_t code, std::uint8_t operation)
{
    // Codes 8 and 9 share a host, and for codes 1 and 3 the operation decides between two. An
    // unknown code gives an empty name, from which GetApiHostAddress makes an empty address that
    // prepareSigner refuses.
    switch (code) {
    case 1: return operation == 32 ? QStringLiteral("TwitterUploadHost") : QStringLiteral("TwitterApiHost");
    case 3: return operation == 1 || operation == 2 ? QStringLiteral("FanfouWebHost") : QStringLiteral("FanfouApiHost");
    case 8:
    case 9: return QStringLiteral("SinaApiHost");
    case 10: return QStringLiteral("TencentOpenHost");
    case 11: return QStringLiteral("NetEaseApiHost");
    case 12: return QStringLiteral("SohuApiHost");
    case 13: return QStringLiteral("PlurkHost");
    default: return {};
    }
}

// Service 9 uses the keys of service 8: "ConsumerKey" with code 9 gives "ConsumerKey8". In the
// Chinese market build, code 1 gives "ConsumerKey1Market".
QString consumerSetting(const char* kind, std::int32_t code)
{
    const int row = code == 9 ? 8 : code;
    QString name = QString::fromLatin1(kind) + QString::number(row);
    if (IsChineseMarketBuild && (code == 1 || code == 13))
        name += QStringLiteral("Market");
    return name;
}

// The value after marker up to the next "&" (or the end), percent-decoded.
QString replyValue(const QByteArray& reply, const QString& marker)
{
    const QString text = QString::fromLatin1(reply);
    // The marker has to include its "=": "oauth_token=" does not match inside
    // "oauth_token_secret=". From "oauth_token=a%2Fb&oauth_token_secret=x" it yields "a/b".
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(u'&', start);
    const QString raw = end < 0 ? text.mid(start) : text.mid(start, end - start);
    // Trimming comes before decoding, so a line end after the reply is dropped while an encoded
    // space in the value survives.
    return QUrl::fromPercentEncoding(raw.trimmed().toLatin1());
}

} // namespace

TPvJMicroBlogOAuthApi::TPvJMicroBlogOAuthApi()
{
    m_http.SetRequestType(1);
    // The header holds a pointer to the member list, so lines changed later are reached through it
    // without setting it again.
    m_header.ExtraHeaders = &m_headerLines;
}

TPvJMicroBlogOAuthApi::~TPvJMicroBlogOAuthApi()
{
    m_http.Abort();
}

// A custom key wins over the setting. Key and secret are decided separately, so setting only one
// custom value mixes it with the configured other.
QString TPvJMicroBlogOAuthApi::GetConsumerKey() const
{
    return m_custom.ConsumerKey.isEmpty() ? Settings.Value(consumerSetting("ConsumerKey", MicroBlogType)) : m_custom.ConsumerKey;
}

QString TPvJMicroBlogOAuthApi::GetConsumerSecret() const
{
    return m_custom.ConsumerSecret.isEmpty() ? Settings.Value(consumerSetting("ConsumerSecret", MicroBlogType))
                                             : m_custom.ConsumerSecret;
}

QString TPvJMicroBlogOAuthApi::GetApiHostAddress() const
{
    const QString name = hostSetting(MicroBlogType, Operation);
    if (name.isEmpty())
        return {};
    QString value = Settings.Value(name).trimmed();
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}

QString TPvJMicroBlogOAuthApi::GetApiHost() const
{
    return QUrl(GetApiHostAddress()).authority();
}

// Type 10 has its own path and type 13 writes OAuth with capitals; the authorize and access-token
// addresses follow the same pattern. An empty host gives an empty address instead of a bare path,
// and prepareSigner then throws.
QString TPvJMicroBlogOAuthApi::GetRequestTokenURL() const
{
    const QString host = GetApiHostAddress();
    if (host.isEmpty())
        return {};
    if (MicroBlogType == 10)
        return host + QStringLiteral("/cgi-bin/request_token");
    return host + (MicroBlogType == 13 ? QStringLiteral("/OAuth/request_token") : QStringLiteral("/oauth/request_token"));
}

QString TPvJMicroBlogOAuthApi::GetAuthorizeURL() const
{
    const QString host = GetApiHostAddress();
    if (host.isEmpty())
        return {};
    if (MicroBlogType == 10)
        return host + QStringLiteral("/cgi-bin/authorize");
    return host + (MicroBlogType == 13 ? QStringLiteral("/OAuth/authorize") : QStringLiteral("/oauth/authorize"));
}

QString TPvJMicroBlogOAuthApi::GetAccessTokenURL() const
{
    const QString host = GetApiHostAddress();
    if (host.isEmpty())
        return {};
    if (MicroBlogType == 10)
        return host + QStringLiteral("/cgi-bin/access_token");
    return host + (MicroBlogType == 13 ? QStringLiteral("/OAuth/access_token") : QStringLiteral("/oauth/access_token"));
}

void TPvJMicroBlogOAuthApi::ResetExecutionStatus()
{
    TPvJMicroBlogCommonApi::ResetExecutionStatus();
    prepareCaller(m_http);
    m_headerLines.clear();
    m_headerLines.append(QStringLiteral("Connection: Keep-Alive"));
    m_requestCount = 0;
}

// An aborted transfer counts as a cancellation as well, whatever the base class reports.
bool TPvJMicroBlogOAuthApi::GetCancelled()
{
    TPvLkExecutionStatusRec s;
    m_http.GetExecutionStatus(s);
    return (!s.Success && s.ErrorCode == PvErrorCode::Aborted) || TPvJMicroBlogCommonApi::GetCancelled();
}

// Aborting the transport ends a transfer under way, which the base class knows nothing of, as
// m_http belongs to this class.
void TPvJMicroBlogOAuthApi::Cancel()
{
    TPvJMicroBlogCommonApi::Cancel();
    m_http.Abort();
}

void TPvJMicroBlogOAuthApi::mergeException(const QString& errorClass, const QString& message)
{
    MergeRequestFailure(m_http, errorClass, message);
}

// Every request of the sign-in runs inside this frame, so an exception from the signer, the
// transport or a check becomes a merged failure and does not reach the caller. Code after runFrame
// therefore runs in either case and has to look at m_status or the result.
void TPvJMicroBlogOAuthApi::runFrame(const std::function<void()>& body)
{
    // Stays 0 unless the service refused the request. "HTTP 404 Not Found" gives 404: three
    // characters from position 5.
    m_httpStatus = 0;
    try {
        body();
    } catch (const pv::Exception& e) {
        // The transport names a refused request "HTTP <status> <reason>".
        if (e.className() == u"EPvHTTPProtocolException" && e.message().startsWith(QLatin1String("HTTP ")))
            m_httpStatus = e.message().mid(5, 3).toInt();
        mergeException(e.className(), e.message());
    } catch (const std::exception& e) {
        mergeException(pv::exceptionClassName(e), QString::fromUtf8(e.what()));
    }
}

void TPvJMicroBlogOAuthApi::pause(int milliseconds)
{
    // Waits in short slices so that Cancel ends the wait at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A pause of 0 returns without sleeping, and one shorter than 20 ms sleeps for its own length.
    while (Continue && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 20)));
}

// Throws when the service has no address, so it belongs inside runFrame. After Clear everything
// about the request is set anew except tokens and extra parameters, which the caller adds
// afterwards.
void TPvJMicroBlogOAuthApi::prepareSigner(const QString& url, std::uint8_t method)
{
    if (GetApiHostAddress().isEmpty() || QUrl(url).host().isEmpty())
        throw pv::Exception(QStringLiteral("The address of the %1 service is not set.").arg(hostSetting(MicroBlogType, Operation)));
    // A fresh timestamp and nonce for every request: a long listing outlives one timestamp.
    m_signer.Clear();
    m_signer.SetTimeOffset(0);
    m_signer.SetSignatureMethod(1);
    m_signer.SetConsumerKey(GetConsumerKey());
    m_signer.SetConsumerSecret(GetConsumerSecret());
    m_signer.SetURL(url);
    m_signer.SetHTTPMethod(method);
    m_signer.SetSortedSignature(MicroBlogType == 10);
}

// The setting is held between 0 and 10000: "-5" gives 0, "20000" gives 10000. A value that is not
// a number gives 100.
int TPvJMicroBlogOAuthApi::requestPause() const
{
    bool ok = false;
    const int ms = Settings.Value(QStringLiteral("RequestPause")).toInt(&ok);
    return ok ? std::clamp(ms, 0, 10000) : 100;
}

// Sends one request signed with m_token. The body is taken by value because the Plurk login moves
// it into the header and empties it. For a GET the body is not used.
void TPvJMicroBlogOAuthApi::SendSignedRequest(const QString& url, std::uint8_t method, QByteArray& reply, QString body)
{
    pause(requestPause());
    prepareSigner(url, method);
    m_signer.SetToken(m_token.Token);
    m_signer.SetTokenSecret(m_token.TokenSecret);
    // The list is rebuilt for each request; otherwise the Authorization line of the previous POST
    // would be sent again beside the new one.
    m_headerLines.clear();
    m_headerLines.append(QStringLiteral("Connection: Keep-Alive"));
    if (method == kMethodGet) {
        // For a GET the signature travels in the address, so no Authorization line is added.
        m_http.SetURL(m_signer.GetSignedURL());
        m_http.SetCustomHeader(m_header);
        m_http.Get(reply);
        return;
    }
    // In this one operation the body is not a form but the verifier. It is signed as an OAuth
    // parameter, while any other body is signed as form parameters.
    const bool plurkLogin = MicroBlogType == 13 && Operation == 2;
    if (plurkLogin)
        m_signer.AddParameter(QStringLiteral("oauth_verifier"), body);
    else if (!body.isEmpty())
        m_signer.SetPostParams(body);
    // All parameters must be set by now: the header line and the query below read the nonce,
    // timestamp and signature from the signer.
    m_signer.EnsureSignature();
    // Type 12 gets no realm but always a token pair, even an empty one. The others get a realm,
    // and a token pair only when there is a token.
    QString line = authorizationLine(MicroBlogType != 12, MicroBlogType == 12 || !m_token.Token.isEmpty());
    if (plurkLogin && !m_token.Token.isEmpty()) {
        // The verifier goes into the header, and the body is emptied so that it is not posted a
        // second time.
        line += QStringLiteral(",oauth_verifier=\"") + TPvOAuthRequest::PercentEncode(body) + u'"';
        body.clear();
    }
    m_headerLines.append(line);
    QString address = url;
    if (MicroBlogType == 10) {
        // Tencent Weibo takes the OAuth pairs in the query as well; the form pairs stay in the body only.
        QStringList query;
        for (const auto& [name, value] : {std::pair{"oauth_consumer_key", m_signer.ConsumerKey()},
                                          std::pair{"oauth_nonce", m_signer.Nonce()},
                                          std::pair{"oauth_signature_method", m_signer.SignatureMethod()},
                                          std::pair{"oauth_timestamp", m_signer.Timestamp()},
                                          std::pair{"oauth_token", m_token.Token},
                                          std::pair{"oauth_version", m_signer.Version()}}) {
            // Empty values, such as the token before sign-in, are left out of the query.
            if (!value.isEmpty())
                query << QString::fromLatin1(name) + u'=' + TPvOAuthRequest::PercentEncode(value);
        }
        query << QStringLiteral("oauth_signature=") + m_signer.Signature();
        // The signature is added before sorting, so it takes its place by name among the other
        // pairs.
        std::sort(query.begin(), query.end());
        address += (url.contains(u'?') ? u'&' : u'?') + query.join(u'&');
    }
    m_http.SetURL(address);
    m_http.SetCustomHeader(m_header);
    m_http.PostString(body, reply);
}

// Only formats what the signer already holds, so EnsureSignature has to run first. The nonce,
// consumer key and token are percent-encoded here; the signature is inserted just as the signer
// gives it.
QString TPvJMicroBlogOAuthApi::authorizationLine(bool realm, bool token) const
{
    const auto pair = [](const char* name, const QString& value) {
        return QString::fromLatin1(name) + QStringLiteral("=\"") + value + u'"';
    };
    QStringList pairs;
    if (realm)
        pairs << pair("realm", GetApiHost());
    pairs << pair("oauth_nonce", TPvOAuthRequest::PercentEncode(m_signer.Nonce()))
          << pair("oauth_signature_method", m_signer.SignatureMethod())
          << pair("oauth_timestamp", m_signer.Timestamp())
          << pair("oauth_consumer_key", TPvOAuthRequest::PercentEncode(m_signer.ConsumerKey()));
    if (token)
        pairs << pair("oauth_token", TPvOAuthRequest::PercentEncode(m_token.Token));
    pairs << pair("oauth_signature", m_signer.Signature()) << pair("oauth_version", m_signer.Version());
    return QStringLiteral("Authorization: OAuth ") + pairs.join(u',');
}

// Gets the request token, hands the listener to the registry and opens the authorize page, in that
// order. On failure the result may still hold a token, but no listener is kept for it.
void TPvJMicroBlogOAuthApi::PrepareLogin(TPvJMicroBlogPrepareLoginResultRec& result)
{
    TPvJMicroBlogCommonApi::PrepareLogin(result);
    ResetExecutionStatus();
    std::unique_ptr<TPvLoopbackListener> listener;
    runFrame([&] {
        QByteArray reply;
        const QString url = GetRequestTokenURL();
        if (MicroBlogType == 13) {
            // SendSignedRequest signs with m_token, so a token from an earlier sign-in is cleared
            // first.
            m_token = {};
            SendSignedRequest(url, kMethodPost, reply);
        } else {
            prepareSigner(url, kMethodGet);
            QString callback;
            // The listener must be listening before its address can serve as the callback. Without
            // a loopback, types 1, 8, 9 and 12 send "oob", the OAuth word for a code typed in by
            // hand, type 10 sends "null", and the rest send no callback at all.
            if (m_loopback) {
                listener = std::make_unique<TPvLoopbackListener>();
                if (!listener->Listen())
                    throw pv::Exception(QStringLiteral("No local address could take the sign-in answer."));
                callback = listener->CallbackURL();
            } else if (MicroBlogType == 1 || MicroBlogType == 8 || MicroBlogType == 9 || MicroBlogType == 12) {
                callback = QStringLiteral("oob");
            } else if (MicroBlogType == 10) {
                callback = QStringLiteral("null");
            }
            if (!callback.isEmpty())
                m_signer.AddParameter(QStringLiteral("oauth_callback"), callback);
            // GetSignedURL comes after the callback was added, so that the callback is covered by
            // the signature.
            m_http.SetURL(m_signer.GetSignedURL());
            m_http.SetCustomHeader(m_header);
            m_http.Get(reply);
        }
        TraceResponse(reply);
        result.RequestToken = replyValue(reply, QStringLiteral("oauth_token="));
        result.RequestTokenSecret = replyValue(reply, QStringLiteral("oauth_token_secret="));
        if (result.RequestToken.isEmpty()) {
            // Without a token the service's page could not sign anybody in: nothing is opened.
            listener.reset();
            m_status.Success = false;
            m_status.ErrorCode = kNoOAuthToken;
            m_status.ErrorMessage = QStringLiteral("The service gave no request token.");
            return;
        }
        result.AuthorizeUrl = GetAuthorizeURL() + QStringLiteral("?oauth_token=") + TPvOAuthRequest::PercentEncode(result.RequestToken);
        // The listener answers the browser from now on, whenever the access-token job comes.
        TPvJMicroBlogLoopbackSignIns& signIns = TPvJMicroBlogLoopbackSignIns::Instance();
        // The listener is kept before the page opens, so the worker is already serving when the
        // browser answers. No listener exists for type 13 or without a loopback, and then nothing
        // is kept.
        if (listener)
            signIns.Keep(result.RequestToken, std::move(listener),
                         TPvJMicroBlogLoopbackSignIns::TimeoutMs(Settings.Value(QStringLiteral("SignInTimeout"))));
        if (!pv::openOutsideLink(result.AuthorizeUrl)) {
            // Ends the worker at once instead of letting it wait for its time-out. For a token
            // that was never kept this does nothing.
            signIns.Drop(result.RequestToken);
            throw pv::Exception(QStringLiteral("The sign-in page could not be opened."));
        }
    });
    // A sign-in that failed or was cancelled on the way keeps no listener.
    if (!m_status.Success && !result.RequestToken.isEmpty())
        TPvJMicroBlogLoopbackSignIns::Instance().Drop(result.RequestToken);
}

// Trades the request token for the access token. The login record is taken by value because a
// verifier caught by the listener is written into it. Without a typed verifier the call blocks
// until the browser answers, the time runs out or the job is cancelled.
void TPvJMicroBlogOAuthApi::Login(TPvJMicroBlogLoginInfoRec info, TPvJMicroBlogLoginResultRec& result)
{
    TPvJMicroBlogCommonApi::Login(info, result);
    ResetExecutionStatus();
    runFrame([&] {
        if (info.Verifier.isEmpty()) {
            // No code typed: the answer of the browser caught on the loopback address.
            using Outcome = TPvJMicroBlogLoopbackSignIns::Outcome;
            switch (TPvJMicroBlogLoopbackSignIns::Instance().TakeAnswer(info.RequestToken, [this] { return !Continue; },
                                                                         info.Verifier)) {
            // An approval may come without a verifier; the request below then leaves that
            // parameter out.
            case Outcome::Approved: break;
            case Outcome::Denied: throw pv::Exception(QStringLiteral("The authorization was denied at the service."));
            case Outcome::TimedOut: throw pv::Exception(QStringLiteral("The sign-in was not completed in the browser."));
            case Outcome::Cancelled: throw pv::Exception(QStringLiteral("The sign-in was cancelled."));
            case Outcome::Unknown:
                throw pv::Exception(QStringLiteral("No sign-in waits for this answer any more. Please start the sign-in again."));
            }
        }
        QByteArray reply;
        const QString url = GetAccessTokenURL();
        if (MicroBlogType == 13) {
            // SendSignedRequest reads m_token, so the request token is lent to it for this call
            // and removed again after the frame.
            m_token.Token = info.RequestToken;
            m_token.TokenSecret = info.RequestTokenSecret;
            SendSignedRequest(url, kMethodPost, reply, info.Verifier);
        } else {
            prepareSigner(url, kMethodGet);
            // Set after prepareSigner, which would clear them. The request token goes to the
            // signer directly here, so m_token stays untouched.
            m_signer.SetToken(info.RequestToken);
            m_signer.SetTokenSecret(info.RequestTokenSecret);
            if (!info.Verifier.isEmpty())
                m_signer.AddParameter(QStringLiteral("oauth_verifier"), info.Verifier);
            m_http.SetURL(m_signer.GetSignedURL());
            m_http.SetCustomHeader(m_header);
            m_http.Get(reply);
        }
        TraceResponse(reply);
        result.AccessToken = replyValue(reply, QStringLiteral("oauth_token="));
        result.AccessTokenSecret = replyValue(reply, QStringLiteral("oauth_token_secret="));
    });
    // Placed outside the frame so that the request token is removed even when the exchange threw.
    if (MicroBlogType == 13)
        m_token = {};
    // Any end without an access token is a failure, even if the request itself succeeded. An abort
    // keeps its own code, so it can still be told from a refusal; other failures get kNoOAuthToken
    // but keep a message that is already set.
    if (result.AccessToken.isEmpty()) {
        if (m_status.Success || m_status.ErrorCode != PvErrorCode::Aborted) {
            m_status.Success = false;
            m_status.ErrorCode = kNoOAuthToken;
            if (m_status.ErrorMessage.isEmpty())
                m_status.ErrorMessage = QStringLiteral("The service gave no access token.");
        }
    }
}
