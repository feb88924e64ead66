/*
 * Holds the working state of an FTP account setup: the account being edited, a table of the stored
 * accounts and a table of the folders last listed. Folder listings and connection tests are handed
 * to dmQeTaskManager, and its events are accepted only while WorkState says that one is awaited.
 * Outcomes go to the user interface through the OnStatus, OnResult, OnFolderListReady and
 * OnWebURLVerified callbacks. SaveAccount writes the account with its listed folders to the
 * database store, so the folder list has to be filled before it.
 */
#include "blog_accounts/ui/dmOnlineStorageWizard.h"

#include "blog_accounts/dmFTPAccounts.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmQessikDB.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "platform/data/DataCursor.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace OnlineStorageData {

constexpr int kMsgFTPRefreshWebAlbums = 2321; // the main window's web albums follow
const QString kFTPDefaultDisplayName = QStringLiteral(":: Default ::");
// Stored by SaveAccount as the name of the top folder; the caption above is what the list shows
// for that row.
const QString kFTPDefaultAlbumName = QStringLiteral("PV_LK_DEFAULT_ALBUM");

// Empty when no database is open, so each caller has to test it. It is fetched anew for every
// operation and not kept, so a database change between two operations is noticed.
pv::IntfPtr<IPvQjDBTaskOnlineStorage> ftpStore()
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    return PvQjOnlineStorageOf(pv::IntfPtr<IPvQjDBTask>(dmQessikDB->DBTask()));
}

QString storePasskey()
{
    return dmQessikDB ? dmQessikDB->Passkey : QString();
}

// "scheme://rest" with one of the schemes and a host part without blanks; text gets the default
// scheme when it has none. Returns false when the text is not such an address.
bool normaliseStorageAddress(QString& text, const QString& defaultScheme, const QStringList& schemes)
{
    if (!text.contains(QLatin1String("://")))
        text = defaultScheme + text;
    bool known = false;
    for (const QString& s : schemes)
        known |= text.startsWith(s, Qt::CaseInsensitive);
    if (!known)
        return false;
    const QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    const QString host = rest.section(QLatin1Char('/'), 0, 0);
    if (host.isEmpty())
        return false;
    for (const QChar c : rest)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace OnlineStorageData

using namespace OnlineStorageData;

TdmOnlineStorageWizard::TdmOnlineStorageWizard(QObject* parent) : QObject(parent)
{
    using pv::DataField;
    using pv::FieldType;
    FTPAccountTable = pv::DataTable::create({
        DataField(QStringLiteral("Id"), FieldType::Integer),
        DataField(QStringLiteral("Name"), FieldType::WideString, 255),
        DataField(QStringLiteral("Username"), FieldType::WideString, 255),
        // the stored (sealed) value at the table's width; never the opened one
        DataField(QStringLiteral("Password"), FieldType::WideString, pv::kSealedSecretWidth),
        DataField(QStringLiteral("HostName"), FieldType::WideString, 255),
        DataField(QStringLiteral("Port"), FieldType::Integer),
        DataField(QStringLiteral("RemotePath"), FieldType::WideString, 255),
        DataField(QStringLiteral("URL"), FieldType::WideString, 255),
        DataField(QStringLiteral("UsePassive"), FieldType::Boolean),
    });
    FTPDirTable = pv::DataTable::create({
        DataField(QStringLiteral("DirName"), FieldType::WideString, 255),
        DataField(QStringLiteral("Id"), FieldType::AutoInc),
        DataField(QStringLiteral("Type"), FieldType::Integer),
        DataField(QStringLiteral("DisplayName"), FieldType::WideString, 255),
        DataField(QStringLiteral("Pid"), FieldType::Integer),
    });
    // The user's selection lives in the display cursor: SelectAccount, FocusedAccountId and
    // GetAccountInfo use that one. Name checks and the removal of a row go through the plain
    // cursor.
    cdsFTPAccountList = std::make_unique<pv::DataCursor>(FTPAccountTable);
    cdsFTPAccountListDisplay = std::make_unique<pv::DataCursor>(*cdsFTPAccountList, true);
    cdsFTPDirList = std::make_unique<pv::DataCursor>(FTPDirTable);
    cdsFTPDirListDisplay = std::make_unique<pv::DataCursor>(*cdsFTPDirList, true);
    ResetAccount();
    subscribeHub();
    WorkState = wsIdle;
}

TdmOnlineStorageWizard::~TdmOnlineStorageWizard()
{
    // Done first, so that an event raised by the cancelling below no longer reaches an object that
    // is being destroyed.
    unsubscribeHub();
    // Work still running ends with the wizard.
    if (dmQeTaskManager) {
        // A listing is cancelled by its task id; a connection test has none, so it is ended by the
        // general abort.
        if (WorkState == wsListing && TaskId != 0)
            dmQeTaskManager->CancelPhotoTask(TaskId);
        if (WorkState == wsVerifying)
            dmQeTaskManager->AbortFTPWork();
    }
    Account.Password.clear();
    FTPAccountTable->emptyTable();
}

void TdmOnlineStorageWizard::subscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub)
        return;
    m_subscribed = true;
    // The reply comes on the library's worker: it is handed to the main thread first.
    QPointer<TdmOnlineStorageWizard> self(this);
    hub->OnGetFTPDirectoriesComplete.Set(
        [self](const TPvLkQeTaskGetFTPDirCompeleteRec& r) {
            if (!self)
                return;
            // The record is captured by value, because the reference is good only during the
            // worker's call and the queued call runs later.
            QMetaObject::invokeMethod(
                self.data(),
                [self, r] {
                    if (self)
                        self->doFolderListReply(r);
                },
                Qt::QueuedConnection);
        },
        this);
    // These handlers hold a bare this pointer, so they must be cleared before the wizard is gone;
    // the destructor does it through unsubscribeHub.
    hub->OnFTPTestSucceeded.Set([this] { doTestSucceeded(); }, this);
    hub->OnFTPTestFailed.Set([this](std::uint8_t kind, const QString& text) { doTestFailed(kind, text); }, this);
    // OnFTPUploadProgress belongs to photo uploads: a running upload says nothing about a listing.
}

// Does nothing on a second call, or when there was no hub to subscribe to. The owner passed here
// must be the one given to Set.
void TdmOnlineStorageWizard::unsubscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub || !m_subscribed)
        return;
    m_subscribed = false;
    hub->OnGetFTPDirectoriesComplete.ClearIfOwner(this);
    hub->OnFTPTestSucceeded.ClearIfOwner(this);
    hub->OnFTPTestFailed.ClearIfOwner(this);
}

void TdmOnlineStorageWizard::status(const QString& text)
{
    if (OnStatus)
        OnStatus(text);
}

// Each caller has set WorkState back to wsIdle before, so the handler may start the next request
// at once. A failure with an empty text carries its reason in the error object instead.
void TdmOnlineStorageWizard::result(std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error)
{
    if (OnResult)
        OnResult(kind, text, error);
}

void TdmOnlineStorageWizard::SetSetupMode(std::uint8_t mode)
{
    SetupMode = mode;
}

// Clears the id and the password with the rest. The folder table is left alone and still shows the
// last listing.
void TdmOnlineStorageWizard::ResetAccount()
{
    Account = TPvLkUIFTPInfoRec();
}

// ---------------------------------------------------------------- accounts

bool TdmOnlineStorageWizard::LoadFTPAccounts()
{
    const pv::IntfPtr<IPvQjDBTaskOnlineStorage> s = ftpStore();
    if (!s)
        return false;
    TPvQjExecResultRec r;
    const TPvLkFTPInfoArray accounts = s->GetFTPAccounts(r);
    // The rows are read before the table is emptied, so a failed read leaves the old list
    // standing.
    if (r.Failed)
        return false;
    FTPAccountTable->beginUpdate();
    FTPAccountTable->emptyTable();
    // The values are matched by position: their order must follow the column list in the
    // constructor.
    for (const TPvLkFTPInfoRec& a : accounts)
        FTPAccountTable->appendRow({a.Id, a.Name, a.UserName, a.Password, a.HostName, a.Port, a.RemotePath, a.URL, a.UsePassive != 0});
    FTPAccountTable->endUpdate();
    // Both cursors go back to the first row, so a caller that wants to keep a selection has to
    // call SelectAccount afterwards.
    cdsFTPAccountList->first();
    cdsFTPAccountListDisplay->first();
    return true;
}

int TdmOnlineStorageWizard::AccountCount() const
{
    return cdsFTPAccountList->recordCount();
}

bool TdmOnlineStorageWizard::SelectAccount(std::int32_t id)
{
    return cdsFTPAccountListDisplay->locate(QStringLiteral("Id"), id);
}

// 0 stands for an empty list; GetAccountInfo and DeleteFocusedAccount both stop on it.
std::int32_t TdmOnlineStorageWizard::FocusedAccountId() const
{
    if (cdsFTPAccountListDisplay->isEmpty())
        return 0;
    return std::int32_t(cdsFTPAccountListDisplay->asInteger(QStringLiteral("Id")));
}

QString TdmOnlineStorageWizard::FocusedAccountName() const
{
    if (cdsFTPAccountListDisplay->isEmpty())
        return {};
    return cdsFTPAccountListDisplay->asString(QStringLiteral("Name"));
}

// Copies the focused row into Account and then asks the store for the opened password, as the row
// holds only the sealed one. True tells that a row was focused, not that the password could be
// opened: if that fails, Account.Password stays empty.
bool TdmOnlineStorageWizard::GetAccountInfo()
{
    const std::int32_t id = FocusedAccountId();
    if (id == 0)
        return false;
    const pv::DataCursor& c = *cdsFTPAccountListDisplay;
    // Starting from a fresh record keeps the password of the previous account from staying behind
    // when this one cannot be opened.
    Account = TPvLkUIFTPInfoRec();
    Account.Id = id;
    Account.Name = c.asString(QStringLiteral("Name"));
    Account.Username = c.asString(QStringLiteral("Username"));
    Account.Host.HostName = c.asString(QStringLiteral("HostName"));
    Account.Host.Port = std::int32_t(c.asInteger(QStringLiteral("Port")));
    Account.RemotePath = c.asString(QStringLiteral("RemotePath"));
    // The folder methods compare with "/", so an empty stored path is turned into the root here.
    if (Account.RemotePath.isEmpty())
        Account.RemotePath = QStringLiteral("/");
    Account.URL = c.asString(QStringLiteral("URL"));
    Account.UsePassive = c.asBoolean(QStringLiteral("UsePassive")) ? 1 : 0;
    // The password is opened for this one account only.
    if (const pv::IntfPtr<IPvQjDBTaskOnlineStorage> s = ftpStore()) {
        TPvQjExecResultRec r;
        QString password;
        if (s->GetFTPAccountPassword(id, storePasskey(), password, r) && !r.Failed)
            Account.Password = password;
    }
    return true;
}

// The store goes first: if it refuses, the row stays in the list and nothing is announced. After
// success the row is looked up by id in the plain cursor, and the other lists are told.
bool TdmOnlineStorageWizard::DeleteFocusedAccount()
{
    const std::int32_t id = FocusedAccountId();
    const pv::IntfPtr<IPvQjDBTaskOnlineStorage> s = ftpStore();
    if (id == 0 || !s)
        return false;
    TPvQjExecResultRec r;
    if (!s->DeleteFTPAccount(id, r) || r.Failed)
        return false;
    if (cdsFTPAccountList->locate(QStringLiteral("Id"), id))
        cdsFTPAccountList->deleteRecord();
    AnnounceAccountChange(id, false);
    return true;
}

// DeleteFocusedAccount calls this itself; SaveAccount does not. The posted message carries the
// account id and 1 for saved or 0 for removed.
void TdmOnlineStorageWizard::AnnounceAccountChange(std::int32_t accountId, bool saved)
{
    if (PhotoHooks().PostMainWindowMessage)
        PhotoHooks().PostMainWindowMessage(kMsgFTPRefreshWebAlbums, accountId, saved ? 1 : 0);
    // A list that cannot be read again keeps the wizard going: the account itself is stored.
    try {
        if (dmFTPAccounts)
            dmFTPAccounts->Reload();
        if (dmImageUploadMethod)
            dmImageUploadMethod->Refresh();
    } catch (const std::exception& e) {
        qWarning().noquote() << "The account lists could not be read again:" << e.what();
    }
}

// ---------------------------------------------------------------- checks

QString TdmOnlineStorageWizard::ValidateHost(QString& text) const
{
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Please enter your %1.").arg(QStringLiteral("FTP Server Host Name"));
    if (!normaliseStorageAddress(text, QStringLiteral("ftp://"), {QStringLiteral("ftp://"), QStringLiteral("ftps://")}))
        return QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("FTP Server Host Name"));
    return {};
}

QString TdmOnlineStorageWizard::ValidateAccountName(const QString& name) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("FTP Account Name"));
    // Names are compared trimmed and without regard to case, so "Main" and "main " clash. The
    // account whose id is in Account is left out, so for a new account ResetAccount has to come
    // first, or the name of the one edited before would pass.
    for (const pv::RowId row : cdsFTPAccountList->viewRows()) {
        const int at = cdsFTPAccountList->positionOf(row);
        const std::int32_t id = std::int32_t(cdsFTPAccountList->valueAt(at, FTPAccountTable->fieldIndex(QStringLiteral("Id"))).toInt());
        const QString other = cdsFTPAccountList->valueAt(at, FTPAccountTable->fieldIndex(QStringLiteral("Name"))).toString();
        // The account being edited may keep its name.
        if (id != Account.Id && other.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return QStringLiteral("This %1 has already existed. Please enter a different name.").arg(QStringLiteral("FTP Account Name"));
    }
    return {};
}

QString TdmOnlineStorageWizard::ValidateWebURL(QString& text) const
{
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Please enter your %1.").arg(QStringLiteral("Web URL"));
    if (!normaliseStorageAddress(text, QStringLiteral("http://"), {QStringLiteral("http://"), QStringLiteral("https://")}))
        return QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Web URL"));
    return {};
}

// Nothing is checked here, neither host nor port. Run ValidateHost first and pass the text as it
// has changed it.
void TdmOnlineStorageWizard::SetHost(const QString& host, std::int32_t port, bool passive)
{
    Account.Host.HostName = host;
    Account.Host.Port = port;
    Account.UsePassive = passive ? 1 : 0;
}

// The password is taken in its opened form, the same form that GetAccountInfo puts into the
// record.
void TdmOnlineStorageWizard::SetLogin(const QString& name, const QString& userName, const QString& password)
{
    Account.Name = name;
    Account.Username = userName;
    Account.Password = password;
}

void TdmOnlineStorageWizard::SetWebURL(const QString& url)
{
    Account.URL = url;
}

// ---------------------------------------------------------------- folders

void TdmOnlineStorageWizard::RequestFolderList()
{
    requestPath(Account.RemotePath);
}

// Starts a listing without touching Account.RemotePath, which moves only when FillFolderList gets
// the reply; a failed listing thus leaves the user in the old folder. A request made while another
// runs does not cancel the first, but replaces TaskId, so the first reply is dropped.
void TdmOnlineStorageWizard::requestPath(const QString& path)
{
    WorkState = wsListing;
    status(QStringLiteral("Connecting to FTP server..."));
    // The reply is queued to the main thread, so even a quick one is handled after TaskId has been
    // set here.
    TaskId = dmQeTaskManager ? dmQeTaskManager->GetFTPDirectories(Account.Host.HostName, Account.Host.Port, Account.Username,
                                                                   Account.Password, path, Account.UsePassive != 0)
                             : 0;
    // A task id of 0 means that nothing was started and no reply will come, so the state is put
    // back at once.
    if (TaskId == 0) {
        WorkState = wsIdle;
        result(rkListingFailed, QStringLiteral("The FTP folders cannot be listed: the photo library is not loaded."));
    }
}

// No callback follows. With TaskId and WorkState cleared, a reply that is already queued is
// dropped by doFolderListReply.
void TdmOnlineStorageWizard::CancelFolderListing()
{
    if (WorkState == wsListing && TaskId != 0 && dmQeTaskManager)
        dmQeTaskManager->CancelPhotoTask(TaskId);
    TaskId = 0;
    WorkState = wsIdle;
}

void TdmOnlineStorageWizard::doFolderListReply(const TPvLkQeTaskGetFTPDirCompeleteRec& r)
{
    // Another request's answer, or one the user cancelled.
    if (WorkState != wsListing || r.TaskId != TaskId)
        return;
    // Cleared before any callback runs, so that a handler can ask for another folder without its
    // new state being overwritten.
    WorkState = wsIdle;
    TaskId = 0;
    switch (r.Status.Kind) {
    case 0:
        FillFolderList(r.Folder, r.Folders);
        if (OnFolderListReady)
            OnFolderListReady(DisplayPath());
        return;
    // Ends silently: neither OnFolderListReady nor OnResult is called.
    case 2:
        return;
    default:
        break;
    }
    // Without an error object the code is 0. The kCodeSecureFailed case reads the error object
    // again without a test and so relies on its code not being 0.
    const std::uint8_t code = r.Status.Error ? std::uint8_t(r.Status.Error->GetErrorInfo().ErrorType) : 0;
    switch (code) {
    case kCodeLoginRefused:
        result(rkLoginFailed, QStringLiteral("Login failed. Please check your username and password."));
        break;
    case kCodeNotConnected:
    case kCodeTransfer:
        result(rkNoConnection, QStringLiteral("Connection to the FTP server failed. This may be due to no Internet connection, wrong FTP "
                                              "server host name or FTP port number."));
        break;
    case kCodeHostNotFound:
        result(rkUnknownHost, QStringLiteral("The FTP server specified could not be reached. Please check the FTP server host name."));
        break;
    case kCodeSecureFailed:
        // The secure connection failed (the certificate was not trusted): the client's own reason,
        // not the login text the general code stands for.
        result(rkListingFailed, r.Status.Error->GetErrorInfo().DetailedMessage);
        break;
    default:
        // The text is left empty on purpose of the call's contract: the receiver has to take the
        // wording from the error object.
        result(rkListingFailed, QString(), r.Status.Error);
        break;
    }
}

// Rebuilds the folder table as one top row with the subfolders below it, and makes the listed
// folder the current one. A folder "pub" is first completed to "/pub"; the top row then gets the
// DirName "pub" and Account.RemotePath becomes "/pub/".
void TdmOnlineStorageWizard::FillFolderList(const QString& folder, const QStringList& names)
{
    QString path = folder.trimmed();
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QStringList plain;
    plain.reserve(names.size());
    // The same test guards EnterFolder, so a name that it would refuse does not get into the list.
    for (const QString& n : names)
        if (PvIsPlainFTPFolderName(n))
            plain << n;
    std::sort(plain.begin(), plain.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Only equal neighbours are dropped, and case counts here: "Docs" and "docs" both stay, since
    // a server can hold both.
    plain.erase(std::unique(plain.begin(), plain.end()), plain.end());

    // Both cursors are silenced before the table is emptied, so bound views do not follow each
    // single row; they are released only when the table is complete.
    cdsFTPDirList->disableControls();
    cdsFTPDirListDisplay->disableControls();
    FTPDirTable->beginUpdate();
    FTPDirTable->emptyTable();
    FTPDirTable->reserve(int(plain.size()) + 1);
    const QString dirName = path == QLatin1String("/") ? path : path.mid(1);
    const pv::RowId top = FTPDirTable->appendRow({dirName, nullptr, 0, kFTPDefaultDisplayName, 0});
    // The id is given by the AutoInc column, so it has to be read back: the subfolders need it as
    // their Pid.
    const qint64 topId = FTPDirTable->rowValues(top)[FTPDirTable->fieldIndex(QStringLiteral("Id"))].toInt();
    for (const QString& n : std::as_const(plain))
        FTPDirTable->appendRow({n, nullptr, 1, n, topId});
    FTPDirTable->endUpdate();
    cdsFTPDirListDisplay->enableControls();
    cdsFTPDirList->enableControls();
    cdsFTPDirList->first();
    cdsFTPDirListDisplay->first();
    // The closing slash is kept as a rule after each listing: "/pub" becomes "/pub/", and "/"
    // stays as it is.
    Account.RemotePath = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QStringList TdmOnlineStorageWizard::SubFolderNames() const
{
    QStringList out;
    const int type = FTPDirTable->fieldIndex(QStringLiteral("Type"));
    const int name = FTPDirTable->fieldIndex(QStringLiteral("DirName"));
    for (int i = 0; i < cdsFTPDirList->recordCount(); ++i)
        if (cdsFTPDirList->valueAt(i, type).toInt() == 1)
            out << cdsFTPDirList->valueAt(i, name).toString();
    return out;
}

QString TdmOnlineStorageWizard::DisplayPath() const
{
    QString host = Account.Host.HostName;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    QString path = Account.RemotePath;
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return host + QLatin1Char('/') + path;
}

QString TdmOnlineStorageWizard::ParentPath(const QString& path)
{
    QString p = path;
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    // The search starts before the closing slash: in "/a/b/" it begins at index 3, finds the slash
    // at 2 and returns "/a/". For "/" the start is -1, which Qt takes as the last character, so
    // the root is its own parent; GoUp relies on that.
    const int last = int(p.lastIndexOf(QLatin1Char('/'), p.size() - 2));
    if (last < 0)
        return QStringLiteral("/");
    return p.left(last + 1);
}

// From "/pub/" the name "img" asks for "/pub/img". True tells only that a request was made; its
// outcome comes through the callbacks.
bool TdmOnlineStorageWizard::EnterFolder(const QString& name)
{
    if (!PvIsPlainFTPFolderName(name))
        return false;
    QString path = Account.RemotePath;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    if (path == Account.RemotePath)
        return false;
    requestPath(path);
    return true;
}

bool TdmOnlineStorageWizard::GoUp()
{
    const QString parent = ParentPath(Account.RemotePath);
    if (parent == Account.RemotePath)
        return false;
    requestPath(parent);
    return true;
}

// Only the exact "/" counts as root; an empty path does not.
bool TdmOnlineStorageWizard::IsAtRoot() const
{
    return Account.RemotePath == QLatin1String("/");
}

// ---------------------------------------------------------------- web address

void TdmOnlineStorageWizard::VerifyWebURL()
{
    // Set before the hub is called, because the test handlers ignore events that come in another
    // state.
    WorkState = wsVerifying;
    CancelRequested = false;
    status(QStringLiteral("Verifying web URL..."));
    if (!dmQeTaskManager) {
        WorkState = wsIdle;
        result(rkVerifyFailed, QStringLiteral("Verification failed. Please check your web URL."));
        return;
    }
    dmQeTaskManager->TestFTPConnection(Account.Host.HostName, Account.Host.Port, Account.Username, Account.Password,
                                       Account.RemotePath, Account.URL, Account.UsePassive != 0);
}

// Only asks for the end: WorkState stays wsVerifying until the hub reports, and that report is
// then passed on as cancelled. The flag is set before the abort, in case the abort raises its
// event at once.
void TdmOnlineStorageWizard::CancelVerification()
{
    CancelRequested = true;
    if (dmQeTaskManager)
        dmQeTaskManager->AbortFTPWork();
}

void TdmOnlineStorageWizard::doTestSucceeded()
{
    if (WorkState != wsVerifying)
        return;
    WorkState = wsIdle;
    // A cancel wins over a test that still succeeded, so the wizard does not move on after the
    // user has stopped it.
    if (CancelRequested) {
        result(rkVerifyCancelled, QString());
        return;
    }
    if (OnWebURLVerified)
        OnWebURLVerified();
}

void TdmOnlineStorageWizard::doTestFailed(std::uint8_t kind, const QString& text)
{
    if (WorkState != wsVerifying)
        return;
    WorkState = wsIdle;
    if (CancelRequested) {
        result(rkVerifyCancelled, QString());
        return;
    }
    // Kind 8 counts as a cancel even when CancelVerification was not called. Of the other kinds, 3
    // gets a fixed text and the rest show the hub's own.
    if (kind == 8) {
        status(QStringLiteral("Canceling Web URL verification..."));
        result(rkVerifyCancelled, QString());
        return;
    }
    result(rkVerifyFailed, kind == 3 ? QStringLiteral("Verification failed. Please check your web URL.") : text);
}

// ---------------------------------------------------------------- saving

bool TdmOnlineStorageWizard::SaveAccount(QString& why)
{
    why.clear();
    const pv::IntfPtr<IPvQjDBTaskOnlineStorage> s = ftpStore();
    if (!s) {
        why = QStringLiteral("The database is not open.");
        return false;
    }
    TPvLkSaveFTPAccountRec rec;
    rec.Account.Id = Account.Id;
    rec.Account.Name = Account.Name;
    rec.Account.UserName = Account.Username;
    rec.Account.Password = Account.Password;
    rec.Account.HostName = Account.Host.HostName;
    rec.Account.Port = Account.Host.Port;
    rec.Account.RemotePath = Account.RemotePath;
    rec.Account.URL = Account.URL;
    rec.Account.UsePassive = Account.UsePassive;
    const int typeField = FTPDirTable->fieldIndex(QStringLiteral("Type"));
    const int nameField = FTPDirTable->fieldIndex(QStringLiteral("DirName"));
    for (int i = 0; i < cdsFTPDirList->recordCount(); ++i) {
        TPvLkFTPDirectoryInfoRec folder;
        // The top row is recognised by its Type and not by its name, and is stored as the default
        // folder under the fixed name. If no folder was listed, the account is saved without
        // folders.
        if (cdsFTPDirList->valueAt(i, typeField).toInt() == 0) {
            folder.Name = kFTPDefaultAlbumName;
            folder.IsDefault = 1;
        } else {
            folder.Name = cdsFTPDirList->valueAt(i, nameField).toString();
        }
        rec.Folders.append(folder);
    }
    TPvQjExecResultRec r;
    // Both the return value and r.Failed are tested, as either one can report a failure. Account
    // is unchanged then, so the user can correct it and save again.
    if (!s->SaveFTPAccount(rec, storePasskey(), r) || r.Failed) {
        why = r.Message;
        return false;
    }
    // The stored default folder now shows its caption. A second save is not disturbed by this,
    // since it goes by Type.
    if (cdsFTPDirList->locate(QStringLiteral("Type"), 0)) {
        cdsFTPDirList->edit();
        cdsFTPDirList->setValue(QStringLiteral("DirName"), kFTPDefaultDisplayName);
        cdsFTPDirList->post();
    }
    // The id is taken from the record after the store has handled it; a further save then carries
    // this id.
    Account.Id = rec.Account.Id;
    // The list takes the stored row (its sealed password; an edited account keeps one row).
    LoadFTPAccounts();
    // The reload has put the cursors on the first row, so the saved account is selected again. If
    // the reload failed, the save still counts as done.
    SelectAccount(Account.Id);
    return true;
}

// NewAccount alone does not tell whether the account was stored; the id has to be there as well.
bool TdmOnlineStorageWizard::IsNewAccountAdded() const
{
    return NewAccount && Account.Id != 0;
}

// ---------------------------------------------------------------- pages

TPvQjPageInfoRec TdmOnlineStorageWizard::PageInfo(int page, bool removeMode) const
{
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    // Each page starts with all three buttons enabled, and the cases below change only what
    // differs.
    info.BackButton = PvQjWizardButton(true, 1);
    info.NextButton = PvQjWizardButton(true, 1);
    info.CancelButton = PvQjWizardButton(true, 2);
    switch (page) {
    case 0:
        info.Title = QStringLiteral("Online Storage Setup");
        info.Description = QStringLiteral("Configure storage for various media files to be uploaded");
        info.BackButton.Enabled = false;
        info.CancelButton.CaptionKind = 1;
        break;
    case 1:
        info.Title = QStringLiteral("Requesting Service");
        info.Description = QStringLiteral("Connecting to server...");
        info.BackButton.Enabled = false;
        info.NextButton.Enabled = false;
        break;
    case 2:
        info.Title = QStringLiteral("FTP Account Setup");
        info.Description = QStringLiteral("Add, configure or remove FTP account");
        break;
    case 3:
        info.Title = QStringLiteral("FTP Server Settings");
        info.Description = QStringLiteral("Specify FTP server information");
        // The one place where SetupMode matters for the pages: adding or editing offers no way
        // back from here.
        info.BackButton.Enabled = SetupMode != smAdd && SetupMode != smEdit;
        break;
    case 4:
        info.Title = QStringLiteral("FTP Account Properties");
        info.Description = QStringLiteral("Specify FTP account details such as login credentials");
        break;
    case 5:
        // removeMode is looked at for this page only; there the list serves for removing, and Next
        // is off.
        if (removeMode) {
            info.Title = QStringLiteral("Remove FTP Accounts");
            info.Description = QStringLiteral("Only local accounts will be removed");
            info.NextButton.Enabled = false;
            info.CancelButton.CaptionKind = 1;
        } else {
            info.Title = QStringLiteral("Existing FTP Accounts");
            info.Description = QStringLiteral("Choose an account for configuration");
        }
        break;
    case 6:
        info.Title = QStringLiteral("FTP Storage Folders");
        info.Description = QStringLiteral("Specify the default folder for storage of files");
        break;
    case 7:
        info.Title = QStringLiteral("Web URL");
        info.Description = QStringLiteral("Map the web URL to the default FTP storage folder");
        break;
    case 8:
        info.Title = QStringLiteral("Setup Complete");
        info.Description = QStringLiteral("Your FTP account has been successfully set up");
        info.BackButton.Enabled = false;
        info.NextButton.CaptionKind = 2;
        info.CancelButton.Enabled = false;
        break;
    case 9:
        info.Title = QStringLiteral("Blog Server Storage");
        info.Description = QStringLiteral("Find out which blog accounts support blog server storage.");
        info.NextButton.Enabled = false;
        info.CancelButton.CaptionKind = 1;
        break;
    // An unknown page number gives an empty title and description with the buttons as set above.
    default:
        break;
    }
    return info;
}
