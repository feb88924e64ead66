#pragma once
// The registry of this system: one INI file in the user's configuration folder, a section per key path
// ("HKEY_CURRENT_USER\Software\...") and the value names as keys.
#include "system_service/PvSystemServiceIntf.h"

class TPvLibRegEdit : public pv::InterfacedObject<IPvLibRegEdit> {
public:
    // The store's file; empty fileName means the user's configuration folder.
    explicit TPvLibRegEdit(const QString& fileName = QString());

    static QString defaultFileName();
    // "HKEY_CURRENT_USER\Software\X" for a root and a key path; empty for an unknown root.
    static QString sectionName(TPvRegRoot root, const QString& key);
    const QString& fileName() const { return m_fileName; }

    bool WriteBool(TPvRegRoot root, const QString& key, bool value, const QString& name) override;
    bool ReadBool(TPvRegRoot root, const QString& key, bool& value, const QString& name) override;
    bool WriteString(TPvRegRoot root, const QString& key, const QString& value, const QString& name) override;
    bool ReadString(TPvRegRoot root, const QString& key, QString& value, const QString& name) override;
    bool WriteInteger(TPvRegRoot root, const QString& key, std::int32_t value, const QString& name) override;
    bool ReadInteger(TPvRegRoot root, const QString& key, std::int32_t& value, const QString& name) override;
    bool DeleteValue(TPvRegRoot root, const QString& key, const QString& name) override;
    bool GetKeyNames(TPvRegRoot root, const QString& key, QStringList& names) override;

private:
    QString m_fileName;
};
