/*
 * Holds the outcome of one service operation together with the proxy it will use. InitConnection
 * forgets the previous outcome and chooses the proxy, so it comes before the request; later
 * failures arrive through the error setters, which keep the first one by checking m_firstError and
 * the aborted state. Errors of an inner call are merged in by SetErrorFromStatus and
 * SetErrorFromException, which prefer the inner status when it has failed. Progress is separate
 * state: a handler's exceptions are swallowed and leave the outcome as it was.
 */
#include "web_service_base/PvLkGeneral.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLibUtils.h"
#include "platform/Exception.h"

TPvLkGeneral::TPvLkGeneral()
{
    // Until the first reset the status reads failed with code 0.
    m_status.Success = false;
}

void TPvLkGeneral::SetOnProgress(const TPvLkProgressEvent& handler)
{
    m_onProgress = handler;
    m_reportProgress = false;
}

// Success is tested along with the code, so an Aborted code counts only in a failed status. Once
// this is true, SetError, SetServerError and SetFaultError return without a change until
// ResetExecutionStatus clears both conditions.
bool TPvLkGeneral::statusLocked() const
{
    return (!m_status.Success && m_status.ErrorCode == PvErrorCode::Aborted) || m_firstError;
}

void TPvLkGeneral::ResetExecutionStatus()
{
    m_status = TPvLkExecutionStatusRec{};
    m_firstError = false;
    m_reportProgress = false;
}

void TPvLkGeneral::SetError(const QString& errorClass, const QString& message)
{
    if (statusLocked())
        return;
    m_firstError = true;
    m_status.Success = false;
    m_status.ErrorClass = errorClass;
    m_status.ErrorMessage = message;
    m_status.ErrorCode = TPvErrorAnalyse::GetXMLRPCErrorCode(errorClass, message, 0);
}

void TPvLkGeneral::SetServerError(const QString& text)
{
    if (statusLocked())
        return;
    m_firstError = true;
    m_status.Success = false;
    m_status.ErrorClass = kEPvServerError;
    m_status.ErrorMessage = text;
    m_status.ErrorCode = TPvErrorAnalyse::GetErrorCode(text, PvErrorCode::ServerError);
}

// Differs from SetServerError only in the second argument of GetErrorCode: 97 here,
// PvErrorCode::ServerError there. The error class is the same, so the two can be told apart only
// by code.
void TPvLkGeneral::SetFaultError(const QString& text)
{
    if (statusLocked())
        return;
    m_firstError = true;
    m_status.Success = false;
    m_status.ErrorClass = kEPvServerError;
    m_status.ErrorMessage = text;
    m_status.ErrorCode = TPvErrorAnalyse::GetErrorCode(text, 97);
}

void TPvLkGeneral::SetExceptionError(const std::exception& e)
{
    SetError(pv::exceptionClassName(e), QString::fromUtf8(e.what()));
}

bool TPvLkGeneral::HandleStatusError(const TPvLkExecutionStatusRec&, const QString&, const QString&)
{
    return false;
}

void TPvLkGeneral::SetErrorFromStatus(const TPvLkExecutionStatusRec& inner, const QString& errorClass,
                                      const QString& message)
{
    if (!m_status.Success && m_status.ErrorCode == PvErrorCode::Aborted)
        return;
    // Asked before the m_firstError test: a client's override sees inner failures even when an
    // error is already recorded, though not after an abort.
    if (HandleStatusError(inner, errorClass, message))
        return;
    if (m_firstError)
        return;
    // A successful inner status means the failure arose outside the inner call, so the class and
    // message passed in describe it. Otherwise the inner status is copied whole and keeps its own
    // code.
    if (inner.Success) {
        SetError(errorClass, message);
    } else {
        m_firstError = true;
        m_status = inner;
    }
}

void TPvLkGeneral::SetErrorFromException(const TPvLkExecutionStatusRec& inner, const std::exception& e)
{
    if (!m_status.Success && m_status.ErrorCode == PvErrorCode::Aborted)
        return;
    if (m_firstError)
        return;
    if (inner.Success) {
        SetExceptionError(e);
    } else {
        m_firstError = true;
        m_status = inner;
    }
}

void TPvLkGeneral::SetAbortStatus()
{
    // No statusLocked test here, so an abort also takes the place of an error recorded earlier.
    SetAbortedStatus(m_status);
}

void TPvLkGeneral::DoProgress(int percent)
{
    // The handler gets a reference to this local copy, so what it writes there does not reach the
    // caller. 130 is reported as 100; negative values pass unchanged.
    int value = std::min(percent, 100);
    if (m_onProgress) {
        try {
            m_onProgress(value);
        } catch (...) {
            // a handler's failure does not end the operation
        }
    }
}

// The first value up to 100 after a reset only switches reporting on. With calls of 10 and then
// 20, the 10 is not reported and the 20 is. The result tells whether reporting is on.
bool TPvLkGeneral::UpdateProgress(int& value)
{
    if (m_reportProgress)
        DoProgress(value);
    if (!m_reportProgress && value <= 100)
        m_reportProgress = true;
    return m_reportProgress;
}

void TPvLkGeneral::InitConnection(bool secure, const TPvJProxyRec& settings)
{
    ResetExecutionStatus();
    m_useProxy.UseProxy = false;
    m_secure = secure;
    // The proxy is looked for in three places: the caller's settings, then the one given to
    // SetProxy, then the system's. Kind 0 takes the HTTPS or HTTP entry according to secure, kinds
    // 1 to 3 the SOCKS entry.
    if (settings.UseProxy) {
        m_callerProxy = settings;
        m_useProxy.UseProxy = settings.UseProxy;
        m_useProxy.ProxyKind = settings.ProxyKind;
        if (settings.ProxyKind == 0)
            m_useProxy.Proxy = secure ? settings.HTTPSProxy : settings.HTTPProxy;
        else if (settings.ProxyKind <= 3)
            m_useProxy.Proxy = settings.SocksProxy;
        return;
    }
    if (m_hasExplicitProxy) {
        m_useProxy.UseProxy = true;
        m_useProxy.ProxyKind = 0;
        m_useProxy.Proxy = m_explicitProxy;
    } else {
        m_useProxy.UseProxy = false;
        m_useProxy.Proxy.Host.clear();
        try {
            pv::IntfPtr<IPvLkHTTPProxy> system = pv::bindExport<IPvLkHTTPProxy>(QStringLiteral("PvInetService"),
                                                                              QStringLiteral("GetHTTPProxy"));
            if (system) {
                TPvLkUseProxyRec rec;
                if (secure)
                    system->GetSystemHTTPSProxy(rec);
                else
                    system->GetSystemHTTPProxy(rec);
                m_useProxy = rec;
            }
        } catch (const std::exception& e) {
            // Without the transport library there is no system proxy; the failure is the operation's.
            SetExceptionError(e);
        }
    }
    if (m_useProxy.ProxyKind <= 3)
        m_transportProxyType = m_useProxy.ProxyKind;
}

void TPvLkGeneral::SetProxy(const TPvLkProxyRec& proxy)
{
    // Takes effect at the next InitConnection whose settings bring no proxy of their own.
    // ResetExecutionStatus does not clear it, so it serves later operations too.
    m_explicitProxy = proxy;
    m_hasExplicitProxy = true;
}

QByteArray TPvLkGeneral::EncodeRequestText(const QString& text, std::uint8_t codePageIndex) const
{
    return TPvLibUtils::TextToRawString(text, codePageIndex);
}

QString TPvLkGeneral::DecodeResponseText(const QByteArray& bytes, std::uint8_t codePageIndex) const
{
    return TPvLibUtils::RawStringToText(bytes, codePageIndex);
}

QString TPvLkGeneral::URLEncodeText(const QString& text, bool asUTF8) const
{
    // The text becomes bytes before it is encoded, because the escapes depend on the character
    // set. m_charset is not consulted; asUTF8 alone decides.
    return TPvLibUtils::HTTPEncodeRaw(asUTF8 ? EncodeRequestText(text, 3) : TPvLibUtils::TextToAnsi(text));
}
