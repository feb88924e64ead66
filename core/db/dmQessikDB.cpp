/*
 * Keeps one session connection to the database file, bound to the thread that opened it, with a
 * single flag for the running transaction. Sign-in goes through the task library first; then the
 * file is connected, its two information tables are read into maps, the passkey is decrypted with
 * the password and the version is found. Statements start a transaction on demand, and a failed
 * write to an information table undoes both its map entry and the transaction. Data steps are
 * registered process-wide under a lock and run by RunVersionStep; the seed steps among them run
 * again in the repair after sign-in.
 */
#include "core/db/dmQessikDB.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmOptions.h"

#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

TdmQessikDB* dmQessikDB = nullptr;

using pv::fb::EDatabaseError;

namespace {

struct RegisteredStep {
    TdmQessikDB::VersionStepHandler handler;
    bool seed = false;
};

// Not recursive, so step handlers must run only after it is released.
QMutex g_stepsLock;
// Built on first use, so registering works during static initialisation too. Callers hold
// g_stepsLock. The map sorts by version, which lets the repair stop at the first key above the
// file's version.
QMap<int, QList<RegisteredStep>>& versionSteps()
{
    static QMap<int, QList<RegisteredStep>> steps;
    return steps;
}

// The registered steps of a version (only its seed steps when seedsOnly), copied out of the lock.
QList<RegisteredStep> stepsOf(int version, bool seedsOnly)
{
    QMutexLocker lock(&g_stepsLock);
    QList<RegisteredStep> out;
    // For a version without steps value() gives an empty list and, unlike operator[], adds no
    // entry to the map.
    for (const RegisteredStep& s : versionSteps().value(version))
        if (!seedsOnly || s.seed)
            out.push_back(s);
    return out;
}

[[noreturn]] void raise(const QSqlError& e)
{
    pv::fb::throwDriverError(e);
}

// Runs a store's data upgrade of a version; a failure stops the engine with the store's message.
template <class Store>
void upgradeStore(const pv::IntfPtr<Store>& store, int version)
{
    // The store reports failure in this record, so without the test below RunVersionStep would
    // carry on after an unsuccessful upgrade.
    TPvQjExecResultRec r;
    store->Upgrade(version, r);
    if (r.Failed)
        throw EDatabaseError(r.Message, r.Code);
}

struct StoreWork {
    int version;
    void (*run)(IPvQjDBTask& task, int version);
};

// Rows of one version run from top to bottom: 4302 upgrades BlogAccount, then MicroBlogAccount. A
// version may have several rows or none.
const StoreWork kStoreWork[] = {
    {105, [](IPvQjDBTask& t, int v) { upgradeStore(t.BlogAccount(), v); }},
    {4300, [](IPvQjDBTask& t, int v) { upgradeStore(t.BlogAccount(), v); }},
    {4300, [](IPvQjDBTask& t, int v) { upgradeStore(t.BlogPost(), v); }},
    {4302, [](IPvQjDBTask& t, int v) { upgradeStore(t.BlogAccount(), v); }},
    {4302, [](IPvQjDBTask& t, int v) { upgradeStore(t.MicroBlogAccount(), v); }},
    {4400, [](IPvQjDBTask& t, int v) { upgradeStore(t.BlogAccount(), v); }},
    {4901, [](IPvQjDBTask& t, int v) { upgradeStore(t.BlogList(), v); }},
    {5004, [](IPvQjDBTask& t, int v) { upgradeStore(t.Photo(), v); }},
    {6000, [](IPvQjDBTask& t, int v) { upgradeStore(t.Note(), v); }},
    {7002, [](IPvQjDBTask& t, int v) { upgradeStore(t.PhotoManager(), v); }},
    {8102, [](IPvQjDBTask& t, int v) { upgradeStore(t.MicroBlogAccount(), v); }},
    {8401, [](IPvQjDBTask& t, int v) { upgradeStore(t.Scheduler(), v); }},
    {8604, [](IPvQjDBTask& t, int v) { upgradeStore(t.MicroBlogAccount(), v); }},
};

} // namespace

// dbTask may be null: files can still be opened directly, but SignIn throws. The library gets the
// connection login here, before a SignIn can run.
TdmQessikDB::TdmQessikDB(pv::IntfPtr<IPvQjDBTask> dbTask)
    : m_dbTask(std::move(dbTask)), m_threadConnections(std::make_unique<pv::fb::ThreadConnections>())
{
    pv::fb::prepareEnvironment();
    if (m_dbTask) {
        const pv::fb::Login login = pv::fb::connectionLogin();
        m_dbTask->SetConnectionLogin(login.user, login.password);
    }
    Version = 0;
    Creating = 0;
    dmQessikDB = this;
}

// Signing out needs both the task and the path, so it comes before the task is released. The
// global pointer is cleared only if it still points here, since a module created later replaces
// it.
TdmQessikDB::~TdmQessikDB()
{
    if (m_dbTask && !DatabasePath.isEmpty())
        m_dbTask->SignOut(DatabasePath);
    m_dbTask = nullptr;
    disconnect();
    if (dmQessikDB == this)
        dmQessikDB = nullptr;
}

// Ownership is tested before the lookup because Qt lets a connection be used only from the thread
// that created it. Another thread therefore gets false even while the file is open. The false
// argument keeps the lookup from opening the connection.
bool TdmQessikDB::isConnected() const
{
    return !m_connection.isEmpty() && OwnsConnection() && QSqlDatabase::database(m_connection, false).isOpen();
}

bool TdmQessikDB::OwnsConnection() const
{
    return m_connectionThread == QThread::currentThread();
}

// Connections of other threads are closed even when the session has none. An active transaction is
// rolled back, so changes to be kept must be committed first.
void TdmQessikDB::disconnect()
{
    m_threadConnections->closeAll();
    if (m_connection.isEmpty())
        return;
    if (m_inTransaction)
        QSqlDatabase::database(m_connection, false).rollback();
    m_inTransaction = false;
    pv::fb::closeConnection(m_connection);
    m_connection.clear();
    m_connectionThread = nullptr;
}

// The thread test comes first because isConnected is also false on a foreign thread; in the other
// order that caller would be told that nothing is open.
void TdmQessikDB::requireConnection() const
{
    if (!m_connection.isEmpty() && !OwnsConnection())
        throw EDatabaseError(QStringLiteral("The jotara connection belongs to another thread."));
    if (!isConnected())
        throw EDatabaseError(QStringLiteral("No jotara is open."));
}

// Name and owner are stored only after the open succeeds, so a failed open leaves the module
// disconnected. The calling thread becomes the owner.
void TdmQessikDB::ConnectRaw(const QString& path)
{
    disconnect();
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("dmQessikDB"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(name, path, &error, pv::fb::TransactionMode::ReadCommittedNoWait))
        throw EDatabaseError(error.message, error.code);
    m_connection = name;
    m_connectionThread = QThread::currentThread();
    m_threadConnections->setPath(path);
}

// A path without a file is no error: path and folder are kept and nothing is connected, which is
// why SignIn checks isConnected before the repair.
void TdmQessikDB::OpenDatabaseFile(const QString& path)
{
    disconnect();
    DatabasePath = path;
    DatabaseFolder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(path))
        return;
    ConnectRaw(path);
    StartTransaction();
    LoadDatabaseInfo();
}

// Transactions do not nest: with one active this call joins it, and the first Commit or Rollback
// ends it for every caller.
void TdmQessikDB::StartTransaction()
{
    requireConnection();
    if (m_inTransaction)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        raise(db.lastError());
    m_inTransaction = true;
}

void TdmQessikDB::Commit()
{
    requireConnection();
    if (!m_inTransaction)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Cleared before the attempt, so that after a failed commit, rolled back below, later calls
    // start a new transaction.
    m_inTransaction = false;
    if (!db.commit()) {
        // Read before the rollback, which can replace the connection's last error.
        const QSqlError e = db.lastError();
        db.rollback();
        raise(e);
    }
}

// Does nothing without a transaction and reports no driver failure, so catch blocks can call it
// and rethrow their own error. The information maps are not restored here; callers do that.
void TdmQessikDB::Rollback()
{
    // Another thread's failure never ends this thread's transaction.
    if (m_connection.isEmpty() || !m_inTransaction || !OwnsConnection())
        return;
    m_inTransaction = false;
    QSqlDatabase::database(m_connection, false).rollback();
}

// Leaves the transaction open on success and on failure; the caller decides how it ends. With
// params the statement is prepared and the values go to its ? marks from left to right; without
// them it runs directly.
void TdmQessikDB::Execute(const QString& sql, const QVariantList& params)
{
    StartTransaction();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!params.isEmpty()) {
        if (!q.prepare(sql))
            raise(q.lastError());
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            raise(q.lastError());
    } else if (!q.exec(sql)) {
        raise(q.lastError());
    }
}

// Select has read all the ids before the first update runs, so the loop does not depend on an open
// cursor. The updates stay uncommitted; an empty table gives 0.
int TdmQessikDB::RenewGuids(const QString& table, const QString& idColumn, const QString& guidColumn)
{
    // Names come from code, never from outside.
    int clashes = 0;
    for (const QVariantList& row : Select(QStringLiteral("select %1 from %2").arg(idColumn, table))) {
        // Each row is tried by itself. -803 is Firebird's code for a duplicate in a unique index
        // and is counted; another error ends the loop. With three rows and one clash, two get new
        // texts and the result is 1.
        try {
            Execute(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(table, guidColumn, idColumn),
                    {QUuid::createUuid().toString(QUuid::Id128).toUpper(), row.value(0)});
        } catch (const EDatabaseError& e) {
            // A failed statement leaves the transaction usable; the row keeps its GUID.
            if (e.code() != -803)
                throw;
            ++clashes;
        }
    }
    return clashes;
}

// The rows are copied into memory, so the result outlives the transaction. Values follow the
// column order of the query, and no match gives an empty list.
QList<QVariantList> TdmQessikDB::Select(const QString& sql, const QVariantList& params)
{
    // A read outside the caller's transaction ends the one it starts: left open, it would keep the
    // row versions it saw from being cleared for the rest of the session.
    const bool own = !m_inTransaction;
    StartTransaction();
    QList<QVariantList> rows;
    try {
        // Declared inside the try block, so an exception destroys the query before the handler
        // rolls back.
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            raise(q.lastError());
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            raise(q.lastError());
        while (q.next()) {
            QVariantList row;
            const int columns = q.record().count();
            for (int i = 0; i < columns; ++i)
                row.append(q.value(i));
            rows.append(row);
        }
        // Releases the result set, so that no active statement is left on the transaction when it
        // is committed.
        q.finish();
    } catch (...) {
        if (own)
            Rollback();
        throw;
    }
    if (own)
        Commit();
    return rows;
}

// The order is fixed: the text table holds the passkey, and an encrypted version can be read only
// with the passkey.
void TdmQessikDB::LoadDatabaseInfo()
{
    requireConnection();
    StartTransaction();
    m_info.clear();
    m_infoEx.clear();
    m_infoLoaded = false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select PQI_CODE, PQI_VALUE from PV_QK_DB_INFO")))
        raise(q.lastError());
    // Codes are trimmed so that padding blanks in the column cannot defeat a lookup by the exact
    // code.
    while (q.next())
        m_info.insert(q.value(0).toString().trimmed(), q.value(1).toInt());
    if (!q.exec(QStringLiteral("select PQIX_CODE, PQIX_VALUE from PV_QK_DB_INFO_EX")))
        raise(q.lastError());
    while (q.next())
        m_infoEx.insert(q.value(0).toString().trimmed(), q.value(1).toString());
    m_infoLoaded = true;

    if (!m_infoEx.contains(QStringLiteral("PASSKEY")))
        throw EDatabaseError(QStringLiteral("Unable to locate passkey."));
    const QString stored = m_infoEx.value(QStringLiteral("PASSKEY"));
    // The session's password is tried first, an empty one second. An empty result counts as a
    // failed decryption.
    Passkey = pv::DBCrypto::decrypt(stored, Password);
    if (Passkey.isEmpty())
        Passkey = pv::DBCrypto::decrypt(stored, QString());
    if (Passkey.isEmpty())
        throw EDatabaseError(QStringLiteral("Decrypted Passkey empty. Encrypted Passkey: %1 and Password is not empty").arg(stored));

    // A plain VERSION row is accepted only below 4300, because step 4300 deletes it in favour of
    // the encrypted one: 4299 passes, 4300 throws. Decrypted text that is not a number gives
    // version 0.
    if (m_info.contains(QStringLiteral("VERSION"))) {
        Version = m_info.value(QStringLiteral("VERSION"));
        if (Version > 4299)
            throw EDatabaseError(QStringLiteral("This jotara cannot be accessed because some important metadata is invalid."));
    } else if (m_infoEx.contains(QStringLiteral("VERSION"))) {
        Version = pv::DBCrypto::decrypt(m_infoEx.value(QStringLiteral("VERSION")), Passkey).toInt();
    }
}

// A refused password or outdated file returns before the session's fields change, so a database
// already open stays open.
std::uint8_t TdmQessikDB::SignIn(const QString& path, const QString& password, bool newDatabase)
{
    if (!m_dbTask)
        throw EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
    TPvQjDBAuthenticateToken token;
    const int result = m_dbTask->SignIn(path, password, token, newDatabase ? 0 : 1);
    // If the direct attach succeeds there is no better error to raise, and code 8 ends in the
    // default branch below.
    if (result == 8) {
        // Locked, damaged or foreign files raise the engine's own error and code.
        pv::fb::Error probe;
        if (!pv::fb::probeAttach(path, &probe))
            throw EDatabaseError(probe.message, probe.code);
    }
    switch (result) {
    case 0:
        DBAuthenticateToken = token;
        // Must be set before the open, since LoadDatabaseInfo decrypts the passkey with it.
        Password = password;
        try {
            OpenDatabaseFile(path);
        } catch (...) {
            // The library has already signed in and OpenDatabaseFile has stored the path, so this
            // signs out again as well as disconnecting.
            CloseDatabase();
            throw;
        }
        DatabasePath = path;
        // Receivers get the token only once the file has been opened.
        if (OnTokenChanged)
            OnTokenChanged(DBAuthenticateToken);
        if (!newDatabase && isConnected()) {
            // The built-in rows a database made without the seed steps lacks. A failure leaves the
            // file as it was (the repair runs again at the next sign-in) and never blocks the user.
            try {
                RepairBuiltInRows();
            } catch (const std::exception& e) {
                qWarning("Built-in rows not repaired: %s", e.what());
            }
        }
        return 0;
    case 1:
        return 3;
    case 2:
        return 1;
    case 7:
        return 4;
    default:
        throw EDatabaseError(QStringLiteral("Error try to login database, error code is %1").arg(result));
    }
}

// SignOut needs the path, so it is cleared afterwards; once empty, it also keeps the destructor
// from signing out a second time.
void TdmQessikDB::CloseDatabase()
{
    if (m_dbTask && !DatabasePath.isEmpty())
        m_dbTask->SignOut(DatabasePath);
    DatabasePath.clear();
    disconnect();
    m_info.clear();
    m_infoEx.clear();
    m_infoLoaded = false;
}

// Counts the procedure's output parameters (type 1); an unknown procedure, or one without outputs,
// gives a null value. Names are upper-cased because Firebird stores unquoted names that way. The
// transaction stays open for the caller.
QVariant TdmQessikDB::GetNewId(const QString& procName, const QString& paramName)
{
    requireConnection();
    StartTransaction();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Only a known id procedure without inputs is run; the names come from code, not from outside.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from RDB$PROCEDURE_PARAMETERS where RDB$PROCEDURE_NAME = ? and RDB$PARAMETER_TYPE = 1"));
    q.addBindValue(procName.toUpper());
    if (!q.exec() || !q.next())
        raise(q.lastError());
    if (q.value(0).toInt() == 0)
        return QVariant();
    // A procedure name cannot be bound as a parameter and goes into the statement text, so only a
    // plain identifier passes: NEW_ID2 does, a name with a blank or quote throws.
    static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    if (!ident.match(procName.toUpper()).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid procedure name."));
    if (!q.exec(QStringLiteral("select * from %1").arg(procName.toUpper())) || !q.next())
        raise(q.lastError());
    return q.record().value(paramName.toUpper());
}

// Answers from the map, not the file. A missing code throws, so optional codes are tested with
// HasInfoInteger first.
int TdmQessikDB::GetInfoInteger(const QString& code) const
{
    if (!m_info.contains(code))
        throw EDatabaseError(QStringLiteral("Unable to locate DB code."));
    return m_info.value(code);
}

QString TdmQessikDB::GetInfoText(const QString& code) const
{
    if (!m_infoEx.contains(code))
        throw EDatabaseError(QStringLiteral("Unable to locate DB code."));
    return m_infoEx.value(code);
}

// Changes the map, then the row. On failure the maps return to their state at entry, while the
// rollback also takes back earlier statements of the caller. A caller making several writes
// therefore keeps its own copy of the map, as ChangePassword does.
void TdmQessikDB::writeInfo(bool integerTable, bool insert, const QString& code, bool commit, const QVariant& value)
{
    const auto savedInfo = m_info;
    const auto savedInfoEx = m_infoEx;
    try {
        // Until the tables are loaded the maps are left alone and only the statement runs.
        if (m_infoLoaded) {
            const bool present = integerTable ? m_info.contains(code) : m_infoEx.contains(code);
            if (!insert && !present)
                throw EDatabaseError(QStringLiteral("Unable to locate DBINFOEX code."));
            if (integerTable)
                m_info.insert(code, value.toInt());
            else
                m_infoEx.insert(code, value.toString());
        }
        const QString table = integerTable ? QStringLiteral("PV_QK_DB_INFO") : QStringLiteral("PV_QK_DB_INFO_EX");
        const QString c = integerTable ? QStringLiteral("PQI_CODE") : QStringLiteral("PQIX_CODE");
        const QString v = integerTable ? QStringLiteral("PQI_VALUE") : QStringLiteral("PQIX_VALUE");
        // The update binds value before code because set precedes where: update PV_QK_DB_INFO_EX
        // set PQIX_VALUE = ? where PQIX_CODE = ?.
        if (insert)
            Execute(QStringLiteral("insert into %1 (%2, %3) values (?, ?)").arg(table, c, v), {code, value});
        else
            Execute(QStringLiteral("update %1 set %3 = ? where %2 = ?").arg(table, c, v), {value, code});
        if (commit)
            Commit();
    } catch (...) {
        m_info = savedInfo;
        m_infoEx = savedInfoEx;
        Rollback();
        throw;
    }
}

void TdmQessikDB::WriteInfoInteger(bool insert, const QString& code, bool commit, int value)
{
    writeInfo(true, insert, code, commit, value);
}

void TdmQessikDB::WriteInfoText(bool insert, const QString& code, bool commit, const QString& value)
{
    writeInfo(false, insert, code, commit, value);
}

// The map follows only after the statement has succeeded. The caller commits.
void TdmQessikDB::DeleteInfoText(const QString& code)
{
    Execute(QStringLiteral("delete from PV_QK_DB_INFO_EX where PQIX_CODE = ?"), {code});
    m_infoEx.remove(code);
}

// With commit false the deletion waits for the caller's commit, though the map drops the code at
// once. Without a plain version nothing is done.
void TdmQessikDB::DeletePlainVersion(bool commit)
{
    if (!m_info.contains(QStringLiteral("VERSION")))
        return;
    try {
        Execute(QStringLiteral("delete from PV_QK_DB_INFO where PQI_CODE = ?"), {QStringLiteral("VERSION")});
        if (commit)
            Commit();
        m_info.remove(QStringLiteral("VERSION"));
    } catch (...) {
        Rollback();
        throw;
    }
}

// The rows are inserted, so none of the three may exist yet, and each is committed by itself. The
// password encrypts only the random passkey. Both members are set last, once everything is stored.
void TdmQessikDB::InitializePasswordInfo(const QString& password)
{
    WriteInfoText(true, QStringLiteral("PASSWORD"), true, pv::DBCrypto::hashPassword(password));
    // The marker is hashed and used as a key like another password; it differs only in storing 0
    // here.
    WriteInfoInteger(true, QStringLiteral("PROTECTED"), true, password != kNoPasswordMarker ? 1 : 0);
    const QString passkey = pv::DBCrypto::newGuidText();
    WriteInfoText(true, QStringLiteral("PASSKEY"), true, pv::DBCrypto::encrypt(passkey, password));
    Passkey = passkey;
    Password = password;
}

// The passkey itself stays the same, so what is encrypted with it, such as the version, remains
// readable. Passkey and hash change in one transaction, since each alone would belong to a
// different password. Returns true or throws.
bool TdmQessikDB::ChangePassword(const QString& newPassword)
{
    // If the second write fails, writeInfo restores only that one; this copy takes the first out
    // of the map too.
    const auto savedInfoEx = m_infoEx;
    try {
        WriteInfoText(false, QStringLiteral("PASSKEY"), false, pv::DBCrypto::encrypt(Passkey, newPassword));
        WriteInfoText(false, QStringLiteral("PASSWORD"), false, pv::DBCrypto::hashPassword(newPassword));
        Commit();
        Password = newPassword;
        return true;
    } catch (...) {
        m_infoEx = savedInfoEx;
        Rollback();
        throw;
    }
}

// Needs Passkey, leaves Version unchanged and does not commit. Upgrading from 4200, the first call
// inserts the row and the next updates it; from 4901 it is updated at once.
void TdmQessikDB::StoreVersion(int oldVersion, int newVersion)
{
    const QString value = pv::DBCrypto::encrypt(QString::number(newVersion), Passkey, pv::DBCrypto::kRandomKeyIterations);
    // A row written by an earlier step of the same run is updated, not inserted again.
    const bool insert = oldVersion < 4300 && !m_infoEx.contains(QStringLiteral("VERSION"));
    WriteInfoText(insert, QStringLiteral("VERSION"), false, value);
}

// Runs the built-in work, then the library's stores, then the registered steps. For 4901 that
// means title defaults, the BlogList upgrade, then handlers. An exception skips the rest;
// committing is left to the caller.
void TdmQessikDB::RunVersionStep(int version)
{
    switch (version) {
    // The engine commits these together with the stored version.
    case 4300:
        DeletePlainVersion(false);
        break;
    case 4301:
        // LoadDatabaseInfo may have needed its second attempt to decrypt the passkey; stored under
        // Password, it opens at the first.
        WriteInfoText(false, QStringLiteral("PASSKEY"), false, pv::DBCrypto::encrypt(Passkey, Password));
        break;
    case 4901:
        TdmOptions::InstallArticleTitleDefaults(*this);
        break;
    case 18:
        TdmOptions::InstallDefaultOptions(*this);
        // Without the library or its article store only the categories are skipped, whereas a
        // version listed in kStoreWork throws without the library.
        if (m_dbTask) {
            TPvQjExecResultRec r;
            if (auto article = m_dbTask->Article()) {
                article->AddCategories({QStringLiteral("Family"), QStringLiteral("Personal"), QStringLiteral("Work")}, r);
                if (r.Failed)
                    throw EDatabaseError(r.Message, r.Code);
            }
        }
        break;
    default:
        break;
    }
    // The stores of the database-task library that have work at this version, in this order.
    for (const StoreWork& work : kStoreWork) {
        if (work.version != version)
            continue;
        if (!m_dbTask)
            throw EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
        work.run(*m_dbTask, version);
    }
    // These are copies, so handlers run without the lock and may register steps themselves.
    for (const auto& step : stepsOf(version, false))
        step.handler(*this, version);
}

// Duplicates are not filtered: a handler registered twice runs twice.
void TdmQessikDB::RegisterVersionStep(int version, VersionStepHandler handler, bool seed)
{
    QMutexLocker lock(&g_stepsLock);
    versionSteps()[version].push_back({std::move(handler), seed});
}

void TdmQessikDB::ClearVersionSteps()
{
    QMutexLocker lock(&g_stepsLock);
    versionSteps().clear();
}

// Counts steps, not versions: two at 18 and one at 4901 give 3.
int TdmQessikDB::VersionStepCount()
{
    QMutexLocker lock(&g_stepsLock);
    int n = 0;
    for (const auto& list : versionSteps())
        n += int(list.size());
    return n;
}

// For a file at 4901, seeds registered for 18 and 4901 run and one for 5004 does not. The marker
// is written after the last seed, so a failing seed leaves none.
void TdmQessikDB::RepairBuiltInRows()
{
    requireConnection();
    // A file this program cannot open (older than it upgrades, or newer) is left as it is.
    if (HasInfoText(kBuiltInRowsCode) || Version < 105 || Version > pv::kDatabaseVersion)
        return;
    // The seed steps of every version the file has reached, in version order.
    QList<QPair<int, TdmQessikDB::VersionStepHandler>> seeds;
    {
        // Held only while copying: a handler that registered a step under this lock would
        // deadlock.
        QMutexLocker lock(&g_stepsLock);
        for (auto it = versionSteps().cbegin(); it != versionSteps().cend() && it.key() <= Version; ++it)
            for (const RegisteredStep& step : it.value())
                if (step.seed)
                    seeds.append(qMakePair(it.key(), step.handler));
    }
    // Without any seed step known to this process there is nothing to repair with: no marker.
    if (seeds.isEmpty())
        return;
    try {
        // Started before the first handler, so that a Select inside it joins this transaction
        // instead of ending one of its own.
        StartTransaction();
        for (const auto& [version, handler] : seeds)
            handler(*this, version);
        WriteInfoText(true, kBuiltInRowsCode, false, QString::number(Version));
        Commit();
    } catch (...) {
        // When the commit itself fails, writeInfo has already returned and the marker is still in
        // the map; left there, it would make the next call skip the repair.
        m_infoEx.remove(kBuiltInRowsCode);
        Rollback();
        throw;
    }
}
