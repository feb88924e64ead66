// The blog manager driven as the hub drives it: the suite's peers (a real blog, faulty servers, weblog
// ping services), the store and the reports, shared by the blog manager's test files.
#pragma once

#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "peers/BlogPeer.h"
#include "companion/PvBlogService/BlogTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <algorithm>
#include <condition_variable>
#include <future>
#include <thread>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include "common/ProgramPath.h"

namespace blogtest {

using namespace pvtest;

// An independent look at the blog through python's XML-RPC client.
inline QJsonValue blogQuery(const BlogPeer& peer, const QString& method, const QJsonArray& args)
{
    // The query is made by a separate python process, so a bug in the manager's own XML-RPC code
    // cannot hide itself here.
    QProcess p;
    p.start(systemPython(), {pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_peer_query.py"), peer.xmlrpc(), method,
                             QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    // The result of the wait is not looked at: a script that fails or runs past 60 seconds shows
    // up as missing output, which ends as a null value below.
    p.waitForFinished(60000);
    // The brackets let a bare value parse as a document. An output of 7 becomes [7] and element 0
    // is the number; no output becomes [] and the caller gets a null value, which toObject() and
    // toArray() turn into empty ones.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + p.readAllStandardOutput() + "]");
    return doc.array().isEmpty() ? QJsonValue() : doc.array().at(0);
}

// What the hub would receive.
struct Events : blogtest::ReportLog {
    QList<TPvLkPublishPostCompleteRec> published;
    QList<TPvLkDeletePostCompleteRec> deleted;
    QList<TPvLkTaskGetBlogListCompleteRec> blogLists;
    QList<TPvLkCommentsReceivedRec> comments;
    QList<TPvLkCommentSyncCompleteRec> commentSyncs;
    QList<std::int32_t> started;
    QList<TPvLkImportPostCompleteRec> imports;
    QList<TPvLkPingBlogCompleteRec> pings;
    QList<TPvLkPingServerCompleteRec> pingServers;
    QList<TPvLkGetTemplateCompleteRec> templates;
    // Edited and deleted comments share this list, so a test that does both counts its completions
    // in one sequence.
    QList<TPvLkCommentTaskCompleteRec> moderated;
    QList<TPvLkPingAutoDiscoveryCompleteRec> discoveries;
    QList<TPvLkImportSectionRec> sections;
    // an entry's removal ended: its flag and how many of its deletions had ended by then
    QList<std::pair<TPvLkArticleChangedRec, int>> articlesChanged;
    QStringList errors;
    int rejected = 0;

    // The handlers capture this object, so it has to outlive the manager's calls. A test that
    // creates a second manager must bind again, since handlers belong to the manager they were set
    // on.
    void bind(IPvLkBlogManager& m)
    {
        m.SetOnPublishPostStart([this](std::int32_t id, TPvLkIntegerArray&) { add(started, id); });
        m.SetOnPublishPostComplete([this](TPvLkPublishPostCompleteRec& r) { add(published, r); });
        m.SetOnDeletePostComplete([this](TPvLkDeletePostCompleteRec& r) { add(deleted, r); });
        m.SetOnGetBlogListsComplete([this](TPvLkTaskGetBlogListCompleteRec& r) { add(blogLists, r); });
        m.SetOnCommentsReceived([this](TPvLkCommentsReceivedRec& r) { add(comments, r); });
        m.SetOnCommentSyncComplete([this](TPvLkCommentSyncCompleteRec& r) { add(commentSyncs, r); });
        m.SetOnErrorMessage([this](const QString& text) { add(errors, text); });
        m.SetOnImportComplete([this](TPvLkImportPostCompleteRec& r) { add(imports, r); });
        m.SetOnWeblogPingComplete([this](TPvLkPingBlogCompleteRec& r) { add(pings, r); });
        m.SetOnPingServerComplete([this](TPvLkPingServerCompleteRec& r) { add(pingServers, r); });
        m.SetOnGetTemplateComplete([this](TPvLkGetTemplateCompleteRec& r) { add(templates, r); });
        m.SetOnEditCommentComplete([this](TPvLkCommentTaskCompleteRec& r) { add(moderated, r); });
        m.SetOnDeleteCommentComplete([this](TPvLkCommentTaskCompleteRec& r) { add(moderated, r); });
        m.SetOnGetPingAutoDiscoveryComplete([this](TPvLkPingAutoDiscoveryCompleteRec& r) { add(discoveries, r); });
        m.SetOnImportSectionBegin([this](TPvLkImportSectionRec& r) { add(sections, r); });
        // Deletions that ended earlier are counted when the event arrives, which records the order
        // of the two kinds of report. With two ended deletions for article 10001 and one for
        // 10002, an event for 10001 is stored with 2. The lock covers only the count and is
        // released before add is called.
        m.SetOnArticleChanged([this](TPvLkArticleChangedRec& r) {
            int ended = 0;
            {
                std::lock_guard<std::mutex> g(lock);
                for (const TPvLkDeletePostCompleteRec& d : deleted)
                    ended += d.ArticleId == r.ArticleId ? 1 : 0;
            }
            add(articlesChanged, std::make_pair(r, ended));
        });
        // A plain counter has no list to go through add with, so the lock is taken here; readers
        // on the test's thread can take the same lock.
        m.SetOnUserInfoRejected([this] {
            std::lock_guard<std::mutex> g(lock);
            ++rejected;
        });
    }
};

// Blog lists 1 to 5: one account per publishing interface on the same blog; 9 has a wrong password.
enum : std::int32_t { kWordPress = 1, kMovableType = 2, kMetaWeblog = 3, kBlogger = 4, kWrongPassword = 9 };

// The peers are static and started once for the suite, so posts made by one test stay on the blog
// for the next. Tests therefore compare counts before and after, or use titles of their own. The
// event log is a normal member and starts empty for each test.
class BlogManager : public blogtest::BlogStoreFixture {
protected:
    static void SetUpTestSuite()
    {
        blogtest::loadBlogLibraries();
        peer = new BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/blog-peer"));
        // When the blog does not start, the other pointers stay null and the assertions in SetUp
        // fail each test with a message instead of letting it run.
        if (!peer->start())
            return;
        // The peer is given the real blog's address because some of its paths pass calls on to
        // that blog and then spoil the answer.
        faults = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_fault_peer.py"), {peer->xmlrpc()});
        // an https peer whose certificate no system store knows
        certificates = new TempFolder;
        const QString cert = certificates->file(QStringLiteral("peer.pem"));
        const QString key = certificates->file(QStringLiteral("peer.key"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                                  QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                                  QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                                  QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                                                  QStringLiteral("-out"), cert});
        // If openssl is missing or fails, tlsFaults stays null and SetUp reports it.
        if (openssl.waitForFinished(60000) && openssl.exitCode() == 0)
            tlsFaults = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_fault_peer.py"), {peer->xmlrpc(), cert, key});
        pingServices = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_ping_peer.py"));
    }
    static void TearDownTestSuite()
    {
        // Peers go before what they depend on: the https peer before the folder with its key
        // files, both fault peers before the blog they were pointed at. Deleting a null pointer
        // does nothing, so a set-up that stopped halfway is handled too.
        delete pingServices;
        pingServices = nullptr;
        delete tlsFaults;
        tlsFaults = nullptr;
        delete certificates;
        certificates = nullptr;
        delete faults;
        faults = nullptr;
        delete peer;
        peer = nullptr;
    }

    void SetUp() override
    {
        // A fatal assertion in SetUp makes googletest skip the test body, so the tests may use the
        // peers without checking them.
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(tlsFaults && tlsFaults->started()) << "the https peer did not start";
        ASSERT_TRUE(faults && faults->started()) << (faults ? faults->errorText().toStdString() : std::string());
        ASSERT_TRUE(pingServices && pingServices->started()) << (pingServices ? pingServices->errorText().toStdString() : std::string());
        SetUpStore();
        // The wrong-password list uses the WordPress interface with the right user name, so the
        // password is its only difference from list 1.
        for (const std::int32_t api : {kWordPress, kMovableType, kMetaWeblog, kBlogger, kWrongPassword})
            addBlogList(api, api == kWrongPassword ? kWordPress : api, peer->user(), api == kWrongPassword ? QStringLiteral("wrong") : peer->password(),
                        QStringLiteral("1"), peer->xmlrpc(), QStringLiteral("/xmlrpc.php"));
        // The manager must exist before the event handlers can be set on it.
        bindManager();
        events.bind(*manager);
    }
    // One article on one blog list, through the whole request path; the completion.
    TPvLkPublishPostCompleteRec publish(std::int32_t article, std::int32_t blogList, std::int32_t taskId, bool page = false)
    {
        // The completion is found by position: with two reports already in the list it waits for a
        // third and returns index 2. No other publish may be running meanwhile, or its report
        // could take that place. After a timeout value() returns a default record and the failed
        // expectation marks the test.
        const qsizetype before = events.published.size();
        EXPECT_GT(manager->PublishPost(publishRequest(article, blogList, taskId, page)), 0);
        EXPECT_TRUE(events.waitFor(events.published, before + 1));
        std::lock_guard<std::mutex> g(events.lock);
        return events.published.value(before);
    }
    // Two new posts (article, task id) on the MetaWeblog blog list in one request.
    static TPvLkPublishPostRec twoPosts(std::pair<std::int32_t, std::int32_t> first, std::pair<std::int32_t, std::int32_t> second)
    {
        TPvLkPublishPostRec request;
        // Each post becomes a task of its own with a single target, so the request yields two
        // completions, told apart by their task ids.
        for (const auto& [article, taskId] : {first, second}) {
            TPvJPostBlogListInfoRec target;
            target.BlogListId = kMetaWeblog;
            target.TaskType = 100;
            target.TaskId = taskId;
            request.Tasks.append({article, 0, {target}});
        }
        return request;
    }
    QJsonObject serverPost(const QString& id)
    {
        // Asks the blog itself with the right credentials, whichever blog list the post was
        // published through. A failed query gives an empty object, so comparisons with expected
        // text fail.
        return blogQuery(*peer, QStringLiteral("metaWeblog.getPost"), {id, peer->user(), peer->password()}).toObject();
    }

    // Inline statics let several test files include this header and still share one definition of
    // each peer.
    static inline BlogPeer* peer = nullptr;
    static inline PythonPeer* faults = nullptr;
    static inline PythonPeer* tlsFaults = nullptr;
    static inline TempFolder* certificates = nullptr;
    // weblog ping services (blog_ping_peer.py); each call they take is a line of their output
    static inline PythonPeer* pingServices = nullptr;
    Events events;
};

} // namespace blogtest
