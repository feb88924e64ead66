/*
 * Keeps the location list in an in-memory table and in PV_QZJ_LOCATION, and carries changes
 * between the two. LoadLocations fills the table from the database. SaveLocation changes the
 * caller's list first and then has WriteLocation store that row, taking the list back to a save
 * point when the row is not stored. DeleteLocation works the other way round, database first and
 * list second. The statements written here end in a commit, or in a rollback when something
 * throws, so callers must not expect them to join a larger transaction.
 */
#include "photos/dmLocation.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QDate>
#include <QTime>

TdmLocation* dmLocation = nullptr;

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

const QString kId = QStringLiteral("PQZJLC_ID");
const QString kLocation = QStringLiteral("PQZJLC_LOCATION");
const QString kUse = QStringLiteral("PQZJLC_USE");
const QString kDateCreated = QStringLiteral("PQZJLC_DATE_CREATED");
const QString kTimeCreated = QStringLiteral("PQZJLC_TIME_CREATED");
const QString kDateModified = QStringLiteral("PQZJLC_DATE_MODIFIED");
const QString kTimeModified = QStringLiteral("PQZJLC_TIME_MODIFIED");
constexpr int kLocationWidth = 50;
// The database's code for a value a unique or primary key already holds.
constexpr std::int64_t kUniqueViolation = -803;

// LoadLocations appends its rows by position, so the order here, the columns of its select and the
// values in its appendRow call must change together.
std::vector<DataField> locationFields()
{
    return {DataField(kId, FieldType::LargeInt),
            DataField(kLocation, FieldType::WideString, kLocationWidth, true),
            DataField(kUse, FieldType::Boolean),
            DataField(kDateCreated, FieldType::DateTime),
            DataField(kTimeCreated, FieldType::DateTime),
            DataField(kDateModified, FieldType::DateTime),
            DataField(kTimeModified, FieldType::DateTime)};
}

// A null column stays a null value instead of turning into a date number, which lets dateParam
// hand it back to the database as null.
DataValue dateValue(const QVariant& v)
{
    return v.isNull() ? DataValue() : DataValue(pv::fromQDate(v.toDate()));
}

DataValue timeValue(const QVariant& v)
{
    return v.isNull() ? DataValue() : DataValue(pv::fromQTime(v.toTime()));
}

// The null variant still carries the QDate type, so the statement gets a typed parameter even when
// the field has no value.
QVariant dateParam(const pv::DataCursor& c, const QString& field)
{
    return c.isNull(field) ? QVariant(QMetaType::fromType<QDate>()) : QVariant(pv::toQDate(c.asDateTime(field)));
}

QVariant timeParam(const pv::DataCursor& c, const QString& field)
{
    return c.isNull(field) ? QVariant(QMetaType::fromType<QTime>()) : QVariant(pv::toQTime(c.asDateTime(field)));
}

// The column holds text, not a boolean. LoadLocations reads it back by comparing with "Y", so both
// places must agree on the letter.
QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

TdmLocation::TdmLocation()
{
    LocationTable = pv::DataTable::create(locationFields());
    cdsLocation = std::make_unique<pv::DataCursor>(LocationTable);
    cdsLocationClone = std::make_unique<pv::DataCursor>(*cdsLocation, true);
}

// Defined here because the header only forward-declares DataCursor, and unique_ptr needs the
// complete type to delete it.
TdmLocation::~TdmLocation() = default;

// A Database set on the object wins over the session's dmQessikDB. The test is for a null pointer,
// not for a live connection, which LoadLocations checks for itself.
TdmQessikDB& TdmLocation::db() const
{
    TdmQessikDB* db = Database ? Database : dmQessikDB;
    if (!db)
        throw pv::Exception(QStringLiteral("No database is open."));
    return *db;
}

// Without a connected database the rows stay empty and the list is simply emptied, with no
// exception. The select finishes before the table is touched, so a failing read leaves the
// previous list in place.
void TdmLocation::LoadLocations()
{
    TdmQessikDB* source = Database ? Database : dmQessikDB;
    QList<QVariantList> rows;
    if (source && source->isConnected()) {
        try {
            rows = source->Select(QStringLiteral("select cast(PQZJLC_ID as Integer) as PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE, "
                                                 "PQZJLC_DATE_CREATED, PQZJLC_TIME_CREATED, PQZJLC_DATE_MODIFIED, PQZJLC_TIME_MODIFIED "
                                                 "from PV_QZJ_LOCATION"));
            source->Commit();
        } catch (...) {
            source->Rollback();
            throw;
        }
    }
    cdsLocation->disableControls();
    // The destructor turns the controls on again on every way out, including an exception while
    // the rows are appended.
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsLocation};
    LocationTable->beginUpdate();
    LocationTable->emptyTable();
    // The flag is trimmed before the comparison, so a value padded with blanks such as "Y  " still
    // counts as set. A null or another text gives false.
    for (const QVariantList& r : std::as_const(rows))
        LocationTable->appendRow({DataValue(r.value(0).toLongLong()), DataValue(r.value(1).toString()),
                                  DataValue(r.value(2).toString().trimmed() == QLatin1String("Y")), dateValue(r.value(3)),
                                  timeValue(r.value(4)), dateValue(r.value(5)), timeValue(r.value(6))});
    // Loaded rows are not edits: merging them keeps them from counting as pending changes that a
    // later revert could take back.
    LocationTable->mergeChangeLog();
    LocationTable->endUpdate();
    cdsLocation->first();
    cdsLocationClone->first();
}

// The commit after a plain read closes the transaction the select ran in. The answer 0 for "none"
// fits SaveLocation, where id 0 likewise means that there is no row yet.
std::int64_t TdmLocation::FindLocationId(const QString& Text)
{
    TdmQessikDB& d = db();
    QList<QVariantList> rows;
    try {
        rows = d.Select(QStringLiteral("select cast(PQZJLC_ID as Integer) as PQZJLC_ID from PV_QZJ_LOCATION "
                                       "where PQZJLC_LOCATION = ?"),
                        {Text});
        d.Commit();
    } catch (...) {
        d.Rollback();
        throw;
    }
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

bool TdmLocation::LocationExists(const QString& Text)
{
    return FindLocationId(Text) != 0;
}

// For id 0 and a new text, a fresh id is drawn, the row is appended and posted, and WriteLocation
// inserts it; the fresh id is the result. If the text is already stored, WriteLocation gives
// false, the appended row is reverted and the result is 0. An exception also reverts the list but
// is passed on to the caller.
std::int64_t TdmLocation::SaveLocation(pv::DataCursor& List, const QString& Text, std::int64_t Id, bool Use)
{
    const bool isNew = Id == 0;
    // Both branches come before the save point: a failing id request or an unknown id throws while
    // the list is still unchanged. The locate also puts the cursor on the row that edit() will
    // change.
    if (isNew)
        Id = db().GetNewId(QStringLiteral("PV_GET_PQZJLC_ID"), QStringLiteral("PQZJLC_ID")).toLongLong();
    else if (!List.locate(kId, DataValue(static_cast<qint64>(Id))))
        throw pv::Exception(QStringLiteral("The location %1 is not in the list.").arg(Id));
    // The list goes back to this point when the database refuses the row, so both keep one story.
    const int savePoint = List.savePoint();
    // The clock is read once, so a new row gets equal created and modified stamps.
    const double today = pv::Today();
    const double now = pv::TimeOf(pv::Now());
    if (isNew) {
        List.append();
        List.setValue(kId, DataValue(static_cast<qint64>(Id)));
        List.setValue(kDateCreated, DataValue(today));
        List.setValue(kTimeCreated, DataValue(now));
    } else {
        List.edit();
    }
    try {
        List.setValue(kDateModified, DataValue(today));
        List.setValue(kTimeModified, DataValue(now));
        List.setValue(kLocation, DataValue(Text));
        List.setValue(kUse, DataValue(Use));
        List.post();
    } catch (...) {
        // A row that could not be posted is still being edited; cancel drops it, and there is no
        // posted change to revert.
        List.cancel();
        throw;
    }
    bool written = false;
    try {
        written = WriteLocation(List, isNew, Id);
    } catch (...) {
        List.revertToSavePoint(savePoint);
        throw;
    }
    if (!written) {
        List.revertToSavePoint(savePoint);
        return 0;
    }
    // Merging makes the change final in the list, so it has to wait until the database has
    // committed. After it the save point is no longer a way back.
    List.table().mergeChangeLog();
    // Leaves the caller's cursor on the saved row.
    List.locate(kId, DataValue(static_cast<qint64>(Id)));
    return Id;
}

// The values are read from the list's row, so changes must be posted before the call. The row is
// looked up by id because this method can also be called on its own, with the cursor standing
// elsewhere.
bool TdmLocation::WriteLocation(pv::DataCursor& List, bool IsNew, std::int64_t Id)
{
    if (!List.locate(kId, DataValue(static_cast<qint64>(Id))))
        throw pv::Exception(QStringLiteral("The location %1 is not in the list.").arg(Id));
    TdmQessikDB& d = db();
    try {
        if (IsNew) {
            d.Execute(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE, PQZJLC_DATE_CREATED, "
                                     "PQZJLC_TIME_CREATED, PQZJLC_DATE_MODIFIED, PQZJLC_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?, ?)"),
                      {QVariant::fromValue<qlonglong>(Id), List.asString(kLocation), flag(List.asBoolean(kUse)),
                       dateParam(List, kDateCreated), timeParam(List, kTimeCreated), dateParam(List, kDateModified),
                       timeParam(List, kTimeModified)});
        } else {
            // The created date and time are left out, so an update keeps the stamps of the first
            // save.
            d.Execute(QStringLiteral("update PV_QZJ_LOCATION set PQZJLC_LOCATION = ?, PQZJLC_USE = ?, PQZJLC_DATE_MODIFIED = ?, "
                                     "PQZJLC_TIME_MODIFIED = ? where PQZJLC_ID = ?"),
                      {List.asString(kLocation), flag(List.asBoolean(kUse)), dateParam(List, kDateModified),
                       timeParam(List, kTimeModified), QVariant::fromValue<qlonglong>(Id)});
        }
        d.Commit();
    } catch (const pv::fb::EDatabaseError& e) {
        // The rollback comes before the message, so the transaction is not held open while the
        // user reads it. Other database errors go on to the caller without a message from here.
        d.Rollback();
        if (e.code() != kUniqueViolation)
            throw;
        ShowErrorMessage(QStringLiteral("File Name exist"));
        return false;
    } catch (...) {
        d.Rollback();
        throw;
    }
    return true;
}

// An id the list does not hold is no error: the database row is deleted and the list stays as it
// is. When the database refuses, the exception leaves before the list is touched.
void TdmLocation::DeleteLocation(pv::DataCursor& List, std::int64_t Id)
{
    TdmQessikDB& d = db();
    try {
        d.Execute(QStringLiteral("delete from PV_QZJ_LOCATION where PQZJLC_ID = ?"), {QVariant::fromValue<qlonglong>(Id)});
        d.Commit();
    } catch (...) {
        d.Rollback();
        throw;
    }
    // The row leaves the list once the database has let it go.
    if (List.locate(kId, DataValue(static_cast<qint64>(Id)))) {
        List.deleteRecord();
        List.table().mergeChangeLog();
    }
}
