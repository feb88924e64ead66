// The end of a thumbnail-only photo backup, raised by the hub with the real photo library against
// the photo-service peer: once per backup, after the backup's own end, with the backup's task id
// and its outcome; a backup of whole photos does not raise it.
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "platform/IniFile.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace pvtest;

namespace thumbnailsdone {

// The script path goes through programPath before a Python process is started on it. The test
// secret below is shared: the peer gets it as its argument and the hub's settings file carries the
// same value, so the two must stay equal.
const QString kFlickrScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/flickr_peer.py");
const QString kFlickrSecret = QStringLiteral("s3cr&t");

// One peer process serves the whole suite, while the database, settings folder and hub are new for
// each test. The hub's callbacks write to lines and errors under the lock, and tests read the
// lines back through seen() or after().
class BackupThumbnailsDone : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs before the first fixture object exists, which matters because the task member calls
        // newDBTask() during construction.
        loadTaskHubLibraries();
        flickr = new PythonPeer(kFlickrScript, {kFlickrSecret});
    }
    static void TearDownTestSuite()
    {
        delete flickr;
        flickr = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(flickr->started()) << flickr->errorText().toStdString();
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // The token passed to SignIn is the one the hub works with, so the sign-in has to come
        // before SetDatabaseToken and LoadJobs.
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
        const QString ini = settings.file(QStringLiteral("settings.ini"));
        {
            // The block ends the IniFile's life before the path goes to the photo manager, so no
            // writer is left on the file by then.
            pv::IniFile f(ini);
            const QString s = QStringLiteral("PhotoServices");
            f.WriteInteger(s, QStringLiteral("FlickrHttps"), 0);
            f.WriteString(s, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
            f.WriteInteger(s, QStringLiteral("FlickrPort"), flickr->port());
            f.WriteString(s, QStringLiteral("FlickrSecretA"), kFlickrSecret);
        }
        hub.PhotoManager()->SetServiceSettings(ini);
        // Account 10100 is the only one this fixture stores; the tests use 19999 as an id without
        // a row.
        execOn(file.path(), QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, "
                                           "PQZJWPA_AUTH_METHOD, PQZJWPA_HOST_ID) values (10100, 'Pics', 'TOK', 'u1', 1, 1)"));
        hub.OnBackupPhotosEnd = [this](std::int32_t, std::int32_t) { add(QStringLiteral("backup end")); };
        hub.OnBackupThumbnailsDone = [this](std::int32_t id, const TPvJTaskStatusInfoRec& status) {
            // add() takes the lock itself, so it must be called before the guard below: std::mutex
            // is not recursive and a nested lock would hang.
            add(QStringLiteral("thumbnails %1 kind %2").arg(id).arg(status.Kind));
            std::lock_guard<std::mutex> g(lock);
            if (status.Error)
                errors << status.Error->GetMessageText();
        };
    }
    void TearDown() override
    {
        // The callbacks capture this, and lock, lines and errors are declared after the hub, so
        // they are destroyed before it. Clearing the callbacks keeps a late one from touching
        // them.
        hub.OnBackupPhotosEnd = nullptr;
        hub.OnBackupThumbnailsDone = nullptr;
    }

    void add(const QString& line)
    {
        std::lock_guard<std::mutex> g(lock);
        lines << line;
    }
    QStringList seen()
    {
        std::lock_guard<std::mutex> g(lock);
        return lines;
    }
    // Waits for n thumbnail ends (a guard against a hang, not a measure).
    QStringList after(int ends)
    {
        // Only lines containing "thumbnails" count, so "backup end" does not end the wait. EXPECT
        // is used because ASSERT cannot return from a function with a result; after a timeout the
        // caller still compares what was collected.
        EXPECT_TRUE(pumpUntil([&] { return seen().filter(QStringLiteral("thumbnails")).size() >= ends; }));
        return seen();
    }

    static inline PythonPeer* flickr = nullptr;
    TempFolder settings;
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    TaskHubLibraries libs;
    TdmQeTaskManager hub;
    std::mutex lock;
    QStringList lines;
    QStringList errors;
};

TEST_F(BackupThumbnailsDone, AThumbnailOnlyBackupEndsWithItsTaskIdAfterTheBackupsEnd)
{
    struct Case {
        const char* name;
        QList<TPvLkPMPhotoAccountInfoRec> accounts;
        int kind; // -1: not raised
    };
    // An empty list still gets a task id and a good end, and the same account twice gives one end,
    // not two. One unknown account makes the outcome kind 1 wherever it stands in the list.
    const Case cases[] = {
        {"one account", {{10100, {}, {}}}, 0},
        {"two accounts", {{10100, {}, {}}, {10100, {}, {}}}, 0},
        {"no account", {}, 0},
        {"an account that is not stored", {{19999, {}, {}}}, 1},
        {"a stored account after one that is not", {{19999, {}, {}}, {10100, {}, {}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The hub and the lists serve all cases, so a line left from the previous case would
            // satisfy after(1) at once.
            std::lock_guard<std::mutex> g(lock);
            lines.clear();
            errors.clear();
        }
        const std::int32_t id = hub.BackupPhotos(c.accounts, 1);
        ASSERT_GT(id, 0);
        // Comparing the joined list checks order, number, id and outcome together: for id 7 and an
        // unknown account it must read "backup end|thumbnails 7 kind 1".
        EXPECT_EQ(after(1).join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("backup end|thumbnails %1 kind %2").arg(id).arg(c.kind).toStdString());
        if (c.kind == 1) {
            std::lock_guard<std::mutex> g(lock);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_FALSE(errors[0].isEmpty());
        }
    }
}

TEST_F(BackupThumbnailsDone, BackupsOfWholePhotosDoNotRaiseItAndBackupsAreToldApart)
{
    // a whole-photo backup, then a thumbnail backup: only the second is told
    const std::int32_t whole = hub.BackupPhotos({{10100, {}, {}}}, 0);
    ASSERT_GT(whole, 0);
    ASSERT_TRUE(pumpUntil([&] { return seen().contains(QStringLiteral("backup end")); }));
    const std::int32_t thumbs = hub.BackupPhotos({{19999, {}, {}}}, 1);
    ASSERT_GT(thumbs, 0);
    // The first backup has already ended here, and the second one's end is recorded before its
    // thumbnail line. When after(1) returns, both "backup end" lines are therefore present, and
    // the single thumbnail line must carry the second id.
    const QStringList got = after(1);
    EXPECT_EQ(got.count(QStringLiteral("backup end")), 2);
    EXPECT_EQ(got.filter(QStringLiteral("thumbnails")).join(QLatin1Char('|')).toStdString(),
              QStringLiteral("thumbnails %1 kind 1").arg(thumbs).toStdString());
}

} // namespace thumbnailsdone
