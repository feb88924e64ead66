// An entry's categories on a real blog: the program started in this process on a real database, a
// real blog (WordPress on 127.0.0.1) with one stored category, offscreen editor windows. The entry
// goes out with two own categories and two of the blog's (one added in the editor); what reached the
// blog is read back through python's own client, and the editor ticks the blog's answer.
#include "PeerProgramSuite.h"
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "common/ProgramPath.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "peers/BlogPeerAccount.h"
#include "publishing/PvLkBlogListCategoryDataController.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/framBlogCategories.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kBlog = 8401;
constexpr std::int32_t kAccount = 8601;
constexpr std::int32_t kHost = 2; // the known WordPress host, whose blogs take new categories

class PublishCategories : public pvtest::PeerProgramSuite<PublishCategories> {
protected:
    static void SetUpTestSuite()
    {
        if (!StartPeerAndProgram())
            return;
        // the account as the account wizard keeps it, with the one category the blog had then
        const QString path = database->path();
        pvtest::PeerAccountRec account;
        account.Host = kHost;
        account.Account = kAccount;
        account.Blog = kBlog;
        pvtest::StorePeerAccount(path, *peer, dmQessikDB->Passkey, account);
        bridgesId = pvtest::BlogPeerCall(*peer, QStringLiteral("wp.newCategory"),
                             {1, peer->user(), peer->password(), QJsonObject{{QStringLiteral("name"), QStringLiteral("Bridges")}}})
                        .toVariant()
                        .toString();
        pvtest::execOn(path,
                       QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, "
                                      "PQZJBC_CATEGORY_NAME) values (-1, ?, ?, 'Bridges', 'Bridges')"),
                       {kBlog, bridgesId});
        pvtest::execOn(path,
                       QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, "
                                      "PQZJBC_CATEGORY_NAME) values (-2, ?, '1', 'Uncategorized', 'Uncategorized')"),
                       {kBlog});
        SessionReady();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            if (r.Text.contains(QStringLiteral("default picture upload storage")))
                return kMrNo;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override
    {
        pvtest::CloseEntryWindows();
        pv::setMessageService(previous);
    }
    TfrmPvJRichTextEditor* NewWindow(const QString& title)
    {
        return pvtest::NewEntryWindow(title, title + QStringLiteral(" by the water"));
    }
    static std::int32_t IdOf(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    static QStringList Ticked(TfrmPvJRichTextEditor* form)
    {
        TPvQjBlogCategoryArray selected;
        form->findChild<TframBlogCategories*>()->GetSelectedCategories(kBlog, selected);
        QStringList names;
        for (const TPvQjBlogCategoryRec& c : selected)
            names << c.CategoryName;
        names.sort();
        return names;
    }
    static int CategoryRowId(const QString& name)
    {
        return pvtest::queryRowsOfFile(database->path(), QStringLiteral("select PQZJBC_ID from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = %1 "
                                                                        "and PQZJBC_CATEGORY_NAME = '%2'")
                                                             .arg(kBlog)
                                                             .arg(name))
            .value(0)
            .toInt();
    }
    QString ServerPostId(std::int32_t articleId) const
    {
        return pvtest::queryRowsOfFile(database->path(), QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 "
                                                                        "and PQZJPP_PQZJBL_ID = %2")
                                                             .arg(articleId)
                                                             .arg(kBlog))
            .value(0)
            .trimmed();
    }

    static inline QString bridgesId;
    QStringList messages;
    pv::MessageService previous;
};

TEST_F(PublishCategories, OwnAndBlogCategoriesReachTheBlogAndComeBackTicked)
{
    TfrmPvJRichTextEditor* form = NewWindow(QStringLiteral("Harbour"));
    ASSERT_TRUE(form);
    auto* entry = form->findChild<QLineEdit*>(QStringLiteral("edCategoryEntry"));
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcCategories"));
    auto* blogs = form->findChild<TframBlogCategories*>();
    ASSERT_TRUE(entry && pages && blogs);
    pages->setCurrentIndex(0);
    for (const char* name : {"Travel", "Food"}) {
        entry->setText(QString::fromLatin1(name));
        QTest::keyClick(entry, Qt::Key_Return);
    }
    // "Bridges" is the blog's; "Ferries Ü" is added here, to the blog in view.
    pages->setCurrentIndex(1);
    blogs->Controller()->SetCategorySelected(CategoryRowId(QStringLiteral("Bridges")), true);
    ASSERT_TRUE(blogs->FocusCategory(kBlog));
    ASSERT_TRUE(blogs->CanAddCategory(0)) << "the blog's host takes new categories";
    entry->setText(QStringLiteral("Ferries Ü"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(Ticked(form), (QStringList{"Bridges", "Ferries Ü"}));
    ASSERT_TRUE(form->SaveArticle()) << messages.join("\n").toStdString();
    const std::int32_t id = IdOf(form);

    // Another window holds a tick it has not saved: the reload after the publish keeps it.
    TfrmPvJRichTextEditor* other = NewWindow(QStringLiteral("Unsaved"));
    ASSERT_TRUE(other);
    other->findChild<TframBlogCategories*>()->Controller()->SetCategorySelected(CategoryRowId(QStringLiteral("Uncategorized")), true);

    TPvLkNMPublishBlogToRec request;
    TPvLkArticleToPostRec article;
    article.ArticleId = id;
    article.Title = QStringLiteral("Harbour");
    request.Articles << article;
    TPvJPublishTargetInfoRec target;
    target.TargetId = kBlog;
    request.Targets << target;
    TPvJPublishBlogListInfoRec info;
    info.BlogId = kBlog;
    request.BlogListInfos << info;
    request.BrowseAfterPublish = 1;
    const int loads = dmBlogListCategory->LoadCount;
    TPvJQeTaskTaskInfoArray unused;
    dmQeTaskManager->UIPublishPost(request, 0, unused);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return !ServerPostId(id).isEmpty() && dmBlogListCategory->LoadCount > loads; }))
        << messages.join("\n").toStdString();
    QApplication::processEvents();

    // On the blog: the post carries both blog categories, and the new one exists there.
    const QJsonObject post = pvtest::BlogPeerCall(*peer, QStringLiteral("metaWeblog.getPost"), {ServerPostId(id), peer->user(), peer->password()}).toObject();
    QStringList onBlog;
    for (const QJsonValue& v : post.value(QStringLiteral("categories")).toArray())
        onBlog << v.toString();
    onBlog.sort();
    EXPECT_EQ(onBlog, (QStringList{"Bridges", "Ferries Ü"}));
    QStringList listed;
    for (const QJsonValue& v : pvtest::BlogPeerCall(*peer, QStringLiteral("mt.getCategoryList"), {1, peer->user(), peer->password()}).toArray())
        listed << v.toObject().value(QStringLiteral("categoryName")).toString();
    EXPECT_TRUE(listed.contains(QStringLiteral("Ferries Ü"))) << listed.join(',').toStdString();
    // The new category keeps one row, now known by the blog's id.
    const QStringList rows = pvtest::queryRowsOfFile(database->path(), QStringLiteral("select PQZJBC_CATEGORY_ID from PV_QZJ_BLOG_CATEGORY where "
                                                                                      "PQZJBC_PQZJBL_ID = %1 and PQZJBC_CATEGORY_NAME starting with 'Ferries'")
                                                                           .arg(kBlog));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(rows[0].trimmed(), QStringLiteral("Ferries Ü"));
    // The editor ticks the blog's answer after the reload; the other window kept its own tick.
    EXPECT_EQ(Ticked(form), (QStringList{"Bridges", "Ferries Ü"}));
    EXPECT_EQ(Ticked(other), QStringList{"Uncategorized"});
    // The own categories stay the entry's, not the blog's.
    EXPECT_FALSE(onBlog.contains(QStringLiteral("Travel")));
}

} // namespace
