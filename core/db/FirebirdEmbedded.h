#pragma once
// Embedded Firebird (engine in-process): environment, database creation through the client API,
// attach probes that report Firebird's own error codes, and Qt connections on the QIBASE driver.
#include "platform/Exception.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>

class QSqlDatabase;
class QSqlError;

namespace pv::fb {

// Firebird error codes the program tells apart.
inline constexpr std::int64_t kIoError = 335544344;        // locked or damaged file
inline constexpr std::int64_t kNotADatabase = 335544323;   // not a valid database
inline constexpr std::int64_t kNetworkError = 335544721;   // database on a networked resource
inline constexpr std::int64_t kUpdateConflict = 335544451; // row changed by a transaction still open

// A database failure with the engine's error code when one is known.
class EDatabaseError : public pv::Exception {
public:
    EDatabaseError(const QString& message, std::int64_t code = 0) : pv::Exception(message), m_code(code) {}
    std::int64_t code() const { return m_code; }
    QString className() const override { return QStringLiteral("EDatabaseError"); }

private:
    std::int64_t m_code;
};

struct Error {
    std::int64_t code = 0;  // first Firebird error code of the status vector, 0 when none
    QString message;        // the engine's text, all lines
    bool failed() const { return code != 0 || !message.isEmpty(); }
};

// The first error code and the engine's text of a client library status vector.
Error errorFromStatus(const std::intptr_t* status);

// Login of the embedded connection. The engine does not check it; it stays a setting.
struct Login {
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("quillpond");
};
Login connectionLogin();
void setConnectionLogin(const Login& login);

// Points the engine's lock and temporary folders at per-user 0700 folders unless the
// environment already names them. Runs before the first call into the client library.
void prepareEnvironment();

// A new database file: page size 8192, UTF8. Fails (Error) when the file exists.
bool createDatabase(const QString& path, Error* error);

// The engine's online validation of a file through the service manager; problems gets the lines that
// report damage (empty for a sound file). False with error filled when the validation could not run.
bool validateDatabase(const QString& path, QStringList* problems, Error* error);

// Switches synchronous writes of a file on or off (no other attachment may be open).
bool setForcedWrites(const QString& path, bool on, Error* error);

// Attaches and detaches at once; on failure fills the engine's error code and text.
bool probeAttach(const QString& path, Error* error);

// How the transactions of a connection start. The driver asks for none in particular, which gives a
// snapshot that waits on locks; ReadCommittedNoWait sees other connections' commits and reports a
// conflicting update at once instead of waiting.
enum class TransactionMode { Snapshot, ReadCommittedNoWait };

// What keeps a file from opening as a database: told from the file itself and, when given, from the
// engine's error of an attempt to open it.
enum class FileProblem { None, Missing, NotAFile, NoAccess, Locked, Damaged, NotADatabase, Network, Other };
FileProblem fileProblem(const QString& path, const Error& error = {});

// Opens a QIBASE connection named connectionName on the file (the caller removes it with
// closeConnection). On failure the connection is removed and error filled.
bool openConnection(const QString& connectionName, const QString& path, Error* error,
                    TransactionMode mode = TransactionMode::Snapshot);
void closeConnection(const QString& connectionName);

// Raises a driver error as EDatabaseError; the driver gives SQL codes only, so the engine's codes the
// program tells apart are read from its text.
[[noreturn]] void throwDriverError(const QSqlError& error);

// The blob column of the row that a select with one BIGINT parameter returns, read in its own
// read-only transaction straight into one buffer of its full size (the driver reads a blob in
// small steps into a growing buffer): into's room is used again when no one else holds it and it
// is large enough. Emptied when no row comes or the blob is null; throws EDatabaseError on
// failure. Not for a connection inside a transaction of its own: the read would not see that
// transaction's changes.
void readOneBlob(const QSqlDatabase& db, const QByteArray& select, std::int64_t parameter, QByteArray& into);

// One connection per thread to one database file, each opened on the thread's first use and closed
// when the thread ends or closeAll runs (from any thread). A connection is only used under its lease.
class ThreadConnections {
public:
    explicit ThreadConnections(TransactionMode mode = TransactionMode::ReadCommittedNoWait);
    ~ThreadConnections();
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;

    struct Entry;
    class Lease {
    public:
        Lease(Lease&&) noexcept;
        ~Lease();
        QSqlDatabase database() const;
        const QString& connectionName() const;

    private:
        friend class ThreadConnections;
        Lease(std::shared_ptr<Entry> entry);
        std::shared_ptr<Entry> m_entry;
        std::unique_lock<std::recursive_mutex> m_lock;
    };

    // Later leases open connections on this file; an empty path refuses them.
    void setPath(const QString& path);
    // The calling thread's connection, opened when it has none; throws EDatabaseError.
    Lease acquire();
    // Closes every thread's connection and refuses new ones until setPath.
    void closeAll();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// A connection name unique in the process.
QString uniqueConnectionName(const QString& prefix);

} // namespace pv::fb
