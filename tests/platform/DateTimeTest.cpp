/*
 * Checks the conversions between calendar values and a double that counts days from 1899-12-30,
 * with the time of day as its fraction. A table of known values runs through the decoders and the
 * Qt conversions, and later tests cover composing, stepping, the "not set" value and text output.
 * The sign rule ties them together: the whole part may be negative, but the fraction counts
 * forward from midnight on both sides of day 0. Code that treats the value as a plain number line
 * therefore goes wrong for dates before 1899-12-30.
 */
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <array>
#include <gtest/gtest.h>

namespace {

struct DayCase {
    double value;
    int y, m, d, h, n, s, ms;
};

// -1.25 is day -1 (1899-12-29) plus 0.25 of a day, so 06:00 on that day and not 18:00 on the day
// before. In the 40000 row the added 1234 ms must come out as 1 s and 234 ms.
const DayCase kDays[] = {
    {0.0, 1899, 12, 30, 0, 0, 0, 0},
    {2.75, 1900, 1, 1, 18, 0, 0, 0},
    {-1.25, 1899, 12, 29, 6, 0, 0, 0},
    {-1.75, 1899, 12, 29, 18, 0, 0, 0},
    {36526.0, 2000, 1, 1, 0, 0, 0, 0},
    {36526.5, 2000, 1, 1, 12, 0, 0, 0},
    {25569.0, 1970, 1, 1, 0, 0, 0, 0},
    {40000.0 + 1.0 / 86400000.0 * 1234, 2009, 7, 6, 0, 0, 1, 234},
    // 0.4 ms before midnight rounds to the next day.
    {1.0 - 0.4 / 86400000.0, 1899, 12, 31, 0, 0, 0, 0},
};

TEST(DateTime, KnownDayNumbers)
{
    for (const DayCase& c : kDays) {
        SCOPED_TRACE(c.value);
        int y, m, d, h, n, s, ms;
        // Date and time are decoded by separate calls, so both must round alike. For the last row
        // a DecodeDate that just cut off the fraction would give the 30th, while DecodeTime
        // already says 00:00.
        pv::DecodeDate(c.value, y, m, d);
        pv::DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{c.y, c.m, c.d, c.h, c.n, c.s, c.ms}));
        const QDateTime dt = pv::toQDateTime(c.value);
        EXPECT_EQ(dt.date(), QDate(c.y, c.m, c.d));
        EXPECT_EQ(dt.time(), QTime(c.h, c.n, c.s, c.ms));
        // Back from QDateTime gives the same moment.
        EXPECT_EQ(pv::toQDateTime(pv::fromQDateTime(dt)), dt);
    }
}

TEST(DateTime, EncodeAndComposeFollowTheSignRule)
{
    EXPECT_EQ(pv::EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(pv::EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(pv::EncodeTime(18, 0, 0, 0), 0.75);
    // Composing with a negative date subtracts the time: -1 and 0.25 give -1.25, where adding them
    // would give -0.75.
    EXPECT_EQ(pv::ComposeDateTime(pv::EncodeDate(1899, 12, 29), pv::EncodeTime(6, 0, 0, 0)), -1.25);
    EXPECT_EQ(pv::ComposeDateTime(36526.0, 0.5), 36526.5);
    EXPECT_EQ(pv::fromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(pv::fromQDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_EQ(pv::DateOf(-1.25), -1.0);
    EXPECT_EQ(pv::TimeOf(-1.25), 0.25);
    EXPECT_EQ(pv::DateOf(36526.75), 36526.0);
    EXPECT_EQ(pv::TimeOf(36526.75), 0.75);

    EXPECT_THROW(pv::EncodeDate(2001, 2, 29), pv::EConvertError);
    EXPECT_THROW(pv::EncodeTime(24, 0, 0, 0), pv::EConvertError);
    try {
        pv::EncodeDate(2001, 13, 1);
    } catch (const pv::EConvertError& e) {
        EXPECT_EQ(e.message(), "Invalid argument to date encode");
    }
}

TEST(DateTime, MillisecondsSurviveTheRoundTrip)
{
    // The values lie at both ends of a second and around its middle, on a day number above 46000,
    // where a double has fewer bits left for the fraction.
    for (int ms : {0, 1, 499, 500, 998, 999}) {
        const double v = pv::ComposeDateTime(pv::EncodeDate(2026, 3, 29), pv::EncodeTime(23, 59, 59, ms));
        int h, n, s, got;
        pv::DecodeTime(v, h, n, s, got);
        EXPECT_EQ(got, ms);
        EXPECT_EQ(pv::toQTime(v), QTime(23, 59, 59, ms));
    }
}

TEST(DateTime, NotSetSentinelIsAnInvalidValue)
{
    EXPECT_FALSE(pv::toQDateTime(pv::kDateTimeNotSet).isValid());
    EXPECT_FALSE(pv::toQDate(pv::kDateTimeNotSet).isValid());
    EXPECT_FALSE(pv::toQTime(pv::kDateTimeNotSet).isValid());
    EXPECT_EQ(pv::fromQDateTime(QDateTime()), pv::kDateTimeNotSet);
    EXPECT_EQ(pv::fromQDate(QDate()), pv::kDateTimeNotSet);
    EXPECT_EQ(pv::fromQTime(QTime()), pv::kDateTimeNotSet);
    EXPECT_FALSE(pv::isDateTimeSet(pv::kDateTimeNotSet));
    EXPECT_EQ(pv::DateTimeToStr(pv::kDateTimeNotSet), "");
}

TEST(DateTime, Increments)
{
    EXPECT_EQ(pv::toQDateTime(pv::IncMinute(36526.0, 90)), QDateTime(QDate(2000, 1, 1), QTime(1, 30)));
    EXPECT_EQ(pv::toQDateTime(pv::IncMinute(36526.0, -1)), QDateTime(QDate(1999, 12, 31), QTime(23, 59)));
    // Crossing day 0 backwards lands on the negative side with a forward-counting fraction.
    EXPECT_EQ(pv::IncHour(0.25, -12), -1.75);
    // 1899-12-29 06:00 plus two days is 1899-12-31 06:00, which is 1.25. Adding 2 to the double
    // would give 0.75, a different day and time.
    EXPECT_EQ(pv::IncDay(-1.25, 2), 1.25);
    EXPECT_EQ(pv::toQDateTime(pv::IncSecond(36526.0, 86400)), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    EXPECT_EQ(pv::UnixToDateTime(0), 25569.0);
    // 25569 is 1970-01-01, so the extra half day is 43200 seconds.
    EXPECT_EQ(pv::DateTimeToUnix(25569.5), 43200);
    EXPECT_EQ(pv::DateTimeToUnix(pv::UnixToDateTime(1700000000)), 1700000000);
}

TEST(DateTime, FormatDateTimePictures)
{
    const double v = pv::ComposeDateTime(pv::EncodeDate(2009, 3, 7), pv::EncodeTime(14, 5, 9, 42));
    struct Case {
        const char* fmt;
        const char* expected;
    };
    const Case cases[] = {
        {"dd-mm-yyyy", "07-03-2009"},
        {"mmddyyhhnnsszzz", "030709140509042"},
        {"hh:mm", "14:05"}, // "mm" after an hour means minutes
        {"h:nn am/pm", "2:05 pm"},
        {"yyyy-mm-dd'T'hh:nn:ss", "2009-03-07T14:05:09"},
        {"d/m/yy", "7/3/09"},
        {"ddd, d mmm yyyy", "Sat, 7 Mar 2009"},
        {"dddd mmmm", "Saturday March"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pv::FormatDateTime(c.fmt, v), c.expected) << c.fmt;
    EXPECT_EQ(pv::DateTimeToStr(pv::EncodeDate(2009, 3, 7)), pv::DateToStr(pv::EncodeDate(2009, 3, 7)))
        << "a midnight time is left out";
    EXPECT_TRUE(pv::DateToStr(v).contains("2009")) << "four-digit years";
}

} // namespace
