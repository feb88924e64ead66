#pragma once
// Background downloads of the web pictures of open articles through the internet-service
// library's download manager. Finished downloads are reported on the main thread.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

class QObject;

// Success, id of the article task that asked, message, downloaded file, address.
using TPvQjDownloadedEvent =
    std::function<void(bool success, std::int32_t ownerId, const QString& message, const QString& fileName, const QString& url)>;

// Runs on the download thread for a successful download, before it is delivered: may rename the
// file; false makes the download a failure with the message given.
using TPvQjPrepareDownloadEvent = std::function<bool(const QString& url, QString& fileName, QString& message)>;

struct IPvQjArticleFileDownload : IInterface {
    PV_INTERFACE(IPvQjArticleFileDownload, IInterface, "{2595E951-79BC-43C4-BB6F-4A4DEA37621B}")
    // A downloaded file of the address, or the picture stored for it written to the download folder.
    virtual bool GetPictureFile(const QString& url, QString& fileName) = 0;
    virtual void Download(const QString& url, std::int32_t ownerId) = 0;
    // No OnDownloaded follows for any download of the owner asked for so far.
    virtual void CancelDownloads(std::int32_t ownerId) = 0;
    virtual TPvQjDownloadedEvent GetOnDownloaded() = 0;
    virtual void SetOnDownloaded(const TPvQjDownloadedEvent& handler) = 0;
};

struct TPvQjFileDownloadTaskInfo {
    std::int32_t OwnerId = 0;
    QString URL;
    std::int32_t TaskId = 0;
    bool Cancelled = false;
};

class TPvQjArticleFileDownload final : public pv::InterfacedObject<IPvQjArticleFileDownload> {
public:
    // Create and destroy on the main thread. Without a manager, the library's is bound.
    explicit TPvQjArticleFileDownload(pv::IntfPtr<IPvQjDBTask> dbTask, pv::IntfPtr<IPvQjDownloadManager> manager = {});
    // Stops the downloads and joins their threads; undelivered completions are dropped.
    ~TPvQjArticleFileDownload() override;

    bool GetPictureFile(const QString& url, QString& fileName) override;
    void Download(const QString& url, std::int32_t ownerId) override;
    void CancelDownloads(std::int32_t ownerId) override;
    TPvQjDownloadedEvent GetOnDownloaded() override;
    void SetOnDownloaded(const TPvQjDownloadedEvent& handler) override;

    // Heavy work on a finished download (storing it) that should not hold up the main thread.
    void SetOnPrepareDownload(const TPvQjPrepareDownloadEvent& handler);

    // Downloads asked for and not yet delivered or dropped.
    int PendingCount();
    pv::IntfPtr<IPvQjDownloadManager> Manager() const { return m_manager; }

private:
    void completed(const TPvQjDownloadCompleteRec& complete);
    void deliver(std::int32_t taskId, bool success, const QString& message, const QString& fileName);

    pv::IntfPtr<IPvQjDBTask> m_dbTask;
    pv::IntfPtr<IPvQjDownloadManager> m_manager;
    // Lives on the main thread: completions are queued to it and die with it.
    QObject* m_receiver = nullptr;
    std::recursive_mutex m_lock;
    QList<TPvQjFileDownloadTaskInfo> m_tasks;
    TPvQjDownloadedEvent m_onDownloaded;
    TPvQjPrepareDownloadEvent m_onPrepare;
    bool m_closing = false;
};

// The SHA-1 of an address as upper-case hex: the key web pictures are stored under.
QString PvQjWebPictureKey(const QString& url);
