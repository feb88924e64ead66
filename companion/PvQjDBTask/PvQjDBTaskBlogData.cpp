/*
 * Reads and changes accounts, blog lists, post counts and comments through SQL, turning rows into
 * records and back. Statements go through run(), and the text and flag columns through text() and
 * yes(). Most writers take inBatch: when it is set the caller owns the transaction, otherwise the
 * call begins and commits its own. Account secrets are opened on reading and sealed on writing
 * with a passkey the caller hands in, so both sides must use the same one. No state is kept
 * between calls.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogData.h"

#include "core/db/DBCrypto.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/SchemaScript.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace pv::dbtask::blogdata {

namespace {

// The row with this id is treated apart in three places: its own node kind, the kinds of its blog
// lists, and the token that getAccountSecrets withholds.
constexpr int kCommunityAccountId = 1;

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return pv::dbtask::runBound(db, sql, params);
}

QString text(const QVariant& v)
{
    return pv::dbtask::columnText(v);
}

// Trimmed before comparing, so padding around the letter does not matter. Null, empty and a
// lower-case y all count as no.
bool yes(const QVariant& v)
{
    return v.toString().trimmed() == QLatin1String("Y");
}

// Community journals: stored kind 1 public, 2 private, 3 shared.
std::uint8_t communityKind(int storedKind)
{
    // A null type reads as 0, so it lands on 11 together with 1 and any unknown number.
    switch (storedKind) {
    case 2: return 12;
    case 3: return 13;
    default: return 11;
    }
}

// Relies on column order: the id, then the rows whose type is not 1, then the rows whose type is
// 1. Both count queries have to keep that order.
TPvQjPostCountArray postCounts(QSqlQuery q)
{
    TPvQjPostCountArray out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toInt()});
    return out;
}

QString sealedFor(const QString& value, const QString& passkey, int width, const char* what)
{
    return pv::dbtask::sealedSecret(value, passkey, width, what);
}

// Committed when the call owns the transaction; rolled back and raised on failure.
template <class F>
auto inTransaction(QSqlDatabase& db, bool inBatch, F&& work) -> decltype(work())
{
    // With inBatch set nothing is begun, committed or rolled back here; the exception is what
    // tells the caller to undo its own transaction.
    if (!inBatch && !db.transaction())
        pv::fb::throwDriverError(db.lastError());
    try {
        auto out = work();
        // A failed commit throws inside the try, so the handler below rolls back before the error
        // reaches the caller. The result of the work is returned only once the commit has
        // succeeded.
        if (!inBatch && !db.commit())
            pv::fb::throwDriverError(db.lastError());
        return out;
    } catch (...) {
        if (!inBatch)
            db.rollback();
        throw;
    }
}

} // namespace

TPvLkAccountBlogListTreeArray loadAccountBlogListTree(QSqlDatabase& db)
{
    TPvLkAccountBlogListTreeArray out;
    // Both maps are filled while the accounts are read and consulted for the blog lists further
    // down, so the account query has to come first.
    QHash<std::int32_t, std::uint8_t> features;
    QHash<std::int32_t, std::int32_t> hosts;
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJBA_ID, PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_NEW_MEDIA, PQZJBA_SUPPORT_ALERT, "
                                             "PQZJBA_SUPPORT_PAGE, PQZJBA_SIMPLE_HTML, PQZJBA_BLOG_URL, PQZJBA_ACCOUNT_ICO, "
                                             "PQZJBA_ALERT_IMAGE from PV_QZJ_BLOG_ACCOUNT order by PQZJBA_ID"));
        while (q.next()) {
            TPvLkAccountBlogListTreeRec r;
            r.Id = q.value(0).toInt();
            // Accounts are the roots of the tree, marked by -1; a blog list carries its account's
            // id here instead.
            r.Pid = -1;
            r.Name = text(q.value(1));
            r.HostId = q.value(2).toInt();
            // Three flags packed into bits: new media 1, alerts 2, pages 4. An account with Y, N,
            // Y gets 1 | 0 | 4 = 5.
            r.Features = std::uint8_t((yes(q.value(3)) ? 1 : 0) | (yes(q.value(4)) ? 2 : 0) | (yes(q.value(5)) ? 4 : 0));
            r.SimpleHTML = yes(q.value(6));
            r.Permalink = text(q.value(7));
            r.AccountPicture = q.value(8).toByteArray();
            r.AlertPicture = q.value(9).toByteArray();
            r.BlogListType = r.Id == kCommunityAccountId ? 9 : 14;
            features.insert(r.Id, r.Features);
            hosts.insert(r.Id, r.HostId);
            out.append(r);
        }
    }
    QSqlQuery q = run(db, QStringLiteral("select PQZJBL_ID, PQZJBL_PQZJBA_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_URL, PQZJBL_API_LINK, "
                                         "PQZJBL_TYPE, PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE, PQZJBL_MUSIC_STORAGE_ID, "
                                         "PQZJBL_MUSIC_STORAGE_TYPE, PQZJBL_VIDEO_STORAGE_ID, PQZJBL_VIDEO_STORAGE_TYPE, "
                                         "PQZJBL_MISC_STORAGE_ID, PQZJBL_MISC_STORAGE_TYPE, PQZJBL_BLOG_TEMPLATE_HASH "
                                         "from PV_QZJ_BLOG_LIST order by PQZJBL_PQZJBA_ID, PQZJBL_ID"));
    while (q.next()) {
        TPvLkAccountBlogListTreeRec r;
        r.Id = q.value(0).toInt();
        r.Pid = q.value(1).toInt();
        r.Name = text(q.value(2));
        r.ServerBlogListId = text(q.value(3));
        r.Permalink = text(q.value(4));
        r.APILink = text(q.value(5));
        // The stored type matters only under the community account; lists of every other account
        // get 15 whatever their column holds.
        r.BlogListType = r.Pid == kCommunityAccountId ? communityKind(q.value(6).toInt()) : 15;
        // The storage columns come as id and type pairs from column 7 on, so i = 2 reads columns
        // 11 and 12, the video pair. The order photo, music, video, misc matches the mediaKind
        // numbers of saveStorageTarget, and a target cleared there reads back as id 0 and type 0.
        for (int i = 0; i < 4; ++i) {
            r.Storage[i].Id = q.value(7 + 2 * i).toInt();
            r.Storage[i].Type = std::uint8_t(q.value(8 + 2 * i).toInt());
        }
        // Tells only that a template hash is stored, the same test getBlogTemplateFolder makes
        // before it gives out a folder.
        r.TemplateExist = !text(q.value(15)).isEmpty();
        // Features and host are inherited from the account; 0 stands in if the account was not
        // among the rows read above.
        r.Features = features.value(r.Pid, 0);
        r.HostId = hosts.value(r.Pid, 0);
        out.append(r);
    }
    return out;
}

bool deleteAccount(QSqlDatabase& db, bool inBatch, std::int64_t accountId)
{
    // The blog lists and what hangs on them go with the account (the keys cascade).
    if (!inBatch && !db.transaction())
        pv::fb::throwDriverError(db.lastError());
    int removed = 0;
    try {
        QSqlQuery q = run(db, QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {QVariant::fromValue<qlonglong>(accountId)});
        // Counts the account row itself, which is what the return value rests on.
        removed = q.numRowsAffected();
    } catch (...) {
        if (!inBatch)
            db.rollback();
        throw;
    }
    if (!inBatch && !db.commit()) {
        // The commit stands outside the try above, so its failure needs its own rollback. The
        // error is copied first because the rollback can replace the connection's last error.
        const QSqlError e = db.lastError();
        db.rollback();
        pv::fb::throwDriverError(e);
    }
    // False means no account had this id; that is not treated as an error.
    return removed > 0;
}

bool getAccountSecrets(QSqlDatabase& db, std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets)
{
    // Emptied before the query, so a false return never leaves the secrets of an earlier account
    // in the caller's record.
    secrets = {};
    QSqlQuery q = run(db, QStringLiteral("select PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET "
                                         "from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"),
                      {QVariant::fromValue<qlonglong>(accountId)});
    if (!q.next())
        return false;
    secrets.UserName = openedSecret(text(q.value(0)), passkey);
    secrets.Password = openedSecret(text(q.value(1)), passkey);
    // The community account signs in without tokens: its token column keeps its user key, which
    // must not come back as a token to be written over.
    if (accountId != kCommunityAccountId)
        secrets.Token = openedSecret(text(q.value(2)), passkey);
    secrets.TokenSecret = openedSecret(text(q.value(3)), passkey);
    return true;
}

// Counts only rows with a server id that is not null, split into posts and pages. A null type
// counts as a post: rows typed null, 0 and 1 give 2 posts and 1 page. The second sum needs no
// coalesce, as null = 1 is not true and iif then yields 0. An account without such rows is absent
// from the result rather than listed with zeros.
TPvQjPostCountArray getAccountPostCounts(QSqlDatabase& db)
{
    return postCounts(run(db, QStringLiteral("select L.PQZJBL_PQZJBA_ID, sum(iif(coalesce(P.PQZJPP_TYPE, 0) = 1, 0, 1)), "
                                             "sum(iif(P.PQZJPP_TYPE = 1, 1, 0)) from PV_QZJ_POST_PROPERTY P join PV_QZJ_BLOG_LIST L "
                                             "on L.PQZJBL_ID = P.PQZJPP_PQZJBL_ID where P.PQZJPP_POST_ID is not null "
                                             "group by L.PQZJBL_PQZJBA_ID order by 1")));
}

// Same counting as getAccountPostCounts, but grouped by blog list within one account. Lists that
// have no counted row are absent here too, so callers must take a missing id as zero.
TPvQjPostCountArray getBlogListPostCounts(QSqlDatabase& db, std::int64_t accountId)
{
    return postCounts(run(db, QStringLiteral("select P.PQZJPP_PQZJBL_ID, sum(iif(coalesce(P.PQZJPP_TYPE, 0) = 1, 0, 1)), "
                                             "sum(iif(P.PQZJPP_TYPE = 1, 1, 0)) from PV_QZJ_POST_PROPERTY P join PV_QZJ_BLOG_LIST L "
                                             "on L.PQZJBL_ID = P.PQZJPP_PQZJBL_ID where L.PQZJBL_PQZJBA_ID = ? and P.PQZJPP_POST_ID is not null "
                                             "group by P.PQZJPP_PQZJBL_ID order by 1"),
                          {QVariant::fromValue<qlonglong>(accountId)}));
}

bool updateAccountBasicInfo(QSqlDatabase& db, bool inBatch, std::int64_t accountId, const QString& name, const TPvLkBlogAccountSecretsRec& secrets,
                            const QString& passkey)
{
    constexpr int kNameWidth = 50, kUserNameWidth = 100;
    // Trimming serves only this test; the name is measured and stored as it was given, outer
    // spaces included.
    if (name.trimmed().isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("The account has no name."));
    // Exactly 50 and 100 characters still pass. QString counts UTF-16 units, so a character
    // outside the basic plane takes up two.
    if (name.size() > kNameWidth || secrets.UserName.size() > kUserNameWidth)
        throw pv::fb::EDatabaseError(QStringLiteral("The account name or user name is too long to be stored."));
    if (passkey.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("No database is open."));
    // Sealed before anything is written, so a refusal leaves the row as it was.
    const QString password = sealedFor(secrets.Password, passkey, pv::kSealedSecretWidth, "password");
    // A blank token leaves both token columns out of the update. That lets a caller save back what
    // getAccountSecrets returned for the community account, whose token comes back blank, without
    // wiping the user key kept in that column. A token secret given without a token is not stored.
    const bool tokens = !secrets.Token.trimmed().isEmpty();
    const QString token = tokens ? sealedFor(secrets.Token, passkey, pv::kSealedAccessTokenWidth, "access token") : QString();
    const QString tokenSecret = tokens ? sealedFor(secrets.TokenSecret, passkey, pv::kSealedSecretWidth, "token secret") : QString();
    // Empty text is stored as a typed null, so these columns do not end up holding empty strings.
    const auto nullable = [](const QString& v) { return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v); };
    return inTransaction(db, inBatch, [&] {
        // Values are bound by position: whatever is appended to the SQL needs its value appended
        // in the same order, and the account id goes last for the where clause.
        QVariantList params{name, nullable(secrets.UserName), nullable(password)};
        QString sql = QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_NAME = ?, PQZJBA_USER_NAME = ?, PQZJBA_PASSWORD = ?");
        if (tokens) {
            sql += QStringLiteral(", PQZJBA_TOKEN = ?, PQZJBA_TOKEN_SECRET = ?");
            params << nullable(token) << nullable(tokenSecret);
        }
        params << QVariant::fromValue<qlonglong>(accountId);
        return run(db, sql + QStringLiteral(" where PQZJBA_ID = ?"), params).numRowsAffected() > 0;
    });
}

TPvQjCommentStatisticArray getCommentStatistics(QSqlDatabase& db)
{
    TPvQjCommentStatisticArray out;
    // Status 1, 2 and 3 are summed apart; status 4, which setCommentStatus also accepts, is in
    // none of the sums. A blog list whose comments all have status 4 therefore still gets a row,
    // with three zeros.
    QSqlQuery q = run(db, QStringLiteral("select PQZJPCM_PQZJBL_ID, sum(iif(PQZJPCM_STATUS = 1, 1, 0)), sum(iif(PQZJPCM_STATUS = 2, 1, 0)), "
                                         "sum(iif(PQZJPCM_STATUS = 3, 1, 0)) from PV_QZJ_POST_COMMENT group by PQZJPCM_PQZJBL_ID order by 1"));
    while (q.next())
        out.append({q.value(0).toLongLong(), 0, q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()});
    return out;
}

TPvQjCommentStatisticRec getCommentStatistic(QSqlDatabase& db, std::int64_t blogListId)
{
    TPvQjCommentStatisticRec out;
    // Set before the query, so the record names its blog list even when there is nothing to count.
    out.BlogListId = blogListId;
    QSqlQuery q = run(db, QStringLiteral("select sum(iif(PQZJPCM_STATUS = 1, 1, 0)), sum(iif(PQZJPCM_STATUS = 2, 1, 0)), "
                                         "sum(iif(PQZJPCM_STATUS = 3, 1, 0)) from PV_QZJ_POST_COMMENT where PQZJPCM_PQZJBL_ID = ?"),
                      {QVariant::fromValue<qlonglong>(blogListId)});
    // An aggregate without group by gives one row even for a blog list with no comments, so this
    // branch is taken then as well and toInt turns the nulls into 0.
    if (q.next()) {
        // sums over no rows are null
        out.Approved = q.value(0).toInt();
        out.Pending = q.value(1).toInt();
        out.Spam = q.value(2).toInt();
    }
    return out;
}

bool deleteComment(QSqlDatabase& db, bool inBatch, std::int64_t commentId)
{
    pv::dbtask::Transaction t(db, inBatch);
    QSqlQuery q = run(db, QStringLiteral("delete from PV_QZJ_POST_COMMENT where PQZJPCM_ID = ?"), {QVariant::fromValue<qlonglong>(commentId)});
    // Read from the statement before the commit; false says that no comment had this id.
    const bool found = q.numRowsAffected() > 0;
    t.commit();
    return found;
}

bool setCommentStatus(QSqlDatabase& db, bool inBatch, std::int64_t commentId, std::uint8_t status)
{
    // Checked before the transaction is opened, so a refused status touches nothing in the
    // database.
    if (status < 1 || status > 4)
        throw pv::fb::EDatabaseError(QStringLiteral("Unknown comment status %1.").arg(status));
    pv::dbtask::Transaction t(db, inBatch);
    QSqlQuery q = run(db, QStringLiteral("update PV_QZJ_POST_COMMENT set PQZJPCM_STATUS = ? where PQZJPCM_ID = ?"),
                      {int(status), QVariant::fromValue<qlonglong>(commentId)});
    const bool found = q.numRowsAffected() > 0;
    t.commit();
    return found;
}

// Stores where one kind of media of a blog list goes. It takes no inBatch and opens no transaction
// of its own, and an unknown blog list id changes no row and is not reported.
void saveStorageTarget(QSqlDatabase& db, std::int64_t blogListId, int mediaKind, const TPvLkBlogListStorageRec& target)
{
    // The column pair is picked from a fixed list, never from outside text.
    static const char* const kColumns[] = {"PHOTO", "MUSIC", "VIDEO", "MISC"};
    if (mediaKind < 0 || mediaKind > 3)
        throw pv::fb::EDatabaseError(QStringLiteral("Unknown media kind %1.").arg(mediaKind));
    // A column name cannot be bound as a parameter, so it is put into the text; the range check
    // above keeps the index inside the array. Kind 2 yields PQZJBL_VIDEO_STORAGE_ID and
    // PQZJBL_VIDEO_STORAGE_TYPE.
    const QString kind = QLatin1String(kColumns[mediaKind]);
    // Id 0 means no target: both columns become null and the type in the record is ignored.
    const bool clear = target.Id == 0;
    run(db, QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_%1_STORAGE_ID = ?, PQZJBL_%1_STORAGE_TYPE = ? where PQZJBL_ID = ?").arg(kind),
        {clear ? QVariant(QMetaType::fromType<int>()) : QVariant(target.Id), clear ? QVariant(QMetaType::fromType<int>()) : QVariant(int(target.Type)),
         QVariant::fromValue<qlonglong>(blogListId)});
}

bool getBlogTemplateFolder(QSqlDatabase& db, std::int64_t blogListId, const QString& templateRoot, QString& folder)
{
    folder.clear();
    QSqlQuery q = run(db, QStringLiteral("select PQZJBL_BLOG_TEMPLATE_HASH from PV_QZJ_BLOG_LIST where PQZJBL_ID = ?"),
                      {QVariant::fromValue<qlonglong>(blogListId)});
    // The order matters, since a column may be read only after next() has found a row. An unknown
    // list, a list without a template hash and an empty root all give false with an empty folder.
    if (!q.next() || text(q.value(0)).isEmpty() || templateRoot.isEmpty())
        return false;
    // The folder is named after the blog list id and ends in a slash: root /t and list 7 give
    // /t/7/. Whether it exists on disk is not checked here.
    folder = QDir(templateRoot).filePath(QString::number(blogListId)) + QLatin1Char('/');
    return true;
}

} // namespace pv::dbtask::blogdata
