#pragma once
// User pictures of the manager's events, fetched through the download manager of the
// internet-service library. The download manager names the files itself, in a private folder, so
// nothing a peer sends chooses a path. One item per requested picture; its completion runs once,
// on a download thread, with the picture's bytes (none when the download failed) or as cancelled.
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TPvLkUserPicResult {
    bool Cancelled = false;
    std::shared_ptr<QByteArray> Picture; // empty when the download failed
};
using TPvLkUserPicComplete = std::function<void(const TPvLkUserPicResult& result)>;

class TPvLkUserPicDownload {
public:
    explicit TPvLkUserPicDownload(pv::IntfPtr<IPvQjDownloadManager> manager);
    // Cancels what is pending without reporting it and stops the download manager.
    ~TPvLkUserPicDownload();
    TPvLkUserPicDownload(const TPvLkUserPicDownload&) = delete;
    TPvLkUserPicDownload& operator=(const TPvLkUserPicDownload&) = delete;

    // Queues the picture of a job; false when the download manager took nothing (then complete is
    // never called).
    bool Download(std::int32_t taskId, std::int32_t jobId, const QString& url, TPvLkUserPicComplete complete);
    // With 10 or more items listed, forgets the finished ones.
    void Purge();
    // Cancels the downloads of a task; with all every download, of which those of other tasks end
    // without a report.
    bool CancelByTaskID(std::int32_t taskId, bool all);
    bool CancelByJobID(std::int32_t jobId);
    int Count() const;
    int PendingCount() const;

private:
    struct Item;
    void cancelWhere(const std::function<bool(const Item&)>& which, const std::function<bool(const Item&)>& silent);

    pv::IntfPtr<IPvQjDownloadManager> m_manager;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Item>> m_items;
};
