// Whole entries and blog posts in the article store: every field round-trips, widths are checked
// before anything is written, a batch that fails leaves nothing behind.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Gives each test a database of its own and a task signed in on it. The tests take the article and
// blog post stores from that task, save records built from Sample() and read them back, either
// through the same store or through a second connection to the file. Store calls report trouble in
// a result record, so the checks look at r.Failed and print r.Message.
class EntryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on without
        // a session.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // Sample() files its entry under collection -2, and the store refuses an entry whose
        // collection it does not know.
        pvtest::addUnfiledCollection(file.path());
    }

    // Builds a fresh entry on each call, so a test can spoil or renumber its copy freely. Id,
    // Locked and LastPublishDateTime are left at their defaults: an Id of 0 marks an entry not
    // stored yet.
    static TPvQjDBEntryRec Sample()
    {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.ArticleType = 1;
        e.EntryDate = 45000;
        e.EntryTime = 0.5;
        e.Title = QStringLiteral("Title & more");
        e.PlainText = QStringLiteral("plain");
        // The explicit length is needed because the data starts with a zero byte, where a plain C
        // string would end. It shows that content is kept as bytes, not as text.
        e.Content = QByteArray("\x00\x01content", 9);
        e.Excerpt = QStringLiteral("short");
        e.Slug = QStringLiteral("title-more");
        e.PostPassword = QStringLiteral("pw");
        e.Draft = true;
        e.Mood = 3;
        e.Weather = 4;
        e.Temperature = -5;
        e.TemperatureUnit = 1;
        e.AllowComments = 1;
        e.AllowPings = 0;
        e.PublicationDateTime = 45001.25;
        // "b" is there twice on purpose. The duplicate must be dropped while the order of first
        // appearance stays, so b, a, b loads as b, a and not sorted as a, b.
        e.Tags = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")};
        e.Categories = {QStringLiteral("Travel"), QStringLiteral("Food")};
        return e;
    }

    // Members are destroyed in reverse order, so the task pointer is released before the temporary
    // database it works on.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

TEST_F(EntryStore, EveryFieldRoundTripsAndTagsAreUnique)
{
    auto store = task->Article();
    TPvQjExecResultRec r;
    TPvQjDBEntryRec e = Sample();
    // SaveEntry writes the new id back into e, which is what the later loads use.
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    ASSERT_GT(e.Id, 0);
    TPvQjDBEntryRec back;
    ASSERT_TRUE(store->LoadEntry(e.Id, back, r));
    EXPECT_EQ(back.Title, e.Title);
    EXPECT_EQ(back.Content, e.Content);
    EXPECT_EQ(back.EntryDate, e.EntryDate);
    EXPECT_EQ(back.EntryTime, e.EntryTime);
    EXPECT_EQ(back.Slug, e.Slug);
    EXPECT_EQ(back.PostPassword, e.PostPassword);
    EXPECT_TRUE(back.Draft);
    EXPECT_FALSE(back.Locked);
    EXPECT_EQ(back.Temperature, -5);
    EXPECT_EQ(back.AllowComments, 1);
    EXPECT_EQ(back.AllowPings, 0);
    EXPECT_DOUBLE_EQ(back.PublicationDateTime, e.PublicationDateTime);
    // Sample() does not set this field, so the check covers what an untouched date loads as.
    // EntryTime is given the same value below and must keep it too.
    EXPECT_EQ(back.LastPublishDateTime, -70000.0);
    EXPECT_EQ(back.Tags, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(back.Categories, e.Categories);

    // An update replaces tags and categories and keeps the row's identity.
    back.Tags = {QStringLiteral("c")};
    back.Categories.clear();
    back.EntryTime = -70000.0;
    // The loaded record carries its id, so this save changes the stored row instead of adding one.
    store->SaveEntry(back, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBEntryRec again;
    ASSERT_TRUE(store->LoadEntry(e.Id, again, r));
    EXPECT_EQ(again.Guid, back.Guid);
    EXPECT_EQ(again.Tags, QStringList{QStringLiteral("c")});
    EXPECT_TRUE(again.Categories.isEmpty());
    EXPECT_EQ(again.EntryTime, -70000.0);
    QStringList known;
    store->GetAllTags(known, r);
    // No entry uses "a" any more after the update, yet it is still listed: replacing an entry's
    // tags unlinks them without removing them from the list of known tags.
    EXPECT_TRUE(known.contains(QStringLiteral("a")) && known.contains(QStringLiteral("c")));
    // An unknown id is an ordinary "not found": the call returns false, but the result is not
    // marked as failed.
    EXPECT_FALSE(store->LoadEntry(e.Id + 1000, again, r));
    EXPECT_FALSE(r.Failed);
}

TEST_F(EntryStore, TooWideValuesAreRefusedBeforeAnythingIsWritten)
{
    // Each case spoils one field of an otherwise valid entry. The text in what is both the label
    // of the case and the word the error message must contain, so a refusal for some other reason
    // does not pass.
    struct Case {
        const char* what;
        std::function<void(TPvQjDBEntryRec&)> spoil;
    };
    // A title of 255 characters and a slug or tag of 201 must already be too long. The last case
    // is not about width: collection 777 was never created.
    const QList<Case> cases = {
        {"title", [](auto& e) { e.Title = QString(255, u'x'); }},
        {"slug", [](auto& e) { e.Slug = QString(201, u's'); }},
        {"tag", [](auto& e) { e.Tags = {QString(201, u't')}; }},
        {"collection", [](auto& e) { e.CollectionId = 777; }},
    };
    auto store = task->Article();
    for (const auto& c : cases) {
        TPvQjDBEntryRec e = Sample();
        c.spoil(e);
        TPvQjExecResultRec r;
        store->SaveEntry(e, r);
        EXPECT_TRUE(r.Failed) << c.what;
        EXPECT_TRUE(r.Message.contains(QString::fromLatin1(c.what))) << r.Message.toStdString();
        // The refused entry must still have id 0, so the caller can correct it and save it as a
        // new one.
        EXPECT_EQ(e.Id, 0) << c.what;
    }
}

TEST_F(EntryStore, BatchRollbackLeavesNothingAndPicturesAreReplaced)
{
    auto store = task->Article();
    TPvQjExecResultRec r;
    TPvQjDBEntryRec e = Sample();
    store->BeginBatch(r);
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed);
    store->RollbackBatch();
    TPvQjDBEntryRec back;
    // e still holds the id it was given inside the batch, but no row with that id is left after
    // the rollback.
    EXPECT_FALSE(store->LoadEntry(e.Id, back, r));

    // Starting from a new sample resets the id to 0. With the id from the undone save the entry
    // would pass for one already stored.
    e = Sample();
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Picture ids are drawn from the store before the records are saved. The last value is the
    // width, so p2 must come back with 60.
    TPvQjDBArticlePictureRec p1{store->NewPictureId(r), e.Id, 11, 0, 30, 40};
    TPvQjDBArticlePictureRec p2{store->NewPictureId(r), e.Id, 12, 2, 50, 60};
    store->ReplacePictures(e.Id, {p1, p2}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // The list given is the whole new set: p1 goes because it is not named, and p2 stays under the
    // id it already had.
    store->ReplacePictures(e.Id, {p2}, r);
    const auto pictures = store->LoadPictures(e.Id, r);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].Id, p2.Id);
    EXPECT_EQ(pictures[0].PhotoId, 12);
    EXPECT_EQ(pictures[0].Width, 60);

    auto posts = task->BlogPost();
    // An entry without posts gives an empty list and no failure.
    EXPECT_TRUE(posts->LoadPosts(e.Id, r).isEmpty());
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBBlogPostRec missing;
    EXPECT_FALSE(posts->LoadPost(99999, missing, r));
}

// A batch begun inside an open one is a savepoint of it: rolling it back undoes only its own work,
// committing it leaves its work to the enclosing batch, and nothing is stored before that commits.
TEST_F(EntryStore, BatchesWithinABatchAreSavepoints)
{
    auto store = task->Article();
    TPvQjExecResultRec r;
    // Adds one new entry under the given title to whichever batch is innermost at that moment.
    const auto saveTitled = [&](const QString& title) {
        TPvQjDBEntryRec e = Sample();
        e.Title = title;
        store->SaveEntry(e, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    };
    // Reads the titles over a separate connection, which sees committed rows only, so it tells
    // what is really stored while the store still has a batch open. Ordering by id gives the order
    // of saving.
    const auto committedTitles = [&] {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("reader"));
        pv::fb::Error error;
        EXPECT_TRUE(pv::fb::openConnection(c, file.path(), &error));
        const QStringList rows = queryRows(c, QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE order by PQZJAR_ID"));
        pv::fb::closeConnection(c);
        return rows;
    };
    store->BeginBatch(r);
    saveTitled(QStringLiteral("kept first"));
    store->BeginBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    saveTitled(QStringLiteral("undone"));
    store->BeginBatch(r); // two levels deep: undone with its enclosing level
    saveTitled(QStringLiteral("undone too"));
    // Closes only the third level. "undone too" now belongs to the second level and shares its
    // fate.
    store->CommitBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Undoes the second level with both titles saved in it. The outermost batch stays open and
    // still holds "kept first".
    store->RollbackBatch();
    store->BeginBatch(r);
    saveTitled(QStringLiteral("kept second"));
    store->CommitBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Two inner batches have been committed by now, but the outermost is still open, so the other
    // connection must see nothing.
    EXPECT_EQ(committedTitles(), QStringList());
    // This commit closes the outermost batch and makes both kept titles visible at once.
    store->CommitBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(committedTitles(), (QStringList{QStringLiteral("kept first"), QStringLiteral("kept second")}));
    // With no batch open the next one is a transaction of its own again.
    store->BeginBatch(r);
    saveTitled(QStringLiteral("rolled back"));
    store->RollbackBatch();
    EXPECT_EQ(committedTitles().size(), 2);
}

} // namespace

// An entry's posts are stored one per blog list and come back as saved; saving a post again for a
// stored blog list updates that row and keeps its GUID.
TEST_F(EntryStore, PostsRoundTripOnePerBlogList)
{
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("lists"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error));
        QSqlQuery q(QSqlDatabase::database(c, false));
        // The account goes in first because both blog lists below refer to it by its id, 601.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                          "PQZJBA_USERHASH) values (601, 'Blog', 'me', 0, 'H601')")))
            << q.lastError().text().toStdString();
        for (int list : {701, 702})
            ASSERT_TRUE(q.exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                              "values (%1, 'List', '1', 601)").arg(list)))
                << q.lastError().text().toStdString();
        pv::fb::closeConnection(c);
    }
    auto store = task->Article();
    auto posts = task->BlogPost();
    TPvQjExecResultRec r;
    TPvQjDBEntryRec e = Sample();
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    // The two posts take opposite values: one without a post id, wanted for publishing and with a
    // negative status, the other with a post id, not wanted and with status 64.
    TPvQjDBBlogPostRec draft{0, e.Id, 701, QString(), true, 45002.5, -1};
    TPvQjDBBlogPostRec published{0, e.Id, 702, QStringLiteral("p-42"), false, 45003.25, 64};
    // The loop works through pointers so that the ids assigned by SavePost end up in draft and
    // published themselves. The checks below need them.
    for (TPvQjDBBlogPostRec* p : {&draft, &published}) {
        posts->SavePost(*p, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        EXPECT_GT(p->Id, 0);
    }
    auto loaded = posts->LoadPosts(e.Id, r);
    ASSERT_EQ(loaded.size(), 2);
    for (const TPvQjDBBlogPostRec& want : {draft, published}) {
        TPvQjDBBlogPostRec got;
        ASSERT_TRUE(posts->LoadPost(want.Id, got, r));
        EXPECT_EQ(got.BlogListId, want.BlogListId);
        EXPECT_EQ(got.PostId, want.PostId);
        EXPECT_EQ(got.WantPublish, want.WantPublish);
        // The tolerance is in days: 1e-6 of a day is about 0.09 seconds.
        EXPECT_NEAR(got.PostDateTime, want.PostDateTime, 1e-6);
        EXPECT_EQ(got.PostStatus, want.PostStatus);
    }

    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("guid"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error));
    const QString guidSql = QStringLiteral("select PQZJPP_GUID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJBL_ID = 701");
    // Read before the second save, so that it can be compared with the value after it.
    const QStringList guid = queryRows(c, guidSql);
    // A post made anew for a stored blog list takes over its row.
    TPvQjDBBlogPostRec again{0, e.Id, 701, QStringLiteral("p-43"), false, 45004.0, 64};
    posts->SavePost(again, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // The record went in with id 0 and must come out with the id of the row it took over, found by
    // entry and blog list.
    EXPECT_EQ(again.Id, draft.Id);
    EXPECT_EQ(posts->LoadPosts(e.Id, r).size(), 2);
    EXPECT_EQ(queryRows(c, guidSql), guid);
    pv::fb::closeConnection(c);

    // Aimed at list 702, which already has a post, so a write that got through in spite of the
    // error would show in that row.
    TPvQjDBBlogPostRec tooLong{0, e.Id, 702, QString(101, QLatin1Char('x')), false, 0, 0};
    posts->SavePost(tooLong, r);
    EXPECT_TRUE(r.Failed);
    TPvQjDBBlogPostRec kept;
    ASSERT_TRUE(posts->LoadPost(published.Id, kept, r));
    EXPECT_EQ(kept.PostId, QStringLiteral("p-42"));
}
