#include "photos/frmPvJWizardImportPhoto.h"

#include <QDialog>

TfrmPvJWizardImportPhoto::TfrmPvJWizardImportPhoto(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
}

TfrmPvJWizardImportPhoto::~TfrmPvJWizardImportPhoto() = default;

int TfrmPvJWizardImportPhoto::Execute()
{
    return QDialog::Rejected;
}
