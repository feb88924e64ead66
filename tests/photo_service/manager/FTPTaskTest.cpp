// The FTP task against loopback FTP and FTPS servers, and its address rules.
#include "companion/PvInetService/FTPTestPeer.h"
#include "core/binder/PvJDLLBinder.h"
#include "photo_service/manager/PvLkPMFTPTask.h"
#include "photo_service/manager/PvPhotoTempCopy.h"

#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

const QString kFTPScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../companion/PvInetService/ftp_test_server.py");

TEST(FTPTaskRules, TargetHostAndFolder)
{
    struct Case {
        QString host;
        QString folder;
        QString wantHost;
        QString wantFolder;
        bool secure;
    };
    // Traced for the last row: the backslashes become slashes, the FTPS scheme makes it secure,
    // Sec.Host becomes sec.host, and the path behind the host becomes the folder /Dir because the
    // folder given is just the root. A host without a scheme counts as plain FTP.
    for (const Case& c : {
             Case{QStringLiteral("ftps://Example.ORG/Www/Photos"), QStringLiteral("/"), QStringLiteral("example.org"),
                  QStringLiteral("/Www/Photos"), true},
             Case{QStringLiteral("FTP://Host.Example"), QStringLiteral("\\Pics\\2024"), QStringLiteral("host.example"),
                  QStringLiteral("/Pics/2024"), false},
             Case{QStringLiteral("plain.host"), QStringLiteral("/"), QStringLiteral("plain.host"), QStringLiteral("/"), false},
             Case{QStringLiteral("FTPS:\\\\Sec.Host\\Dir"), QStringLiteral("/"), QStringLiteral("sec.host"), QStringLiteral("/Dir"), true},
         }) {
        SCOPED_TRACE(c.host.toStdString());
        const PvFTPTask::Target t = PvFTPTask::ParseTarget(c.host, c.folder);
        EXPECT_EQ(t.Host, c.wantHost);
        EXPECT_EQ(t.Folder, c.wantFolder);
        EXPECT_EQ(t.Secure, c.secure);
    }
}

// The public address is built from the web address and the file's name; the local folder /tmp/x
// does not show up in it. Unlike ParseTarget, this keeps the case of the host, as Site.org shows.
TEST(FTPTaskRules, PublicAddressOfAnUpload)
{
    struct Case {
        QString web;
        QString want;
    };
    const QString file = QStringLiteral("/tmp/x/photo 1.jpg");
    // Backslashes, doubled slashes, trailing slashes and outer blanks are evened out, a missing
    // scheme becomes http, and the blank in the name becomes %20. An empty web address gives an
    // empty result, not a bare file name.
    for (const Case& c : {Case{QStringLiteral("https:\\\\Site.org\\pics"), QStringLiteral("https://Site.org/pics/photo%201.jpg")},
                          Case{QStringLiteral("site.org/pics/"), QStringLiteral("http://site.org/pics/photo%201.jpg")},
                          Case{QStringLiteral(" HTTP://site.org//pics// "), QStringLiteral("http://site.org/pics/photo%201.jpg")},
                          Case{QString(), QString()}}) {
        SCOPED_TRACE(c.web.toStdString());
        EXPECT_EQ(PvFTPTask::PublicAddress(c.web, file), c.want);
    }
}

// What a task reported, from its thread.
struct Reports {
    // Guards the lists and the counter below, which the task's thread fills while the test waits.
    // The tests read them without the lock, which holds because they do so after waitEnd has
    // joined that thread.
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkTaskActionRec> statuses;
    QList<TPvLkFTPUploadPhotoCompleteRec> uploads;
    QList<TPvLkFTPGetDirectoriesCompleteRec> lists;
    QList<int> progress;
    int connects = 0;

    // The handlers capture this object, so it has to outlive the task's thread. Each test
    // therefore calls waitEnd before its Reports goes out of scope.
    TPvLkPMFTPTaskEventRec events()
    {
        TPvLkPMFTPTaskEventRec e;
        // The record is copied into the list and the task reference is then cleared in the copy.
        // The stored statuses so keep no reference to the task, and the task's own record is left
        // as it was.
        e.OnTaskStatus = [this](TPvLkTaskActionRec& a) { add([&] { statuses.append(a); statuses.last().TaskIntf = nullptr; }); };
        e.OnConnectComplete = [this](TPvLkPMFTPConnectCompleteRec&) { add([&] { ++connects; }); };
        e.OnUploadPhotoProgress = [this](TPvLkFTPUploadPhotoProgressRec&, std::int32_t p) { add([&] { progress.append(p); }); };
        e.OnUploadPhotoComplete = [this](TPvLkFTPUploadPhotoCompleteRec& c) { add([&] { uploads.append(c); }); };
        e.OnGetDirectoriesComplete = [this](TPvLkFTPGetDirectoriesCompleteRec& c) { add([&] { lists.append(c); }); };
        return e;
    }
    // Runs one recording step under the lock and then wakes the waiter. All handlers go through
    // here, so waitEnd sees each change whole.
    template <class F>
    void add(F&& f)
    {
        std::lock_guard<std::mutex> g(lock);
        f();
        changed.notify_all();
    }
    // Waits for the task's last status (state 6 or 12 with its reference); a guard against a
    // hang, not a measure.
    bool waitEnd(IPvLkPMFTPTask& task)
    {
        std::unique_lock<std::mutex> g(lock);
        // More than one status is required, so an end state arriving as the very first report does
        // not count as a regular end. The predicate is checked under the lock and again after each
        // wake-up, so a report that came before the wait began is not missed.
        const bool ended = changed.wait_for(g, std::chrono::seconds(120), [&] {
            return !statuses.isEmpty() && (statuses.last().TaskState == 6 || statuses.last().TaskState == 12) && statuses.size() > 1;
        });
        // The lock must be released before the join. The thread may still have a report to deliver
        // through add, and it would wait for the lock while this side waited for the thread.
        g.unlock();
        // The end status is sent from the thread itself, so the thread is still running when it
        // arrives. Joining it here means that no handler can touch this object afterwards.
        if (auto thread = pv::queryInterface<IPvTaskThread>(pv::IntfPtr<IInterface>(static_cast<IInterface*>(&task))))
            thread->WaitForFinish();
        return ended;
    }
};

class FTPTask : public ::testing::Test {
protected:
    // Runs once before the tests of this fixture. The folder is set first because the load that
    // follows looks up the library by name alone.
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
    }

    // Builds a complete, valid upload request; the tests change just the field they are about. The
    // plain variant spells its scheme in capitals, so each plain upload also exercises the
    // caseless match.
    TPvLkPMFTPUploadPhotoRec uploadOf(FTPTestPeer& peer, const QString& localFile, bool secure)
    {
        TPvLkPMFTPUploadPhotoRec r;
        // The same id is expected back in the completion report and is the one CancelByTaskID has
        // to match.
        r.TaskAction.TaskID = 77;
        r.Host = secure ? QStringLiteral("ftps://127.0.0.1") : QStringLiteral("FTP://127.0.0.1");
        r.Port = peer.port();
        r.UserName = QStringLiteral("user");
        r.Password = QStringLiteral("secret");
        r.LocalFile = localFile;
        r.WebAddress = QStringLiteral("https://pics.example/Album");
        r.RemoteFolder = QStringLiteral("/Album");
        r.PhotoId = 5;
        r.PhotoHash = QStringLiteral("H");
        r.FTPTargetId = 10011;
        // The secure peer brings its own certificate authority file, which the request hands to
        // the client. Plain requests leave it empty.
        r.CAFile = secure ? peer.caFile() : QString();
        return r;
    }

    // A copy as the uploads prepare it.
    static QString makeCopy(const QByteArray& bytes, const QString& name = QStringLiteral("pic.jpg"))
    {
        // The folder made here is what marks the file as a temporary copy that the task may
        // delete. A file placed elsewhere is kept, as the end of the failure test checks.
        const QString folder = PvPhotoTempCopy::MakeFolder();
        // EXPECT is used because this function returns a value, and the ASSERT macros of
        // GoogleTest work in void functions alone.
        EXPECT_FALSE(folder.isEmpty());
        const QString file = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(file, bytes));
        return file;
    }
};

TEST_F(FTPTask, UploadStoresTheFileReportsItsAddressAndRemovesTheCopy)
{
    // The whole upload runs once per protocol, with a new peer, copy and Reports each time, so
    // nothing from the plain pass can satisfy a check of the secure one.
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "ftps" : "ftp");
        FTPTestPeer peer(secure, kFTPScript);
        ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
        // The target folder has to exist beforehand: an upload into a missing one is refused, as
        // the failure test shows.
        QDir(peer.root()).mkpath(QStringLiteral("Album"));
        const QByteArray bytes(2 * 1024 * 1024, 'p');
        const QString copy = makeCopy(bytes);
        Reports reports;
        const TPvLkPMFTPUploadPhotoRec request = uploadOf(peer, copy, secure);
        // The first argument selects the action and with it the record type behind the pointer: 1
        // goes with an upload record, 2 with a directory request. The pointer carries no type
        // check, so the two must be changed together.
        auto task = PvFTPTask::Start(1, &request, reports.events());
        ASSERT_TRUE(reports.waitEnd(*task));

        ASSERT_EQ(reports.uploads.size(), 1);
        const auto& done = reports.uploads[0];
        EXPECT_EQ(done.Uploaded, 1);
        EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        // The address comes from the request's web address plus the file name, not from the FTP
        // host or the remote folder.
        EXPECT_EQ(done.PublicAddress, QStringLiteral("https://pics.example/Album/pic.jpg"));
        EXPECT_EQ(done.PhotoId, 5);
        EXPECT_EQ(done.FTPTargetId, 10011);
        EXPECT_EQ(done.Kind, 9);
        EXPECT_EQ(done.TaskAction.TaskID, 77);
        EXPECT_EQ(done.TaskAction.ActionCode, 57);
        EXPECT_EQ(readFile(peer.root() + QStringLiteral("/Album/pic.jpg")), bytes);
        // Both the copy and the temporary folder around it must be gone, or each upload would
        // leave an empty folder behind.
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
        EXPECT_EQ(reports.connects, 1);
        // Stops here when no progress came, since last() on an empty list is invalid. Starting the
        // loop at 1 lets each value be compared with the one before it; equal neighbours are
        // allowed.
        ASSERT_FALSE(reports.progress.isEmpty());
        for (int i = 1; i < reports.progress.size(); ++i)
            EXPECT_GE(reports.progress[i], reports.progress[i - 1]);
        EXPECT_EQ(reports.progress.last(), 100);
        // The first status is 5 and names the local file. A normal end is 6, where the cancelled
        // upload further down ends with 12.
        EXPECT_EQ(reports.statuses.first().TaskState, 5);
        EXPECT_EQ(reports.statuses.first().Description, QStringLiteral("Ftp Upload Photo: ") + copy);
        EXPECT_EQ(reports.statuses.last().TaskState, 6);
    }
}

// Each row makes the upload fail at a different stage: at login, on entering the folder, and after
// the transfer. The outcome must be the same in kind: one completion, no public address, and the
// copy removed.
TEST_F(FTPTask, FailuresStillCompleteOnceAndNeverLoseTheCopyRule)
{
    FTPTestPeer peer(false, kFTPScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    QDir(peer.root()).mkpath(QStringLiteral("Album"));
    struct Case {
        const char* name;
        QString password;
        QString folder;
        QString file;
        // The expected error code separates the stages, while the two counts below it show whether
        // the task tried again.
        std::uint8_t code;
        int loginFailures;
        int logins;
    };
    // a server that keeps only part of the file (the peer under-reports "short" names) gets the file
    // again on a new login each time
    for (const Case& c : {Case{"refused login", QStringLiteral("wrong"), QStringLiteral("/Album"), QStringLiteral("pic.jpg"),
                               PvFTPErrorCode::LoginRefused, 1, 0},
                          Case{"missing folder", QStringLiteral("secret"), QStringLiteral("/Missing"), QStringLiteral("pic.jpg"),
                               PvFTPErrorCode::RemoteRefused, 0, 1},
                          Case{"file kept in part", QStringLiteral("secret"), QStringLiteral("/Album"), QStringLiteral("short.jpg"),
                               PvFTPErrorCode::Transfer, 0, 3}}) {
        SCOPED_TRACE(c.name);
        // The peer is shared by all rows and its event log just grows. Remembering the log as it
        // was lets the counts below cover this row alone.
        const QByteArray before = peer.events();
        const QString copy = makeCopy("BYTES", c.file);
        Reports reports;
        TPvLkPMFTPUploadPhotoRec request = uploadOf(peer, copy, false);
        request.Password = c.password;
        request.RemoteFolder = c.folder;
        auto task = PvFTPTask::Start(1, &request, reports.events());
        ASSERT_TRUE(reports.waitEnd(*task));
        // The row that logs in three times must still report one completion, so repeated attempts
        // stay inside the task.
        ASSERT_EQ(reports.uploads.size(), 1);
        const auto& done = reports.uploads[0];
        EXPECT_EQ(done.Uploaded, 0);
        EXPECT_TRUE(done.PublicAddress.isEmpty());
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, c.code);
        // The first row's password must not appear in the message, since error texts are shown and
        // logged more widely than the request.
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.ErrorMessage.contains(QStringLiteral("wrong")));
        EXPECT_FALSE(QFileInfo::exists(copy));
        // For the refused login this part of the log holds one failure and no accepted login, so a
        // refusal is not retried. The missing folder shows a single login for the same reason. The
        // file kept in part shows three, which is the first attempt and two repeats.
        const QByteArray seen = peer.events().mid(before.size());
        EXPECT_EQ(seen.count("LOGIN-FAILED"), c.loginFailures);
        EXPECT_EQ(seen.count("LOGGED-IN"), c.logins);
    }

    // A file outside the copies' folder is the user's own: it stays.
    TempFolder own;
    // This file lies in a folder that MakeFolder did not create. Its upload is made to fail as
    // well, so neither outcome of a task is a reason to delete it.
    const QString mine = own.file(QStringLiteral("mine.jpg"));
    writeFile(mine, "MINE");
    Reports reports;
    TPvLkPMFTPUploadPhotoRec request = uploadOf(peer, mine, false);
    request.RemoteFolder = QStringLiteral("/Missing");
    auto task = PvFTPTask::Start(1, &request, reports.events());
    ASSERT_TRUE(reports.waitEnd(*task));
    EXPECT_TRUE(QFileInfo::exists(mine));
}

// Uploads given one shelf share a login while server and login stay the same; each still lands in
// its own folder, found from the folder the login began in.
TEST_F(FTPTask, UploadsThatFollowEachOtherShareOneLogin)
{
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "ftps" : "ftp");
        FTPTestPeer peer(secure, kFTPScript);
        ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
        QDir(peer.root()).mkpath(QStringLiteral("Album/Sub"));
        // One shelf is created per peer and passed to each Start in the loop. The uploads run one
        // after the other, so the connection one task leaves there is free for the next.
        auto shelf = std::make_shared<PvFTPTask::ConnectionShelf>();
        struct Step {
            const char* name;
            QString folder;
            QString password;
            QString landsIn; // empty: refused
            int logins;      // accepted logins so far
        };
        // The order of the steps matters. After a step in /Album, the relative Album/Sub must land
        // in /Album/Sub; resolved from the current folder it would become /Album/Album/Sub. The
        // fifth step fails with another password, and the sixth shows that the kept login survived
        // it, because the count of accepted logins is still 1.
        const Step steps[] = {
            {"first", QStringLiteral("/Album"), QStringLiteral("secret"), QStringLiteral("/Album"), 1},
            {"same folder", QStringLiteral("/Album"), QStringLiteral("secret"), QStringLiteral("/Album"), 1},
            {"relative folder", QStringLiteral("Album/Sub"), QStringLiteral("secret"), QStringLiteral("/Album/Sub"), 1},
            {"root", QStringLiteral("/"), QStringLiteral("secret"), QStringLiteral(""), 1},
            {"another login", QStringLiteral("/Album"), QStringLiteral("wrong"), QString(), 1},
            {"the kept one again", QStringLiteral("/Album/Sub"), QStringLiteral("secret"), QStringLiteral("/Album/Sub"), 1},
        };
        int n = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Each step sends different bytes under a different name, so a file left by an earlier
            // step cannot pass for this one.
            const QByteArray bytes = QByteArray("photo ") + step.name;
            const QString name = QStringLiteral("p%1.jpg").arg(++n);
            // Each step needs its own temporary folder, because the task removes the folder
            // together with the copy.
            const QString folder = PvPhotoTempCopy::MakeFolder();
            const QString copy = folder + QLatin1Char('/') + name;
            ASSERT_TRUE(writeFile(copy, bytes));
            Reports reports;
            TPvLkPMFTPUploadPhotoRec request = uploadOf(peer, copy, secure);
            request.RemoteFolder = step.folder;
            request.Password = step.password;
            auto task = PvFTPTask::Start(1, &request, reports.events(), shelf);
            ASSERT_TRUE(reports.waitEnd(*task));
            ASSERT_EQ(reports.uploads.size(), 1);
            const bool refused = step.password != QLatin1String("secret");
            EXPECT_EQ(reports.uploads[0].Uploaded, refused ? 0 : 1) << reports.uploads[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            // For the root step landsIn is empty but not null, and the path becomes the peer's
            // root, a slash and p4.jpg.
            if (!refused)
                EXPECT_EQ(readFile(peer.root() + step.landsIn + QLatin1Char('/') + name), bytes);
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_EQ(peer.events().count("LOGGED-IN"), step.logins);
            // The counts run over the whole life of the peer. The wrong password comes at step 5,
            // so the expected number changes from 0 to 1 there and stays at 1 for step 6.
            EXPECT_EQ(peer.events().count("LOGIN-FAILED"), n >= 5 ? 1 : 0);
        }
        // Lets go of the kept connection while its server is still running; the next pass starts a
        // new peer with a new shelf.
        shelf->Clear();
    }
}

TEST_F(FTPTask, CancelDuringAnUploadReportsTheAbort)
{
    FTPTestPeer peer(false, kFTPScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    QDir(peer.root()).mkpath(QStringLiteral("Album"));
    // The file is 64 MiB so that the transfer is still going on when the cancel arrives. With a
    // small file the upload could finish first and report success.
    const QString copy = makeCopy(QByteArray(64 * 1024 * 1024, 'c'));
    Reports reports;
    std::promise<void> running;
    TPvLkPMFTPTaskEventRec events = reports.events();
    // A promise may be fulfilled once, and a second set_value throws. Progress is reported
    // repeatedly, so this flag lets the first report through and ignores the rest.
    bool asked = false;
    // This replaces the recording handler, so reports.progress stays empty in this test. It
    // captures locals by reference, which is valid because waitEnd joins the thread before they
    // go.
    events.OnUploadPhotoProgress = [&](TPvLkFTPUploadPhotoProgressRec&, std::int32_t) {
        if (asked)
            return;
        asked = true;
        running.set_value();
    };
    const TPvLkPMFTPUploadPhotoRec request = uploadOf(peer, copy, false);
    auto task = PvFTPTask::Start(1, &request, events);
    running.get_future().wait(); // the upload is under way
    auto thread = pv::queryInterface<IPvTaskThread>(pv::IntfPtr<IInterface>(task.get()));
    ASSERT_TRUE(thread);
    // The call returns true for an id that matches nothing, so its result does not say whether a
    // task was cancelled. The end state does.
    EXPECT_TRUE(thread->CancelByTaskID(12345, false)); // a foreign id leaves it running
    EXPECT_TRUE(thread->CancelByTaskID(77, false));
    ASSERT_TRUE(reports.waitEnd(*task));
    // A cancelled upload still sends its completion, so a caller waiting for one is not left
    // hanging. It carries state 12 and error code 4, and the copy is removed as after any other
    // end.
    ASSERT_EQ(reports.uploads.size(), 1);
    EXPECT_EQ(reports.uploads[0].Uploaded, 0);
    EXPECT_EQ(reports.uploads[0].TaskAction.TaskState, 12);
    EXPECT_EQ(reports.uploads[0].TaskAction.ExecutionStatus.ErrorCode, 4);
    EXPECT_EQ(reports.uploads[0].TaskAction.ExecutionStatus.ErrorClass, QStringLiteral("EPvAbortException"));
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(FTPTask, FolderListingOfTheTarget)
{
    FTPTestPeer peer(false, kFTPScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    // Two folders and one file are laid out, and the expected names hold just the folders, so the
    // listing has to filter out files.
    QDir(peer.root()).mkpath(QStringLiteral("Www/One"));
    QDir(peer.root()).mkpath(QStringLiteral("Www/Two"));
    writeFile(peer.root() + QStringLiteral("/Www/file.txt"), "F");
    Reports reports;
    TPvLkFTPGetDirectoriesInfoRec request;
    request.TaskAction.TaskID = 9;
    // The folder is given as part of the host text while RemoteFolder is the root. The listing
    // must therefore start in /Www, by the same rule the ParseTarget rows check.
    request.HostInfo.Host = QStringLiteral("ftp://127.0.0.1/Www");
    request.HostInfo.Port = peer.port();
    request.HostInfo.UserName = QStringLiteral("user");
    request.HostInfo.Password = QStringLiteral("secret");
    request.RemoteFolder = QStringLiteral("/");
    auto task = PvFTPTask::Start(2, &request, reports.events());
    ASSERT_TRUE(reports.waitEnd(*task));
    ASSERT_EQ(reports.lists.size(), 1);
    const auto& done = reports.lists[0];
    EXPECT_EQ(done.Done, 1);
    EXPECT_EQ(done.CurrentFolder, QStringLiteral("/Www"));
    QStringList names;
    for (const auto& e : done.Entries)
        names << e.Name;
    // Sorted before comparing, because the order in which a server lists its folders is not part
    // of what is tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(done.TaskAction.ActionCode, 61);
}

} // namespace
