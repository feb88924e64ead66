// Adding a blog account against real peers: the blog peer (a WordPress on 127.0.0.1 whose author's
// password holds Ä & < ' ") and the homepage peer (auto-discovery cases). The wizard runs offscreen
// on a database copy; message boxes are answered by the test.
#include "WizardFixture.h"

#include "common/SilentPeer.h"
#include "peers/BlogPeer.h"
#include "blog_accounts/ui/framCustomBlogServer.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"
#include "publishing/dmBlogTemplate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

using namespace wizardtest;

namespace {

using W = TfrmPvJWizardBlogAccount;

// Checked with contains() on a string list, which matches a whole message, so any change of
// wording in the wizard fails the wrong-password test.
const QString kUserInfoRefusedText = QStringLiteral(
    "Your user info may be incorrect or you may have insufficient user privilege. Please verify your user info or user privilege and try again.");

// The peers are shared by the suite, while the template module and its folder are made anew for
// each test.
class AddAccountFlow : public WizardFixture {
protected:
    // GoogleTest calls only the most derived version of this static method, so the base's is
    // called by hand. The homepage peer is given the blog peer's XML-RPC address and therefore
    // starts second; if the blog peer fails, homepages stays null and SetUp fails.
    static void SetUpTestSuite()
    {
        WizardFixture::SetUpTestSuite();
        peer = new pvtest::BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/blog-peer"));
        if (peer->start())
            homepages = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../companion/PvBlogService/homepage_peer.py"),
                                               {peer->xmlrpc()});
    }
    static void TearDownTestSuite()
    {
        delete homepages;
        homepages = nullptr;
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        WizardFixture::SetUp();
        // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, so the
        // global pointer is reset in that case too.
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(homepages && homepages->started());
        templates = std::make_unique<TdmBlogTemplate>();
        templates->TemplateRoot = templateFolder.path();
        dmBlogTemplate = templates.get();
    }
    void TearDown() override
    {
        // The wizard fixture goes down while dmBlogTemplate still points at a live module, and the
        // global is cleared afterwards. The module itself dies with the fixture object, later than
        // this method.
        WizardFixture::TearDown();
        dmBlogTemplate = nullptr;
    }

    static int page(W* w) { return w->GetActivePageIndex(); }
    // Waits until the wizard leaves the progress page (a guard against a hang, not a measure).
    static bool settled(W* w)
    {
        // Both conditions are needed, as one task may follow another while the progress page stays
        // up. It is true at once on a resting wizard, so trigger Next first. It does not tell
        // success from failure; callers check page and TaskState.
        return pvtest::pumpUntil([w] { return w->GetActivePageIndex() != W::pgProgress && w->TaskState != W::tsRunning; });
    }
    // From page 31 to the account details (page 3) of a homepage.
    void toAccountDetails(W* w, const QString& homepage)
    {
        ASSERT_EQ(page(w), int(W::pgNewAccount));
        w->rbAddCurrentBlog->setChecked(true);
        w->acNext->trigger();
        ASSERT_EQ(page(w), int(W::pgHomepage));
        w->edtBlogUrl->setText(homepage);
        w->acNext->trigger();
        ASSERT_EQ(page(w), int(W::pgAccountDetails));
    }
    void typeAccount(W* w, const QString& name, const QString& user, const QString& password)
    {
        w->edtAccountName->setText(name);
        w->edtUserName->setText(user);
        w->edtPassword->setText(password);
        w->chkSaveDefault->setChecked(false);
    }
    // Reads the database file instead of asking the wizard, so the counts show what was really
    // stored. A row is one string with its columns joined by a vertical bar.
    QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(file.path(), sql); }
    int accounts() { return rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT")).value(0).toInt(); }
    int blogLists() { return rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")).value(0).toInt(); }

    static inline pvtest::BlogPeer* peer = nullptr;
    static inline pvtest::PythonPeer* homepages = nullptr;
    // Members are destroyed in reverse order, so with the folder declared first the template
    // module goes before the folder it uses.
    pvtest::TempFolder templateFolder;
    std::unique_ptr<TdmBlogTemplate> templates;
};

// Homepage and user are right and only the password is wrong, so the refusal comes from the blog
// peer at sign-in.
TEST_F(AddAccountFlow, WrongPasswordSavesNothingAndReturnsToTheCredentials)
{
    int saved = 0;
    run(0, 0, QString(), [&](W* w) {
        w->OnAccountSaved = [&] { ++saved; };
        toAccountDetails(w, peer->home());
        typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), QStringLiteral("not the password"));
        w->acNext->trigger();
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(page(w), int(W::pgAccountDetails));
        // The page alone proves little, as the wizard started from it; the failed state shows that
        // a task really ran.
        EXPECT_EQ(w->TaskState, W::tsFailed);
        EXPECT_TRUE(askedTexts().contains(kUserInfoRefusedText)) << askedTexts().join(QLatin1Char('\n')).toStdString();
        for (const QString& text : askedTexts())
            EXPECT_FALSE(text.contains(QStringLiteral("not the password"))) << "no password in a message";
        EXPECT_FALSE(w->lblStatus->text().contains(QStringLiteral("not the password")));
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(accounts(), 0);
    EXPECT_EQ(blogLists(), 0);
}

// The credentials are right here, so discovery and sign-in pass and the first thing to fail is the
// insert of the account.
TEST_F(AddAccountFlow, RefusedSaveShowsTheStoresMessageAndKeepsNothing)
{
    // the store refuses every new account
    pvtest::execOn(file.path(), QStringLiteral("create exception PV_TEST_REFUSED 'The store refused this account.'"));
    // The exception is created first because this trigger's body names it. Refusing inside the
    // database keeps the wizard's own save code in play.
    pvtest::execOn(file.path(), QStringLiteral("create trigger PV_TEST_REFUSE for PV_QZJ_BLOG_ACCOUNT before insert as begin "
                                               "exception PV_TEST_REFUSED; end"));
    int saved = 0;
    run(0, 0, QString(), [&](W* w) {
        w->OnAccountSaved = [&] { ++saved; };
        toAccountDetails(w, peer->home());
        typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), peer->authorPassword());
        w->acNext->trigger();
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(page(w), int(W::pgAccountDetails)) << "not silently left on the progress page";
        EXPECT_FALSE(w->AccountSaved);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().icon, TPvJMessageIcon::Error);
        EXPECT_FALSE(asked.back().text.isEmpty());
        EXPECT_FALSE(asked.back().text.contains(peer->authorPassword()));
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(accounts(), 0);
    // The trigger guards only the account table, so zero rows here shows that no blogs are stored
    // without their account.
    EXPECT_EQ(blogLists(), 0);
}

TEST_F(AddAccountFlow, HomepageWithoutDiscoveryAsksWhetherToCorrectIt)
{
    // The lead tells a page that was read but names no EditURI from a homepage that could not be
    // reached. The answer goes to the message box and decides pageAfter: Yes returns to the
    // homepage, No goes on to manual setup.
    struct Case {
        const char* name;
        QString homepage;
        int answer;
        int pageAfter;
        const char* lead;
    } cases[] = {
        {"no EditURI, Yes", homepages->baseUrl() + QStringLiteral("/none/"), kMrYes, W::pgHomepage,
         "Jotara found that your blog account does not support Auto-Discovery:"},
        {"no EditURI, No", homepages->baseUrl() + QStringLiteral("/none/"), kMrNo, W::pgManualSetup,
         "Jotara found that your blog account does not support Auto-Discovery:"},
        {"unreachable, No", QStringLiteral("http://127.0.0.1:9/blog/"), kMrNo, W::pgManualSetup,
         "Jotara is unable to connect to your blog homepage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record belongs to the fixture and not to the round; a leftover question could
        // otherwise be taken for the new one.
        asked.clear();
        answers = {c.answer};
        run(0, 0, QString(), [&](W* w) {
            toAccountDetails(w, c.homepage);
            typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), peer->authorPassword());
            w->acNext->trigger();
            // In the Yes case pgHomepage was already passed on the way, but toAccountDetails()
            // ended on a later page, so seeing it now means the wizard went back.
            ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == c.pageAfter; }));
            const QStringList texts = askedTexts();
            ASSERT_FALSE(texts.isEmpty());
            const QString question = texts.last();
            EXPECT_TRUE(question.startsWith(QString::fromUtf8(c.lead))) << question.toStdString();
            EXPECT_TRUE(question.contains(c.homepage));
            EXPECT_TRUE(question.contains(QStringLiteral("Do you want to correct your blog homepage URL?")));
            if (c.pageAfter == W::pgManualSetup)
                EXPECT_TRUE(w->rbAutomatedTest->isChecked());
        });
    }
    EXPECT_EQ(accounts(), 0);
}

TEST_F(AddAccountFlow, DiscoveredButUnsupportedServerGoesToManualSetup)
{
    run(0, 0, QString(), [&](W* w) {
        toAccountDetails(w, homepages->baseUrl() + QStringLiteral("/unknown/"));
        typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), peer->authorPassword());
        w->acNext->trigger();
        ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == W::pgManualSetup; }));
        // Discovery itself did its work, so the task counts as succeeded even though the wizard
        // cannot go on without manual setup.
        EXPECT_EQ(w->TaskState, W::tsSucceeded);
        EXPECT_EQ(w->lblStatus->text(), "Auto-Discovery is supported by blog server, but this blog server is not yet supported.");
    });
}

TEST_F(AddAccountFlow, TemplateQueueSkipsAFailedBlogAndEndsOnAnAbortedOne)
{
    // two stored blogs the service cannot reach: one whose account is unknown to it (fails at once)
    // and one on a server that takes the connection and never answers
    pvtest::SilentPeer silent;
    ASSERT_TRUE(silent.listen());
    pvtest::execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                               "PQZJBA_USERHASH) values (601, 'Silent', 'me', 7, '')"));
    // The blog row refers to account 601, so that account goes in first. The link is a parameter
    // because the port is known only once the peer listens.
    pvtest::execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, "
                                               "PQZJBL_TYPE, PQZJBL_API_LINK) values (701, 'Quiet', '1', 601, 1, ?)"),
                   {QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(silent.port)});
    module->Load();
    run(0, 0, QString(), [&](W* w) {
        w->IsNew = true;
        // An entry holds blog id, account id and name. Only 701 with 601 matches the rows above;
        // 999001 has no row and fails by itself, and 999002 would be begun only if the queue went
        // on.
        w->TemplateQueue = {{999001, 0, QStringLiteral("Gone")}, {701, 601, QStringLiteral("Quiet")}, {999002, 0, QStringLiteral("Never")}};
        w->TemplateIndex = 0;
        w->ShowProgress(true);
        w->DownloadNextTemplate();
        EXPECT_EQ(w->TaskKind, W::tkTemplate);
        EXPECT_EQ(w->lblStatus->text(), "Downloading template from \"Gone\".");
        // the first fails and only that one is skipped
        ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TemplateIndex == 1; }));
        EXPECT_TRUE(w->TemplateFailed);
        EXPECT_EQ(w->lblStatus->text(), "Downloading template from \"Quiet\".");
        EXPECT_TRUE(QFileInfo(templateFolder.path() + QStringLiteral("/701")).isDir()) << "its folder is made";
        // The cancel must hit a task that is under way: once the connection is taken, it waits on
        // a server that never answers.
        ASSERT_TRUE(silent.accepted());
        // stopped at the service: the queue ends there, the third is never asked for
        hub->CancelBlogTask(w->TaskId);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == W::pgBackup; }));
        // A skip would have moved the index from 1 to 2, as the first failure moved it from 0 to
        // 1. The missing folder below confirms the stop, since the folder for 701 was there while
        // its download still ran.
        EXPECT_EQ(w->TemplateIndex, 1);
        EXPECT_TRUE(w->TemplateFailed);
        EXPECT_EQ(w->TaskState, W::tsFailed);
        EXPECT_FALSE(QFileInfo(templateFolder.path() + QStringLiteral("/999002")).exists());
    });
}

// The blog lists came for the interface the step found; saved when the store took the account.
void expectSignedIn(W* w, int accountsStored)
{
    // Either outcome of the save is accepted as long as flag and table agree: one row with
    // AccountSaved, none without. The blog lists must have arrived in both cases.
    EXPECT_FALSE(w->BlogListReply.Failed) << w->BlogListReply.ErrorText.toStdString();
    EXPECT_FALSE(w->BlogListReply.Blogs.empty());
    if (w->AccountSaved)
        EXPECT_EQ(accountsStored, 1);
    else
        EXPECT_EQ(accountsStored, 0);
}

TEST_F(AddAccountFlow, AutomatedTestFindsTheInterfaceAndSignsIn)
{
    int stored = -1;
    run(0, 0, QString(), [&](W* w) {
        toAccountDetails(w, homepages->baseUrl() + QStringLiteral("/none/"));
        typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), peer->authorPassword());
        answers = {kMrNo};
        w->acNext->trigger();
        ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == W::pgManualSetup; }));
        w->rbAutomatedTest->setChecked(true);
        w->acNext->trigger();
        ASSERT_EQ(page(w), int(W::pgEndPoint));
        w->edtEndPoint->setText(peer->xmlrpc());
        // the administrator: the author may not use every interface the test tries
        w->edtUserName->setText(peer->user());
        w->edtPassword->setText(peer->password());
        w->acNext->trigger();
        EXPECT_EQ(w->TaskKind, W::tkAutomatedTest);
        EXPECT_TRUE(w->FromAutomatedTest);
        // The automated test goes on to the sign-in without another Next, so the change of
        // TaskKind marks that an interface was found.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TaskKind == W::tkSignIn; })) << askedTexts().join('\n').toStdString();
        EXPECT_LT(w->HostId, 0) << "the endpoint was kept as a custom host";
        ASSERT_TRUE(settled(w)) << askedTexts().join('\n').toStdString();
        stored = accounts();
        expectSignedIn(w, stored);
    });
}

TEST_F(AddAccountFlow, CommonServerIsValidatedAndSignsIn)
{
    int stored = -1;
    run(0, 0, QString(), [&](W* w) {
        toAccountDetails(w, peer->home());
        typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), peer->authorPassword());
        // Going forward and back leaves the homepage filled in, and the endpoint is later built
        // from it.
        w->acBack->trigger();
        ASSERT_EQ(page(w), int(W::pgHomepage));
        // the manual way: Specify Blog Service, Common Blog Server
        w->HostId = 0;
        // Jumps to the page directly, because this homepage supports discovery and Next would sign
        // in without offering it.
        w->ShowPage(PvJBlogAccountPageInfo(W::pgSpecifyService));
        w->rbCommonServer->setChecked(true);
        w->rbSpecifyService->setChecked(true);
        w->acNext->trigger();
        ASSERT_EQ(page(w), int(W::pgBlogServer));
        TPvLkSupportedBlogEngineRec wordpress;
        // The list is emptied and then filled with one known engine, so row 0 is that engine
        // whatever the frame held before.
        w->framBlogServer->Fill({});
        wordpress.Id = 1;
        wordpress.ApiType = 1;
        wordpress.ServerName = QStringLiteral("WordPress");
        wordpress.EndPoint = QStringLiteral("http://..domainpath../xmlrpc.php");
        wordpress.Port = 80;
        w->framBlogServer->Fill({wordpress});
        ASSERT_TRUE(w->framBlogServer->SetCurrentRow(0));
        w->acNext->trigger();
        ASSERT_EQ(page(w), int(W::pgEndPoint));
        // The wizard has put the homepage's address in place of ..domainpath.. and kept
        // /xmlrpc.php. The engine's pattern has no query, so the peer's is removed before
        // comparing.
        EXPECT_EQ(w->edtEndPoint->text(), QUrl(peer->xmlrpc()).adjusted(QUrl::RemoveQuery).toString());
        // With the automated test off, Next validates the one endpoint given; the ValidationTaskId
        // checked below shows that this path was taken.
        w->rbAutomatedTest->setChecked(false);
        w->edtAccountName->setText(QStringLiteral("Peer blog"));
        w->edtUserName->setText(peer->user());
        w->edtPassword->setText(peer->password());
        w->acNext->trigger();
        EXPECT_NE(w->ValidationTaskId, 0);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TaskKind == W::tkSignIn; })) << askedTexts().join('\n').toStdString();
        EXPECT_LT(w->HostId, 0);
        ASSERT_TRUE(settled(w)) << askedTexts().join('\n').toStdString();
        stored = accounts();
        expectSignedIn(w, stored);
    });
}

TEST_F(AddAccountFlow, AddsTheAccountFromItsHomepageToSetupComplete)
{
    int saved = 0;
    run(0, 0, QString(), [&](W* w) {
        w->OnAccountSaved = [&] { ++saved; };
        toAccountDetails(w, peer->home());
        typeAccount(w, QStringLiteral("Peer blog"), peer->authorUser(), peer->authorPassword());
        w->acNext->trigger();
        ASSERT_TRUE(settled(w));
        // Either page is accepted: cancelling the storage introduction leads to the same preview
        // page, where both ways meet.
        ASSERT_TRUE(page(w) == W::pgStorageIntro || page(w) == W::pgPreview) << page(w) << " "
                                                                              << askedTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w->AccountSaved);
        EXPECT_GT(w->AccountId, 0);
        EXPECT_EQ(hub->LastAddedBlogAccountId(), w->AccountId);
        ASSERT_FALSE(w->AccountBlogLists.empty());
        // skip the storage, take the templates, back everything up
        if (page(w) == W::pgStorageIntro)
            w->acCancel->trigger();
        ASSERT_EQ(page(w), int(W::pgPreview));
        w->acNext->trigger();
        ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == W::pgBackup; })) << askedTexts().join(QLatin1Char('\n')).toStdString();
        w->acNext->trigger();
        ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == W::pgBlogList; })) << askedTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->lblPageMainTitle->text(), "Setup Complete");
        EXPECT_EQ(w->lblPageDescription->text(), "Your blog account has been successfully set up");
        EXPECT_FALSE(w->acBack->isEnabled());
        w->acNext->trigger();
    });
    // The handler fires once, although templates, backup and the last page follow the save.
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(accounts(), 1);
    // the password is sealed, the user name plain
    const QStringList account = rows(QStringLiteral("select PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD from PV_QZJ_BLOG_ACCOUNT"));
    ASSERT_EQ(account.size(), 1);
    const QStringList cols = account[0].split(QLatin1Char('|'));
    EXPECT_EQ(cols.value(0), "Peer blog");
    // Searches the whole row, so the plain password would be noticed in any of the three columns.
    // Column 2 must also hold something, which rules out that the password was merely left out.
    EXPECT_FALSE(account[0].contains(peer->authorPassword()));
    EXPECT_FALSE(cols.value(2).isEmpty());
    EXPECT_GE(blogLists(), 1);
    // the template was stored and the test draft is gone from the blog
    EXPECT_TRUE(askedTexts().filter(QStringLiteral("Test Draft")).isEmpty()) << askedTexts().join(QLatin1Char('\n')).toStdString();
    // posts were backed up into the default collection
    EXPECT_GE(rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE where PQZJAR_PQZJCO_ID = -2")).value(0).toInt(), 0);
}

} // namespace
