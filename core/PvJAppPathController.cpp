/*
 * Builds the program's folder paths from three sources: the system service, Qt's configuration
 * location and the directory of the program file. The constructor binds the service and reads the
 * data, documents and temporary folders once; the cache, pictures and application temp folders are
 * asked for on each call. Several getters also create the folder they name, so calling them
 * changes the disk.
 */
#include "core/PvJAppPathController.h"
#include "core/binder/PvJBinders.h"

#include "core/binder/PvJDLLBinder.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

TPvJAppPathController* PvJAppPathController = nullptr;

namespace {

// An empty path stays empty, because adding the slash would turn "no folder" into the root "/".
QString withSlash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

// The size test keeps a lone "/" intact: "/tmp//" becomes "/tmp", while "/" stays "/".
QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

TPvJAppPathController::TPvJAppPathController(const QString& exeName) : m_exeName(exeName)
{
    BindSystemServiceForApp(m_service, QStringLiteral("Jotara"));
    // The other methods use m_service without testing it, so construction must fail when the
    // binding gives nothing.
    if (!m_service)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetSystemService")));
    QString folder;
    m_service->GetAppDataDir(folder);
    m_appDataFolder = withSlash(folder);
    m_service->GetPersonalDir(folder);
    m_documentsFolder = withSlash(folder);
    m_service->GetTempDir(folder);
    m_tempFolder = withSlash(folder);
}

TPvJAppPathController::~TPvJAppPathController() = default;

void TPvJAppPathController::EnsureFolder(const QString& path)
{
    if (!path.isEmpty() && !QFileInfo::exists(path))
        QDir().mkpath(path);
}

QString TPvJAppPathController::GetDatabasePath() const
{
    // Without a documents folder the result is empty; otherwise a path relative to the working
    // directory would be created.
    if (m_documentsFolder.isEmpty())
        return {};
    const QString path = m_documentsFolder + QStringLiteral("My Parvane/Database/");
    EnsureFolder(path);
    return path;
}

QString TPvJAppPathController::GetBackupPath() const
{
    const QString path = GetDatabasePath() + QStringLiteral("Backup");
    if (!m_documentsFolder.isEmpty())
        EnsureFolder(path);
    return path;
}

QString TPvJAppPathController::GetBlogTemplatePath() const
{
    const QString path = GetCacheFolder() + QStringLiteral("Blog Template/");
    EnsureFolder(path);
    return path;
}

QString TPvJAppPathController::GetLegacyArticleItemsLayoutPath() const
{
    return GetSettingsRoot() + QStringLiteral("Grid/ArticleItems(Jotara).ini");
}

QString TPvJAppPathController::GetMyPicturesPath() const
{
    QString folder;
    m_service->GetMyPicturesDir(folder);
    // Stripping first and adding afterwards leaves exactly one slash: "Pictures//" becomes
    // "Pictures/".
    return withSlash(withoutSlash(folder));
}

QString TPvJAppPathController::GetPhotoViewerTempPath() const
{
    const QString parent = GetAppTempFolder() + QStringLiteral("PhotoViewer/");
    EnsureFolder(parent);
    // The shared parent must exist first; each call then asks the service for a new folder below
    // it.
    return MakeUniqueTempFolder(parent);
}

QString TPvJAppPathController::MakeUniqueTempFolder(const QString& parent) const
{
    QString folder;
    m_service->CreateUniqueTempFolder(withoutSlash(parent), folder);
    return withSlash(folder);
}

QString TPvJAppPathController::GetSettingsRoot() const
{
    // Settings are configuration here: the same tree as the application-data folder, under the
    // user's configuration folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    const QString path = config + QStringLiteral("/Parvane/Qessik/Jotara/");
    EnsureFolder(path);
    return path;
}

QString TPvJAppPathController::GetCacheFolder() const
{
    QString folder;
    m_service->GetCacheDir(folder);
    return withSlash(folder);
}

QString TPvJAppPathController::GetPluginPath() const
{
    // Resolved from the program file and not from the working directory: "/opt/app/run" gives
    // "/opt/app/Plugin/".
    return withSlash(QFileInfo(m_exeName).absolutePath()) + QStringLiteral("Plugin/");
}

QString TPvJAppPathController::GetAppTempFolder() const
{
    QString folder;
    m_service->GetAppTempDir(folder);
    return withSlash(folder);
}

QString TPvJAppPathController::GetThemePath() const
{
    return withSlash(QFileInfo(m_exeName).absolutePath()) + QStringLiteral("Theme/");
}

bool TPvJAppPathController::DeleteFolder(const QString& path) const
{
    return m_service->DeleteFolder(withoutSlash(path));
}
