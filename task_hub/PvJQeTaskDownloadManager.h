#pragma once
// File downloads of the hub: a URL becomes a job of the internet service's download manager, whose
// progress and end reach the caller through the events of the returned job object.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// How a download job ended: 3 done, 5 failed, 6 aborted (the job statuses of the job list).
struct TPvLkQeTaskStatusRec {
    std::uint8_t Status = 0;
    QString Message;
};

struct IPvJQeTask : IInterface {
    PV_INTERFACE(IPvJQeTask, IInterface, "{24315E55-1BCA-42EE-A3A2-22E3F3BFEDE4}")
    // The id the download manager gave the job.
    virtual std::int32_t GetTaskId() = 0;
    virtual void SetTaskId(std::int32_t value) = 0;
    virtual std::int32_t GetValue() = 0;
    virtual void SetValue(std::int32_t value) = 0;
    virtual QString GetText() = 0;
    virtual void SetText(const QString& value) = 0;
};

// Both run on the download thread; the receivers move the work to their own thread.
using TPvJQeTaskProgressEvent = std::function<void(std::int32_t percent)>;
// The status and the result: for a finished download the file that holds it.
using TPvJQeTaskCompleteEvent = std::function<void(const TPvLkQeTaskStatusRec& status, const QString& result)>;

struct IPvJQeTaskDownload : IPvJQeTask {
    PV_INTERFACE(IPvJQeTaskDownload, IPvJQeTask, "{FA3E1A75-0380-4CA2-AB0D-525FA0902EF8}")
    virtual QString GetURL() = 0;
    virtual void SetURL(const QString& value) = 0;
    virtual TPvJQeTaskProgressEvent GetOnProgress() = 0;
    virtual void SetOnProgress(const TPvJQeTaskProgressEvent& handler) = 0;
    virtual TPvJQeTaskCompleteEvent GetOnComplete() = 0;
    // A job that ended before its completion event was set reports to the event as it is set, on
    // the setting thread, so that a fast download is never lost.
    virtual void SetOnComplete(const TPvJQeTaskCompleteEvent& handler) = 0;
};

struct IPvJQeTaskDownloadManager : IInterface {
    PV_INTERFACE(IPvJQeTaskDownloadManager, IInterface, "{2BA8D23F-6703-4CED-9879-2CE4DC090709}")
    // Into the named file, replaced only by a whole download.
    virtual void DownloadToFile(const QString& url, const QString& fileName, pv::IntfPtr<IPvJQeTaskDownload>& job) = 0;
    // Into a file of the download manager's folder (destination kind 1).
    virtual void DownloadToFolder(const QString& url, pv::IntfPtr<IPvJQeTaskDownload>& job) = 0;
    // Into a file of the download manager's folder, named in the completion (destination kind 0).
    virtual void Download(const QString& url, pv::IntfPtr<IPvJQeTaskDownload>& job) = 0;
    // True when the download manager cancelled the job: it leaves the list and its end is not
    // reported.
    virtual bool Cancel(std::int32_t taskId) = 0;
    // Ends every download (each listed job reports status 6); later downloads fail at once.
    virtual void Stop() = 0;
};

// The job status of a download manager's completion: 3 on success, 6 when aborted (error code 4),
// else 5 with the error message or, without one, "An unhandled error has occurred.".
TPvLkQeTaskStatusRec PvJDownloadStatusOf(const TPvQjDownloadCompleteRec& complete);

class TPvJQeTaskDownloadManager final : public pv::InterfacedObject<IPvJQeTaskDownloadManager> {
public:
    // Binds the internet service's download manager: the binder's exception when it cannot.
    TPvJQeTaskDownloadManager();
    // Over a given download manager.
    explicit TPvJQeTaskDownloadManager(pv::IntfPtr<IPvQjDownloadManager> manager);
    // Stops: no event of a job runs after this.
    ~TPvJQeTaskDownloadManager() override;

    void DownloadToFile(const QString& url, const QString& fileName, pv::IntfPtr<IPvJQeTaskDownload>& job) override;
    void DownloadToFolder(const QString& url, pv::IntfPtr<IPvJQeTaskDownload>& job) override;
    void Download(const QString& url, pv::IntfPtr<IPvJQeTaskDownload>& job) override;
    bool Cancel(std::int32_t taskId) override;
    void Stop() override;

    // The jobs listed now (running or queued).
    int JobCount() const;

    struct State;

private:
    void start(const QString& url, std::uint8_t kind, const QString& fileName, pv::IntfPtr<IPvJQeTaskDownload>& job);

    std::shared_ptr<State> m_state;
};
