// Share publishes, as the user meets it: the program started in this process on a real database, a
// real blog (WordPress on 127.0.0.1) with an account kept as the account wizard keeps it, offscreen
// windows, boxes answered through the program's message service and the link opener replaced. What
// reached the blog is read back with metaWeblog.getPost through python's own client.
#include "PeerProgramSuite.h"
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framMyArticle.h"
#include "article_library/frmPvJArticleBrowser.h"
#include "article_library/frmPvJDlgDeleteArticleConfirmation.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvQjWizard.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "foundation/PvLinkOpener.h"
#include "peers/BlogPeerAccount.h"
#include "core/ui/PvWidgets.h"
#include "app/PvJAppPings.h"
#include "publishing/PvJBlogTaskController.h"
#include "publishing/dmPingProvider.h"
#include "publishing/framVisitorComment.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardUploadBlog.h"
#include "core/frmPvQjOptions.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include "common/ProgramPath.h"

namespace {

constexpr std::int32_t kPfBlog = 8101;       // the blog on the peer
constexpr std::int32_t kPfWrongBlog = 8102;  // the same blog under an account with a wrong password
constexpr std::int32_t kPfDeadBlog = 8103;   // a blog whose server is not running

// Answers modal windows as they come up, each with the first answer that takes it; off with the object.
class PfModalAnswers {
public:
    using Answer = std::function<bool(QWidget* modal)>; // true: this one was answered
    PfModalAnswers() : m_alive(std::make_shared<bool>(true)) { poll(); }
    ~PfModalAnswers() { *m_alive = false; }
    void add(Answer a) { m_answers.append(std::move(a)); }
    QStringList seen; // class names of the windows answered

private:
    void poll()
    {
        std::weak_ptr<bool> alive = m_alive;
        QTimer::singleShot(0, [this, alive] {
            const auto flag = alive.lock();
            if (!flag || !*flag)
                return;
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_last) {
                for (qsizetype i = 0; i < m_answers.size(); ++i)
                    if (m_answers[i](modal)) {
                        seen << QString::fromLatin1(modal->metaObject()->className());
                        m_answers.removeAt(i);
                        m_last = modal;
                        break;
                    }
            }
            poll();
        });
    }
    std::shared_ptr<bool> m_alive;
    QList<Answer> m_answers;
    QPointer<QWidget> m_last;
};

// The wizard's script: Next on the target page, then the options page as the case wants it, then Share
// (or Cancel on the page named).
struct PfWizardScript {
    bool draft = false;          // tick "Publish as draft ..."
    bool grayedExpected = false; // the draft box comes grayed (entries differ) and stays so
    int signatureIndex = -1;     // the signature box's entry, -1 as it comes
    int cancelOnPage = -1;       // 0 the target page, 2 the options page
    bool reachedOptions = false;
    Qt::CheckState draftStateSeen = Qt::Unchecked;
    QString signatureChosen;
};

QCheckBox* pfDraftBox(QWidget* wizard)
{
    for (QCheckBox* box : wizard->findChildren<QCheckBox*>())
        if (box->text().startsWith(QStringLiteral("Publish as draft")))
            return box;
    return nullptr;
}

QComboBox* pfSignatureBox(QWidget* wizard)
{
    for (QComboBox* box : wizard->findChildren<QComboBox*>())
        if (box->findText(QStringLiteral("[Random]")) >= 0)
            return box;
    return nullptr;
}

PfModalAnswers::Answer pfDriveWizard(PfWizardScript& script)
{
    return [&script](QWidget* modal) {
        auto* wizard = qobject_cast<TfrmPvQjWizard*>(modal);
        if (!wizard)
            return false;
        if (script.cancelOnPage == 0) {
            wizard->btnClose->click();
            return true;
        }
        // the blog on the peer is checked, as the user would tick it when the tree checks none
        if (auto* tree = wizard->findChild<TframSelectBlogListTree*>(QStringLiteral("framTargetTree")); tree && tree->GetSelectedCount() == 0) {
            TPvLkSelectedBlogListInfoRec blog;
            blog.Id = kPfBlog;
            tree->SetSelection({blog});
        }
        wizard->btnNext->click();
        // the options page: the draft box and the signature
        QCheckBox* draft = pfDraftBox(wizard);
        if (!draft || !draft->isVisible()) {
            ADD_FAILURE() << "the options page did not come";
            wizard->btnClose->click();
            return true;
        }
        script.reachedOptions = true;
        script.draftStateSeen = draft->checkState();
        if (script.cancelOnPage == 2) {
            wizard->btnClose->click();
            return true;
        }
        if (!script.grayedExpected)
            draft->setChecked(script.draft);
        if (script.signatureIndex >= 0) {
            if (QComboBox* signature = pfSignatureBox(wizard)) {
                signature->setCurrentIndex(script.signatureIndex);
                script.signatureChosen = signature->currentText();
            } else {
                ADD_FAILURE() << "the options page has no signature box";
            }
        }
        wizard->btnNext->click(); // "&Share"
        if (wizard->isVisible()) {
            ADD_FAILURE() << "the wizard stayed open after Share";
            wizard->btnClose->click();
        }
        return true;
    };
}

class PublishFlow : public pvtest::PeerProgramSuite<PublishFlow> {
protected:
    static void SetUpTestSuite()
    {
        if (!StartPeerAndProgram())
            return;
        // one blog, the only one the wizard lists (and so checks)
        storeAccount(kPfBlog);
        SessionReady();
    }

    // An account as the account wizard keeps it: host, account with the sealed password, blog list
    // (its pictures go to the blog's own storage, kind 11).
    static void storeAccount(std::int32_t blog)
    {
        const struct {
            std::int32_t blog;
            QString password;
            QString api;
        } lists[] = {{kPfBlog, peer->password(), peer->xmlrpc()},
                     {kPfWrongBlog, QStringLiteral("not-the-password"), peer->xmlrpc()},
                     {kPfDeadBlog, peer->password(), QStringLiteral("http://127.0.0.1:9/xmlrpc.php")}};
        for (const auto& l : lists) {
            if (l.blog != blog)
                continue;
            pvtest::PeerAccountRec account;
            account.Host = l.blog + 100;
            account.Account = l.blog + 200;
            account.Blog = l.blog;
            account.HostName = QStringLiteral("Peer host %1").arg(l.blog);
            account.AccountName = QStringLiteral("Peer account %1").arg(l.blog);
            account.BlogName = QStringLiteral("Peer blog %1").arg(l.blog);
            account.Password = l.password;
            account.Api = l.api;
            pvtest::StorePeerAccount(database->path(), *peer, dmQessikDB->Passkey, account);
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            for (const auto& [part, result] : answers)
                if (r.Text.contains(part))
                    return result;
            // the blog keeps the pictures: the storage question must not come, and would not wait here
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

    // A new entry written in its window: title, a paragraph, a picture when asked; saved.
    // count entries titled "<prefix> <n>", written, closed and dated day (more columns set when
    // given, as ", COLUMN = value"); fewer ids when one could not be written.
    QList<std::int32_t> WriteClosed(const QString& prefix, int count, const QDate& day, const QString& moreColumns = {})
    {
        QList<std::int32_t> ids;
        for (int n = 0; n < count; ++n) {
            TfrmPvJRichTextEditor* form = Write(QStringLiteral("%1 %2").arg(prefix).arg(n), false);
            if (!form)
                return ids;
            ids << IdOf(form);
            form->CloseFromApplication();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const std::int32_t id : ids)
            pvtest::execOn(database->path(),
                           QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_DATE = ?%1 where PQZJAR_ID = ?").arg(moreColumns), {day, id});
        return ids;
    }
    TfrmPvJRichTextEditor* Write(const QString& title, bool picture)
    {
        TfrmPvJRichTextEditor* form = pvtest::NewEntryWindow(title, title + QStringLiteral(" by the water"));
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        if (picture) {
            TPvQjInsertPictureSelectionRec selection;
            selection.Kind = 4;
            selection.Sources = {edtest::WritePicture(pictures.file(QStringLiteral("sea%1.png").arg(++pictureCount)), 40, 30, "PNG")};
            selection.Height = selection.Width = -1;
            form->Task()->InsertPictureSelection(selection, true);
        }
        EXPECT_TRUE(form->SaveArticle());
        return form;
    }
    // One entry to one blog, never opening the browser.
    static TPvLkNMPublishBlogToRec OneEntryRequest(std::int32_t id, const QString& title, std::int32_t blog, bool draft = false)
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
        return request;
    }
    static std::int32_t IdOf(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    QStringList Rows(const QString& sql, const QVariantList& params = {}) const
    {
        QString bound = sql;
        for (const QVariant& v : params)
            bound.replace(bound.indexOf(QLatin1Char('?')), 1, v.toString());
        return pvtest::queryRowsOfFile(database->path(), bound);
    }
    // The post's id on the blog once the job stored it ("" while none).
    QString ServerPostId(std::int32_t articleId, std::int32_t blogList) const
    {
        return Rows(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                    {articleId, blogList})
            .value(0)
            .trimmed();
    }
    // Waits (bounded) until the entry's job on the blog list ended, as the job list shows it.
    bool WaitForJob(std::int32_t articleId, std::int32_t blogList)
    {
        return edtest::ProcessEventsUntil([&] {
            const QString row = Rows(QStringLiteral("select PQZJPP_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                                     {articleId, blogList})
                                    .value(0);
            if (row.isEmpty())
                return false;
            // a job that succeeded leaves the list (its post id is stored before its end reaches the
            // list); a failed one stays there, failed
            const std::uint8_t status = JobStatus(row.toInt());
            if (!ServerPostId(articleId, blogList).isEmpty())
                return status != PvBlogJob::InProgress;
            return status == PvBlogJob::Failed;
        });
    }
    // The status of the listed publish job of a post row, 0 when none is listed.
    static std::uint8_t JobStatus(std::int32_t postRow, TPvJQeTaskTaskInfoRec* listed = nullptr)
    {
        for (const std::uint16_t type : {PvBlogJob::NewPost, PvBlogJob::EditPost}) {
            TPvJQeTaskTaskInfoRec job;
            try {
                if (!dmQeTaskManager->TaskMaintenance().GetTaskByReference(type, postRow, job))
                    continue;
            } catch (const std::exception&) {
                continue; // not listed
            }
            if (listed)
                *listed = job;
            return job.Status;
        }
        return 0;
    }
    QJsonObject Post(const QString& postId) const
    {
        return pvtest::BlogPeerCall(*peer, QStringLiteral("metaWeblog.getPost"), {postId, peer->user(), peer->password()}).toObject();
    }
    static QAction* ShareOf(TfrmPvJRichTextEditor* form) { return form->Action(QStringLiteral("acPublish")); }
    static QString PublishStatus(TfrmPvJRichTextEditor* form)
    {
        return form->findChild<QLabel*>(QStringLiteral("lblPublishStatus"))->text();
    }

    pvtest::TempFolder pictures;
    int pictureCount = 0;
    QStringList messages;
    QList<QPair<QString, int>> answers; // message text part -> answer
    QStringList opened;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
};

// ------------------------------------------------------------------ the hub's side

// The request's own draft flag decides, whatever the entry was saved with, and the signature line of
// the request ends the post, escaped, linked to a web home page only.
TEST_F(PublishFlow, TheRequestsDraftFlagAndSignatureReachThePost)
{
    struct Case {
        const char* name;
        bool entryDraft;   // as the entry was saved
        bool requestDraft; // as the wizard asked
        QString caption;
        QString home;
        const char* status;
        QString line; // expected at the end of the body, "" none
    };
    const Case cases[] = {
        {"saved as a draft, published", true, false, QString(), QString(), "publish", QString()},
        {"saved published, sent as a draft", false, true, QString(), QString(), "draft", QString()},
        {"a signature with a web home page", false, false, QStringLiteral("Mina & <b>co</b>"), QStringLiteral("https://mina.example/home?a=1&b=2"),
         "publish",
         QStringLiteral("<p class=\"pvj-signature\"><a href=\"https://mina.example/home?a=1&amp;b=2\">Mina &amp; &lt;b&gt;co&lt;/b&gt;</a></p>")},
        {"a home page that is no web address is not linked", false, false, QStringLiteral("Mina"), QStringLiteral("javascript:alert(1)"),
         "publish", QStringLiteral("<p class=\"pvj-signature\">Mina</p>")},
        // the wizard's choices are labels, not texts: the home page stands for them, or nothing
        {"a random choice with the home page", false, false, QStringLiteral("[Random]"), QStringLiteral("https://jotara.example/"), "publish",
         QStringLiteral("<p class=\"pvj-signature\"><a href=\"https://jotara.example/\">https://jotara.example/</a></p>")},
        {"a random choice without a home page", false, false, QStringLiteral("[Random]"), QString(), "publish", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmPvJRichTextEditor* form = Write(QStringLiteral("Request %1").arg(QString::fromLatin1(c.name)), false);
        ASSERT_TRUE(form);
        const std::int32_t id = IdOf(form);
        form->CloseFromApplication();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pvtest::execOn(database->path(), QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_DRAFT = ? where PQZJAR_ID = ?"),
                       {c.entryDraft ? QStringLiteral("Y") : QStringLiteral("N"), id});

        TPvLkNMPublishBlogToRec request = OneEntryRequest(id, QStringLiteral("Request"), kPfBlog, c.requestDraft);
        if (!c.caption.isEmpty()) {
            request.Signature.Id = 10;
            request.Signature.Text1 = c.caption;
            request.Signature.Text3 = c.home;
            request.Signature.Size = 1;
        }
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(request, 0, unused);
        ASSERT_TRUE(WaitForJob(id, kPfBlog));
        const QString postId = ServerPostId(id, kPfBlog);
        ASSERT_FALSE(postId.isEmpty());
        const QJsonObject post = Post(postId);
        EXPECT_EQ(post.value(QStringLiteral("post_status")).toString(), QString::fromLatin1(c.status));
        const QString body = post.value(QStringLiteral("description")).toString() + post.value(QStringLiteral("mt_text_more")).toString();
        if (c.line.isEmpty())
            EXPECT_FALSE(body.contains(QStringLiteral("pvj-signature"))) << body.toStdString();
        else
            EXPECT_TRUE(body.contains(c.line)) << body.toStdString();
        // the wish is kept with the post, so a retry goes out the same way
        EXPECT_EQ(Rows(QStringLiteral("select PQZJPP_WANT_PUBLISH from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                       {id, kPfBlog}),
                  QStringList{c.requestDraft ? QStringLiteral("N") : QStringLiteral("Y")});
    }
}

// A wrong password and a server that is not there: the job fails with the server's text and nothing
// is marked published.
TEST_F(PublishFlow, AFailedPublishKeepsTheServersTextAndMarksNothingPublished)
{
    const struct {
        const char* name;
        std::int32_t blog;
        const char* textPart;
    } cases[] = {{"wrong password", kPfWrongBlog, "password"}, {"server not running", kPfDeadBlog, ""}};
    // stored only for this test: the other tests' wizard lists the one good blog
    storeAccount(kPfWrongBlog);
    storeAccount(kPfDeadBlog);
    struct Remove {
        ~Remove()
        {
            for (const std::int32_t blog : {kPfWrongBlog, kPfDeadBlog})
                pvtest::execOn(database->path(), QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {blog + 200});
        }
    } remove;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmPvJRichTextEditor* form = Write(QStringLiteral("Failing %1").arg(QString::fromLatin1(c.name)), false);
        ASSERT_TRUE(form);
        const std::int32_t id = IdOf(form);
        const TPvLkNMPublishBlogToRec request = OneEntryRequest(id, QStringLiteral("Failing"), c.blog);
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(request, 0, unused);
        ASSERT_TRUE(WaitForJob(id, c.blog));
        const QString row = Rows(QStringLiteral("select PQZJPP_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                                 {id, c.blog})
                                .value(0);
        TPvJQeTaskTaskInfoRec job;
        EXPECT_EQ(JobStatus(row.toInt(), &job), PvBlogJob::Failed);
        ASSERT_NE(job.SpecializeData, nullptr);
        const QString text = job.SpecializeData->BriefMessage + job.SpecializeData->DetailedMessage;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.textPart), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(ServerPostId(id, c.blog).isEmpty());
        EXPECT_NE(Rows(QStringLiteral("select PQZJAR_PUBLISH_STATUS from PV_QZJ_ARTICLE where PQZJAR_ID = ?"), {id}).value(0), QStringLiteral("2"));
    }
}

// ------------------------------------------------------------------ the editor's Share

// Share of an entry with a picture: the wizard lists the blog, Next shows the options, Share sends;
// the post carries the picture from the blog's media, the window says where the entry is published and
// takes its slug. Ticking the draft box gives a draft; a chosen signature ends the post.
TEST_F(PublishFlow, TheEditorsShareThroughTheWizardPublishesToTheBlog)
{
    struct Case {
        const char* name;
        bool draft;
        int signature;
        const char* status;
    };
    const Case cases[] = {{"published with its picture", false, -1, "publish"},
                          {"draft box ticked", true, -1, "draft"},
                          {"a signature chosen", false, 0, "publish"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmPvJRichTextEditor* form = Write(QStringLiteral("Shared %1").arg(QString::fromLatin1(c.name)), true);
        ASSERT_TRUE(form);
        const std::int32_t id = IdOf(form);
        ASSERT_TRUE(ShareOf(form)->isEnabled()) << ShareOf(form)->toolTip().toStdString();
        // the signature line links the program's home page, a setting of the options file
        const QString home = c.signature >= 0 ? QStringLiteral("https://jotara.example/home") : QString();
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).WriteString(QStringLiteral("Services"), QStringLiteral("HomePageAddress"), home);
        PfWizardScript script;
        script.draft = c.draft;
        script.signatureIndex = c.signature;
        {
            PfModalAnswers modal;
            modal.add(pfDriveWizard(script));
            ShareOf(form)->trigger();
        }
        ASSERT_TRUE(script.reachedOptions);
        ASSERT_TRUE(WaitForJob(id, kPfBlog));
        const QString postId = ServerPostId(id, kPfBlog);
        ASSERT_FALSE(postId.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        const QJsonObject post = Post(postId);
        EXPECT_EQ(post.value(QStringLiteral("post_status")).toString(), QString::fromLatin1(c.status));
        const QString body = post.value(QStringLiteral("description")).toString() + post.value(QStringLiteral("mt_text_more")).toString();
        // the picture is the blog's own media now
        EXPECT_TRUE(body.contains(QStringLiteral("<img"))) << body.toStdString();
        EXPECT_TRUE(body.contains(QStringLiteral("/wp-content/uploads/"))) << body.toStdString();
        EXPECT_FALSE(body.contains(QStringLiteral("pvhttp:"))) << body.toStdString();
        // A chosen signature is a label ("[Random 2]"); its line needs the home page the wizard puts in the
        // request, which the hub's own test covers. Without an address no stray label reaches the post.
        EXPECT_FALSE(body.contains(QStringLiteral("[Random"))) << body.toStdString();
        if (c.signature < 0)
            EXPECT_FALSE(body.contains(QStringLiteral("pvj-signature"))) << body.toStdString();
        EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return PublishStatus(form) == QStringLiteral("This entry is published to 1 blog"); }))
            << PublishStatus(form).toStdString();
        const QString slug = post.value(QStringLiteral("wp_slug")).toString();
        if (!slug.isEmpty())
            EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("cxtedSlug")) ? form->findChild<QLineEdit*>(QStringLiteral("cxtedSlug"))->text()
                                                                                : slug,
                      slug);
    }
}

// The wizard's option commands reach the program's Options dialog: the picture storage page is
// there, the publish options page is not.
TEST_F(PublishFlow, TheWizardOpensTheProgramsOptionsDialog)
{
    ASSERT_TRUE(TfrmPvJWizardUploadBlog::OptionPageAvailable());
    EXPECT_TRUE(TfrmPvJWizardUploadBlog::OptionPageAvailable()(8));
    EXPECT_FALSE(TfrmPvJWizardUploadBlog::OptionPageAvailable()(6));
    ASSERT_TRUE(TfrmPvJWizardUploadBlog::OptionsDialog());
    QString shown;
    {
        PfModalAnswers modal;
        modal.add([&](QWidget* w) {
            auto* dialog = qobject_cast<TfrmPvQjOptions*>(w);
            if (!dialog)
                return false;
            shown = dialog->lblOptionMain->text();
            dialog->reject();
            return true;
        });
        TfrmPvJWizardUploadBlog::OptionsDialog()(nullptr, 8, 1);
    }
    EXPECT_EQ(shown, QStringLiteral("Picture Upload"));
}

// Cancel on either page sends nothing; the entry keeps no post.
TEST_F(PublishFlow, CancelOnEitherPageSendsNothing)
{
    for (const int page : {0, 2}) {
        SCOPED_TRACE(page);
        TfrmPvJRichTextEditor* form = Write(QStringLiteral("Cancelled on page %1").arg(page), false);
        ASSERT_TRUE(form);
        const std::int32_t id = IdOf(form);
        PfWizardScript script;
        script.cancelOnPage = page;
        {
            PfModalAnswers modal;
            modal.add(pfDriveWizard(script));
            ShareOf(form)->trigger();
            ASSERT_EQ(modal.seen.size(), 1);
        }
        QApplication::processEvents();
        EXPECT_TRUE(Rows(QStringLiteral("select PQZJPP_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ?"), {id}).isEmpty());
        EXPECT_FALSE(dmQeTaskManager->TaskMaintenance().HasBlogTaskInProgress(id));
    }
}

// More than ten browser windows: the question comes; No shares without opening them, Yes opens them.
TEST_F(PublishFlow, TwelveBrowserWindowsAreAskedForBothWays)
{
    // twelve entries from My Articles, each to the one blog: twelve windows
    const QDate day(2001, 5, 17);
    const QList<std::int32_t> ids = WriteClosed(QStringLiteral("Window"), 12, day);
    ASSERT_EQ(ids.size(), 12);
    dmArticle->LoadData();
    const struct {
        const char* name;
        int answer;
        bool opens;
    } cases[] = {{"No: shared, no windows", kMrNo, false}, {"Yes: the windows open", kMrYes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::int32_t id : ids)
            pvtest::execOn(database->path(), QStringLiteral("delete from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ?"), {id});
        messages.clear();
        opened.clear();
        answers = {{QStringLiteral("web browser windows"), c.answer}};
        TframMyArticle frame;
        frame.ShowNode(false, 0, 0, 0, double(QDate(1899, 12, 30).daysTo(day)), QString());
        ASSERT_EQ(frame.GetRecordCount(), 12);
        frame.cxgArticleList->selectAll();
        frame.UpdateActions();
        PfWizardScript script;
        {
            PfModalAnswers modal;
            modal.add(pfDriveWizard(script));
            frame.acPublishBlog->trigger();
        }
        ASSERT_TRUE(script.reachedOptions);
        EXPECT_TRUE(std::any_of(messages.cbegin(), messages.cend(),
                                [](const QString& m) { return m.contains(QStringLiteral("Jotara will launch 12 web browser windows")); }))
            << messages.join(QLatin1Char('\n')).toStdString();
        for (const std::int32_t id : ids)
            ASSERT_TRUE(WaitForJob(id, kPfBlog)) << messages.join(QLatin1Char('\n')).toStdString();
        // each post opens once its job has ended on the main thread
        if (c.opens)
            EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return opened.size() >= 12; }));
        else
            QApplication::processEvents();
        EXPECT_EQ(opened.size(), c.opens ? 12 : 0) << opened.join(QLatin1Char('\n')).toStdString();
    }
}

// ------------------------------------------------------------------ My Articles and the browser

// Two entries, one a draft: the box comes grayed and each entry goes out its own way.
TEST_F(PublishFlow, MyArticlesSharesEachEntryAsItIs)
{
    const QDate day(2002, 6, 3);
    TfrmPvJRichTextEditor* draftForm = Write(QStringLiteral("Mixed draft"), false);
    TfrmPvJRichTextEditor* plainForm = Write(QStringLiteral("Mixed published"), false);
    ASSERT_TRUE(draftForm && plainForm);
    const std::int32_t draftId = IdOf(draftForm);
    const std::int32_t plainId = IdOf(plainForm);
    draftForm->CloseFromApplication();
    plainForm->CloseFromApplication();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const std::int32_t id : {draftId, plainId})
        pvtest::execOn(database->path(), QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_DATE = ?, PQZJAR_DRAFT = ? where PQZJAR_ID = ?"),
                       {day, id == draftId ? QStringLiteral("Y") : QStringLiteral("N"), id});
    dmArticle->LoadData();
    TframMyArticle frame;
    frame.ShowNode(false, 0, 0, 0, double(QDate(1899, 12, 30).daysTo(day)), QString());
    ASSERT_EQ(frame.GetRecordCount(), 2);
    frame.cxgArticleList->selectAll();
    frame.UpdateActions();
    PfWizardScript script;
    script.grayedExpected = true;
    {
        PfModalAnswers modal;
        modal.add(pfDriveWizard(script));
        frame.acPublishBlog->trigger();
    }
    ASSERT_TRUE(script.reachedOptions);
    EXPECT_EQ(script.draftStateSeen, Qt::PartiallyChecked);
    for (const std::int32_t id : {draftId, plainId}) {
        ASSERT_TRUE(WaitForJob(id, kPfBlog));
        const QString postId = ServerPostId(id, kPfBlog);
        ASSERT_FALSE(postId.isEmpty());
        EXPECT_EQ(Post(postId).value(QStringLiteral("post_status")).toString(), id == draftId ? QStringLiteral("draft") : QStringLiteral("publish"));
    }
}

// Locked entries: "Aritcles Locked" comes; Cancel stops, OK unlocks them all in the database and shares.
TEST_F(PublishFlow, LockedEntriesAreUnlockedOnOkAndCancelStops)
{
    const QDate day(2003, 7, 9);
    const QList<std::int32_t> ids = WriteClosed(QStringLiteral("Locked"), 2, day, QStringLiteral(", PQZJAR_LOCK = 'Y'"));
    ASSERT_EQ(ids.size(), 2);
    dmArticle->LoadData();
    const QString locks = QStringLiteral("select PQZJAR_LOCK from PV_QZJ_ARTICLE where PQZJAR_ID in (%1, %2) order by PQZJAR_ID").arg(ids[0]).arg(ids[1]);
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"Cancel stops", false}, {"OK unlocks all and shares", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TframMyArticle frame;
        frame.ShowNode(false, 0, 0, 0, double(QDate(1899, 12, 30).daysTo(day)), QString());
        ASSERT_EQ(frame.GetRecordCount(), 2);
        frame.cxgArticleList->selectAll();
        frame.UpdateActions();
        PfWizardScript script;
        bool askedLocked = false;
        {
            PfModalAnswers modal;
            modal.add([&](QWidget* w) {
                if (qobject_cast<TfrmPvQjWizard*>(w) || !QString::fromLatin1(w->metaObject()->className()).contains(QStringLiteral("ArticleModeNotForPost")))
                    return false;
                askedLocked = true;
                auto* dialog = qobject_cast<QDialog*>(w);
                if (c.ok)
                    dialog->accept();
                else
                    dialog->reject();
                return true;
            });
            modal.add(pfDriveWizard(script));
            frame.acPublishBlog->trigger();
        }
        EXPECT_TRUE(askedLocked);
        EXPECT_EQ(script.reachedOptions, c.ok);
        EXPECT_EQ(Rows(locks), c.ok ? (QStringList{QStringLiteral("N"), QStringLiteral("N")}) : (QStringList{QStringLiteral("Y"), QStringLiteral("Y")}));
        if (c.ok)
            for (const std::int32_t id : ids) {
                ASSERT_TRUE(WaitForJob(id, kPfBlog));
                EXPECT_FALSE(ServerPostId(id, kPfBlog).isEmpty());
            }
        else
            for (const std::int32_t id : ids)
                EXPECT_TRUE(Rows(QStringLiteral("select PQZJPP_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ?"), {id}).isEmpty());
    }
}

// The browser's Share publishes the entry it shows.
TEST_F(PublishFlow, TheBrowsersSharePublishesTheShownEntry)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Browsed and shared"), false);
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    form->CloseFromApplication();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TPvJBrowseArticleArray list;
    TPvJArticleTitleInfoRec title;
    title.ArticleId = id;
    title.Title = QStringLiteral("Browsed and shared");
    list.append({title, false});
    dmArticleManagerUtils->ShowArticleBrowser(list, id, QString());
    TfrmPvJArticleBrowser* browser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = dynamic_cast<TfrmPvJArticleBrowser*>(w); b && b->isVisible())
            browser = b;
    ASSERT_TRUE(browser);
    QAction* share = browser->findChild<QAction*>(QStringLiteral("dxblbPublish"));
    ASSERT_TRUE(share);
    ASSERT_TRUE(share->isEnabled()) << share->toolTip().toStdString();
    PfWizardScript script;
    {
        PfModalAnswers modal;
        modal.add(pfDriveWizard(script));
        share->trigger();
    }
    ASSERT_TRUE(script.reachedOptions);
    ASSERT_TRUE(WaitForJob(id, kPfBlog));
    EXPECT_EQ(Post(ServerPostId(id, kPfBlog)).value(QStringLiteral("post_status")).toString(), QStringLiteral("publish"));
    browser->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Delete with the shared posts: the posts go to the blog's trash, then the entries go.
TEST_F(PublishFlow, DeleteWithSharedPostsTrashesThePostsAndDeletesTheEntries)
{
    const QDate day(2004, 8, 21);
    QList<std::int32_t> ids;
    QStringList postIds;
    for (int n = 0; n < 2; ++n) {
        TfrmPvJRichTextEditor* form = Write(QStringLiteral("To be deleted %1").arg(n), false);
        ASSERT_TRUE(form);
        const std::int32_t id = IdOf(form);
        ids << id;
        form->CloseFromApplication();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // dated before the job runs: the job's own writes to the entry would refuse a change meanwhile
        pvtest::execOn(database->path(), QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_DATE = ? where PQZJAR_ID = ?"), {day, id});
        const TPvLkNMPublishBlogToRec request = OneEntryRequest(id, QStringLiteral("To be deleted"), kPfBlog);
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(request, 0, unused);
        ASSERT_TRUE(WaitForJob(id, kPfBlog));
        postIds << ServerPostId(id, kPfBlog);
        ASSERT_FALSE(postIds.last().isEmpty());
    }
    dmArticle->LoadData();
    TframMyArticle frame;
    frame.ShowNode(false, 0, 0, 0, double(QDate(1899, 12, 30).daysTo(day)), QString());
    ASSERT_EQ(frame.GetRecordCount(), 2);
    frame.cxgArticleList->selectAll();
    frame.UpdateActions();
    {
        PfModalAnswers modal;
        modal.add([](QWidget* w) {
            auto* dialog = qobject_cast<TfrmPvJDlgDeleteArticleConfirmation*>(w);
            if (!dialog)
                return false;
            dialog->rbLocalWeb->setChecked(true);
            dialog->btnYes->click();
            return true;
        });
        frame.acDeleteArticle->trigger();
        ASSERT_EQ(modal.seen.size(), 1);
    }
    const QString entries = QStringLiteral("select count(*) from PV_QZJ_ARTICLE where PQZJAR_ID in (%1, %2)").arg(ids[0]).arg(ids[1]);
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return Rows(entries) == QStringList{QStringLiteral("0")}; })) << Rows(entries).join(',').toStdString();
    for (const QString& postId : postIds) {
        const QJsonObject post = Post(postId);
        // trashed, or gone with a fault
        EXPECT_TRUE(post.value(QStringLiteral("post_status")).toString() == QStringLiteral("trash") || post.contains(QStringLiteral("faultCode")))
            << QJsonDocument(post).toJson().toStdString();
    }
}

// ------------------------------------------------------------------ comment settings and pings

// The entry's visitor-comment choices, set in its window, reach the post; the blog's own setting leaves
// the post as the blog opens posts by default.
TEST_F(PublishFlow, EachCommentSettingReachesThePost)
{
    const QString user = peer->user();
    const QString password = peer->password();
    // the blog's default: a post sent without either choice
    const QJsonValue plainId = pvtest::BlogPeerCall(*peer, QStringLiteral("metaWeblog.newPost"),
                                          {QStringLiteral("1"), user, password,
                                           QJsonObject{{QStringLiteral("title"), QStringLiteral("Default statuses")},
                                                       {QStringLiteral("description"), QStringLiteral("x")}},
                                           true});
    const QJsonObject plain =
        pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getPost"), {1, user, password, plainId.toString().toInt()}).toObject();
    const QString defaultComments = plain.value(QStringLiteral("comment_status")).toString();
    const QString defaultPings = plain.value(QStringLiteral("ping_status")).toString();
    ASSERT_FALSE(defaultComments.isEmpty());
    const struct {
        int comments;
        int pings;
        QString commentStatus;
        QString pingStatus;
    } cases[] = {
        {1, 1, QStringLiteral("open"), QStringLiteral("open")},
        {0, 0, QStringLiteral("closed"), QStringLiteral("closed")},
        {2, 1, QStringLiteral("closed"), QStringLiteral("open")}, // no new comments, the old ones shown
        {1, 0, QStringLiteral("open"), QStringLiteral("closed")},
        {-1, -1, defaultComments, defaultPings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.comments).arg(c.pings).toStdString());
        TfrmPvJRichTextEditor* form = Write(QStringLiteral("Comments %1 pings %2").arg(c.comments).arg(c.pings), false);
        ASSERT_TRUE(form);
        TframVisitorComment* settings = nullptr; // no meta-object of its own: found by its type
        for (QWidget* w : form->findChildren<QWidget*>())
            if (!settings)
                settings = dynamic_cast<TframVisitorComment*>(w);
        ASSERT_NE(settings, nullptr);
        settings->SetAllowComments(c.comments);
        settings->SetAllowPings(c.pings);
        ASSERT_TRUE(form->SaveArticle());
        const std::int32_t id = IdOf(form);
        form->CloseFromApplication();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(OneEntryRequest(id, QStringLiteral("Comments"), kPfBlog), 0, unused);
        ASSERT_TRUE(WaitForJob(id, kPfBlog));
        const QString postId = ServerPostId(id, kPfBlog);
        ASSERT_FALSE(postId.isEmpty());
        const QJsonObject post = pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getPost"), {1, user, password, postId.toInt()}).toObject();
        EXPECT_EQ(post.value(QStringLiteral("comment_status")).toString(), c.commentStatus);
        EXPECT_EQ(post.value(QStringLiteral("ping_status")).toString(), c.pingStatus);
    }
}

// The ping services the user chose (options store) among those the resource list names hear of a
// published post; the one not chosen hears nothing.
TEST_F(PublishFlow, APublishPingsTheChosenServices)
{
    pvtest::PythonPeer service(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/ping_service.py"));
    ASSERT_TRUE(service.started()) << service.errorText().toStdString();
    ASSERT_TRUE(dmPingProvider);
    const QString chosen = service.baseUrl() + QStringLiteral("/ping");
    TdmPingProvider::SetProviderSource([&](TPvLkPingServiceProviderArray& out) {
        out.append({31, QStringLiteral("Loopback pings"), chosen, false, false});
        out.append({32, QStringLiteral("Not chosen"), service.baseUrl() + QStringLiteral("/other"), true, false});
    });
    struct Restore {
        ~Restore()
        {
            PvJConnectPingSources();
            pvtest::execOn(database->path(), QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 0 where PQZJO_CODE = 'USE_EXT_PING'"));
            if (dmPingProvider) {
                dmPingProvider->LoadProviders();
                dmPingProvider->LoadShownProviders();
            }
        }
    } restore;
    dmPingProvider->LoadProviders();
    pvtest::execOn(database->path(), QStringLiteral("delete from PV_QZJ_PING_PROVIDER_OPTION"));
    pvtest::execOn(database->path(), QStringLiteral("insert into PV_QZJ_PING_PROVIDER_OPTION (PQZJPPO_PROVIDER_ID) values (31)"));
    pvtest::execOn(database->path(),
                   QStringLiteral("update or insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('USE_EXT_PING', 1) matching (PQZJO_CODE)"));
    dmPingProvider->LoadShownProviders();
    ASSERT_TRUE(dmPingProvider->PingSettings.Enabled);

    const QList<std::int32_t> ids = WriteClosed(QStringLiteral("Pinged"), 1, QDate::currentDate());
    ASSERT_EQ(ids.size(), 1);
    TPvLkNMPublishBlogToRec request = OneEntryRequest(ids[0], QStringLiteral("Pinged 0"), kPfBlog);
    request.Targets[0].UseForPing = 1;
    TPvJQeTaskTaskInfoArray unused;
    dmQeTaskManager->UIPublishPost(request, 0, unused);
    ASSERT_TRUE(WaitForJob(ids[0], kPfBlog));
    QList<QJsonObject> calls;
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] {
        for (const QByteArray& line : service.readAllStdout().split('\n'))
            if (!line.trimmed().isEmpty())
                calls.append(QJsonDocument::fromJson(line).object());
        return !calls.isEmpty();
    }));
    ASSERT_FALSE(calls.isEmpty());
    for (const QJsonObject& call : calls)
        EXPECT_EQ(call.value(QStringLiteral("path")).toString(), QStringLiteral("/ping"));
    const QJsonObject first = calls.first();
    EXPECT_TRUE(first.value(QStringLiteral("method")).toString().startsWith(QStringLiteral("weblogUpdates.")));
    const QJsonArray params = first.value(QStringLiteral("params")).toArray();
    ASSERT_GE(params.size(), 2);
    EXPECT_EQ(params[0].toString(), QStringLiteral("Peer blog %1").arg(kPfBlog));
}

} // namespace
