#pragma once
// The photo data module on a fresh real database, with photos, web copies and targets written
// straight into the tables (the way the store and the upload jobs leave them).
#include "PhotosFixture.h"

#include "common/ServiceLibraries.h"
#include "core/PvJObjResourceLinkManager.h"
#include "platform/data/DataCursor.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace photostest {

// A picture of the size in the format; turn is written as the EXIF orientation (JPEG).
inline QByteArray pictureBytes(int width, int height, const char* format,
                               QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

class PhotoAlbumModule : public PhotosModule {
protected:
    static void SetUpTestSuite()
    {
        // The thumbnail maker fits pictures with the photo editor's graphics object.
        pvtest::loadServiceLibraries({"PvSystemService", "PvLkPhotoEditorTask"});
    }

    void SetUp() override
    {
        PhotosModule::SetUp();
        // The template file is made without the data steps: the album steps write the built-in albums.
        TdmPhotoAlbum::CreateBuiltInAlbums(*db);
        TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
        db->Commit();
        // Deleted photos drop their resource links through this session's store.
        ResourceLinkManager()->SetMediaLibrary(db->DBTask()->MediaLibrary());
    }
    void TearDown() override
    {
        ResourceLinkManager()->SetMediaLibrary({});
        PhotosModule::TearDown();
    }

    QString c() const { return db->connectionName(); }
    QStringList rows(const QString& sql) const { return pvtest::queryRows(c(), sql); }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        db->Execute(sql, params);
        db->Commit();
    }

    // A photo in an album (none for album 0), created `day` days after 2020-01-01 so lists order.
    void addPhoto(int id, const QString& name, int album, int origin = 0, int imageType = 0, int day = 0)
    {
        const QString jpg = rows(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'")).value(0);
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, "
                                   "PQZJP_HASH, PQZJP_ORIGIN, PQZJP_IMAGE_TYPE, PQZJP_ORIGINAL, PQZJP_THUMBNAIL) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, name, jpg.toLongLong(), jpg.toLongLong(), QString::number(id).rightJustified(32, QLatin1Char('0')),
                     QStringLiteral("h%1").arg(id), origin, imageType, QByteArray("bytes"), QByteArray("thumb")});
        db->Execute(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_DATE_CREATED = ?, PQZJP_TIME_CREATED = ? where PQZJP_ID = ?"),
                    {QDate(2020, 1, 1).addDays(day), QTime(12, 0), id});
        if (album != 0)
            db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO_GROUP_MEMBER (PQZJPGM_PQZJP_ID, PQZJPGM_PQZJPG_ID) values (?, ?)"), {id, album});
        db->Commit();
    }
    void addCopy(int photo, int target, int method, const QString& url = {})
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD, "
                            "PQZJWP_PHOTO_URL) values (?, ?, 0, ?, ?)"),
             {photo, target, method, url.isEmpty() ? QStringLiteral("https://p.example/%1/%2").arg(target).arg(photo) : url});
    }
    void addAccount(int id, const QString& name, int host = 1, const QString& user = QStringLiteral("me"))
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_HOST_ID, PQZJWPA_USERNAME, PQZJWPA_PASSWORD, "
                            "PQZJWPA_HOMEPAGE) values (?, ?, ?, ?, 'sealed', 'https://home.example/')"),
             {id, name, host, user});
    }
    void addWebAlbum(int id, int account, const QString& serverId, const QString& name)
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                            "values (?, ?, ?, ?)"),
             {id, serverId, name, account});
    }
    void addFtp(int account, int folder)
    {
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME) "
                            "values (?, 'Ftp', 21, 'me', '127.0.0.1')"),
             {account});
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME) values (?, ?, 'photos')"), {folder, account});
    }
    void addBlog(int account, int list)
    {
        exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                            "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, 'Host', 'h.example', '/', 1, 1, ?)"),
             {account, QString(32, QLatin1Char('D'))});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                            "values (?, 'Blog', 'me', ?, '')"),
             {account, account});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) values (?, 'List', 'x', ?)"),
             {list, account});
    }

    // The ids of the list's rows in view order.
    static QStringList ids(pv::DataCursor& list)
    {
        QStringList out;
        for (int i = 0; i < list.recordCount(); ++i)
            out << list.valueAt(i, list.fieldIndex(QStringLiteral("PQZJP_ID"))).toString();
        return out;
    }
};

} // namespace photostest
