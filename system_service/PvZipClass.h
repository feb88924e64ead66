/*
 * Declares a zip object that offers its jobs in two shapes: plain calls that return a bool, and
 * Async calls that return nothing, so their outcome has to come through the handlers. The two
 * private runners, runSync and startAsync, take the same three things: an operation number, a list
 * of sources and one target. ListZipContents exists only in the plain shape.
 */
#pragma once
// Zip archives, synchronously on the caller's thread or on one "ZipThread" per object.
#include "system_service/PvSystemServiceIntf.h"

#include <mutex>

// The forward declaration is enough for the pointer member; code that calls through it needs the
// full type.
class TPvZipThread;

class TPvZipClass : public pv::InterfacedObject<IPvZipClass> {
public:
    TPvZipClass();
    ~TPvZipClass() override;

    void SetOnProgress(const TPvZipProgressEvent& handler) override;
    void SetOnComplete(const TPvZipCompleteEvent& handler) override;
    // The archive name is a non-const reference, so callers must pass a QString variable; a
    // literal or const string does not bind.
    void ZipFileAsync(const QString& sourceFile, QString& zipFileName) override;
    void ZipFilesAsync(const QStringList& sourceFiles, QString& zipFileName) override;
    void ZipFolderAsync(const QString& sourceFolder, QString& zipFileName) override;
    void ExtractAsync(const QString& zipFileName, QString& destFolder) override;
    void ExtractWithProgressAsync(const QString& zipFileName, QString& destFolder) override;
    void Abort() override;
    bool ZipFile(const QString& sourceFile, QString& zipFileName) override;
    bool ZipFiles(const QStringList& sourceFiles, QString& zipFileName) override;
    bool ZipFolder(const QString& sourceFolder, QString& zipFileName) override;
    bool Extract(const QString& zipFileName, QString& destFolder) override;
    bool ExtractWithProgress(const QString& zipFileName, QString& destFolder) override;
    bool ListZipContents(const QString& zipFileName, QStringList& names) override;

    // Default names: the source's folder (or the folder text itself) + 32 GUID digits + ".zip".
    static QString defaultZipNameForFile(const QString& sourceFile);
    static QString defaultZipNameForFolder(const QString& sourceFolder);

    // Relays the thread calls.
    void relayProgress(const TPvZipProgressInfoRec& info);
    void relayComplete(const TPvZipCompleteInfoRec& info);

private:
    void startAsync(int operation, const QStringList& sources, const QString& target);
    bool runSync(int operation, const QStringList& sources, const QString& target);
    void stopThread();

    std::mutex m_lock;
    TPvZipProgressEvent m_onProgress;
    TPvZipCompleteEvent m_onComplete;
    int m_operation = 0;
    TPvZipThread* m_thread = nullptr; // one reference held
};
