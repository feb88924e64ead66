// The blog completion rules the peer cannot easily provoke (aborts, browse settings, comment job
// outcomes, incoming comments), played into the hub window as the library's callbacks send them,
// against the hub's real job list and store.
#include "BlogCompletionFixture.h"

#include <atomic>
#include <thread>

using namespace blogcompletion;

namespace {

// One completion as the library would report it, followed by what the hub must make of it. The
// expected kind is 0 for success, 1 for failure and 2 for an abort, which is error code 4.
struct PublishCase {
    const char* name;
    std::uint16_t type;
    bool success;
    std::uint8_t code;
    const char* permalink;
    std::uint8_t browse; // the job's setting
    int option;          // BrowseAfterPublish
    bool pingPending;
    // expected
    std::uint8_t jobStatus; // 0: left the list
    // 0 is a real state here, so "none" needs -1. An aborted new post puts its entry to 0 and an
    // aborted update to 4, while a failure gives 3 in both cases.
    int state;              // the entry's new state; -1 none
    int resultCode;
    int kind;
    bool opened;
};

// Each row lists a fresh job, sends its completion and compares every effect: the job list, the
// entry's state, the broadcast, the alert, the main window message and the opened page. Send has
// finished the handling when it returns, so nothing needs pumping and the record can live on the
// stack.
TEST_F(BlogCompletion, APublishCompletionMovesJobAndEntryAndOpensThePostByTheBrowseRule)
{
    // On success the job's own setting decides: 0 opens even with the option off, 1 stays shut
    // even with it on, and 2 follows the option. On failure only the option counts: the failed
    // update opens despite browse 1, and the failed post stays shut despite browse 0.
    const PublishCase cases[] = {
        {"browse 0 opens", 100, true, 0, "http://blog.test/p/1", 0, 0, false, 0, -1, 10, 0, true},
        {"browse 1 never opens", 100, true, 0, "http://blog.test/p/2", 1, 1, false, 0, -1, 10, 0, false},
        {"browse 2 with the option on", 100, true, 0, "http://blog.test/p/3", 2, 1, false, 0, -1, 10, 0, true},
        {"browse 2 with the option off", 100, true, 0, "http://blog.test/p/4", 2, 0, false, 0, -1, 10, 0, false},
        {"an empty permalink never opens", 100, true, 0, "", 0, 1, false, 0, -1, 10, 0, false},
        {"an updated page", 104, true, 0, "", 2, 1, false, 0, -1, 11, 0, false},
        {"pings pending", 100, true, 0, "http://blog.test/p/7", 1, 1, true, PvBlogJob::PingInProgress, 2, 10, 0, false},
        {"a failed update follows the option", 101, false, 111, "http://blog.test/p/8", 1, 1, false, PvBlogJob::Failed, 3, 161, 1, true},
        {"a failed post with the option off", 100, false, 97, "http://blog.test/p/9", 0, 0, false, PvBlogJob::Failed, 3, 160, 1, false},
        {"an aborted new post", 100, false, 4, "", 2, 1, false, 0, 0, 160, 2, false},
        {"an aborted update", 101, false, 4, "", 2, 1, false, 0, 4, 161, 2, false},
    };
    std::int32_t n = 0;
    for (const PublishCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // Failed jobs and those with pings pending stay listed, so each row needs its own ids. The
        // third row, for example, works on entry 10103 with task 803 and cannot hit a job left by
        // an earlier row.
        const std::int32_t article = 10100 + n;
        const std::int32_t taskId = 800 + n;
        const std::int32_t job = addJob(c.type, article, taskId, c.browse);
        host.options.insert(QStringLiteral("Blog/BrowseAfterPublish"), c.option);
        // Emptied after addJob, so that anything recorded while listing the job is not taken for
        // an effect of the completion.
        host.opened.clear();
        host.posted.clear();
        alerts.clear();
        published.clear();
        blogHost.take();

        TPvLkPublishPostCompleteRec done;
        // The task id is what links this record to the listed job, since addJob stored the same
        // number in TaskId.
        done.TaskAction.TaskID = taskId;
        done.TaskAction.Reserved = c.type;
        done.TaskAction.ExecutionStatus.Success = c.success;
        done.TaskAction.ExecutionStatus.ErrorCode = c.code;
        done.TaskAction.ExecutionStatus.ErrorMessage = c.success ? QString() : QStringLiteral("Server said no");
        done.NewPost = c.type == 100 || c.type == 103;
        done.ArticleId = article;
        done.BlogListId = kBlog;
        done.Permalink = QString::fromLatin1(c.permalink);
        done.PingPending = c.pingPending;
        done.Flag = 0;
        EXPECT_TRUE(hub->Window().Send(HUB_PUBLISH_COMPLETE, reinterpret_cast<qintptr>(&done)));

        EXPECT_EQ(jobStatus(job), c.jobStatus);
        QStringList expectedCalls;
        // The state line appears only where a change is expected, while the categories are
        // reloaded for every outcome. Comparing whole lists also fixes the order, state first.
        if (c.state >= 0)
            expectedCalls.append(QStringLiteral("state %1 %2").arg(article).arg(c.state));
        expectedCalls.append(QStringLiteral("blog categories"));
        EXPECT_EQ(blogHost.take(), expectedCalls);
        ASSERT_EQ(published.size(), 1);
        const TPvLkPublishBlogCompleteRec& result = published[0].first;
        EXPECT_EQ(published[0].second, article);
        // The code tells the action as well as the outcome: a post gives 10 or 160, a page update
        // 11, and a failed or aborted update 161.
        EXPECT_EQ(result.ResultCode, c.resultCode);
        EXPECT_EQ(result.Status.Kind, c.kind);
        // The message went in with Flag 0, so the 1 is set on the hub's side.
        EXPECT_EQ(result.Flag, 1);
        // An error object comes with failures and aborts alike, and a success must not carry one.
        EXPECT_EQ(bool(result.Status.Error), c.kind == 1 || c.kind == 2);
        ASSERT_EQ(alerts.size(), 1);
        // The alert's kind separates new posts from updates and does not depend on the outcome;
        // that is in Status.Succeeded.
        EXPECT_EQ(alerts[0].Kind, c.type == 100 || c.type == 103 ? 0 : 1);
        EXPECT_EQ(alerts[0].Status.Succeeded, c.success);
        // An abort shows a fixed text and not the "Server said no" that the record carries.
        if (c.code == 4)
            EXPECT_EQ(alerts[0].Status.ErrorInfo.BriefMessage, QStringLiteral("Task aborted."));
        EXPECT_EQ(host.posted, QList<int>{MAIN_BLOG_POSTS_CHANGED});
        EXPECT_EQ(host.opened, c.opened ? QStringList{QString::fromLatin1(c.permalink)} : QStringList());
    }
    // Failed publishes reach the user through alerts and the broadcast; the manager error callback
    // must stay silent for all rows.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BlogCompletion, ACompletionOfAJobNotListedIsReportedWithItsOutcome)
{
    // ExecutionStatus is left at its defaults, which the report below reads as a success. No job
    // with task id 4711 has been added, so looking up the job is the step that fails.
    TPvLkPublishPostCompleteRec done;
    done.TaskAction.TaskID = 4711;
    done.TaskAction.Reserved = 100;
    done.ArticleId = 10150;
    done.BlogListId = kBlog;
    done.Permalink = QStringLiteral("http://blog.test/p/x");
    hub->Window().Send(HUB_PUBLISH_COMPLETE, reinterpret_cast<qintptr>(&done));
    ASSERT_EQ(errors.size(), 1);
    // Only the beginning and the end of the report are fixed; the error details between them are
    // left open.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Called from: DoPublishPostComplete\r\nError Details: "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\r\n\r\nPublish Status: Success\r\nPermalink: http://blog.test/p/x")));
    // nothing of the later steps
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_TRUE(blogHost.take().isEmpty());
}

// The change kinds 1, 2 and 3 go with the job types 106, 107 and 108. Deletions have a message of
// their own and leave the change kind at 0.
struct CommentCase {
    const char* name;
    int msg;
    std::uint8_t changeKind;
    std::uint16_t jobType;
    bool success;
    std::uint8_t code;
    bool listed; // a job of that task is listed
    std::uint8_t jobStatus; // afterwards; 0 left the list
    QStringList calls;
};

TEST_F(BlogCompletion, ACommentJobEndsByItsOutcome)
{
    // A success records the change, then the task state, then refreshes the blog's statistic. A
    // failure only records its state and keeps the job as Failed, and an abort sets state 0 and
    // removes the job. So approving ends in 60, a failed return to pending in 71, and a deletion
    // in 90 or 91.
    const CommentCase cases[] = {
        {"approved", HUB_EDIT_COMMENT_COMPLETE, 1, 106, true, 0, true, 0,
         {QStringLiteral("comment 501 kind 1"), QStringLiteral("comment 501 state 60"), QStringLiteral("statistic 1")}},
        {"back to pending failed", HUB_EDIT_COMMENT_COMPLETE, 2, 107, false, 111, true, PvBlogJob::Failed, {QStringLiteral("comment 502 state 71")}},
        {"spam aborted", HUB_EDIT_COMMENT_COMPLETE, 3, 108, false, 4, true, 0, {QStringLiteral("comment 503 state 0")}},
        {"deleted", HUB_DELETE_COMMENT_COMPLETE, 0, 110, true, 0, true, 0,
         {QStringLiteral("comment 504 deleted"), QStringLiteral("comment 504 state 90"), QStringLiteral("statistic 1")}},
        {"deletion failed", HUB_DELETE_COMMENT_COMPLETE, 0, 110, false, 97, true, PvBlogJob::Failed, {QStringLiteral("comment 505 state 91")}},
        {"a failure of no listed job", HUB_EDIT_COMMENT_COMPLETE, 1, 106, false, 97, false, 0, {}},
    };
    std::int32_t n = 0;
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const std::int32_t comment = 500 + n;
        const std::int32_t taskId = 900 + n;
        // The unlisted row has no job to look up afterwards. It expects no call and, by the check
        // after the loop, no error report either: a failure without a job is passed over silently.
        const std::int32_t job = c.listed ? addJob(c.jobType, comment, taskId) : 0;
        // Drops whatever addJob caused, so only the completion's calls are compared.
        blogHost.take();
        TPvLkCommentTaskCompleteRec done;
        done.TaskAction.TaskID = taskId;
        done.TaskAction.ExecutionStatus.Success = c.success;
        done.TaskAction.ExecutionStatus.ErrorCode = c.code;
        done.TaskAction.ExecutionStatus.ErrorMessage = QStringLiteral("Comment refused");
        done.ChangeKind = c.changeKind;
        hub->Window().Send(c.msg, reinterpret_cast<qintptr>(&done));
        EXPECT_EQ(blogHost.take(), c.calls);
        if (c.listed)
            EXPECT_EQ(jobStatus(job), c.jobStatus);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // a finished or aborted job that is not listed: reported, nothing else
    struct Lost {
        int msg;
        bool success;
        std::uint8_t code;
        QString report;
    } lost[] = {{HUB_EDIT_COMMENT_COMPLETE, true, 0, QStringLiteral("Called from: DoEditCommentStatusComplete\r\nError Details: ")},
                {HUB_DELETE_COMMENT_COMPLETE, false, 4, QStringLiteral("The specified task not found! Task Id: 999; Task Type: 110")}};
    // Unlike a failure, a success or an abort needs its job and reports when it is gone. Task 999
    // lies outside the 901 to 906 used above, so no job can match.
    for (const Lost& l : lost) {
        errors.clear();
        TPvLkCommentTaskCompleteRec done;
        done.TaskAction.TaskID = 999;
        done.TaskAction.ExecutionStatus.Success = l.success;
        done.TaskAction.ExecutionStatus.ErrorCode = l.code;
        // Also set for the deletion, whose report must still name task type 110, the type that
        // belongs to the message.
        done.ChangeKind = 1;
        hub->Window().Send(l.msg, reinterpret_cast<qintptr>(&done));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(l.report)) << errors[0].toStdString();
        EXPECT_TRUE(blogHost.take().isEmpty());
    }
}

// The default post id "none" matches no stored post, so a comment made without one counts as
// belonging to an unknown post.
TPvLkBlogCommentRec incomingComment(std::uint8_t status, const QString& text = QStringLiteral("Nice post"), const QString& postId = QStringLiteral("none"))
{
    TPvLkBlogCommentRec c;
    c.Status = status;
    c.Content = text;
    c.Author = QStringLiteral("Reader");
    c.PostId = postId;
    return c;
}

// Gives the number of comments in each of the four lists and the alerts expected for them: kind 19
// stands for a single comment, kind 18 for a summary of one list.
struct IncomingCase {
    const char* name;
    int mode;
    int maximum;
    int approved, pending, spam, trash;
    QList<int> kinds; // of the alerts, in order
};

TEST_F(BlogCompletion, IncomingCommentsAlertByModeAndMaximum)
{
    // In mode 2 each of the approved and pending lists is held against the maximum separately:
    // with a maximum of 3, three approved comments give three alerts of kind 19, and four pending
    // ones a single 18. A count equal to the maximum is still shown singly, and an empty list
    // gives no alert.
    const IncomingCase cases[] = {
        {"three approved, one alert each", 2, 3, 3, 0, 0, 0, {19, 19, 19}},
        {"four approved, one summary", 2, 3, 4, 0, 0, 0, {18}},
        {"pending counted on its own", 2, 3, 3, 4, 0, 0, {19, 19, 19, 18}},
        {"mode 1 summarises every list", 1, 3, 2, 1, 0, 0, {18, 18}},
        {"spam and trash always summarised", 2, 3, 1, 0, 2, 1, {19, 18, 18}},
        {"mode 0 shows none", 0, 3, 2, 2, 2, 2, {}},
    };
    for (const IncomingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both options are set anew for each row because the host keeps them between rows.
        host.options.insert(QStringLiteral("Blog/IncomingBlogCommentAlert"), c.mode);
        host.options.insert(QStringLiteral("Blog/IncomingBlogMaxComment"), c.maximum);
        alerts.clear();
        blogHost.take();
        TPvJPostCommentGroupRec group;
        group.BlogListId = kBlog;
        for (int i = 0; i < c.approved; ++i)
            group.Approved.append(incomingComment(1));
        for (int i = 0; i < c.pending; ++i)
            group.Pending.append(incomingComment(2));
        for (int i = 0; i < c.spam; ++i)
            group.Spam.append(incomingComment(3));
        for (int i = 0; i < c.trash; ++i)
            group.Trash.append(incomingComment(4));
        hub->Window().Send(HUB_COMMENTS_RECEIVED, reinterpret_cast<qintptr>(&group));
        // Reduces the alerts to their kinds in order, which also checks that the lists are handled
        // as approved, pending, spam, trash.
        QList<int> kinds;
        for (const TPvQjAlertInfoRec& a : alerts)
            kinds.append(a.Kind);
        EXPECT_EQ(kinds, c.kinds);
        for (const TPvQjAlertInfoRec& a : alerts) {
            // Each kind fills its own part of the record, so the name must be read from the
            // matching one. It is derived from blog list 1 by way of account key 30001.
            const QString account = a.Kind == 18 ? a.CommentGroupInfo.AccountName : a.CommentInfo.AccountName;
            EXPECT_EQ(account, QStringLiteral("Account 30001"));
        }
        // The counts and the view refresh are expected in every mode; mode 0 turns off the alerts
        // and nothing else.
        EXPECT_EQ(blogHost.take(), (QStringList{QStringLiteral("comments 1: %1 %2 %3 %4").arg(c.approved).arg(c.pending).arg(c.spam).arg(c.trash),
                                                QStringLiteral("comment view 1")}));
    }
}

TEST_F(BlogCompletion, AnIncomingCommentShowsItsTextCutAndItsStoredPost)
{
    // entry 10201 has a post "77" on the blog; entry 10202's post "78" has no title
    for (const auto& [article, serverId] : {std::pair{10201, QStringLiteral("77")}, std::pair{10202, QStringLiteral("78")}}) {
        // The link is made through ServerPostId: an incoming comment names its post by the
        // server's id, and the stored state leads from there to the entry and its title.
        TPvLkBlogPostStateRec post;
        post.ArticleId = article;
        post.BlogListId = kBlog;
        post.ServerPostId = serverId;
        post.PostStatus = 10;
        TPvQjExecResultRec r;
        dbTask->BlogService()->SavePostState(post, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    exec(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TITLE = 'Holidays' where PQZJAR_ID = 10201"));
    exec(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TITLE = '' where PQZJAR_ID = 10202"));
    // Three comments stay below a maximum of 5, so each should get its own alert. The alert mode
    // is not set, which leaves the hub's default in force.
    host.options.insert(QStringLiteral("Blog/IncomingBlogMaxComment"), 5);

    // These sit on both sides of the limit: 200 characters pass unchanged, while 201 are cut to
    // the first 200 followed by "...", making 203.
    const QString exact(200, QLatin1Char('a'));
    const QString longer = QString(200, QLatin1Char('b')) + QLatin1Char('c');
    TPvJPostCommentGroupRec group;
    group.BlogListId = kBlog;
    // The order matters, since the checks below take the alerts by index: titled post, untitled
    // post, then a comment whose post is not stored.
    group.Approved = {incomingComment(1, exact, QStringLiteral("77")), incomingComment(1, longer, QStringLiteral("78")), incomingComment(1, QStringLiteral("x"))};
    hub->Window().Send(HUB_COMMENTS_RECEIVED, reinterpret_cast<qintptr>(&group));
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[0].CommentInfo.CommentText, exact);
    EXPECT_EQ(alerts[0].CommentInfo.Title, QStringLiteral("Holidays"));
    EXPECT_TRUE(alerts[0].CommentInfo.OpenInProgram);
    EXPECT_EQ(alerts[1].CommentInfo.CommentText, QString(200, QLatin1Char('b')) + QStringLiteral("..."));
    EXPECT_EQ(alerts[1].CommentInfo.Title, QStringLiteral("(Untitled)"));
    EXPECT_EQ(alerts[2].CommentInfo.Title, QStringLiteral("Post for comment does not exist in database"));
    // Without a stored post there is nothing to open in the program, unlike the first comment,
    // whose post is known.
    EXPECT_FALSE(alerts[2].CommentInfo.OpenInProgram);
    EXPECT_EQ(alerts[0].CommentInfo.CommentAuthor, QStringLiteral("Reader"));
    EXPECT_EQ(alerts[0].CommentInfo.BlogName, QStringLiteral("Blog 1"));
}

} // namespace

namespace {

// The worker's Send calls hand over addresses of locals in this function and wait for the main
// thread to fill them. The main thread must therefore keep pumping while the worker runs.
TEST_F(BlogCompletion, QueriesFromAWorkerAreAnsweredOnTheMainThread)
{
    // Filled before addJob, so that the list is in place when the job is added. The query for this
    // job's type and entry must then return the ids 4 and 6.
    pingList = {{4, QStringLiteral("Service 4"), {}, {}}, {6, QStringLiteral("Service 6"), {}, {}}};
    addJob(101, 10030, 730);
    QString name;
    TPvJQeTaskBlogListQueryRec blogList;
    TPvJQeTaskBlogAccountQueryRec account;
    // The 99 put in beforehand tells the outcomes apart: pingIds must be replaced, not extended,
    // and noPings must come back untouched.
    TPvLkIntegerArray pingIds{99};
    TPvLkIntegerArray noPings{99};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        hub->Window().Send(HUB_BLOG_LIST_NAME_QUERY, kBlog, reinterpret_cast<qintptr>(&name));
        hub->Window().Send(HUB_BLOG_LIST_QUERY, kBlog, reinterpret_cast<qintptr>(&blogList));
        hub->Window().Send(HUB_BLOG_ACCOUNT_QUERY, 30001, reinterpret_cast<qintptr>(&account));
        // The ping query takes the address of a pair of job type and entry id. The pair lives on
        // the worker's stack, which holds because Send returns only after the answer.
        std::pair<std::uint16_t, std::int32_t> edited{101, 10030};
        hub->Window().Send(HUB_PING_LIST_QUERY, reinterpret_cast<qintptr>(&edited), reinterpret_cast<qintptr>(&pingIds));
        // an entry without ping sub-jobs leaves the library's array as it was
        std::pair<std::uint16_t, std::int32_t> other{100, 10031};
        hub->Window().Send(HUB_PING_LIST_QUERY, reinterpret_cast<qintptr>(&other), reinterpret_cast<qintptr>(&noPings));
        finished = true;
    });
    // The result is kept and asserted only after the join: an ASSERT that returned earlier would
    // destroy a joinable std::thread and terminate the program. The join also makes the worker's
    // plain writes visible to the checks below.
    const bool done = pvtest::pumpUntil([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(name, QStringLiteral("Blog 1"));
    EXPECT_TRUE(blogList.Found);
    EXPECT_EQ(blogList.AccountId, 30001);
    EXPECT_EQ(account.Name, QStringLiteral("Account 30001"));
    EXPECT_EQ(pingIds, (TPvLkIntegerArray{4, 6}));
    EXPECT_EQ(noPings, TPvLkIntegerArray{99});
}

// For sub-kind 0 the second parameter is the entry's id and leads to exactly one delete call. The
// sub-kinds 1 and 2 must be accepted without a call and without an error report, even when, as
// with 10041, an id is passed.
TEST_F(BlogCompletion, AnEntryTheBlogServiceIsDoneWithIsDeletedOnlyForSubKindZero)
{
    const struct {
        qintptr subKind;
        qintptr lParam;
        QStringList calls;
    } cases[] = {{0, 10040, {QStringLiteral("delete entry 10040")}}, {2, 10041, {}}, {1, 0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.subKind));
        hub->Window().Send(HUB_ARTICLE_DELETE, c.subKind, c.lParam);
        EXPECT_EQ(blogHost.take(), c.calls);
    }
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
