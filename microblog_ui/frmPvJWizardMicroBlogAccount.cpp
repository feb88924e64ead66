// The microblog account wizard: creation, the start, provider, account and message-source pages, the
// sign-in paths, verification and storing.
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"

#include "microblog_ui/dmMicroBlogAccount.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCloseEvent>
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

void TfrmPvJWizardMicroBlogAccount::buildSignInPages() {}
void TfrmPvJWizardMicroBlogAccount::buildAuthorizePages() {}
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
