#pragma once
// The one place where the database layer hashes and ciphers secrets (OpenSSL libcrypto).
#include "foundation/PvCipher.h"

#include <QString>

namespace pv {

class DBCrypto {
public:
    // Salted slow hash of a password: "PBKDF2-SHA256$<iterations>$<salt>$<hash>" (base64 parts).
    static QString hashPassword(const QString& password);
    // Constant-time check against a stored hash. Older files hold 40 hex digits of SHA-1 over
    // the Latin-1 text; those are still accepted.
    static bool verifyPassword(const QString& password, const QString& stored);
    static bool isLegacyHash(const QString& stored);

    // AES-256-GCM with a key derived from keyText by PBKDF2 (salt per text). The result is
    // printable: "PV1$<iterations>$<salt+nonce+cipher+tag in base64>". An empty keyText is the
    // keyless form. Decrypt gives an empty text when the key is wrong or the data damaged.
    static QString encrypt(const QString& text, const QString& keyText, int iterations = kKeyIterations);
    static QString decrypt(const QString& cipherText, const QString& keyText);

    // A new random GUID text "{XXXXXXXX-...}" in upper case.
    static QString newGuidText();

    static constexpr int kSaltSize = 16;
    // The length of encrypt's result for a text of plainBytes bytes in UTF-8.
    static constexpr int sealedLength(int plainBytes, int iterations)
    {
        int digits = 1;
        for (int i = iterations; i >= 10; i /= 10)
            ++digits;
        const int blob = kSaltSize + cipher::kNonceSize + plainBytes + cipher::kTagSize;
        return 5 + digits + (blob + 2) / 3 * 4; // "PV1$" <iterations> "$" <base64>
    }

    static constexpr int kHashIterations = 120000;
    static constexpr int kKeyIterations = 120000;
    // For keys that are random GUIDs already: no stretching needed.
    static constexpr int kRandomKeyIterations = 1000;
};

} // namespace pv
