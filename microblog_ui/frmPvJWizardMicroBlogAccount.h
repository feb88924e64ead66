#pragma once
// "Microblog Account Setup": adds a microblog account (sign-in by password, by a code the service's
// page shows, or by the browser's redirect to a loopback address), configures or removes one; a new
// account is verified and stored, then its messages, friends and followers are backed up, the
// program's own account on that service can be followed, and Finish can share the program.
// Every long step is a hub task whose completion drives the next; the wizard takes the hub's
// microblog completion events over while it exists and acts only on its own tasks.
//
// The sign-in half lives in frmPvJWizardMicroBlogAccount.cpp, the backup, follow and share half
// (pages 6 to 8) in frmPvJWizardMicroBlogAccountBackup.cpp.
#include "companion/PvQjDBTask/IPvQjDBTaskMicroBlog.h"
#include "core/ui/frmPvQjWizard.h"
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QPlainTextEdit;
struct TPvQjNoteInfoRec;
struct TPvLkQeTaskMicroBlogAccountVerifiedInfoRec;
struct TPvLkMicroBlogRetriveFriendListCompleteRec;
struct TPvLkMicroBlogBackupMessageResultRec;
struct TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec;
struct TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec;
struct TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec;
struct TPvJQeTaskMicroBlogLatestIdsCompleteRec;

class TfrmPvJWizardMicroBlogAccount : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Page indexes.
    enum : int {
        kPageMain = 0,
        kPageSelectHost = 1,
        kPageSelectAccount = 2,
        kPageAccountInfo = 3,
        kPageFillHomePage = 4,
        kPageProgress = 5,
        kPageSummary = 6,
        kPageBackup = 7,
        kPageFollowUs = 8,
        kPageStartAuthorize = 9,
        kPageAuthVerifier = 10,
        kPageConfigureSuccess = 11,
        kPageOwnAppKey = 12,
    };

    explicit TfrmPvJWizardMicroBlogAccount(QWidget* parent = nullptr);
    ~TfrmPvJWizardMicroBlogAccount() override;

    // Mode 0 the start page, 1 a new account at once (after the community check), 2 configure
    // AccountId, 3 refresh both friend lists of AccountId and close. The modal result (mrOk,
    // mrCancel); 0 when mode 1's community check stops it before the window shows.
    int Run(int Mode, std::int32_t AccountId);

    // ---- state (read by tests)
    std::uint8_t RunMode = 0;
    std::uint8_t EditMode = 0; // 0 new account, 1 configure, 2 remove
    TPvLkMicroBlogAccountRec Account;
    TPvLkMicroBlogServerInfoRec Provider;
    bool VerifyOnly = false;
    bool Finished = false;
    std::int32_t TaskId = 0;
    // backup chain
    std::uint8_t Stage = 0;
    std::int32_t FriendLimit = -1;
    std::int32_t FollowerLimit = -1;
    std::int32_t PicturesLeft = 0;
    TPvLkMicroBlogFocusFriendInfoRec FollowedFriend;
    bool HasFollowedFriend = false;
    bool FriendPass = false;
    QString ShareText; // the composed share status (empty: nothing is posted)

    // ---- page 0
    QRadioButton* rbAddAccount = nullptr;
    QRadioButton* rbConfigureAccount = nullptr;
    QRadioButton* rbRemoveAccount = nullptr;
    QLabel* lblAddAccount = nullptr;
    QLabel* lblConfigureAccount = nullptr;
    QLabel* lblRemoveAccount = nullptr;
    // ---- page 1, 2
    QWidget* cxtsSelectSupportedHost = nullptr;
    QTableView* cxgProviders = nullptr;
    QWidget* cxtsSelectExistingAccount = nullptr;
    QTableView* cxgAccounts = nullptr;
    // ---- page 3
    QWidget* cxtsAccountInfo = nullptr;
    QLineEdit* edAccountName = nullptr;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QWidget* pnlUserPassword = nullptr; // header, line, labels and the two edits
    QPushButton* btnProxy = nullptr;
    QPushButton* btnVerify = nullptr;
    QLabel* lblPrivacy = nullptr;
    // ---- page 4, 5
    QWidget* cxtsFillHomePage = nullptr;
    QWidget* cxtsProgressAnimation = nullptr;
    QLabel* imgAnimation = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    // ---- page 6, 7, 8 (backup half)
    QWidget* cxtsAccountSummary = nullptr;
    QCheckBox* cbShare = nullptr;
    QPlainTextEdit* mmComment = nullptr;        // hidden, read-only
    QPlainTextEdit* mmRecommendation = nullptr; // hidden, read-only
    QWidget* cxtsDownloadFriendsSkipOrNext = nullptr;
    QCheckBox* cbDownloadFriends = nullptr;
    QCheckBox* cbOnlyFriends = nullptr;
    QSpinBox* seFriends = nullptr;
    QLabel* lblFriends = nullptr;
    QCheckBox* cbDownloadFollowers = nullptr;
    QCheckBox* cbOnlyFollowers = nullptr;
    QSpinBox* seFollowers = nullptr;
    QLabel* lblFollowers = nullptr;
    QWidget* cxtsFollowUs = nullptr;
    QLabel* lblFollowUs = nullptr;
    // ---- page 9, 10, 11, 12
    QWidget* cxtsStartAuthorize = nullptr;
    QLabel* lblAuthorize = nullptr;
    QWidget* cxtsAuthVerifier = nullptr;
    QLabel* lblVerifierDescription = nullptr;
    QLabel* lblVerifier = nullptr;
    QLineEdit* edVerifier = nullptr;
    QWidget* cxtsConfigureSuccess = nullptr;
    QWidget* cxtsUseOwnAppKey = nullptr;
    QRadioButton* rbDefaultSource = nullptr;
    QRadioButton* rbOwnSource = nullptr;
    QLineEdit* edAppKey = nullptr;
    QLineEdit* edAppSecret = nullptr;
    QLabel* lblFindOutMore = nullptr;

protected:
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TfrmPvJWizardMicroBlogAccountTest; // tests enter a step directly

    // ---- sign-in half
    void buildSignInPages();     // pages 0 to 5
    void buildAuthorizePages();  // pages 9 to 12
    void takeOverHubEvents();
    void releaseHubEvents();
    void enterStartPage();
    void enterPage(int page);
    void enterProgress(const QString& status, bool showBar);
    void setStatus(const QString& status);
    void stopAnimation();
    void cancelPressed();
    void startVerification();
    void onAccountVerified(const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec& rec);
    void onGetTokenComplete(const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec& rec);
    void onLoginComplete(const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec& rec);
    void onLatestIdsComplete(const TPvJQeTaskMicroBlogLatestIdsCompleteRec& rec);
    // The account credentials and message-source pair the hub requests take.
    TPvLkMicroBlogAccountRec requestAccount(bool withProvider) const;
    QString appKey() const;
    QString appSecret() const;
    TPvQjPageInfoRec pageInfo(int page) const;
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;
    void buildProviderGrid(QWidget* page);
    void buildAccountGrid(QWidget* page);
    std::uint8_t signInKind() const { return Provider.AdditionalInfo.AuthenticationType; }
    bool communityCheck();
    void startNewAccount();
    void clearAccountFields();
    void enterSelectAccount(std::uint8_t editMode);
    void configureCurrentAccount();
    void removeAccountOfRow(int row);
    void enterAccountInfo();
    void nextOnAccountInfo();
    void nextOnMessageSource();
    void enterStartAuthorize();
    void requestToken();
    void codeStep();
    void startLogin(const QString& verifier);
    void fillAccount(const TPvLkMicroBlogFriendRec& user);
    void storeAccount(bool followUp);
    void cancelSignInStep();
    // The page a sign-in step returns to when it ends without going on.
    void signInStepEnded(int page);

    enum class SignInStep : std::uint8_t { None, Token, Login, Verify, LatestIds };
    SignInStep m_signInStep = SignInStep::None;
    // Cancel was pressed: the step's completion ends it as cancelled whatever it reports.
    bool m_signInCancelled = false;
    // The request pair lives apart from Account until the login gives the access pair: a cancelled
    // sign-in leaves the account's credentials as they were.
    QString m_requestToken;
    QString m_requestTokenSecret;
    QString m_signInUrl;
    QMovie* m_animation = nullptr;
    bool m_fillingFields = false;
    QLabel* imgDefaultSource = nullptr;
    QLabel* imgOwnSource = nullptr;

    // ---- backup, follow and share half
    void buildBackupPages(); // pages 6 to 8
    void enterBackupOptions(); // page 7, where the chain begins
    void nextOnBackupPage(int page);
    void advance();
    void enterStage(std::uint8_t stage);
    void cancelChain();
    void skipBackup();
    void followStep(bool backEnabled);
    void finishStep();
    void finish();
    void composeShareTexts();
    bool publishShareStatus();
    void onFriendListComplete(const TPvLkMicroBlogRetriveFriendListCompleteRec& rec);
    void onUserPictureDownloaded(std::int32_t accountId);
    void onFriendListProgress(std::int32_t value);
    void onBackupProgress(std::int32_t value);
    void onMessageBackupComplete(const TPvLkMicroBlogBackupMessageResultRec& rec);
    void onFollowComplete(const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec);

    // Mode 3: the following and follower stages for the loaded account, then the window closes.
    void runRefreshBoth();
    // The stored account's credentials with the message-source pair of the page, else its own.
    TPvLkMicroBlogAccountRec backupAccount() const;
    // Mode 3 ends the window once the chain stops (OK) or was cancelled (Cancel).
    void endRefreshBoth(bool ok);

    bool m_chainRunning = false;
    bool m_followBack = false;      // Back on page 8 as its caller asked
    bool m_cancelRequested = false; // Cancel was pressed while the current request ran
    TPvJMicroblogUserNameInfoRec m_followedNames; // FollowedFriend's names at the service
    // the share status as composed for page 6
    bool m_shareRetweet = false;
    QString m_shareStatusId;
    QString m_shareContent;
};

// Creates the wizard, runs it with the mode and account and frees it (also when Run throws); the
// modal result.
int ShowMicroBlogAccountWizard(int Mode, std::int32_t AccountId, QWidget* parent = nullptr);

// Filled by the program: saves a new note (the share status) and gives it its id; false with the
// reason when it could not be saved.
std::function<bool(TPvQjNoteInfoRec& note, QString& errorText)>& PvJMicroBlogSaveNoteHook();
