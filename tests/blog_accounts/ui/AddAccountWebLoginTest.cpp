// Adding an account of a host that authorises in the browser: the OAuth 1.0a peer stands for the
// host and a test "browser" follows its redirect to the blog library's loopback address.
#include "WizardFixture.h"

#include "task_hub/PvJBlogServiceLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <mutex>

using namespace wizardtest;

namespace {

using W = TfrmPvJWizardBlogAccount;

// The blog manager is pointed at the peer through a settings file, and its link opener is
// replaced, so no real browser or host takes part in the authorisation.
class AddAccountWebLogin : public WizardFixture {
protected:
    static void SetUpTestSuite()
    {
        WizardFixture::SetUpTestSuite();
        oauth = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../companion/PvBlogService/oauth_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete oauth;
        oauth = nullptr;
    }
    void SetUp() override
    {
        WizardFixture::SetUp();
        ASSERT_TRUE(oauth && oauth->started());
        const QString base = oauth->baseUrl();
        // One arg() call fills the three %1 places, as Qt replaces each occurrence of the same
        // marker. The prefix 6 has to be the host that the homepage typed in the test resolves to,
        // or the authorisation pages would not come from the peer.
        ASSERT_TRUE(pvtest::writeFile(settingsFolder.file(QStringLiteral("blog.ini")),
                                      QStringLiteral("[BlogHosts]\n6.OAuthRequest=%1/oauth/request_token\n6.OAuthAuthorize=%1/oauth/authorize\n"
                                                     "6.OAuthAccess=%1/oauth/access_token\n6.ConsumerKey=peer-client-key\n"
                                                     "6.ConsumerSecret=peer-client-secret\n")
                                          .arg(base)
                                          .toUtf8()));
        manager = hub->BlogService().EnsureManager();
        ASSERT_TRUE(manager);
        manager->SetSettingsFile(settingsFolder.file(QStringLiteral("blog.ini")));
        // the test "browser": opens the page and follows the host's redirect
        manager->SetLinkOpener([this](const QString& address) {
            {
                // The opener may run on another thread than the test, so pages is touched only
                // under the lock, which is released before the process starts.
                std::lock_guard<std::mutex> g(lock);
                pages.append(address);
            }
            // An empty decision leaves the address as it is, and the peer grants. With "deny" the
            // page gets &decision=deny; the address already has a query, so an ampersand is
            // enough.
            const QString page = decision.isEmpty() ? address : address + QStringLiteral("&decision=") + decision;
            // Started detached so that the opener returns at once and does not wait for the
            // redirect. Errors in the script are swallowed: the test judges the outcome by the
            // wizard's task.
            QProcess::startDetached(pvtest::systemPython(),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import sys, urllib.request\ntry:\n urllib.request.urlopen(sys.argv[1], timeout=30).read()\n"
                                                    "except Exception:\n pass\n"),
                                     page});
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is taken out before the fixture dies. The
        // manager is null when SetUp failed early.
        if (manager)
            manager->SetLinkOpener({});
        manager = nullptr;
        WizardFixture::TearDown();
    }

    static int page(W* w) { return w->GetActivePageIndex(); }

    static inline pvtest::PythonPeer* oauth = nullptr;
    pvtest::TempFolder settingsFolder;
    pv::IntfPtr<IPvLkBlogManager> manager;
    std::mutex lock;
    QStringList pages;
    // Read by the opener without the lock, so set it only between runs.
    QString decision;
};

TEST_F(AddAccountWebLogin, GrantedSignsInWithTheTokenAndDeniedReturnsToTheAuthorisationPage)
{
    struct Case {
        const char* name;
        const char* decision;
        bool granted;
    } cases[] = {{"granted", "", true}, {"denied", "deny", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decision = QString::fromLatin1(c.decision);
        asked.clear();
        run(0, 0, QString(), [&](W* w) {
            w->rbAddCurrentBlog->setChecked(true);
            w->acNext->trigger();
            w->edtBlogUrl->setText(QStringLiteral("http://me.inkwell.blog/"));
            w->acNext->trigger();
            // no credentials for a host that authorises in the browser
            ASSERT_EQ(page(w), int(W::pgAccountDetails));
            EXPECT_TRUE(w->UsesWebLogin);
            // isHidden() tells whether the panel itself was hidden, whereas isVisible() would also
            // depend on its parents.
            EXPECT_TRUE(w->pnlCredentials->isHidden());
            // The name holds a tag and an ampersand, so the label check below fails if escaping is
            // left out and also if it is done twice.
            w->edtAccountName->setText(QStringLiteral("Ink <b>&</b>"));
            w->acNext->trigger();
            ASSERT_EQ(page(w), int(W::pgAuthorization));
            // the name is shown as typed, never read as markup
            EXPECT_TRUE(w->lblAuthorization->text().contains(QStringLiteral("<b>Ink &lt;b&gt;&amp;&lt;/b&gt;</b>")));
            w->acNext->trigger();
            EXPECT_EQ(w->TaskKind, W::tkPrepareLogin);
            ASSERT_TRUE(pvtest::pumpUntil([&] { return page(w) == W::pgBrowserLaunched; })) << askedTexts().join('\n').toStdString();
            EXPECT_FALSE(w->Token.isEmpty());
            {
                std::lock_guard<std::mutex> g(lock);
                // Exactly one page per round; this relies on the list being cleared at the end of
                // the loop.
                ASSERT_EQ(pages.size(), 1);
                EXPECT_TRUE(pages[0].startsWith(oauth->baseUrl() + QStringLiteral("/oauth/authorize?")));
            }
            w->acNext->trigger();
            EXPECT_EQ(w->TaskKind, W::tkLogin);
            if (c.granted) {
                // the token came and the sign-in went on to the blog lists with it
                ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TaskKind == W::tkSignIn; })) << askedTexts().join('\n').toStdString();
                // Nobody typed a user name, so it can only have come with the authorisation; the
                // password stays empty because the token and its secret take its place.
                EXPECT_EQ(w->edtUserName->text(), "peer-writer");
                EXPECT_TRUE(w->edtPassword->text().isEmpty());
                EXPECT_FALSE(w->TokenSecret.isEmpty());
                for (const QString& text : askedTexts()) {
                    EXPECT_FALSE(text.contains(w->Token));
                    EXPECT_FALSE(text.contains(w->TokenSecret));
                }
                // the host itself is not reachable here: the blogs cannot come, nothing is saved
                ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TaskState != W::tsRunning; }));
                EXPECT_FALSE(w->AccountSaved);
            } else {
                ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TaskState == W::tsFailed; }));
                EXPECT_EQ(page(w), int(W::pgAuthorization));
                EXPECT_TRUE(w->acNext->isEnabled()) << "the user may ask again";
            }
        });
        std::lock_guard<std::mutex> g(lock);
        pages.clear();
    }
    // Covers both rounds, which share the database file. Compared as text, so a query without a
    // row does not pass for zero.
    EXPECT_EQ(pvtest::queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT")).value(0), "0");
}

} // namespace
