/*
 * Fetches pictures through a download manager and hands their bytes to a callback. Each download
 * is an Item shared by the list and the manager's completion closure, so it outlives removal from
 * the list. Finish runs without m_lock; atomic flags tell it about cancelling and silencing.
 */
#include "microblog_service/runtime/PvLkUserPicDownload.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>

namespace PvUserPicDownload {
namespace {

// With 9 entries finished items stay listed; from 10 on, the next Download drops them first.
constexpr std::size_t kPurgeThreshold = 10;

// Loading downloaded files: one at a time for the whole library.
std::mutex gFileLock;

// Set while a completion runs on a download thread: that thread cannot stop its own manager.
thread_local bool tInPictureCompletion = false;

std::shared_ptr<QByteArray> loadPicture(const QString& fileName)
{
    auto picture = std::make_shared<QByteArray>();
    std::lock_guard lock(gFileLock);
    QFile file(fileName);
    // A reported file that is gone gives an empty picture.
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly))
        *picture = file.readAll();
    return picture;
}

} // namespace
} // namespace PvUserPicDownload

// Cancelled still produces an answer, one without a picture; Silent suppresses the answer
// altogether.
struct TPvLkUserPicDownload::Item {
    std::int32_t TaskID = 0;
    std::int32_t JobID = 0;
    std::int32_t DownloadID = 0;
    TPvLkUserPicComplete Complete;
    std::atomic<bool> Done{false};
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Silent{false};

    void Finish(const TPvQjDownloadCompleteRec& report)
    {
        TPvLkUserPicResult result;
        // Read once: a cancel that arrives later no longer changes this result.
        result.Cancelled = Cancelled.load();
        if (!result.Cancelled && report.Action.ExecutionStatus.Success)
            result.Picture = PvUserPicDownload::loadPicture(report.FileName);
        // Done before the report: the item is the list's to forget while its receiver runs.
        const TPvLkUserPicComplete complete = std::move(Complete);
        // A moved-from std::function has an unspecified value, so it is cleared explicitly; a
        // repeated report then finds nothing to call.
        Complete = nullptr;
        Done = true;
        if (!Silent.load() && complete) {
            PvUserPicDownload::tInPictureCompletion = true;
            try {
                complete(result);
            } catch (...) {
                // The receiver's failure stays on its side; the download thread goes on.
            }
            PvUserPicDownload::tInPictureCompletion = false;
        }
    }
};

TPvLkUserPicDownload::TPvLkUserPicDownload(pv::IntfPtr<IPvQjDownloadManager> manager) : m_manager(std::move(manager)) {}

TPvLkUserPicDownload::~TPvLkUserPicDownload()
{
    {
        std::lock_guard lock(m_lock);
        for (const auto& item : m_items) {
            // Silent before Cancelled: Finish reads them the other way round, so if it sees this
            // cancel it also sees the silence.
            item->Silent = true;
            item->Cancelled = true;
        }
        m_items.clear();
    }
    if (!m_manager)
        return;
    if (PvUserPicDownload::tInPictureCompletion) {
        // A download thread cannot join itself: another thread stops the manager.
        std::thread([manager = std::move(m_manager)] { manager->StopAll(); }).detach();
        return;
    }
    m_manager->StopAll();
}

bool TPvLkUserPicDownload::Download(std::int32_t taskId, std::int32_t jobId, const QString& url,
                                    TPvLkUserPicComplete complete)
{
    if (!m_manager)
        return false;
    // Purge takes m_lock itself, so it must run before the lock below.
    Purge();
    auto item = std::make_shared<Item>();
    item->TaskID = taskId;
    item->JobID = jobId;
    item->Complete = std::move(complete);
    std::lock_guard lock(m_lock);
    // The lock is held until the item is listed, so a cancel from another thread cannot slip in
    // between and miss it.
    item->DownloadID = m_manager->ReserveTaskId();
    TPvQjDownloadRequestRec request;
    request.TaskId = item->DownloadID;
    request.URL = url;
    request.OnComplete = [item](const TPvQjDownloadCompleteRec& report) { item->Finish(report); };
    if (m_manager->AddTask(request) == 0)
        return false;
    m_items.push_back(item);
    return true;
}

void TPvLkUserPicDownload::Purge()
{
    std::lock_guard lock(m_lock);
    if (m_items.size() < PvUserPicDownload::kPurgeThreshold)
        return;
    std::erase_if(m_items, [](const std::shared_ptr<Item>& item) { return item->Done.load(); });
}

void TPvLkUserPicDownload::cancelWhere(const std::function<bool(const Item&)>& which,
                                       const std::function<bool(const Item&)>& silent)
{
    // Ids are collected under the lock and cancelled after it is released, so a receiver called
    // meanwhile can use this object.
    std::vector<std::int32_t> downloads;
    {
        std::lock_guard lock(m_lock);
        std::erase_if(m_items, [&](const std::shared_ptr<Item>& item) {
            if (!which(*item))
                return false;
            if (silent && silent(*item))
                item->Silent = true;
            item->Cancelled = true;
            if (!item->Done.load())
                downloads.push_back(item->DownloadID);
            return true;
        });
    }
    // The download manager reports every cancelled download; the item turns it into its answer.
    for (std::int32_t id : downloads)
        m_manager->CancelTask(id);
}

bool TPvLkUserPicDownload::CancelByTaskID(std::int32_t taskId, bool all)
{
    if (!m_manager)
        return true;
    // With tasks 5 and 7 listed, CancelByTaskID(5, true) cancels both: the receiver of 5 hears of
    // it, that of 7 does not.
    cancelWhere([&](const Item& item) { return all || item.TaskID == taskId; },
                [&](const Item& item) { return item.TaskID != taskId; });
    return true;
}

bool TPvLkUserPicDownload::CancelByJobID(std::int32_t jobId)
{
    if (!m_manager)
        return true;
    // No silent test, so the receivers are told of the cancel.
    cancelWhere([&](const Item& item) { return item.JobID == jobId; }, {});
    return true;
}

// Includes finished items not yet purged: 8 done and 1 running give 9 here and 1 in PendingCount.
// Cancelled items leave both counts at once.
int TPvLkUserPicDownload::Count() const
{
    std::lock_guard lock(m_lock);
    return int(m_items.size());
}

int TPvLkUserPicDownload::PendingCount() const
{
    std::lock_guard lock(m_lock);
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return !item->Done.load(); }));
}
