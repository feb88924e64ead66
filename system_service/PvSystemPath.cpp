/*
 * Answers folder questions from Qt's standard locations, an XDG variable, fixed paths and a
 * temporary folder private to the user. The composed getters build on each other: the pictures
 * cache asks for the cache, that for the application's temp folder, and that for the user's. An
 * empty answer from a lower step is passed up as empty, so no folder is created at the root by
 * mistake.
 */
#include "system_service/PvSystemPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

const QString kDefaultApplicationName = QStringLiteral("Larkspan");

QString standardFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// The path is returned even when mkpath fails, so a non-empty answer does not prove that the
// folder exists.
QString makeFolder(const QString& folder)
{
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

QString xdgHome(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored, as the XDG rules ask. With the variable unset, home /home/u and
    // fallback .config, the result is /home/u/.config.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

// A per-user temporary folder (0700, owned by us and not a link), as the user's own temp folder was.
QString userTempDir()
{
    const QString path = QDir::tempPath() + QStringLiteral("/pv-") + QString::number(getuid());
    const QByteArray native = QFile::encodeName(path);
    // An entry that already exists is let through here and judged below, since another user may
    // have made it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat does not follow a link, so a link to a directory fails S_ISDIR and the answer is
    // empty.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    // Tests the group and other bits: 0755 & 077 leaves 055 and leads to the chmod, 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
    return path;
}

} // namespace

QString pv::moduleDir()
{
    Dl_info info{};
    // dladdr looks up the loaded file that contains this function's own address, which need not be
    // the program's file.
    if (dladdr(reinterpret_cast<const void*>(&pv::moduleDir), &info) && info.dli_fname) {
        const QString dir = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
        // The root path already ends in a slash and must not become "//".
        return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    }
    return {};
}

TPvSystemPath::TPvSystemPath() : m_applicationName(kDefaultApplicationName) {}

void TPvSystemPath::SetApplicationName(const QString& name)
{
    // An empty name brings back the default, so the composed paths do not end in an empty part.
    m_applicationName = name.isEmpty() ? kDefaultApplicationName : name;
}

void TPvSystemPath::GetWindowsDir(QString& folder)
{
    folder = QStringLiteral("/usr");
}

void TPvSystemPath::GetSystemDir(QString& folder)
{
    folder = QStringLiteral("/usr/lib");
}

void TPvSystemPath::GetAppDataDir(QString& folder)
{
    folder = standardFolder(QStandardPaths::GenericDataLocation);
}

void TPvSystemPath::GetPersonalDir(QString& folder)
{
    folder = standardFolder(QStandardPaths::DocumentsLocation);
}

void TPvSystemPath::GetMyPicturesDir(QString& folder)
{
    folder = standardFolder(QStandardPaths::PicturesLocation);
}

void TPvSystemPath::GetDesktopDir(QString& folder)
{
    folder = standardFolder(QStandardPaths::DesktopLocation);
}

void TPvSystemPath::GetProgramsDir(QString& folder)
{
    folder = standardFolder(QStandardPaths::ApplicationsLocation);
}

void TPvSystemPath::GetStartupDir(QString& folder)
{
    folder = xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/autostart");
}

void TPvSystemPath::GetTempDir(QString& folder)
{
    folder = userTempDir();
}

void TPvSystemPath::GetModuleDir(QString& folder)
{
    folder = pv::moduleDir();
}

bool TPvSystemPath::ForceFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return QDir().mkpath(folder);
}

void TPvSystemPath::GetDatabaseDir(QString& folder)
{
    QString personal;
    GetPersonalDir(personal);
    // Without the check, an empty documents folder would give "/My Parvane/Database", directly
    // under the root.
    folder = makeFolder(personal.isEmpty() ? QString() : personal + QStringLiteral("/My Parvane/Database"));
}

void TPvSystemPath::GetAppDataFolder(QString& folder)
{
    QString appData;
    GetAppDataDir(appData);
    // Both places are filled in one pass, so a "%2" inside the data path is not replaced.
    // /home/u/.local/share with the default name gives
    // /home/u/.local/share/Parvane/Qessik/Larkspan.
    folder = makeFolder(appData.isEmpty() ? QString()
                                          : QStringLiteral("%1/Parvane/Qessik/%2").arg(appData, m_applicationName));
}

void TPvSystemPath::GetAppTempDir(QString& folder)
{
    QString temp;
    GetTempDir(temp);
    if (temp.isEmpty()) {
        folder.clear();
        return;
    }
    QString path = QStringLiteral("%1/%2").arg(temp, m_applicationName);
    // One pass can leave a pair behind, as "///" becomes "//", so it repeats until none is left.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    folder = makeFolder(path);
}

void TPvSystemPath::GetCacheDir(QString& folder)
{
    QString appTemp;
    GetAppTempDir(appTemp);
    folder = makeFolder(appTemp.isEmpty() ? QString() : appTemp + QStringLiteral("/Cache"));
}

void TPvSystemPath::GetCachePicturesDir(QString& folder)
{
    QString cache;
    GetCacheDir(cache);
    folder = makeFolder(cache.isEmpty() ? QString() : cache + QStringLiteral("/Pictures"));
}

void TPvSystemPath::CreateUniqueTempFolder(const QString& parentFolder, QString& folder)
{
    folder.clear();
    QString parent = parentFolder;
    // The size test keeps a lone "/" from being cut to nothing.
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return;
    // mkdtemp overwrites the six X characters in this buffer, which therefore has to be writable.
    // On failure folder stays empty.
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/PvXXXXXX"));
    if (::mkdtemp(pattern.data()))
        folder = QFile::decodeName(pattern);
}

bool TPvSystemPath::DeleteFolder(const QString& folder)
{
    QString path = folder;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Never the root, a relative path or a folder that is not there.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) == QLatin1String("/"))
        return false;
    QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isDir())
        return false;
    // Removal goes on past an entry that cannot be deleted and then answers false, so false can
    // mean a partly emptied folder.
    return QDir(path).removeRecursively();
}
