#include "photos/dmPhotoAlbum.h"

#include "core/db/PvQjDataClasses.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTime>
#include <QUuid>

TdmPhotoAlbum* dmPhotoAlbum = nullptr;

namespace {

struct BuiltInAlbum {
    int id;
    int parent; // 0: none
    int type;
    const char* name;
};

// Below "Photo Albums", whose id the generator gives (1 in a new database).
const BuiltInAlbum kUserAlbums[] = {{-10, TdmPhotoAlbum::kPhotoAlbumsRoot, 1, "Business"},
                                    {-11, TdmPhotoAlbum::kPhotoAlbumsRoot, 1, "Family"},
                                    {-12, TdmPhotoAlbum::kPhotoAlbumsRoot, 1, "Friends"}};
const BuiltInAlbum kEntryAlbums[] = {{-10000, 0, 3, "Photos Used In Entries"}, {-10001, -10000, 5, "Others"}, {-10002, -10000, 4, "From Albums"}};
const BuiltInAlbum kUnclassified = {-1, 0, 2, "Unclassified"};

void insertAlbum(TdmQessikDB& db, const QVariant& id, const QVariant& parent, int type, const QString& name)
{
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    db.Execute(QStringLiteral("insert into PV_QZJ_PHOTO_GROUP (PQZJPG_ID, PQZJPG_PID, PQZJPG_NAME, PQZJPG_TYPE, PQZJPG_FAVOURITE, "
                              "PQZJPG_DATE_CREATED, PQZJPG_TIME_CREATED, PQZJPG_DATE_MODIFIED, PQZJPG_TIME_MODIFIED) "
                              "values (?, ?, ?, ?, 'N', ?, ?, ?, ?)"),
               {id, parent, name, type, today, now, today, now});
}

bool albumExists(TdmQessikDB& db, int id)
{
    return !db.Select(QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = ?"), {id}).isEmpty();
}

// Inserts the album when no row has its id (its parent must be stored).
void writeBuiltInAlbum(TdmQessikDB& db, const BuiltInAlbum& a)
{
    if (albumExists(db, a.id) || (a.parent != 0 && !albumExists(db, a.parent)))
        return;
    insertAlbum(db, a.id, a.parent == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(a.parent), a.type, QString::fromUtf8(a.name));
}

} // namespace

void TdmPhotoAlbum::SeedBuiltInAlbums(TdmQessikDB& db)
{
    // "Photo Albums" is the root of type 0; its children name id 1, so it is made only where that
    // id is free (always so in a new database).
    if (db.Select(QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_TYPE = 0")).isEmpty() && !albumExists(db, kPhotoAlbumsRoot)) {
        const QList<QVariantList> next = db.Select(QStringLiteral("select PQZJPG_ID from PV_GET_PQZJPG_ID"));
        const QVariant id = next.isEmpty() ? QVariant(kPhotoAlbumsRoot) : next.first().value(0);
        if (id.toLongLong() == kPhotoAlbumsRoot || !albumExists(db, id.toInt()))
            insertAlbum(db, id, QVariant(QMetaType::fromType<int>()), 0, QStringLiteral("Photo Albums"));
    }
    for (const BuiltInAlbum& a : kUserAlbums)
        writeBuiltInAlbum(db, a);
    for (const BuiltInAlbum& a : kEntryAlbums)
        writeBuiltInAlbum(db, a);
}

void TdmPhotoAlbum::AddUnclassifiedAlbum(TdmQessikDB& db)
{
    writeBuiltInAlbum(db, kUnclassified);
}

QByteArray TdmPhotoAlbum::MakeThumbnail(const QByteArray& picture, QString& ext)
{
    QBuffer source;
    source.setData(picture);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QByteArray format = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > kThumbnailSize || image.height() > kThumbnailSize)
        image = image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const bool jpeg = format == "jpeg" || format == "jpg";
    ext = jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    if (!image.save(&target, jpeg ? "JPEG" : "PNG"))
        return {};
    return out;
}

void TdmPhotoAlbum::UpgradeVersion18(TdmQessikDB& db)
{
    const QList<QVariantList> photos = db.Select(QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO"));
    for (const QVariantList& photo : photos) {
        // One picture in memory at a time.
        const QList<QVariantList> rows =
            db.Select(QStringLiteral("select PQZJP_ORIGINAL, PQZJP_IMAGE_LINK from PV_QZJ_PHOTO where PQZJP_ID = ?"), {photo.value(0)});
        if (rows.isEmpty())
            continue;
        QByteArray picture = rows.first().value(0).toByteArray();
        if (picture.isEmpty()) {
            // A photo stored as a link to a local file.
            const QVariant link = rows.first().value(1);
            const QString path = link.typeId() == QMetaType::QByteArray ? QString::fromUtf8(link.toByteArray()) : link.toString();
            QFile file(path);
            if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
                picture = file.readAll();
        }
        QString ext;
        const QByteArray thumbnail = MakeThumbnail(picture, ext);
        if (thumbnail.isEmpty())
            continue; // nothing readable: the photo keeps its thumbnail
        const QList<QVariantList> type = db.Select(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext});
        if (type.isEmpty())
            continue;
        db.Execute(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_THUMBNAIL = ?, PQZJP_GUID = ?, PQZJP_TBNL_PQZJFT_ID = ? where PQZJP_ID = ?"),
                   {thumbnail, QUuid::createUuid().toString(QUuid::Id128).toUpper(), type.first().value(0), photo.value(0)});
    }
}

void TdmPhotoAlbum::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(1, [](TdmQessikDB& db, int) { SeedBuiltInAlbums(db); }, true);
    TdmQessikDB::RegisterVersionStep(9, [](TdmQessikDB& db, int) { AddUnclassifiedAlbum(db); }, true);
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { UpgradeVersion18(db); });
}

void TdmPhotoAlbum::GetDefaultUploadTarget(TPvLkSelectedAlbumRec& target) const
{
    target = TPvLkSelectedAlbumRec{};
    if (!dmOptions)
        return;
    int id = 0;
    int type = 0;
    QString name;
    dmOptions->GetIntOption(kDefUploadTargetId, id, 0);
    dmOptions->GetIntOption(kDefUploadTargetType, type, 0);
    dmOptions->GetTextOption(kDefUploadTargetName, name, QString());
    // A kind out of the byte's range is a damaged option: no storage rather than another kind.
    if (id == 0 || type < 0 || type > 255)
        return;
    target.Id = id;
    target.Type = std::uint8_t(type);
    target.Name = name;
}

bool TdmPhotoAlbum::HasDefaultUploadTarget() const
{
    TPvLkSelectedAlbumRec target;
    GetDefaultUploadTarget(target);
    return target.Id != 0;
}

void TdmPhotoAlbum::SetDefaultUploadTarget(const TPvLkSelectedAlbumRec& target)
{
    if (!dmOptions)
        return;
    const bool none = target.Id == 0;
    dmOptions->SetIntOption(kDefUploadTargetId, target.Id);
    dmOptions->SetIntOption(kDefUploadTargetType, none ? 0 : target.Type);
    dmOptions->SetTextOption(kDefUploadTargetName, none ? QString() : target.Name);
}
