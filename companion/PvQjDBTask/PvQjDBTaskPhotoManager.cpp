/*
 * Reads the places a photo can be uploaded to (service accounts with their albums, FTP
 * directories, blog lists) and keeps the record of which photo already lies where. A stored web
 * copy is a row of PV_QZJ_WEB_PHOTO found by photo, target and upload method; copies on a photo
 * service also own a property row with the service's photo id. savePhotoPost and saveImportedPhoto
 * write such rows inside a Transaction that is committed as their last step, while
 * findUploadedCopy, getWebCopies and markPhotosToDownload read them back. Stored secrets are
 * opened with the caller's passkey while a target is read. saveImportedPhoto relies on
 * photolibrary for tags, so that imported tags get the same spelling as the user's own.
 */
#include "companion/PvQjDBTask/PvQjDBTaskPhotoManager.h"
#include "companion/PvQjDBTask/PvQjDBTaskPhotoLibrary.h"

#include "core/db/DBCrypto.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSet>
#include <QUuid>
#include <QSqlError>
#include <QSqlQuery>

namespace pv::dbtask::photomanager {

namespace {

// The statements of this namespace go through here; the values must stand in the order of the
// question marks, since they are bound by position.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return pv::dbtask::runBound(db, sql, params);
}

QString text(const QVariant& v)
{
    return pv::dbtask::columnText(v);
}

QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Whether uploads to a target use the photo's title, from an option whose code is built from a
// kind letter and an id. The callers pass 'W' with a service account, 'F' with an FTP account and
// 'B' with a blog list, and the id must be of that same kind. A missing option, a null or 0 means
// no.
bool usesTitle(QSqlDatabase& db, char kind, std::int32_t id)
{
    QSqlQuery q = run(db, QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = ?"), {PvPhotoUploadTitle::OptionCode(kind, id)});
    return q.next() && q.value(0).toInt() != 0;
}

} // namespace

using pv::dbtask::Transaction;

// Fills the account first and then its albums with a second query. False means that no such
// account exists, and the record is then left empty; an account without albums is still a success.
bool getServiceAccount(QSqlDatabase& db, std::int32_t accountId, const QString& passkey, TPvLkPhotoServiceAccountRec& account)
{
    account = {};
    {
        // The block ends this query before the option and the albums are read.
        QSqlQuery q = run(db, QStringLiteral("select PQZJWPA_NAME, PQZJWPA_AUTH_METHOD, PQZJWPA_TOKEN, PQZJWPA_USERNAME, PQZJWPA_PASSWORD, "
                                             "PQZJWPA_USERID, PQZJWPA_HOST_ID, PQZJWPA_HOMEPAGE from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"),
                          {accountId});
        if (!q.next())
            return false;
        account.AccountId = accountId;
        account.Name = text(q.value(0));
        account.Authenticate.AuthKind = static_cast<std::uint8_t>(q.value(1).toInt());
        // Token and password are opened with the passkey, whereas the user name of a service
        // account is taken as stored. getBlogMediaTarget differs here: it opens the user name too.
        account.Authenticate.Token = openedSecret(text(q.value(2)), passkey);
        account.Authenticate.UserName = text(q.value(3));
        account.Authenticate.Password = openedSecret(text(q.value(4)), passkey);
        account.UserId = text(q.value(5));
        account.ServiceId = q.value(6).toInt();
        account.HomePage = text(q.value(7));
    }
    // The title option belongs to the account, so all its albums share it.
    account.UseTitle = usesTitle(db, 'W', accountId);
    QSqlQuery q = run(db, QStringLiteral("select PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_DESCRIPTION, PQZJWPAB_PERMALINK, "
                                         "PQZJWPAB_TYPE from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_PQZJWPA_ID = ? order by PQZJWPAB_ID"),
                      {accountId});
    while (q.next()) {
        TPvLkPhotoServiceAlbumRec album;
        album.Id = q.value(0).toInt();
        album.AccountId = accountId;
        album.AlbumId = text(q.value(1));
        album.Name = text(q.value(2));
        album.Description = text(q.value(3));
        album.Permalink = text(q.value(4));
        album.AlbumType = static_cast<std::uint8_t>(q.value(5).toInt());
        account.Albums.append(album);
    }
    return true;
}

// Finds the directory together with the FTP account it belongs to. The inner join means that a
// directory without its account row counts as not found, and the target then stays empty.
bool getFTPTarget(QSqlDatabase& db, std::int32_t directoryId, const QString& passkey, TPvLkFTPServiceInfoRec& target)
{
    target = {};
    QSqlQuery q = run(db, QStringLiteral("select d.PQZJFD_NAME, f.PQZJF_ID, f.PQZJF_NAME, f.PQZJF_HOSTNAME, f.PQZJF_PORT, f.PQZJF_USERNAME, "
                                         "f.PQZJF_PASSWORD, f.PQZJF_REMOTE_PATH, f.PQZJF_URL_LINK, f.PQZJF_USE_PASSIVE "
                                         "from PV_QZJ_FTP_DIR d join PV_QZJ_FTP f on f.PQZJF_ID = d.PQZJFD_PQZJF_ID where d.PQZJFD_ID = ?"),
                      {directoryId});
    if (!q.next())
        return false;
    target.DirectoryId = directoryId;
    const QString folder = text(q.value(0));
    // the default directory is the account's root folder itself
    target.Folder = folder == QLatin1String("PV_LK_DEFAULT_ALBUM") ? QString() : folder;
    target.AccountId = q.value(1).toInt();
    target.Name = text(q.value(2));
    target.Host = text(q.value(3));
    // A null, zero or negative port becomes 21, the standard FTP port; a stored 2121 is kept.
    target.Port = q.value(4).isNull() || q.value(4).toInt() <= 0 ? 21 : q.value(4).toInt();
    target.UserName = text(q.value(5));
    target.Password = openedSecret(text(q.value(6)), passkey);
    target.RootFolder = text(q.value(7));
    target.WebAddress = text(q.value(8));
    // Passive mode is the default: just a stored "N" turns it off, so null, an empty text or "Y"
    // all give true.
    target.Passive = q.value(9).isNull() || text(q.value(9)) != QLatin1String("N");
    // Keyed by the account read above, not by directoryId, so the directories of one account share
    // the option. It must therefore follow the assignment of AccountId.
    target.UseTitle = usesTitle(db, 'F', target.AccountId);
    return true;
}

// Looks for an earlier upload of the same picture to the same target, so the match goes by the
// picture's key and not by a photo id. False means that there is no such copy or that the one read
// has no address; webAddress is empty in both cases.
bool findUploadedCopy(QSqlDatabase& db, const QString& photoKey, std::int32_t targetId, std::uint8_t uploadMethod,
                      QString& webAddress)
{
    webAddress.clear();
    if (photoKey.isEmpty())
        return false;
    // The hash kept with the copy decides, and the photo's own hash counts just where the copy has
    // none. A copy stored with hash A thus does not match key B, even if its photo now has hash B.
    // Of several matches the one with the lowest id is read.
    QSqlQuery q = run(db, QStringLiteral("select first 1 w.PQZJWP_PHOTO_URL from PV_QZJ_WEB_PHOTO w join PV_QZJ_PHOTO p on p.PQZJP_ID = w.PQZJWP_PQZJP_ID "
                                         "where (w.PQZJWP_PHOTO_HASH = ? or (w.PQZJWP_PHOTO_HASH is null and p.PQZJP_HASH = ?)) "
                                         "and w.PQZJWP_ALBUM_ID = ? and w.PQZJWP_UPLOAD_METHOD = ? order by w.PQZJWP_ID"),
                      {photoKey, photoKey, targetId, int(uploadMethod)});
    if (q.next())
        webAddress = text(q.value(0));
    return !webAddress.isEmpty();
}

// Records an upload: the copy of this photo at this target by this method is updated if it exists
// and inserted otherwise, so posting again replaces the address instead of adding a row. Returns
// the id of the web photo row in both cases and throws when the photo is unknown.
std::int64_t savePhotoPost(QSqlDatabase& db, bool inBatch, const TPvLkPhotoPostRec& post)
{
    // The exceptions thrown below leave the function before commit() is reached.
    Transaction transaction(db, inBatch);
    QString photoHash;
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJP_HASH from PV_QZJ_PHOTO where PQZJP_ID = ?"), {post.PhotoId});
        if (!q.next())
            throw pv::fb::EDatabaseError(QStringLiteral("No photo has the id %1.").arg(post.PhotoId));
        // A key given by the caller wins; without one the photo's stored hash is used.
        // findUploadedCopy later searches by the value chosen here.
        photoHash = post.PhotoHash.isEmpty() ? text(q.value(0)) : post.PhotoHash;
    }
    std::int64_t id = 0;
    std::int64_t propId = 0;
    {
        // All three values are needed to name a copy: target 5 under one upload method and target
        // 5 under another are separate rows.
        QSqlQuery q = run(db, QStringLiteral("select PQZJWP_ID, PQZJWP_PROP_ID from PV_QZJ_WEB_PHOTO where PQZJWP_PQZJP_ID = ? and PQZJWP_ALBUM_ID = ? "
                                             "and PQZJWP_UPLOAD_METHOD = ?"),
                          {post.PhotoId, post.TargetId, int(post.UploadMethod)});
        if (q.next()) {
            id = q.value(0).toLongLong();
            // A null property id reads as 0, so propId > 0 below means that a property row is
            // linked already.
            propId = q.value(1).toLongLong();
        }
    }
    if (post.UploadMethod == PvPhotoUploadMethod::Service) {
        // The four low bits become Y/N columns in the order public, contact, friend, family.
        // Permissions 5 (1 + 4) gives Y, N, Y, N. The order must match the columns of both
        // statements below.
        const QVariantList perms{flag(post.Permissions & 1), flag(post.Permissions & 2), flag(post.Permissions & 4),
                                 flag(post.Permissions & 8)};
        if (propId > 0) {
            run(db, QStringLiteral("update PV_QZJ_PHOTO_SERVICE_PROP set PQZJPSP_PHOTO_ID = ?, PQZJPSP_IS_PUBLIC = ?, PQZJPSP_IS_CONTACT = ?, "
                                   "PQZJPSP_IS_FRIEND = ?, PQZJPSP_IS_FAMILY = ? where PQZJPSP_ID = ?"),
                QVariantList{post.WebPhotoId} + perms + QVariantList{QVariant::fromValue<qlonglong>(propId)});
        } else {
            // No property row is linked, either because the copy is new or because an older one
            // had none. The id is fetched before the insert because the web photo row written
            // further down has to carry it.
            QSqlQuery q = run(db, QStringLiteral("select PQZJPSP_ID from PV_GET_PQZJPSP_ID"));
            if (!q.next())
                throw pv::fb::EDatabaseError(QStringLiteral("No property id."));
            propId = q.value(0).toLongLong();
            run(db, QStringLiteral("insert into PV_QZJ_PHOTO_SERVICE_PROP (PQZJPSP_ID, PQZJPSP_PHOTO_ID, PQZJPSP_IS_PUBLIC, PQZJPSP_IS_CONTACT, "
                                   "PQZJPSP_IS_FRIEND, PQZJPSP_IS_FAMILY) values (?, ?, ?, ?, ?, ?)"),
                QVariantList{QVariant::fromValue<qlonglong>(propId), post.WebPhotoId} + perms);
        }
    }
    if (id > 0) {
        // The property id is written again too, which links a property row that was just created
        // for an existing copy. For methods other than Service it is the value read above, with
        // null turned into 0.
        run(db, QStringLiteral("update PV_QZJ_WEB_PHOTO set PQZJWP_PHOTO_URL = ?, PQZJWP_PHOTO_URL_HASH = ?, PQZJWP_PHOTO_HASH = ?, "
                               "PQZJWP_PROP_ID = ? where PQZJWP_ID = ?"),
            {post.WebAddress, post.WebAddressHash, photoHash, QVariant::fromValue<qlonglong>(propId), QVariant::fromValue<qlonglong>(id)});
    } else {
        QSqlQuery q = run(db, QStringLiteral("select PQZJWP_ID from PV_GET_PQZJWP_ID"));
        if (!q.next())
            throw pv::fb::EDatabaseError(QStringLiteral("No web photo id."));
        id = q.value(0).toLongLong();
        run(db, QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_ID, PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD, "
                               "PQZJWP_PHOTO_URL, PQZJWP_PHOTO_URL_HASH, PQZJWP_PHOTO_HASH) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QVariant::fromValue<qlonglong>(id), post.PhotoId, post.TargetId, QVariant::fromValue<qlonglong>(propId), int(post.UploadMethod),
             post.WebAddress, post.WebAddressHash, photoHash});
    }
    // Reached after the property row and the web photo row have both been written, so that neither
    // is kept without the other.
    transaction.commit();
    return id;
}

// Returns 0 when no album has this id.
std::int32_t getServiceAlbumAccount(QSqlDatabase& db, std::int32_t albumId)
{
    QSqlQuery q = run(db, QStringLiteral("select PQZJWPAB_PQZJWPA_ID from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_ID = ?"), {albumId});
    return q.next() ? q.value(0).toInt() : 0;
}

// Resolves a blog target for uploading media. Type 10 takes targetId as an account id, the other
// types take it as a blog list id. Accounts not marked 'Y' for new media are passed over, and the
// result is then false with an empty target.
bool getBlogMediaTarget(QSqlDatabase& db, std::int32_t targetId, std::uint8_t targetType, const QString& passkey,
                        TPvLkBlogMediaTargetRec& target)
{
    target = {};
    // an account stands for its first blog list
    const QString which = targetType == 10 ? QStringLiteral("a.PQZJBA_ID = ? order by l.PQZJBL_ID") : QStringLiteral("l.PQZJBL_ID = ?");
    // The text added at the end is one of the two fixed conditions above, and the id itself stays
    // a bound value. The host is joined loosely, so an account without a host row is still found;
    // its host name is then empty and its ApiKind 0.
    QSqlQuery q = run(db, QStringLiteral("select first 1 l.PQZJBL_ID, a.PQZJBA_ID, l.PQZJBL_LIST_ID, l.PQZJBL_NAME, l.PQZJBL_URL, "
                                         "l.PQZJBL_API_LINK, h.PQZJBH_HOST_NAME, h.PQZJBH_HOST_PORT, h.PQZJBH_END_POINT, "
                                         "a.PQZJBA_USER_NAME, a.PQZJBA_PASSWORD, h.PQZJBH_PQZJBE_ID, a.PQZJBA_PQZJBH_ID from PV_QZJ_BLOG_LIST l "
                                         "join PV_QZJ_BLOG_ACCOUNT a on a.PQZJBA_ID = l.PQZJBL_PQZJBA_ID "
                                         "left join PV_QZJ_BLOG_HOST h on h.PQZJBH_ID = a.PQZJBA_PQZJBH_ID "
                                         "where a.PQZJBA_NEW_MEDIA = 'Y' and ")
                          + which,
                      {targetId});
    if (!q.next())
        return false;
    target.BlogListId = q.value(0).toInt();
    target.AccountId = q.value(1).toInt();
    target.ServerBlogId = text(q.value(2));
    target.Name = text(q.value(3));
    target.BlogUrl = text(q.value(4));
    target.ApiUrl = text(q.value(5));
    if (target.ApiUrl.isEmpty()) // older lists keep no address of their own: the host's
        target.ApiUrl = hostApiUrl(text(q.value(6)), q.value(7).toInt(), text(q.value(8)));
    // For blog accounts the user name is stored as a secret like the password, so both need the
    // passkey.
    target.UserName = openedSecret(text(q.value(9)), passkey);
    target.Password = openedSecret(text(q.value(10)), passkey);
    target.ApiKind = q.value(11).toInt();
    target.HostId = q.value(12).toInt();
    // Uses the list that was found and not targetId, which may be an account id.
    target.UseTitle = usesTitle(db, 'B', target.BlogListId);
    return true;
}

// Lists the copies on photo services, photo by photo in the order given and by row id within a
// photo. Photos without copies add nothing, and an id given twice lists its copies twice.
QList<TPvLkWebPhotoCopyRec> getWebCopies(QSqlDatabase& db, const QList<std::int32_t>& photoIds)
{
    QList<TPvLkWebPhotoCopyRec> copies;
    // The target id of a copy may name an album or an account, so both are joined loosely and the
    // album's account is preferred. If target 7 is an album of account 3, the result is account 3
    // even when an account 7 exists. If neither is found, the account id reads as 0.
    for (const std::int32_t photoId : photoIds) {
        // a copy stored under an account (not one of its albums) is in the account's own photos
        QSqlQuery q = run(db, QStringLiteral("select w.PQZJWP_ID, w.PQZJWP_ALBUM_ID, s.PQZJPSP_PHOTO_ID, a.PQZJWPAB_ALBUM_ID, "
                                             "coalesce(a.PQZJWPAB_PQZJWPA_ID, c.PQZJWPA_ID) from PV_QZJ_WEB_PHOTO w "
                                             "left join PV_QZJ_PHOTO_SERVICE_PROP s on s.PQZJPSP_ID = w.PQZJWP_PROP_ID "
                                             "left join PV_QZJ_WEB_PHOTO_ALBUM a on a.PQZJWPAB_ID = w.PQZJWP_ALBUM_ID "
                                             "left join PV_QZJ_WEB_PHOTO_ACC c on c.PQZJWPA_ID = w.PQZJWP_ALBUM_ID "
                                             "where w.PQZJWP_PQZJP_ID = ? and w.PQZJWP_UPLOAD_METHOD = ? order by w.PQZJWP_ID"),
                          {photoId, int(PvPhotoUploadMethod::Service)});
        while (q.next()) {
            TPvLkWebPhotoCopyRec copy;
            copy.Id = q.value(0).toLongLong();
            copy.PhotoId = photoId;
            copy.TargetId = q.value(1).toInt();
            copy.WebPhotoId = text(q.value(2));
            // Without an album's own id the copy is given the marker of the default album, the
            // same text that getFTPTarget compares directory names with.
            copy.WebAlbumId = q.value(3).isNull() ? QStringLiteral("PV_LK_DEFAULT_ALBUM") : text(q.value(3));
            copy.AccountId = q.value(4).toInt();
            copies.append(copy);
        }
    }
    return copies;
}

// The tags come from the tag rows, in the order in which their ids run, and not from the photo's
// joined tag text.
QStringList getPhotoTags(QSqlDatabase& db, std::int32_t photoId)
{
    QStringList tags;
    QSqlQuery q = run(db, QStringLiteral("select PQZJPT_TAG_NAME from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = ? order by PQZJPT_ID"), {photoId});
    while (q.next())
        tags.append(text(q.value(0)));
    return tags;
}

// Sets Download on the photos of each album in the pack: 1 when the photo has a key that is not
// stored for this album yet, otherwise 0. Earlier values are overwritten.
void markPhotosToDownload(QSqlDatabase& db, TPvLkPackPhotoDownloadRec& pack)
{
    for (TPvLkPhotoListRec& album : pack.Albums) {
        // The set is built anew for each album, so a photo stored under another album is still
        // marked here. With keys a, b and an empty one, and a stored already, the marks are 0, 1
        // and 0.
        QSet<QString> stored;
        QSqlQuery q = run(db, QStringLiteral("select s.PQZJPSP_PHOTO_ID from PV_QZJ_WEB_PHOTO w "
                                             "join PV_QZJ_PHOTO_SERVICE_PROP s on s.PQZJPSP_ID = w.PQZJWP_PROP_ID "
                                             "where w.PQZJWP_ALBUM_ID = ? and w.PQZJWP_UPLOAD_METHOD = ?"),
                          {album.AlbumId, int(PvPhotoUploadMethod::Service)});
        while (q.next())
            stored.insert(text(q.value(0)));
        for (TPvLkPhotoDownloadInfoRec& photo : album.Photos)
            photo.Download = !photo.Key.isEmpty() && !stored.contains(photo.Key) ? 1 : 0;
    }
}

namespace {

// The id of a file extension's type, added when it is new.
std::int64_t importFileType(QSqlDatabase& db, const QString& ext)
{
    {
        // The extension is compared as given, so callers pass it in lower case; otherwise one type
        // could be looked up under two spellings.
        QSqlQuery q = run(db, QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext});
        if (q.next())
            return q.value(0).toLongLong();
    }
    // The insert names just the extension and returns no id, which is why the row is read again
    // afterwards.
    run(db, QStringLiteral("insert into PV_QZJ_FILE_TYPE (PQZJFT_FILE_EXT) values (?)"), {ext});
    QSqlQuery q = run(db, QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext});
    if (!q.next())
        throw pv::fb::EDatabaseError(QStringLiteral("Unknown file type \"%1\".").arg(ext));
    return q.value(0).toLongLong();
}

// The explicit qlonglong is needed because std::int64_t is plain long on some platforms, and
// QVariant has no constructor for that type.
QVariant importBig(std::int64_t v)
{
    return QVariant::fromValue<qlonglong>(v);
}

} // namespace

// Stores a photo fetched from a web album, adds its tags and links it to the album. A photo whose
// key is known keeps its row unchanged and gains just the missing links, so the same import can be
// repeated. Returns the photo's id, new or known.
std::int64_t saveImportedPhoto(QSqlDatabase& db, bool inBatch, const TPvLkImportedPhotoInfoRec& photo)
{
    const bool original = !photo.ThumbnailOnly && !photo.Original.isEmpty();
    // The key that decides whether the photo is known: the hash of the original if one is stored
    // and has a hash, else the hash of the address. Two albums holding the same original hash
    // therefore share one photo row.
    const QString hash = original && !photo.OriginalHash.isEmpty() ? photo.OriginalHash : photo.PhotoURLHash;
    const QString ext = original ? photo.OriginalExt : photo.ThumbnailExt;
    if (hash.isEmpty() || hash.size() > 40)
        throw pv::fb::EDatabaseError(QStringLiteral("The imported photo has no key."));
    // Both extensions end up as file types, so both must pass, even if the original is present.
    // These checks come before the transaction, so a refused photo starts no write.
    if (!PvPhotoFileName::IsSafeExtension(ext) || !PvPhotoFileName::IsSafeExtension(photo.ThumbnailExt))
        throw pv::fb::EDatabaseError(QStringLiteral("The imported photo is not a picture."));
    Transaction transaction(db, inBatch);
    std::int64_t id = 0;
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO where PQZJP_HASH = ?"), {hash});
        if (q.next())
            id = q.value(0).toLongLong();
    }
    if (id == 0) {
        {
            QSqlQuery q = run(db, QStringLiteral("select PQZJP_ID from PV_GET_PQZJP_ID"));
            if (!q.next())
                throw pv::fb::EDatabaseError(QStringLiteral("No photo id."));
            id = q.value(0).toLongLong();
        }
        const QString name = photo.Title.isEmpty() ? photo.WebPhotoId : photo.Title;
        // Without an original the column gets a typed null instead of empty bytes, the image type
        // is 2 instead of 0, and the main file type is that of the thumbnail. The origin 0 makes
        // the photo visible to searchPhotos, which takes no other origin than 0 or null.
        run(db, QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_ORIGINAL, PQZJP_THUMBNAIL, "
                               "PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, PQZJP_HASH, PQZJP_IMAGE_TYPE, PQZJP_IMAGE_LINK, PQZJP_ORIGIN) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {importBig(id), name.left(254), photo.Description.left(100), original ? QVariant(photo.Original) : QVariant(QMetaType(QMetaType::QByteArray)),
             photo.Thumbnail, importBig(importFileType(db, ext.toLower())), importBig(importFileType(db, photo.ThumbnailExt.toLower())),
             QUuid::createUuid().toString(QUuid::Id128).toUpper(), hash, original ? 0 : 2, photo.PhotoURL});
    }
    // One spelling per tag, as the tags the user adds.
    bool tagged = false;
    for (const TPvLkTagInfoRec& t : photo.Tags) {
        // Trimmed a second time because the cut can end on a blank: 49 letters, a blank and a
        // further word are cut to 50 characters with the blank last.
        const QString tag = t.Name.trimmed().left(50).trimmed();
        if (tag.isEmpty())
            continue;
        photolibrary::linkPhotoTag(db, id, photolibrary::keptTagName(db, tag));
        tagged = true;
    }
    // Rebuilt once after all links are in place, because the tag text follows the links; without a
    // usable tag it is left alone.
    if (tagged)
        photolibrary::refreshTagText(db, id);
    bool linked = false;
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJWP_ID from PV_QZJ_WEB_PHOTO where PQZJWP_PQZJP_ID = ? and PQZJWP_ALBUM_ID = ? "
                                             "and PQZJWP_UPLOAD_METHOD = ?"),
                          {importBig(id), photo.AlbumId, int(PvPhotoUploadMethod::Service)});
        // A photo already linked to this album by this method gets no second row, and its address
        // and hashes stay as first stored.
        linked = q.next();
    }
    if (!linked) {
        std::int64_t propId = 0;
        {
            QSqlQuery q = run(db, QStringLiteral("select PQZJPSP_ID from PV_GET_PQZJPSP_ID"));
            if (!q.next())
                throw pv::fb::EDatabaseError(QStringLiteral("No property id."));
            propId = q.value(0).toLongLong();
        }
        // The property row comes first, as the web photo row below refers to its id. The
        // permission columns are not set for imported photos.
        run(db, QStringLiteral("insert into PV_QZJ_PHOTO_SERVICE_PROP (PQZJPSP_ID, PQZJPSP_PHOTO_ID) values (?, ?)"),
            {importBig(propId), photo.WebPhotoId.left(100)});
        std::int64_t webId = 0;
        {
            QSqlQuery q = run(db, QStringLiteral("select PQZJWP_ID from PV_GET_PQZJWP_ID"));
            if (!q.next())
                throw pv::fb::EDatabaseError(QStringLiteral("No web photo id."));
            webId = q.value(0).toLongLong();
        }
        run(db, QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_ID, PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD, "
                               "PQZJWP_PHOTO_URL, PQZJWP_PHOTO_URL_HASH, PQZJWP_PHOTO_HASH) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {importBig(webId), importBig(id), photo.AlbumId, importBig(propId), int(PvPhotoUploadMethod::Service), photo.PhotoURL,
             photo.PhotoURLHash, hash});
    }
    transaction.commit();
    return id;
}

} // namespace pv::dbtask::photomanager
