#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"

#include "core/ui/PvJLibDlg.h"

TfrmPvJWizardFTPAccountSetup::TfrmPvJWizardFTPAccountSetup(QWidget* owner) : TfrmPvQjWizard(owner)
{
    setWindowTitle(QStringLiteral("Web Album Account Setup"));
}

TfrmPvJWizardFTPAccountSetup::~TfrmPvJWizardFTPAccountSetup() = default;

int TfrmPvJWizardFTPAccountSetup::Execute(int, int, int)
{
    return kMrCancel;
}

bool TfrmPvJWizardFTPAccountSetup::IsNewAccountAdded() const
{
    return false;
}
