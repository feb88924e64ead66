#pragma once
// A small table of typed rows shared by the data kit tests.
#include "platform/data/DataCursor.h"

#include <QStringList>
#include <vector>

namespace pvtest {

inline std::shared_ptr<pv::DataTable> makePeopleTable()
{
    using pv::DataField;
    using pv::FieldType;
    return pv::DataTable::create({
        DataField("Id", FieldType::Integer, 0, true),
        DataField("Pid", FieldType::Integer),
        DataField("Name", FieldType::WideString, 20),
        DataField("Flag", FieldType::Boolean),
        DataField("Amount", FieldType::Float),
        DataField("SortIndex", FieldType::Integer),
        DataField("Status", FieldType::Integer),
        DataField("Big", FieldType::LargeInt),
        DataField("When", FieldType::DateTime),
        DataField("Note", FieldType::WideMemo),
    });
}

// Rows: Id, Pid, Name, Flag, Amount, SortIndex, Status (null for 4), Big, When, Note.
inline void fillPeople(pv::DataTable& t)
{
    t.appendRow({1, 0, "Alice", true, 10.5, 2, 1, 5000000000LL, 45000.5, "first"});
    t.appendRow({2, 1, "bob", false, 3.0, 1, 2, 7LL, 45001.0, "it's"});
    t.appendRow({3, 1, "Carol", true, -4.25, 2, 3, -1LL, 44999.0, "x"});
    t.appendRow({4, 2, "dave", false, 0.0, 1, nullptr, 0LL, 45002.25, nullptr});
    t.appendRow({5, 0, "O'Brien", true, 100.0, 3, 2, 12LL, 45003.0, "quoted"});
    t.appendRow({6, 5, "Eve", false, 7.0, 3, 1, 3LL, 45004.0, ""});
}

// The Id column of a cursor's view in order.
inline std::vector<qint64> ids(const pv::DataCursor& c, const QString& field = QStringLiteral("Id"))
{
    std::vector<qint64> out;
    const int f = c.fieldIndex(field);
    for (int p = 0; p < c.recordCount(); ++p)
        out.push_back(c.valueAt(p, f).toInt());
    return out;
}

} // namespace pvtest
