#pragma once
// Field definitions of an in-memory table.
#include "platform/data/DataValue.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pv {

class DataRecord;
class DataTable;

enum class FieldType : std::uint8_t {
    Integer,    // 8, 16 or 32 bits
    LargeInt,   // 64 bits
    AutoInc,    // 32 bits, the table gives the next number when a new row leaves it null
    Float,
    Boolean,
    DateTime,   // the date-time double
    WideString, // text cut to `size` characters when size > 0
    WideMemo,
    Blob,
    DataSet,    // a child table per row, built from `childFields`
    Object,     // a reference to an object the row owns
};

enum class FieldKind : std::uint8_t {
    Data,         // stored
    InternalCalc, // stored; `calc`, when set, refreshes it on every post
    Calculated,   // not stored; `calc` answers on every read
    Lookup,       // not stored; read from `lookupTable`
};

struct DataField {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;
    bool required = false;
    FieldKind kind = FieldKind::Data;
    bool readOnly = false;
    QString displayLabel;

    std::function<DataValue(const DataRecord&)> calc;

    // Lookup: the row of lookupTable whose lookupKeyFields equal this row's keyFields ("A;B").
    std::shared_ptr<DataTable> lookupTable;
    QString keyFields;
    QString lookupKeyFields;
    QString lookupResultField;

    std::vector<DataField> childFields;

    DataField() = default;
    DataField(QString fieldName, FieldType fieldType, int fieldSize = 0, bool isRequired = false)
        : name(std::move(fieldName)), type(fieldType), size(fieldSize), required(isRequired)
    {
    }

    bool isStored() const { return kind == FieldKind::Data || kind == FieldKind::InternalCalc; }
    bool isText() const { return type == FieldType::WideString || type == FieldType::WideMemo; }
    bool isNumeric() const
    {
        return type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::AutoInc
            || type == FieldType::Float || type == FieldType::DateTime;
    }

    static DataField calculated(QString name, FieldType type, std::function<DataValue(const DataRecord&)> fn,
                                bool stored = false)
    {
        DataField f(std::move(name), type);
        f.kind = stored ? FieldKind::InternalCalc : FieldKind::Calculated;
        f.calc = std::move(fn);
        return f;
    }
    static DataField lookup(QString name, FieldType type, std::shared_ptr<DataTable> table, QString keyFields,
                            QString lookupKeyFields, QString resultField)
    {
        DataField f(std::move(name), type);
        f.kind = FieldKind::Lookup;
        f.lookupTable = std::move(table);
        f.keyFields = std::move(keyFields);
        f.lookupKeyFields = std::move(lookupKeyFields);
        f.lookupResultField = std::move(resultField);
        return f;
    }
    static DataField nested(QString name, std::vector<DataField> fields)
    {
        DataField f(std::move(name), FieldType::DataSet);
        f.childFields = std::move(fields);
        return f;
    }
};

// One part of an index: a field, descending or not, texts compared without case or not.
struct IndexKey {
    int field = -1;
    bool descending = false;
    bool caseInsensitive = false;
};

// A named index as a data module defines it: fields "A;B", the descending and case-insensitive
// fields among them; the options apply to every field when their own list is empty.
struct IndexDef {
    enum Option : unsigned { Descending = 1, CaseInsensitive = 2 };
    QString name;
    QString fields;
    QString descFields;
    QString caseInsFields;
    unsigned options = 0;
};

} // namespace pv
