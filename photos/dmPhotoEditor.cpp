/*
 * Loads one photo's row into an in-memory table, keeps the ids the window steps through, and finds
 * the picture's bytes in the store or a linked file. The row and the list are separate state:
 * Move, Forget and SetPhotoList change only m_ids and m_position, so a caller passes the resulting
 * id to OpenPhoto to see that photo's row. The static methods touch neither. Without an open
 * journal the queries are skipped and the results are empty, false or the photo alone.
 */
#include "photos/dmPhotoEditor.h"

#include "core/db/dmQessikDB.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoAlbumSupport.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"

#include <QFile>
#include <QVariant>

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

namespace {

const QString kPhotoEditorIdField = QStringLiteral("PQZJP_ID");

// The columns stand in the order of OpenPhoto's select, because rows are appended by position and
// not by name. A column added here needs the same place in that select, and one put before
// PQZJP_COMMENT also shifts the indexes 1 to 3 that OpenPhoto treats as text.
std::vector<DataField> photoEditorFields()
{
    return {
        {QStringLiteral("PQZJP_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_NAME"), FieldType::WideString, 254},
        {QStringLiteral("PQZJP_DESCRIPTION"), FieldType::WideString, 100},
        {QStringLiteral("PQZJP_COMMENT"), FieldType::WideMemo},
        {QStringLiteral("PQZJP_THUMBNAIL"), FieldType::Blob},
        {QStringLiteral("PQZJP_PQZJL_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_PQZJFT_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJP_DATE_TAKEN"), FieldType::DateTime},
        {QStringLiteral("PQZJP_LICENSE"), FieldType::Integer},
        {QStringLiteral("PQZJP_DATE_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_TIME_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_DATE_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_TIME_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJP_IMAGE_TYPE"), FieldType::Integer},
    };
}

// Text columns come from the driver as bytes or padded text.
DataValue editorTextValue(const QVariant& value)
{
    return value.isNull() ? DataValue() : DataValue(photoalbum::textOf(value).trimmed());
}

IPvQjDBTaskPhoto* editorPhotoStore()
{
    return dmPhotoAlbum ? dmPhotoAlbum->GetPhotoStore() : nullptr;
}

} // namespace

// The cursor is built on PhotoTable, so PhotoTable has to stay declared before cdsPhoto in the
// class. The result of OpenPhoto is dropped: for an unknown id cdsPhoto is empty while CurrentId
// still returns that id.
TdmPhotoEditor::TdmPhotoEditor(std::int64_t photoId)
    : PhotoTable(pv::DataTable::create(photoEditorFields()))
    , cdsPhoto(std::make_unique<pv::DataCursor>(PhotoTable))
{
    m_ids = {photoId};
    OpenPhoto(photoId);
}

// Defined here, where DataCursor is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TdmPhotoEditor::~TdmPhotoEditor() = default;

bool TdmPhotoEditor::OpenPhoto(std::int64_t photoId)
{
    QList<QVariantList> rows;
    if (TdmQessikDB* db = photoalbum::openDatabase())
        rows = db->Select(QStringLiteral("select cast(PQZJP_ID as bigint), PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_COMMENT, PQZJP_THUMBNAIL, "
                                         "cast(PQZJP_PQZJL_ID as bigint), cast(PQZJP_PQZJFT_ID as bigint), PQZJP_DATE_TAKEN, PQZJP_LICENSE, "
                                         "PQZJP_DATE_CREATED, PQZJP_TIME_CREATED, PQZJP_DATE_MODIFIED, PQZJP_TIME_MODIFIED, "
                                         "PQZJP_IMAGE_TYPE from PV_QZJ_PHOTO where PQZJP_ID = ?"),
                          {qint64(photoId)});
    // The query has run by now, so a select that raises leaves the former row in place. When no
    // row was found the table is still emptied, and cdsPhoto doesn't go on showing the photo
    // before.
    pv::DataTable& table = *PhotoTable;
    table.beginUpdate();
    table.emptyTable();
    for (const QVariantList& row : rows) {
        std::vector<DataValue> values;
        values.reserve(size_t(row.size()));
        for (int i = 0; i < row.size(); ++i)
            values.push_back(i >= 1 && i <= 3 ? editorTextValue(row.at(i)) : DataValue::fromVariant(row.at(i)));
        table.appendRow(std::move(values));
    }
    table.endUpdate();
    cdsPhoto->first();
    return !rows.isEmpty();
}

bool TdmPhotoEditor::PhotoExists(std::int64_t photoId)
{
    TdmQessikDB* db = photoalbum::openDatabase();
    return db && !db->Select(QStringLiteral("select 1 from PV_QZJ_PHOTO where PQZJP_ID = ?"), {qint64(photoId)}).isEmpty();
}

QList<std::int64_t> TdmPhotoEditor::PhotoListFor(std::int64_t photoId)
{
    // The grid's list as it shows it (same filter and order), read through a cursor of our own so
    // the grid's focus stays where it is.
    if (dmPhotoAlbum && dmPhotoAlbum->cdsPhotoAlbum) {
        pv::DataCursor view(*dmPhotoAlbum->cdsPhotoAlbum, false);
        QList<std::int64_t> ids;
        bool holds = false;
        for (view.first(); !view.eof(); view.next()) {
            const std::int64_t id = view.asInteger(kPhotoEditorIdField);
            if (ids.contains(id))
                continue; // a photo listed under two web copies
            ids << id;
            holds = holds || id == photoId;
        }
        // A filter in the grid can hide the photo; its list is then no use for stepping, and the
        // album is tried.
        if (holds)
            return ids;
    }
    if (TdmQessikDB* db = photoalbum::openDatabase()) {
        // When the photo is in several albums, the one with the lowest id counts as the first.
        const QList<QVariantList> album = db->Select(
            QStringLiteral("select first 1 cast(PQZJPGM_PQZJPG_ID as integer) from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJP_ID = ? "
                           "order by PQZJPGM_PQZJPG_ID"),
            {qint64(photoId)});
        if (!album.isEmpty()) {
            const QList<QVariantList> rows = db->Select(
                QStringLiteral("select cast(p.PQZJP_ID as bigint) from PV_QZJ_PHOTO_GROUP_MEMBER m join PV_QZJ_PHOTO p on p.PQZJP_ID = "
                               "m.PQZJPGM_PQZJP_ID where m.PQZJPGM_PQZJPG_ID = ? order by p.PQZJP_DATE_CREATED desc, "
                               "p.PQZJP_TIME_CREATED desc, p.PQZJP_ID desc"),
                {album.first().value(0)});
            QList<std::int64_t> ids;
            for (const QVariantList& row : rows)
                ids << row.value(0).toLongLong();
            if (ids.contains(photoId))
                return ids;
        }
    }
    return {photoId};
}

void TdmPhotoEditor::SetPhotoList(const QList<std::int64_t>& ids, std::int64_t current)
{
    m_ids = ids;
    // The current photo has to be in the list for m_position to point at it. With ids 5, 6 and
    // current 9 the list becomes 9, 5, 6 and the position 0.
    if (!m_ids.contains(current))
        m_ids.prepend(current);
    m_position = int(m_ids.indexOf(current));
}

std::int64_t TdmPhotoEditor::Move(int direction)
{
    const int count = int(m_ids.size());
    if (count == 0)
        return 0;
    switch (direction) {
    case 0:
        m_position = m_position + 1 >= count ? 0 : m_position + 1;
        break;
    case 1:
        m_position = m_position <= 0 ? count - 1 : m_position - 1;
        break;
    case 2:
        m_position = 0;
        break;
    case 3:
        m_position = count - 1;
        break;
    default:
        break;
    }
    return m_ids.at(m_position);
}

void TdmPhotoEditor::Forget(std::int64_t photoId)
{
    const int at = int(m_ids.indexOf(photoId));
    if (at < 0)
        return;
    m_ids.removeAt(at);
    // Going back one keeps the current photo when an earlier one went, and stays in range when the
    // last one went. In 10, 20, 30 at position 2, forgetting 10 gives position 1, still 30;
    // forgetting 30 gives position 1, now 20. An emptied list ends at 0.
    if (at < m_position || m_position >= m_ids.size())
        m_position = std::max(0, m_position - 1);
}

QByteArray TdmPhotoEditor::ReadPicture(std::int64_t photoId, TPvJPhotoPictureSource& source)
{
    // Set first, so that each way out without bytes reports Missing.
    source = TPvJPhotoPictureSource::Missing;
    IPvQjDBTaskPhoto* store = editorPhotoStore();
    if (!store)
        return {};
    TPvQjExecResultRec result;
    QByteArray bytes;
    if (store->ReadPhotoImage(photoId, bytes, result) && !bytes.isEmpty()) {
        source = TPvJPhotoPictureSource::Stored;
        return bytes;
    }
    // Only linked: its file, when it is still where it was.
    QString fileName;
    result = {};
    if (store->ExtractPhotoToFile(photoId, fileName, result) && !fileName.isEmpty()) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            // An empty file counts as no picture, as empty stored bytes do above.
            if (!bytes.isEmpty()) {
                source = TPvJPhotoPictureSource::LinkedFile;
                return bytes;
            }
        }
    }
    return {};
}

QList<QPair<std::int64_t, QString>> TdmPhotoEditor::UsedLocations()
{
    QList<QPair<std::int64_t, QString>> out;
    TdmQessikDB* db = photoalbum::openDatabase();
    if (!db)
        return out;
    const QList<QVariantList> rows = db->Select(QStringLiteral(
        "select cast(PQZJLC_ID as bigint), PQZJLC_LOCATION from PV_QZJ_LOCATION where PQZJLC_USE = 'Y' order by PQZJLC_LOCATION"));
    for (const QVariantList& row : rows)
        out.append({row.value(0).toLongLong(), editorTextValue(row.value(1)).toString()});
    return out;
}
