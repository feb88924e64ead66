/*
 * Asks for a publish time and for the targets it applies to, and hands the answer back as a
 * date-time, an interval and a mode number. Execute strings the steps together: Prepare fills the
 * fields, the modal loop runs until OkClicked accepts or the user cancels, and ReadResult turns
 * the widgets into values. The widgets themselves hold the state between these steps, so Prepare
 * has to come before showing and ReadResult after it. The interval is corrected while editing,
 * again on OK and once more on reading.
 */
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include "core/ui/PvJLibDlg.h"
#include "task_hub/PvJScheduler.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPastTimeMessage = QStringLiteral("You cannot set the time to publish earlier than current time.");

// Whole minutes of a time of day.
QTime wholeMinute(const QTime& t)
{
    // OkClicked compares whole minutes because the field shows only HH:mm. With the clock at
    // 10:15:40, a choice of 10:15 would otherwise count as past.
    return QTime(t.hour(), t.minute());
}

} // namespace

TfrmPvJDlgSetScheduleTime::TfrmPvJDlgSetScheduleTime(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Time To Publish"));
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lblDate = new QLabel(QStringLiteral("Date:"), this);
    lblTime = new QLabel(QStringLiteral("Time:"), this);
    deDate = new QDateEdit(this);
    deDate->setCalendarPopup(true);
    teTime = new QTimeEdit(this);
    teTime->setDisplayFormat(QStringLiteral("HH:mm"));
    grid->addWidget(lblDate, 0, 0);
    grid->addWidget(deDate, 0, 1);
    grid->addWidget(lblTime, 1, 0);
    grid->addWidget(teTime, 1, 1);
    root->addLayout(grid);

    rbCurrentOnly = new QRadioButton(this);
    rbApplyAll = new QRadioButton(this);
    cbSkipScheduled = new QCheckBox(this);
    cbAddInterval = new QCheckBox(this);
    root->addWidget(rbCurrentOnly);
    root->addWidget(rbApplyAll);
    root->addWidget(cbSkipScheduled);
    root->addWidget(cbAddInterval);

    auto* intervalRow = new QHBoxLayout;
    lblInterval = new QLabel(QStringLiteral("Interval:"), this);
    edInterval = new QLineEdit(this);
    // Digits only; editing keys still work.
    edInterval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edInterval));
    lblMinutes = new QLabel(QStringLiteral("minutes"), this);
    intervalRow->addWidget(lblInterval);
    intervalRow->addWidget(edInterval);
    intervalRow->addWidget(lblMinutes);
    root->addLayout(intervalRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both radio buttons share the dialog as parent, which makes them exclusive, so switching one
    // also toggles the other and UpdateControls may run twice; it only derives enabled states, so
    // that does no harm.
    connect(rbCurrentOnly, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(rbApplyAll, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(cbAddInterval, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // The validator accepts an empty text, so this signal also comes for an emptied field and
    // FixInterval can fill in the minimum.
    connect(edInterval, &QLineEdit::editingFinished, this, [this] { FixInterval(); });
    // Needs the widgets created above, so it stays last. It gives a dialog shown without Execute
    // its texts and defaults.
    Prepare(0, pv::kDateTimeNotSet);
}

// Puts the choices back to their defaults, so nothing carries over from an earlier showing of the
// same dialog. A kind other than 1 gets the blog wording.
void TfrmPvJDlgSetScheduleTime::Prepare(std::uint8_t kind, pv::TDateTime dateTime)
{
    const bool micro = kind == 1;
    rbCurrentOnly->setText(micro ? QStringLiteral("Apply to current microblog only") : QStringLiteral("Apply to current blog only"));
    rbApplyAll->setText(QStringLiteral("Apply to all"));
    cbSkipScheduled->setText(micro ? QStringLiteral("Don't apply to microblogs already scheduled")
                                   : QStringLiteral("Don't apply to blogs already scheduled"));
    cbAddInterval->setText(micro ? QStringLiteral("Add interval to subsequent microblogs")
                                 : QStringLiteral("Add interval to subsequent blogs"));
    rbCurrentOnly->setChecked(true);
    cbSkipScheduled->setChecked(true);
    cbAddInterval->setChecked(false);
    edInterval->setText(QString::number(kMinInterval));
    // setChecked signals only a change of state, so the enabled states are set here explicitly for
    // the case that nothing changed.
    UpdateControls();
    const pv::TDateTime shown = pv::isDateTimeSet(dateTime) ? dateTime : TPvJScheduler::Now();
    deDate->setDate(pv::toQDate(shown));
    teTime->setTime(pv::toQTime(shown));
}

void TfrmPvJDlgSetScheduleTime::UpdateControls()
{
    const bool all = rbApplyAll->isChecked();
    cbSkipScheduled->setEnabled(all);
    cbAddInterval->setEnabled(all);
    // A disabled check box keeps its mark, so the mark alone is not enough: after going back to
    // the current target the interval must be off although the box may still be checked.
    const bool interval = all && cbAddInterval->isChecked();
    edInterval->setEnabled(interval);
    lblInterval->setEnabled(interval);
    lblMinutes->setEnabled(interval);
}

// Forces the text into the allowed range: empty gives 2, "1" gives 2, "999999999" gives 144000.
void TfrmPvJDlgSetScheduleTime::FixInterval()
{
    bool ok = false;
    const qint64 value = edInterval->text().toLongLong(&ok);
    qint64 fixed = ok ? value : kMinInterval;
    if (fixed < kMinInterval)
        fixed = kMinInterval;
    if (fixed > kMaxInterval)
        fixed = kMaxInterval;
    // The text is replaced only when its value changes, so "007" stays as typed.
    if (!ok || fixed != value)
        edInterval->setText(QString::number(fixed));
}

void TfrmPvJDlgSetScheduleTime::ResetToNow()
{
    const pv::TDateTime now = TPvJScheduler::Now();
    deDate->setDate(pv::toQDate(now));
    teTime->setTime(pv::toQTime(now));
}

void TfrmPvJDlgSetScheduleTime::OkClicked()
{
    // Read once, so that the date and the time are checked against the same moment.
    const pv::TDateTime now = TPvJScheduler::Now();
    const QDate today = pv::toQDate(now);
    const QDate date = deDate->date();
    QWidget* focus = nullptr;
    // The time matters only on the current day; a later date passes with any time. The field at
    // fault is remembered for the focus.
    if (date < today)
        focus = deDate;
    else if (date == today && wholeMinute(teTime->time()) < wholeMinute(pv::toQTime(now)))
        focus = teTime;
    if (focus) {
        // The program's question box; the answer does not matter.
        AskYesNo(kPastTimeMessage, this);
        // Both fields go back to now, even if only one was wrong, and the dialog stays open
        // because accept is not reached.
        ResetToNow();
        focus->setFocus();
        return;
    }
    // Corrects the interval even when editingFinished has not come, as when a caller invokes
    // OkClicked directly.
    FixInterval();
    accept();
}

// Seconds are dropped from the time. For the current target alone the interval is 0 and the check
// boxes are ignored, whatever marks they still carry.
void TfrmPvJDlgSetScheduleTime::ReadResult(pv::TDateTime& dateTime, std::int32_t& interval, std::uint8_t& applyMode) const
{
    interval = 0;
    dateTime = pv::fromQDate(deDate->date()) + pv::fromQTime(wholeMinute(teTime->time()));
    if (rbCurrentOnly->isChecked()) {
        applyMode = 0;
        return;
    }
    applyMode = cbSkipScheduled->isChecked() ? 1 : 2;
    if (cbAddInterval->isChecked()) {
        bool ok = false;
        const int value = edInterval->text().toInt(&ok);
        // Limits the value again for a caller that reads without going through OkClicked: 200000
        // gives 144000, an empty field gives 2.
        interval = ok ? std::clamp(value, kMinInterval, kMaxInterval) : kMinInterval;
    }
}

// After a cancel the three output arguments keep the caller's values, since ReadResult is not
// reached.
bool TfrmPvJDlgSetScheduleTime::Execute(std::uint8_t kind, pv::TDateTime& dateTime, std::int32_t& interval, std::uint8_t& applyMode)
{
    Prepare(kind, dateTime);
    if (exec() != QDialog::Accepted)
        return false;
    ReadResult(dateTime, interval, applyMode);
    return true;
}
