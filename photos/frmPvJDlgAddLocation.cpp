#include "photos/frmPvJDlgAddLocation.h"

TfrmPvJDlgAddLocation::TfrmPvJDlgAddLocation(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
}

TfrmPvJDlgAddLocation::~TfrmPvJDlgAddLocation() = default;

void TfrmPvJDlgAddLocation::Execute(QWidget* owner)
{
    Q_UNUSED(owner);
}
