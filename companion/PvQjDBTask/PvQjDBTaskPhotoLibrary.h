#pragma once
// The photo library's store operations (photos, their tags and albums, the upload targets shown as
// web albums) on the store's connection. Values are always bound as parameters; refusals and
// failures raise pv::fb::EDatabaseError, and a write that fails keeps nothing.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

class QSqlDatabase;

namespace pv::dbtask::photolibrary {

inline constexpr int kTagNameWidth = 50;
inline constexpr int kTagTextWidth = 150;
inline constexpr int kNameWidth = 254;
inline constexpr int kDescriptionWidth = 100;
inline constexpr int kThumbnailBatch = 200;

// mode 1 adds, mode 0 saves the properties (see IPvQjDBTaskPhoto::AddPhoto).
void addPhoto(QSqlDatabase& db, bool inBatch, int mode, TPvQjPhotoInfoRec& photo, int option, bool& existed);
void setPhotoTag(QSqlDatabase& db, bool inBatch, std::int64_t photoId, const QString& tagName, bool add);
// Photos that are gone are passed over; one write for all.
void setPhotoTags(QSqlDatabase& db, bool inBatch, const QList<std::int64_t>& photoIds, const QString& tagName, bool add);
bool getPhotoTitle(QSqlDatabase& db, std::int64_t photoId, QString& title);
bool extractPhotoToFile(QSqlDatabase& db, std::int64_t photoId, QString& fileName);
TPvQjPhotoListRowArray loadPhotos(QSqlDatabase& db, const QString& tagName, int tagType);
void clearOriginal(QSqlDatabase& db, bool inBatch, std::int64_t photoId);
QList<TPvQjPhotoThumbnailRec> getThumbnails(QSqlDatabase& db, const QList<std::int64_t>& photoIds);

TPvLkTagInfoArray getTags(QSqlDatabase& db);
bool addTag(QSqlDatabase& db, bool inBatch, const QString& name);
bool deleteTag(QSqlDatabase& db, bool inBatch, const QString& name);

// The spelling a tag is kept under (added to the tags when new), and a photo's link to it; the
// photo's tag text follows its links.
QString keptTagName(QSqlDatabase& db, const QString& tag);
void linkPhotoTag(QSqlDatabase& db, std::int64_t photoId, const QString& keptTag);
void refreshTagText(QSqlDatabase& db, std::int64_t photoId);

// The tag text of a photo: the whole names that fit the column, in order, joined by ", ".
QString tagText(const QStringList& names);

TPvLkOnlineAlbumDataArray getOnlineAlbums(QSqlDatabase& db);
// FTP folders (8, 9) and blog lists (11).
void setUseAsWebAlbum(QSqlDatabase& db, std::int64_t id, int albumType, bool flag);

// The folder of this user where stored photos are copied out (0700); empty when it cannot be had.
QString photoCopyFolder();

} // namespace pv::dbtask::photolibrary
