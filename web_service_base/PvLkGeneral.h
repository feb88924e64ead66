#pragma once
// The base of every web service client: the execution status of the running operation (the first
// failure wins, an abort is never overwritten), progress, proxy choice and text conversion.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

namespace pv {
class Exception;
}

// Progress handler of the service clients: one percentage by reference.
using TPvLkProgressEvent = std::function<void(int& percent)>;

struct IPvLkGeneral : IInterface {
    PV_INTERFACE(IPvLkGeneral, IInterface, "{23FE5CC8-A4C7-45CF-A1BF-FB31E4F55E9A}")
    virtual void SetOnProgress(const TPvLkProgressEvent& handler) = 0;
    virtual void SetCharset(std::uint8_t codePageIndex) = 0;
    virtual void GetExecutionStatus(TPvLkExecutionStatusRec& status) = 0;
    virtual TPvLkProgressEvent GetOnProgress() = 0;
    virtual std::uint8_t GetCharset() = 0;
    virtual bool GetCancelled() = 0;
    virtual void Cancel() = 0;
    virtual void InitConnection(bool secure, const TPvJProxyRec& proxySettings) = 0;
    virtual void SetProxy(const TPvLkProxyRec& proxy) = 0;
};

// The state and rules; a client derives from TPvLkGeneralObject<its interface> below.
class TPvLkGeneral {
public:
    TPvLkGeneral();
    virtual ~TPvLkGeneral() = default;

    // The nine operations of IPvLkGeneral. None raises.
    void SetOnProgress(const TPvLkProgressEvent& handler);
    void SetCharset(std::uint8_t codePageIndex) { m_charset = codePageIndex; }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) { status = m_status; }
    TPvLkProgressEvent GetOnProgress() { return m_onProgress; }
    std::uint8_t GetCharset() { return m_charset; }
    virtual bool GetCancelled() = 0;
    virtual void Cancel() = 0;
    virtual void InitConnection(bool secure, const TPvJProxyRec& proxySettings);
    void SetProxy(const TPvLkProxyRec& proxy);

    virtual void ResetExecutionStatus();
    virtual void SetFaultError(const QString& text);
    virtual void SetServerError(const QString& text);
    // True when a client handled the inner failure itself; the base answers false.
    virtual bool HandleStatusError(const TPvLkExecutionStatusRec& status, const QString& errorClass,
                                   const QString& message);
    virtual bool UpdateProgress(int& value);

    void DoProgress(int percent);
    void SetError(const QString& errorClass, const QString& message);
    void SetExceptionError(const std::exception& e);
    void SetErrorFromStatus(const TPvLkExecutionStatusRec& inner, const QString& errorClass, const QString& message);
    void SetErrorFromException(const TPvLkExecutionStatusRec& inner, const std::exception& e);
    // The status an aborted operation keeps.
    void SetAbortStatus();

    QByteArray EncodeRequestText(const QString& text, std::uint8_t codePageIndex) const;
    QString DecodeResponseText(const QByteArray& bytes, std::uint8_t codePageIndex) const;
    QString URLEncodeText(const QString& text, bool asUTF8) const;
    virtual void TraceRequest(const QString&) {}
    virtual void TraceResponse(const QByteArray&) {}

    const TPvLkExecutionStatusRec& ExecutionStatus() const { return m_status; }
    const TPvLkUseProxyRec& EffectiveProxy() const { return m_useProxy; }
    bool Secure() const { return m_secure; }
    std::uint8_t TransportProxyType() const { return m_transportProxyType; }
    void SetTransportProxyType(std::uint8_t type) { m_transportProxyType = type; }

protected:
    bool statusLocked() const;

    TPvLkProgressEvent m_onProgress;
    bool m_reportProgress = false;
    TPvLkExecutionStatusRec m_status;
    bool m_firstError = false;
    TPvLkProxyRec m_explicitProxy;
    bool m_hasExplicitProxy = false;
    TPvLkUseProxyRec m_useProxy;
    bool m_secure = false;
    TPvJProxyRec m_callerProxy;
    std::uint8_t m_transportProxyType = 0;
    std::uint8_t m_charset = 0;
};

// A client object: the interface Intf (IPvLkGeneral or one extending it) answered by the rules above.
template <class Intf>
class TPvLkGeneralObject : public pv::InterfacedObject<Intf>, public TPvLkGeneral {
public:
    void SetOnProgress(const TPvLkProgressEvent& handler) override { TPvLkGeneral::SetOnProgress(handler); }
    void SetCharset(std::uint8_t index) override { TPvLkGeneral::SetCharset(index); }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override { TPvLkGeneral::GetExecutionStatus(status); }
    TPvLkProgressEvent GetOnProgress() override { return TPvLkGeneral::GetOnProgress(); }
    std::uint8_t GetCharset() override { return TPvLkGeneral::GetCharset(); }
    void InitConnection(bool secure, const TPvJProxyRec& settings) override { TPvLkGeneral::InitConnection(secure, settings); }
    void SetProxy(const TPvLkProxyRec& proxy) override { TPvLkGeneral::SetProxy(proxy); }
};
