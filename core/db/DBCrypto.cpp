/*
 * Turns passwords into stored hashes, checks them, and seals texts under a key derived from a key
 * text. Both forms written here are separated by '$' and carry their own iteration count, so
 * verifyPassword and decrypt can still read values written with another count than the present
 * constants. The primitives come from the cipher namespace; this code settles the format, its
 * parsing and the limits on what is accepted.
 */
#include "core/db/DBCrypto.h"

#include "foundation/PvCipher.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QUuid>

namespace pv {

namespace {

constexpr int kSaltSize = DBCrypto::kSaltSize;
constexpr int kHashSize = 32;
constexpr int kMaxIterations = 5000000; // bounds the work a damaged or hostile value can ask for

QByteArray randomBytes(int n)
{
    return cipher::randomBytes(n);
}

QByteArray pbkdf2(const QString& secret, const QByteArray& salt, int iterations, int size)
{
    return cipher::pbkdf2Sha256(secret.toUtf8(), salt, iterations, size);
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return cipher::sameBytes(a, b);
}

} // namespace

QString DBCrypto::hashPassword(const QString& password)
{
    const QByteArray salt = randomBytes(kSaltSize);
    const QByteArray hash = pbkdf2(password, salt, kHashIterations, kHashSize);
    return QStringLiteral("PBKDF2-SHA256$%1$%2$%3")
        .arg(kHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool DBCrypto::isLegacyHash(const QString& stored)
{
    static const QString hex = QStringLiteral("0123456789ABCDEFabcdef");
    if (stored.size() != 40)
        return false;
    for (QChar c : stored)
        if (!hex.contains(c))
            return false;
    return true;
}

bool DBCrypto::verifyPassword(const QString& password, const QString& stored)
{
    // The two forms cannot be confused: the older one holds hex digits only, the newer one must
    // contain '$'.
    if (isLegacyHash(stored)) {
        const QByteArray digest = QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Sha1);
        return sameBytes(digest, QByteArray::fromHex(stored.toLatin1()));
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("PBKDF2-SHA256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    // Derives as many bytes as the stored hash has, so both sides of the comparison are equally
    // long.
    return sameBytes(pbkdf2(password, salt, iterations, expected.size()), expected);
}

QString DBCrypto::encrypt(const QString& text, const QString& keyText, int iterations)
{
    const QByteArray salt = randomBytes(kSaltSize);
    const QByteArray nonce = randomBytes(cipher::kNonceSize);
    QByteArray key = pbkdf2(keyText, salt, iterations, cipher::kKeySize);
    QByteArray sealed;
    const bool ok = cipher::seal(key, nonce, {}, text.toUtf8(), sealed);
    // The key is wiped before the result is looked at, so the failure path clears it too.
    cipher::cleanse(key);
    if (!ok)
        return {};
    return QStringLiteral("PV1$%1$%2").arg(iterations).arg(QString::fromLatin1((salt + nonce + sealed).toBase64()));
}

QString DBCrypto::decrypt(const QString& cipherText, const QString& keyText)
{
    const QStringList parts = cipherText.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts[0] != QLatin1String("PV1"))
        return {};
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return {};
    const QByteArray blob = QByteArray::fromBase64(parts[2].toLatin1());
    // An empty text still seals to salt, nonce and tag, which is exactly this size and passes;
    // anything shorter cannot be cut into its parts.
    if (blob.size() < kSaltSize + cipher::kNonceSize + cipher::kTagSize)
        return {};
    const QByteArray salt = blob.left(kSaltSize);
    const QByteArray nonce = blob.mid(kSaltSize, cipher::kNonceSize);
    QByteArray key = pbkdf2(keyText, salt, iterations, cipher::kKeySize);
    QByteArray plain;
    // What follows salt and nonce is passed on whole, the tag included.
    ok = cipher::open(key, nonce, {}, blob.mid(kSaltSize + cipher::kNonceSize), plain);
    cipher::cleanse(key);
    // A sealed empty text also comes back empty, so callers cannot tell it from a failure by the
    // result alone.
    return ok ? QString::fromUtf8(plain) : QString();
}

QString DBCrypto::newGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace pv
