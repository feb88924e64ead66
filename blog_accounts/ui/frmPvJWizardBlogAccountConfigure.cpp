// The account wizard's other entry modes (configure, refresh, remove) and the community account's
// pages: sign-in, sign-up, a personal web jotara and the journals shares go to.
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "core/PvJSystemUtils.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

namespace {

const QString kBrand = QStringLiteral("Velmoor");
// AccountId values are compared with this id to tell the community account from the others. It is
// the id every record built for that account carries, so saving, refreshing and configuring all
// meet in the same row.
constexpr int kCommunityAccount = 1;
constexpr int kMsgShowBlogListView = 2246;
// The add path's window title, kept while the community pages show theirs.
constexpr const char* kAddTitle = "pvAddPathTitle";


// A page with the shared header texts and these buttons (all visible).
TPvQjPageInfoRec pageInfo(int page, bool back, std::uint8_t nextKind, const QString& nextCaption, bool cancel, std::uint8_t cancelKind,
                          QWidget* focus)
{
    // PvJBlogAccountPageInfo supplies the page's texts and this function overrides the buttons and
    // the focus. A caller that gives its own Next caption passes kind 0 with it; a caller that
    // passes an empty caption picks kind 1 or 2 instead.
    TPvQjPageInfoRec info = PvJBlogAccountPageInfo(page);
    info.BackButton = PvQjWizardButton(back, 1);
    info.NextButton = PvQjWizardButton(true, nextKind, nextCaption);
    info.CancelButton = PvQjWizardButton(cancel, cancelKind);
    info.FocusControl = focus;
    return info;
}

// Moves a shared control (the tree, the proxy button) onto a page's panel.
void moveInto(QWidget* widget, QWidget* panel)
{
    // A widget already on the panel is left alone, so showing the same page twice does not add it
    // to the layout again.
    if (!widget || !panel || widget->parentWidget() == panel)
        return;
    // Qt hides a widget when setParent gives it a new parent, which is why show() has to follow.
    // The widget exists once and leaves its former panel here, so each page that needs it must
    // call this before it is shown.
    widget->setParent(panel);
    if (panel->layout())
        panel->layout()->addWidget(widget);
    widget->show();
}

// A field the service refused: its hint under it and the light red; an empty error clears both.
void markField(QLineEdit* edit, QLabel* hint, const QString& error)
{
    if (hint) {
        hint->setText(error);
        hint->setVisible(!error.isEmpty());
    }
    if (!edit)
        return;
    // Only the Base colour changes. Clearing takes it from the application's palette for this
    // widget, because the field's own palette may still hold the error colour from an earlier
    // refusal.
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, error.isEmpty() ? QApplication::palette(edit).color(QPalette::Base)
                                               : QColor::fromRgb(TfrmPvJWizardBlogAccount::kFieldErrorColor));
    edit->setPalette(p);
}

// The focus moves only after the message has been shown, so the user returns to the field the text
// is about.
void warnAt(QWidget* owner, QLineEdit* field, const QString& text)
{
    ShowWarningMessage(text, owner);
    if (field)
        field->setFocus();
}

// The name is lowered before hashing, so "BlogUser" and "bloguser" give the same digest. The
// result is lowered too, so that two digests can be compared as plain text.
QString digestOf(const QString& userName)
{
    QString digest;
    TPvJSystemUtils().GetDigest(userName.toLower(), digest);
    return digest.toLower();
}

// The homepage as page 7 takes it: trimmed, "http://" in front when there is no scheme.
QString normalisedHomepage(const QString& text)
{
    const QString url = text.trimmed();
    if (url.isEmpty() || url.contains(QStringLiteral("://")))
        return url;
    return QStringLiteral("http://") + url;
}

// The grid lists the accounts themselves: the built-in community groups are not accounts one
// could configure or remove.
void showAccountsOnly(TPvLkBlogListDataController* controller)
{
    if (!controller)
        return;
    pv::DataCursor& view = controller->ViewCursor();
    const QString filter = QStringLiteral("BlogListType in (%1, %2)").arg(PvBlogListKind::CommunityAccount).arg(PvBlogListKind::Account);
    // The filter stays on the controller's cursor between pages. It is set again only if its text
    // differs or filtering is switched off, so repeated calls leave the view and its position
    // alone.
    if (view.filter() != filter || !view.filtered()) {
        view.setFilter(filter);
        view.setFiltered(true);
    }
}

// The account's user name from the store: kept plain, older rows enciphered with the account id.
QString storedUserName(int accountId)
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    TPvQjExecResultRec result;
    // The result is empty when there is no store, when the query fails or when no name is stored;
    // callers cannot tell these cases apart.
    const QString stored = dmQessikDB->DBTask()->BlogAccount()->GetUserName(accountId, result);
    if (result.Failed || stored.isEmpty())
        return {};
    QString plain;
    // The account id in decimal is the key, so the id passed in must be the one the row belongs
    // to. An empty result is taken to mean that the stored text was plain, and that text is
    // returned unchanged.
    TPvJSystemUtils().Decrypt(stored, QString::number(accountId), plain);
    if (plain.isEmpty())
        return stored; // not enciphered
    return plain.remove(QStringLiteral("[==VMZQODR==]"));
}

} // namespace

// --- Main page and the account grid ---

void TfrmPvJWizardBlogAccount::ShowMainPage()
{
    // State left by an earlier path is dropped first, including the flag that sends a finished
    // community sign-in on to the new account page. Going Back to this page therefore starts the
    // choice afresh.
    ResetState();
    CommunityBeforeNewBlog = false;
    showAccountsOnly(AccountController);
    const bool hasAccounts = AccountController && !AccountController->IsEmpty();
    for (QWidget* w : {static_cast<QWidget*>(rbConfigureAccount), static_cast<QWidget*>(lblConfigureAccountDesc),
                       static_cast<QWidget*>(rbRemoveAccount), static_cast<QWidget*>(lblRemoveAccountDesc)})
        if (w)
            w->setEnabled(hasAccounts);
    // Disabling a radio button does not uncheck it. Without this, Configure or Remove could stay
    // chosen on an empty list, and Next, which reads these buttons, would open an empty grid.
    if (!hasAccounts && !rbAddAccount->isChecked())
        rbAddAccount->setChecked(true);
    EditMode = emNew;
    TPvQjPageInfoRec info = pageInfo(pgMain, false, 1, QString(), true, 1, nullptr);
    ShowPage(info);
}

// One page serves both configuring and removing. EditMode records which one is active, and both
// the Next handling of this page and DeleteFocusedAccount test it, so it must be set before the
// page appears.
void TfrmPvJWizardBlogAccount::ShowAccountsPage(bool removeMode)
{
    EditMode = removeMode ? emRemove : emConfigure;
    showAccountsOnly(AccountController);
    if (grdAccounts && grdAccounts->model()) {
        // The delete buttons are the grid's last column.
        const int deleteColumn = grdAccounts->model()->columnCount() - 1;
        // With four columns the delete buttons are column 3, hidden unless accounts are being
        // removed. The test against 0 keeps a grid with a single column, or with none, from losing
        // its only content.
        if (deleteColumn > 0)
            grdAccounts->setColumnHidden(deleteColumn, !removeMode);
    }
    if (AccountController)
        AccountController->GoFirst();
    // In modes 2 and 3 the Back button is off on this page; in the other modes it leads to the
    // main page.
    const bool back = Mode != 2 && Mode != 3;
    TPvQjPageInfoRec info;
    if (removeMode) {
        info = pageInfo(pgAccounts, back, 1, QString(), true, 1, grdAccounts);
        info.Title = QStringLiteral("Remove Blog Account");
        info.Description = QStringLiteral("Only local accounts will be removed");
        // Removal happens in the grid, row by row, so there is no next step here.
        // NextConfigurePage likewise does nothing on this page unless EditMode is emConfigure.
        info.NextButton.Enabled = false;
    } else {
        info = pageInfo(pgAccounts, back, 1, QString(), true, 2, grdAccounts);
    }
    ShowPage(info);
}

// Acts on the focused row only, and only while the page is in remove mode, so a call that arrives
// while configuring cannot delete an account. The viewport is repainted because the delete buttons
// belong to rows that have just changed.
void TfrmPvJWizardBlogAccount::DeleteFocusedAccount()
{
    if (EditMode != emRemove || !AccountController)
        return;
    AccountController->DeleteFocusedAccount();
    if (grdAccounts)
        grdAccounts->viewport()->update();
}

// --- One existing account ---

void TfrmPvJWizardBlogAccount::LoadAccount()
{
    if (!AccountController)
        return;
    TPvQjBlogAccountInfoRec info;
    // When the account cannot be read, the method leaves before touching anything, so the fields,
    // HostId and AccountInfo keep their former values.
    if (!AccountController->GetAccountInfo(AccountId, info))
        return;
    // Loading stays set while the fields are filled, which marks these changes as the program's
    // own and not the user's. It is cleared only after the blog lists have been loaded too.
    Loading = true;
    HostId = info.HostId;
    edtAccountName->setText(info.Name);
    info.UserName = storedUserName(AccountId);
    edtUserName->setText(info.UserName);
    edtPassword->setText(info.Password);
    Token = info.Token;
    TokenSecret = info.TokenSecret;
    // The record's homepage is built from its permalink, and the user name above is replaced by
    // the readable one. AccountInfo is assigned further down, after both, so that later steps work
    // with the corrected values and not with the raw row.
    info.BlogHomePage = normalisedHomepage(info.Permalink);
    if (edtBlogUrl)
        edtBlogUrl->setText(info.BlogHomePage);
    UsesWebLogin = dmQeTaskManager && dmQeTaskManager->HostUsesWebLogin(HostId);
    AccountInfo = info;
    LoadAccountBlogLists();
    Loading = false;
}

void TfrmPvJWizardBlogAccount::ShowConfigurePage()
{
    ShowPage(pageInfo(pgConfigure, true, 1, QString(), true, 2,
                      rbConfigureProperties));
}

void TfrmPvJWizardBlogAccount::ShowRefreshPage()
{
    ShowPage(pageInfo(pgRefresh, Mode != 3, 1, QString(), true, 2,
                      rbRefreshBasic));
}

// Checks the typed credentials without storing them. Sign-in kind 2 asks the service for the blog
// lists, and ProcessConfigureBlogLists then returns to the account details whether or not it
// worked. New accounts are excluded because their sign-in already does this.
void TfrmPvJWizardBlogAccount::VerifyCredentials()
{
    if (IsNew || EditMode != emConfigure)
        return;
    StartSignIn(2);
}

// Ends the configure path for an account with a password. The radio button on the configure page
// decides what is written: either the account's name, user name and password, or every row of the
// blog list cursor. The window closes only if nothing was refused.
void TfrmPvJWizardBlogAccount::SaveConfiguration()
{
    if (!CheckAccountDetails())
        return;
    const QString name = edtAccountName->text().trimmed();
    const QString userName = edtUserName->text().trimmed();
    const QString password = edtPassword->text();
    try {
        if (rbConfigureProperties->isChecked()) {
            AccountController->UpdateBlogAccountBasicInfo(AccountId, name, userName, password, Token, TokenSecret);
            // The community account manager holds its own name and password besides the stored
            // row. Both are updated here, otherwise RebuildCommunityAccount could go on filling
            // gaps from outdated values.
            if (AccountId == kCommunityAccount)
                if (TPvJSNSAccountManager* manager = CommunityAccounts()) {
                    manager->SetAccountName(name);
                    manager->SetPassword(password);
                }
        } else if (dmBloggingDB && dmBloggingDB->cdsBlogListCursor) {
            pv::DataCursor& rows = *dmBloggingDB->cdsBlogListCursor;
            for (rows.first(); !rows.eof(); rows.next())
                dmBloggingDB->SaveBlogList(rows, int(rows.asInteger(QStringLiteral("PQZJBL_ID"))));
        }
    } catch (const pv::Exception& e) {
        // A refused save keeps the page: the user can correct it or cancel.
        ShowErrorMessage(e.message(), this);
        return;
    }
    AccountSaved = true;
    CloseWithOk();
}

// --- Blog lists of the other sign-in kinds ---

void TfrmPvJWizardBlogAccount::RebuildCommunityAccount()
{
    // Builds AccountInfo for the community account from two sources, the stored row and the
    // manager's copy. It must run before StartSignIn(5) or StartSignIn(6), which send the
    // homepage, user name and password held in AccountInfo, and before the account is saved.
    TPvJSNSAccountManager* manager = CommunityAccounts();
    TPvQjBlogAccountInfoRec info;
    if (!AccountController || !AccountController->GetAccountInfo(kCommunityAccount, info)) {
        if (manager)
            info = manager->Account();
    }
    if (manager) {
        const TPvQjBlogAccountInfoRec& held = manager->Account();
        // User name and key always come from the manager, whatever the row says. The fields below
        // are only filled when the row left them empty, so a stored password or homepage wins over
        // the manager's.
        info.UserName = held.UserName;
        info.UserKey = held.UserKey;
        if (info.UserId.isEmpty())
            info.UserId = held.UserId;
        if (info.Password.isEmpty())
            info.Password = held.Password;
        if (info.BlogHomePage.isEmpty())
            info.BlogHomePage = held.BlogHomePage;
        if (info.Name.isEmpty())
            info.Name = held.Name;
    }
    info.Present = true;
    info.Id = kCommunityAccount;
    info.HostId = kCommunityHostId;
    // The hash is worked out after the user name has been settled above; computed earlier, it
    // could belong to the name from the stored row.
    info.UserNameHash = digestOf(info.UserName);
    info.HostCapabilities = dmQeTaskManager ? dmQeTaskManager->GetHostCapabilities(kCommunityHostId) : 0;
    info.Enabled = 1;
    AccountInfo = info;
    AccountId = kCommunityAccount;
    HostId = kCommunityHostId;
}

// Saves the account from the reply; a refused save shows the store's message.
bool TfrmPvJWizardBlogAccount::SaveConfiguredAccount(bool community)
{
    if (!SaveAccount(community)) {
        // With an empty SaveError the refusal shows no message here. The caller still gets false
        // and has to choose the page to return to.
        if (!SaveError.isEmpty())
            ShowErrorMessage(SaveError, this);
        return false;
    }
    AccountSaved = true;
    return true;
}

// Second half of StartSignIn: once the blog lists have arrived or failed, SignInKind says which
// path asked and so which page comes next. Kind 0, the plain add path, falls to the default and is
// not handled here. An aborted task changes nothing, so the page the user is on stays.
void TfrmPvJWizardBlogAccount::ProcessConfigureBlogLists()
{
    const bool ok = TaskState == tsSucceeded;
    if (TaskState == tsAborted)
        return;
    const auto verifying = [this] { SetStatus(pv::Format(QStringLiteral("Verifying %s account..."), kBrand), false); };
    switch (SignInKind) {
    case 1: // refresh of the account's blogs
        if (!ok) {
            ShowAccountDetails(false);
            return;
        }
        verifying();
        // For the community account the record is rebuilt before saving, since the user key comes
        // from the manager. Other accounts keep the AccountInfo that LoadAccount prepared.
        if (AccountId == kCommunityAccount)
            RebuildCommunityAccount();
        if (SaveConfiguredAccount(AccountId == kCommunityAccount)) {
            ShowBlogListPage(ekRefreshed);
            LoadAccountBlogLists();
        } else {
            ShowRefreshPage();
        }
        return;
    case 2: // "&Verify"
        if (ok)
            SetStatus(QStringLiteral("Account validation passed."), true);
        ShowAccountDetails(true);
        return;
    case 3: // after sign-up
        // The account is saved only now, after both the user info and the blog lists have been
        // fetched; a failure of either the task or the save returns to the sign-up page.
        // CommunityBeforeNewBlog is tested next because this sign-up may be just a detour of
        // adding another blog.
        if (!ok || !SaveConfiguredAccount(true))
            ShowSignUpPage();
        else if (CommunityBeforeNewBlog)
            ShowNewAccountPage();
        else
            ShowConfigureWebJotaraPage(false);
        return;
    case 4: // sign-in or a new password
        if (!ok || !SaveConfiguredAccount(true)) {
            // Sign-in and changing the password share one page and one task kind. IsNew tells them
            // apart, both for the page to return to and, further down, for whether the wizard goes
            // on or closes.
            if (IsNew)
                ShowSignIn();
            else
                ShowChangePassword();
            return;
        }
        if (CommunityBeforeNewBlog) {
            ShowNewAccountPage();
        } else if (IsNew) {
            ShowConfigureWebJotaraPage(false);
        } else {
            ShowInfoMessage(QStringLiteral("Your password has been updated."), this);
            CloseWithOk();
        }
        return;
    case 5: // web jotara settings
        // A failed task and a refused save both fall through to the settings page, which gets back
        // the Back button state it had before.
        if (ok) {
            RebuildCommunityAccount();
            if (SaveConfiguredAccount(true)) {
                ShowCommunityBlogs(false);
                return;
            }
        }
        ShowConfigureWebJotaraPage(WebJotaraBackEnabled);
        return;
    case 6: // after a new web jotara; a failure stays on the progress page, Cancel leads back
        if (!ok)
            return;
        verifying();
        RebuildCommunityAccount();
        if (SaveConfiguredAccount(true))
            ShowCommunityBlogs(false);
        else
            ShowNewWebJotaraPage();
        return;
    default:
        return;
    }
}

void TfrmPvJWizardBlogAccount::ShowNewAccountPage()
{
    // Arriving from the community detour, the wizard returns to the plain add path: mode 1 again
    // and the window title saved in NextConfigurePage. The flag is cleared at the same time so
    // that this happens once per detour.
    if (CommunityBeforeNewBlog) {
        CommunityBeforeNewBlog = false;
        Mode = 1;
        setWindowTitle(property(kAddTitle).toString());
    }
    // The identity of a formerly loaded account is dropped. AccountId 0 marks an account not
    // stored yet, and HostId 0 makes StartSignIn look the interface up by auto-discovery unless
    // the homepage lookup finds a host first.
    IsNew = true;
    AccountId = 0;
    HostId = 0;
    EditMode = emNew;
    // Without the community service there is no free blog to sign up for.
    const bool configured = !PvJCommunityDomain().isEmpty();
    rbSignUpOstrel->setEnabled(configured);
    // A disabled radio button can still be checked, so the choice is moved to one that Next can
    // follow.
    if (!configured)
        rbAddCurrentBlog->setChecked(true);
    ShowPage(pageInfo(pgNewAccount, Mode != 0, 1, QString(), true, 2, rbAddCurrentBlog));
}

// --- Community account ---

void TfrmPvJWizardBlogAccount::ShowWebJotaraPage()
{
    ShowPage(pageInfo(pgWebJotara, false, 1,
                      QString(), true, 2, rbConfigureCommunityUser));
}

void TfrmPvJWizardBlogAccount::ShowCommunityUserPage()
{
    ShowPage(pageInfo(pgCommunityUser, false, 1, QString(), true, 2,
                      rbCreateNewSNS));
}

// Shares its page with ShowChangePassword; the caption of Next is the only difference. When the
// user name is read-only the password gets the focus, as it is the only field of the two left to
// fill in.
void TfrmPvJWizardBlogAccount::ShowSignIn()
{
    moveInto(btnProxy, pnlSignInProxy);
    QWidget* focus = edtSNSUserName->isReadOnly() ? static_cast<QWidget*>(edtSNSPassword) : edtSNSUserName;
    ShowPage(pageInfo(pgSignIn, true, 0, QStringLiteral("Sign &In"), true, 2, focus));
}

void TfrmPvJWizardBlogAccount::ShowChangePassword()
{
    moveInto(btnProxy, pnlSignInProxy);
    QWidget* focus = edtSNSUserName->isReadOnly() ? static_cast<QWidget*>(edtSNSPassword) : edtSNSUserName;
    ShowPage(pageInfo(pgSignIn, true, 0, QStringLiteral("&Save"), true, 2, focus));
}

void TfrmPvJWizardBlogAccount::ShowSignUpPage()
{
    moveInto(btnProxy, pnlSignUpProxy);
    ShowPage(pageInfo(pgSignUp, true, 0,
                      QStringLiteral("Sign &Up"), true, 2, edtSignUpUserName));
}

void TfrmPvJWizardBlogAccount::ShowConfigureWebJotaraPage(bool backEnabled)
{
    // The state is remembered because later pages come back here by Back or after a failure. Right
    // after sign-up it is false, and it has to stay false on the way back, as the account pages
    // before it are finished.
    WebJotaraBackEnabled = backEnabled;
    ShowPage(pageInfo(pgConfigureWebJotara, backEnabled, 1, QString(), true, 2, rbSignUpWebJotara));
}

void TfrmPvJWizardBlogAccount::ShowNewWebJotaraPage()
{
    // The service's address may have been set after the page was built.
    const QString domain = PvJCommunityDomain();
    if (lblWebJotaraDomain && !domain.isEmpty())
        lblWebJotaraDomain->setText(QStringLiteral(".") + domain);
    // In mode 7 Back is off on this page. In other modes BackConfigurePage uses FromTreeSetup to
    // decide whether it leads to the storage page or to the settings page.
    ShowPage(pageInfo(pgNewWebJotara, Mode != 7, 0, QStringLiteral("Sign &Up"), true, 2, edtWebJotaraName));
}

// Asks the service about the name and password in the sign-in fields, even after a sign-up;
// DoSignUpComplete copies its values there first. The flag only selects the task kind, which later
// decides the page for a failure and the sign-in kind for a success.
void TfrmPvJWizardBlogAccount::VerifyCommunityAccount(bool afterSignUp)
{
    ShowProgress(false);
    SetStatus(pv::Format(QStringLiteral("Verifying %s account..."), kBrand), false);
    // Kind and state are set before the request goes out, because DoGetUserInfoComplete drops a
    // reply that does not find this kind in the running state.
    TaskKind = afterSignUp ? tkVerifyAfterSignUp : tkVerifySignIn;
    TaskState = tsRunning;
    TaskId = dmQeTaskManager ? dmQeTaskManager->GetUserInfo(edtSNSUserName->text().trimmed(), edtSNSPassword->text()) : 0;
}

void TfrmPvJWizardBlogAccount::DoGetUserInfoComplete(const TPvJQeTaskGetUserInfoCompleteRec& reply)
{
    // Only the community mode asks; a reply after Cancel or for another step is not ours.
    if (Mode != 6 || TaskState != tsRunning || (TaskKind != tkVerifyAfterSignUp && TaskKind != tkVerifySignIn))
        return;
    // Kind 0 is success, 2 an abort and any other value a failure. TaskState leaves tsRunning
    // before the message appears, so a second reply arriving meanwhile is dropped by the test
    // above.
    if (reply.Kind != 0) {
        TaskState = reply.Kind == 2 ? tsAborted : tsFailed;
        ShowInfoMessage(reply.ErrorBrief, this);
        if (!reply.HomePage.isEmpty())
            pv::openOutsideLink(reply.HomePage);
        if (TaskKind == tkVerifyAfterSignUp)
            ShowSignUpPage();
        else if (IsNew)
            ShowSignIn();
        else
            ShowChangePassword();
        return;
    }
    TaskState = tsSucceeded;
    // The record joins what the user typed with the id, key and homepage from the reply. It has to
    // be in AccountInfo before StartSignIn, which reads the homepage and credentials from there.
    // Nothing is stored yet; that waits for the blog lists.
    TPvQjBlogAccountInfoRec info;
    info.Present = true;
    info.Id = kCommunityAccount;
    info.Name = reply.Name;
    info.UserName = edtSNSUserName->text().trimmed();
    info.UserNameHash = digestOf(info.UserName);
    info.UserId = reply.UserId;
    info.UserKey = reply.UserKey;
    info.Password = edtSNSPassword->text();
    info.HostId = kCommunityHostId;
    info.HostCapabilities = dmQeTaskManager ? dmQeTaskManager->GetHostCapabilities(kCommunityHostId) : 0;
    info.Enabled = 1;
    info.BlogHomePage = reply.HomePage;
    AccountInfo = info;
    AccountId = kCommunityAccount;
    HostId = kCommunityHostId;
    StartSignIn(TaskKind == tkVerifyAfterSignUp ? 3 : 4);
}

void TfrmPvJWizardBlogAccount::DoSignUpComplete(const TPvJSignupSNSAccountCompleteInfoRec& reply)
{
    if (TaskState != tsRunning || TaskKind != tkSignUp)
        return;
    // Marks from an earlier attempt are cleared on every reply, so a field that has been corrected
    // does not stay red when only the other one is refused again.
    markField(edtSignUpUserName, lblSignUpUserNameHint, QString());
    markField(edtSignUpEmail, lblSignUpEmailHint, QString());
    if (reply.Result == 0) {
        TaskState = tsSucceeded;
        edtSNSUserName->setText(edtSignUpUserName->text().trimmed());
        // The password was also trimmed when it was sent for sign-up. Copying it untrimmed would
        // make the following verification use a different password from the one just registered.
        edtSNSPassword->setText(edtSignUpPassword->text().trimmed());
        VerifyCommunityAccount(true);
        return;
    }
    TaskState = tsFailed;
    ShowSignUpPage();
    // Both fields may be refused at once: each gets its mark, the texts are joined into one
    // message, and the focus goes to the user name as the upper problem. The general error text is
    // used only when neither field has its own.
    QStringList texts;
    if (!reply.UserNameError.isEmpty()) {
        markField(edtSignUpUserName, lblSignUpUserNameHint, reply.UserNameError);
        edtSignUpUserName->setFocus();
        texts << reply.UserNameError;
    }
    if (!reply.EmailError.isEmpty()) {
        markField(edtSignUpEmail, lblSignUpEmailHint, reply.EmailError);
        if (reply.UserNameError.isEmpty())
            edtSignUpEmail->setFocus();
        texts << reply.EmailError;
    }
    ShowErrorMessage(texts.isEmpty() ? reply.ErrorText : texts.join(QStringLiteral("\r\n\r\n")), this);
}

void TfrmPvJWizardBlogAccount::DoCreateBlogComplete(const TPvJCreateSNSAccountBlogCompleteInfoRec& reply)
{
    if (TaskState != tsRunning || TaskKind != tkCreateBlog)
        return;
    // The key is emptied first, so NewBlogKey is filled only after a successful reply and never
    // still names a blog from an earlier attempt.
    NewBlogKey.clear();
    markField(edtWebJotaraTitle, lblWebJotaraTitleHint, QString());
    markField(edtWebJotaraName, lblWebJotaraNameHint, QString());
    if (reply.Kind == 0) {
        NewBlogKey = reply.BlogKey;
        TaskState = tsSucceeded;
        RebuildCommunityAccount(); // the journals are read with the account's own values
        StartSignIn(6);
        return;
    }
    if (reply.Kind == 2) {
        TaskState = tsAborted;
        ShowNewWebJotaraPage();
        ShowErrorMessage(reply.ErrorText, this);
        return;
    }
    TaskState = tsFailed;
    ShowNewWebJotaraPage();
    QStringList texts;
    if (!reply.TitleError.isEmpty()) {
        markField(edtWebJotaraTitle, lblWebJotaraTitleHint, reply.TitleError);
        edtWebJotaraTitle->setFocus();
        texts << reply.TitleError;
    }
    if (!reply.NameError.isEmpty()) {
        markField(edtWebJotaraName, lblWebJotaraNameHint, reply.NameError);
        if (reply.TitleError.isEmpty())
            edtWebJotaraName->setFocus();
        texts << reply.NameError;
    }
    // The general text is added only behind field errors. Without any, the line below shows it
    // alone, so it never appears twice in one message.
    if (!texts.isEmpty() && !reply.ErrorText.isEmpty())
        texts << reply.ErrorText;
    ShowErrorMessage(texts.isEmpty() ? reply.ErrorText : texts.join(QStringLiteral("\r\n\r\n")), this);
}

void TfrmPvJWizardBlogAccount::ShowCommunityBlogs(bool backAllowed)
{
    if (framTree) {
        // The tree is shared with other pages, so it is moved here, reloaded and emptied of checks
        // before the stored choice is applied. Checks left from another page would otherwise be
        // saved as visible blogs on Finish.
        moveInto(framTree, pnlCommunityTree);
        framTree->RefreshData();
        framTree->UncheckAll(0);
        QList<std::int64_t> ids;
        try {
            if (dmQessikDB)
                ids = TdmBlogListProfile::GetProfileBlogLists(*dmQessikDB, TdmBlogListProfile::kVisibilityProfileId);
        } catch (const pv::Exception& e) {
            // Without the stored choice a Finish would clear it: stay where the user was.
            ShowErrorMessage(e.message(), this);
            return;
        }
        TPvLkSelectedBlogListInfoArray visible;
        for (std::int64_t id : ids) {
            TPvLkSelectedBlogListInfoRec rec;
            rec.Id = int(id);
            visible.push_back(rec);
        }
        framTree->SetSelection(visible);
        framTree->SetVisibleColumns(TframSelectBlogListTree::vcName | TframSelectBlogListTree::vcHomepage
                                    | TframSelectBlogListTree::vcSelected);
        framTree->SetShowIcons(true);
        framTree->RefreshTree();
    }
    // The flag governs Back and Cancel together. Right after an account was saved both are off and
    // Finish is the only way on; opened from the settings page, both are available.
    TPvQjPageInfoRec info = pageInfo(pgCommunityBlogs, backAllowed, 2,
                                     QString(), backAllowed, 2, framTree);
    ShowPage(info);
}

// --- Next and Back ---

bool TfrmPvJWizardBlogAccount::NextConfigurePage(int page)
{
    // True means the page was dealt with here, even when a check refused the input and the page
    // simply stays. False leaves the page to the caller, as for the details of a new account,
    // which belong to the add path.
    switch (page) {
    case pgMain: {
        IsNew = rbAddAccount->isChecked();
        if (IsNew) {
            TPvJSNSAccountManager* manager = CommunityAccounts();
            const bool serviceConfigured = dmQeTaskManager && !dmQeTaskManager->CommunityServiceAddress().isEmpty();
            // Adding a blog first offers the community account, but only when a service address is
            // set and no such account exists yet. If the question is not answered with yes, the
            // main page stays as it is.
            if (serviceConfigured && (!manager || !manager->HasAccount())) {
                if (AskCommunityAccountQuestion(this)) {
                    // The community pages first; once the account is saved the add path goes on.
                    CommunityBeforeNewBlog = true;
                    setProperty(kAddTitle, windowTitle());
                    setWindowTitle(QStringLiteral("Velmoor Account"));
                    // DoGetUserInfoComplete accepts replies only in mode 6, so the detour has to
                    // switch to it. ShowNewAccountPage later sets mode 1 and puts the title back.
                    Mode = 6;
                    edtSNSUserName->setReadOnly(false);
                    ShowCommunityUserPage();
                }
                return true;
            }
            ShowNewAccountPage();
        } else {
            ShowAccountsPage(rbRemoveAccount->isChecked());
        }
        return true;
    }
    case pgAccounts:
        if (EditMode != emConfigure || !AccountController)
            return true;
        AccountId = AccountController->GetFocusedAccountId();
        // An id of 0 means no account has the focus, and Next then leaves the grid as it is.
        if (AccountId == 0)
            return true;
        EditMode = emConfigure;
        LoadAccount();
        ShowConfigurePage();
        return true;
    case pgConfigure:
        if (rbConfigureProperties->isChecked()) {
            ShowAccountDetails(false);
            return true;
        }
        LoadAccountBlogLists();
        if (rbAssignStorage->isChecked())
            ShowStoragePage(0);
        else
            ShowRefreshPage();
        return true;
    case pgAccountDetails:
        if (IsNew)
            return false;
        // Mode 3 only refreshes: the account's blogs are fetched again, and the reply handling
        // does the saving. Otherwise a web login account goes through SignIn to the authorization
        // page, and an account with a password is saved directly.
        if (Mode == 3) {
            EditMode = emConfigure;
            StartSignIn(1);
        } else if (UsesWebLogin) {
            SignIn();
        } else {
            SaveConfiguration();
        }
        return true;
    case pgRefresh:
        // Template and backup choices only open the blog list, with nothing checked for the
        // template and everything checked for the backup. The remaining choice contacts the
        // service for fresh lists.
        if (rbRefreshTemplate->isChecked()) {
            ShowBlogListPage(ekTemplateChoice);
            if (framTree)
                framTree->UncheckAll(1);
        } else if (rbRefreshBackup->isChecked()) {
            ShowBlogListPage(ekBackupChoice);
            if (framTree)
                framTree->CheckAll(0);
        } else {
            StartSignIn(1);
        }
        return true;
    case pgWebJotara:
        if (rbConfigureWebJotara->isChecked())
            ShowConfigureWebJotaraPage(true);
        else
            ShowChangePassword();
        return true;
    case pgSignIn: {
        if (edtSNSUserName->text().trimmed().isEmpty()) {
            warnAt(this, edtSNSUserName, QStringLiteral("Please enter your username."));
            return true;
        }
        if (edtSNSPassword->text().isEmpty()) {
            warnAt(this, edtSNSPassword, QStringLiteral("Please enter your password."));
            return true;
        }
        VerifyCommunityAccount(false);
        return true;
    }
    case pgCommunityUser:
        if (rbCreateNewSNS->isChecked()) {
            ShowSignUpPage();
        } else {
            edtSNSUserName->setReadOnly(false);
            ShowSignIn();
        }
        return true;
    case pgSignUp: {
        const QString user = edtSignUpUserName->text().trimmed();
        const QString rawPassword = edtSignUpPassword->text();
        // Password and confirmation are both trimmed, so " secret " and "secret" match. The
        // backslash test uses the raw text, and the trimmed password is the one sent.
        const QString password = rawPassword.trimmed();
        const QString confirm = edtSignUpConfirm->text().trimmed();
        const QString email = edtSignUpEmail->text().trimmed();
        const QString actualName = edtSignUpActualName->text().trimmed();
        struct Check {
            bool failed;
            QLineEdit* field;
            QString text;
        };
        // The order matters, as only the first failed check is reported. An empty user name fails
        // both of the first two tests and is reported as empty, not as too short; the mismatch
        // test likewise comes after the one for a missing confirmation.
        const Check checks[] = {
            {user.isEmpty(), edtSignUpUserName, QStringLiteral("Please enter your username.")},
            {user.size() < 5, edtSignUpUserName, QStringLiteral("Username must have at least 5 characters.")},
            {password.isEmpty(), edtSignUpPassword, QStringLiteral("Please enter your password.")},
            {rawPassword.contains(QLatin1Char('\\')), edtSignUpPassword,
             pv::Format(QStringLiteral("\"%s\" is not allowed for password."), QStringLiteral("\\"))},
            {confirm.isEmpty(), edtSignUpConfirm, QStringLiteral("Please confirm your password.")},
            {confirm != password, edtSignUpConfirm, QStringLiteral("Your password does not match.")},
            {email.isEmpty(), edtSignUpEmail, QStringLiteral("Please enter your email.")},
            {actualName.isEmpty(), edtSignUpActualName, QStringLiteral("Please enter your actual name.")},
        };
        for (const Check& c : checks)
            if (c.failed) {
                warnAt(this, c.field, c.text);
                return true;
            }
        ShowProgress(false);
        SetStatus(pv::Format(QStringLiteral("Registering %s account..."), kBrand), false);
        TaskKind = tkSignUp;
        TaskState = tsRunning;
        TaskId = dmQeTaskManager ? dmQeTaskManager->SignUpCommunityAccount(user, password, email, actualName) : 0;
        return true;
    }
    case pgConfigureWebJotara:
        if (rbManageWebJotara->isChecked()) {
            ShowCommunityBlogs(true);
        } else if (rbRetrieveWebJotara->isChecked()) {
            RebuildCommunityAccount();
            StartSignIn(5);
        } else {
            // Back on the new web jotara page must return to this page and not to the storage
            // page, which is where the flag would lead if it were still set.
            FromTreeSetup = false;
            ShowNewWebJotaraPage();
        }
        return true;
    case pgNewWebJotara: {
        const QString name = edtWebJotaraName->text().trimmed();
        const QString title = edtWebJotaraTitle->text().trimmed();
        if (name.isEmpty()) {
            warnAt(this, edtWebJotaraName, QStringLiteral("Please enter your web jotara name."));
            return true;
        }
        if (name.size() < 5) {
            warnAt(this, edtWebJotaraName, QStringLiteral("Web jotara name must have at least 5 characters."));
            return true;
        }
        bool hasLetter = false;
        // Only a to z and 0 to 9 pass, and the first other character ends the check and is named
        // in the message. "Blog12" stops at "B", since capitals are refused; "12345" passes the
        // loop but is refused below for having no letter.
        for (const QChar c : name) {
            const bool letter = c >= QLatin1Char('a') && c <= QLatin1Char('z');
            if (!letter && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
                warnAt(this, edtWebJotaraName,
                       c == QLatin1Char(' ') ? QStringLiteral("Empty space is not allowed for web jotara name.")
                                             : pv::Format(QStringLiteral("\"%s\" is not allowed for web jotara name."), QString(c)));
                return true;
            }
            hasLetter = hasLetter || letter;
        }
        if (!hasLetter) {
            warnAt(this, edtWebJotaraName, QStringLiteral("Web jotara name must have at least 1 alphabetic character."));
            return true;
        }
        if (title.isEmpty()) {
            warnAt(this, edtWebJotaraTitle, QStringLiteral("Please enter your web jotara title."));
            return true;
        }
        ShowProgress(false);
        SetStatus(QStringLiteral("Creating web jotara..."), false);
        TaskKind = tkCreateBlog;
        TaskState = tsRunning;
        TaskId = dmQeTaskManager ? dmQeTaskManager->CreateCommunityBlog(name, title, rbPublic->isChecked()) : 0;
        return true;
    }
    case pgCommunityBlogs: {
        TPvLkSelectedBlogListInfoArray checked;
        if (framTree)
            framTree->GetSelectedBlogLists(checked);
        QList<std::int64_t> ids;
        for (const TPvLkSelectedBlogListInfoRec& b : checked)
            ids.append(b.Id);
        try {
            if (dmQessikDB)
                TdmBlogListProfile::SaveCommunityVisibility(*dmQessikDB, ids);
        } catch (const pv::Exception& e) {
            ShowErrorMessage(e.message(), this);
            return true;
        }
        // The message goes out only after the choice has been saved, so that a view refreshed
        // because of it reads the new visibility. A failed save has already returned and leaves
        // the page open.
        if (dmQeTaskManager)
            dmQeTaskManager->Host().PostMainWindowMessage(kMsgShowBlogListView, 1, 1);
        CloseWithOk();
        return true;
    }
    default:
        return false;
    }
}

bool TfrmPvJWizardBlogAccount::BackConfigurePage(int page)
{
    switch (page) {
    case pgAccounts:
        ShowMainPage();
        return true;
    case pgConfigure:
        // The choice and the fields of the account are reset before the grid returns, so the next
        // account picked does not start with the former one's name or password.
        rbConfigureProperties->setChecked(true);
        for (QLineEdit* e : {edtBlogUrl, edtAccountName, edtUserName, edtPassword})
            if (e)
                e->clear();
        ShowAccountsPage(false);
        return true;
    case pgRefresh:
        ShowConfigurePage();
        return true;
    case pgAccountDetails:
        // Only an existing account in mode 1 or 2 came here from the configure page. Every other
        // case is given back to the caller.
        if (IsNew || (Mode != 1 && Mode != 2))
            return false;
        ShowConfigurePage();
        return true;
    case pgBlogList:
        if (IsNew)
            return false;
        ShowRefreshPage();
        return true;
    case pgStorage:
        if (IsNew)
            return false;
        // Changes made in the tree are dropped before leaving, as Back does not save them and the
        // same tree is used on other pages.
        if (framTree)
            framTree->CancelChanges();
        ShowConfigurePage();
        return true;
    case pgWebJotara:
        // The first page of its path: Back is shown disabled there, and a call that still arrives
        // counts as handled without going anywhere.
        return true;
    case pgSignIn:
        if (IsNew)
            ShowCommunityUserPage();
        else
            ShowWebJotaraPage();
        return true;
    case pgSignUp:
        ShowCommunityUserPage();
        return true;
    case pgConfigureWebJotara:
        ShowWebJotaraPage();
        return true;
    case pgNewWebJotara:
        if (FromTreeSetup)
            ShowStoragePage(0);
        else
            ShowConfigureWebJotaraPage(WebJotaraBackEnabled);
        return true;
    case pgCommunityBlogs:
        ShowConfigureWebJotaraPage(WebJotaraBackEnabled);
        return true;
    default:
        return false;
    }
}
