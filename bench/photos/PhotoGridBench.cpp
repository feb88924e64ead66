// The photo grid over 10,000 stored photos with real thumbnails: the first paint, a page scroll,
// the memory that scrolling through adds, and 500 photos tagged the way a drop on a tag does it.
#include "bench/BenchFigure.h"
#include "core/db/DbTestSupport.h"

#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/framMyPhoto.h"
#include "platform/data/DataCursor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPhotos = 10000;
// The member rows are written with this id and the list is opened with it, so the two must agree.
constexpr int kAlbum = -10;

// Current resident memory in kB, or 0 when it can't be read.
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

// Hue repeats every 360 photos and brightness every 100, so a colour comes back only after 1,800:
// photos 1 and 1801 look alike.
QByteArray thumbnail(int i)
{
    QImage image(100, 75, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i % 360, 200, 120 + i % 100));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    // The globals set from here on only point at objects owned by this function. They are cleared
    // at the end, before those objects are destroyed.
    dmQessikDB = db.get();
    TdmOptions options(*db);
    options.LoadOptions();
    dmOptions = &options;
    TdmPhotoAlbum album;
    album.PhotoStore = db->DBTask()->Photo();
    dmPhotoAlbum = &album;
    TdmPhotoTag tags;
    // Tags and albums work on the same photo store, that of the database opened above.
    tags.PhotoStore = album.PhotoStore;
    dmPhotoTag = &tags;
    TdmImageUploadMethod uploads;
    dmImageUploadMethod = &uploads;

    TdmPhotoAlbum::CreateBuiltInAlbums(*db);
    TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
    const QVariant jpg = db->Select(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'")).value(0).value(0);
    for (int i = 1; i <= kPhotos; ++i) {
        // Every seventh photo gets image type 4, the others 0. The date moves on a day per hundred
        // photos and the time a second per photo: photo 250 is dated 3 January 2020, 00:00:50.
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, "
                                   "PQZJP_GUID, PQZJP_HASH, PQZJP_ORIGIN, PQZJP_IMAGE_TYPE, PQZJP_THUMBNAIL, PQZJP_DATE_CREATED, "
                                   "PQZJP_TIME_CREATED) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
                    {i, QStringLiteral("Photo %1").arg(i), QStringLiteral("Title %1").arg(i), jpg, jpg,
                     QString::number(i).rightJustified(32, QLatin1Char('0')), QStringLiteral("h%1").arg(i), i % 7 == 0 ? 4 : 0,
                     thumbnail(i), QDate(2020, 1, 1).addDays(i / 100), QTime(0, 0).addSecs(i % 100)});
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO_GROUP_MEMBER (PQZJPGM_PQZJP_ID, PQZJPGM_PQZJPG_ID) values (?, ?)"), {i, kAlbum});
    }
    db->Commit();
    std::printf("%d photos with thumbnails stored\n", kPhotos);

    auto frame = std::make_unique<TframMyPhoto>();
    frame->resize(1000, 700);
    frame->show();
    // Lets the pending show and layout events run first, so they don't fall into the first figure.
    QApplication::processEvents();
    QAbstractItemView* cards = frame->PhotoCards();

    // repaint() paints before it returns, where update() would only schedule it, so the painting
    // is inside the measured time.
    PvBenchPrintFigure("list opened and first page painted (10,000)", [&](int) {
        album.OpenPhotoList(*album.cdsPhotoAlbum, kAlbum);
        frame->ShowLocalAlbum(kAlbum);
        frame->FocusFirstCard();
        cards->viewport()->repaint();
    });

    QScrollBar* bar = cards->verticalScrollBar();
    const int page = cards->viewport()->height();
    // Kept outside the lambda so that each run moves one viewport height further instead of
    // painting the same page again. The scroll bar holds the value at its maximum.
    int value = 0;
    PvBenchPrintFigure("page scroll and repaint", [&](int) {
        value += page;
        bar->setValue(value);
        cards->viewport()->repaint();
    });

    // Taken after the first pages are painted, so the growth printed below is what the walk
    // through the list adds to them.
    const long before = residentKb();
    // The extra one makes up for the division rounding down. With a maximum of 70,100 and a page
    // of 700 it gives 101: step 100 reaches 70,000 and step 101 is held at the end, 70,100.
    const int pages = bar->maximum() / page + 1;
    double worst = 0;
    std::vector<double> each;
    for (int p = 0; p <= pages; ++p) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(p * page);
        cards->viewport()->repaint();
        each.push_back(timer.nsecsElapsed() / 1e6);
        worst = std::max(worst, each.back());
    }
    // Sorted to read the median from the middle. The loop runs at least once, so there is always
    // an element there.
    std::sort(each.begin(), each.end());
    const long after = residentKb();
    std::printf("scrolled through %d pages: page median %.2f ms, max %.2f ms; resident +%.1f MB (cache holds %d thumbnails)\n", pages,
                each[each.size() / 2], worst, (after - before) / 1024.0, frame->CachedThumbnails());

    int id = 0;
    tags.RefreshTags();
    // The tag is added before the measurement, which then covers only the tagging of photos.
    tags.AddTag(QStringLiteral("Dropped"), PvPhotoTagType::UserTag, id, false);
    PvBenchPrintFigure("500 photos dropped on a tag (one write)", [&](int run) {
        QList<std::int64_t> ids;
        // Each run takes 500 other photos, so none meets photos already tagged by an earlier one:
        // run 2 takes 1001 to 1500. Runs up to 19 stay within the 10,000.
        for (int i = 1; i <= 500; ++i)
            ids.append(run * 500 + i);
        album.SetPhotoTags(ids, QStringLiteral("Dropped"), true);
    });

    // The frame goes first, while the objects behind the globals still exist; the pointers are
    // cleared next, and the objects themselves go when main returns.
    frame.reset();
    dmImageUploadMethod = nullptr;
    dmPhotoTag = nullptr;
    dmPhotoAlbum = nullptr;
    dmOptions = nullptr;
    dmQessikDB = nullptr;
    return 0;
}
