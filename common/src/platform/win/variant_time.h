#pragma once
// COM dates (DATE): days since 1899-12-30 00:00 as a double, the fraction being the time of day.
//
// Dates before 1899-12-30 are negative, and there the fraction still counts forward from
// midnight: -1.25 is 1899-12-29 06:00 (day -1, a quarter day in), not 1899-12-28 18:00. So the
// whole part gives the day and the absolute value of the fraction gives the time.
//
// The valid range is 0100-01-01 00:00:00 to 9999-12-31 23:59:59 (DATE -657434.0 through
// 2958465.99998..., with the fraction of negative dates read as above).
//
// VariantTimeToSystemTime: rounds to the nearest second, sets wMilliseconds to 0 and fills
// wDayOfWeek. Returns 0 (leaving *st untouched) for NaN, a null pointer, or a date whose rounded
// value falls outside the valid range; non-zero on success.
// SystemTimeToVariantTime: ignores wDayOfWeek and wMilliseconds. Returns 0 (leaving *date
// untouched) for a null pointer or any field out of its range (month 1..12, day within its
// month, hour 0..23, minute and second 0..59, year 100..9999); non-zero on success.

#include "platform/win/system_time.h"
#include "platform/win/win_types.h"

using DATE = double;

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st);
INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date);
