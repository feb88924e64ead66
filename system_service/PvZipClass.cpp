/*
 * Packs and unpacks archives with TPvZipEngine, either on the caller's thread or on one worker
 * thread per object. The asynchronous methods go through startAsync, which stops the previous job
 * before it starts a TPvZipThread; the worker sends progress and one final report back through the
 * relay methods. The synchronous methods go through runSync and answer with a bool instead of a
 * completion event. m_lock guards the handlers, the current operation and the thread pointer, and
 * is released before a handler runs.
 */
#include "system_service/PvZipClass.h"
#include "system_service/PvZipEngine.h"

#include "foundation/PvLibInterfacedClasses.h"

#include <QFileInfo>
#include <QUuid>

namespace {

QString guidDigits()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

bool isZipOperation(int operation)
{
    // Every other code counts as an extraction, here and in the default branch of runStep.
    return operation == kZipOpFile || operation == kZipOpFiles || operation == kZipOpFolder;
}

// Runs one operation with an engine; throws what the engine throws.
QStringList runStep(TPvZipEngine& engine, int operation, const QStringList& sources, const QString& target)
{
    // For packing, target is the archive; for extraction it is the destination folder and the
    // first source is the archive. value(0) gives empty text for an empty list where an index
    // would be invalid.
    switch (operation) {
    case kZipOpFile:
    case kZipOpFiles:
        engine.zipFiles(target, sources);
        return {};
    case kZipOpFolder:
        engine.zipFolder(target, sources.value(0));
        return {};
    default:
        return engine.extractAll(sources.value(0), target);
    }
}

} // namespace

// The worker of one asynchronous operation.
class TPvZipThread : public TPvInterfacedThread {
public:
    // Sources and target are held by value because the call that starts the job returns while the
    // worker still needs them.
    TPvZipThread(TPvZipClass* owner, int operation, QStringList sources, QString target)
        : TPvInterfacedThread(true), m_owner(owner), m_operation(operation), m_sources(std::move(sources)),
          m_target(std::move(target))
    {
    }

    void SignalTerminate() override { m_cancel.store(true); }

    void abort()
    {
        // Called from another thread. The cancel flag reaches the engine, and the status is set at
        // once, so the job is reported as aborted even if the engine ends with a different error
        // or none.
        Terminate();
        SignalTerminate();
        std::lock_guard lk(m_statusLock);
        m_status.Success = false;
        m_status.ErrorCode = 4;
        m_status.ErrorClass = kEPvAbortException;
        m_status.ErrorMessage = QStringLiteral("Operation aborted");
    }

protected:
    void Execute() override
    {
        SetThreadName(QStringLiteral("ZipThread"));
        TPvZipCompleteInfoRec info;
        info.Operation = std::uint8_t(m_operation);
        info.Target = m_target;
        bool failed = false;
        // Every file the engine started, also when the extraction fails part way.
        QStringList started;
        try {
            TPvZipEngine engine(m_operation);
            // The engine gets a pointer to the atomic member, so SignalTerminate can reach a
            // running operation from outside.
            engine.setCancelFlag(&m_cancel);
            engine.setProgress([this](const TPvZipProgressInfoRec& p) { m_owner->relayProgress(p); });
            if (!isZipOperation(m_operation))
                engine.setFileStart([&started](const QString& name) { started << name; });
            // A job aborted before it got going skips the work but still sends its final report.
            if (!Terminated())
                runStep(engine, m_operation, m_sources, m_target);
        } catch (const pv::EZipAbort&) {
            // Caught ahead of pv::Exception so that a cancel is reported with the abort code and
            // not as an ordinary failure with code 0.
            failed = true;
            abortStatus();
        } catch (const pv::Exception& e) {
            failed = true;
            failStatus(e.className(), e.message());
        } catch (const std::exception& e) {
            failed = true;
            failStatus(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
        }
        info.ExtractedFiles = started;
        {
            std::lock_guard lk(m_statusLock);
            info.Status = m_status;
        }
        // Covers a thread that was terminated without abort(), where no status was recorded.
        if (Terminated() && info.Status.Success)
            info.Status = abortedStatus();
        // A failed or cancelled job never reports done.
        const bool ok = !failed && info.Status.Success;
        // Packing also needs the archive to exist on disk; an extraction has no single file to
        // look for.
        info.Done = ok && (!isZipOperation(m_operation) || QFileInfo::exists(m_target));
        // An exception from the completion handler ends here and does not leave the thread body.
        try {
            m_owner->relayComplete(info);
        } catch (...) {
        }
    }

private:
    static TPvLkExecutionStatusRec abortedStatus()
    {
        TPvLkExecutionStatusRec s;
        s.Success = false;
        s.ErrorCode = 4;
        s.ErrorClass = kEPvAbortException;
        s.ErrorMessage = QStringLiteral("Operation aborted");
        return s;
    }
    void abortStatus()
    {
        std::lock_guard lk(m_statusLock);
        m_status = abortedStatus();
    }
    void failStatus(const QString& cls, const QString& message)
    {
        std::lock_guard lk(m_statusLock);
        // abort() may have written its status just before the engine threw; code 4 marks that
        // case.
        if (!m_status.Success && m_status.ErrorCode == 4)
            return; // an abort stays an abort
        m_status.Success = false;
        m_status.ErrorCode = 0;
        m_status.ErrorClass = cls;
        m_status.ErrorMessage = message;
    }

    // Not owned. The owner must outlive the worker, which is why its destructor calls stopThread.
    TPvZipClass* m_owner;
    const int m_operation;
    const QStringList m_sources;
    const QString m_target;
    std::atomic<bool> m_cancel{false};
    // Guards m_status, which both the worker and the thread calling abort() write.
    std::mutex m_statusLock;
    TPvLkExecutionStatusRec m_status;
};

TPvZipClass::TPvZipClass() = default;

TPvZipClass::~TPvZipClass()
{
    stopThread();
}

QString TPvZipClass::defaultZipNameForFile(const QString& sourceFile)
{
    // Puts the archive next to the source: /data/a.txt gives /data/, 32 hex digits and .zip.
    return QFileInfo(sourceFile).absolutePath() + QLatin1Char('/') + guidDigits() + QStringLiteral(".zip");
}

QString TPvZipClass::defaultZipNameForFolder(const QString& sourceFolder)
{
    // No separator is added, so /data/pics gives an archive beside the folder whose name starts
    // with pics.
    return sourceFolder + guidDigits() + QStringLiteral(".zip");
}

void TPvZipClass::SetOnProgress(const TPvZipProgressEvent& handler)
{
    std::lock_guard lk(m_lock);
    m_onProgress = handler;
}

void TPvZipClass::SetOnComplete(const TPvZipCompleteEvent& handler)
{
    std::lock_guard lk(m_lock);
    m_onComplete = handler;
}

void TPvZipClass::relayProgress(const TPvZipProgressInfoRec& info)
{
    // The handler is copied under the lock and called outside it, so it may itself use methods
    // that take m_lock. In an asynchronous job it runs on the worker thread.
    TPvZipProgressEvent handler;
    {
        std::lock_guard lk(m_lock);
        handler = m_onProgress;
    }
    if (handler)
        handler(info);
}

void TPvZipClass::relayComplete(const TPvZipCompleteInfoRec& info)
{
    TPvZipCompleteEvent handler;
    {
        std::lock_guard lk(m_lock);
        handler = m_onComplete;
    }
    if (handler)
        handler(info);
}

void TPvZipClass::stopThread()
{
    TPvZipThread* thread = nullptr;
    {
        std::lock_guard lk(m_lock);
        // Taking the pointer out under the lock means only one caller gets to stop and release the
        // thread. The wait has to happen without the lock: the worker takes m_lock in the relay
        // methods, and holding it here would leave both waiting for each other.
        thread = std::exchange(m_thread, nullptr);
    }
    if (!thread)
        return;
    try {
        thread->abort();
        thread->TerminateAndWait();
    } catch (...) {
    }
    // Gives back the reference that startAsync took with addRef.
    thread->release();
}

void TPvZipClass::startAsync(int operation, const QStringList& sources, const QString& target)
{
    try {
        // Only one job runs at a time: a new one aborts the old one and waits for it. The old
        // job's completion handler can therefore still be called during this step.
        stopThread();
        auto* thread = new TPvZipThread(this, operation, sources, target);
        thread->addRef();
        {
            // The pointer is stored before Start, so Abort can reach the job from its first
            // moment.
            std::lock_guard lk(m_lock);
            m_operation = operation;
            m_thread = thread;
        }
        thread->Start();
    } catch (const std::exception& e) {
        // A job that cannot start is a failed job.
        TPvZipCompleteInfoRec info;
        // The failure goes to the same completion handler as a normal result, but on the caller's
        // thread.
        info.Operation = std::uint8_t(operation);
        info.Target = target;
        info.Status.Success = false;
        info.Status.ErrorClass = QStringLiteral("Exception");
        info.Status.ErrorMessage = QString::fromLocal8Bit(e.what());
        try {
            relayComplete(info);
        } catch (...) {
        }
    }
}

void TPvZipClass::ZipFileAsync(const QString& sourceFile, QString& zipFileName)
{
    // The chosen name is written back through the reference, so the caller learns at once where
    // the archive will be.
    if (zipFileName.isEmpty())
        zipFileName = defaultZipNameForFile(sourceFile);
    startAsync(kZipOpFile, {sourceFile}, zipFileName);
}

void TPvZipClass::ZipFilesAsync(const QStringList& sourceFiles, QString& zipFileName)
{
    // The first file decides the folder of the archive, wherever the others are.
    if (zipFileName.isEmpty())
        zipFileName = defaultZipNameForFile(sourceFiles.value(0));
    startAsync(kZipOpFiles, sourceFiles, zipFileName);
}

void TPvZipClass::ZipFolderAsync(const QString& sourceFolder, QString& zipFileName)
{
    if (zipFileName.isEmpty())
        zipFileName = defaultZipNameForFolder(sourceFolder);
    startAsync(kZipOpFolder, {sourceFolder}, zipFileName);
}

void TPvZipClass::ExtractAsync(const QString& zipFileName, QString& destFolder)
{
    if (destFolder.isEmpty())
        destFolder = QFileInfo(zipFileName).absolutePath();
    startAsync(kZipOpExtract, {zipFileName}, destFolder);
}

void TPvZipClass::ExtractWithProgressAsync(const QString& zipFileName, QString& destFolder)
{
    if (destFolder.isEmpty())
        destFolder = QFileInfo(zipFileName).absolutePath();
    startAsync(kZipOpExtractWithProgress, {zipFileName}, destFolder);
}

void TPvZipClass::Abort()
{
    // The lock is held during abort() so that stopThread cannot release the thread meanwhile. This
    // cannot deadlock with the status lock, since the worker gives that one up before it relays.
    // Abort does not wait; the thread object stays until the next job or the destructor.
    std::lock_guard lk(m_lock);
    if (!m_thread)
        return;
    try {
        m_thread->abort();
    } catch (...) {
    }
}

bool TPvZipClass::runSync(int operation, const QStringList& sources, const QString& target)
{
    {
        std::lock_guard lk(m_lock);
        m_operation = operation;
    }
    try {
        // The engine gets no cancel flag here, and Abort looks only at m_thread, so a synchronous
        // run cannot be cancelled that way. Any exception, including one from the progress
        // handler, becomes false.
        TPvZipEngine engine(operation);
        engine.setProgress([this](const TPvZipProgressInfoRec& p) { relayProgress(p); });
        runStep(engine, operation, sources, target);
        return !isZipOperation(operation) || QFileInfo::exists(target);
    } catch (...) {
        return false;
    }
}

bool TPvZipClass::ZipFile(const QString& sourceFile, QString& zipFileName)
{
    if (zipFileName.isEmpty())
        zipFileName = defaultZipNameForFile(sourceFile);
    return runSync(kZipOpFile, {sourceFile}, zipFileName);
}

bool TPvZipClass::ZipFiles(const QStringList& sourceFiles, QString& zipFileName)
{
    if (zipFileName.isEmpty())
        zipFileName = defaultZipNameForFile(sourceFiles.value(0));
    return runSync(kZipOpFiles, sourceFiles, zipFileName);
}

bool TPvZipClass::ZipFolder(const QString& sourceFolder, QString& zipFileName)
{
    if (zipFileName.isEmpty())
        zipFileName = defaultZipNameForFolder(sourceFolder);
    return runSync(kZipOpFolder, {sourceFolder}, zipFileName);
}

bool TPvZipClass::Extract(const QString& zipFileName, QString& destFolder)
{
    // Without a destination, the archive is unpacked into the folder it lies in.
    if (destFolder.isEmpty())
        destFolder = QFileInfo(zipFileName).absolutePath();
    return runSync(kZipOpExtract, {zipFileName}, destFolder);
}

bool TPvZipClass::ExtractWithProgress(const QString& zipFileName, QString& destFolder)
{
    if (destFolder.isEmpty())
        destFolder = QFileInfo(zipFileName).absolutePath();
    return runSync(kZipOpExtractWithProgress, {zipFileName}, destFolder);
}

bool TPvZipClass::ListZipContents(const QString& zipFileName, QStringList& names)
{
    try {
        TPvZipEngine engine;
        // The list is read completely before names is touched, so a failure leaves the caller's
        // list as it was.
        const QStringList found = engine.list(zipFileName);
        names.clear();
        names << found;
        return true;
    } catch (...) {
        return false;
    }
}
