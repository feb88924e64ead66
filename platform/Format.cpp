/*
 * Builds text from a Delphi-style format string and a list of variants. Format copies literal
 * text, reads the index, width and precision of each specifier, and has classify sort the argument
 * into a kind that the type letter must accept. Floating-point values become decimal digits in
 * toDecimal, are cut by roundDigits and then laid out by the text function for their type, so they
 * share one rounding rule. A misfit ends in formatError, which throws, so a caller never receives
 * a half-built text.
 */
#include "platform/Format.h"

#include "platform/Exception.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pv {
namespace {

// Never returns, so a branch that calls it need not supply a value.
[[noreturn]] void formatError(const QString& fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

// None stands for a variant type that classify does not list, such as bool. No type letter accepts
// it, so it ends as a format error.
enum class Kind { None, Signed, Unsigned, Float, Text, Pointer };

// Only the field that belongs to kind holds the argument; the others keep their defaults.
struct Arg {
    Kind kind = Kind::None;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    bool wide = false; // 64-bit integer (affects %u and %x of negative values)
    double d = 0;
    QString s;
    quintptr p = 0;
};

Arg classify(const QVariant& v)
{
    Arg a;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        a.kind = Kind::Signed;
        a.i = v.toLongLong();
        break;
    case QMetaType::Long:
    case QMetaType::LongLong:
        a.kind = Kind::Signed;
        a.i = v.toLongLong();
        a.wide = true;
        break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        a.kind = Kind::Unsigned;
        a.u = v.toULongLong();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        a.kind = Kind::Unsigned;
        a.u = v.toULongLong();
        a.wide = true;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        a.kind = Kind::Float;
        a.d = v.toDouble();
        break;
    case QMetaType::QString:
        a.kind = Kind::Text;
        a.s = v.toString();
        break;
    case QMetaType::QChar:
        a.kind = Kind::Text;
        a.s = QString(v.value<QChar>());
        break;
    // A plain char is text and fits %s, while signed and unsigned char are numbers and fit %d.
    case QMetaType::Char:
        a.kind = Kind::Text;
        a.s = QString(QChar::fromLatin1(v.value<char>()));
        break;
    case QMetaType::QByteArray:
        a.kind = Kind::Text;
        a.s = QString::fromUtf8(v.toByteArray());
        break;
    case QMetaType::VoidStar:
        a.kind = Kind::Pointer;
        a.p = reinterpret_cast<quintptr>(v.value<void*>());
        break;
    // The address stays at its default of 0, so a null pointer literal prints as zeros.
    case QMetaType::Nullptr:
        a.kind = Kind::Pointer;
        break;
    default:
        break;
    }
    return a;
}

// The decimal digits of a double: value = 0.d1d2d3... x 10^exp (no leading zero digit), 17 significant
// digits, correctly rounded; zero has no digits.
struct Decimal {
    bool negative = false;
    // Trailing zeros are trimmed too: 1500 is held as "15" with exp 4. Readers check for empty
    // digits before they rely on exp.
    std::string digits;
    int exp = 0;
};

Decimal toDecimal(double v)
{
    Decimal r;
    r.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0)
        return r;
    char buf[64];
    // 16 digits after the point plus the one before it make 17, enough to tell any two doubles
    // apart. The output does not depend on the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    for (std::size_t k = 0; k < e; ++k)
        if (text[k] != '.')
            r.digits += text[k];
    // One is added because the point moves in front of the first digit: 1234.5 is printed as
    // 1.2345e+03 and kept as 0.12345 x 10^4.
    r.exp = std::atoi(text.c_str() + e + 1) + 1;
    while (!r.digits.empty() && r.digits.back() == '0')
        r.digits.pop_back();
    return r;
}

// Keeps `count` significant digits, rounding half away from zero as Delphi does on its decimal digits.
void roundDigits(Decimal& d, int count)
{
    // Happens when the value lies well below the last decimal wanted: 0.0004 has exp -3, so two
    // decimals ask for -1 digits and the result is zero.
    if (count < 0) {
        d.digits.clear();
        return;
    }
    if (static_cast<int>(d.digits.size()) <= count)
        return;
    // The first dropped digit alone decides: "125" cut to two digits becomes "13".
    const bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
        // The carry runs left through the nines. "9996" cut to three digits has only nines left,
        // so it becomes "1" with exp one higher, which reads as 1000.
        int k = count - 1;
        while (k >= 0 && d.digits[k] == '9') {
            d.digits[k] = '0';
            --k;
        }
        if (k < 0) { // every kept digit was 9 (or none was kept): one more leading digit
            d.digits.assign(1, '1');
            ++d.exp;
        } else {
            ++d.digits[k];
        }
    }
    // The carry can leave zeros at the end, which the digit string must not keep: "1996" cut to
    // three digits goes through "200" to "2".
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty() && !up)
        d.exp = 0;
}

char digitAt(const Decimal& d, int k)
{
    // Places outside the stored digits are zeros: a negative k lies between the point and the
    // first digit, a large k stands for a trimmed trailing zero.
    return k >= 0 && k < static_cast<int>(d.digits.size()) ? d.digits[k] : '0';
}

QString specialValue(double v)
{
    // NaN must be tested first, since every comparison with it is false and it would come out as
    // INF.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString groupThousands(const QString& intPart)
{
    QString out;
    const int n = intPart.size();
    for (int k = 0; k < n; ++k) {
        // Counts the digits still to come, so 1234567 gets its commas before 234 and 567. The
        // input must have no sign, which would be counted as a digit.
        if (k > 0 && (n - k) % 3 == 0)
            out += QLatin1Char(',');
        out += intPart[k];
    }
    return out;
}

// Declared ahead because fixedText falls back on it for large values.
QString exponentText(double v, int precision, int minExpDigits);

// "ddd.ddd" with `decimals` digits after the point; no sign.
void fixedParts(double v, int decimals, QString& intPart, QString& fracPart)
{
    // The digits to keep are those before the point plus the decimals: 1234.567 with two decimals
    // keeps 4 + 2 and gives 1234 and 57. Layout must wait for the rounding, which can raise exp:
    // 99.999 becomes 100 and 00.
    Decimal d = toDecimal(v);
    if (!d.digits.empty())
        roundDigits(d, d.exp + decimals);
    intPart.clear();
    fracPart.clear();
    if (d.digits.empty() || d.exp <= 0)
        intPart = QStringLiteral("0");
    else
        for (int k = 0; k < d.exp; ++k)
            intPart += QLatin1Char(digitAt(d, k));
    // For 0.05 exp is -1, so the first place asks for digit -1 and gets 0, and the second gets 5.
    for (int k = 0; k < decimals; ++k)
        fracPart += QLatin1Char(d.digits.empty() ? '0' : digitAt(d, d.exp + k));
}

bool isZeroText(const QString& intPart, const QString& fracPart)
{
    for (QChar c : intPart + fracPart)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString fixedText(double v, int decimals, bool thousands)
{
    if (!std::isfinite(v))
        return specialValue(v);
    // From here on the requested decimals and the grouping no longer apply: 1e18 gives
    // 1.00000000000000000E+018.
    if (std::fabs(v) >= 1e18)
        return exponentText(v, 18, 3);
    QString ip, fp;
    fixedParts(v, decimals, ip, fp);
    QString out = thousands ? groupThousands(ip) : ip;
    if (decimals > 0)
        out += QLatin1Char('.') + fp;
    // The sign is decided on the rounded text, so -0.001 with two decimals prints as 0.00.
    if (v < 0 && !isZeroText(ip, fp))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString exponentText(double v, int precision, int minExpDigits)
{
    if (!std::isfinite(v))
        return specialValue(v);
    // precision counts the digit before the point as well and must be at least 1: 12345.678 with 4
    // gives 1.235E+004.
    Decimal d = toDecimal(v);
    roundDigits(d, precision);
    const bool zero = d.digits.empty();
    QString out;
    if (v < 0 && !zero)
        out += QLatin1Char('-');
    out += QLatin1Char(zero ? '0' : d.digits[0]);
    if (precision > 1) {
        out += QLatin1Char('.');
        for (int k = 1; k < precision; ++k)
            out += QLatin1Char(digitAt(d, k));
    }
    // exp belongs to the form 0.ddd, but the text shows d.dd, so the printed exponent is one
    // lower.
    const int e = zero ? 0 : d.exp - 1;
    out += QLatin1Char('E');
    out += QLatin1Char(e < 0 ? '-' : '+');
    out += QString::number(std::abs(e)).rightJustified(minExpDigits, QLatin1Char('0'));
    return out;
}

QString generalText(double v, int precision)
{
    if (!std::isfinite(v))
        return specialValue(v);
    Decimal d = toDecimal(v);
    roundDigits(d, precision);
    // Returns before the sign is added, so a negative zero prints as "0".
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const int n = static_cast<int>(d.digits.size());
    // Plain notation covers 0.0001 (exp -3) up to as many integer digits as precision; 0.00001
    // becomes 1E-5. This exponent has no plus sign and no padding.
    if (d.exp > precision || d.exp < -3) {
        out += QLatin1Char(d.digits[0]);
        if (n > 1) {
            out += QLatin1Char('.');
            for (int k = 1; k < n; ++k)
                out += QLatin1Char(d.digits[k]);
        }
        out += QLatin1Char('E');
        out += QString::number(d.exp - 1);
        return out;
    }
    if (d.exp <= 0) {
        out += QStringLiteral("0.");
        out += QString(-d.exp, QLatin1Char('0'));
        out += QString::fromLatin1(d.digits.data(), n);
        return out;
    }
    // Puts back the trimmed zeros of whole numbers: "15" with exp 4 prints as 1500.
    for (int k = 0; k < d.exp; ++k)
        out += QLatin1Char(digitAt(d, k));
    if (n > d.exp) {
        out += QLatin1Char('.');
        out += QString::fromLatin1(d.digits.data() + d.exp, n - d.exp);
    }
    return out;
}

QString currencyText(double v, int decimals)
{
    if (!std::isfinite(v))
        return specialValue(v);
    QString ip, fp;
    fixedParts(v, decimals, ip, fp);
    QString out = QStringLiteral("$") + groupThousands(ip);
    if (decimals > 0)
        out += QLatin1Char('.') + fp;
    // Negative amounts stand in brackets instead of taking a minus: -1234.5 with two decimals
    // gives ($1,234.50).
    if (v < 0 && !isZeroText(ip, fp))
        out = QLatin1Char('(') + out + QLatin1Char(')');
    return out;
}

QString zeroPadded(QString digits, int precision)
{
    // A precision of -1 means none was given and adds nothing. Callers add the sign afterwards, so
    // %.4d of -7 gives -0007.
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    return digits;
}

} // namespace

QString Format(const QString& fmt, const QVariantList& args)
{
    QString out;
    out.reserve(fmt.size() + 16 * args.size());
    const int n = fmt.size();
    int next = 0; // the argument an unnumbered specifier takes
    int k = 0;

    // The range check also covers explicit indexes, negative ones from '*' included. Unnumbered
    // specifiers go on from the last one used: "%1:s %s" takes the second and third arguments.
    auto takeArg = [&]() -> const QVariant& {
        if (next < 0 || next >= args.size())
            formatError(fmt);
        return args[next++];
    };
    // A decimal number or '*' (the next argument, which must be an integer). Beyond FormatMaxWidth a
    // width or precision would only ask for memory nobody means to fill.
    auto readNumber = [&](int& value) -> bool {
        if (k < n && fmt[k] == QLatin1Char('*')) {
            ++k;
            const Arg a = classify(takeArg());
            if (a.kind == Kind::Signed && a.i >= -FormatMaxWidth && a.i <= FormatMaxWidth)
                value = static_cast<int>(a.i);
            else if (a.kind == Kind::Unsigned && a.u <= FormatMaxWidth)
                value = static_cast<int>(a.u);
            else
                formatError(fmt);
            return true;
        }
        // Only ASCII digits count, though isDigit accepts those of other scripts. When there is no
        // number, value keeps what the caller put in it.
        if (k >= n || !fmt[k].isDigit() || fmt[k].unicode() > '9')
            return false;
        int v = 0;
        while (k < n && fmt[k].unicode() >= '0' && fmt[k].unicode() <= '9') {
            v = v * 10 + (fmt[k].unicode() - '0');
            // Checked after each digit, so a long run of digits cannot overflow v.
            if (v > FormatMaxWidth)
                formatError(fmt);
            ++k;
        }
        value = v;
        return true;
    };

    while (k < n) {
        const QChar c = fmt[k];
        if (c != QLatin1Char('%')) {
            const int start = k;
            while (k < n && fmt[k] != QLatin1Char('%'))
                ++k;
            out += QStringView(fmt).mid(start, k - start);
            continue;
        }
        ++k;
        if (k >= n)
            formatError(fmt);
        if (fmt[k] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++k;
            continue;
        }
        // [index:]
        int number = -1;
        bool left = false;
        int width = -1;
        int precision = -1;
        // A leading number may be an index or a width, and only the colon tells. For "%5d" the 5
        // is read, no colon follows, and the position goes back to read it as the width.
        const int save = k;
        const int saveNext = next;
        if (readNumber(number) && k < n && fmt[k] == QLatin1Char(':')) {
            ++k;
            next = number;
        } else {
            // Not an index: read again as the width (a '*' index must not consume an argument twice).
            k = save;
            next = saveNext;
            number = -1;
        }
        if (k < n && fmt[k] == QLatin1Char('-')) {
            left = true;
            ++k;
        }
        readNumber(width);
        if (k < n && fmt[k] == QLatin1Char('.')) {
            // A point without a number means precision 0, unlike no point at all, which leaves -1
            // and the default of the type.
            ++k;
            if (!readNumber(precision))
                precision = 0;
        }
        if (k >= n)
            formatError(fmt);
        const QChar type = fmt[k].toLower();
        ++k;
        // Taken after any '*', so the arguments come in the order width, precision, value: "%*.*f"
        // with 8, 2 and 3.14159 gives 3.14 after four blanks.
        const Arg a = classify(takeArg());
        QString text;
        switch (type.unicode()) {
        case 'd':
            if (a.kind == Kind::Signed) {
                const bool neg = a.i < 0;
                // Negating as unsigned also works for the lowest 64-bit value, whose magnitude
                // does not fit the signed type.
                const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(a.i) : static_cast<std::uint64_t>(a.i);
                text = zeroPadded(QString::number(mag), precision);
                if (neg)
                    text.prepend(QLatin1Char('-'));
            } else if (a.kind == Kind::Unsigned) {
                text = zeroPadded(QString::number(a.u), precision);
            } else {
                formatError(fmt);
            }
            break;
        case 'u':
        case 'x': {
            std::uint64_t v = 0;
            // A narrow negative keeps 32 bits: %x of int -1 gives FFFFFFFF, while a 64-bit -1
            // gives sixteen F.
            if (a.kind == Kind::Signed)
                v = a.wide ? static_cast<std::uint64_t>(a.i) : static_cast<std::uint32_t>(a.i);
            else if (a.kind == Kind::Unsigned)
                v = a.u;
            else
                formatError(fmt);
            text = zeroPadded(type == QLatin1Char('u') ? QString::number(v) : QString::number(v, 16).toUpper(), precision);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            // Integers are not converted: %f with an int argument raises the error.
            if (a.kind != Kind::Float)
                formatError(fmt);
            if (type == QLatin1Char('e') || type == QLatin1Char('g')) {
                // Without a precision, or above 18, 15 digits are used; 0 becomes 1 because
                // exponentText needs a leading digit.
                const int p = precision < 0 || precision > 18 ? 15 : (precision == 0 ? 1 : precision);
                text = type == QLatin1Char('e') ? exponentText(a.d, p, 3) : generalText(a.d, p);
            } else {
                // Two decimals unless given, and at most 18.
                const int p = precision < 0 ? 2 : std::min(precision, 18);
                if (type == QLatin1Char('m'))
                    text = currencyText(a.d, p);
                else
                    text = fixedText(a.d, p, type == QLatin1Char('n'));
            }
            break;
        }
        case 'p':
            if (a.kind != Kind::Pointer)
                formatError(fmt);
            text = QString::number(static_cast<quint64>(a.p), 16).toUpper().rightJustified(int(sizeof(void*) * 2), QLatin1Char('0'));
            break;
        case 's':
            if (a.kind != Kind::Text)
                formatError(fmt);
            text = a.s;
            // For text the precision is a maximum length: %.3s of "abcdef" gives "abc".
            if (precision >= 0 && precision < text.size())
                text.truncate(precision);
            break;
        default:
            formatError(fmt);
        }
        // The width is a minimum: longer text is never cut, and -1 or a negative '*' width pads
        // nothing.
        if (width > text.size())
            text = left ? text.leftJustified(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
        out += text;
    }
    return out;
}

} // namespace pv
