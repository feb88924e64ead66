#pragma once
// The system proxy: http_proxy, https_proxy, ftp_proxy, all_proxy and no_proxy of the environment.
#include "system_service/PvSystemServiceIntf.h"

class TPvLkGetProxy : public pv::InterfacedObject<IPvLkGetProxy> {
public:
    // Reads the environment; a port that is not a number raises pv::EConvertError.
    TPvLkGetProxy();
    // The same from given variables (name -> value), for callers that have their own.
    explicit TPvLkGetProxy(const QHash<QString, QString>& environment);

    bool GetProxyEnabled() override { return m_enabled; }
    void GetHTTPProxy(TPvLkUseProxyRec& proxy) override { proxy = m_http; }
    void GetFTPProxy(TPvLkUseProxyRec& proxy) override { proxy = m_ftp; }
    void GetHTTPSProxy(TPvLkUseProxyRec& proxy) override { proxy = m_https; }
    void GetSocksProxy(TPvLkUseProxyRec& proxy) override { proxy = m_socks; }

    const TPvLkUseProxyRec& gopherProxy() const { return m_gopher; }
    // Hosts that go without proxy (no_proxy), for the transport.
    const QString& noProxy() const { return m_noProxy; }

    // One proxy address: [scheme://][user[:password]@]host[:port][/]. False for an empty text.
    static bool parseProxyAddress(const QString& text, TPvLkUseProxyRec& proxy);

private:
    void read(const std::function<QString(const char*)>& variable);

    bool m_enabled = false;
    TPvLkUseProxyRec m_http, m_ftp, m_https, m_gopher, m_socks;
    QString m_noProxy;
};
