#pragma once
// Hashes, Base64 and the encryption of short texts (stored account passwords, option lists).
#include "system_service/PvSystemServiceIntf.h"

#include <QByteArray>

// The pass phrase that EncryptText/DecryptText use: a setting, never a constant. Read once from the
// settings store (HKEY_CURRENT_USER "Software\Parvane\Qessik\Security", value "DefaultPassPhrase"),
// empty when it is not there; PvSetDefaultPassPhrase replaces it for the process.
void PvSetDefaultPassPhrase(const QString& passPhrase);
QString PvDefaultPassPhrase();
// Reads the setting again on next use (after the store changed).
void PvReloadDefaultPassPhrase();

class TPvEncryptUtilClass : public pv::InterfacedObject<IPvEncryptUtil> {
public:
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
    bool DecryptText(const QString& cipherText, QString& plainText) override;
    bool DecryptTextWithKey(const QString& cipherText, const QString& passPhrase, QString& plainText) override;
    bool EncryptText(const QString& plainText, QString& cipherText) override;
    bool EncryptTextWithKey(const QString& plainText, const QString& passPhrase, QString& cipherText) override;
    void Encrypt3DESText(const QString& plainText, const QString& passPhrase, QString& cipherText) override;

    // The byte-level pieces, for the facade and the tests.
    static QByteArray ansiBytes(const QString& text);
    static QString ansiText(const QByteArray& bytes);
    static QByteArray base64DecodeGroups(const QByteArray& text);
    // Sealed form: Base64 of version | salt | nonce | cipher text | tag. Empty on failure.
    static QString seal(const QByteArray& plain, const QString& passPhrase);
    // False when the text is not a sealed form, the pass phrase is wrong or the data was changed.
    static bool open(const QString& sealed, const QString& passPhrase, QByteArray& plain);
};
