// The photo store, stored web pictures, article pictures and the known tags.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Exercises the task's Photo, PhotoManager and Article interfaces against a temporary database
// that SetUp signs in to. Pictures go in through store(), which fails the test when the result
// record says Failed and returns the row id that later reads use. The reads check returned bytes,
// return value and result record together, because a missing row and a failed call are reported
// differently. Google Test builds a new fixture for each test, so the same key can be used again
// without meeting an earlier picture.
class PhotoStore : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes Google Test skip the test body, so no test runs on a task
    // that is not signed in.
    void SetUp() override { ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0); }

    // Takes the image before the thumbnail, while StorePicture takes the thumbnail first; keep the
    // two orders apart when passing both. The check is EXPECT because ASSERT macros need a
    // function that returns void.
    std::int64_t store(const QString& key, const QString& ext, const QByteArray& image = "IMAGE", const QByteArray& thumb = "THUMB")
    {
        TPvQjExecResultRec r;
        const auto id = task->Photo()->StorePicture(key, ext, thumb, image, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }

    // Members are destroyed in reverse order, so the task is released before the temporary
    // database it has open.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");

TEST_F(PhotoStore, StoredPictureIsFoundByKeyAndReadInEachMode)
{
    const auto id = store(kKey, QStringLiteral("webp"), "IMAGEBYTES", "THUMBBYTES"); // a type the schema does not seed
    ASSERT_GT(id, 0);
    // This call passes png and the default bytes. The reads below still expect webp and
    // IMAGEBYTES, so they also show that the second store overwrote nothing.
    EXPECT_EQ(store(kKey, QStringLiteral("png")), id); // the same key keeps the stored picture
    TPvQjExecResultRec r;
    EXPECT_EQ(task->Photo()->FindPhotoByKey(kKey, r), id);
    EXPECT_EQ(task->Photo()->FindPhotoByKey(QStringLiteral("FF"), r), 0);
    EXPECT_EQ(task->Photo()->GetPhotoImage(id, r), QByteArray("IMAGEBYTES"));

    // What each read mode must deliver; an empty array means the mode leaves that field empty,
    // although the stored picture has bytes for it.
    struct Case {
        int mode;
        QByteArray thumb;
        QByteArray image;
    };
    for (const Case& c : {Case{PvPhotoReadMode::Everything, "THUMBBYTES", "IMAGEBYTES"}, Case{PvPhotoReadMode::Thumbnail, "THUMBBYTES", ""},
                          Case{PvPhotoReadMode::Image, "", "IMAGEBYTES"}, Case{PvPhotoReadMode::InfoOnly, "", ""}}) {
        SCOPED_TRACE(c.mode);
        // A new record per mode, so bytes from the previous read cannot make this one pass.
        TPvQjPhotoInfoRec photo;
        ASSERT_TRUE(task->Photo()->GetPhoto(id, c.mode, photo, r)) << r.Message.toStdString();
        EXPECT_EQ(photo.Id, id);
        EXPECT_EQ(photo.Hash, kKey);
        EXPECT_EQ(photo.FileExt, QStringLiteral("webp"));
        // StorePicture was given only webp, the type of the image; the thumbnail reports png
        // whatever the image type is here.
        EXPECT_EQ(photo.ThumbnailExt, QStringLiteral("png"));
        EXPECT_EQ(photo.Thumbnail, c.thumb);
        EXPECT_EQ(photo.Image, c.image);
    }
    TPvQjPhotoInfoRec none;
    // A missing row gives false with Failed clear, so callers can tell "not there" from a database
    // error.
    EXPECT_FALSE(task->Photo()->GetPhoto(id + 1000, PvPhotoReadMode::InfoOnly, none, r));
    EXPECT_FALSE(r.Failed);
}

// Originals are read whole at sizes around the engine's segment and page sizes, outside and inside
// a batch (which sees its own uncommitted pictures).
TEST_F(PhotoStore, OriginalsAreReadWholeAtEverySize)
{
    // The two lists run in parallel: originals[i] holds the bytes stored under ids[i].
    QList<std::int64_t> ids;
    QList<QByteArray> originals;
    for (const int size : {1, 8191, 65535, 65536, 65537, 3 * 1024 * 1024 + 7}) {
        // Leaving the bytes uninitialized is fine because the loop below writes all of them.
        QByteArray bytes(size, Qt::Uninitialized);
        // Neighbouring bytes differ by 16 or 17, so a lost or doubled byte shows up in the
        // comparison. For size 8191 the first byte is 8191 >> 3 = 1023, kept as 0xFF, and the next
        // is 8322 >> 3 = 1040, kept as 0x10. The largest product, about 412 million, still fits an
        // int.
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + size) >> 3);
        // The size padded with zeros to 40 characters, such as 36 zeros and then 8191. Keys must
        // differ here, since a repeated key would return the earlier picture's id.
        const QString key = QStringLiteral("%1").arg(size, 40, 10, QLatin1Char('0'));
        ids << store(key, QStringLiteral("jpg"), bytes);
        originals << bytes;
    }
    TPvQjExecResultRec r;
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(originals[i].size());
        EXPECT_EQ(task->Photo()->GetPhotoImage(ids[i], r), originals[i]);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    }
    EXPECT_TRUE(task->Photo()->GetPhotoImage(ids.last() + 1000, r).isEmpty());
    EXPECT_FALSE(r.Failed);

    // The batch is opened on the Article interface but must also cover what the Photo interface
    // stores and reads.
    task->Article()->BeginBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    const std::int64_t inBatch = store(QStringLiteral("B").repeated(40), QStringLiteral("jpg"), originals.last());
    EXPECT_EQ(task->Photo()->GetPhotoImage(inBatch, r), originals.last());
    EXPECT_EQ(task->Photo()->GetPhotoImage(ids.first(), r), originals.first());
    task->Article()->RollbackBatch();
    // The rollback removed the row, so its id now reads like an unknown one: no bytes and no
    // failure.
    EXPECT_TRUE(task->Photo()->GetPhotoImage(inBatch, r).isEmpty());
    EXPECT_FALSE(r.Failed);
}

// Reading into a caller's buffer writes in place only when no one else holds it and it has room:
// a copy handed out before must keep its bytes.
TEST_F(PhotoStore, OriginalReadIntoABufferLeavesOtherHoldersAlone)
{
    const QByteArray small(1000, 's');
    const QByteArray large(200 * 1024 + 3, 'L');
    const std::int64_t smallId = store(QStringLiteral("S").repeated(40), QStringLiteral("jpg"), small);
    const std::int64_t largeId = store(QStringLiteral("L").repeated(40), QStringLiteral("jpg"), large);
    TPvQjExecResultRec r;

    struct Case {
        const char* name;
        int room;    // bytes the buffer holds before the read
        bool shared; // another copy of it is held
        std::int64_t id;
        QByteArray expected;
        bool inPlace;
    };
    // The small photo has 1000 bytes and the large one 204803. A buffer of 307200 bytes can take
    // either in place, one of 100 bytes cannot take the large one, and a shared buffer must be
    // left for a new one despite its room.
    for (const Case& c : {Case{"empty", 0, false, smallId, small, false}, Case{"room enough", 300 * 1024, false, smallId, small, true},
                          Case{"room enough, larger photo", 300 * 1024, false, largeId, large, true},
                          Case{"too small", 100, false, largeId, large, false},
                          Case{"held elsewhere", 300 * 1024, true, smallId, small, false}}) {
        SCOPED_TRACE(c.name);
        QByteArray buffer(c.room, 'x');
        // QByteArray copies share their data until one is written to, so this copy makes buffer no
        // longer the sole holder.
        const QByteArray other = c.shared ? buffer : QByteArray();
        // constData() does not detach. Calling data() here would give a shared buffer its own
        // storage and spoil the address comparison below.
        const char* before = buffer.constData();
        ASSERT_TRUE(task->Photo()->ReadPhotoImage(c.id, buffer, r)) << r.Message.toStdString();
        EXPECT_EQ(buffer, c.expected);
        EXPECT_EQ(buffer.constData() == before, c.inPlace);
        if (c.shared)
            EXPECT_EQ(other, QByteArray(c.room, 'x'));
    }
    QByteArray stale(10, 'x');
    // Unlike GetPhoto, this read returns true for an unknown id and reports the absence by
    // emptying the buffer.
    EXPECT_TRUE(task->Photo()->ReadPhotoImage(largeId + 1000, stale, r));
    EXPECT_TRUE(stale.isEmpty()) << "no photo, no bytes";
}

TEST_F(PhotoStore, BadKeysAndExtensionsAreRefused)
{
    TPvQjExecResultRec r;
    for (const QString& ext : {QStringLiteral("../x"), QStringLiteral(""), QStringLiteral("p g")}) {
        task->Photo()->StorePicture(kKey, ext, "T", "I", r);
        EXPECT_TRUE(r.Failed) << ext.toStdString();
    }
    // The extension is a valid one, so the refusal can only come from the empty key.
    task->Photo()->StorePicture(QString(), QStringLiteral("png"), "T", "I", r);
    EXPECT_TRUE(r.Failed);
}

TEST_F(PhotoStore, StoredPictureAsFileOnlyForSafeNames)
{
    store(kKey, QStringLiteral("png"), "PNGBYTES");
    TempFolder out;
    TPvQjExecResultRec r;
    QString name;
    ASSERT_TRUE(task->PhotoManager()->GetStoredPictureFile(kKey, out.path(), name, r)) << r.Message.toStdString();
    EXPECT_EQ(name, QDir(out.path()).filePath(kKey + QStringLiteral(".png")));
    EXPECT_EQ(readFile(name), QByteArray("PNGBYTES"));

    struct Case {
        QString key;
        const char* why;
    };
    // The first two keys hold path characters, the third is well formed but has no picture, and
    // the last is empty. All must return false and leave the name empty.
    for (const Case& c : {Case{QStringLiteral("../../etc/passwd"), "path"}, Case{QStringLiteral("ABC/DEF"), "separator"},
                          Case{QStringLiteral("ABCDEF"), "not stored"}, Case{QString(), "empty"}}) {
        SCOPED_TRACE(c.why);
        QString file;
        EXPECT_FALSE(task->PhotoManager()->GetStoredPictureFile(c.key, out.path(), file, r));
        EXPECT_TRUE(file.isEmpty());
    }
    // Only the file from the successful call is in the folder, so the refused keys wrote nothing
    // beside it.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(PhotoStore, ArticlePicturesComeFromTheGeneratorWithPhotoAndKind)
{
    TPvQjExecResultRec r;
    {
        // The group row is inserted over a separate connection with a unique name, so it cannot
        // clash with the task's own. The article below refers to this row by its id, -2.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("group"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error)) << error.message.toStdString();
        // Passing false fetches the open connection without opening it again. The temporary query
        // is gone at the end of the statement, before closeConnection runs.
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'U', 1)"));
        pv::fb::closeConnection(c);
    }
    TPvQjDBArticleRec article;
    article.Title = QStringLiteral("With pictures");
    article.GroupId = -2;
    task->Article()->Save(article, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    const auto photo = store(kKey, QStringLiteral("png"));

    const auto first = task->Article()->NewPictureId(r);
    const auto second = task->Article()->NewPictureId(r);
    EXPECT_GT(second, first);
    TPvQjDBArticlePictureRec pic;
    pic.ArticleId = article.Id;
    pic.PhotoId = photo;
    pic.Kind = 1;
    task->Article()->SavePicture(pic, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // No Id was set on the record; SavePicture fills one in, and it lies beyond both numbers
    // already drawn.
    EXPECT_GT(pic.Id, second);

    std::int64_t photoId = 0;
    std::uint8_t kind = 0;
    ASSERT_TRUE(task->Article()->GetPicture(pic.Id, photoId, kind, r));
    EXPECT_EQ(photoId, photo);
    EXPECT_EQ(kind, 1);
    // The first number was drawn but never saved, so there is no row for it. photoId still holds
    // the earlier answer and must be reset to 0.
    EXPECT_FALSE(task->Article()->GetPicture(first, photoId, kind, r));
    EXPECT_EQ(photoId, 0);
}

TEST_F(PhotoStore, KnownTagsAreAddedOnceAndListedByName)
{
    TPvQjExecResultRec r;
    // The list covers a plain tag, one with spaces around it, a repeat and a blank. None is an
    // error: " art " is stored trimmed, while the repeat and the blank add nothing to the list.
    for (const QString& tag : {QStringLiteral("travel"), QStringLiteral(" art "), QStringLiteral("travel"), QStringLiteral("  ")}) {
        task->Article()->AddTag(tag, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    }
    task->Article()->AddTag(QString(201, QLatin1Char('x')), r);
    EXPECT_TRUE(r.Failed);
    // GetAllTags appends to the caller's list, so "kept" stays in front. The stored tags follow by
    // name, art before travel, though travel was added first.
    QStringList tags{QStringLiteral("kept")};
    task->Article()->GetAllTags(tags, r);
    EXPECT_EQ(tags, (QStringList{QStringLiteral("kept"), QStringLiteral("art"), QStringLiteral("travel")}));
}

} // namespace
