// Article task figures on an entry of about 1 MB of text with 100 stored pictures: open (load and
// show), save (record, tags, pictures and content in one transaction) and the background snapshot
// on a worker thread, each with its stages.
#include "bench/DbBenchSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "editor/PvQjArticlePhoto.h"
#include "editor/PvQjArticleTask.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QWidget>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>
#include "tests/common/ProgramPath.h"

namespace {

// Points at main's local folder and does not own it. Main sets it before the benchmarks run,
// because Entry builds its database path from it.
QTemporaryDir* g_dir = nullptr;

// One stored entry in a database of its own, shared by the three benchmarks. The constructor fills
// the database through the same kind of task that is measured later, then leaves the token and the
// entry's id for them.
struct Entry {
    QString path;
    pv::IntfPtr<IPvQjDBTask> task;
    TPvQjDBAuthenticateToken token;
    std::int32_t id = 0;
    QWidget panel;
    QTemporaryDir cache;

    Entry()
    {
        path = g_dir->filePath(QStringLiteral("entry-%1.PVQJ").arg(QRandomGenerator::global()->generate()));
        {
            // The schema is created through a separate task in this inner scope, so that database
            // object is closed and gone before the sign-in below opens the same path.
            TdmQessikDB db(pvbench::newTask());
            const auto result = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
            if (!result.Success)
                qFatal("create failed: %s", qPrintable(result.Message));
            db.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'U', 1)"));
            db.Commit();
            db.CloseDatabase();
        }
        task = pvbench::newTask();
        if (task->SignIn(path, kNoPasswordMarker, token, 1) != 0)
            qFatal("sign-in failed");
        auto t = NewTask();
        t->New(1, 0, -2, pv::Today());
        t->LoadContentIntoEditor(true);
        // The sentence has 45 characters, so a paragraph has 900. With 11 paragraphs before each
        // of 100 pictures that makes 1,100 x 900 = 990,000 characters.
        const QString paragraph = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(20);
        TPvQjInsertPictureSelectionRec pictures;
        pictures.Kind = 4;
        pictures.Height = pictures.Width = -1;
        for (int i = 0; i < 100; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            // The hue runs from 0 to 297, inside the 0 to 359 that fromHsv accepts, and gives each
            // picture its own colour.
            image.fill(QColor::fromHsv(i * 3, 200, 200));
            const QString file = cache.filePath(QStringLiteral("p%1.png").arg(i));
            image.save(file, "PNG");
            for (int k = 0; k < 11; ++k)
                t->InsertText(paragraph, true);
            pictures.Sources = {file};
            t->InsertPictureSelection(pictures, true);
        }
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        t->GetProperties(p);
        p->SetTitle(QStringLiteral("A long entry"));
        t->Save();
        id = p->GetArticleId();
    }

    // Wires a task to the shared token, panel and picture lookup. The folder callback captures
    // this, so a task made here must not outlive the Entry.
    pv::IntfPtr<TPvQjArticleTask> NewTask()
    {
        auto t = pv::makeIntf<TPvQjArticleTask>();
        t->Initialize(token);
        t->SetContainers({{&panel, 1}});
        auto photos = pv::makeIntf<TPvQjArticlePhoto>(task);
        photos->SetOnGetDataFolder([this](QString& folder) { folder = cache.path(); });
        // Captures photos by value, so the callback holds its own reference after this function
        // returns.
        t->SetOnGetImageInfo([photos](std::int32_t, std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& rec) {
            found = photos->GetArticlePicture(pictureId, rec);
        });
        return t;
    }
};

// Made on first use and dropped in main while the engine's lock folder still exists: a database left
// attached until static destruction fails at exit.
std::unique_ptr<Entry> g_entry;

// Each benchmark calls this before its timed loop, so building the entry stays out of the figures.
Entry& TheEntry()
{
    if (!g_entry)
        g_entry = std::make_unique<Entry>();
    return *g_entry;
}

// Restarts the timer as it reads it, so successive calls measure adjoining stages without a gap or
// an overlap.
double ms(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

// The task is released at the end of each iteration. That time counts in the benchmark's total but
// in neither counter, so the two need not add up to it.
void BM_OpenEntry(benchmark::State& state)
{
    Entry& e = TheEntry();
    double load = 0, show = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto task = e.NewTask();
        task->Load(e.id);
        load += ms(t);
        task->LoadContentIntoEditor(true);
        show += ms(t);
    }
    state.counters["record_ms"] = load / state.iterations();
    state.counters["content_ms"] = show / state.iterations();
}
BENCHMARK(BM_OpenEntry)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveEntry(benchmark::State& state)
{
    Entry& e = TheEntry();
    auto task = e.NewTask();
    task->Load(e.id);
    task->LoadContentIntoEditor(true);
    for (auto _ : state) {
        // Gives each save a change to store; the entry grows by one character per iteration.
        task->InsertText(QStringLiteral("x"), false);
        task->Save();
    }
}
BENCHMARK(BM_SaveEntry)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BackgroundSnapshot(benchmark::State& state)
{
    Entry& e = TheEntry();
    const QString file = g_dir->filePath(QStringLiteral("snapshot.png"));
    // Written by the worker and read by the main thread only after join, which orders the
    // accesses, so plain doubles are enough.
    double load = 0, image = 0, release = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            QElapsedTimer t;
            t.start();
            // Set up with the token alone. NewTask would attach the panel, a widget that belongs
            // to the main thread.
            auto task = pv::makeIntf<TPvQjArticleTask>();
            task->Initialize(e.token);
            task->Load(e.id);
            load += ms(t);
            TPvJSaveContentToImageResultRec result;
            task->SaveContentToImage(file, false, result);
            image += ms(t);
            // Let go here and not at the end of the lambda, so the release is timed and happens
            // before done is set, while the main thread is still handling events.
            task = {};
            release += ms(t);
            done = true;
        });
        // The main thread keeps handling events while it waits; a bare join would leave anything
        // the worker posts to it unhandled until the end.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
    }
    state.counters["load_ms"] = load / state.iterations();
    state.counters["image_ms"] = image / state.iterations();
    state.counters["release_ms"] = release / state.iterations();
}
BENCHMARK(BM_BackgroundSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is built, so this comes first. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    pvbench::useEngineFolders(dir);
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService"})
        LoadServiceLibrary(QString::fromLatin1(lib));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Entry holds a QWidget, which has to go before the application object does.
    g_entry.reset();
    // Editors let go from workers are released through the main thread's queue.
    QCoreApplication::processEvents();
    return 0;
}
