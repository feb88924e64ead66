// One address read into memory, abortable from another thread.
#include "companion/PvInetService/PvHTTPCaller.h"

#include <QIODevice>
#include <mutex>

// GetSource blocks its own thread for the whole transfer while Abort may come from another. m_lock
// guards m_aborted, m_proxy and m_current, yet it is not held during the transfer itself, because
// Abort needs it to reach the running caller.
class TPvSourceCode final : public pv::InterfacedObject<IPvSourceCode> {
public:
    bool GetSource(const QString& url, QIODevice* stream, std::int32_t, TPvLkExecutionStatusRec& status) override
    {
        status = TPvLkExecutionStatusRec{};
        try {
            auto caller = pv::makeIntf<TPvHTTPCaller>();
            {
                // Testing m_aborted and publishing the caller under one lock leaves no gap: an
                // Abort either came before and is seen here, or comes after and finds m_current to
                // disconnect.
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_aborted) {
                    SetAbortedStatus(status);
                    status.ErrorMessage = QStringLiteral("The transfer was cancelled.");
                    return false;
                }
                caller->SetProxyInfo(m_proxy);
                m_current = caller;
            }
            QByteArray body;
            bool ok = caller->Get(url, body);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_current = nullptr;
                // an abort that came just as the reply ended still counts
                if (ok && m_aborted) {
                    SetAbortedStatus(status);
                    status.ErrorMessage = QStringLiteral("The transfer was cancelled.");
                    return false;
                }
            }
            if (!ok) {
                caller->GetErrorStatus(status);
                // Get reported failure, so a status that still claims success is turned into
                // failure 98; otherwise the false return and the record would disagree.
                if (status.Success) {
                    status.Success = false;
                    status.ErrorCode = 98;
                    status.ErrorMessage = QStringLiteral("The download failed.");
                }
                return false;
            }
            // A device may take fewer bytes than offered or answer -1. With a body of 1000 bytes,
            // a write of 600 ends as EPvWriteError, and so does a null stream.
            if (!stream || stream->write(body) != body.size()) {
                status.Success = false;
                status.ErrorCode = 98;
                status.ErrorClass = QStringLiteral("EPvWriteError");
                status.ErrorMessage = QStringLiteral("The download could not be kept.");
                return false;
            }
            return true;
        } catch (...) {
            status.Success = false;
            status.ErrorCode = 98;
            status.ErrorClass = QStringLiteral("EPvConnectionError");
            status.ErrorMessage = QStringLiteral("The download failed.");
            return false;
        }
    }

    void SetProxyInfo(const TPvProxyRec& proxy) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_proxy = proxy;
    }

    void Abort() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Nothing here clears the flag, so every later GetSource on this object ends as cancelled.
        m_aborted = true;
        if (m_current)
            m_current->Disconnect();
    }

private:
    std::mutex m_lock;
    bool m_aborted = false;
    TPvProxyRec m_proxy;
    pv::IntfPtr<TPvHTTPCaller> m_current;
};

pv::IntfPtr<IInterface> makeSourceCode()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvSourceCode));
}
