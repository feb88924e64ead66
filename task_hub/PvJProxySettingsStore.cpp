/*
 * Loads and saves the proxy settings of one protocol at a time as named values under
 * HKEY_CURRENT_USER. The protocol kind picks a sub-key through KeyOf, and both directions use the
 * same value names, so what SetSettings writes is what GetSettings looks up. The password passes
 * through the encryption interface on its way in and out. Failures are reported in the result
 * record.
 */
#include "task_hub/PvJProxySettingsStore.h"

#include <QObject>

namespace {

// Names of the stored values; renaming one makes settings saved under the old name read as
// missing.
const QString kMode = QStringLiteral("ProxyMode");
const QString kAddress = QStringLiteral("Address");
const QString kPort = QStringLiteral("Port");
const QString kUserName = QStringLiteral("UserName");
const QString kPassword = QStringLiteral("Password");
const QString kNeedAuthentication = QStringLiteral("NeedAuthentication");
const QString kProxyKind = QStringLiteral("ProxyKind");

} // namespace

const QString& TPvJRegistryProxyStore::BaseKey()
{
    static const QString key = QStringLiteral("\\Software\\Parvane\\Parvane Qessik\\Qessik Jotara\\Proxy");
    return key;
}

// Kinds other than HTTPS and FTP, unknown ones included, share the HTTP sub-key; kind 2 gives the
// base key plus "\FTP".
QString TPvJRegistryProxyStore::KeyOf(std::uint8_t Kind)
{
    switch (Kind) {
    case kProxyHTTPS: return BaseKey() + QStringLiteral("\\HTTPS");
    case kProxyFTP: return BaseKey() + QStringLiteral("\\FTP");
    default: return BaseKey() + QStringLiteral("\\HTTP");
    }
}

TPvJRegistryProxyStore::TPvJRegistryProxyStore(pv::IntfPtr<IPvLibRegEdit> registry,
                                               pv::IntfPtr<IPvEncryptUtil> encryption)
    : m_registry(std::move(registry))
    , m_encryption(std::move(encryption))
{
}

void TPvJRegistryProxyStore::GetSettings(std::uint8_t Kind, std::uint8_t& Mode, TPvLkProxyInfoRec& Info,
                                         TPvJProxyStoreResultRec& Result)
{
    // The outputs are reset first, so a reused record carries nothing over from an earlier
    // protocol, even on the early return.
    Mode = 0;
    Info = TPvLkProxyInfoRec();
    Result = TPvJProxyStoreResultRec();
    if (!m_registry || !m_encryption) {
        Result.Failed = true;
        Result.Message = QObject::tr("The proxy settings cannot be read.");
        return;
    }
    const QString key = KeyOf(Kind);
    // Missing values are the defaults: no proxy, nothing entered.
    std::int32_t number = 0;
    // The range is tested before narrowing to a byte: a stored 257 becomes 0, where a bare cast
    // would turn it into 1.
    if (m_registry->ReadInteger(HKEY_CURRENT_USER, key, number, kMode))
        Mode = number >= 0 && number <= 2 ? std::uint8_t(number) : 0;
    m_registry->ReadString(HKEY_CURRENT_USER, key, Info.Host, kAddress);
    if (m_registry->ReadInteger(HKEY_CURRENT_USER, key, number, kPort))
        Info.Port = number;
    m_registry->ReadString(HKEY_CURRENT_USER, key, Info.UserName, kUserName);
    bool flag = false;
    if (m_registry->ReadBool(HKEY_CURRENT_USER, key, flag, kNeedAuthentication))
        Info.NeedAuthentication = flag ? 1 : 0;
    if (m_registry->ReadInteger(HKEY_CURRENT_USER, key, number, kProxyKind))
        Info.ProxyType = number >= 0 && number <= 3 ? std::uint8_t(number) : 0;
    QString sealed;
    if (m_registry->ReadString(HKEY_CURRENT_USER, key, sealed, kPassword) && !sealed.isEmpty()) {
        // A password that cannot be decrypted is cleared and reported, while the other fields read
        // so far stay filled in.
        if (!m_encryption->DecryptText(sealed, Info.Password)) {
            Info.Password.clear();
            Result.Failed = true;
            Result.Message = QObject::tr("The stored proxy password cannot be read.");
        }
    }
}

void TPvJRegistryProxyStore::SetSettings(std::uint8_t Kind, std::uint8_t Mode, const TPvLkProxyInfoRec& Info,
                                         TPvJProxyStoreResultRec& Result)
{
    Result = TPvJProxyStoreResultRec();
    // Stays empty for an empty password and is still written, which replaces an earlier stored
    // one; GetSettings skips decryption for it.
    QString sealed;
    bool ok = m_registry && m_encryption;
    // The password never reaches the store in the clear.
    if (ok && !Info.Password.isEmpty())
        ok = m_encryption->EncryptText(Info.Password, sealed) && !sealed.isEmpty();
    if (ok) {
        const QString key = KeyOf(Kind);
        // The writes stop at the first one that fails, and that single failure makes the whole
        // save count as failed.
        ok = m_registry->WriteInteger(HKEY_CURRENT_USER, key, Mode, kMode)
             && m_registry->WriteString(HKEY_CURRENT_USER, key, Info.Host, kAddress)
             && m_registry->WriteInteger(HKEY_CURRENT_USER, key, Info.Port, kPort)
             && m_registry->WriteString(HKEY_CURRENT_USER, key, Info.UserName, kUserName)
             && m_registry->WriteString(HKEY_CURRENT_USER, key, sealed, kPassword)
             && m_registry->WriteBool(HKEY_CURRENT_USER, key, Info.NeedAuthentication != 0, kNeedAuthentication)
             && m_registry->WriteInteger(HKEY_CURRENT_USER, key, Info.ProxyType, kProxyKind);
    }
    if (!ok) {
        Result.Failed = true;
        Result.Message = QObject::tr("The proxy settings cannot be saved.");
    }
}
