// Figures of the calendar widgets offscreen: a month view over a year of 4,950 events and 50 weekly
// series (as occurrences), showing it and moving to the next month; the busiest day (200 events in
// the day view); the navigator's bold days for six months. Each figure is the median of 10 runs
// (items handed over and the view painted). Prints one line per figure.
#include "bench/BenchFigure.h"
#include "platform/widgets/CalendarView.h"
#include "platform/widgets/DateNavigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

pv::CalendarItem event(qint64 key, int index, const QDateTime& start, int minutes, qint64 resource)
{
    pv::CalendarItem it;
    it.Key = key;
    it.Index = index;
    it.Start = start;
    it.Finish = start.addSecs(minutes * 60);
    it.Caption = QStringLiteral("Event %1").arg(key);
    it.Location = key % 3 ? QString() : QStringLiteral("Room %1").arg(key % 17);
    it.Color = resource == 1 ? QColor(213, 255, 255) : QColor(255, 220, 200);
    it.ResourceId = resource;
    it.Recurring = index >= 0;
    it.Reminder = key % 4 == 0;
    it.AllDay = key % 25 == 0;
    return it;
}

// A year of events: single ones spread over the days and hours, and weekly series.
pv::CalendarItems yearOfEvents()
{
    pv::CalendarItems items;
    const QDate jan1(2024, 1, 1);
    for (int i = 0; i < 4950; ++i)
        items.append(event(i + 1, -1, QDateTime(jan1.addDays((i * 37) % 366), QTime(7 + i % 12, (i % 4) * 15)), 30 + (i % 5) * 30, 1 + i % 2));
    for (int s = 0; s < 50; ++s)
        for (int k = 0; k < 52; ++k)
            items.append(event(10000 + s, k, QDateTime(jan1.addDays(s % 7 + 7 * k), QTime(8 + s % 9, 0)), 60, 1 + s % 2));
    return items;
}

void paint(QWidget& w, QImage& image)
{
    w.render(&image);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const pv::CalendarItems items = yearOfEvents();

    pv::CalendarView view;
    view.resize(1200, 800);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.SetViewKind(pv::CalendarViewKind::Month);
    PvBenchPrintFigure("month view, 7,550 items: set and paint", [&](int i) {
        view.SetDate(QDate(2024, 3 + i % 2, 15));
        view.SetItems(items);
        paint(view, image);
    });
    view.SetItems(items);
    PvBenchPrintFigure("month view: next month shown", [&](int i) {
        view.SetDate(QDate(2024, 1, 15).addMonths(i + 1));
        paint(view, image);
    });

    pv::CalendarItems busy;
    const QDate day(2024, 6, 12);
    for (int i = 0; i < 200; ++i)
        busy.append(event(i + 1, -1, QDateTime(day, QTime(6 + (i * 7) % 14, (i * 13) % 60)), 30 + (i % 6) * 15, 1 + i % 3));
    pv::CalendarView dayView;
    dayView.resize(1200, 800);
    dayView.SetDate(day);
    PvBenchPrintFigure("busiest day, 200 items: set and paint", [&](int) {
        dayView.SetItems(busy);
        paint(dayView, image);
    });
    dayView.SetViewKind(pv::CalendarViewKind::Week);
    PvBenchPrintFigure("week of the busiest day: set and paint", [&](int) {
        dayView.SetItems(busy);
        paint(dayView, image);
    });

    pv::DateNavigator nav;
    nav.resize(nav.minimumSize().width() * 3, nav.minimumSize().height() * 2);
    nav.DaysSource = [&](const QDate& first, const QDate& last) {
        QSet<QDate> days;
        for (const pv::CalendarItem& it : items)
            if (it.Start.date() >= first && it.Start.date() <= last)
                days.insert(it.Start.date());
        return days;
    };
    QImage navImage(nav.size(), QImage::Format_ARGB32_Premultiplied);
    PvBenchPrintFigure("navigator, 6 months: bold days and paint", [&](int i) {
        nav.SetDate(QDate(2024, 1 + i % 6, 10));
        nav.RefreshDays();
        paint(nav, navImage);
    });
    return 0;
}
