/*
 * Wraps the system service for digests, ciphers, temporary folders and unique names, and adds
 * file-name checks of its own. The constructor binds the service, and the forwarding methods then
 * use it without a further check. Unique paths are built from NewUniqueName and joinPath; the
 * folder is created on the way, the file itself is not. Results are written to the caller's
 * reference parameters.
 */
#include "core/PvJSystemUtils.h"
#include "core/binder/PvJBinders.h"

#include "core/binder/PvJDLLBinder.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

namespace {

const QString kInvalidChars = QStringLiteral("\"'*/:<>?\\|");
const QString kInvalidCharsText = QStringLiteral("< > | \" ' \\ / : * ?");

bool isInvalidChar(QChar c)
{
    return c.unicode() <= 255 && kInvalidChars.contains(c);
}

// Avoids a doubled separator: "/tmp/" and "/tmp" both give "/tmp/a" for the name "a".
QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

TPvJSystemUtils::TPvJSystemUtils()
{
    BindSystemService(m_service);
}

TPvJSystemUtils::~TPvJSystemUtils() = default;

// Rewinds first so that the digest covers the whole stream, not just the rest after the current
// position. The old position is not restored.
void TPvJSystemUtils::GetStreamSHA1(QIODevice* stream, QString& hex)
{
    if (stream)
        stream->seek(0);
    m_service->SHA1Stream(stream, hex);
}

// The output is cleared before the input is read, so plain must not be the same object as text or
// key. An empty key selects the service's call without a key.
void TPvJSystemUtils::Decrypt(const QString& text, const QString& key, QString& plain)
{
    plain.clear();
    if (!key.isEmpty())
        m_service->DecryptTextWithKey(text, key, plain);
    else
        m_service->DecryptText(text, plain);
}

// As in Decrypt, the output must be a different object from the inputs, because it is cleared
// first.
void TPvJSystemUtils::Encrypt(const QString& text, const QString& key, QString& cipher)
{
    cipher.clear();
    m_service->EncryptTextWithKey(text, key, cipher);
}

void TPvJSystemUtils::GetFileVersionInfoText(const QString& fileName, int kind, QString& text)
{
    text = QStringLiteral("N/A");
}

void TPvJSystemUtils::GetProductVersion(const QString& fileName, QString& text)
{
    GetFileVersionInfoText(fileName, 1, text);
}

// A missing file, or one without a valid time, yields the current time, so the result alone does
// not prove that the file exists.
pv::TDateTime TPvJSystemUtils::GetFileModifiedTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    return pv::fromQDateTime(modified.isValid() ? modified : QDateTime::currentDateTime());
}

// Only the last dot counts: "/a/b.tar.gz" gives "b.tar", and ".profile" gives an empty name.
void TPvJSystemUtils::ExtractNameWithoutExt(const QString& fileName, QString& name)
{
    name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
}

void TPvJSystemUtils::GetInvalidFileNameChars(QString& text)
{
    text = kInvalidCharsText;
}

void TPvJSystemUtils::GetInvalidFolderNameChars(QString& text)
{
    text = kInvalidCharsText;
}

void TPvJSystemUtils::GetMicroblogPostFolder(QString& folder)
{
    QString temp;
    m_service->GetAppTempDir(temp);
    folder = joinPath(temp, QStringLiteral("Microblog Post"));
    QDir().mkpath(folder);
}

void TPvJSystemUtils::GetMicroblogPostFileName(QString& path)
{
    QString folder;
    GetMicroblogPostFolder(folder);
    GetUniqueFileNameInFolder(folder, path);
}

void TPvJSystemUtils::GetCacheFolder(QString& folder)
{
    m_service->GetCacheDir(folder);
}

QString TPvJSystemUtils::NewUniqueName()
{
    QString name;
    m_service->CreateGUIDString(true, name);
    return name;
}

// With an empty folder the result is the bare unique name and no folder is made.
void TPvJSystemUtils::GetUniqueFileNameInFolder(const QString& folder, QString& path)
{
    if (folder.isEmpty()) {
        path = NewUniqueName();
        return;
    }
    QDir().mkpath(folder);
    path = joinPath(folder, NewUniqueName());
}

void TPvJSystemUtils::GetUniquePathInFolder(const QString& folder, QString& path)
{
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    path = folder.isEmpty() ? NewUniqueName() : joinPath(folder, NewUniqueName());
}

void TPvJSystemUtils::GetTextSHA1(const QString& text, bool utf8, QString& hex)
{
    m_service->SHA1Text(text, utf8, hex);
}

// Lower-casing the text first makes the digest ignore case: "Abc" and "abc" give the same value.
// The hex text is lower-cased too, so digests can be compared directly.
void TPvJSystemUtils::GetDigest(const QString& text, QString& digest)
{
    m_service->SHA1Text(text.toLower(), true, digest);
    digest = digest.toLower();
}

// Meant for a single name: "a/b" fails because separators count as invalid here, unlike in
// IsValidPath. An empty text passes.
bool TPvJSystemUtils::HasOnlyValidChars(const QString& text)
{
    for (QChar c : text)
        if (isInvalidChar(c))
            return false;
    return true;
}

bool TPvJSystemUtils::IsValidPath(const QString& path)
{
    // A drive prefix is skipped; folder separators are allowed.
    const int drive = path.indexOf(QStringLiteral(":\\"));
    // For "C:\a:b" the prefix is found at 1, so the scan starts at 3 and the second colon makes
    // the path invalid.
    for (int i = drive >= 0 ? drive + 2 : 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c != QLatin1Char('\\') && c != QLatin1Char('/') && isInvalidChar(c))
            return false;
    }
    return true;
}

void TPvJSystemUtils::GetVideoEmbedInfo(const QString& text, TPvJValidateVideoResultRec& info)
{
    m_service->GetVideoEmbedInfo(text, 0, info, 0);
}
