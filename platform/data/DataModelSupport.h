#pragma once
// Cell reading and writing shared by the table and tree models.
#include "platform/data/DataCursor.h"

#include <QStringList>
#include <QVariant>
#include <vector>

namespace pv::datamodel {

std::vector<int> resolveColumns(const DataTable& table, const QStringList& fields);
QVariant cellData(const DataTable& table, RowId id, int field, int role);
QVariant headerData(const DataTable& table, int field, int role);
Qt::ItemFlags cellFlags(const DataTable& table, int field, bool editable);
// Moves the cursor to the row and posts the value; false when the value is refused.
bool setCell(DataCursor& cursor, RowId id, int field, const QVariant& value, int role);

} // namespace pv::datamodel
