// Figures of the blog data on a database with 50 accounts and 1,000 blogs (20 each), medians:
// - load_data_ms: TdmBloggingDB::LoadData (hosts with their account counts, every blog list); goal 100;
// - reload_after_removal_ms: TdmBloggingDB::ReloadAfterAccountRemoval after one account went; goal 150.
// PV_BENCH_RUNS sets the runs per figure (15).
#include "../DbBenchSupport.h"

#include "blog_accounts/dmBloggingDB.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ibase.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 50;
constexpr int kBlogsPerAccount = 20;
// Account ids run from here without gaps, 5001 to 5050; the removal benchmark counts down from the
// last one.
constexpr int kFirstAccount = 5001;

// An unset, unreadable, zero or negative variable gives the fallback. The registrations below call
// this while static objects are set up, before main, so it must not need the application object.
int Runs(int fallback)
{
    const int n = qEnvironmentVariableIntValue("PV_BENCH_RUNS");
    return n > 0 ? n : fallback;
}

// Sorts its own copy, so the caller's times stay in the order of the runs. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3. No values give 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Lists the runs in the order they were made, which lets a slow first run be told from scattered
// noise.
QString Figures(const std::vector<double>& v)
{
    QStringList out;
    for (const double x : v)
        out << QString::number(x, 'f', 1);
    return out.join(QStringLiteral(" "));
}

// Ends the process with the driver's message, so a half-filled database is never measured.
void exec(QSqlQuery& q)
{
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// Writes hosts, then accounts, then blogs, because each row names the id of one written before it.
// Everything goes into one transaction on a connection the caller has opened.
void fill(const QString& connection)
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
        // The host types go round 1, 2, 3, starting with 1 for host 4001.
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
        // Fifty accounts over 25 hosts give two each: 5001 and 5026 both land on host 4001.
        a.bindValue(2, hostIds[size_t(i) % hostIds.size()]);
        exec(a);
        // The blog number is not reset between accounts, so ids stay unique: account 5001 has 7001
        // to 7020 and account 5050 has 7981 to 8000.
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

// Owns the filled database and the blog data module for both benchmarks. The folder is the first
// member and so is destroyed last, after the database that has its file in it.
struct Session {
    QTemporaryDir dir;
    TdmQessikDB db{pvbench::newTask()};
    std::unique_ptr<TdmBloggingDB> data;

    // The engine folders are set before the database is created, and dmQessikDB before the module
    // is made on it.
    Session()
    {
        pvbench::useEngineFolders(dir);
        pvbench::createFilledDatabase(db, dir.filePath(QStringLiteral("bench.PVQJ")), fill);
        dmQessikDB = &db;
        data = std::make_unique<TdmBloggingDB>();
        dmBloggingDB = data.get();
    }
    // Takes things down in reverse: the module goes while dmQessikDB is still set and the database
    // open.
    ~Session()
    {
        dmBloggingDB = nullptr;
        data.reset();
        dmQessikDB = nullptr;
        db.CloseDatabase();
    }
};

std::unique_ptr<Session> g_session;
// Builds the session at the first call and shares it afterwards. The benchmarks call it ahead of
// their loops, so filling the database is not timed.
Session& session()
{
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

// Loads the same data again in each run, so only the first one meets a module without rows.
void BM_LoadData(benchmark::State& state)
{
    TdmBloggingDB& data = *session().data;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        data.LoadData();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // The library wants seconds and times holds milliseconds: 42 ms is passed as 0.042.
        state.SetIterationTime(times.back() / 1e3);
    }
    // A load that brought back fewer than the 1,000 blogs of fill would look fast, so it is
    // reported as an error.
    if (data.cdsBlogList->rowCount() < kAccounts * kBlogsPerAccount)
        state.SkipWithError("the blog lists were not loaded");
    state.counters["load_data_ms"] = Median(times);
    std::printf("load_data_ms median: %.1f (goal under 100); runs: %s; hosts %d, blogs %d\n", Median(times),
                qPrintable(Figures(times)), data.cdsBlogHost->rowCount(), data.cdsBlogList->rowCount());
    std::fflush(stdout);
}

// Each run uses up one account, from 5050 downwards, so the database has enough for 50 runs; the
// default 15 leave 35. The changes stay in the shared session.
void BM_ReloadAfterAccountRemoval(benchmark::State& state)
{
    Session& s = session();
    TdmBloggingDB& data = *s.data;
    // Gives the reload a loaded module to start from, also when a filter leaves out the other
    // benchmark.
    data.LoadData();
    TPvLkBlogObserver observer;
    int told = 0;
    observer.OnUpdate = [&](int) { ++told; };
    data.AddBlogObserver(&observer);
    std::vector<double> times;
    int account = kFirstAccount + kAccounts - 1;
    for (auto _ : state) {
        // The account goes as My Articles removes it; only the reload is timed.
        s.db.Execute(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {account});
        s.db.Commit();
        QElapsedTimer timer;
        timer.start();
        data.ReloadAfterAccountRemoval(account);
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(times.back() / 1e3);
        --account;
    }
    // The observer is a local object and the module outlives it, so it has to be taken off before
    // the function returns.
    data.RemoveBlogObserver(&observer);
    // Exactly one notice per reload is expected; a missing or a doubled one both fail.
    if (told != int(times.size()))
        state.SkipWithError("the observer was not told");
    state.counters["reload_after_removal_ms"] = Median(times);
    std::printf("reload_after_removal_ms median: %.1f (goal under 150); runs: %s; blogs left %d\n", Median(times),
                qPrintable(Figures(times)), data.cdsBlogList->rowCount());
    std::fflush(stdout);
}

} // namespace

// This one is registered first and so runs first, while all 50 accounts are still there. Manual
// time makes the library report what SetIterationTime was given, not the whole loop.
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(15));
BENCHMARK(BM_ReloadAfterAccountRemoval)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(15));

int main(int argc, char** argv)
{
    // A platform chosen from outside is kept, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The session closes its database here, while the Firebird client still works and the
    // application object exists; left to static destruction it would close after the shutdown
    // below.
    g_session.reset();
    // Waits up to 10,000 ms for the engine to finish.
    fb_shutdown(10000, fb_shutrsn_app_stopped);
    return 0;
}
