/*
 * Fills picture records for articles from a photo number, an article's picture number, a local
 * file or a web address. An article picture is first turned into a photo number and then follows
 * the photo path, which keeps a copy of the image as a file in the cache folder. The data folder
 * and the download of web pictures come from two handlers that the owner sets; without them the
 * records carry no local file for these sources. Formats are judged by content, and sizes are read
 * from the file header. StoreWebPicture works the other way and puts a downloaded file into the
 * photo store.
 */
#include "editor/PvQjArticlePhoto.h"

#include "editor/PvQjArticleFileDownload.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace PvQjPictureFile {

QString DetectExtension(const QString& fileName)
{
    QImageReader reader(fileName);
    // By default Qt tries the suffix of the name first; a JPEG saved as "a.png" must still be seen
    // as a JPEG here.
    reader.setDecideFormatFromContent(true);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    if (format.isEmpty() || !reader.canRead())
        return {};
    // Qt reports "jpeg" and "tiff", while the names here use the three-letter forms.
    if (format == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (format == QLatin1String("tiff"))
        return QStringLiteral("tif");
    return format;
}

bool FixExtension(QString& fileName)
{
    const QString ext = DetectExtension(fileName);
    if (ext.isEmpty())
        return false;
    const QFileInfo info(fileName);
    const QString current = info.suffix().toLower();
    // The other JPEG spellings count as right, so "a.jpeg" keeps its name.
    if (current == ext || (ext == QLatin1String("jpg") && (current == QLatin1String("jpeg") || current == QLatin1String("jpe"))))
        return true;
    // completeBaseName cuts the last suffix alone: "trip.day1.png" that holds a JPEG becomes
    // "trip.day1.jpg".
    const QString target = info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + ext);
    // QFile::rename does not overwrite, so a file that already has the target name must go first.
    QFile::remove(target);
    if (!QFile::rename(fileName, target))
        return false;
    fileName = target;
    return true;
}

QByteArray Thumbnail(const QByteArray& image, int maxWidth, int maxHeight)
{
    QBuffer buffer;
    buffer.setData(image);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // Scaling while reading saves decoding at full size: 4000 by 1000 in a 100 by 100 box is read
    // as 100 by 25. A very flat picture such as 5000 by 10 would come to 100 by 0, and expandedTo
    // makes that 100 by 1.
    if (size.isValid() && (size.width() > maxWidth || size.height() > maxHeight))
        reader.setScaledSize(size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read(); // fails, without allocating, past Qt's image size limit
    if (picture.isNull())
        return {};
    // Catches pictures whose header gave no size, which could not be scaled while reading.
    if (picture.width() > maxWidth || picture.height() > maxHeight)
        picture = picture.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    if (!picture.save(&sink, "PNG"))
        return {};
    return out;
}

void SetProperty(TPvQjHTMLPropertiesArray& properties, const QString& name, const QString& value)
{
    for (auto& p : properties)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) {
            p.Value = value;
            return;
        }
    properties.append({name, value});
}

} // namespace PvQjPictureFile

namespace {

// Link kind 255 stands for no link; the task's HasHyperlink tests for the same value.
void startRecord(TPvQjArticlePictureRec& picture)
{
    picture.Id = 0;
    picture.Info.SizeMode = 0;
    picture.Info.Link.LinkKind = 255;
}

// The key under which FindPhotoByKey looks for a file: 40 upper-case hex digits. A file that
// cannot be read gives an empty key, and the caller then skips the lookup.
QString sha1OfFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex()).toUpper();
}

} // namespace

TPvQjArticlePhoto::TPvQjArticlePhoto(pv::IntfPtr<IPvQjDBTask> dbTask) : m_dbTask(std::move(dbTask)) {}

void TPvQjArticlePhoto::Reinitialize()
{
    // The cached files stay: the next request reads the photo's record from the store again and
    // reuses the file if its name still matches.
    m_known.clear();
}

QString TPvQjArticlePhoto::CacheFolder()
{
    if (!m_onGetDataFolder)
        return {};
    QString folder;
    m_onGetDataFolder(folder);
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += QStringLiteral("Photo Cache");
    QDir().mkpath(folder);
    return folder;
}

// Height comes before width in the parameters. Callers preset both values and can tell a failure
// by finding them unchanged.
void TPvQjArticlePhoto::GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size(); // from the header: no decoding
    if (!size.isValid())
        return;
    height = size.height();
    width = size.width();
}

std::int32_t TPvQjArticlePhoto::QueryArticleStore()
{
    if (!m_dbTask)
        return 0;
    TPvQjExecResultRec result;
    return static_cast<std::int32_t>(m_dbTask->Article()->NewPictureId(result));
}

bool TPvQjArticlePhoto::GetAlbumPicture(std::int32_t photoId, TPvQjArticlePictureRec& picture)
{
    picture.Id = 0;
    picture.Info.PhotoId = 0;
    if (!m_dbTask)
        return false;
    auto store = m_dbTask->Photo();
    TPvQjExecResultRec result;
    const QString folder = CacheFolder();
    // A photo whose cache file is there needs no trip to the store.
    TPvQjPhotoInfoRec photo = m_known.value(photoId);
    // An unknown photo gives a record with Id 0. A known one whose cache file has since been
    // deleted is read from the store again.
    const bool known = photo.Id != 0 && !folder.isEmpty() &&
                       QFileInfo::exists(folder + QLatin1Char('/') + photo.Hash + QLatin1Char('.') + photo.FileExt);
    if (!known && !store->GetPhoto(photoId, PvPhotoReadMode::InfoOnly, photo, result)) {
        m_known.remove(photoId);
        return false;
    }
    auto& info = picture.Info;
    info.PhotoId = photoId;
    info.Title = photo.Name;
    info.Key = photo.Hash;
    info.Kind = 0;
    info.SizeMode = 0;
    info.Height = info.Width = 0;
    info.OriginalHeight = info.OriginalWidth = 0;
    info.Link = TPvQjHyperlinkInfoRec{};
    info.Link.LinkKind = 255;
    // The link attribute holds the photo number itself: photo 17 gives href "17".
    info.Link.Properties = {{QStringLiteral("href"), QString::number(photoId)}};
    // Key and extension come from the database: only plain ones become part of a file name.
    if (folder.isEmpty() || !PvPhotoFileName::IsSafeKey(photo.Hash) || !PvPhotoFileName::IsSafeExtension(photo.FileExt)) {
        info.Source.clear();
        info.LocalFile.clear();
        info.Properties = {{QStringLiteral("src"), QString()}};
        return false;
    }
    const QString cacheFile = folder + QLatin1Char('/') + photo.Hash + QLatin1Char('.') + photo.FileExt;
    info.Source = cacheFile;
    info.LocalFile = cacheFile;
    if (!QFileInfo::exists(cacheFile)) {
        const QByteArray bytes = store->GetPhotoImage(photoId, result);
        if (!bytes.isEmpty()) {
            // QSaveFile puts the file in place at commit, so a broken write leaves no half picture
            // that later calls would take for a cached one.
            QSaveFile out(cacheFile);
            if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
                out.commit();
        }
    }
    GetImageSize(cacheFile, info.OriginalHeight, info.OriginalWidth);
    info.Properties = {{QStringLiteral("src"), cacheFile}};
    // Remembered once the file is there; after a failed fetch the next call asks the store again.
    if (QFileInfo::exists(cacheFile))
        m_known.insert(photoId, photo);
    return true;
}

bool TPvQjArticlePhoto::GetArticlePicture(std::int32_t id, TPvQjArticlePictureRec& picture)
{
    if (!m_dbTask)
        return false;
    TPvQjExecResultRec result;
    std::int64_t photoId = 0;
    std::uint8_t kind = 0;
    if (!m_dbTask->Article()->GetPicture(id, photoId, kind, result)) {
        picture.Id = 0;
        picture.Info.PhotoId = 0;
        return false;
    }
    if (!GetAlbumPicture(static_cast<std::int32_t>(photoId), picture))
        return false;
    // GetAlbumPicture sets Kind to 0, so the kind stored with the article's picture has to go in
    // after it.
    picture.Info.Kind = kind;
    return true;
}

bool TPvQjArticlePhoto::GetLocalFilePicture(const QString& fileName, TPvQjArticlePictureRec& picture)
{
    startRecord(picture);
    auto& info = picture.Info;
    const QFileInfo file(fileName);
    info.Title = file.fileName();
    info.Key = file.isFile() ? sha1OfFile(fileName) : QString();
    info.PhotoId = 0;
    if (!info.Key.isEmpty() && m_dbTask) {
        TPvQjExecResultRec result;
        // Finds the photo that already holds the same bytes, whatever the file is called.
        info.PhotoId = static_cast<std::int32_t>(m_dbTask->Photo()->FindPhotoByKey(info.Key, result));
    }
    info.Source = fileName;
    info.LocalFile = fileName;
    // Any file may be chosen: one that holds no picture is treated as missing.
    std::int32_t h = -1, w = -1;
    if (file.isFile())
        GetImageSize(fileName, h, w);
    // GetImageSize left both at -1 when it found no picture. Such a file gets kind 7 and a size of
    // 110 by 110, and the call returns false with the record still filled in.
    const bool present = h >= 0 && w >= 0;
    if (present) {
        info.Kind = 4;
        info.OriginalHeight = h;
        info.OriginalWidth = w;
    } else {
        info.Kind = 7;
        info.OriginalHeight = 110;
        info.OriginalWidth = 110;
    }
    info.SizeMode = 0;
    info.Link.LinkKind = 255;
    info.Height = info.OriginalHeight;
    info.Width = info.OriginalWidth;
    // The attributes are set one by one, so others that the caller already had in the list
    // survive.
    PvQjPictureFile::SetProperty(info.Properties, QStringLiteral("src"), fileName);
    PvQjPictureFile::SetProperty(info.Properties, QStringLiteral("height"), QString::number(info.Height));
    PvQjPictureFile::SetProperty(info.Properties, QStringLiteral("width"), QString::number(info.Width));
    return present;
}

void TPvQjArticlePhoto::GetWebPicture(const QString& url, TPvQjArticlePictureRec& picture)
{
    startRecord(picture);
    auto& info = picture.Info;
    info.PhotoId = 0;
    info.Title.clear();
    info.Key.clear();
    info.Kind = 2;
    info.SizeMode = 0;
    info.Height = info.Width = info.OriginalHeight = info.OriginalWidth = 0;
    info.Link.LinkKind = 255;
    info.LocalFile.clear();
    if (m_onGetWebPicture) {
        QString local;
        m_onGetWebPicture(url, local);
        if (!local.isEmpty() && PvQjPictureFile::FixExtension(local))
            info.LocalFile = local;
    }
    info.Source = url;
    // With no local file this changes nothing and the sizes stay 0.
    GetImageSize(info.LocalFile, info.OriginalHeight, info.OriginalWidth);
    info.Properties = {{QStringLiteral("src"), url}};
}

// The name may change on the way, since FixExtension renames the file; callers must go on with the
// returned one.
bool TPvQjArticlePhoto::StoreWebPicture(const QString& url, QString& fileName)
{
    const auto refuse = [&fileName] {
        if (!fileName.isEmpty())
            QFile::remove(fileName);
        return false;
    };
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !PvQjPictureFile::FixExtension(fileName))
        return refuse();
    // An address without a key, or no store, still counts as success: the file is a picture and
    // can be used, it is just not stored.
    const QString key = PvQjWebPictureKey(url);
    if (key.isEmpty() || !m_dbTask)
        return true;
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return refuse();
    const QByteArray bytes = in.readAll();
    // Closed before the decoding test, because refuse may delete the file and Windows does not
    // delete one that is open.
    in.close();
    const QByteArray thumbnail = PvQjPictureFile::Thumbnail(bytes, 100, 100);
    if (thumbnail.isEmpty())
        return refuse(); // a picture that cannot be decoded (damaged, or too large for Qt)
    TPvQjExecResultRec result;
    m_dbTask->Photo()->StorePicture(key, QFileInfo(fileName).suffix().toLower(), thumbnail, bytes, result);
    // When the store itself fails the result is false too, but the file is kept.
    return !result.Failed;
}
