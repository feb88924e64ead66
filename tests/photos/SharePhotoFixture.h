#pragma once
// Sharing and backing up photos as the program does it: My Album's data on a real database copy, the
// real task hub on the real service libraries, and peers on 127.0.0.1: a plain FTP server, the photo
// facade's peer (uploads, album lists, photo lists), a picture server for the photos it lists, a
// blog media server, and a silent port that holds a transfer until it is stopped. Message boxes
// are answered and recorded; the main window's messages are recorded.
#include "PhotosFixture.h"

#include "article_library/dmMyArticle.h"
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/SilentPeer.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/framOnlineAlbum.h"
#include "platform/IniFile.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <tuple>

namespace sharetest {

inline const QString kFtpScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/ftp_test_server.py");
inline const QString kServiceScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/flickr_peer.py");
inline const QString kServiceSecret = QStringLiteral("s3cr&t");
inline const QString kPictureScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../photo_service/manager/picture_peer.py");
inline const QString kBlogScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_media_server.py");

// Ids of the stored targets.
enum : int {
    kAccount = 30100, kAlbum = 30101, kDefaultAlbum = 30102, kOtherAccount = 30200, kOtherAlbum = 30201,
    kFTP = 30300, kFTPFolder = 30301, kRefusedFTP = 30310, kRefusedFolder = 30311, kStoppedFTP = 30320, kStoppedFolder = 30321,
    kSilentFTP = 30330, kSilentFolder = 30331,
    kBlogHost = 30400, kBlogAccount = 30401, kBlogList = 30402,
};

// Lets the picture server answer the picture it holds.
// True while a request for a held picture waits at the picture server.
inline bool pictureHeld(const pvtest::PythonPeer& peer)
{
    const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    QByteArray body;
    if (caller)
        caller->Get(peer.baseUrl() + QStringLiteral("/holding"), body);
    return body.trimmed().toInt() > 0;
}

inline void releaseHeldPicture(const pvtest::PythonPeer& peer)
{
    const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    QByteArray body;
    if (caller)
        caller->Get(peer.baseUrl() + QStringLiteral("/release"), body);
}

// One PNG picture of its own shade.
inline QByteArray picture(int shade, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(shade % 256, 80, 160));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

class ShareFixture : public photostest::PhotosModule {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadTaskHubLibraries();
        ftp = new pvtest::FTPTestPeer(false, kFtpScript);
        service = new pvtest::PythonPeer(kServiceScript, {kServiceSecret});
        gallery = new pvtest::TempFolder();
        // the pictures and thumbnails of the photos the facade peer lists (farm 2, server 9)
        QDir(gallery->path()).mkpath(QStringLiteral("farm2/9"));
        int shade = 0;
        for (const char* id : {"10", "11", "21", "41", "hold"})
            for (const char* suffix : {"_sec.jpg", "_sec_t.jpg"})
                pvtest::writeFile(gallery->file(QStringLiteral("farm2/9/%1%2").arg(QLatin1String(id), QLatin1String(suffix))), picture(40 * ++shade));
        pictures = new pvtest::PythonPeer(kPictureScript, {gallery->path()});
        blogFolder = new pvtest::TempFolder();
        blog = new pvtest::PythonPeer(kBlogScript, {blogFolder->path()});
    }
    static void TearDownTestSuite()
    {
        delete blog;
        delete blogFolder;
        delete pictures;
        delete gallery;
        delete service;
        delete ftp;
        blog = nullptr;
        blogFolder = nullptr;
        pictures = nullptr;
        gallery = nullptr;
        service = nullptr;
        ftp = nullptr;
    }

    void SetUp() override
    {
        PhotosModule::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ftp->started()) << ftp->errorText().toStdString();
        for (const pvtest::PythonPeer* p : {service, pictures, blog})
            ASSERT_TRUE(p->started()) << p->errorText().toStdString();
        ASSERT_TRUE(silent.listen());
        // the peers outlive a test: what they took before is not this test's
        for (const QString& folder : {ftp->root(), blogFolder->path()}) {
            QDir d(folder);
            for (const QString& name : d.entryList(QDir::Files))
                d.remove(name);
        }
        articles = std::make_unique<TdmMyArticle>();
        dmMyArticle = articles.get();
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&host);
        hub->SetDatabaseToken(db->DBAuthenticateToken, db->Passkey);
        dmQeTaskManager = hub.get();
        const QString ini = settingsFolder.file(QStringLiteral("photo-services.ini"));
        {
            pv::IniFile f(ini);
            const QString s = QStringLiteral("PhotoServices");
            f.WriteInteger(s, QStringLiteral("FlickrHttps"), 0);
            f.WriteString(s, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
            f.WriteInteger(s, QStringLiteral("FlickrPort"), service->port());
            f.WriteString(s, QStringLiteral("FlickrSecretA"), kServiceSecret);
            f.WriteString(s, QStringLiteral("FlickrImageHost"), pictures->baseUrl() + QStringLiteral("/farm%1"));
        }
        hub->PhotoManager()->SetServiceSettings(ini);
        previousHooks = PhotoHooks();
        PhotoHooks().PostMainWindowMessage = [this](int message, std::int64_t w, std::int64_t l) { posts.append({message, w, l}); };
    }

    void TearDown() override
    {
        uitest::flushDeletes();
        PhotoHooks() = previousHooks;
        dmQeTaskManager = nullptr;
        hub.reset();
        dmMyArticle = nullptr;
        articles.reset();
        PhotosModule::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        db->Execute(sql, params);
        db->Commit();
    }
    QStringList rows(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        for (const QVariantList& row : db->Select(sql, params)) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
        db->Commit();
        return out;
    }

    // A stored photo with its own picture; its id.
    std::int64_t storePhoto(int shade)
    {
        const QByteArray bytes = picture(shade);
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
        TPvQjExecResultRec r;
        const std::int64_t id = db->DBTask()->Photo()->StorePicture(key, QStringLiteral("png"), bytes, bytes, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }

    // The facade peer's account (a stored token) with an album ("11": photos 11 and 21; "13": three
// faulty pictures; "14": photo 41 and one the picture server holds) and its default album
// (photos 10 and 11).
    void addServiceAccount(int id = kAccount, int album = kAlbum, int defaultAlbum = kDefaultAlbum, const QString& name = QStringLiteral("Pics"),
                           const QString& serverAlbum = QStringLiteral("11"))
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                            "PQZJWPA_HOST_ID) values (?, ?, 'TOK', 'u1', 1, 1)"),
             {id, name});
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) values (?, ?, 'Trips', ?)"),
             {album, serverAlbum, id});
        if (defaultAlbum)
            exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                                "values (?, 'PV_LK_DEFAULT_ALBUM', 'PV_LK_DEFAULT_ALBUM', ?)"),
                 {defaultAlbum, id});
    }
    // An FTP account on the port with one folder shown as a web album ("/" of the server).
    void addFTP(int id, int folder, int port, const QString& password, const QString& name)
    {
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                            "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (?, ?, ?, 'user', ?, 'ftp://127.0.0.1', '/', 'http://127.0.0.1:9/')"),
             {id, name, port, password});
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                            "values (?, ?, 'PV_LK_DEFAULT_ALBUM', 'Y', 'Y')"),
             {folder, id});
    }
    void addGoodFTP() { addFTP(kFTP, kFTPFolder, ftp->port(), QStringLiteral("secret"), QStringLiteral("Home FTP")); }
    // A port that was free a moment ago: nothing answers there.
    static int closedPort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        const int port = probe.serverPort();
        probe.close();
        return port;
    }
    // The blog media server's blog (its pictures go to the blog's own storage).
    void addBlog()
    {
        exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                            "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, 'Media host', '127.0.0.1', '/xmlrpc.php', 1, 1, 'NONE')"),
             {kBlogHost});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                            "PQZJBA_USERHASH, PQZJBA_NEW_MEDIA) values (?, 'Diary account', 'writer', ?, ?, 'H1', 'Y')"),
             {kBlogAccount, QStringLiteral("s3cret&<pw>"), kBlogHost});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK, PQZJBL_URL, "
                            "PQZJBL_AS_WEB_ALBUM) values (?, 'Diary', '7', ?, ?, 'http://127.0.0.1:9/', 'Y')"),
             {kBlogList, kBlogAccount, blog->baseUrl() + QStringLiteral("/xmlrpc.php")});
    }
    // After the targets are stored: what the program loads at sign-in.
    void loadTargets()
    {
        album->LoadWebAccountData();
        articles->Load();
        uploads->Refresh();
    }

    // The uploads the facade peer took (their form fields by name).
    static QList<QJsonObject> serviceUploads()
    {
        QList<QJsonObject> out;
        const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
        QByteArray body;
        EXPECT_TRUE(caller && caller->Get(service->baseUrl() + QStringLiteral("/log"), body));
        const QJsonDocument log = QJsonDocument::fromJson(body);
        for (const QJsonValue& v : log.array()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("path")).toString() != QLatin1String("/services/upload/"))
                continue;
            QJsonObject fields;
            for (const QJsonValue& f : o.value(QStringLiteral("fields")).toArray())
                fields.insert(f.toArray().at(0).toString(), f.toArray().at(1));
            out << fields;
        }
        return out;
    }
    // Files the FTP server and the blog took (without the blog's side files).
    static QStringList ftpFiles() { return QDir(ftp->root()).entryList(QDir::Files, QDir::Name); }
    static QStringList blogFiles()
    {
        return QDir(blogFolder->path()).entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    // The web copies stored: "photo|target album" rows.
    QStringList webCopies() { return rows(QStringLiteral("select PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID from PV_QZJ_WEB_PHOTO order by 1, 2")); }

    QList<std::tuple<int, std::int64_t, std::int64_t>> postsOf(int message) const
    {
        QList<std::tuple<int, std::int64_t, std::int64_t>> out;
        for (const auto& p : posts)
            if (std::get<0>(p) == message)
                out << p;
        return out;
    }

    // Ticks the target of that id in a wizard's tree (a click: click toggles the tick).
    static void clickTarget(TframOnlineAlbum* frame, int id)
    {
        const QModelIndex index = frame->IndexOf(id);
        ASSERT_TRUE(index.isValid()) << id;
        const QRect cell = frame->Tree()->visualRect(index);
        QTest::mouseClick(frame->Tree()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    static bool ticked(TframOnlineAlbum* frame, int id)
    {
        TPvLkSelectedAlbumArray albums;
        frame->GetSelectedAlbums(albums);
        return std::any_of(albums.cbegin(), albums.cend(), [&](const TPvLkSelectedAlbumRec& a) { return a.Id == id; });
    }

    static inline pvtest::FTPTestPeer* ftp = nullptr;
    static inline pvtest::PythonPeer* service = nullptr;
    static inline pvtest::TempFolder* gallery = nullptr;
    static inline pvtest::PythonPeer* pictures = nullptr;
    static inline pvtest::TempFolder* blogFolder = nullptr;
    static inline pvtest::PythonPeer* blog = nullptr;

    pvtest::TempFolder settingsFolder;
    pvtest::SilentPeer silent;
    IPvJQeTaskHubHost host;
    std::unique_ptr<TdmMyArticle> articles;
    std::unique_ptr<TdmQeTaskManager> hub;
    TPvJPhotoHooks previousHooks;
    QList<std::tuple<int, std::int64_t, std::int64_t>> posts;
};

} // namespace sharetest
