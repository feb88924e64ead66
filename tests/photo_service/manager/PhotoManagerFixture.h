/*
 * Sets up the surroundings each photo manager test runs in and collects what the manager reports.
 * The suite loads the service libraries once; then every test signs in to its own database,
 * fetches the exported manager, binds a hub to it, connects it and inserts two FTP accounts with
 * one folder each. A test stores photos, sends requests and waits on the hub, whose one mutex
 * guards the lists that the callbacks fill. Handlers are bound before the manager connects,
 * because a failed connection is reported only as an event, and are cleared at the end, because
 * they point into a hub that dies with the test.
 */
#pragma once
// The exported photo manager driven as the task hub drives it: a database with upload targets,
// loopback FTP, FTPS, photo-service and blog servers, events collected from the library's threads.
// Shared by the manager and import tests.
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "companion/PvInetService/PvFTPClientIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "photo_service/manager/PvLkPhotoManager.h"
#include "photo_service/clients/PhotoPeerLog.h"
#include "photo_service/manager/PvPhotoTempCopy.h"
#include "foundation/PvLinkOpener.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>
#include <QImage>
#include <QDir>
#include <QThread>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <tuple>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

const QString kManagerFtpScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../companion/PvInetService/ftp_test_server.py");
const QString kBlogScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../companion/PvBlogService/blog_media_server.py");
const QString kServiceScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/flickr_peer.py");
const QString kServiceSecret = QStringLiteral("s3cr&t");
const QString kGoogleScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/google_peer.py");

// The hub's side: every event, from whichever thread raised it.
struct Hub {
    // Held by add and waitFor around every change and every predicate. It is not recursive, so
    // code that already holds it must not call either of them.
    std::mutex lock;
    std::condition_variable changed;
    // One record for each photo at each target, in order of arrival across requests: two photos
    // sent to two folders give four.
    QList<TPvLkPMUploadPhotoCompleteRec> uploads;
    QList<TPvLkPMBlogUploadPhotoCompleteRec> blogUploads;
    QList<TPvLkPMGetFTPDirectoriesCompleteRec> folders;
    QList<TPvLkPMPrepareLoginCompleteRec> prepared;
    // Bare results without a task id, so two checks running together can be told apart only as a
    // set.
    QList<bool> verified;
    QList<TPvLkPMLoginCompleteRec> logins;
    QList<TPvLkPMGetAlbumAndGroupListCompleteRec> lists;
    QStringList errors;
    int taskEnds = 0;
    // Counts the general progress event only. Progress of FTP transfers has an event of its own,
    // which reaches onProgress but leaves this number alone.
    int uploadProgress = 0;
    QList<TPvLkPMUploadPhotoProgressRec> progress;
    // Called for both kinds of progress, on the thread that raised the event and outside the lock.
    // A test that sets it to a lambda over its own locals must reset it before they go.
    std::function<void(std::int32_t percent)> onProgress;

    // Each handler captures this hub, so the hub must outlive the manager or the handlers must be
    // cleared first. The records arrive by reference and are copied into the lists, which lets a
    // test read them after the callback has returned.
    void bind(IPvLkPhotoManagerIntf& m)
    {
        m.SetOnUploadPhotoComplete([this](TPvLkPMUploadPhotoCompleteRec& c) { add([&] { uploads.append(c); }); });
        m.SetOnBlogUploadPhotoComplete([this](TPvLkPMBlogUploadPhotoCompleteRec& c) { add([&] { blogUploads.append(c); }); });
        m.SetOnGetFTPDirectoriesComplete([this](TPvLkPMGetFTPDirectoriesCompleteRec& c) { add([&] { folders.append(c); }); });
        m.SetOnError([this](const QString&, const QString& message) { add([&] { errors.append(message); }); });
        m.SetOnVerifyPicasaAccountInfoComplete([this](bool& ok) { add([&] { verified.append(ok); }); });
        m.SetOnPrepareLoginComplete([this](TPvLkPMPrepareLoginCompleteRec& c) { add([&] { prepared.append(c); }); });
        m.SetOnLoginComplete([this](TPvLkPMLoginCompleteRec& c) { add([&] { logins.append(c); }); });
        m.SetOnGetAlbumAndGroupListComplete([this](TPvLkPMGetAlbumAndGroupListCompleteRec& c) { add([&] { lists.append(c); }); });
        m.SetOnTaskEnd([this](TPvLkTaskActionRec&) { add([&] { ++taskEnds; }); });
        m.SetOnUploadPhotoProgress([this](TPvLkPMUploadPhotoProgressRec& p) {
            add([&] {
                ++uploadProgress;
                progress.append(p);
            });
            // Runs after add has let go of the lock, so the hook may use the hub itself without a
            // deadlock.
            if (onProgress)
                onProgress(p.Percent);
        });
        m.SetOnFTPUploadPhotoProgress([this](TPvLkPMFTPUploadPhotoRec&, std::int32_t p) {
            if (onProgress)
                onProgress(p);
        });
    }
    // Runs f under the lock and wakes the waiters, which then test their predicates again. Tests
    // also pass their own lists through here, so that waitFor can watch those under the same lock.
    template <class F>
    void add(F&& f)
    {
        std::lock_guard<std::mutex> g(lock);
        f();
        changed.notify_all();
    }
    // A guard against a hang, not a measure.
    template <class Pred>
    bool waitFor(Pred&& pred)
    {
        // The predicate is called with the lock held and so reads the lists directly. The result
        // is false only when the time ran out with the predicate still false.
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(180), pred);
    }
};

// A loopback web server of a small PNG (under a name of another format), an empty file and a page.
struct PictureSite {
    // Declared before web, which is given its path: members are built in this order and destroyed
    // in reverse, so the folder is there for the server's whole life.
    pvtest::TempFolder folder;
    pvtest::PythonPeer web{pvtest::programPath(PV_TEST_SOURCE_DIR "/picture_peer.py"), {folder.path()}};
    QByteArray png;
    // The caller picks the name and with it the extension, while the content stays PNG. Under a
    // name such as photo.jpg a download has to find the format from the bytes.
    explicit PictureSite(const QString& pictureName)
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        picture.save(&out, "PNG");
        writeFile(folder.file(pictureName), png);
        writeFile(folder.file(QStringLiteral("empty.jpg")), QByteArray());
        writeFile(folder.file(QStringLiteral("page.exe")), "<html>not a picture</html>");
    }
    // The name is appended as it stands, without percent-encoding, so it must already be fit for
    // an address.
    QString url(const QString& name) const { return web.baseUrl() + QLatin1Char('/') + name; }
};

// Account 10010 is the plain server with folder 10011, used as target type 9; account 10020 is the
// FTPS server with its root folder 10022, used as type 8. The tests name these ids directly.
class PhotoManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // the upload copies of this process only, whatever runs beside it
        static QTemporaryDir privateTemp;
        // Qt takes its temporary folder from TMPDIR on Unix, so this is set before the libraries
        // load. The folder object is static and therefore stays until the process ends.
        qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
        LoadServiceLibrary(QStringLiteral("PvPhotoService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        LoadServiceLibrary(QStringLiteral("PvLkPhotoEditorTask"));
    }

    // A failed ASSERT in here skips the test body, but gtest still calls TearDown, which for that
    // reason checks that there is a manager.
    void SetUp() override
    {
        ASSERT_TRUE(plain.started()) << plain.errorText().toStdString();
        ASSERT_TRUE(secure.started()) << secure.errorText().toStdString();
        // Fills the token that ConnectDB hands on to the manager below.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        manager = pv::bindExport<IPvLkPhotoManagerIntf>(QStringLiteral("PvPhotoService"), QStringLiteral("GetPhotoManager"));
        ASSERT_TRUE(manager);
        hub.bind(*manager);
        // The manager needs the authority behind the FTPS peer's certificate before the first
        // upload to account 10020.
        manager->SetFTPCAFile(secure.caFile());
        manager->ConnectDB(token, QString());
        QDir(plain.root()).mkpath(QStringLiteral("www/photos"));
        // Remote path and folder name give the place on the server, here /www/photos. The link
        // column, folder name and file name give the public address in the same way.
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                            "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (10010, 'Plain', ?, 'user', ?, 'ftp://127.0.0.1', '/www', "
                            "'http://pics.example/www')"),
             {plain.port(), password});
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10011, 10010, 'photos', 'N')"));
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                            "PQZJF_REMOTE_PATH, PQZJF_URL_LINK, PQZJF_USE_PASSIVE) values (10020, 'Secure', ?, 'user', 'secret', 'ftps://127.0.0.1', "
                            "'/', 'https://secure.example/', 'Y')"),
             {secure.port()});
        // A root folder stands for the account's own start folder and adds no part to path or
        // address: a file lands directly in the server's root.
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10022, 10020, "
                            "'PV_LK_DEFAULT_ALBUM', 'Y')"));
        // What lies there before the test is subtracted later, so that leftoverCopies counts only
        // what this test adds.
        copiesBefore = QDir(PvPhotoTempCopy::Root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
    }

    // Clears the same handlers that bind sets. Tests that set further ones clear them in their own
    // bodies, since those capture the test's locals.
    void TearDown() override
    {
        if (!manager)
            return;
        // the manager outlives the test's hub
        manager->SetOnUploadPhotoComplete({});
        manager->SetOnBlogUploadPhotoComplete({});
        manager->SetOnUploadPhotoProgress({});
        manager->SetOnFTPUploadPhotoProgress({});
        manager->SetOnGetFTPDirectoriesComplete({});
        manager->SetOnPrepareLoginComplete({});
        manager->SetOnVerifyPicasaAccountInfoComplete({});
        manager->SetOnLoginComplete({});
        manager->SetOnGetAlbumAndGroupListComplete({});
        manager->SetOnError({});
        manager->SetOnTaskEnd({});
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        pvtest::execOn(file.path(), sql, params);
    }

    // The key is the hash of the bytes and the extension is jpg whatever the content, so an
    // upload's file name is known beforehand as key plus .jpg. Equal bytes give equal keys, which
    // is why tests vary the content. A failed store marks the test as failed but does not end it.
    std::int32_t storePhoto(const QByteArray& bytes)
    {
        TPvQjExecResultRec r;
        const auto id = task->Photo()->StorePicture(keyOf(bytes), QStringLiteral("jpg"), "T", bytes, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return static_cast<std::int32_t>(id);
    }

    // The photo's tags, in this order.
    void tagPhoto(std::int32_t photo, const QStringList& tags)
    {
        // The lookup row is written first because the tag row names it. The matching clause
        // updates a tag that is already there, so several photos can share one.
        for (const QString& tag : tags) {
            exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_TAG_LOOKUP (PQZJPTL_NAME) values (?) matching (PQZJPTL_NAME)"), {tag});
            exec(QStringLiteral("insert into PV_QZJ_PHOTO_TAG (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME) values (?, ?)"), {photo, tag});
        }
    }

    // Targets of the account (kind 'W'), FTP account ('F') or blog list ('B') name uploads by title.
    void useTitles(char kind, std::int32_t id)
    {
        TPvQjExecResultRec r;
        task->Options()->SetBoolean(PvPhotoUploadTitle::OptionCode(kind, id), true, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }

    // The value of a form field of each upload the photo service's peer took, in order.
    static QStringList uploadFields(const QJsonArray& log, const QString& name)
    {
        // Each field is a pair of name and value. An upload without the field adds an empty
        // string, so the result has one entry per upload and an absent field shows up in a
        // comparison.
        QStringList values;
        for (const QJsonValue& v : log) {
            if (v.toObject()[QStringLiteral("path")].toString() != QLatin1String("/services/upload/"))
                continue;
            QString value;
            for (const QJsonValue& field : v.toObject()[QStringLiteral("fields")].toArray())
                if (field.toArray().at(0).toString() == name)
                    value = field.toArray().at(1).toString();
            values << value;
        }
        return values;
    }

    // Each pair is a target's id and type. The task record keeps its defaults, and the manager's
    // own id comes back from UploadPhoto.
    static TPvLkPMUploadPhotoRec uploadOf(QList<std::int32_t> photos, QList<std::pair<std::int32_t, std::uint8_t>> targets)
    {
        TPvLkPMUploadPhotoRec r;
        r.PhotoIds = photos;
        for (const auto& [id, type] : targets)
            r.Targets.append(TPvLkSelectedAlbumRec{id, QString(), type});
        return r;
    }

    // Copies still there: an FTP upload's task removes its copy just after reporting the upload,
    // so they are given a moment to go.
    int leftoverCopies() const
    {
        // Looks every 5 ms for at most 10 seconds and stops once nothing is left, so the usual
        // case costs little time. A positive result is the number of copies that stayed.
        const auto count = [this] { return QDir(PvPhotoTempCopy::Root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() - copiesBefore; };
        QDeadlineTimer deadline(10000);
        int left = count();
        while (left > 0 && !deadline.hasExpired()) {
            QThread::msleep(5);
            left = count();
        }
        return left;
    }

    // The photo service's peer as the library's settings name it.
    void pointServicesAt(const pvtest::PythonPeer& peer) { pointServicesAt(peer, *manager); }
    // The same, with Google accounts signing in at the Google peer.
    void pointServicesAt(const pvtest::PythonPeer& peer, const pvtest::PythonPeer& google)
    {
        {
            // The inner scope closes this file before the next overload opens the same one. The
            // login address is written first because that overload ends by handing the settings to
            // the manager.
            pv::IniFile file(settings.file(QStringLiteral("settings.ini")));
            file.WriteString(QStringLiteral("PhotoServices"), QStringLiteral("GoogleLoginURL"), google.baseUrl() + QStringLiteral("/accounts/ClientLogin"));
        }
        pointServicesAt(peer);
    }
    void pointServicesAt(const pvtest::PythonPeer& peer, IPvLkPhotoManagerIntf& m)
    {
        const QString ini = settings.file(QStringLiteral("settings.ini"));
        {
            pv::IniFile file(ini);
            const QString section = QStringLiteral("PhotoServices");
            file.WriteInteger(section, QStringLiteral("FlickrHttps"), 0);
            file.WriteString(section, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
            file.WriteInteger(section, QStringLiteral("FlickrPort"), peer.port());
            // Must equal the secret the peer was started with, as the peer checks the signatures
            // made from it.
            file.WriteString(section, QStringLiteral("FlickrSecretA"), kServiceSecret);
            file.WriteInteger(section, QStringLiteral("BababianHttps"), 0);
            file.WriteString(section, QStringLiteral("BababianHost"), QStringLiteral("127.0.0.1"));
            file.WriteInteger(section, QStringLiteral("BababianPort"), peer.port());
            file.WriteString(section, QStringLiteral("BababianPath"), QStringLiteral("/bababian/xmlrpc"));
        }
        // Comes after the block, so that the file is complete and closed when the manager is
        // pointed to it.
        m.SetServiceSettings(ini);
    }

    // The uploads of the hub by target, in the order they came.
    QMap<std::int32_t, TPvLkPMUploadPhotoCompleteRec> uploadsByTarget()
    {
        // The map is sorted by target and keeps one record for each: a second upload to the same
        // target replaces the first. Use it where each target occurs once.
        std::lock_guard<std::mutex> g(hub.lock);
        QMap<std::int32_t, TPvLkPMUploadPhotoCompleteRec> out;
        for (const auto& u : hub.uploads)
            out.insert(u.TargetId, u);
        return out;
    }

    // The cancelled requests ended aborted, one upload each, and the later one went through.
    void expectAbortedAndLaterDone(const QList<std::int32_t>& cancelled, std::int32_t later)
    {
        // Keyed by task id, so the size check shows that every request has reported. Its ASSERT
        // ends only this helper; the calling test goes on.
        QMap<std::int32_t, TPvLkExecutionStatusRec> byTask;
        for (const auto& u : hub.uploads)
            byTask.insert(u.TaskAction.TaskID, u.TaskAction.ExecutionStatus);
        ASSERT_EQ(byTask.size(), cancelled.size() + 1);
        for (const std::int32_t id : cancelled) {
            EXPECT_FALSE(byTask[id].Success);
            EXPECT_EQ(byTask[id].ErrorCode, 4);
            EXPECT_EQ(byTask[id].ErrorClass, QStringLiteral("EPvAbortException"));
        }
        EXPECT_TRUE(byTask[later].Success) << byTask[later].ErrorMessage.toStdString();
    }

    // Upper-case SHA-1 in hex, 40 characters. It is both the photo's key in the database and the
    // base of its uploaded file name.
    static QString keyOf(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
    }

    // Account 10100 of the photo service (a stored token) with album "11" (10101) and its default album (10102).
    void addServiceAlbums()
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                            "PQZJWPA_HOST_ID) values (10100, 'Pics', 'TOK', 'u1', 1, 1)"));
        // The default album is a row whose album id is the marker instead of an id of the service.
        // The service's own id "11" is what its peer sees for album 10101.
        for (const auto& [id, album] : {std::pair{10101, "11"}, std::pair{10102, "PV_LK_DEFAULT_ALBUM"}})
            exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                                "values (?, ?, 'Album', 10100)"),
                 {id, QString::fromLatin1(album)});
    }

    // Blog lists 601 (account 501, right password), 602 (account 502, wrong password) and 603
    // (account 503, whose blog takes no media), all on the peer.
    void addBlogs(const pvtest::PythonPeer& blog)
    {
        const QString api = blog.baseUrl() + QStringLiteral("/xmlrpc.php");
        struct Account {
            std::int32_t id;
            const char* password;
            const char* media;
            std::int32_t list;
        };
        // The three lists share one address and one list id, so the outcome depends on the account
        // alone: 601 takes pictures, 602 is refused at sign-in and 603 is marked as taking no
        // media.
        for (const Account& a : {Account{501, "s3cret&<pw>", "Y", 601}, Account{502, "wrong", "Y", 602}, Account{503, "s3cret&<pw>", "N", 603}}) {
            exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                                "PQZJBA_NEW_MEDIA, PQZJBA_USERHASH) values (?, ?, 'writer', ?, 0, ?, ?)"),
                 {a.id, QStringLiteral("Blog %1").arg(a.id), QString::fromLatin1(a.password), QString::fromLatin1(a.media),
                  QStringLiteral("H%1").arg(a.id)});
            exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                                "values (?, 'Diary', '7', ?, ?)"),
                 {a.list, a.id, api});
        }
    }

    pvtest::TempFolder settings;
    QString password = QStringLiteral("secret");
    FTPTestPeer plain{false, kManagerFtpScript};
    FTPTestPeer secure{true, kManagerFtpScript};
    TempDatabase file;
    // Declared after file and so released before it. Tests store photos and look up uploaded
    // copies through it, beside the manager.
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvLkPhotoManagerIntf> manager;
    // Destroyed before manager, because members go in reverse order. The handlers must be cleared
    // by then.
    Hub hub;
    int copiesBefore = 0;
};

} // namespace
