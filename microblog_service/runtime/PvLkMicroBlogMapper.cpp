/*
 * Puts a capability check in front of the converter. The operation table of the header is expanded
 * twice here: into an array of endpoint columns for an operation, and into the override that tests
 * this array against the current service and then forwards the call with the stored account. Both
 * steps read m_info, so SetMicroBlogInfo has to come first. The check leaves its answer in
 * m_lastUnsupported, which the status methods read, so a caller must fetch the status before it
 * makes the next call.
 */
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"

#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"

#include <algorithm>
#include <iterator>

using namespace PvMicroBlogEndpoint;

namespace {

// The endpoint columns of each operation.
#define PV_MB_MAPPER_COLUMNS(name, Req, Res, ...) constexpr int k##name##Columns[] = {__VA_ARGS__};
PV_MICROBLOG_MAPPER_OPERATIONS(PV_MB_MAPPER_COLUMNS)
#undef PV_MB_MAPPER_COLUMNS

class TPvLkMicroBlogMapperClass final : public pv::InterfacedObject<IPvLkMicroBlogMapper> {
public:
    // Built on GetExecutionStatus, so the two cannot disagree about the last operation.
    bool HasFailed() override
    {
        TPvLkExecutionStatusRec status;
        GetExecutionStatus(status);
        return !status.Success;
    }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override
    {
        // Each call reports its own outcome: an unsupported call does not stick to later ones.
        if (m_lastUnsupported)
            status = {false, 128, {}, {}};
        else
            m_converter.GetExecutionStatus(status);
    }
    TPvLkProgressEvent GetOnProgress() override { return m_onProgress; }
    void SetMicroBlogInfo(const TPvLkMBMMicroBlogInfoRec& info) override { m_info = info; }
    void SetOnProgress(const TPvLkProgressEvent& handler) override
    {
        m_onProgress = handler;
        m_converter.SetOnProgress(handler);
    }
    bool IsActive() override { return m_converter.IsActive(); }
    // A cancel before the call has its facade is kept by the converter: that call is never sent.
    void Cancel() override { m_converter.Cancel(); }
    void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status) override
    {
        // The outcome comes back through the status parameter. The unsupported flag is not touched
        // here, so HasFailed is not the way to read a download's result.
        m_converter.DownloadFile(url, fileName, status);
    }
    bool IsPictureUploadSupported() override { return MicroBlogSupportsPicture(m_info.MicroBlogType); }

#define PV_MB_MAPPER_OVERRIDE(name, Req, Res, ...)                                                                     \
    void name(const Req& request, Res& result) override                                                                \
    {                                                                                                                  \
        if (SupportedAny(k##name##Columns))                                                                            \
            m_converter.name(m_info, request, result);                                                                 \
    }
    // When the test fails, the result record stays as the caller passed it; only the status tells
    // that nothing ran.
    PV_MICROBLOG_MAPPER_OPERATIONS(PV_MB_MAPPER_OVERRIDE)
#undef PV_MB_MAPPER_OVERRIDE
    void PrepareLogin(const TPvLkMBMPrepareLoginRec& request, TPvLkMBMPrepareLoginResultRec& result) override
    {
        // Sign-in has no capability test that would reset the flag. Without this line a 128 from
        // an earlier operation would be reported as the outcome of the sign-in.
        m_lastUnsupported = false;
        m_converter.PrepareLogin(m_info, request, result);
    }
    void Login(const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result) override
    {
        m_lastUnsupported = false;
        m_converter.Login(m_info, request, result);
    }

private:
    // An operation runs when the service has any of its columns.
    template <std::size_t N>
    bool SupportedAny(const int (&columns)[N])
    {
        // One supported column is enough: GetRetweetedStatus lists three, and a service with just
        // RetweetedByMe still runs it.
        m_lastUnsupported = std::none_of(std::begin(columns), std::end(columns),
                                         [this](int column) { return MicroBlogSupports(m_info.MicroBlogType, column); });
        return !m_lastUnsupported;
    }

    TPvLkCovertMicroBlogApi m_converter;
    TPvLkMBMMicroBlogInfoRec m_info;
    TPvLkProgressEvent m_onProgress;
    bool m_lastUnsupported = false;
};

} // namespace

pv::IntfPtr<IPvLkMicroBlogMapper> NewMicroBlogMapper()
{
    return pv::IntfPtr<IPvLkMicroBlogMapper>(new TPvLkMicroBlogMapperClass);
}
