// Blog-media uploads of the blog service library against a loopback XML-RPC blog server.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "companion/PvBlogService/BlogTestSupport.h"

#include <QFileInfo>
#include <QTcpServer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

// Uploads small generated files through the media interface of a library loaded at run time and
// checks both the completion events and what the server wrote to disk. Records come from photo(),
// which describes a reachable blog and a real file; tests then alter single fields to provoke
// other outcomes. Most tests attach a Collector before calling UploadMediaFiles, because
// completions arrive through callbacks while the test thread waits. The handlers and waitFor share
// the completion list under one mutex. The wp.uploadFile test gets its list from
// blogtest::uploadMedia instead.
struct Collector {
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkUploadMediaFileCompleteRec> done;
    int progress = 0;

    // Both handlers capture this, so the Collector must still exist whenever the media object
    // calls back.
    void bind(IPvLkBlogMedia& media)
    {
        media.SetOnUploadComplete([this](TPvLkUploadMediaFileCompleteRec& c) {
            std::lock_guard<std::mutex> g(lock);
            done.append(c);
            changed.notify_all();
        });
        media.SetOnUploadProgress([this](TPvLkUploadMediaFileProgressRec&) {
            std::lock_guard<std::mutex> g(lock);
            ++progress;
        });
    }
    // A guard against a hang, not a measure.
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> g(lock);
        // The predicate is tested under the lock before sleeping, so completions that came in
        // before the call count too. It accepts more than count, which is why callers check the
        // exact size afterwards; a timeout returns false.
        return changed.wait_for(g, std::chrono::seconds(120), [&] { return done.size() >= count; });
    }
};

class BlogMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, before any test calls bind(). The folder is set first so that
        // the loads below use it.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
    }

    // A fatal failure here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(peer.started()) << peer.errorText().toStdString(); }

    pv::IntfPtr<IPvLkBlogMedia> bind()
    {
        return pv::bindExport<IPvLkBlogMedia>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogMedia"));
    }

    TPvLkBlogPhotoRec photo(const QString& name, const QByteArray& bytes, std::int32_t id)
    {
        // The defaults describe an upload the server accepts. The password holds &, < and >, which
        // are XML markup, so login works only if they survive the trip through the request.
        TPvLkBlogPhotoRec p;
        p.Blog.BlogText = QStringLiteral("7");
        p.Blog.BlogId = 70;
        p.Blog.ApiUrl = peer.baseUrl() + QStringLiteral("/xmlrpc.php");
        p.Blog.Authentication.UserName = QStringLiteral("writer");
        p.Blog.Authentication.Password = QStringLiteral("s3cret&<pw>");
        p.BlogId = 70;
        p.TempFile = source.file(name);
        // The suffix has no dot: "first.jpg" gives "jpg".
        p.FileExt = QFileInfo(name).suffix();
        p.PhotoId = id;
        p.PhotoHash = QStringLiteral("hash%1").arg(id);
        // EXPECT rather than ASSERT, since the fatal form needs a function returning void.
        EXPECT_TRUE(writeFile(p.TempFile, bytes));
        return p;
    }

    TempFolder source;
    // Must stay declared before peer, whose initializer takes this path. Members are destroyed in
    // reverse order, so the folder also outlasts the server.
    TempFolder store;
    PythonPeer peer{pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_media_server.py"), {store.path()}};
};

TEST_F(BlogMedia, UploadsEachPhotoInOrderAndEchoesTheCallerValues)
{
    auto media = bind();
    ASSERT_TRUE(media);
    Collector events;
    events.bind(*media);

    // 131 is odd, so every run of 256 bytes holds each byte value once, zero included: 0, 131, 6
    // (262 & 0xff) and so on. Lost, shifted or re-encoded data would show up in the comparison.
    QByteArray big(300 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) & 0xff);
    TPvLkUploadMediaFileRec request;
    request.TaskAction.TaskID = 41;
    request.TaskAction.ActionCode = 23;
    request.Value1 = 5;
    request.Value2 = 6;
    // The explicit length 6 keeps the zero byte and the one after it; read as a C string, the data
    // would end after "PNG".
    request.Photos = {photo(QStringLiteral("first.jpg"), big, 1), photo(QStringLiteral("second.png"), QByteArray("\x89PNG\0\1", 6), 2)};
    media->UploadMediaFiles(request);
    ASSERT_TRUE(events.waitFor(2));

    ASSERT_EQ(events.done.size(), 2);
    const char* names[] = {"first.jpg", "second.png"};
    for (int i = 0; i < 2; ++i) {
        const auto& c = events.done[i];
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(c.TaskAction.ExecutionStatus.Success) << c.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(c.TaskAction.TaskID, 41);
        EXPECT_EQ(c.TaskAction.ActionCode, 23);
        EXPECT_EQ(c.Value1, 5);
        EXPECT_EQ(c.Value2, 6);
        // Ids follow the order in the request, so this also proves the order of completion.
        EXPECT_EQ(c.Photo.PhotoId, i + 1);
        EXPECT_EQ(c.Photo.PhotoHash, QStringLiteral("hash%1").arg(i + 1));
        EXPECT_EQ(c.PublicUrl, QStringLiteral("http://blog.example/media/") + QLatin1String(names[i]));
        EXPECT_EQ(c.WebPhotoId, QString::number(i + 1));
    }
    EXPECT_EQ(readFile(store.file(QStringLiteral("first.jpg"))), big);
    EXPECT_EQ(readFile(store.file(QStringLiteral("second.png"))), QByteArray("\x89PNG\0\1", 6));
    // The bytes sent are a plain pattern with no JPEG signature, so this type cannot have come
    // from the content.
    EXPECT_EQ(readFile(store.file(QStringLiteral("first.jpg.type"))), QByteArray("image/jpeg"));
    EXPECT_EQ(readFile(store.file(QStringLiteral("second.png.type"))), QByteArray("image/png"));
}

// wp.uploadFile where the blog offers it, metaWeblog.newMediaObject where it does not.
TEST_F(BlogMedia, UploadsThroughWpUploadFileWhereOffered)
{
    TempFolder wpStore;
    PythonPeer wordPress{pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_media_server.py"), {wpStore.path(), QStringLiteral("wp")}};
    ASSERT_TRUE(wordPress.started()) << wordPress.errorText().toStdString();
    struct Case {
        const char* name;
        QString apiUrl;
        // Refers to the folder of the server under test, so each case looks only where its own
        // server stores files.
        const TempFolder& stored;
        const char* method;
    } cases[] = {
        {"offered", wordPress.baseUrl() + QStringLiteral("/xmlrpc.php"), wpStore, "wp.uploadFile"},
        {"not offered", peer.baseUrl() + QStringLiteral("/xmlrpc.php"), store, "metaWeblog.newMediaObject"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkUploadMediaFileRec request;
        const QString name = QStringLiteral("m%1.png").arg(++id);
        request.Photos = {photo(name, "picture", id)};
        // photo() always points at the fixture's server; this redirects the first case to the
        // other one.
        request.Photos[0].Blog.ApiUrl = c.apiUrl;
        const QList<TPvLkUploadMediaFileCompleteRec> done = blogtest::uploadMedia(request);
        ASSERT_EQ(done.size(), 1);
        EXPECT_TRUE(done[0].TaskAction.ExecutionStatus.Success) << done[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(readFile(c.stored.file(name)), QByteArray("picture"));
        EXPECT_EQ(readFile(c.stored.file(name + QStringLiteral(".method"))), QByteArray(c.method));
    }
}

// Each bad photo fails on its own with a message; the good photo after it still uploads.
TEST_F(BlogMedia, AFailedPhotoCompletesOnceWithItsMessage)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is picked by the system and must be read while the server still listens. Closing it
    // afterwards leaves an address where nothing answers.
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(closed.serverPort());
    closed.close();

    struct Case {
        const char* name;
        std::function<void(TPvLkBlogPhotoRec&)> spoil;
        const char* message; // part of the failure message
    };
    // Each entry spoils one field of a valid record. For the missing file only the path changes:
    // bad.jpg is written, but bad.jpg.gone is requested.
    const Case cases[] = {
        {"refused login", [](TPvLkBlogPhotoRec& p) { p.Blog.Authentication.Password = QStringLiteral("wrong"); },
         "Incorrect username or password."},
        {"unknown blog", [](TPvLkBlogPhotoRec& p) { p.Blog.BlogText = QStringLiteral("8"); }, "Unknown blog."},
        {"missing file", [](TPvLkBlogPhotoRec& p) { p.TempFile += QStringLiteral(".gone"); }, "cannot be read"},
        {"not a web address", [](TPvLkBlogPhotoRec& p) { p.Blog.ApiUrl = QStringLiteral("file:///etc/passwd"); },
         "not an http or https address"},
        {"unreachable server", [&](TPvLkBlogPhotoRec& p) { p.Blog.ApiUrl = unreachable; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object and Collector per case let the counts and indexes start from zero.
        auto media = bind();
        ASSERT_TRUE(media);
        Collector events;
        events.bind(*media);
        TPvLkUploadMediaFileRec request;
        request.Photos = {photo(QStringLiteral("bad.jpg"), "bad", 1), photo(QStringLiteral("good.jpg"), "good", 2)};
        c.spoil(request.Photos[0]);
        media->UploadMediaFiles(request);
        // A failed photo also counts as a completion, so two are due here.
        ASSERT_TRUE(events.waitFor(2));
        ASSERT_EQ(events.done.size(), 2);
        const auto& bad = events.done[0].TaskAction.ExecutionStatus;
        EXPECT_FALSE(bad.Success);
        EXPECT_FALSE(bad.ErrorMessage.isEmpty());
        EXPECT_TRUE(bad.ErrorMessage.contains(QLatin1String(c.message))) << bad.ErrorMessage.toStdString();
        EXPECT_FALSE(bad.ErrorMessage.contains(QLatin1String("s3cret")));
        EXPECT_TRUE(events.done[0].PublicUrl.isEmpty());
        EXPECT_TRUE(events.done[1].TaskAction.ExecutionStatus.Success)
            << events.done[1].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(events.done[1].Photo.PhotoId, 2);
    }
}

// Releasing the object while uploads run: every photo still completes exactly once, nothing hangs.
TEST_F(BlogMedia, ReleaseWhileUploadingCompletesEveryPhotoOnce)
{
    // Declared outside the inner block so that it outlives the media object and can take callbacks
    // made during release.
    Collector events;
    {
        auto media = bind();
        ASSERT_TRUE(media);
        events.bind(*media);
        TPvLkUploadMediaFileRec request;
        for (int i = 1; i <= 6; ++i)
            request.Photos.append(photo(QStringLiteral("p%1.jpg").arg(i), QByteArray(200 * 1024, char(i)), i));
        media->UploadMediaFiles(request);
        // Queues the same six photos again without waiting for the first call, so 12 completions
        // are due. The block then ends and releases the object.
        media->UploadMediaFiles(request);
    }
    std::lock_guard<std::mutex> g(events.lock);
    // There is deliberately no waitFor: all completions must have been delivered by the time the
    // release returns.
    ASSERT_EQ(events.done.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const auto& s = events.done[i].TaskAction.ExecutionStatus;
        // How far the uploads get before the release depends on timing, so success and abort are
        // both accepted; any other error class fails the test.
        EXPECT_TRUE(s.Success || s.ErrorClass == kEPvAbortException) << s.ErrorMessage.toStdString();
    }
}

} // namespace
