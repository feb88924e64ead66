#pragma once
// Photo-manager store operations (web photo accounts, FTP targets, stored web copies) on the store's
// connection. Values are always bound as parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::photomanager {

bool getServiceAccount(QSqlDatabase& db, std::int32_t accountId, const QString& passkey, TPvLkPhotoServiceAccountRec& account);
bool getFTPTarget(QSqlDatabase& db, std::int32_t directoryId, const QString& passkey, TPvLkFTPServiceInfoRec& target);
bool findUploadedCopy(QSqlDatabase& db, const QString& photoKey, std::int32_t targetId, std::uint8_t uploadMethod,
                      QString& webAddress);
std::int64_t savePhotoPost(QSqlDatabase& db, bool inBatch, const TPvLkPhotoPostRec& post);
std::int32_t getServiceAlbumAccount(QSqlDatabase& db, std::int32_t albumId);
bool getBlogMediaTarget(QSqlDatabase& db, std::int32_t targetId, std::uint8_t targetType, const QString& passkey,
                        TPvLkBlogMediaTargetRec& target);
QList<TPvLkWebPhotoCopyRec> getWebCopies(QSqlDatabase& db, const QList<std::int32_t>& photoIds);
QStringList getPhotoTags(QSqlDatabase& db, std::int32_t photoId);
void markPhotosToDownload(QSqlDatabase& db, TPvLkPackPhotoDownloadRec& pack);
std::int64_t saveImportedPhoto(QSqlDatabase& db, bool inBatch, const TPvLkImportedPhotoInfoRec& photo);

} // namespace pv::dbtask::photomanager
