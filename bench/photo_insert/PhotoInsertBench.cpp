// The insert-picture wizard's tag page over 10,000 stored photos with real thumbnails: the page
// opened on "All Photos" (list read, cards laid out, the first screen painted), and the same page
// refreshed when the tag is shown again.
#include "bench/BenchFigure.h"
#include "core/db/DbTestSupport.h"

#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QListView>
#include <QTime>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPhotos = 10000;

// Makes a real 100 x 75 JPEG, so that painting a card includes decoding. The hue repeats every 360
// photos and the brightness, 120 to 219, every 100; photo 400 gets hue 40 and brightness 120.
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

// The database and the data modules are set up first, then the photos are stored and the tags
// refreshed, and three figures follow: the list alone, a new page, and a refresh of an open page.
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
    dmQessikDB = db.get();
    TdmOptions options(*db);
    options.LoadOptions();
    dmOptions = &options;
    TdmPhotoAlbum album;
    // The album and tag modules share the photo store of the signed-in database, so both see the
    // rows inserted below.
    album.PhotoStore = db->DBTask()->Photo();
    dmPhotoAlbum = &album;
    TdmPhotoTag tags;
    tags.PhotoStore = album.PhotoStore;
    dmPhotoTag = &tags;
    TdmImageUploadMethod uploads;
    dmImageUploadMethod = &uploads;

    // The id of the jpg type is looked up once and used for both the photo and its thumbnail.
    const QVariant jpg = db->Select(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'")).value(0).value(0);
    // Ids start at 1. Each day holds up to 100 photos, one second apart: photo 250 falls on 3
    // January 2020 at 00:00:50. The GUID is the number padded to 32 characters, so it is unique.
    for (int i = 1; i <= kPhotos; ++i)
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, "
                                   "PQZJP_GUID, PQZJP_HASH, PQZJP_ORIGIN, PQZJP_IMAGE_TYPE, PQZJP_THUMBNAIL, PQZJP_DATE_CREATED, "
                                   "PQZJP_TIME_CREATED) values (?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)"),
                    {i, QStringLiteral("Photo %1").arg(i), QStringLiteral("Title %1").arg(i), jpg, jpg,
                     QString::number(i).rightJustified(32, QLatin1Char('0')), QStringLiteral("h%1").arg(i), thumbnail(i),
                     QDate(2020, 1, 1).addDays(i / 100), QTime(0, 0).addSecs(i % 100)});
    db->Commit();
    tags.RefreshTags();
    std::printf("%d photos with thumbnails stored\n", kPhotos);

    // The store's share: the list of the tag read into the picker's list alone.
    PvBenchPrintFigure("list of 10,000 read alone (the data module's share)", [&](int) {
        album.OpenPickerTagPhotoList(*album.cdsPhotoAlbumClone, QString(), PvPhotoTagType::AllPhotos);
    });
    // Drops the 10,000 rows left by the figure above, so that the first page below does not start
    // from a filled list.
    album.cdsPhotoAlbumClone->table().emptyTable();

    int cards = 0;
    // Each run builds, shows and destroys its own wizard, so nothing laid out by one run is reused
    // by the next.
    PvBenchPrintFigure("tag page of 10,000 photos opened and painted (goal < 300 ms)", [&](int) {
        TfrmPvJWizardInsertAlbumPicture wizard;
        wizard.resize(800, 600);
        wizard.Prepare(TfrmPvJWizardInsertAlbumPicture::TagMode);
        wizard.show();
        // repaint draws at once instead of queueing the work for an event loop, which keeps the
        // painting inside the measured time.
        wizard.grdPhotos->viewport()->repaint();
        cards = wizard.CardCount();
    });
    std::printf("cards listed: %d\n", cards);

    // This wizard stays open over all the refresh runs, unlike the ones above.
    TfrmPvJWizardInsertAlbumPicture wizard;
    wizard.resize(800, 600);
    wizard.Prepare(TfrmPvJWizardInsertAlbumPicture::TagMode);
    wizard.show();
    // Handles the events left from showing the window, so that the first layout and painting do
    // not fall into the refresh figure.
    QApplication::processEvents();
    PvBenchPrintFigure("tag page refreshed and repainted (10,000)", [&](int) {
        wizard.RefreshSelectionPage();
        wizard.grdPhotos->viewport()->repaint();
    });

    dmImageUploadMethod = nullptr;
    dmPhotoTag = nullptr;
    dmPhotoAlbum = nullptr;
    dmOptions = nullptr;
    dmQessikDB = nullptr;
    return 0;
}
