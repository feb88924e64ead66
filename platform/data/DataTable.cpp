/*
 * Stores rows in one flat vector, m_stride cells to a row, and keeps the attached cursors
 * informed. A row id is m_base plus the row's position; deleting only marks the position dead, so
 * ids stay stable and are not handed out again. Inserts and updates pass through prepareRow first;
 * changes then raise m_version, are logged if logging is on, and reach the cursors at once or,
 * inside beginUpdate and endUpdate, as one reset at the end. revertToSavePoint replays the log
 * backwards. Lookup fields read another table through a hash that its m_version keeps current.
 */
#include "platform/data/DataTable.h"

#include "platform/data/DataCursor.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace pv {

namespace {
// Both storing and searching names go through this key, so " Id" and "ID" are the same field.
QString fieldKey(const QString& name)
{
    return name.trimmed().toLower();
}

// Blank parts are dropped: "A; ;B" gives A and B.
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// A date or date-time text as the date-time double (day 0 = 1899-12-30).
bool parseDateTime(const QString& text, double& out)
{
    static const QDate epoch(1899, 12, 30);
    QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!d.isValid())
            return false;
        dt = QDateTime(d, QTime(0, 0));
    }
    const double days = static_cast<double>(epoch.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // The time moves away from zero on both sides of day 0: 1900-01-01 12:00 gives 2.5, and
    // 1899-12-29 06:00 gives -1.25.
    out = days >= 0 ? days + frac : days - frac;
    return true;
}
} // namespace

// ---- DataRecord

DataValue DataRecord::value(int field) const
{
    // A record without values and an index outside the field list both read as null instead of
    // failing.
    if (!m_values || field < 0 || field >= m_table->fieldCount())
        return DataValue();
    const DataField& f = m_table->m_fields[static_cast<size_t>(field)];
    switch (f.kind) {
    case FieldKind::Data:
    case FieldKind::InternalCalc: return m_values[field];
    // Computed afresh on each read from this same record, so a calculation must not read its own
    // field: it would call itself without end.
    case FieldKind::Calculated: return f.calc ? f.calc(*this) : DataValue();
    case FieldKind::Lookup: return m_table->lookupValue(field, m_values);
    }
    return DataValue();
}

DataValue DataRecord::value(const QString& field) const
{
    return value(m_table->fieldIndexOrThrow(field));
}

// ---- DataTable

DataTable::DataTable(std::vector<DataField> fields)
{
    setFields(std::move(fields));
}

DataTable::~DataTable() = default; // cursors hold the table, so none is left here

// Replaces the whole layout and drops all rows with it, along with the change log and the AutoInc
// counters. Field names must be unique regardless of case.
void DataTable::setFields(std::vector<DataField> fields)
{
    m_fields = std::move(fields);
    m_fieldByName.clear();
    m_hasStoredCalc = false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QString key = fieldKey(m_fields[i].name);
        if (m_fieldByName.contains(key))
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(m_fields[i].name));
        m_fieldByName.insert(key, static_cast<int>(i));
        if (m_fields[i].kind == FieldKind::InternalCalc && m_fields[i].calc)
            m_hasStoredCalc = true;
        if (m_fields[i].kind == FieldKind::Calculated && !m_fields[i].calc)
            throw EDatabaseError(QStringLiteral("Calculated field '%1' has no calculation").arg(m_fields[i].name));
        if (m_fields[i].kind == FieldKind::Lookup && !m_fields[i].lookupTable)
            throw EDatabaseError(QStringLiteral("Lookup field '%1' has no lookup table").arg(m_fields[i].name));
    }
    m_autoInc.assign(m_fields.size(), 0);
    // Moving the base past the old positions makes every earlier row id dead, so an id kept from
    // before cannot hit a new row.
    m_base += static_cast<RowId>(m_alive.size());
    m_cells.clear();
    m_stride = m_fields.size();
    m_alive.clear();
    m_liveCount = 0;
    m_log.clear();
    touch();
    // Loops over a copy because a callback that attaches or detaches a cursor changes m_cursors,
    // which would invalidate the iterators of a direct loop. The other copied loops have the same
    // reason.
    for (DataCursor* c : std::vector<DataCursor*>(m_cursors))
        c->tableFieldsChanged();
}

int DataTable::fieldIndex(const QString& name) const
{
    return m_fieldByName.value(fieldKey(name), -1);
}

int DataTable::fieldIndexOrThrow(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

std::vector<int> DataTable::fieldIndexes(const QString& names) const
{
    std::vector<int> out;
    for (const QString& n : splitNames(names))
        out.push_back(fieldIndexOrThrow(n));
    return out;
}

void DataTable::addIndexDef(const IndexDef& def)
{
    resolveIndex(def); // unknown fields fail now, not when the index is chosen
    for (IndexDef& d : m_indexDefs)
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0) {
            // Names are unique regardless of case: a second definition replaces the first in its
            // place.
            d = def;
            return;
        }
    m_indexDefs.push_back(def);
}

// The pointer leads into m_indexDefs, so it must not be kept across an addIndexDef, which may move
// the elements. Null means no such name.
const IndexDef* DataTable::indexDef(const QString& name) const
{
    for (const IndexDef& d : m_indexDefs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

std::vector<IndexKey> DataTable::resolveIndex(const IndexDef& def) const
{
    std::vector<IndexKey> keys;
    const std::vector<int> desc = fieldIndexes(def.descFields);
    const std::vector<int> ci = fieldIndexes(def.caseInsFields);
    for (int f : fieldIndexes(def.fields)) {
        IndexKey k;
        k.field = f;
        // A list of descending fields outranks the option for the whole index: with fields "A;B"
        // and descFields "B", A ascends even if Descending is set. Only an empty list lets the
        // option apply to all keys. Case insensitivity follows the same pattern.
        k.descending = desc.empty() ? (def.options & IndexDef::Descending) != 0
                                    : std::find(desc.begin(), desc.end(), f) != desc.end();
        k.caseInsensitive = ci.empty() ? (def.options & IndexDef::CaseInsensitive) != 0
                                       : std::find(ci.begin(), ci.end(), f) != ci.end();
        const FieldType t = m_fields[static_cast<size_t>(f)].type;
        if (t == FieldType::DataSet || t == FieldType::Object || t == FieldType::Blob)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be indexed").arg(m_fields[static_cast<size_t>(f)].name));
        keys.push_back(k);
    }
    return keys;
}

std::vector<IndexKey> DataTable::resolveIndexFieldNames(const QString& names) const
{
    IndexDef def;
    def.fields = names;
    return resolveIndex(def);
}

bool DataTable::isLive(RowId id) const
{
    // Ids below m_base belong to rows dropped by setFields or emptyTable. Testing this first keeps
    // the subtraction from going below zero.
    if (id < m_base)
        return false;
    const size_t i = id - m_base;
    return i < m_alive.size() && m_alive[i];
}

// Points into m_cells and is null for a dead row. The pointer lasts only until m_cells grows or is
// cleared, so fetch it again after anything that may insert rows.
DataValue* DataTable::slot(RowId id)
{
    return isLive(id) ? m_cells.data() + (id - m_base) * m_stride : nullptr;
}

const DataValue* DataTable::slot(RowId id) const
{
    return isLive(id) ? m_cells.data() + (id - m_base) * m_stride : nullptr;
}

const DataValue* DataTable::rowValues(RowId id) const
{
    return slot(id);
}

// Ids come out ascending, which is the order of insertion; a deleted row that is restored returns
// to its old place.
std::vector<RowId> DataTable::rowIds() const
{
    std::vector<RowId> ids;
    ids.reserve(static_cast<size_t>(m_liveCount));
    for (size_t i = 0; i < m_alive.size(); ++i)
        if (m_alive[i])
            ids.push_back(m_base + static_cast<RowId>(i));
    return ids;
}

// Converts a value to the kind its field stores, or throws EConvertError. Null passes for every
// type; whether null is allowed is left to checkRequired.
DataValue DataTable::coerce(int field, const DataValue& value) const
{
    const DataField& f = m_fields.at(static_cast<size_t>(field));
    if (value.isNull())
        return value;
    const DataValue::Kind k = value.kind();
    // Always throws; the DataValue return type only lets it stand in the conditional expressions
    // below.
    auto fail = [&]() -> DataValue {
        throw EConvertError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), f.name));
    };
    switch (f.type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        if (k == DataValue::Kind::Int)
            return value;
        if (k == DataValue::Kind::Bool)
            return DataValue(value.toBool() ? 1 : 0);
        if (k == DataValue::Kind::Float) {
            const double d = value.toFloat();
            if (!std::isfinite(d))
                return fail();
            // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. The text "2.5" is
            // refused instead, since the text branch accepts whole numbers only.
            return DataValue(static_cast<qint64>(std::llround(d)));
        }
        if (k == DataValue::Kind::Text) {
            bool ok = false;
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            return ok ? DataValue(n) : fail();
        }
        return fail();
    case FieldType::Float:
    case FieldType::DateTime:
        if (k == DataValue::Kind::Float)
            return value;
        if (k == DataValue::Kind::Int || k == DataValue::Kind::Bool)
            return DataValue(value.toFloat());
        if (k == DataValue::Kind::Text) {
            bool ok = false;
            double d = value.toString().trimmed().toDouble(&ok);
            // A plain number wins over a date: "2.5" is taken as the day count itself, and only
            // text that is no number is tried as an ISO date.
            if (!ok && f.type == FieldType::DateTime)
                ok = parseDateTime(value.toString(), d);
            return ok ? DataValue(d) : fail();
        }
        return fail();
    case FieldType::Boolean:
        if (k == DataValue::Kind::Bool)
            return value;
        if (k == DataValue::Kind::Int || k == DataValue::Kind::Float)
            return DataValue(value.toBool());
        if (k == DataValue::Kind::Text) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return DataValue(true);
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return DataValue(false);
        }
        return fail();
    case FieldType::WideString: {
        if (k == DataValue::Kind::Table || k == DataValue::Kind::Object)
            return fail();
        QString s = value.toString();
        // Longer text is cut without an error: with size 3, "abcde" is stored as "abc". A size of
        // 0 means no limit.
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        // truncate can only shorten, so an equal length means the text is unchanged and the
        // original value can be returned.
        if (k == DataValue::Kind::Text && s.size() == value.textRef().size())
            return value;
        return DataValue(std::move(s));
    }
    case FieldType::WideMemo:
        if (k == DataValue::Kind::Text)
            return value;
        if (k == DataValue::Kind::Table || k == DataValue::Kind::Object)
            return fail();
        return DataValue(value.toString());
    case FieldType::Blob:
        if (k == DataValue::Kind::Bytes)
            return value;
        if (k == DataValue::Kind::Text)
            return DataValue(value.toBytes());
        return fail();
    case FieldType::DataSet:
        return k == DataValue::Kind::Table ? value : fail();
    case FieldType::Object:
        return k == DataValue::Kind::Object ? value : fail();
    }
    return value;
}

void DataTable::checkRequired(const std::vector<DataValue>& values) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const DataField& f = m_fields[i];
        // AutoInc is exempt because prepareRow numbers it. A vector shorter than the field list
        // counts as null for the rest.
        if (f.required && f.isStored() && f.type != FieldType::AutoInc && (i >= values.size() || values[i].isNull()))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f.name));
    }
}

// Fills the stored calculated fields in field order, so a calculation sees the finished results of
// earlier ones but only the previous content of later ones. values must already hold one entry per
// field.
void DataTable::computeStored(std::vector<DataValue>& values) const
{
    if (!m_hasStoredCalc)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const DataField& f = m_fields[i];
        if (f.kind == FieldKind::InternalCalc && f.calc) {
            const DataRecord rec(*this, values.data());
            values[i] = coerce(static_cast<int>(i), f.calc(rec));
        }
    }
}

// Brings a row into the form the table stores, before the table's cells are touched. The order
// matters: calculations need converted inputs, and the required check comes last so that a
// calculated result can satisfy it. Short rows are padded with nulls.
void DataTable::prepareRow(std::vector<DataValue>& values, bool assignAutoInc)
{
    if (values.size() > m_fields.size())
        throw EDatabaseError(QStringLiteral("Too many values for the row: %1 given, %2 fields")
                                 .arg(values.size())
                                 .arg(m_fields.size()));
    values.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const DataField& f = m_fields[i];
        // Fields that are not stored keep an empty cell; a value passed for one is discarded.
        if (!f.isStored()) {
            values[i] = DataValue();
            continue;
        }
        values[i] = coerce(static_cast<int>(i), values[i]);
        if (f.type == FieldType::AutoInc && assignAutoInc) {
            // A null takes the next number, and a given value can only raise the counter: at 5, a
            // given 10 makes the next number 11, while a given 3 leaves it at 5. A number taken by
            // a row that fails a later check is not returned, so gaps can appear.
            if (values[i].isNull())
                values[i] = DataValue(++m_autoInc[i]);
            else
                m_autoInc[i] = std::max(m_autoInc[i], values[i].toInt());
        }
    }
    computeStored(values);
    checkRequired(values);
}

RowId DataTable::appendRow(std::vector<DataValue> values)
{
    // Loaded rows are the starting point, not changes: no save point can take them back.
    const bool wasReverting = m_reverting;
    m_reverting = true;
    try {
        const RowId id = insertRow(std::move(values));
        m_reverting = wasReverting;
        return id;
    } catch (...) {
        // Restored on failure too, otherwise later edits would go unlogged.
        m_reverting = wasReverting;
        throw;
    }
}

RowId DataTable::insertRow(std::vector<DataValue> values)
{
    prepareRow(values, true);
    // Dead positions count as well: with m_base 10 and four positions, the new id is 14 even if
    // some of the four were deleted.
    const RowId id = m_base + static_cast<RowId>(m_alive.size());
    // Adds exactly m_stride cells, since prepareRow sized the vector to the field list. Growth may
    // move all cells, which ends the life of pointers from slot.
    m_cells.insert(m_cells.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    m_alive.push_back(true);
    ++m_liveCount;
    touch();
    // An insert needs no old values, because undoing it just kills the row.
    if (m_logChanges && !m_reverting)
        m_log.push_back({LogEntry::Insert, id, {}});
    if (m_updateCount > 0)
        markDirty();
    else
        for (DataCursor* c : std::vector<DataCursor*>(m_cursors))
            c->tableRowInserted(id);
    return id;
}

// Replaces all values of a row, so values must be the complete new row and not just the changed
// fields. An AutoInc field left null gets a new number here too.
void DataTable::updateRow(RowId id, std::vector<DataValue> values)
{
    if (!slot(id))
        throw EDatabaseError(QStringLiteral("Record not found"));
    prepareRow(values, true);
    if (m_updateCount > 0) {
        markDirty();
    } else {
        // Sent while the old values are still in place, so a cursor can read the row as it was.
        for (DataCursor* c : m_cursors)
            c->tableRowAboutToChange(id);
    }
    // Fetched only now, because calculations and cursor callbacks ran since the first check and
    // may have moved the cells.
    DataValue* row = slot(id);
    // The old values are moved into the log, not copied, so the row is hollow until the new values
    // are moved in just below.
    if (m_logChanges && !m_reverting)
        m_log.push_back({LogEntry::Modify, id,
                         std::vector<DataValue>(std::make_move_iterator(row), std::make_move_iterator(row + m_stride))});
    std::move(values.begin(), values.end(), row);
    touch();
    if (m_updateCount == 0)
        for (DataCursor* c : std::vector<DataCursor*>(m_cursors))
            c->tableRowChanged(id);
}

void DataTable::deleteRow(RowId id)
{
    if (!slot(id))
        throw EDatabaseError(QStringLiteral("Record not found"));
    if (m_updateCount > 0)
        markDirty();
    else
        for (DataCursor* c : std::vector<DataCursor*>(m_cursors))
            c->tableRowAboutToDelete(id);
    DataValue* row = slot(id);
    // The position stays and only its content goes. Removing the cells would shift the later rows
    // and change their ids.
    std::vector<DataValue> old(std::make_move_iterator(row), std::make_move_iterator(row + m_stride));
    std::fill(row, row + m_stride, DataValue());
    m_alive[id - m_base] = false;
    --m_liveCount;
    touch();
    if (m_logChanges && !m_reverting)
        m_log.push_back({LogEntry::Delete, id, std::move(old)});
}

// rows is the total to make room for, dead positions included, not the number still to be added.
void DataTable::reserve(int rows)
{
    if (rows > 0) {
        m_cells.reserve(static_cast<size_t>(rows) * m_stride);
        m_alive.reserve(static_cast<size_t>(rows));
    }
}

// Drops every row together with the change log, so this cannot be reverted. The AutoInc counters
// run on, unlike in setFields.
void DataTable::emptyTable()
{
    m_base += static_cast<RowId>(m_alive.size());
    m_cells.clear();
    m_alive.clear();
    m_liveCount = 0;
    m_log.clear();
    touch();
    if (m_updateCount > 0)
        markDirty();
    else
        notifyReset();
}

void DataTable::beginUpdate()
{
    ++m_updateCount;
}

void DataTable::endUpdate()
{
    // A call without a matching beginUpdate is ignored.
    if (m_updateCount == 0)
        return;
    // With nested batches only the outermost end notifies, and only if something changed. The flag
    // is cleared first, so a batch started by a listener begins clean.
    if (--m_updateCount == 0 && m_updateDirty) {
        m_updateDirty = false;
        notifyReset();
    }
}

void DataTable::notifyReset()
{
    for (DataCursor* c : std::vector<DataCursor*>(m_cursors))
        c->tableReset();
}

void DataTable::markDirty()
{
    m_updateDirty = true;
    // Cursors read during the batch rebuild on demand; their listeners hear of it at the end.
    for (DataCursor* c : m_cursors)
        c->m_dirty = true;
}

void DataTable::touch()
{
    // Lookup caches compare this number to know whether they are stale, so a change to rows that
    // skips touch would leave old lookup results in use.
    ++m_version;
}

void DataTable::setLogChanges(bool on)
{
    m_logChanges = on;
    // Dropping the log means that nothing done before this call can be reverted.
    if (!on)
        m_log.clear();
}

// Undoes logged changes from the newest back until point entries remain. If a cell went from 1 to
// 2 to 3, the log restores 2 and then 1; the opposite order would end at 2. The AutoInc counters
// are not wound back.
void DataTable::revertToSavePoint(int point)
{
    if (point < 0 || point > savePoint())
        throw EDatabaseError(QStringLiteral("Invalid save point %1").arg(point));
    if (point == savePoint())
        return;
    m_reverting = true;
    // Running as a batch gives the cursors one reset instead of a call for each undone change.
    beginUpdate();
    markDirty();
    try {
        while (static_cast<int>(m_log.size()) > point) {
            LogEntry e = std::move(m_log.back());
            m_log.pop_back();
            switch (e.op) {
            case LogEntry::Insert:
                if (DataValue* row = slot(e.id)) {
                    // An undone insert leaves a dead position behind, so its id is not given to a
                    // later row.
                    std::fill(row, row + m_stride, DataValue());
                    m_alive[e.id - m_base] = false;
                    --m_liveCount;
                }
                break;
            case LogEntry::Modify:
                if (DataValue* row = slot(e.id))
                    std::move(e.old.begin(), e.old.end(), row);
                break;
            case LogEntry::Delete:
                // slot returns null for a dead row, so the position is worked out by hand. The row
                // comes back under its old id.
                if (e.id >= m_base && e.id - m_base < m_alive.size() && !m_alive[e.id - m_base]) {
                    std::move(e.old.begin(), e.old.end(), m_cells.data() + (e.id - m_base) * m_stride);
                    m_alive[e.id - m_base] = true;
                    ++m_liveCount;
                }
                break;
            }
        }
    } catch (...) {
        m_reverting = false;
        m_updateDirty = true;
        endUpdate();
        throw;
    }
    m_reverting = false;
    touch();
    m_updateDirty = true;
    endUpdate();
}

std::optional<RowId> DataTable::findRow(const QString& fields, const std::vector<DataValue>& values,
                                        LocateOptions options) const
{
    return findRow(fieldIndexes(fields), values, options);
}

// Scans the live rows in id order and returns the first match. Reading through a DataRecord lets
// calculated and lookup fields be searched as well. With no fields given, the first live row
// matches.
std::optional<RowId> DataTable::findRow(const std::vector<int>& fields, const std::vector<DataValue>& values,
                                        LocateOptions options) const
{
    if (fields.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per field"));
    for (size_t i = 0; i < m_alive.size(); ++i) {
        if (!m_alive[i])
            continue;
        const DataRecord rec(*this, m_cells.data() + i * m_stride);
        bool ok = true;
        for (size_t k = 0; k < fields.size() && ok; ++k)
            ok = DataValue::matches(rec.value(fields[k]), values[k], options.caseInsensitive, options.partialKey);
        if (ok)
            return m_base + static_cast<RowId>(i);
    }
    return std::nullopt;
}

// Joins the key values into one text and looks that up in a hash kept by the other table. Keys are
// therefore compared as text: an integer 5 finds the text "5", and case counts. A null key or a
// missing row gives null.
DataValue DataTable::lookupValue(int field, const DataValue* values) const
{
    const DataField& f = m_fields[static_cast<size_t>(field)];
    const DataTable& other = *f.lookupTable;
    const std::vector<int> keys = fieldIndexes(f.keyFields);
    const DataRecord self(*this, values);
    QString keyText;
    for (int k : keys) {
        const DataValue v = self.value(k);
        if (v.isNull())
            return DataValue();
        // The separator keeps keys of several fields apart: without it, "ab" with "c" and "a" with
        // "bc" would both read "abc". The hash below must build its keys the same way.
        keyText += v.toString() + QChar(0x1F);
    }
    // The lookup table keeps one hash per key field list, rebuilt after it changes.
    if (other.m_lookupCacheVersion != other.m_version) {
        other.m_lookupCache.clear();
        other.m_lookupCacheVersion = other.m_version;
    }
    const QString cacheKey = f.lookupKeyFields.toLower();
    auto it = other.m_lookupCache.find(cacheKey);
    if (it == other.m_lookupCache.end()) {
        QHash<QString, RowId> map;
        const std::vector<int> otherKeys = other.fieldIndexes(f.lookupKeyFields);
        for (size_t i = 0; i < other.m_alive.size(); ++i) {
            if (!other.m_alive[i])
                continue;
            const DataRecord rec(other, other.m_cells.data() + i * other.m_stride);
            QString t;
            for (int k : otherKeys)
                t += rec.value(k).toString() + QChar(0x1F);
            // With duplicate keys the row with the lowest id wins, as a first-match search would
            // have it.
            if (!map.contains(t))
                map.insert(t, other.m_base + static_cast<RowId>(i));
        }
        it = other.m_lookupCache.insert(cacheKey, map);
    }
    const RowId hit = it->value(keyText, kNoRow);
    if (hit == kNoRow)
        return DataValue();
    return other.record(hit).value(other.fieldIndexOrThrow(f.lookupResultField));
}

// Each call builds a new, empty table from the field's childFields; nestedTable is what stores it
// in the row.
std::shared_ptr<DataTable> DataTable::makeChildTable(int field) const
{
    const DataField& f = m_fields.at(static_cast<size_t>(field));
    if (f.type != FieldType::DataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' is not a nested data set").arg(f.name));
    return DataTable::create(f.childFields);
}

// Creates the child table on first access and returns that same one afterwards. field must be a
// valid index, since the cell is reached without a range check.
std::shared_ptr<DataTable> DataTable::nestedTable(RowId id, int field)
{
    DataValue* row = slot(id);
    if (!row)
        throw EDatabaseError(QStringLiteral("Record not found"));
    DataValue& v = row[field];
    if (auto t = v.toTable())
        return t;
    auto t = makeChildTable(field);
    v = DataValue(t); // the child table is part of the row, not a change of it
    return t;
}

// The table keeps a plain pointer and does not own the cursor, so a cursor must detach before it
// is destroyed.
void DataTable::attach(DataCursor* cursor)
{
    m_cursors.push_back(cursor);
}

void DataTable::detach(DataCursor* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

} // namespace pv
