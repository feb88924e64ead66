// Figures of the calendar data on 5,000 events over two years, 50 of them series (daily and weekly,
// some without end) and 500 with a reminder: a month view's events loaded and expanded, the next
// month, the busiest day, the navigator's bold days for three months and the reminder query at
// sign-in. Each figure is the median of 10 runs. Prints one line per figure.
#include "bench/BenchFigure.h"
#include "../DbBenchSupport.h"

#include "core/db/dmQessikDB.h"
#include "notes/dmScheduler.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEvents = 5000;
constexpr int kSeries = 50;
const QDate kFirstDay(2024, 1, 1);

void fill(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.transaction();
    QSqlQuery c(db);
    if (!c.exec(QStringLiteral("insert into PV_QZJ_SCHEDULER_RES (PQZJSR_ID, PQZJSR_COLOR, PQZJSR_NAME) values (1, 255, 'Personal')")))
        qFatal("%s", qPrintable(c.lastError().text()));
    QSqlQuery e(db);
    e.prepare(QStringLiteral("insert into PV_QZJ_SCHEDULER_EVENT (PQZJSE_ID, PQZJSE_TYPE, PQZJSE_START, PQZJSE_FINISH, PQZJSE_OPTIONS, "
                             "PQZJSE_CAPTION, PQZJSE_RECUR_INFO, PQZJSE_RESOURCE_ID, PQZJSE_REMINDER_DATE, PQZJSE_REMINDER_MIN, "
                             "PQZJSE_STATE, PQZJSE_LABEL_COLOR, PQZJSE_PQZJSR_ID) values (?, ?, ?, ?, 0, ?, ?, '1', ?, 15, 0, 0, 1)"));
    for (int i = 1; i <= kEvents; ++i) {
        const bool series = i <= kSeries;
        // Singles spread over two years, more of them on the 15th of each month (the busiest days).
        const QDate day = series ? kFirstDay.addDays(i) : (i % 10 == 0 ? QDate(2024 + i % 2, 1 + i % 12, 15) : kFirstDay.addDays(i % 730));
        const QDateTime start(day, QTime(8 + i % 10, (i % 4) * 15), Qt::UTC);
        e.bindValue(0, i);
        e.bindValue(1, series ? 1 : 0);
        e.bindValue(2, start);
        e.bindValue(3, start.addSecs(3600));
        e.bindValue(4, QStringLiteral("Event %1").arg(i));
        e.bindValue(5, series ? QVariant(QByteArray(i % 2 ? "FREQ=DAILY" : "FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=20251231T235959"))
                              : QVariant(QMetaType(QMetaType::QByteArray)));
        e.bindValue(6, i % 10 == 1 ? QVariant(start.addSecs(-900)) : QVariant(QMetaType(QMetaType::QDateTime)));
        if (!e.exec())
            qFatal("%s", qPrintable(e.lastError().text()));
    }
    db.commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    pvbench::useEngineFolders(dir);
    const QString path = dir.filePath(QStringLiteral("calendar.PVQJ"));
    TdmQessikDB db(pvbench::newTask());
    pvbench::createFilledDatabase(db, path, fill);
    dmQessikDB = &db;
    {
        TdmScheduler data;
        // A month view shows six weeks.
        const QDate first(2025, 4, 28), last(2025, 6, 8);
        int shown = 0;
        PvBenchPrintFigure("month view: load and expand (5,000 events)", [&](int) {
            data.LoadEvents(pv::fromQDate(first), pv::fromQDate(last));
            shown = int(data.Occurrences(first, last).size());
        });
        std::printf("(the month view shows %d occurrences)\n", shown);
        PvBenchPrintFigure("next month: load and expand", [&](int) {
            data.LoadEvents(pv::fromQDate(first.addDays(35)), pv::fromQDate(last.addDays(35)));
            data.Occurrences(first.addDays(35), last.addDays(35));
        });
        const QDate busiest(2025, 5, 15);
        PvBenchPrintFigure("busiest day: load and expand", [&](int) {
            data.LoadEvents(pv::fromQDate(busiest), pv::fromQDate(busiest));
            shown = int(data.Occurrences(busiest, busiest).size());
        });
        std::printf("(the busiest day shows %d occurrences)\n", shown);
        const QDate navFirst(2025, 4, 1), navLast(2025, 6, 30);
        data.LoadEvents(pv::fromQDate(navFirst), pv::fromQDate(navLast));
        PvBenchPrintFigure("navigator bold days (three months loaded)", [&](int) { data.EventDays(navFirst, navLast); });
        auto store = db.DBTask()->Scheduler();
        const double signIn = pv::fromQDateTime(QDateTime(QDate(2025, 5, 15), QTime(12, 0)));
        PvBenchPrintFigure("reminder query at sign-in", [&](int) {
            TPvQjExecResultRec r;
            store->GetDueReminders(signIn, r);
            store->NextReminderDateAfter(signIn, r);
        });
    }
    dmQessikDB = nullptr;
    db.CloseDatabase();
    return 0;
}
