#pragma once
// "Online Storage Setup": adds, configures and removes FTP accounts (server, login, the default
// storage folder picked from the server's folders, its web address verified) and shows which blog
// accounts keep media themselves. The state and logic live in TdmOnlineStorageWizard.
#include "core/ui/frmPvQjWizard.h"

#include <memory>

class TdmOnlineStorageWizard;

class TfrmPvJWizardOnlineStorage : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardOnlineStorage(QWidget* owner = nullptr);
    ~TfrmPvJWizardOnlineStorage() override;

    // From the start page; true when the wizard ends with OK.
    bool Execute();
    // On the FTP server page for a new account.
    bool AddAccount();
    // On the FTP server page with the stored account.
    bool EditAccount(int accountId);
    // A new account was saved.
    bool IsAccountSelected() const;

    TdmOnlineStorageWizard* Data() const { return m_data.get(); }

private:
    std::unique_ptr<TdmOnlineStorageWizard> m_data;
};
