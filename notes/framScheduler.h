#pragma once
// The organizer page's frame: the calendar view over the events of its own data module. The loaded
// range is the union of the view's visible dates and the navigator's months; an unchanged union
// loads nothing, a failed load is retried the next time. Events are created, edited and deleted
// through the event dialog; a member of a series asks whether the occurrence or the series is meant.
#include "notes/dmScheduler.h"
#include "platform/DateTime.h"
#include "platform/widgets/DateNavigator.h"

#include <QDate>
#include <QPageLayout>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;
class TPvJSchedulerResourceDataController;
class TfrmPvJDlgSchedulerEvent;
struct TPvJSchedulerCalendarChoiceRec;
namespace pv {
class CalendarView;
struct CalendarItem;
} // namespace pv

class TframScheduler : public QWidget {
    Q_OBJECT
public:
    explicit TframScheduler(QWidget* parent = nullptr);
    ~TframScheduler() override;

    pv::CalendarView* cxScheduler = nullptr;
    TdmScheduler* Scheduler() const { return m_scheduler.get(); }
    // The frame's calendar rows (none while the calendar module does not exist).
    TPvJSchedulerResourceDataController* CalendarController() const { return m_calendars; }

    // The date the view shows.
    QDate SelectedDate() const;
    // Moves the view and the navigator to the date.
    void GoToDate(const QDate& date);
    // -70000 asks for the date first ("Select Date"); false when cancelled.
    bool GoToDate(double date);
    void GoToToday();
    // 0 ordinary, 1 all-day, 2 recurring; other kinds do nothing.
    void NewEvent(int kind);
    void EditSelectedEvent();
    // Opens the stored event (the reminder window's Open Item).
    void EditEvent(std::int32_t eventId);
    void DeleteSelectedEvents();
    void PrintCalendar();
    void PrintPreview();
    void PageSetup();
    // Renders the current view onto the printer's pages with the frame's page layout.
    void PrintTo(QPrinter& printer);
    QPageLayout PageLayout() const { return m_pageLayout; }
    void SetTimeScale(int minutes);
    int TimeScale() const;
    // Back to the day view, then the visible range is refreshed.
    void ResetActiveView();
    // The view of a view tag (0 day, 3 week, 5 month, 6 timeline, 7 year; others the day view).
    void ShowView(int tag);
    int ViewTag() const;
    void RefreshEvents();
    void LoadRange(bool useNavigator, const QDate& start, const QDate& finish);
    void SetCalendarVisible(std::int64_t id, bool visible);
    void SetDateNavigator(pv::DateNavigator* navigator);
    pv::DateNavigator* DateNavigator() const { return m_navigator; }

    // The loaded range (whole days; -70000 while nothing is loaded).
    double LastStart = pv::kDateTimeNotSet;
    double LastFinish = pv::kDateTimeNotSet;
    // Loads follow the view once the session's start-up ran (RefreshEvents switches this on).
    bool LoadingEnabled = false;

    std::function<void(int count)> OnSelectionCountChanged;
    std::function<void(int viewKind)> OnViewTypeChanged;
    std::function<void(const QPoint& globalPos)> OnTimeRulerPopup;
    std::function<void(const QPoint& globalPos)> OnPopup;
    // After events were stored or deleted (bold days and reminders follow).
    std::function<void()> OnEventsChanged;

    // The texts of the questions.
    static QString DeleteQuestion() { return QStringLiteral("Are you sure you want to delete selected event(s)?"); }
    static QString DeleteOccurrenceQuestion(const QString& caption);
    static QString OpenOccurrenceQuestion(const QString& caption);

private:
    void showEvents();
    // The program's current printer, on the calendar's page layout.
    std::unique_ptr<QPrinter> newPrinter() const;
    void periodChanged(const QDate& first, const QDate& last);
    void contextMenu(const QPoint& globalPos, int hit, const QDateTime& time);
    void editItem(const pv::CalendarItem& item);
    void newEventAt(const QDateTime& start, const QDateTime& finish, bool allDay, bool recurring);
    const TPvJSchedulerOccurrenceRec* occurrenceOf(qint64 key, int index) const;
    QList<TPvJSchedulerCalendarChoiceRec> calendarChoices() const;
    // Opens the event dialog; save stores what OK hands over.
    bool runEventDialog(const TPvJSchedulerEventInfoRec& event, bool allowSeries,
                        const std::function<void(TPvJSchedulerEventInfoRec&)>& save);
    void eventsChanged();
    bool guarded(const std::function<void()>& work);

    std::unique_ptr<TdmScheduler> m_scheduler;
    TPvJSchedulerResourceDataController* m_calendars = nullptr;
    QPointer<pv::DateNavigator> m_navigator;
    TPvJSchedulerOccurrenceArray m_occurrences;
    QPageLayout m_pageLayout;
    bool m_loading = false;
};
