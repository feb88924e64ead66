// The microblog accounts themselves. Secrets are sealed with the database passkey when written;
// values written before sealing was used are read as they are and sealed at the next save.
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccounts.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/SchemaScript.h"

#include <QCryptographicHash>

// Helpers of their own namespace: the library is built in unity batches with the other stores.
namespace pv::dbtask::mbaccounts {

namespace {

// Lengths are counted in UTF-16 units, as QString::size() gives them. updateMicroBlogAccount
// refuses longer values before it opens its transaction; only the display name is cut to its width
// instead.
constexpr int kMbAccountNameWidth = 50;
constexpr int kMbUserNameWidth = 100;
constexpr int kMbUserIdWidth = 50;
constexpr int kMbDisplayNameWidth = 50;
constexpr int kMbAppKeyWidth = 32;
// The application secret sits in a text blob.
constexpr int kMbAppSecretWidth = 64 * 1024;

// Leaves the caller by exception, so nothing after a failed check runs. Inside a transaction this
// means that commit() is not reached.
[[noreturn]] void refuseAccount(const QString& text)
{
    throw StoreError(text);
}

// Turns an empty text into a null that still carries the string type, so an optional column holds
// null rather than an empty text.
QVariant accountText(const QString& v)
{
    return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
}

// The null for empty bytes matters in two ways: the update in updateMicroBlogAccount passes it to
// coalesce and keeps the stored picture, while saveMicroBlogUserPicture writes it and so clears
// the picture.
QVariant accountBytes(const QByteArray& v)
{
    return v.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(v);
}

// The name is lower-cased before hashing, so "Anna" and "anna" give the same 40 hex digits.
// Changing the case rule or the encoding would make new digests differ from the stored ones.
QString accountUserDigest(const QString& userName)
{
    return QString::fromLatin1(QCryptographicHash::hash(userName.toLower().toUtf8(), QCryptographicHash::Sha1).toHex());
}



bool accountExists(QSqlDatabase& db, std::int32_t accountId)
{
    QSqlQuery q = runBound(db, QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?"), {accountId});
    return q.next() && q.value(0).toInt() > 0;
}

// The account's post rows among the ids, in the order given.
QList<std::int32_t> accountPostsOf(QSqlDatabase& db, std::int32_t accountId, const QList<std::int32_t>& posts, QList<std::int32_t>* notes)
{
    // One query per id keeps the caller's order and its duplicates: for 5, 9, 5 with 9 held by
    // another account, the result is 5, 5. The optional notes list grows in step, so entry i there
    // is the note of post i in the result.
    QList<std::int32_t> found;
    for (const std::int32_t id : posts) {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBP_PQZJN_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_ID = ? and PQZJMBP_PQZJMBA_ID = ?"),
                               {id, accountId});
        if (!q.next())
            continue;
        found.append(id);
        if (notes)
            notes->append(q.value(0).toInt());
    }
    return found;
}

} // namespace
} // namespace pv::dbtask::mbaccounts

namespace pv::dbtask {

using namespace mbaccounts;

// The select list and the record reader are a pair: storedMicroBlogAccountOf reads by position
// what storedMicroBlogAccountColumns names. Secrets leave this method opened, so the returned
// records hold them in plain text.
TPvLkMicroBlogAccountArray getMicroBlogAccounts(Session& s, const QString& passkey)
{
    QSqlDatabase db = s.db();
    QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_MICRO_BLOG_ACCOUNT order by PQZJMBA_ID").arg(storedMicroBlogAccountColumns()));
    TPvLkMicroBlogAccountArray accounts;
    while (q.next())
        accounts.append(storedMicroBlogAccountOf(q, passkey));
    return accounts;
}

// Runs in three stages: trim and check the texts, seal the secrets, then check and write within
// one transaction. The caller's record is changed only in its AccountId, and only for a new
// account.
bool updateMicroBlogAccount(Session& s, TPvLkMicroBlogAccountRec& a, const QString& passkey)
{
    const QString userName = a.Username.trimmed();
    if (userName.size() > kMbUserNameWidth)
        refuseAccount(QStringLiteral("The user name is too long to be stored."));
    const QString userId = a.AccountUserId.trimmed();
    if (userId.size() > kMbUserIdWidth)
        refuseAccount(QStringLiteral("The user id is too long to be stored."));
    const QString appKey = a.AppKey.trimmed();
    if (appKey.size() > kMbAppKeyWidth)
        refuseAccount(QStringLiteral("The application key is too long to be stored."));
    // A blank account name falls back to the user name, which may be longer than an account name.
    // A user name of 60 characters passes its own limit of 100 but is refused below when it has to
    // serve as the account name.
    QString name = a.AccountName.trimmed().isEmpty() ? userName : a.AccountName.trimmed();
    if (name.isEmpty())
        refuseAccount(QStringLiteral("The microblog account has no name."));
    if (name.size() > kMbAccountNameWidth)
        refuseAccount(QStringLiteral("The account name is too long to be stored."));
    // sealed before anything is written: a secret that cannot be sealed changes nothing
    const QString password = sealedSecret(a.Password, passkey, pv::kSealedMicroBlogSecretWidth, "password");
    const QString token = sealedSecret(a.Token, passkey, pv::kSealedMicroBlogSecretWidth, "access token");
    const QString tokenSecret = sealedSecret(a.TokenSecret, passkey, pv::kSealedMicroBlogSecretWidth, "token secret");
    // The application secret has its own, much larger limit of 65536, while the other three
    // secrets share one column width.
    const QString appSecret = sealedSecret(a.PrivateKey, passkey, kMbAppSecretWidth, "application secret");

    QSqlDatabase db = s.db();
    Transaction t(db, s.batch);
    const bool isNew = a.AccountId == 0;
    // Checked here because the update further down does not look at its affected rows; without
    // this an account deleted meanwhile would be reported as saved.
    if (!isNew && !accountExists(db, a.AccountId))
        refuseAccount(QStringLiteral("The microblog account is no longer stored."));
    {
        // the names differ by more than letter case, as the program looks them up
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_NAME from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID <> ?"), {a.AccountId});
        // The comparison is done by Qt on each other account's name, so "News" collides with
        // "NEWS" whatever the collation of the column. For a new account the id is 0, which
        // excludes no stored row as new keys must be above 0.
        while (q.next())
            if (columnText(q.value(0)).compare(name, Qt::CaseInsensitive) == 0)
                refuseAccount(QStringLiteral("Another microblog account already has the name \"%1\".").arg(name));
    }
    // The 15 values follow the column order of both statements below, with the account id appended
    // as the sixteenth: the last inserted column in one, the where condition in the other. A new
    // column has to go into the same place in all three.
    const QVariantList values = {userId, name, userName, a.DisplayName.trimmed().left(kMbDisplayNameWidth), accountText(password),
                                 accountText(token), accountText(tokenSecret), accountText(appKey), accountText(appSecret),
                                 accountText(a.Homepage), a.FollowerCount, a.HostId, accountUserDigest(userName),
                                 accountBytes(a.Picture), accountBytes(a.Picture16)};
    if (isNew) {
        const std::int32_t id = nextKey(db, QStringLiteral("PQZJMBA_ID"));
        // An id of 0 would mark the record as new again at its next save, so only positive keys
        // are accepted.
        if (id <= 0)
            refuseAccount(QStringLiteral("No new microblog account id was given."));
        runBound(db,
                 QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, PQZJMBA_DISPLAY_NAME, "
                                "PQZJMBA_PASSWORD, PQZJMBA_TOKEN, PQZJMBA_TOKEN_SECRET, PQZJMBA_APP_KEY, PQZJMBA_APP_SECRET_KEY, "
                                "PQZJMBA_HOMEPAGE, PQZJMBA_FOLLOWER_COUNT, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_PICTURE, "
                                "PQZJMBA_PICTURE_16, PQZJMBA_ID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 QVariantList(values) << id);
        t.commit();
        // Set after the commit, so a failed insert leaves the record at 0 and a retry still counts
        // as new.
        a.AccountId = id;
        return true;
    }
    // pictures not given keep the stored ones
    runBound(db,
             QStringLiteral("update PV_QZJ_MICRO_BLOG_ACCOUNT set PQZJMBA_USER_ID = ?, PQZJMBA_NAME = ?, PQZJMBA_USER_NAME = ?, "
                            "PQZJMBA_DISPLAY_NAME = ?, PQZJMBA_PASSWORD = ?, PQZJMBA_TOKEN = ?, PQZJMBA_TOKEN_SECRET = ?, PQZJMBA_APP_KEY = ?, "
                            "PQZJMBA_APP_SECRET_KEY = ?, PQZJMBA_HOMEPAGE = ?, PQZJMBA_FOLLOWER_COUNT = ?, PQZJMBA_HOST_ID = ?, "
                            "PQZJMBA_USERHASH = ?, PQZJMBA_PICTURE = coalesce(?, PQZJMBA_PICTURE), "
                            "PQZJMBA_PICTURE_16 = coalesce(?, PQZJMBA_PICTURE_16) where PQZJMBA_ID = ?"),
             QVariantList(values) << a.AccountId);
    t.commit();
    return true;
}

bool deleteMicroBlogAccount(Session& s, std::int32_t accountId)
{
    QSqlDatabase db = s.db();
    Transaction t(db, s.batch);
    QSqlQuery q = runBound(db, QStringLiteral("delete from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?"), {accountId});
    // The affected row count doubles as the existence check, which saves a query before the
    // delete.
    if (q.numRowsAffected() <= 0)
        refuseAccount(QStringLiteral("The microblog account is no longer stored."));
    t.commit();
    return true;
}

// Ids that are unknown or belong to another account are skipped silently by accountPostsOf, so the
// result is true even when no row was deleted.
bool deleteMicroBlogPostArchive(Session& s, std::int32_t accountId, const QList<std::int32_t>& posts, int flag)
{
    Q_UNUSED(flag) // the caller's choice; the note stays in every case
    QSqlDatabase db = s.db();
    Transaction t(db, s.batch);
    for (const std::int32_t id : accountPostsOf(db, accountId, posts, nullptr))
        runBound(db, QStringLiteral("delete from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_ID = ?"), {id});
    t.commit();
    return true;
}

std::int32_t markMicroBlogPostDeletedOnline(Session& s, std::int32_t accountId, const QList<std::int32_t>& posts)
{
    QSqlDatabase db = s.db();
    Transaction t(db, s.batch);
    QList<std::int32_t> notes;
    // The ids are filtered by account first, so the update itself can go by the post id alone.
    for (const std::int32_t id : accountPostsOf(db, accountId, posts, &notes))
        runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_POST set PQZJMBP_POST_STATUS = ? where PQZJMBP_ID = ?"),
                 {kMicroBlogPostDeletedOnline, id});
    t.commit();
    // The notes follow the order of the given posts. For posts 7 and 8 with 7 not held by the
    // account, this is the note of 8.
    return notes.isEmpty() ? 0 : notes.first();
}

bool saveMicroBlogUserPicture(Session& s, std::int32_t accountId, const QString& serverUserId, const QByteArray& picture)
{
    const QString user = serverUserId.trimmed();
    if (user.isEmpty())
        return false;
    QSqlDatabase db = s.db();
    Transaction t(db, s.batch);
    // The account row is tried first and must match both the account and its user id. No match
    // means that the picture belongs to some other user of the service, which the second update
    // handles.
    QSqlQuery own = runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_ACCOUNT set PQZJMBA_PICTURE = ? where PQZJMBA_ID = ? and PQZJMBA_USER_ID = ?"),
                             {accountBytes(picture), accountId, user});
    bool stored = own.numRowsAffected() > 0;
    if (!stored) {
        // The host comes from the account row. For an unknown account the subselect gives null,
        // which equals no host, so no row changes and the result is false.
        QSqlQuery q = runBound(db,
                               QStringLiteral("update PV_QZJ_MICRO_BLOG_FRIEND set PQZJMBF_PICTURE = ? where PQZJMBF_USER_ID = ? and PQZJMBF_HOST_ID = "
                                              "(select PQZJMBA_HOST_ID from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?)"),
                               {accountBytes(picture), user, accountId});
        stored = q.numRowsAffected() > 0;
    }
    t.commit();
    return stored;
}

// The order is a contract with storedMicroBlogAccountOf, which reads these 15 columns as 0 to 14.
// Append new columns at the end, or renumber the reader.
QString storedMicroBlogAccountColumns()
{
    return QStringLiteral(
    "PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_TOKEN, "
    "PQZJMBA_TOKEN_SECRET, PQZJMBA_APP_KEY, PQZJMBA_APP_SECRET_KEY, PQZJMBA_HOMEPAGE, PQZJMBA_FOLLOWER_COUNT, PQZJMBA_HOST_ID, "
    "PQZJMBA_PICTURE, PQZJMBA_PICTURE_16");
}

// Expects the query to stand on a row and to select the shared column list first. The four secret
// columns, 5, 6, 7 and 9, go through openedSecret; the application key in column 8 is stored and
// read as plain text.
TPvLkMicroBlogAccountRec storedMicroBlogAccountOf(const QSqlQuery& q, const QString& passkey)
{
    TPvLkMicroBlogAccountRec a;
    a.AccountId = q.value(0).toInt();
    a.AccountUserId = columnText(q.value(1));
    a.AccountName = columnText(q.value(2));
    a.Username = columnText(q.value(3));
    a.DisplayName = columnText(q.value(4));
    a.Password = openedSecret(columnText(q.value(5)), passkey);
    a.Token = openedSecret(columnText(q.value(6)), passkey);
    a.TokenSecret = openedSecret(columnText(q.value(7)), passkey);
    a.AppKey = columnText(q.value(8));
    a.PrivateKey = openedSecret(columnText(q.value(9)), passkey);
    a.Homepage = columnText(q.value(10));
    a.FollowerCount = q.value(11).toInt();
    a.HostId = q.value(12).toInt();
    a.Picture = q.value(13).toByteArray();
    a.Picture16 = q.value(14).toByteArray();
    return a;
}

} // namespace pv::dbtask
