/*
 * Forwards the facade's calls to encryption, path and system helpers, each made on its first use
 * and kept for later calls. Text results are mostly cleared before the helper runs, so a helper
 * that writes nothing leaves an empty text and not the caller's old one. Two things are handled
 * here: the id counter, shared by the whole process under its own lock, and the video lookup,
 * which goes to a static function. The application name must be set before the first path call,
 * because the path helper takes it when it is made.
 */
#include "system_service/PvSystemService.h"
#include "system_service/PvEncryptUtil.h"
#include "system_service/PvSystemPath.h"
#include "system_service/PvSystemUtil.h"
#include "system_service/PvVideoEmbed.h"

#include "platform/Exception.h"
#include "platform/ThreadPrimitives.h"

namespace {

// A local static is constructed on the first call, so the lock is ready even if another static's
// constructor asks for an id.
pv::CriticalSection& idLock()
{
    static pv::CriticalSection lock;
    return lock;
}
// Starts at 0 and is raised before it is read, so the first id is 1.
std::atomic<std::int32_t> g_uniqueId{0};

} // namespace

TPvSystemService::TPvSystemService() = default;
TPvSystemService::~TPvSystemService() = default;

pv::IntfPtr<IPvSystemService> TPvSystemService::Instance()
{
    // Kept for the life of the library; the facade is shared by every thread of the process.
    static pv::IntfPtr<IPvSystemService> instance = pv::makeIntf<TPvSystemService>();
    // The static holds a reference of its own, so the facade outlives the callers that release
    // theirs.
    return instance;
}

std::int32_t TPvSystemService::NextUniqueID()
{
    // The lock covers the read, the add and the second read. Without it two threads could both add
    // to 0 and then both read 2, giving the same id twice.
    pv::Locker lk(idLock());
    const std::int32_t before = g_uniqueId.load();
    g_uniqueId.fetch_add(1);
    const std::int32_t after = g_uniqueId.load();
    if (after == before)
        throw pv::Exception(QStringLiteral("CreateUniqueID: Id \"%1\" not incremented").arg(before));
    return after;
}

TPvEncryptUtilClass& TPvSystemService::encryptUtil()
{
    // The helper is made only when a hash or cipher call needs it, and the reference returned
    // stays owned by the facade.
    if (!m_encryptUtil)
        m_encryptUtil = pv::makeIntf<TPvEncryptUtilClass>();
    return *m_encryptUtil;
}

TPvSystemPath& TPvSystemService::systemPath()
{
    if (!m_systemPath) {
        // The name is handed over once, before the helper is stored. A later SetApplicationName
        // changes the facade's copy but not this helper. An empty name makes the helper use its
        // own default.
        auto path = pv::makeIntf<TPvSystemPath>();
        path->SetApplicationName(m_applicationName);
        m_systemPath = path;
    }
    return *m_systemPath;
}

TPvSystemUtil& TPvSystemService::systemUtil()
{
    if (!m_systemUtil)
        m_systemUtil = pv::makeIntf<TPvSystemUtil>();
    return *m_systemUtil;
}

// The value is stored without a range check; the atomic lets one thread set it while another reads
// it.
void TPvSystemService::SetHostKind(std::uint8_t kind) { m_hostKind.store(kind); }
std::uint8_t TPvSystemService::GetHostKind() { return m_hostKind.load(); }

// Every out text is emptied before the call it forwards to.
#define PV_ENCRYPT_FORWARD(Call, out) \
    out.clear();                      \
    encryptUtil().Call

void TPvSystemService::HashFile(const QString& fileName, std::uint8_t kind, QString& text)
{
    // The macro expands to two statements, so it needs a braced body. Under a bare "if" only the
    // clear would be conditional. The kind is passed on without a check.
    PV_ENCRYPT_FORWARD(HashFile(fileName, kind, text), text);
}
void TPvSystemService::HashStream(QIODevice* stream, std::uint8_t kind, QString& text)
{
    PV_ENCRYPT_FORWARD(HashStream(stream, kind, text), text);
}
void TPvSystemService::HashText(const QString& text, std::uint8_t kind, QString& result)
{
    // The input must be a different object from result, as clearing result would otherwise empty
    // the input before it is hashed.
    PV_ENCRYPT_FORWARD(HashText(text, kind, result), result);
}
void TPvSystemService::MD5File(const QString& fileName, QString& hex) { PV_ENCRYPT_FORWARD(MD5File(fileName, hex), hex); }
void TPvSystemService::MD5Stream(QIODevice* stream, QString& hex) { PV_ENCRYPT_FORWARD(MD5Stream(stream, hex), hex); }
void TPvSystemService::MD5Text(const QString& text, bool asUTF8, QString& hex)
{
    PV_ENCRYPT_FORWARD(MD5Text(text, asUTF8, hex), hex);
}
void TPvSystemService::SHA1File(const QString& fileName, QString& hex) { PV_ENCRYPT_FORWARD(SHA1File(fileName, hex), hex); }
void TPvSystemService::SHA1Stream(QIODevice* stream, QString& hex) { PV_ENCRYPT_FORWARD(SHA1Stream(stream, hex), hex); }
void TPvSystemService::SHA1Text(const QString& text, bool asUTF8, QString& hex)
{
    PV_ENCRYPT_FORWARD(SHA1Text(text, asUTF8, hex), hex);
}
void TPvSystemService::Base64Encode(const QString& text, QString& result)
{
    PV_ENCRYPT_FORWARD(Base64Encode(text, result), result);
}
void TPvSystemService::Base64Decode(const QString& text, QString& result)
{
    PV_ENCRYPT_FORWARD(Base64Decode(text, result), result);
}
bool TPvSystemService::DecryptText(const QString& cipherText, QString& plainText)
{
    // Written out in the methods that return bool, because a "return" in front of the macro would
    // end at the clear and the helper would not be called.
    plainText.clear();
    return encryptUtil().DecryptText(cipherText, plainText);
}
bool TPvSystemService::DecryptTextWithKey(const QString& cipherText, const QString& passPhrase, QString& plainText)
{
    plainText.clear();
    return encryptUtil().DecryptTextWithKey(cipherText, passPhrase, plainText);
}
bool TPvSystemService::EncryptText(const QString& plainText, QString& cipherText)
{
    cipherText.clear();
    return encryptUtil().EncryptText(plainText, cipherText);
}
bool TPvSystemService::EncryptTextWithKey(const QString& plainText, const QString& passPhrase, QString& cipherText)
{
    cipherText.clear();
    return encryptUtil().EncryptTextWithKey(plainText, passPhrase, cipherText);
}
void TPvSystemService::Encrypt3DESText(const QString& plainText, const QString& passPhrase, QString& cipherText)
{
    PV_ENCRYPT_FORWARD(Encrypt3DESText(plainText, passPhrase, cipherText), cipherText);
}
#undef PV_ENCRYPT_FORWARD

bool TPvSystemService::SetApplicationName(const QString& name)
{
    // The name is kept even when empty; the caller reports "Master folder name is not specified".
    m_applicationName = name;
    // False reports an empty name but does not undo the assignment above.
    return !name.isEmpty();
}

// Name serves as both the facade's method and the helper's, so the two must stay spelled alike.
// The #undef below keeps the macro out of the rest of the code.
#define PV_PATH_GETTER(Name)                 \
    void TPvSystemService::Name(QString& folder) \
    {                                        \
        folder.clear();                      \
        systemPath().Name(folder);           \
    }
PV_PATH_GETTER(GetWindowsDir)
PV_PATH_GETTER(GetSystemDir)
PV_PATH_GETTER(GetAppDataDir)
PV_PATH_GETTER(GetPersonalDir)
PV_PATH_GETTER(GetMyPicturesDir)
PV_PATH_GETTER(GetDesktopDir)
PV_PATH_GETTER(GetProgramsDir)
PV_PATH_GETTER(GetStartupDir)
PV_PATH_GETTER(GetTempDir)
PV_PATH_GETTER(GetModuleDir)
PV_PATH_GETTER(GetDatabaseDir)
PV_PATH_GETTER(GetAppDataFolder)
PV_PATH_GETTER(GetAppTempDir)
PV_PATH_GETTER(GetCacheDir)
PV_PATH_GETTER(GetCachePicturesDir)
#undef PV_PATH_GETTER

bool TPvSystemService::ForceFolder(const QString& folder)
{
    return systemPath().ForceFolder(folder);
}

void TPvSystemService::CreateUniqueTempFolder(const QString& parentFolder, QString& folder)
{
    // parentFolder must not be the same object as folder, or it would be empty by the time the
    // helper reads it.
    folder.clear();
    systemPath().CreateUniqueTempFolder(parentFolder, folder);
}

bool TPvSystemService::DeleteFolder(const QString& folder)
{
    return systemPath().DeleteFolder(folder);
}

void TPvSystemService::CreateGUIDString(bool withoutDashes, QString& text)
{
    text.clear();
    systemUtil().CreateGUIDString(withoutDashes, text);
}

std::int32_t TPvSystemService::CreateUniqueID()
{
    try {
        return NextUniqueID();
    } catch (...) {
        // The counter begins with 1, so a caller can tell this 0 from the ids handed out at the
        // start.
        return 0; // nothing raises across the library border
    }
}

void TPvSystemService::ResolveHostIP(const QString& hostName, QString& address)
{
    address.clear();
    systemUtil().ResolveHostIP(hostName, address);
}

void TPvSystemService::ListFolderFiles(const QString& folder, TPvLkFileArray& files)
{
    // The list is passed on as it came; unlike the text results, it is not cleared here.
    systemUtil().ListFolderFiles(folder, files);
}

std::uint8_t TPvSystemService::GetOSVersionCode()
{
    return systemUtil().GetOSVersionCode();
}

bool TPvSystemService::GetTimeZoneInfo(TPvTimeZoneRec& zone)
{
    return systemUtil().GetTimeZoneInfo(zone);
}

bool TPvSystemService::GetTimeZoneTable(std::uint8_t kind, QList<TPvTimeZoneRec>& table)
{
    return systemUtil().GetTimeZoneTable(kind, table);
}

bool TPvSystemService::IsThemeActive()
{
    return systemUtil().IsThemeActive();
}

void TPvSystemService::GetFileTimes(const QString& fileName, pv::TDateTime& creationTime, pv::TDateTime& lastAccessTime,
                                    pv::TDateTime& lastWriteTime)
{
    // The three times are not reset first, so their values after a failure are whatever the helper
    // leaves.
    systemUtil().GetFileTimes(fileName, creationTime, lastAccessTime, lastWriteTime);
}

void TPvSystemService::GetFileSizeText(const QString& fileName, QString& shortText, QString& exactText)
{
    systemUtil().GetFileSizeText(fileName, shortText, exactText);
}

void TPvSystemService::GetVideoEmbedInfo(const QString& text, std::int32_t defaultHeight,
                                         TPvJValidateVideoResultRec& result, std::int32_t defaultWidth)
{
    try {
        TPvVideoEmbed::GetVideoEmbedInfo(text, defaultHeight, result, defaultWidth);
    } catch (...) {
        // A throw can come after some fields were filled, so the whole record is replaced by a
        // default one and the caller gets no mixed result.
        result = TPvJValidateVideoResultRec();
    }
}
