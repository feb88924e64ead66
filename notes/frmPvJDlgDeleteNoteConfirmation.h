#pragma once
// The Yes/No question of deleting notes or published messages, with up to two choices and a hint.
#include "core/ui/frmPvQjDialog.h"

#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class TfrmPvJDlgDeleteNoteConfirmation : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgDeleteNoteConfirmation(QWidget* parent = nullptr);

    // An option or the hint with an empty text is not shown. True when the user answers Yes.
    bool Execute(const QString& caption, const QString& message, const QString& option1, const QString& option2, const QString& hint,
                 bool hintUnderOption1);
    // 1 or 2: the enabled option that is checked; 0 none.
    int GetChoice() const;

    QLabel* lblMessage = nullptr;
    QRadioButton* rbOption1 = nullptr;
    QLabel* lblHint = nullptr;
    QRadioButton* rbOption2 = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

private:
    QVBoxLayout* m_options = nullptr;
    QWidget* m_hintRow = nullptr;
};
