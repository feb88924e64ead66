#pragma once
// The one object through which a web service client sends HTTP requests: a fresh transport of
// PvInetService per request, configured by a request profile; 302 redirects followed (at most 5,
// never from HTTPS to HTTP, credentials left behind on another host); one optional retry.
// A failure is raised (pv::ETransportError) with the wrapper's status holding the transport's error.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class QIODevice;

namespace pv {
// A failed transfer; its class name is the one the transport reported.
class ETransportError : public Exception {
public:
    ETransportError(const QString& className, const QString& message) : Exception(message), m_class(className) {}
    QString className() const override { return m_class; }

private:
    QString m_class;
};
} // namespace pv

struct TPvJCustomHeaderRec {
    bool CustomFlag = false;
    QString UserAgent;
    QString ContentType;
    QString Accept;
    double RangeStart = 0; // negative: none
    bool RequestFlag1 = false;
    bool RequestFlag2 = false;
    QStringList* ExtraHeaders = nullptr; // not owned
};

class TPvJIndyCaller {
public:
    TPvJIndyCaller();
    ~TPvJIndyCaller();
    TPvJIndyCaller(const TPvJIndyCaller&) = delete;
    TPvJIndyCaller& operator=(const TPvJIndyCaller&) = delete;

    // From any thread: later requests answer at once with an empty result.
    bool Abort();
    void SetURL(const QString& url);
    const QString& URL() const { return m_url; }
    void SetProxy(const TPvProxyRec& proxy);
    void SetRequestType(std::uint8_t type) { m_requestType = type; }
    void SetCustomHeader(const TPvJCustomHeaderRec& header) { m_customHeader = header; }
    void SetOnProgress(const TPvHTTPProgressHandler& handler) { m_onProgress = handler; }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status);
    const TPvProxyRec& ProxyRec() const { return m_proxy; }

    void Get(QByteArray& response);
    void PostRawData(const QByteArray& data, QByteArray& response);
    void PostStream(QIODevice* source, QByteArray& response);
    void PostStreamWithContentType(QIODevice* source, const QString& contentType, QByteArray& response);
    void PostString(const QString& text, QByteArray& response);
    void PutString(const QString& text, QByteArray& response);
    void PutStream(QIODevice* source, QByteArray& response);
    void SendPut(const QByteArray& data, bool methodOverride, QByteArray& response);
    void Put(const QByteArray& data, QByteArray& response);
    bool SendDelete(bool methodOverride);
    bool Delete();

    // Binds and configures a fresh transport for one request (the request profile of the type).
    pv::IntfPtr<IPvHTTPCaller> PrepareRequest();

    // The body of the last request's refused reply (a service's error document), empty when none.
    const QByteArray& ErrorReply() const { return m_errorReply; }

    // Set by clients before a request that may be repeated once; cleared when used.
    bool RetryOnce = false;

private:
    enum class Verb { Get, Post, Put, Delete };
    struct Request;
    bool send(Request& request);
    void configure(IPvHTTPCaller& caller, const QStringList& extraLines);
    pv::IntfPtr<IPvHTTPCaller> bindCaller(const QStringList& extraLines);
    void failWith(std::uint8_t code, const QString& errorClass, const QString& message);

    std::mutex m_lock; // guards the current transport and the status against Abort
    pv::IntfPtr<IPvHTTPCaller> m_current;
    TPvLkExecutionStatusRec m_status;
    TPvProxyRec m_proxy;
    QString m_url;
    bool m_leftHost = false; // a redirect moved to another host: credentials stay behind
    std::atomic<bool> m_aborted{false};
    TPvHTTPProgressHandler m_onProgress;
    std::uint8_t m_requestType = 0;
    TPvJCustomHeaderRec m_customHeader;
    QByteArray m_errorReply;
};
