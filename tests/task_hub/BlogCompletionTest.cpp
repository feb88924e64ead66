// Blog jobs end through the bound hub: the real blog service library publishes to the blog peer, pings
// the ping services and deletes posts; the hub moves the jobs of the job list, the entries' states and
// the stored posts, raises the alerts, tells the forms and opens the post.
#include "BlogCompletionFixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <condition_variable>

using namespace blogcompletion;

namespace {

// The calls the ping services received so far, one "path method" line each.
QStringList pingCalls(pvtest::PythonPeer& services, qsizetype count)
{
    // Each read empties the peer's output, so a call is seen once and a second use returns just
    // what came later. The count is checked between reads, so a read with several lines can return
    // more than asked for. After 200 tries whatever was found is returned, and a missing call
    // shows up as a failed comparison at the caller instead of an endless wait.
    QStringList seen;
    for (int attempt = 0; attempt < 200 && seen.size() < count; ++attempt)
        for (const QByteArray& line : services.readAllStdout().split('\n'))
            if (!line.trimmed().isEmpty()) {
                // A line that is not a JSON object is not skipped: it parses to an empty object
                // and adds a lone space to the list, which still counts towards the wanted number.
                const QJsonObject call = QJsonDocument::fromJson(line).object();
                seen.append(call.value(QStringLiteral("path")).toString() + QLatin1Char(' ') + call.value(QStringLiteral("method")).toString());
            }
    return seen;
}

// The publish and the pings are two stages of one job. The publish completion comes back first
// with the pings still pending, and the job leaves the list only after the ping stage, so the test
// waits twice: inside publishEntry and then on jobStatus.
TEST_F(BlogCompletion, APublishedPostIsPingedAndEveryoneIsToldOnTheMainThread)
{
    // Throws away what the ping services wrote earlier, because pingCalls counts whatever it
    // reads.
    pingServices->readAllStdout();
    // the shown ping services when the job is added: its ping sub-jobs
    pingList = {{1, QStringLiteral("Service 1"), {}, {}}, {2, QStringLiteral("Service 2"), {}, {}}};
    host.options.insert(QStringLiteral("Blog/BrowseAfterPublish"), 1);
    entry(10001, QStringLiteral("Pinged"));
    // The task id 701 is given both to the job and to the publish below; the completion carries it
    // back, and the hub finds the job by it. The returned job id is a different number and is what
    // jobStatus takes.
    const std::int32_t job = addJob(100, 10001, 701);
    // Adding the job may raise events of its own; the moves compared below must start with the
    // publish.
    jobEvents.clear();
    // the library starts with every service; the job's ping list narrows it to 1 and 2
    const TPvLkPingServerArray servers = {{1, QStringLiteral("Service 1"), pingServices->baseUrl() + QStringLiteral("/ok")},
                                          {2, QStringLiteral("Service 2"), QString()},
                                          {3, QStringLiteral("Service 3"), pingServices->baseUrl() + QStringLiteral("/plain")}};
    const TPvLkPublishBlogCompleteRec done = publishEntry(10001, 701, kBlog, servers);

    EXPECT_EQ(done.Status.Kind, 0);
    EXPECT_EQ(done.ResultCode, 10);
    EXPECT_EQ(done.ArticleId, 10001);
    EXPECT_EQ(done.BlogListId, kBlog);
    EXPECT_TRUE(done.PingPending);
    ASSERT_TRUE(done.Permalink.startsWith(QStringLiteral("http://127.0.0.1:"))) << done.Permalink.toStdString();
    EXPECT_FALSE(done.Text.isEmpty());
    EXPECT_EQ(published.last().second, 10001);
    // the post's pings end the job: each service's sub-job, then the job leaves the list
    ASSERT_TRUE(pvtest::pumpUntil([&] { return jobStatus(job) == 0; }));
    // One call is expected from three servers: service 2 has no address to call, and service 3 is
    // not in the job's ping list, so its /plain path must not turn up.
    EXPECT_EQ(pingCalls(*pingServices, 1), QStringList{QStringLiteral("/ok weblogUpdates.extendedPing")});

    // Events of type 0 are left out. The target is kept for type 200 alone, where it tells the
    // services apart: type 200, status 3, target 1 gives "200/3/1", while a type 100 event ends in
    // 0.
    QStringList moves;
    for (const JobEvent& e : jobEvents)
        if (e.type != 0)
            moves.append(QStringLiteral("%1/%2/%3").arg(e.type).arg(int(e.status)).arg(e.type == 200 ? e.target : 0));
    // in progress, pinging, service 1 done, service 2 failed (no address), ping completed; then it left
    EXPECT_EQ(moves.join(QLatin1Char(' ')).toStdString(), "100/1/0 100/8/0 200/3/1 200/2/2 100/9/0");
    // The lists are compared whole, so the order, the repeated state and the absence of further
    // calls are all checked.
    EXPECT_EQ(blogHost.take(), (QStringList{QStringLiteral("state 10001 2"), QStringLiteral("blog categories"), QStringLiteral("state 10001 2")}));

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].Kind, 0);
    EXPECT_TRUE(alerts[0].Status.Succeeded);
    EXPECT_EQ(alerts[0].BlogInfo.ArticleId, 10001);
    EXPECT_EQ(alerts[0].BlogInfo.EntryTitle, QStringLiteral("Entry 10001"));
    EXPECT_EQ(alerts[0].BlogInfo.BlogName, QStringLiteral("Blog 1"));
    EXPECT_EQ(alerts[0].BlogInfo.Link, done.Permalink);
    EXPECT_EQ(host.posted, QList<int>{MAIN_BLOG_POSTS_CHANGED});
    // browse setting 2 follows the option, which is on
    EXPECT_EQ(host.opened, QStringList{done.Permalink});
    EXPECT_EQ(state(10001, kBlog).PostStatus, 10);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BlogCompletion, AFailedPublishKeepsTheJobWithItsErrorAndTheStoredFields)
{
    // The option is on so that the empty list of opened pages at the end is due to the missing
    // permalink and not to the setting.
    host.options.insert(QStringLiteral("Blog/BrowseAfterPublish"), 1);
    entry(10002, QStringLiteral("Refused"));
    // Written straight into the table, so the slug in the completion can only have come from the
    // stored entry and not from the blog.
    exec(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_SLUG = 'kept-slug' where PQZJAR_ID = 10002"));
    const std::int32_t job = addJob(100, 10002, 702, 0, kWrongPassword);
    const TPvLkPublishBlogCompleteRec done = publishEntry(10002, 702, kWrongPassword);

    EXPECT_EQ(done.Status.Kind, 1);
    EXPECT_EQ(done.ResultCode, 160);
    // Must stop the test when it fails, since the next line reads through this pointer.
    ASSERT_TRUE(done.Status.Error);
    EXPECT_EQ(done.Status.Error->GetErrorInfo().ErrorType, PvBlogError::LoginRefused);
    // the editor takes these fields: a failure leaves the entry's own
    EXPECT_EQ(done.Slug, QStringLiteral("kept-slug"));
    // A failed job stays in the list under its status, whereas a finished one reads 0 because it
    // is gone.
    EXPECT_EQ(jobStatus(job), PvBlogJob::Failed);
    TPvJQeTaskTaskInfoRec listed;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(job, listed));
    ASSERT_NE(listed.SpecializeData, nullptr);
    EXPECT_EQ(listed.SpecializeData->ErrorType, PvBlogError::LoginRefused);
    EXPECT_EQ(listed.SpecializeData->BriefMessage,
              QStringLiteral("The username or password entered is invalid. Please enter a correct username and pasword."));
    // the job is stored with it: a new session lists it failed
    TPvQjExecResultRec r;
    // The jobs are read back from the database and not from the hub's list. The id, the status and
    // the error text have to match on the same stored job; a match spread over two jobs does not
    // count.
    bool storedFailed = false;
    for (const TPvQjDBStoredJobRec& stored : dbTask->DBInfo()->LoadJobs(r))
        storedFailed |= stored.Job.JobId == job && stored.Job.Status == PvBlogJob::Failed
                        && stored.AdditionalInfo.contains(QStringLiteral("ErrorType=109"));
    EXPECT_TRUE(storedFailed);

    // The refused post reports state 3 where the published one reported 2, and reports it once, as
    // no ping stage follows.
    EXPECT_EQ(blogHost.take(), (QStringList{QStringLiteral("state 10002 3"), QStringLiteral("blog categories")}));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_FALSE(alerts[0].Status.Succeeded);
    EXPECT_EQ(alerts[0].Status.ErrorInfo.ErrorType, PvBlogError::LoginRefused);
    // no permalink: nothing opens
    EXPECT_TRUE(host.opened.isEmpty());
}

TEST_F(BlogCompletion, ACompletionWithoutTaskIdIsReportedAndChangesNothing)
{
    entry(10003, QStringLiteral("No id"));
    // The job carries task id 703 while the request below carries 0, so nothing in the reports can
    // lead the hub to this job.
    const std::int32_t job = addJob(100, 10003, 703);
    TPvLkPublishPostRec request = publishRequest(10003, kBlog, 0, false);
    ASSERT_GT(blogManager()->PublishPost(request), 0);
    // the start and the end are both reported; neither reaches the job or the forms
    ASSERT_TRUE(pvtest::pumpUntil([&] {
        // The list is read under its lock because the run may still be adding to it. The guard
        // ends with each check, so a report can get in between two checks, and the same mutex can
        // be taken again after the wait.
        std::lock_guard<std::mutex> g(errorLock);
        return errors.size() >= 2;
    }));
    std::lock_guard<std::mutex> g(errorLock);
    EXPECT_TRUE(errors.contains(QStringLiteral("Called from: OnPublishPostComplete\r\nError Details: TaskID: 0; TaskType: 100")))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("DoPublishPostStart TaskId cannot be 0. ")));
    // 4 is how a job reads that no report has reached; a publish that had been matched would first
    // have moved it to 1.
    EXPECT_EQ(jobStatus(job), 4);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(BlogCompletion, ADeletedPostIsUnpublishedHereAndItsJobEnds)
{
    entry(10004, QStringLiteral("Gone soon"));
    addJob(100, 10004, 704);
    // The post has to be on the blog first: the delete needs something to remove there, and the
    // stored state needs a server id to lose.
    const TPvLkPublishBlogCompleteRec done = publishEntry(10004, 704);
    ASSERT_EQ(done.Status.Kind, 0);
    const TPvLkBlogPostStateRec before = state(10004, kBlog);
    // Without this check the empty server id after the delete would prove nothing.
    ASSERT_FALSE(before.ServerPostId.isEmpty());
    // The publish left an alert, a posted message and view calls behind; they are cleared so that
    // the checks below see only what the delete causes.
    alerts.clear();
    host.posted.clear();
    blogHost.take();

    const std::int32_t job = addJob(102, 10004, 705);
    TPvLkDeletePostRec request;
    // The post is named by entry, blog and the id of its stored state row. 705 and 102 repeat the
    // task id and the job type given to addJob, which ties the completion to that job.
    request.Posts.append({10004, kBlog, std::int32_t(before.Id), 0, 705, 102});
    ASSERT_GT(blogManager()->DeletePost(request), 0);
    // The checks run as soon as the alert is there, so the hub has to have ended the job and
    // updated the stored state by the end of the same handling.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !alerts.isEmpty(); }));

    EXPECT_EQ(jobStatus(job), 0);
    const TPvLkBlogPostStateRec after = state(10004, kBlog);
    EXPECT_TRUE(after.ServerPostId.isEmpty());
    // A published post has status 10 here; after the delete the state row can still be read, but
    // with -1 and no server id.
    EXPECT_EQ(after.PostStatus, -1);
    EXPECT_EQ(alerts[0].Kind, 2);
    EXPECT_TRUE(alerts[0].Status.Succeeded);
    EXPECT_TRUE(alerts[0].BlogInfo.Link.isEmpty());
    // Only the copy on the blog is gone, so the alert can still name the entry although it has no
    // link any more.
    EXPECT_EQ(alerts[0].BlogInfo.EntryTitle, QStringLiteral("Entry 10004"));
    EXPECT_EQ(host.posted, QList<int>{MAIN_BLOG_POSTS_CHANGED});
    EXPECT_TRUE(blogHost.take().contains(QStringLiteral("statistic 1")));

    // a post kind the hub does not know is reported; nothing else changes
    const std::int32_t other = addJob(102, 10005, 706);
    TPvLkDeletePostCompleteRec odd;
    odd.TaskAction.TaskID = 706;
    odd.ArticleId = 10005;
    odd.BlogListId = kBlog;
    odd.PostKind = 7;
    alerts.clear();
    // The record goes by address and lives on this stack, so the hub has to be done with it when
    // Send returns. The checks follow without pumping events for the same reason.
    hub->Window().Send(HUB_ARTICLE_DELETE, 1, reinterpret_cast<qintptr>(&odd));
    EXPECT_EQ(jobStatus(other), 4);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(errors.contains(QStringLiteral("Called from: DoDeletePostComplete\r\nError Details: Unknown Post Type found: 7")));
}

TEST_F(BlogCompletion, AnImportReachesTheFormsAndReloadsTheTrees)
{
    // The import needs a post of this entry on the blog, so one is published first and the view
    // calls it made are dropped.
    entry(10006, QStringLiteral("To import"));
    addJob(100, 10006, 707);
    ASSERT_EQ(publishEntry(10006, 707).Status.Kind, 0);
    blogHost.take();

    // All the callbacks write into this one list, which keeps their order across the different
    // kinds of report. A start raised on another thread gets a different text, so the comparison
    // with "start" fails.
    QStringList seen;
    const auto mainThread = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
    hub->OnImportStart = [&] { seen.append(mainThread() ? QStringLiteral("start") : QStringLiteral("start off main")); };
    hub->OnImportBlogBegin = [&](std::int32_t) { seen.append(QStringLiteral("blog")); };
    hub->OnImportSectionBegin = [&](std::int32_t blogList, std::uint8_t kind) { seen.append(QStringLiteral("section %1 %2").arg(blogList).arg(kind)); };
    hub->OnImportItemDone = [&] {
        // The number of items depends on what the blog holds, so just the first one is noted.
        if (!seen.contains(QStringLiteral("item")))
            seen.append(QStringLiteral("item"));
    };
    QList<TPvLkImportPostCompleteRec> completed;
    hub->OnImportComplete = [&](const TPvLkImportPostCompleteRec& r) { completed.append(r); };
    QList<std::int32_t> failedLists;
    hub->OnBlogListBackupFailed = [&](const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& r) {
        EXPECT_EQ(r.Status.Kind, 1);
        failedLists.append(r.BlogListId);
    };

    TPvLkImportPostRec request;
    // The second list is refused. It has to be reported on its own through OnBlogListBackupFailed,
    // while the import as a whole still completes.
    request.BlogLists = {{kBlog, 0}, {kWrongPassword, 0}};
    request.PostCount = 1;
    request.PageCount = -1;
    request.CommentCount = 0;
    request.Options[3] = 1; // the published post comes back over its entry
    ASSERT_GT(blogManager()->ImportPost(request), 0);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !completed.isEmpty(); }));

    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QStringLiteral("start"));
    EXPECT_TRUE(seen.contains(QStringLiteral("blog")));
    EXPECT_TRUE(seen.contains(QStringLiteral("section 1 0")));
    EXPECT_TRUE(seen.contains(QStringLiteral("item"))) << seen.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(failedLists, QList<std::int32_t>{kWrongPassword});
    const QStringList calls = blogHost.take();
    // the stored post reached the views, then the trees were reloaded and the comments counted
    EXPECT_TRUE(std::any_of(calls.cbegin(), calls.cend(), [](const QString& c) { return c.startsWith(QStringLiteral("post ")); }))
        << calls.join(QLatin1Char(',')).toStdString();
    const qsizetype tags = calls.indexOf(QStringLiteral("tags"));
    // Stops here when there is no reload at all. The next check takes three calls from this
    // position, so the reloads must come in this order with nothing in between.
    ASSERT_GE(tags, 0);
    EXPECT_EQ(calls.mid(tags, 3), (QStringList{QStringLiteral("tags"), QStringLiteral("blog categories"), QStringLiteral("entry categories")}));
    EXPECT_TRUE(calls.contains(QStringLiteral("statistic 1")));
}

// One XML-RPC call to the peer through python's client: the blog's side of the test.
QJsonValue blogCall(const pvtest::BlogPeer& peer, const QString& method, const QJsonArray& args)
{
    QProcess p;
    p.start(pvtest::systemPython(), {pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_peer_query.py"), peer.xmlrpc(), method,
                                     QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    // Blocks this thread until the client ends, for at most a minute, and does not run the main
    // event loop meanwhile.
    p.waitForFinished(60000);
    // The JSON parser takes only an object or an array at the top level, and a reply can be a bare
    // number: 12 becomes [12] and is taken out again. No output gives [] and unreadable output
    // gives an empty document; both return a null value, which the callers' isDouble checks catch.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + p.readAllStandardOutput() + "]");
    return doc.array().isEmpty() ? QJsonValue() : doc.array().at(0);
}

TEST_F(BlogCompletion, NewCommentsOfAPlannedSynchronisationAreAlertedAndCounted)
{
    entry(10008, QStringLiteral("Commented"));
    addJob(100, 10008, 709);
    const TPvLkPublishBlogCompleteRec done = publishEntry(10008, 709);
    ASSERT_EQ(done.Status.Kind, 0);
    // For a successful publish the completion's text is the post's id on the blog, which the
    // comment calls need as a number.
    const QString postId = done.Text;
    const QString user = peer->user();
    const QString password = peer->password();
    // one comment stays approved, one waits for approval
    const QJsonValue first = blogCall(*peer, QStringLiteral("wp.newComment"),
                                      {1, user, password, postId.toInt(), QJsonObject{{QStringLiteral("content"), QStringLiteral("Approved words")}}});
    const QJsonValue second = blogCall(*peer, QStringLiteral("wp.newComment"),
                                       {1, user, password, postId.toInt(), QJsonObject{{QStringLiteral("content"), QStringLiteral("Held words")}}});
    // A new comment is answered with its id as a number; anything else means it was not created,
    // and the reply is printed.
    ASSERT_TRUE(first.isDouble() && second.isDouble()) << QJsonDocument(QJsonArray{first, second}).toJson().toStdString();
    blogCall(*peer, QStringLiteral("wp.editComment"), {1, user, password, second.toInt(), QJsonObject{{QStringLiteral("status"), QStringLiteral("hold")}}});

    // the synchronisation point lies before both; the planned run reports what came after it
    TPvQjExecResultRec r;
    // The early date makes every comment on the blog count as new. It has to be stored before the
    // planned run starts.
    dbTask->BlogService()->SetCommentSync(kBlog, QStringLiteral("2000-01-01T00:00:00Z"), r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Leftovers of the publish would upset the exact counts of alerts and view calls below.
    alerts.clear();
    blogHost.take();
    QList<std::pair<std::int32_t, std::int32_t>> syncs;
    hub->OnCommentSyncComplete = [&](std::int32_t article, std::int32_t count) { syncs.append({article, count}); };
    blogManager()->SetOptions(PvBlogOption::AutoSyncComments);
    TPvLkPlanningTaskInfoRec tasks;
    // The third field is the blog list added to 30000, so blog list 1 gives 30001.
    tasks.Tasks.append({0, 30, 30000 + kBlog, 0, 0, {}, {}});
    blogManager()->AddPlanningTask(tasks);
    blogManager()->SetPlanningActive(true, 1);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !syncs.isEmpty(); }));
    // Planning is stopped after the first report, so that a further run does not add alerts to the
    // ones counted below.
    blogManager()->SetPlanningActive(false, 1);

    // the blog's own sample comment (on a post not stored here) comes along with the two
    EXPECT_EQ(syncs[0].first, 0);
    EXPECT_GE(syncs[0].second, 2);
    const QStringList calls = blogHost.take();
    ASSERT_EQ(calls.size(), 2);
    // The first figure counts the approved comments and the second the held ones. With three
    // comments in all the text is "comments 1: 2 1 0 0".
    EXPECT_EQ(calls[0], QStringLiteral("comments 1: %1 1 0 0").arg(syncs[0].second - 1));
    EXPECT_EQ(calls[1], QStringLiteral("comment view 1"));
    // One alert is raised for each comment, not one for the whole run.
    ASSERT_EQ(alerts.size(), syncs[0].second);
    QStringList ours;
    for (const TPvQjAlertInfoRec& a : alerts) {
        EXPECT_EQ(a.Kind, 19);
        // The two comments made above both end in " words". Only these belong to an entry stored
        // here, so only they can be opened in the program; any other gets the substitute title.
        const bool mine = a.CommentInfo.CommentText.endsWith(QStringLiteral(" words"));
        EXPECT_EQ(a.CommentInfo.OpenInProgram, mine);
        EXPECT_EQ(a.CommentInfo.Title, mine ? QStringLiteral("Entry") : QStringLiteral("Post for comment does not exist in database"));
        if (mine)
            ours.append(QStringLiteral("%1 %2").arg(a.CommentInfo.CommentState).arg(a.CommentInfo.CommentText));
    }
    EXPECT_EQ(ours, (QStringList{QStringLiteral("1 Approved words"), QStringLiteral("2 Held words")}));
    // a planned run names no entry: no form is told
    EXPECT_FALSE(broadcasts.contains(MSG_BROADCAST_COMMENT_SYNC_DONE));
}

TEST_F(BlogCompletion, CommentJobsOnTheBlogEndTheirJobs)
{
    entry(10009, QStringLiteral("Moderated"));
    addJob(100, 10009, 710);
    const TPvLkPublishBlogCompleteRec done = publishEntry(10009, 710);
    ASSERT_EQ(done.Status.Kind, 0);
    const QJsonValue created = blogCall(*peer, QStringLiteral("wp.newComment"), {1, peer->user(), peer->password(), done.Text.toInt(),
                                                                                 QJsonObject{{QStringLiteral("content"), QStringLiteral("Buy now")}}});
    ASSERT_TRUE(created.isDouble());
    // The blog's id goes into the requests, while the hub's calls to the views name the local id
    // 77.
    const QString serverId = QString::number(created.toInt());
    blogHost.take();

    // marked as spam on the blog (comment 77 here), then deleted; a refused one keeps its job failed
    struct Case {
        // The order of the cases matters: the delete comes last because it removes the comment the
        // others work on, and the refused delete before it leaves the comment in place. The
        // refused case expects no statistic call, since nothing was changed. A job status of 0
        // means that the job has left the list.
        const char* name;
        bool remove;
        std::int32_t blogList;
        std::uint8_t jobStatus;
        QStringList calls;
    } cases[] = {
        {"spam", false, kBlog, 0, {QStringLiteral("comment 77 kind 3"), QStringLiteral("comment 77 state 50"), QStringLiteral("statistic 1")}},
        {"refused", true, kWrongPassword, PvBlogJob::Failed, {QStringLiteral("comment 77 state 91")}},
        {"deleted", true, kBlog, 0, {QStringLiteral("comment 77 deleted"), QStringLiteral("comment 77 state 90"), QStringLiteral("statistic 1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here the manager hands out the task id, unlike the publish tests, which choose it
        // themselves, so the job can be added only after the request was made.
        std::int32_t taskId = 0;
        if (c.remove) {
            TPvJDeleteCommentInfoRec request;
            request.CommentId = 77;
            request.BlogListId = c.blogList;
            request.ServerCommentId = serverId;
            taskId = blogManager()->DeleteComment(request);
        } else {
            TPvJEditCommentInfoRec request;
            request.Kind = 3;
            request.CommentId = 77;
            request.BlogListId = c.blogList;
            request.ServerCommentId = serverId;
            taskId = blogManager()->EditComment(request);
        }
        ASSERT_GT(taskId, 0);
        // the completion waits for the main thread: the job is listed before it is handled
        const std::int32_t job = addJob(c.remove ? 110 : 108, 77, taskId, 2, kBlog);
        // Works because the call list was emptied before the loop and again after each case. The
        // first call ends the wait, so the hub has to make all its calls for one completion in a
        // single handling.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !blogHost.calls.isEmpty(); }));
        EXPECT_EQ(blogHost.take(), c.calls);
        EXPECT_EQ(jobStatus(job), c.jobStatus);
        // The refused job would stay in the list and still stand for comment 77 when the next case
        // adds its own job.
        if (c.jobStatus != 0)
            hub->TaskMaintenance().DeleteTask(job, false);
    }
    // the blog holds it no more
    const QJsonValue gone = blogCall(*peer, QStringLiteral("wp.getComment"), {1, peer->user(), peer->password(), created.toInt()});
    // A fault object in place of the comment shows that the delete reached the blog itself and not
    // just the stored data.
    EXPECT_TRUE(gone.toObject().contains(QStringLiteral("faultCode")));
}

TEST_F(BlogCompletion, ATemplateResultReachesItsSubscriberOnTheMainThread)
{
    struct Case {
        const char* name;
        std::int32_t blogList;
        int kind;
    } cases[] = {{"the blog's page", kBlog, 0}, {"refused", kWrongPassword, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TPvLkQeTaskGetTemplateResultRec> results;
        bool onMain = false;
        hub->OnGetTemplateComplete = [&](const TPvLkQeTaskGetTemplateResultRec& r) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            results.append(r);
        };
        TPvLkGetTemplateRec request;
        request.BlogListId = c.blogList;
        // Each blog list gets its own folder, so a file found for one case cannot come from the
        // other.
        request.Folder = pictures.file(QStringLiteral("template%1").arg(c.blogList));
        ASSERT_GT(blogManager()->GetTemplate(request), 0);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !results.isEmpty(); }));
        EXPECT_TRUE(onMain);
        EXPECT_EQ(results[0].Status.Kind, c.kind);
        if (c.kind == 0) {
            EXPECT_EQ(results[0].BlogListId, kBlog);
            EXPECT_TRUE(QFileInfo::exists(results[0].TemplateFile)) << results[0].TemplateFile.toStdString();
            EXPECT_TRUE(results[0].TestPostDeleted);
        } else {
            // The error object is read on the next line, so the test must stop when there is none.
            ASSERT_TRUE(results[0].Status.Error);
            EXPECT_EQ(results[0].Status.Error->GetErrorInfo().ErrorType, PvBlogError::LoginRefused);
            EXPECT_TRUE(results[0].TemplateFile.isEmpty());
        }
        // The callback holds references to results and onMain, which end with this pass of the
        // loop; it must not stay set beyond them.
        hub->OnGetTemplateComplete = nullptr;
    }
}

// These reports do not go through the main thread's event loop, so the test waits on a condition
// variable instead of pumping events, and whatever the callbacks share with it is guarded by the
// mutex.
TEST_F(BlogCompletion, RuleManagerReportsAreRaisedOnItsWorker)
{
    std::mutex lock;
    std::condition_variable changed;
    QStringList seen;
    QList<TPvLkQeTaskRSDCompleteRec> found;
    const QThread* mainThread = QCoreApplication::instance()->thread();
    const auto note = [&](const QString& what) {
        std::lock_guard<std::mutex> g(lock);
        // A report on the main thread is noted with an added " on main", which makes the
        // comparison below fail.
        seen.append(QThread::currentThread() == mainThread ? what + QStringLiteral(" on main") : what);
        changed.notify_all();
    };
    hub->OnAutoDiscoveryStart = [&](std::int32_t, std::int32_t) { note(QStringLiteral("start")); };
    hub->OnRSDComplete = [&](const TPvLkQeTaskRSDCompleteRec& r) {
        {
            // This guard sits in its own block because note takes the same mutex, which a thread
            // may not lock twice.
            std::lock_guard<std::mutex> g(lock);
            found.append(r);
        }
        note(QStringLiteral("done"));
    };
    // Cuts the ten characters of "xmlrpc.php" off the end, which leaves the blog's home address.
    // The check then has to find the API address by itself.
    QString homepage = peer->xmlrpc();
    homepage.chop(QStringLiteral("xmlrpc.php").size());
    ASSERT_GT(hub->RuleManager()->StartUrlCheck(homepage), 0);
    std::unique_lock<std::mutex> g(lock);
    // The condition is tested before the first sleep, so a run that was already over when the lock
    // was taken is not missed.
    ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(120), [&] { return found.size() == 1; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("start"), QStringLiteral("done")}));
    EXPECT_EQ(found[0].Status.Kind, 0);
    EXPECT_FALSE(found[0].Status.Error);
    EXPECT_TRUE(found[0].ApiUrl.endsWith(QStringLiteral("xmlrpc.php"))) << found[0].ApiUrl.toStdString();
    // The mutex is given up before the callbacks are cleared, since a report waiting in note could
    // not finish while it is held.
    g.unlock();
    // cleared from the main thread: later reports reach nobody
    hub->OnAutoDiscoveryStart = nullptr;
    hub->OnRSDComplete = nullptr;
}

TEST_F(BlogCompletion, AHubDestroyedWithJobsRunningHearsNothingMore)
{
    // Entries 10020 to 10022 go out under the tasks 720 to 722. The loop does not wait for any of
    // them, so their jobs are still open when the hub is destroyed.
    for (std::int32_t i = 0; i < 3; ++i) {
        entry(10020 + i, QStringLiteral("Running"));
        addJob(100, 10020 + i, 720 + i);
        ASSERT_GT(blogManager()->PublishPost(publishRequest(10020 + i, kBlog, 720 + i, false)), 0);
    }
    // The observer is taken off through the hub, so this has to come before the reset.
    hub->TaskMaintenance().FreeStatusObserver(observer);
    hub.reset();
    // the workers were stopped or cut off before the hub went: nothing of theirs arrives later
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(host.opened.isEmpty());
}

TEST_F(BlogCompletion, AfterShutDownBeganReportsAreDroppedAndTheJobStaysAsItWas)
{
    entry(10007, QStringLiteral("Late"));
    const std::int32_t job = addJob(100, 10007, 708);
    // Set after the job is listed and before the publish, so that both the start and the end of
    // the publish fall into the shutdown.
    host.shuttingDown = true;
    TPvLkPublishPostRec request = publishRequest(10007, kBlog, 708, false);
    ASSERT_GT(blogManager()->PublishPost(request), 0);
    // the post goes out; the hub hears nothing of it
    ASSERT_TRUE(pvtest::pumpUntil([&] { return state(10007, kBlog).PostStatus == 10; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    // Still 4, so not even the start of the publish moved the job.
    EXPECT_EQ(jobStatus(job), 4);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(blogHost.take().isEmpty());
}

} // namespace
