// Photos on their way to an FTP folder when the hub is killed (SIGKILL): the photo store holds each
// photo whole, and the next upload replaces the copy the kill cut short (each copy is named by its
// photo's key), so the folder ends with every photo whole.
#include "CrashHarness.h"
#include "child/CrashScenario.h"
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace crashtest;

namespace {

// Every file below the folder, by path, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, pvtest::readFile(path));
    }
    return out;
}

class CrashPhotos : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::prepareFirebird();
        pvtest::useOwnHomeFolders();
        ftp = new pvtest::FTPTestPeer(false, pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvInetService/ftp_test_server.py"));
    }
    static void TearDownTestSuite()
    {
        delete ftp;
        ftp = nullptr;
    }

    // Each stored photo's key and whether its bytes still hash to it.
    QMap<QString, bool> storedPhotos()
    {
        QMap<QString, bool> out;
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("photos"));
        pv::fb::Error error;
        if (!pv::fb::openConnection(c, file.path(), &error)) {
            ADD_FAILURE() << error.message.toStdString();
            return out;
        }
        {
            QSqlQuery q(QSqlDatabase::database(c, false));
            EXPECT_TRUE(q.exec(QStringLiteral("select PQZJP_HASH, PQZJP_ORIGINAL from PV_QZJ_PHOTO")));
            while (q.next())
                out.insert(q.value(0).toString(), photoKey(q.value(1).toByteArray()) == q.value(0).toString());
        }
        pv::fb::closeConnection(c);
        return out;
    }

    static inline pvtest::FTPTestPeer* ftp = nullptr;
    pvtest::TempDatabase file;
};

TEST_F(CrashPhotos, PhotosCutMidUploadAreWholeInTheStoreAndOnTheFolderAfterTheNextUpload)
{
    ASSERT_TRUE(ftp && ftp->started()) << (ftp ? ftp->errorText().toStdString() : std::string());
    pvtest::execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                                  "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (10010, 'Plain', ?, 'user', 'secret', 'ftp://127.0.0.1', '/', "
                                  "'http://127.0.0.1/')"),
                   {ftp->port()});
    pvtest::execOn(file.path(), QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) "
                                               "values (?, 10010, 'PV_LK_DEFAULT_ALBUM', 'Y')"),
                   {kFtpFolder});
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch());
    QList<QByteArray> photos;
    QStringList keys;
    for (int i = 0; i < kPhotoCount; ++i) {
        photos.append(photoBytes(tag, i));
        keys.append(photoKey(photos.last()));
    }
    // the copy of a photo on the folder, by its key
    const auto copyOf = [&](const QString& key) {
        const QMap<QString, QByteArray> files = filesBelow(ftp->root());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.key().contains(key))
                return it.key();
        return QString();
    };
    QStringList args{QStringLiteral("first"), file.path(), QStringLiteral("photos"), tag, QString()};
    {
        ChildRun first(args, QProcessEnvironment::systemEnvironment());
        ASSERT_FALSE(first.waitLine(QStringLiteral("sent")).isEmpty()) << first.lines().join('\n').toStdString() << first.errors().toStdString();
        // killed once the first photo is whole on the folder
        ASSERT_TRUE(first.waitFor([&] {
            const QString path = copyOf(keys[0]);
            return !path.isEmpty() && QFileInfo(path).size() == photos[0].size();
        })) << first.lines().join('\n').toStdString();
        first.kill();
    }
    // the store holds every photo whole
    QMap<QString, bool> stored = storedPhotos();
    ASSERT_EQ(stored.size(), kPhotoCount);
    for (const QString& key : keys)
        EXPECT_TRUE(stored.value(key)) << key.toStdString();
    // a copy cut short: whatever the kill left of the second photo is made half of it
    QString cut = copyOf(keys[1]);
    if (cut.isEmpty())
        cut = QString(copyOf(keys[0])).replace(keys[0], keys[1]);
    ASSERT_TRUE(pvtest::writeFile(cut, photos[1].left(photos[1].size() / 2)));

    args[0] = QStringLiteral("restart");
    ChildRun restart(args, QProcessEnvironment::systemEnvironment());
    const int code = restart.finish();
    const QString out = restart.lines().join(QLatin1Char('\n'));
    ASSERT_EQ(code, 0) << out.toStdString() << restart.errors().toStdString();
    int uploaded = 0;
    for (const QString& line : restart.lines())
        uploaded += line.startsWith(QStringLiteral("uploaded ")) && line.endsWith(QStringLiteral(" 1")) ? 1 : 0;
    EXPECT_EQ(uploaded, kPhotoCount) << out.toStdString();

    // every photo whole on the folder, under its key; nothing cut left
    const QMap<QString, QByteArray> copies = filesBelow(ftp->root());
    for (int i = 0; i < kPhotoCount; ++i) {
        const QString path = copyOf(keys[i]);
        ASSERT_FALSE(path.isEmpty()) << i;
        EXPECT_TRUE(copies.value(path) == photos[i]) << path.toStdString() << " holds " << copies.value(path).size() << " bytes";
    }
    stored = storedPhotos();
    EXPECT_EQ(stored.size(), kPhotoCount);
    for (const QString& key : keys)
        EXPECT_TRUE(stored.value(key)) << key.toStdString();
}

} // namespace
