#pragma once
// A calendar of timed items in five views (day, week, month, year, timeline), with a time ruler
// scaled 5 to 60 minutes. It holds only what it is given: the owner hands it the items of the range
// it reports and answers its requests (new item, edit, delete, context menu).
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

class QPainter;

namespace pv {

// Tags as the organizer stores them: 0 day, 3 week, 5 month, 6 timeline, 7 year.
enum class CalendarViewKind { Day = 0, Week = 3, Month = 5, Timeline = 6, Year = 7 };

struct CalendarItem {
    qint64 Key = 0;        // the owner's id of the item (an event id)
    int Index = -1;        // occurrence index within a series, -1 for a single item
    QDateTime Start;       // local wall time
    QDateTime Finish;
    bool AllDay = false;
    QString Caption;
    QString Location;
    QColor Color;          // the calendar's colour
    QColor LabelColor;     // invalid: none
    qint64 ResourceId = 0; // the calendar
    bool Recurring = false;
    bool Reminder = false;
};
using CalendarItems = QList<CalendarItem>;

// What a right click hit.
enum class CalendarHit { Item, Time, TimeRuler, Other };

class CalendarView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarView(QWidget* parent = nullptr);
    ~CalendarView() override;

    void SetViewKind(CalendarViewKind kind);
    CalendarViewKind ViewKind() const;
    // The date the view shows (day view) or that its week, month or year holds.
    void SetDate(const QDate& date);
    QDate Date() const;
    QDate FirstVisibleDate() const;
    QDate LastVisibleDate() const;
    // Minutes per ruler row of the day, week and timeline views: 5, 6, 10, 15, 30 or 60 (others are
    // taken as given within 5-60).
    void SetTimeScale(int minutes);
    int TimeScale() const;

    // Replaces the items (those outside the visible dates are kept for later views).
    void SetItems(const CalendarItems& items);
    const CalendarItems& Items() const;
    // Calendars whose items are hidden.
    void SetResourceVisible(qint64 resourceId, bool visible);
    bool IsResourceVisible(qint64 resourceId) const;
    // The caption of a calendar's lane in the timeline.
    void SetResourceCaption(qint64 resourceId, const QString& caption);

    // Selected items in the order selected.
    CalendarItems SelectedItems() const;
    int SelectedCount() const;
    void SelectItem(qint64 key, int index, bool add = false);
    void ClearSelection();
    // The selected time span (start == finish after a click on a time).
    QDateTime SelectedStart() const;
    QDateTime SelectedFinish() const;
    void SelectTime(const QDateTime& start, const QDateTime& finish);

    // Where the view shows things (widget coordinates; empty when not shown): an item (its first
    // piece; in the year view its first day), a day (its column or cell), and how many items of a
    // month day did not fit ("+n more").
    QRect ItemRect(qint64 key, int index) const;
    QRect DayRect(const QDate& day) const;
    int HiddenItemCount(const QDate& day) const;
    // What a point hits, and the time there (Time and TimeRuler hits).
    CalendarHit HitAt(const QPoint& pos, QDateTime* time = nullptr) const;
    // The minute of the day at the top of the day and week views' time grid.
    int TopMinute() const;

    // Paints the current view into a page rectangle, the day's hours limited to [fromHour, toHour).
    void Render(QPainter& painter, const QRectF& page, int fromHour = 8, int toHour = 17) const;

signals:
    // The visible dates changed (view kind, date, or scrolling).
    void PeriodChanged(const QDate& first, const QDate& last);
    void ViewKindChanged(pv::CalendarViewKind kind);
    void SelectionChanged(int count);
    // Double click (or Enter) on an item.
    void ItemActivated(const pv::CalendarItem& item);
    // Double click on a free time or day: a new item there.
    void NewItemRequested(const QDateTime& start, const QDateTime& finish, bool allDay);
    // Delete key with a selection.
    void DeleteRequested();
    // Right button; time is the clicked time for Time and TimeRuler hits.
    void ContextMenuRequested(const QPoint& globalPos, pv::CalendarHit hit, const QDateTime& time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;
    Private* d;
};

} // namespace pv
