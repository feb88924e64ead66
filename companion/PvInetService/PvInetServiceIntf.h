#pragma once
// The surface of the internet-service library PvInetService: HTTP transport, system proxy and
// single-file download. Objects come from its exports; no call lets an exception out.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QIODevice;

// The proxy of one transfer. An empty host means a direct connection.
// ProxyType: 0 HTTP proxy, 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS 5.
struct TPvProxyRec {
    QString Host;
    std::int32_t Port = 0;
    QString UserName;
    QString Password;
    std::uint8_t Flag = 0;
    bool Secure = false;
    std::uint8_t ProxyType = 0;
};

// Progress of a transfer in percent (by reference). Runs on the transfer's thread.
using TPvHTTPProgressHandler = std::function<bool(int& percent)>;

// Error codes of the transport beside those of the error classification.
namespace PvInetErrorCode {
inline constexpr std::uint8_t NotVerified = 11;        // the peer's certificate could not be verified
inline constexpr std::uint8_t CredentialsRefused = 12; // 401, 403 or 407
} // namespace PvInetErrorCode

struct IPvHTTPCaller : IInterface {
    PV_INTERFACE(IPvHTTPCaller, IInterface, "{3A9DB5F7-1C1D-440E-BA1B-4118E48FF5C9}")
    virtual void ResetRequest() = 0;
    virtual void SetUserAgent(const QString& value) = 0;
    virtual void SetAcceptEncoding(const QString& value) = 0;
    virtual void SetAcceptLanguage(const QString& value) = 0;
    virtual void SetContentType(const QString& value) = 0;
    virtual void SetAccept(const QString& value) = 0;
    virtual void SetCustomFlag(bool value) = 0;
    virtual void SetRequestFlag1(bool value) = 0;
    virtual void SetRequestFlag2(bool value) = 0;
    // A start above 0 asks for the bytes from there on ("Range: bytes=N-").
    virtual void SetRangeStart(double start) = 0;
    // The transport's own defaults: connect time-out 30 s, 60 s without data ends a transfer.
    virtual void ApplyOption() = 0;
    virtual void SetTimeouts(int connectMs, int readMs) = 0;
    virtual void SetProxyInfo(const TPvProxyRec& proxy) = 0;
    // Lines "Name: value"; lines with CR or LF are ignored.
    virtual void AddCustomHeaders(const QStringList& lines) = 0;
    virtual void SetProgressHandler(const TPvHTTPProgressHandler& handler) = 0;
    virtual void SetContentLength(std::int64_t length) = 0;
    virtual void SetSendFlag(bool value) = 0;

    // Each returns false on failure (any reply outside 2xx included); GetErrorStatus tells why.
    virtual bool Get(const QString& url, QByteArray& body) = 0;
    virtual bool Post(const QString& url, QIODevice* body, QIODevice* reply) = 0;
    virtual bool Put(const QString& url, QIODevice* body, QIODevice* reply) = 0;
    virtual bool PostForText(const QString& url, QIODevice* body, QString& text) = 0;
    virtual bool Delete(const QString& url) = 0;

    virtual int GetResponseCode() = 0;
    // The reply's Location, made absolute against the request's address.
    virtual QString GetLocation() = 0;
    virtual void GetErrorStatus(TPvLkExecutionStatusRec& status) = 0;
    virtual bool IsConnected() = 0;
    // From any thread: a running transfer fails as aborted.
    virtual void Disconnect() = 0;
    virtual void ResetAfterGet(int value) = 0;
};

struct IPvLkHTTPProxy : IInterface {
    PV_INTERFACE(IPvLkHTTPProxy, IInterface, "{C28B698D-09AE-46D5-BE41-DB5BD0044622}")
    // The proxy of the environment (http_proxy / https_proxy, then all_proxy).
    virtual void GetSystemHTTPProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetSystemHTTPSProxy(TPvLkUseProxyRec& proxy) = 0;
};

struct IPvDownloadFile : IInterface {
    PV_INTERFACE(IPvDownloadFile, IInterface, "{B6B776BE-A75F-47E5-88F6-7DB76DD95A86}")
    // Synchronous; on success the file exists with the whole body, on failure no file is left.
    virtual bool DownloadFile(const QString& url, const QString& localFile, TPvLkExecutionStatusRec& status) = 0;
    virtual void StopDownload() = 0;
};
