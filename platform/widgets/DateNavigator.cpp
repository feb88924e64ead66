/*
 * Lays out, paints and handles a grid of month blocks, as many as fit the widget. Painting and hit
 * testing take their rectangles from the same geometry helpers, which work from the widget's
 * current size and font, so the two agree. Choosing a day, moving by months and resizing all end
 * in periodMaybeChanged, which reloads the marked days and then reports the span if its first or
 * last day has changed.
 */
#include "platform/widgets/DateNavigator.h"

#include "platform/ColorsGui.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>

namespace pv {

namespace {

// The same value as the default of CalHeadColor. With blue in the high byte it is 0xEEDACB: red
// 203, green 218, blue 238.
constexpr int kDefaultHeaderColor = 15653579;

QColor bgr(int value)
{
    return toQColor(TColor(value));
}

QColor textOnHeader(const QColor& header)
{
    // Lightness is the mean of the largest and smallest channel. The default header gives about
    // (238 + 203) / 2 = 220, so its text is black.
    return header.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
}

// Days with items: 0 none, 1 underline, 2 italic, 3 both; the selected day: 0 bold, else the same.
void applyStyle(QFont& font, int style, bool boldWhenZero)
{
    font.setBold(boldWhenZero && style == 0);
    font.setUnderline(style == 1 || style == 3);
    font.setItalic(style == 2 || style == 3);
}

} // namespace

// Selection wins over marking, and a marked day looks plain when HighlightDate is 0. The plain
// branch fills no background, so the colour or picture painted under the cell stays visible. The
// painter's font and pen are restored on both paths, so one day's style does not leak into the
// next.
void PaintCalendarDay(QPainter& painter, const QRect& rect, const QDate& date, bool selected, bool marked,
                      const CalendarPaintOptions& options, const QColor& plainText)
{
    const bool highlighted = marked && options.HighlightDate != 0;
    painter.save();
    if (!selected && !highlighted) {
        painter.setPen(plainText);
        painter.drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter.restore();
        return;
    }
    painter.fillRect(rect, bgr(selected ? options.DaySelectedBackColor : options.DateBackColor));
    QFont font = painter.font();
    applyStyle(font, selected ? options.SelectedDateStyle : options.DateStyle, selected);
    painter.setFont(font);
    painter.setPen(bgr(selected ? options.DaySelectedColor : options.DateColor));
    painter.drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter.restore();
}

QColor CalendarHeaderColor(const CalendarPaintOptions& options)
{
    // CalHeadColor applies only when the picture is hidden; otherwise the header keeps the fixed
    // colour.
    return bgr(options.HideCalImage != 0 ? options.CalHeadColor : kDefaultHeaderColor);
}

// ---------------------------------------------------------------------------------------------

struct DateNavigator::Private {
    DateNavigator* q = nullptr;
    QDate date = QDate::currentDate();
    QDate selFirst = date;
    QDate selLast = date;
    // Always the first day of a month. The month arithmetic in dayRect and the loops over days
    // rely on it.
    QDate firstMonth = QDate(date.year(), date.month(), 1);
    bool bold = true;
    QSet<QDate> days;
    QPixmap picture;
    // Both start invalid, so the first call of periodMaybeChanged always loads the days and
    // reports the span.
    QDate emittedFirst;
    QDate emittedLast;

    // The block of one month: its header, weekday names and six week rows.
    int cellWidth() const { return std::max(q->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 10, 22); }
    int cellHeight() const { return q->fontMetrics().height() + 4; }
    int headerHeight() const { return q->fontMetrics().height() + 8; }
    // Seven day columns plus a margin of 6 pixels on each side, matching the offset in content().
    int blockWidth() const { return 7 * cellWidth() + 12; }
    // Seven rows below the header: one for the weekday names and six for weeks.
    int blockHeight() const { return headerHeight() + 7 * cellHeight() + 8; }
    int columns() const { return std::max(1, q->width() / blockWidth()); }
    int rows() const { return std::max(1, q->height() / blockHeight()); }
    // Depends on the widget's size and font, so LastDate can change while firstMonth stays the
    // same.
    int count() const { return columns() * rows(); }
    QRect block(int n) const
    {
        // Centres the columns in the spare width. With cells of 22 the block is 166 wide; a widget
        // of 500 holds 3 columns (498), which start at 1.
        const int left = std::max(0, (q->width() - columns() * blockWidth()) / 2);
        return QRect(left + (n % columns()) * blockWidth(), (n / columns()) * blockHeight(), blockWidth(), blockHeight());
    }
    QRect header(int n) const
    {
        const QRect b = block(n);
        return QRect(b.left() + 2, b.top() + 2, b.width() - 4, headerHeight() - 2);
    }
    QRect content(int n) const
    {
        const QRect b = block(n);
        return QRect(b.left() + 6, b.top() + headerHeight() + cellHeight(), 7 * cellWidth(), 6 * cellHeight());
    }
    QRect dayRect(const QDate& d) const
    {
        // Months counted from the first one shown, across years: February 2025 with November 2024
        // first gives 12 + 2 - 11 = 3.
        const int n = int((d.year() - firstMonth.year()) * 12 + d.month() - firstMonth.month());
        if (n < 0 || n >= count())
            return {};
        const QDate first(d.year(), d.month(), 1);
        // Empty cells before day 1. Qt numbers Monday 1 to Sunday 7; a month starting on Saturday
        // in a week starting on Sunday gives (6 - 7 + 7) % 7 = 6. Its day 31 then has k = 36,
        // which is column 1 of row 5, so six week rows are enough for a month.
        const int lead = (first.dayOfWeek() - int(QLocale().firstDayOfWeek()) + 7) % 7;
        const int k = lead + d.day() - 1;
        const QRect c = content(n);
        return QRect(c.left() + (k % 7) * cellWidth(), c.top() + (k / 7) * cellHeight(), cellWidth(), cellHeight());
    }
    QDate lastDate() const
    {
        const QDate m = firstMonth.addMonths(count() - 1);
        return QDate(m.year(), m.month(), m.daysInMonth());
    }

    void periodMaybeChanged()
    {
        const QDate f = firstMonth;
        const QDate l = lastDate();
        if (f == emittedFirst && l == emittedLast)
            return;
        // Stored before the calls below, so a slot that comes back here with the same span returns
        // at once. The days are reloaded before the signal, so listeners already see the new set.
        emittedFirst = f;
        emittedLast = l;
        q->RefreshDays();
        emit q->PeriodChanged(f, l);
    }
};

DateNavigator::DateNavigator(QWidget* parent)
    : QWidget(parent)
    , d(new Private)
{
    // Must come first: the size computed below reads the font through q.
    d->q = this;
    // Qt then does not clear the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(d->blockWidth(), d->blockHeight());
}

DateNavigator::~DateNavigator()
{
    delete d;
}

// Ignores an invalid date and shrinks the selected span to this one day. The months move only when
// the day lies outside them, and its month then comes first. DateClicked is left to the mouse
// handler, so setting a date from code does not raise it.
void DateNavigator::SetDate(const QDate& date)
{
    if (!date.isValid())
        return;
    d->date = date;
    d->selFirst = d->selLast = date;
    if (date < d->firstMonth || date > d->lastDate())
        d->firstMonth = QDate(date.year(), date.month(), 1);
    update();
    d->periodMaybeChanged();
}

QDate DateNavigator::Date() const
{
    return d->date;
}

void DateNavigator::SetSelection(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid())
        return;
    // The ends may come in either order. Date() keeps its value, so the span and the current day
    // can differ.
    d->selFirst = std::min(first, last);
    d->selLast = std::max(first, last);
    update();
}

QDate DateNavigator::FirstDate() const
{
    return d->firstMonth;
}

QDate DateNavigator::LastDate() const
{
    return d->lastDate();
}

int DateNavigator::MonthCount() const
{
    return d->count();
}

void DateNavigator::SetBoldDays(bool on)
{
    if (on == d->bold)
        return;
    d->bold = on;
    update();
}

bool DateNavigator::BoldDays() const
{
    return d->bold;
}

void DateNavigator::RefreshDays()
{
    // Without a source the set is empty and no day is marked.
    d->days = DaysSource ? DaysSource(FirstDate(), LastDate()) : QSet<QDate>();
    update();
}

bool DateNavigator::IsBoldDay(const QDate& date) const
{
    return d->bold && d->days.contains(date);
}

void DateNavigator::SetBackgroundPicture(const QPixmap& picture)
{
    d->picture = picture;
    update();
}

// Moves the view only: the selected day stays as it is and may end up outside the months shown.
void DateNavigator::MoveMonths(int delta)
{
    if (delta == 0)
        return;
    d->firstMonth = d->firstMonth.addMonths(delta);
    update();
    d->periodMaybeChanged();
}

QRect DateNavigator::DayRect(const QDate& date) const
{
    return d->dayRect(date);
}

QRect DateNavigator::ArrowRect(bool forward) const
{
    // Both arrows sit in the top row of blocks: back in the first header, forward in that of the
    // last column. Each is a square of the header's height.
    const QRect h = d->header(forward ? d->columns() - 1 : 0);
    const int s = h.height();
    return forward ? QRect(h.right() - s, h.top(), s, s) : QRect(h.left(), h.top(), s, s);
}

void DateNavigator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Asked on every paint, so changed options show after a plain update().
    const CalendarPaintOptions o = OptionsSource ? OptionsSource() : CalendarPaintOptions();
    const bool colours = o.HideCalImage != 0;
    p.fillRect(rect(), colours ? bgr(o.CalBackColor) : QColor(Qt::white));
    const QLocale locale;
    const QColor plain = palette().color(QPalette::Text);
    const QColor headerColor = CalendarHeaderColor(o);
    for (int n = 0; n < d->count(); ++n) {
        const QDate month = d->firstMonth.addMonths(n);
        const QRect h = d->header(n);
        p.fillRect(h, headerColor);
        p.setPen(textOnHeader(headerColor));
        p.drawText(h, Qt::AlignCenter, locale.standaloneMonthName(month.month()) + QLatin1Char(' ') + QString::number(month.year()));
        const QRect c = d->content(n);
        // The colour and the picture exclude each other. The picture is scaled to the day area,
        // and either one must be painted before the day numbers.
        if (colours)
            p.fillRect(c, bgr(o.CalBackColor));
        else if (!d->picture.isNull())
            p.drawPixmap(c, d->picture);
        const int first = int(QLocale().firstDayOfWeek());
        p.setPen(plain);
        // The names go in the row just above the day area. With Sunday (7) first, k = 0 gives 6 %
        // 7 + 1 = 7 and k = 1 gives 7 % 7 + 1 = 1, Monday.
        for (int k = 0; k < 7; ++k)
            p.drawText(QRect(c.left() + k * d->cellWidth(), c.top() - d->cellHeight(), d->cellWidth(), d->cellHeight()), Qt::AlignCenter,
                       // Two letters: the narrow names of some locales (the C locale's) are digits.
                       locale.dayName((first - 1 + k) % 7 + 1, QLocale::ShortFormat).left(2));
        p.drawLine(c.left(), c.top() - 1, c.right(), c.top() - 1);
        // Ends when adding a day reaches another month, so no month length is needed.
        for (QDate day = month; day.month() == month.month(); day = day.addDays(1)) {
            const bool selected = day >= d->selFirst && day <= d->selLast;
            PaintCalendarDay(p, d->dayRect(day), day, selected, IsBoldDay(day), o, plain);
        }
    }
    // The arrows that move by a month.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(textOnHeader(headerColor));
    p.setPen(Qt::NoPen);
    // Painted after the blocks, because their header fill would cover the arrows.
    for (bool forward : {false, true}) {
        const QRectF a = QRectF(ArrowRect(forward)).adjusted(5, 5, -5, -5);
        const QPolygonF tri = forward ? QPolygonF({a.topLeft(), QPointF(a.right(), a.center().y()), a.bottomLeft()})
                                      : QPolygonF({a.topRight(), QPointF(a.left(), a.center().y()), a.bottomRight()});
        p.drawPolygon(tri);
    }
}

// Only the left button acts. Arrows are tested before days, and a click on a header, a weekday
// name or an empty cell changes nothing.
void DateNavigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (ArrowRect(false).contains(pos)) {
        MoveMonths(-1);
        return;
    }
    if (ArrowRect(true).contains(pos)) {
        MoveMonths(1);
        return;
    }
    for (int n = 0; n < d->count(); ++n) {
        if (!d->content(n).contains(pos))
            continue;
        const QDate month = d->firstMonth.addMonths(n);
        for (QDate day = month; day.month() == month.month(); day = day.addDays(1))
            if (d->dayRect(day).contains(pos)) {
                // Set before the signal, so a slot reading Date() gets the clicked day.
                SetDate(day);
                emit DateClicked(day);
                return;
            }
    }
}

void DateNavigator::resizeEvent(QResizeEvent*)
{
    // More or fewer months fit: the selected day stays shown.
    if (d->date > d->lastDate())
        d->firstMonth = QDate(d->date.year(), d->date.month(), 1);
    d->periodMaybeChanged();
}

void DateNavigator::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // One month for each wheel event, whatever the size of the delta; turning up goes back in
    // time.
    if (delta != 0)
        MoveMonths(delta > 0 ? -1 : 1);
}

} // namespace pv
