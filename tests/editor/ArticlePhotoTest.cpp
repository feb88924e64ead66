// Pictures for articles from the photo store, the article store, local files and web addresses.
#include "ArticlePictureFixture.h"
#include "editor/PvQjArticleFileDownload.h"
#include "editor/PvQjArticlePhoto.h"

#include "core/db/FirebirdEmbedded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>

using namespace edtest;

namespace {

// Builds one PNG chunk: a big-endian length, the four-letter kind, the data and a CRC. The length
// counts the data alone, while the CRC covers kind and data, so an empty IEND has length 0 but
// still a CRC over its four letters.
QByteArray pngChunk(const char* kind, const QByteArray& data)
{
    QByteArray body = QByteArray(kind, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : body) {
        crc ^= static_cast<unsigned char>(ch);
        // One step per bit: when the lowest bit is set, 0 - 1 gives a mask of all ones and the
        // polynomial is mixed in; when it is clear, the mask is 0 and only the shift remains.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    out += body;
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(crc, tail.data());
    return out + tail;
}

} // namespace

namespace edtest {
// A valid PNG header that declares far more pixels than Qt decodes.
QByteArray HugeDeclaredPng()
{
    // The header's 13 bytes are width, height, bit depth 8 and colour type 2 (true colour), with
    // the last three left at 0. The declared 100000 by 100000 makes ten thousand million pixels,
    // although the file itself is tiny.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(100000, ihdr.data());
    qToBigEndian<quint32>(100000, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    // qCompress puts a four-byte length before the zlib stream. An IDAT chunk holds the bare
    // stream, so those bytes are cut off.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) +
           pngChunk("IEND", {});
}
} // namespace edtest

namespace {

// Runs the photo object against a real database and two temporary folders, one for the program's
// data and one for source files. The data folder is asked for through a callback that reads a
// member, so a test can change it between calls without building a new object.
class ArticlePhoto : public ::testing::Test {
protected:
    void SetUp() override
    {
        photo = pv::makeIntf<TPvQjArticlePhoto>(db.task);
        photo->SetOnGetDataFolder([this](QString& folder) { folder = dataFolder; });
    }
    // Stores a generated picture directly under the given key, without checking the key, which
    // lets a test put unusual ones in the database. The source file is overwritten on each call.
    std::int64_t storePng(const QString& key, int w, int h)
    {
        const QString file = WritePicture(work.file(QStringLiteral("source.png")), w, h, "PNG");
        TPvQjExecResultRec r;
        const auto id = db.task->Photo()->StorePicture(key, QStringLiteral("png"), "T", pvtest::readFile(file), r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }
    QString cacheFile(const QString& key) const { return data.path() + QStringLiteral("/Photo Cache/") + key + QStringLiteral(".png"); }

    DBSession db;
    pvtest::TempFolder data;
    pvtest::TempFolder work;
    // Takes its value from the temporary folder, so it has to be declared after it.
    QString dataFolder = data.path();
    pv::IntfPtr<TPvQjArticlePhoto> photo;
};

const QString kKey = QStringLiteral("00112233445566778899AABBCCDDEEFF00112233");

TEST_F(ArticlePhoto, AlbumPictureIsCachedUnderItsKeyWithOneSeparator)
{
    const auto id = storePng(kKey, 40, 30);
    // With or without a slash at its end, the folder must lead to the same cache path, without a
    // doubled separator.
    for (const QString& folder : {data.path(), data.path() + QLatin1Char('/')}) {
        SCOPED_TRACE(folder.toStdString());
        dataFolder = folder;
        TPvQjArticlePictureRec pic;
        // A leftover id from earlier use of the record: the call must set it back to 0 and not
        // leave the 9 standing.
        pic.Id = 9;
        ASSERT_TRUE(photo->GetAlbumPicture(static_cast<std::int32_t>(id), pic));
        EXPECT_EQ(pic.Id, 0);
        EXPECT_EQ(pic.Info.PhotoId, id);
        EXPECT_EQ(pic.Info.Key, kKey);
        EXPECT_EQ(pic.Info.Kind, 0);
        EXPECT_EQ(pic.Info.LocalFile, cacheFile(kKey));
        EXPECT_EQ(pic.Info.Source, cacheFile(kKey));
        EXPECT_EQ(pic.Info.OriginalWidth, 40);
        EXPECT_EQ(pic.Info.OriginalHeight, 30);
        EXPECT_EQ(pic.Info.Link.LinkKind, 255);
        ASSERT_EQ(pic.Info.Link.Properties.size(), 1);
        EXPECT_EQ(pic.Info.Link.Properties[0].Value, QString::number(id));
        ASSERT_EQ(pic.Info.Properties.size(), 1);
        EXPECT_EQ(pic.Info.Properties[0].Name, QStringLiteral("src"));
    }
    // A cache file that exists is used as it is.
    WritePicture(cacheFile(kKey), 7, 5, "PNG");
    TPvQjArticlePictureRec pic;
    ASSERT_TRUE(photo->GetAlbumPicture(static_cast<std::int32_t>(id), pic));
    EXPECT_EQ(pic.Info.OriginalWidth, 7);

    TPvQjArticlePictureRec missing;
    // Values left from earlier use must be cleared on failure too, so a caller cannot mistake them
    // for a picture that was found.
    missing.Id = 4;
    missing.Info.PhotoId = 5;
    EXPECT_FALSE(photo->GetAlbumPicture(static_cast<std::int32_t>(id + 100), missing));
    EXPECT_EQ(missing.Id, 0);
    EXPECT_EQ(missing.Info.PhotoId, 0);
}

TEST_F(ArticlePhoto, UnsafeKeyOrExtensionFromTheDatabaseMakesNoCacheFile)
{
    // Joined to the cache folder as it stands, this key would climb two levels and end up outside
    // the data folder.
    const auto badKey = storePng(QStringLiteral("../../outside"), 10, 10);
    // This one has a usable key. Its extension is spoilt below by pointing the photo's row at a
    // new file type, so each of the two parts is tested alone.
    const auto badExt = storePng(kKey, 10, 10);
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("edit"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, db.file.path(), &error)) << error.message.toStdString();
        {
            QSqlQuery q(QSqlDatabase::database(c, false));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into PV_QZJ_FILE_TYPE (PQZJFT_FILE_EXT) values ('x/../y')")));
            ASSERT_TRUE(q.exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_PQZJFT_ID = (select PQZJFT_ID from PV_QZJ_FILE_TYPE "
                                              "where PQZJFT_FILE_EXT = 'x/../y') where PQZJP_ID = %1")
                                   .arg(badExt)));
        }
        pv::fb::closeConnection(c);
    }
    for (const auto id : {badKey, badExt}) {
        TPvQjArticlePictureRec pic;
        EXPECT_FALSE(photo->GetAlbumPicture(static_cast<std::int32_t>(id), pic));
        EXPECT_TRUE(pic.Info.LocalFile.isEmpty());
    }
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // the cache folder was created.
    EXPECT_TRUE(QDir(data.path() + QStringLiteral("/Photo Cache")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ArticlePhoto, ArticlePictureTakesItsStoredKind)
{
    const auto id = storePng(kKey, 12, 8);
    TPvQjExecResultRec r;
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("group"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, db.file.path(), &error)) << error.message.toStdString();
        // The query is a temporary that is gone at the end of this statement, before the
        // connection closes. The row it adds is the group that the article below is saved in.
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'U', 1)"));
        pv::fb::closeConnection(c);
    }
    TPvQjDBArticleRec article;
    article.GroupId = -2;
    db.task->Article()->Save(article, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBArticlePictureRec stored;
    stored.ArticleId = article.Id;
    stored.PhotoId = id;
    // An album picture reports kind 0, so 1 shows that the value came from the stored article
    // picture.
    stored.Kind = 1;
    db.task->Article()->SavePicture(stored, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    TPvQjArticlePictureRec pic;
    ASSERT_TRUE(photo->GetArticlePicture(static_cast<std::int32_t>(stored.Id), pic));
    EXPECT_EQ(pic.Info.Kind, 1);
    EXPECT_EQ(pic.Info.OriginalWidth, 12);
    EXPECT_FALSE(photo->GetArticlePicture(static_cast<std::int32_t>(stored.Id + 50), pic));
    EXPECT_GT(photo->QueryArticleStore(), stored.Id);
}

TEST_F(ArticlePhoto, LocalFiles)
{
    const QString png = WritePicture(work.file(QStringLiteral("holiday.png")), 64, 48, "PNG");
    const QString text = work.file(QStringLiteral("notes.jpg"));
    pvtest::writeFile(text, "just text");
    struct Case {
        QString file;
        bool found;
        int kind;
        int width;
        int height;
        bool keyed;
    };
    // The text file and the missing file both give kind 7 at 110 by 110. They differ in the key:
    // the text file has content to make one from, the missing file has none.
    for (const Case& c : {Case{png, true, 4, 64, 48, true}, Case{text, false, 7, 110, 110, true},
                          Case{work.file(QStringLiteral("gone.png")), false, 7, 110, 110, false}}) {
        SCOPED_TRACE(c.file.toStdString());
        TPvQjArticlePictureRec pic;
        // The existing SRC is matched regardless of case and changed in place, alt is kept, and
        // height and width are added at the end, which makes four properties.
        pic.Info.Properties = {{QStringLiteral("SRC"), QStringLiteral("old")}, {QStringLiteral("alt"), QStringLiteral("a")}};
        EXPECT_EQ(photo->GetLocalFilePicture(c.file, pic), c.found);
        EXPECT_EQ(pic.Info.Kind, c.kind);
        EXPECT_EQ(pic.Info.OriginalWidth, c.width);
        EXPECT_EQ(pic.Info.Height, c.height);
        EXPECT_EQ(pic.Info.Title, QFileInfo(c.file).fileName());
        EXPECT_EQ(!pic.Info.Key.isEmpty(), c.keyed);
        ASSERT_EQ(pic.Info.Properties.size(), 4);
        EXPECT_EQ(pic.Info.Properties[0].Name, QStringLiteral("SRC"));
        EXPECT_EQ(pic.Info.Properties[0].Value, c.file);
        EXPECT_EQ(pic.Info.Properties[2].Name, QStringLiteral("height"));
        EXPECT_EQ(pic.Info.Properties[3].Value, QString::number(c.width));
    }
    // A local file whose content is stored is known by its photo id.
    TPvQjExecResultRec r;
    TPvQjArticlePictureRec first;
    photo->GetLocalFilePicture(png, first);
    // Storing the bytes under the key worked out for the file is what lets the second lookup
    // recognise the same content and report its photo id.
    const auto id = db.task->Photo()->StorePicture(first.Info.Key, QStringLiteral("png"), "T", pvtest::readFile(png), r);
    TPvQjArticlePictureRec again;
    photo->GetLocalFilePicture(png, again);
    EXPECT_EQ(again.Info.PhotoId, id);
}

TEST_F(ArticlePhoto, WebPictureTakesTheFileOfTheHandlerWithItsRealExtension)
{
    const QString url = QStringLiteral("http://example.invalid/p.jpg");
    TPvQjArticlePictureRec pic;
    // With no handler set there is no local file, but the picture still gets its kind and keeps
    // the address as its source.
    photo->GetWebPicture(url, pic);
    EXPECT_EQ(pic.Info.Kind, 2);
    EXPECT_TRUE(pic.Info.LocalFile.isEmpty());
    EXPECT_EQ(pic.Info.Source, url);

    const QString misnamed = WritePicture(work.file(QStringLiteral("pic.jpg")), 20, 10, "PNG");
    const QString html = work.file(QStringLiteral("page.png"));
    pvtest::writeFile(html, "<html></html>");
    struct Case {
        QString given;
        QString local;
        int width;
    };
    // The PNG named .jpg comes back as pic.png, following its content. The page named .png is no
    // picture, so its local file stays empty and its width 0.
    for (const Case& c : {Case{misnamed, work.file(QStringLiteral("pic.png")), 20}, Case{html, QString(), 0}}) {
        photo->SetOnGetWebPicture([&](const QString& address, QString& local) {
            EXPECT_EQ(address, url);
            local = c.given;
        });
        TPvQjArticlePictureRec p;
        photo->GetWebPicture(url, p);
        EXPECT_EQ(p.Info.LocalFile, c.local);
        EXPECT_EQ(p.Info.OriginalWidth, c.width);
        ASSERT_EQ(p.Info.Properties.size(), 1);
        EXPECT_EQ(p.Info.Properties[0].Value, url);
    }
}

TEST_F(ArticlePhoto, StoreWebPictureKeepsOnlyRealPicturesWithAThumbnail)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool stored;
        const char* ext;
        QSize thumbnail;
    };
    // The scratch file has no extension, so the format passed in decides the encoding. It is read
    // back at once, which allows the next call to reuse it.
    auto encoded = [&](int w, int h, const char* format) {
        return pvtest::readFile(WritePicture(work.file(QStringLiteral("enc")), w, h, format));
    };
    // Thumbnails fit into 100 by 100 and keep their proportions: 300 by 150 becomes 100 by 50, and
    // 50 by 200 becomes 25 by 100. A picture that already fits, such as 30 by 20, is not enlarged.
    const Case cases[] = {
        {"wide.jpg", encoded(300, 150, "JPEG"), true, "jpg", QSize(100, 50)},
        {"small.png", encoded(30, 20, "PNG"), true, "png", QSize(30, 20)},
        {"png-named.jpg", encoded(50, 200, "PNG"), true, "png", QSize(25, 100)},
        {"page.jpg", "<html><body>moved</body></html>", false, "", {}},
        {"huge.png", HugeDeclaredPng(), false, "", {}},
        {"empty.png", "", false, "", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = QStringLiteral("http://pictures.invalid/%1/%2").arg(++n).arg(QLatin1String(c.name));
        // Not const, because storing may rename the file to suit its content and passes the new
        // path back through this variable.
        QString file = work.file(QString::fromLatin1(c.name));
        pvtest::writeFile(file, c.bytes);
        EXPECT_EQ(photo->StoreWebPicture(url, file), c.stored);
        TPvQjExecResultRec r;
        // The key is made from the address and not from the bytes, so a refused picture can be
        // looked up in the same way to show that nothing was stored.
        const auto id = db.task->Photo()->FindPhotoByKey(PvQjWebPictureKey(url), r);
        if (!c.stored) {
            EXPECT_EQ(id, 0);
            // A refused download is also deleted from disk, so the caller must not expect its file
            // to be there after a false result.
            EXPECT_FALSE(QFileInfo::exists(file));
            continue;
        }
        EXPECT_EQ(QFileInfo(file).suffix(), QLatin1String(c.ext));
        ASSERT_TRUE(QFileInfo::exists(file));
        TPvQjPhotoInfoRec stored;
        ASSERT_TRUE(db.task->Photo()->GetPhoto(id, PvPhotoReadMode::Everything, stored, r));
        // The stored image is the downloaded file byte for byte; only the thumbnail is a newly
        // made picture.
        EXPECT_EQ(stored.Image, c.bytes);
        EXPECT_EQ(stored.FileExt, QLatin1String(c.ext));
        EXPECT_EQ(QImage::fromData(stored.Thumbnail).size(), c.thumbnail);
    }
}

} // namespace
