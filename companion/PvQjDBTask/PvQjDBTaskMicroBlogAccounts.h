#pragma once
// The microblog accounts themselves: reading every account, storing and deleting one, and the post
// archive and user picture writes of the account data module. Values are always bound.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include <QSqlQuery>
#include <cstdint>

namespace pv::dbtask {

// Status of a post row whose message was deleted at its service (the row stays as an archive).
inline constexpr int kMicroBlogPostDeletedOnline = 4;

// The account columns storedMicroBlogAccountOf reads; the secrets opened with the passkey.
QString storedMicroBlogAccountColumns();
TPvLkMicroBlogAccountRec storedMicroBlogAccountOf(const QSqlQuery& q, const QString& passkey);

TPvLkMicroBlogAccountArray getMicroBlogAccounts(Session& s, const QString& passkey);
// Inserts (AccountId 0: the new id goes into the record) or rewrites the account. Refuses a name that
// another account holds in any letter case, and values too long for their columns.
bool updateMicroBlogAccount(Session& s, TPvLkMicroBlogAccountRec& account, const QString& passkey);
// Refuses an id that is not stored.
bool deleteMicroBlogAccount(Session& s, std::int32_t accountId);
// The account's post rows of these ids go; their notes stay.
bool deleteMicroBlogPostArchive(Session& s, std::int32_t accountId, const QList<std::int32_t>& posts, int flag);
// The account's post rows of these ids are marked as deleted at the service; the note holding the
// first of them (0 when none).
std::int32_t markMicroBlogPostDeletedOnline(Session& s, std::int32_t accountId, const QList<std::int32_t>& posts);
// The picture of the account's own user when the id is the account's, else of the stored user of the
// account's service; false when neither is stored.
bool saveMicroBlogUserPicture(Session& s, std::int32_t accountId, const QString& serverUserId, const QByteArray& picture);

} // namespace pv::dbtask
