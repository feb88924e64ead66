// The photo-service accounts of the photo data module, with their web albums and web groups.
#include "photos/dmPhotoAlbum.h"

#include "blog_accounts/dmBloggingDB.h"
#include "core/ui/HourglassCursor.h"
#include "photos/dmPhotoAlbumSupport.h"
#include "platform/data/DataCursor.h"

using pv::DataValue;
using namespace photoalbum;

namespace {

// The marker of an account's default web album on the service.
const QString kDefaultAlbumMarker = QStringLiteral("PV_LK_DEFAULT_ALBUM");

// Replaces the table's whole contents. Values go in by position, so the column order of a select
// must match the field order of its table. memoColumns holds zero-based column places whose values
// pass through memoValue; the rest are converted as they come. extra adds that many default values
// after the selected ones.
void fill(pv::DataTable& table, const QList<QVariantList>& rows, const QList<int>& memoColumns, int extra = 0)
{
    table.beginUpdate();
    table.emptyTable();
    table.reserve(int(rows.size()));
    for (const QVariantList& row : rows) {
        std::vector<DataValue> values;
        values.reserve(row.size() + extra);
        for (int i = 0; i < row.size(); ++i)
            values.push_back(memoColumns.contains(i) ? memoValue(row.at(i)) : DataValue::fromVariant(row.at(i)));
        for (int i = 0; i < extra; ++i)
            values.emplace_back();
        table.appendRow(std::move(values));
    }
    table.endUpdate();
}

// Blank text is stored as an empty value rather than as an empty string.
DataValue textOrNull(const QString& text)
{
    return text.isEmpty() ? DataValue() : DataValue(text);
}

// Deletes every row of the cursor whose field holds the id; each row is looked at once.
void removeRows(pv::DataCursor& list, const QString& field, int id)
{
    // Through the table: rows a filter hides go too.
    list.disableControls();
    // The field's position is looked up once, because the loop reads the table by position and not
    // by name.
    const int f = list.fieldIndex(field);
    for (pv::RowId row : list.table().rowIds())
        if (list.table().value(row, f).toInt() == id)
            list.table().deleteRow(row);
    list.enableControls();
}

// The filter stays on the cursor until another one replaces it. For account 7 and the album field
// the text becomes "PQZJWPAB_PQZJWPA_ID = 7".
void setAccountFilter(pv::DataCursor& list, const QString& field, int accountId)
{
    list.setFilter(QStringLiteral("%1 = %2").arg(field).arg(accountId));
    list.setFiltered(true);
}

} // namespace

// Each of the three loads asks for the database itself and refills its own table, so any of them
// can also be called alone.
void TdmPhotoAlbum::LoadWebAccountData()
{
    LoadPhotoAccounts();
    LoadWebAlbums();
    LoadWebGroups();
}

void TdmPhotoAlbum::LoadPhotoAccounts()
{
    // Without a database the list stays empty and fill still runs, so rows from an earlier load
    // disappear instead of lingering.
    QList<QVariantList> rows;
    if (TdmQessikDB* db = openDatabase())
        rows = db->Select(QStringLiteral(
            "select cast(PQZJWPA_ID as Integer) as PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_HOST_ID, PQZJWPA_USERID, "
            "PQZJWPA_USERNAME, PQZJWPA_PASSWORD, PQZJWPA_AUTH_METHOD, PQZJWPA_HOMEPAGE from PV_QZJ_WEB_PHOTO_ACC"));
    // Place 8, counted from zero, is PQZJWPA_HOMEPAGE. Adding or moving a column in the select
    // means changing this number too.
    fill(*PhotoServiceAccTable, rows, {8});
    // Order and position belong to each cursor, so both are set again after the refill.
    for (pv::DataCursor* list : {cdsPhotoServiceAcc.get(), cdsPhotoServiceAccClone.get()}) {
        list->setIndexFieldNames(QStringLiteral("PQZJWPA_NAME"));
        list->first();
    }
}

void TdmPhotoAlbum::LoadWebAlbums()
{
    QList<QVariantList> rows;
    if (TdmQessikDB* db = openDatabase())
        rows = db->Select(QStringLiteral(
            "select cast (PQZJWPAB_ID as Integer) as PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_DESCRIPTION, "
            "PQZJWPAB_PERMALINK, cast(PQZJWPAB_PQZJWPA_ID as Integer) as PQZJWPAB_PQZJWPA_ID from PV_QZJ_WEB_PHOTO_ALBUM"));
    for (QVariantList& row : rows) {
        // Place 1 is PQZJWPAB_ALBUM_ID. It is trimmed first, so padding around the stored marker
        // does not hide a default album.
        const bool isDefault = textOf(row.value(1)).trimmed() == kDefaultAlbumMarker;
        if (isDefault) {
            // Places 2 and 3 are the name and the description. The fixed texts replace whatever
            // the database holds, in memory only.
            row[2] = QStringLiteral(":: Default ::");
            row[3] = QStringLiteral("Default Album");
        }
        // The select gives six values, places 0 to 5, and the album type becomes the seventh. The
        // table therefore needs AlbumType as the field right after the account id.
        row << (isDefault ? PvPhotoAlbumType::DefaultWebAlbum : PvPhotoAlbumType::WebAlbum);
    }
    fill(*WebAlbumTable, rows, {3, 4});
    for (pv::DataCursor* list : {cdsWebAlbum.get(), cdsWebAlbumClone.get()}) {
        // Sorting by type first keeps default albums apart from the others; names decide the order
        // only within one type.
        list->setIndexFieldNames(QStringLiteral("AlbumType;PQZJWPAB_NAME"));
        list->first();
    }
}

void TdmPhotoAlbum::LoadWebGroups()
{
    QList<QVariantList> rows;
    if (TdmQessikDB* db = openDatabase())
        rows = db->Select(QStringLiteral(
            "select cast (PQZJWPG_ID as Integer) as PQZJWPG_ID, PQZJWPG_GROUP_ID, PQZJWPG_NAME, PQZJWPG_DESCRIPTION, "
            "cast(PQZJWPG_PQZJWPA_ID as Integer) as PQZJWPG_PQZJWPA_ID from PV_QZJ_WEB_PHOTO_GROUP"));
    fill(*WebGroupTable, rows, {3});
    cdsWebGroup->setIndexFieldNames(QStringLiteral("PQZJWPG_NAME"));
    cdsWebGroup->first();
}

// Changes only the list in memory; nothing is written to the database here. The id decides between
// an edit and a new row.
void TdmPhotoAlbum::SaveAccountRow(int serviceId, const QString& name, int id, int authMethod, const QString& homePage,
                                   const QString& password, const QString& userName, const QString& userId, const QString& token)
{
    const pv::HourglassCursor hourglass;
    pv::DataCursor& list = *cdsPhotoServiceAcc;
    if (list.locate(QStringLiteral("PQZJWPA_ID"), DataValue(id))) {
        list.edit();
    } else {
        list.append();
        // These three fields are set only on a new row. For an account already in the list, the
        // passed authMethod and homePage are not used.
        list.setValue(QStringLiteral("PQZJWPA_ID"), id);
        list.setValue(QStringLiteral("PQZJWPA_AUTH_METHOD"), authMethod);
        list.setValue(QStringLiteral("PQZJWPA_HOMEPAGE"), homePage);
    }
    list.setValue(QStringLiteral("PQZJWPA_NAME"), name);
    list.setValue(QStringLiteral("PQZJWPA_HOST_ID"), serviceId);
    list.setValue(QStringLiteral("PQZJWPA_TOKEN"), token);
    list.setValue(QStringLiteral("PQZJWPA_USERID"), userId);
    list.setValue(QStringLiteral("PQZJWPA_USERNAME"), textOrNull(userName));
    list.setValue(QStringLiteral("PQZJWPA_PASSWORD"), textOrNull(password));
    list.post();
}

// Adds or updates one album in the memory list, found by its local id. The server's album id and
// the owning account are set only when the row is new.
void TdmPhotoAlbum::SaveWebAlbumRow(const QString& serverAlbumId, const QString& name, int id, int accountId, const QString& permalink,
                                    const QString& description)
{
    const pv::HourglassCursor hourglass;
    pv::DataCursor& list = *cdsWebAlbum;
    const bool found = list.locate(QStringLiteral("PQZJWPAB_ID"), DataValue(id));
    if (found) {
        list.edit();
    } else {
        list.append();
        list.setValue(QStringLiteral("PQZJWPAB_ID"), id);
        list.setValue(QStringLiteral("PQZJWPAB_ALBUM_ID"), serverAlbumId);
        list.setValue(QStringLiteral("PQZJWPAB_PQZJWPA_ID"), accountId);
    }
    // The marker is read from the row, not from the argument, so this must follow the branch that
    // fills a new row. An existing default album saved with the name "Holiday" still shows "::
    // Default ::".
    const bool isDefault = list.asString(QStringLiteral("PQZJWPAB_ALBUM_ID")) == kDefaultAlbumMarker;
    list.setValue(QStringLiteral("PQZJWPAB_NAME"), isDefault ? QStringLiteral(":: Default ::") : name);
    list.setValue(QStringLiteral("PQZJWPAB_DESCRIPTION"), isDefault ? QStringLiteral("Default Album") : description);
    list.setValue(QStringLiteral("PQZJWPAB_PERMALINK"), permalink);
    list.setValue(QStringLiteral("AlbumType"), isDefault ? PvPhotoAlbumType::DefaultWebAlbum : PvPhotoAlbumType::WebAlbum);
    list.post();
}

// Works like SaveWebAlbumRow but without a default entry: the server id and account are fixed when
// the row is added, while the name and description change on each save.
void TdmPhotoAlbum::SaveWebGroupRow(const QString& serverGroupId, const QString& name, int id, int accountId, const QString& description)
{
    const pv::HourglassCursor hourglass;
    pv::DataCursor& list = *cdsWebGroup;
    if (list.locate(QStringLiteral("PQZJWPG_ID"), DataValue(id))) {
        list.edit();
    } else {
        list.append();
        list.setValue(QStringLiteral("PQZJWPG_ID"), id);
        list.setValue(QStringLiteral("PQZJWPG_GROUP_ID"), serverGroupId);
        list.setValue(QStringLiteral("PQZJWPG_PQZJWPA_ID"), accountId);
    }
    list.setValue(QStringLiteral("PQZJWPG_NAME"), name);
    list.setValue(QStringLiteral("PQZJWPG_DESCRIPTION"), description);
    list.post();
}

// Touches only the list in memory. DeletePhotoAccount calls it after the database delete.
void TdmPhotoAlbum::RemoveAccountWebAlbums(int accountId)
{
    removeRows(*cdsWebAlbum, QStringLiteral("PQZJWPAB_PQZJWPA_ID"), accountId);
}

void TdmPhotoAlbum::RemoveAccountWebGroups(int accountId)
{
    removeRows(*cdsWebGroup, QStringLiteral("PQZJWPG_PQZJWPA_ID"), accountId);
}

// Narrows cdsWebAlbum alone. GetWebAlbumName reads through cdsWebAlbumClone, so it can still name
// albums of other accounts.
void TdmPhotoAlbum::FilterWebAlbumsByAccount(int accountId)
{
    setAccountFilter(*cdsWebAlbum, QStringLiteral("PQZJWPAB_PQZJWPA_ID"), accountId);
}

void TdmPhotoAlbum::FilterWebGroupsByAccount(int accountId)
{
    setAccountFilter(*cdsWebGroup, QStringLiteral("PQZJWPG_PQZJWPA_ID"), accountId);
}

// The result of the search is dropped, so a caller is not told when the id is missing.
void TdmPhotoAlbum::LocatePhotoAccount(int id)
{
    cdsPhotoServiceAcc->locate(QStringLiteral("PQZJWPA_ID"), DataValue(id));
}

QString TdmPhotoAlbum::GetFocusedAccountName() const
{
    return cdsPhotoServiceAcc->isEmpty() ? QString() : cdsPhotoServiceAcc->asString(QStringLiteral("PQZJWPA_NAME"));
}

// Searches through the clone, so the account focused in cdsPhotoServiceAcc does not move. The user
// name matches whatever its case: "Ann" finds "ann". When nothing matches, id is 0 and name is
// empty.
bool TdmPhotoAlbum::FindPhotoAccount(int serviceId, const QString& userName, int& id, QString& name)
{
    id = 0;
    name.clear();
    pv::LocateOptions options;
    options.caseInsensitive = true;
    pv::DataCursor& accounts = *cdsPhotoServiceAccClone;
    if (!accounts.locate(QStringLiteral("PQZJWPA_HOST_ID;PQZJWPA_USERNAME"), {DataValue(serviceId), DataValue(userName)}, options))
        return false;
    id = int(accounts.asInteger(QStringLiteral("PQZJWPA_ID")));
    name = accounts.asString(QStringLiteral("PQZJWPA_NAME"));
    return true;
}

void TdmPhotoAlbum::DeletePhotoAccount(int id)
{
    // The database goes first: an exception here leaves the lists in memory as they were.
    writeAndCommit([&](TdmQessikDB& db) { db.Execute(QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"), {id}); });
    // deleteRecord acts on the current row, so it may run only when locate has really moved to
    // this id; otherwise another account's row would go.
    if (cdsPhotoServiceAcc->locate(QStringLiteral("PQZJWPA_ID"), DataValue(id)))
        cdsPhotoServiceAcc->deleteRecord();
    // The database took the account's albums and groups with it.
    RemoveAccountWebAlbums(id);
    RemoveAccountWebGroups(id);
    // It also cleared blog lists' storage settings that named those albums.
    if (dmBloggingDB)
        dmBloggingDB->LoadBlogLists();
}

void TdmPhotoAlbum::GetWebAlbumName(int id, QString& name)
{
    // A lookup by id through the clone, which leaves the position of cdsWebAlbum alone.
    name = cdsWebAlbumClone->lookup(QStringLiteral("PQZJWPAB_ID"), {DataValue(id)}, QStringLiteral("PQZJWPAB_NAME")).toString();
}
