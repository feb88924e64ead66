// A hub killed (SIGKILL) in the middle of its work and started again on the same database file loses no
// stored job and sends nothing twice: whether killed before its request, while sending it, after the
// blog made the post but before the answer, or after the answer but before the job was removed, each
// entry ends with one post of its own on the blog, known under the blog's id, and no job is left; the
// same for a page, two entries of one title, an entry dated in the past, a post with a picture (which
// goes up once) and a scheduled post killed right after its start. A scheduled job waits for its minute.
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
#include <QSet>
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
    void prepareDatabase(bool pages = false)
    {
        relay->release();
        file = std::make_unique<pvtest::TempDatabase>();
        exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
        for (const std::int32_t entry : kEntries)
            exec(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                "PQZJAR_PQZJAG_ID) values (?, 'Entry', ?, ?, 40000)"),
                 {entry, pages ? 1 : 0, QStringLiteral("%1").arg(entry, 32, 10, QLatin1Char('0'))});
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
    QStringList args(const char* phase, const QString& scenario, const QString& tag, const QList<std::int32_t>& entries = kEntries,
                     const QString& options = QString()) const
    {
        QStringList ids;
        for (const std::int32_t entry : entries)
            ids.append(QString::number(entry));
        QStringList out{QString::fromLatin1(phase), file->path(), scenario, tag, ids.join(QLatin1Char(','))};
        if (!options.isEmpty())
            out.append(options);
        return out;
    }
    // The posts (or pages) of that title the blog holds, server id to text (asked directly, not through
    // the relay).
    QMap<QString, QString> onBlog(bool pages, const QString& title)
    {
        QProcess q;
        q.start(pvtest::systemPython(),
                {pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_peer_query.py"), peer->xmlrpc(),
                 pages ? QStringLiteral("wp.getPages") : QStringLiteral("metaWeblog.getRecentPosts"),
                 QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("1"), peer->user(), peer->password(), 500}).toJson(QJsonDocument::Compact))});
        EXPECT_TRUE(q.waitForFinished(60000));
        QMap<QString, QString> out;
        for (const QJsonValue& value : QJsonDocument::fromJson(q.readAllStandardOutput()).array()) {
            const QJsonObject post = value.toObject();
            if (post.value(QStringLiteral("title")).toString() == title)
                out.insert(post.value(pages ? QStringLiteral("page_id") : QStringLiteral("postid")).toVariant().toString(),
                           post.value(QStringLiteral("description")).toString());
        }
        return out;
    }
    int postsOnBlog(const QString& title) { return int(onBlog(false, title).size()); }
    // The blog's post id the entry's post row holds.
    QStringList storedPostIds(std::int32_t entry)
    {
        return rows(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 and PQZJPP_PQZJBL_ID = %2")
                        .arg(entry)
                        .arg(kBlogList));
    }
    // One post on the blog per entry, known by the entry under the blog's id, holding the entry's text.
    void expectOnePostPerEntry(const Scenario& s, bool pages)
    {
        QMap<QString, QList<std::int32_t>> byTitle;
        for (const std::int32_t entry : s.Entries)
            byTitle[s.titleOf(entry)].append(entry);
        for (auto it = byTitle.cbegin(); it != byTitle.cend(); ++it) {
            const QMap<QString, QString> posts = onBlog(pages, it.key());
            EXPECT_EQ(posts.size(), it.value().size()) << it.key().toStdString();
            QSet<QString> taken;
            for (const std::int32_t entry : it.value()) {
                const QStringList id = storedPostIds(entry);
                ASSERT_EQ(id.size(), 1) << entry;
                EXPECT_TRUE(posts.contains(id[0])) << entry << " holds " << id[0].toStdString();
                EXPECT_FALSE(taken.contains(id[0])) << entry << " shares post " << id[0].toStdString();
                taken.insert(id[0]);
                EXPECT_TRUE(posts.value(id[0]).contains(QStringLiteral("Body of entry %1:").arg(entry)))
                    << entry << " has post " << id[0].toStdString() << ": " << posts.value(id[0]).toStdString();
            }
        }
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
    const QStringList both{QStringLiteral("100|10001|1"), QStringLiteral("100|10002|1")};
    struct Case {
        const char* name;
        const char* scenario;
        const char* options;
        QList<std::int32_t> entries;
        HoldingRelay::Mode hold;
        const char* marker; // the request held
        int skip;           // requests with the marker that pass first
        QStringList storedAtKill; // "type|entry|status" of the stored jobs at the kill; not looked at when empty
        int postsAtKill;          // posts of the first entry's title on the blog at the kill
    };
    const Case cases[] = {
        {"a post killed after its job was stored, before its request reached the blog", "publish", "", kEntries,
         HoldingRelay::HoldRequest, "metaWeblog.newPost", 0, both, 0},
        {"a post killed while its request was being sent", "publish", "", kEntries, HoldingRelay::HoldRequestPart,
         "metaWeblog.newPost", 0, both, 0},
        // the blog made the post; its answer never came back
        {"a post killed after the blog made it, before its answer came", "publish", "", kEntries, HoldingRelay::HoldAnswer,
         "metaWeblog.newPost", 0, both, 1},
        // the post's id is stored; the blog is being asked for the post's address
        {"a post killed after its answer, before its job was removed", "publish", "", kEntries, HoldingRelay::HoldRequest,
         "metaWeblog.getPost", 0, both, 1},
        {"a page killed after the blog made it, before its answer came", "publish", "page", kEntries, HoldingRelay::HoldAnswer,
         "wp.newPage", 0, {QStringLiteral("103|10001|1"), QStringLiteral("103|10002|1")}, 1},
        // the first entry's post is on the blog under the title the second one is sent with
        {"the second of two entries with one title killed before its request reached the blog", "publish", "same-title", kEntries,
         HoldingRelay::HoldRequest, "metaWeblog.newPost", 1, {}, 1},
        // the blog dates the post with the entry's own date, long before the attempt
        {"an entry with a past publication date killed after the blog made its post, before the answer came", "publish", "past-date",
         kEntries, HoldingRelay::HoldAnswer, "metaWeblog.newPost", 0, both, 1},
        // the picture is on the blog; the post is not
        {"a post with a picture killed after the picture went up, before the post's request reached the blog", "publish", "picture",
         kEntries, HoldingRelay::HoldRequest, "metaWeblog.newPost", 0, both, 0},
        // the schedule entry is used up; the job must not be left scheduled with nothing to start it
        {"a scheduled post killed right after its due start, before the blog's answer came", "scheduled", "due", {10001},
         HoldingRelay::HoldAnswer, "metaWeblog.newPost", 0, {}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString options = QString::fromLatin1(c.options);
        const bool pages = options.contains(QLatin1String("page"));
        if (n++ > 0 || pages)
            prepareDatabase(pages); // each case on a database of its own
        const QString tag = QStringLiteral("m%1").arg(n);
        Scenario s;
        s.Tag = tag;
        s.Entries = c.entries;
        s.Options = options.split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QByteArray newMarker = pages ? "wp.newPage" : "metaWeblog.newPost";
        const int sentBefore = relay->forwarded(newMarker);
        const int uploadsBefore = relay->forwarded("wp.uploadFile");
        relay->hold(c.hold, c.marker, c.skip);
        QStringList runArgs = args("first", QString::fromLatin1(c.scenario), tag, c.entries, options);
        {
            ChildRun first(runArgs, QProcessEnvironment::systemEnvironment());
            ASSERT_FALSE(first.waitLine(QStringLiteral("sent")).isEmpty()) << first.lines().join('\n').toStdString() << first.errors().toStdString();
            // held, or the job failed on its way there
            ASSERT_TRUE(first.waitFor([&] { return relay->holding() || first.lines().join('\n').contains(QStringLiteral("alert brief")); }) &&
                        relay->holding())
                << first.lines().join('\n').toStdString();
            first.kill();
        }
        if (!c.storedAtKill.isEmpty())
            EXPECT_EQ(storedJobs(), c.storedAtKill);
        EXPECT_EQ(onBlog(pages, s.titleOf(c.entries[0])).size(), c.postsAtKill);
        relay->release();

        runArgs[0] = QStringLiteral("restart");
        ChildRun restart(runArgs, QProcessEnvironment::systemEnvironment());
        const int code = restart.finish();
        const QString out = restart.lines().join(QLatin1Char('\n'));
        EXPECT_EQ(code, 0) << out.toStdString() << restart.errors().toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("unsettled"))) << out.toStdString();
        // every job read back is one the start-up question resumes, and it counts those alone
        int listed = 0;
        for (const QString& line : restart.lines())
            if (line.startsWith(QStringLiteral("listed "))) {
                ++listed;
                EXPECT_TRUE(line.endsWith(QStringLiteral(" 4"))) << line.toStdString();
            }
        EXPECT_TRUE(restart.lines().contains(QStringLiteral("waiting %1").arg(listed))) << out.toStdString();
        EXPECT_TRUE(restart.lines().contains(QStringLiteral("waiting at end 0"))) << out.toStdString();

        expectOnePostPerEntry(s, pages);
        // no job left in any state, no schedule entry left
        EXPECT_TRUE(storedJobs().isEmpty()) << storedJobs().join(' ').toStdString();
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_SCHEDULED_TASK")), QStringList{QStringLiteral("0")});
        // every new post went to the blog once: a lost answer is looked for, not posted again
        EXPECT_EQ(relay->forwarded(newMarker) - sentBefore, c.entries.size()) << out.toStdString();
        // a picture goes up once, also when its post is resumed
        EXPECT_EQ(relay->forwarded("wp.uploadFile") - uploadsBefore, s.has("picture") ? c.entries.size() : 0) << out.toStdString();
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
