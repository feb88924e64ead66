// Weblog ping services told of a published post: one completion per service between the post's
// completion and the weblog ping completion; a refusing or broken service leaves the post published.
#include "BlogManagerFixture.h"

#include <optional>

using namespace pvtest;
using namespace blogtest;

namespace {

// The calls the ping services received since `from` was cleared, at least `count` of them.
QList<QJsonObject> pingCalls(PythonPeer& services, QList<QJsonObject>& from, qsizetype count)
{
    // Each line the peer prints is one call as a JSON object. Reading stops once enough have come
    // or after 200 reads, so a call that never arrives shows as a short list the caller's
    // comparison catches. Calls beyond the count that came in the same read are kept too.
    for (int attempt = 0; attempt < 200 && from.size() < count; ++attempt)
        for (const QByteArray& line : services.readAllStdout().split('\n'))
            if (!line.trimmed().isEmpty())
                from.append(QJsonDocument::fromJson(line).object());
    // The list is filled in place and also returned as a copy, so a second request with the same
    // list counts what it already holds.
    return from;
}

// One article for one target on the WordPress blog list, task type 100 with page flag 0, which is
// a post. The services belong to the request as a whole; UseForPing on the target says whether it
// takes part.
TPvLkPublishPostRec pingRequest(std::int32_t article, std::int32_t taskId, bool useForPing, const TPvLkPingServerArray& servers)
{
    TPvLkPublishPostRec r;
    TPvJPostBlogListInfoRec target;
    target.BlogListId = kWordPress;
    target.TaskId = taskId;
    target.TaskType = 100;
    target.UseForPing = useForPing ? 1 : 0;
    r.Tasks.append({article, 0, {target}});
    r.PingServers = servers;
    return r;
}

// An empty path gives a service with no address at all, not the peer's base address, so that a
// test can ask for a ping that cannot be sent.
TPvLkPingServerRec pingService(const PythonPeer& services, std::int32_t id, const QString& path)
{
    return {id, QStringLiteral("Service %1").arg(id), path.isEmpty() ? QString() : services.baseUrl() + path};
}

// One post is published with five services, each ending in another way, to show that the pings run
// in the request's order and that a failed one stops neither those after it nor the post.
TEST_F(BlogManager, EachServiceIsToldOnceAndItsFaultEndsOnlyItsOwnPing)
{
    QList<QJsonObject> received;
    pingServices->readAllStdout(); // calls of earlier tests
    const auto service = [&](std::int32_t id, const QString& path) { return pingService(*pingServices, id, path); };
    // The name carries a letter outside ASCII and an ampersand, so comparing it with what the peer
    // received shows that encoding and escaping survive the trip.
    exec(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_NAME = ?, PQZJBL_URL = ? where PQZJBL_ID = ?"),
         {QStringLiteral("Blög & Co"), QStringLiteral("http://blog.example/"), kWordPress});
    entry(10201, QStringLiteral("Pinged"));
    // The positive number only says the job was taken; the outcome arrives later through the
    // reports in events.
    ASSERT_GT(manager->PublishPost(pingRequest(10201, 1201, true,
                                           {service(1, QStringLiteral("/ok")), service(2, QStringLiteral("/refuse")),
                                            service(3, QStringLiteral("/plain")), service(4, QString()),
                                            service(5, QStringLiteral("/missing"))})),
              0);
    // The weblog ping completion is the last report of the job, so once it is here the lists for
    // the post and the services are complete and can be indexed below.
    ASSERT_TRUE(events.waitFor(events.pings, 1));
    ASSERT_EQ(events.published.size(), 1);
    const TPvLkPublishPostCompleteRec& done = events.published[0];
    ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // Tells the receiver of the post's completion that ping reports are still to follow.
    EXPECT_TRUE(done.PingPending);

    struct Expected {
        std::int32_t id;
        bool success;
        std::uint8_t code;
        QString message;
    };
    // Service 4 has no address and ends with code 130 without any call. An empty message means the
    // text is not compared; the one given for service 2 has a plain ampersand, so the fault's text
    // must arrive unescaped.
    const QList<Expected> expected = {{1, true, 0, {}},
                                      {2, false, PvBlogError::ServerFault, QStringLiteral("Blog & address not accepted")},
                                      {3, true, 0, {}},
                                      {4, false, 130, {}},
                                      {5, false, PvBlogError::HtmlReply, {}}};
    // Stops here on a wrong count, as the loop indexes both lists by the same position.
    ASSERT_EQ(events.pingServers.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const TPvLkPingServerCompleteRec& r = events.pingServers[i];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(r.PingServiceId, expected[i].id);
        EXPECT_EQ(r.ArticleId, 10201);
        EXPECT_EQ(r.BlogListId, kWordPress);
        EXPECT_EQ(r.TaskAction.TaskID, 1201);
        EXPECT_EQ(r.TaskAction.ExecutionStatus.Success, expected[i].success);
        EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorCode, expected[i].code);
        if (!expected[i].message.isEmpty())
            EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorMessage, expected[i].message);
    }
    EXPECT_EQ(events.pings[0].TaskAction.TaskID, 1201);

    // what the services received: the blog's name and address, and the post where the call takes it
    const QList<QJsonObject> got = pingCalls(*pingServices, received, 5);
    QStringList seen;
    for (const QJsonObject& c : got) {
        seen.append(c.value(QStringLiteral("path")).toString() + QLatin1Char(' ') + c.value(QStringLiteral("method")).toString());
        EXPECT_TRUE(c.value(QStringLiteral("type")).toString().startsWith(QStringLiteral("text/xml")));
        const QJsonArray params = c.value(QStringLiteral("params")).toArray();
        EXPECT_EQ(params.at(0).toString(), QStringLiteral("Blög & Co"));
        EXPECT_EQ(params.at(1).toString(), QStringLiteral("http://blog.example/"));
        // Only the extended call has a third parameter, the address of the published post; the
        // plain call ends after name and address.
        if (c.value(QStringLiteral("method")).toString() == QLatin1String("weblogUpdates.extendedPing"))
            EXPECT_EQ(params.at(2).toString(), done.Permalink);
    }
    // Five calls come from the four services with an address: /plain is called a second time with
    // the plain method and then counts as a success, while /refuse and /missing get no second
    // call.
    EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(),
              "/ok weblogUpdates.extendedPing\n/refuse weblogUpdates.extendedPing\n/plain weblogUpdates.extendedPing\n"
              "/plain weblogUpdates.ping\n/missing weblogUpdates.extendedPing");

    // the post stays published whatever the services said
    EXPECT_EQ(state(10201, kWordPress).PostStatus, 10);
    EXPECT_EQ(serverPost(done.Text).value(QStringLiteral("post_status")).toString(), QStringLiteral("publish"));
}

// The start handler may replace the list of service ids, and its answer outranks UseForPing:
// naming service 1 pings it even for a target not used for pings, while leaving the list alone
// there pings none.
TEST_F(BlogManager, TheStartReportChoosesTheServicesAndDraftsPingNone)
{
    struct Case {
        const char* name;
        bool useForPing;
        bool draft;
        std::optional<TPvLkIntegerArray> chosen; // what the start handler answers; none: left as it was
        QStringList pinged;
    };
    // The cases ping 2 + 1 + 1 + 0 + 0 services, which gives the total of 4 checked after the
    // loop.
    const QList<Case> cases = {
        {"all of the request's", true, false, std::nullopt, {QStringLiteral("/ok"), QStringLiteral("/plain")}},
        {"the handler's choice", true, false, TPvLkIntegerArray{3}, {QStringLiteral("/plain")}},
        {"the handler names them for a target not used for pings", false, false, TPvLkIntegerArray{1}, {QStringLiteral("/ok")}},
        {"a target not used for pings", false, false, std::nullopt, {}},
        {"a draft", true, true, std::nullopt, {}},
    };
    QList<QJsonObject> received;
    const auto service = [&](std::int32_t id, const QString& path) { return pingService(*pingServices, id, path); };
    // Both numbers go up by one per case, so every case publishes an entry of its own as a new
    // post and no state carries over.
    std::int32_t article = 10210;
    std::int32_t taskId = 1210;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->SetOnPublishPostStart([&](std::int32_t, TPvLkIntegerArray& ids) {
            if (c.chosen)
                ids = *c.chosen;
        });
        entry(article, QString::fromUtf8(c.name)).Draft = c.draft;
        // The report lists grow over the whole test, so this case's reports start at the counts
        // taken here.
        const qsizetype before = events.published.size();
        const qsizetype servicesBefore = events.pingServers.size();
        received.clear();
        pingServices->readAllStdout();
        ASSERT_GT(manager->PublishPost(pingRequest(article, taskId, c.useForPing, {service(1, QStringLiteral("/ok")), service(3, QStringLiteral("/plain"))})), 0);
        // Waits for the post rather than for a ping, since a case without pings has no service
        // report to wait for.
        ASSERT_TRUE(events.waitFor(events.published, before + 1));
        const TPvLkPublishPostCompleteRec done = events.published[before];
        ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(done.PingPending, !c.pinged.isEmpty());
        if (!c.pinged.isEmpty()) {
            ASSERT_TRUE(events.waitFor(events.pingServers, servicesBefore + c.pinged.size()));
            // A path is listed once however often it was called, because /plain gets two calls for
            // one ping and the second may or may not have been read yet.
            QStringList paths;
            for (const QJsonObject& call : pingCalls(*pingServices, received, c.pinged.size()))
                if (!paths.contains(call.value(QStringLiteral("path")).toString()))
                    paths.append(call.value(QStringLiteral("path")).toString());
            EXPECT_EQ(paths.join(QLatin1Char(' ')).toStdString(), c.pinged.join(QLatin1Char(' ')).toStdString());
        }
        ++article;
        ++taskId;
    }
    // a post that pings nothing sends nothing and reports no service
    EXPECT_EQ(events.pingServers.size(), 4);
}

// The same entry is published twice, first as a new post and then as an edit, and the handler must
// be asked both times.
TEST_F(BlogManager, ThePingListIsAskedWhenAPostStartsAndItsAnswerIsPinged)
{
    struct Asked {
        bool newPost;
        std::int32_t article;
        TPvLkIntegerArray given;
        std::uint8_t kind;
    };
    // Guards the list below, as the handler can run on a library thread while the test reads.
    std::mutex lock;
    QList<Asked> asked;
    // the start report leaves all of the request's services; the ping list keeps the second only
    manager->SetOnGetPublishPostPingList([&](bool newPost, std::int32_t article, TPvLkIntegerArray& ids, std::uint8_t kind) {
        std::lock_guard<std::mutex> g(lock);
        // Recorded before the list is overwritten, so it keeps the ids the handler was given.
        asked.append({newPost, article, ids, kind});
        ids = {3};
    });
    const auto service = [&](std::int32_t id, const QString& path) { return pingService(*pingServices, id, path); };
    entry(10220, QStringLiteral("Ping list"));
    QList<QJsonObject> received;
    // The order matters: the second pass edits the post that the first one made.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "new post" : "edited post");
        const qsizetype before = events.published.size();
        const qsizetype servicesBefore = events.pingServers.size();
        received.clear();
        pingServices->readAllStdout();
        ASSERT_GT(manager->PublishPost(pingRequest(10220, first ? 1220 : 1221, true,
                                                   {service(1, QStringLiteral("/ok")), service(3, QStringLiteral("/plain"))})),
                  0);
        ASSERT_TRUE(events.waitFor(events.published, before + 1));
        ASSERT_TRUE(events.published[before].TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(events.published[before].NewPost, first);
        ASSERT_TRUE(events.waitFor(events.pingServers, servicesBefore + 1));
        EXPECT_EQ(events.pingServers[servicesBefore].PingServiceId, 3);
        for (const QJsonObject& call : pingCalls(*pingServices, received, 1))
            EXPECT_EQ(call.value(QStringLiteral("path")).toString(), QStringLiteral("/plain"));
        std::lock_guard<std::mutex> g(lock);
        // One question for each publish, so the count is 1 after the first pass and 2 after the
        // second.
        ASSERT_EQ(asked.size(), first ? 1 : 2);
        EXPECT_EQ(asked.last().newPost, first);
        EXPECT_EQ(asked.last().article, 10220);
        EXPECT_EQ(asked.last().kind, 0);
        // Still both services in the second pass: the answer of 3 from the first publish was not
        // carried over.
        EXPECT_EQ(asked.last().given, (TPvLkIntegerArray{1, 3}));
    }
    EXPECT_EQ(events.pingServers.size(), 2);
}

} // namespace
