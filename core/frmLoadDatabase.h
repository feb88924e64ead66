#pragma once
// The modal window between start-up and the main window: opens, creates, upgrades, backs up and
// restores databases; in account mode it edits the community account's credentials.
#include "core/ui/frmPvQjDialog.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TPvQjFileDataUtilsLogin;
struct TPvQjBlogAccountInfoRec;
struct TPvJQeTaskGetUserInfoCompleteRec;
struct TPvJSignupSNSAccountCompleteInfoRec;
struct TPvJCommunityBlogListCompleteRec;

namespace pv {
class MessageWindow;
class BackupRestoreJob;
} // namespace pv

// Filled by probing and signing in. Code: see the open-result table of the form; beyond it:
inline constexpr std::uint8_t kOpenCodeDamaged = 25;   // the file is cut short or unreadable as a database
inline constexpr std::uint8_t kOpenCodeNoAccess = 26;  // the user may not read and write the file
struct TPvQjDBOpenResultRec {
    std::uint8_t Success = 0;
    QString DatabasePath;
    std::uint8_t Protected = 0;
    std::uint8_t Code = 0;
    QString Message;
};

// Parameter 1 a database path, parameter 2 its password; kept for the life of the program.
struct TStartupParamRec {
    QString DatabasePath;
    QString Password;
    bool HasPassword = false;
};
const TStartupParamRec& StartupParams();

namespace pv {
// A command-line database path as the program opens it: absolute, with the ".PVQJ" extension.
QString normalizeDatabasePath(const QString& path);
} // namespace pv

// Pages of cxpcLoadDatabase.
enum TPvJLoadDatabasePage : int {
    kPageOpen = 0,
    kPageCreate = 1,
    kPageProgress = 2,
    kPageEditorType = 3,
    kPagePrivacy = 4,
    kPageSNSAccount = 5,
    kPageTestConfirm = 6,
    kPageSignupInfo = 7,
    kPageImportFiles = 8,
    kPageBackup = 9,
    kPageRestore = 10,
    kPageBackupSuccess = 11,
    kPageRestoreSuccess = 12,
};

class TfrmLoadDatabase : public TfrmPvQjDialog {
    Q_OBJECT
public:
    enum class Mode { SignIn, Account, BackupRunning, BackupAborting };

    explicit TfrmLoadDatabase(QWidget* parent = nullptr, bool accountMode = false);
    ~TfrmLoadDatabase() override;

    std::function<void()> Callback;

    int Execute();
    void ProbeDatabase(const QString& path, TPvQjDBOpenResultRec& result);
    void SignIn(const QString& path, const QString& password, TPvQjDBOpenResultRec& result, bool autoUpgrade,
                bool rememberedPassword);
    void SignInSelected(bool autoUpgrade);
    void ShowOpenResult(const TPvQjDBOpenResultRec& result);
    void NextStep();
    void CreateDatabase();
    void FinishLoading();
    bool RunSchemaScript(const QString& password, const QString& path, int version);
    QString DefaultDatabaseFileName(bool unique) const;

    // Pages and their buttons.
    void ShowPage(int page);
    int CurrentPage() const;
    void ShowBackupPage(const QString& databasePath = QString());
    void ShowRestorePage();
    void CloseAction();
    void BackAction();

    // The recent lists as shown (newest first).
    QStringList RecentDatabases() const;
    QStringList RecentBackups() const;
    QStringList DatabasesForBackup() const;
    void SelectRecentDatabase(const QString& path);
    void RemoveRecentDatabase(const QString& path);
    void RemoveRecentBackup(const QString& path);
    QString SelectedRecentDatabase() const;
    QString SelectedBackup() const;
    QString RestoreFolder() const;
    void SetRestoreFolder(const QString& folder);
    void SetBackupFile(const QString& file);
    QString BackupFile() const;
    Mode FormMode() const { return m_mode; }
    bool IsBusy() const { return m_busy; }

    // File and folder choices go through this hook in tests; empty answer = cancelled.
    // kind: 0 database to open, 1 database to back up, 2 backup file, 3 restore folder, 4 backup target, 5 location.
    static std::function<QString(int kind, const QString& start)> ChooseFileHook;
    // "Change..." of the backup page: the program's one backup-file chooser, filled at start-up by the
    // application module (database path, the current file name, replaced when true is returned).
    static std::function<bool(const QString& databasePath, QString& fileName)> SelectBackupFileName;

    // Asks before an upgrade: 0 not now, 1 back up first, 2 upgrade now.
    static std::function<std::uint8_t(const QString& databasePath)> UpgradeQuestion;

    // Account mode.
    void SetAccount(const TPvQjBlogAccountInfoRec& account);
    bool TakeAccount(TPvQjBlogAccountInfoRec& account) const;

    // Controls (named as the designer named them).
    QStackedWidget* cxpcLoadDatabase = nullptr;
    QComboBox* cxextlcbRecentDatabase = nullptr;
    QLabel* lblDatabaseStatus = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* cxtedPassword = nullptr;
    QLabel* lblAnyoneCanOpen = nullptr;
    QCheckBox* cxchkRememberPassword = nullptr;
    QCheckBox* cxchkAutoSignIn = nullptr;
    QComboBox* cxcbStartupMode = nullptr;
    QLineEdit* cxtedDatabaseLocation = nullptr;
    QLineEdit* cxtedDatabaseName = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* pbProgress = nullptr;
    QRadioButton* rbNoPassword = nullptr;
    QRadioButton* rbPasswordProtect = nullptr;
    QLineEdit* cxtedNewPassword = nullptr;
    QLineEdit* cxtedConfirmPassword = nullptr;
    QCheckBox* cxchkNewRememberPassword = nullptr;
    QCheckBox* cxchkNewAutoSignIn = nullptr;
    QLineEdit* cxtedSNSUserName = nullptr;
    QLineEdit* cxtedSNSPassword = nullptr;
    QLabel* lblSNSDescription = nullptr;
    QRadioButton* rbCreateSNSAccount = nullptr;
    QRadioButton* rbUseSNSAccount = nullptr;
    QLineEdit* cxtedSignupUserName = nullptr;
    QLineEdit* cxtedSignupPassword = nullptr;
    QLineEdit* cxtedSignupConfirm = nullptr;
    QLineEdit* cxtedSignupEmail = nullptr;
    QLineEdit* cxtedSignupActualName = nullptr;
    QRadioButton* rbImportNow = nullptr;
    QRadioButton* rbImportLater = nullptr;
    QComboBox* cxextlcbBackupDatabase = nullptr;
    QLineEdit* cxtedBackupFile = nullptr;
    QComboBox* cxextlcbRecentBackup = nullptr;
    QLineEdit* cxtedRestoreTo = nullptr;
    QLabel* lblRestoredPath = nullptr;
    QCheckBox* cxchkSignInRestored = nullptr;
    QToolButton* btnCreateNew = nullptr;
    QToolButton* btnOpenExisting = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* tmAutoCreateDB = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildPages();
    QWidget* buildOpenPage();
    QWidget* buildCreatePage();
    QWidget* buildProgressPage();
    QWidget* buildPrivacyPage();
    QWidget* buildSNSAccountPage();
    QWidget* buildTestConfirmPage();
    QWidget* buildSignupPage();
    QWidget* buildImportPage();
    QWidget* buildBackupPage();
    QWidget* buildRestorePage();
    QWidget* buildBackupSuccessPage();
    QWidget* buildRestoreSuccessPage();
    void loadLists();
    void fillCombo(QComboBox* combo, const QStringList& paths, bool databases);
    void addToCombo(QComboBox* combo, const QString& path, bool databases, bool select);
    void setPageControlsEnabled(bool enabled);
    void updateButtons();
    void setProgress(const QString& text, int position = -1, int maximum = 100);
    void onRecentDatabaseChanged();
    void finishSignIn(const QString& path, const QString& password, TPvQjDBOpenResultRec& result, bool autoUpgrade);
    void rememberAfterSignIn(const QString& path, const QString& password, bool remember, bool autoSignIn);
    QString appName() const;
    QString lockedMessage(const QString& path) const;
    void showProbeProblem(TPvQjDBOpenResultRec& result, std::uint8_t code);
    QString chooseDatabaseFile(int kind, const QString& current);
    void browseDatabase();
    void browseBackupDatabase();
    void browseBackupFile();
    void changeBackupTarget();
    void changeRestoreFolder();
    void startBackup();
    void startRestore();
    void finishRestoreDone();
    qintptr handleBackupMessage(int kind, qintptr value, const QString& text);
    qintptr handleRestoreMessage(int kind, qintptr value, const QString& text);
    bool passwordPageValid(QString& password);
    void runPendingAction();
    // Network task hub and community account manager.
    void connectCommunity();
    void disconnectCommunity();
    void applyProxySettings();
    void loadCommunityAccount(bool version4300);
    void addAnonymousPlanningTask();
    std::uint8_t askUpgrade(const QString& databasePath);
    // Community pages.
    void nextSNSAccount();
    void nextSignup();
    void onUserInfoComplete(const TPvJQeTaskGetUserInfoCompleteRec& info);
    void onSignUpComplete(const TPvJSignupSNSAccountCompleteInfoRec& info);
    void onBlogListsComplete(const TPvJCommunityBlogListCompleteRec& info);
    void handleBlogLists();

    Mode m_mode = Mode::SignIn;
    bool m_busy = false;
    bool m_creating = false;
    bool m_createdAutomatically = false;
    int m_pendingAction = 0;
    QString m_pendingPath;
    QString m_createPath;
    int m_backupReturnPage = kPageOpen;
    bool m_passwordFromLogin = false;
    bool m_passwordVisible = false;
    bool m_probing = false;
    bool m_quietProbe = false;          // the selection moved by itself (a row was removed)
    std::function<void()> m_beforePublish;
    std::unique_ptr<TPvQjFileDataUtilsLogin> m_login;
    std::unique_ptr<pv::MessageWindow> m_window;
    std::shared_ptr<pv::BackupRestoreJob> m_job;
    std::shared_ptr<TPvQjBlogAccountInfoRec> m_account; // shared: the record is complete only where it is used
    std::shared_ptr<TPvJCommunityBlogListCompleteRec> m_blogLists;
    bool m_accountTaken = false;
    QString m_restoredPath;
    QMenu* m_backupMenu = nullptr;
};

// The key of remembered passwords: a setting of the application options, "QX_HOLD_MY_KEY" by default.
QString RememberPasswordKey();
QString EncipherRememberedPassword(const QString& password);
// False when the text cannot be deciphered.
bool DecipherRememberedPassword(const QString& cipher, QString& password);

// Set while the form exists.
extern TfrmLoadDatabase* frmLoadDatabase;

// 1 when a database was opened and the callback ran; any other result ends the program.
int ShowLoadDatabaseForm(const std::function<void()>& callback);
// Account mode: 1 copies the collected account back.
int ShowCommunityAccountForm(TPvQjBlogAccountInfoRec& account);
