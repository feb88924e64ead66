#pragma once
// Applying the program's proxy choice per protocol, and the setup object the program talks to.
#include "system_service/PvSystemServiceIntf.h"

#include <mutex>

class TPvLkGetProxy;
class TPvSystemUtil;

// One per library (made with the system manager): asks the program which proxy to use for a protocol
// and hands the result to the transport.
class TPvLkProxyBaseInfo {
public:
    // Receives the proxy of a protocol kind (1 HTTP, 2 HTTPS, 3 FTP).
    using ProxySink = std::function<void(std::uint8_t kind, const TPvLkUseProxyRec& proxy)>;

    TPvLkProxyBaseInfo();
    ~TPvLkProxyBaseInfo();

    void SetOnProxyInfoRequest(const TPvProxyInfoRequestEvent& handler);
    void SetProxySink(const ProxySink& sink);
    // Never raises; a failure leaves that kind as it was.
    void ApplyProxy(std::uint8_t kind);
    // The proxy last handed over for a kind (UseProxy false before any).
    TPvLkUseProxyRec AppliedProxy(std::uint8_t kind) const;

    // The record for a kind from a choice; the system proxy comes from reader (made when null).
    TPvLkUseProxyRec ResolveChoice(std::uint8_t kind, std::uint8_t choice, const TPvLkProxyInfoRec& info);

private:
    mutable std::mutex m_lock;
    TPvProxyInfoRequestEvent m_onProxyInfoRequest;
    ProxySink m_sink;
    TPvLkUseProxyRec m_applied[3];
    pv::IntfPtr<IPvSystemUtil> m_systemUtil;
};

class TPvSetupProxy : public pv::InterfacedObject<IPvSetupProxy> {
public:
    // owner keeps base alive while this object lives.
    TPvSetupProxy(IInterface* owner, TPvLkProxyBaseInfo* base);

    void SetOnProxyInfoRequest(const TPvProxyInfoRequestEvent& handler) override;
    void GetSystemFTPProxy(TPvLkUseProxyRec& proxy) override;
    void GetSystemHTTPProxy(TPvLkUseProxyRec& proxy) override;
    void GetSystemHTTPSProxy(TPvLkUseProxyRec& proxy) override;
    void GetSystemSOCKSProxy(TPvLkUseProxyRec& proxy) override;
    void ApplyProxySettings(const TPvQjDBAuthenticateToken& token) override;

private:
    // Made on first use and kept; null when the system setting cannot be read.
    IPvLkGetProxy* reader();

    pv::IntfPtr<IInterface> m_owner;
    TPvLkProxyBaseInfo* m_base;
    pv::IntfPtr<IPvLkGetProxy> m_reader;
    bool m_readerTried = false;
};
