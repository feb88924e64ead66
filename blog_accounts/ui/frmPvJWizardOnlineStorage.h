#pragma once
// "Online Storage Setup": adds, configures and removes FTP accounts (server, login, the default
// storage folder picked from the server's folders, its web address verified) and shows which blog
// accounts keep media themselves. The state and logic live in TdmOnlineStorageWizard.
//
// Spread over two files: frmPvJWizardOnlineStorage.cpp (flow: Next, Back, Cancel, results) and
// frmPvJWizardOnlineStoragePages.cpp (the pages' controls).
#include "core/ui/frmPvQjWizard.h"
#include "platform/Interfaces.h"

#include <cstdint>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTreeView;
class QToolButton;
class TdmOnlineStorageWizard;
struct IPvJQeTaskError;
class TframSelectBlogListTree;
namespace pv {
class DataTableModel;
class DataTreeModel;
} // namespace pv

class TfrmPvJWizardOnlineStorage : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum Page {
        pgMain = 0,
        pgProgress = 1,
        pgFTPSetupType = 2,
        pgFTPServerInfo = 3,
        pgFTPAccountInfo = 4,
        pgFTPAccounts = 5,
        pgFTPBrowseDir = 6,
        pgFTPAdvancedInfo = 7,
        pgFTPResult = 8,
        pgBlogServerList = 9,
        pgCount = 10
    };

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

    // Flow (the buttons' actions).
    void NextPage();
    void PreviousPage();
    void CancelStep();
    // Shows a page with its buttons and focus (or the given control); page 5 in remove or
    // configure mode.
    void ShowWizardPage(int page, bool removeMode = false, QWidget* focus = nullptr);
    bool IsRemoveMode() const { return m_removeMode; }
    void SetStatus(const QString& text);
    // Page 6's moves.
    void EnterFocusedFolder(); // a double click on a node
    void GoUpFolder();
    void VerifyWebURL();        // "&Verify Web URL"
    void RemoveFocusedAccount(); // a row's delete button (asks first)
    void SetupBlogAccount();     // page 9's "Setup"
    void ShowAllBlogAccounts(bool all);

    // --- pages' controls ---
    // 0
    QRadioButton* rbFileServerStorage = nullptr;
    QRadioButton* rbBlogServerStorage = nullptr;
    // 1
    QLabel* imgProgress = nullptr;
    QMovie* aniProgress = nullptr;
    QLabel* lblStatus = nullptr;
    // 2
    QRadioButton* rbAddFTPAccount = nullptr;
    QRadioButton* rbConfigureFTPAccount = nullptr;
    QRadioButton* rbRemoveFTPAccount = nullptr;
    QLabel* lblConfigureFTPAccountDesc = nullptr;
    QLabel* lblRemoveFTPAccountDesc = nullptr;
    // 3
    QLineEdit* edtHostName = nullptr;
    QSpinBox* sePort = nullptr;
    QCheckBox* chkPassive = nullptr;
    // 4
    QLineEdit* edtAccountName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QToolButton* btnProxy = nullptr;
    // 5
    QTableView* grdFTPAccounts = nullptr;
    pv::DataTableModel* mdlFTPAccounts = nullptr;
    // 6
    QLineEdit* edtCurrentFolder = nullptr;
    QTreeView* tlFolders = nullptr;
    QPushButton* btnGoUp = nullptr;
    pv::DataTreeModel* mdlFolders = nullptr;
    // 7
    QLineEdit* edtFTPPath = nullptr;
    QLineEdit* edtWebURL = nullptr;
    QPushButton* btnVerifyWebURL = nullptr;
    // 8
    QTreeView* tlResultFolders = nullptr;
    // 9
    TframSelectBlogListTree* framBlogTree = nullptr;
    QCheckBox* chkShowAllBlogs = nullptr;
    QWidget* pnlNoBlogAccount = nullptr;
    QPushButton* btnSetup = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void ApplyTheme(const TPvQjThemeInfoRec& theme) override;

private:
    void buildPages(); // frmPvJWizardOnlineStoragePages.cpp
    void bindData();
    void applySetupTypeChoices();
    void fillBoxesFromAccount();
    void showFolderPage(const QString& displayPath);
    void showResult(std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error);
    void startListing();
    void updateBlogPanel();
    bool fail(const QString& message, QLineEdit* box); // an information box, the box focused
    std::unique_ptr<TdmOnlineStorageWizard> m_data;
    bool m_removeMode = false;
};
