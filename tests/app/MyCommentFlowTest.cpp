// "My Comment" as the user meets it: the program started in this process on a real database, a real
// blog (WordPress on 127.0.0.1) with one account, the entry window offscreen. Auto Discovery runs
// through the program's own task hub on a post of the blog (it offers a Pingback, no TrackBack); a
// blog that cannot be reached and a page that names no ping address bring the user back to the
// permalink. The entry published with its Pingback registers a pingback on the target post, read
// back with wp.getComments through python's own client.
#include "PeerProgramSuite.h"
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "core/PvAmbrel.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "foundation/PvLinkOpener.h"
#include "peers/BlogPeerAccount.h"
#include "publishing/framMyComment.h"
#include "publishing/frmPvJWizardMyCommentSetup.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

using W = TfrmPvJWizardMyCommentSetup;

// Drives the comment pane of an entry window through its modal wizard against a live blog, then
// follows the result into the database and back out of the blog. The suite shares one peer, one
// database and one signed-in program, while the message and link services are replaced around each
// test. A test writes and saves an entry, opens the wizard from the pane with a script that clicks
// through it, and checks the pane afterwards. The wizard blocks its caller, so the script is
// queued before the wizard is opened.
constexpr std::int32_t kMcBlog = 8301;

class MyCommentFlow : public pvtest::PeerProgramSuite<MyCommentFlow> {
protected:
    static void SetUpTestSuite()
    {
        if (!StartPeerAndProgram())
            return;
        pvtest::PeerAccountRec account;
        // The ids are derived from the blog's to keep them apart: blog 8301 gets host 8401 and
        // account 8501.
        account.Host = kMcBlog + 100;
        account.Account = kMcBlog + 200;
        account.Blog = kMcBlog;
        // The program has to be started before this line, because the account is stored with the
        // passkey of its open database. The session is loaded after it, so that it starts on the
        // stored account.
        pvtest::StorePeerAccount(database->path(), *peer, dmQessikDB->Passkey, account);
        SessionReady();
    }

    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        // Message boxes are recorded and answered at once with their first button, or with kMrOk
        // when they have none, so no box waits for a user.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        // Reports links as opened without opening them; the publishing test below asks for
        // browsing after the publish.
        previousOpener = pv::setLinkOpener([](const QString&) { return true; });
    }
    void TearDown() override
    {
        // The windows are closed while the recording message service is still in place, so a
        // question asked on closing gets its answer there.
        pvtest::CloseEntryWindows();
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
    }

    // A new entry written in its window, the text linking to link when given; saved.
    TfrmPvJRichTextEditor* Write(const QString& title, const QString& link = {})
    {
        TfrmPvJRichTextEditor* form = pvtest::NewEntryWindow(title, title + QStringLiteral(" answers that post"));
        EXPECT_TRUE(form);
        // EXPECT_TRUE records the failure but goes on, and ASSERT cannot be used in a function
        // that returns a value, so null is handed back for the caller to assert.
        if (!form)
            return nullptr;
        if (!link.isEmpty()) {
            // the blog takes a pingback only from a post that links to its target
            form->Task()->SelectAll();
            // The handler takes the place of the link dialog and must be set before EditHyperlink,
            // which asks it for the link. The whole text is selected beforehand, so the link is
            // put on text that exists.
            form->Task()->SetOnEditHyperlink([link](std::uint8_t& action, TPvQjHyperlinkInfoRec& info) {
                info.LinkKind = 0;
                info.Target = link;
                info.Properties = {{QStringLiteral("href"), link}};
                action = 0;
            });
            form->Task()->EditHyperlink(0);
        }
        EXPECT_TRUE(form->SaveArticle());
        return form;
    }
    static std::int32_t IdOf(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    static TframMyComment* PaneOf(TfrmPvJRichTextEditor* form)
    {
        // Takes the first child widget that is a TframMyComment; without one the result is null,
        // which the tests assert before using the pane.
        for (QWidget* w : form->findChildren<QWidget*>())
            if (auto* pane = dynamic_cast<TframMyComment*>(w))
                return pane;
        return nullptr;
    }
    QString Row(const QString& sql, const QVariantList& params) const
    {
        // Puts the parameters into the question marks from left to right as plain text, without
        // quotes, so it suits numbers: {12, 8301} turns "a = ? and b = ?" into "a = 12 and b =
        // 8301". There must be as many marks as parameters. The result is the first row, or an
        // empty string when there is none, which the waiting loop below relies on.
        QString bound = sql;
        for (const QVariant& v : params)
            bound.replace(bound.indexOf(QLatin1Char('?')), 1, v.toString());
        return pvtest::queryRowsOfFile(database->path(), bound).value(0).trimmed();
    }
    // Runs the pane's Add with the script driving the modal wizard; the wizard closes afterwards
    // if the script left it open.
    void AddThroughWizard(TframMyComment* pane, const std::function<void(W&)>& script)
    {
        bool came = false;
        // Queued before the action is triggered, because trigger() returns only when the wizard
        // has closed. The timer fires inside the wizard's own event loop, where the wizard is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w)
                return;
            came = true;
            script(*w);
            // A failed ASSERT in the script returns from the script alone and leaves the wizard
            // open; closing it here lets trigger() return.
            if (w->isVisible())
                w->btnClose->click();
        });
        pane->acAdd->trigger();
        EXPECT_TRUE(came) << "the wizard did not come";
        // Deferred deletions would otherwise wait for an event loop to pick them up; they are
        // carried out here, before the test looks at the pane or opens another wizard.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Auto Discovery at the permalink, up to the page discovery leads to.
    static void Discover(W& w, const QString& permalink)
    {
        w.rbAutoDiscovery->setChecked(true);
        w.btnNext->click();
        w.edPermalink->setText(permalink);
        w.btnNext->click();
        // Discovery runs through the task hub, so its answer cannot arrive before events are
        // processed and the progress page is still showing here.
        EXPECT_EQ(w.GetActivePageIndex(), W::pgProgress);
        EXPECT_EQ(w.lblIdentifying->text(), QStringLiteral("Identifying..."));
        // Waits for the progress page to be left, whichever page follows: the result page when
        // something was found, the permalink page after a failure. The callers check which one it
        // is.
        EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return !w.IsActivePage(W::pgProgress); }));
    }
    QString SeededPostLink() const
    {
        // Asks the blog for its post number 1 and takes the permalink from the answer. A failed
        // call gives an empty string, which the caller's startsWith check rejects.
        return pvtest::BlogPeerCall(*peer, QStringLiteral("metaWeblog.getPost"), {QStringLiteral("1"), peer->user(), peer->password()})
            .toObject()
            .value(QStringLiteral("link"))
            .toString();
    }

    QStringList messages;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
};

TEST_F(MyCommentFlow, DiscoveryOnAPostOfTheBlogOffersItsPingbackAndThePublishedEntryPingsIt)
{
    const QString target = SeededPostLink();
    ASSERT_TRUE(target.startsWith(peer->home())) << target.toStdString();
    // The entry links to the target from the start, since the blog checks the source post for that
    // link when the pingback arrives.
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Linking entry"), target);
    ASSERT_TRUE(form);
    const std::int32_t id = IdOf(form);
    TframMyComment* pane = PaneOf(form);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->lmdpnfNoMyComment->isVisibleTo(pane));

    AddThroughWizard(pane, [&](W& w) {
        // The blanks around the address are deliberate: the target field is later compared with
        // the bare address, so the wizard has to trim its input.
        Discover(w, QStringLiteral("  ") + target + QStringLiteral(" "));
        ASSERT_EQ(w.GetActivePageIndex(), W::pgResult);
        EXPECT_EQ(w.lblPageMainTitle->text(), QStringLiteral("Notification Protocol Found"));
        EXPECT_TRUE(w.rbFoundPingback->isChecked());
        EXPECT_TRUE(w.rbFoundPingback->isEnabled());
        EXPECT_EQ(w.lblFoundPingback->text(), peer->xmlrpc());
        EXPECT_FALSE(w.rbFoundTrackBack->isEnabled());
        EXPECT_EQ(w.lblFoundTrackBack->text(), QStringLiteral("N/A"));
        w.btnNext->click();
        EXPECT_EQ(w.GetActivePageIndex(), W::pgPingback);
        EXPECT_EQ(w.edPingbackURL->text(), peer->xmlrpc());
        EXPECT_EQ(w.edTargetURL->text(), target);
        w.btnNext->click(); // "&Finish"
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(pane->cxgMyComment->topLevelItemCount(), 1);
    EXPECT_EQ(pane->cxgMyComment->topLevelItem(0)->text(2), QStringLiteral("Pingback"));
    EXPECT_FALSE(pane->lmdpnfNoMyComment->isVisibleTo(pane));
    // Saved a second time because the ping was added after the first save; the query below reads
    // the database file, not the pane.
    EXPECT_TRUE(form->SaveArticle());
    EXPECT_FALSE(bool(dmQeTaskManager->OnPingAutoDiscoveryComplete)) << "the closed wizard left the hub's event set";
    // saved with the entry
    EXPECT_EQ(Row(QStringLiteral("select PQZJATP_TYPE || '|' || PQZJATP_URL || '|' || PQZJATP_TARGET_LINK from PV_QZJ_ARTICLE_TBACK_PBACK "
                                 "where PQZJATP_PQZJAR_ID = ?"),
                  {id}),
              QStringLiteral("0|") + peer->xmlrpc() + QLatin1Char('|') + target);

    // published with its pingback: the target post shows it
    TPvLkNMPublishBlogToRec request;
    TPvLkArticleToPostRec article;
    article.ArticleId = id;
    article.Title = QStringLiteral("Linking entry");
    request.Articles << article;
    TPvJPublishTargetInfoRec to;
    to.TargetId = kMcBlog;
    request.Targets << to;
    TPvJPublishBlogListInfoRec info;
    info.BlogId = kMcBlog;
    request.BlogListInfos << info;
    request.BrowseAfterPublish = 1;
    TPvJQeTaskTaskInfoArray unused;
    dmQeTaskManager->UIPublishPost(request, 0, unused);
    // The publish runs in the hub while events are processed. Its end is recognised by the post id
    // appearing for this entry and blog, as Row gives an empty string until then.
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] {
        return !Row(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"), {id, kMcBlog})
                    .isEmpty();
    }));
    const QString postId =
        Row(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"), {id, kMcBlog});
    const QJsonObject post = pvtest::BlogPeerCall(*peer, QStringLiteral("metaWeblog.getPost"), {postId, peer->user(), peer->password()}).toObject();
    EXPECT_TRUE(post.value(QStringLiteral("description")).toString().contains(target)) << post.value(QStringLiteral("description")).toString().toStdString();
    // the blog's own cron may ping as well: the kinds count, not the rows
    QStringList kinds;
    // The pingback is registered separately from the post and may show up later, so the comments
    // of post 1 are fetched again until one of another kind than "comment" appears.
    EXPECT_TRUE(edtest::ProcessEventsUntil(
        [&] {
            // The condition is evaluated repeatedly, so the list starts empty each time and holds
            // the kinds of the latest answer alone.
            kinds.clear();
            for (const QJsonValue& v : pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getComments"),
                                                  {1, peer->user(), peer->password(), QJsonObject{{QStringLiteral("post_id"), QStringLiteral("1")}}})
                                           .toArray())
                if (const QString kind = v.toObject().value(QStringLiteral("type")).toString(); !kind.isEmpty() && kind != QLatin1String("comment"))
                    kinds << kind; // the blog's own welcome comment aside
            kinds.removeDuplicates();
            return !kinds.isEmpty();
        },
        60000));
    EXPECT_EQ(kinds, QStringList{QStringLiteral("pingback")});
}

TEST_F(MyCommentFlow, AnUnreachableBlogOrAPageWithoutPingAddressesReturnsToThePermalink)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Unanswered entry"));
    ASSERT_TRUE(form);
    TframMyComment* pane = PaneOf(form);
    ASSERT_TRUE(pane);
    // The two cases fail at different points: in the first the connection itself fails, in the
    // second a page is read but names no address. Hence two messages, with the same way back.
    const struct {
        const char* name;
        QString permalink;
        QString message;
    } cases[] = {
        {"nothing listening", QStringLiteral("http://127.0.0.1:1/2024/01/post/"),
         QStringLiteral("An error has occurred when executing Auto Discovery. Please make sure that the target blog's permalink is correct.")},
        {"the blog's home page names no ping address", peer->home(), QStringLiteral("No Ping URL found.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because the comparison below expects exactly one message.
        messages.clear();
        AddThroughWizard(pane, [&](W& w) {
            Discover(w, c.permalink);
            EXPECT_EQ(w.GetActivePageIndex(), W::pgPermalink);
            // The address typed by the user is kept for correction, without surrounding blanks.
            EXPECT_EQ(w.edPermalink->text(), c.permalink.trimmed());
            w.btnClose->click();
        });
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(pane->cxgMyComment->topLevelItemCount(), 0);
        EXPECT_TRUE(pane->lmdpnfNoMyComment->isVisibleTo(pane));
    }
    // A handler left in the hub would outlive the wizard it belongs to, so it must be unset after
    // failed runs as well.
    EXPECT_FALSE(bool(dmQeTaskManager->OnPingAutoDiscoveryComplete));
}

} // namespace
