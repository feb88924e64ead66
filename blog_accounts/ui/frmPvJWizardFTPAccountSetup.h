#pragma once
// "Web Album Account Setup": adds, configures and removes photo-sharing accounts, fetches and
// stores their album lists, backs up photos shared before, and marks which online storage serves
// as web albums. Network work runs through the task hub.
#include "core/ui/frmPvQjWizard.h"

class TfrmPvJWizardFTPAccountSetup : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardFTPAccountSetup(QWidget* owner = nullptr);
    ~TfrmPvJWizardFTPAccountSetup() override;

    // mode 0 a new account, 1 add/configure/remove, 2 configure the account (kind 3; kind 7 is an
    // FTP account and runs the online storage wizard on it), 3 refresh its albums; others the
    // start page. Its modal result.
    int Execute(int mode, int accountId, int kind);
    // The wizard ran for a new account and saved one.
    bool IsNewAccountAdded() const;
};
