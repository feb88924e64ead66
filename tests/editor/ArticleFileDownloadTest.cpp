// Web-picture downloads of articles against a loopback picture server, delivered on the main thread.
#include "ArticlePictureFixture.h"
#include "editor/PvQjArticleFileDownload.h"
#include "editor/PvQjArticlePhoto.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <thread>
#include "common/ProgramPath.h"

using namespace edtest;

namespace edtest {
QByteArray HugeDeclaredPng();
}

namespace {

const QString kScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/picture_test_server.py");

// One record for each call of the download handler. The thread is noted during the call, since it
// can no longer be found out when the test looks at the record.
struct Delivery {
    bool success = false;
    std::int32_t owner = 0;
    QString message;
    QString file;
    QString url;
    bool onMainThread = false;
};

// Each test has its own database, folder, server and downloader. The downloader is declared after
// the server and the files, so it is destroyed before them and its threads end while both are
// still there.
class ArticleFileDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadPictureLibraries(); }
    void SetUp() override
    {
        WritePicture(files.file(QStringLiteral("a.png")), 60, 40, "PNG");
        WritePicture(files.file(QStringLiteral("b.jpg")), 300, 150, "JPEG");
        // A PNG under a .jpg name is expected to be stored, while the HTML text under a .jpg name
        // is not: the content decides, not the file name.
        WritePicture(files.file(QStringLiteral("png-named.jpg")), 20, 20, "PNG");
        pvtest::writeFile(files.file(QStringLiteral("page.jpg")), "<html><body>not here</body></html>");
        server = std::make_unique<pvtest::PythonPeer>(kScript, QStringList{files.path()});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        download = pv::makeIntf<TPvQjArticleFileDownload>(db.task);
        download->SetOnDownloaded([this](bool ok, std::int32_t owner, const QString& message, const QString& file, const QString& url) {
            delivered.append({ok, owner, message, file, url, QThread::currentThread() == qApp->thread()});
        });
    }
    QString url(const QString& path) const { return server->baseUrl() + path; }

    DBSession db;
    pvtest::TempFolder files;
    std::unique_ptr<pvtest::PythonPeer> server;
    pv::IntfPtr<TPvQjArticleFileDownload> download;
    QList<Delivery> delivered;
};

// What the article manager does with a finished download: store it, or fall back to "failed".
TEST_F(ArticleFileDownload, EveryDownloadIsDeliveredOnTheMainThreadAndOnlyPicturesAreStored)
{
    // Bodies are limited to 524288 bytes. A body without an end would otherwise keep its transfer
    // going and the wait below would not finish.
    download->Manager()->SetMaxBodySize(512 * 1024);
    // The default timeouts: no answer here depends on how fast a loaded machine serves it.
    auto photo = pv::makeIntf<TPvQjArticlePhoto>(db.task);
    struct Case {
        const char* path;
        bool stored;
    };
    const Case cases[] = {
        {"/files/a.png", true},          {"/files/b.jpg", true},       {"/files/png-named.jpg", true},
        {"/files/page.jpg", false},      {"/status/404", false},       {"/endless", false},
        {"/huge.png", false},            {"/redirect?to=file:///etc/hostname", false},
    };
    // All transfers start before any event runs and may finish in any order. The results are
    // therefore matched by address further down, not by position.
    for (const Case& c : cases)
        download->Download(url(QString::fromLatin1(c.path)), 7);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered.size() == static_cast<int>(std::size(cases)); }));
    EXPECT_EQ(download->PendingCount(), 0);
    for (const Case& c : cases) {
        const QString address = url(QString::fromLatin1(c.path));
        SCOPED_TRACE(c.path);
        auto it = std::find_if(delivered.begin(), delivered.end(), [&](const Delivery& d) { return d.url == address; });
        ASSERT_NE(it, delivered.end());
        EXPECT_TRUE(it->onMainThread);
        EXPECT_EQ(it->owner, 7);
        QString file = it->file;
        // A finished transfer is not enough: the store must accept the file too, and it is asked
        // only after a success. It gets a copy of the name, so the record still tells where the
        // download was when the test checks that a refused file is gone.
        const bool stored = it->success && photo->StoreWebPicture(address, file);
        EXPECT_EQ(stored, c.stored) << it->message.toStdString();
        TPvQjExecResultRec r;
        EXPECT_EQ(db.task->Photo()->FindPhotoByKey(PvQjWebPictureKey(address), r) != 0, c.stored);
        if (!c.stored && !it->file.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(it->file)) << "a refused download stays behind";
        if (c.stored) {
            // Later the picture comes from the download, or from the store once that is gone.
            QString again;
            EXPECT_TRUE(download->GetPictureFile(address, again));
            // With the downloaded file deleted, the next call can only succeed by taking the
            // picture from the store.
            QFile::remove(again);
            QString fromStore;
            EXPECT_TRUE(download->GetPictureFile(address, fromStore));
            EXPECT_TRUE(QFileInfo::exists(fromStore));
        }
    }
}

// A server that stops sending: the read timeout ends the transfer. The server never answers, so the
// outcome is the same however slowly the machine runs.
TEST_F(ArticleFileDownload, AStalledTransferEndsAtTheReadTimeout)
{
    // The second value, 300, is the read timeout. It is far shorter than the delay asked of the
    // server, so the transfer cannot end in any other way first.
    download->Manager()->SetTimeouts(30000, 300);
    const QString address = url(QStringLiteral("/slow/a.png?delay=3600"));
    download->Download(address, 7);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered[0].url, address);
    EXPECT_FALSE(delivered[0].success);
    EXPECT_TRUE(delivered[0].file.isEmpty());
    EXPECT_EQ(download->PendingCount(), 0);
    QString file;
    EXPECT_FALSE(download->GetPictureFile(address, file));
}

TEST_F(ArticleFileDownload, CancelledOwnerHearsNothingAndOthersGoOn)
{
    // The same address is requested twice for one owner, so cancelling must remove every download
    // of that owner and not just the first one found.
    download->Download(url(QStringLiteral("/slow/a.png?delay=0.5")), 1);
    download->Download(url(QStringLiteral("/slow/a.png?delay=0.5")), 1);
    download->Download(url(QStringLiteral("/files/a.png")), 2);
    download->CancelDownloads(1);
    // Waits for the pending count and not for deliveries, because cancelled downloads never show
    // up in the list.
    ASSERT_TRUE(ProcessEventsUntil([&] { return download->PendingCount() == 0; }));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].owner, 2);
    EXPECT_TRUE(delivered[0].success);

    // A download that finished on its thread but is not yet delivered is cancelled too.
    const QString late = url(QStringLiteral("/files/a.png?late=1"));
    // The extra query text makes this a new address, so the file fetched earlier for a.png cannot
    // answer for it.
    download->Download(late, 3);
    QString file;
    QDeadlineTimer guard(60000);
    // Asks the manager directly, which works without the event loop. Since delivery needs that
    // loop, the download stays finished but undelivered until it is cancelled. If the guard runs
    // out, the file name stays empty and the ASSERT below ends the test.
    while (!download->Manager()->GetDownloadedFile(late, file) && !guard.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // no events run meanwhile
    ASSERT_FALSE(file.isEmpty());
    download->CancelDownloads(3);
    ASSERT_TRUE(ProcessEventsUntil([&] { return download->PendingCount() == 0; }));
    EXPECT_EQ(delivered.size(), 1);
}

TEST_F(ArticleFileDownload, PreparationRunsOffTheMainThreadAndCanRefuse)
{
    // Atomic because the handler can run on several download threads at the same time.
    std::atomic<int> offMain{0};
    download->SetOnPrepareDownload([&](const QString& address, QString& file, QString& message) {
        offMain += QThread::currentThread() != qApp->thread() ? 1 : 0;
        if (address.endsWith(QLatin1String("page.jpg"))) {
            QFile::remove(file);
            message = QStringLiteral("no picture");
            return false;
        }
        // The file name is passed by reference, and the delivery carries the changed name. A
        // handler that moves or converts a file can report its new place this way.
        file += QStringLiteral(".kept");
        return true;
    });
    download->Download(url(QStringLiteral("/files/a.png")), 1);
    download->Download(url(QStringLiteral("/files/page.jpg")), 1);
    download->Download(url(QStringLiteral("/status/404")), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered.size() == 3; }));
    EXPECT_EQ(offMain.load(), 2); // failed transfers are not prepared
    for (const Delivery& d : delivered) {
        SCOPED_TRACE(d.url.toStdString());
        EXPECT_EQ(d.success, d.url.endsWith(QLatin1String("a.png")));
        if (d.success)
            EXPECT_TRUE(d.file.endsWith(QLatin1String(".kept")));
        if (d.url.endsWith(QLatin1String("page.jpg")))
            EXPECT_EQ(d.message, QStringLiteral("no picture"));
    }
}

TEST_F(ArticleFileDownload, WithoutAHandlerTheTaskInfoIsStillRemoved)
{
    // With no handler set, a finished or failed download still has to leave the pending list, or
    // the count would never reach 0.
    download->SetOnDownloaded(nullptr);
    download->Download(url(QStringLiteral("/files/a.png")), 4);
    download->Download(url(QStringLiteral("/status/404")), 4);
    EXPECT_TRUE(ProcessEventsUntil([&] { return download->PendingCount() == 0; }));
}

// A manager that finishes every task on another thread before AddTask returns: the completion
// always comes before the caller could store an id it only learns from AddTask.
class InstantManager final : public pv::InterfacedObject<IPvQjDownloadManager> {
public:
    bool GetDownloadedFile(const QString&, QString&) override { return false; }
    std::int32_t AddTask(const TPvQjDownloadRequestRec& request) override
    {
        // Uses the id the caller reserved and makes up one only if there is none. Both ways share
        // one counter, so the ids do not collide.
        const std::int32_t id = request.TaskId > 0 ? request.TaskId : ++m_next;
        TPvQjDownloadCompleteRec c;
        c.Action.TaskID = id;
        c.URL = request.URL;
        c.FileName = QStringLiteral("/nonexistent/") + QString::number(id);
        // The join makes sure that the completion has run to its end before AddTask returns, which
        // turns a rare race into the normal case.
        std::thread([&] { request.OnComplete(c); }).join();
        return id;
    }
    std::int32_t ReserveTaskId() override { return ++m_next; }
    QString GetDownloadFolder() override { return {}; }
    bool CancelTask(std::int32_t) override { return false; }
    void StopAll() override {}
    void SetMaxBodySize(std::int64_t) override {}
    void SetTimeouts(int, int) override {}

private:
    std::int32_t m_next = 0;
};

TEST_F(ArticleFileDownload, ACompletionBeforeAddTaskReturnsIsNotLost)
{
    auto instant = pv::makeIntf<TPvQjArticleFileDownload>(db.task, pv::IntfPtr<IPvQjDownloadManager>(pv::makeIntf<InstantManager>().get()));
    int count = 0;
    // Every download has owner 1, so the sum equals the number of deliveries: a lost completion
    // leaves it below 20.
    instant->SetOnDownloaded([&](bool, std::int32_t owner, const QString&, const QString&, const QString&) { count += owner; });
    for (int i = 0; i < 20; ++i)
        instant->Download(QStringLiteral("http://example.invalid/%1.png").arg(i), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return count == 20; }));
    EXPECT_EQ(instant->PendingCount(), 0);
}

TEST_F(ArticleFileDownload, DestroyedWithTransfersInFlightDeliversNothingMore)
{
    for (int i = 0; i < 6; ++i)
        download->Download(url(QStringLiteral("/slow/a.png?delay=20&n=%1").arg(i)), 5);
    download->Download(url(QStringLiteral("/files/a.png")), 5);
    // Read now, because the manager that knows the folder goes away together with the downloader.
    const QString folder = download->Manager()->GetDownloadFolder();
    // The quick one may have finished on its thread, but it is not delivered before events run.
    download = nullptr; // joins the download threads
    // Gives deliveries that were already queued a chance to arrive. They must be dropped, since
    // their receiver no longer exists.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_FALSE(QDir(folder).exists());
}

} // namespace
