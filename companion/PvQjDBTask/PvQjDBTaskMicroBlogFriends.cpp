/*
 * Reads the users linked to a microblog account, page by page, as counts or by a text search, and
 * purges the account's stored posts. The reading queries share one shape: the 14 user columns come
 * first and the two link flags follow, so a single reader turns each row into a record. Users are
 * stored per host and linked to accounts by a separate row, which is why a search can reach users
 * that the account has no link to. The purge runs in one transaction and removes notes before
 * posts.
 */
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogFriends.h"

#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccount.h"
#include "companion/PvQjDBTask/PvQjDBTaskNote.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include <QStringList>

namespace pv::dbtask::mbfriends {

namespace {

// Ends with a comma, so each caller must append exactly the following and follower flags, in this
// order, and give the user table the alias f.
QString friendSelect()
{
    return QStringLiteral("select ") + mbaccount::userColumns() + QStringLiteral(", ");
}

// The friend kinds as the link row holds them (selected as the last two columns).
TPvLkMicroBlogFriendRec friendOf(const QSqlQuery& q, std::int32_t accountId)
{
    // userOf takes columns 0 to 13, so the flags are 14 and 15. Without a link row the left join
    // gives null for both, and neither kind is added.
    TPvLkMicroBlogFriendRec u = mbaccount::userOf(q, accountId);
    if (columnText(q.value(14)) == QLatin1String("Y"))
        u.FriendType |= PvMicroBlogFriendKind::Following;
    if (columnText(q.value(15)) == QLatin1String("Y"))
        u.FriendType |= PvMicroBlogFriendKind::Follower;
    return u;
}

// Raises for an unknown account, so callers also use it as an existence check.
std::int32_t hostOfAccount(QSqlDatabase& db, std::int32_t accountId)
{
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_HOST_ID from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = ?"), {accountId});
    if (!q.next())
        throw StoreError(QStringLiteral("Microblog account %1 not found.").arg(accountId));
    return q.value(0).toInt();
}

// The post-type condition of a list kind on the posts of one alias; the numbers are the fixed
// table of the note store.
QString typeCondition(int listKind, const QString& alias)
{
    // A kind without types yields no condition at all, so the statement then covers every post of
    // the account.
    const QList<int> types = microBlogPostTypesOf(listKind);
    if (types.isEmpty())
        return {};
    QStringList parts;
    for (int t : types)
        parts << QString::number(t);
    return QStringLiteral(" and %1.PQZJMBP_POST_TYPE in (%2)").arg(alias, parts.join(QLatin1Char(',')));
}

void purge(Session& s, std::int32_t accountId, int listKind)
{
    QSqlDatabase db = s.db();
    Transaction t(db, s.batch);
    // Called only for its exception; the host itself is not needed.
    hostOfAccount(db, accountId);
    // The same condition is built for two aliases, because the note delete looks at posts twice: p
    // finds a post to purge, o finds one that must survive. Each holds one placeholder, so the
    // account id is bound twice.
    const QString mine = QStringLiteral("p.PQZJMBP_PQZJMBA_ID = ?") + typeCondition(listKind, QStringLiteral("p"));
    const QString mineOther = QStringLiteral("o.PQZJMBP_PQZJMBA_ID = ?") + typeCondition(listKind, QStringLiteral("o"));
    // Notes that only purged posts hold go first (their posts go with them); notes written here stay.
    runBound(db,
             QStringLiteral("delete from PV_QZJ_NOTE n where coalesce(n.PQZJN_OWN_NOTE, 'N') <> 'Y' "
                            "and exists(select 1 from PV_QZJ_MICRO_BLOG_POST p where p.PQZJMBP_PQZJN_ID = n.PQZJN_ID and %1) "
                            "and not exists(select 1 from PV_QZJ_MICRO_BLOG_POST o where o.PQZJMBP_PQZJN_ID = n.PQZJN_ID and not (%2))")
                 .arg(mine, mineOther),
             {accountId, accountId});
    // Takes the posts whose notes stayed. If accounts 1 and 2 both hold a post of one note,
    // purging account 1 keeps the note and removes only its own post.
    runBound(db, QStringLiteral("delete from PV_QZJ_MICRO_BLOG_POST p where ") + mine, {accountId});
    t.commit();
}

} // namespace

// Escapes the wildcards and the escape sign itself, so typed text matches literally: 50%_a becomes
// %50\%\_a%. The statement must name the backslash with an escape clause, as findFriends does.
QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void getFriends(Session& s, std::int32_t accountId, int friendType, int offset, int pageSize, TPvLkMicroBlogFriendArray& friends)
{
    friends.clear();
    const QString column = friendType == kFollowing   ? QStringLiteral("PQZJMBAF_FOLLOWING")
                           : friendType == kFollowers ? QStringLiteral("PQZJMBAF_FOLLOWER")
                                                      : QString();
    if (column.isEmpty())
        throw StoreError(QStringLiteral("Unknown friend type %1.").arg(friendType));
    if (pageSize <= 0)
        return;
    // "rows" counts from 1 and includes both ends: offset 20 with page size 10 reads rows 21 to
    // 30.
    offset = std::max(0, offset);
    QSqlDatabase db = s.db();
    // Column names are the fixed texts above; the link id keeps pages in one stable order.
    QSqlQuery q = runBound(db,
                           friendSelect()
                               + QStringLiteral("a.PQZJMBAF_FOLLOWING, a.PQZJMBAF_FOLLOWER from PV_QZJ_MICRO_BLOG_ACC_FRIEND a "
                                                "join PV_QZJ_MICRO_BLOG_FRIEND f on f.PQZJMBF_ID = a.PQZJMBAF_PQZJMBF_ID "
                                                "where a.PQZJMBAF_PQZJMBA_ID = ? and a.%1 = 'Y' order by a.PQZJMBAF_ID rows ? to ?")
                                     .arg(column),
                           {accountId, offset + 1, offset + pageSize});
    while (q.next())
        friends.append(friendOf(q, accountId));
}

void getFriendCounts(Session& s, std::int32_t accountId, std::int32_t& following, std::int32_t& followers)
{
    following = 0;
    followers = 0;
    QSqlDatabase db = s.db();
    QSqlQuery q = runBound(db,
                           QStringLiteral("select sum(case when PQZJMBAF_FOLLOWING = 'Y' then 1 else 0 end), "
                                          "sum(case when PQZJMBAF_FOLLOWER = 'Y' then 1 else 0 end) "
                                          "from PV_QZJ_MICRO_BLOG_ACC_FRIEND where PQZJMBAF_PQZJMBA_ID = ?"),
                           {accountId});
    // Without link rows both sums are null, which toInt() turns into 0. A user with both flags
    // counts in both numbers.
    if (q.next()) {
        following = q.value(0).toInt();
        followers = q.value(1).toInt();
    }
}

void findFriends(Session& s, std::int32_t accountId, const QString& text, int mode, TPvLkMicroBlogFriendArray& friends)
{
    friends.clear();
    const QString key = text.trimmed();
    if (key.isEmpty())
        return;
    QSqlDatabase db = s.db();
    const std::int32_t hostId = hostOfAccount(db, accountId);
    // Parameters are bound by position. The join condition stands before the where clause, so the
    // account id comes first, then the host and the two patterns.
    QVariantList params{accountId};
    QString sql = friendSelect()
                  + QStringLiteral("a.PQZJMBAF_FOLLOWING, a.PQZJMBAF_FOLLOWER from PV_QZJ_MICRO_BLOG_FRIEND f "
                                   "left join PV_QZJ_MICRO_BLOG_ACC_FRIEND a on a.PQZJMBAF_PQZJMBF_ID = f.PQZJMBF_ID and a.PQZJMBAF_PQZJMBA_ID = ? ");
    // Mode 3 searches all stored users of the host, linked or not; any other mode only those
    // linked with at least one flag set.
    if (mode == 3) {
        sql += QStringLiteral("where f.PQZJMBF_HOST_ID = ?");
        params << hostId;
    } else {
        sql += QStringLiteral("where a.PQZJMBAF_ID is not null and (a.PQZJMBAF_FOLLOWING = 'Y' or a.PQZJMBAF_FOLLOWER = 'Y')");
    }
    // A single star lists everyone in the chosen mode. Other text is compared in lower case on
    // both sides.
    if (key != QLatin1String("*")) {
        sql += QStringLiteral(" and (lower(f.PQZJMBF_USER_NAME) like ? escape '\\' or lower(f.PQZJMBF_DISPLAY_NAME) like ? escape '\\')");
        const QString pattern = containsPattern(key.toLower());
        params << pattern << pattern;
    }
    sql += QStringLiteral(" order by f.PQZJMBF_USER_NAME, f.PQZJMBF_ID");
    QSqlQuery q = runBound(db, sql, params);
    while (q.next())
        friends.append(friendOf(q, accountId));
}

void runStatusMaintenance(Session& s, int command, std::int32_t accountId, std::uint8_t arg1, std::uint8_t arg2)
{
    Q_UNUSED(arg1)
    switch (command) {
    case 1:
        // Checked before purge opens its transaction, so an unknown kind deletes nothing.
        if (arg2 < 1 || arg2 > 5)
            throw StoreError(QStringLiteral("Unknown list kind %1.").arg(arg2));
        purge(s, accountId, arg2);
        return;
    default:
        throw StoreError(QStringLiteral("Unknown status maintenance command %1.").arg(command));
    }
}

} // namespace pv::dbtask::mbfriends
