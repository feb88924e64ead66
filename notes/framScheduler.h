#pragma once
// The organizer page's frame: the day view of one date beside a month navigator. Events come later;
// the day view shows the selected date and its hours.
#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QListWidget;

class TframScheduler : public QWidget {
    Q_OBJECT
public:
    explicit TframScheduler(QWidget* parent = nullptr);

    QDate SelectedDate() const;
    void GoToDate(const QDate& date);

    QCalendarWidget* cxDateNavigator = nullptr;
    QLabel* lblDay = nullptr;
    // One row per hour of the day.
    QListWidget* cxSchedulerDayView = nullptr;

private:
    void dateChanged();
};
