#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"

#include "core/ui/PvJLibDlg.h"

TfrmPvJWizardAssignOnlineStorage::TfrmPvJWizardAssignOnlineStorage(QWidget* owner) : TfrmPvQjWizard(owner)
{
    setWindowTitle(QStringLiteral("Assign Online Storage"));
}

TfrmPvJWizardAssignOnlineStorage::~TfrmPvJWizardAssignOnlineStorage() = default;

int TfrmPvJWizardAssignOnlineStorage::Execute(const TPvLkAssignBlogListInfo&, std::uint8_t, TPvLkSelectedAlbumRec&)
{
    return kMrCancel;
}
