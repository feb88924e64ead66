/*
 * Gives each upload copy a private folder and deletes it afterwards. MakeFolder and Remove both go
 * through Root, which creates the user's folder or checks the existing one on every call.
 */
#include "photo_service/manager/PvPhotoTempCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace PvPhotoTempCopy {

QString Root()
{
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("pvjotara-uploads-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Another user's folder or a link planted under the name is never used.
    struct stat st {};
    // lstat looks at a link itself, not its target, so a link fails the directory test. Mask 0077
    // rejects group or other access: mode 0750 leaves 0050.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0)
        return {};
    return QFileInfo(path).canonicalFilePath();
}

QString MakeFolder()
{
    const QString root = Root();
    if (root.isEmpty())
        return {};
    QByteArray pattern = QFile::encodeName(root + QStringLiteral("/copy-XXXXXX"));
    // mkdtemp writes the chosen name over the X's, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

bool Remove(const QString& localFile)
{
    const QString root = Root();
    const QFileInfo info(localFile);
    const QString canonical = info.canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty())
        return false;
    const QString folder = QFileInfo(canonical).absolutePath();
    // The slash keeps out a sibling such as "copies2" beside "copies", and also a file lying
    // directly in the root.
    if (!folder.startsWith(root + QLatin1Char('/')))
        return false;
    QFile::remove(canonical);
    QFile::remove(QDir(folder).filePath(QStringLiteral("Thumbs.db")));
    QDir().rmdir(folder); // only when nothing else is left in it
    return true;
}

} // namespace PvPhotoTempCopy
