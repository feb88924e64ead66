// The hub's photo part bound to the real photo library, driven against the photo-service, Google
// sign-in, Picasa, FTP and web peers on 127.0.0.1: every report reaches the main thread (or its
// subscriber, for the direct ones), web albums are stored, verification codes are asked and answered,
// the FTP connection test and the proxy query work through the bound services.
#include "common/SilentPeer.h"
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "core/binder/PvJBinders.h"
#include "core/db/DbTestSupport.h"
#include "platform/IniFile.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pvtest;

namespace {

// Drives a hub with the real libraries behind it and reads the outcome from recorders that take
// the place of the program's windows. The suite starts the peers once; SetUp then signs in to a
// fresh database, hands the hub its hosts, token and jobs, and points the photo services at the
// peers through an ini file. A test starts work through the hub, pumps the main thread with
// waitUntil until the reports have come, and compares them with messages and database rows. The
// last tests build the hub themselves, to see what is left once it is gone.
const QString kFlickrScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/flickr_peer.py");
const QString kFlickrSecret = QStringLiteral("s3cr&t");
const QString kGoogleScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/google_peer.py");
const QString kPicasaScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/picasa_peer.py");
const QString kFtpScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/ftp_test_server.py");
const QString kWebScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/manager/picture_peer.py");

// Pumps the main thread until pred holds (a guard against a hang, not a measure).
template <class Pred>
bool waitUntil(Pred&& pred)
{
    // Reports for the main thread arrive through its event loop, so a plain sleep would hold them
    // back. The condition is tested first, so one that already holds returns without pumping;
    // after 120 seconds the result is false, which callers turn into a failure.
    QDeadlineTimer deadline(120000);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What the hub asked of the program, and on which thread.
struct PhotoRecorderHost : IPvJQeTaskHubHost {
    bool shuttingDown = false;
    QList<std::tuple<int, qintptr, qintptr>> posts;
    QStringList errors;
    bool offMainThread = false;
    bool IsShuttingDown() override { return shuttingDown; }
    void PostMainWindowMessage(int msg, qintptr w, qintptr l) override
    {
        check();
        posts.append({msg, w, l});
    }
    void ShowErrorMessage(const QString& text) override
    {
        check();
        errors << text;
    }
    // The flag latches: one call from another thread sets it for the rest of the test, so a test
    // can check it once at the end.
    void check()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
    int count(int msg) const
    {
        return int(std::count_if(posts.begin(), posts.end(), [msg](const auto& p) { return std::get<0>(p) == msg; }));
    }
};

// Plays the user in front of the verification dialogs. The modal call answers on the spot from
// modalKind and modalText; the queued one stores the reply function in answer, and the test calls
// it when it wants. With queueTaken false the request is turned down, which the hub has to handle
// itself.
struct RecorderPhotoHost : IPvJQeTaskPhotoHost {
    // the modal dialog's reply: answer kind and text
    std::uint8_t modalKind = 1;
    QString modalText = QStringLiteral("answer");
    bool queueTaken = true;
    QList<TPvJQeTaskVerificationCodeInfoRec> modal, queued;
    QList<bool> pictureThere; // the picture existed while it was shown
    std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)> answer;
    bool offMainThread = false;
    int released = 0;

    bool ExecuteVerificationCode(TPvJQeTaskVerificationCodeInfoRec& request) override
    {
        check();
        // Looked at during the call, because the hub removes the picture after the answer and a
        // later look would not tell whether it had been there.
        pictureThere << QFileInfo::exists(request.PictureFile);
        // Recorded before the answer is filled in, so modal holds the request as the hub sent it.
        modal << request;
        request.AnswerKind = modalKind;
        request.Answer = modalText;
        return true;
    }
    bool QueueVerificationCode(const TPvJQeTaskVerificationCodeInfoRec& request,
                               std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)> reply) override
    {
        check();
        pictureThere << QFileInfo::exists(request.PictureFile);
        if (!queueTaken)
            return false;
        queued << request;
        answer = std::move(reply);
        return true;
    }
    void ReleaseVerificationDialog() override { ++released; }
    QString GetWebAlbumName(std::int32_t albumId, std::uint8_t) override { return QStringLiteral("Album %1").arg(albumId); }
    QString GetPhotoTitle(std::int32_t photoId) override { return QStringLiteral("Photo %1").arg(photoId); }
    void check()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
};

// Proxy settings kept in memory; records the protocols it was asked for.
class MemoryProxyStore : public pv::InterfacedObject<IPvJProxySettingsStore> {
public:
    QList<std::uint8_t> asked;
    void GetSettings(std::uint8_t kind, std::uint8_t& mode, TPvLkProxyInfoRec& info, TPvJProxyStoreResultRec& result) override
    {
        asked << kind;
        mode = kind == kProxyHTTP ? 2 : 0;
        info.Host = QStringLiteral("proxy.example");
        info.Port = 3128;
        result = {};
    }
    void SetSettings(std::uint8_t, std::uint8_t, const TPvLkProxyInfoRec&, TPvJProxyStoreResultRec&) override {}
};

class PhotoHub : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadTaskHubLibraries();
        flickr = new PythonPeer(kFlickrScript, {kFlickrSecret});
        google = new PythonPeer(kGoogleScript);
        picasa = new PythonPeer(kPicasaScript);
        ftp = new FTPTestPeer(false, kFtpScript);
        // The web peer serves the FTP server's root folder, so a file uploaded by FTP can be read
        // back over HTTP. The FTP server must therefore exist first, and the teardown deletes in
        // reverse order.
        web = new PythonPeer(kWebScript, {ftp->root()});
    }
    static void TearDownTestSuite()
    {
        delete web;
        delete ftp;
        delete picasa;
        delete google;
        delete flickr;
    }

    void SetUp() override
    {
        for (const PythonPeer* p : {flickr, google, picasa, web})
            ASSERT_TRUE(p->started()) << p->errorText().toStdString();
        ASSERT_TRUE(ftp->started());
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // Hosts and presenter are in place before the token and the jobs, so that what the hub
        // reports while loading reaches the recorders.
        hub.SetHost(&host);
        hub.SetPhotoHost(&photos);
        hub.DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts << a; });
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
        const QString ini = settings.file(QStringLiteral("settings.ini"));
        {
            // The block ends the ini object's life before its path is handed to the photo manager,
            // so the manager is given finished settings. The peers' ports are known at run time
            // alone, which is why the file is written by code.
            pv::IniFile f(ini);
            const QString s = QStringLiteral("PhotoServices");
            f.WriteInteger(s, QStringLiteral("FlickrHttps"), 0);
            f.WriteString(s, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
            f.WriteInteger(s, QStringLiteral("FlickrPort"), flickr->port());
            f.WriteString(s, QStringLiteral("FlickrSecretA"), kFlickrSecret);
            f.WriteString(s, QStringLiteral("GoogleLoginURL"), google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
            f.WriteString(s, QStringLiteral("PicasaHost"), picasa->baseUrl());
        }
        hub.PhotoManager()->SetServiceSettings(ini);
    }

    void exec(const QString& sql, const QVariantList& params = {}) { execOn(file.path(), sql, params); }

    std::int32_t storePhoto(const QByteArray& bytes)
    {
        TPvQjExecResultRec r;
        // The key is the upper-case SHA-1 of the bytes, so pictures need different content to
        // become different photos; a test that stores several fills each with another character.
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
        return std::int32_t(task->Photo()->StorePicture(key, QStringLiteral("jpg"), "T", bytes, r));
    }

    // Photo-service account 10100 (a stored token) with web album "11" (10101).
    void addServiceAccount()
    {
        // Tests use both ids: 10100 as the account that verification requests name, 10101 as the
        // album of the web copies. The name and homepage stored here come back as the target name
        // and address of a queued request.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                            "PQZJWPA_HOST_ID, PQZJWPA_HOMEPAGE) values (10100, 'Pics', 'TOK', 'u1', 1, 1, 'http://pics.example/')"));
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                            "values (10101, '11', 'Album', 10100)"));
    }

    static inline PythonPeer* flickr = nullptr;
    static inline PythonPeer* google = nullptr;
    static inline PythonPeer* picasa = nullptr;
    static inline FTPTestPeer* ftp = nullptr;
    static inline PythonPeer* web = nullptr;

    TempFolder settings;
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    PhotoRecorderHost host;
    RecorderPhotoHost photos;
    QList<TPvQjAlertInfoRec> alerts;
    TaskHubLibraries libs;
    // Declared last and so destroyed first: the recorders and the database task that the hub was
    // given outlive it.
    TdmQeTaskManager hub;
};

TEST_F(PhotoHub, AlbumListsAndUploadsReachTheMainThreadAndEachPhotoSaysWhetherItWentOnline)
{
    // album lists: the product's album is found by its name; a refused list is a failure with its error
    struct List {
        const char* userId;
        std::int32_t service;
        std::uint8_t kind;
        bool productAlbum;
        QStringList albums;
    };
    // The good lists begin with the default entry, ahead of the service's own albums. The second
    // user has an album that the hub recognises as the product's, so HasProductAlbum is set.
    // Service 77 gives no list: it ends with kind 1, an error object and no albums.
    const List lists[] = {{"u1", 1, 0, false, {QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("11"), QStringLiteral("12")}},
                          {"jotara", 1, 0, true, {QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("21")}},
                          {"u1", 77, 1, false, {}}};
    QMap<std::int32_t, TPvLkQeTaskGetAlbumCompleteRec> got;
    bool offMain = false;
    hub.OnGetAlbumsComplete = [&](const TPvLkQeTaskGetAlbumCompleteRec& r) {
        offMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
        got.insert(r.TaskId, r);
    };
    // Answers may come in another order than the requests, so each is matched to its case by task
    // id. Filling this map after each call is in time, because the reports reach the handler while
    // waitUntil pumps events.
    QMap<std::int32_t, const List*> asked;
    for (const List& l : lists) {
        TPvLkPMGetAlbumAndGroupListRec r;
        r.ServiceId = l.service;
        r.UserId = QString::fromLatin1(l.userId);
        r.Authenticate.AuthKind = 1;
        r.Authenticate.Token = QStringLiteral("TOK");
        asked.insert(hub.PhotoManager()->GetAlbumAndGroupList(r), &l);
    }
    ASSERT_TRUE(waitUntil([&] { return got.size() == asked.size(); }));
    EXPECT_FALSE(offMain);
    for (auto it = asked.begin(); it != asked.end(); ++it) {
        const List& l = **it;
        SCOPED_TRACE(l.userId);
        const TPvLkQeTaskGetAlbumCompleteRec& r = got[it.key()];
        EXPECT_EQ(r.Status.Kind, l.kind);
        EXPECT_EQ(bool(r.Status.Error), l.kind == 1);
        EXPECT_EQ(r.HasProductAlbum, l.productAlbum);
        QStringList albums;
        for (const auto& a : r.Albums)
            albums << a.AlbumId;
        EXPECT_EQ(albums, l.albums);
    }
    hub.OnGetAlbumsComplete = nullptr;

    // uploads: the FTP folder takes the photo, a target that is not stored fails
    exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                        "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (10010, 'Plain', ?, 'user', 'secret', 'ftp://127.0.0.1', '/', ?)"),
         {ftp->port(), web->baseUrl()});
    // The upload target is a folder row, not the FTP account itself: 10011 belongs to account
    // 10010 and is its root, and the request below names 10011.
    exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10011, 10010, "
                        "'PV_LK_DEFAULT_ALBUM', 'Y')"));
    const std::int32_t photo = storePhoto(QByteArray(2048, 'p'));
    ASSERT_GT(photo, 0);
    QList<TPvJQeTaskUploadPhotoCompleteInfoRec> uploads;
    hub.OnUploadPhotoComplete = [&](const TPvJQeTaskUploadPhotoCompleteInfoRec& r) { uploads << r; };
    TPvLkPMUploadPhotoRec upload;
    upload.PhotoIds = {photo};
    // One task with two targets gives two reports under the same task id. 10011 is stored and
    // takes the photo; 19999 has no row and must come back as not uploaded without stopping the
    // first.
    upload.Targets = {TPvLkSelectedAlbumRec{10011, QString(), 7}, TPvLkSelectedAlbumRec{19999, QString(), 7}};
    const std::int32_t uploadTask = hub.PhotoManager()->UploadPhoto(upload);
    ASSERT_TRUE(waitUntil([&] { return uploads.size() == 2; }));
    QMap<std::int32_t, bool> uploadedAt;
    for (const auto& u : uploads) {
        EXPECT_EQ(u.TaskId, uploadTask);
        EXPECT_EQ(u.PhotoId, photo);
        EXPECT_FALSE(u.Aborted);
        uploadedAt.insert(u.TargetId, u.Uploaded);
    }
    EXPECT_EQ(uploadedAt, (QMap<std::int32_t, bool>{{10011, true}, {19999, false}}));
    EXPECT_EQ(host.count(MAIN_PHOTOS_CHANGED), 2);
    EXPECT_FALSE(host.offMainThread);
}

TEST_F(PhotoHub, DeletionsEndOnTheMainThreadWithTheirAlertOrErrorBox)
{
    addServiceAccount();
    const std::int32_t kept = storePhoto(QByteArray(100, '1'));
    const std::int32_t refused = storePhoto(QByteArray(100, '2'));
    const std::int32_t bare = storePhoto(QByteArray(100, '3'));
    // "w1" the service deletes, "bad" it refuses to delete
    for (const auto& [prop, webId, p] : {std::tuple{20001, "w1", kept}, std::tuple{20002, "bad", refused}}) {
        // Each web copy takes two rows: the property row holds the id the service knows, and the
        // photo row ties it to the local photo and to album 10101. With prop 20001 the photo row
        // gets id 30001.
        exec(QStringLiteral("insert into PV_QZJ_PHOTO_SERVICE_PROP (PQZJPSP_ID, PQZJPSP_PHOTO_ID) values (?, ?)"), {prop, QString::fromLatin1(webId)});
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_ID, PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD) "
                            "values (?, ?, 10101, ?, 0)"),
             {prop + 10000, p, prop});
    }
    hub.PhotoManager()->DeleteOnlinePhoto({{}, {{kept, 10101, 1}, {refused, 10101, 1}}});
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 2; }));
    QMap<std::int32_t, TPvQjAlertInfoRec> byPhoto;
    for (const auto& a : alerts) {
        EXPECT_EQ(a.Kind, 5);
        // The two deletions may end in either order, so the alerts are looked up by photo id.
        byPhoto.insert(a.PhotoInfo.PhotoId, a);
    }
    ASSERT_EQ(byPhoto.size(), 2);
    EXPECT_TRUE(byPhoto[kept].Status.Succeeded);
    // The names come from the photo host, which builds them from the ids, so a match shows that
    // the hub asked with the right ids.
    EXPECT_EQ(byPhoto[kept].PhotoInfo.PhotoName, QStringLiteral("Photo %1").arg(kept));
    EXPECT_EQ(byPhoto[kept].PhotoInfo.AlbumName, QStringLiteral("Album 10101"));
    EXPECT_EQ(byPhoto[kept].PhotoInfo.AlbumId, 10101);
    EXPECT_FALSE(byPhoto[refused].Status.Succeeded);
    EXPECT_FALSE(byPhoto[refused].Status.ErrorInfo.BriefMessage.isEmpty());
    // only the deleted copy is announced to the main window, with values of its own (no record)
    ASSERT_EQ(host.count(MAIN_ONLINE_PHOTO_DELETED), 1);
    for (const auto& [msg, w, l] : host.posts)
        if (msg == MAIN_ONLINE_PHOTO_DELETED)
            EXPECT_EQ(std::make_pair(w, l), std::make_pair(qintptr(kept), qintptr(10101)));
    // A refused deletion leaves the photos as they were, so just the one that went through counts.
    EXPECT_EQ(host.count(MAIN_PHOTOS_CHANGED), 1);

    // local deletions: a photo without web copies goes; one whose web copy the service refuses stays
    hub.PhotoManager()->DeleteLocalPhoto({{}, {{bare, 0}, {refused, 1}}});
    // One request ends with a message and the other with an error box, so the sum reaches two when
    // both are done. The online deletions above added to neither count.
    ASSERT_TRUE(waitUntil([&] { return host.count(MAIN_LOCAL_PHOTO_DELETED) + host.errors.size() >= 2; }));
    ASSERT_EQ(host.count(MAIN_LOCAL_PHOTO_DELETED), 1);
    for (const auto& [msg, w, l] : host.posts)
        if (msg == MAIN_LOCAL_PHOTO_DELETED)
            EXPECT_EQ(w, qintptr(bare));
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("An error has been occured when deleting photo from server.")});
    EXPECT_FALSE(host.offMainThread) << "the error box opens on the main thread";
    EXPECT_FALSE(photos.offMainThread);
}

TEST_F(PhotoHub, AWebAlbumTheServiceAddedIsStoredOnceForItsAccount)
{
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                        "PQZJWPA_HOST_ID) values (10300, 'Web', 'TOK', 'me', 1, 3)"));
    QList<TPvJQeTaskAddWebAlbumCompleteInfoRec> added;
    hub.OnAddWebAlbumComplete = [&](const TPvJQeTaskAddWebAlbumCompleteInfoRec& r) { added << r; };
    for (int i = 0; i < 2; ++i) {
        TPvLkPMAddAlbumRec r;
        r.Account = 10300;
        // Two titles for what the peer reports as one album: the row must end up as Trip 1.
        // Waiting inside the loop keeps the additions in order, so added[1] is the later one.
        r.Title = QStringLiteral("Trip %1").arg(i);
        hub.PhotoManager()->AddAlbum(r);
        ASSERT_TRUE(waitUntil([&] { return added.size() == i + 1; }));
    }
    for (const auto& a : added) {
        EXPECT_EQ(a.Status.Kind, 0) << (a.Status.Error ? a.Status.Error->GetMessageText().toStdString() : std::string());
        EXPECT_GT(a.Album.Id, 0);
    }
    // the same web album again updates its row
    EXPECT_EQ(added[0].Album.Id, added[1].Album.Id);
    // The whole table is read, so a second row would fail the comparison just as an old name
    // would.
    const QStringList rows = queryRowsOfFile(file.path(), QStringLiteral("select PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID "
                                                                         "from PV_QZJ_WEB_PHOTO_ALBUM"));
    EXPECT_EQ(rows, QStringList{QStringLiteral("%1|%2|Trip 1|10300").arg(added[1].Album.Id).arg(added[1].Album.AlbumId)});

    // the store itself: an account that is not stored gets no album; names as the targets show them
    const auto store = PvQjOnlineStorageOf(task);
    ASSERT_TRUE(store);
    TPvQjExecResultRec r;
    // An unknown account gives id 0 while r.Failed stays false: it is a normal result, not a
    // database error.
    EXPECT_EQ(store->AddWebAlbum(10999, QStringLiteral("x"), QStringLiteral("X"), {}, {}, r), 0);
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    // The stored name is the marker of the default album, and GetWebAlbumName turns it into a
    // display text. An ordinary name such as Trip 1 comes back unchanged, and an unknown id gives
    // an empty string.
    const std::int32_t own = store->AddWebAlbum(10300, QStringLiteral("own"), QStringLiteral("PV_LK_DEFAULT_ALBUM"), {}, {}, r);
    EXPECT_EQ(store->GetWebAlbumName(own, r), QStringLiteral(":: Default ::"));
    EXPECT_EQ(store->GetWebAlbumName(added[1].Album.Id, r), QStringLiteral("Trip 1"));
    EXPECT_TRUE(store->GetWebAlbumName(424242, r).isEmpty());
    QString name, home;
    EXPECT_TRUE(store->GetPhotoServiceAccount(10300, name, home, r));
    EXPECT_EQ(name, QStringLiteral("Web"));
    EXPECT_FALSE(store->GetPhotoServiceAccount(10999, name, home, r));
}

TEST_F(PhotoHub, TheFTPTestWritesReadsAndRemovesItsFileAndNamesWhatFailed)
{
    QDir(ftp->root()).mkpath(QStringLiteral("www"));
    QDir(ftp->root()).mkpath(QStringLiteral("other"));
    struct Case {
        const char* name;
        const char* password;
        const char* folder;
        const char* webPath; // under the web peer, which shows the FTP root
        int kind;            // -1 passed, else OnFTPTestFailed's kind
    };
    // Each row after the first breaks one step. In the last one the file is written to www but the
    // address shows other, so the upload works and reading the file back over the web fails with
    // kind 3.
    const Case cases[] = {{"passes", "secret", "/www", "/www", -1},
                          {"login refused", "wrong", "/www", "/www", 1},
                          {"folder missing", "secret", "/missing", "/missing", 2},
                          {"web address shows another folder", "secret", "/www", "/other", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool passed = false;
        // -2 means that nothing has been reported yet; it lies outside both the failure kinds and
        // the table's -1 for a pass.
        int failedKind = -2;
        QString text;
        // Set anew in each round, because the handlers refer to variables of that round.
        hub.OnFTPTestSucceeded = [&] { passed = true; };
        hub.OnFTPTestFailed = [&](std::uint8_t kind, const QString& t) {
            failedKind = kind;
            text = t;
        };
        TPvFTPHostInfoRec h;
        h.Host = QStringLiteral("ftp://127.0.0.1");
        h.Port = ftp->port();
        h.UserName = QStringLiteral("user");
        h.Password = QString::fromLatin1(c.password);
        h.RemoteFolder = QString::fromLatin1(c.folder);
        h.URL = web->baseUrl() + QString::fromLatin1(c.webPath);
        hub.TestFTPConnection(h);
        ASSERT_TRUE(waitUntil([&] { return passed || failedKind != -2; }));
        EXPECT_EQ(passed, c.kind == -1);
        if (c.kind != -1) {
            EXPECT_EQ(failedKind, c.kind);
            EXPECT_FALSE(text.contains(QString::fromLatin1(c.password))) << "no password in the reason";
        }
        // the test file never stays behind
        for (const char* folder : {"www", "other"})
            EXPECT_TRUE(QDir(ftp->root() + QLatin1Char('/') + QLatin1String(folder)).entryList(QDir::Files).isEmpty());
    }

    // cancelled while the web address is being read: aborted, and the file still goes
    QDir(ftp->root()).mkpath(QStringLiteral("hold"));
    int failedKind = -2;
    // A pass is recorded as -1, so it ends the wait as well and then fails against the expected 8.
    hub.OnFTPTestSucceeded = [&] { failedKind = -1; };
    hub.OnFTPTestFailed = [&](std::uint8_t kind, const QString&) { failedKind = kind; };
    TPvFTPHostInfoRec h;
    h.Host = QStringLiteral("ftp://127.0.0.1");
    h.Port = ftp->port();
    h.UserName = QStringLiteral("user");
    h.Password = QStringLiteral("secret");
    h.RemoteFolder = QStringLiteral("/hold");
    h.URL = web->baseUrl() + QStringLiteral("/hold"); // the web peer holds these requests
    const QDir held(ftp->root() + QStringLiteral("/hold"));
    hub.TestFTPConnection(h);
    // The file in the folder shows that the test has got past its upload, and the web peer keeps
    // the read from ending, so the abort falls in that step.
    ASSERT_TRUE(waitUntil([&] { return !held.entryList(QDir::Files).isEmpty(); }));
    hub.AbortFTPWork();
    ASSERT_TRUE(waitUntil([&] { return failedKind != -2; }));
    EXPECT_EQ(failedKind, 8);
    EXPECT_TRUE(waitUntil([&] { return held.entryList(QDir::Files).isEmpty(); }));
    hub.OnFTPTestSucceeded = nullptr;
    hub.OnFTPTestFailed = nullptr;
}

// A server whose certificate comes from a private authority is refused until the CA-file setting
// names that authority; the listing and the connection test then both trust it.
TEST_F(PhotoHub, AnFTPSServerOfAPrivateAuthorityIsTrustedThroughTheCAFileSetting)
{
    // The suite's FTP server is a plain one; this test needs one with TLS, and a web peer that
    // serves its root.
    FTPTestPeer secure(true, kFtpScript);
    ASSERT_TRUE(secure.started());
    PythonPeer secureWeb(kWebScript, {secure.root()});
    QDir(secure.root()).mkpath(QStringLiteral("www/sub"));
    // The untrusted round comes first on the same hub, so the second round shows that a changed
    // setting reaches connections made later. Both the test and the listing have to change their
    // result with it.
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "system authorities only");
        hub.SetFTPCAFile(trusted ? secure.caFile() : QString());
        int tested = -2; // -1 passed, else the failure kind
        hub.OnFTPTestSucceeded = [&] { tested = -1; };
        hub.OnFTPTestFailed = [&](std::uint8_t kind, const QString&) { tested = kind; };
        TPvFTPHostInfoRec h;
        h.Host = QStringLiteral("ftps://127.0.0.1");
        h.Port = secure.port();
        h.UserName = QStringLiteral("user");
        h.Password = QStringLiteral("secret");
        h.RemoteFolder = QStringLiteral("/www");
        h.URL = secureWeb.baseUrl() + QStringLiteral("/www");
        hub.TestFTPConnection(h);
        ASSERT_TRUE(waitUntil([&] { return tested != -2; }));
        EXPECT_EQ(tested == -1, trusted);

        bool listed = false;
        QStringList folders;
        hub.OnGetFTPDirectoriesComplete = [&](const TPvLkQeTaskGetFTPDirCompeleteRec& c) {
            folders = c.Folders;
            listed = c.Status.Kind == 0;
            // tested doubles as the end mark of the listing: it is set back to -2 below, and 100
            // tells that the listing has reported, with listed holding whether it succeeded.
            tested = 100;
        };
        tested = -2;
        ASSERT_GT(hub.GetFTPDirectories(QStringLiteral("ftps://127.0.0.1"), secure.port(), QStringLiteral("user"), QStringLiteral("secret"),
                                        QStringLiteral("/www"), true),
                  0);
        ASSERT_TRUE(waitUntil([&] { return tested == 100; }));
        EXPECT_EQ(listed, trusted);
        EXPECT_EQ(folders, trusted ? QStringList{QStringLiteral("sub")} : QStringList());
    }
    // The CA file belongs to a server that ends with this test, and the handlers refer to
    // variables of the loop's rounds, which are gone by now, so both are taken off the hub.
    hub.SetFTPCAFile(QString());
    hub.OnFTPTestSucceeded = nullptr;
    hub.OnFTPTestFailed = nullptr;
    hub.OnGetFTPDirectoriesComplete = nullptr;
}

TEST_F(PhotoHub, VerificationCodesAreAskedModalOrQueuedAndAnsweredToTheServiceThatAsked)
{
    // a Google account's album list meets the sign-in's verification code
    QMap<std::int32_t, TPvLkQeTaskGetAlbumCompleteRec> lists;
    hub.OnGetAlbumsComplete = [&](const TPvLkQeTaskGetAlbumCompleteRec& r) { lists.insert(r.TaskId, r); };
    QStringList errors;
    hub.OnVerificationCodeError = [&](const QString& text) { errors << text; };
    int attempt = 0; // a password of its own each time: the sign-in keeps the tokens it got
    // Starts an album list that signs in with a user name and password. The user name picks how
    // the sign-in peer behaves, and the account decides the dialog: 0 asks modally, the stored
    // account goes to the queue.
    const auto list = [&](const QString& user, std::int32_t account) {
        TPvLkPMGetAlbumAndGroupListRec r;
        r.ServiceId = 1;
        r.UserId = QStringLiteral("u1");
        r.AccountId = account;
        r.Authenticate.AuthKind = 2;
        r.Authenticate.UserName = user + QStringLiteral("@example.com");
        r.Authenticate.Password = QStringLiteral("pw-%1").arg(++attempt);
        return hub.PhotoManager()->GetAlbumAndGroupList(r);
    };
    addServiceAccount();

    // without an account: the modal dialog, answered or cancelled
    struct Modal {
        const char* name;
        std::uint8_t kind;
        std::uint8_t listKind;
    };
    // An answered code lets the list end with kind 0; a cancelled one ends it with kind 2, which
    // is apart from the kind 1 of a failed list.
    for (const Modal& m : {Modal{"answered", 1, 0}, Modal{"cancelled", 0, 2}}) {
        SCOPED_TRACE(m.name);
        photos.modalKind = m.kind;
        const int before = photos.modal.size();
        const std::int32_t id = list(QStringLiteral("captcha"), 0);
        ASSERT_TRUE(waitUntil([&] { return lists.contains(id); }));
        ASSERT_EQ(photos.modal.size(), before + 1);
        EXPECT_EQ(photos.modal.last().Stage, 0);
        EXPECT_TRUE(photos.modal.last().PhotoService);
        EXPECT_TRUE(photos.pictureThere.last());
        EXPECT_FALSE(QFileInfo::exists(photos.modal.last().PictureFile)) << "removed after the answer";
        EXPECT_EQ(lists[id].Status.Kind, m.listKind);
    }

    // with the account: the queued dialog, answered later from the main thread
    const std::int32_t queuedId = list(QStringLiteral("captcha"), 10100);
    ASSERT_TRUE(waitUntil([&] { return !photos.queued.isEmpty(); }));
    const TPvJQeTaskVerificationCodeInfoRec asked = photos.queued.last();
    EXPECT_EQ(asked.Stage, 5);
    EXPECT_EQ(asked.TargetName, QStringLiteral("Pics"));
    EXPECT_EQ(asked.TargetAddress, QStringLiteral("http://pics.example/"));
    ASSERT_TRUE(QFileInfo::exists(asked.PictureFile));
    EXPECT_TRUE(asked.PictureFile.endsWith(QLatin1String(".png")));
    const QString folder = QFileInfo(asked.PictureFile).absolutePath();
    EXPECT_EQ(folder, TdmQeTaskManager::VerificationPictureFolder());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The folder is open to its owner alone, so other users of the machine cannot read the
    // pictures.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // the name's date part is one number
    EXPECT_TRUE(QFileInfo(asked.PictureFile).fileName().contains(QRegularExpression(QStringLiteral("^Verify\\d{17}_\\d+\\.png$"))));
    TPvJQeTaskVerificationCodeInfoRec reply = asked;
    reply.Answer = QStringLiteral("answer");
    reply.AnswerKind = 1;
    // The list stays unfinished until this call, which hands the answer to the waiting sign-in.
    // The reply is a copy of the request with just the answer and its kind filled in.
    photos.answer(reply);
    ASSERT_TRUE(waitUntil([&] { return lists.contains(queuedId); }));
    EXPECT_EQ(lists[queuedId].Status.Kind, 0);
    EXPECT_FALSE(QFileInfo::exists(asked.PictureFile));

    // a reply that is no picture, or too large for one, is never shown: answered cancelled and
    // reported without secrets
    for (const char* user : {"textcaptcha", "bigcaptcha"}) {
        SCOPED_TRACE(user);
        const int shown = photos.modal.size() + photos.queued.size();
        errors.clear();
        const std::int32_t id = list(QString::fromLatin1(user), 10100);
        ASSERT_TRUE(waitUntil([&] { return lists.contains(id); }));
        EXPECT_EQ(photos.modal.size() + photos.queued.size(), shown);
        EXPECT_EQ(lists[id].Status.Kind, 2);
        EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid Image Format: VerifyCodeType: 1; BlogId: 10100")});
    }

    // without a queued dialog the request is answered cancelled at once
    photos.queueTaken = false;
    const std::int32_t noDialog = list(QStringLiteral("captcha"), 10100);
    ASSERT_TRUE(waitUntil([&] { return lists.contains(noDialog); }));
    EXPECT_EQ(lists[noDialog].Status.Kind, 2);
    EXPECT_FALSE(photos.offMainThread);
    hub.OnGetAlbumsComplete = nullptr;
    hub.OnVerificationCodeError = nullptr;
}

TEST_F(PhotoHub, SkippedPublishingCodesAndCodesAfterShutdownBeganAreAnsweredCancelledWithoutADialog)
{
    // Has to be a real picture, as the hub cancels requests whose bytes are not one, and the test
    // would then see 0 for another reason.
    const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
    const auto ask = [&](std::uint8_t action) {
        TPvJQeTaskVerifyCodeAsk a;
        a.TaskAction.ActionCode = action;
        a.AccountId = 601;
        a.CodeKind = 2;
        a.Picture = png;
        return hub.VerificationCodeRequired(a);
    };
    TPvQjExecResultRec r;
    task->Options()->SetBoolean(QStringLiteral("POST_COM_SKIPCAPTCHA"), true, r);
    ASSERT_FALSE(r.Failed);
    // publishing ("H") skips; another blog action still asks, in the queue (stage 2)
    EXPECT_EQ(ask('H'), 0);
    EXPECT_TRUE(photos.queued.isEmpty());
    // In this test 0 means that the request ended cancelled without a dialog, and 4 that it now
    // waits in the queue.
    EXPECT_EQ(ask('I'), 4);
    ASSERT_EQ(photos.queued.size(), 1);
    EXPECT_EQ(photos.queued[0].Stage, 2);
    EXPECT_FALSE(photos.queued[0].PhotoService);

    host.shuttingDown = true;
    // Uses the action that was queued a moment ago, as the other one is skipped by the option
    // anyway and would show nothing about shutting down.
    EXPECT_EQ(ask('I'), 0);
    EXPECT_EQ(photos.queued.size(), 1) << "the hub drops the request";
}

TEST_F(PhotoHub, TheProxySetupAsksTheHubsStoreForEachProtocol)
{
    // The typed pointer stays with the test to read asked, while the hub gets an interface pointer
    // to the same object.
    const auto store = pv::makeIntf<MemoryProxyStore>();
    hub.SetProxySettingsStore(pv::IntfPtr<IPvJProxySettingsStore>(store.get()));
    pv::IntfPtr<IPvSystemManager> system;
    BindSystemManager(system);
    ASSERT_TRUE(system);
    const auto apply = [&] {
        pv::IntfPtr<IPvSetupProxy> setup;
        system->GetSetupProxy(setup);
        ASSERT_TRUE(setup);
        setup->ApplyProxySettings(token);
    };
    // The list below is compared whole, so the setup must ask for each protocol once and in that
    // order.
    apply();
    // HTTP, HTTPS and FTP of the setup are the store's three protocols
    EXPECT_EQ(store->asked, (QList<std::uint8_t>{kProxyHTTP, kProxyHTTPS, kProxyFTP}));
}

TEST_F(PhotoHub, AVersionCheckReportsOnTheMainThreadUnlessTheProgramShutsDown)
{
    TempFolder served;
    writeFile(served.file(QStringLiteral("version.txt")),
              "version:\n2.5\nversion_no:\n2.5 build 9\nurl:\nhttps://example.org/get\nnew_msg:\nFaster.\n");
    PythonPeer server(programPath(PV_TEST_SOURCE_DIR "/../system_service/version_server.py"), {served.path()});
    ASSERT_TRUE(server.started()) << server.errorText().toStdString();
    // The global pointer names the fixture's hub during this test and is cleared at the end, as
    // the hub does not outlive the test.
    dmQeTaskManager = &hub;
    QList<TPvLkVersionUpdateResultRec> results;
    hub.OnVersionChecked = [&](const TPvLkVersionUpdateResultRec& r) { results << r; };
    // 2.0 is below the 2.5 that the served file gives after its version label, so the result must
    // say that there is a new version.
    hub.CurrentVersion = 2.0;
    hub.VersionCheckAddress = server.baseUrl() + QStringLiteral("/version.txt");
    hub.CheckForNewVersion(true);
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results[0].Status, 0) << results[0].ErrorMessage.toStdString();
    EXPECT_TRUE(results[0].NewVersion);
    EXPECT_EQ(results[0].DownloadAddress, QStringLiteral("https://example.org/get"));

    // a check that cannot run answers at once; after shut-down began nothing is answered
    hub.VersionCheckAddress.clear();
    // With an empty address the answer is ready at once, so one round of event processing is
    // enough to deliver it. The same call during shut-down must deliver none.
    for (const bool shuttingDown : {false, true}) {
        results.clear();
        host.shuttingDown = shuttingDown;
        hub.CheckForNewVersion(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(results.size(), shuttingDown ? 0 : 1);
    }
    dmQeTaskManager = nullptr;
}

TEST_F(PhotoHub, EachEndOfTheHubsDownloadReachesItsProgressSubscriberOnTheDownloadingThread)
{
    QDir(ftp->root()).mkpath(QStringLiteral("dl"));
    // Placed in the FTP root because the web peer serves that folder: the download of /dl/pic.bin
    // reads this file.
    ASSERT_TRUE(writeFile(ftp->root() + QStringLiteral("/dl/pic.bin"), QByteArray(200000, 'p')));
    const pv::IntfPtr<IPvDownloadFile> download = hub.DownloadFile();
    ASSERT_TRUE(download);
    std::vector<TPvHTTPProgressRec> got;
    std::vector<std::thread::id> on;
    hub.OnHTTPProgress = [&](const TPvHTTPProgressRec& p) {
        // Runs on the worker thread without a lock; the test reads the vectors after the join,
        // which orders the accesses.
        got.push_back(p);
        on.push_back(std::this_thread::get_id());
    };
    struct Case {
        const char* path;
        bool ok;
    };
    TempFolder into;
    for (const Case c : {Case{"/dl/pic.bin", true}, Case{"/dl/none.bin", false}}) {
        SCOPED_TRACE(c.path);
        got.clear();
        on.clear();
        const QString url = web->baseUrl() + QString::fromLatin1(c.path);
        const QString file = into.file(QStringLiteral("pic.bin"));
        TPvLkExecutionStatusRec status;
        bool ok = false;
        std::thread worker([&] { ok = download->DownloadFile(url, file, status); });
        // Read before the join, as a joined thread object no longer has an id.
        const std::thread::id workerId = worker.get_id();
        worker.join();
        EXPECT_EQ(ok, c.ok);
        // A single report for the whole download, whether it succeeded or failed.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(on[0], workerId) << "a direct event";
        EXPECT_EQ(got[0].Action.ExecutionStatus.Success, c.ok);
        EXPECT_EQ(got[0].Action.Description, url);
        EXPECT_EQ(got[0].Action.ExtraText, file);
        if (c.ok)
            EXPECT_EQ(got[0].Percent, 100);
        else
            EXPECT_LT(got[0].Percent, 100);
        EXPECT_EQ(QFileInfo::exists(file), c.ok);
        // Both rounds use the same target name, so the file is removed to let the second round
        // show that a failed download leaves none.
        QFile::remove(file);
    }
    // once the subscriber clears the event, ends reach nobody
    hub.OnHTTPProgress = nullptr;
    TPvLkExecutionStatusRec status;
    got.clear();
    EXPECT_TRUE(download->DownloadFile(web->baseUrl() + QStringLiteral("/dl/pic.bin"), into.file(QStringLiteral("again.bin")), status));
    EXPECT_TRUE(got.empty());
}

// Not on the fixture, whose hub lives until the test is over: here the inner block ends it. The
// recorder, the picture's path and the manager are declared outside the block to be looked at
// afterwards.
TEST(PhotoHubLife, NoPhotoReportReachesAHubThatWentAndItsQueuedPicturesGo)
{
    loadTaskHubLibraries();
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    RecorderPhotoHost photos;
    QString picture;
    pv::IntfPtr<IPvLkPhotoManagerIntf> manager;
    {
        auto hub = std::make_unique<TdmQeTaskManager>();
        hub->SetPhotoHost(&photos);
        hub->SetDatabaseToken(token, QString());
        manager = hub->PhotoManager();
        TPvJQeTaskVerifyCodeAsk a;
        a.AccountId = 601;
        a.Picture = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
        // Left unanswered on purpose, so that the hub goes while the request is still in the
        // queue.
        ASSERT_EQ(hub->VerificationCodeRequired(a), 4);
        picture = photos.queued.last().PictureFile;
        EXPECT_TRUE(QFileInfo::exists(picture));
        hub->OnUploadPhotoComplete = [](const TPvJQeTaskUploadPhotoCompleteInfoRec&) { ADD_FAILURE() << "a report after the hub went"; };
    }
    EXPECT_EQ(photos.released, 1);
    EXPECT_FALSE(QFileInfo::exists(picture)) << "the queued picture goes with the hub";
    // the library lives on, with none of the hub's callbacks left
    EXPECT_FALSE(manager->GetOnUploadPhotoComplete());
}

TEST(PhotoHubLife, ADownloadRunningWhenTheHubGoesEndsAbortedAndReportsToNobody)
{
    loadTaskHubLibraries();
    // a server that takes the connection and never answers: the download stays running
    pvtest::SilentPeer silent;
    ASSERT_TRUE(silent.listen());
    pv::IntfPtr<IPvDownloadFile> download;
    TempFolder into;
    TPvLkExecutionStatusRec status;
    // Starts as true, so the false expected later must come from the download call.
    bool ok = true;
    // Declared outside the block, so that the hub is destroyed while the thread is still inside
    // DownloadFile. The thread fills ok and status, which are read after the join.
    std::thread worker;
    {
        auto hub = std::make_unique<TdmQeTaskManager>();
        download = hub->DownloadFile();
        ASSERT_TRUE(download);
        hub->OnHTTPProgress = [](const TPvHTTPProgressRec&) { ADD_FAILURE() << "a download end after the hub went"; };
        worker = std::thread([&] {
            ok = download->DownloadFile(QStringLiteral("http://127.0.0.1:%1/slow.bin").arg(silent.port),
                                        into.file(QStringLiteral("slow.bin")), status);
        });
        // Without this wait the hub could go before the download has begun, and the test would not
        // meet a running one. A failure here does not leave the test, because destroying the
        // thread object unjoined would end the process.
        EXPECT_TRUE(silent.accepted()) << "the download reached the server";
    }
    // Returns because the hub's end aborts the download; the server itself will not answer.
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(status.ErrorCode, 4) << status.ErrorMessage.toStdString();
    EXPECT_FALSE(QFileInfo::exists(into.file(QStringLiteral("slow.bin"))));
    // the object outlives the hub with no handler of the hub left and stays stopped
    EXPECT_FALSE(download->DownloadFile(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.port), into.file(QStringLiteral("x")), status));
    // The server is still listening, so code 4 comes from the stopped object and not from the
    // network.
    EXPECT_EQ(status.ErrorCode, 4);
}

} // namespace
