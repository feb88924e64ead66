/*
 * Finds an unused numbered name across one or two record sets, and tells whether a point in a tree
 * view lies on an item.
 */
#include "core/dmCommon.h"

#include "platform/data/DataCursor.h"

#include <QSet>
#include <QString>
#include <QTreeView>

TdmCommon* dmCommon = nullptr;

namespace {

void collectNames(pv::DataCursor& cursor, const QString& field, QSet<QString>& names)
{
    for (cursor.first(); !cursor.eof(); cursor.next())
        names.insert(cursor.asString(field));
}

} // namespace

// With "Note 1" and "Note 3" taken, base "Note" gives "Note 2". Case counts in the comparison.
// Scanned cursors end past their last row.
void TdmCommon::MakeUniqueName(pv::DataCursor& DataSet, pv::DataCursor* SecondDataSet, QString& Name,
                               const QString& FieldName, const QString& BaseName)
{
    // One scan of each set instead of one per candidate number.
    QSet<QString> taken;
    collectNames(DataSet, FieldName, taken);
    if (SecondDataSet && !SecondDataSet->isEmpty())
        collectNames(*SecondDataSet, FieldName, taken);
    for (qint64 n = 1;; ++n) {
        const QString candidate = BaseName + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate)) {
            Name = candidate;
            return;
        }
    }
}

// Qt expects viewport coordinates here; a null view gives false.
bool TdmCommon::TreeListHitFlagAt(const QTreeView* TreeList, int X, int Y)
{
    return TreeList && TreeList->indexAt(QPoint(X, Y)).isValid();
}
