#pragma once
// The program's one connection to the local database file, its two information tables, the
// password and passkey of the open database, and the session's database-task instance.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;
namespace pv::fb {
class ThreadConnections;
}

// The password of a database that has none.
inline const QString kNoPasswordMarker = QStringLiteral("{3B81C6E0-97D2-4F5A-A1C4-E07B2D96F513}");

class TdmQessikDB {
public:
    // DataModuleCreate: dbTask is the instance bound from the database-task library.
    explicit TdmQessikDB(pv::IntfPtr<IPvQjDBTask> dbTask);
    // DataModuleDestroy.
    ~TdmQessikDB();
    TdmQessikDB(const TdmQessikDB&) = delete;
    TdmQessikDB& operator=(const TdmQessikDB&) = delete;

    QString DatabasePath;
    QString DatabaseFolder;
    int Version = 0;
    QString Password;
    QString Passkey;
    std::uint8_t Creating = 0;
    TPvQjDBAuthenticateToken DBAuthenticateToken;

    IPvQjDBTask* DBTask() const { return m_dbTask.get(); }
    // The QIBASE connection name of this module (empty connection when closed).
    const QString& connectionName() const { return m_connection; }
    bool isConnected() const;
    // The session connection and its transaction belong to the thread that connected.
    bool OwnsConnection() const;
    // Connections of the other threads to the open file, closed with it.
    pv::fb::ThreadConnections& ThreadConnections() { return *m_threadConnections; }

    void OpenDatabaseFile(const QString& path);
    void LoadDatabaseInfo();
    // 0 signed in, 1 password refused (library 2), 3 password refused (library 1), 4 outdated.
    std::uint8_t SignIn(const QString& path, const QString& password, bool newDatabase);
    void CloseDatabase();
    QVariant GetNewId(const QString& procName, const QString& paramName);

    int GetInfoInteger(const QString& code) const;
    QString GetInfoText(const QString& code) const;
    bool HasInfoInteger(const QString& code) const { return m_info.contains(code); }
    bool HasInfoText(const QString& code) const { return m_infoEx.contains(code); }
    void WriteInfoInteger(bool insert, const QString& code, bool commit, int value);
    void WriteInfoText(bool insert, const QString& code, bool commit, const QString& value);
    void DeleteInfoText(const QString& code);
    void DeletePlainVersion(bool commit = true);
    void InitializePasswordInfo(const QString& password);
    bool ChangePassword(const QString& newPassword);
    void StoreVersion(int oldVersion, int newVersion);
    void SetCreating(std::uint8_t value) { Creating = value; }
    void RunVersionStep(int version);

    // Connects to a file without reading the information tables (a file being built).
    void ConnectRaw(const QString& path);
    // Transaction of the connection.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }
    // Runs one statement in the current transaction (started when none is active).
    void Execute(const QString& sql, const QVariantList& params = {});
    // Gives every row of the table a new GUID text (32 hexadecimal digits) in the current
    // transaction; returns how many rows kept theirs because of a key clash.
    int RenewGuids(const QString& table, const QString& idColumn, const QString& guidColumn);
    // Every row of one query, read in the current transaction; without one, in a transaction of its
    // own that ends with the read.
    QList<QVariantList> Select(const QString& sql, const QVariantList& params = {});

    // Data steps of other stores join the per-version step through this hook, in registration
    // order. A seed step only adds the built-in rows of its version that are missing (by id or
    // name), so the sign-in repair may run it again on any database that reached the version.
    using VersionStepHandler = std::function<void(TdmQessikDB& db, int version)>;
    static void RegisterVersionStep(int version, VersionStepHandler handler, bool seed = false);
    static void ClearVersionSteps();
    static int VersionStepCount();

    // Adds the built-in rows a database made without the seed steps lacks: runs the seed steps
    // of every version up to the stored one, then writes the marker, all in one transaction.
    // Does nothing once the marker is stored; safe to run again after a failure.
    void RepairBuiltInRows();
    static inline const QString kBuiltInRowsCode = QStringLiteral("BUILTIN_ROWS");

    // Receivers of a new session token (task hub, article manager).
    std::function<void(const TPvQjDBAuthenticateToken&)> OnTokenChanged;

private:
    void disconnect();
    void requireConnection() const;
    void writeInfo(bool integerTable, bool insert, const QString& code, bool commit, const QVariant& value);

    pv::IntfPtr<IPvQjDBTask> m_dbTask;
    QString m_connection;
    QThread* m_connectionThread = nullptr;
    std::unique_ptr<pv::fb::ThreadConnections> m_threadConnections;
    bool m_inTransaction = false;
    bool m_infoLoaded = false;
    QMap<QString, int> m_info;
    QMap<QString, QString> m_infoEx;
};

// The global data module (set while one exists).
extern TdmQessikDB* dmQessikDB;
