// The hub's blog requests against the real blog library and peer: deletions, comment jobs, the start of
// the services with the delayed planning hand-over, and re-running a failed job.
#include "BlogCompletionFixture.h"

#include "platform/Exception.h"
#include "platform/data/DataTable.h"

using namespace blogcompletion;

namespace {

// Fixture for the tests below. It keeps the base fixture's blog host, collects the jobs the hub
// adds and creates the entries 10001 to 10004, none of them published yet.
class BlogRequest : public BlogCompletion {
protected:
    void SetUp() override
    {
        BlogCompletion::SetUp();
        if (HasFatalFailure())
            return;
        // Keeps the plain fields of each new job. The JobId in them is the way back to the full
        // record in the job list.
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) {
            TPvJQeTaskTaskFields f = r;
            added.append(f);
        };
        for (int a = 10001; a <= 10004; ++a)
            entry(a, QStringLiteral("Entry %1").arg(a));
    }
    // Publishes one entry to kBlog without waiting. The result comes later in published, and the
    // new job in added.
    void publishNow(std::int32_t article)
    {
        TPvLkNMPublishBlogToRec r;
        r.Articles.append({article, 0, QStringLiteral("Entry %1").arg(article)});
        TPvJPublishTargetInfoRec t;
        t.TargetId = kBlog;
        r.Targets.append(t);
        r.BlogListInfos.append({kBlog, QStringLiteral("Blog 1"), 0, pv::kDateTimeNotSet, {}});
        r.BrowseAfterPublish = 1;
        TPvJQeTaskTaskInfoArray unused;
        hub->UIPublishPost(r, 0, unused);
    }
    // Loads the post rows of an entry. The error record is not looked at, so callers check the
    // number of rows before they use one.
    QList<TPvQjDBBlogPostRec> posts(std::int32_t article)
    {
        TPvQjExecResultRec r;
        return dbTask->BlogPost()->LoadPosts(article, r);
    }

    // Cleared by tests between steps, so that added[0] belongs to the step being checked.
    QList<TPvJQeTaskTaskFields> added;
};

// Entry 10003 exists but was never published, so there is no row to delete from. The call has to
// raise before it adds anything, which the empty list and the row count of 0 confirm.
TEST_F(BlogRequest, DeletePostWithoutAPostRowRaisesAndAddsNothing)
{
    try {
        hub->DeletePost(10003, kBlog);
        FAIL() << "no failure";
    } catch (const pv::Exception& e) {
        // Only the start of the message is compared, up to the two ids, so the text that follows
        // may vary.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("DeletePost failed: ArticleId(10003), DBBlogListId(1)"))) << e.message().toStdString();
    }
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(hub->TaskMaintenance().TaskList()->rowCount(), 0);
}

TEST_F(BlogRequest, DeletePostRemovesThePublishedPostThroughAJob)
{
    publishNow(10001);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    ASSERT_EQ(published[0].first.Status.Kind, 0);
    // Read before the deletion, because the job must point to this row by its id.
    const QList<TPvQjDBBlogPostRec> before = posts(10001);
    ASSERT_EQ(before.size(), 1);
    ASSERT_FALSE(before[0].PostId.isEmpty());
    added.clear();

    hub->DeletePost(10001, kBlog);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, PvBlogJob::DeletePost);
    EXPECT_EQ(added[0].ReferenceId, before[0].Id);
    // DeletePost is given only ids, so the job carries this general word and not the entry's
    // title, "Entry 10001".
    EXPECT_EQ(added[0].Description, QStringLiteral("Entry"));
    EXPECT_EQ(added[0].TargetName, QStringLiteral("Blog 1"));
    // The library deletes it on the blog and the job ends.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(added[0].JobId) == 0; }));
    const QList<TPvQjDBBlogPostRec> after = posts(10001);
    // The row itself stays after the deletion and only loses its server id.
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after[0].PostId.isEmpty());
}

// One row of the comment table: the call to make, and the job type and comment state that must
// follow from it.
struct CommentRequestCase {
    const char* name;
    int kind; // 0: DeleteComment, else EditCommentStatus's kind
    std::uint16_t type;
    int state;
};

class CommentRequests : public BlogRequest, public ::testing::WithParamInterface<CommentRequestCase> {};

TEST_P(CommentRequests, CommentJobAndStateFollowTheKind)
{
    const CommentRequestCase& c = GetParam();
    // Longer than a job description may be: of the 130 characters the first 100 are kept and "..."
    // is added.
    const QString text(130, QLatin1Char('c'));
    const std::int32_t taskId = c.kind == 0 ? hub->DeleteComment(5, 0, kBlog, text, QStringLiteral("88"))
                                            : hub->EditCommentStatus(5, 0, std::uint8_t(c.kind), kBlog, text, QStringLiteral("88"));
    EXPECT_GT(taskId, 0);
    EXPECT_TRUE(blogHost.calls.contains(QStringLiteral("comment 5 state %1").arg(c.state))) << blogHost.calls.join(u'|').toStdString();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, c.type);
    EXPECT_EQ(added[0].TaskId, taskId);
    EXPECT_EQ(added[0].ReferenceId, 5);
    EXPECT_EQ(added[0].Description, QString(100, QLatin1Char('c')) + QStringLiteral("..."));
    TPvJQeTaskTaskInfoRec listed;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(added[0].JobId, listed, true));
    const auto* data = dynamic_cast<const TPvJQeTaskBlogPostCommentDataInfo*>(listed.SpecializeData);
    // A kind without a job type of its own still adds a job, but its data is not checked.
    if (c.type != 0) {
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->ServerCommentId, QStringLiteral("88"));
        EXPECT_EQ(data->DBBlogListId, kBlog);
    }
}

// OtherKind passes 4, outside the kinds 1 to 3 that have a job type. It must give type 0 and state
// 0, yet still a positive task id and a listed job.
INSTANTIATE_TEST_SUITE_P(Table, CommentRequests,
                         ::testing::Values(CommentRequestCase{"Approve", 1, 106, 62}, CommentRequestCase{"SecondKind", 2, 107, 72},
                                           CommentRequestCase{"Spam", 3, 108, 52}, CommentRequestCase{"OtherKind", 4, 0, 0},
                                           CommentRequestCase{"Delete", 0, 110, 92}),
                         [](const ::testing::TestParamInfo<CommentRequestCase>& info) { return std::string(info.param.name); });

TEST_F(BlogRequest, StartServicesReadsItsOptionsOnceUntilStopped)
{
    // Both options are on by default, so they are switched off here to show that the values are
    // really read.
    host.options[QStringLiteral("Blog/POST_COM_AUTOSYNC")] = 0;
    host.options[QStringLiteral("Blog/POST_COM_SKIPCAPTCHA")] = 0;
    hub->StartServices();
    EXPECT_TRUE(hub->ServicesStarted);
    EXPECT_EQ(hub->BlogOptions(), 0);
    EXPECT_FALSE(hub->SkipCaptcha());

    // A second start changes nothing.
    host.options.clear();
    // Stopped by hand, so that a second start which did its work again would show as a running
    // timer.
    hub->DelayStartupTimer().stop();
    hub->StartServices();
    EXPECT_EQ(hub->BlogOptions(), 0);
    EXPECT_FALSE(hub->SkipCaptcha());
    EXPECT_FALSE(hub->DelayStartupTimer().isActive());

    // After a stop the next start reads the defaults (both on).
    hub->StopServices();
    EXPECT_FALSE(hub->ServicesStarted);
    hub->StartServices();
    EXPECT_EQ(hub->BlogOptions(), PvBlogOption::AutoSyncComments);
    EXPECT_TRUE(hub->SkipCaptcha());
    hub->StopServices();
}

TEST_F(BlogRequest, PlanningTasksBeforeTheSessionAreHandedOverOneByOne)
{
    // Before the start each call is queued, the two for 30001 separately, and the timer stays off.
    hub->AddBlogPlanningTask(30001, 1, 0, QStringLiteral("a"), QStringLiteral("b"));
    hub->AddBlogPlanningTask(30009, 9, 0, QStringLiteral("c"), QStringLiteral("d"));
    hub->AddBlogPlanningTask(30001, 2, 0, QStringLiteral("e"), QStringLiteral("f"));
    EXPECT_EQ(hub->QueuedPlanningTasks(), 3);
    EXPECT_FALSE(hub->DelayStartupTimer().isActive());

    hub->StartServices();
    QTimer& timer = hub->DelayStartupTimer();
    EXPECT_TRUE(timer.isActive());
    // The first hand-over waits 20 seconds after the start. From the first tick on the interval is
    // 5 seconds, and each tick passes on one task, so the queue goes 3, 2, 1, 0 and the timer
    // stops with the last.
    EXPECT_EQ(timer.interval(), 20000);
    // The timer is driven here; its ticks are what the test checks, not their timing.
    hub->DelayStartupTick();
    EXPECT_EQ(timer.interval(), 5000);
    EXPECT_EQ(hub->QueuedPlanningTasks(), 2);
    EXPECT_TRUE(timer.isActive());
    hub->DelayStartupTick();
    EXPECT_EQ(hub->QueuedPlanningTasks(), 1);
    hub->DelayStartupTick();
    EXPECT_EQ(hub->QueuedPlanningTasks(), 0);
    EXPECT_FALSE(timer.isActive());

    // After the session started a task goes to the blog service at once.
    hub->AddBlogPlanningTask(30001, 3, 0, QString(), QString());
    EXPECT_EQ(hub->QueuedPlanningTasks(), 0);
    // Started by hand because it stopped with the last task. The tick below then meets an empty
    // queue with the timer running.
    timer.start();
    hub->DelayStartupTick(); // nothing queued: the timer stops itself
    EXPECT_FALSE(timer.isActive());
    hub->StopServices();
}

// The limit is 150 characters, inclusive: 150 pass and 151 do not. A text of spaces alone counts
// as empty, while " x " is valid despite its outer spaces.
TEST(HubHelpers, IsValidShortText)
{
    const struct {
        QString text;
        bool valid;
    } cases[] = {{QString(150, QLatin1Char('a')), true},
                 {QString(151, QLatin1Char('a')), false},
                 {QStringLiteral("     "), false},
                 {QString(), false},
                 {QStringLiteral(" x "), true}};
    for (const auto& c : cases)
        EXPECT_EQ(TdmQeTaskManager::IsValidShortText(c.text), c.valid) << c.text.size();
    EXPECT_EQ(TdmQeTaskManager::GetProductCode(), 87);
    EXPECT_EQ(TdmQeTaskManager::DefaultApplicationKey(), QStringLiteral("a07c2e95d1b8f364e0c9a72b5d18e6f3"));
}

TEST_F(BlogRequest, RetryOfAFailedPublishJobPublishesItAgain)
{
    // Set before publishing, so that the first attempt fails and leaves its job in the list.
    setApiLink(kBlog, QStringLiteral("http://127.0.0.1:1/xmlrpc.php"));
    publishNow(10004);
    ASSERT_EQ(added.size(), 1);
    const std::int32_t jobId = added[0].JobId;
    ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(jobId) == PvBlogJob::Failed; }));
    // The failed attempt may have reported a completion too. Clearing the list makes published[0]
    // the result of the retry.
    published.clear();
    added.clear();

    // Mended before the job is started, since the retry has to reach the blog.
    setApiLink(kBlog, peer->xmlrpc());
    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(jobId, job, true));
    // Through the job list's start slot, as its resume does.
    ASSERT_TRUE(hub->TaskMaintenance().OnStartTask);
    hub->TaskMaintenance().OnStartTask(job);
    EXPECT_EQ(hub->TaskMaintenance().TaskList()->rowCount(), 1) << "the listed job is refreshed, not doubled";
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published[0].second, 10004);
    EXPECT_EQ(published[0].first.Status.Kind, 0);
    // Code 10 stands for a new post, where an edit gives 11: the failed attempt left nothing on
    // the blog to edit.
    EXPECT_EQ(published[0].first.ResultCode, 10);
}

} // namespace
