#pragma once
// A tree model over a flat cursor: a row is the child of the row whose Id equals its Pid.
// Rows whose parent is not in the view are top-level; among rows sharing an id the one added
// first is the parent. Siblings keep the cursor's order.
#include "platform/data/DataCursor.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <unordered_map>

namespace pv {

class DataTreeModel : public QAbstractItemModel, private DataCursorListener {
public:
    enum Role { RowIdRole = Qt::UserRole + 1 };

    // No fields: every field of the table. The cursor must outlive the model.
    DataTreeModel(DataCursor& cursor, const QStringList& fields = {}, const QString& idField = QStringLiteral("Id"),
                  const QString& pidField = QStringLiteral("Pid"), QObject* parent = nullptr);
    ~DataTreeModel() override;

    DataCursor& cursor() const { return m_cursor; }
    void setEditable(bool editable) { m_editable = editable; }
    RowId rowId(const QModelIndex& index) const;
    QModelIndex indexOf(RowId id, int column = 0) const;
    int fieldOfColumn(int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Node {
        qint64 id = 0;
        qint64 pid = 0;
        bool hasId = false;
        bool hasPid = false;
        RowId parent = kNoRow;
        std::vector<RowId> children;
    };

    void rowInserted(int position, RowId id) override;
    void rowRemoved(int position, RowId id) override;
    void rowMoved(int from, int to, RowId id) override;
    void rowChanged(int position, RowId id) override;
    void viewChanged(bool structural, const std::vector<RowId>& changed) override;

    void rebuild();
    void readKeys(RowId row, Node& node) const;
    std::vector<RowId>& siblingsOf(RowId parent);
    const std::vector<RowId>* childList(RowId parent) const;
    int indexInSiblings(RowId row) const;
    int insertionIndex(const std::vector<RowId>& siblings, RowId row) const;
    bool isAncestor(RowId ancestor, RowId row) const;
    RowId parentFor(RowId row, const Node& node) const;
    void insertNode(RowId row);
    void removeNode(RowId row);
    void moveNode(RowId row, RowId newParent);
    void attachRoot(RowId row);
    void adoptOrphans(RowId parent);
    void dropOrphan(RowId row, const Node& node);
    void updateNode(RowId row);
    void emitRowChanged(RowId row);

    DataCursor& m_cursor;
    std::vector<int> m_columns;
    int m_idField;
    int m_pidField;
    bool m_editable = false;

    std::unordered_map<RowId, Node> m_nodes;
    std::vector<RowId> m_roots;
    std::unordered_map<qint64, RowId> m_byId;
    // Top-level rows waiting for a parent with that id to appear.
    std::unordered_map<qint64, std::vector<RowId>> m_orphans;
};

} // namespace pv
