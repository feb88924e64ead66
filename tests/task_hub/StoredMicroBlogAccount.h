#pragma once
// The microblog account of the tests that post to the loopback microblog peer: stored in the test's
// database, and read back by the hub through a host over that database.
#include "core/db/DbTestSupport.h"
#include "task_hub/dmQeTaskManager.h"

namespace mbaccounttest {

// The peer's "jiwai" kind.
constexpr std::int32_t kJiwai = 2;

class StoredAccountHost : public IPvJQeTaskMicroBlogHost {
public:
    bool HasAccountData() override { return true; }
    bool HasNotesModule() override { return true; }
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        TPvQjExecResultRec r;
        return db->MicroBlogAccount()->GetAccount(id, QString(), a, r);
    }
    pv::IntfPtr<IPvQjDBTask> db;
};

// Account "Mine" (user "me") on the given host kind.
inline void storeAccount(const QString& path, std::int32_t id, std::int32_t host = kJiwai)
{
    pvtest::execOn(path,
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                                  "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Mine', 'me', 'Me', 'pw', ?, 'x', 'http://h/me', 3)"),
                   {id, host});
}

} // namespace mbaccounttest
