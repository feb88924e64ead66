/*
 * Lets the user choose one date and brings an unusable one back to today. SelectedDate holds the
 * rule: a valid date from FirstDate on is kept, anything else becomes the current date.
 * correctDate writes that result into the edit when editing finishes, when focus leaves and before
 * OK closes the dialog.
 */
#include "notes/frmPvJDlgSelectDate.h"

#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TfrmPvJDlgSelectDate::TfrmPvJDlgSelectDate(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgSelectDate"));
    setWindowTitle(QStringLiteral("Select Date"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    lblDate = new QLabel(QStringLiteral("Date:"), this);
    cxdeDate = new QDateEdit(this);
    cxdeDate->setObjectName(QStringLiteral("cxdeDate"));
    cxdeDate->setCalendarPopup(true);
    // The edit's own lower bound would clamp silently; the dialog corrects on leaving instead.
    cxdeDate->setMinimumDate(QDate(100, 1, 1));
    cxdeDate->setDate(QDate::currentDate());
    cxdeDate->installEventFilter(this);
    if (QLineEdit* line = cxdeDate->findChild<QLineEdit*>())
        line->installEventFilter(this);
    lblDate->setBuddy(cxdeDate);
    row->addWidget(lblDate);
    row->addWidget(cxdeDate, 1);
    root->addLayout(row);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    acOk->disconnect(this);
    connect(acOk, &QAction::triggered, this, [this] {
        // An action can be triggered while the focus is still in the edit, so the date is
        // corrected here as well.
        correctDate();
        SetModalResult(mrOk);
    });
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(cxdeDate, &QDateEdit::editingFinished, this, &TfrmPvJDlgSelectDate::correctDate);
    InitThemeClient();
}

bool TfrmPvJDlgSelectDate::Execute(QDate& date)
{
    SetDate(date);
    if (ShowModal() != mrOk)
        return false;
    date = SelectedDate();
    return true;
}

QDate TfrmPvJDlgSelectDate::SelectedDate() const
{
    const QDate date = cxdeDate->date();
    return date.isValid() && date >= FirstDate() ? date : QDate::currentDate();
}

void TfrmPvJDlgSelectDate::SetDate(const QDate& date)
{
    cxdeDate->setDate(date.isValid() ? date : QDate::currentDate());
}

void TfrmPvJDlgSelectDate::correctDate()
{
    // 1 March 1950 is before FirstDate, so SelectedDate returns today, the two differ and the edit
    // is reset.
    if (SelectedDate() != cxdeDate->date())
        cxdeDate->setDate(QDate::currentDate());
}

// Returning true swallows Delete and Backspace, both in the date edit and in its inner line edit,
// so the date cannot be erased.
bool TfrmPvJDlgSelectDate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            return true;
    } else if (event->type() == QEvent::FocusOut && watched == cxdeDate) {
        correctDate();
    }
    return TfrmPvQjDialog::eventFilter(watched, event);
}
