#pragma once
// The blog manager fixture: a real blog (tests/peers/blog-peer), a loopback peer of faulty servers,
// the real database-task library's stores, and what the hub would receive.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "peers/BlogPeer.h"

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

using namespace pvtest;

namespace blogtest {

const QString kPasskey = QStringLiteral("{7B2C3D4E-0000-4000-8000-000000000045}");
// One picture, small and valid.
const QByteArray kPng = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

// An independent look at the blog through python's XML-RPC client.
inline QJsonValue blogQuery(const BlogPeer& peer, const QString& method, const QJsonArray& args)
{
    QProcess p;
    p.start(systemPython(), {pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_peer_query.py"), peer.xmlrpc(), method,
                             QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    p.waitForFinished(60000);
    const QJsonDocument doc = QJsonDocument::fromJson("[" + p.readAllStandardOutput() + "]");
    return doc.array().isEmpty() ? QJsonValue() : doc.array().at(0);
}

class Articles final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t articleId, std::int32_t, TPvLkBlogPostContentRec& content, QString& reason) override
    {
        std::lock_guard<std::mutex> g(lock);
        if (!entries.count(articleId)) {
            reason = QStringLiteral("No entry %1.").arg(articleId);
            return false;
        }
        content = entries[articleId];
        return true;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString&) override
    {
        std::lock_guard<std::mutex> g(lock);
        if (articleId == 0)
            articleId = nextImported++;
        imported[articleId] = post;
        ++saves;
        return true;
    }
    std::mutex lock;
    std::map<std::int32_t, TPvLkBlogPostContentRec> entries;
    std::map<std::int32_t, TPvLkImportedPostRec> imported;
    std::int32_t nextImported = 10100; // entries made in the database beforehand
    int saves = 0;
};

// What the hub would receive.
struct Events {
    std::mutex lock;
    std::condition_variable changed;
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
    QList<TPvLkCommentTaskCompleteRec> moderated;
    QList<TPvLkPingAutoDiscoveryCompleteRec> discoveries;
    QList<TPvLkImportSectionRec> sections;
    QStringList errors;
    int rejected = 0;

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
        m.SetOnUserInfoRejected([this] {
            std::lock_guard<std::mutex> g(lock);
            ++rejected;
        });
    }
    template <class L, class V>
    void add(L& list, const V& value)
    {
        std::lock_guard<std::mutex> g(lock);
        list.append(value);
        changed.notify_all();
    }
    // A guard against a hang, not a measure.
    template <class L>
    bool waitFor(L& list, qsizetype count)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(120), [&] { return list.size() >= count; });
    }
};

// Blog lists 1 to 5: one account per publishing interface on the same blog; 9 has a wrong password.
enum : std::int32_t { kWordPress = 1, kMovableType = 2, kMetaWeblog = 3, kBlogger = 4, kWrongPassword = 9 };

class BlogManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::prepareFirebird();
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        peer = new BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/blog-peer"));
        if (!peer->start())
            return;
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
        if (openssl.waitForFinished(60000) && openssl.exitCode() == 0)
            tlsFaults = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_fault_peer.py"), {peer->xmlrpc(), cert, key});
        pingServices = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/blog_ping_peer.py"));
    }
    static void TearDownTestSuite()
    {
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
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(tlsFaults && tlsFaults->started()) << "the https peer did not start";
        ASSERT_TRUE(faults && faults->started()) << (faults ? faults->errorText().toStdString() : std::string());
        ASSERT_TRUE(pingServices && pingServices->started()) << (pingServices ? pingServices->errorText().toStdString() : std::string());
        dbTask = newDBTask();
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
        exec(QStringLiteral("execute block as declare i int = 10001; begin while (i <= 10300) do begin "
                            "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                            "values (:i, 'Entry', 0, lpad(:i, 32, '0'), 40000); i = i + 1; end end"));
        const QString sealed = pv::DBCrypto::encrypt(peer->password(), kPasskey, pv::DBCrypto::kRandomKeyIterations);
        for (const std::int32_t api : {kWordPress, kMovableType, kMetaWeblog, kBlogger, kWrongPassword}) {
            const std::int32_t engine = api == kWrongPassword ? kWordPress : api;
            exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                                "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, '127.0.0.1', '/xmlrpc.php', 1, ?, 'NONE')"),
                 {20000 + api, QStringLiteral("Host %1").arg(api), engine});
            exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                                "PQZJBA_USERHASH) values (?, ?, ?, ?, ?, '')"),
                 {30000 + api, QStringLiteral("Account %1").arg(api), peer->user(),
                  api == kWrongPassword ? pv::DBCrypto::encrypt(QStringLiteral("wrong"), kPasskey, pv::DBCrypto::kRandomKeyIterations) : sealed,
                  20000 + api});
            exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                                "values (?, ?, '1', ?, ?)"),
                 {api, QStringLiteral("Blog %1").arg(api), 30000 + api, peer->xmlrpc()});
        }
        manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
        ASSERT_TRUE(manager);
        events.bind(*manager);
        manager->SetDatabaseToken(token, kPasskey);
        manager->SetArticleManagerValue(pv::IntfPtr<IPvLkBlogArticleSource>(articles.get()));
    }
    void TearDown() override
    {
        if (manager)
            manager->BeforeDestroy();
        manager = nullptr;
        dbTask = nullptr;
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        pvtest::execOn(file.path(), sql, params);
    }
    void setApiLink(std::int32_t blogList, const QString& url)
    {
        exec(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_API_LINK = ? where PQZJBL_ID = ?"), {url, blogList});
    }
    TPvLkBlogPostStateRec state(std::int32_t article, std::int32_t blogList)
    {
        TPvLkBlogPostStateRec s;
        TPvQjExecResultRec r;
        dbTask->BlogService()->GetPostState(article, blogList, s, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return s;
    }
    TPvLkBlogPostContentRec& entry(std::int32_t article, const QString& title)
    {
        std::lock_guard<std::mutex> g(articles->lock);
        TPvLkBlogPostContentRec& c = articles->entries[article];
        c.Title = title;
        c.IntroHTML = QStringLiteral("<p>Intro of %1</p>").arg(title.toHtmlEscaped());
        return c;
    }
    // One article on one blog list, through the whole request path; the completion.
    TPvLkPublishPostCompleteRec publish(std::int32_t article, std::int32_t blogList, std::int32_t taskId, bool page = false)
    {
        TPvLkPublishPostRec request;
        TPvJPostBlogListInfoRec target;
        target.BlogListId = blogList;
        target.TaskId = taskId;
        target.TaskType = page ? 103 : 100;
        request.Tasks.append({article, std::uint8_t(page ? 1 : 0), {target}});
        const qsizetype before = events.published.size();
        EXPECT_GT(manager->PublishPost(request), 0);
        EXPECT_TRUE(events.waitFor(events.published, before + 1));
        std::lock_guard<std::mutex> g(events.lock);
        return events.published.value(before);
    }
    // Two new posts (article, task id) on the MetaWeblog blog list in one request.
    static TPvLkPublishPostRec twoPosts(std::pair<std::int32_t, std::int32_t> first, std::pair<std::int32_t, std::int32_t> second)
    {
        TPvLkPublishPostRec request;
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
        return blogQuery(*peer, QStringLiteral("metaWeblog.getPost"), {id, peer->user(), peer->password()}).toObject();
    }

    static inline BlogPeer* peer = nullptr;
    static inline PythonPeer* faults = nullptr;
    static inline PythonPeer* tlsFaults = nullptr;
    static inline TempFolder* certificates = nullptr;
    // weblog ping services (blog_ping_peer.py); each call they take is a line of their output
    static inline PythonPeer* pingServices = nullptr;
    TempDatabase file;
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTask> dbTask;
    pv::IntfPtr<Articles> articles{pv::makeIntf<Articles>()};
    pv::IntfPtr<IPvLkBlogManager> manager;
    Events events;
    TempFolder pictures;
};

} // namespace blogtest
