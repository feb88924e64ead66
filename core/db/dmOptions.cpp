/*
 * Keeps integer and text options of the open database in two in-memory tables, with a cursor over
 * each for lookup by code. LoadOptions has to run after construction, because the getters and
 * setters throw while a cursor is missing. Reads are served from memory; a missing code falls
 * through to the setter, which edits the memory row, writes the database row and undoes the memory
 * edit if that write fails. One lock covers both tables. The static install steps bypass the
 * memory tables and work on the database, so a loaded instance sees their rows only after a
 * reload.
 */
#include "core/db/dmOptions.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "core/db/dmTagProvider.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <mutex>

// Non-owning pointer to the most recently constructed instance; null before the first one and
// after that instance is destroyed.
TdmOptions* dmOptions = nullptr;

using pv::fb::EDatabaseError;

namespace {

// Guards both in-memory tables; re-entrant so a read may store its default.
std::recursive_mutex g_optionsLock;

QString writeSql(bool integer, bool exists)
{
    // The four statements take the value first and the code second, so callers bind in one fixed
    // order whichever statement is picked.
    if (integer)
        return exists ? QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = ? where PQZJO_CODE = ?")
                      : QStringLiteral("insert into PV_QZJ_OPTIONS (PQZJO_VALUE, PQZJO_CODE) values (?, ?)");
    return exists ? QStringLiteral("update PV_QZJ_OPTIONS_EX set PQZJOX_VALUE = ? where PQZJOX_CODE = ?")
                  : QStringLiteral("insert into PV_QZJ_OPTIONS_EX (PQZJOX_VALUE, PQZJOX_CODE) values (?, ?)");
}

// A write from another thread goes through that thread's own connection in a transaction of its
// own, so neither its work nor its failure reaches the session's transaction.
void writeRowOnThread(TdmQessikDB& db, const QString& sql, const QVariant& value, const QString& code)
{
    // The lease is held until the function returns, so the connection stays reserved through
    // commit or rollback.
    auto lease = db.ThreadConnections().acquire();
    QSqlDatabase c = lease.database();
    if (!c.transaction())
        pv::fb::throwDriverError(c.lastError());
    // Declared outside the block so the error outlives the query. The block destroys the query
    // first, so no statement is still open on the connection when the transaction ends.
    QSqlError failure;
    {
        QSqlQuery q(c);
        if (!q.prepare(sql))
            failure = q.lastError();
        else {
            q.addBindValue(value);
            q.addBindValue(code);
            if (!q.exec())
                failure = q.lastError();
        }
    }
    if (failure.type() == QSqlError::NoError && c.commit())
        return;
    // A failed commit also lands here. Its error is copied before the rollback, which could
    // replace the connection's last error.
    if (failure.type() == QSqlError::NoError)
        failure = c.lastError();
    c.rollback();
    pv::fb::throwDriverError(failure);
}

void writeRow(TdmQessikDB& db, bool integer, bool commit, bool exists, const QVariant& value, const QString& code)
{
    // The other-thread path commits by itself, so the commit argument matters only for the
    // session's own connection.
    if (!db.OwnsConnection()) {
        writeRowOnThread(db, writeSql(integer, exists), value, code);
        return;
    }
    try {
        db.Execute(writeSql(integer, exists), {value, code});
        if (commit)
            db.Commit();
    } catch (...) {
        // Rolls back before rethrowing, so the session is not left inside a half-done transaction
        // and the caller still gets the original error.
        db.Rollback();
        throw;
    }
}

// One default row. The text flag selects both the target table and which of the two value fields
// is read; the other one is ignored, which is why integer rows can carry a null textValue.
struct DefaultOption {
    const char* code;
    bool text;
    int value;
    const char* textValue;
    bool anyKind; // existence test over both kinds
};

// The default rows, in the order they are installed.
const DefaultOption kDefaults[] = {
    {"USEHTTP", false, 0, nullptr, false},          {"USEHTTPS", false, 0, nullptr, false},
    {"USEFTP", false, 0, nullptr, false},           {"USE_TZONE", false, 0, nullptr, false},
    {"DEFAULTACCOUNT", false, 0, nullptr, false},   {"DEFAULTFTP", false, 0, nullptr, false},
    {"FONTBACKCOLOR", false, 65535, nullptr, false}, {"PARACOLOR", false, 16777215, nullptr, false},
    {"PROMPTEXIT", false, 1, nullptr, false},       {"PROMPTLOGOFF", false, 1, nullptr, false},
    {"PDFPAGESIZE", false, 1, nullptr, false},      {"PDFLEFT", false, 20, nullptr, false},
    {"PDFRIGHT", false, 20, nullptr, false},        {"PDFTOP", false, 20, nullptr, false},
    {"PDFBOTTOM", false, 20, nullptr, false},       {"PDFORIENTATION", false, 1, nullptr, false},
    {"PDFOPEN", false, 1, nullptr, false},          {"DEFAULTPROFILE", false, 0, nullptr, false},
    {"LASTACCESSPROFILE", false, -1, nullptr, false}, {"POSTOPTION", false, 1, nullptr, false},
    {"HIDECALIMG", false, 0, nullptr, false},       {"CTRLLINK", false, 1, nullptr, false},
    {"CALBACKCOLOR", false, 16777215, nullptr, true}, {"CALHEADCOLOR", false, 15653579, nullptr, true},
    {"DATECOLOR", false, 255, nullptr, true},       {"DATEBACKCOLOR", false, 16574961, nullptr, true},
    {"SELECTEDDATESTYLE", false, 0, nullptr, false}, {"DATESTYLE", false, 3, nullptr, false},
    {"DAYSELECTEDCOLOR", false, 16777215, nullptr, true}, {"DAYSELECTEDBACKCOLOR", false, 13721984, nullptr, true},
    {"FOLDERINITIAL", true, 0, "New Folder", true}, {"JOTARAINITIAL", true, 0, "New Entry", true},
    {"SHOWBOOKMARK", false, 0, nullptr, false},     {"FONTNAME", true, 0, "Arial", true},
    {"FONTSIZE", false, 10, nullptr, false},        {"FONTCOLOR", false, 0, nullptr, true},
    {"ARPREVLINE", false, 3, nullptr, false},       {"ARPREVCHAR", false, 200, nullptr, false},
    {"HIGHLIGHTDATE", false, 1, nullptr, false},    {"PUB_SAVE_NO_ASK", false, 0, nullptr, false},
    {"USE_BLOG_SIGN", false, 0, nullptr, false},    {"FTP_ORI_NAME", false, 0, nullptr, false},
    {"SHeight", false, 240, nullptr, false},        {"SWidth", false, 240, nullptr, false},
    {"MHeight", false, 480, nullptr, false},        {"MWidth", false, 640, nullptr, false},
    {"LHeight", false, 768, nullptr, false},        {"LWidth", false, 1024, nullptr, false},
    {"THeight", false, 100, nullptr, false},        {"TWidth", false, 100, nullptr, false},
    {"LockRatio", false, 1, nullptr, false},        {"RelateOrigin", false, 1, nullptr, false},
    {"MP_PROP_BAR_VISIBLE", false, 1, nullptr, false}, {"MBLOG_WRITER_ON_TOP", false, 1, nullptr, false},
    {"DEFAULTEDITOR", false, 0, nullptr, false},    {"USE_EXT_TAG", false, 0, nullptr, false},
    {"DEF_TEMPLATE", false, -1, nullptr, false},    {"USE_EXT_PING", false, 0, nullptr, false},
    {"EXT_PING_TYPE", false, 1, nullptr, false},    {"EMO_AUTO_CHANGE", false, 0, nullptr, false},
    {"NOTE_MERGE", false, 1, nullptr, false},       {"DEF_P_ALBUM_ID", false, 0, nullptr, false},
    {"DEF_P_ALBUM_TYPE", false, 0, nullptr, false},
};

// Throws instead of returning null, so callers can dereference the result without a check.
pv::IntfPtr<IPvQjDBTaskOptions> storeOf(TdmQessikDB& db)
{
    if (!db.DBTask())
        throw EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
    auto store = db.DBTask()->Options();
    if (!store)
        throw EDatabaseError(QStringLiteral("The options store is not available."));
    return store;
}

bool storeHas(IPvQjDBTaskOptions& store, const QString& code, bool any)
{
    // The store reports errors through this record. Without the check on Failed, a lookup that
    // broke would read as a missing code and lead to an insert.
    TPvQjExecResultRec r;
    const bool found = any ? store.HasOption(code, r) : store.HasIntOption(code, r);
    if (r.Failed)
        throw EDatabaseError(r.Message, r.Code);
    return found;
}

} // namespace

TdmOptions::TdmOptions(TdmQessikDB& db) : m_db(db)
{
    using pv::DataField;
    using pv::FieldType;
    // Codes hold at most 20 characters; DAYSELECTEDBACKCOLOR uses exactly 20, so a longer code
    // needs a wider field here.
    m_options = pv::DataTable::create({DataField(QStringLiteral("PQZJO_CODE"), FieldType::WideString, 20),
                                       DataField(QStringLiteral("PQZJO_VALUE"), FieldType::Integer)});
    m_optionsEx = pv::DataTable::create({DataField(QStringLiteral("PQZJOX_CODE"), FieldType::WideString, 20),
                                         DataField(QStringLiteral("PQZJOX_VALUE"), FieldType::WideMemo)});
    dmOptions = this;
}

TdmOptions::~TdmOptions()
{
    m_store = nullptr;
    // A newer instance may have taken over the global pointer; in that case it is left alone.
    if (dmOptions == this)
        dmOptions = nullptr;
}

void TdmOptions::LoadOptions()
{
    // Fetched first, so a missing store throws before either table is touched.
    m_store = storeOf(m_db);
    ReloadOptions();
    bool useTimeZone = false;
    // Needs the integer table loaded just before. In a database without this code, the call also
    // inserts it with 0.
    GetBoolOption(QStringLiteral("USE_TZONE"), useTimeZone, false);
    // The receiver must be assigned before loading; it is called once per load and is not told
    // about later changes to the option.
    if (OnUseTimeZone)
        OnUseTimeZone(useTimeZone);
}

void TdmOptions::ReloadOptions()
{
    ReloadIntOptions();
    ReloadTextOptions();
}

namespace {
void loadRows(const QSqlDatabase& connection, const QString& sql, pv::DataTable& table, bool integer)
{
    // The select runs before the table is emptied, so a failing statement leaves the previous rows
    // in place. Forward-only is enough because the rows are read once, and it has to be set before
    // exec.
    QSqlQuery q(connection);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        pv::fb::throwDriverError(q.lastError());
    table.emptyTable();
    table.setLogChanges(true);
    // Codes are trimmed so that trailing blanks from the database cannot make a lookup by the
    // plain code miss. A null value becomes 0 or an empty string.
    while (q.next())
        table.appendRow({pv::DataValue(q.value(0).toString().trimmed()),
                         integer ? pv::DataValue(q.value(1).toInt()) : pv::DataValue(q.value(1).toString())});
    // Makes the loaded rows the base state, so they do not count as pending changes when a setter
    // later takes a save point.
    table.mergeChangeLog();
}

void loadTable(TdmQessikDB& db, const QString& sql, pv::DataTable& table, bool integer)
{
    // A Qt connection may be used only from the thread that created it, so other threads borrow
    // one of their own for the duration of the load.
    if (!db.OwnsConnection()) {
        auto lease = db.ThreadConnections().acquire();
        loadRows(lease.database(), sql, table, integer);
        return;
    }
    db.StartTransaction();
    // The false argument stops Qt from opening the connection as a side effect of looking it up.
    loadRows(QSqlDatabase::database(db.connectionName(), false), sql, table, integer);
}
} // namespace

void TdmOptions::ReloadIntOptions()
{
    std::lock_guard lock(g_optionsLock);
    // The cursor is dropped before its table is refilled and rebuilt only after success. If
    // loading throws, it stays null and later access reports that the options are not loaded.
    m_cdsOptions.reset();
    loadTable(m_db, QStringLiteral("select PQZJO_CODE, PQZJO_VALUE from PV_QZJ_OPTIONS"), *m_options, true);
    m_cdsOptions = std::make_unique<pv::DataCursor>(m_options);
}

void TdmOptions::ReloadTextOptions()
{
    std::lock_guard lock(g_optionsLock);
    m_cdsOptionsEx.reset();
    loadTable(m_db, QStringLiteral("select PQZJOX_CODE, PQZJOX_VALUE from PV_QZJ_OPTIONS_EX"), *m_optionsEx, false);
    m_cdsOptionsEx = std::make_unique<pv::DataCursor>(m_optionsEx);
}

// Returns true for a stored code and false when the default was used. A miss therefore writes:
// asking for an absent code with default 20 inserts 20, and the next call returns true with 20.
bool TdmOptions::GetIntOption(const QString& code, int& value, int defaultValue)
{
    std::lock_guard lock(g_optionsLock);
    if (!m_cdsOptions)
        throw EDatabaseError(QStringLiteral("The options are not loaded."));
    if (m_cdsOptions->locate(QStringLiteral("PQZJO_CODE"), pv::DataValue(code))) {
        value = static_cast<int>(m_cdsOptions->value(QStringLiteral("PQZJO_VALUE")).toInt());
        return true;
    }
    // Stored before the output is assigned, so if the write throws, the caller's variable keeps
    // its old value.
    SetIntOption(code, defaultValue);
    value = defaultValue;
    return false;
}

// Same contract as GetIntOption, but on the text table; a code stored only as an integer counts as
// missing here and gets a text row.
bool TdmOptions::GetTextOption(const QString& code, QString& value, const QString& defaultValue)
{
    std::lock_guard lock(g_optionsLock);
    if (!m_cdsOptionsEx)
        throw EDatabaseError(QStringLiteral("The options are not loaded."));
    if (m_cdsOptionsEx->locate(QStringLiteral("PQZJOX_CODE"), pv::DataValue(code))) {
        value = m_cdsOptionsEx->value(QStringLiteral("PQZJOX_VALUE")).toString();
        return true;
    }
    SetTextOption(code, defaultValue);
    value = defaultValue;
    return false;
}

bool TdmOptions::GetBoolOption(const QString& code, bool& value, bool defaultValue)
{
    int stored = 0;
    const bool found = GetIntOption(code, stored, defaultValue ? 1 : 0);
    // For example, 256 reads as false because its low byte is 0, while 257 and -1 read as true.
    value = (stored & 0xff) != 0; // only the lowest byte counts
    return found;
}

// Changes memory first and the database second, and keeps both or neither. The lock is held across
// the database write, so other threads wait for it before reading an option.
void TdmOptions::SetIntOption(const QString& code, int value)
{
    std::lock_guard lock(g_optionsLock);
    if (!m_cdsOptions)
        throw EDatabaseError(QStringLiteral("The options are not loaded."));
    // Taken before any edit, so the handler can return the table to exactly this state.
    const int savePoint = m_options->savePoint();
    try {
        // The result decides edit or append in memory and also update or insert in the database,
        // so the memory table has to mirror the stored rows.
        const bool found = m_cdsOptions->locate(QStringLiteral("PQZJO_CODE"), pv::DataValue(code));
        if (found) {
            m_cdsOptions->edit();
        } else {
            m_cdsOptions->append();
            m_cdsOptions->setValue(QStringLiteral("PQZJO_CODE"), pv::DataValue(code));
        }
        m_cdsOptions->setValue(QStringLiteral("PQZJO_VALUE"), pv::DataValue(value));
        m_cdsOptions->post();
        writeRow(m_db, true, true, found, value, code);
        // Reached only once the database accepted the row; from here on the edit is part of the
        // base state.
        m_options->mergeChangeLog();
    } catch (...) {
        // An exception before post leaves the cursor in the middle of an edit, which is cancelled
        // before the table is reverted. After a post, only the revert is needed.
        if (m_cdsOptions->state() != pv::DataCursor::State::Browse)
            m_cdsOptions->cancel();
        m_options->revertToSavePoint(savePoint);
        throw;
    }
}

// Follows the same steps as SetIntOption on the text table, including the save point and the undo
// in memory when the database write fails.
void TdmOptions::SetTextOption(const QString& code, const QString& value)
{
    std::lock_guard lock(g_optionsLock);
    if (!m_cdsOptionsEx)
        throw EDatabaseError(QStringLiteral("The options are not loaded."));
    const int savePoint = m_optionsEx->savePoint();
    try {
        const bool found = m_cdsOptionsEx->locate(QStringLiteral("PQZJOX_CODE"), pv::DataValue(code));
        if (found) {
            m_cdsOptionsEx->edit();
        } else {
            m_cdsOptionsEx->append();
            m_cdsOptionsEx->setValue(QStringLiteral("PQZJOX_CODE"), pv::DataValue(code));
        }
        m_cdsOptionsEx->setValue(QStringLiteral("PQZJOX_VALUE"), pv::DataValue(value));
        m_cdsOptionsEx->post();
        writeRow(m_db, false, true, found, value, code);
        m_optionsEx->mergeChangeLog();
    } catch (...) {
        if (m_cdsOptionsEx->state() != pv::DataCursor::State::Browse)
            m_cdsOptionsEx->cancel();
        m_optionsEx->revertToSavePoint(savePoint);
        throw;
    }
}

void TdmOptions::SetBoolOption(const QString& code, bool value)
{
    SetIntOption(code, value ? 1 : 0);
}

void TdmOptions::SetDefaultEditor(TdmQessikDB& db, int value)
{
    // Inserts without looking for an existing row and keeps the low seven bits of the value, so
    // 200 is stored as 72.
    writeRow(db, true, true, false, value & 0x7f, QStringLiteral("DEFAULTEDITOR"));
}

namespace {
std::mutex g_pingSourceLock;
// The static is built on first use, so a source can be registered even during start-up of other
// globals. It returns a reference to shared state, so callers hold g_pingSourceLock while using
// it.
TdmOptions::PingProviderIdsSource& pingSource()
{
    static TdmOptions::PingProviderIdsSource s;
    return s;
}

// The chosen providers of one kind: the table holds exactly the given ids afterwards.
void storeShownProviders(TdmQessikDB& db, const QString& table, const QString& column, const TPvLkIntegerArray& ids)
{
    try {
        // The delete and the inserts share one commit, so a failed insert brings the former choice
        // back. With ids 3 and 7 the table ends up with two rows; with an empty list it ends up
        // empty. Table and column names cannot be bound as parameters, so they are spliced in and
        // must be fixed names from the code.
        db.Execute(QStringLiteral("delete from %1").arg(table));
        for (const std::int32_t id : ids)
            db.Execute(QStringLiteral("insert into %1 (%2) values (?)").arg(table, column), {QVariant(qint64(id))});
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void installShownTagProviders(TdmQessikDB& db)
{
    TPvLkIntegerArray ids;
    {
        TdmTagProvider providers; // temporary, freed on every path
        // Marks the providers as shown first, so the id query that follows returns them as the
        // default choice.
        providers.ShowAllProviders();
        providers.GetShownProviderIds(ids);
    }
    storeShownProviders(db, QStringLiteral("PV_QZJ_TAG_PROVIDER_OPTION"), QStringLiteral("PQZJTPO_PROVIDER_ID"), ids);
}

void installShownPingProviders(TdmQessikDB& db)
{
    // The source is copied under the lock and called after releasing it. The mutex is not
    // recursive, so a source that called SetPingProviderIdsSource under the lock would deadlock.
    TdmOptions::PingProviderIdsSource src;
    {
        std::lock_guard lock(g_pingSourceLock);
        src = pingSource();
    }
    TPvLkIntegerArray ids;
    if (src)
        src(ids);
    storeShownProviders(db, QStringLiteral("PV_QZJ_PING_PROVIDER_OPTION"), QStringLiteral("PQZJPPO_PROVIDER_ID"), ids);
}
} // namespace

void TdmOptions::SetPingProviderIdsSource(PingProviderIdsSource source)
{
    std::lock_guard lock(g_pingSourceLock);
    pingSource() = std::move(source);
}

// Adds only codes that are missing, so values already chosen by the user survive. Rows are
// committed one by one: after a failure the earlier ones remain, and a second run skips them.
void TdmOptions::InstallDefaultOptions(TdmQessikDB& db)
{
    auto store = storeOf(db);
    for (const DefaultOption& d : kDefaults) {
        const QString code = QString::fromLatin1(d.code);
        // With anyKind set, a row of either kind blocks the insert; otherwise only an integer row
        // does. The text defaults in the list set it, since the integer-only test would not find
        // their rows.
        if (!storeHas(*store, code, d.anyKind)) {
            if (d.text)
                writeRow(db, false, true, false, QString::fromUtf8(d.textValue), code);
            else
                writeRow(db, true, true, false, d.value, code);
        }
        // The provider choices sit between these codes in the installation order.
        if (code == QLatin1String("DEF_TEMPLATE"))
            installShownTagProviders(db);
        else if (code == QLatin1String("EMO_AUTO_CHANGE"))
            installShownPingProviders(db);
    }
}

// Adds two integer options with value 1 where no integer row has the code; existing values are
// kept.
void TdmOptions::InstallArticleTitleDefaults(TdmQessikDB& db)
{
    auto store = storeOf(db);
    for (const char* code : {"DEF_ARTICLE_TITLE", "SYNCTITLEWITHDATE"})
        if (!storeHas(*store, QString::fromLatin1(code), false))
            writeRow(db, true, true, false, 1, QString::fromLatin1(code));
}
