/*
 * Decides which proxy each protocol uses and passes it to a sink. ApplyProxySettings runs
 * ApplyProxy for kinds 1 to 3; each run asks the program's handler for a choice, lets
 * ResolveChoice turn it into a record, stores that record and hands it on. TPvSetupProxy also
 * answers direct questions about the system proxy, through a reader of its own. m_lock guards the
 * handler, the sink and the stored records.
 */
#include "system_service/PvSetupProxy.h"
#include "system_service/PvLkGetProxy.h"
#include "system_service/PvSystemUtil.h"

TPvLkProxyBaseInfo::TPvLkProxyBaseInfo() : m_systemUtil(pv::makeIntf<TPvSystemUtil>()) {}

TPvLkProxyBaseInfo::~TPvLkProxyBaseInfo() = default;

void TPvLkProxyBaseInfo::SetOnProxyInfoRequest(const TPvProxyInfoRequestEvent& handler)
{
    std::lock_guard lk(m_lock);
    m_onProxyInfoRequest = handler;
}

void TPvLkProxyBaseInfo::SetProxySink(const ProxySink& sink)
{
    std::lock_guard lk(m_lock);
    m_sink = sink;
}

TPvLkUseProxyRec TPvLkProxyBaseInfo::AppliedProxy(std::uint8_t kind) const
{
    std::lock_guard lk(m_lock);
    // Kinds 1 to 3 map to slots 0 to 2; another kind gets an empty record instead of an index
    // outside the array.
    return kind >= 1 && kind <= 3 ? m_applied[kind - 1] : TPvLkUseProxyRec();
}

TPvLkUseProxyRec TPvLkProxyBaseInfo::ResolveChoice(std::uint8_t kind, std::uint8_t choice,
                                                   const TPvLkProxyInfoRec& info)
{
    TPvLkUseProxyRec rec;
    if (choice == 1) {
        // A new reader per call sees the environment as it is now, unlike the one TPvSetupProxy
        // keeps. Its constructor raises on a port that is not a number, which ApplyProxy catches.
        auto system = pv::makeIntf<TPvLkGetProxy>();
        rec.UseProxy = system->GetProxyEnabled();
        if (rec.UseProxy) {
            TPvLkUseProxyRec chosen;
            if (kind == 1)
                system->GetHTTPProxy(chosen);
            else if (kind == 2)
                system->GetHTTPSProxy(chosen);
            else
                system->GetFTPProxy(chosen);
            if (chosen.Proxy.Host.isEmpty()) {
                system->GetSocksProxy(chosen);
                if (chosen.ProxyKind == 0)
                    chosen.ProxyKind = 1;
            }
            rec.Proxy = chosen.Proxy;
            rec.ProxyKind = chosen.ProxyKind;
            // The enabled flag covers the protocols together: with only ftp_proxy set it is true,
            // yet kind 1 finds no host and must go without proxy.
            rec.UseProxy = !rec.Proxy.Host.isEmpty();
        }
    } else if (choice == 2) {
        rec.UseProxy = true;
        rec.ProxyKind = info.ProxyType;
        rec.Proxy.Host = info.Host;
        rec.Proxy.Port = info.Port;
        rec.Proxy.NeedAuthentication = info.NeedAuthentication != 0;
        rec.Proxy.Authentication.UserName = info.UserName;
        rec.Proxy.Authentication.Password = info.Password;
    }
    // A plain machine name goes to the transport as its address when it resolves.
    if (!rec.Proxy.Host.isEmpty() && !rec.Proxy.Host.contains(QLatin1Char('.'))) {
        QString address;
        m_systemUtil->ResolveHostIP(rec.Proxy.Host, address);
        // When the lookup yields nothing, the name itself is passed on.
        if (!address.isEmpty())
            rec.Proxy.Host = address;
    }
    return rec;
}

void TPvLkProxyBaseInfo::ApplyProxy(std::uint8_t kind)
{
    try {
        TPvProxyInfoRequestEvent handler;
        ProxySink sink;
        {
            std::lock_guard lk(m_lock);
            // The copies are called after the lock is released, so the handler or sink may use the
            // setters or AppliedProxy without blocking on m_lock.
            handler = m_onProxyInfoRequest;
            sink = m_sink;
        }
        // Without a handler the choice stays 0, which ResolveChoice answers with an untouched
        // record.
        std::uint8_t choice = 0;
        TPvLkProxyInfoRec info;
        if (handler)
            handler(kind, choice, info);
        const TPvLkUseProxyRec rec = ResolveChoice(kind, choice, info);
        {
            std::lock_guard lk(m_lock);
            if (kind >= 1 && kind <= 3)
                m_applied[kind - 1] = rec;
        }
        if (sink)
            sink(kind, rec);
    } catch (...) {
        // The other kinds are applied all the same.
    }
}

TPvSetupProxy::TPvSetupProxy(IInterface* owner, TPvLkProxyBaseInfo* base) : m_owner(owner), m_base(base) {}

IPvLkGetProxy* TPvSetupProxy::reader()
{
    if (!m_readerTried) {
        // Set before the attempt, so a failure is remembered and not retried on later calls.
        m_readerTried = true;
        try {
            m_reader = pv::makeIntf<TPvLkGetProxy>();
        } catch (...) {
            m_reader = nullptr;
        }
    }
    return m_reader.get();
}

void TPvSetupProxy::SetOnProxyInfoRequest(const TPvProxyInfoRequestEvent& handler)
{
    if (m_base)
        m_base->SetOnProxyInfoRequest(handler);
}

void TPvSetupProxy::GetSystemFTPProxy(TPvLkUseProxyRec& proxy)
{
    // Cleared first so that the caller gets an empty record, not its old contents, when there is
    // no reader.
    proxy = TPvLkUseProxyRec();
    if (auto* r = reader())
        r->GetFTPProxy(proxy);
}

void TPvSetupProxy::GetSystemHTTPProxy(TPvLkUseProxyRec& proxy)
{
    proxy = TPvLkUseProxyRec();
    if (auto* r = reader())
        r->GetHTTPProxy(proxy);
}

void TPvSetupProxy::GetSystemHTTPSProxy(TPvLkUseProxyRec& proxy)
{
    proxy = TPvLkUseProxyRec();
    if (auto* r = reader())
        r->GetHTTPSProxy(proxy);
}

void TPvSetupProxy::GetSystemSOCKSProxy(TPvLkUseProxyRec& proxy)
{
    proxy = TPvLkUseProxyRec();
    if (auto* r = reader())
        r->GetSocksProxy(proxy);
}

// The token plays no part in the result; the kinds are applied one after another on the calling
// thread.
void TPvSetupProxy::ApplyProxySettings(const TPvQjDBAuthenticateToken&)
{
    if (!m_base)
        return;
    for (std::uint8_t kind : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)})
        m_base->ApplyProxy(kind);
}
