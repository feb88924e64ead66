#pragma once
// Stateless helpers every library compiles: code pages, MIME types, Unix time, temporary files,
// HTML/URL encoding, marker extraction and URL splitting. Safe on any thread.
#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

struct TPvEncodeCodePageRec {
    std::int32_t CodePage = 0;
    std::uint8_t Index = 0;
    QString Name;
};

struct TPvLkContentTypeRec {
    QString ContentType;
    QString Extension;
};

namespace pv {

// One text encoding by Windows code page, carried out by Qt (Unicode forms) or iconv (the rest).
class TextEncoding {
public:
    TextEncoding() = default;
    TextEncoding(std::int32_t codePage, QByteArray iconvName) : m_codePage(codePage), m_name(std::move(iconvName)) {}
    std::int32_t codePage() const { return m_codePage; }
    QByteArray name() const { return m_name; }
    // Without byte-order mark; a character the encoding lacks becomes '?'.
    QByteArray encode(const QString& text) const;
    // Bytes that are not valid in the encoding become U+FFFD. keepBom keeps an initial mark as U+FEFF.
    QString decode(const QByteArray& bytes, bool keepBom = false) const;

private:
    std::int32_t m_codePage = 0;
    QByteArray m_name;
};

// The stand-in for the Windows "ANSI" code page: Windows-1252.
const TextEncoding& ansiEncoding();

} // namespace pv

class TPvLibUtils {
public:
    // Identifiers and tables
    static QString GetGUIDHexID(const QString& guidText = QString()); // throws pv::Exception
    static QString GetContentTypeByExt(const QString& ext);
    static const TPvEncodeCodePageRec& GetCodePageRec(std::uint8_t index);
    static std::int32_t GetCodePage(std::uint8_t index);
    static pv::TextEncoding GetEncoding(std::uint8_t index);
    static int CodePageRowCount();
    static int ContentTypeRowCount();

    // Byte strings and text
    static QByteArray StreamToRawString(QIODevice& stream);
    static QString AnsiToText(const QByteArray& bytes);
    static QByteArray TextToAnsi(const QString& text);
    static QString RawStringToText(const QByteArray& bytes, std::uint8_t index);
    static QByteArray TextToRawString(const QString& text, std::uint8_t index);
    static QString StreamToText(QIODevice& stream, std::uint8_t index);
    static bool HasUTF8BOM(QIODevice& stream);
    static bool IsUTF8Document(const QString& text);
    static bool IsUTF8Data(const QByteArray& bytes);

    // Byte-string helpers of the web clients
    static void RawStringToMemoryStream(const QByteArray& bytes, QIODevice& stream);
    static QByteArray MemoryStreamToRawString(QIODevice& stream);
    static void TextToStream(const QString& text, QIODevice& stream, std::uint8_t index);
    static void RawStringToStream(const QByteArray& bytes, QIODevice& stream);
    static QString GetTextAfterLast(const QString& text, const QString& marker);
    static int Base64DecodeBuffer(const QString& text, QByteArray& buffer);
    static QString Base64DecodeUTF8Text(const QString& text);
    static QString XMLEscape(const QString& text);

    // Time; B is the standard bias of the local time zone in minutes (UTC = local + B)
    static std::int32_t TimeZoneBias();
    static std::int64_t DateTimeToUnixMS(pv::TDateTime value);
    static QString DateTimeToUnixMSText(pv::TDateTime value);
    static std::int64_t DateTimeToUnix(pv::TDateTime value);
    static QString DateTimeToUnixText(pv::TDateTime value);
    static QString GetNowUnixText();
    static QString GetNowUnixMSText();
    static pv::TDateTime UnixTextToDateTime(const QString& text);
    static pv::TDateTime NowDateTime();

    // Temporary files: a unique file (or folder, with a trailing "/") in the per-user "Larkspan" folder
    static QString GetTempFileOrFolder(const QString& prefix, bool asFolder);

    // Markers
    static QString GetTextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                                  bool ignoreCase);
    static QString GetRawTextBetween(const QByteArray& bytes, const QString& startMarker,
                                     const QString& endMarker, bool ignoreCase);
    static QString GetTextBetweenFromEnd(const QString& text, const QString& startMarker,
                                         const QString& endMarker, bool ignoreCase);
    static QString ReverseText(const QString& text);
    static QString RemoveTextBetween(const QString& text, const QString& startMarker, bool ignoreCase,
                                     const QString& endMarker);
    static int TextPos(const QString& subText, const QString& text, bool ignoreCase);

    // Encoding and decoding
    static QString URLEncode(const QString& text, bool asUTF8);
    static QString HTTPEncodeRaw(const QByteArray& bytes);
    static QString HTTPEncodeText(const QString& text);
    static QByteArray HTTPDecodeText(const QString& text);
    static QString XMLUnescape(const QString& text);
    static QString DecodeNumericEntities(const QString& text);
    static QString HTMLDecode(const QString& text); // throws pv::EConvertError
    static QString DecodeHTMLEntities(const QString& text, bool full);
    static QString HTMLDecodeText(const QString& text);

    // URLs
    static bool SplitURL(const QString& url, QString& host, bool& isHTTPS, int& port, QString& path);
};
