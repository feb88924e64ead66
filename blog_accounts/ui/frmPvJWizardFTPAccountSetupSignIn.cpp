// The web album account wizard's work: page 11's checks, the sign-in by method, the album list,
// saving the account with its albums, the back-up of photos shared before, removing an account.
#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"

#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/DBCrypto.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "platform/data/DataCursor.h"
#include "task_hub/dmQeTaskManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QTableView>
#include <QUrl>

// Named: the unity build puts this file beside the other wizards'.
namespace webalbumsignin {

// An album whose AlbumId equals this marker is a placeholder. It is passed over when the home page
// is sought and gets the name ":: Default ::" and its own type when saved.
const QString kDefaultAlbumMarker = QStringLiteral("PV_LK_DEFAULT_ALBUM");
const QString kAccountNameCaption = QStringLiteral("Web Album Account Name");
const QString kSavingFailed = QStringLiteral("Saving web album failed. Please try again later.");
const QString kNoPhotoService = QStringLiteral("The photo services are not available.");
constexpr int kPicasaServiceId = 3;
// The photo clients' address of that service's albums, unless their settings name another.
const QString kPicasaDefaultHost = QStringLiteral("https://picasaweb.google.com");

// The hook may be unset, and then the message is dropped without an error, so callers need no test
// of their own.
void postToMainWindow(int message, std::int64_t wParam, std::int64_t lParam)
{
    if (PhotoHooks().PostMainWindowMessage)
        PhotoHooks().PostMainWindowMessage(message, wParam, lParam);
}

// What the photo data's lists hold of a secret: the sealed value, never the opened one.
QString sealedForList(const QString& secret)
{
    // Without a database or with an empty passkey nothing can be sealed. The list row then gets
    // empty text, never the open secret.
    if (secret.isEmpty() || !dmQessikDB || dmQessikDB->Passkey.isEmpty())
        return {};
    return pv::DBCrypto::encrypt(secret, dmQessikDB->Passkey, pv::DBCrypto::kRandomKeyIterations);
}

// Returns a null handle when the database module or its task is absent. Callers test the handle
// once and need not look at dmQessikDB separately.
pv::IntfPtr<IPvQjDBTask> sessionTask()
{
    return dmQessikDB && dmQessikDB->DBTask() ? pv::IntfPtr<IPvQjDBTask>(dmQessikDB->DBTask()) : pv::IntfPtr<IPvQjDBTask>();
}

// Prefers the short message and falls back to the full text when the short one is blank. No error
// object gives empty text.
QString briefText(const TPvJTaskStatusInfoRec& status)
{
    if (!status.Error)
        return {};
    const QString brief = status.Error->GetErrorInfo().BriefMessage;
    return brief.trimmed().isEmpty() ? status.Error->GetMessageText() : brief;
}

} // namespace webalbumsignin

using namespace webalbumsignin;

// ---------------------------------------------------------------- page 11

bool TfrmPvJWizardFTPAccountSetup::CheckAccountInfo()
{
    // Returns false so that a failed check can end the method in one statement. The message comes
    // before the focus, so the cursor is in the faulty box, with its text selected, once the user
    // has read it.
    const auto refuse = [this](const QString& text, QLineEdit* field) {
        ShowInfoMessage(text, this);
        field->setFocus();
        field->selectAll();
        return false;
    };
    const QString name = edtAccountName->text().trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("Please enter a valid %1.").arg(kAccountNameCaption), edtAccountName);
    int taken = 0;
    // The upload targets are asked first, and the photo data is searched only when they do not
    // know the name.
    bool found = dmImageUploadMethod && dmImageUploadMethod->FindPhotoAccountNode(name, taken);
    if (!found && dmPhotoAlbum) {
        // Accounts this wizard saved are in the photo data before the upload targets are reloaded.
        pv::LocateOptions options;
        // Names that differ only in case count as the same: with "Holiday" saved, "holiday" is
        // refused.
        options.caseInsensitive = true;
        const pv::DataCursor& accounts = *dmPhotoAlbum->cdsPhotoServiceAccClone;
        const int at = accounts.find(QStringLiteral("PQZJWPA_NAME"), {pv::DataValue(name)}, options);
        if (at >= 0) {
            found = true;
            taken = int(accounts.valueAt(at, accounts.fieldIndex(QStringLiteral("PQZJWPA_ID"))).toInt());
        }
    }
    // An account being edited may keep its own name. With AccountId 7, a match on 7 passes and a
    // match on 9 is refused; with AccountId 0, for a new account, every match is refused.
    if (found && !(AccountId != 0 && taken == AccountId))
        return refuse(QStringLiteral("This %1 has already existed. Please enter a different name.").arg(kAccountNameCaption), edtAccountName);
    // Other sign-in methods do not use the user name and password boxes, so the checks end here
    // for them.
    if (SignInMethod != smVerified && SignInMethod != smToken)
        return true;
    const QString user = edtUserName->text().trimmed();
    if (user.isEmpty())
        return refuse(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Username")), edtUserName);
    int existing = 0;
    QString existingName;
    // Asked only for a new account with a service chosen, since an existing account would find
    // itself.
    if (ServiceId != 0 && AccountId == 0 && dmPhotoAlbum && dmPhotoAlbum->FindPhotoAccount(ServiceId, user, existing, existingName))
        return refuse(QStringLiteral("This web album account has already been set up."), edtUserName);
    // Trimming serves the test alone: a password of blanks is refused, but BuildAccountRecord and
    // SignIn hand on the text exactly as typed.
    if (edtPassword->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Password")), edtPassword);
    return true;
}

// Fills the form from a stored account for editing. It returns false before a field or box is
// touched, so a failed load leaves the form as it was.
bool TfrmPvJWizardFTPAccountSetup::LoadAccount(std::int32_t id)
{
    const pv::IntfPtr<IPvQjDBTask> task = sessionTask();
    const pv::IntfPtr<IPvQjDBTaskPhotoManager> store = task ? task->PhotoManager() : pv::IntfPtr<IPvQjDBTaskPhotoManager>();
    if (!store || id <= 0)
        return false;
    TPvLkPhotoServiceAccountRec a;
    TPvQjExecResultRec result;
    // Both the return value and the result record can report a failure, so both are tested.
    if (!store->GetServiceAccount(id, dmQessikDB->Passkey, a, result) || result.Failed)
        return false;
    AccountId = id;
    // This flag later makes DoGetAlbumsComplete go to the album list page instead of offering the
    // back-up.
    NewAccount = false;
    ServiceId = a.ServiceId;
    SignInMethod = a.Authenticate.AuthKind;
    Token = a.Authenticate.Token;
    UserId = a.UserId;
    HomePage = a.HomePage;
    // Kept apart from the box because BuildAccountRecord ignores the boxes for a browser sign-in
    // and needs this name instead.
    SignedInUserName = a.Authenticate.UserName;
    edtAccountName->setText(a.Name);
    edtUserName->setText(a.Authenticate.UserName);
    edtPassword->setText(a.Authenticate.Password);
    if (dmPhotoAlbum)
        dmPhotoAlbum->LocatePhotoAccount(id);
    return true;
}

// Gathers the form's state into one record for saving and for the album request. The boxes are
// read at the moment of the call. Albums and Groups stay empty, so a caller that saves with the
// Full flag must fill them first.
TPvLkPhotoServiceAccountRec TfrmPvJWizardFTPAccountSetup::BuildAccountRecord() const
{
    const bool credentials = SignInMethod == smVerified || SignInMethod == smToken;
    TPvLkPhotoServiceAccountRec a;
    a.AccountId = AccountId;
    a.Name = edtAccountName->text().trimmed();
    a.Authenticate.AuthKind = SignInMethod;
    a.Authenticate.Token = Token;
    // Only the two credential methods read the boxes. The others take the name the sign-in
    // returned and store no password, even if text is left in the box.
    a.Authenticate.UserName = credentials ? edtUserName->text().trimmed() : SignedInUserName;
    a.Authenticate.Password = credentials ? edtPassword->text() : QString();
    a.UserId = UserId;
    a.ServiceId = ServiceId;
    a.HomePage = HomePage;
    return a;
}

// Builds the address from the configured host, or the default one, and the user name. Without a
// user it is the host with a slash.
QString TfrmPvJWizardFTPAccountSetup::PicasaHomePage(const QString& user)
{
    QString host = kPicasaDefaultHost;
    if (PvQjFileStorage) {
        const QString file = PvQjFileStorage->FilePath(1);
        if (!file.isEmpty())
            host = TPvQjFileDataUtilsAppOptions(file).ReadString(QStringLiteral("PhotoServices"), QStringLiteral("PicasaHost"), host).trimmed();
    }
    // A loop, because the setting may end in several slashes; exactly one is put back below.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    QString address = host + QLatin1Char('/');
    // The user name is escaped as a path part, but "@" is left readable: "a b@c" becomes
    // "a%20b@c".
    if (!user.trimmed().isEmpty())
        address += QString::fromLatin1(QUrl::toPercentEncoding(user.trimmed(), "@"));
    // The host comes from a settings file and may be anything, so a result that is not a web
    // address is replaced by empty text.
    return pv::isWebAddress(address) ? address : QString();
}

// ---------------------------------------------------------------- sign-in

void TfrmPvJWizardFTPAccountSetup::SignIn()
{
    // Starts the step that fits the method. TaskKind and TaskId record what is running, and the
    // reply handlers compare them before they act. For a browser sign-in nothing is started here:
    // the page is shown and StartBrowserSignIn does the work.
    Refreshing = false;
    TdmQeTaskManager* hub = dmQeTaskManager;
    const QString user = edtUserName->text().trimmed();
    const QString password = edtPassword->text();
    switch (SignInMethod) {
    case smBrowser:
        ShowAuthorizationPage();
        return;
    case smVerified:
        // A new account skips the verification, since the album request carries the same
        // credentials and fails if they are wrong. The return is needed because RequestAlbumList
        // handles its own failed start.
        if (AccountId == 0) {
            RequestAlbumList();
            return;
        }
        ShowProcessing(2);
        SetStatus(QStringLiteral("Verifying user info..."), false);
        TaskKind = tkVerify;
        TaskId = hub ? hub->VerifyPicasaAccount(AccountId, user, password) : 0;
        break;
    default:
        ShowProcessing(2);
        SetStatus(QStringLiteral("Retrieving authentication token..."), false);
        TaskKind = tkLogin;
        TaskId = hub ? hub->PhotoLogin(ServiceId, user, password) : 0;
        break;
    }
    // Id 0 means that no task runs, because the hub is absent or did not start one. The kind is
    // cleared as well, so the form does not wait for a reply.
    if (TaskId == 0) {
        TaskKind = tkNone;
        ShowErrorMessage(kNoPhotoService, this);
        ReturnToAccountInfo(false);
    }
}

// First half of the browser sign-in. DoStartAuthorizeResult receives the reply and opens the
// completion page; RequestToken is the second half.
void TfrmPvJWizardFTPAccountSetup::StartBrowserSignIn()
{
    ShowProcessing(2);
    SetStatus(QStringLiteral("Connecting to server..."), false);
    TaskKind = tkPrepareLogin;
    TaskId = dmQeTaskManager ? dmQeTaskManager->PreparePhotoLogin(ServiceId) : 0;
    if (TaskId == 0) {
        TaskKind = tkNone;
        aniProgress->stop();
        ShowErrorMessage(kNoPhotoService, this);
        ShowAuthorizationPage();
    }
}

void TfrmPvJWizardFTPAccountSetup::RequestToken()
{
    // For a browser sign-in the name and password go out empty, whatever the boxes hold. The reply
    // ends in DoAccountAuthorized, as it does for the login started by SignIn.
    const bool credentials = SignInMethod == smVerified || SignInMethod == smToken;
    ShowProcessing(2);
    SetStatus(QStringLiteral("Retrieving authentication token..."), false);
    TaskKind = tkLogin;
    TaskId = dmQeTaskManager ? dmQeTaskManager->PhotoLogin(ServiceId, credentials ? edtUserName->text().trimmed() : QString(),
                                                           credentials ? edtPassword->text() : QString())
                             : 0;
    if (TaskId == 0) {
        TaskKind = tkNone;
        aniProgress->stop();
        ShowErrorMessage(kNoPhotoService, this);
        ShowAuthorizationPage();
    }
}

void TfrmPvJWizardFTPAccountSetup::DoStartAuthorizeResult(const TPvJQeTaskStartAuthorizeResultRec& reply)
{
    // Both the kind and the id must match, so the reply of a task the user has left behind cannot
    // move the wizard to another page.
    if (TaskKind != tkPrepareLogin || reply.TaskId != TaskId)
        return;
    // Cleared before a message is shown, so that a repeated reply arriving while the dialog is
    // open fails the check above.
    TaskId = 0;
    TaskKind = tkNone;
    aniProgress->stop();
    if (reply.Status.Kind == 0) {
        ShowPageIndex(pgCompleteAuthorize);
        return;
    }
    // Kind 0 is success and kind 1 an error with a text. Another kind goes back to the
    // authorization page without a message.
    if (reply.Status.Kind == 1)
        ShowErrorMessage(briefText(reply.Status), this);
    ShowAuthorizationPage();
}

void TfrmPvJWizardFTPAccountSetup::DoAccountAuthorized(const TPvLkQeTaskAccountAuthorizeCompleteRec& reply)
{
    if (TaskKind != tkLogin || reply.TaskId != TaskId)
        return;
    TaskId = 0;
    TaskKind = tkNone;
    // Returns to the page the sign-in began on: the authorization page for the browser, the
    // account page for typed credentials.
    const auto back = [this] {
        aniProgress->stop();
        if (SignInMethod == smBrowser)
            ShowAuthorizationPage();
        else
            ReturnToAccountInfo(false);
    };
    if (reply.Kind != 0) {
        if (reply.Kind == 1)
            ShowErrorMessage(reply.Message, this);
        back();
        return;
    }
    SetStatus(QStringLiteral("Authentication token successfully retrieved."), true);
    // Both values are stored before BuildAccountRecord or RequestAlbumList runs, because those
    // read them from the form's fields.
    UserId = reply.UserId;
    Token = reply.Token;
    if (SignInMethod == smBrowser) {
        SignedInUserName = reply.UserName;
        // The browser's sign-in names the service account only now: a second account of it is refused.
        pv::LocateOptions options;
        options.caseInsensitive = true;
        const pv::DataCursor* accounts = dmPhotoAlbum ? dmPhotoAlbum->cdsPhotoServiceAccClone.get() : nullptr;
        // An empty user id is not searched for, since it would match any row of the service that
        // has no user id either.
        const int at = accounts && !UserId.isEmpty()
                           ? accounts->find(QStringLiteral("PQZJWPA_HOST_ID;PQZJWPA_USERID"), {pv::DataValue(ServiceId), pv::DataValue(UserId)},
                                            options)
                           : -1;
        // Signing in again to an existing account finds its own row, and the equal id lets it
        // pass.
        if (at >= 0 && accounts->valueAt(at, accounts->fieldIndex(QStringLiteral("PQZJWPA_ID"))).toInt() != AccountId) {
            ShowInfoMessage(QStringLiteral("This web album account has already been set up."), this);
            aniProgress->stop();
            ShowAccountInfoPage(edtAccountName);
            return;
        }
    }
    // An existing account saves just its new sign-in data and keeps its albums. A new one is not
    // saved yet: that happens once its album list has arrived.
    if (AccountId != 0) {
        Account = BuildAccountRecord();
        if (SaveAccountAndAlbums(PvPhotoAccountSave::AccountOnly)) {
            aniProgress->stop();
            ShowPageIndex(pgVerifySuccess);
        } else {
            ShowErrorMessage(kSavingFailed, this);
            back();
        }
        return;
    }
    RequestAlbumList();
}

// The reply carries no task id, so the check rests on the kind and on a task being under way.
void TfrmPvJWizardFTPAccountSetup::DoAccountVerified(bool verified)
{
    if (TaskKind != tkVerify || TaskId == 0)
        return;
    TaskId = 0;
    TaskKind = tkNone;
    if (!verified) {
        ShowErrorMessage(QStringLiteral("Your user info may be incorrect or you may have insufficient user privilege. Please verify your "
                                        "user info or user privilege and try again."),
                         this);
        ReturnToAccountInfo(false);
        return;
    }
    // SignIn asks for a verification only when AccountId is set, so there is a stored account to
    // update and its albums need not be fetched.
    Account = BuildAccountRecord();
    if (!SaveAccountAndAlbums(PvPhotoAccountSave::AccountOnly)) {
        ShowErrorMessage(kSavingFailed, this);
        ReturnToAccountInfo(false);
        return;
    }
    aniProgress->stop();
    ShowPageIndex(pgVerifySuccess);
}

// ---------------------------------------------------------------- the album list

void TfrmPvJWizardFTPAccountSetup::RequestAlbumList()
{
    // After a sign-in the processing page is already up and stays as it is; it is opened only when
    // the request comes from another page.
    if (GetActivePageIndex() != pgProcessing)
        ShowProcessing(2);
    pbProgress->setVisible(false);
    SetStatus(QStringLiteral("Retrieving photo album list..."), false);
    const TPvLkPhotoServiceAccountRec a = BuildAccountRecord();
    TaskKind = tkAlbumList;
    // For a new account AccountId is still 0 here, so the credentials in the record have to
    // identify the user.
    TaskId = dmQeTaskManager ? dmQeTaskManager->GetPhotoAlbumList(ServiceId, UserId, AccountId, a.Authenticate) : 0;
    if (TaskId == 0) {
        TaskKind = tkNone;
        ShowErrorMessage(kNoPhotoService, this);
        // In mode 3 a failed start closes the wizard rather than going back to the account page.
        if (Mode == 3)
            CloseWithCancel();
        else
            ReturnToAccountInfo(false);
    }
}

void TfrmPvJWizardFTPAccountSetup::DoGetAlbumsComplete(const TPvLkQeTaskGetAlbumCompleteRec& reply)
{
    if (TaskKind != tkAlbumList || reply.TaskId != TaskId)
        return;
    TaskId = 0;
    TaskKind = tkNone;
    if (reply.Status.Kind != 0) {
        int code = 0;
        // The code stays 0 unless the service sent an error object. A status other than 0 or 1
        // returns to the account page without a message.
        if (reply.Status.Kind == 1 && reply.Status.Error) {
            code = reply.Status.Error->GetErrorInfo().ErrorType;
            reply.Status.Error->Show();
        }
        // The service refused the user name: that is where the input changes.
        ReturnToAccountInfo(code == 109 || code == 136);
        return;
    }
    SetStatus(QStringLiteral("Photo album list successfully retrieved."), true);
    Account = BuildAccountRecord();
    QString home;
    // The home page is the link of the first real album. With the placeholder first and "Trip"
    // second, it is the link of "Trip"; with no real album it stays empty.
    for (const TPvLkPhotoServiceAlbumRec& album : reply.Albums)
        if (album.AlbumId != kDefaultAlbumMarker) {
            home = album.Permalink;
            break;
        }
    // For this service the address is built from the user name, or from the user id when the name
    // is empty, and replaces the album's link.
    if (ServiceId == kPicasaServiceId)
        home = PicasaHomePage(Account.Authenticate.UserName.isEmpty() ? Account.UserId : Account.Authenticate.UserName);
    Account.HomePage = home;
    Account.Albums = reply.Albums;
    // The ids are reset before the save, and SaveAccountAndAlbums reads them again after it for
    // the selected albums and the photo data's rows.
    for (TPvLkPhotoServiceAlbumRec& album : Account.Albums)
        album.Id = 0;
    // Groups arrive in the same record type as albums, so the group's id is found in AlbumId.
    for (const TPvLkPhotoServiceAlbumRec& g : reply.Groups) {
        TPvLkPhotoServiceGroupRec group;
        group.GroupId = g.AlbumId;
        group.Name = g.Name;
        group.Description = g.Description;
        Account.Groups.append(group);
    }
    if (!SaveAccountAndAlbums(PvPhotoAccountSave::Full)) {
        ShowErrorMessage(kSavingFailed, this);
        ReturnToAccountInfo(false);
        return;
    }
    // Taken over only after a successful save, so the form's home page never runs ahead of the
    // stored one.
    HomePage = Account.HomePage;
    // A list without albums has nothing to back up.
    if (NewAccount && !SelectedAlbums.isEmpty())
        ShowBackupPage();
    else
        ShowAlbumListPage();
}

// ---------------------------------------------------------------- saving

bool TfrmPvJWizardFTPAccountSetup::SaveAccountAndAlbums(std::uint8_t flag)
{
    // Writes Account to the database first, then brings the form, the photo data and the main
    // window into line. On a failure it returns false before any of these change.
    const pv::IntfPtr<IPvQjDBTaskOnlineStorage> store = PvQjOnlineStorageOf(sessionTask());
    if (!store)
        return false;
    TPvQjExecResultRec result;
    bool saved = false;
    // An exception from the store becomes an ordinary false, so callers have one failure path.
    try {
        saved = store->SavePhotoServiceAccount(flag, Account, dmQessikDB->Passkey, result);
    } catch (const std::exception&) {
        saved = false;
    }
    // The account id is needed for every row written below, so a save that yields no positive id
    // counts as failed.
    if (!saved || result.Failed || Account.AccountId <= 0)
        return false;
    // From now on the form works on a stored account, and a further save carries this id.
    AccountId = Account.AccountId;
    // An account-only save leaves the selection alone: its record has no albums and would empty
    // the list.
    if (flag == PvPhotoAccountSave::Full) {
        SelectedAlbums.clear();
        for (const TPvLkPhotoServiceAlbumRec& album : std::as_const(Account.Albums)) {
            const bool isDefault = album.AlbumId == kDefaultAlbumMarker;
            TPvLkSelectedAlbumRec selected;
            selected.Id = album.Id;
            selected.ServerAlbumId = album.AlbumId;
            selected.Name = isDefault ? QStringLiteral(":: Default ::") : album.Name;
            selected.Type = std::uint8_t(isDefault ? PvPhotoAlbumType::DefaultWebAlbum : PvPhotoAlbumType::WebAlbum);
            selected.Pid = AccountId;
            selected.Permalink = album.Permalink;
            SelectedAlbums.append(selected);
        }
    }
    if (dmPhotoAlbum) {
        const TPvLkPhotoServiceAuthenticateRec& auth = Account.Authenticate;
        // The password and token are sealed for the list here, separately from the database save
        // above, which receives the passkey itself.
        dmPhotoAlbum->SaveAccountRow(Account.ServiceId, Account.Name, AccountId, auth.AuthKind, Account.HomePage, sealedForList(auth.Password),
                                     auth.UserName, Account.UserId, sealedForList(auth.Token));
        dmPhotoAlbum->FilterWebAlbumsByAccount(AccountId);
        dmPhotoAlbum->FilterWebGroupsByAccount(AccountId);
        // Skipped for an account-only save, whose empty Albums and Groups would otherwise wipe the
        // account's rows.
        if (flag == PvPhotoAccountSave::Full) {
            // The old rows go before the new ones are added, so albums that no longer exist at the
            // service do not stay in the list.
            dmPhotoAlbum->RemoveAccountWebAlbums(AccountId);
            for (const TPvLkPhotoServiceAlbumRec& album : std::as_const(Account.Albums))
                dmPhotoAlbum->SaveWebAlbumRow(album.AlbumId, album.Name, album.Id, AccountId, album.Permalink, album.Description);
            dmPhotoAlbum->RemoveAccountWebGroups(AccountId);
            for (const TPvLkPhotoServiceGroupRec& group : std::as_const(Account.Groups))
                dmPhotoAlbum->SaveWebGroupRow(group.GroupId, group.Name, group.Id, AccountId, group.Description);
        }
    }
    // A renamed account shows its new name too; only a new album list brings the web albums forward.
    postToMainWindow(kMsgRefreshWebAlbums, AccountId, flag == PvPhotoAccountSave::Full ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- back-up

void TfrmPvJWizardFTPAccountSetup::StartBackup()
{
    // Everything is reset so that a second back-up starts clean. The range of 0 to 100 fits the
    // percentages of DoPhotoListProgress until DoAlbumPhotoCount sets a range in photos.
    BackupCounter = 0;
    m_backupMaximum = 0;
    m_backupAlbum.clear();
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setVisible(true);
    ShowProcessing(3);
    SetStatus(QStringLiteral("Retriving lists of photo thumbnails to be downloaded..."), false);
    TPvLkPMPhotoAccountInfoRec account;
    account.AccountId = AccountId;
    account.Albums = SelectedAlbums;
    TaskKind = tkBackup;
    TaskId = dmQeTaskManager ? dmQeTaskManager->BackupPhotos({account}, 1) : 0;
    // The account and its albums are already saved, so a back-up that cannot start simply leads on
    // to the album list.
    if (TaskId == 0) {
        TaskKind = tkNone;
        ShowErrorMessage(kNoPhotoService, this);
        ShowAlbumListPage();
    }
}

// For the second of five albums, named "Trip", this gives "Web Album(2 of 5):" with "Trip" on the
// next line. The title is filled in last, so a "%1" within it is not taken for a placeholder. An
// unknown id gives an empty title.
QString TfrmPvJWizardFTPAccountSetup::backupAlbumLine(std::int32_t albumId) const
{
    QString title;
    for (const TPvLkSelectedAlbumRec& album : SelectedAlbums)
        if (album.Id == albumId) {
            title = album.Name;
            break;
        }
    return QStringLiteral("Web Album(%1 of %2):\n%3").arg(BackupCounter).arg(SelectedAlbums.size()).arg(title);
}

void TfrmPvJWizardFTPAccountSetup::DoAlbumPhotoCount(const TPvLkQeTaskTotalPhotoInAlbumRec& reply)
{
    if (TaskKind != tkBackup || TaskId == 0)
        return;
    // Fills the bar for the previous album before the range changes to the next one's.
    pbProgress->setValue(pbProgress->maximum());
    ++BackupCounter;
    // The thumbnails this album downloads: those the photo data does not hold yet.
    m_backupMaximum = reply.Queued;
    // With nothing queued the range is 0 to 1, because a QProgressBar with a range of 0 to 0 shows
    // a moving busy bar.
    pbProgress->setRange(0, std::max(1, m_backupMaximum));
    pbProgress->setValue(0);
    m_backupAlbum = backupAlbumLine(reply.AlbumId);
    SetStatus(m_backupAlbum + QLatin1Char('\n') + QStringLiteral("Downloading %1 of %2 photo thumbnails.").arg(0).arg(m_backupMaximum), false);
}

void TfrmPvJWizardFTPAccountSetup::DoPhotoListProgress(std::int32_t percent)
{
    if (TaskKind != tkBackup || TaskId == 0)
        return;
    // QProgressBar ignores values outside its range, so 120 is cut to the maximum instead of
    // leaving the bar where it was.
    pbProgress->setValue(std::clamp(percent, 0, pbProgress->maximum()));
}

void TfrmPvJWizardFTPAccountSetup::DoBackupPhotoComplete(std::int32_t newId)
{
    if (TaskKind != tkBackup || TaskId == 0)
        return;
    // The bar itself is the counter. With a maximum of 3, a bar at 2 moves to 3 and then stays
    // there, even if another photo is reported.
    const int position = std::min(pbProgress->value() + 1, std::max(m_backupMaximum, 1));
    pbProgress->setValue(position);
    SetStatus(m_backupAlbum + QLatin1Char('\n') + QStringLiteral("Downloading %1 of %2 photo thumbnails.").arg(position).arg(m_backupMaximum),
              false);
    // An id of 0 or less brought no new photo, so the main window is not asked to refresh.
    if (newId > 0)
        postToMainWindow(kMsgRefreshMyPhotos, 0, 0);
}

// The end of the back-up leads to the album list whatever the outcome. Success shows a status line
// and kind 1 shows its error; other kinds pass silently.
void TfrmPvJWizardFTPAccountSetup::DoBackupThumbnailsDone(const TPvJTaskStatusInfoRec& status)
{
    TaskId = 0;
    TaskKind = tkNone;
    if (status.Kind == 0)
        SetStatus(QStringLiteral("All photo thumbnails have been downloaded successfully."), true);
    else if (status.Kind == 1 && status.Error)
        status.Error->Show();
    if (dmPhotoTag)
        dmPhotoTag->RefreshTags();
    ShowAlbumListPage();
}

// ---------------------------------------------------------------- removal

void TfrmPvJWizardFTPAccountSetup::RemoveFocusedAccount()
{
    // Does nothing outside remove mode, so a stray call cannot delete an account.
    if (!RemoveMode || !dmPhotoAlbum || dmPhotoAlbum->cdsPhotoServiceAcc->isEmpty())
        return;
    pv::DataCursor& accounts = *dmPhotoAlbum->cdsPhotoServiceAcc;
    // Id and name are read before the question, so the account deleted is the one the user was
    // asked about.
    const int id = int(accounts.asInteger(QStringLiteral("PQZJWPA_ID")));
    const QString name = dmPhotoAlbum->GetFocusedAccountName();
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(name), this) != kMrYes)
        return;
    try {
        // A failed deletion shows its reason and leaves before the refresh message is posted.
        dmPhotoAlbum->DeletePhotoAccount(id);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return;
    }
    postToMainWindow(kMsgRefreshWebAlbums, 0, 1);
    // The deletion can leave the cursor without a row. Moving to the first one gives the next
    // removal an account to work on.
    if (!accounts.isEmpty() && accounts.currentRow() == pv::kNoRow)
        accounts.first();
}
