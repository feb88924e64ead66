#include "notes/framScheduler.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

TframScheduler::TframScheduler(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framScheduler"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* day = new QVBoxLayout();
    lblDay = new QLabel(this);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    QFont bold = lblDay->font();
    bold.setBold(true);
    lblDay->setFont(bold);
    cxSchedulerDayView = new QListWidget(this);
    cxSchedulerDayView->setObjectName(QStringLiteral("cxSchedulerDayView"));
    for (int hour = 0; hour < 24; ++hour)
        cxSchedulerDayView->addItem(QTime(hour, 0).toString(QStringLiteral("HH:mm")));
    day->addWidget(lblDay);
    day->addWidget(cxSchedulerDayView, 1);
    row->addLayout(day, 1);
    cxDateNavigator = new QCalendarWidget(this);
    cxDateNavigator->setObjectName(QStringLiteral("cxDateNavigator"));
    cxDateNavigator->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* side = new QVBoxLayout();
    side->addWidget(cxDateNavigator);
    side->addStretch(1);
    row->addLayout(side);
    connect(cxDateNavigator, &QCalendarWidget::selectionChanged, this, &TframScheduler::dateChanged);
    GoToDate(QDate::currentDate());
    // The working day starts in view.
    cxSchedulerDayView->scrollToItem(cxSchedulerDayView->item(8), QAbstractItemView::PositionAtTop);
}

QDate TframScheduler::SelectedDate() const
{
    return cxDateNavigator->selectedDate();
}

void TframScheduler::GoToDate(const QDate& date)
{
    cxDateNavigator->setSelectedDate(date);
    dateChanged();
}

void TframScheduler::dateChanged()
{
    lblDay->setText(QLocale().toString(SelectedDate(), QLocale::LongFormat));
}
