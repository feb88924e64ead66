// What the publish controller and the post notices read and write in the store: the entry's ping-back
// blog list, whether entries hold pictures, and stored comments (deleted, moderated, counted per blog
// list), with failures reported rather than taken for an empty answer.
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Prepares three entries and three blog lists, then checks the store's answers about ping-back
// lists, pictures and comments. comment() and statistic() do the repeated work: one adds a comment
// and finds its row id, the other turns a list's counts into one short string. Output variables
// are often filled with a wrong value before a call, so an answer that was never written cannot
// pass for a correct one. The case tables that change data run in order, each step building on the
// one before.
class PublishReadStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        addUnfiledCollection(file.path());
        execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                           "PQZJBA_USERHASH) values (601, 'Blog', 'me', 0, 'H601')"));
        for (int list : {701, 702, 703})
            execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                               "values (?, 'List', '1', 601)"),
                   {list});
        // The ids are appended in this order, so entries[1] is "With picture". The title alone
        // gives it no picture; the media test adds one.
        for (const char* title : {"Plain", "With picture", "Other"}) {
            TPvQjDBEntryRec e;
            e.CollectionId = -2;
            e.EntryDate = 45000;
            e.Title = QString::fromLatin1(title);
            TPvQjExecResultRec r;
            task->Article()->SaveEntry(e, r);
            ASSERT_FALSE(r.Failed) << r.Message.toStdString();
            entries.append(e.Id);
        }
    }

    // A comment of the blog list in the given state; its row id.
    std::int64_t comment(std::int64_t blogList, const QString& serverId, std::uint8_t status)
    {
        TPvLkStoredCommentRec c;
        c.CommentId = serverId;
        c.Author = QStringLiteral("Reader");
        c.Content = QStringLiteral("Nice");
        c.Status = status;
        TPvQjExecResultRec r;
        // AddComment returns only success or failure, so the row id has to be read back from the
        // table.
        EXPECT_TRUE(task->BlogService()->AddComment(blogList, 0, c, r));
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        // The search needs both the blog list and the server id, since the same server id may
        // occur on two lists, as c1 does below.
        const QStringList id = queryRowsOfFile(file.path(), QStringLiteral("select PQZJPCM_ID from PV_QZJ_POST_COMMENT where "
                                                                           "PQZJPCM_PQZJBL_ID = %1 and PQZJPCM_COMMENT_ID = '%2'")
                                                                .arg(blogList)
                                                                .arg(serverId));
        // If no row is found, value(0) gives an empty string and the result is 0.
        return id.value(0).toLongLong();
    }
    // Formats the counts as list:approved/pending/spam, for example 701:1/2/0. The list number is
    // taken from the filled record, so it is checked along with the counts.
    QString statistic(std::int64_t blogList)
    {
        TPvQjCommentStatisticRec s;
        // 99 is a count no test expects, so a field the call leaves untouched shows up in the
        // string.
        s.Approved = s.Pending = s.Spam = 99;
        TPvQjExecResultRec r;
        task->BlogPost()->GetCommentStatistic(blogList, s, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return QStringLiteral("%1:%2/%3/%4").arg(s.BlogListId).arg(s.Approved).arg(s.Pending).arg(s.Spam);
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    QList<std::int64_t> entries;
};

TEST_F(PublishReadStore, ThePingBackListIsThePostThatCarriesTheMark)
{
    auto posts = task->BlogPost();
    TPvQjExecResultRec r;
    // UseForPing is not set on either post, which is why the first case finds no ping-back list.
    for (std::int64_t list : {701, 702}) {
        TPvQjDBNewPostRec post;
        post.ArticleId = entries[0];
        post.BlogListId = list;
        posts->AddPost(2, post, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    struct Case {
        const char* name;
        std::int64_t markList; // 0: leave the marks
        std::int64_t entry;
        std::int64_t expected;
    };
    // The marks carry over from row to row: 702 is marked, then 701, and asking for 703 leaves 701
    // in place. The last two rows read other entries, and having no mark gives 0 without a
    // failure.
    const Case cases[] = {
        {"no post marked", 0, entries[0], 0},
        {"marked on 702", 702, entries[0], 702},
        {"moved to 701", 701, entries[0], 701},
        {"no post on 703: the mark stays", 703, entries[0], 701},
        {"an entry without posts", 0, entries[1], 0},
        {"an unknown entry", 0, 999999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.markList != 0) {
            // The mark is set on entries[0] in all cases; c.entry only chooses which entry is read
            // afterwards.
            task->Article()->SetPingbackBlogList(entries[0], c.markList, r);
            ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        }
        std::int64_t list = -1;
        TPvQjExecResultRec read;
        task->Article()->GetPingbackBlogList(c.entry, list, read);
        EXPECT_FALSE(read.Failed) << read.Message.toStdString();
        EXPECT_EQ(list, c.expected);
    }
}

TEST_F(PublishReadStore, EntriesContainMediaWhenAnyOfThemHoldsAPicture)
{
    auto store = task->Article();
    TPvQjExecResultRec r;
    const TPvQjDBArticlePictureRec picture{store->NewPictureId(r), entries[1], 11, 0, 30, 40};
    store->ReplacePictures(entries[1], {picture}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    struct Case {
        const char* name;
        QList<std::int64_t> ids;
        bool expected;
    };
    // The picture belongs to entries[1]. Placing it last in one case shows that the answer covers
    // the whole list of ids and not just the first. An empty list and an unknown id are valid
    // questions answered with false.
    const Case cases[] = {
        {"none asked", {}, false},
        {"only entries without pictures", {entries[0], entries[2]}, false},
        {"the picture last", {entries[0], entries[2], entries[1]}, true},
        {"the picture alone", {entries[1]}, true},
        {"an unknown entry", {424242}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so the check fails if the call does not
        // write it.
        bool contains = !c.expected;
        TPvQjExecResultRec read;
        store->ArticlesContainMedia(c.ids, contains, read);
        EXPECT_FALSE(read.Failed) << read.Message.toStdString();
        EXPECT_EQ(contains, c.expected);
    }
}

TEST_F(PublishReadStore, CommentsAreDeletedModeratedAndCountedPerBlogList)
{
    // One comment in state 1 and two in state 2 give 701:1/2/0. The fourth comment reuses the
    // server id c1 on list 702, in state 3, to show that the lists are kept apart.
    const std::int64_t a = comment(701, QStringLiteral("c1"), 1);
    const std::int64_t b = comment(701, QStringLiteral("c2"), 2);
    const std::int64_t c = comment(701, QStringLiteral("c3"), 2);
    comment(702, QStringLiteral("c1"), 3);
    EXPECT_EQ(statistic(701), QStringLiteral("701:1/2/0"));
    EXPECT_EQ(statistic(702), QStringLiteral("702:0/0/1"));
    // A list without comments gives zeros, not a failure.
    EXPECT_EQ(statistic(703), QStringLiteral("703:0/0/0"));

    auto posts = task->BlogPost();
    struct Step {
        const char* name;
        std::int64_t id;
        int status; // 0: delete
        bool found;
        bool failed;
        const char* counts701;
    };
    // The steps start from 1/2/0 and build on each other. Approving b gives 2/1/0, marking c as
    // spam 2/0/1, and moving a to state 4 leaves 1/0/1. State 7 is refused as a failure, while an
    // unknown id only returns false; neither changes the counts. Deleting c ends at 1/0/0, and
    // repeating the delete finds nothing.
    const Step steps[] = {
        {"approve a pending one", b, 1, true, false, "701:2/1/0"},
        {"mark one as spam", c, 3, true, false, "701:2/0/1"},
        {"to the trash: counted nowhere", a, 4, true, false, "701:1/0/1"},
        {"an unknown state is refused", b, 7, false, true, "701:1/0/1"},
        {"no such comment", 987654, 1, false, false, "701:1/0/1"},
        {"delete one", c, 0, true, false, "701:1/0/0"},
        {"delete it again", c, 0, false, false, "701:1/0/0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        TPvQjExecResultRec r;
        // Status 0 is this table's own sign for a delete and is never passed to SetCommentStatus.
        const bool found = s.status == 0 ? posts->DeleteComment(s.id, r) : posts->SetCommentStatus(s.id, std::uint8_t(s.status), r);
        EXPECT_EQ(found, s.found);
        EXPECT_EQ(r.Failed, s.failed) << r.Message.toStdString();
        EXPECT_EQ(statistic(701), QString::fromLatin1(s.counts701));
    }
    // the other blog list's comment with the same server id stays
    EXPECT_EQ(statistic(702), QStringLiteral("702:0/0/1"));
    // Four comments were added and one deleted. The one in state 4 is missing from the counts but
    // keeps its row, so three remain.
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_POST_COMMENT")), QStringList{QStringLiteral("3")});
}

TEST_F(PublishReadStore, AStoreThatIsNotSignedInReportsEveryCallAsFailed)
{
    // A second task on which SignIn is never called, so it has no open store to ask.
    auto stranger = newDBTask();
    std::int64_t list = 5;
    bool contains = true;
    TPvQjCommentStatisticRec counts;
    counts.Approved = 9;
    // One record per call, so that each of the five has to report its own failure.
    TPvQjExecResultRec r1, r2, r3, r4, r5;
    stranger->Article()->GetPingbackBlogList(entries[0], list, r1);
    stranger->Article()->ArticlesContainMedia({entries[1]}, contains, r2);
    stranger->BlogPost()->GetCommentStatistic(701, counts, r3);
    EXPECT_FALSE(stranger->BlogPost()->DeleteComment(1, r4));
    EXPECT_FALSE(stranger->BlogPost()->SetCommentStatus(1, 1, r5));
    for (const TPvQjExecResultRec* r : {&r1, &r2, &r3, &r4, &r5}) {
        EXPECT_TRUE(r->Failed);
        EXPECT_FALSE(r->Message.isEmpty());
    }
    // the outputs hold nothing of what the caller put in
    EXPECT_EQ(list, 0);
    EXPECT_FALSE(contains);
    // The list number is filled in even when the call fails, while the 9 put into Approved is
    // cleared.
    EXPECT_EQ(counts.BlogListId, 701);
    EXPECT_EQ(counts.Approved, 0);
}

} // namespace
