#pragma once
// A table model over a cursor: one row per row of the cursor's view, one column per field.
// It follows single-row changes with row signals; a batch or a new filter or order resets it.
#include "platform/data/DataCursor.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace pv {

class DataTableModel : public QAbstractTableModel, private DataCursorListener {
public:
    enum Role { RowIdRole = Qt::UserRole + 1 };

    // No fields: every field of the table. The cursor must outlive the model.
    DataTableModel(DataCursor& cursor, const QStringList& fields = {}, QObject* parent = nullptr);
    ~DataTableModel() override;

    DataCursor& cursor() const { return m_cursor; }
    // Editable cells post through the cursor (which then sits on the edited row).
    void setEditable(bool editable) { m_editable = editable; }
    RowId rowId(int row) const;
    int rowOf(RowId id) const;
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void rowInserted(int position, RowId id) override;
    void rowRemoved(int position, RowId id) override;
    void rowMoved(int from, int to, RowId id) override;
    void rowChanged(int position, RowId id) override;
    void viewChanged(bool structural, const std::vector<RowId>& changed) override;

    DataCursor& m_cursor;
    std::vector<int> m_columns;
    std::vector<RowId> m_rows; // the rows as the views last heard of them
    bool m_editable = false;
};

} // namespace pv
