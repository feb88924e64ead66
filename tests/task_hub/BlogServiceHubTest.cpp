// The hub's link to the blog service, with the real blog service library: a comment
// synchronisation of an entry goes to the blog manager and its end reaches the forms as 2329.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvLkPublishBlogComplete.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include "common/ProgramPath.h"

namespace {

using pvtest::pumpUntil;

class Articles final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t, std::int32_t, TPvLkBlogPostContentRec&, QString& reason) override
    {
        reason = QStringLiteral("unused");
        return false;
    }
    bool SaveImportedPost(const TPvLkImportedPostRec&, std::int32_t&, QString&) override { return false; }
};

class BlogServiceHub : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
    }
    pv::IntfPtr<IPvLkBlogManager> newManager()
    {
        return pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    }

    struct Broadcast {
        int msg;
        qintptr wParam;
        qintptr lParam;
        bool onMainThread;
    };
    QList<Broadcast> broadcasts;
    TPvJBlogServiceLink::Broadcast listener()
    {
        return [this](int msg, qintptr w, qintptr l) {
            broadcasts.append({msg, w, l, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
    }
};

TEST_F(BlogServiceHub, CommentSyncGoesToTheBlogManagerAndEndsAtTheForms)
{
    TPvJBlogServiceLink hub(listener());
    QString reason;
    // nothing bound yet: refused with the reason
    EXPECT_FALSE(hub.SyncComments(77, reason));
    EXPECT_FALSE(reason.isEmpty());

    pv::IntfPtr<IPvLkBlogManager> manager = newManager();
    ASSERT_TRUE(manager);
    // a token no database knows: the library's request ends with no new comment
    hub.Bind(manager, TPvQjDBAuthenticateToken{}, QString());
    EXPECT_EQ(hub.Manager().get(), manager.get());
    reason.clear();
    ASSERT_TRUE(hub.SyncComments(77, reason)) << reason.toStdString();
    ASSERT_TRUE(pumpUntil([&] { return !broadcasts.isEmpty(); }));
    ASSERT_EQ(broadcasts.size(), 1);
    EXPECT_EQ(broadcasts[0].msg, MSG_BROADCAST_COMMENT_SYNC_DONE);
    EXPECT_EQ(broadcasts[0].wParam, 77);
    EXPECT_EQ(broadcasts[0].lParam, 0);
    EXPECT_TRUE(broadcasts[0].onMainThread);
}

TEST_F(BlogServiceHub, ALinkLetGoStopsItsBlogManagerAndDropsLateEnds)
{
    auto hub = std::make_unique<TPvJBlogServiceLink>(listener());
    pv::IntfPtr<IPvLkBlogManager> first = newManager();
    hub->SetArticleSource(pv::makeIntf<Articles>());
    hub->Bind(first, TPvQjDBAuthenticateToken{}, QString());
    // a second binding stops the first: it queues nothing any more
    hub->Bind(newManager(), TPvQjDBAuthenticateToken{}, QString());
    EXPECT_EQ(first->GetComments(TPvLkGetCommentRec{}), 0);
    QString reason;
    EXPECT_TRUE(hub->SyncComments(5, reason));
    // the hub goes before the end arrives: the end is dropped, nothing runs on a freed hub
    hub.reset();
    // the blog manager's workers ended or were cut off before the link went: their ends are queued
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(broadcasts.isEmpty());
}

} // namespace
