#include "photos/dmPhotoAlbum.h"

#include "core/db/PvQjDataClasses.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTime>
#include <QUuid>

TdmPhotoAlbum* dmPhotoAlbum = nullptr;

TdmPhotoAlbum::TdmPhotoAlbum() = default;
TdmPhotoAlbum::~TdmPhotoAlbum() = default;

namespace {

struct BuiltInAlbum {
    int id;
    int parent; // 0: none
    int type;
    const char* name;
};

// Below "Photo Albums", whose id the generator gives (1 in a new database).
const BuiltInAlbum kUserAlbums[] = {{-10, PvPhotoGroup::PhotoAlbumsId, 1, "Business"},
                                    {-11, PvPhotoGroup::PhotoAlbumsId, 1, "Family"},
                                    {-12, PvPhotoGroup::PhotoAlbumsId, 1, "Friends"}};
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

void TdmPhotoAlbum::CreateBuiltInAlbums(TdmQessikDB& db)
{
    // "Photo Albums" is the root of type 0; its children name id 1, so it is made only where that
    // id is free (always so in a new database).
    if (db.Select(QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_TYPE = 0")).isEmpty() && !albumExists(db, PvPhotoGroup::PhotoAlbumsId)) {
        const QList<QVariantList> next = db.Select(QStringLiteral("select PQZJPG_ID from PV_GET_PQZJPG_ID"));
        const QVariant id = next.isEmpty() ? QVariant(PvPhotoGroup::PhotoAlbumsId) : next.first().value(0);
        if (id.toLongLong() == PvPhotoGroup::PhotoAlbumsId || !albumExists(db, id.toInt()))
            insertAlbum(db, id, QVariant(QMetaType::fromType<int>()), 0, QStringLiteral("Photo Albums"));
    }
    for (const BuiltInAlbum& a : kUserAlbums)
        writeBuiltInAlbum(db, a);
    for (const BuiltInAlbum& a : kEntryAlbums)
        writeBuiltInAlbum(db, a);
}

void TdmPhotoAlbum::CreateUnclassifiedAlbum(TdmQessikDB& db)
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

void TdmPhotoAlbum::RebuildThumbnails(TdmQessikDB& db)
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
    TdmQessikDB::RegisterVersionStep(1, [](TdmQessikDB& db, int) { CreateBuiltInAlbums(db); }, true);
    TdmQessikDB::RegisterVersionStep(9, [](TdmQessikDB& db, int) { CreateUnclassifiedAlbum(db); }, true);
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { RebuildThumbnails(db); });
}

void TdmPhotoAlbum::GetDefaultUploadAlbum(TPvLkSelectedAlbumRec& target) const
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

bool TdmPhotoAlbum::HasDefaultUploadAlbum() const
{
    TPvLkSelectedAlbumRec target;
    GetDefaultUploadAlbum(target);
    return target.Id != 0;
}

void TdmPhotoAlbum::SetDefaultUploadAlbum(const TPvLkSelectedAlbumRec& target)
{
    if (!dmOptions)
        return;
    const bool none = target.Id == 0;
    dmOptions->SetIntOption(kDefUploadTargetId, target.Id);
    dmOptions->SetIntOption(kDefUploadTargetType, none ? 0 : target.Type);
    dmOptions->SetTextOption(kDefUploadTargetName, none ? QString() : target.Name);
}

// --- filled by the photo data work
void TdmPhotoAlbum::LoadData() {}
int TdmPhotoAlbum::SaveAlbumRow(pv::DataCursor&, const QString&, int, int, bool, const QTime&, const QDate&) { return 0; }
void TdmPhotoAlbum::WriteAlbumRow(pv::DataCursor&, bool, int) {}
void TdmPhotoAlbum::WriteBuiltInAlbum(const QString&, int, bool, int, int, bool) {}
int TdmPhotoAlbum::NewAlbumId() { return 0; }
int TdmPhotoAlbum::FindAlbumId(int, const QString&) { return 0; }
void TdmPhotoAlbum::MakeUniqueAlbumName(const QString& baseName, int, QString& name) { name = baseName; }
bool TdmPhotoAlbum::HasChildAlbums(int) { return false; }
bool TdmPhotoAlbum::HasAlbumPhotos(int) { return false; }
void TdmPhotoAlbum::SelectAlbum(int) {}
void TdmPhotoAlbum::DeleteAlbum(int, bool) {}
void TdmPhotoAlbum::DeleteAlbumRecord(int) {}
void TdmPhotoAlbum::WriteAlbumTarget(int, int, int) {}
void TdmPhotoAlbum::AssignDefaultTargetAlbum(int, int, const QString&) {}
void TdmPhotoAlbum::MovePhotoToAlbum(std::int64_t, int) {}
void TdmPhotoAlbum::OpenPhotoList(pv::DataCursor&, int) {}
void TdmPhotoAlbum::OpenTagPhotoList(pv::DataCursor&, const QString&, int) {}
void TdmPhotoAlbum::OpenTargetPhotoList(pv::DataCursor&, int, int) {}
void TdmPhotoAlbum::SelectPhoto(std::int64_t) {}
void TdmPhotoAlbum::AddPhotoRow(pv::DataCursor&, const TPvQjPhotoInfoRec&) {}
void TdmPhotoAlbum::SavePhotoProperties(pv::DataCursor&, const QString&, const TPvLkTagInfoArray&, std::int64_t, std::int64_t,
                                        std::uint8_t, double, const QString&, const QString&)
{
}
void TdmPhotoAlbum::SetPhotoTag(std::int64_t, const QString&, bool) {}
void TdmPhotoAlbum::GetPhotoTitle(std::int64_t, QString& title) { title.clear(); }
bool TdmPhotoAlbum::ExtractPhotoFile(std::int64_t, QString& fileName)
{
    fileName.clear();
    return false;
}
int TdmPhotoAlbum::CountWebCopies(std::int64_t) { return 0; }
void TdmPhotoAlbum::DeleteLocalPhoto(pv::DataCursor&, std::int64_t, bool) {}
void TdmPhotoAlbum::RemovePhotoData(std::int64_t, bool) {}
void TdmPhotoAlbum::DeleteWebPhotoLink(pv::DataCursor&, std::int64_t, std::int64_t) {}
QByteArray TdmPhotoAlbum::GetThumbnail(std::int64_t) { return {}; }
int TdmPhotoAlbum::GetUploadMethod(int albumType)
{
    if (albumType >= 3 && albumType <= 6)
        return 0;
    if (albumType >= 7 && albumType <= 9)
        return 1;
    if (albumType == 10 || albumType == 11)
        return 2;
    throw pv::Exception(QStringLiteral("GetUploadMethod: Unknown album type!"));
}
void TdmPhotoAlbum::GetPhotoUrl(std::int64_t, std::int64_t, int, QString& url) { url.clear(); }
void TdmPhotoAlbum::GetPhotoUrlByPhotoAccount(std::int64_t, int, QString& url) { url.clear(); }
void TdmPhotoAlbum::GetPhotoUrlByBlogAccount(std::int64_t, int, QString& url) { url.clear(); }
void TdmPhotoAlbum::GetPhotoUrlByFTPAccount(std::int64_t, int, QString& url) { url.clear(); }
void TdmPhotoAlbum::LoadWebAccountData() {}
void TdmPhotoAlbum::LoadPhotoAccounts() {}
void TdmPhotoAlbum::LoadWebAlbums() {}
void TdmPhotoAlbum::LoadWebGroups() {}
void TdmPhotoAlbum::SaveAccountRow(int, const QString&, int, int, const QString&, const QString&, const QString&, const QString&,
                                   const QString&)
{
}
void TdmPhotoAlbum::SaveWebAlbumRow(const QString&, const QString&, int, int, const QString&, const QString&) {}
void TdmPhotoAlbum::SaveWebGroupRow(const QString&, const QString&, int, int, const QString&) {}
void TdmPhotoAlbum::RemoveAccountWebAlbums(int) {}
void TdmPhotoAlbum::RemoveAccountWebGroups(int) {}
void TdmPhotoAlbum::FilterWebAlbumsByAccount(int) {}
void TdmPhotoAlbum::FilterWebGroupsByAccount(int) {}
void TdmPhotoAlbum::LocatePhotoAccount(int) {}
QString TdmPhotoAlbum::GetFocusedAccountName() const { return {}; }
bool TdmPhotoAlbum::FindPhotoAccount(int, const QString&, int& id, QString& name)
{
    id = 0;
    name.clear();
    return false;
}
void TdmPhotoAlbum::DeletePhotoAccount(int) {}
void TdmPhotoAlbum::GetWebAlbumName(int, QString& name) { name.clear(); }
IPvQjDBTaskPhoto* TdmPhotoAlbum::GetPhotoStore() { return PhotoStore.get(); }
