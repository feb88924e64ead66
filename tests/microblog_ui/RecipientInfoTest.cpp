// The recipients a message goes to and the publish jobs made of them.
#include "microblog_ui/PvJSelectedRecipientInfo.h"

#include <gtest/gtest.h>

namespace mbrecipientinfo {

// A TDateTime counts days, with the time of day as the fraction: .5 is 12:00 and .75 is 18:00.
// Both values are exact in binary, so the tests can compare them with EXPECT_EQ.
constexpr pv::TDateTime kNoon = 46000.5;
constexpr pv::TDateTime kEvening = 46000.75;

// Recipients are told apart by id and the first entry wins: the second add of id 5 changes neither
// the name "Work" nor the noon time. DisplayText has to be up to date after each add and after
// Clear.
TEST(RecipientInfo, AnAccountAddedTwiceIsKeptOnceAndShownInQuotes)
{
    TPvJSelectedRecipientInfo info;
    info.AddRecipient(5, QStringLiteral("Work"), kNoon);
    info.AddRecipient(5, QStringLiteral("Work again"), kEvening);
    info.AddRecipient(7, QStringLiteral("Home"), pv::kDateTimeNotSet);
    ASSERT_EQ(info.Recipients.size(), 2);
    EXPECT_EQ(info.Recipients[0].Name, QStringLiteral("Work"));
    EXPECT_EQ(info.Recipients[0].ScheduleTime, kNoon);
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"Work\", \"Home\""));

    TPvJAccountWithScheduleInfoArray accounts;
    accounts.append({99, 0.0}); // replaced, not appended to
    info.GetAccountsWithSchedule(accounts);
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].AccountId, 5);
    EXPECT_EQ(accounts[0].ScheduleTime, kNoon);
    EXPECT_EQ(accounts[1].AccountId, 7);
    EXPECT_FALSE(pv::isDateTimeSet(accounts[1].ScheduleTime));

    info.Clear();
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_TRUE(info.DisplayText.isEmpty());
    info.AddRecipient(7, QStringLiteral("Home"), pv::kDateTimeNotSet);
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"Home\"")); // no leading comma after a clear
}

// In Users mode the id belongs to a user, and the account is held once on the info itself. The
// mode and the account name are set before the first add, because DisplayText joins both names:
// "a" with "Acc" gives "a@Acc".
TEST(RecipientInfo, UsersShowAsUserAtAccount)
{
    TPvJSelectedRecipientInfo info;
    info.Mode = PvRecipientMode::Users;
    info.AccountId = 3;
    info.AccountName = QStringLiteral("Acc");
    info.AddRecipient(11, QStringLiteral("a"), pv::kDateTimeNotSet, QStringLiteral("srv-a"), QStringLiteral("Alice"));
    info.AddRecipient(12, QStringLiteral("b"), pv::kDateTimeNotSet, QStringLiteral("srv-b"), QStringLiteral("Bob"));
    // Repeats id 11, so a duplicate user is dropped just as a duplicate account is.
    info.AddRecipient(11, QStringLiteral("a"), pv::kDateTimeNotSet, QStringLiteral("srv-a"), QStringLiteral("Alice"));
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"a@Acc\", \"b@Acc\""));
    EXPECT_EQ(info.GetAccountText(), QStringLiteral("\"Acc\""));
    ASSERT_EQ(info.Recipients.size(), 2);
    EXPECT_EQ(info.Recipients[1].ServerUserId, QStringLiteral("srv-b"));
    EXPECT_EQ(info.Recipients[1].DisplayName, QStringLiteral("Bob"));
}

// Each recipient becomes one target. In Accounts mode the recipient's id is the target's account;
// in Users mode each target carries the account of the info, so two users of account 3 give the
// account ids 3 and 3.
TEST(RecipientInfo, PublishTargetsPerRecipient)
{
    TPvJSelectedRecipientInfo accounts;
    accounts.AddRecipient(5, QStringLiteral("Work"), kNoon);
    accounts.AddRecipient(7, QStringLiteral("Home"), pv::kDateTimeNotSet);
    accounts.AddRecipient(9, QStringLiteral("Club"), pv::kDateTimeNotSet);

    TPvJSelectedRecipientInfo users;
    users.Mode = PvRecipientMode::Users;
    users.AccountId = 3;
    users.AccountName = QStringLiteral("Acc");
    users.AddRecipient(11, QStringLiteral("a"), pv::kDateTimeNotSet, QStringLiteral("srv-a"), QStringLiteral("Alice"));
    users.AddRecipient(12, QStringLiteral("b"), pv::kDateTimeNotSet, QStringLiteral("srv-b"), QStringLiteral("Bob"));

    // Works on a copy, because the cases below refer to the original users and need both entries.
    TPvJSelectedRecipientInfo scheduledUser = users;
    scheduledUser.Recipients.removeLast();
    scheduledUser.Recipients[0].ScheduleTime = kEvening;

    const struct {
        const char* name;
        // A reference, so the infos above have to live as long as the table and must not change
        // once it is built.
        const TPvJSelectedRecipientInfo& info;
        std::uint8_t kind;
        QList<std::int32_t> accountIds;
        QList<pv::TDateTime> times;
        // The number of recipients without a time. Of the accounts 5, 7 and 9 only 5 has one,
        // which gives 2; the single scheduled user gives 0.
        int nowCount;
        // The expected server id in ReplyTo. Empty means that it must stay empty, which holds for
        // a reply to users as well as for a new status.
        QString target;
    } cases[] = {
        {"accounts, new status", accounts, PvHubStatusKind::New, {5, 7, 9}, {kNoon, pv::kDateTimeNotSet, pv::kDateTimeNotSet}, 2, {}},
        {"users, reply", users, PvHubStatusKind::Reply, {3, 3}, {pv::kDateTimeNotSet, pv::kDateTimeNotSet}, 2, {}},
        {"users, direct message", users, PvHubStatusKind::DirectMessage, {3, 3}, {pv::kDateTimeNotSet, pv::kDateTimeNotSet}, 2,
         QStringLiteral("srv-a")},
        {"a scheduled direct message", scheduledUser, PvHubStatusKind::DirectMessage, {3}, {kEvening}, 0, QStringLiteral("srv-a")},
    };
    for (const auto& c : cases) {
        TPvLkQeTaskPublisMicroBlogStatusArray targets;
        targets.append(TPvLkQeTaskPublisMicroBlogStatusRec()); // what the caller held stays
        // Both start at values that no case expects, so the checks fail if the call leaves either
        // of them alone.
        int nowCount = -1;
        bool asImage = true;
        EXPECT_TRUE(BuildPublishTargets(c.info, c.kind, targets, nowCount, asImage)) << c.name;
        ASSERT_EQ(targets.size(), c.accountIds.size() + 1) << c.name;
        EXPECT_EQ(nowCount, c.nowCount) << c.name;
        EXPECT_FALSE(asImage) << c.name;
        for (int i = 0; i < c.accountIds.size(); ++i) {
            // Index 0 is the record that was there beforehand, so the targets of this call start
            // at 1. Three accounts therefore give an array of four.
            const TPvLkQeTaskPublisMicroBlogStatusRec& t = targets[i + 1];
            EXPECT_EQ(t.StatusKind, c.kind) << c.name;
            EXPECT_EQ(t.AccountId, c.accountIds[i]) << c.name;
            EXPECT_EQ(t.ScheduleTime, c.times[i]) << c.name;
            // every status of a direct message goes to the first user
            EXPECT_EQ(t.ReplyTo.UserId, c.target) << c.name;
            if (!c.target.isEmpty()) {
                EXPECT_EQ(t.ReplyTo.Username, QStringLiteral("a")) << c.name;
                EXPECT_EQ(t.ReplyTo.DisplayName, QStringLiteral("Alice")) << c.name;
            }
        }
    }

    TPvJSelectedRecipientInfo none;
    TPvLkQeTaskPublisMicroBlogStatusArray targets;
    int nowCount = -1;
    bool asImage = true;
    // With no recipients the call returns false and adds nothing, but nowCount is still set, from
    // -1 to 0.
    EXPECT_FALSE(BuildPublishTargets(none, PvHubStatusKind::New, targets, nowCount, asImage));
    EXPECT_TRUE(targets.isEmpty());
    EXPECT_EQ(nowCount, 0);
}

} // namespace mbrecipientinfo
