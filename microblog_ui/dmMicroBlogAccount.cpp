/*
 * Keeps the microblog services and accounts in memory as two tables that grids can bind to, and
 * passes account work on to the database store. Each table has two cursors: the first holds the
 * row the user stands on, the second is moved by look-ups in code, so a look-up does not change
 * the selection. Changes to an account go to the store first, and only on success to the row, the
 * secrets map and the listeners. Provider rows and account rows have a lock each, and the cursors
 * and m_secrets are used under them. LoadData fills both tables, providers first.
 */
#include "microblog_ui/dmMicroBlogAccount.h"

#include "core/PvAmbrel.h"
#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/HourglassCursor.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>

// Set by the constructor and cleared by the destructor, so it is null outside the object's
// lifetime and users have to test it.
TdmMicroBlogAccount* dmMicroBlogAccount = nullptr;

// Guards the provider table and both of its cursors. A cursor is shared by all callers, so the
// lock has to cover the look-up and the reads after it, or another thread could move the row in
// between.
std::recursive_mutex& PvMicroBlogProvidersLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Guards the account table, its two cursors and m_secrets. It is recursive because a method that
// holds it may raise a callback, as UpdateFollowerCount does, and that callback may call a getter
// that locks again on the same thread.
std::recursive_mutex& PvMicroBlogAccountsLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// The main window's message: a microblog account was updated (wParam the id, lParam 2).
constexpr int kAccountUpdatedMessage = 3365;
constexpr int kAccountUpdatedKind = 2;
// The shared 16x16 image of a provider without an icon of its own.
constexpr int kNoProviderIcon = 13;

// Retweet rule bits.
constexpr std::uint8_t kRetweetApi = 1;
constexpr std::uint8_t kRetweetComment = 2;
// These three bits stand for one choice. AddProvider stores it as the number 0, 1 or 2 in
// DefaultRetweetContent, and GetServerInfo turns the number back into one bit.
constexpr std::uint8_t kRetweetContent0 = 4;
constexpr std::uint8_t kRetweetContent1 = 8;
constexpr std::uint8_t kRetweetContent2 = 16;
constexpr std::uint8_t kRetweetSenderInOriginal = 32;
constexpr std::uint8_t kRetweetOwnMessage = 64;
// Reply rule bits.
constexpr std::uint8_t kReplyToUser = 1;
constexpr std::uint8_t kReplyToStatus = 2;
// Format parameter bits of both rules.
constexpr std::uint8_t kParamUsername = 1;
constexpr std::uint8_t kParamDisplayname = 2;
constexpr std::uint8_t kParamMessage = 4;
constexpr std::uint8_t kParamComment = 8;

// The columns are found by their text, so each name must be spelled exactly as in AddProvider and
// the getters, AutheticationType included. The compiler does not notice a mismatch.
std::vector<DataField> providerFields()
{
    const auto text = [](const char* name) { return DataField(QString::fromLatin1(name), FieldType::WideString); };
    const auto integer = [](const char* name) { return DataField(QString::fromLatin1(name), FieldType::Integer); };
    const auto flag = [](const char* name) { return DataField(QString::fromLatin1(name), FieldType::Boolean); };
    return {integer("ProviderId"),
            text("ProviderName"),
            text("ProviderURL"),
            text("ProviderRegisterURL"),
            text("Register"),
            text("ProviderURLPattern"),
            integer("ReplyNameType"),
            integer("ProviderIconIndex"),
            integer("AutheticationType"),
            flag("SupportRetweetAPI"),
            flag("SupportCommentOnRetweet"),
            flag("SupportRetweetOwnMessage"),
            flag("SenderInOriginalRetweet"),
            integer("PMRecipient"),
            integer("DefaultRetweetContent"),
            text("DefaultRetweetContentFormat"),
            flag("RetweetFormatParamUsername"),
            flag("RetweetFormatParamDisplayname"),
            flag("RetweetFormatParamMessage"),
            flag("RetweetFormatParamComment"),
            flag("SupportReplyToUser"),
            flag("SupportReplyToStatus"),
            text("DefaultReplyContentFormat"),
            flag("ReplyFormatParamUsername"),
            flag("ReplyFormatParamDisplayname"),
            flag("ReplyFormatParamMessage"),
            flag("ReplyFormatParamComment"),
            flag("SupportImage"),
            integer("ContentMaxLength"),
            integer("LengthCountType")};
}

// The secrets stay out of this row set: grids bind it.
std::vector<DataField> accountFields()
{
    const auto text = [](const char* name) { return DataField(QString::fromLatin1(name), FieldType::WideString); };
    const auto integer = [](const char* name) { return DataField(QString::fromLatin1(name), FieldType::Integer); };
    return {integer("AccountId"), text("AccountName"),     text("Username"),    integer("HostId"),        text("Homepage"),
            text("HomepagePattern"), text("AccountUserId"), text("DisplayName"), integer("FollowerCount"), text("AppKey")};
}

// Packs boolean columns of the current row into one byte, the reverse of the bit tests in
// AddProvider. With the username and comment columns true and the others false, the parameter bits
// come to 1 | 8 = 9. The cursor must already stand on the wanted row.
std::uint8_t bits(const pv::DataCursor& c, std::initializer_list<std::pair<const char*, std::uint8_t>> fields)
{
    std::uint8_t value = 0;
    for (const auto& [name, bit] : fields)
        if (c.asBoolean(QString::fromLatin1(name)))
            value |= bit;
    return value;
}

// Enables the bound controls again on every path.
class ControlsDisabled {
public:
    // Declared after the lock guard in the methods below, so it is destroyed first and the
    // controls come back while the lock is still held.
    explicit ControlsDisabled(pv::DataCursor& cursor) : m_cursor(cursor) { m_cursor.disableControls(); }
    ~ControlsDisabled() { m_cursor.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    pv::DataCursor& m_cursor;
};

// Moves the cursor as well as answering, so a caller reads the found row through the same cursor
// and under the same lock. On false there is no row to read and callers leave or use a default.
bool locateInt(pv::DataCursor& c, const char* field, std::int32_t id)
{
    return c.locate(QString::fromLatin1(field), DataValue(int(id)));
}

} // namespace

TdmMicroBlogAccount::TdmMicroBlogAccount()
{
    cdsMicroBlogServiceProviderTable = pv::DataTable::create(providerFields());
    cdsMicroBlogServiceProvider = std::make_unique<pv::DataCursor>(cdsMicroBlogServiceProviderTable);
    // The second cursor works on the same rows but has a position of its own. GetServerInfo and
    // the other look-ups by id move this one and leave the user's current provider alone.
    cdsMicroBlogServiceProviderProcess = std::make_unique<pv::DataCursor>(*cdsMicroBlogServiceProvider, true);
    cdsMicroBlogAccountTable = pv::DataTable::create(accountFields());
    cdsMicroBlogAccount = std::make_unique<pv::DataCursor>(cdsMicroBlogAccountTable);
    cdsMicroBlogAccount->setIndexFieldNames(QStringLiteral("AccountName"));
    cdsMicroBlogAccountClone = std::make_unique<pv::DataCursor>(*cdsMicroBlogAccount, true);
    // nothing to undo: the rows mirror the store
    cdsMicroBlogServiceProviderTable->setLogChanges(false);
    cdsMicroBlogAccountTable->setLogChanges(false);
    dmMicroBlogAccount = this;
}

TdmMicroBlogAccount::~TdmMicroBlogAccount()
{
    // A newer instance may have taken over the global pointer; in that case it must stay set.
    if (dmMicroBlogAccount == this)
        dmMicroBlogAccount = nullptr;
}

// Gives the store set on this object, or else the one of the open database, each with its own
// passkey. It is asked for on every use instead of being kept, so it follows the database that is
// open at that moment. The result is empty when there is none, and the passkey is then left as it
// was, so callers test the result first.
pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TdmMicroBlogAccount::store(QString* passkey)
{
    if (Store) {
        if (passkey)
            *passkey = StorePasskey;
        return Store;
    }
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    if (passkey)
        *passkey = dmQessikDB->Passkey;
    return dmQessikDB->DBTask()->MicroBlogAccount();
}

// ---- loading

void TdmMicroBlogAccount::LoadData()
{
    // Providers come first because LoadAccountRows ends with OnAccountsChanged, and a listener may
    // then look up an account's provider.
    LoadProviders();
    LoadAccountRows();
}

// Fills the provider table only while it is empty. AddProvider appends without looking for the
// same id, so a second LoadData would otherwise list each service twice. The lock is released
// before the task manager is asked, and AddProvider takes it again for each row.
void TdmMicroBlogAccount::LoadProviders()
{
    {
        std::lock_guard g(PvMicroBlogProvidersLock());
        if (!cdsMicroBlogServiceProviderTable->isEmpty())
            return;
    }
    if (!dmQeTaskManager)
        return;
    TPvLkMicroBlogServerInfoArray services;
    dmQeTaskManager->ListMicroBlogServices(services);
    for (const TPvLkMicroBlogServerInfoRec& service : services)
        AddProvider(service);
}

// Spreads the packed rule bytes of a service over plain columns that grids can show; GetServerInfo
// puts them together again. The icon is dealt with before the lock is taken, so other threads do
// not wait for the picture to be decoded.
void TdmMicroBlogAccount::AddProvider(const TPvLkMicroBlogServerInfoRec& serverInfo)
{
    int iconIndex = -1;
    if (serverInfo.Icon && !serverInfo.Icon->isEmpty() && dmImages) {
        // QBuffer wants a QByteArray it may write to and does not own it, so a local copy is made
        // that lives as long as the stream.
        QByteArray bytes = *serverInfo.Icon;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        try {
            iconIndex = dmImages->AddPngToList16(&stream, -1);
        } catch (const std::exception&) {
            iconIndex = -1; // an icon that is no picture: the provider shows the common one
        }
    }
    // Covers a missing icon, a missing image module and a failed picture alike, so the stored
    // index is not negative.
    if (iconIndex < 0)
        iconIndex = kNoProviderIcon;
    const TPvLkMicroBlogServerAdditionalInfoRec& info = serverInfo.AdditionalInfo;
    const std::uint8_t retweet = info.RetweetRule.Flags;
    // The lowest content bit wins and no content bit means 0. Flags of 24 (8 + 16) give 1, flags
    // of 16 give 2 and flags of 3 give 0.
    const int defaultContent = (retweet & kRetweetContent0) ? 0 : (retweet & kRetweetContent1) ? 1 : (retweet & kRetweetContent2) ? 2 : 0;
    {
        std::lock_guard g(PvMicroBlogProvidersLock());
        pv::DataCursor& c = *cdsMicroBlogServiceProvider;
        ControlsDisabled off(c);
        c.append();
        c.setValue(QStringLiteral("ProviderId"), int(serverInfo.ServiceCode));
        c.setValue(QStringLiteral("ProviderName"), serverInfo.Name);
        c.setValue(QStringLiteral("ProviderURL"), serverInfo.Text1);
        c.setValue(QStringLiteral("ProviderRegisterURL"), serverInfo.Text2);
        c.setValue(QStringLiteral("Register"), QStringLiteral("Sign Up"));
        c.setValue(QStringLiteral("ProviderURLPattern"), serverInfo.Text3);
        c.setValue(QStringLiteral("ReplyNameType"), int(info.ReplyNameType));
        c.setValue(QStringLiteral("ProviderIconIndex"), iconIndex);
        c.setValue(QStringLiteral("AutheticationType"), int(info.AuthenticationType));
        c.setValue(QStringLiteral("SupportRetweetAPI"), bool(retweet & kRetweetApi));
        c.setValue(QStringLiteral("SupportCommentOnRetweet"), bool(retweet & kRetweetComment));
        c.setValue(QStringLiteral("SupportRetweetOwnMessage"), bool(retweet & kRetweetOwnMessage));
        c.setValue(QStringLiteral("SenderInOriginalRetweet"), bool(retweet & kRetweetSenderInOriginal));
        c.setValue(QStringLiteral("PMRecipient"), int(info.PrivateMessageRecipient));
        c.setValue(QStringLiteral("DefaultRetweetContent"), defaultContent);
        c.setValue(QStringLiteral("DefaultRetweetContentFormat"), info.RetweetRule.Template);
        const std::uint8_t retweetParams = info.RetweetRule.ParamBits;
        c.setValue(QStringLiteral("RetweetFormatParamUsername"), bool(retweetParams & kParamUsername));
        c.setValue(QStringLiteral("RetweetFormatParamDisplayname"), bool(retweetParams & kParamDisplayname));
        c.setValue(QStringLiteral("RetweetFormatParamMessage"), bool(retweetParams & kParamMessage));
        c.setValue(QStringLiteral("RetweetFormatParamComment"), bool(retweetParams & kParamComment));
        c.setValue(QStringLiteral("SupportReplyToUser"), bool(info.ReplyRule.Flags & kReplyToUser));
        c.setValue(QStringLiteral("SupportReplyToStatus"), bool(info.ReplyRule.Flags & kReplyToStatus));
        c.setValue(QStringLiteral("DefaultReplyContentFormat"), info.ReplyRule.Template);
        const std::uint8_t replyParams = info.ReplyRule.ParamBits;
        c.setValue(QStringLiteral("ReplyFormatParamUsername"), bool(replyParams & kParamUsername));
        c.setValue(QStringLiteral("ReplyFormatParamDisplayname"), bool(replyParams & kParamDisplayname));
        c.setValue(QStringLiteral("ReplyFormatParamMessage"), bool(replyParams & kParamMessage));
        c.setValue(QStringLiteral("ReplyFormatParamComment"), bool(replyParams & kParamComment));
        // Any value other than 0 counts as supported. GetServerInfo gives it back as exactly 1.
        c.setValue(QStringLiteral("SupportImage"), info.PictureSupported != 0);
        c.setValue(QStringLiteral("ContentMaxLength"), int(info.ContentLimit));
        c.setValue(QStringLiteral("LengthCountType"), int(info.LengthCountType));
        c.post();
    }
    // Done after the lock has been released, with the same index the row holds, so the provider
    // image and the grid column agree.
    PvJMicroBlogImages::AddProviderImage(serverInfo.ServiceCode, iconIndex);
}

// Merges the stored accounts into the rows by AccountId, so loading again refreshes rows instead
// of doubling them. Without a database it returns at once and the listeners are not told.
void TdmMicroBlogAccount::LoadAccountRows()
{
    QString passkey;
    const auto s = store(&passkey);
    if (!s)
        return;
    TPvQjExecResultRec r;
    const TPvLkMicroBlogAccountArray accounts = s->GetAccounts(passkey, r);
    // A failed read is only logged. The loop still takes over whatever was returned, and the
    // listeners are still told.
    if (r.Failed)
        qWarning("Microblog accounts could not be read: %s", qPrintable(r.Message));
    for (const TPvLkMicroBlogAccountRec& account : accounts)
        AddOrUpdateAccountRow(account);
    if (OnAccountsChanged)
        OnAccountsChanged();
}

// ---- accounts

void TdmMicroBlogAccount::AddOrUpdateAccountRow(const TPvLkMicroBlogAccountRec& account)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    // Writes through the second cursor while the controls bound to the first are held, so that the
    // user's selected row is not moved by the edit.
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    ControlsDisabled off(*cdsMicroBlogAccount);
    if (locateInt(c, "AccountId", account.AccountId)) {
        c.edit();
    } else {
        // The id, the provider and the server's user id are written only when the row is new. An
        // update leaves them alone, so a changed HostId in the record does not reach an existing
        // row.
        c.append();
        c.setValue(QStringLiteral("AccountId"), int(account.AccountId));
        c.setValue(QStringLiteral("HostId"), int(account.HostId));
        c.setValue(QStringLiteral("AccountUserId"), account.AccountUserId);
    }
    c.setValue(QStringLiteral("AccountName"), account.AccountName);
    c.setValue(QStringLiteral("Username"), account.Username);
    c.setValue(QStringLiteral("DisplayName"), account.DisplayName);
    c.setValue(QStringLiteral("Homepage"), account.Homepage);
    c.setValue(QStringLiteral("FollowerCount"), int(account.FollowerCount));
    c.setValue(QStringLiteral("AppKey"), account.AppKey);
    c.post();
    // Replaces an earlier entry for the same id. It happens under the same lock as the row, so
    // GetAccount cannot see a new row with old secrets.
    m_secrets.insert(account.AccountId, {account.Password, account.Token, account.TokenSecret, account.PrivateKey});
}

// Puts a full record together from the row and the secrets map. An unknown id leaves the record
// untouched, so the caller should preset what it relies on, as RequestDeleteStatus does with
// AccountId. The follower count is not filled in; GetAccountFollowerCount reads it.
void TdmMicroBlogAccount::GetAccount(std::int32_t accountId, bool withServerInfo, TPvLkMicroBlogAccountRec& account)
{
    Q_UNUSED(withServerInfo) // the account record carries no service information: callers ask GetServerInfo
    try {
        std::lock_guard g(PvMicroBlogAccountsLock());
        pv::DataCursor& c = *cdsMicroBlogAccountClone;
        if (!locateInt(c, "AccountId", accountId))
            return;
        account.AccountId = std::int32_t(c.asInteger(QStringLiteral("AccountId")));
        account.AccountUserId = c.asString(QStringLiteral("AccountUserId"));
        account.HostId = std::int32_t(c.asInteger(QStringLiteral("HostId")));
        account.AccountName = c.asString(QStringLiteral("AccountName"));
        account.Username = c.asString(QStringLiteral("Username"));
        account.DisplayName = c.asString(QStringLiteral("DisplayName"));
        // An account without an entry gives empty secrets, not an error.
        const Secrets secrets = m_secrets.value(accountId);
        account.Password = secrets.Password;
        account.Token = secrets.Token;
        account.TokenSecret = secrets.TokenSecret;
        account.AppKey = c.asString(QStringLiteral("AppKey"));
        account.PrivateKey = secrets.PrivateKey;
        account.Homepage = c.asString(QStringLiteral("Homepage"));
    } catch (...) {
        // while the program ends the rows may already be going: the record keeps what it has
        if (PvAmbrel && PvAmbrel->IsShuttingDown())
            return;
        throw;
    }
}

// On false none of the four outputs has been written. The password comes from m_secrets, the other
// three from the row.
bool TdmMicroBlogAccount::GetAccountLogin(std::int32_t accountId, QString& userId, QString& password, QString& displayName, QString& username)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    if (!locateInt(c, "AccountId", accountId))
        return false;
    userId = c.asString(QStringLiteral("AccountUserId"));
    password = m_secrets.value(accountId).Password;
    displayName = c.asString(QStringLiteral("DisplayName"));
    username = c.asString(QStringLiteral("Username"));
    return true;
}

QString TdmMicroBlogAccount::GetAccountName(std::int32_t accountId)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    return locateInt(c, "AccountId", accountId) ? c.asString(QStringLiteral("AccountName")) : QString();
}

// An unknown account gives 0. Callers that pass the result on, such as GetAccountReplyNameType,
// then search for provider 0.
std::int32_t TdmMicroBlogAccount::GetAccountHostId(std::int32_t accountId)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    return locateInt(c, "AccountId", accountId) ? std::int32_t(c.asInteger(QStringLiteral("HostId"))) : 0;
}

// Goes from account to provider in two look-ups. An unknown account or an unknown provider leaves
// serverInfo as the caller passed it.
void TdmMicroBlogAccount::GetAccountServerInfo(std::int32_t accountId, TPvLkMicroBlogServerInfoRec& serverInfo)
{
    std::int32_t hostId = 0;
    {
        std::lock_guard g(PvMicroBlogAccountsLock());
        pv::DataCursor& c = *cdsMicroBlogAccountClone;
        if (!locateInt(c, "AccountId", accountId))
            return;
        hostId = std::int32_t(c.asInteger(QStringLiteral("HostId")));
    }
    // the two locks are never held together
    GetServerInfo(hostId, serverInfo);
}

// The result 0 can mean an unknown account as well as a count of 0.
std::int32_t TdmMicroBlogAccount::GetAccountFollowerCount(std::int32_t accountId)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    return locateInt(c, "AccountId", accountId) ? std::int32_t(c.asInteger(QStringLiteral("FollowerCount"))) : 0;
}

bool TdmMicroBlogAccount::FindAccountByUser(const QString& username, std::int32_t hostId)
{
    std::int32_t accountId = 0;
    return FindAccountByUser(username, hostId, accountId);
}

// Both columns must match, the username without regard to case. A search for "Ann" on host 3 finds
// "ann" on host 3 but not "ann" on host 4. When nothing matches, accountId is 0.
bool TdmMicroBlogAccount::FindAccountByUser(const QString& username, std::int32_t hostId, std::int32_t& accountId)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    pv::LocateOptions options;
    options.caseInsensitive = true;
    accountId = 0;
    if (!c.locate(QStringLiteral("Username;HostId"), {DataValue(username), DataValue(int(hostId))}, options))
        return false;
    accountId = std::int32_t(c.asInteger(QStringLiteral("AccountId")));
    return true;
}

// Looks at the name alone, whatever the provider, and ignores case. The id is set to 0 first, so
// it holds no old value when the result is false.
bool TdmMicroBlogAccount::FindAccountByName(const QString& accountName, std::int32_t& accountId)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    pv::DataCursor& c = *cdsMicroBlogAccountClone;
    pv::LocateOptions options;
    options.caseInsensitive = true;
    accountId = 0;
    if (!c.locate(QStringLiteral("AccountName"), DataValue(accountName), options))
        return false;
    accountId = std::int32_t(c.asInteger(QStringLiteral("AccountId")));
    return true;
}

bool TdmMicroBlogAccount::HasAccounts()
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    return !cdsMicroBlogAccountTable->isEmpty();
}

// Reads the cursor the grids use, so the answer is the row the user stands on. The empty test
// comes first because there is no current row to read without accounts; the result is then 0.
std::int32_t TdmMicroBlogAccount::GetCurrentAccountId()
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    const pv::DataCursor& c = *cdsMicroBlogAccount;
    return c.isEmpty() ? 0 : std::int32_t(c.asInteger(QStringLiteral("AccountId")));
}

QString TdmMicroBlogAccount::GetCurrentAccountName()
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    const pv::DataCursor& c = *cdsMicroBlogAccount;
    return c.isEmpty() ? QString() : c.asString(QStringLiteral("AccountName"));
}

// Stores the account and then brings everything that shows it up to date. When the store refuses,
// the method ends with a text for the user and neither the caller's record nor the row has
// changed.
bool TdmMicroBlogAccount::UpdateAccount(TPvLkMicroBlogAccountRec& account, QString* errorText)
{
    QString passkey;
    const auto s = store(&passkey);
    TPvQjExecResultRec r;
    if (!s) {
        if (errorText)
            *errorText = QStringLiteral("No database is open.");
        return false;
    }
    // The store works on a copy, and only the AccountId is taken back from it. Other changes the
    // store makes to the copy do not reach the caller or the row.
    TPvLkMicroBlogAccountRec stored = account;
    // Failure can be told by the return value or by r.Failed, so both are tested. The general text
    // is used when the store gives no message.
    if (!s->UpdateAccount(stored, passkey, r) || r.Failed) {
        if (errorText)
            *errorText = r.Message.isEmpty() ? QStringLiteral("The microblog account could not be stored.") : r.Message;
        return false;
    }
    account.AccountId = stored.AccountId;
    // The row is written before anyone is told, because the tree, the main window and the
    // listeners may read the account again at once.
    AddOrUpdateAccountRow(account);
    if (dmMicroBlogList)
        dmMicroBlogList->UpdateAccountNodes(account, true);
    if (dmQeTaskManager)
        dmQeTaskManager->Host().PostMainWindowMessage(kAccountUpdatedMessage, account.AccountId, kAccountUpdatedKind);
    if (OnAccountsChanged)
        OnAccountsChanged();
    return true;
}

// Deletes in the store first. If that fails, the row, the secrets and the tree nodes all stay, so
// the program still shows what the database holds.
bool TdmMicroBlogAccount::DeleteAccount(std::int32_t accountId, QString* errorText)
{
    pv::HourglassCursor hourglass;
    const auto s = store();
    TPvQjExecResultRec r;
    if (!s) {
        if (errorText)
            *errorText = QStringLiteral("No database is open.");
        return false;
    }
    if (!s->DeleteAccount(accountId, r) || r.Failed) {
        if (errorText)
            *errorText = r.Message.isEmpty() ? QStringLiteral("The microblog account could not be deleted.") : r.Message;
        return false;
    }
    {
        std::lock_guard g(PvMicroBlogAccountsLock());
        ControlsDisabled off(*cdsMicroBlogAccount);
        // A missing row is no error here, as the store has already deleted the account; the
        // remaining steps still run.
        if (locateInt(*cdsMicroBlogAccountClone, "AccountId", accountId))
            cdsMicroBlogAccountClone->deleteRecord();
        // Leaves with its row under the same lock, so the password and tokens of a deleted account
        // do not stay in the map.
        m_secrets.remove(accountId);
    }
    if (dmMicroBlogList)
        dmMicroBlogList->RemoveAccountNodes(accountId);
    // Without this the task manager would keep an automatic update for an account that is gone.
    if (dmQeTaskManager)
        dmQeTaskManager->RemoveMicroBlogAutoUpdate(accountId);
    if (OnAccountsChanged)
        OnAccountsChanged();
    return true;
}

bool TdmMicroBlogAccount::DeleteCurrentAccount(QString* errorText)
{
    // Without accounts the id is 0, and the result is whatever the store answers for that id.
    return DeleteAccount(GetCurrentAccountId(), errorText);
}

// Holds the accounts lock from the store call to the end of the callback, so two updates cannot
// leave the row and the store with different counts. A listener may call the getters here on the
// same thread, but must not wait for another thread that needs this lock.
bool TdmMicroBlogAccount::UpdateFollowerCount(std::int32_t accountId, std::int32_t count)
{
    std::lock_guard g(PvMicroBlogAccountsLock());
    const auto s = store();
    if (!s)
        return false;
    TPvQjExecResultRec r;
    if (!s->SetFollowerCount(accountId, count, r) || r.Failed)
        return false;
    {
        // The inner block ends before the callback, so the bound controls are working again when
        // the listener runs.
        ControlsDisabled off(*cdsMicroBlogAccount);
        pv::DataCursor& c = *cdsMicroBlogAccountClone;
        // An account without a row still counts as updated: the store has the number, so the
        // listener is told and the result is true.
        if (locateInt(c, "AccountId", accountId)) {
            c.edit();
            c.setValue(QStringLiteral("FollowerCount"), int(count));
            c.post();
        }
    }
    if (OnFollowerCountChanged)
        OnFollowerCountChanged(accountId, count);
    return true;
}

// Compares with the database, not with the row. A stored 120 against a count of 125 gives true,
// while a missing database or a failed read gives false, as if nothing had changed.
bool TdmMicroBlogAccount::FollowerCountDiffers(std::int32_t accountId, std::int32_t count)
{
    const auto s = store();
    if (!s)
        return false;
    TPvQjExecResultRec r;
    const std::int32_t stored = s->GetFollowerCount(accountId, r);
    return !r.Failed && stored != count;
}

// ---- providers

void TdmMicroBlogAccount::GetServerInfo(std::int32_t providerId, TPvLkMicroBlogServerInfoRec& serverInfo)
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    // A read-only name for the same cursor that the next line moves, so the reads below see the
    // row that was found.
    const pv::DataCursor& c = *cdsMicroBlogServiceProviderProcess;
    // An unknown provider leaves serverInfo as it was. Icon is not filled for a known one either,
    // since the table keeps only an image index.
    if (!locateInt(*cdsMicroBlogServiceProviderProcess, "ProviderId", providerId))
        return;
    serverInfo.ServiceCode = std::int32_t(c.asInteger(QStringLiteral("ProviderId")));
    serverInfo.Name = c.asString(QStringLiteral("ProviderName"));
    serverInfo.Text1 = c.asString(QStringLiteral("ProviderURL"));
    serverInfo.Text2 = c.asString(QStringLiteral("ProviderRegisterURL"));
    serverInfo.Text3 = c.asString(QStringLiteral("ProviderURLPattern"));
    TPvLkMicroBlogServerAdditionalInfoRec& info = serverInfo.AdditionalInfo;
    info.ReplyNameType = std::uint8_t(c.asInteger(QStringLiteral("ReplyNameType")));
    info.AuthenticationType = std::uint8_t(c.asInteger(QStringLiteral("AutheticationType")));
    info.ReplyRule.Flags = bits(c, {{"SupportReplyToUser", kReplyToUser}, {"SupportReplyToStatus", kReplyToStatus}});
    info.ReplyRule.ParamBits = bits(c, {{"ReplyFormatParamUsername", kParamUsername},
                                        {"ReplyFormatParamDisplayname", kParamDisplayname},
                                        {"ReplyFormatParamMessage", kParamMessage},
                                        {"ReplyFormatParamComment", kParamComment}});
    info.ReplyRule.Template = c.asString(QStringLiteral("DefaultReplyContentFormat"));
    // Collects the independent retweet bits; the default content is added from its own column
    // afterwards.
    std::uint8_t retweet = bits(c, {{"SupportRetweetAPI", kRetweetApi},
                                    {"SupportCommentOnRetweet", kRetweetComment},
                                    {"SenderInOriginalRetweet", kRetweetSenderInOriginal},
                                    {"SupportRetweetOwnMessage", kRetweetOwnMessage}});
    switch (c.asInteger(QStringLiteral("DefaultRetweetContent"))) {
    case 1: retweet |= kRetweetContent1; break;
    case 2: retweet |= kRetweetContent2; break;
    // A content bit is always set here, even when the service sent none. Flags of 67 (1 + 2 + 64)
    // are stored with content 0 and come back as 71, because bit 4 is added.
    default: retweet |= kRetweetContent0; break;
    }
    info.RetweetRule.Flags = retweet;
    info.RetweetRule.ParamBits = bits(c, {{"RetweetFormatParamUsername", kParamUsername},
                                          {"RetweetFormatParamDisplayname", kParamDisplayname},
                                          {"RetweetFormatParamMessage", kParamMessage},
                                          {"RetweetFormatParamComment", kParamComment}});
    info.RetweetRule.Template = c.asString(QStringLiteral("DefaultRetweetContentFormat"));
    info.PrivateMessageRecipient = std::uint8_t(c.asInteger(QStringLiteral("PMRecipient")));
    info.ContentLimit = std::int32_t(c.asInteger(QStringLiteral("ContentMaxLength")));
    info.LengthCountType = std::uint8_t(c.asInteger(QStringLiteral("LengthCountType")));
    info.PictureSupported = c.asBoolean(QStringLiteral("SupportImage")) ? 1 : 0;
}

// Gives 0 for an unknown provider, which cannot be told apart from a stored 0.
int TdmMicroBlogAccount::GetReplyNameType(std::int32_t providerId)
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    pv::DataCursor& c = *cdsMicroBlogServiceProviderProcess;
    return locateInt(c, "ProviderId", providerId) ? int(c.asInteger(QStringLiteral("ReplyNameType"))) : 0;
}

void TdmMicroBlogAccount::GetRetweetSupport(std::int32_t providerId, TPvJMicroblogRetweetSupportRec& support)
{
    // Reset before the search, so an unknown provider gives the default values and not those of an
    // earlier call.
    support = {};
    std::lock_guard g(PvMicroBlogProvidersLock());
    pv::DataCursor& c = *cdsMicroBlogServiceProviderProcess;
    if (!locateInt(c, "ProviderId", providerId))
        return;
    support.SupportRetweetAPI = c.asBoolean(QStringLiteral("SupportRetweetAPI"));
    support.SupportCommentOnRetweet = c.asBoolean(QStringLiteral("SupportCommentOnRetweet"));
    support.CommentInRetweet = c.asBoolean(QStringLiteral("SupportCommentOnRetweet"));
    support.SenderInOriginalRetweet = c.asBoolean(QStringLiteral("SenderInOriginalRetweet"));
    support.SupportRetweetOwnMessage = c.asBoolean(QStringLiteral("SupportRetweetOwnMessage"));
}

int TdmMicroBlogAccount::GetAccountReplyNameType(std::int32_t accountId)
{
    // The account look-up has finished and released its lock before the provider look-up begins.
    return GetReplyNameType(GetAccountHostId(accountId));
}

void TdmMicroBlogAccount::GetAccountRetweetSupport(std::int32_t accountId, TPvJMicroblogRetweetSupportRec& support)
{
    GetRetweetSupport(GetAccountHostId(accountId), support);
}

// An unknown provider gets the same common image that AddProvider gives to a service without an
// icon, so the caller always has an index to draw.
int TdmMicroBlogAccount::GetProviderIconIndex(std::int32_t providerId)
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    pv::DataCursor& c = *cdsMicroBlogServiceProviderProcess;
    return locateInt(c, "ProviderId", providerId) ? int(c.asInteger(QStringLiteral("ProviderIconIndex"))) : kNoProviderIcon;
}

// Uses the grid's cursor, unlike the look-ups by id, so it answers for the provider the user has
// selected; 0 when the table is empty.
std::int32_t TdmMicroBlogAccount::GetCurrentProviderId()
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    const pv::DataCursor& c = *cdsMicroBlogServiceProvider;
    return c.isEmpty() ? 0 : std::int32_t(c.asInteger(QStringLiteral("ProviderId")));
}

QString TdmMicroBlogAccount::GetCurrentProviderName()
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    const pv::DataCursor& c = *cdsMicroBlogServiceProvider;
    return c.isEmpty() ? QString() : c.asString(QStringLiteral("ProviderName"));
}

void TdmMicroBlogAccount::GetCurrentServerInfo(TPvLkMicroBlogServerInfoRec& serverInfo)
{
    std::int32_t id = 0;
    {
        std::lock_guard g(PvMicroBlogProvidersLock());
        if (cdsMicroBlogServiceProvider->isEmpty())
            return;
        // Only the id is taken from the selected row. GetServerInfo finds it again with the other
        // cursor, so the selection does not move. With no providers serverInfo is left alone.
        id = std::int32_t(cdsMicroBlogServiceProvider->asInteger(QStringLiteral("ProviderId")));
    }
    GetServerInfo(id, serverInfo);
}

void TdmMicroBlogAccount::FirstProvider()
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    cdsMicroBlogServiceProvider->first();
}

// Moves the selected row on purpose, as FirstProvider does, so the GetCurrent methods answer for
// this provider afterwards. False means that no provider has the id.
bool TdmMicroBlogAccount::LocateProvider(std::int32_t providerId)
{
    std::lock_guard g(PvMicroBlogProvidersLock());
    return locateInt(*cdsMicroBlogServiceProvider, "ProviderId", providerId);
}

QString TdmMicroBlogAccount::GetOfficialAccountName(std::int32_t providerId)
{
    return dmQeTaskManager ? dmQeTaskManager->GetOfficialMicroBlogAccount(providerId).UserName : QString();
}

// ---- pass-throughs to the microblog-account store

bool TdmMicroBlogAccount::DeletePostArchive(std::int32_t accountId, const TPvQjIntArray& posts, int flag)
{
    const auto s = store();
    TPvQjExecResultRec r;
    // Three things must hold for success: a store, a true result and no failure in r. The message
    // in r is not passed on, so the caller learns only that it did not work.
    return s && s->DeletePostArchive(accountId, posts, flag, r) && !r.Failed;
}

std::int32_t TdmMicroBlogAccount::MarkPostDeletedOnline(std::int32_t accountId, const TPvQjIntArray& posts)
{
    const auto s = store();
    TPvQjExecResultRec r;
    // Returns the store's number as it is, without a look at r.Failed; 0 also stands for no open
    // database.
    return s ? s->MarkPostDeletedOnline(accountId, posts, r) : 0;
}

bool TdmMicroBlogAccount::SaveUserPicture(std::int32_t accountId, const QString& serverUserId, const QByteArray& picture)
{
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->SaveUserPicture(accountId, serverUserId, picture, r) && !r.Failed;
}

bool TdmMicroBlogAccount::DeleteFriend(std::int32_t accountId, const QString& serverUserId)
{
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->DeleteFriend(accountId, serverUserId, r) && !r.Failed;
}

std::int32_t TdmMicroBlogAccount::AddFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user)
{
    const auto s = store();
    TPvQjExecResultRec r;
    return s ? s->SaveFriend(accountId, friendKind, user, r) : 0;
}

void TdmMicroBlogAccount::SaveFriends(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& friends,
                                      TPvLkMicroBlogFriendArray& newFriends)
{
    // Cleared before the store is asked for, so without a database the caller sees no new friends
    // instead of those of an earlier call.
    newFriends.clear();
    const auto s = store();
    TPvQjExecResultRec r;
    if (s)
        s->MergeFriendList(accountId, friendKind, friends, newFriends, r);
}

int TdmMicroBlogAccount::SetFocusState(std::int32_t accountId, const QString& serverUserId, bool focused, int listKind)
{
    const auto s = store();
    TPvQjExecResultRec r;
    // RefreshFocusFriendCounts takes this result as a count and loads a picture only when it is
    // above 0.
    return s ? s->SetFocusState(accountId, serverUserId, focused, listKind, r) : 0;
}

void TdmMicroBlogAccount::SetListLatestIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate)
{
    const auto s = store();
    TPvQjExecResultRec r;
    // Nothing is returned, so neither a missing database nor a failed write is reported to the
    // caller.
    if (s)
        s->SetLatestIds(accountId, listKind, newestId, newestDate, r);
}

std::int32_t TdmMicroBlogAccount::AddFocusedFriend(TPvLkMicroBlogFriendRec& user, int flag)
{
    const auto s = store();
    if (!s)
        return 0;
    // user.Id becomes the stored user's key, which the focused tree knows the user by
    TPvQjExecResultRec r;
    const std::int32_t id = s->AddFocusedFriend(user, flag, r);
    // An id of 0 or less is treated like a reported failure. Returning here keeps the icon from
    // being set for a user who was not stored.
    if (id <= 0 || r.Failed)
        return 0;
    // The picture goes to the tree only when there is one and the tree exists; the returned id
    // does not depend on it.
    if (!user.Picture16.isEmpty() && dmMicroBlogList)
        dmMicroBlogList->SetFriendIconAsync(user.ServerUserId, user.AccountId, user.Picture16);
    return id;
}

std::int32_t TdmMicroBlogAccount::FindNoteOfPost(std::int32_t accountId, const QString& serverPostId)
{
    const auto s = store();
    TPvQjExecResultRec r;
    return s ? s->FindNoteOfPost(accountId, serverPostId, r) : 0;
}

QByteArray TdmMicroBlogAccount::LoadUserPicture(std::int32_t accountId, const QString& serverUserId)
{
    const auto s = store();
    TPvQjExecResultRec r;
    // An empty array can mean that no database is open, so callers cannot take it as proof that
    // the user has no picture.
    return s ? s->LoadUserPicture(accountId, serverUserId, r) : QByteArray();
}

bool TdmMicroBlogAccount::SaveUserDetail(std::int32_t accountId, const TPvLkMicroBlogFriendRec& user)
{
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->SaveUserDetail(accountId, user, r) && !r.Failed;
}

// ---- requests

void TdmMicroBlogAccount::RequestDeleteStatus(const QString& serverPostId, std::uint8_t messageType, bool messageOnly, bool archiveOnly,
                                              bool ownPost, std::int32_t accountId)
{
    TPvLkQeTaskDeleteMicroBlogStatusRec status;
    status.StatusId = serverPostId;
    status.StatusType = messageType;
    status.OwnPost = ownPost ? 1 : 0;
    status.MessageOnly = messageOnly ? 1 : 0;
    status.ArchiveOnly = archiveOnly ? 1 : 0;
    // Set before GetAccount, which writes nothing for an unknown id; the request then still names
    // its account.
    status.Account.AccountId = accountId;
    GetAccount(accountId, false, status.Account);
    // The deletion is handed to the task manager and its outcome is not returned here. Without a
    // task manager the request is dropped.
    if (dmQeTaskManager)
        dmQeTaskManager->DeleteMicroBlogStatuses({status});
}

void TdmMicroBlogAccount::RefreshFocusFriendCounts(TPvLkMicroBlogFocusFriendDataController& controller, bool byListKind)
{
    // list kinds 1, 2 and 3 as bits 2, 4 and 8
    constexpr std::uint8_t kAllListKinds = 14;
    for (TPvLkMicroBlogFocusFriendInfoRec& item : controller.Items) {
        // Clears the old image index of each item before the list is handed to the tree at the
        // end.
        item.ImageIndex = -1;
        item.ListKinds = kAllListKinds;
        int count = 0;
        if (byListKind) {
            for (int kind : {1, 2, 3})
                count = SetFocusState(item.AccountId, item.UserId, true, kind);
        } else {
            // One call covers the three kinds by their bits, 2 + 4 + 8 = 14, where the other
            // branch makes a call for each kind number.
            count = SetFocusState(item.AccountId, item.UserId, true, kAllListKinds);
        }
        int cached = -1;
        // The picture is read from the database only for a user with a count above 0, no picture
        // in the item and no cached icon. That spares a read for each user the tree can already
        // draw. The found index in cached is not used.
        if (count > 0 && item.Picture.isEmpty() && !(dmMicroBlogList && dmMicroBlogList->FindCachedFriendIcon(item.UserId, item.AccountId, cached)))
            item.Picture = LoadUserPicture(item.AccountId, item.UserId);
    }
    // The tree gets the whole list once, after the loop, so the pictures loaded above are already
    // in the items.
    if (dmMicroBlogList)
        dmMicroBlogList->LoadFocusedFriends(controller.Items, true);
}
