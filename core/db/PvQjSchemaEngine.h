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
};

struct TPvQjSchemaRunResult {
    bool Success = false;
    std::int64_t Code = 0;   // Firebird error code when the failure had one
    QString Message;         // the message to show
    QString Statement;       // the statement that failed, if any
};

class TPvQjSchemaEngine {
public:
    // CurrentVersion 0 creates a new database at DatabasePath (never over an existing file).
    static TPvQjSchemaRunResult RunSchemaScript(TdmQessikDB& db, const QString& databasePath, int currentVersion,
                                                const TPvQjSchemaRunOptions& options = {});
    // Removes what creations in the folder left behind when they were killed: hidden work files and their
    // lock files whose lock no live process holds. Work files of running creations stay.
    static void RemoveStaleCreations(const QString& folder);
    // The stored resume point of an upgrade that stopped inside a version: "version:rows".
    static inline const QString kResumeCode = QStringLiteral("SCRIPT_STEP");
};
