#pragma once
// The global actions: the commands of the application menu, the options and account groups and the
// links to the maker's pages. Windows bind their items to these actions.
// Created by the start-up sequence without owner.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QWidget;
class TdmImageUploadMethod;
class TfrmPvJWizardVersionCheck;
class TPvLkOnlineAlbumDataController;

class TdmMainFunction : public QObject {
    Q_OBJECT
public:
    TdmMainFunction();
    ~TdmMainFunction() override;
    TdmMainFunction(const TdmMainFunction&) = delete;
    TdmMainFunction& operator=(const TdmMainFunction&) = delete;

    // The addresses of the maker's pages, settings of [Services] in the application options; empty
    // (the default) means not configured.
    static QString ServiceAddress(const QString& key);
    // "mailto:<address>?subject=<subject>&Body=<body>" with every part percent-encoded; empty without
    // an address.
    static QString ContactMailAddress(const QString& address, const QString& subject, const QString& body);
    // Opens the setting's address, or says it is not configured.
    void OpenServiceAddress(const QString& key, QWidget* owner);
    void OpenHomePage();
    // "Check For Update": one wizard at a time; a second command brings the open one forward. The
    // version text's address is the setting [Services] VersionCheckAddress.
    void CheckForUpdate();
    TfrmPvJWizardVersionCheck* VersionWizard() const;
    // The blog account wizard: a new account (mode 0) or the account set-up (mode 1); true when it
    // ended with OK. After a run that saved an account the My Articles views refresh.
    bool RunBlogAccountSetup(bool newAccount);
    // "Microblog Account": the microblog account wizard from its start page; its modal result (0
    // while the microblog module is not loaded).
    int RunMicroBlogAccountSetup();
    // The community account (mode 6) and the personal web jotara (mode 7); false at once while a
    // blog account wizard is open (it is brought forward instead).
    bool RunWebJotaraAccountSetup();
    bool RunWebJotaraPageSetup();
    // "Online Storage": the online storage wizard from its start page; the wizard's own result
    // (false while the wizard is not part of the program). The flag is not used by the wizard.
    bool RunOnlineStorageSetup(bool flag = false);
    // The online storage wizard on its new FTP account page; true when it ended with OK.
    bool RunFTPAccountSetup();
    // "Web Album Account": the web album account wizard in mode 1 (no account, kind 0); true when
    // it returned OK.
    bool RunImageUploadMethodSetup();
    // The web album account wizard for a new photo-sharing account (mode 0); true when it returned OK.
    bool RunPhotoSharingSetup();
    // "Blog Group": the blog group wizard once a blog account exists; else the offer to set one up.
    void RunBlogGroupSetup();
    // Runs "Blog Group Setup" (the program fills it); while empty the command stays off.
    static std::function<int(QWidget* owner)>& BlogGroupWizardRunner();
    // "Backup": "Post Backup" once a blog account exists; else the offer to set one up.
    void RunPostBackup();
    // Runs "Post Backup" (the program fills it); while empty the command stays off.
    static std::function<int(QWidget* owner)>& PostBackupWizardRunner();
    // "Backup" of My Album: the photo backup wizard while a web album account exists (the photo
    // tags are rebuilt after it); else the offer to set one up (the web album account wizard for a
    // new photo-sharing account).
    void RunPhotoBackup();
    // The photo backup command is on while a web album account exists; follows the upload targets.
    void UpdateImportPhotoCommand();

    QAction* acImportBlog = nullptr;
    QAction* acProxySetup = nullptr;
    QAction* acProxySetupButton = nullptr;
    QAction* acOptions = nullptr;
    QAction* acSpellCheckOption = nullptr;
    QAction* acNewBlogAccount = nullptr;
    QAction* acNewMicroBlogAccount = nullptr;
    QAction* acImageUploadMethod = nullptr;
    QAction* acImportPhoto = nullptr;
    QAction* acOnlineStorageSetup = nullptr;
    QAction* acWebJotaraAccountSetup = nullptr;
    QAction* acBlogListProfileSetup = nullptr;
    QAction* acWriteMicroBlog = nullptr;
    QAction* acCheckForUpdate = nullptr;
    QAction* acContactUs = nullptr;
    QAction* acHelp = nullptr;
    QAction* acBrowseLarkspanSpace = nullptr;
    QAction* acAbout = nullptr;
    QAction* acGoMainForm = nullptr;

private:
    QPointer<TfrmPvJWizardVersionCheck> m_versionWizard;
    // A view of the upload targets kept to hear when they change (with the module that owns it).
    TdmImageUploadMethod* m_targetsOwner = nullptr;
    TPvLkOnlineAlbumDataController* m_targets = nullptr;
    int runAccountWizard(int mode);
    QAction* add(const char* name, const QString& caption, const QString& hint);
};

// Set while the object exists.
extern TdmMainFunction* dmMainFunction;

// A command whose work comes with a later part of the program: disabled, with the reason as its
// status tip and under its hint (PvSetWaitingReason with the command's own hint).
void PvJDisableWaitingCommand(QAction* action, const QString& reason);
