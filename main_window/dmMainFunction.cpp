/*
 * Creates the application's global actions and connects them to wizards, option pages and
 * addresses. Several wizards are reached through function objects that other code fills in; the
 * constructor tests these once and switches a command off when its runner is empty, so they have
 * to be filled before the object is built. A triggered command goes through a method that checks
 * for the needed account, module or runner and opens the wizard over the active window. Addresses
 * are read from the options at each use, so an empty setting ends in a message or an unconfigured
 * check.
 */
#include "main_window/dmMainFunction.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvJWizardProxySetup.h"
#include "main_window/frmPvJWizardVersionCheck.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJMain.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/frmPvJWizardImportPhoto.h"
#include "platform/MessageWindow.h"

#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QKeySequence>
#include <QApplication>
#include <QPointer>
#include <QUrl>

TdmMainFunction* dmMainFunction = nullptr;

namespace {

// Section and keys of the stored addresses. Renaming one makes a value saved under the old name
// read as empty, which counts as not configured.
const QString kServicesSection = QStringLiteral("Services");
const QString kSupportMailKey = QStringLiteral("SupportMailAddress");
const QString kHelpKey = QStringLiteral("HelpAddress");
const QString kHomePageKey = QStringLiteral("HomePageAddress");
const QString kVersionCheckKey = QStringLiteral("VersionCheckAddress");

// Parent for wizards and messages. activeWindow() is null while another program has the focus, and
// then the main form stands in.
QWidget* activeForm()
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return frmPvJMain;
}

// Without the global object a local one does the opening, so the address passes through the same
// OpenURL rules either way. The delay stays off, as the local object is gone once this function
// returns.
void openAddress(const QString& address)
{
    TdmApplicationMain own;
    (dmApplicationMain ? dmApplicationMain : &own)->OpenURL(address, false);
}

void showOptions(int page)
{
    if (PvAmbrel)
        PvAmbrel->ShowOptions(activeForm(), page);
}

} // namespace

// The actions are made first, because the connections, the disabling calls and the icon table
// below use their pointers. A command switched off here for an empty runner is not switched on
// again by this class when the runner is filled later.
TdmMainFunction::TdmMainFunction()
{
    setObjectName(QStringLiteral("dmMainFunction"));
    acImportBlog = add("acImportBlog", tr("Backup"), tr("Backup"));
    acProxySetup = add("acProxySetup", tr("Proxy Server"), tr("Proxy Server"));
    acProxySetupButton = add("acProxySetupButton", tr("Proxy Settings..."), tr("Proxy Settings"));
    acOptions = add("acOptions", tr("Options"), tr("Options"));
    acSpellCheckOption = add("acSpellCheckOption", QStringLiteral("acSpellCheckOption"), QString());
    acNewBlogAccount = add("acNewBlogAccount", tr("Blog Account"), tr("Blog Account"));
    acNewMicroBlogAccount = add("acNewMicroBlogAccount", tr("Microblog Account"), tr("Microblog Account"));
    acImageUploadMethod = add("acImageUploadMethod", tr("Web Album Account"), tr("Web Album Account"));
    acImportPhoto = add("acImportPhoto", tr("Backup"), tr("Back Up My Web Album Photos"));
    acOnlineStorageSetup = add("acOnlineStorageSetup", tr("Online Storage"), QString());
    acWebJotaraAccountSetup = add("acWebJotaraAccountSetup", tr("Account"), tr("My Web Jotara Account"));
    acBlogListProfileSetup = add("acBlogListProfileSetup", tr("Blog Group"), tr("Blog Group"));
    acWriteMicroBlog = add("acWriteMicroBlog", tr("Update Message"), tr("Update Message"));
    acCheckForUpdate = add("acCheckForUpdate", tr("Check For Update"), QString());
    acContactUs = add("acContactUs", tr("Contact Us"), tr("Contact Us"));
    acHelp = add("acHelp", tr("Help"), tr("Help"));
    acBrowseLarkspanSpace = add("acBrowseLarkspanSpace", tr("Visit Ostrel"), tr("Visit Ostrel"));
    acAbout = add("acAbout", tr("About"), tr("About"));
    acGoMainForm = add("acGoMainForm", tr("Show Jotara"), tr("Show Jotara"));

    connect(acOptions, &QAction::triggered, this, [] { showOptions(0); });
    connect(acSpellCheckOption, &QAction::triggered, this, [] { showOptions(14); });
    for (QAction* proxy : {acProxySetup, acProxySetupButton}) {
        connect(proxy, &QAction::triggered, this, [] {
            // The wizard is a child of the active window and is deleted with it if that window
            // goes away during Execute. The QPointer is then null and the deleteLater is skipped;
            // a plain pointer would dangle.
            QPointer<TfrmPvJWizardProxySetup> wizard = new TfrmPvJWizardProxySetup(activeForm());
            wizard->Execute(0);
            if (wizard)
                wizard->deleteLater();
        });
    }
    connect(acContactUs, &QAction::triggered, this, [this] {
        const QString mail = ContactMailAddress(ServiceAddress(kSupportMailKey), QStringLiteral("Feedback for Jotara"), QString());
        if (mail.isEmpty())
            ShowInfoMessage(tr("The support mail address is not configured."), activeForm());
        else
            openAddress(mail);
    });
    connect(acHelp, &QAction::triggered, this, [this] { OpenServiceAddress(kHelpKey, activeForm()); });
    connect(acBrowseLarkspanSpace, &QAction::triggered, this, [this] { OpenHomePage(); });
    connect(acGoMainForm, &QAction::triggered, this, [] {
        if (dmApplicationMain)
            dmApplicationMain->ShowMainWindow();
    });
    connect(acCheckForUpdate, &QAction::triggered, this, [this] { CheckForUpdate(); });
    // The wizards of accounts and backups belong to windows not finished yet: their commands stay
    // off rather than pretend, and say why.
    connect(acOnlineStorageSetup, &QAction::triggered, this, [this] { RunOnlineStorageSetup(); });
    if (!OnlineStorageRunners().RunOnlineStorageSetup)
        PvJDisableWaitingCommand(acOnlineStorageSetup, tr("Blog accounts come with publishing."));
    connect(acImageUploadMethod, &QAction::triggered, this, [this] { RunImageUploadMethodSetup(); });
    if (!OnlineStorageRunners().RunImageUploadMethodSetup)
        PvJDisableWaitingCommand(acImageUploadMethod, tr("Web albums come with the photo module."));
    connect(acImportBlog, &QAction::triggered, this, [this] { RunPostBackup(); });
    if (!PostBackupWizardRunner())
        PvJDisableWaitingCommand(acImportBlog, tr("Blog accounts come with publishing."));
    connect(acBlogListProfileSetup, &QAction::triggered, this, [this] { RunBlogGroupSetup(); });
    if (!BlogGroupWizardRunner())
        PvJDisableWaitingCommand(acBlogListProfileSetup, tr("Blog groups come with publishing."));
    // false selects mode 1, the account set-up. The offers in RunBlogGroupSetup and RunPostBackup
    // pass true instead, which is mode 0 for a new account.
    connect(acNewBlogAccount, &QAction::triggered, this, [this] { RunBlogAccountSetup(false); });
    connect(acWebJotaraAccountSetup, &QAction::triggered, this, [this] { RunWebJotaraAccountSetup(); });
    // Without the program's wizard (a part run on its own) the two commands have nothing to run.
    if (!PvJBlogAccountWizardRunner())
        for (QAction* waiting : {acNewBlogAccount, acWebJotaraAccountSetup})
            PvJDisableWaitingCommand(waiting, tr("Blog accounts come with publishing."));
    // Stays on without a runner test, since RunMicroBlogAccountSetup itself returns 0 when the
    // microblog module is not there.
    connect(acNewMicroBlogAccount, &QAction::triggered, this, [this] { RunMicroBlogAccountSetup(); });
    // "Update Message" comes on once an account exists (the program's microblog hooks).
    PvJDisableWaitingCommand(acWriteMicroBlog, tr("Set up a microblog account first (\"Microblog Account\")."));
    connect(acImportPhoto, &QAction::triggered, this, [this] { RunPhotoBackup(); });
    // The upload module has to exist before this object, or no view is made and the photo backup
    // command does not follow later account changes.
    if (dmImageUploadMethod) {
        m_targetsOwner = dmImageUploadMethod;
        m_targets = dmImageUploadMethod->NewController();
        // The callback captures this object, so the destructor has to hand the view back before
        // the object goes.
        m_targets->OnChanged = [this] { UpdateImportPhotoCommand(); };
    }
    // OnChanged is set after the view is made, so the starting state has to be set by hand.
    UpdateImportPhotoCommand();
    acHelp->setShortcut(QKeySequence::HelpContents);
    // The table copies the action pointers, so it has to follow their creation. A new command
    // needs its own row here to get an icon.
    const std::pair<QAction*, const char*> pictures[] = {
        {acImportBlog, "document-save"},        {acProxySetup, "network-server"},      {acProxySetupButton, "network-server"},
        {acOptions, "preferences-system"},      {acSpellCheckOption, "tools-check-spelling"},
        {acNewBlogAccount, "contact-new"},      {acNewMicroBlogAccount, "contact-new"}, {acImageUploadMethod, "network-workgroup"},
        {acImportPhoto, "document-save"},       {acOnlineStorageSetup, "network-server"}, {acWebJotaraAccountSetup, "avatar-default"},
        {acBlogListProfileSetup, "system-users"}, {acWriteMicroBlog, "mail-message-new"}, {acCheckForUpdate, "system-software-update"},
        {acContactUs, "mail-send"},             {acHelp, "help-browser"},             {acBrowseLarkspanSpace, "web-browser"},
        {acAbout, "help-about"},                {acGoMainForm, "go-home"},
    };
    for (const auto& [action, name] : pictures)
        pv::SetCommandIcon(action, QString::fromLatin1(name));
    connect(acAbout, &QAction::triggered, this, [] { TfrmPvJDlgAbout::ShowAbout(activeForm()); });
}

// The saved owner is first compared with the current global pointer and used only when both are
// equal: the module may have been destroyed earlier, and then the saved pointer must not be
// followed.
TdmMainFunction::~TdmMainFunction()
{
    // Only the module that made the view takes it back (a later one never knew it).
    if (m_targets && m_targetsOwner && dmImageUploadMethod == m_targetsOwner)
        m_targetsOwner->RemoveController(m_targets);
}

// Runs from the constructor and on each change the upload view reports. It uses acImportPhoto
// without a test, so that action must exist before the first call. A missing upload module counts
// as no account.
void TdmMainFunction::UpdateImportPhotoCommand()
{
    const bool on = dmImageUploadMethod && dmImageUploadMethod->HasPhotoServiceAccount();
    acImportPhoto->setEnabled(on);
    acImportPhoto->setToolTip(tr("Back Up My Web Album Photos"));
    acImportPhoto->setStatusTip(on ? QString() : tr("Set up a web album account first (\"Web Album Account\")."));
}

// Tests for the account again although the command is off without one, because the method is
// public and can be called directly.
void TdmMainFunction::RunPhotoBackup()
{
    if (dmImageUploadMethod && dmImageUploadMethod->HasPhotoServiceAccount()) {
        // Execute rebuilds the photo tags after the backup.
        TfrmPvJWizardImportPhoto wizard(activeForm());
        wizard.Execute();
        return;
    }
    // A yes leads to the account set-up alone; the backup does not start afterwards and has to be
    // called again.
    if (AskYesNo(tr("You have not yet set up your web album account. Do you want to set up now?"), activeForm()) == kMrYes)
        RunPhotoSharingSetup();
}

// Reads the tooltip as it is at the call, so the hint must be set before. An action without a hint
// gives its caption: for acOnlineStorageSetup that is "Online Storage".
void PvJDisableWaitingCommand(QAction* action, const QString& reason)
{
    PvSetWaitingReason(action, action->toolTip(), reason);
}

// Shared by the account commands, which differ in the mode: 0 new account, 1 set-up, 6 community
// account, 7 personal page. A missing runner gives 0, which the callers read like any result other
// than 1: not ended with OK.
int TdmMainFunction::runAccountWizard(int mode)
{
    const TPvJBlogAccountWizardRunner& run = PvJBlogAccountWizardRunner();
    if (!run)
        return 0;
    bool saved = false;
    const int result = run(activeForm(), mode, 0, QString(), saved);
    // The refresh depends on the saved flag and not on the result, so a run that saved an account
    // but did not end with OK still refreshes the views.
    if (saved)
        TfrmPvJMain::HiddenWindow().post(kMsgPublishCompleted, 0, 0);
    return result;
}

bool TdmMainFunction::RunBlogAccountSetup(bool newAccount)
{
    return runAccountWizard(newAccount ? 0 : 1) == 1;
}

// The function-local static is created on first use, so the program can fill it through the
// returned reference before any TdmMainFunction exists. The constructor relies on that when it
// decides whether the command stays on.
std::function<int(QWidget*)>& TdmMainFunction::BlogGroupWizardRunner()
{
    static std::function<int(QWidget*)> runner;
    return runner;
}

void TdmMainFunction::RunBlogGroupSetup()
{
    // A missing article module counts as no account and leads to the offer below. With an account
    // but an empty runner the method returns without a message.
    if (dmMyArticle && dmMyArticle->CommunityAccountExists()) {
        if (const std::function<int(QWidget*)>& run = BlogGroupWizardRunner())
            run(activeForm());
        return;
    }
    // true asks for a new account (mode 0). The group wizard is not started after it, whatever the
    // result.
    if (AskYesNo(tr("You have not yet set up your blog account. Do you want to set up now?"), activeForm()) == kMrYes)
        RunBlogAccountSetup(true);
}

// Works like BlogGroupWizardRunner and must also be filled before the constructor tests it.
std::function<int(QWidget*)>& TdmMainFunction::PostBackupWizardRunner()
{
    static std::function<int(QWidget*)> runner;
    return runner;
}

// Uses the same account test and the same offer as RunBlogGroupSetup, so a change to one probably
// belongs in the other too.
void TdmMainFunction::RunPostBackup()
{
    if (dmMyArticle && dmMyArticle->CommunityAccountExists()) {
        if (const std::function<int(QWidget*)>& run = PostBackupWizardRunner())
            run(activeForm());
        return;
    }
    if (AskYesNo(tr("You have not yet set up your blog account. Do you want to set up now?"), activeForm()) == kMrYes)
        RunBlogAccountSetup(true);
}

bool TdmMainFunction::RunOnlineStorageSetup(bool)
{
    const auto& run = OnlineStorageRunners().RunOnlineStorageSetup;
    // The runner is tested before the call because calling an empty std::function throws; an empty
    // one gives false. The three methods below work the same way.
    return run && run(activeForm());
}

bool TdmMainFunction::RunFTPAccountSetup()
{
    const auto& run = OnlineStorageRunners().RunFTPAccountSetup;
    return run && run(activeForm());
}

bool TdmMainFunction::RunImageUploadMethodSetup()
{
    const auto& run = OnlineStorageRunners().RunImageUploadMethodSetup;
    return run && run(activeForm());
}

// Also the set-up that RunPhotoBackup offers when there is no web album account.
bool TdmMainFunction::RunPhotoSharingSetup()
{
    const auto& run = OnlineStorageRunners().RunPhotoSharingSetup;
    return run && run(activeForm());
}

// Hands back the wizard's own number instead of a bool, so a caller has to compare it; 0 also
// stands for a missing module.
int TdmMainFunction::RunMicroBlogAccountSetup()
{
    if (!dmMicroBlogAccount)
        return 0;
    return ShowMicroBlogAccountWizard(0, 0, activeForm());
}

bool TdmMainFunction::RunWebJotaraAccountSetup()
{
    return runAccountWizard(6) == 1;
}

bool TdmMainFunction::RunWebJotaraPageSetup()
{
    return runAccountWizard(7) == 1;
}

// The new action is a child of this object and is deleted with it. An empty hint is not set, and
// QAction then shows the caption as tooltip.
QAction* TdmMainFunction::add(const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    return action;
}

// Missing options and a setting of blanks alone both give an empty string, so callers need just
// one test for "not configured".
QString TdmMainFunction::ServiceAddress(const QString& key)
{
    if (!PvAmbrel || !PvAmbrel->AppOptions())
        return QString();
    return PvAmbrel->AppOptions()->ReadString(kServicesSection, key, QString()).trimmed();
}

QString TdmMainFunction::ContactMailAddress(const QString& address, const QString& subject, const QString& body)
{
    if (address.trimmed().isEmpty())
        return QString();
    // toPercentEncoding turns the text into UTF-8 and then plain ASCII, so fromLatin1 loses
    // nothing. "Feedback for Jotara" becomes "Feedback%20for%20Jotara", and "&" becomes "%26" and
    // cannot start another field. The three parts go into one arg() call, which fills the places
    // in a single pass; with chained calls the "%20" of an earlier part would be taken for a place
    // marker.
    auto encode = [](const QString& part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); };
    // The address keeps its "@"; every other character that could start another part is encoded.
    return QStringLiteral("mailto:%1?subject=%2&Body=%3")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@")), encode(subject), encode(body));
}

void TdmMainFunction::OpenServiceAddress(const QString& key, QWidget* owner)
{
    const QString address = ServiceAddress(key);
    if (address.isEmpty()) {
        ShowInfoMessage(tr("This address is not configured."), owner);
        return;
    }
    openAddress(address);
}

void TdmMainFunction::CheckForUpdate()
{
    // The QPointer becomes null when the wizard is deleted, and the next check then opens a new
    // one. A wizard that still exists but is hidden is shown again, so show() comes before raising
    // and activating it.
    if (m_versionWizard) {
        m_versionWizard->show();
        m_versionWizard->raise();
        m_versionWizard->activateWindow();
        return;
    }
    // Read at each check, so a changed address applies at once; empty says "not configured".
    if (dmQeTaskManager)
        dmQeTaskManager->VersionCheckAddress = ServiceAddress(kVersionCheckKey);
    m_versionWizard = TfrmPvJWizardVersionCheck::OpenCheckNow();
}

// Null when no wizard was opened or the last one has been deleted; test the result at each use
// instead of keeping it.
TfrmPvJWizardVersionCheck* TdmMainFunction::VersionWizard() const
{
    return m_versionWizard.data();
}

void TdmMainFunction::OpenHomePage()
{
    OpenServiceAddress(kHomePageKey, activeForm());
}
