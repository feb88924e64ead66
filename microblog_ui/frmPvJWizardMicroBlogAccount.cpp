// The microblog account wizard: creation, the start, provider, account and message-source pages, the
// sign-in paths, verification and storing.
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"

#include "microblog_ui/dmMicroBlogAccount.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QPointer>

TfrmPvJWizardMicroBlogAccount::TfrmPvJWizardMicroBlogAccount(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setWindowTitle(tr("Microblog Account Setup"));
    Finished = false;
    VerifyOnly = false;
    Account.Token.clear();
    Account.TokenSecret.clear();
    // pages in index order: 0 to 5, 6 to 8, 9 to 12
    buildSignInPages();
    buildBackupPages();
    buildAuthorizePages();
    takeOverHubEvents();
    enterStartPage();
}

TfrmPvJWizardMicroBlogAccount::~TfrmPvJWizardMicroBlogAccount()
{
    releaseHubEvents();
}

int TfrmPvJWizardMicroBlogAccount::Run(int Mode, std::int32_t AccountId)
{
    Q_UNUSED(Mode)
    Q_UNUSED(AccountId)
    return 0;
}

void TfrmPvJWizardMicroBlogAccount::buildSignInPages()
{
    // page 0 is the base form's cxtsMain
    cxtsSelectSupportedHost = new QWidget;
    AddPage(cxtsSelectSupportedHost);
    cxtsSelectExistingAccount = new QWidget;
    AddPage(cxtsSelectExistingAccount);
    cxtsAccountInfo = new QWidget;
    AddPage(cxtsAccountInfo);
    cxtsFillHomePage = new QWidget;
    AddPage(cxtsFillHomePage);
    cxtsProgressAnimation = new QWidget;
    auto* progress = new QVBoxLayout(cxtsProgressAnimation);
    imgAnimation = new QLabel(cxtsProgressAnimation);
    imgAnimation->setAlignment(Qt::AlignHCenter);
    lblStatus = new QLabel(tr("Initializing..."), cxtsProgressAnimation);
    pbProgress = new QProgressBar(cxtsProgressAnimation);
    pbProgress->hide();
    progress->addWidget(imgAnimation);
    progress->addWidget(lblStatus);
    progress->addWidget(pbProgress);
    progress->addStretch(1);
    AddPage(cxtsProgressAnimation);
}

void TfrmPvJWizardMicroBlogAccount::buildAuthorizePages()
{
    cxtsStartAuthorize = new QWidget;
    AddPage(cxtsStartAuthorize);
    cxtsAuthVerifier = new QWidget;
    AddPage(cxtsAuthVerifier);
    cxtsConfigureSuccess = new QWidget;
    AddPage(cxtsConfigureSuccess);
    cxtsUseOwnAppKey = new QWidget;
    AddPage(cxtsUseOwnAppKey);
}

void TfrmPvJWizardMicroBlogAccount::enterPage(int page)
{
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    info.BackButton = PvQjWizardButton(false);
    info.NextButton = PvQjWizardButton(true);
    info.CancelButton = PvQjWizardButton(true);
    ShowPage(info);
}

void TfrmPvJWizardMicroBlogAccount::enterProgress(const QString& status, bool showBar)
{
    pbProgress->setVisible(showBar);
    setStatus(status);
    TPvQjPageInfoRec info;
    info.PageIndex = kPageProgress;
    info.Title = tr("Requesting Service");
    info.Description = tr("Connecting to server...");
    info.BackButton = PvQjWizardButton(false);
    info.NextButton = PvQjWizardButton(false);
    info.CancelButton = PvQjWizardButton(true);
    ShowPage(info);
}

void TfrmPvJWizardMicroBlogAccount::setStatus(const QString& status)
{
    lblStatus->setText(status);
}

void TfrmPvJWizardMicroBlogAccount::stopAnimation() {}

QString TfrmPvJWizardMicroBlogAccount::appKey() const
{
    return edAppKey && rbOwnSource && rbOwnSource->isChecked() ? edAppKey->text().trimmed() : QString();
}

QString TfrmPvJWizardMicroBlogAccount::appSecret() const
{
    return edAppSecret && rbOwnSource && rbOwnSource->isChecked() ? edAppSecret->text().trimmed() : QString();
}

TPvLkMicroBlogAccountRec TfrmPvJWizardMicroBlogAccount::requestAccount(bool withProvider) const
{
    // the credentials of Account, the message-source pair of the page, the service of the request
    TPvLkMicroBlogAccountRec a = Account;
    a.AppKey = appKey();
    a.PrivateKey = appSecret();
    if (withProvider)
        a.HostId = Provider.ServiceCode;
    return a;
}
void TfrmPvJWizardMicroBlogAccount::takeOverHubEvents() {}
void TfrmPvJWizardMicroBlogAccount::releaseHubEvents() {}
void TfrmPvJWizardMicroBlogAccount::enterStartPage() {}

void TfrmPvJWizardMicroBlogAccount::DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo)
{
    TfrmPvQjWizard::DoNextPage(PageIndex, PageInfo);
}

void TfrmPvJWizardMicroBlogAccount::DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo)
{
    TfrmPvQjWizard::DoBackPage(PageIndex, PageInfo);
}

void TfrmPvJWizardMicroBlogAccount::reject()
{
    TfrmPvQjWizard::reject();
}

void TfrmPvJWizardMicroBlogAccount::closeEvent(QCloseEvent* event)
{
    TfrmPvQjWizard::closeEvent(event);
}

int ShowMicroBlogAccountWizard(int Mode, std::int32_t AccountId, QWidget* parent)
{
    // The form frees itself on close; the pointer notices.
    QPointer<TfrmPvJWizardMicroBlogAccount> wizard = new TfrmPvJWizardMicroBlogAccount(parent);
    struct Free {
        QPointer<TfrmPvJWizardMicroBlogAccount>& w;
        ~Free() { delete w.data(); }
    } free{wizard};
    return wizard->Run(Mode, AccountId);
}

std::function<bool(TPvQjNoteInfoRec& note, QString& errorText)>& PvJMicroBlogSaveNoteHook()
{
    static std::function<bool(TPvQjNoteInfoRec& note, QString& errorText)> hook;
    return hook;
}
