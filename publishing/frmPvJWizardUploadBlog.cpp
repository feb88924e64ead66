#include "publishing/frmPvJWizardUploadBlog.h"

TfrmPvJWizardUploadBlog::TfrmPvJWizardUploadBlog(QWidget* parent) : TfrmPvQjWizard(parent) {}
TfrmPvJWizardUploadBlog::~TfrmPvJWizardUploadBlog() = default;
bool TfrmPvJWizardUploadBlog::Execute(TPvJPublishWizardArgs&) { return false; }
