/*
 * Works out where a photo's picture is to be fetched from and loads it when it is a local file. Of
 * only examines the text and opens nothing, so a missing file shows up in ReadLocalFile.
 */
#include "photo_service/manager/PvPhotoUploadSource.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace PvPhotoUploadSource {

Source Of(std::uint8_t imageType, const QString& link)
{
    const QString text = link.trimmed();
    if (text.isEmpty() || (imageType != 2 && imageType != 4))
        return {};
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.isValid() && !url.host().isEmpty())
        return {Kind::WebAddress, text};
    // only the user's own link-only photos name files of this machine
    if (imageType != 4)
        return {};
    if (scheme == QLatin1String("file") && url.isLocalFile())
        return {Kind::LocalFile, url.toLocalFile()};
    // A relative path is refused, as its meaning would depend on the working directory.
    if (scheme.isEmpty() && QDir::isAbsolutePath(text))
        return {Kind::LocalFile, text};
    return {};
}

bool ReadLocalFile(const QString& path, QByteArray& bytes, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("The photo's file \"%1\" cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    // readAll can return part of a file before an error, so the error state is checked too and the
    // partial bytes are dropped.
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) {
        why = QStringLiteral("The photo's file \"%1\" has no picture to upload.").arg(path);
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace PvPhotoUploadSource
