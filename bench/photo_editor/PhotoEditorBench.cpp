// A 24-megapixel photo fitted into 1600 x 1600 and 100 x 100, given photo paper and grey scale, each
// next to ImageMagick's convert doing the same in this run. Prints the figures; asserts nothing.
#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkImaging.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "platform/PvPluginAbi.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <sys/resource.h>
#include "tests/common/ProgramPath.h"

namespace {

// Returns wall-clock milliseconds with their fraction: 2,500,000 ns gives 2.5.
double timed(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The time covers the whole life of the process: its start, reading the JPEG, the operation and
// writing the result. The wait has no time limit, as some operations take minutes.
double convert(const QStringList& args)
{
    return timed([&args] {
        QProcess p;
        p.start(QStringLiteral("convert"), args);
        p.waitForFinished(-1);
    });
}

// Linux reports ru_maxrss in KiB, hence the division. It is a high-water mark that never falls,
// and RUSAGE_SELF leaves out child processes, so convert's memory does not count here.
long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A photo-like picture: smooth gradients with fine noise, so JPEG has real work to do.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture, and so the same work, in every run.
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the noise runs from -8 to 7.
            const int n = int(seed >> 28) - 8;
            // Red rises from left to right and green from top to bottom: at x = 3000 of 6000 red
            // is 127 plus noise. The clamp matters at the edges, where 0 - 8 would otherwise leave
            // the byte range. Blue stays between 112 and 142.
            row[x] = qRgb(std::clamp(x * 255 / width + n, 0, 255), std::clamp(y * 255 / height + n, 0, 255),
                          std::clamp(128 + n * 2, 0, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    {
        // The file is closed at the end of this block, so all its bytes are written before its
        // size is read and before another process opens it.
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        f.write(pv::imaging::encodeJpeg(photo(6000, 4000), 90));
    }
    // 96,000,000 bytes at four a pixel, which integer division prints as 91 MiB.
    std::printf("24-megapixel JPEG: %lld bytes; one decoded frame is %d MiB\n", QFile(big).size(), 6000 * 4000 * 4 / 1048576);

    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkPhotoEditorTask"));
    pv::IntfPtr<IPvLkPhotoEditorTask> task =
        pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTask"));
    pv::IntfPtr<IPvLkGraphics> graphics;
    task->CreateGraphics(graphics);

    // RTLD_NOW resolves every symbol here, so an incomplete plug-in fails at loading and no symbol
    // lookup falls into a measured call. RTLD_LOCAL keeps its symbols from other libraries.
    void* plugin = dlopen(QFile::encodeName(pvtest::programPath(PV_BIN_DIR "/Plugin/PvPhotoPlugin.pvjp")).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::printf("the plug-in cannot be loaded: %s\n", dlerror());
        return 1;
    }
    // Looks up an exported function by name and times only the call to it. Each structure starts
    // with its own size, and the picture is passed as a path, not as pixels.
    const auto effect = [plugin, &dir, &big](const char* name) {
        auto f = reinterpret_cast<PvImageFunction>(dlsym(plugin, name));
        // Kept in a variable because the call receives a bare pointer into this string, which must
        // stay valid until it returns.
        const QString folder = dir.path();
        PvPluginImage in{sizeof(PvPluginImage), reinterpret_cast<const char16_t*>(big.utf16()), 4000, 6000};
        PvPluginImage out{sizeof(PvPluginImage), nullptr, 0, 0};
        return timed([&] { f(&in, reinterpret_cast<const char16_t*>(folder.utf16()), &out); });
    };

    struct Row {
        const char* what;
        std::function<double()> ours;
        QStringList magick;
    };
    // Returns a function that is run later, so side is captured by value; a reference would
    // outlive the parameter. Opening the file and the buffer is outside the timed part, while
    // reading through the stream is inside it. The result stays in memory, whereas convert writes
    // a file.
    const auto fit = [&](int side) {
        return [&graphics, &big, side] {
            QFile in(big);
            in.open(QIODevice::ReadOnly);
            QByteArray out;
            QBuffer dest(&out);
            dest.open(QIODevice::ReadWrite);
            return timed([&] { graphics->FitImageStream(side, side, &in, &dest, false); });
        };
    };
    // Nothing runs while the table is built; each row holds our call and the arguments of the
    // matching convert command, which the loop below starts.
    const Row rows[] = {
        {"fit into 1600 x 1600", fit(1600), {big, "-filter", "Mitchell", "-resize", "1600x1600", dir.filePath("m1600.jpg")}},
        {"fit into 100 x 100", fit(100), {big, "-filter", "Mitchell", "-resize", "100x100", dir.filePath("m100.jpg")}},
        {"photo paper", [&] { return effect("Photo_AddPhotoFrame"); },
         {big, "-bordercolor", "white", "-border", "7", "-bordercolor", "#CCCCCC", "-border", "1", "(", "+clone",
          "-background", "#222222", "-shadow", "100x2+2+2", ")", "+swap", "-background", "white", "-layers", "merge",
          "+repage", dir.filePath("mpaper.jpg")}},
        {"grey scale", [&] { return effect("Photo_GrayScale"); },
         {big, "-colorspace", "Gray", dir.filePath("mgrey.jpg")}},
    };
    // PV_BENCH_NO_MAGICK=1 leaves out ImageMagick's runs (its photo paper takes minutes) for memory figures.
    const bool magick = qEnvironmentVariableIsEmpty("PV_BENCH_NO_MAGICK");
    std::printf("%-22s %10s %10s %7s %9s\n", "operation", "ours ms", "convert ms", "ratio", "peak MiB");
    for (const Row& r : rows) {
        const double ours = r.ours();
        const long peak = peakMiB(); // the process's peak so far: the rows run from the lightest up
        // Without ImageMagick both its time and the ratio print as 0. Otherwise a ratio below 1
        // means ours was faster: 500 ms against 1000 ms gives 0.50.
        const double theirs = magick ? convert(r.magick) : 0;
        std::printf("%-22s %10.0f %10.0f %7.2f %9ld\n", r.what, ours, theirs, magick ? ours / theirs : 0.0, peak);
    }
    std::printf("peak memory of this process: %ld MiB\n", peakMiB());
    // Closed only after the last row, since the effects call code inside the plug-in.
    dlclose(plugin);
    return 0;
}
