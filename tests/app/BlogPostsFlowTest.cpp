// A blog's pages and posts as the user meets them: the program started in this process on a real
// database, a real blog (WordPress on 127.0.0.1), offscreen windows. Pages set up in the editor's page
// pane reach the blog with their parent, template and order; My Articles lists the blog's posts by
// period and deletes a post on the blog (to its trash) or only locally. What reached the blog is
// read back through python's own XML-RPC client.
#include "PeerProgramSuite.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "article_library/PvJBlogListActions.h"
#include "article_library/dmArticle.h"
#include "article_library/framDataFilterPanel.h"
#include "article_library/framMyArticle.h"
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "peers/BlogPeerAccount.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmArticleWPPage.h"
#include "publishing/framArticleWPPageProperties.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

constexpr std::int32_t kBpBlog = 8301;

// The peer, the database and the started flag come from the base and are shared by the suite. The
// helpers form a chain: Write saves an entry, IdOf reads its id, Publish sends it and returns the
// blog's id for it, and Page and Post ask the blog what it holds under that id.
class BlogPostsFlow : public pvtest::PeerProgramSuite<BlogPostsFlow> {
protected:
    static void SetUpTestSuite()
    {
        // Without the peer or the program no account is stored; the two checks in SetUp then say
        // which of them is missing.
        if (!StartPeerAndProgram())
            return;
        // the account as the account wizard keeps it, on the known WordPress host (whose blogs delete
        // posts); the blog takes pages
        pvtest::PeerAccountRec account;
        account.Host = 2;
        // Gives 8501, kept apart from the blog's own id 8301. Both are local ids; the calls to the
        // blog itself use blog id 1.
        account.Account = kBpBlog + 200;
        account.Blog = kBpBlog;
        account.SupportsPages = true;
        // Needs the started program, because the passkey is read from dmQessikDB. SessionReady
        // follows once the account is in the database.
        pvtest::StorePeerAccount(database->path(), *peer, dmQessikDB->Passkey, account);
        SessionReady();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            // Answers with the first button's result, or OK if the request lists no buttons, so no
            // message box can hold up a test.
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override
    {
        // The windows close while the recording service is still in place, so a message raised by
        // closing is answered too.
        pvtest::CloseEntryWindows();
        pv::setMessageService(previousMessages);
    }

    // A new entry written and saved in its window (left open).
    TfrmPvJRichTextEditor* Write(const QString& title)
    {
        TfrmPvJRichTextEditor* form = pvtest::NewEntryWindow(title, title + QStringLiteral(" by the water"));
        // EXPECT doesn't leave the function, and ASSERT can't be used in one that returns a value;
        // hence the separate null return, which callers must check.
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        EXPECT_TRUE(form->SaveArticle());
        return form;
    }
    // Call it after a save, as Write does, so that the entry has its id.
    static std::int32_t IdOf(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    static TframArticleWPPageProperties* PagePane(TfrmPvJRichTextEditor* form)
    {
        // Found by object name, not by type, so the string has to match the pane's object name;
        // the cast itself checks nothing.
        return static_cast<TframArticleWPPageProperties*>(form->findChild<QWidget*>(QStringLiteral("framArticleWPPageProperties")));
    }
    QStringList Rows(const QString& sql) const { return pvtest::queryRowsOfFile(database->path(), sql); }
    QString ServerPostId(std::int32_t articleId) const
    {
        // The blog's id for the post as the local database has it. With no row, value(0) gives an
        // empty string, and a blank column is trimmed to one, so empty means not published;
        // Publish waits on this.
        return Rows(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 and PQZJPP_PQZJBL_ID = %2")
                        .arg(articleId)
                        .arg(kBpBlog))
            .value(0)
            .trimmed();
    }
    std::int32_t PostRow(std::int32_t articleId) const
    {
        // The key of the local post row, not the id on the blog, and 0 if there is no row. A child
        // page's parent is given with both this and ServerPostId.
        return Rows(QStringLiteral("select PQZJPP_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 and PQZJPP_PQZJBL_ID = %2")
                        .arg(articleId)
                        .arg(kBpBlog))
            .value(0)
            .toInt();
    }
    // Publishes one entry to the blog and waits (bounded) for its id on the blog.
    QString Publish(std::int32_t id, const QString& title)
    {
        TPvLkNMPublishBlogToRec request;
        TPvLkArticleToPostRec article;
        article.ArticleId = id;
        article.Title = title;
        request.Articles << article;
        TPvJPublishTargetInfoRec target;
        target.TargetId = kBpBlog;
        request.Targets << target;
        TPvJPublishBlogListInfoRec info;
        info.BlogId = kBpBlog;
        request.BlogListInfos << info;
        request.BrowseAfterPublish = 1;
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(request, 0, unused);
        // The publishing goes on after UIPublishPost returns, so events are processed until the id
        // is stored. If the wait runs out, the read below returns an empty string, which callers
        // assert against.
        edtest::ProcessEventsUntil([&] { return !ServerPostId(id).isEmpty(); });
        return ServerPostId(id);
    }
    QJsonObject Page(const QString& postId) const
    {
        // The argument order differs between the two calls: wp.getPage takes the page id before
        // the user and password, wp.getPost takes the post id after them. A reply that isn't an
        // object becomes an empty one, so the field checks fail rather than crash.
        return pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getPage"), {1, postId, peer->user(), peer->password()}).toObject();
    }
    QJsonObject Post(const QString& postId) const
    {
        return pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getPost"), {1, peer->user(), peer->password(), postId}).toObject();
    }

    QStringList messages;
    pv::MessageService previousMessages;
};

TEST_F(BlogPostsFlow, APageReachesTheBlogWithItsParentTemplateAndOrder)
{
    // a template the blog's theme offers, else the blog's default
    QString templateId = QStringLiteral("default");
    const QJsonObject templates = pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getPageTemplates"), {1, peer->user(), peer->password()}).toObject();
    for (auto it = templates.begin(); it != templates.end(); ++it)
        if (it.value().toString() != QStringLiteral("default")) {
            // Takes the first value that isn't "default". If the theme offers only that one,
            // templateId keeps its initial value and the template check still holds.
            templateId = it.value().toString();
            break;
        }

    TfrmPvJRichTextEditor* parentForm = Write(QStringLiteral("Harbour guide"));
    ASSERT_TRUE(parentForm);
    const std::int32_t parentId = IdOf(parentForm);
    // The parent page itself has no parent, order 0 and no template chosen. It has to be published
    // before the child is set up, since the child refers to its post id on the blog and its local
    // row.
    PagePane(parentForm)->Data().SetPageProperties(kBpBlog, {}, 0, {});
    PagePane(parentForm)->RefreshPanel();
    // The second save stores the page settings. Publish passes only the article's id and title, so
    // whatever is not saved by then is not in its request.
    ASSERT_TRUE(parentForm->SaveArticle());
    const QString parentPostId = Publish(parentId, QStringLiteral("Harbour guide"));
    ASSERT_FALSE(parentPostId.isEmpty());
    // Going through toVariant lets the id compare as text whether the reply holds it as a number
    // or as a string.
    EXPECT_EQ(Page(parentPostId).value(QStringLiteral("page_id")).toVariant().toString(), parentPostId);

    TfrmPvJRichTextEditor* childForm = Write(QStringLiteral("Ferry times"));
    ASSERT_TRUE(childForm);
    const std::int32_t childId = IdOf(childForm);
    // Order 7 differs from the parent's 0, so the checks below can't pass on a default value.
    PagePane(childForm)->Data().SetPageProperties(kBpBlog, {PostRow(parentId), parentPostId, QStringLiteral("Harbour guide")}, 7,
                                                  {0, templateId, templateId, 1});
    PagePane(childForm)->RefreshPanel();
    ASSERT_TRUE(childForm->SaveArticle());
    const QString childPostId = Publish(childId, QStringLiteral("Ferry times"));
    ASSERT_FALSE(childPostId.isEmpty());
    const QJsonObject page = Page(childPostId);
    EXPECT_EQ(page.value(QStringLiteral("wp_page_parent_id")).toVariant().toString(), parentPostId) << QJsonDocument(page).toJson().toStdString();
    EXPECT_EQ(page.value(QStringLiteral("wp_page_order")).toVariant().toInt(), 7);
    EXPECT_EQ(page.value(QStringLiteral("wp_page_template")).toString(), templateId);
    // Reads the same page through the general post call, where parent and order have other names:
    // post_parent and menu_order must again give the parent's id and 7.
    const QJsonObject post = Post(childPostId);
    EXPECT_EQ(post.value(QStringLiteral("post_type")).toString(), "page");
    EXPECT_EQ(post.value(QStringLiteral("post_parent")).toVariant().toString(), parentPostId);
    EXPECT_EQ(post.value(QStringLiteral("menu_order")).toVariant().toInt(), 7);
}

TEST_F(BlogPostsFlow, MyArticlesListsTheBlogsPostsAndDeletesOnTheBlogOrLocally)
{
    QList<std::int32_t> ids;
    QStringList postIds;
    for (const QString& title : {QStringLiteral("Night ferry"), QStringLiteral("Morning market")}) {
        TfrmPvJRichTextEditor* form = Write(title);
        ASSERT_TRUE(form);
        ids << IdOf(form);
        form->CloseFromApplication();
        // Runs any deletion still pending for the closed window before the entry is published.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // ids and postIds grow together: index 0 is "Night ferry" and index 1 is "Morning market",
        // which the deletions below rely on.
        postIds << Publish(ids.last(), title);
        ASSERT_FALSE(postIds.last().isEmpty());
    }
    TframMyArticle frame;
    frame.ShowNode(false, 3, kBpBlog, 15, 0, QStringLiteral("Peer blog"));
    ASSERT_EQ(frame.DataKind, PvMyArticleData::Posts);
    // posted today: listed today and this year, not yesterday
    const struct {
        int period;
        bool listed;
    } periods[] = {{0, true}, {1, false}, {5, true}, {7, true}};
    for (const auto& p : periods) {
        frame.FilterPanel->SetFilterIndex(p.period);
        // The node is shown again after each filter change, so that the list is read with the new
        // period. The last one, 7, includes today, so both posts are listed for the deletions that
        // follow.
        frame.ShowNode(false, 3, kBpBlog, 15, 0, QStringLiteral("Peer blog"));
        QStringList titles;
        for (int row = 0; row < frame.GetRecordCount(); ++row)
            titles << frame.cxgArticleList->model()->index(row, 0).data().toString();
        EXPECT_EQ(titles.contains(QStringLiteral("Night ferry")), p.listed) << p.period << titles.join('|').toStdString();
    }
    auto selectTitle = [&](const QString& title) {
        // Clearing first leaves only the rows with this title selected, so the second deletion
        // can't take the first post along. An unknown title selects nothing.
        frame.cxgArticleList->clearSelection();
        for (int row = 0; row < frame.GetRecordCount(); ++row)
            if (frame.cxgArticleList->model()->index(row, 0).data().toString() == title)
                frame.cxgArticleList->selectionModel()->select(frame.cxgArticleList->model()->index(row, 0),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The delete action's state is brought up to date with the new selection by hand, before
        // it is checked or triggered.
        frame.UpdateActions();
    };

    // on the blog: to its trash
    selectTitle(QStringLiteral("Night ferry"));
    ASSERT_TRUE(frame.BlogListActions->acDeleteBlog->isEnabled());
    // Set up before the trigger, because the modal dialog holds trigger() until a button is
    // clicked. A failed ASSERT in here leaves only the lambda, not the test.
    pvtest::WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TfrmPvJDlgDeleteBlogConfirmation*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->lblMessage->text(), "Do you want to delete \"Night ferry\"?");
        dialog->rbLocalWeb->setChecked(true);
        dialog->btnYes->click();
    });
    frame.BlogListActions->acDeleteBlog->trigger();
    // Asks the blog repeatedly, since the change may arrive after trigger() has returned. A
    // trashed post can still be read by its id, with the status "trash".
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return Post(postIds[0]).value(QStringLiteral("post_status")).toString() == "trash"; }))
        << QJsonDocument(Post(postIds[0])).toJson().toStdString();

    // only locally: the blog keeps it, here it is no longer published and leaves the list
    selectTitle(QStringLiteral("Morning market"));
    pvtest::WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TfrmPvJDlgDeleteBlogConfirmation*>(w);
        ASSERT_TRUE(dialog);
        dialog->rbLocalOnly->setChecked(true);
        dialog->btnYes->click();
    });
    frame.BlogListActions->acDeleteBlog->trigger();
    // Checked without waiting: the local deletion has to be complete when trigger() returns. The
    // blog is then asked with the id kept in postIds, as the local database no longer has it.
    EXPECT_TRUE(ServerPostId(ids[1]).isEmpty());
    EXPECT_EQ(Post(postIds[1]).value(QStringLiteral("post_status")).toString(), "publish");
    QStringList titles;
    // Read without another ShowNode, so the frame must have dropped the row by itself.
    for (int row = 0; row < frame.GetRecordCount(); ++row)
        titles << frame.cxgArticleList->model()->index(row, 0).data().toString();
    EXPECT_FALSE(titles.contains(QStringLiteral("Morning market"))) << titles.join('|').toStdString();
}

} // namespace
