/*
 * Translates between table cells and the roles of Qt item models. Reading goes through cellData,
 * headerData and cellFlags; writing goes through setCell, which edits by way of a cursor.
 * Date-time cells hold a double counting days from 1899-12-30, and the two conversion helpers must
 * stay inverse to each other, or an edit would store a different moment from the one shown.
 */
#include "platform/data/DataModelSupport.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace pv::datamodel {

namespace {
QDateTime toQDateTime(double value)
{
    static const QDate epoch(1899, 12, 30);
    const double days = std::trunc(value);
    // The fraction is the time of day also before day 0: -1.25 is 1899-12-29 at 06:00, because
    // truncation gives day -1 and the time is 0.25 of a day.
    const double frac = std::fabs(value - days);
    const QDate d = epoch.addDays(static_cast<qint64>(days));
    return QDateTime(d, QTime(0, 0).addMSecs(static_cast<int>(std::llround(frac * 86400000.0)) % 86400000));
}

double fromQDateTime(const QDateTime& dt)
{
    static const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time is subtracted, mirroring toQDateTime: 1899-12-29 06:00 gives -1 - 0.25
    // = -1.25.
    return days >= 0 ? days + frac : days - frac;
}
} // namespace

// An empty list means all fields in table order. Otherwise the order and any repeats of the list
// are kept, and an unknown name throws.
std::vector<int> resolveColumns(const DataTable& table, const QStringList& fields)
{
    std::vector<int> cols;
    if (fields.isEmpty()) {
        for (int i = 0; i < table.fieldCount(); ++i)
            cols.push_back(i);
    } else {
        for (const QString& f : fields)
            cols.push_back(table.fieldIndexOrThrow(f));
    }
    return cols;
}

QVariant cellData(const DataTable& table, RowId id, int field, int role)
{
    const DataField& f = table.field(field);
    if (role == Qt::CheckStateRole) {
        if (f.type != FieldType::Boolean)
            return QVariant();
        return table.value(id, field).toBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const DataValue v = table.value(id, field);
    if (v.isNull())
        return QVariant();
    switch (f.type) {
    // The display role stays empty since the check state already shows the value.
    case FieldType::Boolean: return role == Qt::EditRole ? QVariant(v.toBool()) : QVariant();
    case FieldType::DateTime: {
        const QDateTime dt = toQDateTime(v.toFloat());
        return role == Qt::EditRole ? QVariant(dt) : QVariant(QLocale().toString(dt, QLocale::ShortFormat));
    }
    case FieldType::Blob: return role == Qt::EditRole ? QVariant(v.toBytes()) : QVariant();
    case FieldType::DataSet:
    case FieldType::Object: return QVariant();
    default: return v.toVariant();
    }
}

QVariant headerData(const DataTable& table, int field, int role)
{
    if (role != Qt::DisplayRole)
        return QVariant();
    const DataField& f = table.field(field);
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

Qt::ItemFlags cellFlags(const DataTable& table, int field, bool editable)
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const DataField& f = table.field(field);
    if (editable && f.isStored() && !f.readOnly && f.type != FieldType::DataSet && f.type != FieldType::Object) {
        // A Boolean cell is toggled through its check box and not opened in an editor; setCell
        // takes that change under CheckStateRole.
        flags |= f.type == FieldType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return flags;
}

bool setCell(DataCursor& cursor, RowId id, int field, const QVariant& value, int role)
{
    const DataField& f = cursor.table().field(field);
    DataValue v;
    if (role == Qt::CheckStateRole && f.type == FieldType::Boolean)
        v = DataValue(value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole && f.type == FieldType::DateTime && value.typeId() == QMetaType::QDateTime)
        v = DataValue(fromQDateTime(value.toDateTime()));
    else if (role == Qt::EditRole)
        v = DataValue::fromVariant(value);
    else
        return false;
    try {
        // Other roles have returned before this point, so they do not move the cursor.
        if (!cursor.gotoRow(id))
            return false;
        cursor.edit();
        cursor.setValue(field, v);
        cursor.post();
        return true;
    } catch (const std::exception&) {
        // Exceptions do not reach the view: the edit is cancelled and the refusal reported as
        // false.
        cursor.cancel();
        return false;
    }
}

} // namespace pv::datamodel
