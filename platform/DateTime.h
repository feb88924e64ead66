#pragma once
// The date-time double: whole days since 1899-12-30, the fraction is the time of day. Before day 0 the
// value is negative and its fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
// Values are rounded to whole milliseconds when taken apart.
#include <QDateTime>

namespace pv {

using TDateTime = double;

// "No time set" in job and publishing records.
inline constexpr TDateTime kDateTimeNotSet = -70000.0;
// Day number of 1970-01-01.
inline constexpr double kUnixDateDelta = 25569.0;
inline constexpr qint64 kMSecsPerDay = 86400000;

inline bool isDateTimeSet(TDateTime value)
{
    return value != kDateTimeNotSet;
}

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// Date plus time of day, with the sign rule for days before day 0.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

TDateTime Now();
TDateTime Today();
// The day (whole days) and the time of day (a fraction in [0, 1)) of a value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

TDateTime IncDay(TDateTime value, qint64 days = 1);
TDateTime IncHour(TDateTime value, qint64 hours = 1);
TDateTime IncMinute(TDateTime value, qint64 minutes = 1);
TDateTime IncSecond(TDateTime value, qint64 seconds = 1);
TDateTime IncMilliSecond(TDateTime value, qint64 msecs = 1);

// Local time. kDateTimeNotSet gives an invalid QDateTime/QDate/QTime, and an invalid one gives it back.
QDateTime toQDateTime(TDateTime value);
TDateTime fromQDateTime(const QDateTime& value);
QDate toQDate(TDateTime value);
TDateTime fromQDate(const QDate& value);
QTime toQTime(TDateTime value);
TDateTime fromQTime(const QTime& value);

// Seconds since 1970-01-01 as a date-time number, without any time zone conversion.
TDateTime UnixToDateTime(qint64 seconds);
qint64 DateTimeToUnix(TDateTime value);

// Texts in the user's short date and long time formats; DateTimeToStr leaves out a midnight time.
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
// Delphi picture formats: yyyy yy m mm mmm mmmm d dd ddd dddd h hh n nn s ss z zzz am/pm ampm c,
// "quoted" or 'quoted' literals; "m"/"mm" right after an hour means minutes. English names.
QString FormatDateTime(const QString& format, TDateTime value);

} // namespace pv
