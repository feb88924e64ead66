#include "photos/frmPvJWizardAddPhoto.h"

TfrmPvJWizardAddPhoto::TfrmPvJWizardAddPhoto(QWidget* parent, int mode) : TfrmPvQjWizard(parent), m_mode(mode) {}

TfrmPvJWizardAddPhoto::~TfrmPvJWizardAddPhoto() = default;

// --- filled by the add-photo work
bool TfrmPvJWizardAddPhoto::Execute(int, int& albumId, std::int64_t& lastPhotoId, QWidget*)
{
    albumId = 0;
    lastPhotoId = 0;
    return false;
}

bool TfrmPvJWizardAddPhoto::ExecuteForTag(QString& tagName, QWidget*)
{
    tagName.clear();
    return false;
}
