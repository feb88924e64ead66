/*
 * Converts the date-time double to and from calendar fields, Qt date types, Unix seconds and text.
 * Values are taken apart by split and put together by join, which holds the sign rule for days
 * before day 0; addMSecs does its arithmetic on a plain millisecond count between the two. The
 * conversions to Qt types check isUsable first and give invalid objects for unusable values, which
 * the text functions turn into empty strings.
 */
#include "platform/DateTime.h"

#include "platform/Exception.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace pv {
namespace {

// Taken off a Julian day it gives the day number: 1970-01-01 is Julian day 2440588, and 2440588 -
// 2415019 = 25569, which is kUnixDateDelta.
constexpr qint64 kJulianDayZero = 2415019; // 1899-12-30

struct Parts {
    qint64 days = 0; // calendar day relative to day 0
    qint64 msecs = 0; // time of day
};

// As Delphi: the value in whole milliseconds (round half to even), the day truncated toward zero and
// the time of day taken from the magnitude.
Parts split(TDateTime value)
{
    // Rounding comes before the split so that a time within half a millisecond of midnight carries
    // into the day instead of giving 24:00.
    const double total = std::nearbyint(value * double(kMSecsPerDay));
    const qint64 ms = static_cast<qint64>(total);
    Parts p;
    p.days = ms / kMSecsPerDay;
    p.msecs = (ms < 0 ? -ms : ms) % kMSecsPerDay;
    return p;
}

TDateTime join(qint64 days, qint64 msecs)
{
    const double frac = double(msecs) / double(kMSecsPerDay);
    // Before day 0 the time moves the number away from zero: days -1 and 06:00 give -1.25, not
    // -0.75.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

TDateTime addMSecs(TDateTime value, qint64 delta)
{
    const Parts p = split(value);
    // A linear count in which later is always larger. Adding delta to the double itself would run
    // backwards in time for negative days.
    qint64 abs = p.days * kMSecsPerDay + p.msecs + delta;
    qint64 days = abs / kMSecsPerDay;
    qint64 ms = abs % kMSecsPerDay;
    // Division truncates toward zero, so a negative remainder borrows a day. For -1.25 less 12
    // hours the count is -108000000: day -1 and -21600000 become day -2 and 64800000, joined as
    // -2.75.
    if (ms < 0) {
        ms += kMSecsPerDay;
        --days;
    }
    return join(days, ms);
}

bool isUsable(TDateTime value)
{
    // kDateTimeNotSet must be excluded by name because it is also the number of an ordinary day.
    // The limit of 1e9 days keeps the millisecond count within qint64.
    return std::isfinite(value) && value != kDateTimeNotSet && std::fabs(value) < 1e9;
}

QString shortDateFormat()
{
    // The locale's short date with a four-digit year: a two-digit year is ambiguous in a journal.
    QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The test keeps a format that already has four digits from being doubled to eight.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QString longTimeFormat()
{
    QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    // No time zone name in texts.
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?\\bt+\\b\\)?"));
    // Takes the blanks before the zone and brackets around it too: "HH:mm:ss (t)" becomes
    // "HH:mm:ss".
    f.remove(zone);
    return f.trimmed();
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    // On failure value stays untouched, which lets callers keep a preset result.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - kJulianDayZero);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The largest sum, 86399999, fits an int, and the result stays below 1. 06:00 gives 21600000 /
    // 86400000 = 0.25.
    value = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v;
    // v has no value until the call succeeds, and the throw keeps it from being returned unset.
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime v;
    if (!TryEncodeTime(hour, minute, second, msec, v))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return v;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    // Uses the same rounding as DecodeTime, so a time that rounds up to midnight gives the next
    // day here and 00:00 there.
    const QDate d = QDate::fromJulianDay(kJulianDayZero + split(value).days);
    d.getDate(&year, &month, &day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    // Peels off the smallest unit first: 23400123 leaves 123 ms, then 23400 s gives second 0, and
    // 390 minutes give 06:30.
    qint64 ms = split(value).msecs;
    msec = int(ms % 1000);
    ms /= 1000;
    second = int(ms % 60);
    ms /= 60;
    minute = int(ms % 60);
    hour = int(ms / 60);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // Only the fraction of time and the whole days of date count. The sign of time is dropped, so
    // -1 and 0.25 compose to -1.25.
    const double t = std::fabs(time - std::trunc(time));
    const double d = std::trunc(date);
    return d < 0 ? d - t : d + t;
}

TDateTime Now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return fromQDate(QDate::currentDate());
}

TDateTime DateOf(TDateTime value)
{
    return double(split(value).days);
}

TDateTime TimeOf(TDateTime value)
{
    // Never negative, because split takes the time from the magnitude: -1.25 gives 0.25.
    return double(split(value).msecs) / double(kMSecsPerDay);
}

// A day is a fixed 86400000 ms here, so daylight saving changes do not shift the clock time. As
// with the other Inc functions, the result is rounded to whole milliseconds.
TDateTime IncDay(TDateTime value, qint64 days) { return addMSecs(value, days * kMSecsPerDay); }
TDateTime IncHour(TDateTime value, qint64 hours) { return addMSecs(value, hours * 3600000); }
TDateTime IncMinute(TDateTime value, qint64 minutes) { return addMSecs(value, minutes * 60000); }
TDateTime IncSecond(TDateTime value, qint64 seconds) { return addMSecs(value, seconds * 1000); }
TDateTime IncMilliSecond(TDateTime value, qint64 msecs) { return addMSecs(value, msecs); }

QDateTime toQDateTime(TDateTime value)
{
    if (!isUsable(value))
        return {};
    const Parts p = split(value);
    return QDateTime(QDate::fromJulianDay(kJulianDayZero + p.days), QTime::fromMSecsSinceStartOfDay(int(p.msecs)),
                     Qt::LocalTime);
}

TDateTime fromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return kDateTimeNotSet;
    // The number carries no zone, so a UTC or offset time is turned into local clock time before
    // its date and time are taken.
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    return join(local.date().toJulianDay() - kJulianDayZero, local.time().msecsSinceStartOfDay());
}

QDate toQDate(TDateTime value)
{
    if (!isUsable(value))
        return {};
    return QDate::fromJulianDay(kJulianDayZero + split(value).days);
}

TDateTime fromQDate(const QDate& value)
{
    if (!value.isValid())
        return kDateTimeNotSet;
    return double(value.toJulianDay() - kJulianDayZero);
}

QTime toQTime(TDateTime value)
{
    if (!isUsable(value))
        return {};
    return QTime::fromMSecsSinceStartOfDay(int(split(value).msecs));
}

TDateTime fromQTime(const QTime& value)
{
    if (!value.isValid())
        return kDateTimeNotSet;
    return double(value.msecsSinceStartOfDay()) / double(kMSecsPerDay);
}

TDateTime UnixToDateTime(qint64 seconds)
{
    // Negative seconds work through the borrow in addMSecs: -1 gives 1969-12-31 23:59:59.
    return addMSecs(kUnixDateDelta, seconds * 1000);
}

qint64 DateTimeToUnix(TDateTime value)
{
    const Parts p = split(value);
    const qint64 abs = p.days * kMSecsPerDay + p.msecs - qint64(kUnixDateDelta) * kMSecsPerDay;
    // Rounds down also before 1970, where plain division would round up toward zero: -1 ms gives
    // -1 and -1001 ms gives -2.
    return abs >= 0 ? abs / 1000 : -((-abs + 999) / 1000);
}

QString DateToStr(TDateTime value)
{
    const QDate d = toQDate(value);
    return d.isValid() ? QLocale::system().toString(d, shortDateFormat()) : QString();
}

QString TimeToStr(TDateTime value)
{
    const QTime t = toQTime(value);
    return t.isValid() ? QLocale::system().toString(t, longTimeFormat()) : QString();
}

QString DateTimeToStr(TDateTime value)
{
    if (!isUsable(value))
        return {};
    QString s = DateToStr(value);
    // Tests the rounded milliseconds, so a tiny fraction that would print as midnight is left out
    // as well.
    if (split(value).msecs != 0)
        s += QLatin1Char(' ') + TimeToStr(value);
    return s;
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    const QDate date = toQDate(value);
    const QLocale c = QLocale::c();
    const QString lower = format.toLower();
    // Looked up before the scan because an hour is normally written ahead of its am/pm marker.
    const bool twelveHour = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
        || lower.contains(QLatin1String("ampm"));
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };

    QString out;
    bool afterHour = false;
    const int n = format.size();
    int k = 0;
    while (k < n) {
        const QChar ch = format[k];
        const QChar lc = ch.toLower();
        // Literal text is copied without its quotes, and a missing closing quote takes the rest of
        // the format. The branch leaves afterHour alone, so in h'h'mm the mm still means minutes.
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            int end = format.indexOf(ch, k + 1);
            if (end < 0)
                end = n;
            out += format.mid(k + 1, end - k - 1);
            k = end + 1;
            continue;
        }
        // The markers are matched before letter runs, or their m would be read as a month. The
        // output keeps the case of the format: "AM/PM" gives "PM" and "am/pm" gives "pm".
        if (lower.mid(k, 5) == QLatin1String("am/pm")) {
            out += hour < 12 ? format.mid(k, 2) : format.mid(k + 3, 2);
            k += 5;
            continue;
        }
        if (lower.mid(k, 3) == QLatin1String("a/p")) {
            out += hour < 12 ? format.mid(k, 1) : format.mid(k + 2, 1);
            k += 3;
            continue;
        }
        if (lower.mid(k, 4) == QLatin1String("ampm")) {
            out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            k += 4;
            continue;
        }
        int run = 1;
        // A run ignores case, so "Mm" counts as two m.
        while (k + run < n && format[k + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'y':
            out += run <= 2 ? two(year % 100) : QString::number(year).rightJustified(4, QLatin1Char('0'));
            break;
        case 'm':
            // Three or more m are a month name even after an hour.
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(minute) : two(minute);
            else if (run == 1)
                out += QString::number(month);
            else if (run == 2)
                out += two(month);
            else
                out += c.monthName(month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'd':
            if (run == 1)
                out += QString::number(day);
            else if (run == 2)
                out += two(day);
            else if (run <= 4)
                out += c.dayName(date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                out += run == 5 ? DateToStr(value) : QLocale::system().toString(date, QLocale::LongFormat);
            break;
        case 'h': {
            int h = hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : two(h);
            break;
        }
        case 'n':
            out += run == 1 ? QString::number(minute) : two(minute);
            break;
        case 's':
            out += run == 1 ? QString::number(second) : two(second);
            break;
        case 'z':
            out += run == 1 ? QString::number(msec) : QString::number(msec).rightJustified(3, QLatin1Char('0'));
            break;
        case 't':
            out += run == 1 ? QLocale::system().toString(toQTime(value), QLocale::ShortFormat) : TimeToStr(value);
            break;
        case 'c':
            out += DateTimeToStr(value);
            break;
        default:
            out += format.mid(k, run);
            break;
        }
        // Punctuation keeps the flag, so the colon in "hh:mm" does no harm. Any other letter run
        // clears it, the minutes included, so a later mm is the month again.
        if (lc == QLatin1Char('h'))
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        k += run;
    }
    return out;
}

} // namespace pv
