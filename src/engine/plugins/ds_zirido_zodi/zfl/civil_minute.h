#pragma once

#include <cstdint>

namespace ZDAL::ZFL::GENERIC {

// A calendar minute normalised by the proleptic Gregorian calendar, without any time zone:
// overflowing or negative minutes carry into hours, days, months and years, and a day beyond
// its month's length carries into the next month.
struct CivilMinute {
  int64_t year;
  int month;
  int day;
  int hour;
  int minute;
  int weekday;    // 0 = Sunday
  int dayOfYear;  // 0 = 1 January
};

CivilMinute NormaliseCivilMinute(int64_t year, int month, int day, int64_t hour, int64_t minute);

}  // namespace ZDAL::ZFL::GENERIC
