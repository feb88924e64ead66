#pragma once
// The FTP connection test of PvInetService: logs in to an FTP or FTPS server, puts a small file into
// the remote folder, reads it back through the web address that is to show that folder, and removes
// it again. The result comes on the test's own thread.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>
#include <functional>

// The server as an FTP account is stored: the host may carry "ftp://" or "ftps://" (FTPS).
struct TPvFTPHostInfoRec {
    QString Host;
    std::int32_t Port = 21;
    QString UserName;
    QString Password;
    QString RemoteFolder;
    QString URL; // http or https address that shows the remote folder
    bool Passive = true;
};

// Result codes of the test.
namespace PvFTPTestResult {
inline constexpr std::uint8_t Passed = 0;
inline constexpr std::uint8_t LoginFailed = 2;    // no connection or the login was refused
inline constexpr std::uint8_t HostNotFound = 3;
inline constexpr std::uint8_t FolderRefused = 4;  // the remote folder cannot be entered
inline constexpr std::uint8_t UploadRefused = 5;  // the test file cannot be written there
inline constexpr std::uint8_t WebUnreachable = 6; // the web address does not answer with the file
inline constexpr std::uint8_t WebMismatch = 7;    // it answers with something else
inline constexpr std::uint8_t Aborted = 9;
inline constexpr std::uint8_t Invalid = 10;       // the address or the web address is not usable
} // namespace PvFTPTestResult

struct TPvFTPTestReturnRec {
    std::uint8_t ResultCode = 0;
    QString Text; // why it failed; never carries the password
};
using TPvFTPTestCompleteEvent = std::function<void(TPvFTPTestReturnRec& result)>;

struct IPvFTPWork : IInterface {
    PV_INTERFACE(IPvFTPWork, IInterface, "{1A2E7A9A-684D-4479-98BD-D2AE6A98C13B}")
    virtual void SetOnTestComplete(const TPvFTPTestCompleteEvent& handler) = 0;
    // Starts a test and returns at once; a test still running is aborted first.
    virtual void TestConnection(const TPvFTPHostInfoRec& host) = 0;
    // The running test ends with Aborted.
    virtual void Abort() = 0;
    virtual bool IsRunning() = 0;
    // Authorities trusted for FTPS besides the system's (a setting; empty: none).
    virtual void SetCAFile(const QString& fileName) = 0;
};
