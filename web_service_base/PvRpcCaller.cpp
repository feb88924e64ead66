/*
 * Sends XML-RPC calls and plain HTTP requests through one transport object loaded from
 * PvInetService. Execute writes the function as a request body, posts it through postOnce and
 * post, and parses the reply; Send takes a method, URL and headers directly. Both end in transfer,
 * which sets up proxy and time-outs, runs the request and keeps its status. Cancel may come from
 * another thread, so m_running, m_status and the cancel handler are shared under m_lock. Execute
 * resets the address and proxy fields when it ends, so they have to be set again before each call.
 */
#include "web_service_base/PvRpcCaller.h"

#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLibUtils.h"
#include "web_service_base/PvRpcRequestBody.h"

#include <QBuffer>

namespace {
// The one CodePage value whose requests Execute sends as ANSI bytes; with other values they go out
// as UTF-8. The reply is decoded by CodePage in either case.
constexpr std::uint8_t kAnsiCodePage = 47;
} // namespace

TPvRpcCaller::TPvRpcCaller()
{
    Reset();
}

// Time-outs, CAFile, the handlers and the cancelled flag are not touched and carry over to the
// next call.
void TPvRpcCaller::Reset()
{
    Host.clear();
    Port = 80;
    Path.clear();
    Https = false;
    ProxyHost.clear();
    ProxyPort = 8080;
    ProxyUser.clear();
    ProxyPassword.clear();
    ProxyAuthentication = false;
    CodePage = 0;
    m_responseOk = false;
    Trace = false;
}

// Port counts only for plain HTTP: 8080 is written after the host, 80 is left out. For HTTPS a
// special port must already be part of Host, which SetAddress sees to.
QString TPvRpcCaller::BuildURL() const
{
    if (Https)
        return QStringLiteral("https://") + Host + Path;
    if (Port == 80)
        return QStringLiteral("http://") + Host + Path;
    return QStringLiteral("http://") + Host + QLatin1Char(':') + QString::number(Port) + Path;
}

void TPvRpcCaller::SetAddress(const QUrl& url)
{
    Https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    Host = url.host(QUrl::FullyEncoded);
    // BuildURL ignores Port for HTTPS, so an explicit port such as 8443 travels inside Host.
    if (Https && url.port() > 0)
        Host += QLatin1Char(':') + QString::number(url.port());
    Port = url.port(80);
    Path = url.path(QUrl::FullyEncoded);
    // An HTTP request needs a target even when the URL names only a host. The query is appended
    // after this, giving "/?a=1" for an empty path.
    if (Path.isEmpty())
        Path = QStringLiteral("/");
    if (url.hasQuery())
        Path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
}

void TPvRpcCaller::GetExecutionStatus(TPvLkExecutionStatusRec& status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    status = m_status;
}

void TPvRpcCaller::Cancel()
{
    // Set before the lock is taken. Either transfer has already published m_running and it is
    // disconnected here, or transfer takes the lock later and finds the flag. In the other order a
    // request starting in between could miss the cancel.
    m_cancelled = true;
    std::function<void()> onCancel;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_running)
            m_running->Disconnect();
        // Copied under the lock but called after it is released: the mutex is not recursive, so a
        // handler that calls back into this object would otherwise block itself.
        onCancel = m_onCancel;
    }
    if (onCancel)
        onCancel();
}

void TPvRpcCaller::SetOnCancel(const std::function<void()>& handler)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_onCancel = handler;
}

void TPvRpcCaller::Execute(const pv::IntfPtr<IPvRpcFunction>& function, pv::IntfPtr<IPvRpcResult>& result)
{
    // The destructor also runs when the post or the parser throws, so the function is cleared,
    // unless KeepFunction is set, and the fields are reset on every way out.
    struct Finish {
        TPvRpcCaller& caller;
        const pv::IntfPtr<IPvRpcFunction>& function;
        ~Finish()
        {
            if (function && !caller.KeepFunction)
                function->ClearFunction();
            caller.Reset();
        }
    } finish{*this, function};

    // each call writes and reads documents of its own: no call waits for another's (a picture's
    // base64 takes a while)
    function->SetCodePage(CodePage);
    // Streaming needs code page 0 and no request trace, since the trace handler wants the whole
    // text as one string.
    if (CodePage == 0 && !(Trace && OnTraceRequest)) {
        // UTF-8 written straight; a file's base64 is made while the request is sent, so that no
        // picture is held whole nor written to disk first
        TPvRpcRequestBody body(*function);
        m_replyBytes = postOnce(body, function->GetMethodName());
    } else {
        const QString request = function->GetRequestXML().trimmed();
        if (Trace && OnTraceRequest)
            OnTraceRequest(request);
        const QByteArray bytes = CodePage == kAnsiCodePage ? TPvLibUtils::TextToAnsi(request) : request.toUtf8();
        QBuffer body;
        body.setData(bytes);
        body.open(QIODevice::ReadOnly);
        m_replyBytes = postOnce(body, function->GetMethodName());
    }
    const QString reply = TPvLibUtils::RawStringToText(m_replyBytes, CodePage);
    if (Trace && OnTraceReply)
        OnTraceReply(m_replyBytes);
    // An XML reply without a closing tag such as "</methodResponse>" was cut off on the way. It
    // becomes a result with error Pv1003 instead of going to the parser; nothing is thrown.
    if (reply.contains(QLatin1String("<?xml "), Qt::CaseInsensitive) && !reply.contains(QLatin1String("</method"), Qt::CaseInsensitive)) {
        result = PvXmlRpc::NewResult();
        result->SetError(QStringLiteral("Pv1003"), QStringLiteral("read time out"));
    } else {
        result = TPvXmlRpcParser::Parse(reply, m_responseOk);
    }
}

// Looks only at the part after the last dot: "blogger.newPost" is tested as "newPost" and gives
// true, "metaWeblog.getPost" gives false. Without a dot lastIndexOf returns -1, so the whole name
// is tested. It is a plain prefix test, which a name like "newsList" passes too.
bool TPvRpcCaller::CreatesSomething(const QString& methodName)
{
    const QString call = methodName.mid(methodName.lastIndexOf(QLatin1Char('.')) + 1);
    return call.startsWith(QLatin1String("new"), Qt::CaseInsensitive) || call.startsWith(QLatin1String("upload"), Qt::CaseInsensitive);
}

QByteArray TPvRpcCaller::postOnce(QIODevice& body, const QString& methodName)
{
    if (!CreatesSomething(methodName))
        return post(body);
    // the transport would send it again after a kept-alive connection died before the answer, and
    // the server may have made the first one: the lost answer fails the call instead
    TPvOnceBody once(body);
    return post(once);
}

QByteArray TPvRpcCaller::post(QIODevice& body)
{
    // Starts from the first byte wherever the device stands; a sequential device cannot seek and
    // is read from where it is.
    if (!body.isSequential())
        body.seek(0);
    QBuffer reply;
    reply.open(QIODevice::WriteOnly);
    m_url = BuildURL();
    const bool ok = transfer([&](IPvHTTPCaller& http) {
        http.SetAccept(QStringLiteral("*/*"));
        http.SetContentType(QStringLiteral("text/xml"));
        http.SetContentLength(body.size());
        return http.Post(m_url, &body, &reply);
    });
    // transfer reports failure by its result and leaves the reason in the status; here it becomes
    // an exception, so Execute never parses a failed reply.
    if (!ok) {
        TPvLkExecutionStatusRec status;
        GetExecutionStatus(status);
        throw pv::Exception(status.ErrorMessage.isEmpty() ? QStringLiteral("The request failed") : status.ErrorMessage);
    }
    return reply.data();
}

// A failed request gives false rather than an exception, with the code and headers still filled in
// for the caller. An exception remains possible when the transport cannot be loaded. Methods other
// than GET, DELETE and PUT are sent as POST, and the body is ignored for GET and DELETE.
bool TPvRpcCaller::Send(const QString& method, const QString& url, const QStringList& headers, const QString& contentType,
                        QIODevice* body, TPvHttpReplyRec& reply)
{
    reply = TPvHttpReplyRec{};
    m_url = url;
    QBuffer received;
    received.open(QIODevice::WriteOnly);
    return transfer([&](IPvHTTPCaller& http) {
        http.SetAccept(QStringLiteral("*/*"));
        http.AddCustomHeaders(headers);
        bool ok = false;
        if (method == QLatin1String("GET")) {
            ok = http.Get(url, reply.Body);
        } else if (method == QLatin1String("DELETE")) {
            ok = http.Delete(url);
        } else {
            http.SetContentType(contentType);
            http.SetContentLength(body ? body->size() : 0);
            QBuffer empty;
            empty.open(QIODevice::ReadOnly);
            // A null body is sent as an empty one, matching the content length of 0 set above.
            QIODevice* sent = body ? body : &empty;
            ok = method == QLatin1String("PUT") ? http.Put(url, sent, &received) : http.Post(url, sent, &received);
            reply.Body = received.data();
        }
        reply.Code = http.GetResponseCode();
        reply.ETag = http.GetResponseHeader(QStringLiteral("ETag"));
        reply.ContentType = http.GetResponseHeader(QStringLiteral("Content-Type"));
        reply.Location = http.GetResponseHeader(QStringLiteral("Location"));
        return ok;
    });
}

bool TPvRpcCaller::transfer(const std::function<bool(IPvHTTPCaller&)>& perform)
{
    // one client for all of this caller's requests: its transfer handle (and the connection the
    // server may keep open) serves the next request too
    if (!m_http)
        m_http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    if (!m_http)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetHTTPCaller")));
    const pv::IntfPtr<IPvHTTPCaller> http = m_http;
    http->ResetRequest();
    {
        // Publishing m_running and testing the flag happen under one lock, the counterpart of the
        // order in Cancel. A cancel that came before the request disconnects it here.
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = http;
        m_status = TPvLkExecutionStatusRec{};
        if (m_cancelled.load())
            http->Disconnect();
    }
    // Declared before the request runs, so the transport is released after its code and headers
    // have been read, and also on an exception. Errors are swallowed because throwing from a
    // destructor during unwinding would end the program. Clearing m_running last means that a
    // later Cancel no longer reaches this transport.
    struct Release {
        TPvRpcCaller& caller;
        IPvHTTPCaller& http;
        ~Release()
        {
            try {
                if (http.IsConnected())
                    http.Disconnect();
                http.ResetAfterGet(0);
            } catch (...) {
            }
            std::lock_guard<std::mutex> lock(caller.m_lock);
            caller.m_running = nullptr;
        }
    } release{*this, *http};

    http->SetProgressHandler(m_onProgress);
    TPvProxyRec proxy;
    proxy.Secure = Https;
    proxy.ProxyType = m_proxyOption;
    // Without a host only the proxy type and the secure flag are passed on; the login fields are
    // not used.
    if (!ProxyHost.isEmpty()) {
        proxy.Flag = ProxyAuthentication ? 1 : 0;
        proxy.Host = ProxyHost;
        proxy.Port = ProxyPort;
        proxy.UserName = ProxyUser;
        proxy.Password = ProxyPassword;
    }
    http->SetProxyInfo(proxy);
    http->SetCAFile(CAFile);
    // Zero or negative time-outs fall back to 30 seconds for connecting and 60 seconds for
    // reading.
    http->SetTimeouts(ConnectTimeoutMs > 0 ? ConnectTimeoutMs : 30000, ReadTimeoutMs > 0 ? ReadTimeoutMs : 60000);
    // Cleared before each request so that the code, redirect target and date of an earlier one are
    // not taken for this one's.
    m_failedCode = 0;
    m_failedLocation.clear();
    m_serverDate = QDateTime();
    if (!perform(*http)) {
        TPvLkExecutionStatusRec status;
        http->GetErrorStatus(status);
        m_failedCode = http->GetResponseCode();
        m_failedLocation = http->GetLocation();
        // A cancel shows up as a broken connection, so the transport's own error is replaced by
        // the aborted status.
        if (m_cancelled.load())
            SetAbortedStatus(status);
        std::lock_guard<std::mutex> lock(m_lock);
        m_status = status;
        return false;
    }
    // Only 200 counts: after a 201 this is false even though transfer returns true.
    m_responseOk = http->GetResponseCode() == 200;
    // HTTP dates end in "GMT", which Qt's RFC 2822 reader does not take
    QString date = http->GetResponseHeader(QStringLiteral("Date")).trimmed();
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(4) + QStringLiteral(" +0000");
    // A missing or unreadable Date header leaves m_serverDate invalid and does not fail the
    // request.
    m_serverDate = QDateTime::fromString(date, Qt::RFC2822Date);
    return true;
}
