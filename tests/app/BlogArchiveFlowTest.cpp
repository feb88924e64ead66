// The editor's post archive as the user meets it: the program started in this process on a real
// database, a real blog (WordPress on 127.0.0.1), offscreen windows. The pane follows a publish job
// on the blog ("Publishing...", then the post's address), deletes on the blog or only locally,
// cancels and resumes a failed job, shows a failed publish's error and publishes again from it,
// publishes a draft on double-click, and keeps the two blogs of one account under one node. What
// reached the blog is read back through python's own XML-RPC client.
#include "PeerProgramSuite.h"
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"
#include "core/PvAmbrel.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvQjWizard.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "foundation/PvLinkOpener.h"
#include "peers/BlogPeerAccount.h"
#include "publishing/dmBlogArchive.h"
#include "publishing/framBlogArchive.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/frmPvJWizardAlertDetails.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

constexpr std::int32_t kArfBlog = 8401;      // the blog on the peer
constexpr std::int32_t kArfSecondBlog = 8402; // the same blog again, under the same account
constexpr std::int32_t kArfWrongBlog = 8403;  // an account whose password the blog refuses
constexpr std::int32_t kArfAccount = 8601;
constexpr std::int32_t kArfWrongAccount = 8602;

// Shares through the "Publish Post" wizard when it comes: Next on the target page, then "&Share".
void arfShareInWizard(bool& reached)
{
    pvtest::WhenModal([&reached](QWidget* modal) {
        auto* wizard = qobject_cast<TfrmPvQjWizard*>(modal);
        if (!wizard) {
            arfShareInWizard(reached);
            return;
        }
        reached = true;
        wizard->btnNext->click();
        if (wizard->isVisible())
            wizard->btnNext->click();
        if (wizard->isVisible())
            wizard->btnClose->click();
    });
}

class BlogArchiveFlow : public pvtest::PeerProgramSuite<BlogArchiveFlow> {
protected:
    static void SetUpTestSuite()
    {
        if (!StartPeerAndProgram())
            return;
        // the known WordPress host, whose blogs delete posts
        const std::int32_t host = 2;
        pvtest::execOn(database->path(),
                       QStringLiteral("update or insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                                      "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, 'Peer host', '127.0.0.1', '/xmlrpc.php', 1, ?, "
                                      "'NONE') matching (PQZJBH_ID)"),
                       {host, PvBlogApi::WordPress});
        for (const auto& [account, name, password] :
             {std::tuple{kArfAccount, "Peer account", peer->password()}, std::tuple{kArfWrongAccount, "Locked account", QStringLiteral("wrong")}})
            pvtest::execOn(database->path(),
                           QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                          "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (?, ?, ?, ?, ?, '')"),
                           {account, QString::fromLatin1(name), peer->user(), Sealed(password), host});
        for (const auto& [blog, name, account] : {std::tuple{kArfBlog, "Peer blog", kArfAccount}, std::tuple{kArfSecondBlog, "Peer blog again", kArfAccount},
                                                  std::tuple{kArfWrongBlog, "Locked blog", kArfWrongAccount}})
            pvtest::execOn(database->path(),
                           QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK, "
                                          "PQZJBL_URL, PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE) values (?, ?, '1', ?, ?, ?, 11, 11)"),
                           {blog, QString::fromLatin1(name), account, peer->xmlrpc(), peer->home()});
        SessionReady();
    }
    static QVariant Sealed(const QString& password)
    {
        return pv::DBCrypto::encrypt(password, dmQessikDB->Passkey, pv::DBCrypto::kRandomKeyIterations);
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            if (r.Text.contains(QStringLiteral("default picture upload storage")))
                return kMrNo;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        previousOpener = pv::setLinkOpener([this](const QString& address) {
            opened << address;
            return true;
        });
    }
    void TearDown() override
    {
        pvtest::CloseEntryWindows();
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
    }

    TfrmPvJRichTextEditor* Write(const QString& title)
    {
        TfrmPvJRichTextEditor* form = pvtest::NewEntryWindow(title, title + QStringLiteral(" by the water"));
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        EXPECT_TRUE(form->SaveArticle());
        return form;
    }
    static std::int32_t IdOf(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    static TframBlogArchive* ArchiveOf(TfrmPvJRichTextEditor* form)
    {
        return static_cast<TframBlogArchive*>(form->findChild<QWidget*>(QStringLiteral("framBlogArchive")));
    }
    static QStringList Shown(const TframBlogArchive& archive, const QModelIndex& parent = {}, const QString& indent = {})
    {
        const QAbstractItemModel& m = *archive.tvArchive->model();
        QStringList out;
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            out << indent + index.data().toString();
            out += Shown(archive, index, indent + QLatin1Char(' '));
        }
        return out;
    }
    // The title of the blog's post row ("" while none).
    static QString PostTitle(const TframBlogArchive& archive, std::int32_t blog)
    {
        TPvLkBlogArchiveRec post;
        const std::int32_t id = archive.Data().FindChild(blog, PvArchiveNode::Post);
        if (id == 0 || !archive.Data().GetEntry(id, post))
            return {};
        return TdmBlogArchive::NodeTitleOf(post.Id, post.State, post.IsDraft, post.ValueName, post.ValueLink, post.ErrorInfo.BriefMessage,
                                           post.ScheduleTime);
    }
    static bool FocusPost(TframBlogArchive& archive, std::int32_t blog)
    {
        return archive.FocusRow(archive.Data().FindChild(blog, PvArchiveNode::Post));
    }
    QStringList Rows(const QString& sql) const { return pvtest::queryRowsOfFile(database->path(), sql); }
    QString Stored(std::int32_t articleId, std::int32_t blog, const char* column) const
    {
        return Rows(QStringLiteral("select %1 from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %2 and PQZJPP_PQZJBL_ID = %3")
                        .arg(QString::fromLatin1(column))
                        .arg(articleId)
                        .arg(blog))
            .value(0)
            .trimmed();
    }
    static void Publish(std::int32_t id, const QString& title, std::int32_t blog, bool draft = false)
    {
        TPvLkNMPublishBlogToRec request;
        TPvLkArticleToPostRec article;
        article.ArticleId = id;
        article.Title = title;
        article.Draft = draft ? 1 : 0;
        request.Articles << article;
        TPvJPublishTargetInfoRec target;
        target.TargetId = blog;
        request.Targets << target;
        TPvJPublishBlogListInfoRec info;
        info.BlogId = blog;
        request.BlogListInfos << info;
        request.BrowseAfterPublish = 1;
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(request, 0, unused);
    }
    QJsonObject Post(const QString& postId) const
    {
        return pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getPost"), {1, peer->user(), peer->password(), postId}).toObject();
    }

    QStringList messages;
    QStringList opened;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
};

// The pane follows the job: "Publishing..." while it runs, then the post's address from the blog;
// Browse opens it. Deleting on the blog sends the post to the blog's trash and the blog leaves the pane.
TEST_F(BlogArchiveFlow, APublishMovesThroughItsStatesAndDeleteOnTheBlogTrashesThePost)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Harbour walk"));
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    TframBlogArchive* archive = ArchiveOf(form);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->lmdpnfNoBlogPost->isHidden());
    QStringList titles;
    const auto seen = [&] {
        const QString t = PostTitle(*archive, kArfBlog);
        if (!t.isEmpty() && (titles.isEmpty() || titles.last() != t))
            titles << t;
    };
    // Read once each change is over, as the pane itself does.
    QObject::connect(archive->tvArchive->model(), &QAbstractItemModel::dataChanged, archive, seen, Qt::QueuedConnection);
    QObject::connect(archive->tvArchive->model(), &QAbstractItemModel::rowsInserted, archive, seen, Qt::QueuedConnection);
    Publish(id, QStringLiteral("Harbour walk"), kArfBlog);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return !Stored(id, kArfBlog, "PQZJPP_POST_ID").isEmpty() && PostTitle(*archive, kArfBlog).startsWith("http"); }))
        << titles.join('|').toStdString();
    const QString link = Stored(id, kArfBlog, "PQZJPP_PERMALINK");
    ASSERT_FALSE(link.isEmpty());
    EXPECT_TRUE(titles.contains(QStringLiteral("Publishing..."))) << titles.join('|').toStdString();
    EXPECT_EQ(PostTitle(*archive, kArfBlog), link);
    EXPECT_EQ(Shown(*archive), (QStringList{"Peer account", " Peer blog", "  " + link}));
    EXPECT_TRUE(archive->lmdpnfNoBlogPost->isHidden());
    ASSERT_TRUE(FocusPost(*archive, kArfBlog));
    archive->acBrowseArchiveLink->trigger();
    EXPECT_EQ(opened.value(opened.size() - 1), link);

    const QString postId = Stored(id, kArfBlog, "PQZJPP_POST_ID");
    pvtest::WhenModal([](QWidget* modal) {
        auto* confirm = dynamic_cast<TfrmPvJDlgDeleteBlogConfirmation*>(modal);
        ASSERT_TRUE(confirm);
        confirm->rbLocalWeb->setChecked(true);
        confirm->btnYes->click();
    });
    ASSERT_TRUE(FocusPost(*archive, kArfBlog));
    archive->acDeleteBlog->trigger();
    EXPECT_EQ(PostTitle(*archive, kArfBlog), QStringLiteral("Deleting..."));
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return Shown(*archive).isEmpty(); })) << Shown(*archive).join('|').toStdString();
    EXPECT_EQ(Post(postId).value(QStringLiteral("post_status")).toString(), QStringLiteral("trash"));
}

// Archive only: the stored post goes, the post stays on the blog; two blogs of one account share its node.
TEST_F(BlogArchiveFlow, TwoBlogsShareTheAccountAndTheArchiveOnlyDeleteLeavesTheBlogAlone)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Lighthouse"));
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    TframBlogArchive* archive = ArchiveOf(form);
    // One after the other: the blog takes one new post of an entry at a time.
    Publish(id, QStringLiteral("Lighthouse"), kArfBlog);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfBlog).startsWith("http"); }));
    Publish(id, QStringLiteral("Lighthouse"), kArfSecondBlog);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] {
        return PostTitle(*archive, kArfBlog).startsWith("http") && PostTitle(*archive, kArfSecondBlog).startsWith("http");
    })) << Shown(*archive).join('|').toStdString();
    EXPECT_EQ(Shown(*archive).filter(QStringLiteral("Peer account")).size(), 1);
    EXPECT_EQ(archive->GetPublishedBlogCount(), 2);
    const QString postId = Stored(id, kArfBlog, "PQZJPP_POST_ID");
    pvtest::WhenModal([](QWidget* modal) {
        auto* confirm = dynamic_cast<TfrmPvJDlgDeleteBlogConfirmation*>(modal);
        ASSERT_TRUE(confirm);
        confirm->rbLocalOnly->setChecked(true);
        confirm->btnYes->click();
    });
    ASSERT_TRUE(archive->FocusRow(kArfBlog));
    archive->acDeleteBlog->trigger();
    EXPECT_EQ(archive->GetPublishedBlogCount(), 1);
    EXPECT_EQ(Shown(*archive).value(1), QStringLiteral(" Peer blog again"));
    EXPECT_TRUE(Stored(id, kArfBlog, "PQZJPP_ID").isEmpty());
    EXPECT_EQ(Post(postId).value(QStringLiteral("post_status")).toString(), QStringLiteral("publish"));
    // Saved again, the entry does not bring the removed post back.
    form->SetModified(true);
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_TRUE(Stored(id, kArfBlog, "PQZJPP_ID").isEmpty());
}

// A failed publish: its error in the error window, "&Retry" publishes again (after the draft question
// of the window); Resume starts the failed job again, Cancel ends it and the blog leaves the pane.
TEST_F(BlogArchiveFlow, AFailedPublishShowsItsErrorRetriesResumesAndCancels)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Storm"));
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    TframBlogArchive* archive = ArchiveOf(form);
    Publish(id, QStringLiteral("Storm"), kArfWrongBlog);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfWrongBlog).startsWith(QStringLiteral("Unable to publish post: ")); }))
        << Shown(*archive).join('|').toStdString();
    EXPECT_GT(PostTitle(*archive, kArfWrongBlog).size(), QStringLiteral("Unable to publish post: ").size());

    // The error window, and "&Retry": the window asks, then shares to that blog again (and fails again).
    QString details;
    bool wizard = false;
    pvtest::WhenModal([&](QWidget* modal) {
        auto* alert = dynamic_cast<TfrmPvJWizardAlertDetails*>(modal);
        ASSERT_TRUE(alert);
        details = alert->mmoDetails->toPlainText();
        arfShareInWizard(wizard);
        alert->btnRetry->click();
    });
    ASSERT_TRUE(FocusPost(*archive, kArfWrongBlog));
    emit archive->tvArchive->doubleClicked(archive->tvArchive->currentIndex());
    EXPECT_TRUE(details.contains(QStringLiteral("Storm"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Locked blog"))) << details.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("Are you sure you want to publish this draft entry?"))) << messages.join('|').toStdString();
    EXPECT_TRUE(wizard);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfWrongBlog) == QStringLiteral("Publishing..."); }));
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfWrongBlog).startsWith(QStringLiteral("Unable to publish post: ")); }));

    // The password put right, Resume publishes.
    pvtest::execOn(database->path(), QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_PASSWORD = ? where PQZJBA_ID = ?"),
                   {Sealed(peer->password()), kArfWrongAccount});
    ASSERT_TRUE(FocusPost(*archive, kArfWrongBlog));
    archive->acRetryFailedTask->trigger();
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfWrongBlog).startsWith(QStringLiteral("http")); }))
        << Shown(*archive).join('|').toStdString();
    pvtest::execOn(database->path(), QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_PASSWORD = ? where PQZJBA_ID = ?"),
                   {Sealed(QStringLiteral("wrong")), kArfWrongAccount});

    // A failed new post cancelled: the job ends, the blog leaves the pane and the stored post is unpublished.
    TfrmPvJRichTextEditor* second = Write(QStringLiteral("Gale"));
    ASSERT_TRUE(second);
    const std::int32_t secondId = IdOf(second);
    TframBlogArchive* secondArchive = ArchiveOf(second);
    Publish(secondId, QStringLiteral("Gale"), kArfWrongBlog);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*secondArchive, kArfWrongBlog).startsWith(QStringLiteral("Unable")); }));
    ASSERT_TRUE(FocusPost(*secondArchive, kArfWrongBlog));
    secondArchive->acCancelTask->trigger();
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return Shown(*secondArchive).isEmpty(); })) << Shown(*secondArchive).join('|').toStdString();
    EXPECT_EQ(Stored(secondId, kArfWrongBlog, "PQZJPP_POST_STATUS"), QStringLiteral("-1"));
    EXPECT_FALSE(secondArchive->lmdpnfNoBlogPost->isHidden());
}

// A post saved on the blog as a draft shows the hint; a double-click publishes it after the question.
TEST_F(BlogArchiveFlow, ADraftsDoubleClickPublishesIt)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Tide tables"));
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    TframBlogArchive* archive = ArchiveOf(form);
    Publish(id, QStringLiteral("Tide tables"), kArfBlog, true);
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfBlog) == QStringLiteral("[Double click to publish this draft]"); }))
        << Shown(*archive).join('|').toStdString();
    const QString postId = Stored(id, kArfBlog, "PQZJPP_POST_ID");
    EXPECT_EQ(Post(postId).value(QStringLiteral("post_status")).toString(), QStringLiteral("draft"));
    ASSERT_TRUE(FocusPost(*archive, kArfBlog));
    bool wizard = false;
    arfShareInWizard(wizard);
    emit archive->tvArchive->doubleClicked(archive->tvArchive->currentIndex());
    EXPECT_TRUE(messages.contains(QStringLiteral("Are you sure you want to publish this draft entry?")));
    EXPECT_TRUE(wizard);
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return Post(postId).value(QStringLiteral("post_status")).toString() == QStringLiteral("publish"); }));
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return PostTitle(*archive, kArfBlog).startsWith(QStringLiteral("http")); }))
        << Shown(*archive).join('|').toStdString();
}

// Reports posted to a window that closed are dropped with it.
TEST_F(BlogArchiveFlow, ReportsForAClosedWindowAreDropped)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Short visit"));
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    QPointer<TframBlogArchive> archive = ArchiveOf(form);
    Publish(id, QStringLiteral("Short visit"), kArfBlog);
    form->CloseFromApplication();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(archive.isNull());
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return !Stored(id, kArfBlog, "PQZJPP_PERMALINK").isEmpty(); }));
}

} // namespace
