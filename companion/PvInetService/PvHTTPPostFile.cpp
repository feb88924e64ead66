// POST of a prepared body (a multipart form) to one address.
#include "companion/PvInetService/PvAbortableTransfer.h"

#include <QBuffer>
#include <mutex>

namespace {

// Posts one prepared body through a caller obtained from the transfer member and gathers the
// server's answer in memory. The progress handler and proxy are stored first and handed to the
// caller at the start of each post, so they must be set before PostFile. Abort goes to the same
// transfer member that PostFile brackets with Begin and End.
class TPvHTTPPostFile : public pv::InterfacedObject<IPvHTTPPostFile> {
public:
    void SetProgressHandler(const TPvHTTPProgressHandler& handler) override { m_progress = handler; }
    void SetProxyInfo(const TPvProxyRec& proxy) override { m_proxy = proxy; }

    bool PostFile(const TPvHTTPPostFileInfoRec& info, QIODevice* body, QByteArray& reply,
                  TPvLkExecutionStatusRec& status) override
    {
        status = TPvLkExecutionStatusRec{};
        reply.clear();
        try {
            pv::IntfPtr<TPvHTTPCaller> caller = m_transfer.Begin();
            caller->SetProxyInfo(m_proxy);
            caller->SetContentType(info.ContentType);
            caller->SetAccept(QStringLiteral("*/*"));
            // A length of 0 or more is taken as given; -1 with a 2048-byte body announces 2048. A
            // null body sets no length here.
            if (body)
                caller->SetContentLength(info.ContentLength >= 0 ? info.ContentLength : body->size());
            if (m_progress)
                caller->SetProgressHandler(m_progress);
            // The buffer writes straight into reply, so an error answer's text reaches the caller
            // even when Post returns false.
            QBuffer sink(&reply);
            sink.open(QIODevice::WriteOnly);
            const bool ok = caller->Post(info.URL, body, &sink);
            if (!ok)
                caller->GetErrorStatus(status);
            m_transfer.End();
            return ok;
        } catch (...) {
            PvSetTransferFailure(status, QStringLiteral("The upload failed."));
            return false;
        }
    }

    void Abort() override { m_transfer.Abort(); }

private:
    TPvAbortableTransfer m_transfer;
    TPvHTTPProgressHandler m_progress;
    TPvProxyRec m_proxy;
};

} // namespace

pv::IntfPtr<IInterface> makeHTTPPostFile()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvHTTPPostFile));
}
