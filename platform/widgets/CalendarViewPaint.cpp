// The calendar views painted by hand: one pass over what the layout placed.
#include "platform/widgets/CalendarViewPrivate.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pv {

namespace {

const QColor kHeaderBack(235, 238, 243);
const QColor kLine(215, 219, 226);
const QColor kHourLine(185, 190, 200);
const QColor kBand(226, 233, 244);
const QColor kOtherMonth(244, 244, 244);
// This colour is opaque, so a selection hides what was painted before it. Each view must fill it
// before its items.
const QColor kSelectedTime(200, 220, 250);
const QColor kMarkedDay(255, 226, 160);
const QColor kDefaultItem(166, 196, 236);

// Lightness runs from 0 to 255. The default item colour has 201 and gets black text, while a dark
// blue (0, 0, 139) has 69 and gets white.
QColor textOn(const QColor& back)
{
    return back.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

// The index refers to the current items list, so the layout must have been computed from that same
// list. The pen is left changed, and callers set their own before drawing on.
void CalendarView::Private::paintItem(QPainter& p, const QRectF& r, int item, bool withTime) const
{
    const CalendarItem& it = items.at(item);
    const QColor back = it.Color.isValid() ? it.Color : kDefaultItem;
    p.fillRect(r, back);
    if (it.LabelColor.isValid())
        p.fillRect(QRectF(r.left(), r.top(), std::min(4.0, r.width()), r.height()), it.LabelColor);
    const bool sel = selected(item);
    p.setPen(QPen(sel ? QColor(Qt::black) : back.darker(140), sel ? 2 : 1));
    // Moved in by half a unit so that a line one wide stays within the rectangle.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QString text = it.Caption;
    if (!it.Location.isEmpty())
        text += QStringLiteral(" (") + it.Location + QLatin1Char(')');
    if (withTime && !CalendarIsAllDay(it))
        text = it.Start.time().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + text;
    QRectF textRect = r.adjusted(it.LabelColor.isValid() ? 6 : 3, 1, -3, -1);
    // Small marks for a series and a reminder at the right end.
    if (it.Recurring || it.Reminder) {
        // The marks shrink with the item. An item at the minimum height of 6 gives s = 2 and shows
        // none.
        const double s = std::min(8.0, r.height() - 4);
        double x = r.right() - s - 3;
        p.setPen(QPen(textOn(back), 1));
        // The reminder is a filled dot at the far right and the series an open circle to its left.
        // The brush must be cleared in between, or the circle would be filled as well.
        if (it.Reminder && s > 2) {
            p.setBrush(textOn(back));
            p.drawEllipse(QRectF(x, r.top() + 3, s, s));
            p.setBrush(Qt::NoBrush);
            x -= s + 2;
        }
        if (it.Recurring && s > 2)
            p.drawEllipse(QRectF(x, r.top() + 3, s, s));
        // x has moved left for a reminder, so the text ends before whichever marks were asked for.
        textRect.setRight(x - 2);
    }
    // The marks can push the right edge past the left one, and the negative width ends here too.
    if (text.isEmpty() || textRect.width() < 4 || textRect.height() < 6)
        return;
    p.setPen(textOn(back));
    const QFontMetricsF fm(p.font());
    // Text wraps only when two full lines fit; otherwise it is one centred line, cut with an
    // ellipsis.
    const bool oneLine = textRect.height() < 2 * fm.height();
    if (oneLine)
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, textRect.width()));
    else
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

// Follows the layout's own kind, not the widget's current one. Drawing starts at (0, 0), so a
// caller with another origin must move the painter first. On paper the ground is white whatever
// the widget's palette says.
void CalendarView::Private::paint(QPainter& p, const CalendarLayout& l, bool printing) const
{
    p.fillRect(QRectF(QPointF(0, 0), l.Size), printing ? QColor(Qt::white) : q->palette().color(QPalette::Base));
    p.setPen(Qt::black);
    switch (l.Kind) {
    case CalendarViewKind::Day:
    case CalendarViewKind::Week:
        paintTimeGrid(p, l);
        break;
    case CalendarViewKind::Month:
        paintMonth(p, l);
        break;
    case CalendarViewKind::Year:
        paintYear(p, l);
        break;
    case CalendarViewKind::Timeline:
        paintTimeline(p, l);
        break;
    }
}

// Paints from back to front: backgrounds, day heads and selection, then the ruler lines over the
// selection, and the items last.
void CalendarView::Private::paintTimeGrid(QPainter& p, const CalendarLayout& l) const
{
    const QLocale locale;
    p.fillRect(QRectF(0, 0, l.Size.width(), l.AllDay.top()), kHeaderBack);
    p.fillRect(l.AllDay, kBand);
    p.fillRect(QRectF(0, l.AllDay.top(), l.Ruler.width(), l.AllDay.height()), kHeaderBack);
    p.fillRect(l.Ruler, kHeaderBack);
    const bool oneDay = l.Days.size() == 1;
    for (int c = 0; c < l.Days.size(); ++c) {
        const QRectF& col = l.Columns.at(c);
        const QRectF head(col.left(), 0, col.width(), l.Header.height());
        p.setPen(Qt::black);
        const QString caption = oneDay ? locale.toString(l.Days.at(c), QStringLiteral("dddd, d MMMM yyyy"))
                                       : locale.toString(l.Days.at(c), QStringLiteral("ddd d"));
        p.drawText(head, Qt::AlignCenter, caption);
        p.setPen(kHourLine);
        p.drawLine(QPointF(col.left(), 0), QPointF(col.left(), l.Size.height()));
        // Selected time on this day.
        if (selStart.isValid() && selStart.date() == l.Days.at(c)) {
            if (selAllDay) {
                p.fillRect(QRectF(col.left() + 1, l.AllDay.top(), col.width() - 1, l.AllDay.height()), kSelectedTime);
            } else {
                const double y1 = l.MinuteY(CalendarDayMinute(selStart, l.Days.at(c)));
                // After a single click start and finish are equal, so one ruler row is marked.
                const double y2 = selFinish > selStart ? l.MinuteY(CalendarDayMinute(selFinish, l.Days.at(c))) : y1 + l.RowHeight;
                p.save();
                // The selection moves with the scroll and would otherwise run over the band and
                // the header.
                p.setClipRect(l.Grid);
                p.fillRect(QRectF(col.left() + 1, y1, col.width() - 1, y2 - y1), kSelectedTime);
                p.restore();
            }
        }
    }
    p.setPen(kHourLine);
    p.drawLine(QPointF(0, l.AllDay.top()), QPointF(l.Size.width(), l.AllDay.top()));
    p.drawLine(QPointF(0, l.Grid.top()), QPointF(l.Size.width(), l.Grid.top()));

    // Ruler rows: a line per row, the hour in full and the other rows' minutes.
    p.save();
    p.setClipRect(l.Grid.united(l.Ruler));
    // A scale that does not divide the day needs one more, shorter row: 50 minutes gives 28 + 1 =
    // 29 rows.
    const int rows = 1440 / l.Scale + (1440 % l.Scale ? 1 : 0);
    // Starts at the row that crosses the top edge: a scroll of 330 with rows of 20 starts at row
    // 16, and the clip cuts off its hidden part.
    const int firstRow = std::max(0, int(l.ScrollPx / l.RowHeight));
    QFont small = p.font();
    // A font set in pixels reports a point size of -1, so the lower limit also gives a usable size
    // then.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    const QFont normal = p.font();
    for (int r = firstRow; r < rows; ++r) {
        const int minute = r * l.Scale;
        const double y = l.MinuteY(minute);
        if (y > l.Grid.bottom())
            break;
        const bool hour = minute % 60 == 0;
        p.setPen(hour ? kHourLine : kLine);
        p.drawLine(QPointF(hour ? 4 : l.Ruler.width() * 0.6, y), QPointF(l.Size.width(), y));
        if (l.RowHeight < 9 && !hour)
            continue;
        p.setPen(Qt::black);
        if (hour) {
            p.setFont(normal);
            // Hours keep their label at any zoom, in a box at least 14 high. Minute labels appear
            // only from a row height of 12.
            p.drawText(QRectF(2, y, l.Ruler.width() - 6, std::max(l.RowHeight, 14.0)), Qt::AlignRight | Qt::AlignTop,
                       QStringLiteral("%1:00").arg(minute / 60, 2, 10, QLatin1Char('0')));
        } else if (l.RowHeight >= 12) {
            p.setFont(small);
            p.drawText(QRectF(2, y, l.Ruler.width() - 6, l.RowHeight), Qt::AlignRight | Qt::AlignTop,
                       QStringLiteral("%1").arg(minute % 60, 2, 10, QLatin1Char('0')));
        }
    }
    p.setFont(normal);
    p.restore();

    for (const CalendarPlaced& placed : l.Placed) {
        const bool band = CalendarIsAllDay(items.at(placed.Item));
        p.save();
        // Timed items may lie partly or fully outside the grid after scrolling, so each kind is
        // clipped to its own area.
        p.setClipRect(band ? l.AllDay : l.Grid);
        paintItem(p, placed.Rect, placed.Item, false);
        p.restore();
    }
}

void CalendarView::Private::paintMonth(QPainter& p, const CalendarLayout& l) const
{
    const QLocale locale;
    p.fillRect(l.Header, kHeaderBack);
    const double cellWidth = l.Size.width() / 7;
    for (int k = 0; k < 7; ++k) {
        p.setPen(Qt::black);
        // The names follow the first visible date, so they match the columns whatever day the week
        // starts on.
        p.drawText(QRectF(k * cellWidth, 0, cellWidth, l.Header.height()), Qt::AlignCenter,
                   locale.dayName(l.First.addDays(k).dayOfWeek(), QLocale::ShortFormat));
    }
    // Compared with the view's current date, since the layout's first days may belong to the month
    // before.
    const int month = date.month();
    for (const CalendarDayCell& c : l.Cells) {
        if (c.Day.month() != month)
            p.fillRect(c.Rect, kOtherMonth);
        // Filled after the grey of other months so that it shows there too. A timed selection
        // marks no cell.
        if (selAllDay && selStart.isValid() && selStart.date() == c.Day)
            p.fillRect(c.Rect, kSelectedTime);
        p.setPen(kLine);
        p.drawRect(c.Rect);
        p.setPen(c.Day.month() == month ? QColor(Qt::black) : QColor(Qt::gray));
        const QString number = c.Day.day() == 1 ? locale.toString(c.Day, QStringLiteral("d MMM")) : QString::number(c.Day.day());
        p.drawText(QRectF(c.Rect.left() + 3, c.Rect.top() + 1, c.Rect.width() - 7, 16), Qt::AlignRight | Qt::AlignVCenter, number);
        if (c.Hidden > 0) {
            p.setPen(Qt::darkGray);
            // The text takes the line after the last shown item. With 7 items and 3 hidden it
            // starts 18 + 4 * 16 = 82 below the cell's top, the line layoutMonth kept free.
            const double y = c.Rect.top() + 18 + (c.Count - c.Hidden) * 16;
            p.drawText(QRectF(c.Rect.left() + 4, y, c.Rect.width() - 8, 15), Qt::AlignLeft | Qt::AlignVCenter,
                       QObject::tr("+%1 more").arg(c.Hidden));
        }
    }
    for (const CalendarPlaced& placed : l.Placed)
        paintItem(p, placed.Rect, placed.Item, true);
}

void CalendarView::Private::paintYear(QPainter& p, const CalendarLayout& l) const
{
    const QLocale locale;
    QFont normal = p.font();
    QFont small = normal;
    small.setPointSizeF(std::max(6.0, normal.pointSizeF() * 0.8));
    QFont bold = small;
    bold.setBold(true);
    for (int m = 0; m < l.MonthBlocks.size(); ++m) {
        const QRectF& b = l.MonthBlocks.at(m);
        p.fillRect(QRectF(b.left() + 2, b.top() + 1, b.width() - 4, 17), kHeaderBack);
        p.setPen(Qt::black);
        p.setFont(normal);
        p.drawText(QRectF(b.left(), b.top() + 1, b.width(), 17), Qt::AlignCenter, locale.standaloneMonthName(m + 1));
        p.setFont(small);
        // This and the offsets 4, 18 and 14 must match layoutYear, or the weekday letters no
        // longer stand over their day columns.
        const double cw = (b.width() - 8) / 7;
        const QDate weekStart = CalendarWeekStart(QDate(l.First.year(), m + 1, 1));
        for (int k = 0; k < 7; ++k)
            p.drawText(QRectF(b.left() + 4 + k * cw, b.top() + 18, cw, 14), Qt::AlignCenter,
                       locale.dayName(weekStart.addDays(k).dayOfWeek(), QLocale::ShortFormat).left(1));
    }
    for (const CalendarDayCell& c : l.Cells) {
        // Unlike the month view, a timed selection marks its day here too, and it wins over the
        // colour for days with items. Such days still stand out by their bold number.
        const bool sel = selStart.isValid() && selStart.date() == c.Day;
        if (sel)
            p.fillRect(c.Rect, kSelectedTime);
        else if (c.Count > 0)
            p.fillRect(c.Rect, kMarkedDay);
        p.setFont(c.Count > 0 ? bold : small);
        p.setPen(Qt::black);
        p.drawText(c.Rect, Qt::AlignCenter, QString::number(c.Day.day()));
    }
    p.setFont(normal);
}

// The selection is painted over the slot lines but under the items, across all lanes.
void CalendarView::Private::paintTimeline(QPainter& p, const CalendarLayout& l) const
{
    const QLocale locale;
    p.fillRect(QRectF(0, 0, l.Size.width(), l.Grid.top()), kHeaderBack);
    // Lanes with their calendar's caption.
    for (int n = 0; n < l.LaneRects.size(); ++n) {
        const QRectF& r = l.LaneRects.at(n);
        p.fillRect(QRectF(0, r.top(), l.LaneLabelWidth, r.height()), kHeaderBack);
        p.setPen(Qt::black);
        p.drawText(QRectF(4, r.top(), l.LaneLabelWidth - 8, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   resourceCaptions.value(l.Lanes.at(n)));
        p.setPen(kHourLine);
        p.drawLine(QPointF(0, r.bottom()), QPointF(l.Size.width(), r.bottom()));
    }
    // Slots at the ruler's scale where they can be told apart, else hours.
    const double minutePx = l.Grid.width() / (l.Days.size() * 1440.0);
    int step = l.Scale;
    // Slots narrower than 4 are widened to hours, then doubled. Seven days on a width of 700 give
    // about 0.069 per minute, so 30 minute slots (2.1) become hours (4.2). From 1440 on, only the
    // midnight line remains.
    while (step * minutePx < 4 && step < 1440)
        step = step < 60 ? 60 : step * 2;
    int labelStep = 60;
    // In the same example the step doubles from 60 to 960, which labels 00 and 16. If even 960 is
    // too narrow it becomes 1920, and no hour labels are drawn.
    while (labelStep * minutePx < 40 && labelStep < 1440)
        labelStep *= 2;
    for (int c = 0; c < l.Columns.size(); ++c) {
        const QRectF& col = l.Columns.at(c);
        p.setPen(Qt::black);
        p.drawText(QRectF(col.left(), 0, col.width(), 20), Qt::AlignCenter, locale.toString(l.Days.at(c), QStringLiteral("ddd d MMM")));
        for (int m = 0; m < 1440; m += step) {
            const double x = col.left() + m * minutePx;
            p.setPen(m == 0 ? QColor(Qt::darkGray) : (m % 60 == 0 ? kHourLine : kLine));
            // Day borders run through the header; other slots start below the date caption.
            p.drawLine(QPointF(x, m == 0 ? 0 : 20), QPointF(x, l.Size.height()));
            if (m % labelStep == 0 && labelStep < 1440) {
                p.setPen(Qt::black);
                p.drawText(QRectF(x + 2, 20, labelStep * minutePx, 16), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("%1").arg(m / 60, 2, 10, QLatin1Char('0')));
            }
        }
    }
    if (selStart.isValid() && selStart.date() >= l.First && selStart.date() <= l.Last) {
        const double x1 = l.TimelineX(selStart);
        // A click without a span marks one slot of the ruler's scale, even where the lines drawn
        // are coarser. TimelineX cuts a longer span at the end of the period.
        const double x2 = selFinish > selStart ? l.TimelineX(selFinish) : x1 + l.Scale * minutePx;
        p.fillRect(QRectF(x1, l.Grid.top(), std::max(2.0, x2 - x1), l.Grid.height()), kSelectedTime);
    }
    p.save();
    // Lanes that need more than the free height continue below the grid, and their items are cut
    // off here.
    p.setClipRect(l.Grid);
    for (const CalendarPlaced& placed : l.Placed)
        paintItem(p, placed.Rect, placed.Item, false);
    p.restore();
}

} // namespace pv
