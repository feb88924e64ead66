#pragma once
// Asks whether the selected entries are to be deleted and whether their shared posts go as well;
// it only collects the answer, the caller acts on it.
#include "core/ui/frmPvQjDialog.h"

class QLabel;
class QPushButton;
class QRadioButton;

class TfrmPvJDlgDeleteArticleConfirmation : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgDeleteArticleConfirmation(QWidget* parent = nullptr);

    // 6 after Yes, 7 after No, 2 when closed any other way.
    int Execute(const QString& Message);
    bool IsLocalOnly() const;

    // The question, its picture and the choices, on the theme's light background.
    QWidget* pnBack = nullptr;
    QLabel* lblMessage = nullptr;
    QRadioButton* rbLocalOnly = nullptr;
    QRadioButton* rbLocalWeb = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

protected:
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;
};
