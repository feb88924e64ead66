#pragma once
// The state and logic of the online storage wizard: the FTP accounts, the current account, the
// server's folders and the hub requests that list them and verify the web address.
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "core/ui/frmPvQjWizard.h"
#include "task_hub/PvJQeTaskError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {
class DataCursor;
class DataTable;
} // namespace pv
struct TPvLkQeTaskGetFTPDirCompeleteRec;

struct TPvLkUIFTPHostInfoRec {
    QString HostName; // with its scheme: "ftp://" or "ftps://"
    std::int32_t Port = 21;
};

// The account the wizard works on.
struct TPvLkUIFTPInfoRec {
    std::int32_t Id = 0; // 0: a new account
    QString Name;
    TPvLkUIFTPHostInfoRec Host;
    QString Username;
    QString Password; // opened: only for the account being set up, never put in a list
    QString RemotePath = QStringLiteral("/");
    QString URL;
    std::uint8_t UsePassive = 1;
};

class TdmOnlineStorageWizard : public QObject {
    Q_OBJECT
public:
    enum SetupModes : std::uint8_t { smStart = 0, smAdd = 2, smEdit = 3 };
    enum WorkStates : std::uint8_t { wsIdle = 0, wsListing = 1, wsVerifying = 2 };
    // What a listing or a verification ended with (OnResult).
    enum ResultKinds : std::uint8_t {
        rkLoginFailed = 1,   // page 4, the user name
        rkNoConnection = 2,  // page 3, the host
        rkUnknownHost = 3,   // page 3
        rkListingFailed = 4, // the job's own error, then page 3
        rkVerifyFailed = 5,  // an error box, then page 7
        rkVerifyCancelled = 6 // page 7 without a box
    };
    // Error codes of the FTP client as the listing's job error carries them.
    static constexpr std::uint8_t kCodeNotConnected = 21;
    static constexpr std::uint8_t kCodeTransfer = 24;
    static constexpr std::uint8_t kCodeLoginRefused = 30;
    static constexpr std::uint8_t kCodeHostNotFound = 31;
    static constexpr std::uint8_t kCodeSecureFailed = 43;

    explicit TdmOnlineStorageWizard(QObject* parent = nullptr);
    ~TdmOnlineStorageWizard() override;

    // --- state ---
    TPvLkUIFTPInfoRec Account;
    std::uint8_t SetupMode = smStart;
    bool NewAccount = false;
    std::uint8_t WorkState = wsIdle;
    bool CancelRequested = false; // the verification was cancelled
    std::int32_t TaskId = 0;      // the running folder listing

    // --- data sets (each with a display cursor for the grids) ---
    std::shared_ptr<pv::DataTable> FTPAccountTable;
    std::shared_ptr<pv::DataTable> FTPDirTable;
    std::unique_ptr<pv::DataCursor> cdsFTPAccountList;
    std::unique_ptr<pv::DataCursor> cdsFTPAccountListDisplay;
    std::unique_ptr<pv::DataCursor> cdsFTPDirList;
    std::unique_ptr<pv::DataCursor> cdsFTPDirListDisplay;

    // --- what drives the form (main thread) ---
    std::function<void(const QString& text)> OnStatus;
    std::function<void(const QString& displayPath)> OnFolderListReady;
    std::function<void()> OnWebURLVerified;
    // kind: ResultKinds; text: the message to show (empty: none); error: the job's error for rkListingFailed
    std::function<void(std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error)> OnResult;

    // --- operations ---
    void SetSetupMode(std::uint8_t mode);
    void ResetAccount();
    // Every stored FTP account (passwords as stored); false when the store refused.
    bool LoadFTPAccounts();
    int AccountCount() const;
    // Focuses the account's row; false when it is not there.
    bool SelectAccount(std::int32_t id);
    // The focused account into the state, its password opened for it alone; false without one.
    bool GetAccountInfo();
    // Removes the focused account; false when the store refused (the row stays).
    bool DeleteFocusedAccount();
    QString FocusedAccountName() const;
    std::int32_t FocusedAccountId() const;

    // Checks return the message to show (empty when accepted); text is written back normalised.
    QString ValidateHost(QString& text) const;
    QString ValidateAccountName(const QString& name) const;
    QString ValidateWebURL(QString& text) const;

    void SetHost(const QString& host, std::int32_t port, bool passive);
    void SetLogin(const QString& name, const QString& userName, const QString& password);
    void SetWebURL(const QString& url);

    // The folder listing of Account.RemotePath through the hub.
    void RequestFolderList();
    void CancelFolderListing();
    // Moves (each lists the new folder); false when nothing is to be done.
    bool EnterFolder(const QString& name);
    bool GoUp();
    bool IsAtRoot() const;
    static QString ParentPath(const QString& path);
    // The list of a listing's reply: the current folder and its sub-folders.
    void FillFolderList(const QString& folder, const QStringList& names);
    QString DisplayPath() const;
    QStringList SubFolderNames() const;

    void VerifyWebURL();
    void CancelVerification();

    // Saves the account with its folders; false with the store's message when refused.
    bool SaveAccount(QString& why);
    bool IsNewAccountAdded() const;

    // The page's title, description and buttons (focus is the form's).
    TPvQjPageInfoRec PageInfo(int page, bool removeMode = false) const;

    // The main window's web albums and the shared account lists follow a save or a removal.
    static void AnnounceAccountChange(std::int32_t accountId, bool saved);

private:
    void subscribeHub();
    void unsubscribeHub();
    void doFolderListReply(const TPvLkQeTaskGetFTPDirCompeleteRec& reply);
    void doTestSucceeded();
    void doTestFailed(std::uint8_t kind, const QString& text);
    void status(const QString& text);
    void result(std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error = {});
    void requestPath(const QString& path);
    bool m_subscribed = false;
};
