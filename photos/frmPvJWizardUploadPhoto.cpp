#include "photos/frmPvJWizardUploadPhoto.h"

#include <QDialog>

TfrmPvJWizardUploadPhoto::TfrmPvJWizardUploadPhoto(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
}

TfrmPvJWizardUploadPhoto::~TfrmPvJWizardUploadPhoto() = default;

int TfrmPvJWizardUploadPhoto::Execute(const TPvLkPhotoToUploadArray& Photos)
{
    m_photos = Photos;
    return QDialog::Rejected;
}

int TfrmPvJWizardUploadPhoto::Run(QWidget* owner, const TPvLkPhotoToUploadArray& Photos)
{
    TfrmPvJWizardUploadPhoto wizard(owner);
    return wizard.Execute(Photos);
}
