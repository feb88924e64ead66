#pragma once
// The common grid of the blog server and provider pickers: read-only rows from a small data set,
// one hyperlink column (hand cursor, opens on a left press), double-click chooses the row.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTableView;
namespace pv {
class DataTable;
class DataCursor;
class DataTableModel;
struct DataField;
} // namespace pv

class TframCustomPicker : public QWidget {
public:
    // linkField: the field shown as a hyperlink; its column is centred when centreLink is set.
    TframCustomPicker(QWidget* parent, std::vector<pv::DataField> fields, const QString& linkField, bool centreLink);
    ~TframCustomPicker() override;

    void FocusGrid();
    // The current row's Id (0 when the grid is empty).
    int CurrentId() const;
    int RowCount() const;
    // Moves the current row (tests and keyboard); false when out of range.
    bool SetCurrentRow(int row);

    std::function<void()> OnSelect;
    std::function<void(const QString& address)> OnLinkClick;

    QTableView* grid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Empties the data set and appends the rows inside one update, then goes to the first row.
    void fillRows(const std::vector<std::vector<QVariant>>& rows);
    // The address a link cell of the current row stands for.
    virtual QString LinkAddress() const = 0;
    pv::DataCursor& cursor() const { return *m_cursor; }

private:
    bool isLinkCell(const QPoint& viewportPos) const;

    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_cursor;
    pv::DataTableModel* m_model = nullptr;
    int m_linkColumn = -1;
};
