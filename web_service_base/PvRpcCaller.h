#pragma once
// Sends one XML-RPC call as an HTTP POST through PvInetService and parses the reply.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "web_service_base/PvXmlRpc.h"

#include <QDateTime>
#include <QUrl>
#include <atomic>
#include <mutex>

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

private:
    QByteArray post(QIODevice& body);

    std::mutex m_lock; // guards the running client against Cancel
    pv::IntfPtr<IPvHTTPCaller> m_running;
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
