// Adding photos: N 12-megapixel JPEGs (1,000 unless the first argument says otherwise; the pictures of
// the folder PV_BENCH_PHOTOS when it is set) added as links and stored, each run through the real
// add-photo thread and store on a fresh database, against ImageMagick's thumbnails of the same
// pictures made by as many processes as the adder has threads (one). Prints the times, the ratios,
// and the peak resident memory with its growth after photo 100.
#include "core/db/DbTestSupport.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/db/dmQessikDB.h"
#include "photo_editor/PvLkImaging.h"
#include "photos/dmAddPhoto.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Resident memory now and at its peak (kB), from the kernel's account of this process.
void residentKB(long& now, long& peak)
{
    // Both start at zero, which is what the caller gets when the status file can't be opened or
    // has no such line.
    now = peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    // For a line such as "VmRSS:   51200 kB", mid(6) drops the six-character label, trimmed() the
    // padding, and the part before the next space is the number, 51200.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            now = line.mid(6).trimmed().split(' ').first().toLong();
        else if (line.startsWith("VmHWM:"))
            peak = line.mid(6).trimmed().split(' ').first().toLong();
    }
}

// Writes count JPEGs into folder and returns their paths in the order made. A picture depends on
// its index alone, so every run draws the same set.
QStringList generatePictures(const QString& folder, int count)
{
    QStringList files;
    // 4000 x 3000 is 12 million pixels, 48 MB at four bytes each. The one buffer serves all
    // pictures: the gradient covers it fully, so nothing of the previous picture shows through.
    QImage image(4000, 3000, QImage::Format_RGB32);
    const QDateTime first(QDate(2000, 1, 1), QTime(12, 0, 0));
    for (int i = 0; i < count; ++i) {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        // The remainder keeps the hue within 0 to 359: picture 10 starts from 370 % 360 = 10.
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 91 + 120) % 360, 160, 90));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        for (int k = 0; k < 60; ++k)
            painter.drawEllipse(QPoint((k * 613 + i * 97) % 4000, (k * 389 + i * 53) % 3000), 40 + k, 30 + k);
        // Drawing has to be finished, and the image released by the painter, before it is encoded
        // below.
        painter.end();
        const QString file = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        // The date passed in moves on one day per picture, so no two share it: i = 31 gives 1
        // February 2000.
        out.write(pv::imaging::withDateTaken(pv::imaging::encodeJpeg(image, 88), first.addDays(i)));
        files << file;
    }
    return files;
}

// What one addAll run measured. peakKB is the kernel's high-water mark for the whole process, not
// for the run: it includes generating the pictures and any earlier run, so the second run can't
// report less than the first. at100KB and endKB are momentary readings.
struct RunFigures {
    double ms = 0;
    int added = 0;
    long peakKB = 0;
    long at100KB = 0;
    long endKB = 0;
};

// Adds the files to a new temporary database and measures it. The database object belongs to this
// function; the global dmQessikDB only points at it and is set back to null before the object
// goes.
RunFigures addAll(const QStringList& files, bool stored)
{
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");
    dmQessikDB = db.get();
    RunFigures figures;
    {
        // The inner block destroys the adder while dmQessikDB still points at an open database.
        TdmAddPhoto dm;
        for (const QString& f : files)
            dm.AddToList(f);
        bool ended = false;
        int done = 0;
        long now = 0, peak = 0;
        dm.OnPhotoDone = [&] {
            // The equality takes the reading once. With fewer than 100 pictures it falls on the
            // last one: for 30 files, at the thirtieth.
            if (++done == std::min(100, int(files.size()))) {
                residentKB(now, peak);
                figures.at100KB = now;
            }
        };
        dm.OnFinished = [&](int added, int, int, int, std::int64_t) {
            figures.added = added;
            ended = true;
        };
        // A cancelled run must end the wait too, or the loop below would go on forever; added then
        // stays 0.
        dm.OnCancelled = [&](bool) { ended = true; };
        // Started after the list is filled, so the figure leaves out AddToList.
        QElapsedTimer clock;
        clock.start();
        dm.Start(-1, {}, stored, true);
        // Events are handled for at most 10 ms per pass, after which ended is looked at again.
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        figures.ms = clock.nsecsElapsed() / 1e6;
        // Read after the clock, so it adds nothing to the time, and while the adder still exists,
        // so the memory it holds is counted.
        residentKB(now, peak);
        figures.endKB = now;
        figures.peakKB = peak;
    }
    dmQessikDB = nullptr;
    return figures;
}

// The store writing the pictures' bytes alone (read from the files, a fixed small thumbnail).
double storeBytesAlone(const QStringList& files)
{
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");
    // Encoded once before the clock starts: the loop pays for reading and storing, not for making
    // thumbnails.
    const QByteArray thumbnail = pv::imaging::encodeJpeg(QImage(100, 75, QImage::Format_RGB32), 80);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < files.size(); ++i) {
        QFile in(files[i]);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        TPvQjExecResultRec result;
        // The index makes the first argument different for each picture: BENCH0, BENCH1 and so on.
        // Reading the file is part of the measured time.
        db->DBTask()->Photo()->StorePicture(QStringLiteral("BENCH%1").arg(i), QStringLiteral("jpg"), thumbnail, in.readAll(), result);
        if (result.Failed)
            qFatal("store failed: %s", qPrintable(result.Message));
    }
    return clock.nsecsElapsed() / 1e6;
}

// Returns the milliseconds for all pictures, or -1 when convert is not on the path, which main
// takes as "no comparison".
double imageMagick(const QStringList& files, const QString& out)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < files.size(); ++i) {
        QProcess p;
        // The jpeg:size hint lets the decoder load the picture at a reduced scale, no smaller than
        // needed for 200x200. The thumbnail then fits in a 100x100 box with its proportions kept:
        // 4000x3000 becomes 100x75.
        p.start(convert, {QStringLiteral("-define"), QStringLiteral("jpeg:size=200x200"), files[i], QStringLiteral("-auto-orient"),
                          QStringLiteral("-thumbnail"), QStringLiteral("100x100"),
                          QDir(out).filePath(QStringLiteral("t%1.jpg").arg(i))});
        // -1 waits without a time limit. Waiting here keeps it to one process at a time, and each
        // one's start-up is in the figure.
        p.waitForFinished(-1);
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The libraries the program loads at its start, from this program's folder.
    pv::setServiceLibraryFolder(QCoreApplication::applicationDirPath());
    for (const char* name : {"PvQjDBTask", "PvLkPhotoEditorTask", "PvSystemService"})
        LoadServiceLibrary(QString::fromLatin1(name));
    // Text that is not a number converts to 0 and is raised to 1, as are zero and negative counts.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    QTemporaryDir work;
    QStringList files;
    const QString given = qEnvironmentVariable("PV_BENCH_PHOTOS");
    if (!given.isEmpty()) {
        // Sorted by name before the cut to count, so the same folder gives the same pictures each
        // time.
        for (const QString& name : QDir(given).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files, QDir::Name))
            files << QDir(given).filePath(name);
        files = files.mid(0, count);
    } else {
        QElapsedTimer made;
        made.start();
        files = generatePictures(work.path(), count);
        std::printf("generated %d 12-MP JPEGs in %.1f s\n", int(files.size()), made.elapsed() / 1000.0);
    }
    // Only a given folder can lead here, since at least one picture is generated. It also keeps n,
    // the divisor below, above zero.
    if (files.isEmpty())
        qFatal("no pictures");
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();
    std::printf("%d pictures, %.1f MB in all\n", int(files.size()), bytes / 1048576.0);

    QTemporaryDir thumbs;
    const double magick = imageMagick(files, thumbs.path());
    const RunFigures links = addAll(files, false);
    const RunFigures stored = addAll(files, true);
    const double bytesAlone = storeBytesAlone(files);
    const double n = files.size();
    if (magick >= 0)
        std::printf("%-40s %10.0f ms  %8.2f ms per photo\n", "ImageMagick thumbnails (1 process)", magick, magick / n);
    else
        std::printf("ImageMagick's convert was not found\n");
    auto print = [&](const char* what, const RunFigures& r) {
        std::printf("%-40s %10.0f ms  %8.2f ms per photo  (%d added)", what, r.ms, r.ms / n, r.added);
        if (magick > 0)
            std::printf("  %.2fx ImageMagick", r.ms / magick);
        std::printf("\n  peak RSS %.1f MB, RSS after photo 100 %.1f MB, at the end %.1f MB\n", r.peakKB / 1024.0,
                    r.at100KB / 1024.0, r.endKB / 1024.0);
    };
    print("added as links", links);
    print("stored", stored);
    std::printf("%-40s %10.0f ms  %8.2f ms per photo\n", "the store writing the bytes alone", bytesAlone, bytesAlone / n);
    // Storing includes both making the thumbnail and writing the bytes, so it is set against the
    // sum of the two: 60 s against 40 s + 10 s prints 1.20x.
    if (magick > 0)
        std::printf("stored against ImageMagick plus the bytes alone: %.2fx\n", stored.ms / (magick + bytesAlone));
    std::fflush(stdout);
    return 0;
}
