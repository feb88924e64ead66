#pragma once
// "Share Photo": shares local photos to the chosen web albums, FTP folders and blogs through the task
// hub and follows the upload until every photo is reported.
#include "core/ui/frmPvQjWizard.h"

#include <QList>
#include <cstdint>

struct TPvLkPhotoToUploadRec {
    std::int64_t PhotoId = 0;
    std::uint8_t Kind = 0;
};
using TPvLkPhotoToUploadArray = QList<TPvLkPhotoToUploadRec>;

class TfrmPvJWizardUploadPhoto : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardUploadPhoto(QWidget* parent = nullptr);
    ~TfrmPvJWizardUploadPhoto() override;

    // Shows the wizard modally on the photos; the modal result.
    int Execute(const TPvLkPhotoToUploadArray& Photos);
    // Convenience for the callers: a new wizard over owner, run and freed.
    static int Run(QWidget* owner, const TPvLkPhotoToUploadArray& Photos);

private:
    TPvLkPhotoToUploadArray m_photos;
};
