/*
 * Declares a non-copyable helper that takes hold of the system service on construction and keeps
 * it for its lifetime. Most results come back through reference parameters. The file-name checks
 * and texts are static, so they work without an instance and without the service.
 */
#pragma once
// A wrapper over the system service for enciphering, digests, version texts and file names.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/DateTime.h"
#include "platform/Interfaces.h"

#include <QString>

class QIODevice;
#include "system_service/PvSystemServiceIntf.h"

class TPvJSystemUtils {
public:
    // Binds the system service (raises when the library is not loaded).
    TPvJSystemUtils();
    ~TPvJSystemUtils();
    TPvJSystemUtils(const TPvJSystemUtils&) = delete;
    TPvJSystemUtils& operator=(const TPvJSystemUtils&) = delete;

    // Leaves the stream position changed; a caller that reads on must seek again.
    void GetStreamSHA1(QIODevice* stream, QString& hex);
    void Decrypt(const QString& text, const QString& key, QString& plain);
    void Encrypt(const QString& text, const QString& key, QString& cipher);
    // Programs here carry no version resource: "N/A".
    void GetFileVersionInfoText(const QString& fileName, int kind, QString& text);
    void GetProductVersion(const QString& fileName, QString& text);
    // Falls back to the current time when the file has none to give.
    pv::TDateTime GetFileModifiedTime(const QString& fileName);
    static void ExtractNameWithoutExt(const QString& fileName, QString& name);
    static void GetInvalidFileNameChars(QString& text);
    static void GetInvalidFolderNameChars(QString& text);
    void GetMicroblogPostFolder(QString& folder);
    void GetMicroblogPostFileName(QString& path);
    void GetCacheFolder(QString& folder);
    // Creates the folder if needed but not the file, so the path is only a proposal until the
    // caller writes to it.
    void GetUniqueFileNameInFolder(const QString& folder, QString& path);
    void GetUniquePathInFolder(const QString& folder, QString& path);
    void GetTextSHA1(const QString& text, bool utf8, QString& hex);
    // The digest is independent of the text's case; use GetTextSHA1 where case matters.
    void GetDigest(const QString& text, QString& digest);
    static bool HasOnlyValidChars(const QString& text);
    static bool IsValidPath(const QString& path);
    void GetVideoEmbedInfo(const QString& text, TPvJValidateVideoResultRec& info);

private:
    QString NewUniqueName();

    pv::IntfPtr<IPvSystemService> m_service;
};
