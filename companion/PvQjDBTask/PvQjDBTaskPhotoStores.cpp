// The photo stores: pictures with their tags and files, and the photo manager's state.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"
#include "companion/PvQjDBTask/PvQjDBTaskPhotoManager.h"
#include "companion/PvQjDBTask/PvQjDBTaskPhotoLibrary.h"
#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace pv::dbtask {

namespace {

// Tag texts split as keywords are: at commas, else at semicolons, else at blanks.
QStringList splitTags(const QString& text)
{
    // The first separator that yields at least two non-empty parts wins. "red car,blue" gives "red
    // car" and "blue", while "red car" has neither separator and falls through to the blanks,
    // giving "red" and "car". The parts may still have blanks around them, which the caller trims.
    for (const QString& separator : {QStringLiteral(","), QStringLiteral(";")}) {
        const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
        if (parts.size() > 1)
            return parts;
    }
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The data step for store version 5004; other versions pass through unchanged.
void photoWork(Session& s, int version)
{
    if (version != 5004)
        return;
    // The photos' tag texts become rows of the photo tag tables.
    QList<QPair<qlonglong, QString>> photos;
    {
        // All texts are read into memory and the query ends with the block, so no read is open on
        // the photo table while the tag rows are written.
        Session::Rows q(s.exec(QStringLiteral("select PQZJP_ID, PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_TAGS is not null")));
        while (q.next())
            photos.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    for (const auto& [id, text] : photos) {
        for (QString tag : splitTags(text)) {
            // Cut to the 50 characters that saveImportedPhoto also allows for a tag. A part made
            // of blanks is empty by now and is skipped.
            tag = tag.trimmed().left(50);
            if (tag.isEmpty())
                continue;
            // Update or insert with matching leaves an existing name as one row, so a tag used by
            // many photos, or named twice in one text, causes no duplicate.
            s.exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_TAG_LOOKUP (PQZJPTL_NAME) values (?) matching (PQZJPTL_NAME)"), {tag});
            s.exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_TAG (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME) values (?, ?) "
                                  "matching (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME)"),
                   {big(id), tag});
        }
    }
}

// The data step for version 7002. It touches just the rows whose type is null, so running it again
// changes nothing that has a type.
void photoManagerWork(Session& s, int version)
{
    // Web albums stored before they had a type: the account's default album or an ordinary one.
    if (version == 7002)
        s.exec(QStringLiteral("update PV_QZJ_WEB_PHOTO_ALBUM set PQZJWPAB_TYPE = iif(PQZJWPAB_ALBUM_ID = 'PV_LK_DEFAULT_ALBUM', 4, 5) "
                              "where PQZJWPAB_TYPE is null"));
}

// Gives the id of an extension's type and adds the type when it is new. The text is matched as
// given, so StorePicture passes lower case.
std::int64_t fileTypeId(Session& s, const QString& ext)
{
    // For a new extension the first round finds nothing and inserts, and the second round reads
    // the id. If the insert fails because another connection was faster, the second round finds
    // that row. If it fails for another reason, both rounds come up empty and the throw after the
    // loop reports it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            Session::Rows q(s.exec(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext}));
            if (q.next())
                return q.value(0).toLongLong();
        }
        try {
            s.exec(QStringLiteral("insert into PV_QZJ_FILE_TYPE (PQZJFT_FILE_EXT) values (?)"), {ext});
        } catch (const StoreError&) {
            // another connection added it meanwhile: read it again
        }
    }
    throw StoreError(QStringLiteral("Unknown file type \"%1\".").arg(ext));
}

// Returns 0 when no photo has the key; the callers use 0 as "not found".
std::int64_t photoByKey(Session& s, const QString& key)
{
    Session::Rows q(s.exec(QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO where PQZJP_HASH = ?"), {key}));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Serves photos, their tags and the photo search on one shared session. Each call hands its work
// to released() as a lambda together with the caller's result record. The picture reads and
// StorePicture are done here, and the other operations go on to photolibrary or search with the
// session's connection.
class TPvQjDBTaskPhoto final : public pv::InterfacedObject<IPvQjDBTaskPhoto, IPvQjDBTaskPhotoSearch> {
public:
    explicit TPvQjDBTaskPhoto(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { photoWork(*m_s, version); });
    }
    // The mode decides which of the two pictures is loaded: Everything loads both, Thumbnail or
    // Image loads one, and other modes load neither. False with an emptied record means that the
    // photo does not exist.
    bool GetPhoto(std::int64_t id, int mode, TPvQjPhotoInfoRec& photo, TPvQjExecResultRec& r) override
    {
        photo = TPvQjPhotoInfoRec{};
        return released(m_s, r, [&] {
            const bool thumb = mode == PvPhotoReadMode::Everything || mode == PvPhotoReadMode::Thumbnail;
            const bool image = mode == PvPhotoReadMode::Everything || mode == PvPhotoReadMode::Image;
            // A picture that is not wanted is selected as the word null, so its bytes are not
            // fetched while the column positions 12 and 13 stay the same for the reads below.
            Session::Rows q(m_s->exec(QStringLiteral("select p.PQZJP_ID, p.PQZJP_IMAGE_TYPE, p.PQZJP_IMAGE_LINK, p.PQZJP_NAME, p.PQZJP_DESCRIPTION, "
                                                   "p.PQZJP_COMMENT, p.PQZJP_GUID, p.PQZJP_HASH, p.PQZJP_PQZJFT_ID, ft.PQZJFT_FILE_EXT, "
                                                   "p.PQZJP_TBNL_PQZJFT_ID, tft.PQZJFT_FILE_EXT, %1, %2 from PV_QZJ_PHOTO p "
                                                   "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID "
                                                   "left join PV_QZJ_FILE_TYPE tft on tft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID "
                                                   "where p.PQZJP_ID = ?")
                                        .arg(thumb ? QStringLiteral("p.PQZJP_THUMBNAIL") : QStringLiteral("null"),
                                             image ? QStringLiteral("p.PQZJP_ORIGINAL") : QStringLiteral("null")),
                                    {big(id)}));
            if (!q.next())
                return false;
            photo.Id = q.value(0).toLongLong();
            photo.ImageType = static_cast<std::uint8_t>(q.value(1).toInt());
            photo.ImageLink = q.value(2).toString();
            photo.Name = q.value(3).toString();
            photo.Description = q.value(4).toString();
            photo.Comment = q.value(5).toString();
            // Guid, hash and the two extensions are trimmed so that they can be compared and used
            // in names; the texts written by the user are handed out as stored.
            photo.Guid = q.value(6).toString().trimmed();
            photo.Hash = q.value(7).toString().trimmed();
            photo.FileTypeId = q.value(8).toLongLong();
            photo.FileExt = q.value(9).toString().trimmed();
            photo.ThumbnailFileTypeId = q.value(10).toLongLong();
            photo.ThumbnailExt = q.value(11).toString().trimmed();
            photo.Thumbnail = q.value(12).toByteArray();
            photo.Image = q.value(13).toByteArray();
            return true;
        });
    }
    // Gives empty bytes both for a failed read and for a photo without an original. ReadPhotoImage
    // tells a failure apart by its return value.
    QByteArray GetPhotoImage(std::int64_t id, TPvQjExecResultRec& r) override
    {
        QByteArray bytes;
        ReadPhotoImage(id, bytes, r);
        return bytes;
    }
    // True means that the read went through, not that a picture was found: inside a batch a
    // missing photo gives true and empty bytes.
    bool ReadPhotoImage(std::int64_t id, QByteArray& into, TPvQjExecResultRec& r) override
    {
        const bool read = released(m_s, r, [&] {
            // photos are large: outside a batch they are read straight into one buffer
            if (!m_s->batch) {
                pv::fb::readOneBlob(m_s->db(), "select PQZJP_ORIGINAL from PV_QZJ_PHOTO where PQZJP_ID = ?", id, into);
                return true;
            }
            // Inside a batch the read goes through the session's own exec instead.
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJP_ORIGINAL from PV_QZJ_PHOTO where PQZJP_ID = ?"), {big(id)}));
            into = q.next() ? q.value(0).toByteArray() : QByteArray();
            return true;
        });
        if (!read)
            into.clear(); // no part of a read that broke off
        return read;
    }
    std::int64_t FindPhotoByKey(const QString& key, TPvQjExecResultRec& r) override
    {
        // An empty key is answered with 0 without asking the store, so photos whose hash is empty
        // are not matched by it.
        return released(m_s, r, [&]() -> std::int64_t { return key.isEmpty() ? 0 : photoByKey(*m_s, key); });
    }
    // Stores a picture under its key, or returns the id of the photo that already has the key. In
    // that case the bytes, the thumbnail and the extension passed in are not used, so a key has to
    // stand for one fixed content.
    std::int64_t StorePicture(const QString& key, const QString& ext, const QByteArray& thumbnail, const QByteArray& image,
                              TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int64_t {
            // At most 40 characters, the same limit saveImportedPhoto sets for the hash. The
            // message shows no more than the first 40 of a longer key.
            if (key.isEmpty() || key.size() > 40)
                throw StoreError(QStringLiteral("Invalid picture key \"%1\".").arg(key.left(40)));
            if (!PvPhotoFileName::IsSafeExtension(ext))
                throw StoreError(QStringLiteral("Invalid file extension \"%1\".").arg(ext.left(10)));
            // Looked up before the file types, so a known picture causes no write at all.
            if (const std::int64_t existing = photoByKey(*m_s, key))
                return existing;
            const std::int64_t type = fileTypeId(*m_s, ext.toLower());
            // The thumbnail is recorded as png whatever ext says, so callers have to pass png
            // bytes.
            const std::int64_t thumbType = fileTypeId(*m_s, QStringLiteral("png"));
            std::int64_t id = 0;
            {
                // The id is taken before the insert because it is also the return value.
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJP_ID from PV_GET_PQZJP_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No photo id."));
                id = q.value(0).toLongLong();
            }
            try {
                // The key serves as both name and hash. The origin is 1, which keeps these
                // pictures out of searchPhotos, as that takes just photos with origin 0 or null.
                m_s->exec(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_ORIGINAL, PQZJP_THUMBNAIL, PQZJP_PQZJFT_ID, "
                                         "PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, PQZJP_HASH, PQZJP_IMAGE_TYPE, PQZJP_ORIGIN) values (?, ?, ?, ?, ?, ?, ?, ?, 0, 1)"),
                          {big(id), key, image, thumbnail, big(type), big(thumbType),
                           QUuid::createUuid().toString(QUuid::Id128).toUpper(), key});
            } catch (const StoreError&) {
                // the same key stored by another connection meanwhile is the same picture
                if (const std::int64_t existing = photoByKey(*m_s, key))
                    return existing;
                // No photo has the key, so the insert failed for another reason and the error goes
                // on to the caller.
                throw;
            }
            return id;
        });
    }

    // existed is reset before the work starts, so it has a defined value even when the call fails.
    void AddPhoto(int mode, TPvQjPhotoInfoRec& photo, TPvQjExecResultRec& r, int option, bool& existed) override
    {
        existed = false;
        released(m_s, r, [&] {
            // The library functions take the connection by non-const reference, hence the named
            // local. Copies of a QSqlDatabase refer to the same connection, so the work still runs
            // on the session's own. The methods below do the same.
            QSqlDatabase db = m_s->db();
            // The batch flag tells the write whether the session is inside a batch; the writing
            // calls pass it on, the reading ones have no use for it.
            photolibrary::addPhoto(db, m_s->batch, mode, photo, option, existed);
        });
    }
    void SetPhotoTag(std::int64_t photoId, const QString& tagName, bool add, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photolibrary::setPhotoTag(db, m_s->batch, photoId, tagName, add);
        });
    }
    // Hands over the whole list in one call, so the change counts as one write instead of one for
    // each photo.
    void SetPhotoTags(const QList<std::int64_t>& photoIds, const QString& tagName, bool add, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photolibrary::setPhotoTags(db, m_s->batch, photoIds, tagName, add);
        });
    }
    bool GetPhotoTitle(std::int64_t photoId, QString& title, TPvQjExecResultRec& r) override
    {
        title.clear();
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::getPhotoTitle(db, photoId, title);
        });
    }
    // The name is cleared first, so a name left from an earlier call cannot be mistaken for a file
    // of this one.
    bool ExtractPhotoToFile(std::int64_t photoId, QString& fileName, TPvQjExecResultRec& r) override
    {
        fileName.clear();
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::extractPhotoToFile(db, photoId, fileName);
        });
    }
    TPvQjPhotoListRowArray LoadPhotos(const QString& tagName, int tagType, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::loadPhotos(db, tagName, tagType);
        });
    }
    // The second parameter has no name because it is not used; its value changes nothing.
    void ClearOriginal(std::int64_t photoId, int, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photolibrary::clearOriginal(db, m_s->batch, photoId);
        });
    }
    QList<TPvQjPhotoThumbnailRec> GetThumbnails(const QList<std::int64_t>& photoIds, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::getThumbnails(db, photoIds);
        });
    }
    TPvLkTagInfoArray GetTags(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::getTags(db);
        });
    }
    bool AddTag(const QString& name, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::addTag(db, m_s->batch, name);
        });
    }
    bool DeleteTag(const QString& name, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photolibrary::deleteTag(db, m_s->batch, name);
        });
    }
    // Of the search details just the keyword is used. Hits are appended to rows, which is not
    // cleared, and the return value counts the new ones. An empty or overlong keyword is refused
    // with an error, and rows then stays as it was.
    int Search(const TPvJPhotoSearchInfoRec& info, TPvJPhotoSearchResultArray& rows, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return search::searchPhotos(db, info.Keyword, rows);
        });
    }

private:
    // Shared with the owner of the session, so the session lives at least as long as this object.
    std::shared_ptr<Session> m_s;
};

// Serves the photo manager on the same kind of shared session. Apart from the upgrade step and
// GetStoredPictureFile, the methods add no rules of their own: they supply the connection, and for
// writes the batch flag, to the photomanager functions, whose results and meaning of false or 0
// apply unchanged.
class TPvQjDBTaskPhotoManager final : public pv::InterfacedObject<IPvQjDBTaskPhotoManager> {
public:
    explicit TPvQjDBTaskPhotoManager(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { photoManagerWork(*m_s, version); });
    }
    // Copies the original of the photo with this key into the folder and gives the file's path.
    // False, with an empty fileName, means that there is nothing to hand out: an unsuitable key,
    // no folder, no such photo, no original bytes or an unsuitable extension. A file that cannot
    // be written raises an error instead.
    bool GetStoredPictureFile(const QString& key, const QString& folder, QString& fileName, TPvQjExecResultRec& r) override
    {
        fileName.clear();
        return released(m_s, r, [&] {
            // The key becomes part of a file name below, so it is checked before anything else is
            // done with it.
            if (!PvPhotoFileName::IsSafeKey(key) || folder.isEmpty())
                return false;
            QByteArray bytes;
            QString ext;
            {
                Session::Rows q(m_s->exec(QStringLiteral("select p.PQZJP_ORIGINAL, ft.PQZJFT_FILE_EXT from PV_QZJ_PHOTO p "
                                                       "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID where p.PQZJP_HASH = ?"),
                                        {key}));
                if (!q.next())
                    return false;
                bytes = q.value(0).toByteArray();
                ext = q.value(1).toString().trimmed();
            }
            // A photo imported as a thumbnail alone has no original and ends here. The extension
            // is checked as well because it comes from the store and goes into the file name.
            if (bytes.isEmpty() || !PvPhotoFileName::IsSafeExtension(ext))
                return false;
            const QString target = QDir(folder).filePath(key + QLatin1Char('.') + ext);
            // The name is made of key and extension, so a file already there is taken to be this
            // picture and is reused without being compared or rewritten.
            if (!QFileInfo::exists(target)) {
                // QSaveFile writes to a temporary file and puts it in place at commit(), so a
                // write that breaks off leaves no partial file under the target name, which a
                // later call would otherwise reuse.
                QSaveFile out(target);
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                    throw StoreError(QStringLiteral("Cannot write \"%1\".").arg(target));
            }
            // Set as the last step, so the caller sees a path just when the file is there.
            fileName = target;
            return true;
        });
    }
    bool GetServiceAccount(std::int32_t accountId, const QString& passkey, TPvLkPhotoServiceAccountRec& account,
                           TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getServiceAccount(db, accountId, passkey, account);
        });
    }
    bool GetFTPTarget(std::int32_t directoryId, const QString& passkey, TPvLkFTPServiceInfoRec& target, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getFTPTarget(db, directoryId, passkey, target);
        });
    }
    // webAddress is cleared by the search itself, and it is filled when the result is true.
    bool FindUploadedCopy(const QString& photoKey, std::int32_t targetId, std::uint8_t uploadMethod, QString& webAddress,
                          TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::findUploadedCopy(db, photoKey, targetId, uploadMethod, webAddress);
        });
    }
    // Returns the id of the web photo row and not that of the photo.
    std::int64_t SavePhotoPost(const TPvLkPhotoPostRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::savePhotoPost(db, m_s->batch, post);
        });
    }
    std::int32_t GetServiceAlbumAccount(std::int32_t albumId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getServiceAlbumAccount(db, albumId);
        });
    }
    bool GetBlogMediaTarget(std::int32_t targetId, std::uint8_t targetType, const QString& passkey, TPvLkBlogMediaTargetRec& target,
                            TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getBlogMediaTarget(db, targetId, targetType, passkey, target);
        });
    }
    QList<TPvLkWebPhotoCopyRec> GetWebCopies(const QList<std::int32_t>& photoIds, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getWebCopies(db, photoIds);
        });
    }
    QStringList GetPhotoTags(std::int32_t photoId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::getPhotoTags(db, photoId);
        });
    }
    // Changes the pack in place: the Download marks of its photos are the result, and nothing is
    // written to the store.
    void MarkPhotosToDownload(TPvLkPackPhotoDownloadRec& pack, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photomanager::markPhotosToDownload(db, pack);
        });
    }
    // Returns the id of the photo row, unlike SavePhotoPost, which returns the id of the web copy.
    std::int64_t SaveImportedPhoto(const TPvLkImportedPhotoInfoRec& photo, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return photomanager::saveImportedPhoto(db, m_s->batch, photo);
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask

using namespace pv::dbtask;

// Each call makes a new object, but all of them work on the same m_session, so a batch open on the
// session applies to them alike.
pv::IntfPtr<IPvQjDBTaskPhoto> TPvQjDBTask::Photo()
{
    // The pointer from makeIntf is a temporary that lasts until the end of the full expression, so
    // the object is still alive while the interface pointer is built from it.
    return pv::IntfPtr<IPvQjDBTaskPhoto>(pv::makeIntf<TPvQjDBTaskPhoto>(m_session).get());
}

// Works as Photo() does, with a new object for each call on the shared session.
pv::IntfPtr<IPvQjDBTaskPhotoManager> TPvQjDBTask::PhotoManager()
{
    return pv::IntfPtr<IPvQjDBTaskPhotoManager>(pv::makeIntf<TPvQjDBTaskPhotoManager>(m_session).get());
}

