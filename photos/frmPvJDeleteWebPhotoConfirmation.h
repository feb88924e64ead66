#pragma once
// The Yes/No question of deleting the web copies of photos.
#include "photos/frmPvJDlgDeletePhotoConfirmation.h"

class TfrmPvJDeleteWebPhotoConfirmation : public TfrmPvJPhotoDeleteQuestion {
    Q_OBJECT
public:
    explicit TfrmPvJDeleteWebPhotoConfirmation(QWidget* parent = nullptr);
    // The text as a caption: a single "&" marks the next letter and is not shown, "&&" shows one.
    // Returns 6 (Yes) or 7 (No).
    int Execute(const QString& text);
    // "Delete photo thumbnail only" is chosen.
    bool ThumbnailOnly() const;
};
