#pragma once
// The inner state of pv::CalendarView, shared by its layout, painting and input files.
#include "platform/widgets/CalendarView.h"

#include <QHash>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QVector>

class QScrollBar;

namespace pv {

// One item placed in a view (an item spanning days in the month view gets one per day).
struct CalendarPlaced {
    int Item = -1;
    QRectF Rect;
};

// A day cell of the month and year views; Hidden counts the items that did not fit ("+n more").
struct CalendarDayCell {
    QDate Day;
    QRectF Rect;
    int Count = 0;
    int Hidden = 0;
};

// Where everything of one view goes for one size: computed for the widget and for a printed page.
struct CalendarLayout {
    CalendarViewKind Kind = CalendarViewKind::Day;
    QSizeF Size;
    QDate First;
    QDate Last;
    int Scale = 30;
    double RowHeight = 20;   // one ruler row of the day, week and timeline views
    double ScrollPx = 0;     // the time grid's pixels scrolled off above (day, week)
    double MaxScrollPx = 0;
    QRectF Header;
    QRectF AllDay;
    QRectF Ruler;
    QRectF Grid;             // the time grid (day, week) or the lanes (timeline)
    QVector<QDate> Days;     // the columns (day, week, timeline)
    QVector<QRectF> Columns; // their rectangles over the grid
    QVector<CalendarPlaced> Placed;
    QVector<CalendarDayCell> Cells;
    QVector<QRectF> MonthBlocks; // the year view's months
    QVector<qint64> Lanes;       // the timeline's calendars
    QVector<QRectF> LaneRects;
    double LaneLabelWidth = 0;

    // The y of a minute of the day in the time grid (day and week views).
    double MinuteY(double minute) const { return Grid.top() + minute / Scale * RowHeight - ScrollPx; }
    // The x of an instant in the timeline.
    double TimelineX(const QDateTime& t) const;
};

struct CalendarHitInfo {
    CalendarHit Kind = CalendarHit::Other;
    int Item = -1;
    QDateTime Time;
    bool AllDay = false;
    qint64 ResourceId = 0;
};

struct CalendarView::Private {
    CalendarView* q = nullptr;
    CalendarViewKind kind = CalendarViewKind::Day;
    QDate date = QDate::currentDate();
    int scale = 30;
    int topMinute = 8 * 60; // the day and week views open at 8:00
    CalendarItems items;
    QHash<QDate, QVector<int>> byDay; // item indexes by each day they touch, in start order
    QSet<qint64> hidden;
    QMap<qint64, QString> resourceCaptions;
    QList<QPair<qint64, int>> selection;
    QDateTime selStart;
    QDateTime selFinish;
    bool selAllDay = false;
    QScrollBar* vbar = nullptr;
    CalendarLayout layout;
    bool layoutDirty = true;
    QDate emittedFirst;
    QDate emittedLast;

    bool visible(int item) const { return !hidden.contains(items.at(item).ResourceId); }
    bool selected(int item) const;
    // The visible items touching a day, in start order (all-day ones first).
    QVector<int> dayItems(const QDate& day) const;
    void rebuildIndex();

    QDate first() const;
    QDate last() const;
    // Lays the view out for a size; rowHeight and the top minute set the time grid.
    CalendarLayout computeLayout(const QSizeF& size, double rowHeight, int topMinute) const;
    void layoutTimeGrid(CalendarLayout& l, int topMinute) const;
    void layoutMonth(CalendarLayout& l) const;
    void layoutYear(CalendarLayout& l) const;
    void layoutTimeline(CalendarLayout& l) const;
    const CalendarLayout& widgetLayout();
    CalendarHitInfo hitTest(const QPointF& pos);
    void paint(QPainter& p, const CalendarLayout& l, bool printing) const;
    void paintTimeGrid(QPainter& p, const CalendarLayout& l) const;
    void paintMonth(QPainter& p, const CalendarLayout& l) const;
    void paintYear(QPainter& p, const CalendarLayout& l) const;
    void paintTimeline(QPainter& p, const CalendarLayout& l) const;
    void paintItem(QPainter& p, const QRectF& r, int item, bool withTime) const;

    void changed();          // the view's dates, kind or items changed: lay out again and repaint
    void reportPeriod();
    void setSelection(const QList<QPair<qint64, int>>& selection);
    void movePeriod(int steps);
};

// The first day of the week holding a date, after the locale.
QDate CalendarWeekStart(const QDate& date);
// The last day an item touches (a finish at midnight ends on the day before).
QDate CalendarLastDay(const CalendarItem& item);
// Minutes of a wall time counted from a day's midnight, clipped to that day.
double CalendarDayMinute(const QDateTime& t, const QDate& day);
// Whether an item goes to the all-day band: all-day or a day or longer.
bool CalendarIsAllDay(const CalendarItem& item);

} // namespace pv
