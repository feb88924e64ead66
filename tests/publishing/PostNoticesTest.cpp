// Post notices on a real blog-post store: each change reaches every observer in attach order with its
// payload, the store calls write before the notice, and a failed store call raises the store's message
// with no notice at all.
#include "core/db/DbTestSupport.h"
#include "platform/Exception.h"
#include "publishing/dmBlogPostMaintenance.h"

#include <gtest/gtest.h>

namespace {

// Runs the maintenance module on a real store with two observers that write to one shared list.
// Because both use the same list, a test sees the order between observers as well as what each was
// told.
class PostNotices : public ::testing::Test {
protected:
    // The account and the blog list are inserted before the comments that belong to them. The
    // module gets its store before the observers are attached, so heard holds nothing from the
    // setup.
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        pvtest::execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                                   "PQZJBA_USERHASH) values (601, 'Blog', 'me', 0, 'H601')"));
        pvtest::execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                                   "values (701, 'List', '1', 601)"));
        for (const auto& [serverId, status] : {std::pair{"c1", 1}, std::pair{"c2", 2}, std::pair{"c3", 2}}) {
            TPvLkStoredCommentRec c;
            c.CommentId = QString::fromLatin1(serverId);
            c.Author = QStringLiteral("Reader");
            c.Status = std::uint8_t(status);
            TPvQjExecResultRec r;
            ASSERT_TRUE(task->BlogService()->AddComment(701, 0, c, r));
        }
        // Sorted by row id, which follows the order of insertion, so comments[0] is c1,
        // comments[1] is c2 and comments[2] is c3. The tests rely on these positions.
        for (const QString& id : pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJPCM_ID from PV_QZJ_POST_COMMENT order by PQZJPCM_ID")))
            comments.append(id.toInt());
        module.LoadData(task);
        // Observer 1 is attached before observer 2, and the expected lists below depend on that
        // order.
        for (int n : {1, 2})
            attach(n);
    }
    // The module holds plain pointers, and observers is destroyed before module, so they are
    // detached here. One test has already detached the first observer by then, so a second detach
    // must do nothing.
    void TearDown() override
    {
        for (auto& o : observers)
            module.DetachObserver(o.get());
    }

    // An observer that writes "<n> <event> <payload>" lines.
    void attach(int n)
    {
        auto o = std::make_unique<TPvJBlogPostObserver>();
        // Writes blog:approved/pending/spam, so 701:2/1/0 means two approved, one pending and no
        // spam comments on blog 701.
        auto counts = [](const TPvJCommentCountsRec& c) {
            return QStringLiteral("%1:%2/%3/%4").arg(c.BlogListId).arg(c.Approved).arg(c.Pending).arg(c.Spam);
        };
        // n and counts are captured by value because the handlers are called long after attach()
        // has returned.
        o->OnCommentStatistic = [this, n, counts](const TPvJCommentCountsRec& c, std::intptr_t) { heard << QStringLiteral("%1 statistic %2").arg(n).arg(counts(c)); };
        o->OnCommentCountsAdded = [this, n, counts](const TPvJCommentCountsRec& c, std::intptr_t) { heard << QStringLiteral("%1 added %2").arg(n).arg(counts(c)); };
        o->OnPostPropertyChanged = [this, n](const TPvQjDBBlogPostRec& p, std::intptr_t) {
            heard << QStringLiteral("%1 post %2 of %3 on %4").arg(n).arg(p.Id).arg(p.ArticleId).arg(p.BlogListId);
        };
        o->OnCommentStatusChanged = [this, n](std::int32_t id, std::uint8_t s) { heard << QStringLiteral("%1 status %2 %3").arg(n).arg(id).arg(s); };
        o->OnCommentTaskStatus = [this, n](std::int32_t id, std::int16_t s) { heard << QStringLiteral("%1 task %2 %3").arg(n).arg(id).arg(s); };
        o->OnCommentDeleted = [this, n](std::int32_t id, std::intptr_t) { heard << QStringLiteral("%1 deleted %2").arg(n).arg(id); };
        // The module keeps the raw address. Moving the unique_ptr into the vector afterwards does
        // not move the observer itself, so the address stays valid.
        module.AttachObserver(o.get());
        observers.push_back(std::move(o));
    }
    // Asks the database file and not the module, so it also works after the module was given
    // another store. A deleted comment has no row and reads as "gone".
    QString stored(std::int32_t commentId) const
    {
        return pvtest::queryRowsOfFile(file.path(), QStringLiteral("select PQZJPCM_STATUS from PV_QZJ_POST_COMMENT where PQZJPCM_ID = %1").arg(commentId))
            .value(0, QStringLiteral("gone"));
    }

    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    TdmBlogPostMaintenance module;
    std::vector<std::unique_ptr<TPvJBlogPostObserver>> observers;
    QList<std::int32_t> comments; // c1 approved, c2 and c3 pending
    QStringList heard;
};

TEST_F(PostNotices, EachChangeReachesEveryObserverInAttachOrderAfterTheStoreWrote)
{
    const std::int32_t c1 = comments[0], c2 = comments[1], c3 = comments[2];
    // One change with the state c2 must have in the database afterwards and the lines both
    // observers must write.
    struct Step {
        const char* name;
        std::function<void()> act;
        QString storedC2;
        QStringList expected;
    };
    // This post is not in the database. Its notice carries the record as given, so no row is
    // needed.
    TPvQjDBBlogPostRec post;
    post.Id = 31;
    post.ArticleId = 10001;
    post.BlogListId = 701;
    // The steps build on each other and cannot be reordered. Approving c2 makes the counts 2/1/0,
    // with c3 still pending, and deleting c3 turns them into 2/0/0. A blog without comments still
    // sends a notice, with zeros.
    const Step steps[] = {
        {"a finished status change", [&] { module.SetCommentStatus(c2, 1); }, QStringLiteral("1"),
         {QStringLiteral("1 status %1 1").arg(c2), QStringLiteral("2 status %1 1").arg(c2)}},
        {"then its task status", [&] { module.NotifyCommentTaskStatus(c2, 60); }, QStringLiteral("1"),
         {QStringLiteral("1 task %1 60").arg(c2), QStringLiteral("2 task %1 60").arg(c2)}},
        {"the counts read from the store", [&] { module.RefreshCommentStatistic(701); }, QStringLiteral("1"),
         {QStringLiteral("1 statistic 701:2/1/0"), QStringLiteral("2 statistic 701:2/1/0")}},
        {"a deletion", [&] { module.CommentDeleted(c3); }, QStringLiteral("1"),
         {QStringLiteral("1 deleted %1").arg(c3), QStringLiteral("2 deleted %1").arg(c3)}},
        {"counts after it", [&] { module.RefreshCommentStatistic(701); }, QStringLiteral("1"),
         {QStringLiteral("1 statistic 701:2/0/0"), QStringLiteral("2 statistic 701:2/0/0")}},
        {"a blog list without comments", [&] { module.RefreshCommentStatistic(702); }, QStringLiteral("1"),
         {QStringLiteral("1 statistic 702:0/0/0"), QStringLiteral("2 statistic 702:0/0/0")}},
        {"new comments counted", [&] { module.NotifyCommentCountsAdded({701, 0, 1, 2, 3}); }, QStringLiteral("1"),
         {QStringLiteral("1 added 701:1/2/3"), QStringLiteral("2 added 701:1/2/3")}},
        {"a post property", [&] { module.NotifyPostPropertyChanged(post); }, QStringLiteral("1"),
         {QStringLiteral("1 post 31 of 10001 on 701"), QStringLiteral("2 post 31 of 10001 on 701")}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared before each step, so a late or repeated notice cannot be mixed up with the lines
        // of the next one.
        heard.clear();
        s.act();
        EXPECT_EQ(heard, s.expected);
        // After the first step c2 stays at 1, which shows that the later notices and the deletion
        // of c3 leave its row alone.
        EXPECT_EQ(stored(c2), s.storedC2);
    }
    EXPECT_EQ(stored(c3), QStringLiteral("gone"));
    EXPECT_EQ(stored(c1), QStringLiteral("1"));
}

TEST_F(PostNotices, AFailedStoreCallRaisesItsMessageAndNoNoticeFollows)
{
    // an unknown moderation state is refused by the store
    heard.clear();
    // Written as a try block because the message is checked too: it must name the refused state,
    // 9.
    try {
        module.SetCommentStatus(comments[1], 9);
        ADD_FAILURE() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("9"))) << e.message().toStdString();
    }
    EXPECT_TRUE(heard.isEmpty());
    // c2 is still pending, so the refused call neither wrote to the store nor told the observers.
    EXPECT_EQ(stored(comments[1]), QStringLiteral("2"));

    // a store whose session is gone fails every call
    module.LoadData(pvtest::newDBTask());
    // All three calls need the store, and the one just loaded was never signed in. Each must raise
    // an exception before an observer hears of it.
    const std::function<void()> calls[] = {
        [&] { module.CommentDeleted(comments[0]); },
        [&] { module.SetCommentStatus(comments[0], 3); },
        [&] { module.RefreshCommentStatistic(701); },
    };
    for (const auto& call : calls) {
        heard.clear();
        EXPECT_THROW(call(), pv::Exception);
        EXPECT_TRUE(heard.isEmpty()) << heard.join(QLatin1Char(';')).toStdString();
    }
    // Read from the original file: c1 still exists and is still approved, so neither the deletion
    // nor the change to state 3 got through.
    EXPECT_EQ(stored(comments[0]), QStringLiteral("1"));
    // the notices that need no store still go out
    heard.clear();
    module.NotifyCommentTaskStatus(comments[0], 92);
    // One line from each of the two observers; passing on a task status does not touch the store.
    EXPECT_EQ(heard.size(), 2);
}

TEST_F(PostNotices, ADetachedObserverHearsNothingMoreAndEmptyEventsAreSkipped)
{
    module.DetachObserver(observers[0].get());
    // The second observer stays attached but has no handler for this event. The task notice below
    // must skip it without a call, and the counts notice shows that its other events still arrive.
    observers[1]->OnCommentTaskStatus = nullptr;
    heard.clear();
    module.NotifyCommentTaskStatus(comments[0], 52);
    module.NotifyCommentCountsAdded({701, 0, 0, 1, 0});
    EXPECT_EQ(heard, QStringList{QStringLiteral("2 added 701:0/1/0")});

    // without a store (nothing loaded) the store-backed changes raise and tell nobody
    TdmBlogPostMaintenance unloaded;
    // A local observer, detached again at the end because it is destroyed before the module that
    // holds its address.
    TPvJBlogPostObserver listener;
    bool told = false;
    listener.OnCommentDeleted = [&](std::int32_t, std::intptr_t) { told = true; };
    unloaded.AttachObserver(&listener);
    EXPECT_THROW(unloaded.CommentDeleted(comments[0]), pv::Exception);
    EXPECT_FALSE(told);
    unloaded.DetachObserver(&listener);
}

} // namespace
