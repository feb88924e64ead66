#include "platform/widgets/DateNavigator.h"

#include <QPainter>

namespace pv {

void PaintCalendarDay(QPainter&, const QRect&, const QDate&, bool, bool, const CalendarPaintOptions&, const QColor&) {}
QColor CalendarHeaderColor(const CalendarPaintOptions&) { return {}; }

struct DateNavigator::Private {
    QDate date = QDate::currentDate();
    bool bold = true;
};

DateNavigator::DateNavigator(QWidget* parent) : QWidget(parent), d(new Private) {}
DateNavigator::~DateNavigator() { delete d; }
void DateNavigator::SetDate(const QDate& date) { d->date = date; }
QDate DateNavigator::Date() const { return d->date; }
void DateNavigator::SetSelection(const QDate&, const QDate&) {}
QDate DateNavigator::FirstDate() const { return d->date; }
QDate DateNavigator::LastDate() const { return d->date; }
int DateNavigator::MonthCount() const { return 1; }
void DateNavigator::SetBoldDays(bool on) { d->bold = on; }
bool DateNavigator::BoldDays() const { return d->bold; }
void DateNavigator::RefreshDays() {}
bool DateNavigator::IsBoldDay(const QDate&) const { return false; }
void DateNavigator::SetBackgroundPicture(const QPixmap&) {}
void DateNavigator::paintEvent(QPaintEvent*) {}
void DateNavigator::mousePressEvent(QMouseEvent*) {}
void DateNavigator::resizeEvent(QResizeEvent*) {}
void DateNavigator::wheelEvent(QWheelEvent*) {}

} // namespace pv
