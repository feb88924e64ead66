/*
 * Gives blog tests a complete hub whose effects on its surroundings can all be read back as plain
 * lists. The two peers are started once for the suite, while the store, hub and recorders are
 * built anew for each test. A test lists a job with addJob, then either sends a completion message
 * to the hub window itself or goes through publishEntry and the blog manager. What follows lands
 * in the recorders' lists and in alerts, published, broadcasts, jobEvents and errors. These lists
 * only grow until a test empties them, so a test with several cases clears them in between.
 */
#pragma once
// The hub as start-up makes it, signed in to a template database copy, with its blog manager speaking
// to the blog peer (a real WordPress on 127.0.0.1) and weblog ping services; recorders stand where the
// program's views and data modules would be.
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvBlogService/BlogTestSupport.h"
#include "peers/BlogPeer.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace blogcompletion {

// What the hub asked of the program, in order, as short lines ("state 10001 2").
class RecorderBlogHost : public IPvJQeTaskBlogHost {
public:
    void SetArticlePublishStatus(std::int32_t articleId, std::uint8_t status) override { add(QStringLiteral("state %1 %2").arg(articleId).arg(status)); }
    void DeleteArticle(std::int32_t articleId) override { add(QStringLiteral("delete entry %1").arg(articleId)); }
    QString GetBlogListName(std::int32_t blogListId) override { return QStringLiteral("Blog %1").arg(blogListId); }
    void GetBlogListInfo(std::int32_t blogListId, TPvJQeTaskBlogListQueryRec& info) override
    {
        // Every id is reported as found, with an account key derived from it: blog list 1 gives
        // account 30001, which GetBlogAccountInfo then names "Account 30001". Tests rely on that
        // name to see that the hub went from list to account.
        info.Found = true;
        info.Id = blogListId;
        info.Name = GetBlogListName(blogListId);
        info.AccountId = 30000 + blogListId;
    }
    void GetBlogAccountInfo(std::int32_t accountKey, TPvJQeTaskBlogAccountQueryRec& info) override
    {
        info.Found = true;
        info.Id = accountKey;
        info.Name = QStringLiteral("Account %1").arg(accountKey);
    }
    void LoadBlogCategories() override { add(QStringLiteral("blog categories")); }
    void LoadArticleTags() override { add(QStringLiteral("tags")); }
    void LoadArticleCategories() override { add(QStringLiteral("entry categories")); }
    void RefreshCommentStatistic(std::int32_t blogListId) override { add(QStringLiteral("statistic %1").arg(blogListId)); }
    void SetCommentStatus(std::int32_t commentId, std::uint8_t kind) override { add(QStringLiteral("comment %1 kind %2").arg(commentId).arg(kind)); }
    void CommentDeleted(std::int32_t commentId) override { add(QStringLiteral("comment %1 deleted").arg(commentId)); }
    void NotifyCommentTaskStatus(std::int32_t commentId, std::uint8_t state) override
    {
        add(QStringLiteral("comment %1 state %2").arg(commentId).arg(state));
    }
    void NotifyCommentCountsAdded(const TPvJPostCommentGroupRec& c) override
    {
        add(QStringLiteral("comments %1: %2 %3 %4 %5").arg(c.BlogListId).arg(c.Approved.size()).arg(c.Pending.size()).arg(c.Spam.size()).arg(c.Trash.size()));
    }
    void RefreshCommentView(std::int32_t blogListId) override { add(QStringLiteral("comment view %1").arg(blogListId)); }
    void NotifyPostPropertyChanged(const TPvQjDBBlogPostRec& post) override
    {
        add(QStringLiteral("post %1 of entry %2 on %3").arg(post.Id).arg(post.ArticleId).arg(post.BlogListId));
    }
    pv::IntfPtr<IPvLkBlogArticleSource> ArticleSource() override { return source; }

    // Each recorded call passes through here, so a call from a worker thread fails with its own
    // line as the message. The list has no lock because it relies on this main-thread rule.
    void add(const QString& line)
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << line.toStdString();
        calls.append(line);
    }
    // Reading also empties the list. Calling it before an action drops what the preparation
    // recorded, so the next take() can be compared exactly.
    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }
    QStringList calls;
    pv::IntfPtr<IPvLkBlogArticleSource> source;
};

class RecorderHubHost : public IPvJQeTaskHubHost {
public:
    bool IsShuttingDown() override { return shuttingDown; }
    void PostMainWindowMessage(int msg, qintptr, qintptr) override { posted.append(msg); }
    void OpenURL(const QString& url) override { opened.append(url); }
    int IntOption(const QString& section, const QString& key, int defaultValue) override
    {
        // Options are keyed "section/key", as in "Blog/BrowseAfterPublish". A key the test has not
        // inserted yields the default the hub passed in, so the hub's own default stays in force.
        return options.value(section + QLatin1Char('/') + key, defaultValue);
    }
    // Atomic so that a test may change it while another thread asks.
    std::atomic<bool> shuttingDown{false};
    QList<int> posted;
    QStringList opened;
    QMap<QString, int> options;
};

struct JobEvent {
    std::int32_t jobId;
    std::uint16_t type;
    std::uint8_t status;
    std::int32_t target;
};

class BlogCompletion : public blogtest::BlogStoreFixture {
protected:
    static void SetUpTestSuite()
    {
        blogtest::loadBlogLibraries();
        pvtest::loadTaskHubLibraries();
        peer = new pvtest::BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/blog-peer"));
        // Without a running blog peer the ping services are not started either. The failure is
        // reported by the assertions at the start of SetUp, for each test.
        if (!peer->start())
            return;
        pingServices = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_ping_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete pingServices;
        pingServices = nullptr;
        delete peer;
        peer = nullptr;
    }

    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, with no hub made
        // yet; that is why it checks hub first.
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(pingServices && pingServices->started());
        SetUpStore();
        // Both blogs live on the same peer with the same user and differ in the password, so
        // publishing to kWrongPassword exercises a refused login.
        addBlogList(kBlog, PvBlogApi::WordPress, peer->user(), peer->password(), QStringLiteral("1"), peer->xmlrpc(),
                    QStringLiteral("/xmlrpc.php"));
        addBlogList(kWrongPassword, PvBlogApi::WordPress, peer->user(), QStringLiteral("wrong"), QStringLiteral("1"), peer->xmlrpc(),
                    QStringLiteral("/xmlrpc.php"));
        blogHost.source = pv::IntfPtr<IPvLkBlogArticleSource>(articles.get());

        hub = std::make_unique<TdmQeTaskManager>();
        // The hub is given plain pointers to the two recorders. They are declared before it, so
        // they also outlive it.
        hub->SetHost(&host);
        hub->SetBlogHost(&blogHost);
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            alerts.append(a);
        });
        hub->BroadcastFormMessage = [this](int msg, qintptr w, qintptr l) {
            // For a finished publish, w is the address of the result record and l the entry's id.
            // The record is copied during the call, so the list does not depend on the sender's
            // storage afterwards. Other messages are kept by number only.
            if (msg == MSG_BROADCAST_PUBLISH_COMPLETE)
                published.append({*reinterpret_cast<const TPvLkPublishBlogCompleteRec*>(w), std::int32_t(l)});
            else
                broadcasts.append(msg);
        };
        hub->OnBlogManagerError = [this](const pv::IntfPtr<IPvJQeTaskError>& e) {
            // This callback makes no assumption about its thread, unlike the alert presenter
            // above, hence the lock.
            std::lock_guard<std::mutex> g(errorLock);
            errors.append(e->GetErrorInfo().DetailedMessage);
        };
        // The callback returns pingList as it is when asked, so a test can fill the list after
        // SetUp.
        hub->TaskMaintenance().SetPingServiceList([this] { return pingList; });
        hub->SetDatabaseToken(token, blogtest::kPasskey);
        hub->LoadJobs(dbTask);
        observer = hub->TaskMaintenance().CreateStatusObserver();
        observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& r) { jobEvents.append({r.JobId, r.TaskType, r.Status, r.TargetId}); };
        // A removal is stored as the job's id with type, status and target all 0, which sets it
        // apart from a change.
        observer->OnTaskRemoved = [this](std::int32_t id) { jobEvents.append({id, 0, 0, 0}); };
    }
    void TearDown() override
    {
        if (hub) {
            // The observer goes back to the task maintenance that created it, so it must be freed
            // while the hub still exists. The hub is then reset explicitly because alerts,
            // published and the other lists its callbacks write to are declared after it and would
            // otherwise be destroyed first.
            hub->TaskMaintenance().FreeStatusObserver(observer);
            hub.reset();
        }
        // The manager reference obtained from the hub is dropped before the base class takes the
        // store down.
        manager = nullptr;
        BlogStoreFixture::TearDown();
    }

    // A job of the job list as the publish request adds it; its TaskId names it to the library.
    std::int32_t addJob(std::uint16_t type, std::int32_t article, std::int32_t taskId, std::uint8_t browse = 2,
                        std::int32_t blogList = kBlog)
    {
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        r.TaskId = taskId;
        // For comment jobs the caller passes the comment's id as article, so both fields then hold
        // a comment id.
        r.ReferenceId = article;
        r.SourceId = article;
        r.TargetId = blogList;
        r.TargetName = QStringLiteral("Blog %1").arg(blogList);
        r.Description = QStringLiteral("Entry %1").arg(article);
        r.Status = 4;
        // The type decides which extra data the job carries: publish settings for 100, 101, 103
        // and 104, comment data for 106 to 110, and none for other types. The browse argument is
        // therefore ignored for comment jobs.
        if (type == 100 || type == 101 || type == 103 || type == 104) {
            auto* data = new TPvJQeTaskPublishBlogPostDataInfo;
            data->BrowseAfterPublish = browse;
            r.SpecializeData = data;
        } else if (type >= 106 && type <= 110) {
            auto* data = new TPvJQeTaskBlogPostCommentDataInfo;
            data->DBBlogListId = blogList;
            r.SpecializeData = data;
        }
        hub->TaskMaintenance().AddTask(r);
        // AddTask writes the new job's id into r, and that id is what jobStatus() expects.
        EXPECT_GT(r.JobId, 0);
        return r.JobId;
    }
    // The listed job's status; 0 when it left the list.
    std::uint8_t jobStatus(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec r;
        return hub->TaskMaintenance().GetTaskByJobId(jobId, r, true) ? r.Status : 0;
    }
    pv::IntfPtr<IPvLkBlogManager> blogManager()
    {
        // Bound on first use, so tests that only play messages into the window never ask the hub
        // for it here.
        if (!manager)
            manager = hub->BlogService().Manager();
        return manager;
    }
    // Publishes the entry through the bound blog manager and waits for the hub's broadcast of it.
    TPvLkPublishBlogCompleteRec publishEntry(std::int32_t article, std::int32_t taskId, std::int32_t blogList = kBlog,
                                             const TPvLkPingServerArray& servers = {})
    {
        TPvLkPublishPostRec request = publishRequest(article, blogList, taskId, false);
        request.Tasks[0].Targets[0].UseForPing = servers.isEmpty() ? 0 : 1;
        request.PingServers = servers;
        // Remembering the size keeps an earlier broadcast from ending the wait: with two results
        // already stored, only a third will do. If none arrives, value() returns a default record
        // instead of reading past the end.
        const qsizetype before = published.size();
        EXPECT_GT(blogManager()->PublishPost(request), 0);
        EXPECT_TRUE(pvtest::pumpUntil([&] { return published.size() > before; }));
        return published.value(before).first;
    }

    static constexpr std::int32_t kBlog = 1;
    static constexpr std::int32_t kWrongPassword = 9;
    static inline pvtest::BlogPeer* peer = nullptr;
    static inline pvtest::PythonPeer* pingServices = nullptr;

    RecorderHubHost host;
    RecorderBlogHost blogHost;
    std::unique_ptr<TdmQeTaskManager> hub;
    TPvJQeTaskStatusUpdateObserver* observer = nullptr;
    TPvJPingProviderInfoArray pingList;
    QList<TPvQjAlertInfoRec> alerts;
    QList<std::pair<TPvLkPublishBlogCompleteRec, std::int32_t>> published;
    QList<int> broadcasts;
    QList<JobEvent> jobEvents;
    std::mutex errorLock;
    QStringList errors;
};

} // namespace blogcompletion
