#pragma once
// An in-memory table of typed rows shared by any number of cursors.
#include "platform/Exception.h"
#include "platform/data/DataField.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pv {

PV_DECLARE_EXCEPTION(EDatabaseError, Exception)

using RowId = std::uint32_t;
inline constexpr RowId kNoRow = 0;

class DataCursor;

// The values of one row (stored or being edited) with the table that gives them meaning.
// A record read from the table is valid until the table next changes; copy values to keep them.
class DataRecord {
public:
    DataRecord(const DataTable& table, const DataValue* values) : m_table(&table), m_values(values) {}

    const DataTable& table() const { return *m_table; }
    bool isEmpty() const { return m_values == nullptr; }

    DataValue value(int field) const;
    DataValue value(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    qint64 asInteger(const QString& field) const { return value(field).toInt(); }
    double asFloat(const QString& field) const { return value(field).toFloat(); }
    double asDateTime(const QString& field) const { return value(field).toFloat(); }
    bool asBoolean(const QString& field) const { return value(field).toBool(); }
    QString asString(const QString& field) const { return value(field).toString(); }
    QByteArray asBytes(const QString& field) const { return value(field).toBytes(); }

private:
    const DataTable* m_table;
    const DataValue* m_values; // one per field; null for no row
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class DataTable : public std::enable_shared_from_this<DataTable> {
public:
    explicit DataTable(std::vector<DataField> fields = {});
    ~DataTable();
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    static std::shared_ptr<DataTable> create(std::vector<DataField> fields = {})
    {
        return std::make_shared<DataTable>(std::move(fields));
    }

    // Replaces the field list; the rows go.
    void setFields(std::vector<DataField> fields);
    const std::vector<DataField>& fields() const { return m_fields; }
    const DataField& field(int index) const { return m_fields.at(static_cast<size_t>(index)); }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    // -1 when absent; names compare without case.
    int fieldIndex(const QString& name) const;
    // Raises "Field 'X' not found".
    int fieldIndexOrThrow(const QString& name) const;
    // "A;B" to field indexes (raises for an unknown name).
    std::vector<int> fieldIndexes(const QString& names) const;

    // Named indexes any cursor of the table can select.
    void addIndexDef(const IndexDef& def);
    const IndexDef* indexDef(const QString& name) const;
    std::vector<IndexKey> resolveIndex(const IndexDef& def) const;
    std::vector<IndexKey> resolveIndexFieldNames(const QString& names) const;

    int rowCount() const { return m_liveCount; }
    bool isEmpty() const { return m_liveCount == 0; }
    bool isLive(RowId id) const;
    // Stored values of a live row; null for a row that is gone.
    const DataValue* rowValues(RowId id) const;
    DataRecord record(RowId id) const { return DataRecord(*this, rowValues(id)); }
    DataValue value(RowId id, int field) const { return record(id).value(field); }
    // Every live row in the order rows were added.
    std::vector<RowId> rowIds() const;

    // Filling from a query or a store: one value per field in field order (calculated fields may be
    // left out). Loaded rows are not in the change log; appends through a cursor are.
    RowId appendRow(std::vector<DataValue> values);
    void reserve(int rows);
    void emptyTable();

    // Row changes (cursors use these after their own checks; they notify every cursor).
    RowId insertRow(std::vector<DataValue> values);
    void updateRow(RowId id, std::vector<DataValue> values);
    void deleteRow(RowId id);

    // Normalises one value for a field: conversion, text width. Raises EConvertError.
    DataValue coerce(int field, const DataValue& value) const;
    // Raises "Field 'X' must have a value" for a required field left null.
    void checkRequired(const std::vector<DataValue>& values) const;

    // Many changes at once: cursors rebuild once at the end and their views reset.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateCount > 0; }

    // Save points over the change log (appends, edits and deletes since the log was started).
    int savePoint() const { return static_cast<int>(m_log.size()); }
    void revertToSavePoint(int savePoint);
    void mergeChangeLog() { m_log.clear(); }
    int changeCount() const { return static_cast<int>(m_log.size()); }
    void setLogChanges(bool on);
    bool logChanges() const { return m_logChanges; }

    // First row (in the order rows were added) whose fields match the key values.
    std::optional<RowId> findRow(const QString& fields, const std::vector<DataValue>& values,
                                 LocateOptions options = {}) const;
    std::optional<RowId> findRow(const std::vector<int>& fields, const std::vector<DataValue>& values,
                                 LocateOptions options = {}) const;

    // A change counter: grows with every row change.
    quint64 version() const { return m_version; }

    // Child table of a nested field, made on first use.
    std::shared_ptr<DataTable> makeChildTable(int field) const;
    std::shared_ptr<DataTable> nestedTable(RowId id, int field);

private:
    friend class DataCursor;
    friend class DataRecord;
    struct LogEntry {
        enum Op : std::uint8_t { Insert, Modify, Delete } op;
        RowId id;
        std::vector<DataValue> old;
    };

    void attach(DataCursor* cursor);
    void detach(DataCursor* cursor);
    DataValue* slot(RowId id);
    const DataValue* slot(RowId id) const;
    void prepareRow(std::vector<DataValue>& values, bool assignAutoInc);
    void computeStored(std::vector<DataValue>& values) const;
    void notifyReset();
    void markDirty();
    void touch();
    DataValue lookupValue(int field, const DataValue* values) const;

    std::vector<DataField> m_fields;
    QHash<QString, int> m_fieldByName;
    std::vector<IndexDef> m_indexDefs;
    bool m_hasStoredCalc = false;

    // Row (m_base + i) holds the cells [i * m_stride, (i + 1) * m_stride): one block for all rows.
    // Ids are never reused, so a stale bookmark finds nothing.
    std::vector<DataValue> m_cells;
    size_t m_stride = 0;
    std::vector<bool> m_alive;
    RowId m_base = 1;
    int m_liveCount = 0;
    std::vector<qint64> m_autoInc;

    std::vector<DataCursor*> m_cursors;
    int m_updateCount = 0;
    bool m_updateDirty = false;

    std::vector<LogEntry> m_log;
    bool m_logChanges = true;
    bool m_reverting = false;
    quint64 m_version = 0;

    // Lookup caches of tables that other tables read from: key text -> row.
    mutable QHash<QString, QHash<QString, RowId>> m_lookupCache;
    mutable quint64 m_lookupCacheVersion = ~0ull;
};

} // namespace pv
