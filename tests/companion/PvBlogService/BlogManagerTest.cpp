// The blog manager driven as the hub drives it, against a real blog (tests/peers/blog-peer) and a
// loopback peer of faulty servers; the stores are the real database-task library's.
#include "BlogManagerFixture.h"

using namespace pvtest;
using namespace blogtest;

namespace {
// One entry is created, edited and removed. Each step is checked against the manager's report and
// the blog's own answer, and the first two also against the stored state.
TEST_F(BlogManager, PublishesUpdatesAndDeletesAPostWithItsProperties)
{
    // The reference stays tied to the stored entry: changing c later changes what the next publish
    // reads. The title mixes an ampersand, quotes, angle brackets and non-ASCII letters to show
    // that nothing is lost or escaped twice on the way.
    TPvLkBlogPostContentRec& c = entry(10001, QStringLiteral("Post & \"its\" <properties> Ünï"));
    const QString picture = pictures.file(QStringLiteral("dot.png"));
    ASSERT_TRUE(writeFile(picture, kPng));
    c.IntroHTML = QStringLiteral("<p>Before <img src=\"pv-pic-1\"> and again <img src=\"pv-pic-1\"></p>");
    c.MoreHTML = QStringLiteral("<p>After the fold</p>");
    // The same file is listed twice under one placeholder, as the text shows it twice. Both places
    // must get an address, yet the file must be uploaded once.
    c.Pictures = {{picture, QStringLiteral("pv-pic-1"), QString()}, {picture, QStringLiteral("pv-pic-1"), QString()}};
    c.Categories = {QStringLiteral("Peer & Tests"), QStringLiteral("Uncategorized")};
    c.Keywords = QStringLiteral("alpha, beta");
    c.Excerpt = QStringLiteral("Short");
    // The blog is shared by the suite and may hold media already, so only the growth of the
    // library is compared.
    const int mediaBefore = blogQuery(*peer, QStringLiteral("wp.getMediaLibrary"), {1, peer->user(), peer->password(), QJsonObject()}).toArray().size();

    const TPvLkPublishPostCompleteRec done = publish(10001, kWordPress, 501);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(done.TaskAction.TaskID, 501);
    EXPECT_EQ(done.TaskAction.Reserved, 100);
    EXPECT_TRUE(done.NewPost);
    EXPECT_EQ(events.started, QList<std::int32_t>{501});
    const TPvLkBlogPostStateRec stored = state(10001, kWordPress);
    // Text in the completion is the post's id on the server. Later steps use it to ask the blog
    // for the post, and an update must return the same one.
    EXPECT_EQ(stored.ServerPostId, done.Text);
    // The stored status is 10 after the first publish and 11 after the edit further down; a post
    // lying in the future is stored as 211 in the scheduling tests.
    EXPECT_EQ(stored.PostStatus, 10);
    EXPECT_EQ(stored.Permalink, done.Permalink);
    EXPECT_FALSE(done.Permalink.isEmpty());

    const QJsonObject onBlog = serverPost(done.Text);
    EXPECT_EQ(onBlog.value(QStringLiteral("title")).toString(), c.Title);
    EXPECT_EQ(onBlog.value(QStringLiteral("mt_text_more")).toString(), c.MoreHTML);
    EXPECT_EQ(onBlog.value(QStringLiteral("mt_excerpt")).toString(), c.Excerpt);
    EXPECT_EQ(onBlog.value(QStringLiteral("mt_keywords")).toString(), c.Keywords);
    QStringList categories;
    for (const QJsonValue& v : onBlog.value(QStringLiteral("categories")).toArray())
        categories.append(v.toString());
    // the new category was made first; its name comes back escaped
    EXPECT_TRUE(categories.contains(QStringLiteral("Peer &amp; Tests"))) << categories.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(categories.contains(QStringLiteral("Uncategorized")));
    const QString description = onBlog.value(QStringLiteral("description")).toString();
    EXPECT_FALSE(description.contains(QLatin1String("pv-pic-1")));
    EXPECT_EQ(description.count(QLatin1String("/wp-content/uploads/")), 2) << description.toStdString();
    // one upload for the picture shown twice
    EXPECT_EQ(blogQuery(*peer, QStringLiteral("wp.getMediaLibrary"), {1, peer->user(), peer->password(), QJsonObject()}).toArray().size(),
              mediaBefore + 1);

    // Publishing the same article to the same blog list again must update the post, because the
    // stored state now holds its server id. NewPost turns false and the id stays the same.
    c.Title = QStringLiteral("Post, edited");
    const TPvLkPublishPostCompleteRec edited = publish(10001, kWordPress, 502);
    ASSERT_TRUE(edited.TaskAction.ExecutionStatus.Success) << edited.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_FALSE(edited.NewPost);
    EXPECT_EQ(edited.Text, done.Text);
    EXPECT_EQ(state(10001, kWordPress).PostStatus, 11);
    EXPECT_EQ(serverPost(done.Text).value(QStringLiteral("title")).toString(), QStringLiteral("Post, edited"));

    // the entry's removal: the delete tasks of its posts run at once
    const TPvLkDeletePostTaskArray tasks = manager->GetArticlesDeleteTasks({10001, 10002});
    // Article 10002 was never published, so two ids give only one delete task. That task carries
    // the id of the stored row, taken before the removal.
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].ArticleId, 10001);
    EXPECT_EQ(tasks[0].BlogListId, kWordPress);
    EXPECT_EQ(tasks[0].PostRowId, stored.Id);
    // No further call is needed: asking for the delete tasks has already started them, and the
    // completion carries the task id that was returned.
    ASSERT_TRUE(events.waitFor(events.deleted, 1));
    EXPECT_TRUE(events.deleted[0].TaskAction.ExecutionStatus.Success) << events.deleted[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(events.deleted[0].TaskAction.TaskID, tasks[0].TaskId);
    // The blog moves a deleted post to its trash and still returns it, so the status proves the
    // deletion rather than an empty answer.
    EXPECT_EQ(serverPost(done.Text).value(QStringLiteral("post_status")).toString(), QStringLiteral("trash"));
}

TEST_F(BlogManager, FutureDatesLeaveAsInstantsAndAreStoredAsScheduled)
{
    // the blog's zone is UTC+05:30; the date must arrive as the same instant whatever the zone
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(2).addSecs(-QDateTime::currentDateTimeUtc().time().second());
    TPvLkBlogPostContentRec& c = entry(10003, QStringLiteral("Scheduled"));
    // The entry holds local time while the expected text is built from UTC, so a conversion left
    // out on the way shows as a shift of whole zone offsets.
    c.PostDate = pv::fromQDateTime(when.toLocalTime());
    const TPvLkPublishPostCompleteRec done = publish(10003, kWordPress, 503);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(done.Value2, 211);
    const TPvLkBlogPostStateRec stored = state(10003, kWordPress);
    EXPECT_EQ(stored.PostStatus, 211);
    // One second of difference is allowed because the time still carries milliseconds, which need
    // not survive the conversions and the store.
    EXPECT_LE(std::abs(pv::toQDateTime(stored.PostDateTime).secsTo(when.toLocalTime())), 1);
    // The GMT field is compared with the UTC time. A post for 10:20 UTC reads 15:50 in the blog's
    // own zone, so a mix-up of the two would be off by five and a half hours.
    const QString gmt = serverPost(done.Text).value(QStringLiteral("date_created_gmt")).toString();
    EXPECT_TRUE(gmt.startsWith(when.toString(QStringLiteral("yyyyMMdd'T'HH:mm")))) << gmt.toStdString();
}

TEST_F(BlogManager, AScheduledPostIsRecognisedByTheServersClock)
{
    // the server's Date header, not this machine's clock, tells whether a post lies ahead
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each case is built so that the two clocks disagree. Tomorrow's date is already past for the
    // server running ahead, so the post counts as published (10). An hour ago still lies in the
    // future for the server running behind, so it counts as scheduled (211).
    struct Case {
        const char* name;
        QString path;
        QDateTime date;
        std::int32_t status;
    } cases[] = {
        {"a day ahead here, behind the server", QStringLiteral("/ahead"), now.addDays(1), 10},
        {"an hour ago here, ahead of the server", QStringLiteral("/behind"), now.addSecs(-3600), 211},
    };
    std::int32_t article = 10030;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The blog list is pointed at another path for each case, and that path decides which Date
        // header the answers carry.
        setApiLink(kMetaWeblog, faults->baseUrl() + k.path);
        entry(article, QString::fromUtf8(k.name)).PostDate = pv::fromQDateTime(k.date.toLocalTime());
        const TPvLkPublishPostCompleteRec done = publish(article, kMetaWeblog, 510 + article);
        ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(done.Value2, k.status);
        EXPECT_EQ(state(article, kMetaWeblog).PostStatus, k.status);
        // A new article number per case keeps the second publish a creation; reusing the number
        // would make it an update of the first post.
        ++article;
    }
}

TEST_F(BlogManager, EachInterfacePublishesOrRefusesWhatItLacks)
{
    // The same publish call is made through the four interfaces. What an interface has no call for
    // must end with 128 before anything is stored, while the plain posts and the WordPress page
    // succeed.
    struct Case {
        std::int32_t blogList;
        bool page;
        bool withCategory;
        std::uint8_t code; // 0 success
    } cases[] = {
        {kWordPress, true, false, 0},      {kMovableType, false, false, 0}, {kMetaWeblog, false, false, 0},
        {kBlogger, false, false, 0},       {kMetaWeblog, true, false, 128}, {kBlogger, false, true, 128},
        {kMovableType, false, true, 128}, // an unknown category that the interface cannot make
    };
    std::int32_t article = 10004;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "blog list " << k.blogList << (k.page ? " page" : " post"));
        TPvLkBlogPostContentRec& c = entry(article, QStringLiteral("Interface %1 %2").arg(k.blogList).arg(article));
        // The article number makes the category's name new to the blog, for example "Never made
        // 10009" in the sixth case. The WordPress interface would create a missing category first;
        // the interfaces used here cannot.
        if (k.withCategory)
            c.Categories = {QStringLiteral("Never made %1").arg(article)};
        const TPvLkPublishPostCompleteRec done = publish(article, k.blogList, 600 + article, k.page);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.Success, k.code == 0) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, k.code);
        if (k.code == 0) {
            EXPECT_FALSE(done.Text.isEmpty());
            EXPECT_EQ(state(article, k.blogList).ServerPostId, done.Text);
        } else {
            // A refusal must leave no server id behind, or a later publish would try to update a
            // post that does not exist.
            EXPECT_TRUE(state(article, k.blogList).ServerPostId.isEmpty());
        }
        ++article;
    }
}

TEST_F(BlogManager, FailuresEndWithTheirCodeAndLeaveTheEntryForARetry)
{
    // Listening and closing again yields a port number on which nothing listens, so the connection
    // is refused at once and no fixed port has to be reserved.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(closed.serverPort());
    closed.close();
    // The codes separate the kinds of failure: 97 for a fault the server reports, 98 for a web
    // page instead of a reply, 95 for a reply that is cut, refused or too long, 111 for a
    // connection that was refused or led elsewhere, 7 for silence and 11 for the certificate. The
    // redirect on the same host is followed, which is why it ends in the fault's 97.
    struct Case {
        const char* name;
        QString url;
        std::uint8_t code;
    } cases[] = {
        {"fault", faults->baseUrl() + QStringLiteral("/fault"), 97}, {"html", faults->baseUrl() + QStringLiteral("/html"), 98},
        {"cut reply", faults->baseUrl() + QStringLiteral("/cut"), 95}, {"doctype", faults->baseUrl() + QStringLiteral("/doctype"), 95},
        {"over the reply cap", faults->baseUrl() + QStringLiteral("/huge"), 95}, {"refused", refused, 111},
        {"silence", faults->baseUrl() + QStringLiteral("/slow"), 7},
        {"redirect on its host", faults->baseUrl() + QStringLiteral("/moved"), 97},
        {"redirect elsewhere", faults->baseUrl() + QStringLiteral("/away"), 111},
        {"unknown certificate", QStringLiteral("https://127.0.0.1:%1/fault").arg(tlsFaults ? tlsFaults->port() : 1), 11},
    };
    // Set before the loop so that the case with the silent peer ends with its own code instead of
    // outlasting the wait in publish.
    manager->SetTimeouts(0, 1000);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setApiLink(kMetaWeblog, k.url);
        // The same article is used throughout. No case leaves a server id, so each publish is
        // again an attempt to create the post.
        entry(10020, QStringLiteral("Fails"));
        const TPvLkPublishPostCompleteRec done = publish(10020, kMetaWeblog, 700);
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, k.code) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        // Error texts are shown to the user and may quote the address or the reply, so they must
        // not carry the password along.
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.ErrorMessage.contains(peer->password()));
        EXPECT_EQ(done.TaskAction.TaskID, 700);
        EXPECT_TRUE(state(10020, kMetaWeblog).ServerPostId.isEmpty());
    }
    // The first report belongs to the fault case. Its text arrives with the ampersand and the dash
    // as plain characters, not as entities.
    EXPECT_EQ(events.published[0].TaskAction.ExecutionStatus.ErrorMessage, QStringLiteral("Sorry & no \u2013 not today"));
    // the credentials never follow a redirect to another host; the message names where it points
    const bool namesTheNewAddress = std::any_of(events.published.begin(), events.published.end(), [](const auto& done) {
        return done.TaskAction.ExecutionStatus.ErrorCode == 111
               && done.TaskAction.ExecutionStatus.ErrorMessage.contains(QLatin1String("http://localhost:"));
    });
    EXPECT_TRUE(namesTheNewAddress);
    // the reply past the cap stops at the cap, which the message names (a setting)
    EXPECT_TRUE(std::any_of(events.published.begin(), events.published.end(), [](const auto& done) {
        // Code 95 is shared by several cases, so the message has to tell the reply cap from a
        // damaged reply.
        return done.TaskAction.ExecutionStatus.ErrorCode == 95 && done.TaskAction.ExecutionStatus.ErrorMessage.contains(QLatin1String("Reply Size"));
    }));

    // the same peer trusted through the certificate-file setting, with every check still on
    manager->SetCAFile(certificates->file(QStringLiteral("peer.pem")));
    // The blog list still points at the https address of the last case. The code changes from 11
    // to 97, which shows that the connection is now accepted and the server's fault is read.
    const TPvLkPublishPostCompleteRec trusted = publish(10020, kMetaWeblog, 703);
    EXPECT_EQ(trusted.TaskAction.ExecutionStatus.ErrorCode, 97) << trusted.TaskAction.ExecutionStatus.ErrorMessage.toStdString();

    // a refused login: 109 and the rejection event; the retry with the right address works
    const TPvLkPublishPostCompleteRec rejected = publish(10020, kWrongPassword, 701);
    EXPECT_EQ(rejected.TaskAction.ExecutionStatus.ErrorCode, 109);
    // Exactly one rejection after all the failures above: only a refused login raises this event,
    // not a network or reply error.
    EXPECT_EQ(events.rejected, 1);
    setApiLink(kMetaWeblog, peer->xmlrpc());
    const TPvLkPublishPostCompleteRec retried = publish(10020, kMetaWeblog, 702);
    // The article that failed in each case above can still be published, with nothing to reset
    // first.
    EXPECT_TRUE(retried.TaskAction.ExecutionStatus.Success) << retried.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
}

// The blog makes the post but the manager never gets a usable answer, so it has no server id to
// store. The next publish must recognise the post on the blog instead of creating a second one.
TEST_F(BlogManager, ALostAnswerDoesNotPublishThePostTwice)
{
    setApiLink(kMetaWeblog, faults->baseUrl() + QStringLiteral("/proxy"));
    // The time in the title makes it unique on the shared blog, so the copies counted below can
    // only come from this test.
    const QString title = QStringLiteral("Only once %1").arg(QDateTime::currentMSecsSinceEpoch());
    entry(10030, title);
    const TPvLkPublishPostCompleteRec lost = publish(10030, kMetaWeblog, 801);
    EXPECT_FALSE(lost.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(lost.TaskAction.ExecutionStatus.ErrorCode, 95) << lost.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // The second publish goes through the same address with its own task id, as a user's retry
    // would.
    const TPvLkPublishPostCompleteRec retried = publish(10030, kMetaWeblog, 802);
    ASSERT_TRUE(retried.TaskAction.ExecutionStatus.Success) << retried.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    int copies = 0;
    // The blog's fifty latest posts are searched by title: 0 would mean the post was lost and 2
    // that the retry created it again.
    for (const QJsonValue& p : blogQuery(*peer, QStringLiteral("metaWeblog.getRecentPosts"), {1, peer->user(), peer->password(), 50}).toArray())
        copies += p.toObject().value(QStringLiteral("title")).toString() == title ? 1 : 0;
    EXPECT_EQ(copies, 1);
    // The retry also repairs the stored state, which now holds the id of the post found on the
    // blog.
    EXPECT_EQ(state(10030, kMetaWeblog).ServerPostId, retried.Text);
}

// The calls the kept-alive peer took (of one method, from the from-th on), in order.
static QList<QJsonObject> keptCalls(const QString& peerUrl, const QString& method = QString(), qsizetype from = 0)
{
    QList<QJsonObject> calls;
    // The peer's log keeps growing over the whole suite. The position counts entries of any
    // method: with 4 as the start and seven entries logged, entries 4 to 6 are looked at, and only
    // then is the method compared.
    const QJsonArray log = QJsonDocument::fromJson(httpGet(peerUrl + QStringLiteral("/kept/log"))).array();
    for (qsizetype k = from; k < log.size(); ++k)
        if (method.isEmpty() || log.at(k).toObject().value(QStringLiteral("method")).toString() == method)
            calls.append(log.at(k).toObject());
    return calls;
}

// A connection that dies on reuse tempts the transport to repeat the request on a new one. That is
// harmless for a read but would make a second post for a create call, so the two must be treated
// differently.
TEST_F(BlogManager, ACreateCallIsNeverSentTwiceWhenAKeptConnectionDies)
{
    const QString kept = faults->baseUrl() + QStringLiteral("/kept");
    // Marks the end of the log before this test, so calls made through the peer earlier are not
    // counted.
    const qsizetype from = keptCalls(faults->baseUrl()).size();
    setApiLink(kMetaWeblog, kept);
    TPvLkGetBlogListsRec lists;
    lists.AccountId = 30002;
    lists.HostId = PvBlogApi::MetaWeblog;
    lists.ApiUrl = kept;
    lists.UserName = peer->user();
    lists.Password = peer->password();
    // the first answer leaves a kept-alive connection for the next calls
    manager->GetBlogLists(lists);
    ASSERT_TRUE(events.waitFor(events.blogLists, 1));
    ASSERT_TRUE(events.blogLists[0].TaskAction.ExecutionStatus.Success) << events.blogLists[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();

    // a read whose connection dies unanswered is simply asked again
    const QString reads = QStringLiteral("blogger.getUsersBlogs");
    // Arming has to come before the call: the peer then takes the next call of this method and
    // closes the connection without an answer.
    httpGet(kept + QStringLiteral("/arm?method=") + reads);
    manager->GetBlogLists(lists);
    ASSERT_TRUE(events.waitFor(events.blogLists, 2));
    EXPECT_TRUE(events.blogLists[1].TaskAction.ExecutionStatus.Success) << events.blogLists[1].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    const QList<QJsonObject> readCalls = keptCalls(faults->baseUrl(), reads, from);
    // Three reads are expected from two requests: the first answered one, the one that was
    // dropped, and its repetition.
    ASSERT_EQ(readCalls.size(), 3);
    EXPECT_TRUE(readCalls[1].value(QStringLiteral("dropped")).toBool()) << "the read did not come on a kept-alive connection";
    // Equal digests show that the repetition is the same request and not one built anew.
    EXPECT_EQ(readCalls[2].value(QStringLiteral("digest")), readCalls[1].value(QStringLiteral("digest")));

    // the new post's answer is lost on a kept-alive connection after the blog made it: the call
    // fails, nothing sends it again behind the manager's back, and the next publish finds it
    const QString creates = QStringLiteral("metaWeblog.newPost");
    const QString title = QStringLiteral("Sent once %1").arg(QDateTime::currentMSecsSinceEpoch());
    entry(10032, title);
    httpGet(kept + QStringLiteral("/arm?method=") + creates);
    const TPvLkPublishPostCompleteRec lost = publish(10032, kMetaWeblog, 803);
    const QList<QJsonObject> createCalls = keptCalls(faults->baseUrl(), creates, from);
    // Checked first because the next line reads the first element.
    ASSERT_FALSE(createCalls.isEmpty());
    EXPECT_TRUE(createCalls[0].value(QStringLiteral("dropped")).toBool()) << "the new post did not come on a kept-alive connection";
    // The count is taken after the failed publish has been reported, so a repetition by the
    // transport would already be in the log.
    EXPECT_EQ(createCalls.size(), 1) << "the new post was sent again by the transport";
    EXPECT_FALSE(lost.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(lost.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::InvalidReply) << lost.TaskAction.ExecutionStatus.ErrorMessage.toStdString();

    const TPvLkPublishPostCompleteRec retried = publish(10032, kMetaWeblog, 804);
    ASSERT_TRUE(retried.TaskAction.ExecutionStatus.Success) << retried.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(keptCalls(faults->baseUrl(), creates, from).size(), 1); // found, not made again
    int copies = 0;
    for (const QJsonValue& p : blogQuery(*peer, QStringLiteral("metaWeblog.getRecentPosts"), {1, peer->user(), peer->password(), 50}).toArray())
        copies += p.toObject().value(QStringLiteral("title")).toString() == title ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(state(10032, kMetaWeblog).ServerPostId, retried.Text);
}

// Cancelling a request must bring one report for each of its posts, whether the post is being sent
// or still waits its turn, as the hub waits for all of them.
TEST_F(BlogManager, CancelEndsEveryPostOfARequestOnceAndFindsRunningPosts)
{
    setApiLink(kMetaWeblog, faults->baseUrl() + QStringLiteral("/slow"));
    entry(10040, QStringLiteral("Slow one"));
    entry(10041, QStringLiteral("Slow two"));
    const TPvLkPublishPostRec request = twoPosts({10040, 901}, {10041, 902});
    const std::int32_t id = manager->PublishPost(request);
    ASSERT_GT(id, 0);
    // Waiting for the first start makes sure the cancel meets a post that is held by the silent
    // peer, not a request that has yet to begin.
    ASSERT_TRUE(events.waitFor(events.started, 1));
    TPvLkRunningPostTaskRec running;
    // Only one start was waited for, yet the second post must be found too, with its own task id
    // 902. The lookup goes by article and blog list.
    manager->FindRunningPostTask(10041, kMetaWeblog, running);
    EXPECT_TRUE(running.Found);
    EXPECT_EQ(running.TaskId, 902);
    manager->CancelTask(id, 0);
    ASSERT_TRUE(events.waitFor(events.published, 2));
    // Both reports carry code 4, so a cancelled post can be told from one that ran into a timeout.
    for (const auto& done : events.published) {
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, 4);
    }
    // The record is reused and still says Found from the first lookup, so the call must clear it.
    manager->FindRunningPostTask(10041, kMetaWeblog, running);
    EXPECT_FALSE(running.Found);
}

TEST_F(BlogManager, BeforeDestroyReturnsWhileAWorkerWaitsOnTheProgram)
{
    setApiLink(kMetaWeblog, faults->baseUrl() + QStringLiteral("/slow"));
    entry(10045, QStringLiteral("Held"));
    // The promise holds the completion handler until the test lets it go, standing in for a
    // program that cannot answer yet.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reports{0};
    // the program's side is busy: the completion waits for the main thread, which is in BeforeDestroy
    manager->SetOnPublishPostComplete([&](TPvLkPublishPostCompleteRec&) {
        ++reports;
        released.wait();
    });
    const TPvLkPublishPostRec request = twoPosts({10045, 960}, {10046, 961});
    ASSERT_GT(manager->PublishPost(request), 0);
    ASSERT_TRUE(events.waitFor(events.started, 1));
    // BeforeDestroy runs on a thread of its own so that the test can limit the wait. It must
    // return within 20 seconds although the handler has not been released.
    auto destroyed = std::async(std::launch::async, [&] { manager->BeforeDestroy(); });
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "BeforeDestroy waits for the program";
    // Released only after BeforeDestroy has returned; the other way round the test would prove
    // nothing. It must also come before the manager is let go, because joining a worker that is
    // still held would never end.
    release.set_value();
    EXPECT_EQ(manager->PublishPost(request), 0); // nothing is queued any more
    manager = nullptr; // the last release joins the worker
    // The counter is read after the join, when no handler can run any more. The request had two
    // posts, but only the report that was already being delivered counts.
    EXPECT_EQ(reports.load(), 1); // the report after BeforeDestroy was dropped
}

// An exception from the program's handler must not escape into the worker or spoil the post: it
// becomes an error message and publishing goes on.
TEST_F(BlogManager, AHandlerThatRaisesIsReportedAndThePostStillEnds)
{
    // Replaces the fixture's start handler only; the completion and the error message still reach
    // the event log.
    manager->SetOnPublishPostStart([](std::int32_t, TPvLkIntegerArray&) { throw std::runtime_error("the program failed"); });
    entry(10047, QStringLiteral("Raised"));
    const TPvLkPublishPostCompleteRec done = publish(10047, kWordPress, 970);
    EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    std::lock_guard<std::mutex> g(events.lock);
    EXPECT_EQ(events.errors, QStringList{QStringLiteral("the program failed")});
}

// The same import runs three times: into an empty store, again with overwriting off, and again
// with it on. Each run is judged by its counts and by the reasons given for the items left out.
TEST_F(BlogManager, ImportSkipsOrOverwritesWhatIsStoredAndSaysWhy)
{
    // two new posts, a comment on the first, and a page; dated a year ahead, the posts are the
    // newest of the shared blog whatever other tests made
    QStringList ids;
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addYears(1);
    for (const char* title : {"Imported one", "Imported two"}) {
        QJsonObject post;
        post.insert(QStringLiteral("title"), QString::fromLatin1(title));
        // Each post is dated 60 seconds after the one before, with no offset for the first and one
        // minute for the second, so their order on the blog is certain.
        post.insert(QStringLiteral("date_created_gmt"),
                    QStringLiteral("dateTime:") + ahead.addSecs(ids.size() * 60).toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")));
        post.insert(QStringLiteral("description"), QStringLiteral("<p>Body</p>"));
        ids.append(blogQuery(*peer, QStringLiteral("metaWeblog.newPost"), {1, peer->user(), peer->password(), post, true}).toString());
    }
    QJsonObject comment;
    comment.insert(QStringLiteral("content"), QStringLiteral("On the first"));
    // The comment hangs on the first post, one of the two that the import takes, so its post will
    // be in the store when the comments are saved.
    blogQuery(*peer, QStringLiteral("wp.newComment"), {1, peer->user(), peer->password(), ids[0].toInt(), comment});
    QJsonObject page;
    page.insert(QStringLiteral("title"), QStringLiteral("Imported page"));
    page.insert(QStringLiteral("description"), QStringLiteral("<p>Page</p>"));
    blogQuery(*peer, QStringLiteral("wp.newPage"), {1, peer->user(), peer->password(), page, true});

    TPvLkImportPostRec request;
    // Both lists lead to the same blog through different interfaces, which lets one run show what
    // each interface can import.
    request.BlogLists = {{kWordPress, 0}, {kMetaWeblog, 0}};
    request.PostCount = 2;    // "Only last: 2"
    request.PageCount = 0;    // "All"
    request.CommentCount = 0; // "All"
    // Runs the import once and returns its own report, found by its position in the list as in
    // publish.
    auto run = [&](bool overwrite) {
        request.Options[3] = overwrite ? 1 : 0;
        const qsizetype before = events.imports.size();
        EXPECT_GT(manager->ImportPost(request), 0);
        EXPECT_TRUE(events.waitFor(events.imports, before + 1));
        std::lock_guard<std::mutex> g(events.lock);
        return events.imports.value(before);
    };
    // Finds the result for one blog list and kind: 0 for posts, 1 for pages, 2 for comments. A
    // missing one fails the test and returns an empty record, so the checks that follow can still
    // run.
    auto section = [](const TPvLkImportPostCompleteRec& done, std::int32_t blogList, std::uint8_t kind) {
        for (const auto& r : done.Results)
            if (r.BlogListId == blogList && r.Kind == kind)
                return r;
        ADD_FAILURE() << "no result for blog list " << blogList << " kind " << int(kind);
        return TPvLkBlogImportPostCompleteRec{};
    };
    auto reasons = [](const TPvLkBlogImportPostCompleteRec& r) {
        QList<std::int32_t> out;
        for (const auto& f : r.FailedItems)
            out.append(f.Reason);
        return out;
    };

    const TPvLkImportPostCompleteRec first = run(false);
    ASSERT_TRUE(first.TaskAction.ExecutionStatus.Success) << first.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // Two blog lists times three kinds give six results, including the one for the kind that is
    // not supported.
    EXPECT_EQ(first.Results.size(), 6);
    const auto posts = section(first, kWordPress, 0);
    EXPECT_EQ(posts.Total, 2);
    EXPECT_EQ(posts.Saved, 2);
    const auto pages = section(first, kWordPress, 1);
    // Other tests may have left pages on the shared blog, so only a lower limit is known; whatever
    // was found must have been saved.
    EXPECT_GE(pages.Total, 1);
    EXPECT_EQ(pages.Saved, pages.Total);
    const auto comments = section(first, kWordPress, 2);
    EXPECT_EQ(comments.Saved, 1); // only the imported post's comment has its post stored
    // Reason 8 marks comments left out because their post is not in the store. There are such
    // comments whenever the blog holds some on posts outside the two imported ones.
    EXPECT_TRUE(reasons(comments).contains(8));
    // the MetaWeblog interface lists no pages: not supported, the other kinds still come
    EXPECT_EQ(section(first, kMetaWeblog, 1).TaskAction.ExecutionStatus.ErrorCode, 128);
    // A total of -1 sets a kind that could not be listed apart from one that was listed and found
    // empty.
    EXPECT_EQ(section(first, kMetaWeblog, 1).Total, -1);
    // The posts were just imported through the WordPress list, yet none is skipped here: what is
    // stored counts per blog list, not per blog.
    EXPECT_EQ(section(first, kMetaWeblog, 0).Skipped, 0);
    TPvLkBlogPostStateRec stored;
    TPvQjExecResultRec r;
    // The link from the server's id back to the entry is what the later runs rely on to recognise
    // a post they already have.
    ASSERT_TRUE(dbTask->BlogService()->FindPostByServerId(kWordPress, ids[1], stored, r));

    {
        // The import fills this map from its own thread, so it is read under its lock.
        std::lock_guard<std::mutex> g(articles->lock);
        EXPECT_EQ(articles->imported[static_cast<std::int32_t>(stored.ArticleId)].Title, QStringLiteral("Imported two"));
    }
    EXPECT_EQ(events.sections.first().BlogListId, kWordPress);

    const TPvLkImportPostCompleteRec again = run(false);
    EXPECT_EQ(section(again, kWordPress, 0).Skipped, 2);
    // Reason 7 stands for a post that is already stored, once for each of the two. Comments that
    // are already stored get reason 9 instead.
    EXPECT_EQ(reasons(section(again, kWordPress, 0)), (QList<std::int32_t>{7, 7}));
    EXPECT_TRUE(reasons(section(again, kWordPress, 2)).contains(9));

    const int savesBefore = articles->saves;
    const TPvLkImportPostCompleteRec overwritten = run(true);
    EXPECT_EQ(section(overwritten, kWordPress, 0).Saved, 2);
    TPvLkBlogPostStateRec after;
    ASSERT_TRUE(dbTask->BlogService()->FindPostByServerId(kWordPress, ids[1], after, r));
    EXPECT_EQ(after.ArticleId, stored.ArticleId); // the same entry, overwritten
    // The entry keeps its number, so the growing count of saves is what shows that its content was
    // written again.
    EXPECT_GT(articles->saves, savesBefore);
}

// Two target posts are used so that the trackback and the pingback can be checked apart: 10062
// gets the first, 10060 the second.
TEST_F(BlogManager, TrackbacksAndPingbacksReachTheLinkedPost)
{
    entry(10060, QStringLiteral("Linked to"));
    const TPvLkPublishPostCompleteRec target = publish(10060, kWordPress, 980);
    ASSERT_TRUE(target.TaskAction.ExecutionStatus.Success) << target.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // The entry has no links to notify, so the completion must not announce a ping report that
    // would never come.
    EXPECT_FALSE(target.PingPending);
    entry(10062, QStringLiteral("Tracked back"));
    const TPvLkPublishPostCompleteRec other = publish(10062, kWordPress, 982);
    ASSERT_TRUE(other.TaskAction.ExecutionStatus.Success) << other.TaskAction.ExecutionStatus.ErrorMessage.toStdString();

    TPvCLkGetPingAutoDiscoveryRec discover;
    discover.URL = target.Permalink;
    manager->GetPingAutoDiscovery(discover);
    // A page that offers no pingback address is still a successful lookup, with an empty address
    // as its answer.
    discover.URL = faults->baseUrl() + QStringLiteral("/page");
    manager->GetPingAutoDiscovery(discover);
    ASSERT_TRUE(events.waitFor(events.discoveries, 2));
    // The reports are matched by their URL, so the order in which the two lookups end does not
    // matter.
    for (const auto& d : events.discoveries) {
        EXPECT_TRUE(d.TaskAction.ExecutionStatus.Success) << d.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(d.PingUrl, d.URL == target.Permalink ? peer->xmlrpc() : QString()) << d.URL.toStdString();
    }

    TPvLkBlogPostContentRec& c = entry(10061, QStringLiteral("Linking"));
    c.IntroHTML = QStringLiteral("<p>See <a href=\"%1\">this</a></p>").arg(target.Permalink);
    c.TrackbackUrls = {other.Permalink + QStringLiteral("trackback/")}; // the blog's trackback address of a post
    c.PingbackLinks = {target.Permalink, faults->baseUrl() + QStringLiteral("/page")};
    const TPvLkPublishPostCompleteRec linking = publish(10061, kWordPress, 981);
    ASSERT_TRUE(linking.TaskAction.ExecutionStatus.Success) << linking.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // Publishing ends first and only announces the pings. Their outcome comes in a separate report
    // under the same task id, so a failed ping cannot turn a published post into a failure.
    EXPECT_TRUE(linking.PingPending);
    ASSERT_TRUE(events.waitFor(events.pings, 1));
    const TPvLkPingBlogCompleteRec pinged = events.pings[0];
    EXPECT_EQ(pinged.TaskAction.TaskID, 981);
    EXPECT_EQ(pinged.ArticleId, 10061);
    // One trackback and two pingback links make three results, trackbacks first, then the links in
    // the order they were given.
    ASSERT_EQ(pinged.Pings.size(), 3);
    EXPECT_TRUE(pinged.Pings[0].Status.Success) << pinged.Pings[0].Status.ErrorMessage.toStdString(); // trackback
    EXPECT_TRUE(pinged.Pings[1].Status.Success) << pinged.Pings[1].Status.ErrorMessage.toStdString(); // pingback, or already registered
    EXPECT_EQ(pinged.Pings[2].Status.ErrorCode, 128);                                                   // a page without pingbacks
    // the pingback may have come from the blog itself first: ours then counts as sent
    const auto kindsOn = [&](const QString& postId) {
        QStringList kinds;
        for (const QJsonValue& v : blogQuery(*peer, QStringLiteral("wp.getComments"),
                                             {1, peer->user(), peer->password(), QJsonObject{{QStringLiteral("post_id"), postId}}})
                                       .toArray())
            kinds.append(v.toObject().value(QStringLiteral("type")).toString());
        return kinds;
    };
    // Exactly one entry is expected: the trackback arrived once, and no pingback went to this post
    // because the text does not link to it.
    EXPECT_EQ(kindsOn(other.Text), QStringList{QStringLiteral("trackback")});
    // the blog's own cron ping and ours can pass its duplicate check together, so two may land
    QStringList onTarget = kindsOn(target.Text);
    // Repetitions are removed before the comparison, which leaves the kind as the thing tested.
    onTarget.removeDuplicates();
    EXPECT_EQ(onTarget, QStringList{QStringLiteral("pingback")});
}

// A planned synchronisation reports comments newer than a stored point in time. The test follows
// that point through the first run, a new comment, and a restart, and then looks at how refused
// credentials stop a task.
TEST_F(BlogManager, PlannedCommentSyncAlertsOnlyNewCommentsAcrossARestart)
{
    entry(10070, QStringLiteral("Watched"));
    const TPvLkPublishPostCompleteRec watched = publish(10070, kWordPress, 990);
    ASSERT_TRUE(watched.TaskAction.ExecutionStatus.Success) << watched.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    const auto comment = [&](const QString& text) {
        blogQuery(*peer, QStringLiteral("wp.newComment"),
                  {1, peer->user(), peer->password(), watched.Text.toInt(), QJsonObject{{QStringLiteral("content"), text}}});
    };
    comment(QStringLiteral("Old one"));
    // Waits until the given number of runs has ended and returns the last of them: for 2 it waits
    // for two reports and returns index 1. The count starts again when the list is cleared.
    const auto plannedRun = [&](qsizetype count) {
        EXPECT_TRUE(events.waitFor(events.commentSyncs, count));
        std::lock_guard<std::mutex> g(events.lock);
        return events.commentSyncs.value(count - 1);
    };
    // Gathers the texts of all alerts so far, so a comment that is announced twice appears twice
    // and fails the comparison.
    const auto alerted = [&] {
        QStringList texts;
        std::lock_guard<std::mutex> g(events.lock);
        for (const auto& r : events.comments)
            for (const auto& c : r.Comments)
                texts.append(c.Content);
        return texts;
    };
    TPvLkPlanningTaskInfoRec plan;
    // The third value is 30000 plus the blog list, so 30001 is list 1; the task for the wrong
    // password below uses 30009.
    plan.Tasks.append({0, 0, 30000 + kWordPress, 0, 0, QString(), QString()}); // every look, for the test
    manager->SetOptions(PvBlogOption::AutoSyncComments);
    manager->AddPlanningTask(plan);
    manager->SetPlanningActive(true, 1);

    // the first run only sets the sync point: no old comment is news
    EXPECT_TRUE(plannedRun(1).TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(plannedRun(1).NewComments, 0);
    TPvQjExecResultRec r;
    // The sync point has to be in the store after the first run, or nothing would remain of it
    // after the restart.
    EXPECT_FALSE(dbTask->BlogService()->GetCommentSync(kWordPress, r).isEmpty());
    std::this_thread::sleep_for(std::chrono::seconds(1)); // blog dates have whole seconds
    comment(QStringLiteral("New one"));
    qsizetype run = 2;
    // A run may already be under way when the comment is made and miss it, so further runs are
    // awaited, up to the nineteenth, until the alert is there.
    while (alerted().isEmpty() && run < 20)
        plannedRun(run++);
    EXPECT_EQ(alerted(), QStringList{QStringLiteral("New one")});

    // a restart: the stored sync point holds, and a comment made meanwhile is news once
    manager->BeforeDestroy();
    manager = nullptr;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    comment(QStringLiteral("While away"));
    {
        // Cleared while no manager exists, so no late report can slip in. From here on the counts
        // and the alerts belong to the new manager.
        std::lock_guard<std::mutex> g(events.lock);
        events.comments.clear();
        events.commentSyncs.clear();
    }
    // A new manager knows nothing of the old one: the handlers, access to the store, the options
    // and the plan are all given again. Only the sync point comes from the store.
    manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    events.bind(*manager);
    manager->SetDatabaseToken(token, kPasskey);
    manager->SetOptions(PvBlogOption::AutoSyncComments);
    manager->AddPlanningTask(plan);
    manager->SetPlanningActive(true, 1);
    // Two runs are awaited: the first announces the comment and the second shows that it is not
    // announced again.
    plannedRun(2);
    EXPECT_EQ(alerted(), QStringList{QStringLiteral("While away")});

    // refused credentials pause the task until it is registered again
    TPvLkPlanningTaskInfoRec refused;
    refused.Tasks.append({0, 0, 30000 + kWrongPassword, 0, 0, QString(), QString()});
    manager->AddPlanningTask(refused);
    const auto rejections = [&] {
        std::lock_guard<std::mutex> g(events.lock);
        return events.rejected;
    };
    // Looks every 100 milliseconds, at most 100 times, which allows about ten seconds for the
    // rejection.
    for (int i = 0; i < 100 && rejections() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(rejections(), 1);
    const qsizetype runs = events.commentSyncs.size();
    // The plan with the valid list keeps running, so its reports serve as the clock: after two
    // more of them the refused task would have tried again if it were not paused.
    plannedRun(runs + 2); // two more looks at the plan
    EXPECT_EQ(rejections(), 1);
    // Registering the same task again lifts the pause, so the wrong password is tried once more
    // and the count goes from 1 to 2.
    manager->AddPlanningTask(refused);
    for (int i = 0; i < 100 && rejections() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(rejections(), 2);
}

// The template comes from a test post that is published, fetched as a page and removed. Its title
// and content become place holders, and no trace of it may remain in the file or on the blog.
TEST_F(BlogManager, ATemplateIsTheBlogsPageWithPlaceHoldersAndNoScripts)
{
    TempFolder folder;
    TPvLkGetTemplateRec request;
    request.BlogListId = kWordPress;
    // The target is a folder inside the temporary one, so files written beside it by mistake are
    // seen by the check of the folder's contents.
    request.Folder = folder.file(QStringLiteral("template"));
    manager->GetTemplate(request);
    ASSERT_TRUE(events.waitFor(events.templates, 1));
    const TPvLkGetTemplateCompleteRec done = events.templates[0];
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(done.Flag, 0) << done.Notice.toStdString();
    const QString page = QString::fromUtf8(readFile(done.TemplateFile));
    EXPECT_TRUE(page.contains(QLatin1String("{[pv_title]}")));
    EXPECT_TRUE(page.contains(QLatin1String("{[pv_content]}")));
    EXPECT_FALSE(page.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    // PVTITLE begins the title of the test post; finding it here would mean that one of its places
    // on the page was not replaced.
    EXPECT_FALSE(page.contains(QLatin1String("PVTITLE")));
    // only files named by the library, all in the folder
    const QMap<QString, QByteArray> files = folderContents(folder.path());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^template(/index\\.htm|/res\\d{3}\\.(css|png|jpg|jpeg|gif|webp|bin))?$")).match(it.key()).hasMatch())
            << it.key().toStdString();
    // the test post is gone from the blog
    for (const QJsonValue& p : blogQuery(*peer, QStringLiteral("metaWeblog.getRecentPosts"), {1, peer->user(), peer->password(), 20}).toArray())
        EXPECT_FALSE(p.toObject().value(QStringLiteral("title")).toString().startsWith(QLatin1String("PVTITLE")));
}

// Each change is checked twice: in the completion and by asking the blog for the comment's status.
TEST_F(BlogManager, CommentsAreModeratedOnTheBlog)
{
    entry(10080, QStringLiteral("Moderated"));
    const TPvLkPublishPostCompleteRec post = publish(10080, kWordPress, 995);
    ASSERT_TRUE(post.TaskAction.ExecutionStatus.Success) << post.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    const QString id = QString::number(blogQuery(*peer, QStringLiteral("wp.newComment"),
                                                 {1, peer->user(), peer->password(), post.Text.toInt(),
                                                  QJsonObject{{QStringLiteral("content"), QStringLiteral("Moderate me")}}})
                                           .toInt());
    const auto status = [&] {
        return blogQuery(*peer, QStringLiteral("wp.getComment"), {1, peer->user(), peer->password(), id.toInt()})
            .toObject()
            .value(QStringLiteral("status"))
            .toString();
    };
    // The order matters, since each status must differ from the one before to show that the call
    // took effect. The last case goes through an interface without comment calls: it ends with 128
    // and the comment stays approved.
    struct Case {
        std::uint8_t kind;
        std::int32_t blogList;
        std::uint8_t code;
        const char* status;
    } cases[] = {{3, kWordPress, 0, "spam"}, {2, kWordPress, 0, "hold"}, {1, kWordPress, 0, "approve"}, {1, kMetaWeblog, 128, "approve"}};
    qsizetype n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        TPvJEditCommentInfoRec edit;
        edit.Kind = k.kind;
        // This is the program's own number for the comment and is only handed back in the
        // completion; the blog finds the comment by ServerCommentId.
        edit.CommentId = 77;
        edit.BlogListId = k.blogList;
        edit.ServerCommentId = id;
        ASSERT_GT(manager->EditComment(edit), 0);
        // Waiting for each completion before the next edit keeps the changes in order and makes n
        // - 1 the index of the edit just made.
        ASSERT_TRUE(events.waitFor(events.moderated, ++n));
        const TPvLkCommentTaskCompleteRec done = events.moderated[n - 1];
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, k.code) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(done.ChangeKind, k.kind);
        EXPECT_EQ(done.CommentId, 77);
        EXPECT_EQ(status(), QString::fromLatin1(k.status));
    }
    TPvJDeleteCommentInfoRec del;
    del.CommentId = 77;
    del.BlogListId = kWordPress;
    del.ServerCommentId = id;
    manager->DeleteComment(del);
    // The deletion is reported in the same list as the edits, so the count simply goes on to five.
    ASSERT_TRUE(events.waitFor(events.moderated, ++n));
    EXPECT_TRUE(events.moderated[n - 1].TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(status(), QStringLiteral("trash"));
}

TEST_F(BlogManager, BlogListsAndCommentsComeFromTheBlog)
{
    TPvLkGetBlogListsRec lists;
    lists.AccountId = 30001;
    lists.HostId = PvBlogApi::WordPress;
    lists.ApiUrl = peer->xmlrpc();
    lists.UserName = peer->user();
    lists.Password = peer->password();
    manager->GetBlogLists(lists);
    // The same record is changed and sent again: the second request uses the Blogger interface
    // with a wrong password and must not affect the first.
    lists.HostId = PvBlogApi::Blogger;
    lists.Password = QStringLiteral("wrong");
    manager->GetBlogLists(lists);
    ASSERT_TRUE(events.waitFor(events.blogLists, 2));
    // The two requests may end in either order, so each report is judged by its own outcome.
    for (const auto& done : events.blogLists) {
        if (done.TaskAction.ExecutionStatus.Success) {
            ASSERT_EQ(done.Blogs.size(), 1);
            EXPECT_EQ(done.Blogs[0].BlogId, QStringLiteral("1"));
            EXPECT_EQ(done.Blogs[0].Name, QStringLiteral("Blog peer"));
        } else {
            EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, 109);
        }
    }

    entry(10050, QStringLiteral("Commented"));
    const TPvLkPublishPostCompleteRec done = publish(10050, kWordPress, 950);
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    QJsonObject comment;
    comment.insert(QStringLiteral("content"), QStringLiteral("Nice & true"));
    blogQuery(*peer, QStringLiteral("wp.newComment"), {1, peer->user(), peer->password(), done.Text.toInt(), comment});
    TPvLkGetCommentRec get;
    // Naming the article limits the synchronisation to its comments, so what other tests left on
    // the blog does not count.
    get.ArticleId = 10050;
    manager->GetComments(get);
    ASSERT_TRUE(events.waitFor(events.commentSyncs, 1));
    EXPECT_TRUE(events.commentSyncs[0].TaskAction.ExecutionStatus.Success)
        << events.commentSyncs[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(events.commentSyncs[0].NewComments, 1);
    ASSERT_EQ(events.comments.size(), 1);
    EXPECT_EQ(events.comments[0].TaskAction.ActionCode, 72);
    ASSERT_EQ(events.comments[0].Comments.size(), 1);
    // The text comes back with a plain ampersand, although the blog may hand it out escaped.
    EXPECT_EQ(events.comments[0].Comments[0].Content, QStringLiteral("Nice & true"));
    EXPECT_EQ(events.comments[0].Comments[0].Status, 1);
    EXPECT_TRUE(pv::isDateTimeSet(events.comments[0].Comments[0].Created));

    // stored now: the next synchronisation has nothing new
    manager->GetComments(get);
    ASSERT_TRUE(events.waitFor(events.commentSyncs, 2));
    EXPECT_EQ(events.commentSyncs[1].NewComments, 0);
    // The second run still reports its end, but no report of received comments is raised when
    // there is nothing new.
    EXPECT_EQ(events.comments.size(), 1);
}

} // namespace
