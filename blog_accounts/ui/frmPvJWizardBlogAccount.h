#pragma once
// The blog account wizard: adds, configures, refreshes and removes blog accounts and sets up the
// community account. Every network step runs through the task hub while a progress page shows;
// the hub's events come back on the main thread and are handled one at a time.
//
// The class is spread over four files by concern:
//   frmPvJWizardBlogAccount.cpp           structure, pages, page flow of the add path, Back, Cancel,
//                                         the task-event dispatch, "Email us..."
//   frmPvJWizardBlogAccountDiscovery.cpp  homepage, API lookup, account details, auto-discovery,
//                                         the remote publishing interface and the automated test
//   frmPvJWizardBlogAccountSignIn.cpp     web authorisation, blog lists received, saving, templates,
//                                         the first back-up, the blog-list page, the storage pages
//   frmPvJWizardBlogAccountConfigure.cpp  the other entry modes (configure, refresh, remove) and the
//                                         community account's pages
#include "article_library/PvLkBlogListDataController.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "core/ui/frmPvQjWizard.h"
#include "task_hub/dmQeTaskManager.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QToolButton;
class QWidget;
class TPvJSNSAccountManager;
class TframCustomBlogServer;
class TframCustomBSP;
class TframSelectBlogListTree;

class TfrmPvJWizardBlogAccount : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Page indices (what every page step and message 3337 use).
    enum Page {
        pgMain = 0,
        pgProgress = 1,
        pgBlogServer = 2,
        pgAccountDetails = 3,
        pgBlogList = 4,
        pgHomepage = 7,
        pgEndPoint = 8,
        pgAccounts = 9,
        pgConfigure = 10,
        pgManualSetup = 11,
        pgSpecialHint = 12,
        pgStorageIntro = 13,
        pgStorage = 14,
        pgSpecifyService = 15,
        pgProvider = 16,
        pgPreview = 17,
        pgBackup = 18,
        pgRefresh = 19,
        pgAuthorization = 20,
        pgBrowserLaunched = 21,
        pgWebJotara = 24,
        pgSignIn = 25,
        pgCommunityUser = 26,
        pgSignUp = 27,
        pgConfigureWebJotara = 28,
        pgNewWebJotara = 29,
        pgCommunityBlogs = 30,
        pgNewAccount = 31,
        pgCount = 32
    };
    // Running step kinds (TaskKind).
    enum TaskKinds : std::uint8_t {
        tkSignIn = 1, tkSignUp = 2, tkCreateBlog = 3, tkVerifyAfterSignUp = 4, tkVerifySignIn = 5,
        tkBlogsAfterSignUp = 6, tkBlogsAfterSignIn = 7, tkBlogsAfterCreate = 8, tkBackup = 9,
        tkAutoDiscovery = 10, tkAutomatedTest = 11, tkRefresh = 12, tkRefreshSettings = 13,
        tkVerifyCredentials = 14, tkTemplate = 15, tkPrepareLogin = 16, tkLogin = 17
    };
    // TaskState.
    enum TaskStates : std::uint8_t { tsIdle = 0, tsSucceeded = 1, tsRunning = 2, tsFailed = 3, tsAborted = 4 };
    // EditMode.
    enum EditModes : std::uint8_t { emRemove = 2, emConfigure = 4, emNew = 5, emEndPoint = 7 };
    // End kinds of the blog-list page (page 4).
    enum EndKinds : std::uint8_t { ekSetupComplete = 0, ekRefreshed = 1, ekTemplateChoice = 2, ekTemplatesDone = 3, ekBackupChoice = 4 };

    explicit TfrmPvJWizardBlogAccount(QWidget* parent = nullptr);
    ~TfrmPvJWizardBlogAccount() override;

    // Modes: 0 add an account, 1 account set-up (main page), 2 configure (id or 0), 3 refresh (id),
    // 4 assign storage (id, blog-list key in text), 5 one blog's template (id, blog-list id in text),
    // 6 the community account, 7 a personal web jotara. The modal result (kMrOk, kMrCancel, 0).
    int Execute(int mode, int accountId, const QString& text);
    // Only one wizard runs at a time: while one runs, another Execute brings it forward and answers 0.
    static TfrmPvJWizardBlogAccount* Running();

    // Set by callers before Execute, read after it.
    std::function<void()> OnAccountSaved;
    bool AccountSaved = false;

    // --- State (all reset by ResetState) ---
    std::uint8_t Mode = 0;
    bool IsNew = false;
    int AccountId = 0;
    int HostId = 0;
    bool UsesWebLogin = false;
    std::uint8_t TaskKind = 0;
    std::int32_t TaskId = 0;
    std::uint8_t TaskState = tsIdle;
    std::uint8_t SignInKind = 0;
    std::uint8_t EditMode = 0;
    bool CredentialsRefused = false;
    bool FromAutomatedTest = false;
    bool HasSpecialHint = false;
    bool Loading = false;
    bool StorageAssigned = false;
    bool StorageBackEnabled = false;
    QString Token, TokenSecret, Verifier;
    TPvQjBlogAccountInfoRec AccountInfo;
    TPvJCommunityBlogListCompleteRec BlogListReply;
    TPvLkQeTaskRSDCompleteRec RSDReply;
    TPvLkAccountBlogListInfoArray AccountBlogLists;
    TPvLkAccountBlogListInfoArray TemplateQueue;
    int TemplateIndex = 0;
    bool TemplateFailed = false;
    int ImportDone = 0;
    int ImportTotal = 0;
    QString ImportCaption;
    std::uint8_t ImportItemKind = 0;
    QString NewBlogKey;
    bool WebJotaraBackEnabled = false;
    bool FromTreeSetup = false;
    // The last answers kept for the next step.
    TPvLkFindBlogApisRec LookUpReply;
    TPvLkSupportedBlogEngineRec ChosenEngine;
    TPvLkCustomBSPRec ChosenProvider;
    // The publishing interface found for ApiHostId (lookup, auto-discovery or the automated test).
    int ApiHostId = 0;
    std::int32_t ApiType = 0;
    QString ApiUrl;

    // --- Owned objects ---
    std::unique_ptr<TdmCreateBlogAccount> dmCreateBlogAccount;
    TframCustomBlogServer* framBlogServer = nullptr;
    TframCustomBSP* framBSP = nullptr;
    TframSelectBlogListTree* framTree = nullptr;
    TPvLkBlogListDataController* AccountController = nullptr; // view type 6, the account grid

    // --- Pages' controls ---
    // 0 main
    QRadioButton* rbAddAccount = nullptr;
    QRadioButton* rbConfigureAccount = nullptr;
    QRadioButton* rbRemoveAccount = nullptr;
    QLabel* lblConfigureAccountDesc = nullptr;
    QLabel* lblRemoveAccountDesc = nullptr;
    // 1 progress
    QLabel* imgProgress = nullptr;
    QMovie* aniProgress = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lblStatus = nullptr;
    // 3 account details
    QWidget* pnlCredentials = nullptr; // heading "Username && Password", bevel, both fields
    QLineEdit* edtAccountName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnVerify = nullptr;
    QCheckBox* chkSaveDefault = nullptr;
    QToolButton* btnProxy = nullptr; // moves between pages 3, 25 and 27
    // 4 blog list (the tree is moved between pages 4, 14 and 30)
    QWidget* pnlBlogListTree = nullptr;
    QToolButton* btnAction = nullptr;
    QMenu* mnuAction = nullptr;
    // 7 homepage
    QLineEdit* edtBlogUrl = nullptr;
    // 8 remote publishing interface
    QLineEdit* edtEndPoint = nullptr;
    QSpinBox* sePort = nullptr;
    QLabel* lblEndPointHint = nullptr;
    // 9 accounts
    QTableView* grdAccounts = nullptr;
    // 10 configure
    QRadioButton* rbConfigureProperties = nullptr;
    QRadioButton* rbAssignStorage = nullptr;
    QRadioButton* rbRefreshAccount = nullptr;
    // 11 manual set-up
    QRadioButton* rbAutomatedTest = nullptr;
    QRadioButton* rbSpecifyService = nullptr;
    QLabel* lblSpecifyServiceDesc = nullptr;
    // 12 special requirements
    QLabel* lblSpecialHint = nullptr;
    // 14 storage
    QComboBox* cbFileTypes = nullptr;
    QWidget* pnlStorageTree = nullptr;
    // 15 specify service
    QRadioButton* rbCommonServer = nullptr;
    QRadioButton* rbCustomDomain = nullptr;
    // 18 back-up
    QWidget* grpBackupOptions = nullptr;
    QCheckBox* chkBackupPages = nullptr;
    QCheckBox* chkBackupComments = nullptr;
    // 19 refresh
    QRadioButton* rbRefreshBasic = nullptr;
    QRadioButton* rbRefreshTemplate = nullptr;
    QRadioButton* rbRefreshBackup = nullptr;
    // 20 authorisation
    QLabel* lblAuthorization = nullptr;
    // 24 web jotara
    QRadioButton* rbConfigureCommunityUser = nullptr;
    QRadioButton* rbConfigureWebJotara = nullptr;
    // 25 community sign-in
    QLineEdit* edtSNSUserName = nullptr;
    QLineEdit* edtSNSPassword = nullptr;
    QWidget* pnlSignInProxy = nullptr;
    // 26 community user
    QRadioButton* rbCreateNewSNS = nullptr;
    QRadioButton* rbUseExistingSNS = nullptr;
    // 27 sign-up (each hint label sits under its edit, hidden until the service names a fault)
    QLineEdit* edtSignUpUserName = nullptr;
    QLineEdit* edtSignUpPassword = nullptr;
    QLineEdit* edtSignUpConfirm = nullptr;
    QLineEdit* edtSignUpEmail = nullptr;
    QLineEdit* edtSignUpActualName = nullptr;
    QLabel* lblSignUpUserNameHint = nullptr;
    QLabel* lblSignUpEmailHint = nullptr;
    QWidget* pnlSignUpProxy = nullptr;
    // 28 configure web jotara
    QRadioButton* rbSignUpWebJotara = nullptr;
    QRadioButton* rbManageWebJotara = nullptr;
    QRadioButton* rbRetrieveWebJotara = nullptr;
    // 29 new web jotara
    QLineEdit* edtWebJotaraName = nullptr;
    QLabel* lblWebJotaraDomain = nullptr;
    QLineEdit* edtWebJotaraTitle = nullptr;
    QRadioButton* rbPublic = nullptr;
    QRadioButton* rbPrivate = nullptr;
    QLabel* lblWebJotaraNameHint = nullptr;
    QLabel* lblWebJotaraTitleHint = nullptr;
    // 30 community blogs
    QWidget* pnlCommunityTree = nullptr;
    // 31 new account
    QRadioButton* rbAddCurrentBlog = nullptr;
    QRadioButton* rbSignUpOstrel = nullptr;

    // The light red of a field the service refused.
    static constexpr unsigned kFieldErrorColor = 0xFEA9B6; // RGB

    // ===== frmPvJWizardBlogAccount.cpp =====
    void ShowPageIndex(int page); // message 3337
    void ShowProgress(bool skipAllowed);
    void SetStatus(const QString& text, bool pause);
    void NextPage();
    void PreviousPage();
    void CancelStep();    // the Cancel action
    void TerminateTask(); // aborts the running step through the hub
    void ReturnAfterCancel();
    void SkipTask();
    void ReturnAfterFailure(bool focusCredentials);
    void EmailUs();
    void ResetState();
    // The program's community account manager; null before the program made it.
    static TPvJSNSAccountManager* CommunityAccounts();
    // Runs fn on the main thread after the current hub handler returned (message 3343).
    void PostTaskEvent(std::function<void()> fn);
    // Shows a completion's error (nothing for an aborted task).
    void ShowTaskError(const TPvJTaskStatusInfoRec& status);
    // The milliseconds SetStatus pauses for (tests set 0).
    static int& StatusPauseMs();
    // Adding an account needs the community account while the community service is configured:
    // asks to set it up (Yes runs its set-up). False when adding cannot go on now.
    bool AskCommunityAccountFirst();
    // The common-server validation's task id: not the running step, but its test events count.
    std::int32_t ValidationTaskId = 0;

    // ===== frmPvJWizardBlogAccountDiscovery.cpp =====
    bool CheckBlogHomepage();
    void LookUpBlogHomepage();
    void ShowAccountDetails(bool focusCredentials);
    bool CheckAccountDetails();
    bool IsAccountAlreadySetUp(int hostId, const QString& userName);
    void SignIn();
    void StartSignIn(std::uint8_t kind);
    void RequestBlogLists(int hostId, std::uint8_t kind);
    bool CheckEndPoint();
    void ShowEndPointPage();
    QString GetBlogHostPath(bool withPath) const;
    void FillEndPoint(const QString& text, int port, const QString& hint, bool detected);
    void StartAutomatedTest();
    void ValidateCommonServer();
    // Hub events of these steps.
    void DoAutoDiscoveryStart();
    void DoRSDComplete(const TPvLkQeTaskRSDCompleteRec& reply);
    void DoBlogHomepageUnreachable();
    void DoAutomatedTestStart(const TPvLkRuleTaskValueRec& value);
    void DoApiTestStart();
    void DoAutomatedTestProgress(std::int32_t position);
    void DoAutomatedTestComplete(const TPvLkAutomatedTestCompleteRec& reply);
    void DoAutomatedTestResult(const TPvLkRuleTaskValueRec& value);
    void DoApiLinkInvalid();
    void DoCustomHostSaved(const TPvLkQeTaskCustomHostSaveResultRec& reply);
    // A page of the add path with its buttons (caption kinds as the base wizard's).
    void showStep(int page, bool back, std::uint8_t nextKind, std::uint8_t cancelKind, QWidget* focus);
    void askCorrectHomepage(const QString& lead);
    void resolveApi(int hostId, std::int32_t& apiType, QString& apiUrl);

    // ===== frmPvJWizardBlogAccountSignIn.cpp =====
    void ShowAuthorizationPage(); // page 20
    void PrepareWebLogin();   // page 20 Next
    void RequestToken();      // page 21 Next
    void DoWebAuthComplete(const TPvJQeTaskBlogAccountWebAuthCompleteInfoRec& reply);
    void DoGetTokenComplete(const TPvJQeTaskBlogAccountGetTokenCompleteInfoRec& reply);
    void DoGetBlogListsComplete(const TPvJCommunityBlogListCompleteRec& reply); // posts ProcessBlogLists
    void ProcessBlogLists();
    // The blog lists received for sign-in kinds 1 to 6 (the other entry modes and the community account).
    void ProcessConfigureBlogLists();
    // The store's message of the last refused save (empty when it saved).
    QString SaveError;
    // Whether the last saved account's every blog list got upload storage.
    bool EveryBlogGotStorage = false;
    // The end kind page 4 shows.
    std::uint8_t BlogListEndKind = 0;
    bool SaveAccount(bool community);
    void LoadAccountBlogLists();
    void DownloadNextTemplate();
    void TemplatesDone(bool ok);
    void DoBlogTaskProgress(std::int32_t taskId, std::int32_t position);
    void DoGetTemplateComplete(const TPvLkQeTaskGetTemplateResultRec& reply);
    void StartBackup(const TPvLkSelectedBlogListInfoArray& blogs);
    void DoImportSectionBegin(std::int32_t blogListId, std::uint8_t kind);
    void DoImportBlogBegin(std::int32_t count);
    void DoImportItemDone();
    void DoImportProgress(std::int32_t position);
    void DoBlogListBackupFailed(const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& reply);
    void DoImportComplete(const TPvLkImportPostCompleteRec& reply);
    void ShowBlogListPage(std::uint8_t endKind);
    void ShowStoragePage(int blogKey);
    void ShowStorageIntroPage();
    void ShowPreviewPage();
    void ShowBackupPage();
    void BlogListPageNext(); // page 4 Next

    // ===== frmPvJWizardBlogAccountConfigure.cpp =====
    void ShowMainPage();
    // Next and Back of the pages of the other entry modes and the community account (0, 9, 10,
    // 19, 24 to 30, and page 3 of an existing account); false when the page is not one of them.
    bool NextConfigurePage(int page);
    bool BackConfigurePage(int page);
    void ShowAccountsPage(bool removeMode);
    void LoadAccount();
    void VerifyCredentials(); // "&Verify"
    void SaveConfiguration(); // the configure Finish
    void ShowSignIn();
    void ShowChangePassword();
    void VerifyCommunityAccount(bool afterSignUp);
    void DoGetUserInfoComplete(const TPvJQeTaskGetUserInfoCompleteRec& reply);
    void DoSignUpComplete(const TPvJSignupSNSAccountCompleteInfoRec& reply);
    void DoCreateBlogComplete(const TPvJCreateSNSAccountBlogCompleteInfoRec& reply);
    void ShowCommunityBlogs(bool backAllowed);
    void ShowNewWebJotaraPage();
    // Rebuilds the community account's record from the tree and the manager.
    void RebuildCommunityAccount();
    void DeleteFocusedAccount(); // message 3339
    // The pages these modes show (each sets title, buttons and focus).
    void ShowConfigurePage();                          // 10
    void ShowRefreshPage();                            // 19
    void ShowWebJotaraPage();                          // 24
    void ShowCommunityUserPage();                      // 26
    void ShowSignUpPage();                             // 27
    void ShowConfigureWebJotaraPage(bool backEnabled); // 28
    // The community account is being set up on the way to adding a blog (page 31 follows).
    bool CommunityBeforeNewBlog = false;
    void ShowNewAccountPage(); // 31
    // SaveAccount for the configure and community steps: a refused save shows the store's message.
    bool SaveConfiguredAccount(bool community);

protected:
    void closeEvent(QCloseEvent* event) override; // refused while a step runs: terminates it
    void ApplyTheme(const TPvQjThemeInfoRec& theme) override;

private:
    void subscribeHub();
    void unsubscribeHub();
    // Runs a hub event's handler on the main thread, one at a time; posted: after the current
    // hub handler returned. taskId: the event's task id (0: it carries none). Events of a step the
    // user cancelled are dropped unless afterAbort (the template queue ends on its abort).
    void runTaskEvent(std::int32_t taskId, bool posted, std::function<void()> handler, bool afterAbort = false);
    bool isOtherTask(std::int32_t taskId) const;
    void buildAccountGrid();
    void buildTree();
    void showModePage(int mode, const QString& text);
    std::recursive_mutex m_eventLock; // one task event at a time
    bool m_closing = false;
    bool m_subscribed = false; // only the running wizard holds the hub's events
};
