/*
 * Declares free functions that each work on the connection passed in and keep nothing between
 * calls. Readers hand back arrays or fill a record and return whether a row was found, while
 * writers with inBatch can be joined into one larger transaction of the caller.
 */
#pragma once
// Blog-account and blog-list store operations of the library views, on the store's connection.
// Values are always bound as parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

class QSqlDatabase;

namespace pv::dbtask::blogdata {

TPvLkAccountBlogListTreeArray loadAccountBlogListTree(QSqlDatabase& db);
// With inBatch set, the caller must already have a transaction open and has to commit it or roll
// it back itself.
bool deleteAccount(QSqlDatabase& db, bool inBatch, std::int64_t accountId);
// For the community account the token comes back empty even if its column is filled.
bool getAccountSecrets(QSqlDatabase& db, std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets);
TPvQjPostCountArray getAccountPostCounts(QSqlDatabase& db);
TPvQjPostCountArray getBlogListPostCounts(QSqlDatabase& db, std::int64_t accountId);
// A blank token keeps the stored token and token secret; an empty passkey is refused.
bool updateAccountBasicInfo(QSqlDatabase& db, bool inBatch, std::int64_t accountId, const QString& name, const TPvLkBlogAccountSecretsRec& secrets,
                            const QString& passkey);
TPvQjCommentStatisticArray getCommentStatistics(QSqlDatabase& db);
TPvQjCommentStatisticRec getCommentStatistic(QSqlDatabase& db, std::int64_t blogListId);
bool deleteComment(QSqlDatabase& db, bool inBatch, std::int64_t commentId);
bool setCommentStatus(QSqlDatabase& db, bool inBatch, std::int64_t commentId, std::uint8_t status);
// mediaKind is 0 photo, 1 music, 2 video, 3 misc; other values raise.
void saveStorageTarget(QSqlDatabase& db, std::int64_t blogListId, int mediaKind, const TPvLkBlogListStorageRec& target);
bool getBlogTemplateFolder(QSqlDatabase& db, std::int64_t blogListId, const QString& templateRoot, QString& folder);

// Accounts and blog lists as the account wizard and the community sign-in write and read them.
void saveAccount(QSqlDatabase& db, bool inBatch, bool isNew, TPvLkBlogAccountCompleteInfoRec& info, const QString& passkey);
bool isAccountSetUp(QSqlDatabase& db, const QList<std::int32_t>& accountIds, const QString& userName);
QString getUserName(QSqlDatabase& db, std::int32_t accountId);
bool getAccount(QSqlDatabase& db, std::int32_t accountId, const QString& passkey, TPvQjBlogAccountInfoRec& account);
bool findAccount(QSqlDatabase& db, std::int32_t accountId, TPvQjBlogAccountInfoRec& account);
TPvLkBlogListInfoArray getBlogLists(QSqlDatabase& db);
bool findBlogList(QSqlDatabase& db, std::int32_t accountId, const QString& serverListId, TPvLkBlogListInfoRec& blogList);
bool saveTemplate(QSqlDatabase& db, bool inBatch, std::int64_t blogListId, const QString& templateText);

} // namespace pv::dbtask::blogdata
