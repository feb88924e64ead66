/*
 * Presents a cursor's view as a flat Qt table. Row ids are copied from the cursor into m_rows at
 * construction and on each structural change, while cell data, headers and flags are worked out on
 * demand by the datamodel helpers from the table and a field index. Between resets, the cursor's
 * single-row events edit m_rows inside the matching begin and end calls, so row numbers agree with
 * the signals views have received. Edits go out through the cursor, not into m_rows.
 */
#include "platform/data/DataTableModel.h"

#include "platform/data/DataModelSupport.h"

#include <algorithm>

namespace pv {

DataTableModel::DataTableModel(DataCursor& cursor, const QStringList& fields, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_columns(datamodel::resolveColumns(cursor.table(), fields))
{
    // No view can be attached yet, so the first copy needs no reset signals.
    m_rows = m_cursor.viewRows();
    m_cursor.addListener(this);
}

DataTableModel::~DataTableModel()
{
    m_cursor.removeListener(this);
}

RowId DataTableModel::rowId(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : kNoRow;
}

// The cursor's position is only a hint, accepted when m_rows holds the same id there; otherwise
// the list is searched from the start. Gives -1 for an id that m_rows lacks.
int DataTableModel::rowOf(RowId id) const
{
    const int p = m_cursor.positionOf(id);
    if (p >= 0 && p < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(p)] == id)
        return p;
    const auto it = std::find(m_rows.begin(), m_rows.end(), id);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

int DataTableModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)] : -1;
}

int DataTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const RowId id = m_rows[static_cast<size_t>(index.row())];
    if (role == RowIdRole)
        return QVariant::fromValue(static_cast<quint32>(id));
    return datamodel::cellData(m_cursor.table(), id, m_columns[static_cast<size_t>(index.column())], role);
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return QVariant();
    return datamodel::headerData(m_cursor.table(), m_columns[static_cast<size_t>(section)], role);
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return datamodel::cellFlags(m_cursor.table(), m_columns[static_cast<size_t>(index.column())], m_editable);
}

bool DataTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    return datamodel::setCell(m_cursor, m_rows[static_cast<size_t>(index.row())],
                              m_columns[static_cast<size_t>(index.column())], value, role);
}

void DataTableModel::rowInserted(int position, RowId id)
{
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(m_rows.begin() + position, id);
    endInsertRows();
}

void DataTableModel::rowRemoved(int position, RowId)
{
    beginRemoveRows(QModelIndex(), position, position);
    m_rows.erase(m_rows.begin() + position);
    endRemoveRows();
}

void DataTableModel::rowMoved(int from, int to, RowId id)
{
    if (from == to)
        return;
    // Qt counts the destination before the row is taken out, while "to" is the index afterwards.
    // Moving row 1 to 3 turns A B C D into A C D B, so Qt is given 4; a move from 3 to 1 passes 1
    // unchanged.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, id);
    endMoveRows();
}

void DataTableModel::rowChanged(int position, RowId)
{
    if (m_columns.empty())
        return;
    emit dataChanged(index(position, 0), index(position, static_cast<int>(m_columns.size()) - 1));
}

void DataTableModel::viewChanged(bool structural, const std::vector<RowId>& changed)
{
    if (structural) {
        beginResetModel();
        m_rows = m_cursor.viewRows();
        endResetModel();
        return;
    }
    // The changed rows are merged into one span: positions 5 and 2 give lo 2 and hi 5, so rows 3
    // and 4 are reported too. If no id is found, lo stays -1 and no signal goes out.
    int lo = -1, hi = -1;
    for (RowId id : changed) {
        const int p = rowOf(id);
        if (p < 0)
            continue;
        lo = lo < 0 ? p : std::min(lo, p);
        hi = std::max(hi, p);
    }
    if (lo >= 0 && !m_columns.empty())
        emit dataChanged(index(lo, 0), index(hi, static_cast<int>(m_columns.size()) - 1));
}

} // namespace pv
