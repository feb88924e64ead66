// Database figures: creating a new database with the full schema, opening one, and 10,000
// articles written through the article store and read back.
#include "bench/DbBenchSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Times the database layer at three levels: building a schema, signing in to an existing file, and
// moving articles through the store. Each benchmark starts from createDatabase, which returns the
// path of a closed, empty database. The files go into one temporary folder owned by main, and the
// counter keeps their names apart. Main must set the folder pointer and the engine folders before
// the benchmarks run.
QTemporaryDir* g_dir = nullptr;
// Raised before use, so the first file is bench-1.PVQJ and no path is given out twice in a run.
int g_counter = 0;

using pvbench::newTask;

QString newPath()
{
    return g_dir->filePath(QStringLiteral("bench-%1.PVQJ").arg(++g_counter));
}

// The database is closed before its path is returned, so the caller can open it afresh. A failed
// script ends the program, as no figure could follow from it.
QString createDatabase()
{
    const QString path = newPath();
    TdmQessikDB db(newTask());
    const auto result = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
    if (!result.Success)
        qFatal("create failed: %s", qPrintable(result.Message));
    db.CloseDatabase();
    return path;
}

void BM_CreateDatabase(benchmark::State& state)
{
    // Each iteration creates a new file, and the time includes making the task and closing the
    // database.
    for (auto _ : state)
        benchmark::DoNotOptimize(createDatabase());
}
BENCHMARK(BM_CreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OpenDatabase(benchmark::State& state)
{
    const QString path = createDatabase();
    TdmQessikDB db(newTask());
    for (auto _ : state) {
        if (db.SignIn(path, kNoPasswordMarker, false) != 0)
            state.SkipWithError("sign-in failed");
        // Only the sign-in is to be measured. Closing is still needed so that the next iteration
        // opens the database again, and it happens while the clock is stopped.
        state.PauseTiming();
        db.CloseDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Articles10000(benchmark::State& state)
{
    const QString path = createDatabase();
    auto task = newTask();
    TPvQjDBAuthenticateToken token;
    task->SignIn(path, kNoPasswordMarker, token, 1);
    {
        // A second, short-lived connection adds the group that all articles below are filed under.
        // The query is a temporary that dies at the end of its statement, before the connection is
        // closed.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("bench"));
        pv::fb::Error error;
        pv::fb::openConnection(c, path, &error);
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unclassified Entries', 1)"));
        pv::fb::closeConnection(c);
    }
    auto article = task->Article();
    // Every article carries the same 4 KB, so making content adds nothing to the write time.
    const QByteArray content(4096, 'c');
    double writeSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        QList<std::int64_t> ids;
        TPvQjExecResultRec r;
        auto t0 = std::chrono::steady_clock::now();
        // All 10,000 saves share one batch, and its commit falls inside the write time.
        article->BeginBatch(r);
        for (int i = 0; i < 10000; ++i) {
            TPvQjDBArticleRec a;
            a.GroupId = -2;
            a.Title = QStringLiteral("Entry %1").arg(i);
            a.Text = QStringLiteral("Some text of entry %1").arg(i);
            a.Content = content;
            a.ArticleDate = 45000 + i % 365;
            article->Save(a, r);
            if (r.Failed)
                state.SkipWithError(qPrintable(r.Message));
            // The id is taken from the record after the save and is the key for reading the
            // article back.
            ids << a.Id;
        }
        article->CommitBatch(r);
        auto t1 = std::chrono::steady_clock::now();
        int read = 0;
        article->BeginBatch(r);
        for (auto id : ids) {
            // A new record for each load keeps values of the previous article from lingering.
            TPvQjDBArticleRec a;
            read += article->Load(id, a, r) ? 1 : 0;
        }
        article->CommitBatch(r);
        auto t2 = std::chrono::steady_clock::now();
        // Tested after the clock has been read. A single failed load makes the count fall short of
        // 10,000 and marks the run as failed.
        if (read != 10000)
            state.SkipWithError("read back fewer articles");
        writeSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The sums are divided by the number of iterations, giving seconds per 10,000 articles.
    state.counters["write_s"] = writeSeconds / state.iterations();
    state.counters["read_s"] = readSeconds / state.iterations();
}
// One iteration is already 10,000 writes and reads; a second would write into a database that
// holds the first one's articles.
BENCHMARK(BM_Articles10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    pvbench::useEngineFolders(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
