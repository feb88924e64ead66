// The hub's other blog requests against the real blog library and peer: deleting the posts of several
// entries, importing with the amount choices and options, the blog lists of an account, a blog's
// template, web sign-in, ping discovery, finding and cancelling a running post, re-running failed
// delete and comment jobs, and what a publish job writes to its post row.
#include "BlogCompletionFixture.h"

#include "core/db/DbTestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"

#include "platform/Exception.h"
#include "platform/data/DataTable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QFileInfo>
#include <QTcpServer>

using namespace blogcompletion;

namespace {

// Adds the editor-closing request to the host calls the base class records, as text such as "close
// editor 10001". take() hands the recorded calls over, so a test can drop what earlier steps left
// and then look only at its own.
class EditorRecorderBlogHost : public RecorderBlogHost {
public:
    void CloseArticleEditor(std::int32_t articleId) override { add(QStringLiteral("close editor %1").arg(articleId)); }
};

// Fixture for the tests below. It puts its own recorder in place of the base fixture's blog host,
// collects the jobs the hub adds, and creates the entries 10001 to 10006. The helpers publish one
// entry to kBlog and read back what the database then holds for it.
class BlogRequestMore : public BlogCompletion {
protected:
    void SetUp() override
    {
        // The base must run first, since hub, observer and blogHost are used right after it. A
        // fatal assertion leaves only the function it stands in, so the failure has to be asked
        // for here before those objects are touched.
        BlogCompletion::SetUp();
        if (HasFatalFailure())
            return;
        // The new recorder takes over the data source of the base fixture's host, so the hub is
        // answered from the same data after the swap.
        editorHost.source = blogHost.source;
        hub->SetBlogHost(&editorHost);
        // Only the plain fields of the reported job are kept. A test that needs the job's
        // SpecializeData fetches the whole record later through GetTaskByJobId, with the JobId
        // noted here.
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) {
            TPvJQeTaskTaskFields f = r;
            added.append(f);
        };
        // The milliseconds in the title keep entries apart that use the same number in different
        // tests against the same peer.
        for (int a = 10001; a <= 10006; ++a)
            entry(a, QStringLiteral("Entry %1 %2").arg(a).arg(QDateTime::currentMSecsSinceEpoch()));
    }
    void TearDown() override
    {
        // editorHost belongs to this class and is destroyed before the base class's members, so
        // the hub is given the base's host back first. hub can be null here when the base SetUp
        // failed, because TearDown runs even then.
        if (hub)
            hub->SetBlogHost(&blogHost);
        BlogCompletion::TearDown();
    }
    // Builds the smallest publish request: one entry, one target, kBlog, with no schedule or
    // signature set. Tests that need a schedule, a signature or a ping-back blog change the
    // returned record before they pass it on.
    TPvLkNMPublishBlogToRec publishRequestOf(std::int32_t article)
    {
        TPvLkNMPublishBlogToRec r;
        r.Articles.append({article, 0, QStringLiteral("Entry %1").arg(article)});
        TPvJPublishTargetInfoRec t;
        t.TargetId = kBlog;
        r.Targets.append(t);
        r.BlogListInfos.append({kBlog, QStringLiteral("Blog 1"), 0, pv::kDateTimeNotSet, {}});
        r.BrowseAfterPublish = 1;
        return r;
    }
    // Sends the request to the hub. The array of jobs it fills is dropped, because the tests read
    // new jobs from the list the observer fills.
    void publishNow(const TPvLkNMPublishBlogToRec& r)
    {
        TPvJQeTaskTaskInfoArray unused;
        hub->UIPublishPost(r, 0, unused);
    }
    // Publishes the entry and waits until the blog has it.
    TPvLkPublishBlogCompleteRec publishAndWait(std::int32_t article)
    {
        // The old size is also the index of the coming result: with one result already there, the
        // wait ends at size 2 and value(1) is read. If the wait times out, value() gives a default
        // record instead of reading past the end.
        const qsizetype before = published.size();
        publishNow(publishRequestOf(article));
        EXPECT_TRUE(pvtest::pumpUntil([&] { return published.size() > before; }));
        const TPvLkPublishBlogCompleteRec done = published.value(before).first;
        EXPECT_EQ(done.Status.Kind, 0);
        return done;
    }
    // Reads the stored state of an entry's post on a blog. The tests take an empty ServerPostId to
    // mean that the row is not tied to a post on the blog, and PostRowId to be the id that jobs
    // carry as ReferenceId.
    TPvLkPostTaskInfoRec postInfo(std::int32_t article, std::int32_t blogList = kBlog)
    {
        TPvQjExecResultRec r;
        TPvLkPostTaskInfoRec info;
        dbTask->BlogPost()->GetPostTaskInfo(article, blogList, r, info);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return info;
    }
    // Reads columns of one post row straight from the database file instead of through the
    // library's own loading code. A row comes back as one string with its values joined by "|", in
    // the order the columns were asked for.
    QStringList postRow(std::int64_t id, const QString& columns)
    {
        return pvtest::queryRowsOfFile(file.path(),
                                       QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_ID = %2").arg(columns).arg(id));
    }

    // Must outlive the hub's use of it, which is why TearDown swaps it out again.
    EditorRecorderBlogHost editorHost;
    // Jobs in the order the hub reported them. Tests clear the list between steps, so that
    // added[0] is the first job of the step being checked.
    QList<TPvJQeTaskTaskFields> added;
};

// Three entries are passed in and three editors are closed, but only the two entries that have a
// post get a job.
TEST_F(BlogRequestMore, DeleteArticlePostsClosesTheEditorsAndDeletesEveryPostThroughItsJob)
{
    publishAndWait(10001);
    publishAndWait(10002);
    ASSERT_FALSE(postInfo(10001).ServerPostId.isEmpty());
    // Publishing has already added jobs and may have called the host, so both records are emptied
    // before the deletion is watched.
    added.clear();
    editorHost.take();

    // 10005 was never published: it gets no job
    hub->DeleteArticlePosts({{10001, QStringLiteral("First")}, {10002, QStringLiteral("Second")}, {10005, QStringLiteral("None")}});
    const QStringList calls = editorHost.take();
    for (int a : {10001, 10002, 10005})
        EXPECT_TRUE(calls.contains(QStringLiteral("close editor %1").arg(a))) << calls.join(u'|').toStdString();
    ASSERT_EQ(added.size(), 2);
    QMap<std::int32_t, QString> titles;
    // Jobs are matched by their entry, not by position, so the test does not depend on their
    // order. The expected description is the title passed to DeleteArticlePosts, "First" for
    // 10001, and not the entry's stored title.
    for (const TPvJQeTaskTaskFields& job : added) {
        EXPECT_EQ(job.TaskType, PvBlogJob::DeletePost);
        EXPECT_NE(job.TaskId, 0);
        EXPECT_EQ(job.TargetId, kBlog);
        EXPECT_EQ(job.ReferenceId, postInfo(job.SourceId).PostRowId);
        titles[job.SourceId] = job.Description;
    }
    EXPECT_EQ(titles.value(10001), QStringLiteral("First"));
    EXPECT_EQ(titles.value(10002), QStringLiteral("Second"));
    // The deletions run while events are pumped, so each job has to reach status 0 before the rows
    // can be expected to have lost their server id.
    for (const TPvJQeTaskTaskFields& job : added)
        ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(job.JobId) == 0; })) << job.SourceId;
    for (int a : {10001, 10002})
        EXPECT_TRUE(postInfo(a).ServerPostId.isEmpty()) << a;
}

// One row of the import table. A choice is 0 to skip, 1 for all items and 2 for the last ones, as
// many as number says.
struct ImportCase {
    const char* name;
    std::uint8_t postChoice, pageChoice, commentChoice;
    std::int32_t number;
    QList<std::uint8_t> kinds; // the sections the import ran, in order
    std::int32_t postTotal;    // -1: at least the posts published here
};

class ImportAmounts : public BlogRequestMore, public ::testing::WithParamInterface<ImportCase> {};

// "Skip" leaves a section out, "All" reads every item, "Only last:" the number given.
TEST_P(ImportAmounts, ChoicesDecideTheSectionsAndTheirCounts)
{
    const ImportCase& c = GetParam();
    // Two posts are needed to tell the choices apart: "All" has to count at least 2, while "last"
    // with number 1 has to count exactly 1.
    publishAndWait(10003);
    publishAndWait(10004);
    QList<TPvLkImportPostCompleteRec> done;
    hub->OnImportComplete = [&](const TPvLkImportPostCompleteRec& r) { done.append(r); };

    TPvLkNMImportBlogInputRec input;
    input.BlogLists = {{kBlog, kBlog}};
    input.PostChoice = c.postChoice;
    input.PageChoice = c.pageChoice;
    input.CommentChoice = c.commentChoice;
    // The same number goes to the three sections, though it matters only with choice 2. PostsOnly
    // passes 0 with "All" and still expects at least 2 posts, and Nothing passes 5 with "Skip" and
    // expects no section.
    input.PostNumber = input.PageNumber = input.CommentNumber = c.number;
    EXPECT_GT(hub->ImportPosts(input), 0);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !done.isEmpty(); }));
    QList<std::uint8_t> kinds;
    for (const TPvLkBlogImportPostCompleteRec& section : done[0].Results) {
        kinds.append(section.Kind);
        // Kind 0 is the posts section, the only one whose total is checked. With -1 the check is a
        // lower bound, so other posts on the peer do no harm.
        if (section.Kind == 0) {
            if (c.postTotal < 0)
                EXPECT_GE(section.Total, 2);
            else
                EXPECT_EQ(section.Total, c.postTotal);
        }
    }
    EXPECT_EQ(kinds, c.kinds);
    // The handler refers to the local list, so it is taken off before that list goes out of scope.
    hub->OnImportComplete = nullptr;
}

// The name of a row becomes the end of the test's name. In LastOnePostAndPages, choice 2 with
// number 1 gives a post total of 1 and the sections 0 and 1, with comments left out. The Nothing
// row shows that an import without sections still reports its completion.
INSTANTIATE_TEST_SUITE_P(Table, ImportAmounts,
                         ::testing::Values(ImportCase{"PostsOnly", 1, 0, 0, 0, {0}, -1},
                                           ImportCase{"LastOnePostAndPages", 2, 2, 0, 1, {0, 1}, 1},
                                           ImportCase{"Everything", 1, 1, 1, 0, {0, 1, 2}, -1},
                                           ImportCase{"Nothing", 0, 0, 0, 5, {}, 0}),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// The fourth option byte overwrites entries imported before; without it they are skipped.
TEST_F(BlogRequestMore, ImportOptionsReachTheLibrary)
{
    publishAndWait(10003);
    QList<TPvLkImportPostCompleteRec> done;
    hub->OnImportComplete = [&](const TPvLkImportPostCompleteRec& r) { done.append(r); };
    // Runs one import of the newest post and returns its first section. done is cleared before the
    // request, so the wait cannot end on the previous run's result, and value(0) yields a default
    // record if no section came back.
    auto run = [&](bool overwrite) {
        TPvLkNMImportBlogInputRec input;
        input.BlogLists = {{kBlog, kBlog}};
        input.PostChoice = 2;
        input.PostNumber = 1;
        input.PageChoice = input.CommentChoice = 0;
        input.Options[3] = overwrite ? 1 : 0;
        input.SixthOption = 0;
        done.clear();
        EXPECT_GT(hub->ImportPosts(input), 0);
        EXPECT_TRUE(pvtest::pumpUntil([&] { return !done.isEmpty(); }));
        return done.value(0).Results.value(0);
    };
    // the newest post is the one published here, stored already
    const TPvLkBlogImportPostCompleteRec kept = run(false);
    // The entry is already stored, so without overwriting the one post read is counted as skipped
    // and not as saved.
    EXPECT_EQ(kept.Saved, 0);
    EXPECT_EQ(kept.Skipped, 1);
    // Noted between the two runs, so that a higher count afterwards can only come from the
    // overwriting one.
    const int saves = articles->saves;
    const TPvLkBlogImportPostCompleteRec overwritten = run(true);
    EXPECT_EQ(overwritten.Saved, 1);
    EXPECT_GT(articles->saves, saves);
    hub->OnImportComplete = nullptr;
}

// The same request is sent twice and only the password differs. The refusal arrives through the
// same event as the lists, marked by Failed and with an error text.
TEST_F(BlogRequestMore, BlogListsOfAnAccountComeBackThroughTheHub)
{
    struct Case {
        const char* name;
        QString password;
        bool failed;
    };
    const Case cases[] = {{"signed in", peer->password(), false}, {"wrong password", QStringLiteral("wrong"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TPvJCommunityBlogListCompleteRec> done;
        hub->OnGetBlogListsComplete = [&](const TPvJCommunityBlogListCompleteRec& r) { done = r; };
        TPvLkGetBlogListsRec request;
        request.AccountId = 30001;
        request.HostId = PvBlogApi::WordPress;
        request.ApiUrl = peer->xmlrpc();
        request.UserName = peer->user();
        request.Password = c.password;
        // A positive id only says that the request was started. The wrong password gets one too,
        // and its failure is known only when the event comes.
        EXPECT_GT(hub->GetBlogLists(request), 0);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return done.has_value(); }));
        EXPECT_EQ(done->Failed, c.failed) << done->ErrorText.toStdString();
        if (c.failed)
            EXPECT_FALSE(done->ErrorText.isEmpty());
        else
            ASSERT_FALSE(done->Blogs.empty());
    }
    hub->OnGetBlogListsComplete = nullptr;
}

// The hub is given a folder and reports back the file it wrote, which has to exist below that
// folder.
TEST_F(BlogRequestMore, TemplateOfABlogIsFetchedIntoTheFolder)
{
    pvtest::TempFolder folder;
    std::optional<TPvLkQeTaskGetTemplateResultRec> done;
    hub->OnGetTemplateComplete = [&](const TPvLkQeTaskGetTemplateResultRec& r) { done = r; };
    EXPECT_GT(hub->GetBlogTemplate(kBlog, folder.path() + QLatin1Char('/')), 0);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return done.has_value(); }));
    // The error object is there only in some results, so it is tested before its message is read
    // for the failure output.
    ASSERT_EQ(done->Status.Kind, 0) << (done->Status.Error ? done->Status.Error->GetErrorInfo().DetailedMessage.toStdString() : "");
    EXPECT_EQ(done->BlogListId, kBlog);
    EXPECT_TRUE(QFileInfo::exists(done->TemplateFile)) << done->TemplateFile.toStdString();
    // Both paths are cleaned first, because a doubled separator would make the plain prefix
    // comparison fail.
    EXPECT_TRUE(QDir::cleanPath(done->TemplateFile).startsWith(QDir::cleanPath(folder.path())));
    hub->OnGetTemplateComplete = nullptr;
}

// A host without web sign-in refuses both steps; the answers reach the hub's events as failures.
TEST_F(BlogRequestMore, WebSignInOfAHostWithoutItFailsThroughTheHub)
{
    std::optional<TPvJQeTaskBlogAccountWebAuthCompleteInfoRec> prepared;
    std::optional<TPvJQeTaskBlogAccountGetTokenCompleteInfoRec> token;
    hub->OnWebAuthComplete = [&](const TPvJQeTaskBlogAccountWebAuthCompleteInfoRec& r) { prepared = r; };
    hub->OnGetTokenComplete = [&](const TPvJQeTaskBlogAccountGetTokenCompleteInfoRec& r) { token = r; };
    // Both steps return a positive id although the host refuses them. The refusal shows later, as
    // status kind 1 with an empty token.
    EXPECT_GT(hub->PrepareLogin(PvBlogApi::WordPress), 0);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return prepared.has_value(); }));
    EXPECT_EQ(prepared->Status.Kind, 1);
    EXPECT_TRUE(prepared->Token.isEmpty());
    EXPECT_GT(hub->Login(PvBlogApi::WordPress, QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("v")), 0);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return token.has_value(); }));
    EXPECT_EQ(token->Status.Kind, 1);
    EXPECT_TRUE(token->Token.isEmpty());
    // The refused sign-in must not have asked the host to open anything.
    EXPECT_TRUE(host.opened.isEmpty());
    hub->OnWebAuthComplete = nullptr;
    hub->OnGetTokenComplete = nullptr;
}

TEST_F(BlogRequestMore, PingDiscoveryFindsThePingAddressOfAPost)
{
    struct Case {
        const char* name;
        QString url;
        std::uint8_t kind;
        QString ping;
    };
    const QString permalink = publishAndWait(10001).Permalink;
    ASSERT_FALSE(permalink.isEmpty());
    // The first case needs a permalink that the peer really serves, hence the publish above, and
    // its ping address is the peer's own XML-RPC address. The second goes to port 1 of the local
    // machine, where no server is expected, and must end with kind 1 and an empty address.
    const Case cases[] = {{"a post of the blog", permalink, 0, peer->xmlrpc()},
                          {"nothing listening", QStringLiteral("http://127.0.0.1:1/"), 1, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TPvLkAutoDiscoverPingURLCompleteRec> done;
        hub->OnPingAutoDiscoveryComplete = [&](const TPvLkAutoDiscoverPingURLCompleteRec& r) { done = r; };
        const std::int32_t id = hub->GetPingAutoDiscovery(c.url);
        EXPECT_GT(id, 0);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return done.has_value(); }));
        EXPECT_EQ(done->TaskId, id) << "the result names its request";
        EXPECT_EQ(done->Kind, c.kind);
        EXPECT_EQ(done->PingUrl, c.ping);
    }
    hub->OnPingAutoDiscoveryComplete = nullptr;
}

// A blog that takes the call and never answers keeps the post running until the job is cancelled.
TEST_F(BlogRequestMore, ARunningPostIsFoundAndCancelledThroughTheJobList)
{
    // The server takes connections but nothing reads from them or replies, so the publish call
    // stays open. listen() picks a free port, which is why the blog's link is built from
    // serverPort() afterwards.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    setApiLink(kBlog, QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(silent.serverPort()));
    publishNow(publishRequestOf(10006));
    ASSERT_EQ(added.size(), 1);
    TPvLkRunningPostTaskRec running;
    // The post starts while events are pumped, so the lookup is repeated until it finds the task.
    ASSERT_TRUE(pvtest::pumpUntil([&] {
        hub->FindRunningPostTask(10006, kBlog, running);
        return running.Found;
    }));
    EXPECT_EQ(running.TaskId, added[0].TaskId);
    EXPECT_EQ(running.TaskType, std::int16_t(added[0].TaskType));

    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(added[0].JobId, job, true));
    // The job list passes a cancel on through this slot. It is checked first, so that an unset
    // slot fails here and not in the call below.
    ASSERT_TRUE(hub->TaskMaintenance().OnCancelTask);
    hub->TaskMaintenance().OnCancelTask(job);
    // A cancelled post reports through the same completion event as a finished one. Status kind 2
    // sets it apart from success, which is 0.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published[0].first.Status.Kind, 2) << "ended as cancelled";
    TPvLkRunningPostTaskRec after;
    hub->FindRunningPostTask(10006, kBlog, after);
    EXPECT_FALSE(after.Found);
    // nothing went to the blog: the row still has no server id
    EXPECT_TRUE(postInfo(10006).ServerPostId.isEmpty());
}

// The post is published while the blog is reachable, and the link is broken only for the deletion.
// The first attempt therefore fails with a real post still on the blog for the retry to delete.
TEST_F(BlogRequestMore, RetryOfAFailedDeleteJobDeletesThePost)
{
    publishAndWait(10005);
    added.clear();
    setApiLink(kBlog, QStringLiteral("http://127.0.0.1:1/xmlrpc.php"));
    hub->DeletePost(10005, kBlog);
    ASSERT_EQ(added.size(), 1);
    const std::int32_t jobId = added[0].JobId;
    ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(jobId) == PvBlogJob::Failed; }));
    // A failed deletion has to keep the server id, since the retry still needs to know which post
    // to delete.
    ASSERT_FALSE(postInfo(10005).ServerPostId.isEmpty());

    // The link has to be mended before the job is started again, or the retry would fail like the
    // first attempt.
    setApiLink(kBlog, peer->xmlrpc());
    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(jobId, job, true));
    hub->TaskMaintenance().OnStartTask(job);
    // A failed job stays in the list, so an empty list means that the retry succeeded.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return hub->TaskMaintenance().TaskList()->rowCount() == 0; }));
    EXPECT_TRUE(postInfo(10005).ServerPostId.isEmpty());
}

// One row of the retry table: the call to make, the job type it must add, and the state the host
// must be told for the comment.
struct CommentRetryCase {
    const char* name;
    int kind; // 0: DeleteComment, else EditCommentStatus's kind
    std::uint16_t type;
    int state;
};

class CommentRetries : public BlogRequestMore, public ::testing::WithParamInterface<CommentRetryCase> {};

// A failed comment job runs again under a new service task id; the list keeps one job for it and the
// comment view is told its state again.
TEST_P(CommentRetries, ACommentJobRunsAgainUnderANewTaskId)
{
    const CommentRetryCase& c = GetParam();
    // With nothing to connect to, the first run is certain to fail and the job stays in the list
    // to be started again.
    setApiLink(kBlog, QStringLiteral("http://127.0.0.1:1/xmlrpc.php"));
    const QString text = QStringLiteral("A comment");
    const std::int32_t first = c.kind == 0 ? hub->DeleteComment(7, 0, kBlog, text, QStringLiteral("991"))
                                           : hub->EditCommentStatus(7, 0, std::uint8_t(c.kind), kBlog, text, QStringLiteral("991"));
    ASSERT_EQ(added.size(), 1);
    ASSERT_EQ(added[0].TaskType, c.type);
    const std::int32_t jobId = added[0].JobId;
    ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(jobId) == PvBlogJob::Failed; }));
    // Drops the state recorded by the first run, so that the match below can only come from the
    // restart.
    editorHost.take();

    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(jobId, job, true));
    hub->TaskMaintenance().OnStartTask(job);
    // Looked for without pumping events: the host has to be told within the OnStartTask call
    // itself.
    EXPECT_TRUE(editorHost.take().contains(QStringLiteral("comment 7 state %1").arg(c.state)));
    EXPECT_EQ(hub->TaskMaintenance().TaskList()->rowCount(), 1);
    TPvJQeTaskTaskInfoRec again;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(jobId, again, true));
    // The job keeps its JobId, by which it is found again, while the service task behind it is a
    // new one.
    EXPECT_NE(again.TaskId, first);
    EXPECT_NE(again.TaskId, 0);
    // The restarted job must still carry the comment's data, as the server's comment id is what
    // names the comment on the blog.
    const auto* data = dynamic_cast<const TPvJQeTaskBlogPostCommentDataInfo*>(again.SpecializeData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->ServerCommentId, QStringLiteral("991"));
    // the service reports the new task: the job ends again (the blog is still unreachable)
    ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(jobId) == PvBlogJob::Failed; }));
}

// Approve and Spam go through EditCommentStatus with kinds 1 and 3, while kind 0 selects
// DeleteComment. Approve, for example, must add a job of type 106 and report state 62.
INSTANTIATE_TEST_SUITE_P(Table, CommentRetries,
                         ::testing::Values(CommentRetryCase{"Approve", 1, 106, 62}, CommentRetryCase{"Spam", 3, 108, 52},
                                           CommentRetryCase{"Delete", 0, 110, 92}),
                         [](const ::testing::TestParamInfo<CommentRetryCase>& info) { return std::string(info.param.name); });

// What a publish job writes to its post row: a new row carries the action, signature and ping-back
// mark; publishing again marks the stored row as an edit.
TEST_F(BlogRequestMore, APublishJobWritesItsActionSignatureAndPingMarkToThePostRow)
{
    TPvLkNMPublishBlogToRec request = publishRequestOf(10004);
    request.Signature.Id = 3;
    request.Signature.Size = 2;
    request.DefaultPingbackBlogList = kBlog;
    request.Targets[0].ScheduleTime = pv::Now() + 1.0; // scheduled: the row is written, nothing is sent
    publishNow(request);
    ASSERT_EQ(added.size(), 1);
    // The job's ReferenceId is the id of the post row it wrote, which gives the key for reading
    // that row back.
    const std::int32_t row = added[0].ReferenceId;
    // The values follow the column order: status 110, signature 3 of size 2, then Y for the ping
    // mark because the ping-back blog is the target itself, and Y for the wish to publish.
    EXPECT_EQ(postRow(row, QStringLiteral("PQZJPP_POST_STATUS, PQZJPP_SIGNATURE_ID, PQZJPP_SIGNATURE_SIZE, PQZJPP_USE_FOR_PING, "
                                          "PQZJPP_WANT_PUBLISH, PQZJPP_POST_DATE")),
              QStringList{QStringLiteral("110|3|2|Y|Y|1899-12-30")});

    // the same entry published now: the row is reused; once it is on the blog, the next is an edit
    hub->TaskMaintenance().DeleteTask(added[0].JobId, true);
    added.clear();
    request.Targets[0].ScheduleTime = pv::kDateTimeNotSet;
    // Reset so that the signature id read at the end has to be 0 and cannot be the 3 of the
    // scheduled job.
    request.Signature = {};
    publishNow(request);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    ASSERT_EQ(published[0].first.Status.Kind, 0);
    ASSERT_EQ(added.size(), 1);
    // The same row id shows that the second publish took over the row of the scheduled one and did
    // not add another.
    EXPECT_EQ(added[0].ReferenceId, row);
    added.clear();
    // The request is unchanged. The job becomes an edit because the row now belongs to a post that
    // is on the blog.
    publishNow(request);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].TaskType, PvBlogJob::EditPost);
    // section() cuts off the status and compares the rest, so "110|0" would be read as "0". The
    // status itself is left out of the check.
    EXPECT_EQ(postRow(row, QStringLiteral("PQZJPP_POST_STATUS, PQZJPP_SIGNATURE_ID")).value(0).section(u'|', 1), QStringLiteral("0"));
    ASSERT_TRUE(pvtest::pumpUntil([&] { return published.size() > 1; }));
    // An edit ends with result code 11, where a first publish ends with 10.
    EXPECT_EQ(published[1].first.ResultCode, 11);
}

// A post whose answer was lost stays in the publishing state with its attempt's time; publishing it
// again marks the row without touching that time, so the blog's post is found, not made twice.
TEST_F(BlogRequestMore, APostWhoseAnswerWasLostIsFoundNotMadeTwice)
{
    // The completion's Text identifies the post on the blog. It is kept to compare with the second
    // publish, which has to return the same one.
    const TPvLkPublishBlogCompleteRec first = publishAndWait(10002);
    ASSERT_FALSE(first.Text.isEmpty());
    const std::int64_t row = postInfo(10002).PostRowId;
    // as the blog service leaves a row whose answer never came: no server id, publishing state
    pvtest::execOn(file.path(), QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_ID = null, PQZJPP_POST_ID_HASH = null, "
                                               "PQZJPP_POST_STATUS = 110 where PQZJPP_ID = ?"),
                   {QVariant::fromValue<qlonglong>(row)});
    added.clear();
    published.clear();
    publishNow(publishRequestOf(10002));
    ASSERT_EQ(added.size(), 1);
    // Without a server id the hub can only plan a new post. That the blog does not get a second
    // one is shown by the equal Text below.
    EXPECT_EQ(added[0].TaskType, PvBlogJob::NewPost);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !published.isEmpty(); }));
    EXPECT_EQ(published[0].first.Status.Kind, 0);
    EXPECT_EQ(published[0].first.Text, first.Text) << "the blog's post was found again";
}

// A status job (type 300) started again from the job list goes to the microblog library with its
// note's text and ends when the peer took it.
class StatusJobRetry : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The peer's settings are in place before the
    // hub's libraries are loaded.
    static void SetUpTestSuite()
    {
        pvtest::useMicroBlogPeerSettings();
        pvtest::loadTaskHubLibraries();
    }
    // Answers the hub's account questions from the test database. db has to be set before the hub
    // asks, because GetAccount uses it unchecked, and only the return value tells the hub whether
    // the account was found.
    class AccountHost : public IPvJQeTaskMicroBlogHost {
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

    // Members are destroyed in reverse order, so the host and the database objects go before the
    // temporary file they work on.
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    AccountHost host;
};

TEST_F(StatusJobRetry, AScheduledStatusStartedFromTheListIsPosted)
{
    constexpr std::int32_t kAccount = 43;
    // The peer is shared by the whole process, so requests logged by earlier tests are dropped
    // before the log is searched below.
    pvtest::MicroBlogPeer::instance().reset();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    pvtest::execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                                  "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Mine', 'me', 'Me', 'pw', 2, 'x', 'http://h/me', 3)"),
                   {kAccount});
    // The reply has to be registered before the status is sent. Its user id, u1, is the one stored
    // in the account row above.
    pvtest::MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>r1</id><text>posted</text><user><id>u1</id>"
                                                   "<screen_name>me</screen_name><name>Me</name><followers_count>3</followers_count>"
                                                   "</user></status>"),
                                    QJsonObject{{"status", 200}});
    host.db = db;
    // Declared after the fixture's members, so the hub is destroyed before the host and database
    // it was given.
    TdmQeTaskManager hub;
    hub.SetMicroBlogHost(&host);
    hub.SetDatabaseToken(token, QString());
    hub.LoadJobs(db);
    // An empty presenter keeps alerts from being shown during the test.
    hub.DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec&) {});

    TPvLkQeTaskPublisMicroBlogStatusRec later;
    later.Note.Content = QStringLiteral("status started again");
    TPvQjExecResultRec r;
    // The note is stored first, because the job refers to it by its id. Its text is also the one
    // searched for in the peer's log.
    later.Note.Id = db->Note()->AddNote(later.Note, r);
    ASSERT_GT(later.Note.Id, 0) << r.Message.toStdString();
    later.AccountId = kAccount;
    later.StatusText = later.Note.Content;
    // A time ahead keeps the job waiting in the list with status 5, so that the start below is
    // what sends it.
    later.ScheduleTime = pv::Now() + 1.0;
    QList<std::int32_t> added;
    // The observer is needed only while the job is added. Its handler refers to the local list,
    // and it is freed through the same object that created it.
    TPvJQeTaskStatusUpdateObserver* observer = hub.TaskMaintenance().CreateStatusObserver();
    observer->OnTaskAdded = [&](const TPvJQeTaskTaskInfoRec& rec) { added.append(rec.JobId); };
    hub.PublishMicroBlogStatuses({later}, 0, 0, 0);
    hub.TaskMaintenance().FreeStatusObserver(observer);
    ASSERT_EQ(added.size(), 1);
    const std::int32_t jobId = added[0];
    TPvJQeTaskTaskInfoRec job;
    ASSERT_TRUE(hub.TaskMaintenance().GetTaskByJobId(jobId, job, true));
    ASSERT_EQ(job.TaskType, 300);
    ASSERT_EQ(job.Status, 5);

    // Starts the job at once, although its scheduled time has not come.
    hub.TaskMaintenance().OnStartTask(job);
    ASSERT_TRUE(pvtest::pumpUntil([&] {
        // The job is over when the list no longer has it, so the wait ends on a failed lookup and
        // not on a status.
        TPvJQeTaskTaskInfoRec rec;
        return !hub.TaskMaintenance().GetTaskByJobId(jobId, rec, true);
    }));
    bool posted = false;
    // Each logged request to the update path is searched as JSON text, so the test does not depend
    // on which field holds the status.
    for (const QJsonValue& v : pvtest::MicroBlogPeer::instance().log()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("path")).toString().contains(QStringLiteral("/statuses/update")))
            posted = posted || QJsonDocument(o).toJson().contains("status started again");
    }
    EXPECT_TRUE(posted);
}

} // namespace
