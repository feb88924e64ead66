/*
 * Runs the Firebird engine for the database layer: it creates, probes, validates and opens
 * database files, reads blobs past the Qt driver and keeps a connection per thread. The engine's
 * folders come from the environment, so prepareEnvironment has to run before the first attachment.
 * The isc_start_transaction defined here looks each attachment up in the handle set that
 * openConnection fills and notes where the new transaction's handle lives. ThreadConnections
 * builds on openConnection: acquire finds the thread's entry, opens it if needed and returns a
 * lease, while closeAll detaches from outside and leaves the connection name to the owning thread.
 */
#include "core/db/FirebirdEmbedded.h"
#include "core/db/FirebirdBlob.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <ibase.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

// The handles whose transactions start read-committed and without waiting. These two functions and
// isc_start_transaction are exported from executables (see CMakeLists.txt), so every copy of this
// file in the process (shared libraries link it statically too) shares the executable's set.
#define PV_FB_EXPORTED __attribute__((visibility("default")))
extern "C" {
PV_FB_EXPORTED void pv_fb_set_handle_mode(unsigned int handle, int readCommitted);
PV_FB_EXPORTED int pv_fb_handle_mode(unsigned int handle);
PV_FB_EXPORTED isc_tr_handle* pv_fb_watch_starts(int on);
PV_FB_EXPORTED isc_tr_handle* pv_fb_connection_transaction(unsigned int database);
}

namespace {
// Guards both the handle set and the map of started transactions below. It is not recursive, so no
// function that takes it may be called while it is held.
std::mutex g_handleLock;
std::set<unsigned int>& readCommittedHandles()
{
    static std::set<unsigned int> handles;
    return handles;
}
} // namespace

extern "C" void pv_fb_set_handle_mode(unsigned int handle, int readCommitted)
{
    std::lock_guard guard(g_handleLock);
    if (readCommitted)
        readCommittedHandles().insert(handle);
    else
        readCommittedHandles().erase(handle);
}

extern "C" int pv_fb_handle_mode(unsigned int handle)
{
    std::lock_guard guard(g_handleLock);
    return readCommittedHandles().count(handle) ? 1 : 0;
}

// Where the handles of started transactions live, so that a query can read the blobs of its
// transaction: a start while this thread watches belongs to the watcher (the driver's query's own
// transaction); any other start is the newest one of its connection, which is the connection's
// own transaction whenever a query finds one open.
namespace {
// Per thread, so watching needs no lock and a start on another thread does not disturb it.
thread_local bool t_watching = false;
thread_local isc_tr_handle* t_watched = nullptr;
std::map<unsigned int, isc_tr_handle*>& connectionStarts()
{
    static std::map<unsigned int, isc_tr_handle*> starts;
    return starts;
}
} // namespace

// Switches watching for the calling thread and returns what was noted since the last call,
// clearing it. Switched on before a query runs and off after it, the second call gives the query's
// transaction, or null if no single-database start succeeded in between.
extern "C" isc_tr_handle* pv_fb_watch_starts(int on)
{
    isc_tr_handle* watched = t_watched;
    t_watching = on != 0;
    t_watched = nullptr;
    return watched;
}

// The result points at the starter's own handle variable, not at a copy. It therefore shows the
// handle's present value, and may be followed only while that variable exists.
extern "C" isc_tr_handle* pv_fb_connection_transaction(unsigned int database)
{
    std::lock_guard guard(g_handleLock);
    const auto it = connectionStarts().find(database);
    return it == connectionStarts().end() ? nullptr : it->second;
}

// The driver starts every transaction here without a parameter block. This definition takes the
// client library's place for the whole process: it gives registered connections their
// read-committed, no-wait parameters and passes every other call on unchanged.
PV_FB_EXPORTED ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction, short count, ...)
{
    // Has the layout of the engine's transaction element block, since the vector goes to
    // isc_start_multiple as raw memory. The order and types of the fields must stay.
    struct Teb {
        isc_db_handle* database;
        int length;
        const char* parameters;
    };
    static const char kReadCommittedNoWait[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                                isc_tpb_rec_version, isc_tpb_nowait};
    // A negative count gives an empty vector; cast directly, it would become an enormous size.
    std::vector<Teb> tebs(static_cast<size_t>(std::max<short>(count, 0)));
    va_list args;
    va_start(args, count);
    for (Teb& teb : tebs) {
        // The arguments come as one triple per database and must be taken in this order and with
        // these types.
        teb.database = va_arg(args, isc_db_handle*);
        teb.length = va_arg(args, int);
        teb.parameters = va_arg(args, const char*);
        // Parameters the caller passes explicitly win; only an empty block on a registered handle
        // is replaced.
        if (teb.length == 0 && teb.database && pv_fb_handle_mode(*teb.database)) {
            teb.parameters = kReadCommittedNoWait;
            teb.length = sizeof kReadCommittedNoWait;
        }
    }
    va_end(args);
    // isc_start_multiple does the work because a call to isc_start_transaction would end up in
    // this function again.
    const ISC_STATUS result = isc_start_multiple(status, transaction, count, tebs.empty() ? nullptr : tebs.data());
    // A start over several databases belongs to no single connection, so it is not noted.
    if (result == 0 && count == 1 && tebs[0].database) {
        if (t_watching) {
            t_watched = transaction;
        } else {
            // Taken only now: pv_fb_handle_mode locks the same mutex in the loop above.
            std::lock_guard guard(g_handleLock);
            connectionStarts()[*tebs[0].database] = transaction;
        }
    }
    return result;
}

namespace pv::fb {

namespace {

std::mutex g_loginLock;
Login& loginStore()
{
    static Login login;
    return login;
}

} // namespace

Error errorFromStatus(const ISC_STATUS* status)
{
    Error e;
    // A leading 1 says that the next element is an engine error code; a zero there means success
    // and leaves the code unset.
    if (status[0] == 1 && status[1])
        e.code = status[1];
    const ISC_STATUS* p = status;
    char buf[1024];
    QStringList lines;
    // fb_interpret moves p on by one message per call and returns 0 at the end, so nested causes
    // become one line each.
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    e.message = lines.join(QLatin1Char('\n'));
    if (e.message.isEmpty() && e.code)
        e.message = QStringLiteral("Firebird error %1").arg(e.code);
    return e;
}

namespace {

// Builds a database parameter block with the login and the UTF8 character set.
std::string makeDpb(const Login& login, bool pageSize, int forcedWrites = -1)
{
    std::string dpb;
    dpb.push_back(isc_dpb_version1);
    // Each item is a tag, one length byte and the value. The length byte is why user and password
    // are cut to 255 bytes, counted in UTF-8 and not in characters.
    auto add = [&](char tag, const QByteArray& value) {
        dpb.push_back(tag);
        dpb.push_back(static_cast<char>(value.size()));
        dpb.append(value.constData(), value.size());
    };
    add(isc_dpb_user_name, login.user.toUtf8().left(255));
    add(isc_dpb_password, login.password.toUtf8().left(255));
    add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // With the default of -1 the item is left out and the file keeps its present setting.
    if (forcedWrites >= 0) {
        dpb.push_back(isc_dpb_force_write);
        dpb.push_back(1);
        dpb.push_back(static_cast<char>(forcedWrites));
    }
    if (pageSize) {
        dpb.push_back(isc_dpb_page_size);
        dpb.push_back(4);
        // Numbers go in with the low byte first: 8192 is 0x2000 and is written as 00 20 00 00.
        const int size = 8192;
        for (int i = 0; i < 4; ++i)
            dpb.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
        dpb.push_back(isc_dpb_sql_dialect);
        dpb.push_back(4);
        const int dialect = SQL_DIALECT_V6;
        for (int i = 0; i < 4; ++i)
            dpb.push_back(static_cast<char>((dialect >> (8 * i)) & 0xff));
    }
    return dpb;
}

// Makes the folder if needed and tells whether it is a directory of this user, closed to others.
// The result of mkpath can be ignored because the check after it decides. Ownership matters since
// the fallback lies in the shared temporary directory, where another user may already have a
// folder of that name.
bool ensurePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    QFileInfo info(path);
    if (!info.isDir() || info.ownerId() != ::getuid())
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace

Login connectionLogin()
{
    std::lock_guard guard(g_loginLock);
    return loginStore();
}

void setConnectionLogin(const Login& login)
{
    std::lock_guard guard(g_loginLock);
    loginStore() = login;
}

void prepareEnvironment()
{
    static std::once_flag once;
    // Runs once per process, so later changes to the variables are not looked at again.
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") && !qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
            return;
        QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty())
            base = QDir::tempPath() + QStringLiteral("/pvjotara-%1").arg(::getuid());
        const QString root = base + QStringLiteral("/firebird");
        const QString lock = root + QStringLiteral("/lock");
        const QString tmp = root + QStringLiteral("/tmp");
        // Parents come before children, so each level is checked before anything is made inside
        // it. One failure leaves both variables as they were.
        if (!ensurePrivateFolder(base) || !ensurePrivateFolder(root) || !ensurePrivateFolder(lock)
            || !ensurePrivateFolder(tmp))
            return; // the engine falls back to its own folders
        // Set one by one, so a single value given from outside is kept while the other is filled
        // in.
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
            qputenv("FIREBIRD_TMP", QFile::encodeName(tmp));
    });
}

bool createDatabase(const QString& path, Error* error)
{
    prepareEnvironment();
    // An existing file has to be refused here, because a failure further down drops the database
    // at this path.
    if (QFileInfo::exists(path)) {
        if (error)
            *error = {kIoError, QStringLiteral("The file \"%1\" already exists.").arg(path)};
        return false;
    }
    // A new file is built without waiting for each write; the engine switches forced writes on
    // (setForcedWrites) before the file takes its name.
    const std::string dpb = makeDpb(connectionLogin(), true, 0);
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(path));
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_create_database(status, static_cast<short>(name.size()), name.constData(), &db,
                            static_cast<short>(dpb.size()), dpb.data(), 0)) {
        if (error)
            *error = errorFromStatus(status);
        return false;
    }
    // The default character set is set by statement: the parameter block has no item for it.
    isc_tr_handle tr = 0;
    // Started with an empty parameter block, which means the engine's default transaction.
    bool ok = !isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    if (ok) {
        const char* sql = "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8";
        ok = !isc_dsql_execute_immediate(status, &db, &tr, 0, sql, SQL_DIALECT_V6, nullptr);
        if (ok)
            ok = !isc_commit_transaction(status, &tr);
        else {
            // The rollback gets a status vector of its own, so that status still holds the failure
            // to be reported below.
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &tr);
        }
    }
    if (!ok && error)
        *error = errorFromStatus(status);
    ISC_STATUS_ARRAY s3{};
    if (!ok) {
        // Dropping deletes the half-made file and ends the attachment, so the same path can be
        // tried again.
        isc_drop_database(s3, &db);
        return false;
    }
    isc_detach_database(s3, &db);
    return true;
}

namespace {

// Attaches once with the given parameter block and detaches again.
bool attachOnce(const QString& path, const std::string& dpb, Error* error)
{
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(path));
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &db,
                            static_cast<short>(dpb.size()), dpb.data())) {
        if (error)
            *error = errorFromStatus(status);
        return false;
    }
    // Only the attachment counts for the result; a failed detach is not reported.
    isc_detach_database(status, &db);
    return true;
}

} // namespace

bool probeAttach(const QString& path, Error* error)
{
    prepareEnvironment();
    return attachOnce(path, makeDpb(connectionLogin(), false), error);
}

// Asks the file system first and looks at the engine's error only when the file is there, is a
// regular file and can be read and written. A missing file is thus reported as Missing whatever
// the error says, and an access problem is found even without an error.
FileProblem fileProblem(const QString& path, const Error& error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileProblem::Missing;
    if (!info.isFile())
        return FileProblem::NotAFile;
    // The engine opens its files for reading and writing or not at all.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return FileProblem::NoAccess;
    if (!error.failed())
        return FileProblem::None;
    constexpr std::int64_t noReadWriteAccess = 335544352;
    switch (error.code) {
    case noReadWriteAccess:
        return FileProblem::NoAccess;
    case kNotADatabase:
        return FileProblem::NotADatabase;
    case kNetworkError:
        return FileProblem::Network;
    // One code covers many causes, so the quoted operation in the engine's English message
    // decides. The lock test comes first: a message that matched both would count as Locked.
    case kIoError:
        if (error.message.contains(QLatin1String("\"lock\" operation")) || error.message.contains(QLatin1String("used by another process")))
            return FileProblem::Locked;
        if (error.message.contains(QLatin1String("\"read\" operation")) || error.message.contains(QLatin1String("Reached the end of the file")))
            return FileProblem::Damaged;
        return FileProblem::Other;
    default:
        return FileProblem::Other;
    }
}

// The return value tells whether the validation ran to its end, not whether the file is sound: a
// damaged file can give true together with a filled problems list.
bool validateDatabase(const QString& path, QStringList* problems, Error* error)
{
    prepareEnvironment();
    const Login login = connectionLogin();
    // The request for the service manager starts with two version bytes, then the user name with a
    // one-byte length. No password is sent.
    std::string spb;
    spb.push_back(char(isc_spb_version));
    spb.push_back(char(isc_spb_current_version));
    const QByteArray user = login.user.toUtf8().left(255);
    spb.push_back(char(isc_spb_user_name));
    spb.push_back(char(user.size()));
    spb.append(user.constData(), size_t(user.size()));
    ISC_STATUS_ARRAY status{};
    isc_svc_handle service = 0;
    char manager[] = "service_mgr";
    if (isc_service_attach(status, 0, manager, &service, static_cast<unsigned short>(spb.size()), spb.data())) {
        if (error)
            *error = errorFromStatus(status);
        return false;
    }
    // Online validation reads every page of every table and index without taking the file offline.
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(path));
    std::string request;
    request.push_back(char(isc_action_svc_validate));
    request.push_back(char(isc_spb_dbname));
    // Here the length takes two bytes, low byte first: a path of 300 bytes (0x012C) is written as
    // 2C 01.
    request.push_back(char(name.size() & 0xff));
    request.push_back(char((name.size() >> 8) & 0xff));
    request.append(name.constData(), size_t(name.size()));
    bool ok = !isc_service_start(status, &service, nullptr, static_cast<unsigned short>(request.size()), request.data());
    QStringList lines;
    char items[] = {char(isc_info_svc_line)};
    std::vector<char> buffer(16384);
    // Each query fetches one line of the report, so the loop goes on until the service sends an
    // empty one or something other than a line.
    while (ok) {
        if (isc_service_query(status, &service, nullptr, 0, nullptr, sizeof(items), items,
                              static_cast<unsigned short>(buffer.size()), buffer.data())) {
            ok = false;
            break;
        }
        const char* p = buffer.data();
        if (*p++ != isc_info_svc_line)
            break;
        // The answer is the item byte, a two-byte length and then the text, which has no
        // terminating zero; the length must be used.
        const int length = isc_vax_integer(p, 2);
        p += 2;
        if (length == 0)
            break; // the service has nothing more to say
        lines << QString::fromUtf8(p, length).trimmed();
    }
    // The message is built before detaching, while status still describes the failed call.
    if (!ok && error)
        *error = errorFromStatus(status);
    ISC_STATUS_ARRAY s2{};
    isc_service_detach(s2, &service);
    // A failed attachment to the service returns earlier and leaves the caller's list untouched.
    if (problems) {
        problems->clear();
        for (const QString& line : lines)
            if (line.contains(QLatin1String("Error:")) || line.contains(QLatin1String("ERRORS found")))
                *problems << line;
    }
    return ok;
}

// Attaching with this item is enough: the engine stores the setting in the database file, where it
// stays after the detach.
bool setForcedWrites(const QString& path, bool on, Error* error)
{
    prepareEnvironment();
    return attachOnce(path, makeDpb(connectionLogin(), false, on ? 1 : 0), error);
}

namespace {

// The driver's attachment handle (0 when it has none).
unsigned int handleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return 0;
    const QVariant h = db.driver()->handle();
    // The value is copied as raw bytes, so its size is checked first; a driver with another kind
    // of handle counts as having none.
    if (!h.isValid() || h.metaType().sizeOf() != sizeof(isc_db_handle))
        return 0;
    isc_db_handle handle = 0;
    std::memcpy(&handle, h.constData(), sizeof handle);
    return handle;
}

// Detaches a connection; its handle no longer stands for it.
void detach(QSqlDatabase& db)
{
    if (!db.isOpen())
        return;
    // Must happen before close, while the driver can still tell its handle. The engine may give
    // the same number to a later attachment, which would otherwise inherit the read-committed
    // mode.
    if (const unsigned int handle = handleOf(db))
        pv_fb_set_handle_mode(handle, 0);
    db.close();
}

} // namespace

namespace {

// Fits the raise parameter of readBlobWhole, which needs a function that does not return: the code
// after each raise carries on as if the engine call had succeeded.
[[noreturn]] void raiseStatus(const ISC_STATUS* status)
{
    const Error e = errorFromStatus(status);
    throw EDatabaseError(e.message, e.code);
}

} // namespace

QByteArray readBlobWhole(isc_db_handle database, isc_tr_handle transaction, const ISC_QUAD& id, void (*raise)(const ISC_STATUS*))
{
    QByteArray bytes;
    readBlobWhole(database, transaction, id, raise, bytes);
    return bytes;
}

namespace {

// A buffer for a blob, its pages mapped in one call when it is large: faulting them in one by one
// as the engine writes costs several times as much.
QByteArray freshBuffer(qsizetype length)
{
    // Left uninitialized because the reader fills every byte or throws.
    QByteArray bytes(length, Qt::Uninitialized);
#ifdef MADV_POPULATE_WRITE
    if (length >= 1024 * 1024) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
        // madvise needs a page-aligned start, so the range shrinks to the whole pages inside the
        // buffer. With pages of 4096 bytes, a buffer at 10000 of 1048576 bytes gives first 12288
        // and end 1056768.
        const std::uintptr_t first = (at + page - 1) & ~(page - 1);
        const std::uintptr_t end = (at + static_cast<std::uintptr_t>(length)) & ~(page - 1);
        if (end > first)
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE); // older kernels refuse: no harm
    }
#endif
    return bytes;
}

} // namespace

void readBlobWhole(isc_db_handle database, isc_tr_handle transaction, const ISC_QUAD& id, void (*raise)(const ISC_STATUS*),
                   QByteArray& bytes)
{
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    if (isc_open_blob2(status, &database, &transaction, &blob, &blobId, 0, nullptr))
        raise(status);
    // Closes with its own status vector, as the result no longer matters on either path.
    const auto close = [&blob] {
        ISC_STATUS_ARRAY ignored{};
        isc_close_blob(ignored, &blob);
    };
    try {
        const char item = isc_info_blob_total_length;
        char info[32] = {};
        if (isc_blob_info(status, &blob, 1, &item, sizeof info, info))
            raise(status);
        if (info[0] != isc_info_blob_total_length)
            throw EDatabaseError(QStringLiteral("The engine did not tell the blob's length."));
        // The answer is the item byte, two bytes of length and the value, low byte first. For a
        // blob of 10000 bytes the length may read 04 00 and the value 10 27 00 00.
        const qint64 length = isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(info + 3),
                                                   short(isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(info + 1), 2)));
        // The limit is 1073741823 bytes, just under 1 GiB.
        if (length < 0 || length > std::numeric_limits<int>::max() / 2)
            throw EDatabaseError(QStringLiteral("The blob is too large to read."));
        // Both conditions are needed: a shared array would be copied by resize, and one with too
        // little room would be reallocated along with its old contents.
        if (bytes.isDetached() && bytes.capacity() >= length)
            bytes.resize(qsizetype(length)); // no new memory: its pages are mapped already
        else
            bytes = freshBuffer(qsizetype(length));
        qsizetype at = 0;
        while (at < bytes.size()) {
            unsigned short got = 0;
            // The engine counts a segment in 16 bits, so one call brings at most 65535 bytes. A
            // blob of 150000 bytes takes at least three calls, for example 65535, 65535 and 18930.
            const auto room = static_cast<unsigned short>(std::min<qsizetype>(bytes.size() - at, 65535));
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, room, bytes.data() + at);
            if (rc == isc_segstr_eof)
                break;
            // isc_segment is no failure: the segment was longer than the room given, and the next
            // call continues it.
            if (rc != 0 && rc != isc_segment)
                raise(status);
            at += got;
        }
        // Without this check an early end would leave uninitialized or old bytes at the tail of
        // the buffer.
        if (at != bytes.size())
            throw EDatabaseError(QStringLiteral("The blob ended after %1 of its %2 bytes.").arg(at).arg(bytes.size()));
        close();
    } catch (...) {
        close();
        throw;
    }
}

// Runs a select with one integer parameter in a short transaction of its own and reads the blob of
// the first row into bytes. No row and a null blob both leave bytes empty, so the caller cannot
// tell them apart from a blob of length zero.
void readOneBlob(const QSqlDatabase& db, const QByteArray& select, std::int64_t parameter, QByteArray& bytes)
{
    isc_db_handle database = handleOf(db);
    if (!database)
        throw EDatabaseError(QStringLiteral("The database is not open."));
    ISC_STATUS_ARRAY status{};
    // started past the driver's hook: this transaction is no connection's own
    static const char kReadOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    struct {
        isc_db_handle* database;
        int length;
        const char* parameters;
    } teb{&database, sizeof kReadOnly, kReadOnly};
    isc_tr_handle transaction = 0;
    if (isc_start_multiple(status, &transaction, 1, &teb))
        raiseStatus(status);
    isc_stmt_handle statement = 0;
    // Works from any point of failure, because a handle that was not obtained is still 0. The
    // statement goes before the transaction it ran in.
    const auto cleanUp = [&] {
        ISC_STATUS_ARRAY ignored{};
        if (statement)
            isc_dsql_free_statement(ignored, &statement, DSQL_drop);
        if (transaction)
            isc_commit_transaction(ignored, &transaction);
    };
    try {
        XSQLDA in{};
        in.version = SQLDA_VERSION1;
        // An XSQLDA has room for one variable built in, which is all that is needed in either
        // direction.
        in.sqln = in.sqld = 1;
        ISC_INT64 value = parameter;
        // The type without its lowest bit set means "not nullable", so no null indicator has to be
        // supplied.
        in.sqlvar[0].sqltype = SQL_INT64;
        in.sqlvar[0].sqllen = sizeof value;
        in.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&value);
        XSQLDA out{};
        out.version = SQLDA_VERSION1;
        out.sqln = 1;
        if (isc_dsql_allocate_statement(status, &database, &statement)
            || isc_dsql_prepare(status, &transaction, &statement, 0, select.constData(), SQL_DIALECT_V6, &out))
            raiseStatus(status);
        // sqld is the number of columns the statement really has, even beyond the room given. The
        // lowest bit of sqltype only says that the column may be null and is masked out.
        if (out.sqld != 1 || (out.sqlvar[0].sqltype & ~1) != SQL_BLOB)
            throw EDatabaseError(QStringLiteral("The statement does not select one blob."));
        ISC_QUAD id{};
        ISC_SHORT isNull = 0;
        // Set after the prepare, which fills in the description of the column but not where its
        // value should go.
        out.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
        out.sqlvar[0].sqlind = &isNull;
        if (isc_dsql_execute(status, &transaction, &statement, SQL_DIALECT_V6, &in))
            raiseStatus(status);
        const ISC_STATUS fetched = isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, &out);
        // 100 is the engine's code for "no more rows", not an error.
        if (fetched != 0 && fetched != 100)
            raiseStatus(status);
        if (fetched == 0 && !isNull)
            readBlobWhole(database, transaction, id, &raiseStatus, bytes);
        else
            bytes.clear();
        cleanUp();
    } catch (...) {
        cleanUp();
        throw;
    }
}

namespace {

// The engine opens database files without close-on-exec: a process started while a database is open
// (a browser, a helper, a peer) would keep the file and its lock after the program closed it, and a
// later attachment would fail with an I/O error on the lock. Marks the open file's descriptors.
void keepFromChildren(const QString& path)
{
    // The links under /proc/self/fd show resolved paths, so the target must be free of symbolic
    // links too, or nothing would match.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok || fd <= 2 || QFileInfo(fds.filePath(entry)).symLinkTarget() != target)
            continue;
        // Reads the present flags and adds to them, so that others already set are kept.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace

bool openConnection(const QString& connectionName, const QString& path, Error* error, TransactionMode mode)
{
    prepareEnvironment();
    const Login login = connectionLogin();
    {
        // The inner scope ends this copy before the removeDatabase at the bottom; Qt wants no copy
        // left when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
        db.setDatabaseName(path);
        db.setUserName(login.user);
        db.setPassword(login.password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (db.open()) {
            if (mode == TransactionMode::ReadCommittedNoWait) {
                const unsigned int handle = handleOf(db);
                if (!handle) {
                    db.close();
                    if (error)
                        *error = {kIoError, QStringLiteral("The connection has no engine handle.")};
                    QSqlDatabase::removeDatabase(connectionName);
                    return false;
                }
                // Has to be registered before the first transaction starts, since the mode is
                // looked up at each start.
                pv_fb_set_handle_mode(handle, 1);
            }
            // Only now does the process hold descriptors of the file that can be marked.
            keepFromChildren(path);
            return true;
        }
        if (error) {
            // The driver reports SQL codes only; the probe gives the engine's own code.
            Error probe;
            // If the probe gets in where the driver did not, the engine has no error to give, and
            // the driver's text goes out under the general I/O code.
            if (!probeAttach(path, &probe))
                *error = probe;
            else
                *error = {kIoError, db.lastError().text()};
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    return false;
}

void closeConnection(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The false keeps Qt from opening a closed connection just to look at it.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) {
            // Ends a transaction still open, so that its changes are discarded before the
            // attachment goes.
            if (db.driver()->hasFeature(QSqlDriver::Transactions))
                db.rollback();
            detach(db);
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// The driver's number is an SQL code, which covers several engine errors. The two cases callers
// are given by engine code are therefore recognized by the message text; others keep the driver's
// number, or 0 if it is not numeric.
void throwDriverError(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    std::int64_t code = error.nativeErrorCode().toLongLong();
    if (text.contains(QLatin1String("I/O error during")))
        code = kIoError;
    else if (text.contains(QLatin1String("update conflicts with concurrent update")) || text.contains(QLatin1String("lock conflict on no wait")))
        code = kUpdateConflict;
    throw EDatabaseError(text, code);
}

// A thread's connection: the owning thread opens it and drops its name; any thread may detach it.
struct ThreadConnections::Entry {
    // Recursive so that a thread can hold several leases at once, as when a function with a lease
    // calls another that acquires its own.
    std::recursive_mutex use;
    QString name;
    QSqlDatabase db; // kept to detach from another thread
    bool open = false;
    // Stays true when the connection is closed, so reopening does not enter it into the pool's
    // list twice.
    bool listed = false;
};

// Kept apart from the pool object so that threads can refer to it weakly and notice when the pool
// is gone. The lock guards path and entries; mode is set once in the constructor.
struct ThreadConnections::Shared {
    std::mutex lock;
    QString path;
    TransactionMode mode = TransactionMode::ReadCommittedNoWait;
    std::vector<std::shared_ptr<Entry>> entries;
};

namespace {

using Entry = ThreadConnections::Entry;
using Shared = ThreadConnections::Shared;

// Closes in two steps when needed: a foreign thread only detaches, and the owner later drops the
// name, as Qt ties a named connection to its thread. The caller must hold the entry's mutex. A
// second call on a closed entry does nothing more.
void closeEntry(Entry& e, bool ownerThread)
{
    if (e.open)
        detach(e.db);
    e.open = false;
    if (ownerThread && !e.name.isEmpty()) {
        // The entry's own copy must go before the name is removed.
        e.db = QSqlDatabase();
        QSqlDatabase::removeDatabase(e.name);
        e.name.clear();
    }
}

// The connections of the calling thread, closed when the thread ends.
struct ThreadSlots {
    struct Slot {
        std::weak_ptr<Shared> pool;
        std::shared_ptr<Entry> entry;
    };
    std::vector<Slot> held;

    static void release(Slot& slot)
    {
        {
            // Released before the pool's lock is taken, so this thread does not hold the entry
            // while it waits for the pool.
            std::lock_guard use(slot.entry->use);
            closeEntry(*slot.entry, true);
        }
        if (auto pool = slot.pool.lock()) {
            std::lock_guard guard(pool->lock);
            auto& list = pool->entries;
            list.erase(std::remove(list.begin(), list.end(), slot.entry), list.end());
        }
    }
    ~ThreadSlots()
    {
        for (Slot& slot : held)
            release(slot);
    }
    std::shared_ptr<Entry> entryFor(const std::shared_ptr<Shared>& pool)
    {
        // Slots of pools that are gone are dropped on the way.
        for (auto it = held.begin(); it != held.end();) {
            auto owner = it->pool.lock();
            if (owner == pool)
                return it->entry;
            // The pool has been destroyed, so its entry can serve no one; this thread finishes the
            // clean-up that closeAll could not.
            if (!owner) {
                release(*it);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        held.push_back({pool, std::make_shared<Entry>()});
        return held.back().entry;
    }
};

thread_local ThreadSlots t_slots;

} // namespace

ThreadConnections::ThreadConnections(TransactionMode mode) : m_shared(std::make_shared<Shared>())
{
    m_shared->mode = mode;
}

ThreadConnections::~ThreadConnections()
{
    // Waits for leases held by other threads, so destroying the pool can block until their work is
    // done.
    closeAll();
}

void ThreadConnections::setPath(const QString& path)
{
    // Clears the old path as well, so an acquire that falls between the two steps throws instead
    // of reopening the old file.
    closeAll();
    std::lock_guard guard(m_shared->lock);
    m_shared->path = path;
}

ThreadConnections::Lease ThreadConnections::acquire()
{
    std::shared_ptr<Entry> entry = t_slots.entryFor(m_shared);
    // The lease comes before the look at open, because closeAll changes that flag from another
    // thread under the same mutex.
    Lease lease(entry);
    if (entry->open)
        return lease;
    closeEntry(*entry, true); // the name of a connection closed by closeAll
    // Held until the entry is listed, so closeAll cannot slip in between reading the path and
    // listing the connection and thereby miss it. It also means that threads open their
    // connections one after another.
    std::lock_guard guard(m_shared->lock);
    if (m_shared->path.isEmpty())
        throw EDatabaseError(QStringLiteral("No jotara is open."));
    const QString name = uniqueConnectionName(QStringLiteral("thread"));
    Error error;
    // On failure the exception releases the lease and the entry stays closed, so the next acquire
    // tries again.
    if (!openConnection(name, m_shared->path, &error, m_shared->mode))
        throw EDatabaseError(error.message, error.code);
    entry->name = name;
    entry->db = QSqlDatabase::database(name, false);
    entry->open = true;
    if (!entry->listed) {
        m_shared->entries.push_back(entry);
        entry->listed = true;
    }
    return lease;
}

void ThreadConnections::closeAll()
{
    // The list is copied so that the pool's lock is free while waiting below. acquire takes the
    // entry first and the pool second; holding the pool here while waiting for an entry would
    // deadlock.
    std::vector<std::shared_ptr<Entry>> entries;
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->path.clear();
        entries = m_shared->entries;
    }
    // Each waits for its thread's lease to end; the owning thread drops the name on its next use.
    for (const auto& entry : entries) {
        // A lease of the calling thread itself does not block, since the mutex is recursive: its
        // connection is closed under it.
        std::lock_guard use(entry->use);
        closeEntry(*entry, false);
    }
}

// m_entry has to be set before m_lock, which locks the mutex inside the entry; the shared pointer
// keeps that mutex alive for the lease.
ThreadConnections::Lease::Lease(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)), m_lock(m_entry->use) {}
ThreadConnections::Lease::Lease(Lease&&) noexcept = default;
ThreadConnections::Lease::~Lease() = default;

QSqlDatabase ThreadConnections::Lease::database() const
{
    // Looked up by name on each call, so it belongs on the thread that acquired the lease.
    return QSqlDatabase::database(m_entry->name, false);
}

const QString& ThreadConnections::Lease::connectionName() const
{
    return m_entry->name;
}

QString uniqueConnectionName(const QString& prefix)
{
    // One counter serves all prefixes and threads, so numbers do not repeat: "thread-1" may be
    // followed by "thread-2" on another thread.
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter);
}

} // namespace pv::fb
