/*
 * Declares the object through which clients reach the encryption, path and system helpers with one
 * pointer. Instance gives out the shared object, whose private accessors create a helper when a
 * call first needs it. The application name, host kind and helpers belong to the object, while the
 * id counter belongs to the process.
 */
#pragma once
// The system service facade: one per process, forwarding to the encryption, path and system utilities.
#include "system_service/PvSystemServiceIntf.h"

#include "system_service/PvEncryptUtil.h"
#include "system_service/PvSystemPath.h"
#include "system_service/PvSystemUtil.h"

class TPvSystemService : public pv::InterfacedObject<IPvSystemService> {
public:
    // Public so that makeIntf can construct it. Only Instance keeps to one object: a second one
    // made directly would have its own name, host kind and helpers, yet draw ids from the same
    // counter.
    TPvSystemService();
    ~TPvSystemService() override;

    // The process's facade, made on the first call and kept until the library goes.
    static pv::IntfPtr<IPvSystemService> Instance();
    // The library-wide id counter: 1, 2, 3, ... in a process.
    static std::int32_t NextUniqueID();

    // Reads as 0 until it is set.
    void SetHostKind(std::uint8_t kind) override;
    std::uint8_t GetHostKind() override;
    void HashFile(const QString& fileName, std::uint8_t kind, QString& text) override;
    void HashStream(QIODevice* stream, std::uint8_t kind, QString& text) override;
    void HashText(const QString& text, std::uint8_t kind, QString& result) override;
    void MD5File(const QString& fileName, QString& hex) override;
    void MD5Stream(QIODevice* stream, QString& hex) override;
    void MD5Text(const QString& text, bool asUTF8, QString& hex) override;
    void SHA1File(const QString& fileName, QString& hex) override;
    void SHA1Stream(QIODevice* stream, QString& hex) override;
    void SHA1Text(const QString& text, bool asUTF8, QString& hex) override;
    void Base64Encode(const QString& text, QString& result) override;
    void Base64Decode(const QString& text, QString& result) override;
    // In the four cipher calls that return bool, the answer is the helper's own, and the output is
    // emptied first.
    bool DecryptText(const QString& cipherText, QString& plainText) override;
    bool DecryptTextWithKey(const QString& cipherText, const QString& passPhrase, QString& plainText) override;
    bool EncryptText(const QString& plainText, QString& cipherText) override;
    bool EncryptTextWithKey(const QString& plainText, const QString& passPhrase, QString& cipherText) override;
    void Encrypt3DESText(const QString& plainText, const QString& passPhrase, QString& cipherText) override;
    // Call it before any folder method, since the path helper copies the name when it is created.
    bool SetApplicationName(const QString& name) override;
    void GetWindowsDir(QString& folder) override;
    void GetSystemDir(QString& folder) override;
    void GetAppDataDir(QString& folder) override;
    void GetPersonalDir(QString& folder) override;
    void GetMyPicturesDir(QString& folder) override;
    void GetDesktopDir(QString& folder) override;
    void GetProgramsDir(QString& folder) override;
    void GetStartupDir(QString& folder) override;
    void GetTempDir(QString& folder) override;
    void GetModuleDir(QString& folder) override;
    // False for an empty path; a folder that already exists counts as success.
    bool ForceFolder(const QString& folder) override;
    void GetDatabaseDir(QString& folder) override;
    void GetAppDataFolder(QString& folder) override;
    void GetAppTempDir(QString& folder) override;
    void GetCacheDir(QString& folder) override;
    void GetCachePicturesDir(QString& folder) override;
    // An empty folder on return means that none was created.
    void CreateUniqueTempFolder(const QString& parentFolder, QString& folder) override;
    bool DeleteFolder(const QString& folder) override;
    void CreateGUIDString(bool withoutDashes, QString& text) override;
    // Gives 0 instead of throwing when no id could be made.
    std::int32_t CreateUniqueID() override;
    void ResolveHostIP(const QString& hostName, QString& address) override;
    void ListFolderFiles(const QString& folder, TPvLkFileArray& files) override;
    std::uint8_t GetOSVersionCode() override;
    bool GetTimeZoneInfo(TPvTimeZoneRec& zone) override;
    bool GetTimeZoneTable(std::uint8_t kind, QList<TPvTimeZoneRec>& table) override;
    bool IsThemeActive() override;
    void GetFileTimes(const QString& fileName, pv::TDateTime& creationTime, pv::TDateTime& lastAccessTime,
                      pv::TDateTime& lastWriteTime) override;
    void GetFileSizeText(const QString& fileName, QString& shortText, QString& exactText) override;
    // The height comes before the result and the width after it, and swapping the two integers
    // would still compile.
    void GetVideoEmbedInfo(const QString& text, std::int32_t defaultHeight, TPvJValidateVideoResultRec& result,
                           std::int32_t defaultWidth) override;

    // The name as it was set, which can be empty even while the path helper uses its default.
    const QString& applicationName() const { return m_applicationName; }

private:
    // These return references into the members below, so a result is valid only as long as the
    // facade lives.
    TPvEncryptUtilClass& encryptUtil();
    TPvSystemPath& systemPath();
    TPvSystemUtil& systemUtil();

    QString m_applicationName;
    std::atomic<std::uint8_t> m_hostKind{0};
    // The helpers are held by class, not by interface, because the facade also calls methods such
    // as GetFileTimes that IPvSystemUtil does not declare.
    pv::IntfPtr<TPvEncryptUtilClass> m_encryptUtil;
    pv::IntfPtr<TPvSystemPath> m_systemPath;
    pv::IntfPtr<TPvSystemUtil> m_systemUtil;
};
