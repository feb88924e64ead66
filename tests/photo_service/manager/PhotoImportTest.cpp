// Imports from photo services and backups of web albums, driven as the task hub drives them.
#include "PhotoManagerFixture.h"

namespace {

// The pictures of the photo service's photos (and their thumbnails), served on the loopback:
// photos 10, 11 and 21 are pictures, "empty" is empty, "page" is no picture, "hold" waits.
struct Gallery {
    // Declared before web because web's initialiser asks it for the path to serve. Members are
    // built in this order and destroyed in reverse, so the folder outlives the peer reading from
    // it.
    pvtest::TempFolder folder;
    pvtest::PythonPeer web{pvtest::programPath(PV_TEST_SOURCE_DIR "/picture_peer.py"), {folder.path()}};
    // The PNG bytes written for an id, kept so that a test can compare a downloaded original byte
    // for byte.
    QMap<QString, QByteArray> pictures;
    Gallery()
    {
        QDir(folder.path()).mkpath(QStringLiteral("farm2/9"));
        int shade = 0;
        for (const QString& id : {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("21"), QStringLiteral("41"), QStringLiteral("hold")}) {
            // Larger than the 100 by 100 that the import test allows for a thumbnail, so a picture
            // passed on at its full size would fail that check.
            QImage picture(160, 120, QImage::Format_RGB32);
            // The shade goes up before it is used: photo 10 gets red 40, photo 11 gets 80 and
            // "hold" gets 200. The contents differ, so mixing up two downloads shows in the
            // comparison.
            picture.fill(QColor(40 * ++shade, 30, 200));
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            picture.save(&out, "PNG");
            pictures.insert(id, png);
            // The file names end in .jpg although the bytes are PNG. The import test relies on
            // this mismatch when it expects the extension .png.
            for (const QString& suffix : {QStringLiteral("_sec.jpg"), QStringLiteral("_sec_t.jpg")})
                writeFile(folder.file(QStringLiteral("farm2/9/") + id + suffix), png);
        }
        writeFile(folder.file(QStringLiteral("farm2/9/empty_sec.jpg")), QByteArray());
        writeFile(folder.file(QStringLiteral("farm2/9/page_sec.jpg")), "<html>not a picture</html>");
    }
    // The %1 is not filled in here but stays in the returned text as a placeholder. With 2 in its
    // place the address leads to the farm2 folder made by the constructor.
    QString imageHost() const { return web.baseUrl() + QStringLiteral("/farm%1"); }
};

// What the hub hears of imports and backups, one line per event in the order they came.
struct ImportEvents {
    QStringList lines;
    QList<TPvLkPMImportPhotoCompleteRec> photos;
    QList<TPvLkPMImportAlbumPhotoCompleteRec> imports;
    QList<TPvLkPMBackupPhotoAccountEndRec> accountEnds;
    int backupEnds = 0;

    // The handlers keep the addresses of this object and of the hub, so both have to live until
    // unbind has been called. Changes go through hub.add, and the tests read the lists under
    // hub.lock.
    void bind(IPvLkPhotoManagerIntf& m, Hub& hub)
    {
        // The lambda given to hub.add holds text by reference, so this relies on hub.add running
        // it before returning. The handlers below copy this helper by value, because it is a local
        // of bind.
        const auto line = [this, &hub](const QString& text) { hub.add([&] { lines << text; }); };
        m.SetOnTotalPhotoInAlbum([line](std::int32_t& n) { line(QStringLiteral("total %1").arg(n)); });
        const auto begin = [line](TPvLkPMSingleImportAlbumPhotoBeginRec& b) {
            // Queued comes before Listed: "album 10101 0/2" means that two photos were listed and
            // none of them needed fetching.
            line(QStringLiteral("album %1 %2/%3").arg(b.LocalAlbumId).arg(b.Queued).arg(b.Listed));
        };
        const auto end = [line](TPvLkPMSingleImportAlbumPhotoEndRec& e) { line(QStringLiteral("album %1 end").arg(e.LocalAlbumId)); };
        // The record and its line are added in one hub.add call, so a test that holds the lock
        // sees both or neither.
        const auto photo = [this, &hub](TPvLkPMImportPhotoCompleteRec& c) {
            hub.add([&] {
                photos << c;
                lines << QStringLiteral("photo");
            });
        };
        // Imports and backups share the begin, end and photo handlers, so their album and photo
        // lines look alike. The lines around them, such as "import 3" or "backup end", tell which
        // kind of task ran.
        m.SetOnSingleImportAlbumPhotoBegin(begin);
        m.SetOnSingleImportAlbumPhotoEnd(end);
        m.SetOnBackupSingleAlbumPhotoBegin(begin);
        m.SetOnBackupSingleAlbumPhotoEnd(end);
        m.SetOnImportPhotoComplete(photo);
        m.SetOnBackupSinglePhotoComplete(photo);
        m.SetOnImportAlbumPhotoComplete([this, &hub](TPvLkPMImportAlbumPhotoCompleteRec& c) {
            hub.add([&] {
                imports << c;
                lines << QStringLiteral("import %1").arg(c.Queued);
            });
        });
        m.SetOnBackupPhotoBegin([line] { line(QStringLiteral("backup")); });
        m.SetOnBackupPhotoEnd([this, &hub] {
            hub.add([&] {
                ++backupEnds;
                lines << QStringLiteral("backup end");
            });
        });
        m.SetOnBackupPhotoAccountBegin([line](TPvLkPMBackupPhotoAccountBeginRec& b) { line(QStringLiteral("account %1").arg(b.AccountId)); });
        m.SetOnPreparePhotoToDownload([line](TPvLkPMPreparePhotoToDownloadRec& p) { line(QStringLiteral("prepare %1").arg(p.Listed)); });
        m.SetOnDownloadPhotoListProgress([line](TPvLkPMDownloadPhotoListProgressRec& p) {
            if (p.Percent == 100) // the steps before depend on the service
                line(QStringLiteral("listed"));
        });
        // The line holds the queued count and then the error code: "account end 2 0" is two photos
        // without an error, "account end 0 109" is none and error 109.
        m.SetOnBackupPhotoAccountEnd([this, &hub](TPvLkPMBackupPhotoAccountEndRec& e) {
            hub.add([&] {
                accountEnds << e;
                lines << QStringLiteral("account end %1 %2").arg(e.Queued).arg(e.TaskAction.ExecutionStatus.ErrorCode);
            });
        });
    }
    // Clears the same handlers that bind sets, so the two lists have to be kept in step. A handler
    // left behind would still point at an ImportEvents that is about to go.
    static void unbind(IPvLkPhotoManagerIntf& m)
    {
        m.SetOnTotalPhotoInAlbum({});
        m.SetOnSingleImportAlbumPhotoBegin({});
        m.SetOnSingleImportAlbumPhotoEnd({});
        m.SetOnBackupSingleAlbumPhotoBegin({});
        m.SetOnBackupSingleAlbumPhotoEnd({});
        m.SetOnImportPhotoComplete({});
        m.SetOnBackupSinglePhotoComplete({});
        m.SetOnImportAlbumPhotoComplete({});
        m.SetOnBackupPhotoBegin({});
        m.SetOnBackupPhotoEnd({});
        m.SetOnBackupPhotoAccountBegin({});
        m.SetOnPreparePhotoToDownload({});
        m.SetOnDownloadPhotoListProgress({});
        m.SetOnBackupPhotoAccountEnd({});
    }
};

// Runs the manager against three local peers: one for the photo service, one for Google and the
// gallery for the picture files. The database gets its albums before a test starts, and what the
// manager reports is collected in events.
class PhotoImport : public PhotoManager {
protected:
    void SetUp() override
    {
        PhotoManager::SetUp();
        // A failed assertion returns from SetUp and the test body is then skipped, so a peer that
        // did not start is reported with its own error text and not as a later timeout.
        ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
        ASSERT_TRUE(gallery.web.started()) << gallery.web.errorText().toStdString();
        ASSERT_TRUE(google.started()) << google.errorText().toStdString();
        {
            pv::IniFile file(settings.file(QStringLiteral("settings.ini")));
            // Directs picture downloads to the gallery on the loopback, so the bytes that arrive
            // are known to the tests.
            file.WriteString(QStringLiteral("PhotoServices"), QStringLiteral("FlickrImageHost"), gallery.imageHost());
        }
        pointServicesAt(peer, google);
        addServiceAlbums();
        // Adds web album 13 as local album 10103 under account 10100. The single photo test sends
        // its requests to this album.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                            "values (10103, '13', 'Faulty', 10100)"));
        events.bind(*manager, hub);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed, when there may be no manager. Unbinding
        // comes before the base class takes its part down, while the manager can still be called.
        if (manager)
            ImportEvents::unbind(*manager);
        PhotoManager::TearDown();
    }
    // Returns a copy, so the caller can compare it without the lock. Do not call it while holding
    // hub.lock: a std::mutex cannot be locked twice by the same thread.
    QStringList linesNow()
    {
        std::lock_guard<std::mutex> g(hub.lock);
        return events.lines;
    }
    // Reads the stored photos back through a connection of its own. A row reads photo, local album
    // and image type, as in "10|10102|0", and sorting by the first two keeps the result
    // independent of the order of storing.
    QStringList storedPhotos()
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("check"));
        pv::fb::Error error;
        // The error text comes back as the only row, so the comparison in the test fails and shows
        // the reason.
        if (!pv::fb::openConnection(c, file.path(), &error))
            return {error.message};
        const QStringList rows = queryRows(c, QStringLiteral("select s.PQZJPSP_PHOTO_ID, w.PQZJWP_ALBUM_ID, p.PQZJP_IMAGE_TYPE from PV_QZJ_WEB_PHOTO w "
                                                             "join PV_QZJ_PHOTO p on p.PQZJP_ID = w.PQZJWP_PQZJP_ID "
                                                             "join PV_QZJ_PHOTO_SERVICE_PROP s on s.PQZJPSP_ID = w.PQZJWP_PROP_ID order by 1, 2"));
        pv::fb::closeConnection(c);
        return rows;
    }

    pvtest::PythonPeer peer{kServiceScript, {kServiceSecret}};
    pvtest::PythonPeer google{kGoogleScript};
    Gallery gallery;
    // Destroyed before the members of the base class, the manager among them, which is why
    // TearDown has to detach the handlers first.
    ImportEvents events;
};

TEST_F(PhotoImport, AnAlbumImportStoresEachNewPhotoOnceAlbumByAlbum)
{
    TPvLkPMImportAlbumPhotoRec r;
    r.Albums = {{10101, QString(), 5}, {10102, QString(), 4}};
    const std::int32_t id = manager->ImportAlbumPhoto(r);
    // The import record comes last, so the event lines are complete once it is there. "total 4"
    // adds up both listings, two photos each, and counts photo 11 twice; after the duplicate is
    // dropped, 2/2 and 1/1 make "import 3".
    ASSERT_TRUE(hub.waitFor([&] { return events.imports.size() >= 1; }));
    // the default album's photo 11 is also in album "11": it is fetched there only
    EXPECT_EQ(linesNow(), (QStringList{QStringLiteral("total 4"), QStringLiteral("album 10101 2/2"), QStringLiteral("photo"), QStringLiteral("photo"),
                                       QStringLiteral("album 10101 end"), QStringLiteral("album 10102 1/1"), QStringLiteral("photo"),
                                       QStringLiteral("album 10102 end"), QStringLiteral("import 3")}));
    {
        std::lock_guard<std::mutex> g(hub.lock);
        EXPECT_EQ(events.imports[0].TaskAction.TaskID, id);
        EXPECT_EQ(events.imports[0].TaskAction.ActionCode, 24);
        EXPECT_TRUE(events.imports[0].TaskAction.ExecutionStatus.Success);
        // Keyed by the file name in the address, so the check does not depend on which download
        // finished first.
        QMap<QString, QByteArray> fetched;
        for (const auto& p : events.photos) {
            EXPECT_TRUE(p.TaskAction.ExecutionStatus.Success) << p.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            EXPECT_GT(p.NewId, 0);
            EXPECT_EQ(p.OriginalExt, QStringLiteral(".png")) << "the format found in the bytes";
            EXPECT_EQ(p.Tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
            const QImage thumb = QImage::fromData(p.Thumbnail);
            // A null image has width and height 0 and would pass both size checks, so it is ruled
            // out separately.
            EXPECT_TRUE(thumb.width() <= 100 && thumb.height() <= 100 && !thumb.isNull());
            fetched.insert(QUrl(p.PhotoURL).fileName(), p.Original);
        }
        EXPECT_EQ(fetched.value(QStringLiteral("21_sec.jpg")), gallery.pictures[QStringLiteral("21")]);
        EXPECT_EQ(fetched.value(QStringLiteral("10_sec.jpg")), gallery.pictures[QStringLiteral("10")]);
    }
    // Photo 11 is stored under 10101 and not under the default album 10102. The last column is 0
    // here, where the thumbnail backup further down leaves 2.
    EXPECT_EQ(storedPhotos(), (QStringList{QStringLiteral("10|10102|0"), QStringLiteral("11|10101|0"), QStringLiteral("21|10101|0")}));

    // a second import finds nothing new
    hub.add([&] { events.lines.clear(); });
    // The same request again: the listings still give a total of 4, but 0/2 and 0/1 show that
    // nothing is fetched. Only the lines were cleared, so the wait below looks for a second import
    // record.
    manager->ImportAlbumPhoto(r);
    ASSERT_TRUE(hub.waitFor([&] { return events.imports.size() >= 2; }));
    EXPECT_EQ(linesNow(), (QStringList{QStringLiteral("total 4"), QStringLiteral("album 10101 0/2"), QStringLiteral("album 10101 end"),
                                       QStringLiteral("album 10102 0/1"), QStringLiteral("album 10102 end"), QStringLiteral("import 0")}));
    EXPECT_EQ(storedPhotos().size(), 3);
}

// The requests are all sent before any result is looked at, so a failing one must not stop those
// after it. Completions may come in any order and are matched to their case by task id.
TEST_F(PhotoImport, SinglePhotoFaultsEndWithTheirCodesAndLaterRequestsRun)
{
    struct Case {
        const char* name;
        const char* photo;
        std::int32_t account;
        std::uint8_t code; // 255: stored, 254: the transport's own code
    };
    // Code 0 is still a failure here: Success must be false and a message must be present. Photo
    // 21 appears twice, with account 10999 and with 10100, so only the account separates the
    // failing request from the stored one.
    const QList<Case> cases{{"empty picture", "empty", 10100, 143},
                            {"not a picture", "page", 10100, 0},
                            {"missing picture", "31", 10100, 254},
                            {"unknown account", "21", 10999, 0},
                            {"stored", "21", 10100, 255}};
    QList<std::int32_t> ids;
    for (const Case& c : cases) {
        TPvLkPMImportPhotoRec r;
        r.LocalAlbumId = 10103;
        r.AlbumFlag = 5;
        r.WebAlbumId = QStringLiteral("13");
        r.PhotoId = QString::fromLatin1(c.photo);
        r.PhotoURL = QStringLiteral("file:///etc/passwd"); // only what the service names is fetched
        r.ServiceId = 1;
        r.AccountId = c.account;
        ids << manager->ImportPhoto(r);
    }
    ASSERT_TRUE(hub.waitFor([&] { return events.photos.size() >= cases.size(); }));
    // Held to the end of the test, because found points into events.photos and an append could
    // move the records.
    std::lock_guard<std::mutex> g(hub.lock);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TPvLkPMImportPhotoCompleteRec* found = nullptr;
        for (const auto& p : events.photos)
            if (p.TaskAction.TaskID == ids[i])
                found = &p;
        ASSERT_TRUE(found);
        const auto& status = found->TaskAction.ExecutionStatus;
        EXPECT_EQ(found->TaskAction.ActionCode, 14);
        if (cases[i].code == 255) {
            EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
            EXPECT_GT(found->NewId, 0);
            continue;
        }
        EXPECT_FALSE(status.Success);
        EXPECT_FALSE(status.ErrorMessage.isEmpty());
        // For 254 just the failure and its message are checked, as the number depends on the
        // transport.
        if (cases[i].code != 254) {
            EXPECT_EQ(status.ErrorCode, cases[i].code);
        }
        EXPECT_EQ(found->NewId, -1);
    }
    // The wait is met by at least five records, so this catches a request that was completed
    // twice.
    EXPECT_EQ(events.photos.size(), cases.size()) << "one completion each";
}

TEST_F(PhotoImport, ABackupTakesEveryAccountInTurnAndAFailedOneEndsEmpty)
{
    // A second account whose sign-in fails. It is placed between two uses of the working account,
    // to show that the backup goes on after a failure.
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_USERNAME, PQZJWPA_PASSWORD, PQZJWPA_AUTH_METHOD, "
                        "PQZJWPA_HOST_ID) values (10200, 'Refused', 'bad@example.com', 'pw', 2, 1)"));
    TPvLkPMBackupPhotoRec r;
    r.Option1 = 1; // thumbnails only
    // Three entries: account 10100 with one album, the refused account 10200, and 10100 again with
    // no albums. The last one still signs in and lists, but prepares 0 photos and ends with code
    // 0.
    r.Accounts = {{10100, {{10101, QStringLiteral("Album"), 5}}, {}}, {10200, {{10100, QString(), 3}}, {}}, {10100, {}, {}}};
    const std::int32_t id = manager->BackupPhoto(r);
    // The end of the whole backup is the last event. In the lines, the refused account has no
    // "listed" between its begin and "prepare 0", and ends with 109.
    ASSERT_TRUE(hub.waitFor([&] { return events.backupEnds >= 1; }));
    EXPECT_EQ(linesNow(), (QStringList{QStringLiteral("backup"), QStringLiteral("account 10100"), QStringLiteral("listed"), QStringLiteral("prepare 2"),
                                       QStringLiteral("album 10101 2/2"), QStringLiteral("photo"), QStringLiteral("photo"),
                                       QStringLiteral("album 10101 end"), QStringLiteral("account end 2 0"), QStringLiteral("account 10200"),
                                       QStringLiteral("prepare 0"), QStringLiteral("account end 0 109"), QStringLiteral("account 10100"),
                                       QStringLiteral("listed"), QStringLiteral("prepare 0"), QStringLiteral("account end 0 0"),
                                       QStringLiteral("backup end")}));
    {
        std::lock_guard<std::mutex> g(hub.lock);
        for (const auto& e : events.accountEnds) {
            // One task id covers the whole backup, so the three account records carry the same
            // one.
            EXPECT_EQ(e.TaskAction.TaskID, id);
            EXPECT_EQ(e.TaskAction.ActionCode, 25);
            // The account's password is "pw", and it must not turn up in an error text that is
            // passed on.
            EXPECT_FALSE(e.TaskAction.ExecutionStatus.ErrorMessage.contains(QStringLiteral("pw")));
        }
        for (const auto& p : events.photos) {
            EXPECT_TRUE(p.TaskAction.ExecutionStatus.Success) << p.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            EXPECT_EQ(p.ThumbnailOnly, 1);
            // With thumbnails only, the original stays empty and the address is that of the
            // smaller file, the one the gallery stores with the ending _sec_t.jpg.
            EXPECT_TRUE(p.Original.isEmpty());
            EXPECT_FALSE(p.Thumbnail.isEmpty());
            EXPECT_TRUE(p.PhotoURL.endsWith(QLatin1String("_t.jpg"))) << p.PhotoURL.toStdString();
        }
    }
    // Image type 2 marks photos stored without their original. Photo 10 is missing because its
    // album, 10102, was not part of the request.
    EXPECT_EQ(storedPhotos(), (QStringList{QStringLiteral("11|10101|2"), QStringLiteral("21|10101|2")}));
}

TEST_F(PhotoImport, CancelEndsQueuedAndRunningImportsAndBackupsOnceAndSlotsComeBack)
{
    // five Google sign-ins wait for their verification codes: every running slot is taken
    std::mutex promptLock;
    std::condition_variable prompted;
    // Prompts not answered yet. This list and answerAtOnce are touched by the manager's callback
    // as well as by the test, so both are guarded by promptLock.
    QList<TPvLkVerifyCodeInfoRec> waiting;
    bool answerAtOnce = false;
    const auto answer = [this](const TPvLkVerifyCodeInfoRec& info) {
        TPvJVerifyCodeReturnInfoRec cancel;
        cancel.VerifyCodeInfo = info;
        cancel.Answer = 0;
        // Both callers hold promptLock, so the reply goes out on a thread of its own and does not
        // call back into the manager under that lock. The record is captured by value because the
        // thread outlives this call.
        std::thread([this, cancel] { manager->ReturnVerifyCode(cancel); }).detach();
    };
    // Captures locals of this test by reference, so the handler has to be removed before they go
    // out of scope.
    manager->SetOnVerifyCodeRequest([&](TPvLkVerifyCodeInfoRec& info, std::uint8_t& code) {
        code = 4;
        std::lock_guard<std::mutex> g(promptLock);
        if (answerAtOnce)
            return answer(info);
        waiting << info;
        prompted.notify_all();
    });
    QList<bool> verified;
    for (int i = 0; i < 5; ++i)
        manager->VerifyPicasaAccountInfo(i, QStringLiteral("captcha@example.com"), QStringLiteral("pw%1").arg(i));
    {
        std::unique_lock<std::mutex> g(promptLock);
        // Waits for the first prompt only. Sign-ins that reach theirs later are either added to
        // the list or, once answerAtOnce is set, answered straight away.
        ASSERT_TRUE(prompted.wait_for(g, std::chrono::seconds(60), [&] { return !waiting.isEmpty(); }));
    }
    TPvLkPMImportAlbumPhotoRec queuedImport;
    queuedImport.Albums = {{10101, QString(), 5}};
    const std::int32_t importId = manager->ImportAlbumPhoto(queuedImport);
    TPvLkPMBackupPhotoRec backup;
    // Two accounts, so that the cancelled backup has two account ends to report but just one end
    // of its own.
    backup.Accounts = {{10100, {{10101, QString(), 5}}, {}}, {10100, {{10102, QString(), 4}}, {}}};
    const std::int32_t backupId = manager->BackupPhoto(backup);
    // Both tasks are cancelled while the sign-ins are still unanswered, so this covers tasks that
    // have not started.
    EXPECT_TRUE(manager->CancelTask(importId, false));
    EXPECT_TRUE(manager->CancelTask(backupId, false));
    {
        std::lock_guard<std::mutex> g(promptLock);
        // Set under the same lock that guards the list: a prompt either was added before and is
        // answered by the loop, or comes after and sees the flag. None can slip between the two
        // and wait for ever.
        answerAtOnce = true;
        for (const auto& info : waiting)
            answer(info);
    }
    ASSERT_TRUE(hub.waitFor([&] { return events.backupEnds >= 1 && events.imports.size() >= 1 && hub.verified.size() >= 5; }));
    {
        std::lock_guard<std::mutex> g(hub.lock);
        ASSERT_EQ(events.imports.size(), 1);
        EXPECT_EQ(events.imports[0].TaskAction.TaskID, importId);
        EXPECT_EQ(events.imports[0].TaskAction.ExecutionStatus.ErrorCode, 4);
        EXPECT_EQ(events.imports[0].TaskAction.ExecutionStatus.ErrorClass, QStringLiteral("EPvAbortException"));
        // A cancelled task still reports its ends: both accounts close with 0 queued and code 4,
        // and the check below wants a single "backup end".
        EXPECT_EQ(events.lines.filter(QStringLiteral("account end")), (QStringList{QStringLiteral("account end 0 4"), QStringLiteral("account end 0 4")}));
        EXPECT_EQ(events.lines.count(QStringLiteral("backup end")), 1);
        EXPECT_TRUE(events.photos.isEmpty());
    }

    // a running import: the held picture's download is cancelled, the other one is stored
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                        "values (10104, '14', 'Held', 10100)"));
    TPvLkPMImportAlbumPhotoRec held;
    // The held album comes first, so the import is still busy with it when the cancel arrives and
    // album 10101 is yet to be started.
    held.Albums = {{10104, QString(), 5}, {10101, QString(), 5}};
    const std::int32_t running = manager->ImportAlbumPhoto(held);
    // One completion means that the free picture is done while the other still waits in the
    // gallery, so the cancel meets a download in progress.
    ASSERT_TRUE(hub.waitFor([&] { return events.photos.size() >= 1; }));
    EXPECT_TRUE(manager->CancelTask(running, false));
    ASSERT_TRUE(hub.waitFor([&] { return events.imports.size() >= 2; }));
    // The gallery lets go of the held picture only after the import has ended, which shows that
    // the cancel ended the download and not a late answer from the peer.
    pvtest::peerGet(gallery.web.baseUrl() + QStringLiteral("/release"));
    {
        std::lock_guard<std::mutex> g(hub.lock);
        ASSERT_EQ(events.photos.size(), 2);
        // The indexes hold because no photo had completed before this import: the stored picture
        // is first and the cancelled one second.
        EXPECT_EQ(events.photos[0].TaskAction.ExecutionStatus.Success, true) << events.photos[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(events.photos[1].TaskAction.ExecutionStatus.ErrorCode, 4);
        EXPECT_EQ(events.imports[1].TaskAction.TaskID, running);
        EXPECT_EQ(events.imports[1].TaskAction.ExecutionStatus.ErrorCode, 4);
        EXPECT_FALSE(events.lines.contains(QStringLiteral("album 10101 2/2"))) << "no album after the cancel";
    }

    // six requests afterwards all complete
    for (int i = 0; i < 6; ++i) {
        // Six requests for the same photo, one more than the five sign-ins that filled the slots,
        // so they also need slots that were given back after use.
        TPvLkPMImportPhotoRec r;
        r.LocalAlbumId = 10101;
        r.WebAlbumId = QStringLiteral("11");
        r.PhotoId = QStringLiteral("21");
        r.ServiceId = 1;
        r.AccountId = 10100;
        manager->ImportPhoto(r);
    }
    // Eight is the two records of the held import plus these six, which is why the loop below
    // starts at index 2.
    ASSERT_TRUE(hub.waitFor([&] { return events.photos.size() >= 8; }));
    // Removes the handler while the lock, the list and the flag it refers to still exist.
    manager->SetOnVerifyCodeRequest({});
    std::lock_guard<std::mutex> g(hub.lock);
    QSet<std::int32_t> ids;
    for (int i = 2; i < 8; ++i) {
        EXPECT_TRUE(events.photos[i].TaskAction.ExecutionStatus.Success) << events.photos[i].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        ids.insert(events.photos[i].NewId);
    }
    // A request for a photo already stored succeeds and returns the existing id, so six results
    // leave one id in the set.
    EXPECT_EQ(ids.size(), 1) << "one photo, stored once";
}

// Calls the pack builder directly, without a manager, a service or a database.
TEST(DownloadPack, DefaultAlbumPhotosListedElsewhereAreTakenThereOnly)
{
    const auto album = [](std::int32_t id, const char* web, QStringList keys) {
        TPvLkPhotoListRec a{id, 5, QString(), QString::fromLatin1(web), {}};
        for (const QString& k : keys)
            a.Photos.append({k, QStringLiteral("http://img/") + k, 0});
        return a;
    };
    // The options 1 and 2 differ, so swapping them would show. Key "b" leaves the default album
    // because "x" lists it too, while "C" stays, since keys are compared with regard to case and
    // "x" has only "c".
    const TPvLkPackPhotoDownloadRec pack = PvPhotoManager::BuildDownloadPack(
        {album(1, "PV_LK_DEFAULT_ALBUM", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}), album(2, "x", {QStringLiteral("b"), QStringLiteral("c")}),
         album(3, "y", {})},
        1, 2);
    EXPECT_EQ(std::make_pair(pack.Option1, pack.Option2), std::make_pair(std::uint8_t(1), std::uint8_t(2)));
    // The album without photos keeps its place in the pack, so the result has as many albums as
    // the input.
    ASSERT_EQ(pack.Albums.size(), 3);
    QStringList keys;
    for (const auto& a : pack.Albums) {
        QStringList k;
        for (const auto& p : a.Photos)
            k << p.Key;
        // One text per album, so the contents, their order and the empty third album are checked
        // in a single comparison.
        keys << k.join(QLatin1Char(','));
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a,C"), QStringLiteral("b,c"), QString()}));
}

// A title is used as the file name only if it is plain; otherwise the second argument, here "ABC",
// takes its place. The extension is added in both cases.
TEST(PhotoFileName, PlainTitlesOnly)
{
    struct Case {
        QString name;
        bool useTitle;
        bool original;
        QString want;
    };
    // A title already ending in the wanted extension does not get it twice, but "Beach.png"
    // becomes "Beach.png.jpg". Accented letters, path parts, line breaks and quotes lead to
    // "ABC.jpg", while a space is kept. The first case is not an original and gets the prefix
    // "thumb_"; the last has a plain title but useTitle is off.
    for (const Case& c : {Case{QStringLiteral("Beach"), true, false, QStringLiteral("thumb_Beach.jpg")},
                          Case{QStringLiteral("Beach.jpg"), true, true, QStringLiteral("Beach.jpg")},
                          Case{QStringLiteral("Beach.png"), true, true, QStringLiteral("Beach.png.jpg")},
                          Case{QStringLiteral("Strand \u00e9t\u00e9"), true, true, QStringLiteral("ABC.jpg")},
                          Case{QStringLiteral("../etc/x"), true, true, QStringLiteral("ABC.jpg")},
                          Case{QStringLiteral("a\r\nDELE x"), true, true, QStringLiteral("ABC.jpg")},
                          Case{QStringLiteral("say \"cheese\""), true, true, QStringLiteral("ABC.jpg")},
                          Case{QStringLiteral("My Beach"), true, true, QStringLiteral("My Beach.jpg")},
                          Case{QStringLiteral("Beach"), false, true, QStringLiteral("ABC.jpg")}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PvPhotoManager::BuildPhotoFileName(c.name, QStringLiteral("ABC"), c.useTitle, c.original, QStringLiteral("jpg")), c.want);
    }
}

} // namespace
