// A hub killed (SIGKILL) in the middle of its work and started again on the same database file loses no
// stored job and sends nothing twice: a post whose answer was lost is found on the blog, not made again;
// a post that never reached the blog goes out once; a scheduled job waits for its minute.
#include "CrashHarness.h"
#include "child/CrashScenario.h"
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "peers/BlogPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

using namespace crashtest;

namespace {

class CrashRestart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::prepareFirebird();
        pvtest::useOwnHomeFolders();
        peer = new pvtest::BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/blog-peer"));
        if (!peer->start())
            return;
        relay = new HoldingRelay(quint16(QUrl(peer->xmlrpc()).port()));
    }
    static void TearDownTestSuite()
    {
        delete relay;
        relay = nullptr;
        delete peer;
        peer = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_GT(relay->port(), 0);
        prepareDatabase();
    }

    // A new copy of the template: the entries, and a blog list that reaches the blog through the relay.
    void prepareDatabase()
    {
        relay->release();
        file = std::make_unique<pvtest::TempDatabase>();
        exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
        for (const std::int32_t entry : kEntries)
            exec(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                "PQZJAR_PQZJAG_ID) values (?, 'Entry', 0, ?, 40000)"),
                 {entry, QStringLiteral("%1").arg(entry, 32, 10, QLatin1Char('0'))});
        const QString api = QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(relay->port());
        exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                            "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (20001, 'Host', '127.0.0.1', '/xmlrpc.php', 1, ?, 'NONE')"),
             {PvBlogApi::WordPress});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                            "PQZJBA_USERHASH) values (30001, 'Account', ?, ?, 20001, '')"),
             {peer->user(), sealed(peer->password())});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                            "values (?, 'Blog', '1', 30001, ?)"),
             {kBlogList, api});
    }

    void exec(const QString& sql, const QVariantList& params = {}) { pvtest::execOn(file->path(), sql, params); }
    QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(file->path(), sql); }
    // The stored jobs, "type|entry|status" each.
    QStringList storedJobs()
    {
        return rows(QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_SOURCE_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB order by 1, 2"));
    }
    QStringList args(const char* phase, const QString& scenario, const QString& tag) const
    {
        QStringList ids;
        for (const std::int32_t entry : kEntries)
            ids.append(QString::number(entry));
        return {QString::fromLatin1(phase), file->path(), scenario, tag, ids.join(QLatin1Char(','))};
    }
    // How many posts of that title the blog holds (asked directly, not through the relay).
    int postsOnBlog(const QString& title)
    {
        QProcess q;
        q.start(pvtest::systemPython(),
                {pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_peer_query.py"), peer->xmlrpc(),
                 QStringLiteral("metaWeblog.getRecentPosts"),
                 QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("1"), peer->user(), peer->password(), 500}).toJson(QJsonDocument::Compact))});
        EXPECT_TRUE(q.waitForFinished(60000));
        int n = 0;
        for (const QJsonValue& post : QJsonDocument::fromJson(q.readAllStandardOutput()).array())
            n += post.toObject().value(QStringLiteral("title")).toString() == title ? 1 : 0;
        return n;
    }

    static QString sealed(const QString& password)
    {
        static const QString done = pv::DBCrypto::encrypt(password, kPasskey, pv::DBCrypto::kRandomKeyIterations);
        return done;
    }

    static inline const QList<std::int32_t> kEntries{10001, 10002};
    static inline pvtest::BlogPeer* peer = nullptr;
    static inline HoldingRelay* relay = nullptr;
    std::unique_ptr<pvtest::TempDatabase> file;
};

TEST_F(CrashRestart, APostJobKilledOnItsWayIsResumedOncePerEntry)
{
    struct Case {
        const char* name;
        HoldingRelay::Mode hold;
        int postsAtKill; // posts of the first entry on the blog when the hub died
    };
    const Case cases[] = {
        // the blog made the post; its answer never came back
        {"while the relay holds the blog's answer to a stored post", HoldingRelay::HoldAnswer, 1},
        {"before it reached the blog", HoldingRelay::HoldRequest, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (n++ > 0)
            prepareDatabase(); // each case on a database of its own
        const QString tag = QStringLiteral("%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(n);
        const int sentBefore = relay->forwarded("newPost");
        relay->hold(c.hold, "newPost");
        {
            ChildRun first(args("first", QStringLiteral("publish"), tag), QProcessEnvironment::systemEnvironment());
            ASSERT_FALSE(first.waitLine(QStringLiteral("stored")).isEmpty()) << first.lines().join('\n').toStdString() << first.errors().toStdString();
            ASSERT_TRUE(first.waitFor([] { return relay->holding(); })) << first.lines().join('\n').toStdString();
            first.kill();
        }
        // a job is stored before its service is asked: both wait, in progress
        EXPECT_EQ(storedJobs(), (QStringList{QStringLiteral("100|10001|1"), QStringLiteral("100|10002|1")}));
        EXPECT_EQ(postsOnBlog(entryTitle(tag, 10001)), c.postsAtKill);
        relay->release();

        ChildRun restart(args("restart", QStringLiteral("publish"), tag), QProcessEnvironment::systemEnvironment());
        const int code = restart.finish();
        const QString out = restart.lines().join(QLatin1Char('\n'));
        ASSERT_EQ(code, 0) << out.toStdString() << restart.errors().toStdString();
        // they load pending and are resumed
        EXPECT_TRUE(restart.lines().contains(QStringLiteral("listed 100 10001 4"))) << out.toStdString();
        EXPECT_TRUE(restart.lines().contains(QStringLiteral("listed 100 10002 4"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("unsettled"))) << out.toStdString();

        // one post per entry, each known by its server id; no job left
        for (const std::int32_t entry : kEntries) {
            EXPECT_EQ(postsOnBlog(entryTitle(tag, entry)), 1) << entry;
            const QStringList post = rows(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 "
                                                         "and PQZJPP_PQZJBL_ID = %2")
                                              .arg(entry)
                                              .arg(kBlogList));
            ASSERT_EQ(post.size(), 1) << entry;
            EXPECT_FALSE(post[0].isEmpty()) << entry;
        }
        EXPECT_TRUE(storedJobs().isEmpty()) << storedJobs().join(' ').toStdString();
        // every new post went to the blog once: a lost answer is looked for, not posted again
        EXPECT_EQ(relay->forwarded("newPost") - sentBefore, kEntries.size()) << out.toStdString();
    }
}

TEST_F(CrashRestart, AScheduledJobOutlivesTheKillAndStartsAtItsMinute)
{
    const QString tag = QStringLiteral("%1-s").arg(QDateTime::currentMSecsSinceEpoch());
    const int sentBefore = relay->forwarded("newPost");
    {
        ChildRun first(args("first", QStringLiteral("scheduled"), tag), QProcessEnvironment::systemEnvironment());
        ASSERT_FALSE(first.waitLine(QStringLiteral("sent")).isEmpty()) << first.lines().join('\n').toStdString() << first.errors().toStdString();
        first.kill();
    }
    // stored scheduled, with their schedule entries; nothing went to the blog
    EXPECT_EQ(storedJobs(), (QStringList{QStringLiteral("100|10001|5"), QStringLiteral("100|10002|5")}));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_SCHEDULED_TASK")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(relay->forwarded("newPost"), sentBefore);

    ChildRun restart(args("restart", QStringLiteral("scheduled"), tag), QProcessEnvironment::systemEnvironment());
    const int code = restart.finish();
    const QString out = restart.lines().join(QLatin1Char('\n'));
    ASSERT_EQ(code, 0) << out.toStdString() << restart.errors().toStdString();
    // listed scheduled: the start-up question does not resume them
    EXPECT_TRUE(restart.lines().contains(QStringLiteral("listed 100 10001 5"))) << out.toStdString();
    EXPECT_TRUE(restart.lines().contains(QStringLiteral("listed 100 10002 5"))) << out.toStdString();
    // the scheduler's clock at their minute: started then, each posted once
    for (const std::int32_t entry : kEntries)
        EXPECT_EQ(postsOnBlog(entryTitle(tag, entry)), 1) << entry;
    EXPECT_TRUE(storedJobs().isEmpty()) << storedJobs().join(' ').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_SCHEDULED_TASK")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(relay->forwarded("newPost") - sentBefore, kEntries.size());
}

} // namespace
