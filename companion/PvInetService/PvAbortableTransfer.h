#pragma once
// The transport of the running request of an object whose Abort may come from any thread: an abort
// before the request starts ends it at once, one during it disconnects it.
#include "companion/PvInetService/PvHTTPCaller.h"

#include <mutex>

class TPvAbortableTransfer {
public:
    // A fresh transport, reset and current until End.
    pv::IntfPtr<TPvHTTPCaller> Begin()
    {
        pv::IntfPtr<TPvHTTPCaller> caller = pv::makeIntf<TPvHTTPCaller>();
        caller->ResetRequest();
        std::lock_guard<std::mutex> lock(m_lock);
        m_current = caller;
        if (m_aborted)
            caller->Disconnect();
        return caller;
    }
    void End()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_current = nullptr;
    }
    void Abort()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_aborted = true;
        if (m_current)
            m_current->Disconnect();
    }

private:
    std::mutex m_lock;
    pv::IntfPtr<TPvHTTPCaller> m_current;
    bool m_aborted = false;
};

// Failed with the status of a transfer that raised before it could report.
inline void PvSetTransferFailure(TPvLkExecutionStatusRec& status, const QString& message)
{
    status.Success = false;
    status.ErrorCode = 98;
    status.ErrorClass = QStringLiteral("EPvConnectionError");
    status.ErrorMessage = message;
}
