/*
 * Turns text into integers, floating point numbers and booleans, and back. Integer reading ends in
 * parseInteger, which takes the width as a parameter; booleans try that route before the words.
 * Each kind is built on its Try function, which reports failure by returning false and leaves the
 * output untouched. The StrTo forms turn that false into EConvertError with the original text, and
 * the Def forms turn it into the caller's default.
 */
#include "platform/Convert.h"

#include "platform/Exception.h"
#include "platform/Format.h"

#include <limits>

namespace pv {
namespace {

// Delphi's Val rules for integers of `bits` width.
bool parseInteger(const QString& text, int bits, std::int64_t& value)
{
    // The text is read once from left to right: blanks, sign, base prefix, digits. Only the space
    // character is skipped, and only before the sign, so "- 5" and "5 " both fail.
    const int n = text.size();
    int k = 0;
    while (k < n && text[k] == QLatin1Char(' '))
        ++k;
    bool negative = false;
    if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-'))) {
        negative = text[k] == QLatin1Char('-');
        ++k;
    }
    bool hex = false;
    if (k < n && text[k] == QLatin1Char('$')) {
        hex = true;
        ++k;
    } else if (k < n && (text[k] == QLatin1Char('x') || text[k] == QLatin1Char('X'))) {
        hex = true;
        ++k;
    } else if (k + 1 < n && text[k] == QLatin1Char('0') && (text[k + 1] == QLatin1Char('x') || text[k + 1] == QLatin1Char('X'))) {
        hex = true;
        k += 2;
    }
    // A text with no digits left fails here, such as "", "-", "$" or "0x". A lone "0" doesn't
    // match the two-character prefix and goes on as decimal.
    if (k >= n)
        return false;
    const std::uint64_t limitHex = bits == 32 ? 0xFFFFFFFFull : std::numeric_limits<std::uint64_t>::max();
    // The negative decimal limit is one larger, so that -2147483648 is accepted while 2147483648
    // is not.
    const std::uint64_t limitDec = bits == 32 ? (negative ? 0x80000000ull : 0x7FFFFFFFull)
                                              : (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
    const std::uint64_t limit = hex ? limitHex : limitDec;
    const unsigned base = hex ? 16 : 10;
    std::uint64_t v = 0;
    for (; k < n; ++k) {
        const char16_t c = text[k].unicode();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tests for overflow before multiplying, since v * base + digit could itself wrap. With
        // the limit 2147483647 and v = 214748364, digit 7 passes because 2147483640 / 10 is
        // 214748364, but digit 8 gives 214748363 and fails.
        if (v > (limit - digit) / base)
            return false;
        v = v * base + digit;
    }
    // Sign-extends from bit 31, so "$FFFFFFFF" becomes -1 and not 4294967295. For 64 bits the cast
    // below does the same job.
    if (hex && bits == 32)
        v = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))));
    std::int64_t s = static_cast<std::int64_t>(v);
    // Negates in unsigned arithmetic because the lowest 64-bit value has no positive counterpart
    // and signed negation would overflow. A sign also applies to wrapped hexadecimal: "-$FFFFFFFF"
    // gives 1.
    value = negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(s)) : s;
    return true;
}

} // namespace

bool TryStrToInt(const QString& text, int& value)
{
    std::int64_t v;
    if (!parseInteger(text, 32, v))
        return false;
    value = static_cast<int>(v);
    return true;
}

bool TryStrToInt64(const QString& text, std::int64_t& value)
{
    // Passing value straight through is enough, because parseInteger assigns it only after the
    // last digit was accepted.
    return parseInteger(text, 64, value);
}

int StrToInt(const QString& text)
{
    int v;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

std::int64_t StrToInt64(const QString& text)
{
    std::int64_t v;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int StrToIntDef(const QString& text, int defaultValue)
{
    int v;
    // v has no initial value and is read only when the parse succeeded.
    return TryStrToInt(text, v) ? v : defaultValue;
}

std::int64_t StrToInt64Def(const QString& text, std::int64_t defaultValue)
{
    std::int64_t v;
    return TryStrToInt64(text, v) ? v : defaultValue;
}

bool TryStrToFloat(const QString& text, double& value)
{
    // Blanks are trimmed at both ends here, so "1.5 " is valid although "1 " fails as an integer.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only plain decimal numbers: no hexadecimal, infinity or thousands separators.
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text)
{
    double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

double StrToFloatDef(const QString& text, double defaultValue)
{
    double v;
    return TryStrToFloat(text, v) ? v : defaultValue;
}

QString FloatToStr(double value)
{
    return Format(QStringLiteral("%g"), QVariantList{value});
}

bool TryStrToBool(const QString& text, bool& value)
{
    int i;
    // Integers follow the rules of TryStrToInt, so "$10" and " 1" are true and "0" is false. The
    // words below are compared without trimming, so " True" fails.
    if (TryStrToInt(text, i)) {
        value = i != 0;
        return true;
    }
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString& text)
{
    bool v;
    if (!TryStrToBool(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return v;
}

bool StrToBoolDef(const QString& text, bool defaultValue)
{
    bool v;
    return TryStrToBool(text, v) ? v : defaultValue;
}

QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    // Both forms read back through TryStrToBool: "-1" counts as true because it is non-zero.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace pv
