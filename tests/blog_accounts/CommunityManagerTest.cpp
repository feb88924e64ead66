// The community account manager: the community option spread to observers in attach order, the
// community host's planning task with and without a stored account, the invitation address and
// the account set-up's record.
#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>

namespace {

class CommunityManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = pvtest::newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmQeTaskManager = &hub;
        hub.SetCommunityServiceAddress(QStringLiteral("https://community.example:8443/base/"));
    }
    void TearDown() override
    {
        TPvJSNSAccountManager::AccountSetupRunner() = nullptr;
        dmQeTaskManager = nullptr;
        dmQessikDB = nullptr;
        if (db)
            db->CloseDatabase();
    }

    // The community account as the sign-in stores it.
    void storeCommunityAccount()
    {
        TPvQjBlogAccountInfoRec a;
        a.Id = 1;
        a.Name = QStringLiteral("Alice");
        a.UserName = QStringLiteral("alice");
        a.Password = QStringLiteral("pw & more");
        a.UserKey = QStringLiteral("key 42/é&x=1");
        a.HostId = kCommunityHostId;
        bool x = false, y = false, z = false;
        TPvLkBlogAccountCompleteInfoRec saved;
        QString error;
        ASSERT_TRUE(TdmCreateBlogAccount().SaveAccount(true, a, {}, x, y, z, saved, error)) << error.toStdString();
    }

    QStringList planning() const
    {
        QStringList out;
        for (const TPvLkPlanningTaskRec& t : hub.PlanningTasks())
            out << QStringLiteral("%1/%2/%3/%4").arg(t.AccountId).arg(t.Value2).arg(t.Text1, t.Text2);
        return out;
    }

    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    pvtest::TaskHubLibraries libs;
    TdmQeTaskManager hub;
    TPvJSNSAccountManager manager;
};

TEST_F(CommunityManager, ObserversGetTheOptionInAttachOrderAndLateOnesWaitForTheNextRound)
{
    QStringList seen;
    auto* first = manager.CreateObserver();
    auto* second = manager.CreateObserver();
    first->OnUpdate = [&](std::uint8_t v) { seen << QStringLiteral("first %1").arg(v); };
    second->OnUpdate = [&](std::uint8_t v) { seen << QStringLiteral("second %1").arg(v); };

    struct Case {
        const char* name;
        int stored; // -1: not stored
        bool skipRead;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"not stored", -1, false, 1},
        {"switched off", 0, false, 0},
        {"skipping the read", 0, true, 1},
        {"switched on", 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored >= 0) {
            TPvQjExecResultRec r;
            db->DBTask()->Options()->SetInteger(QStringLiteral("ENABLE_WEB_JOTARA"), c.stored, r);
            ASSERT_FALSE(r.Failed);
        }
        seen.clear();
        manager.OptionApplied = false;
        EXPECT_EQ(manager.LoadEnabledOption(c.skipRead), c.value);
        EXPECT_TRUE(manager.OptionApplied);
        EXPECT_EQ(seen, (QStringList{QStringLiteral("first %1").arg(c.value), QStringLiteral("second %1").arg(c.value)}));
    }

    // attached after the last round: nothing until the next one
    seen.clear();
    auto* late = manager.CreateObserver();
    late->OnUpdate = [&](std::uint8_t v) { seen << QStringLiteral("late %1").arg(v); };
    EXPECT_TRUE(seen.isEmpty());
    manager.FreeObserver(first);
    manager.ApplyEnabled(0);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("second 0"), QStringLiteral("late 0")}));
    manager.FreeObserver(second);
    manager.FreeObserver(late);

    // a closed database keeps the default
    dmQessikDB = nullptr;
    EXPECT_EQ(manager.LoadEnabledOption(false), 1);
}

TEST_F(CommunityManager, PlanningTaskIsEverybodysWithoutAnAccountAndTheAccountsWithOne)
{
    for (bool withResult : {true, false}) {
        SCOPED_TRACE(withResult);
        EXPECT_FALSE(manager.LoadAccount(withResult));
        EXPECT_FALSE(manager.HasAccount());
        EXPECT_EQ(planning(), QStringList{QStringLiteral("-1/89/community.example/community.example")});
    }

    storeCommunityAccount();
    ASSERT_TRUE(manager.LoadAccount(true));
    EXPECT_TRUE(manager.HasAccount());
    EXPECT_EQ(manager.Account().Password, QStringLiteral("pw & more"));
    EXPECT_EQ(manager.CommunityUserText(), QStringLiteral("key 42/é&x=1"));
    EXPECT_EQ(planning(), QStringList{QStringLiteral("1/89/alice/pw & more")});

    // the older layout's read: no sealed password comes back, the account still plans its task
    TPvJSNSAccountManager older;
    ASSERT_TRUE(older.LoadAccount(false));
    EXPECT_EQ(older.Account().UserName, QStringLiteral("alice"));
    EXPECT_TRUE(older.Account().Password.isEmpty());
    EXPECT_EQ(planning(), QStringList{QStringLiteral("1/89/alice/")});

    // a failed load keeps the held account and plans everybody's task
    db->CloseDatabase();
    EXPECT_FALSE(manager.LoadAccount(true));
    EXPECT_EQ(manager.Account().UserName, QStringLiteral("alice"));
    EXPECT_TRUE(planning().contains(QStringLiteral("-1/89/community.example/community.example")));
}

TEST_F(CommunityManager, InvitationAddressCarriesTheEncodedUserKey)
{
    QString url;
    manager.GetInviteURL(url);
    EXPECT_EQ(url, QStringLiteral("https://community.example:8443/pv_invite.php?u="));

    storeCommunityAccount();
    ASSERT_TRUE(manager.LoadAccount(true));
    manager.GetInviteURL(url);
    EXPECT_EQ(url, QStringLiteral("https://community.example:8443/pv_invite.php?u=key%2042%2F%C3%A9%26x%3D1"));

    // not configured: no address at all
    hub.SetCommunityServiceAddress(QString());
    manager.GetInviteURL(url);
    EXPECT_TRUE(url.isEmpty());
}

TEST_F(CommunityManager, AccountSetUpStartsFromTheKnownAccount)
{
    TPvLkBlogAccountCompleteInfoRec info;
    info.Account.Id = 5;
    EXPECT_FALSE(manager.RunAccountSetup(info)); // no runner: nothing runs
    EXPECT_EQ(info.Account.Id, 0);

    int seenId = -1;
    QString seenUser;
    TPvJSNSAccountManager::AccountSetupRunner() = [&](TPvLkBlogAccountCompleteInfoRec& r) {
        seenId = r.Account.Id;
        seenUser = r.Account.UserName;
        return true;
    };
    info.Account.Id = 5;
    EXPECT_TRUE(manager.RunAccountSetup(info));
    EXPECT_EQ(seenId, 0);
    EXPECT_TRUE(seenUser.isEmpty());

    storeCommunityAccount();
    ASSERT_TRUE(manager.LoadAccount(true));
    EXPECT_TRUE(manager.RunAccountSetup(info));
    EXPECT_EQ(seenId, 1);
    EXPECT_EQ(seenUser, QStringLiteral("alice"));

    manager.SetAccountName(QStringLiteral("Renamed"));
    manager.SetPassword(QStringLiteral("new"));
    EXPECT_EQ(manager.Account().Name, QStringLiteral("Renamed"));
    EXPECT_EQ(manager.Account().Password, QStringLiteral("new"));
}

} // namespace
