#pragma once
// The one home of the program's cipher primitives (OpenSSL libcrypto): random bytes, PBKDF2-SHA256,
// AES-256-GCM and constant-time comparison. Stored formats belong to the callers.
#include <QByteArray>

namespace pv::cipher {

inline constexpr int kKeySize = 32;
inline constexpr int kNonceSize = 12;
inline constexpr int kTagSize = 16;

// Cryptographically random bytes; aborts when the system has no random source.
QByteArray randomBytes(int size);
// Empty when the derivation fails.
QByteArray pbkdf2Sha256(const QByteArray& secret, const QByteArray& salt, int iterations, int size);
// AES-256-GCM: the result is the cipher text followed by the 16-byte tag; aad is bound, not stored.
bool seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& plain,
          QByteArray& cipherAndTag);
// False when the key is wrong or anything was changed.
bool open(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& cipherAndTag,
          QByteArray& plain);
// Equal sizes and bytes, compared in constant time; two empty arrays are not a match.
bool sameBytes(const QByteArray& a, const QByteArray& b);
void cleanse(QByteArray& secret);

} // namespace pv::cipher
