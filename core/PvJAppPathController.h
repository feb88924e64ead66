#pragma once
// Every folder the program needs: per-user data and settings, documents, temporary and cache folders
// and the program's own folders, mostly answered by the system service. Paths end in '/'.
#include "platform/Interfaces.h"

#include <QString>

#include "system_service/PvSystemServiceIntf.h"

class TPvJAppPathController {
public:
    // Binds the system service for the application word "Jotara"; exeName is the program file.
    explicit TPvJAppPathController(const QString& exeName);
    ~TPvJAppPathController();
    TPvJAppPathController(const TPvJAppPathController&) = delete;
    TPvJAppPathController& operator=(const TPvJAppPathController&) = delete;

    static void EnsureFolder(const QString& path);
    QString GetDatabasePath() const;
    QString GetBackupPath() const;
    QString GetBlogTemplatePath() const;
    QString GetLegacyArticleItemsLayoutPath() const;
    QString GetMyPicturesPath() const;
    QString GetPhotoViewerTempPath() const;
    QString MakeUniqueTempFolder(const QString& parent) const;
    QString GetSettingsRoot() const;
    QString GetCacheFolder() const;
    QString GetPluginPath() const;
    QString GetAppTempFolder() const;
    QString GetThemePath() const;
    QString GetTempPath() const { return m_tempFolder; }
    bool DeleteFolder(const QString& path) const;

    QString AppDataFolder() const { return m_appDataFolder; }
    QString DocumentsFolder() const { return m_documentsFolder; }

private:
    QString m_exeName;
    pv::IntfPtr<IPvSystemService> m_service;
    QString m_appDataFolder;
    QString m_documentsFolder;
    QString m_tempFolder;
};

// Set while the object exists.
extern TPvJAppPathController* PvJAppPathController;
