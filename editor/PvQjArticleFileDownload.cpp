/*
 * Fetches web pictures for article owners and reports each finished download to one handler.
 * Download records a task and passes it to the manager; completed then runs on a download thread,
 * lets the prepare handler adjust the result, and queues deliver, which removes the task and calls
 * the downloaded handler. The mutex guards the task list, both handlers and the closing flag, and
 * is not held while the manager or a handler is called. GetPictureFile looks for a picture already
 * at hand and starts no transfer.
 */
#include "editor/PvQjArticleFileDownload.h"

#include "core/binder/PvJDLLBinder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QObject>

// The key is the SHA-1 of the address's UTF-8 bytes as 40 upper-case hex digits, so addresses
// differing in a single character get different keys. An empty address gives an empty key, which
// GetPictureFile treats as not found.
QString PvQjWebPictureKey(const QString& url)
{
    if (url.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

// The receiver belongs to the thread that constructs this object, and queued completions run
// there, so construction must happen on the main thread.
TPvQjArticleFileDownload::TPvQjArticleFileDownload(pv::IntfPtr<IPvQjDBTask> dbTask, pv::IntfPtr<IPvQjDownloadManager> manager)
    : m_dbTask(std::move(dbTask)), m_manager(std::move(manager)), m_receiver(new QObject)
{
    if (!m_manager)
        m_manager = pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadManager"));
}

TPvQjArticleFileDownload::~TPvQjArticleFileDownload()
{
    {
        // The lock is released again before StopAll: a completion still running needs it, and
        // waiting for that thread while holding it would deadlock.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_closing = true;
        m_onDownloaded = nullptr;
    }
    // After this no download thread runs or calls back.
    if (m_manager)
        m_manager->StopAll();
    delete m_receiver; // drops the completions queued to it
    m_tasks.clear();
}

bool TPvQjArticleFileDownload::GetPictureFile(const QString& url, QString& fileName)
{
    if (!m_manager)
        return false;
    // The manager's own downloads come first; only then is the stored picture requested by key
    // into the download folder.
    if (m_manager->GetDownloadedFile(url, fileName))
        return true;
    const QString key = PvQjWebPictureKey(url);
    const QString folder = m_manager->GetDownloadFolder();
    if (key.isEmpty() || folder.isEmpty() || !m_dbTask)
        return false;
    TPvQjExecResultRec result;
    auto store = m_dbTask->PhotoManager();
    if (!store || !store->GetStoredPictureFile(key, folder, fileName, result))
        return false;
    // The store's success alone is not enough: the file must really be on disk.
    return QFileInfo::exists(fileName);
}

void TPvQjArticleFileDownload::Download(const QString& url, std::int32_t ownerId)
{
    if (!m_manager)
        return;
    TPvQjDownloadRequestRec request;
    request.URL = url;
    request.TargetKind = 0;
    request.OnComplete = [this](const TPvQjDownloadCompleteRec& complete) { completed(complete); };
    // The task is registered under its id before the transfer can start, so that a download that
    // ends at once still finds it.
    request.TaskId = m_manager->ReserveTaskId();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_tasks.append({ownerId, url, request.TaskId, false});
    }
    // Called without the lock, so a completion on a download thread can take it meanwhile.
    const std::int32_t id = m_manager->AddTask(request);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (id == 0) {
        // refused: nothing will complete
        for (int i = 0; i < m_tasks.size(); ++i)
            if (m_tasks[i].TaskId == request.TaskId) {
                m_tasks.removeAt(i);
                break;
            }
        return;
    }
    // When the manager answers with another id, the entry follows it: reserved 12, answered 15,
    // and the completion for 15 finds its task.
    if (id != request.TaskId)
        for (auto& info : m_tasks)
            if (info.TaskId == request.TaskId)
                info.TaskId = id;
}

void TPvQjArticleFileDownload::CancelDownloads(std::int32_t ownerId)
{
    QList<std::int32_t> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (auto& info : m_tasks)
            if (info.OwnerId == ownerId && !info.Cancelled) {
                // The entry is only marked, not removed; deliver takes it out when its completion
                // arrives and skips the handler.
                info.Cancelled = true;
                ids.append(info.TaskId);
            }
    }
    // The ids were collected under the lock, so the manager can be called here without it.
    if (m_manager)
        for (const std::int32_t id : ids)
            m_manager->CancelTask(id);
}

TPvQjDownloadedEvent TPvQjArticleFileDownload::GetOnDownloaded()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_onDownloaded;
}

void TPvQjArticleFileDownload::SetOnDownloaded(const TPvQjDownloadedEvent& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_onDownloaded = handler;
}

void TPvQjArticleFileDownload::SetOnPrepareDownload(const TPvQjPrepareDownloadEvent& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_onPrepare = handler;
}

int TPvQjArticleFileDownload::PendingCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Cancelled tasks count too until their completion has been delivered.
    return m_tasks.size();
}

// On a download thread.
void TPvQjArticleFileDownload::completed(const TPvQjDownloadCompleteRec& complete)
{
    const std::int32_t taskId = complete.Action.TaskID;
    bool success = complete.Action.ExecutionStatus.Success;
    QString message = complete.Action.ExecutionStatus.ErrorMessage;
    QString fileName = complete.FileName;
    TPvQjPrepareDownloadEvent prepare;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_closing)
            return;
        // Copied so that it can run outside the lock, even if another handler is set meanwhile.
        prepare = m_onPrepare;
    }
    if (success && prepare) {
        try {
            // The handler may replace the file name and message; returning false turns a finished
            // transfer into a failed one with no file.
            success = prepare(complete.URL, fileName, message);
            if (!success)
                fileName.clear();
        } catch (...) {
            // An exception must not escape into the download thread, so it becomes an ordinary
            // failure.
            fileName.clear();
            success = false;
            message = QStringLiteral("The downloaded file could not be kept.");
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Checked a second time because the destructor may have started while the prepare handler ran
    // without the lock.
    if (m_closing)
        return;
    // Queued while the lock is held: the destructor cannot delete the receiver in between.
    QMetaObject::invokeMethod(
        m_receiver, [this, taskId, success, message, fileName] { deliver(taskId, success, message, fileName); },
        Qt::QueuedConnection);
}

// On the main thread.
void TPvQjArticleFileDownload::deliver(std::int32_t taskId, bool success, const QString& message, const QString& fileName)
{
    TPvQjFileDownloadTaskInfo info;
    TPvQjDownloadedEvent handler;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        int at = -1;
        for (int i = 0; i < m_tasks.size(); ++i)
            if (m_tasks[i].TaskId == taskId) {
                at = i;
                break;
            }
        if (at < 0)
            return;
        // Taking the entry out means a second completion with the same id finds nothing and is
        // ignored.
        info = m_tasks.takeAt(at);
        handler = m_onDownloaded;
    }
    // The info is gone either way; a file nobody takes stays in the download folder, which goes
    // with the manager.
    if (info.Cancelled || !handler)
        return;
    // Runs without the lock and after the removal, so the handler can start or cancel downloads
    // itself.
    handler(success, info.OwnerId, message, fileName, info.URL);
}
