#pragma once
// Modal OK/Cancel dialogs: acOk ends with OK; Escape closes, a modal dialog then ends with Cancel.
// acCancel has no handler here: each dialog binds it.
#include "core/ui/frmPvQj.h"

class QAction;

class TfrmPvQjDialog : public TfrmPvQj {
    Q_OBJECT
public:
    explicit TfrmPvQjDialog(QWidget* parent = nullptr);

    QAction* acOk = nullptr;
    QAction* acCancel = nullptr;

protected:
    void acOkExecute();
    void keyPressEvent(QKeyEvent* e) override;
};
