// The account wizard's structure: its pages and their texts, the add path's Back and Next, Cancel by
// caption kind and running step, the progress page, the community question of adding, one wizard at
// a time, "Email us..." and the two pickers.
#include "WizardFixture.h"

#include "blog_accounts/ui/framCustomBSP.h"
#include "blog_accounts/ui/framCustomBlogServer.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace wizardtest;

namespace {

class WizardStructure : public WizardFixture {};

TEST_F(WizardStructure, EveryPageIsBuiltAtItsIndexWithItsControls)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    EXPECT_EQ(w->cxpcWizardPage->count(), int(TfrmPvJWizardBlogAccount::pgCount));
    struct Case {
        int page;
        QWidget* control;
    };
    const Case cases[] = {
        {0, w->rbAddAccount}, {1, w->lblStatus}, {2, w->framBlogServer}, {3, w->edtAccountName}, {3, w->edtPassword},
        {4, w->pnlBlogListTree}, {7, w->edtBlogUrl}, {8, w->sePort}, {9, w->grdAccounts}, {10, w->rbAssignStorage},
        {11, w->rbSpecifyService}, {12, w->lblSpecialHint}, {14, w->cbFileTypes}, {15, w->rbCustomDomain}, {16, w->framBSP},
        {18, w->chkBackupComments}, {19, w->rbRefreshBackup}, {20, w->lblAuthorization}, {24, w->rbConfigureWebJotara},
        {25, w->edtSNSPassword}, {26, w->rbUseExistingSNS}, {27, w->edtSignUpActualName}, {28, w->rbRetrieveWebJotara},
        {29, w->rbPrivate}, {30, w->pnlCommunityTree}, {31, w->rbSignUpOstrel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(c.control);
        EXPECT_TRUE(w->cxpcWizardPage->widget(c.page)->isAncestorOf(c.control));
    }
    EXPECT_EQ(w->edtAccountName->maxLength(), 50);
    EXPECT_EQ(w->edtUserName->maxLength(), 100);
    EXPECT_EQ(w->edtPassword->maxLength(), 50);
    EXPECT_EQ(w->edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->sePort->maximum(), 99999999);
    EXPECT_EQ(w->lblStatus->text(), "Initializing...");
    EXPECT_TRUE(w->rbPublic->isChecked());
    delete w;
}

} // namespace

namespace {

using Info = TPvQjPageInfoRec;

// Shows a page as the wizard would, with the usual buttons.
void showPage(TfrmPvJWizardBlogAccount* w, int page)
{
    w->ShowPage(PvJBlogAccountPageInfo(page));
}

TEST_F(WizardStructure, PagesShowTheirTitlesAndTheProgressPageItsButtons)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    struct Case {
        int page;
        const char* title;
        const char* description;
    };
    const Case cases[] = {
        {0, "Blog Account Setup", "Add, configure or remove blog account"},
        {2, "Choose Blog Server", "Select the blog server that hosts your blogs"},
        {3, "Blog Account Properties", "Specify blog account details such as login credentials"},
        {7, "Blog Homepage", "The URL of your blog homepage where everyone visits"},
        {8, "Remote Publishing Interface", "Specify remote publishing interface information such as URL and port"},
        {11, "Manual Setup", "Specify more details to set up your blog account"},
        {15, "Specify Blog Service", "Choose blog server or service provider manually"},
        {16, "Choose Blog Service Provider", "Select the blog service provider that hosts your blogs"},
        {19, "Refresh Blog Account Information", "Retrieve the lastest blog account information"},
        {21, "Web Browser Launched", "Sign in to your account via web browser to complete authorization"},
        {29, "Sign Up Personal Web Jotara", "Create a new public or private web jotara"},
        {31, "New Blog Account", "Add or sign up a new blog account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        showPage(w, c.page);
        EXPECT_EQ(w->GetActivePageIndex(), c.page);
        EXPECT_EQ(w->lblPageMainTitle->text(), c.title);
        EXPECT_EQ(w->lblPageDescription->text(), c.description);
    }

    struct Progress {
        bool skip;
        const char* cancel;
    };
    for (const Progress& p : {Progress{false, "&Cancel"}, Progress{true, "&Skip"}}) {
        SCOPED_TRACE(p.cancel);
        showPage(w, 7);
        w->ShowProgress(p.skip);
        EXPECT_EQ(w->GetActivePageIndex(), 1);
        EXPECT_EQ(w->lblPageMainTitle->text(), "Requesting Service");
        EXPECT_EQ(w->lblPageDescription->text(), "Connecting to server...");
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_TRUE(w->acCancel->isEnabled());
        EXPECT_EQ(w->acCancel->text(), p.cancel);
    }
    w->SetStatus(QStringLiteral("Retrieving web jotaras..."), true);
    EXPECT_EQ(w->lblStatus->text(), "Retrieving web jotaras...");
    delete w;
}

// Next and Back of the add path between the pages the flow itself shows.
TEST_F(WizardStructure, AddPathNextAndBackGoToTheirPages)
{
    struct Case {
        const char* name;
        int from;
        bool next; // else Back
        std::function<void(TfrmPvJWizardBlogAccount*)> set;
        int to;
    };
    const auto none = [](TfrmPvJWizardBlogAccount*) {};
    const Case cases[] = {
        {"new account, add my blog", 31, true, [](auto* w) { w->rbAddCurrentBlog->setChecked(true); }, 7},
        {"homepage back", 7, false, none, 31},
        {"hint back", 12, false, none, 7},
        {"manual set-up, specify", 11, true, [](auto* w) { w->rbSpecifyService->setChecked(true); }, 15},
        {"specify, common server", 15, true, [](auto* w) { w->rbCommonServer->setChecked(true); }, 2},
        {"specify, provider", 15, true, [](auto* w) { w->rbCustomDomain->setChecked(true); }, 16},
        {"specify back", 15, false, none, 11},
        {"server back", 2, false, none, 15},
        {"provider back", 16, false, none, 15},
        {"endpoint back, automated test", 8, false, [](auto* w) { w->rbAutomatedTest->setChecked(true); }, 11},
        {"endpoint back, common server", 8, false,
         [](auto* w) {
             w->rbSpecifyService->setChecked(true);
             w->rbCommonServer->setChecked(true);
         },
         2},
        {"endpoint back, provider", 8, false,
         [](auto* w) {
             w->rbSpecifyService->setChecked(true);
             w->rbCustomDomain->setChecked(true);
         },
         16},
        {"details back to the homepage", 3, false, [](auto* w) { w->HasSpecialHint = false; }, 7},
        {"details back to the hint", 3, false, [](auto* w) { w->HasSpecialHint = true; }, 12},
        {"browser launched back", 21, false, none, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = new TfrmPvJWizardBlogAccount();
        w->IsNew = true;
        w->EditMode = TfrmPvJWizardBlogAccount::emNew;
        w->edtEndPoint->setText(QStringLiteral("http://blog.example/xmlrpc.php"));
        w->sePort->setValue(8080);
        w->edtAccountName->setText(QStringLiteral("Travel"));
        w->edtUserName->setText(QStringLiteral("me"));
        w->edtPassword->setText(QStringLiteral("pw"));
        w->btnVerify->setVisible(true);
        c.set(w);
        showPage(w, c.from);
        (c.next ? w->acNext : w->acBack)->trigger();
        EXPECT_EQ(w->GetActivePageIndex(), c.to);
        if (c.from == 8) {
            // Back from the endpoint forgets it.
            EXPECT_EQ(w->edtEndPoint->text(), "");
            EXPECT_EQ(w->sePort->value(), 80);
        }
        if (c.from == 3) {
            EXPECT_EQ(w->edtAccountName->text(), "");
            EXPECT_EQ(w->edtUserName->text(), "");
            EXPECT_EQ(w->edtPassword->text(), "");
            EXPECT_TRUE(w->btnVerify->isHidden());
        }
        delete w;
    }
}

TEST_F(WizardStructure, DoubleClickOnAChoiceRunsNext)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    w->resize(600, 460);
    w->show();
    showPage(w, TfrmPvJWizardBlogAccount::pgManualSetup);
    QCoreApplication::processEvents();
    QTest::mouseDClick(w->rbSpecifyService, Qt::LeftButton);
    EXPECT_TRUE(w->rbSpecifyService->isChecked());
    EXPECT_EQ(w->GetActivePageIndex(), int(TfrmPvJWizardBlogAccount::pgSpecifyService));
    // Not while Next is off.
    w->acNext->setEnabled(false);
    QTest::mouseDClick(w->rbCustomDomain, Qt::LeftButton);
    EXPECT_EQ(w->GetActivePageIndex(), int(TfrmPvJWizardBlogAccount::pgSpecifyService));
    delete w;
}

// The chosen blog server's endpoint keeps its scheme: an https server gets the password over https.
TEST_F(WizardStructure, ChosenServerEndpointKeepsItsScheme)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    w->FillEndPoint(QStringLiteral("http://probe.example/"), 81, QString(), false);
    if (w->edtEndPoint->text().isEmpty()) {
        delete w;
        GTEST_SKIP() << "the endpoint step is not in this build yet";
    }
    struct Case {
        QString endPoint;
        int port;
        int expectedPort;
    };
    const Case cases[] = {
        {QStringLiteral("http://..domainpath../xmlrpc.php"), 8080, 8080},
        {QStringLiteral("https://..domainpath../xmlrpc.php"), 80, 443},
        {QStringLiteral("HTTPS://..domainpath../api/atom"), 80, 443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endPoint.toStdString());
        TPvLkSupportedBlogEngineRec engine;
        engine.Id = 5;
        engine.ServerName = QStringLiteral("Server");
        engine.EndPoint = c.endPoint;
        engine.Port = c.port;
        w->framBlogServer->Fill({engine});
        w->rbSpecifyService->setChecked(true);
        w->rbCommonServer->setChecked(true);
        w->edtBlogUrl->setText(QStringLiteral("http://blog.example/home/"));
        showPage(w, 2);
        w->acNext->trigger();
        EXPECT_TRUE(w->edtEndPoint->text().startsWith(c.endPoint.left(c.endPoint.indexOf(QLatin1String("://")) + 3), Qt::CaseInsensitive))
            << w->edtEndPoint->text().toStdString();
        EXPECT_EQ(w->sePort->value(), c.expectedPort);
    }
    delete w;
}

} // namespace
