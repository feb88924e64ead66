#pragma once
// Runs the part of the schema script a database file still lacks, version step by version step.
#include <QString>
#include <climits>
#include <cstdint>
#include <functional>

class TdmQessikDB;

struct TPvQjSchemaRunOptions {
    // Progress: position, maximum and the label to show.
    std::function<void(int position, int maximum, const QString& label)> Progress;
    // Runs the script only up to this version (older files are made this way).
    int LastVersion = INT_MAX;
    // Called before each statement; throwing stops the run there (failure tests).
    std::function<void(int version, const QString& sql)> BeforeStatement;
    // Creation only: runs when the new file is complete, just before it takes its name (the caller stores
    // what must outlive a crash right after). Throwing fails the creation.
    std::function<void()> BeforePublish;
    // Creation only: the password of the new file (empty: the no-password marker), in place before the
    // file takes its name.
    QString Password;
    // Creation only: an existing file at the path is moved aside (see ReplacedFilePath) while the new one
    // is built, put back when the creation fails and removed once the new one has its name.
    bool ReplaceExisting = false;
};

struct TPvQjSchemaRunResult {
    bool Success = false;
    std::int64_t Code = 0;   // Firebird error code when the failure had one
    QString Message;         // the message to show
    QString Statement;       // the statement that failed, if any
    bool ReplaceFailed = false; // the existing file could not be moved aside; nothing was changed
};

class TPvQjSchemaEngine {
public:
    // CurrentVersion 0 creates a new database at DatabasePath (never over an existing file).
    static TPvQjSchemaRunResult RunSchemaScript(TdmQessikDB& db, const QString& databasePath, int currentVersion,
                                                const TPvQjSchemaRunOptions& options = {});
    // Removes what creations in the folder left behind when they were killed: hidden work files and their
    // lock files whose lock no live process holds. Work files of running creations stay.
    // Old files that overwrites killed on the way left aside are mended too (see RecoverReplacedFile).
    static void RemoveStaleCreations(const QString& folder);
    // Where an overwrite keeps the old file: ".<name>.replaced" beside it.
    static QString ReplacedFilePath(const QString& databasePath);
    // After an overwrite that was killed: the old file comes back when the new one never took its name,
    // and goes when it did. Nothing happens while a creation of that name runs.
    static void RecoverReplacedFile(const QString& databasePath);
    // The stored resume point of an upgrade that stopped inside a version: "version:rows".
    static inline const QString kResumeCode = QStringLiteral("SCRIPT_STEP");
};
