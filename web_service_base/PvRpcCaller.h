#pragma once
// Sends one XML-RPC call as an HTTP POST through PvInetService and parses the reply.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "web_service_base/PvXmlRpc.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <mutex>

// What a plain HTTP request got back (Send).
struct TPvHttpReplyRec {
    int Code = 0;
    QByteArray Body; // the error document too
    QString ETag;
    QString ContentType;
    QString Location;
};

class TPvRpcCaller {
public:
    TPvRpcCaller();
    TPvRpcCaller(const TPvRpcCaller&) = delete;
    TPvRpcCaller& operator=(const TPvRpcCaller&) = delete;

    void Reset();
    // The call; the function is cleared (unless KeepFunction) and the caller reset afterwards,
    // whatever the outcome.
    // A transport failure raises after its status was kept (GetExecutionStatus).
    void Execute(const pv::IntfPtr<IPvRpcFunction>& function, pv::IntfPtr<IPvRpcResult>& result);
    void GetExecutionStatus(TPvLkExecutionStatusRec& status);
    // From any thread: disconnects a running request; later calls fail at once.
    void Cancel();
    // The cancelled flag is cleared by Reset only through ClearCancel.
    void ClearCancel() { m_cancelled = false; }
    // Work of the caller's user that is no transfer of this caller (a sign-in): Cancel runs the
    // handler too, while it is set; an empty one clears it.
    void SetOnCancel(const std::function<void()>& handler);

    void SetOnProgress(const TPvHTTPProgressHandler& handler) { m_onProgress = handler; }
    void SetProxyOption(std::uint8_t option) { m_proxyOption = option; }
    // The address of the last request.
    QString URL() const { return m_url; }
    // The HTTP status and Location of the last reply that failed (0 and empty when none came).
    int LastResponseCode() const { return m_failedCode; }
    QString LastLocation() const { return m_failedLocation; }
    // The server's clock by the Date header of the last reply (invalid when it sent none).
    QDateTime LastServerDate() const { return m_serverDate; }
    // Raw reply bytes of the last call (for traces and tests).
    QByteArray LastReply() const { return m_replyBytes; }

    QString Host;
    std::int32_t Port = 80;
    QString Path;
    bool Https = false;
    QString ProxyHost;
    std::int32_t ProxyPort = 8080;
    QString ProxyUser;
    QString ProxyPassword;
    bool ProxyAuthentication = false;
    std::uint8_t CodePage = 0;
    bool Trace = false;
    // Kept by Reset: the certificates https peers are checked against (empty: the system's), and
    // the transfer's time-outs (0: the transport's own).
    QString CAFile;
    bool KeepFunction = false; // so that it can be sent again
    int ConnectTimeoutMs = 0;
    int ReadTimeoutMs = 0;
    std::function<void(const QString&)> OnTraceRequest;
    std::function<void(const QByteArray&)> OnTraceReply;

    // Https flag, host, port and path from an http or https address.
    void SetAddress(const QUrl& url);
    // Composes the address from https flag, host, port and path.
    QString BuildURL() const;

    // One plain request ("GET", "POST", "PUT" or "DELETE") through the same transport, so that
    // Cancel reaches it; headers are "Name: value" lines, body may be null (streamed as it is read).
    // Redirects are not followed. False on a transport failure or a reply outside 2xx: the status
    // is kept (GetExecutionStatus) and the reply holds what came.
    bool Send(const QString& method, const QString& url, const QStringList& headers, const QString& contentType, QIODevice* body,
              TPvHttpReplyRec& reply);

    // A call that makes something on the server (a "new…" or "upload…" method): its request is
    // never sent twice by the transport.
    static bool CreatesSomething(const QString& methodName);

private:
    QByteArray post(QIODevice& body);
    QByteArray postOnce(QIODevice& body, const QString& methodName);
    // Binds a client with this caller's transport settings and runs one transfer on it.
    bool transfer(const std::function<bool(IPvHTTPCaller&)>& perform);

    std::mutex m_lock; // guards the running client against Cancel
    pv::IntfPtr<IPvHTTPCaller> m_http; // this caller's thread only
    pv::IntfPtr<IPvHTTPCaller> m_running;
    std::function<void()> m_onCancel;
    TPvLkExecutionStatusRec m_status;
    TPvHTTPProgressHandler m_onProgress;
    std::uint8_t m_proxyOption = 0;
    std::atomic<bool> m_cancelled{false};
    bool m_responseOk = false;
    QString m_url;
    QByteArray m_replyBytes;
    int m_failedCode = 0;
    QString m_failedLocation;
    QDateTime m_serverDate;
};
