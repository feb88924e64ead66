/*
 * Declares the functions behind the BlogService store object; they work on whatever database
 * handle the caller passes and keep no state. A bool result tells whether a row was found or
 * added, so false is an ordinary answer and not a failure. Functions with an inBatch argument need
 * to know whether the caller already holds a transaction.
 */
#pragma once
// Blog-service store operations (publishing targets, post states) on the store's connection.
// Values are always bound as parameters; failures raise pv::fb::EDatabaseError.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

// A forward declaration is enough, as the handle is passed by reference only.
class QSqlDatabase;

namespace pv::dbtask::blogservice {

bool getPublishTarget(QSqlDatabase& db, std::int32_t blogListId, const QString& passkey, TPvLkBlogPublishTargetRec& target);
bool getPostState(QSqlDatabase& db, std::int64_t articleId, std::int64_t blogListId, TPvLkBlogPostStateRec& post);
// Writes the row's id back into post.Id when it was 0; that id serves as postRowId for
// setPostCategories and addComment.
void savePostState(QSqlDatabase& db, bool inBatch, TPvLkBlogPostStateRec& post);
QList<TPvLkBlogPostStateRec> getPublishedPosts(QSqlDatabase& db, const QList<std::int64_t>& articleIds);
bool findPostByServerId(QSqlDatabase& db, std::int64_t blogListId, const QString& serverPostId, TPvLkBlogPostStateRec& post);
QList<TPvLkBlogPostStateRec> getPostsByServerId(QSqlDatabase& db, const QString& serverPostId);
QString getPostUpload(QSqlDatabase& db, std::int64_t articleId, std::int64_t blogListId, const QString& fileName, const QString& contentHash);
void savePostUpload(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId, const QString& fileName,
                    const QString& contentHash, const QString& url);
void clearPostUploads(QSqlDatabase& db, bool inBatch, std::int64_t articleId, std::int64_t blogListId);
QList<std::int32_t> getAccountBlogLists(QSqlDatabase& db, std::int64_t accountId);
QString getCommentSync(QSqlDatabase& db, std::int64_t blogListId);
// A single statement, hence no inBatch argument.
void setCommentSync(QSqlDatabase& db, std::int64_t blogListId, const QString& value);
void setPostCategories(QSqlDatabase& db, bool inBatch, std::int64_t postRowId, std::int64_t blogListId,
                       const QList<TPvLkBlogCategoryRec>& categories);
QList<TPvLkBlogCategoryRec> getPostCategories(QSqlDatabase& db, std::int64_t postRowId);
QList<TPvLkEntryPingRec> getEntryPings(QSqlDatabase& db, std::int64_t articleId);
bool addComment(QSqlDatabase& db, bool inBatch, std::int64_t blogListId, std::int64_t postRowId, const TPvLkStoredCommentRec& comment);

} // namespace pv::dbtask::blogservice
