#pragma once
// "Web Album Account Setup": adds, configures and removes photo-sharing accounts, fetches and
// stores their album lists, backs up photos shared before, and marks which online storage serves
// as web albums. Network work runs through the task hub; its events are handled on the main thread,
// one at a time.
//
// The class is spread over three files by concern:
//   frmPvJWizardFTPAccountSetup.cpp        Execute, the page flow (Next, Back, Cancel), the hub's events
//   frmPvJWizardFTPAccountSetupPages.cpp   the pages, their grids and texts
//   frmPvJWizardFTPAccountSetupSignIn.cpp  checks, sign-in, album list, saving, back-up, removal
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmPvQjWizard.h"
#include "task_hub/dmQeTaskManagerPhoto.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QLineEdit;
class QMovie;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class TframOnlineAlbum;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TfrmPvJWizardFTPAccountSetup : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Page indices.
    enum Page {
        pgMain = 0,
        pgSelectPhotoSharingSetup = 8,
        pgSelectPhotoShareAccount = 10,
        pgPhotoServiceInfo = 11,
        pgPhotoServiceType = 12,
        pgAuthorization = 13,
        pgCompleteAuthorize = 14,
        pgProcessing = 15,
        pgPhotoAlbumList = 16,
        pgPhotoServiceConfigureType = 20,
        pgOnlineStorageOption = 22,
        pgVerifySuccess = 23,
        pgBackupPhotoSkipOrNext = 24,
        pgCount = 25
    };
    // Sign-in methods: the service's page in the browser, user name and password checked by the
    // service, user name and password exchanged for a token.
    enum SignInMethods : std::uint8_t { smBrowser = 1, smVerified = 2, smToken = 3 };
    // The hub task in progress.
    enum TaskKinds : std::uint8_t { tkNone = 0, tkPrepareLogin, tkLogin, tkVerify, tkAlbumList, tkBackup };

    // The main window's messages: the web albums changed (account id, 1), a photo came in.
    static constexpr int kMsgRefreshWebAlbums = 2321;
    static constexpr int kMsgRefreshMyPhotos = 2323;

    explicit TfrmPvJWizardFTPAccountSetup(QWidget* owner = nullptr);
    ~TfrmPvJWizardFTPAccountSetup() override;

    // mode 0 a new account, 1 add/configure/remove, 2 configure the account (kind 3; kind 7 is an
    // FTP account and runs the online storage wizard on it), 3 refresh its albums; others the
    // start page. Its modal result.
    int Execute(int mode, int accountId, int kind);
    // The wizard ran for a new account and saved one.
    bool IsNewAccountAdded() const;

    // The milliseconds a "successfully retrieved" status stays (tests set 0).
    static int& StatusPauseMs();

    // --- State
    std::uint8_t Mode = 0; // Execute's mode; 4 when it fell back to the start page
    bool NewAccount = false;
    std::int32_t AccountId = 0;
    std::int32_t ServiceId = 0;
    std::uint8_t SignInMethod = 0;
    // The last sign-in's user information; the token kept for the account.
    QString UserId;
    QString SignedInUserName; // the service's name of the account a browser sign-in gave
    QString Token;
    QString HomePage;
    std::int32_t TaskId = 0;
    std::uint8_t TaskKind = tkNone;
    bool Refreshing = false;
    int BackupCounter = 0;
    TPvLkPhotoServiceAccountRec Account;
    TPvLkSelectedAlbumArray SelectedAlbums;

    // The service list: ProviderId, ProviderName, ProviderURL, ProviderRegisterURL, AuthMethod, Register.
    std::shared_ptr<pv::DataTable> PhotoServiceProviderTable;
    std::unique_ptr<pv::DataCursor> cdsPhotoServiceProvider;

    // --- Pages' controls
    // 0
    QRadioButton* rbPhotoSharingService = nullptr;
    QRadioButton* rbOnlineStorageAsWebAlbum = nullptr;
    // 8
    QRadioButton* rbAddAccount = nullptr;
    QRadioButton* rbConfigureAccount = nullptr;
    QRadioButton* rbRemoveAccount = nullptr;
    // 10
    QTableView* grdAccounts = nullptr;
    bool RemoveMode = false;
    // 11
    QLineEdit* edtAccountName = nullptr;
    QWidget* pnlCredentials = nullptr; // heading, user name and password
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* lblPrivacy = nullptr;
    QPushButton* btnProxy = nullptr;
    // 12
    QTableView* grdServices = nullptr;
    // 13, 14
    QLabel* lblAuthorization = nullptr;
    QLabel* lblCompleteAuthorize = nullptr;
    // 15
    QLabel* imgProgress = nullptr;
    QMovie* aniProgress = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lblStatus = nullptr;
    // 16
    QTableView* grdAlbums = nullptr;
    QPushButton* btnRefresh = nullptr;
    // 20
    QRadioButton* rbConfigureProperties = nullptr;
    QRadioButton* rbRefreshAccount = nullptr;
    // 22
    TframOnlineAlbum* framOnlineAlbum = nullptr;
    QPushButton* btnNewOnlineStorage = nullptr;

    // ===== frmPvJWizardFTPAccountSetup.cpp
    void NextPage();
    void PreviousPage();
    void CancelStep(); // the Cancel action, by its caption
    void ShowPageIndex(int page, QWidget* focus = nullptr);
    void ShowProcessing(std::uint8_t cancelKind);
    void SetStatus(const QString& text, bool pause);
    // Cancels the hub task in progress; its late replies are dropped.
    void CancelTask();
    // Back to the page where the input can be changed (page 11), focus on the user name or the name.
    void ReturnToAccountInfo(bool focusUserName);

    // ===== frmPvJWizardFTPAccountSetupPages.cpp
    void BuildPages();
    // The page's record: texts and buttons as the page has them on entry.
    TPvQjPageInfoRec PageInfo(int page) const;
    void ShowStartPage();
    void ShowSharingSetupPage();
    void ShowAccountsPage(bool removeMode);
    void ShowServicePage();
    void ShowAccountInfoPage(QWidget* focus);
    void ShowAuthorizationPage();
    void ShowAlbumListPage();
    void ShowConfigurePage();
    void ShowOnlineStoragePage();
    void ShowBackupPage();
    // The service list from the hub.
    void FillServices();
    // The focused service's row; false when there is none.
    bool FocusedService(std::int32_t& serviceId, std::uint8_t& authMethod) const;
    // Opens a link cell's address: http and https only.
    static void OpenLink(const QString& address);

    // ===== frmPvJWizardFTPAccountSetupSignIn.cpp
    // Page 11's checks; false (with the box shown and the field focused) when one fails.
    bool CheckAccountInfo();
    // The stored account's fields (secrets opened for this account only); false when none has the id.
    bool LoadAccount(std::int32_t id);
    void SignIn();                // page 11 Next
    void StartBrowserSignIn();    // page 13 Next
    void RequestToken();          // page 14 Next
    void RequestAlbumList();
    void StartBackup();           // page 24 Next
    void RemoveFocusedAccount();  // page 10's delete button
    // Saves Account (PvPhotoAccountSave::Full or AccountOnly) to the store and the photo data;
    // false when the store refused.
    bool SaveAccountAndAlbums(std::uint8_t flag);
    // The account record as the page and the last sign-in give it.
    TPvLkPhotoServiceAccountRec BuildAccountRecord() const;
    // Service 3's albums home page for the user, from the photo clients' settings.
    static QString PicasaHomePage(const QString& user);
    // Hub replies (main thread).
    void DoStartAuthorizeResult(const TPvJQeTaskStartAuthorizeResultRec& reply);
    void DoAccountAuthorized(const TPvLkQeTaskAccountAuthorizeCompleteRec& reply);
    void DoAccountVerified(bool verified);
    void DoGetAlbumsComplete(const TPvLkQeTaskGetAlbumCompleteRec& reply);
    void DoAlbumPhotoCount(const TPvLkQeTaskTotalPhotoInAlbumRec& reply);
    void DoPhotoListProgress(std::int32_t percent);
    void DoBackupPhotoComplete(std::int32_t newId);
    void DoBackupThumbnailsDone(const TPvJTaskStatusInfoRec& status);

protected:
    void closeEvent(QCloseEvent* event) override;
    void ApplyTheme(const TPvQjThemeInfoRec& theme) override;

private:
    void subscribeHub();
    void unsubscribeHub();
    // Runs a reply on the main thread after the hub's handler returned, one at a time.
    void postReply(std::function<void()> handler);
    void showModePage(int mode, std::int32_t accountId, int kind);
    QString backupAlbumLine(std::int32_t albumId) const;
    std::recursive_mutex m_eventLock;
    bool m_closing = false;
    bool m_subscribed = false;
    // The photo data's album and group filters as the wizard found them.
    QString m_albumFilter;
    bool m_albumFiltered = false;
    QString m_groupFilter;
    bool m_groupFiltered = false;
    std::int32_t m_backupMaximum = 0;
    QString m_backupAlbum;
};
