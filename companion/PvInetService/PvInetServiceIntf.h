#pragma once
// The surface of the internet-service library PvInetService: HTTP transport, system proxy,
// single-file download and the download manager. Objects come from its exports; no call lets an
// exception out.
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

// The transfer's proxy from the program's proxy choice (none when it uses no proxy).
inline TPvProxyRec PvProxyOfUse(const TPvLkUseProxyRec& use)
{
    TPvProxyRec p;
    if (!use.UseProxy)
        return p;
    p.Host = use.Proxy.Host.trimmed();
    p.Port = use.Proxy.Port;
    if (use.Proxy.NeedAuthentication) {
        p.UserName = use.Proxy.Authentication.UserName;
        p.Password = use.Proxy.Authentication.Password;
    }
    p.ProxyType = use.ProxyKind <= 3 ? use.ProxyKind : 0;
    return p;
}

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
    // A PEM file of the certificates https peers are checked against in place of the system's
    // (empty: the system's); checks stay on either way. Kept across ResetRequest.
    virtual void SetCAFile(const QString& fileName) = 0;
    // A header of the last reply (after redirects), by name in any case; empty when absent.
    virtual QString GetResponseHeader(const QString& name) = 0;
};

struct IPvLkHTTPProxy : IInterface {
    PV_INTERFACE(IPvLkHTTPProxy, IInterface, "{C28B698D-09AE-46D5-BE41-DB5BD0044622}")
    // The proxy of the environment (http_proxy / https_proxy, then all_proxy).
    virtual void GetSystemHTTPProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetSystemHTTPSProxy(TPvLkUseProxyRec& proxy) = 0;
};

// How a download ended: Action.ExecutionStatus is the download's status, Action.Description the
// address and Action.ExtraText the local file; Percent is 100 for a whole file, else how far the
// transfer came (below 100).
struct TPvHTTPProgressRec {
    TPvLkTaskActionRec Action;
    std::int32_t Percent = 0;
};
using TPvHTTPProgressEvent = std::function<void(const TPvHTTPProgressRec& progress)>;

struct IPvDownloadFile : IInterface {
    PV_INTERFACE(IPvDownloadFile, IInterface, "{B6B776BE-A75F-47E5-88F6-7DB76DD95A86}")
    // Synchronous; on success the file exists with the whole body, on failure no file is left.
    virtual bool DownloadFile(const QString& url, const QString& localFile, TPvLkExecutionStatusRec& status) = 0;
    virtual void StopDownload() = 0;
    // Called on the downloading thread once every DownloadFile ends, before it returns. Setting
    // (or clearing) it from another thread waits until a running call of the old handler returned.
    virtual void SetOnComplete(const TPvHTTPProgressEvent& handler) = 0;
};

// What a multipart POST sends: the address, the body's content type and its length (-1: the
// body's size).
struct TPvHTTPPostFileInfoRec {
    QString URL;
    QString ContentType;
    std::int64_t ContentLength = -1;
};

// A prepared request body (a multipart form) posted to an address.
struct IPvHTTPPostFile : IInterface {
    PV_INTERFACE(IPvHTTPPostFile, IInterface, "{D3C84766-FE71-4CC2-9E66-74F277D1DC81}")
    virtual void SetProgressHandler(const TPvHTTPProgressHandler& handler) = 0;
    virtual void SetProxyInfo(const TPvProxyRec& proxy) = 0;
    // The whole body is sent, from its start. False on failure (any reply outside 2xx
    // included); status tells why, reply holds what the server answered.
    virtual bool PostFile(const TPvHTTPPostFileInfoRec& info, QIODevice* body, QByteArray& reply,
                          TPvLkExecutionStatusRec& status) = 0;
    // From any thread: the running or next post fails as aborted.
    virtual void Abort() = 0;
};

// A Google account token request (the ClientLogin exchange). Kind 0 asks for the blog service,
// 1 for the photo albums. LoginURL is the sign-in address (a setting).
struct TPvLkGetAtomTokenInfoRec {
    QString UserName;
    QString Password;
    QString CaptchaAnswer;
    QString CaptchaToken;
    std::uint8_t Kind = 0;
    QString LoginURL = QStringLiteral("https://www.google.com/accounts/ClientLogin");
};

// A reply asks for a captcha when CaptchaToken and CaptchaURL are both set. ErrorText carries the
// service's own error reply ("Error=BadAuthentication", ...).
struct TPvLkGetAtomTokenReturnRec {
    TPvLkExecutionStatusRec ExecutionStatus;
    bool Success = false;
    QString ErrorText;
    QString CaptchaText;
    QString CaptchaURL;
    QString Token;
    QString CaptchaToken;
};

struct IPvAtomToken : IInterface {
    PV_INTERFACE(IPvAtomToken, IInterface, "{F3E06F3F-4C44-4ACA-A66B-27FF1749F469}")
    virtual void GetToken(const TPvLkGetAtomTokenInfoRec& request, TPvLkGetAtomTokenReturnRec& reply) = 0;
    virtual void SetProxyInfo(const TPvProxyRec& proxy) = 0;
    // From any thread: the running request ends as aborted.
    virtual void Abort() = 0;
};

// The check of one address: it answers 2xx (after redirects), or not.
struct TPvCheckCompleteRec {
    TPvLkTaskActionRec Action;
    QString Text1; // the address checked
    QString Text2; // the failure's message
    bool Valid = false;
};

struct IPvURLValidCheck : IInterface {
    PV_INTERFACE(IPvURLValidCheck, IInterface, "{8E1C5B52-4F0D-4E55-9B0E-2B8C7E0D6A31}")
    virtual bool CheckURL(const QString& url, TPvCheckCompleteRec& complete) = 0;
    virtual void Abort() = 0;
};

// The end of one transfer of the download manager: Action.TaskID, Action.ExecutionStatus (success
// and message), the address and the downloaded file (empty on failure).
struct TPvQjDownloadCompleteRec {
    TPvLkTaskActionRec Action;
    QString URL;
    QString FileName;
};
using TPvQjDownloadCompleteEvent = std::function<void(const TPvQjDownloadCompleteRec& complete)>;
using TPvQjDownloadProgressEvent = std::function<void(std::int32_t taskId, int percent)>;

struct TPvQjDownloadRequestRec {
    // 0: the manager gives a new id; else an id from ReserveTaskId.
    std::int32_t TaskId = 0;
    QString URL;
    // 0 and 1: a file of the manager's download folder, named by the manager; 2: TargetPath, replaced
    // only by a whole download (a failure leaves an earlier file as it was).
    std::uint8_t TargetKind = 0;
    QString TargetPath;
    TPvQjDownloadProgressEvent OnProgress;
    TPvQjDownloadCompleteEvent OnComplete;
};

// Background downloads, at most four at once. Files are named by the manager (SHA-1 of the address
// and the extension of the format found in the content) in a private folder of the user that is
// removed with the manager. Only http and https are fetched, redirects included.
struct IPvQjDownloadManager : IInterface {
    PV_INTERFACE(IPvQjDownloadManager, IInterface, "{BB32F04D-3D5F-4A8D-B96B-1448EC4F17B0}")
    // The file of a finished download of the address, while it exists.
    virtual bool GetDownloadedFile(const QString& url, QString& fileName) = 0;
    // Queues a transfer and returns its task id (0 once stopped: nothing is queued then).
    // OnComplete runs exactly once for every queued task, cancelled ones included, on a download
    // thread and without any lock of the manager held.
    virtual std::int32_t AddTask(const TPvQjDownloadRequestRec& request) = 0;
    // An id to register before AddTask, so that even a very fast completion finds it.
    virtual std::int32_t ReserveTaskId() = 0;
    virtual QString GetDownloadFolder() = 0;
    // False when the task is not queued or running any more.
    virtual bool CancelTask(std::int32_t taskId) = 0;
    // Cancels everything and joins the download threads; later tasks are refused. Never call it
    // from a completion.
    virtual void StopAll() = 0;
    // Bodies above the limit fail (50 MB by default).
    virtual void SetMaxBodySize(std::int64_t bytes) = 0;
    // The transport's defaults: connect 30 s, 60 s without data.
    virtual void SetTimeouts(int connectMs, int readMs) = 0;
};

// Reads one address into memory: small documents such as the context message list. The reply is
// bounded by the transport's reply size limit; only http and https are fetched.
struct IPvSourceCode : IInterface {
    PV_INTERFACE(IPvSourceCode, IInterface, "{1D97EA07-A132-4BFF-89F9-F022EB97BDEE}")
    // Flags: 0. Writes the body into stream; false on failure (any reply outside 2xx included),
    // status tells why, and then nothing is written.
    virtual bool GetSource(const QString& url, QIODevice* stream, std::int32_t flags, TPvLkExecutionStatusRec& status) = 0;
    virtual void SetProxyInfo(const TPvProxyRec& proxy) = 0;
    // From any thread: the running or next GetSource fails as aborted.
    virtual void Abort() = 0;
};
