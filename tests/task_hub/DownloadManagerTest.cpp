// The hub's download jobs over the real download manager of the internet service, against the
// loopback HTTP server: each destination kind delivers its file and progress, failures and aborts
// report their status, a cancelled job is never reported, a finished one leaves the list, an end that
// comes before the caller set its event is still heard, and stopping (or the hub going) ends
// running downloads.
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "task_hub/PvJQeTaskDownloadManager.h"
#include "task_hub/dmQeTaskManager.h"

#include <QFileInfo>
#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace pvtest;

namespace download_manager_test {

const QString kServerScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/http_test_server.py");

// A loopback port nothing listens on any more.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The structure is zeroed, so the port is 0 and bind lets the system pick a free one, which
    // getsockname then reads back. As listen is not called and the socket is closed, a connection
    // to that port is refused. If either call fails, the result is 0.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
        port = ntohs(at.sin_port);
    ::close(fd);
    return port;
}

// What one job reported, from the download thread.
struct JobEvents {
    // Guards progress and ends, which the download thread may fill while the test thread reads
    // them.
    std::mutex lock;
    std::condition_variable changed;
    QList<int> progress;
    QList<std::pair<TPvLkQeTaskStatusRec, QString>> ends;

    // Setting the complete event on a job that has already ended calls it at once on this thread.
    // So watch() must not hold the lock itself, as the callback takes it and std::mutex cannot be
    // locked twice by one thread. The callbacks keep a pointer to this object, so it has to
    // outlive the job's reports.
    void watch(const pv::IntfPtr<IPvJQeTaskDownload>& job)
    {
        job->SetOnProgress([this](std::int32_t percent) {
            std::lock_guard<std::mutex> g(lock);
            progress << percent;
        });
        job->SetOnComplete([this](const TPvLkQeTaskStatusRec& status, const QString& result) {
            std::lock_guard<std::mutex> g(lock);
            ends.append({status, result});
            changed.notify_all();
        });
    }
    // A guard against a hang, not a measure.
    bool waitEnded()
    {
        std::unique_lock<std::mutex> g(lock);
        // The condition is tested before waiting, so an end that came earlier is not missed. After
        // 60 seconds without one the result is false.
        return changed.wait_for(g, std::chrono::seconds(60), [this] { return !ends.isEmpty(); });
    }
    // Counts without waiting, for tests which claim that an end has already been reported or that
    // none came.
    int endCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return int(ends.size());
    }
};

// One server serves the suite, while each test gets its own manager, because a stopped manager
// refuses later downloads. The manager is declared after the folder and so released before the
// folder is removed.
class DownloadJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadServiceLibraries({"PvInetService"});
        server = new PythonPeer(kServerScript);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        manager = pv::makeIntf<TPvJQeTaskDownloadManager>();
    }
    static QString url(const QString& path) { return server->baseUrl() + path; }
    static QString rawUrl(const QByteArray& bytes) { return url(QStringLiteral("/raw?hex=") + QString::fromLatin1(bytes.toHex())); }

    static PythonPeer* server;
    TempFolder files;
    pv::IntfPtr<TPvJQeTaskDownloadManager> manager;
};
PythonPeer* DownloadJobs::server = nullptr;

TEST_F(DownloadJobs, EachKindDeliversTheWholeFileAndItsProgress)
{
    // Only the length of this array is used: it makes the address /bytes?n=300000. The server
    // fills its reply with 'd', which is what the file is compared with below.
    const QByteArray body(300000, 'q');
    const QString named = files.file(QStringLiteral("picture.dat"));
    // An older file under the name shows that kind 2 replaces it; the other kinds choose their own
    // place and report it in result.
    ASSERT_TRUE(writeFile(named, "an older file"));
    struct Case {
        int kind;
        const char* name;
    };
    for (const Case& c : {Case{0, "kind 0"}, Case{1, "kind 1"}, Case{2, "kind 2"}}) {
        SCOPED_TRACE(c.name);
        pv::IntfPtr<IPvJQeTaskDownload> job;
        const QString address = url(QStringLiteral("/bytes?n=%1").arg(body.size()));
        if (c.kind == 0)
            manager->Download(address, job);
        else if (c.kind == 1)
            manager->DownloadToFolder(address, job);
        else
            manager->DownloadToFile(address, named, job);
        ASSERT_TRUE(job);
        EXPECT_GT(job->GetTaskId(), 0);
        EXPECT_EQ(job->GetURL(), address);
        JobEvents events;
        events.watch(job);
        // The job count is checked right after this wait, with no further pause, so a job has to
        // leave the list before its end is reported.
        ASSERT_TRUE(events.waitEnded());
        const auto [status, result] = events.ends.first();
        EXPECT_EQ(status.Status, 3);
        EXPECT_TRUE(status.Message.isEmpty());
        if (c.kind == 2)
            EXPECT_EQ(result, named);
        EXPECT_EQ(readFile(result), QByteArray(body.size(), 'd'));
        ASSERT_FALSE(events.progress.isEmpty());
        // Equal neighbours count as sorted, so a percentage may be repeated but must not go back.
        EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end()));
        EXPECT_EQ(events.progress.last(), 100);
        // a finished download leaves the list
        EXPECT_EQ(manager->JobCount(), 0);
    }
    // nothing of the transfer is left beside the named file
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.dat")});
}

TEST_F(DownloadJobs, FailuresReportStatusFiveAndKeepTheNamedFile)
{
    // The port was closed just before, so this address fails while connecting; the other two fail
    // at the HTTP status and during the transfer.
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/file").arg(closedPort());
    const QString named = files.file(QStringLiteral("kept.dat"));
    for (const QString& address : {url(QStringLiteral("/status/404")), closedUrl, url(QStringLiteral("/truncated"))}) {
        SCOPED_TRACE(address.toStdString());
        // Written again for each address, so damage done by one case cannot hide in or spoil the
        // next.
        ASSERT_TRUE(writeFile(named, "the older file"));
        pv::IntfPtr<IPvJQeTaskDownload> job;
        manager->DownloadToFile(address, named, job);
        JobEvents events;
        events.watch(job);
        ASSERT_TRUE(events.waitEnded());
        EXPECT_EQ(events.ends.first().first.Status, 5);
        EXPECT_FALSE(events.ends.first().first.Message.isEmpty());
        // A failed job reports no path, so a caller cannot take the untouched older file for a
        // download.
        EXPECT_TRUE(events.ends.first().second.isEmpty());
        EXPECT_EQ(readFile(named), QByteArray("the older file"));
    }
}

TEST(DownloadJobStatus, FollowsTheErrorCodeAndMessage)
{
    struct Case {
        bool success;
        std::uint8_t code;
        const char* message;
        std::uint8_t status;
        const char* expected;
    };
    // Success gives 3, error code 4 gives 6 and the other failing codes here give 5. An empty
    // message is replaced by the general text on failure only: code 98 with "" becomes 5 with "An
    // unhandled error has occurred.", while success keeps its empty message.
    const Case cases[] = {
        {true, 0, "", 3, ""},
        {false, 4, "The transfer was cancelled.", 6, "The transfer was cancelled."},
        {false, 4, "", 6, "An unhandled error has occurred."},
        {false, 2, "404 Not Found", 5, "404 Not Found"},
        {false, 98, "", 5, "An unhandled error has occurred."},
    };
    for (const Case& c : cases) {
        TPvQjDownloadCompleteRec complete;
        complete.Action.ExecutionStatus.Success = c.success;
        complete.Action.ExecutionStatus.ErrorCode = c.code;
        complete.Action.ExecutionStatus.ErrorMessage = QString::fromUtf8(c.message);
        const TPvLkQeTaskStatusRec status = PvJDownloadStatusOf(complete);
        EXPECT_EQ(status.Status, c.status) << c.message;
        EXPECT_EQ(status.Message, QString::fromUtf8(c.expected));
    }
}

TEST_F(DownloadJobs, ACancelledJobLeavesTheListAndIsNeverReported)
{
    pv::IntfPtr<IPvJQeTaskDownload> job;
    manager->Download(url(QStringLiteral("/stall?delay=30")), job);
    JobEvents events;
    events.watch(job);
    // Progress is the proof that the transfer has begun, so the cancel meets a running job and not
    // a queued one.
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard<std::mutex> g(events.lock);
        return !events.progress.isEmpty();
    })); // the transfer runs
    // The job leaves the list within the call, though its thread may still be winding down. An id
    // that is not in the list gives false.
    EXPECT_TRUE(manager->Cancel(job->GetTaskId()));
    EXPECT_EQ(manager->JobCount(), 0);
    EXPECT_FALSE(manager->Cancel(987654));
    // Stop waits for the download threads: the cancelled transfer's aborted end has come and gone.
    manager->Stop();
    EXPECT_EQ(events.endCount(), 0);
}

TEST_F(DownloadJobs, StopEndsRunningJobsAsAbortedAndRefusesLaterOnes)
{
    pv::IntfPtr<IPvJQeTaskDownload> running;
    manager->Download(url(QStringLiteral("/endless")), running);
    JobEvents events;
    events.watch(running);
    // queued or already running: either way it ends aborted
    manager->Stop();
    // There is no wait before this check: Stop returns only after the end has been reported.
    // Unlike a cancelled job, a stopped one does report, with status 6.
    ASSERT_EQ(events.endCount(), 1);
    EXPECT_EQ(events.ends.first().first.Status, 6);
    EXPECT_EQ(manager->JobCount(), 0);

    pv::IntfPtr<IPvJQeTaskDownload> later;
    // A stopped manager still hands out a job object, but one that has already failed with 5. Its
    // end is therefore heard inside watch(), and the caller needs no special handling for a
    // refusal.
    manager->Download(url(QStringLiteral("/bytes?n=10")), later);
    JobEvents refused;
    refused.watch(later);
    ASSERT_EQ(refused.endCount(), 1);
    EXPECT_EQ(refused.ends.first().first.Status, 5);
    EXPECT_EQ(manager->JobCount(), 0);
}

TEST_F(DownloadJobs, AnEndBeforeTheEventIsSetIsHeardWhenItIsSet)
{
    pv::IntfPtr<IPvJQeTaskDownload> job;
    manager->Download(rawUrl("tiny"), job);
    // The count falling to 0 shows that the job has ended while no event was set, which is the
    // situation this test needs.
    ASSERT_TRUE(pumpUntil([&] { return manager->JobCount() == 0; }));
    JobEvents events;
    events.watch(job); // on this thread, at once
    ASSERT_EQ(events.endCount(), 1);
    EXPECT_EQ(events.ends.first().first.Status, 3);
    EXPECT_EQ(readFile(events.ends.first().second), QByteArray("tiny"));
    // heard once only
    job->SetOnComplete(job->GetOnComplete());
    EXPECT_EQ(events.endCount(), 1);
}

TEST_F(DownloadJobs, TheTaskFieldsStartEmptyAndKeepWhatIsSet)
{
    pv::IntfPtr<IPvJQeTaskDownload> job;
    manager->Download(rawUrl("x"), job);
    // These fields belong to the caller and are independent of the transfer, so the test need not
    // wait for the job to end.
    EXPECT_EQ(job->GetValue(), 0);
    EXPECT_TRUE(job->GetText().isEmpty());
    job->SetValue(7);
    job->SetText(QStringLiteral("album"));
    EXPECT_EQ(job->GetValue(), 7);
    EXPECT_EQ(job->GetText(), QStringLiteral("album"));
    // The download job also answers as a plain task; the equal ids show that both interfaces speak
    // of the same job.
    pv::IntfPtr<IPvJQeTask> task = pv::queryInterface<IPvJQeTask>(job);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetTaskId(), job->GetTaskId());
}

// The hub owns one and stops it when it goes: a running download ends as aborted.
class HubDownloads : public ::testing::Test {
protected:
    // As a fixture member this is built before the test body and destroyed after it, so a hub made
    // in the body lives wholly within its lifetime.
    TaskHubLibraries libs;
};

TEST_F(HubDownloads, TheHubsDownloadsEndWhenTheHubGoes)
{
    // Being static, the server lasts until the program exits and so is still sending when the hub
    // goes. The abort must then come from the hub and not from a lost connection.
    static PythonPeer peer(kServerScript);
    ASSERT_TRUE(peer.started());
    // Held by pointer so that the test can destroy the hub at a chosen moment while it goes on.
    auto hub = std::make_unique<TdmQeTaskManager>();
    // This reference keeps the manager alive beyond the hub, so the abort below has to come from
    // the hub stopping it, not from the release of the last reference.
    const pv::IntfPtr<IPvJQeTaskDownloadManager> downloads = hub->DownloadManager();
    ASSERT_TRUE(downloads);
    pv::IntfPtr<IPvJQeTaskDownload> done;
    downloads->Download(peer.baseUrl() + QStringLiteral("/bytes?n=64"), done);
    JobEvents finished;
    finished.watch(done);
    ASSERT_TRUE(finished.waitEnded());
    EXPECT_EQ(finished.ends.first().first.Status, 3);

    pv::IntfPtr<IPvJQeTaskDownload> running;
    downloads->Download(peer.baseUrl() + QStringLiteral("/endless"), running);
    JobEvents aborted;
    aborted.watch(running);
    // Destroying the hub must wait for the running download: the end is counted on the next line
    // without any pause.
    hub.reset();
    ASSERT_EQ(aborted.endCount(), 1);
    EXPECT_EQ(aborted.ends.first().first.Status, 6);
}

} // namespace download_manager_test
