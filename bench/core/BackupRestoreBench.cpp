// Backup and restore of a database holding 10,000 entries through the zip object's thread,
// the restore including its checks of the unpacked database.
#include "bench/DbBenchSupport.h"
#include "core/PvJBackupRestore.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include "tests/common/ProgramPath.h"

namespace {

// Measures how long a filled database takes to be packed into an archive and unpacked again. The
// database is built once, outside the timed loop; each round then starts a backup job and a
// restore job one after the other. Both jobs report their end through an event, which runJob turns
// into a blocking call. All files live in the temporary folder that main owns, and this pointer
// must be set before any benchmark runs.
QTemporaryDir* g_dir = nullptr;

using pvbench::newTask;

// Creates the schema through a direct database object, closes that, then signs in through a task
// to save the articles and returns the path. Any failure on the way that is checked ends the
// program.
QString filledDatabase()
{
    const QString path = g_dir->filePath(QStringLiteral("Bench.PVQJ"));
    TdmQessikDB db(newTask());
    const auto result = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
    if (!result.Success)
        qFatal("create failed: %s", qPrintable(result.Message));
    // Every article below is saved with group id -2, so this row is put in first.
    db.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unclassified Entries', 1)"));
    db.Commit();
    db.CloseDatabase();
    auto task = newTask();
    TPvQjDBAuthenticateToken token;
    task->SignIn(path, kNoPasswordMarker, token, 1);
    auto article = task->Article();
    // Content that does not shrink much, as pictures and formatted text do not.
    QByteArray content(4096, Qt::Uninitialized);
    // The seed starts at a fixed value and runs on across articles, so the content differs between
    // articles but is the same in every run.
    quint32 seed = 1;
    TPvQjExecResultRec r;
    article->BeginBatch(r);
    for (int i = 0; i < 10000; ++i) {
        TPvQjDBArticleRec a;
        a.GroupId = -2;
        a.Title = QStringLiteral("Entry %1").arg(i);
        a.Text = QStringLiteral("Some text of entry %1").arg(i);
        for (auto& byte : content) {
            // Unsigned arithmetic wraps at 32 bits, as this generator needs. The top byte is taken
            // because the low bits repeat after short cycles. From seed 1 the next value is
            // 1,015,568,748, whose top byte is 60.
            seed = seed * 1664525u + 1013904223u;
            byte = char(seed >> 24);
        }
        a.Content = content;
        // Dates cycle through 45000 to 45364; entry 400 gets 45035.
        a.ArticleDate = 45000 + i % 365;
        article->Save(a, r);
        if (r.Failed)
            qFatal("save failed: %s", qPrintable(r.Message));
    }
    // The batch is committed before signing out, so the file at the returned path holds all the
    // entries.
    article->CommitBatch(r);
    task->SignOut(path);
    return path;
}

// Runs one job and waits for its end; false when it failed.
bool runJob(const std::function<std::shared_ptr<pv::BackupRestoreJob>(pv::BackupRestoreJob::Events)>& start, QString& text)
{
    // The event below captures these and the caller's text by reference. They stay valid because
    // this function does not return before the event has set the flag.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false, ok = false;
    pv::BackupRestoreJob::Events events;
    events.finished = [&](bool success, bool, const QString& t) {
        std::lock_guard g(lock);
        finished = true;
        ok = success;
        text = t;
        done.notify_all();
    };
    // The mutex is taken only after the start, so an event raised while the job is still starting
    // can get it. The flag then makes the wait return at once.
    auto job = start(events);
    std::unique_lock g(lock);
    done.wait(g, [&] { return finished; });
    return ok;
}

void BM_BackupRestore10000(benchmark::State& state)
{
    const QString path = filledDatabase();
    state.counters["database_MB"] = double(QFileInfo(path).size()) / (1 << 20);
    int round = 0;
    for (auto _ : state) {
        // The round number goes into the archive and folder names, so no round meets the files of
        // an earlier one.
        ++round;
        TPvJBackupDatabaseSettingRec settings;
        settings.DatabasePath = path;
        settings.BackupFile = g_dir->filePath(QStringLiteral("Bench%1.pvbackup").arg(round));
        QString text;
        auto t0 = std::chrono::steady_clock::now();
        if (!runJob([&](auto events) { return pv::BackupRestoreJob::startBackup(settings, events); }, text))
            state.SkipWithError(qPrintable(QStringLiteral("backup failed: ") + text));
        auto t1 = std::chrono::steady_clock::now();
        const QString folder = g_dir->filePath(QStringLiteral("restore%1").arg(round));
        // Unpacks the archive just written into a separate folder, leaving the source database
        // alone for further rounds.
        if (!runJob([&](auto events) { return pv::BackupRestoreJob::startRestore(settings.BackupFile, folder, events); }, text))
            state.SkipWithError(qPrintable(QStringLiteral("restore failed: ") + text));
        auto t2 = std::chrono::steady_clock::now();
        // The benchmark's own time covers both jobs, so the counters show each separately. They
        // are overwritten every round and keep the last one's values.
        state.counters["backup_s"] = std::chrono::duration<double>(t1 - t0).count();
        state.counters["restore_s"] = std::chrono::duration<double>(t2 - t1).count();
        state.counters["archive_MB"] = double(QFileInfo(settings.BackupFile).size()) / (1 << 20);
    }
}
// Real time is used because the work runs on the job's thread; the CPU time of this thread would
// show little more than waiting.
BENCHMARK(BM_BackupRestore10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared ahead of the benchmark run and destroyed on return from main, which removes the
    // databases, archives and restored folders.
    QTemporaryDir dir;
    g_dir = &dir;
    pvbench::useEngineFolders(dir);
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvSystemService"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
