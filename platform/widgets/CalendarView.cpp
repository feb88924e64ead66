/*
 * Implements a calendar widget that shows items by day, week, month, year or timeline. Setters
 * change the private state and end in changed(), which drops the cached layout, asks for a repaint
 * and announces a new date range. Painting and the rectangle queries then go through
 * widgetLayout(), which recomputes the layout on demand and fits the scroll bar to it. Items are
 * addressed in two ways: layout, hits and the day index use positions in the item list, which last
 * until the list is replaced, while the selection uses Key and Index pairs, which outlive it.
 * Edits are left to the owner, who is told of requests by signals.
 */
#include "platform/widgets/CalendarViewPrivate.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

namespace pv {

namespace {

// Pixels per time slot on screen; a slot lasts as many minutes as the time scale. Scroll values
// are pixels too, so they convert to minutes through these two numbers.
constexpr int kRowHeight = 20;

// The lower bound also keeps the scale from being zero, which matters because Render() divides by
// it.
int clampScale(int minutes)
{
    return std::clamp(minutes, 5, 60);
}

} // namespace

QDate CalendarWeekStart(const QDate& date)
{
    // Adding 7 keeps the remainder from going negative. With Sunday (7) as first day, a Wednesday
    // (3) gives (3 - 7 + 7) % 7 = 3, so the week began three days earlier; with Monday (1) it
    // gives 2.
    const int first = int(QLocale().firstDayOfWeek());
    return date.addDays(-((date.dayOfWeek() - first + 7) % 7));
}

// Length counts as well as the flag: an item from 20:00 to 20:00 the next day is exactly 24 hours
// and is treated as all-day, though it touches two dates.
bool CalendarIsAllDay(const CalendarItem& item)
{
    return item.AllDay || item.Start.secsTo(item.Finish) >= 24 * 3600;
}

bool CalendarView::Private::selected(int item) const
{
    const CalendarItem& it = items.at(item);
    return selection.contains({it.Key, it.Index});
}

// Two passes put the all-day items ahead of the timed ones, and each group keeps the start order
// that rebuildIndex() gave the day's list. Items that aren't visible are left out here, so showing
// or hiding a resource needs no new index.
QVector<int> CalendarView::Private::dayItems(const QDate& day) const
{
    QVector<int> out;
    const auto found = byDay.constFind(day);
    if (found == byDay.constEnd())
        return out;
    out.reserve(found->size());
    for (int i : *found)
        if (visible(i) && CalendarIsAllDay(items.at(i)))
            out.append(i);
    for (int i : *found)
        if (visible(i) && !CalendarIsAllDay(items.at(i)))
            out.append(i);
    return out;
}

// Lists, for each day, the positions of the items that touch it. It must run whenever the item
// list is replaced, since old positions would point at other items.
void CalendarView::Private::rebuildIndex()
{
    byDay.clear();
    QVector<int> order(items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Positions are sorted instead of the items, so the owner's order stays as it was. The stable
    // sort keeps items with equal starts in that order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return items.at(a).Start < items.at(b).Start; });
    for (int i : order) {
        const CalendarItem& it = items.at(i);
        if (!it.Start.isValid())
            continue;
        QDate day = it.Start.date();
        QDate end = CalendarLastDay(it);
        // Guard against absurd spans: a view never shows more than a year.
        if (day.daysTo(end) > 400)
            end = day.addDays(400);
        for (; day <= end; day = day.addDays(1))
            byDay[day].append(i);
    }
}

QDate CalendarView::Private::first() const
{
    switch (kind) {
    case CalendarViewKind::Day:
        return date;
    case CalendarViewKind::Week:
    case CalendarViewKind::Timeline:
        return CalendarWeekStart(date);
    case CalendarViewKind::Month:
        // The grid shows whole weeks, so it starts before the 1st unless that day opens a week.
        // With Monday first, a month starting on a Wednesday begins two days early, and last()
        // runs one ending on a Friday on to the Sunday.
        return CalendarWeekStart(QDate(date.year(), date.month(), 1));
    case CalendarViewKind::Year:
        return QDate(date.year(), 1, 1);
    }
    return date;
}

QDate CalendarView::Private::last() const
{
    switch (kind) {
    case CalendarViewKind::Day:
        return date;
    case CalendarViewKind::Week:
    case CalendarViewKind::Timeline:
        return CalendarWeekStart(date).addDays(6);
    case CalendarViewKind::Month: {
        const QDate end(date.year(), date.month(), date.daysInMonth());
        return CalendarWeekStart(end).addDays(6);
    }
    case CalendarViewKind::Year:
        return QDate(date.year(), 12, 31);
    }
    return date;
}

// Returns the cached layout while nothing is dirty and the widget has kept its size. Otherwise it
// recomputes the layout and also moves, shows or hides the scroll bar, so callers that read the
// bar should call this first.
const CalendarLayout& CalendarView::Private::widgetLayout()
{
    if (!layoutDirty && layout.Size == QSizeF(q->size()))
        return layout;
    const bool timeGrid = kind == CalendarViewKind::Day || kind == CalendarViewKind::Week;
    QSizeF size = q->size();
    // The day and week grids give up the bar's width so that columns don't run beneath it.
    if (timeGrid)
        size.rwidth() -= vbar->sizeHint().width();
    layout = computeLayout(size, kRowHeight, topMinute);
    // The layout may have been computed for the narrower width, but the test at the top compares
    // with the full widget size, so the full size is stored.
    layout.Size = q->size(); // the cache key
    layoutDirty = false;
    // Changing the range or value can emit valueChanged, whose handler rewrites topMinute and
    // marks the layout dirty again. Blocking the signals keeps this update from undoing itself.
    const QSignalBlocker block(vbar);
    vbar->setVisible(timeGrid);
    if (timeGrid) {
        const int w = vbar->sizeHint().width();
        vbar->setGeometry(q->width() - w, int(layout.Grid.top()), w, int(layout.Grid.height()));
        vbar->setRange(0, int(layout.MaxScrollPx));
        vbar->setPageStep(std::max(1, int(layout.Grid.height())));
        vbar->setSingleStep(kRowHeight);
        vbar->setValue(int(layout.ScrollPx));
    }
    return layout;
}

void CalendarView::Private::changed()
{
    layoutDirty = true;
    q->update();
    reportPeriod();
}

// Signals only a real change of range: another day in the same week changes nothing in the week
// view. The new range is stored before the signal, so a slot that calls back into the view doesn't
// cause the same report twice.
void CalendarView::Private::reportPeriod()
{
    const QDate f = first();
    const QDate l = last();
    if (f == emittedFirst && l == emittedLast)
        return;
    emittedFirst = f;
    emittedLast = l;
    emit q->PeriodChanged(f, l);
}

void CalendarView::Private::setSelection(const QList<QPair<qint64, int>>& s)
{
    // The comparison includes order, so the same pairs in another order count as a change.
    if (s == selection)
        return;
    selection = s;
    q->update();
    emit q->SelectionChanged(int(selection.size()));
}

// Goes through SetDate(), so a step gets the same repaint and period signal as a date set by the
// owner. Month steps keep the day where they can: from the 31st, a step into a 30-day month lands
// on the 30th.
void CalendarView::Private::movePeriod(int steps)
{
    switch (kind) {
    case CalendarViewKind::Day:
        q->SetDate(date.addDays(steps));
        break;
    case CalendarViewKind::Week:
    case CalendarViewKind::Timeline:
        q->SetDate(date.addDays(7 * steps));
        break;
    case CalendarViewKind::Month:
        q->SetDate(date.addMonths(steps));
        break;
    case CalendarViewKind::Year:
        q->SetDate(date.addYears(steps));
        break;
    }
}

// ---------------------------------------------------------------------------------------------

CalendarView::CalendarView(QWidget* parent)
    : QWidget(parent)
    , d(new Private)
{
    d->q = this;
    setFocusPolicy(Qt::StrongFocus);
    // Qt won't clear the background before paintEvent(), so the painting code has to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    d->vbar = new QScrollBar(Qt::Vertical, this);
    d->vbar->setObjectName(QStringLiteral("TimeScrollBar"));
    connect(d->vbar, &QScrollBar::valueChanged, this, [this](int value) {
        // Turns pixels into minutes: at a scale of 30, value 100 is 100 / 20 * 30 = 150, so the
        // grid starts at 02:30. The visible dates stay the same, so changed() isn't needed.
        d->topMinute = int(double(value) / kRowHeight * d->scale);
        d->layoutDirty = true;
        update();
    });
    // Records the starting range as already reported, so PeriodChanged waits for the first real
    // change.
    d->emittedFirst = d->first();
    d->emittedLast = d->last();
}

CalendarView::~CalendarView()
{
    delete d;
}

void CalendarView::SetViewKind(CalendarViewKind kind)
{
    if (kind == d->kind)
        return;
    d->kind = kind;
    // Runs after the kind is stored, so a slot on PeriodChanged already sees the new view kind.
    // ViewKindChanged follows it.
    d->changed();
    emit ViewKindChanged(kind);
}

CalendarViewKind CalendarView::ViewKind() const
{
    return d->kind;
}

void CalendarView::SetDate(const QDate& date)
{
    if (!date.isValid() || date == d->date)
        return;
    d->date = date;
    d->changed();
}

QDate CalendarView::Date() const
{
    return d->date;
}

QDate CalendarView::FirstVisibleDate() const
{
    return d->first();
}

QDate CalendarView::LastVisibleDate() const
{
    return d->last();
}

void CalendarView::SetTimeScale(int minutes)
{
    // Clamping comes before the comparison, so asking for 90 when the scale is already 60 does
    // nothing.
    minutes = clampScale(minutes);
    if (minutes == d->scale)
        return;
    d->scale = minutes;
    d->changed();
}

int CalendarView::TimeScale() const
{
    return d->scale;
}

void CalendarView::SetItems(const CalendarItems& items)
{
    d->items = items;
    d->rebuildIndex();
    // Keep the selection of items that are still there.
    QList<QPair<qint64, int>> kept;
    for (const auto& s : std::as_const(d->selection))
        if (std::any_of(items.begin(), items.end(), [&](const CalendarItem& it) { return it.Key == s.first && it.Index == s.second; }))
            kept.append(s);
    d->setSelection(kept);
    d->changed();
}

const CalendarItems& CalendarView::Items() const
{
    return d->items;
}

void CalendarView::SetResourceVisible(qint64 resourceId, bool visible)
{
    // Only hidden resources are stored, so one that was never mentioned counts as visible.
    if (visible == !d->hidden.contains(resourceId))
        return;
    if (visible)
        d->hidden.remove(resourceId);
    else
        d->hidden.insert(resourceId);
    // Hidden items cannot stay selected.
    QList<QPair<qint64, int>> kept;
    for (const auto& s : std::as_const(d->selection))
        for (const CalendarItem& it : std::as_const(d->items))
            if (it.Key == s.first && it.Index == s.second && !d->hidden.contains(it.ResourceId)) {
                kept.append(s);
                break;
            }
    d->setSelection(kept);
    d->changed();
}

bool CalendarView::IsResourceVisible(qint64 resourceId) const
{
    return !d->hidden.contains(resourceId);
}

void CalendarView::SetResourceCaption(qint64 resourceId, const QString& caption)
{
    d->resourceCaptions[resourceId] = caption;
    d->changed();
}

// Items come back as copies in the order they were selected, not in time order. A selected pair
// with no item in the list is skipped, so the result can be shorter than SelectedCount().
CalendarItems CalendarView::SelectedItems() const
{
    CalendarItems out;
    for (const auto& s : std::as_const(d->selection))
        for (const CalendarItem& it : std::as_const(d->items))
            if (it.Key == s.first && it.Index == s.second) {
                out.append(it);
                break;
            }
    return out;
}

int CalendarView::SelectedCount() const
{
    return int(d->selection.size());
}

// Without add, the new pair replaces the selection. The pair isn't looked up in the item list.
void CalendarView::SelectItem(qint64 key, int index, bool add)
{
    QList<QPair<qint64, int>> s = add ? d->selection : QList<QPair<qint64, int>>();
    if (!s.contains({key, index}))
        s.append({key, index});
    d->setSelection(s);
}

void CalendarView::ClearSelection()
{
    d->setSelection({});
}

QDateTime CalendarView::SelectedStart() const
{
    return d->selStart;
}

QDateTime CalendarView::SelectedFinish() const
{
    return d->selFinish;
}

// Sets the time range without touching the selected items or sending a signal, unlike a left click
// on free time, which clears them.
void CalendarView::SelectTime(const QDateTime& start, const QDateTime& finish)
{
    d->selStart = start;
    d->selFinish = finish;
    d->selAllDay = false;
    update();
}

// An item may be placed in several pieces; the first one found is returned, rounded outward to
// whole pixels. An item with no place in the current view gives a null rectangle.
QRect CalendarView::ItemRect(qint64 key, int index) const
{
    const CalendarLayout& l = d->widgetLayout();
    for (const CalendarPlaced& p : l.Placed) {
        const CalendarItem& it = d->items.at(p.Item);
        if (it.Key == key && it.Index == index)
            return p.Rect.toAlignedRect();
    }
    // The year view marks days: the item's first day stands for it.
    if (d->kind == CalendarViewKind::Year)
        for (const CalendarItem& it : std::as_const(d->items))
            if (it.Key == key && it.Index == index && d->visible(int(&it - d->items.constData())))
                for (const CalendarDayCell& c : l.Cells)
                    if (c.Day == it.Start.date())
                        return c.Rect.toAlignedRect();
    return {};
}

QRect CalendarView::DayRect(const QDate& day) const
{
    const CalendarLayout& l = d->widgetLayout();
    for (const CalendarDayCell& c : l.Cells)
        if (c.Day == day)
            return c.Rect.toAlignedRect();
    // Days and Columns run in parallel, so the position of a day also finds its column.
    for (int i = 0; i < l.Days.size(); ++i)
        if (l.Days.at(i) == day)
            return l.Columns.at(i).toAlignedRect();
    return {};
}

int CalendarView::HiddenItemCount(const QDate& day) const
{
    const CalendarLayout& l = d->widgetLayout();
    for (const CalendarDayCell& c : l.Cells)
        if (c.Day == day)
            return c.Hidden;
    return 0;
}

CalendarHit CalendarView::HitAt(const QPoint& pos, QDateTime* time) const
{
    const CalendarHitInfo hit = d->hitTest(pos);
    if (time)
        *time = hit.Time;
    return hit.Kind;
}

int CalendarView::TopMinute() const
{
    return d->topMinute;
}

void CalendarView::Render(QPainter& painter, const QRectF& page, int fromHour, int toHour) const
{
    fromHour = std::clamp(fromHour, 0, 23);
    // Keeps at least one hour to print: from 22 to 10 becomes 22 to 23. Without it the row count
    // below could be zero or negative.
    toHour = std::clamp(toHour, fromHour + 1, 24);
    // This first pass is needed to learn where the time grid starts; day and week views then
    // compute again with a fitted row height.
    CalendarLayout l = d->computeLayout(page.size(), kRowHeight, fromHour * 60);
    if (d->kind == CalendarViewKind::Day || d->kind == CalendarViewKind::Week) {
        // The printed hours fill the page's time grid.
        const double rows = double((toHour - fromHour) * 60) / d->scale;
        // For 8 to 18 o'clock at a scale of 30 there are 600 / 30 = 20 rows. On a page 800 high
        // with the grid starting at 100, each row is 700 / 20 = 35 high.
        const double rowHeight = std::max(1.0, (page.height() - l.Grid.top()) / rows);
        l = d->computeLayout(page.size(), rowHeight, fromHour * 60);
    }
    painter.save();
    // Layout coordinates start at zero, so the origin moves to the page's corner first; the clip
    // rectangle after it is relative to that origin.
    painter.translate(page.topLeft());
    painter.setClipRect(QRectF(QPointF(0, 0), page.size()));
    d->paint(painter, l, true);
    painter.restore();
}

void CalendarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    d->paint(p, d->widgetLayout(), false);
}

void CalendarView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const CalendarHitInfo hit = d->hitTest(event->position());
    const bool add = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->button() == Qt::LeftButton) {
        if (hit.Kind == CalendarHit::Item) {
            const CalendarItem& it = d->items.at(hit.Item);
            // Ctrl starts from the current selection and toggles the item: with A and B selected,
            // Ctrl on B leaves A. A plain click starts from an empty list, so just the clicked
            // item remains.
            QList<QPair<qint64, int>> s = add ? d->selection : QList<QPair<qint64, int>>();
            if (add && s.contains({it.Key, it.Index}))
                s.removeAll({it.Key, it.Index});
            else if (!s.contains({it.Key, it.Index}))
                s.append({it.Key, it.Index});
            d->setSelection(s);
        } else if (hit.Kind == CalendarHit::Time || hit.Kind == CalendarHit::TimeRuler) {
            d->setSelection({});
            d->selStart = hit.Time;
            // A click selects one slot, so 09:00 at a scale of 30 ends at 09:30; in an all-day
            // area it selects one day.
            d->selFinish = hit.AllDay ? hit.Time.addDays(1) : hit.Time.addSecs(d->scale * 60);
            d->selAllDay = hit.AllDay;
            update();
        }
        return;
    }
    if (event->button() != Qt::RightButton)
        return;
    if (hit.Kind == CalendarHit::Item) {
        const CalendarItem& it = d->items.at(hit.Item);
        // A right click inside a multiple selection keeps it, so a menu command can apply to the
        // whole group. An item outside it becomes the sole selection before the signal goes out.
        if (!d->selection.contains({it.Key, it.Index}))
            d->setSelection({{it.Key, it.Index}});
        emit ContextMenuRequested(event->globalPosition().toPoint(), CalendarHit::Item, it.Start);
        return;
    }
    if (hit.Kind == CalendarHit::Time || hit.Kind == CalendarHit::TimeRuler) {
        d->setSelection({});
        d->selStart = hit.Time;
        // Start and finish are equal here, so a right click marks a point in time and not a slot.
        d->selFinish = hit.Time;
        d->selAllDay = hit.AllDay;
        update();
    }
    emit ContextMenuRequested(event->globalPosition().toPoint(), hit.Kind, hit.Time);
}

void CalendarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const CalendarHitInfo hit = d->hitTest(event->position());
    if (hit.Kind == CalendarHit::Item) {
        emit ItemActivated(d->items.at(hit.Item));
        return;
    }
    // The time ruler selects a slot on a single click but doesn't ask for a new item on a double
    // click.
    if (hit.Kind != CalendarHit::Time)
        return;
    if (hit.AllDay)
        emit NewItemRequested(hit.Time, hit.Time.addDays(1), true);
    else
        emit NewItemRequested(hit.Time, hit.Time.addSecs(d->scale * 60), false);
}

void CalendarView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        // The view removes nothing itself; it asks the owner, who passes in the new list. The key
        // is consumed even when nothing is selected.
        if (!d->selection.isEmpty())
            emit DeleteRequested();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const CalendarItems s = SelectedItems();
        // With several items selected, the one selected first is opened.
        if (!s.isEmpty())
            emit ItemActivated(s.first());
        return;
    }
    case Qt::Key_PageUp:
        d->movePeriod(-1);
        return;
    case Qt::Key_PageDown:
        d->movePeriod(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CalendarView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    d->widgetLayout(); // the scroll bar follows the current scale and size
    // The time grid scrolls its hours; the other views move their period.
    if ((d->kind == CalendarViewKind::Day || d->kind == CalendarViewKind::Week) && d->vbar->maximum() > 0
        && !event->modifiers().testFlag(Qt::ControlModifier)) {
        // One wheel notch is 120 units and scrolls three rows, or 60 pixels. Setting the value
        // triggers the handler from the constructor, which updates topMinute and repaints.
        d->vbar->setValue(d->vbar->value() - delta / 120 * 3 * kRowHeight);
        return;
    }
    // Day and week views get here when Ctrl is held or the grid has nothing to scroll. Turning the
    // wheel up goes to the earlier period.
    d->movePeriod(delta > 0 ? -1 : 1);
}

void CalendarView::resizeEvent(QResizeEvent*)
{
    // The work waits for the next widgetLayout() call, so several resizes in a row cost one
    // layout.
    d->layoutDirty = true;
}

} // namespace pv
