/*
 * Presents the microblog operations through one object that passes them to a client chosen by
 * service code. SetMicroBlogType must come first, since it creates the client; user and OAuth
 * details given earlier are dropped. Each operation resets the status, runs on the client and
 * copies the client's status back. File downloads take a separate path and need no service code.
 */
#include "microblog_service/api/PvMicroBlogApi.h"

#include "microblog_service/api/PvJMicroBlogGeneralApi.h"
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"
#include "microblog_service/api/PvMicroBlogBinders.h"

namespace {

class TPvMicroBlogApi final : public TPvLkGeneralObject<IPvMicroBlogApi> {
public:
    ~TPvMicroBlogApi() override
    {
        Cancel();
        InnerApi.reset();
    }

    void ResetExecutionStatus() override
    {
        TPvLkGeneral::ResetExecutionStatus();
        if (InnerApi) {
            // Pushed again before each operation, so a proxy or progress handler changed since the
            // last call takes effect.
            InnerApi->SetUseProxy(EffectiveProxy());
            InnerApi->SetOnProgress(GetOnProgress());
        }
    }
    // With no client set, the object reports itself as cancelled.
    bool GetCancelled() override { return InnerApi ? InnerApi->GetCancelled() : true; }
    void Cancel() override
    {
        if (InnerApi)
            InnerApi->Cancel();
    }

    void DownloadFile(const QString& url, const QString& fileName) override
    {
        // A new download object does this work, so Cancel, which reaches just InnerApi, does not
        // act on it.
        pv::IntfPtr<IPvDownloadFile> download = BindDownloadFile();
        TPvLkExecutionStatusRec status;
        download->DownloadFile(url, fileName, status);
        m_status = status;
    }
    void SetMicroBlogType(std::int32_t code) override
    {
        pv::IntfPtr<IPvJMicroBlogCommonApi> inner;
        if (IsOAuthMicroBlogType(code))
            inner = pv::IntfPtr<IPvJMicroBlogCommonApi>(new TPvJMicroBlogOAuthApi);
        else
            inner = pv::IntfPtr<IPvJMicroBlogCommonApi>(new TPvJMicroBlogGeneralApi);
        // The new client is configured before it replaces the old one. Charset, code and loopback
        // setting carry over; user and OAuth details do not and must be set again after a change
        // of service.
        inner->SetCharset(GetCharset());
        inner->SetMicroBlogType(code);
        inner->SetLoopbackSignIn(m_loopback);
        InnerApi = inner;
    }
    void SetUserInfo(const TPvJMicroBlogUserInfoRec& info) override
    {
        if (InnerApi)
            InnerApi->SetUserInfo(info);
    }
    void SetOAuthInfo(const TPvJMicroBlogOAuthInfoRec& info) override
    {
        if (InnerApi)
            InnerApi->SetOAuthInfo(info);
    }
    void SetLoopbackSignIn(bool on) override
    {
        // Remembered even without a client, so SetMicroBlogType can apply it later.
        m_loopback = on;
        if (InnerApi)
            InnerApi->SetLoopbackSignIn(on);
    }
    void SetCustomUserInfo(const TPvJMicroBlogCustomUserInfoRec& info) override
    {
        if (InnerApi)
            InnerApi->SetCustomUserInfo(info);
    }
    void PrepareLogin(TPvJMicroBlogPrepareLoginResultRec& result) override
    {
        if (ready())
            InnerApi->PrepareLogin(result);
        // Also runs when ready() failed; without a client it leaves the error set there in place.
        settle();
    }
    void Login(TPvJMicroBlogLoginInfoRec info, TPvJMicroBlogLoginResultRec& result) override
    {
        if (ready())
            InnerApi->Login(info, result);
        settle();
    }
#define PV_MB_FORWARD(code, name, Req, Res)             \
    void name(Req request, Res& result) override       \
    {                                                  \
        if (ready())                                   \
            InnerApi->name(request, result);           \
        settle();                                      \
    }
    PV_MICROBLOG_API_OPERATIONS(PV_MB_FORWARD)
#undef PV_MB_FORWARD

private:
    // Callers set the service code first; without it an operation fails and sends nothing.
    bool ready()
    {
        // The reset comes first so that it cannot wipe the error set below.
        ResetExecutionStatus();
        if (InnerApi)
            return true;
        SetError(QStringLiteral("PvUnSupportedMethod"), QStringLiteral("The microblog service is not set."));
        m_status.ErrorCode = 128;
        return false;
    }
    // The client's status becomes the facade's, whole.
    void settle()
    {
        if (InnerApi)
            InnerApi->GetExecutionStatus(m_status);
    }

    pv::IntfPtr<IPvJMicroBlogCommonApi> InnerApi;
    bool m_loopback = false;
};

} // namespace

bool IsOAuthMicroBlogType(std::int32_t code)
{
    // True for 1, 3 and 8 through 13; so 2 and 7 get the general client.
    return code == 1 || code == 3 || (code >= 8 && code <= 13);
}

pv::IntfPtr<IPvMicroBlogApi> NewMicroBlogApi()
{
    return pv::IntfPtr<IPvMicroBlogApi>(new TPvMicroBlogApi);
}
