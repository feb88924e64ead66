// Adding a blog account, the checks before any request: the homepage and the remote publishing
// address as typed, the endpoint page's placeholders, the host part of a homepage, and how the
// automated test is handed the endpoint (its scheme kept, port, https).
#include "WizardFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace wizardtest;

namespace {

class AddAccountDiscovery : public WizardFixture {
protected:
    // Runs the wizard on its add path (page 31) and hands it to body.
    void onAddPath(const Drive& body)
    {
        run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            ASSERT_EQ(w->GetActivePageIndex(), int(TfrmPvJWizardBlogAccount::pgNewAccount));
            body(w);
        });
    }
};

TEST_F(AddAccountDiscovery, HomepageIsTrimmedGivenAScemeOrRefused)
{
    struct Case {
        const char* typed;
        bool accepted;
        const char* kept;
        const char* message;
    } cases[] = {
        {"", false, "", "Please enter your Blog Homepage URL."},
        {"   ", false, "", "Please enter your Blog Homepage URL."},
        {"  blog.example.org/me  ", true, "http://blog.example.org/me", nullptr},
        {"HTTPS://Blog.Example.org/", true, "HTTPS://Blog.Example.org/", nullptr},
        {"http://blog.example.org", true, "http://blog.example.org", nullptr},
        {"ftp://blog.example.org/", false, "ftp://blog.example.org/", "Please enter a valid Blog Homepage URL."},
        {"javascript://alert(1)", false, "javascript://alert(1)", "Please enter a valid Blog Homepage URL."},
        {"http://", false, "http://", "Please enter a valid Blog Homepage URL."},
    };
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            asked.clear();
            w->edtBlogUrl->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(w->CheckBlogHomepage(), c.accepted);
            EXPECT_EQ(w->edtBlogUrl->text(), QString::fromUtf8(c.kept));
            if (c.message) {
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].text, QString::fromUtf8(c.message));
                EXPECT_EQ(asked[0].icon, TPvJMessageIcon::Information);
            } else {
                EXPECT_TRUE(asked.empty());
            }
        }
    });
}

TEST_F(AddAccountDiscovery, EndpointKeepsItsSchemeAndGetsItsPort)
{
    hub->SetCommunityServiceAddress(QStringLiteral("https://Velmoor.example/api"));
    struct Case {
        const char* typed;
        int port;
        bool accepted;
        const char* kept;
        int portAfter;
        const char* message;
    } cases[] = {
        // an https endpoint goes to 443 whatever was typed, and keeps its scheme
        {"https://blog.example.org/xmlrpc.php", 80, true, "https://blog.example.org/xmlrpc.php", 443, nullptr},
        {"HTTPS://blog.example.org/xmlrpc.php", 8080, true, "HTTPS://blog.example.org/xmlrpc.php", 443, nullptr},
        // without scheme: http and 80
        {" blog.example.org/xmlrpc.php ", 8080, true, "http://blog.example.org/xmlrpc.php", 80, nullptr},
        // a port the address names stays
        {"http://127.0.0.1:8042/xmlrpc.php", 80, true, "http://127.0.0.1:8042/xmlrpc.php", 8042, nullptr},
        {"", 80, false, "", 80, "Please enter a valid Remote Publishing URL."},
        {"ftp://blog.example.org/x", 80, false, "ftp://blog.example.org/x", 80, "Please enter a valid Remote Publishing URL."},
        {"https://", 80, false, "https://", 80, "Please enter a valid Remote Publishing URL."},
        {"http://me:secret@blog.example.org/x", 80, false, "http://me:secret@blog.example.org/x", 80,
         "Please enter a valid Remote Publishing URL."},
        {"https://velmoor.example/xmlrpc.php", 80, false, "https://velmoor.example/xmlrpc.php", 443,
         "You are not allowed to add new Velmoor account in the same jotara."},
    };
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            asked.clear();
            w->edtEndPoint->setText(QString::fromUtf8(c.typed));
            w->sePort->setValue(c.port);
            EXPECT_EQ(w->CheckEndPoint(), c.accepted);
            EXPECT_EQ(w->edtEndPoint->text(), QString::fromUtf8(c.kept));
            EXPECT_EQ(w->sePort->value(), c.portAfter);
            if (c.message) {
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].text, QString::fromUtf8(c.message));
            } else {
                EXPECT_TRUE(asked.empty()) << asked[0].text.toStdString();
            }
        }
    });
}

TEST_F(AddAccountDiscovery, EndpointPagePlaceholdersBecomeTheUsersValuesAndAreSelected)
{
    struct Case {
        bool commonServer;
        const char* homepage;
        const char* user;
        const char* endPoint;
        const char* shown;
        const char* selected;
    } cases[] = {
        {true, "http://me.example.org/blog/index.php", "", "http://..domainpath../xmlrpc.php", "http://me.example.org/blog/xmlrpc.php",
         "me.example.org/blog"},
        {true, "https://me.example.org/", "", "http://..domainpath../..domainpath..", "http://me.example.org/..domainpath..",
         "me.example.org"},
        {false, "http://x.example/", "Anna", "http://..username...host.example/..USERNAME../api", "http://Anna.host.example/Anna/api", "Anna"},
        {false, "http://x.example/", "", "http://host.example/..blogname../api", "http://host.example/[Your Blog Name]/api",
         "[Your Blog Name]"},
        {false, "http://my.blog.example/a/b.html", "", "http://..bloghost../xmlrpc.php", "http://my.blog.example/xmlrpc.php",
         "my.blog.example"},
        // placeholders are found only as written
        {false, "http://x.example/", "Anna", "http://..UserName../api", "http://..UserName../api", "http://..UserName../api"},
    };
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.endPoint);
            (c.commonServer ? w->rbCommonServer : w->rbCustomDomain)->setChecked(true);
            w->edtBlogUrl->setText(QString::fromUtf8(c.homepage));
            w->edtUserName->setText(QString::fromUtf8(c.user));
            w->FillEndPoint(QString::fromUtf8(c.endPoint), 80, QString(), false);
            w->ShowEndPointPage();
            EXPECT_EQ(w->GetActivePageIndex(), int(TfrmPvJWizardBlogAccount::pgEndPoint));
            EXPECT_EQ(w->EditMode, TfrmPvJWizardBlogAccount::emEndPoint);
            EXPECT_EQ(w->edtEndPoint->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(w->edtEndPoint->selectedText(), QString::fromUtf8(c.selected));
        }
        // a detected endpoint is kept as found and cannot be edited
        w->FillEndPoint(QStringLiteral("http://found.example/xmlrpc.php"), 8080, QStringLiteral("ignored"), true);
        EXPECT_FALSE(w->edtEndPoint->isEnabled());
        EXPECT_FALSE(w->sePort->isEnabled());
        EXPECT_EQ(w->sePort->value(), 8080);
        EXPECT_EQ(w->lblEndPointHint->text(),
                  "Jotara has successfully detected the Remote Publishing URL information of your blog server.");
        w->FillEndPoint(QString(), 1, QString(), false);
        EXPECT_EQ(w->edtEndPoint->text(), "http://found.example/xmlrpc.php") << "a blank text changes nothing";
        EXPECT_EQ(w->sePort->value(), 8080);
        EXPECT_TRUE(w->edtEndPoint->isEnabled());
        EXPECT_EQ(w->lblEndPointHint->text(), "Remote publishing URL is the URL that allows Jotara to publish and manage your blogs.");
    });
}

TEST_F(AddAccountDiscovery, BlogHostPathOfTheHomepage)
{
    struct Case {
        const char* homepage;
        const char* host;
        const char* withPath;
    } cases[] = {
        {"http://me.example.org/", "me.example.org", "me.example.org"},
        {"http://me.example.org", "me.example.org", "me.example.org"},
        {"https://me.example.org/blog/", "me.example.org", "me.example.org/blog"},
        {"https://me.example.org/blog/index.php", "me.example.org", "me.example.org/blog"},
        {"http://me.example.org/a/b", "me.example.org", "me.example.org/a/b"},
        {" me.example.org:8080/x/ ", "me.example.org:8080", "me.example.org:8080/x"},
    };
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.homepage);
            w->edtBlogUrl->setText(QString::fromUtf8(c.homepage));
            EXPECT_EQ(w->GetBlogHostPath(false), QString::fromUtf8(c.host));
            EXPECT_EQ(w->GetBlogHostPath(true), QString::fromUtf8(c.withPath));
        }
    });
}

TEST_F(AddAccountDiscovery, AutomatedTestGetsTheEndpointWithItsSchemeAndTheHttpsFlagInAnyCase)
{
    struct Case {
        const char* typed;
        const char* sent;
        int port;
        int https;
    } cases[] = {
        {"http://127.0.0.1:9/xmlrpc.php", "http://127.0.0.1:9/xmlrpc.php", 9, 0},
        {"HTTPS://127.0.0.1:9/xmlrpc.php", "HTTPS://127.0.0.1:9/xmlrpc.php", 9, 1},
        {"Https://127.0.0.1/xmlrpc.php", "Https://127.0.0.1/xmlrpc.php", 443, 1},
        {"127.0.0.1:9/api", "http://127.0.0.1:9/api", 9, 0},
    };
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            w->edtEndPoint->setText(QString::fromUtf8(c.typed));
            ASSERT_TRUE(w->CheckEndPoint());
            w->StartAutomatedTest();
            EXPECT_TRUE(w->FromAutomatedTest);
            EXPECT_EQ(w->TaskKind, TfrmPvJWizardBlogAccount::tkAutomatedTest);
            EXPECT_EQ(hub->DiscoveryUrl, QString::fromUtf8(c.sent));
            EXPECT_EQ(hub->DiscoveryValue1, c.port);
            EXPECT_EQ(hub->DiscoveryValue2, c.https);
            // nothing listens there: the test fails and the endpoint page comes back
            ASSERT_TRUE(pvtest::pumpUntil([&] { return w->GetActivePageIndex() == TfrmPvJWizardBlogAccount::pgEndPoint; }));
            EXPECT_EQ(w->TaskState, TfrmPvJWizardBlogAccount::tsFailed);
            EXPECT_TRUE(askedTexts().contains(QStringLiteral("Automated test failed.")));
        }
    });
}

TEST_F(AddAccountDiscovery, ProviderEndpointStillNamingTheBlogPlaceholderCannotPass)
{
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        w->rbSpecifyService->setChecked(true);
        w->rbCustomDomain->setChecked(true);
        w->edtUserName->setText(QStringLiteral("Anna"));
        struct Case {
            const char* endPoint;
            const char* message;
        } cases[] = {
            {"http://blogs.example.org/..blogname../xmlrpc.php", "Please replace your blog name into the remote publishing URL."},
            {"http://..blogname...example.org/xmlrpc.php", "Please replace your blog name into the remote publishing URL."},
            {"http://blogs example.org/xmlrpc.php", "Please enter a valid Remote Publishing URL."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.endPoint);
            asked.clear();
            w->FillEndPoint(QString::fromUtf8(c.endPoint), 80, QString(), false);
            w->ShowEndPointPage();
            w->acNext->trigger();
            EXPECT_EQ(w->GetActivePageIndex(), int(TfrmPvJWizardBlogAccount::pgEndPoint));
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back().text, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(w->TaskState, TfrmPvJWizardBlogAccount::tsIdle) << "nothing was asked of the services";
    });
}

TEST_F(AddAccountDiscovery, AccountDetailsAreCheckedInOrder)
{
    addAccount(601, QStringLiteral("Travel Notes"), 1);
    onAddPath([&](TfrmPvJWizardBlogAccount* w) {
        w->IsNew = true;
        w->HostId = 0;
        struct Case {
            const char* name;
            const char* user;
            bool webLogin;
            bool accepted;
            const char* message;
        } cases[] = {
            {"  ", "me", false, false, "Please enter a valid Blog Account Name."},
            {"travel notes", "me", false, false, "This Blog Account Name has already existed. Please enter a different name."},
            {"My Blog", " ", false, false, "Please enter a valid Username."},
            {"My Blog", "", true, true, nullptr},
            {" My Blog ", " me ", false, true, nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            asked.clear();
            w->UsesWebLogin = c.webLogin;
            w->edtAccountName->setText(QString::fromUtf8(c.name));
            w->edtUserName->setText(QString::fromUtf8(c.user));
            EXPECT_EQ(w->CheckAccountDetails(), c.accepted);
            if (c.message) {
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].text, QString::fromUtf8(c.message));
            } else {
                EXPECT_TRUE(asked.empty());
            }
        }
        EXPECT_EQ(w->edtAccountName->text(), "My Blog");
        EXPECT_EQ(w->edtUserName->text(), "me");

        // page 3 without web login shows the credentials and the defaults box; with it, neither
        w->UsesWebLogin = false;
        w->ShowAccountDetails(true);
        EXPECT_FALSE(w->pnlCredentials->isHidden());
        EXPECT_FALSE(w->chkSaveDefault->isHidden());
        EXPECT_TRUE(w->btnVerify->isHidden());
        w->UsesWebLogin = true;
        w->ShowAccountDetails(false);
        EXPECT_TRUE(w->pnlCredentials->isHidden());
        EXPECT_TRUE(w->chkSaveDefault->isHidden());
        EXPECT_EQ(w->GetActivePageIndex(), int(TfrmPvJWizardBlogAccount::pgAccountDetails));
    });
}

} // namespace
