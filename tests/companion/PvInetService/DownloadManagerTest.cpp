// The download manager against a loopback picture server.
#include "InetServiceFixture.h"
#include "common/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

namespace {

const QString kScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/picture_test_server.py");

// Completions as they arrive, from any thread.
struct Completions {
    std::mutex lock;
    std::condition_variable arrived;
    QList<TPvQjDownloadCompleteRec> list;

    TPvQjDownloadCompleteEvent handler()
    {
        return [this](const TPvQjDownloadCompleteRec& c) {
            std::lock_guard<std::mutex> g(lock);
            list.append(c);
            arrived.notify_all();
        };
    }
    // A guard against a hang, not a measure: the transfers end long before it.
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> g(lock);
        return arrived.wait_for(g, std::chrono::seconds(60), [&] { return list.size() >= count; });
    }
    TPvQjDownloadCompleteRec of(std::int32_t id)
    {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& c : list)
            if (c.Action.TaskID == id)
                return c;
        return {};
    }
    int countOf(std::int32_t id)
    {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (const auto& c : list)
            n += c.Action.TaskID == id ? 1 : 0;
        return n;
    }
};

class DownloadManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage png(40, 30, QImage::Format_RGB32);
        png.fill(Qt::green);
        ASSERT_TRUE(png.save(files.file(QStringLiteral("a.png")), "PNG"));
        ASSERT_TRUE(png.save(files.file(QStringLiteral("b.jpg")), "JPEG"));
        ASSERT_TRUE(png.save(files.file(QStringLiteral("png-named.jpg")), "PNG"));
        ASSERT_TRUE(pvtest::writeFile(files.file(QStringLiteral("page.jpg")), "<html><body>not a picture</body></html>"));
        server = std::make_unique<pvtest::PythonPeer>(kScript, QStringList{files.path()});
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        manager = pvtest::bindInetExport<IPvQjDownloadManager>("GetDownloadManager");
        ASSERT_TRUE(manager);
    }
    QString url(const QString& path) const { return server->baseUrl() + path; }
    std::int32_t add(const QString& address)
    {
        TPvQjDownloadRequestRec r;
        r.URL = address;
        r.OnComplete = done.handler();
        return manager->AddTask(r);
    }
    QStringList folderFiles() { return QDir(manager->GetDownloadFolder()).entryList(QDir::Files); }

    pvtest::TempFolder files;
    std::unique_ptr<pvtest::PythonPeer> server;
    pv::IntfPtr<IPvQjDownloadManager> manager;
    Completions done;
};

QString keyOf(const QString& address)
{
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

TEST_F(DownloadManager, FilesAreNamedByUsAndBadTransfersLeaveNothing)
{
    manager->SetMaxBodySize(1024 * 1024);
    manager->SetTimeouts(5000, 400);
    struct Case {
        const char* path;
        bool ok;
        const char* ext;      // of the file when ok
        const char* message;  // part of the message when not
    };
    const Case cases[] = {
        {"/files/a.png", true, "png", ""},
        {"/files/b.jpg", true, "jpg", ""},
        {"/files/png-named.jpg", true, "png", ""},   // the content decides, not the address
        {"/files/page.jpg", true, "dat", ""},        // no picture: the caller judges it
        {"/huge.png", true, "png", ""},
        {"/status/404", false, "", "404"},
        {"/redirect?to=ftp://127.0.0.1/a.png", false, "", ""},
        {"/redirect?to=file:///etc/hostname", false, "", ""},
        {"/endless", false, "", "larger than 1048576 bytes"},
        {"/slow/a.png?delay=5", false, "", "time"},
    };
    QMap<std::int32_t, Case> byId;
    for (const Case& c : cases)
        byId.insert(add(url(QString::fromLatin1(c.path))), c);
    const std::int32_t scheme = add(QStringLiteral("file:///etc/hostname"));
    ASSERT_TRUE(done.waitFor(static_cast<int>(std::size(cases)) + 1));

    for (auto it = byId.begin(); it != byId.end(); ++it) {
        const Case& c = it.value();
        SCOPED_TRACE(c.path);
        const TPvQjDownloadCompleteRec r = done.of(it.key());
        EXPECT_EQ(done.countOf(it.key()), 1);
        EXPECT_EQ(r.URL, url(QString::fromLatin1(c.path)));
        EXPECT_EQ(r.Action.ExecutionStatus.Success, c.ok) << r.Action.ExecutionStatus.ErrorMessage.toStdString();
        if (c.ok) {
            EXPECT_EQ(QFileInfo(r.FileName).fileName(), keyOf(r.URL) + QLatin1Char('.') + QLatin1String(c.ext));
            EXPECT_EQ(QFileInfo(r.FileName).absolutePath(), manager->GetDownloadFolder());
            QString known;
            EXPECT_TRUE(manager->GetDownloadedFile(r.URL, known));
            EXPECT_EQ(known, r.FileName);
        } else {
            EXPECT_TRUE(r.FileName.isEmpty());
            EXPECT_TRUE(r.Action.ExecutionStatus.ErrorMessage.contains(QLatin1String(c.message), Qt::CaseInsensitive))
                << r.Action.ExecutionStatus.ErrorMessage.toStdString();
        }
    }
    EXPECT_FALSE(done.of(scheme).Action.ExecutionStatus.Success);
    // Only the five good files: nothing half-written is left behind.
    EXPECT_EQ(folderFiles().size(), 5) << folderFiles().join(QLatin1Char(' ')).toStdString();
    const QFileInfo folder(manager->GetDownloadFolder());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(DownloadManager, AtMostFourTransfersAtOnceAndReservedIds)
{
    const std::int32_t reserved = manager->ReserveTaskId();
    TPvQjDownloadRequestRec r;
    r.TaskId = reserved;
    r.URL = url(QStringLiteral("/slow/a.png?delay=0.3"));
    r.OnComplete = done.handler();
    EXPECT_EQ(manager->AddTask(r), reserved);
    for (int i = 0; i < 9; ++i)
        add(url(QStringLiteral("/slow/a.png?delay=0.3&n=%1").arg(i)));
    ASSERT_TRUE(done.waitFor(10));
    EXPECT_TRUE(done.of(reserved).Action.ExecutionStatus.Success);
    QByteArray body;
    auto caller = pvtest::bindInetExport<IPvHTTPCaller>("GetHTTPCaller");
    ASSERT_TRUE(caller->Get(url(QStringLiteral("/peak")), body));
    const int peak = QJsonDocument::fromJson(body).object().value(QStringLiteral("peak")).toInt();
    EXPECT_GE(peak, 1);
    EXPECT_LE(peak, 4);
}

TEST_F(DownloadManager, CancelledTasksCompleteOnceAsCancelled)
{
    // Four slow transfers fill the pool; the fifth waits in the queue.
    QList<std::int32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids << add(url(QStringLiteral("/slow/a.png?delay=20&n=%1").arg(i)));
    for (const std::int32_t id : ids)
        EXPECT_TRUE(manager->CancelTask(id));
    ASSERT_TRUE(done.waitFor(5));
    for (const std::int32_t id : ids) {
        const auto r = done.of(id);
        EXPECT_EQ(done.countOf(id), 1);
        EXPECT_FALSE(r.Action.ExecutionStatus.Success);
        EXPECT_TRUE(r.Action.ExecutionStatus.ErrorMessage.contains(QLatin1String("cancelled")));
    }
    EXPECT_FALSE(manager->CancelTask(ids.first()));
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(DownloadManager, StopWithTransfersInFlightJoinsAndRemovesTheFolder)
{
    const std::int32_t quick = add(url(QStringLiteral("/files/a.png")));
    ASSERT_TRUE(done.waitFor(1));
    for (int i = 0; i < 6; ++i)
        add(url(QStringLiteral("/slow/a.png?delay=20&n=%1").arg(i)));
    const QString folder = manager->GetDownloadFolder();
    manager->StopAll();
    // Every task has been reported by the time StopAll returns.
    EXPECT_EQ(done.list.size(), 7);
    for (const auto& r : done.list)
        if (r.Action.TaskID != quick)
            EXPECT_FALSE(r.Action.ExecutionStatus.Success);
    EXPECT_EQ(add(url(QStringLiteral("/files/a.png"))), 0);
    EXPECT_TRUE(QDir(folder).exists());
    manager = nullptr;
    EXPECT_FALSE(QDir(folder).exists());
}

} // namespace
