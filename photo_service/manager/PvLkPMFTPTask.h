#pragma once
// The FTP task: one FTP operation (upload of a photo, folder or file listing, download, delete)
// on a thread of its own, over the FTP client of PvInetService, reporting through callbacks that
// run on the task's thread.
#include "companion/PvInetService/PvFTPClientIntf.h"
#include "foundation/PvLibInterfacedClasses.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The server of an operation. Certificates of FTPS servers are verified, against CAFile when set.
struct TPvLkFTPHostInfoRec {
    QString Host;
    std::int32_t Port = 21;
    QString UserName;
    QString Password;
    std::uint8_t Passive = 1;
    QString CAFile;
};

// One photo upload to an FTP target (also the first argument of the manager's FTP progress event).
struct TPvLkPMFTPUploadPhotoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    std::uint8_t OriginalSize = 0;
    std::int32_t Value2 = 0;
    QString Host;
    std::int32_t Port = 21;
    QString UserName;
    QString Password;
    QString LocalFile;   // the temporary copy, or only the name the bytes below are sent under
    QByteArray Data;     // the photo's bytes when they are sent from memory (no copy on disk)
    QString WebAddress;  // the account's web address followed by the target folder
    QString RemoteFolder;
    std::uint8_t PhotoUpload = 1;
    std::int32_t FTPTargetId = 0;
    std::uint8_t TargetCode = 9;
    std::int32_t PhotoId = 0;
    QString PhotoHash;
    std::uint8_t Passive = 1;
    QString CAFile;
};

struct TPvLkFTPGetDirectoriesInfoRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkFTPHostInfoRec HostInfo;
    QString RemoteFolder;
};
using TPvLkFTPGetFileInfoRec = TPvLkFTPGetDirectoriesInfoRec;

struct TPvLkFTPDownloadFileInfoRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkFTPHostInfoRec HostInfo;
    QString RemoteFolder;
    QString RemoteFile;
    QString LocalFile;
};

struct TPvLkFTPDeleteFileInfoRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkFTPHostInfoRec HostInfo;
    QString RemoteFolder;
    QString RemoteFile;
};

struct TPvLkFTPGetDirectoriesCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Done = 0;
    QString CurrentFolder;
    TPvDirectoryInfoArray Entries;
};
using TPvLkFTPGetFileCompleteRec = TPvLkFTPGetDirectoriesCompleteRec;

struct TPvLkFTPDownloadFileCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Result = 0;
};
using TPvLkFTPDeleteFileCompleteRec = TPvLkFTPDownloadFileCompleteRec;

struct TPvLkPMFTPConnectCompleteRec {
    TPvLkTaskActionRec TaskAction;
};

struct TPvLkFTPUploadPhotoProgressRec {
    TPvLkTaskActionRec TaskAction;
    QString FileName;
    std::int32_t Percent = 0;
    std::int32_t Value1 = 0;
    std::uint8_t OriginalSize = 0;
    std::int32_t Value2 = 0;
};

struct TPvLkFTPUploadPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString LocalFile;
    QString RemoteFolder;
    QString PublicAddress; // empty on failure
    std::uint8_t OriginalSize = 0;
    std::uint8_t Kind = 9;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    QString PhotoHash;
    std::uint8_t Uploaded = 0;
    std::int32_t PhotoId = 0;
    std::uint8_t PhotoUpload = 0;
    std::int32_t FTPTargetId = 0;
};

struct TPvLkPMFTPTaskEventRec {
    std::function<void(TPvLkTaskActionRec&)> OnTaskStatus;
    std::function<void(TPvLkPMFTPConnectCompleteRec&)> OnConnectComplete;
    std::function<void(TPvLkFTPUploadPhotoProgressRec&, std::int32_t)> OnUploadPhotoProgress;
    std::function<void(TPvLkFTPUploadPhotoCompleteRec&)> OnUploadPhotoComplete;
    std::function<void(TPvLkFTPGetDirectoriesCompleteRec&)> OnGetDirectoriesComplete;
    std::function<void(TPvLkFTPGetFileCompleteRec&)> OnGetFileComplete;
    std::function<void(TPvLkFTPDownloadFileCompleteRec&)> OnDownloadFileComplete;
    std::function<void(TPvLkFTPDeleteFileCompleteRec&)> OnDeleteFileComplete;
};

struct IPvLkPMFTPTask : IInterface {
    PV_INTERFACE(IPvLkPMFTPTask, IInterface, "{FDF9BEA0-6120-40C8-8058-235B415974C0}")
    virtual void SetOnTaskStatus(const std::function<void(TPvLkTaskActionRec&)>& handler) = 0;
    virtual void SetOnConnectComplete(const std::function<void(TPvLkPMFTPConnectCompleteRec&)>& handler) = 0;
    virtual void SetOnUploadPhotoProgress(const std::function<void(TPvLkFTPUploadPhotoProgressRec&, std::int32_t)>& handler) = 0;
    virtual void SetOnUploadPhotoComplete(const std::function<void(TPvLkFTPUploadPhotoCompleteRec&)>& handler) = 0;
    virtual void SetOnGetDirectoriesComplete(const std::function<void(TPvLkFTPGetDirectoriesCompleteRec&)>& handler) = 0;
    virtual void SetOnGetFileComplete(const std::function<void(TPvLkFTPGetFileCompleteRec&)>& handler) = 0;
    virtual void SetOnDownloadFileComplete(const std::function<void(TPvLkFTPDownloadFileCompleteRec&)>& handler) = 0;
    virtual void SetOnDeleteFileComplete(const std::function<void(TPvLkFTPDeleteFileCompleteRec&)>& handler) = 0;
    virtual void GetDirectories(const TPvLkFTPGetDirectoriesInfoRec& request) = 0;
    virtual void GetFile(const TPvLkFTPGetFileInfoRec& request) = 0;
    virtual void UploadPhoto(const TPvLkPMFTPUploadPhotoRec& request) = 0;
    virtual void DownloadFile(const TPvLkFTPDownloadFileInfoRec& request) = 0;
    virtual void DeleteFile(const TPvLkFTPDeleteFileInfoRec& request) = 0;
};

namespace PvFTPTask {

// The host and folder an FTP target names: scheme and host name lower-cased (the folder keeps its
// case), "ftps://" switching FTPS on, a path after the host taking the place of a folder "/".
struct Target {
    QString Host;
    QString Folder;
    bool Secure = false;
};
Target ParseTarget(const QString& host, const QString& folder);
// Marks a request's record as cancelled: state 12, error 4 "EPvAbortException".
void FillAbortStatus(TPvLkTaskActionRec& action);
// The web address of an uploaded file under the account's web address.
QString PublicAddress(const QString& webAddress, const QString& localFile);

// Logged-in connections kept between uploads, one per server and login (the last four used), so
// that uploads that follow each other do not log in again. An upload takes its server's connection
// when it starts and puts it back once its file is on the server; a connection idle for longer than
// a minute is not used again.
class ConnectionShelf {
public:
    ~ConnectionShelf();
    // The kept connection for the key (gone from the shelf), with the folder its login began in;
    // null when there is none.
    pv::IntfPtr<IPvFTPClientFunction> Take(const QByteArray& key, QString& entryFolder);
    void Put(const QByteArray& key, const pv::IntfPtr<IPvFTPClientFunction>& client, const QString& entryFolder);
    // Closes the kept connections.
    void Clear();

private:
    struct Kept {
        QByteArray Key;
        QString Entry;
        pv::IntfPtr<IPvFTPClientFunction> Client;
        std::chrono::steady_clock::time_point Since;
    };
    std::mutex m_lock;
    QList<Kept> m_kept; // oldest first
};

// A point a task waits for before it begins its work: opened once (by the task before it, by its
// starter), it lets every waiter through.
class Turn {
public:
    void Open();
    // True once open; false as soon as the cancel flag is set.
    bool Wait(const std::atomic<bool>& cancel);

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A task created suspended: the caller sets callbacks and calls one operation starter.
pv::IntfPtr<IPvLkPMFTPTask> Create();
// A task running the kind (1 upload, 2 folders, 3 files, 4 download, 5 delete) with its request
// (a pointer to the kind's record). An upload given a shelf takes and leaves its connection there.
// Given turns, the task's thread runs at once but begins its work (and looks at the shelf) only
// once all of them are open, or ends as cancelled.
pv::IntfPtr<IPvLkPMFTPTask> Start(int kind, const void* request, const TPvLkPMFTPTaskEventRec& events,
                                  const std::shared_ptr<ConnectionShelf>& shelf = {},
                                  const QList<std::shared_ptr<Turn>>& waitFor = {});

} // namespace PvFTPTask
