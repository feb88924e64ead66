// Figures of the entry search on 10,000 and 100,000 entries of about 1.6 KB of text: the search from
// start to summary on its worker (with the longest pause of the main thread's event loop meanwhile),
// and, for comparison, the match as one statement over the text blobs (as it was) and over the search
// table, the title-only match, and the store's search on one connection and on its default shares.
// Prints one line per figure.
#include "../DbBenchSupport.h"

#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "main_window/PvJDataSearchThread.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void fill(const QString& connection, int entries)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery(db).exec(QStringLiteral("update or insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1) matching (PQZJAG_ID)"));
    db.transaction();
    QSqlQuery a(db);
    a.prepare(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TEXT, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                             "PQZJAR_PQZJAG_ID, PQZJAR_ARTICLE_DATE) values (?, ?, ?, 0, ?, -2, ?)"));
    const QString words = QStringLiteral("The morning was grey and the river ran high under the old stone bridge near the mill. ");
    QString body;
    while (body.size() < 1600)
        body += words;
    const QDate start(2015, 1, 1);
    for (int i = 1; i <= entries; ++i) {
        a.bindValue(0, i);
        a.bindValue(1, QStringLiteral("Entry number %1").arg(i));
        // One entry in a hundred holds the word searched for.
        a.bindValue(2, i % 100 == 0 ? body + QStringLiteral("Kingfisher seen.") : body);
        a.bindValue(3, QString::number(i).rightJustified(32, QLatin1Char('0')));
        a.bindValue(4, start.addDays(i % 3650));
        if (!a.exec())
            qFatal("%s", qPrintable(a.lastError().text()));
    }
    db.commit();
}

void run(const QTemporaryDir& dir, int entries)
{
    const QString path = dir.filePath(QStringLiteral("search-%1.PVQJ").arg(entries));
    TdmQessikDB db(pvbench::newTask());
    const auto made = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
    if (!made.Success)
        qFatal("create failed: %s", qPrintable(made.Message));
    fill(db.connectionName(), entries);
    db.CloseDatabase();
    if (db.SignIn(path, kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");
    dmQessikDB = &db;

    // The first search meets a cold page cache; the second one of the same word a warm one.
    for (const char* keyword : {"kingfisher", "kingfisher", "Entry number 77"}) {
        // A new instance signed in with the session token per search, as the window does.
        TPvJDataSearchThread thread([&db](QString&) {
            auto task = pvbench::newTask();
            task->Authenticate(db.DBAuthenticateToken);
            return task;
        });
        TPvJSearchInfoRec criteria;
        criteria.Modules = kSearchEntries;
        criteria.Keyword = QString::fromLatin1(keyword);
        bool done = false;
        int found = 0;
        QObject context;
        QElapsedTimer timer;
        timer.start();
        thread.Start(criteria, &context, [&](const TPvJSearchSummaryRec& s) {
            done = true;
            found = s.Total;
            if (s.Failed)
                qFatal("search failed: %s", qPrintable(s.ErrorMessage));
        });
        qint64 longestPause = 0;
        qint64 last = timer.nsecsElapsed();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = timer.nsecsElapsed();
            longestPause = std::max(longestPause, now - last);
            last = now;
        }
        std::printf("%7d entries  search \"%s\": %d found  start to summary %8.1f ms  longest event-loop pause %6.1f ms\n", entries,
                    keyword, found, timer.nsecsElapsed() / 1e6, longestPause / 1e6);
    }
    // The statement alone, without the worker, its own instance and the result tables; and the title alone.
    const struct {
        const char* what;
        const char* sql;
    } statements[] = {
        {"title or text blobs, one statement (before)",
         "select count(*) from PV_QZJ_ARTICLE where PQZJAR_ARTICLE_TITLE containing ? or PQZJAR_ARTICLE_TEXT containing ?"},
        {"search table, one statement",
         "select count(*) from PV_QZJ_ARTICLE_SEARCH where position(upper(cast(? as varchar(100))) in PQZJAS_TITLE) > 0 "
         "or position(upper(cast(? as varchar(100))) in PQZJAS_TEXT) > 0"},
        {"title only", "select count(*) from PV_QZJ_ARTICLE where PQZJAR_ARTICLE_TITLE containing ? and ? is not null"},
    };
    for (const auto& s : statements) {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(QSqlDatabase::database(db.connectionName(), false));
        q.prepare(QString::fromLatin1(s.sql));
        q.bindValue(0, QStringLiteral("kingfisher"));
        q.bindValue(1, QStringLiteral("kingfisher"));
        q.exec();
        q.next();
        std::printf("%7d entries  %s \"kingfisher\": %d found  %8.1f ms\n", entries, s.what, q.value(0).toInt(), timer.nsecsElapsed() / 1e6);
    }
    // The store's search without the worker: on one connection, and split over its default shares.
    for (int shares : {1, pv::dbtask::search::searchShares()}) {
        QSqlDatabase conn = QSqlDatabase::database(db.connectionName(), false);
        TPvJArticleSearchResultArray rows;
        QElapsedTimer timer;
        timer.start();
        const int found = pv::dbtask::search::searchArticles(conn, QStringLiteral("kingfisher"), rows, shares);
        std::printf("%7d entries  store search on %d connection(s) \"kingfisher\": %d found  %8.1f ms\n", entries, shares, found,
                    timer.nsecsElapsed() / 1e6);
    }
    std::fflush(stdout);
    dmQessikDB = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    pvbench::useEngineFolders(dir);
    for (int entries : {10000, 100000})
        run(dir, entries);
    return 0;
}
