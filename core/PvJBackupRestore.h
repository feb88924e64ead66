#pragma once
// Backups of a database file into "pvbackup" archives and their restore, on the system service's zip
// object and its thread. The form turns the reports into messages on its own window.
#include "system_service/PvSystemServiceIntf.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>


inline const QString kBackupExtension = QStringLiteral(".pvbackup");

// What the backup page hands over. Compact is kept for the page; the backup never compacts.
struct TPvJBackupDatabaseSettingRec {
    std::uint8_t Compact = 0;
    QString DatabasePath;
    QString BackupFile;
};

// Folder + base name (+ "(dd-mm-yyyy)" when withDate and the name has an extension) + ".pvbackup",
// numbered 1, 2, ... before the extension while the name is taken.
QString MakeBackupFileName(const QString& databasePath, bool withDate);

namespace pv {

QString makeBackupFileName(const QString& folder, const QString& databasePath, bool withDate, const QDate& today);
// folder/name, or name with 1, 2, ... before its extension when that file exists.
QString uniqueFileInFolder(const QString& folder, const QString& fileName);

struct RestoreCheck {
    bool ok = false;
    int version = 0; // rows naming the stored version: 0 when the file holds no jotara
    QString message;
};
// Has the engine validate a restored file (online validation of every page), then opens it, reads
// every table and checks that it holds a jotara.
RestoreCheck checkRestoredDatabase(const QString& path);

// One backup or restore run on the zip object's thread. Reports come on that thread; the owner turns
// them into messages. Abort stops the run; an aborted or failed backup leaves no archive behind and a
// restore leaves nothing in the restore folder but a database that passed its checks.
class BackupRestoreJob : public std::enable_shared_from_this<BackupRestoreJob> {
public:
    struct Events {
        std::function<void(int percent)> progress;
        // Backup: ok, aborted, message. Restore: ok, aborted, message or the restored database path.
        std::function<void(bool ok, bool aborted, const QString& text)> finished;
    };

    static std::shared_ptr<BackupRestoreJob> startBackup(const TPvJBackupDatabaseSettingRec& settings, Events events);
    static std::shared_ptr<BackupRestoreJob> startRestore(const QString& backupFile, const QString& restoreFolder,
                                                          Events events);
    ~BackupRestoreJob();

    void abort();
    bool isRestore() const { return m_restore; }

private:
    BackupRestoreJob() = default;
    void bindZip();
    void onComplete(bool done, const QString& error);
    void finishRestore(bool done, const QString& error);

    std::mutex m_lock;
    pv::IntfPtr<IPvZipClass> m_zip;
    Events m_events;
    bool m_restore = false;
    bool m_aborted = false;
    QString m_source;
    QString m_target;
    QString m_staging;
};

} // namespace pv
