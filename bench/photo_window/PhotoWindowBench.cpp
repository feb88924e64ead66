// The photo editor window on large stored photos: a 24-MP JPEG opened in a new window (fitted and
// painted) beside the editor library's own load of the same bytes, Next between 12-MP photos, the
// memory after 200 steps, and grey scale through the plug-in beside the plug-in call alone.
#include "bench/BenchFigure.h"
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"

#include "core/PvPluginManager.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/frmPvJPhotoEditor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Reads the resident memory in kB from the VmRSS line: the six characters of the tag are cut off,
// the blanks trimmed, and the number before the unit taken. Gives 0 where the file or the line
// does not exist.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A photographic-looking picture: smooth colour with detail, so the decoder does real work.
QByteArray jpeg(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Writes whole pixels straight into the row, which is far quicker than setPixel at 24
        // million pixels. It relies on Format_RGB32 storing one QRgb per pixel.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red and green are smooth ramps, x ^ y adds the fine detail, and the seed shifts red and
        // blue. At width 4000, x = 2000 with seed 1 gives a red of 127 + 40 = 167.
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255 / width + seed * 40) & 0xFF, (y * 255 / height) & 0xFF, ((x ^ y) + seed) & 0xFF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Takes the mean of the two middle values, so the number of runs must be even and not zero; the
// series below have ten.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return (runs[runs.size() / 2 - 1] + runs[runs.size() / 2]) / 2;
}

void print(const char* what, std::vector<double> runs)
{
    // Sorted here for the smallest and largest at the ends; the parameter is a copy, so the
    // caller's runs keep their order.
    std::sort(runs.begin(), runs.end());
    std::printf("%-52s median %8.2f ms  (min %8.2f, max %8.2f)\n", what, median(runs), runs.front(), runs.back());
    std::fflush(stdout);
}

// Completes what is pending between measurements. Deferred deletions are sent explicitly because
// processEvents() does not carry them out when called outside a running event loop, and closed
// windows could pile up.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::loadServiceLibraries({"PvSystemService", "PvLkPhotoEditorTask"});
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    dmQessikDB = db.get();
    TdmOptions options(*db);
    options.LoadOptions();
    dmOptions = &options;
    TdmPhotoAlbum album;
    album.PhotoStore = db->DBTask()->Photo();
    dmPhotoAlbum = &album;
    TdmPhotoTag tags;
    tags.PhotoStore = album.PhotoStore;
    dmPhotoTag = &tags;
    TdmImageUploadMethod uploads;
    dmImageUploadMethod = &uploads;
    TdmPhotoAlbum::CreateBuiltInAlbums(*db);
    TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
    const QString pluginFolder = pvtest::programPath(PV_BIN_DIR "/Plugin/");
    // The lambda holds a copy of the folder, so it does not depend on this local. It is registered
    // before the first editor window is made.
    TPvPluginManager::RegisterEditorPluginHost([pluginFolder] { return pluginFolder; });

    // Photo 1: 24 MP; photos 2 to 13: 12 MP (three pictures taking turns).
    const QByteArray big = jpeg(6000, 4000, 0);
    // Encoded once and reused, since encoding twelve separate pictures would only lengthen the
    // preparation.
    const QByteArray twelve[3] = {jpeg(4000, 3000, 1), jpeg(4000, 3000, 2), jpeg(4000, 3000, 3)};
    const QVariant jpg = db->Select(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'")).value(0).value(0);
    for (int id = 1; id <= 13; ++id) {
        // twelve[id % 3] gives photo 2 the third picture, photo 3 the first and photo 4 the
        // second, so neighbours in the list differ and a step has a new image to show. The hash is
        // made from the id and stays unique although the pictures repeat.
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, "
                                   "PQZJP_GUID, PQZJP_HASH, PQZJP_ORIGIN, PQZJP_IMAGE_TYPE, PQZJP_ORIGINAL, PQZJP_DATE_CREATED, "
                                   "PQZJP_TIME_CREATED) values (?, ?, 'd', ?, ?, ?, ?, 0, 0, ?, ?, ?)"),
                    {id, QStringLiteral("Photo %1").arg(id), jpg, jpg, QString::number(id).rightJustified(32, QLatin1Char('0')),
                     QStringLiteral("h%1").arg(id), id == 1 ? big : twelve[id % 3], QDate(2020, 1, 1).addDays(id), QTime(12, 0)});
    }
    db->Commit();
    std::printf("stored: one 24-MP JPEG (%lld bytes), twelve 12-MP JPEGs\n", static_cast<long long>(big.size()));

    // 1. A new window on the 24-MP photo, fitted and painted; then the library's load alone.
    std::vector<double> window, library;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto* w = new TfrmPvJPhotoEditor;
        w->resize(1280, 900);
        w->Open(1, {1});
        // Paints at once, so the figure includes the painting instead of leaving it queued.
        w->Editor()->GetWindowHandle()->repaint();
        window.push_back(timer.nsecsElapsed() / 1e6);
        // Closing and flushing come after the time was taken, so tearing down a window is not
        // counted and little of it reaches the next run.
        w->CloseFromApplication();
        flush();
    }
    {
        pv::IntfPtr<IPvLkPhotoEditorTask> task;
        BindPhotoEditorTask(task);
        QWidget host;
        host.resize(1000, 780);
        host.show();
        for (int run = 0; run < 10; ++run) {
            pv::IntfPtr<IPvLkPhotoEditor> editor;
            task->CreatePhotoEditor(editor);
            editor->CreateView(&host);
            // The height goes first in this call.
            editor->SetViewSize(host.height(), host.width());
            // Creating the editor and its view stays outside this timer, whereas the window's
            // figure includes its construction. The difference printed below therefore contains
            // that set-up.
            QElapsedTimer timer;
            timer.start();
            TPvQjExecResultRec result;
            QByteArray bytes;
            album.PhotoStore->ReadPhotoImage(1, bytes, result);
            // The buffer reads the bytes in place, so they have to stay alive and unchanged while
            // the editor loads from it.
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadOnly);
            editor->LoadFromStream(&stream);
            editor->GetWindowHandle()->repaint();
            library.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    print("24-MP photo in a new window, fitted and painted", window);
    print("the library's read, load and paint alone", library);
    std::printf("%-52s median %8.2f ms\n", "the window's own share", median(window) - median(library));

    // 2. Next between 12-MP photos.
    QList<std::int64_t> list;
    for (int id = 2; id <= 13; ++id)
        list << id;
    // This window is kept for the stepping, the memory reading and the grey scale runs, and closed
    // after the last of them.
    auto* w = new TfrmPvJPhotoEditor;
    w->resize(1280, 900);
    w->Open(2, list);
    // Events left over from opening are dealt with here, so they do not burden the first Next.
    flush();
    PvBenchPrintFigure("Next between 12-MP photos, painted", [&](int) {
        w->acNext->trigger();
        w->Editor()->GetWindowHandle()->repaint();
    });

    // 3. Memory after 200 steps.
    for (int i = 0; i < 3; ++i)
        w->acNext->trigger();
    flush();
    const long start = residentKb();
    for (int i = 0; i < 200; ++i) {
        w->acNext->trigger();
        // Flushes ten times in the 200 steps, at 0, 20 and so on to 180, so that deferred
        // deletions are not mistaken for memory that stays in use.
        if (i % 20 == 0)
            flush();
    }
    flush();
    const long after = residentKb();
    // A decoded frame takes four bytes a pixel: 48,000,000 bytes or 45.8 MB, hence 137.3 MB for
    // three. It is a yardstick for the growth and not a limit that is checked.
    const double frame = 4000.0 * 3000 * 4 / (1024 * 1024);
    std::printf("resident after 200 steps: %+.1f MB (start %.1f MB; three decoded 12-MP frames = %.1f MB)\n",
                (after - start) / 1024.0, start / 1024.0, 3 * frame);

    // 4. Grey scale through the window beside the plug-in call alone, on 12 MP.
    QAction* grey = w->findChild<QAction*>(QStringLiteral("acEffect_Photo_GrayScale"));
    if (!grey) {
        std::fprintf(stderr, "the grey scale effect is missing\n");
        return 1;
    }
    // The action carries the effect's index as a property; this is the number that ApplyEffect
    // takes.
    const int index = grey->property("pvEffect").toInt();
    std::vector<double> effect;
    for (int run = 0; run < 10; ++run) {
        // Reloaded ahead of the timer, since each run would otherwise work on the grey result of
        // the run before.
        w->Open(2, list); // back to the photo as stored
        QElapsedTimer timer;
        timer.start();
        w->ApplyEffect(index);
        effect.push_back(timer.nsecsElapsed() / 1e6);
    }
    print("grey scale through the window (12 MP)", effect);
    QTemporaryDir temp;
    const QString input = temp.filePath(QStringLiteral("in.jpg"));
    {
        QFile out(input);
        out.open(QIODevice::WriteOnly);
        // The same bytes as photo 2, since 2 % 3 = 2, so the plug-in alone gets the picture that
        // the window had.
        out.write(twelve[2]);
    }
    TPvPluginManager manager(pluginFolder);
    manager.SetEnabledNames({QStringLiteral("PvPhotoPlugin.pvjp")});
    int alone = -1;
    // Set before RegisterPhotoFunctions, which reports the functions through it. The index is
    // looked up by name because this manager is separate from the one behind the window.
    manager.OnRegisterPhotoFunction = [&](const TPvFunctionPointer& f) {
        if (f.FunctionName == QLatin1String("Photo_GrayScale"))
            alone = f.Index;
    };
    manager.RegisterPhotoFunctions();
    PvBenchPrintFigure("the plug-in's grey scale called alone (12 MP)", [&](int) {
        // The picture is 4000 wide and 3000 high, so the height comes before the width here.
        TPvPluginImageRec result;
        manager.CallImageFunction(alone, {input, 3000, 4000}, result);
    });
    w->CloseFromApplication();
    // The window's deferred deletion runs here, while the globals it may use still point to live
    // objects.
    flush();
    PvJSetEditorPluginHostFactory({});
    dmImageUploadMethod = nullptr;
    dmPhotoTag = nullptr;
    dmPhotoAlbum = nullptr;
    dmOptions = nullptr;
    dmQessikDB = nullptr;
    return 0;
}
