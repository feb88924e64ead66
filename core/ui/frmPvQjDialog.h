#pragma once
// Modal OK/Cancel dialogs: acOk ends with OK; Escape closes, a modal dialog then ends with Cancel.
// acCancel has no handler here: each dialog binds it.
#include "core/ui/frmPvQj.h"

class QAction;
class QBoxLayout;
namespace pv {
class ActionButton;
}

class TfrmPvQjDialog : public TfrmPvQj {
    Q_OBJECT
public:
    explicit TfrmPvQjDialog(QWidget* parent = nullptr);

    QAction* acOk = nullptr;
    QAction* acCancel = nullptr;

protected:
    // A right-aligned row of the OK (default) and Cancel buttons of the two actions, added to root.
    void AddOkCancelRow(QBoxLayout* root, pv::ActionButton*& ok, pv::ActionButton*& cancel);
    void acOkExecute();
    void keyPressEvent(QKeyEvent* e) override;
};
