#pragma once
// "Add Category": asks for the name of a new category (up to 50 characters). A blank name asks
// again and keeps the dialog open. The caller creates and frees the dialog around Execute.
#include "core/ui/frmPvQjDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
namespace pv {
class ActionButton;
}

class TfrmPvJDlgAddCategory : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgAddCategory(QWidget* parent = nullptr);

    // Shows the dialog modally; on OK true with the name as typed (not trimmed).
    bool Execute(QString& Name);

    QLabel* lblCategoryName = nullptr;
    QLineEdit* cxedCategoryName = nullptr;
    pv::ActionButton* btnOk = nullptr;
    pv::ActionButton* btnCancel = nullptr;

private:
    void okExecute();
};
