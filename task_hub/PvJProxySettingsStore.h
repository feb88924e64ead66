#pragma once
// Where the proxy setup wizard keeps the proxy settings of HTTP, HTTPS and FTP: the proxy mode (0 no
// proxy, 1 the system proxy, 2 the custom proxy) and the custom proxy's record. The stored password is
// always encrypted.
#include "platform/Interfaces.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QString>
#include <cstdint>

// Proxy kinds of the wizard.
inline constexpr std::uint8_t kProxyHTTP = 0;
inline constexpr std::uint8_t kProxyHTTPS = 1;
inline constexpr std::uint8_t kProxyFTP = 2;

struct TPvJProxyStoreResultRec {
    bool Failed = false;
    QString Message;
};

struct IPvJProxySettingsStore : IInterface {
    PV_INTERFACE(IPvJProxySettingsStore, IInterface, "{6E0B3C1A-94D2-4F57-8A1E-C3B7D25F0A64}")
    virtual void GetSettings(std::uint8_t Kind, std::uint8_t& Mode, TPvLkProxyInfoRec& Info,
                             TPvJProxyStoreResultRec& Result) = 0;
    virtual void SetSettings(std::uint8_t Kind, std::uint8_t Mode, const TPvLkProxyInfoRec& Info,
                             TPvJProxyStoreResultRec& Result) = 0;
};

// The settings in the registry of the system service, under the program's key, one sub-key per
// protocol; the password sealed by the system service's encryption.
class TPvJRegistryProxyStore : public pv::InterfacedObject<IPvJProxySettingsStore> {
public:
    static const QString& BaseKey();
    static QString KeyOf(std::uint8_t Kind);

    TPvJRegistryProxyStore(pv::IntfPtr<IPvLibRegEdit> registry, pv::IntfPtr<IPvEncryptUtil> encryption);

    void GetSettings(std::uint8_t Kind, std::uint8_t& Mode, TPvLkProxyInfoRec& Info,
                     TPvJProxyStoreResultRec& Result) override;
    void SetSettings(std::uint8_t Kind, std::uint8_t Mode, const TPvLkProxyInfoRec& Info,
                     TPvJProxyStoreResultRec& Result) override;

private:
    pv::IntfPtr<IPvLibRegEdit> m_registry;
    pv::IntfPtr<IPvEncryptUtil> m_encryption;
};
