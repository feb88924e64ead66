#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"

#include <QCloseEvent>

TfrmPvJWizardBlogAccount::TfrmPvJWizardBlogAccount(QWidget* parent) : TfrmPvQjWizard(parent) {}

TfrmPvJWizardBlogAccount::~TfrmPvJWizardBlogAccount() = default;

int TfrmPvJWizardBlogAccount::Execute(int, int, const QString&)
{
    return 0;
}

TfrmPvJWizardBlogAccount* TfrmPvJWizardBlogAccount::Running()
{
    return nullptr;
}

void TfrmPvJWizardBlogAccount::closeEvent(QCloseEvent* event)
{
    TfrmPvQjWizard::closeEvent(event);
}

void TfrmPvJWizardBlogAccount::ApplyTheme(const TPvQjThemeInfoRec& theme)
{
    TfrmPvQjWizard::ApplyTheme(theme);
}
