#pragma once
// Single registry values for the main program, in the system's INI-backed registry store.
#include <QString>
#include <cstdint>

using TPvRegRoot = std::uint32_t;

class TPvRegEdit {
public:
    // storeFile: the registry store's file; empty for the user's store.
    explicit TPvRegEdit(const QString& storeFile = QString());
    ~TPvRegEdit();
    TPvRegEdit(const TPvRegEdit&) = delete;
    TPvRegEdit& operator=(const TPvRegEdit&) = delete;

    // True and value set only when the key and the value exist (and an integer is one).
    bool ReadInteger(TPvRegRoot root, const QString& keyPath, std::int32_t& value, const QString& valueName);
    bool ReadString(TPvRegRoot root, const QString& keyPath, QString& value, const QString& valueName);
    // Creates the key when missing.
    bool WriteInteger(TPvRegRoot root, const QString& keyPath, std::int32_t value, const QString& valueName);
    // True when the value existed and was deleted.
    bool DeleteValue(TPvRegRoot root, const QString& keyPath, const QString& valueName);

    QString StoreFile() const;

private:
    struct Impl;
    Impl* m_impl;
};
