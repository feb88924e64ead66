// The hub's photo manager requests with the real photo library, against the photo-service (Flickr),
// albums data (Picasa) and FTP peers on 127.0.0.1: each request reaches the library with the values
// the hub sets and its end comes back through the hub's events.
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "platform/IniFile.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>
#include <mutex>

using namespace pvtest;

namespace photorequests {

// The peers are scripts that live beside the tests of the libraries they serve. Their paths are
// built from this test's source directory, so moving either folder breaks the start of the peers.
const QString kFlickrScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/flickr_peer.py");
// Handed to the Flickr peer when it is started and written to the settings as FlickrSecretA in
// SetUp. Both sides must hold the same value, so change it here and nowhere else.
const QString kFlickrSecret = QStringLiteral("s3cr&t");
const QString kPicasaScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/picasa_peer.py");
const QString kFtpScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/ftp_test_server.py");

// Stands in for the main window: posted messages are kept in the order they arrive instead of
// being delivered. The list has no lock, so posting and reading have to happen on one thread.
struct PostRecorderHost : IPvJQeTaskHubHost {
    QList<std::tuple<int, qintptr, qintptr>> posts;
    void PostMainWindowMessage(int msg, qintptr w, qintptr l) override { posts.append({msg, w, l}); }
    // Gives the first parameter of the posts with this message, in posting order and with
    // duplicates kept. An empty list means that the message was not posted yet, which lets a test
    // wait on it.
    QList<qintptr> wParamsOf(int msg) const
    {
        QList<qintptr> out;
        for (const auto& [m, w, l] : posts)
            if (m == msg)
                out << w;
        return out;
    }
};

// The three peers are started once and shared by the tests, while the database, settings, host and
// hub are new for each test. What a peer has recorded or stored therefore carries over from one
// test to the next, and a test has to compare against the state it found.
class PhotoRequests : public ::testing::Test {
protected:
    // Starting the peers is costly, so it is done once for the suite. Whether they came up is
    // asserted in SetUp, where a failure keeps the test body from running.
    static void SetUpTestSuite()
    {
        loadTaskHubLibraries();
        flickr = new PythonPeer(kFlickrScript, {kFlickrSecret});
        picasa = new PythonPeer(kPicasaScript);
        ftp = new FTPTestPeer(false, kFtpScript);
    }
    static void TearDownTestSuite()
    {
        delete ftp;
        delete picasa;
        delete flickr;
        ftp = nullptr;
        picasa = nullptr;
        flickr = nullptr;
    }

    // The order matters: the sign-in fills the token, the hub gets the token after that, and the
    // jobs are loaded last from the signed-in task. The service settings follow, before a test
    // makes its first request.
    void SetUp() override
    {
        ASSERT_TRUE(flickr->started()) << flickr->errorText().toStdString();
        ASSERT_TRUE(picasa->started()) << picasa->errorText().toStdString();
        ASSERT_TRUE(ftp->started());
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        hub.SetHost(&host);
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
        const QString ini = settings.file(QStringLiteral("settings.ini"));
        {
            // The inner block ends the life of the IniFile before its path goes to the photo
            // manager, so the library does not read the file while the writer still holds it.
            pv::IniFile f(ini);
            const QString s = QStringLiteral("PhotoServices");
            // Flickr is set by scheme, host and port separately, with HTTPS off because the peer
            // is reached over plain HTTP. Picasa takes its whole base URL in one value.
            f.WriteInteger(s, QStringLiteral("FlickrHttps"), 0);
            f.WriteString(s, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
            f.WriteInteger(s, QStringLiteral("FlickrPort"), flickr->port());
            f.WriteString(s, QStringLiteral("FlickrSecretA"), kFlickrSecret);
            f.WriteString(s, QStringLiteral("PicasaHost"), picasa->baseUrl());
        }
        hub.PhotoManager()->SetServiceSettings(ini);
    }

    // Writes to the database file by its path instead of through the signed-in task, which lets a
    // test add account rows after the hub was set up.
    void exec(const QString& sql, const QVariantList& params = {}) { execOn(file.path(), sql, params); }

    std::int32_t storePhoto(const QByteArray& bytes)
    {
        TPvQjExecResultRec r;
        // The key is the SHA-1 of the content in upper-case hex, so equal bytes give an equal key.
        // Tests that need separate photos must pass different bytes, as with 2048 times 'q' and
        // 100 times 'b'.
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
        return std::int32_t(task->Photo()->StorePicture(key, QStringLiteral("jpg"), "T", bytes, r));
    }

    // The album entries the albums data peer was sent.
    static QList<QJsonObject> postedAlbums()
    {
        // Reads the peer's request log over HTTP and keeps the POST requests that carry an entry.
        // If the caller cannot be bound or the request fails, the expectation fails but the method
        // goes on; an empty body then parses to an empty array and the result is an empty list.
        const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
        QByteArray body;
        EXPECT_TRUE(caller && caller->Get(picasa->baseUrl() + QStringLiteral("/log"), body));
        QList<QJsonObject> out;
        for (const QJsonValue& v : QJsonDocument::fromJson(body).array()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("method")).toString() == QLatin1String("POST") && o.contains(QStringLiteral("entry")))
                out << o.value(QStringLiteral("entry")).toObject();
        }
        return out;
    }

    static inline PythonPeer* flickr = nullptr;
    static inline PythonPeer* picasa = nullptr;
    static inline FTPTestPeer* ftp = nullptr;

    // Members are destroyed in reverse order, so the hub, declared last, goes first, while the
    // libraries, the host whose address it holds, the task and the database file still exist. Keep
    // it last.
    TempFolder settings;
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    PostRecorderHost host;
    TaskHubLibraries libs;
    TdmQeTaskManager hub;
};

TEST_F(PhotoRequests, TheServiceListAndTheAlbumListComeFromTheLibrary)
{
    const TPvLkQeTaskPhotoServiceProviderArray services = hub.ListPhotoServices();
    const QList<TPvLkPMServerInfoRec> library = hub.PhotoManager()->GetServerInfoList(0);
    // every photo service the library serves is listed
    ASSERT_EQ(services.size(), 5);
    // Index by index comparison needs equal sizes; the assertion stops the test before the loop
    // could read past the end of the shorter list.
    ASSERT_EQ(services.size(), library.size());
    for (qsizetype i = 0; i < services.size(); ++i) {
        EXPECT_EQ(services[i].ServiceId, library[i].ServiceId);
        EXPECT_EQ(services[i].Name, library[i].Name);
        EXPECT_EQ(services[i].AuthKind, library[i].AuthKind);
    }

    // Keyed by task id, so a completion is matched to its own request. The map has no lock because
    // completions are expected on the main thread, which offMain checks.
    QMap<std::int32_t, TPvLkQeTaskGetAlbumCompleteRec> got;
    bool offMain = false;
    hub.OnGetAlbumsComplete = [&](const TPvLkQeTaskGetAlbumCompleteRec& r) {
        // The flag is only ever raised, so a single completion on another thread is still seen at
        // the end of the test.
        offMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
        got.insert(r.TaskId, r);
    };
    // Service 1 returns the default album followed by the two albums of user u1. Service 77 also
    // gets a valid task id; its failure arrives later, as status kind 1 with no albums.
    struct Case {
        const char* userId;
        std::int32_t service;
        std::uint8_t kind;
        QStringList albums;
    } cases[] = {{"u1", 1, 0, {QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("11"), QStringLiteral("12")}},
                 {"u1", 77, 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        TPvLkPhotoServiceAuthenticateRec auth;
        auth.AuthKind = 1;
        auth.Token = QStringLiteral("TOK");
        const std::int32_t id = hub.GetPhotoAlbumList(c.service, QString::fromLatin1(c.userId), 0, auth);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(pumpUntil([&] { return got.contains(id); }));
        EXPECT_EQ(got[id].Status.Kind, c.kind);
        QStringList albums;
        for (const auto& a : got[id].Albums)
            albums << a.AlbumId;
        EXPECT_EQ(albums, c.albums);
    }
    EXPECT_FALSE(offMain);
    // The hub outlives the test body, and the handler captures locals by reference, so it is
    // removed before they go out of scope.
    hub.OnGetAlbumsComplete = nullptr;
}

TEST_F(PhotoRequests, TheBloggerAlbumIsMadeWithItsNameAndDescriptionAndStored)
{
    // The account both requests add their album to. Its id, 10300, is what the hub is given; token
    // and user come from this row.
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                        "PQZJWPA_HOST_ID) values (10300, 'Web', 'TOK', 'me', 1, 3)"));
    QList<TPvJQeTaskAddWebAlbumCompleteInfoRec> added;
    hub.OnAddWebAlbumComplete = [&](const TPvJQeTaskAddWebAlbumCompleteInfoRec& r) { added << r; };
    // The Blogger request passes just the account, so title and summary must come from the hub
    // itself. The other request passes its own, which must arrive unchanged.
    struct Case {
        const char* name;
        std::function<std::int32_t()> request;
        QString title, summary;
    } cases[] = {
        {"blogger", [&] { return hub.AddBloggerAlbum(10300); }, QStringLiteral("Jotara"), QStringLiteral("Jotara's album for Blogger")},
        {"own", [&] { return hub.AddWebAlbum(10300, QStringLiteral("Trip"), QStringLiteral("Summer")); }, QStringLiteral("Trip"),
         QStringLiteral("Summer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer's log is shared by the suite and by both cases, so the check is for exactly one
        // entry more than before, and the last entry is taken as this case's.
        const qsizetype before = postedAlbums().size();
        // Without this the second case would find the first case's completion, end its wait at
        // once and compare the wrong task id.
        added.clear();
        const std::int32_t id = c.request();
        ASSERT_GT(id, 0);
        ASSERT_TRUE(pumpUntil([&] { return !added.isEmpty(); }));
        EXPECT_EQ(added[0].TaskId, id);
        // The error object may be null, so its text is read only when there is one.
        EXPECT_EQ(added[0].Status.Kind, 0) << (added[0].Status.Error ? added[0].Status.Error->GetMessageText().toStdString() : std::string());
        EXPECT_GT(added[0].Album.Id, 0) << "stored for its account";
        const QList<QJsonObject> posted = postedAlbums();
        ASSERT_EQ(posted.size(), before + 1);
        EXPECT_EQ(posted.last().value(QStringLiteral("title")).toString(), c.title);
        EXPECT_EQ(posted.last().value(QStringLiteral("summary")).toString(), c.summary);
        EXPECT_EQ(posted.last().value(QStringLiteral("gphoto:commentingEnabled")).toString(), QStringLiteral("true"));
    }
    hub.OnAddWebAlbumComplete = nullptr;
}

TEST_F(PhotoRequests, FTPFoldersUploadsAndDeletionsGoThroughTheHub)
{
    // Creates www and photos in one call. A listing of /www then has exactly one folder to report.
    QDir(ftp->root()).mkpath(QStringLiteral("www/photos"));
    // folders: passive and active listings, a refused sign-in fails
    std::mutex lock;
    QMap<std::int32_t, TPvLkQeTaskGetFTPDirCompeleteRec> folders;
    // The same mutex covers the map here, in the wait condition and in the checks. It is not
    // recursive, so the test must not hold it while it waits; the guard in the loop ends with each
    // pass.
    hub.OnGetFTPDirectoriesComplete = [&](const TPvLkQeTaskGetFTPDirCompeleteRec& r) {
        std::lock_guard<std::mutex> g(lock);
        folders.insert(r.TaskId, r);
    };
    struct Case {
        const char* name;
        const char* password;
        bool passive;
        std::uint8_t kind;
    } cases[] = {{"passive", "secret", true, 0}, {"active", "secret", false, 0}, {"refused", "wrong", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t id = hub.GetFTPDirectories(QStringLiteral("127.0.0.1"), ftp->port(), QStringLiteral("user"),
                                                      QString::fromLatin1(c.password), QStringLiteral("/www"), c.passive);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(pumpUntil([&] {
            std::lock_guard<std::mutex> g(lock);
            return folders.contains(id);
        }));
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(folders[id].Status.Kind, c.kind);
        // Folder and list are compared for successful listings; for the refused sign-in the status
        // kind is the whole check.
        if (c.kind == 0) {
            EXPECT_EQ(folders[id].Folder, QStringLiteral("/www"));
            EXPECT_EQ(folders[id].Folders, QStringList{QStringLiteral("photos")});
        }
    }
    hub.OnGetFTPDirectoriesComplete = nullptr;

    // an upload to the FTP folder
    exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                        "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (10010, 'Plain', ?, 'user', 'secret', 'ftp://127.0.0.1', '/', "
                        "'http://127.0.0.1:9/')"),
         {ftp->port()});
    // The folder row belongs to account 10010 and has its own id, 10011. The upload below names
    // the folder's id, not the account's.
    exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10011, 10010, "
                        "'PV_LK_DEFAULT_ALBUM', 'Y')"));
    const std::int32_t photo = storePhoto(QByteArray(2048, 'q'));
    ASSERT_GT(photo, 0);
    QList<TPvJQeTaskUploadPhotoCompleteInfoRec> uploads;
    hub.OnUploadPhotoComplete = [&](const TPvJQeTaskUploadPhotoCompleteInfoRec& r) { uploads << r; };
    TPvLkPMUploadPhotoRec upload;
    upload.PhotoIds = {photo};
    upload.Targets = {TPvLkSelectedAlbumRec{10011, QString(), 7}};
    const std::int32_t uploadTask = hub.UploadPhotos(upload);
    ASSERT_GT(uploadTask, 0);
    ASSERT_TRUE(pumpUntil([&] { return uploads.size() == 1; }));
    EXPECT_EQ(uploads[0].TaskId, uploadTask);
    EXPECT_TRUE(uploads[0].Uploaded);
    hub.OnUploadPhotoComplete = nullptr;

    // a local deletion of a photo without web copies
    const std::int32_t bare = storePhoto(QByteArray(100, 'b'));
    // This end does not come through a hub event: it is a message posted to the host, with the
    // photo's id as its first parameter.
    ASSERT_GT(hub.DeleteLocalPhotos({{bare, 0}}), 0);
    ASSERT_TRUE(pumpUntil([&] { return host.wParamsOf(MAIN_LOCAL_PHOTO_DELETED).contains(bare); }));

    // nothing to cancel: refused
    EXPECT_FALSE(hub.CancelPhotoTask(0));

    // the connection test from the account's values: a refused sign-in is named
    int failedKind = -2;
    // The variable holds -2 while nothing has come, -1 after a success and the reported kind after
    // a failure, so the wait ends either way and an unexpected success shows up as -1 instead of a
    // timeout.
    hub.OnFTPTestSucceeded = [&] { failedKind = -1; };
    hub.OnFTPTestFailed = [&](std::uint8_t kind, const QString&) { failedKind = kind; };
    hub.TestFTPConnection(QStringLiteral("ftp://127.0.0.1"), ftp->port(), QStringLiteral("user"), QStringLiteral("wrong"),
                          QStringLiteral("/www"), QStringLiteral("http://127.0.0.1:9/www"), true);
    ASSERT_TRUE(pumpUntil([&] { return failedKind != -2; }));
    EXPECT_EQ(failedKind, 1);
    hub.OnFTPTestSucceeded = nullptr;
    hub.OnFTPTestFailed = nullptr;
}

TEST_F(PhotoRequests, ABackupReportsEachAccountsBeginAndEndAndItsOwnEnd)
{
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                        "PQZJWPA_HOST_ID) values (10100, 'Pics', 'TOK', 'u1', 1, 1)"));
    std::mutex lock;
    QStringList lines;
    // Every handler writes through this helper, so the lines of the three events end up in one
    // list under one lock and their relative order can be compared.
    const auto add = [&](const QString& line) {
        std::lock_guard<std::mutex> g(lock);
        lines << line;
    };
    hub.OnBackupAccountBegin = [&](std::int32_t account, std::int32_t value) { add(QStringLiteral("begin %1 %2").arg(account).arg(value)); };
    hub.OnBackupAccountEnd = [&](std::int32_t, std::int32_t queued) { add(QStringLiteral("end %1").arg(queued)); };
    hub.OnBackupPhotosEnd = [&](std::int32_t, std::int32_t) { add(QStringLiteral("done")); };
    // The same account is given twice, with nothing selected. The entries are not merged: each
    // gets its own begin and end with 0 queued, and the backup as a whole ends once.
    ASSERT_GT(hub.BackupPhotos({{10100, {}, {}}, {10100, {}, {}}}, 1), 0);
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard<std::mutex> g(lock);
        return lines.contains(QStringLiteral("done"));
    }));
    std::lock_guard<std::mutex> g(lock);
    // Compares the complete sequence, so a missing, repeated or misplaced event fails, as does an
    // end reported before the second account is done.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("begin 10100 0"), QStringLiteral("end 0"), QStringLiteral("begin 10100 0"),
                                  QStringLiteral("end 0"), QStringLiteral("done")}));
}

} // namespace photorequests
