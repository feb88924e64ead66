#pragma once
// "Location Setup": adds, renames, removes and switches on or off the photo locations; the list
// changes at once.
#include "core/ui/frmPvQjWizard.h"

class TfrmPvJDlgAddLocation : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJDlgAddLocation(QWidget* parent = nullptr);
    ~TfrmPvJDlgAddLocation() override;

    // Shows the dialog modally over owner.
    static void Execute(QWidget* owner);
};
