// 100 stored photos shared to a loopback FTP folder: through "Share Photo" (its pages, the request,
// each report counted until it closes) against the same request given to the task hub directly,
// waited for until its 100 reports came. Ten runs of each, alternating.
#include "bench/BenchFigure.h"
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/frmPvJWizardUploadPhoto.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPhotos = 100;

// Averages the two middle values, so it needs an even, non-empty number of runs: ten runs of 1 to
// 10 ms give (5 + 6) / 2 = 5.5. The vector comes by value, so the caller's order is untouched by
// the sort.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return (runs[runs.size() / 2 - 1] + runs[runs.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Falls back to offscreen only if no platform was chosen, so the bench can also be run on a
    // real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::loadTaskHubLibraries();
    pvtest::FTPTestPeer peer(false, pvtest::programPath(PV_FTP_SCRIPT));
    if (!peer.started()) {
        std::fprintf(stderr, "The FTP peer did not start: %s\n", qPrintable(peer.errorText()));
        return 1;
    }
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    // The dm... globals set from here on point at objects owned by this function. They are cleared
    // again at the end, before those objects are destroyed.
    dmQessikDB = db.get();
    TdmOptions options(*db);
    options.LoadOptions();
    dmOptions = &options;
    // The port is bound from the running peer. Row 500 is the server and row 501 its folder, the
    // two ids that the upload target below refers to.
    db->Execute(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                               "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (500, 'Bench FTP', ?, 'user', 'secret', 'ftp://127.0.0.1', '/', "
                               "'http://127.0.0.1:9/')"),
                {peer.port()});
    db->Execute(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                               "values (501, 500, 'PV_LK_DEFAULT_ALBUM', 'Y', 'Y')"));
    // Committed so that another connection opened with the database token can see the rows as
    // well.
    db->Commit();
    TPvLkPhotoToUploadArray photos;
    TPvLkPMUploadPhotoRec request;
    for (int i = 0; i < kPhotos; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        // Gives each photo its own colour, so that the files and their hashes differ: photo 40 is
        // (40, 215, 280 % 256 = 24). With i below 100 the values stay within 0 to 255.
        image.fill(QColor(i, 255 - i, (i * 7) % 256));
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        const QString key = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex().toUpper());
        TPvQjExecResultRec r;
        const std::int64_t id = db->DBTask()->Photo()->StorePicture(key, QStringLiteral("png"), png, png, r);
        // The same id goes into the wizard's list and into the hub's request, so both ways share
        // the same photos in the same order.
        photos.append({id, 0});
        request.PhotoIds.append(std::int32_t(id));
    }
    TPvLkSelectedAlbumRec folder;
    folder.Id = 501;
    folder.Type = 9;
    folder.Pid = 500;
    request.Targets = {folder};
    TdmPhotoAlbum album;
    album.PhotoStore = db->DBTask()->Photo();
    dmPhotoAlbum = &album;
    TdmImageUploadMethod uploads;
    dmImageUploadMethod = &uploads;
    uploads.Refresh();
    auto hub = std::make_unique<TdmQeTaskManager>();
    IPvJQeTaskHubHost host;
    hub->SetHost(&host);
    hub->SetDatabaseToken(db->DBAuthenticateToken, db->Passkey);
    dmQeTaskManager = hub.get();

    std::vector<double> wizardRuns, hubRuns;
    int published = 0;
    bool failed = false;
    const auto throughWizard = [&] {
        QElapsedTimer timer;
        timer.start();
        TfrmPvJWizardUploadPhoto wizard;
        // Execute() does not return until the wizard is done, so the clicks are queued beforehand
        // and run once its event loop turns. With the wizard as context, the timer is dropped if
        // the wizard goes first.
        QTimer::singleShot(0, &wizard, [&wizard] {
            wizard.acNext->trigger(); // the folder is the only target: ticked at once
            wizard.acNext->trigger(); // "&Share"
        });
        const int result = wizard.Execute(photos);
        // Read before the wizard leaves its scope: building it and sharing count, destroying it
        // does not.
        wizardRuns.push_back(timer.nsecsElapsed() / 1e6);
        published = wizard.PublishedPhotos();
        // Once set, the flag stays set, so a later good run cannot hide an earlier bad one.
        failed = failed || result != mrOk || published != kPhotos;
    };
    const auto throughHub = [&] {
        QElapsedTimer timer;
        timer.start();
        int reports = 0;
        std::int32_t task = 0;
        // The hub's handler may also be told of other tasks, so the id is compared. It is known
        // once UploadPhotos has returned; the reports counted are those delivered by the event
        // loop afterwards.
        hub->OnUploadPhotoComplete = [&](const TPvJQeTaskUploadPhotoCompleteInfoRec& r) {
            if (r.TaskId == task)
                ++reports;
        };
        task = hub->UploadPhotos(request);
        // WaitForMoreEvents sleeps until something arrives, so the waiting itself takes no
        // processor time from the upload.
        while (reports < kPhotos)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The handler refers to locals of this lambda and must not stay installed after it
        // returns.
        hub->OnUploadPhotoComplete = nullptr;
        hubRuns.push_back(timer.nsecsElapsed() / 1e6);
    };
    // one run of each before the figures (the server's first files), then ten each, taking turns first
    throughWizard();
    throughHub();
    wizardRuns.clear();
    hubRuns.clear();
    for (int run = 0; run < 10 && !failed; ++run) {
        // Even runs begin with the wizard and odd ones with the hub, five of each, so a drift of
        // the machine or the server weighs on both alike.
        if (run % 2 == 0) {
            throughWizard();
            throughHub();
        } else {
            throughHub();
            throughWizard();
        }
    }
    if (failed) {
        std::fprintf(stderr, "the wizard did not publish every photo (%d)\n", published);
        return 1;
    }
    const double w = median(wizardRuns);
    const double h = median(hubRuns);
    // median() sorted copies, so the vectors are still in run order and the extremes have to be
    // searched for.
    const auto [wMin, wMax] = std::minmax_element(wizardRuns.begin(), wizardRuns.end());
    const auto [hMin, hMax] = std::minmax_element(hubRuns.begin(), hubRuns.end());
    std::printf("%-52s median %8.2f ms  (min %8.2f, max %8.2f)\n", "100 photos to FTP through the wizard", w, *wMin, *wMax);
    std::printf("%-52s median %8.2f ms  (min %8.2f, max %8.2f)\n", "100 photos to FTP given to the hub directly", h, *hMin, *hMax);
    // The quotient of the two medians: 1.100 would mean that the wizard takes a tenth longer than
    // the bare request.
    std::printf("%-52s %8.3f\n", "wizard / hub", w / h);
    dmQeTaskManager = nullptr;
    // The hub is destroyed by hand because it holds the address of host, which is declared after
    // it and would otherwise be destroyed first. The album, upload and database globals are still
    // set at this point.
    hub.reset();
    dmImageUploadMethod = nullptr;
    dmPhotoAlbum = nullptr;
    dmOptions = nullptr;
    dmQessikDB = nullptr;
    return 0;
}
