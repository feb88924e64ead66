#include "task_hub/PvJQeTaskDownloadManager.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include <QMap>
#include <mutex>
#include <optional>

namespace {

// The fields every hub task has, over the interface the task implements.
template <class Intf>
class TPvJQeTaskOf : public pv::InterfacedObject<Intf> {
public:
    std::int32_t GetTaskId() override { return m_taskId.load(); }
    void SetTaskId(std::int32_t value) override { m_taskId.store(value); }
    std::int32_t GetValue() override { return m_value.load(); }
    void SetValue(std::int32_t value) override { m_value.store(value); }
    QString GetText() override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        return m_text;
    }
    void SetText(const QString& value) override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        m_text = value;
    }

protected:
    std::mutex m_fieldLock;

private:
    std::atomic<std::int32_t> m_taskId{0};
    std::atomic<std::int32_t> m_value{0};
    QString m_text;
};

} // namespace

using TPvJQeTask = TPvJQeTaskOf<IPvJQeTask>;

class TPvJQeTaskDownload final : public TPvJQeTaskOf<IPvJQeTaskDownload> {
public:
    QString GetURL() override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        return m_url;
    }
    void SetURL(const QString& value) override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        m_url = value;
    }
    TPvJQeTaskProgressEvent GetOnProgress() override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        return m_onProgress;
    }
    void SetOnProgress(const TPvJQeTaskProgressEvent& handler) override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        m_onProgress = handler;
    }
    TPvJQeTaskCompleteEvent GetOnComplete() override
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        return m_onComplete;
    }
    void SetOnComplete(const TPvJQeTaskCompleteEvent& handler) override
    {
        std::optional<Ending> ending;
        {
            std::lock_guard<std::mutex> g(m_fieldLock);
            m_onComplete = handler;
            if (handler && m_ending)
                ending = std::exchange(m_ending, std::nullopt);
        }
        if (ending)
            call(handler, *ending);
    }

    // From the download thread.
    void Progress(std::int32_t percent)
    {
        TPvJQeTaskProgressEvent handler;
        {
            std::lock_guard<std::mutex> g(m_fieldLock);
            if (m_ended)
                return;
            handler = m_onProgress;
        }
        if (handler) {
            try {
                handler(percent);
            } catch (...) {
                // a receiver's failure must not end the download thread
            }
        }
    }
    void Complete(const TPvLkQeTaskStatusRec& status, const QString& result)
    {
        if (auto delivery = Record(status, result))
            delivery->deliver();
    }

    struct Ending {
        TPvLkQeTaskStatusRec status;
        QString result;
    };
    // An end recorded, for the handler that was set at that moment (called outside every lock).
    struct Delivery {
        TPvJQeTaskCompleteEvent handler;
        Ending ending;
        void deliver() const { call(handler, ending); }
    };
    // Records the end: kept for a handler set later, or handed back for the one set now.
    std::optional<Delivery> Record(const TPvLkQeTaskStatusRec& status, const QString& result)
    {
        std::lock_guard<std::mutex> g(m_fieldLock);
        if (m_ended)
            return std::nullopt;
        m_ended = true;
        if (!m_onComplete) {
            m_ending = Ending{status, result};
            return std::nullopt;
        }
        return Delivery{m_onComplete, Ending{status, result}};
    }

private:
    static void call(const TPvJQeTaskCompleteEvent& handler, const Ending& ending)
    {
        try {
            handler(ending.status, ending.result);
        } catch (...) {
            // the receiver's failure stays on its side
        }
    }

    QString m_url;
    TPvJQeTaskProgressEvent m_onProgress;
    TPvJQeTaskCompleteEvent m_onComplete;
    bool m_ended = false;
    std::optional<Ending> m_ending; // an end that came before the completion event was set
};

TPvLkQeTaskStatusRec PvJDownloadStatusOf(const TPvQjDownloadCompleteRec& complete)
{
    TPvLkQeTaskStatusRec status;
    const TPvLkExecutionStatusRec& execution = complete.Action.ExecutionStatus;
    if (execution.Success) {
        status.Status = 3;
        return status;
    }
    status.Status = execution.ErrorCode == 4 ? 6 : 5;
    status.Message = execution.ErrorMessage.isEmpty() ? QStringLiteral("An unhandled error has occurred.")
                                                      : execution.ErrorMessage;
    return status;
}

// What the download threads reach: it outlives the manager object while a callback runs.
struct TPvJQeTaskDownloadManager::State {
    mutable std::mutex lock;
    QMap<std::int32_t, pv::IntfPtr<TPvJQeTaskDownload>> jobs;
    pv::IntfPtr<IPvQjDownloadManager> manager;

    pv::IntfPtr<TPvJQeTaskDownload> find(std::int32_t taskId, bool take)
    {
        std::lock_guard<std::mutex> g(lock);
        const auto it = jobs.find(taskId);
        if (it == jobs.end())
            return {};
        pv::IntfPtr<TPvJQeTaskDownload> job = it.value();
        if (take)
            jobs.erase(it);
        return job;
    }
};

TPvJQeTaskDownloadManager::TPvJQeTaskDownloadManager()
    : TPvJQeTaskDownloadManager(
          pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadManager")))
{
}

TPvJQeTaskDownloadManager::TPvJQeTaskDownloadManager(pv::IntfPtr<IPvQjDownloadManager> manager)
    : m_state(std::make_shared<State>())
{
    m_state->manager = std::move(manager);
}

TPvJQeTaskDownloadManager::~TPvJQeTaskDownloadManager()
{
    Stop();
}

void TPvJQeTaskDownloadManager::DownloadToFile(const QString& url, const QString& fileName,
                                               pv::IntfPtr<IPvJQeTaskDownload>& job)
{
    start(url, 2, fileName, job);
}

void TPvJQeTaskDownloadManager::DownloadToFolder(const QString& url, pv::IntfPtr<IPvJQeTaskDownload>& job)
{
    start(url, 1, QString(), job);
}

void TPvJQeTaskDownloadManager::Download(const QString& url, pv::IntfPtr<IPvJQeTaskDownload>& job)
{
    start(url, 0, QString(), job);
}

void TPvJQeTaskDownloadManager::start(const QString& url, std::uint8_t kind, const QString& fileName,
                                      pv::IntfPtr<IPvJQeTaskDownload>& job)
{
    auto download = pv::makeIntf<TPvJQeTaskDownload>();
    download->SetURL(url);
    job = download;
    const pv::IntfPtr<IPvQjDownloadManager> manager = m_state->manager;
    std::int32_t reserved = 0;
    if (manager)
        reserved = manager->ReserveTaskId();
    if (reserved <= 0) {
        TPvLkQeTaskStatusRec failed{5, QStringLiteral("The download manager is not available.")};
        download->Complete(failed, QString());
        return;
    }
    // Listed under the reserved id before the transfer starts, so that even a very fast end
    // finds its job.
    download->SetTaskId(reserved);
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->jobs.insert(reserved, download);
    }
    const std::weak_ptr<State> weak = m_state;
    TPvQjDownloadRequestRec request;
    request.TaskId = reserved;
    request.URL = url;
    request.TargetKind = kind;
    request.TargetPath = fileName;
    request.OnProgress = [weak](std::int32_t taskId, int percent) {
        if (const auto state = weak.lock())
            if (const auto found = state->find(taskId, false))
                found->Progress(percent);
    };
    request.OnComplete = [weak](const TPvQjDownloadCompleteRec& complete) {
        const auto state = weak.lock();
        if (!state)
            return;
        // a finished job leaves the list with its end recorded, so that whoever sees the list
        // without it and sets the completion event then hears the end; a cancelled one has left
        // the list already and is not reported
        std::optional<TPvJQeTaskDownload::Delivery> delivery;
        {
            std::lock_guard<std::mutex> g(state->lock);
            const auto it = state->jobs.find(complete.Action.TaskID);
            if (it == state->jobs.end())
                return;
            const pv::IntfPtr<TPvJQeTaskDownload> job = it.value();
            state->jobs.erase(it);
            delivery = job->Record(PvJDownloadStatusOf(complete), complete.FileName);
        }
        if (delivery)
            delivery->deliver();
    };
    const std::int32_t id = manager->AddTask(request);
    if (id == reserved)
        return;
    // refused (stopped), or queued under another id that nothing will find
    if (id > 0)
        manager->CancelTask(id);
    if (const auto found = m_state->find(reserved, true))
        found->Complete(TPvLkQeTaskStatusRec{5, QStringLiteral("The download manager is not available.")}, QString());
}

bool TPvJQeTaskDownloadManager::Cancel(std::int32_t taskId)
{
    const pv::IntfPtr<IPvQjDownloadManager> manager = m_state->manager;
    if (!manager)
        return false;
    // Under the list's lock, so that the aborted end cannot find the job between the two steps.
    std::lock_guard<std::mutex> g(m_state->lock);
    const bool cancelled = manager->CancelTask(taskId);
    if (cancelled)
        m_state->jobs.remove(taskId);
    return cancelled;
}

void TPvJQeTaskDownloadManager::Stop()
{
    const pv::IntfPtr<IPvQjDownloadManager> manager = m_state->manager;
    if (manager)
        manager->StopAll();
}

int TPvJQeTaskDownloadManager::JobCount() const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return int(m_state->jobs.size());
}
