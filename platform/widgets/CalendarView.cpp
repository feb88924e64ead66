#include "platform/widgets/CalendarView.h"

#include <QPainter>

namespace pv {

struct CalendarView::Private {
    CalendarViewKind kind = CalendarViewKind::Day;
    QDate date = QDate::currentDate();
    int scale = 30;
    CalendarItems items;
};

CalendarView::CalendarView(QWidget* parent) : QWidget(parent), d(new Private) {}
CalendarView::~CalendarView() { delete d; }
void CalendarView::SetViewKind(CalendarViewKind kind) { d->kind = kind; }
CalendarViewKind CalendarView::ViewKind() const { return d->kind; }
void CalendarView::SetDate(const QDate& date) { d->date = date; }
QDate CalendarView::Date() const { return d->date; }
QDate CalendarView::FirstVisibleDate() const { return d->date; }
QDate CalendarView::LastVisibleDate() const { return d->date; }
void CalendarView::SetTimeScale(int minutes) { d->scale = minutes; }
int CalendarView::TimeScale() const { return d->scale; }
void CalendarView::SetItems(const CalendarItems& items) { d->items = items; }
const CalendarItems& CalendarView::Items() const { return d->items; }
void CalendarView::SetResourceVisible(qint64, bool) {}
bool CalendarView::IsResourceVisible(qint64) const { return true; }
CalendarItems CalendarView::SelectedItems() const { return {}; }
int CalendarView::SelectedCount() const { return 0; }
void CalendarView::SelectItem(qint64, int, bool) {}
void CalendarView::ClearSelection() {}
QDateTime CalendarView::SelectedStart() const { return {}; }
QDateTime CalendarView::SelectedFinish() const { return {}; }
void CalendarView::SelectTime(const QDateTime&, const QDateTime&) {}
void CalendarView::Render(QPainter&, const QRectF&, int, int) const {}
void CalendarView::paintEvent(QPaintEvent*) {}
void CalendarView::mousePressEvent(QMouseEvent*) {}
void CalendarView::mouseDoubleClickEvent(QMouseEvent*) {}
void CalendarView::keyPressEvent(QKeyEvent*) {}
void CalendarView::wheelEvent(QWheelEvent*) {}
void CalendarView::resizeEvent(QResizeEvent*) {}

} // namespace pv
