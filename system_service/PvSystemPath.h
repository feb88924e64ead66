#pragma once
// Where the user's and the program's folders are: XDG folders and per-user temporary folders.
#include "system_service/PvSystemServiceIntf.h"

class TPvSystemPath : public pv::InterfacedObject<IPvSystemPath> {
public:
    TPvSystemPath();

    const QString& applicationName() const { return m_applicationName; }

    void SetApplicationName(const QString& name) override;
    void GetWindowsDir(QString& folder) override;
    void GetSystemDir(QString& folder) override;
    void GetAppDataDir(QString& folder) override;
    void GetPersonalDir(QString& folder) override;
    void GetMyPicturesDir(QString& folder) override;
    void GetDesktopDir(QString& folder) override;
    void GetProgramsDir(QString& folder) override;
    void GetStartupDir(QString& folder) override;
    void GetTempDir(QString& folder) override;
    void GetModuleDir(QString& folder) override;
    bool ForceFolder(const QString& folder) override;
    void GetDatabaseDir(QString& folder) override;
    void GetAppDataFolder(QString& folder) override;
    void GetAppTempDir(QString& folder) override;
    void GetCacheDir(QString& folder) override;
    void GetCachePicturesDir(QString& folder) override;
    void CreateUniqueTempFolder(const QString& parentFolder, QString& folder) override;
    bool DeleteFolder(const QString& folder) override;

private:
    QString m_applicationName;
};

namespace pv {
// The folder of the library file that holds this code, with a trailing "/".
QString moduleDir();
} // namespace pv
