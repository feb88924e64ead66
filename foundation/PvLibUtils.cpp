/*
 * Converts between text and bytes, escapes and decodes markup and URL text, turns local times into
 * Unix times and back, and creates temporary files. The encoding helpers form a chain: a small
 * table index selects a row, its code page gives an iconv name, and TextEncoding hands that name
 * to Qt's own converters or to runIconv. Windows-1252 is the common fallback when an index, a code
 * page or a converter cannot be resolved. Markup and URL helpers build on the same conversions and
 * on GetTextBetween, so a change to those reaches encoding detection too. The constant tables are
 * the shared state; stream helpers rewind the device they are given.
 */
#include "foundation/PvLibUtils.h"

#include "platform/Exception.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returned for an index that has no row, including 0. Its code page 0 has no iconv name, so
// encodingForCodePage turns it into the ANSI encoding.
const TPvEncodeCodePageRec kDefaultCodePageRow{0, 0, QStringLiteral("default")};

// Each row holds code page, index and name, in that order. Lookups go by index and stop at the
// first hit, so row order matters where an index repeats: 35 stands in two rows and resolves to
// 50220, never to 50222. Code page 1200 appears under both index 1 and index 2.
const TPvEncodeCodePageRec kCodePageRows[] = {
    {0, 47, "Ansi"}, {1200, 1, "utf-16"}, {65001, 3, "utf-8"}, {65000, 45, "utf-7"},
    {936, 4, "gb2312"}, {950, 5, "big5"}, {1200, 2, "utf-16"}, {1201, 6, "unicodefffe"},
    {1250, 7, "windows-1250"}, {1251, 8, "windows-1251"}, {1252, 9, "windows-1252"},
    {1253, 10, "windows-1253"}, {1254, 11, "windows-1254"}, {1255, 12, "windows-1255"},
    {1256, 13, "windows-1256"}, {1257, 14, "windows-1257"}, {1258, 15, "windows-1258"},
    {720, 16, "DOS-720"}, {874, 17, "windows-874"}, {932, 18, "shift_jis"},
    {949, 19, "ks_c_5601-1987"}, {12000, 20, "utf-32"}, {12001, 21, "utf-32be"},
    {20000, 22, "x-chinese_cns"}, {28591, 23, "iso-8859-1"}, {28592, 24, "iso-8859-2"},
    {28593, 25, "iso-8859-3"}, {28594, 26, "iso-8859-4"}, {28595, 27, "iso-8859-5"},
    {28596, 28, "iso-8859-6"}, {28597, 29, "iso-8859-7"}, {28598, 30, "iso-8859-8"},
    {28599, 31, "iso-8859-9"}, {28603, 32, "iso-8859-13"}, {28605, 33, "iso-8859-15"},
    {38598, 34, "iso-8859-8-i"}, {50220, 35, "iso-2022-jp"}, {50221, 36, "csiso2022jp"},
    {50222, 35, "iso-2022-jp"}, {50225, 37, "iso-2022-kr"}, {50227, 38, "x-cp50227"},
    {51932, 39, "euc-jp"}, {51936, 40, "euc-cn"}, {51949, 41, "euc-kr"}, {51950, 42, "euc"},
    {52936, 43, "hz-gb-2312"}, {54936, 44, "gb18030"}, {20127, 46, "us-ascii"},
};

// GetContentTypeByExt searches this from the top, so where an extension repeats the earlier row
// wins: "jpg" gives image/jpeg, not image/pjpeg. The first row is also the answer for an unknown
// extension, so inserting a row above it changes that fallback.
const TPvLkContentTypeRec kContentTypeRows[] = {
    {"text/css", "css"},
    {"text/html", "htm"},
    {"text/plain", "txt"},
    {"text/richtext", "rtx"},
    {"text/tab-separated-values", "tsv"},
    {"text/vnd.rn-realtext", "rt"},
    {"text/x-setext", "etx"},
    {"text/x-sgml", "sgm"},
    {"text/x-speech", "talk"},
    {"text/x-vcard", "vcf"},
    {"text/xml", "xml"},
    {"text/xsl", "xsl"},
    {"image/bmp", "bmp"},
    {"image/fif", "fif"},
    {"image/gif", "gif"},
    {"image/ief", "ief"},
    {"image/jpeg", "jpg"},
    {"image/pjpeg", "jpg"},
    {"image/png", "png"},
    {"image/tiff", "tif"},
    {"image/vasa", "mcf"},
    {"image/vnd.rn-realpix", "rp"},
    {"image/x-cmu-raster", "ras"},
    {"image/x-freehand", "fh"},
    {"image/x-jps", "jps"},
    {"image/x-portable-anymap", "pnm"},
    {"image/x-portable-bitmap", "pbm"},
    {"image/x-portable-graymap", "pgm"},
    {"image/x-portable-pixmap", "ppm"},
    {"image/x-rgb", "rgb"},
    {"image/x-xbitmap", "xbm"},
    {"image/x-xpixmap", "xpm"},
    {"image/x-xres", "swx"},
    {"image/x-xwindowdump", "xwd"},
    {"animation/narrative", "nml"},
    {"application/activemessage", ""},
    {"application/andrew-inset", ""},
    {"application/applefile", ""},
    {"application/atomicmail", ""},
    {"application/dca-rft", ""},
    {"application/dec-dx", ""},
    {"application/dsptype", "tsp"},
    {"application/fastman", "lcc"},
    {"application/font-tdpfr", "pfr"},
    {"application/futuresplash", "spl"},
    {"application/mac-binhex40", "hqx"},
    {"application/mac-compactpro", "cpt"},
    {"application/macwriteii", ""},
    {"application/mspowerpoint", "ppt"},
    {"application/msword", "doc"},
    {"application/news-message-id", ""},
    {"application/news-transmission", ""},
    {"application/octet-stream", "exe"},
    {"application/oda", "oda"},
    {"application/pdf", "pdf"},
    {"application/postscript", "ai"},
    {"application/remote-printing", ""},
    {"application/rtf", "rtf"},
    {"application/slate", ""},
    {"application/smil", "smi"},
    {"application/softvision", "svi"},
    {"application/t-time", "ttz"},
    {"application/vnd.ms-excel", "xsl"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/wita", ""},
    {"application/wordperfect5.1", ""},
    {"application/x-authorware-bin", "aab"},
    {"application/x-authorware-map", "aam"},
    {"application/x-authorware-seg", "aas"},
    {"application/x-bcpio", "bcpio"},
    {"application/x-bzip2", "bz2"},
    {"application/x-calquick", "cqk"},
    {"application/x-cdlink", "vcd"},
    {"application/x-cnc", "ccn"},
    {"application/x-cocoa", "cco"},
    {"application/x-compress", "Z"},
    {"application/x-cpio", "cpio"},
    {"application/x-csh", "csh"},
    {"application/x-director", "dcr"},
    {"application/x-dvi", "dvi"},
    {"application/x-excel", "xls"},
    {"application/x-expandedbook", "ebk"},
    {"application/x-gtar", "gtar"},
    {"application/x-gzip", "gz"},
    {"application/x-hdf", "hdf"},
    {"application/x-httpd-cgi", "cgi"},
    {"application/x-javascript", "js"},
    {"application/x-koan", "skd"},
    {"application/x-latex", "latex"},
    {"application/x-lzh", "Lha"},
    {"application/x-mapserver", "mps"},
    {"application/x-mascot", "mct"},
    {"application/x-mif", "mif"},
    {"application/x-ms-wmz", "wmz"},
    {"application/x-ms-wmd", "wmd"},
    {"application/x-netcdf", "cdf"},
    {"application/x-ns-proxy-auto-config", "pac"},
    {"application/x-pixelscooter", "mpp"},
    {"application/x-sh", "sh"},
    {"application/x-shar", "shar"},
    {"application/x-shockwave-flash", "swf"},
    {"application/x-sprite", "spr"},
    {"application/x-spt", "spt"},
    {"application/x-stuffit", "sit"},
    {"application/x-sv4cpio", "sv4cpio"},
    {"application/x-sv4crc", "sv4crc"},
    {"application/x-tar", "tar"},
    {"application/x-tcl", "tcl"},
    {"application/x-tex", "tex"},
    {"application/x-texinfo", "texi"},
    {"application/x-troff", "roff"},
    {"application/x-troff-man", "man"},
    {"application/x-troff-me", "me"},
    {"application/x-troff-ms", "ms"},
    {"application/x-ustar", "ustar"},
    {"application/x-wais-source", "src"},
    {"application/x-xdma", "xdm, xdma"},
    {"application/zip", "zip"},
    {"audio/basic", "au"},
    {"audio/echospeech", "es"},
    {"audio/midi", "kar"},
    {"audio/mpeg", "mp3"},
    {"audio/tsplayer", "tsi"},
    {"audio/vnd.rn-realaudio", "ra"},
    {"audio/voxware", "vox"},
    {"audio/x-aiff", "aif"},
    {"audio/x-bamba", "aba"},
    {"audio/x-chacha", "cha"},
    {"audio/x-mio", "mio"},
    {"audio/x-ms-wma", "wma"},
    {"audio/x-ms-wax", "wax"},
    {"audio/x-pn-realaudio", "ram"},
    {"audio/x-pn-realaudio-plugin", "rpm"},
    {"audio/x-twinvq", "vqf"},
    {"audio/x-twinvq-plugin", "vqe"},
    {"audio/x-wav", "wav"},
    {"chemical/x-csml", "csm"},
    {"chemical/x-embl-dl-nucleotide", "emb"},
    {"chemical/x-gaussian-input", "gau"},
    {"chemical/x-mdl-molfile", "mol"},
    {"chemical/x-mopac-input", "mop"},
    {"chemical/x-pdb", "pdb"},
    {"chemical/x-xyz", "xyz"},
    {"i-world/i-vrml", "ivr"},
    {"message/external-body", ""},
    {"message/news", ""},
    {"message/partial", ""},
    {"message/rfc822", ""},
    {"multipart/alternative", ""},
    {"multipart/appledouble", ""},
    {"multipart/digest", ""},
    {"multipart/mixed", ""},
    {"multipart/parallel", ""},
    {"plugin/listenup", "ptlk"},
    {"plugin/wanimate", "waf"},
    {"video/mpeg", "mpg"},
    {"video/quicktime", "mov"},
    {"video/vnd.rn-realvideo", "rv"},
    {"video/vnd.vivo", "viv"},
    {"video/x-bamba", "vba"},
    {"video/x-ms-asf", "asf"},
    {"video/x-msvideo", "avi"},
    {"video/x-ms-wm", "wm"},
    {"video/x-ms-wmv", "wmv"},
    {"video/x-ms-wmx", "wmx"},
    {"video/x-ms-wvx", "wvx"},
    {"video/x-qmsys", "qm"},
    {"video/x-sgi-movie", "movie"},
    {"video/x-tango", "tgo"},
    {"video/x-vif", "vif"},
    {"workbook/formulaone", "vts"},
    {"world/x-panoramix", "pan"},
    {"x-conference/x-cooltalk", "ice"},
    {"x-world/x-d96", "d96"},
    {"x-world/x-svr", "svr"},
    {"x-world/x-vrml", "vrml"},
    {"x-world/x-vrt", "vrt"},
};

// Windows code page -> iconv name; empty when this system has no such encoding.
QByteArray iconvNameOf(std::int32_t codePage)
{
    // Several code pages share one name: 38598 and 28598 both become ISO-8859-8, and 20000 and
    // 51950 both become EUC-TW. Code pages 720 and 52936 have table rows but no case here, so they
    // end in the empty name.
    switch (codePage) {
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 65001: return "UTF-8";
    case 65000: return "UTF-7";
    case 20127: return "ASCII";
    case 936: return "CP936";
    case 950: return "CP950";
    case 874: return "CP874";
    case 932: return "CP932";
    case 949: return "CP949";
    case 20000: return "EUC-TW";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 38598: return "ISO-8859-8";
    case 50220:
    case 50222: return "ISO-2022-JP";
    case 50221: return "CSISO2022JP";
    case 50225: return "ISO-2022-KR";
    case 50227: return "ISO-2022-CN";
    case 51932: return "EUC-JP";
    case 51936: return "EUC-CN";
    case 51949: return "EUC-KR";
    case 51950: return "EUC-TW";
    case 54936: return "GB18030";
    default:
        // The nine Windows pages follow one pattern, for example 1251 becomes "CP1251".
        if (codePage >= 1250 && codePage <= 1258)
            return "CP" + QByteArray::number(codePage);
        return {};
    }
}

bool iconvAvailable(const QByteArray& name)
{
    // Opening a converter is the test itself, because the set of encodings depends on the
    // installed iconv. The probe goes from UTF-16LE to the named encoding, the direction encode
    // uses.
    iconv_t cd = iconv_open(name.constData(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A descriptor that did open has to be closed here, since encode and decode open their own.
    iconv_close(cd);
    return true;
}

// An encoding for a code page; the ANSI stand-in when the system cannot provide it (0 included).
pv::TextEncoding encodingForCodePage(std::int32_t codePage)
{
    // The empty name is tested first so that iconv is not asked about it. On fallback the result
    // is built with code page 1252 rather than the one requested, so a caller cannot assume it got
    // the page it asked for.
    const QByteArray name = iconvNameOf(codePage);
    if (name.isEmpty() || !iconvAvailable(name))
        return pv::ansiEncoding();
    return pv::TextEncoding(codePage, name);
}

// Picks out the encodings Qt converts by itself; the others go through iconv. The match is on the
// exact spelling used by iconvNameOf, so a new alias such as "UTF8" would go to iconv instead.
std::optional<QStringConverter::Encoding> qtEncodingOf(const QByteArray& name)
{
    if (name == "UTF-8") return QStringConverter::Utf8;
    if (name == "UTF-16LE") return QStringConverter::Utf16LE;
    if (name == "UTF-16BE") return QStringConverter::Utf16BE;
    if (name == "UTF-32LE") return QStringConverter::Utf32LE;
    if (name == "UTF-32BE") return QStringConverter::Utf32BE;
    if (name == "ISO-8859-1") return QStringConverter::Latin1;
    return std::nullopt;
}

// Runs iconv over the whole input; on an invalid sequence calls onInvalid, which may append and
// must return how many input bytes to skip.
template <class OnInvalid>
QByteArray runIconv(iconv_t cd, const char* in, size_t inLeft, OnInvalid onInvalid)
{
    // The output position is kept as the count "used" and not as a pointer, because each resize
    // may move the buffer. The starting size is a guess that the loop corrects: 10 input bytes
    // give 10 * 2 + 16 = 36.
    QByteArray out;
    out.resize(static_cast<qsizetype>(inLeft * 2 + 16));
    size_t used = 0;
    // iconv takes a non-const source pointer by signature but does not write to the input.
    char* src = const_cast<char*>(in);
    while (true) {
        char* dst = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        // With no input left, the null-source form is called, which writes any closing shift
        // sequence. This branch is reached when an earlier flush ran out of room and the loop came
        // round again.
        const size_t r = inLeft ? iconv(cd, &src, &inLeft, &dst, &outLeft) : iconv(cd, nullptr, nullptr, &dst, &outLeft);
        // iconv advances dst even when it reports an error, so the count is updated before the
        // result is examined. Otherwise output written before an invalid sequence would be lost.
        used = static_cast<size_t>(dst - out.data());
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush a shift state, then stop.
                char* d2 = out.data() + used;
                size_t o2 = static_cast<size_t>(out.size()) - used;
                // Stateful encodings such as ISO-2022-JP must return to their initial state at the
                // end. If the closing sequence does not fit, the buffer is doubled and the flush
                // is tried again.
                if (iconv(cd, nullptr, nullptr, &d2, &o2) != static_cast<size_t>(-1)) {
                    used = static_cast<size_t>(d2 - out.data());
                    break;
                }
                if (errno != E2BIG)
                    break;
                out.resize(out.size() * 2);
                continue;
            }
            continue;
        }
        // A full buffer is no data error: src and inLeft already stand after the consumed part, so
        // the loop resumes there with more room.
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence at the end)
        out.resize(static_cast<qsizetype>(used));
        // The buffer was just cut to the bytes in use, so whatever onInvalid appends lands
        // directly after the converted output. The new length is then read back into "used" before
        // room for the rest is added.
        const size_t skip = onInvalid(out, src, inLeft);
        used = static_cast<size_t>(out.size());
        out.resize(static_cast<qsizetype>(used + inLeft * 2 + 16));
        // The skip is limited to what remains, because a truncated sequence can be shorter than
        // the callback's step; without the limit the unsigned inLeft would wrap round.
        const size_t s = std::min(skip, inLeft);
        src += s;
        inLeft -= s;
        // When the skipped part was the last of the input, the shift state is flushed here and the
        // loop ends.
        if (inLeft == 0) {
            char* d2 = out.data() + used;
            size_t o2 = static_cast<size_t>(out.size()) - used;
            iconv(cd, nullptr, nullptr, &d2, &o2);
            used = static_cast<size_t>(d2 - out.data());
            break;
        }
    }
    // Drops the unused tail of the buffer, which would otherwise be returned as data.
    out.resize(static_cast<qsizetype>(used));
    return out;
}

// Writes one byte as a percent escape, the high half first: 0xE9 gives "%e9", or "%E9" with upper
// set. Both callers here ask for lower case.
QString hex2(std::uint8_t b, bool upper)
{
    static const char* lo = "0123456789abcdef";
    static const char* up = "0123456789ABCDEF";
    const char* d = upper ? up : lo;
    QString r(QLatin1Char('%'));
    r += QLatin1Char(d[b >> 4]);
    r += QLatin1Char(d[b & 15]);
    return r;
}

// Returns -1 for anything but an ASCII hexadecimal digit, so callers must test the sign before
// using the value.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Reads a reference number: decimal, or hexadecimal after "$".
bool readEntityNumber(const QString& digits, char32_t& code)
{
    if (digits.isEmpty())
        return false;
    bool ok = false;
    qulonglong v = 0;
    if (digits.startsWith(QLatin1Char('$'))) {
        const QString h = digits.mid(1);
        if (h.isEmpty())
            return false;
        // Each character is checked beforehand because toULongLong on its own would also take a
        // sign, surrounding blanks or a "0x" prefix.
        for (QChar c : h)
            if (hexValue(c) < 0)
                return false;
        v = h.toULongLong(&ok, 16);
    } else {
        // isDigit also accepts digits of other scripts; the comparison with '9' leaves just the
        // ASCII ones.
        for (QChar c : digits)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        v = digits.toULongLong(&ok, 10);
    }
    // Accepts Unicode scalar values: numbers above 0x10FFFF and the surrogate range are refused,
    // as is a number too large for 64 bits. So "$41" and "65" both give 'A', while "$D800" fails.
    // On failure the output argument keeps its old value.
    if (!ok || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    code = static_cast<char32_t>(v);
    return true;
}

QString replaceAll(QString text, const char* what, const char* with)
{
    return text.replace(QLatin1String(what), QLatin1String(with));
}

// Julian day number of the day that counts as 0 in a TDateTime. With it 1970-01-01, Julian day
// 2440588, becomes 25569, the constant used by the Unix conversions below.
constexpr std::int64_t kJulianDay0 = 2415019; // 1899-12-30

pv::TDateTime toDateTime(const QDateTime& dt)
{
    // Whole days go before the decimal point and the time of day after it: 1970-01-01 at 12:00
    // gives 25569.5. The time zone of the argument is not looked at, so the result is local if the
    // argument is local.
    return static_cast<double>(dt.date().toJulianDay() - kJulianDay0) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Truncation toward zero that ignores the last bits of floating-point error.
std::int64_t truncScaled(long double v)
{
    // The nudge pushes away from zero before the cut, so 59.9999999 gives 60 and -59.9999999 gives
    // -60, while 59.5 still gives 59.
    const long double nudge = 1e-6L;
    return static_cast<std::int64_t>(v >= 0 ? std::trunc(v + nudge) : std::trunc(v - nudge));
}

} // namespace

namespace pv {

QByteArray TextEncoding::encode(const QString& text) const
{
    if (text.isEmpty())
        return {};
    if (const auto qe = qtEncodingOf(m_name)) {
        // Stateless treats the text as complete, so half a surrogate pair at the end counts as an
        // error instead of waiting for more input. No byte order mark is written, because the flag
        // for it is not set.
        QStringEncoder enc(*qe, QStringConverter::Flag::Stateless);
        return enc.encode(text);
    }
    iconv_t cd = iconv_open(m_name.constData(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return ansiEncoding().encode(text);
    // iconv counts in bytes, hence the size times two. The source is declared as UTF-16LE, which
    // matches the in-memory form of a QString on a little-endian machine.
    const char* in = reinterpret_cast<const char*>(text.utf16());
    QByteArray out = runIconv(cd, in, static_cast<size_t>(text.size()) * 2,
                              [cd](QByteArray& o, const char* src, size_t left) -> size_t {
                                  static const char16_t q = u'?';
                                  char* qs = reinterpret_cast<char*>(const_cast<char16_t*>(&q));
                                  size_t ql = 2;
                                  char buf[16];
                                  char* d = buf;
                                  size_t dl = sizeof buf;
                                  // The question mark goes through the same descriptor instead of
                                  // being appended as one byte. A stateful encoding can then emit
                                  // the shift it needs first, and an encoding with wider units
                                  // gets the right width.
                                  iconv(cd, &qs, &ql, &d, &dl);
                                  o.append(buf, static_cast<qsizetype>(d - buf));
                                  // Skip one character: two code units for a surrogate pair.
                                  if (left >= 4) {
                                      const char16_t u = static_cast<char16_t>(
                                          static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8));
                                      // Skipping both halves of a pair gives one question mark for
                                      // one character: an emoji stored as D83D DE00 advances four
                                      // bytes, while a single unit such as a Chinese character in
                                      // Windows-1252 advances two.
                                      if (QChar::isHighSurrogate(u))
                                          return 4;
                                  }
                                  return 2;
                              });
    iconv_close(cd);
    return out;
}

// Malformed input does not fail; it leaves replacement characters in the text. keepBom has an
// effect only for the encodings Qt converts, since the iconv branch does not consult it.
QString TextEncoding::decode(const QByteArray& bytes, bool keepBom) const
{
    if (bytes.isEmpty())
        return {};
    if (const auto qe = qtEncodingOf(m_name)) {
        // By default Qt drops a leading byte order mark; ConvertInitialBom keeps it as U+FEFF, the
        // first character of the result.
        QStringDecoder dec(*qe, keepBom ? QStringConverter::Flag::ConvertInitialBom : QStringConverter::Flag::Default);
        return dec.decode(bytes);
    }
    iconv_t cd = iconv_open("UTF-16LE", m_name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return ansiEncoding().decode(bytes);
    QByteArray out = runIconv(cd, bytes.constData(), static_cast<size_t>(bytes.size()),
                              [](QByteArray& o, const char*, size_t) -> size_t {
                                  // These two bytes are U+FFFD in UTF-16LE, the byte order of the
                                  // output being built. Skipping a single byte lets the conversion
                                  // resume at the next position that might start a valid sequence.
                                  o.append("\xFD\xFF", 2);
                                  return 1;
                              });
    iconv_close(cd);
    // The buffer holds UTF-16 bytes, so the length in characters is half its size. The QString
    // constructor copies them before the buffer goes out of scope.
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
}

const TextEncoding& ansiEncoding()
{
    // Fixed to Windows-1252 whatever the system locale is, so results do not vary between
    // machines. The object is created on first use and lives until the program ends, which makes
    // the returned reference lasting.
    static const TextEncoding ansi(1252, "CP1252");
    return ansi;
}

} // namespace pv

// ---- identifiers and tables ----

QString TPvLibUtils::GetGUIDHexID(const QString& guidText)
{
    QString text = guidText;
    if (text.isEmpty())
        text = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // 38 is 36 characters of GUID plus two braces. Length is the one thing checked here; neither
    // the braces nor the digits are looked at.
    if (text.size() != 38)
        throw pv::EConvertError(QStringLiteral("Invalid GUID string format."));
    // Cutting the braces and the four hyphens leaves 32 characters. A generated GUID is in upper
    // case, while one passed in keeps its own case.
    QString r = text.mid(1, 36);
    r.remove(QLatin1Char('-'));
    return r;
}

QString TPvLibUtils::GetContentTypeByExt(const QString& ext)
{
    QString e = ext;
    // The first dot is removed wherever it stands, so ".png" and "png" are equal. A file name is
    // not taken apart: "a.png" becomes "apng" and matches no row.
    const int dot = e.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        e.remove(dot, 1);
    for (const auto& row : kContentTypeRows)
        if (row.Extension == e)
            return row.ContentType;
    return kContentTypeRows[0].ContentType;
}

// The reference points into a constant table or at the default row, so it stays valid after the
// call.
const TPvEncodeCodePageRec& TPvLibUtils::GetCodePageRec(std::uint8_t index)
{
    for (const auto& row : kCodePageRows)
        if (row.Index == index)
            return row;
    return kDefaultCodePageRow;
}

std::int32_t TPvLibUtils::GetCodePage(std::uint8_t index)
{
    return GetCodePageRec(index).CodePage;
}

int TPvLibUtils::CodePageRowCount()
{
    return static_cast<int>(std::size(kCodePageRows));
}

int TPvLibUtils::ContentTypeRowCount()
{
    return static_cast<int>(std::size(kContentTypeRows));
}

// Index 0 here means UTF-16LE, while in RawStringToText it means detection between UTF-8 and ANSI.
// Writing with 0 and reading the bytes back with 0 through that method are therefore not inverse
// operations.
pv::TextEncoding TPvLibUtils::GetEncoding(std::uint8_t index)
{
    switch (index) {
    case 0:
    case 1:
    case 2: return pv::TextEncoding(1200, "UTF-16LE");
    case 3: return pv::TextEncoding(65001, "UTF-8");
    case 6: return pv::TextEncoding(1201, "UTF-16BE");
    case 45: return encodingForCodePage(65000);
    case 47: return pv::ansiEncoding();
    default: return encodingForCodePage(GetCodePage(index));
    }
}

// ---- byte strings and text ----

QByteArray TPvLibUtils::StreamToRawString(QIODevice& stream)
{
    // The whole device is read whatever its current position, and it is left at the start so the
    // next reader sees the same data. This relies on a device that can seek.
    stream.seek(0);
    QByteArray r = stream.readAll();
    stream.seek(0);
    return r;
}

QString TPvLibUtils::AnsiToText(const QByteArray& bytes)
{
    return pv::ansiEncoding().decode(bytes);
}

QByteArray TPvLibUtils::TextToAnsi(const QString& text)
{
    return pv::ansiEncoding().encode(text);
}

QString TPvLibUtils::RawStringToText(const QByteArray& bytes, std::uint8_t index)
{
    if (index != 0)
        return encodingForCodePage(GetCodePage(index)).decode(bytes);
    // Detection looks for markup that implies UTF-8, not for valid UTF-8 sequences, so plain UTF-8
    // text without such markup is decoded as ANSI.
    if (IsUTF8Data(bytes))
        return QString::fromUtf8(bytes);
    return AnsiToText(bytes);
}

QByteArray TPvLibUtils::TextToRawString(const QString& text, std::uint8_t index)
{
    return GetEncoding(index).encode(text);
}

bool TPvLibUtils::HasUTF8BOM(QIODevice& stream)
{
    stream.seek(0);
    const QByteArray head = stream.peek(4);
    // The stream needs at least one byte beyond the three-byte mark, so a stream holding just the
    // mark answers false.
    const bool r = stream.size() > 3 && head.startsWith("\xEF\xBB\xBF");
    stream.seek(0);
    return r;
}

QString TPvLibUtils::StreamToText(QIODevice& stream, std::uint8_t index)
{
    if (index != 0)
        return GetEncoding(index).decode(StreamToRawString(stream));
    // Without an index, a byte order mark selects UTF-8 and anything else is read as UTF-16LE. The
    // mark is kept here, so the returned text begins with U+FEFF.
    if (HasUTF8BOM(stream))
        return pv::TextEncoding(65001, "UTF-8").decode(StreamToRawString(stream), true);
    return pv::TextEncoding(1200, "UTF-16LE").decode(StreamToRawString(stream));
}

bool TPvLibUtils::IsUTF8Document(const QString& text)
{
    const QString t = text.toLower();
    if (t.contains(QLatin1String("<html")) && t.contains(QLatin1String("<body"))) {
        // HTML with no plain head tag counts as UTF-8. Where the tag is present, the charset must
        // be declared inside it; a head that is never closed gives empty text from GetTextBetween
        // and thus false.
        if (!t.contains(QLatin1String("<head>")))
            return true;
        const QString head = GetTextBetween(t, QStringLiteral("<head>"), QStringLiteral("</head>"), false);
        return head.contains(QLatin1String("charset=utf-8"));
    }
    if (t.contains(QLatin1String("<?xml")) && t.contains(QLatin1String("?>"))) {
        const QString decl = GetTextBetween(t, QStringLiteral("<?xml"), QStringLiteral("?>"), false);
        // An XML declaration that names no encoding means UTF-8 by the XML standard.
        return !decl.contains(QLatin1String("encoding")) || decl.contains(QLatin1String("utf-8"));
    }
    if (!t.contains(QLatin1String("xml version=\"1.0\"")))
        return false;
    // Reached when the text has a version attribute but no complete declaration. TextPos counts
    // from 1 and gives 0 for not found; an "encoding=" at position 50 or later is taken as
    // belonging to other content and does not rule out UTF-8.
    const int enc = TextPos(QStringLiteral("encoding="), t, false);
    return enc == 0 || enc >= 50 || t.contains(QLatin1String("encoding=\"utf-8\""));
}

bool TPvLibUtils::IsUTF8Data(const QByteArray& bytes)
{
    // ANSI decoding is enough for this test because the markers are ASCII and read the same in
    // UTF-8 and Windows-1252. Raw UTF-16 does not match, as zero bytes separate its letters.
    return IsUTF8Document(AnsiToText(bytes));
}

void TPvLibUtils::RawStringToMemoryStream(const QByteArray& bytes, QIODevice& stream)
{
    RawStringToStream(bytes, stream);
}

QByteArray TPvLibUtils::MemoryStreamToRawString(QIODevice& stream)
{
    return StreamToRawString(stream);
}

void TPvLibUtils::TextToStream(const QString& text, QIODevice& stream, std::uint8_t index)
{
    RawStringToStream(TextToRawString(text, index), stream);
}

void TPvLibUtils::RawStringToStream(const QByteArray& bytes, QIODevice& stream)
{
    // Writing starts at the device's current position, and nothing is truncated here, so longer
    // previous content can remain behind the new bytes. The rewind readies the stream for reading.
    stream.write(bytes);
    stream.seek(0);
}

// "a/b/c" with "/" gives "c". An empty or absent marker gives the whole text back, so the result
// alone does not tell whether the marker was found.
QString TPvLibUtils::GetTextAfterLast(const QString& text, const QString& marker)
{
    if (marker.isEmpty())
        return text;
    const int p = text.lastIndexOf(marker);
    if (p < 0)
        return text;
    return text.mid(p + marker.size());
}

int TPvLibUtils::Base64DecodeBuffer(const QString& text, QByteArray& buffer)
{
    buffer.clear();
    // Works on complete groups of four and ignores the remainder: of 10 characters, 8 are decoded.
    // Fewer than four leave the buffer empty.
    const qsizetype whole = text.size() / 4 * 4;
    if (whole < 4)
        return 0;
    // One character outside the alphabet, a line break included, rejects the whole input. The
    // buffer was cleared at the start, so a failure returns 0 with nothing left in it.
    const auto r = QByteArray::fromBase64Encoding(text.left(whole).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return 0;
    buffer = *r;
    return static_cast<int>(buffer.size());
}

QString TPvLibUtils::Base64DecodeUTF8Text(const QString& text)
{
    QByteArray b;
    // The count is not needed, because a failed decode leaves the buffer empty and gives empty
    // text.
    Base64DecodeBuffer(text, b);
    return QString::fromUtf8(b);
}

QString TPvLibUtils::XMLEscape(const QString& text)
{
    // one pass; text with nothing to escape (most of a reply's values) is shared, not copied
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '&' || u == '<' || u == '>' || u == '"' || u == '\'';
    };
    // The first hit found here also starts the loop below, so the text before it is scanned once.
    const QChar* p = std::find_if(begin, end, special);
    if (p == end)
        return text;
    QString r;
    // Escapes lengthen the text, so an eighth is added as a guess: 80 characters reserve 80 + 10 +
    // 8 = 98. More escapes than that just make the string grow.
    r.reserve(text.size() + text.size() / 8 + 8);
    const QChar* from = begin;
    for (; p != end; p = std::find_if(p + 1, end, special)) {
        // Appends the unescaped run since the previous special character in one step. Existing
        // entities are not recognised, so escaping twice turns "&amp;" into "&amp;amp;".
        r.append(from, p - from);
        switch (p->unicode()) {
        case '&': r.append(QLatin1String("&amp;")); break;
        case '<': r.append(QLatin1String("&lt;")); break;
        case '>': r.append(QLatin1String("&gt;")); break;
        case '"': r.append(QLatin1String("&quot;")); break;
        default: r.append(QLatin1String("&apos;")); break;
        }
        from = p + 1;
    }
    r.append(from, end - from);
    return r;
}

// ---- time ----

std::int32_t TPvLibUtils::TimeZoneBias()
{
    const QTimeZone tz = QTimeZone::systemTimeZone();
    // Minutes to add to local standard time to reach UTC, so a zone eight hours ahead gives -480.
    // Daylight saving is left out, which the conversions in both directions share.
    return -tz.standardTimeOffset(QDateTime::currentDateTimeUtc()) / 60;
}

std::int64_t TPvLibUtils::DateTimeToUnixMS(pv::TDateTime value)
{
    // Takes a local time. With a bias of -60, 25569.5 (1970-01-01 12:00) becomes 25569.5 - 60 /
    // 1440 - 25569 = 0.458333 days, which is 39600000 ms or 11:00 UTC.
    const long double days = static_cast<long double>(value) + TimeZoneBias() / 1440.0L - 25569.0L;
    return truncScaled(days * 86400000.0L);
}

QString TPvLibUtils::DateTimeToUnixMSText(pv::TDateTime value)
{
    return QString::number(DateTimeToUnixMS(value));
}

std::int64_t TPvLibUtils::DateTimeToUnix(pv::TDateTime value)
{
    // Same steps as DateTimeToUnixMS but scaled to seconds, so 12:00 in the example there gives
    // 39600. Keep the two in step when the bias handling changes.
    const long double days = static_cast<long double>(value) + TimeZoneBias() / 1440.0L - 25569.0L;
    return truncScaled(days * 86400.0L);
}

QString TPvLibUtils::DateTimeToUnixText(pv::TDateTime value)
{
    return QString::number(DateTimeToUnix(value));
}

// The clock itself: a local time shifted by the standard bias is an hour off in summer, which
// signature timestamps cannot afford.
QString TPvLibUtils::GetNowUnixText()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString TPvLibUtils::GetNowUnixMSText()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

pv::TDateTime TPvLibUtils::NowDateTime()
{
    // This is the wall clock, daylight saving included, whereas TimeZoneBias leaves it out.
    return toDateTime(QDateTime::currentDateTime());
}

pv::TDateTime TPvLibUtils::UnixTextToDateTime(const QString& text)
{
    bool ok = false;
    // Ten digits hold present-day seconds, so a 13-digit millisecond value loses its last three
    // digits: "1700000000123" is read as 1700000000.
    const qlonglong s = text.left(10).toLongLong(&ok);
    // Unreadable text gives the current time instead of an error, so callers cannot tell the two
    // apart.
    if (text.isEmpty() || !ok)
        return NowDateTime();
    // Reverses DateTimeToUnix by subtracting the same bias: 39600 with a bias of -60 returns
    // 25569.5.
    return static_cast<double>(s) / 86400.0 + 25569.0 - TimeZoneBias() / 1440.0;
}

// ---- temporary files ----

QString TPvLibUtils::GetTempFileOrFolder(const QString& prefix, bool asFolder)
{
    // A folder of this user only (0700), never one another user could have placed.
    const QString folder = QDir::tempPath() + QStringLiteral("/Larkspan-%1").arg(getuid());
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // An existing entry is accepted for now, because the folder stays in place between calls; the
    // check below decides whether it can be used. On failure the method returns "/" for a folder
    // request and an empty string for a file request.
    if (mkdir(nativeFolder.constData(), 0700) != 0 && errno != EEXIST)
        return asFolder ? QStringLiteral("/") : QString();
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test even if it
    // points to a directory. The owner must be this user, and no group or other permission bit may
    // be set.
    if (lstat(nativeFolder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 0077) != 0)
        return asFolder ? QStringLiteral("/") : QString();
    QString safePrefix = prefix;
    // A slash in the prefix would name a subfolder that does not exist, so it becomes an
    // underscore.
    safePrefix.replace(QLatin1Char('/'), QLatin1Char('_'));
    QByteArray templ = QFile::encodeName(folder + QLatin1Char('/') + safePrefix) + "XXXXXX.tmp";
    // The 4 is the length of ".tmp", which tells mkstemps that the six X characters stand just
    // before that suffix. The call picks a free name and creates the file in one step, writing the
    // name back into templ.
    const int fd = mkstemps(templ.data(), 4);
    if (fd < 0)
        return asFolder ? QStringLiteral("/") : QString();
    ::close(fd);
    // For a file request the empty file stays on disk, which reserves the name; removing it is up
    // to the caller.
    const QString file = QFile::decodeName(templ);
    if (!asFolder)
        return file;
    ::unlink(templ.constData());
    // The folder takes the generated name without its four-character suffix, so "abQ1w2E3.tmp"
    // leads to "abQ1w2E3/". mkdir fails if that shorter name is taken, and no second name is
    // tried.
    const QString dir = file.left(file.size() - 4);
    if (mkdir(QFile::encodeName(dir).constData(), 0700) != 0)
        return QStringLiteral("/");
    return dir + QLatin1Char('/');
}

// ---- markers ----

QString TPvLibUtils::GetTextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                                    bool ignoreCase)
{
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty start marker means from the beginning, and an empty end marker means to the end. A
    // marker that is given but not found yields empty text, the same as two adjacent markers.
    qsizetype start = 0;
    if (!startMarker.isEmpty()) {
        const qsizetype p = text.indexOf(startMarker, 0, cs);
        if (p < 0)
            return {};
        start = p + startMarker.size();
    }
    if (endMarker.isEmpty())
        return text.mid(start);
    // The search starts behind the start marker, so the same string can serve as both markers.
    const qsizetype q = text.indexOf(endMarker, start, cs);
    if (q < 0)
        return {};
    return text.mid(start, q - start);
}

QString TPvLibUtils::GetRawTextBetween(const QByteArray& bytes, const QString& startMarker, const QString& endMarker,
                                       bool ignoreCase)
{
    return GetTextBetween(RawStringToText(bytes, 0), startMarker, endMarker, ignoreCase);
}

QString TPvLibUtils::GetTextBetweenFromEnd(const QString& text, const QString& startMarker, const QString& endMarker,
                                           bool ignoreCase)
{
    // Reversal makes the forward search find the last end marker and then the nearest start marker
    // before it. For "a[b]c[d]e" the reversed text is "e]d[c]b[a", the markers swap roles, and the
    // result is "d".
    return ReverseText(GetTextBetween(ReverseText(text), ReverseText(endMarker), ReverseText(startMarker), ignoreCase));
}

QString TPvLibUtils::ReverseText(const QString& text)
{
    QString r = text;
    // Works on UTF-16 units, so a surrogate pair is reversed as well; the second reversal in
    // GetTextBetweenFromEnd restores it.
    std::reverse(r.begin(), r.end());
    return r;
}

// Removes the first span together with its markers: "ab[cd]ef" gives "abef". Note that ignoreCase
// comes before endMarker here, unlike in the GetTextBetween family.
QString TPvLibUtils::RemoveTextBetween(const QString& text, const QString& startMarker, bool ignoreCase,
                                       const QString& endMarker)
{
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype p = 0;
    if (!startMarker.isEmpty()) {
        p = text.indexOf(startMarker, 0, cs);
        if (p < 0)
            return text;
    }
    // Without an end marker everything from the start marker on is dropped; if both markers are
    // empty, nothing remains.
    if (endMarker.isEmpty())
        return text.left(p);
    const qsizetype q = text.indexOf(endMarker, p + startMarker.size(), cs);
    if (q < 0)
        return text; // nothing closes the span: nothing is removed
    return text.left(p) + text.mid(q + endMarker.size());
}

int TPvLibUtils::TextPos(const QString& subText, const QString& text, bool ignoreCase)
{
    // Positions count from 1, so the -1 of a failed search becomes 0. The text searched for is the
    // first argument.
    return static_cast<int>(text.indexOf(subText, 0, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive)) + 1;
}

// ---- encoding and decoding ----

QString TPvLibUtils::URLEncode(const QString& text, bool asUTF8)
{
    // The choice of bytes decides the escapes: "é" gives "%c3%a9" as UTF-8 and "%e9" as ANSI.
    // Characters outside Windows-1252 become question marks in the ANSI case, hence "%3f".
    const QByteArray bytes = asUTF8 ? text.toUtf8() : TextToAnsi(text);
    QString r;
    r.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~')
            r += QLatin1Char(ch);
        else
            r += hex2(b, false);
    }
    return r;
}

QString TPvLibUtils::HTTPEncodeRaw(const QByteArray& bytes)
{
    QString r;
    r.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        // The zero byte is tested separately because strchr also finds the terminator of its
        // string, which would let that byte through unescaped.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || (b != 0 && std::strchr("!$'()*-.@_", ch) != nullptr))
            r += QLatin1Char(ch);
        else if (b == ' ')
            r += QLatin1Char('+');
        else
            r += hex2(b, false);
    }
    return r;
}

QString TPvLibUtils::HTTPEncodeText(const QString& text)
{
    return HTTPEncodeRaw(TextToAnsi(text));
}

QByteArray TPvLibUtils::HTTPDecodeText(const QString& text)
{
    // The result stays in bytes, since the escapes may hold text in an encoding known just to the
    // caller.
    const QByteArray in = TextToAnsi(text);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A doubled percent sign stands for one: "5%%" gives "5%".
            if (i + 1 < in.size() && in.at(i + 1) == '%') {
                out += '%';
                ++i;
                continue;
            }
            // A cut-off or non-hexadecimal escape abandons the work done so far and returns the
            // whole input undecoded. For example "a+b%2" comes back with its plus sign intact.
            if (i + 2 >= in.size())
                return in;
            const int h = hexValue(QLatin1Char(in.at(i + 1)));
            const int l = hexValue(QLatin1Char(in.at(i + 2)));
            if (h < 0 || l < 0)
                return in;
            out += static_cast<char>(h * 16 + l);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString TPvLibUtils::XMLUnescape(const QString& text)
{
    QString r = text;
    r = replaceAll(r, "&lt;", "<");
    r = replaceAll(r, "&gt;", ">");
    r = replaceAll(r, "&quot;", "\"");
    r = replaceAll(r, "&apos;", "'");
    // The ampersand must come last. Done earlier, "&amp;lt;" would become "&lt;" and then "<",
    // undoing two levels of escaping instead of one.
    r = replaceAll(r, "&amp;", "&");
    return r;
}

QString TPvLibUtils::DecodeNumericEntities(const QString& text)
{
    try {
        QString out;
        out.reserve(text.size());
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            if (text.at(i) == QLatin1Char('&') && i + 1 < n && text.at(i + 1) == QLatin1Char('#')) {
                const qsizetype hash = i + 1;
                bool handled = false;
                for (const int len : {5, 4, 3, 2, 1, 6}) {
                    // Candidate position of the semicolon after len characters: in "&#65;" the
                    // hash is at 1, so len 2 points at index 4. Lengths up to six are tried, each
                    // with a bounds check.
                    const qsizetype semi = hash + 1 + len;
                    if (semi >= n || text.at(semi) != QLatin1Char(';'))
                        continue;
                    char32_t code = 0;
                    // fromUcs4 writes two units for a character above U+FFFF. A reference that
                    // cannot be read is copied unchanged, semicolon included.
                    if (readEntityNumber(text.mid(hash + 1, len), code))
                        out += QString::fromUcs4(&code, 1);
                    else
                        out += text.mid(i, semi - i + 1);
                    i = semi + 1;
                    handled = true;
                    break;
                }
                if (!handled) {
                    // No semicolon within reach means this is ordinary text, so just the ampersand
                    // is copied and scanning goes on after it.
                    out += text.at(i);
                    ++i;
                }
                continue;
            }
            out += text.at(i);
            ++i;
        }
        return out;
    } catch (...) {
        return text;
    }
}

// Strict decoder: it knows four names and numeric references, and throws EConvertError for
// anything else, such as "&nbsp;" or a lone ampersand. Callers that must not fail use the two
// wrappers below.
QString TPvLibUtils::HTMLDecode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        const QString name = semi < 0 ? text.mid(i + 1) : text.mid(i + 1, semi - i - 1);
        // Reports the offending piece with a position counted from 1: for "ab&foo;" that is
        // "&foo;" at 3. Each use depends on the throw to leave the method.
        auto fail = [&] {
            throw pv::EConvertError(QStringLiteral("Invalid HTML encoded character (%1) at position %2")
                                        .arg(semi < 0 ? text.mid(i) : text.mid(i, semi - i + 1))
                                        .arg(i + 1));
        };
        if (semi < 0)
            fail();
        if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name.startsWith(QLatin1Char('#'))) {
            char32_t code = 0;
            if (!readEntityNumber(name.mid(1), code))
                fail();
            out += QString::fromUcs4(&code, 1);
        } else
            fail();
        i = semi + 1;
    }
    return out;
}

QString TPvLibUtils::DecodeHTMLEntities(const QString& text, bool full)
{
    if (full) {
        try {
            // All or nothing: if one entity is not understood, the partial result is discarded and
            // the numeric pass starts from the original text, leaving named entities as they are.
            return HTMLDecode(text);
        } catch (const std::exception&) {
        }
    }
    return DecodeNumericEntities(text);
}

QString TPvLibUtils::HTMLDecodeText(const QString& text)
{
    try {
        return HTMLDecode(text);
    } catch (const std::exception&) {
    }
    // Falls back to plain replacement, which tolerates stray ampersands: "AT&T &lt;b&gt;" fails in
    // HTMLDecode but gives "AT&T <b>" here. Numeric references stay undecoded on this path, and
    // the ampersand is again replaced last.
    QString r = text;
    r = replaceAll(r, "&apos;", "'");
    r = replaceAll(r, "&lt;", "<");
    r = replaceAll(r, "&gt;", ">");
    r = replaceAll(r, "&quot;", "\"");
    r = replaceAll(r, "&amp;", "&");
    return r;
}

// ---- URLs ----

bool TPvLibUtils::SplitURL(const QString& url, QString& host, bool& isHTTPS, int& port, QString& path)
{
    // The outputs are reset first, so values from an earlier call do not survive an early return.
    host.clear();
    path.clear();
    port = 0;
    isHTTPS = false;
    QString u = url.trimmed();
    if (u.isEmpty())
        return false;
    u.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a leading scheme counts: "https://" inside a query must not change the host.
    if (u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // The counts 8 and 7 are the lengths of the two scheme prefixes. Text with neither is
        // treated as plain HTTP.
        u.remove(0, 8);
        isHTTPS = true;
    } else if (u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        u.remove(0, 7);
    }
    QString hostPart = u;
    // The path is split off before the colon is looked for, so a colon in the path does not count
    // as a port separator. The path keeps its leading slash and any query, and stays empty if
    // there is no slash.
    const qsizetype slash = u.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        path = u.mid(slash);
        hostPart = u.left(slash);
    }
    const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = hostPart.left(colon);
        bool ok = false;
        // "host:8443/a" gives host "host", port 8443 and path "/a". A missing or non-numeric port,
        // as in "host:", returns false with port 0, although host and path have already been
        // filled in.
        port = hostPart.mid(colon + 1).toInt(&ok, 10);
        if (!ok) {
            port = 0;
            return false;
        }
    } else {
        host = hostPart;
        port = isHTTPS ? 443 : 80;
    }
    return true;
}
