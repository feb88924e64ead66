#pragma once
// What the photo data module's source files and the photo editor's data share: the open connection,
// writes that commit or roll back, and the conversions between query values and list values. Not
// for other units.
#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"
#include "platform/data/DataValue.h"

#include <QVariant>
#include <functional>

namespace pv {
class DataCursor;
}

namespace photoalbum {

// The program's connection; raises when no journal is open.
TdmQessikDB& requireDatabase();
// Null when no journal is open.
TdmQessikDB* openDatabase();

// Runs the statements of work in one transaction and commits; any failure rolls back and goes on up.
void writeAndCommit(const std::function<void(TdmQessikDB&)>& work);

// Memo columns come back from the driver as bytes.
QString textOf(const QVariant& value);
pv::DataValue memoValue(const QVariant& value);
// A list value as a statement parameter: null stays null, dates and times as the column wants them.
QVariant dateParam(const pv::DataValue& value);
QVariant timeParam(const pv::DataValue& value);
QVariant idParam(const pv::DataValue& value);

// Raises the store's message when the call failed.
void check(const TPvQjExecResultRec& result);

// Reverts every change of the cursor's table since the save point when work raises, then re-raises.
void revertingOnError(pv::DataCursor& list, const std::function<void()>& work);

} // namespace photoalbum
