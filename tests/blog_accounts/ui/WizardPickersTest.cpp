// The blog server and provider pickers (rows, the chosen entry, links that open only web addresses,
// double-click runs Next) and "Email us..." (the support mailbox, an encoded mail without secrets).
#include "WizardFixture.h"

#include "blog_accounts/ui/framCustomBSP.h"
#include "blog_accounts/ui/framCustomBlogServer.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include <QLabel>
#include "platform/data/DataCursor.h"
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace wizardtest;

namespace {

class WizardPickers : public WizardFixture {};

TPvLkSupportedBlogEngineRec engine(int id, const QString& name, const QString& homepage)
{
    TPvLkSupportedBlogEngineRec e;
    e.Id = id;
    e.ServerName = name;
    e.Homepage = homepage;
    e.EndPoint = QStringLiteral("http://..domainpath../xmlrpc.php");
    return e;
}

TPvLkCustomBSPRec provider(int id, const QString& name, const QString& signUp)
{
    TPvLkCustomBSPRec p;
    p.Id = id;
    p.HostId = 100 + id;
    p.Name = name;
    p.SignUpUrl = signUp;
    return p;
}

void clickCell(QTableView* grid, int row, int column)
{
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, r.center());
}

TEST_F(WizardPickers, PickersListTheirEntriesAndHandBackTheChosenOne)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    w->resize(600, 460);
    w->show();
    // Filled from the blog service's lists when the wizard is made.
    EXPECT_EQ(w->framBlogServer->RowCount(), int(hub->GetSupportedBlogEngines().size()));
    EXPECT_EQ(w->framBSP->RowCount(), int(hub->GetCustomProviders().size()));

    w->framBlogServer->Fill({engine(3, QStringLiteral("Alpha"), QStringLiteral("https://alpha.example/")),
                             engine(9, QStringLiteral("Beta"), QStringLiteral("javascript:alert(1)"))});
    ASSERT_EQ(w->framBlogServer->RowCount(), 2);
    EXPECT_EQ(w->framBlogServer->grid->model()->index(0, 0).data().toString(), "Alpha");
    EXPECT_EQ(w->framBlogServer->grid->model()->headerData(0, Qt::Horizontal).toString(), "Server");
    TPvLkSupportedBlogEngineRec chosen;
    w->framBlogServer->GetSelectedEngine(chosen);
    EXPECT_EQ(chosen.Id, 3);
    ASSERT_TRUE(w->framBlogServer->SetCurrentRow(1));
    w->framBlogServer->GetSelectedEngine(chosen);
    EXPECT_EQ(chosen.ServerName, "Beta");

    w->framBSP->Fill({provider(4, QStringLiteral("Hosted"), QStringLiteral("http://hosted.example/join"))});
    EXPECT_EQ(w->framBSP->grid->model()->index(0, 1).data().toString(), "Sign Up");
    TPvLkCustomBSPRec p;
    w->framBSP->GetSelectedProvider(p);
    EXPECT_EQ(p.HostId, 104);
    QString signUp;
    w->framBSP->GetSignUpAddress(signUp);
    EXPECT_EQ(signUp, "http://hosted.example/join");

    // An empty list leaves the output as it was.
    w->framBSP->Fill({});
    TPvLkCustomBSPRec kept = provider(7, QStringLiteral("Kept"), QString());
    w->framBSP->GetSelectedProvider(kept);
    EXPECT_EQ(kept.Id, 7);

    // Links open on a press, web addresses only; the name column opens nothing.
    w->ShowPage(PvJBlogAccountPageInfo(TfrmPvJWizardBlogAccount::pgBlogServer));
    QCoreApplication::processEvents();
    clickCell(w->framBlogServer->grid, 0, 1);
    clickCell(w->framBlogServer->grid, 1, 1);
    clickCell(w->framBlogServer->grid, 0, 0);
    EXPECT_EQ(opened, QStringList{"https://alpha.example/"});
    delete w;
}

TEST_F(WizardPickers, DoubleClickOnAPickerRunsNext)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    w->resize(600, 460);
    w->show();
    w->framBSP->Fill({provider(4, QStringLiteral("Hosted"), QStringLiteral("http://hosted.example/join"))});
    w->rbSpecifyService->setChecked(true);
    w->rbCustomDomain->setChecked(true);
    w->ShowPage(PvJBlogAccountPageInfo(TfrmPvJWizardBlogAccount::pgProvider));
    QCoreApplication::processEvents();
    const QRect r = w->framBSP->grid->visualRect(w->framBSP->grid->model()->index(0, 0));
    // A double-click begins with a click.
    QTest::mouseClick(w->framBSP->grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(w->framBSP->grid->viewport(), Qt::LeftButton, {}, r.center());
    // Next on the provider page took the provider's host.
    EXPECT_EQ(w->HostId, 104);
    delete w;
}

// The account grid shows the accounts; a press on a homepage opens it when it is a web address.
TEST_F(WizardPickers, AccountGridOpensWebHomepagesOnly)
{
    addAccount(601, QStringLiteral("Travel"), 1);
    auto* w = new TfrmPvJWizardBlogAccount();
    w->resize(600, 460);
    w->show();
    w->ShowPage(PvJBlogAccountPageInfo(TfrmPvJWizardBlogAccount::pgAccounts));
    QCoreApplication::processEvents();
    QAbstractItemModel* model = w->grdAccounts->model();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Permalink");
    EXPECT_TRUE(w->grdAccounts->isColumnHidden(3));
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 1).data().toString() == QLatin1String("Travel"))
            row = r;
    ASSERT_GE(row, 0);
    for (const QString& link : {QStringLiteral("javascript:alert(1)"), QStringLiteral("https://travel.example/")}) {
        pv::DataCursor& cursor = w->AccountController->ViewCursor();
        ASSERT_TRUE(cursor.setPosition(row));
        cursor.edit();
        cursor.setValue(QStringLiteral("Permalink"), link);
        cursor.post();
        clickCell(w->grdAccounts, row, 2);
    }
    EXPECT_EQ(opened, QStringList{"https://travel.example/"});
    delete w;
}

TEST_F(WizardPickers, EmailUsWritesAnEncodedMailWithoutSecrets)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    w->edtBlogUrl->setText(QStringLiteral("http://bob:hunter2@blog.example/Ä & co/"));
    w->edtUserName->setText(QStringLiteral("bob"));
    w->edtPassword->setText(QStringLiteral("hunter2"));
    TPvLkBlogApiRec a;
    a.ApiName = QStringLiteral("MetaWeblog");
    a.ApiUrl = QStringLiteral("https://bob:hunter2@blog.example:8443/xmlrpc.php?token=s3cr3t#x");
    TPvLkBlogApiRec b;
    b.ApiName = QStringLiteral("Atom & more");
    b.ApiUrl = QStringLiteral("http://blog.example/atom");
    w->RSDReply.Apis = {a, b};
    w->EmailUs();
    ASSERT_EQ(opened.size(), 1);
    const QString mail = opened.first();
    EXPECT_TRUE(mail.startsWith("mailto:support@larkspan.example?subject=New%20Blog%20Server%20Support%20Needed&Body=")) << mail.toStdString();
    for (const char* secret : {"hunter2", "s3cr3t", "bob"})
        EXPECT_FALSE(mail.contains(QLatin1String(secret))) << secret;
    // Nothing but unreserved characters and escapes in the body (RFC 6068).
    const QString body = mail.mid(mail.indexOf(QLatin1String("&Body=")) + 6);
    EXPECT_FALSE(body.contains(QLatin1Char('&')));
    EXPECT_FALSE(body.contains(QLatin1Char(' ')));
    EXPECT_EQ(QUrl::fromPercentEncoding(body.toLatin1()),
              "My blog server has the following details:\n"
              "My Blog Homepage: http://blog.example/Ä & co/\n\n"
              "API Name: MetaWeblog\nAPI Link: https://blog.example:8443/xmlrpc.php\n\n"
              "API Name: Atom & more\nAPI Link: http://blog.example/atom\n\n");

    // Without a support mailbox nothing is opened.
    opened.clear();
    setService(QStringLiteral("SupportMailAddress"), QString());
    w->EmailUs();
    EXPECT_TRUE(opened.isEmpty());
    delete w;
}

TEST_F(WizardPickers, SupportedServicesLinkOpensTheMakersPage)
{
    auto* w = new TfrmPvJWizardBlogAccount();
    w->resize(600, 460);
    w->show();
    w->ShowPage(PvJBlogAccountPageInfo(TfrmPvJWizardBlogAccount::pgHomepage));
    QCoreApplication::processEvents();
    auto* link = w->findChild<QLabel*>(QStringLiteral("lblSupportedServices"));
    ASSERT_TRUE(link);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"https://www.larkspan.example/pv_go.php?t=bsp"});
    delete w;
}

} // namespace
