/*
 * Edits one calendar event as a form and turns the form back into an event record. Prepare copies
 * the record into m_event and fills the widgets; ReadEvent starts from that copy and lays the
 * widgets' values over it. OK runs ReadEvent and then OnSave, and m_event is replaced and the
 * dialog closed after both accept, so Execute can hand m_event to its caller. SetCalendars has to
 * run before Prepare, which looks up the event's calendar in the combo box. m_seriesTouched and
 * m_ruleUnreadable together decide whether a stored series rule is rewritten.
 */
#include "notes/frmPvJDlgSchedulerEvent.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "notes/PvJEventRecurrence.h"
#include "notes/PvJReminderEngine.h"
#include "platform/ColorsGui.h"
#include "platform/DateTime.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// Indexed by the row of cxcbFrequency. The order must match the items added in the constructor and
// the list in Prepare that turns a stored name back into a row.
const char* const kFrequencies[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};

// An invalid colour gives a transparent square of the same size, so entries without a colour stay
// aligned with the others.
QIcon colorSquare(const QColor& color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    if (color.isValid()) {
        QPainter painter(&pixmap);
        painter.setPen(Qt::gray);
        // The one-pixel outline reaches one pixel beyond the given width and height, so 11 by 11
        // ends exactly on the last row and column of the 12 by 12 pixmap.
        painter.drawRect(0, 0, 11, 11);
    }
    return QIcon(pixmap);
}

} // namespace

// Picks the largest unit that divides the value without a remainder, trying weeks, days and hours
// in that order. 2880 is no multiple of 10080 but is 2 times 1440, so it reads "2 days"; 90 fits
// none of them and stays "90 minutes".
QString TfrmPvJDlgSchedulerEvent::MinutesText(int minutes)
{
    // Zero is divisible by every unit and would otherwise come out as "0 weeks".
    if (minutes == 0)
        return QStringLiteral("0 minutes");
    if (minutes % 10080 == 0)
        return minutes == 10080 ? QStringLiteral("1 week") : QStringLiteral("%1 weeks").arg(minutes / 10080);
    if (minutes % 1440 == 0)
        return minutes == 1440 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(minutes / 1440);
    if (minutes % 60 == 0)
        return minutes == 60 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(minutes / 60);
    return QStringLiteral("%1 minutes").arg(minutes);
}

QList<int> TfrmPvJDlgSchedulerEvent::ReminderChoices()
{
    // The constructor looks up 15 here for its default, so that value has to stay in the list.
    // Prepare appends a stored value that is missing.
    return {0, 5, 10, 15, 30, 60, 120, 240, 480, 720, 1440, 2880, 10080, 20160};
}

// The entry with colour 0 must stay first, since Prepare falls back to row 0 when a stored colour
// is not listed. As an example of the byte order, 0x5A6BE8 is blue 5A, green 6B and red E8.
QList<QPair<QString, std::int32_t>> TfrmPvJDlgSchedulerEvent::LabelChoices()
{
    // Colours as stored (blue in the high byte).
    return {{QStringLiteral("None"), 0},
            {QStringLiteral("Important"), 0x5A6BE8},
            {QStringLiteral("Business"), 0xE0A44F},
            {QStringLiteral("Personal"), 0x6FCB8E},
            {QStringLiteral("Vacation"), 0xB4E6F0},
            {QStringLiteral("Must Attend"), 0x3CA0F0},
            {QStringLiteral("Travel Required"), 0xE6D27A},
            {QStringLiteral("Needs Preparation"), 0xB0B0B0},
            {QStringLiteral("Birthday"), 0xD79AC8},
            {QStringLiteral("Anniversary"), 0x9DDFC9},
            {QStringLiteral("Phone Call"), 0x9CE3F5}};
}

TfrmPvJDlgSchedulerEvent::TfrmPvJDlgSchedulerEvent(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgSchedulerEvent"));
    setWindowTitle(QStringLiteral("Event"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    cxteCaption = new QLineEdit(this);
    cxteCaption->setObjectName(QStringLiteral("cxteCaption"));
    cxteCaption->setMaxLength(255);
    form->addRow(QStringLiteral("Subject:"), cxteCaption);
    cxteLocation = new QLineEdit(this);
    cxteLocation->setObjectName(QStringLiteral("cxteLocation"));
    cxteLocation->setMaxLength(255);
    form->addRow(QStringLiteral("Location:"), cxteLocation);
    // Takes the member pointers by reference, so one call both creates the two edits and stores
    // them in the class. The row is returned without a parent until the form takes it.
    const auto dateRow = [this](QDateEdit*& date, QTimeEdit*& time, const char* dateName, const char* timeName) {
        auto* row = new QHBoxLayout();
        date = new QDateEdit(this);
        date->setObjectName(QString::fromLatin1(dateName));
        date->setCalendarPopup(true);
        time = new QTimeEdit(this);
        time->setObjectName(QString::fromLatin1(timeName));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        row->addWidget(date, 1);
        row->addWidget(time);
        return row;
    };
    auto* startRow = dateRow(cxdeStart, cxteStartTime, "cxdeStart", "cxteStartTime");
    cxchkAllDay = new QCheckBox(QStringLiteral("All day event"), this);
    cxchkAllDay->setObjectName(QStringLiteral("cxchkAllDay"));
    startRow->addWidget(cxchkAllDay);
    form->addRow(QStringLiteral("Start time:"), startRow);
    form->addRow(QStringLiteral("End time:"), dateRow(cxdeFinish, cxteFinishTime, "cxdeFinish", "cxteFinishTime"));
    cxcbCalendar = new QComboBox(this);
    cxcbCalendar->setObjectName(QStringLiteral("cxcbCalendar"));
    form->addRow(QStringLiteral("Calendar:"), cxcbCalendar);
    cxcbLabel = new QComboBox(this);
    cxcbLabel->setObjectName(QStringLiteral("cxcbLabel"));
    // The raw colour goes in as item data: Prepare finds the row by it and ReadEvent stores it.
    // Colour 0 is passed on as an invalid QColor and so gets the transparent square.
    for (const auto& [name, color] : LabelChoices())
        cxcbLabel->addItem(colorSquare(color ? pv::toQColor(pv::TColor(color)) : QColor()), name, color);
    form->addRow(QStringLiteral("Label:"), cxcbLabel);
    cxcbShowTimeAs = new QComboBox(this);
    cxcbShowTimeAs->setObjectName(QStringLiteral("cxcbShowTimeAs"));
    // The row number itself is what ReadEvent stores in State, so these items cannot be reordered
    // without changing the meaning of stored events.
    cxcbShowTimeAs->addItems({QStringLiteral("Free"), QStringLiteral("Tentative"), QStringLiteral("Busy"), QStringLiteral("Out Of Office")});
    form->addRow(QStringLiteral("Show time as:"), cxcbShowTimeAs);
    auto* reminderRow = new QHBoxLayout();
    cxchkReminder = new QCheckBox(QStringLiteral("Reminder:"), this);
    cxchkReminder->setObjectName(QStringLiteral("cxchkReminder"));
    cxcbReminder = new QComboBox(this);
    cxcbReminder->setObjectName(QStringLiteral("cxcbReminder"));
    for (int minutes : ReminderChoices())
        cxcbReminder->addItem(MinutesText(minutes), minutes);
    // 15 is at index 3. Prepare does not move the row for an event without a reminder, so on a new
    // dialog this is what the user gets on ticking the box.
    cxcbReminder->setCurrentIndex(ReminderChoices().indexOf(15));
    connect(cxchkReminder, &QCheckBox::toggled, cxcbReminder, &QWidget::setEnabled);
    reminderRow->addWidget(cxchkReminder);
    reminderRow->addWidget(cxcbReminder, 1);
    form->addRow(reminderRow);
    root->addLayout(form);

    gbRecurrence = new QGroupBox(QStringLiteral("Recurrence"), this);
    gbRecurrence->setObjectName(QStringLiteral("gbRecurrence"));
    // An unchecked group box disables its children. Its check mark is also what ReadEvent takes as
    // the wish for a series.
    gbRecurrence->setCheckable(true);
    gbRecurrence->setChecked(false);
    auto* rec = new QVBoxLayout(gbRecurrence);
    auto* every = new QHBoxLayout();
    cxcbFrequency = new QComboBox(gbRecurrence);
    cxcbFrequency->setObjectName(QStringLiteral("cxcbFrequency"));
    cxcbFrequency->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"), QStringLiteral("Yearly")});
    cxcbFrequency->setCurrentIndex(1);
    cxseInterval = new QSpinBox(gbRecurrence);
    cxseInterval->setObjectName(QStringLiteral("cxseInterval"));
    cxseInterval->setRange(1, 999);
    every->addWidget(cxcbFrequency);
    every->addWidget(new QLabel(QStringLiteral("every"), gbRecurrence));
    every->addWidget(cxseInterval);
    every->addStretch(1);
    rec->addLayout(every);
    auto* days = new QHBoxLayout();
    // Qt numbers the days from 1 for Monday to 7 for Sunday, so the box of a day is at index day -
    // 1 in cxchkWeekdays. Prepare and ReadEvent rely on that.
    for (int day = 1; day <= 7; ++day) {
        auto* box = new QCheckBox(QLocale().dayName(day, QLocale::ShortFormat), gbRecurrence);
        box->setObjectName(QStringLiteral("cxchkWeekday%1").arg(day));
        cxchkWeekdays << box;
        days->addWidget(box);
    }
    days->addStretch(1);
    rec->addLayout(days);
    auto* end = new QGridLayout();
    rbNoEnd = new QRadioButton(QStringLiteral("No end date"), gbRecurrence);
    rbNoEnd->setObjectName(QStringLiteral("rbNoEnd"));
    rbNoEnd->setChecked(true);
    rbEndAfter = new QRadioButton(QStringLiteral("End after:"), gbRecurrence);
    rbEndAfter->setObjectName(QStringLiteral("rbEndAfter"));
    cxseCount = new QSpinBox(gbRecurrence);
    cxseCount->setObjectName(QStringLiteral("cxseCount"));
    cxseCount->setRange(1, 999);
    cxseCount->setValue(10);
    cxseCount->setSuffix(QStringLiteral(" occurrences"));
    rbEndBy = new QRadioButton(QStringLiteral("End by:"), gbRecurrence);
    rbEndBy->setObjectName(QStringLiteral("rbEndBy"));
    cxdeUntil = new QDateEdit(gbRecurrence);
    cxdeUntil->setObjectName(QStringLiteral("cxdeUntil"));
    cxdeUntil->setCalendarPopup(true);
    end->addWidget(rbNoEnd, 0, 0);
    end->addWidget(rbEndAfter, 1, 0);
    end->addWidget(cxseCount, 1, 1);
    end->addWidget(rbEndBy, 2, 0);
    end->addWidget(cxdeUntil, 2, 1);
    rec->addLayout(end);
    root->addWidget(gbRecurrence);
    // These signals also fire when code sets the values, so filling the form in Prepare sets the
    // flag as well; Prepare clears it afterwards.
    const auto touched = [this] { m_seriesTouched = true; };
    connect(gbRecurrence, &QGroupBox::toggled, this, touched);
    connect(cxcbFrequency, &QComboBox::currentIndexChanged, this, [this, touched] {
        touched();
        frequencyChanged();
    });
    connect(cxseInterval, &QSpinBox::valueChanged, this, touched);
    connect(cxseCount, &QSpinBox::valueChanged, this, touched);
    connect(cxdeUntil, &QDateEdit::dateChanged, this, touched);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbNoEnd, rbEndAfter, rbEndBy})
        connect(b, &QAbstractButton::toggled, this, touched);
    for (QCheckBox* box : cxchkWeekdays)
        connect(box, &QCheckBox::toggled, this, touched);

    cxmMessage = new QPlainTextEdit(this);
    cxmMessage->setObjectName(QStringLiteral("cxmMessage"));
    root->addWidget(cxmMessage, 1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // Removes the connections acOk already has to this dialog, so that a click runs okClicked
    // alone and a refused event can keep the dialog open. It has to come before the connect below,
    // which it would remove too.
    acOk->disconnect(this);
    connect(acOk, &QAction::triggered, this, &TfrmPvJDlgSchedulerEvent::okClicked);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(cxchkAllDay, &QCheckBox::toggled, this, &TfrmPvJDlgSchedulerEvent::allDayToggled);
    // The frequency was set before its signal was connected, so the weekday boxes are brought into
    // line by a direct call.
    frequencyChanged();
    resize(520, 600);
    InitThemeClient();
}

void TfrmPvJDlgSchedulerEvent::SetCalendars(const QList<TPvJSchedulerCalendarChoiceRec>& calendars)
{
    cxcbCalendar->clear();
    // The id is stored as qint64, and Prepare searches with a qint64 as well, so that the two
    // values compare as the same type.
    for (const TPvJSchedulerCalendarChoiceRec& c : calendars)
        cxcbCalendar->addItem(colorSquare(c.Color), c.Name, QVariant::fromValue<qint64>(c.Id));
}

void TfrmPvJDlgSchedulerEvent::Prepare(const TPvJSchedulerEventInfoRec& event, bool allowSeries)
{
    m_event = event;
    cxteCaption->setText(event.Caption);
    cxteLocation->setText(event.Location);
    const QDateTime start = pv::toQDateTime(event.Start);
    // Not const, because the end of an all-day event is moved back by a day below. An event stored
    // from midnight on the 3rd to midnight on the 5th is shown as the 3rd to the 4th, and
    // ReadEvent adds the day again. The finish > start test keeps an event of no length from
    // showing an end before its start.
    QDateTime finish = pv::toQDateTime(event.Finish);
    cxchkAllDay->setChecked(event.AllDay);
    // An all-day event ends at the midnight after its last day; the dialog shows that last day.
    if (event.AllDay && finish.isValid() && finish > start)
        finish = finish.addDays(-1);
    // Without a valid start the event opens today at 8:00. Without a valid finish it ends on the
    // start date, 1800 seconds after the start time, so 8:00 gives 8:30.
    cxdeStart->setDate(start.isValid() ? start.date() : QDate::currentDate());
    cxteStartTime->setTime(start.isValid() ? start.time() : QTime(8, 0));
    cxdeFinish->setDate(finish.isValid() ? finish.date() : cxdeStart->date());
    cxteFinishTime->setTime(finish.isValid() ? finish.time() : cxteStartTime->time().addSecs(1800));
    // Called directly because toggled fires only when the check mark changes, and the time edits
    // must fit the event in either case.
    allDayToggled(event.AllDay);
    const int calendar = cxcbCalendar->findData(QVariant::fromValue<qint64>(event.ResourceID.toLongLong()));
    // An unknown calendar falls back to the first row. With no calendars at all the index is -1,
    // which ReadEvent refuses.
    cxcbCalendar->setCurrentIndex(calendar >= 0 ? calendar : (cxcbCalendar->count() > 0 ? 0 : -1));
    const int label = cxcbLabel->findData(event.LabelColor);
    cxcbLabel->setCurrentIndex(label >= 0 ? label : 0);
    cxcbShowTimeAs->setCurrentIndex(qBound(0, event.State, 3));
    // Zero minutes can mean either no reminder or one at the start itself, so the reminder date
    // decides between the two.
    const bool reminder = event.ReminderMinutes > 0 || pv::isDateTimeSet(event.ReminderDate);
    cxchkReminder->setChecked(reminder);
    // On a new dialog the box is already clear, so setChecked(false) emits nothing and the combo
    // box would stay enabled.
    cxcbReminder->setEnabled(reminder);
    if (reminder) {
        int index = cxcbReminder->findData(event.ReminderMinutes);
        // A stored value outside the list, 45 for example, gets a row of its own; otherwise saving
        // would replace it with another choice.
        if (index < 0) {
            cxcbReminder->addItem(MinutesText(event.ReminderMinutes), event.ReminderMinutes);
            index = cxcbReminder->count() - 1;
        }
        cxcbReminder->setCurrentIndex(index);
    }
    cxmMessage->setPlainText(event.EventMessage);

    const bool series = event.EventType == PvJSchedulerEventType::Series;
    m_allowSeries = allowSeries;
    gbRecurrence->setVisible(allowSeries);
    PvJRecurrence::Rule rule;
    // Parse runs only for a series. For other events the rule keeps its default values, which then
    // fill the hidden or unchecked recurrence part.
    m_ruleUnreadable = series && !PvJRecurrence::Parse(event.RecurrenceInfo, rule);
    if (rule.Weekdays.isEmpty())
        rule.Weekdays << cxdeStart->date().dayOfWeek();
    gbRecurrence->setChecked(series);
    // A frequency that is not in the list gives -1 and falls back to the weekly row.
    const int freq = QStringList{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"}.indexOf(rule.Frequency);
    cxcbFrequency->setCurrentIndex(freq >= 0 ? freq : 1);
    cxseInterval->setValue(qMax(1, rule.Interval));
    for (int day = 1; day <= 7; ++day)
        cxchkWeekdays[day - 1]->setChecked(rule.Weekdays.contains(day));
    // Count and end date get a usable value even when the rule has neither: 10 occurrences, and
    // three months after the start. If a rule has both, the count wins and "End after" is checked.
    cxseCount->setValue(rule.Count > 0 ? rule.Count : 10);
    cxdeUntil->setDate(rule.Until.isValid() ? rule.Until : cxdeStart->date().addMonths(3));
    (rule.Count > 0 ? rbEndAfter : rule.Until.isValid() ? rbEndBy : rbNoEnd)->setChecked(true);
    frequencyChanged();
    // Has to come last, because the setters above trigger the touched handlers. If the flag stayed
    // set, pressing OK would overwrite an unreadable rule the user never changed.
    m_seriesTouched = false;
}

void TfrmPvJDlgSchedulerEvent::allDayToggled(bool allDay)
{
    cxteStartTime->setVisible(!allDay);
    cxteFinishTime->setVisible(!allDay);
}

// Hidden boxes keep their check marks, so switching to another frequency and back loses nothing;
// ReadEvent looks at them only for a weekly rule.
void TfrmPvJDlgSchedulerEvent::frequencyChanged()
{
    const bool weekly = cxcbFrequency->currentIndex() == 1;
    for (QCheckBox* box : cxchkWeekdays)
        box->setVisible(weekly);
}

// When the result is false the event may already be partly overwritten, so callers should discard
// it, as okClicked does with its local copy.
bool TfrmPvJDlgSchedulerEvent::ReadEvent(TPvJSchedulerEventInfoRec& event, QString& error) const
{
    event = m_event;
    event.Caption = cxteCaption->text();
    event.Location = cxteLocation->text();
    event.AllDay = cxchkAllDay->isChecked();
    // All-day events run from midnight to the midnight after the last day: the 3rd to the 3rd is
    // stored as the 3rd 0:00 to the 4th 0:00. Equal start and end times pass the check below, so
    // an event of no length is allowed.
    QDateTime start(cxdeStart->date(), event.AllDay ? QTime(0, 0) : cxteStartTime->time());
    QDateTime finish(cxdeFinish->date(), event.AllDay ? QTime(0, 0) : cxteFinishTime->time());
    if (event.AllDay)
        finish = finish.addDays(1);
    if (finish < start) {
        error = QStringLiteral("The end time you entered occurs before the start time.");
        return false;
    }
    if (cxcbCalendar->currentIndex() < 0) {
        error = QStringLiteral("Choose a calendar for the event.");
        return false;
    }
    event.Start = pv::fromQDateTime(start);
    event.Finish = pv::fromQDateTime(finish);
    event.ResourceID = QString::number(cxcbCalendar->currentData().toLongLong());
    event.LabelColor = cxcbLabel->currentData().toInt();
    event.State = cxcbShowTimeAs->currentIndex();
    event.ReminderMinutes = cxchkReminder->isChecked() ? cxcbReminder->currentData().toInt() : 0;
    // While set, the reminder date says a reminder is wanted; the store's owner moves it to the
    // occurrence that is still ahead.
    event.ReminderDate = cxchkReminder->isChecked() ? TPvJReminderEngine::ReminderDateFor(event.Start, event.ReminderMinutes)
                                                    : pv::kDateTimeNotSet;
    event.EventMessage = cxmMessage->toPlainText();
    // For a single occurrence the event type and the rule stay as they were in m_event.
    if (!m_allowSeries)
        return true;
    if (!gbRecurrence->isChecked()) {
        // Only a series is turned into a single event; every other event type is kept.
        if (event.EventType == PvJSchedulerEventType::Series) {
            event.EventType = PvJSchedulerEventType::Single;
            event.RecurrenceInfo.clear();
        }
        return true;
    }
    event.EventType = PvJSchedulerEventType::Series;
    // An unreadable rule stays as stored until the user sets a new one.
    if (m_ruleUnreadable && !m_seriesTouched)
        return true;
    PvJRecurrence::Rule rule;
    rule.Frequency = QString::fromLatin1(kFrequencies[qBound(0, cxcbFrequency->currentIndex(), 3)]);
    rule.Interval = cxseInterval->value();
    if (rule.Frequency == QLatin1String("WEEKLY")) {
        for (int day = 1; day <= 7; ++day)
            if (cxchkWeekdays[day - 1]->isChecked())
                rule.Weekdays << day;
        // A weekly rule needs at least one day, so with no box ticked the weekday of the start is
        // used: a start on a Wednesday gives 3.
        if (rule.Weekdays.isEmpty())
            rule.Weekdays << start.date().dayOfWeek();
    }
    if (rbEndAfter->isChecked())
        rule.Count = cxseCount->value();
    else if (rbEndBy->isChecked()) {
        // An end on the day of the start is accepted. With "No end date" both Count and Until keep
        // their defaults.
        if (cxdeUntil->date() < start.date()) {
            error = QStringLiteral("The series cannot end before its first event.");
            return false;
        }
        rule.Until = cxdeUntil->date();
    }
    event.RecurrenceInfo = PvJRecurrence::Format(rule);
    return true;
}

// Relies on Prepare having filled the form. On cancel the caller's record is left untouched.
bool TfrmPvJDlgSchedulerEvent::Execute(TPvJSchedulerEventInfoRec& event)
{
    if (ShowModal() != mrOk)
        return false;
    event = m_event;
    return true;
}

void TfrmPvJDlgSchedulerEvent::okClicked()
{
    TPvJSchedulerEventInfoRec event;
    QString error;
    if (!ReadEvent(event, error)) {
        ShowErrorMessage(error, this);
        return;
    }
    // Without a handler the event counts as accepted, and Execute just returns it. The handler
    // gets the local copy by reference, so what it changes there ends up in m_event.
    if (OnSave) {
        bool saved = false;
        // An exception from the handler is treated like a refusal: its text is shown and the
        // dialog stays open, instead of the exception passing through Qt's signal delivery.
        try {
            saved = OnSave(event, error);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!saved) {
            ShowErrorMessage(error, this);
            return;
        }
    }
    m_event = event;
    SetModalResult(mrOk);
}
