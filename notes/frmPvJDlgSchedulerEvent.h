#pragma once
// The event dialog of the organizer: subject, place, times, calendar, label, show-time-as, reminder,
// message and the series rule. OK hands the event to OnSave; a refusal is shown and the dialog stays
// open with the edits.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmPvQjDialog.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

struct TPvJSchedulerCalendarChoiceRec {
    std::int64_t Id = 0;
    QString Name;
    QColor Color;
};

class TfrmPvJDlgSchedulerEvent : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgSchedulerEvent(QWidget* parent = nullptr);

    void SetCalendars(const QList<TPvJSchedulerCalendarChoiceRec>& calendars);
    // Fills the dialog; allowSeries false hides the series part (one occurrence is edited).
    void Prepare(const TPvJSchedulerEventInfoRec& event, bool allowSeries);
    // The event as edited over the one prepared; false with the reason when it cannot be stored.
    bool ReadEvent(TPvJSchedulerEventInfoRec& event, QString& error) const;
    // Shows the dialog modally; true once OnSave accepted the event (then written back).
    bool Execute(TPvJSchedulerEventInfoRec& event);
    // "15 minutes", "1 hour", "2 days", "1 week" and the like.
    static QString MinutesText(int minutes);

    // Stores the event; false with the reason keeps the dialog open.
    std::function<bool(TPvJSchedulerEventInfoRec& event, QString& error)> OnSave;

    // Reminder choices in minutes (all within a smallint).
    static QList<int> ReminderChoices();
    // Label colours as stored (0: none).
    static QList<QPair<QString, std::int32_t>> LabelChoices();

    QLineEdit* cxteCaption = nullptr;
    QLineEdit* cxteLocation = nullptr;
    QDateEdit* cxdeStart = nullptr;
    QTimeEdit* cxteStartTime = nullptr;
    QDateEdit* cxdeFinish = nullptr;
    QTimeEdit* cxteFinishTime = nullptr;
    QCheckBox* cxchkAllDay = nullptr;
    QComboBox* cxcbCalendar = nullptr;
    QComboBox* cxcbLabel = nullptr;
    QComboBox* cxcbShowTimeAs = nullptr;
    QCheckBox* cxchkReminder = nullptr;
    QComboBox* cxcbReminder = nullptr;
    QPlainTextEdit* cxmMessage = nullptr;
    QGroupBox* gbRecurrence = nullptr;
    QComboBox* cxcbFrequency = nullptr;
    QSpinBox* cxseInterval = nullptr;
    QList<QCheckBox*> cxchkWeekdays; // Monday first
    QRadioButton* rbNoEnd = nullptr;
    QRadioButton* rbEndAfter = nullptr;
    QSpinBox* cxseCount = nullptr;
    QRadioButton* rbEndBy = nullptr;
    QDateEdit* cxdeUntil = nullptr;

private:
    void okClicked();
    void allDayToggled(bool allDay);
    void frequencyChanged();

    TPvJSchedulerEventInfoRec m_event;
    // A rule the dialog could not read is kept as it was unless the series part is changed.
    bool m_ruleUnreadable = false;
    bool m_seriesTouched = false;
    bool m_allowSeries = true;
};
