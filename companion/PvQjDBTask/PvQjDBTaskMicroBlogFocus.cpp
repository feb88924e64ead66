// The focused users of the microblog accounts: a focus row per account and user with one flag per
// list kind (the row goes when its last flag is cleared). Values are always bound as parameters.
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogFocus.h"

#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccount.h"
#include "companion/PvQjDBTask/PvQjDBTaskNote.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

#include <QStringList>

// Helpers of their own namespace: the library is built in unity batches with the other stores.
namespace pv::dbtask::mbfocus {

namespace {

// The list kinds a kind stands for: 1-3 themselves, anything else the three of them.
QList<int> kindsOf(int listKind)
{
    // The result never holds a number outside 1 to 3. setFocus relies on this, as it uses the
    // kinds as indexes into an array of four flags.
    if (listKind >= 1 && listKind <= 3)
        return {listKind};
    return {1, 2, 3};
}

// The list kinds of list-kind bits (2, 4, 8); no bit: the three of them.
QList<int> kindsOfBits(int bits)
{
    // Kind n is bit 1 << n, so bits 10 (2 + 8) give kinds 1 and 3, and bit 1 stands for no kind.
    QList<int> kinds;
    for (int kind = 1; kind <= 3; ++kind)
        if (bits & (1 << kind))
            kinds << kind;
    return kinds.isEmpty() ? QList<int>{1, 2, 3} : kinds;
}

// Null and everything but a capital Y count as not set; blanks around the letter are ignored.
bool isY(const QVariant& v)
{
    return v.toString().trimmed() == QLatin1String("Y");
}

// Sets or clears the kinds' flags of the account's focus row of the user (made when focusing); the
// row's id, 0 when there is none afterwards.
std::int32_t setFocus(QSqlDatabase& db, std::int32_t accountId, std::int32_t userKey, const QList<int>& kinds, bool focused)
{
    // Reads the stored flags, changes the given kinds and writes all three back, so the kinds not
    // given keep their state. The callers hold a transaction around these steps.
    std::int32_t focusId = 0;
    // Index 0 stays unused, so a kind is at once the index here and the column number in the
    // select below.
    bool flags[4] = {false, false, false, false};
    {
        QSqlQuery q = runBound(db,
                               QStringLiteral("select PQZJMBFC_ID, PQZJMBFC_FOCUS_FMSG, PQZJMBFC_FOCUS_CMSG, PQZJMBFC_FOCUS_DMSG "
                                              "from PV_QZJ_MICRO_BLOG_FOCUS where PQZJMBFC_PQZJMBA_ID = ? and PQZJMBFC_PQZJMBF_ID = ?"),
                               {accountId, userKey});
        if (q.next()) {
            focusId = q.value(0).toInt();
            for (int kind = 1; kind <= 3; ++kind)
                flags[kind] = isY(q.value(kind));
        }
    }
    // From a row Y, N, N, setting kind 2 gives Y, Y, N, while clearing kind 1 leaves no flag and
    // leads to the delete below.
    for (int kind : kinds)
        flags[kind] = focused;
    const bool any = flags[1] || flags[2] || flags[3];
    const auto yn = [](bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); };
    if (focusId == 0) {
        // Clearing the focus of a user without a row writes nothing, so no row with three N flags
        // appears.
        if (!any)
            return 0;
        focusId = nextKey(db, QStringLiteral("PQZJMBFC_ID"));
        runBound(db,
                 QStringLiteral("insert into PV_QZJ_MICRO_BLOG_FOCUS (PQZJMBFC_ID, PQZJMBFC_PQZJMBA_ID, PQZJMBFC_PQZJMBF_ID, "
                                "PQZJMBFC_FOCUS_FMSG, PQZJMBFC_FOCUS_CMSG, PQZJMBFC_FOCUS_DMSG) values (?, ?, ?, ?, ?, ?)"),
                 {focusId, accountId, userKey, yn(flags[1]), yn(flags[2]), yn(flags[3])});
        return focusId;
    }
    if (!any) {
        // A row is kept only while one flag is set; the list tree query joins the focus rows
        // without testing the flags.
        runBound(db, QStringLiteral("delete from PV_QZJ_MICRO_BLOG_FOCUS where PQZJMBFC_ID = ?"), {focusId});
        return 0;
    }
    runBound(db,
             QStringLiteral("update PV_QZJ_MICRO_BLOG_FOCUS set PQZJMBFC_FOCUS_FMSG = ?, PQZJMBFC_FOCUS_CMSG = ?, PQZJMBFC_FOCUS_DMSG = ? "
                            "where PQZJMBFC_ID = ?"),
             {yn(flags[1]), yn(flags[2]), yn(flags[3]), focusId});
    return focusId;
}

// The account's stored messages sent or received by the user in the list kinds.
int countMessages(QSqlDatabase& db, std::int32_t accountId, std::int32_t userKey, const QList<int>& kinds)
{
    // The type numbers are put into the statement text because an "in" list needs one placeholder
    // per value; the ids stay bound.
    QStringList types;
    for (int kind : kinds)
        for (int type : microBlogPostTypesOf(kind))
            types << QString::number(type); // fixed numbers of the list kinds, never outside text
    // An empty list would produce "in ()", which is not valid SQL.
    if (types.isEmpty())
        return 0;
    // One count over an "or" condition counts a message once even when the user is both sender and
    // receiver, or when two kinds share a type.
    QSqlQuery q = runBound(db,
                           QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_PQZJMBA_ID = ? "
                                          "and (PQZJMBP_SENDER_ID = ? or PQZJMBP_RECEIVER_ID = ?) and PQZJMBP_POST_TYPE in (%1)")
                               .arg(types.join(QLatin1Char(','))),
                           {accountId, userKey, userKey});
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace
} // namespace pv::dbtask::mbfocus

namespace pv::dbtask {

// Selects neither secrets nor pictures, so it needs no passkey; those fields keep their defaults
// in the returned records. Do not save such a record with updateMicroBlogAccount, which would
// write its empty secrets over the stored ones.
QList<TPvLkMicroBlogAccountRec> microBlogListAccounts(QSqlDatabase& db)
{
    QList<TPvLkMicroBlogAccountRec> accounts;
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, PQZJMBA_DISPLAY_NAME, "
                                              "PQZJMBA_HOMEPAGE, PQZJMBA_FOLLOWER_COUNT, PQZJMBA_HOST_ID, PQZJMBA_APP_KEY "
                                              "from PV_QZJ_MICRO_BLOG_ACCOUNT order by PQZJMBA_ID"));
    while (q.next()) {
        TPvLkMicroBlogAccountRec a;
        a.AccountId = q.value(0).toInt();
        a.AccountUserId = columnText(q.value(1));
        a.AccountName = columnText(q.value(2));
        a.Username = columnText(q.value(3));
        a.DisplayName = columnText(q.value(4));
        a.Homepage = columnText(q.value(5));
        a.FollowerCount = q.value(6).toInt();
        a.HostId = q.value(7).toInt();
        a.AppKey = columnText(q.value(8));
        accounts.append(a);
    }
    return accounts;
}

// Fills the controller in two passes: first one node per account for its own user, then the
// focused users. The accounts come first, so their nodes are already added when a focused user
// naming the account arrives.
void microBlogFocusFriends(QSqlDatabase& db, TPvLkMicroBlogFocusFriendDataController& controller)
{
    {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_DISPLAY_NAME, PQZJMBA_USER_NAME, PQZJMBA_HOMEPAGE, "
                                                  "PQZJMBA_PICTURE_16 from PV_QZJ_MICRO_BLOG_ACCOUNT order by PQZJMBA_ID"));
        while (q.next()) {
            TPvLkMicroBlogFocusFriendInfoRec info;
            info.Id = q.value(0).toInt();
            info.UserId = columnText(q.value(1));
            info.FriendName = columnText(q.value(2));
            if (info.FriendName.isEmpty())
                info.FriendName = columnText(q.value(3));
            info.Permalink = columnText(q.value(4));
            // For an own node both ids are the account's. For a focused user Id is the key of the
            // user row, so the two id ranges can overlap and OwnNode tells them apart.
            info.AccountId = info.Id;
            info.OwnNode = true;
            info.Picture = q.value(5).toByteArray();
            // 14 is 2 + 4 + 8, the bits of the kinds 1 to 3: an account's own node takes part in
            // all of them.
            info.ListKinds = 14;
            controller.AddFriend(info);
        }
    }
    // The inner join leaves out focus rows whose user is not stored. The order groups the users by
    // account and then sorts them by name.
    QSqlQuery q = runBound(db, QStringLiteral("select c.PQZJMBFC_PQZJMBA_ID, f.PQZJMBF_ID, f.PQZJMBF_USER_ID, f.PQZJMBF_DISPLAY_NAME, "
                                              "f.PQZJMBF_USER_NAME, f.PQZJMBF_HOMEPAGE, f.PQZJMBF_PICTURE_16, c.PQZJMBFC_FOCUS_FMSG, "
                                              "c.PQZJMBFC_FOCUS_CMSG, c.PQZJMBFC_FOCUS_DMSG from PV_QZJ_MICRO_BLOG_FOCUS c "
                                              "join PV_QZJ_MICRO_BLOG_FRIEND f on f.PQZJMBF_ID = c.PQZJMBFC_PQZJMBF_ID "
                                              "order by c.PQZJMBFC_PQZJMBA_ID, f.PQZJMBF_DISPLAY_NAME, f.PQZJMBF_USER_NAME"));
    while (q.next()) {
        TPvLkMicroBlogFocusFriendInfoRec info;
        info.AccountId = q.value(0).toInt();
        info.Id = q.value(1).toInt();
        info.UserId = columnText(q.value(2));
        info.FriendName = columnText(q.value(3));
        if (info.FriendName.isEmpty())
            info.FriendName = columnText(q.value(4));
        if (info.FriendName.isEmpty())
            continue; // a user without any name cannot be shown
        info.Permalink = columnText(q.value(5));
        info.Picture = q.value(6).toByteArray();
        // The three flags are columns 7 to 9, hence 6 + kind. Flags Y, N, Y add 2 and 8, the same
        // bits that kindsOfBits reads.
        for (int kind = 1; kind <= 3; ++kind)
            if (mbfocus::isY(q.value(6 + kind)))
                info.ListKinds |= static_cast<std::uint8_t>(1 << kind);
        controller.AddFriend(info);
    }
}

// The service id is resolved to the stored user of the account's host first. A user that is not
// stored gives 0 and changes nothing, as this method does not create users;
// microBlogAddFocusedFriend does.
int microBlogSetFocusState(QSqlDatabase& db, bool inBatch, std::int32_t accountId, const QString& serverUserId, bool focused, int listKind)
{
    const std::int32_t userKey = mbaccount::findUser(db, mbaccount::hostOf(db, accountId), serverUserId.trimmed());
    if (userKey == 0)
        return 0;
    Transaction t(db, inBatch);
    mbfocus::setFocus(db, accountId, userKey, mbfocus::kindsOf(listKind), focused);
    t.commit();
    // Kind 0 changes all three flags but asks for no count. Any other value outside 1 to 3 also
    // changes all three, and then counts over all of them.
    return listKind == 0 ? 0 : mbfocus::countMessages(db, accountId, userKey, mbfocus::kindsOf(listKind));
}

// Gives the same number as microBlogSetFocusState without touching the focus. A result of 0 can
// mean no messages, an unknown user or list kind 0.
int microBlogCountUserMessages(QSqlDatabase& db, std::int32_t accountId, const QString& serverUserId, int listKind)
{
    const std::int32_t userKey = mbaccount::findUser(db, mbaccount::hostOf(db, accountId), serverUserId.trimmed());
    if (userKey == 0 || listKind == 0)
        return 0;
    return mbfocus::countMessages(db, accountId, userKey, mbfocus::kindsOf(listKind));
}

// The caller must set AccountId, as the host is derived from it. Storing the user and focusing it
// share one transaction, and the record receives its key and host on the way.
std::int32_t microBlogAddFocusedFriend(QSqlDatabase& db, bool inBatch, TPvLkMicroBlogFriendRec& user, int flag)
{
    if (user.ServerUserId.trimmed().isEmpty())
        throw StoreError(QStringLiteral("A microblog user needs its id."));
    Transaction t(db, inBatch);
    const std::int32_t hostId = mbaccount::hostOf(db, user.AccountId);
    // The user row has to exist before the focus row, which refers to it by this key.
    user.Id = mbaccount::storeUser(db, hostId, user, nullptr);
    user.HostId = hostId;
    // The flag holds bits here, not a list kind: 4 means kind 2 alone, whereas kindsOf(4) would
    // mean all three.
    const std::int32_t focusId = mbfocus::setFocus(db, user.AccountId, user.Id, mbfocus::kindsOfBits(flag), true);
    t.commit();
    return focusId;
}

} // namespace pv::dbtask
