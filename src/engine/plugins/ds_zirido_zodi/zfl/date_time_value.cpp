/*
 * Holds a calendar time in separate fields and checks them whenever a non-null value is built or
 * assigned. Year 0 marks the null value, which the field constructor rejects and only default
 * construction, or copying another null value, gives. Now goes through the field constructor, so
 * the clock's reading is checked as well. FormatUtc turns the fields into a C tm structure for
 * strftime.
 */
#include "zfl/date_time_value.h"

#include <time.h>

#include <stdexcept>

#include "zfl/civil_minute.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

void throwIllegalValues()
{
  throw CZflSuppException(49, "", "Zfl\\ZFLGeneric\\DateTime", 121);
}

bool inRange(int value, int low, int high)
{
  return value >= low && value <= high;
}

}  // namespace

DateTimeValue::DateTimeValue(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
  // Seconds and milliseconds are checked only as a sum: 5 s with 1500 ms passes and is stored as
  // 6500. The largest accepted sum, 59999, still fits the 16-bit field.
  const long long msOfMinute = static_cast<long long>(second) * 1000 + millisecond;
  if (msOfMinute < 0 || msOfMinute >= 60000 || !inRange(minute, 0, 59) || !inRange(hour, 0, 23) ||
      !inRange(day, 1, 31) || !inRange(month, 1, 12) || !inRange(year, 1, 65535)) {
    throwIllegalValues();
  }
  m_msOfMinute = static_cast<uint16_t>(msOfMinute);
  m_minute = static_cast<uint8_t>(minute);
  m_hour = static_cast<uint8_t>(hour);
  m_day = static_cast<uint8_t>(day);
  m_month = static_cast<uint8_t>(month);
  m_year = static_cast<uint16_t>(year);
}

DateTimeValue& DateTimeValue::operator=(const DateTimeValue& other)
{
  // Null has to be handled before Validate, which rejects year 0; without this branch Reset would
  // throw.
  if (other.m_year == 0) {
    m_msOfMinute = 0;
    m_minute = m_hour = m_day = m_month = 0;
    m_year = 0;
    return *this;
  }
  other.Validate();
  m_msOfMinute = other.m_msOfMinute;
  m_minute = other.m_minute;
  m_hour = other.m_hour;
  m_day = other.m_day;
  m_month = other.m_month;
  m_year = other.m_year;
  return *this;
}

void DateTimeValue::Validate() const
{
  if (m_msOfMinute >= 60000 || m_minute >= 60 || m_hour >= 24 || m_day < 1 || m_day > 31 || m_month < 1 ||
      m_month > 12 || m_year == 0) {
    throwIllegalValues();
  }
}

DateTimeValue DateTimeValue::Now()
{
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc {};
  ::gmtime_r(&now.tv_sec, &utc);
  // tm counts years from 1900 and months from 0. A leap second is reported as 60, which the
  // constructor would refuse, so it becomes 59.
  return DateTimeValue(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                       utc.tm_sec > 59 ? 59 : utc.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

std::string DateTimeValue::FormatUtc(const std::string& format) const
{
  if (m_year == 0) throw std::invalid_argument("DateTimeValue::FormatUtc: null date and time");
  // The stored day may exceed its month, as 31 April does, and strftime also needs a weekday and
  // day of year, which are not stored.
  const CivilMinute civil = NormaliseCivilMinute(m_year, m_month, m_day, m_hour, m_minute);
  struct tm fields {};
  fields.tm_year = static_cast<int>(civil.year - 1900);
  fields.tm_mon = civil.month - 1;
  fields.tm_mday = civil.day;
  fields.tm_hour = civil.hour;
  fields.tm_min = civil.minute;
  fields.tm_sec = Second();
  fields.tm_wday = civil.weekday;
  fields.tm_yday = civil.dayOfYear;
  char text[128];
  const size_t length = format.empty() ? 0 : ::strftime(text, sizeof text, format.c_str(), &fields);
  return std::string(text, length) + " UTC";
}

bool DateTimeValue::operator==(const DateTimeValue& other) const
{
  return m_msOfMinute == other.m_msOfMinute && m_minute == other.m_minute && m_hour == other.m_hour &&
         m_day == other.m_day && m_month == other.m_month && m_year == other.m_year;
}

}  // namespace ZDAL::ZFL::GENERIC
