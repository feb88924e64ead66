#pragma once
// The date view's navigation pane: a day calendar (page 0) and the month tree of one year with a
// small month calendar (page 1). Both calendars mark the days that hold entries as the ten
// calendar options say.
#include "core/ui/PvWidgets.h"
#include "platform/widgets/DateNavigator.h"

#include <QCalendarWidget>
#include <QDate>
#include <QSet>
#include <functional>

class QLabel;
class QSpinBox;
class QStackedWidget;
class QTreeView;
class TPvJArticleMonthViewDataController;
namespace pv {
class DataTreeModel;
}

// The ten options as the calendars paint with them (colours as stored, blue in the high byte).
struct TPvJCalendarPaintOptions : pv::CalendarPaintOptions {
    // From the database options (each missing one stored with its default); defaults without them.
    static TPvJCalendarPaintOptions Read();
};

// A calendar that paints days after the options; bold days are those of the date index.
class TPvJArticleCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TPvJArticleCalendar(QWidget* parent = nullptr);

    // Whether days with entries are shown bold (the main window switches it, message 2257).
    void SetBoldDays(bool on);
    // Re-reads the days of the shown month from the date index.
    void RefreshStorage();
    bool IsBoldDay(const QDate& date) const { return m_boldDays && m_days.contains(date); }
    // Paints one day as the calendar does.
    void PaintDay(QPainter* painter, const QRect& rect, QDate date) const { paintCell(painter, rect, date); }
    // The header's colour under the current options.
    QColor HeaderColor() const;
    // Where the options come from (the database options unless set).
    std::function<TPvJCalendarPaintOptions()> OptionsSource;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    TPvJCalendarPaintOptions options() const;
    bool m_boldDays = true;
    QSet<QDate> m_days;
};

class TframCalendar : public pv::Frame {
    Q_OBJECT
public:
    explicit TframCalendar(QWidget* Owner = nullptr);
    ~TframCalendar() override;

    void SetCalendarMode(int Mode);
    int CalendarMode() const { return m_mode; }
    QDate GetNavigatorDate() const;
    void SetNavigatorDate(const QDate& Date);
    int GetFocusedMonth() const;
    void FocusMonth(int Month);
    int GetYear() const;
    void SetYear(int Year);
    void SetLastActiveMonth(int Month);
    void ReloadMonths();
    void RefreshMonthCounts();
    void SetCalendarExpanded(bool Value);
    bool CalendarExpanded() const { return m_expanded; }

    std::function<void(const QDate& Start, const QDate& Finish)> OnDaySelected;
    std::function<void(int Month, int Year)> OnMonthSelected;
    std::function<void(const QDate& Date)> OnCalendarDateChanged;

    TPvJArticleCalendar* DayCalendar = nullptr;
    TPvJArticleCalendar* MonthCalendar = nullptr;
    QSpinBox* YearEdit = nullptr;
    QTreeView* MonthTree = nullptr;
    QWidget* MonthCalendarPanel = nullptr;

private:
    void DoMonthSelected(bool SyncCalendar);
    void SyncMonthCalendar();
    void MonthCalendarChanged();
    void YearChanged(int Year);

    int m_mode = 0;
    bool m_expanded = true;
    bool m_syncing = false;
    QStackedWidget* m_pages = nullptr;
    TPvJArticleMonthViewDataController* m_controller = nullptr;
    pv::DataTreeModel* m_model = nullptr;
};
