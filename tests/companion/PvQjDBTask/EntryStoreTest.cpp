// Whole entries and blog posts in the article store: every field round-trips, widths are checked
// before anything is written, a batch that fails leaves nothing behind.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

class EntryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fixture"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, file.path(), &error));
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        pv::fb::closeConnection(c);
    }

    static TPvQjDBEntryRec Sample()
    {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.ArticleType = 1;
        e.EntryDate = 45000;
        e.EntryTime = 0.5;
        e.Title = QStringLiteral("Title & more");
        e.PlainText = QStringLiteral("plain");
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
        e.Tags = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")};
        e.Categories = {QStringLiteral("Travel"), QStringLiteral("Food")};
        return e;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

TEST_F(EntryStore, EveryFieldRoundTripsAndTagsAreUnique)
{
    auto store = task->Article();
    TPvQjExecResultRec r;
    TPvQjDBEntryRec e = Sample();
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
    EXPECT_EQ(back.LastPublishDateTime, -70000.0);
    EXPECT_EQ(back.Tags, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(back.Categories, e.Categories);

    // An update replaces tags and categories and keeps the row's identity.
    back.Tags = {QStringLiteral("c")};
    back.Categories.clear();
    back.EntryTime = -70000.0;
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
    EXPECT_TRUE(known.contains(QStringLiteral("a")) && known.contains(QStringLiteral("c")));
    EXPECT_FALSE(store->LoadEntry(e.Id + 1000, again, r));
    EXPECT_FALSE(r.Failed);
}

TEST_F(EntryStore, TooWideValuesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        std::function<void(TPvQjDBEntryRec&)> spoil;
    };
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
    EXPECT_FALSE(store->LoadEntry(e.Id, back, r));

    e = Sample();
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBArticlePictureRec p1{store->NewPictureId(r), e.Id, 11, 0, 30, 40};
    TPvQjDBArticlePictureRec p2{store->NewPictureId(r), e.Id, 12, 2, 50, 60};
    store->ReplacePictures(e.Id, {p1, p2}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    store->ReplacePictures(e.Id, {p2}, r);
    const auto pictures = store->LoadPictures(e.Id, r);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].Id, p2.Id);
    EXPECT_EQ(pictures[0].PhotoId, 12);
    EXPECT_EQ(pictures[0].Width, 60);

    auto posts = task->BlogPost();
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
    const auto saveTitled = [&](const QString& title) {
        TPvQjDBEntryRec e = Sample();
        e.Title = title;
        store->SaveEntry(e, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    };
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
    store->CommitBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    store->RollbackBatch();
    store->BeginBatch(r);
    saveTitled(QStringLiteral("kept second"));
    store->CommitBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(committedTitles(), QStringList());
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
