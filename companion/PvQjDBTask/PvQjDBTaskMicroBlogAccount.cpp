// The microblog-account store: accounts, their users (friends and followers), the posts the program
// publishes and the newest statuses each list holds. Values are always bound as parameters.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccount.h"
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogFriends.h"
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogFocus.h"
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccounts.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include <QDateTime>
#include <QSet>

namespace pv::dbtask {

// The stored source of a post (the application it was sent with), stored when new; posts need one.
std::int32_t microBlogSourceId(QSqlDatabase& db, const TPvLkMicroBlogSourceRec& source, std::int32_t hostId)
{
    // The name is trimmed and cut before both the lookup and the insert. With a name of 260
    // characters, the first 250 are stored and the same 250 are searched next time; searching with
    // the full name would miss the row and add a duplicate.
    const QString name = source.Name.trimmed().left(250);
    {
        // The inner block ends the query object before the insert below. A source already stored
        // is returned as it is, so a different URL in the record does not change its row.
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBS_ID from PV_QZJ_MICRO_BLOG_SOURCE where PQZJMBS_NAME = ? and PQZJMBS_HOST_ID = ?"),
                               {name, hostId});
        if (q.next())
            return q.value(0).toInt();
    }
    const std::int32_t id = nextKey(db, QStringLiteral("PQZJMBS_ID"));
    runBound(db, QStringLiteral("insert into PV_QZJ_MICRO_BLOG_SOURCE (PQZJMBS_ID, PQZJMBS_NAME, PQZJMBS_URL, PQZJMBS_HOST_ID) values (?, ?, ?, ?)"),
             {id, name, source.URL, hostId});
    return id;
}

} // namespace pv::dbtask

// Helpers of their own namespace: the library is built in unity batches with the other stores.
namespace pv::dbtask::mbaccount {

namespace {

// The yes/no columns of these tables hold the letters Y and N; userOf and the SQL texts compare
// with the same letters.
QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Empty bytes are bound as a typed null, so a missing picture is stored as NULL. Reading it back
// gives an empty array again.
QVariant blob(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
}

// A not-null date column: now when the date is not set.
QVariant dateOrNow(double value)
{
    return pv::isDateTimeSet(value) ? QVariant(pv::toQDateTime(value)) : QVariant(QDateTime::currentDateTime());
}

} // namespace

// The column list for reading a user, to be used in a select that gives PV_QZJ_MICRO_BLOG_FRIEND
// the alias f. userOf reads these 14 columns by index, 0 to 13, so both must change together.
QString userColumns()
{
    return QStringLiteral(
    "f.PQZJMBF_ID, f.PQZJMBF_USER_ID, f.PQZJMBF_USER_NAME, f.PQZJMBF_DISPLAY_NAME, f.PQZJMBF_HOMEPAGE, f.PQZJMBF_EXTRA_URL, "
    "f.PQZJMBF_LOCATION, f.PQZJMBF_ABOUT_ME, f.PQZJMBF_HOST_ID, f.PQZJMBF_PICTURE, f.PQZJMBF_PICTURE_16, f.PQZJMBF_PICTURE_URL, "
    "f.PQZJMBF_PROTECT_UPDATE, f.PQZJMBF_DATE_TIME_CREATED");
}

// Builds a user from the current row of a query over userColumns, so the caller must have moved to
// a row first. The account id comes from the caller because a user's row belongs to a host, not to
// one account.
TPvLkMicroBlogFriendRec userOf(const QSqlQuery& q, std::int32_t accountId)
{
    TPvLkMicroBlogFriendRec u;
    u.Id = q.value(0).toInt();
    u.ServerUserId = columnText(q.value(1));
    u.Username = columnText(q.value(2));
    u.DisplayName = columnText(q.value(3));
    u.Homepage = columnText(q.value(4));
    u.ExtraURL = columnText(q.value(5));
    u.Location = columnText(q.value(6));
    u.AboutMe = columnText(q.value(7));
    u.HostId = q.value(8).toInt();
    u.Picture = q.value(9).toByteArray();
    u.Picture16 = q.value(10).toByteArray();
    u.PictureURL = columnText(q.value(11));
    // Anything other than Y, including NULL, counts as not protected.
    u.ProtectUpdate = columnText(q.value(12)) == QLatin1String("Y") ? 1 : 0;
    u.DateTimeCreated = dateTimeOf(q.value(13));
    u.AccountId = accountId;
    return u;
}

// Users and sources are stored per host, so most work on them starts by turning the account into
// its host. An unknown account throws here, which makes the calling operation fail instead of
// returning an empty result.
std::int32_t hostOf(QSqlDatabase& db, std::int32_t accountId)
{
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_HOST_ID from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?"), {accountId});
    if (!q.next())
        throw StoreError(QStringLiteral("Microblog account %1 not found.").arg(accountId));
    return q.value(0).toInt();
}

namespace {


} // namespace

// The stored user of the host by its service id; 0 when none.
std::int32_t findUser(QSqlDatabase& db, std::int32_t hostId, const QString& serverUserId)
{
    // The id is compared exactly as passed. storeUser writes it trimmed and cut to 50 characters,
    // so a caller has to trim it before asking.
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBF_ID from PV_QZJ_MICRO_BLOG_FRIEND where PQZJMBF_USER_ID = ? and PQZJMBF_HOST_ID = ?"),
                           {serverUserId, hostId});
    return q.next() ? q.value(0).toInt() : 0;
}

// Inserts or rewrites the user's row (pictures only when given); its key.
std::int32_t storeUser(QSqlDatabase& db, std::int32_t hostId, const TPvLkMicroBlogFriendRec& u, bool* isNew)
{
    // The shortened id serves for both the lookup and the insert, so saving the same user again
    // finds the first row.
    const QString key = u.ServerUserId.trimmed().left(50);
    std::int32_t id = findUser(db, hostId, key);
    // Callers that do not need to know whether the row was created pass nullptr.
    if (isNew)
        *isNew = id == 0;
    if (id == 0) {
        id = nextKey(db, QStringLiteral("PQZJMBF_ID"));
        runBound(db,
                 QStringLiteral("insert into PV_QZJ_MICRO_BLOG_FRIEND (PQZJMBF_ID, PQZJMBF_USER_ID, PQZJMBF_USER_NAME, PQZJMBF_DISPLAY_NAME, "
                                "PQZJMBF_HOMEPAGE, PQZJMBF_EXTRA_URL, PQZJMBF_LOCATION, PQZJMBF_ABOUT_ME, PQZJMBF_PICTURE, PQZJMBF_PICTURE_16, "
                                "PQZJMBF_PICTURE_URL, PQZJMBF_PROTECT_UPDATE, PQZJMBF_HOST_ID) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, key, u.Username.left(30), u.DisplayName.left(50), u.Homepage, u.ExtraURL, u.Location.left(100), u.AboutMe,
                  blob(u.Picture), blob(u.Picture16), u.PictureURL, flag(u.ProtectUpdate != 0), hostId});
        return id;
    }
    // An update replaces all the text fields, so an empty homepage or location in the record
    // erases the stored one. The service id, host and creation date stay as they are.
    runBound(db,
             QStringLiteral("update PV_QZJ_MICRO_BLOG_FRIEND set PQZJMBF_USER_NAME = ?, PQZJMBF_DISPLAY_NAME = ?, PQZJMBF_HOMEPAGE = ?, "
                            "PQZJMBF_EXTRA_URL = ?, PQZJMBF_LOCATION = ?, PQZJMBF_ABOUT_ME = ?, PQZJMBF_PICTURE_URL = ?, "
                            "PQZJMBF_PROTECT_UPDATE = ? where PQZJMBF_ID = ?"),
             {u.Username.left(30), u.DisplayName.left(50), u.Homepage, u.ExtraURL, u.Location.left(100), u.AboutMe, u.PictureURL,
              flag(u.ProtectUpdate != 0), id});
    // Lists may bring users without pictures, and an empty picture must not wipe a stored one.
    // When a picture is given, the small one is replaced with it, becoming NULL if the record has
    // none, so the two do not come from different images.
    if (!u.Picture.isEmpty())
        runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_FRIEND set PQZJMBF_PICTURE = ?, PQZJMBF_PICTURE_16 = ? where PQZJMBF_ID = ?"),
                 {u.Picture, blob(u.Picture16), id});
    return id;
}

namespace {

// Sets the kind's flag of the account's link to the user (made when missing).
void linkUser(QSqlDatabase& db, std::int32_t accountId, std::int32_t userId, std::uint8_t friendKind)
{
    // The kind is tested bit by bit, so one call can set both flags.
    const bool following = friendKind & PvMicroBlogFriendKind::Following;
    const bool follower = friendKind & PvMicroBlogFriendKind::Follower;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBAF_ID from PV_QZJ_MICRO_BLOG_ACC_FRIEND where PQZJMBAF_PQZJMBA_ID = ? and PQZJMBAF_PQZJMBF_ID = ?"),
                           {accountId, userId});
    if (!q.next()) {
        // A new link gets both flags at once, with N for the kind that was not asked for.
        runBound(db,
                 QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACC_FRIEND (PQZJMBAF_ID, PQZJMBAF_PQZJMBA_ID, PQZJMBAF_PQZJMBF_ID, "
                                "PQZJMBAF_FOLLOWING, PQZJMBAF_FOLLOWER) values (?, ?, ?, ?, ?)"),
                 {nextKey(db, QStringLiteral("PQZJMBAF_ID")), accountId, userId, flag(following), flag(follower)});
        return;
    }
    // On an existing link flags are switched on here, not off. A user already marked as following
    // who is now saved as a follower ends with Y in both columns; MergeFriendList does the
    // switching off.
    const qlonglong link = q.value(0).toLongLong();
    if (following)
        runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_ACC_FRIEND set PQZJMBAF_FOLLOWING = 'Y' where PQZJMBAF_ID = ?"), {link});
    if (follower)
        runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_ACC_FRIEND set PQZJMBAF_FOLLOWER = 'Y' where PQZJMBAF_ID = ?"), {link});
}

// The id and date columns of a list kind's newest status (1 home, 2 replies, 3 direct messages,
// 4 own statuses); fixed names of this file.
bool latestColumns(int listKind, QString& idColumn, QString& dateColumn)
{
    // The names go into SQL text through arg, since a column cannot be a bound value. Taking them
    // from this switch keeps caller input out of the statement. An unknown kind returns false and
    // leaves both strings untouched, so the result must be checked before use.
    switch (listKind) {
    case 1:
        idColumn = QStringLiteral("PQZJMBA_LAST_SYNC_HOME");
        dateColumn = QStringLiteral("PQZJMBA_LAST_HOME_DATE");
        return true;
    case 2:
        idColumn = QStringLiteral("PQZJMBA_LAST_SYNC_REPLY");
        dateColumn = QStringLiteral("PQZJMBA_LAST_REPLY_DATE");
        return true;
    case 3:
        idColumn = QStringLiteral("PQZJMBA_LAST_SYNC_DIRECT");
        dateColumn = QStringLiteral("PQZJMBA_LAST_DIRECT_DATE");
        return true;
    case 4:
        idColumn = QStringLiteral("PQZJMBA_LAST_SYNC_USER");
        dateColumn = QStringLiteral("PQZJMBA_LAST_USER_DATE");
        return true;
    default:
        return false;
    }
}

// The methods pass their work as a lambda to released, together with the session and the caller's
// result record. Account, post and user handling that needs local helpers is written out here;
// friend lists, focus and account administration are forwarded to functions declared in the other
// headers. Writes that span several statements open a Transaction with the session's batch flag
// and commit as their last database step.
class TPvQjDBTaskMicroBlogAccount final : public pv::InterfacedObject<IPvQjDBTaskMicroBlogAccount> {
public:
    explicit TPvQjDBTaskMicroBlogAccount(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { microBlogAccountWork(*m_s, version); });
    }

    // Returns false when the account does not exist and then leaves the output record unchanged.
    // The column list and the reader come as a pair from the accounts header, so the select must
    // use that list unaltered.
    bool GetAccount(std::int32_t accountId, const QString& passkey, TPvLkMicroBlogAccountRec& a, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("select %1 from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?").arg(storedMicroBlogAccountColumns()),
                                   {accountId});
            if (!q.next())
                return false;
            a = storedMicroBlogAccountOf(q, passkey);
            return true;
        });
    }

    // Resolves the host, then sender and receiver, then decides between insert and update, and
    // finally adds the retweeted status. The record is also output: the keys of the post and its
    // users are written back into it.
    std::int32_t SavePost(TPvLkMicroBlogPostRec& post, std::int32_t option, TPvQjExecResultRec& r) override
    {
        Q_UNUSED(option)
        return released(m_s, r, [&]() -> std::int32_t {
            QSqlDatabase db = m_s->db();
            Transaction t(db, m_s->batch);
            const std::int32_t hostId = hostOf(db, post.AccountId);
            // Turns one side of a post into a user key, or 0 when it names nobody. A known user is
            // left alone because a post carries just a few of the fields, and passing them to
            // storeUser would blank the stored homepage, location and description.
            const auto sideOf = [&](const TPvQjMicroBlogPostTargetRec& side) -> std::int32_t {
                if (side.UserId.trimmed().isEmpty())
                    return 0;
                TPvLkMicroBlogFriendRec u;
                u.ServerUserId = side.UserId;
                u.Username = side.Username;
                u.DisplayName = side.DisplayName;
                u.PictureURL = side.PictureURL;
                u.Picture = side.Picture;
                const std::int32_t known = findUser(db, hostId, side.UserId.trimmed().left(50));
                return known ? known : storeUser(db, hostId, u, nullptr);
            };
            post.Sender.Id = sideOf(post.Sender);
            post.Receiver.Id = sideOf(post.Receiver);
            // A post without a service id is stored with NULL there, which an equality search such
            // as the one in FindNoteOfPost does not match.
            const QVariant serverId = post.ServerPostId.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                              : QVariant(post.ServerPostId.trimmed().left(100));
            if (post.PostId != 0) {
                // a row of another note or account is not rewritten: the post gets a row of its own
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_ID = ?"),
                                       {post.PostId});
                // The account must match, while the note is compared when the caller gives one.
                // Say row 7 belongs to note 12: saving post 7 with note 15 creates a new row,
                // while saving it with note 0 updates row 7. A key that is no longer stored also
                // leads to a new row.
                if (!q.next() || (post.NoteId > 0 && q.value(0).toInt() != post.NoteId) || q.value(1).toInt() != post.AccountId)
                    post.PostId = 0;
            }
            if (post.PostId == 0) {
                // Needed for an insert alone; an update keeps the note already stored. The check
                // comes before a key is drawn.
                if (post.NoteId <= 0)
                    throw StoreError(QStringLiteral("A microblog post needs its note."));
                post.PostId = nextKey(db, QStringLiteral("PQZJMBP_ID"));
                // microBlogSourceId is evaluated while the value list is built, so the source row
                // exists before the post that refers to it is inserted.
                runBound(db,
                         QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_ID, PQZJMBP_POST_ID, PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, "
                                        "PQZJMBP_POST_TIME, PQZJMBP_POST_TYPE, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, PQZJMBP_REPLY_USER, "
                                        "PQZJMBP_REPLY_POST, PQZJMBP_FAVOURITE, PQZJMBP_POST_STATUS, PQZJMBP_HTML, PQZJMBP_PQZJMBS_ID) "
                                        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {post.PostId, serverId, post.NoteId, post.AccountId, dateOrNow(post.PostDateTime), int(post.PostType), post.Sender.Id,
                          post.Receiver.Id, post.ReplyTo.UserId.left(50), post.ReplyTo.PostId.left(100), flag(post.Favourite),
                          int(post.PostStatus), post.PostHTMLContent, microBlogSourceId(db, post.Source, hostId)});
            } else {
                // Note, account and favourite flag are left out of the update, so rewriting a post
                // keeps their stored values. The key goes last to match the where clause.
                runBound(db,
                         QStringLiteral("update PV_QZJ_MICRO_BLOG_POST set PQZJMBP_POST_ID = ?, PQZJMBP_POST_TIME = ?, PQZJMBP_POST_TYPE = ?, "
                                        "PQZJMBP_SENDER_ID = ?, PQZJMBP_RECEIVER_ID = ?, PQZJMBP_REPLY_USER = ?, PQZJMBP_REPLY_POST = ?, "
                                        "PQZJMBP_POST_STATUS = ?, PQZJMBP_HTML = ?, PQZJMBP_PQZJMBS_ID = ? where PQZJMBP_ID = ?"),
                         {serverId, dateOrNow(post.PostDateTime), int(post.PostType), post.Sender.Id, post.Receiver.Id,
                          post.ReplyTo.UserId.left(50), post.ReplyTo.PostId.left(100), int(post.PostStatus), post.PostHTMLContent,
                          microBlogSourceId(db, post.Source, hostId), post.PostId});
            }
            // the retweeted status of a new row; a row rewritten keeps the one it has
            if (!post.Retweet.PostId.trimmed().isEmpty()) {
                // The count limits a post to one retweet row: saving the same post twice adds
                // nothing the second time.
                QSqlQuery q = runBound(db, QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST_RT where PQZJMBPRT_PQZJMBP_ID = ?"), {post.PostId});
                if (q.next() && q.value(0).toInt() == 0) {
                    post.Retweet.Sender.Id = sideOf(post.Retweet.Sender);
                    // The date is taken from the retweeted status, else from the post, and
                    // dateOrNow supplies the current time when neither is set.
                    runBound(db,
                             QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST_RT (PQZJMBPRT_ID, PQZJMBPRT_POST_ID, PQZJMBPRT_TEXT, PQZJMBPRT_HTML, "
                                            "PQZJMBPRT_PQZJMBP_ID, PQZJMBPRT_POST_TIME, PQZJMBPRT_SENDER_ID, PQZJMBPRT_FAVOURITE, PQZJMBPRT_PQZJMBS_ID) "
                                            "values (0, ?, ?, ?, ?, ?, ?, 'N', ?)"),
                             {post.Retweet.PostId.trimmed().left(100), post.Retweet.Content, post.Retweet.HTMLContent, post.PostId,
                              dateOrNow(pv::isDateTimeSet(post.Retweet.DateTime) ? post.Retweet.DateTime : post.PostDateTime),
                              post.Retweet.Sender.Id, microBlogSourceId(db, post.Retweet.Source, hostId)});
                }
            }
            // Users, source, post and retweet are committed together, so a post does not get saved
            // without the rows it refers to.
            t.commit();
            return post.PostId;
        });
    }

    // Returns the note holding the account's post with that service id, or 0 when there is none.
    std::int32_t FindNoteOfPost(std::int32_t accountId, const QString& serverPostId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int32_t {
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBP_PQZJN_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_PQZJMBA_ID = ? "
                                                      "and PQZJMBP_POST_ID = ?"),
                                   {accountId, serverPostId.trimmed()});
            return q.next() ? q.value(0).toInt() : 0;
        });
    }

    bool GetFriend(std::int32_t accountId, const QString& key, int keyKind, TPvLkMicroBlogFriendRec& user, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            // keyKind indexes the column array below, so its range must be checked first. An empty
            // key returns false before any query and is not reported as an error.
            if (keyKind < 0 || keyKind > 2 || key.trimmed().isEmpty())
                return false;
            QSqlDatabase db = m_s->db();
            const std::int32_t hostId = hostOf(db, accountId);
            // 0 searches by service id, 1 by user name and 2 by display name. Several users may
            // share a display name; the ordering makes the lowest key win, so repeated calls
            // agree. The search covers the whole host, including users not linked to this account.
            static const char* const columns[] = {"f.PQZJMBF_USER_ID", "f.PQZJMBF_USER_NAME", "f.PQZJMBF_DISPLAY_NAME"};
            QSqlQuery q = runBound(db,
                                   QStringLiteral("select %1 from PV_QZJ_MICRO_BLOG_FRIEND f where f.PQZJMBF_HOST_ID = ? and %2 = ? "
                                                  "order by f.PQZJMBF_ID")
                                       .arg(userColumns(), QLatin1String(columns[keyKind])),
                                   {hostId, key.trimmed()});
            if (!q.next())
                return false;
            user = userOf(q, accountId);
            return true;
        });
    }

    std::int32_t SaveFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int32_t {
            // A single user without an id is an error here, whereas MergeFriendList skips such an
            // entry and goes on.
            if (user.ServerUserId.trimmed().isEmpty())
                throw StoreError(QStringLiteral("A microblog user needs its id."));
            QSqlDatabase db = m_s->db();
            Transaction t(db, m_s->batch);
            const std::int32_t hostId = hostOf(db, accountId);
            // The keys are written back into the caller's record, and linkUser needs the user's
            // key, so the user must be stored first.
            user.Id = storeUser(db, hostId, user, nullptr);
            user.AccountId = accountId;
            user.HostId = hostId;
            linkUser(db, accountId, user.Id, friendKind);
            t.commit();
            return user.Id;
        });
    }

    // Removes the account's link to the user and leaves the user's own row, which other accounts
    // of the same host and stored posts may refer to. Returns false when the user is unknown or
    // was not linked.
    bool DeleteFriend(std::int32_t accountId, const QString& serverUserId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            const std::int32_t userId = findUser(db, hostOf(db, accountId), serverUserId.trimmed());
            if (userId == 0)
                return false;
            QSqlQuery q = runBound(db, QStringLiteral("delete from PV_QZJ_MICRO_BLOG_ACC_FRIEND where PQZJMBAF_PQZJMBA_ID = ? and PQZJMBAF_PQZJMBF_ID = ?"),
                                   {accountId, userId});
            return q.numRowsAffected() > 0;
        });
    }

    // Takes the complete list of one kind: it stores and links every entry that has an id, then
    // clears the kind's flag on links to anyone else. If 1, 2 and 3 were followed and the list
    // holds 2, 3 and 4, then 4 is linked and 1 loses its flag. An empty list therefore clears the
    // flag for all, so a partial or failed download must not be passed in.
    void MergeFriendList(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& users,
                         TPvLkMicroBlogFriendArray& needDetails, TPvQjExecResultRec& r) override
    {
        needDetails.clear();
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            Transaction t(db, m_s->batch);
            const std::int32_t hostId = hostOf(db, accountId);
            // Holds the database keys of the users seen, since the links found later are compared
            // by key and not by service id.
            QSet<std::int32_t> listed;
            for (TPvLkMicroBlogFriendRec& u : users) {
                if (u.ServerUserId.trimmed().isEmpty())
                    continue; // a user without an id cannot be stored
                u.Id = storeUser(db, hostId, u, nullptr);
                u.AccountId = accountId;
                u.HostId = hostId;
                linkUser(db, accountId, u.Id, friendKind);
                listed.insert(u.Id);
                // The stored picture is what counts, not the one in the list entry, because
                // storeUser keeps an earlier picture when the entry brings none. Users still
                // without one are handed back so the caller can fetch their details.
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBF_PICTURE from PV_QZJ_MICRO_BLOG_FRIEND where PQZJMBF_ID = ?"), {u.Id});
                if (q.next() && q.value(0).toByteArray().isEmpty())
                    needDetails.append(u);
            }
            // the list is whole: who is not in it no longer has that kind
            const QString column = friendKind & PvMicroBlogFriendKind::Following ? QStringLiteral("PQZJMBAF_FOLLOWING")
                                   : friendKind & PvMicroBlogFriendKind::Follower ? QStringLiteral("PQZJMBAF_FOLLOWER")
                                                                                  : QString();
            // A kind with neither bit set clears nothing. With both bits set the following column
            // is chosen, and follower flags are left as they are.
            if (!column.isEmpty()) {
                // The links are collected first and changed after the query object is gone, so the
                // table is not updated while it is still being read. The links themselves stay,
                // with N in the column.
                QList<qlonglong> gone;
                {
                    QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBAF_ID, PQZJMBAF_PQZJMBF_ID from PV_QZJ_MICRO_BLOG_ACC_FRIEND "
                                                              "where PQZJMBAF_PQZJMBA_ID = ? and %1 = 'Y'").arg(column),
                                           {accountId});
                    while (q.next())
                        if (!listed.contains(q.value(1).toInt()))
                            gone.append(q.value(0).toLongLong());
                }
                for (qlonglong link : gone)
                    runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_ACC_FRIEND set %1 = 'N' where PQZJMBAF_ID = ?").arg(column), {link});
            }
            t.commit();
        });
        // The output was filled before the commit, so after a failure it is emptied; it would
        // otherwise name users whose rows may not have been stored.
        if (r.Failed)
            needDetails.clear();
    }

    // Rewrites a user already known on the account's host and returns false for an unknown one; it
    // neither adds a user nor links one. Since storeUser replaces all text fields, the record
    // should be complete.
    bool SaveUserDetail(std::int32_t accountId, const TPvLkMicroBlogFriendRec& user, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            const std::int32_t hostId = hostOf(db, accountId);
            if (findUser(db, hostId, user.ServerUserId.trimmed()) == 0)
                return false;
            Transaction t(db, m_s->batch);
            storeUser(db, hostId, user, nullptr);
            t.commit();
            return true;
        });
    }

    QByteArray LoadUserPicture(std::int32_t accountId, const QString& serverUserId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> QByteArray {
            QSqlDatabase db = m_s->db();
            {
                // The account's own user is looked up first, because that picture lies in the
                // account row. If the id is the account's own, its picture is returned even when
                // empty, without falling back to the friend table.
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_PICTURE from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ? and PQZJMBA_USER_ID = ?"),
                                       {accountId, serverUserId.trimmed()});
                if (q.next())
                    return q.value(0).toByteArray();
            }
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBF_PICTURE from PV_QZJ_MICRO_BLOG_FRIEND where PQZJMBF_USER_ID = ? and PQZJMBF_HOST_ID = ?"),
                                   {serverUserId.trimmed(), hostOf(db, accountId)});
            return q.next() ? q.value(0).toByteArray() : QByteArray();
        });
    }

    std::int32_t GetFollowerCount(std::int32_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int32_t {
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_FOLLOWER_COUNT from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?"), {accountId});
            // An account that does not exist gives 0, the same as an account without followers.
            return q.next() ? q.value(0).toInt() : 0;
        });
    }

    bool SetFollowerCount(std::int32_t accountId, std::int32_t count, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_ACCOUNT set PQZJMBA_FOLLOWER_COUNT = ? where PQZJMBA_ID = ?"),
                                   {count, accountId});
            // The affected row count tells whether the account exists.
            return q.numRowsAffected() > 0;
        });
    }

    void SetLatestIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QString idColumn, dateColumn;
            // An unknown kind is an error when writing, because the value would be lost;
            // GetListLatestIds answers the same case with empty results.
            if (!latestColumns(listKind, idColumn, dateColumn))
                throw StoreError(QStringLiteral("Unknown list kind %1.").arg(listKind));
            QSqlDatabase db = m_s->db();
            // The date falls back to the current time, so clearing the id still leaves a date in
            // the row; the reader handles that by checking the id first.
            runBound(db, QStringLiteral("update PV_QZJ_MICRO_BLOG_ACCOUNT set %1 = ?, %2 = ? where PQZJMBA_ID = ?").arg(idColumn, dateColumn),
                     {newestId.trimmed().left(100), dateOrNow(newestDate), accountId});
        });
    }

    void GetListLatestIds(std::int32_t accountId, int listKind, QString& newestId, double& newestDate, TPvQjExecResultRec& r) override
    {
        // Both outputs are reset before the work starts, so an unknown kind, a missing account or
        // an early failure leaves them empty and not with old values.
        newestId.clear();
        newestDate = pv::kDateTimeNotSet;
        released(m_s, r, [&] {
            QString idColumn, dateColumn;
            if (!latestColumns(listKind, idColumn, dateColumn))
                return;
            QSqlDatabase db = m_s->db();
            QSqlQuery q = runBound(db, QStringLiteral("select %1, %2 from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?").arg(idColumn, dateColumn),
                                   {accountId});
            if (q.next()) {
                newestId = columnText(q.value(0));
                // Without an id the stored date describes no status, so it is reported as not set.
                newestDate = newestId.isEmpty() ? pv::kDateTimeNotSet : dateTimeOf(q.value(1));
            }
        });
    }

    // ---- friends
    void GetFriends(std::int32_t accountId, int friendType, int offset, int pageSize, TPvLkMicroBlogFriendArray& friends,
                    TPvQjExecResultRec& r) override
    {
        // The friend functions take the session itself and get the database from it, unlike the
        // focus functions below, which are given an open handle.
        released(m_s, r, [&] { mbfriends::getFriends(*m_s, accountId, friendType, offset, pageSize, friends); });
    }
    void GetFriendCounts(std::int32_t accountId, std::int32_t& following, std::int32_t& followers, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { mbfriends::getFriendCounts(*m_s, accountId, following, followers); });
    }
    void FindFriends(std::int32_t accountId, const QString& text, int mode, TPvLkMicroBlogFriendArray& friends, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { mbfriends::findFriends(*m_s, accountId, text, mode, friends); });
    }
    void RunStatusMaintenance(int command, std::int32_t accountId, std::uint8_t arg1, std::uint8_t arg2, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { mbfriends::runStatusMaintenance(*m_s, command, accountId, arg1, arg2); });
    }
    // ---- focus
    QList<TPvLkMicroBlogAccountRec> GetListAccounts(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { QSqlDatabase db = m_s->db(); return microBlogListAccounts(db); });
    }
    void GetFocusFriends(TPvLkMicroBlogFocusFriendDataController& c, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { QSqlDatabase db = m_s->db(); microBlogFocusFriends(db, c); });
    }
    int SetFocusState(std::int32_t accountId, const QString& serverUserId, bool focused, int listKind, TPvQjExecResultRec& r) override
    {
        // The batch flag is passed along with the handle for an operation that writes; the reading
        // functions of this group are given the handle alone.
        return released(m_s, r, [&] { QSqlDatabase db = m_s->db(); return microBlogSetFocusState(db, m_s->batch, accountId, serverUserId, focused, listKind); });
    }
    int CountUserMessages(std::int32_t accountId, const QString& serverUserId, int listKind, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { QSqlDatabase db = m_s->db(); return microBlogCountUserMessages(db, accountId, serverUserId, listKind); });
    }
    // Inside this method flag means the parameter, which hides the Y/N helper of the same name.
    std::int32_t AddFocusedFriend(TPvLkMicroBlogFriendRec& user, int flag, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { QSqlDatabase db = m_s->db(); return microBlogAddFocusedFriend(db, m_s->batch, user, flag); });
    }
    // ---- accounts
    TPvLkMicroBlogAccountArray GetAccounts(const QString& passkey, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return getMicroBlogAccounts(*m_s, passkey); });
    }
    bool UpdateAccount(TPvLkMicroBlogAccountRec& account, const QString& passkey, TPvQjExecResultRec& r) override
    {
        // The account is passed by reference and not const, so the called function can write
        // values back into the caller's record.
        return released(m_s, r, [&] { return updateMicroBlogAccount(*m_s, account, passkey); });
    }
    bool DeleteAccount(std::int32_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return deleteMicroBlogAccount(*m_s, accountId); });
    }
    bool DeletePostArchive(std::int32_t accountId, const QList<std::int32_t>& posts, int flag, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return deleteMicroBlogPostArchive(*m_s, accountId, posts, flag); });
    }
    std::int32_t MarkPostDeletedOnline(std::int32_t accountId, const QList<std::int32_t>& posts, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return markMicroBlogPostDeletedOnline(*m_s, accountId, posts); });
    }
    bool SaveUserPicture(std::int32_t accountId, const QString& serverUserId, const QByteArray& picture, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return saveMicroBlogUserPicture(*m_s, accountId, serverUserId, picture); });
    }

private:
    // Shared ownership keeps the session alive as long as this store exists, even after the task
    // object that created it is gone.
    std::shared_ptr<Session> m_s;
};

} // namespace
} // namespace pv::dbtask::mbaccount

// Each call makes a new store object, but all of them share the task's one session, including its
// batch flag.
pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TPvQjDBTask::MicroBlogAccount()
{
    return pv::IntfPtr<IPvQjDBTaskMicroBlogAccount>(pv::makeIntf<pv::dbtask::mbaccount::TPvQjDBTaskMicroBlogAccount>(m_session).get());
}
