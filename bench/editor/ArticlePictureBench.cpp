// Article picture figures: 100 web pictures of about 200 KB from a loopback server downloaded,
// stored with thumbnails and delivered (with the longest stall of the main thread), 100 stored
// pictures resolved with their cache files present, and 1 MB of text counted.
#include "bench/DbBenchSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "editor/PvQjArticleFileDownload.h"
#include "editor/PvQjArticlePhoto.h"
#include "editor/PvQjArticleTaskWordCounter.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include "tests/common/ProgramPath.h"

namespace {

// Measures the picture path of the article editor and the word counter. The picture benchmarks
// open a Session, a new signed-in database; the download benchmark also starts a PictureServer,
// and its pictures travel from that process through the download threads into the database and
// back to the main thread as notifications. The cache benchmark stores its pictures directly and
// resolves them repeatedly. Main sets the folder pointer and loads the network library before
// anything runs.
QTemporaryDir* g_dir = nullptr;

// Holds a new database and a task signed in to it. The token is kept so that other threads can
// attach task instances of their own to the same database.
struct Session {
    QString path;
    pv::IntfPtr<IPvQjDBTask> task;
    TPvQjDBAuthenticateToken token;

    Session()
    {
        // The random number keeps sessions apart, as they all share one folder.
        path = g_dir->filePath(QStringLiteral("pictures-%1.PVQJ").arg(QRandomGenerator::global()->generate()));
        {
            // The object that creates the schema is closed and destroyed in this scope before the
            // task signs in to the same file.
            TdmQessikDB db(pvbench::newTask());
            const auto result = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
            if (!result.Success)
                qFatal("create failed: %s", qPrintable(result.Message));
            db.CloseDatabase();
        }
        task = pvbench::newTask();
        if (task->SignIn(path, kNoPasswordMarker, token, 1) != 0)
            qFatal("sign-in failed");
    }
};

// A loopback server over a folder of 100 noisy JPEG pictures of about 200 KB each.
struct PictureServer {
    QTemporaryDir files;
    QProcess process;
    int port = 0;

    PictureServer()
    {
        QImage image(600, 600, QImage::Format_RGB32);
        for (int i = 0; i < 100; ++i) {
            auto* rng = QRandomGenerator::global();
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = 0xFF000000u | (rng->generate() & 0xFFFFFFu);
            }
            image.save(files.filePath(QStringLiteral("p%1.jpg").arg(i)), "JPEG", 75);
        }
        process.start(QStringLiteral("/usr/bin/python3"),
                      {pvtest::programPath(PV_SOURCE_DIR "/tests/companion/PvInetService/picture_test_server.py"), files.path()});
        // The first output of the script signals that it is up, so no download starts before the
        // server can be reached.
        if (!process.waitForReadyRead(15000))
            qFatal("the picture server did not start");
        const QByteArray line = process.readLine().trimmed();
        // The first five characters of the line are skipped and the rest is read as the port
        // number.
        port = line.mid(5).toInt();
    }
    ~PictureServer()
    {
        // The process is ended and waited for here, before the members are destroyed and the
        // folder it serves is removed.
        process.kill();
        process.waitForFinished(5000);
    }
    QString url(int i) const { return QStringLiteral("http://127.0.0.1:%1/files/p%2.jpg").arg(port).arg(i); }
};

void BM_DownloadStoreAndDeliver100(benchmark::State& state)
{
    Session session;
    PictureServer server;
    qint64 bytes = 0;
    for (int i = 0; i < 100; ++i)
        bytes += QFileInfo(server.files.filePath(QStringLiteral("p%1.jpg").arg(i))).size();
    for (auto _ : state) {
        auto download = pv::makeIntf<TPvQjArticleFileDownload>(session.task);
        // Raised by several download threads at once, hence atomic. The delivered counter is a
        // plain int, which requires its callback to run on the main thread, inside the event loop
        // below.
        std::atomic<int> stored{0};
        int delivered = 0;
        // Storing runs on the download threads, each with its own database-task instance.
        download->SetOnPrepareDownload([&](const QString& url, QString& file, QString& message) {
            // Each download thread makes its task on its first picture and reuses it for later
            // ones, so the cost of authenticating falls once per thread and no task is shared.
            thread_local pv::IntfPtr<IPvQjDBTask> task;
            if (!task) {
                task = pvbench::newTask();
                task->Authenticate(session.token);
            }
            auto photo = pv::makeIntf<TPvQjArticlePhoto>(task);
            if (!photo->StoreWebPicture(url, file)) {
                message = QStringLiteral("no picture");
                return false;
            }
            ++stored;
            return true;
        });
        download->SetOnDownloaded([&](bool, std::int32_t, const QString&, const QString&, const QString&) { ++delivered; });
        // The main thread's heartbeat: the longest gap between its ticks is the longest stall.
        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer heart;
        heart.setInterval(1);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            // Restarting returns the milliseconds since the last tick. Gaps of 1, 1, 14 and 1
            // leave 14 as the longest stall.
            longest = std::max(longest, beat.restart());
        });
        QElapsedTimer clock;
        clock.start();
        // Started just before the timer and the downloads, so time spent queueing the 100 requests
        // shows up in the first gap.
        beat.start();
        heart.start();
        for (int i = 0; i < 100; ++i)
            download->Download(server.url(i), 1);
        // Processing events lets the ticks and notifications through. The loop gives up after 120
        // seconds, and the stored counter then shows how many pictures were saved.
        while (delivered < 100 && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = clock.elapsed() / 1000.0;
        heart.stop();
        // The measured time is handed over by hand, so creating the download object and reading
        // the counters stay out of it.
        state.SetIterationTime(seconds);
        state.counters["stored"] = stored.load();
        state.counters["longest_main_thread_stall_ms"] = static_cast<double>(longest);
        // The sum of the served file sizes is divided by 100 files and by 1024; 20,480,000 bytes
        // would give 200.
        state.counters["average_picture_KB"] = bytes / 100.0 / 1024.0;
    }
}
BENCHMARK(BM_DownloadStoreAndDeliver100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_Resolve100StoredPicturesWithCache(benchmark::State& state)
{
    Session session;
    QTemporaryDir data;
    auto photo = pv::makeIntf<TPvQjArticlePhoto>(session.task);
    // The photo object asks for its data folder through this callback; a temporary one starts
    // without cache files and is removed afterwards.
    photo->SetOnGetDataFolder([&](QString& folder) { folder = data.path(); });
    QList<std::int32_t> ids;
    QImage image(320, 240, QImage::Format_RGB32);
    for (int i = 0; i < 100; ++i) {
        // Hues go from 0 to 297 in steps of 3, inside the allowed range, so each picture has its
        // own colour and its own bytes.
        image.fill(QColor::fromHsv(i * 3, 200, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        TPvQjExecResultRec r;
        ids << static_cast<std::int32_t>(session.task->Photo()->StorePicture(PvQjWebPictureKey(QString::number(i)), QStringLiteral("png"), {}, png, r));
    }
    for (const auto id : ids) { // writes the cache files
        TPvQjArticlePictureRec pic;
        photo->GetAlbumPicture(id, pic);
    }
    // One iteration resolves all 100 pictures, so the reported time is for the hundred.
    for (auto _ : state)
        for (const auto id : ids) {
            TPvQjArticlePictureRec pic;
            benchmark::DoNotOptimize(photo->GetAlbumPicture(id, pic));
        }
}
BENCHMARK(BM_Resolve100StoredPicturesWithCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Count1MBOfText(benchmark::State& state)
{
    QString text;
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. 日記を書く 我爱写日记\r\n");
    // The size counts 16-bit units, so 524,288 of them make 1 MB in memory. Whole sentences are
    // added, which takes the text slightly past that.
    while (text.size() < 1024 * 1024 / 2)
        text += words;
    auto counter = pv::makeIntf<TPvQjArticleTaskWordCounter>();
    TPvQjWordCountRec counts;
    // The library may call this function several times while it looks for an iteration count. The
    // static keeps the first call's measurement, and -1 means none has been taken yet.
    static double firstMs = -1; // the code page table is built on the first count of the run
    if (firstMs < 0) {
        QElapsedTimer first;
        first.start();
        counter->Count(QStringLiteral("warm up"), counts);
        firstMs = first.nsecsElapsed() / 1e6;
    }
    for (auto _ : state) {
        counter->Count(text, counts);
        benchmark::DoNotOptimize(counts);
    }
    // Holds the result of the last count, which is the same for every iteration as the text does
    // not change.
    state.counters["words"] = counts.Words;
    state.counters["first_use_ms"] = firstMs;
}
BENCHMARK(BM_Count1MBOfText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before the application object is created, because Qt picks its platform plugin
    // there. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    pvbench::useEngineFolders(dir);
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
