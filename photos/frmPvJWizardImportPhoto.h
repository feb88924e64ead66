#pragma once
// "Backup Photo": copies the photos of chosen web albums into the local photo store through the
// task hub, thumbnails only or with the full pictures.
#include "core/ui/frmPvQjWizard.h"

class TfrmPvJWizardImportPhoto : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardImportPhoto(QWidget* parent = nullptr);
    ~TfrmPvJWizardImportPhoto() override;

    // Shows the wizard modally; on OK the photo tags are rebuilt. The modal result.
    int Execute();
};
