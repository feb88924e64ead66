#include "core/db/FirebirdEmbedded.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::fb {

namespace {

std::mutex g_loginLock;
Login& loginStore()
{
    static Login login;
    return login;
}

Error errorFromStatus(const ISC_STATUS* status)
{
    Error e;
    if (status[0] == 1 && status[1])
        e.code = status[1];
    const ISC_STATUS* p = status;
    char buf[1024];
    QStringList lines;
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    e.message = lines.join(QLatin1Char('\n'));
    if (e.message.isEmpty() && e.code)
        e.message = QStringLiteral("Firebird error %1").arg(e.code);
    return e;
}

// Builds a database parameter block with the login and the UTF8 character set.
std::string makeDpb(const Login& login, bool pageSize, int forcedWrites = -1)
{
    std::string dpb;
    dpb.push_back(isc_dpb_version1);
    auto add = [&](char tag, const QByteArray& value) {
        dpb.push_back(tag);
        dpb.push_back(static_cast<char>(value.size()));
        dpb.append(value.constData(), value.size());
    };
    add(isc_dpb_user_name, login.user.toUtf8().left(255));
    add(isc_dpb_password, login.password.toUtf8().left(255));
    add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    if (forcedWrites >= 0) {
        dpb.push_back(isc_dpb_force_write);
        dpb.push_back(1);
        dpb.push_back(static_cast<char>(forcedWrites));
    }
    if (pageSize) {
        dpb.push_back(isc_dpb_page_size);
        dpb.push_back(4);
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
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") && !qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
            return;
        QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty())
            base = QDir::tempPath() + QStringLiteral("/pvjotara-%1").arg(::getuid());
        const QString root = base + QStringLiteral("/firebird");
        const QString lock = root + QStringLiteral("/lock");
        const QString tmp = root + QStringLiteral("/tmp");
        if (!ensurePrivateFolder(base) || !ensurePrivateFolder(root) || !ensurePrivateFolder(lock)
            || !ensurePrivateFolder(tmp))
            return; // the engine falls back to its own folders
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
            qputenv("FIREBIRD_TMP", QFile::encodeName(tmp));
    });
}

bool createDatabase(const QString& path, Error* error)
{
    prepareEnvironment();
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
    bool ok = !isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    if (ok) {
        const char* sql = "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8";
        ok = !isc_dsql_execute_immediate(status, &db, &tr, 0, sql, SQL_DIALECT_V6, nullptr);
        if (ok)
            ok = !isc_commit_transaction(status, &tr);
        else {
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &tr);
        }
    }
    if (!ok && error)
        *error = errorFromStatus(status);
    ISC_STATUS_ARRAY s3{};
    if (!ok) {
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
    isc_detach_database(status, &db);
    return true;
}

} // namespace

bool probeAttach(const QString& path, Error* error)
{
    prepareEnvironment();
    return attachOnce(path, makeDpb(connectionLogin(), false), error);
}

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

bool validateDatabase(const QString& path, QStringList* problems, Error* error)
{
    prepareEnvironment();
    const Login login = connectionLogin();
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
    request.push_back(char(name.size() & 0xff));
    request.push_back(char((name.size() >> 8) & 0xff));
    request.append(name.constData(), size_t(name.size()));
    bool ok = !isc_service_start(status, &service, nullptr, static_cast<unsigned short>(request.size()), request.data());
    QStringList lines;
    char items[] = {char(isc_info_svc_line)};
    std::vector<char> buffer(16384);
    while (ok) {
        if (isc_service_query(status, &service, nullptr, 0, nullptr, sizeof(items), items,
                              static_cast<unsigned short>(buffer.size()), buffer.data())) {
            ok = false;
            break;
        }
        const char* p = buffer.data();
        if (*p++ != isc_info_svc_line)
            break;
        const int length = isc_vax_integer(p, 2);
        p += 2;
        if (length == 0)
            break; // the service has nothing more to say
        lines << QString::fromUtf8(p, length).trimmed();
    }
    if (!ok && error)
        *error = errorFromStatus(status);
    ISC_STATUS_ARRAY s2{};
    isc_service_detach(s2, &service);
    if (problems) {
        problems->clear();
        for (const QString& line : lines)
            if (line.contains(QLatin1String("Error:")) || line.contains(QLatin1String("ERRORS found")))
                *problems << line;
    }
    return ok;
}

bool setForcedWrites(const QString& path, bool on, Error* error)
{
    prepareEnvironment();
    return attachOnce(path, makeDpb(connectionLogin(), false, on ? 1 : 0), error);
}

bool openConnection(const QString& connectionName, const QString& path, Error* error)
{
    prepareEnvironment();
    const Login login = connectionLogin();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
        db.setDatabaseName(path);
        db.setUserName(login.user);
        db.setPassword(login.password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (db.open())
            return true;
        if (error) {
            // The driver reports SQL codes only; the probe gives the engine's own code.
            Error probe;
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
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) {
            if (db.driver()->hasFeature(QSqlDriver::Transactions))
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString uniqueConnectionName(const QString& prefix)
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter);
}

} // namespace pv::fb
