// The blog-list store's reads: every stored list with its upload targets and kind, and the tree node
// stored with an entry.
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Rows are put into the file by plain SQL, not through the store's saves, so that the reads are
// tested alone and with values such as a missing kind.
class BlogListStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // The entries saved below go into the collection with id -2, which has to exist first;
        // likewise the accounts 601 and 602 for the blog lists that name them.
        addUnfiledCollection(file.path());
        for (int account : {601, 602})
            execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                               "PQZJBA_USERHASH) values (?, ?, 'me', 0, 'H')"),
                   {account, QStringLiteral("Blog %1").arg(account)});
    }

    // The kind is a QVariant so that a test can store null, which an int could not express.
    void addList(int id, int account, const QString& name, const QVariant& kind)
    {
        execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_URL, "
                                           "PQZJBL_PQZJBA_ID, PQZJBL_TYPE) values (?, ?, ?, ?, ?, ?)"),
               {id, name, QStringLiteral("srv-%1").arg(id), QStringLiteral("https://blog.example/%1").arg(id), account, kind});
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

TEST_F(BlogListStore, GivesEveryListWithItsTargetsAndKindById)
{
    // The lists go in as 703, 701, 702 and are expected as 701, 702, 703, so the order has to come
    // from the id and not from insertion.
    addList(703, 602, QStringLiteral("Zed"), 3);
    addList(701, 601, QStringLiteral("Ärger & <Co>"), QVariant(QMetaType::fromType<int>()));
    addList(702, 601, QStringLiteral("Second"), 1);
    // Only 702 gets upload targets, each an id with a type. The other two keep null columns, which
    // have to read as 0 and not fail.
    execOn(file.path(), QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_PHOTO_STORAGE_ID = 702, PQZJBL_PHOTO_STORAGE_TYPE = 11, "
                                       "PQZJBL_MUSIC_STORAGE_ID = 5, PQZJBL_MUSIC_STORAGE_TYPE = 3, PQZJBL_VIDEO_STORAGE_ID = 6, "
                                       "PQZJBL_VIDEO_STORAGE_TYPE = 4, PQZJBL_MISC_STORAGE_ID = 7, PQZJBL_MISC_STORAGE_TYPE = 5 "
                                       "where PQZJBL_ID = 702"));
    TPvQjExecResultRec r;
    const TPvLkBlogListInfoArray lists = task->BlogList()->GetBlogLists(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Asserted before the loop below indexes three elements.
    ASSERT_EQ(lists.size(), 3);

    // storage holds one {id, type} pair per media kind, in the order photo, music, video, misc;
    // for 702, {5, 3} at index 1 is the music target.
    struct Expected {
        int id, account;
        const char* name;
        int kind;
        int storage[4][2];
    };
    const Expected expected[] = {
        {701, 601, "Ärger & <Co>", 1, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, // no kind stored: a plain blog
        {702, 601, "Second", 1, {{702, 11}, {5, 3}, {6, 4}, {7, 5}}},
        {703, 602, "Zed", 3, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (int i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        const TPvLkBlogListInfoRec& l = lists[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(l.Id, e.id);
        EXPECT_EQ(l.AccountId, e.account);
        EXPECT_EQ(l.Name, QString::fromUtf8(e.name));
        EXPECT_EQ(l.ListId, QStringLiteral("srv-%1").arg(e.id));
        EXPECT_EQ(l.Url, QStringLiteral("https://blog.example/%1").arg(e.id));
        EXPECT_EQ(int(l.Kind), e.kind);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(l.Storage[k].Id, e.storage[k][0]) << "media kind " << k;
            EXPECT_EQ(int(l.Storage[k].Type), e.storage[k][1]) << "media kind " << k;
        }
    }
}

// Both cases give an empty array, so only Failed tells a file without lists from a store that is
// not signed in.
TEST_F(BlogListStore, NoListsGiveAnEmptyArrayAndASignedOutStoreFails)
{
    TPvQjExecResultRec r;
    EXPECT_TRUE(task->BlogList()->GetBlogLists(r).isEmpty());
    EXPECT_FALSE(r.Failed);

    // This task never signs in. The result record is reused from the successful call, so the store
    // has to set Failed itself.
    pv::IntfPtr<IPvQjDBTask> unsigned_ = newDBTask();
    EXPECT_TRUE(unsigned_->BlogList()->GetBlogLists(r).isEmpty());
    EXPECT_TRUE(r.Failed);
}

TEST_F(BlogListStore, TheEntrysTreeNodeIsReadFromItsRow)
{
    addList(701, 601, QStringLiteral("One"), 1);
    auto articles = task->Article();
    std::int64_t withNode = 0, withoutNode = 0;
    // The loop runs over pointers so that the id of each saved entry lands in its own variable.
    // Both entries are alike until the update gives one of them a node.
    for (std::int64_t* id : {&withNode, &withoutNode}) {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = QStringLiteral("Entry");
        TPvQjExecResultRec r;
        articles->SaveEntry(e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        *id = e.Id;
    }
    execOn(file.path(), QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PING_BLOG_LIST = 701 where PQZJAR_ID = ?"),
           {QVariant::fromValue<qlonglong>(withNode)});

    struct Case {
        const char* name;
        std::int64_t article;
        int node;
    };
    // An entry without a node and an entry that does not exist both give 0 without a failure, so a
    // caller cannot tell them apart by this call.
    const Case cases[] = {{"stored node", withNode, 701}, {"none stored", withoutNode, 0}, {"no such entry", 999999, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvQjExecResultRec r;
        EXPECT_EQ(articles->GetBlogListNode(c.article, r), c.node);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    }

    // removing the blog list lets go of the node (the key sets it null)
    execOn(file.path(), QStringLiteral("delete from PV_QZJ_BLOG_LIST where PQZJBL_ID = 701"));
    TPvQjExecResultRec r;
    // The entry itself is still there after the delete; only its node is gone, and it reads like
    // one that never had any.
    EXPECT_EQ(articles->GetBlogListNode(withNode, r), 0);
}

} // namespace
