#pragma once
// "Location Setup": adds, renames, removes and switches on or off the photo locations; the list
// changes at once. A name another location holds is refused, so list and database always agree.
#include "core/ui/frmPvQjWizard.h"

#include <cstdint>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
namespace pv {
class DataCursor;
}
class TPvJLocationGridModel;

class TfrmPvJDlgAddLocation : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { colLocation = 0, colUse = 1, colEdit = 2, colDelete = 3 };

    explicit TfrmPvJDlgAddLocation(QWidget* parent = nullptr);
    ~TfrmPvJDlgAddLocation() override;

    // Shows the dialog modally over owner.
    static void Execute(QWidget* owner);

    // "&Add" (or Enter in the box): the typed name as a new location in use.
    void AddClick();
    // The rename dialog on the row of the grid.
    void RenameRow(int row);
    // Asks, then deletes the location of the row.
    void DeleteRow(int row);
    // The in-use flag of the row, saved at once.
    void SetRowInUse(int row, bool use);

    // The rename dialog's kind for locations (refuses a name another location holds).
    static constexpr int kRenameKind = 9;

    QLineEdit* edtLocation = nullptr;
    QPushButton* btnAdd = nullptr;
    QTableView* cxgLocation = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The location id of a grid row; 0 when none.
    std::int64_t rowId(int row) const;

    std::unique_ptr<pv::DataCursor> m_list;
    TPvJLocationGridModel* m_model = nullptr;
};
