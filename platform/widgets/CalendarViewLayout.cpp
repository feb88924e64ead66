// Where the calendar views put their days, hours and items, and what a point hits.
#include "platform/widgets/CalendarViewPrivate.h"

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

// Sizes are in the units of the layout's Size. paintMonth repeats kMonthDayLine and kMonthItemLine
// as the plain numbers 18 and 16, so a change here must be made there too, or the "+n more" line
// leaves its place.
constexpr double kHeaderHeight = 24;
constexpr double kRulerWidth = 52;
constexpr double kBandLine = 20;
constexpr int kBandMaxLines = 6;
constexpr double kMonthHeader = 20;
constexpr double kMonthDayLine = 18;
constexpr double kMonthItemLine = 16;
constexpr double kLaneLine = 18;
constexpr double kTimelineHeader = 36;

// Greedy lanes: each item goes to the first lane free at its start.
template <class Start, class End>
QVector<int> assignLanes(const QVector<int>& order, Start start, End end, int* laneCount)
{
    // The result runs parallel to order: lanes[k] belongs to order[k], not to item k. A lane whose
    // last item ends exactly at the next start counts as free. Spans 9:00-10:00, 9:30-11:00 and
    // 10:00-10:30 get lanes 0, 1, 0. Input sorted by start keeps the lane count small; unsorted
    // input only wastes lanes.
    QVector<int> lanes(order.size());
    QVector<double> laneEnd;
    for (int k = 0; k < order.size(); ++k) {
        const double s = start(order.at(k));
        int lane = 0;
        while (lane < laneEnd.size() && laneEnd.at(lane) > s)
            ++lane;
        if (lane == laneEnd.size())
            laneEnd.append(0);
        // The tiny minimum length keeps two items without duration at the same start from sharing
        // a lane and covering each other.
        laneEnd[lane] = std::max(end(order.at(k)), s + 1e-6);
        lanes[k] = lane;
    }
    *laneCount = int(laneEnd.size());
    return lanes;
}

} // namespace

// A finish at midnight does not occupy the day it names: 3 May 10:00 to 5 May 00:00 ends on 4 May.
// A missing finish, or one not after the start, leaves the item on its start day.
QDate CalendarLastDay(const CalendarItem& item)
{
    const QDate day = item.Start.date();
    if (!item.Finish.isValid() || item.Finish <= item.Start)
        return day;
    QDate end = item.Finish.date();
    if (end > day && item.Finish.time() == QTime(0, 0))
        end = end.addDays(-1);
    return end;
}

// Cuts a time to the given day, so an item from 22:00 to 02:00 covers minutes 1320 to 1440 on its
// first day and 0 to 120 on the next.
double CalendarDayMinute(const QDateTime& t, const QDate& day)
{
    if (t.date() < day)
        return 0;
    if (t.date() > day)
        return 1440;
    return t.time().msecsSinceStartOfDay() / 60000.0;
}

// Needs Days and Grid to be filled in first. Times outside the period are pulled to its edges.
// With seven days and a grid 700 wide starting at 110, noon on the second day is minute 2160 of
// 10080, which gives x = 260.
double CalendarLayout::TimelineX(const QDateTime& t) const
{
    const double total = double(Days.size()) * 1440;
    double m = double(First.daysTo(t.date())) * 1440 + t.time().msecsSinceStartOfDay() / 60000.0;
    m = std::clamp(m, 0.0, total);
    return Grid.left() + m / total * Grid.width();
}

// Everything is placed from the origin (0, 0) within size, so the same code can lay out any area.
// The layout carries its own kind, dates and scale, which lets paint work from it alone for these.
// topMinute matters only to the day and week views.
CalendarLayout CalendarView::Private::computeLayout(const QSizeF& size, double rowHeight, int topMinute) const
{
    CalendarLayout l;
    l.Kind = kind;
    l.Size = size;
    l.First = first();
    l.Last = last();
    l.Scale = scale;
    l.RowHeight = rowHeight;
    switch (kind) {
    case CalendarViewKind::Day:
    case CalendarViewKind::Week:
        layoutTimeGrid(l, topMinute);
        break;
    case CalendarViewKind::Month:
        layoutMonth(l);
        break;
    case CalendarViewKind::Year:
        layoutYear(l);
        break;
    case CalendarViewKind::Timeline:
        layoutTimeline(l);
        break;
    }
    return l;
}

// The order of steps matters: the number of band lanes sets the band's height, that sets the top
// of the grid, and the grid's height limits the scroll. MinuteY is used for the timed items only
// after all of these are known.
void CalendarView::Private::layoutTimeGrid(CalendarLayout& l, int topMinute) const
{
    const double w = l.Size.width();
    const double h = l.Size.height();
    for (QDate d = l.First; d <= l.Last; d = d.addDays(1))
        l.Days.append(d);
    const double colWidth = std::max(1.0, (w - kRulerWidth) / l.Days.size());

    // The all-day band: items of a day or more, one line each, spanning their days.
    QVector<int> allDay;
    // An item listed under several days must enter the band once, as a single bar.
    QSet<int> seen;
    for (const QDate& d : std::as_const(l.Days))
        for (int i : dayItems(d))
            if (CalendarIsAllDay(items.at(i)) && !seen.contains(i)) {
                seen.insert(i);
                allDay.append(i);
            }
    std::stable_sort(allDay.begin(), allDay.end(), [this](int a, int b) { return items.at(a).Start < items.at(b).Start; });
    int bandLines = 0;
    // Days outside the view are clamped to its first or last column. An item that began two days
    // before First and ends on the third visible day takes lane span 0 to 3, the end being
    // exclusive.
    const auto dayIndex = [&l](const QDate& d) { return double(l.First.daysTo(std::clamp(d, l.First, l.Last))); };
    const QVector<int> bandLane = assignLanes(
        allDay, [&](int i) { return dayIndex(items.at(i).Start.date()); }, [&](int i) { return dayIndex(CalendarLastDay(items.at(i))) + 1; },
        &bandLines);
    // The 14 units beyond the item lines leave a free strip where hitTest can still find the day,
    // even when the band is full. Two lines give 54, none gives 14.
    const double bandHeight = std::min(bandLines, kBandMaxLines) * kBandLine + kBandLine / 2 + 4;
    l.Header = QRectF(kRulerWidth, 0, w - kRulerWidth, kHeaderHeight);
    l.AllDay = QRectF(kRulerWidth, kHeaderHeight, w - kRulerWidth, bandHeight);
    const double gridTop = kHeaderHeight + bandHeight;
    l.Grid = QRectF(kRulerWidth, gridTop, w - kRulerWidth, std::max(0.0, h - gridTop));
    l.Ruler = QRectF(0, gridTop, kRulerWidth, l.Grid.height());
    // At 30 minutes and 20 units per row the day is 48 rows or 960 high. A grid 600 high can
    // scroll by 360, and a top minute of 480 puts ScrollPx at 320.
    const double content = 1440.0 / l.Scale * l.RowHeight;
    l.MaxScrollPx = std::max(0.0, content - l.Grid.height());
    l.ScrollPx = std::clamp(double(topMinute) / l.Scale * l.RowHeight, 0.0, l.MaxScrollPx);
    for (int k = 0; k < allDay.size(); ++k) {
        // Items in lanes past the limit get no rectangle, so they are neither painted nor hit.
        if (bandLane.at(k) >= kBandMaxLines)
            continue;
        const CalendarItem& it = items.at(allDay.at(k));
        const double x1 = kRulerWidth + dayIndex(it.Start.date()) * colWidth;
        const double x2 = kRulerWidth + (dayIndex(CalendarLastDay(it)) + 1) * colWidth;
        l.Placed.append({allDay.at(k), QRectF(x1 + 2, kHeaderHeight + 2 + bandLane.at(k) * kBandLine, x2 - x1 - 4, kBandLine - 2)});
    }

    // Timed items per day column; overlapping ones share the column side by side.
    for (int c = 0; c < l.Days.size(); ++c) {
        const QDate day = l.Days.at(c);
        const QRectF col(kRulerWidth + c * colWidth, gridTop, colWidth, l.Grid.height());
        // Columns and Days share their index; hitTest and paintTimeGrid rely on that.
        l.Columns.append(col);
        QVector<int> timed;
        for (int i : dayItems(day))
            if (!CalendarIsAllDay(items.at(i)))
                timed.append(i);
        const auto startMin = [&](int i) { return CalendarDayMinute(items.at(i).Start, day); };
        // The end never lies before the start, and a missing finish gives a length of zero.
        const auto endMin = [&](int i) {
            const CalendarItem& it = items.at(i);
            return std::max(startMin(i), it.Finish.isValid() ? CalendarDayMinute(it.Finish, day) : startMin(i));
        };
        // Clusters of items that overlap one another share one lane count.
        int from = 0;
        // This relies on dayItems returning items by start time. The cluster's end grows with its
        // longest item: 9:00-11:00, 10:00-10:30 and 10:45-12:00 form one cluster of two lanes, the
        // last two sharing the second lane. An item at 12:00 starts a new cluster with the full
        // column width.
        while (from < timed.size()) {
            double clusterEnd = endMin(timed.at(from));
            int to = from + 1;
            while (to < timed.size() && startMin(timed.at(to)) < std::max(clusterEnd, startMin(timed.at(from)) + 1e-6)) {
                clusterEnd = std::max(clusterEnd, endMin(timed.at(to)));
                ++to;
            }
            const QVector<int> cluster = timed.mid(from, to - from);
            int lanes = 1;
            const QVector<int> lane = assignLanes(cluster, startMin, endMin, &lanes);
            const double laneWidth = colWidth / lanes;
            for (int k = 0; k < cluster.size(); ++k) {
                const int i = cluster.at(k);
                const double y1 = l.MinuteY(startMin(i));
                // At least 6 units high, so that a short item can still be seen and clicked. The
                // lanes were dealt out by time before this and do not take it into account.
                const double y2 = std::max(l.MinuteY(endMin(i)), y1 + 6);
                l.Placed.append({i, QRectF(col.left() + lane.at(k) * laneWidth + 1, y1, laneWidth - 3, y2 - y1)});
            }
            from = to;
        }
    }
}

// First to Last must cover whole weeks, since the column and row of a day come from its offset
// modulo and divided by 7.
void CalendarView::Private::layoutMonth(CalendarLayout& l) const
{
    const double w = l.Size.width();
    const double h = l.Size.height();
    const int weeks = int(l.First.daysTo(l.Last) + 1) / 7;
    const double cellWidth = w / 7;
    const double cellHeight = std::max(1.0, (h - kMonthHeader) / weeks);
    l.Header = QRectF(0, 0, w, kMonthHeader);
    l.Grid = QRectF(0, kMonthHeader, w, h - kMonthHeader);
    // A cell 100 high has room for (100 - 18) / 16, so 5 lines.
    const int lines = std::max(0, int((cellHeight - kMonthDayLine) / kMonthItemLine));
    for (int k = 0; k <= l.First.daysTo(l.Last); ++k) {
        CalendarDayCell cell;
        cell.Day = l.First.addDays(k);
        cell.Rect = QRectF((k % 7) * cellWidth, kMonthHeader + (k / 7) * cellHeight, cellWidth, cellHeight);
        const QVector<int> its = dayItems(cell.Day);
        cell.Count = int(its.size());
        // When not all items fit, the last line is given up for the "+n more" text. With 5 lines,
        // 5 items are all shown, but 7 items show 4 and hide 3.
        const int shown = cell.Count <= lines ? cell.Count : std::max(0, lines - 1);
        cell.Hidden = cell.Count - shown;
        for (int n = 0; n < shown; ++n)
            l.Placed.append({its.at(n), QRectF(cell.Rect.left() + 2, cell.Rect.top() + kMonthDayLine + n * kMonthItemLine,
                                               cellWidth - 4, kMonthItemLine - 1)});
        l.Cells.append(cell);
    }
}

// Fills only month blocks and day cells. No items are placed, so in this view hitTest finds days,
// not items.
void CalendarView::Private::layoutYear(CalendarLayout& l) const
{
    const double w = l.Size.width();
    const double h = l.Size.height();
    const int cols = w >= h ? 4 : 3;
    const int rows = 12 / cols;
    const double blockWidth = w / cols;
    const double blockHeight = h / rows;
    l.Grid = QRectF(0, 0, w, h);
    const double title = 18;
    const double names = 14;
    const double cw = std::max(1.0, (blockWidth - 8) / 7);
    // Six rows are needed because a month of 31 days that starts late in the week touches six
    // weeks.
    const double ch = std::max(1.0, (blockHeight - title - names - 6) / 6);
    for (int m = 1; m <= 12; ++m) {
        const QRectF block(((m - 1) % cols) * blockWidth, ((m - 1) / cols) * blockHeight, blockWidth, blockHeight);
        l.MonthBlocks.append(block);
        const QDate firstDay(l.First.year(), m, 1);
        const QDate weekStart = CalendarWeekStart(firstDay);
        for (QDate d = firstDay; d.month() == m && d.year() == firstDay.year(); d = d.addDays(1)) {
            // Counting from the start of the week that holds the 1st gives column and row. If the
            // 1st has offset 2, the 6th has offset 7 and opens the second row.
            const qint64 offset = weekStart.daysTo(d);
            CalendarDayCell cell;
            cell.Day = d;
            cell.Rect = QRectF(block.left() + 4 + (offset % 7) * cw, block.top() + title + names + (offset / 7) * ch, cw, ch);
            const auto found = byDay.constFind(d);
            if (found != byDay.constEnd())
                for (int i : *found)
                    if (visible(i))
                        ++cell.Count;
            l.Cells.append(cell);
        }
    }
}

// Lanes are collected first, then items are dealt into sub-rows, and only then are the heights
// known and the rectangles placed.
void CalendarView::Private::layoutTimeline(CalendarLayout& l) const
{
    const double w = l.Size.width();
    const double h = l.Size.height();
    for (QDate d = l.First; d <= l.Last; d = d.addDays(1))
        l.Days.append(d);
    l.LaneLabelWidth = std::min(110.0, w / 5);
    l.Header = QRectF(l.LaneLabelWidth, 0, w - l.LaneLabelWidth, kTimelineHeader);
    // The width stays above zero because hitTest divides by it and paintTimeline derives its slot
    // steps from it.
    l.Grid = QRectF(l.LaneLabelWidth, kTimelineHeader, std::max(1.0, w - l.LaneLabelWidth), std::max(0.0, h - kTimelineHeader));
    const double dayWidth = l.Grid.width() / l.Days.size();
    for (int c = 0; c < l.Days.size(); ++c)
        l.Columns.append(QRectF(l.Grid.left() + c * dayWidth, l.Grid.top(), dayWidth, l.Grid.height()));

    // One lane per visible calendar: those named and those holding items in the period.
    QVector<int> shown;
    QSet<int> seen;
    QSet<qint64> lanes;
    for (auto it = resourceCaptions.constBegin(); it != resourceCaptions.constEnd(); ++it)
        if (!hidden.contains(it.key()))
            lanes.insert(it.key());
    for (const QDate& d : std::as_const(l.Days))
        for (int i : dayItems(d))
            if (!seen.contains(i)) {
                seen.insert(i);
                shown.append(i);
                // This gives a lane to calendars without a caption too. It also guarantees that
                // the indexOf below finds a lane for each shown item.
                lanes.insert(items.at(i).ResourceId);
            }
    l.Lanes = QVector<qint64>(lanes.begin(), lanes.end());
    std::sort(l.Lanes.begin(), l.Lanes.end());
    // One lane must exist, as the free height is divided by the lane count. It also keeps an empty
    // timeline clickable.
    if (l.Lanes.isEmpty())
        l.Lanes.append(0);
    std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) { return items.at(a).Start < items.at(b).Start; });

    QVector<QVector<int>> perLane(l.Lanes.size());
    for (int i : std::as_const(shown))
        perLane[l.Lanes.indexOf(items.at(i).ResourceId)].append(i);
    QVector<QVector<int>> subRows(l.Lanes.size());
    QVector<int> subCount(l.Lanes.size(), 1);
    // Sub-rows are assigned by x position instead of time, so the 3 unit minimum width counts. Two
    // brief items that would touch at this zoom go to separate rows.
    const auto x1 = [&](int i) { return l.TimelineX(items.at(i).Start); };
    const auto x2 = [&](int i) {
        const CalendarItem& it = items.at(i);
        // An all-day item reaches to the midnight after its last day, whatever its finish time
        // says.
        const double end = it.AllDay ? l.TimelineX(QDateTime(CalendarLastDay(it).addDays(1), QTime(0, 0))) : l.TimelineX(it.Finish);
        return std::max(end, x1(i) + 3);
    };
    double needed = 0;
    for (int n = 0; n < l.Lanes.size(); ++n) {
        subRows[n] = assignLanes(perLane.at(n), x1, x2, &subCount[n]);
        needed += std::max(1, subCount.at(n)) * kLaneLine + 6;
    }
    // Lanes share the free height evenly.
    const double extra = std::max(0.0, (l.Grid.height() - needed) / l.Lanes.size());
    double y = l.Grid.top();
    for (int n = 0; n < l.Lanes.size(); ++n) {
        const double laneHeight = std::max(1, subCount.at(n)) * kLaneLine + 6 + extra;
        // The rectangle includes the label at the left, which paintTimeline draws; hitTest checks
        // Grid first, so a click on the label does not count as a time.
        l.LaneRects.append(QRectF(0, y, w, laneHeight));
        for (int k = 0; k < perLane.at(n).size(); ++k) {
            const int i = perLane.at(n).at(k);
            l.Placed.append({i, QRectF(x1(i), y + 3 + subRows.at(n).at(k) * kLaneLine, x2(i) - x1(i), kLaneLine - 2)});
        }
        y += laneHeight;
    }
}

// Items come first, then the free area behind them. The current kind and scale are read next to
// the cached layout, so both must describe the same state.
CalendarHitInfo CalendarView::Private::hitTest(const QPointF& pos)
{
    const CalendarLayout& l = widgetLayout();
    CalendarHitInfo hit;
    const bool timeGrid = kind == CalendarViewKind::Day || kind == CalendarViewKind::Week;
    // Walks backwards because items are painted in list order, so the last one that contains the
    // point is the one on top.
    for (int k = int(l.Placed.size()) - 1; k >= 0; --k) {
        const CalendarPlaced& p = l.Placed.at(k);
        if (!p.Rect.contains(pos))
            continue;
        // Scrolled items keep rectangles that reach above the grid; a point in the header must not
        // hit them.
        if (timeGrid && !l.Grid.contains(pos) && !l.AllDay.contains(pos))
            continue;
        hit.Kind = CalendarHit::Item;
        hit.Item = p.Item;
        hit.Time = items.at(p.Item).Start;
        hit.ResourceId = items.at(p.Item).ResourceId;
        return hit;
    }
    const auto atMinute = [this](const QDate& day, double minute) {
        // Rounds down to the ruler row: 9:45 at a scale of 30 becomes 9:30. The upper limit keeps
        // the slot inside the day, as QTime would wrap 24:00 round to 0:00.
        const int m = std::clamp(int(std::floor(minute / scale)) * scale, 0, 1440 - scale);
        return QDateTime(day, QTime(0, 0).addSecs(m * 60));
    };
    switch (kind) {
    case CalendarViewKind::Day:
    case CalendarViewKind::Week:
        for (int c = 0; c < l.Columns.size(); ++c) {
            const QRectF& col = l.Columns.at(c);
            // The right edge is excluded, so a point on a border belongs to the column on its
            // right.
            if (pos.x() < col.left() || pos.x() >= col.right())
                continue;
            if (l.AllDay.contains(pos)) {
                hit.Kind = CalendarHit::Time;
                hit.AllDay = true;
                hit.Time = QDateTime(l.Days.at(c), QTime(0, 0));
            } else if (l.Grid.contains(pos)) {
                hit.Kind = CalendarHit::Time;
                // Turns a y position back into a minute. With ScrollPx 320, rows of 20 and a scale
                // of 30, a point 90 below the grid's top is minute 615, which atMinute rounds to
                // 10:00.
                hit.Time = atMinute(l.Days.at(c), (pos.y() - l.Grid.top() + l.ScrollPx) / l.RowHeight * scale);
            }
            return hit;
        }
        // Only the day view can tell which date a point on the ruler belongs to.
        if (kind == CalendarViewKind::Day && l.Ruler.contains(pos)) {
            hit.Kind = CalendarHit::TimeRuler;
            hit.Time = atMinute(l.Days.first(), (pos.y() - l.Grid.top() + l.ScrollPx) / l.RowHeight * scale);
        }
        return hit;
    case CalendarViewKind::Month:
    case CalendarViewKind::Year:
        for (const CalendarDayCell& c : l.Cells)
            if (c.Rect.contains(pos)) {
                hit.Kind = CalendarHit::Time;
                hit.AllDay = true;
                hit.Time = QDateTime(c.Day, QTime(0, 0));
                return hit;
            }
        return hit;
    case CalendarViewKind::Timeline:
        if (!l.Grid.contains(pos))
            return hit;
        for (int n = 0; n < l.LaneRects.size(); ++n)
            if (l.LaneRects.at(n).contains(pos)) {
                const double minute = (pos.x() - l.Grid.left()) / l.Grid.width() * l.Days.size() * 1440;
                // QRectF::contains accepts the right edge, where the division gives one day too
                // many; the clamp maps it to the last slot of the last day.
                const int day = std::clamp(int(minute / 1440), 0, int(l.Days.size()) - 1);
                hit.Kind = CalendarHit::Time;
                hit.Time = atMinute(l.Days.at(day), minute - day * 1440.0);
                hit.ResourceId = l.Lanes.at(n);
                return hit;
            }
        return hit;
    }
    return hit;
}

} // namespace pv
