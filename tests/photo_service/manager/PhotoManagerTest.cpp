// The exported photo manager driven as the task hub drives it: a database with upload targets,
// loopback FTP and FTPS servers, events collected from the library's threads.
#include "companion/PvInetService/FTPTestPeer.h"
#include "companion/PvInetService/PvFTPClientIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "photo_service/manager/PvLkPhotoManager.h"
#include "photo_service/manager/PvPhotoTempCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace pvtest;

namespace {

const QString kManagerFtpScript = QStringLiteral(PV_TEST_SOURCE_DIR "/../../companion/PvInetService/ftp_test_server.py");

// The hub's side: every event, from whichever thread raised it.
struct Hub {
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkPMUploadPhotoCompleteRec> uploads;
    QList<TPvLkPMGetFTPDirectoriesCompleteRec> folders;
    QStringList errors;
    int taskEnds = 0;
    std::function<void(std::int32_t percent)> onProgress;

    void bind(IPvLkPhotoManagerIntf& m)
    {
        m.SetOnUploadPhotoComplete([this](TPvLkPMUploadPhotoCompleteRec& c) { add([&] { uploads.append(c); }); });
        m.SetOnGetFTPDirectoriesComplete([this](TPvLkPMGetFTPDirectoriesCompleteRec& c) { add([&] { folders.append(c); }); });
        m.SetOnError([this](const QString&, const QString& message) { add([&] { errors.append(message); }); });
        m.SetOnTaskEnd([this](TPvLkTaskActionRec&) { add([&] { ++taskEnds; }); });
        m.SetOnFTPUploadPhotoProgress([this](TPvLkPMFTPUploadPhotoRec&, std::int32_t p) {
            if (onProgress)
                onProgress(p);
        });
    }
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
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(180), pred);
    }
};

class PhotoManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // the upload copies of this process only, whatever runs beside it
        static QTemporaryDir privateTemp;
        qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
        pv::setServiceLibraryFolder(QStringLiteral(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
        LoadServiceLibrary(QStringLiteral("PvPhotoService"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(plain.started()) << plain.errorText().toStdString();
        ASSERT_TRUE(secure.started()) << secure.errorText().toStdString();
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        manager = pv::bindExport<IPvLkPhotoManagerIntf>(QStringLiteral("PvPhotoService"), QStringLiteral("GetPhotoManager"));
        ASSERT_TRUE(manager);
        hub.bind(*manager);
        manager->SetFTPCAFile(secure.caFile());
        manager->ConnectDB(token, QString());
        QDir(plain.root()).mkpath(QStringLiteral("www/photos"));
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                            "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (10010, 'Plain', ?, 'user', ?, 'ftp://127.0.0.1', '/www', "
                            "'http://pics.example/www')"),
             {plain.port(), password});
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10011, 10010, 'photos', 'N')"));
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                            "PQZJF_REMOTE_PATH, PQZJF_URL_LINK, PQZJF_USE_PASSIVE) values (10020, 'Secure', ?, 'user', 'secret', 'ftps://127.0.0.1', "
                            "'/', 'https://secure.example/', 'Y')"),
             {secure.port()});
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10022, 10020, "
                            "'PV_LK_DEFAULT_ALBUM', 'Y')"));
        copiesBefore = QDir(PvPhotoTempCopy::Root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
    }

    void TearDown() override
    {
        if (!manager)
            return;
        // the manager outlives the test's hub
        manager->SetOnUploadPhotoComplete({});
        manager->SetOnFTPUploadPhotoProgress({});
        manager->SetOnGetFTPDirectoriesComplete({});
        manager->SetOnError({});
        manager->SetOnTaskEnd({});
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fixture"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error)) << error.message.toStdString();
        {
            QSqlQuery q(QSqlDatabase::database(c, false));
            ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, params[i]);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        pv::fb::closeConnection(c);
    }

    std::int32_t storePhoto(const QByteArray& bytes)
    {
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
        TPvQjExecResultRec r;
        const auto id = task->Photo()->StorePicture(key, QStringLiteral("jpg"), "T", bytes, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return static_cast<std::int32_t>(id);
    }

    static TPvLkPMUploadPhotoRec uploadOf(QList<std::int32_t> photos, QList<std::pair<std::int32_t, std::uint8_t>> targets)
    {
        TPvLkPMUploadPhotoRec r;
        r.PhotoIds = photos;
        for (const auto& [id, type] : targets)
            r.Targets.append(TPvLkSelectedAlbumRec{id, QString(), type});
        return r;
    }

    int leftoverCopies() const
    {
        return QDir(PvPhotoTempCopy::Root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() - copiesBefore;
    }

    QString password = QStringLiteral("secret");
    FTPTestPeer plain{false, kManagerFtpScript};
    FTPTestPeer secure{true, kManagerFtpScript};
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvLkPhotoManagerIntf> manager;
    Hub hub;
    int copiesBefore = 0;
};

TEST_F(PhotoManager, UploadsToFTPAndFTPSRunInOrderAndAreStored)
{
    const QByteArray one(300 * 1024, '1');
    const QByteArray two(200 * 1024, '2');
    const std::int32_t p1 = storePhoto(one);
    const std::int32_t p2 = storePhoto(two);
    const std::int32_t id = manager->UploadPhoto(uploadOf({p1, p2}, {{10011, 9}, {10022, 8}}));
    EXPECT_GT(id, 0);
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 4; }));

    const QList<std::pair<std::int32_t, std::int32_t>> order{{p1, 10011}, {p1, 10022}, {p2, 10011}, {p2, 10022}};
    QSet<std::int64_t> stored;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& c = hub.uploads[i];
        EXPECT_TRUE(c.TaskAction.ExecutionStatus.Success) << c.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(c.TaskAction.TaskID, id);
        EXPECT_EQ(std::make_pair(c.PhotoId, c.TargetId), order[i]);
        EXPECT_GT(c.NewId, 0);
        stored.insert(c.NewId);
    }
    EXPECT_EQ(stored.size(), 4);
    const auto fileOf = [](const QByteArray& b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex().toUpper()) + QStringLiteral(".jpg");
    };
    EXPECT_EQ(readFile(plain.root() + QStringLiteral("/www/photos/") + fileOf(one)), one);
    EXPECT_EQ(readFile(secure.root() + QLatin1Char('/') + fileOf(two)), two);
    QString address;
    TPvQjExecResultRec r;
    const QString key = fileOf(one).chopped(4);
    ASSERT_TRUE(task->PhotoManager()->FindUploadedCopy(key, 10011, PvPhotoUploadMethod::FTP, address, r));
    EXPECT_EQ(address, QStringLiteral("http://pics.example/www/photos/") + fileOf(one));
    ASSERT_TRUE(task->PhotoManager()->FindUploadedCopy(key, 10022, PvPhotoUploadMethod::FTP, address, r));
    EXPECT_EQ(address, QStringLiteral("https://secure.example/") + fileOf(one));
    EXPECT_EQ(leftoverCopies(), 0);
    EXPECT_TRUE(hub.errors.isEmpty());
}

TEST_F(PhotoManager, EveryFaultEndsWithItsOwnCompletionAndTheQueueGoesOn)
{
    const std::int32_t photo = storePhoto(QByteArray(1000, 'f'));
    exec(QStringLiteral("update PV_QZJ_FTP set PQZJF_PASSWORD = 'wrong' where PQZJF_ID = 10010"));
    struct Case {
        const char* name;
        std::int32_t photo;
        std::int32_t target;
        std::uint8_t type;
        std::uint8_t code;
    };
    const QList<Case> cases{{"service target not built", photo, 10011, 5, 128},
                            {"unknown folder", photo, 99999, 9, 0},
                            {"unknown photo", photo + 500, 10022, 8, 0},
                            {"refused login", photo, 10011, 9, PvFTPErrorCode::LoginRefused},
                            {"still uploads afterwards", photo, 10022, 8, 255}};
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
        EXPECT_EQ(hub.uploads[i].NewId, 0);
    }
    EXPECT_EQ(plain.events().count("LOGIN-FAILED"), 1); // a refused login is not tried again
    EXPECT_EQ(leftoverCopies(), 0);
}

TEST_F(PhotoManager, CancelEndsQueuedAndRunningUploadsAndLaterOnesRun)
{
    const std::int32_t big = storePhoto(QByteArray(48 * 1024 * 1024, 'b'));
    const std::int32_t small = storePhoto(QByteArray(1000, 's'));
    std::promise<void> running;
    std::once_flag once;
    hub.onProgress = [&](std::int32_t) { std::call_once(once, [&] { running.set_value(); }); };
    const std::int32_t a = manager->UploadPhoto(uploadOf({big}, {{10011, 9}}));
    const std::int32_t b = manager->UploadPhoto(uploadOf({small}, {{10011, 9}}));
    running.get_future().wait(); // a's transfer is under way, b waits behind it
    EXPECT_TRUE(manager->CancelTask(b, false));
    EXPECT_TRUE(manager->CancelTask(a, false));
    const std::int32_t c = manager->UploadPhoto(uploadOf({small}, {{10022, 8}}));
    ASSERT_TRUE(hub.waitFor([&] { return hub.uploads.size() >= 3; }));
    QMap<std::int32_t, TPvLkExecutionStatusRec> byTask;
    for (const auto& u : hub.uploads)
        byTask.insert(u.TaskAction.TaskID, u.TaskAction.ExecutionStatus);
    ASSERT_EQ(byTask.size(), 3);
    for (const std::int32_t cancelled : {a, b}) {
        EXPECT_FALSE(byTask[cancelled].Success);
        EXPECT_EQ(byTask[cancelled].ErrorCode, 4);
        EXPECT_EQ(byTask[cancelled].ErrorClass, QStringLiteral("EPvAbortException"));
    }
    EXPECT_TRUE(byTask[c].Success) << byTask[c].ErrorMessage.toStdString();
    hub.onProgress = nullptr;
    EXPECT_EQ(leftoverCopies(), 0);
}

TEST_F(PhotoManager, SixFolderListingsAllComplete)
{
    QList<std::int32_t> ids;
    for (int i = 0; i < 6; ++i) {
        TPvLkPMGetFTPDirectoriesRec r;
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
        ASSERT_EQ(f.Folders.size(), 1);
        EXPECT_EQ(f.Folders[0].Name, QStringLiteral("photos"));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, ids);
}

TEST_F(PhotoManager, RefusedTokenIsReportedAndUploadsFailWithTheReason)
{
    TPvQjDBAuthenticateToken bad;
    bad.Value1 = QStringLiteral("nope");
    manager->ConnectDB(bad, QString());
    ASSERT_TRUE(hub.waitFor([&] { return !hub.errors.isEmpty(); }));
    EXPECT_EQ(hub.errors.first(), QStringLiteral("Photo Manager can not connect DB!"));
    manager->UploadPhoto(uploadOf({1}, {{10011, 9}}));
    ASSERT_TRUE(hub.waitFor([&] { return !hub.uploads.isEmpty(); }));
    EXPECT_FALSE(hub.uploads[0].TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(hub.uploads[0].TaskAction.ExecutionStatus.ErrorMessage, QStringLiteral("Photo Manager can not connect DB!"));
}

TEST(PhotoFileName, PlainTitlesOnly)
{
    struct Case {
        QString name;
        bool useTitle;
        bool original;
        QString want;
    };
    for (const Case& c : {Case{QStringLiteral("Beach"), true, false, QStringLiteral("thumb_Beach.jpg")},
                          Case{QStringLiteral("Beach.jpg"), true, true, QStringLiteral("Beach.jpg")},
                          Case{QStringLiteral("Beach.png"), true, true, QStringLiteral("Beach.png.jpg")},
                          Case{QStringLiteral("Strand \u00e9t\u00e9"), true, true, QStringLiteral("ABC.jpg")},
                          Case{QStringLiteral("../etc/x"), true, true, QStringLiteral("ABC.jpg")},
                          Case{QStringLiteral("Beach"), false, true, QStringLiteral("ABC.jpg")}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PvPhotoManager::BuildPhotoFileName(c.name, QStringLiteral("ABC"), c.useTitle, c.original, QStringLiteral("jpg")), c.want);
    }
}

} // namespace
