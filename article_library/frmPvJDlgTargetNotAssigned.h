#pragma once
// Asked when photos are to be uploaded but no target album is assigned: assign one, pick one from
// the list of target albums, or give up.
#include "core/ui/frmPvQjDialog.h"

class QLabel;
class QPushButton;

class TfrmPvJDlgTargetNotAssigned : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgTargetNotAssigned(QWidget* parent = nullptr);

    enum Choice { Assign = 0, Custom = 1, Cancel = 2 };
    // The pressed button; closing the window any other way is Cancel.
    int Execute();

    QLabel* lblMessage = nullptr;
    QPushButton* btnAssign = nullptr;
    QPushButton* btnCustom = nullptr;
};
