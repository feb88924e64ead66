// Synchronous download of one address into one file.
#include "companion/PvInetService/PvHTTPCaller.h"

#include <QSaveFile>
#include <mutex>

class TPvDownloadFile : public pv::InterfacedObject<IPvDownloadFile> {
public:
    bool DownloadFile(const QString& url, const QString& localFile, TPvLkExecutionStatusRec& status) override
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

    void StopDownload() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        if (m_current)
            m_current->Disconnect();
    }

private:
    std::mutex m_lock;
    bool m_stopped = false;
    pv::IntfPtr<TPvHTTPCaller> m_current;
};

pv::IntfPtr<IInterface> makeDownloadFile()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvDownloadFile));
}
