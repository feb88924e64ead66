#pragma once
// The question asked when the main window closes: minimise to the notification area or exit, and
// whether to ask again.
#include "core/ui/frmPvQjDialog.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class TPvJGradientPanel;

class TfrmPvJDlgCloseMainFormQuery : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgCloseMainFormQuery(QWidget* parent = nullptr);

    // Action 1 preselects minimising, 2 exiting; other values keep minimising. After OK, Action is 1
    // (minimise) or 2 (exit) and DontAsk the check box; after Cancel both stay as they were.
    bool Execute(int& Action, bool& DontAsk);

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    TPvJGradientPanel* pnlBackground = nullptr;
    QLabel* imgQuestion = nullptr;
    QLabel* lblQuestion = nullptr;
    QRadioButton* rbMinimize = nullptr;
    QRadioButton* rbExit = nullptr;
    QCheckBox* chkDontAsk = nullptr;
};
