// Publish requests that do not go as planned, against the real blog library and blog peer: a request
// that fails part way, an entry shared again while its job runs, a new-post job whose post reached the
// blog before the program was killed, and what the store holds when a job ends.
#include "BlogCompletionFixture.h"

#include "core/db/DbTestSupport.h"
#include "platform/Exception.h"
#include "platform/data/DataTable.h"

#include <QTcpServer>
#include <QUuid>
#include <algorithm>

using namespace blogcompletion;

namespace {

class PublishFailure : public BlogCompletion {
protected:
    void SetUp() override
    {
        BlogCompletion::SetUp();
        if (HasFatalFailure())
            return;
        watch();
        // the blog peer outlives the test: titles of their own keep its posts apart
        for (int a = 10001; a <= 10004; ++a)
            entry(a, QStringLiteral("Entry %1 %2").arg(a).arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    void watch()
    {
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) {
            TPvJQeTaskTaskFields f = r;
            added.append(f);
        };
    }
    // The program starts again over the same database: the job list is read back from the store.
    void restart()
    {
        hub->TaskMaintenance().FreeStatusObserver(observer);
        observer = nullptr;
        hub.reset();
        manager = nullptr;
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&host);
        hub->SetBlogHost(&blogHost);
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts.append(a); });
        hub->BroadcastFormMessage = [this](int msg, qintptr w, qintptr l) {
            if (msg == MSG_BROADCAST_PUBLISH_COMPLETE)
                published.append({*reinterpret_cast<const TPvLkPublishBlogCompleteRec*>(w), std::int32_t(l)});
        };
        hub->TaskMaintenance().SetPingServiceList([this] { return pingList; });
        hub->SetDatabaseToken(token, blogtest::kPasskey);
        hub->LoadJobs(dbTask);
        observer = hub->TaskMaintenance().CreateStatusObserver();
        watch();
    }
    static TPvLkNMPublishBlogToRec requestOf(const QList<std::int32_t>& articles)
    {
        TPvLkNMPublishBlogToRec r;
        for (std::int32_t a : articles)
            r.Articles.append({a, 0, QStringLiteral("Entry %1").arg(a)});
        TPvJPublishTargetInfoRec t;
        t.TargetId = kBlog;
        t.TargetName = QStringLiteral("Blog 1");
        r.Targets.append(t);
        r.BlogListInfos.append({kBlog, QStringLiteral("Blog 1"), 0, pv::kDateTimeNotSet, {}});
        r.BrowseAfterPublish = 1;
        return r;
    }
    void publishNow(const TPvLkNMPublishBlogToRec& r)
    {
        TPvJQeTaskTaskInfoArray unused;
        hub->UIPublishPost(r, 0, unused);
    }
    QString errorOf(const TPvLkNMPublishBlogToRec& r)
    {
        try {
            publishNow(r);
        } catch (const pv::Exception& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }
    TPvLkPublishBlogCompleteRec publishAndWait(std::int32_t article)
    {
        const qsizetype before = published.size();
        publishNow(requestOf({article}));
        EXPECT_TRUE(pvtest::pumpUntil([&] { return published.size() > before; }));
        return published.value(before).first;
    }
    TPvLkPostTaskInfoRec postInfo(std::int32_t article)
    {
        TPvQjExecResultRec r;
        TPvLkPostTaskInfoRec info;
        dbTask->BlogPost()->GetPostTaskInfo(article, kBlog, r, info);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return info;
    }
    QStringList storedJobs()
    {
        return pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_SOURCE_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB "
                                                                   "order by PQZJNJ_ID"));
    }
    int listed() const { return hub->TaskMaintenance().TaskList()->rowCount(); }
    TPvJQeTaskCountsRec counts()
    {
        TPvJQeTaskCountsRec c;
        hub->TaskMaintenance().GetTaskCounts(c);
        return c;
    }

    QList<TPvJQeTaskTaskFields> added;
};

// The second entry of a request does not exist: the first entry's job, listed before the failure, is
// failed with the reason (stored, nothing left In Progress) and goes out when it is retried.
TEST_F(PublishFailure, AFailurePartWayFailsTheJobsNotSentAndTheyCanBeRetried)
{
    const QString error = errorOf(requestOf({10001, 99999}));
    EXPECT_TRUE(error.startsWith(QStringLiteral("PrepareBlogTaskInfo failed: ArticleId(99999)"))) << error.toStdString();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(counts().InProgress, 0);
    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(added[0].JobId, job, true));
    EXPECT_EQ(job.Status, PvBlogJob::Failed);
    ASSERT_NE(job.SpecializeData, nullptr);
    EXPECT_EQ(job.SpecializeData->BriefMessage, error);
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("100|10001|2")});
    const QStringList calls = blogHost.take();
    EXPECT_TRUE(calls.contains(QStringLiteral("state 10001 3"))) << calls.join(u',').toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("state 99999 3"))) << calls.join(u',').toStdString();

    hub->TaskMaintenance().OnStartTask(job);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published[0].second, 10001);
    EXPECT_EQ(published[0].first.Status.Kind, 0);
    EXPECT_EQ(published[0].first.ResultCode, 10);
    EXPECT_TRUE(pvtest::pumpUntil([&] { return listed() == 0; }));
    EXPECT_TRUE(storedJobs().isEmpty());
}

// A blog that takes the call and never answers keeps the first job running. Sharing the entry again
// is refused with a plain reason and leaves the running job alone; the request's other entry goes.
TEST_F(PublishFailure, SharingAnEntryWhileItsJobRunsIsRefusedAndTheOtherEntriesGo)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    setApiLink(kBlog, QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(silent.serverPort()));
    publishNow(requestOf({10001}));
    ASSERT_EQ(added.size(), 1);
    const TPvJQeTaskTaskFields running = added[0];
    TPvLkRunningPostTaskRec atService;
    ASSERT_TRUE(pvtest::pumpUntil([&] {
        hub->FindRunningPostTask(10001, kBlog, atService);
        return atService.Found;
    }));
    added.clear();

    EXPECT_EQ(errorOf(requestOf({10001, 10002})), QStringLiteral("\"Entry 10001\" is being published to Blog 1 now; it is not sent again."));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].SourceId, 10002);
    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(running.JobId, job, true));
    EXPECT_EQ(job.TaskId, running.TaskId);
    EXPECT_EQ(job.Status, PvBlogJob::InProgress);
    EXPECT_EQ(listed(), 2);
    TPvLkRunningPostTaskRec other;
    ASSERT_TRUE(pvtest::pumpUntil([&] {
        hub->FindRunningPostTask(10002, kBlog, other);
        return other.Found;
    }));
    EXPECT_EQ(other.TaskId, added[0].TaskId);
    hub->FindRunningPostTask(10001, kBlog, atService);
    EXPECT_EQ(atService.TaskId, running.TaskId);

    // Both end as cancelled: one completion each.
    for (std::int32_t id : {running.JobId, added[0].JobId}) {
        ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(id, job, true));
        hub->TaskMaintenance().OnCancelTask(job);
    }
    ASSERT_TRUE(pvtest::pumpUntil([&] { return published.size() >= 2; }));
    QList<std::int32_t> ended;
    for (const auto& p : published) {
        EXPECT_EQ(p.first.Status.Kind, 2);
        ended.append(p.second);
    }
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (QList<std::int32_t>{10001, 10002}));
}

// Killed after the blog's post id was stored and before the new-post job left the store: the job
// comes back pending and its resume edits the post. That edit ends the job; nothing is left to start.
TEST_F(PublishFailure, ANewPostJobWhosePostReachedTheBlogEndsWhenItIsResumed)
{
    const TPvLkPublishBlogCompleteRec first = publishAndWait(10003);
    ASSERT_EQ(first.Status.Kind, 0);
    const TPvLkPostTaskInfoRec post = postInfo(10003);
    ASSERT_FALSE(post.ServerPostId.isEmpty());
    ASSERT_TRUE(pvtest::pumpUntil([&] { return listed() == 0; }));

    TPvJQeTaskTaskInfoRec stale;
    stale.TaskType = PvBlogJob::NewPost;
    stale.ReferenceId = std::int32_t(post.PostRowId);
    stale.SourceId = 10003;
    stale.TargetId = kBlog;
    stale.TargetName = QStringLiteral("Blog 1");
    stale.Description = QStringLiteral("Entry 10003");
    stale.Status = PvBlogJob::InProgress;
    TPvJQeTaskPublishBlogPostDataInfo data;
    data.Publish = true;
    TPvQjExecResultRec r;
    ASSERT_GT(dbTask->DBInfo()->AddJob(stale, data.SaveToText(), r), 0) << r.Message.toStdString();

    restart();
    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByReference(PvBlogJob::NewPost, stale.ReferenceId, job));
    ASSERT_EQ(job.Status, 4);
    published.clear();
    hub->TaskMaintenance().ResumeTask(job.JobId);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published[0].first.Status.Kind, 0);
    EXPECT_EQ(published[0].first.ResultCode, 11) << "an edit of the post the blog has";
    EXPECT_TRUE(pvtest::pumpUntil([&] { return listed() == 0; }));
    EXPECT_TRUE(storedJobs().isEmpty());
    EXPECT_EQ(postInfo(10003).ServerPostId, post.ServerPostId);
    EXPECT_EQ(published.size(), 1);
}

// The moment a job is announced as done is the last one a kill could fall into before the list drops
// it: by then the store has let it go, for a post and for a deletion alike.
TEST_F(PublishFailure, AJobThatSucceededIsNoLongerStoredWhenItIsAnnounced)
{
    QList<QStringList> storedAtSuccess;
    const auto changed = observer->OnTaskChanged;
    observer->OnTaskChanged = [&, changed](const TPvJQeTaskTaskInfoRec& rec) {
        changed(rec);
        if (rec.Status == PvBlogJob::Succeeded)
            storedAtSuccess.append(storedJobs());
    };
    ASSERT_EQ(publishAndWait(10004).Status.Kind, 0);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return listed() == 0; }));
    hub->DeletePost(10004, kBlog);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return storedAtSuccess.size() == 2 && listed() == 0; }));
    EXPECT_EQ(storedAtSuccess, (QList<QStringList>{{}, {}}));
    EXPECT_TRUE(postInfo(10004).ServerPostId.isEmpty());
}

} // namespace
