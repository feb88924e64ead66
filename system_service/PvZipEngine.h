#pragma once
// The archive work behind the zip object: writing, listing and safe extraction with libzip.
// Errors raise pv::Exception (pv::EZipAbort when cancelled); callers keep them inside the library.
#include "system_service/PvSystemServiceIntf.h"
#include "platform/Exception.h"

#include <atomic>

namespace pv {
class EZipError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EPvZipError"); }
};
// A cancelled zip step; reported with the abort class name of the job records.
class EZipAbort : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return kEPvAbortException; }
};
} // namespace pv

class TPvZipEngine {
public:
    using ProgressFn = std::function<void(const TPvZipProgressInfoRec&)>;
    using FileStartFn = std::function<void(const QString& fileName)>;

    explicit TPvZipEngine(int operation = 0) : m_operation(operation) {}

    void setProgress(ProgressFn fn) { m_progress = std::move(fn); }
    void setFileStart(FileStartFn fn) { m_fileStart = std::move(fn); }
    // Checked between blocks; once set the running step stops with pv::EZipAbort.
    void setCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }

    // Adds files (by name or wildcard in the file-name part) stored relative to their common folder.
    void zipFiles(const QString& archive, const QStringList& patterns);
    // Adds every file and folder under root, stored relative to root.
    void zipFolder(const QString& archive, const QString& root);
    // Extracts every entry under dest, overwriting. Refuses before writing anything absolute names, ".."
    // parts, link entries and entries whose declared sizes do not fit on the disk; on any failure
    // everything this extraction wrote is removed and replaced files come back. Returns the names of
    // the written files.
    QStringList extractAll(const QString& archive, const QString& dest);
    QStringList list(const QString& archive);

    struct Entry {
        QString source; // absolute path on disk ("" for a folder entry)
        QString name;   // name inside the archive, "/" separated
    };
    void writeEntries(const QString& archive, const QList<Entry>& entries);

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    void checkCancel() const;
    void report(TPvZipProgressInfoRec& rec);

    friend struct PvZipSourceState;
    int m_operation;
    ProgressFn m_progress;
    FileStartFn m_fileStart;
    const std::atomic<bool>* m_cancel = nullptr;
};

namespace pv {
// True when an archive entry name may be written under a target folder: relative, without ".." parts.
bool isSafeArchiveName(const QString& name);
} // namespace pv
