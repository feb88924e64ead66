// The photo-manager store: web photo accounts, FTP targets and stored web copies.
#include "core/db/DbTestSupport.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Forty hex digits in upper case. The letters matter: a test looks the photo up by the lower-case
// form and expects no match.
const QString kManagerPhotoKey = QStringLiteral("00112233445566778899AABBCCDDEEFF00112233");
// Seals both passwords in SetUp, so a test has to pass this same text to read them back.
const QString kPasskey = QStringLiteral("{6A1B1C2D-0000-4000-8000-000000000001}");

// Each test starts with one stored picture, one web account with two albums, and one FTP server
// with two folders. The rows are written by SQL with fixed ids, which the tests then use as
// targets: 10002 and 10003 are albums, 10011 and 10012 are folders, 10001 and 10010 are their
// owners.
class PhotoManagerStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        TPvQjExecResultRec r;
        photoId = task->Photo()->StorePicture(kManagerPhotoKey, QStringLiteral("png"), "T", "I", r);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // photoId being a real id.
        ASSERT_GT(photoId, 0) << r.Message.toStdString();
        // One sealed text serves both the account and the FTP server. It is bound as a parameter
        // below, while the account's token goes in as plain text.
        const QString sealed = pv::DBCrypto::encrypt(QStringLiteral("s3cret"), kPasskey, pv::DBCrypto::kRandomKeyIterations);
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_USERNAME, "
                            "PQZJWPA_PASSWORD, PQZJWPA_AUTH_METHOD, PQZJWPA_HOST_ID) values (10001, 'Mine', 'tok', 'u1', 'me', ?, 2, 3)"),
             {sealed});
        // The album with the higher id goes in first. The account test expects 10002 ahead of
        // 10003, so a list that merely followed the order of insertion would fail.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID, PQZJWPAB_TYPE) "
                            "values (10003, 'a-2', 'Second', 10001, 5)"));
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID, PQZJWPAB_TYPE) "
                            "values (10002, 'PV_LK_DEFAULT_ALBUM', 'PV_LK_DEFAULT_ALBUM', 10001, 4)"));
        // The port, the mixed-case host with its scheme and the 'N' for passive mode are all
        // values that must come back unchanged, or as false for the flag.
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                            "PQZJF_REMOTE_PATH, PQZJF_URL_LINK, PQZJF_USE_PASSIVE) values (10010, 'Site', 2121, 'ftpuser', ?, 'ftp://Example.org', "
                            "'/www', 'http://example.org/www', 'N')"),
             {sealed});
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10011, 10010, 'photos', 'N')"));
        // The root folder carries the default album's marker as its name; GetFTPTarget has to turn
        // that into an empty folder.
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10012, 10010, "
                            "'PV_LK_DEFAULT_ALBUM', 'Y')"));
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        pvtest::execOn(file.path(), sql, params);
    }

    // Reads the file through a connection of its own, so the checks see what the store has really
    // written and not what it reports. The columns of a row come back joined by a bar, as in
    // "w1|Y".
    QStringList queryRowsOf(const QString& sql)
    {
        // Connections are registered by name, so a unique one keeps this apart from others open at
        // the same time.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fixture"));
        pv::fb::Error error;
        if (!pv::fb::openConnection(c, file.path(), &error))
            return {error.message};
        const QStringList rows = queryRows(c, sql);
        pv::fb::closeConnection(c);
        return rows;
    }

    // Declared ahead of the task, so the task is released first when the test ends.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    std::int64_t photoId = 0;
};

// Reads the account with the right passkey, then with a wrong one, then by an unknown id, all into
// the same record. The reuse is deliberate to the checks: whatever a call leaves behind from the
// one before it shows up as a failure.
TEST_F(PhotoManagerStore, AccountComesWithItsAlbumsAndOpenedSecrets)
{
    TPvQjExecResultRec r;
    TPvLkPhotoServiceAccountRec account;
    ASSERT_TRUE(task->PhotoManager()->GetServiceAccount(10001, kPasskey, account, r)) << r.Message.toStdString();
    EXPECT_EQ(account.Name, QStringLiteral("Mine"));
    EXPECT_EQ(account.ServiceId, 3);
    EXPECT_EQ(account.UserId, QStringLiteral("u1"));
    EXPECT_EQ(account.Authenticate.AuthKind, 2);
    EXPECT_EQ(account.Authenticate.Token, QStringLiteral("tok")); // written plain before sealing
    EXPECT_EQ(account.Authenticate.UserName, QStringLiteral("me"));
    EXPECT_EQ(account.Authenticate.Password, QStringLiteral("s3cret"));
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(account.Albums.size(), 2);
    EXPECT_EQ(account.Albums[0].AlbumId, QStringLiteral("PV_LK_DEFAULT_ALBUM"));
    EXPECT_EQ(account.Albums[1].Id, 10003);
    EXPECT_EQ(account.Albums[1].AlbumType, 5);

    // another passkey never shows the sealed text
    ASSERT_TRUE(task->PhotoManager()->GetServiceAccount(10001, QStringLiteral("wrong"), account, r));
    // The call still succeeds with a wrong passkey; only the password is lost. The record held
    // "s3cret" from the first read, so the empty text also shows that it was overwritten.
    EXPECT_TRUE(account.Authenticate.Password.isEmpty());
    // An unknown id is an ordinary "not found": the result is false, but Failed stays unset and
    // the record comes back with account id 0.
    EXPECT_FALSE(task->PhotoManager()->GetServiceAccount(99, kPasskey, account, r));
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(account.AccountId, 0);
}

// A target is looked up by the id of its folder, and the server's data is joined to it. The
// password is opened with the passkey on the way.
TEST_F(PhotoManagerStore, FTPTargetsNameTheirServer)
{
    struct Case {
        std::int32_t id;
        bool found;
        QString folder;
    };
    // 10011 is a named folder and 10012 the root, whose folder is empty. 10010 is the id of the
    // server itself and not of a folder, so nothing is found.
    for (const Case& c : {Case{10011, true, QStringLiteral("photos")}, Case{10012, true, QString()}, Case{10010, false, QString()}}) {
        SCOPED_TRACE(c.id);
        TPvQjExecResultRec r;
        TPvLkFTPServiceInfoRec target;
        ASSERT_EQ(task->PhotoManager()->GetFTPTarget(c.id, kPasskey, target, r), c.found) << r.Message.toStdString();
        // The fields of the target are only checked when there was one to find.
        if (!c.found)
            continue;
        EXPECT_EQ(target.Folder, c.folder);
        EXPECT_EQ(target.AccountId, 10010);
        EXPECT_EQ(target.Host, QStringLiteral("ftp://Example.org"));
        EXPECT_EQ(target.Port, 2121);
        EXPECT_EQ(target.UserName, QStringLiteral("ftpuser"));
        EXPECT_EQ(target.Password, QStringLiteral("s3cret"));
        EXPECT_EQ(target.RootFolder, QStringLiteral("/www"));
        EXPECT_EQ(target.WebAddress, QStringLiteral("http://example.org/www"));
        EXPECT_FALSE(target.Passive);
    }
}

// Follows one stored copy through its life: not there, saved, replaced by a second save, looked up
// with slightly wrong arguments, and joined by a copy for another method.
TEST_F(PhotoManagerStore, SavedCopyIsFoundOncePerTargetAndMethod)
{
    auto store = task->PhotoManager();
    TPvQjExecResultRec r;
    QString address;
    // Before the first save a lookup finds nothing, and that is no failure.
    EXPECT_FALSE(store->FindUploadedCopy(kManagerPhotoKey, 10003, PvPhotoUploadMethod::Service, address, r));
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();

    TPvLkPhotoPostRec post;
    post.PhotoId = static_cast<std::int32_t>(photoId);
    post.WebPhotoId = QStringLiteral("w1");
    // The quote and the SQL after it have to reach the column as plain text; a statement with the
    // address pasted into it would break here.
    post.WebAddress = QStringLiteral("http://x/1.png'; drop table PV_QZJ_PHOTO; --");
    post.WebAddressHash = QStringLiteral("AB");
    post.TargetId = 10003;
    const auto id = store->SavePhotoPost(post, r);
    ASSERT_GT(id, 0) << r.Message.toStdString();
    post.WebAddress = QStringLiteral("http://x/2.png");
    EXPECT_EQ(store->SavePhotoPost(post, r), id); // a second upload to the same target replaces the copy

    struct Case {
        QString key;
        std::int32_t target;
        std::uint8_t method;
        QString address;
    };
    // Only the first case matches in key, target and method. The others change one thing at a
    // time: the method, the target, the case of the key, and last an empty key with method 0. The
    // address variable is shared by all cases, so after the hit in the first one the second also
    // proves that a miss clears it.
    for (const Case& c : {Case{kManagerPhotoKey, 10003, PvPhotoUploadMethod::Service, QStringLiteral("http://x/2.png")},
                          Case{kManagerPhotoKey, 10003, PvPhotoUploadMethod::FTP, QString()}, Case{kManagerPhotoKey, 10002, PvPhotoUploadMethod::Service, QString()},
                          Case{kManagerPhotoKey.toLower(), 10003, PvPhotoUploadMethod::Service, QString()}, Case{QString(), 10003, 0, QString()}}) {
        SCOPED_TRACE(c.key.toStdString() + " " + std::to_string(c.target) + " " + std::to_string(c.method));
        // The expected address doubles as the expected result: an empty one stands for "not
        // found".
        EXPECT_EQ(store->FindUploadedCopy(c.key, c.target, c.method, address, r), !c.address.isEmpty());
        EXPECT_EQ(address, c.address);
    }

    // The post never had its method set until now, and its copy was found under Service, so that
    // is what an untouched record counts as.
    post.UploadMethod = PvPhotoUploadMethod::FTP;
    post.TargetId = 10011;
    // Another method and target make a new copy instead of replacing the first.
    EXPECT_NE(store->SavePhotoPost(post, r), id);
    // Three saves leave two copies, as the second save reused the row of the first.
    EXPECT_EQ(queryRowsOf(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO")), QStringList{QStringLiteral("2")});
    // The same three saves leave a single property row, with the web id that all of them carried.
    EXPECT_EQ(queryRowsOf(QStringLiteral("select PQZJPSP_PHOTO_ID, PQZJPSP_IS_PUBLIC from PV_QZJ_PHOTO_SERVICE_PROP")),
              QStringList{QStringLiteral("w1|Y")});
}

// The id lies 1000 above the stored picture, so there is no photo to attach the copy to. The store
// has to answer with id 0, the failure flag and a message, all three.
TEST_F(PhotoManagerStore, CopyOfAnUnknownPhotoIsRefusedWithTheReason)
{
    TPvQjExecResultRec r;
    TPvLkPhotoPostRec post;
    post.PhotoId = static_cast<std::int32_t>(photoId) + 1000;
    post.TargetId = 10003;
    EXPECT_EQ(task->PhotoManager()->SavePhotoPost(post, r), 0);
    EXPECT_TRUE(r.Failed);
    EXPECT_FALSE(r.Message.isEmpty());
}

// Saves the same web photo into two albums, a second one as a thumbnail only, and a third with an
// unusable extension. It then reads the tables directly, and last lets MarkPhotosToDownload decide
// from those rows what is still to be fetched.
TEST_F(PhotoManagerStore, ImportedPhotosAreStoredOnceAndKeepTheirAlbumsAndTags)
{
    // Returns the id together with the result, so each call can be judged alone. The varying
    // arguments are the web id, the album, the original bytes, the thumbnail flag and the
    // extension.
    const auto save = [&](const QString& webId, std::int32_t album, const QByteArray& original, std::uint8_t thumbOnly, const QString& ext) {
        TPvLkImportedPhotoInfoRec p;
        p.ThumbnailOnly = thumbOnly;
        p.Title = QStringLiteral("Title ") + webId;
        p.Description = QString(300, QLatin1Char('d')); // longer than the column
        p.PhotoURL = QStringLiteral("http://img.example/") + webId + QStringLiteral(".jpg");
        p.PhotoURLHash = QStringLiteral("URLHASH") + webId;
        // The repeated tag and the one of 80 characters must not make the save fail; the count
        // further down expects two tags from these three.
        p.Tags = {{QStringLiteral("sea"), 1}, {QStringLiteral("sea"), 1}, {QString(80, QLatin1Char('t')), 1}};
        p.ThumbnailExt = QStringLiteral("png");
        p.OriginalExt = ext;
        p.AlbumId = album;
        p.WebPhotoId = webId;
        p.Thumbnail = "thumb";
        p.Original = original;
        // The hash is derived from the bytes, so two calls with "bytes-1" both give "HASH-bytes-1"
        // and are recognisable as the same picture.
        p.OriginalHash = original.isEmpty() ? QString() : QStringLiteral("HASH-") + QString::fromLatin1(original);
        TPvQjExecResultRec r;
        const std::int64_t id = task->PhotoManager()->SaveImportedPhoto(p, r);
        return std::make_pair(id, r);
    };
    const auto [first, r1] = save(QStringLiteral("w1"), 10003, "bytes-1", 0, QStringLiteral("jpg"));
    ASSERT_GT(first, 0) << r1.Message.toStdString();
    // the same picture listed in another album is the same photo, now in both albums
    const auto [again, r2] = save(QStringLiteral("w1"), 10002, "bytes-1", 0, QStringLiteral("jpg"));
    EXPECT_EQ(again, first) << r2.Message.toStdString();
    // The flag is set although original bytes are handed over; they must not be stored.
    const auto [thumb, r3] = save(QStringLiteral("w2"), 10003, "ignored", 1, QStringLiteral("jpg"));
    ASSERT_GT(thumb, 0) << r3.Message.toStdString();
    EXPECT_NE(thumb, first);
    // An extension with path characters in it is refused and reported as a failure.
    const auto [bad, r4] = save(QStringLiteral("w3"), 10003, "bytes-3", 0, QStringLiteral("../x"));
    EXPECT_LE(bad, 0);
    EXPECT_TRUE(r4.Failed);

    // The first photo keeps its original with type 0; the thumbnail gets type 2 and no original.
    // Both descriptions are cut from 300 to 100 characters. Sorting by id puts the first photo
    // ahead of the one saved later.
    EXPECT_EQ(queryRowsOf(QStringLiteral("select PQZJP_IMAGE_TYPE, char_length(PQZJP_DESCRIPTION), iif(PQZJP_ORIGINAL is null, 'none', 'kept') "
                                         "from PV_QZJ_PHOTO where PQZJP_ID in (%1, %2) order by PQZJP_ID").arg(first).arg(thumb)),
              (QStringList{QStringLiteral("0|100|kept"), QStringLiteral("2|100|none")}));
    // The photo was saved twice with three tags each time, yet has two: "sea" once and the long
    // one.
    EXPECT_EQ(queryRowsOf(QStringLiteral("select count(*) from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = %1").arg(first)),
              QStringList{QStringLiteral("2")});
    // Both albums point to the one photo, each copy with the web id "w1".
    EXPECT_EQ(queryRowsOf(QStringLiteral("select w.PQZJWP_ALBUM_ID, s.PQZJPSP_PHOTO_ID from PV_QZJ_WEB_PHOTO w join PV_QZJ_PHOTO_SERVICE_PROP s "
                                         "on s.PQZJPSP_ID = w.PQZJWP_PROP_ID where w.PQZJWP_PQZJP_ID = %1 order by 1").arg(first)),
              (QStringList{QStringLiteral("10002|w1"), QStringLiteral("10003|w1")}));

    // only the photos an album does not hold yet are marked, by their exact key
    TPvLkPackPhotoDownloadRec pack;
    // Album 10003 holds w1 and w2, so these stay at 0, while w9 and the upper-case W1 are marked
    // 1. An empty key is left at 0. Album 10002 gets a 1 for w2, because that photo was only saved
    // for 10003.
    pack.Albums = {{10003, 5, QString(), QStringLiteral("a-2"), {{QStringLiteral("w1"), {}, 0}, {QStringLiteral("W1"), {}, 0}, {QStringLiteral("w2"), {}, 0},
                                                                  {QStringLiteral("w9"), {}, 0}, {QString(), {}, 0}}},
                   {10002, 4, QString(), QStringLiteral("PV_LK_DEFAULT_ALBUM"), {{QStringLiteral("w2"), {}, 0}}}};
    TPvQjExecResultRec r;
    task->PhotoManager()->MarkPhotosToDownload(pack, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Flattened in the order of the pack: five marks for the first album, then one for the second.
    QList<int> marks;
    for (const auto& album : pack.Albums)
        for (const auto& photo : album.Photos)
            marks << photo.Download;
    EXPECT_EQ(marks, (QList<int>{0, 1, 0, 1, 0, 1}));
}

} // namespace
