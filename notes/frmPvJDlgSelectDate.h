#pragma once
// "Select Date": one date for Go To Date. The date cannot be emptied; a date before 1970 or text
// that is no date becomes today when the edit is left.
#include "core/ui/frmPvQjDialog.h"

#include <QDate>

class QDateEdit;
class QLabel;

class TfrmPvJDlgSelectDate : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgSelectDate(QWidget* parent = nullptr);

    // Shows the dialog with date; on OK writes the chosen date back and returns true.
    bool Execute(QDate& date);
    // The date the edit holds, corrected as when it is left.
    QDate SelectedDate() const;
    void SetDate(const QDate& date);

    QLabel* lblDate = nullptr;
    QDateEdit* cxdeDate = nullptr;

    // The earliest date the edit keeps.
    static QDate FirstDate() { return QDate(1970, 1, 1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void correctDate();
};
