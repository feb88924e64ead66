// The photo lists of the photo data module, their edits and deletes, and the addresses of web copies.
#include "photos/dmPhotoAlbum.h"

#include "core/PvJObjResourceLinkManager.h"
#include "core/ui/HourglassCursor.h"
#include "photos/dmPhotoAlbumSupport.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

using pv::DataValue;
using namespace photoalbum;

namespace {

// A resource link names a photo by this kind.
constexpr std::uint8_t kPhotoReferee = 3;

// The columns of every photo list but the thumbnail (read on demand) and the web copy's three,
// in the list's field order.
const QString kPhotoColumns = QStringLiteral(
    "cast(p.PQZJP_ID as bigint), p.PQZJP_NAME, p.PQZJP_DESCRIPTION, p.PQZJP_COMMENT, p.PQZJP_ORIGIN, "
    "cast(p.PQZJP_PQZJL_ID as bigint), cast(p.PQZJP_PQZJFT_ID as bigint), cast(p.PQZJP_TBNL_PQZJFT_ID as bigint), "
    "p.PQZJP_DATE_TAKEN, p.PQZJP_IMAGE_LINK, p.PQZJP_IMAGE_TYPE, p.PQZJP_GUID, p.PQZJP_HASH, p.PQZJP_LICENSE, p.PQZJP_TAGS, "
    "ft.PQZJFT_FILE_EXT, p.PQZJP_DATE_CREATED, p.PQZJP_TIME_CREATED, p.PQZJP_DATE_MODIFIED, p.PQZJP_TIME_MODIFIED");
// The file type table is joined twice, as ft for the photo and tt for its thumbnail. Left joins
// keep photos that have no matching type. The space at the end matters, because callers append
// "where" directly.
const QString kFileTypes = QStringLiteral(
    " left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID left join PV_QZJ_FILE_TYPE tt on tt.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID ");
// Comes after the web copy's three columns, which puts WantToShow at place 23 and ThumbnailExt at
// place 24. Each row starts out marked "Y".
const QString kTail = QStringLiteral(", cast('Y' as char(1)) as WantToShow, tt.PQZJFT_FILE_EXT as ThumbnailExt");

// Memo and text columns of the statement (by place) come back as bytes or padded text.
bool isTextColumn(int column)
{
    // These are zero-based places in the select, not in the list. From place 4 on, the list's
    // field is one higher because of the thumbnail, so ft.PQZJFT_FILE_EXT is column 15 here but
    // field 16 in the list.
    return column == 1 || column == 2 || column == 3 || column == 9 || column == 11 || column == 12 || column == 14 || column == 15
        || column == 23 || column == 24;
}

// Turns one selected row into one list row: 25 columns plus the empty thumbnail give 26 values.
// The conversion goes by place alone, so a change to kPhotoColumns, the web columns or kTail must
// be matched in isTextColumn and in the other rowOf.
std::vector<DataValue> rowOf(const QVariantList& row)
{
    std::vector<DataValue> values;
    values.reserve(27);
    for (int i = 0; i < row.size(); ++i) {
        // The gap goes in before column 4, so PQZJP_ORIGIN lands in field 5 and all later columns
        // move up by one.
        if (i == 4)
            values.emplace_back(); // the thumbnail: fetched for the cards in view
        const QVariant& v = row.at(i);
        // A null stays null instead of turning into empty text; other text loses its padding.
        if (isTextColumn(i))
            values.push_back(v.isNull() ? DataValue() : DataValue(textOf(v).trimmed()));
        else
            values.push_back(DataValue::fromVariant(v));
    }
    return values;
}

// Stores the value that means "none" as null: a location id of 0 becomes null, while 12 stays 12.
DataValue orNull(std::int64_t value, std::int64_t none = 0)
{
    return value == none ? DataValue() : DataValue(qint64(value));
}

// A day of 0.0 counts as no date and is stored as null.
DataValue dayOrNull(double value)
{
    return value == 0.0 ? DataValue() : DataValue(value);
}

// Builds the same 26 values in the same order as the rowOf for selected rows, here from a record
// of the photo store. An upload method of 0 is real (web albums use it), so only a negative one
// becomes null.
std::vector<DataValue> rowOf(const TPvQjPhotoListRowRec& r)
{
    return {qint64(r.Id),
            r.Name,
            r.Description,
            r.Comment,
            DataValue(),
            int(r.Origin),
            orNull(r.LocationId),
            qint64(r.FileTypeId),
            qint64(r.ThumbnailFileTypeId),
            dayOrNull(r.DateTaken),
            r.ImageLink,
            int(r.ImageType),
            r.Guid,
            r.Hash,
            int(r.License),
            r.Tags,
            r.FileExt,
            dayOrNull(r.DateCreated),
            DataValue(r.TimeCreated),
            dayOrNull(r.DateModified),
            DataValue(r.TimeModified),
            orNull(r.WebPhotoId),
            orNull(r.WebAlbumId),
            r.UploadMethod < 0 ? DataValue() : DataValue(int(r.UploadMethod)),
            QStringLiteral("Y"),
            r.ThumbnailExt};
}

// The list shown as every photo list is: newest first, only the rows to show.
void showPhotoList(pv::DataCursor& list)
{
    // The filter and order are set before the move to the first row, because both decide which row
    // is first.
    list.setFilter(TdmPhotoAlbum::kPhotoListFilter);
    list.setFiltered(true);
    list.setIndexName(TdmPhotoAlbum::kPhotoListIndex);
    list.first();
}

// Pairs the two calls by scope, so the controls come back on after an early return or an exception
// as well. The cursor must outlive this object.
struct ControlsDisabled {
    explicit ControlsDisabled(pv::DataCursor& list) : c(list) { c.disableControls(); }
    ~ControlsDisabled() { c.enableControls(); }
    pv::DataCursor& c;
};

// Gives the first column of the first row, or an empty string when no row matches.
QString firstUrl(const QString& sql, const QVariantList& params)
{
    const QList<QVariantList> rows = requireDatabase().Select(sql, params);
    return rows.isEmpty() ? QString() : textOf(rows.first().value(0));
}

} // namespace

// The sql must give the 25 columns that rowOf expects, in its order: kPhotoColumns, three web copy
// columns, then kTail.
void TdmPhotoAlbum::fillPhotoList(pv::DataCursor& list, const QString& sql, const QVariantList& params)
{
    // The select runs before the table is emptied, so an exception from it leaves the old rows in
    // the list.
    const QList<QVariantList> rows = requireDatabase().Select(sql, params);
    pv::DataTable& table = list.table();
    table.beginUpdate();
    table.emptyTable();
    table.reserve(int(rows.size()));
    for (const QVariantList& row : rows)
        table.appendRow(rowOf(row));
    table.endUpdate();
}

// Shows an album of local photos. An album for which OriginCondition gives a condition is filled
// by that condition on the photo itself; any other album is filled from its member rows.
void TdmPhotoAlbum::OpenPhotoList(pv::DataCursor& list, int albumId)
{
    const pv::HourglassCursor hourglass;
    ControlsDisabled disabled(list);
    // DeleteLocalPhoto later reads this flag to decide whether rows are removed or only marked.
    m_localList = true;
    m_listAlbum = albumId;
    const QString origin = OriginCondition(albumId);
    // Local lists have no web copy to show, but the three places must exist. Without them
    // WantToShow would move from place 23 to 20 and be converted as the wrong column.
    const QString web = QStringLiteral(", cast(null as bigint), cast(null as bigint), cast(null as integer)");
    if (origin.isEmpty())
        fillPhotoList(list,
                      QStringLiteral("select ") + kPhotoColumns + web + kTail
                          + QStringLiteral(" from PV_QZJ_PHOTO_GROUP_MEMBER m join PV_QZJ_PHOTO p on p.PQZJP_ID = m.PQZJPGM_PQZJP_ID")
                          + kFileTypes + QStringLiteral("where m.PQZJPGM_PQZJPG_ID = ?"),
                      {albumId});
    else
        fillPhotoList(list, QStringLiteral("select ") + kPhotoColumns + web + kTail + QStringLiteral(" from PV_QZJ_PHOTO p") + kFileTypes
                                + QStringLiteral("where p.") + origin,
                      {});
    showPhotoList(list);
}

void TdmPhotoAlbum::OpenTagPhotoList(pv::DataCursor& list, const QString& tagName, int tagType)
{
    const pv::HourglassCursor hourglass;
    ControlsDisabled disabled(list);
    m_localList = true;
    // A tag list belongs to no album, so the album remembered from an earlier list is cleared.
    m_listAlbum = 0;
    // The node types for which the store is asked for photos; other types give an empty list.
    static const QList<int> listed = {5, 8, 11, 12, 13, 15};
    if (listed.contains(tagType)) {
        TPvQjExecResultRec result;
        const TPvQjPhotoListRowArray rows = RequirePhotoStore().LoadPhotos(tagName, tagType, result);
        // The result is checked before the table is touched, so an error raised here keeps the
        // rows shown before.
        check(result);
        pv::DataTable& table = list.table();
        table.beginUpdate();
        table.emptyTable();
        table.reserve(int(rows.size()));
        for (const TPvQjPhotoListRowRec& row : rows)
            table.appendRow(rowOf(row));
        table.endUpdate();
    } else {
        // Other nodes hold no photos: the rows of the node shown before go.
        list.table().emptyTable();
    }
    showPhotoList(list);
}

// Shows the photos that have copies at an upload target. An account node gathers the copies in all
// its albums, folders or blog lists, one row per photo; a node below it shows one row per copy.
void TdmPhotoAlbum::OpenTargetPhotoList(pv::DataCursor& list, int nodeId, int albumType)
{
    const pv::HourglassCursor hourglass;
    ControlsDisabled disabled(list);
    // The node and type are remembered before the early return below, so they are also set for
    // nodes that show no photos.
    m_targetNode = nodeId;
    m_targetType = albumType;
    m_localList = false;
    m_listAlbum = 0;
    // Handled before GetUploadMethod, which throws for a type it cannot map.
    if (albumType == PvPhotoAlbumType::Root || albumType == PvPhotoAlbumType::TaskList) {
        list.table().emptyTable();
        showPhotoList(list);
        return;
    }
    const int method = GetUploadMethod(albumType);
    // Blog lists number apart from the other targets: copies match on the kind's upload method too.
    QString accountCopies;
    // Only the three account kinds need a subselect, since a copy row holds the id of the album,
    // folder or blog list and not of the account. For other types accountCopies stays empty, and
    // nodeId itself is compared with that id.
    switch (albumType) {
    case PvPhotoAlbumType::PhotoAccount:
        accountCopies = QStringLiteral("select w.PQZJWP_PQZJP_ID from PV_QZJ_WEB_PHOTO w join PV_QZJ_WEB_PHOTO_ALBUM a on "
                                       "w.PQZJWP_ALBUM_ID = a.PQZJWPAB_ID where a.PQZJWPAB_PQZJWPA_ID = ? and w.PQZJWP_UPLOAD_METHOD = ?");
        break;
    case PvPhotoAlbumType::FTPAccount:
        accountCopies = QStringLiteral("select w.PQZJWP_PQZJP_ID from PV_QZJ_WEB_PHOTO w join PV_QZJ_FTP_DIR d on "
                                       "w.PQZJWP_ALBUM_ID = d.PQZJFD_ID where d.PQZJFD_PQZJF_ID = ? and w.PQZJWP_UPLOAD_METHOD = ?");
        break;
    case PvPhotoAlbumType::BlogAccount:
        accountCopies = QStringLiteral("select w.PQZJWP_PQZJP_ID from PV_QZJ_WEB_PHOTO w join PV_QZJ_BLOG_LIST l on "
                                       "w.PQZJWP_ALBUM_ID = l.PQZJBL_ID where l.PQZJBL_PQZJBA_ID = ? and w.PQZJWP_UPLOAD_METHOD = ?");
        break;
    default: break;
    }
    if (!accountCopies.isEmpty()) {
        // An account shows each photo once, whatever number of its albums hold a copy.
        fillPhotoList(list,
                      QStringLiteral("select ") + kPhotoColumns
                          + QStringLiteral(", cast(null as bigint), cast(null as bigint), cast(%1 as integer)").arg(method) + kTail
                          + QStringLiteral(" from PV_QZJ_PHOTO p") + kFileTypes + QStringLiteral("where p.PQZJP_ID in (") + accountCopies
                          + QLatin1Char(')'),
                      {nodeId, method});
    } else {
        // These rows carry the copy's own id, album and method, which lets DeleteWebPhotoLink find
        // the row of one particular copy.
        fillPhotoList(list,
                      QStringLiteral("select ") + kPhotoColumns
                          + QStringLiteral(", cast(w.PQZJWP_ID as bigint), cast(w.PQZJWP_ALBUM_ID as bigint), "
                                           "cast(w.PQZJWP_UPLOAD_METHOD as integer)")
                          + kTail + QStringLiteral(" from PV_QZJ_WEB_PHOTO w join PV_QZJ_PHOTO p on w.PQZJWP_PQZJP_ID = p.PQZJP_ID")
                          + kFileTypes + QStringLiteral("where w.PQZJWP_ALBUM_ID = ? and w.PQZJWP_UPLOAD_METHOD = ?"),
                      {nodeId, method});
    }
    showPhotoList(list);
}

void TdmPhotoAlbum::SelectPhoto(std::int64_t photoId)
{
    if (!PhotoAlbumTable->isEmpty())
        cdsPhotoAlbum->locate(QStringLiteral("PQZJP_ID"), DataValue(qint64(photoId)));
}

// Adds a row for the photo or refreshes the one it has.
void TdmPhotoAlbum::AddPhotoRow(pv::DataCursor& list, const TPvQjPhotoInfoRec& photo)
{
    // The row belongs in the list only while the photo's album is the focused group. With group 5
    // focused, a photo for album 8 changes nothing here.
    if (cdsPhotoGroup->isEmpty() || cdsPhotoGroup->asInteger(QStringLiteral("PQZJPG_ID")) != photo.AlbumId)
        return;
    const pv::HourglassCursor hourglass;
    ControlsDisabled disabled(list);
    revertingOnError(list, [&] {
        // Day and time of day go into separate fields. Both are taken once, so a new row gets the
        // same stamp for created and modified.
        const double today = pv::Today();
        const double now = pv::TimeOf(pv::Now());
        if (list.locate(QStringLiteral("PQZJP_ID"), DataValue(qint64(photo.Id)))) {
            list.edit();
        } else {
            list.append();
            // Set only on a new row. A photo already in the list keeps its file types and its
            // creation stamp.
            list.setValue(QStringLiteral("PQZJP_ID"), qint64(photo.Id));
            list.setValue(QStringLiteral("PQZJP_PQZJFT_ID"), qint64(photo.FileTypeId));
            list.setValue(QStringLiteral("PQZJP_TBNL_PQZJFT_ID"), qint64(photo.ThumbnailFileTypeId));
            list.setValue(QStringLiteral("PQZJP_DATE_CREATED"), today);
            list.setValue(QStringLiteral("PQZJP_TIME_CREATED"), now);
        }
        list.setValue(QStringLiteral("PQZJP_NAME"), photo.Name);
        list.setValue(QStringLiteral("PQZJP_DESCRIPTION"), photo.Description);
        list.setValue(QStringLiteral("PQZJP_COMMENT"), photo.Description);
        list.setValue(QStringLiteral("PQZJP_PQZJL_ID"), orNull(photo.LocationId));
        list.setValue(QStringLiteral("PQZJP_DATE_TAKEN"), dayOrNull(photo.DateTaken));
        list.setValue(QStringLiteral("PQZJP_IMAGE_LINK"), photo.ImageLink);
        list.setValue(QStringLiteral("PQZJP_IMAGE_TYPE"), int(photo.ImageType));
        list.setValue(QStringLiteral("PQZJP_GUID"), photo.Guid);
        list.setValue(QStringLiteral("PQZJP_HASH"), photo.Hash);
        list.setValue(QStringLiteral("PQZJP_LICENSE"), int(photo.License));
        list.setValue(QStringLiteral("PQZJP_TAGS"), QString());
        list.setValue(QStringLiteral("PQZJFT_FILE_EXT"), photo.FileExt);
        list.setValue(QStringLiteral("ThumbnailExt"), photo.ThumbnailExt);
        list.setValue(QStringLiteral("PQZJWP_ALBUM_ID"), 1);
        list.setValue(QStringLiteral("PQZJWP_UPLOAD_METHOD"), 1);
        list.setValue(QStringLiteral("PQZJP_DATE_MODIFIED"), today);
        list.setValue(QStringLiteral("PQZJP_TIME_MODIFIED"), now);
        // Loaded rows carry the same mark, so the new row gets the same treatment from the list's
        // filter.
        list.setValue(QStringLiteral("WantToShow"), QStringLiteral("Y"));
        list.post();
    });
}

namespace {

// Edits the current row of the list, so the caller must have moved to the photo first. A location
// or date of 0 is stored as null.
void setProperties(pv::DataCursor& list, const QString& name, std::int64_t locationId, std::uint8_t license, double dateTaken,
                   const QString& comment, const QString& description)
{
    list.edit();
    list.setValue(QStringLiteral("PQZJP_NAME"), name);
    list.setValue(QStringLiteral("PQZJP_DESCRIPTION"), description);
    list.setValue(QStringLiteral("PQZJP_COMMENT"), comment);
    list.setValue(QStringLiteral("PQZJP_PQZJL_ID"), orNull(locationId));
    list.setValue(QStringLiteral("PQZJP_DATE_TAKEN"), dayOrNull(dateTaken));
    list.setValue(QStringLiteral("PQZJP_LICENSE"), int(license));
    list.post();
}

} // namespace

void TdmPhotoAlbum::SavePhotoProperties(pv::DataCursor& list, const QString& name, const TPvLkTagInfoArray& tags, std::int64_t photoId,
                                        std::int64_t locationId, std::uint8_t license, double dateTaken, const QString& comment,
                                        const QString& description)
{
    // The row shows what the store kept: a refused save leaves it as it was.
    revertingOnError(list, [&] {
        // The row is changed before the store is asked, and only if the list stands on this photo;
        // otherwise just the store is updated here.
        if (!list.isEmpty() && list.asInteger(QStringLiteral("PQZJP_ID")) == photoId)
            setProperties(list, name, locationId, license, dateTaken, comment, description);
        TPvQjPhotoInfoRec photo;
        photo.Id = photoId;
        photo.Name = name;
        photo.Description = description;
        photo.Comment = comment;
        photo.LocationId = locationId;
        photo.DateTaken = dateTaken;
        photo.License = license;
        photo.Tags = tags;
        TPvQjExecResultRec result;
        bool existed = false;
        RequirePhotoStore().AddPhoto(0, photo, result, 1, existed);
        // Checked inside the lambda, so that an error from the store is raised while
        // revertingOnError can still undo the row.
        check(result);
    });
    // A list with a table of its own leaves the main list out of date, so the photo's row there is
    // changed as well. When both share one table, the edit above has already done it. This comes
    // after the store's check, so a refused save does not reach the main list.
    if (&list.table() != PhotoAlbumTable.get() && cdsPhotoAlbum->locate(QStringLiteral("PQZJP_ID"), DataValue(qint64(photoId))))
        setProperties(*cdsPhotoAlbum, name, locationId, license, dateTaken, comment, description);
}

void TdmPhotoAlbum::SetPhotoTag(std::int64_t photoId, const QString& tag, bool flag)
{
    TPvQjExecResultRec result;
    RequirePhotoStore().SetPhotoTag(photoId, tag, flag, result);
    check(result);
}

void TdmPhotoAlbum::SetPhotoTags(const QList<std::int64_t>& photoIds, const QString& tag, bool flag)
{
    // Returns before asking for the store, so an empty selection does nothing even when there is
    // no store.
    if (photoIds.isEmpty())
        return;
    TPvQjExecResultRec result;
    RequirePhotoStore().SetPhotoTags(photoIds, tag, flag, result);
    check(result);
}

// Without a store the title simply stays empty, unlike the methods that use RequirePhotoStore.
void TdmPhotoAlbum::GetPhotoTitle(std::int64_t photoId, QString& title)
{
    title.clear();
    IPvQjDBTaskPhoto* store = GetPhotoStore();
    if (!store)
        return;
    TPvQjExecResultRec result;
    store->GetPhotoTitle(photoId, title, result);
    check(result);
}

// fileName is cleared first, then handed to the store by reference. The store's answer is returned
// only after its result has been checked.
bool TdmPhotoAlbum::ExtractPhotoFile(std::int64_t photoId, QString& fileName)
{
    fileName.clear();
    TPvQjExecResultRec result;
    const bool done = RequirePhotoStore().ExtractPhotoToFile(photoId, fileName, result);
    check(result);
    return done;
}

// Counts the copies of all upload methods together, as the query has no condition on the method.
int TdmPhotoAlbum::CountWebCopies(std::int64_t photoId)
{
    const QList<QVariantList> rows = requireDatabase().Select(
        QStringLiteral("select count(PQZJWP_ID) from PV_QZJ_WEB_PHOTO where PQZJWP_PQZJP_ID = ?"), {qlonglong(photoId)});
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

// Removes the photo's data first and then brings the list into line, so an exception from the
// first step leaves the rows in place.
void TdmPhotoAlbum::DeleteLocalPhoto(pv::DataCursor& list, std::int64_t photoId, bool keepWebCopies)
{
    ControlsDisabled disabled(list);
    // Keeping copies makes sense only if there are some: with keepWebCopies set but a count of 0,
    // the photo is deleted completely.
    const bool keep = keepWebCopies && CountWebCopies(photoId) > 0;
    RemovePhotoData(photoId, keep);
    // A target's list keeps the photo's rows (one per copy), shown with the link mark.
    const bool markOnly = keep && &list.table() == PhotoAlbumTable.get() && !m_localList;
    const int idField = list.fieldIndex(QStringLiteral("PQZJP_ID"));
    // All the rows are walked because a target's list can hold the same photo once per copy.
    // gotoRow is needed since edit and deleteRecord act on the current row.
    for (pv::RowId row : list.viewRows()) {
        if (list.table().value(row, idField).toInt() != photoId || !list.gotoRow(row))
            continue;
        if (markOnly) {
            list.edit();
            list.setValue(QStringLiteral("PQZJP_IMAGE_TYPE"), PvPhotoImageType::WebCopyInList);
            list.post();
        } else {
            list.deleteRecord();
        }
    }
}

// Chooses among three ways to remove the data: the store clears the original, the row stays
// without its original for the sake of its web copies, or the row is deleted.
void TdmPhotoAlbum::RemovePhotoData(std::int64_t photoId, bool keepWebCopies)
{
    const QList<QVariantList> origin =
        requireDatabase().Select(QStringLiteral("select PQZJP_ORIGIN from PV_QZJ_PHOTO where PQZJP_ID = ?"), {qlonglong(photoId)});
    // A photo that has no row counts as kind 0 and takes the branch below that writes to the
    // database directly.
    const int kind = origin.isEmpty() ? 0 : origin.first().value(0).toInt();
    if (kind == 1 || kind == 2) {
        // Other stores keep the photo: only its bytes go.
        TPvQjExecResultRec result;
        RequirePhotoStore().ClearOriginal(photoId, 1, result);
        check(result);
    } else {
        writeAndCommit([&](TdmQessikDB& db) {
            // The typed but valueless QVariant binds a null, so the original's bytes go while the
            // row stays, marked WebOnly, for its web copies to refer to.
            if (keepWebCopies)
                db.Execute(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGINAL = ?, PQZJP_IMAGE_TYPE = ? where PQZJP_ID = ?"),
                           {QVariant(QMetaType::fromType<QByteArray>()), PvPhotoImageType::WebOnly, qlonglong(photoId)});
            else
                db.Execute(QStringLiteral("delete from PV_QZJ_PHOTO where PQZJP_ID = ?"), {qlonglong(photoId)});
        });
    }
    // Runs last and for all three ways, even when the photo's row itself stays.
    photoGone(photoId);
}

// Tells the link manager by id and kind together, as the id alone does not say that a photo is
// meant.
void TdmPhotoAlbum::photoGone(std::int64_t photoId)
{
    ResourceLinkManager()->RefereeDeleted(photoId, kPhotoReferee);
}

void TdmPhotoAlbum::DeleteWebPhotoLink(pv::DataCursor& list, std::int64_t photoId, std::int64_t albumId)
{
    writeAndCommit([&](TdmQessikDB& db) {
        db.Execute(QStringLiteral("delete from PV_QZJ_WEB_PHOTO where PQZJWP_PQZJP_ID = ? and PQZJWP_ALBUM_ID = ?"),
                   {qlonglong(photoId), qlonglong(albumId)});
    });
    // Both fields are needed, because a list can show one photo several times. With photo 12 in
    // albums 3 and 5, removing it from 3 must leave the row for 5.
    if (list.locate(QStringLiteral("PQZJP_ID;PQZJWP_ALBUM_ID"), {DataValue(qint64(photoId)), DataValue(qint64(albumId))}))
        list.deleteRecord();
}

// No store, a failed read or a photo without a match all give an empty array; no failure is passed
// to check, unlike in most calls around it.
QByteArray TdmPhotoAlbum::GetThumbnail(std::int64_t photoId)
{
    IPvQjDBTaskPhoto* store = GetPhotoStore();
    if (!store)
        return {};
    TPvQjExecResultRec result;
    const QList<TPvQjPhotoThumbnailRec> found = store->GetThumbnails({photoId}, result);
    if (result.Failed)
        return {};
    // The answer is matched by photo id rather than taken by place.
    for (const TPvQjPhotoThumbnailRec& t : found)
        if (t.PhotoId == photoId)
            return t.Thumbnail;
    return {};
}

// Maps a node type to the number kept with each copy: 0 for photo services, 1 for FTP and 2 for
// blogs. The first two tests cover ranges, so they depend on the order of the constants; a new
// type placed inside a range would silently take that range's method.
int TdmPhotoAlbum::GetUploadMethod(int albumType)
{
    if (albumType >= PvPhotoAlbumType::PhotoAccount && albumType <= PvPhotoAlbumType::WebGroup)
        return 0;
    if (albumType >= PvPhotoAlbumType::FTPAccount && albumType <= PvPhotoAlbumType::FTPFolder)
        return 1;
    if (albumType == PvPhotoAlbumType::BlogAccount || albumType == PvPhotoAlbumType::BlogList)
        return 2;
    throw pv::Exception(QStringLiteral("GetUploadMethod: Unknown album type!"));
}

// The album id alone is not enough, because an FTP folder or blog list may have the same number as
// a web album; the method tells them apart. An unknown type throws after url has been cleared.
void TdmPhotoAlbum::GetPhotoUrl(std::int64_t photoId, std::int64_t albumId, int albumType, QString& url)
{
    url.clear();
    const int method = GetUploadMethod(albumType);
    url = firstUrl(QStringLiteral("select PQZJWP_PHOTO_URL from PV_QZJ_WEB_PHOTO where PQZJWP_PQZJP_ID = ? and PQZJWP_ALBUM_ID = ? "
                                  "and PQZJWP_UPLOAD_METHOD = ?"),
                   {qlonglong(photoId), qlonglong(albumId), method});
}

// Reaches the account through the web album that holds the copy. Method 0 keeps out FTP and blog
// copies whose folder or list id equals one of those album ids. If several albums of the account
// hold the photo, one address is returned.
void TdmPhotoAlbum::GetPhotoUrlByPhotoAccount(std::int64_t photoId, int accountId, QString& url)
{
    url = firstUrl(QStringLiteral("select PQZJWP_PHOTO_URL from PV_QZJ_WEB_PHOTO inner join PV_QZJ_WEB_PHOTO_ALBUM on PQZJWP_ALBUM_ID = "
                                  "PQZJWPAB_ID inner join PV_QZJ_WEB_PHOTO_ACC on PQZJWPAB_PQZJWPA_ID = PQZJWPA_ID where PQZJWP_PQZJP_ID = ? "
                                  "and PQZJWPA_ID = ? and PQZJWP_UPLOAD_METHOD = 0"),
                   {qlonglong(photoId), accountId});
}

// The same search through blog lists: here PQZJWP_ALBUM_ID is matched with a blog list's id, which
// is right only for copies of method 2.
void TdmPhotoAlbum::GetPhotoUrlByBlogAccount(std::int64_t photoId, int accountId, QString& url)
{
    url = firstUrl(QStringLiteral("select PQZJWP_PHOTO_URL from PV_QZJ_WEB_PHOTO inner join PV_QZJ_BLOG_LIST on PQZJWP_ALBUM_ID = PQZJBL_ID "
                                  "inner join PV_QZJ_BLOG_ACCOUNT on PQZJBL_PQZJBA_ID = PQZJBA_ID where PQZJWP_PQZJP_ID = ? and PQZJBA_ID = ? "
                                  "and PQZJWP_UPLOAD_METHOD = 2"),
                   {qlonglong(photoId), accountId});
}

// The same search through FTP folders, where method 1 makes PQZJWP_ALBUM_ID a folder's id.
void TdmPhotoAlbum::GetPhotoUrlByFTPAccount(std::int64_t photoId, int accountId, QString& url)
{
    url = firstUrl(QStringLiteral("select PQZJWP_PHOTO_URL from PV_QZJ_WEB_PHOTO inner join PV_QZJ_FTP_DIR on PQZJWP_ALBUM_ID = PQZJFD_ID "
                                  "inner join PV_QZJ_FTP on PQZJFD_PQZJF_ID = PQZJF_ID where PQZJWP_PQZJP_ID = ? and PQZJF_ID = ? "
                                  "and PQZJWP_UPLOAD_METHOD = 1"),
                   {qlonglong(photoId), accountId});
}

namespace {

// Puts the grid's list state back however the picker's list was filled.
struct ListStateKept {
    // Keeps a reference to each variable and a copy of its value, so it must be created before the
    // list is opened.
    ListStateKept(bool& local, int& album, int& node, int& type)
        : l(local), a(album), n(node), t(type), local0(local), album0(album), node0(node), type0(type)
    {
    }
    // Writes the four values back at the end of the scope, also when opening the list throws.
    ~ListStateKept()
    {
        l = local0;
        a = album0;
        n = node0;
        t = type0;
    }
    bool& l;
    int& a;
    int& n;
    int& t;
    bool local0;
    int album0;
    int node0;
    int type0;
};

} // namespace

// OpenTagPhotoList sets m_localList and m_listAlbum for the list it fills. Without the restore, a
// picker opened over a target's grid would leave m_localList true, and DeleteLocalPhoto would then
// remove rows from the grid that it should only mark.
void TdmPhotoAlbum::OpenPickerTagPhotoList(pv::DataCursor& list, const QString& tagName, int tagType)
{
    const ListStateKept kept(m_localList, m_listAlbum, m_targetNode, m_targetType);
    OpenTagPhotoList(list, tagName, tagType);
}

void TdmPhotoAlbum::OpenPickerTargetPhotoList(pv::DataCursor& list, int nodeId, int albumType)
{
    // OpenTargetPhotoList changes all four values. The object needs a name: an unnamed one would
    // be destroyed at once and would restore the state before the list is opened.
    const ListStateKept kept(m_localList, m_listAlbum, m_targetNode, m_targetType);
    OpenTargetPhotoList(list, nodeId, albumType);
}
