/*
 * Computes MD5 and SHA-1 digests, converts Base64 and encrypts short texts under a pass phrase.
 * The text encryption calls end in seal and the decryption calls in open, which share one layout:
 * version, salt, nonce, cipher text and tag, all in Base64. The variants without a key argument
 * take the phrase from PvDefaultPassPhrase, a process-wide value kept under a mutex and read from
 * the settings store on first use. Hash results are upper-case hex, and an empty result means that
 * the input could not be read.
 */
#include "system_service/PvEncryptUtil.h"
#include "foundation/PvCipher.h"
#include "foundation/PvLibUtils.h"
#include "system_service/PvLibRegEdit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QMutex>


#include <memory>

namespace {

// Appended before encryption and required after decryption. DecryptTextWithKey cuts it off by its
// length of 4, so the two must change together.
constexpr char kMarker[] = "[OK]";
// The first byte of each sealed text. open accepts only this value, so a new number makes texts
// stored earlier unreadable.
constexpr unsigned char kFormatVersion = 1;
constexpr int kSaltLen = 16;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
constexpr int kKeyLen = 32;
// The count is not stored in the sealed text, so changing it gives another key and existing texts
// no longer open.
constexpr int kIterations = 100000;

// Guards the two variables below, which are read and changed together.
QMutex g_passLock;
QString g_defaultPassPhrase; // empty by default, as the keyless operations always had
// True once the phrase was set or the store was asked, whether or not the setting was found.
bool g_passPhraseKnown = false;

QString hexOf(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

// Hashes a device from position 0 to its end; empty when it cannot be read.
QString hashDevice(QIODevice* dev, QCryptographicHash::Algorithm alg)
{
    if (!dev)
        return {};
    if (!dev->isOpen() && !dev->open(QIODevice::ReadOnly))
        return {};
    // A sequential device cannot seek and is hashed from where it stands.
    if (!dev->isSequential())
        dev->seek(0);
    QCryptographicHash h(alg);
    // False here means a read failure. An empty but readable device succeeds and gives the digest
    // of no data, not an empty string.
    if (!h.addData(dev))
        return {};
    return hexOf(h.result());
}

QString hashFile(const QString& fileName, QCryptographicHash::Algorithm alg)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    return hashDevice(&f, alg);
}

QByteArray readAll(QIODevice* dev)
{
    if (!dev->isOpen() && !dev->open(QIODevice::ReadOnly))
        return {};
    if (!dev->isSequential())
        dev->seek(0);
    return dev->readAll();
}

// The header (format, salt, nonce) is bound to the cipher text.
QByteArray deriveKey(const QString& passPhrase, const QByteArray& salt)
{
    return pv::cipher::pbkdf2Sha256(passPhrase.toUtf8(), salt, kIterations, kKeyLen);
}

} // namespace

// Marks the phrase as known, so a later PvDefaultPassPhrase does not overwrite it from the store.
// The store itself is not changed.
void PvSetDefaultPassPhrase(const QString& passPhrase)
{
    QMutexLocker l(&g_passLock);
    g_defaultPassPhrase = passPhrase;
    g_passPhraseKnown = true;
}

void PvReloadDefaultPassPhrase()
{
    QMutexLocker l(&g_passLock);
    g_defaultPassPhrase.clear();
    g_passPhraseKnown = false;
}

QString PvDefaultPassPhrase()
{
    // Held during the store read too, so threads that arrive together cause one read. The mutex is
    // not recursive: code reached from that read must not call these three functions.
    QMutexLocker l(&g_passLock);
    if (!g_passPhraseKnown) {
        // The setting lives in the settings store; without it the keyless operations use "".
        QString stored;
        auto store = pv::makeIntf<TPvLibRegEdit>();
        if (store->ReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Parvane\\Qessik\\Security"), stored,
                              QStringLiteral("DefaultPassPhrase")))
            g_defaultPassPhrase = stored;
        // Set even when nothing was found, so the store is not asked again until
        // PvReloadDefaultPassPhrase.
        g_passPhraseKnown = true;
    }
    return g_defaultPassPhrase;
}

QByteArray TPvEncryptUtilClass::ansiBytes(const QString& text)
{
    return TPvLibUtils::TextToAnsi(text);
}

QString TPvEncryptUtilClass::ansiText(const QByteArray& bytes)
{
    return TPvLibUtils::AnsiToText(bytes);
}

// Derives a key from the phrase and a newly drawn salt, then encrypts with a new nonce. Salt and
// nonce travel unencrypted in the head because open needs them to repeat the derivation.
QString TPvEncryptUtilClass::seal(const QByteArray& plain, const QString& passPhrase)
{
    const QByteArray salt = pv::cipher::randomBytes(kSaltLen);
    const QByteArray nonce = pv::cipher::randomBytes(kNonceLen);
    QByteArray key = deriveKey(passPhrase, salt);
    // The head is also passed to the cipher as additional data, so a change to the version, salt
    // or nonce makes open fail just as a change to the cipher text does.
    const QByteArray head = char(kFormatVersion) + salt + nonce;
    QByteArray sealed;
    const bool ok = pv::cipher::seal(key, nonce, head, plain, sealed);
    pv::cipher::cleanse(key);
    if (!ok)
        return {};
    return QString::fromLatin1((head + sealed).toBase64());
}

bool TPvEncryptUtilClass::open(const QString& sealed, const QString& passPhrase, QByteArray& plain)
{
    plain.clear();
    // Decoding stops at the first invalid character, so white space around a stored text has to be
    // trimmed first.
    const auto decoded =
        QByteArray::fromBase64Encoding(sealed.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& data = *decoded;
    const int head = 1 + kSaltLen + kNonceLen;
    // The head is 1 + 16 + 12 = 29 bytes and the tag 16, so anything below 45 bytes cannot be a
    // sealed text. The length test also has to precede the access to data[0].
    if (data.size() < head + kTagLen || static_cast<unsigned char>(data[0]) != kFormatVersion)
        return false;
    QByteArray key = deriveKey(passPhrase, data.mid(1, kSaltLen));
    const bool ok = pv::cipher::open(key, data.mid(1 + kSaltLen, kNonceLen), data.left(head), data.mid(head), plain);
    pv::cipher::cleanse(key);
    return ok;
}

// Decodes four characters at a time into up to three bytes; one to three characters left over at
// the end are dropped. "TWFu" has the values 19, 22, 5 and 46 and gives the bytes 77, 97 and 110,
// which is "Man".
QByteArray TPvEncryptUtilClass::base64DecodeGroups(const QByteArray& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return 0; // "=" and anything unexpected
    };
    QByteArray out;
    const qsizetype groups = text.size() / 4;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const char* p = text.constData() + g * 4;
        const int a = value(p[0]), b = value(p[1]), c = value(p[2]), d = value(p[3]);
        out.append(char((a << 2) | (b >> 4)));
        // Padding ends the group, not the loop: "TQ==" gives one byte, and decoding goes on with
        // the next group.
        if (p[2] == '=')
            continue;
        out.append(char(((b & 0x0f) << 4) | (c >> 2)));
        if (p[3] == '=')
            continue;
        out.append(char(((c & 0x03) << 6) | d));
    }
    return out;
}

// Kind 0 returns the file's content as text, 1 its MD5 and 2 its SHA-1. Another kind, or a missing
// file, leaves text empty.
void TPvEncryptUtilClass::HashFile(const QString& fileName, std::uint8_t kind, QString& text)
{
    text.clear();
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return;
    switch (kind) {
    case 0: {
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly))
            text = ansiText(f.readAll());
        break;
    }
    case 1:
        MD5File(fileName, text);
        break;
    case 2:
        SHA1File(fileName, text);
        break;
    default:
        break;
    }
}

void TPvEncryptUtilClass::HashStream(QIODevice* stream, std::uint8_t kind, QString& text)
{
    text.clear();
    if (!stream)
        return;
    switch (kind) {
    case 0:
        text = ansiText(readAll(stream));
        break;
    case 1:
        MD5Stream(stream, text);
        break;
    case 2:
        SHA1Stream(stream, text);
        break;
    default:
        break;
    }
}

void TPvEncryptUtilClass::HashText(const QString& text, std::uint8_t kind, QString& result)
{
    // Clearing comes before text is read, so text and result must not be the same string.
    result.clear();
    switch (kind) {
    case 0:
        result = text;
        break;
    case 1:
        MD5Text(text, false, result);
        break;
    case 2:
        SHA1Text(text, false, result);
        break;
    default:
        break;
    }
}

void TPvEncryptUtilClass::MD5File(const QString& fileName, QString& hex)
{
    hex = hashFile(fileName, QCryptographicHash::Md5);
}

void TPvEncryptUtilClass::MD5Stream(QIODevice* stream, QString& hex)
{
    hex = hashDevice(stream, QCryptographicHash::Md5);
}

void TPvEncryptUtilClass::MD5Text(const QString& text, bool asUTF8, QString& hex)
{
    // The digest depends on the byte form: outside ASCII, the ANSI and UTF-8 bytes of a text can
    // differ, so compare only digests made with the same flag.
    hex = hexOf(QCryptographicHash::hash(asUTF8 ? text.toUtf8() : ansiBytes(text), QCryptographicHash::Md5));
}

void TPvEncryptUtilClass::SHA1File(const QString& fileName, QString& hex)
{
    hex = hashFile(fileName, QCryptographicHash::Sha1);
}

void TPvEncryptUtilClass::SHA1Stream(QIODevice* stream, QString& hex)
{
    hex = hashDevice(stream, QCryptographicHash::Sha1);
}

void TPvEncryptUtilClass::SHA1Text(const QString& text, bool asUTF8, QString& hex)
{
    hex = hexOf(QCryptographicHash::hash(asUTF8 ? text.toUtf8() : ansiBytes(text), QCryptographicHash::Sha1));
}

void TPvEncryptUtilClass::Base64Encode(const QString& text, QString& result)
{
    result = QString::fromLatin1(ansiBytes(text).toBase64());
}

void TPvEncryptUtilClass::Base64Decode(const QString& text, QString& result)
{
    result = ansiText(base64DecodeGroups(ansiBytes(text)));
}

bool TPvEncryptUtilClass::DecryptText(const QString& cipherText, QString& plainText)
{
    return DecryptTextWithKey(cipherText, PvDefaultPassPhrase(), plainText);
}

// Opens the sealed text and accepts it only if the marker stands at the end. plainText is cleared
// first, so it must not be the string passed as cipherText; it stays empty whenever the result is
// false.
bool TPvEncryptUtilClass::DecryptTextWithKey(const QString& cipherText, const QString& passPhrase, QString& plainText)
{
    plainText.clear();
    if (cipherText.isEmpty())
        return false;
    QByteArray plain;
    if (!open(cipherText, passPhrase, plain))
        return false;
    QString text = QString::fromUtf8(plain);
    if (!text.endsWith(QLatin1String(kMarker)))
        return false;
    text.chop(4);
    plainText = text;
    return true;
}

bool TPvEncryptUtilClass::EncryptText(const QString& plainText, QString& cipherText)
{
    return EncryptTextWithKey(plainText, PvDefaultPassPhrase(), cipherText);
}

bool TPvEncryptUtilClass::EncryptTextWithKey(const QString& plainText, const QString& passPhrase, QString& cipherText)
{
    // Because of the marker even an empty text has content to seal: it is stored as "[OK]" and
    // decrypts to an empty string with result true.
    cipherText = seal((plainText + QLatin1String(kMarker)).toUtf8(), passPhrase);
    return !cipherText.isEmpty();
}

// Failure shows only as an empty cipherText. Without the marker, DecryptTextWithKey rejects the
// result unless the plain text itself ends in "[OK]"; open reads it directly.
void TPvEncryptUtilClass::Encrypt3DESText(const QString& plainText, const QString& passPhrase, QString& cipherText)
{
    // The same authenticated cipher as the other operations; no marker, as before.
    cipherText = seal(plainText.toUtf8(), passPhrase);
}
