#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"

#include "blog_accounts/ui/dmOnlineStorageWizard.h"

TfrmPvJWizardOnlineStorage::TfrmPvJWizardOnlineStorage(QWidget* owner)
    : TfrmPvQjWizard(owner), m_data(std::make_unique<TdmOnlineStorageWizard>())
{
    setWindowTitle(QStringLiteral("Online Storage Setup"));
}

TfrmPvJWizardOnlineStorage::~TfrmPvJWizardOnlineStorage() = default;

bool TfrmPvJWizardOnlineStorage::Execute()
{
    return false;
}

bool TfrmPvJWizardOnlineStorage::AddAccount()
{
    return false;
}

bool TfrmPvJWizardOnlineStorage::EditAccount(int)
{
    return false;
}

bool TfrmPvJWizardOnlineStorage::IsAccountSelected() const
{
    return false;
}
