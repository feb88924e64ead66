/*
 * Checks hashing, Base64 and pass phrase encryption through one utility object, which hands its
 * results back in QString arguments. Output strings are often filled with "stale" first, so that
 * an empty result proves the call cleared them. The default pass phrase is not held by the
 * fixture: free functions read, set and reload it for the whole process, so a test that changes it
 * must put it back before it ends.
 */
#include "system_service/PvEncryptUtil.h"
#include "system_service/PvLibRegEdit.h"

#include "common/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so neither the utility object nor the
// temporary folder carries over from one test to the next.
class EncryptUtil : public ::testing::Test {
protected:
    pv::IntfPtr<TPvEncryptUtilClass> util = pv::makeIntf<TPvEncryptUtilClass>();
    pvtest::TempFolder temp;
};

struct HashCase {
    // Kind 0 hands the text back unchanged, 1 gives MD5 and 2 gives SHA-1, both as upper-case hex;
    // 3 stands for an unknown kind, which yields an empty string.
    std::uint8_t kind;
    const char* text;
    const char* expected;
};

TEST_F(EncryptUtil, HashTextByKind)
{
    const HashCase cases[] = {
        {0, "abc", "abc"},
        {1, "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {2, "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {1, "", "D41D8CD98F00B204E9800998ECF8427E"},
        {3, "abc", ""},
    };
    for (const HashCase& c : cases) {
        QString out = QStringLiteral("stale");
        util->HashText(QString::fromUtf8(c.text), c.kind, out);
        // The cast makes the message show a number, since a stream prints a std::uint8_t as a
        // character.
        EXPECT_EQ(out, QString::fromLatin1(c.expected)) << "kind " << int(c.kind);
    }
}

TEST_F(EncryptUtil, TextDigestsUseUtf8OrAnsiBytes)
{
    // "é" is C3 A9 in UTF-8 and E9 in the ANSI code page.
    const QString text = QString::fromUtf8("\xc3\xa9");
    QString utf8, ansi;
    // The flag picks the bytes that are hashed: true for UTF-8, false for ANSI. The same text
    // therefore has two digests, and both sides must agree on the flag before comparing them.
    util->MD5Text(text, true, utf8);
    util->MD5Text(text, false, ansi);
    EXPECT_EQ(utf8, QString::fromLatin1(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Md5).toHex().toUpper()));
    EXPECT_EQ(ansi, QString::fromLatin1(QCryptographicHash::hash("\xe9", QCryptographicHash::Md5).toHex().toUpper()));
    QString sha;
    util->SHA1Text(text, true, sha);
    EXPECT_EQ(sha.size(), 40);
}

TEST_F(EncryptUtil, FilesAndStreams)
{
    const QString file = temp.file("data.bin");
    ASSERT_TRUE(pvtest::writeFile(file, "abc"));
    QString md5, sha1, raw;
    util->MD5File(file, md5);
    util->SHA1File(file, sha1);
    // Kind 0 does no hashing here either, so the result is the file's content as text.
    util->HashFile(file, 0, raw);
    EXPECT_EQ(md5, "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(sha1, "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(raw, "abc");

    QString missing = QStringLiteral("stale");
    // A file that cannot be opened is reported only by an empty digest; the test expects no
    // exception.
    util->MD5File(temp.file("none"), missing);
    EXPECT_TRUE(missing.isEmpty());
    util->HashFile(temp.file("none"), 1, missing);
    EXPECT_TRUE(missing.isEmpty());

    // A stream is hashed from its start whatever its position.
    QBuffer buffer;
    buffer.setData("abc");
    buffer.open(QIODevice::ReadOnly);
    // Hashing from the current position would cover just "c" and miss the file's digest.
    buffer.seek(2);
    QString streamMd5;
    util->HashStream(&buffer, 1, streamMd5);
    EXPECT_EQ(streamMd5, md5);
    QString none = QStringLiteral("stale");
    util->HashStream(nullptr, 1, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(EncryptUtil, Base64)
{
    QString out;
    util->Base64Encode("ab", out);
    EXPECT_EQ(out, "YWI=");
    util->Base64Encode("a", out);
    EXPECT_EQ(out, "YQ==");
    // 100 bytes encode to 136 characters, well past the 76 at which MIME encoders wrap, so a line
    // break would show up here.
    util->Base64Encode(QString(100, QLatin1Char('x')), out);
    EXPECT_FALSE(out.contains('\n'));

    const struct {
        const char* in;
        const char* out;
    } decode[] = {{"YWI", ""}, {"YWI=", "ab"}, {"YQ==", "a"}, {"YWJj", "abc"}, {"YWJjZA==xy", "abcd"}, {"", ""}};
    // Only whole groups of four characters count: "YWI" gives nothing, and in "YWJjZA==xy" the
    // groups YWJj and ZA== give "abcd" while the trailing "xy" is dropped.
    for (const auto& c : decode) {
        util->Base64Decode(QString::fromLatin1(c.in), out);
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST_F(EncryptUtil, EncryptDecryptRoundTrips)
{
    const QString texts[] = {QStringLiteral("secret"), QString(), QStringLiteral("ends with [OK]"),
                             QString::fromUtf8("日本語 пароль")};
    // The empty text matters because its decrypted form looks like the cleared output of a
    // failure; only the returned bool tells the two apart.
    for (const QString& plain : texts) {
        QString cipher, back;
        ASSERT_TRUE(util->EncryptTextWithKey(plain, "phrase", cipher));
        EXPECT_TRUE(util->DecryptTextWithKey(cipher, "phrase", back));
        EXPECT_EQ(back, plain);

        ASSERT_TRUE(util->EncryptText(plain, cipher));
        EXPECT_TRUE(util->DecryptText(cipher, back));
        EXPECT_EQ(back, plain);
    }
    // A fresh nonce and salt each time.
    QString a, b;
    // Equal texts under one key give different ciphers, so encrypted values cannot be compared to
    // find out whether their texts match.
    util->EncryptTextWithKey("same", "k", a);
    util->EncryptTextWithKey("same", "k", b);
    EXPECT_NE(a, b);
}

TEST_F(EncryptUtil, WrongKeyTamperingAndGarbageFail)
{
    QString cipher, plain = QStringLiteral("stale");
    util->EncryptTextWithKey("secret", "right", cipher);
    EXPECT_FALSE(util->DecryptTextWithKey(cipher, "wrong", plain));
    EXPECT_TRUE(plain.isEmpty());

    QByteArray raw = QByteArray::fromBase64(cipher.toLatin1());
    // Flipping one bit in the decoded bytes and encoding them again keeps the Base64 well formed,
    // so the refusal has to come from decryption and not from the decoder.
    raw[raw.size() - 20] = char(raw[raw.size() - 20] ^ 1);
    plain = QStringLiteral("stale");
    EXPECT_FALSE(util->DecryptTextWithKey(QString::fromLatin1(raw.toBase64()), "right", plain));
    EXPECT_TRUE(plain.isEmpty());

    // The last two entries are well-formed Base64, so input that decodes cleanly must still be
    // refused when it is no cipher.
    for (const char* bad : {"", "not base64 !!", "AAAA", "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXo="}) {
        plain = QStringLiteral("stale");
        EXPECT_FALSE(util->DecryptTextWithKey(QString::fromLatin1(bad), "right", plain)) << bad;
        EXPECT_TRUE(plain.isEmpty());
    }
    // The keyless form uses the default pass phrase, which is a setting.
    QString keyless;
    util->EncryptText("x", keyless);
    EXPECT_TRUE(util->DecryptTextWithKey(keyless, PvDefaultPassPhrase(), plain));
    EXPECT_FALSE(util->DecryptTextWithKey(keyless, "other", plain));
}

TEST_F(EncryptUtil, DefaultPassPhraseIsASetting)
{
    // Set before the reload, so that the settings store is looked up in the temporary folder and
    // not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", temp.path().toUtf8());
    PvReloadDefaultPassPhrase();
    EXPECT_TRUE(PvDefaultPassPhrase().isEmpty()); // the default when the store has none

    auto store = pv::makeIntf<TPvLibRegEdit>();
    ASSERT_TRUE(store->WriteString(HKEY_CURRENT_USER, "Software\\Parvane\\Qessik\\Security", "from store",
                                   "DefaultPassPhrase"));
    // The reload brings the value just written to the store into the process.
    PvReloadDefaultPassPhrase();
    EXPECT_EQ(PvDefaultPassPhrase(), "from store");
    QString sealed, opened;
    util->EncryptText("z", sealed);
    EXPECT_TRUE(util->DecryptTextWithKey(sealed, "from store", opened));
    qunsetenv("XDG_CONFIG_HOME");
    // Clears the phrase loaded from the temporary store, which would otherwise stay in force for
    // later tests.
    PvSetDefaultPassPhrase(QString());

    // Kept for the restore at the end. The checks in between use EXPECT, which carries on after a
    // failure; a failing ASSERT would return early and leave "changed" set.
    const QString before = PvDefaultPassPhrase();
    QString cipher, plain;
    util->EncryptText("x", cipher);
    PvSetDefaultPassPhrase("changed");
    // Keyless decryption uses the phrase in force now, not the one at encryption time, so changing
    // the setting makes earlier keyless ciphers unreadable.
    EXPECT_FALSE(util->DecryptText(cipher, plain));
    util->EncryptText("y", cipher);
    EXPECT_TRUE(util->DecryptTextWithKey(cipher, "changed", plain));
    EXPECT_EQ(plain, "y");
    PvSetDefaultPassPhrase(before);
}

TEST_F(EncryptUtil, Encrypt3DESGivesBase64Cipher)
{
    QString cipher;
    util->Encrypt3DESText("plain", "k", cipher);
    EXPECT_FALSE(cipher.isEmpty());
    // Decoding first gives the check its meaning: unencrypted "plain" would appear as "cGxhaW4="
    // in Base64 and slip past a search of the encoded text.
    EXPECT_FALSE(QByteArray::fromBase64(cipher.toLatin1()).contains("plain"));
}

} // namespace
