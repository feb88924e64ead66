#include "core/db/DBCrypto.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QUuid>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace pv {

namespace {

constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kMaxIterations = 5000000; // bounds the work a damaged or hostile value can ask for

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
        qFatal("random source failed");
    return b;
}

QByteArray pbkdf2(const QString& secret, const QByteArray& salt, int iterations, int size)
{
    const QByteArray pw = secret.toUtf8();
    QByteArray out(size, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), size,
                          reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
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
    return sameBytes(pbkdf2(password, salt, iterations, expected.size()), expected);
}

QString DBCrypto::encrypt(const QString& text, const QString& keyText, int iterations)
{
    const QByteArray salt = randomBytes(kSaltSize);
    const QByteArray nonce = randomBytes(kNonceSize);
    const QByteArray key = pbkdf2(keyText, salt, iterations, 32);
    const QByteArray plain = text.toUtf8();
    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(nonce.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                             reinterpret_cast<const unsigned char*>(plain.constData()), plain.size())
            == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    cipher.truncate(total);
    return QStringLiteral("PV1$%1$%2").arg(iterations).arg(QString::fromLatin1((salt + nonce + cipher + tag).toBase64()));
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
    if (blob.size() < kSaltSize + kNonceSize + kTagSize)
        return {};
    const QByteArray salt = blob.left(kSaltSize);
    const QByteArray nonce = blob.mid(kSaltSize, kNonceSize);
    const QByteArray cipher = blob.mid(kSaltSize + kNonceSize, blob.size() - kSaltSize - kNonceSize - kTagSize);
    QByteArray tag = blob.right(kTagSize);
    const QByteArray key = pbkdf2(keyText, salt, iterations, 32);
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(nonce.constData()))
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                             reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size())
            == 1;
    total = len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    plain.truncate(total + len);
    return QString::fromUtf8(plain);
}

QString DBCrypto::newGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace pv
