/*
 * Pins down the printf-like Format function and the number and boolean conversions next to it.
 * Tables pair a format text and its arguments with the exact output, or with the EConvertError
 * that a mismatch must raise. Other tests cover argument numbering, the variadic form,
 * independence from the user's locale and the limit on width and precision. The conversion tests
 * then fix which texts count as integers, booleans or floats. The expected strings are the
 * contract, down to blanks, signs and exponent digits.
 */
#include "platform/Convert.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The error table sets expected to null, because its rows must throw before there is any text to
// compare.
struct FormatCase {
    const char* fmt;
    QVariantList args;
    const char* expected;
};

TEST(Format, Conversions)
{
    // The argument's type matters as much as its value: -1 as an int prints under %u as 32 bits,
    // 4294967295, and as a qint64 as 64 bits. With %e the precision counts all the digits, so %.3e
    // gives -1.23E+004, with two of them after the point. A %n or %m without a precision prints
    // two decimals. In "%1:s %0:s %s" the index picks b, then a, and the plain %s goes on with the
    // argument after index 0, which is b again.
    const FormatCase cases[] = {
        {"%d", {42}, "42"},
        {"%d", {-7}, "-7"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%05d", {42}, "   42"}, // no zero flag: the 0 is part of the width
        {"%.5d", {-42}, "-00042"},
        {"%d", {qint64(-9000000000)}, "-9000000000"},
        {"%d", {quint64(18446744073709551615ull)}, "18446744073709551615"},
        {"%u", {-1}, "4294967295"},
        {"%u", {qint64(-1)}, "18446744073709551615"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"#%.2x%.2x%.2x", {255, 0, 16}, "#FF0010"},
        {"%f", {2.5}, "2.50"},
        {"%.2f", {3.14159}, "3.14"},
        {"%.0f", {2.5}, "3"},      // half away from zero on the decimal digits
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {-0.125}, "-0.13"},
        {"%.2f", {2.675}, "2.67"}, // the double lies below 2.675
        {"%.1f", {0.05}, "0.1"},
        {"%.1f", {0.96}, "1.0"},
        {"%.2f", {-0.001}, "0.00"},
        {"%8.3f|", {3.14159}, "   3.142|"},
        {"%.3f", {1234567.0}, "1234567.000"},
        {"%e", {1.5}, "1.50000000000000E+000"},
        {"%.3e", {-12345.678}, "-1.23E+004"},
        {"%.2e", {0.0}, "0.0E+000"},
        {"%.2e", {0.375}, "3.8E-001"},
        {"%g", {123.456}, "123.456"},
        {"%g", {0.000001}, "1E-6"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {1e20}, "1E20"},
        {"%g", {0.5}, "0.5"},
        {"%g", {100.0}, "100"},
        {"%g", {-2.5e-7}, "-2.5E-7"},
        {"%g", {1.0 / 3}, "0.333333333333333"},
        {"%.3g", {3.14159}, "3.14"},
        {"%g", {0.0}, "0"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {999.5}, "1,000"},
        {"%n", {-1234.5}, "-1,234.50"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-5.0}, "($5.00)"},
        {"%s", {QStringLiteral("abc")}, "abc"},
        {"%.2s", {QStringLiteral("abc")}, "ab"},
        {"%5s|", {QStringLiteral("ab")}, "   ab|"},
        {"%-5s|", {QStringLiteral("ab")}, "ab   |"},
        {"%s", {QChar(u'\u00e9')}, "\xc3\xa9"},
        {"%s", {QByteArray("bytes")}, "bytes"},
        {"100%%", {}, "100%"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"%*d|", {5, 42}, "   42|"},
        {"%-*.*f|", {8, 2, 3.14159}, "3.14    |"},
        {"%.*s", {1, QStringLiteral("xyz")}, "x"},
        {"%*:s", {2, QStringLiteral("a"), QStringLiteral("b")}, "b"},
        {"no specifiers", {}, "no specifiers"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.fmt);
        // Both texts are read as UTF-8, since the expected bytes of the QChar row are the UTF-8
        // form of one accented letter.
        EXPECT_EQ(pv::Format(QString::fromUtf8(c.fmt), c.args), QString::fromUtf8(c.expected));
    }
}

TEST(Format, IndexedArgumentsContinueAfterTheIndex)
{
    // Unnumbered specifiers after "%0:d" take the argument after it, as filter texts rely on.
    EXPECT_EQ(pv::Format("((CategoryType <> %d) and (CategoryType <> %d)) or (((CategoryType = %0:d) or "
                         "(CategoryType = %d)) and (AccountSubNodeExists = True))",
                         QVariantList{3, 5}),
              "((CategoryType <> 3) and (CategoryType <> 5)) or (((CategoryType = 3) or (CategoryType = 5)) "
              "and (AccountSubNodeExists = True))");
    // After "%0:s" nothing else is consumed, so one argument is enough for both places.
    EXPECT_EQ(pv::Format("\"%s\" added; focus on \"%0:s\" now?", QStringLiteral("Ann")),
              "\"Ann\" added; focus on \"Ann\" now?");
}

TEST(Format, VariadicArguments)
{
    // C strings, std::string, QStringView, QLatin1String and a single char are accepted for %s
    // without a cast by the caller.
    EXPECT_EQ(pv::Format("%s=%d", "Publish", -1), "Publish=-1");
    EXPECT_EQ(pv::Format("%s (%d/%d)", QStringLiteral("Latest"), 2, 9), "Latest (2/9)");
    EXPECT_EQ(pv::Format("%s:%s", std::string("a"), QStringLiteral("b")), "a:b");
    EXPECT_EQ(pv::Format("%.2f%%", 12.345), "12.35%");
    EXPECT_EQ(pv::Format("plain"), "plain");
    const QString whole = "view";
    EXPECT_EQ(pv::Format("%s %s %s", QStringView(whole), QLatin1String("latin"), 'c'), "view latin c");
}

TEST(Format, NumbersIgnoreTheUserLocale)
{
    // A default-constructed QLocale takes the current default, which is put back before the check
    // so that a failure can't leave later tests running in German. A German locale would write
    // 1.234,50 where the test wants 1,234.50.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = pv::Format("%.2f %n %g", 1234.5, 1234.5, 0.25);
    QLocale::setDefault(saved);
    EXPECT_EQ(text, "1234.50 1,234.50 0.25");
}

TEST(Format, MismatchesAndMissingArgumentsRaise)
{
    // The rows fall into three groups: arguments of the wrong type, specifiers that are unknown,
    // cut short or lack an argument, and sizes beyond the limit. Types are not converted to fit:
    // %f refuses the integer 1, %x refuses a bool, and a width taken by * must be an integer, not
    // the text "5".
    const FormatCase cases[] = {
        {"%d", {QStringLiteral("x")}, nullptr},
        {"%d", {1.5}, nullptr},
        {"%f", {1}, nullptr}, // an integer is no float argument
        {"%s", {1}, nullptr},
        {"%x", {true}, nullptr},
        {"%d %d", {1}, nullptr},
        {"%d", {}, nullptr},
        {"%3:d", {1}, nullptr},
        {"%y", {1}, nullptr},
        {"50%", {}, nullptr},
        {"%*d", {QStringLiteral("5"), 1}, nullptr},
        {"%p", {1}, nullptr},
        // widths and precisions that would ask for gigabytes
        {"%2147483647d", {1}, nullptr},
        {"%99999999999999999999d", {1}, nullptr},
        {"%.99999999f", {1.5}, nullptr},
        {"%.2147483647d", {1}, nullptr},
        {"%-10000000s", {QStringLiteral("x")}, nullptr},
        {"%*d", {2147483647, 1}, nullptr},
        {"%*d", {qint64(1) << 32, 1}, nullptr}, // would wrap to a small int
        {"%*d", {-(qint64(1) << 40), 1}, nullptr},
        {"%*d", {-2147483647 - 1, 1}, nullptr},
        {"%*d", {quint64(18446744073709551615ull), 1}, nullptr},
        {"%.*f", {100000000, 1.5}, nullptr},
        {"%*.*s", {5, qint64(1) << 33, QStringLiteral("x")}, nullptr},
    };
    // The message must quote the whole format text, not just the specifier that failed, so each
    // row can be recognised by its own error.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.fmt);
        try {
            pv::Format(QString::fromUtf8(c.fmt), c.args);
            ADD_FAILURE() << "no exception";
        } catch (const pv::EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(c.fmt));
            EXPECT_EQ(e.className(), "EConvertError");
        }
    }
}

TEST(Format, WidthAndPrecisionUpToTheBound)
{
    // Taken from the header's constant, so the test follows the limit if it changes.
    const int most = pv::FormatMaxWidth;
    // QString::arg replaces only the %1 and leaves the percent sign before it, so a limit of 100
    // would make the format "%100d". The result is then the limit in characters: one digit after
    // limit - 1 blanks, or zeros when it is the precision.
    EXPECT_EQ(pv::Format(QStringLiteral("%%1d").arg(most), 7), QString(most - 1, QLatin1Char(' ')) + "7");
    EXPECT_EQ(pv::Format(QStringLiteral("%.%1d").arg(most), 7), QString(most - 1, QLatin1Char('0')) + "7");
    EXPECT_EQ(pv::Format("%-*d|", most, 7), "7" + QString(most - 1, QLatin1Char(' ')) + "|");
    EXPECT_EQ(pv::Format("%*d|", -most, 7), "7|"); // a negative width from an argument is no width
    // The limit itself is allowed and one more is refused, for width and for precision alike. The
    // checks after the loop ask the same of a width passed as an argument, in both signs.
    for (const QString& fmt : {QStringLiteral("%%1d").arg(most + 1), QStringLiteral("%.%1d").arg(most + 1)}) {
        SCOPED_TRACE(fmt.toStdString());
        EXPECT_THROW(pv::Format(fmt, 7), pv::EConvertError);
    }
    EXPECT_THROW(pv::Format("%*d", most + 1, 7), pv::EConvertError);
    EXPECT_THROW(pv::Format("%*d", -most - 1, 7), pv::EConvertError);
}

TEST(Format, PointersAsHexadecimal)
{
    int x = 0;
    const QString text = pv::Format("%p", static_cast<void*>(&x));
    // Leading zeros are kept, so the length depends only on the pointer size: 16 digits for 8-byte
    // pointers.
    EXPECT_EQ(text.size(), int(sizeof(void*) * 2));
    EXPECT_EQ(text.toULongLong(nullptr, 16), reinterpret_cast<quintptr>(&x));
}

TEST(Convert, Integers)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Hex is accepted with $, 0x or x in front, and a sign may come before the prefix, so "-$10"
    // is -16. Leading blanks pass but a trailing one does not. "$FFFFFFFF" is taken as a 32-bit
    // pattern and gives -1, while the decimal 2147483648 is out of range.
    const Case cases[] = {
        {"42", true, 42},        {"  42", true, 42},   {"42 ", false, 0},  {"+7", true, 7},
        {"-$10", true, -16},     {"$FFFFFFFF", true, -1}, {"0x1F", true, 31}, {"x1f", true, 31},
        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
        {"", false, 0},          {"-", false, 0},      {"1.5", false, 0},  {"$", false, 0},
        {"12a", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set to a value that no row expects, so a call that reports success without storing a
        // result is caught.
        int v = 12345;
        EXPECT_EQ(pv::TryStrToInt(c.text, v), c.ok);
        if (c.ok)
            EXPECT_EQ(v, c.value);
        // The default -99 is no row's value either, so a wrongly accepted text can't pass for the
        // default.
        EXPECT_EQ(pv::StrToIntDef(c.text, -99), c.ok ? c.value : -99);
    }
    // Nine billion doesn't fit in 32 bits, so this fails if the parser goes through an int.
    std::int64_t big = 0;
    EXPECT_TRUE(pv::TryStrToInt64("9000000000", big));
    EXPECT_EQ(big, 9000000000LL);
    try {
        pv::StrToInt("abc");
        ADD_FAILURE();
    } catch (const pv::EConvertError& e) {
        EXPECT_EQ(e.message(), "'abc' is not a valid integer value");
    }
}

TEST(Convert, BooleansAndFloats)
{
    // A number is true when it isn't zero. Of words only true and false count, in either case, and
    // others such as "yes" throw.
    EXPECT_TRUE(pv::StrToBool("-1"));
    EXPECT_TRUE(pv::StrToBool("5"));
    EXPECT_FALSE(pv::StrToBool("0"));
    EXPECT_TRUE(pv::StrToBool("TRUE"));
    EXPECT_FALSE(pv::StrToBool("false"));
    EXPECT_THROW(pv::StrToBool("yes"), pv::EConvertError);
    EXPECT_EQ(pv::BoolToStr(true), "-1");
    EXPECT_EQ(pv::BoolToStr(false), "0");
    EXPECT_EQ(pv::BoolToStr(true, true), "True");

    // Blanks are allowed on both sides here, unlike for integers, where a trailing one is an
    // error. The decimal separator is a point, so "1,5" throws instead of being cut to 1.
    EXPECT_DOUBLE_EQ(pv::StrToFloat(" 2e3 "), 2000.0);
    EXPECT_DOUBLE_EQ(pv::StrToFloat("-1.25"), -1.25);
    EXPECT_THROW(pv::StrToFloat("1,5"), pv::EConvertError);
    EXPECT_THROW(pv::StrToFloat("inf"), pv::EConvertError);
    EXPECT_DOUBLE_EQ(pv::StrToFloatDef("", 7.5), 7.5);
    EXPECT_EQ(pv::FloatToStr(0.5), "0.5");
    EXPECT_EQ(pv::FloatToStr(36526.75), "36526.75");
    EXPECT_EQ(pv::FloatToStr(1e20), "1E20");
}

} // namespace
