/*
 * Folds minutes, hours and days into one total of minutes, then splits that total back into
 * calendar fields.
 */
#include "zfl/civil_minute.h"

#include "platform/win/civil_days.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
  // Rounds towards minus infinity, where plain division rounds towards zero: -1 over 1440 gives
  // -1, which leaves minute 1439 of the day before.
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

CivilMinute NormaliseCivilMinute(int64_t year, int month, int day, int64_t hour, int64_t minute)
{
  // The day counts as an offset from the 1st, so 30 February runs on into March.
  const int64_t total = win_detail::daysFromCivil(year, month, 1) * 1440 + (day - 1) * int64_t{1440} + hour * 60 + minute;
  const int64_t days = floorDiv(total, 1440);
  const int64_t minuteOfDay = total - days * 1440;
  const win_detail::CivilDate date = win_detail::civilFromDays(days);
  CivilMinute result{};
  result.year = date.year;
  result.month = date.month;
  result.day = date.day;
  result.hour = static_cast<int>(minuteOfDay / 60);
  result.minute = static_cast<int>(minuteOfDay % 60);
  result.weekday = win_detail::weekdayFromDays(days);
  result.dayOfYear = static_cast<int>(days - win_detail::daysFromCivil(date.year, 1, 1));
  return result;
}

}  // namespace ZDAL::ZFL::GENERIC
