// The status management thread on a real database: one purge at a time on its own signed-in
// database-task instance, its start and end reported on the main thread, a second request ignored,
// freeing while a purge runs waits for it and still reports its end, freeing while idle runs
// nothing. And what a purge deletes: that list kind's posts of the account, the notes they leave
// without a post, never a note written in the program, all or nothing.
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "microblog_ui/PvJMicroblogStatusManagementThread.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <future>
#include <gtest/gtest.h>

using namespace pvtest;

namespace mbpurge {

constexpr std::int32_t kAccount = 41;
constexpr std::int32_t kOther = 42;

// Serves the main loop until the condition holds (a generous limit only guards against a hang).
template <class F>
bool waitFor(F condition)
{
    QDeadlineTimer limit(60000);
    bool met = false;
    while (!(met = condition()) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return met;
}

class StatusPurge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        for (std::int32_t id : {kAccount, kOther})
            execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'me', ?, 'me', 'Me', '', 2, 'x')"),
                   {id, QStringLiteral("Account %1").arg(id)});
        execOn(file.path(), QStringLiteral("insert into PV_QZJ_MICRO_BLOG_SOURCE (PQZJMBS_ID, PQZJMBS_NAME, PQZJMBS_HOST_ID) values (1, 'web', 2)"));
        // note id, own, then its posts (account, post type): 6 is an update (list kind 1), 3 a reply (kind 2)
        const struct {
            int note;
            bool own;
            QList<QPair<int, int>> posts;
        } notes[] = {
            {101, false, {{kAccount, 6}}},                 // goes with its post
            {102, true, {{kAccount, 8}}},                  // written here: stays, its post goes
            {103, false, {{kAccount, 3}}},                 // another list kind
            {104, false, {{kOther, 6}}},                   // another account
            {105, false, {{kAccount, 6}, {kOther, 6}}},    // still has a post afterwards
            {106, false, {}},                              // never had a post
        };
        int post = 500;
        for (const auto& n : notes) {
            execOn(file.path(), QStringLiteral("insert into PV_QZJ_NOTE (PQZJN_ID, PQZJN_CONTENT, PQZJN_PRIORITY, PQZJN_OWN_NOTE) values (?, ?, 0, ?)"),
                   {n.note, QStringLiteral("note %1").arg(n.note), n.own ? QStringLiteral("Y") : QStringLiteral("N")});
            for (const auto& [account, type] : n.posts) {
                ++post;
                execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_ID, PQZJMBP_POST_ID, PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, "
                                      "PQZJMBP_POST_TYPE, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, PQZJMBP_PQZJMBS_ID) values (?, ?, ?, ?, ?, 0, 0, 1)"),
                       {post, QStringLiteral("s%1").arg(post), n.note, account, type});
            }
        }
    }

    QStringList notes() const { return queryRowsOfFile(file.path(), QStringLiteral("select PQZJN_ID from PV_QZJ_NOTE where PQZJN_ID > 100 order by 1")); }
    QStringList posts() const
    {
        return queryRowsOfFile(file.path(),
                               QStringLiteral("select PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID from PV_QZJ_MICRO_BLOG_POST order by PQZJMBP_ID"));
    }
    void expectPurgedUpdates()
    {
        EXPECT_EQ(notes(), (QStringList{"102", "103", "104", "105", "106"}));
        EXPECT_EQ(posts(), (QStringList{"103|41", "104|42", "105|42"}));
    }

    std::unique_ptr<TPvJMicroblogStatusManagementThread> makeThread()
    {
        auto thread = std::make_unique<TPvJMicroblogStatusManagementThread>(token);
        thread->OnStart = [this, t = thread.get()] {
            ++started;
            busyAtStart = t->Busy();
        };
        thread->OnFinish = [this](const TPvJMicroblogStatusRequestRec& request, const TPvQjExecResultRec& result) {
            finished.append(request);
            results.append(result);
        };
        return thread;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    int started = 0;
    bool busyAtStart = false;
    QList<TPvJMicroblogStatusRequestRec> finished;
    QList<TPvQjExecResultRec> results;
};

TEST_F(StatusPurge, ASecondRequestWhileAPurgeRunsIsIgnoredAndTheRunningOneIsKept)
{
    auto thread = makeThread();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    thread->OnCommandRunning = [open](const TPvJMicroblogStatusRequestRec&) { open.wait(); };

    EXPECT_FALSE(thread->Busy());
    ASSERT_TRUE(thread->Request(PvMicroblogStatusCommand::PurgeArchive, kAccount, 0, 1));
    ASSERT_TRUE(waitFor([&] { return started == 1; }));
    EXPECT_TRUE(busyAtStart);
    EXPECT_TRUE(thread->IsBusyFor(kAccount));
    EXPECT_FALSE(thread->IsBusyFor(kOther));
    EXPECT_FALSE(thread->Request(PvMicroblogStatusCommand::PurgeArchive, kOther, 0, 2));
    EXPECT_EQ(thread->CurrentRequest().AccountId, kAccount);
    gate.set_value();

    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_FALSE(thread->Busy());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].Command, PvMicroblogStatusCommand::PurgeArchive);
    EXPECT_EQ(finished[0].AccountId, kAccount);
    EXPECT_EQ(finished[0].Arg2, 1);
    EXPECT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    expectPurgedUpdates();

    // idle again: the next request is taken (the other account's updates this time)
    ASSERT_TRUE(waitFor([&] { return thread->Request(PvMicroblogStatusCommand::PurgeArchive, kOther, 0, 1); }));
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2; }));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(notes(), (QStringList{"102", "103", "106"}));
    EXPECT_EQ(posts(), (QStringList{"103|41"}));
}

TEST_F(StatusPurge, FreeingWhileAPurgeRunsWaitsForItAndStillReportsItsEnd)
{
    auto thread = makeThread();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    thread->OnCommandRunning = [open](const TPvJMicroblogStatusRequestRec&) { open.wait(); };
    ASSERT_TRUE(thread->Request(PvMicroblogStatusCommand::PurgeArchive, kAccount, 0, 1));
    ASSERT_TRUE(waitFor([&] { return started == 1; }));
    // the main thread serves nothing between here and the end of the destructor
    gate.set_value();
    thread.reset();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    expectPurgedUpdates();
}

TEST_F(StatusPurge, FreeingWhileIdleRunsNothing)
{
    {
        auto thread = makeThread();
    }
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(notes(), (QStringList{"101", "102", "103", "104", "105", "106"}));
}

TEST_F(StatusPurge, FailuresReachTheOwnerAndChangeNothing)
{
    auto thread = makeThread();
    ASSERT_TRUE(thread->Request(PvMicroblogStatusCommand::PurgeArchive, kAccount, 0, 9)); // no such list kind
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_TRUE(results[0].Failed);
    ASSERT_TRUE(waitFor([&] { return thread->Request(7, kAccount, 0, 1); })); // no such command
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2; }));
    EXPECT_TRUE(results[1].Failed);
    EXPECT_EQ(notes().size(), 6);
    EXPECT_EQ(posts().size(), 6);
    EXPECT_FALSE(thread->Request(0, kAccount, 0, 1));

    // a purge of every kind (the timeline) takes the account's posts of all types
    ASSERT_TRUE(waitFor([&] { return thread->Request(PvMicroblogStatusCommand::PurgeArchive, kAccount, 0, 5); }));
    ASSERT_TRUE(waitFor([&] { return finished.size() == 3; }));
    EXPECT_FALSE(results[2].Failed) << results[2].Message.toStdString();
    EXPECT_EQ(notes(), (QStringList{"102", "104", "105", "106"}));
    EXPECT_EQ(posts(), (QStringList{"104|42", "105|42"}));
}

TEST_F(StatusPurge, APurgeThatCannotFinishLeavesEverything)
{
    // another connection holds the own note's post (deleted by the purge's last step)
    const QString holder = QStringLiteral("purge-holder");
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::openConnection(holder, file.path(), &error, pv::fb::TransactionMode::ReadCommittedNoWait)) << error.message.toStdString();
    {
        QSqlDatabase other = QSqlDatabase::database(holder, false);
        ASSERT_TRUE(other.transaction());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec(QStringLiteral("update PV_QZJ_MICRO_BLOG_POST set PQZJMBP_FAVOURITE = 'Y' where PQZJMBP_PQZJN_ID = 102")));
        TPvQjExecResultRec result;
        db->MicroBlogAccount()->RunStatusMaintenance(PvMicroblogStatusCommand::PurgeArchive, kAccount, 0, 1, result);
        EXPECT_TRUE(result.Failed);
        other.rollback();
    }
    pv::fb::closeConnection(holder);
    EXPECT_EQ(notes(), (QStringList{"101", "102", "103", "104", "105", "106"}));
    EXPECT_EQ(posts().size(), 6);
}

TEST(StatusManagementThread, AnInvalidSessionTokenIsRefused)
{
    TPvQjDBAuthenticateToken none;
    EXPECT_THROW(TPvJMicroblogStatusManagementThread thread(none), pv::Exception);
}

} // namespace mbpurge
