// The add path up to a usable publishing interface: the homepage and its lookup, the account details,
// auto-discovery, the remote publishing interface page and the automated test.
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

namespace wizdiscovery {

const QString kEnterYour = QStringLiteral("Please enter your %1.");
const QString kEnterValid = QStringLiteral("Please enter a valid %1.");
const QString kHomepageField = QStringLiteral("Blog Homepage URL");
const QString kEndPointField = QStringLiteral("Remote Publishing URL");
const QString kNotAllowed = QStringLiteral("You are not allowed to add new %1 account in the same jotara.");
const QString kCommunityName = QStringLiteral("Velmoor");
const QString kNoOpenInterface = QStringLiteral(
    "Your blog service provider does not offer an open publishing interface, so Jotara cannot set up this "
    "account.\r\n\r\nYou may try a blog at a public blog service that offers one, such as WordPress.com or Blogger.");
const QString kRetrieving = QStringLiteral("Retrieving web jotaras...");
const QString kTesting = QStringLiteral("Performing automated test...");
const QString kTestFailed = QStringLiteral("Automated test failed.");
// Follows a lead sentence that names the problem; %1 takes the homepage address as typed. Yes and
// No in the text must match askCorrectHomepage, where Yes reopens the homepage page and No goes to
// manual setup.
const QString kCorrectHomepage = QStringLiteral(
    "\r\n\r\n%1\r\n\r\nDo you want to correct your blog homepage URL?\r\n\r\nClick \"Yes\" to enter another blog hompage "
    "URL.\r\nClick \"No\" to proceed with manual blog account configuration.");
const QString kDetectedHint =
    QStringLiteral("Jotara has successfully detected the Remote Publishing URL information of your blog server.");
const QString kDefaultHint =
    QStringLiteral("Remote publishing URL is the URL that allows Jotara to publish and manage your blogs.");
// ShowEndPointPage puts this text into a provider's address and CheckEndPoint searches for it
// again to notice that it was not filled in. Both must use the same constant.
const QString kYourBlogName = QStringLiteral("[Your Blog Name]");

// An address the user typed: true when it may go on (a missing scheme becomes "http://").
bool acceptWebAddress(QString& url)
{
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    if (sep < 0) {
        url.prepend(QLatin1String("http://"));
        return true;
    }
    if (url.size() <= sep + 3)
        return false;
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace wizdiscovery
using namespace wizdiscovery;

// ---------------------------------------------------------------- homepage and lookup

bool TfrmPvJWizardBlogAccount::CheckBlogHomepage()
{
    QString url = edtBlogUrl->text().trimmed();
    const auto refuse = [this](const QString& text) {
        ShowInfoMessage(text.arg(kHomepageField), this);
        edtBlogUrl->setFocus();
        return false;
    };
    if (url.isEmpty()) {
        edtBlogUrl->clear();
        return refuse(kEnterYour);
    }
    const bool ok = acceptWebAddress(url);
    // The completed address is written back even when it is refused, so the user sees what was
    // judged. LookUpBlogHomepage and the auto-discovery read the field again and rely on the
    // scheme being there.
    edtBlogUrl->setText(url);
    if (!ok)
        return refuse(kEnterValid);
    return true;
}

// Decides how the add path goes on from the homepage alone. Kind 0 means the host is known; 2 and
// 3 refuse the address and select it for retyping; any other answer leaves the host open, to be
// found later by auto-discovery. The address should have passed CheckBlogHomepage first.
void TfrmPvJWizardBlogAccount::LookUpBlogHomepage()
{
    const QString url = edtBlogUrl->text().trimmed();
    TPvLkFindBlogApisRec answer;
    dmQeTaskManager->FindBlogApis(url, answer);
    LookUpReply = answer;
    HostId = answer.HostId;
    // Type and address of the interface are taken only from a positive answer and are otherwise
    // reset, so values from a homepage looked up before cannot be used for this one.
    ApiType = answer.Kind == 0 ? answer.ApiType : 0;
    ApiUrl = answer.Kind == 0 ? answer.ApiUrl : QString();
    HasSpecialHint = false;
    switch (answer.Kind) {
    case 0: {
        UsesWebLogin = dmQeTaskManager->HostUsesWebLogin(HostId);
        if (HostId == kCommunityHostId) {
            ShowInfoMessage(kNotAllowed.arg(kCommunityName), this);
            return;
        }
        const QString hint = answer.Hint.trimmed();
        // The same hint text has two roles. For a supported host it gets a page of its own before
        // the account details; for an unsupported one it explains the refusal, with a general text
        // standing in when the hint is blank.
        if (answer.Supported) {
            if (!hint.isEmpty()) {
                lblSpecialHint->setText(hint);
                HasSpecialHint = true;
                showStep(pgSpecialHint, true, 1, 2, nullptr);
            } else {
                ShowAccountDetails(false);
            }
            return;
        }
        ShowInfoMessage(hint.isEmpty() ? kNoOpenInterface : answer.Hint, this);
        edtBlogUrl->setFocus();
        edtBlogUrl->selectAll();
        return;
    }
    case 2:
    case 3:
        ShowInfoMessage(answer.Kind == 2 ? QStringLiteral("The blog homepage URL is incorrect. It should be the URL that your "
                                                          "visitors browse your blog homepage.")
                                         : QStringLiteral("You should add your microblog account via \"My Note\"."),
                        this);
        edtBlogUrl->setFocus();
        edtBlogUrl->selectAll();
        return;
    default:
        // HostId 0 is the mark for an unknown host: StartSignIn(0) then runs the URL check instead
        // of asking for blog lists, and CheckAccountDetails puts off its test for duplicates. Web
        // login is switched off because it depends on a known host.
        HostId = 0;
        UsesWebLogin = false;
        ShowAccountDetails(false);
        return;
    }
}

// Shows a page of the add path with its buttons: caption kinds of Next (1 "&Next", 2 "&Finish")
// and Cancel (2 "&Cancel", 3 "&Skip").
void TfrmPvJWizardBlogAccount::showStep(int page, bool back, std::uint8_t nextKind, std::uint8_t cancelKind, QWidget* focus)
{
    TPvQjPageInfoRec info = PvJBlogAccountPageInfo(page);
    info.BackButton.Enabled = back;
    info.NextButton.CaptionKind = nextKind;
    info.CancelButton.CaptionKind = cancelKind;
    info.FocusControl = focus;
    ShowPage(info);
    if (focus)
        focus->setFocus();
}

// ---------------------------------------------------------------- account details

void TfrmPvJWizardBlogAccount::ShowAccountDetails(bool focusCredentials)
{
    // Saved default credentials are offered only for a new account that signs in with a password.
    // An existing account's user name is read-only, since only its name and password may be
    // changed here.
    const bool defaultsShown = IsNew && !UsesWebLogin;
    pnlCredentials->setVisible(!UsesWebLogin);
    chkSaveDefault->setVisible(defaultsShown);
    btnVerify->setVisible(false);
    edtUserName->setReadOnly(!IsNew);

    // Both fields must be empty before the defaults go in, so coming back to this page never
    // overwrites anything the user has typed.
    if (defaultsShown && edtUserName->text().isEmpty() && edtPassword->text().isEmpty()) {
        QString user, password;
        dmCreateBlogAccount->GetDefaultCredentials(user, password);
        // The former value of Loading is kept and restored instead of being set to false, so a
        // caller that is itself loading does not lose its flag.
        const bool was = Loading;
        Loading = true;
        edtUserName->setText(user);
        edtPassword->setText(password);
        chkSaveDefault->setChecked(!user.trimmed().isEmpty());
        Loading = was;
    }

    if (Mode == 3)
        showStep(pgAccountDetails, false, 1, 2, nullptr);
    else
        showStep(pgAccountDetails, true, IsNew || UsesWebLogin ? 1 : 2, 2, nullptr);

    QWidget* focus = edtAccountName;
    // After a failed sign-in the cursor goes to what probably needs correcting: the user name when
    // it can be edited, otherwise the password. In other cases the account name keeps the focus.
    if (focusCredentials && !UsesWebLogin) {
        if (!edtUserName->isReadOnly() && edtUserName->isEnabled())
            focus = edtUserName;
        else if (edtPassword->isEnabled())
            focus = edtPassword;
    }
    focus->setFocus();
}

bool TfrmPvJWizardBlogAccount::CheckAccountDetails()
{
    // The trimmed texts are put back into the fields because the sign-in requests read them from
    // there. The password is left as typed, since blanks may be part of it; it is tested for
    // length only.
    edtAccountName->setText(edtAccountName->text().trimmed());
    edtUserName->setText(edtUserName->text().trimmed());
    const auto refuse = [this](const QString& text, QLineEdit* field) {
        ShowInfoMessage(text, this);
        field->setFocus();
        return false;
    };

    const QString name = edtAccountName->text();
    if (name.isEmpty())
        return refuse(kEnterValid.arg(QStringLiteral("Blog Account Name")), edtAccountName);
    if (name.size() > 50)
        return refuse(QStringLiteral("Blog account names cannot exceed 50 characters."), edtAccountName);
    int existing = 0;
    // An account may keep its own name: with AccountId 7, finding the name on account 7 is no
    // clash, while finding it on account 9 is. For a new account every match counts.
    if (dmMyArticle && dmMyArticle->FindAccountByName(name, existing) && (IsNew || existing != AccountId))
        return refuse(QStringLiteral("This %1 has already existed. Please enter a different name.").arg(QStringLiteral("Blog Account Name")),
                      edtAccountName);

    if (UsesWebLogin)
        return true;
    const QString user = edtUserName->text();
    if (user.isEmpty())
        return refuse(kEnterValid.arg(QStringLiteral("Username")), edtUserName);
    if (user.size() > 100)
        return refuse(QStringLiteral("Usernames cannot exceed 100 characters."), edtUserName);
    if (edtPassword->text().size() > 50)
        return refuse(QStringLiteral("Password cannot exceed 50 characters."), edtPassword);
    // This test needs a known host. With HostId 0 it is skipped and made up for once the host is
    // found, in DoRSDComplete, CheckEndPoint or DoCustomHostSaved. IsAccountAlreadySetUp has shown
    // its message by then, so only the focus is set here.
    if (IsNew && HostId != 0 && IsAccountAlreadySetUp(HostId, user)) {
        if (IsActivePage(pgAccountDetails))
            edtUserName->setFocus();
        return false;
    }
    return true;
}

// Compares the user name with the accounts already kept for this host. It shows the message itself
// when it returns true, so callers only choose the page and should not report again.
bool TfrmPvJWizardBlogAccount::IsAccountAlreadySetUp(int hostId, const QString& userName)
{
    const TPvLkIntegerArray ids = dmQeTaskManager->GetMatchingAccountIds(hostId);
    QList<int> accounts;
    for (const auto id : ids)
        accounts.append(int(id));
    if (!dmCreateBlogAccount->IsAccountSetUp(accounts, userName))
        return false;
    ShowInfoMessage(QStringLiteral("This blog account has already been set up."), this);
    return true;
}

// ---------------------------------------------------------------- sign-in start

void TfrmPvJWizardBlogAccount::SignIn()
{
    if (!CheckAccountDetails())
        return;
    // A web login has no password to send at this point and goes through the authorization page
    // instead.
    if (UsesWebLogin)
        ShowAuthorizationPage();
    else
        StartSignIn(0);
}

// Starts the request for a sign-in kind and shows the progress page. The kind is kept in
// SignInKind because ProcessConfigureBlogLists uses it to pick the page after the reply. Kinds 0
// to 2 use the edit fields, while the community kinds use AccountInfo, which must be complete
// before the call.
void TfrmPvJWizardBlogAccount::StartSignIn(std::uint8_t kind)
{
    SignInKind = kind;
    ShowProgress(false);
    switch (kind) {
    case 0:
        dmQeTaskManager->SetRuleCredentials(edtUserName->text(), edtPassword->text());
        // With a known host the blog lists can be asked for directly. Otherwise the homepage is
        // examined first, and DoRSDComplete makes the same request once a supported interface
        // turns up.
        if (HostId != 0) {
            SetStatus(kRetrieving, false);
            RequestBlogLists(HostId, tkSignIn);
        } else {
            TaskKind = tkAutoDiscovery;
            TaskState = tsRunning;
            TaskId = dmQeTaskManager->StartUrlCheck(edtBlogUrl->text().trimmed());
        }
        return;
    case 1:
        SetStatus(kRetrieving, false);
        RequestBlogLists(HostId, tkRefresh);
        return;
    case 2:
        SetStatus(QStringLiteral("Validating account info..."), false);
        RequestBlogLists(HostId, tkVerifyCredentials);
        return;
    default: {
        // the community account's blogs: after sign-up (3), at sign-in (4), a settings refresh (5) or
        // a new blog (6)
        static const std::uint8_t kinds[] = {tkBlogsAfterSignUp, tkBlogsAfterSignIn, tkRefreshSettings, tkBlogsAfterCreate};
        SetStatus(kRetrieving, false);
        // Kinds 3 to 6 map to entries 0 to 3, so kind 5 gives kinds[2], tkRefreshSettings. Larger
        // values are held at 6 to stay inside the table, and new kinds must be added in the same
        // order.
        TaskKind = kinds[std::min<int>(kind, 6) - 3];
        TaskState = tsRunning;
        TaskId = dmQeTaskManager->GetCommunityBlogLists(AccountInfo.BlogHomePage, AccountInfo.UserName, AccountInfo.Password);
        return;
    }
    }
}

// The interface a host's blog lists are asked through: the custom host the tests kept, the last
// answer given for that host, or the host table's entry for the endpoint or the homepage.
void TfrmPvJWizardBlogAccount::resolveApi(int hostId, std::int32_t& apiType, QString& apiUrl)
{
    // Both results start empty and stay so when none of the three sources knows the host; the
    // caller sends the request with type 0 and no address in that case.
    apiType = 0;
    apiUrl.clear();
    // Negative ids belong to custom hosts. If the rule manager has no record for one, the search
    // goes on with the other sources instead of giving up.
    if (hostId < 0) {
        TPvLkCustomHostRec custom;
        if (const auto rules = dmQeTaskManager->RuleManager(); rules && rules->GetCustomHost(hostId, custom)) {
            apiType = custom.ApiType;
            apiUrl = custom.ApiUrl();
            return;
        }
    }
    // The host id is compared so that an address found for one host is not used for another.
    // DoRSDComplete and DoAutomatedTestComplete set these three values just before they ask for
    // the lists.
    if (ApiHostId == hostId && !ApiUrl.isEmpty()) {
        apiType = ApiType;
        apiUrl = ApiUrl;
        return;
    }
    for (const QString& url : {edtEndPoint->text().trimmed(), edtBlogUrl->text().trimmed()}) {
        if (url.isEmpty())
            continue;
        TPvLkFindBlogApisRec answer;
        dmQeTaskManager->FindBlogApis(url, answer);
        // The endpoint is tried before the homepage, and an answer counts only if it names the
        // very host asked for. An address left in the endpoint field for another service is passed
        // over this way.
        if (answer.Kind == 0 && answer.HostId == hostId) {
            apiType = answer.ApiType;
            apiUrl = answer.ApiUrl;
            return;
        }
    }
}

// Sends the request for a password account's blog lists. HostId is overwritten with the host
// given, so the account is later saved under the host that was really found. Kind and state are
// set before the request, so they are in place when the reply comes.
void TfrmPvJWizardBlogAccount::RequestBlogLists(int hostId, std::uint8_t kind)
{
    HostId = hostId;
    TaskKind = kind;
    TaskState = tsRunning;
    std::int32_t apiType = 0;
    QString apiUrl;
    resolveApi(hostId, apiType, apiUrl);
    TPvLkGetBlogListsRec request;
    request.AccountId = AccountId;
    // The host sent is worked out from the id and the interface type together, so resolveApi has
    // to run first.
    request.HostId = PvBlogApi::OfHost(hostId, apiType);
    request.UserName = edtUserName->text();
    request.Password = edtPassword->text();
    request.Token = Token;
    request.HomeUrl = edtBlogUrl->text().trimmed();
    request.ApiUrl = apiUrl;
    TaskId = dmQeTaskManager->GetBlogLists(request);
}

// ---------------------------------------------------------------- auto-discovery

void TfrmPvJWizardBlogAccount::DoAutoDiscoveryStart()
{
    // Marks the run as discovery, so DoAutomatedTestComplete does not go on to fetch blog lists
    // unless StartAutomatedTest has set the flag again.
    FromAutomatedTest = false;
    SetStatus(QStringLiteral("Checking for Auto-Discovery support..."), false);
}

// Takes the result of the homepage check. A failed task returns at once; otherwise DiscoveryKind
// decides: 0 goes on to the blog lists, 1 means an interface was found that is not supported, and
// the rest ask the user to correct the homepage or set the account up by hand.
void TfrmPvJWizardBlogAccount::DoRSDComplete(const TPvLkQeTaskRSDCompleteRec& reply)
{
    RSDReply = reply;
    if (reply.Status.Kind != 0) {
        TaskState = reply.Status.Kind == 2 ? tsAborted : tsFailed;
        ShowTaskError(reply.Status);
        ReturnAfterFailure(false);
        return;
    }
    if (reply.DiscoveryKind == 0 || reply.DiscoveryKind == 2) {
        rbSpecifyService->setEnabled(true);
        lblSpecifyServiceDesc->setEnabled(true);
        rbAutomatedTest->setChecked(true);
    }
    switch (reply.DiscoveryKind) {
    case 0: {
        // The first interface in the list is preferred, and the reply's own fields serve only when
        // the list is empty. Host, type and address must come from the same source, as resolveApi
        // hands them out together.
        const int host = reply.Apis.isEmpty() ? reply.HostId : reply.Apis.first().HostId;
        ApiHostId = host;
        ApiType = reply.Apis.isEmpty() ? reply.ApiType : reply.Apis.first().ApiType;
        ApiUrl = reply.Apis.isEmpty() ? reply.ApiUrl : reply.Apis.first().ApiUrl;
        SetStatus(QStringLiteral("Auto-Discovery supported."), true);
        // The host was unknown when the details were checked, so this is the first point where a
        // duplicate can be found. The user returns to the details to enter another user name.
        if (IsAccountAlreadySetUp(host, edtUserName->text())) {
            TaskState = tsFailed;
            ShowAccountDetails(true);
            if (aniProgress)
                aniProgress->stop();
            return;
        }
        SetStatus(kRetrieving, false);
        RequestBlogLists(host, tkSignIn);
        return;
    }
    case 1:
        // The lookup itself has finished, so the state is success even though its answer cannot be
        // used; the manual setup page takes over.
        TaskState = tsSucceeded;
        SetStatus(QStringLiteral("Auto-Discovery is supported by blog server, but this blog server is not yet supported."), true);
        showStep(pgManualSetup, true, 1, 2, nullptr);
        return;
    default:
        TaskState = tsSucceeded;
        askCorrectHomepage(QStringLiteral("Jotara found that your blog account does not support Auto-Discovery:"));
        return;
    }
}

void TfrmPvJWizardBlogAccount::DoBlogHomepageUnreachable()
{
    TaskState = tsFailed;
    askCorrectHomepage(QStringLiteral("Jotara is unable to connect to your blog homepage:"));
}

void TfrmPvJWizardBlogAccount::askCorrectHomepage(const QString& lead)
{
    if (AskYesNo(lead + kCorrectHomepage.arg(edtBlogUrl->text().trimmed()), this) == kMrYes) {
        showStep(pgHomepage, true, 1, 2, edtBlogUrl);
        // Placing the cursor at the end also removes any selection, so typing adds to the address
        // instead of replacing it.
        edtBlogUrl->setCursorPosition(edtBlogUrl->text().size());
    } else {
        showStep(pgManualSetup, true, 1, 2, nullptr);
    }
}

// ---------------------------------------------------------------- remote publishing interface

bool TfrmPvJWizardBlogAccount::CheckEndPoint()
{
    QString url = edtEndPoint->text().trimmed();
    const auto refuse = [this](const QString& text) {
        ShowInfoMessage(text, this);
        edtEndPoint->setFocus();
        return false;
    };
    if (url.isEmpty()) {
        edtEndPoint->clear();
        return refuse(kEnterValid.arg(kEndPointField));
    }
    const bool ok = acceptWebAddress(url);
    edtEndPoint->setText(url);
    if (!ok)
        return refuse(kEnterValid.arg(kEndPointField));

    TPvLkRMURLInfoRec info;
    // Returning true here means that Next may go on. The service splits the address into domain,
    // path, port and scheme, and the checks below work on these parts and not on the typed text.
    dmQeTaskManager->VerifyEndPoint(url, sePort->value(), info);
    if (!info.Valid) {
        // a provider's address still naming the blog placeholder is told so on Next
        if (url.contains(kYourBlogName) && rbCustomDomain->isChecked() && !rbAutomatedTest->isChecked())
            return true;
        return refuse(kEnterValid.arg(kEndPointField));
    }
    // an https endpoint keeps its scheme and goes to 443; a port the address names stays
    const int named = QUrl(url).port();
    sePort->setValue(named > 0 ? named : (info.Https ? 443 : 80));
    const QString community = PvJCommunityDomain();
    if (!community.isEmpty() && info.Domain.compare(community, Qt::CaseInsensitive) == 0) {
        ShowInfoMessage(kNotAllowed.arg(kCommunityName), this);
        return false;
    }
    if (dmQessikDB && dmQessikDB->DBTask()) {
        TPvQjExecResultRec r;
        const std::int32_t host = dmQessikDB->DBTask()->BlogRules()->FindApiLinkHost(info.Domain, info.Path, info.Port, info.Https, r);
        // A host of 0 means that no stored rule matches this address, so there is nothing to
        // compare with. For a known host the duplicate message has already been shown when this
        // returns false.
        if (host != 0 && IsAccountAlreadySetUp(host, edtUserName->text()))
            return false;
    }
    return true;
}

// Shows the endpoint field and fills in the first placeholder found in its address, leaving the
// inserted part selected so the user can type over it. A field locked by FillEndPoint is left
// untouched. Without a placeholder the whole address is selected.
void TfrmPvJWizardBlogAccount::ShowEndPointPage()
{
    EditMode = emEndPoint;
    showStep(pgEndPoint, true, 1, 2, nullptr);
    if (!edtEndPoint->isEnabled())
        return;
    edtEndPoint->setFocus();
    QString text = edtEndPoint->text();
    if (text.isEmpty())
        return;
    const auto select = [this](qsizetype from, qsizetype length) { edtEndPoint->setSelection(int(from), int(length)); };
    if (rbCommonServer->isChecked()) {
        const qsizetype at = text.indexOf(QLatin1String("..domainpath.."));
        if (at >= 0) {
            const QString path = GetBlogHostPath(true);
            // 14 is the length of the placeholder "..domainpath..", as 12 further down is that of
            // "..bloghost.."; change text and number together. The selection starts where the
            // placeholder stood and covers exactly what replaced it.
            text.replace(at, 14, path);
            edtEndPoint->setText(text);
            select(at, path.size());
        }
        return;
    }
    qsizetype at = text.indexOf(QLatin1String("..username.."));
    if (at >= 0) {
        const QString user = edtUserName->text();
        text.replace(QLatin1String("..username.."), user, Qt::CaseInsensitive);
        edtEndPoint->setText(text);
        select(at, user.size());
        return;
    }
    at = text.indexOf(QLatin1String("..blogname.."));
    if (at >= 0) {
        text.replace(QLatin1String("..blogname.."), kYourBlogName, Qt::CaseInsensitive);
        edtEndPoint->setText(text);
        select(at, kYourBlogName.size());
        return;
    }
    at = text.indexOf(QLatin1String("..bloghost.."));
    if (at >= 0) {
        const QString host = GetBlogHostPath(false);
        text.replace(at, 12, host);
        edtEndPoint->setText(text);
        select(at, host.size());
        return;
    }
    edtEndPoint->selectAll();
}

QString TfrmPvJWizardBlogAccount::GetBlogHostPath(bool withPath) const
{
    QString s = edtBlogUrl->text().trimmed();
    const qsizetype sep = s.indexOf(QLatin1String("://"));
    if (sep >= 0)
        s = s.mid(sep + 3);
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    QString result = slash < 0 ? s : s.left(slash);
    if (withPath && slash >= 0) {
        QString rest = s.mid(slash);
        const qsizetype last = rest.lastIndexOf(QLatin1Char('/'));
        // A dot after the last slash is taken as the sign of a file name. "/blog" has none and
        // stays whole.
        if (rest.mid(last + 1).contains(QLatin1Char('.')))
            rest.truncate(last + 1);
        result += rest;
    }
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// Blank text keeps the address and port already in the fields, while the hint and the locking are
// still updated. A detected address is locked against editing, and ShowEndPointPage and its
// placeholders then leave it alone.
void TfrmPvJWizardBlogAccount::FillEndPoint(const QString& text, int port, const QString& hint, bool detected)
{
    if (!text.trimmed().isEmpty()) {
        edtEndPoint->setText(text);
        sePort->setValue(port);
    }
    if (detected)
        lblEndPointHint->setText(kDetectedHint);
    else
        lblEndPointHint->setText(hint.isEmpty() ? kDefaultHint : hint);
    edtEndPoint->setEnabled(!detected);
    sePort->setEnabled(!detected);
}

// ---------------------------------------------------------------- automated test

void TfrmPvJWizardBlogAccount::StartAutomatedTest()
{
    // The flag makes DoAutomatedTestComplete continue with the blog lists after a successful test.
    // It must be set on each start because auto-discovery clears it.
    FromAutomatedTest = true;
    ShowProgress(false);
    // the test signs in with what page 3 holds now
    dmQeTaskManager->SetRuleCredentials(edtUserName->text(), edtPassword->text());
    const QString endPoint = edtEndPoint->text().trimmed();
    // the endpoint goes with its scheme: without one the service would pick it, and an http
    // address typed as such must not become another
    const bool https = endPoint.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
    TaskKind = tkAutomatedTest;
    TaskState = tsRunning;
    TaskId = dmQeTaskManager->StartBlogDiscovery(endPoint, sePort->value(), https ? 1 : 0);
}

// Checks an address of a common server engine: VerifyEndPoint splits it into the parts of a link,
// and ChosenEngine says which engine to test it as. The task gets its own id beside TaskId, so
// both can be told apart when stopping.
void TfrmPvJWizardBlogAccount::ValidateCommonServer()
{
    SetStatus(kRetrieving, false);
    ShowProgress(false);
    dmQeTaskManager->SetRuleCredentials(edtUserName->text(), edtPassword->text());
    TPvLkRMURLInfoRec info;
    dmQeTaskManager->VerifyEndPoint(edtEndPoint->text().trimmed(), sePort->value(), info);
    TPvLkRMApiLinkInfoRec link;
    link.Domain = info.Domain;
    link.Path = info.Path;
    link.Port = info.Port;
    link.Https = info.Https;
    // not the running step (its failures report themselves), but Cancel and closing stop it too
    if (TaskState == tsAborted)
        TaskState = tsIdle;
    ValidationTaskId = dmQeTaskManager->ValidateApiLink(link, ChosenEngine);
}

void TfrmPvJWizardBlogAccount::DoAutomatedTestStart(const TPvLkRuleTaskValueRec&)
{
    // The bar is prepared for values from 0 to 100, as DoAutomatedTestProgress passes its position
    // on unchanged. Resetting it removes what an earlier test left.
    pbProgress->setMaximum(100);
    pbProgress->setValue(0);
    SetStatus(kTesting, false);
}

void TfrmPvJWizardBlogAccount::DoApiTestStart()
{
    pbProgress->setVisible(true);
    SetStatus(kTesting, false);
}

void TfrmPvJWizardBlogAccount::DoAutomatedTestProgress(std::int32_t position)
{
    pbProgress->setValue(position);
}

// Ends the test run. A result other than 0 returns to the endpoint page so the address can be
// corrected; 0 keeps the interface found and, if StartAutomatedTest began the run, goes straight
// on to the blog lists.
void TfrmPvJWizardBlogAccount::DoAutomatedTestComplete(const TPvLkAutomatedTestCompleteRec& reply)
{
    pbProgress->setVisible(false);
    if (reply.Result != 0) {
        TaskState = tsFailed;
        SetStatus(kTestFailed, true);
        ShowEndPointPage();
        return;
    }
    // Stored before the lists are requested, because resolveApi looks here for the interface of
    // this host.
    ApiHostId = reply.HostId;
    ApiType = reply.ApiType;
    ApiUrl = reply.ApiUrl;
    SetStatus(QStringLiteral("Automated test completed successfully."), true);
    if (FromAutomatedTest) {
        SetStatus(kRetrieving, true);
        RequestBlogLists(reply.HostId, tkSignIn);
    }
}

void TfrmPvJWizardBlogAccount::DoAutomatedTestResult(const TPvLkRuleTaskValueRec& value)
{
    // Value 0 needs no reaction here; only other values count as a failed test and lead back to
    // the endpoint page.
    if (value.Value == 0)
        return;
    TaskState = tsFailed;
    ShowErrorMessage(kTestFailed, this);
    ShowEndPointPage();
}

void TfrmPvJWizardBlogAccount::DoApiLinkInvalid()
{
    TaskState = tsFailed;
    ShowErrorMessage(QStringLiteral("API link is invalid."), this);
    ShowEndPointPage();
}

void TfrmPvJWizardBlogAccount::DoCustomHostSaved(const TPvLkQeTaskCustomHostSaveResultRec& reply)
{
    if (reply.Status.Kind != 0) {
        ShowTaskError(reply.Status);
        ShowEndPointPage();
        return;
    }
    // The host id is known only now that the host has been saved, so the duplicate test is made
    // here. The state is success because the saving worked; the page returns to the endpoint after
    // the duplicate message.
    if (IsAccountAlreadySetUp(reply.HostId, edtUserName->text())) {
        TaskState = tsSucceeded;
        ShowEndPointPage();
        return;
    }
    // The id just saved is used for the request. If it is negative, resolveApi reads type and
    // address from the custom host record.
    RequestBlogLists(reply.HostId, tkSignIn);
}
