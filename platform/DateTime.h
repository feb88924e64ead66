#pragma once
// The date-time double: whole days since 1899-12-30, the fraction is the time of day.
#include <QDateTime>

namespace pv {

using TDateTime = double;

// "No time set" in job and publishing records.
inline constexpr TDateTime kDateTimeNotSet = -70000.0;

inline bool isDateTimeSet(TDateTime value)
{
    return value != kDateTimeNotSet;
}

} // namespace pv
