/*
 * Packs a database file into an archive, or unpacks one, on the zip object's thread. A start
 * function creates the job, binds the zip object and starts it; the completion handler leads to
 * onComplete, which ends a backup itself and hands a restore to finishRestore. A restored file is
 * found in a staging folder, checked over its own connection and only then renamed into the
 * restore folder. The caller's thread and the zip thread share the abort flag, which m_lock
 * guards.
 */
#include "core/PvJBackupRestore.h"

#include "core/PvJAppPathController.h"
#include "core/binder/PvJBinders.h"
#include "core/db/FirebirdEmbedded.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QString kDatabaseExtension = QStringLiteral(".PVQJ");

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString pv::makeBackupFileName(const QString& folder, const QString& databasePath, bool withDate, const QDate& today)
{
    QString base = QFileInfo(databasePath).fileName();
    // Only the last extension is cut: "My.Notes.PVQJ" becomes "My.Notes.pvbackup". A name without
    // a dot is kept whole and gets no date.
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        base.truncate(dot);
        // Both values go in with one arg call, so a "%2" inside the database name is not taken for
        // a placeholder.
        if (withDate)
            base = QStringLiteral("%1(%2)").arg(base, today.toString(QStringLiteral("dd-MM-yyyy")));
    }
    return uniqueFileInFolder(folder, base + kBackupExtension);
}

QString MakeBackupFileName(const QString& databasePath, bool withDate)
{
    const QString folder = PvJAppPathController ? PvJAppPathController->GetBackupPath()
                                                : QFileInfo(databasePath).absolutePath() + QStringLiteral("/Backup");
    QDir().mkpath(folder);
    return pv::makeBackupFileName(folder, databasePath, withDate, QDate::currentDate());
}

QString pv::uniqueFileInFolder(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString dir = withSlash(folder);
    QString path = dir + info.fileName();
    // exists() follows links and is false for a dangling one, so links are tested separately. With
    // "Notes.pvbackup" and "Notes1.pvbackup" present, the result is "Notes2.pvbackup". The name is
    // only free at the moment of the test; nothing reserves it.
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir + base + QString::number(n) + suffix;
    return path;
}

// Runs from validation to opening to reading and stops at the first failure, whose text goes into
// message. The ok flag is set only after every table was read and a version row was found.
pv::RestoreCheck pv::checkRestoredDatabase(const QString& path)
{
    RestoreCheck check;
    QStringList problems;
    pv::fb::Error validation;
    // A false result means the validation itself could not be done; damage that it found arrives
    // in problems instead.
    if (!pv::fb::validateDatabase(path, &problems, &validation)) {
        check.message = validation.message;
        return check;
    }
    if (!problems.isEmpty()) {
        check.message = problems.join(QLatin1Char('\n'));
        return check;
    }
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("PvRestoreCheck"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(name, path, &error)) {
        check.message = error.message;
        return check;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        // The stored version is enciphered with the database's passkey; its presence marks a jotara.
        if (!q.exec(QStringLiteral("select (select count(*) from PV_QK_DB_INFO where PQI_CODE = 'VERSION') + "
                                   "(select count(*) from PV_QK_DB_INFO_EX where PQIX_CODE = 'VERSION') from RDB$DATABASE"))) {
            check.message = q.lastError().text();
        } else {
            // The sum counts rows and is not a version number: one row in either table gives 1,
            // none in both gives 0.
            check.version = q.next() ? q.value(0).toInt() : 0;
            // Reading every row of every table makes the engine visit each data page it keeps.
            QStringList tables;
            QSqlQuery list(db);
            // Restricts the list to user tables: system relations carry a nonzero flag, and views
            // have a view definition. The names are collected before the counting starts.
            if (list.exec(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                         "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null")))
                while (list.next())
                    tables << list.value(0).toString();
            else
                check.message = list.lastError().text();
            for (const QString& table : tables) {
                if (!check.message.isEmpty())
                    break;
                QSqlQuery count(db);
                // Table names come from the engine's own catalogue, quoted as identifiers.
                if (!count.exec(QStringLiteral("select count(*) from \"%1\"").arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")))))
                    check.message = count.lastError().text();
            }
            // An engine error takes precedence; the text about a missing jotara is set only when
            // all reads succeeded.
            check.ok = check.message.isEmpty() && check.version > 0;
            if (check.message.isEmpty() && check.version <= 0)
                check.message = QStringLiteral("The file holds no jotara.");
        }
    }
    pv::fb::closeConnection(name);
    return check;
}

namespace pv {

BackupRestoreJob::~BackupRestoreJob()
{
    // The zip object is null when a start function threw before binding it.
    if (m_zip) {
        m_zip->SetOnProgress({});
        m_zip->SetOnComplete({});
    }
}

// Needs a job already held by a shared_ptr, because shared_from_this throws otherwise. The start
// functions therefore wrap the new job before calling this.
void BackupRestoreJob::bindZip()
{
    BindZipClass(m_zip);
    if (!m_zip)
        throw pv::Exception(QStringLiteral("The zip service is not available."));
    // The job owns the zip object and the zip object holds these handlers, so a strong pointer
    // would form a cycle. Locking keeps the job alive during a report; once the owner has dropped
    // the job, reports are ignored.
    std::weak_ptr<BackupRestoreJob> weak = shared_from_this();
    m_zip->SetOnProgress([weak](const TPvZipProgressInfoRec& info) {
        if (auto self = weak.lock())
            if (self->m_events.progress)
                self->m_events.progress(std::clamp(info.TotalPercent, 0, 100));
    });
    m_zip->SetOnComplete([weak](const TPvZipCompleteInfoRec& info) {
        if (auto self = weak.lock())
            self->onComplete(info.Done && info.Status.Success, info.Status.ErrorMessage);
    });
}

std::shared_ptr<BackupRestoreJob> BackupRestoreJob::startBackup(const TPvJBackupDatabaseSettingRec& settings, Events events)
{
    std::shared_ptr<BackupRestoreJob> job(new BackupRestoreJob());
    // Events and paths are set before the zip call, because reports can arrive on the other thread
    // as soon as it starts.
    job->m_events = std::move(events);
    job->m_source = settings.DatabasePath;
    job->m_target = settings.BackupFile;
    job->bindZip();
    QDir().mkpath(QFileInfo(job->m_target).absolutePath());
    QString target = job->m_target;
    job->m_zip->ZipFileAsync(job->m_source, target);
    return job;
}

std::shared_ptr<BackupRestoreJob> BackupRestoreJob::startRestore(const QString& backupFile, const QString& restoreFolder,
                                                                 Events events)
{
    std::shared_ptr<BackupRestoreJob> job(new BackupRestoreJob());
    job->m_restore = true;
    job->m_events = std::move(events);
    job->m_source = backupFile;
    job->m_target = QDir(restoreFolder).absolutePath();
    if (!QDir().mkpath(job->m_target))
        throw pv::Exception(QStringLiteral("Unable to create the folder \"%1\".").arg(job->m_target));
    // Unpacked beside the target first, so that nothing in the folder is ever overwritten.
    job->m_staging = withSlash(job->m_target) + QStringLiteral(".pvrestore-") + QUuid::createUuid().toString(QUuid::Id128);
    // mkdir fails on an existing folder, so the staging folder starts empty, and it shows early
    // whether the target can be written to.
    if (!QDir().mkdir(job->m_staging))
        throw pv::Exception(QStringLiteral("Unable to write to the folder \"%1\".").arg(job->m_target));
    job->bindZip();
    QString staging = job->m_staging;
    job->m_zip->ExtractWithProgressAsync(job->m_source, staging);
    return job;
}

void BackupRestoreJob::abort()
{
    {
        std::lock_guard guard(m_lock);
        // Set before the zip object is told to stop, so that the completion this causes already
        // sees the flag. The lock is released first, because onComplete takes the same mutex.
        m_aborted = true;
    }
    if (m_zip)
        m_zip->Abort();
}

void BackupRestoreJob::onComplete(bool done, const QString& error)
{
    bool aborted;
    {
        std::lock_guard guard(m_lock);
        aborted = m_aborted;
    }
    if (m_restore) {
        // An abort outranks success: a run that finished just as it was aborted counts as not
        // done, and its error text is dropped.
        finishRestore(done && !aborted, aborted ? QString() : error);
        return;
    }
    if (!done || aborted) {
        // An unfinished archive is never left behind.
        if (QFileInfo::exists(m_target))
            QFile::remove(m_target);
    }
    if (m_events.finished)
        m_events.finished(done && !aborted, aborted, error);
}

void BackupRestoreJob::finishRestore(bool done, const QString& error)
{
    bool aborted;
    {
        std::lock_guard guard(m_lock);
        aborted = m_aborted;
    }
    QString message = error;
    QString restored;
    if (done) {
        // A backup holds one database file; anything else is not ours to restore.
        QStringList databases;
        QDirIterator it(m_staging, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The upper-case comparison also accepts "notes.pvqj". Links are skipped because their
            // target is not a file unpacked from the archive.
            if (QFileInfo(file).fileName().toUpper().endsWith(kDatabaseExtension) && !QFileInfo(file).isSymLink())
                databases << file;
        }
        if (databases.isEmpty()) {
            message = QStringLiteral("The backup file holds no jotara.");
        } else if (databases.size() > 1) {
            message = QStringLiteral("The backup file holds more than one jotara.");
        } else {
            // The check runs while the file is still in staging, so a file that fails never
            // reaches the restore folder.
            const RestoreCheck check = checkRestoredDatabase(databases.first());
            if (!check.ok) {
                message = check.message;
            } else {
                // QFile::rename never replaces an existing file; a name taken meanwhile gets the next number.
                for (int attempt = 0; attempt < 100 && restored.isEmpty(); ++attempt) {
                    const QString target = uniqueFileInFolder(m_target, QFileInfo(databases.first()).fileName());
                    if (QFile::rename(databases.first(), target))
                        restored = target;
                }
                if (restored.isEmpty())
                    message = QStringLiteral("Unable to write to the folder \"%1\".").arg(m_target);
            }
        }
    }
    // Runs on success and failure alike, after the rename has moved the good file out and before
    // the listener is told.
    QDir(m_staging).removeRecursively();
    if (m_events.finished)
        m_events.finished(!restored.isEmpty(), aborted, restored.isEmpty() ? message : restored);
}

} // namespace pv
