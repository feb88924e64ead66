// Zips and unzips about 200 MB of mixed files with the zip object and, in the same run, with the
// zip/unzip command-line tools, and prints the times and their ratio.
//   bench_system_service [--size-mb=N] [benchmark options]
#include "system_service/PvZipClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Points at a directory object on main's stack, so work() may be called only after main sets it
// and before main returns.
QTemporaryDir* g_work = nullptr;
// Doubles as makeData's progress counter and, once filling ends, as the byte count behind each
// benchmark's throughput.
qint64 g_totalBytes = 0;
std::map<std::string, double> g_seconds;

QString work(const QString& name)
{
    return g_work->filePath(name);
}

// The size is counted even when the write fails, so makeData's loops, which run on this total,
// still end.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    g_totalBytes += data.size();
}

// Text that compresses like prose, random bytes that do not compress, and data in between.
void makeData(qint64 targetBytes)
{
    // The fixed seed repeats the same data on each run with the same size, which keeps times and
    // archive sizes comparable.
    QRandomGenerator gen(20261213);
    static const char* words[] = {"journal", "entry", "the", "of", "and", "photo", "article", "blog", "draft",
                                  "publish", "today", "weather", "meeting", "notes", "a", "to", "in", "with"};
    // The last word may run past size by a few bytes, hence the spare 16 and the final truncate.
    auto text = [&](int size) {
        QByteArray b;
        b.reserve(size + 16);
        while (b.size() < size) {
            b += words[gen.bounded(int(sizeof words / sizeof *words))];
            b += gen.bounded(12) == 0 ? '\n' : ' ';
        }
        b.truncate(size);
        return b;
    };
    // Only whole 4-byte words are filled, so size must be a multiple of 4; the 8 MiB passed below
    // is.
    auto random = [&](int size) {
        QByteArray b(size, Qt::Uninitialized);
        for (int i = 0; i + 4 <= size; i += 4) {
            const quint32 v = gen.generate();
            std::memcpy(b.data() + i, &v, 4);
        }
        return b;
    };
    auto mixed = [&](int size) {
        QByteArray b = text(size);
        for (int i = 0; i < size; i += 64)
            b[i] = char(gen.bounded(256));
        return b;
    };
    const QString root = work("data");
    // The loop limits are running totals in tenths: at 200 MB, text grows to 100 MB, media to 140,
    // db to 180 and small files to 200. A group can overshoot by less than one file, which the
    // next group absorbs.
    const qint64 share = targetBytes / 10;
    int n = 0;
    QDir().mkpath(root + "/text/sub");
    for (; g_totalBytes < share * 5; ++n)
        writeFile(QString("%1/text/%2/t%3.txt").arg(root, n % 2 ? "sub" : ".").arg(n), text(400 * 1024 + n));
    QDir().mkpath(root + "/media");
    while (g_totalBytes < share * 7)
        writeFile(QString("%1/media/r%2.jpg").arg(root).arg(n++), random(8 * 1024 * 1024));
    QDir().mkpath(root + "/db");
    while (g_totalBytes < share * 9)
        writeFile(QString("%1/db/m%2.dat").arg(root).arg(n++), mixed(96 * 1024));
    QDir().mkpath(root + "/small");
    while (g_totalBytes < targetBytes)
        writeFile(QString("%1/small/s%2.htm").arg(root).arg(n++), text(1000 + gen.bounded(3000)));
}

bool runTool(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    // With -1 there is no time limit; a program that cannot start also gives false.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The clock covers all of fn, including its removal of earlier output. Each repetition overwrites
// the entry under name, so g_seconds keeps the last run.
template <class Fn>
void timed(benchmark::State& state, const char* name, Fn&& fn)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool ok = fn();
        const double s = t.nsecsElapsed() / 1e9;
        if (!ok)
            state.SkipWithError("failed");
        state.SetIterationTime(s);
        g_seconds[name] = s;
    }
    // Unpacked size is used for zipping and unzipping alike, so the rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * g_totalBytes);
}

void BM_ZipObject(benchmark::State& state)
{
    timed(state, "zip object", [] {
        QFile::remove(work("pv.zip"));
        auto zip = pv::makeIntf<TPvZipClass>();
        QString name = work("pv.zip");
        return zip->ZipFolder(work("data"), name);
    });
}

void BM_ZipTool(benchmark::State& state)
{
    timed(state, "zip tool", [] {
        // zip would update an existing archive instead of building a new one.
        QFile::remove(work("tool.zip"));
        return runTool("zip", {"-r", "-q", work("tool.zip"), "."}, work("data"));
    });
}

void BM_UnzipObject(benchmark::State& state)
{
    timed(state, "unzip object", [] {
        QDir(work("out-pv")).removeRecursively();
        auto zip = pv::makeIntf<TPvZipClass>();
        QString dest = work("out-pv");
        // Both unzip benchmarks read the tool's archive, so they do equal work, and BM_ZipTool
        // must have run before them.
        return zip->Extract(work("tool.zip"), dest);
    });
}

void BM_UnzipTool(benchmark::State& state)
{
    timed(state, "unzip tool", [] {
        QDir(work("out-tool")).removeRecursively();
        // -o overwrites without asking; a prompt would wait forever here.
        return runTool("unzip", {"-q", "-o", work("tool.zip"), "-d", work("out-tool")}, work("."));
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 sizeMb = 200;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--size-mb=", 10) == 0)
            sizeMb = std::atoll(argv[i] + 10);
    QTemporaryDir dir;
    g_work = &dir;
    makeData(sizeMb * 1024 * 1024);
    std::printf("data: %.1f MB in %s\n", g_totalBytes / 1048576.0, qPrintable(work("data")));

    // Registration order matters, as extraction needs tool.zip. One iteration per repetition gives
    // three separately reported runs.
    for (auto* b : {benchmark::RegisterBenchmark("ZipFolder/object", BM_ZipObject),
                    benchmark::RegisterBenchmark("ZipFolder/zip-tool", BM_ZipTool),
                    benchmark::RegisterBenchmark("Extract/object", BM_UnzipObject),
                    benchmark::RegisterBenchmark("Extract/unzip-tool", BM_UnzipTool)})
        b->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A benchmark filter can leave names without a time, and the ratios need all four.
    if (g_seconds.size() < 4)
        return 0;
    // Above 1 means the object is slower: 6 s against 4 s gives 1.50.
    const double zipRatio = g_seconds["zip object"] / g_seconds["zip tool"];
    const double unzipRatio = g_seconds["unzip object"] / g_seconds["unzip tool"];
    std::printf("\nlast run: zip object %.2f s, zip tool %.2f s, ratio %.2f\n", g_seconds["zip object"],
                g_seconds["zip tool"], zipRatio);
    std::printf("last run: unzip object %.2f s, unzip tool %.2f s, ratio %.2f\n", g_seconds["unzip object"],
                g_seconds["unzip tool"], unzipRatio);
    std::printf("archive sizes: object %.1f MB, zip tool %.1f MB\n", QFileInfo(work("pv.zip")).size() / 1048576.0,
                QFileInfo(work("tool.zip")).size() / 1048576.0);
    return 0;
}
