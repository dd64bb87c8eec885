/*
 * Converts between COM dates and calendar fields. Reading a date goes through whole seconds since
 * 1899-12-30, which lets rounding carry into the next day, and then through the day counts of
 * civil_days.h; writing one goes straight from day count and time of day. Both check everything
 * before they store a result.
 */
#include "platform/win/variant_time.h"

#include "platform/win/civil_days.h"

#include <cmath>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 1899-12-30 counted in days from 1970-01-01.
constexpr int64_t kDateEpochDays = win_detail::daysFromCivil(1899, 12, 30);
constexpr double kFirstValidDay = -657434.0;   // 0100-01-01
constexpr double kLastValidDay = 2958465.0;    // 9999-12-31
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;

// Seconds since 1899-12-30 00:00 for a DATE, rounded to the nearest second.
int64_t dateToSeconds(DATE date) {
  // Splits toward zero because the fraction counts forward even in negative dates: -1.25 gives
  // -86400 + 21600 = -64800 seconds. A fraction that rounds to 86400 simply moves on to the next
  // midnight.
  const double whole = std::trunc(date);
  const double fraction = std::fabs(date - whole);
  const int64_t seconds = static_cast<int64_t>(std::llround(fraction * kSecondsPerDay));
  return static_cast<int64_t>(whole) * kSecondsPerDay + seconds;
}

// Rounds down where plain division rounds toward zero: -64800 / 86400 gives -1, leaving 21600
// seconds, or 06:00, in that day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

bool fieldsAreValid(const SYSTEMTIME& st) {
  if (st.wYear < kMinYear || st.wYear > kMaxYear) return false;
  // Must precede the day test, since daysInMonth uses the month as an array index without checking
  // it.
  if (st.wMonth < 1 || st.wMonth > 12) return false;
  if (st.wDay < 1 || st.wDay > win_detail::daysInMonth(st.wYear, st.wMonth)) return false;
  return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}

}  // namespace

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) {
  if (st == nullptr || std::isnan(date)) return 0;
  // The lower limit lies a day further out because -657434.75 is still 18:00 on the first valid
  // day. Infinite and huge values stop here too, before the conversion to integer.
  if (date <= kFirstValidDay - 1.0 || date >= kLastValidDay + 1.0) return 0;
  const int64_t seconds = dateToSeconds(date);
  const int64_t days = floorDiv(seconds, kSecondsPerDay) + kDateEpochDays;
  const int64_t secondOfDay = seconds - floorDiv(seconds, kSecondsPerDay) * kSecondsPerDay;
  const win_detail::CivilDate civil = win_detail::civilFromDays(days);
  // Catches a date in the last half second of 9999 that was rounded up into year 10000.
  if (civil.year < kMinYear || civil.year > kMaxYear) return 0;
  st->wYear = static_cast<WORD>(civil.year);
  st->wMonth = static_cast<WORD>(civil.month);
  st->wDay = static_cast<WORD>(civil.day);
  st->wDayOfWeek = static_cast<WORD>(win_detail::weekdayFromDays(days));
  st->wHour = static_cast<WORD>(secondOfDay / 3600);
  st->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  st->wSecond = static_cast<WORD>(secondOfDay % 60);
  st->wMilliseconds = 0;
  return 1;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date) {
  if (st == nullptr || date == nullptr || !fieldsAreValid(*st)) return 0;
  const int64_t days = win_detail::daysFromCivil(st->wYear, st->wMonth, st->wDay) - kDateEpochDays;
  const int64_t secondOfDay = st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  // For days before the epoch the fraction is subtracted, moving the value away from zero:
  // 1899-12-29 06:00 has day -1 and fraction 0.25 and gives -1.25.
  const double fraction = static_cast<double>(secondOfDay) / kSecondsPerDay;
  *date = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return 1;
}
