/*
 * Turns calendar dates into day counts and back, so that date arithmetic becomes integer
 * arithmetic. Both directions count years from 1 March inside 400-year eras of 146097 days, which
 * puts the leap day last. Arguments are not checked, so months must already be 1..12.
 */
#pragma once
// Private helpers of plat_win: proleptic Gregorian calendar dates as day counts from
// 1970-01-01, valid for every year an int64_t count of days can reach.

#include <cstdint>

namespace win_detail {

struct CivilDate {
  int64_t year;
  int month;   // 1..12
  int day;     // 1..31
};

constexpr int64_t daysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  // Taking off 399 first makes the truncating division round down: year -1 falls in era -1, not 0.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // March counts as month 0, so 1970-01-01 is day 306 of year 1969; the result is 4 * 146097 +
  // 135080 - 719468 = 0.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // The corrections take out leap days before dividing: day 1460, a 29 February, gives (1460 - 1)
  // / 365 = 3, not 4.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return CivilDate{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 0 = Sunday ... 6 = Saturday; 1970-01-01 was a Thursday.
constexpr int weekdayFromDays(int64_t days) {
  // The second branch keeps the remainder from going negative: -5 gives 0 + 6, a Saturday.
  return static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

constexpr bool isLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(int64_t year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace win_detail
