#pragma once
// Blog-account and blog-list store operations of the library views, on the store's connection.
// Values are always bound as parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::blogdata {

TPvLkAccountBlogListTreeArray loadAccountBlogListTree(QSqlDatabase& db);
bool deleteAccount(QSqlDatabase& db, bool inBatch, std::int64_t accountId);
bool getAccountSecrets(QSqlDatabase& db, std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets);
TPvQjPostCountArray getAccountPostCounts(QSqlDatabase& db);
TPvQjPostCountArray getBlogListPostCounts(QSqlDatabase& db, std::int64_t accountId);
bool updateAccountBasicInfo(QSqlDatabase& db, bool inBatch, std::int64_t accountId, const QString& name, const TPvLkBlogAccountSecretsRec& secrets,
                            const QString& passkey);
TPvQjCommentStatisticArray getCommentStatistics(QSqlDatabase& db);
TPvQjCommentStatisticRec getCommentStatistic(QSqlDatabase& db, std::int64_t blogListId);
bool deleteComment(QSqlDatabase& db, bool inBatch, std::int64_t commentId);
bool setCommentStatus(QSqlDatabase& db, bool inBatch, std::int64_t commentId, std::uint8_t status);
void saveStorageTarget(QSqlDatabase& db, std::int64_t blogListId, int mediaKind, const TPvLkBlogListStorageRec& target);
bool getBlogTemplateFolder(QSqlDatabase& db, std::int64_t blogListId, const QString& templateRoot, QString& folder);
TPvLkBlogListInfoArray getBlogLists(QSqlDatabase& db);

} // namespace pv::dbtask::blogdata
