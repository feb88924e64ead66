// An existing account against the blog peer (a WordPress on 127.0.0.1 whose author's password holds
// Ä & < ' "): its blogs refreshed in mode 3, its credentials verified and changed in mode 2.
#include "WizardFixture.h"

#include "peers/BlogPeer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace wizardtest;

namespace {

using W = TfrmPvJWizardBlogAccount;

// One blog peer serves the whole suite, while SetUp runs for each test. The tests share
// addPeerAccount, which takes the wizard through its add path so that the account they work on was
// accepted by the real peer, and settled, which waits for the wizard's background task.
class ConfigureRefresh : public WizardFixture {
protected:
    static void SetUpTestSuite()
    {
        WizardFixture::SetUpTestSuite();
        peer = new pvtest::BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/blog-peer"));
        // A peer that failed to start is dropped here and left null, which SetUp turns into a
        // failure for each test; deleting the null pointer again in TearDownTestSuite does
        // nothing.
        if (!peer->start()) {
            delete peer;
            peer = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        WizardFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests use peer without
        // checking it.
        ASSERT_TRUE(peer) << "the blog peer did not start";
    }
    static int page(W* w) { return w->GetActivePageIndex(); }
    static bool settled(W* w)
    {
        // Both conditions are needed: a task that runs while another page is showing would pass
        // the page check at once. The wizard is captured as a plain pointer, so it must outlive
        // the wait.
        return pvtest::pumpUntil([w] { return w->GetActivePageIndex() != W::pgProgress && w->TaskState != W::tsRunning; });
    }
    // The peer's blog added through the add path; its account id.
    int addPeerAccount()
    {
        // An ASSERT inside the lambda leaves only the lambda, so id stays 0 when a step fails;
        // callers must check for an id above 0 before going on.
        int id = 0;
        run(0, 0, QString(), [&](W* w) {
            w->rbAddCurrentBlog->setChecked(true);
            w->acNext->trigger();
            w->edtBlogUrl->setText(peer->home());
            w->acNext->trigger();
            ASSERT_EQ(page(w), int(W::pgAccountDetails));
            w->edtAccountName->setText(QStringLiteral("Peer blog"));
            w->edtUserName->setText(peer->authorUser());
            w->edtPassword->setText(peer->authorPassword());
            w->chkSaveDefault->setChecked(false);
            w->acNext->trigger();
            ASSERT_TRUE(settled(w));
            ASSERT_TRUE(w->AccountSaved) << askedTexts().join(QLatin1Char('\n')).toStdString();
            id = w->AccountId;
        });
        // Boxes from adding the account must not count in the checks the calling test makes on
        // asked.
        asked.clear();
        return id;
    }
    QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(file.path(), sql); }

    static inline pvtest::BlogPeer* peer = nullptr;
};

// Mode 3: the refresh starts on page 19 without Back and ends on the refreshed blog list.
TEST_F(ConfigureRefresh, RefreshEndsOnTheRefreshedBlogList)
{
    const int id = addPeerAccount();
    ASSERT_GT(id, 0);
    const int result = run(3, id, QString(), [&](W* w) {
        ASSERT_EQ(page(w), int(W::pgRefresh));
        EXPECT_FALSE(w->acBack->isEnabled());
        w->rbRefreshBasic->setChecked(true);
        w->acNext->trigger();
        ASSERT_TRUE(settled(w));
        ASSERT_EQ(page(w), int(W::pgBlogList)) << askedTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Refresh Blog Account Information"));
        EXPECT_EQ(w->lblPageDescription->text(), QStringLiteral("Blog account information has been successfully updated"));
        EXPECT_EQ(w->acNext->text(), QStringLiteral("&Finish"));
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_EQ(w->AccountId, id);
        w->acNext->trigger();
    });
    EXPECT_EQ(result, kMrOk);
    // Still one account: the refresh updated the existing row and added no second one.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT")), QStringList{QStringLiteral("1")});
}

// Mode 2: a changed password shows "&Verify"; the peer's answer says whether it passes; Finish
// stores the new one.
TEST_F(ConfigureRefresh, VerifyChecksTheChangedPasswordAtTheBlog)
{
    const int id = addPeerAccount();
    ASSERT_GT(id, 0);
    const int result = run(2, id, QString(), [&](W* w) {
        ASSERT_EQ(page(w), int(W::pgConfigure));
        w->rbConfigureProperties->setChecked(true);
        w->acNext->trigger();
        ASSERT_EQ(page(w), int(W::pgAccountDetails));
        EXPECT_EQ(w->edtUserName->text(), peer->authorUser());
        EXPECT_FALSE(w->btnVerify->isVisible());

        w->edtPassword->setText(QStringLiteral("not the password"));
        // isVisibleTo ignores whether the wizard itself is on screen and tells only whether the
        // button was hidden within it.
        EXPECT_TRUE(w->btnVerify->isVisibleTo(w));
        w->btnVerify->click();
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(page(w), int(W::pgAccountDetails));
        EXPECT_EQ(w->TaskState, W::tsFailed);
        // Without this check the loop below would also pass when no box was shown.
        EXPECT_FALSE(askedTexts().isEmpty());
        for (const QString& text : askedTexts())
            EXPECT_FALSE(text.contains(QStringLiteral("not the password"))) << "no password in a message";

        asked.clear();
        w->edtPassword->setText(peer->authorPassword());
        w->btnVerify->click();
        // The state is still tsFailed from the first attempt, so this wait relies on click()
        // having set tsRunning before it returns.
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(page(w), int(W::pgAccountDetails));
        EXPECT_EQ(w->TaskState, W::tsSucceeded);
        EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Account validation passed."));
        EXPECT_TRUE(asked.empty()) << askedTexts().join(QLatin1Char('\n')).toStdString();
        w->acNext->trigger();
    });
    EXPECT_EQ(result, kMrOk);
    TPvLkBlogAccountSecretsRec secrets;
    ASSERT_TRUE(module->MasterController().GetAccountSecrets(id, secrets));
    // This is also the password the account was added with, so the check shows that the rejected
    // text did not replace it.
    EXPECT_EQ(secrets.Password, peer->authorPassword());
}

} // namespace
