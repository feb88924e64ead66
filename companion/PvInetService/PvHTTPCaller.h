#pragma once
// One HTTP transfer at a time on a libcurl easy handle, blocking on the caller's thread. A reply read
// into memory (Get, Post, Put, PostForText) is bounded by the reply size limit; a download is not.
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <atomic>
#include <mutex>

class TPvHTTPCaller : public pv::InterfacedObject<IPvHTTPCaller> {
public:
    TPvHTTPCaller();
    ~TPvHTTPCaller() override;
    TPvHTTPCaller(const TPvHTTPCaller&) = delete;
    TPvHTTPCaller& operator=(const TPvHTTPCaller&) = delete;

    void ResetRequest() override;
    void SetUserAgent(const QString& value) override { m_userAgent = value; }
    void SetAcceptEncoding(const QString& value) override { m_acceptEncoding = value; }
    void SetAcceptLanguage(const QString& value) override { m_acceptLanguage = value; }
    void SetContentType(const QString& value) override { m_contentType = value; }
    void SetAccept(const QString& value) override { m_accept = value; }
    void SetCustomFlag(bool value) override { m_customFlag = value; }
    void SetRequestFlag1(bool value) override { m_requestFlag1 = value; }
    void SetRequestFlag2(bool value) override { m_requestFlag2 = value; }
    void SetRangeStart(double start) override { m_rangeStart = start; }
    void ApplyOption() override;
    void SetTimeouts(int connectMs, int readMs) override;
    void SetProxyInfo(const TPvProxyRec& proxy) override { m_proxy = proxy; }
    void AddCustomHeaders(const QStringList& lines) override;
    void SetProgressHandler(const TPvHTTPProgressHandler& handler) override { m_progress = handler; }
    void SetContentLength(std::int64_t length) override { m_contentLength = length; }
    void SetSendFlag(bool value) override { m_sendFlag = value; }

    bool Get(const QString& url, QByteArray& body) override;
    bool Post(const QString& url, QIODevice* body, QIODevice* reply) override;
    bool Put(const QString& url, QIODevice* body, QIODevice* reply) override;
    bool PostForText(const QString& url, QIODevice* body, QString& text) override;
    bool Delete(const QString& url) override;

    int GetResponseCode() override { return m_responseCode; }
    QString GetLocation() override { return m_location; }
    void GetErrorStatus(TPvLkExecutionStatusRec& status) override;
    bool IsConnected() override { return m_connected.load(); }
    void Disconnect() override { m_abort.store(true); }
    void ResetAfterGet(int) override {}
    void SetCAFile(const QString& fileName) override { m_caFile = fileName; }
    QString GetResponseHeader(const QString& name) override;

    // For whole-file downloads: redirects followed by the transport (bounded, never to plain HTTP
    // from HTTPS); the body goes to sink.
    bool Download(const QString& url, QIODevice* sink);

    struct Transfer;

private:
    enum class Method { Get, Post, Put, Delete };
    // boundReply: the reply is read into memory and bounded by the reply size limit.
    bool perform(Method method, const QString& url, QIODevice* body, QByteArray* replyBytes, QIODevice* replyDevice,
                 bool followRedirects, bool boundReply);
    void refuseReply(QByteArray* replyBytes, QIODevice* replyDevice, std::int64_t limit);
    void fail(std::uint8_t code, const QString& errorClass, const QString& message);

    QString m_userAgent, m_acceptEncoding, m_acceptLanguage, m_contentType, m_accept;
    bool m_customFlag = false, m_requestFlag1 = false, m_requestFlag2 = false, m_sendFlag = true;
    double m_rangeStart = 0;
    int m_connectTimeoutMs = 30000;
    int m_readTimeoutMs = 60000;
    QString m_caFile;
    QList<QPair<QString, QString>> m_responseHeaders; // lower-cased names, the last reply's
    TPvProxyRec m_proxy;
    QStringList m_customHeaders;
    TPvHTTPProgressHandler m_progress;
    std::int64_t m_contentLength = -1;

    int m_responseCode = 0;
    QString m_location;
    TPvLkExecutionStatusRec m_error;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_abort{false};
    void* m_curl = nullptr; // the easy handle, kept between transfers
};
