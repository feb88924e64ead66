// Post rows as publish jobs prepare them: a job's new row carries its action, publish flag, page
// flag, signature and ping-back mark and a zero post time; marking a stored row keeps its server id and
// post time (the blog service compares that time when an answer was lost); the ping-back mark
// moves between an entry's posts.
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Builds one entry and three blog lists, then writes post rows through the task's BlogPost and
// Article interfaces. Results are checked twice: through the interface's own reads, and by row()
// or a plain query straight from the table, so that a matching mistake in writing and reading
// would not go unnoticed. A post row is identified by its entry and blog list together, so tests
// that need several rows for the entry use a different list for each.
class PostActionStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // Must come before SaveEntry below, which files the entry under collection -2.
        addUnfiledCollection(file.path());
        // The account goes in first because the three blog lists refer to it by its id, 601.
        execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                           "PQZJBA_USERHASH) values (601, 'Blog', 'me', 0, 'H601')"));
        for (int list : {701, 702, 703})
            execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                               "values (?, 'List', '1', 601)"),
                   {list});
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = QStringLiteral("Spring trip");
        TPvQjExecResultRec r;
        task->Article()->SaveEntry(e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        // SaveEntry writes the new id back into the record; the tests attach their posts to it.
        entry = e.Id;
    }

    // Returns one string per row found, with the columns joined by '|'. An id without a row gives
    // an empty list, so a comparison with expected values fails rather than passing by accident.
    QStringList row(std::int64_t id, const QString& columns) const
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_ID = %2").arg(columns).arg(id));
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    std::int64_t entry = 0;
};

TEST_F(PostActionStore, AJobsNewRowCarriesWhatTheJobWillDoAndAZeroPostTime)
{
    struct Case {
        const char* name;
        std::int64_t list;
        bool publish, page, ping;
        std::int32_t signatureId, signatureSize;
        const char* stored; // status|publish|ping|type|signature id|signature size|post date (zero)
    };
    // Both rows start with 110 although only the first is to be published: the wish to publish is
    // kept in its own Y/N column and does not change the status. IsPage becomes the type, 0 or 1.
    // Each case has its own blog list because a second row on the same one would be refused.
    const Case cases[] = {
        {"post", 701, true, false, false, 0, 0, "110|Y|N|0|0|0|1899-12-30"},
        {"draft page with signature, pinged", 702, false, true, true, 3, 2, "110|N|Y|1|3|2|1899-12-30"},
    };
    auto posts = task->BlogPost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvQjDBNewPostRec post;
        post.ArticleId = entry;
        post.BlogListId = c.list;
        post.Publish = c.publish;
        post.IsPage = c.page;
        post.UseForPing = c.ping;
        post.SignatureId = c.signatureId;
        post.SignatureSize = c.signatureSize;
        TPvQjExecResultRec r;
        // 2 is the mode AddPost accepts; the next test shows that 0, 1 and 3 are refused.
        const std::int64_t id = posts->AddPost(2, post, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        ASSERT_GT(id, 0);
        EXPECT_EQ(row(id, QStringLiteral("PQZJPP_POST_STATUS, PQZJPP_WANT_PUBLISH, PQZJPP_USE_FOR_PING, PQZJPP_TYPE, PQZJPP_SIGNATURE_ID, "
                                         "PQZJPP_SIGNATURE_SIZE, PQZJPP_POST_DATE")),
                  QStringList{QString::fromLatin1(c.stored)});
        // the creation stamp is the table's; the row has a GUID of its own
        EXPECT_EQ(row(id, QStringLiteral("iif(PQZJPP_DATE_CREATED is null, 'no', 'yes'), char_length(trim(PQZJPP_GUID))")),
                  QStringList{QStringLiteral("yes|32")});

        TPvLkPostTaskInfoRec info;
        // Looks the row up by entry and blog list, not by id, and must arrive at the row just
        // added. The server id is empty because nothing has been posted yet.
        EXPECT_TRUE(posts->GetPostTaskInfo(entry, c.list, r, info));
        EXPECT_FALSE(r.Failed);
        EXPECT_EQ(info.PostRowId, id);
        EXPECT_TRUE(info.ServerPostId.isEmpty());
        EXPECT_EQ(info.IsPage, c.page);
        EXPECT_EQ(info.PostStatus, 110);
    }
}

TEST_F(PostActionStore, RowsThatCannotBeAddedOrFoundWriteNothing)
{
    auto posts = task->BlogPost();
    TPvQjDBNewPostRec post;
    post.ArticleId = entry;
    post.BlogListId = 701;
    TPvQjExecResultRec r;
    TPvLkPostTaskInfoRec info;
    // Filled with leftovers on purpose: a lookup that finds nothing must clear them, or a caller
    // could take them for a real post.
    info.PostRowId = 99;
    info.ServerPostId = QStringLiteral("stale");
    EXPECT_FALSE(posts->GetPostTaskInfo(entry, 701, r, info));
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(info.PostRowId, 0);
    EXPECT_TRUE(info.ServerPostId.isEmpty());

    // only the publish request's mode is known
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        // A new record per mode, so a failure left from the previous mode cannot satisfy the
        // check.
        TPvQjExecResultRec failed;
        EXPECT_EQ(posts->AddPost(mode, post, failed), 0);
        EXPECT_TRUE(failed.Failed);
    }
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY")), QStringList{QStringLiteral("0")});

    // The same record goes in with mode 2, which shows that the refusals above were due to the
    // mode alone.
    const std::int64_t id = posts->AddPost(2, post, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjExecResultRec twice;
    posts->AddPost(2, post, twice); // one row per entry and blog list
    EXPECT_TRUE(twice.Failed);
    TPvQjExecResultRec unknown;
    posts->SetPostAction(id + 1000, 111, true, 0, 0, unknown);
    EXPECT_TRUE(unknown.Failed);
    // One row with status 110: the repeated add left no second row, and the 111 meant for the
    // unknown id reached no other row.
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select count(*), max(PQZJPP_POST_STATUS) from PV_QZJ_POST_PROPERTY")),
              QStringList{QStringLiteral("1|110")});
}

TEST_F(PostActionStore, MarkingAStoredRowKeepsItsServerIdAndPostTime)
{
    auto posts = task->BlogPost();
    // one post on its blog, one whose earlier attempt stayed in the publishing state
    TPvQjDBBlogPostRec onBlog{0, entry, 701, QStringLiteral("p-42"), true, 45003.25, 10};
    TPvQjDBBlogPostRec attempted{0, entry, 702, QString(), true, 45004.5, 110};
    TPvQjExecResultRec r;
    // The records start with id 0 and SavePost fills in the real one, so the loop needs pointers
    // to the originals and not copies.
    for (TPvQjDBBlogPostRec* p : {&onBlog, &attempted}) {
        posts->SavePost(*p, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    struct Case {
        const TPvQjDBBlogPostRec* post;
        std::int32_t action;
        bool publish;
        const char* stored; // status|publish|signature id|signature size|server id
    };
    // The 4 and 1 are the signature values passed to SetPostAction below. The first row goes from
    // status 10 to 111 and its publish flag becomes N, yet p-42 stays. The second never had a
    // server id, so its string ends with an empty field.
    const Case cases[] = {
        {&onBlog, 111, false, "111|N|4|1|p-42"},
        {&attempted, 110, true, "110|Y|4|1|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TPvQjExecResultRec done;
        posts->SetPostAction(c.post->Id, c.action, c.publish, 4, 1, done);
        ASSERT_FALSE(done.Failed) << done.Message.toStdString();
        EXPECT_EQ(row(c.post->Id, QStringLiteral("PQZJPP_POST_STATUS, PQZJPP_WANT_PUBLISH, PQZJPP_SIGNATURE_ID, PQZJPP_SIGNATURE_SIZE, "
                                                 "PQZJPP_POST_ID")),
                  QStringList{QString::fromLatin1(c.stored)});
        TPvQjDBBlogPostRec back;
        ASSERT_TRUE(posts->LoadPost(c.post->Id, back, r));
        // Compared with a tolerance because the time is a floating-point day count that goes
        // through a database timestamp; 1e-6 of a day is under a tenth of a second.
        EXPECT_NEAR(back.PostDateTime, c.post->PostDateTime, 1e-6);
        TPvLkPostTaskInfoRec info;
        ASSERT_TRUE(posts->GetPostTaskInfo(entry, c.post->BlogListId, r, info));
        EXPECT_EQ(info.ServerPostId, c.post->PostId);
    }
}

TEST_F(PostActionStore, ThePingBackMarkMovesBetweenAnEntrysPosts)
{
    auto posts = task->BlogPost();
    TPvQjExecResultRec r;
    for (std::int64_t list : {701, 702}) {
        TPvQjDBNewPostRec post;
        post.ArticleId = entry;
        post.BlogListId = list;
        // Only the post on 701 starts with the mark, so the first case below has something to
        // move.
        post.UseForPing = list == 701;
        posts->AddPost(2, post, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    // The order is fixed by blog list so that the rows can be compared as a list.
    const QString marks = QStringLiteral("select PQZJPP_PQZJBL_ID, PQZJPP_USE_FOR_PING from PV_QZJ_POST_PROPERTY order by PQZJPP_PQZJBL_ID");
    struct Case {
        std::int64_t list;
        QStringList stored;
    };
    // The cases run in sequence on the same two rows: the mark goes from 701 to 702, stays there
    // when 703 is asked for, then returns to 701. Changing their order changes the expected
    // values.
    const Case cases[] = {
        {702, {QStringLiteral("701|N"), QStringLiteral("702|Y")}},
        // no post on that list yet: the marks stay
        {703, {QStringLiteral("701|N"), QStringLiteral("702|Y")}},
        {701, {QStringLiteral("701|Y"), QStringLiteral("702|N")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        TPvQjExecResultRec done;
        // Naming a list without a post must succeed and change nothing; clearing the old mark
        // first would leave the entry with none.
        task->Article()->SetPingbackBlogList(entry, c.list, done);
        ASSERT_FALSE(done.Failed) << done.Message.toStdString();
        EXPECT_EQ(queryRowsOfFile(file.path(), marks), c.stored);
    }
}

} // namespace
