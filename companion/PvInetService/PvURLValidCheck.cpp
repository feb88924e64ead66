// Whether an address answers: a GET whose final reply (after redirects) is 2xx.
#include "companion/PvInetService/PvAbortableTransfer.h"

#include <QBuffer>
#include <mutex>

namespace {

// Stops reading once the answer is known: the body itself is not needed.
class TDiscard : public QIODevice {
public:
    TDiscard() { open(QIODevice::WriteOnly); }
protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Claims the full length as written, so each chunk is dropped and the sender never meets a
    // short write.
    qint64 writeData(const char*, qint64 len) override { return len; }
};

class TPvURLValidCheck : public pv::InterfacedObject<IPvURLValidCheck> {
public:
    bool CheckURL(const QString& url, TPvCheckCompleteRec& complete) override
    {
        complete.Text1 = url;
        complete.Text2.clear();
        // The record is reset before the transfer, so one reused from an earlier check cannot
        // carry its old result or message into this one.
        complete.Valid = false;
        complete.Action.ExecutionStatus = TPvLkExecutionStatusRec{};
        try {
            pv::IntfPtr<TPvHTTPCaller> caller = m_transfer.Begin();
            TDiscard sink;
            // Only the outcome matters here; the sink lets the reply run through without filling
            // memory.
            complete.Valid = caller->Download(url, &sink);
            m_transfer.End();
            if (!complete.Valid) {
                // A refused or failed transfer that did not throw explains itself through the
                // caller. An exception takes the other path, where the caller is out of scope and
                // a fixed text is supplied.
                caller->GetErrorStatus(complete.Action.ExecutionStatus);
                complete.Text2 = complete.Action.ExecutionStatus.ErrorMessage;
            }
        } catch (...) {
            complete.Valid = false;
            PvSetTransferFailure(complete.Action.ExecutionStatus, QStringLiteral("The address could not be checked."));
            complete.Text2 = complete.Action.ExecutionStatus.ErrorMessage;
        }
        return complete.Valid;
    }

    void Abort() override { m_transfer.Abort(); }

private:
    TPvAbortableTransfer m_transfer;
};

} // namespace

pv::IntfPtr<IInterface> makeURLValidCheck()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvURLValidCheck));
}
