#pragma once

#include <cstdint>
#include <string>

#include "zfl/date_time_value.h"

namespace ZDAL::ZFL::GENERIC {

// A UTC date and time with an optional offset of the record's local time from UTC
// (minutes to add to UTC, e.g. 120 for UTC+02:00).
class DateTime {
public:
  DateTime() = default;
  DateTime(const DateTimeValue& value);  // NOLINT: a value converts to a time without offset
  DateTime(const DateTimeValue& value, int16_t offsetMinutes);
  DateTime(const DateTime& other) = default;
  // Copies value, flag and offset; a result that is not valid clears all three.
  DateTime& operator=(const DateTime& other);

  // The current UTC time with the offset of the machine's local time zone.
  static DateTime NowWithLocalOffset();
  // Minutes to add to UTC to get the local time of the machine's time zone, now.
  static int16_t LocalUtcOffsetMinutes();

  // Mode 1 takes the fields as UTC, mode 2 as local time at `offsetMinutes`; either way the
  // result carries the offset. Any other mode gives the null value carrying the offset.
  static DateTime FromFields(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             int16_t offsetMinutes, int mode);
  // An ISO 8601 text "YYYY-MM-DDThh:mm:ss[.fff][Z|+hh[:mm]]" (',' may stand for '.'); any
  // failure gives the null value without offset. Characters after the offset are ignored.
  static DateTime ParseIsoString(const std::string& text);

  bool IsValid() const { return m_value.Year() != 0; }
  // "YYYY-MM-DDThh:mm:ss[.fff][+hh:mm]" in the record's local time; "<illegal time>" for the
  // null value.
  std::string ToIsoString(bool withMilliseconds) const;

  const DateTimeValue& Value() const { return m_value; }
  bool HasOffset() const { return m_hasOffset != 0; }
  int16_t OffsetMinutes() const { return m_offset; }

private:
  DateTimeValue m_value;
  uint8_t m_hasOffset = 0;
  int16_t m_offset = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
