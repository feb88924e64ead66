/*
 * Checks the static helpers of TPvLibUtils against fixed expected results: code pages, content
 * types, URL and entity coding, marker search, time, ids, temporary files and streams. Much of it
 * is table driven, where a loop feeds rows to a helper and SCOPED_TRACE names the row that failed.
 * The code page index links the table tests to the stream test, because the same number selects
 * the encoding in both. Index 0 is special: writing with it gives UTF-16 little-endian, while
 * reading with it lets the content decide. The tests share no state and can run in any order, but
 * the time test depends on the machine's clock and zone, and the temporary file test writes to
 * disk.
 */
#include "foundation/PvLibUtils.h"

#include "common/TestSupport.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// One expected row of the code page table. The index is an int here and is narrowed to
// std::uint8_t at the call, so values must stay within 0 to 255.
struct CodePageCase {
    int index;
    int codePage;
    const char* name;
};

TEST(LibUtilsTables, CodePageRowsByIndex)
{
    // With 48 rows the last valid index is 47. Index 200 lies past the end and must give the same
    // result as row 0, not fail. Rows 1 and 2 deliberately expect the same values.
    const CodePageCase cases[] = {
        {47, 0, "Ansi"},          {1, 1200, "utf-16"},   {2, 1200, "utf-16"},       {3, 65001, "utf-8"},
        {45, 65000, "utf-7"},     {6, 1201, "unicodefffe"}, {18, 932, "shift_jis"}, {35, 50220, "iso-2022-jp"},
        {36, 50221, "csiso2022jp"}, {44, 54936, "gb18030"}, {46, 20127, "us-ascii"}, {0, 0, "default"},
        {200, 0, "default"},
    };
    EXPECT_EQ(TPvLibUtils::CodePageRowCount(), 48);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TPvLibUtils::GetCodePageRec(static_cast<std::uint8_t>(c.index)).CodePage, c.codePage);
        EXPECT_EQ(TPvLibUtils::GetCodePageRec(static_cast<std::uint8_t>(c.index)).Name, QString::fromLatin1(c.name));
    }
}

// The expected bytes are a QByteArray because some encodings contain zero bytes. Those rows pass
// an explicit length, since the constructor would otherwise stop at the first zero.
struct EncodeCase {
    int index;
    const char16_t* text;
    QByteArray bytes;
};

// Encoding and decoding by index, through Qt (Unicode) and iconv (the rest).
TEST(LibUtilsTables, TextAndBytesByCodePageIndex)
{
    // Index 0 writes each UTF-16 unit low byte first, so é (U+00E9) becomes E9 00, while index 6
    // writes the high byte first, so A becomes 00 41. In UTF-7 a plus sign opens a shifted run, so
    // a literal one is written as "+-".
    const EncodeCase cases[] = {
        {0, u"Aé", QByteArray("A\0\xE9\0", 4)},
        {3, u"中", QByteArray("\xE4\xB8\xAD")},
        {6, u"A", QByteArray("\0A", 2)},
        {4, u"中文", QByteArray("\xD6\xD0\xCE\xC4")},          // gb2312 (code page 936)
        {5, u"中", QByteArray("\xA4\xA4")},                     // big5
        {8, u"Жж", QByteArray("\xC6\xE6")},                     // windows-1251
        {9, u"€", QByteArray("\x80")},                          // windows-1252
        {18, u"日本", QByteArray("\x93\xFA\x96\x7B")},           // shift_jis
        {23, u"é", QByteArray("\xE9")},                         // iso-8859-1
        {33, u"€", QByteArray("\xA4")},                         // iso-8859-15
        {47, u"é€", QByteArray("\xE9\x80")},                    // the ANSI stand-in
        {20, u"A", QByteArray("A\0\0\0", 4)},                   // utf-32
        {44, u"中", QByteArray("\xD6\xD0")},                    // gb18030
        {45, u"A+", QByteArray("A+-")},                         // utf-7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TPvLibUtils::TextToRawString(text, static_cast<std::uint8_t>(c.index)), c.bytes);
        // Index 0 is left out of the way back because decoding with it picks the encoding from the
        // content, so it does not simply reverse the UTF-16 that was written.
        if (c.index != 0)
            EXPECT_EQ(TPvLibUtils::RawStringToText(c.bytes, static_cast<std::uint8_t>(c.index)), text);
    }
}

TEST(LibUtilsTables, UnavailableCodePagesFallBackToAnsiAndBadBytesDoNotFail)
{
    // DOS-720 and hz-gb-2312 are not provided here: the ANSI stand-in takes over.
    EXPECT_EQ(TPvLibUtils::GetEncoding(16).codePage(), 1252);
    EXPECT_EQ(TPvLibUtils::GetEncoding(43).codePage(), 1252);
    // A character outside the code page becomes '?'.
    EXPECT_EQ(TPvLibUtils::TextToRawString(QString::fromUtf16(u"a中b"), 47), QByteArray("a?b"));
    // The emoji takes two UTF-16 units but must give a single '?', so replacement works per
    // character and not per unit.
    EXPECT_EQ(TPvLibUtils::TextToRawString(QString::fromUtf16(u"a😀b"), 8), QByteArray("a?b"));
    // Bytes that are not valid in the encoding decode to U+FFFD, never a failure.
    EXPECT_EQ(TPvLibUtils::RawStringToText(QByteArray("a\xFF\xFE" "b"), 3), QString::fromUtf16(u"a\uFFFD\uFFFDb"));
    // 0x81 opens a two-byte character in code page 936. With the input ending there, the
    // unfinished pair becomes one U+FFFD and the text before it survives.
    EXPECT_EQ(TPvLibUtils::RawStringToText(QByteArray("a\x81"), 4), QString::fromUtf16(u"a\uFFFD"));
    // A byte-order mark at the start is not text.
    EXPECT_EQ(TPvLibUtils::RawStringToText(QByteArray("\xEF\xBB\xBFok"), 3), QStringLiteral("ok"));
}

TEST(LibUtilsTables, RawStringIndexZeroFollowsTheDocumentsCharset)
{
    // The charset is declared without quotes in the meta tag, and the three UTF-8 bytes of the
    // Chinese character must come back as one character.
    const QByteArray utf8Html = QString::fromUtf16(u"<html><head><meta charset=utf-8></head><body>中</body></html>").toUtf8();
    EXPECT_TRUE(TPvLibUtils::RawStringToText(utf8Html, 0).contains(QString::fromUtf16(u"中")));
    // No charset is declared here, so the bytes are read as ANSI, where E9 is é.
    const QByteArray ansi("<p>caf\xE9</p>");
    EXPECT_EQ(TPvLibUtils::RawStringToText(ansi, 0), QString::fromUtf16(u"<p>café</p>"));
}

// The text is passed as a QString, already decoded, so the answer can rest only on the markup and
// its declarations, not on raw bytes.
struct Utf8DocCase {
    const char* text;
    bool utf8;
};

TEST(LibUtilsTables, IsUTF8Document)
{
    // XML counts as UTF-8 unless its declaration names another encoding. HTML with a head needs a
    // UTF-8 charset in it, yet the HTML row without any head is expected to be true. Text with no
    // markup is false.
    const Utf8DocCase cases[] = {
        {"<HTML><BODY>x</BODY></HTML>", true},
        {"<html><head><title>t</title></head><body></body></html>", false},
        {"<html><head><meta content=\"text/html; charset=UTF-8\"></head><body></body></html>", true},
        {"<?xml version=\"1.0\"?><a/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a/>", false},
        {"plain text", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TPvLibUtils::IsUTF8Document(QString::fromLatin1(c.text)), c.utf8);
    }
}

struct MimeCase {
    const char* ext;
    const char* type;
};

TEST(LibUtilsTables, ContentTypeByExtension)
{
    // One leading dot is ignored, but case matters: "jpg" is found and "JPG" is not. An extension
    // that is not found gives text/css, which is why that type appears so often. The key "xdm,
    // xdma" is one whole string, so "xdm" alone misses, and ".tar.gz" is not reduced to its last
    // part. An empty extension has its own result, different from the fallback.
    const MimeCase cases[] = {
        {"jpg", "image/jpeg"},        {".jpg", "image/jpeg"},      {"JPG", "text/css"},
        {"", "application/activemessage"}, {"xls", "application/x-excel"}, {"xsl", "text/xsl"},
        {"ppt", "application/mspowerpoint"}, {"png", "image/png"},  {"xdm, xdma", "application/x-xdma"},
        {"xdm", "text/css"},          {"vrt", "x-world/x-vrt"},    {"Z", "application/x-compress"},
        {"nosuch", "text/css"},       {"mp3", "audio/mpeg"},       {".tar.gz", "text/css"},
    };
    EXPECT_EQ(TPvLibUtils::ContentTypeRowCount(), 177);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(TPvLibUtils::GetContentTypeByExt(QString::fromLatin1(c.ext)), QString::fromLatin1(c.type));
    }
}

// One input with the three encodings expected of it. HTTPEncodeText takes no charset flag, and its
// results for é and 中 match the ANSI column.
struct EncoderCase {
    const char16_t* text;
    const char* url;      // URLEncode, UTF-8
    const char* urlAnsi;  // URLEncode, ANSI
    const char* form;     // HTTPEncodeText
};

TEST(LibUtilsEncoders, UrlAndFormEncoders)
{
    // The two encoders differ in what they leave alone. URLEncode keeps the tilde and escapes
    // !$'()*@, while HTTPEncodeText does the opposite and turns a space into '+'. Hex digits are
    // lower case. A character missing from ANSI first becomes '?' and is then escaped, so 中 gives
    // %3f.
    const EncoderCase cases[] = {
        {u"a b", "a%20b", "a%20b", "a+b"},
        {u"~x-y.z_", "~x-y.z_", "~x-y.z_", "%7ex-y.z_"},
        {u"!$'()*@", "%21%24%27%28%29%2a%40", "%21%24%27%28%29%2a%40", "!$'()*@"},
        {u"a+b&c=d%", "a%2bb%26c%3dd%25", "a%2bb%26c%3dd%25", "a%2bb%26c%3dd%25"},
        {u"é", "%c3%a9", "%e9", "%e9"},
        {u"中", "%e4%b8%ad", "%3f", "%3f"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TPvLibUtils::URLEncode(text, true), QString::fromLatin1(c.url));
        EXPECT_EQ(TPvLibUtils::URLEncode(text, false), QString::fromLatin1(c.urlAnsi));
        EXPECT_EQ(TPvLibUtils::HTTPEncodeText(text), QString::fromLatin1(c.form));
    }
}

// The output is bytes, not text, because the decoder only undoes the escapes and leaves the
// charset to the caller.
struct DecodeCase {
    const char* in;
    QByteArray out;
};

TEST(LibUtilsEncoders, FormDecoderFallsBackOnMalformedEscapes)
{
    // A doubled percent sign stands for one. A single malformed escape makes the whole input come
    // back untouched: in "bad%zz+x" even the plus sign stays and is not turned into a space.
    const DecodeCase cases[] = {
        {"a+b%41", "a bA"}, {"100%%", "100%"}, {"%e9t%C3%A9", "\xE9t\xC3\xA9"},
        {"bad%4", "bad%4"}, {"bad%zz+x", "bad%zz+x"}, {"end%", "end%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TPvLibUtils::HTTPDecodeText(QString::fromLatin1(c.in)), c.out);
    }
}

// Each input has two expectations, since DecodeNumericEntities must leave named entities as they
// are while HTMLDecodeText resolves them too.
struct EntityCase {
    const char16_t* in;
    const char16_t* numeric; // DecodeNumericEntities
    const char16_t* text;    // HTMLDecodeText
};

TEST(LibUtilsEncoders, HtmlEntities)
{
    // Hexadecimal is recognised with a dollar sign, so &#$4E2D; and &#20013; are the same
    // character, while the &#x41; form stays as it is. 128512 is above 65535 and becomes a
    // surrogate pair; 9999999 is beyond the Unicode limit of 1114111 and is left alone. Decoding
    // is a single pass, so &amp;lt; ends as &lt; and not as '<'.
    const EntityCase cases[] = {
        {u"&#65;", u"A", u"A"},
        {u"&#x41;", u"&#x41;", u"&#x41;"},
        {u"&#$4E2D;&#20013;", u"中中", u"中中"},
        {u"&#128512;", u"😀", u"😀"},
        {u"a &amp; b &lt;c&gt; &quot;", u"a &amp; b &lt;c&gt; &quot;", u"a & b <c> \""},
        {u"&apos;x&apos; &amp;lt;", u"&apos;x&apos; &amp;lt;", u"'x' &lt;"},
        {u"&#;&#", u"&#;&#", u"&#;&#"},
        {u"&#9999999;", u"&#9999999;", u"&#9999999;"},
        {u"no entities", u"no entities", u"no entities"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(TPvLibUtils::DecodeNumericEntities(in), QString::fromUtf16(c.numeric));
        EXPECT_EQ(TPvLibUtils::HTMLDecodeText(in), QString::fromUtf16(c.text));
    }
    // The flag decides whether named entities are decoded; numeric ones are decoded either way. An
    // unknown name such as &nbsp; is kept and does not stop the rest from being decoded.
    EXPECT_EQ(TPvLibUtils::DecodeHTMLEntities(QStringLiteral("&lt;&#65;"), true), QStringLiteral("<A"));
    EXPECT_EQ(TPvLibUtils::DecodeHTMLEntities(QStringLiteral("&lt;&#65;"), false), QStringLiteral("&lt;A"));
    EXPECT_EQ(TPvLibUtils::DecodeHTMLEntities(QStringLiteral("&nbsp;&#65;"), true), QStringLiteral("&nbsp;A"));
    // Unlike the lenient calls above, HTMLDecode throws on an entity it does not know. The
    // position in the message counts from 1, so the ampersand after "ab" is at 3.
    try {
        TPvLibUtils::HTMLDecode(QStringLiteral("ab&nbsp;"));
        FAIL() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid HTML encoded character (&nbsp;) at position 3"));
    }
    EXPECT_EQ(TPvLibUtils::XMLUnescape(QStringLiteral("&amp;lt; &apos;")), QStringLiteral("&lt; '"));
    EXPECT_EQ(TPvLibUtils::XMLEscape(QStringLiteral("<a b='&'>\"")),
              QStringLiteral("&lt;a b=&apos;&amp;&apos;&gt;&quot;"));
    // Covers empty text, text with nothing to escape, and special characters at the very start and
    // end. Escaping is not idempotent: an ampersand that already begins an entity is escaped
    // again.
    for (const auto& [text, escaped] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
             {u"", u""}, {u"plain ü text", u"plain ü text"}, {u"&&", u"&amp;&amp;"}, {u"a&", u"a&amp;"}, {u">b", u"&gt;b"},
             {u"&amp;", u"&amp;amp;"}})
        EXPECT_EQ(TPvLibUtils::XMLEscape(QString::fromUtf16(text)), QString::fromUtf16(escaped));
}

// The expected parts are also given for rows that fail, because SplitURL fills its outputs even
// when it returns false.
struct SplitCase {
    const char* url;
    bool ok;
    const char* host;
    bool https;
    int port;
    const char* path;
};

TEST(LibUtilsUrls, SplitURL)
{
    // Without a scheme the result is plain HTTP on port 80, and https defaults to 443. Outer
    // spaces are trimmed, backslashes become slashes and the host keeps its case. A "://" inside
    // the query must not be taken for the scheme. An unreadable port gives false and port 0, with
    // host and path still split off.
    const SplitCase cases[] = {
        {"https://api.example.com:8443/a/b?x=1&y=2", true, "api.example.com", true, 8443, "/a/b?x=1&y=2"},
        {"example.com\\dir\\file", true, "example.com", false, 80, "/dir/file"},
        {"  HTTPS://Example.com  ", true, "Example.com", true, 443, ""},
        {"http://h/?next=https://evil/", true, "h", false, 80, "/?next=https://evil/"},
        {"http://h:abc/", false, "h", false, 0, "/"},
        {"", false, "", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        QString host, path;
        // Starting from true and -1 shows that SplitURL really writes its outputs: no row expects
        // port -1, and the failing rows expect https to be false.
        bool https = true;
        int port = -1;
        EXPECT_EQ(TPvLibUtils::SplitURL(QString::fromLatin1(c.url), host, https, port, path), c.ok);
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(https, c.https);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, QString::fromLatin1(c.path));
    }
}

struct BetweenCase {
    const char* text;
    const char* start;
    const char* end;
    bool ignoreCase;
    const char* result;
};

TEST(LibUtilsMarkers, TextBetweenMarkers)
{
    // The first match wins. An empty start marker means from the beginning and an empty end marker
    // means to the end, whereas a marker that is given but not found yields an empty result.
    const BetweenCase cases[] = {
        {"<a>x</a><a>y</a>", "<a>", "</a>", false, "x"},
        {"<A>x</A>", "<a>", "</a>", true, "x"},
        {"<A>x</A>", "<a>", "</a>", false, ""},
        {"abc", "", "c", false, "ab"},
        {"abc", "a", "", false, "bc"},
        {"abc", "a", "z", false, ""},
        {"abc", "z", "c", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TPvLibUtils::GetTextBetween(QString::fromLatin1(c.text), QString::fromLatin1(c.start),
                                              QString::fromLatin1(c.end), c.ignoreCase),
                  QString::fromLatin1(c.result));
    }
    EXPECT_EQ(TPvLibUtils::GetTextBetweenFromEnd(QStringLiteral("[a][b][c]"), QStringLiteral("["), QStringLiteral("]"), false),
              QStringLiteral("c"));
    // The markers go together with the text between them. The ignore-case flag comes before the
    // end marker here, not last as in GetTextBetween.
    EXPECT_EQ(TPvLibUtils::RemoveTextBetween(QStringLiteral("keep<x>drop</x>tail"), QStringLiteral("<X>"), true,
                                             QStringLiteral("</x>")),
              QStringLiteral("keeptail"));
    // With an empty end marker everything from the start marker on is cut; if the start marker is
    // absent, as in the next check, the text is unchanged.
    EXPECT_EQ(TPvLibUtils::RemoveTextBetween(QStringLiteral("keep<x>rest"), QStringLiteral("<x>"), false, QString()),
              QStringLiteral("keep"));
    EXPECT_EQ(TPvLibUtils::RemoveTextBetween(QStringLiteral("keep"), QStringLiteral("<x>"), false, QString()),
              QStringLiteral("keep"));
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(TPvLibUtils::TextPos(QStringLiteral("B"), QStringLiteral("abc"), true), 2);
    EXPECT_EQ(TPvLibUtils::TextPos(QStringLiteral("B"), QStringLiteral("abc"), false), 0);
    EXPECT_EQ(TPvLibUtils::GetRawTextBetween(QByteArray("x=caf\xE9;"), QStringLiteral("="), QStringLiteral(";"), false),
              QString::fromUtf16(u"café"));
}

TEST(LibUtilsTime, UnixConversionsUseTheStandardBias)
{
    // The bias is in minutes and is added to local time to reach UTC, hence the factor 60 for
    // seconds and the divisor 1440 for days below.
    const int bias = TPvLibUtils::TimeZoneBias();
    // 1970-01-02 00:00 local is one day after the epoch, shifted by the bias.
    const double day = 25570.0;
    EXPECT_EQ(TPvLibUtils::DateTimeToUnix(day), 86400 + bias * 60);
    // Half a second is added as a fraction of a day and must come out as exactly 500 milliseconds.
    EXPECT_EQ(TPvLibUtils::DateTimeToUnixMS(day + 0.5 / 86400.0), (86400 + bias * 60) * 1000LL + 500);
    EXPECT_EQ(TPvLibUtils::DateTimeToUnixText(day), QString::number(86400 + bias * 60));
    // Only the first 10 characters count.
    const double back = TPvLibUtils::UnixTextToDateTime(QStringLiteral("86400123456"));
    // The input has 11 digits, so 8640012345 seconds are used and the final 6 is dropped. Day
    // 25569 is the epoch, and the bias is subtracted to return to local time.
    EXPECT_NEAR(back, 25569.0 + 8640012345.0 / 86400.0 - bias / 1440.0, 1e-9);
    // Unreadable text gives now.
    EXPECT_NEAR(TPvLibUtils::UnixTextToDateTime(QStringLiteral("abc")), TPvLibUtils::NowDateTime(), 1.0 / 24);
    EXPECT_GE(TPvLibUtils::GetNowUnixText().toLongLong(), 1700000000LL);
}

TEST(LibUtilsIds, GUIDHexID)
{
    const QString fresh = TPvLibUtils::GetGUIDHexID();
    EXPECT_EQ(fresh.size(), 32);
    EXPECT_EQ(fresh, fresh.toUpper());
    // A GUID that is passed in loses its braces and four dashes, 38 characters down to 32, but
    // keeps its letter case, unlike a fresh one, which is upper case.
    EXPECT_EQ(TPvLibUtils::GetGUIDHexID(QStringLiteral("{2cc9ad14-d9d5-4e38-917a-fc6a448f3102}")),
              QStringLiteral("2cc9ad14d9d54e38917afc6a448f3102"));
    EXPECT_THROW(TPvLibUtils::GetGUIDHexID(QStringLiteral("{short}")), pv::Exception);
}

TEST(LibUtilsTempFiles, UniqueFilesAndFoldersInAPrivateFolder)
{
    // The call creates the file on disk and does not just propose a name, so the test has to
    // remove what it gets.
    const QString a = TPvLibUtils::GetTempFileOrFolder(QStringLiteral("pv"), false);
    const QString b = TPvLibUtils::GetTempFileOrFolder(QStringLiteral("pv"), false);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_TRUE(a.endsWith(QLatin1String(".tmp")));
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QLatin1String("pv")));
    const QFileInfo folderInfo(QFileInfo(a).absolutePath());
    // The comparison with an empty set means that none of the three masked permissions may be
    // present on the containing folder.
    EXPECT_EQ(folderInfo.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    const QString dir = TPvLibUtils::GetTempFileOrFolder(QStringLiteral("pvd"), true);
    EXPECT_TRUE(dir.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // Dropping the trailing slash gives the folder's base name; no .tmp file of that name may
    // remain beside it.
    EXPECT_FALSE(QFileInfo::exists(dir.chopped(1) + QStringLiteral(".tmp")));
    QFile::remove(a);
    QFile::remove(b);
    // rmdir removes only an empty folder, so nothing may be put into it before this point.
    QDir().rmdir(dir);
}

TEST(LibUtilsStreams, StreamTextByIndexAndBom)
{
    QBuffer bom;
    bom.open(QIODevice::ReadWrite);
    TPvLibUtils::RawStringToStream(QByteArray("\xEF\xBB\xBFhi"), bom);
    EXPECT_TRUE(TPvLibUtils::HasUTF8BOM(bom));
    // The mark selects UTF-8 but stays in the text as U+FEFF, whereas RawStringToText drops it.
    // The position must be back at 0 afterwards.
    EXPECT_EQ(TPvLibUtils::StreamToText(bom, 0), QString(QChar(0xFEFF)) + QStringLiteral("hi"));
    EXPECT_EQ(bom.pos(), 0);
    QBuffer utf16;
    utf16.open(QIODevice::ReadWrite);
    // No byte-order mark is written, so reading back with index 0 also checks that unmarked data
    // of this kind is taken as UTF-16.
    TPvLibUtils::TextToStream(QStringLiteral("hi"), utf16, 0);
    EXPECT_EQ(TPvLibUtils::MemoryStreamToRawString(utf16), QByteArray("h\0i\0", 4));
    EXPECT_EQ(TPvLibUtils::StreamToText(utf16, 0), QStringLiteral("hi"));
    QByteArray decoded;
    // The return value is the number of decoded bytes: two groups of four characters less one
    // padding sign give 5. Three characters do not fill a group, and the result is 0.
    EXPECT_EQ(TPvLibUtils::Base64DecodeBuffer(QStringLiteral("aGVsbG8="), decoded), 5);
    EXPECT_EQ(decoded, QByteArray("hello"));
    EXPECT_EQ(TPvLibUtils::Base64DecodeBuffer(QStringLiteral("aGV"), decoded), 0);
    EXPECT_EQ(TPvLibUtils::Base64DecodeUTF8Text(QStringLiteral("5Lit")), QString::fromUtf16(u"中"));
    EXPECT_EQ(TPvLibUtils::GetTextAfterLast(QStringLiteral("a/b/c"), QStringLiteral("/")), QStringLiteral("c"));
    EXPECT_EQ(TPvLibUtils::GetTextAfterLast(QStringLiteral("abc"), QStringLiteral("/")), QStringLiteral("abc"));
}

} // namespace
