/*
 * Fills a temporary database once, on first use, and hands the same session to every benchmark
 * that asks for it. The session sets the global pointers dmQessikDB and dmBloggingDB, through
 * which other code finds the database and the blog data, and clears them when it goes. Changes
 * made by one benchmark are therefore seen by the next. The small helpers beside it choose the
 * number of runs and turn the measured times into a median and a printable list. The holder has to
 * be emptied before the database engine is shut down, since the session closes its database in its
 * destructor.
 */
#pragma once
// The benchmarks' database: 25 hosts, 50 accounts with 20 blogs each, the blog data loaded on it.
#include "../DbBenchSupport.h"

#include "blog_accounts/dmBloggingDB.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

namespace pvbench {

inline constexpr int kAccounts = 50;
inline constexpr int kBlogsPerAccount = 20;
inline constexpr int kFirstAccount = 5001;

// Takes the number only if it is above zero. It is also called from static registrations, before
// main, and so reads nothing but the environment.
inline int Runs(int fallback)
{
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : fallback;
}

// Works on a copy, so callers can still print the runs in order. Seven runs give the fourth
// smallest; an empty list gives 0.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline QString Figures(const std::vector<double>& v)
{
    QStringList out;
    for (const double x : v)
        out << QString::number(x, 'f', 1);
    return out.join(QStringLiteral(" "));
}

// Stops the whole process on a failed statement, since figures on partial data would mislead.
inline void exec(QSqlQuery& q)
{
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// Parents are written before children: hosts 4001 to 4025, accounts 5001 to 5050, blogs 7001 to
// 8000. The connection must already be open; one commit at the end covers all rows.
inline void fill(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.transaction();
    // The accounts spread over 25 hosts.
    QSqlQuery h(db);
    h.prepare(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_URL, PQZJBH_HOST_NAME, PQZJBH_HOST_PORT, "
                             "PQZJBH_END_POINT, PQZJBH_HOST_TYPE, PQZJBH_HOST_GUID, PQZJBH_PQZJBE_ID) values (?, ?, ?, ?, 443, '/xmlrpc', ?, ?, 1)"));
    std::vector<qlonglong> hostIds;
    for (int i = 0; i < 25; ++i) {
        const int id = 4001 + i;
        h.bindValue(0, id);
        h.bindValue(1, QStringLiteral("Host %1").arg(id));
        h.bindValue(2, QStringLiteral("https://host%1.example/").arg(id));
        h.bindValue(3, QStringLiteral("host%1.example").arg(id));
        h.bindValue(4, 1 + i % 3);
        h.bindValue(5, QString::number(id).rightJustified(32, QLatin1Char('0')));
        exec(h);
        hostIds.push_back(id);
    }
    QSqlQuery a(db);
    a.prepare(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                             "values (?, ?, 'writer', ?, '')"));
    QSqlQuery b(db);
    b.prepare(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, "
                             "PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE) values (?, ?, ?, ?, ?, 1, ?, 11)"));
    int blog = 7001;
    for (int i = 0; i < kAccounts; ++i) {
        const int account = kFirstAccount + i;
        a.bindValue(0, account);
        a.bindValue(1, QStringLiteral("Account %1").arg(account));
        // Goes round the hosts, two accounts on each: index 3 and index 28 both get host 4004.
        a.bindValue(2, hostIds[size_t(i) % hostIds.size()]);
        exec(a);
        // The blog counter runs on across accounts, which keeps the ids unique.
        for (int k = 0; k < kBlogsPerAccount; ++k, ++blog) {
            b.bindValue(0, blog);
            b.bindValue(1, QStringLiteral("Blog %1 of account %2").arg(k).arg(account));
            b.bindValue(2, QStringLiteral("https://blog%1.example/").arg(blog));
            b.bindValue(3, QString::number(blog));
            b.bindValue(4, account);
            b.bindValue(5, blog);
            exec(b);
        }
    }
    db.commit();
}

// Members are destroyed from last to first, so the folder outlives the database whose file it
// holds.
struct BenchSession {
    QTemporaryDir dir;
    TdmQessikDB db{pvbench::newTask()};
    std::unique_ptr<TdmBloggingDB> data;
    // Must match the first host id that fill writes; the benchmark that saves accounts puts them
    // on this host.
    int firstHost = 4001;

    // The module is made last, with the database filled and dmQessikDB already pointing to it.
    BenchSession()
    {
        pvbench::useEngineFolders(dir);
        pvbench::createFilledDatabase(db, dir.filePath(QStringLiteral("bench.PVQJ")), fill);
        dmQessikDB = &db;
        data = std::make_unique<TdmBloggingDB>();
        dmBloggingDB = data.get();
    }
    // Runs the constructor's steps backwards, so the module never outlives the open database.
    ~BenchSession()
    {
        dmBloggingDB = nullptr;
        data.reset();
        dmQessikDB = nullptr;
        db.CloseDatabase();
    }
};

// A static inside an inline function is one object for the whole program, however many sources
// include this header. Returning the pointer by reference lets a caller reset it at a chosen
// moment.
inline std::unique_ptr<BenchSession>& benchSessionHolder()
{
    static std::unique_ptr<BenchSession> session;
    return session;
}
// The first call pays for filling the database, so it belongs ahead of any timed part. After a
// reset of the holder a new call would build a fresh session.
inline BenchSession& benchSession()
{
    if (!benchSessionHolder())
        benchSessionHolder() = std::make_unique<BenchSession>();
    return *benchSessionHolder();
}

} // namespace pvbench
