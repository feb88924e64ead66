/*
 * Brings a database file to the wanted schema version by running script rows version by version,
 * either into a new file or into an existing one that is already open. An upgrade works in place
 * and commits as it goes, storing a resume point so that an interrupted run continues after its
 * last committed row. A creation builds a hidden work file beside the target, guarded by a lock
 * file, and gives it the real name only once it is complete. A file being overwritten is set aside
 * first and put back if the creation fails. The cleanup functions share these file names and
 * locks, and use them to tell a running creation from what a killed one left.
 */
#include "core/db/PvQjSchemaEngine.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using pv::fb::EDatabaseError;

namespace {

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("PvJotara") : name;
}

// Drops surrounding white space and one final semicolon, so "DELETE FROM T; " becomes "DELETE FROM
// T".
QString executableText(const QString& sql)
{
    QString text = sql.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}

// Where an interrupted upgrade stopped: the version and how many of its rows are committed.
struct ResumePoint {
    int version = 0;
    int rows = 0;
};

// A missing entry, or text that is not two parts around a colon, gives 0:0, which makes an upgrade
// start at the first row of its first step.
ResumePoint readResumePoint(const TdmQessikDB& db)
{
    ResumePoint p;
    if (!db.HasInfoText(TPvQjSchemaEngine::kResumeCode))
        return p;
    const QStringList parts = db.GetInfoText(TPvQjSchemaEngine::kResumeCode).split(QLatin1Char(':'));
    if (parts.size() == 2) {
        p.version = parts[0].toInt();
        p.rows = parts[1].toInt();
    }
    return p;
}

// Does not commit: the caller's next commit saves the resume point together with the rows it
// counts, so the two can't disagree after a crash.
void writeResumePoint(TdmQessikDB& db, int version, int rows)
{
    db.WriteInfoText(!db.HasInfoText(TPvQjSchemaEngine::kResumeCode), TPvQjSchemaEngine::kResumeCode, false,
                     QStringLiteral("%1:%2").arg(version).arg(rows));
}

// The version a finished step leaves in the file: plain below 4300, enciphered from then on.
void storeStepVersion(TdmQessikDB& db, int oldVersion, int version)
{
    if (version < 4300)
        db.WriteInfoInteger(!db.HasInfoInteger(QStringLiteral("VERSION")), QStringLiteral("VERSION"), false, version);
    else
        db.StoreVersion(oldVersion, version);
}

// Moves the finished file to its name; an existing file there is never replaced.
void publishFile(const QString& from, const QString& to)
{
    // A hard link is used because link() fails when the target name exists, while rename() would
    // silently replace it. Both names must be on one file system, which holds because the work
    // file lies in the target's folder.
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::link(a.constData(), b.constData()) != 0) {
        // errno is copied at once, since building the message may change it.
        const int err = errno;
        throw EDatabaseError(err == EEXIST ? QStringLiteral("The file \"%1\" already exists.").arg(to)
                                           : QStringLiteral("Cannot create \"%1\": %2").arg(to, QString::fromLocal8Bit(strerror(err))),
                             pv::fb::kIoError);
    }
    ::unlink(a.constData());
}

// A creation's work file and lock file: ".<name>.<guid>.tmp" and ".<name>.<guid>.lock" beside the target.
const QRegularExpression& creationFilePattern()
{
    // Capture 1 is the base name that a work file and its lock file share, capture 2 tells which
    // of the two it is. The 32 hex digits are the GUID in Id128 form, without braces or hyphens.
    static const QRegularExpression pattern(QStringLiteral("^(\\..+\\.PVQJ\\.[0-9a-f]{32})\\.(tmp|lock)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Compares device and inode, so it is false when the path was deleted, or deleted and created
// again, after fd was opened. A lock on such an orphaned file would protect nothing.
bool sameFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

// Held for the whole creation: while the lock file is locked, its work file belongs to a live process.
// The lock file exists before the work file and goes after it, so a work file without one is left over.
class CreationLock {
public:
    // Makes up to eight attempts, each with a fresh GUID. When the constructor throws, no lock is
    // held and the destructor does not run.
    CreationLock(const QString& folder, const QString& fileName)
    {
        for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
            const QString base = folder + QStringLiteral("/.") + fileName + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
            const QByteArray lock = QFile::encodeName(base + QStringLiteral(".lock"));
            // O_EXCL guarantees that this call created the file, and O_CLOEXEC keeps a started
            // child program from inheriting the descriptor and holding the lock after this process
            // is done.
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                const int err = errno;
                if (err == EEXIST)
                    continue;
                throw EDatabaseError(QStringLiteral("Cannot create \"%1\": %2").arg(QFile::decodeName(lock), QString::fromLocal8Bit(strerror(err))),
                                     pv::fb::kIoError);
            }
            // A cleaner may have taken the new file for a leftover between open and lock: start again then.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, lock)) {
                ::close(fd);
                continue;
            }
            // The members are set only after the lock is proven, and a valid m_fd is also what
            // ends the loop.
            m_fd = fd;
            m_lockPath = lock;
            m_workPath = base + QStringLiteral(".tmp");
        }
        if (m_fd < 0)
            throw EDatabaseError(QStringLiteral("Cannot lock a new file in \"%1\"").arg(folder), pv::fb::kIoError);
    }
    // The name is removed while the lock is still held. Anyone who opened the file earlier and
    // gets the lock after the close finds through sameFile that the path is gone.
    ~CreationLock()
    {
        ::unlink(m_lockPath.constData());
        ::close(m_fd);
    }
    // A copy would unlink the same path and close the same descriptor a second time.
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;
    const QString& workPath() const { return m_workPath; }

private:
    int m_fd = -1;
    QByteArray m_lockPath;
    QString m_workPath;
};

// True while a live process holds a creation's lock file for that file name.
bool creationRunning(const QString& folder, const QString& fileName)
{
    // The length test rejects longer names with the same start. For "a.PVQJ" the prefix ".a.PVQJ."
    // has 8 characters, so the base must have exactly 40; the base of a file named "a.PVQJ.b.PVQJ"
    // is longer and is skipped.
    const QString prefix = QStringLiteral(".") + fileName + QStringLiteral(".");
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = creationFilePattern().match(name);
        if (!match.hasMatch() || match.captured(2) != QLatin1String("lock") || !name.startsWith(prefix)
            || match.captured(1).size() != prefix.size() + 32)
            continue;
        const QByteArray lock = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only EWOULDBLOCK means that somebody else holds the lock. When the lock is obtained
        // instead, closing the descriptor releases it again.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

// Settles a file that was set aside: it is deleted if the real name exists again, otherwise it
// gets its name back. While a creation for that name is running nothing is touched, because that
// run still needs the file to undo a failure.
void recoverReplaced(const QString& folder, const QString& fileName)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    const QString aside = TPvQjSchemaEngine::ReplacedFilePath(path);
    if (!QFileInfo::exists(aside) || creationRunning(folder, fileName))
        return;
    // The new file takes its name only when it is complete: then the overwrite is done.
    if (QFileInfo::exists(path))
        QFile::remove(aside);
    else
        QFile::rename(aside, path);
}

const QRegularExpression& replacedFilePattern()
{
    // The counterpart of ReplacedFilePath: ".Notes.PVQJ.replaced" yields "Notes.PVQJ" in capture
    // 1.
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+\\.PVQJ)\\.replaced$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

// Stays in the same folder, so setting aside and restoring are plain renames: "/data/Notes.PVQJ"
// becomes "/data/.Notes.PVQJ.replaced".
QString TPvQjSchemaEngine::ReplacedFilePath(const QString& databasePath)
{
    const QFileInfo file(databasePath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".replaced");
}

void TPvQjSchemaEngine::RecoverReplacedFile(const QString& databasePath)
{
    // Only a killed overwrite leaves this file; whatever else that run left goes with it.
    if (QFileInfo::exists(ReplacedFilePath(databasePath)))
        RemoveStaleCreations(QFileInfo(databasePath).absolutePath());
}

// Covers the whole folder, not one database. Abandoned work and lock files go first, then files
// set aside are settled. Creations that hold their lock are left alone.
void TPvQjSchemaEngine::RemoveStaleCreations(const QString& folder)
{
    // A set, so that a work file and its lock file are handled once as a pair, and either one
    // alone is still found.
    QSet<QString> bases;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = creationFilePattern().match(name);
        if (match.hasMatch())
            bases.insert(match.captured(1));
    }
    for (const QString& base : std::as_const(bases)) {
        const QByteArray work = QFile::encodeName(folder + QLatin1Char('/') + base + QStringLiteral(".tmp"));
        const QByteArray lock = QFile::encodeName(folder + QLatin1Char('/') + base + QStringLiteral(".lock"));
        // Decided now, not from the listing: a creation may have started or ended since.
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        // Only a lock file that does not exist proves the work file abandoned. After another
        // error, such as a denied open, the owner's state is unknown and both files stay.
        if (fd < 0) {
            if (errno == ENOENT)
                ::unlink(work.constData());
            continue;
        }
        // The lock is held during both deletions, with the work file first: a kill in between
        // leaves just the lock file, which the next cleanup finds by its own name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lock)) {
            ::unlink(work.constData());
            ::unlink(lock.constData());
        }
        ::close(fd);
    }
    // This pass reuses the earlier listing; recoverReplaced checks again that the file still
    // exists.
    for (const QString& name : names) {
        const QRegularExpressionMatch match = replacedFilePattern().match(name);
        if (match.hasMatch())
            recoverReplaced(folder, match.captured(1));
    }
}

// A currentVersion of 0 means that the file is to be created; for an upgrade db must already be
// connected. Database errors and standard exceptions raised during the run are reported in the
// result instead of being thrown.
TPvQjSchemaRunResult TPvQjSchemaEngine::RunSchemaScript(TdmQessikDB& db, const QString& databasePath, int currentVersion,
                                                        const TPvQjSchemaRunOptions& options)
{
    TPvQjSchemaRunResult result;
    if (currentVersion == pv::kDatabaseVersion) {
        result.Success = true;
        return result;
    }
    // A file newer than this program knows is refused before anything is changed.
    if (currentVersion > pv::kDatabaseVersion) {
        result.Message = QStringLiteral("The version number of %1 is older than the version number of the selected jotara, hence for "
                                        "data security reason, it could not be opened for access. Please use the latest version of %1 "
                                        "in order to access the selected jotara.")
                             .arg(applicationName());
        return result;
    }
    const bool creating = currentVersion == 0;
    // The caller may stop at an earlier version but can't go beyond the one this program supports.
    const int finalVersion = std::min(options.LastVersion, pv::kDatabaseVersion);

    // The rows still to run, grouped by version.
    QList<QPair<int, QList<QString>>> steps;
    // Grouping compares only with the last step, so it relies on the rows of a version being
    // adjacent in the script. Rows of versions 1, 1, 2, 3 with currentVersion 1 and finalVersion 2
    // give one step, version 2, with one row.
    for (const auto& row : pv::schemaScript()) {
        if (row.Version <= currentVersion || row.Version > finalVersion)
            continue;
        if (steps.isEmpty() || steps.last().first != row.Version)
            steps.push_back({row.Version, {}});
        steps.last().second.push_back(row.SQL);
    }
    int total = 0;
    for (const auto& s : steps)
        total += s.second.size();
    int position = 0;
    const QString label = creating ? QStringLiteral("Creating jotara...") : QStringLiteral("Upgrading jotara...");
    auto progress = [&](const QString& text) {
        // Creating the empty file counts as one extra unit: 10 rows run from 0 to 11 in a creation
        // and from 0 to 10 in an upgrade.
        if (options.Progress)
            options.Progress(position, total + (creating ? 1 : 0), text);
    };
    progress(label);

    QString workPath = databasePath;
    // Declared outside the try block so that the handlers can name the statement that was running.
    QString statement;
    std::unique_ptr<CreationLock> creationLock;
    const QString password = options.Password.isEmpty() ? QString(kNoPasswordMarker) : options.Password;
    QString aside; // the overwritten file while the new one is built
    try {
        if (creating) {
            const QFileInfo target(databasePath);
            // Runs before this creation takes its own lock, so leftovers of a killed overwrite are
            // settled before the test for an existing target.
            RemoveStaleCreations(target.absolutePath());
            creationLock = std::make_unique<CreationLock>(target.absolutePath(), target.fileName());
            if (QFileInfo::exists(databasePath)) {
                if (!options.ReplaceExisting)
                    throw EDatabaseError(QStringLiteral("The file \"%1\" already exists.").arg(databasePath), pv::fb::kIoError);
                // Renamed while the lock is held, so a cleaner never takes it for what a killed run left.
                const QString replaced = ReplacedFilePath(databasePath);
                // A file still set aside at this point may be the only copy of earlier data, so it
                // is not overwritten; the run ends with ReplaceFailed instead.
                if (QFileInfo::exists(replaced) || !QFile::rename(databasePath, replaced)) {
                    result.ReplaceFailed = true;
                    throw EDatabaseError(QStringLiteral("Cannot move \"%1\" aside.").arg(databasePath), pv::fb::kIoError);
                }
                // Set only after the rename succeeded; from here on the failure path has to put
                // the old file back.
                aside = replaced;
            }
            // Until now workPath was the target itself, and the failure path relies on that
            // difference to know whether there is a work file to delete.
            workPath = creationLock->workPath();
            db.SetCreating(1);
            db.CloseDatabase();
            pv::fb::Error error;
            if (!pv::fb::createDatabase(workPath, &error))
                throw EDatabaseError(error.message, error.code);
            db.ConnectRaw(workPath);
            db.DatabasePath = workPath;
            db.DatabaseFolder = target.absolutePath();
            ++position;
            progress(label);
        }
        const ResumePoint resume = creating ? ResumePoint{} : readResumePoint(db);
        db.StartTransaction();
        for (const auto& [version, rows] : steps) {
            // The stored count is also the index of the next row: "7:3" skips rows 0 to 2 of
            // version 7 and starts at index 3. Other versions start at 0, and the limit covers a
            // stored count larger than the step.
            const int first = resume.version == version ? std::min<int>(resume.rows, rows.size()) : 0;
            position += first;
            for (int i = first; i < rows.size(); ++i) {
                statement = rows[i];
                if (options.BeforeStatement)
                    options.BeforeStatement(version, statement);
                // A commit row is not sent to the database as SQL; it ends the transaction and
                // opens the next one.
                if (pv::isCommitRow(statement)) {
                    // A failure later in this version resumes after this row.
                    if (!creating)
                        writeResumePoint(db, version, i + 1);
                    // The resume point was written just before, so it becomes permanent in the
                    // same transaction as the rows. A creation needs none, because its work file
                    // is thrown away on failure.
                    db.Commit();
                    db.StartTransaction();
                } else {
                    db.Execute(executableText(statement));
                }
                ++position;
                progress(label);
            }
            // The version is complete: its data step and the stored version commit together.
            statement.clear();
            // Done once, after the rows of version 1 and before its data step, so the version
            // steps run with the password data and, if there is a DBTask, a sign-in token in
            // place.
            if (creating && version == 1) {
                db.InitializePasswordInfo(password);
                db.LoadDatabaseInfo();
                TdmOptions::SetDefaultEditor(db, 0);
                if (db.DBTask()) {
                    TPvQjDBAuthenticateToken token;
                    const int signIn = db.DBTask()->SignIn(workPath, password, token, 0);
                    if (signIn != 0)
                        throw EDatabaseError(QStringLiteral("Error try to login database, error code is %1").arg(signIn));
                    db.DBAuthenticateToken = token;
                }
            }
            db.RunVersionStep(version);
            if (!creating) {
                // Storing the version and deleting the resume point belong to one transaction. If
                // a later version fails, the file stays at this finished version with no outdated
                // row count.
                storeStepVersion(db, currentVersion, version);
                if (db.HasInfoText(kResumeCode))
                    db.DeleteInfoText(kResumeCode);
            }
            db.Commit();
            db.StartTransaction();
        }
        position = total + (creating ? 1 : 0);
        progress(creating ? QStringLiteral("Jotara creation complete.") : QStringLiteral("Jotara upgrade complete."));
        // A creation skips the per-step store above, so this is where the run writes its version.
        // It chooses plain or enciphered form by the same limit of 4300.
        if (finalVersion < 4300)
            storeStepVersion(db, currentVersion, finalVersion);
        else
            db.StoreVersion(currentVersion, finalVersion);
        db.Commit();
        db.LoadDatabaseInfo();
        db.Commit();
        if (creating) {
            // The connection is closed before the file's forced-writes setting is changed and
            // before the file gets its final name.
            db.CloseDatabase();
            pv::fb::Error error;
            if (!pv::fb::setForcedWrites(workPath, true, &error))
                throw EDatabaseError(error.message, error.code);
            // The last chance to stop: a standard exception thrown here still leads to the work
            // file being deleted and the old file being restored.
            if (options.BeforePublish)
                options.BeforePublish();
            publishFile(workPath, databasePath);
            // Once published, the new file must survive. With workPath and then aside emptied, a
            // failed sign-in below is reported but neither deletes the database nor renames
            // anything over it.
            workPath.clear();
            if (!aside.isEmpty())
                QFile::remove(aside);
            aside.clear();
            // Released only after the old file is removed, so that no cleaner in another process
            // acts on it meanwhile.
            creationLock.reset();
            db.SetCreating(0);
            const std::uint8_t signIn = db.SignIn(databasePath, password, false);
            if (signIn != 0)
                throw EDatabaseError(QStringLiteral("Error try to login database, error code is %1").arg(signIn));
        }
        result.Success = true;
    } catch (const EDatabaseError& e) {
        result.Code = e.code();
        if (e.code() == pv::fb::kIoError)
            result.Message = QStringLiteral("%1 is unable to create jotara at this location \"%2\"").arg(applicationName(), databasePath);
        else if (!statement.isEmpty())
            result.Message = QStringLiteral("Error executing SQL: %1").arg(statement);
        else
            result.Message = e.message();
        // The database's own text is appended on a new line unless it already is the message.
        if (!e.message().isEmpty() && result.Message != e.message())
            result.Message += QStringLiteral("\n") + e.message();
        result.Statement = statement;
    } catch (const std::exception& e) {
        // Errors of other kinds carry no database code, so Code keeps its initial value.
        result.Message = QString::fromUtf8(e.what());
        result.Statement = statement;
    }
    if (!result.Success) {
        // Undoes only what followed the last commit. In an upgrade the earlier commits and their
        // resume point remain for the next run.
        db.Rollback();
        if (creating) {
            db.CloseDatabase();
            db.SetCreating(0);
            // When the failure came before the work file was chosen, workPath still names the
            // target, which must not be deleted.
            if (!workPath.isEmpty() && workPath != databasePath)
                QFile::remove(workPath);
            if (!aside.isEmpty())
                QFile::rename(aside, databasePath);
        }
    }
    // On failure the lock is held until the work file is deleted and the old file is back, so
    // cleaners keep away during the undo. After a success it is already empty.
    creationLock.reset();
    return result;
}
