#include "photos/frmPvJPhotoEditor.h"

TfrmPvJPhotoEditor::TfrmPvJPhotoEditor(QWidget* parent)
    : TfrmTask(parent)
{
}

TfrmPvJPhotoEditor::~TfrmPvJPhotoEditor() = default;

void TfrmPvJPhotoEditor::Open(std::int64_t PhotoId)
{
    m_photoId = PhotoId;
}

bool TfrmPvJPhotoEditor::QueryClose()
{
    return true;
}
