// The exported photo manager driven as the task hub drives it: uploads, sign-ins, album lists,
// blog pictures and web copies.
#include "PhotoManagerFixture.h"

namespace {

// One request of two photos and two folders makes four uploads. They are expected photo by photo
// and, within a photo, in the order of the targets; then the files, the stored addresses and the
// number of logins are compared.
TEST_F(PhotoManager, UploadsToFTPAndFTPSRunInOrderAndAreStored)
{
    const QByteArray one(300 * 1024, '1');
    const QByteArray two(200 * 1024, '2');
    const std::int32_t p1 = storePhoto(one);
    const std::int32_t p2 = storePhoto(two);
    const std::int32_t id = manager->UploadPhoto(uploadOf({p1, p2}, {{10011, 9}, {10022, 8}}));
    EXPECT_GT(id, 0);
    // All four must be in before the loop, which reads hub.uploads by index up to 3.
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 4; }));

    const QList<std::pair<std::int32_t, std::int32_t>> order{{p1, 10011}, {p1, 10022}, {p2, 10011}, {p2, 10022}};
    QSet<std::int64_t> stored;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& c = hub.uploads[i];
        EXPECT_TRUE(c.TaskAction.ExecutionStatus.Success) << c.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(c.TaskAction.TaskID, id);
        EXPECT_EQ(c.TaskAction.ActionCode, 23) << "the request's own record";
        EXPECT_EQ(std::make_pair(c.PhotoId, c.TargetId), order[i]);
        EXPECT_GT(c.NewId, 0);
        stored.insert(c.NewId);
    }
    // Four different ids mean that each upload was stored as a web copy of its own; a shared id
    // would make the set smaller.
    EXPECT_EQ(stored.size(), 4);
    const auto fileOf = [](const QByteArray& b) {
        return keyOf(b) + QStringLiteral(".jpg");
    };
    // each photo of the request goes to each folder (a folder is looked up once per request)
    for (const QByteArray& body : {one, two}) {
        EXPECT_EQ(readFile(plain.root() + QStringLiteral("/www/photos/") + fileOf(body)), body);
        EXPECT_EQ(readFile(secure.root() + QLatin1Char('/') + fileOf(body)), body);
    }
    QString address;
    TPvQjExecResultRec r;
    // Taking the four characters of ".jpg" off the file name gives back the key, which is what
    // FindUploadedCopy looks for.
    const QString key = fileOf(one).chopped(4);
    ASSERT_TRUE(task->PhotoManager()->FindUploadedCopy(key, 10011, PvPhotoUploadMethod::FTP, address, r));
    EXPECT_EQ(address, QStringLiteral("http://pics.example/www/photos/") + fileOf(one));
    ASSERT_TRUE(task->PhotoManager()->FindUploadedCopy(key, 10022, PvPhotoUploadMethod::FTP, address, r));
    // The folder is the account's root, so the file name follows the link directly, with no folder
    // part and no doubled slash.
    EXPECT_EQ(address, QStringLiteral("https://secure.example/") + fileOf(one));
    EXPECT_EQ(leftoverCopies(), 0);
    EXPECT_TRUE(hub.errors.isEmpty());
    // Uploads that follow each other keep their servers' connections. Now and then the loopback TLS
    // peer keeps only part of a file; the size check catches it, and sending the file again takes a
    // new login.
    EXPECT_EQ(plain.events().count("LOGGED-IN"), 1);
    // Read once, so that both counts below come from the same text.
    const QByteArray secureEvents = secure.events();
    // Both photos over one connection give two stored files and one login. If one file is sent
    // again there are three stored and two logins, so the difference stays one.
    EXPECT_EQ(secureEvents.count("LOGGED-IN"), secureEvents.count("STORED ") - 1);
}

// Photos read ahead of their turn go through buffers used again once their uploads end: larger
// and smaller ones in turn must each arrive whole and unchanged.
TEST_F(PhotoManager, PhotosOfChangingSizesArriveWholeOneAfterTheOther)
{
    // The loop below adds each photo after filling it, so photos.size() is the index of the photo
    // being made.
    QList<QByteArray> photos;
    QList<std::int32_t> ids;
    // Large and small sizes alternate, so that a used buffer is often longer than the next photo:
    // after 400 KB come 90 KB. A length or a tail kept from the photo before would change the
    // file. 4097 and 12 * 1024 + 5 = 12293 bytes end just past a multiple of 4096.
    for (const int size : {400 * 1024, 90 * 1024, 350 * 1024, 1, 420 * 1024, 12 * 1024 + 5, 300 * 1024, 380 * 1024, 4097, 410 * 1024}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + photos.size() * 13) & 0xff);
        photos << bytes;
        ids << storePhoto(bytes);
    }
    manager->UploadPhoto(uploadOf(ids, {{10011, 9}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= photos.size(); }));
    for (int i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i].size());
        EXPECT_TRUE(hub.uploads[i].TaskAction.ExecutionStatus.Success) << hub.uploads[i].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        // One request with one target, so completions come in the order of the photos and can be
        // compared by index.
        EXPECT_EQ(hub.uploads[i].PhotoId, ids[i]);
        EXPECT_EQ(readFile(plain.root() + QStringLiteral("/www/photos/") + keyOf(photos[i]) + QStringLiteral(".jpg")), photos[i]);
    }
    EXPECT_TRUE(hub.errors.isEmpty());
}

// Four requests fail, each for a different reason, and a fifth must still go through. A fault may
// neither lose its completion nor stop the requests behind it.
TEST_F(PhotoManager, EveryFaultEndsWithItsOwnCompletionAndTheQueueGoesOn)
{
    const std::int32_t photo = storePhoto(QByteArray(1000, 'f'));
    // Spoils only the plain server's account. The FTPS account stays usable and serves the last
    // case.
    exec(QStringLiteral("update PV_QZJ_FTP set PQZJF_PASSWORD = 'wrong' where PQZJF_ID = 10010"));
    struct Case {
        const char* name;
        std::int32_t photo;
        std::int32_t target;
        std::uint8_t type;
        std::uint8_t code;
    };
    // Code 255 marks the case that succeeds. The rows with code 0 name a folder or photo that is
    // not in the database: no folder 99999 was inserted, and this test stored just the one photo,
    // so photo + 500 is not its id.
    const QList<Case> cases{{"web group takes no uploads", photo, 10011, 6, 128},
                            {"unknown folder", photo, 99999, 9, 0},
                            {"unknown photo", photo + 500, 10022, 8, 0},
                            {"refused login", photo, 10011, 9, PvFTPErrorCode::LoginRefused},
                            {"still uploads afterwards", photo, 10022, 8, 255}};
    // A request for each case, sent in table order. The loop below relies on the completions
    // coming back in that order.
    for (const Case& c : cases)
        manager->UploadPhoto(uploadOf({c.photo}, {{c.target, c.type}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= cases.size(); }));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& status = hub.uploads[i].TaskAction.ExecutionStatus;
        EXPECT_EQ(hub.uploads[i].TargetId, cases[i].target);
        if (cases[i].code == 255) {
            EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
            continue;
        }
        EXPECT_FALSE(status.Success);
        EXPECT_FALSE(status.ErrorMessage.isEmpty());
        EXPECT_EQ(status.ErrorCode, cases[i].code);
        // A failed upload stores no web copy, so there is no new id to report.
        EXPECT_EQ(hub.uploads[i].NewId, 0);
    }
    EXPECT_EQ(plain.events().count("LOGIN-FAILED"), 1); // a refused login is not tried again
    EXPECT_EQ(leftoverCopies(), 0);
}

// Cancels one upload in the middle of its transfer and one waiting behind it, then sends a third.
// The first two must end as aborted and the third must arrive.
TEST_F(PhotoManager, CancelEndsQueuedAndRunningUploadsAndLaterOnesRun)
{
    // 48 MB keep the transfer busy while the test sends its cancels.
    const std::int32_t big = storePhoto(QByteArray(48 * 1024 * 1024, 'b'));
    const std::int32_t small = storePhoto(QByteArray(1000, 's'));
    std::promise<void> running;
    std::once_flag once;
    // Progress is reported many times, but a promise can be fulfilled once and throws on the
    // second try. The once_flag lets only the first report through.
    hub.onProgress = [&](std::int32_t) { std::call_once(once, [&] { running.set_value(); }); };
    const std::int32_t a = manager->UploadPhoto(uploadOf({big}, {{10011, 9}}));
    const std::int32_t b = manager->UploadPhoto(uploadOf({small}, {{10011, 9}}));
    running.get_future().wait(); // a's transfer is under way, b waits behind it
    // The waiting upload is cancelled first. With the other order it could start as soon as the
    // running one ends, and the test would no longer cover a queued upload.
    EXPECT_TRUE(manager->CancelTask(b, false));
    EXPECT_TRUE(manager->CancelTask(a, false));
    // Goes to the other server and folder, so its success does not depend on the state in which
    // the aborted transfer left the plain server's connection.
    const std::int32_t c = manager->UploadPhoto(uploadOf({small}, {{10022, 8}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 3; }));
    expectAbortedAndLaterDone({a, b}, c);
    // The hook refers to the promise and the flag, which are locals of this test.
    hub.onProgress = nullptr;
    EXPECT_EQ(leftoverCopies(), 0);
}

// The upload behind a running one is already on its way; cancelled then, it never reaches the
// server, reports its abort once, and the one after it still runs.
TEST_F(PhotoManager, TheNextUploadCancelledWhileOneTransfersNeverReachesTheServer)
{
    // Unlike the test above, the running upload is left to finish. Different contents give the
    // photos different keys, so each file on the server can be tied to its request.
    const QByteArray smallBytes(1000, 's');
    const QByteArray otherBytes(2000, 'o');
    const std::int32_t big = storePhoto(QByteArray(48 * 1024 * 1024, 'b'));
    const std::int32_t small = storePhoto(smallBytes);
    const std::int32_t other = storePhoto(otherBytes);
    std::promise<void> running;
    std::once_flag once;
    hub.onProgress = [&](std::int32_t) { std::call_once(once, [&] { running.set_value(); }); };
    const std::int32_t a = manager->UploadPhoto(uploadOf({big}, {{10011, 9}}));
    const std::int32_t b = manager->UploadPhoto(uploadOf({small}, {{10011, 9}}));
    // Queued before the cancel, so it has to move up past the cancelled one rather than start on
    // an idle queue.
    const std::int32_t c = manager->UploadPhoto(uploadOf({other}, {{10011, 9}}));
    running.get_future().wait();
    // Only b is cancelled. The large upload before it must not notice and has to end successfully.
    EXPECT_TRUE(manager->CancelTask(b, false));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 3; }));
    hub.onProgress = nullptr;
    QMap<std::int32_t, TPvLkExecutionStatusRec> byTask;
    for (const auto& u : hub.uploads)
        byTask.insert(u.TaskAction.TaskID, u.TaskAction.ExecutionStatus);
    // Three ids for three completions: the abort was reported under b's own id and not under that
    // of a neighbour.
    ASSERT_EQ(byTask.size(), 3);
    EXPECT_TRUE(byTask[a].Success) << byTask[a].ErrorMessage.toStdString();
    EXPECT_EQ(byTask[b].ErrorClass, QStringLiteral("EPvAbortException"));
    EXPECT_TRUE(byTask[c].Success) << byTask[c].ErrorMessage.toStdString();
    const QString folder = plain.root() + QStringLiteral("/www/photos/");
    EXPECT_FALSE(QFileInfo::exists(folder + keyOf(smallBytes) + QStringLiteral(".jpg")));
    EXPECT_EQ(readFile(folder + keyOf(otherBytes) + QStringLiteral(".jpg")), otherBytes);
    QThread::msleep(200); // nothing more comes
    // A second report for the cancelled upload would make this four.
    EXPECT_EQ(hub.uploads.size(), 3);
}

// Sends six listings without waiting in between and expects each to complete once. Their order is
// left open, so they are matched by id.
TEST_F(PhotoManager, SixFolderListingsAllComplete)
{
    QList<std::int32_t> ids;
    for (int i = 0; i < 6; ++i) {
        TPvLkPMGetFTPDirectoriesRec r;
        // Host, port and sign-in are all given in the request, so the listing does not depend on
        // the FTP accounts in the database.
        r.Host = QStringLiteral("127.0.0.1");
        r.Port = plain.port();
        r.UserName = QStringLiteral("user");
        r.Password = QStringLiteral("secret");
        r.StartFolder = QStringLiteral("/www");
        ids << manager->GetFTPDirectories(r);
    }
    ASSERT_TRUE(hub.waitFor([&] { return hub.folders.size() >= 6; }));
    QList<std::int32_t> seen;
    for (const auto& f : hub.folders) {
        seen << f.TaskAction.TaskID;
        EXPECT_TRUE(f.TaskAction.ExecutionStatus.Success) << f.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(f.CurrentFolder, QStringLiteral("/www"));
        // SetUp made photos as the only entry below www, so a listing that started in another
        // folder would show.
        ASSERT_EQ(f.Folders.size(), 1);
        EXPECT_EQ(f.Folders[0].Name, QStringLiteral("photos"));
    }
    // Completions may overtake each other. The ids were handed out rising, so sorting seen is
    // enough to compare the two lists.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, ids);
}

// Connects the fixture's manager a second time, now with a token that is refused. The manager
// stays in use without a database, and each later upload must name that as its reason.
TEST_F(PhotoManager, RefusedTokenIsReportedAndUploadsFailWithTheReason)
{
    TPvQjDBAuthenticateToken bad;
    bad.Value1 = QStringLiteral("nope");
    manager->ConnectDB(bad, QString());
    // ConnectDB returns nothing; the refusal is seen only through the error event.
    ASSERT_TRUE(hub.waitFor([&] { return !hub.errors.isEmpty(); }));
    EXPECT_EQ(hub.errors.first(), QStringLiteral("Photo Manager can not connect DB!"));
    // No photo was stored for this. The error expected is that of the missing connection, not one
    // about an unknown photo.
    manager->UploadPhoto(uploadOf({1}, {{10011, 9}}));
    ASSERT_TRUE(hub.waitFor([&] { return !hub.uploads.isEmpty(); }));
    EXPECT_FALSE(hub.uploads[0].TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(hub.uploads[0].TaskAction.ExecutionStatus.ErrorMessage, QStringLiteral("Photo Manager can not connect DB!"));
}

// Runs six requests against the service's peer, three that succeed and three that cannot. What the
// manager reports is compared with what the peer logged and what the database stored.
TEST_F(PhotoManager, UploadsToServiceAlbumsAreStoredAndPlacedInTheirAlbum)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    pointServicesAt(peer);
    addServiceAlbums();
    // Host 6 is not among the services 1 to 5 that the manager lists in the test of its server
    // info, which is why uploads to album 10201 end with code 128.
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_USERNAME, PQZJWPA_PASSWORD, PQZJWPA_AUTH_METHOD, "
                        "PQZJWPA_HOST_ID) values (10200, 'Albums', 'me', 'pw', 2, 6)"));
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                        "values (10201, 'a1', 'Album', 10200)"));
    const QByteArray bytes(64 * 1024, 'q');
    const std::int32_t photo = storePhoto(bytes);
    tagPhoto(photo, {QStringLiteral("sea"), QStringLiteral("sand")});
    struct Case {
        const char* name;
        std::int32_t target;
        std::uint8_t type;
        bool placed;        // put into the service's album after the upload
        std::uint8_t code;  // 255: uploaded and stored
    };
    // Album 10999 and group 10301 have no row here: the first fails as unknown with code 0, the
    // second is refused for its type with 128. The last row repeats the first target; the photo
    // has a copy there by then, so only the tags are sent and nothing is placed again.
    const QList<Case> cases{{"named album", 10101, 5, true, 255},
                            {"default album", 10102, 4, false, 255},
                            {"service this library does not serve", 10201, 5, false, 128},
                            {"unknown album", 10999, 5, false, 0},
                            {"web group", 10301, 6, false, 128},
                            {"the named album again: only its copy's tags change", 10101, 5, false, 255}};
    for (const Case& c : cases)
        manager->UploadPhoto(uploadOf({photo}, {{c.target, c.type}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= cases.size(); }));
    const QJsonArray log = pvtest::peerLog(peer.baseUrl());
    int uploadsSeen = 0;
    QStringList placedIn;
    QStringList retagged;
    // Sorts the log into three groups: uploads, placements in an album and changes of tags. Other
    // calls to the peer are passed over.
    for (const QJsonValue& v : log) {
        const QJsonObject o = v.toObject();
        if (o[QStringLiteral("path")].toString() == QLatin1String("/services/upload/")) {
            ++uploadsSeen;
            EXPECT_TRUE(o[QStringLiteral("sig_ok")].toBool());
            EXPECT_EQ(o[QStringLiteral("photo_size")].toInt(), bytes.size());
        }
        const QJsonObject params = o[QStringLiteral("params")].toObject();
        if (o[QStringLiteral("method")].toString() == QLatin1String("flickr.photosets.addPhoto"))
            placedIn << params[QStringLiteral("photoset_id")].toString();
        if (o[QStringLiteral("method")].toString() == QLatin1String("flickr.photos.setTags"))
            retagged << params[QStringLiteral("photo_id")].toString() + QLatin1Char(':') + params[QStringLiteral("tags")].toString();
    }
    EXPECT_EQ(uploadsSeen, 2) << "a photo with a copy in the album is not sent again";
    // Two entries for the two uploads, each with both tags joined by a comma in the order tagPhoto
    // wrote them.
    EXPECT_EQ(uploadFields(log, QStringLiteral("tags")), QStringList(2, QStringLiteral("sea,sand"))) << "the photo's tags go up with it";
    // Exactly one change of tags, made by the last case for the copy that was already in the
    // album.
    EXPECT_EQ(retagged, QStringList{QStringLiteral("P77:sea,sand")});
    QStringList wantPlaced;
    for (const Case& c : cases)
        if (c.placed)
            wantPlaced << QStringLiteral("11");
    EXPECT_EQ(placedIn, wantPlaced);
    // failures found while the request is expanded come before the queued uploads end
    QMap<std::int32_t, QList<TPvLkPMUploadPhotoCompleteRec>> byTarget;
    // Collected by target instead of by position, because refused requests can report before
    // uploads that were sent earlier.
    for (const auto& u : hub.uploads)
        byTarget[u.TargetId].append(u);
    QSet<std::int64_t> stored;
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_FALSE(byTarget[cases[i].target].isEmpty());
        // Target 10101 occurs twice in the table. Taking the first record each time gives the
        // upload to the first case and the change of tags to the last one.
        const auto u = byTarget[cases[i].target].takeFirst();
        const auto& status = u.TaskAction.ExecutionStatus;
        EXPECT_EQ(u.TargetId, cases[i].target);
        if (cases[i].code != 255) {
            EXPECT_FALSE(status.Success);
            EXPECT_EQ(status.ErrorCode, cases[i].code);
            EXPECT_FALSE(status.ErrorMessage.isEmpty());
            EXPECT_EQ(u.NewId, 0);
            continue;
        }
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
        EXPECT_GT(u.NewId, 0);
        stored.insert(u.NewId);
        QString address;
        TPvQjExecResultRec r;
        EXPECT_TRUE(task->PhotoManager()->FindUploadedCopy(keyOf(bytes), cases[i].target, PvPhotoUploadMethod::Service, address, r));
        EXPECT_TRUE(address.startsWith(QLatin1String("http"))) << address.toStdString();
    }
    // Three cases succeed but bring only two ids: one for the copy in 10101, reported twice, and
    // one for the copy in 10102.
    EXPECT_EQ(stored.size(), 2) << "a second upload to the same album reports its stored copy";
    EXPECT_GT(hub.uploadProgress, 0);
}

// Sends one photo to a service album, an FTP folder, an FTPS folder and a blog in one request.
// Three of them are set to use titles, so the same bytes must arrive under two different names.
TEST_F(PhotoManager, TargetsThatUseTitlesGetThePhotoUnderItsTitle)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    pvtest::TempFolder received;
    pvtest::PythonPeer blog(kBlogScript, {received.path()});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    ASSERT_TRUE(blog.started()) << blog.errorText().toStdString();
    pointServicesAt(peer);
    addServiceAlbums();
    addBlogs(blog);
    const QByteArray bytes(3000, 't');
    const std::int32_t photo = storePhoto(bytes);
    // The title contains a space, which shows two forms at once: the file keeps it as it is, while
    // the public address has %20.
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_NAME = 'My Beach' where PQZJP_ID = ?"), {photo});
    // For 'W' and 'F' the id is that of the account, 10100 and 10010; for 'B' it is that of the
    // blog list, 601.
    useTitles('W', 10100);
    useTitles('F', 10010);
    useTitles('B', 601);
    const QString byTitle = QStringLiteral("My Beach.jpg");
    const QString byHash = keyOf(bytes) + QStringLiteral(".jpg");
    // the FTPS account (10020) does not use titles
    manager->UploadPhoto(uploadOf({photo}, {{10101, 5}, {10011, 9}, {10022, 8}, {601, 11}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 4; }));
    for (const auto& u : hub.uploads)
        EXPECT_TRUE(u.TaskAction.ExecutionStatus.Success) << u.TargetId << ": " << u.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(uploadFields(pvtest::peerLog(peer.baseUrl()), QStringLiteral("title")), QStringList{byTitle});
    EXPECT_EQ(readFile(plain.root() + QStringLiteral("/www/photos/") + byTitle), bytes);
    // The target without the option still gets the name made from the key, so the setting of one
    // account does not reach another in the same request.
    EXPECT_EQ(readFile(secure.root() + QLatin1Char('/') + byHash), bytes);
    EXPECT_EQ(readFile(received.file(byTitle)), bytes);
    QString address;
    TPvQjExecResultRec r;
    ASSERT_TRUE(task->PhotoManager()->FindUploadedCopy(keyOf(bytes), 10011, PvPhotoUploadMethod::FTP, address, r));
    EXPECT_EQ(address, QStringLiteral("http://pics.example/www/photos/My%20Beach.jpg"));
    EXPECT_EQ(leftoverCopies(), 0);
}

// Takes the stored picture out of the photo rows and leaves only a link, so that an upload has to
// read the file or fetch the address. The peer's checksums show which bytes arrived.
TEST_F(PhotoManager, PhotosKeptAsLinksAreUploadedFromTheirFileOrAddress)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    PictureSite site(QStringLiteral("pic.png"));
    ASSERT_TRUE(site.web.started()) << site.web.errorText().toStdString();
    pointServicesAt(peer);
    addServiceAlbums();
    pvtest::TempFolder files;
    const QByteArray onDisk(5000, 'd');
    writeFile(files.file(QStringLiteral("linked.jpg")), onDisk);
    struct Case {
        const char* name;
        std::uint8_t type; // 4 only a link, 2 only web copies
        QString link;
        QByteArray sent;   // empty: the upload fails
    };
    // An entry without bytes stands for an upload that must fail. The first and fifth rows differ
    // only in the image type: type 4 may read the file behind the link, type 2 may not and fails
    // with the same link.
    const QList<Case> cases{{"a link to a file", 4, files.file(QStringLiteral("linked.jpg")), onDisk},
                            {"a link as a file address", 4, QUrl::fromLocalFile(files.file(QStringLiteral("linked.jpg"))).toString(), onDisk},
                            {"a link to a web picture", 4, site.url(QStringLiteral("pic.png")), site.png},
                            {"only web copies", 2, site.url(QStringLiteral("pic.png")), site.png},
                            {"only web copies never read a file", 2, files.file(QStringLiteral("linked.jpg")), {}},
                            {"a link to a missing file", 4, files.file(QStringLiteral("gone.jpg")), {}},
                            {"a web picture that is not there", 2, site.url(QStringLiteral("gone.png")), {}}};
    QMap<std::int32_t, int> caseOf;
    for (int i = 0; i < cases.size(); ++i) {
        // The lengths 100, 101 and so on give every photo a key of its own. The content serves
        // only to create the row, as the update below clears it.
        const std::int32_t photo = storePhoto(QByteArray(100 + i, 'k'));
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGINAL = null, PQZJP_IMAGE_TYPE = ?, PQZJP_IMAGE_LINK = ? where PQZJP_ID = ?"),
             {cases[i].type, cases[i].link, photo});
        // Remembers which case a photo belongs to, since the completions are looked up by photo id
        // and not by position.
        caseOf.insert(photo, i);
        manager->UploadPhoto(uploadOf({photo}, {{10101, 5}}));
    }
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= cases.size(); }));
    QStringList wantSent;
    for (const auto& u : hub.uploads) {
        const Case& c = cases[caseOf.value(u.PhotoId)];
        SCOPED_TRACE(c.name);
        const auto& status = u.TaskAction.ExecutionStatus;
        EXPECT_EQ(status.Success, !c.sent.isEmpty()) << status.ErrorMessage.toStdString();
        // Only successful cases add a checksum. The file and the web picture each occur twice, so
        // four are wanted and the count of uploads is checked as well.
        if (c.sent.isEmpty())
            EXPECT_FALSE(status.ErrorMessage.isEmpty());
        else
            wantSent << QString::fromLatin1(QCryptographicHash::hash(c.sent, QCryptographicHash::Md5).toHex());
    }
    QStringList sent;
    for (const QJsonValue& v : pvtest::peerLog(peer.baseUrl()))
        if (v.toObject()[QStringLiteral("path")].toString() == QLatin1String("/services/upload/"))
            sent << v.toObject()[QStringLiteral("photo_md5")].toString();
    // The peer's log and the completions need not have the same order. Sorting makes them
    // comparable and keeps the duplicates.
    sent.sort();
    wantSent.sort();
    EXPECT_EQ(sent, wantSent);
}

// A blog upload gives two values with each target, and the manager passes them back in its
// reports. This test looks for them in the progress events of a service upload.
TEST_F(PhotoManager, ServiceUploadProgressCarriesTheCallersValues)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    pointServicesAt(peer);
    addServiceAlbums();
    const QByteArray bytes(256 * 1024, 'v');
    TPvLkPMBlogUploadPhotoRec r;
    r.Photos = {{storePhoto(bytes), QStringLiteral("pic"), 0}};
    r.Targets = {{10101, QString(), 5}};
    // The value lists run parallel to Targets: entry 0 of each belongs to album 10101.
    r.TargetValues1 = {41};
    r.TargetValues2 = {42};
    manager->BlogUploadPhoto(r);
    ASSERT_TRUE(hub.waitFor([&] { return !hub.blogUploads.isEmpty(); }));
    EXPECT_TRUE(hub.blogUploads[0].TaskAction.ExecutionStatus.Success) << hub.blogUploads[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // Keeps the handlers from adding to the list while the loop walks through it.
    std::lock_guard<std::mutex> g(hub.lock);
    ASSERT_FALSE(hub.progress.isEmpty());
    for (const TPvLkPMUploadPhotoProgressRec& p : hub.progress) {
        // Progress names the file by its key; the text "pic" given with the photo does not appear
        // here.
        EXPECT_EQ(p.FileName, keyOf(bytes) + QStringLiteral(".jpg"));
        EXPECT_EQ(std::make_pair(p.Value1, p.Value2), std::make_pair(41, 42));
    }
}

// Two photos at three blog lists make six uploads, of which only those to list 601 succeed. A
// seventh then addresses the account instead of the list and must find the copy already stored.
TEST_F(PhotoManager, UploadsToBlogsGoThroughTheBlogServiceAndAreStored)
{
    pvtest::TempFolder received;
    pvtest::PythonPeer blog(kBlogScript, {received.path()});
    ASSERT_TRUE(blog.started()) << blog.errorText().toStdString();
    addBlogs(blog);
    const QByteArray one(90 * 1024, '1');
    const QByteArray two(30 * 1024, '2');
    const std::int32_t p1 = storePhoto(one);
    const std::int32_t p2 = storePhoto(two);
    const std::int32_t id = manager->UploadPhoto(uploadOf({p1, p2}, {{601, 11}, {602, 11}, {603, 11}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 6; }));
    // Sent only when the first six are done, so that the copy of p1 at list 601 is stored before
    // account 501 asks for it.
    const std::int32_t again = manager->UploadPhoto(uploadOf({p1}, {{501, 10}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 7; }));

    QMap<std::pair<std::int32_t, std::int32_t>, TPvLkPMUploadPhotoCompleteRec> byPair;
    for (const auto& u : hub.uploads) {
        EXPECT_EQ(u.TaskAction.TaskID, u.TargetId == 501 ? again : id);
        byPair.insert({u.PhotoId, u.TargetId}, u);
    }
    // Six pairs from the first request and one from the second. A pair reported twice would leave
    // fewer than seven.
    ASSERT_EQ(byPair.size(), 7);
    const auto at = [&](std::int32_t photo, std::int32_t target) { return byPair.value(std::make_pair(photo, target)); };
    for (const std::int32_t photo : {p1, p2}) {
        SCOPED_TRACE(photo);
        const auto ok = at(photo, 601);
        EXPECT_TRUE(ok.TaskAction.ExecutionStatus.Success) << ok.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_GT(ok.NewId, 0);
        const auto refused = at(photo, 602);
        const QString why = refused.TaskAction.ExecutionStatus.ErrorMessage;
        EXPECT_FALSE(refused.TaskAction.ExecutionStatus.Success);
        EXPECT_TRUE(why.contains(QLatin1String("Incorrect username or password"))) << why.toStdString();
        // The reason for the refusal must not repeat the account's password.
        EXPECT_FALSE(why.contains(QLatin1String("wrong")));
        EXPECT_EQ(refused.NewId, 0);
        EXPECT_FALSE(at(photo, 603).TaskAction.ExecutionStatus.Success) << "its blog takes no media";
    }
    // the account stands for its blog list: the same stored copy, updated
    EXPECT_TRUE(at(p1, 501).TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(at(p1, 501).NewId, at(p1, 601).NewId);
    const QString name = keyOf(one) + QStringLiteral(".jpg");
    EXPECT_EQ(readFile(received.file(name)), one);
    // The peer keeps the content type it was sent in a second file beside the picture.
    EXPECT_EQ(readFile(received.file(name + QStringLiteral(".type"))), QByteArray("image/jpeg"));
    QString address;
    TPvQjExecResultRec r;
    ASSERT_TRUE(task->PhotoManager()->FindUploadedCopy(keyOf(two), 601, PvPhotoUploadMethod::Blog, address, r));
    EXPECT_EQ(address, QStringLiteral("http://blog.example/media/") + keyOf(two) + QStringLiteral(".jpg"));
    EXPECT_GT(hub.uploadProgress, 0);
    EXPECT_EQ(leftoverCopies(), 0);
}

// A blog list of the Google-hosted blogs (host 1) is spoken to as the blog manager speaks to it, by
// its Atom interface whatever engine its row names, which takes no pictures: the upload is refused
// with that reason and nothing goes to the XML-RPC address the row names. The same row on another host
// uploads by XML-RPC.
TEST_F(PhotoManager, BlogsOfTheGoogleHostAreSpokenToAsTheBlogManagerDoes)
{
    // Both cases point to the same XML-RPC address and differ in the host id of the account.
    // Whether a file appears in this folder shows which way was taken.
    pvtest::TempFolder received;
    pvtest::PythonPeer blog(kBlogScript, {received.path()});
    ASSERT_TRUE(blog.started()) << blog.errorText().toStdString();
    struct Case {
        const char* name;
        std::int32_t host;
        std::int32_t account;
        std::int32_t list;
        bool stored; // the XML-RPC peer took the picture
        const char* reason;
    };
    const Case cases[] = {{"another host: XML-RPC", 0, 511, 611, true, ""},
                          {"the Google host: its Atom interface", 1, 512, 612, false, "cannot upload pictures"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                            "PQZJBA_NEW_MEDIA, PQZJBA_USERHASH) values (?, ?, 'writer', 's3cret&<pw>', ?, 'Y', ?)"),
             {c.account, QStringLiteral("Blog %1").arg(c.account), c.host, QStringLiteral("H%1").arg(c.account)});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                            "values (?, 'Diary', '7', ?, ?)"),
             {c.list, c.account, blog.baseUrl() + QStringLiteral("/xmlrpc.php")});
        // Host 0 gives the letter a and host 1 the letter b. The keys differ, so the file check of
        // the second case cannot be met by the picture of the first.
        const QByteArray bytes(20 * 1024, char('a' + c.host));
        const std::int32_t photo = storePhoto(bytes);
        const int before = hub.uploads.size();
        manager->UploadPhoto(uploadOf({photo}, {{c.list, 11}}));
        ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() > before; }));
        // One request is under way at a time, so the newest record belongs to this case.
        const TPvLkPMUploadPhotoCompleteRec done = hub.uploads.last();
        const QString why = done.TaskAction.ExecutionStatus.ErrorMessage;
        EXPECT_EQ(done.TaskAction.ExecutionStatus.Success, c.stored) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_EQ(QFileInfo::exists(received.file(keyOf(bytes) + QStringLiteral(".jpg"))), c.stored);
    }
}

// Repeats the cancelling test of the FTP uploads for the service and the blog. Here the later
// upload goes to the same target as the two cancelled ones, which must not be left blocked.
TEST_F(PhotoManager, CancelEndsRunningAndQueuedServiceAndBlogUploads)
{
    pvtest::PythonPeer service(kServiceScript, {kServiceSecret});
    pvtest::TempFolder received;
    pvtest::PythonPeer blog(kBlogScript, {received.path()});
    ASSERT_TRUE(service.started()) << service.errorText().toStdString();
    ASSERT_TRUE(blog.started()) << blog.errorText().toStdString();
    pointServicesAt(service);
    addServiceAlbums();
    addBlogs(blog);
    const std::int32_t big = storePhoto(QByteArray(40 * 1024 * 1024, 'B'));
    const std::int32_t small = storePhoto(QByteArray(2000, 'S'));
    struct Case {
        const char* name;
        std::int32_t target;
        std::uint8_t type;
    };
    for (const Case& c : {Case{"photo service", 10101, 5}, Case{"blog", 601, 11}}) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> g(hub.lock);
            // The wait counts to three and the helper expects exactly three tasks, so records of
            // the round before must go.
            hub.uploads.clear();
        }
        // A promise can be fulfilled only once, so each round needs a new promise and a new flag.
        std::promise<void> running;
        std::once_flag once;
        hub.onProgress = [&](std::int32_t) { std::call_once(once, [&] { running.set_value(); }); };
        const std::int32_t a = manager->UploadPhoto(uploadOf({big}, {{c.target, c.type}}));
        const std::int32_t b = manager->UploadPhoto(uploadOf({small}, {{c.target, c.type}}));
        running.get_future().wait(); // a is under way, b waits behind it
        EXPECT_TRUE(manager->CancelTask(b, false));
        EXPECT_TRUE(manager->CancelTask(a, false));
        const std::int32_t later = manager->UploadPhoto(uploadOf({small}, {{c.target, c.type}}));
        ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 3; }));
        hub.onProgress = nullptr;
        expectAbortedAndLaterDone({a, b}, later);
    }
    EXPECT_EQ(leftoverCopies(), 0);
}

// Releases a manager while one upload transfers and others wait. Every one of them must still
// report, as aborted, before the release returns.
TEST_F(PhotoManager, ReleasingAManagerEndsItsRunningAndQueuedUploads)
{
    const std::int32_t big = storePhoto(QByteArray(48 * 1024 * 1024, 'r'));
    const std::int32_t small = storePhoto(QByteArray(1000, 'r'));
    Hub own; // outlives the manager, whose last events come while it is released
    // A manager made for this test, because the exported one stays in use for the other tests. It
    // shares none of the fixture's setup, so the certificate file and the database are given to it
    // again.
    pv::IntfPtr<IPvLkPhotoManagerIntf> released = PvPhotoManager::Create();
    own.bind(*released);
    released->SetFTPCAFile(secure.caFile());
    released->ConnectDB(token, QString());
    std::promise<void> running;
    std::once_flag once;
    own.onProgress = [&](std::int32_t) { std::call_once(once, [&] { running.set_value(); }); };
    released->UploadPhoto(uploadOf({big}, {{10011, 9}}));
    // The same photo twice at two folders makes four uploads. With the large one that is the five
    // expected below.
    released->UploadPhoto(uploadOf({small, small}, {{10011, 9}, {10022, 8}}));
    running.get_future().wait();
    released = nullptr; // joins every thread of the manager
    std::lock_guard<std::mutex> g(own.lock);
    ASSERT_EQ(own.uploads.size(), 5);
    for (const auto& u : own.uploads) {
        EXPECT_FALSE(u.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(u.TaskAction.ExecutionStatus.ErrorCode, 4);
    }
    EXPECT_EQ(leftoverCopies(), 0);
}

// Sends six sign-ins and two album lists at once and checks that each ends once with its own
// result. Requests are matched by id, as they may finish in any order.
TEST_F(PhotoManager, SignInsAndAlbumListsEachEndWithTheirCompletion)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    pointServicesAt(peer);
    struct Login {
        const char* name;
        std::int32_t service;
        std::uint8_t code; // 255: signed in
    };
    // Both are sent the same name and password, so only the service decides: number 4 accepts
    // them, number 3 answers with 128.
    const QList<Login> logins{{"by password", 4, 255}, {"service without it", 3, 128}};
    QMap<std::int32_t, Login> loginOf;
    for (int i = 0; i < 3; ++i) // with the lists below more requests than running slots
        for (const Login& l : logins) {
            TPvLkPMLoginRec r;
            r.ServiceId = l.service;
            r.UserName = QStringLiteral("me");
            r.Password = QStringLiteral("pw");
            loginOf.insert(manager->Login(r), l);
        }
    struct List {
        const char* name;
        std::uint8_t authKind;
        QString userId;
        std::uint8_t code;
        QStringList albums;
    };
    const QString own = QStringLiteral("PV_LK_DEFAULT_ALBUM");
    // The default album is expected first in both lists, ahead of the albums 11 and 12 that the
    // service names. An account without albums still gets this one entry.
    const QList<List> lists{{"stored token", 1, QStringLiteral("u1"), 255, {own, QStringLiteral("11"), QStringLiteral("12")}},
                            {"no albums but the account's own", 3, QStringLiteral("empty"), 255, {own}}};
    QMap<std::int32_t, List> listOf;
    for (const List& l : lists) {
        TPvLkPMGetAlbumAndGroupListRec r;
        r.ServiceId = 1;
        r.UserId = l.userId;
        r.Authenticate.AuthKind = l.authKind;
        r.Authenticate.Token = QStringLiteral("TOK");
        r.Authenticate.UserName = QStringLiteral("me");
        r.Authenticate.Password = QStringLiteral("pw");
        listOf.insert(manager->GetAlbumAndGroupList(r), l);
    }
    ASSERT_TRUE(hub.waitFor([&] { return hub.logins.size() >= loginOf.size() && hub.lists.size() >= listOf.size(); }));
    for (const auto& c : hub.logins) {
        ASSERT_TRUE(loginOf.contains(c.TaskAction.TaskID));
        // Taking the entry out makes a second completion of the same request fail the check above,
        // and an empty map at the end shows that none is missing.
        const Login l = loginOf.take(c.TaskAction.TaskID);
        SCOPED_TRACE(l.name);
        const auto& status = c.TaskAction.ExecutionStatus;
        if (l.code != 255) {
            EXPECT_FALSE(status.Success);
            EXPECT_EQ(status.ErrorCode, l.code);
            EXPECT_TRUE(c.Token.isEmpty());
            continue;
        }
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
        // Token and user id are the peer's answers, while the user name is the one given in the
        // request.
        EXPECT_EQ(c.Token, QStringLiteral("second"));
        EXPECT_EQ(c.UserId, QStringLiteral("first"));
        EXPECT_EQ(c.UserName, QStringLiteral("me"));
    }
    EXPECT_TRUE(loginOf.isEmpty()) << "each request ends once";
    for (const auto& c : hub.lists) {
        ASSERT_TRUE(listOf.contains(c.TaskAction.TaskID));
        const List l = listOf.take(c.TaskAction.TaskID);
        SCOPED_TRACE(l.name);
        const auto& status = c.TaskAction.ExecutionStatus;
        EXPECT_EQ(status.Success, l.code == 255) << status.ErrorMessage.toStdString();
        if (l.code != 255)
            EXPECT_EQ(status.ErrorCode, l.code);
        QStringList albums;
        for (const auto& a : c.Albums)
            albums << a.AlbumId;
        EXPECT_EQ(albums, l.albums);
    }
    EXPECT_TRUE(listOf.isEmpty()) << "each request ends once";
    EXPECT_TRUE(hub.errors.isEmpty());
}

// Prepares a sign-in, which opens a page of the service, then signs in with the frob from that
// preparation. A service that offers only passwords must refuse the first step and open nothing.
TEST_F(PhotoManager, APreparedSignInOpensTheServicePageAndItsFrobSignsIn)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    // a manager of this test's own, whose link opener the test holds
    Hub own;
    pv::IntfPtr<IPvLkPhotoManagerIntf> m = PvPhotoManager::Create();
    own.bind(*m);
    pointServicesAt(peer, *m);
    QStringList opened;
    std::mutex openedLock;
    // The opener in use before is returned and put back further down. The replacement records the
    // address instead of starting a browser, under a mutex of its own.
    const pv::LinkOpener before = pv::setLinkOpener([&](const QString& address) {
        std::lock_guard<std::mutex> g(openedLock);
        opened << address;
        return true;
    });
    TPvLkPMPrepareLoginRec lacking;
    lacking.ServiceId = 4; // signs in by password only
    const std::int32_t refused = m->PrepareLogin(lacking);
    TPvLkPMPrepareLoginRec page;
    page.ServiceId = 1;
    const std::int32_t prepared = m->PrepareLogin(page);
    // The sign-in below carries neither name nor password and depends on the prepared frob, so the
    // preparation must be complete first.
    ASSERT_TRUE(own.waitFor([&] { return own.prepared.size() >= 2; }));
    TPvLkPMLoginRec login;
    login.ServiceId = 1;
    m->Login(login);
    ASSERT_TRUE(own.waitFor([&] { return !own.logins.isEmpty(); }));
    // the page is opened on the main thread: let its posted call run (the bound guards a hang only)
    for (int i = 0; i < 2000; ++i) {
        {
            // The lock ends with these braces, before events are processed. The opener runs inside
            // processEvents on this same thread and takes the same mutex, so holding it there
            // would deadlock.
            std::lock_guard<std::mutex> g(openedLock);
            if (!opened.isEmpty())
                break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The manager goes first, so that it can no longer call the opener being replaced or add to
    // the lists read below.
    m = nullptr;
    pv::setLinkOpener(before);
    for (const auto& c : own.prepared) {
        if (c.TaskAction.TaskID == refused) {
            EXPECT_FALSE(c.TaskAction.ExecutionStatus.Success);
            EXPECT_EQ(c.TaskAction.ExecutionStatus.ErrorCode, 128);
            EXPECT_EQ(c.LoginPageOpened, 0);
        } else {
            EXPECT_EQ(c.TaskAction.TaskID, prepared);
            EXPECT_TRUE(c.TaskAction.ExecutionStatus.Success) << c.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            EXPECT_EQ(c.LoginPageOpened, 1);
        }
    }
    // One address for two preparations: the refused one opened no page.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(peer.baseUrl())) << opened[0].toStdString();
    // %26 is the escaped &, so the frob F-1&2 appears as F-1%262. Unescaped, the & would end the
    // value at F-1 and begin another parameter.
    EXPECT_TRUE(opened[0].contains(QLatin1String("frob=F-1%262"))) << opened[0].toStdString();
    // the sign-in asked for its token with the prepared frob
    QStringList frobs;
    for (const QJsonValue& v : pvtest::peerLog(peer.baseUrl()))
        if (v.toObject()[QStringLiteral("method")].toString() == QLatin1String("flickr.auth.getToken"))
            frobs << v.toObject()[QStringLiteral("params")].toObject()[QStringLiteral("frob")].toString();
    EXPECT_EQ(frobs, QStringList{QStringLiteral("F-1&2")});
    EXPECT_EQ(own.logins.size(), 1);
}

// Album lists for accounts that sign in at the Google peer, some of which ask for a verification
// code. The handler only announces that an answer will follow, and a thread delivers it through
// ReturnVerifyCode.
TEST_F(PhotoManager, GoogleAccountsSignInWithTheirVerificationCodeAnsweredLater)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    pvtest::PythonPeer google(kGoogleScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    ASSERT_TRUE(google.started()) << google.errorText().toStdString();
    pointServicesAt(peer, google);
    // An empty record belongs to no waiting sign-in, so the manager must turn it down.
    TPvJVerifyCodeReturnInfoRec foreign;
    EXPECT_FALSE(manager->ReturnVerifyCode(foreign)) << "not an answer to a sign-in";
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        std::uint8_t choice; // the user's answer to the prompt: 1 the code, 0 cancel
        std::uint8_t code;   // 255: signed in and listed
    };
    const Case cases[] = {{"code given", "captcha", "pw1", 1, 255},
                          {"prompt cancelled", "captcha", "pw2", 0, 141},
                          {"refused", "bad", "pw", 1, 109},
                          {"not verified", "unverified", "pw", 1, 139}};
    // Stands for the user at a dialog. It is joined by hand, since destroying a std::thread that
    // was not joined ends the program.
    std::thread answering;
    int asked = 0;
    // Written by the test before each request and read in the handler on another thread, hence
    // atomic.
    std::atomic<std::uint8_t> choice{1};
    manager->SetOnVerifyCodeRequest([&](TPvLkVerifyCodeInfoRec& info, std::uint8_t& code) {
        ++asked;
        code = 4; // the answer comes later, as from a dialog on the main thread
        TPvJVerifyCodeReturnInfoRec answer;
        // The request's record goes back with the answer, so that the manager can find the sign-in
        // waiting for it; the typed text is put in Text3.
        answer.VerifyCodeInfo = info;
        answer.VerifyCodeInfo.Text3 = QStringLiteral("answer");
        answer.Answer = choice.load();
        // Assigning to a std::thread that is still joinable would end the program, so the previous
        // answer is finished first.
        if (answering.joinable())
            answering.join();
        // The answer is captured by value because the handler's locals may be gone when the thread
        // runs.
        answering = std::thread([this, answer] { EXPECT_TRUE(manager->ReturnVerifyCode(answer)); });
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choice = c.choice;
        TPvLkPMGetAlbumAndGroupListRec r;
        r.ServiceId = 1;
        r.UserId = QStringLiteral("u1");
        r.AccountId = 10100;
        r.Authenticate.AuthKind = 2;
        r.Authenticate.UserName = QString::fromLatin1(c.user) + QStringLiteral("@example.com");
        r.Authenticate.Password = QString::fromLatin1(c.password);
        const std::int32_t id = manager->GetAlbumAndGroupList(r);
        // Looks for this request's id instead of counting, as the records of the earlier cases
        // stay in the list.
        ASSERT_TRUE(hub.waitFor([&] {
            for (const auto& l : hub.lists)
                if (l.TaskAction.TaskID == id)
                    return true;
            return false;
        }));
        const auto done = hub.lists.last(); // one request at a time
        EXPECT_EQ(done.TaskAction.ExecutionStatus.Success, c.code == 255) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        if (c.code != 255) {
            EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, c.code);
            // As with blogs, the error text must not contain the password that was used.
            EXPECT_FALSE(done.TaskAction.ExecutionStatus.ErrorMessage.contains(QString::fromLatin1(c.password)));
        } else {
            EXPECT_FALSE(done.Albums.isEmpty());
        }
    }
    // an account check answers whether the sign-in gave a token (the first one is cached by now)
    for (const auto& [user, password] : {std::pair{"captcha", "pw1"}, std::pair{"bad", "pw"}})
        manager->VerifyPicasaAccountInfo(7, QString::fromLatin1(user) + QStringLiteral("@example.com"), QString::fromLatin1(password));
    ASSERT_TRUE(hub.waitFor([&] { return hub.verified.size() >= 2; }));
    // The results carry no id and may come in either order. As a set they must hold one success
    // and one failure.
    EXPECT_EQ(QSet<bool>(hub.verified.begin(), hub.verified.end()), QSet<bool>({true, false}));
    if (answering.joinable())
        answering.join();
    manager->SetOnVerifyCodeRequest({});
    // Only the first two cases lead to a prompt. The refused and the unverified account end
    // without one, and the later check of the first account uses its cached sign-in.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(hub.errors.isEmpty());
}

// Two accounts upload the same photo after signing in by password. One has to answer a prompt and
// succeeds; the other is refused at sign-in and must not reach the photo service at all.
TEST_F(PhotoManager, GoogleAccountsUploadWithTheTokenOfTheirSignIn)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    pvtest::PythonPeer google(kGoogleScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    ASSERT_TRUE(google.started()) << google.errorText().toStdString();
    pointServicesAt(peer, google);
    for (const auto& [account, user] : {std::pair{10300, "captcha"}, std::pair{10400, "bad"}}) {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_USERNAME, PQZJWPA_PASSWORD, PQZJWPA_AUTH_METHOD, "
                            "PQZJWPA_HOST_ID) values (?, 'Google', ?, 'pw-9', 2, 1)"),
             {account, QString::fromLatin1(user) + QStringLiteral("@example.com")});
        // Each album takes its account's id plus one: 10301 for account 10300 and 10401 for
        // account 10400. These are the targets of the request below.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                            "values (?, '11', 'Album', ?)"),
             {account + 1, account});
    }
    std::thread answering;
    std::atomic<int> asked{0};
    manager->SetOnVerifyCodeRequest([&](TPvLkVerifyCodeInfoRec& info, std::uint8_t& code) {
        ++asked;
        code = 4; // answered later, through ReturnVerifyCode
        TPvJVerifyCodeReturnInfoRec answer;
        answer.VerifyCodeInfo = info;
        answer.VerifyCodeInfo.Text3 = QStringLiteral("answer");
        answer.Answer = 1;
        if (answering.joinable())
            answering.join();
        answering = std::thread([this, answer] { EXPECT_TRUE(manager->ReturnVerifyCode(answer)); });
    });
    const std::int32_t photo = storePhoto(QByteArray(32 * 1024, 'g'));
    manager->UploadPhoto(uploadOf({photo}, {{10301, 5}, {10401, 5}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 2; }));
    if (answering.joinable())
        answering.join();
    manager->SetOnVerifyCodeRequest({});
    // On a const map the index operator returns a copy. The references below bind to part of that
    // copy, which keeps it alive to the end of the test.
    const auto byTarget = uploadsByTarget();
    const auto& signedIn = byTarget[10301].TaskAction.ExecutionStatus;
    EXPECT_TRUE(signedIn.Success) << signedIn.ErrorMessage.toStdString();
    EXPECT_GT(byTarget[10301].NewId, 0);
    const auto& refused = byTarget[10401].TaskAction.ExecutionStatus;
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(refused.ErrorCode, 109);
    EXPECT_FALSE(refused.ErrorMessage.contains(QStringLiteral("pw-9")));
    // Only the account that signs in successfully is asked; the refused one fails before any
    // prompt.
    EXPECT_EQ(asked.load(), 1);
    QStringList tokens; // the token each upload was sent with
    for (const QJsonValue& v : pvtest::peerLog(peer.baseUrl()))
        if (v.toObject()[QStringLiteral("path")].toString() == QLatin1String("/services/upload/"))
            for (const QJsonValue& f : v.toObject()[QStringLiteral("fields")].toArray())
                if (f.toArray()[0].toString() == QLatin1String("auth_token"))
                    tokens << f.toArray()[1].toString();
    ASSERT_EQ(tokens.size(), 1) << "the refused account sent nothing";
    // The token begins with the name of the user who signed in, so the upload used the token of
    // account 10300 and no other.
    EXPECT_TRUE(tokens[0].startsWith(QLatin1String("TOK-captcha"))) << tokens[0].toStdString();
}

// Sends one picture eight times in the way the blog editor does, in original and reduced size. An
// upload that finds its copy already stored must give the same address without sending again, and
// the stored photo must stay as it was.
TEST_F(PhotoManager, BlogPicturesAreSentOnceAndResizedOnlyAsACopy)
{
    pvtest::TempFolder received;
    pvtest::PythonPeer blog(kBlogScript, {received.path()});
    ASSERT_TRUE(blog.started()) << blog.errorText().toStdString();
    addBlogs(blog);
    // 400 by 300 fitted into 100 by 100 gives 100 by 75, so the longer side is 100 in the check
    // near the end.
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray original;
    {
        // The inner scope ends the buffer before the bytes are stored and hashed.
        QBuffer out(&original);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&out, "JPG"));
    }
    const std::int32_t photo = storePhoto(original);
    const QString originalKey = keyOf(original);
    struct Case {
        const char* name;
        std::int32_t target;
        std::uint8_t type;
        bool resize;
        bool sent;        // a new copy reaches the peer
        std::uint8_t uploaded;
        bool success;
    };
    // In order: each case sees what the cases before it stored.
    const QList<Case> cases{{"original size", 601, 11, false, true, 1, true},
                            {"the same again", 601, 11, false, false, 1, true},
                            {"the account of that blog list", 501, 10, false, false, 1, true},
                            {"a resized copy", 601, 11, true, true, 1, true},
                            {"the resized copy again", 601, 11, true, false, 1, true},
                            {"resized to an FTP folder", 10011, 9, true, true, 1, true},
                            {"album that takes no uploads", 0, 0, true, false, 0, true},
                            {"refused sign-in", 602, 11, false, false, 0, false}};
    QString resizedKey;
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int before = hub.blogUploads.size();
        const QStringList filesBefore = QDir(received.path()).entryList(QDir::Files);
        TPvLkPMBlogPostUploadPhotoRec r;
        r.TaskAction.ActionCode = 2;
        r.TaskAction.TaskID = 7000 + i; // the editor's own id, kept
        r.Value1 = 10 + i;
        r.Value2 = 20 + i;
        r.Photos = {{photo, QStringLiteral("file:///pictures/beach.jpg"), 0}};
        // Mode 2 asks for a copy fitted into 100 by 100; mode 0 sends the picture as it is,
        // whatever the two numbers say.
        r.Sizes = {{QString(), 100, 100, std::uint8_t(c.resize ? 2 : 0)}};
        r.Target = {c.target, QString(), c.type};
        EXPECT_EQ(manager->BlogPostUploadPhoto(r), 7000 + i);
        ASSERT_TRUE(hub.waitFor([&] { return hub.blogUploads.size() > before; }));
        const TPvLkPMBlogUploadPhotoCompleteRec done = hub.blogUploads.last();
        const auto& status = done.TaskAction.ExecutionStatus;
        EXPECT_EQ(status.Success, c.success) << status.ErrorMessage.toStdString();
        EXPECT_EQ(done.TaskAction.TaskID, 7000 + i);
        EXPECT_EQ(done.TaskAction.ActionCode, 15);
        EXPECT_EQ(std::make_pair(done.Value1, done.Value2), std::make_pair(10 + i, 20 + i));
        EXPECT_EQ(done.PhotoId, photo);
        EXPECT_EQ(done.Uploaded, c.uploaded);
        EXPECT_EQ(done.OriginalSize, c.resize ? 0 : 1);
        if (!c.uploaded) {
            EXPECT_TRUE(done.PublicUrl.isEmpty());
            if (c.success) {
                // Without an upload the text given with the photo comes back unchanged.
                EXPECT_EQ(done.PhotoText, QStringLiteral("file:///pictures/beach.jpg"));
            }
            continue;
        }
        // The key of the reduced copy depends on how the picture is encoded and is not known
        // beforehand. The first resized case supplies it, and the later ones must report the same.
        if (c.resize && resizedKey.isEmpty())
            resizedKey = done.PhotoText;
        EXPECT_EQ(done.PhotoText, c.resize ? resizedKey : originalKey);
        const QString name = done.PhotoText + QStringLiteral(".jpg");
        if (c.type == 9) {
            EXPECT_EQ(done.PublicUrl, QStringLiteral("http://pics.example/www/photos/") + name);
            // Hashing the file received must give the key in its name, so the copy is named after
            // its own bytes and not after the stored photo.
            EXPECT_EQ(keyOf(readFile(plain.root() + QStringLiteral("/www/photos/") + name)), resizedKey);
        } else {
            EXPECT_EQ(done.PublicUrl, QStringLiteral("http://blog.example/media/") + name);
        }
        const QStringList filesAfter = QDir(received.path()).entryList(QDir::Files);
        // The peer writes a second file with the content type for a picture, so the count is only
        // checked for growth. The FTP case sends a copy too, but to the other server, and this
        // folder must not change.
        EXPECT_EQ(filesAfter.size() > filesBefore.size(), c.sent && c.type != 9);
    }
    // the copy sent is the fitted picture; the stored photo is the one it was
    ASSERT_FALSE(resizedKey.isEmpty());
    EXPECT_NE(resizedKey, originalKey);
    const QImage sent = QImage::fromData(readFile(received.file(resizedKey + QStringLiteral(".jpg"))));
    EXPECT_EQ(std::max(sent.width(), sent.height()), 100);
    TPvQjExecResultRec r;
    // The reduction worked on a copy: the database still holds the original bytes.
    EXPECT_EQ(task->Photo()->GetPhotoImage(photo, r), original);
    EXPECT_EQ(leftoverCopies(), 0);
    EXPECT_TRUE(hub.uploads.isEmpty()) << "blog uploads raise their own event only";
}

// Two photos at three targets must give six completions, including those for a target that takes
// no uploads. The values given with each target are used to tell them apart.
TEST_F(PhotoManager, ABlogUploadReportsEachPictureAtEachTargetWithThatTargetsValues)
{
    pvtest::TempFolder received;
    pvtest::PythonPeer blog(kBlogScript, {received.path()});
    ASSERT_TRUE(blog.started()) << blog.errorText().toStdString();
    addBlogs(blog);
    const QByteArray one(5000, '1');
    const QByteArray two(6000, '2');
    const std::int32_t p1 = storePhoto(one);
    const std::int32_t p2 = storePhoto(two);
    TPvLkPMBlogUploadPhotoRec r;
    r.TaskAction.TaskID = 55; // not kept: the action code is not 1
    r.Photos = {{p1, QStringLiteral("one"), 0}, {p2, QStringLiteral("two"), 0}};
    // The middle target has id 0 and type 0 and takes no uploads. It still needs its entries in
    // the value lists, which are matched by position.
    r.Targets = {{601, QString(), 11}, {0, QString(), 0}, {10022, QString(), 8}};
    r.TargetValues1 = {1, 2, 3};
    r.TargetValues2 = {-1, -2, -3};
    const std::int32_t id = manager->BlogUploadPhoto(r);
    EXPECT_NE(id, 55);
    ASSERT_TRUE(hub.waitFor([&] { return hub.blogUploads.size() >= 6; }));
    QMap<std::pair<std::int32_t, std::int32_t>, TPvLkPMBlogUploadPhotoCompleteRec> byPair;
    for (const auto& c : hub.blogUploads) {
        EXPECT_EQ(c.TaskAction.TaskID, id);
        // Values are given as 1 with -1, 2 with -2 and 3 with -3. A completion that mixed the
        // values of two targets would break this.
        EXPECT_EQ(c.Value2, -c.Value1);
        byPair.insert({c.Value1, c.PhotoId}, c);
    }
    ASSERT_EQ(byPair.size(), 6);
    // These are the first values of the targets, not ids: 1 stands for blog list 601 and 3 for the
    // FTPS folder.
    for (const std::int32_t target : {1, 3})
        for (const auto& [photo, bytes] : {std::pair{p1, one}, std::pair{p2, two}}) {
            SCOPED_TRACE(target);
            const auto c = byPair.value({target, photo});
            EXPECT_TRUE(c.TaskAction.ExecutionStatus.Success) << c.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            EXPECT_EQ(c.Uploaded, 1);
            EXPECT_EQ(c.PhotoText, keyOf(bytes));
        }
    EXPECT_EQ(byPair.value({2, p1}).Uploaded, 0);
    // With nothing uploaded the photo keeps the text it came with, not a key.
    EXPECT_EQ(byPair.value({2, p2}).PhotoText, QStringLiteral("two"));
    EXPECT_EQ(readFile(secure.root() + QLatin1Char('/') + keyOf(two) + QStringLiteral(".jpg")), two);
    EXPECT_EQ(leftoverCopies(), 0);
}

// Changes permissions, adds to and removes from albums, and deletes copies, photos and albums,
// partly with rows that do not exist. Both the completions and the calls seen by the peer are
// compared in full.
TEST_F(PhotoManager, WebCopiesAreChangedAndDeletedThroughTheirServiceEachReportedOnce)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    pointServicesAt(peer);
    addServiceAlbums();
    const std::int32_t p1 = storePhoto(QByteArray(100, '1'));
    const std::int32_t p2 = storePhoto(QByteArray(100, '2'));
    const std::int32_t bare = storePhoto(QByteArray(100, '3')); // no web copy
    // p1 as "w1" and p2 as "bad" (which the service refuses to delete) in album "11"
    for (const auto& [prop, webId, photo] : {std::tuple{20001, "w1", p1}, std::tuple{20002, "bad", p2}}) {
        // The property row holds the service's id of the photo and comes first, because the web
        // photo row refers to it. The web photo ids are 30001 and 30002.
        exec(QStringLiteral("insert into PV_QZJ_PHOTO_SERVICE_PROP (PQZJPSP_ID, PQZJPSP_PHOTO_ID) values (?, ?)"), {prop, QString::fromLatin1(webId)});
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_ID, PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD) "
                            "values (?, ?, 10101, ?, 0)"),
             {prop + 10000, photo, prop});
    }
    // filled under the hub's lock
    struct Hits {
        QList<TPvLkPMPhotoCopyCompleteRec> perms, added, removed;
        QList<TPvLkPMDeleteOnlinePhotoCompleteRec> online;
        QList<TPvLkPMDeleteLocalPhotoCompleteRec> local;
        QList<TPvLkPMDeleteAlbumCompleteRec> albums;
        // Reads all six lists, so it is called with the hub's lock held, inside add or a predicate
        // of waitFor.
        int count() const
        {
            return perms.size() + added.size() + removed.size() + online.size() + local.size() + albums.size();
        }
    } hits;
    const auto keep = [&](auto& list) {
        // Makes a handler for whichever record type the event has. The list is captured as a
        // pointer by value, since the reference parameter is gone once keep returns.
        return [this, to = &list](auto& c) { hub.add([&] { to->append(c); }); };
    };
    manager->SetOnSetPhotoPermsComplete(keep(hits.perms));
    manager->SetOnAddPhotoToAlbumComplete(keep(hits.added));
    manager->SetOnRemovePhotoFromAlbumComplete(keep(hits.removed));
    manager->SetOnDeleteOnlinePhotoComplete(keep(hits.online));
    manager->SetOnDeleteLocalPhotoComplete(keep(hits.local));
    manager->SetOnDeleteAlbumComplete(keep(hits.albums));
    // one request at a time, so that the peer sees them in order
    const auto run = [&](auto&& request, int reports) {
        int before = 0;
        // Takes the number before the request goes out, under the lock, so that a fast completion
        // is not counted as an old one.
        hub.add([&] { before = hits.count(); });
        request();
        ASSERT_TRUE(hub.waitFor([&] { return hits.count() >= before + reports; }));
    };
    run([&] { manager->SetPhotoPerms({{}, {p1, p2}, 1 | 8, 0}); }, 2);
    // This photo has no web copy. One completion is still expected, a success with photo id 0 and
    // result 0.
    run([&] { manager->SetPhotoPerms({{}, {bare}, 1, 0}); }, 1);
    run([&] { manager->AddPhotoToAlbum({{}, {p1, bare}, 10101}); }, 2);
    run([&] { manager->AddPhotoToAlbum({{}, {p1}, 10999}); }, 1);
    run([&] { manager->RemovePhotoFromAlbum({{}, {p1}, 10101}); }, 1);
    run([&] { manager->DeleteOnlinePhoto({{}, {{p2, 10101, 1}, {p1, 10999, 1}}}); }, 2);
    // The flag 1 on p1 also deletes its web copy, which adds a report of its own. One online and
    // two local deletions make the three.
    run([&] { manager->DeleteLocalPhoto({{}, {{p1, 1}, {bare, 0}}}); }, 3);
    run([&] { manager->DeleteAlbum({{}, 10100, 0, 0, QStringLiteral("11")}); }, 1);
    run([&] { manager->DeleteAlbum({{}, 10999, 0, 0, QStringLiteral("11")}); }, 1);
    // The handlers point to hits, a local of this test, and go before it does.
    manager->SetOnSetPhotoPermsComplete({});
    manager->SetOnAddPhotoToAlbumComplete({});
    manager->SetOnRemovePhotoFromAlbumComplete({});
    manager->SetOnDeleteOnlinePhotoComplete({});
    manager->SetOnDeleteLocalPhotoComplete({});
    manager->SetOnDeleteAlbumComplete({});

    std::lock_guard<std::mutex> g(hub.lock);
    ASSERT_EQ(hits.perms.size(), 3);
    EXPECT_EQ(hits.perms[0].Result, 1);
    EXPECT_EQ(hits.perms[1].Result, 1);
    EXPECT_TRUE(hits.perms[2].TaskAction.ExecutionStatus.Success) << "nothing to do is done";
    EXPECT_EQ(std::make_pair(hits.perms[2].PhotoId, hits.perms[2].Result), std::make_pair(0, 0));
    ASSERT_EQ(hits.added.size(), 3);
    EXPECT_EQ(std::make_pair(hits.added[0].PhotoId, hits.added[0].Result), std::make_pair(p1, 1));
    EXPECT_FALSE(hits.added[1].TaskAction.ExecutionStatus.Success) << "no web copy";
    EXPECT_FALSE(hits.added[2].TaskAction.ExecutionStatus.ErrorMessage.isEmpty()) << "no such album";
    ASSERT_EQ(hits.removed.size(), 1);
    EXPECT_EQ(hits.removed[0].Result, 1);
    ASSERT_EQ(hits.online.size(), 3);
    EXPECT_FALSE(hits.online[0].TaskAction.ExecutionStatus.Success) << "the service refused";
    // The peer refuses to delete "bad", and the reason it gives must reach the caller.
    EXPECT_TRUE(hits.online[0].TaskAction.ExecutionStatus.ErrorMessage.contains(QLatin1String("not found")));
    EXPECT_FALSE(hits.online[1].TaskAction.ExecutionStatus.Success) << "no copy in that album";
    // The third online report comes from DeleteLocalPhoto and concerns the copy of p1.
    EXPECT_EQ(std::make_pair(hits.online[2].PhotoId, hits.online[2].Result), std::make_pair(p1, std::uint8_t(1)));
    ASSERT_EQ(hits.local.size(), 2);
    for (const auto& l : hits.local)
        EXPECT_EQ(l.Deleted, 1) << l.PhotoId;
    ASSERT_EQ(hits.albums.size(), 2);
    EXPECT_EQ(hits.albums[0].Result, 1);
    EXPECT_FALSE(hits.albums[1].TaskAction.ExecutionStatus.Success);

    QStringList calls;
    for (const QJsonValue& v : pvtest::peerLog(peer.baseUrl())) {
        const QJsonObject o = v.toObject();
        const QString method = o[QStringLiteral("method")].toString();
        const QJsonObject params = o[QStringLiteral("params")].toObject();
        // The prefix covers both the photo and the photoset methods. A parameter a call does not
        // have leaves an empty place, hence the double spaces in the expected lines.
        if (method.startsWith(QLatin1String("flickr.photo")))
            calls << method + QLatin1Char(' ') + params[QStringLiteral("photo_id")].toString() + QLatin1Char(' ')
                         + params[QStringLiteral("photoset_id")].toString() + QLatin1Char(' ') + params[QStringLiteral("is_family")].toString();
    }
    // Seven calls for all the requests above. Those about a photo without a copy or an album
    // without a row must fail without a call of these kinds.
    EXPECT_EQ(calls, QStringList({QStringLiteral("flickr.photos.setPerms w1  1"), QStringLiteral("flickr.photos.setPerms bad  1"),
                                  QStringLiteral("flickr.photosets.addPhoto w1 11 "), QStringLiteral("flickr.photosets.removePhoto w1 11 "),
                                  QStringLiteral("flickr.photos.delete bad  "), QStringLiteral("flickr.photos.delete w1  "),
                                  QStringLiteral("flickr.photosets.delete  11 ")}));
    EXPECT_TRUE(hub.errors.isEmpty());
}

// One request of six downloads, of which only the first can be saved. Each must report in order,
// and a failure may leave no file behind.
TEST_F(PhotoManager, DownloadedPicturesGetNamesOfTheirOwn)
{
    PictureSite site(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(site.web.started()) << site.web.errorText().toStdString();
    pvtest::TempFolder saved;
    // Creates an ordinary file under this name. A folder below it cannot be made, which the last
    // case depends on.
    const QString blocked = saved.file(QStringLiteral("file"));
    { QFile f(blocked); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    struct Case {
        const char* name;
        QString url;
        QString folder;
        std::uint8_t code; // 255: saved
    };
    // Neither of the two levels exists yet; saving the first picture has to make both.
    const QString here = saved.file(QStringLiteral("new/folder"));
    const QList<Case> cases{{"picture, folder made", site.url(QStringLiteral("photo.jpg")), here, 255},
                            {"empty", site.url(QStringLiteral("empty.jpg")), here, 143},
                            {"not a picture", site.url(QStringLiteral("page.exe")), here, 0},
                            {"missing", site.url(QStringLiteral("none.jpg")), here, 0},
                            {"not a web address", QStringLiteral("file:///etc/passwd"), here, 0},
                            {"folder cannot be made", site.url(QStringLiteral("photo.jpg")), blocked + QStringLiteral("/sub"), 0}};
    TPvLkPMDownloadPhotoRec r;
    for (int i = 0; i < cases.size(); ++i)
        r.Photos << TPvLkPMPhotoInfoRec{i + 1, cases[i].url, cases[i].folder};
    QList<TPvLkPMDownloadPhotoCompleteRec> done; // filled under the hub's lock
    manager->SetOnDownloadPhotoComplete([&](TPvLkPMDownloadPhotoCompleteRec& c) { hub.add([&] { done << c; }); });
    const std::int32_t id = manager->DownloadPhoto(r);
    ASSERT_TRUE(hub.waitFor([&] { return done.size() >= cases.size(); }));
    manager->SetOnDownloadPhotoComplete({});
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& c = done[i];
        EXPECT_EQ(c.TaskAction.TaskID, id);
        EXPECT_EQ(c.PhotoId, i + 1);
        const auto& status = c.TaskAction.ExecutionStatus;
        if (cases[i].code != 255) {
            EXPECT_FALSE(status.Success);
            EXPECT_FALSE(status.ErrorMessage.isEmpty());
            // A code of 0 in the table means that the number is not compared, only that there is a
            // failure with a message.
            if (cases[i].code) {
                EXPECT_EQ(status.ErrorCode, cases[i].code);
            }
            EXPECT_EQ(c.Saved, 0);
            EXPECT_TRUE(c.FileName.isEmpty());
            continue;
        }
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
        EXPECT_EQ(c.Saved, 1);
        EXPECT_EQ(QFileInfo(c.FileName).absolutePath(), here);
        // The address ends in .jpg but the server sends a PNG, so the extension must come from the
        // content.
        EXPECT_TRUE(c.FileName.endsWith(QLatin1String(".png"))) << c.FileName.toStdString();
        // The saved file takes nothing from the name in the address.
        EXPECT_FALSE(QFileInfo(c.FileName).fileName().contains(QLatin1String("photo")));
        EXPECT_EQ(readFile(c.FileName), site.png);
    }
    // One file for the one success; the empty and the unreadable downloads must not stay in the
    // folder.
    EXPECT_EQ(QDir(here).entryList(QDir::Files).size(), 1);
}

TEST_F(PhotoManager, ServerInfoListNamesEveryServedServiceByKind)
{
    struct Case {
        std::uint8_t filter;
        QList<std::int32_t> services;
    };
    // A filter of 0 lists all five services. Otherwise its bits select: 1 << 3 gives service 3,
    // bits 1 and 5 together give services 1 and 5, and bit 0 alone matches none.
    for (const Case& c : {Case{0, {1, 2, 3, 4, 5}}, Case{1 << 3, {3}}, Case{(1 << 1) | (1 << 5), {1, 5}}, Case{1, {}}}) {
        SCOPED_TRACE(c.filter);
        QList<std::int32_t> got;
        for (const auto& s : manager->GetServerInfoList(c.filter)) {
            got << s.ServiceId;
            EXPECT_FALSE(s.Name.isEmpty());
        }
        EXPECT_EQ(got, c.services);
    }
}

// Fetches pictures for a blog post, where a picture downloaded earlier may be taken from the
// database instead. The first two cases ask for the same address and differ only in Reuse.
TEST_F(PhotoManager, BlogPicturesAreDownloadedOrTakenFromEarlierDownloads)
{
    PictureSite site(QStringLiteral("a.jpg"));
    ASSERT_TRUE(site.web.started()) << site.web.errorText().toStdString();
    const QString known = site.url(QStringLiteral("a.jpg"));
    TPvQjExecResultRec stored;
    // An earlier download is found by the hash of its address, not of its content, so the picture
    // is stored under the key of the address.
    const auto earlier = task->Photo()->StorePicture(keyOf(known.toUtf8()), QStringLiteral("png"), "T", site.png, stored);
    ASSERT_GT(earlier, 0) << stored.Message.toStdString();
    pvtest::TempFolder saved;
    struct Case {
        const char* name;
        QString url;
        std::uint8_t reuse;
        std::int32_t existing; // the photo reported instead of a download
        bool savedHere;
        std::uint8_t code;     // 255: done
    };
    const QList<Case> cases{{"downloaded earlier, reused", known, 1, std::int32_t(earlier), false, 255},
                            {"downloaded earlier, fetched again", known, 0, 0, true, 255},
                            {"empty", site.url(QStringLiteral("empty.jpg")), 1, 0, false, 143},
                            {"missing", site.url(QStringLiteral("none.jpg")), 1, 0, false, 0},
                            {"not a web address", QStringLiteral("file:///etc/passwd"), 1, 0, false, 0}};
    QList<TPvLkPMBlogDownloadCompleteRec> done; // filled under the hub's lock
    manager->SetOnBlogDownloadComplete([&](TPvLkPMBlogDownloadCompleteRec& c) { hub.add([&] { done << c; }); });
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        TPvLkPMBlogDownloadRec r;
        r.TaskAction.ActionCode = 4;
        r.TaskAction.TaskID = 900 + i;
        r.Value1 = i;
        r.Flag1 = 1;
        r.Reuse = c.reuse;
        // The requested file name ends in .jpg although the server sends a PNG, which the check of
        // the saved name below relies on.
        r.Pictures = {{c.url, QString(), saved.file(QStringLiteral("picture%1.jpg").arg(i))}};
        EXPECT_EQ(manager->BlogDownload(r), 900 + i);
        ASSERT_TRUE(hub.waitFor([&] { return done.size() > i; }));
        // Held until the end of this round and released before the next wait, which locks the same
        // mutex.
        std::lock_guard<std::mutex> g(hub.lock);
        const auto& d = done[i];
        EXPECT_EQ(d.TaskAction.TaskID, 900 + i);
        EXPECT_EQ(std::make_tuple(d.URL, d.Value1, d.Flag1), std::make_tuple(c.url, i, std::uint8_t(1)));
        EXPECT_EQ(d.ExistingId, c.existing);
        const auto& status = d.TaskAction.ExecutionStatus;
        if (c.code != 255) {
            EXPECT_FALSE(status.Success);
            EXPECT_FALSE(status.ErrorMessage.isEmpty());
            if (c.code) {
                EXPECT_EQ(status.ErrorCode, c.code);
            }
            EXPECT_EQ(d.Done, 0);
            EXPECT_TRUE(d.SavedFile.isEmpty());
            EXPECT_TRUE(d.Hash.isEmpty());
            continue;
        }
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
        EXPECT_EQ(d.Done, 1);
        EXPECT_EQ(d.VerifiedURL, c.url);
        // A reused picture is reported by its photo id alone; no file is written for it.
        if (!c.savedHere) {
            EXPECT_TRUE(d.SavedFile.isEmpty());
            continue;
        }
        EXPECT_EQ(d.SavedFile, saved.file(QStringLiteral("picture%1.png").arg(i))) << "the extension of what came";
        EXPECT_EQ(readFile(d.SavedFile), site.png);
        // The hash describes the bytes that were saved, in the same form as a photo's key.
        EXPECT_EQ(d.Hash, keyOf(readFile(d.SavedFile)));
    }
    manager->SetOnBlogDownloadComplete({});
    // Only the second case writes a file. The reused picture and the three failures add nothing.
    EXPECT_EQ(QDir(saved.path()).entryList(QDir::Files).size(), 1);
}

// Cancels everything on a manager of its own and then sends a request under an id the caller
// chose. The cancel must cover only what was there before, not ids that merely look old.
TEST_F(PhotoManager, ACallersOwnTaskIdStillRunsAfterEverythingWasCancelled)
{
    Hub own;
    pv::IntfPtr<IPvLkPhotoManagerIntf> m = PvPhotoManager::Create();
    own.bind(*m);
    m->ConnectDB(token, QString());
    EXPECT_TRUE(m->CancelTask(0, true));
    TPvLkPMBlogPostUploadPhotoRec r;
    r.TaskAction.ActionCode = 2;
    r.TaskAction.TaskID = 5; // below every id the manager gave out before the cancel
    r.Photos = {{storePhoto(QByteArray(10, 'k')), QStringLiteral("k"), 0}};
    // This target takes no uploads, so the request completes without any server and the test sees
    // only whether it ran.
    r.Target = {0, QString(), 0};
    EXPECT_EQ(m->BlogPostUploadPhoto(r), 5);
    ASSERT_TRUE(own.waitFor([&] { return !own.blogUploads.isEmpty(); }));
    // After the release no thread of the manager is left to add records, so the list can be read
    // without the lock.
    m = nullptr;
    ASSERT_EQ(own.blogUploads.size(), 1);
    EXPECT_TRUE(own.blogUploads[0].TaskAction.ExecutionStatus.Success) << own.blogUploads[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(own.blogUploads[0].PhotoText, QStringLiteral("k"));
}

// Scans three albums in one request and none in a second. Each scan must report once, with an
// entry for every album asked for, even for one that does not exist.
TEST_F(PhotoManager, AnAlbumScanListsEveryAlbumOnceWithItsOwnOutcome)
{
    pvtest::PythonPeer peer(kServiceScript, {kServiceSecret});
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    pointServicesAt(peer);
    addServiceAlbums();
    QList<TPvLkPMGetAlbumPhotoInfoCompleteRec> scans; // filled under the hub's lock
    manager->SetOnGetAlbumPhotoInfoComplete([&](TPvLkPMGetAlbumPhotoInfoCompleteRec& c) { hub.add([&] { scans << c; }); });
    TPvLkPMGetAlbumPhotoInfoRec r;
    // A named album, the account's default album and an id without a row. Only the last may fail,
    // and it must not spoil the other two.
    r.Albums = {{10101, QString(), 5}, {10102, QString(), 4}, {10999, QString(), 5}};
    r.Option1 = 1;
    r.Option2 = 2;
    const std::int32_t first = manager->GetAlbumPhotoInfo(r);
    // The record is used again with no albums. Such a scan has nothing to fetch but still owes its
    // completion.
    r.Albums = {};
    const std::int32_t empty = manager->GetAlbumPhotoInfo(r);
    ASSERT_TRUE(hub.waitFor([&] { return scans.size() >= 2; }));
    manager->SetOnGetAlbumPhotoInfoComplete({});
    std::lock_guard<std::mutex> g(hub.lock);
    ASSERT_EQ(scans.size(), 2) << "one completion per scan";
    // The two scans may end in either order, so they are told apart by the id of the first.
    const auto& scan = scans[0].TaskAction.TaskID == first ? scans[0] : scans[1];
    const auto& none = scans[0].TaskAction.TaskID == first ? scans[1] : scans[0];
    EXPECT_EQ(none.TaskAction.TaskID, empty);
    EXPECT_TRUE(none.Albums.isEmpty());
    EXPECT_EQ(none.Total, 0);
    EXPECT_EQ(std::make_pair(scan.Option1, scan.Option2), std::make_pair(std::uint8_t(1), std::uint8_t(2)));
    ASSERT_EQ(scan.Albums.size(), 3);
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& a = scan.Albums[i];
        EXPECT_EQ(a.LocalAlbumId, (QList<int>{10101, 10102, 10999}[i]));
        EXPECT_EQ(a.PhotoCount, a.Photos.size());
        // Added before the failed album is skipped, so the sum covers all three entries, as the
        // scan's own total does.
        total += a.PhotoCount;
        const auto& status = a.TaskAction.ExecutionStatus;
        if (i == 2) {
            EXPECT_FALSE(status.Success);
            EXPECT_FALSE(status.ErrorMessage.isEmpty());
            continue;
        }
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
        EXPECT_EQ(a.ServiceId, 1);
        EXPECT_EQ(a.WebAlbumId, i == 0 ? QStringLiteral("11") : QStringLiteral("PV_LK_DEFAULT_ALBUM"));
    }
    EXPECT_EQ(scan.Total, total);
    QStringList asked; // the two known albums were listed at the service, the unknown one never
    for (const QJsonValue& v : pvtest::peerLog(peer.baseUrl()))
        if (v.toObject()[QStringLiteral("method")].toString().startsWith(QLatin1String("flickr.photo")))
            asked << v.toObject()[QStringLiteral("method")].toString();
    EXPECT_EQ(asked.size(), 2) << asked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
