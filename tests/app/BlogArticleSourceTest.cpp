// The blog service's view of the entries as the program fills it, over real article tasks on a real
// database: an entry with a read-more mark and a picture answers with its title, the intro and the
// more apart, and the picture as a file its HTML names; an entry that cannot be read gives a reason.
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJBlogArticleSource.h"
#include "common/ServiceLibraries.h"
#include "editor/PvQjArticleManager.h"
#include "editor/dmArticleManagerUtils.h"

#include <QImage>
#include <atomic>
#include <thread>

namespace {

class BlogArticleSource : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
    }
    void SetUp() override
    {
        edtest::AddUnfiledCollection(db.file.path());
        utils = std::make_unique<TdmArticleManagerUtils>();
        utils->SetAuthenticateToken(db.token);
        manager = TPvQjArticleManager::GetInstance(1); // the utilities let it go with them
        manager->SetAuthenticateToken(db.token);
    }
    void TearDown() override
    {
        utils.reset();
        EXPECT_EQ(TPvQjArticleManager::GetInstance(0), nullptr);
    }

    // The source asked on a thread of its own, as the blog service does, while the main thread serves.
    bool AskOnWorker(std::int32_t articleId, TPvLkBlogPostContentRec& content, QString& reason)
    {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread worker([&] {
            ok = source->GetPostContent(articleId, 1, content, reason);
            done = true;
        });
        const bool finished = edtest::ProcessEventsUntil([&] { return done.load(); });
        worker.join();
        EXPECT_TRUE(finished);
        return ok;
    }

    edtest::DBSession db;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    TPvQjArticleManager* manager = nullptr;
    pv::IntfPtr<TPvJBlogArticleSource> source = pv::makeIntf<TPvJBlogArticleSource>();
};

TEST_F(BlogArticleSource, EntryAnswersWithIntroMoreAndPictureFile)
{
    pvtest::TempFolder dir;
    const QString picture = edtest::WritePicture(dir.file(QStringLiteral("sea.png")), 40, 30, "PNG");
    std::int32_t id = 0;
    {
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(0, task);
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("Morning by the water"), false);
        task->InsertReadMoreTag();
        task->InsertText(QStringLiteral("The afternoon swim "), false);
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = 4;
        selection.Files = {picture};
        selection.Height = selection.Width = -1;
        task->InsertPictureSelection(selection, true);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(QStringLiteral("A day at the sea"));
        ASSERT_TRUE(task->Save());
        id = p->GetArticleId();
        task->Finish();
    }
    ASSERT_GT(id, 0);

    TPvLkBlogPostContentRec content;
    QString reason;
    ASSERT_TRUE(AskOnWorker(id, content, reason)) << reason.toStdString();
    EXPECT_EQ(content.Title, QStringLiteral("A day at the sea"));
    EXPECT_TRUE(content.IntroHTML.contains(QStringLiteral("Morning by the water"))) << content.IntroHTML.toStdString();
    EXPECT_FALSE(content.IntroHTML.contains(QStringLiteral("afternoon swim")));
    EXPECT_TRUE(content.MoreHTML.contains(QStringLiteral("The afternoon swim"))) << content.MoreHTML.toStdString();
    EXPECT_FALSE(content.MoreHTML.contains(QStringLiteral("Morning by the water")));
    ASSERT_EQ(content.Pictures.size(), 1);
    const TPvLkBlogPictureRec& sent = content.Pictures.first();
    EXPECT_FALSE(sent.Placeholder.isEmpty());
    EXPECT_TRUE(content.MoreHTML.contains(sent.Placeholder)) << content.MoreHTML.toStdString();
    const QImage stored(sent.FileName);
    EXPECT_EQ(stored.size(), QSize(40, 30)) << sent.FileName.toStdString();
}

TEST_F(BlogArticleSource, EntryThatCannotBeReadGivesItsReason)
{
    TPvLkBlogPostContentRec content;
    QString reason;
    EXPECT_FALSE(AskOnWorker(987654, content, reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(content.IntroHTML.isEmpty());
}

} // namespace
