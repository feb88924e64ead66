#pragma once
// Keeps the user-interface version in the registry and migrates old per-user layout files.
#include "core/PvRegEdit.h"

#include <QString>

class TPvJAppVersionController {
public:
    static constexpr int kUIVersion = 1;
    static const QString& KeyPath();
    static const QString& ValueName();

    // legacyLayoutFile: the layout file of earlier versions that version 1 deletes.
    explicit TPvJAppVersionController(const QString& legacyLayoutFile, const QString& registryStore = QString());

    // The stored version; 0 when the key or the value is missing.
    int ReadUIVersion();
    bool WriteUIVersion(int value);
    // Runs the migration steps from the stored version up to the current one; returns the stored
    // value when it is current, else the result of storing the current one.
    int CheckUIVersion();

    int StoredVersion() const { return m_version; }

private:
    void MigrateUIVersion(int version);

    TPvRegEdit m_reg;
    QString m_legacyLayoutFile;
    int m_version = 0;
};

// Set while the object exists.
extern TPvJAppVersionController* PvJAppVersionController;
