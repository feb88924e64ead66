// The community account pages of the sign-in form and its calls into the task hub.
#include "core/frmLoadDatabase.h"

#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "core/PvAmbrel.h"
#include "core/PvJSystemUtils.h"
#include "core/PvLkContextLabel.h"
#include "core/frmPvJWizardUpgradeDBTips.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Format.h"
#include "platform/MessageWindow.h"
#include "task_hub/PvJCommunityRecords.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QPushButton>

namespace {

// The same number is used to post in onBlogListsComplete and to register the handler in
// connectCommunity, so both follow a change made here.
constexpr int kMsgBlogLists = 3379;
const QString kBrand = QStringLiteral("Velmoor");
// Light red of a box the service refused (red 254, green 169, blue 182).
const QString kErrorStyle = QStringLiteral("background-color: rgb(254, 169, 182);");

// An empty error clears both the tooltip and the colour, so the same call marks a box and unmarks
// it.
void markBox(QLineEdit* box, const QString& error)
{
    box->setToolTip(error);
    box->setStyleSheet(error.isEmpty() ? QString() : kErrorStyle);
}

} // namespace

// Registers the blog list message first, which needs no hub, then the three hub callbacks. The
// callbacks are plain assignments on the shared hub object, so they replace whatever was set there
// before.
void TfrmLoadDatabase::connectCommunity()
{
    // The message carries no data. The result waits in m_blogLists, and handleBlogLists picks it
    // up from there.
    m_window->setHandler(kMsgBlogLists, [this](const pv::Message&) {
        handleBlogLists();
        return qintptr(0);
    });
    if (!dmQeTaskManager)
        return;
    // The pointer turns null when the form is destroyed, so a reply that arrives later is dropped
    // instead of reaching a dead form.
    QPointer<TfrmLoadDatabase> self(this);
    dmQeTaskManager->OnGetUserInfoComplete = [self](const TPvJQeTaskGetUserInfoCompleteRec& info) {
        if (self)
            self->onUserInfoComplete(info);
    };
    dmQeTaskManager->OnSignUpComplete = [self](const TPvJSignupSNSAccountCompleteInfoRec& info) {
        if (self)
            self->onSignUpComplete(info);
    };
    dmQeTaskManager->OnGetBlogListsComplete = [self](const TPvJCommunityBlogListCompleteRec& info) {
        if (self)
            self->onBlogListsComplete(info);
    };
}

// Empties the callbacks without checking who set them, so a form that connected in the meantime
// would stop getting replies too.
void TfrmLoadDatabase::disconnectCommunity()
{
    if (!dmQeTaskManager)
        return;
    dmQeTaskManager->OnGetUserInfoComplete = {};
    dmQeTaskManager->OnSignUpComplete = {};
    dmQeTaskManager->OnGetBlogListsComplete = {};
}

void TfrmLoadDatabase::applyProxySettings()
{
    if (dmQeTaskManager)
        dmQeTaskManager->ApplyProxySettings();
}

void TfrmLoadDatabase::loadCommunityAccount(bool version4300)
{
    if (PvAmbrel && PvAmbrel->CommunityAccounts())
        PvAmbrel->CommunityAccounts()->LoadAccount(version4300);
}

void TfrmLoadDatabase::addAnonymousPlanningTask()
{
    if (PvAmbrel && PvAmbrel->CommunityAccounts())
        PvAmbrel->CommunityAccounts()->AddAnonymousPlanningTask();
}

// A set UpgradeQuestion answers in place of the wizard, and no window is opened then. The wizard
// is a child of this form and lives until the form is destroyed.
std::uint8_t TfrmLoadDatabase::askUpgrade(const QString& databasePath)
{
    if (UpgradeQuestion)
        return UpgradeQuestion(databasePath);
    auto* wizard = new TfrmPvJWizardUpgradeDBTips(this);
    QString backupFile;
    const std::uint8_t answer = wizard->Execute(databasePath, backupFile);
    return answer;
}

// --- account mode ---

void TfrmLoadDatabase::SetAccount(const TPvQjBlogAccountInfoRec& account)
{
    // The form works on its own copy. The caller's record stays as it was until TakeAccount copies
    // the result back.
    m_account = std::make_shared<TPvQjBlogAccountInfoRec>(account);
    setWindowTitle(QStringLiteral("Velmoor Account"));
    btnCreateNew->hide();
    btnOpenExisting->hide();
    if (account.Present) {
        lblSNSDescription->setText(QStringLiteral("If you have changed Velmoor account password, please update it here."));
        cxtedSNSUserName->setText(account.UserName);
        // The locked name box also marks update mode: updateButtons reads it to caption Next as
        // Update and to block Back.
        cxtedSNSUserName->setEnabled(false);
        cxtedSNSPassword->setText(account.Password);
        ShowPage(kPageSNSAccount);
    } else {
        // With no account present nothing is held. onUserInfoComplete creates the record once the
        // service has accepted the credentials.
        m_account.reset();
        lblSNSDescription->setText(QStringLiteral("Please enter Velmoor account credentials to join our web jotara community."));
        ShowPage(kPageTestConfirm);
    }
    // This check comes last because it overrides the page and the description chosen above. Cancel
    // stays usable, as it is not among the controls disabled here.
    if (!dmQeTaskManager || dmQeTaskManager->CommunityServiceAddress().isEmpty()) {
        // Nothing to talk to: the pages say so instead of failing later.
        lblSNSDescription->setText(QStringLiteral("The Velmoor account service is not configured."));
        ShowPage(kPageSNSAccount);
        cxpcLoadDatabase->setEnabled(false);
        btnNext->setEnabled(false);
    }
}

// Succeeds only after handleBlogLists has saved the account. Otherwise it returns false and leaves
// the caller's record untouched.
bool TfrmLoadDatabase::TakeAccount(TPvQjBlogAccountInfoRec& account) const
{
    if (!m_accountTaken || !m_account)
        return false;
    account = *m_account;
    return true;
}

// Starts the chain GetUserInfo, onUserInfoComplete, onBlogListsComplete, handleBlogLists. It runs
// from the account page and also from onSignUpComplete, which fills the two boxes beforehand.
void TfrmLoadDatabase::nextSNSAccount()
{
    const QString user = cxtedSNSUserName->text().trimmed();
    const QString password = cxtedSNSPassword->text().trimmed();
    if (user.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your username."), this);
        cxtedSNSUserName->setFocus();
        return;
    }
    if (password.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your password."), this);
        cxtedSNSPassword->setFocus();
        return;
    }
    // The page is switched before the controls are disabled because ShowPage runs updateButtons,
    // which can enable Back again. The 0 of 0 passed to setProgress becomes a range of 0 to 1 and
    // shows an empty bar.
    ShowPage(kPageProgress);
    setProgress(pv::Format(QStringLiteral("Verifying %s account..."), {kBrand}), 0, 0);
    setPageControlsEnabled(false);
    if (dmQeTaskManager)
        dmQeTaskManager->GetUserInfo(user, password);
}

void TfrmLoadDatabase::nextSignup()
{
    // One row per rule. The rows are tried in order and the first failure is reported, so the
    // order decides which message wins: an empty username fails the first two rows but gets the
    // "enter your username" text.
    struct Check {
        QLineEdit* box;
        bool failed;
        const char* message;
    };
    // Values are trimmed before they are checked, so "abcd " counts as 4 characters and is refused
    // as too short.
    const QString user = cxtedSignupUserName->text().trimmed();
    const QString password = cxtedSignupPassword->text().trimmed();
    const QString confirm = cxtedSignupConfirm->text().trimmed();
    const QString email = cxtedSignupEmail->text().trimmed();
    const QString name = cxtedSignupActualName->text().trimmed();
    const Check checks[] = {
        {cxtedSignupUserName, user.isEmpty(), "Please enter your username."},
        {cxtedSignupUserName, user.size() < 5, "Username must have at least 5 characters."},
        {cxtedSignupPassword, password.isEmpty(), "Please enter your password."},
        {cxtedSignupConfirm, confirm.isEmpty(), "Please confirm your password."},
        {cxtedSignupConfirm, confirm != password, "Your password does not match."},
        {cxtedSignupEmail, email.isEmpty(), "Please enter your email."},
        {cxtedSignupActualName, name.isEmpty(), "Please enter your actual name."},
    };
    for (const Check& c : checks)
        if (c.failed) {
            ShowInfoMessage(QString::fromUtf8(c.message), this);
            c.box->setFocus();
            return;
        }
    ShowPage(kPageProgress);
    setProgress(pv::Format(QStringLiteral("Registering %s account..."), {kBrand}), 0, 0);
    setPageControlsEnabled(false);
    if (dmQeTaskManager)
        dmQeTaskManager->SignUpCommunityAccount(user, password, email, name);
}

// Result 0 goes straight on to signing in, 1 can blame single fields, and other values show just
// the general error text. Old marks are cleared first so that a corrected box does not stay red.
void TfrmLoadDatabase::onSignUpComplete(const TPvJSignupSNSAccountCompleteInfoRec& info)
{
    markBox(cxtedSignupUserName, QString());
    markBox(cxtedSignupEmail, QString());
    setPageControlsEnabled(true);
    if (info.Result == 0) {
        // nextSNSAccount and later onUserInfoComplete read the account page's boxes, so the new
        // credentials have to be copied there first.
        cxtedSNSUserName->setText(cxtedSignupUserName->text().trimmed());
        cxtedSNSPassword->setText(cxtedSignupPassword->text().trimmed());
        ShowPage(kPageSNSAccount);
        nextSNSAccount();
        return;
    }
    // Must come before the focus is set below, because ShowPage itself moves the focus to the
    // first usable field.
    ShowPage(kPageSignupInfo);
    QStringList texts;
    // When both fields are refused, both boxes are marked, both texts appear in one message with a
    // blank line between them, and the focus goes to the username.
    if (info.Result == 1) {
        QLineEdit* focus = nullptr;
        if (!info.UserNameError.isEmpty()) {
            markBox(cxtedSignupUserName, info.UserNameError);
            texts << info.UserNameError;
            focus = cxtedSignupUserName;
        }
        if (!info.EmailError.isEmpty()) {
            markBox(cxtedSignupEmail, info.EmailError);
            texts << info.EmailError;
            if (!focus)
                focus = cxtedSignupEmail;
        }
        if (focus)
            focus->setFocus();
    }
    // A failure with no field to blame still says why.
    if (texts.isEmpty() && !info.ErrorText.isEmpty())
        texts << info.ErrorText;
    if (!texts.isEmpty())
        ShowErrorMessage(texts.join(QStringLiteral("\r\n\r\n")), this);
}

// On success the controls stay disabled, since the blog lists are still to come. On failure they
// are enabled before ShowPage, which skips disabled fields when it looks for one to focus.
void TfrmLoadDatabase::onUserInfoComplete(const TPvJQeTaskGetUserInfoCompleteRec& info)
{
    if (info.Kind != 0) {
        ShowInfoMessage(info.ErrorBrief, this);
        if (!info.HomePage.isEmpty())
            pv::openOutsideLink(info.HomePage);
        setPageControlsEnabled(true);
        ShowPage(kPageSNSAccount);
        return;
    }
    auto account = std::make_shared<TPvQjBlogAccountInfoRec>();
    account->Present = true;
    account->Id = 1;
    account->UserId = info.UserId;
    account->UserKey = info.UserKey;
    account->Name = info.Name;
    // Name and password come from the boxes, not from the reply. They are trimmed exactly as in
    // nextSNSAccount, so the stored values match the verified ones.
    account->UserName = cxtedSNSUserName->text().trimmed();
    QString digest;
    // The name is lowered before hashing, so "ABC" and "abc" give the same hash.
    TPvJSystemUtils().GetDigest(account->UserName.toLower(), digest);
    account->UserNameHash = digest.toLower();
    account->Password = cxtedSNSPassword->text().trimmed();
    account->HostId = kCommunityHostId;
    account->HostCapabilities = dmQeTaskManager ? dmQeTaskManager->GetHostCapabilities(kCommunityHostId) : 0;
    account->Enabled = 1;
    account->BlogHomePage = info.HomePage;
    m_account = account;
    setProgress(QStringLiteral("Retrieving web jotaras..."));
    if (dmQeTaskManager)
        dmQeTaskManager->GetCommunityBlogLists(account->BlogHomePage, account->UserName, account->Password);
}

void TfrmLoadDatabase::onBlogListsComplete(const TPvJCommunityBlogListCompleteRec& info)
{
    // Handled after the hub's own handler has returned.
    m_blogLists = std::make_shared<TPvJCommunityBlogListCompleteRec>(info);
    // Posting lets the hub's callback finish before any dialog opens or the form closes.
    m_window->post(kMsgBlogLists);
}

void TfrmLoadDatabase::handleBlogLists()
{
    // Takes the result and clears the member in one step. If two results arrive before the first
    // message is handled, the first message gets the newer one and the second finds null and
    // returns.
    const std::shared_ptr<TPvJCommunityBlogListCompleteRec> lists = std::exchange(m_blogLists, nullptr);
    if (!lists)
        return;
    auto fail = [this](const QString& text) {
        ShowErrorMessage(text, this);
        // Enabling has to precede the page choice: a child of a disabled widget reports itself
        // disabled, so the name box would look locked whatever its own state.
        setPageControlsEnabled(true);
        ShowPage(rbUseSNSAccount->isChecked() || !cxtedSNSUserName->isEnabled() ? kPageSNSAccount : kPageTestConfirm);
    };
    if (lists->Failed || !m_account) {
        fail(lists->ErrorText);
        return;
    }
    TPvJSNSAccountManager* manager = PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
    TPvJAddAccountBlogListInfoArray blogs;
    for (const TPvLkCommunityBlogRec& blog : lists->Blogs)
        blogs.push_back({blog, {}, {}, -70000.0});
    bool hasCategoriesOrLabels = false, hasTags = false, everyBlogGotStorage = false;
    TPvLkBlogAccountCompleteInfoRec saved;
    QString error;
    // Without a manager SaveAccount is not called and error stays empty, which leads to the
    // general text below.
    if (!manager
        || !TdmCreateBlogAccount().SaveAccount(cxtedSNSUserName->isEnabled(), *m_account, blogs, hasCategoriesOrLabels, hasTags,
                                               everyBlogGotStorage, saved, error)) {
        fail(error.isEmpty() ? QStringLiteral("The Velmoor account could not be saved.") : error);
        return;
    }
    // The saved account replaces the held one and its notices everybody's.
    *m_account = saved.Account;
    manager->SetAccount(saved.Account);
    // If the reload reports failure, the manager is given the saved record once more.
    if (!manager->LoadAccount(true))
        manager->SetAccount(saved.Account);
    // Set before the form closes, because ShowCommunityAccountForm calls TakeAccount as soon as
    // exec returns.
    m_accountTaken = true;
    SetModalResult(1);
    done(1);
}

int ShowCommunityAccountForm(TPvQjBlogAccountInfoRec& account)
{
    // The form can be destroyed along with its parent window while exec runs. The pointer is then
    // null, TakeAccount is skipped and the delete does nothing.
    QPointer<TfrmLoadDatabase> form = new TfrmLoadDatabase(QApplication::activeWindow(), true);
    form->SetAccount(account);
    const int result = form->exec();
    if (form && result == 1)
        form->TakeAccount(account);
    delete form.data();
    return result;
}
