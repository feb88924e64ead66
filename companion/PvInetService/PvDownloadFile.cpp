// Synchronous download of one address into one file.
#include "companion/PvInetService/PvHTTPCaller.h"

#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <mutex>

class TPvDownloadFile : public pv::InterfacedObject<IPvDownloadFile> {
public:
    bool DownloadFile(const QString& url, const QString& localFile, TPvLkExecutionStatusRec& status) override
    {
        std::atomic<int> percent{0};
        const bool ok = download(url, localFile, status, percent);
        try {
            TPvHTTPProgressRec end;
            end.Action.ExecutionStatus = status;
            end.Action.Description = url;
            end.Action.ExtraText = localFile;
            // a failed download never reads as whole, though an error page may have come in full
            end.Percent = ok ? 100 : std::clamp(percent.load(), 0, 99);
            complete(end);
        } catch (...) {
            // the report is lost, the download's own result is not
        }
        return ok;
    }

    void SetOnComplete(const TPvHTTPProgressEvent& handler) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_handlerLock);
        m_onComplete = handler;
    }

    void StopDownload() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        if (m_current)
            m_current->Disconnect();
    }

private:
    // The handler runs under its lock, so whoever clears it waits for a running call; a handler
    // may set its own successor (same thread), which is why it runs from a copy.
    void complete(const TPvHTTPProgressRec& end)
    {
        std::lock_guard<std::recursive_mutex> lock(m_handlerLock);
        const TPvHTTPProgressEvent handler = m_onComplete;
        if (!handler)
            return;
        try {
            handler(end);
        } catch (...) {
            // the caller's failure stays on its side of the library
        }
    }

    bool download(const QString& url, const QString& localFile, TPvLkExecutionStatusRec& status, std::atomic<int>& percent)
    {
        status = TPvLkExecutionStatusRec{};
        try {
            pv::IntfPtr<TPvHTTPCaller> caller = pv::makeIntf<TPvHTTPCaller>();
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stopped) {
                    SetAbortedStatus(status);
                    status.ErrorMessage = QStringLiteral("The transfer was cancelled.");
                    return false;
                }
                m_current = caller;
            }
            caller->SetProgressHandler([&percent](int& value) {
                percent.store(value);
                return true;
            });
            // Written beside the target and renamed when whole: no half file is ever left.
            QSaveFile file(localFile);
            bool ok = file.open(QIODevice::WriteOnly);
            if (!ok) {
                status.Success = false;
                status.ErrorCode = 98;
                status.ErrorClass = QStringLiteral("EPvWriteError");
                status.ErrorMessage = QStringLiteral("Cannot write \"%1\": %2").arg(localFile, file.errorString());
            } else {
                ok = caller->Download(url, &file);
                if (ok && !file.commit()) {
                    ok = false;
                    status.Success = false;
                    status.ErrorCode = 98;
                    status.ErrorClass = QStringLiteral("EPvWriteError");
                    status.ErrorMessage = QStringLiteral("Cannot write \"%1\": %2").arg(localFile, file.errorString());
                } else if (!ok) {
                    caller->GetErrorStatus(status);
                    file.cancelWriting();
                }
            }
            std::lock_guard<std::mutex> lock(m_lock);
            m_current = nullptr;
            return ok;
        } catch (...) {
            status.Success = false;
            status.ErrorCode = 98;
            status.ErrorClass = QStringLiteral("EPvConnectionError");
            status.ErrorMessage = QStringLiteral("The download failed.");
            return false;
        }
    }

    std::mutex m_lock;
    bool m_stopped = false;
    pv::IntfPtr<TPvHTTPCaller> m_current;
    std::recursive_mutex m_handlerLock;
    TPvHTTPProgressEvent m_onComplete;
};

pv::IntfPtr<IInterface> makeDownloadFile()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvDownloadFile));
}
