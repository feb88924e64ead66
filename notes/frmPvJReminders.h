#pragma once
// The reminder window: the reminders that fell due, with Open Item, Dismiss, Dismiss All and Snooze.
// One window for the session; it hides when nothing is left to remind of.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmPvQj.h"

#include <QPointer>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TPvJReminderEngine;

class TfrmPvJReminders : public TfrmPvQj {
    Q_OBJECT
public:
    explicit TfrmPvJReminders(QWidget* parent = nullptr);
    ~TfrmPvJReminders() override;

    // Shows what the engine reports and acts through it.
    void Attach(TPvJReminderEngine* engine);
    // Lists the reminders (earliest first) and comes forward; an empty list hides the window.
    void ShowReminders(const TPvJSchedulerEventInfoArray& due);
    // The event ids of the listed reminders, in order.
    QList<std::int32_t> ListedIds() const;
    // Acts on the selected reminders (the first one when none is selected).
    void DismissSelected();
    void DismissAll();
    void SnoozeSelected();
    void OpenSelected();

    // Opens the event of the reminder.
    std::function<void(std::int32_t eventId)> OnOpenItem;

    // Snooze choices in minutes.
    static QList<int> SnoozeChoices();

    QLabel* lblSubject = nullptr;
    QLabel* lblStart = nullptr;
    QTreeWidget* lvReminders = nullptr;
    QPushButton* btnDismissAll = nullptr;
    QPushButton* btnOpenItem = nullptr;
    QPushButton* btnDismiss = nullptr;
    QComboBox* cxcbSnooze = nullptr;
    QPushButton* btnSnooze = nullptr;

private:
    QList<std::int32_t> selectedIds() const;
    void refill();
    void selectionChanged();

    QPointer<TPvJReminderEngine> m_engine;
    TPvJSchedulerEventInfoArray m_due;
};
