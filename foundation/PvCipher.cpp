/*
 * Wraps libcrypto for random bytes, key derivation, AES-256-GCM, comparison and wiping of secrets.
 * The functions share no state; seal and open each build a cipher context that CtxPtr frees on
 * return. What seal produces goes back into open with the same key, nonce and aad. Both clear
 * their result first and fill it only on success, so a failed call leaves it empty.
 */
#include "foundation/PvCipher.h"

#include <QtGlobal>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace pv::cipher {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

} // namespace

QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    if (size > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), size) != 1)
        qFatal("random source failed");
    return b;
}

// The same secret, salt, iterations and size give the same bytes, so a caller must keep the last
// three to derive a key again.
QByteArray pbkdf2Sha256(const QByteArray& secret, const QByteArray& salt, int iterations, int size)
{
    QByteArray out(size, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), u(salt), int(salt.size()), iterations, EVP_sha256(),
                          size, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

// A nonce must never serve twice under one key, or GCM loses its protection. The output array must
// not be one of the inputs, as it is cleared before they are read.
bool seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& plain,
          QByteArray& cipherAndTag)
{
    cipherAndTag.clear();
    if (key.size() != kKeySize || nonce.size() != kNonceSize)
        return false;
    // Text and tag share one buffer: 5 plain bytes need 21. GCM does not pad, so len is 5, fin is
    // 0 and the tag lands at offset 5.
    QByteArray out(plain.size() + kTagSize, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // The nonce length has to be set before key and nonce go in, hence two init calls. Aad goes
    // first, with a null output, and the tag exists only after the final step.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) == 1
        && (aad.isEmpty() || EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) == 1)
        && EVP_EncryptUpdate(ctx.get(), dst, &len, u(plain), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), dst + len, &fin) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, dst + len + fin) == 1;
    if (!ok)
        return false;
    out.resize(len + fin + kTagSize);
    cipherAndTag = out;
    return true;
}

bool open(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& cipherAndTag,
          QByteArray& plain)
{
    plain.clear();
    if (key.size() != kKeySize || nonce.size() != kNonceSize || cipherAndTag.size() < kTagSize)
        return false;
    // Cannot be negative after the size check: 21 bytes leave 5 of cipher text, and exactly 16
    // mean an empty text.
    const int cipherLen = int(cipherAndTag.size()) - kTagSize;
    QByteArray tag = cipherAndTag.right(kTagSize);
    QByteArray out(cipherLen, Qt::Uninitialized);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    // The update writes text before the tag is compared in the final step, so it stays in the
    // local buffer until ok is known.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) == 1
        && (aad.isEmpty() || EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) == 1)
        && EVP_DecryptUpdate(ctx.get(), dst, &len, u(cipherAndTag), cipherLen) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), dst + len, &fin) == 1;
    if (!ok)
        return false;
    out.resize(len + fin);
    plain = out;
    return true;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

void cleanse(QByteArray& secret)
{
    // An ordinary fill just before clear() could be optimised away; OPENSSL_cleanse is not.
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace pv::cipher
