// The article manager and its utilities over a real database: new, type, save, close and reopen an
// entry as the rest of the program does; tokens; the shared task used from worker threads.
#include "ArticlePictureFixture.h"
#include "ArticleTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/PvQjArticleManager.h"
#include "editor/PvQjArticleTask.h"
#include "editor/dmArticleManagerUtils.h"

#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <thread>

using namespace edtest;

namespace {

class ArticleManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        UseOwnHomeFolders();
        pv::setServiceLibraryFolder(QStringLiteral(PV_BIN_DIR));
        for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService", "PvLkImageRes", "PvInetService", "PvLkSystemRes"})
            LoadServiceLibrary(QString::fromLatin1(lib));
    }
    void SetUp() override
    {
        AddUnfiledCollection(db.file.path());
        TdmArticleManagerUtils::SetWindowOpener([this](const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString&, int) {
            opened.append(task);
            task->SetContainers({{&panel, 1}});
            task->SetOnCloseWindow([this](bool, std::int32_t) { ++closeRequests; });
            task->SetOnShowWindow([this] { ++shown; });
        });
        utils = std::make_unique<TdmArticleManagerUtils>();
        utils->SetAuthenticateToken(db.token);
    }
    void TearDown() override
    {
        EXPECT_EQ(warnings.Count(), 0) << "Qt warned about thread affinity";
        opened.clear();
        utils.reset();
        TdmArticleManagerUtils::SetWindowOpener({});
        EXPECT_EQ(TPvQjArticleManager::GetInstance(0), nullptr);
    }

    TPvQjArticleManager* Manager()
    {
        auto* manager = TPvQjArticleManager::GetInstance(1);
        manager->SetAuthenticateToken(db.token);
        return manager;
    }

    ThreadWarningCounter warnings;
    DBSession db;
    QWidget panel;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    QList<pv::IntfPtr<IPvQjArticleTaskUI>> opened;
    int closeRequests = 0;
    int shown = 0;
};

QString PlainText(IPvQjArticleTaskUI& task)
{
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task.GetProperties(p);
    return p->GetPlainText().trimmed();
}

TEST_F(ArticleManager, NewTypeSaveCloseReopenThroughTheUtilities)
{
    utils->NewArticle();
    ASSERT_EQ(opened.size(), 1);
    auto task = opened.last();
    task->LoadContentIntoEditor(true);
    task->InsertText(QStringLiteral("Dear diary"), false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    p->SetTitle(QStringLiteral("Monday"));
    ASSERT_TRUE(task->Save());
    const std::int32_t id = p->GetArticleId();
    ASSERT_GT(id, 0);

    // Opening it again while it is open for editing only brings its window forward.
    utils->OpenArticle(id);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(shown, 1);

    utils->CloseArticleTask(id);
    EXPECT_EQ(closeRequests, 1);
    task->Finish(); // the window closes and reports it
    opened.clear();
    task = {};
    p = {};

    utils->OpenArticle(id);
    ASSERT_EQ(opened.size(), 1);
    task = opened.last();
    task->LoadContentIntoEditor(true);
    task->GetProperties(p);
    EXPECT_EQ(p->GetTitle(), QStringLiteral("Monday"));
    EXPECT_EQ(PlainText(*task), QStringLiteral("Dear diary"));
    QString text;
    task->GetSelectedText(text);
    EXPECT_FALSE(task->IsModified());
}

TEST_F(ArticleManager, TrackingFindsEditingTasksOnlyAndForgetsFinishedOnes)
{
    auto* manager = Manager();
    pv::IntfPtr<IPvQjArticleTaskUI> a, viewing, found, untracked;
    manager->NewDefaultArticle(0, a);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    a->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    ASSERT_TRUE(a->Save());
    manager->OpenArticleForViewing(id, viewing);
    EXPECT_EQ(manager->TaskCount(), 2);
    manager->FindOpenArticle(id, found);
    EXPECT_EQ(found.get(), a.get());
    EXPECT_EQ(manager->FindTaskIndex(id), 0);

    a->Finish();
    manager->FindOpenArticle(id, found);
    EXPECT_FALSE(found); // a viewing task is never found for editing
    EXPECT_EQ(manager->FindTaskIndex(id), 0);
    a->Finish(); // twice: nothing more goes
    EXPECT_EQ(manager->TaskCount(), 1);
    manager->CreateUntrackedTask(untracked);
    untracked->Finish();
    EXPECT_EQ(manager->TaskCount(), 1);
    EXPECT_THROW(TPvQjArticleManager::GetInstance(3), pv::Exception);
}

TEST_F(ArticleManager, TokenChangesWhenEitherTextChanges)
{
    auto* manager = TPvQjArticleManager::GetInstance(1);
    manager->SetAuthenticateToken(db.token);
    TPvQjDBAuthenticateToken other = db.token;
    other.Value2 += QStringLiteral("x");
    // Same first text, another secret: checked, and refused.
    EXPECT_THROW(manager->SetAuthenticateToken(other), pv::Exception);
    manager->SetAuthenticateToken(db.token);
}

TEST_F(ArticleManager, PictureSourcesNormalise)
{
    const QList<QPair<QString, QString>> cases = {
        {"file:///home/a/b.png", "/home/a/b.png"},
        {"file:/x.png", "/x.png"},
        {"file:/", "file:/"},
        {"http://example.org/p.png", "http://example.org/p.png"},
        {"/plain/c.png", "/plain/c.png"},
    };
    for (const auto& c : cases) {
        bool web = false;
        EXPECT_EQ(TPvQjArticleManager::NormalizePictureSource(c.first, web), c.second) << c.first.toStdString();
    }
}

TEST_F(ArticleManager, SharedTaskServesWorkersOneAtATime)
{
    auto* manager = Manager();
    QList<std::int32_t> ids;
    for (const char* text : {"first shared", "second shared"}) {
        pv::IntfPtr<IPvQjArticleTaskUI> t;
        manager->NewDefaultArticle(0, t);
        t->LoadContentIntoEditor(true);
        t->InsertText(QString::fromLatin1(text), false);
        ASSERT_TRUE(t->Save());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        t->GetProperties(p);
        ids << p->GetArticleId();
    }
    pv::IntfPtr<IPvQjArticleTaskLite> k2, a, b;
    manager->GetSharedTask(ids[0], 2, k2);
    EXPECT_FALSE(k2);
    manager->GetSharedTask(ids[0], 0, a);
    manager->GetSharedTask(ids[1], 50, b);
    EXPECT_EQ(a.get(), b.get());
    a = b = {};

    pvtest::TempFolder dir;
    std::atomic<int> done{0};
    QStringList failures;
    std::mutex lock;
    auto worker = [&](std::int32_t id, const QString& file) {
        try {
            for (int round = 0; round < 3; ++round) {
                TPvJSaveContentToImageResultRec r;
                manager->OpenArticleInSharedTask(id, 0, file, false, r);
                if (r.Code != 0 || QImage(file).isNull())
                    throw pv::Exception(QStringLiteral("no picture: ") + r.Text);
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(lock);
            failures << QString::fromUtf8(e.what());
        }
        ++done;
    };
    std::thread w1(worker, ids[0], dir.file(QStringLiteral("1.png")));
    std::thread w2(worker, ids[1], dir.file(QStringLiteral("2.png")));
    const bool finished = ProcessEventsUntil([&] { return done.load() == 2; });
    w1.join();
    w2.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace
