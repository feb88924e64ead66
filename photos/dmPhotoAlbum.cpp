/*
 * Keeps the photo album tree in a table in memory and in PV_QZJ_PHOTO_GROUP, seeds built-in albums
 * and rebuilds thumbnails in schema steps, and holds the default upload target in the options.
 * SaveAlbumRow and DeleteAlbum change the list inside revertingOnError and write through
 * writeAndCommit, so a failed write also takes the list back. Assigning a target and moving a
 * photo go to the database first and to the list afterwards. The functions that take a TdmQessikDB
 * work in that caller's transaction and do not commit.
 */
#include "photos/dmPhotoAlbum.h"

#include "core/db/PvQjDataClasses.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "core/dmCommon.h"
#include "core/ui/HourglassCursor.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbumSupport.h"
#include "article_library/dmMyArticle.h"
#include "platform/DateTime.h"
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
#include <functional>

TdmPhotoAlbum* dmPhotoAlbum = nullptr;

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

namespace photoalbum {

// A null result is an ordinary answer for callers that can do without a database, such as
// LoadAlbums, which then shows an empty list. Callers that cannot go on use requireDatabase.
TdmQessikDB* openDatabase()
{
    return dmQessikDB && dmQessikDB->isConnected() ? dmQessikDB : nullptr;
}

TdmQessikDB& requireDatabase()
{
    if (TdmQessikDB* db = openDatabase())
        return *db;
    throw pv::EDatabaseError(QStringLiteral("No jotara is open."));
}

// Runs the work and commits it, or rolls back and passes the exception on. Calls must not be
// nested: the inner one would commit the outer one's half-done work.
void writeAndCommit(const std::function<void(TdmQessikDB&)>& work)
{
    TdmQessikDB& db = requireDatabase();
    try {
        work(db);
        db.Commit();
    } catch (...) {
        // The failure may have come when no transaction was open, and then there is nothing to
        // roll back.
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

// Text columns can arrive as raw bytes, which are read as UTF-8; other values use their own text
// form. Null becomes an empty string.
QString textOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
}

// Unlike textOf, this keeps null apart from an empty text.
DataValue memoValue(const QVariant& value)
{
    return value.isNull() ? DataValue() : DataValue(textOf(value));
}

// Null is passed on as a typed null date, so the statement still receives a date parameter.
QVariant dateParam(const DataValue& value)
{
    return value.isNull() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(pv::toQDate(value.toFloat()));
}

QVariant timeParam(const DataValue& value)
{
    return value.isNull() ? QVariant(QMetaType::fromType<QTime>()) : QVariant(pv::toQTime(value.toFloat()));
}

// Id 0 stands for "none" in memory but is written as null, the same as a missing value.
QVariant idParam(const DataValue& value)
{
    return value.isNull() || value.toInt() == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(value.toInt()));
}

// Turns a failed result record into an exception, so that a surrounding writeAndCommit or
// revertingOnError takes its undo path.
void check(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::Exception(result.Message);
}

// Runs the work and, when it throws, puts the list back to where it stood before passing the
// exception on. Changes to other lists or to the database are not undone here.
void revertingOnError(pv::DataCursor& list, const std::function<void()>& work)
{
    const int point = list.savePoint();
    try {
        work();
    } catch (...) {
        // A row still being edited or inserted is dropped first; reverting then deals with posted
        // changes alone.
        if (list.state() != pv::DataCursor::State::Browse)
            list.cancel();
        // A current save point below the remembered one means that the change log got shorter
        // during the work, so the old point no longer exists. With 5 remembered and 7 now, the
        // list reverts to 5; with 5 remembered and 0 now, it is left alone.
        if (point <= list.savePoint())
            list.revertToSavePoint(point);
        throw;
    }
}

} // namespace photoalbum

using namespace photoalbum;

namespace {

// The first eleven fields match the select in LoadAlbums by position, and the field added below is
// the twelfth value there. Reordering one side alone would put values into the wrong fields.
std::vector<DataField> photoGroupFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("PQZJPG_ID"), FieldType::Integer},
        {QStringLiteral("PQZJPG_PID"), FieldType::Integer},
        {QStringLiteral("PQZJPG_NAME"), FieldType::WideString, 50},
        {QStringLiteral("PQZJPG_FAVOURITE"), FieldType::WideString, 1},
        {QStringLiteral("PQZJPG_TYPE"), FieldType::Integer},
        {QStringLiteral("PQZJPG_TARGET_ALBUM"), FieldType::Integer},
        {QStringLiteral("PQZJPG_TARGET_TYPE"), FieldType::Integer},
        {QStringLiteral("PQZJPG_DATE_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJPG_TIME_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJPG_DATE_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJPG_TIME_MODIFIED"), FieldType::DateTime},
    };
    // Set when a target is assigned; filled from the target kind's list when the albums load.
    f.emplace_back(QStringLiteral("WebAlbumName"), FieldType::WideString, 254);
    return f;
}

std::vector<DataField> photoListFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("PQZJP_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_NAME"), FieldType::WideString, 254},
        {QStringLiteral("PQZJP_DESCRIPTION"), FieldType::WideString, 100},
        {QStringLiteral("PQZJP_COMMENT"), FieldType::WideMemo},
        {QStringLiteral("PQZJP_THUMBNAIL"), FieldType::Blob},
        {QStringLiteral("PQZJP_ORIGIN"), FieldType::Integer},
        {QStringLiteral("PQZJP_PQZJL_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_PQZJFT_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_TBNL_PQZJFT_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_DATE_TAKEN"), FieldType::DateTime},
        {QStringLiteral("PQZJP_IMAGE_LINK"), FieldType::WideMemo},
        {QStringLiteral("PQZJP_IMAGE_TYPE"), FieldType::Integer},
        {QStringLiteral("PQZJP_GUID"), FieldType::WideString, 32},
        {QStringLiteral("PQZJP_HASH"), FieldType::WideString, 40},
        {QStringLiteral("PQZJP_LICENSE"), FieldType::Integer},
        {QStringLiteral("PQZJP_TAGS"), FieldType::WideString, 150},
        {QStringLiteral("PQZJFT_FILE_EXT"), FieldType::WideString, 20},
        {QStringLiteral("PQZJP_DATE_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_TIME_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_DATE_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_TIME_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJWP_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJWP_ALBUM_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJWP_UPLOAD_METHOD"), FieldType::Integer},
        {QStringLiteral("WantToShow"), FieldType::WideString, 1},
        {QStringLiteral("ThumbnailExt"), FieldType::WideString, 20},
    };
    // Every stored state but bytes in the database gets the link mark.
    f.push_back(DataField::calculated(QStringLiteral("ShortCut"), FieldType::Integer, [](const pv::DataRecord& r) {
        return DataValue(r.asInteger(QStringLiteral("PQZJP_IMAGE_TYPE")) != PvPhotoImageType::Stored ? 1 : 0);
    }));
    return f;
}

// Gives the list its newest-first order: created date descending, then created time descending.
// The index must be defined before a cursor chooses it by name, as the constructor does.
std::shared_ptr<pv::DataTable> photoListTable()
{
    auto table = pv::DataTable::create(photoListFields());
    pv::IndexDef sort;
    sort.name = TdmPhotoAlbum::kPhotoListIndex;
    sort.fields = QStringLiteral("PQZJP_DATE_CREATED;PQZJP_TIME_CREATED");
    sort.options = pv::IndexDef::Descending | pv::IndexDef::CaseInsensitive;
    table->addIndexDef(sort);
    return table;
}

std::vector<DataField> accountFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("PQZJWPA_ID"), FieldType::Integer},
        {QStringLiteral("PQZJWPA_NAME"), FieldType::WideString, 50},
        {QStringLiteral("PQZJWPA_TOKEN"), FieldType::WideString, pv::kSealedSecretWidth}, // sealed, as stored
        {QStringLiteral("PQZJWPA_HOST_ID"), FieldType::Integer},
        {QStringLiteral("PQZJWPA_USERID"), FieldType::WideString, 100},
        {QStringLiteral("PQZJWPA_USERNAME"), FieldType::WideString, 30},
        {QStringLiteral("PQZJWPA_PASSWORD"), FieldType::WideString, pv::kSealedSecretWidth}, // sealed, as stored
        {QStringLiteral("PQZJWPA_AUTH_METHOD"), FieldType::Integer},
        {QStringLiteral("PQZJWPA_HOMEPAGE"), FieldType::WideMemo},
    };
    // A calculated copy of the memo as a string field; it follows the memo and needs no writing of
    // its own.
    f.push_back(DataField::calculated(QStringLiteral("HomepageString"), FieldType::WideString, [](const pv::DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJWPA_HOMEPAGE")));
    }));
    return f;
}

std::vector<DataField> webAlbumFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("PQZJWPAB_ID"), FieldType::Integer},
        {QStringLiteral("PQZJWPAB_ALBUM_ID"), FieldType::WideString, 50},
        {QStringLiteral("PQZJWPAB_NAME"), FieldType::WideString, 254},
        {QStringLiteral("PQZJWPAB_DESCRIPTION"), FieldType::WideMemo},
        {QStringLiteral("PQZJWPAB_PERMALINK"), FieldType::WideMemo},
        {QStringLiteral("PQZJWPAB_PQZJWPA_ID"), FieldType::Integer},
        {QStringLiteral("AlbumType"), FieldType::Integer},
    };
    f.push_back(DataField::calculated(QStringLiteral("PermalinkString"), FieldType::WideString, [](const pv::DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJWPAB_PERMALINK")));
    }));
    return f;
}

std::vector<DataField> webGroupFields()
{
    return {
        {QStringLiteral("PQZJWPG_ID"), FieldType::Integer},
        {QStringLiteral("PQZJWPG_GROUP_ID"), FieldType::WideString, 50},
        {QStringLiteral("PQZJWPG_NAME"), FieldType::WideString, 50},
        {QStringLiteral("PQZJWPG_DESCRIPTION"), FieldType::WideMemo},
        {QStringLiteral("PQZJWPG_PQZJWPA_ID"), FieldType::Integer},
    };
}

struct BuiltInAlbum {
    int id;
    int parent; // 0: none
    int type;
    const char* name;
};

// Below "Photo Albums", whose id the generator gives (1 in a new database).
const BuiltInAlbum kUserAlbums[] = {{-10, PvPhotoGroup::PhotoAlbumsId, PvPhotoGroup::UserAlbum, "Business"},
                                    {-11, PvPhotoGroup::PhotoAlbumsId, PvPhotoGroup::UserAlbum, "Family"},
                                    {-12, PvPhotoGroup::PhotoAlbumsId, PvPhotoGroup::UserAlbum, "Friends"}};
// The parent entry stands first, because seedBuiltInAlbum skips an album whose parent is not
// stored yet.
const BuiltInAlbum kEntryAlbums[] = {{PvPhotoGroup::EntriesId, 0, PvPhotoGroup::EntriesType, "Photos Used In Entries"},
                                     {PvPhotoGroup::OthersId, PvPhotoGroup::EntriesId, PvPhotoGroup::OthersType, "Others"},
                                     {PvPhotoGroup::FromAlbumsId, PvPhotoGroup::EntriesId, PvPhotoGroup::FromAlbumsType, "From Albums"}};
const BuiltInAlbum kUnclassified = {PvPhotoGroup::UnclassifiedId, 0, PvPhotoGroup::UnclassifiedType, "Unclassified"};

// Asks through the given database, so albums inserted earlier in the same step are already found.
bool albumExists(TdmQessikDB& db, int id)
{
    return !db.Select(QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = ?"), {id}).isEmpty();
}

// The seed steps add only what is missing (the parent must be stored).
void seedBuiltInAlbum(TdmQessikDB& db, const BuiltInAlbum& a)
{
    // The test goes by the fixed id, so a built-in album the user has renamed is still recognised
    // and not added again. With the parent missing, "Family" (-11) is skipped without an error.
    if (albumExists(db, a.id) || (a.parent != 0 && !albumExists(db, a.parent)))
        return;
    TdmPhotoAlbum::WriteBuiltInAlbumRow(db, QString::fromUtf8(a.name), a.parent, false, a.id, a.type, true);
}

QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// Every id of the album's subtree in the list, the album first.
void collectSubtree(const pv::DataTable& table, int id, QList<int>& ids)
{
    // Goes depth first, so an album stands before its descendants. If 5 has the children 6 and 7,
    // and 6 has the child 8, the result is 5, 6, 8, 7; read backwards, children come before their
    // parents, which DeleteAlbum relies on.
    ids << id;
    const int idField = table.fieldIndex(QStringLiteral("PQZJPG_ID"));
    const int pidField = table.fieldIndex(QStringLiteral("PQZJPG_PID"));
    for (pv::RowId row : table.rowIds()) {
        const DataValue pid = table.value(row, pidField);
        if (!pid.isNull() && pid.toInt() == id) {
            const int child = int(table.value(row, idField).toInt());
            // An id already collected is not entered again, so parent links that form a circle
            // cannot make the recursion endless.
            if (!ids.contains(child))
                collectSubtree(table, child, ids);
        }
    }
}

// The picture turned upright by its EXIF orientation, in its own format; the bytes as they are
// when nothing is to be turned. Big JPEGs are decoded at a reduced scale that still leaves room
// for the fitting.
QByteArray upright(const QByteArray& picture)
{
    QBuffer source;
    source.setData(picture);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QImageIOHandler::Transformations turn = reader.transformation();
    // Returning the input here spares upright pictures a needless decoding and, for JPEG, a second
    // lossy compression.
    if (turn == QImageIOHandler::TransformationNone)
        return picture;
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    const int box = 2 * TdmPhotoAlbum::kThumbnailSize;
    if (size.isValid() && (format == "jpeg" || format == "jpg")) {
        // The larger ratio is taken so that both sides still cover the box. With a box of 400, a
        // 4000 x 3000 picture has the ratios 0.1 and 0.133; 0.133 gives 533 x 400. The cap at 1.0
        // keeps small pictures from being enlarged.
        const double scale = std::min(1.0, std::max(double(box) / size.width(), double(box) / size.height()));
        if (scale < 1.0)
            reader.setScaledSize(QSize(std::max(1, int(size.width() * scale + 0.5)), std::max(1, int(size.height() * scale + 0.5))));
    }
    // With this set, read() returns the picture already turned, so the new bytes need no
    // orientation mark.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A picture that cannot be decoded goes back unchanged, and MakeThumbnail's graphics object
    // then decides whether it is readable.
    if (image.isNull())
        return picture;
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    const bool jpeg = format == "jpeg" || format == "jpg";
    // JPEG stays JPEG at quality 95; the other formats are saved as PNG, where -1 means the
    // default setting.
    if (!image.save(&target, jpeg ? "JPEG" : "PNG", jpeg ? 95 : -1))
        return picture;
    return out;
}

} // namespace

// The three album cursors share one table, so an edit through one shows in the others while each
// keeps its own position. The two photo lists have a table each and can hold different albums at
// the same time.
TdmPhotoAlbum::TdmPhotoAlbum()
{
    PhotoGroupTable = pv::DataTable::create(photoGroupFields());
    cdsPhotoGroup = std::make_unique<pv::DataCursor>(PhotoGroupTable);
    cdsPhotoGroupClone = std::make_unique<pv::DataCursor>(PhotoGroupTable);
    cdsPhotoGroupFromDialog = std::make_unique<pv::DataCursor>(PhotoGroupTable);
    PhotoAlbumTable = photoListTable();
    cdsPhotoAlbum = std::make_unique<pv::DataCursor>(PhotoAlbumTable);
    PhotoAlbumCloneTable = photoListTable();
    cdsPhotoAlbumClone = std::make_unique<pv::DataCursor>(PhotoAlbumCloneTable);
    for (pv::DataCursor* list : {cdsPhotoAlbum.get(), cdsPhotoAlbumClone.get()}) {
        list->setFilter(kPhotoListFilter);
        list->setFiltered(true);
        list->setIndexName(kPhotoListIndex);
    }
    PhotoServiceAccTable = pv::DataTable::create(accountFields());
    cdsPhotoServiceAcc = std::make_unique<pv::DataCursor>(PhotoServiceAccTable);
    cdsPhotoServiceAccClone = std::make_unique<pv::DataCursor>(PhotoServiceAccTable);
    WebAlbumTable = pv::DataTable::create(webAlbumFields());
    cdsWebAlbum = std::make_unique<pv::DataCursor>(WebAlbumTable);
    cdsWebAlbumClone = std::make_unique<pv::DataCursor>(WebAlbumTable);
    WebGroupTable = pv::DataTable::create(webGroupFields());
    cdsWebGroup = std::make_unique<pv::DataCursor>(WebGroupTable);
}

TdmPhotoAlbum::~TdmPhotoAlbum() = default;

void TdmPhotoAlbum::LoadData()
{
    LoadAlbums();
    LoadWebAccountData();
}

// The rows are read before the table is emptied, so a failing select leaves the old list standing.
// Without an open database the list ends up empty.
void TdmPhotoAlbum::LoadAlbums()
{
    QList<QVariantList> rows;
    if (TdmQessikDB* db = openDatabase())
        rows = db->Select(QStringLiteral(
            "select cast(PQZJPG_ID as Integer), cast(PQZJPG_PID as Integer), PQZJPG_NAME, PQZJPG_FAVOURITE, PQZJPG_TYPE, "
            "cast(PQZJPG_TARGET_ALBUM as Integer), PQZJPG_TARGET_TYPE, PQZJPG_DATE_CREATED, PQZJPG_TIME_CREATED, "
            "PQZJPG_DATE_MODIFIED, PQZJPG_TIME_MODIFIED from PV_QZJ_PHOTO_GROUP"));
    cdsPhotoGroup->disableControls();
    // Turns the controls on again on every way out, including an exception from a row or from
    // TargetName.
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsPhotoGroup};
    PhotoGroupTable->beginUpdate();
    PhotoGroupTable->emptyTable();
    PhotoGroupTable->reserve(int(rows.size()));
    for (const QVariantList& row : rows) {
        std::vector<DataValue> values;
        values.reserve(12);
        // Columns 2 and 3, the name and the favourite flag, are trimmed so that blank padding does
        // not disturb comparisons with "Y" or with other names. The other columns keep their type
        // and their nulls.
        for (int i = 0; i < 11; ++i)
            values.push_back(i == 2 || i == 3 ? DataValue(textOf(row.value(i)).trimmed()) : DataValue::fromVariant(row.value(i)));
        const int targetType = row.value(6).toInt();
        // The name is not stored with the album; it is looked up for each album that has a target
        // and left empty for the rest.
        values.emplace_back(row.value(5).isNull() ? QString() : TargetName(row.value(5).toInt(), targetType));
        PhotoGroupTable->appendRow(std::move(values));
    }
    PhotoGroupTable->endUpdate();
    cdsPhotoGroup->first();
}

// The kind decides which module knows the name. An unlisted kind, or a module that does not exist
// yet, gives an empty name and no error.
QString TdmPhotoAlbum::TargetName(int targetId, int targetType)
{
    QString name;
    switch (targetType) {
    case PvPhotoAlbumType::WebAlbum:
    case PvPhotoAlbumType::WebGroup:
        GetWebAlbumName(targetId, name);
        break;
    case PvPhotoAlbumType::FTPFolder:
        if (dmImageUploadMethod)
            dmImageUploadMethod->GetUploadMethodName(targetId, targetType, name);
        break;
    case PvPhotoAlbumType::BlogList:
        if (dmMyArticle)
            name = dmMyArticle->GetBlogListName(targetId);
        break;
    default: break;
    }
    return name;
}

// Id 0 makes a new album. Another id must be in the list, otherwise the result is 0 and nothing is
// changed. A bad name is refused by exception before the list or the database is touched.
int TdmPhotoAlbum::SaveAlbumRow(pv::DataCursor& list, const QString& name, int id, int parentId, bool favourite, const QTime& time,
                                const QDate& date)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw pv::Exception(QStringLiteral("An album needs a name."));
    // Measured after trimming, so surrounding blanks do not count towards the limit.
    if (trimmed.size() > kAlbumNameLength)
        throw pv::Exception(QStringLiteral("An album name has at most %1 characters.").arg(kAlbumNameLength));
    list.disableControls();
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{list};
    const bool isNew = id == 0;
    if (!isNew && !list.locate(QStringLiteral("PQZJPG_ID"), DataValue(id)))
        return 0;
    // The lambda works on id by reference, so the number drawn inside is what the method returns
    // at the end.
    revertingOnError(list, [&] {
        if (isNew) {
            id = NewAlbumId();
            list.append();
            list.setValue(QStringLiteral("PQZJPG_ID"), id);
            list.setValue(QStringLiteral("PQZJPG_DATE_CREATED"), pv::fromQDate(date));
            list.setValue(QStringLiteral("PQZJPG_TIME_CREATED"), pv::fromQTime(time));
        } else {
            list.edit();
        }
        list.setValue(QStringLiteral("PQZJPG_NAME"), trimmed);
        // A root album holds null as its parent, which is what the "is null" statements in
        // FindAlbumId and MakeUniqueAlbumName look for.
        list.setValue(QStringLiteral("PQZJPG_PID"), parentId == 0 ? DataValue() : DataValue(parentId));
        list.setValue(QStringLiteral("PQZJPG_FAVOURITE"), favourite ? QStringLiteral("Y") : QStringLiteral("N"));
        list.setValue(QStringLiteral("PQZJPG_TYPE"), PvPhotoGroup::UserAlbum);
        list.setValue(QStringLiteral("PQZJPG_DATE_MODIFIED"), pv::fromQDate(date));
        list.setValue(QStringLiteral("PQZJPG_TIME_MODIFIED"), pv::fromQTime(time));
        // Posted before the write, because WriteAlbumRow takes its values from the list's row. If
        // the write fails, revertingOnError takes the posted row out again.
        list.post();
        WriteAlbumRow(list, isNew, id);
    });
    return id;
}

// Stores the row of the list that has this id. The cursor is moved only when it stands on another
// row, and an id the list lacks raises before a transaction begins. An update leaves the stored
// type and the created stamps alone.
void TdmPhotoAlbum::WriteAlbumRow(pv::DataCursor& list, bool isNew, int id)
{
    if (list.asInteger(QStringLiteral("PQZJPG_ID")) != id && !list.locate(QStringLiteral("PQZJPG_ID"), DataValue(id)))
        throw pv::Exception(QStringLiteral("Album %1 is not in the list.").arg(id));
    const QVariant parent = list.isNull(QStringLiteral("PQZJPG_PID")) ? nullInt() : QVariant(int(list.asInteger(QStringLiteral("PQZJPG_PID"))));
    const QString name = list.asString(QStringLiteral("PQZJPG_NAME"));
    // Anything other than "Y", including null, is stored as "N".
    const QString favourite = list.asString(QStringLiteral("PQZJPG_FAVOURITE")) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
    const QVariant modDate = dateParam(list.value(QStringLiteral("PQZJPG_DATE_MODIFIED")));
    const QVariant modTime = timeParam(list.value(QStringLiteral("PQZJPG_TIME_MODIFIED")));
    writeAndCommit([&](TdmQessikDB& db) {
        if (isNew)
            db.Execute(QStringLiteral("insert into PV_QZJ_PHOTO_GROUP (PQZJPG_ID, PQZJPG_PID, PQZJPG_NAME, PQZJPG_TYPE, PQZJPG_FAVOURITE, "
                                      "PQZJPG_DATE_CREATED, PQZJPG_TIME_CREATED, PQZJPG_DATE_MODIFIED, PQZJPG_TIME_MODIFIED) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, parent, name, int(list.asInteger(QStringLiteral("PQZJPG_TYPE"))), favourite,
                        dateParam(list.value(QStringLiteral("PQZJPG_DATE_CREATED"))), timeParam(list.value(QStringLiteral("PQZJPG_TIME_CREATED"))),
                        modDate, modTime});
        else
            db.Execute(QStringLiteral("update PV_QZJ_PHOTO_GROUP set PQZJPG_PID = ?, PQZJPG_NAME = ?, PQZJPG_FAVOURITE = ?, "
                                      "PQZJPG_DATE_MODIFIED = ?, PQZJPG_TIME_MODIFIED = ? where PQZJPG_ID = ?"),
                       {parent, name, favourite, modDate, modTime, id});
    });
}

// Runs in the transaction of the given database and does not commit, so a schema step can group
// several albums. The type is written on insert; an update ignores it.
void TdmPhotoAlbum::WriteBuiltInAlbumRow(TdmQessikDB& db, const QString& name, int parentId, bool favourite, int id, int type, bool isNew)
{
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    const QVariant parent = parentId == 0 ? nullInt() : QVariant(parentId);
    const QString fav = favourite ? QStringLiteral("Y") : QStringLiteral("N");
    if (isNew)
        db.Execute(QStringLiteral("insert into PV_QZJ_PHOTO_GROUP (PQZJPG_ID, PQZJPG_PID, PQZJPG_NAME, PQZJPG_TYPE, PQZJPG_FAVOURITE, "
                                  "PQZJPG_DATE_CREATED, PQZJPG_TIME_CREATED, PQZJPG_DATE_MODIFIED, PQZJPG_TIME_MODIFIED) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, parent, name, type, fav, today, now, today, now});
    else
        db.Execute(QStringLiteral("update PV_QZJ_PHOTO_GROUP set PQZJPG_PID = ?, PQZJPG_NAME = ?, PQZJPG_FAVOURITE = ?, "
                                  "PQZJPG_DATE_MODIFIED = ?, PQZJPG_TIME_MODIFIED = ? where PQZJPG_ID = ?"),
                   {parent, name, fav, today, now, id});
}

// The variant for callers outside a schema step: it uses the session's database and commits at
// once.
void TdmPhotoAlbum::WriteBuiltInAlbum(const QString& name, int parentId, bool favourite, int id, int type, bool isNew)
{
    writeAndCommit([&](TdmQessikDB& db) { WriteBuiltInAlbumRow(db, name, parentId, favourite, id, type, isNew); });
}

// Raises when no database is open, so SaveAlbumRow fails here before it appends a row.
int TdmPhotoAlbum::NewAlbumId()
{
    return requireDatabase().GetNewId(QStringLiteral("PV_GET_PQZJPG_ID"), QStringLiteral("PQZJPG_ID")).toInt();
}

// Parent and name must both match. A root needs its own statement, since "= null" matches nothing
// in SQL. The answer 0 means that there is no such album.
int TdmPhotoAlbum::FindAlbumId(int parentId, const QString& name)
{
    // Roots have no parent: 0 stands for none.
    const QList<QVariantList> rows =
        parentId == 0 ? requireDatabase().Select(QStringLiteral("select PQZJPG_ID, PQZJPG_NAME from PV_QZJ_PHOTO_GROUP "
                                                                "where PQZJPG_PID is null and PQZJPG_NAME = ?"),
                                                 {name})
                      : requireDatabase().Select(QStringLiteral("select PQZJPG_ID, PQZJPG_NAME from PV_QZJ_PHOTO_GROUP "
                                                                "where PQZJPG_PID = ? and PQZJPG_NAME = ?"),
                                                 {parentId, name});
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

// The sibling names come from the database and not from the list, so an album the list does not
// show still blocks its name.
void TdmPhotoAlbum::MakeUniqueAlbumName(const QString& baseName, int parentId, QString& name)
{
    const QList<QVariantList> rows =
        parentId == 0 ? requireDatabase().Select(QStringLiteral("select PQZJPG_NAME from PV_QZJ_PHOTO_GROUP where PQZJPG_PID is null"))
                      : requireDatabase().Select(QStringLiteral("select PQZJPG_NAME from PV_QZJ_PHOTO_GROUP where PQZJPG_PID = ?"), {parentId});
    // MakeUniqueName works on a cursor, so the names go into a throwaway table first; they are
    // trimmed to compare without padding.
    auto scratch = pv::DataTable::create({{QStringLiteral("PQZJPG_NAME"), FieldType::WideString}});
    for (const QVariantList& row : rows)
        scratch->appendRow({DataValue(textOf(row.value(0)).trimmed())});
    pv::DataCursor names(scratch);
    TdmCommon::MakeUniqueName(names, nullptr, name, QStringLiteral("PQZJPG_NAME"), baseName);
}

// Counts the direct children, which is enough to tell whether there is a subtree at all.
bool TdmPhotoAlbum::HasChildAlbums(int id)
{
    const QList<QVariantList> rows =
        requireDatabase().Select(QStringLiteral("select count(PQZJPG_ID) from PV_QZJ_PHOTO_GROUP where PQZJPG_PID = ?"), {id});
    return !rows.isEmpty() && rows.first().value(0).toLongLong() > 0;
}

// The entry albums have no membership rows of their own, so their photos are counted by origin;
// other albums are counted through the member table.
bool TdmPhotoAlbum::HasAlbumPhotos(int id)
{
    const QString origin = OriginCondition(id);
    const QList<QVariantList> rows =
        origin.isEmpty() ? requireDatabase().Select(QStringLiteral("select count(*) from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJPG_ID = ?"), {id})
                         : requireDatabase().Select(QStringLiteral("select count(*) from PV_QZJ_PHOTO where ") + origin);
    return !rows.isEmpty() && rows.first().value(0).toLongLong() > 0;
}

// An empty result marks an ordinary album that lists its photos by membership, and callers use it
// as that test. The entries album covers both of its children, origins 1 and 2.
QString TdmPhotoAlbum::OriginCondition(int albumId)
{
    switch (albumId) {
    case PvPhotoGroup::EntriesId: return QStringLiteral("PQZJP_ORIGIN in (1, 2)");
    case PvPhotoGroup::OthersId: return QStringLiteral("PQZJP_ORIGIN = 1");
    case PvPhotoGroup::FromAlbumsId: return QStringLiteral("PQZJP_ORIGIN = 2");
    default: return {};
    }
}

// The controls are off during the search, so bound views follow the final position alone.
void TdmPhotoAlbum::SelectAlbum(int id)
{
    cdsPhotoGroup->disableControls();
    cdsPhotoGroup->locate(QStringLiteral("PQZJPG_ID"), DataValue(id));
    cdsPhotoGroup->enableControls();
}

void TdmPhotoAlbum::DeleteAlbum(int id, bool withPhotos)
{
    // Its photos would have nowhere to go.
    if (id == PvPhotoGroup::UnclassifiedId)
        throw pv::Exception(QStringLiteral("The album \"Unclassified\" cannot be deleted."));
    const pv::HourglassCursor hourglass;
    QList<int> albums;
    // The subtree is collected from the list while its rows are still there; both the list and the
    // database work below rely on it.
    collectSubtree(*PhotoGroupTable, id, albums);
    QList<std::int64_t> deleted;
    cdsPhotoGroup->disableControls();
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsPhotoGroup};
    // The list rows go first and the database follows inside the same guard, so a refused delete
    // brings the albums back into the list.
    revertingOnError(*cdsPhotoGroup, [&] {
        // Deepest first, the album last.
        for (auto it = albums.crbegin(); it != albums.crend(); ++it)
            if (cdsPhotoGroup->locate(QStringLiteral("PQZJPG_ID"), DataValue(*it)))
                cdsPhotoGroup->deleteRecord();
        // Leaves the cursor on "Photo Albums" once the row it stood on may be gone.
        cdsPhotoGroup->locate(QStringLiteral("PQZJPG_ID"), DataValue(PvPhotoGroup::PhotoAlbumsId));
        writeAndCommit([&](TdmQessikDB& db) {
            for (int album : albums) {
                if (withPhotos) {
                    // The photo ids are noted before the delete, because afterwards they could no
                    // longer be read. They are needed for photoGone once the commit has succeeded.
                    for (const QVariantList& row : db.Select(QStringLiteral("select PQZJPGM_PQZJP_ID from PV_QZJ_PHOTO_GROUP_MEMBER "
                                                                            "where PQZJPGM_PQZJPG_ID = ?"),
                                                             {album}))
                        deleted << row.value(0).toLongLong();
                    db.Execute(QStringLiteral("delete from PV_QZJ_PHOTO where PQZJP_ID in (select PQZJPGM_PQZJP_ID from "
                                              "PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJPG_ID = ?)"),
                               {album});
                } else {
                    // The photos move to "Unclassified" before the album goes. For album 5 with
                    // sub-album 6, the members of both are moved one album after the other, and
                    // then 5 is deleted.
                    db.Execute(QStringLiteral("update PV_QZJ_PHOTO_GROUP_MEMBER set PQZJPGM_PQZJPG_ID = ? where PQZJPGM_PQZJPG_ID = ?"),
                               {PvPhotoGroup::UnclassifiedId, album});
                }
            }
            // The cascade takes the sub-albums.
            db.Execute(QStringLiteral("delete from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = ?"), {id});
        });
    });
    // Reached after the commit; a failed delete has already left by exception, so no photo is
    // reported gone that is still stored.
    for (std::int64_t photo : deleted)
        photoGone(photo);
}

// Removes the database row alone; the list in memory is not touched, so the caller has to bring it
// in line.
void TdmPhotoAlbum::DeleteAlbumRecord(int id)
{
    writeAndCommit([&](TdmQessikDB& db) { db.Execute(QStringLiteral("delete from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = ?"), {id}); });
}

// Target 0 is written as null. The list is left to the caller, as AssignDefaultTargetAlbum shows.
void TdmPhotoAlbum::WriteAlbumTarget(int albumId, int targetId, int targetType)
{
    writeAndCommit([&](TdmQessikDB& db) {
        db.Execute(QStringLiteral("update PV_QZJ_PHOTO_GROUP set PQZJPG_TARGET_ALBUM = ?, PQZJPG_TARGET_TYPE = ? where PQZJPG_ID = ?"),
                   {targetId == 0 ? nullInt() : QVariant(targetId), targetType, albumId});
    });
}

// Fills in the target where an album has none, null or 0, and leaves chosen targets alone. It
// walks the clone cursor, so the album selected in cdsPhotoGroup stays selected.
void TdmPhotoAlbum::AssignDefaultTargetAlbum(int targetId, int targetType, const QString& targetName)
{
    pv::DataCursor& albums = *cdsPhotoGroupClone;
    albums.disableControls();
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{albums};
    for (albums.first(); !albums.eof(); albums.next()) {
        if (!albums.isNull(QStringLiteral("PQZJPG_TARGET_ALBUM")) && albums.asInteger(QStringLiteral("PQZJPG_TARGET_ALBUM")) != 0)
            continue;
        const int id = int(albums.asInteger(QStringLiteral("PQZJPG_ID")));
        // Written before the list row is edited, so a refused write leaves that row as it was.
        // Each album is committed by itself: when one fails, the albums before it keep their new
        // target.
        WriteAlbumTarget(id, targetId, targetType);
        albums.edit();
        albums.setValue(QStringLiteral("PQZJPG_TARGET_ALBUM"), targetId);
        albums.setValue(QStringLiteral("PQZJPG_TARGET_TYPE"), targetType);
        albums.setValue(QStringLiteral("WebAlbumName"), targetName);
        albums.post();
    }
}

void TdmPhotoAlbum::MovePhotoToAlbum(std::int64_t photoId, int albumId)
{
    // The entry albums list photos by origin, not by membership.
    if (!OriginCondition(albumId).isEmpty())
        throw pv::Exception(QStringLiteral("Photos cannot be moved to this album."));
    writeAndCommit([&](TdmQessikDB& db) {
        // Matching on the photo id alone redirects an existing membership and inserts one where
        // there is none, so moving does not add a second album to a photo.
        db.Execute(QStringLiteral("update or insert into PV_QZJ_PHOTO_GROUP_MEMBER (PQZJPGM_PQZJP_ID, PQZJPGM_PQZJPG_ID) values (?, ?) "
                                  "matching (PQZJPGM_PQZJP_ID)"),
                   {qlonglong(photoId), albumId});
    });
    // A photo moved out of the album shown leaves its list.
    if (m_localList && m_listAlbum != 0 && m_listAlbum != albumId && cdsPhotoAlbum->locate(QStringLiteral("PQZJP_ID"), DataValue(qint64(photoId))))
        cdsPhotoAlbum->deleteRecord();
}

// --- schema version steps

void TdmPhotoAlbum::CreateBuiltInAlbums(TdmQessikDB& db)
{
    // "Photo Albums" is the root of type 0; its children name id 1, so it is made only where that
    // id is free (always so in a new database).
    if (db.Select(QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_TYPE = 0")).isEmpty() && !albumExists(db, PvPhotoGroup::PhotoAlbumsId)) {
        // The id is drawn from the generator so that it counts as used; 1 comes back in a new
        // database. An empty answer falls back to PhotoAlbumsId, and an id that is already taken
        // is not written.
        const QList<QVariantList> next = db.Select(QStringLiteral("select PQZJPG_ID from PV_GET_PQZJPG_ID"));
        const int id = next.isEmpty() ? PvPhotoGroup::PhotoAlbumsId : next.first().value(0).toInt();
        if (id == PvPhotoGroup::PhotoAlbumsId || !albumExists(db, id))
            WriteBuiltInAlbumRow(db, QStringLiteral("Photo Albums"), 0, false, id, PvPhotoGroup::RootType, true);
    }
    // These name "Photo Albums" as their parent, so they come after the block that makes it.
    for (const BuiltInAlbum& a : kUserAlbums)
        seedBuiltInAlbum(db, a);
    for (const BuiltInAlbum& a : kEntryAlbums)
        seedBuiltInAlbum(db, a);
}

// It has no parent, so its own id alone decides whether it is added. DeleteAlbum relies on this
// album when it keeps the photos.
void TdmPhotoAlbum::CreateUnclassifiedAlbum(TdmQessikDB& db)
{
    seedBuiltInAlbum(db, kUnclassified);
}

// Gives the fitted picture and, in ext, its file extension in lower case. On empty input,
// unreadable data or a missing graphics object both come back empty, so testing the bytes is
// enough.
QByteArray TdmPhotoAlbum::MakeThumbnail(const QByteArray& picture, QString& ext)
{
    ext.clear();
    if (picture.isEmpty())
        return {};
    pv::IntfPtr<IPvLkGraphics> graphics;
    try {
        // One graphics object per call: any thread may make thumbnails.
        pv::IntfPtr<IPvLkPhotoEditorTask> editor;
        BindPhotoEditorTask(editor);
        if (editor)
            editor->CreateGraphics(graphics);
    } catch (const std::exception&) {
        graphics = nullptr;
    }
    if (!graphics)
        return {};
    // The fitting below overwrites its stream, so it works on this separate byte array and the
    // caller's picture stays as it is.
    QByteArray bytes = upright(picture);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    QString formatName;
    try {
        graphics->FitImageStreamInPlaceEx(kThumbnailSize, kThumbnailSize, formatName, &stream, false);
    } catch (const std::exception&) {
        return {};
    }
    // No format name: nothing readable.
    if (formatName.isEmpty())
        return {};
    stream.close();
    // The finished bytes are read from the start through a new buffer, so the extension describes
    // the thumbnail and not the original picture.
    QBuffer result(&bytes);
    result.open(QIODevice::ReadOnly);
    graphics->GetStreamFormatExt(&result, ext);
    // RebuildThumbnails compares this text with PQZJFT_FILE_EXT using "=", where upper and lower
    // case can matter.
    ext = ext.toLower();
    if (ext.isEmpty())
        return {};
    return bytes;
}

// Runs inside a schema step and does not commit. The ids are read first and the pictures one by
// one; a photo that cannot be processed is passed over, so it does not stop the step.
void TdmPhotoAlbum::RebuildThumbnails(TdmQessikDB& db)
{
    const QList<QVariantList> photos = db.Select(QStringLiteral("select cast(PQZJP_ID as Integer) from PV_QZJ_PHOTO"));
    for (const QVariantList& photo : photos) {
        // One picture in memory at a time, read in the step's own transaction.
        const QList<QVariantList> rows =
            db.Select(QStringLiteral("select PQZJP_ORIGINAL, PQZJP_IMAGE_LINK from PV_QZJ_PHOTO where PQZJP_ID = ?"), {photo.value(0)});
        if (rows.isEmpty())
            continue;
        QByteArray picture = rows.first().value(0).toByteArray();
        if (picture.isEmpty()) {
            // A photo stored as a link to a local file.
            const QString path = textOf(rows.first().value(1));
            QFile file(path);
            // A missing or unreadable file leaves the picture empty; MakeThumbnail then returns
            // nothing and the photo is passed over.
            if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
                picture = file.readAll();
        }
        QString ext;
        const QByteArray thumbnail = MakeThumbnail(picture, ext);
        if (thumbnail.isEmpty())
            continue; // nothing readable: the photo keeps its thumbnail
        // The thumbnail is stored with the id of its file type, so a format the type table does
        // not list leaves the photo unchanged.
        const QList<QVariantList> type = db.Select(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext});
        if (type.isEmpty())
            continue;
        // The photo gets a new GUID along with the new thumbnail. Id128 gives 32 hexadecimal
        // digits without dashes, which fits the width of 32 of the PQZJP_GUID field.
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

// --- the default upload storage

void TdmPhotoAlbum::GetDefaultUploadAlbum(TPvLkSelectedAlbumRec& target) const
{
    // Reset first, so every early return leaves id 0, which HasDefaultUploadAlbum reads as no
    // storage.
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
    // The range test above keeps this cast exact: without it, 300 would turn into 44, a different
    // kind.
    target.Type = std::uint8_t(type);
    target.Name = name;
}

bool TdmPhotoAlbum::HasDefaultUploadAlbum() const
{
    TPvLkSelectedAlbumRec target;
    GetDefaultUploadAlbum(target);
    return target.Id != 0;
}

// Id 0 clears the setting: the type and the name are reset with it, so no remains of the former
// target stay in the options.
void TdmPhotoAlbum::SetDefaultUploadAlbum(const TPvLkSelectedAlbumRec& target)
{
    if (!dmOptions)
        return;
    const bool none = target.Id == 0;
    dmOptions->SetIntOption(kDefUploadTargetId, target.Id);
    dmOptions->SetIntOption(kDefUploadTargetType, none ? 0 : target.Type);
    dmOptions->SetTextOption(kDefUploadTargetName, none ? QString() : target.Name);
}

// A PhotoStore that is already set is used as it is. Otherwise it is fetched from the open
// database and kept; a null result is not remembered, so a call after the database has opened
// tries again.
IPvQjDBTaskPhoto* TdmPhotoAlbum::GetPhotoStore()
{
    if (!PhotoStore)
        if (TdmQessikDB* db = openDatabase())
            if (IPvQjDBTask* task = db->DBTask())
                PhotoStore = task->Photo();
    return PhotoStore.get();
}

// For callers that cannot work without a store: the null of GetPhotoStore becomes an exception.
IPvQjDBTaskPhoto& TdmPhotoAlbum::RequirePhotoStore()
{
    if (IPvQjDBTaskPhoto* store = GetPhotoStore())
        return *store;
    throw pv::Exception(QStringLiteral("No jotara is open."));
}
