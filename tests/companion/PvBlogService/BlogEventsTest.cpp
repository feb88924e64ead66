// The blog manager's reports beside the completions, driven against the blog peer: an entry's
// removal after its posts, each blog list's end of an import, a machine without network, and the
// dates a blog gets when time zones are off.
#include "BlogManagerFixture.h"

using namespace pvtest;
using namespace blogtest;

namespace {

// Sends delete, import and publish requests through the blog manager and checks what it reports
// around them, such as an entry being free to go or the network being down. Each test prepares
// entries, starts a request, and blocks in events.waitFor until enough records have arrived before
// it compares them. Those records pile up within a test, so loops remember the earlier size and
// look only at what came after it. Where the report alone is not enough, the blog or the recording
// server is asked what it received.
TEST_F(BlogManager, AnEntryMayGoOnlyWhenEveryOneOfItsPostsIsDeleted)
{
    // 10251 has one post; 10252 one more whose blog refuses the credentials
    entry(10251, QStringLiteral("Removed whole"));
    entry(10252, QStringLiteral("Removed in part"));
    const TPvLkPublishPostCompleteRec whole = publish(10251, kMetaWeblog, 1301);
    const TPvLkPublishPostCompleteRec part = publish(10252, kMetaWeblog, 1302);
    ASSERT_TRUE(whole.TaskAction.ExecutionStatus.Success) << whole.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    ASSERT_TRUE(part.TaskAction.ExecutionStatus.Success) << part.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // Written straight into the database: a second post row for 10252 under the blog list with the
    // wrong password, so that its deletion fails while the real one succeeds. It borrows the
    // server id of the real post.
    TPvLkBlogPostStateRec elsewhere;
    elsewhere.ArticleId = 10252;
    elsewhere.BlogListId = kWrongPassword;
    elsewhere.ServerPostId = part.Text;
    elsewhere.PostStatus = 10;
    TPvQjExecResultRec r;
    dbTask->BlogService()->SavePostState(elsewhere, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    const TPvLkDeletePostTaskArray tasks = manager->GetArticlesDeleteTasks({10251, 10252});
    // One task per post row: one for 10251 and two for 10252.
    ASSERT_EQ(tasks.size(), 3);
    ASSERT_TRUE(events.waitFor(events.articlesChanged, 2));
    ASSERT_TRUE(events.waitFor(events.deleted, 3));
    // The flag is 1 when every deletion of the entry worked. For 10252 one of two is refused, so
    // the flag is 0, yet the report still comes after both have ended.
    struct Expected {
        std::int32_t article;
        std::uint8_t flag;
        int deletions;
    } expected[] = {{10251, 1, 1}, {10252, 0, 2}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.article);
        // Looked up by entry, since the two reports may come in either order.
        const auto it = std::find_if(events.articlesChanged.cbegin(), events.articlesChanged.cend(),
                                     [&](const auto& changed) { return changed.first.ArticleId == e.article; });
        ASSERT_NE(it, events.articlesChanged.cend());
        EXPECT_EQ(it->first.Flag, e.flag);
        EXPECT_EQ(it->second, e.deletions) << "reported after every deletion of the entry ended";
    }
    EXPECT_EQ(events.articlesChanged.size(), 2);
    // the deletion that failed is reported as such, the others took the posts off the blog
    for (const TPvLkDeletePostCompleteRec& d : events.deleted)
        EXPECT_EQ(d.TaskAction.ExecutionStatus.Success, d.BlogListId != kWrongPassword);
    // The blog moves a deleted post to its trash, so it can still be fetched and shows that
    // status.
    EXPECT_EQ(serverPost(whole.Text).value(QStringLiteral("post_status")).toString(), QStringLiteral("trash"));

    // an entry without posts gives no task, and no report
    EXPECT_TRUE(manager->GetArticlesDeleteTasks({10253}).isEmpty());
    // a plain deletion is no entry's removal
    entry(10253, QStringLiteral("Deleted alone"));
    const TPvLkPublishPostCompleteRec kept = publish(10253, kMetaWeblog, 1303);
    ASSERT_TRUE(kept.TaskAction.ExecutionStatus.Success) << kept.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    TPvLkDeletePostRec plain;
    // The row id is cast because brace initialisation refuses an implicit narrowing.
    plain.Posts.append({10253, kMetaWeblog, static_cast<std::int32_t>(state(10253, kMetaWeblog).Id), 0, 1304, 102});
    ASSERT_GT(manager->DeletePost(plain), 0);
    // Three deletions from the tasks above plus this one make four, while the count of entry
    // reports has to stay at two.
    ASSERT_TRUE(events.waitFor(events.deleted, 4));
    EXPECT_EQ(events.articlesChanged.size(), 2);
}

// Imports from one blog list that works and one that refuses the login, twice. The two rounds
// differ only in the answer the handler gives, which decides whether the failure also reaches the
// error event.
TEST_F(BlogManager, EachBlogListOfAnImportEndsWithItsOutcome)
{
    struct Case {
        const char* name;
        bool handled; // the program answers that it showed the outcome
        bool reported; // a failure reaches the error event
    } cases[] = {{"the program shows it", true, false}, {"nobody shows it", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex lock;
        QList<TPvLkBlogListBackupCompleteRec> ended;
        manager->SetOnBlogListBackupComplete([&](TPvLkBlogListBackupCompleteRec& r) {
            std::lock_guard<std::mutex> g(lock);
            ended.append(r);
            // The answer travels back through the record itself, which is why the handler takes a
            // non-const reference. The copy in ended was made before this and does not carry it.
            r.Handled = c.handled;
        });
        const qsizetype before = events.imports.size();
        const qsizetype errorsBefore = events.errors.size();
        TPvLkImportPostRec request;
        request.BlogLists = {{kMetaWeblog, 0}, {kWrongPassword, 0}};
        request.PostCount = 1;
        request.PageCount = -1;
        request.CommentCount = -1;
        const std::int32_t id = manager->ImportPost(request);
        ASSERT_GT(id, 0);
        // The import completes once for the whole request, after the ends of both its blog lists;
        // both must be in ended by now.
        ASSERT_TRUE(events.waitFor(events.imports, before + 1));
        std::lock_guard<std::mutex> g(lock);
        ASSERT_EQ(ended.size(), 2);
        // The ends are expected in the order in which the request named the blog lists.
        EXPECT_EQ(ended[0].BlogListId, kMetaWeblog);
        EXPECT_TRUE(ended[0].TaskAction.ExecutionStatus.Success) << ended[0].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(ended[1].BlogListId, kWrongPassword);
        EXPECT_FALSE(ended[1].TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(ended[1].TaskAction.ExecutionStatus.ErrorCode, PvBlogError::LoginRefused);
        for (const TPvLkBlogListBackupCompleteRec& e : ended)
            EXPECT_EQ(e.TaskAction.TaskID, id);
        std::lock_guard<std::mutex> ge(events.lock);
        // Only the messages of this round; those of the round before stay in the list.
        const QStringList errors = events.errors.mid(errorsBefore);
        // Counts just the messages naming the refused blog list, so an unrelated error does not
        // disturb the result: 0 when the handler claimed the outcome, 1 when it did not.
        EXPECT_EQ(std::count_if(errors.cbegin(), errors.cend(),
                                [](const QString& t) { return t.contains(QStringLiteral("blog list %1").arg(kWrongPassword)); }),
                  c.reported ? 1 : 0);
    }
}

// The report needs two things together: a host that cannot be found and no interface up. Each of
// the other two cases takes one of them away and must stay silent.
TEST_F(BlogManager, NoNetworkIsToldOncePerRequestAndOnlyWithoutAnInterface)
{
    // Listening without a port number lets the system choose a free one. Once closed, nobody
    // answers there and a connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port has to be read before close(), after which serverPort() returns 0.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(closed.serverPort());
    closed.close();
    struct Case {
        const char* name;
        bool interfaceUp;
        QString url;
        int told;
    } cases[] = {
        {"no interface, no such host", false, QStringLiteral("http://nosuchhost.invalid/xmlrpc.php"), 1},
        {"an interface up, no such host", true, QStringLiteral("http://nosuchhost.invalid/xmlrpc.php"), 0},
        {"no interface, a refused connection", false, refused, 0},
    };
    std::mutex lock;
    QList<std::pair<std::int32_t, std::int32_t>> told;
    manager->SetOnInternetUnavailable([&](std::int32_t taskId, std::int32_t code) {
        std::lock_guard<std::mutex> g(lock);
        told.append({taskId, code});
    });
    std::int32_t article = 10260;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe answers in place of a real look at the machine's interfaces, so the result
        // does not depend on where the test runs. The value is captured by copy and stays valid
        // after the loop.
        manager->SetNetworkProbe([up = c.interfaceUp] { return up; });
        setApiLink(kMetaWeblog, c.url);
        entry(article, QStringLiteral("Offline one"));
        entry(article + 1, QStringLiteral("Offline two"));
        const qsizetype before = events.published.size();
        {
            std::lock_guard<std::mutex> g(lock);
            // Cleared under the lock, as the handler may run on another thread.
            told.clear();
        }
        // Each post gets its entry id less 9000 as task id: 10260 goes with 1260 and 10261 with
        // 1261.
        const std::int32_t id = manager->PublishPost(twoPosts({article, article - 9000}, {article + 1, article - 8999}));
        ASSERT_GT(id, 0);
        ASSERT_TRUE(events.waitFor(events.published, before + 2));
        // Both posts fail as unreachable in every case, so the failures themselves do not differ;
        // two of them in one request still give a single report.
        for (qsizetype i = before; i < before + 2; ++i)
            EXPECT_EQ(events.published[i].TaskAction.ExecutionStatus.ErrorCode, PvBlogError::Unreachable)
                << events.published[i].TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        std::lock_guard<std::mutex> g(lock);
        ASSERT_EQ(told.size(), c.told);
        if (c.told) {
            // The report names the id PublishPost returned for the whole request, not that of a
            // single post.
            EXPECT_EQ(told[0].first, id);
            EXPECT_EQ(told[0].second, PvBlogError::Unreachable);
        }
        article += 2;
    }
    // Takes the test's probe out again.
    manager->SetNetworkProbe({});
}

TEST_F(BlogManager, WithoutTimeZonesDatesGoAsTheBlogsOwnTime)
{
    // a whole minute two days ahead; the blog's zone is UTC+05:30, this test's another one
    const QDateTime when = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60 + 2 * 86400, Qt::UTC);
    // The pattern carries no offset, so a UTC time needs its Z appended by hand and the other two
    // go out as bare clock times.
    const QString compact = QStringLiteral("yyyyMMdd'T'HH:mm:ss");
    // For a date of 10:00 UTC the first case sends 10:00:00Z. The second sends 15:30:00, since 5 *
    // 3600 + 1800 seconds are five and a half hours, and the blog reads that as the same instant.
    // The third sends the clock time of this machine, which the blog takes as its own, so the
    // instant is not compared.
    struct Case {
        const char* name;
        bool useTimeZone;
        std::int32_t blogList;
        QString sent;     // dateCreated as the blog received it
        bool gmt;         // date_created_gmt came too
        bool sameInstant; // the blog stored the instant
    } cases[] = {
        {"zones on", true, kWordPress, when.toString(compact) + QLatin1Char('Z'), true, true},
        {"zones off, the blog names its offset", false, kWordPress, when.toOffsetFromUtc(5 * 3600 + 1800).toString(compact), false, true},
        {"zones off, the blog does not tell", false, kMetaWeblog, when.toLocalTime().toString(compact), false, false},
    };
    std::int32_t article = 10280;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->SetUseTimeZone(c.useTimeZone);
        // Points the blog list at the address that records calls; /recorded returns them as an
        // array that grows with each case.
        setApiLink(c.blogList, faults->baseUrl() + QStringLiteral("/record"));
        const qsizetype before = QJsonDocument::fromJson(httpGet(faults->baseUrl() + QStringLiteral("/recorded"))).array().size();
        entry(article, QString::fromUtf8(c.name)).PostDate = pv::fromQDateTime(when.toLocalTime());
        const TPvLkPublishPostCompleteRec done = publish(article, c.blogList, article - 8000);
        ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        const QJsonArray recorded = QJsonDocument::fromJson(httpGet(faults->baseUrl() + QStringLiteral("/recorded"))).array();
        // Exactly one new call, so last() below is the one this publish made.
        ASSERT_EQ(recorded.size(), before + 1);
        const QJsonObject sent = recorded.last().toObject();
        EXPECT_EQ(sent.value(QStringLiteral("method")).toString(), QStringLiteral("metaWeblog.newPost"));
        EXPECT_EQ(sent.value(QStringLiteral("dateCreated")).toString(), c.sent);
        EXPECT_EQ(sent.value(QStringLiteral("gmt")).toBool(), c.gmt);
        if (c.sameInstant) {
            const QString gmt = serverPost(done.Text).value(QStringLiteral("date_created_gmt")).toString();
            // Compared up to the minute, with whatever the blog adds after it left out.
            EXPECT_TRUE(gmt.startsWith(when.toString(QStringLiteral("yyyyMMdd'T'HH:mm")))) << gmt.toStdString();
            EXPECT_EQ(done.Value2, 211);
        }
        ++article;
    }
    // The last two cases switched the zones off.
    manager->SetUseTimeZone(true);
}

} // namespace
