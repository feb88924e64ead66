// Figures of the article data module on 10,000 and 100,000 entries with three tags each: loading,
// the lists of the views, month counts and the patch after a save. Prints one line per figure.
#include "../DbBenchSupport.h"

#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "core/db/dmQessikDB.h"
#include "core/db/PvSQLHelper.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Writes the rows straight into the tables, with two prepared statements and one transaction for
// all of them; a commit per row would make the 100,000 entries far slower to prepare. Ids run from
// 1 to entries, which run relies on when it picks an entry to patch.
void fill(const QString& connection, int entries)
{
    // The false keeps Qt from opening the connection here, so the caller must hand over one that
    // is already open.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.transaction();
    QSqlQuery a(db);
    a.prepare(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                             "PQZJAR_ARTICLE_DATE, PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_POST_COUNT, PQZJAR_PUBLISH_STATUS, PQZJAR_DATE_MODIFIED, "
                             "PQZJAR_TIME_MODIFIED) values (?, ?, 0, ?, -2, ?, ?, 'N', ?, ?, ?, current_time)"));
    QSqlQuery t(db);
    t.prepare(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (?, ?)"));
    const QDate start(2015, 1, 1);
    for (int i = 1; i <= entries; ++i) {
        // Dates repeat after 3,650 days from 1 January 2015, so 10,000 entries put two or three on
        // a day and 100,000 put 27 or 28.
        const QDate day = start.addDays(i % 3650);
        a.bindValue(0, i);
        a.bindValue(1, QStringLiteral("Entry number %1").arg(i));
        // Zeros on the left give 32 characters and keep the value unique: entry 42 becomes thirty
        // zeros and 42.
        a.bindValue(2, QString::number(i).rightJustified(32, QLatin1Char('0')));
        a.bindValue(3, day);
        a.bindValue(4, i % 10 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        a.bindValue(5, i % 3);
        a.bindValue(6, i % 5);
        a.bindValue(7, day);
        if (!a.exec())
            qFatal("%s", qPrintable(a.lastError().text()));
        for (int k = 0; k < 3; ++k) {
            t.bindValue(0, i);
            // The offsets 0, 7 and 14 stay distinct modulo 50, so an entry never gets the same tag
            // twice: entry 45 gets tag45, tag2 and tag9. With 10,000 entries each tag is on 600 of
            // them.
            t.bindValue(1, QStringLiteral("tag%1").arg((i + k * 7) % 50));
            if (!t.exec())
                qFatal("%s", qPrintable(t.lastError().text()));
        }
    }
    db.commit();
}

// CPU time of all threads of the process together, so it can exceed the wall time; only the
// difference of two readings has a use.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall time, and the process's CPU time beside it (steadier on a busy machine).
template <class F>
void figure(int entries, const char* what, F&& f)
{
    QElapsedTimer timer;
    const double cpu = processCpuMs();
    timer.start();
    f();
    std::printf("%7d entries  %-28s %8.1f ms  (cpu %8.1f ms)\n", entries, what, timer.nsecsElapsed() / 1e6, processCpuMs() - cpu);
    // Shows each line at once even when the output goes to a pipe, and keeps it if a later figure
    // aborts the run.
    std::fflush(stdout);
}

// Builds a database file of the given size, makes the data modules on it and times them one after
// the other. The order matters: later figures work on lists that earlier ones loaded, and the last
// one changes the schema.
void run(const QTemporaryDir& dir, int entries)
{
    const QString path = dir.filePath(QStringLiteral("bench-%1.PVQJ").arg(entries));
    TdmQessikDB db(pvbench::newTask());
    pvbench::createFilledDatabase(db, path, [&](const QString& connection) { fill(connection, entries); });
    // The modules are reached through global pointers; each one points to a local object here and
    // is cleared before that object goes.
    dmQessikDB = &db;
    {
        TdmArticleMonthViewMode months;
        dmArticleMonthViewMode = &months;
        TdmArticle article;
        dmArticle = &article;
        // Dates are passed as days since 30 December 1899, so 5 May 2016 is 42495. It lies 490
        // days after the first date of fill, which gives three entries among 10,000: 490, 4140 and
        // 7790.
        const double day = double(QDate(1899, 12, 30).daysTo(QDate(2016, 5, 5)));
        // Any value of the variable, even an empty one, turns these parts on. They run ahead of
        // LoadData, which then no longer meets a database nobody has read from.
        if (qEnvironmentVariableIsSet("PV_BENCH_DETAIL")) {
            figure(entries, "query of all entries", [&] {
                pv::SqlQuery q(db.connectionName());
                q.setSQL(TdmArticle::ArticleStatement());
                q.open();
            });
            figure(entries, "query of the list columns", [&] {
                pv::SqlQuery q(db.connectionName());
                q.setSQL(TdmArticle::ListStatement());
                q.open();
            });
            figure(entries, "date index", [&] { article.LoadDateIndex(); });
            figure(entries, "collections", [&] { article.LoadCollections(); });
            figure(entries, "recent articles", [&] { article.LoadRecentArticles(); });
            figure(entries, "recent list", [&] { article.LoadRecentList(); });
        }
        figure(entries, "LoadData", [&] { article.LoadData(); });
        figure(entries, "day list", [&] { article.LoadArticles(0, 0, 7, QString(), day); });
        // May 2016 has 31 days with three entries each in the small database, so 93 entries fall
        // in the month.
        figure(entries, "month list", [&] { article.LoadArticlesOfMonth(5, 2016); });
        figure(entries, "status list (drafts)", [&] { article.LoadArticles(5, 4, 7, QString(), 0); });
        figure(entries, "tag list", [&] { article.LoadArticles(7, 15, 7, QStringLiteral("tag7"), 0); });
        figure(entries, "\"All Entries\"", [&] { article.LoadArticles(5, 1, 7, QString(), 0); });
        // Again, once the list's memory is the process's own (the first time takes it from the system).
        figure(entries, "\"All Entries\" again", [&] { article.LoadArticles(5, 1, 7, QString(), 0); });
        // An unset or unreadable variable counts as 0, which means no repeats.
        for (int i = qEnvironmentVariableIntValue("PV_BENCH_REPEAT"); i > 0; --i)
            figure(entries, "\"All Entries\"", [&] { article.LoadArticles(5, 1, 7, QString(), 0); });
        // Kept out of the timing, so the next figure is SetYear alone.
        months.Load();
        figure(entries, "month counts", [&] { months.SetYear(2016); });
        TPvQjDBArticleRowRec info;
        // The middle id exists in both sizes: 5000 of 10,000 and 50000 of 100,000.
        info.ArticleId = entries / 2;
        info.Title = QStringLiteral("Saved");
        info.ArticleDate = day;
        figure(entries, "ArticleSaved", [&] { article.ArticleSaved(info); });
        figure(entries, "UpdateArticleRow", [&] { article.UpdateArticleRow(info); });
        // The tag list with the tag-name index and as it was before it, each after another tag's list.
        article.LoadArticles(7, 15, 7, QStringLiteral("tag8"), 0);
        figure(entries, "tag list again", [&] { article.LoadArticles(7, 15, 7, QStringLiteral("tag7"), 0); });
        // Firebird carries out the drop at the commit. The index does not come back, so this has
        // to stay the last figure on the database.
        db.Execute(QStringLiteral("drop index IX_PQZJAT_TAG_NAME"));
        db.Commit();
        article.LoadArticles(7, 15, 7, QStringLiteral("tag8"), 0);
        figure(entries, "tag list without its index", [&] { article.LoadArticles(7, 15, 7, QStringLiteral("tag7"), 0); });
        // Cleared while both modules still live; they are destroyed at the end of this block,
        // ahead of the database they were made on.
        dmArticle = nullptr;
        dmArticleMonthViewMode = nullptr;
    }
    dmQessikDB = nullptr;
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Comes before the first run, since each run creates a database.
    pvbench::useEngineFolders(dir);
    TdmArticle::RegisterVersionSteps(); // the built-in collections
    // PV_BENCH_SMALL, whatever its value, leaves out the 100,000 entries.
    for (const int entries : {10000, 100000})
        if (entries == 10000 || !qEnvironmentVariableIsSet("PV_BENCH_SMALL"))
        run(dir, entries);
    return 0;
}
