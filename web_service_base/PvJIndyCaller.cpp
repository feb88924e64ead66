/*
 * Sends HTTP requests for a web service client. The public verbs fill a Request and hand it to
 * send, which loops: bindCaller obtains a fresh transport, configure applies the profile chosen by
 * the request type, and the outcome is a return, a followed redirect, one repeat or an exception.
 * Address, proxy, type and headers must be set beforehand, and a redirect changes the stored
 * address. The lock covers just the current transport and the status, so Abort may come from
 * another thread, but requests on one object must not overlap.
 */
#include "web_service_base/PvJIndyCaller.h"

#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLibUtils.h"

#include <QBuffer>
#include <QUrl>

namespace {

const QString kBrowserAgent = QStringLiteral("Parvane Larkspan(compatible; MSIE 6.0; Windows NT 5.1)");
const QString kAcceptEncoding = QStringLiteral("gzip, deflate, identity");
constexpr int kMaxRedirects = 5;

bool isCredentialLine(const QString& line)
{
    // Only the part before the first colon counts, trimmed and lowercased, so " Cookie : a=b:c"
    // gives "cookie".
    const QString name = line.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    return name == QLatin1String("authorization") || name == QLatin1String("cookie")
        || name == QLatin1String("proxy-authorization");
}

QString origin(const QUrl& u)
{
    return u.scheme().toLower() + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':')
        + QString::number(u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80));
}

} // namespace

// Describes one operation for send, which may issue it several times. The body and response are
// borrowed and must outlive the call to send.
struct TPvJIndyCaller::Request {
    Verb verb = Verb::Get;
    QIODevice* body = nullptr;   // rewound before every attempt
    std::int64_t length = 0;
    // Applied only when there is a body; when false, the transport's own setting stays.
    bool sendFlagOff = false;
    bool hasContentType = false; // set the content type below instead of the profile's
    QString contentType;
    QStringList extraLines;      // for this request only
    QByteArray* response = nullptr;

    // A caller's stream sent as it is, its length taken from the stream.
    static Request forStream(Verb verb, QIODevice* source, QByteArray& response)
    {
        Request r;
        r.verb = verb;
        r.body = source;
        // A null source gives length 0, and send then sets no content length at all.
        r.length = source ? source->size() : 0;
        r.sendFlagOff = true;
        r.response = &response;
        return r;
    }
};

TPvJIndyCaller::TPvJIndyCaller() = default;
TPvJIndyCaller::~TPvJIndyCaller() = default;

bool TPvJIndyCaller::Abort()
{
    try {
        // The flag must be set before the lock is taken. If bindCaller gets the lock first, its
        // new transport is disconnected below; if this thread gets it first, bindCaller finds the
        // flag already set. Nothing in this class clears the flag, so the object stays aborted.
        m_aborted.store(true);
        std::lock_guard<std::mutex> lock(m_lock);
        SetAbortedStatus(m_status);
        // Disconnect even when the transport has not reported itself connected yet: it then
        // fails at its start instead of running on.
        if (m_current)
            m_current->Disconnect();
    } catch (...) {
    }
    return true;
}

void TPvJIndyCaller::SetURL(const QString& url)
{
    m_url = url;
    // A new address starts a new trail, so credential lines are sent again.
    m_leftHost = false;
    m_proxy.Secure = url.contains(QLatin1String("https://"));
}

void TPvJIndyCaller::SetProxy(const TPvProxyRec& proxy)
{
    // Replaces the whole record, Secure included, so a value that SetURL worked out before this
    // call is lost.
    m_proxy = proxy;
}

void TPvJIndyCaller::GetExecutionStatus(TPvLkExecutionStatusRec& status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    status = m_status;
}

void TPvJIndyCaller::configure(IPvHTTPCaller& caller, const QStringList& extraLines)
{
    // The profile is laid over a reset transport; a request type without a case keeps the reset
    // values.
    caller.ResetRequest();
    const TPvJCustomHeaderRec& h = m_customHeader;
    switch (m_requestType) {
    case 1:
    case 5:
    case 7:
        caller.SetRequestFlag1(true);
        caller.SetRequestFlag2(true);
        caller.SetUserAgent(kBrowserAgent);
        caller.SetAcceptEncoding(kAcceptEncoding);
        break;
    case 2:
        // Empty fields are skipped here, leaving what the reset set, while type 3 below passes
        // them on as they are.
        if (!h.ContentType.isEmpty())
            caller.SetContentType(h.ContentType);
        if (!h.Accept.isEmpty())
            caller.SetAccept(h.Accept);
        caller.SetCustomFlag(h.CustomFlag);
        caller.SetRequestFlag1(h.RequestFlag1);
        caller.SetRequestFlag2(h.RequestFlag2);
        caller.SetUserAgent(h.UserAgent);
        break;
    case 3:
        // A range replaces the other header fields rather than joining them. RangeStart is 0 by
        // default, which counts as a range, so a caller that wants its content type and user agent
        // sent must make it negative.
        if (h.RangeStart >= 0) {
            caller.SetRangeStart(h.RangeStart);
        } else {
            caller.SetContentType(h.ContentType);
            caller.SetAccept(h.Accept);
            caller.SetRequestFlag1(h.RequestFlag1);
            caller.SetRequestFlag2(h.RequestFlag2);
            caller.SetUserAgent(h.UserAgent);
        }
        break;
    case 4:
        caller.ApplyOption();
        break;
    case 6:
        caller.SetAcceptLanguage(QStringLiteral("en-us"));
        caller.SetAcceptEncoding(kAcceptEncoding);
        caller.SetContentType(QStringLiteral("application/atom+xml; charset=utf-8"));
        caller.SetAccept(QStringLiteral("application/atom+xml; text/html; text/xml; text/plain"));
        caller.SetRequestFlag1(true);
        caller.SetRequestFlag2(true);
        caller.SetUserAgent(kBrowserAgent);
        break;
    default:
        break;
    }
    caller.SetProxyInfo(m_proxy);
    // Works on a copy, so neither the request's own lines nor the removal below touches the
    // caller's list.
    QStringList lines;
    if (h.ExtraHeaders)
        lines = *h.ExtraHeaders;
    lines += extraLines;
    // After a redirect to another origin, "Authorization: x" and "X-A: 1" shrink to "X-A: 1".
    // Lines added for this request alone pass the same filter.
    if (m_leftHost)
        lines.erase(std::remove_if(lines.begin(), lines.end(), isCredentialLine), lines.end());
    if (!lines.isEmpty())
        caller.AddCustomHeaders(lines);
    if (m_onProgress)
        caller.SetProgressHandler(m_onProgress);
}

pv::IntfPtr<IPvHTTPCaller> TPvJIndyCaller::PrepareRequest()
{
    return bindCaller({});
}

// A fresh caller of the transport library, current for Abort and set up for one request.
pv::IntfPtr<IPvHTTPCaller> TPvJIndyCaller::bindCaller(const QStringList& extraLines)
{
    pv::IntfPtr<IPvHTTPCaller> caller =
        pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    // This is a plain pv::Exception, not an ETransportError, and the status is left as it was.
    if (!caller)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetHTTPCaller")));
    {
        // The transport becomes visible to Abort before it is configured or used, so there is no
        // gap in which an abort could miss it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_current = caller;
        m_status.Success = true;
    }
    if (m_aborted.load())
        caller->Disconnect();
    configure(*caller, extraLines);
    return caller;
}

void TPvJIndyCaller::failWith(std::uint8_t code, const QString& errorClass, const QString& message)
{
    {
        // The status is written before the throw, so GetExecutionStatus agrees with the exception.
        // The lock ends with this block. This method never returns normally, and send relies on
        // that to stop at a refused redirect.
        std::lock_guard<std::mutex> lock(m_lock);
        m_status.Success = false;
        m_status.ErrorCode = code;
        m_status.ErrorClass = errorClass;
        m_status.ErrorMessage = message;
    }
    throw pv::ETransportError(errorClass, message);
}

// One request operation with its redirects and its one retry. Returns false when it ended
// without a reply (an aborted wrapper, or a 302 without a location).
bool TPvJIndyCaller::send(Request& r)
{
    // Results of an earlier request are dropped first, so a failure or an abort leaves the
    // response empty.
    if (r.response)
        r.response->clear();
    m_errorReply.clear();
    int redirects = 0;
    while (true) {
        // Tested on each pass, so an abort also stops a redirect or a repeat that was about to
        // start.
        if (m_aborted.load())
            return false;
        pv::IntfPtr<IPvHTTPCaller> caller = bindCaller(r.extraLines);
        if (r.body) {
            caller->SetContentLength(r.length);
            if (r.sendFlagOff)
                caller->SetSendFlag(false);
        }
        // Comes after the profile was applied in bindCaller and therefore overrides it; an empty
        // string replaces the profile's type too.
        if (r.hasContentType)
            caller->SetContentType(r.contentType);

        bool ok = false;
        QByteArray received; // kept when the reply is refused: it may be the service's error document
        switch (r.verb) {
        case Verb::Get: {
            // These two types apply the option for GET only; type 4 has already done so for every
            // verb in configure.
            if (m_requestType == 3 || m_requestType == 6)
                caller->ApplyOption();
            ok = caller->Get(m_url, received);
            if (ok && r.response)
                *r.response = received;
            if (caller->IsConnected())
                caller->Disconnect();
            caller->ResetAfterGet(0);
            break;
        }
        case Verb::Post:
        case Verb::Put: {
            // An earlier attempt may have read the body to its end, so it is rewound to send it
            // whole again. A sequential device cannot seek and continues from where it stands.
            if (r.body && !r.body->isSequential())
                r.body->seek(0);
            QBuffer reply;
            reply.open(QIODevice::ReadWrite);
            ok = r.verb == Verb::Post ? caller->Post(m_url, r.body, &reply) : caller->Put(m_url, r.body, &reply);
            received = reply.data();
            if (ok && r.response)
                *r.response = received;
            break;
        }
        case Verb::Delete:
            ok = caller->Delete(m_url);
            break;
        }
        if (ok)
            return true;

        // Checked before the retry, so following a redirect does not use up RetryOnce. The same
        // verb and body go to the new address.
        if (caller->GetResponseCode() == 302) {
            const QString location = caller->GetLocation();
            if (location.isEmpty())
                return false;
            const QUrl from(m_url);
            const QUrl to = from.resolved(QUrl(location));
            if (from.scheme().toLower() == QLatin1String("https") && to.scheme().toLower() != QLatin1String("https"))
                failWith(PvErrorCode::ServerError, QStringLiteral("EPvRedirectError"),
                         QStringLiteral("A redirect from a secure address to \"%1\" was refused.").arg(to.toString()));
            // Five redirects are followed; the sixth makes the counter 6 and raises.
            if (++redirects > kMaxRedirects)
                failWith(PvErrorCode::ServerError, QStringLiteral("EPvRedirectError"),
                         QStringLiteral("Too many redirects (more than %1).").arg(kMaxRedirects));
            // The mark is only ever set here, so a redirect back to the first host does not bring
            // the credentials back; SetURL does.
            if (origin(from) != origin(to))
                m_leftHost = true;
            QUrl next = to;
            if (m_leftHost) {
                // A user name or password written into the address is a credential too and goes
                // the way of the header lines.
                next.setUserInfo(QString());
            }
            m_url = next.toString(QUrl::FullyEncoded);
            // Keeps the proxy record in step with the new scheme, since configure passes it to the
            // next transport.
            m_proxy.Secure = m_url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
            continue;
        }
        if (RetryOnce) {
            // Cleared before the repeat, so a second failure is raised. A request that succeeds at
            // once leaves the flag set for a later one.
            RetryOnce = false;
            continue;
        }
        TPvLkExecutionStatusRec st;
        caller->GetErrorStatus(st);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_status = st;
        }
        // A 404 keeps its body for ErrorReply; a failure with a code below 300 leaves that empty.
        // A plain DELETE collects no body, so it has none to keep.
        if (caller->GetResponseCode() >= 300)
            m_errorReply = received;
        throw pv::ETransportError(st.ErrorClass, st.ErrorMessage);
    }
}

void TPvJIndyCaller::Get(QByteArray& response)
{
    Request r;
    r.verb = Verb::Get;
    r.response = &response;
    // The result is dropped: after an abort, or a 302 without a location, the caller sees an empty
    // response and no exception. The other methods that return void behave alike.
    send(r);
}

void TPvJIndyCaller::PostRawData(const QByteArray& data, QByteArray& response)
{
    // QBuffer needs a non-const array, and this local one lives until send returns, repeats
    // included.
    QByteArray copy = data;
    QBuffer body(&copy);
    body.open(QIODevice::ReadOnly);
    Request r;
    r.verb = Verb::Post;
    r.body = &body;
    r.length = data.size();
    r.sendFlagOff = true;
    r.response = &response;
    // The profiles of these three types set no content type, so it is chosen here; other types
    // keep what configure gave them.
    if (m_requestType == 1 || m_requestType == 5 || m_requestType == 7) {
        r.hasContentType = true;
        r.contentType = m_requestType == 1 ? QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8")
            : m_requestType == 5           ? QStringLiteral("application/x-www-form-urlencoded")
                                           : QStringLiteral("application/atom+xml");
    }
    send(r);
}

void TPvJIndyCaller::PostStream(QIODevice* source, QByteArray& response)
{
    Request r = Request::forStream(Verb::Post, source, response);
    if (m_requestType == 1 || m_requestType == 5) {
        r.hasContentType = true;
        r.contentType = QStringLiteral("application/x-www-form-urlencoded");
    } else if (m_requestType == 6) {
        // The empty type replaces the Atom type that profile 6 sets.
        r.hasContentType = true; // none
    }
    send(r);
}

void TPvJIndyCaller::PostStreamWithContentType(QIODevice* source, const QString& contentType, QByteArray& response)
{
    Request r = Request::forStream(Verb::Post, source, response);
    r.hasContentType = true;
    r.contentType = contentType;
    send(r);
}

void TPvJIndyCaller::PostString(const QString& text, QByteArray& response)
{
    QByteArray bytes = TPvLibUtils::TextToAnsi(text);
    QBuffer body(&bytes);
    body.open(QIODevice::ReadOnly);
    Request r;
    r.verb = Verb::Post;
    r.body = &body;
    // Counted on the converted bytes, because the number of characters may differ from what is
    // sent.
    r.length = bytes.size();
    r.hasContentType = true;
    r.contentType = m_requestType == 1 ? QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8")
                                       : QStringLiteral("application/x-www-form-urlencoded");
    r.response = &response;
    send(r);
}

void TPvJIndyCaller::PutString(const QString& text, QByteArray& response)
{
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    // Writing can leave the position at the end of the buffer; the rewind in send makes the body
    // go out from its start.
    TPvLibUtils::TextToStream(text, body, 0);
    Request r;
    r.verb = Verb::Put;
    r.body = &body;
    r.length = body.size();
    r.response = &response;
    send(r);
}

void TPvJIndyCaller::PutStream(QIODevice* source, QByteArray& response)
{
    Request r = Request::forStream(Verb::Put, source, response);
    // For type 6 this removes the profile's Atom type; type 2 keeps the one from the custom
    // header.
    if (m_requestType == 1 || m_requestType == 5 || m_requestType == 6 || m_requestType == 7)
        r.hasContentType = true; // none
    send(r);
}

// The override line goes with this request only: kept in the caller's list it would pile up and
// turn a later PUT into a DELETE.
void TPvJIndyCaller::SendPut(const QByteArray& data, bool methodOverride, QByteArray& response)
{
    QByteArray copy = data;
    QBuffer body(&copy);
    body.open(QIODevice::ReadOnly);
    Request r;
    // With the override the request travels as a POST, and the header line tells a service that
    // honours it to treat it as a PUT.
    r.verb = methodOverride ? Verb::Post : Verb::Put;
    r.body = &body;
    r.length = data.size();
    r.response = &response;
    if (methodOverride)
        r.extraLines << QStringLiteral("X-HTTP-Method-Override: PUT");
    send(r);
}

void TPvJIndyCaller::Put(const QByteArray& data, QByteArray& response)
{
    // Type 2 is the one profile that sends its PUT as an overridden POST.
    SendPut(data, m_requestType == 2, response);
}

bool TPvJIndyCaller::SendDelete(bool methodOverride)
{
    Request r;
    if (methodOverride) {
        static QByteArray empty;
        // The body is empty but not null, so send still sets a content length of 0 for the POST.
        QBuffer body;
        body.open(QIODevice::ReadWrite);
        r.verb = Verb::Post;
        r.body = &body;
        r.length = 0;
        r.extraLines << QStringLiteral("X-HTTP-Method-Override: DELETE");
        return send(r);
    }
    r.verb = Verb::Delete;
    return send(r);
}

bool TPvJIndyCaller::Delete()
{
    // False means the request ended without a reply, by an abort or a 302 without a location; a
    // refused delete raises instead.
    return SendDelete(m_requestType == 3 || m_requestType == 6);
}
