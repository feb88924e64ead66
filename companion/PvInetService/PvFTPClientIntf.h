#pragma once
// The FTP surface of PvInetService: an FTP/FTPS client and the FTP proxy of the environment.
// No call lets an exception out; failures leave their reason in GetExecutionStatus.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

// One entry of a folder listing.
struct TPvDirectoryInfoRec {
    QString Name;
    std::int64_t Size = 0;
    bool IsDirectory = false;
};
using TPvDirectoryInfoArray = QList<TPvDirectoryInfoRec>;

// Progress of a transfer; Valid is clear while the total is not known yet. Runs on the transfer's thread.
struct TPvFTPProgressRec {
    int Percent = 0;
    bool Valid = false;
};
using TPvFTPProgressHandler = std::function<void(const TPvFTPProgressRec& progress)>;

// Error codes of the FTP client. Refused logins, unknown hosts and failed secure connections do
// not get better by trying again.
namespace PvFTPErrorCode {
inline constexpr std::uint8_t Aborted = 4;
inline constexpr std::uint8_t LocalFile = 20;      // the local file could not be read or written
inline constexpr std::uint8_t NotConnected = 21;
inline constexpr std::uint8_t BadName = 22;        // a folder or file name the protocol cannot carry
inline constexpr std::uint8_t RemoteRefused = 23;  // the server refused the folder or file
inline constexpr std::uint8_t Transfer = 24;       // any other failure of the connection
inline constexpr std::uint8_t LoginRefused = 30;
inline constexpr std::uint8_t HostNotFound = 31;
inline constexpr std::uint8_t SecureFailed = 43;   // TLS could not be set up or the certificate not verified
} // namespace PvFTPErrorCode

struct IPvFTPClientFunction : IInterface {
    PV_INTERFACE(IPvFTPClientFunction, IInterface, "{3E268823-0732-4F34-8758-ACF5806CF21F}")
    virtual void SetHost(const QString& host) = 0;
    virtual void SetPort(std::int32_t port) = 0;
    virtual void SetPassive(bool passive) = 0;
    virtual void SetPassword(const QString& password) = 0;
    virtual void SetProxyHost(const QString& host) = 0;
    virtual void SetProxyPort(std::int32_t port) = 0;
    virtual void SetProxyPassword(const QString& password) = 0;
    virtual void SetProxyUserName(const QString& userName) = 0;
    // 0 HTTP proxy (tunnelled), 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS 5.
    virtual void SetProxyKind(std::uint8_t kind) = 0;
    // FTPS: the session is secured with AUTH TLS before the login, data connections too.
    virtual void SetFTPS(bool on) = 0;
    virtual void SetUseProxy(bool on) = 0;
    virtual void SetUserName(const QString& userName) = 0;
    virtual void SetProgressHandler(const TPvFTPProgressHandler& handler) = 0;
    // Certificates are always verified; this adds a file of trusted authorities (empty: the system's).
    virtual void SetCAFile(const QString& fileName) = 0;
    virtual bool IsConnected() = 0;
    // Logs in; false with the reason in the execution status.
    virtual bool Connect() = 0;
    // From any thread: a running transfer fails as aborted; the session ends.
    virtual void Disconnect() = 0;
    // Deletes a file of the current folder; 0 when done, else the error code.
    virtual std::uint8_t DeleteFile(const QString& fileName, std::int32_t reserved) = 0;
    // Uploads the local file into the current folder under its own name. With data (a QByteArray*)
    // those bytes are sent under the local file's name instead, and no file is read.
    virtual bool UploadFile(const QString& localFile, void* data, std::int32_t reserved2) = 0;
    // Downloads a file of the current folder; 0 when done (the local file is whole), else the
    // error code (no local file is left).
    virtual std::uint8_t DownloadFile(const QString& remoteName, const QString& localFile, std::int32_t reserved) = 0;
    // Enters a folder (absolute, or relative to the current one); false when the server refuses it.
    virtual bool ChangeFolder(const QString& folder, QString& currentFolder) = 0;
    virtual bool CurrentFolder(QString& currentFolder) = 0;
    // Entries of the current folder: folders only, or files only.
    virtual bool List(bool directoriesOnly, std::int32_t reserved, TPvDirectoryInfoArray& entries) = 0;
    virtual void GetExecutionStatus(TPvLkExecutionStatusRec& status) = 0;
};

// The proxy for FTP of the environment (ftp_proxy, then all_proxy).
struct IPvLkFTPProxy : IInterface {
    PV_INTERFACE(IPvLkFTPProxy, IInterface, "{B044BCFE-489B-4EB2-BE1A-EE6351FBD115}")
    virtual void GetFTPProxy(TPvLkUseProxyRec& proxy) = 0;
};
