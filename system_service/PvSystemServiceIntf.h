/*
 * Defines the contract between the library and its clients: pure virtual interfaces, the plain
 * records they fill and the callback types they take. A client starts from the facade or the
 * manager, or from one of the smaller interfaces that cover a single task. The facade repeats the
 * methods of the encryption, path and system interfaces, so a changed signature has to be changed
 * in both places and in the implementing classes. Methods are called by their position, so
 * inserting or reordering one breaks callers that were built earlier.
 */
#pragma once
// Interfaces of the system service library, as the program and the other libraries see them.
// Every method keeps its slot; out parameters are references, filled by the callee.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QStringList>
#include <cstdint>
#include <functional>

// A declaration is enough, because streams are passed only as pointers here.
class QIODevice;

// Registry roots as the key handles of the system they come from.
using TPvRegRoot = std::uint32_t;
// The u suffix and the unsigned type matter, as 0x80000000 is one more than a signed 32-bit
// integer can hold.
inline constexpr TPvRegRoot HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr TPvRegRoot HKEY_CURRENT_USER = 0x80000001u;
inline constexpr TPvRegRoot HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr TPvRegRoot HKEY_USERS = 0x80000003u;

// Zip operation codes.
inline constexpr int kZipOpFile = 0;
// The codes run from 0 to 4, so they fit both Operation fields below, one of 32 bits and one of 8.
inline constexpr int kZipOpFiles = 1;
inline constexpr int kZipOpFolder = 2;
inline constexpr int kZipOpExtract = 3;
inline constexpr int kZipOpExtractWithProgress = 4;

// Handed to the progress handler as a const reference, so the handler can read it but not steer
// the work through it. A new record is all zeros with an empty name.
struct TPvZipProgressInfoRec {
    std::int32_t ItemPercent = 0;
    std::int32_t TotalPercent = 0;
    std::int32_t ItemCount = 0;
    // Byte amounts are 64-bit because an archive can pass 2147483647 bytes, where a 32-bit count
    // would overflow. Percentages and item counts stay at 32 bits.
    std::int64_t Written = 0;
    std::int64_t TotalSize = 0;
    std::int64_t TotalPosition = 0;
    std::int64_t ItemSize = 0;
    std::int64_t ItemPosition = 0;
    QString ItemName;
    std::int32_t ItemNumber = 0;
    std::int32_t Operation = 0;
};

// Handed to the completion handler, which is how an asynchronous call can report its outcome,
// since those calls return nothing.
struct TPvZipCompleteInfoRec {
    std::uint8_t Operation = 0;
    // False by default, so a record that nobody filled does not read as a success.
    bool Done = false;
    QString Target;
    QStringList ExtractedFiles;
    TPvLkExecutionStatusRec Status;
};

// Filled by ReadHTMLClipboard. Use the fields only when that call answers true.
struct TPvHTMLClipboardRec {
    QString SourceURL;
    QString HTMLBefore;
    QString Fragment;
    QString HTMLAfter;
};

// The program's proxy settings for one protocol. ProxyType: 0 the protocol's own, 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS 5.
struct TPvLkProxyInfoRec {
    // A default record has an empty host, port 0 and type 0, so a handler that picks choice 2 has
    // to fill in at least the host and port.
    QString Host;
    std::int32_t Port = 0;
    QString UserName;
    QString Password;
    // A byte and not a bool, with 0 as the default.
    std::uint8_t NeedAuthentication = 0;
    std::uint8_t ProxyType = 0;
};

using TPvZipProgressEvent = std::function<void(const TPvZipProgressInfoRec& info)>;
using TPvZipCompleteEvent = std::function<void(const TPvZipCompleteInfoRec& info)>;
// Kind: 1 HTTP, 2 HTTPS, 3 FTP. Choice: 0 no proxy, 1 the system proxy, 2 the settings in Info.
using TPvProxyInfoRequestEvent = std::function<void(std::uint8_t kind, std::uint8_t& choice, TPvLkProxyInfoRec& info)>;
using TPvVersionCheckedEvent = std::function<void(const TPvQjVersioinUpdateInfoRec& info)>;

// Hashing, Base64 and cipher calls. IPvSystemService repeats them in the same order, and the
// facade empties the output text before it forwards. An object taken from GetEncryptUtil is called
// directly, without that clearing step.
struct IPvEncryptUtil : IInterface {
    // The id is what an interface query compares. Changing it hides the interface from callers
    // built with the old id, and reusing it for another interface would hand them the wrong
    // methods.
    PV_INTERFACE(IPvEncryptUtil, IInterface, "{0B8AAE44-E8D8-4C0D-8F28-3A328BC4B87F}")
    virtual void HashFile(const QString& fileName, std::uint8_t kind, QString& text) = 0;
    // The stream is a raw pointer, and the facade passes it on without a null check.
    virtual void HashStream(QIODevice* stream, std::uint8_t kind, QString& text) = 0;
    virtual void HashText(const QString& text, std::uint8_t kind, QString& result) = 0;
    virtual void MD5File(const QString& fileName, QString& hex) = 0;
    virtual void MD5Stream(QIODevice* stream, QString& hex) = 0;
    // A digest is taken over bytes, so compare two results only when both were made with the same
    // asUTF8 value.
    virtual void MD5Text(const QString& text, bool asUTF8, QString& hex) = 0;
    virtual void SHA1File(const QString& fileName, QString& hex) = 0;
    virtual void SHA1Stream(QIODevice* stream, QString& hex) = 0;
    virtual void SHA1Text(const QString& text, bool asUTF8, QString& hex) = 0;
    virtual void Base64Encode(const QString& text, QString& result) = 0;
    virtual void Base64Decode(const QString& text, QString& result) = 0;
    // The return value tells whether it worked. Through the facade plainText is already empty when
    // the work starts, so old text cannot pass for a result.
    virtual bool DecryptText(const QString& cipherText, QString& plainText) = 0;
    virtual bool DecryptTextWithKey(const QString& cipherText, const QString& passPhrase, QString& plainText) = 0;
    virtual bool EncryptText(const QString& plainText, QString& cipherText) = 0;
    virtual bool EncryptTextWithKey(const QString& plainText, const QString& passPhrase, QString& cipherText) = 0;
    // Returns nothing, unlike the four calls above, so a caller has only cipherText to judge by.
    virtual void Encrypt3DESText(const QString& plainText, const QString& passPhrase, QString& cipherText) = 0;
};

// Folder lookups that return nothing and report through the reference; an empty folder means that
// no usable path was found. Callers should test for that before adding a file name, or the file
// lands under the root.
struct IPvSystemPath : IInterface {
    PV_INTERFACE(IPvSystemPath, IInterface, "{4062D6C6-38E9-4FD1-A347-1C34B83E72F5}")
    virtual void SetApplicationName(const QString& name) = 0;
    virtual void GetWindowsDir(QString& folder) = 0;
    virtual void GetSystemDir(QString& folder) = 0;
    virtual void GetAppDataDir(QString& folder) = 0;
    virtual void GetPersonalDir(QString& folder) = 0;
    virtual void GetMyPicturesDir(QString& folder) = 0;
    virtual void GetDesktopDir(QString& folder) = 0;
    virtual void GetProgramsDir(QString& folder) = 0;
    virtual void GetStartupDir(QString& folder) = 0;
    // More than a lookup in TPvSystemPath: it creates the user's temporary folder if needed and
    // checks its owner.
    virtual void GetTempDir(QString& folder) = 0;
    virtual void GetModuleDir(QString& folder) = 0;
    // Creates missing parents too, and answers true if the folder is already there.
    virtual bool ForceFolder(const QString& folder) = 0;
    virtual void GetDatabaseDir(QString& folder) = 0;
    // The path contains the application name, so set the name first. The same holds for the temp
    // and cache folders that follow.
    virtual void GetAppDataFolder(QString& folder) = 0;
    virtual void GetAppTempDir(QString& folder) = 0;
    virtual void GetCacheDir(QString& folder) = 0;
    virtual void GetCachePicturesDir(QString& folder) = 0;
    // Makes a new folder on each call, and creates the parent as well if it is missing.
    virtual void CreateUniqueTempFolder(const QString& parentFolder, QString& folder) = 0;
    // Deletes the contents along with the folder. False covers a refused path as well as an
    // incomplete removal.
    virtual bool DeleteFolder(const QString& folder) = 0;
};

// Host, time zone and desktop queries. The facade offers these and adds file times and size texts,
// which are not reachable through this interface.
struct IPvSystemUtil : IInterface {
    PV_INTERFACE(IPvSystemUtil, IInterface, "{5DBE4F8D-065B-437E-B0E6-DDB23B669DB2}")
    virtual void CreateGUIDString(bool withoutDashes, QString& text) = 0;
    virtual void ResolveHostIP(const QString& hostName, QString& address) = 0;
    // The facade does not clear the list, so pass an empty one if older entries must not be
    // mistaken for new.
    virtual void ListFolderFiles(const QString& folder, TPvLkFileArray& files) = 0;
    virtual std::uint8_t GetOSVersionCode() = 0;
    virtual bool GetTimeZoneInfo(TPvTimeZoneRec& zone) = 0;
    // The table is filled by reference and the bool is the status, so check it before using the
    // entries.
    virtual bool GetTimeZoneTable(std::uint8_t kind, QList<TPvTimeZoneRec>& table) = 0;
    virtual bool IsThemeActive() = 0;
};

// Reads the clipboard itself; TPvManageClipboard holds one of these and sends its format test to
// it.
struct IPvClipboardUtils : IInterface {
    PV_INTERFACE(IPvClipboardUtils, IInterface, "{B8794442-A8AC-42AD-8D74-E81E39B5FD21}")
    // False when the clipboard holds no HTML or its description is not readable.
    virtual bool ReadHTMLClipboard(TPvHTMLClipboardRec& info) = 0;
    virtual bool HasClipboardFormat(const QString& formatName) = 0;
};

// A narrower view for clients of the manager: they can ask whether a format is present but cannot
// read the content.
struct IPvManageClipboard : IInterface {
    PV_INTERFACE(IPvManageClipboard, IInterface, "{854ABB2D-FCC6-4D8A-804E-B65234FAB997}")
    virtual bool HasClipboardFormat(const QString& formatName) = 0;
};

// Registry access by root, key and name. The methods answer with a bool and bring read values back
// by reference, so a missing entry can be told from an empty text, a zero or a false.
struct IPvLibRegEdit : IInterface {
    PV_INTERFACE(IPvLibRegEdit, IInterface, "{D3F2BC76-BE2A-437C-8687-B8D8644FD388}")
    virtual bool WriteBool(TPvRegRoot root, const QString& key, bool value, const QString& name) = 0;
    virtual bool ReadBool(TPvRegRoot root, const QString& key, bool& value, const QString& name) = 0;
    // The value comes before the name. Both are texts, so swapping them compiles and would write
    // the name as the value.
    virtual bool WriteString(TPvRegRoot root, const QString& key, const QString& value, const QString& name) = 0;
    virtual bool ReadString(TPvRegRoot root, const QString& key, QString& value, const QString& name) = 0;
    virtual bool WriteInteger(TPvRegRoot root, const QString& key, std::int32_t value, const QString& name) = 0;
    virtual bool ReadInteger(TPvRegRoot root, const QString& key, std::int32_t& value, const QString& name) = 0;
    // No value parameter here, so the name follows the key directly, unlike in the read and write
    // calls.
    virtual bool DeleteValue(TPvRegRoot root, const QString& key, const QString& name) = 0;
    virtual bool GetKeyNames(TPvRegRoot root, const QString& key, QStringList& names) = 0;
};

// Reads proxy settings, one getter for each protocol. The FTP slot comes before the HTTPS slot, so
// the order does not match the kind numbers 1, 2, 3 of TPvProxyInfoRequestEvent.
struct IPvLkGetProxy : IInterface {
    PV_INTERFACE(IPvLkGetProxy, IInterface, "{CAD13EE7-CB95-4A68-A5E4-8345F68E08E3}")
    virtual bool GetProxyEnabled() = 0;
    virtual void GetHTTPProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetFTPProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetHTTPSProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetSocksProxy(TPvLkUseProxyRec& proxy) = 0;
};

// Combines the system's proxies with the program's own choice. The manager builds a new object for
// each request, and all of them work on the manager's single proxy applier.
struct IPvSetupProxy : IInterface {
    PV_INTERFACE(IPvSetupProxy, IInterface, "{3D1F0A52-7C4B-4E9A-9B2E-5A6C8D0F1E21}")
    virtual void SetOnProxyInfoRequest(const TPvProxyInfoRequestEvent& handler) = 0;
    virtual void GetSystemFTPProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetSystemHTTPProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetSystemHTTPSProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void GetSystemSOCKSProxy(TPvLkUseProxyRec& proxy) = 0;
    virtual void ApplyProxySettings(const TPvQjDBAuthenticateToken& token) = 0;
};

// Version checks that report through a handler. GetVersionProcess makes a new object each time, so
// set the handler and start the check through the same pointer.
struct IPvSMVersionProcess : IInterface {
    PV_INTERFACE(IPvSMVersionProcess, IInterface, "{6B6798FF-6CAA-4825-9115-D0774B7EAF28}")
    virtual void SetVersionFileURL(const QString& url) = 0;
    virtual void SetOnVersionChecked(const TPvVersionCheckedEvent& handler) = 0;
    // The interval and the tag are both 32-bit integers on either side of the version, so a
    // swapped pair compiles.
    virtual void StartAutoCheck(const QString& url, std::int32_t interval, double currentVersion, std::int32_t tag) = 0;
    // Returns nothing, so the outcome has to come through the handler set with
    // SetOnVersionChecked.
    virtual void CheckNow(const QString& url, double currentVersion) = 0;
};

// The singleton's client side. Results arrive in counted pointers, and assigning one replaces
// whatever the caller's pointer held before.
struct IPvSystemManager : IInterface {
    PV_INTERFACE(IPvSystemManager, IInterface, "{28C0FB95-D568-4A81-A5FC-1E698AE80000}")
    virtual bool GetBuildVariantFlag() = 0;
    // Each of these three calls gives a new object, so keep the pointer if its state matters
    // between calls.
    virtual void GetManageClipboard(pv::IntfPtr<IPvManageClipboard>& result) = 0;
    virtual void GetSetupProxy(pv::IntfPtr<IPvSetupProxy>& result) = 0;
    virtual void GetVersionProcess(pv::IntfPtr<IPvSMVersionProcess>& result) = 0;
};

// Offers each zip and extract operation twice: an Async form without a return value and a direct
// form that answers with a bool.
struct IPvZipClass : IInterface {
    PV_INTERFACE(IPvZipClass, IInterface, "{77DA94B3-DCD7-4D12-9417-03DC494AD45F}")
    virtual void SetOnProgress(const TPvZipProgressEvent& handler) = 0;
    // Set it before starting an Async call, or a quick operation could end with nobody listening.
    virtual void SetOnComplete(const TPvZipCompleteEvent& handler) = 0;
    // The target name is a non-const reference, so it needs a variable of the caller's and may
    // come back changed. destFolder in the extract calls works the same way.
    virtual void ZipFileAsync(const QString& sourceFile, QString& zipFileName) = 0;
    virtual void ZipFilesAsync(const QStringList& sourceFiles, QString& zipFileName) = 0;
    virtual void ZipFolderAsync(const QString& sourceFolder, QString& zipFileName) = 0;
    virtual void ExtractAsync(const QString& zipFileName, QString& destFolder) = 0;
    virtual void ExtractWithProgressAsync(const QString& zipFileName, QString& destFolder) = 0;
    // Gives no answer, so a return from it does not by itself show that the work has stopped.
    virtual void Abort() = 0;
    virtual bool ZipFile(const QString& sourceFile, QString& zipFileName) = 0;
    virtual bool ZipFiles(const QStringList& sourceFiles, QString& zipFileName) = 0;
    virtual bool ZipFolder(const QString& sourceFolder, QString& zipFileName) = 0;
    virtual bool Extract(const QString& zipFileName, QString& destFolder) = 0;
    virtual bool ExtractWithProgress(const QString& zipFileName, QString& destFolder) = 0;
    // Reads names only and takes no target folder, so a client can look before it extracts.
    virtual bool ListZipContents(const QString& zipFileName, QStringList& names) = 0;
};

// The union of the encryption, path and system interfaces plus host kind, ids, file details and
// video lookup. It does not derive from them, so a pointer to it cannot be converted to one of
// them.
struct IPvSystemService : IInterface {
    PV_INTERFACE(IPvSystemService, IInterface, "{AFA9A0BE-CDF2-407F-9445-9FC020290037}")
    virtual void SetHostKind(std::uint8_t kind) = 0;
    virtual std::uint8_t GetHostKind() = 0;
    virtual void HashFile(const QString& fileName, std::uint8_t kind, QString& text) = 0;
    virtual void HashStream(QIODevice* stream, std::uint8_t kind, QString& text) = 0;
    virtual void HashText(const QString& text, std::uint8_t kind, QString& result) = 0;
    virtual void MD5File(const QString& fileName, QString& hex) = 0;
    virtual void MD5Stream(QIODevice* stream, QString& hex) = 0;
    virtual void MD5Text(const QString& text, bool asUTF8, QString& hex) = 0;
    virtual void SHA1File(const QString& fileName, QString& hex) = 0;
    virtual void SHA1Stream(QIODevice* stream, QString& hex) = 0;
    virtual void SHA1Text(const QString& text, bool asUTF8, QString& hex) = 0;
    virtual void Base64Encode(const QString& text, QString& result) = 0;
    virtual void Base64Decode(const QString& text, QString& result) = 0;
    virtual bool DecryptText(const QString& cipherText, QString& plainText) = 0;
    virtual bool DecryptTextWithKey(const QString& cipherText, const QString& passPhrase, QString& plainText) = 0;
    virtual bool EncryptText(const QString& plainText, QString& cipherText) = 0;
    virtual bool EncryptTextWithKey(const QString& plainText, const QString& passPhrase, QString& cipherText) = 0;
    virtual void Encrypt3DESText(const QString& plainText, const QString& passPhrase, QString& cipherText) = 0;
    // An empty name is kept and answered false: the caller raises "Master folder name is not specified".
    virtual bool SetApplicationName(const QString& name) = 0;
    virtual void GetWindowsDir(QString& folder) = 0;
    virtual void GetSystemDir(QString& folder) = 0;
    virtual void GetAppDataDir(QString& folder) = 0;
    virtual void GetPersonalDir(QString& folder) = 0;
    virtual void GetMyPicturesDir(QString& folder) = 0;
    virtual void GetDesktopDir(QString& folder) = 0;
    virtual void GetProgramsDir(QString& folder) = 0;
    virtual void GetStartupDir(QString& folder) = 0;
    virtual void GetTempDir(QString& folder) = 0;
    virtual void GetModuleDir(QString& folder) = 0;
    virtual bool ForceFolder(const QString& folder) = 0;
    virtual void GetDatabaseDir(QString& folder) = 0;
    virtual void GetAppDataFolder(QString& folder) = 0;
    virtual void GetAppTempDir(QString& folder) = 0;
    virtual void GetCacheDir(QString& folder) = 0;
    virtual void GetCachePicturesDir(QString& folder) = 0;
    virtual void CreateUniqueTempFolder(const QString& parentFolder, QString& folder) = 0;
    virtual bool DeleteFolder(const QString& folder) = 0;
    virtual void CreateGUIDString(bool withoutDashes, QString& text) = 0;
    // Gives 1, 2, 3 and so on within one process, and 0 on failure. The count restarts with the
    // process, so do not store these ids for a later run.
    virtual std::int32_t CreateUniqueID() = 0;
    virtual void ResolveHostIP(const QString& hostName, QString& address) = 0;
    virtual void ListFolderFiles(const QString& folder, TPvLkFileArray& files) = 0;
    virtual std::uint8_t GetOSVersionCode() = 0;
    virtual bool GetTimeZoneInfo(TPvTimeZoneRec& zone) = 0;
    virtual bool GetTimeZoneTable(std::uint8_t kind, QList<TPvTimeZoneRec>& table) = 0;
    virtual bool IsThemeActive() = 0;
    // No status is returned and the facade does not reset the times, so give them a known value
    // before the call.
    virtual void GetFileTimes(const QString& fileName, pv::TDateTime& creationTime, pv::TDateTime& lastAccessTime,
                              pv::TDateTime& lastWriteTime) = 0;
    virtual void GetFileSizeText(const QString& fileName, QString& shortText, QString& exactText) = 0;
    // If the lookup throws, the facade returns a default record, so the caller sees no exception
    // and has to look at the record itself.
    virtual void GetVideoEmbedInfo(const QString& text, std::int32_t defaultHeight, TPvJValidateVideoResultRec& result,
                                   std::int32_t defaultWidth) = 0;
};
