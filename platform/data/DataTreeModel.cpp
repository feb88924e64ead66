/*
 * Presents a cursor's view as a tree, linking each row to the row whose id field equals its
 * parent-id field. m_nodes holds the keys, parent and children of each row, m_roots the top level,
 * m_byId the one row that acts as parent for an id, and m_orphans the top-level rows whose parent
 * id could not be honoured, grouped by that id. rebuild makes all four from scratch; row events
 * then change them one node at a time, with Qt signals around each step. Siblings follow view
 * order, and links that would close a loop are refused.
 */
#include "platform/data/DataTreeModel.h"

#include "platform/data/DataModelSupport.h"

#include <algorithm>

namespace pv {

DataTreeModel::DataTreeModel(DataCursor& cursor, const QStringList& fields, const QString& idField,
                             const QString& pidField, QObject* parent)
    : QAbstractItemModel(parent),
      m_cursor(cursor),
      m_columns(datamodel::resolveColumns(cursor.table(), fields)),
      m_idField(cursor.table().fieldIndexOrThrow(idField)),
      m_pidField(cursor.table().fieldIndexOrThrow(pidField))
{
    // The tree is built before listening starts, so a row event finds the structure ready.
    rebuild();
    m_cursor.addListener(this);
}

DataTreeModel::~DataTreeModel()
{
    m_cursor.removeListener(this);
}

// ---- structure helpers

void DataTreeModel::readKeys(RowId row, Node& node) const
{
    const DataValue id = m_cursor.table().value(row, m_idField);
    const DataValue pid = m_cursor.table().value(row, m_pidField);
    node.hasId = !id.isNull();
    node.id = id.toInt();
    node.hasPid = !pid.isNull();
    node.pid = pid.toInt();
}

// The list that a row with this parent belongs in; kNoRow stands for the top level. An unknown
// parent throws here, whereas childList answers null, so model queries with an outdated index come
// back empty.
std::vector<RowId>& DataTreeModel::siblingsOf(RowId parent)
{
    return parent == kNoRow ? m_roots : m_nodes.at(parent).children;
}

const std::vector<RowId>* DataTreeModel::childList(RowId parent) const
{
    if (parent == kNoRow)
        return &m_roots;
    const auto it = m_nodes.find(parent);
    return it == m_nodes.end() ? nullptr : &it->second.children;
}

// Binary search by view position is tried first. The hit is checked against the row id because the
// list can be out of step with the cursor, for example just after the row has moved in the view; a
// plain search then settles it. Gives -1 for a row that is not in the tree.
int DataTreeModel::indexInSiblings(RowId row) const
{
    const auto it = m_nodes.find(row);
    if (it == m_nodes.end())
        return -1;
    const std::vector<RowId>& sib = *childList(it->second.parent);
    // Siblings keep view order: search by view position, then make sure.
    const int pos = m_cursor.positionOf(row);
    if (pos >= 0) {
        size_t lo = 0, hi = sib.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (m_cursor.positionOf(sib[mid]) < pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < sib.size() && sib[lo] == row)
            return static_cast<int>(lo);
    }
    const auto found = std::find(sib.begin(), sib.end(), row);
    return found == sib.end() ? -1 : static_cast<int>(found - sib.begin());
}

// Finds the first sibling that does not come before the row in the view. With siblings at view
// positions 2, 5 and 9 and the row at 7, the search looks at 5, then 9, and returns 2. The row
// itself must not be in the list if the result is to be used as its new index.
int DataTreeModel::insertionIndex(const std::vector<RowId>& siblings, RowId row) const
{
    const int pos = m_cursor.positionOf(row);
    size_t lo = 0, hi = siblings.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (m_cursor.positionOf(siblings[mid]) < pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int>(lo);
}

// Walks up the parent links to the top level. This ends only because the tree never holds a loop,
// which is why parentFor, adoptOrphans and insertNode ask here before linking a row that may have
// children.
bool DataTreeModel::isAncestor(RowId ancestor, RowId row) const
{
    const auto it = m_nodes.find(row);
    RowId x = it == m_nodes.end() ? kNoRow : it->second.parent;
    while (x != kNoRow) {
        if (x == ancestor)
            return true;
        x = m_nodes.at(x).parent;
    }
    return false;
}

// Gives kNoRow when the parent id is null or unknown, names the row itself, or names a row below
// it. If 2 sits under 1 and row 1 is then edited to have 2 as its parent, row 1 goes to the top
// level instead.
RowId DataTreeModel::parentFor(RowId row, const Node& node) const
{
    if (!node.hasPid)
        return kNoRow;
    const auto it = m_byId.find(node.pid);
    if (it == m_byId.end() || it->second == row || isAncestor(row, it->second))
        return kNoRow;
    return it->second;
}

// Takes the row off the waiting list of its parent id. The node must still carry its old parent
// and parent id, as they decide whether it is listed and under which key. Empty lists are removed
// with their key.
void DataTreeModel::dropOrphan(RowId row, const Node& node)
{
    if (node.parent != kNoRow || !node.hasPid)
        return;
    const auto it = m_orphans.find(node.pid);
    if (it == m_orphans.end())
        return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), row), list.end());
    if (list.empty())
        m_orphans.erase(it);
}

// Puts a node that is already in m_nodes, but in no sibling list, at the top level. Its own
// children stay attached, so the whole branch appears with it. A row with a parent id is also
// listed as waiting, so that a later parent can claim it.
void DataTreeModel::attachRoot(RowId row)
{
    Node& n = m_nodes.at(row);
    n.parent = kNoRow;
    const int k = insertionIndex(m_roots, row);
    beginInsertRows(QModelIndex(), k, k);
    m_roots.insert(m_roots.begin() + k, row);
    endInsertRows();
    if (n.hasPid)
        m_orphans[n.pid].push_back(row);
}

// Moves the rows waiting for this row's id under it. The row should be the holder of that id in
// m_byId.
void DataTreeModel::adoptOrphans(RowId parent)
{
    const Node& p = m_nodes.at(parent);
    const auto it = m_orphans.find(p.id);
    if (it == m_orphans.end())
        return;
    const qint64 id = p.id;
    // The list is taken out of the map first, and only the rows still refused are put back at the
    // end.
    std::vector<RowId> list = std::move(it->second);
    m_orphans.erase(it);
    std::vector<RowId> waiting;
    for (RowId o : list) {
        const auto on = m_nodes.find(o);
        // An entry may be outdated: the row may be gone, have found a parent, or have a different
        // parent id by now. Such entries are dropped.
        if (on == m_nodes.end() || on->second.parent != kNoRow || !on->second.hasPid || on->second.pid != id)
            continue;
        if (o == parent || isAncestor(o, parent))
            waiting.push_back(o); // taking it would close a loop
        else
            moveNode(o, parent);
    }
    if (!waiting.empty())
        m_orphans[id] = std::move(waiting);
}

// Moves a node with its branch to its sorted place under newParent, which may be the parent it
// already has. Callers must have ruled out loops.
void DataTreeModel::moveNode(RowId row, RowId newParent)
{
    Node& n = m_nodes.at(row);
    const RowId oldParent = n.parent;
    std::vector<RowId>& from = siblingsOf(oldParent);
    const int oldIdx = indexInSiblings(row);
    // The row is lifted out for a moment so that the new index is computed without it, then put
    // back, because beginMoveRows must see the structure unchanged.
    from.erase(from.begin() + oldIdx);
    std::vector<RowId>& to = siblingsOf(newParent);
    const int newIdx = insertionIndex(to, row);
    from.insert(from.begin() + oldIdx, row);
    if (oldParent == newParent && newIdx == oldIdx)
        return;
    const QModelIndex src = oldParent == kNoRow ? QModelIndex() : indexOf(oldParent);
    const QModelIndex dst = newParent == kNoRow ? QModelIndex() : indexOf(newParent);
    // Within one parent, Qt counts the destination with the row still in place. Moving A behind B
    // in A B C gives oldIdx 0 and newIdx 1, so Qt is given 2.
    const int dest = oldParent == newParent && newIdx > oldIdx ? newIdx + 1 : newIdx;
    // When Qt turns the move down it returns false, and endMoveRows must then not be called.
    const bool signalled = beginMoveRows(src, oldIdx, oldIdx, dst, dest);
    from.erase(from.begin() + oldIdx);
    to.insert(to.begin() + newIdx, row);
    n.parent = newParent;
    if (signalled)
        endMoveRows();
}

// Adds a row that has no node yet, then lets it collect children. A new node has no children, so
// any other row can be its parent without closing a loop.
void DataTreeModel::insertNode(RowId row)
{
    Node n;
    readKeys(row, n);
    RowId parent = kNoRow;
    if (n.hasPid) {
        const auto it = m_byId.find(n.pid);
        if (it != m_byId.end() && it->second != row)
            parent = it->second;
    }
    n.parent = parent;
    std::vector<RowId>& sib = siblingsOf(parent);
    const int k = insertionIndex(sib, row);
    // The parent's index is worked out before the sibling list changes.
    beginInsertRows(parent == kNoRow ? QModelIndex() : indexOf(parent), k, k);
    m_nodes.emplace(row, n);
    sib.insert(sib.begin() + k, row);
    endInsertRows();
    if (parent == kNoRow && n.hasPid)
        m_orphans[n.pid].push_back(row);
    if (!n.hasId)
        return;
    const auto holder = m_byId.find(n.id);
    if (holder == m_byId.end()) {
        m_byId[n.id] = row;
        adoptOrphans(row);
    } else if (row < holder->second) {
        // Among rows sharing an id the one added first is the parent: it takes the children over.
        const RowId previous = holder->second;
        holder->second = row;
        // Loops over a copy because moveNode takes rows out of the original list. The new row may
        // itself sit under the previous holder, so it and the rows above it are left where they
        // are.
        for (RowId c : std::vector<RowId>(m_nodes.at(previous).children))
            if (c != row && !isAncestor(c, row))
                moveNode(c, row);
        adoptOrphans(row);
    }
}

// Removes one node but keeps its children. For views the whole branch disappears with the row, and
// each child then returns as a top-level insert with its own branch.
void DataTreeModel::removeNode(RowId row)
{
    const auto it = m_nodes.find(row);
    if (it == m_nodes.end())
        return;
    // A copy, as the keys are needed after the node is erased.
    const Node keys = it->second;
    std::vector<RowId>& sib = siblingsOf(keys.parent);
    // Searched by id alone, since a removed row may have no position in the cursor any more.
    const int idx = static_cast<int>(std::find(sib.begin(), sib.end(), row) - sib.begin());
    const QModelIndex parentIndex = keys.parent == kNoRow ? QModelIndex() : indexOf(keys.parent);
    beginRemoveRows(parentIndex, idx, idx);
    sib.erase(sib.begin() + idx);
    std::vector<RowId> children = std::move(it->second.children);
    m_nodes.erase(it);
    endRemoveRows();
    dropOrphan(row, keys);

    RowId heir = kNoRow;
    if (keys.hasId) {
        const auto b = m_byId.find(keys.id);
        if (b != m_byId.end() && b->second == row) {
            m_byId.erase(b);
            // Another row with the same id takes over (the one added first).
            for (const auto& [r, node] : m_nodes)
                if (node.hasId && node.id == keys.id && (heir == kNoRow || r < heir))
                    heir = r;
            if (heir != kNoRow)
                m_byId[keys.id] = heir;
        }
    }
    // The children of a removed row move up to the top level, waiting for a new parent.
    for (RowId c : children)
        if (m_nodes.count(c))
            attachRoot(c);
    // This must follow attachRoot, which puts the children on the waiting list that the heir now
    // reads.
    if (heir != kNoRow)
        adoptOrphans(heir);
}

// Brings a node in line with the stored row, whether its keys, its place or just its values
// changed. A row without a node is inserted if the view has it.
void DataTreeModel::updateNode(RowId row)
{
    const auto it = m_nodes.find(row);
    if (it == m_nodes.end()) {
        if (m_cursor.positionOf(row) >= 0)
            insertNode(row);
        return;
    }
    Node keys;
    readKeys(row, keys);
    Node& n = it->second;
    // A new id affects both the old children and the rows waiting for the new id, so the row is
    // taken out and put in afresh. The insert makes a separate change signal unnecessary.
    if (keys.hasId != n.hasId || (keys.hasId && keys.id != n.id)) {
        removeNode(row);
        insertNode(row);
        return;
    }
    if (keys.hasPid != n.hasPid || (keys.hasPid && keys.pid != n.pid)) {
        // Must run before the keys are overwritten, since it looks the row up under the old parent
        // id.
        dropOrphan(row, n);
        n.hasPid = keys.hasPid;
        n.pid = keys.pid;
        const RowId parent = parentFor(row, n);
        moveNode(row, parent);
        // Still at the top level despite having a parent id, so the row waits under the new one.
        if (parent == kNoRow && n.hasPid)
            m_orphans[n.pid].push_back(row);
    } else {
        moveNode(row, n.parent); // keeps sibling order after an order change
    }
    emitRowChanged(row);
}

void DataTreeModel::emitRowChanged(RowId row)
{
    if (m_columns.empty())
        return;
    const QModelIndex first = indexOf(row, 0);
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(static_cast<int>(m_columns.size()) - 1));
}

// Works in passes: read the keys, link rows to parents, break loops, list the waiting rows. All
// ids must be known before linking, because a child can come before its parent in the view.
void DataTreeModel::rebuild()
{
    beginResetModel();
    m_nodes.clear();
    m_roots.clear();
    m_byId.clear();
    m_orphans.clear();
    const std::vector<RowId> rows = m_cursor.viewRows();
    std::unordered_map<RowId, int> pos;
    pos.reserve(rows.size());
    m_nodes.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        Node n;
        readKeys(rows[i], n);
        if (n.hasId) {
            const auto b = m_byId.find(n.id);
            if (b == m_byId.end())
                m_byId[n.id] = rows[i];
            else if (rows[i] < b->second)
                b->second = rows[i];
        }
        m_nodes.emplace(rows[i], n);
        pos.emplace(rows[i], static_cast<int>(i));
    }
    for (RowId r : rows) {
        Node& n = m_nodes.at(r);
        RowId parent = kNoRow;
        if (n.hasPid) {
            const auto it = m_byId.find(n.pid);
            if (it != m_byId.end() && it->second != r)
                parent = it->second;
        }
        n.parent = parent;
        // Rows are visited in view order, so appending leaves each sibling list sorted.
        siblingsOf(parent).push_back(r);
    }
    // Rows caught in a loop of parents are not reachable from the top: cut them loose.
    std::vector<char> seen(rows.size(), 0);
    size_t seenCount = 0;
    // Marks a row and everything below it. An explicit stack is used instead of recursion, so deep
    // trees do not use up the call stack.
    auto mark = [&](RowId start) {
        std::vector<RowId> stack{start};
        while (!stack.empty()) {
            const RowId r = stack.back();
            stack.pop_back();
            char& s = seen[static_cast<size_t>(pos.at(r))];
            if (s)
                continue;
            s = 1;
            ++seenCount;
            for (RowId c : m_nodes.at(r).children)
                stack.push_back(c);
        }
    };
    for (RowId r : std::vector<RowId>(m_roots))
        mark(r);
    // A shortfall means loops. If A and B name each other as parent, neither is a root; A, first
    // in the view, is cut loose and marked together with B, which stays under A.
    if (seenCount < rows.size()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (seen[i])
                continue;
            Node& n = m_nodes.at(rows[i]);
            // An unseen row has a parent, as all roots were marked above, so this lookup does not
            // get kNoRow.
            auto& sib = m_nodes.at(n.parent).children;
            sib.erase(std::remove(sib.begin(), sib.end(), rows[i]), sib.end());
            n.parent = kNoRow;
            m_roots.push_back(rows[i]);
            mark(rows[i]);
        }
        // Rows cut loose were appended at the end, so view order has to be restored.
        std::sort(m_roots.begin(), m_roots.end(), [&](RowId a, RowId b) { return pos.at(a) < pos.at(b); });
    }
    // Covers rows with an unknown parent, rows naming themselves and rows cut from a loop.
    for (RowId r : m_roots) {
        const Node& n = m_nodes.at(r);
        if (n.hasPid)
            m_orphans[n.pid].push_back(r);
    }
    endResetModel();
}

// ---- cursor events

void DataTreeModel::rowInserted(int, RowId id)
{
    insertNode(id);
}

void DataTreeModel::rowRemoved(int, RowId id)
{
    removeNode(id);
}

void DataTreeModel::rowMoved(int, int, RowId)
{
    // The cursor follows a move with rowChanged, where the row finds its new place.
}

void DataTreeModel::rowChanged(int, RowId id)
{
    updateNode(id);
}

void DataTreeModel::viewChanged(bool structural, const std::vector<RowId>& changed)
{
    if (structural) {
        rebuild();
        return;
    }
    // Each row is checked in full, as a changed key may move it to another parent.
    for (RowId id : changed)
        updateNode(id);
}

// ---- model interface

RowId DataTreeModel::rowId(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<RowId>(index.internalId()) : kNoRow;
}

// The index carries the row id rather than a pointer, so an outdated index leads to a failed
// lookup instead of freed memory.
QModelIndex DataTreeModel::indexOf(RowId id, int column) const
{
    const int k = indexInSiblings(id);
    return k < 0 ? QModelIndex() : createIndex(k, column, static_cast<quintptr>(id));
}

int DataTreeModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)] : -1;
}

QModelIndex DataTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= static_cast<int>(m_columns.size()))
        return QModelIndex();
    // Only cells of column 0 have children, by Qt convention; rowCount keeps the same rule.
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    const std::vector<RowId>* list = childList(parent.isValid() ? rowId(parent) : kNoRow);
    if (!list || row >= static_cast<int>(list->size()))
        return QModelIndex();
    return createIndex(row, column, static_cast<quintptr>((*list)[static_cast<size_t>(row)]));
}

QModelIndex DataTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const auto it = m_nodes.find(rowId(child));
    if (it == m_nodes.end() || it->second.parent == kNoRow)
        return QModelIndex();
    return indexOf(it->second.parent, 0);
}

int DataTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const std::vector<RowId>* list = childList(parent.isValid() ? rowId(parent) : kNoRow);
    return list ? static_cast<int>(list->size()) : 0;
}

int DataTreeModel::columnCount(const QModelIndex&) const
{
    return static_cast<int>(m_columns.size());
}

bool DataTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant DataTreeModel::data(const QModelIndex& index, int role) const
{
    // Unlike in the flat table, a valid parent is allowed here, since rows below the top level
    // have one.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const RowId id = rowId(index);
    if (role == RowIdRole)
        return QVariant::fromValue(static_cast<quint32>(id));
    return datamodel::cellData(m_cursor.table(), id, m_columns[static_cast<size_t>(index.column())], role);
}

QVariant DataTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return QVariant();
    return datamodel::headerData(m_cursor.table(), m_columns[static_cast<size_t>(section)], role);
}

Qt::ItemFlags DataTreeModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return datamodel::cellFlags(m_cursor.table(), m_columns[static_cast<size_t>(index.column())], m_editable);
}

bool DataTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    return datamodel::setCell(m_cursor, rowId(index), m_columns[static_cast<size_t>(index.column())], value, role);
}

} // namespace pv
