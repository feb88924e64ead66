// Background downloads on a small pool of threads, each transfer on its own HTTP caller.
#include "companion/PvInetService/PvHTTPCaller.h"

#include "foundation/PvErrorAnalyse.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxTransfers = 4;
constexpr std::int64_t kDefaultMaxBody = 50LL * 1024 * 1024;

// A file that refuses to grow past a limit, so that an endless body ends the transfer.
class LimitedFile : public QFile {
public:
    LimitedFile(const QString& name, std::int64_t limit) : QFile(name), m_limit(limit) {}
    bool exceeded() const { return m_exceeded; }

protected:
    // Returning -1 makes the write fail and so ends the transfer; the flag lets transfer() tell an
    // oversized body from a full disk. With a limit of 100 and 90 bytes written, 10 more still fit
    // and 11 do not. A limit of zero or less switches the check off.
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_limit > 0 && pos() + len > m_limit) {
            m_exceeded = true;
            return -1;
        }
        return QFile::writeData(data, len);
    }

private:
    std::int64_t m_limit;
    bool m_exceeded = false;
};

// The extension of the format the content starts with; "dat" when it is none we know.
QString extensionOf(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (head.startsWith("BM"))
        return QStringLiteral("bmp");
    // Bytes 4 to 7 hold the RIFF chunk size, which differs from file to file, so the format name
    // is compared at offset 8.
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    if (head.startsWith("II*\0") || head.startsWith("MM\0*"))
        return QStringLiteral("tif");
    // The length is given because the signature starts with a zero byte; read as a C string it
    // would be empty and match anything.
    if (head.startsWith(QByteArray("\0\0\1\0", 4)))
        return QStringLiteral("ico");
    return QStringLiteral("dat");
}

// A hash gives each address a file name of fixed length (40 hex digits) without characters a path
// cannot hold, and the same address gets the same name again.
QString keyOf(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

void setCancelled(TPvLkExecutionStatusRec& status)
{
    status.Success = false;
    status.ErrorCode = PvErrorCode::Aborted;
    status.ErrorClass = QStringLiteral("EPvAbortException");
    status.ErrorMessage = QStringLiteral("The transfer was cancelled.");
}

} // namespace

// A task passes from AddTask into the queue, is taken by a worker in work(), carried out by
// transfer() and reported through its OnComplete. One mutex guards the queue, the task table, the
// file table and the flags; it is never held during a transfer or while a receiver's event runs.
class TPvQjDownloadManager final : public pv::InterfacedObject<IPvQjDownloadManager> {
public:
    // The workers run on this object, so they must have ended before its members go.
    ~TPvQjDownloadManager() override { StopAll(); }

    bool GetDownloadedFile(const QString& url, QString& fileName) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_files.find(url);
        if (it == m_files.end())
            return false;
        // The file may have been deleted since its download; the stale entry is dropped so that
        // the caller fetches the address again.
        if (!QFileInfo::exists(it.value())) {
            m_files.erase(it);
            return false;
        }
        fileName = it.value();
        return true;
    }

    std::int32_t AddTask(const TPvQjDownloadRequestRec& request) override
    {
        try {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping || !ensureFolder())
                return 0;
            auto task = std::make_shared<Task>();
            // A caller's id is taken only if it was handed out before and no live task has it.
            // With m_nextId at 5, a reserved 3 is kept, while 0, 7 or an id still in the table
            // gets 5 and moves the counter to 6.
            task->id = request.TaskId > 0 && request.TaskId < m_nextId && !m_tasks.count(request.TaskId) ? request.TaskId
                                                                                                          : m_nextId++;
            task->url = request.URL;
            task->targetKind = request.TargetKind;
            task->targetPath = request.TargetPath;
            task->onProgress = request.OnProgress;
            task->onComplete = request.OnComplete;
            m_tasks[task->id] = task;
            m_queue.push_back(task);
            // A thread is added only when the waiting tasks outnumber the idle workers, up to four
            // threads. With one idle worker, a single queued task starts none, and a second one
            // queued before that worker wakes does.
            if (static_cast<int>(m_workers.size()) < kMaxTransfers && static_cast<int>(m_queue.size()) > m_idle)
                m_workers.emplace_back([this] { work(); });
            m_wake.notify_one();
            return task->id;
        } catch (...) {
            return 0;
        }
    }

    // Lets a caller know the id before AddTask, since a worker may report progress or the end
    // before AddTask has returned.
    std::int32_t ReserveTaskId() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nextId++;
    }

    QString GetDownloadFolder() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return ensureFolder() ? m_folder->path() : QString();
    }

    // Only marks the task and disconnects a running transfer; the task stays in the table until
    // its worker is done, and OnComplete still runs. True means the task was found, not that it
    // will end as cancelled: a transfer already past its last check still succeeds.
    bool CancelTask(std::int32_t taskId) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_tasks.find(taskId);
        if (it == m_tasks.end())
            return false;
        it->second->cancelled = true;
        if (it->second->caller)
            it->second->caller->Disconnect();
        return true;
    }

    // Final for this object: m_stopping is never cleared, so AddTask answers 0 from then on. Must
    // not be called from a download's event, because a thread cannot join itself.
    void StopAll() override
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
            for (auto& [id, task] : m_tasks) {
                task->cancelled = true;
                if (task->caller)
                    task->caller->Disconnect();
            }
            // The threads are moved out so that they can be joined without the lock, which they
            // need in order to finish.
            workers.swap(m_workers);
            m_wake.notify_all();
        }
        for (std::thread& t : workers)
            if (t.joinable())
                t.join();
    }

    // Counts for transfers that open their file afterwards; zero or less means no limit.
    void SetMaxBodySize(std::int64_t bytes) override { m_maxBody = bytes; }

    void SetTimeouts(int connectMs, int readMs) override
    {
        m_connectMs = connectMs;
        m_readMs = readMs;
    }

private:
    // Shared by the table, the queue and the worker, so a task stays alive through its completion
    // event after it has left the table.
    struct Task {
        std::int32_t id = 0;
        QString url;
        std::uint8_t targetKind = 0;
        QString targetPath;
        TPvQjDownloadProgressEvent onProgress;
        TPvQjDownloadCompleteEvent onComplete;
        bool cancelled = false;                // under the manager's lock
        pv::IntfPtr<TPvHTTPCaller> caller;     // while the transfer runs
    };

    // Under the lock.
    bool ensureFolder()
    {
        // Made at the first need, and tried again at the next call if it failed.
        if (!m_folder) {
            // QTemporaryDir makes the folder readable by its owner only.
            m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/PvJotara-downloads-XXXXXX"));
            if (!m_folder->isValid()) {
                m_folder.reset();
                return false;
            }
            QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return true;
    }

    void work()
    {
        pthread_setname_np(pthread_self(), "PvDownload");
        for (;;) {
            std::shared_ptr<Task> task;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_idle;
                // The idle count changes only under the lock, so AddTask reads an exact number
                // when it decides on a new thread.
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                --m_idle;
                // While stopping, a worker still takes the remaining tasks; transfer() finds them
                // cancelled, and each gets its completion report.
                if (m_queue.empty())
                    return; // stopping and nothing left to report
                task = m_queue.front();
                m_queue.pop_front();
            }
            TPvQjDownloadCompleteRec complete;
            complete.Action.TaskID = task->id;
            complete.URL = task->url;
            try {
                transfer(*task, complete);
            } catch (...) {
                complete.FileName.clear();
                complete.Action.ExecutionStatus.Success = false;
                complete.Action.ExecutionStatus.ErrorCode = PvErrorCode::ServerError;
                complete.Action.ExecutionStatus.ErrorMessage = QStringLiteral("The download failed.");
            }
            {
                // The table is brought up to date before the event, so a receiver that calls
                // GetDownloadedFile already finds the file. The lock is released first, so a
                // receiver may also add or cancel tasks.
                std::lock_guard<std::mutex> lock(m_lock);
                m_tasks.erase(task->id);
                if (complete.Action.ExecutionStatus.Success)
                    m_files.insert(task->url, complete.FileName);
            }
            if (task->onComplete) {
                try {
                    task->onComplete(complete);
                } catch (...) {
                    // a receiver's failure must not end the download thread
                }
            }
        }
    }

    // Downloads into a part file and renames it once whole, so the target never shows a partial
    // body. Each way out leaves the result in the status, and FileName is set only on success.
    void transfer(Task& task, TPvQjDownloadCompleteRec& complete)
    {
        TPvLkExecutionStatusRec& status = complete.Action.ExecutionStatus;
        auto caller = pv::makeIntf<TPvHTTPCaller>();
        caller->SetTimeouts(m_connectMs.load(), m_readMs.load());
        if (task.onProgress) {
            const auto progress = task.onProgress;
            const std::int32_t id = task.id;
            caller->SetProgressHandler([progress, id](int& percent) {
                progress(id, percent);
                return true;
            });
        }
        QString folder;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Checking the flag and publishing the caller under one lock leaves no gap: a cancel
            // either came before and is seen here, or comes later and finds a caller to
            // disconnect.
            if (task.cancelled || !m_folder) {
                setCancelled(status);
                return;
            }
            task.caller = caller;
            folder = m_folder->path();
        }
        const QString key = keyOf(task.url);
        const bool toPath = task.targetKind == 2;
        if (toPath && task.targetPath.isEmpty()) {
            status.Success = false;
            status.ErrorCode = PvErrorCode::ServerError;
            status.ErrorClass = QStringLiteral("EPvWriteError");
            status.ErrorMessage = QStringLiteral("No file was named for the download.");
            std::lock_guard<std::mutex> lock(m_lock);
            task.caller = nullptr;
            return;
        }
        // beside the named file, so that the rename below stays on one file system
        const QString part = toPath ? QStringLiteral("%1.%2-%3.part").arg(task.targetPath, key).arg(task.id)
                                    : QStringLiteral("%1/%2-%3.part").arg(folder, key).arg(task.id);
        // The task id in the part name keeps two simultaneous downloads of one address from
        // writing into the same file.
        LimitedFile file(part, m_maxBody.load());
        bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!ok) {
            status.Success = false;
            status.ErrorCode = PvErrorCode::ServerError;
            status.ErrorClass = QStringLiteral("EPvWriteError");
            status.ErrorMessage = QStringLiteral("Cannot write \"%1\": %2").arg(part, file.errorString());
        } else {
            ok = caller->Download(task.url, &file);
            // Closing writes out what is still buffered, before the file's head is read and the
            // file renamed.
            file.close();
            if (!ok) {
                caller->GetErrorStatus(status);
                // The transport sees only a failed write, so the message is replaced by the real
                // cause; code and class stay as reported.
                if (file.exceeded())
                    status.ErrorMessage = QStringLiteral("The download is larger than %1 bytes.").arg(m_maxBody.load());
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            task.caller = nullptr;
            // A cancel may arrive just as the body is complete; it still counts here, and the part
            // file is removed. This is the last point at which it does.
            if (ok && task.cancelled) {
                ok = false;
                setCancelled(status);
            }
        }
        if (!ok) {
            QFile::remove(part);
            return;
        }
        QByteArray head;
        {
            QFile in(part);
            if (in.open(QIODevice::ReadOnly))
                head = in.read(16);
        }
        // A named target is used exactly as given. Otherwise the extension comes from the content
        // and not from the address, and the 16 bytes read cover the longest test, which ends at
        // byte 12.
        const QString target = toPath ? task.targetPath : QStringLiteral("%1/%2.%3").arg(folder, key, extensionOf(head));
        // rename(2) replaces a file of an earlier download of the same address in one step.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(part);
            status.Success = false;
            status.ErrorCode = PvErrorCode::ServerError;
            status.ErrorClass = QStringLiteral("EPvWriteError");
            status.ErrorMessage = QStringLiteral("Cannot write \"%1\".").arg(target);
            return;
        }
        status = TPvLkExecutionStatusRec{};
        complete.FileName = target;
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Task>> m_queue;
    std::map<std::int32_t, std::shared_ptr<Task>> m_tasks; // queued and running
    std::vector<std::thread> m_workers;
    int m_idle = 0;
    bool m_stopping = false;
    std::int32_t m_nextId = 1;
    // QTemporaryDir deletes its folder when destroyed, so downloads kept there last no longer than
    // the manager; a named target is written to the caller's own path.
    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, QString> m_files; // address -> file of its last successful download
    // The setters take no lock, so these are atomic: workers may read them at the same moment.
    std::atomic<std::int64_t> m_maxBody{kDefaultMaxBody};
    std::atomic<int> m_connectMs{30000};
    std::atomic<int> m_readMs{60000};
};

pv::IntfPtr<IInterface> makeDownloadManager()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvQjDownloadManager));
}
